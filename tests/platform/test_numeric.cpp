// Tests of the numeric types: sizes and classes, float classification, the
// rounding primitives, the saturating float-to-integer conversions, and
// ConvertNum over every pair of type codes with its wrapping, rounding,
// saturating, NaN, complex and in-place rules, extended values that a double
// cannot hold included.
#include "platform/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/qbchar.h"
#include "platform/qbdebug.h"

namespace {

// The two float64 constants are narrowed or widened by Real, Cplx and CheckSaturation to reach
// other float types. Both properties survive such a conversion, so one infinity and one NaN serve
// for each width.
constexpr float64 kInf = std::numeric_limits<float64>::infinity();
constexpr float64 kNaN = std::numeric_limits<float64>::quiet_NaN();
const floatExt kExtInf = __builtin_inff128();
// The high word has every exponent bit set and a nonzero fraction, which makes a NaN; with a zero
// fraction the same exponent would mean infinity.
const floatExt kExtNaN = ExtFromBits(0x7FFFFFFF00000000ull, 0);

// Scaling one by a power of two is exact within the extended exponent range, so sums such as
// Pow2(64) + 1 keep their lowest bit.
floatExt Pow2(int32 n) { return ldexpExt(EOne, n); }

// A value of any numeric type, as the bytes ConvertNum reads and writes.
struct Num {
    int32 code;
    // 32 bytes hold the largest type, a complex number of two 16-byte extended parts.
    uint8 bytes[32];
};

// Integer of the given code: the low bytes of v (a bit pattern for others).
Num Int(int32 code, int64 v) {
    // The empty initializer zeroes all 32 bytes, so whatever a shorter value leaves uncovered is
    // zero rather than indeterminate.
    Num n = {code, {}};
    // Taking the first bytes of v gives its low bytes on a little-endian machine. The copy stops
    // at 8 bytes because v has no more, so a 16-byte code such as numComplex128 gets its first 8
    // bytes from v and zeros behind. A code of size 0 copies nothing.
    memcpy(n.bytes, &v, NumSize(code) < 8 ? NumSize(code) : 8);
    return n;
}

void PutReal(int32 code, uint8 *p, floatExt v) {
    // The mask lets codes with higher bits set, such as 0x10A, select the same type as their low
    // four bits, here float64. A code that is no float fails the test and leaves the bytes as they
    // were.
    switch (code & 15) {
    case numFloat32: { float32 f = float32(v); memcpy(p, &f, 4); break; }
    case numFloat64: { float64 d = float64(v); memcpy(p, &d, 8); break; }
    case numFloatExt: StoreExt(p, v); break;
    default: ADD_FAILURE() << "not a float code " << code;
    }
}

// Float of the given code; the tests give values that the type holds.
Num Real(int32 code, floatExt v) {
    Num n = {code, {}};
    PutReal(code, n.bytes, v);
    return n;
}

Num Cplx(int32 code, floatExt re, floatExt im) {
    Num n = {code, {}};
    // Each complex code is its part's float code plus 3: 12 gives 9 (float32), 13 gives 10
    // (float64) and 14 gives 11 (extended).
    int32 part = (code & 15) - 3;
    PutReal(part, n.bytes, re);
    // The imaginary part follows the real part without a gap, at offset 4, 8 or 16.
    PutReal(part, n.bytes + NumSize(part), im);
    return n;
}

// Equal bytes, except that two NaNs of the same float type are equal.
bool SameValue(const Num &a, const uint8 *b) {
    // Here b must have at least NumSize(a.code) readable bytes and is read as a's type. Since
    // bytes are compared, 0.0 and -0.0 differ, which lets the tests check that a conversion keeps
    // the sign of zero.
    int32 code = a.code & 15;
    if (NumClass(code) == numClassFloat)
        return memcmp(a.bytes, b, NumSize(code)) == 0 ||
               (ClassifyFloatNumber(a.bytes, code) == floatNaN &&
                ClassifyFloatNumber(b, code) == floatNaN);
    if (NumClass(code) == numClassComplex) {
        // Each half is compared as a float of its own, so a NaN in one part is matched by class
        // while the other part must still match exactly. The recursion goes one level deep,
        // because code - 3 is a float code.
        Num re = {code - 3, {}}, im = {code - 3, {}};
        int32 half = NumSize(code) / 2;
        memcpy(re.bytes, a.bytes, half);
        memcpy(im.bytes, a.bytes + half, half);
        return SameValue(re, b) && SameValue(im, b + half);
    }
    // This handles the integers. Codes of size 0 compare no bytes and so count as equal.
    return memcmp(a.bytes, b, NumSize(code)) == 0;
}

std::string Hex(const uint8 *p, int32 n) {
    std::string s;
    char buf[4];
    // Starting at the highest address prints a little-endian number in reading order: the int32
    // 70000 gives 00011170. For a complex number the imaginary part therefore comes first.
    for (int32 i = n - 1; i >= 0; i--) {
        snprintf(buf, sizeof buf, "%02X", p[i]);
        s += buf;
    }
    return s;
}

// Broken invariants are reported on standard error and return.
class NumericTest : public testing::Test {
protected:
    // Convert needs the return from a broken invariant: the tests go on to look at the captured
    // report and at the untouched output.
    void SetUp() override { gDBContinue = 1; }
    // The flag is global, so it is put back to 0 here to keep later tests outside this fixture
    // from running with it set.
    void TearDown() override { gDBContinue = 0; }

