// Tests of number and text conversion: every notation of NumToTextExt for
// every numeric type (64-bit integers in full, extended values that a double
// cannot hold), the scanner, the float, integer and complex parsers with
// their saturation rules, counted texts that end at the edge of their
// memory, round trips from number to text and back, and the fast paths of
// formatting and parsing against the general ones on random numbers and
// texts.
#include "platform/numtext.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/numeric.h"
#include "platform/numtext_internal.h"
#include "platform/qbchar.h"
#include "platform/qbdebug.h"
#include "platform/qbsupport.h"
#include "platform/qbtime.h"
#include "tests/platform/platformtest.h"

namespace {

constexpr float64 kInf = std::numeric_limits<float64>::infinity();
constexpr float64 kNaN = std::numeric_limits<float64>::quiet_NaN();
constexpr int64 kI64Max = std::numeric_limits<int64>::max();
constexpr int64 kI64Min = std::numeric_limits<int64>::min();
constexpr uint64 kU64Max = std::numeric_limits<uint64>::max();

floatExt Pow2(int32 n) { return ldexpExt(EOne, n); }

// A value of any numeric type, as the bytes the conversions read and write.
struct Num {
    int32 type;
    uint8 bytes[32];
};

template <typename T>
Num Make(int32 type, T v) {
    Num n = {type, {}};
    static_assert(sizeof(T) <= sizeof n.bytes);
    memcpy(n.bytes, &v, sizeof v);
    return n;
}
Num I8(int8 v) { return Make(numInt8, v); }
Num I16(int16 v) { return Make(numInt16, v); }
Num I32(int32 v) { return Make(numInt32, v); }
Num I64(int64 v) { return Make(numInt64, v); }
Num U8(uint8 v) { return Make(numUInt8, v); }
Num U16(uint16 v) { return Make(numUInt16, v); }
Num U32(uint32 v) { return Make(numUInt32, v); }
Num U64(uint64 v) { return Make(numUInt64, v); }
Num F32(float32 v) { return Make(numFloat32, v); }
Num F64(float64 v) { return Make(numFloat64, v); }
Num X(floatExt v) { return Make(numFloatExt, v); }
Num C64(float32 re, float32 im) { return Make(numComplex64, cmplx64{re, im}); }
Num C128(float64 re, float64 im) { return Make(numComplex128, cmplx128{re, im}); }
Num CX(floatExt re, floatExt im) { return Make(numComplexExt, cmplxExt{re, im}); }

std::string Fmt(const Num &n, int32 format, char decPt = '.', int32 size = 256) {
    std::vector<char> buf(size);
    int32 len = NumToTextExt(n.bytes, n.type, format, buf.data(), size, decPt);
    EXPECT_EQ(len, static_cast<int32>(strlen(buf.data())));
    return std::string(buf.data());
}

// The text in a heap block of exactly its length, so that AddressSanitizer
// catches any read past the end.
struct Text {
    std::unique_ptr<uint8[]> bytes;
    int32 len;
    explicit Text(const std::string &s)
        : bytes(new uint8[s.size() ? s.size() : 1]), len(static_cast<int32>(s.size())) {
        memcpy(bytes.get(), s.data(), s.size());
    }
    const uint8 *p() const { return bytes.get(); }
};

bool Parse(const std::string &s, Num *n, int32 format = 0, char decPt = '.') {
    Text t(s);
    return TextToNumExt(t.p(), t.len, n->type, n->bytes, format, 0, nullptr, decPt);
}

template <typename T>
T As(const Num &n) {
    T v;
    memcpy(&v, n.bytes, sizeof v);
    return v;
}

bool SameExt(floatExt a, floatExt b) {
    return ExtHighBits(a) == ExtHighBits(b) && ExtLowBits(a) == ExtLowBits(b);
}

// Makes failed assertions return instead of aborting for one test.
struct AssertionsReturn {
    int32 saved = gDBContinue;
    AssertionsReturn() { gDBContinue = 1; }
    ~AssertionsReturn() { gDBContinue = saved; }
};

// ---- Formatting ----

struct FmtCase {
    Num n;
    int32 format;
    const char *want;
};

TEST(NumToText, IntegerNotations) {
    const FmtCase cases[] = {
        {I8(-1), 66, "FF"},
        {I32(-1), 65, "4294967295"},
        {U8(200), 64, "200"},
        {I8(-1), 65, "4294967295"},
        {I16(-1), 67, "177777"},
        {I16(-2), 64, "-2"},
        {U16(65535), 68, "1111111111111111"},
        {U32(4294967295u), 64, "4294967295"},
        {I32(std::numeric_limits<int32>::min()), 64, "-2147483648"},
        {I32(255), 66, "FF"},
        {I32(0), 68, "0"},
        // 64-bit integers in full width.
        {I64(kI64Min), 64, "-9223372036854775808"},
        {I64(kI64Max), 64, "9223372036854775807"},
        {U64(kU64Max), 64, "18446744073709551615"},
        {I64(-1), 65, "18446744073709551615"},
        {I64(-1), 66, "FFFFFFFFFFFFFFFF"},
        {U64(uint64(1) << 63), 67, "1000000000000000000000"},
        {I64(0x100000000ll), 68, "100000000000000000000000000000000"},
        // Floats and complex numbers by their value as int32 or uint32.
        {F64(3.6), 64, "4"},
        {F64(-2.5), 64, "-2"},
        {F64(1e10), 64, "2147483647"},
        {F64(-1e10), 64, "-2147483648"},
        {F64(-1.0), 65, "0"},
        {F64(1e10), 65, "4294967295"},
        {F64(kNaN), 64, "2147483647"},
        {F32(-1.0f), 66, "FFFFFFFF"},
        {X(Pow2(40)), 64, "2147483647"},
        {C128(2.6, 9), 64, "3"},
    };
    for (const FmtCase &c : cases)
        EXPECT_EQ(Fmt(c.n, c.format), c.want) << "type " << c.n.type << " format " << c.format;
}

TEST(NumToText, FixedAndScientific) {
    const FmtCase cases[] = {
        {F64(3.14159), -2, "3.14"},
        {F64(1234.5), 3, "1.23E+3"},
        {F64(1.5e5), 7, "1.500000E+5"},
        {F64(1.0), 1, "1E+0"},
        {F64(0.0), 3, "0.00E+0"},
        {F64(1.5e-7), 2, "1.5E-7"},
        {F64(-1e-300), 4, "-1.000E-300"},
        {F64(0.125), 0, "0"},
        {F64(2.0), -3, "2.000"},
        {F64(kNaN), -2, "NaN"},
        {F64(-kInf), -2, "-Inf"},
        {F32(std::numeric_limits<float32>::infinity()), 5, "Inf"},
        {X(-__builtin_inff128()), 100, "-Inf"},
        {F32(0.1f), -10, "0.1000000015"},
        {I32(-7), -1, "-7.0"},
        {U32(4294967295u), 2, "4.3E+9"},
        {U8(255), -1, "255.0"},
        // 64-bit integers print exactly in the float notations too.
        {I64(kI64Max), -1, "9223372036854775807.0"},
        {I64(kI64Min), 0, "-9223372036854775808"},
        {U64(kU64Max), 20, "1.8446744073709551615E+19"},
        // Extended values beyond a double's precision and range.
        {X(EOne + Pow2(-100)), 46, "1.000000000000000000000000000000788860905221012E+0"},
        {X(EOne + Pow2(-100)), -40, "1.0000000000000000000000000000007888609052"},
        {X(Pow2(16000)), 10, "3.019469337E+4816"},
        {X(Pow2(-16400)), 6, "1.28254E-4937"},
        {X(ExtFromBits(0x7FFEFFFFFFFFFFFFull, ~0ull)), 36,
         "1.18973149535723176508575932662800702E+4932"},
    };
    for (const FmtCase &c : cases)
        EXPECT_EQ(Fmt(c.n, c.format), c.want) << "type " << c.n.type << " format " << c.format;
}

TEST(NumToText, DecimalPointPerCall) {
    EXPECT_EQ(Fmt(F64(3.14159), -2, ','), "3,14");
    EXPECT_EQ(Fmt(F64(1234.5), 3, ','), "1,23E+3");
    EXPECT_EQ(Fmt(X(EOne + Pow2(-100)), -31, ','), "1,0000000000000000000000000000008");
    EXPECT_EQ(Fmt(F64(12346), 102, ','), "12,35E+3");
    EXPECT_EQ(Fmt(C128(1.5, -2), -1, ','), "1,5 -2,0i");
    // NumToText uses the system decimal point.
    char buf[32];
    float64 v = 0.5;
    NumToText(&v, numFloat64, -1, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), std::string("0") + gDecimalPt + "5");
}

