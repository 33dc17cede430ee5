// Number parsing: the scanner that finds the extent of a number, the readers
// of float text, the cursor parsers of the integer bases with their
// saturation rules, and TextToNumExt, which picks among them by type and
// notation. Texts are counted and may hold anything; nothing beyond their
// length is read.

#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <limits>
#include <memory>
#include <new>
#include <system_error>

#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/numtext_internal.h"
#include "platform/qbchar.h"
#include "platform/qbdebug.h"
#include "platform/qbsupport.h"
#include "platform/qbtime.h"

static const char kDBSource[] = "numtext_parse";

namespace {

using namespace numtextimpl;

bool Is64BitType(int32 t) { return t == numInt64 || t == numUInt64; }
// Types whose decimal text saturates at the signed limits. A float
// destination receives the parse result as an int32, so it counts as signed.
bool IsSignedDest(int32 t) { return (t >= numInt8 && t <= numInt64) || t >= numFloat32; }

bool IsBlank(uint8 c) { return c == ' ' || c == '\t'; }
bool IsDecDigit(uint8 c) { return c >= '0' && c <= '9'; }

const uint8 *SkipBlanks(const uint8 *p, const uint8 *end) {
    while (p < end && IsBlank(*p)) p++;
    return p;
}

// The three-letter word at p, case ignored (word in lower case).
bool MatchWord(const uint8 *p, const uint8 *end, const char *word) {
    for (int32 i = 0; i < 3; i++)
        if (p + i >= end || (p[i] | 0x20) != static_cast<uint8>(word[i])) return false;
    return true;
}

// The end of the number that starts at p (after blanks), or null when none
// starts there; see ScanNumExt.
const uint8 *ScanNumber(const uint8 *p, const uint8 *end, char decPt) {
    p = SkipBlanks(p, end);
    bool sign = false;
    if (p < end && (*p == '+' || *p == '-')) {
        sign = true;
        p = SkipBlanks(p + 1, end);
    }
    if (MatchWord(p, end, "inf")) return p + 3;
    if (MatchWord(p, end, "nan")) return sign ? nullptr : p + 3;
    int32 digits = 0;
    while (p < end && IsDecDigit(*p)) p++, digits++;
    if (p < end && *p == static_cast<uint8>(decPt)) {
        const uint8 *q = p + 1;
        while (q < end && IsDecDigit(*q)) q++, digits++;
        if (digits == 0) return nullptr;
        p = q;
    }
    if (digits == 0) return nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const uint8 *q = SkipBlanks(p + 1, end);
        if (q < end && (*q == '+' || *q == '-')) q = SkipBlanks(q + 1, end);
        if (q < end && IsDecDigit(*q)) {
            while (q < end && IsDecDigit(*q)) q++;
            p = q;
        }
    }
    return p;
}

