// The file-system steps of writing a resource file: the new image is written
// into a new file beside the old one and renamed over it only once it is
// complete and on disk, so a failure or a crash at any point leaves the old
// file as it was. Used by the file writer (qbrsrc_write_file.cpp).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qbfile_internal.h"
#include "platform/qberrors.h"
#include "platform/qbrsrc_write.h"

using fileimpl::ErrnoErr;

namespace {

// The folder part of text ("/" for a file in the root) into dir.
void FolderOf(const char *text, char *dir) {
    const char *slash = strrchr(text, '/');
    if (!slash || slash == text) {
        strcpy(dir, "/");
        return;
    }
    size_t n = size_t(slash - text);
    memcpy(dir, text, n);
    dir[n] = 0;
}

// Gives the new file the old one's owner and group where this process may,
// and its permission bits, so replacing a file does not change who may use
// it.
MgErr CopyRights(int fd, const struct stat &old) {
    struct stat now;
    if (fstat(fd, &now) != 0) return ErrnoErr();
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)!fchown(fd, uid_t(-1), old.st_gid);
    }
    errno = 0;
    if (fchmod(fd, old.st_mode & 0777) != 0) return ErrnoErr();
    return mgNoErr;
}

}  // namespace

MgErr RsrcBeginReplace(File old, RsrcReplacement *r) {
    r->file = nullptr;
    r->target[0] = 0;
    r->temp[0] = 0;
    if (!old) return mgErrArg;

    // The name the open file is known by now; it must still lead to the same
    // file, or the new image would replace something else.
    struct stat st;
    errno = 0;
    if (fstat(old->fd, &st) != 0) return ErrnoErr();
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", old->fd);
    ssize_t n = readlink(link, r->target, sizeof r->target);
    if (n <= 0 || n >= ssize_t(sizeof r->target) || r->target[0] != '/') {
        r->target[0] = 0;
        return mgErrFileNotFound;
    }
    r->target[n] = 0;
    struct stat named;
    if (stat(r->target, &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino) {
        r->target[0] = 0;
        return mgErrFileNotFound;
    }

    errno = 0;
    int fd = fileimpl::CreateBeside(r->target, r->temp);
    if (fd < 0) {
        r->temp[0] = 0;
        return ErrnoErr();
    }
    MgErr err = CopyRights(fd, st);
    FileRec *rec = err ? nullptr : new (std::nothrow) FileRec;
    if (!err && !rec) err = mgErrMemFull;
    if (err) {
        fileimpl::UnlinkIfSame(r->temp, fd);
        close(fd);
        r->temp[0] = 0;
        return err;
    }
    rec->fd = fd;
    r->file = rec;
    return mgNoErr;
}

MgErr RsrcCommitReplace(RsrcReplacement *r) {
    if (!r->file) return mgErrArg;
    errno = 0;
    if (fsync(r->file->fd) != 0) return ErrnoErr();
    if (rename(r->temp, r->target) != 0) return ErrnoErr();
    r->temp[0] = 0;
    // Make the rename itself durable. It has happened already, so a failure
    // here changes nothing that could be undone.
    char dir[kFMaxPathText];
    FolderOf(r->target, dir);
    int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)fsync(dfd);
        close(dfd);
    }
    return mgNoErr;
}

void RsrcAbandonReplace(RsrcReplacement *r) {
    if (!r->file) return;
    if (r->temp[0]) fileimpl::UnlinkIfSame(r->temp, r->file->fd);
    FMClose(r->file);
    r->file = nullptr;
    r->temp[0] = 0;
}
