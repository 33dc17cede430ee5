// Open files: opening with deny modes, creating, reading, writing,
// positioning, size changes and byte-range locks. Every lock is an
// open-file-description lock, so it belongs to one File and conflicts with
// the locks of every other File, in this process or another.
#include "platform/qbfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qbfile_internal.h"
#include "platform/qberrors.h"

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
    return fcntl(fd, F_OFD_SETLK, &fl);
}

// Wraps fd in a new File; closes fd and returns 2 when memory fails.
MgErr WrapDescriptor(int fd, File *out) {
    FileRec *rec = new (std::nothrow) FileRec;
    if (!rec) {
        close(fd);
        return mgErrMemFull;
    }
    rec->fd = fd;
    *out = rec;
    return mgNoErr;
}

bool ValidModes(int32 openMode, int32 denyMode) {
    return openMode >= openReadWrite && openMode <= openWriteReplace && denyMode >= denyReadWrite &&
           denyMode <= denyNeither;
}

// The current position, or -1 with errno set.
off_t Position(int fd) { return lseek(fd, 0, SEEK_CUR); }

// Applies the nine permission bits (limited in a shared folder), keeping the
// set-user, set-group and sticky bits, and the group when one is named.
MgErr ApplyRights(int fd, const char *text, int32 permissions, ConstPStr group) {
    gid_t gid = gid_t(-1);
    if (group) {
        MgErr err = LookupGroup(group, &gid);
        if (err) return err;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) return ErrnoErr();
    errno = 0;
    if (fchmod(fd, (st.st_mode & 07000) | CreationMode(text, permissions)) != 0) return ErrnoErr();
    if (group && fchown(fd, uid_t(-1), gid) != 0) return ErrnoErr();
    return mgNoErr;
}

// Opens the file that FCreateAlways reuses: an existing file, never created
// here (a dangling link is refused). Returns the descriptor or -1.
int OpenExisting(const char *text) { return open(text, O_RDWR | O_CLOEXEC | O_NOCTTY); }

}  // namespace

/*
 * FMOpen --
 *     Opens an existing file. Open mode 3 truncates it, but only once the
 *     deny lock is held, so a refused lock leaves the file as it was.
 * Returns 0 and the File; 1 for bad arguments, 7 when the file is missing
 * (mode 3 also when it is a folder), 8 when the lock is refused, else the
 * translated system error.
 */
extern "C" MgErr FMOpen(File *fdp, FPath path, int32 openMode, int32 denyMode) {
    if (!fdp) return mgErrArg;
    *fdp = nullptr;
    if (!ValidModes(openMode, denyMode)) return mgErrArg;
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
        if (stat(text, &st) != 0 || S_ISDIR(st.st_mode)) return mgErrFileNotFound;
    }
    errno = 0;
    int fd = open(text, flags);
    if (fd < 0) {
        if (openMode == openWriteReplace && (errno == ENOENT || errno == EISDIR)) return mgErrFileNotFound;
        return ErrnoErr();
    }
    if (denyMode != denyNeither) {
        errno = 0;
        if (SetLock(fd, openMode == openReadOnly ? F_RDLCK : F_WRLCK, SEEK_SET, 0, 0) != 0) {
            MgErr err = ErrnoErr();
            close(fd);
            return err;
        }
    }
    if (openMode == openWriteReplace) {
        errno = 0;
        if (ftruncate(fd, 0) != 0) {
            MgErr err = ErrnoErr();
            close(fd);
            return err;
        }
    }
    return WrapDescriptor(fd, fdp);
}

/*
 * FGenericCreate --
 *     Creates a file opened for reading and writing. A new file is made
 *     exclusively, never through a link, with mode 0600 until its own
 *     permissions are set. With always set an existing file is reused: in an
 *     ordinary folder it is opened (after the lock, if any, is held) and
 *     truncated; in a shared folder a new file is made beside it and renamed
 *     over it, so another user's file or link there is never written
 *     through.
 * Returns 0 and the File; 1 for bad arguments; 10 when the path names
 * anything and always is 0 (or is a dangling link); else the translated
 * error of the step that failed. A file this call made is deleted again on
 * failure.
 */
