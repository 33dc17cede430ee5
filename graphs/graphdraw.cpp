// The graph class's Draw and DisplayVal methods: a chart's history and
// scales brought up to date, the parts back to front with the plots right
// above their plot area, the legend rows with their samples and names, the
// chart's scroll bar, digital displays and palette buttons; and
// ResetChartScales.
#include <cmath>
#include <cstring>

#include "controls/drawglobals.h"
#include "controls/paneldraw.h"
#include "exec/transfer.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/plotsupp.h"
#include "objects/blink.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "windows/scrollbar.h"
#include "windows/textrec.h"
#include "windows/textruns.h"
#include "windows/windupdate.h"

namespace {

constexpr int32 kLegendRowPad = 6;

// The chart history: points received, then the ring's handle in the fourth
// word, whose first int32 is its length in points.
struct HistoryFacts {
    int32 received = 0;
    int32 length = 0;
    // Set once the 16 bytes of history data could be read. A missing ring still gives ok with a
    // length of 0, so a caller must expect an empty chart.
    bool ok = false;
};
HistoryFacts HistoryOf(ObjHeap heap, int32 chart) {
    HistoryFacts c;
    const UPtr h = PrivateDataSpan(reinterpret_cast<UHandle>(heap), ObjField<be32>(heap, chart, kGraphThirdValueAt), 16);
    if (!h) return c;
    std::memcpy(&c.received, h, 4);
    UHandle ring = LoadHandleSlot(h + 12);
    if (ring && *ring && DSGetHandleSize(ring) >= 4) std::memcpy(&c.length, *ring, 4);
    c.ok = true;
    return c;
}

// The x scale's limits and start value (the first three doubles of its
// record).
struct XScale {
    int32 part = 0;
    // Points into the scale's own record, so writing through it changes the scale, as
    // ResetChartScales does. It is null without an x scale or its record, and Min and Max must not
    // be called then.
    UPtr rec = nullptr;
    float64 Min() const { return ScaleF64(rec, 0); }
    float64 Max() const { return ScaleF64(rec, 8); }
};
XScale XScaleOf(ObjHeap heap, int32 graph) {
    XScale x;
    x.part = FindPart(heap, graph, kPartXScale, 0);
    x.rec = x.part ? ScaleRecord(heap, x.part) : nullptr;
    return x;
}

int32 DrawModeFor(ObjHeap heap, int32 graph, int32 mode) {
    return FindHowToDraw(heap, graph, mode == 1 || mode == 2 ? mode : 4);
}

}  // namespace

// Works out the scroll bar's numbers from the x scale and the history. With limits 1400 and 1499,
// 1500 points received and a ring of 1024, the oldest point held is 476, so value is 924, visible
// 100 and total 1024. On a reply of 0 the three outputs are left as they were.
extern "C" int32 ChartScrollNumbers(ObjHeap heap, int32 graph, int32 *value, int32 *visible, int32 *total) {
    const XScale x = XScaleOf(heap, graph);
    const HistoryFacts c = HistoryOf(heap, graph);
    if (!x.rec || !c.ok) return 0;
    const float64 span = std::trunc(x.Max() - x.Min());
    *visible = int32(std::fabs(span)) + 1;
    // Until the ring is full this is negative, as with 50 received in a ring of 1024, and point 0
    // is then the oldest.
    int32 first = c.received - c.length;
    if (first < 0) first = 0;
    *value = RndToNearest(x.Min()) - first;
    *total = c.length;
    return 1;
}

