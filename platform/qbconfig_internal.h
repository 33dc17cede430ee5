// Shared by the preference store's source files (qbconfig.cpp reads,
// qbconfig_write.cpp writes) and their tests: the store's state, the names of
// the program and its preference files, and the seams the tests use.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/qbconfig.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"

// CfgInit with the executable's file given as text: the file beside it is
// read in place of the one beside the real executable (null: FAppCStr finds
// the executable). Tests point the store at a folder of their own this way.
CfgDatabase CfgInitWithAppFile(int32 argc, char **argv, const char *appFile);
// Why the last opening of the store did not use the file named after
// "-pref" (it cannot be read, is no regular file, or holds no preference),
// as the line CfgInit writes on standard error; "" when it was used or no
// file was named.
const char *CfgPrefFileProblem(void);

namespace cfgimpl {

// The built-in colour parser, the platform's default colour hook: "#rgb" ..
// "#rrrrggggbbbb", "rgb:r/g/b" and the colour names of its table (case and
// blanks ignored). Returns true and the 16-bit channels in rgb.
bool ParseColorText(const char *t, int32 len, uint32 rgb[3]);

// Every part of a key is shorter than this.
constexpr int32 kMaxKeyPart = 32;

// The user's preference file, to which writes go ("" when there is none),
// and whether this process has saved its ".bak" copy yet.
extern char gPrefFile[kFMaxPathText];
extern bool gBackupMade;

// Taken around every use of the database, the value buffers and the file.
// Recursive: the font services that a read calls may read preferences.
extern std::recursive_mutex gStoreLock;

// The program's base name: the last component of gAppFileName as it was
// invoked. Points into gAppFileName.
const char *ProgramBaseName(int32 *len);

// The preference file's base name: the lower-case program name and "rc",
// NUL-terminated into out (size bytes). False when it does not fit.
bool PrefFileBaseName(char *out, int32 size);

// Growing text, NUL-terminated, whose bytes a store keeps: MallocStore in
// ordinary memory (the reader, which runs before the memory manager exists),
// ZoneStore in an AZ handle (the writer). Every append reports whether memory
// could be had; Text() stays valid until the next append.
template <class Store> class GrowingText {
public:
    GrowingText() = default;
    GrowingText(const GrowingText &) = delete;
    GrowingText &operator=(const GrowingText &) = delete;
    ~GrowingText() { store_.Free(); }

    // Room for n more bytes behind the text; null when memory fails.
    char *Reserve(size_t n) {
        if (n > Store::kLimit - 1 - size_) return nullptr;
        if (size_ + n + 1 > cap_) {
            size_t cap = cap_ ? cap_ * 2 : 256;
            if (cap < size_ + n + 1) cap = size_ + n + 1;
            if (cap > Store::kLimit) cap = Store::kLimit;
            if (!store_.Resize(cap)) return nullptr;
            cap_ = cap;
        }
        return store_.Data() + size_;
    }
    // Counts n bytes written at Reserve's answer as part of the text.
    void Grow(size_t n) {
        size_ += n;
        store_.Data()[size_] = 0;
    }
    bool Append(const void *p, size_t n) {
        char *at = Reserve(n);
        if (!at) return false;
        if (n) memcpy(at, p, n);
        Grow(n);
        return true;
    }
    bool Append(const char *s) { return Append(s, strlen(s)); }
    bool Append(char c) { return Append(&c, 1); }
    // The text ("" while empty).
    const char *Text() const { return cap_ ? store_.Data() : ""; }
    size_t Size() const { return size_; }
    char Last() const { return size_ ? Text()[size_ - 1] : 0; }

private:
    Store store_;
    size_t size_ = 0;
    size_t cap_ = 0;
};

struct MallocStore {
    static constexpr size_t kLimit = SIZE_MAX / 2;
    char *data = nullptr;
    bool Resize(size_t cap) {
        char *d = static_cast<char *>(realloc(data, cap));
        if (d) data = d;
        return d != nullptr;
    }
    char *Data() const { return data; }
    void Free() { free(data); }
};

struct ZoneStore {
    static constexpr size_t kLimit = size_t(INT32_MAX);
    UHandle h = nullptr;
    bool Resize(size_t cap) {
        if (!h) return (h = AZNewHandle(int32(cap))) != nullptr;
        return AZSetHandleSize(h, int32(cap)) == mgNoErr;
    }
    char *Data() const { return reinterpret_cast<char *>(*h); }
    void Free() {
        if (h) AZDisposeHandle(h);
    }
};

}  // namespace cfgimpl
