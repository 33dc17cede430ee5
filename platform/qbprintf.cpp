// The system's printf engine (SPrintfv) and its front ends for C buffers,
// Pascal strings, long-string handles and C strings in handles. Numbers are
// written by the number formatter (NumToTextExt), so every numeric type can
// be printed; positional arguments are resolved in a first pass.
#include "platform/qbprintf.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbpath.h"
#include "platform/qbchar.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"

static const char kDBSource[] = "printf";

namespace {

constexpr int32 kMaxPositions = 10;
constexpr int32 kNumTextSize = 256;
constexpr int64 kMaxFieldNumber = INT32_MAX;

// What an argument is, as the positional table records it. The kind decides
// how the argument is read from the variable-argument list: every integer
// kind as an int, a double as a double, the pointer kinds as pointers.
enum ArgKind : int32 {
    kindUnused = 0,
    kindDouble = 10,
    kindInt32 = 3,
    kindInt = -1,
    kindPointer = -2,
    kindPointPtr = -3,
};

union ArgValue {
    int32 i;
    double d;
    const void *p;
};

// The arguments of one call: read in order from the list, or, once a
// positional format has been resolved, from the table.
struct Args {
    va_list list;
    bool positional = false;
    int32 kinds[kMaxPositions] = {};
    ArgValue values[kMaxPositions] = {};
};

ArgValue ReadArg(va_list &list, int32 kind) {
    ArgValue v;
    v.p = nullptr;
    switch (kind) {
        case kindDouble: v.d = va_arg(list, double); break;
        case kindInt32:
        case kindInt: v.i = va_arg(list, int); break;
        default: v.p = va_arg(list, const void *); break;
    }
    return v;
}

// Argument of a conversion: from the list in sequential formats, from the
// resolved table (position 1..10) in positional ones.
ArgValue FetchArg(Args &args, int32 position, int32 kind) {
    if (args.positional) return args.values[position - 1];
    return ReadArg(args.list, kind);
}

// Where the text goes. Characters beyond size are counted but not written;
// with out null everything is only counted.
struct Sink {
    char *out;
    int64 size;
    int64 length = 0;

    int64 Room() const { return out && length < size ? size - length : 0; }
    void Put(char c) {
        if (Room() > 0) out[length] = c;
        length++;
    }
    void Put(const void *bytes, int64 n) {
        if (n <= 0) return;
        int64 k = n < Room() ? n : Room();
        if (k > 0) memcpy(out + length, bytes, size_t(k));
        length += n;
    }
    void Pad(int64 n, char c) {
        if (n <= 0) return;
        int64 k = n < Room() ? n : Room();
        if (k > 0) memset(out + length, c, size_t(k));
        length += n;
    }
    int32 Result() const {
        int64 n = out && length > size ? size : length;
        return n > INT32_MAX ? INT32_MAX : int32(n);
    }
};

// One parsed conversion.
struct Conversion {
    bool hasPosition = false;
    int32 position = 0;  // 1-based when hasPosition
    bool left = false;
    char pad = ' ';
    int64 width = -1;      // -1: none
    int64 precision = -1;  // -1: none
    bool isLong = false;
    int32 numType = numNone;  // braced numeric type, numNone without braces
    bool typeFromArg = false;
    char letter = 0;
};

// Reads decimal digits at p, saturating at kMaxFieldNumber.
int64 ReadDecimal(const char *&p, const char *end) {
    int64 n = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        if (n > kMaxFieldNumber) n = kMaxFieldNumber;
    }
    return n;
}

// Numeric type code of the brace text of two characters, numNone when unknown.
int32 BracedType(char cls, char size) {
    static const char kSizes[] = "BWLQ";
    static const char kFloatSizes[] = "SDX";
    const char *s;
    switch (cls) {
        case 'i':
            s = strchr(kSizes, size);
            return size && s ? numInt8 + int32(s - kSizes) : numNone;
        case 'u':
            s = strchr(kSizes, size);
            return size && s ? numUInt8 + int32(s - kSizes) : numNone;
        case 'f':
            s = strchr(kFloatSizes, size);
            return size && s ? numFloat32 + int32(s - kFloatSizes) : numNone;
        case 'c':
            s = strchr(kFloatSizes, size);
            return size && s ? numComplex64 + int32(s - kFloatSizes) : numNone;
        default: return numNone;
    }
}

