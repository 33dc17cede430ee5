// Tests of the character, C-string and math helpers: integer helpers at the
// int32 limits, character classes of all 256 byte values, the C-string
// comparison and copy rules, the extended splitting, truncation and
// remainder routines beyond double range and precision, polar conversion of
// infinities, the pow error hook and the bit patterns of the named constants.
#include "platform/qbchar.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/qbdebug.h"

namespace {

constexpr int32 kMin32 = std::numeric_limits<int32>::min();
constexpr int32 kMax32 = std::numeric_limits<int32>::max();
constexpr float64 kInf = std::numeric_limits<float64>::infinity();
constexpr float64 kNaN = std::numeric_limits<float64>::quiet_NaN();
const floatExt kExtInf = __builtin_inff128();

// Exact powers of 2 in extended, beyond what a double holds.
floatExt Pow2(int32 n) { return ldexpExt(EOne, n); }

// Compares representations, which tells +0 from -0 where == would not, and lets an infinity match
// itself. A NaN matches only with the same payload, so the NaN results below are tested with isnan
// instead.
bool SameBits(floatExt a, floatExt b) { return memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(float64 a, float64 b) { return memcmp(&a, &b, sizeof a) == 0; }

TEST(Chars, IntegerHelpers) {
    EXPECT_EQ(Abs(-5), 5);
    EXPECT_EQ(Abs(5), 5);
    // 2^31 does not fit in an int32, so the minimum comes back unchanged: the result of Abs can be
    // negative.
    EXPECT_EQ(Abs(kMin32), kMin32);
    EXPECT_EQ(Min(-1, 1), -1);
    EXPECT_EQ(Max(-1, 1), 1);
    EXPECT_EQ(Min(kMin32, kMax32), kMin32);

    // The result is not negative, whatever the signs: -7 = 3 * -3 + 2 gives 2, and -5 modulo -2^31
    // gives 2^31 - 5, which is kMax32 - 4. The minimum by -1 must give 0 although the native
    // quotient overflows, and a zero divisor gives 0.
    struct { int32 a, b, mod; } cases[] = {
        {-7, 3, 2},     {7, -3, 1},      {-7, -3, 2},       {7, 3, 1},
        {6, 3, 0},      {-6, 3, 0},      {kMin32, -1, 0},   {kMin32, kMin32, 0},
        {5, kMin32, 5}, {-5, kMin32, kMax32 - 4},           {kMax32, kMin32, kMax32},
        {kMin32, 3, 1}, {42, 0, 0},
    };
    for (auto &c : cases) EXPECT_EQ(Mod(c.a, c.b), c.mod) << c.a << " mod " << c.b;
}

TEST(Chars, CharacterClassesUseTheLowByte) {
    for (int32 c = 0; c < 256; c++) {
        // The upper bits must not matter: 0x141 has to be classed like 0x41. The expected values
        // come from the C functions called with the plain byte, which is within the range they
        // accept.
        for (int32 high : {0, 0x100, -0x100, int32(0xFFFFFF00)}) {
            int32 arg = high | c;
            // The C functions promise only a non-zero value for true, so both sides are reduced to
            // a bool before they are compared.
            EXPECT_EQ(IsDigit(arg) != 0, isdigit(c) != 0) << arg;
            EXPECT_EQ(IsAlpha(arg) != 0, isalpha(c) != 0) << arg;
            EXPECT_EQ(IsPunct(arg) != 0, ispunct(c) != 0) << arg;
            EXPECT_EQ(IsLower(arg) != 0, islower(c) != 0) << arg;
            EXPECT_EQ(IsUpper(arg) != 0, isupper(c) != 0) << arg;
            EXPECT_EQ(ToLower(arg), tolower(c)) << arg;
            EXPECT_EQ(ToUpper(arg), toupper(c)) << arg;
        }
    }
    EXPECT_EQ(ToLower('A'), 'a');
    EXPECT_EQ(ToUpper('z'), 'Z');
    EXPECT_EQ(ToUpper('1'), '1');
    EXPECT_TRUE(IsPunct('%'));
    EXPECT_FALSE(IsAlpha(-1));  // byte 0xFF, no sign extension into EOF
}

TEST(Chars, StringCompare) {
    // The result is the difference of the first bytes that differ, as in 'c' - 'z'. When the left
    // string ends first it is minus the right one's next byte, so "ab" against "abc" gives -'c';
    // when the right one ends first it is just 1, not the byte's value.
    struct { const char *l, *r; int32 cmp; } cases[] = {
        {"ab", "abc", -'c'}, {"abc", "ab", 1},       {"", "", 0},
        {"", "x", -'x'},     {"x", "", 1},           {"abc", "abc", 0},
        {"abd", "abc", 1},   {"abc", "abz", 'c' - 'z'},
        {"\x80", "\x01", 0x80 - 1},  // bytes compare as unsigned
    };
    for (auto &c : cases) {
        EXPECT_EQ(StrCmp(c.l, c.r), c.cmp) << c.l << " / " << c.r;
        EXPECT_EQ(StrEqual(c.l, c.r), c.cmp == 0);
    }

    // At most n bytes count, so "abc" and "abd" are equal for n = 2 and differ for n = 3. A zero
    // or negative n compares nothing and gives 0, and an n past the end stops at the NUL.
    struct { const char *l, *r; int32 n, cmp; } ncases[] = {
        {"abc", "abd", 2, 0},   {"abc", "abd", 3, -1},   {"abc", "abd", 0, 0},
        {"abc", "abd", -5, 0},  {"ab", "abc", 2, 0},     {"ab", "abc", 3, -'c'},
        {"abc", "ab", 3, 1},    {"abc", "abc", 10, 0},   {"", "a", 1, -'a'},
    };
    for (auto &c : ncases) {
        EXPECT_EQ(StrNCmp(c.l, c.r, c.n), c.cmp) << c.l << " / " << c.r << " n " << c.n;
        EXPECT_EQ(StrNEqual(c.l, c.r, c.n), c.cmp == 0);
    }
}

TEST(Chars, StringCopyAndConcatenate) {
    // The field written is the number of bytes the call may change, which is n, or 0 for a
    // negative n. A caller who needs a terminated string must add the NUL when the source has n
    // characters or more.
    struct { const char *src; int32 n; const char *expect; int32 written; } cases[] = {
        {"ab", 5, "ab\0\0\0", 5},   // padded with NULs up to n
        {"abcde", 5, "abcde", 5},   // exactly n: no NUL added
        {"abcdefg", 3, "abc", 3},   // truncated, no NUL
        {"ab", 0, "", 0},
        {"ab", -1, "", 0},
    };
    for (auto &c : cases) {
        char buf[12];
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(StrNCpy(buf, c.src, c.n), buf);
        EXPECT_EQ(memcmp(buf, c.expect, c.written), 0) << c.src << " n " << c.n;
        // All bytes from written on must still hold the fill, so a NUL added after an exact fit
        // would be caught here.
        for (size_t i = c.written; i < sizeof buf; i++) EXPECT_EQ(buf[i], '#') << "byte " << i;
    }

    char buf[16];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(StrCpy(buf, "abc"), buf);
    EXPECT_EQ(std::string(buf), "abc");
    // The copy ends with its NUL at buf[3], so the next byte must be untouched.
    EXPECT_EQ(buf[4], '#');
    EXPECT_EQ(StrLen(buf), 3);
    // Returns the new length, 3 + 4 = 7, and not the destination pointer as strcat does.
    EXPECT_EQ(StrCat(buf, "defg"), 7);
    EXPECT_EQ(std::string(buf), "abcdefg");
    EXPECT_EQ(StrCat(buf, ""), 7);
    EXPECT_EQ(StrLen(""), 0);
}

TEST(Chars, MantExp) {
    const float64 minSub = std::numeric_limits<float64>::denorm_min();
    // Splits x into m * 2^e with m from 1 up to but not including 2 in magnitude: 12 = 1.5 * 2^3.
    // Subnormals are normalised too, so 3 * 2^-1074 gives 1.5 and -1073. Both zeros give +0 with
    // exponent 0, and an infinity gives itself with exponent +infinity.
    struct { float64 x, m, e; } cases[] = {
        {12.0, 1.5, 3},           {-12.0, -1.5, 3},
        {1.0, 1.0, 0},            {0.75, 1.5, -1},
        {-0.0, 0.0, 0},           {0.0, 0.0, 0},
        {minSub, 1.0, -1074},     {3 * minSub, 1.5, -1073},
        {std::numeric_limits<float64>::max(), 2.0 - 0x1p-52, 1023},
        {std::numeric_limits<float64>::min(), 1.0, -1022},
        {kInf, kInf, kInf},       {-kInf, -kInf, kInf},
    };
    for (auto &c : cases) {
        // No row expects -99, so a call that failed to set the exponent would show.
        float64 e = -99;
        float64 m = mantexp(c.x, &e);
        EXPECT_TRUE(SameBits(m, c.m)) << c.x << " gave " << m;  // zero is +0
        EXPECT_EQ(e, c.e) << c.x;
    }
    float64 e = 0;
    EXPECT_TRUE(std::isnan(mantexp(kNaN, &e)));
    EXPECT_TRUE(std::isnan(e));
}

TEST(Chars, ExtendedSplittingKeepsExtendedRangeAndPrecision) {
    // 1 + 2^-100 fits the 113 significant bits of extended but rounds to 1 in a double, so any
    // step through double changes the result.
    const floatExt onePlus = EOne + Pow2(-100);  // not a double
    // The smallest normal exponent is -16382 and the fraction has 112 bits, which puts the last
    // subnormal bit at -16494.
    const floatExt minSub = Pow2(-16494);        // smallest extended subnormal
    struct { floatExt x, m, e; } cases[] = {
        {floatExt(12), floatExt(1.5), 3},
        {-EZero, EZero, 0},
        {onePlus, onePlus, 0},
        {-onePlus * 8, -onePlus, 3},
        {Pow2(16000), EOne, 16000},  // beyond double range
        {3 * minSub, floatExt(1.5), -16493},
        {-kExtInf, -kExtInf, kExtInf},
    };
    for (auto &c : cases) {
        floatExt e = -99;
        floatExt m = mantexpl(c.x, &e);
        EXPECT_TRUE(SameBits(m, c.m)) << double(c.x);
        EXPECT_TRUE(SameBits(e, c.e)) << double(c.x) << " exponent " << double(e);
    }
    floatExt e = 0;
    // The exponent bits are all ones and the fraction is not zero, which makes this a NaN and not
    // an infinity.
    floatExt nan = ExtFromBits(0x7FFFFFFF00000000ull, 0);
    EXPECT_TRUE(__builtin_isnan(mantexpl(nan, &e)));
    EXPECT_TRUE(__builtin_isnan(e));

    // ldexpExt scales without an intermediate power of 2, which would overflow.
    EXPECT_TRUE(SameBits(ldexpExt(EOne, 3), floatExt(8)));
    // 2^16400 is above the extended range, yet the result 2^16300 is within it, so multiplying by
    // a ready-made power would give infinity.
    EXPECT_TRUE(SameBits(ldexpExt(Pow2(-100), 16400), Pow2(16300)));
    // The result is subnormal but still exact: its lowest bit is 2^-16483, above the smallest step
    // of 2^-16494.
    EXPECT_TRUE(SameBits(ldexpExt(onePlus, -16383), onePlus * Pow2(-16383)));
    EXPECT_TRUE(__builtin_isinf(ldexpExt(EOne, 20000)));

    int32 ie = 0;
    // The fraction here lies from 0.5 up to 1, unlike that of mantexpl. The exponent is therefore
    // one higher: 8 gives 4 where mantexpl gives 3.
    EXPECT_TRUE(SameBits(frexpl(onePlus * 8, &ie), onePlus / 2));
    EXPECT_EQ(ie, 4);
    EXPECT_TRUE(SameBits(frexpl(Pow2(-16000), &ie), floatExt(0.5)));
    EXPECT_EQ(ie, -15999);

    floatExt ip = 0;
    EXPECT_TRUE(SameBits(modfl(floatExt(2.5) + Pow2(-100), &ip), floatExt(0.5) + Pow2(-100)));
    EXPECT_TRUE(SameBits(ip, floatExt(2)));
    // A whole number leaves a zero fraction that keeps the argument's sign, hence -0. The value
    // needs 101 bits, so a double would lose the final 1.
    EXPECT_TRUE(SameBits(modfl(-Pow2(100) - 1, &ip), -EZero));
    EXPECT_TRUE(SameBits(ip, -Pow2(100) - 1));
}

// Truncation and the two remainders in full extended precision: operands
// that a double cannot hold, signs, the ties of the nearest remainder and the
// special operands.
TEST(Chars, ExtendedTruncationAndRemainders) {
    const floatExt tiny = Pow2(-100);
    const floatExt kExtNaN = ExtFromBits(0x7FFF800000000000ull, 0);
    // The fmod column cuts the quotient toward zero, so its sign follows x. The rem column takes
    // the nearest quotient: for 3 + tiny by 2 that is just over 1.5, so it rounds to 2 and leaves
    // -1 + tiny. An infinite y leaves x as it is.
    struct { floatExt x, y, fmod, rem; } cases[] = {
        {floatExt(7), floatExt(2), EOne, -EOne},  // 3.5: the tie goes to 4
        {floatExt(5), floatExt(2), EOne, EOne},   // 2.5: the tie goes to 2
        {-floatExt(7), floatExt(2), -EOne, EOne},
        {floatExt(7), -floatExt(2), EOne, -EOne},
        {floatExt(3) + tiny, floatExt(2), EOne + tiny, -EOne + tiny},
        {Pow2(16000), floatExt(3), EOne, EOne},  // 4^8000 = 1 mod 3
        {-EZero, floatExt(3), -EZero, -EZero},
        {floatExt(5), kExtInf, floatExt(5), floatExt(5)},
    };
    for (auto &c : cases) {
        EXPECT_TRUE(SameBits(fmodExt(c.x, c.y), c.fmod)) << double(c.x) << " mod " << double(c.y);
        EXPECT_TRUE(SameBits(remainderExt(c.x, c.y), c.rem)) << double(c.x) << " rem " << double(c.y);
    }
    // A zero divisor, an infinite dividend or a NaN on either side has no remainder, so both
    // routines must give NaN.
    const floatExt nanCases[][2] = {{EOne, EZero}, {kExtInf, EOne}, {kExtNaN, EOne}, {EOne, kExtNaN}};
    for (auto &c : nanCases) {
        EXPECT_TRUE(__builtin_isnan(fmodExt(c[0], c[1])));
        EXPECT_TRUE(__builtin_isnan(remainderExt(c[0], c[1])));
    }

    // Truncation goes toward zero and keeps the sign, so -0.5 gives -0. The sum 2^16000 + 2^15900
    // is whole already and must come back unchanged, although no integer type or double could
    // carry it.
    struct { floatExt x, t; } truncs[] = {
        {floatExt(2.5) + tiny, floatExt(2)}, {-floatExt(2.5) - tiny, -floatExt(2)},
        {-floatExt(0.5), -EZero},            {Pow2(16000) + Pow2(15900), Pow2(16000) + Pow2(15900)},
        {-kExtInf, -kExtInf},
    };
    for (auto &c : truncs) EXPECT_TRUE(SameBits(aintl(c.x), c.t)) << double(c.x);
    EXPECT_TRUE(__builtin_isnan(aintl(kExtNaN)));

    // From 2^52 on, doubles have no fraction bits, so 2^60 + 2^8 must pass through unchanged.
    struct { float64 x, t; } truncs64[] = {
        {2.75, 2.0}, {-2.75, -2.0}, {-0.25, -0.0}, {0x1p60 + 0x1p8, 0x1p60 + 0x1p8}, {-kInf, -kInf},
    };
    for (auto &c : truncs64) EXPECT_TRUE(SameBits(aint(c.x), c.t)) << c.x;
    EXPECT_TRUE(std::isnan(aint(kNaN)));
}

TEST(Chars, PolarToRectangular) {
    const float64 halfPi = DHalfPi;
    // An angle of either zero returns the pair untouched, since infinity * sin(0) would be NaN.
    // Elsewhere the parts are r cos and r sin; sin(DPi) is a tiny positive number because DPi lies
    // just below pi, so an infinite radius there gives an imaginary part of +infinity.
    struct { float64 r, angle, re, im; } cases[] = {
        {kInf, 0.0, kInf, 0.0},                       // left as it is, not inf * 0
        {-kInf, 0.0, -kInf, 0.0},
        {kInf, -0.0, kInf, -0.0},
        {kInf, halfPi, kInf * cos(halfPi), kInf},     // cos(pi/2) is not exactly 0
        {kInf, -halfPi, kInf * cos(halfPi), -kInf},
        {kInf, DPi, -kInf, kInf * sin(DPi)},
        {2.0, 0.0, 2.0, 0.0},
        {2.0, halfPi, 2 * cos(halfPi), 2.0},
        {-3.0, DPi, 3.0, -3 * sin(DPi)},
    };
    for (auto &c : cases) {
        // The conversion works in place: the radius and angle go in through the variables that
        // receive the real and imaginary parts.
        float64 re = c.r, im = c.angle;
        ComplexPToR(&re, &im);
        EXPECT_TRUE(SameBits(re, c.re)) << c.r << " at " << c.angle << ": re " << re;
        EXPECT_TRUE(SameBits(im, c.im)) << c.r << " at " << c.angle << ": im " << im;
    }
    float64 re = kInf, im = kNaN;
    ComplexPToR(&re, &im);
    EXPECT_TRUE(std::isnan(re) && std::isnan(im));
}

TEST(Chars, PolarToRectangularExtended) {
    struct { floatExt r, angle, re, im; } cases[] = {
        {kExtInf, EZero, kExtInf, EZero},
        {-kExtInf, EZero, -kExtInf, EZero},
        {kExtInf, EHalfPi, kExtInf, kExtInf},   // cos(pi/2) > 0 in extended too
        {floatExt(2), EZero, floatExt(2), EZero},
    };
    for (auto &c : cases) {
        floatExt re = c.r, im = c.angle;
        ComplexPToRl(&re, &im);
        EXPECT_TRUE(SameBits(re, c.re)) << double(c.r) << " at " << double(c.angle);
        EXPECT_TRUE(SameBits(im, c.im)) << double(c.r) << " at " << double(c.angle);
    }
    // 2 at pi/2 in full extended precision: the real part is 2 cos(EHalfPi),
    // far below a double's rounding error.
    floatExt re = 2, im = EHalfPi;
    ComplexPToRl(&re, &im);
    EXPECT_TRUE(SameBits(im, floatExt(2)));
    EXPECT_GT(re, 0);
    // EHalfPi is within 2^-113 of pi/2, so twice its cosine is at most about 2^-112. An angle
    // rounded to double would leave about 2^-53 and fail.
    EXPECT_LT(re, Pow2(-110));
}

TEST(Chars, MathErrCorrectsPowOfZero) {
    // A correction needs the domain type, the exact name "pow", a zero base and an exponent of
    // zero or less: exponent 0 gives 1 and a negative one gives +infinity. A line is expected only
    // if the value changes, so the row that already holds 1 prints nothing. The rows with 7 must
    // keep it.
    struct { int32 type; const char *name; float64 a1, a2, ret, expect; bool printed; } cases[] = {
        {mathErrDomain, "pow", 0, 0, kNaN, 1, true},
        {mathErrDomain, "pow", -0.0, 0, 0, 1, true},
        {mathErrDomain, "pow", 0, 0, 1, 1, false},
        {mathErrDomain, "pow", 0, -1, kNaN, kInf, true},
        {mathErrDomain, "pow", 0, -0.5, -kInf, kInf, true},
        {mathErrDomain, "pow", 0, 2, 7, 7, false},
        {mathErrDomain, "pow", 1, -1, 7, 7, false},
        {mathErrDomain + 1, "pow", 0, -1, 7, 7, false},
        {mathErrDomain, "log", 0, 0, 7, 7, false},
        {mathErrDomain, "powf", 0, 0, 7, 7, false},
    };
    int32 savedDebugging = gDebugging;
    // The correction lines are looked for with debugging on. The flag is global, so the saved
    // value is put back at the end of the test.
    gDebugging = 1;
    for (auto &c : cases) {
        MathExceptionRec rec = {c.type, c.name, c.a1, c.a2, c.ret};
        testing::internal::CaptureStderr();
        // The return value is 1 for all rows, corrected or not, so it does not tell whether retval
        // was changed.
        EXPECT_EQ(matherr(&rec), 1);
        std::string out = testing::internal::GetCapturedStderr();
        if (std::isnan(c.expect))
            EXPECT_TRUE(std::isnan(rec.retval));
        else
            EXPECT_EQ(rec.retval, c.expect) << c.name << "(" << c.a1 << ", " << c.a2 << ")";
        EXPECT_EQ(out.find("Correcting pow(") != std::string::npos, c.printed) << out;
    }
    MathExceptionRec zeroZero = {mathErrDomain, "pow", 0, 0, kNaN};
    testing::internal::CaptureStderr();
    matherr(&zeroZero);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Correcting pow(0, 0) result."),
              std::string::npos);
    // The exponent passed is -3, but the expected line reads pow(0, -1): the text does not show
    // the actual argument.
    MathExceptionRec zeroNeg = {mathErrDomain, "pow", 0, -3, kNaN};
    testing::internal::CaptureStderr();
    matherr(&zeroNeg);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Correcting pow(0, -1) result."),
              std::string::npos);
    gDebugging = savedDebugging;
}

