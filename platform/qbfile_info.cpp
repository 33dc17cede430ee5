// File and folder information: FGetInfo and FSetInfo, modification dates,
// access rights (permissions, owner, group), the default group and home
// folders.
#include "platform/qbfile.h"
#include "platform/qbfileid.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/qbfile_internal.h"
#include "platform/qbfile_sys.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"

using namespace fileimpl;

namespace {

// The entries of a folder other than "." and ".."; 0 when it cannot be read.
int32 FolderEntryCount(const char *text) {
    // The count serves as a folder's size in FGetInfo, so a folder that cannot be opened looks the
    // same as an empty one.
    DIR *d = fsys::Opendir(text);
    if (!d) return 0;
    int32 n = 0;
    while (struct dirent *e = fsys::Readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        // Stops at INT32_MAX instead of overflowing, the same cap FGetInfo puts on a file's size.
        if (n < INT32_MAX) n++;
    }
    fsys::Closedir(d);
    return n;
}

}  // namespace

extern "C" MgErr FGetInfo(FPath path, FileInfo *info) {
    if (!info) return mgErrArg;
    char text[kFMaxPathText];
    struct stat st;
    MgErr err = StatPath(path, text, &st);
    if (err) return err;

    bool folder = S_ISDIR(st.st_mode);
    // A zero type stands for a folder or a name without a recognised extension; type and creator
    // then both become kUnknownFileType.
    uint32 type = folder ? 0 : HasRezExt(path);
    info->type = type ? type : kUnknownFileType;
    info->creator = type ? kAppCreator : kUnknownFileType;
    // The set-user, set-group and sticky bits are dropped here; FSetAccessRights takes them from
    // the file itself, so writing this record back does not need them.
    info->permissions = int32(st.st_mode & 0777);
    if (folder) info->size = FolderEntryCount(text);
    else info->size = st.st_size > INT32_MAX ? INT32_MAX : int32(st.st_size);
    info->mdate = UnixToStdTime(st.st_mtime);
    info->cdate = info->mdate;
    info->folder = folder ? 1 : 0;
    info->flag = 0;
    info->locationV = 0;
    info->locationH = 0;
    UserName(st.st_uid, info->owner);
    GroupName(st.st_gid, info->group);
    return mgNoErr;
}

// Applies the record in steps, with no rollback: a failure leaves the earlier steps in force. The
// date goes last, so that nothing the type and rights steps do to the file can disturb it.
extern "C" MgErr FSetInfo(FPath path, const FileInfo *info) {
    if (!info) return mgErrArg;
    char text[kFMaxPathText];
    if (AbsPathText(path, text) != mgNoErr) return mgErrArg;
    if (!info->folder) {
        MgErr err = RSetFileType(path, info->type, info->creator);
        // These two errors do not stop the call, so the rights and date are still set when the
        // type could not be stored for either reason.
        if (err && err != mgErrEOF && err != mgErrRsrcFileNotFound) return err;
    }
    int32 perms = info->permissions;
    MgErr err = FSetAccessRights(path, info->owner, info->group, &perms);
    if (err) return err;
    struct timespec times[2];
    times[0].tv_sec = time_t(StdToUnixTime(info->mdate));
    times[0].tv_nsec = 0;
    // One date serves as both access and modification time; cdate is not used.
    times[1] = times[0];
    errno = 0;
    if (fsys::Utimensat(AT_FDCWD, text, times, 0) != 0) return ErrnoErr();
    return mgNoErr;
}

// Prefers the open file's status, and falls back to the path when fd is null or its status cannot
// be read.
extern "C" MgErr FMGetModDate(FPath path, File fd, uint32 *date, int32 *readOnly) {
    if (!date) return mgErrArg;
    struct stat st;
    bool have = fd && fsys::Fstat(fd->fd, &st) == 0;
    if (!have) {
        char text[kFMaxPathText];
        MgErr err = StatPath(path, text, &st);
        if (err) return err;
    }
    *date = UnixToStdTime(st.st_mtime);
    // Looks at the owner's write bit alone, whoever the caller is: mode 0444 gives 1, mode 0644
    // gives 0.
    if (readOnly) *readOnly = (st.st_mode & S_IWUSR) ? 0 : 1;
    return mgNoErr;
}

