// Number formatting: NumToTextExt and its notations (integer bases, fixed,
// scientific, engineering, complex), the 32-bit integer text helpers and
// NumToLong. The time notations are handed to the time manager. Used by the
// formatter, the time manager and the numeric displays.

#include "platform/numtext.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/numeric.h"
#include "platform/numtext_internal.h"
#include "platform/qbdebug.h"
#include "platform/qbprintf.h"
#include "platform/qbsupport.h"
#include "platform/qbtime.h"

static const char kDBSource[] = "numtext";

namespace {

using namespace numtextimpl;

// Every type's zero: all-zero bytes, long enough for a complex extended.
const uint8 kZeroNumber[32] = {};

// Longest scientific text: sign, 64 digits, a point of a few bytes, 'E',
// exponent sign and up to 4 exponent digits, with room to spare.
constexpr int32 kSciTextMax = 128;


// Copies len bytes of text and a NUL into buf. A text that does not fit is a
// broken invariant: buf then holds as much as fits. Returns the length kept.
int32 PutText(CStr buf, int32 bufSize, const char *text, int32 len) {
    if (bufSize <= 0) {
        DBAssert(kDBSource, __LINE__, "number text: no buffer");
        return 0;
    }
    if (len >= bufSize) {
        DBAssert(kDBSource, __LINE__, "number text does not fit its buffer");
        len = bufSize - 1;
    }
    memmove(buf, text, len);
    buf[len] = 0;
    return len;
}

int32 PutCText(CStr buf, int32 bufSize, const char *text) {
    return PutText(buf, bufSize, text, static_cast<int32>(strlen(text)));
}

// The digits of v in radix 2, 8, 10 or 16 (upper case), with a leading '-'
// when negative is set, into out (at least 66 bytes), NUL-terminated.
// Returns the length. Decimal digits come from std::to_chars; the other
// radices are written from their last digit, the count known from the
// highest set bit.
template <uint32 Bits>
int32 FormatPowerOfTwoDigits(uint64 v, char *out) {
    int32 significant = v ? 64 - __builtin_clzll(v) : 1;
    int32 n = (significant + int32(Bits) - 1) / int32(Bits);
    for (int32 i = n - 1; i >= 0; i--) {
        out[i] = "0123456789ABCDEF"[v & ((1u << Bits) - 1)];
        v >>= Bits;
    }
    return n;
}

int32 FormatMagnitude(uint64 v, bool negative, uint32 radix, char *out) {
    int32 len = 0;
    if (negative) out[len++] = '-';
    switch (radix) {
    case 16: len += FormatPowerOfTwoDigits<4>(v, out + len); break;
    case 8: len += FormatPowerOfTwoDigits<3>(v, out + len); break;
    case 2: len += FormatPowerOfTwoDigits<1>(v, out + len); break;
    default: {
        // Through a local buffer: the callers' buffers may be just long
        // enough for the text.
        char digits[24];
        char *end = v <= 0xFFFFFFFFu
                        ? std::to_chars(digits, digits + sizeof digits, static_cast<uint32>(v)).ptr
                        : std::to_chars(digits, digits + sizeof digits, v).ptr;
        memcpy(out + len, digits, size_t(end - digits));
        len += static_cast<int32>(end - digits);
        break;
    }
    }
    out[len] = 0;
    return len;
}

int32 FormatSigned(int64 v, char *out) {
    uint64 magnitude = v < 0 ? 0 - static_cast<uint64>(v) : static_cast<uint64>(v);
    return FormatMagnitude(magnitude, v < 0, 10, out);
}

uint32 RadixOfCode(int32 format) {
    switch (format) {
    case numFmtHex: return 16;
    case numFmtOctal: return 8;
    case numFmtBinary: return 2;
    default: return 10;
    }
}

// Format codes 64..68. Integers of every width print in full; floats and
// complex numbers print their value as int32 (64, 66..68) or uint32 (65).
// Hexadecimal, octal and binary show the bit pattern of the type's width.
int32 FormatInteger(const void *num, int32 t, int32 format, CStr buf, int32 bufSize) {
    char text[80];
    if (format == numFmtDecimal && IsUnsignedType(t)) format = numFmtUDecimal;
    uint32 radix = RadixOfCode(format);
    if (!num || !IsIntegerType(t)) {
        if (format == numFmtUDecimal)
            FormatMagnitude(NumToULong(t, num), false, 10, text);
        else if (format == numFmtDecimal)
            FormatSigned(NumToLong(t, num), text);
        else
            FormatMagnitude(static_cast<uint32>(NumToLong(t, num)), false, radix, text);
        return PutCText(buf, bufSize, text);
    }
    // The value as the unsigned bit pattern of its width, and as a signed
    // number for the signed types.
    uint64 bits;
    int64 value;
    switch (t) {
    case numInt8: value = LoadNum<int8>(num), bits = static_cast<uint8>(value); break;
    case numInt16: value = LoadNum<int16>(num), bits = static_cast<uint16>(value); break;
    case numInt32: value = LoadNum<int32>(num), bits = static_cast<uint32>(value); break;
    case numInt64: value = LoadNum<int64>(num), bits = static_cast<uint64>(value); break;
    case numUInt8: bits = LoadNum<uint8>(num), value = 0; break;
    case numUInt16: bits = LoadNum<uint16>(num), value = 0; break;
    case numUInt32: bits = LoadNum<uint32>(num), value = 0; break;
    default: bits = LoadNum<uint64>(num), value = 0; break;
    }
    if (format == numFmtDecimal) {
        FormatSigned(value, text);
    } else if (format == numFmtUDecimal && t != numInt64 && t != numUInt64) {
        // Narrow signed types read as their int32 value, like NumToULong.
        FormatMagnitude(IsUnsignedType(t) ? bits : static_cast<uint32>(value), false, 10, text);
    } else {
        FormatMagnitude(bits, false, radix, text);
    }
    return PutCText(buf, bufSize, text);
}

// A real number ready for the C library's float formatting: a double when
// the value is exact in one (integers up to 32 bits, float32, float64),
// else an extended (extended, and the 64-bit integers, exact in 113 bits).
struct FloatArg {
    bool ext;
    float64 d;
    floatExt x;
};

FloatArg LoadFloatArg(const void *num, int32 t) {
    FloatArg a{false, 0.0, 0};
    switch (t) {
    case numInt8: a.d = LoadNum<int8>(num); break;
    case numInt16: a.d = LoadNum<int16>(num); break;
    case numInt32: a.d = LoadNum<int32>(num); break;
    case numUInt8: a.d = LoadNum<uint8>(num); break;
    case numUInt16: a.d = LoadNum<uint16>(num); break;
    case numUInt32: a.d = LoadNum<uint32>(num); break;
    case numFloat32: a.d = LoadNum<float32>(num); break;
    case numFloat64: a.d = LoadNum<float64>(num); break;
    case numInt64: a.ext = true, a.x = LoadNum<int64>(num); break;
    case numUInt64: a.ext = true, a.x = LoadNum<uint64>(num); break;
    default: a.ext = true, a.x = LoadExt(num); break;
    }
    return a;
}

// The C library's fixed ('f') or scientific ('E') text of the extended value
// x with prec digits after the point, snprintf-style into buf; returns the
// full length.
int32 PrintExtended(floatExt x, char conversion, int32 prec, char *buf, int32 bufSize) {
    // "%.<prec><conversion>", built by hand: prec is 0..63.
    char format[8] = {'%', '.'};
    int32 n = 2;
    if (prec >= 10) format[n++] = char('0' + prec / 10);
    format[n++] = char('0' + prec % 10);
    format[n++] = conversion;
    format[n] = 0;
    return strfromf128(buf, bufSize, format, x);
}

// Rewrites, in place, the C library's text of a finite number: its decimal
// point (whatever the locale made it, one or more bytes) becomes decPt, and
// each exponent loses the leading zeros of its digits, one digit remaining.
// Returns the new length.
int32 RewriteFloatText(char *text, int32 len, char decPt) {
    int32 w = 0;
    for (int32 r = 0; r < len;) {
        char c = text[r];
        if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
            text[w++] = text[r++];
        } else if (c == 'E' || c == 'e') {
            text[w++] = text[r++];
            if (r < len && (text[r] == '+' || text[r] == '-')) text[w++] = text[r++];
            while (r + 1 < len && text[r] == '0' && text[r + 1] >= '0' && text[r + 1] <= '9')
                r++;
        } else {
            text[w++] = decPt;
            r++;
            while (r < len && !(text[r] >= '0' && text[r] <= '9') && text[r] != 'E' &&
                   text[r] != 'e')
                r++;
        }
    }
    text[w] = 0;
    return w;
}

