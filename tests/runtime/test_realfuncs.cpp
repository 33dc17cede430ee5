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
#include "tests/runtime/rtslot.h"

namespace {

QB_PLATFORM_TESTS(support);

constexpr float64 kInf = std::numeric_limits<float64>::infinity();
constexpr float64 kNaN = std::numeric_limits<float64>::quiet_NaN();

using UnaryS = void(const float32 *, float32 *);
using UnaryD = void(const float64 *, float64 *);
using UnaryX = void(const floatExt *, floatExt *);

// Equal bit patterns, or both NaN: a zero's sign counts, a NaN's payload not.
bool Same(float32 a, float32 b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32>(a) == std::bit_cast<uint32>(b);
}
bool Same(float64 a, float64 b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint64>(a) == std::bit_cast<uint64>(b);
}
bool Same(floatExt a, floatExt b) {
    return (a != a && b != b) || (ExtHighBits(a) == ExtHighBits(b) && ExtLowBits(a) == ExtLowBits(b));
}

std::string Show(floatExt x) {
    char text[64];
    strfromf128(text, sizeof text, "%.36g", x);
    return text;
}

// Extended values at addresses that are 8- but not 16-aligned, as in a data
// space, so that a routine dereferencing a floatExt pointer directly trips
// the alignment check of the sanitizers.
struct ExtSlots {
    alignas(16) unsigned char bytes[8 + 3 * sizeof(floatExt)];
    floatExt *At(int32 i) { return reinterpret_cast<floatExt *>(bytes + 8 + i * sizeof(floatExt)); }
    void Put(int32 i, floatExt x) { StoreExt(At(i), x); }
    floatExt Get(int32 i) { return LoadExt(At(i)); }
};

// One unary routine of x through its X slot, the operand and the result in
// separate unaligned places.
floatExt CallX(UnaryX *f, floatExt x) {
    ExtSlots slots;
    slots.Put(0, x);
    f(slots.At(0), slots.At(1));
    return slots.Get(1);
}

float64 CallD(const char *name, float64 x) {
    float64 r = 0;
    RTSlot<UnaryD>(name)(&x, &r);
    return r;
}

floatExt CallX(const char *name, floatExt x) { return CallX(RTSlot<UnaryX>(name), x); }

// An operation of one operand: its word in the routine names, the float64
// and binary128 computations it must match bit for bit (null where the
// edge-case tests below cover it), and whether its float32 form is the
// float64 form rounded once.
struct UnaryCase {
    const char *op;
    float64 (*d)(float64);
    floatExt (*x)(floatExt);
    bool sRoundsD = true;
};

const UnaryCase kUnary[] = {
    {"Abs", [](float64 x) { return fabs(x); }, [](floatExt x) { return fabsf128(x); }},
    {"Round", nullptr, nullptr},
    {"Neg", [](float64 x) { return -x; }, [](floatExt x) { return -x; }},
    {"Sqrt", [](float64 x) { return sqrt(x); }, [](floatExt x) { return sqrtf128(x); }},
    {"Logn", [](float64 x) { return log(x); }, [](floatExt x) { return logf128(x); }},
    {"Log10", [](float64 x) { return log10(x); }, [](floatExt x) { return log10f128(x); }},
    {"Log2", [](float64 x) { return log(x) / log(2.0); },
     [](floatExt x) { return logf128(x) / logf128(2); }},
    {"Lognp1", [](float64 x) { return log1p(x); }, nullptr},
    {"Exp", [](float64 x) { return exp(x); }, [](floatExt x) { return expf128(x); }},
    {"Expm1", [](float64 x) { return exp(x) - 1; }, [](floatExt x) { return expf128(x) - 1; }},
    {"Pow10", [](float64 x) { return pow(10.0, x); }, [](floatExt x) { return powf128(10, x); }},
    {"Pow2", [](float64 x) { return pow(2.0, x); }, [](floatExt x) { return powf128(2, x); }},
    {"Recip", [](float64 x) { return 1 / x; }, [](floatExt x) { return 1 / x; }},
    {"Ceil", [](float64 x) { return ceil(x); }, [](floatExt x) { return ceilf128(x); }},
    {"Floor", [](float64 x) { return floor(x); }, [](floatExt x) { return floorf128(x); }},
    {"Inc", [](float64 x) { return x + 1; }, [](floatExt x) { return x + 1; }},
    {"Dec", [](float64 x) { return x - 1; }, [](floatExt x) { return x - 1; }},
    {"Sign", nullptr, nullptr},
    {"Sin", [](float64 x) { return sin(x); }, [](floatExt x) { return sinf128(x); }},
    {"Cos", [](float64 x) { return cos(x); }, [](floatExt x) { return cosf128(x); }},
    {"Tan", [](float64 x) { return tan(x); }, [](floatExt x) { return tanf128(x); }},
    {"Sec", [](float64 x) { return 1 / cos(x); }, [](floatExt x) { return 1 / cosf128(x); }},
    {"Csc", [](float64 x) { return 1 / sin(x); }, [](floatExt x) { return 1 / sinf128(x); }},
    {"Cot", [](float64 x) { return 1 / tan(x); }, [](floatExt x) { return 1 / tanf128(x); }},
    {"Asin", [](float64 x) { return asin(x); }, [](floatExt x) { return asinf128(x); }},
    {"Acos", [](float64 x) { return acos(x); }, [](floatExt x) { return acosf128(x); }},
    {"Atan", [](float64 x) { return atan(x); }, [](floatExt x) { return atanf128(x); }},
    {"Sinh", [](float64 x) { return sinh(x); }, [](floatExt x) { return sinhf128(x); }},
    {"Cosh", [](float64 x) { return cosh(x); }, [](floatExt x) { return coshf128(x); }},
    {"Tanh", [](float64 x) { return tanh(x); }, [](floatExt x) { return tanhf128(x); }},
    {"Asinh", nullptr, nullptr, false},
    {"Acosh", nullptr, nullptr, false},
    {"Atanh", nullptr, nullptr, false},
    {"Sinc", nullptr, nullptr},
};

const float64 kOperands[] = {0.5,  -0.75, 0.3,      2.0,     -3.25,     10.0,   1.0,  -1.0,
                             0.0,  -0.0,  kInf, -kInf, kNaN,     1e-20,  1e30, -700.5};

// Each routine through its three slots: D and X match their computation, S
// is D of the widened operand rounded once, a result written over its own
// operand is the same, and X works on unaligned operands (also written over
// themselves).
TEST(RealUnary, EverySlotComputesItsOperation) {
    std::vector<floatExt> extOperands(std::begin(kOperands), std::end(kOperands));
    extOperands.push_back(EPi / 3);
    extOperands.push_back(ExtFromBits(0x3FFF000000000000ull, 1ull << 12));  // 1 + 2^-100
    for (const UnaryCase &c : kUnary) {
        SCOPED_TRACE(c.op);
        auto *s = RTSlot<UnaryS>((std::string("RTf") + c.op + "S").c_str());
        auto *d = RTSlot<UnaryD>((std::string("RTf") + c.op + "D").c_str());
        auto *x = RTSlot<UnaryX>((std::string("RTf") + c.op + "X").c_str());
        ASSERT_TRUE(s && d && x);
        for (float64 v : kOperands) {
            SCOPED_TRACE(v);
            float64 rd = 0, inPlaceD = v;
            d(&v, &rd);
            d(&inPlaceD, &inPlaceD);
            if (c.d) { EXPECT_TRUE(Same(rd, c.d(v))) << rd << " vs " << c.d(v); }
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
            if (c.x) { EXPECT_TRUE(Same(rx, c.x(v))) << Show(rx) << " vs " << Show(c.x(v)); }
            ExtSlots slots;
            slots.Put(0, v);
            x(slots.At(0), slots.At(0));
            EXPECT_TRUE(Same(slots.Get(0), rx));
        }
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

        ExtSlots slots;
        slots.Put(0, c.x);
        RTSlot<MantExp<floatExt>>("RTfGetMantExpX")(slots.At(0), slots.At(1), slots.At(2));
        EXPECT_TRUE(Same(slots.Get(1), floatExt(c.mantissa)) && Same(slots.Get(2), floatExt(c.exponent)));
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

    ExtSlots slots;
    slots.Put(0, 40);
    auto *splitX = RTSlot<MantExp<floatExt>>("RTfGetMantExpX");
    splitX(slots.At(0), nullptr, slots.At(0));
    EXPECT_EQ(slots.Get(0), 5);
    slots.Put(1, 9);
    splitX(slots.At(1), slots.At(1), nullptr);
    EXPECT_EQ(slots.Get(1), floatExt(1.125));
}

// The extended split goes through float64 wherever float64 holds the value:
// its mantissa keeps float64 precision. Values beyond the float64 range, or
// below its smallest subnormal, split in full range with a mantissa of
// float64 precision.
TEST(GetMantExp, ExtendedSplitsThroughFloat64) {
    ExtSlots slots;
    auto *split = RTSlot<MantExp<floatExt>>("RTfGetMantExpX");
    auto splitAt = [&](floatExt x) {
        slots.Put(0, x);
        slots.Put(1, 9);
        slots.Put(2, 9);
        split(slots.At(0), slots.At(1), slots.At(2));
        return std::pair(slots.Get(1), slots.Get(2));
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

        ExtSlots slots;
        slots.Put(0, v);
        RTSlot<SinCos<floatExt>>("RTfSinCosX")(slots.At(0), slots.At(0), slots.At(1));
        EXPECT_TRUE(Same(slots.Get(0), CallX("RTfSinX", v)) && Same(slots.Get(1), CallX("RTfCosX", v)));
    }
    float64 x = 1, c = 0;
    RTSlot<SinCos<float64>>("RTfSinCosD")(&x, nullptr, &c);
    EXPECT_EQ(c, cos(1.0));
    ExtSlots slots;
    slots.Put(0, 1);
    slots.Put(2, 5);
    RTSlot<SinCos<floatExt>>("RTfSinCosX")(slots.At(0), slots.At(1), nullptr);
    EXPECT_EQ(slots.Get(1), sinf128(1));
    EXPECT_EQ(slots.Get(2), 5);
}

}  // namespace
