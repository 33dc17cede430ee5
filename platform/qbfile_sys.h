// The platform's one door to the file system: a table of plain C function
// pointers to the system calls, used by the file manager and by the few
// platform routines that must reach a file without it (the crash log, the
// read-only mapping of resource data, the preference files), and to the
// lookups of the user and group databases (home folders, owners). Tests
// override entries of the table, or arm the fault injector to make one chosen
// call fail with a chosen errno.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <time.h>

#include "platform/manager.h"

// The kinds of calls, for the fault injector's filter and its report.
enum FSysCall : int32 {
    kSysAny = -1,  // a filter that takes every kind
    kSysOpen = 0,
    kSysOpenat,
    kSysClose,
    kSysRead,
    kSysPread,
    kSysWrite,
    kSysLseek,
    kSysFsync,
    kSysRename,
    kSysRenameat2,
    kSysUnlink,
    kSysMkdir,
    kSysRmdir,
    kSysStat,
    kSysFstat,
    kSysLstat,
    kSysFstatat,
    kSysFchmod,
    kSysChmod,
    kSysFchown,
    kSysChown,
    kSysFtruncate,
    kSysFcntl,
    kSysMmap,
    kSysMunmap,
    kSysOpendir,
    kSysReaddir,
    kSysClosedir,
    kSysReadlink,
    kSysStatvfs,
    kSysGetrandom,
    kSysRealpath,
    kSysGetcwd,
    kSysFaccessat,
    kSysUtimensat,
    kSysFutimens,
    kSysGetpwnam,
    kSysGetpwuid,
    kSysGetgrnam,
    kSysGetgrgid,
    kSysSymlink,
    kSysUnlinkat,
    kSysPwrite,
    kSysFlock,
    kSysCallCount
};

// Every entry is the C library's own call by default, so calling through the
// table stays async-signal-safe wherever the call itself is.
struct FileSysTable {
    int (*open)(const char *path, int flags, ...);
    int (*openat)(int dirfd, const char *path, int flags, ...);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void *buf, size_t n);
    ssize_t (*pread)(int fd, void *buf, size_t n, off_t at);
    ssize_t (*write)(int fd, const void *buf, size_t n);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*fsync)(int fd);
    int (*rename)(const char *from, const char *to);
    int (*renameat2)(int fromDir, const char *from, int toDir, const char *to, unsigned flags);
    int (*unlink)(const char *path);
    int (*mkdir)(const char *path, mode_t mode);
    int (*rmdir)(const char *path);
    int (*stat)(const char *path, struct stat *st);
    int (*fstat)(int fd, struct stat *st);
    int (*lstat)(const char *path, struct stat *st);
    int (*fstatat)(int dirfd, const char *path, struct stat *st, int flags);
    int (*fchmod)(int fd, mode_t mode);
    int (*chmod)(const char *path, mode_t mode);
    int (*fchown)(int fd, uid_t uid, gid_t gid);
    int (*chown)(const char *path, uid_t uid, gid_t gid);
    int (*ftruncate)(int fd, off_t size);
    int (*fcntl)(int fd, int cmd, ...);
    void *(*mmap)(void *addr, size_t length, int prot, int flags, int fd, off_t offset);
    int (*munmap)(void *addr, size_t length);
    DIR *(*opendir)(const char *path);
    struct dirent *(*readdir)(DIR *dir);
    int (*closedir)(DIR *dir);
    ssize_t (*readlink)(const char *path, char *buf, size_t size);
    int (*statvfs)(const char *path, struct statvfs *vfs);
    ssize_t (*getrandom)(void *buf, size_t n, unsigned flags);
    char *(*realpath)(const char *path, char *resolved);
    char *(*getcwd)(char *buf, size_t size);
    int (*faccessat)(int dirfd, const char *path, int mode, int flags);
    int (*utimensat)(int dirfd, const char *path, const struct timespec times[2], int flags);
    int (*futimens)(int fd, const struct timespec times[2]);
    // The reentrant lookups of the user and group databases.
    int (*getpwnam_r)(const char *name, struct passwd *pw, char *buf, size_t size, struct passwd **found);
    int (*getpwuid_r)(uid_t uid, struct passwd *pw, char *buf, size_t size, struct passwd **found);
    int (*getgrnam_r)(const char *name, struct group *gr, char *buf, size_t size, struct group **found);
    int (*getgrgid_r)(gid_t gid, struct group *gr, char *buf, size_t size, struct group **found);
    int (*symlink)(const char *target, const char *path);
    int (*unlinkat)(int dirfd, const char *path, int flags);
    ssize_t (*pwrite)(int fd, const void *buf, size_t n, off_t at);
    int (*flock)(int fd, int operation);
};

// The table every call goes through, and the C library's table it starts as.
// Tests replace entries and put the defaults back when they end.
extern FileSysTable gFileSys;
extern const FileSysTable kDefaultFileSys;

