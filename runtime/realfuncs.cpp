// The real functions of one operand that compiled code calls through the
// run-time routine table: rounding, roots, logarithms and exponentials,
// trigonometric and hyperbolic functions and their inverses, sinc, the split
// into mantissa and exponent, and sine with cosine, in S, D and X.
#include <cmath>

#include "platform/extended.h"
#include "platform/numeric.h"
#include "platform/qbchar.h"
#include "platform/qbsupport.h"
#include "runtime/numprims.h"

// Unless a routine says otherwise, its float32 form widens the operand to
// float64, computes the float64 form and rounds the result once; only Abs,
// Neg, Recip, Inc and Dec work in float32, and the inverse hyperbolic
// functions compute their inner term in float32.

namespace {

// Nearest integral value, ties to even: floor(x + 0.5), and where x lies
// exactly half-way the even one of the two neighbours. The sum is rounded to
// the working precision before the floor, so 0.49999999999999994 gives 1.
// x is half-way only when r - 0.5 gives x back: |r - x| alone also rounds to
// 0.5 for that value, which lies below the half.
float64 RoundD(float64 x) {
    const float64 r = floor(x + 0.5);
    if (fabs(r - x) != 0.5 || r - 0.5 != x) return r;
    return floor(r * 0.5) * 2;
}

floatExt RoundX(floatExt x) {
    const floatExt half = floatExt(0.5);
    const floatExt r = floorf128(x + half);
    if (fabsf128(r - x) != half || r - half != x) return r;
    return floorf128(r / 2) * 2;
}

// The logarithm of a zero or negative operand is made here, not left to the
// math library.
float64 LognD(float64 x) {
    if (x == 0) return DNegInfinity;
    if (x < 0) return DNaN;
    return log(x);
}

// ln(1 + x) in binary128; away from the ends the rounding error of 1 + x is
// cancelled by scaling with x / ((1 + x) - 1).
floatExt Lognp1X(floatExt x) {
    const floatExt u = x + EOne;
    if (u == EOne) return x;
    if (x > floatExt(0.75) || x < floatExt(-0.75)) return logf128(u);
    return logf128(u) * x / (u - EOne);
}

// -1, 0 or 1; both zeros give +0 and a NaN gives the NaN constant.
float64 SignD(float64 x) {
    if (std::isnan(x)) return DNaN;
    if (x == 0) return 0.0;
    return x > 0 ? 1.0 : -1.0;
}

floatExt SignX(floatExt x) {
    if (x != x) return ENaN;
    if (x == 0) return EZero;
    return x > 0 ? EOne : -EOne;
}

// The inverse hyperbolic functions from their logarithmic forms. Each takes
// the inner term (x*x + 1, x*x - 1 or (1 + x) / (1 - x)) already computed, so
// that the float32 forms can compute it in float32.
float64 AsinhD(float64 x, float64 squarePlus1) {
    if (x >= 0) return log(x + sqrt(squarePlus1));
    return -log(-x + sqrt(squarePlus1));
}

floatExt AsinhX(floatExt x) {
    const floatExt squarePlus1 = x * x + EOne;
    if (x >= 0) return logf128(x + sqrtf128(squarePlus1));
    return -logf128(-x + sqrtf128(squarePlus1));
}

float64 SincD(float64 x) { return x == 0 ? 1.0 : sin(x) / x; }

floatExt SincX(floatExt x) { return x == 0 ? EOne : sinf128(x) / x; }

// x = mantissa * 2^exponent with 1 <= |mantissa| < 2, from frexp's m in
// [0.5, 1) and e of x converted to float64; doubled(m) makes the mantissa in
// the operand type. Zeros, infinities and NaNs pass through as the mantissa.
template <typename T>
void SplitMantExp(T x, int32 code, T infinity, T (*doubled)(float64), T &mantissa, T &exponent) {
    if (x == 0) {
        mantissa = x;
        exponent = x;
    } else if (int32 kind = ClassifyFloatNumber(&x, code); kind != floatFinite) {
        mantissa = x;
        exponent = kind == floatNaN ? x : infinity;
    } else {
        int ex = 0;
        const float64 m = frexp(float64(x), &ex);
        mantissa = doubled(m);
        exponent = m == 0 ? T(0) : T(ex - 1);
    }
}

// A finite, non-zero extended value that converts to a float64 infinity or
// zero.
bool OutsideFloat64(floatExt x) {
    if (x == 0 || x != x || fabsf128(x) == EInfinity) return false;
    const float64 d = float64(x);
    return d == 0 || std::isinf(d);
}

// The split of such a value by the binary128 frexp. Its fraction, rounded to
// float64 precision, may round up to 1: that is 2^(e) exactly, so the
// mantissa is then 1 and the exponent e.
void SplitWideX(floatExt x, floatExt &mantissa, floatExt &exponent) {
    int ex = 0;
    const floatExt fraction = floatExt(float64(frexpf128(x, &ex)));
    if (fabsf128(fraction) == EOne) {
        mantissa = fraction;
        exponent = floatExt(ex);
    } else {
        mantissa = 2 * fraction;
        exponent = floatExt(ex - 1);
    }
}

}  // namespace

