// The complex elementary functions (roots, logarithms, exponentials, powers,
// circular and hyperbolic functions and their inverses, sinc) and the binary
// Logx, Powx and Atan2, in float32 (S), float64 (D) and extended (X).
// Compiled code calls them through the run-time routine table.
#include "runtime/complexcore.h"

namespace cplx {
namespace {

// ln of the base (10 or 2) in the working type; the powers of 10 and 2 scale the angle
// by the float64 values in every precision.
template <typename T, int kBase>
Wk<T> LnOf() {
    if constexpr (kIsExt<T>) {
        static const floatExt ln = logf128(floatExt(kBase));
        return ln;
    } else {
        return log(float64(kBase));
    }
}

template <typename T>
Cx<T> Log10(const Cx<T> &z) {
    Cx<T> p = RToP<T>(z);
    return {Call(Prec<T>::Log10, p.re), T(Wk<T>(p.im) / LnOf<T, 10>())};
}
template <typename T>
Cx<T> Log2(const Cx<T> &z) {
    Cx<T> p = RToP<T>(z);
    return {Call(Prec<T>::Log2, p.re), T(Wk<T>(p.im) / LnOf<T, 2>())};
}
template <typename T>
Cx<T> Lognp1(const Cx<T> &z) {
    return Logn<T>({z.re + T(1), z.im});
}
template <typename T>
Cx<T> Expm1(const Cx<T> &z) {
    Cx<T> e = Exp<T>(z);
    return {e.re - T(1), e.im};
}
template <typename T>
Cx<T> Pow10(const Cx<T> &z) {
    return PToR<T>({Call(Prec<T>::Pow10, z.re), T(Wk<T>(z.im) * Wk<T>(log(10.0)))});
}
template <typename T>
Cx<T> Pow2(const Cx<T> &z) {
    return PToR<T>({Call(Prec<T>::Pow2, z.re), T(Wk<T>(z.im) * Wk<T>(log(2.0)))});
}

// The circular and hyperbolic functions evaluate the math library in the
// working type and round each part.
template <typename T>
Cx<T> Sin(const Cx<T> &z) {
    Wk<T> x = z.re, y = z.im;
    return {T(MSin(x) * MCosh(y)), T(MCos(x) * MSinh(y))};
}
template <typename T>
Cx<T> Cos(const Cx<T> &z) {
    Wk<T> x = z.re, y = z.im;
    return {T(MCos(x) * MCosh(y)), T(-(MSin(x) * MSinh(y)))};
}
template <typename T>
Cx<T> Sinh(const Cx<T> &z) {
    Wk<T> x = z.re, y = z.im;
    return {T(MSinh(x) * MCos(y)), T(MCosh(x) * MSin(y))};
}
template <typename T>
Cx<T> Cosh(const Cx<T> &z) {
    Wk<T> x = z.re, y = z.im;
    return {T(MCosh(x) * MCos(y)), T(MSinh(x) * MSin(y))};
}

// The doubled parts are taken in the operand precision and the denominator
// is rounded to it before dividing. Large imaginary (Tan) or real (Tanh)
// parts overflow cosh and sinh and give NaN.
template <typename T>
Cx<T> Tan(const Cx<T> &z) {
    using W = Wk<T>;
    W u = T(T(2) * z.re), v = T(T(2) * z.im);
    T d = T(MCosh(v) + MCos(u));
    return {T(MSin(u) / W(d)), T(MSinh(v) / W(d))};
}
template <typename T>
Cx<T> Tanh(const Cx<T> &z) {
    using W = Wk<T>;
    W u = T(T(2) * z.re), v = T(T(2) * z.im);
    T d = T(MCosh(u) + MCos(v));
    return {T(MSinh(u) / W(d)), T(MSin(v) / W(d))};
}

template <typename T>
Cx<T> Sec(const Cx<T> &z) {
    return Recip<T>(Cos<T>(z));
}
template <typename T>
Cx<T> Csc(const Cx<T> &z) {
    return Recip<T>(Sin<T>(z));
}
template <typename T>
Cx<T> Cot(const Cx<T> &z) {
    return Recip<T>(Tan<T>(z));
}

// sqrt(1 - z^2), shared by Asin and Acos.
template <typename T>
Cx<T> SqrtOneMinusSquare(const Cx<T> &z) {
    T x = z.re, y = z.im;
    return Sqrt<T>({T(1) - x * x + y * y, T(-2) * x * y});
}

// -i ln(sqrt(1 - z^2) + iz). The float32 form runs the whole chain in
// float64 and rounds the final parts.
template <typename T>
Cx<T> Asin(const Cx<T> &z) {
    if constexpr (std::is_same_v<T, float32>) {
        return Narrow(Asin<float64>(Widen(z)));
    } else {
        Cx<T> w = SqrtOneMinusSquare<T>(z);
        w = Logn<T>({w.re - z.im, w.im + z.re});
        return {w.im, -w.re};
    }
}

// -i ln(z + i sqrt(1 - z^2)), float32 as Asin.
template <typename T>
Cx<T> Acos(const Cx<T> &z) {
    if constexpr (std::is_same_v<T, float32>) {
        return Narrow(Acos<float64>(Widen(z)));
    } else {
        Cx<T> s = SqrtOneMinusSquare<T>(z);
        Cx<T> v = Logn<T>({z.re - s.im, z.im + s.re});
        return {v.im, -v.re};
    }
}

// (i/2) (ln(1 - iz) - ln(1 + iz)), with a zero real part taken as +0.
template <typename T>
Cx<T> Atan(const Cx<T> &z) {
    T x = z.re == 0 ? T(0) : z.re, y = z.im;
    Cx<T> a = Logn<T>({T(1) - y, x});
    Cx<T> b = Logn<T>({T(1) + y, -x});
    return {Half(a.im - b.im), Half(b.re - a.re)};
}

template <typename T>
Cx<T> Asinh(const Cx<T> &z) {
    Cx<T> t = Asin<T>({z.im, -z.re});
    return {-t.im, t.re};
}

// ln(z + sqrt(z^2 - 1)) before its branch is chosen.
template <typename T>
Cx<T> AcoshLog(const Cx<T> &z) {
    T x = z.re, y = z.im;
    Cx<T> w = Sqrt<T>({x * x - y * y - T(1), T(2) * x * y});
    return Logn<T>({w.re + x, w.im + y});
}

// Picks the principal branch: a non-negative real part and an imaginary part
// in (-pi, pi], positive where the real part is (about) zero. The float32
// form runs the chain in float64 and fixes the branch of the rounded parts.
template <typename T>
Cx<T> Acosh(const Cx<T> &z) {
    using W = Wk<T>;
    Cx<T> w;
    if constexpr (std::is_same_v<T, float32>)
        w = Narrow(AcoshLog<float64>(Widen(z)));
    else
        w = AcoshLog<T>(z);
    W pi;
    if constexpr (kIsExt<T>)
        pi = EPi;
    else
        pi = DPi;
    if (w.re < 0) {
        w.re = -w.re;
        w.im = -w.im;
    }
    if (W(w.im) <= -pi)
        w.im = -w.im;
    else if (W(w.re) < W(2e-16) && w.im < 0)
        w.im = -w.im;
    return w;
}

template <typename T>
Cx<T> Atanh(const Cx<T> &z) {
    T x = z.re, y = z.im;
    Cx<T> a = Logn<T>({T(1) + x, y});
    Cx<T> b = Logn<T>({T(1) - x, -y});
    return {Half(a.re - b.re), Half(a.im - b.im)};
}

template <typename T>
Cx<T> Sinc(const Cx<T> &z) {
    if (z.re == 0 && z.im == 0) return {T(1), T(0)};
    return Div<T>(Sin<T>(z), z);
}

// The logarithm of b to the base a.
template <typename T>
Cx<T> Logx(const Cx<T> &a, const Cx<T> &b) {
    return Div<T>(Logn<T>(b), Logn<T>(a));
}
// a to the power b.
template <typename T>
Cx<T> Powx(const Cx<T> &a, const Cx<T> &b) {
    return Exp<T>(Mul<T>(b, Logn<T>(a)));
}
// Atan(b / a), without the quadrant correction of the real routine.
template <typename T>
Cx<T> Atan2(const Cx<T> &a, const Cx<T> &b) {
    return Atan<T>(Div<T>(b, a));
}

template <typename T>
void SinCos(const Cx<T> *z, Cx<T> *sine, Cx<T> *cosine) {
    const Cx<T> v = LoadNum<Cx<T>>(z);
    if (sine) StoreNum(sine, Sin<T>(v));
    if (cosine) StoreNum(cosine, Cos<T>(v));
}

}  // namespace
}  // namespace cplx

