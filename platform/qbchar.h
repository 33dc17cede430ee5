// Character, C-string and math helpers: replacements for C library routines
// exported under the system's own names, so that compiled VIs and external
// code reach them through the routine tables; the extended-precision splitting
// routines, the truncation and remainder routines of the math slots,
// polar-to-rectangular conversion, the pow error hook and the named
// mathematical constants. Used by the string, formatting and number managers.
#pragma once

#include "platform/extended.h"
#include "platform/manager.h"

extern "C" {

// Integers. Abs leaves the most negative int32 as it is.
int32 Abs(int32 a);
// The remainder of a / b made non-negative: 0 .. |b| - 1. b == 0 gives 0.
int32 Mod(int32 a, int32 b);
int32 Min(int32 a, int32 b);
int32 Max(int32 a, int32 b);

// Characters are the low 8 bits of the argument; the classes and case
// mappings are those of the C library for the current locale.
int32 IsDigit(int32 c);
int32 IsAlpha(int32 c);
int32 IsPunct(int32 c);
int32 IsLower(int32 c);
int32 IsUpper(int32 c);
int32 ToLower(int32 c);
int32 ToUpper(int32 c);

// NUL-terminated strings; bytes compare as unsigned.
int32 StrLen(ConstCStr s);
CStr StrCpy(CStr dst, ConstCStr src);
// Copies at most n bytes and pads with NULs up to n when the source is
// shorter; adds no NUL when the source has n bytes or more.
CStr StrNCpy(CStr dst, ConstCStr src, int32 n);
// Appends src to dst; returns the new length of dst.
int32 StrCat(CStr dst, ConstCStr src);
// At the first differing byte, left minus right. When the right string ends
// first, 1; when the left one ends first, minus the right string's next byte
// (0 when both end together).
int32 StrCmp(ConstCStr left, ConstCStr right);
bool StrEqual(ConstCStr left, ConstCStr right);
// StrCmp over at most n bytes; 0 when n <= 0.
int32 StrNCmp(ConstCStr left, ConstCStr right, int32 n);
bool StrNEqual(ConstCStr left, ConstCStr right, int32 n);

// Splits x into a mantissa m, 1 <= |m| < 2 with x's sign, and an exponent e
// with x = m * 2^e; e is stored through *e. Zero gives +0 and e = 0; an
// infinity gives x and e = +infinity; a NaN gives x and e = x.
float64 mantexp(float64 x, float64 *e);
// The same on an extended value, in full extended precision and range.
floatExt mantexpl(floatExt x, floatExt *e);

// Converts (magnitude, angle in radians) in place to (real, imaginary). An
// infinite magnitude at an angle whose sine or cosine is exactly 0 keeps that
// part +0 instead of NaN.
void ComplexPToR(float64 *r, float64 *angle);
void ComplexPToRl(floatExt *r, floatExt *angle);

// The record that the math library's error hook receives.
enum { mathErrDomain = 1 };
struct MathExceptionRec {
    int32 type;        // mathErrDomain, or another kind of error
    const char *name;  // the failing function, e.g. "pow"
    float64 arg1;
    float64 arg2;
    float64 retval;    // the result the function will return; may be changed
};
// Corrects the domain-error results of pow(0, 0) (to 1) and pow(0, y < 0)
// (to +infinity) in *e. Always returns 1 (the error is handled). The C
// library here has no such hook: nothing calls this automatically.
int32 matherr(MathExceptionRec *e);

// The binary64 and extended rounding and remainder routines that compiled
// code calls through the run-time routine table. The C library gives fmodl,
// remainderl and ldexpl to its 80-bit long double routines, so the extended
// ones stand under symbols of their own; the routine tables list them under
// those names (platform/ownsymbols.txt).
//
// x truncated toward zero (infinities and NaNs as they are).
float64 aint(float64 x);
floatExt aintl(floatExt x);
// x - n * y with n = x / y truncated toward zero: exact, with x's sign.
// y == 0, an infinite x or a NaN gives NaN; an infinite y gives x.
floatExt fmodExt(floatExt x, floatExt y);
// x - n * y with n = x / y rounded to nearest, ties to even: exact, at most
// |y| / 2 in magnitude. Special cases as fmodExt.
floatExt remainderExt(floatExt x, floatExt y);
// x * 2^n, without overflow of an intermediate power of 2.
floatExt ldexpExt(floatExt x, int32 n);

// Named mathematical constants; the extended ones are exact bit patterns.
extern const float64 DPi, DHalfPi, DTwoPi, DRad2Deg;
extern const floatExt EPi, EHalfPi, ETwoPi, EZero, EOne, Eln10;
}

// Extended-precision splitting. The C library declares long-double routines
// of the same names with C linkage; these are overloads on floatExt (C++
// linkage) for the system's own use.
//
// The mantissa in [0.5, 1) with x's sign, the exponent through *e.
floatExt frexpl(floatExt x, int32 *e);
// The fractional part with x's sign; the integral part through *intPart.
floatExt modfl(floatExt x, floatExt *intPart);