// Fixed notation gives way to scientific notation (digits + 1 significant
// digits) when the integer digits leave no room, also when rounding adds a
// digit that the estimate did not count.
TEST(NumToText, FixedFallsBackToScientific) {
    EXPECT_EQ(Fmt(F64(1e300), -6, '.', 32), "1.000000E+300");
    EXPECT_EQ(Fmt(F64(123456.0), -2, '.', 12), "123456.00");
    EXPECT_EQ(Fmt(F64(1234567.0), -2, '.', 11), "1234567.00");
    EXPECT_EQ(Fmt(F64(1234567.0), -2, '.', 10), "1.23E+6");
    EXPECT_EQ(Fmt(F64(9999.999), -2, '.', 8), "1.00E+4");
    EXPECT_EQ(Fmt(X(Pow2(16000)), -2, '.', 64), "3.02E+4816");
}

TEST(NumToText, Engineering) {
    const FmtCase cases[] = {
        {F64(12346), 102, "12.35E+3"},
        {F64(999.9), 100, "1E+3"},
        {F64(1.0), 100, "1E+0"},
        {F64(0.000123), 101, "123.0E-6"},
        {F64(-4.5e-5), 102, "-45.00E-6"},
        {F64(1e6), 101, "1.0E+6"},
        {F64(99999), 101, "100.0E+3"},
        {F64(0.0), 102, "0.00E+0"},
        {F64(0.01), 100, "10E-3"},
        {F64(kNaN), 103, "NaN"},
        {I32(-1500), 100, "-2E+3"},
        {I64(kI64Min), 103, "-9.223E+18"},
        {X(Pow2(16000)), 102, "30.19E+4815"},
        {C128(1500, -0.002), 101, "1.5E+3 -2.0E-3i"},
    };
    for (const FmtCase &c : cases)
        EXPECT_EQ(Fmt(c.n, c.format), c.want) << "format " << c.format;
    char buf[32];
    float64 v = 12346;
    NumToEngStr(&v, numFloat64, 2, buf, sizeof buf, '.');
    EXPECT_STREQ(buf, "12.35E+3");
}

TEST(NumToText, Complex) {
    const FmtCase cases[] = {
        {C128(1.5, -2), -1, "1.5 -2.0i"},
        {C128(1, 2), -1, "1.0 +2.0i"},
        {C64(0.25f, 0), 2, "2.5E-1 +0.0E+0i"},
        {CX(EOne + Pow2(-100), -EOne), -31, "1.0000000000000000000000000000008 -1.0000000000000000000000000000000i"},
        {C128(kNaN, -kInf), -2, "NaN -Infi"},
        // The time codes show complex numbers in fixed notation.
        {C128(1.25, 2), 512 + 2, "1.25 +2.00i"},
        {C128(1.75, 2), 201, "1.8 +2.0i"},
    };
    for (const FmtCase &c : cases)
        EXPECT_EQ(Fmt(c.n, c.format), c.want) << "format " << c.format;
}

// A relative time asks for up to 99 digits, fixed notation has at most 63:
// a complex value shows 63 digits for the codes past 262, never an
// assertion, in every complex type and with the text's own decimal point.
TEST(NumToText, ComplexRelativeTimeKeepsToFixedDigits) {
    const std::string zeros62(62, '0'), zeros63(63, '0');
    const std::string want = "1.5" + zeros62 + " -2." + zeros63 + "i";
    const std::string comma = "1,5" + zeros62 + " -2," + zeros63 + "i";
    for (const Num &n : {C64(1.5f, -2.0f), C128(1.5, -2), CX(floatExt(1.5), floatExt(-2))}) {
        for (int32 code = 263; code <= 299; code++) {
            SCOPED_TRACE("type " + std::to_string(n.type) + ", code " + std::to_string(code));
            EXPECT_EQ(Fmt(n, code), want);
            EXPECT_EQ(Fmt(n, code, ','), comma);
        }
    }
}

TEST(NumToText, NullNumberIsZero) {
    char buf[32];
    EXPECT_EQ(NumToTextExt(nullptr, numFloat64, -2, buf, sizeof buf, '.'), 1);
    EXPECT_STREQ(buf, "0");
    NumToTextExt(nullptr, numComplex128, 3, buf, sizeof buf, '.');
    EXPECT_STREQ(buf, "0 + 0i");
    NumToTextExt(nullptr, numInt64, 66, buf, sizeof buf, '.');
    EXPECT_STREQ(buf, "0");
    EXPECT_EQ(NumToLong(numInt32, nullptr), 0);
}

// A text that does not fit, an unknown format code and an unknown type are
// broken invariants; the buffer is never overrun and stays terminated.
TEST(NumToText, BrokenInvariantsStayInTheBuffer) {
    AssertionsReturn guard;
    const int32 size = 6;
    std::unique_ptr<char[]> buf(new char[size]);
    float64 v = 123456789.0;
    int32 len = NumToTextExt(&v, numFloat64, 10, buf.get(), size, '.');
    EXPECT_EQ(len, size - 1);
    EXPECT_EQ(strlen(buf.get()), size_t(size - 1));
    int64 big = kI64Min;
    len = NumToTextExt(&big, numInt64, 64, buf.get(), size, '.');
    EXPECT_STREQ(buf.get(), "-9223");
    NumToTextExt(&v, numFloat64, 70, buf.get(), size, '.');
    EXPECT_STREQ(buf.get(), "");
    NumToTextExt(&v, 15, -2, buf.get(), size, '.');
    EXPECT_STREQ(buf.get(), "");
    cmplx128 c = {1e9, 1e9};
    NumToTextExt(&c, numComplex128, -1, buf.get(), size, '.');
    EXPECT_LT(strlen(buf.get()), size_t(size));
}

TEST(NumToText, IntegerHelpers) {
    char buf[40];
    auto text = [&](int32 len) {
        EXPECT_EQ(len, int32(strlen(buf)));
        return std::string(buf);
    };
    EXPECT_EQ(text(NumToDecStr(std::numeric_limits<int32>::min(), buf)), "-2147483648");
    EXPECT_EQ(text(NumToDecStr(0, buf)), "0");
    EXPECT_EQ(text(NumToDecStr(-42, buf)), "-42");
    EXPECT_EQ(text(NumToUDecStr(4294967295u, buf)), "4294967295");
    EXPECT_EQ(text(NumToHexStr(0xDEADBEEF, buf)), "DEADBEEF");
    EXPECT_EQ(text(NumToHexStr(0, buf)), "0");
    EXPECT_EQ(text(NumToOctStr(0xFFFFFFFF, buf)), "37777777777");
    EXPECT_EQ(text(NumToBinStr(0xFFFFFFFF, buf)), std::string(32, '1'));
    EXPECT_EQ(text(NumToBinStr(5, buf)), "101");
}

