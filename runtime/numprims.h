// The numeric primitives that compiled code calls through the run-time
// routine table and external code by name: real and complex operations in
// float32 (S), float64 (D) and extended (X) precision, the int32 multiply
// and divide, text to number, interpolation and threshold crossing.
//
// Operands and results pass by address; a result may be an operand's
// address (every operand is read before a result is written). Extended and
// complex extended values in a data space are only 8-aligned: the routines
// load and store them with LoadExt/StoreExt. No routine reports an error:
// IEEE 754 rules give infinities and NaNs.
#pragma once

#include "platform/extended.h"
#include "platform/manager.h"

extern "C" {

// Real binary operations: result = a op b (Logx: log of b to the base a; Atan2: atan2(b, a); Mod
// and Rem accept a null result).
void RTfAddS(const float32 *a, const float32 *b, float32 *result);
// Each precision needs its own name because C linkage allows no overloading. The width decides
// which results survive: in float32, 16777216 + 1 rounds back to 16777216, while float64 holds
// 16777217 exactly.
void RTfAddD(const float64 *a, const float64 *b, float64 *result);
// C linkage puts no parameter types into the symbol name. If a signature here changes, callers
// that bind by name still link but pass the wrong addresses, so the parameter order and pointer
// types must stay fixed.
void RTfAddX(const floatExt *a, const floatExt *b, floatExt *result);
// The order of the operands matters: a = 5 and b = 3 gives 2. Passing b's address as result is
// allowed and leaves a - b in b.
void RTfSubS(const float32 *a, const float32 *b, float32 *result);
void RTfSubD(const float64 *a, const float64 *b, float64 *result);
void RTfSubX(const floatExt *a, const floatExt *b, floatExt *result);
// Overflow depends on the format that receives the product: 1e30 * 1e30 is infinity in float32 but
// an ordinary 1e60 in float64.
void RTfMulS(const float32 *a, const float32 *b, float32 *result);
void RTfMulD(const float64 *a, const float64 *b, float64 *result);
void RTfMulX(const floatExt *a, const floatExt *b, floatExt *result);
// A zero divisor follows IEEE 754: 1 / 0 gives infinity, -1 / 0 gives minus infinity and 0 / 0
// gives NaN. This differs from RTiDiv, where a zero divisor yields 0, so integer and real code
// need different checks afterwards.
void RTfDivS(const float32 *a, const float32 *b, float32 *result);
void RTfDivD(const float64 *a, const float64 *b, float64 *result);
void RTfDivX(const floatExt *a, const floatExt *b, floatExt *result);
// The base comes first: a = 2 and b = 8 gives 3, while swapping them gives 1/3.
void RTfLogxS(const float32 *a, const float32 *b, float32 *result);
void RTfLogxD(const float64 *a, const float64 *b, float64 *result);
void RTfLogxX(const floatExt *a, const floatExt *b, floatExt *result);
// The base is a and the exponent is b: a = 2 and b = 3 gives 8, not 9.
void RTfPowxS(const float32 *a, const float32 *b, float32 *result);
void RTfPowxD(const float64 *a, const float64 *b, float64 *result);
void RTfPowxX(const floatExt *a, const floatExt *b, floatExt *result);
// Here a is the horizontal and b the vertical coordinate, the reverse of the C argument order.
// With a = -1 and b = 1 the angle is 3 pi / 4, about 2.356; an arctangent of b / a alone would
// lose the quadrant and give about -0.785.
void RTfAtan2S(const float32 *a, const float32 *b, float32 *result);
void RTfAtan2D(const float64 *a, const float64 *b, float64 *result);
void RTfAtan2X(const floatExt *a, const floatExt *b, floatExt *result);
// The permission to pass a null result covers the Mod and Rem forms of this group; callers of the
// other binary operations must supply a real address.
void RTfModS(const float32 *a, const float32 *b, float32 *result);
void RTfModD(const float64 *a, const float64 *b, float64 *result);
void RTfModX(const floatExt *a, const floatExt *b, floatExt *result);
void RTfRemS(const float32 *a, const float32 *b, float32 *result);
void RTfRemD(const float64 *a, const float64 *b, float64 *result);
void RTfRemX(const floatExt *a, const floatExt *b, floatExt *result);

// x * 2^n; quotient floor(x / y) and remainder x - quotient * y (either result may be null).
void RTfiScaleS(const float32 *x, const int32 *n, float32 *result);
// The exponent n is an int32 in all three precisions and may be negative: x = 3 gives 48 for n = 4
// and 1.5 for n = -1. Scaling by a power of two changes no mantissa bits unless the result leaves
// the normal range.
void RTfiScaleD(const float64 *x, const int32 *n, float64 *result);
void RTfiScaleX(const floatExt *x, const int32 *n, floatExt *result);
// Flooring gives a nonzero remainder the sign of y: x = -7, y = 2 gives quotient -4 and remainder
// 1, and x = 7, y = -2 gives -4 and -1. RTiDiv truncates instead, so -7 / 2 is -3 there. The two
// result addresses must differ when both are given, or one result overwrites the other.
void RTfQRemS(const float32 *x, const float32 *y, float32 *quotient, float32 *remainder);
void RTfQRemD(const float64 *x, const float64 *y, float64 *quotient, float64 *remainder);
void RTfQRemX(const floatExt *x, const floatExt *y, floatExt *quotient, floatExt *remainder);

// Real functions of one operand.
void RTfAbsS(const float32 *x, float32 *result);
void RTfAbsD(const float64 *x, float64 *result);
void RTfAbsX(const floatExt *x, floatExt *result);
void RTfRoundS(const float32 *x, float32 *result);
void RTfRoundD(const float64 *x, float64 *result);
void RTfRoundX(const floatExt *x, floatExt *result);
void RTfNegS(const float32 *x, float32 *result);
void RTfNegD(const float64 *x, float64 *result);
void RTfNegX(const floatExt *x, floatExt *result);
// A negative operand has no real root and gives NaN, with no other signal to the caller. The
// complex form can represent that root.
void RTfSqrtS(const float32 *x, float32 *result);
void RTfSqrtD(const float64 *x, float64 *result);
void RTfSqrtX(const floatExt *x, floatExt *result);
// The edge of the domain is visible only in the result: 0 gives minus infinity and a negative
// operand gives NaN.
void RTfLognS(const float32 *x, float32 *result);
void RTfLognD(const float64 *x, float64 *result);
void RTfLognX(const floatExt *x, floatExt *result);
void RTfLog10S(const float32 *x, float32 *result);
void RTfLog10D(const float64 *x, float64 *result);
void RTfLog10X(const floatExt *x, floatExt *result);
void RTfLog2S(const float32 *x, float32 *result);
void RTfLog2D(const float64 *x, float64 *result);
void RTfLog2X(const floatExt *x, floatExt *result);
void RTfLognp1S(const float32 *x, float32 *result);
void RTfLognp1D(const float64 *x, float64 *result);
void RTfLognp1X(const floatExt *x, floatExt *result);
// The float32 form overflows early: e^89 is about 4.5e38, above the float32 maximum of about
// 3.4e38, so it becomes infinity, while float64 holds results up to an operand of about 709.
void RTfExpS(const float32 *x, float32 *result);
void RTfExpD(const float64 *x, float64 *result);
void RTfExpX(const floatExt *x, floatExt *result);
void RTfExpm1S(const float32 *x, float32 *result);
void RTfExpm1D(const float64 *x, float64 *result);
void RTfExpm1X(const floatExt *x, floatExt *result);
void RTfPow10S(const float32 *x, float32 *result);
void RTfPow10D(const float64 *x, float64 *result);
void RTfPow10X(const floatExt *x, floatExt *result);
void RTfPow2S(const float32 *x, float32 *result);
void RTfPow2D(const float64 *x, float64 *result);
void RTfPow2X(const floatExt *x, floatExt *result);
// Zero gives an infinity with the sign of the zero. A tiny operand can overflow as well: 1e-39 is
// a subnormal float32, and its reciprocal 1e39 is beyond the float32 range.
void RTfRecipS(const float32 *x, float32 *result);
void RTfRecipD(const float64 *x, float64 *result);
void RTfRecipX(const floatExt *x, floatExt *result);
// The result stays in the operand's floating-point format, so values beyond int32 such as 3e9 are
// not cut. For -2.5 the ceiling is -2 and the floor is -3.
void RTfCeilS(const float32 *x, float32 *result);
void RTfCeilD(const float64 *x, float64 *result);
void RTfCeilX(const floatExt *x, floatExt *result);
void RTfFloorS(const float32 *x, float32 *result);
void RTfFloorD(const float64 *x, float64 *result);
void RTfFloorX(const floatExt *x, floatExt *result);
void RTfIncS(const float32 *x, float32 *result);
void RTfIncD(const float64 *x, float64 *result);
void RTfIncX(const floatExt *x, floatExt *result);
void RTfDecS(const float32 *x, float32 *result);
void RTfDecD(const float64 *x, float64 *result);
void RTfDecX(const floatExt *x, floatExt *result);
void RTfSignS(const float32 *x, float32 *result);
void RTfSignD(const float64 *x, float64 *result);
void RTfSignX(const floatExt *x, floatExt *result);
// Angles are in radians. An infinite operand has no sine, cosine or tangent and gives NaN.
void RTfSinS(const float32 *x, float32 *result);
void RTfSinD(const float64 *x, float64 *result);
void RTfSinX(const floatExt *x, floatExt *result);
void RTfCosS(const float32 *x, float32 *result);
void RTfCosD(const float64 *x, float64 *result);
void RTfCosX(const floatExt *x, floatExt *result);
void RTfTanS(const float32 *x, float32 *result);
void RTfTanD(const float64 *x, float64 *result);
void RTfTanX(const floatExt *x, floatExt *result);
void RTfSecS(const float32 *x, float32 *result);
void RTfSecD(const float64 *x, float64 *result);
void RTfSecX(const floatExt *x, floatExt *result);
void RTfCscS(const float32 *x, float32 *result);
void RTfCscD(const float64 *x, float64 *result);
void RTfCscX(const floatExt *x, floatExt *result);
void RTfCotS(const float32 *x, float32 *result);
void RTfCotD(const float64 *x, float64 *result);
void RTfCotX(const floatExt *x, floatExt *result);
// Real arcsine and arccosine exist only for operands from -1 to 1; beyond that the result is NaN.
// Rounding can push a computed 1 slightly over the limit, so callers may need to clamp first.
void RTfAsinS(const float32 *x, float32 *result);
void RTfAsinD(const float64 *x, float64 *result);
void RTfAsinX(const floatExt *x, floatExt *result);
void RTfAcosS(const float32 *x, float32 *result);
void RTfAcosD(const float64 *x, float64 *result);
void RTfAcosX(const floatExt *x, floatExt *result);
void RTfAtanS(const float32 *x, float32 *result);
void RTfAtanD(const float64 *x, float64 *result);
void RTfAtanX(const floatExt *x, floatExt *result);
void RTfSinhS(const float32 *x, float32 *result);
void RTfSinhD(const float64 *x, float64 *result);
void RTfSinhX(const floatExt *x, floatExt *result);
void RTfCoshS(const float32 *x, float32 *result);
void RTfCoshD(const float64 *x, float64 *result);
void RTfCoshX(const floatExt *x, floatExt *result);
void RTfTanhS(const float32 *x, float32 *result);
void RTfTanhD(const float64 *x, float64 *result);
void RTfTanhX(const floatExt *x, floatExt *result);
void RTfAsinhS(const float32 *x, float32 *result);
void RTfAsinhD(const float64 *x, float64 *result);
void RTfAsinhX(const floatExt *x, floatExt *result);
// The real result exists only from 1 upward: 1 gives 0 and anything smaller gives NaN.
void RTfAcoshS(const float32 *x, float32 *result);
void RTfAcoshD(const float64 *x, float64 *result);
void RTfAcoshX(const floatExt *x, floatExt *result);
// The domain is -1 to 1: the end points give minus and plus infinity, and operands beyond them
// give NaN.
void RTfAtanhS(const float32 *x, float32 *result);
void RTfAtanhD(const float64 *x, float64 *result);
void RTfAtanhX(const floatExt *x, floatExt *result);
void RTfSincS(const float32 *x, float32 *result);
void RTfSincD(const float64 *x, float64 *result);
void RTfSincX(const floatExt *x, floatExt *result);

// Two results; a null result pointer skips that result.
void RTfGetMantExpS(const float32 *x, float32 *mantissa, float32 *exponent);
// The exponent is delivered in the operand's floating-point type, not as an int32, so it must be
// converted before it can serve as the n of RTfiScaleD.
void RTfGetMantExpD(const float64 *x, float64 *mantissa, float64 *exponent);
void RTfGetMantExpX(const floatExt *x, floatExt *mantissa, floatExt *exponent);
// Either result may overwrite x, since x is read before the first store. Without that order,
// writing the sine over x would make the cosine that of the wrong angle.
void RTfSinCosS(const float32 *x, float32 *sine, float32 *cosine);
void RTfSinCosD(const float64 *x, float64 *sine, float64 *cosine);
void RTfSinCosX(const floatExt *x, floatExt *sine, floatExt *cosine);
// Because both operands are read first, a pair can be ordered in place: with maximum at a's
// address and minimum at b's, a = 2 and b = 5 become 5 and 2.
void RTfMaxMinS(const float32 *a, const float32 *b, float32 *maximum, float32 *minimum);
void RTfMaxMinD(const float64 *a, const float64 *b, float64 *maximum, float64 *minimum);
void RTfMaxMinX(const floatExt *a, const floatExt *b, floatExt *maximum, floatExt *minimum);

// Tests and comparisons: 1 true, 0 false (IEEE: a NaN makes all but the not-equal forms false).
int32 RTfIsNanS(const float32 *x);
// This test is needed because a NaN cannot be found by comparing it with another NaN: under IEEE
// 754 it is unequal even to itself.
int32 RTfIsNanD(const float64 *x);
int32 RTfIsNanX(const floatExt *x);
// Both zeros count as zero: -0.0 gives 1 here and in the GE0 and LE0 forms, and 0 in the LT0 form.
int32 RTfEQ0S(const float32 *x);
int32 RTfEQ0D(const float64 *x);
int32 RTfEQ0X(const floatExt *x);
// A NaN gives 1, so a true answer does not prove that x is a usable number.
int32 RTfNE0S(const float32 *x);
int32 RTfNE0D(const float64 *x);
int32 RTfNE0X(const floatExt *x);
// For a NaN both this and the LT0 form give 0, so neither may be replaced by the negation of the
// other. The same holds for the GT0 and LE0 pair.
int32 RTfGE0S(const float32 *x);
int32 RTfGE0D(const float64 *x);
int32 RTfGE0X(const floatExt *x);
int32 RTfLE0S(const float32 *x);
int32 RTfLE0D(const float64 *x);
int32 RTfLE0X(const floatExt *x);
int32 RTfGT0S(const float32 *x);
int32 RTfGT0D(const float64 *x);
int32 RTfGT0X(const floatExt *x);
int32 RTfLT0S(const float32 *x);
int32 RTfLT0D(const float64 *x);
int32 RTfLT0X(const floatExt *x);
// The comparison is exact, with no tolerance: in float64, 0.1 + 0.2 compared with 0.3 gives 0, as
// the two roundings differ in the last bit.
int32 RTfEQS(const float32 *a, const float32 *b);
int32 RTfEQD(const float64 *a, const float64 *b);
int32 RTfEQX(const floatExt *a, const floatExt *b);
int32 RTfNES(const float32 *a, const float32 *b);
int32 RTfNED(const float64 *a, const float64 *b);
int32 RTfNEX(const floatExt *a, const floatExt *b);
int32 RTfGES(const float32 *a, const float32 *b);
int32 RTfGED(const float64 *a, const float64 *b);
int32 RTfGEX(const floatExt *a, const floatExt *b);
int32 RTfLES(const float32 *a, const float32 *b);
int32 RTfLED(const float64 *a, const float64 *b);
int32 RTfLEX(const floatExt *a, const floatExt *b);
// Swapping the operands turns this into the LTS form even for a NaN, but negating the LES form
// does not: with a NaN operand both GTS and LES give 0.
int32 RTfGTS(const float32 *a, const float32 *b);
int32 RTfGTD(const float64 *a, const float64 *b);
int32 RTfGTX(const floatExt *a, const floatExt *b);
int32 RTfLTS(const float32 *a, const float32 *b);
int32 RTfLTD(const float64 *a, const float64 *b);
int32 RTfLTX(const floatExt *a, const floatExt *b);

// int32 arithmetic by value: low 32 bits of the product; quotient truncated toward zero (a zero
// divisor gives 0, -2147483648 / -1 gives -2147483648).
int32 RTiMul(int32 a, int32 b);
// The low 32 bits of a product are the same whether the operands are read as signed or unsigned.
// For example, 65536 * 65536 is 2^32 and leaves 0, and -1 * -1 leaves 1 under either reading.
int32 RTuMul(int32 a, int32 b);
// Two cases need fixed answers because C++ leaves them undefined and the x86 divide instruction
// traps on them: a zero divisor, and -2147483648 / -1, whose true quotient 2147483648 does not fit
// in int32.
int32 RTiDiv(int32 a, int32 b);
// Unlike the low half of a product, a quotient depends on how the bits are read: FFFFFFFE divided
// by 2 is -1 when signed and 2147483647 when unsigned. The divide routines therefore must not be
// swapped for one another.
int32 RTuDiv(int32 a, int32 b);

// Parses a number of the text from byte offset on, by format (1 floating point, 64 decimal, 66
// hex, 67 octal), into *result of typeCode.
// Returns: the offset just past the number; offset itself when nothing was parsed (result then 0,
// or untouched for another format).
int32 RTStrToNum(LStrHandle text, int32 offset, int32 format, int32 typeCode, void *result);

// Complex functions of one operand (RToP writes magnitude and angle; PToR reads them); Abs gives
// the magnitude.
void RTcRToPS(const cmplx64 *z, cmplx64 *result);
// For 3 + 4i the result holds 5 and about 0.927. Nothing in the type marks a value as polar, so
// the caller must remember the form: a polar pair handed to RTcMulD would be multiplied as real
// and imaginary parts.
void RTcRToPD(const cmplx128 *z, cmplx128 *result);
void RTcRToPX(const cmplxExt *z, cmplxExt *result);
// This undoes RTcRToPS: the pair 5 and 0.927 comes back as about 3 + 4i, exact only up to
// rounding.
void RTcPToRS(const cmplx64 *z, cmplx64 *result);
void RTcPToRD(const cmplx128 *z, cmplx128 *result);
void RTcPToRX(const cmplxExt *z, cmplxExt *result);
void RTcConjS(const cmplx64 *z, cmplx64 *result);
void RTcConjD(const cmplx128 *z, cmplx128 *result);
void RTcConjX(const cmplxExt *z, cmplxExt *result);
void RTcNegS(const cmplx64 *z, cmplx64 *result);
void RTcNegD(const cmplx128 *z, cmplx128 *result);
void RTcNegX(const cmplxExt *z, cmplxExt *result);
void RTcRoundS(const cmplx64 *z, cmplx64 *result);
void RTcRoundD(const cmplx128 *z, cmplx128 *result);
void RTcRoundX(const cmplxExt *z, cmplxExt *result);
void RTcCeilS(const cmplx64 *z, cmplx64 *result);
void RTcCeilD(const cmplx128 *z, cmplx128 *result);
void RTcCeilX(const cmplxExt *z, cmplxExt *result);
void RTcFloorS(const cmplx64 *z, cmplx64 *result);
void RTcFloorD(const cmplx128 *z, cmplx128 *result);
void RTcFloorX(const cmplxExt *z, cmplxExt *result);
void RTcIncS(const cmplx64 *z, cmplx64 *result);
void RTcIncD(const cmplx128 *z, cmplx128 *result);
void RTcIncX(const cmplxExt *z, cmplxExt *result);
void RTcDecS(const cmplx64 *z, cmplx64 *result);
void RTcDecD(const cmplx128 *z, cmplx128 *result);
void RTcDecX(const cmplxExt *z, cmplxExt *result);
void RTcRecipS(const cmplx64 *z, cmplx64 *result);
void RTcRecipD(const cmplx128 *z, cmplx128 *result);
void RTcRecipX(const cmplxExt *z, cmplxExt *result);
void RTcSignS(const cmplx64 *z, cmplx64 *result);
void RTcSignD(const cmplx128 *z, cmplx128 *result);
void RTcSignX(const cmplxExt *z, cmplxExt *result);
// Negative reals have a root here: -1 + 0i gives i, where the real form can only give NaN.
void RTcSqrtS(const cmplx64 *z, cmplx64 *result);
void RTcSqrtD(const cmplx128 *z, cmplx128 *result);
void RTcSqrtX(const cmplxExt *z, cmplxExt *result);
// A negative real has a logarithm here: -1 + 0i gives pi times i, where the real form gives NaN.
void RTcLognS(const cmplx64 *z, cmplx64 *result);
void RTcLognD(const cmplx128 *z, cmplx128 *result);
void RTcLognX(const cmplxExt *z, cmplxExt *result);
void RTcLog10S(const cmplx64 *z, cmplx64 *result);
void RTcLog10D(const cmplx128 *z, cmplx128 *result);
void RTcLog10X(const cmplxExt *z, cmplxExt *result);
void RTcLog2S(const cmplx64 *z, cmplx64 *result);
void RTcLog2D(const cmplx128 *z, cmplx128 *result);
void RTcLog2X(const cmplxExt *z, cmplxExt *result);
void RTcLognp1S(const cmplx64 *z, cmplx64 *result);
void RTcLognp1D(const cmplx128 *z, cmplx128 *result);
void RTcLognp1X(const cmplxExt *z, cmplxExt *result);
void RTcExpS(const cmplx64 *z, cmplx64 *result);
void RTcExpD(const cmplx128 *z, cmplx128 *result);
void RTcExpX(const cmplxExt *z, cmplxExt *result);
void RTcExpm1S(const cmplx64 *z, cmplx64 *result);
void RTcExpm1D(const cmplx128 *z, cmplx128 *result);
void RTcExpm1X(const cmplxExt *z, cmplxExt *result);
void RTcPow10S(const cmplx64 *z, cmplx64 *result);
void RTcPow10D(const cmplx128 *z, cmplx128 *result);
void RTcPow10X(const cmplxExt *z, cmplxExt *result);
void RTcPow2S(const cmplx64 *z, cmplx64 *result);
void RTcPow2D(const cmplx128 *z, cmplx128 *result);
void RTcPow2X(const cmplxExt *z, cmplxExt *result);
void RTcSinS(const cmplx64 *z, cmplx64 *result);
void RTcSinD(const cmplx128 *z, cmplx128 *result);
void RTcSinX(const cmplxExt *z, cmplxExt *result);
void RTcCosS(const cmplx64 *z, cmplx64 *result);
void RTcCosD(const cmplx128 *z, cmplx128 *result);
void RTcCosX(const cmplxExt *z, cmplxExt *result);
void RTcTanS(const cmplx64 *z, cmplx64 *result);
void RTcTanD(const cmplx128 *z, cmplx128 *result);
void RTcTanX(const cmplxExt *z, cmplxExt *result);
void RTcSecS(const cmplx64 *z, cmplx64 *result);
void RTcSecD(const cmplx128 *z, cmplx128 *result);
void RTcSecX(const cmplxExt *z, cmplxExt *result);
void RTcCscS(const cmplx64 *z, cmplx64 *result);
void RTcCscD(const cmplx128 *z, cmplx128 *result);
void RTcCscX(const cmplxExt *z, cmplxExt *result);
void RTcCotS(const cmplx64 *z, cmplx64 *result);
void RTcCotD(const cmplx128 *z, cmplx128 *result);
void RTcCotX(const cmplxExt *z, cmplxExt *result);
void RTcAsinS(const cmplx64 *z, cmplx64 *result);
void RTcAsinD(const cmplx128 *z, cmplx128 *result);
void RTcAsinX(const cmplxExt *z, cmplxExt *result);
void RTcAcosS(const cmplx64 *z, cmplx64 *result);
void RTcAcosD(const cmplx128 *z, cmplx128 *result);
void RTcAcosX(const cmplxExt *z, cmplxExt *result);
void RTcAtanS(const cmplx64 *z, cmplx64 *result);
void RTcAtanD(const cmplx128 *z, cmplx128 *result);
void RTcAtanX(const cmplxExt *z, cmplxExt *result);
void RTcSinhS(const cmplx64 *z, cmplx64 *result);
void RTcSinhD(const cmplx128 *z, cmplx128 *result);
void RTcSinhX(const cmplxExt *z, cmplxExt *result);
void RTcCoshS(const cmplx64 *z, cmplx64 *result);
void RTcCoshD(const cmplx128 *z, cmplx128 *result);
void RTcCoshX(const cmplxExt *z, cmplxExt *result);
void RTcTanhS(const cmplx64 *z, cmplx64 *result);
void RTcTanhD(const cmplx128 *z, cmplx128 *result);
void RTcTanhX(const cmplxExt *z, cmplxExt *result);
void RTcAsinhS(const cmplx64 *z, cmplx64 *result);
void RTcAsinhD(const cmplx128 *z, cmplx128 *result);
void RTcAsinhX(const cmplxExt *z, cmplxExt *result);
void RTcAcoshS(const cmplx64 *z, cmplx64 *result);
void RTcAcoshD(const cmplx128 *z, cmplx128 *result);
void RTcAcoshX(const cmplxExt *z, cmplxExt *result);
void RTcAtanhS(const cmplx64 *z, cmplx64 *result);
void RTcAtanhD(const cmplx128 *z, cmplx128 *result);
void RTcAtanhX(const cmplxExt *z, cmplxExt *result);
void RTcSincS(const cmplx64 *z, cmplx64 *result);
void RTcSincD(const cmplx128 *z, cmplx128 *result);
void RTcSincX(const cmplxExt *z, cmplxExt *result);
// The result is one real, not a complex value, so the caller provides room for a single float32: 3
// + 4i gives 5.
void RTcAbsS(const cmplx64 *z, float32 *result);
void RTcAbsD(const cmplx128 *z, float64 *result);
void RTcAbsX(const cmplxExt *z, floatExt *result);

// Complex binary operations, scaling, sine and cosine.
void RTcAddS(const cmplx64 *a, const cmplx64 *b, cmplx64 *result);
void RTcAddD(const cmplx128 *a, const cmplx128 *b, cmplx128 *result);
void RTcAddX(const cmplxExt *a, const cmplxExt *b, cmplxExt *result);
void RTcSubS(const cmplx64 *a, const cmplx64 *b, cmplx64 *result);
void RTcSubD(const cmplx128 *a, const cmplx128 *b, cmplx128 *result);
void RTcSubX(const cmplxExt *a, const cmplxExt *b, cmplxExt *result);
// Reading all four parts before storing matters when result is an operand. (1 + 2i) * (3 + 4i) is
// -5 + 10i; had -5 been stored over a's real part first, the imaginary part would come out as -5 *
// 4 + 2 * 3 = -14.
void RTcMulS(const cmplx64 *a, const cmplx64 *b, cmplx64 *result);
void RTcMulD(const cmplx128 *a, const cmplx128 *b, cmplx128 *result);
void RTcMulX(const cmplxExt *a, const cmplxExt *b, cmplxExt *result);
// The quotient is a / b: (-5 + 10i) / (3 + 4i) gives 1 + 2i.
void RTcDivS(const cmplx64 *a, const cmplx64 *b, cmplx64 *result);
void RTcDivD(const cmplx128 *a, const cmplx128 *b, cmplx128 *result);
void RTcDivX(const cmplxExt *a, const cmplxExt *b, cmplxExt *result);
void RTcLogxS(const cmplx64 *a, const cmplx64 *b, cmplx64 *result);
void RTcLogxD(const cmplx128 *a, const cmplx128 *b, cmplx128 *result);
void RTcLogxX(const cmplxExt *a, const cmplxExt *b, cmplxExt *result);
void RTcPowxS(const cmplx64 *a, const cmplx64 *b, cmplx64 *result);
void RTcPowxD(const cmplx128 *a, const cmplx128 *b, cmplx128 *result);
void RTcPowxX(const cmplxExt *a, const cmplxExt *b, cmplxExt *result);
void RTcAtan2S(const cmplx64 *a, const cmplx64 *b, cmplx64 *result);
void RTcAtan2D(const cmplx128 *a, const cmplx128 *b, cmplx128 *result);
void RTcAtan2X(const cmplxExt *a, const cmplxExt *b, cmplxExt *result);
// The factor 2^n is real, so it scales both parts alike: 1.5 - 2i with n = 2 gives 6 - 8i.
void RTciScaleS(const cmplx64 *z, const int32 *n, cmplx64 *result);
void RTciScaleD(const cmplx128 *z, const int32 *n, cmplx128 *result);
void RTciScaleX(const cmplxExt *z, const int32 *n, cmplxExt *result);
// Each output is a whole complex value, so sine and cosine need separate storage that does not
// overlap, or the later store would damage the earlier result.
void RTcSinCosS(const cmplx64 *z, cmplx64 *sine, cmplx64 *cosine);
void RTcSinCosD(const cmplx128 *z, cmplx128 *sine, cmplx128 *cosine);
void RTcSinCosX(const cmplxExt *z, cmplxExt *sine, cmplxExt *cosine);

// Complex tests and comparisons: 1 true, 0 false.
int32 RTcIsNanS(const cmplx64 *z);
int32 RTcIsNanD(const cmplx128 *z);
int32 RTcIsNanX(const cmplxExt *z);
// A complex value is zero only when both parts are: 0 + 1i gives 0.
int32 RTcEQ0S(const cmplx64 *z);
int32 RTcEQ0D(const cmplx128 *z);
int32 RTcEQ0X(const cmplxExt *z);
int32 RTcNE0S(const cmplx64 *z);
int32 RTcNE0D(const cmplx128 *z);
int32 RTcNE0X(const cmplxExt *z);
// Both parts must match: 1 + 2i and 1 + 3i are unequal. Only equality forms exist for complex
// operands, because complex numbers have no ordering that agrees with their arithmetic.
int32 RTcEQS(const cmplx64 *a, const cmplx64 *b);
int32 RTcEQD(const cmplx128 *a, const cmplx128 *b);
int32 RTcEQX(const cmplxExt *a, const cmplxExt *b);
int32 RTcNES(const cmplx64 *a, const cmplx64 *b);
int32 RTcNED(const cmplx128 *a, const cmplx128 *b);
int32 RTcNEX(const cmplxExt *a, const cmplxExt *b);

// Splitting a complex value into two reals (either may be null) and joining two reals into one.
void RTcfCToRThS(const cmplx64 *z, float32 *first, float32 *second);
void RTcfCToRThD(const cmplx128 *z, float64 *first, float64 *second);
void RTcfCToRThX(const cmplxExt *z, floatExt *first, floatExt *second);
// The parts go to two separate addresses, so a caller wanting one of them passes null for the
// other: 3 + 4i gives 3 in first and 4 in second.
void RTcfCToReImS(const cmplx64 *z, float32 *first, float32 *second);
void RTcfCToReImD(const cmplx128 *z, float64 *first, float64 *second);
void RTcfCToReImX(const cmplxExt *z, floatExt *first, floatExt *second);
void RTfcRThToCS(const float32 *first, const float32 *second, cmplx64 *result);
void RTfcRThToCD(const float64 *first, const float64 *second, cmplx128 *result);
void RTfcRThToCX(const floatExt *first, const floatExt *second, cmplxExt *result);
// Both inputs are required; the null allowance belongs to the splitting direction. The inputs may
// lie in the result's own storage, since both are read before anything is stored.
void RTfcReImToCS(const float32 *first, const float32 *second, cmplx64 *result);
void RTfcReImToCD(const float64 *first, const float64 *second, cmplx128 *result);
void RTfcReImToCX(const floatExt *first, const floatExt *second, cmplxExt *result);

// Arrays of numbers or of (x, y) points: types packs the y type code (high 16 bits) and the x type
// code (low 16 bits, 0 for plain numbers).
// RTInterpolate writes the y value at *position (an index, or an x value); RTThreshold the index
// or x value at which y first reaches *threshold from element start.
void RTInterpolate(int32 types, UHandle array, const float64 *position, float64 *result);
// Packing example: y code 10 with x code 10 makes types 10 * 65536 + 10 = 655370, and plain
// numbers of code 10 make 655360. The result is a float64 so it can fall between elements, and it
// has the same meaning as the position RTInterpolate takes. By contrast, start counts elements
// even in an array of points; it is not an x value.
void RTThreshold(int32 types, UHandle array, int32 start, const float64 *threshold, float64 *result);

}  // extern "C"
