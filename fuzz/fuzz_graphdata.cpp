// Fuzz target of graph data. An input is a kind byte, a big-endian int16
// descriptor length, the descriptor, a big-endian int32 length of the
// flattened value, the value's bytes, then the look of the plots and the
// indices and pixels to ask for. A descriptor that passes the check and a
// value that reads back are wired to a graph of that kind in a panel heap of
// its own with X, Y and colour scales: the data is classified, every plot's
// points are read (FindMinMax over them), mapped into the graph's plot
// records and drawn with their fills and bars onto the recording drawable,
// and points are read by index and searched by pixel. Then the plot-area
// driver draws the value into the same drawable once for each update mode
// of the kind (a chart from a history ring whose capacity, row length,
// counters and values come from the input; intensity kinds with their
// colour table and bitmap), by value display and by window update, with
// autoscaling, redraw and overlap flags from the input. Cursor records of
// the graph's private data come from the input too (indices past the data,
// any flags and styles, names whose counts exceed their handles): they are
// hit, snapped, remapped, stepped and drawn. Whatever the shape,
// nothing may assert, read past a handle or answer an index outside the
// data. Built with libFuzzer under clang, replayed over the corpus by
// fuzz_replay.cpp.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controls/ctlservices.h"
#include "exec/panelrecords.h"
#include "fuzz/fuzzparts.h"
#include "fuzz/fuzzsupport.h"
#include "graphics/drawport.h"
#include "graphics/recorddraw.h"
#include "graphs/crsrsupp.h"
#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "graphs/graphservices.h"
#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/plotfields.h"
#include "graphs/plotsup4.h"
#include "graphs/plotsup2.h"
#include "graphs/plotsup3.h"
#include "graphs/plotsupp.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/objheap.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/chartaccum.h"
#include "types/dataspace.h"
#include "types/flatten.h"
#include "types/objlist.h"
#include "types/tdcheck.h"
#include "types/tdtable.h"
#include "types/typedesc.h"
#include "windows/wind.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;
constexpr int32 kMaxPlots = 16;
constexpr int64 kMaxDefaultBytes = 1 << 22;
// Where the graph's parts lie.
const StoredRect kPartBounds{0, 0, 200, 300};

// The window drawn in: outside the window list, with no X window, so that
// drawing goes to the recording drawable. Made once for the run.
WindHandle gDrawWindow;

// A scale part whose record (at ref of the data space) comes from the input.
int32 AddScale(ObjHeap heap, int32 graph, int32 id, int32 ref, FuzzInput &in) {
    const int32 scale = FuzzAddPart(heap, graph, kClassScale, id, 0, kPartBounds);
    if (!scale) return 0;
    ScaleData s{};
    s.min = in.Get<int16>();
    s.max = s.min + in.Get<int16>();
    s.pixStart = in.Get<int16>();
    s.pixEnd = in.Get<int16>();
    s.mapping = in.Get<uint8>() & 1;
    s.mult = (in.Get<uint8>() & 1) ? in.Get<int8>() : 1;
    s.off = in.Get<int8>();
    ObjField<be32>(heap, scale, kScaleValueAt) = ref;
    PutScaleData(heap, ref, s);
    return scale;
}

void CheckResult(int32 result, int32 plot, int32 point) {
    if (result < kPtFound || result > kPtPlotMoved) abort();
    if (plot < -1 || point < -1) abort();
}