// The C locale, so that the C library's readers take '.' whatever the
// process locale is; made once.
locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Reads the number text [p, end), which ScanNumber accepted, as the float
// type t (numFloat32, numFloat64 or numFloatExt) into dest, rounded once to
// nearest. The text is copied without its blanks and its '+' sign and with
// decPt made '.', so that every form the scanner accepts (blanks after the
// sign and inside the exponent included) reads whole. float32 and float64
// are read by the exact, locale-free std::from_chars; what it refuses or
// finds out of range (overflow to infinity, underflow towards zero) goes to
// the C library's reader, which gives the rounded or infinite value. Stores
// 0 when no buffer can be had.
void ReadFloat(const uint8 *p, const uint8 *end, char decPt, int32 t, void *dest) {
    if (decPt == '.' && (t == numFloat32 || t == numFloat64)) {
        // Most number text is already in the reader's form: read in place
        // when the reader takes all of it (no blanks, no '+' sign).
        const char *first = reinterpret_cast<const char *>(p);
        const char *last = reinterpret_cast<const char *>(end);
        float32 f;
        float64 d;
        std::from_chars_result r = t == numFloat32 ? std::from_chars(first, last, f)
                                                   : std::from_chars(first, last, d);
        if (r.ec == std::errc() && r.ptr == last) {
            if (t == numFloat32)
                StoreNum(dest, f);
            else
                StoreNum(dest, d);
            return;
        }
    }
    char local[64];
    std::unique_ptr<char[]> heap;
    char *text = local;
    size_t len = static_cast<size_t>(end - p);
    if (len >= sizeof local) {
        heap.reset(new (std::nothrow) char[len + 1]);
        text = heap.get();
    }
    if (!text) {
        memset(dest, 0, NumSize(t));
        return;
    }
    size_t n = 0;
    for (; p < end; p++) {
        uint8 c = *p;
        if (IsBlank(c) || (c == '+' && n == 0)) continue;
        text[n++] = c == static_cast<uint8>(decPt) ? '.' : static_cast<char>(c);
    }
    text[n] = 0;
    if (t == numFloat32 || t == numFloat64) {
        float32 f;
        float64 d;
        std::from_chars_result r = t == numFloat32 ? std::from_chars(text, text + n, f)
                                                   : std::from_chars(text, text + n, d);
        if (r.ec == std::errc() && r.ptr == text + n) {
            if (t == numFloat32)
                StoreNum(dest, f);
            else
                StoreNum(dest, d);
            return;
        }
    }
    locale_t loc = CLocale();
    if (!loc) {
        memset(dest, 0, NumSize(t));
        return;
    }
    switch (t) {
    case numFloat32: StoreNum(dest, strtof_l(text, nullptr, loc)); break;
    case numFloat64: StoreNum(dest, strtod_l(text, nullptr, loc)); break;
    default: StoreExt(dest, strtof128_l(text, nullptr, loc)); break;
    }
}

floatExt ReadExt(const uint8 *p, const uint8 *end, char decPt) {
    floatExt x;
    ReadFloat(p, end, decPt, numFloatExt, &x);
    return x;
}

// Stores the number text [p, end) as type t: floats read in their own
// precision, complex types as the real part with a zero imaginary part,
// integers rounded to nearest and saturated.
void StoreNumberText(const uint8 *p, const uint8 *end, char decPt, int32 t, void *dest) {
    if (IsFloatType(t)) {
        ReadFloat(p, end, decPt, t, dest);
    } else if (IsComplexType(t)) {
        int32 part = t - 3;
        memset(dest, 0, NumSize(t));
        ReadFloat(p, end, decPt, part, dest);
    } else if (t == numInt64) {
        StoreNum(dest, RoundToInt<int64>(ReadExt(p, end, decPt)));
    } else if (t == numUInt64) {
        StoreNum(dest, RoundToInt<uint64>(ReadExt(p, end, decPt)));
    } else if (t != numNone) {
        floatExt x = ReadExt(p, end, decPt);
        ConvertNum(numFloatExt, &x, t, dest);
    }
}

void StoreZero(int32 t, void *dest) {
    if (t > numNone) memset(dest, 0, NumSize(t));
}

// ---- Integers ----

enum IntSyntax { kSigned, kUnsigned, kBitPattern };

// Digits read at a cursor: their magnitude, accumulated until it would pass
// limit (further digits are consumed but not added), and where they end.
struct IntDigits {
    bool found;
    bool negative;
    bool overflow;
    uint64 magnitude;
    const uint8 *end;
};

// The value of the digit c in radix Radix, or Radix or more when c is none.
template <uint32 Radix>
uint32 DigitIn(uint8 c) {
    uint32 d = uint32(c) - '0';
    if constexpr (Radix == 16) {
        if (d >= 10) {
            uint32 letter = uint32(c | 0x20) - 'a';
            d = letter < 6 ? letter + 10 : Radix;
        }
    }
    return d;
}