namespace {

void DrawScrollBar(ObjHeap heap, int32 graph, int32 part) {
    if (!FindPart(heap, graph, kPartXScale, 0)) return;
    int32 value = 0, visible = 0, total = 0;
    if (!ChartScrollNumbers(heap, graph, &value, &visible, &total)) {
        DBPrintf("a chart's scroll bar without x scale data or history");
        return;
    }
    const Rect r = ObjBounds(heap, part);
    const DColor fore = DColor(uint32(int32(ObjAt<CosmeticRec>(heap, part)->fore)));
    const DColor back = DColor(uint32(int32(ObjAt<CosmeticRec>(heap, part)->back)));
    DrawSBar(&r, value, visible, total, &fore, &back, 0);
}

// The state a palette button shows.
int16 PaletteState(ObjHeap heap, int32 graph, int32 part, int32 id, int32 track, int32 trackState) {
    const uint32 flags = ObjAt(heap, graph)->flags;
    const bool held = track == part;
    const int32 mode = int16(ObjField<be16>(heap, graph, kGraphPaletteModeAt));
    switch (id) {
        case 34: return held || (flags & kGraphPaletteXLock) ? 1 : 0;
        case 35: return held || (flags & kGraphPaletteYLock) ? 1 : 0;
        case 36:
        case 37: {
            // These two show the locks that buttons 34 and 35 set. While that button is the
            // tracked part, the lock bit comes from the tracking state instead of the graph's
            // flags, so the picture follows the press.
            const uint32 bit = id == 36 ? kGraphPaletteXLock : kGraphPaletteYLock;
            const int32 button = FindPart(heap, graph, id == 36 ? 34 : 35, 0);
            if (button && track == button) return (uint32(trackState) & bit) ? 1 : 0;
            return (flags & bit) ? 1 : 0;
        }
        // Parts 74, 75 and 76 share one mode, so at rest at most one is lit. Of the three, only 75
        // is also lit by being held.
        case 74: return mode == 1 ? 1 : 0;
        case 75: return (mode >= 2 && mode <= 7) || held ? 1 : 0;
        case 76: return mode == 0 ? 1 : 0;
        default: return held ? 1 : 0;
    }
}
bool IsPaletteButton(int32 id) { return (id >= 34 && id <= 37) || (id >= 74 && id <= 78); }

// The address of a cursor part's data in the graph's private data.
const void *CursorData(ObjHeap heap, int32 graph, int32 part) {
    return oDataPtr(heap, graph, part, 0, nullptr);
}

// A row is as high as the legend's label plus the padding; without a label it is 16 + 6 = 22.
int32 RowHeight(ObjHeap heap, int32 graph) {
    const int32 label = ObjField<be32>(heap, graph, kGraphLegendLabelAt);
    if (!label) return 16 + kLegendRowPad;
    const Rect r = ObjBounds(heap, label);
    return r.bottom - r.top + kLegendRowPad;
}

int32 PlotCount(ObjHeap heap, int32 graph) {
    const uint8 *plots = GraphPlots(heap, graph);
    int32 n = 0;
    if (plots) std::memcpy(&n, plots, 4);
    return n;
}

const uint8 *PlotAt(ObjHeap heap, int32 graph, int32 i) {
    const uint8 *plots = GraphPlots(heap, graph);
    return plots && i < PlotCount(heap, graph) ? plots + PlotArrayHeader() + i * PlotRecordSize() : nullptr;
}

void DrawAreaImage(ObjHeap heap, int32 area, const Rect &r) {
    const int32 image = ObjAt(heap, area)->parts;
    if (!image || ImageRefHigh(image) == 0) return;
    const DColorBlock colours{DColor(uint32(int32(ObjAt<CosmeticRec>(heap, area)->fore))),
                              DColor(uint32(int32(ObjAt<CosmeticRec>(heap, area)->back))), 0, 0xFFFFFF};
    IDraw(image, nullptr, &r, &colours);
}

// Fits the legend to whole rows, then paints the legend, the sample background, the samples and
// last the names. It can change the graph while drawing, as it may resize the legend and add
// plots.
void DrawLegend(ObjHeap heap, int32 graph, int32 legend, int32 track, int32 trackState) {
    const int32 rowH = RowHeight(heap, graph);
    Rect l = ObjBounds(heap, legend);
    const int32 h = l.bottom - l.top;
    int32 rows = rowH > 0 ? h / rowH : 0;
    int32 plots = PlotCount(heap, graph);
    // A height that isn't a whole number of rows is rounded up, but to no more rows than there are
    // plots. With rows of 22 and a height of 50, five plots give 3 rows and a height of 66, while
    // two plots give 2 rows and 44.
    if (rows * rowH != h) {
        rows++;
        if (rows > plots) rows = plots;
        l.bottom = Pin16(l.top + rows * rowH);
        SetObjBounds(heap, legend, l);
    }
    // True only for a height of whole rows, since the rounding above stops at the plot count. A
    // legend 66 high with rows of 22 and two plots gets its third plot here; if that fails, the
    // legend isn't drawn.
    if (plots < rows) {
        if (SetNumPlots(heap, graph, rows, rows) != mgNoErr) return;
        plots = rows;
    }
    const int32 label = ObjField<be32>(heap, graph, kGraphLegendLabelAt);
    // While the label is the tracked part, the tracking state is the row it stands in; -1 matches
    // no row.
    const int32 edited = label && track == label ? trackState : -1;
    oDraw(heap, legend, nullptr, 0, 4);
    const int32 first = FindPart(heap, graph, kPartContent, 0);
    if (!first) {
        DBPrintf("a graph's legend without plot area");
        return;
    }
    const int32 nameWidth = ObjField<be32>(heap, graph, kGraphNameWidthAt);
    Rect column{int16(l.top + 2), int16(l.left + 2), int16(l.bottom - 2), int16(l.right - 2)};
    // The names take the left of the legend. With a left edge of 100 and a name width of 80, the
    // sample column starts at 182 and its clip at 183.
    column.left = Pin16(column.left + nameWidth);
    const Rect samples{column.top, Pin16(column.left + 1), column.bottom, Pin16(column.right - 1)};

    // The sample column's background: each row its plot area's look when
    // the stacked areas differ, else the first area's over the whole column.
    const int32 areas = CalcCRectInfo(heap, graph, nullptr);
    bool differ = false;
    for (int32 a = 1; a < areas && !differ; a++) {
        const int32 area = FindPart(heap, graph, kPartContent, a);
        differ = area && (ObjAt<CosmeticRec>(heap, area)->fore != ObjAt<CosmeticRec>(heap, first)->fore ||
                          ObjAt<CosmeticRec>(heap, area)->back != ObjAt<CosmeticRec>(heap, first)->back);
    }
    if (areas > 1 && differ) {
        for (int32 j = 0; j < rows; j++) {
            // Rows past the last area share that area's look: with 2 areas, rows 1, 2 and 3 use
            // area 1.
            int32 area = FindPart(heap, graph, kPartContent, j < areas ? j : areas - 1);
            if (!area) area = first;
            Rect s{};
            CalcLegendRects(heap, graph, j, &s, nullptr);
            const Rect cell{s.top, column.left, Pin16(s.bottom + 2), column.right};
            DrawAreaImage(heap, area, cell);
        }
    } else {
        DrawAreaImage(heap, first, column);
    }

    WClipSave clip{};
    // Keeps the samples inside their column. The old clip must be back before the names are drawn,
    // or they would be cut to this column too.
    WLimitClip(&samples, &clip);
    for (int32 j = 0; j < rows; j++) {
        Rect s{};
        CalcLegendRects(heap, graph, j, &s, nullptr);
        if (s.right <= s.left || s.bottom <= s.top) continue;
        if (const uint8 *plot = PlotAt(heap, graph, j)) {
            DrawFillPlot(plot, &s, nullptr, heap, graph, j);
            DrawPlot(plot, &s, nullptr);
        }
    }
    WRestoreClip(&clip);

    // The names take the label's font, mode and colours. Without a label they are drawn in colour
    // 0 with no background colour and font 0.
    TH t = label ? reinterpret_cast<TH>(ObjAt<LabelRec>(heap, label)->text.get()) : nullptr;
    for (int32 j = 0; j < rows; j++) {
        if (j == edited) {
            oDraw(heap, label, nullptr, 0, 4);
            continue;
        }
        Rect n{};
        CalcLegendRects(heap, graph, j, nullptr, &n);
        n.left = Pin16(n.left + 2);
        n.top = Pin16(n.top + 1);
        if (n.right <= n.left) continue;
        const uint8 *plot = PlotAt(heap, graph, j);
        UHandle name = plot ? LoadHandleSlot(plot + PlotFieldOffset(kPlotName)) : nullptr;
        if (!name || !*name || DSGetHandleSize(name) < 4) continue;
        int32 len = 0;
        std::memcpy(&len, *name, 4);
        // The name is an int32 length and then its characters. A length beyond the handle's bytes
        // would make TBox read past the block: a handle of 12 bytes allows at most 8.
        if (len < 0 || len > DSGetHandleSize(name) - 4) continue;
        DColor fore = 0, back = kDColorNone;
        if (t) TGetColors(t, &fore, &back);
        const DColorBlock colours{fore, back, 0, 0xFFFFFF};
        TBox(&n, t ? TGetMode(t) & 0xF : 0, reinterpret_cast<const char *>(*name + 4), len, t ? TGetFont(t) : 0,
             &colours);
    }
}

}  // namespace

