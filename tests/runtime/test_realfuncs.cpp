// Tests of the real functions of one operand, the split into mantissa and
// exponent and sine with cosine, each called through its slot of the run-time
// routine table in float32, float64 and extended precision.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/extended.h"
#include "platform/qbchar.h"
#include "platform/qbsupport.h"
#include "tests/platform/platformtest.h"
#include "tests/runtime/realtest.h"
#include "tests/runtime/rtslot.h"

namespace {

QB_PLATFORM_TESTS(support);

using realtest::Cells;
using realtest::Routine;
using realtest::Same;
using realtest::Show;

constexpr float64 kInf = std::numeric_limits<float64>::infinity();
constexpr float64 kNaN = std::numeric_limits<float64>::quiet_NaN();

template <typename T>
using Unary = void(const T *, T *);
using UnaryS = Unary<float32>;
using UnaryD = Unary<float64>;
using UnaryX = Unary<floatExt>;

// One unary routine of x through its X slot, the operand and the result in
// separate 8- but not 16-aligned cells.
floatExt CallX(UnaryX *f, floatExt x) {
    Cells<2> cells;
    cells.set(0, x);
    f(cells.at(0), cells.at(1));
    return cells.get(1);
}

float64 CallD(const char *name, float64 x) {
    float64 r = 0;
    RTSlot<UnaryD>(name)(&x, &r);
    return r;
}

floatExt CallX(const char *name, floatExt x) { return CallX(RTSlot<UnaryX>(name), x); }

// A known point of a function: its operand (the float64 form gets it
// rounded to float64) and its value, exact or within a few units in the last
// place of each precision.
struct Point {
    floatExt x, want;
    bool exact = true;
};

// An operation of one operand: its word in the routine names, points where
// its value is known, and whether its float32 form is the float64 form
// rounded once.
struct UnaryCase {
    const char *op;
    std::vector<Point> points;
    bool sRoundsD = true;
};

// Built on first use: the extended constants are set up with the library.
const std::vector<UnaryCase> &UnaryCases() {
    const floatExt kE = expf128(1), kPi = EPi, kInfX = EInfinity, kNegZero = -EZero;
    static const std::vector<UnaryCase> cases = {
        {"Abs", {{-2.5, 2.5}, {kNegZero, 0}, {-kInfX, kInfX}}},
        {"Round", {{2.5, 2}, {-3.5, -4}, {-0.4, 0}}},
        {"Neg", {{0, kNegZero}, {-3, 3}}},
        {"Sqrt", {{2.25, 1.5}, {kNegZero, kNegZero}, {-1, ENaN}, {kInfX, kInfX}}},
        {"Logn", {{1, 0}, {kE, 1, false}, {0, -kInfX}, {-1, ENaN}}},
        {"Log10", {{1000, 3, false}, {1, 0}, {0, -kInfX}}},
        {"Log2", {{8, 3, false}, {0.25, -2}, {0, -kInfX}}},
        {"Lognp1", {{0, 0}, {kE - 1, 1, false}, {-1, -kInfX}}},
        {"Exp", {{0, 1}, {1, kE, false}, {-kInfX, 0}}},
        {"Expm1", {{0, 0}, {-kInfX, -1}, {1, kE - 1, false}}},
        {"Pow10", {{2, 100}, {-1, floatExt(1) / 10, false}}},
        {"Pow2", {{10, 1024}, {-1, 0.5}, {0.5, sqrtf128(2), false}}},
        {"Recip", {{4, 0.25}, {kNegZero, -kInfX}}},
        {"Ceil", {{1.2, 2}, {-0.5, kNegZero}, {-1.5, -1}}},
        {"Floor", {{-1.2, -2}, {kNegZero, kNegZero}, {1.5, 1}}},
        {"Inc", {{-1, 0}, {2.5, 3.5}}},
        {"Dec", {{1, 0}, {-2.5, -3.5}}},
        {"Sign", {{-3, -1}, {kNegZero, 0}, {1e-30, 1}, {ENaN, ENaN}}},
        {"Sin", {{0, 0}, {kNegZero, kNegZero}, {kPi / 6, 0.5, false}}},
        {"Cos", {{0, 1}, {kPi / 3, 0.5, false}}},
        {"Tan", {{0, 0}, {kPi / 4, 1, false}}},
        {"Sec", {{0, 1}, {kPi / 3, 2, false}}},
        {"Csc", {{kPi / 2, 1, false}, {0, kInfX}, {kNegZero, -kInfX}}},
        {"Cot", {{kPi / 4, 1, false}, {0, kInfX}}},
        {"Asin", {{1, kPi / 2, false}, {0, 0}, {2, ENaN}}},
        {"Acos", {{1, 0}, {-1, kPi, false}, {-1.5, ENaN}}},
        {"Atan", {{1, kPi / 4, false}, {kInfX, kPi / 2, false}, {kNegZero, kNegZero}}},
        {"Sinh", {{0, 0}, {1, (kE - 1 / kE) / 2, false}}},
        {"Cosh", {{0, 1}, {1, (kE + 1 / kE) / 2, false}}},
        {"Tanh", {{0, 0}, {kInfX, 1}, {-kInfX, -1}}},
        {"Asinh", {{0, 0}, {0.75, logf128(2), false}}, false},
        {"Acosh", {{1, 0}, {1.25, logf128(2), false}}, false},
        {"Atanh", {{0, 0}, {0.5, logf128(3) / 2, false}, {1, kInfX}}, false},
        {"Sinc", {{0, 1}, {kPi / 2, 2 / kPi, false}}},
    };
    return cases;
}

// got is want, exactly or within tolerance times |want|.
template <typename T>
::testing::AssertionResult Near(T got, T want, bool exact, T tolerance) {
    const floatExt error = fabsf128(floatExt(got) - floatExt(want));
    if (exact ? Same(got, want) : error <= floatExt(tolerance) * fabsf128(want))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Show(got) << " vs " << Show(want);
}

// The float64 and extended forms at their known points.
TEST(RealUnary, KnownValues) {
    for (const UnaryCase &c : UnaryCases()) {
        SCOPED_TRACE(c.op);
        auto *d = Routine<UnaryD, float64>(c.op);
        auto *x = Routine<UnaryX, floatExt>(c.op);
        ASSERT_TRUE(d && x);
        for (const Point &p : c.points) {
            SCOPED_TRACE(Show(p.x));
            const float64 xd = float64(p.x);
            float64 rd = 0;
            d(&xd, &rd);
            EXPECT_TRUE(Near(rd, float64(p.want), p.exact, 0x1p-50));
            EXPECT_TRUE(Near(CallX(x, p.x), p.want, p.exact, floatExt(0x1p-108)));
        }
    }
}

const float64 kOperands[] = {0.5,  -0.75, 0.3,      2.0,     -3.25,     10.0,   1.0,  -1.0,
                             0.0,  -0.0,  kInf, -kInf, kNaN,     1e-20,  1e30, -700.5};

// Each routine through its three slots: S is D of the widened operand
// rounded once, a result written over its own operand is the same, and X
// works on unaligned operands (also written over themselves).
TEST(RealUnary, EverySlotRoundsOnceAndWorksInPlace) {
    std::vector<floatExt> extOperands(std::begin(kOperands), std::end(kOperands));
    extOperands.push_back(EPi / 3);
    extOperands.push_back(ExtFromBits(0x3FFF000000000000ull, 1ull << 12));  // 1 + 2^-100
    for (const UnaryCase &c : UnaryCases()) {
        SCOPED_TRACE(c.op);
        auto *s = Routine<UnaryS, float32>(c.op);
        auto *d = Routine<UnaryD, float64>(c.op);
        auto *x = Routine<UnaryX, floatExt>(c.op);
        ASSERT_TRUE(s && d && x);
        for (float64 v : kOperands) {
            SCOPED_TRACE(v);
            float64 rd = 0, inPlaceD = v;
            d(&v, &rd);
            d(&inPlaceD, &inPlaceD);
            EXPECT_TRUE(Same(inPlaceD, rd));

            const float32 vs = float32(v);
            float32 rs = 0, inPlaceS = vs;
            s(&vs, &rs);
            s(&inPlaceS, &inPlaceS);
            float64 wide = vs, rWide = 0;
            d(&wide, &rWide);
            if (c.sRoundsD) { EXPECT_TRUE(Same(rs, float32(rWide))) << rs << " vs " << rWide; }
            EXPECT_TRUE(Same(inPlaceS, rs));
        }
        for (floatExt v : extOperands) {
            SCOPED_TRACE(Show(v));
            const floatExt rx = CallX(x, v);
            Cells<1> cells;
            cells.set(0, v);
            x(cells.at(0), cells.at(0));
            EXPECT_TRUE(Same(cells.get(0), rx));
        }
    }
}

// Log2 is two natural logarithms and a division, and Expm1 exp(x) - 1 with
// no path for small x: their results are those formulas' to the bit.
TEST(RealUnary, Log2AndExpm1AreTheirFormulas) {
    for (float64 v : {3.0, 0.1, 1e-20, 1e300, -0.5, 7e-3}) {
        SCOPED_TRACE(v);
        const floatExt vx = v;
        EXPECT_TRUE(Same(CallD("RTfLog2D", v), log(v) / log(2.0)));
        EXPECT_TRUE(Same(CallX("RTfLog2X", vx), logf128(vx) / logf128(2)));
        EXPECT_TRUE(Same(CallD("RTfExpm1D", v), exp(v) - 1));
        EXPECT_TRUE(Same(CallX("RTfExpm1X", vx), expf128(vx) - 1));
    }
}

// Ties go to the even neighbour; the sum with 0.5 is rounded in the working
// precision, so the float64 value just below one half rounds up to 1 while
// the extended one, where the sum is exact, gives 0.
TEST(RealUnary, RoundTiesToEvenAfterAddingAHalf) {
    const float64 almostHalf = 0.49999999999999994;
    const struct {
        float64 x, rounded;
    } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},        {3.5, 4},   {-2.5, -2},       {-3.5, -4},
                 {-0.5, 0},  {-0.0, 0},  {0.4, 0},        {2.6, 3},   {-2.6, -3},       {almostHalf, 1},
                 {1e300, 1e300}, {kInf, kInf}, {-kInf, -kInf}, {kNaN, kNaN}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_TRUE(Same(CallD("RTfRoundD", c.x), c.rounded));  // -0.5 and -0 give +0
        if (c.x != almostHalf) { EXPECT_TRUE(Same(CallX("RTfRoundX", c.x), floatExt(c.rounded))); }
    }
    EXPECT_TRUE(Same(CallX("RTfRoundX", almostHalf), floatExt(0)));
    // Extended ties well beyond the float64 precision.
    const floatExt big = ldexpf128(1, 100);
    EXPECT_TRUE(Same(CallX("RTfRoundX", big + floatExt(0.5)), big));
    EXPECT_TRUE(Same(CallX("RTfRoundX", big + floatExt(1.5)), big + 2));

    // float32 rounds through float64: the largest float32 below one half has
    // an exact sum there and gives 0.
    float32 result = -1;
    const float32 belowHalf = std::nextafter(0.5f, 0.0f), tie = 2.5f;
    RTSlot<UnaryS>("RTfRoundS")(&belowHalf, &result);
    EXPECT_EQ(result, 0.0f);
    RTSlot<UnaryS>("RTfRoundS")(&tie, &result);
    EXPECT_EQ(result, 2.0f);
}