// Digits that cannot pass any accumulation limit (every limit is at least
// 2^32 - 1), so that they are added without overflow checks.
template <uint32 Radix>
constexpr int32 kUncheckedDigits = Radix == 10 ? 9 : Radix == 16 ? 8 : Radix == 8 ? 10 : 32;

template <uint32 Radix>
IntDigits ReadDigitsIn(const uint8 *start, const uint8 *end, bool allowSign, uint64 limit) {
    IntDigits r{false, false, false, 0, start};
    const uint8 *p = SkipBlanks(start, end);
    if (allowSign && p < end && (*p == '-' || *p == '+')) r.negative = *p++ == '-';
    const uint8 *first = p;
    const uint8 *uncheckedEnd = end - p > kUncheckedDigits<Radix> ? p + kUncheckedDigits<Radix> : end;
    uint64 m = 0;
    uint32 d;
    while (p < uncheckedEnd && (d = DigitIn<Radix>(*p)) < Radix) {
        m = m * Radix + d;
        p++;
    }
    if (p == uncheckedEnd) {
        for (; p < end && (d = DigitIn<Radix>(*p)) < Radix; p++) {
            if (r.overflow) continue;
            // m * Radix + d > limit, without a division per digit.
            uint64 next;
            if (__builtin_mul_overflow(m, uint64(Radix), &next) ||
                __builtin_add_overflow(next, uint64(d), &next) || next > limit)
                r.overflow = true;
            else
                m = next;
        }
    }
    if (p == first) return IntDigits{false, false, false, 0, start};
    r.found = true;
    r.magnitude = m;
    r.end = p;
    return r;
}

// Reads an optional sign (when allowSign) and digits of radix 2, 8, 10 or 16
// after blanks, accumulating until the value would pass limit (at least
// 2^32 - 1); further digits are consumed but not added.
IntDigits ReadIntDigits(const uint8 *start, int32 len, uint32 radix, bool allowSign,
                        uint64 limit) {
    if (!start || len <= 0) return IntDigits{false, false, false, 0, start};
    const uint8 *end = start + len;
    switch (radix) {
    case 16: return ReadDigitsIn<16>(start, end, allowSign, limit);
    case 8: return ReadDigitsIn<8>(start, end, allowSign, limit);
    case 2: return ReadDigitsIn<2>(start, end, allowSign, limit);
    default: return ReadDigitsIn<10>(start, end, allowSign, limit);
    }
}

uint32 RadixOf(IntSyntax syntax, int32 format) {
    if (syntax != kBitPattern) return 10;
    return format == numFmtHex ? 16 : format == numFmtOctal ? 8 : 2;
}

// The largest value a saturated result may take: of 64 bits (wide) or 32,
// signed or unsigned.
uint64 SaturationLimit(bool wide, bool signedDest) {
    if (wide)
        return signedDest ? uint64(std::numeric_limits<int64>::max())
                          : std::numeric_limits<uint64>::max();
    return signedDest ? uint64(std::numeric_limits<int32>::max())
                      : uint64(std::numeric_limits<uint32>::max());
}

// The value of digits read for destination t as a 64-bit-wide result:
// limited to the 32-bit rules (wide false) or, for 64-bit destinations, to
// their own range (wide true). See the saturation rules at DecStrToNum.
int64 SaturateDecimal(const IntDigits &r, int32 t, bool wide, bool signedText) {
    bool signedDest = IsSignedDest(t) && signedText;
    uint64 max = SaturationLimit(wide, signedDest);
    if (r.negative) {
        // A negative number for an unsigned destination is below its range.
        if (!signedDest) return 0;
        if (r.overflow || r.magnitude > max) return -static_cast<int64>(max) - 1;
        return -static_cast<int64>(r.magnitude);
    }
    uint64 v = r.overflow || r.magnitude > max ? max : r.magnitude;
    return static_cast<int64>(v);
}