extern "C" void ResetChartScales(ObjHeap heap, int32 graph) {
    // Cleared before the checks, so a graph that isn't a chart, or one whose data can't be read,
    // doesn't come back here at each draw.
    ObjAt(heap, graph)->flags = ObjAt(heap, graph)->flags & ~kGraphResetScales;
    if (!GraphIsChart(heap, graph)) return;
    ObjField<be32>(heap, graph, kGraphStripOffsetAt) = 0;
    const XScale x = XScaleOf(heap, graph);
    const HistoryFacts c = HistoryOf(heap, graph);
    if (!x.rec || !c.ok) {
        DBPrintf("ResetChartScales: a chart without x scale data or history");
        return;
    }
    const float64 min = x.Min(), max = x.Max();
    const float64 span = std::fabs(max - min);
    const float64 received = c.received;
    // Puts the newest point at the far end of the window. With limits 0 to 99 and 1000 points
    // received, the window becomes 900 to 999; with 50 received it starts at 0 and is filled up to
    // 49.
    const float64 start = span > received ? 0 : received - span - 1;
    float64 newMin = start, newMax = start + span;
    // A flipped scale stays flipped: in the same case, limits of 99 and 0 become 999 and 900.
    if (!(min < max)) {
        newMin = start + span;
        newMax = start;
    }
    std::memcpy(x.rec + 0, &newMin, 8);
    std::memcpy(x.rec + 8, &newMax, 8);
    std::memcpy(x.rec + 16, &newMin, 8);
    ScaleCalcBBox(heap, x.part);
    EmptyGraphDisplayData(heap, graph);
}