enum ParseResult { parsedOK, parsedTruncated, parsedBadBraces };

// Parses the conversion whose text starts at p (just behind the '%' and any
// decimal-point override) and leaves p behind its letter.
ParseResult ParseConversion(const char *&p, const char *end, Conversion &c) {
    const char *q = p;
    while (q < end && *q >= '0' && *q <= '9') q++;
    if (q > p && q < end && *q == '$') {
        const char *digits = p;
        c.hasPosition = true;
        c.position = int32(ReadDecimal(digits, q));
        p = q + 1;
    }
    if (p < end && *p == '-') {
        c.left = true;
        p++;
    }
    if (p < end && *p == '0') c.pad = '0';
    if (p < end && *p >= '0' && *p <= '9') c.width = ReadDecimal(p, end);
    if (p < end && *p == '.') {
        p++;
        c.precision = ReadDecimal(p, end);
    }
    if (p < end && *p == 'l') {
        c.isLong = true;
        p++;
    } else if (p < end && *p == '{') {
        p++;
        if (p >= end) return parsedBadBraces;
        if (*p == '*') {
            c.typeFromArg = true;
            p++;
        } else {
            if (end - p < 2) return parsedBadBraces;
            c.numType = BracedType(p[0], p[1]);
            if (!c.numType) return parsedBadBraces;
            p += 2;
        }
        if (p >= end) return parsedBadBraces;
        if (*p == '}') p++;
    }
    if (p >= end) return parsedTruncated;
    c.letter = *p++;
    return parsedOK;
}

bool IsIntegerLetter(char l) {
    switch (l) {
        case 'd': case 'u': case 'x': case 'o': case 'b': return true;
        default: return false;
    }
}
bool IsFloatLetter(char l) {
    switch (l) {
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': return true;
        default: return false;
    }
}
bool IsKnownLetter(char l) {
    if (IsIntegerLetter(l) || IsFloatLetter(l)) return true;
    switch (l) {
        case 'c': case 's': case 'p': case 'P': case 'H': case 'q': case 'Q': case 'r':
        case 'R': case 'z': return true;
        default: return false;
    }
}

int32 KindOf(const Conversion &c) {
    if (c.numType || c.typeFromArg) return kindPointer;
    if (IsIntegerLetter(c.letter) || c.letter == 'c') return c.isLong ? kindInt32 : kindInt;
    if (IsFloatLetter(c.letter)) return kindDouble;
    if (c.letter == 'q' || c.letter == 'Q') return kindPointPtr;
    return kindPointer;
}

// Formats one line of diagnostics with the engine itself (the diagnostic
// formats write 32-bit values as %ld) and hands it to DBPrintf.
void ReportLine(const char *fmt, int32 a = 0, int32 b = 0, int32 c = 0) {
    char line[128];
    SNPrintf(line, sizeof line, fmt, a, b, c);
    DBPrintf("%s", line);
}

// Writes a number's text with the width and pad of the conversion.
void EmitNumber(Sink &sink, const Conversion &c, const char *text, int32 len) {
    int64 fill = c.width - len;
    if (c.left) {
        sink.Put(text, len);
        sink.Pad(fill, ' ');
    } else if (c.pad == '0' && len > 0 && text[0] == '-') {
        sink.Put('-');
        sink.Pad(fill, '0');
        sink.Put(text + 1, len - 1);
    } else {
        sink.Pad(fill, c.pad);
        sink.Put(text, len);
    }
}

// Writes string characters: the precision limits how many are taken, the
// width is filled before them with the pad character or, left-justified,
// after them with blanks.
void EmitString(Sink &sink, const Conversion &c, const void *bytes, int64 len) {
    if (len < 0 || !bytes) len = 0;
    if (c.precision >= 0 && len > c.precision) len = c.precision;
    int64 fill = c.width - len;
    if (!c.left) sink.Pad(fill, c.pad);
    sink.Put(bytes, len);
    if (c.left) sink.Pad(fill, ' ');
}