// The bit pattern read for destination t; '-' negates it (modulo the width).
uint64 SaturatePattern(const IntDigits &r, int32 t, bool wide) {
    bool signedDest = t >= numInt8 && t <= numInt64;
    return r.overflow ? SaturationLimit(wide, signedDest) : r.magnitude;
}

// The 32-bit cursor parsers' common work.
int32 CursorParse(const uint8 **cursor, int32 len, int32 type, IntSyntax syntax, int32 format) {
    if (!cursor) return 0;
    int32 t = BaseType(type);
    uint32 radix = RadixOf(syntax, format);
    IntDigits r = ReadIntDigits(*cursor, len, radix, syntax != kUnsigned,
                                std::numeric_limits<uint32>::max());
    if (!r.found) return 0;
    *cursor = r.end;
    if (syntax == kBitPattern) {
        int32 v = static_cast<int32>(static_cast<uint32>(SaturatePattern(r, t, false)));
        v = CheckForSmallerInts(v, t, 1, 0);
        return r.negative ? static_cast<int32>(0u - static_cast<uint32>(v)) : v;
    }
    // UDecStrToNum into a float destination gives a uint32.
    bool signedText = !(syntax == kUnsigned && (IsFloatType(t) || IsComplexType(t)));
    int32 v = static_cast<int32>(static_cast<uint32>(SaturateDecimal(r, t, false, signedText)));
    return CheckForSmallerInts(v, t, 0, syntax == kSigned);
}

// The most common integer parse, signed decimal text into an int32 or
// uint32, in one pass: what DecStrToNum reads and stores for these types
// (saturated at the limits of the type, a negative number giving 0 for
// uint32). True when a digit was read and only blanks follow; without a
// digit nothing is stored.
bool SignedDecimalToInt32(const uint8 *text, const uint8 *end, bool signedDest, void *dest) {
    const uint8 *p = SkipBlanks(text, end);
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const uint8 *first = p;
    // Nine digits fit 32 bits unchecked. Once past 32 bits the value is past
    // every limit, so it stops growing there (and cannot wrap); further
    // digits are consumed.
    const uint8 *unchecked = end - p > 9 ? p + 9 : end;
    uint32 low = 0;
    for (uint32 d; p < unchecked && (d = uint32(*p - '0')) < 10; p++) low = low * 10 + d;
    if (p == first) return false;
    uint64 m = low;
    if (p == unchecked)
        for (uint32 d; p < end && (d = uint32(*p - '0')) < 10; p++)
            if (m <= 0xFFFFFFFFu) m = m * 10 + d;
    uint32 v;
    if (signedDest) {
        constexpr uint64 kMax = uint64(std::numeric_limits<int32>::max());
        if (negative)
            v = m > kMax ? 0x80000000u : 0u - static_cast<uint32>(m);
        else
            v = m > kMax ? static_cast<uint32>(kMax) : static_cast<uint32>(m);
    } else {
        v = negative ? 0 : m > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32>(m);
    }
    StoreNum(dest, v);
    return SkipBlanks(p, end) == end;
}

// Reads number text that std::from_chars takes whole, as the general path
// would read it: blanks, an optional '-', digits with at most one '.' (at
// least one digit), an optional exponent without blanks inside it, and
// blanks. The scanner accepts exactly that much of such a text and the
// general reader hands the same characters to std::from_chars. Stores the
// value and returns true; false, with nothing stored, for any other text
// (another form, a value out of range, trailing characters), which the
// general path then reads.
bool PlainTextToFloat(const uint8 *text, const uint8 *end, int32 t, void *dest) {
    const uint8 *p = SkipBlanks(text, end);
    const uint8 *q = p < end && *p == '-' ? p + 1 : p;
    if (q == end || !(IsDecDigit(*q) || *q == '.')) return false;
    while (IsBlank(end[-1])) end--;
    const char *first = reinterpret_cast<const char *>(p);
    const char *last = reinterpret_cast<const char *>(end);
    if (t == numFloat64) {
        float64 d;
        std::from_chars_result r = std::from_chars(first, last, d);
        if (r.ec != std::errc() || r.ptr != last) return false;
        StoreNum(dest, d);
    } else {
        float32 f;
        std::from_chars_result r = std::from_chars(first, last, f);
        if (r.ec != std::errc() || r.ptr != last) return false;
        StoreNum(dest, f);
    }
    return true;
}