// Longest text of a finite double: the fixed notation of the largest one
// (309 integer digits) with a sign, a point and 63 fraction digits.
// Scientific notation with 63 fraction digits is far shorter.
constexpr int32 kDoubleTextMax = 400;

// Writes the fixed (prec digits after the point) or scientific (prec + 1
// significant digits, 'E', the exponent's sign and its digits without
// leading zeros) text of the finite double d, with decPt as the decimal
// point, into out (outSize bytes), NUL-terminated; prec is 0..63.
// Returns the length, or -1 when the text and its NUL need more than
// outSize bytes (out then holds nothing of use). The digits are exact,
// rounded half to even at the last digit shown, as the C library's printf
// rounds them; no locale is involved.
int32 DoubleText(float64 d, bool fixed, int32 prec, char decPt, char *out, int32 outSize) {
    std::to_chars_result r =
        std::to_chars(out, out + outSize - 1, d,
                      fixed ? std::chars_format::fixed : std::chars_format::scientific, prec);
    if (r.ec != std::errc()) return -1;
    char *end = r.ptr;
    if (fixed) {
        // The point stands just before the prec fraction digits.
        if (prec > 0) end[-prec - 1] = decPt;
    } else {
        // The point follows the one integer digit.
        if (prec > 0) out[out[0] == '-' ? 2 : 1] = decPt;
        // "e+05", "e-300": upper-case 'E', the sign, the exponent's digits
        // without leading zeros (at least two digits are written).
        char *e = end[-4] == 'e' ? end - 4 : end - 5;
        *e = 'E';
        char *digits = e + 2;
        if (digits[0] == '0') {
            char *first = digits;
            while (first < end - 1 && *first == '0') first++;
            memmove(digits, first, size_t(end - first));
            end -= first - digits;
        }
    }
    *end = 0;
    return static_cast<int32>(end - out);
}

