// The core of the complex primitives, shared by runtime/complexarith.cpp and
// runtime/complexfuncs.cpp: per-precision traits (the real routines each
// precision chains, the type its math library runs in), loads and stores of
// possibly 8-aligned values, and the routines the others are built from:
// polar conversion, product, quotient, reciprocal, logarithm, square root and
// exponential. Complex values are copied in and out with LoadNum/StoreNum
// (an extended one in a data space is only 8-aligned), real parts with
// RealLoad/RealStore.
#pragma once

#include <math.h>

#include <cstring>
#include <type_traits>

#include "platform/extended.h"
#include "platform/numeric.h"
#include "platform/qbchar.h"
#include "runtime/numprims.h"
#include "runtime/realval.h"

namespace cplx {

// Working types: float32 forms that evaluate the math library do so in
// float64 (W) and round each result part once; float64 and extended forms
// compute in their own precision.
template <typename T>
struct Prec;

template <>
struct Prec<float32> {
    using C = cmplx64;
    using W = float64;
    static constexpr auto Floor = RTfFloorS, Ceil = RTfCeilS, Round = RTfRoundS;
    static constexpr auto Sqrt = RTfSqrtS, Logn = RTfLognS, Log10 = RTfLog10S, Log2 = RTfLog2S;
    static constexpr auto Exp = RTfExpS, Pow10 = RTfPow10S, Pow2 = RTfPow2S, Sign = RTfSignS;
    static constexpr auto IScale = RTfiScaleS;
};

template <>
struct Prec<float64> {
    using C = cmplx128;
    using W = float64;
    static constexpr auto Floor = RTfFloorD, Ceil = RTfCeilD, Round = RTfRoundD;
    static constexpr auto Sqrt = RTfSqrtD, Logn = RTfLognD, Log10 = RTfLog10D, Log2 = RTfLog2D;
    static constexpr auto Exp = RTfExpD, Pow10 = RTfPow10D, Pow2 = RTfPow2D, Sign = RTfSignD;
    static constexpr auto IScale = RTfiScaleD;
};

template <>
struct Prec<floatExt> {
    using C = cmplxExt;
    using W = floatExt;
    static constexpr auto Floor = RTfFloorX, Ceil = RTfCeilX, Round = RTfRoundX;
    static constexpr auto Sqrt = RTfSqrtX, Logn = RTfLognX, Log10 = RTfLog10X, Log2 = RTfLog2X;
    static constexpr auto Exp = RTfExpX, Pow10 = RTfPow10X, Pow2 = RTfPow2X, Sign = RTfSignX;
    static constexpr auto IScale = RTfiScaleX;
};

template <typename T>
using Cx = typename Prec<T>::C;
template <typename T>
using Wk = typename Prec<T>::W;

template <typename T>
constexpr bool kIsExt = std::is_same_v<T, floatExt>;

// A real routine of one operand applied to a value.
template <typename T>
inline T Call(void (*routine)(const T *, T *), T x) {
    T r;
    routine(&x, &r);
    return r;
}

// The math library in the working types.
inline float64 MSqrt(float64 x) { return sqrt(x); }
inline float64 MSin(float64 x) { return sin(x); }
inline float64 MCos(float64 x) { return cos(x); }
inline float64 MSinh(float64 x) { return sinh(x); }
inline float64 MCosh(float64 x) { return cosh(x); }
inline float64 MAtan2(float64 y, float64 x) { return atan2(y, x); }
inline floatExt MSqrt(floatExt x) { return sqrtf128(x); }
inline floatExt MSin(floatExt x) { return sinf128(x); }
inline floatExt MCos(floatExt x) { return cosf128(x); }
inline floatExt MSinh(floatExt x) { return sinhf128(x); }
inline floatExt MCosh(floatExt x) { return coshf128(x); }
inline floatExt MAtan2(floatExt y, floatExt x) { return atan2f128(y, x); }

template <typename W>
inline bool IsInf(W x) {
    return x == W(__builtin_inf()) || x == W(-__builtin_inf());
}

// Half a value: extended divides by 2, the others multiply by 0.5.
template <typename T>
inline T Half(T x) {
    if constexpr (kIsExt<T>)
        return x / T(2);
    else
        return x * T(0.5);
}

// Rectangular to polar: a zero (either sign in either part) stays as it is;
// otherwise (sqrt(x*x + y*y), atan2(y, x)), computed in the working type.
template <typename T>
inline Cx<T> RToP(const Cx<T> &z) {
    using W = Wk<T>;
    if (z.re == 0 && z.im == 0) return z;
    W x = z.re, y = z.im;
    return {T(MSqrt(x * x + y * y)), T(MAtan2(y, x))};
}

// Polar to rectangular: (r cos theta, r sin theta), except that an infinite
// magnitude on an axis keeps its zero part instead of infinity times zero.
template <typename T>
inline Cx<T> PToR(const Cx<T> &p) {
    using W = Wk<T>;
    W r = p.re, theta = p.im;
    W s = MSin(theta), c = MCos(theta);
    if (IsInf(r)) {
        if (c == 0) return {T(0), (s >= 0 || s != s) ? T(r) : T(-r)};
        if (s == 0) return {c >= 0 ? T(r) : T(-r), T(0)};
    }
    return {T(r * c), T(r * s)};
}

template <typename T>
inline Cx<T> Mul(const Cx<T> &a, const Cx<T> &b) {
    if (a.im == 0 && b.im == 0) return {a.re * b.re, T(0)};
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// Unscaled: a divisor beyond the square root of the largest value overflows
// d, and a zero divisor gives NaN parts.
template <typename T>
inline Cx<T> Div(const Cx<T> &a, const Cx<T> &b) {
    T d = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}

template <typename T>
inline Cx<T> Recip(const Cx<T> &z) {
    T d = z.re * z.re + z.im * z.im;
    if constexpr (kIsExt<T>) {
        T k = T(1) / d;
        return {z.re * k, -z.im * k};
    } else {
        return {z.re / d, -z.im / d};
    }
}

// ln|z| + i arg z: Logn(0) is (-inf, 0).
template <typename T>
inline Cx<T> Logn(const Cx<T> &z) {
    Cx<T> p = RToP<T>(z);
    return {Call(Prec<T>::Logn, p.re), p.im};
}

// The principal root through the polar form; the sign of a zero imaginary
// part picks the side of the cut along the negative real axis.
template <typename T>
inline Cx<T> Sqrt(const Cx<T> &z) {
    Cx<T> p = RToP<T>(z);
    p.re = Call(Prec<T>::Sqrt, p.re);
    p.im = Half(p.im);
    return PToR<T>(p);
}

template <typename T>
inline Cx<T> Exp(const Cx<T> &z) {
    return PToR<T>({Call(Prec<T>::Exp, z.re), z.im});
}

// The float32 forms that run a whole chain in float64.
inline cmplx128 Widen(const cmplx64 &z) { return {z.re, z.im}; }
inline cmplx64 Narrow(const cmplx128 &z) { return {float32(z.re), float32(z.im)}; }

}  // namespace cplx

// The three precisions of a complex primitive of shape (const C *, C *) from
// the template cplx::Fn; every operand is loaded before the result is stored.
#define QB_CPLX_UNARY(Name, Fn)                                                  \
    extern "C" void RTc##Name##S(const cmplx64 *z, cmplx64 *result) {            \
        StoreNum(result, Fn<float32>(LoadNum<cmplx64>(z)));               \
    }                                                                            \
    extern "C" void RTc##Name##D(const cmplx128 *z, cmplx128 *result) {          \
        StoreNum(result, Fn<float64>(LoadNum<cmplx128>(z)));              \
    }                                                                            \
    extern "C" void RTc##Name##X(const cmplxExt *z, cmplxExt *result) {          \
        StoreNum(result, Fn<floatExt>(LoadNum<cmplxExt>(z)));             \
    }

// The same for shape (const C *a, const C *b, C *result).
#define QB_CPLX_BINARY(Name, Fn)                                                          \
    extern "C" void RTc##Name##S(const cmplx64 *a, const cmplx64 *b, cmplx64 *result) {    \
        StoreNum(result, Fn<float32>(LoadNum<cmplx64>(a), LoadNum<cmplx64>(b))); \
    }                                                                                     \
    extern "C" void RTc##Name##D(const cmplx128 *a, const cmplx128 *b, cmplx128 *result) { \
        StoreNum(result,                                                               \
                    Fn<float64>(LoadNum<cmplx128>(a), LoadNum<cmplx128>(b)));       \
    }                                                                                     \
    extern "C" void RTc##Name##X(const cmplxExt *a, const cmplxExt *b, cmplxExt *result) { \
        StoreNum(result,                                                               \
                    Fn<floatExt>(LoadNum<cmplxExt>(a), LoadNum<cmplxExt>(b)));      \
    }
