// Writing preferences: the text form of each value type, and the rewrite of
// the user's preference file that puts a key's new line in place of its old
// ones (CfgWrite) or drops them (CfgRemove).
#include "platform/qbconfig_internal.h"

#include <sys/random.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbprintf.h"
#include "platform/qbrect.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"
#include "platform/qbtime.h"
#include "platform/qbhooks.h"


using namespace cfgimpl;

namespace {

constexpr int32 kReadChunk = 8192;
constexpr int32 kCreateTries = 16;
constexpr int32 kTempPermissions = 0600;

// Growing text in ordinary memory; every append reports whether memory
// could be had.
class TextBuf {
public:
    TextBuf() = default;
    TextBuf(const TextBuf &) = delete;
    TextBuf &operator=(const TextBuf &) = delete;
    ~TextBuf() { free(data_); }

    bool Append(const void *p, size_t n) {
        if (n == 0) return true;
        if (n > size_t(INT32_MAX) - size_) return false;
        if (size_ + n > cap_) {
            size_t cap = cap_ ? cap_ * 2 : 256;
            if (cap < size_ + n) cap = size_ + n;
            char *d = static_cast<char *>(realloc(data_, cap));
            if (!d) return false;
            data_ = d;
            cap_ = cap;
        }
        memcpy(data_ + size_, p, n);
        size_ += n;
        return true;
    }
    bool Append(const char *s) { return Append(s, strlen(s)); }
    bool Append(char c) { return Append(&c, 1); }
    const char *Data() const { return data_; }
    size_t Size() const { return size_; }
    char Last() const { return size_ ? data_[size_ - 1] : 0; }

private:
    char *data_ = nullptr;
    size_t size_ = 0;
    size_t cap_ = 0;
};

// Disposes of a path handle when the scope ends.
struct PathHolder {
    FPath p = nullptr;
    PathHolder() = default;
    PathHolder(const PathHolder &) = delete;
    PathHolder &operator=(const PathHolder &) = delete;
    ~PathHolder() {
        if (p) FDisposePath(p);
    }
};

// Appends the text of a path.
MgErr AppendPath(TextBuf *out, FPath p) {
    LStrHandle s = nullptr;
    MgErr err = FPathToAZString(p, &s);
    if (err) return err;
    if (!out->Append((*s)->str, size_t((*s)->cnt))) err = mgErrCfgAlloc;
    AZDisposeHandle(reinterpret_cast<UHandle>(s));
    return err;
}

MgErr AppendFont(TextBuf *out, int32 font) {
    uint8 name[256] = {0};
    int16 size = 0, style = 0, weight = 0;
    gPlatformHooks.getFontInfo(font, name, &size, &style, &weight);
    if (name[0] > 0 && name[1] == '-') return out->Append(name + 1, name[0]) ? mgNoErr : mgErrCfgAlloc;
    char num[16];
    SNPrintf(num, int32(sizeof num), "%d", int(size));
    bool ok = out->Append('"') && out->Append(name + 1, name[0]) && out->Append("\" ") &&
              out->Append(num) && out->Append(' ');
    if (ok && weight > 0) ok = out->Append('B');
    if (ok && (style & 2)) ok = out->Append('I');
    if (ok && (style & 1)) ok = out->Append('S');
    if (ok && (style & 4)) ok = out->Append('U');
    if (ok && (style & 8)) ok = out->Append('O');
    return ok ? mgNoErr : mgErrCfgAlloc;
}

/*
 * FormatValue --
 *     Appends the text form of the value of type t at value (a variable of
 *     the type's form) to out.
 * Returns 0; 22 when memory fails; 1 for a null handle; a path's conversion
 * error unchanged; 53 for a font while no font description can be had.
 */
MgErr FormatValue(int32 t, const void *value, TextBuf *out) {
    char num[64];
    bool ok = true;
    switch (t) {
        case cfgTypeColor: {
            int32 v = *static_cast<const int32 *>(value);
            if (v == kCfgTransparent) {
                ok = out->Append("transparent");
            } else {
                SNPrintf(num, int32(sizeof num), "#%06x", int(v & 0xFFFFFF));
                ok = out->Append(num);
            }
            break;
        }
        case cfgTypeRect: {
            const Rect *r = static_cast<const Rect *>(value);
            SNPrintf(num, int32(sizeof num), "%dx%d+%d+%d", int(r->right - r->left),
                    int(r->bottom - r->top), int(r->left), int(r->top));
            ok = out->Append(num);
            break;
        }
        case cfgTypeString: {
            UHandle h = *static_cast<const UHandle *>(value);
            if (!h) return mgErrArg;
            ok = out->Append('"') && out->Append(*h + 1, (*h)[0]) && out->Append('"');
            break;
        }
        case cfgTypeBool:
            ok = out->Append(*static_cast<const int32 *>(value) ? "True" : "False");
            break;
        case cfgTypeInt:
            SNPrintf(num, int32(sizeof num), "%ld", int(*static_cast<const int32 *>(value)));
            ok = out->Append(num);
            break;
        case cfgTypePath:
            return AppendPath(out, *static_cast<const FPath *>(value));
        case cfgTypePathList: {
            HObjList list = *static_cast<const HObjList *>(value);
            if (!list) return mgErrArg;
            if (!out->Append('"')) return mgErrCfgAlloc;
            for (int32 i = 0; i < (*list)->count; i++) {
                if (i > 0 && !out->Append(':')) return mgErrCfgAlloc;
                void **items = (*list)->items;  // the array runs past its declared length
                MgErr err = AppendPath(out, static_cast<FPath>(items[i]));
                if (err) return err;
            }
            ok = out->Append('"');
            break;
        }
        case cfgTypeFont:
            return AppendFont(out, *static_cast<const int32 *>(value));
        case cfgTypeStringList: {
            CPStrHandle h = *static_cast<const CPStrHandle *>(value);
            if (!h) return mgErrArg;
            ok = out->Append('"');
            const uint8 *p = (*h)->str;
            for (int32 i = 0; ok && i < (*h)->cnt; i++) {
                if (i > 0) ok = out->Append(':');
                if (ok) ok = out->Append(p + 1, p[0]);
                p += 1 + p[0];
            }
            if (ok) ok = out->Append('"');
            break;
        }
        case cfgTypeFloat:
            SNPrintf(num, int32(sizeof num), "%f", double(*static_cast<const float32 *>(value)));
            ok = out->Append(num);
            break;
        default:
            return mgErrCfgBadType;
    }
    return ok ? mgNoErr : mgErrCfgAlloc;
}

// Appends value with the characters that the resource file reader would
// take as escapes or line ends escaped, so that it reads the value back
// unchanged and the value cannot begin new lines.
bool AppendEscaped(TextBuf *out, const char *value, size_t n) {
    for (size_t i = 0; i < n; i++) {
        bool ok;
        if (value[i] == '\\') ok = out->Append("\\\\");
        else if (value[i] == '\n') ok = out->Append("\\n");
        else ok = out->Append(value[i]);
        if (!ok) return false;
    }
    return true;
}

// The end (behind its line end, if any) of the logical line that starts at
// s: a comment ("!") or directive ("#") line ends at its line end; a
// resource line goes on past line ends escaped by an odd number of
// backslashes, as the resource file reader joins them.
size_t LogicalLineEnd(const char *d, size_t n, size_t s) {
    size_t first = s;
    while (first < n && (d[first] == ' ' || d[first] == '\t')) first++;
    bool single = first < n && (d[first] == '!' || d[first] == '#');
    size_t i = s;
    for (;;) {
        const char *nl = static_cast<const char *>(memchr(d + i, '\n', n - i));
        if (!nl) return n;
        size_t e = size_t(nl - d);
        if (single) return e + 1;
        size_t backslashes = 0;
        while (e - backslashes > s && d[e - backslashes - 1] == '\\') backslashes++;
        if (backslashes % 2 == 0) return e + 1;
        i = e + 1;
    }
}

// Twelve hexadecimal digits that cannot be guessed; from the clock and a
// counter only when the system's random source fails (the names are
// created exclusively, so guessing one only makes a creation fail).
void RandomSuffix(char out[13]) {
    static uint32 counter;
    uint8 bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        uint32 a = MilliSecs(), b = ++counter * 2654435761u;
        memcpy(bytes, &a, 4);
        memcpy(bytes + 4, &b, 2);
    }
    static const char kHex[] = "0123456789abcdef";
    for (int32 i = 0; i < 6; i++) {
        out[2 * i] = kHex[bytes[i] >> 4];
        out[2 * i + 1] = kHex[bytes[i] & 15];
    }
    out[12] = 0;
}

