// The plot-area driver: StdGraphImmDraw's set-up (plot rect, draw flags,
// scale lists, chart pixmap), its branches for graphs, intensity graphs,
// charts and intensity charts, and the finish step that hands the painting
// to EraseAndDrawData; MapCellRange and WrapChartPlots. Called by the
// graph's Draw, DisplayVal and Blink methods.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "controls/attr.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "graphs/crsrsupp.h"
#include "graphs/graph.h"
#include "graphs/graphpens.h"
#include "graphs/graphservices.h"
#include "graphs/graphsettings.h"
#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/plotfields.h"
#include "graphs/plotsup2.h"
#include "graphs/plotsup3.h"
#include "graphs/plotsupp.h"
#include "graphs/scalelimits.h"
#include "graphs/scalesup.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "objects/transact.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/chartaccum.h"
#include "types/dataspace.h"
#include "types/tdtable.h"
#include "types/typedesc.h"
#include "windows/windupdate.h"

// Consumed by DrawChartData for charts that are not strip charts: when it is non-zero and the
// mapping asked for no scroll of its own, both X limits go up by one whole width and that counts
// as the scroll. It is set back to 0 there, so one setting moves the window once at most.
int32 gGraphBackedUp = 0;

namespace {

// Reply bit saying that painting is left to a window update. Outside an update the driver turns it
// into kGraphRedrawPending, which the next drawing reads to tell work put off from a plain
// repaint.
constexpr int32 kReplyUpdate = 0x20000;

int32 KindOf(ObjHeap heap, int32 graph) { return int16(ObjField<be16>(heap, graph, kGraphKindAt)); }
uint32 FlagsOf(ObjHeap heap, int32 object) { return ObjAt(heap, object)->flags; }
void ClearObjFlag(ObjHeap heap, int32 object, uint32 flag) { ObjAt(heap, object)->flags = FlagsOf(heap, object) & ~flag; }
uint32 FillOf(ObjHeap heap, int32 area) { return uint32(int32(ObjAt<CosmeticRec>(heap, area)->back)); }
// These kind tests pair a plain chart with its intensity form, so the branches for both can share
// the scrolling rules.
bool IsStrip(int32 kind) { return kind == kStripChart || kind == kStripIntensityChart; }
bool IsSweep(int32 kind) { return kind == kSweepChart || kind == kSweepIntensityChart; }
bool IsScope(int32 kind) { return kind == kScopeChart || kind == kScopeIntensityChart; }
// Right and bottom are exclusive, so a rectangle with equal edges already counts as empty.
bool EmptyRect(const Rect &r) { return r.right <= r.left || r.bottom <= r.top; }

// A list of scale parts indexed by partOrd: entry 0 the count, then the
// scales (0 where an index has none), the form the mapping routines take.
// Short lists live inside the object.
class ScaleList {
public:
    // Works in two passes over the parts: the first finds the highest partOrd among parts of this
    // ID, the second puts the parts into their slots. Scales with partOrd 0 and 2 give {3, scale0,
    // 0, scale2}. The result is false only when a long list gets no memory; a graph without such
    // scales gives a count of 0 and true.
    bool Build(ObjHeap heap, int32 graph, int32 partID) {
        int32 count = 0;
        const int32 parts = ObjAt(heap, graph)->parts;
        for (int32 i = 0; i < ListCount(heap, parts); i++) {
            const int32 part = ListEntry(heap, parts, i);
            if (int16(ObjAt(heap, part)->partID) == partID)
                count = std::max(count, int32(int16(ObjAt(heap, part)->partOrd)) + 1);
        }
        // The eight inline entries hold the count and up to seven scales; an eighth scale moves
        // the list to the heap.
        if (count + 1 > int32(sizeof inline_ / sizeof inline_[0])) {
            heap_ = reinterpret_cast<int32 *>(DSNewPClr(4 * (count + 1)));
            if (!heap_) return false;
            list_ = heap_;
        } else {
            std::fill(std::begin(inline_), std::end(inline_), 0);
            list_ = inline_;
        }
        list_[0] = count;
        for (int32 i = 0; i < ListCount(heap, parts); i++) {
            const int32 part = ListEntry(heap, parts, i);
            const int32 ord = int16(ObjAt(heap, part)->partOrd);
            // Zero marks a free slot, which is why both kinds of storage must start out zeroed. Of
            // two parts with the same partOrd the one earlier in the parts list wins, and a
            // negative partOrd is left out because it would land on the count or before the array.
            if (int16(ObjAt(heap, part)->partID) == partID && ord >= 0 && !list_[1 + ord]) list_[1 + ord] = part;
        }
        return true;
    }
    ~ScaleList() {
        if (heap_) DSDisposePtr(reinterpret_cast<UPtr>(heap_));
    }
    const int32 *List() const { return list_; }
    int32 Count() const { return list_[0]; }
    // An index out of range and a gap in the list both answer 0, so callers can use a scale number
    // read from a plot record directly and test the result once.
    int32 At(int32 i) const { return i >= 0 && i < list_[0] ? list_[1 + i] : 0; }

private:
    int32 inline_[8]{};
    int32 *heap_ = nullptr;
    // For a short list this points into the object itself. A copied ScaleList would still point at
    // the first one's entries, so a Drawing has to be passed by reference.
    int32 *list_ = inline_;
};

// Part 0 stands for no scale and answers false before the heap is looked at. Take the data again
// after anything that may change the limits: the ScaleData is a copy.
bool ScaleOf(ObjHeap heap, int32 scale, ScaleData *s) {
    return scale && GetScaleData(heap, ScaleDataRef(heap, scale), s);
}
int16 PixelOfIndex(const ScaleData &s, int32 v) {
    int16 p = 0;
    ScaleDataMap(s, tdInt32, &v, 0, 1, &p, 2);
    return p;
}
int16 PixelOfValue(const ScaleData &s, float64 v) {
    int16 p = 0;
    ScaleDataMap(s, tdFloat64, &v, 0, 1, &p, 2);
    return p;
}
// Inverse of the two mappings above. The answer may fall between two points and need not be
// finite, so callers round it down and test std::isfinite before turning it into an index.
float64 ValueOfPixel(const ScaleData &s, int16 p) {
    float64 v = 0;
    ScaleDataInvMap(s, tdFloat64, &p, 2, 1, &v, 8);
    return v;
}

// The plot records of the graph, found afresh (the data space may move).
UHandle Plots(ObjHeap heap, int32 graph) { return GraphPlotArray(heap, graph); }
// A negative count becomes 0, so loops over the records simply do not run when there is no plot
// array.
int32 PlotCountOf(ObjHeap heap, int32 graph) { return std::max(PlotArrayCount(Plots(heap, graph)), 0); }
uint8 *PlotAt(ObjHeap heap, int32 graph, int32 k) { return PlotArrayRecord(Plots(heap, graph), k); }
int32 MappedOf(const uint8 *rec) { return rec ? PlotI32(rec, PlotRecordLayout().mapped) : 0; }
// Changes the number of valid points and leaves the pixel arrays alone. WrapChartPlots relies on
// this: it lowers the count for one painting and then puts the old count back.
void SetMapped(uint8 *rec, int32 n) {
    if (rec) std::memcpy(rec + PlotRecordLayout().mapped, &n, 4);
}
// Drops the points but keeps the records, and with them the styles stored there.
void EmptyAllPlots(ObjHeap heap, int32 graph) {
    for (int32 k = 0; k < PlotCountOf(heap, graph); k++) SetMapped(PlotAt(heap, graph, k), 0);
}
// The plot's X pixel array for writing, with the number of points both
// arrays hold.
int16 *XPixelsOf(uint8 *rec, int32 *count) {
    const int16 *x = nullptr, *y = nullptr;
    *count = 0;
    if (!rec || !PlotPixels(rec, &x, &y, count)) return nullptr;
    return const_cast<int16 *>(x);
}
// A positive shift moves points left, as a scrolling chart does: with by = 10 pixel 50 becomes 40,
// with by = -10 it becomes 60. Gap markers stay as they are, since a shifted kNoPixel would turn
// into a real point, and results are held to the scale's pixel limits so that they fit 16 bits.
void ShiftPlotX(uint8 *rec, int32 from, int32 by) {
    int32 n = 0;
    int16 *x = XPixelsOf(rec, &n);
    for (int32 i = from; x && i < n; i++)
        if (x[i] != kNoPixel) x[i] = int16(std::clamp(x[i] - by, -int32(kScalePixelLimit), int32(kScalePixelLimit)));
}

// Everything one drawing decides, handed from the set-up to a branch and
// from the branch to the finish step.
struct Drawing {
    ObjHeap heap = nullptr;
    int32 graph = 0, kind = 0, plotArea = 0, drawMode = 0;
    const void *value = nullptr;
    ConstTDPtr wired = nullptr;  // the control's type
    bool fromUpdate = false, redrawAllOnEntry = false;
    // The inner rectangle lies one pixel inside plotRect. The erase rectangle starts equal to it,
    // and the chart branches narrow it to the part that has to be painted again.
    Rect plotRect{}, inner{}, eraseRect{};
    int32 areaCount = 0, minPlots = 0, drawFlags = 0;
    ScaleList xs, ys;
    int32 colorScale = 0;
    // The graph's autoscale flags, taken as 0 in an update that only repaints.
    uint32 autoBits = 0;
    // With scrollRect a strip chart moves the pixels on the screen instead of scrolling through
    // the pixmap. With advance the X window may follow new points; a full redraw, a plain repaint
    // and an interactive change turn it off. scalesChanged collects limit changes and also stands
    // for a full redraw in the chart branches.
    bool scrollRect = false, advance = true, scalesChanged = false;
    // The same scroll in two units: pixels for moving picture and points, scale units for moving
    // the limits in ApplyScroll.
    int32 scrollPixels = 0;
    float64 scrollValue = 0;
    // Choices of the finish step, which become kED flags for EraseAndDrawData. Setting skipPaint
    // leaves that call out, for a branch that has already painted the picture itself.
    bool erase = true, drawPlots = false, copyPixmap = false, skipPaint = false;
    int32 reply = 0;
    // The target shows nothing (DDrawsNowhere) and this is no window update.
    bool nowhere = false;
    // A chart drawn nowhere without advancing decides what it would, but
    // maps and paints nothing.
    bool paintNothing = false;
    // Where a chart drawn nowhere would have mapped plot 0: the X pixels of
    // its first and last point, when it has points.
    bool plot0Mapped = false;
    int16 plot0First = 0, plot0Last = 0;

