// Reading a value off a one-dimensional numeric array by linear interpolation
// (RTInterpolate) and finding where its values first reach a threshold
// (RTThreshold). Compiled code calls both through the run-time routine table;
// the arrays are plain numbers or (x, y) points of any numeric types.
#include <cmath>

#include "platform/bigendian.h"
#include "platform/numeric.h"
#include "platform/qbmemory.h"
#include "platform/qbsupport.h"
#include "runtime/numprims.h"
#include "types/tdtable.h"
#include "types/typedesc.h"

namespace {

// Reads one value of an element as float64: what ConvertNum to float64 gives
// for it. A complex value reads as its real part, which lies first. ConvertNum
// does not take 64-bit integers to floats; they read as the nearest float64.
template <typename T>
struct Reader {
    static float64 Read(const uint8 *p) { return static_cast<float64>(LoadNum<T>(p)); }
};
template <>
struct Reader<floatExt> {
    static float64 Read(const uint8 *p) { return static_cast<float64>(LoadExt(p)); }
};

// Calls f with the reader of a numeric type code, so that a call picks its
// typed loop once. Returns false, calling nothing, for a code that is no
// number type.
template <typename F>
bool WithReader(int32 code, F &&f) {
    switch (code) {
    case numInt8: f(Reader<int8>()); return true;
    case numInt16: f(Reader<int16>()); return true;
    case numInt32: f(Reader<int32>()); return true;
    case numInt64: f(Reader<int64>()); return true;
    case numUInt8: f(Reader<uint8>()); return true;
    case numUInt16: f(Reader<uint16>()); return true;
    case numUInt32: f(Reader<uint32>()); return true;
    case numUInt64: f(Reader<uint64>()); return true;
    case numFloat32:
    case numComplex64: f(Reader<float32>()); return true;
    case numFloat64:
    case numComplex128: f(Reader<float64>()); return true;
    case numFloatExt:
    case numComplexExt: f(Reader<floatExt>()); return true;
    default: return false;
    }
}

// The descriptor of one point: a cluster of the x and the y number.
struct PointTD {
    be16 size;
    be16 code;
    be16 count;
    be16 xSize;
    be16 xCode;
    be16 ySize;
    be16 yCode;
};
static_assert(sizeof(PointTD) == 14 && alignof(PointTD) == 1);

// The elements of one array as a call reads them.
struct ArrayView {
    const uint8 *first;  // element 0
    int32 count;         // at least 1
    int32 stride;        // bytes from one element to the next
    int32 yOffset;       // of the y value inside an element (0 for plain numbers)
};

bool IsNumberType(int32 code) { return code >= numInt8 && code <= numComplexExt; }

// Lays out array as types says (y code high, x code low, x 0 for plain
// numbers) in the type system's layout. Returns false, reading no element,
// when a code is no number type, when the array is null or empty, or when
// its element count is negative or does not fit the handle.
bool OpenArray(int32 types, UHandle array, int32 *xCode, int32 *yCode, ArrayView *view) {
    *yCode = (types >> 16) & 0xFFFF;
    *xCode = types & 0xFFFF;
    if (!IsNumberType(*yCode) || (*xCode != numNone && !IsNumberType(*xCode))) return false;
    if (!array || !*array) return false;
    int32 first, stride, yOffset;
    if (*xCode == numNone) {
        first = AlignDatum(gTDTable[*yCode], 4);
        stride = NumSize(*yCode);
        yOffset = 0;
    } else {
        PointTD td;
        td.size = int16(sizeof(PointTD));
        td.code = int16(tdCluster);
        td.count = 2;
        td.xSize = 4;
        td.xCode = int16(*xCode);
        td.ySize = 4;
        td.yCode = int16(*yCode);
        ConstTDPtr p = reinterpret_cast<ConstTDPtr>(&td);
        first = AlignDatum(p, 4);
        stride = DataSize(p);
        yOffset = AlignDatum(gTDTable[*yCode], NumSize(*xCode));
    }
    int32 size = DSGetHandleSize(array);
    if (size < 4) return false;
    int32 count = LoadNum<int32>(*array);
    if (count <= 0 || first + int64(count) * stride > size) return false;
    *view = {*array + first, count, stride, yOffset};
    return true;
}

template <typename Y>
float64 InterpolatePlain(const ArrayView &a, float64 q) {
    auto y = [&](int32 i) { return Y::Read(a.first + int64(i) * a.stride); };
    if (q <= 0) return y(0);
    if (q >= float64(a.count - 1)) return y(a.count - 1);
    // Between 0 and count - 1 the floor fits an int32; only NaN is left
    // over, and it names no element.
    if (std::isnan(q)) return DNaN;
    int32 i = int32(std::floor(q));
    return y(i) + (q - i) * (y(i + 1) - y(i));
}

template <typename X, typename Y>
float64 InterpolatePoints(const ArrayView &a, float64 q) {
    const uint8 *p = a.first;
    float64 x = X::Read(p);
    if (q <= x) return Y::Read(p + a.yOffset);
    for (int32 i = 1; i < a.count; i++) {
        const uint8 *prev = p;
        float64 xPrev = x;
        p += a.stride;
        x = X::Read(p);
        if (q <= x) {
            float64 yPrev = Y::Read(prev + a.yOffset), y = Y::Read(p + a.yOffset);
            return yPrev + (q - xPrev) / (x - xPrev) * (y - yPrev);
        }
    }
    return Y::Read(p + a.yOffset);
}

template <typename Y>
float64 ThresholdPlain(const ArrayView &a, int32 start, float64 t) {
    const uint8 *p = a.first + int64(start) * a.stride;
    float64 y = Y::Read(p);
    if (t <= y) return start;
    for (int32 i = start + 1; i < a.count; i++) {
        float64 yPrev = y;
        p += a.stride;
        y = Y::Read(p);
        if (t <= y) return float64(i - 1) + (t - yPrev) / (y - yPrev);
    }
    return float64(a.count - 1);
}

template <typename X, typename Y>
float64 ThresholdPoints(const ArrayView &a, int32 start, float64 t) {
    const uint8 *p = a.first + int64(start) * a.stride;
    float64 y = Y::Read(p + a.yOffset);
    if (t <= y) return X::Read(p);
    for (int32 i = start + 1; i < a.count; i++) {
        const uint8 *prev = p;
        float64 yPrev = y;
        p += a.stride;
        y = Y::Read(p + a.yOffset);
        if (t <= y) {
            float64 xPrev = X::Read(prev), x = X::Read(p);
            return xPrev + (t - yPrev) / (y - yPrev) * (x - xPrev);
        }
    }
    return X::Read(p);
}

}  // namespace