// Writes a path's text, or the too-long text for a path longer than the
// text buffer of a conversion allows. Width and precision do not apply.
void EmitPath(Sink &sink, FPath path) {
    constexpr int32 kMaxPathText = 252;
    struct {
        int32 cnt;
        char str[kMaxPathText];
    } text;
    text.cnt = -1;
    if (!path || FPathToText(path, reinterpret_cast<LStrPtr>(&text)) != mgNoErr) text.cnt = 0;
    if (text.cnt > kMaxPathText) {
        sink.Put(gPathTooLongStr + 1, gPathTooLongStr[0]);
        return;
    }
    if (text.cnt > 0 && FPathToText(path, reinterpret_cast<LStrPtr>(&text)) != mgNoErr) text.cnt = 0;
    sink.Put(text.str, text.cnt);
}

// Significant digits of the scientific notation of e, E, g and G (and of f
// when the number is too long for fixed notation).
int32 ScientificDigits(const Conversion &c) {
    int64 d = 7;
    if (c.precision >= 0)
        d = c.precision + 1;
    else if (c.width > 6)
        d = c.width - 5;
    return d > 17 ? 17 : int32(d);
}

// Text of the number of numeric type `type` at num for the conversion.
int32 NumberText(const Conversion &c, int32 type, const void *num, char decPt,
                 char (&text)[kNumTextSize]) {
    int32 format;
    switch (c.letter) {
        case 'd': format = numFmtDecimal; break;
        case 'u': format = numFmtUDecimal; break;
        case 'x': format = numFmtHex; break;
        case 'o': format = numFmtOctal; break;
        case 'b': format = numFmtBinary; break;
        case 'f':
        case 'F': {
            int64 limit = c.width > 0 ? c.width - 1 : 18;
            if (FFmtOK(type, num, int32(limit))) {
                int64 digits = c.precision >= 0 ? c.precision : 6;
                format = -int32(digits > 63 ? 63 : digits);
            } else {
                format = ScientificDigits(c);
            }
            break;
        }
        default: format = ScientificDigits(c); break;
    }
    text[0] = 0;
    int32 len = NumToTextExt(num, type, format, text, kNumTextSize, decPt);
    return len < 0 ? 0 : len >= kNumTextSize ? kNumTextSize - 1 : len;
}

int32 Int16At(const void *p, int32 offset) {
    int16 v;
    memcpy(&v, static_cast<const uint8 *>(p) + offset, sizeof v);
    return v;
}

// "(h,v)" of the Point at p (v at offset 0, h at offset 2).
void EmitPoint(Sink &sink, const void *p) {
    if (!p) return;
    char num[16];
    sink.Put('(');
    sink.Put(num, NumToDecStr(Int16At(p, 2), num));
    sink.Put(',');
    sink.Put(num, NumToDecStr(Int16At(p, 0), num));
    sink.Put(')');
}

// "(top, left, bottom, right)" of the Rect at p.
void EmitRect(Sink &sink, const void *p) {
    if (!p) return;
    char num[16];
    sink.Put('(');
    for (int32 i = 0; i < 4; i++) {
        if (i) sink.Put(", ", 2);
        sink.Put(num, NumToDecStr(Int16At(p, 2 * i), num));
    }
    sink.Put(')');
}

