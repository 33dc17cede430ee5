// Cost of the plot-area driver. A strip chart taking 10,000 points a
// second: 100 updates of 100 points each through StdGraphImmDraw (the ring
// pixmap scrolled and the new strip painted, then copied to the port),
// beside the same scroll and lines drawn with XCopyArea and XDrawLines, with
// XSync after each update on both sides. A waveform graph of 100,000 points
// drawn through StdGraphImmDraw beside one XDrawLines of its points
// ("graph/waveform"), whose server draws every one of them where the graph
// draws only what each pixel column shows; and beside what a program would
// draw in place of every point ("graph/waveform_columns"): each column's
// extremes, found in one plain pass over the values in the order they came,
// joined by one XDrawLines. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "bench/benchdisplay.h"
#include "bench/benchheap.h"
#include "controls/ctlservices.h"
#include "graphics/colormap.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/plotfields.h"
#include "graphs/plotsup2.h"
#include "graphs/plotsupp.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/chartaccum.h"
#include "types/datamgr.h"
#include "types/objlist.h"
#include "types/tdtable.h"
#include "types/typedesc.h"
#include "graphics/xdoor.h"

namespace {

constexpr int16 kWidth = 512, kHeight = 384;
constexpr int32 kWindow = 1000, kCapacity = 10000, kPerUpdate = 100, kUpdates = 100, kWavePoints = 100000;

Pixmap gPixmap = 0;
GC gReferenceGC = nullptr;
ObjHeap gHeap = nullptr;
UHandle gDS = nullptr;
int32 gChart = 0, gGraph = 0, gHistory = 0;
const uint8 kDouble[] = {0x00, 0x04, 0x00, tdFloat64};
const uint8 kDoubles[] = {0x00, 0x0E, 0x00, tdArray, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x04, 0x00, tdFloat64};
std::vector<uint64> gWave(1, 0);
std::vector<float64> gWaveValues;
std::vector<XPoint> gWavePoints;
uint32 gSeed = 2463534242u;

float64 Noise() {
    gSeed ^= gSeed << 13, gSeed ^= gSeed >> 17, gSeed ^= gSeed << 5;
    return float64(gSeed % 1000) / 1000;
}

int32 Part(int32 graph, DpID cls, int32 id, Rect r) {
    const int32 part = NewObject(gHeap, DPDescriptor(cls)->instanceSize, cls);
    if (!part) abort();
    FPObject *p = ObjAt(gHeap, part);
    p->owner = graph;
    p->partID = int16(id);
    p->bounds = ToStoredRect(r);
    int32 list = ObjAt(gHeap, graph)->parts;
    if (!list) list = NewObject(gHeap, 16, kClassList);
    if (!list || ObjListInsert(gHeap, &list, part, 0x7FFFFFFF) != mgNoErr) abort();
    ObjAt(gHeap, graph)->parts = list;
    return part;
}

// A graph of the kind over the whole port: plot area inset by 1, X scale
// 0..xMax, Y scale 0..1, no grid, one black plot.
int32 NewGraph(int32 kind, int32 at, float64 xMax) {
    const int32 graph = NewObject(gHeap, DPDescriptor(kClassGraph)->instanceSize, kClassGraph);
    if (!graph) abort();
    ObjField<be16>(gHeap, graph, kGraphKindAt) = int16(kind);
    ObjField<be32>(gHeap, graph, kGraphValueAt) = at;
    ObjField<be32>(gHeap, graph, kGraphXGridColorAt) = int32(kDColorNone);
    ObjField<be32>(gHeap, graph, kGraphYGridColorAt) = int32(kDColorNone);
    const int32 area = Part(graph, kClassCosmetic, kPartContent, Rect{0, 0, kHeight, kWidth});
    ObjAt<CosmeticRec>(gHeap, area)->back = 0xFFFFFF;
    const struct {
        int32 id, ref;
        float64 max;
        int16 start, end;
    } scales[] = {{kPartXScale, at + 512, xMax, 1, kWidth - 1}, {kPartYScale, at + 512 + kScaleRecordSize, 1, kHeight - 1, 1}};
    for (const auto &s : scales) {
        const int32 scale = Part(graph, kClassScale, s.id, Rect{});
        ObjField<be32>(gHeap, scale, kScaleValueAt) = s.ref;
        ScaleData d{};
        d.max = s.max;
        d.inc = s.max / 10;
        d.mult = 1;
        d.pixStart = s.start;
        d.pixEnd = s.end;
        if (!PutScaleData(gHeap, s.ref, d)) abort();
    }
    if (SetNumPlots(gHeap, graph, 1, 1) != mgNoErr) abort();
    const uint32 black = 0;
    std::memcpy(PlotArrayRecord(GraphPlotArray(gHeap, graph), 0) + PlotRecordLayout().lineColor, &black, 4);
    return graph;
}

void Setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        gPixmap = Pixmap(OpenPixmapPort(QB_APP_RESOURCE_FILE, kWidth, kHeight));
        XGCValues v{};
        v.foreground = DColorToXColor(0x000000);
        v.background = DColorToXColor(0xFFFFFF);
        gReferenceGC = XCreateGC(gDisplay, gPixmap, GCForeground | GCBackground, &v);
        CtlInstallServices();
        GraphInstallServices();
        gHeap = NewBenchPanelHeap(8192, &gDS);
        gChart = NewGraph(kStripChart, 64, kWindow - 1);
        gGraph = NewGraph(1, 2048, kWavePoints - 1);
        // The chart's history: the counters, then a ring of the capacity.
        gHistory = 4096;
        ObjField<be32>(gHeap, gChart, kGraphThirdValueAt) = gHistory;
        const int32 offset = AlignDatum(kDouble, 4);
        UHandle ring = DSNewHClr(offset + 8 * kCapacity);
        if (!ring) abort();
        std::memcpy(*ring, &kCapacity, 4);
        StoreHandleSlot(*gDS + gHistory + 12, ring);
        // The waveform and its points as the reference draws them.
        const int32 head = AlignDatum(kDouble, 4);
        UHandle wave = DSNewHClr(head + 8 * kWavePoints);
        if (!wave) abort();
        std::memcpy(*wave, &kWavePoints, 4);
        for (int32 i = 0; i < kWavePoints; i++) {
            const float64 y = Noise();
            std::memcpy(*wave + head + 8 * i, &y, 8);
            gWaveValues.push_back(y);
            gWavePoints.push_back(XPoint{short(1 + int64(i) * (kWidth - 2) / kWavePoints), short((kHeight - 1) - y * (kHeight - 2))});
        }
        StoreHandleSlot(gWave.data(), wave);
    });
}