// Reads, maps and draws every plot, then asks for points.
void Exercise(ObjHeap heap, int32 graph, int32 kind, ConstTDPtr td, const void *data, int32 x, int32 y,
              FuzzInput &in) {
    ConstTDPtr walked = td;
    const int32 code = GraphDataCode(heap, graph, &walked);
    if (code < kGDNone || code > kGDChartRows) abort();
    const int32 plots = std::min(GraphPlotCount(kind, code, td, data), kMaxPlots);
    if (plots < 0) abort();
    SetNumPlots(heap, graph, plots, 0);
    const PlotLayout &l = PlotRecordLayout();
    for (int32 k = 0; k < plots; k++) {
        PlotStride s;
        if (!GraphPlotStride(kind, code, td, data, k, &s)) continue;
        if (s.count < 0) abort();
        float64 min = 0, max = 0;
        int16 found = 0;
        if (s.count) FindMinMax(s.y, s.yStride, s.count, int16(s.yCode), &min, &max, &found, in.Get<uint8>() & 1);
        for (int32 i = 0; i < s.count; i += 1 + s.count / 8) {
            PlotStrideX(s, i);
            PlotStrideY(s, i);
        }
        uint8 *rec = PlotArrayRecord(GraphPlotArray(heap, graph), k);
        if (!rec) continue;
        SetPlotI16(rec, l.fillStyle, in.Get<int16>());
        SetPlotI16(rec, l.interp, int16(in.Get<uint8>() % 5));
        SetPlotI16(rec, l.pointStyle, int16(in.Get<uint8>() % 21));
        SetPlotI16(rec, l.lineWidth, int16(in.Get<uint8>() % 6));
        if (s.x) {
            MapXYPlot(heap, x, y, rec, s.x, s.y, s.xStride, s.yStride, s.count, int16(s.xCode), int16(s.yCode));
        } else if (s.count > 0) {
            int32 stride = 0;
            int16 xCode = 0;
            void *xs = CreateXPts(s.x0, s.dx, s.count, 0, &stride, &xCode);
            if (xs) MapWaveform(heap, x, y, rec, xs, s.y, stride, s.yStride, s.count, xCode, int16(s.yCode));
            ReleaseXPts(&xs);
        }
    }
    MarkFillTargets(GraphPlotArray(heap, graph));
    for (int32 k = 0; k < plots; k++) {
        // The record is found again each time: drawing may move handles.
        if (const uint8 *rec = PlotArrayRecord(GraphPlotArray(heap, graph), k))
            DrawFillPlot(rec, nullptr, nullptr, heap, graph, k);
        if (const uint8 *rec = PlotArrayRecord(GraphPlotArray(heap, graph), k)) DrawPlot(rec, nullptr, nullptr);
        Rect legend{0, 0, int16(in.Get<uint8>()), int16(in.Get<uint8>())};
        if (const uint8 *rec = PlotArrayRecord(GraphPlotArray(heap, graph), k))
            DrawFillPlot(rec, &legend, nullptr, heap, graph, k);
    }
    for (int32 n = 0; n < 4; n++) {
        const int32 k = in.Get<int16>(), i = in.Get<int16>();
        float64 vx, vy, vz;
        CheckResult(PlotIndexToPt(heap, graph, td, data, k, i, &vx, &vy, &vz), 0, 0);
        const Point pt{in.Get<int16>(), in.Get<int16>()};
        int32 plot = 0, point = 0;
        const int32 choice = in.Get<int8>();
        const int32 result = FindNearestPlotPt(heap, graph, td, data, pt, choice, &plot, &point, in.Get<uint8>() % 3);
        CheckResult(result, plot, point);
        // A point found lies inside the data.
        if (result != kPtNoPlots && result != kPtNoPoints && plot >= 0 && point >= 0 && code != kGDIntensity &&
            code != kGDIntensityChart) {
            PlotStride s;
            if (GraphPlotStride(kind, code, td, data, plot, &s) && point >= s.count) abort();
        }
    }
}

