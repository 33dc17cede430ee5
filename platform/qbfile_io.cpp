// Open files: opening with deny modes, creating, reading, writing,
// positioning, size changes, byte-range locks and the append lock. Every
// lock belongs to one File (an open-file-description lock, or the append
// lock's flock) and conflicts with the locks of its kind of every other
// File, in this process or another.
#include "platform/qbfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qbfile_internal.h"
#include "platform/qbfile_sys.h"
#include "platform/qberrors.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"

using namespace fileimpl;

namespace {

// Sets (F_RDLCK, F_WRLCK) or clears (F_UNLCK) a lock without waiting.
// Returns 0 or -1 with errno set.
int SetLock(int fd, short type, short whence, off_t start, off_t len) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = whence;
    fl.l_start = start;
    fl.l_len = len;
    fl.l_pid = 0;
    return fsys::Fcntl(fd, F_OFD_SETLK, &fl);
}

// The whole-file lock of the deny mode (valid modes), as FMOpen takes it.
// Returns 0 or -1 with errno set.
int DenyLock(int fd, int32 openMode, int32 denyMode) {
    if (denyMode == denyNeither) return 0;
    return SetLock(fd, openMode == openReadOnly ? F_RDLCK : F_WRLCK, SEEK_SET, 0, 0);
}

// The current position, or -1 with errno set.
off_t Position(int fd) { return fsys::Lseek(fd, 0, SEEK_CUR); }

// Applies the nine permission bits (limited in a shared folder), keeping the
// set-user, set-group and sticky bits, and the group when one is named.
MgErr ApplyRights(int fd, const char *text, int32 permissions, ConstPStr group) {
    gid_t gid = gid_t(-1);
    if (group) {
        MgErr err = LookupGroup(group, &gid);
        if (err) return err;
    }
    struct stat st;
    errno = 0;
    if (fsys::Fstat(fd, &st) != 0) return ErrnoErr();
    if (fsys::Fchmod(fd, (st.st_mode & 07000) | CreationMode(text, permissions)) != 0) return ErrnoErr();
    if (group && fsys::Fchown(fd, uid_t(-1), gid) != 0) return ErrnoErr();
    return mgNoErr;
}

// Opens the file that FCreateAlways reuses: an existing file, never created
// here (a dangling link is refused). Returns the descriptor or -1.
int OpenExisting(const char *text) { return fsys::Open(text, O_RDWR | O_CLOEXEC | O_NOCTTY); }

}  // namespace

// Open mode openWriteReplace truncates only once the deny lock is held, so a
// refused lock leaves the file as it was.
extern "C" MgErr FMOpen(File *fdp, FPath path, int32 openMode, int32 denyMode) {
    if (!fdp) return mgErrArg;
    *fdp = nullptr;
    if (!FMValidModes(openMode, denyMode)) return mgErrArg;
    char text[kFMaxPathText];
    if (AbsPathText(path, text) != mgNoErr) return mgErrArg;

    int flags = O_CLOEXEC | O_NOCTTY;
    switch (openMode) {
        case openReadOnly: flags |= O_RDONLY; break;
        case openWriteReplace: flags |= O_WRONLY; break;
        default: flags |= O_RDWR; break;
    }
    if (openMode == openWriteReplace) {
        struct stat st;
        if (fsys::Stat(text, &st) != 0 || S_ISDIR(st.st_mode)) return mgErrFileNotFound;
    }
    // The record first, so that a file is never truncated for a File that
    // could not be handed out.
    ZoneUnique<FileRec> rec(NewZoneRecord<FileRec>());
    if (!rec) return mgErrMemFull;
    errno = 0;
    int fd = fsys::Open(text, flags);
    if (fd < 0) {
        if (openMode == openWriteReplace && (errno == ENOENT || errno == EISDIR)) return mgErrFileNotFound;
        return ErrnoErr();
    }
    MgErr err = mgNoErr;
    errno = 0;
    if (DenyLock(fd, openMode, denyMode) != 0) err = ErrnoErr();
    if (!err && openMode == openWriteReplace) {
        errno = 0;
        if (fsys::Ftruncate(fd, 0) != 0) err = ErrnoErr();
    }
    if (err) {
        fsys::Close(fd);
        return err;
    }
    rec->fd = fd;
    *fdp = rec.release();
    return mgNoErr;
}

extern "C" bool FMValidModes(int32 openMode, int32 denyMode) {
    return openMode >= openReadWrite && openMode <= openWriteReplace && denyMode >= denyReadWrite &&
           denyMode <= denyNeither;
}

