// The file manager's common ground: start and end, the errno table, the
// operating-system text of paths, real-path prefixes, existence tests, name
// checks and wildcards, the extension tables that give file types, and the
// small helpers the other file_*.cpp files share.
#include "platform/qbfile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <vector>

#include "platform/bigendian.h"
#include "platform/qbfile_internal.h"
#include "platform/qbfile_sys.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"

static const char kDBSource[] = "filemgr";

namespace {

// Taken only around reading the file-creation mask when it has to be set and
// restored to be read.
ThMutex gFileMgrMutex;

// The two extension tables, set once at start-up.
std::atomic<UHandle> gExtTables[2];

// An entry of an extension table: a resource body, so stored big-endian.
struct ExtEntry {
    ube32 type;
    char ext[4];
};
static_assert(sizeof(ExtEntry) == 8);

// The entries of table t and their number, bounded by the handle's size.
const ExtEntry *TableEntries(UHandle t, int32 *n) {
    *n = 0;
    if (!t || !*t) return nullptr;
    int32 size = AZGetHandleSize(t);
    if (size < 4) return nullptr;
    int32 count = int32(*reinterpret_cast<const be32 *>(*t));
    int32 room = (size - 4) / int32(sizeof(ExtEntry));
    *n = count < 0 ? 0 : (count < room ? count : room);
    return reinterpret_cast<const ExtEntry *>(*t + 4);
}

uint8 AsciiLower(uint8 c) { return (c >= 'A' && c <= 'Z') ? uint8(c + ('a' - 'A')) : c; }

// Looks back from the end of name over at most five characters for the last
// ".". Returns the number of characters after it (0 to 4), or -1 when there
// is none.
int32 ExtensionLength(ConstPStr name) {
    int32 len = name[0];
    for (int32 i = len; i >= 1 && i >= len - 4; i--) {
        if (name[i] == '.') return len - i;
    }
    return -1;
}

// The registered extension of type, from the first table that has one.
const ExtEntry *EntryOfType(uint32 type) {
    for (auto &table : gExtTables) {
        int32 n;
        const ExtEntry *e = TableEntries(table.load(std::memory_order_relaxed), &n);
        for (int32 i = 0; i < n; i++) {
            if (uint32(e[i].type) == type) return &e[i];
        }
    }
    return nullptr;
}

// Reads the process's file-creation mask without changing it, from the
// kernel's status file; -1 when it cannot be read there.
int32 UmaskFromStatus() {
    int fd = fsys::Open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[4096];
    ssize_t n = fsys::Read(fd, buf, sizeof buf - 1);
    fsys::Close(fd);
    if (n <= 0) return -1;
    buf[n] = 0;
    const char *line = strstr(buf, "\nUmask:");
    if (!line) return -1;
    char *end = nullptr;
    long mask = strtol(line + 7, &end, 8);
    if (end == line + 7 || mask < 0 || mask > 0777) return -1;
    return int32(mask);
}

constexpr size_t kRandomDigits = 12;
constexpr int32 kCreateTries = 16;

// Twelve hexadecimal digits that cannot be guessed and a NUL, into out. From
// the clock, a counter and the process id only when the system's random
// source fails: the names are created exclusively, so a guessed one only
// makes a creation fail.
void RandomDigits(char *out) {
    static std::atomic<uint32> counter{0};
    uint8 bytes[kRandomDigits / 2];
    if (fsys::Getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        uint32 a = MilliSecs();
        uint32 b = (counter.fetch_add(1, std::memory_order_relaxed) + 1) * 2654435761u;
        uint32 c = uint32(getpid());
        memcpy(bytes, &a, 2);
        memcpy(bytes + 2, &b, 2);
        memcpy(bytes + 4, &c, 2);
    }
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < sizeof bytes; i++) {
        out[2 * i] = kHex[bytes[i] >> 4];
        out[2 * i + 1] = kHex[bytes[i] & 15];
    }
    out[kRandomDigits] = 0;
}

}  // namespace

extern "C" MgErr SetUpFileMgr(void) {
    if (gFileMgrMutex) return mgNoErr;
    return ThMutexCreate(&gFileMgrMutex, nullptr);
}