// Formats one conversion whose argument kind is known to be right. Returns
// false when it cannot be formatted (a bad type code from {*}).
bool EmitConversion(Sink &sink, Args &args, const Conversion &c, char decPt) {
    int32 type = c.numType;
    if (c.typeFromArg) {
        // The code is the argument's low 16 bits, of which only the low
        // four are significant.
        type = (FetchArg(args, c.position, kindInt).i & 0xFFFF) & 0xF;
        if (type < numInt8 || type > numComplexExt) {
            FetchArg(args, c.position, kindPointer);
            return false;
        }
    }
    ArgValue arg = FetchArg(args, c.position, KindOf(c));
    char text[kNumTextSize];
    char l = c.letter;
    if (IsIntegerLetter(l) && !type) {
        // A plain int: its text directly, as the number formatter writes
        // an int32 in these notations.
        int32 len;
        switch (l) {
            case 'd': len = NumToDecStr(arg.i, text); break;
            case 'u': len = NumToUDecStr(uint32(arg.i), text); break;
            case 'x': len = NumToHexStr(uint32(arg.i), text); break;
            case 'o': len = NumToOctStr(uint32(arg.i), text); break;
            default: len = NumToBinStr(uint32(arg.i), text); break;
        }
        EmitNumber(sink, c, text, len);
        return true;
    }
    if (IsIntegerLetter(l) || IsFloatLetter(l)) {
        const void *num = &arg;
        if (type) {
            num = arg.p;
        } else {
            type = IsFloatLetter(l) ? numFloat64 : numInt32;
        }
        EmitNumber(sink, c, text, NumberText(c, type, num, decPt, text));
        return true;
    }
    switch (l) {
        case 'c': {
            uint32 v = uint32(type ? NumToLong(type, arg.p) : arg.i);
            if (c.width == 2 || c.width == 4) {
                int32 n = int32(c.width);
                for (int32 i = 0; i < n; i++) text[i] = char(v >> (8 * (n - 1 - i)));
                EmitString(sink, c, text, n);
            } else {
                sink.Put(char(v));
            }
            return true;
        }
        case 's': {
            const char *s = static_cast<const char *>(arg.p);
            int64 n = 0;
            if (s) n = c.precision >= 0 ? int64(strnlen(s, size_t(c.precision))) : int64(strlen(s));
            EmitString(sink, c, s, n);
            return true;
        }
        case 'p': {
            ConstPStr s = static_cast<ConstPStr>(arg.p);
            EmitString(sink, c, s ? s + 1 : nullptr, s ? s[0] : 0);
            return true;
        }
        case 'P': {
            const uint8 *s = static_cast<const uint8 *>(arg.p);
            int32 n = 0;
            if (s) memcpy(&n, s, sizeof n);
            EmitString(sink, c, s ? s + sizeof(int32) : nullptr, n);
            return true;
        }
        case 'H': {
            // An empty string may be a null handle.
            LStrHandle h = static_cast<LStrHandle>(const_cast<void *>(arg.p));
            bool empty = !h || !*h;
            EmitString(sink, c, empty ? nullptr : (*h)->str, empty ? 0 : (*h)->cnt);
            return true;
        }
        case 'Q':
            sink.Put("hv", 2);
            [[fallthrough]];
        case 'q': EmitPoint(sink, arg.p); return true;
        case 'R':
            sink.Put("tlbr", 4);
            [[fallthrough]];
        case 'r': EmitRect(sink, arg.p); return true;
        case 'z': EmitPath(sink, static_cast<FPath>(const_cast<void *>(arg.p))); return true;
        default: return false;
    }
}

enum class Mode { undecided, sequential, recording, positional };