IntSyntax SyntaxOfFormat(int32 format) {
    switch (format) {
    case numFmtUDecimal: return kUnsigned;
    case numFmtHex:
    case numFmtOctal:
    case numFmtBinary: return kBitPattern;
    default: return kSigned;
    }
}

// ---- Complex numbers ----

void StoreComplexNaN(int32 t, void *dest) {
    uint8 *d = static_cast<uint8 *>(dest);
    switch (t) {
    case numComplex64:
        StoreNum(d, __builtin_nanf("")), StoreNum(d + 4, __builtin_nanf(""));
        break;
    case numComplex128:
        StoreNum(d, __builtin_nan("")), StoreNum(d + 8, __builtin_nan(""));
        break;
    default: {
        floatExt nan = ExtFromBits(0x7FFF800000000000ull, 0);
        StoreExt(d, nan), StoreExt(d + 16, nan);
        break;
    }
    }
}

// a + bi, a + 0i, 0 + ai, or a at angle b (see TextToNumExt).
bool ParseComplex(const uint8 *text, const uint8 *end, int32 t, void *dest, char decPt) {
    int32 part = t - 3;
    uint8 *re = static_cast<uint8 *>(dest);
    uint8 *im = re + NumSize(part);
    const uint8 *aEnd = ScanNumber(text, end, decPt);
    if (!aEnd) {
        StoreComplexNaN(t, dest);
        return false;
    }
    StoreNumberText(text, aEnd, decPt, t, dest);  // a + 0i until more is read
    const uint8 *p = SkipBlanks(aEnd, end);
    if (p == end) return true;
    if (*p == 'i') {
        StoreZero(part, re);
        ReadFloat(text, aEnd, decPt, part, im);
        return SkipBlanks(p + 1, end) == end;
    }
    bool polar = MatchWord(p, end, "arg");
    if (polar) p = SkipBlanks(p + 3, end);
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const uint8 *bStart = p;
    const uint8 *bEnd = ScanNumber(bStart, end, decPt);
    if (!bEnd) return false;
    if (polar) {
        if (part == numFloatExt) {
            floatExt r = ReadExt(text, aEnd, decPt), angle = ReadExt(bStart, bEnd, decPt);
            if (negative) angle = -angle;
            ComplexPToRl(&r, &angle);
            StoreExt(re, r), StoreExt(im, angle);
        } else {
            float64 r, angle;
            ReadFloat(text, aEnd, decPt, numFloat64, &r);
            ReadFloat(bStart, bEnd, decPt, numFloat64, &angle);
            if (negative) angle = -angle;
            ComplexPToR(&r, &angle);
            ConvertNum(numFloat64, &r, part, re);
            ConvertNum(numFloat64, &angle, part, im);
        }
        return SkipBlanks(bEnd, end) == end;
    }
    if (bEnd == end || *bEnd != 'i') return false;
    ReadFloat(bStart, bEnd, decPt, part, im);
    if (negative) {
        // Negating the stored value flips the sign bit, as -b would.
        int32 size = NumSize(part);
        im[size - 1] ^= 0x80;
    }
    return SkipBlanks(bEnd + 1, end) == end;
}