// Cursor records from the input, then every cursor operation on them.
void ExerciseCursors(ObjHeap heap, int32 graph, const void *data, FuzzInput &in) {
    ConstTDPtr td = nullptr;
    UPtr slot = GetCursorArrayPtr(heap, &td, ObjField<be32>(heap, graph, kGraphValueAt));
    if (!slot || !td) return;
    const int32 n = in.Get<uint8>() % 9;
    if (SetArraySizeFromTDPtr(ArrayElement(td), 1, slot, n) != mgNoErr) return;
    UHandle cursors = LoadHandleSlot(slot);
    if (!cursors) return;
    std::memcpy(*cursors, &n, 4);
    for (int32 i = 0; i < n; i++) {
        int32 count = 0;
        UPtr rec = GetFirstCursorPtr(heap, ObjField<be32>(heap, graph, kGraphValueAt), &count);
        if (!rec || i >= count) break;
        rec += i * CursorRecordSize();
        for (int32 f = 0; f < kCrsFieldCount; f++) {
            if (f == kCrsName) continue;
            UPtr at = rec + CursorFieldOffset(f);
            const int32 bytes = f + 1 < kCrsFieldCount ? CursorFieldOffset(f + 1) - CursorFieldOffset(f)
                                                       : CursorRecordSize() - CursorFieldOffset(f);
            for (int32 b = 0; b < bytes && b < 8; b++) at[b] = in.Get<uint8>();
        }
        // A name whose count may claim more than its handle holds.
        const int32 length = in.Get<uint8>() % 16, claimed = length + (in.Get<uint8>() & 1 ? in.Get<uint8>() : 0);
        if (UHandle name = DSNewHClr(4 + length)) {
            std::memcpy(*name, &claimed, 4);
            rec = GetFirstCursorPtr(heap, ObjField<be32>(heap, graph, kGraphValueAt), &count) + i * CursorRecordSize();
            StoreHandleSlot(rec + CursorFieldOffset(kCrsName), name);
        }
    }
    const Point at{in.Get<int16>(), in.Get<int16>()};
    uint32 flags = 0;
    const int32 hit = GCHitTest(heap, graph, at, 0, &flags);
    if (hit < -1 || hit >= n) abort();
    for (int32 i = 0; i < n; i++) {
        int32 count = 0;
        UPtr rec = GetFirstCursorPtr(heap, ObjField<be32>(heap, graph, kGraphValueAt), &count);
        if (!rec || i >= count) break;
        int32 snapped = 0, changed = 0;
        SnapToPlot(heap, graph, rec + i * CursorRecordSize(), &snapped, &at, 0, &changed);
    }
    RemapGraphCursors(heap, graph);
    RemapGraphMarkers(heap, graph, data, 1, 0);
    Point step{int16(in.Get<int8>()), int16(in.Get<int8>())};
    GCStepActiveCursors(heap, graph, 0, &step);
    DrawGraphCursors(heap, graph, in.Get<uint8>() % 8);
}

// The history ring of a chart: capacity slots (of rowLength elements of
// the wired element type for 2-D data), filled from the input, and the
// counters as the input says, however far they lie from the ring.
UHandle MakeRing(ConstTDPtr td, FuzzInput &in, int32 *capacityOut) {
    ConstTDPtr skipped = SkipTypeDefPtr(td);
    const bool array = TDTypeCode(skipped) == tdArray;
    const int32 dims = array ? ArrayDims(skipped) : 1;
    if (dims < 1 || dims > 2) return nullptr;
    ConstTDPtr element = array ? ArrayElement(skipped) : td;
    const int32 size = DataSize(element);
    const int32 capacity = in.Get<uint8>(), rowLength = dims == 2 ? in.Get<uint8>() % 9 : 1;
    const int32 offset = AlignDatum(element, 4 * dims);
    const int64 bytes = int64(offset) + int64(capacity) * rowLength * size;
    if (size <= 0 || bytes > (1 << 20)) return nullptr;
    UHandle ring = DSNewHClr(int32(bytes));
    if (!ring) return nullptr;
    // The capacity word may claim more than the handle holds.
    const int32 word = in.Get<uint8>() & 1 ? capacity + in.Get<uint8>() : capacity;
    std::memcpy(*ring, &word, 4);
    if (dims == 2) std::memcpy(*ring + 4, &rowLength, 4);
    for (int64 i = offset; i < bytes && in.More(); i += 1 + int64(bytes / 64)) (*ring)[i] = in.Get<uint8>();
    *capacityOut = capacity;
    return ring;
}

