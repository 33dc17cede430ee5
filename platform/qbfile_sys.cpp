// The table of file-system calls that every platform file access goes
// through (qbfile_sys.h), and its fault injector, which tests arm to make one
// chosen call fail.
#include "platform/qbfile_sys.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

const FileSysTable kDefaultFileSys = {
    ::open,     ::openat,   ::close,    ::read,      ::pread,     ::write,     ::lseek,
    ::fsync,    ::rename,   ::renameat2, ::unlink,   ::mkdir,     ::rmdir,     ::stat,
    ::fstat,    ::lstat,    ::fstatat,  ::fchmod,    ::chmod,     ::fchown,    ::chown,
    ::ftruncate, ::fcntl,   ::mmap,     ::munmap,    ::opendir,   ::readdir,   ::closedir,
    ::readlink, ::statvfs,  ::getrandom, ::realpath, ::getcwd,    ::faccessat, ::utimensat,
    ::futimens, ::getpwnam_r, ::getpwuid_r, ::getgrnam_r, ::getgrgid_r, ::symlink,
    ::unlinkat, ::pwrite,   ::flock,
};

FileSysTable gFileSys = kDefaultFileSys;

namespace {

// The armed failure. gArmed is set last when arming and cleared first when
// the failure is made, so a call sees either no failure or a whole one.
std::atomic<bool> gArmed{false};
std::atomic<int32> gRemaining{0};
std::atomic<int32> gOnly{kSysAny};
std::atomic<int32> gErrno{0};
std::atomic<bool> gHappened{false};
std::atomic<int32> gHappenedKind{kSysAny};

}  // namespace

void FSysFailNth(int32 n, int32 err, int32 only) {
    gArmed.store(false, std::memory_order_release);
    gHappened.store(false, std::memory_order_relaxed);
    gHappenedKind.store(kSysAny, std::memory_order_relaxed);
    if (n < 1) return;
    gRemaining.store(n, std::memory_order_relaxed);
    gOnly.store(only, std::memory_order_relaxed);
    gErrno.store(err, std::memory_order_relaxed);
    gArmed.store(true, std::memory_order_release);
}

void FSysDisarm(void) { gArmed.store(false, std::memory_order_release); }

bool FSysFaultHappened(int32 *kind) {
    bool happened = gHappened.load(std::memory_order_acquire);
    if (kind) *kind = happened ? gHappenedKind.load(std::memory_order_relaxed) : kSysAny;
    return happened;
}

bool FSysInjectedFault(int32 kind) {
    if (!gArmed.load(std::memory_order_acquire)) return false;
    int32 only = gOnly.load(std::memory_order_relaxed);
    if (only != kSysAny && only != kind) return false;
    // Exactly one call takes the count from 1 to 0.
    if (gRemaining.fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
    gArmed.store(false, std::memory_order_release);
    gHappenedKind.store(kind, std::memory_order_relaxed);
    gHappened.store(true, std::memory_order_release);
    errno = gErrno.load(std::memory_order_relaxed);
    return true;
}

namespace fsys {

int Close(int fd) {
    if (!FSysInjectedFault(kSysClose)) return gFileSys.close(fd);
    int err = errno;
    gFileSys.close(fd);
    errno = err;
    return -1;
}

int Closedir(DIR *dir) {
    if (!FSysInjectedFault(kSysClosedir)) return gFileSys.closedir(dir);
    int err = errno;
    gFileSys.closedir(dir);
    errno = err;
    return -1;
}

}  // namespace fsys