extern "C" {

void RTInterpolate(int32 types, UHandle array, const float64 *position, float64 *result) {
    const float64 q = *position;
    float64 r = DNaN;
    int32 xCode, yCode;
    ArrayView a;
    if (OpenArray(types, array, &xCode, &yCode, &a)) {
        if (xCode == numNone) {
            WithReader(yCode, [&](auto y) { r = InterpolatePlain<decltype(y)>(a, q); });
        } else {
            WithReader(xCode, [&](auto x) {
                WithReader(yCode, [&](auto y) { r = InterpolatePoints<decltype(x), decltype(y)>(a, q); });
            });
        }
    }
    *result = r;
}

void RTThreshold(int32 types, UHandle array, int32 start, const float64 *threshold, float64 *result) {
    const float64 t = *threshold;
    float64 r = DNaN;
    int32 xCode, yCode;
    ArrayView a;
    if (start < 0) start = 0;
    if (OpenArray(types, array, &xCode, &yCode, &a) && start < a.count) {
        if (xCode == numNone) {
            WithReader(yCode, [&](auto y) { r = ThresholdPlain<decltype(y)>(a, start, t); });
        } else {
            WithReader(xCode, [&](auto x) {
                WithReader(yCode, [&](auto y) { r = ThresholdPoints<decltype(x), decltype(y)>(a, start, t); });
            });
        }
    }
    *result = r;
}

}  // extern "C"
