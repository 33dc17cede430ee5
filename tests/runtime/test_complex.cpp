// The complex primitives called through their run-time table slots: the
// special values of polar form, products and quotients, the principal
// branches of the elementary functions, results over operands, null results,
// float32 forms that compute in float64, and extended values at 8-aligned
// addresses.
#include <math.h>

#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "platform/qbchar.h"
#include "runtime/numprims.h"
#include "tests/platform/platformtest.h"
#include "tests/runtime/realtest.h"
#include "tests/runtime/rtslot.h"

// The special values (DNegInfinity, DNaN, ...) are set at start-up.
QB_PLATFORM_TESTS(support);

namespace {

using UnaryS = void(const cmplx64 *, cmplx64 *);
using UnaryD = void(const cmplx128 *, cmplx128 *);
using UnaryX = void(const cmplxExt *, cmplxExt *);
using BinaryS = void(const cmplx64 *, const cmplx64 *, cmplx64 *);
using BinaryD = void(const cmplx128 *, const cmplx128 *, cmplx128 *);
using BinaryX = void(const cmplxExt *, const cmplxExt *, cmplxExt *);
using TestD = int32(const cmplx128 *);
using CompareD = int32(const cmplx128 *, const cmplx128 *);
using SplitD = void(const cmplx128 *, float64 *, float64 *);
using JoinD = void(const float64 *, const float64 *, cmplx128 *);

const double kInf = __builtin_inf();
const double kNaN = __builtin_nan("");
// The float64 nearest to pi is not pi itself: its sine is 1.2246467991473532e-16, and twice the
// cosine of its half is the same number. Expected values below that carry 1.2246467991473532e-16
// instead of zero come from this.
const double kPi = DPi;

// The routine name of an operation word and a precision letter.
std::string Name(const char *word, char precision) { return std::string("RTc") + word + precision; }

// Each word must have a routine in every precision, S, D and X: the tests append the letter and
// look the name up, so a word missing from the slot list in one precision fails there. Binary
// words are kept apart because they take a second operand before the result.
const char *const kUnaryWords[] = {
    "RToP", "PToR", "Conj",  "Neg",  "Round", "Ceil",  "Floor", "Inc",  "Dec",  "Recip",
    "Sign", "Sqrt", "Logn",  "Log10", "Log2", "Lognp1", "Exp",  "Expm1", "Pow10", "Pow2",
    "Sin",  "Cos",  "Tan",   "Sec",  "Csc",   "Cot",   "Asin",  "Acos", "Atan", "Sinh",
    "Cosh", "Tanh", "Asinh", "Acosh", "Atanh", "Sinc"};
const char *const kBinaryWords[] = {"Add", "Sub", "Mul", "Div", "Logx", "Powx", "Atan2"};

// The result starts as (-7, -7), so a routine that leaves a part unwritten shows up as a wrong
// value rather than as whatever the stack held.
cmplx128 CallD(const char *word, cmplx128 z) {
    cmplx128 r{-7, -7};
    RTSlot<UnaryD>(Name(word, 'D').c_str())(&z, &r);
    return r;
}
// Operands go in the order a, b. That matters for Logx, where a is the base, and for Atan2, which
// divides b by a.
cmplx128 CallD(const char *word, cmplx128 a, cmplx128 b) {
    cmplx128 r{-7, -7};
    RTSlot<BinaryD>(Name(word, 'D').c_str())(&a, &b, &r);
    return r;
}

using realtest::Same;
// Both parts the same bits, or both NaN.
template <typename C>
bool SameC(const C &got, const C &want) {
    // The parts are judged separately, so a NaN in one does not excuse the other: (NaN, 1) does
    // not match (NaN, 2).
    return Same(got.re, want.re) && Same(got.im, want.im);
}
bool Near(double got, double want, double tol) {
    // NaN and infinity need their own answers, because the difference below would be NaN for them
    // and no comparison with NaN holds. Unlike the exact comparison, this one lets -0 match +0.
    if (want != want) return got != got;
    if (std::isinf(want)) return got == want;
    return fabs(got - want) <= tol;
}

::testing::AssertionResult Matches(const char *what, cmplx128 got, cmplx128 want, double tol) {
    // A tolerance of 0 selects the bitwise comparison, signs of zero included. A tolerance of
    // 1e-30 still demands the exact value for a part such as -1 or 2, whose neighbours are about
    // 1e-16 away, but leaves some 40 units in the last place for a part near 1.2e-16.
    bool ok = tol == 0 ? SameC(got, want) : Near(got.re, want.re, tol) && Near(got.im, want.im, tol);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " gave (" << got.re << ", " << got.im << "), want ("
                                         << want.re << ", " << want.im << ") within " << tol;
}

// One row of a table: the operation word without prefix or precision letter, the operand, the
// expected result and how closely it must be met.
struct UnaryCase {
    const char *word;
    cmplx128 z, want;
    double tol;  // 0: exact, signs of zero included
};

TEST(ComplexD, SpecialValuesOfOneOperand) {
    // Signs of zero carry meaning here. For Exp of (-inf, 5) the zero magnitude takes the signs of
    // cos 5 > 0 and sin 5 < 0, giving (0, -0). For Sqrt and RToP the sign of a zero imaginary part
    // picks the side of the cut, so (-4, -0) has the root near -2i, not 2i. Round takes halves to
    // even, 2.5 to 2, and gives +0 for -0.5, while Ceil gives -0 for the same part.
    const UnaryCase cases[] = {
        {"RToP", {-0.0, -0.0}, {-0.0, -0.0}, 0},
        {"RToP", {-1, 0}, {1, kPi}, 0},
        {"RToP", {-1, -0.0}, {1, -kPi}, 0},
        {"RToP", {3, kNaN}, {kNaN, kNaN}, 0},
        {"PToR", {1, kPi}, {-1, 1.2246467991473532e-16}, 1e-30},
        {"Exp", {kInf, 0}, {kInf, 0}, 0},
        {"Exp", {-kInf, 5}, {0, -0.0}, 0},
        {"Exp", {0, kPi}, {-1, 1.2246467991473532e-16}, 1e-30},
        {"Sqrt", {-4, 0}, {1.2246467991473532e-16, 2}, 1e-30},
        {"Sqrt", {-4, -0.0}, {1.2246467991473532e-16, -2}, 1e-30},
        {"Logn", {0, 0}, {-kInf, 0}, 0},
        {"Log10", {0, 0}, {-kInf, 0}, 0},
        {"Recip", {0, 0}, {kNaN, kNaN}, 0},
        {"Recip", {1e200, 0}, {0, -0.0}, 0},  // unscaled: d overflows
        {"Sign", {3, 4}, {0.6, 0.8}, 1e-15},
        {"Sign", {0, 0}, {0, 0}, 0},
        {"Sign", {-0.0, -0.0}, {-0.0, -0.0}, 0},
        {"Sign", {kNaN, 1}, {kNaN, kNaN}, 0},
        {"Asin", {2, 0}, {1.5707963267948966, 1.3169578969248166}, 1e-15},
        {"Asin", {0.5, 0}, {0.5235987755982989, 0}, 5e-16},
        {"Atan", {1, 0}, {kPi / 4, 0}, 0},
        {"Atan", {0, 2}, {1.5707963267948966, 0.5493061443340549}, 1e-15},
        {"Atan", {-0.0, 2}, {1.5707963267948966, 0.5493061443340549}, 1e-15},  // -0 taken as +0
        {"Tan", {0, 400}, {0, kNaN}, 0},  // cosh 800 and sinh 800 overflow
        {"Tanh", {400, 0}, {kNaN, 0}, 0},
        {"Sinc", {0, 0}, {1, 0}, 0},
        {"Sinc", {-0.0, 0}, {1, 0}, 0},
        {"Expm1", {0, 0}, {0, 0}, 0},
        {"Lognp1", {-1, 0}, {-kInf, 0}, 0},
        {"Round", {2.5, -0.5}, {2, 0}, 0},
        {"Ceil", {-0.5, 1.25}, {-0.0, 2}, 0},
        {"Floor", {-0.5, 1.25}, {-1, 1}, 0},
        {"Inc", {-1, -0.0}, {0, -0.0}, 0},
        {"Dec", {1, 2}, {0, 2}, 0},
        {"Conj", {1, 0}, {1, -0.0}, 0},
        {"Neg", {0, -2}, {-0.0, 2}, 0},
    };
    for (const UnaryCase &c : cases) {
        // The operand goes into the message because many rows share a word, and the word alone
        // would not tell which row failed.
        std::string what = Name(c.word, 'D') + "(" + std::to_string(c.z.re) + ", " + std::to_string(c.z.im) + ")";
        EXPECT_TRUE(Matches(what.c_str(), CallD(c.word, c.z), c.want, c.tol));
    }
}

// An infinite magnitude on an axis keeps its zero part; off the axes the
// general rule applies.
TEST(ComplexD, InfinitePolarToRectangular) {
    // At angle 0 the plain product inf * sin 0 would be NaN, so the first four rows expect a zero
    // part, +0 even for an angle of -0. At kPi the sine is the tiny positive 1.22e-16, not zero,
    // so inf times it is +inf; at kPi / 2 the cosine, 6.1e-17, does the same to the real part.
    const UnaryCase cases[] = {
        {"PToR", {kInf, 0}, {kInf, 0}, 0},
        {"PToR", {-kInf, 0}, {-kInf, 0}, 0},
        {"PToR", {kInf, -0.0}, {kInf, 0}, 0},
        {"PToR", {-kInf, -0.0}, {-kInf, 0}, 0},
        {"PToR", {kInf, kPi}, {-kInf, kInf}, 0},
        {"PToR", {kInf, kPi / 2}, {kInf, kInf}, 0},
        {"PToR", {kInf, kNaN}, {kNaN, kNaN}, 0},
        {"PToR", {kNaN, 0}, {kNaN, kNaN}, 0},
    };
    for (const UnaryCase &c : cases)
        EXPECT_TRUE(Matches(("PToR(" + std::to_string(c.z.re) + ", " + std::to_string(c.z.im) + ")").c_str(),
                            CallD(c.word, c.z), c.want, c.tol));
    float32 r = kInf, theta = 0;
    cmplx64 s;
    // The join from separate magnitude and angle must keep the same exception for an infinite
    // magnitude at angle 0, here in float32.
    RTSlot<void(const float32 *, const float32 *, cmplx64 *)>("RTfcRThToCS")(&r, &theta, &s);
    EXPECT_TRUE(SameC(s, cmplx64{float32(kInf), 0}));
}

// Each fix of the inverse hyperbolic cosine's branch: a negative real part
// negates both parts, an imaginary part at -pi flips, and a (nearly) zero
// real part makes the imaginary part positive; a clearly positive real part
// keeps a negative imaginary part.
TEST(ComplexD, AcoshBranch) {
    // The first two rows and the next two differ just in the sign of the zero imaginary part and
    // expect the same result, so that sign does not choose the branch here. For (-2, 1) the
    // imaginary part is pi - 0.5073563 = 2.6342364, the mirror image of the value for (2, -1).
    const UnaryCase cases[] = {
        {"Acosh", {0.5, 0}, {0, 1.0471975511965979}, 1e-15},
        {"Acosh", {0.5, -0.0}, {0, 1.0471975511965979}, 1e-15},
        {"Acosh", {-2, 0}, {1.3169578969248166, kPi}, 1e-15},
        {"Acosh", {-2, -0.0}, {1.3169578969248166, kPi}, 1e-15},
        {"Acosh", {2, 0}, {1.3169578969248166, 0}, 1e-15},
        {"Acosh", {2, -1}, {1.4693517443681852, -0.5073563032171445}, 1e-15},
        {"Acosh", {-2, 1}, {1.4693517443681852, 2.6342363503726487}, 1e-15},
    };
    for (const UnaryCase &c : cases)
        EXPECT_TRUE(Matches(("Acosh(" + std::to_string(c.z.re) + ", " + std::to_string(c.z.im) + ")").c_str(),
                            CallD(c.word, c.z), c.want, c.tol));
    // The table's tolerance would let a slightly negative real part through. These checks hold it
    // to zero or a rounding error above zero.
    cmplx128 r = CallD("Acosh", {0.5, 0});
    EXPECT_GE(r.re, 0);
    EXPECT_LT(r.re, 2e-16);
}

// Mul treats two operands with zero imaginary parts as reals. The full formula would give inf * 0
// = NaN as the imaginary part of (inf, 0) * (2, 0), and -0 for (-1, -0) * (2, 0), yet both rows
// expect +0. With (inf, 1) the formula applies and the NaN appears. In the Atan2 row b / a is -1,
// hence -pi/4, where a quadrant-aware angle for y = 1, x = -1 would be 3pi/4.
TEST(ComplexD, BinarySpecialValues) {
    struct Case {
        const char *word;
        cmplx128 a, b, want;
        double tol;
    } cases[] = {
        {"Mul", {kInf, 0}, {2, 0}, {kInf, 0}, 0},
        {"Mul", {kInf, 1}, {2, 0}, {kInf, kNaN}, 0},
        {"Mul", {1, 2}, {3, 4}, {-5, 10}, 0},
        {"Mul", {-1, -0.0}, {2, 0}, {-2, 0}, 0},
        {"Div", {1, 0}, {0, 0}, {kNaN, kNaN}, 0},
        {"Div", {1, 0}, {2, 0}, {0.5, 0}, 0},
        {"Div", {-5, 10}, {3, 4}, {1, 2}, 0},
        {"Div", {1, 0}, {1e200, 0}, {0, 0}, 0},  // unscaled: d overflows
        {"Add", {1, -0.0}, {-1, -0.0}, {0, -0.0}, 0},
        {"Sub", {1, 2}, {1, 3}, {0, -1}, 0},
        // Atan(b / a), without the quadrant correction of the real routine.
        {"Atan2", {-1, 0}, {1, 0}, {-kPi / 4, 0}, 0},
        {"Logx", {2, 0}, {8, 0}, {3, 0}, 1e-15},
        {"Powx", {0, 1}, {2, 0}, {-1, 1.2246467991473532e-16}, 1e-30},
        {"Powx", {2, 0}, {10, 0}, {1024, 0}, 1e-12},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(Matches(Name(c.word, 'D').c_str(), CallD(c.word, c.a, c.b), c.want, c.tol));
}

// Off the cuts the elementary functions give the principal values.
TEST(ComplexD, PrincipalValuesAgreeWithTheStandardLibrary) {
    using Z = std::complex<double>;
    // Each reference is written out from std::complex functions, so it does not depend on the
    // routines under test. The lambdas capture nothing, which lets them convert to the plain
    // function pointer in the table.
    struct Ref {
        const char *word;
        Z (*f)(Z);
    } refs[] = {
        {"Sqrt", [](Z z) { return std::sqrt(z); }},
        {"Logn", [](Z z) { return std::log(z); }},
        {"Log10", [](Z z) { return std::log10(z); }},
        {"Log2", [](Z z) { return std::log(z) / std::log(2.0); }},
        {"Lognp1", [](Z z) { return std::log(z + 1.0); }},
        {"Exp", [](Z z) { return std::exp(z); }},
        {"Expm1", [](Z z) { return std::exp(z) - 1.0; }},
        {"Pow10", [](Z z) { return std::pow(10.0, z); }},
        {"Pow2", [](Z z) { return std::pow(2.0, z); }},
        {"Recip", [](Z z) { return 1.0 / z; }},
        {"Sign", [](Z z) { return z / std::abs(z); }},
        {"Sin", [](Z z) { return std::sin(z); }},
        {"Cos", [](Z z) { return std::cos(z); }},
        {"Tan", [](Z z) { return std::tan(z); }},
        {"Sec", [](Z z) { return 1.0 / std::cos(z); }},
        {"Csc", [](Z z) { return 1.0 / std::sin(z); }},
        {"Cot", [](Z z) { return 1.0 / std::tan(z); }},
        {"Asin", [](Z z) { return std::asin(z); }},
        {"Acos", [](Z z) { return std::acos(z); }},
        {"Atan", [](Z z) { return std::atan(z); }},
        {"Sinh", [](Z z) { return std::sinh(z); }},
        {"Cosh", [](Z z) { return std::cosh(z); }},
        {"Tanh", [](Z z) { return std::tanh(z); }},
        {"Asinh", [](Z z) { return std::asinh(z); }},
        {"Acosh", [](Z z) { return std::acosh(z); }},
        {"Atanh", [](Z z) { return std::atanh(z); }},
        {"Sinc", [](Z z) { return std::sin(z) / z; }},
    };
    // The points cover the four quadrants and none lies on an axis, where the cuts of these
    // functions run. A point on a cut would make the comparison depend on the sign of a zero.
    const cmplx128 points[] = {{0.5, 0.25}, {-0.75, 0.5}, {-0.3, -0.6}, {0.4, -0.9}, {1.5, 2}, {-2, -1.25}};
    for (const Ref &ref : refs)
        for (const cmplx128 &z : points) {
            Z want = ref.f(Z(z.re, z.im));
            // The bound is absolute up to magnitude 1 and relative above it: a result of magnitude
            // 50 may be off by 5e-12. It is scaled by the whole value, so a small part beside a
            // large one is held less tightly in relative terms.
            double tol = 1e-13 * std::max(1.0, std::abs(want));
            std::string what = Name(ref.word, 'D') + "(" + std::to_string(z.re) + ", " + std::to_string(z.im) + ")";
            EXPECT_TRUE(Matches(what.c_str(), CallD(ref.word, z), {want.real(), want.imag()}, tol));
        }
    // The references fix the operand order as well: Logx takes the base first, and Atan2 divides
    // the second operand by the first.
    struct BinRef {
        const char *word;
        Z (*f)(Z, Z);
    } binRefs[] = {
        {"Mul", [](Z a, Z b) { return a * b; }},
        {"Div", [](Z a, Z b) { return a / b; }},
        {"Logx", [](Z a, Z b) { return std::log(b) / std::log(a); }},
        {"Powx", [](Z a, Z b) { return std::pow(a, b); }},
        {"Atan2", [](Z a, Z b) { return std::atan(b / a); }},
    };
    // Every ordered pair of points is tried, a point with itself included, so swapped operands in
    // Div, Logx or Powx cannot go unnoticed.
    for (const BinRef &ref : binRefs)
        for (const cmplx128 &a : points)
            for (const cmplx128 &b : points) {
                Z want = ref.f(Z(a.re, a.im), Z(b.re, b.im));
                double tol = 1e-13 * std::max(1.0, std::abs(want));
                EXPECT_TRUE(Matches(Name(ref.word, 'D').c_str(), CallD(ref.word, a, b), {want.real(), want.imag()}, tol));
            }
}

// The magnitude is the plain root of the sum of squares: 1e200 squared overflows, so infinity is
// expected where the C library's hypot would give 1e200. Likewise (inf, NaN) gives NaN, not
// hypot's infinity.
TEST(ComplexD, MagnitudeAndScaling) {
    auto magnitude = RTSlot<void(const cmplx128 *, float64 *)>("RTcAbsD");
    auto scale = RTSlot<void(const cmplx128 *, const int32 *, cmplx128 *)>("RTciScaleD");
    struct {
        cmplx128 z;
        float64 want;
    } magnitudes[] = {{{3, 4}, 5}, {{-3, -4}, 5}, {{1e200, 0}, kInf}, {{kNaN, 0}, kNaN}, {{kInf, kNaN}, kNaN}};
    for (auto &m : magnitudes) {
        float64 r = -1;
        magnitude(&m.z, &r);
        EXPECT_TRUE(Same(r, m.want)) << m.z.re << ", " << m.z.im << " gave " << r;
    }
    // Scaling multiplies both parts by 2^n, so n = 2 turns (3, -1.5) into (12, -6). For n = 2000
    // the factor itself overflows to infinity and the zero part becomes 0 * inf = NaN; scaling
    // each part by its exponent would have kept the zero.
    struct {
        cmplx128 z;
        int32 n;
        cmplx128 want;
    } scalings[] = {{{3, -1.5}, 2, {12, -6}}, {{3, -1.5}, -1, {1.5, -0.75}}, {{1, 0}, 2000, {kInf, kNaN}}};
    for (auto &s : scalings) {
        cmplx128 r;
        scale(&s.z, &s.n, &r);
        EXPECT_TRUE(SameC(r, s.want)) << s.z.re << ", " << s.z.im << " by " << s.n;
    }
}

TEST(ComplexD, TestsAndComparisons) {
    // Zeros of either sign count as zero. A NaN in either part makes a value not equal to zero, so
    // EQ0 answers 0 and NE0 answers 1.
    struct {
        const char *name;
        cmplx128 z;
        int32 want;
    } tests[] = {
        {"RTcEQ0D", {-0.0, 0}, 1}, {"RTcEQ0D", {0, kNaN}, 0},   {"RTcEQ0D", {0, 1e-300}, 0},
        {"RTcNE0D", {kNaN, 0}, 1}, {"RTcNE0D", {-0.0, -0.0}, 0}, {"RTcNE0D", {0, 1}, 1},
        {"RTcIsNanD", {1, kNaN}, 1}, {"RTcIsNanD", {kNaN, 1}, 1}, {"RTcIsNanD", {kInf, 1}, 0},
    };
    for (auto &t : tests) EXPECT_EQ(RTSlot<TestD>(t.name)(&t.z), t.want) << t.name << " " << t.z.re << ", " << t.z.im;
    struct {
        cmplx128 a, b;
        int32 equal;
    } pairs[] = {
        {{-0.0, 0}, {0, -0.0}, 1}, {{1, 2}, {1, 2}, 1}, {{1, 2}, {1, 3}, 0},
        {{1, 2}, {0, 2}, 0},       {{kNaN, 0}, {kNaN, 0}, 0},
    };
    // The two comparisons must be exact complements with answers 0 and 1, also for NaN: (NaN, 0)
    // against itself gives 0 for EQ and 1 for NE. The parts compare as numbers, so -0 equals +0.
    for (auto &p : pairs) {
        EXPECT_EQ(RTSlot<CompareD>("RTcEQD")(&p.a, &p.b), p.equal);
        EXPECT_EQ(RTSlot<CompareD>("RTcNED")(&p.a, &p.b), 1 - p.equal);
    }
}

// Splitting writes only to the results it is given; joining in polar form
// converts in place.
TEST(ComplexD, SplitAndJoin) {
    auto reim = RTSlot<SplitD>("RTcfCToReImD");
    auto rth = RTSlot<SplitD>("RTcfCToRThD");
    // This value sits on the cut with a negative zero, so splitting must keep -0 as the imaginary
    // part, and the polar angle must be -pi rather than pi.
    const cmplx128 z{-1, -0.0};
    float64 first = 9, second = 9;
    reim(&z, nullptr, &second);
    EXPECT_EQ(first, 9);
    EXPECT_TRUE(Same(second, -0.0));
    reim(&z, &first, nullptr);
    EXPECT_EQ(first, -1);
    rth(&z, &first, &second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, -kPi);
    // Both are reset so that the call below has to produce -pi again and cannot pass on the value
    // left by the previous one.
    first = second = 9;
    rth(&z, nullptr, &second);
    EXPECT_EQ(second, -kPi);
    EXPECT_EQ(first, 9);
    rth(&z, &first, nullptr);
    EXPECT_EQ(first, 1);
    // Zero has no direction of its own; magnitude and angle are both expected to be +0.
    const cmplx128 zero{0, 0};
    rth(&zero, &first, &second);
    EXPECT_TRUE(Same(first, 0.0) && Same(second, 0.0));

    cmplx128 r;
    // Joining the polar pair gives 2 * cos(pi/2) = 1.22e-16 as the real part, not zero. The
    // rectangular join must carry the parts over unchanged, which the -0 shows.
    const float64 two = 2, halfPi = kPi / 2, re = 3, im = -0.0;
    RTSlot<JoinD>("RTfcRThToCD")(&two, &halfPi, &r);
    EXPECT_TRUE(Matches("RThToC", r, {1.2246467991473532e-16, 2}, 1e-30));
    RTSlot<JoinD>("RTfcReImToCD")(&re, &im, &r);
    EXPECT_TRUE(SameC(r, cmplx128{3, -0.0}));
}

TEST(ComplexD, SineAndCosineTogether) {
    auto sincos = RTSlot<void(const cmplx128 *, cmplx128 *, cmplx128 *)>("RTcSinCosD");
    const cmplx128 z{0.7, -1.3};
    // The separate routines supply the reference, and the combined one must agree with them bit
    // for bit, whichever of its two results is asked for.
    const cmplx128 sine = CallD("Sin", z), cosine = CallD("Cos", z);
    cmplx128 s{9, 9}, c{9, 9};
    sincos(&z, &s, nullptr);
    EXPECT_TRUE(SameC(s, sine));
    sincos(&z, nullptr, &c);
    EXPECT_TRUE(SameC(c, cosine));
    // The sine written over the operand does not change the cosine.
    cmplx128 v = z;
    sincos(&v, &v, &c);
    EXPECT_TRUE(SameC(v, sine));
    EXPECT_TRUE(SameC(c, cosine));
    // v now holds the sine, so the operand has to be put back before the opposite case, with the
    // cosine written over it.
    v = z;
    sincos(&v, &s, &v);
    EXPECT_TRUE(SameC(v, cosine));
    EXPECT_TRUE(SameC(s, sine));
}

// Every unary and binary routine of every precision gives the same result
// when the result is written over an operand.
template <typename C, typename Un, typename Bin>
void CheckResultOverOperand(char precision, const C &z, const C &w) {
    // The reference goes to separate storage and the operand is a copy, so z stays intact for the
    // next word. A routine that stored the real part before it had finished reading the operand
    // would compute the imaginary part from the new value and differ here.
    for (const char *word : kUnaryWords) {
        auto f = RTSlot<Un>(Name(word, precision).c_str());
        C apart, over = z;
        f(&z, &apart);
        f(&over, &over);
        EXPECT_TRUE(SameC(over, apart)) << Name(word, precision);
    }
    for (const char *word : kBinaryWords) {
        auto f = RTSlot<Bin>(Name(word, precision).c_str());
        C apart, overA = z, overB = w;
        f(&z, &w, &apart);
        f(&overA, &w, &overA);
        f(&z, &overB, &overB);
        EXPECT_TRUE(SameC(overA, apart)) << Name(word, precision) << " over a";
        EXPECT_TRUE(SameC(overB, apart)) << Name(word, precision) << " over b";
        // All three pointers are the same now, so the reference is f(z, z), not f(z, w).
        C both = z, apartBoth;
        f(&z, &z, &apartBoth);
        f(&both, &both, &both);
        EXPECT_TRUE(SameC(both, apartBoth)) << Name(word, precision) << " over both";
    }
}

// The extended operands are float64 constants widened, not 0.6 to full precision. That does no
// harm, since each routine is compared with itself and not with another precision.
TEST(Complex, ResultOverOperand) {
    CheckResultOverOperand<cmplx64, UnaryS, BinaryS>('S', {0.6f, -0.8f}, {-1.5f, 0.25f});
    CheckResultOverOperand<cmplx128, UnaryD, BinaryD>('D', {0.6, -0.8}, {-1.5, 0.25});
    CheckResultOverOperand<cmplxExt, UnaryX, BinaryX>('X', {floatExt(0.6), floatExt(-0.8)},
                                                      {floatExt(-1.5), floatExt(0.25)});
}

// The float32 forms that evaluate the math library in float64 give the
// float64 results rounded once; Asin, Acos and Acosh run their whole chain
// in float64; Tan and Tanh round their denominator first.
TEST(ComplexS, AgreesWithFloat64WhereItComputesInFloat64) {
    const cmplx64 points[] = {{0.3f, 0.7f}, {-1.7f, 0.1f}, {2.5f, -1.25f}, {-0.9f, -3.5f}, {2, 0}, {-2, 0}, {0.5f, 0}};
    const char *const exact[] = {"RToP", "PToR", "Sin", "Cos", "Sinh", "Cosh", "Asin", "Acos", "Acosh"};
    for (const cmplx64 &z : points) {
        // Widening float32 to float64 is exact, so both routines see the same number: 0.3f stays
        // 0.300000012 and does not become 0.3.
        const cmplx128 wide{z.re, z.im};
        for (const char *word : exact) {
            cmplx64 s;
            RTSlot<UnaryS>(Name(word, 'S').c_str())(&z, &s);
            cmplx128 d = CallD(word, wide);
            EXPECT_TRUE(SameC(s, cmplx64{float32(d.re), float32(d.im)}))
                << Name(word, 'S') << "(" << z.re << ", " << z.im << ") gave (" << s.re << ", " << s.im << ")";
        }
        // The early rounding of the denominator rules out bit equality with the float64 result, so
        // these two are held to 1e-6, about eight float32 steps at 1.
        for (const char *word : {"Tan", "Tanh"}) {
            cmplx64 s;
            RTSlot<UnaryS>(Name(word, 'S').c_str())(&z, &s);
            cmplx128 d = CallD(word, wide);
            EXPECT_NEAR(s.re, d.re, 1e-6 * std::max(1.0, fabs(d.re))) << Name(word, 'S');
            EXPECT_NEAR(s.im, d.im, 1e-6 * std::max(1.0, fabs(d.im))) << Name(word, 'S');
        }
        float32 mag;
        float64 magD;
        RTSlot<void(const cmplx64 *, float32 *)>("RTcAbsS")(&z, &mag);
        RTSlot<void(const cmplx128 *, float64 *)>("RTcAbsD")(&wide, &magD);
        EXPECT_EQ(mag, float32(magD));
    }
    // The magnitude's squares do not overflow in float32.
    const cmplx64 big{3e30f, 4e30f};
    float32 mag;
    RTSlot<void(const cmplx64 *, float32 *)>("RTcAbsS")(&big, &mag);
    // The squares, 9e60 and 1.6e61, lie far beyond the float32 limit of about 3.4e38. Summed in
    // float64 they give 2.5e61, whose root 5e30 fits float32 again.
    EXPECT_EQ(mag, 5e30f);
}

TEST(ComplexS, ArithmeticInFloat32) {
    auto mul = RTSlot<BinaryS>("RTcMulS");
    auto div = RTSlot<BinaryS>("RTcDivS");
    const cmplx64 a{1, 2}, b{3, 4}, inf{float32(kInf), 0}, two{2, 0};
    cmplx64 r;
    mul(&a, &b, &r);
    EXPECT_TRUE(SameC(r, cmplx64{-5, 10}));
    mul(&inf, &two, &r);
    EXPECT_TRUE(SameC(r, cmplx64{float32(kInf), 0}));
    // The divisor's squared magnitude overflows in float32.
    const cmplx64 one{1, 0}, large{1e20f, 0};
    // 1e20 squared is 1e40, infinite in float32, and dividing by it gives zero. In float64 the
    // quotient would be 1e-20, which float32 can hold, so the zero shows that the division is
    // carried out in float32.
    div(&one, &large, &r);
    EXPECT_TRUE(SameC(r, cmplx64{0, 0}));
}

// Extended values in a data space are only 8-aligned: every shape of X
// routine reads and writes them there, with the results of aligned calls.
TEST(ComplexX, OperandsAtEightAlignedAddresses) {
    // Complex values take two cells each: complex value i starts at cell 2i.
    realtest::Cells<8> cells;
    // The index counts complex values here, and the eight cells hold values 0 to 3. Value 1 starts
    // at byte 8 + 16 * 2 = 40, again 8 past a multiple of 16.
    auto at = [&](int32 i) { return cells.at<cmplxExt>(2 * i); };
    auto get = [&](int32 i) { return cells.get<cmplxExt>(2 * i); };
    const cmplxExt z{floatExt(0.6), floatExt(-0.8)}, w{floatExt(-1.5), floatExt(0.25)};
    for (const char *word : kUnaryWords) {
        auto f = RTSlot<UnaryX>(Name(word, 'X').c_str());
        cmplxExt want;
        // The expected result comes from ordinary aligned variables, so a difference below can be
        // put down to the address alone.
        f(&z, &want);
        cells.set(0, z);
        f(at(0), at(1));
        EXPECT_TRUE(SameC(get(1), want)) << Name(word, 'X');
    }
    for (const char *word : kBinaryWords) {
        auto f = RTSlot<BinaryX>(Name(word, 'X').c_str());
        cmplxExt want;
        f(&z, &w, &want);
        cells.set(0, z);
        // set counts cells while at counts complex values: cell 2 is where complex value 1 begins,
        // the second operand of the call below.
        cells.set(2, w);
        f(at(0), at(1), at(2));
        EXPECT_TRUE(SameC(get(2), want)) << Name(word, 'X');
    }
    cells.set(0, z);
    cells.set(2, w);
    RTSlot<void(const cmplxExt *, cmplxExt *, cmplxExt *)>("RTcSinCosX")(at(0), at(2), at(3));
    cmplxExt want;
    RTSlot<UnaryX>("RTcSinX")(&z, &want);
    EXPECT_TRUE(SameC(get(2), want));
    RTSlot<UnaryX>("RTcCosX")(&z, &want);
    EXPECT_TRUE(SameC(get(3), want));

    // w is put in complex value 1 for the inequality check below. The scale by n = 3 multiplies by
    // 8, which changes just the exponent, so the result can be compared bit for bit.
    cells.set(2, w);
    int32 n = 3;
    RTSlot<void(const cmplxExt *, const int32 *, cmplxExt *)>("RTciScaleX")(at(0), &n, at(3));
    EXPECT_TRUE(SameC(get(3), cmplxExt{z.re * 8, z.im * 8}));
    EXPECT_EQ(RTSlot<int32(const cmplxExt *, const cmplxExt *)>("RTcEQX")(at(0), at(0)), 1);
    EXPECT_EQ(RTSlot<int32(const cmplxExt *, const cmplxExt *)>("RTcNEX")(at(0), at(1)), 1);
    EXPECT_EQ(RTSlot<int32(const cmplxExt *)>("RTcNE0X")(at(0)), 1);
    EXPECT_EQ(RTSlot<int32(const cmplxExt *)>("RTcEQ0X")(at(0)), 0);
    EXPECT_EQ(RTSlot<int32(const cmplxExt *)>("RTcIsNanX")(at(0)), 0);

    // Reals in cells 4 and 5: the magnitude, splitting and joining.
    RTSlot<void(const cmplxExt *, floatExt *)>("RTcAbsX")(at(0), cells.at(4));
    // cells.at(4) is a cell number and lies in complex value 2, whose sine has been checked
    // already and may be overwritten. Complex value 3, in cells 6 and 7, stays clear of both
    // reals.
    EXPECT_TRUE(Same(cells.get(4), sqrtf128(z.re * z.re + z.im * z.im)));
    RTSlot<void(const cmplxExt *, floatExt *, floatExt *)>("RTcfCToReImX")(at(0), cells.at(4), cells.at(5));
    EXPECT_TRUE(Same(cells.get(4), z.re) && Same(cells.get(5), z.im));
    RTSlot<void(const floatExt *, const floatExt *, cmplxExt *)>("RTfcReImToCX")(cells.at(4), cells.at(5), at(3));
    EXPECT_TRUE(SameC(get(3), z));
    RTSlot<void(const cmplxExt *, floatExt *, floatExt *)>("RTcfCToRThX")(at(0), cells.at(4), cells.at(5));
    RTSlot<void(const floatExt *, const floatExt *, cmplxExt *)>("RTfcRThToCX")(cells.at(4), cells.at(5), at(3));
    cmplxExt back = get(3);
    // The trip through polar form rounds several times, so the value comes back close but not
    // identical; 1e-30 is still far finer than float64 could reach.
    EXPECT_LT(fabsf128(back.re - z.re) + fabsf128(back.im - z.im), floatExt(1e-30));
}

// Extended forms run in binary128 throughout, except that the powers of 10
// and 2 scale the angle by ln 10 and ln 2 in float64.
TEST(ComplexX, Binary128Throughout) {
    const cmplxExt halfTurn{EOne, EPi};
    cmplxExt r;
    RTSlot<UnaryX>("RTcPToRX")(&halfTurn, &r);
    EXPECT_TRUE(Same(r.re, -EOne));
    // The sine of the binary128 pi is below 1e-33, while a pi cut to float64 would leave about
    // 1.2e-16. The bound therefore catches a step done in the narrower type.
    EXPECT_TRUE(Same(r.im, sinf128(EPi)));
    EXPECT_LT(r.im, floatExt(1e-33));

    const cmplxExt minusFour{floatExt(-4), EZero};
    RTSlot<UnaryX>("RTcSqrtX")(&minusFour, &r);
    EXPECT_LT(fabsf128(r.re), floatExt(1e-33));
    EXPECT_TRUE(Same(r.im, floatExt(2)));

    const cmplxExt unitAngle{EZero, EOne};
    RTSlot<UnaryX>("RTcPow10X")(&unitAngle, &r);
    // The operand is i, so the result is cos(ln 10) + i sin(ln 10). The logarithm is taken in
    // float64 and then widened; using logf128 here would change the low bits and break the match.
    EXPECT_TRUE(Same(r.re, cosf128(floatExt(log(10.0)))));
    EXPECT_TRUE(Same(r.im, sinf128(floatExt(log(10.0)))));
    RTSlot<UnaryX>("RTcPow2X")(&unitAngle, &r);
    EXPECT_TRUE(Same(r.im, sinf128(floatExt(log(2.0)))));
    // Log10 divides the angle by ln 10 in binary128.
    const cmplxExt minusOne{-EOne, EZero};
    RTSlot<UnaryX>("RTcLog10X")(&minusOne, &r);
    EXPECT_TRUE(Same(r.im, EPi / logf128(floatExt(10))));

    const cmplxExt acoshOperand{floatExt(-2), EZero};
    RTSlot<UnaryX>("RTcAcoshX")(&acoshOperand, &r);
    EXPECT_TRUE(Same(r.im, EPi));
    // The exact result is ln(2 + sqrt 3) + i pi. The angle must match bit for bit, while the real
    // part, which comes through several rounded steps, gets a small margin.
    EXPECT_LT(fabsf128(r.re - logf128(2 + sqrtf128(floatExt(3)))), floatExt(1e-32));

    const cmplxExt a{floatExt(1), floatExt(2)}, b{floatExt(3), floatExt(4)};
    RTSlot<BinaryX>("RTcMulX")(&a, &b, &r);
    EXPECT_TRUE(SameC(r, cmplxExt{floatExt(-5), floatExt(10)}));
    // The product is divided by b with the result written over the first operand: (-5 + 10i) / (3
    // + 4i) has the divisor 25, giving 25/25 and 50/25, exactly (1, 2).
    RTSlot<BinaryX>("RTcDivX")(&r, &b, &r);
    EXPECT_TRUE(SameC(r, a));
    // A third has no finite binary form, so its low bits extend past float64. A sum or difference
    // computed in a narrower type would lose them and fail the bitwise check.
    const cmplxExt third{floatExt(1) / 3, floatExt(-1) / 3};
    RTSlot<BinaryX>("RTcAddX")(&third, &third, &r);
    EXPECT_TRUE(SameC(r, cmplxExt{third.re + third.re, third.im + third.im}));
    RTSlot<BinaryX>("RTcSubX")(&third, &a, &r);
    EXPECT_TRUE(SameC(r, cmplxExt{third.re - a.re, third.im - a.im}));
}

}  // namespace
