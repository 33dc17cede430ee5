// Cost of mapping values to pixels through a scale: Map of 1,000,000 float64
// values of one linear scale (a plot's worth of points, the record looked up
// once) beside the same arithmetic, rounding and pinning in a plain loop;
// and 1,000,000 Map calls of one value each (a thumb's or a cursor's), the
// record looked up every time, beside the same plain loop.
// "<name>/project" beside "<name>/reference".
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/benchheap.h"
#include "exec/panelrecords.h"
#include "graphs/linmap.h"
#include "loader/heapload.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/panelheap.h"
#include "platform/numeric.h"
#include "platform/qbmemory.h"
#include "types/dataspace.h"

namespace {

constexpr int32 kValues = 1000000;
constexpr int32 kRecordAt = 64;

// A panel heap whose root holds a data space with one scale record, 0..10
// over the pixels 300..20, reached as the data-space host finds it.
struct ScalePanel {
    ObjHeap heap = nullptr;
    UHandle ds = nullptr;
    ScaleData s{};
    ScalePanel() {
        heap = NewBenchPanelHeap(kRecordAt + int32(sizeof(ScaleData)), &ds);
        s.min = 0;
        s.max = 10;
        s.mult = 1;
        s.pixStart = 300;
        s.pixEnd = 20;
        if (!PutScaleData(heap, kRecordAt, s)) abort();
    }
};

ScalePanel &Panel() {
    static ScalePanel panel;
    return panel;
}

const std::vector<float64> &Values() {
    static const std::vector<float64> values = [] {
        std::vector<float64> v(kValues);
        for (int32 i = 0; i < kValues; i++) v[size_t(i)] = float64((int64(i) * 7919) % 12000) / 1000.0 - 1.0;
        return v;
    }();
    return values;
}

// The plain loop: the same factor, rounding half away from zero and
// pinning, inlined.
[[gnu::noinline]] void PlainMap(const ScaleData &s, const float64 *v, int32 n, int16 *out) {
    const float64 factor = (float64(s.pixEnd) - float64(s.pixStart)) / (s.max - s.min);
    for (int32 i = 0; i < n; i++) {
        const float64 p = (v[i] - s.min) * factor + s.pixStart;
        int16 px;
        if (p != p) px = 15005;
        else if (p > 15000) px = 15000;
        else if (p < -15000) px = -15000;
        else px = int16(p > 0 ? p + 0.5 : p - 0.5);
        out[i] = px;
    }
}

void BM_ArrayProject(benchmark::State &state) {
    ScalePanel &panel = Panel();
    const std::vector<float64> &v = Values();
    std::vector<int16> out(kValues);
    for (auto _ : state) {
        Map(panel.heap, kRecordAt, numFloat64, v.data(), 8, kValues, out.data(), 2);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_ArrayReference(benchmark::State &state) {
    ScalePanel &panel = Panel();
    const std::vector<float64> &v = Values();
    std::vector<int16> out(kValues);
    for (auto _ : state) {
        PlainMap(panel.s, v.data(), kValues, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_SingleProject(benchmark::State &state) {
    ScalePanel &panel = Panel();
    const std::vector<float64> &v = Values();
    std::vector<int16> out(kValues);
    for (auto _ : state) {
        for (int32 i = 0; i < kValues; i++) Map(panel.heap, kRecordAt, numFloat64, &v[size_t(i)], 8, 1, &out[size_t(i)], 2);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_SingleReference(benchmark::State &state) {
    ScalePanel &panel = Panel();
    const std::vector<float64> &v = Values();
    std::vector<int16> out(kValues);
    for (auto _ : state) {
        for (int32 i = 0; i < kValues; i++) PlainMap(panel.s, &v[size_t(i)], 1, &out[size_t(i)]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_ArrayProject)->Name("map/array/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayReference)->Name("map/array/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleProject)->Name("map/single/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleReference)->Name("map/single/reference")->Unit(benchmark::kMillisecond);
