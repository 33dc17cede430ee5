// The real numeric primitives of two operands, called through their slots of
// the run-time routine table: the four operations, logarithm to a base,
// power, two-argument arctangent, scaling, quotient and remainder, modulo
// and remainder in the three precisions; and the int32 multiply and divide,
// which compiled code calls directly.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <vector>

#include "platform/qbchar.h"
#include "platform/qbsupport.h"
#include "runtime/numprims.h"
#include "tests/platform/platformtest.h"
#include "tests/runtime/realtest.h"

QB_PLATFORM_TESTS(support);

namespace {

using namespace realtest;

const float64 kInf = __builtin_inf();
const float64 kNaN = __builtin_nan("");

// ---- float64: the operations' own cases ----

TEST(RealBinaryD, Cases) {
    struct Case {
        const char *op;
        float64 a, b, want;
    };
    const Case cases[] = {
        {"Add", 0.1, 0.2, 0.30000000000000004},
        {"Add", 0.0, -0.0, 0.0},
        {"Add", -0.0, -0.0, -0.0},
        {"Add", kInf, -kInf, kNaN},
        {"Add", 1e308, 1e308, kInf},
        {"Add", kNaN, 1, kNaN},
        {"Sub", -0.0, 0.0, -0.0},
        {"Sub", 1, 1, 0.0},
        {"Sub", kInf, kInf, kNaN},
        {"Mul", -0.0, 5, -0.0},
        {"Mul", 0, kInf, kNaN},
        {"Mul", 1e200, -1e200, -kInf},
        {"Div", 1, 3, 0.33333333333333331},
        {"Div", 1, 0.0, kInf},
        {"Div", 1, -0.0, -kInf},
        {"Div", 0, 0, kNaN},
        {"Div", kNaN, 1, kNaN},
        // Logx: the logarithm of the second operand to the base of the first.
        {"Logx", 2, 8, 3},
        {"Logx", 0.5, 8, -3},
        {"Logx", 10, 1000, 2.9999999999999996},
        {"Logx", 1, 5, kInf},
        {"Logx", 1, 1, kNaN},
        {"Logx", -2, 8, kNaN},
        {"Logx", 2, -8, kNaN},
        {"Logx", 2, 0, -kInf},
        {"Logx", kNaN, 2, kNaN},
        // Powx follows the C library's pow, NaN operands included.
        {"Powx", 2, 10, 1024},
        {"Powx", 2, -1074, 4.9406564584124654e-324},
        {"Powx", kNaN, 0, 1},
        {"Powx", 1, kNaN, 1},
        {"Powx", -8, 1.0 / 3, kNaN},
        {"Powx", -0.0, -1, -kInf},
        // Atan2: the first operand is x, the second y.
        {"Atan2", 0, 1, DPi / 2},
        {"Atan2", 1, 0, 0},
        {"Atan2", -1, 0.0, DPi},
        {"Atan2", -1, -0.0, -DPi},
        {"Atan2", 1, 1, DPi / 4},
        {"Atan2", kNaN, 1, kNaN},
        // Mod truncates the quotient (the sign of a), Rem rounds it to even.
        {"Mod", -7, 2, -1},
        {"Mod", 7, -2, 1},
        {"Mod", -0.0, 3, -0.0},
        {"Mod", 5, kInf, 5},
        {"Mod", 7, 0, kNaN},
        {"Mod", kInf, 2, kNaN},
        {"Rem", 7, 2, -1},
        {"Rem", 5, 2, 1},
        {"Rem", -7, 2, 1},
        {"Rem", 7, 0, kNaN},
        {"Rem", kNaN, 2, kNaN},
    };
    for (const Case &c : cases) {
        auto *f = Routine<Binary<float64>, float64>(c.op);
        ASSERT_NE(f, nullptr) << c.op;
        float64 r = 12345;
        f(&c.a, &c.b, &r);
        EXPECT_TRUE(Same(r, c.want)) << c.op << "(" << c.a << ", " << c.b << ") = " << Show(r);
    }
}

// x * 2^n as x times pow(2, n): a zero times an infinite power and an
// infinity times a zero power give NaN, where an exact scaling would not.
TEST(RealScale, Cases) {
    struct Case {
        float64 x;
        int32 n;
        float64 want;
    };
    const Case cases[] = {
        {3, -1, 1.5},      {1, 2000, kInf},   {-1, 2000, -kInf},        {0, 2000, kNaN},
        {5, -2000, 0.0},   {-5, -2000, -0.0}, {kInf, -2000, kNaN},      {kNaN, 1, kNaN},
        {1, -1074, 4.9406564584124654e-324},  {-0.0, 7, -0.0},
    };
    auto *d = Routine<Scale<float64>, float64>("iScale");
    auto *s = Routine<Scale<float32>, float32>("iScale");
    ASSERT_TRUE(d && s);
    for (const Case &c : cases) {
        float64 r;
        d(&c.x, &c.n, &r);
        EXPECT_TRUE(Same(r, c.want)) << c.x << " * 2^" << c.n << " = " << Show(r);
        // float32 scales in float64 and rounds once.
        const float32 xs = float32(c.x);
        float32 rs;
        s(&xs, &c.n, &rs);
        EXPECT_TRUE(Same(rs, float32(float64(xs) * pow(2.0, c.n)))) << c.x << " * 2^" << c.n;
    }
    // float32 takes the power in float64: 2^200 is no float32, 2^-100 * 2^200 is.
    const float32 small = 0x1p-100f, tiny = 1.5f;
    const int32 up = 200, down = -149;
    float32 r;
    s(&small, &up, &r);
    EXPECT_EQ(r, 0x1p100f);
    s(&tiny, &down, &r);
    EXPECT_EQ(r, 0x1p-148f);  // the tie rounds to the even neighbour

    // Extended: exact beyond the float64 range, infinite past its own.
    auto *x = Routine<Scale<floatExt>, floatExt>("iScale");
    ASSERT_NE(x, nullptr);
    Cells<2> e;
    struct XCase {
        floatExt x;
        int32 n;
        floatExt want;
    };
    const XCase xcases[] = {
        {3, 5000, ExtFromBits((uint64(0x3FFF + 5001) << 48) | 0x0000800000000000ull, 0)},
        {1, -16494, ExtFromBits(0, 1)},
        {-1, 16384, -ExtFromBits(0x7FFF000000000000ull, 0)},
        {0, 16384, ENaN},
        {3, -1, 1.5},
    };
    for (const XCase &c : xcases) {
        e.set(0, c.x);
        x(e.at(0), &c.n, e.at(1));
        EXPECT_TRUE(Same(e.get(1), c.want)) << c.n << ": " << Bits(e.get(1));
    }
}

// ---- float32: a single float32 operation, or float64 rounded once ----

TEST(RealBinaryS, EqualsFloat64RoundedOnce) {
    const float32 values[] = {1.0f,    -1.0f,  0.1f,   3.0f,     -7.0f,    2.0f,        10.0f,
                              1000.0f, 0.5f,   1e-40f, 3.4e38f,  -0.0f,    0.0f,        1e-7f,
                              16777215.0f,     FLT_MAX, -FLT_TRUE_MIN,
                              float32(kInf),   float32(-kInf),    float32(kNaN)};
    const char *ops[] = {"Add", "Sub", "Mul", "Div", "Logx", "Powx", "Atan2", "Mod", "Rem"};
    for (const char *op : ops) {
        auto *s = Routine<Binary<float32>, float32>(op);
        auto *d = Routine<Binary<float64>, float64>(op);
        ASSERT_TRUE(s && d) << op;
        for (float32 a : values)
            for (float32 b : values) {
                const float64 wa = a, wb = b;
                float64 wide;
                d(&wa, &wb, &wide);
                float32 r;
                s(&a, &b, &r);
                EXPECT_TRUE(Same(r, float32(wide))) << op << "(" << a << ", " << b << ") = " << r;
            }
    }
    // The float32 library would give 4.39231777 here, one unit above.
    auto *logx = Routine<Binary<float32>, float32>("Logx");
    const float32 two = 2, x = 21;
    float32 r;
    logx(&two, &x, &r);
    EXPECT_EQ(r, 4.3923173f);
}

// ---- extended: binary128 arithmetic, bit for bit ----

// An extended binary operation, its operands and the result it must give
// bit for bit.
struct XCase {
    const char *op;
    floatExt a, b, want;
};

// Runs each case through its slot with the operands at 8-aligned addresses.
template <size_t N>
void ExpectBinaryX(const XCase (&cases)[N]) {
    Cells<3> e;
    for (const XCase &c : cases) {
        auto *f = Routine<Binary<floatExt>, floatExt>(c.op);
        ASSERT_NE(f, nullptr) << c.op;
        e.set(0, c.a);
        e.set(1, c.b);
        f(e.at(0), e.at(1), e.at(2));
        EXPECT_TRUE(Same(e.get(2), c.want)) << c.op << " " << Bits(c.a) << ", " << Bits(c.b) << " = "
                                            << Bits(e.get(2)) << ", not " << Bits(c.want);
    }
}

TEST(RealBinaryX, FourOperationsBitExact) {
    const floatExt one = EOne;
    const floatExt ulp = ExtFromBits(0x3F8F000000000000ull, 0);   // 2^-112
    const floatExt half = ExtFromBits(0x3F8E000000000000ull, 0);  // 2^-113
    const floatExt onePlusUlp = ExtFromBits(0x3FFF000000000000ull, 1);
    const floatExt third = ExtFromBits(0x3FFD555555555555ull, 0x5555555555555555ull);
    const floatExt max = ExtFromBits(0x7FFEFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull);
    const floatExt inf = ExtFromBits(0x7FFF000000000000ull, 0);
    const floatExt minSub = ExtFromBits(0, 1);
    const floatExt negZero = ExtFromBits(0x8000000000000000ull, 0);
    const XCase cases[] = {
        {"Add", one, ulp, onePlusUlp},
        {"Add", one, half, one},  // a tie goes to the even 1
        {"Add", onePlusUlp, half, ExtFromBits(0x3FFF000000000000ull, 2)},  // and to the even 1 + 2^-111
        {"Add", max, max, inf},
        {"Add", negZero, negZero, negZero},
        {"Add", inf, -inf, ENaN},
        {"Sub", one, half, ExtFromBits(0x3FFEFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull)},
        {"Sub", onePlusUlp, one, ulp},
        {"Sub", negZero, EZero, negZero},
        {"Sub", EZero, EZero, EZero},
        {"Mul", onePlusUlp, onePlusUlp, ExtFromBits(0x3FFF000000000000ull, 2)},
        {"Mul", max, 2, inf},
        {"Mul", minSub, ExtFromBits(0x3FFE000000000000ull, 0), EZero},  // 2^-16495 ties to 0
        {"Mul", negZero, 3, negZero},
        {"Mul", EZero, inf, ENaN},
        {"Div", one, 3, third},
        {"Div", 2, 3, ExtFromBits(0x3FFE555555555555ull, 0x5555555555555555ull)},
        {"Div", one, EZero, inf},
        {"Div", one, negZero, -inf},
        {"Div", EZero, EZero, ENaN},
        {"Div", minSub, 2, EZero},
    };
    ExpectBinaryX(cases);
}

// Logx, Powx and Atan2 in binary128; Mod and Rem through float64, so their
// results have float64 precision and range.
TEST(RealBinaryX, MathAndFloat64Operations) {
    const floatExt beyond = ExtFromBits(uint64(0x3FFF + 2000) << 48, 0);  // 2^2000
    const floatExt fine = EOne + ExtFromBits(0x3F9B000000000000ull, 0);    // 1 + 2^-100
    const XCase cases[] = {
        {"Logx", 2, 1, 0},
        {"Logx", 1, 5, EInfinity},
        {"Logx", 1, 1, ENaN},
        {"Logx", -2, 8, ENaN},
        {"Powx", 2, -16494, ExtFromBits(0, 1)},
        {"Powx", 2, 2000, beyond},
        {"Atan2", EZero, EOne, EPi / 2},
        {"Atan2", -EOne, EZero, EPi},
        {"Atan2", -EOne, ExtFromBits(0x8000000000000000ull, 0), -EPi},
        {"Mod", 7, 2, 1},
        {"Mod", -7, 2, -1},
        {"Mod", beyond, 3, ENaN},
        {"Mod", fine, 3, EOne},
        {"Rem", 7, 2, -1},
        {"Rem", beyond, 3, ENaN},
        {"Rem", fine, 3, EOne},
        {"Rem", 7, EZero, ENaN},
    };
    ExpectBinaryX(cases);
    Cells<3> e;
    // Two binary128 logarithms: within a few units of the last of 112 bits,
    // where float64 ones would be 4e-16 off.
    const floatExt close = ExtFromBits(0x3F91000000000000ull, 0);  // 2^-110
    for (auto [base, x] : {std::pair<int, int>{2, 8}, {10, 1000}}) {
        e.set(0, floatExt(base));
        e.set(1, floatExt(x));
        Routine<Binary<floatExt>, floatExt>("Logx")(e.at(0), e.at(1), e.at(2));
        EXPECT_LE(fabsf128(e.get(2) - 3), close) << base << ", " << x << ": " << Bits(e.get(2));
    }
}

// ---- Results at an operand's address, null results ----

// Every binary routine gives the same result when its result is its first
// operand, its second, or both operands and the result are one value.
template <typename T>
void CheckAliasing(T a, T b) {
    const char *ops[] = {"Add", "Sub", "Mul", "Div", "Logx", "Powx", "Atan2", "Mod", "Rem"};
    for (const char *op : ops) {
        auto *f = Routine<Binary<T>, T>(op);
        ASSERT_NE(f, nullptr) << op;
        Cells<3> c;
        c.set(0, a);
        c.set(1, b);
        f(c.at<T>(0), c.at<T>(1), c.at<T>(2));
        const T apart = c.get<T>(2);
        f(c.at<T>(0), c.at<T>(0), c.at<T>(2));
        const T self = c.get<T>(2);

        f(c.at<T>(0), c.at<T>(1), c.at<T>(0));
        EXPECT_TRUE(Same(c.get<T>(0), apart)) << op << Letter<T>() << " into its first operand";
        c.set(0, a);
        f(c.at<T>(0), c.at<T>(1), c.at<T>(1));
        EXPECT_TRUE(Same(c.get<T>(1), apart)) << op << Letter<T>() << " into its second operand";
        f(c.at<T>(0), c.at<T>(0), c.at<T>(0));
        EXPECT_TRUE(Same(c.get<T>(0), self)) << op << Letter<T>() << " of one value into itself";
    }
}

TEST(RealBinary, ResultAtAnOperand) {
    CheckAliasing<float32>(7.5f, -2.25f);
    CheckAliasing<float64>(7.5, -2.25);
    CheckAliasing<floatExt>(floatExt(7.5), floatExt(-2.25));
}

TEST(RealBinary, ModAndRemSkipANullResult) {
    for (const char *op : {"Mod", "Rem"}) {
        Routine<Binary<float32>, float32>(op)(nullptr, nullptr, nullptr);
        Routine<Binary<float64>, float64>(op)(nullptr, nullptr, nullptr);
        Routine<Binary<floatExt>, floatExt>(op)(nullptr, nullptr, nullptr);
    }
}

// ---- Quotient and remainder ----

TEST(RealQRem, FloorQuotientAndItsRemainder) {
    struct Case {
        float64 x, y, quotient, remainder;
    };
    const Case cases[] = {
        {-7, 2, -4, 1},       {7, -2, -4, -1},       {7.5, 2, 3, 1.5},      {6, 3, 2, 0},
        {-6, 3, -2, 0},       {1, 0, kInf, kNaN},    {-1, 0, -kInf, kNaN},  {0, 0, kNaN, kNaN},
        {kNaN, 1, kNaN, kNaN}, {1, kNaN, kNaN, kNaN}, {-0.5, kInf, -0.0, kNaN},
    };
    auto *s = Routine<QRem<float32>, float32>("QRem");
    auto *d = Routine<QRem<float64>, float64>("QRem");
    auto *x = Routine<QRem<floatExt>, floatExt>("QRem");
    ASSERT_TRUE(s && d && x);
    for (const Case &c : cases) {
        float64 q = 99, r = 99;
        d(&c.x, &c.y, &q, &r);
        EXPECT_TRUE(Same(q, c.quotient)) << c.x << ", " << c.y << ": quotient " << q;
        EXPECT_TRUE(Same(r, c.remainder)) << c.x << ", " << c.y << ": remainder " << r;

        // The same steps in float32 and in binary128 give these cases too.
        const float32 xs = float32(c.x), ys = float32(c.y);
        float32 qs, rs;
        s(&xs, &ys, &qs, &rs);
        EXPECT_TRUE(Same(qs, float32(c.quotient)) && Same(rs, float32(c.remainder))) << c.x << ", " << c.y;
        Cells<4> e;
        e.set(0, floatExt(c.x));
        e.set(1, floatExt(c.y));
        x(e.at(0), e.at(1), e.at(2), e.at(3));
        EXPECT_TRUE(Same(e.get(2), floatExt(c.quotient)) && Same(e.get(3), floatExt(c.remainder)))
            << c.x << ", " << c.y;
    }
}

// x / y rounds to the operand precision before the floor: just below a
// whole number it rounds up to it, and the remainder comes out 0.
TEST(RealQRem, QuotientRoundsInTheOperandPrecision) {
    const float64 x = 0x1p53 - 1, y = 1 - 0x1p-53;
    float64 q, r;
    Routine<QRem<float64>, float64>("QRem")(&x, &y, &q, &r);
    EXPECT_EQ(q, 0x1p53);
    EXPECT_EQ(r, 0);
    const float32 xs = 0x1p24f - 1, ys = 1 - 0x1p-24f;
    float32 qs, rs;
    Routine<QRem<float32>, float32>("QRem")(&xs, &ys, &qs, &rs);
    EXPECT_EQ(qs, 0x1p24f);
    EXPECT_EQ(rs, 0);
    // Binary128 keeps the 2^-100 that float64 would drop.
    const floatExt fraction = ExtFromBits(0x3F9B000000000000ull, 0);
    Cells<4> e;
    e.set(0, EOne + fraction);
    e.set(1, EOne);
    Routine<QRem<floatExt>, floatExt>("QRem")(e.at(0), e.at(1), e.at(2), e.at(3));
    EXPECT_TRUE(Same(e.get(2), EOne));
    EXPECT_TRUE(Same(e.get(3), fraction)) << Bits(e.get(3));
}

// Either result may be null, and either may sit at an operand's address.
TEST(RealQRem, NullAndAliasedResults) {
    auto *d = Routine<QRem<float64>, float64>("QRem");
    auto *s = Routine<QRem<float32>, float32>("QRem");
    auto *x = Routine<QRem<floatExt>, floatExt>("QRem");
    ASSERT_TRUE(s && d && x);
    const float64 a = -7, b = 2;
    float64 q = 99, r = 99;
    d(&a, &b, nullptr, &r);
    EXPECT_EQ(r, 1);
    d(&a, &b, &q, nullptr);
    EXPECT_EQ(q, -4);
    d(&a, &b, nullptr, nullptr);
    const float32 as = -7, bs = 2;
    float32 qs = 99, rs = 99;
    s(&as, &bs, nullptr, &rs);
    s(&as, &bs, &qs, nullptr);
    EXPECT_EQ(qs, -4);
    EXPECT_EQ(rs, 1);
    Cells<3> e;
    e.set(0, floatExt(-7));
    e.set(1, floatExt(2));
    x(e.at(0), e.at(1), nullptr, e.at(2));
    EXPECT_TRUE(Same(e.get(2), EOne));
    x(e.at(0), e.at(1), e.at(2), nullptr);
    EXPECT_TRUE(Same(e.get(2), floatExt(-4)));

    // Quotient over x and remainder over y, and the other way round.
    float64 xy[2] = {-7, 2};
    d(&xy[0], &xy[1], &xy[0], &xy[1]);
    EXPECT_EQ(xy[0], -4);
    EXPECT_EQ(xy[1], 1);
    float64 yx[2] = {-7, 2};
    d(&yx[0], &yx[1], &yx[1], &yx[0]);
    EXPECT_EQ(yx[1], -4);
    EXPECT_EQ(yx[0], 1);
    e.set(0, floatExt(7.5));
    e.set(1, floatExt(2));
    x(e.at(0), e.at(1), e.at(1), e.at(0));
    EXPECT_TRUE(Same(e.get(1), floatExt(3)) && Same(e.get(0), floatExt(1.5)));
}

// ---- int32 multiply and divide ----

TEST(IntegerArithmetic, WrapsAndDefinesEveryDivisor) {
    struct Case {
        int32 (*routine)(int32, int32);
        const char *name;
        int32 a, b, want;
    };
    const Case cases[] = {
        {RTiMul, "RTiMul", 65536, 65536, 0},
        {RTiMul, "RTiMul", -3, 7, -21},
        {RTiMul, "RTiMul", INT32_MAX, 2, -2},
        {RTiMul, "RTiMul", INT32_MIN, -1, INT32_MIN},
        {RTuMul, "RTuMul", -1, -1, 1},
        {RTuMul, "RTuMul", 65536, 65536, 0},
        {RTuMul, "RTuMul", 0x10001, 0xFFFF, int32(0xFFFFFFFFu)},
        {RTiDiv, "RTiDiv", -7, 2, -3},
        {RTiDiv, "RTiDiv", 7, -2, -3},
        {RTiDiv, "RTiDiv", INT32_MIN, 1, INT32_MIN},
        {RTiDiv, "RTiDiv", INT32_MAX, -1, -INT32_MAX},
        // The processor traps on these two: a zero divisor gives 0 and the
        // overflowing quotient wraps.
        {RTiDiv, "RTiDiv", 5, 0, 0},
        {RTiDiv, "RTiDiv", INT32_MIN, 0, 0},
        {RTiDiv, "RTiDiv", INT32_MIN, -1, INT32_MIN},
        {RTuDiv, "RTuDiv", -1, 2, INT32_MAX},
        {RTuDiv, "RTuDiv", -1, -1, 1},
        {RTuDiv, "RTuDiv", INT32_MIN, -1, 0},
        {RTuDiv, "RTuDiv", 7, 0, 0},
        {RTuDiv, "RTuDiv", 0, 0, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(c.routine(c.a, c.b), c.want) << c.name << "(" << c.a << ", " << c.b << ")";
}

}  // namespace
