// Writing preferences: the text form of each value type, and the rewrite of
// the user's preference file that puts a key's new line in place of its old
// ones (CfgWrite) or drops them (CfgRemove).
#include "platform/qbconfig_internal.h"

#include <climits>
#include <cstring>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbprintf.h"
#include "platform/qbrect.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"
#include "platform/qbhooks.h"


using namespace cfgimpl;

namespace {

constexpr int32 kReadChunk = 8192;
// The permissions of a preference file made where there was none.
constexpr int32 kNewFilePermissions = 0600;

using TextBuf = GrowingText<ZoneStore>;

// A memory failure of any step (a path's text, a file record) is reported
// as the store's own allocation error, whichever layer met it.
MgErr MemoryAsCfgAlloc(MgErr err) { return err == mgErrMemFull ? mgErrCfgAlloc : err; }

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
 * Returns mgNoErr; mgErrCfgAlloc when memory fails; mgErrArg for a null handle; a path's conversion
 * error unchanged; mgErrNotSupported for a font while no font description can be had.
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
            // With a period whatever the system's decimal point is: the
            // reader takes numbers with a period.
            SNPrintf(num, int32(sizeof num), "%.;%f", double(*static_cast<const float32 *>(value)));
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

// True when the character at end (a line end, or the end of the text) is
// escaped: an odd number of backslashes stands before it, back to s.
bool EscapedByBackslash(const char *d, size_t s, size_t end) {
    size_t backslashes = 0;
    while (end - backslashes > s && d[end - backslashes - 1] == '\\') backslashes++;
    return backslashes % 2 == 1;
}

// True when the line that starts at s (text up to n) is a comment ("!") or a
// directive ("#"), leading blanks aside: such a line is never continued.
bool IsCommentOrDirective(const char *d, size_t s, size_t n) {
    while (s < n && (d[s] == ' ' || d[s] == '\t')) s++;
    return s < n && (d[s] == '!' || d[s] == '#');
}

// The end (behind its line end, if any) of the logical line that starts at
// s: a comment ("!") or directive ("#") line ends at its line end; a
// resource line goes on past line ends escaped by an odd number of
// backslashes, as the resource file reader joins them.
size_t LogicalLineEnd(const char *d, size_t n, size_t s) {
    bool single = IsCommentOrDirective(d, s, n);
    size_t i = s;
    for (;;) {
        const char *nl = static_cast<const char *>(memchr(d + i, '\n', n - i));
        if (!nl) return n;
        size_t e = size_t(nl - d);
        if (single) return e + 1;
        if (!EscapedByBackslash(d, s, e)) return e + 1;
        i = e + 1;
    }
}

// True when the logical line d[s, e) is a resource line whose last line
// end (or the end of the text) is escaped by an odd number of backslashes,
// so that the resource file reader would join whatever follows to its value.
bool ContinuesPastItsEnd(const char *d, size_t s, size_t e) {
    if (IsCommentOrDirective(d, s, e)) return false;
    size_t end = e;
    if (end > s && d[end - 1] == '\n') end--;
    return EscapedByBackslash(d, s, end);
}

/*
 * SaveBackup --
 *     Saves a copy of the file at text as "<text>.bak". The copy replaces
 *     the old backup only once it is complete.
 * Returns: mgNoErr; mgErrArg when the name does not fit; else the file
 * manager's error.
 */
MgErr SaveBackup(const char *text) {
    char bak[kFMaxPathText];
    if (SNPrintf(bak, kFMaxPathText, "%s.bak", text) != int32(strlen(text)) + 4) return mgErrArg;
    return FSaveCopy(text, bak);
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
        OwnedPath wd;
        wd.p = FEmptyPath(nullptr);
        if (!wd.p) return mgErrCfgAlloc;
        err = GetWorkingDir(wd.p);
        if (!err) err = FAddPath(wd.p, *path, *path);
        if (err) return err;
    }
    return FPathToUnixCStr(*path, text);
}

// Reads the whole file at path into out; *exists tells whether there was one.
// A FIFO or device named as the preference file is refused (mgErrFileIO),
// never waited on.
MgErr ReadOldFile(FPath path, TextBuf *out, bool *exists) {
    File f = nullptr;
    MgErr err = FMOpenRegular(&f, path, denyNeither);
    *exists = err != mgErrFileNotFound;
    if (err) return *exists ? err : mgNoErr;
    UPtr chunk = AZNewPtr(kReadChunk);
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
    if (chunk) AZDisposePtr(chunk);
    MgErr closeErr = FMClose(f);
    return err ? err : closeErr;
}

