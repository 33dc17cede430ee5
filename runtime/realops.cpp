// The real numeric primitives of two operands in float32 (S), float64 (D)
// and extended (X): the four operations, logarithm to a base, power,
// two-argument arctangent, scaling by a power of 2, quotient and remainder,
// modulo and remainder; and the int32 multiply and divide. Compiled code
// calls them through the run-time routine table.
#include <math.h>

#include <cstdint>

#include "runtime/numprims.h"
#include "runtime/realval.h"

extern "C" {

// ---- The four operations: one operation in the operand precision ----

void RTfAddS(const float32 *a, const float32 *b, float32 *result) { *result = *a + *b; }
void RTfAddD(const float64 *a, const float64 *b, float64 *result) { *result = *a + *b; }
void RTfAddX(const floatExt *a, const floatExt *b, floatExt *result) {
    StoreExt(result, LoadExt(a) + LoadExt(b));
}

void RTfSubS(const float32 *a, const float32 *b, float32 *result) { *result = *a - *b; }
void RTfSubD(const float64 *a, const float64 *b, float64 *result) { *result = *a - *b; }
void RTfSubX(const floatExt *a, const floatExt *b, floatExt *result) {
    StoreExt(result, LoadExt(a) - LoadExt(b));
}

void RTfMulS(const float32 *a, const float32 *b, float32 *result) { *result = *a * *b; }
void RTfMulD(const float64 *a, const float64 *b, float64 *result) { *result = *a * *b; }
void RTfMulX(const floatExt *a, const floatExt *b, floatExt *result) {
    StoreExt(result, LoadExt(a) * LoadExt(b));
}

void RTfDivS(const float32 *a, const float32 *b, float32 *result) { *result = *a / *b; }
void RTfDivD(const float64 *a, const float64 *b, float64 *result) { *result = *a / *b; }
void RTfDivX(const floatExt *a, const floatExt *b, floatExt *result) {
    StoreExt(result, LoadExt(a) / LoadExt(b));
}

// ---- Math-library operations. S widens to float64 and rounds once ----

// The logarithm of b to the base a: ln(b) / ln(a).
void RTfLogxS(const float32 *a, const float32 *b, float32 *result) {
    const float64 base = *a, x = *b;
    *result = float32(log(x) / log(base));
}
void RTfLogxD(const float64 *a, const float64 *b, float64 *result) {
    const float64 base = *a, x = *b;
    *result = log(x) / log(base);
}
void RTfLogxX(const floatExt *a, const floatExt *b, floatExt *result) {
    const floatExt base = LoadExt(a), x = LoadExt(b);
    StoreExt(result, logf128(x) / logf128(base));
}

void RTfPowxS(const float32 *a, const float32 *b, float32 *result) {
    *result = float32(pow(float64(*a), float64(*b)));
}
void RTfPowxD(const float64 *a, const float64 *b, float64 *result) { *result = pow(*a, *b); }
void RTfPowxX(const floatExt *a, const floatExt *b, floatExt *result) {
    StoreExt(result, powf128(LoadExt(a), LoadExt(b)));
}

// The first operand is the x coordinate, the second the y coordinate.
void RTfAtan2S(const float32 *a, const float32 *b, float32 *result) {
    *result = float32(atan2(float64(*b), float64(*a)));
}
void RTfAtan2D(const float64 *a, const float64 *b, float64 *result) { *result = atan2(*b, *a); }
void RTfAtan2X(const floatExt *a, const floatExt *b, floatExt *result) {
    StoreExt(result, atan2f128(LoadExt(b), LoadExt(a)));
}

// x times the power function of (2, n): a zero times an infinite power, or
// an infinity times a zero power, gives NaN.
void RTfiScaleS(const float32 *x, const int32 *n, float32 *result) {
    *result = float32(float64(*x) * pow(2.0, float64(*n)));
}
void RTfiScaleD(const float64 *x, const int32 *n, float64 *result) {
    *result = *x * pow(2.0, float64(*n));
}
void RTfiScaleX(const floatExt *x, const int32 *n, floatExt *result) {
    const floatExt two = 2;
    StoreExt(result, LoadExt(x) * powf128(two, floatExt(*n)));
}

// Modulo and remainder skip a null result. X computes them in float64 and
// widens the result.
void RTfModS(const float32 *a, const float32 *b, float32 *result) {
    if (result) *result = float32(fmod(float64(*a), float64(*b)));
}
void RTfModD(const float64 *a, const float64 *b, float64 *result) {
    if (result) *result = fmod(*a, *b);
}
void RTfModX(const floatExt *a, const floatExt *b, floatExt *result) {
    if (result) StoreExt(result, floatExt(fmod(float64(LoadExt(a)), float64(LoadExt(b)))));
}

void RTfRemS(const float32 *a, const float32 *b, float32 *result) {
    if (result) *result = float32(remainder(float64(*a), float64(*b)));
}
void RTfRemD(const float64 *a, const float64 *b, float64 *result) {
    if (result) *result = remainder(*a, *b);
}
void RTfRemX(const floatExt *a, const floatExt *b, floatExt *result) {
    if (result) StoreExt(result, floatExt(remainder(float64(LoadExt(a)), float64(LoadExt(b)))));
}

}  // extern "C"

// ---- Quotient and remainder ----

namespace {

// quotient = floor(x / y) by the Floor routine of the precision, remainder
// = x - quotient * y, all in the operand precision; a null pointer skips
// its result. The operands are read before either result is written.
template <typename T>
void QuotientRemainder(const T *x, const T *y, T *quotient, T *remainder,
                       void (*floorRoutine)(const T *, T *)) {
    const T xv = RealLoad(x), yv = RealLoad(y);
    const T t = xv / yv;
    T q;
    floorRoutine(&t, &q);
    if (remainder) RealStore(remainder, xv - q * yv);
    if (quotient) RealStore(quotient, q);
}

}  // namespace

extern "C" {

void RTfQRemS(const float32 *x, const float32 *y, float32 *quotient, float32 *remainder) {
    QuotientRemainder(x, y, quotient, remainder, RTfFloorS);
}
void RTfQRemD(const float64 *x, const float64 *y, float64 *quotient, float64 *remainder) {
    QuotientRemainder(x, y, quotient, remainder, RTfFloorD);
}
void RTfQRemX(const floatExt *x, const floatExt *y, floatExt *quotient, floatExt *remainder) {
    QuotientRemainder(x, y, quotient, remainder, RTfFloorX);
}

// ---- int32 multiply and divide ----

// The low 32 bits of the product, the same for both signednesses.
int32 RTiMul(int32 a, int32 b) { return int32(uint32(a) * uint32(b)); }
int32 RTuMul(int32 a, int32 b) { return int32(uint32(a) * uint32(b)); }

// The processor traps on a zero divisor and on INT32_MIN / -1: a zero
// divisor gives 0 and the overflowing quotient wraps to INT32_MIN.
int32 RTiDiv(int32 a, int32 b) {
    if (b == 0) return 0;
    if (b == -1) return int32(0u - uint32(a));
    return a / b;
}
int32 RTuDiv(int32 a, int32 b) {
    if (b == 0) return 0;
    return int32(uint32(a) / uint32(b));
}

}  // extern "C"