// One pass over the format. In recording mode conversions only note the
// kinds of their positions; literal text is written in every mode. Returns
// false when formatting stopped at a fault in the format.
bool RunPass(Sink &sink, const char *fmt, const char *end, Args &args, Mode &mode) {
    char decPt = gDecimalPt;
    // With one byte to a character, literal text is copied in runs.
    bool singleByteChars = gPlatformHooks.nextChar == PlatformDefaultHooks().nextChar;
    const char *p = fmt;
    while (p < end) {
        if (*p == '\\') {
            sink.Put(char(ScanForBackslash(&p, end)));
            continue;
        }
        if (*p != '%' && singleByteChars) {
            const char *run = p;
            while (p < end && *p != '%' && *p != '\\') p++;
            sink.Put(run, p - run);
            continue;
        }
        if (*p != '%') {
            int32 offset = int32(p - fmt);
            // A character of several bytes is copied whole.
            int64 n = gPlatformHooks.nextChar(reinterpret_cast<const uint8 *>(fmt), offset, 0) - offset;
            if (n < 1) n = 1;
            if (n > end - p) n = end - p;
            sink.Put(p, n);
            p += n;
            continue;
        }
        const char *start = p++;
        if (p == end || *p == '%') {
            sink.Put('%');
            if (p < end) p++;
            continue;
        }
        // A letter or digit never starts a decimal-point override.
        uint8 next = uint8(*p);
        bool alnum = (next >= '0' && next <= '9') || ((next | 0x20) >= 'a' && (next | 0x20) <= 'z');
        if (!alnum && ScanForFormatDecPoint(&p, end, &decPt)) continue;

        Conversion c;
        ParseResult parsed = ParseConversion(p, end, c);
        if (parsed == parsedTruncated) {
            // The format ends before the conversion letter: the unfinished
            // conversion is written as it stands.
            sink.Put(start, end - start);
            return true;
        }
        if (parsed == parsedBadBraces) {
            DBAssert(kDBSource, __LINE__, "bad numeric type in format");
            return false;
        }
        if (!IsKnownLetter(c.letter)) {
            DBAssert(kDBSource, __LINE__, "unknown format conversion");
            return false;
        }
        bool hasPosition = c.hasPosition;
        if (mode == Mode::undecided) mode = hasPosition ? Mode::recording : Mode::sequential;
        if ((mode == Mode::sequential) == hasPosition) {
            ReportLine("Can't mix ANSI and %%n$ specifiers");
            DBAssert(kDBSource, __LINE__, "mixed positional format");
            return false;
        }
        if (hasPosition && (c.position < 1 || c.position > kMaxPositions)) {
            ReportLine("Positional parameter %ld out of range", c.position - 1);
            DBAssert(kDBSource, __LINE__, "bad format position");
            return false;
        }
        if (hasPosition && c.typeFromArg) {
            DBAssert(kDBSource, __LINE__, "{*} in positional format");
            return false;
        }
        if (mode == Mode::recording) {
            int32 kind = KindOf(c);
            int32 &slot = args.kinds[c.position - 1];
            if (slot != kindUnused && slot != kind) {
                ReportLine("Parameter %ld type info [%ld] redefined (was [%ld])", c.position - 1,
                           kind, slot);
                DBAssert(kDBSource, __LINE__, "format position redefined");
                return false;
            }
            slot = kind;
            continue;
        }
        if (!EmitConversion(sink, args, c, decPt)) {
            DBAssert(kDBSource, __LINE__, "bad numeric type argument");
            return false;
        }
    }
    return true;
}

// Reads the arguments of a recorded positional format, in position order.
// Returns false (after reporting) when the used positions leave a gap.
bool ResolvePositions(Args &args) {
    int32 used = 0;
    while (used < kMaxPositions && args.kinds[used] != kindUnused) used++;
    for (int32 i = used; i < kMaxPositions; i++) {
        if (args.kinds[i] != kindUnused) {
            ReportLine("Not all parameters between 1 and %ld specified", i);
            return false;
        }
    }
    for (int32 i = 0; i < used; i++) args.values[i] = ReadArg(args.list, args.kinds[i]);
    args.positional = true;
    return true;
}

int32 CLength(const char *s) {
    if (!s) return 0;
    size_t n = strlen(s);
    return n > size_t(INT32_MAX) ? INT32_MAX : int32(n);
}

// Formats into the C buffer buf of bufSize bytes and NUL-terminates; with
// buf null only measures.
int32 FormatToCBuffer(char *buf, int32 bufSize, const char *fmt, int32 fmtLen, va_list args) {
    if (!buf) return SPrintfv(nullptr, 0, fmt, fmtLen, args);
    if (bufSize <= 0) return 0;
    int32 n = SPrintfv(buf, bufSize - 1, fmt, fmtLen, args);
    buf[n] = 0;
    return n;
}

int32 FormatToPStr(PStr buf, const char *fmt, int32 fmtLen, va_list args) {
    if (!buf) return 0;
    int32 n = SPrintfv(reinterpret_cast<char *>(buf + 1), 255, fmt, fmtLen, args);
    buf[0] = uint8(n);
    return n;
}

}  // namespace

extern "C" int32 SPrintfv(char *out, int32 outSize, const char *fmt, int32 fmtLen,
                          va_list list) {
    if (!fmt || fmtLen <= 0) return 0;
    Sink sink{out, outSize < 0 ? 0 : outSize};
    Args args;
    va_copy(args.list, list);
    Mode mode = Mode::undecided;
    const char *end = fmt + fmtLen;
    bool ok = RunPass(sink, fmt, end, args, mode);
    if (ok && mode == Mode::recording) {
        if (!ResolvePositions(args)) {
            va_end(args.list);
            return 0;
        }
        mode = Mode::positional;
        sink.length = 0;
        RunPass(sink, fmt, end, args, mode);
    }
    va_end(args.list);
    return sink.Result();
}

