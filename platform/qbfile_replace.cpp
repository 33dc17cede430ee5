// Replacing files durably: a new file is written beside the old one under an
// unpredictable name, synced, renamed over it and the folder synced, so a
// failure or a crash at any point leaves either the old file or the whole new
// one. Serves the preference store, the resource file writer, FCreateAlways
// in shared folders and FSaveWithBackup; also the read-only mapping of files.
#include "platform/qbfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qbfile_internal.h"
#include "platform/qbfile_sys.h"
#include "platform/qberrors.h"

using namespace fileimpl;

struct FReplaceRec {
    File file;                      // the new file, open for reading and writing
    char target[kFMaxPathText];     // the name it is to take
    char temp[kFMaxPathText];       // its own name until then
};

namespace {

constexpr int32 kCopyChunk = 8192;

// Frees a replacement's records (its file record, when it still has one,
// without closing anything).
void DisposeReplaceRec(FReplaceRec *r) {
    if (r->file) AZDisposePtr(reinterpret_cast<UPtr>(r->file));
    AZDisposePtr(reinterpret_cast<UPtr>(r));
}

// The folder part of text ("/" for a file in the root) into dir
// (kFMaxPathText bytes).
void FolderOf(const char *text, char *dir) {
    const char *slash = strrchr(text, '/');
    if (!slash) {
        strcpy(dir, ".");
        return;
    }
    if (slash == text) {
        strcpy(dir, "/");
        return;
    }
    size_t n = size_t(slash - text);
    memcpy(dir, text, n);
    dir[n] = 0;
}

// Makes a rename in the folder of text durable. The rename has happened, so
// a failure here changes nothing that could be undone and is not reported.
void SyncFolderOf(const char *text) {
    char dir[kFMaxPathText];
    FolderOf(text, dir);
    int fd = fsys::Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsys::Fsync(fd);
    fsys::Close(fd);
}

/*
 * ApplyRule --
 *     Gives the file open on fd, which is to take the name target, the
 *     permissions of the replacement rule: those of model (the status of the
 *     regular file it stands in for, or null), else the given ones; in a
 *     shared folder the owner's bits only and no change of owner.
 * Returns: mgNoErr; else the translated error of setting the bits (a refused
 * change of owner is not an error: the owner is kept where the process may).
 */
MgErr ApplyRule(int fd, const char *target, const struct stat *model, int32 permissions) {
    bool shared = InSharedFolder(target);
    mode_t bits = model ? (model->st_mode & 0777) : (mode_t(permissions) & 0777);
    if (shared) bits &= 0700;
    if (model && !shared) {
        struct stat now;
        if (fsys::Fstat(fd, &now) == 0 && (now.st_uid != model->st_uid || now.st_gid != model->st_gid)) {
            if (fsys::Fchown(fd, model->st_uid, model->st_gid) != 0)
                (void)fsys::Fchown(fd, uid_t(-1), model->st_gid);
        }
    }
    errno = 0;
    if (fsys::Fchmod(fd, bits) != 0) return ErrnoErr();
    return mgNoErr;
}

// The status of the regular file text leads to, into *st; false when it
// names nothing or something else.
bool RegularFile(const char *text, struct stat *st) {
    return fsys::Stat(text, st) == 0 && S_ISREG(st->st_mode);
}

/*
 * BeginBeside --
 *     The common body of FReplaceBegin and FReplaceBeginOpen: target is the
 *     name to replace, model the status of the file whose permissions the new
 *     one takes (or null).
 */
MgErr BeginBeside(const char *target, const struct stat *model, int32 permissions, FReplacement *out) {
    // Both records first, so that no file is made that could not be handed out.
    FReplaceRec *r = NewZoneRecord<FReplaceRec>();
    if (!r) return mgErrMemFull;
    r->file = NewZoneRecord<FileRec>();
    if (!r->file) {
        DisposeReplaceRec(r);
        return mgErrMemFull;
    }
    strcpy(r->target, target);
    errno = 0;
    int fd = CreateBeside(target, r->temp);
    if (fd < 0) {
        MgErr err = ErrnoErr();
        DisposeReplaceRec(r);
        return err;
    }
    MgErr err = ApplyRule(fd, target, model, permissions);
    if (err) {
        UnlinkIfSame(r->temp, fd);
        fsys::Close(fd);
        DisposeReplaceRec(r);
        return err;
    }
    r->file->fd = fd;
    *out = r;
    return mgNoErr;
}

// Copies the file open on in into a replacement of to that takes the
// permissions of the file described by model, and commits it.
MgErr CopyInto(int in, const struct stat *model, const char *to) {
    FReplacement r = nullptr;
    if (MgErr err = BeginBeside(to, model, 0600, &r)) return err;
    MgErr err = CopyDescriptor(in, r->file->fd, kCopyChunk);
    if (err) {
        FReplaceAbandon(r);
        return err;
    }
    return FReplaceCommit(r, nullptr);
}

// Removes the file, link or empty folder at text: a missing one is no error.
MgErr RemoveIfPresent(const char *text) {
    errno = 0;
    if (fsys::Unlink(text) == 0 || errno == ENOENT) return mgNoErr;
    if (errno != EISDIR && errno != EPERM) return ErrnoErr();
    errno = 0;
    if (fsys::Rmdir(text) == 0 || errno == ENOENT) return mgNoErr;
    return ErrnoErr();
}

/*
 * MoveIntoPlace --
 *     Puts the file newFile at path: it takes the permissions of the
 *     replacement rule from the file at path, is synced and renamed over it.
 *     When the rename fails (across file systems, say), newFile is copied
 *     into a replacement of path and then deleted.
 * Returns: mgNoErr; mgErrFileNotFound when newFile is missing; else the error
 * of the step that failed, path then untouched.
 */
MgErr MoveIntoPlace(const char *newFile, const char *path) {
    errno = 0;
    int fd = fsys::Open(newFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? mgErrFileNotFound : ErrnoErr();
    struct stat st, old;
    MgErr err = mgNoErr;
    errno = 0;
    if (fsys::Fstat(fd, &st) != 0) err = ErrnoErr();
    if (!err && S_ISREG(st.st_mode)) {
        err = ApplyRule(fd, path, RegularFile(path, &old) ? &old : nullptr, int32(st.st_mode & 0777));
        errno = 0;
        if (!err && fsys::Fsync(fd) != 0) err = ErrnoErr();
    }
    if (err) {
        fsys::Close(fd);
        return err;
    }
    errno = 0;
    if (fsys::Rename(newFile, path) == 0) {
        fsys::Close(fd);
        SyncFolderOf(path);
        return mgNoErr;
    }
    if (errno == ENOENT) {
        fsys::Close(fd);
        return mgErrFileNotFound;
    }
    // The rename cannot be made: copy instead, newFile (already carrying
    // the rule's permissions) being the model of its copy.
    errno = 0;
    if (fsys::Lseek(fd, 0, SEEK_SET) != 0 || fsys::Fstat(fd, &st) != 0) err = ErrnoErr();
    if (!err) err = CopyInto(fd, &st, path);
    fsys::Close(fd);
    // The copy is in place; a source that cannot be deleted is left over.
    if (!err) (void)fsys::Unlink(newFile);
    return err;
}

}  // namespace

extern "C" MgErr FReplaceBegin(const char *path, int32 permissions, FReplacement *r) {
    if (!r) return mgErrArg;
    *r = nullptr;
    if (!path || !*path || strnlen(path, size_t(kFMaxPathText)) >= size_t(kFMaxPathText)) return mgErrArg;
    struct stat st;
    return BeginBeside(path, RegularFile(path, &st) ? &st : nullptr, permissions, r);
}

/*
 * FReplaceBeginOpen --
 *     The name of an open file is asked from the kernel; it must still lead
 *     to that very file, or the new image would replace something else.
 */
extern "C" MgErr FReplaceBeginOpen(File old, FReplacement *r) {
    if (!r) return mgErrArg;
    *r = nullptr;
    if (!old) return mgErrArg;
    struct stat st;
    errno = 0;
    if (fsys::Fstat(old->fd, &st) != 0) return ErrnoErr();
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", old->fd);
    char target[kFMaxPathText];
    ssize_t n = fsys::Readlink(link, target, sizeof target);
    if (n <= 0 || n >= ssize_t(sizeof target) || target[0] != '/') return mgErrFileNotFound;
    target[n] = 0;
    struct stat named;
    if (fsys::Stat(target, &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino)
        return mgErrFileNotFound;
    return BeginBeside(target, S_ISREG(st.st_mode) ? &st : nullptr, int32(st.st_mode & 0777), r);
}

extern "C" File FReplaceFile(FReplacement r) { return r ? r->file : nullptr; }

extern "C" MgErr FReplaceCommit(FReplacement r, File *kept) {
    if (kept) *kept = nullptr;
    if (!r) return mgErrArg;
    MgErr err = mgNoErr;
    errno = 0;
    if (fsys::Fsync(r->file->fd) != 0) err = ErrnoErr();
    if (!err && !kept) {
        // Closed first, so a failing close still leaves the old file.
        struct stat st;
        bool known = fsys::Fstat(r->file->fd, &st) == 0;
        int rc = fsys::Close(r->file->fd);
        AZDisposePtr(reinterpret_cast<UPtr>(r->file));
        r->file = nullptr;
        if (rc != 0) {
            err = mgErrFileIO;
            struct stat now;
            if (known && fsys::Lstat(r->temp, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
                fsys::Unlink(r->temp);
            DisposeReplaceRec(r);
            return err;
        }
    }
    errno = 0;
    if (!err && fsys::Rename(r->temp, r->target) != 0) err = ErrnoErr();
    if (err) {
        if (r->file) {
            FReplaceAbandon(r);
        } else {
            // Closed already: the name is still the one this layer made.
            fsys::Unlink(r->temp);
            DisposeReplaceRec(r);
        }
        return err;
    }
    SyncFolderOf(r->target);
    if (kept) {
        *kept = r->file;
        r->file = nullptr;
    }
    DisposeReplaceRec(r);
    return mgNoErr;
}

extern "C" void FReplaceAbandon(FReplacement r) {
    if (!r) return;
    if (r->file) {
        UnlinkIfSame(r->temp, r->file->fd);
        FMClose(r->file);
        r->file = nullptr;
    }
    DisposeReplaceRec(r);
}

extern "C" MgErr FSaveCopy(const char *from, const char *to) {
    if (!from || !to || !*from || !*to) return mgErrArg;
    if (strnlen(to, size_t(kFMaxPathText)) >= size_t(kFMaxPathText)) return mgErrArg;
    errno = 0;
    int in = fsys::Open(from, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return ErrnoErr();
    struct stat st;
    MgErr err = mgNoErr;
    errno = 0;
    if (fsys::Fstat(in, &st) != 0) err = ErrnoErr();
    else if (!S_ISREG(st.st_mode)) err = mgErrFileIO;
    if (!err) err = CopyInto(in, &st, to);
    fsys::Close(in);
    return err;
}

extern "C" MgErr FSaveWithBackup(const char *path, const char *newFile, const char *backup) {
    if (!path || !newFile || !*path || !*newFile) return mgErrArg;
    if (strnlen(path, size_t(kFMaxPathText)) >= size_t(kFMaxPathText)) return mgErrArg;
    if (backup && *backup) {
        struct stat st;
        errno = 0;
        MgErr err;
        if (fsys::Lstat(path, &st) == 0) err = FSaveCopy(path, backup);
        else if (errno == ENOENT) err = RemoveIfPresent(backup);
        else err = ErrnoErr();
        if (err) return err;
    }
    return MoveIntoPlace(newFile, path);
}

// ---- Mapping ----

extern "C" MgErr FMapReadOnly(File f, int64 offset, int64 length, void **region, size_t *regionLength,
                              UPtr *at) {
    if (!f || !region || !regionLength || !at || offset < 0 || length <= 0) return mgErrArg;
    *region = nullptr;
    *regionLength = 0;
    *at = nullptr;
    long pageSize = sysconf(_SC_PAGESIZE);
    int64 page = pageSize > 0 ? pageSize : 4096;
    int64 start = offset - offset % page;
    int64 rem = offset - start;
    size_t total = size_t(length + rem);
    errno = 0;
    void *p = fsys::Mmap(nullptr, total, PROT_READ, MAP_PRIVATE, f->fd, off_t(start));
    if (p == MAP_FAILED) return ErrnoErr();
    *region = p;
    *regionLength = total;
    *at = static_cast<UPtr>(p) + rem;
    return mgNoErr;
}

extern "C" MgErr FUnmapReadOnly(void *region, size_t regionLength) {
    if (!region) return mgErrArg;
    errno = 0;
    return fsys::Munmap(region, regionLength) == 0 ? mgNoErr : ErrnoErr();
}