// Removes a file this layer made, even when it was given read-only
// permissions.
void RemoveMadeFile(FPath path) {
    if (FRemove(path) != mgErrFilePerm) return;
    int32 perm = kTempPermissions;
    if (FSetAccessRights(path, nullptr, nullptr, &perm) == mgNoErr) FRemove(path);
}

// A new unpredictable name beside the file text: "<text>.<12 hexadecimal
// digits>", into tmp (kFMaxPathText bytes) and *path.
MgErr NameBeside(const char *text, char *tmp, FPath *path) {
    char suffix[13];
    RandomSuffix(suffix);
    int32 n = SNPrintf(tmp, kFMaxPathText, "%s.%s", text, suffix);
    if (n != int32(strlen(text)) + 13) return mgErrArg;
    MgErr err = FTextToPath(tmp, n, path);
    return err == mgErrMemFull ? mgErrCfgAlloc : err;
}

/*
 * CreateBesideFile --
 *     Creates a new file under a name made by NameBeside, exclusively, with
 *     the given permissions.
 * Returns 0 and the open File; else the file manager's error.
 */
MgErr CreateBesideFile(const char *text, int32 permissions, char *tmp, FPath *path, File *f) {
    MgErr err = mgErrDupPath;
    for (int32 i = 0; i < kCreateTries && err == mgErrDupPath; i++) {
        err = NameBeside(text, tmp, path);
        if (!err) err = FCreate(f, *path, permissions, openWriteOnly, denyNeither, nullptr);
    }
    return err;
}