extern "C" MgErr FMFinish(void) {
    ThMutex m = gFileMgrMutex;
    gFileMgrMutex = nullptr;
    return m ? ThMutexDestroy(m) : mgNoErr;
}

extern "C" MgErr FErrnoToMgErr(int32 err) {
    switch (err) {
        case 0: return mgNoErr;
        case EPERM:
        case EAGAIN:
        case EACCES:
        case EDEADLK:
        case ENOLCK: return mgErrFilePerm;
        case ENOENT: return mgErrFileNotFound;
        case EBADF:
        case EINVAL: return mgErrArg;
        case ENOMEM: return mgErrMemFull;
        case EEXIST: return mgErrDupPath;
        case ENFILE:
        case EMFILE: return mgErrTooManyFiles;
        case ETXTBSY: return mgErrFileOpen;
        case ENOSPC: return mgErrDiskFull;
        case ESPIPE: return mgErrEOF;
        default: return mgErrFileIO;
    }
}

/*
 * FPathToUnixCStr --
 *     Renders an absolute path as the text the system calls take. Components
 *     are read only as far as the handle reaches, so a path whose count
 *     claims more than it holds is refused rather than read past its end.
 * Returns mgNoErr (a relative path gives the empty text); mgErrArg for not-a-path, a text
 * longer than kFMaxPathText - 1 or a component holding a NUL.
 */
extern "C" MgErr FPathToUnixCStr(FPath path, char *buf) {
    if (!buf) return mgErrArg;
    buf[0] = 0;
    if (!FIsAPath(path)) return mgErrArg;
    if ((*path)->type != kPathAbs) return mgNoErr;
    int32 count = (*path)->count;
    if (count == 0) {
        strcpy(buf, "/");
        return mgNoErr;
    }
    int32 avail = AZGetHandleSize(reinterpret_cast<UHandle>(path)) - int32(offsetof(PathRec, comps));
    const uint8 *comp = (*path)->comps;
    int32 off = 0;
    size_t n = 0;
    for (int32 i = 0; i < count; i++) {
        if (off >= avail || off + 1 + comp[0] > avail) {
            buf[0] = 0;
            return mgErrArg;
        }
        int32 len = comp[0];
        const char *text = len ? reinterpret_cast<const char *>(comp + 1) : "..";
        size_t textLen = len ? size_t(len) : 2;
        if (memchr(text, 0, textLen) || n + 1 + textLen >= size_t(kFMaxPathText)) {
            buf[0] = 0;
            return mgErrArg;
        }
        buf[n++] = '/';
        memcpy(buf + n, text, textLen);
        n += textLen;
        off += 1 + len;
        comp += 1 + len;
    }
    buf[n] = 0;
    return mgNoErr;
}

/*
 * FRealPathPrefix --
 *     Resolves the whole text, else ever shorter prefixes cut before their
 *     last "/", and replaces the first prefix that resolves by its real path,
 *     the cut-off rest joined back after a "/".
 */
extern "C" void FRealPathPrefix(char *text) {
    if (!text) return;
    int saved = errno;
    size_t len = strnlen(text, size_t(kFMaxPathText));
    if (len < size_t(kFMaxPathText)) {
        char work[kFMaxPathText];
        memcpy(work, text, len + 1);
        size_t cut = len;
        char real[PATH_MAX];
        for (;;) {
            if (fsys::Realpath(work, real)) {
                const char *rest = cut < len ? text + cut + 1 : "";
                size_t realLen = strlen(real);
                bool slash = *rest && !(realLen && real[realLen - 1] == '/');
                size_t total = realLen + (slash ? 1 : 0) + strlen(rest);
                if (total < size_t(kFMaxPathText)) {
                    // rest lies in text itself: move it into place first.
                    size_t restLen = strlen(rest);
                    size_t restAt = realLen + (slash ? 1 : 0);
                    memmove(text + restAt, rest, restLen + 1);
                    memcpy(text, real, realLen);
                    if (slash) text[realLen] = '/';
                }
                break;
            }
            char *last = strrchr(work, '/');
            if (!last) break;
            *last = 0;
            cut = size_t(last - work);
        }
    }
    errno = saved;
}