// Every radix around the values where the digit count changes, in 32 and
// 64 bits, against the C library's integer conversions (binary by hand).
TEST(NumToText, IntegerDigitCountBoundaries) {
    auto binary = [](uint64 v) {
        std::string s;
        do {
            s.insert(s.begin(), char('0' + (v & 1)));
            v >>= 1;
        } while (v);
        return s;
    };
    std::vector<uint64> values = {0, 1, ~0ull};
    for (int32 k = 1; k < 64; k++) values.insert(values.end(), {(1ull << k) - 1, 1ull << k});
    for (uint64 p = 10; p <= 10000000000000000000ull; p *= 10) {
        values.insert(values.end(), {p - 1, p});
        if (p > ~0ull / 10) break;
    }
    char buf[80], want[80];
    for (uint64 v : values) {
        uint32 low = uint32(v);
        snprintf(want, sizeof want, "%u", low);
        NumToUDecStr(low, buf);
        EXPECT_STREQ(buf, want);
        snprintf(want, sizeof want, "%d", int32(low));
        NumToDecStr(int32(low), buf);
        EXPECT_STREQ(buf, want);
        snprintf(want, sizeof want, "%X", low);
        NumToHexStr(low, buf);
        EXPECT_STREQ(buf, want);
        snprintf(want, sizeof want, "%o", low);
        NumToOctStr(low, buf);
        EXPECT_STREQ(buf, want);
        NumToBinStr(low, buf);
        EXPECT_EQ(buf, binary(low));

        Num n = U64(v);
        snprintf(want, sizeof want, "%llu", static_cast<unsigned long long>(v));
        EXPECT_EQ(Fmt(n, 64), want);
        snprintf(want, sizeof want, "%lld", static_cast<long long>(v));
        EXPECT_EQ(Fmt(I64(int64(v)), 64), want);
        snprintf(want, sizeof want, "%llX", static_cast<unsigned long long>(v));
        EXPECT_EQ(Fmt(n, 66), want);
        snprintf(want, sizeof want, "%llo", static_cast<unsigned long long>(v));
        EXPECT_EQ(Fmt(n, 67), want);
        EXPECT_EQ(Fmt(n, 68), binary(v));
    }
}

// The C library's text in the C locale, its exponent without leading zeros:
// what fixed (format <= 0) and scientific (1..63) notation must give.
std::string CLibraryFloatText(float64 v, int32 format) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    locale_t saved = uselocale(cLocale);
    char buf[512];
    if (format <= 0)
        snprintf(buf, sizeof buf, "%.*f", int(-format), v);
    else
        snprintf(buf, sizeof buf, "%.*E", int(format - 1), v);
    uselocale(saved);
    std::string s = buf;
    size_t e = s.find('E');
    if (e != std::string::npos) {
        size_t digits = e + 2;
        while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
    }
    return s;
}