    bool Transparent() const { return (drawFlags & kEDTransparent) != 0; }
    bool Covered() const { return (drawFlags & kEDCovered) != 0; }
};

// Can set the flag but not clear it, so a scale that stayed put does not hide an earlier scale's
// change.
void NoteChange(Drawing &d, int32 changed) {
    if (changed) d.scalesChanged = true;
}

// Opens the chart pixmap, fills it back to the plot areas' look, closes it.
void ErasePixmap(ObjHeap heap, int32 graph, ImageID pixmap) {
    IPortSave save{};
    IOpen(pixmap, &save);
    EraseChartPixmap(heap, graph, nullptr, nullptr, 1);
    IClose(pixmap, &save);
}

// The chart pixmap is made while drawing goes to pixels of a window and
// either smooth updates apply to an opaque, uncovered plot area or a strip
// chart scrolls through it; otherwise a pixmap held is released. A pixmap of
// another depth or size than the window and plot rect is made again and
// the graph then redraws all.
void DecideChartPixmap(Drawing &d) {
    ObjHeap heap = d.heap;
    const int32 graph = d.graph;
    const bool pixels = gCurWind && DIsBitmap();
    const bool smooth = gGraphSettings.offscreenUpdates() || (FlagsOf(heap, graph) & kGraphSmoothUpdates);
    // Smooth updates need an opaque and uncovered plot area. The strip chart's clause is looser
    // and accepts a covered one, while a transparent plot area gets no pixmap by either clause.
    const bool want = pixels && !EmptyRect(d.plotRect) &&
                      ((smooth && !(d.drawFlags & (kEDTransparent | kEDCovered))) ||
                       (IsStrip(d.kind) && !d.scrollRect && !d.Transparent()));
    ImageID pixmap = ImageID(ObjField<be32>(heap, graph, kGraphImageAt));
    if (pixmap && want) {
        Rect r{};
        IGetRect(pixmap, &r);
        if (IGetDepth(pixmap) != DGetDepth() || r.right - r.left != d.plotRect.right - d.plotRect.left ||
            r.bottom - r.top != d.plotRect.bottom - d.plotRect.top) {
            IRelease(pixmap);
            pixmap = 0;
            // Cleared together with the release, so that a failed creation further down leaves no
            // ID of a pixmap that is gone.
            ObjField<be32>(heap, graph, kGraphImageAt) = 0;
            SetObjFlag(heap, graph, kGraphRedrawAll);
        }
    }
    if (!want) {
        if (pixmap) IRelease(pixmap);
        ObjField<be32>(heap, graph, kGraphImageAt) = 0;
        return;
    }
    // A pixmap that got this far has the right depth and size, and it keeps its picture and strip
    // offset.
    if (pixmap) return;
    if (ICreatePixmap(gCurWind, &d.plotRect, 0, &pixmap) != mgNoErr || !pixmap) {
        DBPrintf("couldn't create pixmap of bnds %R", &d.plotRect);
        // The graph's field holds 0 at this point, and drawing goes on without a pixmap.
        return;
    }
    ObjField<be32>(heap, graph, kGraphImageAt) = int32(pixmap);
    // The strip offset is where the scrolled picture starts in the pixmap, so it begins again at 0
    // with each new pixmap.
    ObjField<be32>(heap, graph, kGraphStripOffsetAt) = 0;
    const int32 k = d.kind;
    // The range test relies on the intensity chart kinds having neighbouring values with sweep
    // first and strip last. Kinds 3 and 4 are the two that DrawIntensityGraph accepts.
    if ((k >= kSweepIntensityChart && k <= kStripIntensityChart) || k == kStripChart || k == 3 || k == 4)
        ErasePixmap(heap, graph, pixmap);
    // A new pixmap holds none of the chart's old picture.
    if (GraphIsChart(heap, graph)) SetObjFlag(heap, graph, kGraphRedrawAll);
}

// ---- Graphs: waveforms and XY data ----

// The plot count a graph's data is drawn with at least: the drawing's
// minimum, and the records the graph already has. Data of fewer plots (the
// empty value the panel is drawn with before its VI first writes among
// them) maps the records beyond it empty but keeps them, with the styles
// and colours stored with the graph.
int32 GraphMinPlots(const Drawing &d) { return std::max(d.minPlots, PlotCountOf(d.heap, d.graph)); }

// Sizes the plot records, then autoscales X, then Y, then maps each plot to pixels. The order
// matters: the Y scan looks at the points that lie on the X scale, so X needs its final limits
// first, and the mapping needs both. Only a failure to size the records is returned; a plot that
// could not be mapped is noted in d.reply and the others are still drawn.
int32 DrawGraphData(Drawing &d, int32 code, ConstTDPtr td) {
    ObjHeap heap = d.heap;
    const int32 graph = d.graph;
    const int32 plots = GraphPlotCount(d.kind, code, td, d.value);
    if (SetNumPlots(heap, graph, plots, GraphMinPlots(d)) != mgNoErr) return kReplyMemFull;
    const PlotLayout &l = PlotRecordLayout();
    // Relies on the XY codes lying side by side, from kGDXYPoints to kGDXYArrayPlots.
    const bool xy = code >= kGDXYPoints && code <= kGDXYArrayPlots;
    auto strideOf = [&](int32 k, PlotStride *s) { return GraphPlotStride(d.kind, code, td, d.value, k, s); };
    // Clearing bit 0x10 turns a float code with a unit into the plain float code, which lets the
    // range test and FindMinMax handle both alike.
    auto plain = [](int32 c) { return int16(c >= tdUnitFloat32 && c <= tdUnitFloatExt ? c & ~0x10 : c); };
    auto numeric = [&](int32 c) { return plain(c) >= tdInt8 && plain(c) <= tdFloatExt; };

    if (d.autoBits & kGraphAutoscaleX) {
        for (int32 s = 0; s < d.xs.Count(); s++) {
            ScaleData sd;
            if (!ScaleOf(heap, d.xs.At(s), &sd)) continue;
            float64 lo = 0, hi = 0;
            int16 found = 0;
            for (int32 k = 0; k < plots; k++) {
                const uint8 *rec = PlotAt(heap, graph, k);
                PlotStride ps;
                // A plot names its scale by number, so each scale scans the records for its own
                // plots. Plots without data do not influence the limits.
                if (!rec || PlotI16(rec, l.xScale) != s || !strideOf(k, &ps) || ps.count <= 0) continue;
                if (xy) {
                    if (numeric(ps.xCode))
                        FindMinMax(ps.x, ps.xStride, ps.count, plain(ps.xCode), &lo, &hi, &found, sd.mapping != 0);
                } else {
                    // Without X values the limits run over the point numbers: plots of 100 and 250
                    // points on one scale give 0 to 249. The found flag tells the first plot,
                    // which sets the limits, from later ones, which can only widen them.
                    const float64 n = ps.count - 1;
                    lo = found ? std::fmin(lo, 0.0) : 0;
                    hi = found ? std::fmax(hi, n) : n;
                    found = 1;
                }
            }
            int32 changed = 0;
            // A scale to which no plot contributed keeps its limits.
            if (found) SetScaleLimits(heap, d.xs.At(s), lo, hi, 0, 0, &changed);
            NoteChange(d, changed);
        }
    }
    if (d.autoBits & kGraphAutoscaleY) {
        for (int32 s = 0; s < d.ys.Count(); s++) {
            ScaleData sd;
            if (!ScaleOf(heap, d.ys.At(s), &sd)) continue;
            float64 lo = 0, hi = 0;
            int16 found = 0;
            for (int32 k = 0; k < plots; k++) {
                const uint8 *rec = PlotAt(heap, graph, k);
                PlotStride ps;
                if (!rec || PlotI16(rec, l.yScale) != s || !strideOf(k, &ps) || ps.count <= 0 || !numeric(ps.yCode))
                    continue;
                int32 first = 0, n = ps.count;
                if (!xy) {
                    float64 x0 = ps.x0;
                    // The Y limits are fitted to the part of the waveform on the X scale: the call
                    // returns the first point to use and cuts n to the number of points. It works
                    // on a copy of x0, because the mapping below asks again.
                    first = NumOfXAxisPts(heap, d.xs.At(PlotI16(rec, l.xScale)), &x0, &n, ps.dx);
                }
                if (n > 0)
                    FindMinMax(ps.y + int64(first) * ps.yStride, ps.yStride, n, plain(ps.yCode), &lo, &hi, &found,
                               sd.mapping != 0);
            }
            int32 changed = 0;
            if (found) SetScaleLimits(heap, d.ys.At(s), lo, hi, 0, 0, &changed);
            NoteChange(d, changed);
        }
    }
    int32 result = 0;
    // Runs over the records and not over the data's plots. With data for 2 plots on a graph of 5
    // records, plots 0 and 1 are mapped and records 2 to 4 get a count of 0, so no old line stays
    // on the screen.
    for (int32 k = 0; k < PlotCountOf(heap, graph); k++) {
        uint8 *rec = PlotAt(heap, graph, k);
        if (!rec) break;
        PlotStride ps;
        const int32 xScale = d.xs.At(PlotI16(rec, l.xScale)), yScale = d.ys.At(PlotI16(rec, l.yScale));
        if (k >= plots || !xScale || !yScale || !strideOf(k, &ps) || ps.count <= 0) {
            SetMapped(rec, 0);
            continue;
        }
        if (xy) {
            // XY data brings its own X values, so the points go to the mapping as they are,
            // without cutting them to the X scale first.
            result |= MapXYPlot(heap, xScale, yScale, rec, ps.x, ps.y, ps.xStride, ps.yStride, ps.count,
                                int16(ps.xCode), int16(ps.yCode));
            continue;
        }
        float64 x0 = ps.x0;
        int32 n = ps.count;
        const int32 first = NumOfXAxisPts(heap, xScale, &x0, &n, ps.dx);
        if (n <= 0) {
            SetMapped(rec, 0);
            continue;
        }
        int32 stride = 0;
        int16 xCode = 0;
        // A waveform has no X values, so a temporary array is made for the points to be mapped; it
        // must go back through ReleaseXPts. A null result costs this plot its mapping and the loop
        // goes on with the next one.
        void *xv = CreateXPts(x0, ps.dx, n, 1, &stride, &xCode);
        if (!xv) {
            result |= kReplyMemFull;
            continue;
        }
        // The record is found again: making the X values may move handles.
        rec = PlotAt(heap, graph, k);
        // The start offset is worked out in 64 bits, since point number times stride can exceed 32
        // bits. Results are combined with OR so that a later success does not hide an earlier
        // failure.
        result |= MapWaveform(heap, xScale, yScale, rec, xv, ps.y + int64(first) * ps.yStride, stride, ps.yStride, n,
                              xCode, int16(ps.yCode));
        ReleaseXPts(&xv);
    }
    d.drawPlots = true;
    // A mapping short of memory leaves its plot with the points it had;
    // they are painted and the reply says so.
    if (result) d.reply |= kReplyMemFull;
    return 0;
}

// ---- Intensity graphs ----

// The sizes of a 2-D array handle (rows, columns); false when the handle
// does not hold its header.
bool ArraySizes(UHandle h, int32 *rows, int32 *cols) {
    *rows = *cols = 0;
    if (!h || !*h || DSGetHandleSize(h) < 8) return false;
    std::memcpy(rows, *h, 4);
    std::memcpy(cols, *h + 4, 4);
    // A negative size makes both sizes 0, so the array is taken as empty and no cell is looked up.
    if (*rows < 0 || *cols < 0) *rows = *cols = 0;
    return true;
}

// Finds the visible cells and their pixels on both axes, fits the colour range to these cells,
// maps them into the bitmap and has the bitmap drawn. When no cell is visible it returns 0 with
// d.erase still set, so the finish step blanks the old picture.
int32 DrawIntensityGraph(Drawing &d) {
    ObjHeap heap = d.heap;
    const int32 graph = d.graph;
    if (d.kind != 3 && d.kind != 4) {
        DBPrintf("an intensity graph of kind %ld", d.kind);
        return 0;
    }
    const bool transposed = d.kind == 4;
    UHandle data = d.value ? LoadHandleSlot(d.value) : nullptr;
    int32 rows = 0, cols = 0;
    ArraySizes(data, &rows, &cols);
    // Kind 3 puts the rows along X, kind 4 the columns. An array of 10 rows and 20 columns is 10
    // cells wide and 20 high for kind 3, and 20 wide and 10 high for kind 4.
    const int32 xCells = transposed ? cols : rows, yCells = transposed ? rows : cols;
    int32 x0 = 0, x1 = xCells, px0 = 0, px1 = 0, changed = 0;
    // Goes in with x1 as the number of cells and comes back with x0 and x1 as the first and last
    // cell shown, both included. If nothing is visible both pixels stay 0, and the empty extent
    // ends the drawing below.
    if (MapCellRange(heap, d.xs.At(0), &x0, &x1, &px0, &px1, (d.autoBits & kGraphAutoscaleX) != 0, &changed))
        return kReplyMemFull;
    NoteChange(d, changed);
    int32 y0 = 0, y1 = yCells, py0 = 0, py1 = 0;
    changed = 0;
    if (MapCellRange(heap, d.ys.At(0), &y0, &y1, &py0, &py1, (d.autoBits & kGraphAutoscaleY) != 0, &changed))
        return kReplyMemFull;
    NoteChange(d, changed);
    const Rect extent{int16(py0), int16(px0), int16(py1), int16(px1)};
    if (!xCells || !yCells || EmptyRect(extent)) return 0;
    CellRange range{y0, x0, y1, x1};
    if (d.autoBits & kGraphAutoscaleZ) {
        // The scan gets its own copy of the range, so nothing it does to it can reach the mapping
        // below. It has to come after X and Y, whose limits decide which cells count.
        CellRange copy = range;
        changed = 0;
        if (FindIntensityMinMax(heap, graph, data, &copy, transposed, &changed)) return kReplyMemFull;
        NoteChange(d, changed);
    }
    // Looked up here, after the limit changes and the colour scan, and not carried across them.
    IntensityRec *rec = GraphIntensityRec(heap, graph);
    if (!rec || !LoadHandleSlot(&rec->colorTable) || !LoadHandleSlot(&rec->bitmap)) {
        DBPrintf("an intensity graph without colour table or bitmap");
        return kReplyMemFull;
    }
    Rect bounds{};
    const Rect clip = d.inner;
    // The extent is where the whole cells lie, the bounds are the part of it inside the plot area.
    // The mapping gets both, since a cell cut by the edge still needs its full size to place its
    // pixels.
    if (!DSectRect(&extent, &clip, &bounds)) return 0;
    SetIntensityBounds(rec, bounds);
    CellRange copy = range;
    if (DeciMapIntensity(heap, graph, d.colorScale, data, &copy, LoadHandleSlot(&rec->bitmap), &bounds, &extent,
                         transposed))
        return kReplyMemFull;
    Rect drawn = d.inner;
    const int32 r = DrawIntensity(heap, graph, &drawn, 1);
    if (r & kReplyMemFull) return kReplyMemFull;
    // The picture already covers the area, and erasing afterwards would remove it. If it went into
    // the pixmap, the finish step still has to copy it to the screen; if it was drawn directly,
    // painting is skipped.
    d.erase = false;
    if (r & kIntensityInPixmap) {
        d.drawPlots = true;
        d.copyPixmap = true;
    } else {
        d.skipPaint = true;
    }
    return 0;
}

}  // namespace