// Ceil and Floor keep a zero's sign; Abs and Neg only touch the sign bit.
TEST(RealUnary, SignsOfZeroAndNaN) {
    EXPECT_TRUE(Same(CallD("RTfCeilD", -0.5), -0.0));
    EXPECT_TRUE(Same(CallD("RTfFloorD", -0.0), -0.0));
    EXPECT_TRUE(Same(CallX("RTfCeilX", -0.5), floatExt(-0.0)));
    EXPECT_TRUE(Same(CallD("RTfAbsD", -0.0), 0.0));
    EXPECT_TRUE(Same(CallD("RTfNegD", 0.0), -0.0));
    EXPECT_TRUE(Same(CallX("RTfNegX", EZero), floatExt(-0.0)));
    const floatExt negNaN = -ENaN;
    EXPECT_EQ(ExtHighBits(CallX("RTfAbsX", negNaN)), ExtHighBits(ENaN));
    EXPECT_TRUE(Same(CallD("RTfRecipD", -0.0), -kInf));
    EXPECT_TRUE(Same(CallX("RTfRecipX", EZero), EInfinity));
}

// Both zeros give +0, NaN the NaN constant, infinities their sign.
TEST(RealUnary, Sign) {
    const struct {
        float64 x, sign;
    } cases[] = {{-0.0, 0}, {0.0, 0}, {-kInf, -1}, {kInf, 1}, {1e-40, 1}, {-3, -1}, {kNaN, kNaN}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_TRUE(Same(CallD("RTfSignD", c.x), c.sign));
        EXPECT_TRUE(Same(CallX("RTfSignX", c.x), floatExt(c.sign)));
        const float32 xs = float32(c.x);
        float32 rs = 7;
        RTSlot<UnaryS>("RTfSignS")(&xs, &rs);
        EXPECT_TRUE(Same(rs, float32(c.sign)));
    }
    EXPECT_EQ(std::bit_cast<uint64>(CallD("RTfSignD", kNaN)), std::bit_cast<uint64>(DNaN));
    EXPECT_EQ(ExtHighBits(CallX("RTfSignX", -ENaN)), ExtHighBits(ENaN));
}

