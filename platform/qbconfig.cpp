// The preference store: opening the preference files into one X resource
// database, looking keys up and parsing the stored text into typed values.
// Every manager reads its settings here; writing is in qbconfig_write.cpp.
#include "platform/qbconfig_internal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbdebug.h"
#include "platform/qbhooks.h"
#include "platform/qberrors.h"
#include "platform/qbfile_sys.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbrect.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"

// Last: Xlib defines macros (Bool, Status, None...) that must not reach the
// headers above.
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

static const char kDBSource[] = "config";


namespace cfgimpl {
char gPrefFile[kFMaxPathText];
bool gBackupMade;
std::recursive_mutex gStoreLock;
}  // namespace cfgimpl

using namespace cfgimpl;

namespace {

constexpr int32 kShortValue = 300;      // values shorter than this use the static buffer
constexpr int32 kValueHandleLimit = 2000;  // a larger value handle is shrunk back...
constexpr int32 kValueHandleSize = 1024;   // ...to this
constexpr int32 kMaxKeyParts = 16;

XrmDatabase gDatabase;
char gValueBuf[kShortValue];
UHandle gValueHandle;

uint8 AsciiLower(uint8 c) { return (c >= 'A' && c <= 'Z') ? uint8(c + ('a' - 'A')) : c; }

// True when the n characters at a equal the lower-case text b, case ignored.
bool EqualNoCase(const char *a, int32 n, const char *b) {
    if (int32(strlen(b)) != n) return false;
    for (int32 i = 0; i < n; i++)
        if (AsciiLower(uint8(a[i])) != uint8(b[i])) return false;
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int32 HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads n (1..4) hexadecimal digits at t into *v.
bool ReadHex(const char *t, int32 n, uint32 *v) {
    uint32 value = 0;
    for (int32 i = 0; i < n; i++) {
        int32 d = HexDigit(t[i]);
        if (d < 0) return false;
        value = (value << 4) | uint32(d);
    }
    *v = value;
    return true;
}

// Colour names known without a display, from the X colour database.
struct NamedColor {
    const char *name;  // lower case, without blanks
    uint8 r, g, b;
};
constexpr NamedColor kColorNames[] = {
    {"black", 0, 0, 0},          {"white", 255, 255, 255},    {"red", 255, 0, 0},
    {"green", 0, 255, 0},        {"blue", 0, 0, 255},         {"yellow", 255, 255, 0},
    {"cyan", 0, 255, 255},       {"magenta", 255, 0, 255},    {"gray", 190, 190, 190},
    {"grey", 190, 190, 190},     {"darkgray", 169, 169, 169}, {"darkgrey", 169, 169, 169},
    {"lightgray", 211, 211, 211}, {"lightgrey", 211, 211, 211}, {"orange", 255, 165, 0},
    {"purple", 160, 32, 240},    {"brown", 165, 42, 42},      {"pink", 255, 192, 203},
    {"navy", 0, 0, 128},         {"navyblue", 0, 0, 128},     {"maroon", 176, 48, 96},
    {"gold", 255, 215, 0},       {"darkgreen", 0, 100, 0},    {"darkblue", 0, 0, 139},
    {"darkred", 139, 0, 0},      {"lightblue", 173, 216, 230}, {"violet", 238, 130, 238},
};

}  // namespace

namespace cfgimpl {

/*
 * ParseColorText --
 *     The colour syntax of the X colour parser, for use without a display:
 *     "#" and 3, 6, 9 or 12 hexadecimal digits (each channel's digits are
 *     the high bits of its 16-bit value), "rgb:" and three channels of 1 to 4
 *     hexadecimal digits separated by "/" (each scaled to 16 bits), or a
 *     name of the table above (case and blanks ignored).
 * Returns true and the 16-bit channels in rgb.
 */
bool ParseColorText(const char *t, int32 len, uint32 rgb[3]) {
    if (len > 0 && t[0] == '#') {
        int32 digits = len - 1;
        if (digits == 0 || digits % 3 != 0 || digits > 12) return false;
        int32 n = digits / 3;
        for (int32 c = 0; c < 3; c++) {
            uint32 v;
            if (!ReadHex(t + 1 + c * n, n, &v)) return false;
            rgb[c] = v << (16 - 4 * n);
        }
        return true;
    }
    if (len > 4 && EqualNoCase(t, 4, "rgb:")) {
        const char *p = t + 4, *end = t + len;
        for (int32 c = 0; c < 3; c++) {
            const char *stop = p;
            while (stop < end && *stop != '/') stop++;
            int32 n = int32(stop - p);
            uint32 v;
            if (n < 1 || n > 4 || !ReadHex(p, n, &v)) return false;
            uint32 max = (1u << (4 * n)) - 1;
            rgb[c] = v * 65535u / max;
            if (c < 2) {
                if (stop == end) return false;
                p = stop + 1;
            } else if (stop != end) {
                return false;
            }
        }
        return true;
    }
    char name[32];
    int32 n = 0;
    for (int32 i = 0; i < len; i++) {
        if (t[i] == ' ') continue;
        if (n == int32(sizeof name) - 1) return false;
        name[n++] = char(AsciiLower(uint8(t[i])));
    }
    name[n] = 0;
    for (const NamedColor &c : kColorNames) {
        if (strcmp(c.name, name) == 0) {
            rgb[0] = uint32(c.r) << 8;
            rgb[1] = uint32(c.g) << 8;
            rgb[2] = uint32(c.b) << 8;
            return true;
        }
    }
    return false;
}

}  // namespace cfgimpl

namespace {

MgErr ParseColor(const char *t, int32 len, int32 *out) {
    if (len >= 11 && EqualNoCase(t, 11, "transparent")) {
        *out = kCfgTransparent;
        return mgNoErr;
    }
    uint32 rgb[3];
    if (!gPlatformHooks.parseColor(t, len, rgb)) return mgErrCfgParse;
    *out = int32(((rgb[0] >> 8) << 16) | ((rgb[1] >> 8) << 8) | (rgb[2] >> 8));
    return mgNoErr;
}

MgErr ParseRect(const char *t, Rect *out) {
    int x = 0, y = 0;
    unsigned int w = 0, h = 0;
    int mask = XParseGeometry(t, &x, &y, &w, &h);
    if ((mask & (WidthValue | HeightValue)) != (WidthValue | HeightValue)) return mgErrCfgParse;
    out->top = Pin16(y);
    out->left = Pin16(x);
    out->bottom = Pin16(int64(y) + int64(h));
    out->right = Pin16(int64(x) + int64(w));
    return mgNoErr;
}

MgErr ParseString(const char *t, int32 len, UHandle *out) {
    if (!*out) return mgErrArg;
    if (len > 255) return mgErrCfgParse;
    if (AZSetHandleSize(*out, len + 1) != mgNoErr) return mgErrCfgAlloc;
    (**out)[0] = uint8(len);
    memcpy(**out + 1, t, size_t(len));
    return mgNoErr;
}

MgErr ParseBool(const char *t, int32 len, int32 *out) {
    static const char *const kTrue[] = {"true", "yes", "on"};
    static const char *const kFalse[] = {"false", "no", "off"};
    for (const char *w : kTrue) {
        if (EqualNoCase(t, len, w)) {
            *out = 1;
            return mgNoErr;
        }
    }
    for (const char *w : kFalse) {
        if (EqualNoCase(t, len, w)) {
            *out = 0;
            return mgNoErr;
        }
    }
    return mgErrCfgParse;
}

// Numbers in preference files are written with a period as the decimal
// point, and read so whatever decimal point or locale the program has taken
// since start-up.
constexpr char kCfgDecimalPt = '.';

MgErr ParseInt(const char *t, int32 len, int32 *out) {
    int32 v = 0;
    if (!TextToNumExt(reinterpret_cast<const uint8 *>(t), len, numInt32, &v, numFmtDecimal, 0, nullptr,
                      kCfgDecimalPt))
        return mgErrCfgParse;
    *out = v;
    return mgNoErr;
}

MgErr ParseFloat(const char *t, int32 len, float32 *out) {
    float32 v = 0;
    if (!TextToNumExt(reinterpret_cast<const uint8 *>(t), len, numFloat32, &v, 0, 0, nullptr, kCfgDecimalPt))
        return mgErrCfgParse;
    *out = v;
    return mgNoErr;
}

MgErr PathErr(MgErr err) { return err == mgErrMemFull ? mgErrCfgAlloc : mgErrCfgParse; }

MgErr ParsePath(const char *t, int32 len, FPath *out) {
    MgErr err = FTextToPath(t, len, out);
    return err ? PathErr(err) : mgNoErr;
}

/*
 * ParsePathList --
 *     Appends one new path per item to the (empty) list: runs of ":" and
 *     blanks before an item are skipped, and an item runs to the next ":".
 * Returns mgNoErr; mgErrCfgParse for an empty list or an item that is no path; mgErrCfgAlloc when
 * memory fails. On failure the paths appended here are removed again.
 */
MgErr ParsePathList(const char *t, int32 len, HObjList *out) {
    HObjList list = *out;
    if (!list) return mgErrArg;
    int32 first = (*list)->count;
    MgErr err = mgNoErr;
    int32 i = 0;
    while (!err) {
        while (i < len && (t[i] == ':' || IsBlank(t[i]))) i++;
        if (i == len) break;
        int32 start = i;
        while (i < len && t[i] != ':') i++;
        FPath p = nullptr;
        err = FTextToPath(t + start, i - start, &p);
        if (err) {
            err = PathErr(err);
        } else if (HObjListInsert(list, p, (*list)->count) != mgNoErr) {
            err = mgErrCfgAlloc;
        } else {
            p = nullptr;
        }
        if (p) FDisposePath(p);
    }
    if (!err && (*list)->count == first) err = mgErrCfgParse;
    if (err) {
        while ((*list)->count > first)
            FDisposePath(static_cast<FPath>(HObjListDelete(list, (*list)->count - 1)));
    }
    return err;
}

/*
 * ParseStringList --
 *     Items separated by ":", empty ones kept; the empty text is the empty
 *     list. The handle becomes a CPStr of the items.
 * Returns mgNoErr; mgErrCfgParse for an item longer than 255 characters; mgErrCfgAlloc when the
 * handle cannot be resized.
 */
MgErr ParseStringList(const char *t, int32 len, CPStrHandle *out) {
    CPStrHandle h = *out;
    if (!h) return mgErrArg;
    int32 count = 0;
    int64 size = int64(sizeof(int32));
    if (len > 0) {
        int32 start = 0;
        for (int32 i = 0; i <= len; i++) {
            if (i < len && t[i] != ':') continue;
            if (i - start > 255) return mgErrCfgParse;
            count++;
            size += 1 + (i - start);
            start = i + 1;
        }
    }
    if (size > INT32_MAX) return mgErrCfgAlloc;
    if (AZSetHandleSize(reinterpret_cast<UHandle>(h), int32(size)) != mgNoErr) return mgErrCfgAlloc;
    (*h)->cnt = count;
    uint8 *dst = (*h)->str;
    if (len > 0) {
        int32 start = 0;
        for (int32 i = 0; i <= len; i++) {
            if (i < len && t[i] != ':') continue;
            *dst++ = uint8(i - start);
            memcpy(dst, t + start, size_t(i - start));
            dst += i - start;
            start = i + 1;
        }
    }
    return mgNoErr;
}

// A font as the window layer describes it.
struct FontSpec {
    uint8 name[256];  // Pascal string
    int16 size;
    int16 style;
    int16 weight;
};

/*
 * ParseFontText --
 *     A double-quoted name, blanks, a size (read as uint16) and style
 *     letters B (weight 1000), I (2), O (8), S (1), U (4), case ignored,
 *     other characters ignored; else a font name: an X font name (beginning
 *     with "-") at size 0, or a name at size 12, or, when the name holds
 *     exactly two "-" with a digit right after the second, the text before
 *     the second "-" at the size after it (0 meaning 12).
 * Returns mgNoErr, or mgErrCfgParse when the text does not parse.
 */
MgErr ParseFontText(const char *t, int32 len, FontSpec *f) {
    f->size = 0;
    f->style = 0;
    f->weight = 0;
    if (len > 0 && t[0] == '"') {
        const char *close = static_cast<const char *>(memchr(t + 1, '"', size_t(len - 1)));
        if (!close) return mgErrCfgParse;
        int32 n = int32(close - (t + 1));
        if (n > 255) return mgErrCfgParse;
        f->name[0] = uint8(n);
        memcpy(f->name + 1, t + 1, size_t(n));
        int32 i = int32(close - t) + 1;
        while (i < len && IsBlank(t[i])) i++;
        int32 start = i;
        while (i < len && t[i] != ' ') i++;
        uint16 size = 0;
        if (!TextToNumExt(reinterpret_cast<const uint8 *>(t + start), i - start, numUInt16, &size, 0, 0,
                          nullptr, kCfgDecimalPt))
            return mgErrCfgParse;
        f->size = int16(size);
        for (; i < len; i++) {
            switch (AsciiLower(uint8(t[i]))) {
                case 'b': f->weight = 1000; break;
                case 'i': f->style |= 2; break;
                case 'o': f->style |= 8; break;
                case 's': f->style |= 1; break;
                case 'u': f->style |= 4; break;
                default: break;
            }
        }
        return mgNoErr;
    }
    if (len > 255) return mgErrCfgParse;
    int32 nameLen = len;
    if (len == 0 || t[0] != '-') {
        f->size = 12;
        int32 dashes = 0, second = -1;
        for (int32 i = 0; i < len; i++) {
            if (t[i] != '-') continue;
            if (++dashes == 2) second = i;
        }
        if (dashes == 2 && second + 1 < len && t[second + 1] >= '0' && t[second + 1] <= '9') {
            nameLen = second;
            int32 size = 0;
            for (int32 i = second + 1; i < len && t[i] >= '0' && t[i] <= '9'; i++) {
                size = size * 10 + (t[i] - '0');
                if (size > INT16_MAX) size = INT16_MAX;
            }
            f->size = int16(size ? size : 12);
        }
    }
    f->name[0] = uint8(nameLen);
    memcpy(f->name + 1, t, size_t(nameLen));
    return mgNoErr;
}

/*
 * FetchValue --
 *     Looks key up (the program's base name and the key's parts, class
 *     "Program", "Name") and copies its value into the static buffer, or
 *     into the growable handle when it is 300 characters or longer; then
 *     strips one pair of enclosing quotes.
 * Returns mgNoErr with *text (NUL-terminated) and *len; mgErrCfgTokenNotFound when the key is
 * missing or its value empty; mgErrCfgAlloc for a long value before the memory manager exists; else
 * the memory manager's error (mgErrMemFull for a failed first allocation).
 */
MgErr FetchValue(ConstPStr key, char **text, int32 *len) {
    if (!gDatabase) return mgErrCfgTokenNotFound;
    XrmQuark names[kMaxKeyParts + 2], classes[kMaxKeyParts + 2];
    int32 baseLen;
    const char *base = ProgramBaseName(&baseLen);
    char part[sizeof gAppFileName + 1];
    memcpy(part, base, size_t(baseLen));
    part[baseLen] = 0;
    names[0] = XrmStringToQuark(part);
    classes[0] = XrmPermStringToQuark("Program");
    XrmQuark nameClass = XrmPermStringToQuark("Name");

    int32 n = 1;
    const char *k = reinterpret_cast<const char *>(PStrBuf(key));
    int32 keyLen = PStrLen(key), start = 0;
    for (int32 i = 0; i <= keyLen; i++) {
        if (i < keyLen && k[i] != '.') continue;
        int32 partLen = i - start;
        if (partLen >= kMaxKeyPart || n > kMaxKeyParts) {
            DBAssert(kDBSource, __LINE__, "key part too long");
            return mgErrCfgTokenNotFound;
        }
        memcpy(part, k + start, size_t(partLen));
        part[partLen] = 0;
        names[n] = XrmStringToQuark(part);
        // The lookup walks the class list beside the name list, so it is as
        // long: "Program", then "Name" for every part of the key.
        classes[n] = nameClass;
        n++;
        start = i + 1;
    }
    names[n] = NULLQUARK;
    classes[n] = NULLQUARK;

    XrmRepresentation type;
    XrmValue value;
    if (!XrmQGetResource(gDatabase, names, classes, &type, &value) || !value.addr)
        return mgErrCfgTokenNotFound;
    const char *v = reinterpret_cast<const char *>(value.addr);
    size_t vlen = strnlen(v, value.size);
    if (vlen == 0) return mgErrCfgTokenNotFound;
    if (vlen >= size_t(INT32_MAX)) return mgErrCfgAlloc;

    char *buf = gValueBuf;
    if (vlen >= size_t(kShortValue)) {
        if (!gMemoryInited) return mgErrCfgAlloc;
        int32 need = int32(vlen) + 1;
        if (!gValueHandle) {
            gValueHandle = AZNewHandle(need);
            if (!gValueHandle) return mgErrMemFull;
        } else if (AZGetHandleSize(gValueHandle) < need) {
            MgErr err = AZSetHandleSize(gValueHandle, need);
            if (err) return err;
        }
        buf = reinterpret_cast<char *>(*gValueHandle);
    }
    memcpy(buf, v, vlen);
    buf[vlen] = 0;

    int32 l = int32(vlen);
    if (l >= 2 && ((buf[0] == '"' && buf[l - 1] == '"') || (buf[0] == '\'' && buf[l - 1] == '\''))) {
        buf[l - 1] = 0;
        buf++;
        l -= 2;
    }
    *text = buf;
    *len = l;
    return mgNoErr;
}

}  // namespace

namespace cfgimpl {

const char *ProgramBaseName(int32 *len) {
    const char *slash = strrchr(gAppFileName, '/');
    const char *base = slash ? slash + 1 : gAppFileName;
    *len = int32(strnlen(base, sizeof gAppFileName));
    return base;
}

bool PrefFileBaseName(char *out, int32 size) {
    int32 len;
    const char *base = ProgramBaseName(&len);
    if (len + 3 > size) return false;
    for (int32 i = 0; i < len; i++) out[i] = char(AsciiLower(uint8(base[i])));
    memcpy(out + len, "rc", 3);
    return true;
}

}  // namespace cfgimpl

namespace {

// Files included by "#include" directives nest at most this deep.
constexpr int32 kMaxIncludeDepth = 100;
constexpr size_t kReadChunk = 8192;

using RawText = GrowingText<MallocStore>;

// Why a file named to the store could not be read, beside the system's
// error numbers.
constexpr int kNotRegularFile = -1;

/*
 * ReadWholeFile --
 *     Appends the contents of the regular file at name to out, through the
 *     file door. A FIFO or device in its place is refused without being
 *     waited on.
 * Returns 0; the system's error number when the file cannot be opened or
 * read (EISDIR for a folder; ENOMEM when memory fails); kNotRegularFile for
 * anything else that is no regular file. out then holds what was appended
 * so far.
 */
int ReadWholeFile(const char *name, RawText *out) {
    int fd = fsys::Open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno ? errno : EIO;
    struct stat st;
    int why = 0;
    if (fsys::Fstat(fd, &st) != 0)
        why = errno ? errno : EIO;
    else if (S_ISDIR(st.st_mode))
        why = EISDIR;
    else if (!S_ISREG(st.st_mode))
        why = kNotRegularFile;
    while (!why) {
        char *at = out->Reserve(kReadChunk);
        if (!at) {
            why = ENOMEM;
            break;
        }
        ssize_t n = fsys::Read(fd, at, kReadChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = errno ? errno : EIO;
        if (n <= 0) break;
        out->Grow(size_t(n));
    }
    fsys::Close(fd);
    return why;
}

// True when the line end at end (or the end of the text) is escaped: an odd
// number of backslashes stands before it, back to s.
bool EscapedLineEnd(const char *d, size_t s, size_t end) {
    size_t backslashes = 0;
    while (end - backslashes > s && d[end - backslashes - 1] == '\\') backslashes++;
    return backslashes % 2 == 1;
}

/*
 * IncludeDirective --
 *     When the line d[s, e) is an "#include" directive (blanks allowed
 *     before and after the "#"), stores the span of the quoted file name in
 *     *name and *nameLen.
 * Returns whether the line is such a directive.
 */
bool IncludeDirective(const char *d, size_t s, size_t e, size_t *name, size_t *nameLen) {
    while (s < e && IsBlank(d[s])) s++;
    if (s == e || d[s] != '#') return false;
    s++;
    while (s < e && IsBlank(d[s])) s++;
    if (e - s < 7 || memcmp(d + s, "include", 7) != 0) return false;
    s += 7;
    while (s < e && IsBlank(d[s])) s++;
    if (s == e || d[s] != '"') return false;
    const char *close = static_cast<const char *>(memchr(d + s + 1, '"', e - s - 1));
    if (!close) return false;
    *name = s + 1;
    *nameLen = size_t(close - d) - *name;
    return true;
}

// Whether the resource line at p (len bytes, from its first non-blank)
// names its preference in plain words: the name before the colon, blanks
// after it left out, is at most kMaxPrefNameLength printable ASCII bytes.
// The X resource manager reads a longer name, or one with other bytes,
// past the end of its own buffers.
constexpr size_t kMaxPrefNameLength = 255;
bool PlainPrefName(const char *p, size_t len) {
    const char *colon = static_cast<const char *>(memchr(p, ':', len));
    size_t n = colon ? size_t(colon - p) : len;
    while (n > 0 && IsBlank(p[n - 1])) n--;
    if (n > kMaxPrefNameLength) return false;
    for (size_t i = 0; i < n; i++)
        if (uint8(p[i]) <= 0x20 || uint8(p[i]) >= 0x7F) return false;
    return true;
}

// What the reading of a preference file met, its includes with it: lines
// other than blanks, comments and directives, and the resource lines among
// them that were kept (a plain name and a colon).
struct PrefLineCounts {
    int32 content = 0;
    int32 preferences = 0;
};

/*
 * AppendPrefFile --
 *     Appends the text of the preference file at name to out, each
 *     "#include" directive replaced by the text of the file it names (a
 *     relative name taken from the folder of the file that names it) and
 *     ended by an empty line, so that no line of it continues into the next
 *     one of the including file. A file that cannot be read, or that would
 *     nest deeper than kMaxIncludeDepth, adds nothing. A resource line whose
 *     name is no plain name (PlainPrefName) or that holds a NUL byte is left
 *     out, with the lines it continues, and so is any line holding a NUL.
 *     The lines met are counted into counts.
 * Returns 0; ReadWholeFile's answer when the file at name cannot be read;
 * ENOMEM when memory fails.
 */
int AppendPrefFile(const char *name, RawText *out, int32 depth, PrefLineCounts *counts) {
    RawText text;
    if (int why = ReadWholeFile(name, &text)) return why;
    const char *d = text.Text();
    size_t n = text.Size();
    bool continued = false, dropping = false;
    for (size_t s = 0; s < n;) {
        const char *nl = static_cast<const char *>(memchr(d + s, '\n', n - s));
        size_t end = nl ? size_t(nl - d) : n;
        size_t e = nl ? end + 1 : n;
        size_t fname = 0, fnameLen = 0;
        if (!continued && IncludeDirective(d, s, end, &fname, &fnameLen)) {
            char included[kFMaxPathText];
            const char *slash = strrchr(name, '/');
            size_t dirLen = (d[fname] != '/' && slash) ? size_t(slash - name) + 1 : 0;
            if (depth + 1 < kMaxIncludeDepth && dirLen + fnameLen < sizeof included) {
                memcpy(included, name, dirLen);
                memcpy(included + dirLen, d + fname, fnameLen);
                included[dirLen + fnameLen] = 0;
                size_t before = out->Size();
                AppendPrefFile(included, out, depth + 1, counts);
                if (out->Size() > before && !out->Append("\n\n", 2)) return ENOMEM;
            }
            s = e;
            continue;
        }
        // A comment or a directive ends at its line end; a resource line
        // goes on past a line end escaped by a backslash.
        size_t first = s;
        while (first < end && IsBlank(d[first])) first++;
        bool single = !continued && first < end && (d[first] == '!' || d[first] == '#');
        // The resource manager reads its text up to a NUL byte: a line that
        // holds one is left out, so that it hides none of the lines after it.
        const bool nul = memchr(d + s, 0, end - s) != nullptr;
        if (!continued) {
            dropping = !single && first < end && (nul || !PlainPrefName(d + first, end - first));
            if (!single && first < end) {
                counts->content++;
                const char *colon = static_cast<const char *>(memchr(d + first, ':', end - first));
                if (!dropping && colon && colon > d + first) counts->preferences++;
            }
        }
        if (!dropping && !nul && !out->Append(d + s, e - s)) return ENOMEM;
        continued = !single && nl && EscapedLineEnd(d, s, end);
        s = e;
    }
    if (n > 0 && d[n - 1] != '\n' && !out->Append("\n", 1)) return ENOMEM;
    return 0;
}

// Saves the process's character locale and sets the "C" one for the life of
// the object, when it is another.
class CCharLocale {
public:
    CCharLocale() {
        const char *current = setlocale(LC_CTYPE, nullptr);
        if (!current || strcmp(current, "C") == 0 || strcmp(current, "POSIX") == 0) return;
        size_t len = strlen(current);
        if (len >= sizeof saved_) return;
        memcpy(saved_, current, len + 1);
        switched_ = setlocale(LC_CTYPE, "C") != nullptr;
    }
    CCharLocale(const CCharLocale &) = delete;
    CCharLocale &operator=(const CCharLocale &) = delete;
    ~CCharLocale() {
        if (switched_) setlocale(LC_CTYPE, saved_);
    }

private:
    char saved_[256] = {0};
    bool switched_ = false;
};

/*
 * ReadPrefDatabase --
 *     The preference file at name (its includes expanded) as a database,
 *     read by the X resource manager in the "C" character locale as at
 *     start-up, whatever locale the program has taken since: under a
 *     multibyte locale the manager's reader takes bytes as characters
 *     differently, and runs past the end of a text that ends inside a
 *     comment with an incomplete character.
 * Returns the database; null when the file cannot be read.
 * Side effects: the process's LC_CTYPE is "C" while the text is parsed.
 */
XrmDatabase ReadPrefDatabase(const char *name, int *why = nullptr, PrefLineCounts *counts = nullptr) {
    RawText text;
    PrefLineCounts own;
    const int failed = AppendPrefFile(name, &text, 0, counts ? counts : &own);
    if (why) *why = failed;
    if (failed) return nullptr;
    CCharLocale cLocale;
    return XrmGetStringDatabase(text.Text());
}

// Why the preference file named after "-pref" is not used, for a line on
// standard error; empty when it is used or none was named.
char gPrefFileProblem[kFMaxPathText + 160];

// Keeps why the named preference file is not used: it cannot be read (why,
// a system error number or kNotRegularFile), or it holds lines of which none
// is a preference. A missing file is made by the first write.
void NotePrefFileProblem(const char *name, int why, const PrefLineCounts &counts) {
    const char *reason = nullptr;
    if (why == kNotRegularFile)
        reason = "Not a regular file";
    else if (why)
        reason = strerror(why);
    else if (counts.content > 0 && counts.preferences == 0)
        reason = "No preferences in it";
    if (!reason) return;
    snprintf(gPrefFileProblem, sizeof gPrefFileProblem, "Preference file '%s': %s; starting with the defaults%s.",
             name, reason, why == ENOENT ? " (the file is made when a preference is saved)" : "");
}

}  // namespace

/*
 * CfgInitWithAppFile --
 *     Opens the store (see CfgInit) with the preference file beside appFile,
 *     or beside the executable found by FAppCStr when appFile is null. Uses
 *     no memory of the memory manager; the files are read through the file
 *     door.
 * Returns the database; the user's preference file name is kept for writes
 * (none when it would not fit its buffer).
 */
CfgDatabase CfgInitWithAppFile(int32 argc, char **argv, const char *appFile) {
    std::lock_guard<std::recursive_mutex> lock(gStoreLock);
    XrmInitialize();
    if (gDatabase) XrmDestroyDatabase(gDatabase);
    gDatabase = nullptr;
    gPrefFile[0] = 0;
    gBackupMade = false;

    char base[kFMaxPathText];
    if (!PrefFileBaseName(base, int32(sizeof base))) base[0] = 0;

    const char *pref = nullptr;
    for (int32 i = 1; argv && i < argc; i++) {
        if (argv[i] && strcmp(argv[i], "-pref") == 0 && i + 1 < argc) pref = argv[++i];
    }
    int n;
    if (pref) {
        n = snprintf(gPrefFile, sizeof gPrefFile, "%s", pref);
    } else if (base[0]) {
        char home[kFMaxPathText];
        GetHomeDir(nullptr, home);
        n = snprintf(gPrefFile, sizeof gPrefFile, "%s/.%s", home, base);
    } else {
        n = 0;
    }
    // A name that does not fit is not cut to another file's name.
    if (n < 0 || size_t(n) >= sizeof gPrefFile) gPrefFile[0] = 0;
    gPrefFileProblem[0] = 0;
    if (gPrefFile[0]) {
        int why = 0;
        PrefLineCounts counts;
        gDatabase = ReadPrefDatabase(gPrefFile, &why, &counts);
        if (pref) NotePrefFileProblem(gPrefFile, why, counts);
    }

    char exe[kFMaxPathText];
    if (appFile) {
        n = snprintf(exe, sizeof exe, "%s", appFile);
        if (n < 0 || size_t(n) >= sizeof exe) exe[0] = 0;
    } else if (FAppCStr(exe) != mgNoErr) {
        exe[0] = 0;
    }
    char *slash = strrchr(exe, '/');
    if (slash && base[0] && size_t(slash + 1 - exe) + strlen(base) < sizeof exe) {
        strcpy(slash + 1, base);
        DBPrintf("checking %s", exe);
        // Keys of the user's file keep their values.
        if (XrmDatabase beside = ReadPrefDatabase(exe)) XrmCombineDatabase(beside, &gDatabase, False);
    }
    return gDatabase;
}

const char *CfgPrefFileProblem(void) { return gPrefFileProblem; }

extern "C" CfgDatabase CfgInit(int32 argc, char **argv) {
    CfgDatabase db = CfgInitWithAppFile(argc, argv, nullptr);
    // The user named a file the program cannot use: the run goes on with
    // the defaults, but not without a word.
    if (gPrefFileProblem[0]) {
        fprintf(stderr, "%s\n", gPrefFileProblem);
        fflush(stderr);
    }
    return db;
}

extern "C" MgErr CfgGetDefault(int32 t, ConstPStr key, void *out) {
    if (t < cfgTypeColor || t > cfgTypeFloat) return mgErrCfgBadType;
    if (!key || !out) return mgErrArg;

    std::lock_guard<std::recursive_mutex> lock(gStoreLock);
    char *text;
    int32 len;
    MgErr err = FetchValue(key, &text, &len);
    if (err) return err;

    FontSpec font;
    switch (t) {
        case cfgTypeColor: err = ParseColor(text, len, static_cast<int32 *>(out)); break;
        case cfgTypeRect: err = ParseRect(text, static_cast<Rect *>(out)); break;
        case cfgTypeString: err = ParseString(text, len, static_cast<UHandle *>(out)); break;
        case cfgTypeBool: err = ParseBool(text, len, static_cast<int32 *>(out)); break;
        case cfgTypeInt: err = ParseInt(text, len, static_cast<int32 *>(out)); break;
        case cfgTypePath: err = ParsePath(text, len, static_cast<FPath *>(out)); break;
        case cfgTypePathList: err = ParsePathList(text, len, static_cast<HObjList *>(out)); break;
        case cfgTypeFont: err = ParseFontText(text, len, &font); break;
        case cfgTypeStringList: err = ParseStringList(text, len, static_cast<CPStrHandle *>(out)); break;
        case cfgTypeFloat: err = ParseFloat(text, len, static_cast<float32 *>(out)); break;
    }
    if (gValueHandle && AZGetHandleSize(gValueHandle) > kValueHandleLimit)
        AZSetHandleSize(gValueHandle, kValueHandleSize);
    // The font services may read preferences themselves: the value buffers
    // are done with before they are called.
    if (!err && t == cfgTypeFont)
        *static_cast<int32 *>(out) = gPlatformHooks.newFont(font.name, font.size, font.style, font.weight);
    return err;
}