void Append() {
    float64 v[kPerUpdate];
    for (float64 &x : v) x = Noise();
    VectorAccum(8, AlignDatum(kDouble, 4), v, kPerUpdate, reinterpret_cast<ChartHistory *>(*gDS + gHistory));
}

void StripProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        for (int32 u = 0; u < kUpdates; u++) {
            Append();
            StdGraphImmDrawOfType(gHeap, gChart, kDouble, nullptr, 0, 0, 4);
            XSync(gDisplay, False);
        }
    }
}

void StripReference(benchmark::State &state) {
    Setup();
    const int32 shift = (kWidth - 2) * kPerUpdate / kWindow;
    std::vector<XPoint> points(kPerUpdate + 1);
    for (auto _ : state) {
        for (int32 u = 0; u < kUpdates; u++) {
            XCopyArea(gDisplay, gPixmap, gPixmap, gReferenceGC, 1 + shift, 1, unsigned(kWidth - 2 - shift),
                      unsigned(kHeight - 2), 1, 1);
            XSetForeground(gDisplay, gReferenceGC, DColorToXColor(0xFFFFFF));
            XFillRectangle(gDisplay, gPixmap, gReferenceGC, kWidth - 1 - shift, 1, unsigned(shift), unsigned(kHeight - 2));
            XSetForeground(gDisplay, gReferenceGC, DColorToXColor(0x000000));
            for (int32 i = 0; i <= kPerUpdate; i++)
                points[size_t(i)] = XPoint{short(kWidth - 1 - shift + i * shift / kPerUpdate),
                                           short((kHeight - 1) - Noise() * (kHeight - 2))};
            XDrawLines(gDisplay, gPixmap, gReferenceGC, points.data(), int(points.size()), CoordModeOrigin);
            XSync(gDisplay, False);
        }
    }
}

void WaveProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        StdGraphImmDrawOfType(gHeap, gGraph, kDoubles, gWave.data(), 0, 0, 4);
        XSync(gDisplay, False);
    }
}

void WaveReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        XSetForeground(gDisplay, gReferenceGC, DColorToXColor(0xFFFFFF));
        XFillRectangle(gDisplay, gPixmap, gReferenceGC, 1, 1, kWidth - 2, kHeight - 2);
        XSetForeground(gDisplay, gReferenceGC, DColorToXColor(0x000000));
        XDrawLines(gDisplay, gPixmap, gReferenceGC, gWavePoints.data(), int(gWavePoints.size()), CoordModeOrigin);
        XSync(gDisplay, False);
    }
}

// The pixel row of a value of the graph's Y scale 0..1.
short WaveRow(float64 y) { return short((kHeight - 1) - y * (kHeight - 2)); }

void WaveColumnsReference(benchmark::State &state) {
    Setup();
    std::vector<XPoint> points;
    points.reserve(2 * kWidth);
    for (auto _ : state) {
        points.clear();
        int32 column = -1;
        float64 lo = 0, hi = 0;
        bool hiLast = false;
        auto flush = [&] {
            if (column < 0) return;
            const float64 first = hiLast ? lo : hi, second = hiLast ? hi : lo;
            points.push_back(XPoint{short(column), WaveRow(first)});
            if (second != first) points.push_back(XPoint{short(column), WaveRow(second)});
        };
        for (int32 i = 0; i < kWavePoints; i++) {
            const int32 c = int32(1 + int64(i) * (kWidth - 2) / kWavePoints);
            const float64 y = gWaveValues[size_t(i)];
            if (c != column) {
                flush();
                column = c;
                lo = hi = y;
                hiLast = true;
            } else if (y > hi) {
                hi = y;
                hiLast = true;
            } else if (y < lo) {
                lo = y;
                hiLast = false;
            }
        }
        flush();
        XSetForeground(gDisplay, gReferenceGC, DColorToXColor(0xFFFFFF));
        XFillRectangle(gDisplay, gPixmap, gReferenceGC, 1, 1, kWidth - 2, kHeight - 2);
        XSetForeground(gDisplay, gReferenceGC, DColorToXColor(0x000000));
        XDrawLines(gDisplay, gPixmap, gReferenceGC, points.data(), int(points.size()), CoordModeOrigin);
        XSync(gDisplay, False);
    }
}

}  // namespace

BENCHMARK(StripProject)->Name("chart/strip/project")->Unit(benchmark::kMillisecond);
BENCHMARK(StripReference)->Name("chart/strip/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(WaveProject)->Name("graph/waveform/project")->Unit(benchmark::kMillisecond);
BENCHMARK(WaveReference)->Name("graph/waveform/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(WaveProject)->Name("graph/waveform_columns/project")->Unit(benchmark::kMillisecond);
BENCHMARK(WaveColumnsReference)->Name("graph/waveform_columns/reference")->Unit(benchmark::kMillisecond);