// ---- The fault injector ----

// Arms the injector: the nth call through the table from now on (n = 1: the
// next one), counting only calls of the kind only (kSysAny: every kind),
// fails with err instead of being made. Arming again replaces the armed
// failure and clears the report. Safe from any thread.
void FSysFailNth(int32 n, int32 err, int32 only = kSysAny);
// Disarms the injector; the report of a failure that happened stays.
void FSysDisarm(void);
// True when the armed failure has happened; *kind (may be null) receives the
// kind of the call that failed.
bool FSysFaultHappened(int32 *kind);

// True when the call of the given kind is to fail now (errno is then set).
// Used by the calls below only.
bool FSysInjectedFault(int32 kind);

// ---- The calls ----
//
// Each checks the injector, then calls through the table. A failure made by
// the injector looks to the caller like the system's own: the call's failure
// value with errno set, and nothing done (but for the closes, which release
// what they close even when they fail, as the system's do).
namespace fsys {

inline int Open(const char *path, int flags, mode_t mode = 0) {
    return FSysInjectedFault(kSysOpen) ? -1 : gFileSys.open(path, flags, mode);
}
inline int Openat(int dirfd, const char *path, int flags, mode_t mode = 0) {
    return FSysInjectedFault(kSysOpenat) ? -1 : gFileSys.openat(dirfd, path, flags, mode);
}
// As the system's own, a close that fails has still released the descriptor.
int Close(int fd);
inline ssize_t Read(int fd, void *buf, size_t n) {
    return FSysInjectedFault(kSysRead) ? -1 : gFileSys.read(fd, buf, n);
}
inline ssize_t Pread(int fd, void *buf, size_t n, off_t at) {
    return FSysInjectedFault(kSysPread) ? -1 : gFileSys.pread(fd, buf, n, at);
}
inline ssize_t Write(int fd, const void *buf, size_t n) {
    return FSysInjectedFault(kSysWrite) ? -1 : gFileSys.write(fd, buf, n);
}
inline ssize_t Pwrite(int fd, const void *buf, size_t n, off_t at) {
    return FSysInjectedFault(kSysPwrite) ? -1 : gFileSys.pwrite(fd, buf, n, at);
}
inline off_t Lseek(int fd, off_t offset, int whence) {
    return FSysInjectedFault(kSysLseek) ? off_t(-1) : gFileSys.lseek(fd, offset, whence);
}
inline int Fsync(int fd) { return FSysInjectedFault(kSysFsync) ? -1 : gFileSys.fsync(fd); }
inline int Rename(const char *from, const char *to) {
    return FSysInjectedFault(kSysRename) ? -1 : gFileSys.rename(from, to);
}
inline int Renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags) {
    return FSysInjectedFault(kSysRenameat2) ? -1 : gFileSys.renameat2(fromDir, from, toDir, to, flags);
}
inline int Unlink(const char *path) { return FSysInjectedFault(kSysUnlink) ? -1 : gFileSys.unlink(path); }
inline int Mkdir(const char *path, mode_t mode) {
    return FSysInjectedFault(kSysMkdir) ? -1 : gFileSys.mkdir(path, mode);
}
inline int Rmdir(const char *path) { return FSysInjectedFault(kSysRmdir) ? -1 : gFileSys.rmdir(path); }
inline int Stat(const char *path, struct stat *st) {
    return FSysInjectedFault(kSysStat) ? -1 : gFileSys.stat(path, st);
}
inline int Fstat(int fd, struct stat *st) { return FSysInjectedFault(kSysFstat) ? -1 : gFileSys.fstat(fd, st); }
inline int Lstat(const char *path, struct stat *st) {
    return FSysInjectedFault(kSysLstat) ? -1 : gFileSys.lstat(path, st);
}
inline int Fstatat(int dirfd, const char *path, struct stat *st, int flags) {
    return FSysInjectedFault(kSysFstatat) ? -1 : gFileSys.fstatat(dirfd, path, st, flags);
}
inline int Fchmod(int fd, mode_t mode) { return FSysInjectedFault(kSysFchmod) ? -1 : gFileSys.fchmod(fd, mode); }
inline int Chmod(const char *path, mode_t mode) {
    return FSysInjectedFault(kSysChmod) ? -1 : gFileSys.chmod(path, mode);
}
inline int Fchown(int fd, uid_t uid, gid_t gid) {
    return FSysInjectedFault(kSysFchown) ? -1 : gFileSys.fchown(fd, uid, gid);
}
inline int Chown(const char *path, uid_t uid, gid_t gid) {
    return FSysInjectedFault(kSysChown) ? -1 : gFileSys.chown(path, uid, gid);
}
inline int Ftruncate(int fd, off_t size) {
    return FSysInjectedFault(kSysFtruncate) ? -1 : gFileSys.ftruncate(fd, size);
}
// fcntl with an argument that is an integer or a pointer (a lock record).
inline int Fcntl(int fd, int cmd, long arg) {
    return FSysInjectedFault(kSysFcntl) ? -1 : gFileSys.fcntl(fd, cmd, arg);
}
inline int Fcntl(int fd, int cmd, void *arg) {
    return FSysInjectedFault(kSysFcntl) ? -1 : gFileSys.fcntl(fd, cmd, arg);
}
inline void *Mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
    return FSysInjectedFault(kSysMmap) ? reinterpret_cast<void *>(-1)
                                       : gFileSys.mmap(addr, length, prot, flags, fd, offset);
}
inline int Munmap(void *addr, size_t length) {
    return FSysInjectedFault(kSysMunmap) ? -1 : gFileSys.munmap(addr, length);
}
inline DIR *Opendir(const char *path) { return FSysInjectedFault(kSysOpendir) ? nullptr : gFileSys.opendir(path); }
inline struct dirent *Readdir(DIR *dir) { return FSysInjectedFault(kSysReaddir) ? nullptr : gFileSys.readdir(dir); }
int Closedir(DIR *dir);
inline ssize_t Readlink(const char *path, char *buf, size_t size) {
    return FSysInjectedFault(kSysReadlink) ? -1 : gFileSys.readlink(path, buf, size);
}
inline int Statvfs(const char *path, struct statvfs *vfs) {
    return FSysInjectedFault(kSysStatvfs) ? -1 : gFileSys.statvfs(path, vfs);
}
inline ssize_t Getrandom(void *buf, size_t n, unsigned flags) {
    return FSysInjectedFault(kSysGetrandom) ? -1 : gFileSys.getrandom(buf, n, flags);
}
inline char *Realpath(const char *path, char *resolved) {
    return FSysInjectedFault(kSysRealpath) ? nullptr : gFileSys.realpath(path, resolved);
}
inline char *Getcwd(char *buf, size_t size) {
    return FSysInjectedFault(kSysGetcwd) ? nullptr : gFileSys.getcwd(buf, size);
}
inline int Faccessat(int dirfd, const char *path, int mode, int flags) {
    return FSysInjectedFault(kSysFaccessat) ? -1 : gFileSys.faccessat(dirfd, path, mode, flags);
}
inline int Utimensat(int dirfd, const char *path, const struct timespec times[2], int flags) {
    return FSysInjectedFault(kSysUtimensat) ? -1 : gFileSys.utimensat(dirfd, path, times, flags);
}
inline int Futimens(int fd, const struct timespec times[2]) {
    return FSysInjectedFault(kSysFutimens) ? -1 : gFileSys.futimens(fd, times);
}
// The database lookups answer as the system's do: 0 with *found set, 0 with
// *found null when there is no such entry, or an error number (*found null).
// A failure made by the injector is its errno as the error number.
template <class Key, class Entry>
inline int DatabaseLookup(int32 kind, int (*lookup)(Key, Entry *, char *, size_t, Entry **), Key key, Entry *entry,
                          char *buf, size_t size, Entry **found) {
    if (!FSysInjectedFault(kind)) return lookup(key, entry, buf, size, found);
    *found = nullptr;
    return errno;
}
inline int Getpwnam_r(const char *name, struct passwd *pw, char *buf, size_t size, struct passwd **found) {
    return DatabaseLookup(kSysGetpwnam, gFileSys.getpwnam_r, name, pw, buf, size, found);
}
inline int Getpwuid_r(uid_t uid, struct passwd *pw, char *buf, size_t size, struct passwd **found) {
    return DatabaseLookup(kSysGetpwuid, gFileSys.getpwuid_r, uid, pw, buf, size, found);
}
inline int Getgrnam_r(const char *name, struct group *gr, char *buf, size_t size, struct group **found) {
    return DatabaseLookup(kSysGetgrnam, gFileSys.getgrnam_r, name, gr, buf, size, found);
}
inline int Getgrgid_r(gid_t gid, struct group *gr, char *buf, size_t size, struct group **found) {
    return DatabaseLookup(kSysGetgrgid, gFileSys.getgrgid_r, gid, gr, buf, size, found);
}
inline int Symlink(const char *target, const char *path) {
    return FSysInjectedFault(kSysSymlink) ? -1 : gFileSys.symlink(target, path);
}
inline int Unlinkat(int dirfd, const char *path, int flags) {
    return FSysInjectedFault(kSysUnlinkat) ? -1 : gFileSys.unlinkat(dirfd, path, flags);
}
inline int Flock(int fd, int operation) { return FSysInjectedFault(kSysFlock) ? -1 : gFileSys.flock(fd, operation); }

}  // namespace fsys