// ---- Charts ----

namespace {

// A chart's history: the counters (native words in the data space), the
// ring handle and what one slot holds. Counters that do not fit the ring
// (from a damaged or hostile record) are cut to what it can show.
struct History {
    // Start of a 16-byte record in the data space: total at byte 0, pending at 4, the ring's
    // handle at 12. The counters below are working copies and reach the record through Store.
    UPtr at = nullptr;  // the record: total, pending, write index, ring slot
    UHandle ring = nullptr;
    int32 capacity = 0, rowLength = 1, elementOffset = 0, slotBytes = 0;
    ConstTDPtr element = nullptr;
    // The total counts the points received so far, not those still held: point i lies in ring slot
    // i % capacity. Pending is how many of the newest points are not drawn yet.
    int32 total = 0, pending = 0;
    // Writes back the two counters that drawing changes; the write index and the ring handle are
    // left alone.
    void Store() {
        if (!at) return;
        std::memcpy(at, &total, 4);
        std::memcpy(at + 4, &pending, 4);
    }
};

// The ring's element and dimensions come from the history's type; without
// one that the panel's VI knows, from the wired type (the chart's element,
// an array's element; rows of a 2-D array make a 2-D ring).
bool ReadHistory(ObjHeap heap, int32 graph, ConstTDPtr wired, History *h) {
    h->at = PrivateDataSpan(reinterpret_cast<UHandle>(heap), ObjField<be32>(heap, graph, kGraphThirdValueAt), 16);
    if (!h->at) return false;
    int32 dims = 0;
    if (ConstTDPtr td = PanelTypeTD(heap, ObjField<be32>(heap, graph, kGraphHistoryTypeIDAt))) {
        td = SkipTypeDefPtr(td);
        // The history's type must be a cluster whose fourth member, index 3, is the ring array.
        // Anything else is refused, because the offsets below come from this type.
        if (TDTypeCode(td) != tdCluster || NumOfElts(td) < 4) return false;
        ConstTDPtr array = SkipTypeDefPtr(NthTDPtr(td, 3));
        if (!array || TDTypeCode(array) != tdArray) return false;
        dims = ArrayDims(array);
        h->element = ArrayElement(array);
    } else if (wired) {
        ConstTDPtr td = SkipTypeDefPtr(wired);
        if (TDTypeCode(td) == tdArray) {
            dims = ArrayDims(td);
            h->element = ArrayElement(td);
        } else {
            dims = 1;
            h->element = wired;
        }
    }
    // One dimension means a slot holds one element, two mean a slot holds a row of them.
    if (!h->element || dims < 1 || dims > 2) return false;
    h->ring = LoadHandleSlot(h->at + 12);
    // An array's data follows one 4-byte size per dimension, moved up to the element's alignment.
    h->elementOffset = AlignDatum(h->element, 4 * dims);
    const int32 size = DataSize(h->element);
    // The second size is the row length. As long as a 2-D ring has no storage the length stays 1.
    if (dims == 2 && h->ring && *h->ring && DSGetHandleSize(h->ring) >= 8) std::memcpy(&h->rowLength, *h->ring + 4, 4);
    if (h->rowLength < 0 || size <= 0) return false;
    h->slotBytes = size * h->rowLength;
    // A row length of 0 gives empty slots; the capacity is then 0 instead of coming from a
    // division by the slot size.
    h->capacity = h->slotBytes > 0 ? ChartHistoryUsable(h->ring, h->elementOffset, h->slotBytes, nullptr) : 0;
    std::memcpy(&h->total, h->at, 4);
    std::memcpy(&h->pending, h->at + 4, 4);
    h->total = std::max(h->total, 0);
    // No more can be pending than the ring holds or than was received: with a capacity of 1024, a
    // total of 5000 and 3000 pending, 1024 remain.
    h->pending = std::clamp(h->pending, 0, std::min(h->capacity, h->total));
    return true;
}

// Where plot k's values lie in the ring: the first slot's value, the
// stride from slot to slot and the type code; false for a plot the history
// does not hold.
struct PlotSource {
    const uint8 *first = nullptr;
    int32 stride = 0;
    int16 code = 0;
};
// Finds plot k inside a slot according to the data's form. The pointer leads into the ring
// handle's block, so callers ask for it per plot instead of keeping it. An empty ring or a plot
// number out of range answers false.
bool SourceOf(const History &h, int32 code, int32 k, PlotSource *out) {
    if (!h.ring || !*h.ring || h.capacity <= 0) return false;
    const uint8 *base = *h.ring + h.elementOffset;
    ConstTDPtr elt = SkipTypeDefPtr(h.element);
    switch (code) {
    case kGDChartPoint:
    case kGDChartRun:
        if (k != 0) return false;
        *out = {base, h.slotBytes, int16(TDTypeCode(elt))};
        return true;
    case kGDChartPoints:
    case kGDChartRuns: {
        if (TDTypeCode(elt) != tdCluster || k < 0 || k >= NumOfElts(elt)) return false;
        int32 offset = 0;
        // Plot k is the cluster's member k. Its offset is built up by aligning for each member and
        // then adding its size: in a cluster of three int16 values plot 2 lies at byte 4. The
        // check of k above is what ends this loop.
        for (int32 i = 0;; i++) {
            ConstTDPtr m = NthTDPtr(elt, i);
            offset = AlignDatum(m, offset);
            if (i == k) {
                *out = {base + offset, h.slotBytes, int16(TDTypeCode(SkipTypeDefPtr(m)))};
                return true;
            }
            offset += DataSize(m);
        }
    }
    case kGDChartRows:
        // Plot k is the k-th value of each row, with a whole row between points: in rows of four
        // float64 values plot 2 starts at byte 16 and steps by 32.
        if (k < 0 || k >= h.rowLength) return false;
        *out = {base + int64(k) * DataSize(elt), h.slotBytes, int16(TDTypeCode(elt))};
        return true;
    default: return false;
    }
}
// Has to agree with SourceOf: the plot numbers below this count are the ones SourceOf accepts for
// the same code.
int32 PlotsInHistory(const History &h, int32 code) {
    ConstTDPtr elt = h.element ? SkipTypeDefPtr(h.element) : nullptr;
    switch (code) {
    case kGDChartPoint:
    case kGDChartRun: return 1;
    case kGDChartPoints:
    case kGDChartRuns: return elt && TDTypeCode(elt) == tdCluster ? NumOfElts(elt) : 0;
    case kGDChartRows: return h.rowLength;
    default: return 0;
    }
}

int16 PlainCode(int16 c) { return int16(c >= tdUnitFloat32 && c <= tdUnitFloatExt ? c & ~0x10 : c); }

// Moves both X limits by v and the first tick up by whole increments until
// it no longer lies below both limits, then shows the scale again.
void ApplyScroll(Drawing &d, int32 xScale, float64 v) {
    ObjHeap heap = d.heap;
    ScaleData s;
    if (!ScaleOf(heap, xScale, &s)) return;
    s.min += v;
    s.max += v;
    const float64 lo = std::fmin(s.min, s.max);
    // Keeps ticks on their old grid. With limits 0 to 100, an increment of 25 and the first tick
    // at 0, a scroll of 30 gives limits 30 to 130, and the tick goes up by ceil(30 / 25) = 2
    // increments to 50. An increment that is zero, negative or not finite leaves the tick where it
    // was.
    if (s.inc > 0 && std::isfinite(s.inc) && s.start < lo) s.start += std::ceil((lo - s.start) / s.inc) * s.inc;
    PutScaleData(heap, ScaleDataRef(heap, xScale), s);
    const bool visible = !ObjHidden(heap, xScale);
    const uint32 flags = FlagsOf(heap, xScale);
    // In a plain repaint the scale is drawn at once. Otherwise that happens only if nothing
    // overlaps it, no label is being edited and its labels are not inside the plot area; failing
    // that, a scale with labels is invalidated and drawn by a later update.
    if (d.fromUpdate && !(FlagsOf(heap, d.graph) & kGraphRedrawPending)) {
        if (visible) oDraw(heap, xScale, nullptr, 0, 4);
    } else if (visible && !(flags & kFPObjOverlapped) && int16(ObjField<be16>(heap, xScale, kScaleEditLabelAt)) == -1 &&
               !(flags & kScaleInnerLabels)) {
        oDraw(heap, xScale, nullptr, 0, 4);
    } else if (visible && (flags & kScaleAnyLabels)) {
        ScaleCalcBBox(heap, xScale);
        oInvalidate(heap, xScale, 0);
        d.reply = kReplyUpdate;
    }
}

void InvalidateScrollBar(ObjHeap heap, int32 graph) {
    if (const int32 bar = FindPart(heap, graph, kPartScrollBar, 0)) oInvalidate(heap, bar, 0);
}

// Plot 0's first and last mapped X pixel; false without points.
bool Plot0Span(ObjHeap heap, int32 graph, int16 *first, int16 *last) {
    int32 n = 0;
    const int16 *x = XPixelsOf(PlotAt(heap, graph, 0), &n);
    // The mapped count may be smaller or larger than the arrays' length, so the smaller of the two
    // bounds the access.
    n = std::min(n, MappedOf(PlotAt(heap, graph, 0)));
    if (!x || n <= 0) return false;
    *first = x[0];
    *last = x[n - 1];
    return true;
}

// The history window a chart's X scale shows, in [*low, *high]: with X
// autoscaling the last capacity points, else the scale's limits rounded
// (the upper one up with roundUp, else down); never wider than capacity,
// and moved on to the end of the history when the chart advances.
// Returns: whether the window differs from the scale's limits.
bool ChartXWindow(const Drawing &d, const ScaleData &sx, int32 total, int32 capacity, bool roundUp, int64 *low,
                  int64 *high) {
    bool changed = false;
    // With 1000 points received and a capacity of 400 the window is 600 to 999. Only the width is
    // compared with the scale here, so a window of equal width further along is not reported as a
    // change.
    if (d.autoBits & kGraphAutoscaleX) {
        *high = std::max(total - 1, 0);
        *low = std::max<int64>(*high - capacity + 1, 0);
        changed = *high - *low != std::abs(int64(sx.max - sx.min));
    } else {
        // The limits may be swapped or not finite. Sorting them and cutting to 2e9 before the
        // conversion keeps it defined, and a limit that is not finite counts as 0.
        const float64 lower = std::fmin(sx.min, sx.max), upper = std::fmax(sx.min, sx.max);
        const float64 top = roundUp ? std::ceil(upper) : std::floor(upper);
        *low = std::isfinite(lower) ? int64(std::clamp(std::floor(lower), -2e9, 2e9)) : 0;
        *high = std::isfinite(upper) ? int64(std::clamp(top, -2e9, 2e9)) : 0;
    }
    // Both ends are included, so a window of capacity points spans capacity - 1; the upper end
    // gives way.
    if (*high - *low > capacity - 1) {
        *high = *low + capacity - 1;
        changed = true;
    }
    // Moves both ends alike, which keeps the width: with total 1000 and capacity 400 a window of
    // 100 to 499 moves by 499 to 599 to 998.
    if (d.advance && *low < int64(total) - 1 - capacity) {
        const int64 by = int64(total) - 1 - capacity - *low;
        *low += by;
        *high += by;
        changed = true;
    }
    return changed;
}

// Decides which points of the history to map, autoscales Y over them, maps them plot by plot,
// applies the scroll once and then settles what must be erased and painted. Two counters drive it:
// count is the number of points to map, and h.pending fixes where they start, because the first
// one is point total - pending. What is mapped here is taken off pending and stored at the end.
int32 DrawChartData(Drawing &d, int32 code) {
    ObjHeap heap = d.heap;
    const int32 graph = d.graph, kind = d.kind;
    const int32 xScale = d.xs.At(0);
    ScaleData sx;
    History h;
    if (!ScaleOf(heap, xScale, &sx) || !ReadHistory(heap, graph, d.wired, &h)) {
        DBPrintf("a chart without X scale data or history");
        return 0;
    }
    // True when pixels fall while values rise or the reverse, so that newer points lie to the left
    // of older ones.
    const bool reversed = (sx.min < sx.max) != (sx.pixStart < sx.pixEnd);
    const int32 capacity = h.capacity;
    const bool strip = IsStrip(kind), sweep = IsSweep(kind);
    const bool pixels = DIsBitmap() != 0;
    const uint32 flags = FlagsOf(heap, graph);
    const bool redrawPending = (flags & kGraphRedrawPending) != 0;
    // Outside a bitmap no earlier picture can be built upon, so the chart is drawn in full.
    bool redrawAll = (flags & kGraphRedrawAll) || !pixels;
    const bool interactive = (flags & kGraphInteractiveChange) != 0;
    const ImageID pixmap = ImageID(ObjField<be32>(heap, graph, kGraphImageAt));
    // Says what happens to points mapped earlier: 0 adds to them, 1 maps them anew, 2 maps them
    // anew only if a scale changed.
    int32 remap = 0;

    // Catch-up after a drawing that could only invalidate: start again one
    // pixel before the last point drawn so that the line stays whole.
    if (!d.fromUpdate && h.pending > 0 &&
        ((d.Covered() && !strip) || (d.Transparent() && !d.Covered() && sweep))) {
        // Index of the newest point drawn before: with a total of 100 and 5 pending it is 94.
        // Going back a pixel and then to the value there finds a point earlier on the line, and
        // everything from that point on becomes pending again.
        const int32 last = h.total - h.pending - 1;
        const int16 px = int16(PixelOfIndex(sx, last) + (reversed ? 1 : -1));
        const float64 v = std::floor(ValueOfPixel(sx, px));
        const int32 from = std::isfinite(v) ? int32(std::clamp(v, 0.0, float64(h.total))) : 0;
        h.pending = std::clamp(h.total - from, 0, std::min(capacity, h.total));
        remap = 1;
    }

    // A repaint with nothing put off must show the old state again, so it neither autoscales nor
    // advances.
    const bool plainUpdate = d.fromUpdate && !redrawPending;
    const bool autoscale = (d.autoBits & (kGraphAutoscaleX | kGraphAutoscaleY)) != 0;
    // Chooses between adding just the pending points to the picture and working out the whole
    // visible window. A strip chart whose pixmap holds its picture can take the short way even in
    // a plain repaint.
    const bool windowPath = redrawAll || interactive || autoscale ||
                            (plainUpdate && (!strip || d.scrollRect || d.Transparent()));
    d.advance = !plainUpdate;
    int32 count = 0, first = 0;
    bool pixmapErased = false;
    if (!windowPath) {
        const int32 width = std::abs(int32(sx.max - sx.min)) + 1;
        // More new points than the scale can show, so the older ones are dropped and the scale
        // jumps to the end. With limits 0 to 99, a total of 500 and 150 pending, the limits become
        // 400 to 499 and 100 points are mapped from scratch.
        if (h.pending >= width) {
            if (d.advance) {
                int32 changed = 0;
                SetScaleLimits(heap, xScale, h.total - width, h.total - 1, 0, 0, &changed);
                NoteChange(d, changed);
            }
            h.pending = width;
            remap = 1;
        }
        count = h.pending;
    } else {
        if (interactive) d.advance = false;
        // Treats a full redraw like a scale change, which later makes the mapped points get
        // rebuilt and the area erased.
        d.scalesChanged = redrawAll;
        if (strip && pixmap && !d.scrollRect && redrawAll) {
            if (pixels) {
                ObjField<be32>(heap, graph, kGraphStripOffsetAt) = 0;
                ErasePixmap(heap, graph, pixmap);
            }
            // Keeps the later check for changed scales from erasing the pixmap a second time.
            pixmapErased = true;
        }
        if (redrawAll) d.advance = false;
        // Cleared because this drawing answers it. The driver sets it again at the end if the
        // painting was put off or did not go to a bitmap.
        ClearObjFlag(heap, graph, kGraphRedrawAll);
        if (plainUpdate) d.advance = false;
        int64 low, high;
        if (ChartXWindow(d, sx, h.total, capacity, true, &low, &high)) {
            ScaleCalcBBox(heap, xScale);
            int32 changed = 0;
            SetScaleLimits(heap, xScale, float64(low), float64(high), 1, 0, &changed);
            NoteChange(d, changed);
            InvalidateScrollBar(heap, graph);
            // The mapping to pixels depends on the limits just set, so the copy is taken again.
            ScaleOf(heap, xScale, &sx);
        }
        // A sweep chart still shows the end of the previous pass beyond the newest point. With
        // limits 200 to 299 and 250 points received, low goes back to 250 - 99 - 1 = 150, so that
        // the last 100 points are covered.
        if (sweep && !IsScrolling(heap, graph) && h.total > low && h.total < high)
            low = h.total - std::abs(int64(sx.min - sx.max)) - 1;
        low = std::max<int64>(low, 0);
        if (d.advance) {
            // Here c counts the points from low to the end and f those among them already drawn.
            // With a window of 0 to 99, a total of 130 and 50 pending they are 130 and 80, then
            // 129 and 79 as the newest lies past the window. Cut to the width of 100 this gives c
            // = 100 and f = 50. Pending then grows to 100, so that total - pending is again the
            // first point to map.
            int64 c = std::max<int64>(int64(h.total) - low, 0), f = int64(h.total - h.pending) - low;
            if (int64(h.total) - 1 > high) {
                c--;
                f--;
            }
            const int64 width = high - low + 1;
            if (c > width) {
                // Everything that fits is new, so no mapped point can be kept and the window goes
                // to the newest points.
                if (h.pending > width) {
                    int32 changed = 0;
                    const float64 span = std::fabs(sx.max - sx.min);
                    SetScaleLimits(heap, xScale, float64(h.total) - 1 - span, float64(h.total) - 1, 0, 0, &changed);
                    NoteChange(d, changed);
                    remap = 1;
                    h.pending = int32(std::max<int64>(width, 0));
                }
                c = width;
                f = width - h.pending;
            }
            f = std::max<int64>(f, 0);
            count = int32(std::clamp<int64>(c, 0, capacity));
            first = int32(std::min<int64>(f, capacity));
            h.pending = int32(std::min<int64>(int64(h.pending) + first, capacity));
        } else if (int64(h.total) - 1 < low) {
            // The window starts beyond the last point received, so there is nothing in it to draw.
            count = first = 0;
        } else {
            // Without advancing the window stays and is filled with what exists. For 20 to 119
            // with a total of 80 and 10 pending: high becomes 79, count 60, first 50 and pending
            // 60, which puts the first point at 80 - 60 = 20.
            high = std::min<int64>(high, int64(h.total) - 1);
            count = h.total > 0 ? int32(std::clamp<int64>(high - low + 1, 0, capacity)) : 0;
            first = int32(std::clamp<int64>(int64(h.total) - h.pending - low, 0, capacity));
            h.pending = int32(std::clamp<int64>(int64(h.pending) + first, 0, capacity));
        }
        // A repaint of a chart that has no pixmap to copy from needs its points mapped anew. In
        // the other cases the points mapped before stay good as long as no scale changes.
        if (!remap) remap = d.fromUpdate && (!strip || d.scrollRect || d.Transparent()) ? 1 : 2;
    }
    // Drawn nowhere, without scrolling, the points are not mapped: the
    // mapping would change nothing else but a sweep chart's step back, and
    // plot 0's span, which the erase below asks, lies at the pixels of the
    // first and last point (their columns stay when points merge).
    const bool mapNothing = d.nowhere && !d.advance;
    d.paintNothing = mapNothing;
    // Never map points the history has not received or no longer holds.
    h.pending = std::clamp(h.pending, 0, std::min(capacity, h.total));
    count = std::clamp(count, 0, h.pending);
    // From here on 0 <= first <= count <= pending holds, and pending exceeds neither the capacity
    // nor the total. The ring arithmetic below depends on that.
    first = std::clamp(first, 0, count);

    if (d.fromUpdate && !sweep && h.pending == 0) d.erase = false;
    if (count > 0) {
        const int32 plots = PlotsInHistory(h, code);
        // Has to come before the Y scan, which reads each plot's scale number from its record.
        if (SetNumPlots(heap, graph, plots, d.minPlots) != mgNoErr) return kReplyMemFull;
        const PlotLayout &l = PlotRecordLayout();
        if (d.autoBits & kGraphAutoscaleY) {
            // The points may wrap round the ring's end and are then scanned in two runs. With a
            // capacity of 100, a total of 210 and 30 pending, point 180 lies in slot 80: 20 points
            // run to the end and 10 start again at slot 0. Capacity cannot be 0 here, because
            // count is above 0 and no larger than it.
            const int32 start = int32((int64(h.total) - h.pending) % capacity);
            const int32 run1 = std::min(count, capacity - start), run2 = count - run1;
            for (int32 s = 0; s < d.ys.Count(); s++) {
                ScaleData sy;
                if (!ScaleOf(heap, d.ys.At(s), &sy)) continue;
                float64 lo = 0, hi = 0;
                int16 found = 0;
                for (int32 k = 0; k < plots; k++) {
                    const uint8 *rec = PlotAt(heap, graph, k);
                    PlotSource src;
                    if (!rec || PlotI16(rec, l.yScale) != s || !SourceOf(h, code, k, &src)) continue;
                    const int16 c = PlainCode(src.code);
                    if (c < tdInt8 || c > tdFloatExt) continue;
                    FindMinMax(src.first + int64(start) * src.stride, src.stride, run1, c, &lo, &hi, &found,
                               sy.mapping != 0);
                    if (run2 > 0) FindMinMax(src.first, src.stride, run2, c, &lo, &hi, &found, sy.mapping != 0);
                }
                int32 changed = 0;
                if (found) SetScaleLimits(heap, d.ys.At(s), lo, hi, 0, 0, &changed);
                NoteChange(d, changed);
            }
        }
        // The old points went into the autoscale scan only, unless the mapped
        // points are rebuilt: a window update that empties them maps the
        // old points again, or it would draw no line at all.
        const bool rebuild = remap == 1 || (remap == 2 && d.scalesChanged);
        // Without a rebuild the points drawn before are taken off again: in the example of 100
        // points with 50 old ones, 50 remain to be added.
        if (!rebuild) {
            h.pending -= first;
            count -= first;
        }
        if (rebuild) EmptyAllPlots(heap, graph);
        // Autoscaling Y may have changed a scale after the window was settled. The old picture in
        // the pixmap no longer fits the scales then and has to go.
        if (strip && pixmap && !d.scrollRect && d.scalesChanged && !pixmapErased && pixels) {
            ObjField<be32>(heap, graph, kGraphStripOffsetAt) = 0;
            ErasePixmap(heap, graph, pixmap);
        }
        const int32 records = PlotCountOf(heap, graph);
        for (int32 k = 0; k < records && count > 0; k++) {
            uint8 *rec = PlotAt(heap, graph, k);
            PlotSource src;
            if (!rec || !SourceOf(h, code, k, &src)) continue;
            int32 scrollPixels = 0, changed = 0;
            float64 scrollValue = 0;
            const int32 yScale = d.ys.At(PlotI16(rec, l.yScale));
            if (!yScale) continue;
            // Asks only for the scales the mapping would use and derives plot 0's ends from them;
            // the plot records keep their points.
            if (mapNothing) {
                const int32 from = h.total - h.pending;
                ScaleData mx, my;
                if (DeciMapChartScales(heap, graph, xScale, yScale, rec, capacity, count, from, src.first, src.code,
                                       &mx, &my) &&
                    k == 0) {
                    d.plot0Mapped = true;
                    d.plot0First = PixelOfIndex(mx, from);
                    d.plot0Last = PixelOfIndex(mx, from + count - 1);
                }
                continue;
            }
            // Advancing is requested for the last record alone, and its scroll is the one kept. A
            // failure is noted in the reply without ending the loop, so the other plots still get
            // their points.
            const MgErr err =
                DeciMapChart(heap, graph, xScale, yScale, rec, capacity, count, h.total - h.pending, src.first,
                             src.stride, &scrollPixels, &scrollValue, k == records - 1 && d.advance, src.code, &changed);
            if (err) d.reply |= kReplyMemFull;
            if (k == records - 1) {
                d.scrollPixels = scrollPixels;
                d.scrollValue = scrollValue;
            }
        }
        // Applied after the loop so that the plots are mapped against the same X limits; moved
        // earlier, the plots after it would be shifted against those before.
        if (d.scrollValue != 0) ApplyScroll(d, xScale, d.scrollValue);
        ScaleOf(heap, xScale, &sx);

        if (!strip) {
            // New points are drawn, but over a covered (or, sweeping, a
            // transparent) plot area outside the update.
            d.drawPlots = d.fromUpdate || !(d.Covered() || (sweep && d.Transparent()));
            // Limits of 0 and 99 become 99 and 198. The scroll in pixels is the full length of the
            // scale, so the wrap below treats this as one page forward.
            if (gGraphBackedUp && d.scrollValue == 0) {
                const float64 width = std::fabs(sx.max - sx.min);
                sx.min += width;
                sx.max += width;
                PutScaleData(heap, ScaleDataRef(heap, xScale), sx);
                d.scrollPixels = std::abs(sx.pixEnd - sx.pixStart);
            }
            gGraphBackedUp = 0;
            if (d.scrollPixels && !mapNothing) {
                // Erasing is requested for the wrap only if a scale changed; otherwise the old
                // line stays and the new piece is added to it.
                int32 wrapFlags = d.drawFlags | (d.fromUpdate ? kEDUpdate : 0) | (d.drawPlots ? kEDDrawPlots : 0) |
                                  (d.erase && d.scalesChanged ? kEDErase : 0);
                d.reply = WrapChartPlots(heap, graph, &d.eraseRect, d.scrollPixels, PlotCountOf(heap, graph),
                                         d.areaCount, wrapFlags);
            } else if (!d.scrollPixels) {
                int16 f0 = 0, l0 = 0;
                const bool any = mapNothing ? d.plot0Mapped : Plot0Span(heap, graph, &f0, &l0);
                if (mapNothing) {
                    f0 = d.plot0First;
                    l0 = d.plot0Last;
                }
                // If the whole history was pending, or a sweep chart is scrolling, only the part
                // beyond the newest point needs erasing. On a reversed scale that part lies to the
                // left of it.
                if (((h.pending >= h.total) && (d.fromUpdate || d.scalesChanged)) || (sweep && IsScrolling(heap, graph))) {
                    if (any) {
                        if (reversed)
                            d.eraseRect.right = std::min<int16>(d.eraseRect.right, l0);
                        else
                            d.eraseRect.left = std::max<int16>(d.eraseRect.left, int16(l0 + 1));
                    }
                } else {
                    // With points drawn earlier still on the screen, erasing is needed only after
                    // a scale change, and a sweep chart confines it to the columns of plot 0.
                    d.erase = d.scalesChanged;
                    if (d.scalesChanged && sweep && any) {
                        d.eraseRect.left = std::min(f0, l0);
                        d.eraseRect.right = std::max(f0, l0);
                    }
                }
                const bool limitH = sweep ? !(d.reply & kReplyUpdate)
                                          : (!d.fromUpdate && d.Covered() && !d.scalesChanged);
                if (limitH || (sweep && !d.fromUpdate && d.Covered() && !d.scalesChanged)) {
                    // Only the columns the points touch are repainted, which keeps the invalidated
                    // area small when other objects lie on the chart.
                    if (any) {
                        d.eraseRect.left = std::min(f0, l0);
                        d.eraseRect.right = std::max(f0, l0);
                    }
                    if (sweep) d.erase = any && d.eraseRect.left < d.eraseRect.right;
                    if (!sweep) {
                        // Scope and other charts: also the Y band of every plot's points.
                        int32 n0 = MappedOf(PlotAt(heap, graph, 0));
                        // Starting with top below bottom makes the test after the loop fail if no
                        // point was found, and the rectangle then keeps its height.
                        int16 top = kScalePixelLimit, bottom = -kScalePixelLimit;
                        for (int32 k = 0; k < PlotCountOf(heap, graph); k++) {
                            const int16 *x = nullptr, *y = nullptr;
                            int32 n = 0;
                            if (!PlotPixels(PlotAt(heap, graph, k), &x, &y, &n)) continue;
                            for (int32 i = 0; i < std::min(n, n0); i++)
                                if (y[i] != kNoPixel) {
                                    top = std::min(top, y[i]);
                                    bottom = std::max(bottom, y[i]);
                                }
                        }
                        if (top <= bottom) {
                            d.eraseRect.top = top;
                            d.eraseRect.bottom = int16(bottom + 1);
                        }
                    }
                }
            }
        } else {
            // A strip chart scrolls by moving its existing picture: on the screen with scrollRect,
            // otherwise in the pixmap through PaintStripes.
            const bool scrolled = d.scrollPixels != 0;
            if (d.Transparent()) {
                if (!d.scalesChanged && !scrolled && !d.Covered()) d.erase = false;
            } else if (pixels) {
                if (d.scrollRect) {
                    if (scrolled) {
                        DScrollRect(&d.inner, -d.scrollPixels, 0, 1, FillOf(heap, d.plotArea), 0xFFFFFF);
                        // Moving the picture left lays bare a band on the right, and only that is
                        // repainted, with one pixel more so the line joins. With the inner right
                        // edge at 300 and a scroll of 5 it starts at 294. The grid comes first so
                        // that the plots lie over it.
                        d.eraseRect = d.inner;
                        d.eraseRect.left = int16(std::max<int32>(d.inner.left, d.inner.right - d.scrollPixels - 1));
                        PaintGrid(heap, graph, &d.eraseRect, 0, -1, 0);
                    }
                    d.erase = d.scalesChanged;
                } else if (pixmap) {
                    PaintStripes(heap, graph, Plots(heap, graph), d.scrollPixels, d.areaCount);
                    d.copyPixmap = true;
                    d.erase = d.Covered();
                } else if (!d.scalesChanged && !scrolled && !d.Covered()) {
                    d.erase = false;
                }
            }
            // Brings the mapped points in line with the moved picture so that the next points join
            // on. It has to follow PaintStripes, which gets the points unmoved and the scroll
            // beside them.
            if (scrolled)
                for (int32 k = 0; k < PlotCountOf(heap, graph); k++) ShiftPlotX(PlotAt(heap, graph, k), 0, d.scrollPixels);
            d.drawPlots = d.fromUpdate || !(d.Covered() && d.Transparent() && scrolled);
        }
        // Done after the mapping; points not covered by this drawing stay pending.
        h.pending -= count;
    } else {
        // Nothing new to draw.
        if (strip && d.fromUpdate && pixels && !d.Transparent()) {
            // The pixmap still holds the complete picture, so a repaint copies it without mapping
            // anything.
            d.erase = false;
            if (!d.scrollRect && pixmap) {
                d.drawPlots = true;
                d.copyPixmap = true;
            }
        } else {
            if (MappedOf(PlotAt(heap, graph, 0)) == 0) {
                d.erase = d.fromUpdate || d.scalesChanged;
                d.drawPlots = false;
            }
            if (!d.fromUpdate && !d.advance) {
                // In a full redraw or an interactive change an empty window means that the earlier
                // points do not belong to it.
                EmptyAllPlots(heap, graph);
            } else if (!d.fromUpdate) {
                d.erase = false;
            } else if (sweep && redrawPending) {
                // The put-off drawing may have left plot 0 outside the plot area on one side. The
                // line is then brought back by one scale length, and the columns it now covers,
                // with a pixel to spare on both sides, are repainted.
                int16 f0 = 0, l0 = 0;
                const int32 width = std::abs(sx.pixEnd - sx.pixStart);
                if (Plot0Span(heap, graph, &f0, &l0)) {
                    if (std::min(f0, l0) < d.inner.left)
                        WrapChartPlots(heap, graph, &d.eraseRect, -width, PlotCountOf(heap, graph), d.areaCount, 0);
                    else if (std::max(f0, l0) > d.inner.right)
                        WrapChartPlots(heap, graph, &d.eraseRect, width, PlotCountOf(heap, graph), d.areaCount, 0);
                    if (Plot0Span(heap, graph, &f0, &l0)) {
                        d.eraseRect.left = int16(std::min(f0, l0) - 1);
                        d.eraseRect.right = int16(std::max(f0, l0) + 1);
                    }
                }
            }
        }
    }
    // The early return when the plot records cannot be made does not get here, so the stored
    // record still lists the points as pending for the next drawing.
    h.Store();
    // An update has just painted the result. Leaving the flag set would make the driver ask for
    // another update.
    if (d.fromUpdate) d.scalesChanged = false;
    return 0;
}

}  // namespace

