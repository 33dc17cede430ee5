// Fuzz target of graph data: a type descriptor and a flattened value from
// the input, read by the type system, wired to every kind of graph and
// chart. The data code is taken; each numeric run goes through the
// autoscaling scan; waveforms, XY points, waveform clusters and chart
// points are mapped through two scales of a panel of their own into a plot
// whose look (interpolation, markers, fill style, width, flags) comes from
// the input; the plot is drawn into the recording drawable, plain, stamped
// and as a legend sample. Every mapped count must lie within its pixel
// arrays and every pixel within the mapped range. Seeds are the shapes
// graphs and charts are wired with: sines, dense waveforms with NaN,
// 64-bit values, waveform clusters, XY points and arrays, chart points and
// rows. Built with libFuzzer under clang, replayed over the corpus by
// fuzz_replay.cpp.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controls/ctlservices.h"
#include "exec/panelrecords.h"
#include "fuzz/fuzzsupport.h"
#include "graphics/recorddraw.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/plotsupp.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/scalemap.h"
#include "platform/objheap.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/flatten.h"
#include "types/tdtable.h"
#include "types/typesstartup.h"

namespace {

constexpr size_t kHead = 9;
constexpr int32 kMaxValueBytes = 1 << 16;
constexpr int64 kMaxDefaultBytes = 1 << 20;
constexpr int32 kXRecordAt = 64, kYRecordAt = 64 + kScaleRecordSize, kPrivateAt = 512, kDSSize = 4096;
constexpr int32 kGraphPrivateType = 41;
// The kinds of graphs and charts: XY, waveform (rows, columns, another),
// intensity, the chart modes, intensity charts.
constexpr int32 kKinds[] = {0, 1, 2, 7, 3, 4, 101, 102, 103, 104, 106, 201};

struct Look {
    int16 interp, pointStyle, fillStyle, width, flags;
    uint8 options;
};

// The pixel arrays of a plot record hold at least the mapped count, and
// each pixel lies in the mapped range or marks a missing point.
void CheckPlot(const uint8 *plot) {
    const PlotLayout &l = PlotRecordLayout();
    int32 mapped;
    std::memcpy(&mapped, plot + l.mapped, 4);
    if (mapped < 0) abort();
    for (int32 at : {l.xPixels, l.yPixels}) {
        UHandle h = LoadHandleSlot(plot + at);
        if (!h) {
            if (mapped) abort();
            continue;
        }
        int32 n;
        std::memcpy(&n, *h, 4);
        if (n < mapped || 4 + 2 * int64(n) > DSGetHandleSize(h)) abort();
        for (int32 i = 0; i < mapped; i++) {
            int16 px;
            std::memcpy(&px, *h + 4 + 2 * i, 2);
            if (px != kNoPixel && (px < -kScalePixelLimit || px > kScalePixelLimit)) abort();
        }
    }
}

void Draw(uint8 *plot, const Look &look) {
    CheckPlot(plot);
    QBDrawable *previous = RecordDrawBegin(0);
    DrawPlot(plot, nullptr, nullptr);
    Rect stamp{0, 0, 300, 300};
    if (look.options & 1) DrawPlot(plot, nullptr, &stamp);
    Rect legend{10, 10, int16(20 + look.options % 64), int16(10 + look.options)};
    DrawPlot(plot, &legend, nullptr);
    RecordDrawEnd(previous);
}

void FreePixels(uint8 *plot) {
    const PlotLayout &l = PlotRecordLayout();
    for (int32 at : {l.xPixels, l.yPixels}) {
        if (UHandle h = LoadHandleSlot(plot + at)) DSDisposeHandle(h);
        StoreHandleSlot(plot + at, nullptr);
    }
    std::memset(plot + l.mapped, 0, 4);
}

// A plot record outside the graph, with the input's look.
struct LoosePlot {
    explicit LoosePlot(const Look &look) : words(size_t(PlotRecordLayout().size / 8 + 1)) {
        const PlotLayout &l = PlotRecordLayout();
        const uint32 colour = look.options & 2 ? kDColorNone : 0xFF0000;
        std::memcpy(rec() + l.lineColor, &colour, 4);
        const uint32 fill = 0x00FF00;
        std::memcpy(rec() + l.fillColor, &fill, 4);
        std::memcpy(rec() + l.interp, &look.interp, 2);
        std::memcpy(rec() + l.pointStyle, &look.pointStyle, 2);
        std::memcpy(rec() + l.fillStyle, &look.fillStyle, 2);
        std::memcpy(rec() + l.lineWidth, &look.width, 2);
        std::memcpy(rec() + l.flags, &look.flags, 2);
    }
    ~LoosePlot() { FreePixels(rec()); }
    uint8 *rec() { return reinterpret_cast<uint8 *>(words.data()); }
    std::vector<uint64> words;
};

// The elements of an array value; none for a null handle or sizes the
// handle does not hold.
struct Elements {
    const uint8 *first = nullptr;
    int32 size = 0, count = 0, dims[2] = {0, 0};
    int16 code = 0;
};

Elements View(ConstTDPtr td, const uint8 *slot) {
    Elements e;
    td = SkipTypeDefPtr(td);
    if (TDTypeCode(td) != tdArray) return e;
    const int32 n = ArrayDims(td);
    UHandle h = LoadHandleSlot(slot);
    if (n < 1 || n > 2 || !h || DSGetHandleSize(h) < 4 * n) return e;
    std::memcpy(e.dims, *h, size_t(4 * n));
    if (n == 1) e.dims[1] = 1;
    ConstTDPtr elt = ArrayElement(td);
    const int32 count = NArrayElts(n, reinterpret_cast<const int32 *>(*h));
    const int32 head = AlignDatum(elt, 4 * n), size = DataSize(elt);
    if (count < 0 || int64(head) + int64(count) * size > DSGetHandleSize(h)) return e;
    e.first = *h + head;
    e.size = size;
    e.count = count;
    e.code = int16(TDTypeCode(SkipTypeDefPtr(elt)));
    return e;
}

bool Plain(int16 code) { return (code >= tdInt8 && code <= tdFloatExt) || (code >= tdUnitFloat32 && code <= tdUnitFloatExt); }
int16 PlainCode(int16 code) { return int16(code >= tdUnitFloat32 ? code & ~0x10 : code); }

void Scan(const uint8 *first, int32 stride, int32 count, int16 code) {
    if (!Plain(code)) return;
    float64 lo = 0, hi = 0;
    int16 found = 0;
    for (int32 positive : {0, 1}) FindMinMax(first, stride, count, PlainCode(code), &lo, &hi, &found, positive);
}

// A waveform of count values at y: its window, X values and mapping.
void Waveform(ObjHeap heap, int32 xs, int32 ys, const Look &look, const uint8 *y, int32 stride, int32 count,
              int16 code) {
    LoosePlot plot(look);
    float64 x0 = 0;
    int32 n = count;
    const int32 first = NumOfXAxisPts(heap, xs, &x0, &n, 1);
    if (first < 0 || n < 0 || first + n > count) abort();
    int32 xStride = 0;
    int16 xCode = 0;
    void *x = n > 0 ? CreateXPts(x0, 1, n, 1, &xStride, &xCode) : nullptr;
    MapWaveform(heap, xs, ys, plot.rec(), x, y ? y + int64(first) * stride : nullptr, xStride, stride, n, xCode,
                code);
    ReleaseXPts(&x);
    Draw(plot.rec(), look);
}

void XY(ObjHeap heap, int32 xs, int32 ys, const Look &look, const uint8 *x, const uint8 *y, int32 xStride,
        int32 yStride, int32 count, int16 xCode, int16 yCode) {
    LoosePlot plot(look);
    MapXYPlot(heap, xs, ys, plot.rec(), x, y, xStride, yStride, count, xCode, yCode);
    Draw(plot.rec(), look);
}

void Chart(ObjHeap heap, int32 graph, int32 xs, int32 ys, const Look &look, const uint8 *first, int32 stride,
           int32 count, int16 code) {
    LoosePlot plot(look);
    int32 pixels = 0, changed = 0;
    float64 value = 0;
    // The whole ring, then a few points at a write index from the look.
    DeciMapChart(heap, graph, xs, ys, plot.rec(), count, count, 0, first, stride, &pixels, &value, 1, code, &changed);
    DeciMapChart(heap, graph, xs, ys, plot.rec(), count, std::min(count, 3), look.flags * 7, first, stride, &pixels,
                 &value, 1, code, &changed);
    Draw(plot.rec(), look);
}

// The member offsets of a cluster value.
int32 MemberAt(ConstTDPtr cluster, int32 i) {
    cluster = SkipTypeDefPtr(cluster);
    int32 off = 0;
    for (int32 k = 0; k <= i; k++) {
        ConstTDPtr m = NthTDPtr(cluster, k);
        off = AlignDatum(m, off);
        if (k == i) return off;
        off += DataSize(m);
    }
    return off;
}

void Wire(ObjHeap heap, int32 graph, int32 xs, int32 ys, int32 kind, ConstTDPtr type, const uint8 *value,
          const Look &look) {
    ObjField<be16>(heap, graph, kGraphKindAt) = int16(kind);
    ConstTDPtr td = type;
    const int32 code = GraphKindDataCode(kind, &td);
    if (code < 0 || code > 18) abort();
    switch (code) {
    case kGDChartPoint:
        Chart(heap, graph, xs, ys, look, value, 0, 1, int16(TDTypeCode(SkipTypeDefPtr(type))));
        break;
    case kGDChartPoints: {
        ConstTDPtr c = SkipTypeDefPtr(type);
        for (int32 i = 0; i < TDReadI16(c, 4); i++)
            Chart(heap, graph, xs, ys, look, value + MemberAt(c, i), 0, 1, int16(TDTypeCode(SkipTypeDefPtr(NthTDPtr(c, i)))));
        break;
    }
    case kGDWaveform:
    case kGDChartRun: {
        const Elements e = View(type, value);
        Scan(e.first, e.size, e.count, e.code);
        if (code == kGDWaveform)
            Waveform(heap, xs, ys, look, e.first, e.size, e.count, e.code);
        else if (e.count > 0)
            Chart(heap, graph, xs, ys, look, e.first, e.size, e.count, e.code);
        break;
    }
    case kGDWaveform2D:
    case kGDChartRows:
    case kGDIntensity:
    case kGDIntensityChart: {
        const Elements e = View(type, value);
        Scan(e.first, e.size, e.count, e.code);
        for (int32 r = 0; r < e.dims[0] && r < 8 && e.count > 0; r++)
            Waveform(heap, xs, ys, look, e.first + int64(r) * e.dims[1] * e.size, e.size, e.dims[1], e.code);
        break;
    }
    case kGDChartRuns:
    case kGDXYPoints: {
        const Elements e = View(type, value);
        ConstTDPtr c = SkipTypeDefPtr(ArrayElement(SkipTypeDefPtr(type)));
        const int32 members = TDReadI16(c, 4);
        if (code == kGDXYPoints && members == 2 && e.count > 0) {
            XY(heap, xs, ys, look, e.first + MemberAt(c, 0), e.first + MemberAt(c, 1), e.size, e.size, e.count,
               int16(TDTypeCode(SkipTypeDefPtr(NthTDPtr(c, 0)))), int16(TDTypeCode(SkipTypeDefPtr(NthTDPtr(c, 1)))));
        }
        for (int32 i = 0; i < members && e.count > 0; i++) {
            const int16 mc = int16(TDTypeCode(SkipTypeDefPtr(NthTDPtr(c, i))));
            Scan(e.first + MemberAt(c, i), e.size, e.count, mc);
            if (code == kGDChartRuns) Chart(heap, graph, xs, ys, look, e.first + MemberAt(c, i), e.size, e.count, mc);
        }
        break;
    }
    case kGDXYArrays: {
        ConstTDPtr c = SkipTypeDefPtr(type);
        const Elements ex = View(NthTDPtr(c, 0), value + MemberAt(c, 0));
        const Elements ey = View(NthTDPtr(c, 1), value + MemberAt(c, 1));
        XY(heap, xs, ys, look, ex.first, ey.first, ex.size, ey.size, std::min(ex.count, ey.count), ex.code, ey.code);
        break;
    }
    case kGDWaveformCluster:
    case kGDWaveformClusters:
    case kGDWaveformClusterRagged:
    case kGDWaveformCluster2D: {
        const int32 xl[] = {1, xs}, yl[] = {1, ys};
        int32 changed = 0, has = 0;
        DoWaveFormPlot(heap, graph, xl, yl, td, value, code, look.options & 4 ? 0x600000u : 0u, look.width & 3,
                       &changed, kind, &has);
        const uint8 *plots = GraphPlots(heap, graph);
        int32 n = 0;
        if (plots) std::memcpy(&n, plots, 4);
        for (int32 i = 0; i < n; i++) {
            uint8 *plot = GraphPlots(heap, graph) + 4 + int64(i) * PlotRecordLayout().size;
            Draw(plot, look);
        }
        break;
    }
    default: break;
    }
}

void PutScale(UHandle ds, int32 at, float64 min, float64 max, int16 pixStart, int16 pixEnd, int16 mapping) {
    ScaleData s{};
    s.min = min;
    s.max = max;
    s.pixStart = pixStart;
    s.pixEnd = pixEnd;
    s.mapping = mapping;
    s.mult = 1;
    s.inc = (max - min) / 5;
    s.start = min;
    std::memcpy(*ds + at, &s, sizeof s);
}

void Run(const Look &look, ConstTDPtr type, const uint8 *value) {
    ObjHeap heap = NewObjHeap(2000, kPanelHeapKind, int32(sizeof(ObjHeapHdrExtension)), kClassObjHeapHdrExt);
    if (!heap) return;
    const int32 root = NewObject(heap, DPDescriptor(kClassFrontPanel)->instanceSize, kClassFrontPanel);
    UHandle ds = DSNewHClr(kDSSize);
    const int32 xs = NewObject(heap, DPDescriptor(kClassScale)->instanceSize, kClassScale);
    const int32 ys = NewObject(heap, DPDescriptor(kClassScale)->instanceSize, kClassScale);
    const int32 graph = NewObject(heap, DPDescriptor(kClassGraph)->instanceSize, kClassGraph);
    if (root && ds && xs && ys && graph) {
        ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root)->topObject = root;
        ObjAt<FrontPanelObj>(heap, root)->dataSpace = ds;
        ObjField<be32>(heap, xs, kScaleValueAt) = kXRecordAt;
        ObjField<be32>(heap, ys, kScaleValueAt) = kYRecordAt;
        ObjField<be32>(heap, graph, kGraphValueAt) = kPrivateAt;
        for (int32 kind : kKinds) {
            // A few hundred pixels for ten units of X (dense data from 3000
            // points), a linear or logarithmic Y.
            PutScale(ds, kXRecordAt, look.options & 8 ? 10 : 0, look.options & 8 ? 0 : 10, 0, 300, 0);
            PutScale(ds, kYRecordAt, look.options & 16 ? 0.1 : -1, 1000, 200, 0, look.options & 16 ? 1 : 0);
            Wire(heap, graph, xs, ys, kind, type, value, look);
        }
        SetNumPlots(heap, graph, 0, 0);
        if (UHandle plots = LoadHandleSlot(*ds + kPrivateAt)) DSDisposeHandle(plots);
        ObjAt<FrontPanelObj>(heap, root)->dataSpace = nullptr;
    }
    if (ds) DSDisposeHandle(ds);
    DisposeObjHeap(heap);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    FuzzRequire(InitTypes(), "type layer start-up");
    DSHost host{};
    host.heapToDS = HeapToDS;
    DSSetHost(host);
    CtlInstallServices();
    GraphInstallServices();
    if (kPrivateAt + DataSize(gTDTable[kGraphPrivateType]) > kDSSize) abort();
    return 0;
}