// The driver once per update mode of the kind.
void DrawAll(ObjHeap heap, int32 graph, int32 kind, ConstTDPtr td, const void *data, UPtr history, int32 area,
             FuzzInput &in) {
    std::vector<int32> kinds{kind};
    if (kind >= 101 && kind <= 103) kinds = {101, 102, 103};
    if (kind >= 104 && kind <= 106) kinds = {104, 105, 106};
    for (int32 k : kinds) {
        ObjField<be16>(heap, graph, kGraphKindAt) = int16(k);
        if (history) {
            ChartHistory h{};
            h.total = in.Get<uint8>() & 1 ? in.Get<int32>() : in.Get<uint8>();
            h.valid = in.Get<uint8>() & 1 ? in.Get<int32>() : in.Get<uint8>();
            h.writeIndex = in.Get<int8>();
            std::memcpy(history, &h, 12);
        }
        const uint32 flags = in.Get<uint32>() & (kGraphAutoscaleX | kGraphAutoscaleY | kGraphAutoscaleZ |
                                                  kGraphRedrawAll | kGraphRedrawPending | kGraphInteractiveChange |
                                                  kGraphSmoothUpdates | kGraphStackedPlots);
        ObjAt(heap, graph)->flags = flags;
        const uint8 look = in.Get<uint8>();
        ObjAt(heap, area)->flags = look & 1 ? kFPObjOverlapped : 0;
        ObjAt<CosmeticRec>(heap, area)->back = look & 2 ? kDColorNone : 0xFFFFFF;
        const int32 reply = StdGraphImmDrawOfType(heap, graph, td, data, (look >> 2) & 1, 0, look & 8 ? 1 : 4);
        if (reply & ~(16 | 0x20000)) abort();
    }
}