// ---- Intensity charts ----

namespace {

int32 DrawIntensityChart(Drawing &d);

}  // namespace

// ---- The driver ----

extern "C" int32 StdGraphImmDraw(ObjHeap heap, int32 graph, const void *value, int32 fromUpdate, int32 plotArea,
                                 int32 drawMode) {
    // Reads the value by the type the graph itself carries; callers that hold data of another type
    // use the function below.
    return StdGraphImmDrawOfType(heap, graph, PanelTypeTD(heap, ObjAt<DDORec>(heap, graph)->typeID), value,
                                 fromUpdate, plotArea, drawMode);
}

// Collects the drawing's facts in a Drawing, picks the branch by the data's form, and lets the
// finish step paint what the branch decided. The reply combines kReplyUpdate, when more is left to
// a window update or a scale changed, with kReplyMemFull. A hidden graph or one lacking needed
// scales answers 0 unpainted. The order is fixed: DecideChartPixmap needs the draw flags and
// scrollRect, and the branches need its pixmap.
extern "C" int32 StdGraphImmDrawOfType(ObjHeap heap, int32 graph, ConstTDPtr td, const void *value,
                                       int32 fromUpdate, int32 plotArea, int32 drawMode) {
    if (ObjHidden(heap, graph)) return 0;
    Drawing d;
    d.heap = heap;
    d.graph = graph;
    d.value = value;
    d.wired = td;
    d.fromUpdate = fromUpdate != 0;
    d.drawMode = drawMode;
    d.kind = KindOf(heap, graph);
    // Callers may pass 0 to mean the first plot area. If there is none either, the data is still
    // mapped but the finish step paints nothing.
    if (!plotArea) plotArea = FindPart(heap, graph, kPartContent, 0);
    d.plotArea = plotArea;
    const int32 legendRows = CalcLegendLen(heap, graph);
    d.areaCount = CalcCRectInfo(heap, graph, &d.plotRect);
    d.minPlots = std::max(legendRows, d.areaCount);
    d.inner = d.plotRect;
    DInsetRect(&d.inner, 1, 1);
    d.eraseRect = d.inner;
    if (plotArea) {
        bool transparent = FillOf(heap, plotArea) == kDColorNone;
        bool covered = (FlagsOf(heap, plotArea) & kFPObjOverlapped) != 0;
        if (d.areaCount > 1) {
            // With several plot areas, one visible area that is transparent or covered decides for
            // the whole drawing, since they are painted together.
            for (int32 a = 0; a < d.areaCount; a++) {
                const int32 area = FindPart(heap, graph, kPartContent, a);
                if (!area || ObjHidden(heap, area)) continue;
                transparent = transparent || FillOf(heap, area) == kDColorNone;
                covered = covered || (FlagsOf(heap, area) & kFPObjOverlapped);
            }
        }
        d.drawFlags = (transparent ? kEDTransparent : 0) | (covered ? kEDCovered : 0);
    }
    const bool chart = GraphIsChart(heap, graph) != 0;
    const uint32 flags = FlagsOf(heap, graph);
    d.redrawAllOnEntry = (flags & kGraphRedrawAll) != 0;
    d.nowhere = !d.fromUpdate && DDrawsNowhere() && !DIsBitmap();

    // A plot area that cannot be painted directly is drawn in the update.
    if (!d.fromUpdate && gCurWind && plotArea) {
        // A graph that is transparent or covered leaves its painting to the update, where the
        // objects behind and before it are drawn in order too. A covered strip chart does so only
        // when it has new points. Other charts go on to their branch, which can limit the repaint
        // to a few columns.
        bool indirect = !chart && (d.Transparent() || d.Covered());
        if (chart && IsStrip(d.kind) && d.Covered()) {
            History h;
            indirect = ReadHistory(heap, graph, td, &h) && h.pending > 0;
        }
        if (indirect) {
            // Tells the update that data is waiting: autoscaling stays on there, and the charts do
            // not take it for a plain repaint.
            SetObjFlag(heap, graph, kGraphRedrawPending);
            WInvalRect(gCurWind, &d.inner);
            return kReplyUpdate;
        }
    }

    if (!d.xs.Build(heap, graph, kPartXScale) || !d.ys.Build(heap, graph, kPartYScale)) return 0;
    // Plot areas are painted over their X scale and their own Y scale: a
    // graph (from a damaged panel) that lacks one is left as it is.
    bool scales = d.xs.At(0) != 0;
    // An existing plot area a needs the Y scale with the same number; a number without a plot area
    // asks for none.
    for (int32 a = 0; scales && a < d.areaCount; a++)
        scales = !FindPart(heap, graph, kPartContent, a) || d.ys.At(a) != 0;
    if (!scales) {
        DBPrintf("a graph without the X and Y scales of its plot areas");
        return 0;
    }
    d.colorScale = FindPart(heap, graph, kPartColourScale, 0);
    // Moving screen pixels works only while the chart alone fills the area. With something above
    // or behind it, that would be moved along.
    d.scrollRect = gGraphSettings.scrollingStripCharts() && !(d.drawFlags & (kEDTransparent | kEDCovered));
    d.autoBits = flags & (kGraphAutoscaleX | kGraphAutoscaleY | kGraphAutoscaleZ);
    if (d.fromUpdate && !(flags & kGraphRedrawPending)) d.autoBits = 0;
    if (plotArea) DecideChartPixmap(d);
    MarkFillTargets(Plots(heap, graph));
    gPlotBlink = nullptr;
    // The record of the active plot, for a drawing in mode 1. The pointer is reset before each
    // drawing so that a normal one does not act on the plot of an earlier blink.
    if (drawMode == 1) gPlotBlink = PlotAt(heap, graph, ObjField<be32>(heap, graph, kGraphActivePlotAt));

    // GraphDataCode gets the address of td and may move it on. The plain graph branch needs the
    // type as it came in, the waveform cluster branch the one left by that call.
    const ConstTDPtr wired = td;
    const int32 code = td ? GraphDataCode(heap, graph, &td) : kGDNone;
    if (chart) d.drawPlots = d.fromUpdate;
    int32 result = 0;
    switch (code) {
    case kGDChartPoint:
    case kGDChartPoints:
    case kGDChartRun:
    case kGDChartRuns:
    case kGDChartRows: result = DrawChartData(d, code); break;
    case kGDIntensityChart: result = DrawIntensityChart(d); break;
    case kGDIntensity: result = d.value ? DrawIntensityGraph(d) : 0; break;
    case kGDWaveform:
    case kGDWaveformRagged:
    case kGDWaveform2D:
    case kGDXYPoints:
    case kGDXYPlots:
    case kGDXYArrays:
    case kGDXYArrayPlots: result = d.value ? DrawGraphData(d, code, wired) : 0; break;
    case kGDWaveformCluster:
    case kGDWaveformClusters:
    case kGDWaveformClusterRagged:
    case kGDWaveformCluster2D: {
        if (!d.value) break;
        int32 changed = 0, has = 0;
        result = DoWaveFormPlot(heap, graph, d.xs.List(), d.ys.List(), td, d.value, code, d.autoBits, GraphMinPlots(d),
                                &changed, d.kind, &has);
        NoteChange(d, changed);
        d.drawPlots = has != 0;
        if (result) d.reply |= kReplyMemFull;
        // A memory failure here is noted in the reply instead, because a result with that bit
        // would end the drawing before the plots are painted.
        result = 0;
        break;
    }
    default: DBPrintf("bad plot type"); break;
    }
    // Failures that stop the drawing at once (plot records, scales, the
    // colour range, the intensity bitmap) answer 16 before any painting.
    if (result & kReplyMemFull) return kReplyMemFull;
    // The mapping ran short of memory: the plots keep their last points and
    // are painted, and the caller still hears of the failure.
    const bool mappingShort = (d.reply & kReplyMemFull) != 0;

    int32 reply = d.reply & ~kReplyMemFull;
    if (plotArea) {
        // Kinds 101 to 199 keep cursors and markers as they are. Cursors follow only when a scale
        // changed, markers in each drawing.
        if ((d.kind <= 100 || d.kind >= 200) && d.scalesChanged && RemapGraphCursors(heap, graph))
            return kReplyMemFull;
        if ((d.kind <= 100 || d.kind >= 200) && RemapGraphMarkers(heap, graph, value, 0, 0)) return kReplyMemFull;
        // Everything the branch decided reaches the painting as flags; EraseAndDrawData does not
        // see the Drawing.
        const int32 edFlags = d.drawFlags | (d.scrollPixels ? kEDScrolled : 0) | (d.fromUpdate ? kEDUpdate : 0) |
                              (d.drawPlots ? kEDDrawPlots : 0) | (d.copyPixmap ? kEDStripCopy : 0) |
                              (d.erase ? kEDErase : 0);
        // Painting nothing, only an erase that becomes an invalidation is
        // left: the window shown later is to be drawn there.
        if (d.paintNothing) {
            d.skipPaint = !EraseInvalidates(edFlags);
            if (d.skipPaint) reply = 0;
        }
        if (!d.skipPaint) {
            const int32 privateSize = DataSize(gTDTable[kGraphPrivateTD]);
            UPtr priv = PrivateDataSpan(reinterpret_cast<UHandle>(heap), ObjField<be32>(heap, graph, kGraphValueAt),
                                        privateSize);
            Rect plotRect = d.plotRect;
            // The painting's answer replaces the branch's. Changed scales and a mapping short of
            // memory are therefore added to the reply further down.
            reply = EraseAndDrawData(heap, graph, &plotRect, &d.eraseRect,
                                     d.paintNothing ? edFlags & ~kEDDrawPlots : edFlags, priv, d.areaCount);
        }
    }
    // Decided before the bit for changed scales is added below, so new limits alone do not mark
    // the graph as having a drawing put off.
    if (!d.fromUpdate && (reply & kReplyUpdate))
        SetObjFlag(heap, graph, kGraphRedrawPending);
    else
        ClearObjFlag(heap, graph, kGraphRedrawPending);
    // The branch cleared the redraw request, but the window has not seen the full picture if the
    // painting was put off or went somewhere other than a bitmap. The request is therefore made
    // again.
    if ((d.redrawAllOnEntry && (FlagsOf(heap, graph) & kGraphRedrawPending)) || !DIsBitmap())
        SetObjFlag(heap, graph, kGraphRedrawAll);
    if (d.scalesChanged) reply |= kReplyUpdate;
    if (mappingShort) reply |= kReplyMemFull;
    // The plot area was painted over a zoom drag's band: frame it again.
    Rect band{};
    if (GraphZoomBand(heap, graph, &band)) {
        if (const int32 pen = gGraphPens.dragPen())
            DSelectPen(pen, gBlackHint, gWhiteHint);
        else
            DSelectNormPen(DColor(0x000000), gBlackHint);
        DFrameRect(&band);
    }
    return reply;
}