// Writes the fixed (prec digits after the point) or scientific (prec + 1
// significant digits) text of a into buf. Returns the length, or -1 when the
// text needs more than bufSize - 1 bytes (buf then holds a cut text).
// Scientific text of an extended is made in a work buffer first, since the
// C library's exponent has leading zeros that the final text drops.
int32 TryFloatText(const FloatArg &a, bool fixed, int32 prec, char *buf, int32 bufSize,
                   char decPt) {
    if (!a.ext) {
        char text[kDoubleTextMax];
        int32 n = DoubleText(a.d, fixed, prec, decPt, text, kDoubleTextMax);
        if (n < 0) {
            DBAssert(kDBSource, __LINE__, "double text longer than its buffer");
            text[0] = 0;
            n = 0;
        }
        if (n >= bufSize) {
            memcpy(buf, text, size_t(bufSize - 1));
            buf[bufSize - 1] = 0;
            return -1;
        }
        memcpy(buf, text, size_t(n + 1));
        return n;
    }
    if (fixed) {
        int32 n = PrintExtended(a.x, 'f', prec, buf, bufSize);
        if (n < 0 || n >= bufSize) return -1;
        return RewriteFloatText(buf, n, decPt);
    }
    char text[kSciTextMax];
    int32 n = PrintExtended(a.x, 'E', prec, text, sizeof text);
    if (n < 0 || n >= kSciTextMax) return -1;
    n = RewriteFloatText(text, n, decPt);
    memcpy(buf, text, n < bufSize ? n + 1 : bufSize - 1);
    if (n >= bufSize) {
        buf[bufSize - 1] = 0;
        return -1;
    }
    return n;
}

// FFmtOK(numFloat64, &d, limit) for a finite d, with the common answer
// (the binary exponent alone shows that the integer digits fit) given here
// without converting the number through its type code.
inline bool FixedFits(float64 d, int32 limit) {
    const int32 bound = FixedDigitsBound(d);
    if (bound && bound + int32(std::signbit(d)) <= limit) return true;
    return FFmtOK(numFloat64, &d, limit);
}