extern "C" int32 SPrintf(char *buf, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int32 n = FormatToCBuffer(buf, INT32_MAX, fmt, CLength(fmt), args);
    va_end(args);
    return n;
}

extern "C" int32 SPrintfp(char *buf, ConstPStr fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int32 n = FormatToCBuffer(buf, INT32_MAX, reinterpret_cast<const char *>(PStrBuf(fmt)),
                              fmt ? PStrLen(fmt) : 0, args);
    va_end(args);
    return n;
}

int32 SNPrintf(char *buf, int32 bufSize, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int32 n = FormatToCBuffer(buf, bufSize, fmt, CLength(fmt), args);
    va_end(args);
    return n;
}

int32 SNPrintfp(char *buf, int32 bufSize, ConstPStr fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int32 n = FormatToCBuffer(buf, bufSize, reinterpret_cast<const char *>(PStrBuf(fmt)),
                              fmt ? PStrLen(fmt) : 0, args);
    va_end(args);
    return n;
}

namespace {

/*
 * MeasureThenFormat --
 *   The measuring front ends' common step: measures the text, asks place for
 *   a destination of that many characters (place returns null when it cannot
 *   give one) and formats into it; a second length that differs from the
 *   measured one is a broken invariant.
 * Returns the length, or -1 when place gave no destination.
 */
template <typename Place>
int32 MeasureThenFormat(const char *fmt, va_list args, Place place) {
    int32 fmtLen = CLength(fmt);
    int32 len = SPrintfv(nullptr, 0, fmt, fmtLen, args);
    char *out = place(len);
    if (!out) return -1;
    int32 n = SPrintfv(out, len, fmt, fmtLen, args);
    QB_ASSERT(n == len);
    return n;
}

}  // namespace

extern "C" int32 FPrintf(File fd, const char *fmt, ...) {
    UPtr text = nullptr;
    va_list args;
    va_start(args, fmt);
    int32 n = MeasureThenFormat(fmt, args, [&](int32 len) {
        text = DSNewPtr(len);
        return reinterpret_cast<char *>(text);
    });
    va_end(args);
    if (n < 0) return -1;
    int32 actual = 0;
    MgErr err = n > 0 ? FMWrite(fd, n, &actual, text) : mgNoErr;
    DSDisposePtr(text);
    return (err != mgNoErr || actual != n) ? -1 : n;
}

extern "C" int32 PPrintf(PStr buf, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int32 n = FormatToPStr(buf, fmt, CLength(fmt), args);
    va_end(args);
    return n;
}

extern "C" int32 PPrintfv(PStr buf, const char *fmt, va_list args) {
    return FormatToPStr(buf, fmt, CLength(fmt), args);
}

extern "C" int32 PPrintfp(PStr buf, ConstPStr fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int32 n = FormatToPStr(buf, reinterpret_cast<const char *>(PStrBuf(fmt)),
                           fmt ? PStrLen(fmt) : 0, args);
    va_end(args);
    return n;
}

/*
 * LStrPrintf --
 *   Measures the text, sizes the DS handle to hold it as an LStr, formats it
 *   behind the length word and stores the length. On a memory error the
 *   handle is left as it was.
 */
extern "C" MgErr LStrPrintf(LStrHandle h, const char *fmt, ...) {
    MgErr err = mgNoErr;
    va_list args;
    va_start(args, fmt);
    int32 n = MeasureThenFormat(fmt, args, [&](int32 len) -> char * {
        err = int64(len) + 4 > INT32_MAX ? mgErrMemFull
                                         : DSSetHandleSize(reinterpret_cast<UHandle>(h), len + 4);
        return err ? nullptr : reinterpret_cast<char *>((*h)->str);
    });
    va_end(args);
    if (n >= 0) (*h)->cnt = n;
    return err;
}

/*
 * LStrAppendPrintf --
 *   Grows the LStr in the AZ handle by the formatted text and appends it. On
 *   a memory error the handle is left as it was.
 */