// Answers true only while this very graph is being tracked with one of the three zoom tools; band
// is written in that case alone.
bool GraphZoomBand(ObjHeap heap, int32 graph, Rect *band) {
    ObjHeap trackHeap = nullptr;
    int32 tracked = 0, state = 0;
    GetSetCurrentTrack(nullptr, 0, &trackHeap, &tracked, 0);
    GetSetCurrentTrackState(0, &state, 0);
    if (trackHeap != heap || tracked != graph || !state) return false;
    const int32 tool = int16(ObjField<be16>(heap, graph, kGraphPaletteModeAt));
    if (tool != kZoomRectTool && tool != kZoomXTool && tool != kZoomYTool) return false;
    UHandle h = HandleSlot::SlotValueToHandle(uint32(state));
    // The tracking state is a plain number that may stand for something other than a zoom band.
    // The handle is checked and its size compared exactly before the contents are read.
    if (DSCheckHandle(h) != mgNoErr || DSGetHandleSize(h) != int32(sizeof(ZoomBandState))) return false;
    ZoomBandState z{};
    std::memcpy(&z, *h, sizeof z);
    const Point start{z.startV, z.startH}, corner{z.cornerV, z.cornerH};
    DPt2Rect(&start, &corner, band);
    return true;
}

// Takes the cells as first and one past last, cuts them to the scale's limits and returns both
// ends included, with pixFirst and pixPast around them. If index v lies at pixel 100 + 10v and the
// limits are 0 to 9, ten cells come back as 0 to 9 and pixels 100 to 200. On a scale running
// backwards the cells come back swapped, so that the pixels rise. Nothing visible gives pixels 0
// and 0 and leaves the cells as passed.
extern "C" int32 MapCellRange(ObjHeap heap, int32 scale, int32 *first, int32 *last, int32 *pixFirst, int32 *pixPast,
                              int32 autoscale, int32 *changed) {
    if (changed) *changed = 0;
    *pixFirst = *pixPast = 0;
    if (autoscale && *last >= *first && *last > 0) {
        int32 c = 0;
        // The upper limit is the number of cells and not the last index: ten cells give 0 to 10,
        // so the last cell is shown at its full width.
        SetScaleLimits(heap, scale, *first, *last, 0, 0, &c);
        if (changed) *changed = c;
    }
    ScaleData s;
    if (!ScaleOf(heap, scale, &s)) return 0;
    int64 lastCell = int64(*last) - 1;
    const float64 a = std::floor(s.min), b = std::floor(s.max);
    if (!std::isfinite(a) || !std::isfinite(b)) return 0;
    const float64 lo = std::fmin(a, b), hi = std::fmax(a, b);
    if (float64(lastCell) < lo || float64(*first) > hi || lastCell < *first) return 0;
    // Limits are cut to 2e9 before the conversion, since a far zoomed-out scale can exceed what an
    // integer holds.
    int64 f = std::max<int64>(*first, int64(std::max(lo, -2e9)));
    lastCell = std::min<int64>(lastCell, int64(std::min(hi, 2e9)));
    int16 p0 = PixelOfIndex(s, int32(f)), p1 = PixelOfIndex(s, int32(lastCell)),
          p2 = PixelOfIndex(s, int32(std::min<int64>(lastCell + 1, INT32_MAX)));
    // The last cell ends one pixel before the next one begins, in whichever direction the pixels
    // run. If both share a pixel there is nothing to step back.
    if (p2 != p1) p2 = int16(p2 > p1 ? p2 - 1 : p2 + 1);
    // With index v at pixel 190 - 10v, cells 0 to 9 first give pixels 190 and 91. Swapping yields
    // first = 9, last = 0 and pixels 91 to 191.
    if (p2 < p0) {
        std::swap(f, lastCell);
        std::swap(p0, p2);
    }
    *first = int32(f);
    *last = int32(lastCell);
    *pixFirst = p0;
    *pixPast = p2 + 1;
    return 0;
}