// The common cases of NumToTextExt written straight into buf, with the text
// the general path gives: integers in decimal, and finite float32 and
// float64 values in fixed notation (when the fixed text fits) and in
// scientific notation. Returns the length, or -1 to leave the number to
// the general path (buf may then hold anything).
int32 FastNumToText(const void *num, int32 t, int32 format, CStr buf, int32 bufSize, char decPt) {
    if (!num) return -1;
    if (format == numFmtDecimal) {
        // The longest text, "-9223372036854775808", and its NUL.
        if (bufSize < 21) return -1;
        char *last = buf + 20;
        char *end;
        switch (t) {
        case numInt8: end = std::to_chars(buf, last, int32(LoadNum<int8>(num))).ptr; break;
        case numInt16: end = std::to_chars(buf, last, int32(LoadNum<int16>(num))).ptr; break;
        case numInt64: end = std::to_chars(buf, last, LoadNum<int64>(num)).ptr; break;
        case numUInt8: end = std::to_chars(buf, last, uint32(LoadNum<uint8>(num))).ptr; break;
        case numUInt16: end = std::to_chars(buf, last, uint32(LoadNum<uint16>(num))).ptr; break;
        case numUInt32: end = std::to_chars(buf, last, LoadNum<uint32>(num)).ptr; break;
        case numUInt64: end = std::to_chars(buf, last, LoadNum<uint64>(num)).ptr; break;
        default: return -1;
        }
        *end = 0;
        return static_cast<int32>(end - buf);
    }
    if (format < numFmtFixedMin || format > numFmtSciMax || bufSize < 2) return -1;
    float64 d;
    if (t == numFloat64)
        d = LoadNum<float64>(num);
    else if (t == numFloat32)
        d = LoadNum<float32>(num);
    else
        return -1;
    if (!std::isfinite(d)) return -1;
    if (format > 0) return DoubleText(d, false, format - 1, decPt, buf, bufSize);
    if (!FixedFits(d, bufSize + format - 3)) return -1;
    return DoubleText(d, true, -format, decPt, buf, bufSize);
}

[[gnu::noinline]] int32 FastOrGeneralNumToText(const void *num, int32 type, int32 format, CStr buf,
                                               int32 bufSize, char decPt) {
    int32 n = FastNumToText(num, BaseType(type), format, buf, bufSize, decPt);
    return n >= 0 ? n : numtextimpl::NumToTextGeneral(num, type, format, buf, bufSize, decPt);
}

// Fixed (format -63..0) or scientific (1..63) notation of a real type.
int32 FormatReal(const void *num, int32 t, int32 format, CStr buf, int32 bufSize, char decPt) {
    if (IsFloatType(t)) {
        switch (ClassifyFloatNumber(num, t)) {
        case floatNaN: return PutCText(buf, bufSize, "NaN");
        case floatPosInfinity: return PutCText(buf, bufSize, "Inf");
        case floatNegInfinity: return PutCText(buf, bufSize, "-Inf");
        default: break;
        }
    }
    if (bufSize <= 0) return PutText(buf, bufSize, "", 0);
    FloatArg a = LoadFloatArg(num, t);
    int32 n;
    if (format <= 0) {
        int32 digits = -format;
        // Fixed notation when the integer digits leave room in the buffer;
        // a value that rounds up into one more digit than estimated is
        // caught by the length check and also goes to scientific notation.
        bool fits = a.ext ? FFmtOK(numFloatExt, &a.x, bufSize - digits - 3)
                          : FFmtOK(numFloat64, &a.d, bufSize - digits - 3);
        if (fits && (n = TryFloatText(a, true, digits, buf, bufSize, decPt)) >= 0) return n;
        n = TryFloatText(a, false, digits, buf, bufSize, decPt);
    } else {
        n = TryFloatText(a, false, format - 1, buf, bufSize, decPt);
    }
    if (n < 0) {
        DBAssert(kDBSource, __LINE__, "number text does not fit its buffer");
        return static_cast<int32>(strlen(buf));
    }
    return n;
}