// The logarithm of zero is -inf and of a negative number NaN, in every
// precision; Expm1 has no small-x path while Lognp1 does.
TEST(RealUnary, LogarithmsAndExponentialsAtTheEdges) {
    for (const char *name : {"RTfLognD", "RTfLog10D", "RTfLog2D"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CallD(name, 0.0), -kInf);
        EXPECT_EQ(CallD(name, -0.0), -kInf);
        EXPECT_TRUE(std::isnan(CallD(name, -1)));
        EXPECT_TRUE(std::isnan(CallD(name, kNaN)));
    }
    EXPECT_EQ(std::bit_cast<uint64>(CallD("RTfLognD", -1)), std::bit_cast<uint64>(DNaN));
    for (float32 x : {0.0f, -0.0f, -1.0f}) {
        float32 r = 0;
        RTSlot<UnaryS>("RTfLognS")(&x, &r);
        EXPECT_TRUE(x == 0 ? r == -kInf : std::isnan(r)) << x;
    }
    EXPECT_TRUE(Same(CallX("RTfLognX", EZero), ENegInfinity));
    EXPECT_TRUE(Same(CallX("RTfLognX", floatExt(-1)), ENaN));
    EXPECT_EQ(CallD("RTfLog2D", 8), 3);
    EXPECT_EQ(CallX("RTfLog2X", 1024), 10);

    EXPECT_TRUE(Same(CallD("RTfExpm1D", 1e-20), 0.0));
    EXPECT_EQ(CallD("RTfLognp1D", 1e-20), 1e-20);
    EXPECT_EQ(CallD("RTfExpm1D", -kInf), -1);
    EXPECT_EQ(CallD("RTfPow10D", 3), 1000);
    EXPECT_EQ(CallX("RTfPow10X", -2), powf128(10, -2));
}