// IntStrToNum for every case but signed decimal text into 32 bits; kept out
// of line so that the common case stays small.
[[gnu::noinline]] bool OtherIntStrToNum(const uint8 *text, int32 len, int32 t, void *dest,
                                        int32 format) {
    const uint8 *end = text + len;
    IntSyntax syntax = SyntaxOfFormat(format);
    if (Is64BitType(t)) {
        // 64-bit destinations are read in their full width.
        IntDigits r = ReadIntDigits(text, len, RadixOf(syntax, format), syntax != kUnsigned,
                                    std::numeric_limits<uint64>::max());
        if (!r.found) return false;
        uint64 v;
        if (syntax == kBitPattern) {
            v = SaturatePattern(r, t, true);
            if (r.negative) v = 0 - v;
        } else {
            v = static_cast<uint64>(SaturateDecimal(r, t, true, true));
        }
        StoreNum(dest, v);
        return SkipBlanks(r.end, end) == end;
    }
    const uint8 *cursor = text;
    int32 v = CursorParse(&cursor, len, t, syntax, format);
    if (cursor == text) return false;
    switch (t) {
    case numNone: break;
    case numInt8:
    case numUInt8: StoreNum(dest, static_cast<uint8>(v)); break;
    case numInt16:
    case numUInt16: StoreNum(dest, static_cast<uint16>(v)); break;
    case numInt32:
    case numUInt32: StoreNum(dest, v); break;
    default:
        if (syntax == kUnsigned)
            ConvertNum(numUInt32, &v, t, dest);
        else
            ConvertNum(numInt32, &v, t, dest);
        break;
    }
    return SkipBlanks(cursor, end) == end;
}

}  // namespace

extern "C" {

const uint8 *ScanNumExt(const uint8 *text, int32 len, char decPt) {
    if (!text || len <= 0) return text;
    const uint8 *end = ScanNumber(text, text + len, decPt);
    return end ? end : text;
}

const uint8 *ScanNum(const uint8 *text, int32 len) { return ScanNumExt(text, len, gDecimalPt); }

floatExt TextToExtended(const uint8 *text, int32 len, char decPt) {
    if (!text || len <= 0) return 0;
    const uint8 *end = ScanNumber(text, text + len, decPt);
    if (!end) return 0;
    return ReadExt(text, end, decPt);
}

int32 CheckForSmallerInts(int32 value, int32 type, int32 bitPattern, int32 clampNegative) {
    switch (BaseType(type)) {
    case numInt8:
        if (bitPattern) return value >= 0 && value <= 255 ? value : 127;
        return Pin(value, -128, 127);
    case numInt16:
        if (bitPattern) return value >= 0 && value <= 65535 ? value : 32767;
        return Pin(value, -32768, 32767);
    case numUInt8:
        if (!bitPattern && clampNegative) return Pin(value, 0, 255);
        return static_cast<uint32>(value) > 255 ? 255 : value;
    case numUInt16:
        if (!bitPattern && clampNegative) return Pin(value, 0, 65535);
        return static_cast<uint32>(value) > 65535 ? 65535 : value;
    default: return value;
    }
}

int32 DecStrToNum(const uint8 **cursor, int32 len, int32 type) {
    return CursorParse(cursor, len, type, kSigned, numFmtDecimal);
}
int32 UDecStrToNum(const uint8 **cursor, int32 len, int32 type) {
    return CursorParse(cursor, len, type, kUnsigned, numFmtUDecimal);
}
int32 HexStrToNum(const uint8 **cursor, int32 len, int32 type) {
    return CursorParse(cursor, len, type, kBitPattern, numFmtHex);
}
int32 OctStrToNum(const uint8 **cursor, int32 len, int32 type) {
    return CursorParse(cursor, len, type, kBitPattern, numFmtOctal);
}
int32 BinStrToNum(const uint8 **cursor, int32 len, int32 type) {
    return CursorParse(cursor, len, type, kBitPattern, numFmtBinary);
}

bool IntStrToNum(const uint8 *text, int32 len, int32 type, void *dest, int32 format) {
    int32 t = BaseType(type);
    if (!text || len <= 0 || t < 0) return false;
    if ((t == numInt32 || t == numUInt32) && SyntaxOfFormat(format) == kSigned)
        return SignedDecimalToInt32(text, text + len, t == numInt32, dest);
    return OtherIntStrToNum(text, len, t, dest, format);
}


bool SciStrToNum(const uint8 **cursor, int32 len, int32 type, void *dest, char decPt) {
    int32 t = BaseType(type);
    if (!cursor || t < 0) return false;
    const uint8 *text = *cursor;
    const uint8 *end = text && len > 0 ? ScanNumber(text, text + len, decPt) : nullptr;
    if (!end) {
        StoreZero(t, dest);
        return false;
    }
    StoreNumberText(text, end, decPt, t, dest);
    *cursor = end;
    return true;
}

bool RTSciStrToNum(const uint8 **cursor, int32 len, int32 useSystemPt, int32 type, void *dest) {
    return SciStrToNum(cursor, len, type, dest, useSystemPt ? gDecimalPt : '.');
}

}  // extern "C"

