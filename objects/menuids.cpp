// The stand-in table of menu ids in use: a sorted set, so that the lowest
// free id is found by walking it from the start.
#include "objects/menuids.h"

#include <set>

namespace {
std::set<int32> gMenuIDsInUse;
}  // namespace

extern "C" int32 AllocMenuID(void) {
    int32 id = kFirstFreeMenuID;
    for (int32 used : gMenuIDsInUse) {
        if (used != id) break;
        id++;
    }
    gMenuIDsInUse.insert(id);
    return id;
}

extern "C" void ReleaseMenuID(int32 id) { gMenuIDsInUse.erase(id); }