// Brings the image, then the history and scales, up to date, draws the parts and ends with the
// general display object's draw. A hidden graph, or one with nothing to redraw, returns before any
// of this, so not even the history is fetched.
extern "C" int32 StdGraphODrawMethod(ObjHeap heap, int32 graph, const void *data, int32 word, int32 mode) {
    const int32 track = gPanelDrawServices.getSetCurrentTrack(heap, -1);
    const int32 trackState = gPanelDrawServices.getSetCurrentTrackState(heap, -1);
    if (ObjHidden(heap, graph) || !ObjNeedsDraw(heap, graph)) return 0;
    const int32 image = ObjField<be32>(heap, graph, kGraphImageAt);
    if (image && IGetDepth(image) != gPort.depth) {
        const Rect r = ObjBounds(heap, graph);
        IAdaptToWind(image, gCurWind, &r, gPort.depth, 1);
        SetObjFlag(heap, graph, kGraphPixmapStale);
    }
    if (GraphIsChart(heap, graph)) {
        // Must come before the reset, which places the limits by the number of points received.
        // Both come before the parts, as the scales and the scroll bar show the result.
        GetTransferHistory(heap, graph);
        if (ObjAt(heap, graph)->flags & kGraphResetScales) ResetChartScales(heap, graph);
    }
    const int32 frame = FindPart(heap, graph, kPartFrame, 0);
    Rect scaleClip{};
    if (frame) {
        scaleClip = ObjBounds(heap, frame);
        DInsetRect(&scaleClip, 1, 1);
    }
    const int32 plotMode = DrawModeFor(heap, graph, mode);
    int32 pending = 0;
    // Plots wait until the plot areas behind them are painted and are drawn before the next
    // visible part in front. With two stacked areas in a row, both are painted first and one call
    // then draws the plots, so the second area can't cover them. Without data the wait simply
    // ends.
    auto plotsNow = [&] {
        if (pending && data) StdGraphImmDraw(heap, graph, data, 1, pending, plotMode);
        pending = 0;
    };
    const int32 parts = ObjAt(heap, graph)->parts;
    // The front part is first in the list, so the walk runs from the end to paint back to front.
    for (int32 i = ListCount(heap, parts) - 1; i >= 0; i--) {
        const int32 part = ListEntry(heap, ObjAt(heap, graph)->parts, i);
        if (ObjHidden(heap, part)) continue;
        const int32 id = int16(ObjAt(heap, part)->partID);
        if (id == kPartContent) {
            // An area that needs no drawing leaves pending as it was; if no area is redrawn, the
            // plots aren't either.
            if (ObjNeedsDraw(heap, part)) {
                oDraw(heap, part, nullptr, 0, 4);
                pending = part;
            }
            continue;
        }
        plotsNow();
        if (id == kPartXScale || id == kPartYScale) {
            WClipSave clip{};
            if (frame) WLimitClip(&scaleClip, &clip);
            oDraw(heap, part, nullptr, 0, 4);
            if (frame) WRestoreClip(&clip);
        } else if (id == kPartLegend) {
            if (ObjNeedsDraw(heap, part)) DrawLegend(heap, graph, part, track, trackState);
        } else if (id == kPartDigDisplay) {
            oDraw(heap, part, GraphDigDispDataPtr(heap, graph, static_cast<UPtr>(const_cast<void *>(data)),
                                                  int16(ObjAt(heap, part)->partOrd)),
                  0, 4);
        } else if (id == kPartScrollBar) {
            DrawScrollBar(heap, graph, part);
        } else if (id == kPartCursorMover || id == kPartCursorPalette) {
            oDraw(heap, part, CursorData(heap, graph, part), 0, 4);
            GCPDrawStyles(heap, graph);
        } else if (IsPaletteButton(id)) {
            const int16 state = PaletteState(heap, graph, part, id, track, trackState);
            oDraw(heap, part, &state, 0, 4);
        } else {
            oDraw(heap, part, nullptr, 0, 4);
        }
    }
    // Needed when a plot area is the last part drawn, as no later part then sets off its plots.
    plotsNow();
    return DDOODrawMethod(heap, graph, data, word, mode);
}

