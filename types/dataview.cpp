// The data-view registry: the ids that stand in typed data for addresses
// inside a handle's block. Each view is a cookie of one jar whose payload is
// the (handle, offset) pair; an index finds the id of a pair again. The
// memory manager reports the disposal of every handle that has a view, and
// its views are then released, so that their ids read as null and their
// slots are reused.
#include "types/dataview.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/cookie.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

struct ViewEntry {
    UHandle h;
    int32 offset;
};

typedef std::pair<uintptr_t, int32> ViewKey;

// One lock guards the jar (whose routines take none of their own) and the
// index.
std::mutex gViewLock;
MagicCookieJar gViewJar = nullptr;
std::map<ViewKey, DataViewId> *gViewIndex = nullptr;

// Called by the memory manager just before a handle with views goes: its
// views are released.
void ViewHandleGone(UHandle h) {
    std::lock_guard<std::mutex> guard(gViewLock);
    if (!gViewIndex) return;
    uintptr_t key = reinterpret_cast<uintptr_t>(h);
    auto first = gViewIndex->lower_bound(ViewKey(key, INT32_MIN));
    auto last = first;
    while (last != gViewIndex->end() && last->first.first == key) {
        MCDisposeCookie(gViewJar, last->second, nullptr);
        ++last;
    }
    gViewIndex->erase(first, last);
}

// Makes the jar and the index on first use. False when memory is full.
bool ViewRegistryReady() {
    if (gViewJar) return true;
    MagicCookieJar jar = MCNewBigJar(int32(sizeof(ViewEntry)));
    if (!jar) return false;
    // Never freed: views live as long as their handles, to the end of the
    // process.
    gViewIndex = new std::map<ViewKey, DataViewId>();
    MMSetDisposeWatcher(ViewHandleGone);
    gViewJar = jar;
    return true;
}

}  // namespace

extern "C" DataViewId DataViewFor(UHandle h, int32 offset) {
    if (!h) return kNullDataView;
    std::lock_guard<std::mutex> guard(gViewLock);
    if (!ViewRegistryReady()) return kNullDataView;
    ViewKey key(reinterpret_cast<uintptr_t>(h), offset);
    auto found = gViewIndex->find(key);
    if (found != gViewIndex->end()) return found->second;
    if (MMWatchDispose(h) != mgNoErr) return kNullDataView;
    ViewEntry entry = {h, offset};
    MagicCookie id = MCNewCookie(gViewJar, &entry);
    if (id == kNotACookie) return kNullDataView;
    gViewIndex->emplace(key, id);
    return id;
}

extern "C" bool DataViewGet(DataViewId id, UHandle *h, int32 *offset) {
    ViewEntry entry = {nullptr, 0};
    bool live = false;
    if (id != kNullDataView) {
        std::lock_guard<std::mutex> guard(gViewLock);
        live = MCGetCookieInfo(gViewJar, id, &entry) == mgNoErr;
    }
    if (!live) entry = {nullptr, 0};
    if (h) *h = entry.h;
    if (offset) *offset = entry.offset;
    return live;
}

extern "C" UPtr DataViewAddress(DataViewId id) {
    UHandle h;
    int32 offset;
    if (!DataViewGet(id, &h, &offset)) return nullptr;
    return *h + offset;
}
