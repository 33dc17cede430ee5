// What the fuzz targets that load VI files share: the engine started with
// the panel objects' services, a file system closed to the run but for a
// folder of its own, loads of what a VI refers to answered by name without
// loading anything, and one load of a VI image from memory, with and without
// its panel, closed and purged again and checked to leave no VI, no row of
// the linker and no handle behind. Code blocks built for this machine would
// be run by the load: inputs that hold one are passed over, and so are
// inputs whose data-space types ask for more than a megabyte.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <filesystem>
#include <string>

#include "exec/codeblock.h"
#include "loader/loaderstartup.h"
#include "exec/linker_internal.h"
#include "loader/linkinfo.h"
#include "loader/loader.h"
#include "loader/searchpath.h"
#include "exec/virecord.h"
#include "fuzz/fuzzleaks.h"
#include "fuzz/fuzzsupport.h"
#include "objects/objservices.h"
#include "platform/qbfile_sys.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory_internal.h"
#include "platform/qbsupport.h"

namespace fuzzvi {


// Larger inputs teach nothing the small ones do not.
constexpr size_t kMaxInput = 1 << 18;
// Data spaces larger than this teach nothing that small ones do not.
constexpr int64 kMaxData = 1 << 20;

// The run's own folder, the one part of the file system it may reach (in
// memory where the machine has a memory file system), and the file whose
// path the loads are given (the loads read the VI from memory; a target may
// write the VI there too, for what reads the file back).
inline std::string gDir;
inline std::string gFile;

inline bool Inside(const char *path) {
    if (!path) return false;
    const size_t n = gDir.size();
    return strncmp(path, gDir.c_str(), n) == 0 && (path[n] == '\0' || path[n] == '/') &&
           !strstr(path + n, "/..");
}

// The mode argument of an open that may create its file.
inline mode_t ModeOf(int flags, va_list args) { return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0; }

// The file-system door with every path outside the folder missing.
inline int Open(const char *path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    if (!Inside(path)) {
        errno = ENOENT;
        return -1;
    }
    return kDefaultFileSys.open(path, flags, mode);
}
inline int Openat(int dirfd, const char *path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    if (path && (path[0] == '/' || dirfd == AT_FDCWD) && !Inside(path)) {
        errno = ENOENT;
        return -1;
    }
    return kDefaultFileSys.openat(dirfd, path, flags, mode);
}
template <typename... Rest>
inline int Refuse(const char *path, int (*call)(const char *, Rest...), Rest... rest) {
    if (!Inside(path)) {
        errno = ENOENT;
        return -1;
    }
    return call(path, rest...);
}
inline int Stat(const char *path, struct stat *st) { return Refuse(path, kDefaultFileSys.stat, st); }
inline int Lstat(const char *path, struct stat *st) { return Refuse(path, kDefaultFileSys.lstat, st); }
inline int Statvfs(const char *path, struct statvfs *vfs) { return Refuse(path, kDefaultFileSys.statvfs, vfs); }
inline int Fstatat(int dirfd, const char *path, struct stat *st, int flags) {
    if (path && (path[0] == '/' || dirfd == AT_FDCWD) && !Inside(path)) {
        errno = ENOENT;
        return -1;
    }
    return kDefaultFileSys.fstatat(dirfd, path, st, flags);
}
inline int Faccessat(int dirfd, const char *path, int mode, int flags) {
    if (path && (path[0] == '/' || dirfd == AT_FDCWD) && !Inside(path)) {
        errno = ENOENT;
        return -1;
    }
    return kDefaultFileSys.faccessat(dirfd, path, mode, flags);
}
inline DIR *Opendir(const char *path) {
    if (!Inside(path)) {
        errno = ENOENT;
        return nullptr;
    }
    return kDefaultFileSys.opendir(path);
}
inline char *Realpath(const char *path, char *resolved) {
    if (!Inside(path)) {
        errno = ENOENT;
        return nullptr;
    }
    return kDefaultFileSys.realpath(path, resolved);
}
inline MgErr TmpDir(char *buf, int32 size) {
    if (int32(gDir.size()) >= size) return mgErrArg;
    strcpy(buf, gDir.c_str());
    return mgNoErr;
}

// Loads of referenced things: an answer from 0 to 6 chosen by the name
// (found, not found, ignored, stopped, opened without), nothing published.
inline int32 Answer(ConstPStr name, FPath, FPath, int32, const uint8 *, int32) {
    uint32 h = 0;
    for (int32 i = 1; i <= PStrLen(name); i++) h = h * 31 + name[i];
    return int32(h % 7);
}

inline ConstPStr QuietAlert(ConstPStr message, int32) { return message; }

// Whether the file holds a code block that the load would run: one that
// carries this machine's platform tag.
inline bool HoldsNativeCode(RsrcFileRefnum file) {
    int32 count = 0;
    if (RCount(file, kRsrcKindVICD, &count) != mgNoErr) return false;
    for (int32 i = 1; i <= count; i++) {
        UHandle code = nullptr;
        if (RGetInd(file, kRsrcKindVICD, i, &code) != mgNoErr || !code) continue;
        const bool native = AZGetHandleSize(code) >= 8 && uint32(GetALong(*code + 4)) == kCodePlatformTag;
        RRelease(code);
        if (native) return true;
    }
    return false;
}

// Whether the file holds a data-space type whose data space or defaults
// would ask for more than kMaxData bytes: a valid VI, which the load would
// spend its time clearing and filling.
inline bool HoldsHugeDataSpace(RsrcFileRefnum file) {
    int32 count = 0;
    if (RCount(file, kRsrcKindDSTM, &count) != mgNoErr) return false;
    for (int32 i = 1; i <= count; i++) {
        UHandle type = nullptr;
        if (RGetInd(file, kRsrcKindDSTM, i, &type) != mgNoErr || !type) continue;
        const bool huge = FuzzHugeDataSpace(*type, AZGetHandleSize(type), kMaxData);
        RRelease(type);
        if (huge) return true;
    }
    return false;
}

inline int32 LinkRowsInUse() {
    const LinkTableHdr *h = reinterpret_cast<const LinkTableHdr *>(LinkRowAt(0));
    return h->capacity - h->freeCount;
}

// What TestOne is given: an input, screened before every load, whose first
// loads may leave state made once on first use; or a fixture, screened and
// loaded once at set-up (WarmFixture), whose every load must leave the
// handles as it found them.
enum class Image { kInput, kFixture };

// One load of the bytes (screened first when an input), closed and purged
// again. Returns whether a VI loaded.
inline bool LoadOnce(const uint8_t *data, size_t size, int32 flags, void (*visit)(UHandle vi),
                     Image image = Image::kInput) {
    RsrcFileRefnum file = FuzzOpenImage(data, size);
    if (file == kNoRsrcFile) return false;
    if (image == Image::kInput && (HoldsNativeCode(file) || HoldsHugeDataSpace(file))) {
        RCloseFile(file);
        return false;
    }
    FPath path = nullptr;
    if (FTextToPath(gFile.data(), int32(gFile.size()), &path) != mgNoErr) {
        RCloseFile(file);
        return false;
    }
    // LoadInstrument takes over the path and closes the file.
    gCurrentVIRf = file;
    gCurrentVIPath = path;
    UHandle vi = nullptr;
    LoadInstrument(path, flags, reinterpret_cast<ConstPStr>("\007fuzz.vi"), file, &vi, false);
    gCurrentVIRf = kNoRsrcFile;
    gCurrentVIPath = nullptr;
    if (vi && visit) visit(vi);
    if (vi) CloseInstrument(vi, 0, 0, 1);
    PurgeTestSet(0);
    return vi != nullptr;
}

inline int32 gVIs = 0;
inline int32 gRows = 0;


// Starts the engine and closes the file system; once, before any input.
inline void SetUp() {
    char program[] = "quarbit", pref[] = "-pref", none[] = "";
    char *argv[] = {program, pref, none, nullptr};
    // The panel objects' stand-ins, so that panels load through the classes'
    // methods as the program loads them.
    ObjInstallEngineServices();
    FuzzRequire(LoaderStartUp(3, argv, nullptr, nullptr), "engine start-up");
    gDir = FuzzTempFolder("qbfuzzvi", FuzzMemoryParent().c_str());
    gFile = gDir + "/fuzz.vi";
    const int fd = open(gFile.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW, 0600);
    if (fd < 0 || close(fd) != 0) FuzzRequire(mgErrFileIO, "the run's file");

    PlatformHooks platform{};
    platform.alert = QuietAlert;
    platform.tmpDir = TmpDir;
    PlatformSetHooks(platform);
    gFileSys.open = Open;
    gFileSys.openat = Openat;
    gFileSys.stat = Stat;
    gFileSys.lstat = Lstat;
    gFileSys.fstatat = Fstatat;
    gFileSys.faccessat = Faccessat;
    gFileSys.statvfs = Statvfs;
    gFileSys.opendir = Opendir;
    gFileSys.realpath = Realpath;
    FuzzRequire(SetVISearchPath(nullptr, 0), "the search path");
    for (int32 cls = 0; cls < kLinkClassCount; cls++) gPatches[cls].load = Answer;
    gVIs = VIsInMemoryCount();
    gRows = LinkRowsInUse();
    }

// Checks a fixture VI image at set-up: screened as an input, it must load
// without and with its panel; visit (may be null) sees each load. What the
// first loads and their visits make once (the resource manager's copy of a
// message list, the font map) is then there before the first input. Ends
// the run when the fixture is passed over or does not load.
inline void WarmFixture(const uint8_t *data, size_t size, void (*visit)(UHandle vi)) {
    for (int32 flags : {0, int32(kLoadOpenPanel)})
        if (!LoadOnce(data, size, flags, visit, Image::kInput)) FuzzRequire(mgErrArg, "a fixture VI's load");
}

// Loads the image without and with its panel; visit (may be null) sees each
// VI that loaded before it is closed. Ends the run when a load leaves a
// handle, a VI or a row of the linker behind.
inline void TestOne(const uint8_t *data, size_t size, void (*visit)(UHandle vi), Image image = Image::kInput) {
    if (size > kMaxInput) return;
    for (int32 flags : {0, int32(kLoadOpenPanel)}) {
        // A fixture made the state of first use at set-up: its load runs once.
        if (const int32 left =
                FuzzHandlesLeft([&] { LoadOnce(data, size, flags, visit, image); }, image == Image::kInput)) {
            fprintf(stderr, "a load (flags %d) left %d handles\n", int(flags), int(left));
            abort();
        }
        if (VIsInMemoryCount() != gVIs || LinkRowsInUse() != gRows) {
            fprintf(stderr, "a load (flags %d) left %d VIs and %d rows of the linker\n", int(flags),
                    int(VIsInMemoryCount() - gVIs), int(LinkRowsInUse() - gRows));
            abort();
        }
    }
    }

}  // namespace fuzzvi