QB_CPLX_UNARY(Sqrt, cplx::Sqrt)
QB_CPLX_UNARY(Logn, cplx::Logn)
QB_CPLX_UNARY(Log10, cplx::Log10)
QB_CPLX_UNARY(Log2, cplx::Log2)
QB_CPLX_UNARY(Lognp1, cplx::Lognp1)
QB_CPLX_UNARY(Exp, cplx::Exp)
QB_CPLX_UNARY(Expm1, cplx::Expm1)
QB_CPLX_UNARY(Pow10, cplx::Pow10)
QB_CPLX_UNARY(Pow2, cplx::Pow2)
QB_CPLX_UNARY(Sin, cplx::Sin)
QB_CPLX_UNARY(Cos, cplx::Cos)
QB_CPLX_UNARY(Tan, cplx::Tan)
QB_CPLX_UNARY(Sec, cplx::Sec)
QB_CPLX_UNARY(Csc, cplx::Csc)
QB_CPLX_UNARY(Cot, cplx::Cot)
QB_CPLX_UNARY(Asin, cplx::Asin)
QB_CPLX_UNARY(Acos, cplx::Acos)
QB_CPLX_UNARY(Atan, cplx::Atan)
QB_CPLX_UNARY(Sinh, cplx::Sinh)
QB_CPLX_UNARY(Cosh, cplx::Cosh)
QB_CPLX_UNARY(Tanh, cplx::Tanh)
QB_CPLX_UNARY(Asinh, cplx::Asinh)
QB_CPLX_UNARY(Acosh, cplx::Acosh)
QB_CPLX_UNARY(Atanh, cplx::Atanh)
QB_CPLX_UNARY(Sinc, cplx::Sinc)
QB_CPLX_BINARY(Logx, cplx::Logx)
QB_CPLX_BINARY(Powx, cplx::Powx)
QB_CPLX_BINARY(Atan2, cplx::Atan2)

#define QB_CPLX_SINCOS(P, C, T)                                       \
    extern "C" void RTcSinCos##P(const C *z, C *sine, C *cosine) {   \
        cplx::SinCos<T>(z, sine, cosine);                            \
    }
QB_CPLX_SINCOS(S, cmplx64, float32)
QB_CPLX_SINCOS(D, cmplx128, float64)
QB_CPLX_SINCOS(X, cmplxExt, floatExt)
