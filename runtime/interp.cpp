// Reading a value off a one-dimensional numeric array by linear interpolation
// (RTInterpolate) and finding where its values first reach a threshold
// (RTThreshold). Compiled code calls both through the run-time routine table;
// the arrays are plain numbers or (x, y) points of any numeric types.
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

#include "platform/bigendian.h"
#include "platform/numeric.h"
#include "platform/qbmemory.h"
#include "platform/qbsupport.h"
#include "runtime/numprims.h"
#include "types/tdtable.h"
#include "types/typedesc.h"

namespace {

// Reads one number of type T as float64: what ConvertNum to float64 gives
// for it. ConvertNum does not take 64-bit integers to floats; they read as
// the nearest float64.
template <typename T>
struct Reader {
    static float64 Read(const uint8 *p) {
        if constexpr (std::is_same_v<T, floatExt>) return static_cast<float64>(LoadExt(p));
        else return static_cast<float64>(LoadNum<T>(p));
    }
};

// The number type of each numeric type code: the part a value reads as
// (a complex value reads as its real part, which lies first) and the parts
// in a value.
template <int32 kCode>
struct Number;
template <typename T, int32 kParts>
struct NumberOf {
    typedef Reader<T> Read;
    static constexpr int32 kPartSize = int32(sizeof(T));
    static constexpr int32 kSize = kPartSize * kParts;
};
template <> struct Number<numInt8> : NumberOf<int8, 1> {};
template <> struct Number<numInt16> : NumberOf<int16, 1> {};
template <> struct Number<numInt32> : NumberOf<int32, 1> {};
template <> struct Number<numInt64> : NumberOf<int64, 1> {};
template <> struct Number<numUInt8> : NumberOf<uint8, 1> {};
template <> struct Number<numUInt16> : NumberOf<uint16, 1> {};
template <> struct Number<numUInt32> : NumberOf<uint32, 1> {};
template <> struct Number<numUInt64> : NumberOf<uint64, 1> {};
template <> struct Number<numFloat32> : NumberOf<float32, 1> {};
template <> struct Number<numFloat64> : NumberOf<float64, 1> {};
template <> struct Number<numFloatExt> : NumberOf<floatExt, 1> {};
template <> struct Number<numComplex64> : NumberOf<float32, 2> {};
template <> struct Number<numComplex128> : NumberOf<float64, 2> {};
template <> struct Number<numComplexExt> : NumberOf<floatExt, 2> {};

// Type codes 0..kCodeCount - 1 index the tables of typed loops; 1..14 are
// number types.
constexpr int32 kCodeCount = 15;

// The array as its handle holds it, small enough to pass in registers.
struct RawArray {
    const uint8 *data;  // the count, then the elements
    int32 size;         // bytes of data
    int32 count;        // at least 1
};
static_assert(sizeof(RawArray) == 16);

int32 XCode(int32 types) { return types & 0xFFFF; }
int32 YCode(int32 types) { return (types >> 16) & 0xFFFF; }

// The elements of an array of points as a call reads them.
struct PointsView {
    const uint8 *first;  // element 0
    int32 count;
    int32 stride;   // bytes from one element to the next
    int32 yOffset;  // of the y value inside an element
};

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

// Lays the points out as the type system lays out an array of the point
// cluster. Returns false when the elements do not fit the handle.
bool OpenPoints(RawArray raw, int32 types, PointsView *view) {
    const int32 xCode = XCode(types), yCode = YCode(types);
    PointTD td;
    td.size = int16(sizeof(PointTD));
    td.code = int16(tdCluster);
    td.count = 2;
    td.xSize = 4;
    td.xCode = int16(xCode);
    td.ySize = 4;
    td.yCode = int16(yCode);
    ConstTDPtr p = reinterpret_cast<ConstTDPtr>(&td);
    const int32 first = AlignDatum(p, 4), stride = DataSize(p);
    if (first + int64(raw.count) * stride > raw.size) return false;
    *view = {raw.data + first, raw.count, stride, AlignDatum(gTDTable[yCode], NumSize(xCode))};
    return true;
}

// The offset of the first element behind an array's int32 count under an
// alignment of align bytes.
constexpr int32 AfterCount(int32 align) { return (4 + align - 1) / align * align; }

// The first plain number of type kCode, laid out as the type system lays out
// an array of it; null when the elements do not fit the handle. The offset is
// AlignDatum's for a number after the count, without its descriptor walk,
// which would cost more than the rest of an interpolation: a number aligns to
// the size of its part, limited by the alignment limit (none below 2).
template <int32 kCode>
const uint8 *OpenPlain(RawArray raw) {
    constexpr int32 kPart = Number<kCode>::kPartSize;
    const int32 limit = gCompile.alignLimit;
    // A limit of the part's size or more, the usual case, aligns to the part
    // itself: an offset known when compiling.
    const int32 first = limit >= kPart ? AfterCount(kPart) : AfterCount(limit < 2 ? 1 : limit);
    if (first + int64(raw.count) * Number<kCode>::kSize > raw.size) return nullptr;
    return raw.data + first;
}

// A typed loop: the routine's result for one array of the types, from
// element start (0 for RTInterpolate) and the position or threshold value.
typedef float64 (*Loop)(RawArray raw, int32 types, int32 start, float64 value);

struct Interpolation {
    template <int32 kCode>
    static float64 Plain(RawArray raw, int32, int32, float64 q) {
        typedef typename Number<kCode>::Read Y;
        constexpr int32 kStride = Number<kCode>::kSize;
        const uint8 *first = OpenPlain<kCode>(raw);
        if (!first) return DNaN;
        const int32 last = raw.count - 1;
        if (q <= 0) return Y::Read(first);
        if (q >= float64(last)) return Y::Read(first + int64(last) * kStride);
        // Between 0 and the last index the floor fits an int32 and, q being
        // positive, is the truncation; only NaN is left over, and it names
        // no element.
        if (std::isnan(q)) return DNaN;
        const int32 i = int32(q);
        const uint8 *p = first + int64(i) * kStride;
        const float64 y = Y::Read(p), yNext = Y::Read(p + kStride);
        return y + (q - i) * (yNext - y);
    }