// Draws a line that runs over the chart's edge in two parts: the points up to the edge are painted
// here, then the rest is moved by the scroll and becomes the start of the line for the next
// painting. A positive scroll moves points left. Without mapped points or an X scale it does
// nothing and returns 0; otherwise the reply is that of the painting.
extern "C" int32 WrapChartPlots(ObjHeap heap, int32 graph, Rect *eraseRect, int32 scroll, int32 plots, int32 areas,
                                int32 flags) {
    ScaleData sx;
    if (!ScaleOf(heap, FindPart(heap, graph, kPartXScale, 0), &sx)) return 0;
    const bool sweep = IsSweep(KindOf(heap, graph));
    int32 end = 0;
    int16 *x0 = XPixelsOf(PlotAt(heap, graph, 0), &end);
    end = std::min(end, MappedOf(PlotAt(heap, graph, 0)));
    if (!x0 || end <= 0) return 0;
    // The leading plots mapped alike are moved together.
    int32 leading = 1;
    if (plots < 2) leading = std::max(plots, 1);
    else
        while (leading < plots && MappedOf(PlotAt(heap, graph, leading)) == end) leading++;
    leading = std::min(leading, PlotCountOf(heap, graph));

    int32 f = 0;
    while (f < end && (scroll <= 0 ? x0[f] >= eraseRect->left : x0[f] <= eraseRect->right)) f++;
    if (f >= 1 && f <= 3 && !sweep) return 0;

    const int32 span = std::abs(sx.pixStart - sx.pixEnd) + 1;
    // The counts are lowered so that the painting stops at the edge; the full counts come back
    // right after it.
    if (f > 0) {
        for (int32 k = 0; k < leading; k++) SetMapped(PlotAt(heap, graph, k), f);
    } else {
        const int32 g = scroll <= 0 ? span : -span;
        // Even the first point lies past the edge, so the points move by g + scroll now and by -g
        // at the end, which together make the scroll asked for. With a span of 200 and a scroll of
        // 150, g is -200: the points first go 50 pixels right and later 200 left.
        for (int32 k = 0; k < leading; k++) ShiftPlotX(PlotAt(heap, graph, k), 0, g + scroll);
        scroll = -g;
    }
    Rect r = *eraseRect;
    // A sweep chart erases from the first point of the line onwards, in the direction it is drawn.
    // An update gets one pixel more on both sides.
    if (sweep) {
        int32 now = 0;
        x0 = XPixelsOf(PlotAt(heap, graph, 0), &now);
        if (x0 && now > 0) {
            if (scroll > 0)
                r.left = x0[0];
            else
                r.right = x0[0];
        }
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.left < r.right) flags |= kEDErase;
        if (flags & kEDUpdate) {
            r.left = int16(r.left - 1);
            r.right = int16(r.right + 1);
        }
    }
    Rect plotRect{};
    CalcCRectInfo(heap, graph, &plotRect);
    const int32 privateSize = DataSize(gTDTable[kGraphPrivateTD]);
    UPtr priv = PrivateDataSpan(reinterpret_cast<UHandle>(heap), ObjField<be32>(heap, graph, kGraphValueAt), privateSize);
    const int32 reply = EraseAndDrawData(heap, graph, &plotRect, &r, flags, priv, areas);
    if (f > 0)
        for (int32 k = 0; k < leading; k++) SetMapped(PlotAt(heap, graph, k), end);
    int32 n = 0;
    // The painting lies between, so the pixel array and its length are looked up again, and the
    // end is cut to what the array holds.
    x0 = XPixelsOf(PlotAt(heap, graph, 0), &n);
    end = std::min(end, n);
    // No point lies past the edge, so the records keep their points and nothing is moved.
    if (!x0 || f > end - 1) return reply;
    // Keep the points just before the edge that stay inside once moved, so
    // that the line continues from the other side.
    while (f > 0 && (scroll <= 0 ? x0[f - 1] <= eraseRect->right + scroll : x0[f - 1] >= eraseRect->left + scroll)) f--;
    // The painting was put off, so the caller gets the columns the moved points would take as its
    // erase rectangle. The points themselves stay unmoved.
    if ((reply & kReplyUpdate) && sweep) {
        int16 lo = kScalePixelLimit, hi = -kScalePixelLimit;
        for (int32 i = f; i < end; i++) {
            lo = std::min<int16>(lo, int16(x0[i] - scroll));
            hi = std::max<int16>(hi, int16(x0[i] - scroll));
        }
        if (lo <= hi) {
            eraseRect->left = lo;
            eraseRect->right = hi;
        }
        return reply;
    }
    for (int32 k = 0; k < leading; k++) {
        uint8 *rec = PlotAt(heap, graph, k);
        const PlotLayout &l = PlotRecordLayout();
        const int32 m = MappedOf(rec);
        UHandle xh = LoadHandleSlot(rec + l.xPixels), yh = LoadHandleSlot(rec + l.yPixels);
        if (!xh || !yh || m <= f) {
            SetMapped(rec, 0);
            continue;
        }
        int16 *x = reinterpret_cast<int16 *>(*xh + 4), *y = reinterpret_cast<int16 *>(*yh + 4);
        // The remaining points go to the front of the same arrays: of 100 points with f = 60, 40
        // are kept. The ranges may overlap, which rules out memcpy. The arrays' 4-byte length is
        // untouched, and only the mapped count shrinks.
        std::memmove(x, x + f, size_t(m - f) * 2);
        std::memmove(y, y + f, size_t(m - f) * 2);
        SetMapped(rec, m - f);
        ShiftPlotX(rec, 0, scroll);
    }
    return reply;
}