/*
 * Rewrite --
 *     Rewrites the user's preference file with every logical line that
 *     begins with "<program>.<key>:" replaced by line (appended when none
 *     did), or dropped when line is null. A last line whose line end is
 *     escaped gets an empty line behind it, which ends it where it ended
 *     before, so that nothing appended behind it becomes part of its value.
 *     The new text replaces the old file through the file manager (the new
 *     file takes the old one's permissions); on the first successful rewrite
 *     of the run a copy of the old file is saved under its name followed by
 *     ".bak" before the new one is put in place.
 * Returns: mgNoErr; mgErrArg when there is no preference file name;
 * mgErrCfgAlloc for memory; else the file manager's error of the step that
 * failed.
 * Side effects: every failure leaves the old file as it was and nothing
 * beside it; the old backup too, unless the failure came after it was
 * replaced by a whole copy of the old file.
 */
MgErr Rewrite(ConstPStr key, const TextBuf *line) {
    if (!gPrefFile[0]) return mgErrArg;
    TextBuf prefix;
    int32 baseLen;
    const char *base = ProgramBaseName(&baseLen);
    if (!prefix.Append(base, size_t(baseLen)) || !prefix.Append('.') ||
        !prefix.Append(PStrBuf(key), size_t(PStrLen(key))) || !prefix.Append(':'))
        return mgErrCfgAlloc;

    OwnedPath path;
    char text[kFMaxPathText];
    MgErr err = PrefFilePath(&path.p, text);
    if (err) return err;

    TextBuf old;
    bool exists;
    err = ReadOldFile(path.p, &old, &exists);
    if (err) return err;

    TextBuf out;
    bool replaced = false;
    bool tailContinues = false;
    const char *d = old.Text();
    for (size_t s = 0, n = old.Size(); s < n;) {
        size_t e = LogicalLineEnd(d, n, s);
        bool ok = true;
        if (e - s >= prefix.Size() && memcmp(d + s, prefix.Text(), prefix.Size()) == 0) {
            if (line) ok = out.Append(line->Text(), line->Size());
            replaced = true;
            tailContinues = false;
        } else {
            ok = out.Append(d + s, e - s);
            // A last line without its line end gets one, so that no line
            // appended behind it joins it.
            if (ok && out.Last() != '\n') ok = out.Append('\n');
            tailContinues = ContinuesPastItsEnd(d, s, e);
        }
        if (!ok) return mgErrCfgAlloc;
        s = e;
    }
    if (tailContinues && !out.Append('\n')) return mgErrCfgAlloc;
    if (line && !replaced && !out.Append(line->Text(), line->Size())) return mgErrCfgAlloc;

    FReplacement r = nullptr;
    err = FReplaceBegin(text, kNewFilePermissions, &r);
    if (err) return err;
    if (out.Size() > 0) err = FMWrite(FReplaceFile(r), int32(out.Size()), nullptr, out.Text());
    if (!err && !gBackupMade && exists) err = SaveBackup(text);
    if (err) {
        FReplaceAbandon(r);
        return err;
    }
    err = FReplaceCommit(r, nullptr);
    if (err) return err;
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
    if (err) return MemoryAsCfgAlloc(err);

    int32 baseLen;
    const char *base = ProgramBaseName(&baseLen);
    TextBuf line;
    if (!line.Append(base, size_t(baseLen)) || !line.Append('.') ||
        !line.Append(PStrBuf(key), size_t(PStrLen(key))) || !line.Append(":\t") ||
        !AppendEscaped(&line, text.Text(), text.Size()) || !line.Append('\n'))
        return mgErrCfgAlloc;
    return MemoryAsCfgAlloc(Rewrite(key, &line));
}

extern "C" MgErr CfgRemove(int32 /*t*/, ConstPStr key) {
    if (!key) return mgErrArg;
    std::lock_guard<std::recursive_mutex> lock(gStoreLock);
    return MemoryAsCfgAlloc(Rewrite(key, nullptr));
}
