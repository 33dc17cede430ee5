// Windows onto files (qbfilewindow.h): shared mappings of a file's first
// bytes with room reserved ahead of its contents, the process's list of them
// that cuts made through the file manager lower, and the shared lock by
// which the last window onto a file knows it may give the room back.
#include "platform/qbfilewindow.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "platform/qberrors.h"
#include "platform/qbfile_internal.h"
#include "platform/qbfile_sys.h"
#include "platform/qbmemory.h"

using namespace fileimpl;

namespace {

// Reservations grow by twice what was stored past the room the window was
// opened with and at least this much (not by the file's size: a window
// opened onto a large file to append a few records must not reserve, and
// then give back, much more than those), and a new mapping holds at least
// this many bytes.
constexpr int64 kMinReserve = int64(64) << 10;
constexpr int64 kMinMapping = int64(1) << 20;

// The process's windows, for the cuts; gWindowCount lets a cut skip the
// lookup while there are none.
std::mutex gWindowsLock;
FileWindowRec *gWindows = nullptr;
std::atomic<int32> gWindowCount{0};

int64 PageSize() {
    static const int64 page = [] {
        long p = sysconf(_SC_PAGESIZE);
        return p > 0 ? int64(p) : int64(4096);
    }();
    return page;
}

int64 RoundUpToPage(int64 n) { return (n + PageSize() - 1) / PageSize() * PageSize(); }

// Maps length bytes of fd from its first, shared and writable.
// Returns the address, or null with errno set.
UPtr MapShared(int fd, size_t length) {
    void *p = fsys::Mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<UPtr>(p);
}

// The bytes to map for a room of room bytes: twice the room, at least
// kMinMapping, within the limit (rounded up to whole pages).
size_t MappingFor(int64 room, int64 limit) {
    return size_t(RoundUpToPage(std::max<int64>(std::min(std::max(2 * room, kMinMapping), limit), room)));
}

// Makes the bytes from room to want part of the file, its disk space taken
// before anything is stored through the mapping (where a full disk could
// only end the program). The blocks are allocated: bytes the file holds
// there already (another window's room, a record another writer appended)
// stay as they are, and those it does not hold read as zeros. Only where
// the file system cannot allocate are zeros written from the file's end on,
// and those could still meet a record appended meanwhile.
// Returns: mgNoErr; mgErrDiskFull; else the translated error.
MgErr Reserve(int fd, int64 room, int64 want) {
    for (;;) {
        errno = 0;
        if (fsys::Fallocate(fd, 0, off_t(room), off_t(want - room)) == 0) return mgNoErr;
        if (errno == EINTR) continue;
        if (errno != EOPNOTSUPP && errno != ENOSYS) return ErrnoErr();
        break;
    }
    static const uint8 kZeros[64 << 10] = {};
    struct stat st;
    errno = 0;
    if (fsys::Fstat(fd, &st) != 0) return ErrnoErr();
    for (int64 at = std::max<int64>(room, st.st_size); at < want;) {
        const size_t n = size_t(std::min<int64>(want - at, int64(sizeof kZeros)));
        errno = 0;
        ssize_t w = fsys::Pwrite(fd, kZeros, n, off_t(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w < 0 ? ErrnoErr() : mgErrFileIO;
        at += w;
    }
    return mgNoErr;
}

void Unlist(FileWindowRec *w) {
    std::lock_guard<std::mutex> guard(gWindowsLock);
    for (FileWindowRec **p = &gWindows; *p; p = &(*p)->next) {
        if (*p == w) {
            *p = w->next;
            gWindowCount.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
    }
}

}  // namespace

MgErr FWindowOpen(File f, int64 limit, FileWindow *w) {
    if (!w) return mgErrArg;
    *w = nullptr;
    if (!f) return mgErrArg;
    struct stat st;
    errno = 0;
    if (fsys::Fstat(f->fd, &st) != 0) return ErrnoErr();
    if (!S_ISREG(st.st_mode) || limit < st.st_size) return mgErrArg;
    // Shared with every other window onto the file; refused only while the
    // last window of another File holds it alone to cut the file.
    errno = 0;
    if (fsys::Flock(f->fd, LOCK_SH | LOCK_NB) != 0) return errno == EWOULDBLOCK ? mgErrFileOpen : ErrnoErr();
    FileWindowRec *rec = NewZoneRecord<FileWindowRec>();
    if (!rec) {
        fsys::Flock(f->fd, LOCK_UN);
        return mgErrMemFull;
    }
    const size_t mapped = MappingFor(st.st_size, limit);
    UPtr base = MapShared(f->fd, mapped);
    if (!base) {
        MgErr err = ErrnoErr();
        fsys::Flock(f->fd, LOCK_UN);
        AZDisposePtr(reinterpret_cast<UPtr>(rec));
        return err;
    }
    rec->base = base;
    rec->room.store(st.st_size, std::memory_order_relaxed);
    rec->mapped = mapped;
    rec->limit = limit;
    rec->opened = st.st_size;
    rec->file = f;
    rec->device = uint64(st.st_dev);
    rec->inode = uint64(st.st_ino);
    {
        std::lock_guard<std::mutex> guard(gWindowsLock);
        rec->next = gWindows;
        gWindows = rec;
        gWindowCount.fetch_add(1, std::memory_order_relaxed);
    }
    *w = rec;
    return mgNoErr;
}

MgErr FWindowGrow(FileWindow w, int64 end) {
    if (!w || end > w->limit) return mgErrArg;
    const int64 room = w->room.load(std::memory_order_relaxed);
    if (end <= room) return mgNoErr;
    const int64 want = std::min(w->limit, std::max(end, room + std::max(2 * (end - w->opened), kMinReserve)));
    if (MgErr err = Reserve(w->file->fd, room, want)) return err;
    if (size_t(want) > w->mapped) {
        const size_t mapped = MappingFor(want, w->limit);
        UPtr base = MapShared(w->file->fd, mapped);
        if (!base) return ErrnoErr();
        fsys::Munmap(w->base, w->mapped);
        w->base = base;
        w->mapped = mapped;
    }
    w->room.store(want, std::memory_order_relaxed);
    return mgNoErr;
}

MgErr FWindowFit(FileWindow w, int64 *size) {
    if (!w) return mgErrArg;
    struct stat st;
    errno = 0;
    if (fsys::Fstat(w->file->fd, &st) != 0) return ErrnoErr();
    if (w->room.load(std::memory_order_relaxed) > st.st_size) w->room.store(st.st_size, std::memory_order_relaxed);
    if (size) *size = st.st_size;
    return mgNoErr;
}

MgErr FWindowClose(FileWindow w, int64 keep) {
    if (!w) return mgErrArg;
    Unlist(w);
    fsys::Munmap(w->base, w->mapped);
    const int fd = w->file->fd;
    AZDisposePtr(reinterpret_cast<UPtr>(w));
    MgErr err = mgNoErr;
    // Alone on the file only when no other window holds it shared.
    if (keep >= 0 && fsys::Flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat st;
        errno = 0;
        if (fsys::Fstat(fd, &st) != 0) {
            err = ErrnoErr();
        } else if (st.st_size > keep && fsys::Ftruncate(fd, off_t(keep)) != 0) {
            err = ErrnoErr();
        }
    }
    fsys::Flock(fd, LOCK_UN);
    return err;
}

namespace fileimpl {

void LowerWindowsOf(int fd, int64 size) {
    if (gWindowCount.load(std::memory_order_relaxed) == 0) return;
    struct stat st;
    if (fsys::Fstat(fd, &st) != 0) return;
    std::lock_guard<std::mutex> guard(gWindowsLock);
    for (FileWindowRec *w = gWindows; w; w = w->next) {
        if (w->device != uint64(st.st_dev) || w->inode != uint64(st.st_ino)) continue;
        if (w->room.load(std::memory_order_relaxed) > size) w->room.store(size, std::memory_order_relaxed);
    }
}

}  // namespace fileimpl