TEST(Chars, NamedConstants) {
    // The high half holds the sign, the 15 exponent bits and the first 48 fraction bits. Halving
    // or doubling pi changes the exponent alone, so EHalfPi, EPi and ETwoPi differ only in 3FFF,
    // 4000 and 4001.
    struct { floatExt x; uint64 hi, lo; } ext[] = {
        {EPi, 0x4000921FB54442D1ull, 0x8469898CC51701B8ull},
        {EHalfPi, 0x3FFF921FB54442D1ull, 0x8469898CC51701B8ull},
        {ETwoPi, 0x4001921FB54442D1ull, 0x8469898CC51701B8ull},
        {EOne, 0x3FFF000000000000ull, 0},
        {EZero, 0, 0},
        {Eln10, 0x400026BB1BBB5551ull, 0x582DD4ADAC5705A6ull},
    };
    for (auto &c : ext) {
        EXPECT_EQ(ExtHighBits(c.x), c.hi);
        EXPECT_EQ(ExtLowBits(c.x), c.lo);
    }
    // Cross-checks against the math library, within one unit in the last place.
    EXPECT_LE(fabsf128(EPi - 4 * atanf128(EOne)), Pow2(-111));
    // ln 10 lies between 2 and 4, where one unit in the last of the 112 fraction bits is 2^-111.
    EXPECT_LE(fabsf128(Eln10 - logf128(10)), Pow2(-111));
    EXPECT_EQ(DPi, M_PI);
    EXPECT_EQ(DHalfPi, M_PI_2);
    // Doubling is exact in binary, so equality needs no tolerance.
    EXPECT_EQ(DTwoPi, 2 * M_PI);
    EXPECT_EQ(DRad2Deg, 180 / M_PI);
    // Rounding the extended constant to double must give the double constant, which keeps the two
    // sets consistent.
    EXPECT_EQ(float64(EPi), DPi);
}

}  // namespace
