// The extended type: IEEE binary128 (GCC's __float128), and the complex
// types of the three float precisions. Extended values in memory that may be
// unaligned are loaded and stored through memcpy. The C library's ...f128
// functions (sinf128, ldexpf128, frexpf128, ...) are its math library.
#pragma once

#include <math.h>

#include <bit>
#include <cstring>

#include "platform/manager.h"

typedef __float128 floatExt;
static_assert(sizeof(floatExt) == 16);

#if defined(__clang__) && !__HAVE_FLOAT128
// The C library declares its binary128 functions for GCC only; the
// functions themselves are in its math library for every compiler.
#include <locale.h>
extern "C" {
floatExt sinf128(floatExt);
floatExt cosf128(floatExt);
floatExt atanf128(floatExt);
floatExt logf128(floatExt);
floatExt log10f128(floatExt);
floatExt log2f128(floatExt);
floatExt log1pf128(floatExt);
floatExt expf128(floatExt);
floatExt expm1f128(floatExt);
floatExt sqrtf128(floatExt);
floatExt tanf128(floatExt);
floatExt asinf128(floatExt);
floatExt acosf128(floatExt);
floatExt sinhf128(floatExt);
floatExt coshf128(floatExt);
floatExt tanhf128(floatExt);
floatExt floorf128(floatExt);
floatExt ceilf128(floatExt);
floatExt powf128(floatExt, floatExt);
floatExt atan2f128(floatExt, floatExt);
floatExt fabsf128(floatExt);
floatExt scalbnf128(floatExt, int);
floatExt ldexpf128(floatExt, int);
floatExt frexpf128(floatExt, int *);
floatExt modff128(floatExt, floatExt *);
floatExt truncf128(floatExt);
floatExt fmodf128(floatExt, floatExt);
floatExt remainderf128(floatExt, floatExt);
floatExt roundevenf128(floatExt);
int ilogbf128(floatExt);
int strfromf128(char *, size_t, const char *, floatExt);
floatExt strtof128_l(const char *, char **, locale_t);
}
#define __builtin_inff128() (floatExt(__builtin_inf()))
#endif

struct cmplx64 {
    float32 re, im;
};
struct cmplx128 {
    float64 re, im;
};
struct cmplxExt {
    floatExt re, im;
};

inline floatExt LoadExt(const void *p) {
    floatExt x;
    memcpy(&x, p, sizeof x);
    return x;
}
inline void StoreExt(void *p, floatExt x) { memcpy(p, &x, sizeof x); }

// The two 64-bit halves of an extended value as this little-endian machine
// keeps them in memory. hi holds the sign, the 15-bit exponent and the top
// 48 fraction bits; lo the low 64 fraction bits.
struct ExtWords {
    uint64 lo, hi;
};
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(ExtWords) == sizeof(floatExt));

// Builds an extended value from its bit pattern, so that constants are exact
// and never pass through another float type.
constexpr floatExt ExtFromBits(uint64 hi, uint64 lo) {
    return std::bit_cast<floatExt>(ExtWords{lo, hi});
}
constexpr uint64 ExtHighBits(floatExt x) { return std::bit_cast<ExtWords>(x).hi; }
constexpr uint64 ExtLowBits(floatExt x) { return std::bit_cast<ExtWords>(x).lo; }
