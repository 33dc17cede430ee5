// Plain numbers: the numeric type codes with their sizes and classes, float
// classification, the rounding primitives and ConvertNum, through which every
// numeric conversion of the system goes; and the saturating float-to-integer
// conversions that stand in for C casts everywhere.
#pragma once

#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/extended.h"
#include "platform/manager.h"

// Numeric type codes; only the low four bits are significant. A complex
// value is its real part followed by its imaginary part, each of the
// component type (code - 3).
enum NumTypeCode : int32 {
    numNone = 0,
    numInt8 = 1,
    numInt16 = 2,
    numInt32 = 3,
    numInt64 = 4,
    numUInt8 = 5,
    numUInt16 = 6,
    numUInt32 = 7,
    numUInt64 = 8,
    numFloat32 = 9,
    numFloat64 = 10,
    numFloatExt = 11,
    numComplex64 = 12,
    numComplex128 = 13,
    numComplexExt = 14,
};

// What NumClass answers.
enum NumClassCode : int32 {
    numClassSigned = 0,
    numClassUnsigned = 1,
    numClassFloat = 2,
    numClassComplex = 3,
    numClassNone = 64,
};

// What ClassifyFloatNumber answers.
enum FloatClass : int32 {
    floatFinite = 0,
    floatNegInfinity = 1,
    floatPosInfinity = 2,
    floatNaN = 3,
};

extern "C" {
// Byte size and class of a numeric type, from the low four bits of code.
int32 NumSize(int32 code);
int32 NumClass(int32 code);
// Classifies the float32, float64 or extended value at p (any alignment) by
// its bit pattern; floatFinite for every other code.
int32 ClassifyFloatNumber(const void *p, int32 code);
// Nearest int32, ties to even; beyond the range the nearest limit; NaN
// gives 0x7FFFFFFF.
int32 RndToNearest(float64 x);
// 0 for negative values, else the nearest uint32 (ties to even), limited to
// 0xFFFFFFFF; NaN gives 0x7FFFFFFF.
uint32 RndToNearestU32(float64 x);
// x rounded to the nearest multiple of increment, halves away from zero,
// limited to the int32 range. An increment of 0 leaves x as it is.
int32 RndToInc(int32 x, int32 increment);
// Converts one value of type srcCode at src into type dstCode at dst (which
// may be the same memory; any alignment). Integer to integer wraps (keeps
// the low bits; numNone reads as 0 and stores nothing); float to integer
// rounds to nearest, ties to even, and saturates, a NaN as the saturating
// conversions below give it; complex to real takes the real part; real to
// complex sets the imaginary part to 0. Conversions between a 64-bit integer
// and a float or complex type, between numNone and a float or complex type,
// and codes of 16 or more in the low byte are broken invariants: reported,
// and nothing is stored.
void ConvertNum(int32 srcCode, const void *src, int32 dstCode, void *dst);
}

// Saturating float-to-integer conversions, for every integer type from
// float32, float64 and floatExt. They never invoke the undefined behaviour of
// an out-of-range cast: values beyond the range give the nearest limit,
// infinities included. A NaN converts as 0x7FFFFFFF would, limited to the
// destination (int8 127, uint8 255, int16 32767, uint16 65535, int32 and
// uint32 0x7FFFFFFF); 64-bit destinations give 0x7FFFFFFFFFFFFFFF.
// A number of type T read from, or written to, an address of any alignment:
// numbers handed around by type code and untyped pointer need not be aligned.
template <typename T>
inline T LoadNum(const void *p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
inline void StoreNum(void *p, T v) {
    memcpy(p, &v, sizeof v);
}

namespace numeric_detail {

inline float32 RoundHalfEven(float32 x) { return roundevenf(x); }
inline float64 RoundHalfEven(float64 x) { return roundeven(x); }
inline floatExt RoundHalfEven(floatExt x) { return roundevenf128(x); }
inline float32 RoundTowardZero(float32 x) { return truncf(x); }
inline float64 RoundTowardZero(float64 x) { return trunc(x); }
inline floatExt RoundTowardZero(floatExt x) { return truncf128(x); }

template <typename Int, typename F>
constexpr void CheckTypes() {
    static_assert(std::is_integral_v<Int> && !std::is_same_v<Int, bool>);
    static_assert(std::is_same_v<F, float32> || std::is_same_v<F, float64> ||
                  std::is_same_v<F, floatExt>);
}

template <typename Int>
constexpr Int NaNAsInt() {
    if constexpr (sizeof(Int) <= 4) {
        return std::numeric_limits<Int>::max() > 0x7FFFFFFF ? Int(0x7FFFFFFF)
                                                            : std::numeric_limits<Int>::max();
    } else {
        return Int(std::numeric_limits<int64>::max());
    }
}

// x has an integral value (or is not finite).
template <typename Int, typename F>
inline Int SaturateIntegral(F x) {
    typedef std::numeric_limits<Int> L;
    // 2^digits is the first value above the range; it and the lowest value
    // are powers of 2 (or 0), exact in every float type.
    const F above = F(uint64(1) << (L::digits - 1)) * 2;
    if (x != x) return NaNAsInt<Int>();
    if (x >= above) return L::max();
    if (x < F(L::min())) return L::min();
    return static_cast<Int>(x);
}

}  // namespace numeric_detail

// Nearest integer, ties to even, saturated: what ConvertNum stores.
template <typename Int, typename F>
inline Int RoundToInt(F x) {
    numeric_detail::CheckTypes<Int, F>();
    return numeric_detail::SaturateIntegral<Int>(numeric_detail::RoundHalfEven(x));
}

// Truncated toward zero like a C cast, but saturated.
template <typename Int, typename F>
inline Int TruncToInt(F x) {
    numeric_detail::CheckTypes<Int, F>();
    return numeric_detail::SaturateIntegral<Int>(numeric_detail::RoundTowardZero(x));
}

// The number of numeric type code (not complex; null reads as 0) as a
// double. 64-bit integers are converted here: ConvertNum keeps them apart
// from floats.
double NumToDouble(int32 code, const void *num);