/*
 * SaveBackup --
 *     Saves a copy of the file at path (text) as "<text>.bak": the copy is
 *     made under a new name and renamed over the old backup, so that the old
 *     backup stays until the new one is complete.
 * Returns 0, or the error of the step that failed.
 */
MgErr SaveBackup(FPath path, const char *text) {
    char bak[kFMaxPathText], tmp[kFMaxPathText];
    if (SNPrintf(bak, kFMaxPathText, "%s.bak", text) != int32(strlen(text)) + 4) return mgErrArg;
    PathHolder tmpPath;
    MgErr err = mgErrDupPath;
    for (int32 i = 0; i < kCreateTries && err == mgErrDupPath; i++) {
        err = NameBeside(bak, tmp, &tmpPath.p);
        if (!err) err = FCopy(path, tmpPath.p);
    }
    if (err) return err;
    err = FSaveWithBackup(bak, tmp, nullptr);
    if (err) RemoveMadeFile(tmpPath.p);
    return err;
}

/*
 * PrefFilePath --
 *     The user's preference file as an absolute path (a relative name is
 *     taken from the working folder) and as its text (kFMaxPathText bytes).
 */
MgErr PrefFilePath(FPath *path, char *text) {
    MgErr err = FTextToPath(gPrefFile, int32(strlen(gPrefFile)), path);
    if (err) return err == mgErrMemFull ? mgErrCfgAlloc : err;
    if (FIsAPathOfType(*path, kPathRel)) {
        PathHolder wd;
        wd.p = FEmptyPath(nullptr);
        if (!wd.p) return mgErrCfgAlloc;
        err = GetWorkingDir(wd.p);
        if (!err) err = FAddPath(wd.p, *path, *path);
        if (err) return err;
    }
    return FPathToUnixCStr(*path, text);
}

// Reads the whole file at path into out; *exists tells whether there was one.
MgErr ReadOldFile(FPath path, TextBuf *out, bool *exists) {
    File f = nullptr;
    MgErr err = FMOpen(&f, path, openReadOnly, denyNeither);
    *exists = err != mgErrFileNotFound;
    if (err) return *exists ? err : mgNoErr;
    char *chunk = static_cast<char *>(malloc(kReadChunk));
    if (!chunk) err = mgErrCfgAlloc;
    while (!err) {
        int32 got = 0;
        err = FMRead(f, kReadChunk, &got, chunk);
        if (got > 0 && !out->Append(chunk, size_t(got))) err = mgErrCfgAlloc;
        if (err == mgErrEOF) {
            err = mgNoErr;
            break;
        }
    }
    free(chunk);
    MgErr closeErr = FMClose(f);
    return err ? err : closeErr;
}