// The complex forms: the real part in the first half of the buffer, a blank,
// '+' (dropped when the imaginary part begins with '-'), the imaginary part
// and 'i'. Each part is formatted in notation format with the requested
// decimal point, like every other number text.
int32 FormatComplex(const void *num, int32 t, int32 format, CStr buf, int32 bufSize,
                    char decPt) {
    int32 part = t - 3;
    const uint8 *re = static_cast<const uint8 *>(num);
    if (bufSize < 6) return PutText(buf, bufSize, "", 0);
    int32 n = NumToTextExt(re, part, format, buf, bufSize / 2, decPt);
    buf[n++] = ' ';
    buf[n++] = '+';
    // The imaginary part is written over the '+' when it brings its own sign;
    // one byte stays free for the 'i'.
    int32 imSize = bufSize - n - 1;
    char *im = buf + n;
    int32 m = NumToTextExt(re + NumSize(part), part, format, im, imSize, decPt);
    if (m > 0 && im[0] == '-') {
        memmove(im - 1, im, m);
        n--;
    }
    n += m;
    buf[n++] = 'i';
    buf[n] = 0;
    return n;
}

// Parses the decimal exponent behind the first 'E' of a scientific text;
// false when there is none (NaN, Inf, -Inf).
bool ReadExponent(const char *text, int32 *e) {
    const char *p = strchr(text, 'E');
    if (!p) return false;
    *e = atoi(p + 1);
    return true;
}

}  // namespace

extern "C" {

int32 NumToDecStr(int32 n, CStr buf) { return FormatSigned(n, buf); }
int32 NumToUDecStr(uint32 n, CStr buf) { return FormatMagnitude(n, false, 10, buf); }
int32 NumToHexStr(uint32 n, CStr buf) { return FormatMagnitude(n, false, 16, buf); }
int32 NumToOctStr(uint32 n, CStr buf) { return FormatMagnitude(n, false, 8, buf); }
int32 NumToBinStr(uint32 n, CStr buf) { return FormatMagnitude(n, false, 2, buf); }

int32 NumToLong(int32 type, const void *num) {
    if (!num) return 0;
    int32 t = BaseType(type);
    switch (t) {
    case numInt8: return LoadNum<int8>(num);
    case numInt16: return LoadNum<int16>(num);
    case numInt32:
    case numUInt32: return static_cast<int32>(LoadNum<uint32>(num));
    case numInt64:
    case numUInt64: return static_cast<int32>(static_cast<uint32>(LoadNum<uint64>(num)));
    case numUInt8: return LoadNum<uint8>(num);
    case numUInt16: return LoadNum<uint16>(num);
    case numFloat32:
    case numFloat64:
    case numFloatExt:
    case numComplex64:
    case numComplex128:
    case numComplexExt: {
        int32 v = 0;
        ConvertNum(t, num, numInt32, &v);
        return v;
    }
    default: return 0;
    }
}

uint32 NumToULong(int32 type, const void *num) {
    int32 t = BaseType(type);
    // Integers keep their bit pattern; only floats need their own rounding.
    if (!num || t < numFloat32) return static_cast<uint32>(NumToLong(type, num));
    uint32 v = 0;
    ConvertNum(t, num, numUInt32, &v);
    return v;
}

}  // extern "C"

namespace numtextimpl {

int32 NumToTextGeneral(const void *num, int32 type, int32 format, CStr buf, int32 bufSize,
                       char decPt) {
    int32 t = BaseType(type);
    if (t <= numNone) {
        DBAssert(kDBSource, __LINE__, "NumToTextExt: bad numeric type");
        return PutText(buf, bufSize, "", 0);
    }
    if (format >= numFmtDecimal && format <= numFmtBinary)
        return FormatInteger(num, t, format, buf, bufSize);
    bool complex = IsComplexType(t);
    if (!num) return PutCText(buf, bufSize, complex ? "0 + 0i" : "0");
    if (format >= numFmtTimeStampMin && format <= numFmtTimeStampMax) {
        if (complex) return FormatComplex(num, t, -((format - 512) & 3), buf, bufSize, decPt);
        return NumToTimeStampStr(num, t, format, buf, bufSize, decPt);
    }
    if (format >= numFmtRelTimeMin && format <= numFmtRelTimeMax) {
        // A complex value's parts show in fixed notation with the time's
        // digits, at most the 63 that fixed notation has (a relative time
        // may ask for 99).
        if (complex)
            return FormatComplex(num, t, std::max(-(format - numFmtRelTimeMin), int32(numFmtFixedMin)), buf,
                                 bufSize, decPt);
        return NumToRelTimeStr(num, t, format, buf, bufSize, decPt);
    }
    if (format >= numFmtEngMin && format <= numFmtEngMax)
        return NumToEngStr(num, t, format - numFmtEngMin, buf, bufSize, decPt);
    if (format < numFmtFixedMin || format > numFmtSciMax) {
        DBAssert(kDBSource, __LINE__, "NumToTextExt: bad format code");
        return PutText(buf, bufSize, "", 0);
    }
    if (complex) return FormatComplex(num, t, format, buf, bufSize, decPt);
    return FormatReal(num, t, format, buf, bufSize, decPt);
}

}  // namespace numtextimpl