// Extended ln(1 + x): x itself where 1 + x rounds to 1, the plain logarithm
// beyond +-0.75, and in between a result as accurate as the library's own.
TEST(RealUnary, Lognp1Extended) {
    const floatExt tiny = ldexpf128(3, -120);
    EXPECT_TRUE(Same(CallX("RTfLognp1X", tiny), tiny));
    EXPECT_TRUE(Same(CallX("RTfLognp1X", -tiny), -tiny));
    EXPECT_TRUE(Same(CallX("RTfLognp1X", floatExt(-0.0)), floatExt(-0.0)));
    for (floatExt x : {floatExt(0.8), floatExt(-0.8), floatExt(3)})
        EXPECT_TRUE(Same(CallX("RTfLognp1X", x), logf128(x + 1))) << Show(x);
    for (floatExt x : {floatExt(1e-20), floatExt(-1e-9), floatExt(0.75), floatExt(-0.5), EPi / 10}) {
        const floatExt got = CallX("RTfLognp1X", x), want = log1pf128(x);
        EXPECT_LE(fabsf128(got - want), fabsf128(want) * ldexpf128(1, -110)) << Show(x);
    }
    EXPECT_EQ(CallX("RTfLognp1X", floatExt(-1)), ENegInfinity);
}

// The inverse hyperbolic functions from their logarithms, with the domain
// ends as infinities and NaN.
TEST(RealUnary, InverseHyperbolic) {
    for (float64 x : {0.5, 3.0, 40.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(CallD("RTfAsinhD", x), asinh(x), 2e-15 * asinh(x));
        EXPECT_EQ(CallD("RTfAsinhD", -x), -CallD("RTfAsinhD", x));
        EXPECT_EQ(CallX("RTfAsinhX", -x), -CallX("RTfAsinhX", x));
        EXPECT_NEAR(CallD("RTfAcoshD", x + 1), acosh(x + 1), 2e-15 * acosh(x + 1));
        EXPECT_NEAR(CallD("RTfAtanhD", 1 / (x + 1)), atanh(1 / (x + 1)), 2e-15 * atanh(1 / (x + 1)));
    }
    EXPECT_TRUE(std::isnan(CallD("RTfAsinhD", kNaN)));
    EXPECT_TRUE(std::isnan(CallD("RTfAcoshD", 0.5)));
    EXPECT_EQ(CallD("RTfAcoshD", 1), 0);
    EXPECT_TRUE(Same(CallX("RTfAcoshX", floatExt(0.5)), ENaN));
    EXPECT_EQ(CallD("RTfAtanhD", 1), kInf);
    EXPECT_EQ(CallD("RTfAtanhD", -1), -kInf);
    EXPECT_TRUE(std::isnan(CallD("RTfAtanhD", 1.5)));
    EXPECT_EQ(CallX("RTfAtanhX", EOne), EInfinity);
    EXPECT_EQ(CallX("RTfAtanhX", -EOne), ENegInfinity);
    EXPECT_TRUE(Same(CallX("RTfAtanhX", floatExt(-2)), ENaN));
}

// The float32 forms compute their inner term (x*x + 1, x*x - 1, the ratio
// (1 + x) / (1 - x)) in float32: near 0 and 1 that term loses digits that
// the float64 form keeps, and the result shows it.
TEST(RealUnary, InverseHyperbolicFloat32InnerTerms) {
    auto callS = [](const char *name, float32 x) {
        float32 r = 0;
        RTSlot<UnaryS>(name)(&x, &r);
        return r;
    };
    const float32 small = 1e-4f, nearOne = 1.0001f;
    const float64 ws = small, wn = nearOne;
    struct {
        const char *name;
        float32 got;
        float32 withFloat32Term, throughFloat64;
    } cases[] = {
        {"RTfAsinhS", callS("RTfAsinhS", small), float32(log(ws + 1.0)), float32(CallD("RTfAsinhD", ws))},
        {"RTfAcoshS", callS("RTfAcoshS", nearOne),
         float32(log(wn + sqrt(float64(nearOne * nearOne - 1.0f)))), float32(CallD("RTfAcoshD", wn))},
        {"RTfAtanhS", callS("RTfAtanhS", small), float32(0.5 * log(float64((1.0f + small) / (1.0f - small)))),
         float32(CallD("RTfAtanhD", ws))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.withFloat32Term, c.throughFloat64);
        EXPECT_EQ(c.got, c.withFloat32Term);
    }
}

// sin(x) / x, exactly 1 at both zeros and not normalised by pi.
TEST(RealUnary, Sinc) {
    EXPECT_EQ(CallD("RTfSincD", 0.0), 1);
    EXPECT_EQ(CallD("RTfSincD", -0.0), 1);
    EXPECT_EQ(CallX("RTfSincX", floatExt(-0.0)), 1);
    EXPECT_EQ(CallD("RTfSincD", DPi), sin(DPi) / DPi);
    EXPECT_NEAR(CallD("RTfSincD", DPi), 3.9e-17, 1e-18);
    EXPECT_EQ(CallD("RTfSincD", -2), sin(-2.0) / -2);
    EXPECT_EQ(CallX("RTfSincX", EPi / 2), 2 / EPi);
    EXPECT_TRUE(std::isnan(CallD("RTfSincD", kInf)));
    float32 zero = -0.0f, r = 0;
    RTSlot<UnaryS>("RTfSincS")(&zero, &r);
    EXPECT_EQ(r, 1.0f);
}

// The reciprocal functions divide once: a zero denominator is an infinity.
TEST(RealUnary, ReciprocalTrigonometryAtPoles) {
    EXPECT_EQ(CallD("RTfCscD", 0.0), kInf);
    EXPECT_EQ(CallD("RTfCscD", -0.0), -kInf);
    EXPECT_EQ(CallD("RTfCotD", -0.0), -kInf);
    EXPECT_EQ(CallX("RTfCotX", EZero), EInfinity);
    EXPECT_EQ(CallD("RTfSecD", 0.0), 1);
    EXPECT_TRUE(std::isnan(CallD("RTfAsinD", 1.5)));
    EXPECT_TRUE(Same(CallX("RTfAcosX", -1.5), ENaN));
}

template <typename T>
using MantExp = void(const T *, T *, T *);

// x = mantissa * 2^exponent with 1 <= |mantissa| < 2; zeros and NaNs give
// themselves for both, an infinity itself and +inf.
TEST(GetMantExp, SplitsInEveryPrecision) {
    const struct {
        float64 x, mantissa, exponent;
    } cases[] = {{8, 1, 3},          {-0.75, -1.5, -1},   {1, 1, 0},           {3, 1.5, 1},
                 {0.0, 0.0, 0.0},    {-0.0, -0.0, -0.0},  {-kInf, -kInf, kInf},
                 {kInf, kInf, kInf},          {kNaN, kNaN, kNaN},     {0x1p-140, 1, -140}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        float64 md = 9, ed = 9;
        RTSlot<MantExp<float64>>("RTfGetMantExpD")(&c.x, &md, &ed);
        EXPECT_TRUE(Same(md, c.mantissa) && Same(ed, c.exponent)) << md << " " << ed;

        const float32 xs = float32(c.x);
        float32 ms = 9, es = 9;
        RTSlot<MantExp<float32>>("RTfGetMantExpS")(&xs, &ms, &es);
        EXPECT_TRUE(Same(ms, float32(c.mantissa)) && Same(es, float32(c.exponent))) << ms << " " << es;

        Cells<3> slots;
        slots.set(0, floatExt(c.x));
        RTSlot<MantExp<floatExt>>("RTfGetMantExpX")(slots.at(0), slots.at(1), slots.at(2));
        EXPECT_TRUE(Same(slots.get(1), floatExt(c.mantissa)) && Same(slots.get(2), floatExt(c.exponent)));
    }
}

// Either result may be null, and a result may be written over the operand.
TEST(GetMantExp, NullAndAliasedResults) {
    auto *split = RTSlot<MantExp<float64>>("RTfGetMantExpD");
    const float64 x = -12;
    float64 m = 9, e = 9;
    split(&x, nullptr, &e);
    EXPECT_EQ(e, 3);
    split(&x, &m, nullptr);
    EXPECT_EQ(m, -1.5);
    split(&x, nullptr, nullptr);

    float64 v = 40;
    split(&v, &v, &e);
    EXPECT_EQ(v, 1.25);
    EXPECT_EQ(e, 5);
    v = 40;
    split(&v, &m, &v);
    EXPECT_EQ(m, 1.25);
    EXPECT_EQ(v, 5);

    Cells<3> slots;
    slots.set(0, floatExt(40));
    auto *splitX = RTSlot<MantExp<floatExt>>("RTfGetMantExpX");
    splitX(slots.at(0), nullptr, slots.at(0));
    EXPECT_EQ(slots.get(0), 5);
    slots.set(1, floatExt(9));
    splitX(slots.at(1), slots.at(1), nullptr);
    EXPECT_EQ(slots.get(1), floatExt(1.125));
}

// The extended split goes through float64 wherever float64 holds the value:
// its mantissa keeps float64 precision. Values beyond the float64 range, or
// below its smallest subnormal, split in full range with a mantissa of
// float64 precision.
TEST(GetMantExp, ExtendedSplitsThroughFloat64) {
    Cells<3> slots;
    auto *split = RTSlot<MantExp<floatExt>>("RTfGetMantExpX");
    auto splitAt = [&](floatExt x) {
        slots.set(0, floatExt(x));
        slots.set(1, floatExt(9));
        slots.set(2, floatExt(9));
        split(slots.at(0), slots.at(1), slots.at(2));
        return std::pair(slots.get(1), slots.get(2));
    };
    const floatExt big = powf128(10, 400), tiny = powf128(10, -400);
    const floatExt ulp = ldexpf128(1, -52);
    const struct {
        const char *name;
        floatExt x, mantissa, exponent;
    } cases[] = {
        {"4 (1 + 2^-100)", ExtFromBits(0x4001000000000000ull, 1ull << 12), 1, 2},
        {"largest float64", floatExt(std::numeric_limits<float64>::max()), 2 - ulp, 1023},
        {"smallest subnormal", floatExt(0x1p-1074), 1, -1074},
        {"2^-1200", ldexpf128(1, -1200), 1, -1200},
        {"-3 2^5000", ldexpf128(-3, 5000), -1.5, 5001},
        {"1e400", big, floatExt(float64(ldexpf128(big, -1328))), 1328},
        {"-1e400", -big, -floatExt(float64(ldexpf128(big, -1328))), 1328},
        {"1e-400", tiny, floatExt(float64(ldexpf128(tiny, 1329))), -1329},
        // A fraction that rounds up to 1 at float64 precision moves to the
        // next exponent rather than giving a mantissa of 2.
        {"(2 - 2^-80) 2^3000", ldexpf128(2 - ldexpf128(1, -80), 3000), 1, 3001},
        {"-(2 - 2^-80) 2^-3000", -ldexpf128(2 - ldexpf128(1, -80), -3000), -1, -2999},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [m, e] = splitAt(c.x);
        EXPECT_TRUE(Same(m, c.mantissa)) << Show(m) << " vs " << Show(c.mantissa);
        EXPECT_TRUE(Same(e, c.exponent)) << Show(e);
        EXPECT_TRUE(fabsf128(m) >= 1 && fabsf128(m) < 2);
        EXPECT_LE(fabsf128(ldexpf128(m, int(e)) - c.x), fabsf128(c.x) * ldexpf128(1, -53));
    }
    const auto [m, e] = splitAt(-EInfinity);
    EXPECT_TRUE(Same(m, ENegInfinity));
    EXPECT_TRUE(Same(e, EInfinity));
}

template <typename T>
using SinCos = void(const T *, T *, T *);

// Sine and cosine as the Sin and Cos routines give them, with the operand
// read before the first result overwrites it and either result optional.
TEST(SinCos, MatchesSinAndCosAndReadsTheOperandFirst) {
    for (float64 v : {0.7, -2.0, 0.0, kNaN}) {
        SCOPED_TRACE(v);
        float64 x = v, s = 0, c = 0;
        RTSlot<SinCos<float64>>("RTfSinCosD")(&x, &s, &c);
        EXPECT_TRUE(Same(s, CallD("RTfSinD", v)) && Same(c, CallD("RTfCosD", v)));
        RTSlot<SinCos<float64>>("RTfSinCosD")(&x, &x, &c);
        EXPECT_TRUE(Same(x, s) && Same(c, CallD("RTfCosD", v)));

        float32 xs = float32(v), ss = 0, cs = 0, sinS = 0, cosS = 0;
        RTSlot<UnaryS>("RTfSinS")(&xs, &sinS);
        RTSlot<UnaryS>("RTfCosS")(&xs, &cosS);
        RTSlot<SinCos<float32>>("RTfSinCosS")(&xs, &ss, &cs);
        EXPECT_TRUE(Same(ss, sinS) && Same(cs, cosS));
        RTSlot<SinCos<float32>>("RTfSinCosS")(&xs, &ss, &xs);
        EXPECT_TRUE(Same(xs, cosS) && Same(ss, sinS));

        Cells<3> slots;
        slots.set(0, floatExt(v));
        RTSlot<SinCos<floatExt>>("RTfSinCosX")(slots.at(0), slots.at(0), slots.at(1));
        EXPECT_TRUE(Same(slots.get(0), CallX("RTfSinX", v)) && Same(slots.get(1), CallX("RTfCosX", v)));
    }
    float64 x = 1, c = 0;
    RTSlot<SinCos<float64>>("RTfSinCosD")(&x, nullptr, &c);
    EXPECT_EQ(c, cos(1.0));
    Cells<3> slots;
    slots.set(0, floatExt(1));
    slots.set(2, floatExt(5));
    RTSlot<SinCos<floatExt>>("RTfSinCosX")(slots.at(0), slots.at(1), nullptr);
    EXPECT_EQ(slots.get(1), sinf128(1));
    EXPECT_EQ(slots.get(2), 5);
}

}  // namespace