    // Converts into a buffer filled with 0xA5; returns whether it asserted.
    bool Convert(int32 srcCode, const void *src, int32 dstCode, uint8 (&out)[40]) {
        // The parameter is a reference to an array, so sizeof gives 40 and not the size of a
        // pointer. With 40 bytes, at least 8 remain behind the largest type to reveal a write past
        // its end.
        memset(out, 0xA5, sizeof out);
        testing::internal::CaptureStderr();
        ConvertNum(srcCode, src, dstCode, out);
        // The capture has to be ended on every call, since a second capture cannot start while one
        // is open. An assertion is recognized by the word Failure in the captured text.
        return testing::internal::GetCapturedStderr().find("Failure") != std::string::npos;
    }
};

TEST(Numeric, SizesAndClasses) {
    // The last rows show that just the low four bits count: 0x10A is read as 10, 0x7E as 14 and -1
    // as 15. Class 64 stands for the codes 0 and 15, which have no type and size 0.
    struct { int32 code, size, cls; } cases[] = {
        {0, 0, 64},   {1, 1, 0},   {2, 2, 0},    {3, 4, 0},    {4, 8, 0},     {5, 1, 1},
        {6, 2, 1},    {7, 4, 1},   {8, 8, 1},    {9, 4, 2},    {10, 8, 2},    {11, 16, 2},
        {12, 8, 3},   {13, 16, 3}, {14, 32, 3},  {15, 0, 64},  {0x10A, 8, 2}, {0x7E, 32, 3},
        {-1, 0, 64},
    };
    for (auto &c : cases) {
        EXPECT_EQ(NumSize(c.code), c.size) << c.code;
        EXPECT_EQ(NumClass(c.code), c.cls) << c.code;
    }
}

TEST(Numeric, ClassifyFloatNumber) {
    // Int with a float code stores a raw bit pattern, so NaNs and infinities reach the classifier
    // exactly as written, with no float arithmetic in between. The NaN patterns that end in 1
    // differ from infinity in the lowest fraction bit alone. Codes that are not floats count as
    // finite whatever their bytes hold.
    struct { Num n; int32 cls; } cases[] = {
        {Int(numFloat64, int64(0xFFF0000000000000ull)), floatNegInfinity},
        {Int(numFloat64, 0x7FF0000000000000), floatPosInfinity},
        {Int(numFloat64, 0x7FF0000000000001), floatNaN},
        {Int(numFloat64, 0x7FEFFFFFFFFFFFFF), floatFinite},
        {Int(numFloat32, 0xFF800000), floatNegInfinity},
        {Int(numFloat32, 0x7F800000), floatPosInfinity},
        {Int(numFloat32, 0xFFC00000), floatNaN},
        {Int(numFloat32, 0x00000001), floatFinite},
        {Real(numFloatExt, -kExtInf), floatNegInfinity},
        {Real(numFloatExt, kExtInf), floatPosInfinity},
        {Real(numFloatExt, kExtNaN), floatNaN},
        {Real(numFloatExt, ExtFromBits(0x7FFF000000000000ull, 1)), floatNaN},  // low word only
        {Real(numFloatExt, Pow2(16383)), floatFinite},
        {Int(numInt64, 0x7FF0000000000001), floatFinite},  // not a float code
        {Int(numComplex128, 0x7FF0000000000001), floatFinite},
    };
    for (auto &c : cases) EXPECT_EQ(ClassifyFloatNumber(c.n.bytes, c.n.code), c.cls) << c.n.code;

    uint8 odd[17];  // any alignment
    float64 ninf = -kInf;
    memcpy(odd + 1, &ninf, 8);
    EXPECT_EQ(ClassifyFloatNumber(odd + 1, numFloat64), floatNegInfinity);
}

TEST(Numeric, RoundToNearest) {
    // Ties go to the even neighbour, then the result is limited to the type. So 2147483647.5
    // becomes 2147483648, which uint32 holds and int32 cuts to 2147483647, while -2147483648.5
    // rounds back into the int32 range. NaN gives 2147483647 in both functions, which is not the
    // uint32 maximum.
    struct { float64 x; int32 i32; uint32 u32; } cases[] = {
        {0.5, 0, 0},
        {1.5, 2, 2},
        {2.5, 2, 2},
        {-0.5, 0, 0},
        {-1.5, -2, 0},
        {-2.5, -2, 0},
        {-3.7, -4, 0},
        {2.4999999999999996, 2, 2},
        {2147483647.4, 2147483647, 2147483647},
        {2147483647.5, 2147483647, 2147483648u},
        {-2147483648.5, -2147483647 - 1, 0},
        {-2147483649.0, -2147483647 - 1, 0},
        {3e9, 2147483647, 3000000000u},
        {4294967295.4, 2147483647, 4294967295u},
        {4294967295.5, 2147483647, 4294967295u},
        {0x1p52 + 1, 2147483647, 4294967295u},
        {kInf, 2147483647, 4294967295u},
        {-kInf, -2147483647 - 1, 0},
        {kNaN, 2147483647, 2147483647u},
    };
    for (auto &c : cases) {
        EXPECT_EQ(RndToNearest(c.x), c.i32) << c.x;
        EXPECT_EQ(RndToNearestU32(c.x), c.u32) << c.x;
    }
}

TEST(Numeric, RoundToIncrement) {
    // The result is the nearest multiple of the increment: 8 by 5 is 1.6 steps, so 2 steps or 10,
    // and 7 by 5 is 1.4 steps, so 5. The sign of the increment has no effect and an increment of 0
    // returns x. The increment -2147483648 is included because its magnitude does not fit int32.
    struct { int32 x, inc, r; } cases[] = {
        {7, 5, 5},     {8, 5, 10},     {-8, 5, -10},   {-7, 5, -5},   {3, 2, 4},
        {-3, 2, -4},   {0, 5, 0},      {7, -5, 5},     {8, -5, 10},   {12, 1, 12},
        {9, 0, 9},
        {2147483647, 10, 2147483647},       // 2147483650 is beyond int32
        {-2147483647 - 1, 10, -2147483647 - 1},
        {5, -2147483647 - 1, 0},
    };
    for (auto &c : cases) EXPECT_EQ(RndToInc(c.x, c.inc), c.r) << c.x << " by " << c.inc;
}

// The saturating conversions for one integer type from each float type.
template <typename Int>
void CheckSaturation(Int nanValue) {
    // Inside this template Int names the type parameter and hides the function Int above, so
    // Int(2) below is a cast and not a Num. The NaN result is passed in because it does not follow
    // from the limits: uint32 expects 0x7FFFFFFF, but uint8 expects its maximum, 255.
    typedef std::numeric_limits<Int> L;
    constexpr bool isSigned = L::is_signed;
    // The argument's value is unused; it carries the float type into the generic lambda, which is
    // compiled once for each of the three types.
    auto check = [&](auto zero) {
        typedef decltype(zero) F;
        const F inf = F(kInf), nan = F(kNaN);
        const char *type = sizeof(F) == 4 ? "float32" : sizeof(F) == 8 ? "float64" : "extended";
        // The trace adds the pair of types to every failure below, which would otherwise show just
        // the template's line.
        SCOPED_TRACE(testing::Message() << type << " to " << sizeof(Int) * 8 << "-bit "
                                        << (isSigned ? "signed" : "unsigned"));
        EXPECT_EQ(RoundToInt<Int>(nan), nanValue);
        EXPECT_EQ(TruncToInt<Int>(nan), nanValue);
        EXPECT_EQ(RoundToInt<Int>(inf), L::max());
        EXPECT_EQ(RoundToInt<Int>(-inf), L::min());
        // 1e30 lies beyond the uint64 maximum of about 1.8e19 yet is finite in float32, so it
        // tests saturation of a finite value in every pair.
        EXPECT_EQ(TruncToInt<Int>(F(1e30)), L::max());
        EXPECT_EQ(TruncToInt<Int>(F(-1e30)), L::min());
        // 2.5 and 3.5 together pin down ties to even: rounding halves up would give 3 and 4,
        // rounding them down 2 and 3.
        EXPECT_EQ(RoundToInt<Int>(F(2.5)), Int(2));
        EXPECT_EQ(RoundToInt<Int>(F(3.5)), Int(4));
        EXPECT_EQ(TruncToInt<Int>(F(3.99)), Int(3));
        EXPECT_EQ(RoundToInt<Int>(F(-2.5)), isSigned ? Int(-2) : Int(0));
        EXPECT_EQ(TruncToInt<Int>(F(-2.99)), isSigned ? Int(-2) : Int(0));
        EXPECT_EQ(TruncToInt<Int>(F(-0.9)), Int(0));
        // The condition keeps pairs where F has enough precision for the limit and the half beyond
        // it: 65535.5 needs 17 bits and float32 has 24. It leaves out int32 in float32 and int64
        // in float64, where the maximum itself would round up to a power of two.
        if constexpr (sizeof(Int) <= 2 || sizeof(F) > sizeof(Int)) {
            // The limits are exact in F: they convert to themselves, one
            // beyond saturates, half beyond rounds back or saturates.
            EXPECT_EQ(RoundToInt<Int>(F(L::max())), L::max());
            EXPECT_EQ(RoundToInt<Int>(F(L::max()) + 1), L::max());
            EXPECT_EQ(TruncToInt<Int>(F(L::max()) + F(0.5)), L::max());
            EXPECT_EQ(RoundToInt<Int>(F(L::min())), L::min());
            EXPECT_EQ(RoundToInt<Int>(F(L::min()) - 1), L::min());
            EXPECT_EQ(TruncToInt<Int>(F(L::min()) - F(0.5)), L::min());
        }
    };
    check(float32(0));
    check(float64(0));
    check(floatExt(0));
}

TEST(Numeric, SaturatingConversionsForEveryWidth) {
    // The arguments are the expected NaN results. For 8 and 16 bits that is the type's maximum,
    // for 32 bits 0x7FFFFFFF and for 64 bits 0x7FFFFFFFFFFFFFFF, signed or not.
    CheckSaturation<int8>(127);
    CheckSaturation<int16>(32767);
    CheckSaturation<int32>(0x7FFFFFFF);
    CheckSaturation<int64>(0x7FFFFFFFFFFFFFFF);
    CheckSaturation<uint8>(255);
    CheckSaturation<uint16>(65535);
    CheckSaturation<uint32>(0x7FFFFFFF);
    CheckSaturation<uint64>(0x7FFFFFFFFFFFFFFF);

    // Next to the limits, where a float type no longer holds every integer.
    EXPECT_EQ(RoundToInt<int32>(2147483520.0f), 2147483520);  // largest float32 below 2^31
    EXPECT_EQ(RoundToInt<int32>(2147483648.0f), 2147483647);
    // This is 2^63 - 1024, the largest float64 below 2^63, and must convert exactly; the next
    // float64 is 2^63 itself, which saturates. For uint64 the matching neighbour is 2^64 - 2048.
    EXPECT_EQ(RoundToInt<int64>(9223372036854774784.0), 9223372036854774784);
    EXPECT_EQ(RoundToInt<int64>(9223372036854775808.0), 0x7FFFFFFFFFFFFFFF);
    EXPECT_EQ(RoundToInt<uint64>(18446744073709549568.0), 18446744073709549568u);
    EXPECT_EQ(RoundToInt<uint64>(18446744073709551616.0), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(RoundToInt<uint64>(Pow2(64) - 1), 0xFFFFFFFFFFFFFFFFu);
    // 2^64 - 0.5 is a tie between an odd and an even integer, so it rounds to 2^64 and saturates.
    // Truncating the same value gives 2^64 - 1 with no saturation, and both end at the same
    // result.
    EXPECT_EQ(RoundToInt<uint64>(Pow2(64) - floatExt(0.5)), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(TruncToInt<uint64>(Pow2(64) - floatExt(0.5)), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(RoundToInt<int64>(-Pow2(63) - floatExt(0.5)), std::numeric_limits<int64>::min());
    // At 2^62 a float64 has no fraction bits left, so these halves exist just in extended. The tie
    // at 0.5 goes down to the even 2^62, the one at 1.5 up to 2^62 + 2.
    EXPECT_EQ(RoundToInt<int64>(Pow2(62) + floatExt(0.5)), int64(1) << 62);
    EXPECT_EQ(RoundToInt<int64>(Pow2(62) + floatExt(1.5)), (int64(1) << 62) + 2);
    EXPECT_EQ(TruncToInt<int64>(-Pow2(62) - floatExt(1.5)), -(int64(1) << 62) - 1);
    // The tiny addend puts the value just above the tie, so 3 is right; a detour through float64
    // would drop it and round 2.5 to 2.
    EXPECT_EQ(RoundToInt<int32>(floatExt(2.5) + Pow2(-100)), 3);
    EXPECT_EQ(RoundToInt<uint32>(4294967295.5), 0xFFFFFFFFu);
}

// What ConvertNum does for each pair of codes (row: source, column:
// destination), converting 2 (complex: 2 + 3i): '2' stores the value, '0'
// stores 0, '-' stores nothing, 'X' is a broken invariant and stores nothing.
const char *const kPairs[16] = {
    //        destination 0123456789ABCDEF
    /* 0 none     */ "-00000000XXXXXX-",
    /* 1 int8     */ "-22222222222222-",
    /* 2 int16    */ "-22222222222222-",
    /* 3 int32    */ "-22222222222222-",
    /* 4 int64    */ "-22222222XXXXXX-",
    /* 5 uint8    */ "-22222222222222-",
    /* 6 uint16   */ "-22222222222222-",
    /* 7 uint32   */ "-22222222222222-",
    /* 8 uint64   */ "-22222222XXXXXX-",
    /* 9 float32  */ "X222X222X222222X",
    /* A float64  */ "X222X222X222222X",
    /* B extended */ "X222X222X222222X",
    /* C cmplx64  */ "X222X222X222222X",
    /* D cmplx128 */ "X222X222X222222X",
    /* E cmplxExt */ "X222X222X222222X",
    /* F none     */ "-00000000XXXXXX-",
};

Num Two(int32 code, bool withImaginary) {
    // A code without a type falls to the default, where Int copies no bytes and leaves the value
    // all zero.
    switch (NumClass(code)) {
    case numClassFloat: return Real(code, 2);
    case numClassComplex: return Cplx(code, 2, withImaginary ? 3 : 0);
    default: return Int(code, 2);
    }
}

TEST_F(NumericTest, EveryPairOfTypes) {
    for (int32 s = 0; s < 16; s++) {
        // The imaginary 3 lets the check tell a conversion that drops or keeps that part from one
        // that stores zero. It has no effect on sources that are not complex.
        Num src = Two(s, true);
        for (int32 d = 0; d < 16; d++) {
            SCOPED_TRACE(testing::Message() << "source " << s << " destination " << d);
            uint8 out[40];
            bool asserted = Convert(s, src.bytes, d, out);
            char rule = kPairs[s][d];
            EXPECT_EQ(asserted, rule == 'X');
            // Counting back from the end finds how far the output was written. This works because
            // none of the values stored here ends in the byte 0xA5, which would look untouched.
            int32 stored = 40;
            while (stored > 0 && out[stored - 1] == 0xA5) stored--;
            if (rule == 'X' || rule == '-') {
                EXPECT_EQ(stored, 0);
                continue;
            }
            EXPECT_LE(stored, NumSize(d)) << Hex(out, 40);
            // The expected imaginary part is 3 when the source was complex and 0 when it was real;
            // Two ignores the flag for a destination that is not complex.
            Num expect = rule == '0' ? Int(d, 0) : Two(d, NumClass(s) == numClassComplex);
            EXPECT_TRUE(SameValue(expect, out)) << Hex(out, NumSize(d));
        }
    }
}

TEST_F(NumericTest, ConversionRules) {
    const floatExt big = Pow2(64) + 1;           // needs 65 bits: not a double
    const floatExt nearOne = EOne + Pow2(-100);  // not a double
    // As a float64 this is exactly 2.5, which rounds to 2, whereas the extended value lies above
    // the tie and rounds to 3. The result shows whether a conversion rounded twice.
    const floatExt tieInDouble = floatExt(2.5) + Pow2(-100);
    // Rounding to float64 first would drop 2^-60 and leave a tie between 1 and 1 + 2^-23, which
    // goes to the even 1. Rounding once to float32 gives 1 + 2^-23.
    const floatExt tieInFloat = EOne + Pow2(-24) + Pow2(-60);
    // The code in expect also selects the destination type. Wrapping keeps the low bits: 300 is
    // 0x12C, so int8 gets 0x2C or 44, and 70000 - 65536 gives 4464. A float source saturates
    // instead, so 70000.0 becomes 32767 in int16. The int32 16777217 is 2^24 + 1, a tie in float32
    // that goes to 16777216.
    struct { Num src, expect; } cases[] = {
        // Integer to integer keeps the low bits.
        {Int(numInt32, 300), Int(numInt8, 44)},
        {Int(numInt32, 70000), Int(numInt16, 4464)},
        {Int(numUInt32, 0x80000000), Int(numInt64, 2147483648)},
        {Int(numInt32, -1), Int(numUInt64, -1)},
        {Int(numUInt8, 200), Int(numInt8, -56)},
        {Int(numInt8, -1), Int(numUInt16, 0xFFFF)},
        {Int(numInt16, -1), Int(numUInt32, 0xFFFFFFFF)},
        {Int(numInt64, 0x123456789), Int(numInt32, 0x23456789)},
        {Int(numUInt64, -1), Int(numInt64, -1)},
        {Int(numUInt32, 0xFFFFFFFF), Int(numUInt32, 0xFFFFFFFF)},
        // Float to integer rounds to nearest, ties to even, and saturates.
        {Real(numFloat64, 70000), Int(numInt16, 32767)},
        {Real(numFloat64, -70000), Int(numInt16, -32768)},
        {Real(numFloat64, -3.7), Int(numUInt32, 0)},
        {Real(numFloat64, -3.7), Int(numInt8, -4)},
        {Real(numFloat64, 0.5), Int(numInt32, 0)},
        {Real(numFloat64, -0.5), Int(numInt32, 0)},
        {Real(numFloat64, 1.5), Int(numInt32, 2)},
        {Real(numFloat64, 2.5), Int(numInt32, 2)},
        {Real(numFloat64, 255.5), Int(numUInt8, 255)},
        {Real(numFloat64, 254.5), Int(numUInt8, 254)},
        {Real(numFloat64, -128.5), Int(numInt8, -128)},
        {Real(numFloat64, 4294967296.0), Int(numUInt32, 0xFFFFFFFF)},
        {Real(numFloat64, -kInf), Int(numInt32, -2147483647 - 1)},
        {Real(numFloat32, 2.5), Int(numUInt16, 2)},
        {Real(numFloat32, kInf), Int(numInt16, 32767)},
        {Real(numFloat32, -kInf), Int(numUInt16, 0)},
        // NaN converts as 0x7FFFFFFF, limited to the destination.
        {Real(numFloat64, kNaN), Int(numInt32, 0x7FFFFFFF)},
        {Real(numFloat64, kNaN), Int(numUInt8, 255)},
        {Real(numFloat64, kNaN), Int(numInt8, 127)},
        {Real(numFloat64, kNaN), Int(numInt16, 32767)},
        {Real(numFloat64, kNaN), Int(numUInt16, 65535)},
        {Real(numFloat64, kNaN), Int(numUInt32, 0x7FFFFFFF)},
        {Real(numFloat32, kNaN), Int(numInt32, 0x7FFFFFFF)},
        {Real(numFloatExt, kExtNaN), Int(numUInt16, 65535)},
        {Real(numFloatExt, kExtNaN), Real(numFloat64, kNaN)},
        {Real(numFloat64, kNaN), Real(numFloat32, kNaN)},
        {Real(numFloat64, kNaN), Real(numFloatExt, kExtNaN)},
        // Integer to float, float to float.
        {Int(numInt32, 16777217), Real(numFloat32, 16777216)},
        {Int(numUInt32, 0xFFFFFFFF), Real(numFloat32, 4294967296.0)},
        {Int(numUInt32, 0xFFFFFFFF), Real(numFloat64, 4294967295.0)},
        {Int(numUInt32, 0xFFFFFFFF), Real(numFloatExt, 4294967295.0)},
        {Int(numInt8, -128), Real(numFloatExt, -128)},
        {Int(numUInt16, 65535), Real(numFloat64, 65535)},
        {Real(numFloat64, 1e300), Real(numFloat32, kInf)},
        {Real(numFloat64, 1 + 0x1p-30), Real(numFloat32, 1)},
        {Real(numFloat32, 1.5), Real(numFloat64, 1.5)},
        {Real(numFloat64, -0.0), Real(numFloatExt, -EZero)},
        {Real(numFloat64, -0.0), Int(numInt32, 0)},
        // Extended values that a double cannot hold are rounded once, from
        // extended, never through a double.
        {Real(numFloatExt, big), Real(numFloat64, 0x1p64)},
        {Real(numFloatExt, big), Real(numFloat32, 0x1p64)},
        {Real(numFloatExt, big), Real(numFloatExt, big)},
        {Real(numFloatExt, big), Cplx(numComplexExt, big, 0)},
        {Real(numFloatExt, big), Int(numInt32, 0x7FFFFFFF)},
        {Real(numFloatExt, big), Int(numUInt32, 0xFFFFFFFF)},
        {Real(numFloatExt, big), Int(numUInt8, 255)},
        {Real(numFloatExt, -big), Int(numInt8, -128)},
        {Real(numFloatExt, nearOne), Real(numFloat64, 1)},
        {Real(numFloatExt, nearOne), Real(numFloatExt, nearOne)},
        {Real(numFloatExt, nearOne), Int(numInt32, 1)},
        {Real(numFloatExt, tieInDouble), Int(numInt32, 3)},
        {Real(numFloatExt, tieInDouble), Int(numUInt8, 3)},
        {Real(numFloatExt, -tieInDouble), Int(numInt16, -3)},
        {Real(numFloatExt, tieInFloat), Real(numFloat32, 1 + 0x1p-23)},
        {Real(numFloatExt, -kExtInf), Int(numInt16, -32768)},
        {Real(numFloatExt, -kExtInf), Int(numUInt16, 0)},
        {Real(numFloatExt, -Pow2(40)), Int(numInt32, -2147483647 - 1)},
        // Complex: the real part alone, or both parts; zero imaginary part.
        {Cplx(numComplex128, 1.5, 2.5), Real(numFloat32, 1.5)},
        {Real(numFloat64, 2.0), Cplx(numComplex64, 2, 0)},
        {Cplx(numComplex128, 1.5, 2.5), Cplx(numComplexExt, 1.5, 2.5)},
        {Cplx(numComplex64, 2.5, -1.5), Int(numInt16, 2)},
        {Int(numInt32, 7), Cplx(numComplexExt, 7, 0)},
        {Cplx(numComplexExt, big, nearOne), Cplx(numComplex128, 0x1p64, 1)},
        {Cplx(numComplexExt, nearOne, kExtNaN), Cplx(numComplex64, 1, kNaN)},
        {Cplx(numComplexExt, big, nearOne), Cplx(numComplexExt, big, nearOne)},
        // Bits above the low byte are ignored.
        {Real(0x10A, 2.5), Int(0x203, 2)},
        {Int(0x7F03, -1), Int(0x7F05, 255)},
    };
    for (auto &c : cases) {
        uint8 out[40];
        // Saturation, wrapping and NaN are ordinary results, so none of these cases may report a
        // broken invariant.
        EXPECT_FALSE(Convert(c.src.code, c.src.bytes, c.expect.code, out));
        EXPECT_TRUE(SameValue(c.expect, out))
            << "from " << c.src.code << " " << Hex(c.src.bytes, NumSize(c.src.code)) << " to "
            << c.expect.code << ": expected " << Hex(c.expect.bytes, NumSize(c.expect.code))
            << ", got " << Hex(out, NumSize(c.expect.code));
        // The fill bytes behind the destination type must survive, which catches a conversion that
        // writes more than the type's size.
        for (int32 i = NumSize(c.expect.code); i < 40; i++) ASSERT_EQ(out[i], 0xA5) << i;
    }
}

TEST_F(NumericTest, BadCodesStoreNothing) {
    // A low byte above 15 is a bad code here, although NumSize accepts one by masking; bits above
    // the low byte, as in 0x10A, are harmless to both. The later rows have valid codes whose
    // pairing is not supported, such as 64-bit integers with floats.
    struct { int32 src, dst; } cases[] = {
        {16, numInt32}, {numInt32, 0x13}, {0xFF, numFloat64}, {numFloat64, 0x1F},
        {numInt64, numFloat64}, {numFloat64, numUInt64}, {numFloatExt, numInt64},
        {numFloat64, numNone},
    };
    // The same float64 bytes serve for every source code, since no case should produce a value.
    // The 32-byte buffer covers the largest type.
    Num src = Real(numFloat64, 2);
    for (auto &c : cases) {
        uint8 out[40];
        EXPECT_TRUE(Convert(c.src, src.bytes, c.dst, out)) << c.src << " to " << c.dst;
        for (uint8 b : out) ASSERT_EQ(b, 0xA5);
    }
}

TEST_F(NumericTest, ConvertsInPlace) {
    const floatExt big = Pow2(64) + 1;
    // When a complex number grows, the 16 bytes of the new real part cover the place where the old
    // imaginary part lay, so both parts must be read before either is written. The shrinking cases
    // check that the narrower parts land at their new offsets.
    struct { Num src, expect; } cases[] = {
        {Cplx(numComplex64, 1.5, -2.5), Cplx(numComplexExt, 1.5, -2.5)},  // grows
        {Cplx(numComplexExt, 1.5, -2.5), Cplx(numComplex64, 1.5, -2.5)},  // shrinks
        {Cplx(numComplex128, 1.5, -2.5), Cplx(numComplexExt, 1.5, -2.5)},
        {Real(numFloat64, 3), Cplx(numComplex128, 3, 0)},
        {Real(numFloat32, 3), Cplx(numComplexExt, 3, 0)},
        {Cplx(numComplexExt, big, 1), Real(numFloatExt, big)},
        {Int(numInt32, 70000), Int(numInt16, 4464)},
        {Int(numInt8, -2), Int(numInt64, -2)},
        {Real(numFloatExt, floatExt(-7.5)), Int(numInt8, -8)},
    };
    for (auto &c : cases) {
        uint8 buf[40];
        // The source bytes alone are set and the rest of buf stays indeterminate, so the check
        // below covers no more than the destination's size.
        memcpy(buf, c.src.bytes, NumSize(c.src.code));
        // ConvertNum is called directly because Convert fills its output first, which would
        // destroy a source in the same buffer.
        ConvertNum(c.src.code, buf, c.expect.code, buf);
        EXPECT_TRUE(SameValue(c.expect, buf))
            << "from " << c.src.code << " to " << c.expect.code << ": "
            << Hex(buf, NumSize(c.expect.code));
    }
}

}  // namespace