extern "C" {

int32 NumToTextExt(const void *num, int32 type, int32 format, CStr buf, int32 bufSize,
                   char decPt) {
    // The commonest number of all, an int32 in decimal, without a call.
    if (format == numFmtDecimal && (type & 0xFF) == numInt32 && num && bufSize >= 12) {
        char *end = std::to_chars(buf, buf + 11, LoadNum<int32>(num)).ptr;
        *end = 0;
        return static_cast<int32>(end - buf);
    }
    return FastOrGeneralNumToText(num, type, format, buf, bufSize, decPt);
}

int32 NumToText(const void *num, int32 type, int32 format, CStr buf, int32 bufSize) {
    return NumToTextExt(num, type, format, buf, bufSize, gDecimalPt);
}

int32 NumToEngStr(const void *num, int32 type, int32 digits, CStr buf, int32 bufSize,
                  char decPt) {
    int32 t = BaseType(type);
    if (t <= numNone || digits < 0 || digits > numFmtEngMax - numFmtEngMin) {
        DBAssert(kDBSource, __LINE__, "NumToEngStr: bad type or digits");
        return PutText(buf, bufSize, "", 0);
    }
    if (!num) num = kZeroNumber;
    if (IsComplexType(t))
        return FormatComplex(num, t, numFmtEngMin + digits, buf, bufSize, decPt);

    // Scientific notation with enough digits for three integer digits; when
    // the exponent leaves one or two integer digits, again with fewer, so
    // that the rounding falls on the last digit shown.
    char sci[kSciTextMax];
    FormatReal(num, t, digits + 3 > numFmtSciMax ? numFmtSciMax : digits + 3, sci, sizeof sci,
               '.');
    int32 e;
    if (!ReadExponent(sci, &e)) return PutCText(buf, bufSize, sci);
    int32 r = e % 3;
    if (r == 0 || r == 1 || r == -2) {
        int32 significant = digits + (r == 0 ? 1 : 2);
        FormatReal(num, t, significant > numFmtSciMax ? numFmtSciMax : significant, sci,
                   sizeof sci, '.');
        ReadExponent(sci, &e);
        r = e % 3;
    }
    if (r < 0) r += 3;

    // The mantissa's digits, then r + 1 integer digits and `digits`
    // fraction digits, padded with zeros.
    char mantissa[kSciTextMax];
    int32 nDigits = 0;
    for (const char *p = sci; *p && *p != 'E'; p++)
        if (*p >= '0' && *p <= '9') mantissa[nDigits++] = *p;
    auto digitAt = [&](int32 i) { return i < nDigits ? mantissa[i] : '0'; };

    char text[kSciTextMax + 16];
    int32 n = 0;
    if (sci[0] == '-') text[n++] = '-';
    for (int32 i = 0; i <= r; i++) text[n++] = digitAt(i);
    if (digits > 0) {
        text[n++] = decPt;
        for (int32 i = 0; i < digits; i++) text[n++] = digitAt(r + 1 + i);
    }
    int32 exponent = e - r;
    text[n++] = 'E';
    text[n++] = exponent < 0 ? '-' : '+';
    n += FormatMagnitude(exponent < 0 ? -exponent : exponent, false, 10, text + n);
    return PutText(buf, bufSize, text, n);
}

}  // extern "C"
