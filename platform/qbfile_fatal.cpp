// The files and folders removed at a fatal end: a few fixed slots that the
// shell fills as it makes its private temporary files and empties as its
// clean-up removes them, and their removal by the assertion report, the
// fatal-signal handler and the lost-display handler. Nothing here allocates
// or locks, so the removal is safe in a signal handler.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbfile_sys.h"

namespace {

// A slot goes free -> filling -> kept, and back to free through filling
// (forgotten) or removing (removed); only the thread that moved it out of
// free or kept touches its text meanwhile.
enum SlotState : int32 { kSlotFree = 0, kSlotFilling, kSlotKept, kSlotRemoving };

struct Slot {
    std::atomic<int32> state{kSlotFree};
    bool folder = false;
    uint32 order = 0;  // the order of remembering: the later, the sooner removed
    char path[kFMaxPathText] = {};
};
static_assert(std::atomic<int32>::is_always_lock_free, "the slots are read in signal handlers");

Slot gSlots[kFatalRemovalSlots];
std::atomic<uint32> gNextOrder{1};

// Removes the leaf of path (a copy is cut in buf) from its folder: a file
// through the folder opened without following a link, a folder (which the
// system never removes through a link) from its folder as it stands.
void RemoveOne(const char *path, bool folder) {
    char buf[kFMaxPathText];
    const size_t n = strnlen(path, sizeof buf - 1);
    memcpy(buf, path, n);
    buf[n] = '\0';
    char *slash = strrchr(buf, '/');
    if (!slash || !slash[1]) return;
    const char *leaf = slash + 1;
    const char *parent = buf;
    char root[] = "/";
    if (slash == buf)
        parent = root;
    else
        *slash = '\0';
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder ? 0 : O_NOFOLLOW);
    const int dir = fsys::Open(parent, flags);
    if (dir < 0) return;
    fsys::Unlinkat(dir, leaf, folder ? AT_REMOVEDIR : 0);
    fsys::Close(dir);
}

// The kept slot of the kind with the highest order, taken for removal; null
// when none is left.
Slot *TakeLatest(bool folder) {
    for (;;) {
        Slot *latest = nullptr;
        for (Slot &slot : gSlots)
            if (slot.state.load(std::memory_order_acquire) == kSlotKept && slot.folder == folder &&
                (!latest || slot.order > latest->order))
                latest = &slot;
        if (!latest) return nullptr;
        int32 expected = kSlotKept;
        if (latest->state.compare_exchange_strong(expected, kSlotRemoving, std::memory_order_acq_rel))
            return latest;
        // Another thread forgot or took it meanwhile: look again.
    }
}

}  // namespace

extern "C" MgErr FFatalRemovalAdd(const char *path, bool folder) {
    if (!path || path[0] != '/' || !path[1]) return mgErrArg;
    const size_t n = strnlen(path, size_t(kFMaxPathText));
    if (n >= size_t(kFMaxPathText)) return mgErrArg;
    for (Slot &slot : gSlots) {
        int32 expected = kSlotFree;
        if (!slot.state.compare_exchange_strong(expected, kSlotFilling, std::memory_order_acq_rel)) continue;
        memcpy(slot.path, path, n + 1);
        slot.folder = folder;
        slot.order = gNextOrder.fetch_add(1, std::memory_order_relaxed);
        slot.state.store(kSlotKept, std::memory_order_release);
        return mgNoErr;
    }
    return mgErrTooManyFiles;
}

extern "C" MgErr FFatalRemovalForget(const char *path) {
    if (!path) return mgErrFileNotFound;
    for (Slot &slot : gSlots) {
        int32 expected = kSlotKept;
        if (!slot.state.compare_exchange_strong(expected, kSlotFilling, std::memory_order_acq_rel)) continue;
        if (strcmp(slot.path, path) == 0) {
            slot.state.store(kSlotFree, std::memory_order_release);
            return mgNoErr;
        }
        slot.state.store(kSlotKept, std::memory_order_release);
    }
    return mgErrFileNotFound;
}

extern "C" void FFatalRemoveAll(void) {
    const int savedErrno = errno;
    for (bool folder : {false, true}) {
        while (Slot *slot = TakeLatest(folder)) {
            RemoveOne(slot->path, slot->folder);
            slot->state.store(kSlotFree, std::memory_order_release);
        }
    }
    errno = savedErrno;
}