void RunOnce(FuzzInput &in) {
    const int32 kind = int16(in.Get<uint8>()) + (in.Get<uint8>() & 1 ? 100 : 0);
    const int32 tdLength = in.BE16();
    if (tdLength < 4 || in.at + size_t(tdLength) > in.size) return;
    std::vector<uint8> td(in.data + in.at, in.data + in.at + tdLength);
    in.at += size_t(tdLength);
    if (TDCheck(td.data(), tdLength) != mgNoErr || DataSize(td.data()) > kMaxDefaultBytes ||
        FuzzDefaultStorage(td.data()) > kMaxDefaultBytes) return;
    const int32 flatLength = in.BE32();
    if (flatLength < 0 || in.at + size_t(flatLength) > in.size) return;
    UHandle str = DSNewHandle(4 + flatLength);
    if (!str) return;
    std::memcpy(*str, &flatLength, 4);
    if (flatLength) std::memcpy(*str + 4, in.data + in.at, size_t(flatLength));
    in.at += size_t(flatLength);
    const int32 size = DataSize(td.data());
    std::vector<uint64> value(size_t(size) / 8 + 2, 0);
    UPtr data = reinterpret_cast<UPtr>(value.data());
    const MgErr read = UnFlattenQBStr(str, td.data(), data, 0);
    DSDisposeHandle(str);
    if (read != mgNoErr) {
        DeflateData(td.data(), data, data + size);
        return;
    }

    ObjHeap heap = NewObjHeap(2000, kPanelHeapKind, int32(sizeof(ObjHeapHdrExtension)), kClassObjHeapHdrExt);
    const int32 root = heap ? NewObject(heap, DPDescriptor(kClassFrontPanel)->instanceSize, kClassFrontPanel) : 0;
    const int32 privateSize = DataSize(gTDTable[41]);
    const int32 scalesAt = (64 + privateSize + 7) / 8 * 8;
    const int32 historyAt = scalesAt + 3 * kScaleRecordSize, intensityAt = historyAt + 16;
    UHandle ds = DSNewHClr(intensityAt + int32(sizeof(IntensityRec)));
    WindHandle window = gDrawWindow;
    if (root && ds && window) {
        ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root)->topObject = root;
        ObjAt<FrontPanelObj>(heap, root)->dataSpace = ds;
        const int32 graph = NewObject(heap, DPDescriptor(kClassGraph)->instanceSize, kClassGraph);
        if (graph) {
            ObjField<be16>(heap, graph, kGraphKindAt) = int16(kind);
            ObjField<be32>(heap, graph, kGraphValueAt) = 64;
            ObjAt(heap, graph)->flags = in.Get<uint8>() & 1 ? 0x80000 : 0;
            const int32 x = AddScale(heap, graph, kPartXScale, scalesAt, in);
            const int32 y = AddScale(heap, graph, kPartYScale, scalesAt + kScaleRecordSize, in);
            AddScale(heap, graph, kPartColourScale, scalesAt + 2 * kScaleRecordSize, in);
            FuzzAddPart(heap, graph, kClassCosmetic, kPartContent, 0, kPartBounds);
            const WindHandle savedWind = gCurWind;
            const Rect savedClip = gPort.clipRect;
            const ImageID savedImage = gPort.image;
            gCurWind = window;
            gPort.image = 0;
            gPort.clipRect = Rect{-32000, -32000, 32000, 32000};
            if (x && y) {
                DrawRecorder rec;
                RecordDrawSetAnswers(8, 0, in.Get<uint8>() & 1);
                Exercise(heap, graph, kind, td.data(), data, x, y, in);
                ExerciseCursors(heap, graph, data, in);
                // The plot area's rect and the history and intensity entries.
                const int32 area = FindPart(heap, graph, kPartContent, 0);
                if (area) ObjAt(heap, area)->bounds = StoredRect{10, 10, int16(10 + in.Get<uint8>()), int16(10 + in.Get<uint8>())};
                const bool chart = kind > 100 && kind < 200;
                int32 capacity = 0;
                UHandle ring = chart ? MakeRing(td.data(), in, &capacity) : nullptr;
                if (ring) {
                    ObjField<be32>(heap, graph, kGraphThirdValueAt) = historyAt;
                    StoreHandleSlot(*ds + historyAt + 12, ring);
                }
                const bool intensity = kind == 3 || kind == 4 || (kind >= 104 && kind <= 106);
                if (intensity) {
                    ObjField<be32>(heap, graph, kGraphSecondValueAt) = intensityAt;
                    IntensityRec *irec = reinterpret_cast<IntensityRec *>(*ds + intensityAt);
                    StoreHandleSlot(&irec->bitmap, DSNewHClr(8));
                    BuildColorTable(heap, graph);
                }
                if (area && (!chart || ring))
                    DrawAll(heap, graph, kind, td.data(), data, ring ? *ds + historyAt : nullptr, area, in);
                if (ring) DSDisposeHandle(LoadHandleSlot(*ds + historyAt + 12));
                if (intensity) {
                    IntensityRec *irec = reinterpret_cast<IntensityRec *>(*ds + intensityAt);
                    for (uint32 *slot : {&irec->bitmap, &irec->colorTable})
                        if (UHandle h = LoadHandleSlot(slot)) DSDisposeHandle(h);
                }
            }
            gCurWind = savedWind;
            gPort.clipRect = savedClip;
            gPort.image = savedImage;
            DeflateData(gTDTable[41], *ds + 64, *ds + 64 + privateSize);
        }
        ObjAt<FrontPanelObj>(heap, root)->dataSpace = nullptr;
    }
    if (ds) DSDisposeHandle(ds);
    if (heap) DisposeObjHeap(heap);
    DeflateData(td.data(), data, data + size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    DSHost host{};
    host.heapToDS = HeapToDS;
    DSSetHost(host);
    CtlInstallServices();
    GraphInstallServices();
    const Rect none{0, 0, 0, 0};
    static const uint8 kTitle[] = {5, 'g', 'r', 'a', 'p', 'h'};
    gDrawWindow = WCreate(kWStyleOutsideList, kTitle, nullptr, &none, 0, 0, 0);
    if (!gDrawWindow) FuzzRequire(mgErrMemFull, "the drawing window");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInput) return 0;
    FuzzInput in{data, size};
    RunOnce(in);
    return 0;
}
