// The complex primitives of arithmetic, polar form, rounding, tests and
// comparisons, and the routines that split a complex value into two reals or
// join two reals into one, in float32 (S), float64 (D) and extended (X).
// Compiled code calls them through the run-time routine table.
#include "runtime/complexcore.h"

namespace cplx {
namespace {

// Negating, rather than subtracting from 0, flips the sign of a zero too: the conjugate of -1 + 0i
// has imaginary part -0, and RToP then gives it the angle -pi instead of pi.
template <typename T>
Cx<T> Conj(const Cx<T> &z) {
    return {z.re, -z.im};
}
template <typename T>
Cx<T> Neg(const Cx<T> &z) {
    return {-z.re, -z.im};
}
// Each part is rounded on its own by the real routine of the same precision, which decides how
// ties, infinities and NaN come out.
template <typename T>
Cx<T> Round(const Cx<T> &z) {
    return {Call(Prec<T>::Round, z.re), Call(Prec<T>::Round, z.im)};
}
template <typename T>
Cx<T> Ceil(const Cx<T> &z) {
    return {Call(Prec<T>::Ceil, z.re), Call(Prec<T>::Ceil, z.im)};
}
template <typename T>
Cx<T> Floor(const Cx<T> &z) {
    return {Call(Prec<T>::Floor, z.re), Call(Prec<T>::Floor, z.im)};
}
// Only the real part moves: 2 + 3i becomes 3 + 3i. For large values the step can be lost: in
// float32, 16777216 + 1 rounds back to 16777216.
template <typename T>
Cx<T> Inc(const Cx<T> &z) {
    return {z.re + T(1), z.im};
}
template <typename T>
Cx<T> Dec(const Cx<T> &z) {
    return {z.re - T(1), z.im};
}

// z / |z| through the polar form; a NaN or zero magnitude leaves the polar
// form itself (NaN parts, or z).
template <typename T>
Cx<T> Sign(const Cx<T> &z) {
    Cx<T> p = RToP<T>(z);
    if (p.re != p.re || p.re == 0) return p;
    // For 3 + 4i the polar form is about (5, 0.927); the magnitude becomes 1 and PToR gives about
    // 0.6 + 0.8i.
    p.re = Call(Prec<T>::Sign, p.re);
    return PToR<T>(p);
}

template <typename T>
Cx<T> Add(const Cx<T> &a, const Cx<T> &b) {
    // Extended parts go through the real add routine, so the complex sum matches the real one part
    // by part; the other precisions use the built-in operator.
    if constexpr (kIsExt<T>) {
        Cx<T> r;
        RTfAddX(&a.re, &b.re, &r.re);
        RTfAddX(&a.im, &b.im, &r.im);
        return r;
    } else {
        return {a.re + b.re, a.im + b.im};
    }
}
template <typename T>
Cx<T> Sub(const Cx<T> &a, const Cx<T> &b) {
    if constexpr (kIsExt<T>) {
        Cx<T> r;
        RTfSubX(&a.re, &b.re, &r.re);
        RTfSubX(&a.im, &b.im, &r.im);
        return r;
    } else {
        return {a.re - b.re, a.im - b.im};
    }
}

// sqrt(x*x + y*y) in the working type, without scaling.
template <typename T>
T Abs(const Cx<T> &z) {
    // For float32 the squares are formed in float64: 3e30 squared is past the float32 range but
    // fits here as 9e60, and only the finished root is narrowed.
    Wk<T> x = z.re, y = z.im;
    return T(MSqrt(x * x + y * y));
}

template <typename T>
Cx<T> IScale(const Cx<T> &z, int32 n) {
    Cx<T> r;
    Prec<T>::IScale(&z.re, &n, &r.re);
    Prec<T>::IScale(&z.im, &n, &r.im);
    return r;
}

// Comparing a part with itself fails only for NaN, and one such part is enough.
template <typename T>
int32 IsNan(const Cx<T> &z) {
    return z.re != z.re || z.im != z.im;
}
template <typename T>
int32 EQ0(const Cx<T> &z) {
    return z.re == 0 && z.im == 0;
}
// The exact complement of EQ0, also for NaN: a NaN part is unequal to 0, so this gives 1 where EQ0
// gives 0. Both signs of zero count as zero.
template <typename T>
int32 NE0(const Cx<T> &z) {
    return z.re != 0 || z.im != 0;
}
// A value with a NaN part is not equal even to itself, while +0 and -0 are equal. NE must stay the
// complement of this test.
template <typename T>
int32 EQ(const Cx<T> &a, const Cx<T> &b) {
    return a.re == b.re && a.im == b.im;
}
template <typename T>
int32 NE(const Cx<T> &a, const Cx<T> &b) {
    return a.re != b.re || a.im != b.im;
}

// The two fields of p to the non-null results.
template <typename T>
void Split(const Cx<T> &p, T *first, T *second) {
    if (first) RealStore(first, p.re);
    if (second) RealStore(second, p.im);
}

// The conversion ends in a temporary before the first store, so either result may overlap z. A
// zero z comes back as its own two parts, with no angle taken from atan2.
template <typename T>
void CToRTh(const Cx<T> *z, T *first, T *second) {
    Split<T>(RToP<T>(LoadNum<Cx<T>>(z)), first, second);
}
template <typename T>
void CToReIm(const Cx<T> *z, T *first, T *second) {
    Split<T>(LoadNum<Cx<T>>(z), first, second);
}
template <typename T>
void RThToC(const T *first, const T *second, Cx<T> *result) {
    // Both reals are read before the store, so result may overlap them. It holds the polar pair
    // only until the next line replaces it with the rectangular value.
    StoreNum(result, Cx<T>{RealLoad(first), RealLoad(second)});
    StoreNum(result, PToR<T>(LoadNum<Cx<T>>(result)));
}
template <typename T>
void ReImToC(const T *first, const T *second, Cx<T> *result) {
    StoreNum(result, Cx<T>{RealLoad(first), RealLoad(second)});
}

}  // namespace
}  // namespace cplx

