// What the fuzz targets share: the platform's start-up, arbitrary bytes
// opened as a resource file in memory, and the estimate of the storage a
// data-space type asks for.
#pragma once

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "platform/qbstartup.h"
#include "types/tdcheck.h"
#include "types/typedesc.h"

// Ends the run when a step of a target's start-up (named by what) failed:
// without it no input could be read.
inline void FuzzRequire(MgErr err, const char *what) {
    if (err) {
        fprintf(stderr, "%s failed with error %d\n", what, int(err));
        abort();
    }
}

// The folders made by FuzzTempFolder, removed when the fuzzer exits.
inline std::vector<std::string> &FuzzFolders() {
    static std::vector<std::string> folders;
    return folders;
}

inline void FuzzRemoveFolders() {
    std::error_code ec;
    for (const std::string &dir : FuzzFolders()) std::filesystem::remove_all(dir, ec);
}

// Makes a folder of the run's own, "<parent>/<prefix>XXXXXX", and returns
// its path; it is removed with everything in it when the fuzzer exits, so
// runs leave nothing behind. Stops the run when no folder can be made.
inline std::string FuzzTempFolder(const char *prefix, const char *parent = "/tmp") {
    std::string dir = std::string(parent) + "/" + prefix + "XXXXXX";
    if (!mkdtemp(dir.data())) FuzzRequire(mgErrFileIO, "the run's folder");
    // The list is made before the handler is registered, so it outlives it.
    if (FuzzFolders().empty()) atexit(FuzzRemoveFolders);
    FuzzFolders().push_back(dir);
    return dir;
}

// The parent of a run's folder whose files are written and synced on every
// input: the machine's memory file system when it has one (a sync there
// costs nothing), else "/tmp". The path is resolved, so that it is the one
// the file system's doors are later given back.
inline std::string FuzzMemoryParent() {
    char resolved[PATH_MAX];
    if (access("/dev/shm", W_OK | X_OK) == 0 && realpath("/dev/shm", resolved)) return resolved;
    return "/tmp";
}

// Starts the platform up to level through the program's start-up; a failure
// ends the run. The preference file is named empty, so that no preference
// file of the user's changes what a run does.
inline void FuzzStartUp(PlatformLevel level) {
    char program[] = "quarbit", pref[] = "-pref", none[] = "";
    char *argv[] = {program, pref, none, nullptr};
    FuzzRequire(PlatformStartUp(3, argv, level, nullptr, nullptr), "platform start-up");
}

// Opens a copy of the bytes as a read-only resource file held in memory.
// Returns the open file, which the caller closes; kNoRsrcFile when the copy
// cannot be made or does not open as a resource file (the copy is then freed).
inline RsrcFileRefnum FuzzOpenImage(const uint8_t *data, size_t size) {
    UHandle image = AZNewHandle(int32(size));
    if (!image) return kNoRsrcFile;
    if (size) memcpy(*image, data, size);
    RsrcFileRefnum ref = kNoRsrcFile;
    if (ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &ref, nullptr, nullptr, image) != mgNoErr) {
        AZDisposeHandle(image);
        return kNoRsrcFile;
    }
    return ref;
}

// Opens the resource file at the absolute path text read-only, as the
// program's start-up opens its application resource file; a failure ends
// the run. Returns the open file, which stays open for the run.
inline RsrcFileRefnum FuzzOpenResourceFile(const std::string &text) {
    FPath path = nullptr;
    RsrcFileRefnum file = kNoRsrcFile;
    FuzzRequire(FTextToPath(text.data(), int32(text.size()), &path), "the resource file's path");
    FuzzRequire(ROpenFile(path, kRsrcOpenReadOnly, &file, nullptr, nullptr), "the application resource file");
    FDisposePath(path);
    return file;
}

// a times b for a and b from 0 to cap, saturated at cap without overflowing.
inline int64 FuzzTimes(int64 a, int64 b, int64 cap) { return a != 0 && b > cap / a ? cap : std::min(cap, a * b); }

// The input of a target read front to back; bytes past its end read as 0.
struct FuzzInput {
    const uint8_t *data;
    size_t size, at = 0;
    void Take(void *out, size_t n) {
        std::memset(out, 0, n);
        const size_t k = at < size ? std::min(n, size - at) : 0;
        if (k) std::memcpy(out, data + at, k);
        at += n;
    }
    template <typename T>
    T Get() {
        T v;
        Take(&v, sizeof v);
        return v;
    }
    bool More() const { return at < size; }
    int32 BE16() { return (Get<uint8_t>() << 8) | Get<uint8_t>(); }
    int32 BE32() { return int32((uint32(BE16()) << 16) | uint32(BE16())); }
};

// The bytes a value's default asks for beyond its own slots: the capacity of
// every bounded or fixed string and array inside it (times the element's own
// needs; a variable dimension counts one element, which defaults may hold),
// saturated far above any target's limit. A fixed string of a gigabyte is a
// valid type whose data space and flattened defaults would only exhaust the
// fuzzer's memory and time.
inline int64 FuzzDefaultStorage(ConstTDPtr td, int depth = 0) {
    constexpr int64 kCap = int64(1) << 40;
    if (depth > 64) return kCap;
    td = SkipTypeDefPtr(td);
    int64 total = 0;
    switch (TDTypeCode(td)) {
    case tdString:
    case tdStringKind33:
    case tdStringKind37: {
        int32 code = TDReadI32(td, 4);
        return code == kTDSizeVariable ? 0 : int64(code & 0x7FFFFFFF);
    }
    case tdArray: {
        int32 n = TDReadI16(td, 4);
        int64 count = 1;
        for (int32 i = 0; i < n; i++) {
            int32 code = TDReadI32(td, 6 + 4 * i);
            count = FuzzTimes(count, code == kTDSizeVariable ? 1 : int64(code & 0x7FFFFFFF), kCap);
        }
        ConstTDPtr elt = ArrayElement(td);
        return FuzzTimes(count, DataSize(elt) + FuzzDefaultStorage(elt, depth + 1), kCap);
    }
    case tdCluster:
    case tdUnion:
        for (int32 i = 0, n = TDReadI16(td, 4); i < n; i++)
            total = std::min(kCap, total + FuzzDefaultStorage(NthTDPtr(td, i), depth + 1));
        return total;
    default:
        return 0;
    }
}

// Whether the size bytes at td hold a well-formed cluster type whose data,
// or the storage its defaults ask for, come to more than limit bytes. Such a
// data-space type is valid, and the targets skip it: larger data spaces
// teach nothing that small ones do not.
inline bool FuzzHugeDataSpace(ConstTDPtr td, int32 size, int64 limit) {
    return TDCheckDSType(td, size) == mgNoErr &&
           (DataSize(td) > limit || FuzzDefaultStorage(td) > limit);
}
