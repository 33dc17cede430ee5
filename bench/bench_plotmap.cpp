// Cost of mapping a dense waveform: MapWaveform of 1,000,000 float64 values
// into a plot of 500 pixel columns (the X values mapped, each column's
// extremes kept in the order they came), beside a plain loop that finds
// each value's column with the same arithmetic and keeps its minimum and
// maximum. "<name>/project" beside "<name>/reference".
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/benchheap.h"
#include "exec/panelrecords.h"
#include "graphs/linmap.h"
#include "graphs/plotsupp.h"
#include "loader/heapload.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/panelheap.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"

namespace {

constexpr int32 kValues = 1000000;
constexpr int32 kColumns = 500;
constexpr int32 kXRecordAt = 64, kYRecordAt = 64 + int32(sizeof(ScaleData));

// A panel heap whose data space holds an X scale 0..1,000,000 over 500
// pixels and a Y scale -1..1 over 300 pixels, with their scale objects.
struct PlotPanel {
    ObjHeap heap = nullptr;
    UHandle ds = nullptr;
    int32 x = 0, y = 0;
    ScaleData sx{}, sy{};
    std::vector<float64> values;
    void *xs = nullptr;
    int32 xStride = 0;
    int16 xCode = 0;
    std::vector<uint64> plot;
    PlotPanel() {
        heap = NewBenchPanelHeap(kYRecordAt + int32(sizeof(ScaleData)), &ds);
        sx.min = 0;
        sx.max = kValues;
        sx.mult = 1;
        sx.pixStart = 0;
        sx.pixEnd = kColumns;
        sy.min = -1;
        sy.max = 1;
        sy.mult = 1;
        sy.pixStart = 300;
        sy.pixEnd = 0;
        if (!PutScaleData(heap, kXRecordAt, sx) || !PutScaleData(heap, kYRecordAt, sy)) abort();
        x = NewObject(heap, DPDescriptor(kClassScale)->instanceSize, kClassScale);
        y = NewObject(heap, DPDescriptor(kClassScale)->instanceSize, kClassScale);
        if (!x || !y) abort();
        ObjField<be32>(heap, x, kScaleValueAt) = kXRecordAt;
        ObjField<be32>(heap, y, kScaleValueAt) = kYRecordAt;
        values.resize(kValues);
        for (int32 i = 0; i < kValues; i++) values[size_t(i)] = std::sin(i * 0.001) * std::cos(i * 0.37);
        xs = CreateXPts(0, 1, kValues, 1, &xStride, &xCode);
        if (!xs) abort();
        plot.assign(size_t(PlotRecordLayout().size / 8 + 1), 0);
        const int16 two = 2, one = 1;
        std::memcpy(reinterpret_cast<uint8 *>(plot.data()) + PlotRecordLayout().interp, &two, 2);
        std::memcpy(reinterpret_cast<uint8 *>(plot.data()) + PlotRecordLayout().lineWidth, &one, 2);
    }
};

PlotPanel &Panel() {
    static PlotPanel panel;
    return panel;
}

void BM_DecimateProject(benchmark::State &state) {
    PlotPanel &p = Panel();
    uint8 *plot = reinterpret_cast<uint8 *>(p.plot.data());
    for (auto _ : state) {
        if (MapWaveform(p.heap, p.x, p.y, plot, p.xs, p.values.data(), p.xStride, 8, kValues, p.xCode, tdFloat64))
            abort();
        benchmark::ClobberMemory();
    }
    int32 mapped = 0;
    std::memcpy(&mapped, plot + PlotRecordLayout().mapped, 4);
    state.counters["points"] = mapped;
}

// The plain loop: each value's column by the X scale's arithmetic, and the
// column's minimum and maximum.
[[gnu::noinline]] int32 PlainColumns(const ScaleData &sx, const int32 *xs, const float64 *v, int32 n, float64 *lo,
                                      float64 *hi) {
    const float64 factor = (float64(sx.pixEnd) - float64(sx.pixStart)) / (sx.max - sx.min);
    int32 columns = 0, last = -1;
    for (int32 i = 0; i < n; i++) {
        const int32 c = int32((xs[i] - sx.min) * factor + sx.pixStart + 0.5);
        if (c != last) {
            lo[columns] = hi[columns] = v[i];
            columns++;
            last = c;
        } else if (v[i] > hi[columns - 1]) {
            hi[columns - 1] = v[i];
        } else if (v[i] < lo[columns - 1]) {
            lo[columns - 1] = v[i];
        }
    }
    return columns;
}

void BM_DecimateReference(benchmark::State &state) {
    PlotPanel &p = Panel();
    if (p.xCode != tdInt32) abort();
    std::vector<float64> lo(kColumns + 2), hi(kColumns + 2);
    int32 columns = 0;
    for (auto _ : state) {
        columns = PlainColumns(p.sx, static_cast<const int32 *>(p.xs), p.values.data(), kValues, lo.data(), hi.data());
        benchmark::DoNotOptimize(lo.data());
        benchmark::DoNotOptimize(hi.data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = 2 * columns;
}

}  // namespace

BENCHMARK(BM_DecimateProject)->Name("plot/decimate/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecimateReference)->Name("plot/decimate/reference")->Unit(benchmark::kMillisecond);