extern "C" MgErr LStrAppendPrintf(LStrHandle h, const char *fmt, ...) {
    MgErr err = AZCheckHandle(h);
    if (err) return err;
    // The text goes behind the old count, which must lie in the handle and
    // not be negative, or the text would land outside the string.
    if (AZGetHandleSize(reinterpret_cast<UHandle>(h)) < int32(sizeof(int32)) || (*h)->cnt < 0)
        return mgErrArg;
    int32 old = (*h)->cnt;
    va_list args;
    va_start(args, fmt);
    int32 n = MeasureThenFormat(fmt, args, [&](int32 len) -> char * {
        int64 size = int64(old) + len + 4;
        err = size > INT32_MAX ? mgErrMemFull : AZSetHandleSize(reinterpret_cast<UHandle>(h), int32(size));
        return err ? nullptr : reinterpret_cast<char *>((*h)->str) + old;
    });
    va_end(args);
    if (n >= 0) (*h)->cnt = old + n;
    return err;
}

/*
 * HPrintf --
 *   Formats into an AZ handle as a NUL-terminated C string: h is resized to
 *   the length + 1 (or, when null, a new handle is made). Returns the handle;
 *   h unchanged and unformatted when it cannot be resized, null when a new
 *   handle cannot be made.
 */
extern "C" UHandle HPrintf(UHandle h, const char *fmt, ...) {
    UHandle target = nullptr;
    va_list args;
    va_start(args, fmt);
    int32 n = MeasureThenFormat(fmt, args, [&](int32 len) -> char * {
        if (len == INT32_MAX) return nullptr;
        if (!h)
            target = AZNewHandle(len + 1);
        else if (!AZSetHandleSize(h, len + 1))
            target = h;
        return target ? reinterpret_cast<char *>(*target) : nullptr;
    });
    va_end(args);
    if (n >= 0) (*target)[n] = 0;
    return h ? h : target;
}

extern "C" int32 TPrintf(const char *, ...) { return 0; }

extern "C" bool ScanForFormatDecPoint(const char **cursor, const char *end, char *decPt) {
    const char *p = *cursor;
    if (!p || p >= end || *p == '[' || *p == '%') return false;
    if (*p == ';') {
        *decPt = gDecimalPt;
        *cursor = p + 1;
        return true;
    }
    int32 ch = ScanForBackslash(&p, end);
    if (!IsPunct(ch) || p >= end || *p != ';') return false;
    *decPt = char(ch);
    *cursor = p + 1;
    return true;
}

namespace {

// Digits before (or zeros behind) the decimal point, less one: |trunc(log10 |x|)|.
double Magnitude(double x) { return std::fabs(std::trunc(std::log10(std::fabs(x)))); }

}  // namespace

/*
 * FFmtOK --
 *   Estimates whether the number at num is short enough for fixed notation
 *   within limit characters. A complex number counts its imaginary part
 *   (with the " +" and "i" overhead) on top of its real part. Infinities of
 *   the extended types never fit (finite extended values beyond the range of
 *   a double arrive here as infinities).
 */
extern "C" bool FFmtOK(int32 code, const void *num, int32 limit) {
    if (!num) return true;
    int32 type = code & 0xF;
    double count = 0;
    if (type >= numComplex64 && type <= numComplexExt) {
        int32 part = type - 3;
        double im = NumToDouble(part, static_cast<const uint8 *>(num) + NumSize(part));
        count = im < 0 ? 5 : 4;
        if (im == 0) {
            count += 1;
        } else if (std::isinf(im)) {
            return part != numFloatExt && limit >= 3;
        } else if (!std::isnan(im)) {
            count += Magnitude(im);
        }
        type = part;
    }
    double x = NumToDouble(type, num);
    if (x < 0) count += 1;
    if (x == 0) return count + 1 <= limit;
    if (std::isinf(x)) return type != numFloatExt && limit >= 3;
    if (std::isnan(x)) return limit >= 3;
    // Settled by the binary exponent where that leaves no doubt.
    if (const int32 bound = FixedDigitsBound(x); bound && count + bound <= limit) return true;
    return count + Magnitude(x) <= limit;
}