// Cursors and markers follow their scales once cursors can be remapped;
// until then they keep their pixels.

namespace {

// The intensity chart: the history is a ring of columns (each a row of
// values along Y); new columns are mapped into the intensity bitmap and
// drawn as a picture, the window moving as a chart's does.
int32 DrawIntensityChart(Drawing &d) {
    // Follows the plan of DrawChartData with columns in place of points: settle the window,
    // autoscale, scroll, then map the columns from firstCol to lastCol. These are numbers counted
    // from the first column received, starting at total - pending. No plot lines are mapped; the
    // result is a bitmap that DrawIntensity shows.
    ObjHeap heap = d.heap;
    const int32 graph = d.graph, kind = d.kind;
    const int32 xScale = d.xs.At(0), yScale = d.ys.At(0);
    ScaleData sx;
    History h;
    if (!ScaleOf(heap, xScale, &sx) || !ReadHistory(heap, graph, d.wired, &h)) {
        DBPrintf("an intensity chart without X scale data or history");
        return 0;
    }
    IntensityRec *rec = GraphIntensityRec(heap, graph);
    if (!rec || !LoadHandleSlot(&rec->colorTable) || !LoadHandleSlot(&rec->bitmap)) {
        DBPrintf("an intensity chart without colour table or bitmap");
        return 0;
    }
    const int32 capacity = h.capacity;
    const bool strip = IsStrip(kind), sweep = IsSweep(kind), scope = IsScope(kind);
    const bool pixels = DIsBitmap() != 0;
    const uint32 flags = FlagsOf(heap, graph);
    const bool redrawPending = (flags & kGraphRedrawPending) != 0;
    bool redrawAll = (flags & kGraphRedrawAll) || !pixels;
    const bool interactive = (flags & kGraphInteractiveChange) != 0;
    const ImageID pixmap = ImageID(ObjField<be32>(heap, graph, kGraphImageAt));
    const bool plainUpdate = d.fromUpdate && !redrawPending;
    const bool autoscale = (d.autoBits & (kGraphAutoscaleX | kGraphAutoscaleY | kGraphAutoscaleZ)) != 0;
    const bool windowPath = redrawAll || interactive || autoscale ||
                            (plainUpdate && (!strip || d.scrollRect || d.Transparent()));
    d.advance = !plainUpdate && !interactive;
    // Used as a divisor for the strip offset, hence at least 1 even for a plot area without width.
    const int32 innerWidth = std::max(d.inner.right - d.inner.left, 1);
    int32 count = 0, first = 0;

    // The window, as for charts.
    if (!windowPath) {
        // As many columns as the scale shows, both limits included. If more are pending, the
        // limits jump to the newest and the older columns are skipped.
        const int32 width = std::abs(int32(sx.max - sx.min)) + 1;
        if (h.pending >= width) {
            int32 changed = 0;
            SetScaleLimits(heap, xScale, h.total - width, h.total - 1, 0, 0, &changed);
            NoteChange(d, changed);
            h.pending = width;
        }
        count = h.pending;
    } else {
        if (strip && pixmap && !d.scrollRect && redrawAll && pixels) {
            ObjField<be32>(heap, graph, kGraphStripOffsetAt) = 0;
            IPortSave save{};
            IOpen(pixmap, &save);
            EraseChartPixmap(heap, graph, nullptr, nullptr, 0);
            IClose(pixmap, &save);
        }
        ClearObjFlag(heap, graph, kGraphRedrawAll);
        if (redrawAll) d.advance = false;
        d.scalesChanged = redrawAll;
        int64 low, high;
        bool xChanged = ChartXWindow(d, sx, h.total, capacity, false, &low, &high);
        if (xChanged) {
            ScaleCalcBBox(heap, xScale);
            int32 changed = 0;
            SetScaleLimits(heap, xScale, float64(low), float64(high), 1, 0, &changed);
            if (changed) {
                NoteChange(d, changed);
                // New limits shift the columns already drawn, so the whole window has to be
                // painted again.
                redrawAll = true;
            }
            InvalidateScrollBar(heap, graph);
            ScaleOf(heap, xScale, &sx);
        }
        low = std::max<int64>(low, 0);
        if (int64(h.total) - 1 < low) {
            count = first = 0;
        } else {
            // Count covers the visible columns, and first those of them drawn before. Pending
            // grows by first so that total - pending is the window's first column.
            high = std::min<int64>(high, int64(h.total) - 1);
            count = int32(std::clamp<int64>(high - low + 1, 0, capacity));
            first = int32(std::clamp<int64>(int64(h.total) - h.pending - low, 0, capacity));
            h.pending = int32(std::clamp<int64>(int64(h.pending) + first, 0, capacity));
        }
    }
    h.pending = std::clamp(h.pending, 0, std::min(capacity, h.total));
    count = std::clamp(count, 0, h.pending);
    first = std::clamp(first, 0, count);

    if (count > 0 && h.rowLength > 0) {
        d.erase = redrawAll || (d.fromUpdate && (d.Transparent() || !redrawPending));
        d.drawPlots = d.copyPixmap = true;
        // Asks for no data plots, but d.minPlots still keeps the records that the legend and the
        // plot areas need.
        if (SetNumPlots(heap, graph, 0, d.minPlots) != mgNoErr) return kReplyMemFull;
        if (d.autoBits & kGraphAutoscaleX) {
            // If the scale already shows the full capacity and the ring has overflowed, the limits
            // are left to the scroll below. Otherwise they are fitted to the columns held, with an
            // upper limit of at least 1, so that a single column does not give a scale of zero
            // width.
            const bool spans = h.total > capacity && std::abs(int32(sx.max - sx.min)) + 1 == capacity;
            if (!spans) {
                ScaleCalcBBox(heap, xScale);
                int32 changed = 0;
                SetScaleLimits(heap, xScale, std::max(h.total - capacity, 0), std::max(h.total - 1, 1), 1, 0, &changed);
                NoteChange(d, changed);
                if (changed) InvalidateScrollBar(heap, graph);
                ScaleOf(heap, xScale, &sx);
            }
        }
        int32 row0 = 0, row1 = h.rowLength, py0 = 0, py1 = 0, changed = 0;
        MapCellRange(heap, yScale, &row0, &row1, &py0, &py1, (d.autoBits & kGraphAutoscaleY) != 0, &changed);
        NoteChange(d, changed);
        // Column numbers, not ring slots; the colour scan and the mapping get them together with
        // the ring.
        int32 firstCol = h.total - h.pending, lastCol = firstCol + count - 1;
        if (d.autoBits & kGraphAutoscaleZ) {
            CellRange range{row0, firstCol, row1, lastCol};
            changed = 0;
            if (FindIntensityMinMax(heap, graph, h.ring, &range, 0, &changed)) return kReplyMemFull;
            NoteChange(d, changed);
        }
        // Autoscaling brought in the old columns to find the limits. If these did not change, the
        // old columns are still right on the screen and only the new ones are drawn.
        if (autoscale && !d.scalesChanged && !redrawAll && !(strip && d.Transparent())) {
            h.pending -= first;
            count -= first;
            firstCol += first;
            d.drawPlots = count > 0;
            d.erase = plainUpdate || first == 0;
        }
        // The scroll when the newest column reaches the window's end.
        const float64 upper = std::fmax(sx.min, sx.max), lower = std::fmin(sx.min, sx.max);
        if (d.advance && float64(lastCol) >= std::floor(upper)) {
            if (strip) {
                // A strip chart scrolls just far enough to bring the newest column to the edge.
                // The value is worked back from whole pixels, so that the scale moves by what the
                // picture moves.
                const int16 lastPixel = PixelOfIndex(sx, lastCol);
                d.scrollPixels = lastPixel - PixelOfValue(sx, upper);
                if (d.scrollPixels) d.scrollValue = ValueOfPixel(sx, lastPixel) - upper;
            } else {
                const float64 width = upper - lower;
                if (width > 0 && std::isfinite(width)) {
                    float64 newUpper = upper;
                    // Other charts go on by whole windows: with limits 0 to 100 and a newest
                    // column of 250, floor(150 / 100) + 1 = 2 steps lead to 200 to 300.
                    const float64 steps = std::floor((float64(lastCol) - upper) / width) + 1;
                    newUpper = upper + steps * width;
                    d.scrollValue = newUpper - upper;
                    d.scrollPixels = PixelOfValue(sx, newUpper) - PixelOfValue(sx, upper);
                    if (d.scrollPixels && scope) d.erase = true;
                    const float64 newLower = lower + d.scrollValue;
                    if (float64(firstCol) > newLower) {
                        // The new window may begin before the first pending column. The columns
                        // between are drawn again, as far back as the ring still holds them: with
                        // a lower limit of 200 and firstCol at 240, 40 are added.
                        const int32 from = int32(std::max(newLower, float64(h.total - capacity)));
                        count += firstCol - from;
                        h.pending = std::min(h.pending + (firstCol - from), capacity);
                        firstCol = from;
                    }
                }
            }
            if (d.scrollValue != 0) ApplyScroll(d, xScale, d.scrollValue);
            ScaleOf(heap, xScale, &sx);
            if (strip && !d.Transparent() && d.scrollPixels) {
                if (pixmap && !d.scrollRect) {
                    // The pixmap is used as a ring, and the offset wraps at the inner width: 190 +
                    // 15 in a width of 200 gives 5. The remainder of a negative sum is negative in
                    // C++, hence the correction.
                    int32 offset = (ObjField<be32>(heap, graph, kGraphStripOffsetAt) + d.scrollPixels) % innerWidth;
                    if (offset < 0) offset += innerWidth;
                    ObjField<be32>(heap, graph, kGraphStripOffsetAt) = offset;
                } else if (pixels) {
                    ObjField<be32>(heap, graph, kGraphStripOffsetAt) = 0;
                    DScrollRect(&d.inner, -d.scrollPixels, 0, 1, FillOf(heap, d.plotArea), 0xFFFFFF);
                }
            }
        } else {
            // When the window does not move, columns beyond its upper limit are left out.
            lastCol = std::min<int32>(lastCol, int32(std::clamp(std::floor(upper), -2e9, 2e9)));
        }
        // The columns to draw and their pixels.
        const float64 lo = std::fmin(sx.min, sx.max);
        // The oldest column to show. On a sweep chart it lies one window behind the newest: with
        // limits 0 to 99 and lastCol at 150 it is 51. Elsewhere it is the lower limit.
        const int32 L = int32(std::clamp(std::floor(sweep ? float64(lastCol) - std::fabs(sx.max - sx.min) : lo), -2e9, 2e9));
        if (firstCol <= L) {
            firstCol = L;
        } else {
            // After a scroll one earlier column is drawn again at the seam. The lines below also
            // go back to the first column that shares firstCol's pixel, because several columns
            // can fall on one pixel and are reduced together.
            if (strip && d.scrollPixels) firstCol--;
            const float64 v = std::floor(ValueOfPixel(sx, PixelOfIndex(sx, firstCol)));
            if (std::isfinite(v)) firstCol = std::max(L, std::min(firstCol, int32(std::clamp(v, -2e9, 2e9))));
        }
        // Columns older than this have been overwritten in the ring.
        firstCol = std::max(firstCol, h.total - capacity);
        Rect D{};
        Rect extent{};
        if (firstCol <= lastCol) {
            int32 c0 = firstCol, c1 = lastCol;
            // The same edge rule as in MapCellRange: the last column ends a pixel before the next,
            // and on a scale running backwards the columns are swapped so that the pixels rise.
            int16 p0 = PixelOfIndex(sx, c0), p1 = PixelOfIndex(sx, c1),
                  p2 = PixelOfIndex(sx, int32(std::min<int64>(int64(c1) + 1, INT32_MAX)));
            if (p2 != p1) p2 = int16(p2 > p1 ? p2 - 1 : p2 + 1);
            if (p2 < p0) {
                std::swap(c0, c1);
                std::swap(p0, p2);
            }
            // The extent keeps the full size of the columns, while D is cut to the plot area,
            // sideways only for a strip chart. The mapping needs both to place columns that are
            // partly cut off.
            extent = Rect{int16(py0), p0, int16(py1), int16(p2 + 1)};
            D = extent;
            D.top = std::max(D.top, d.inner.top);
            D.bottom = std::min(D.bottom, d.inner.bottom);
            if (strip) {
                D.left = std::max(D.left, d.inner.left);
                D.right = std::min(D.right, d.inner.right);
            }
            firstCol = c0;
            lastCol = c1;
        }
        const int32 columns = std::abs(lastCol - firstCol) + 1;
        if (!d.fromUpdate && (d.Covered() || d.Transparent())) {
            // Only invalidated: the columns stay pending for the update.
            if (d.erase) {
                // The update has to draw the complete window then, not just the columns named in a
                // rectangle.
                SetObjFlag(heap, graph, kGraphRedrawAll);
            } else if (scope) {
                d.eraseRect = D;
            } else if (sweep) {
                d.eraseRect.left = D.left;
                d.eraseRect.right = D.right;
                if (sx.pixStart > sx.pixEnd)
                    d.eraseRect.left = int16(d.eraseRect.left - 1);
                else
                    d.eraseRect.right = int16(d.eraseRect.right + 1);
            }
            d.erase = true;
            d.drawPlots = false;
            d.copyPixmap = false;
            // Stored without taking the columns off pending, so the update finds them.
            h.Store();
            return 0;
        }
        if (!EmptyRect(D) && firstCol <= std::max(firstCol, lastCol)) {
            // The scale changes above may have moved the heap, so the record is looked up again
            // before it is written.
            rec = GraphIntensityRec(heap, graph);
            SetIntensityBounds(rec, D);
            CellRange range{row0, firstCol, row1, lastCol};
            if (DeciMapIntensity(heap, graph, d.colorScale, h.ring, &range, LoadHandleSlot(&rec->bitmap), &D, &extent, 0))
                return kReplyMemFull;
            const int32 r = DrawIntensity(heap, graph, &d.eraseRect, d.erase ? 1 : 0);
            if (r & kReplyMemFull) return kReplyMemFull;
            // Drawn straight to the target, so the finish step has nothing left to paint. With the
            // picture in the pixmap it still does the copy.
            if (!(r & kIntensityInPixmap)) d.skipPaint = true;
            d.erase = false;
        } else {
            d.copyPixmap = false;
        }
        (void)columns;
        // Reached only after the drawing worked; the failures above return before Store and leave
        // the columns pending in the record.
        h.pending = std::max(h.pending - count, 0);
    } else {
        if (d.fromUpdate) {
            // With no column to draw, a repaint shows the pixmap's old picture if there is one,
            // together with the grid.
            d.drawPlots = d.copyPixmap = pixmap && !d.Transparent();
            PaintGrid(heap, graph, &d.eraseRect, 0, -1, 0);
        } else if (!d.advance) {
            // An empty window after a full redraw or an interactive change: the area is filled and
            // the grid drawn at once, and the finish step must not erase them again.
            DSelectNormPen(FillOf(heap, d.plotArea), 0xFFFFFF);
            DPaintRect(&d.eraseRect);
            PaintGrid(heap, graph, &d.eraseRect, 0, -1, 0);
            d.erase = false;
        } else {
            d.erase = false;
        }
    }
    h.Store();
    if (d.fromUpdate) d.scalesChanged = false;
    return 0;
}

}  // namespace