extern "C" MgErr FGenericCreate(File *fdp, FPath path, int32 permissions, int32 openMode,
                                int32 denyMode, ConstPStr group, int32 always) {
    if (!fdp) return mgErrArg;
    *fdp = nullptr;
    if (!ValidModes(openMode, denyMode)) return mgErrArg;
    char text[kFMaxPathText];
    if (AbsPathText(path, text) != mgNoErr) return mgErrArg;

    // made: the name this call created (text, or the file beside it).
    char beside[kFMaxPathText] = "";
    const char *made = text;
    bool reused = false;
    errno = 0;
    int fd = CreateExclusive(text, O_RDWR);
    if (fd < 0 && errno == EEXIST && always) {
        if (InSharedFolder(text)) {
            errno = 0;
            fd = CreateBeside(text, beside);
            made = beside;
        } else {
            errno = 0;
            fd = OpenExisting(text);
            if (fd < 0 && errno == ENOENT) return mgErrDupPath;  // a dangling link
            reused = true;
        }
    }
    if (fd < 0) return ErrnoErr();

    MgErr err = mgNoErr;
    if (denyMode != denyNeither) {
        errno = 0;
        if (SetLock(fd, F_WRLCK, SEEK_SET, 0, 0) != 0) err = ErrnoErr();
    }
    if (!err && reused) {
        errno = 0;
        if (ftruncate(fd, 0) != 0) err = ErrnoErr();
    }
    if (!err) err = ApplyRights(fd, text, permissions, group);
    if (!err && made == beside) {
        errno = 0;
        if (rename(beside, text) != 0) err = ErrnoErr();
        else made = text;
    }
    if (err) {
        // A reused file is somebody's existing file: it is closed, not deleted.
        if (!reused) UnlinkIfSame(made, fd);
        close(fd);
        return err;
    }
    return WrapDescriptor(fd, fdp);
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
    int rc = close(f->fd);
    delete f;
    return rc == 0 ? mgNoErr : mgErrFileIO;
}

/*
 * FMRead --
 *     Reads until count bytes have come, the end of the file or an error.
 * Returns 0; 4 at the end of the file; 6 on an error; 1 for bad arguments.
 * *actual (may be null) receives the bytes read in every case.
 */
extern "C" MgErr FMRead(File f, int32 count, int32 *actual, void *buf) {
    if (actual) *actual = 0;
    if (!f || count < 0 || (count > 0 && !buf)) return mgErrArg;
    int32 done = 0;
    MgErr err = mgNoErr;
    while (done < count) {
        ssize_t got = read(f->fd, static_cast<char *>(buf) + done, size_t(count - done));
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

/*
 * FMWrite --
 *     Writes count bytes, going on after a short write until all are written
 *     or the system refuses more (a full disk, a size limit, an error).
 * Returns 0; 6 when not all bytes were written; 1 for bad arguments.
 * *actual (may be null) receives the bytes written in every case.
 */
extern "C" MgErr FMWrite(File f, int32 count, int32 *actual, const void *data) {
    if (actual) *actual = 0;
    if (!f || count < 0 || (count > 0 && !data)) return mgErrArg;
    int32 done = 0;
    MgErr err = mgNoErr;
    while (done < count) {
        ssize_t w = write(f->fd, static_cast<const char *>(data) + done, size_t(count - done));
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

/*
 * FMSeek --
 *     Mode 1 from the start, 3 from the current position, any other from the
 *     end. A target beyond the end leaves the position at the end; a negative
 *     one moves it to 0.
 * Returns 0; 4 for a target outside the file; 1 for a null File.
 */
extern "C" MgErr FMSeek(File f, int32 offset, int32 mode) {
    if (!f) return mgErrArg;
    if (mode == fCurrent && offset == 0) return mgNoErr;
    errno = 0;
    off_t cur = Position(f->fd);
    if (cur < 0) return ErrnoErr();
    off_t end = lseek(f->fd, 0, SEEK_END);
    if (end < 0) return ErrnoErr();
    int64 target = mode == fStart ? int64(offset) : mode == fCurrent ? int64(cur) + offset : int64(end) + offset;
    if (target > int64(end)) return mgErrEOF;
    if (target < 0) {
        lseek(f->fd, 0, SEEK_SET);
        return mgErrEOF;
    }
    if (lseek(f->fd, off_t(target), SEEK_SET) < 0) return ErrnoErr();
    return mgNoErr;
}

// Positions beyond what an int32 holds cannot be reported: 6.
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
    off_t cur = Position(f->fd);
    if (cur < 0) return ErrnoErr();
    off_t end = lseek(f->fd, 0, SEEK_END);
    MgErr err = end < 0 ? ErrnoErr() : mgNoErr;
    lseek(f->fd, cur, SEEK_SET);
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
    if (ftruncate(f->fd, off_t(size)) != 0) return ErrnoErr();
    if (cur > off_t(size) && lseek(f->fd, off_t(size), SEEK_SET) < 0) return ErrnoErr();
    return mgNoErr;
}

// Writes go straight to the descriptor, so no buffer waits in the process;
// flushing hands what was written to the disk, so that a file renamed over
// another afterwards is complete.
extern "C" MgErr FFlush(File f) {
    if (!f) return mgErrArg;
    return fsync(f->fd) == 0 || errno == EINVAL ? mgNoErr : mgErrFileIO;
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