// Shows a new value without redrawing the whole graph: history and limits first, then the plots,
// the digital displays and the scroll bar. The reply carries 0x20000 where work was invalidated
// here instead of drawn.
extern "C" int32 StdGraphODisplayValMethod(ObjHeap heap, int32 graph, const void *, const void *newValue) {
    if (ObjHidden(heap, graph)) return 0;
    if ((ObjAt(heap, graph)->flags & kFPObjGreyed) || gDisplayToGrayedDDO) {
        oInvalidate(heap, graph, 1);
        return 0x20000;
    }
    const bool chart = GraphIsChart(heap, graph) != 0;
    int32 oldValue = 0, oldVisible = 0, oldTotal = 0;
    const int32 bar = chart ? FindPart(heap, graph, kPartScrollBar, 0) : 0;
    bool haveBar = false;
    if (chart) {
        GetTransferHistory(heap, graph);
        if (ObjAt(heap, graph)->flags & kGraphResetScales) ResetChartScales(heap, graph);
        // Read before the plots are drawn and again after, so that UpdateSBar gets the bar's value
        // from both sides of the draw. A hidden bar, or a chart without an x scale, skips this.
        if (bar && !ObjHidden(heap, bar) && FindPart(heap, graph, kPartXScale, 0))
            haveBar = ChartScrollNumbers(heap, graph, &oldValue, &oldVisible, &oldTotal);
    } else if (!newValue) {
        DBPrintf("a graph displayed without a value");
        return 0;
    }
    int32 reply = 0;
    const int32 area = FindPart(heap, graph, kPartContent, 0);
    if (area) {
        const int32 kind = int16(ObjField<be16>(heap, graph, kGraphKindAt));
        const bool scrolling = kind == 101 || kind == 102 || kind == 104 || kind == 105;
        // For these four kinds, an overlapped plot area has the window updated before the draw. If
        // the draw's reply has the 0x20000 bit, a second update follows and the bit is taken out,
        // as the work is done.
        const bool overlapped = scrolling && (ObjAt(heap, area)->flags & kFPObjOverlapped);
        if (overlapped) WUpdate(gCurWind);
        reply = StdGraphImmDraw(heap, graph, newValue, 0, area, FindHowToDraw(heap, graph, 4));
        if (overlapped && (reply & 0x20000)) {
            WUpdate(gCurWind);
            reply &= ~0x20000;
        }
    }
    if (chart) {
        static const uint8 kZeros[16] = {};
        const int32 parts = ObjAt(heap, graph)->parts;
        for (int32 i = 0; i < ListCount(heap, parts); i++) {
            const int32 part = ListEntry(heap, ObjAt(heap, graph)->parts, i);
            if (int16(ObjAt(heap, part)->partID) != kPartDigDisplay || ObjHidden(heap, part)) continue;
            const void *d = GraphDigDispDataPtr(heap, graph, static_cast<UPtr>(const_cast<void *>(newValue)),
                                                int16(ObjAt(heap, part)->partOrd));
            // A display for which no data is found gets the 16 zero bytes in place of a null
            // address.
            reply |= oDisplayVal(heap, part, nullptr, d ? d : kZeros);
        }
        if (bar && haveBar) {
            // An overlapped bar is not painted directly but invalidated, and the reply says so.
            if (ObjAt(heap, bar)->flags & kFPObjOverlapped) {
                oInvalidate(heap, bar, 0);
                reply |= 0x20000;
            } else if (!ObjHidden(heap, bar)) {
                int32 value = 0, visible = 0, total = 0;
                if (ChartScrollNumbers(heap, graph, &value, &visible, &total)) {
                    const Rect r = ObjBounds(heap, bar);
                    const DColor fore = DColor(uint32(int32(ObjAt<CosmeticRec>(heap, bar)->fore)));
                    const DColor back = DColor(uint32(int32(ObjAt<CosmeticRec>(heap, bar)->back)));
                    UpdateSBar(&r, value, visible, total, oldValue, visible, total, &fore, &back, 0);
                }
            }
        }
    }
    return reply;
}