    template <typename X, typename Y>
    static float64 Points(RawArray raw, int32 types, int32, float64 q) {
        PointsView a;
        if (!OpenPoints(raw, types, &a)) return DNaN;
        const uint8 *p = a.first, *end = a.first + int64(a.count) * a.stride;
        float64 x = X::Read(p);
        if (q <= x) return Y::Read(p + a.yOffset);
        for (p += a.stride; p != end; p += a.stride) {
            const float64 xPrev = x;
            x = X::Read(p);
            if (q <= x) {
                const float64 yPrev = Y::Read(p - a.stride + a.yOffset), y = Y::Read(p + a.yOffset);
                return yPrev + (q - xPrev) / (x - xPrev) * (y - yPrev);
            }
        }
        return Y::Read(end - a.stride + a.yOffset);
    }
};

struct Threshold {
    template <int32 kCode>
    static float64 Plain(RawArray raw, int32, int32 start, float64 t) {
        typedef typename Number<kCode>::Read Y;
        constexpr int32 kStride = Number<kCode>::kSize;
        const uint8 *first = OpenPlain<kCode>(raw);
        if (!first) return DNaN;
        float64 y = Y::Read(first + int64(start) * kStride);
        if (t <= y) return start;
        for (int32 i = start + 1; i < raw.count; i++) {
            const float64 yPrev = y;
            y = Y::Read(first + int64(i) * kStride);
            if (t <= y) return float64(i - 1) + (t - yPrev) / (y - yPrev);
        }
        return float64(raw.count - 1);
    }

    template <typename X, typename Y>
    static float64 Points(RawArray raw, int32 types, int32 start, float64 t) {
        PointsView a;
        if (!OpenPoints(raw, types, &a)) return DNaN;
        const uint8 *p = a.first + int64(start) * a.stride, *end = a.first + int64(a.count) * a.stride;
        float64 y = Y::Read(p + a.yOffset);
        if (t <= y) return X::Read(p);
        for (p += a.stride; p != end; p += a.stride) {
            const float64 yPrev = y;
            y = Y::Read(p + a.yOffset);
            if (t <= y) {
                const float64 xPrev = X::Read(p - a.stride), x = X::Read(p);
                return xPrev + (t - yPrev) / (y - yPrev) * (x - xPrev);
            }
        }
        return X::Read(end - a.stride);
    }
};

// The loop of a routine for x code kIndex / kCodeCount (0: plain numbers)
// and y code kIndex % kCodeCount; null when the y code is none. Points read
// through their part types alone, so complex and real codes share loops.
template <typename Routine, int32 kIndex>
constexpr Loop LoopAt() {
    constexpr int32 x = kIndex / kCodeCount, y = kIndex % kCodeCount;
    if constexpr (y == numNone) return nullptr;
    else if constexpr (x == numNone) return &Routine::template Plain<y>;
    else return &Routine::template Points<typename Number<x>::Read, typename Number<y>::Read>;
}
template <typename Routine, int32... kIndex>
constexpr std::array<Loop, kCodeCount * kCodeCount> Loops(std::integer_sequence<int32, kIndex...>) {
    return {LoopAt<Routine, kIndex>()...};
}
template <typename Routine>
constexpr std::array<Loop, kCodeCount * kCodeCount> kLoops =
    Loops<Routine>(std::make_integer_sequence<int32, kCodeCount * kCodeCount>());

// Picks the routine's typed loop for types (y code high, x code low, x 0 for
// plain numbers) and reads the array's count. Returns null, reading no
// element, when a code is no number type or when the array is null or holds
// no elements (a count of 0 or less, or a handle too short for the count).
template <typename Routine>
Loop OpenArray(int32 types, UHandle array, RawArray *raw) {
    const int32 yCode = YCode(types), xCode = XCode(types);
    if (xCode >= kCodeCount || yCode >= kCodeCount) return nullptr;
    const Loop loop = kLoops<Routine>[size_t(xCode * kCodeCount + yCode)];
    if (!loop || !array || !*array) return nullptr;
    const int32 size = DSGetHandleSize(array);
    if (size < 4) return nullptr;
    const int32 count = LoadNum<int32>(*array);
    if (count <= 0) return nullptr;
    *raw = {*array, size, count};
    return loop;
}

}  // namespace

extern "C" {

void RTInterpolate(int32 types, UHandle array, const float64 *position, float64 *result) {
    const float64 q = *position;
    RawArray raw;
    const Loop loop = OpenArray<Interpolation>(types, array, &raw);
    *result = loop ? loop(raw, types, 0, q) : DNaN;
}

void RTThreshold(int32 types, UHandle array, int32 start, const float64 *threshold, float64 *result) {
    const float64 t = *threshold;
    if (start < 0) start = 0;
    RawArray raw;
    const Loop loop = OpenArray<Threshold>(types, array, &raw);
    *result = loop && start < raw.count ? loop(raw, types, start, t) : DNaN;
}

}  // extern "C"