// Doubles print with exact digits, rounded half to even at the last digit
// shown, in every precision: spread bit patterns over the whole range
// (subnormals included), ties, and values that round up into a new digit.
TEST(NumToText, DoubleDigitsMatchTheCLibrary) {
    std::vector<float64> values = {0.0,    -0.0,   0.5,     1.5,      2.5,     0.125,
                                   0.375,  -2.5,   1e23,    9.5,      99.5,    999999.5,
                                   0.05,   5e-324, 1.7976931348623157e308,   1e-300,
                                   123456789012345678.0,    0.1,      2.0 / 3, -1e16,
                                   9.9999999999999995e-8,   4503599627370496.5};
    uint64 bits = 0x9E3779B97F4A7C15ull;
    for (int32 i = 0; i < 300; i++) {
        bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
        float64 v;
        memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    const int32 formats[] = {0, -1, -2, -6, -17, -63, 1, 2, 7, 16, 17, 18, 63};
    for (float64 v : values) {
        for (int32 format : formats) {
            // A buffer long enough that fixed notation never gives way.
            EXPECT_EQ(Fmt(F64(v), format, '.', 1024), CLibraryFloatText(v, format))
                << std::hexfloat << v << " format " << format;
        }
    }
    // float32 and the 32-bit integers print as their exact double.
    EXPECT_EQ(Fmt(F32(16777217.0f), -1, '.', 1024), CLibraryFloatText(16777216.0, -1));
    EXPECT_EQ(Fmt(U32(4294967295u), 10), CLibraryFloatText(4294967295.0, 10));
}

TEST(NumToText, NumToLongAndULong) {
    struct Case {
        Num n;
        int32 asLong;
        uint32 asULong;
    };
    const Case cases[] = {
        {I8(-1), -1, 0xFFFFFFFF},
        {U8(200), 200, 200},
        {I16(-300), -300, uint32(-300)},
        {U16(65535), 65535, 65535},
        {I64(0x123456789ll), 0x23456789, 0x23456789},
        {U64(0xFFFFFFFF00000001ull), 1, 1},
        {F64(2.5), 2, 2},
        {F64(-3.7), -4, 0},
        {F64(1e20), 0x7FFFFFFF, 0xFFFFFFFF},
        {F64(kNaN), 0x7FFFFFFF, 0x7FFFFFFF},
        {X(Pow2(16000)), 0x7FFFFFFF, 0xFFFFFFFF},
        {C64(-9.5f, 3), -10, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NumToLong(c.n.type, c.n.bytes), c.asLong) << "type " << c.n.type;
        EXPECT_EQ(NumToULong(c.n.type, c.n.bytes), c.asULong) << "type " << c.n.type;
    }
}

// The C library writes the process locale's decimal point; the text has
// the requested one whatever that is, and reading does not depend on it.
TEST(NumToText, IndependentOfTheProcessLocale) {
    std::string saved = setlocale(LC_NUMERIC, nullptr);
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    EXPECT_EQ(Fmt(F64(2.5), -1, '.'), "2.5");
    EXPECT_EQ(Fmt(X(EOne / 4), 2, '.'), "2.5E-1");
    EXPECT_EQ(Fmt(F32(0.5f), -2, ';'), "0;50");
    Num n = F64(0);
    EXPECT_TRUE(Parse("2.5", &n, 0, '.'));
    EXPECT_EQ(As<float64>(n), 2.5);
    Num x = X(0);
    EXPECT_TRUE(Parse("0,125", &x, 0, ','));
    EXPECT_TRUE(As<floatExt>(x) == EOne / 8);
    setlocale(LC_NUMERIC, saved.c_str());
}

// The time codes are the time manager's: both directions go there unchanged.
TEST(NumToText, TimeCodesGoToTheTimeManager) {
    float64 v = 3725.25;
    char viaNumText[64], direct[64];
    for (int32 code : {200, 202, 512 + 4 + 8 + 16 + 2, 512 + 32 + 128}) {
        NumToTextExt(&v, numFloat64, code, viaNumText, sizeof viaNumText, ',');
        if (code < 512)
            NumToRelTimeStr(&v, numFloat64, code, direct, sizeof direct, ',');
        else
            NumToTimeStampStr(&v, numFloat64, code, direct, sizeof direct, ',');
        EXPECT_STREQ(viaNumText, direct) << code;
        EXPECT_NE(viaNumText[0], 0) << code;
    }
    Text t("1:02:05,5");
    float64 a = 0, b = 1;
    EXPECT_EQ(TextToNumExt(t.p(), t.len, numFloat64, &a, 201, 0, nullptr, ','),
              RelTimeStrToNum(t.p(), t.len, numFloat64, &b, ','));
    EXPECT_EQ(a, b);
    uint32 base = 3000000000u;
    Text stamp("12:30");
    a = 0, b = 1;
    EXPECT_EQ(TextToNumExt(stamp.p(), stamp.len, numFloat64, &a, 512 + 4 + 8, numUInt32, &base,
                           '.'),
              TimeStampStrToNum(stamp.p(), stamp.len, numFloat64, &b, 512 + 4 + 8, numUInt32,
                                &base, '.'));
    EXPECT_EQ(a, b);
}

// ---- Scanning ----

TEST(ScanNum, ExtentOfANumber) {
    struct Case {
        const char *text;
        char decPt;
        int32 taken;
    };
    const Case cases[] = {
        {"-nan", '.', 0},    {"1.5e", '.', 3},    {".5", '.', 2},      {".", '.', 0},
        {"5.", '.', 2},      {"  +  12", '.', 7}, {"nan", '.', 3},     {"NaN(1)", '.', 3},
        {"-Inf", '.', 4},    {"infinity", '.', 3}, {"1e 5", '.', 4},   {"1E- 5x", '.', 5},
        {"1 e5", '.', 1},    {"1e+", '.', 1},     {"1,5", ',', 3},     {"1.5", ',', 1},
        {"abc", '.', 0},     {"", '.', 0},        {"e5", '.', 0},      {"+", '.', 0},
        {"12x", '.', 2},     {"- 3", '.', 3},     {"\t7\t", '.', 2},   {"0x1A", '.', 1},
        {"1.2.3", '.', 3},   {"in", '.', 0},
    };
    for (const Case &c : cases) {
        Text t(c.text);
        const uint8 *end = ScanNumExt(t.p(), t.len, c.decPt);
        EXPECT_EQ(end - t.p(), c.taken) << '"' << c.text << '"';
    }
    // The length bounds the scan: digits beyond it are not part of the text.
    Text t("123456");
    EXPECT_EQ(ScanNumExt(t.p(), 3, '.') - t.p(), 3);
    EXPECT_EQ(ScanNumExt(t.p(), 0, '.'), t.p());
    EXPECT_EQ(ScanNum(t.p(), t.len) - t.p(), 6);
}

// ---- Float parsing ----

TEST(TextToNum, Float64) {
    struct Case {
        std::string text;
        char decPt;
        bool ok;
        float64 want;
    };
    std::string longOne = "0." + std::string(2000, '0') + "1e2001";
    std::string longTen = "1" + std::string(1500, '0') + "e-1500";
    const Case cases[] = {
        {"1.5e3", '.', true, 1500},
        {"  -2.5  ", '.', true, -2.5},
        {"- 2.5", '.', true, -2.5},
        {"+.5", '.', true, 0.5},
        {"1e 2", '.', true, 100},
        {"1e- 2", '.', true, 0.01},
        {"1,5", ',', true, 1.5},
        {"1.5", ',', false, 1},
        {"12x", '.', false, 12},
        {"abc", '.', false, 0},
        {"", '.', false, 0},
        {"1e400", '.', true, kInf},
        {"-1e400", '.', true, -kInf},
        {"1e-400", '.', true, 0},
        {"1e99999999999999999999999", '.', true, kInf},
        {"1e-99999999999999999999999", '.', true, 0},
        {"-inf", '.', true, -kInf},
        {"INF", '.', true, kInf},
        {"-nan", '.', false, 0},
        {"0.1", '.', true, 0.1},
        {"2.2250738585072011e-308", '.', true, 2.2250738585072011e-308},
        {"9007199254740993", '.', true, 9007199254740992.0},
        {longOne, '.', true, 1.0},
        {longTen, '.', true, 1.0},
    };
    for (const Case &c : cases) {
        Num n = F64(-123);
        EXPECT_EQ(Parse(c.text, &n, 0, c.decPt), c.ok) << '"' << c.text.substr(0, 40) << '"';
        EXPECT_EQ(As<float64>(n), c.want) << '"' << c.text.substr(0, 40) << '"';
    }
    Num n = F64(0);
    EXPECT_TRUE(Parse("nan", &n));
    EXPECT_TRUE(std::isnan(As<float64>(n)));
}

TEST(TextToNum, Float32AndExtendedReadInTheirOwnPrecision) {
    Num f = F32(0);
    EXPECT_TRUE(Parse("0.1", &f));
    EXPECT_EQ(As<float32>(f), 0.1f);
    EXPECT_TRUE(Parse("3.5e38", &f));
    EXPECT_EQ(As<float32>(f), std::numeric_limits<float32>::infinity());
    // Halfway between two float32 values only through double rounding.
    EXPECT_TRUE(Parse("1.00000005960464477550", &f));
    EXPECT_EQ(As<float32>(f), 1.00000011920928955078125f);

    struct Case {
        std::string text;
        floatExt want;
    };
    const Case cases[] = {
        {"1.000000000000000000000000000000788860905221012", EOne + Pow2(-100)},
        {"-1.2825405666778921151209555882727632913964e-4937", -Pow2(-16400)},
        {"1e5000", __builtin_inff128()},
        {"1.18973149535723176508575932662800702e4932",
         ExtFromBits(0x7FFEFFFFFFFFFFFFull, ~0ull)},
    };
    for (const Case &c : cases) {
        Num x = X(0);
        EXPECT_TRUE(Parse(c.text, &x)) << c.text;
        EXPECT_TRUE(SameExt(As<floatExt>(x), c.want)) << c.text;
    }
    // The full 4817-digit decimal text of 2^16000 reads back exactly.
    char buf[5000];
    floatExt big = Pow2(16000);
    int32 len = strfromf128(buf, sizeof buf, "%.0f", big);
    ASSERT_EQ(len, 4817);
    EXPECT_TRUE(SameExt(TextToExtended(reinterpret_cast<uint8 *>(buf), len, '.'), big));
}

TEST(TextToNum, TextToExtended) {
    struct Case {
        const char *text;
        floatExt want;
    };
    const Case cases[] = {
        {"  - 1.5", -EOne - EOne / 2}, {"", 0}, {"x", 0}, {"2.5xyz", EOne * 5 / 2}, {"-0", 0},
    };
    for (const Case &c : cases) {
        Text t(c.text);
        EXPECT_TRUE(TextToExtended(t.p(), t.len, '.') == c.want) << c.text;
    }
    Text t("1,25");
    EXPECT_TRUE(TextToExtended(t.p(), t.len, ',') == EOne + EOne / 4);
}

// ---- Integer parsing ----

struct IntCase {
    const char *text;
    int32 type;
    int32 format;
    bool ok;
    int64 want;  // the stored value, sign- or zero-extended from its type
};

int64 StoredInt(const Num &n) {
    switch (n.type) {
    case numInt8: return As<int8>(n);
    case numInt16: return As<int16>(n);
    case numInt32: return As<int32>(n);
    case numUInt8: return As<uint8>(n);
    case numUInt16: return As<uint16>(n);
    case numUInt32: return As<uint32>(n);
    default: return As<int64>(n);
    }
}

TEST(TextToNum, Integers) {
    const IntCase cases[] = {
        {" 12 ", numInt32, 64, true, 12},
        {"12x", numInt32, 64, false, 12},
        {"\t+7\t", numInt8, 64, true, 7},
        {"99999999999", numInt32, 64, true, 2147483647},
        {"-99999999999", numInt32, 64, true, -2147483648ll},
        {"-2147483648", numInt32, 64, true, -2147483648ll},
        {"2147483648", numInt32, 64, true, 2147483647},
        {"-300", numInt8, 64, true, -128},
        {"300", numInt16, 64, true, 300},
        {"70000", numInt16, 64, true, 32767},
        {"-5", numUInt8, 64, true, 0},
        {"-5", numUInt32, 64, true, 0},
        {"4294967296", numUInt32, 64, true, 4294967295ll},
        {"3000000000", numInt32, 65, true, 2147483647},
        {"300", numUInt8, 65, true, 255},
        {"1.5", numInt32, 0, false, 1},
        // Bit patterns of the destination's width.
        {"FF", numInt8, 66, true, -1},
        {"1FF", numInt8, 66, true, 127},
        {"ff", numUInt8, 66, true, 255},
        {"FFFF", numInt16, 66, true, -1},
        {"FFFFFFFF", numInt32, 66, true, -1},
        {"1FFFFFFFF", numInt32, 66, true, 2147483647},
        {"1FFFFFFFF", numUInt32, 66, true, 4294967295ll},
        {"-1", numInt32, 66, true, -1},
        {"177777", numInt16, 67, true, -1},
        {"100000000", numUInt8, 68, true, 255},
        {"12", numInt32, 68, false, 1},
        // 64-bit integers in full.
        {"9223372036854775807", numInt64, 64, true, kI64Max},
        {"-9223372036854775808", numInt64, 64, true, kI64Min},
        {"9223372036854775808", numInt64, 64, true, kI64Max},
        {"-99999999999999999999999", numInt64, 64, true, kI64Min},
        {"18446744073709551615", numUInt64, 64, true, -1},
        {"18446744073709551616", numUInt64, 65, true, -1},
        {"18446744073709551615", numInt64, 65, true, kI64Max},
        {"-1", numUInt64, 64, true, 0},
        {"4294967296", numInt64, 0, true, 4294967296ll},
        {"FFFFFFFFFFFFFFFF", numInt64, 66, true, -1},
        {"1FFFFFFFFFFFFFFFF", numInt64, 66, true, kI64Max},
        {"1FFFFFFFFFFFFFFFF", numUInt64, 66, true, -1},
        {"-1", numUInt64, 66, true, -1},
        {"1777777777777777777777", numUInt64, 67, true, -1},
        {"1000000000000000000000000000000000000000000000000000000000000000", numInt64, 68, true,
         kI64Min},
        {"10000000000000000000000000000000000000000000000000000000000000000", numInt64, 68, true,
         kI64Max},
    };
    for (const IntCase &c : cases) {
        Num n = Make(c.type, int64(1));
        EXPECT_EQ(Parse(c.text, &n, c.format), c.ok) << '"' << c.text << "\" type " << c.type;
        EXPECT_EQ(StoredInt(n), c.want) << '"' << c.text << "\" type " << c.type;
    }
}

// Overflow checks start after the digits that cannot overflow (8 hex, 10
// octal, 32 binary, 9 decimal): values just inside and outside the limits
// there, and leading zeros that only make the text long.
TEST(TextToNum, DigitsAtTheOverflowCheckBoundary) {
    struct Case {
        std::string text;
        int32 type;
        int32 format;
        int64 want;  // as StoredInt reads it; every case parses whole
    };
    std::string zeros(40, '0');
    const Case cases[] = {
        {"FFFFFFFF", numUInt32, 66, 4294967295ll},
        {"100000000", numUInt32, 66, 4294967295ll},
        {zeros + "FF", numUInt32, 66, 255},
        {"37777777777", numUInt32, 67, 4294967295ll},
        {"40000000000", numUInt32, 67, 4294967295ll},
        {"40000000000", numInt32, 67, 2147483647},
        {zeros + "17", numInt32, 67, 15},
        {std::string(32, '1'), numUInt32, 68, 4294967295ll},
        {std::string(33, '1'), numUInt32, 68, 4294967295ll},
        {zeros + "101", numInt16, 68, 5},
        {"4294967295", numUInt32, 65, 4294967295ll},
        {"4294967296", numUInt32, 65, 4294967295ll},
        {zeros + "4294967295", numUInt16, 65, 65535},
        {zeros + "42", numInt8, 64, 42},
        {zeros + "18446744073709551615", numUInt64, 64, -1},
        {zeros + "FFFFFFFFFFFFFFFF", numInt64, 66, -1},
    };
    for (const Case &c : cases) {
        Num n = Make(c.type, int64(1));
        EXPECT_TRUE(Parse(c.text, &n, c.format)) << '"' << c.text << "\" type " << c.type;
        EXPECT_EQ(StoredInt(n), c.want) << '"' << c.text << "\" type " << c.type;
    }
}

// Signed decimal text into int32 and uint32 has a one-pass reader of its own;
// it must agree with the cursor parser (DecStrToNum and the blanks behind)
// on values, limits, signs, blanks and missing digits.
TEST(TextToNum, Int32DecimalAgreesWithTheCursorParser) {
    std::string zeros(30, '0');
    const std::string texts[] = {
        "0", "-0", "+0", "7", "  -7  ", "\t+42\t", "2147483647", "2147483648", "-2147483648",
        "-2147483649", "4294967295", "4294967296", "-4294967296", "999999999", "1000000000",
        "99999999999999999999999999", "-99999999999999999999999999", zeros + "42",
        "-" + zeros + "2147483648", zeros + "4294967295", "12x", "12 x", "1.5", "", "   ", "-",
        "+", "x1", "+ 1", "- 1", "--1", "0x10", "123456789012345678", "1234567890123456789",
        "18446744073709551615", "18446744073709551616",
    };
    for (int32 type : {numInt32, numUInt32}) {
        for (const std::string &text : texts) {
            Text t(text);
            const uint8 *cursor = t.p();
            int32 want = DecStrToNum(&cursor, t.len, type);
            bool found = cursor != t.p();
            while (cursor < t.p() + t.len && (*cursor == ' ' || *cursor == '\t')) cursor++;
            bool wantOk = found && cursor == t.p() + t.len;
            Num n = Make(type, int32(0x5A5A5A5A));
            EXPECT_EQ(Parse(text, &n, 64), wantOk) << '"' << text << "\" type " << type;
            EXPECT_EQ(As<int32>(n), found ? want : 0x5A5A5A5A) << '"' << text << "\" type " << type;
        }
    }
    Num n = I32(0);
    EXPECT_TRUE(Parse(zeros + "42", &n, 64));
    EXPECT_EQ(As<int32>(n), 42);
    Num u = U32(0);
    EXPECT_TRUE(Parse("-" + zeros + "1", &u, 64));
    EXPECT_EQ(As<uint32>(u), 0u);
}

// Float text the exact reader takes in place, text it reads after removing
// blanks and signs, and values beyond its range, which the C library's
// reader rounds to infinity, zero or a subnormal.
TEST(TextToNum, FloatsAtTheEdgesOfTheirRange) {
    struct Case {
        const char *text;
        float64 want64;
        float32 want32;
    };
    const float32 fInf = std::numeric_limits<float32>::infinity();
    const Case cases[] = {
        {"4.9406564584124654e-324", 4.9406564584124654e-324, 0},
        {"2.4703282292062328e-324", 4.9406564584124654e-324, 0},
        {"2.4703282292062327e-324", 0, 0},
        {"1.7976931348623158e308", 1.7976931348623157e308, fInf},
        {"1.7976931348623159e308", kInf, fInf},
        {"3.4028235e38", 3.4028235e38, 3.4028235e38f},
        {"3.4028236e38", 3.4028236e38, fInf},
        {"1.4e-45", 1.4e-45, 1.4e-45f},
        {"7.1e-46", 7.1e-46, 1.4e-45f},
        {"7e-46", 7e-46, 0},
        {"+ 1.5e 3", 1500, 1500},
        {"- 0.25E- 1", -0.025, -0.025f},
        {"-inf", -kInf, -fInf},
    };
    for (const Case &c : cases) {
        Num d = F64(-1);
        EXPECT_TRUE(Parse(c.text, &d)) << c.text;
        EXPECT_EQ(As<float64>(d), c.want64) << c.text;
        Num f = F32(-1);
        EXPECT_TRUE(Parse(c.text, &f)) << c.text;
        EXPECT_EQ(As<float32>(f), c.want32) << c.text;
    }
    // Underflow keeps the sign.
    for (const char *text : {"-1e-400", "-0", "-0.0e5"}) {
        Num d = F64(1);
        EXPECT_TRUE(Parse(text, &d)) << text;
        EXPECT_TRUE(std::signbit(As<float64>(d)) && As<float64>(d) == 0) << text;
        Num f = F32(1);
        EXPECT_TRUE(Parse(text, &f)) << text;
        EXPECT_TRUE(std::signbit(As<float32>(f)) && As<float32>(f) == 0) << text;
    }
}

TEST(TextToNum, MissingIntegerLeavesTheDestination) {
    for (const char *text : {"", "   ", "-", "x1", "+ 1"}) {
        Num n = I64(0x5A5A5A5A5A5A5A5All);
        EXPECT_FALSE(Parse(text, &n, 64)) << '"' << text << '"';
        EXPECT_EQ(As<int64>(n), 0x5A5A5A5A5A5A5A5All);
        Num m = I16(77);
        EXPECT_FALSE(Parse(text, &m, 66));
        EXPECT_EQ(As<int16>(m), 77);
    }
}

// A float destination with a radix code reads an integer: as int32 for the
// signed codes, saturating at the int32 limits, and as uint32 for code 65.
TEST(TextToNum, RadixCodesIntoFloats) {
    struct Case {
        const char *text;
        int32 format;
        float64 want;
    };
    const Case cases[] = {
        {"99999999999", 64, 2147483647.0}, {"-42", 64, -42.0},  {"4294967295", 65, 4294967295.0},
        {"FFFFFFFF", 66, -1.0},            {"7.5", 64, 7.0},
    };
    for (const Case &c : cases) {
        Num n = F64(0);
        Parse(c.text, &n, c.format);
        EXPECT_EQ(As<float64>(n), c.want) << c.text;
    }
    Num x = X(0);
    EXPECT_TRUE(Parse("-12", &x, 64));
    EXPECT_TRUE(As<floatExt>(x) == -12);
}

TEST(CursorParsers, AdvanceBehindTheDigits) {
    typedef int32 (*Parser)(const uint8 **, int32, int32);
    struct Case {
        Parser parse;
        const char *text;
        int32 len;  // -1: the whole text
        int32 type;
        int32 want;
        int32 advance;
    };
    const Case cases[] = {
        {DecStrToNum, "  -12abc", -1, numInt32, -12, 5},
        {DecStrToNum, "+", -1, numInt32, 0, 0},
        {DecStrToNum, "123", 2, numInt32, 12, 2},
        {DecStrToNum, "99999999999", -1, numInt32, 2147483647, 11},
        {DecStrToNum, "-300", -1, numInt8, -128, 4},
        {DecStrToNum, "-5", -1, numUInt8, 0, 2},
        {DecStrToNum, "70000", -1, numUInt16, 65535, 5},
        {UDecStrToNum, "-12", -1, numInt32, 0, 0},
        {UDecStrToNum, " 4294967295", -1, numUInt32, -1, 11},
        {UDecStrToNum, "99999999999", -1, numUInt8, 255, 11},
        {HexStrToNum, "ffz", -1, numInt32, 255, 2},
        {HexStrToNum, "-aB", -1, numInt32, -171, 3},
        {HexStrToNum, "FF", -1, numInt8, 255, 2},
        {OctStrToNum, "78", -1, numInt32, 7, 1},
        {BinStrToNum, "2", -1, numInt32, 0, 0},
        {BinStrToNum, " 1011 ", -1, numInt32, 11, 5},
    };
    for (const Case &c : cases) {
        Text t(c.text);
        const uint8 *cursor = t.p();
        int32 v = c.parse(&cursor, c.len < 0 ? t.len : c.len, c.type);
        EXPECT_EQ(v, c.want) << '"' << c.text << '"';
        EXPECT_EQ(cursor - t.p(), c.advance) << '"' << c.text << '"';
    }
}

TEST(CursorParsers, CheckForSmallerInts) {
    struct Case {
        int32 value, type, bitPattern, clampNegative, want;
    };
    const Case cases[] = {
        {-300, numInt8, 0, 1, -128},    {300, numInt8, 0, 0, 127},
        {255, numInt8, 1, 0, 255},      {256, numInt8, 1, 0, 127},
        {-1, numInt8, 1, 0, 127},       {-40000, numInt16, 0, 1, -32768},
        {65535, numInt16, 1, 0, 65535}, {65536, numInt16, 1, 0, 32767},
        {-5, numUInt8, 0, 1, 0},        {-5, numUInt8, 0, 0, 255},
        {300, numUInt8, 1, 0, 255},     {-5, numUInt16, 0, 1, 0},
        {70000, numUInt16, 0, 0, 65535}, {-5, numInt32, 0, 1, -5},
        {-5, numUInt32, 0, 1, -5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckForSmallerInts(c.value, c.type, c.bitPattern, c.clampNegative), c.want)
            << c.value << " type " << c.type;
}

TEST(CursorParsers, SciStrToNum) {
    Text t("  3.5e2xyz");
    const uint8 *cursor = t.p();
    float64 d = 0;
    EXPECT_TRUE(SciStrToNum(&cursor, t.len, numFloat64, &d, '.'));
    EXPECT_EQ(d, 350.0);
    EXPECT_EQ(cursor - t.p(), 7);

    struct Case {
        const char *text;
        int32 type;
        int64 want;
    };
    const Case cases[] = {
        {"2.5", numInt32, 2},          {"-3.5", numInt16, -4},   {"1e30", numInt64, kI64Max},
        {"-1e30", numInt64, kI64Min},  {"-1", numUInt64, 0},    {"1e30", numUInt8, 255},
        {"nan", numInt32, 0x7FFFFFFF},
    };
    for (const Case &c : cases) {
        Text s(c.text);
        const uint8 *p = s.p();
        Num n = Make(c.type, int64(0));
        EXPECT_TRUE(SciStrToNum(&p, s.len, c.type, n.bytes, '.')) << c.text;
        EXPECT_EQ(StoredInt(n), c.want) << c.text;
    }

    Text none("abc");
    cursor = none.p();
    d = 9;
    EXPECT_FALSE(SciStrToNum(&cursor, none.len, numFloat64, &d, '.'));
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(cursor, none.p());

    Text comma("1,5");
    cursor = comma.p();
    EXPECT_TRUE(RTSciStrToNum(&cursor, comma.len, 0, numFloat64, &d));
    EXPECT_EQ(d, 1.0);
    cmplx128 c = {7, 7};
    cursor = t.p();
    EXPECT_TRUE(SciStrToNum(&cursor, t.len, numComplex128, &c, '.'));
    EXPECT_EQ(c.re, 350.0);
    EXPECT_EQ(c.im, 0.0);
}

// ---- Complex parsing ----

TEST(TextToNum, Complex) {
    struct Case {
        const char *text;
        bool ok;
        float64 re, im;
    };
    const float64 halfPi = 1.5707963267948966;
    const Case cases[] = {
        {"3", true, 3, 0},
        {"2i", true, 0, 2},
        {"-2i ", true, 0, -2},
        {"1 + 2i", true, 1, 2},
        {"1+2i", true, 1, 2},
        {"1 -2i", true, 1, -2},
        {"1 - -2i", true, 1, 2},
        {"1.5E+0 -2.0E+0i", true, 1.5, -2},
        {"2 arg 0", true, 2, 0},
        {"2 ARG -0", true, 2, -0.0},
        {" 1e3  + 4.5e-1i  ", true, 1000, 0.45},
        {"1 + 2", false, 1, 0},
        {"1 + 2i x", false, 1, 2},
        {"1 + 2 i", false, 1, 0},
        {"1 x", false, 1, 0},
        {"2i 3", false, 0, 2},
        {"1 + inf i", false, 1, 0},
        {"1 + infi", true, 1, kInf},
    };
    for (const Case &c : cases) {
        Num n = C128(-7, -7);
        EXPECT_EQ(Parse(c.text, &n), c.ok) << '"' << c.text << '"';
        cmplx128 v = As<cmplx128>(n);
        EXPECT_EQ(v.re, c.re) << '"' << c.text << '"';
        EXPECT_EQ(v.im, c.im) << '"' << c.text << '"';
    }

    Num polar = C128(0, 0);
    EXPECT_TRUE(Parse("2 arg 1.5707963267948966", &polar));
    EXPECT_NEAR(As<cmplx128>(polar).re, 2 * cos(halfPi), 1e-15);
    EXPECT_EQ(As<cmplx128>(polar).im, 2.0);

    Num none = C128(1, 1);
    EXPECT_FALSE(Parse("abc", &none));
    EXPECT_TRUE(std::isnan(As<cmplx128>(none).re) && std::isnan(As<cmplx128>(none).im));

    Num f = C64(0, 0);
    EXPECT_TRUE(Parse("0.1 + 0.2i", &f));
    EXPECT_EQ(As<cmplx64>(f).re, 0.1f);
    EXPECT_EQ(As<cmplx64>(f).im, 0.2f);

    Num x = CX(0, 0);
    EXPECT_TRUE(Parse("1.000000000000000000000000000000788860905221012 -3i", &x));
    EXPECT_TRUE(SameExt(As<cmplxExt>(x).re, EOne + Pow2(-100)));
    EXPECT_TRUE(As<cmplxExt>(x).im == -3);
    EXPECT_TRUE(Parse("2 arg 0", &x));
    EXPECT_TRUE(As<cmplxExt>(x).re == 2 && As<cmplxExt>(x).im == 0);

    // Time codes read complex numbers as plain numbers.
    Num t = C128(0, 0);
    EXPECT_TRUE(Parse("1 + 2i", &t, 512 + 2));
    EXPECT_EQ(As<cmplx128>(t).im, 2.0);
}

// ---- Round trips ----

// Formatting with enough digits and reading back gives the same bits, in
// every float precision and notation that can carry them.
TEST(RoundTrip, Floats) {
    struct Case {
        Num n;
        int32 format;
    };
    const Case cases[] = {
        {F64(0.1), 17},
        {F64(-1.7976931348623157e308), 17},
        {F64(4.9406564584124654e-324), 17},
        {F64(2.0 / 3.0), 116},
        {F64(123456.789), -10},
        {F64(kInf), -2},
        {F64(-kInf), 5},
        {F32(0.1f), 9},
        {F32(-3.4028235e38f), 109},
        {F32(1.4e-45f), 9},
        {X(EOne + Pow2(-100)), 36},
        {X(EOne + Pow2(-112)), 136},
        {X(-Pow2(16000)), 36},
        {X(Pow2(-16400)), 36},
        {X(ExtFromBits(0x7FFEFFFFFFFFFFFFull, ~0ull)), 36},
        {X(EPi), 36},
        {X(EPi), -40},
    };
    for (char decPt : {'.', ','}) {
        for (const Case &c : cases) {
            std::string text = Fmt(c.n, c.format, decPt);
            Num back = Make(c.n.type, int64(0));
            EXPECT_TRUE(Parse(text, &back, c.format, decPt)) << text;
            EXPECT_EQ(memcmp(back.bytes, c.n.bytes, NumSize(c.n.type)), 0) << text;
        }
    }
    Num nan = F64(kNaN);
    Num back = F64(0);
    EXPECT_TRUE(Parse(Fmt(nan, -2), &back));
    EXPECT_TRUE(std::isnan(As<float64>(back)));
}

TEST(RoundTrip, IntegersInEveryBase) {
    const Num values[] = {
        I8(-128), I8(-1),  I8(127),           I16(-32768),        I16(-1),
        I32(std::numeric_limits<int32>::min()), I32(-1), I32(123456789), I64(kI64Min),
        I64(kI64Max),      I64(-1),           I64(-1234567890123ll), U8(255),
        U16(65535),        U32(4294967295u),  U64(kU64Max),       U64(0x8000000000000001ull),
    };
    for (const Num &n : values) {
        for (int32 format = 64; format <= 68; format++) {
            // Unsigned decimal of a negative number reads back only as its
            // unsigned twin; the other bases carry the bit pattern.
            bool negative = StoredInt(n) < 0 && n.type <= numInt64;
            if (format == 65 && negative) continue;
            std::string text = Fmt(n, format);
            Num back = Make(n.type, int64(0x5A));
            EXPECT_TRUE(Parse(text, &back, format)) << text;
            EXPECT_EQ(memcmp(back.bytes, n.bytes, NumSize(n.type)), 0)
                << text << " type " << n.type << " format " << format;
        }
    }
}

TEST(RoundTrip, Complex) {
    const Num values[] = {
        C128(1.5, -2), C128(-0.1, 1e-300), C64(0.1f, -0.2f),
        CX(EOne + Pow2(-100), -Pow2(16000)),
    };
    for (const Num &n : values) {
        for (int32 format : {36, 136}) {
            std::string text = Fmt(n, format);
            Num back = Make(n.type, int64(0));
            EXPECT_TRUE(Parse(text, &back, format)) << text;
            EXPECT_EQ(memcmp(back.bytes, n.bytes, NumSize(n.type)), 0) << text;
        }
    }
}

// ---- Fast paths against the general ones ----

// A random number of a random type: integers of random width and sign;
// floats as random bits (NaN, infinities and subnormals among them), as
// integers times powers of ten (ties and the edges of powers of ten among
// them), or as plain small values.
Num RandomNum(std::mt19937_64 &rng) {
    int32 type = int32(rng() % numComplexExt) + 1;
    uint64 bits = rng();
    Num n = Make(type, int64(0));
    for (int32 i = 0; i < 32; i += 8) {
        uint64 more = rng();
        memcpy(n.bytes + i, &more, 8);
    }
    if (type != numFloat32 && type != numFloat64) {
        if (type <= numUInt64 && (bits & 1)) {
            int64 small = int64(rng() % 2001) - 1000;
            memcpy(n.bytes, &small, 8);
        }
        return n;
    }
    float64 d;
    switch (bits % 4) {
    case 0: memcpy(&d, &bits, 8); break;
    case 1: {
        // Up to 17 digits at a power of ten from 1e-40 to 1e40.
        uint64 digits = rng() % 100000000000000000ull;
        digits >>= rng() % 57;
        d = float64(digits) * std::pow(10.0, int32(rng() % 81) - 40);
        break;
    }
    case 2: {
        // Next to a power of ten.
        d = std::pow(10.0, int32(rng() % 61) - 30);
        for (uint64 k = rng() % 3; k > 0; k--) d = std::nextafter(d, (rng() & 1) ? kInf : 0.0);
        break;
    }
    default: d = float64(int64(rng() % 20001) - 10000) / 8; break;
    }
    if (rng() & 1) d = -d;
    if (type == numFloat64)
        memcpy(n.bytes, &d, 8);
    else {
        float32 f = float32(d);
        memcpy(n.bytes, &f, 4);
    }
    return n;
}

// NumToTextExt writes what its general path writes, for random numbers of
// every type in random notations, buffer sizes and decimal points; buffers
// too short for the text included (the general path then reports it).
TEST(NumToText, FastPathsMatchTheGeneralPath) {
    std::mt19937_64 rng(55);
    const int32 sizes[] = {1, 2, 3, 6, 9, 12, 14, 20, 21, 22, 26, 32, 48, 64, 100, 256, 400};
    // The reports of texts that do not fit are not wanted in the test log.
    AssertionsOf([&] {
        for (int32 i = 0; i < 50000; i++) {
            Num n = RandomNum(rng);
            int32 format;
            switch (rng() % 6) {
            case 0: format = numFmtDecimal; break;
            case 1: format = int32(rng() % 5) + numFmtDecimal; break;
            case 2: format = int32(rng() % 12) + numFmtEngMin; break;
            case 3: format = -int32(rng() % 10); break;
            default: format = int32(rng() % 127) - 63; break;
            }
            int32 size = sizes[rng() % std::size(sizes)];
            char decPt = (rng() & 1) ? '.' : ',';
            std::vector<char> fast(size, 'x'), general(size, 'y');
            int32 a = NumToTextExt(n.bytes, n.type, format, fast.data(), size, decPt);
            int32 b = numtextimpl::NumToTextGeneral(n.bytes, n.type, format, general.data(), size, decPt);
            ASSERT_EQ(a, b) << "type " << n.type << " format " << format << " size " << size << ": "
                            << general.data();
            ASSERT_EQ(memcmp(fast.data(), general.data(), size_t(b) + 1), 0)
                << "type " << n.type << " format " << format << " size " << size << ": " << fast.data()
                << " against " << general.data();
        }
    });
}

// Fixed notation where the buffer only just holds the integer digits or
// just does not: the fast path's own estimate of the digits decides as the
// general one does, for doubles and floats of every magnitude and sign.
TEST(NumToText, FixedNotationAtTheEdgeOfItsBufferMatchesTheGeneralPath) {
    std::mt19937_64 rng(56);
    AssertionsOf([&] {
        for (int32 i = 0; i < 20000; i++) {
            // A random exponent of two over the whole range, subnormals and
            // zero among them.
            uint64 bits = (rng() & 0x800FFFFFFFFFFFFFull) | (uint64(rng() % 2047) << 52);
            if (rng() % 16 == 0) bits &= 0x800FFFFFFFFFFFFFull;
            float64 d;
            memcpy(&d, &bits, 8);
            // As a float too, when it has a finite one.
            const bool single = (rng() & 1) && std::isfinite(float32(d));
            Num n = single ? F32(float32(d)) : F64(d);
            const float64 shown = single ? float64(float32(d)) : d;
            const int32 digits = int32(rng() % 21);
            // The integer digits of the value, then a limit around them.
            const int32 intDigits = shown == 0 ? 1 : std::max(1, int32(std::floor(std::log10(std::fabs(shown)))) + 1);
            const int32 limit = intDigits + int32(rng() % 9) - 4;
            const int32 size = std::max(1, limit + digits + 3);
            std::vector<char> fast(size_t(size), 'x'), general(size_t(size), 'y');
            int32 a = NumToTextExt(n.bytes, n.type, -digits, fast.data(), size, '.');
            int32 b = numtextimpl::NumToTextGeneral(n.bytes, n.type, -digits, general.data(), size, '.');
            ASSERT_EQ(a, b) << shown << " digits " << digits << " size " << size;
            ASSERT_EQ(memcmp(fast.data(), general.data(), size_t(b) + 1), 0)
                << shown << " digits " << digits << " size " << size << ": " << fast.data() << " against "
                << general.data();
        }
    });
}

// A random piece of number text: digits (sometimes many), points and
// commas, signs, exponents with blanks or out of range, words, junk.
std::string RandomNumberText(std::mt19937_64 &rng) {
    static const char *const kPieces[] = {
        " ", "\t", "-", "+", ".", ",", "e", "E", "e-", "E+", "e 5", "e400", "e-400", "inf",
        "nan", "Infinity", "x", "i", "0", "00", "1", "9", "5", "12345678901234567",
        "4294967295", "2147483648", "99999999999999999999999999999999999999999999999999999999999999999999999",
        "0.000000000000000000000000000000000000000000001", "1e308", "1.7976931348623159e308",
        "4.9e-324", "2.4703282292062328e-324", "3.4028236e38", "1.4e-45"};
    std::string s;
    for (int32 k = int32(rng() % 5) + 1; k > 0; k--) {
        std::string piece = kPieces[rng() % std::size(kPieces)];
        if (rng() % 3 == 0) piece = std::to_string(rng() % 100000);
        s += piece;
    }
    return s;
}

// TextToNumExt reads and returns what its general path does, for random
// texts into every type, in several notations and with either decimal
// point. The destination starts with the same random bytes each time, so
// that what is left unstored is compared too.
TEST(TextToNum, FastPathsMatchTheGeneralPath) {
    AssertionsReturn guard;
    std::mt19937_64 rng(5555);
    const int32 types[] = {numFloat64, numFloat64, numFloat32, numInt32, numUInt32, numInt16,
                           numInt64, numUInt64, numFloatExt, numComplex128};
    const int32 formats[] = {0, 0, 6, -2, 64, 65, 66, 63};
    for (int32 i = 0; i < 200000; i++) {
        std::string s;
        if (rng() & 1) {
            // Number text as the formatter writes it, with blanks around.
            Num n = RandomNum(rng);
            s = Fmt(n, int32(rng() % 40) - 20, (rng() & 7) ? '.' : ',');
            if (rng() % 4 == 0) s = " " + s;
            if (rng() % 4 == 0) s += "  ";
        } else {
            s = RandomNumberText(rng);
        }
        int32 type = types[rng() % std::size(types)];
        int32 format = formats[rng() % std::size(formats)];
        char decPt = (rng() & 3) ? '.' : ',';
        Text t(s);
        uint8 fast[32], general[32];
        for (int32 k = 0; k < 32; k++) fast[k] = general[k] = uint8(rng());
        bool a = TextToNumExt(t.p(), t.len, type, fast, format, 0, nullptr, decPt);
        bool b = numtextimpl::TextToNumGeneral(t.p(), t.len, type, general, format, 0, nullptr, decPt);
        ASSERT_EQ(a, b) << '"' << s << "\" type " << type << " format " << format;
        ASSERT_EQ(memcmp(fast, general, sizeof fast), 0)
            << '"' << s << "\" type " << type << " format " << format << " point " << decPt;
    }
}

}  // namespace