/*
 * Rewrite --
 *     Rewrites the user's preference file with every logical line that
 *     begins with "<program>.<key>:" replaced by line (appended when none
 *     did), or dropped when line is null. The new text is written into a new
 *     file beside the old one, which gets the old file's permissions; on the
 *     first successful rewrite of the run a copy of the old file is saved
 *     under its name followed by ".bak"; then the new file is renamed over
 *     the old one. Every failure leaves the old file as it was.
 * Returns 0, or the error of the step that failed.
 */
MgErr Rewrite(ConstPStr key, const TextBuf *line) {
    if (!gPrefFile[0]) return mgErrArg;
    TextBuf prefix;
    int32 baseLen;
    const char *base = ProgramBaseName(&baseLen);
    if (!prefix.Append(base, size_t(baseLen)) || !prefix.Append('.') ||
        !prefix.Append(PStrBuf(key), size_t(PStrLen(key))) || !prefix.Append(':'))
        return mgErrCfgAlloc;

    PathHolder path;
    char text[kFMaxPathText];
    MgErr err = PrefFilePath(&path.p, text);
    if (err) return err;

    TextBuf old;
    bool exists;
    err = ReadOldFile(path.p, &old, &exists);
    if (err) return err;
    int32 perm = kTempPermissions;
    if (exists) {
        uint8 owner[256], group[256];
        err = FGetAccessRights(path.p, owner, group, &perm);
        if (err) return err;
    }

    TextBuf out;
    bool replaced = false;
    const char *d = old.Data();
    for (size_t s = 0, n = old.Size(); s < n;) {
        size_t e = LogicalLineEnd(d, n, s);
        bool ok = true;
        if (e - s >= prefix.Size() && memcmp(d + s, prefix.Data(), prefix.Size()) == 0) {
            if (line) ok = out.Append(line->Data(), line->Size());
            replaced = true;
        } else {
            ok = out.Append(d + s, e - s);
            // A last line without its line end gets one, so that no line
            // appended behind it joins it.
            if (ok && out.Last() != '\n') ok = out.Append('\n');
        }
        if (!ok) return mgErrCfgAlloc;
        s = e;
    }
    if (line && !replaced && !out.Append(line->Data(), line->Size())) return mgErrCfgAlloc;

    char tmp[kFMaxPathText];
    PathHolder tmpPath;
    File f = nullptr;
    err = CreateBesideFile(text, perm, tmp, &tmpPath.p, &f);
    if (err) return err;
    int32 written = 0;
    if (out.Size() > 0) err = FMWrite(f, int32(out.Size()), &written, out.Data());
    if (!err) err = FFlush(f);
    MgErr closeErr = FMClose(f);
    if (!err) err = closeErr;

    if (!err && !gBackupMade && exists) err = SaveBackup(path.p, text);
    if (!err) err = FSaveWithBackup(text, tmp, nullptr);
    if (err) {
        RemoveMadeFile(tmpPath.p);
        return err;
    }
    gBackupMade = true;
    return mgNoErr;
}

}  // namespace

extern "C" MgErr CfgWrite(int32 t, ConstPStr key, const void *value) {
    if (t < cfgTypeColor || t > cfgTypeFloat) return mgErrCfgBadType;
    if (!key || !value) return mgErrArg;
    std::lock_guard<std::recursive_mutex> lock(gStoreLock);
    TextBuf text;
    MgErr err = FormatValue(t, value, &text);
    if (err) return err;

    int32 baseLen;
    const char *base = ProgramBaseName(&baseLen);
    TextBuf line;
    if (!line.Append(base, size_t(baseLen)) || !line.Append('.') ||
        !line.Append(PStrBuf(key), size_t(PStrLen(key))) || !line.Append(":\t") ||
        !AppendEscaped(&line, text.Data(), text.Size()) || !line.Append('\n'))
        return mgErrCfgAlloc;
    return Rewrite(key, &line);
}

extern "C" MgErr CfgRemove(int32 /*t*/, ConstPStr key) {
    if (!key) return mgErrArg;
    std::lock_guard<std::recursive_mutex> lock(gStoreLock);
    return Rewrite(key, nullptr);
}
