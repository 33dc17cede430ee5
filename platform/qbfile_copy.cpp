// Copying, moving and removing files. A new file is always made exclusively,
// never through a link. Replacing files is in qbfile_replace.cpp.
#include "platform/qbfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qbfile_internal.h"
#include "platform/qbfile_sys.h"
#include "platform/qberrors.h"

using namespace fileimpl;

namespace {

constexpr int32 kCopyChunk = 8192;

// Reads the target of the link at text into out (kFMaxPathText bytes).
// False when it is no link; *err is mgErrArg when its text does not fit.
bool LinkTarget(const char *text, char *out, MgErr *err) {
    *err = mgNoErr;
    struct stat st;
    if (fsys::Lstat(text, &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    ssize_t n = fsys::Readlink(text, out, size_t(kFMaxPathText));
    if (n <= 0 || n >= kFMaxPathText) {
        *err = n <= 0 ? ErrnoErr() : mgErrArg;
        return true;
    }
    out[n] = 0;
    return true;
}

}  // namespace

// The times are set on the open copy, so nothing else can take its name
// in between. Only a regular file is copied: a FIFO, socket or device met in
// a folder being copied is refused without waiting on it.
extern "C" MgErr FCopy(FPath from, FPath to) {
    char src[kFMaxPathText], dst[kFMaxPathText];
    if (AbsPathText(from, src) != mgNoErr || AbsPathText(to, dst) != mgNoErr) return mgErrArg;
    struct stat st;
    if (fsys::Lstat(dst, &st) == 0) return mgErrDupPath;

    int in;
    if (MgErr err = OpenRegularText(src, &in, &st)) return err;
    errno = 0;
    int out = CreateExclusive(dst, O_WRONLY);
    if (out < 0) {
        MgErr err = ErrnoErr();
        fsys::Close(in);
        return err;
    }
    MgErr err = mgNoErr;
    errno = 0;
    if (fsys::Fchmod(out, CreationMode(dst, int32(st.st_mode & 0777))) != 0) err = ErrnoErr();
    if (!err) err = CopyDescriptor(in, out, kCopyChunk);
    if (!err) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        (void)fsys::Futimens(out, times);
    }
    if (err) UnlinkIfSame(dst, out);
    if (fsys::Close(out) != 0 && !err) {
        err = mgErrFileIO;
        fsys::Unlink(dst);
    }
    if (fsys::Close(in) != 0 && !err) {
        err = mgErrFileIO;
        fsys::Unlink(dst);
    }
    return err;
}

// The rename itself refuses to replace anything, so a destination made
// after the check is not lost either.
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
    if (fsys::Lstat(dst, &st) == 0) return mgErrDupPath;

    errno = 0;
    int rc = fsys::Renameat2(AT_FDCWD, src, AT_FDCWD, dst, RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
        // A file system that cannot refuse to replace: the test above stands.
        errno = 0;
        rc = fsys::Rename(src, dst);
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

extern "C" MgErr FCopyLink(FPath from, FPath to) {
    char src[kFMaxPathText], dst[kFMaxPathText], link[kFMaxPathText];
    if (AbsPathText(from, src) != mgNoErr || AbsPathText(to, dst) != mgNoErr) return mgErrArg;
    MgErr err;
    if (!LinkTarget(src, link, &err)) return mgErrArg;
    if (err) return err;
    errno = 0;
    if (fsys::Symlink(link, dst) != 0) return ErrnoErr();
    return mgNoErr;
}

extern "C" bool FIsLink(FPath path) {
    char text[kFMaxPathText];
    struct stat st;
    return AbsPathText(path, text) == mgNoErr && fsys::Lstat(text, &st) == 0 && S_ISLNK(st.st_mode);
}

extern "C" MgErr FRemove(FPath path) {
    char text[kFMaxPathText];
    if (AbsPathText(path, text) != mgNoErr) return mgErrArg;
    struct stat st;
    errno = 0;
    if (fsys::Lstat(text, &st) != 0) return ErrnoErr();
    if (S_ISDIR(st.st_mode)) {
        if (fsys::Rmdir(text) != 0) return ErrnoErr();
        return mgNoErr;
    }
    if (!S_ISLNK(st.st_mode) && fsys::Faccessat(AT_FDCWD, text, W_OK, AT_EACCESS) != 0) return mgErrFilePerm;
    errno = 0;
    if (fsys::Unlink(text) != 0) return ErrnoErr();
    return mgNoErr;
}