extern "C" MgErr FMDenyLock(File f, int32 openMode, int32 denyMode) {
    if (!f || !FMValidModes(openMode, denyMode)) return mgErrArg;
    errno = 0;
    return DenyLock(f->fd, openMode, denyMode) == 0 ? mgNoErr : ErrnoErr();
}

// The filters that look into every file of a folder (datalog dialogs and
// listings) must never wait on a FIFO's writer.
extern "C" MgErr FMOpenRegular(File *fdp, FPath path, int32 denyMode) {
    if (!fdp) return mgErrArg;
    *fdp = nullptr;
    if (!FMValidModes(openReadOnly, denyMode)) return mgErrArg;
    File f = nullptr;
    if (MgErr err = OpenRegularForReading(path, &f)) return err;
    if (denyMode != denyNeither) {
        errno = 0;
        if (SetLock(f->fd, F_RDLCK, SEEK_SET, 0, 0) != 0) {
            MgErr err = ErrnoErr();
            FMClose(f);
            return err;
        }
    }
    *fdp = f;
    return mgNoErr;
}

// A new file is made exclusively with mode 0600 until its own permissions
// are set. FCreateAlways in a shared folder puts a new file in the place of
// what is there, so another user's file or link there is never written
// through; in an ordinary folder it reuses the file.
extern "C" MgErr FGenericCreate(File *fdp, FPath path, int32 permissions, int32 openMode,
                                int32 denyMode, ConstPStr group, int32 always) {
    if (!fdp) return mgErrArg;
    *fdp = nullptr;
    if (!FMValidModes(openMode, denyMode)) return mgErrArg;
    char text[kFMaxPathText];
    if (AbsPathText(path, text) != mgNoErr) return mgErrArg;

    // The record first, so that no file is made that could not be handed out.
    ZoneUnique<FileRec> rec(NewZoneRecord<FileRec>());
    if (!rec) return mgErrMemFull;
    FReplacement replacement = nullptr;
    bool reused = false;
    File f = nullptr;
    errno = 0;
    rec->fd = CreateExclusive(text, O_RDWR);
    if (rec->fd >= 0) {
        f = rec.release();
    } else if (errno == EEXIST && always) {
        if (InSharedFolder(text)) {
            if (MgErr err = FReplaceBegin(text, permissions, &replacement)) return err;
            f = FReplaceFile(replacement);
        } else {
            errno = 0;
            rec->fd = OpenExisting(text);
            if (rec->fd < 0) return errno == ENOENT ? mgErrDupPath : ErrnoErr();  // ENOENT: a dangling link
            f = rec.release();
            reused = true;
        }
    } else {
        return ErrnoErr();
    }

    MgErr err = mgNoErr;
    if (denyMode != denyNeither) {
        errno = 0;
        if (SetLock(f->fd, F_WRLCK, SEEK_SET, 0, 0) != 0) err = ErrnoErr();
    }
    if (!err && reused) {
        errno = 0;
        if (fsys::Ftruncate(f->fd, 0) != 0) err = ErrnoErr();
    }
    if (!err) err = ApplyRights(f->fd, text, permissions, group);
    if (replacement) {
        if (err) {
            FReplaceAbandon(replacement);
            return err;
        }
        return FReplaceCommit(replacement, fdp);
    }
    if (err) {
        // A reused file is somebody's existing file: it is closed, not deleted.
        if (!reused) UnlinkIfSame(text, f->fd);
        FMClose(f);
        return err;
    }
    *fdp = f;
    return mgNoErr;
}

extern "C" MgErr FCreate(File *fdp, FPath path, int32 permissions, int32 openMode, int32 denyMode,
                         ConstPStr group) {
    return FGenericCreate(fdp, path, permissions, openMode, denyMode, group, 0);
}

extern "C" MgErr FCreateAlways(File *fdp, FPath path, int32 permissions, int32 openMode,
                               int32 denyMode, ConstPStr group) {
    return FGenericCreate(fdp, path, permissions, openMode, denyMode, group, 1);
}

extern "C" MgErr FMClose(File f) {
    if (!f) return mgErrArg;
    int rc = fsys::Close(f->fd);
    AZDisposePtr(reinterpret_cast<UPtr>(f));
    return rc == 0 ? mgNoErr : mgErrFileIO;
}

