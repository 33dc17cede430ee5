// Copying, moving and removing files, and replacing a file with a new one
// while keeping a backup. A new file is always made exclusively; a file that
// replaces another is written beside it and renamed over it.
#include "platform/qbfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qbfile_internal.h"
#include "platform/qberrors.h"

using namespace fileimpl;

namespace {

constexpr int32 kCopyChunk = 8192;
constexpr int32 kBackupCopyChunk = 1024;

/*
 * MoveOrCopy --
 *     Renames src to dst, replacing dst in one step. When the rename fails
 *     for another reason than a missing source (across file systems, say),
 *     src is copied into a new file beside dst, which is then renamed over
 *     dst, and src is deleted. The copy gets the permissions of the file it
 *     replaces, or the default ones.
 * Returns 0; 7 when src is missing or cannot be opened; 8 when the copy
 * cannot be created; 6 when copying or closing fails; else the translated
 * error of the final rename. dst is untouched on every failure.
 */
MgErr MoveOrCopy(const char *src, const char *dst) {
    errno = 0;
    if (rename(src, dst) == 0) return mgNoErr;
    if (errno == ENOENT) return mgErrFileNotFound;

    int in = open(src, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return mgErrFileNotFound;
    char tmp[kFMaxPathText];
    int out = CreateBeside(dst, tmp);
    if (out < 0) {
        close(in);
        return mgErrFilePerm;
    }
    MgErr err = CopyDescriptor(in, out, kBackupCopyChunk);
    if (!err) {
        struct stat st;
        mode_t mode = stat(dst, &st) == 0 ? (st.st_mode & 07777) : mode_t(FGetDefPerm(0666));
        if (InSharedFolder(dst)) mode &= 0700;
        if (fchmod(out, mode) != 0 || fsync(out) != 0) err = ErrnoErr();
    }
    if (close(out) != 0 && !err) err = mgErrFileIO;
    if (!err) {
        errno = 0;
        if (rename(tmp, dst) != 0) err = ErrnoErr();
    }
    if (err) unlink(tmp);
    if (close(in) != 0 && !err) err = mgErrFileIO;
    if (!err) unlink(src);
    return err;
}

// Reads the target of the link at text into out (kFMaxPathText bytes).
// False when it is no link; *err is 1 when its text does not fit.
bool LinkTarget(const char *text, char *out, MgErr *err) {
    *err = mgNoErr;
    struct stat st;
    if (lstat(text, &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    ssize_t n = readlink(text, out, size_t(kFMaxPathText));
    if (n <= 0 || n >= kFMaxPathText) {
        *err = n <= 0 ? ErrnoErr() : mgErrArg;
        return true;
    }
    out[n] = 0;
    return true;
}

// Removes the file, link or empty folder at text (for the backup name): a
// missing one is no error.
MgErr RemoveIfPresent(const char *text) {
    errno = 0;
    if (remove(text) == 0 || errno == ENOENT) return mgNoErr;
    return ErrnoErr();
}

}  // namespace

/*
 * FCopy --
 *     Copies the file at from to the path to, which must not exist. The
 *     destination is created exclusively (never through a link), gets the
 *     source's nine permission bits (the owner's only, in a shared folder)
 *     and its access and modification times.
 * Returns 0; 1 for bad paths; 10 when to names anything; 6 for a failed read,
 * write or close; else the translated error of opening or creating. A failed
 * copy leaves no destination behind.
 */
extern "C" MgErr FCopy(FPath from, FPath to) {
    char src[kFMaxPathText], dst[kFMaxPathText];
    if (AbsPathText(from, src) != mgNoErr || AbsPathText(to, dst) != mgNoErr) return mgErrArg;
    struct stat st;
    if (lstat(dst, &st) == 0) return mgErrDupPath;

    errno = 0;
    int in = open(src, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return ErrnoErr();
    int out = CreateExclusive(dst, O_WRONLY);
    if (out < 0) {
        MgErr err = ErrnoErr();
        close(in);
        return err;
    }
    MgErr err = mgNoErr;
    if (fstat(in, &st) != 0 || fchmod(out, CreationMode(dst, int32(st.st_mode & 0777))) != 0)
        err = ErrnoErr();
    if (!err) err = CopyDescriptor(in, out, kCopyChunk);
    if (!err) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
    }
    if (err) UnlinkIfSame(dst, out);
    if (close(out) != 0 && !err) {
        err = mgErrFileIO;
        unlink(dst);
    }
    if (close(in) != 0 && !err) {
        err = mgErrFileIO;
        unlink(dst);
    }
    return err;
}

/*
 * FMove --
 *     Moves from to to. When to is a symbolic link the move goes to where it
 *     points (a relative link text taken from the link's folder). The rename
 *     never replaces anything; across file systems the file is copied
 *     (FCopy) and the source removed (FRemove).
 * Returns 0; 1 for bad paths or a link text that does not fit; 10 when the
 * destination exists; else the translated error, or the first error of the
 * copy and the removal.
 */
extern "C" MgErr FMove(FPath from, FPath to) {
    char src[kFMaxPathText], dst[kFMaxPathText];
    if (AbsPathText(from, src) != mgNoErr || AbsPathText(to, dst) != mgNoErr) return mgErrArg;

    char link[kFMaxPathText];
    MgErr err;
    if (LinkTarget(dst, link, &err)) {
        if (err) return err;
        if (link[0] == '/') {
            strcpy(dst, link);
        } else {
            char *slash = strrchr(dst, '/');
            size_t dirLen = size_t(slash - dst) + 1;  // dst is absolute: there is a "/"
            if (dirLen + strlen(link) >= size_t(kFMaxPathText)) return mgErrArg;
            strcpy(dst + dirLen, link);
        }
    }
    struct stat st;
    if (lstat(dst, &st) == 0) return mgErrDupPath;

    errno = 0;
    int rc = renameat2(AT_FDCWD, src, AT_FDCWD, dst, RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
        // A file system that cannot refuse to replace: the test above stands.
        errno = 0;
        rc = rename(src, dst);
    }
    if (rc == 0) return mgNoErr;
    if (errno != EXDEV) return ErrnoErr();

    FPath target = nullptr;
    err = FTextToPath(dst, int32(strlen(dst)), &target);
    if (!err) err = FCopy(from, target);
    if (target) FDisposePath(target);
    if (err) return err;
    return FRemove(from);
}

/*
 * FRemove --
 *     Removes what path names itself: a symbolic link is removed, never what
 *     it points to; a folder must be empty; any other file must be writable
 *     by the process.
 * Returns 0; 1 for a bad path; 7 when nothing is there; 8 for a file that is
 * not writable; else the translated error.
 */
extern "C" MgErr FRemove(FPath path) {
    char text[kFMaxPathText];
    if (AbsPathText(path, text) != mgNoErr) return mgErrArg;
    struct stat st;
    errno = 0;
    if (lstat(text, &st) != 0) return ErrnoErr();
    if (S_ISDIR(st.st_mode)) {
        if (rmdir(text) != 0) return ErrnoErr();
        return mgNoErr;
    }
    if (!S_ISLNK(st.st_mode) && faccessat(AT_FDCWD, text, W_OK, AT_EACCESS) != 0) return mgErrFilePerm;
    errno = 0;
    if (unlink(text) != 0) return ErrnoErr();
    return mgNoErr;
}

/*
 * FSaveWithBackup --
 *     Puts the file newFile at path. With a backup name the old backup is
 *     deleted and the file at path moved to the backup name; then newFile is
 *     moved to path. Without one, the move replaces the file at path in one
 *     step, so it is never deleted before its replacement is in place.
 * Returns 0; 1 for missing names; else the first error of a step (a missing
 * old backup or old file is no error).
 */
extern "C" MgErr FSaveWithBackup(const char *path, const char *newFile, const char *backup) {
    if (!path || !newFile || !*path || !*newFile) return mgErrArg;
    if (backup && *backup) {
        MgErr err = RemoveIfPresent(backup);
        if (err) return err;
        err = MoveOrCopy(path, backup);
        if (err && err != mgErrFileNotFound) return err;
    }
    return MoveOrCopy(newFile, path);
}
