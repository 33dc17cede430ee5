// The table of menu ids in use, a sorted set so that the lowest free id is
// found by walking it from the start, and the menus entered under the ids.
#include "objects/menuids.h"

#include <new>
#include <set>
#include <vector>

#include "platform/qberrors.h"

namespace {
std::set<int32> gMenuIDsInUse;
std::vector<MenuHandle> gMenuTable;
}  // namespace

extern "C" int32 AllocMenuID(void) {
    int32 id = kFirstFreeMenuID;
    for (int32 used : gMenuIDsInUse) {
        if (used < id) continue;
        if (used != id) break;
        id++;
    }
    gMenuIDsInUse.insert(id);
    return id;
}

extern "C" void ReleaseMenuID(int32 id) {
    gMenuIDsInUse.erase(id);
    if (id >= 0 && size_t(id) < gMenuTable.size()) gMenuTable[size_t(id)] = nullptr;
}

extern "C" MenuHandle MenuOfID(int32 id) {
    return id >= 0 && size_t(id) < gMenuTable.size() ? gMenuTable[size_t(id)] : nullptr;
}

extern "C" MgErr SetMenuOfID(int32 id, MenuHandle menu) {
    if (id < 0) return mgNoErr;
    if (size_t(id) >= gMenuTable.size()) {
        if (!menu) return mgNoErr;
        try {
            gMenuTable.resize(size_t(id) + 1, nullptr);
        } catch (const std::bad_alloc &) {
            return mgErrMemFull;
        }
    }
    gMenuTable[size_t(id)] = menu;
    return mgNoErr;
}