namespace {

// Reads count bytes into buf from offset, or from the current position when
// offset is -1, until all came, the file ended (mgErrEOF) or a read failed
// (mgErrFileIO); *actual is what came either way.
MgErr ReadFully(File f, off_t offset, int32 count, int32 *actual, void *buf) {
    int32 done = 0;
    MgErr err = mgNoErr;
    while (done < count) {
        char *to = static_cast<char *>(buf) + done;
        const size_t want = size_t(count - done);
        ssize_t got = offset < 0 ? fsys::Read(f->fd, to, want) : fsys::Pread(f->fd, to, want, offset + done);
        if (got < 0) {
            if (errno == EINTR) continue;
            err = mgErrFileIO;
            break;
        }
        if (got == 0) {
            err = mgErrEOF;
            break;
        }
        done += int32(got);
    }
    if (actual) *actual = done;
    return err;
}

}  // namespace

extern "C" MgErr FMRead(File f, int32 count, int32 *actual, void *buf) {
    if (actual) *actual = 0;
    if (!f || count < 0 || (count > 0 && !buf)) return mgErrArg;
    return ReadFully(f, -1, count, actual, buf);
}

extern "C" MgErr FMReadSome(File f, int32 count, int32 *actual, void *buf) {
    if (actual) *actual = 0;
    if (!f || count < 0 || (count > 0 && !buf)) return mgErrArg;
    if (count == 0) return mgNoErr;
    ssize_t got;
    do {
        got = fsys::Read(f->fd, buf, size_t(count));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return mgErrFileIO;
    if (actual) *actual = int32(got);
    return got == 0 ? mgErrEOF : mgNoErr;
}

extern "C" bool FMIsRegularFile(File f) {
    struct stat st;
    return f && fsys::Fstat(f->fd, &st) == 0 && S_ISREG(st.st_mode);
}

extern "C" MgErr FMReadAt(File f, int32 offset, int32 count, int32 *actual, void *buf) {
    if (actual) *actual = 0;
    if (!f || offset < 0 || count < 0 || (count > 0 && !buf)) return mgErrArg;
    return ReadFully(f, off_t(offset), count, actual, buf);
}

extern "C" MgErr FMWrite(File f, int32 count, int32 *actual, const void *data) {
    if (actual) *actual = 0;
    if (!f || count < 0 || (count > 0 && !data)) return mgErrArg;
    int32 done = 0;
    MgErr err = mgNoErr;
    while (done < count) {
        ssize_t w = fsys::Write(f->fd, static_cast<const char *>(data) + done, size_t(count - done));
        if (w < 0) {
            if (errno == EINTR) continue;
            err = mgErrFileIO;
            break;
        }
        if (w == 0) {
            err = mgErrFileIO;
            break;
        }
        done += int32(w);
    }
    if (actual) *actual = done;
    return err;
}

extern "C" MgErr FMFileSize(File f, int32 *size) {
    uint32 date = 0;
    return FMFileStatus(f, size, &date, nullptr);
}

extern "C" MgErr FMFileStatus(File f, int32 *size, uint32 *date, int32 *readOnly) {
    if (!f || !size || !date) return mgErrArg;
    struct stat st;
    errno = 0;
    if (fsys::Fstat(f->fd, &st) != 0) return ErrnoErr();
    *date = UnixToStdTime(st.st_mtime);
    if (readOnly) *readOnly = (st.st_mode & S_IWUSR) ? 0 : 1;
    if (!S_ISREG(st.st_mode)) return FGetEOF(f, size);
    if (st.st_size > INT32_MAX) return FErrnoToMgErr(EOVERFLOW);
    *size = int32(st.st_size);
    return mgNoErr;
}

extern "C" MgErr FMWriteAt(File f, int32 offset, int32 count, int32 *actual, const void *data) {
    if (actual) *actual = 0;
    if (!f || offset < 0 || count < 0 || (count > 0 && !data) || int64(offset) + count > INT32_MAX)
        return mgErrArg;
    int32 done = 0;
    MgErr err = mgNoErr;
    while (done < count) {
        ssize_t w = fsys::Pwrite(f->fd, static_cast<const char *>(data) + done, size_t(count - done),
                                 off_t(offset) + done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            err = mgErrFileIO;
            break;
        }
        done += int32(w);
    }
    if (actual) *actual = done;
    return err;
}

// A flock, which the system keeps apart from the open-file-description locks
// of the deny modes and of FLockOrUnlockRange (but on an NFS mount, where it
// becomes a whole-file byte-range lock). It is asked for without blocking,
// again and again with growing pauses, so that a holder that never lets go
// (a program stopped in the middle of an append) costs a bounded wait.
extern "C" MgErr FMLockAppends(File f, bool lock, int32 waitMs) {
    if (!f) return mgErrArg;
    const uint32 start = MilliSecs();
    int32 pause = 1;
    for (;;) {
        errno = 0;
        if (fsys::Flock(f->fd, lock ? LOCK_EX | LOCK_NB : LOCK_UN) == 0) return mgNoErr;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return ErrnoErr();
        if (MillisecCmp(MilliSecs(), start) >= waitMs) return mgErrFilePerm;
        ThThreadSleep(pause);
        if (pause < 16) pause *= 2;
    }
}

// The target is computed from the end of the file as it is now.
extern "C" MgErr FMSeek(File f, int32 offset, int32 mode) {
    if (!f) return mgErrArg;
    if (mode == fCurrent && offset == 0) return mgNoErr;
    errno = 0;
    // The mark is asked for only when the offset counts from it, and a
    // regular file's end is its size.
    off_t cur = 0;
    if (mode == fCurrent && (cur = Position(f->fd)) < 0) return ErrnoErr();
    struct stat st;
    off_t end = fsys::Fstat(f->fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : fsys::Lseek(f->fd, 0, SEEK_END);
    if (end < 0) return ErrnoErr();
    int64 target = mode == fStart ? int64(offset) : mode == fCurrent ? int64(cur) + offset : int64(end) + offset;
    if (target > int64(end)) {
        fsys::Lseek(f->fd, end, SEEK_SET);
        return mgErrEOF;
    }
    if (target < 0) {
        fsys::Lseek(f->fd, 0, SEEK_SET);
        return mgErrEOF;
    }
    if (fsys::Lseek(f->fd, off_t(target), SEEK_SET) < 0) return ErrnoErr();
    return mgNoErr;
}

extern "C" MgErr FMTell(File f, int32 *pos) {
    if (!f || !pos) return mgErrArg;
    errno = 0;
    off_t cur = Position(f->fd);
    if (cur < 0) return ErrnoErr();
    if (cur > INT32_MAX) return FErrnoToMgErr(EOVERFLOW);
    *pos = int32(cur);
    return mgNoErr;
}

extern "C" MgErr FGetEOF(File f, int32 *size) {
    if (!f || !size) return mgErrArg;
    errno = 0;
    // A regular file's size in one request; other kinds by seeking to their
    // end and back.
    struct stat st;
    if (fsys::Fstat(f->fd, &st) != 0) return ErrnoErr();
    if (S_ISREG(st.st_mode)) {
        if (st.st_size > INT32_MAX) return FErrnoToMgErr(EOVERFLOW);
        *size = int32(st.st_size);
        return mgNoErr;
    }
    errno = 0;
    off_t cur = Position(f->fd);
    if (cur < 0) return ErrnoErr();
    off_t end = fsys::Lseek(f->fd, 0, SEEK_END);
    MgErr err = end < 0 ? ErrnoErr() : mgNoErr;
    fsys::Lseek(f->fd, cur, SEEK_SET);
    if (err) return err;
    if (end > INT32_MAX) return FErrnoToMgErr(EOVERFLOW);
    *size = int32(end);
    return mgNoErr;
}

extern "C" MgErr FSetEOF(File f, int32 size) {
    if (!f || size < 0) return mgErrArg;
    errno = 0;
    off_t cur = Position(f->fd);
    if (cur < 0) return ErrnoErr();
    if (fsys::Ftruncate(f->fd, off_t(size)) != 0) return ErrnoErr();
    if (cur > off_t(size) && fsys::Lseek(f->fd, off_t(size), SEEK_SET) < 0) return ErrnoErr();
    return mgNoErr;
}

// A file that cannot be synced (a pipe, a terminal) has nothing to flush.
extern "C" MgErr FFlush(File f) {
    if (!f) return mgErrArg;
    return fsys::Fsync(f->fd) == 0 || errno == EINVAL ? mgNoErr : mgErrFileIO;
}

extern "C" MgErr FDelayedFlush(File f) { return FFlush(f); }

extern "C" MgErr FLockOrUnlockRange(File f, int32 origin, int32 offset, int32 length, bool lock) {
    if (!f || length < 0) return mgErrArg;
    short whence;
    switch (origin) {
        case fStart: whence = SEEK_SET; break;
        case fEnd: whence = SEEK_END; break;
        case fCurrent: whence = SEEK_CUR; break;
        default: return mgErrArg;
    }
    errno = 0;
    if (SetLock(f->fd, lock ? F_WRLCK : F_UNLCK, whence, off_t(offset), off_t(length)) != 0)
        return ErrnoErr();
    return mgNoErr;
}