// Input: interpolation, point style, fill style (two bytes), line width,
// plot flags, options (bit 0 stamped markers, 1 transparent lines, 2
// autoscaling, 3 a reversed X scale, 4 a logarithmic Y scale; the legend's
// size), a big-endian descriptor length, the descriptor and the flattened
// value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kHead || size > (1 << 20)) return 0;
    Look look{int16(int8(data[0])), int16(int8(data[1])), int16(data[2] << 8 | data[3]), int16(int8(data[4])),
              int16(int8(data[5])), 0};
    look.options = data[6];
    const size_t tdLength = size_t(data[7]) << 8 | data[8];
    if (tdLength > size - kHead) return 0;
    // Copies of exactly their size, so that any read past them is caught.
    std::vector<uint8> td(data + kHead, data + kHead + tdLength);
    std::vector<uint8> flat(data + kHead + tdLength, data + size);
    if (TDCheck(td.empty() ? nullptr : td.data(), int32(td.size())) != mgNoErr) return 0;
    td.resize(size_t(TDSize(td.data())));
    if (DataSize(td.data()) > kMaxValueBytes || FuzzDefaultStorage(td.data()) > kMaxDefaultBytes) return 0;
    std::vector<uint8> store(size_t(DataSize(td.data())) + 16, 0);
    UPtr value = store.data() + 8;
    if (InflateDefData(td.data(), value) != mgNoErr) {
        DeflateData(td.data(), value, value + DataSize(td.data()));
        return 0;
    }
    // The value read from the flattened bytes, or the default when they do
    // not read.
    if (UHandle h = AZNewHandle(int32(flat.size()))) {
        if (!flat.empty()) std::memcpy(*h, flat.data(), flat.size());
        UnFlatten(h, 0, td.data(), value, int32(flat.size()), 0);
        AZDisposeHandle(h);
    }
    Run(look, td.data(), value);
    DeflateData(td.data(), value, value + DataSize(td.data()));
    return 0;
}