// The three precisions of a function of one operand of the common shape:
// the float64 form evaluates exprD and the extended form exprX, each an
// expression of v, the loaded operand; the float32 form widens its operand
// to float64, evaluates exprD and rounds the result once.
#define QB_REAL_FUNC(name, exprD, exprX)                                       \
    void RTf##name##S(const float32 *x, float32 *result) {                     \
        const float64 v = float64(*x);                                         \
        *result = float32(exprD);                                              \
    }                                                                          \
    void RTf##name##D(const float64 *x, float64 *result) {                     \
        const float64 v = *x;                                                  \
        *result = (exprD);                                                     \
    }                                                                          \
    void RTf##name##X(const floatExt *x, floatExt *result) {                   \
        const floatExt v = LoadExt(x);                                         \
        StoreExt(result, (exprX));                                             \
    }

extern "C" {

void RTfAbsS(const float32 *x, float32 *result) { *result = std::fabs(*x); }
void RTfAbsD(const float64 *x, float64 *result) { *result = fabs(*x); }
void RTfAbsX(const floatExt *x, floatExt *result) { StoreExt(result, fabsf128(LoadExt(x))); }

QB_REAL_FUNC(Round, RoundD(v), RoundX(v))

void RTfNegS(const float32 *x, float32 *result) { *result = -*x; }
void RTfNegD(const float64 *x, float64 *result) { *result = -*x; }
void RTfNegX(const floatExt *x, floatExt *result) { StoreExt(result, -LoadExt(x)); }

QB_REAL_FUNC(Sqrt, sqrt(v), sqrtf128(v))
QB_REAL_FUNC(Logn, LognD(v), logf128(v))
QB_REAL_FUNC(Log10, log10(v), log10f128(v))
// Two natural logarithms and one division.
QB_REAL_FUNC(Log2, log(v) / log(2.0), logf128(v) / logf128(floatExt(2)))
QB_REAL_FUNC(Lognp1, log1p(v), Lognp1X(v))
QB_REAL_FUNC(Exp, exp(v), expf128(v))
// exp(x) + (-1), with no separate path for small x.
QB_REAL_FUNC(Expm1, exp(v) + (-1.0), expf128(v) + (-EOne))
QB_REAL_FUNC(Pow10, pow(10.0, v), powf128(floatExt(10), v))
QB_REAL_FUNC(Pow2, pow(2.0, v), powf128(floatExt(2), v))

void RTfRecipS(const float32 *x, float32 *result) { *result = 1.0f / *x; }
void RTfRecipD(const float64 *x, float64 *result) { *result = 1.0 / *x; }
void RTfRecipX(const floatExt *x, floatExt *result) { StoreExt(result, EOne / LoadExt(x)); }

QB_REAL_FUNC(Ceil, ceil(v), ceilf128(v))
QB_REAL_FUNC(Floor, floor(v), floorf128(v))

void RTfIncS(const float32 *x, float32 *result) { *result = *x + 1.0f; }
void RTfIncD(const float64 *x, float64 *result) { *result = *x + 1.0; }
void RTfIncX(const floatExt *x, floatExt *result) { StoreExt(result, LoadExt(x) + EOne); }

void RTfDecS(const float32 *x, float32 *result) { *result = *x - 1.0f; }
void RTfDecD(const float64 *x, float64 *result) { *result = *x - 1.0; }
void RTfDecX(const floatExt *x, floatExt *result) { StoreExt(result, LoadExt(x) - EOne); }

QB_REAL_FUNC(Sign, SignD(v), SignX(v))

QB_REAL_FUNC(Sin, sin(v), sinf128(v))
QB_REAL_FUNC(Cos, cos(v), cosf128(v))
QB_REAL_FUNC(Tan, tan(v), tanf128(v))
// The reciprocal functions: one division after the function, so a zero
// denominator gives an infinity.
QB_REAL_FUNC(Sec, 1.0 / cos(v), EOne / cosf128(v))
QB_REAL_FUNC(Csc, 1.0 / sin(v), EOne / sinf128(v))
QB_REAL_FUNC(Cot, 1.0 / tan(v), EOne / tanf128(v))
QB_REAL_FUNC(Asin, asin(v), asinf128(v))
QB_REAL_FUNC(Acos, acos(v), acosf128(v))
QB_REAL_FUNC(Atan, atan(v), atanf128(v))
QB_REAL_FUNC(Sinh, sinh(v), sinhf128(v))
QB_REAL_FUNC(Cosh, cosh(v), coshf128(v))
QB_REAL_FUNC(Tanh, tanh(v), tanhf128(v))

// x >= 0: ln(x + sqrt(x*x + 1)); otherwise (negative or NaN) the same of -x,
// negated.
void RTfAsinhS(const float32 *x, float32 *result) {
    const float32 v = *x;
    const float32 squarePlus1 = v * v + 1.0f;
    *result = float32(AsinhD(float64(v), float64(squarePlus1)));
}
void RTfAsinhD(const float64 *x, float64 *result) {
    const float64 v = *x;
    *result = AsinhD(v, v * v + 1.0);
}
void RTfAsinhX(const floatExt *x, floatExt *result) { StoreExt(result, AsinhX(LoadExt(x))); }

// ln(x + sqrt(x*x - 1)), with no domain test: x < 1 gives NaN.
void RTfAcoshS(const float32 *x, float32 *result) {
    const float32 v = *x;
    const float32 squareMinus1 = v * v - 1.0f;
    *result = float32(log(float64(v) + sqrt(float64(squareMinus1))));
}
void RTfAcoshD(const float64 *x, float64 *result) {
    const float64 v = *x;
    *result = log(v + sqrt(v * v - 1.0));
}
void RTfAcoshX(const floatExt *x, floatExt *result) {
    const floatExt v = LoadExt(x);
    StoreExt(result, logf128(v + sqrtf128(v * v - EOne)));
}

// 0.5 * ln((1 + x) / (1 - x)): x = 1 gives +inf, x = -1 gives -inf.
void RTfAtanhS(const float32 *x, float32 *result) {
    const float32 v = *x;
    const float32 ratio = (1.0f + v) / (1.0f - v);
    *result = float32(0.5 * log(float64(ratio)));
}
void RTfAtanhD(const float64 *x, float64 *result) {
    const float64 v = *x;
    *result = 0.5 * log((1.0 + v) / (1.0 - v));
}
void RTfAtanhX(const floatExt *x, floatExt *result) {
    const floatExt v = LoadExt(x);
    StoreExt(result, logf128((EOne + v) / (EOne - v)) / 2);
}

// sin(x) / x, exactly 1 at either zero.
QB_REAL_FUNC(Sinc, SincD(v), SincX(v))

// x = mantissa * 2^exponent with 1 <= |mantissa| < 2. A zero gives itself
// for both; an infinity gives itself and +inf, a NaN itself for both. Either
// result pointer may be null. The float32 form rounds frexp's fraction to
// float32 before doubling it; the extended form splits x converted to
// float64, so its mantissa has float64 precision. An extended value that
// float64 cannot hold (beyond its largest value, or so small that it
// converts to 0) is split in binary128 instead, its mantissa then rounded
// to float64 precision.
void RTfGetMantExpS(const float32 *x, float32 *mantissa, float32 *exponent) {
    float32 m, e;
    SplitMantExp<float32>(*x, numFloat32, float32(DInfinity), [](float64 f) { return 2 * float32(f); }, m,
                          e);
    if (mantissa) *mantissa = m;
    if (exponent) *exponent = e;
}
void RTfGetMantExpD(const float64 *x, float64 *mantissa, float64 *exponent) {
    float64 m, e;
    SplitMantExp<float64>(*x, numFloat64, DInfinity, [](float64 f) { return 2 * f; }, m, e);
    if (mantissa) *mantissa = m;
    if (exponent) *exponent = e;
}
void RTfGetMantExpX(const floatExt *x, floatExt *mantissa, floatExt *exponent) {
    const floatExt v = LoadExt(x);
    floatExt m, e;
    if (OutsideFloat64(v)) {
        SplitWideX(v, m, e);
    } else {
        SplitMantExp<floatExt>(v, numFloatExt, EInfinity, [](float64 f) { return 2 * floatExt(f); }, m, e);
    }
    if (mantissa) StoreExt(mantissa, m);
    if (exponent) StoreExt(exponent, e);
}

// The Sin and Cos results of the same precision; x is read before either
// result is written, and either result pointer may be null.
void RTfSinCosS(const float32 *x, float32 *sine, float32 *cosine) {
    const float32 v = *x;
    if (sine) RTfSinS(&v, sine);
    if (cosine) RTfCosS(&v, cosine);
}
void RTfSinCosD(const float64 *x, float64 *sine, float64 *cosine) {
    const float64 v = *x;
    if (sine) RTfSinD(&v, sine);
    if (cosine) RTfCosD(&v, cosine);
}
void RTfSinCosX(const floatExt *x, floatExt *sine, floatExt *cosine) {
    const floatExt v = LoadExt(x);
    if (sine) RTfSinX(&v, sine);
    if (cosine) RTfCosX(&v, cosine);
}

}  // extern "C"

#undef QB_REAL_FUNC