extern "C" MgErr FGetAccessRights(FPath path, PStr owner, PStr group, int32 *permissions) {
    if (!owner || !group || !permissions) return mgErrArg;
    char text[kFMaxPathText];
    struct stat st;
    MgErr err = StatPath(path, text, &st);
    if (err) return err;
    *permissions = int32(st.st_mode & 0777);
    UserName(st.st_uid, owner);
    GroupName(st.st_gid, group);
    return mgNoErr;
}

// A null argument leaves that right alone. Both names are looked up before anything changes, so an
// unknown one leaves the file untouched; a failing chown, however, comes after the new mode is
// set.
extern "C" MgErr FSetAccessRights(FPath path, ConstPStr owner, ConstPStr group,
                                  const int32 *permissions) {
    if (!owner && !group && !permissions) return mgNoErr;
    char text[kFMaxPathText];
    if (AbsPathText(path, text) != mgNoErr) return mgErrArg;
    // An id of -1 tells chown to keep the present one.
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    if (owner) {
        MgErr err = LookupUser(owner, &uid);
        if (err) return err;
    }
    if (group) {
        MgErr err = LookupGroup(group, &gid);
        if (err) return err;
    }
    errno = 0;
    if (permissions) {
        struct stat st;
        if (fsys::Stat(text, &st) != 0) return ErrnoErr();
        // Mode 04755 with permissions 0640 becomes 04640.
        if (fsys::Chmod(text, (st.st_mode & 07000) | (mode_t(*permissions) & 0777)) != 0) return ErrnoErr();
    }
    if ((owner || group) && fsys::Chown(text, uid, gid) != 0) return ErrnoErr();
    return mgNoErr;
}

// Resizes and returns the caller's handle, or makes a new one when h is null. After a null result
// a handle passed in still belongs to the caller.
extern "C" LStrHandle FGetDefGroup(LStrHandle h) {
    uint8 name[256];
    GroupName(getegid(), name);
    // The header plus the characters, without a terminating zero: a five-letter name adds 5 bytes.
    int32 size = int32(offsetof(LStr, str)) + name[0];
    if (h) {
        if (AZSetHandleSize(reinterpret_cast<UHandle>(h), size) != mgNoErr) return nullptr;
    } else {
        h = reinterpret_cast<LStrHandle>(AZNewHandle(size));
        if (!h) return nullptr;
    }
    (*h)->cnt = name[0];
    memcpy((*h)->str, name + 1, name[0]);
    return h;
}

// Failure shows as an empty string in out, which must hold kFMaxPathText bytes.
extern "C" void GetHomeDir(const char *user, char *out) {
    if (!out) return;
    out[0] = 0;
    const char *home = nullptr;
    // Declared out here because pw_dir points into it and is read after the lookup's block ends.
    std::vector<char> buf;
    if (!user || !*user) {
        home = getenv("HOME");
    } else {
        buf.resize(DatabaseBufferSize());
        struct passwd pw, *found = nullptr;
        // An unknown user also returns 0, but with found left null.
        if (fsys::Getpwnam_r(user, &pw, buf.data(), buf.size(), &found) == 0 && found) home = found->pw_dir;
    }
    if (!home) return;
    size_t len = strlen(home);
    // A path that does not fit with its terminator is refused, not cut, since a shortened path
    // would name another folder.
    if (len >= size_t(kFMaxPathText)) return;
    memcpy(out, home, len + 1);
}

// Links are followed, so two paths that reach the same file give the same pair; on failure both
// numbers stay 0.
extern "C" MgErr FFileIdentity(FPath path, uint64 *device, uint64 *inode) {
    *device = *inode = 0;
    char text[kFMaxPathText];
    struct stat st {};
    if (MgErr err = StatPath(path, text, &st)) return err;
    *device = uint64(st.st_dev);
    *inode = uint64(st.st_ino);
    return mgNoErr;
}