extern "C" int32 FExists(FPath path) {
    char text[kFMaxPathText];
    if (!FIsAbsPath(path) || FPathToUnixCStr(path, text) != mgNoErr) return 0;
    struct stat st;
    if (fsys::Stat(text, &st) != 0) return 0;
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

extern "C" MgErr CheckPathValidity(FPath path) {
    switch (FExists(path)) {
        case 2: return mgNoErr;
        case 1: return mgErrArg;
        case 0: return mgErrFileNotFound;
        default: DBAssert(kDBSource, __LINE__, "FExists: impossible result"); return mgErrFileIO;
    }
}

extern "C" MgErr FileNameChk(ConstPStr name, FPath /*folder*/, int32 /*isMember*/, PStr badChar,
                             PStr badExt) {
    if (badChar) badChar[0] = 0;
    if (badExt) badExt[0] = 0;
    return (!name || name[0] == 0) ? kFNameEmpty : mgNoErr;
}

extern "C" int32 FGetMaxRootFileName(int32 n) { return 254 - n; }

extern "C" bool FStrFitsPat(const uint8 *pattern, const uint8 *text, int32 patternLength,
                            int32 textLength) {
    return MatchWildCardPattern(pattern, text, patternLength, textLength, nullptr, 0, 0);
}

extern "C" bool FFindMatchCh(const uint8 *pattern, int32 *index, int32 length) {
    return FindWildCardMatchCh(pattern, index, length, '\\');
}

/*
 * FGetDefPerm --
 *     The permission bits less the file-creation mask. The mask is read from
 *     the kernel's status file, so it never changes; only where that cannot
 *     be read is it set to 0 and back under the mutex (a file created by
 *     another thread in between would escape the mask).
 */
extern "C" int32 FGetDefPerm(int32 permissions) {
    int32 mask = UmaskFromStatus();
    if (mask < 0) {
        ThMutexAcquire(gFileMgrMutex);
        mode_t old = umask(0);
        umask(old);
        ThMutexRelease(gFileMgrMutex);
        mask = int32(old);
    }
    return permissions & ~mask;
}

// ---- Extensions ----

extern "C" void FSetResExt(UHandle first, UHandle second) {
    gExtTables[0].store(first, std::memory_order_relaxed);
    gExtTables[1].store(second, std::memory_order_relaxed);
}

extern "C" uint32 FExtToType(const uint8 *ext, int32 length) {
    if (!ext || length < 1 || length > 4) return 0;
    for (auto &table : gExtTables) {
        int32 n;
        const ExtEntry *e = TableEntries(table.load(std::memory_order_relaxed), &n);
        for (int32 i = 0; i < n; i++) {
            if (int32(strnlen(e[i].ext, 4)) != length) continue;
            int32 k = 0;
            while (k < length && AsciiLower(uint8(e[i].ext[k])) == AsciiLower(ext[k])) k++;
            if (k == length) return e[i].type;
        }
    }
    return 0;
}

extern "C" uint32 PStrHasRezExt(ConstPStr name) {
    if (!name) return 0;
    int32 extLen = ExtensionLength(name);
    if (extLen < 1) return 0;
    return FExtToType(name + 1 + name[0] - extLen, extLen);
}

extern "C" uint32 HasRezExt(FPath path) {
    QB_ASSERT(FIsAbsPath(path));
    if (!FIsAbsPath(path)) return 0;
    if (!gExtTables[0].load(std::memory_order_relaxed) && !gExtTables[1].load(std::memory_order_relaxed))
        return 0;
    uint8 name[256];
    if (FNamePtr(path, name) != mgNoErr) return 0;
    return PStrHasRezExt(name);
}

extern "C" MgErr PStrAppendRezExt(PStr name, uint32 type) {
    if (!name) return mgErrArg;
    const ExtEntry *e = EntryOfType(type);
    if (!e) return mgErrRsrcNotFound;
    int32 extLen = int32(strnlen(e->ext, 4));
    if (name[0] + 1 + extLen > 255) return mgErrArg;
    name[name[0] + 1] = '.';
    memcpy(name + name[0] + 2, e->ext, size_t(extLen));
    name[0] = uint8(name[0] + 1 + extLen);
    return mgNoErr;
}

extern "C" int32 PStrStripRezExt(PStr name, uint32 type) {
    if (!name) return 0;
    int32 extLen = ExtensionLength(name);
    if (extLen < 0) return 0;
    if (type != 0) {
        if (extLen < 1 || FExtToType(name + 1 + name[0] - extLen, extLen) != type) return 0;
    }
    name[0] = uint8(name[0] - extLen - 1);
    return extLen + 1;
}

// ---- Helpers of the other file_*.cpp files ----

namespace fileimpl {

MgErr ErrnoErr() { return FErrnoToMgErr(errno); }

MgErr AbsPathText(FPath path, char *buf) {
    buf[0] = 0;
    if (!FIsAbsPath(path)) return mgErrArg;
    return FPathToUnixCStr(path, buf);
}

MgErr StatPath(FPath path, char *text, struct stat *st) {
    if (AbsPathText(path, text) != mgNoErr) return mgErrArg;
    errno = 0;
    return fsys::Stat(text, st) == 0 ? mgNoErr : ErrnoErr();
}

bool InSharedFolder(const char *text) {
    char dir[kFMaxPathText];
    const char *slash = strrchr(text, '/');
    if (!slash) {
        strcpy(dir, ".");
    } else if (slash == text) {
        strcpy(dir, "/");
    } else {
        size_t n = size_t(slash - text);
        if (n >= sizeof dir) return true;
        memcpy(dir, text, n);
        dir[n] = 0;
    }
    // A folder that cannot be examined is taken for shared: the stricter
    // rules are the safe ones.
    struct stat st;
    if (fsys::Stat(dir, &st) != 0) return true;
    return (st.st_mode & (S_IWOTH | S_ISVTX)) != 0;
}

mode_t CreationMode(const char *text, int32 permissions) {
    mode_t mode = mode_t(permissions) & 0777;
    if (InSharedFolder(text)) mode &= 0700;
    return mode;
}

int CreateExclusive(const char *text, int accessFlags) {
    return fsys::Open(text, accessFlags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
}

int CreateBeside(const char *target, char *tmp) {
    const char *slash = strrchr(target, '/');
    size_t dirLen = slash ? size_t(slash - target) + 1 : 0;
    const char *base = target + dirLen;
    // Room for ".", the name (cut so the whole stays a legal name), "." and
    // the random digits.
    size_t baseLen = strnlen(base, 200);
    if (dirLen + 1 + baseLen + 1 + kRandomDigits >= size_t(kFMaxPathText)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(tmp, target, dirLen);
    size_t n = dirLen;
    tmp[n++] = '.';
    memcpy(tmp + n, base, baseLen);
    n += baseLen;
    tmp[n++] = '.';
    for (int32 attempt = 0; attempt < kCreateTries; attempt++) {
        RandomDigits(tmp + n);
        int fd = CreateExclusive(tmp, O_RDWR);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void UnlinkIfSame(const char *text, int fd) {
    struct stat a, b;
    if (fsys::Fstat(fd, &a) == 0 && fsys::Lstat(text, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        fsys::Unlink(text);
}

MgErr CopyDescriptor(int in, int out, int32 chunk) {
    ZoneUnique<char[]> buf(reinterpret_cast<char *>(AZNewPtr(chunk)));
    if (!buf) return mgErrMemFull;
    for (;;) {
        ssize_t got = fsys::Read(in, buf.get(), size_t(chunk));
        if (got < 0) {
            if (errno == EINTR) continue;
            return mgErrFileIO;
        }
        if (got == 0) return mgNoErr;
        ssize_t done = 0;
        while (done < got) {
            ssize_t w = fsys::Write(out, buf.get() + done, size_t(got - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return mgErrFileIO;
            }
            if (w == 0) return mgErrFileIO;
            done += w;
        }
    }
}

MgErr WrapDescriptor(int fd, File *out) {
    FileRec *rec = NewZoneRecord<FileRec>();
    if (!rec) {
        fsys::Close(fd);
        return mgErrMemFull;
    }
    rec->fd = fd;
    *out = rec;
    return mgNoErr;
}

MgErr OpenRegularText(const char *text, int *fd, struct stat *st) {
    *fd = -1;
    errno = 0;
    if (fsys::Stat(text, st) != 0) return ErrnoErr();
    if (!S_ISREG(st->st_mode)) return mgErrFileIO;
    errno = 0;
    const int opened = fsys::Open(text, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (opened < 0) return ErrnoErr();
    if (fsys::Fstat(opened, st) != 0 || !S_ISREG(st->st_mode)) {
        fsys::Close(opened);
        return mgErrFileIO;
    }
    *fd = opened;
    return mgNoErr;
}

MgErr OpenRegularForReading(FPath path, File *out) {
    *out = nullptr;
    char text[kFMaxPathText];
    if (AbsPathText(path, text) != mgNoErr) return mgErrArg;
    struct stat st;
    int fd;
    if (MgErr err = OpenRegularText(text, &fd, &st)) return err;
    return WrapDescriptor(fd, out);
}

namespace {

// The whole text as a decimal number that fits in an id.
bool DecimalId(const char *text, uint32 *id) {
    if (!*text) return false;
    uint64 v = 0;
    for (const char *s = text; *s; s++) {
        if (*s < '0' || *s > '9') return false;
        v = v * 10 + uint64(*s - '0');
        if (v > 0xFFFFFFFEu) return false;  // (uid_t)-1 means "unchanged"
    }
    *id = uint32(v);
    return true;
}

// The number named by name in the password or group database (byName is
// the door's Getpwnam_r or Getgrnam_r, idField the record's number), else the whole
// text as a decimal number; mgErrFileIO when it is neither.
template <typename Rec, typename Id>
MgErr LookupId(ConstPStr name, int (*byName)(const char *, Rec *, char *, size_t, Rec **),
               Id Rec::*idField, Id *id) {
    if (!name || name[0] == 0) return mgErrFileIO;
    char text[256];
    PToCStr(name, text);
    std::vector<char> buf(DatabaseBufferSize());
    Rec rec, *found = nullptr;
    if (byName(text, &rec, buf.data(), buf.size(), &found) == 0 && found) {
        *id = found->*idField;
        return mgNoErr;
    }
    uint32 n;
    if (!DecimalId(text, &n)) return mgErrFileIO;
    *id = Id(n);
    return mgNoErr;
}

// The name of id in the password or group database (byId is the door's Getpwuid_r or
// Getgrgid_r, nameField the record's name), or the number in decimal.
template <typename Rec, typename Id>
void IdName(Id id, int (*byId)(Id, Rec *, char *, size_t, Rec **), char *Rec::*nameField,
            PStr out) {
    std::vector<char> buf(DatabaseBufferSize());
    Rec rec, *found = nullptr;
    if (byId(id, &rec, buf.data(), buf.size(), &found) == 0 && found) {
        CToPStr(found->*nameField, out);
        return;
    }
    char num[16];
    snprintf(num, sizeof num, "%d", int32(id));
    CToPStr(num, out);
}

}  // namespace

size_t DatabaseBufferSize() {
    long n = sysconf(_SC_GETPW_R_SIZE_MAX);
    long m = sysconf(_SC_GETGR_R_SIZE_MAX);
    long size = n > m ? n : m;
    return size > 16384 ? size_t(size) : 16384;
}

MgErr LookupUser(ConstPStr name, uid_t *uid) { return LookupId(name, fsys::Getpwnam_r, &passwd::pw_uid, uid); }

MgErr LookupGroup(ConstPStr name, gid_t *gid) { return LookupId(name, fsys::Getgrnam_r, &group::gr_gid, gid); }

void UserName(uid_t uid, PStr out) { IdName(uid, fsys::Getpwuid_r, &passwd::pw_name, out); }

void GroupName(gid_t gid, PStr out) { IdName(gid, fsys::Getgrgid_r, &group::gr_name, out); }

uint32 UnixToStdTime(int64 t) { return uint32(uint64(t) + kSecsFrom1904To1970); }

int64 StdToUnixTime(uint32 t) { return int64(t) - int64(kSecsFrom1904To1970); }

}  // namespace fileimpl