namespace numtextimpl {

bool TextToNumGeneral(const uint8 *text, int32 len, int32 type, void *dest, int32 format,
                      int32 baseType, const void *basePtr, char decPt) {
    int32 t = BaseType(type);
    if (t < 0) {
        DBAssert(kDBSource, __LINE__, "TextToNumExt: bad numeric type");
        return false;
    }
    if (!text || len < 0) len = 0;
    const uint8 *end = text + len;
    bool complex = IsComplexType(t);
    if (!complex && t != numNone) {
        if (format >= numFmtRelTimeMin && format <= numFmtRelTimeMax)
            return RelTimeStrToNum(text, len, t, dest, decPt);
        if (format >= numFmtTimeStampMin && format <= numFmtTimeStampMax)
            return TimeStampStrToNum(text, len, t, dest, format, baseType, basePtr, decPt);
    }
    if (complex) return ParseComplex(text, end, t, dest, decPt);
    if (t == numNone || IsIntegerType(t) || (format >= numFmtDecimal && format <= numFmtBinary))
        return IntStrToNum(text, len, t, dest, format);
    const uint8 *numEnd = len > 0 ? ScanNumber(text, end, decPt) : nullptr;
    if (!numEnd) {
        StoreZero(t, dest);
        return false;
    }
    ReadFloat(text, numEnd, decPt, t, dest);
    return SkipBlanks(numEnd, end) == end;
}

}  // namespace numtextimpl

namespace {

// Number text in std::from_chars's own form into float32 and float64 in
// one pass; anything else through the general path.
[[gnu::noinline]] bool FastOrGeneralTextToNum(const uint8 *text, int32 len, int32 type, void *dest,
                                              int32 format, int32 baseType, const void *basePtr,
                                              char decPt) {
    int32 t = BaseType(type);
    if ((t == numFloat64 || t == numFloat32) && text && len > 0 && format < numFmtDecimal &&
        decPt == '.' && PlainTextToFloat(text, text + len, t, dest))
        return true;
    return TextToNumGeneral(text, len, type, dest, format, baseType, basePtr, decPt);
}

}  // namespace

extern "C" {

bool TextToNumExt(const uint8 *text, int32 len, int32 type, void *dest, int32 format,
                  int32 baseType, const void *basePtr, char decPt) {
    // The commonest case first, without a call: decimal text into 32-bit
    // integers.
    int32 t = BaseType(type);
    if ((t == numInt32 || t == numUInt32) && text && len > 0 && format <= numFmtDecimal)
        return SignedDecimalToInt32(text, text + len, t == numInt32, dest);
    return FastOrGeneralTextToNum(text, len, type, dest, format, baseType, basePtr, decPt);
}

bool TextToNum(const uint8 *text, int32 len, int32 type, void *dest, int32 format,
               int32 baseType, const void *basePtr) {
    return TextToNumExt(text, len, type, dest, format, baseType, basePtr, gDecimalPt);
}

}  // extern "C"
