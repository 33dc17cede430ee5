// Volumes and special folders: the file system that holds a path and its
// space, the temporary and working folders, real paths, the executable's own
// file and folders named by preferences.
#include "platform/qbfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/qbfile_internal.h"
#include "platform/qbfile_sys.h"
#include "platform/qbconfig.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"

using namespace fileimpl;

namespace {

/*
 * VolumeDepth --
 *     The number of leading components of path that make the highest
 *     ancestor on the same file system as path (never fewer than 1 for a
 *     path that has components).
 * Returns mgNoErr and *depth; mgErrArg for a bad path, mgErrMemFull when memory fails, else the
 * translated error of a failing query.
 */
MgErr VolumeDepth(FPath path, int32 *depth) {
    char text[kFMaxPathText];
    struct stat st;
    MgErr err = StatPath(path, text, &st);
    if (err) return err;
    dev_t dev = st.st_dev;
    int32 k = FDepth(path);
    FPath work = path;
    err = FPathToPath(&work);
    if (err) return err;
    while (k >= 2) {
        err = FDirName(work, work);
        if (!err) err = FPathToUnixCStr(work, text);
        if (err) break;
        errno = 0;
        if (fsys::Stat(text, &st) != 0) {
            err = ErrnoErr();
            break;
        }
        if (st.st_dev != dev) break;
        k--;
    }
    FDisposePath(work);
    if (!err) *depth = k;
    return err;
}

// Drops components of p until it has depth of them.
MgErr TrimTo(FPath p, int32 depth) {
    while (FDepth(p) > depth) {
        MgErr err = FDirName(p, p);
        if (err) return err;
    }
    return mgNoErr;
}

// The status of the file system that holds what path names.
// Returns mgNoErr; mgErrArg for a bad path; else the translated error of statvfs.
MgErr StatVolume(FPath path, struct statvfs *vfs) {
    char text[kFMaxPathText];
    if (AbsPathText(path, text) != mgNoErr) return mgErrArg;
    errno = 0;
    return fsys::Statvfs(text, vfs) == 0 ? mgNoErr : ErrnoErr();
}

uint32 Clamp32(unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32(v); }

// Joins a, "/" and b into out (kFMaxPathText bytes); false when it does not fit.
bool Join(char *out, const char *a, const char *b) {
    size_t la = strlen(a), lb = strlen(b);
    if (la + 1 + lb >= size_t(kFMaxPathText)) return false;
    memmove(out + la + 1, b, lb + 1);
    memmove(out, a, la);
    out[la] = '/';
    return true;
}

// A regular file that the process may execute by the bits that apply to it
// (owner's, else group's, else others').
bool IsExecutableFile(const char *text) {
    struct stat st;
    if (fsys::Stat(text, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_uid == geteuid()) return (st.st_mode & S_IXUSR) != 0;
    if (st.st_gid == getegid()) return (st.st_mode & S_IXGRP) != 0;
    return (st.st_mode & S_IXOTH) != 0;
}

}  // namespace

extern "C" MgErr FMGetVolPath(FPath path, FPath *out) {
    if (!out) return mgErrArg;
    int32 depth;
    MgErr err = VolumeDepth(path, &depth);
    if (err) return err;
    if (*out) {
        err = FPathCpy(*out, path);
    } else {
        FPath copy = path;
        err = FPathToPath(&copy);
        if (!err) *out = copy;
    }
    if (err) return err;
    return TrimTo(*out, depth);
}

extern "C" MgErr FGetVolInfo(FPath path, VolInfo *info) {
    if (!info) return mgErrArg;
    struct statvfs vfs;
    MgErr err = StatVolume(path, &vfs);
    if (err) return err;
    // The record is filled only once the walk to the mount point has
    // succeeded, so a failure leaves both the record and the path alone.
    int32 depth;
    err = VolumeDepth(path, &depth);
    if (err) return err;
    unsigned long long frag = vfs.f_frsize;
    info->total = Clamp32(frag * vfs.f_blocks);
    info->used = Clamp32(frag * (vfs.f_blocks - vfs.f_bfree));
    info->free = Clamp32(frag * vfs.f_bavail);
    return TrimTo(path, depth);
}

extern "C" MgErr FMGetVolInfo(FPath path, float64 *freeBytes, float64 *totalBytes) {
    struct statvfs vfs;
    MgErr err = StatVolume(path, &vfs);
    if (err) return err;
    if (freeBytes) *freeBytes = float64(vfs.f_bavail) * float64(vfs.f_frsize);
    if (totalBytes) *totalBytes = float64(vfs.f_blocks) * float64(vfs.f_frsize);
    return mgNoErr;
}

extern "C" MgErr FEject(FPath) { return mgNoErr; }

extern "C" MgErr FGetOSFolderPath(int32, FPath) { return mgErrFileNotFound; }

extern "C" MgErr FGetStdTmpDirPath(FPath path) {
    if (!path) return mgErrArg;
    return FTextToPath("/tmp", 4, &path);
}

extern "C" MgErr GetWorkingDir(FPath path) {
    if (!path) return mgErrArg;
    char text[kFMaxPathText];
    errno = 0;
    if (!fsys::Getcwd(text, sizeof text)) return ErrnoErr();
    if (!text[0]) return mgErrFileNotFound;
    return FTextToPath(text, int32(strlen(text)), &path);
}

extern "C" FPath FResolvePath(FPath out, FPath path) {
    char text[kFMaxPathText];
    if (AbsPathText(path, text) != mgNoErr) return nullptr;
    FRealPathPrefix(text);
    FPath result = out;
    if (FTextToPath(text, int32(strlen(text)), &result) != mgNoErr) {
        if (result && result != out) FDisposePath(result);
        return nullptr;
    }
    return result;
}

/*
 * FAppCStr --
 *     The executable's own file: the kernel's link /proc/self/exe, which
 *     names the real file; where that cannot be read, the file found from the
 *     program name (AppFileFromName).
 * Returns mgNoErr; mgErrArg for a null buffer or when the file cannot be found.
 */
extern "C" MgErr FAppCStr(char *out) {
    if (!out) return mgErrArg;
    ssize_t n = fsys::Readlink("/proc/self/exe", out, size_t(kFMaxPathText) - 1);
    if (n > 0 && n < kFMaxPathText - 1) {
        out[n] = 0;
        return mgNoErr;
    }
    out[0] = 0;
    return AppFileFromName(gAppFileName, out);
}

extern "C" MgErr FAppName(FPath path) {
    if (!path) return mgErrArg;
    char text[kFMaxPathText];
    MgErr err = FAppCStr(text);
    if (err) return err;
    return FTextToPath(text, int32(strlen(text)), &path);
}

extern "C" MgErr FAppPath(FPath path) {
    MgErr err = FAppName(path);
    if (err) return err;
    return FDirName(path, path);
}

/*
 * FGetDirPath --
 *     The folder named by the path preference key, else the default folder.
 *     The variable's handle is reused for the result; the variable holds it
 *     only when a folder was found, and is null otherwise.
 * Returns mgNoErr with a folder; else the preference's error (mgNoErr when it named no
 * folder), mgErrMemFull for memory.
 */
extern "C" MgErr FGetDirPath(ConstPStr key, FPath *var, FPath def) {
    if (!var) return mgErrArg;
    FPath p = FEmptyPath(*var);
    if (!p) return mgErrMemFull;
    *var = nullptr;
    MgErr err = CfgGetDefault(cfgTypePath, key, &p);
    if (err == mgErrCfgAlloc) err = mgErrMemFull;
    if (!err && FExists(p) == 2) {
        *var = p;
        return mgNoErr;
    }
    if (def && FExists(def) == 2) {
        MgErr cpy = FPathCpy(p, def);
        if (cpy) {
            FDisposePath(p);
            return cpy;
        }
        *var = p;
        return mgNoErr;
    }
    FDisposePath(p);
    return err;
}

namespace fileimpl {

/*
 * AppFileFromName --
 *     An absolute name stands as it is; a name with a "/" is joined to the
 *     working folder; any other is searched on $PATH: an empty element means
 *     the working folder, an element beginning with "." is joined to it, and
 *     an element beginning with "~" is tested with the home folder in its
 *     place. A result that is a symbolic link is replaced by its real path.
 *     Every text is measured before it is copied: a name or element that
 *     does not fit the buffers is passed over or refused.
 */
MgErr AppFileFromName(const char *name, char *out) {
    if (!name || !*name || !out) return mgErrArg;
    size_t nameLen = strlen(name);
    if (nameLen >= size_t(kFMaxPathText)) return mgErrArg;
    char cwd[kFMaxPathText];
    if (name[0] == '/') {
        memcpy(out, name, nameLen + 1);
    } else if (strchr(name, '/')) {
        if (!fsys::Getcwd(cwd, sizeof cwd) || !Join(out, cwd, name)) return mgErrArg;
    } else {
        const char *search = getenv("PATH");
        if (!search || !*search) return mgErrArg;
        bool found = false;
        for (const char *elem = search; !found;) {
            const char *colon = strchr(elem, ':');
            size_t len = colon ? size_t(colon - elem) : strlen(elem);
            char dir[kFMaxPathText], candidate[kFMaxPathText], test[kFMaxPathText];
            if (len < sizeof dir) {
                memcpy(dir, elem, len);
                dir[len] = 0;
                bool ok = true;
                if (len == 0) {
                    // The name itself, in the working folder.
                    memcpy(test, name, nameLen + 1);
                    ok = fsys::Getcwd(cwd, sizeof cwd) && Join(candidate, cwd, name);
                } else if (dir[0] == '.') {
                    ok = fsys::Getcwd(cwd, sizeof cwd) && Join(candidate, cwd, dir) && Join(candidate, candidate, name);
                    if (ok) strcpy(test, candidate);
                } else {
                    ok = Join(candidate, dir, name);
                    if (ok) strcpy(test, candidate);
                    if (ok && dir[0] == '~') {
                        char home[kFMaxPathText];
                        GetHomeDir(nullptr, home);
                        ok = home[0] && strlen(home) + strlen(candidate + 1) < size_t(kFMaxPathText);
                        if (ok) {
                            strcpy(test, home);
                            strcat(test, candidate + 1);
                        }
                    }
                }
                if (ok && IsExecutableFile(test)) {
                    strcpy(out, candidate);
                    found = true;
                }
            }
            if (!colon) break;
            elem = colon + 1;
        }
        if (!found) return mgErrArg;
    }
    struct stat st;
    if (fsys::Lstat(out, &st) == 0 && S_ISLNK(st.st_mode)) FRealPathPrefix(out);
    return mgNoErr;
}

}  // namespace fileimpl