// Each line defines three C functions, here RTcRToPS, RTcRToPD and RTcRToPX. The cplx:: prefix
// also reaches the templates in the unnamed namespace above; RToP, PToR, Recip, Mul and Div come
// from the shared header.
QB_CPLX_UNARY(RToP, cplx::RToP)
QB_CPLX_UNARY(PToR, cplx::PToR)
QB_CPLX_UNARY(Conj, cplx::Conj)
QB_CPLX_UNARY(Neg, cplx::Neg)
QB_CPLX_UNARY(Round, cplx::Round)
QB_CPLX_UNARY(Ceil, cplx::Ceil)
QB_CPLX_UNARY(Floor, cplx::Floor)
QB_CPLX_UNARY(Inc, cplx::Inc)
QB_CPLX_UNARY(Dec, cplx::Dec)
QB_CPLX_UNARY(Recip, cplx::Recip)
QB_CPLX_UNARY(Sign, cplx::Sign)
QB_CPLX_BINARY(Add, cplx::Add)
QB_CPLX_BINARY(Sub, cplx::Sub)
QB_CPLX_BINARY(Mul, cplx::Mul)
QB_CPLX_BINARY(Div, cplx::Div)

// Magnitude, scaling, tests and comparisons: one definition per precision
// letter P, complex type C and real type T.
#define QB_CPLX_OTHERS(P, C, T)                                                             \
    extern "C" void RTcAbs##P(const C *z, T *result) {                                     \
        StoreNum(result, cplx::Abs<T>(LoadNum<C>(z)));                               \
    }                                                                                       \
    extern "C" void RTciScale##P(const C *z, const int32 *n, C *result) {                  \
        StoreNum(result, cplx::IScale<T>(LoadNum<C>(z), *n));                        \
    }                                                                                       \
    extern "C" int32 RTcIsNan##P(const C *z) { return cplx::IsNan<T>(LoadNum<C>(z)); }  \
    extern "C" int32 RTcEQ0##P(const C *z) { return cplx::EQ0<T>(LoadNum<C>(z)); }      \
    extern "C" int32 RTcNE0##P(const C *z) { return cplx::NE0<T>(LoadNum<C>(z)); }      \
    extern "C" int32 RTcEQ##P(const C *a, const C *b) {                                    \
        return cplx::EQ<T>(LoadNum<C>(a), LoadNum<C>(b));                            \
    }                                                                                       \
    extern "C" int32 RTcNE##P(const C *a, const C *b) {                                    \
        return cplx::NE<T>(LoadNum<C>(a), LoadNum<C>(b));                            \
    }                                                                                       \
    extern "C" void RTcfCToRTh##P(const C *z, T *first, T *second) {                       \
        cplx::CToRTh<T>(z, first, second);                                                 \
    }                                                                                       \
    extern "C" void RTcfCToReIm##P(const C *z, T *first, T *second) {                      \
        cplx::CToReIm<T>(z, first, second);                                                \
    }                                                                                       \
    extern "C" void RTfcRThToC##P(const T *first, const T *second, C *result) {            \
        cplx::RThToC<T>(first, second, result);                                            \
    }                                                                                       \
    extern "C" void RTfcReImToC##P(const T *first, const T *second, C *result) {           \
        cplx::ReImToC<T>(first, second, result);                                           \
    }

QB_CPLX_OTHERS(S, cmplx64, float32)
QB_CPLX_OTHERS(D, cmplx128, float64)
QB_CPLX_OTHERS(X, cmplxExt, floatExt)
