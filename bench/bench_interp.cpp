// RTThreshold and RTInterpolate on arrays of 1M int16 and float64 elements
// (plain numbers and points), each beside a plain loop over a std::vector
// doing the same computation: "<name>/project" beside "<name>/reference".
// The searches cross near the end, so each scans the whole array.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bench/benchstart.h"
#include "platform/numeric.h"
#include "platform/qbmemory.h"
#include "runtime/numprims.h"
#include "types/typedesc.h"

namespace {

// XValue shifts an index right by 5, so the last index, 1048575, gives 32767, the largest int16. A
// larger count would push the int16 x values out of range.
constexpr int32 kCount = 1 << 20;

// Values below 10000 and one of 30000 at the end; a threshold of 20000 is
// first reached there.
template <typename T>
T Value(int32 i) {
    // Apart from the last element this is a ramp in steps of 7 that wraps between -10000 and 9999:
    // index 2857 gives 9999, index 2858 gives -9994.
    return i == kCount - 1 ? T(30000) : T((i * 7) % 20000 - 10000);
}
// Point x values ascend, in steps of 1 every 32 elements: up to 32767.
template <typename T>
T XValue(int32 i) {
    return T(i >> 5);
}

template <typename T>
struct Point {
    T x, y;
};

// The same data as a data-space array handle: count, then elements from
// first (8 for an element holding a float64, else 4), under the alignment
// limit that the unit manager's start-up sets.
template <typename T>
UHandle MakeHandle(bool points) {
    EnsurePlatform(PlatformLevel::support);
    gCompile.alignLimit = 8;
    // An int16 number i lies at byte 4 + 2 * i, a float64 point i at 8 + 16 * i. The largest
    // block, that of the float64 points, is 16777224 bytes, well within int32.
    const int32 first = sizeof(T) == 8 ? 8 : 4, stride = int32(points ? 2 * sizeof(T) : sizeof(T));
    UHandle h = DSNewHandle(first + kCount * stride);
    if (!h) abort();
    StoreNum(*h, kCount);
    for (int32 i = 0; i < kCount; i++) {
        uint8 *p = *h + first + int64(i) * stride;
        if (points) {
            StoreNum(p, XValue<T>(i));
            StoreNum(p + sizeof(T), Value<T>(i));
        } else {
            StoreNum(p, Value<T>(i));
        }
    }
    return h;
}

// Built at the first call for each T and then shared, so the timed loops and the checks after them
// read the same vector.
template <typename T>
const std::vector<T> &Plain() {
    static const std::vector<T> v = [] {
        std::vector<T> out(kCount);
        for (int32 i = 0; i < kCount; i++) out[size_t(i)] = Value<T>(i);
        return out;
    }();
    return v;
}
template <typename T>
const std::vector<Point<T>> &Points() {
    static const std::vector<Point<T>> v = [] {
        std::vector<Point<T>> out(kCount);
        for (int32 i = 0; i < kCount; i++) out[size_t(i)] = {XValue<T>(i), Value<T>(i)};
        return out;
    }();
    return v;
}

// Tells the two element types apart by size alone, so it holds only for float64 and int16.
template <typename T>
constexpr int32 Code() {
    return sizeof(T) == 8 ? numFloat64 : numInt16;
}

// The references: the same steps on a std::vector.
template <typename T>
__attribute__((noipa)) float64 ThresholdReference(const std::vector<T> &v, int32 start, float64 t) {
    // The noipa attribute keeps the compiler from inlining the function or specialising it for the
    // constant arguments its callers pass, which could shrink the loop being timed.
    float64 y = float64(v[size_t(start)]);
    if (t <= y) return start;
    for (int32 i = start + 1; i < int32(v.size()); i++) {
        float64 yPrev = y;
        y = float64(v[size_t(i)]);
        // Getting here means yPrev < t <= y, so the divisor is above zero. With the benchmark's
        // data yPrev is -9982 and y is 30000, giving 1048574 + 29982 / 39982, about 1048574.75.
        if (t <= y) return float64(i - 1) + (t - yPrev) / (y - yPrev);
    }
    // A threshold that is never reached gives the last index; so does NaN, for which each
    // comparison fails.
    return float64(v.size() - 1);
}
// Finds the crossing in y but answers in x. The last two points both have x 32767, so the
// benchmark's result is exactly 32767.
template <typename T>
__attribute__((noipa)) float64 ThresholdReference(const std::vector<Point<T>> &v, int32 start, float64 t) {
    float64 y = float64(v[size_t(start)].y);
    if (t <= y) return float64(v[size_t(start)].x);
    for (int32 i = start + 1; i < int32(v.size()); i++) {
        float64 yPrev = y;
        y = float64(v[size_t(i)].y);
        if (t <= y) {
            float64 xPrev = float64(v[size_t(i - 1)].x), x = float64(v[size_t(i)].x);
            return xPrev + (t - yPrev) / (y - yPrev) * (x - xPrev);
        }
    }
    return float64(v.back().x);
}
template <typename T>
__attribute__((noipa)) float64 InterpolateReference(const std::vector<T> &v, float64 q) {
    const int32 n = int32(v.size());
    if (q <= 0) return float64(v[0]);
    if (q >= float64(n - 1)) return float64(v[size_t(n - 1)]);
    // This must precede the conversion to int32, which is undefined for NaN. The range checks
    // above let NaN through but leave any other q below n - 1, so i + 1 is a valid index.
    if (std::isnan(q)) return NAN;
    int32 i = int32(std::floor(q));
    float64 y0 = float64(v[size_t(i)]), y1 = float64(v[size_t(i + 1)]);
    return y0 + (q - i) * (y1 - y0);
}
template <typename T>
__attribute__((noipa)) float64 InterpolateReference(const std::vector<Point<T>> &v, float64 q) {
    float64 x = float64(v[0].x);
    if (q <= x) return float64(v[0].y);
    for (size_t i = 1; i < v.size(); i++) {
        float64 xPrev = x;
        x = float64(v[i].x);
        // The previous x was below q, so a run of equal x values never makes the divisor zero. For
        // q = 32766.5 the scan stops at index 1048544, between y values 9801 and 9808, and yields
        // 9804.5.
        if (q <= x) {
            float64 yPrev = float64(v[i - 1].y), y = float64(v[i].y);
            return yPrev + (q - xPrev) / (x - xPrev) * (y - yPrev);
        }
    }
    return float64(v.back().y);
}

template <typename T, bool kPoints, bool kProject>
void BM_Threshold(benchmark::State &state) {
    // Each instantiation makes its own handle once, before timing begins, and keeps it when the
    // library calls the function again with other iteration counts.
    static const UHandle h = MakeHandle<T>(kPoints);
    // The element's number code goes in the upper 16 bits; the lower 16 hold the second code of a
    // point, or 0 for plain numbers.
    const int32 types = Code<T>() << 16 | (kPoints ? Code<T>() : 0);
    const float64 t = 20000;
    float64 r = 0;
    for (auto _ : state) {
        if (kProject) {
            RTThreshold(types, h, 0, &t, &r);
        } else if constexpr (kPoints) {
            r = ThresholdReference(Points<T>(), 0, t);
        } else {
            r = ThresholdReference(Plain<T>(), 0, t);
        }
        benchmark::DoNotOptimize(std::as_const(r));
    }
    float64 expected = kPoints ? ThresholdReference(Points<T>(), 0, t) : ThresholdReference(Plain<T>(), 0, t);
    // The comparison is exact, so both sides must round alike; a difference is reported as an
    // error of the benchmark.
    if (r != expected) state.SkipWithError("results differ");
}

// Points: one position near the end, found by a scan of the x values. Plain
// numbers: one call per position, 1M positions spread over the array.
template <typename T, bool kPoints, bool kProject>
void BM_Interpolate(benchmark::State &state) {
    static const UHandle h = MakeHandle<T>(kPoints);
    const int32 types = Code<T>() << 16 | (kPoints ? Code<T>() : 0);
    float64 sum = 0, r = 0;
    for (auto _ : state) {
        sum = 0;
        if constexpr (kPoints) {
            const float64 q = 32766.5;
            if (kProject) RTInterpolate(types, h, &q, &r);
            else r = InterpolateReference(Points<T>(), q);
            sum = r;
        } else {
            for (int32 k = 0; k < kCount; k++) {
                // Positions run from 0.25 to about 1047526.7, short of the last index, so each
                // call interpolates between two neighbours instead of returning an end value.
                const float64 q = k * 0.999 + 0.25;
                if (kProject) RTInterpolate(types, h, &q, &r);
                else r = InterpolateReference(Plain<T>(), q);
                sum += r;
            }
        }
        benchmark::DoNotOptimize(std::as_const(sum));
    }
    float64 expected = 0;
    if constexpr (kPoints) {
        expected = InterpolateReference(Points<T>(), 32766.5);
    } else {
        // Adds in the same order as the timed loop, because another order could round to a
        // different sum.
        for (int32 k = 0; k < kCount; k++) expected += InterpolateReference(Plain<T>(), k * 0.999 + 0.25);
    }
    if (sum != expected) state.SkipWithError("results differ");
}

template <typename T, bool kPoints>
void Register(const std::string &type) {
    const std::string shape = kPoints ? "/points" : "/plain";
    benchmark::RegisterBenchmark(("threshold/" + type + shape + "/project").c_str(), BM_Threshold<T, kPoints, true>)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("threshold/" + type + shape + "/reference").c_str(),
                                 BM_Threshold<T, kPoints, false>)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("interpolate/" + type + shape + "/project").c_str(),
                                 BM_Interpolate<T, kPoints, true>)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("interpolate/" + type + shape + "/reference").c_str(),
                                 BM_Interpolate<T, kPoints, false>)
        ->Unit(benchmark::kMicrosecond);
}

// Initialising this constant registers the sixteen benchmarks, four for each type and shape, as
// the program starts.
const bool gRegistered = [] {
    Register<int16, false>("int16");
    Register<float64, false>("float64");
    Register<int16, true>("int16");
    Register<float64, true>("float64");
    return true;
}();

}  // namespace
