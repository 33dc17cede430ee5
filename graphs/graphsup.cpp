// Plot-area helpers shared by the graph's drawing: the scroll test, the
// grid pens and grid, and the eraser that brings plot areas back to their
// fill colour and grid (on the window or in the chart pixmap).
#include "controls/paneldraw.h"
#include "graphs/graphsup.h"

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "graphs/graph.h"
#include "graphs/graphpens.h"
#include "graphs/graphservices.h"
#include "graphs/scalesup.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "windows/windupdate.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "controls/attr.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "graphics/image.h"
#include "graphs/graphcrs.h"
#include "graphs/graphsettings.h"
#include "graphs/linmap.h"
#include "graphs/plotsup2.h"
#include "graphs/plotsup3.h"
#include "graphs/plotsupp.h"
#include "graphs/scalelimits.h"
#include "objects/actionrec.h"
#include "objects/blink.h"
#include "objects/dispatch.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "windows/wtrack.h"

namespace {

// Passed to DBAssert together with the line number, so a failed check can be traced to its place
// in the source.
constexpr const char *kDBSource = "graphsup";

// Reads a colour stored in the object at offset at. The be32 field is converted to a native int32
// first and only then taken as unsigned, so the result can be compared directly with kDColorNone.
uint32 Colour(ObjHeap heap, int32 object, int32 at) { return uint32(int32(ObjField<be32>(heap, object, at))); }
uint32 FillColour(ObjHeap heap, int32 area) { return uint32(int32(ObjAt<CosmeticRec>(heap, area)->back)); }

bool IntensityKind(ObjHeap heap, int32 graph) {
    const int32 kind = int16(ObjField<be16>(heap, graph, kGraphKindAt));
    return kind == 3 || kind == 4 || (kind >= 104 && kind <= 106);
}

// Only the fields named in mask are meant to be taken from st, so the zeroed rest of the state
// does not matter. Without a pattern the pen's pattern is not part of the change. A null pen is
// skipped.
void SetPenColour(int32 pen, DColor colour, const DPattern *pattern) {
    if (!pen) return;
    PenState st{};
    st.fore = colour;
    uint32 mask = kPenFore;
    if (pattern) {
        for (int32 i = 0; i < 8; i++) st.pattern[i] = (*pattern)[i];
        mask |= kPenPattern;
    }
    DSetPenState(pen, mask, &st);
}

// The grid of one scale over one plot area's inside.
void GridOver(ObjHeap heap, int32 scale, int32 area, const Rect *clip, int32 flags, uint32 colour, int16 offset) {
    // The bounds are shrunk by one pixel on each side, so grid lines stay off the area's border.
    // If nothing is left after cutting by clip, the scale is not walked at all.
    Rect r = ObjBounds(heap, area);
    DInsetRect(&r, 1, 1);
    if (clip && !DSectRect(&r, clip, &r)) return;
    // Point holds v before h, so offset moves the lines sideways and never up or down.
    const Point origin{0, offset};
    ScaleLoop(heap, scale, ScaleDrawGridLines, &origin, &r, flags, int32(colour), nullptr);
}

}  // namespace

extern "C" int32 IsScrolling(ObjHeap heap, int32 graph) {
    ObjHeap trackHeap = nullptr;
    int32 tracked = 0;
    GetSetCurrentTrack(nullptr, 0, &trackHeap, &tracked, 0);
    // The test for a zero tracked object is needed because FindPart gives 0 for a part that is not
    // there. Without it, a graph lacking a scroll bar would match when nothing is tracked.
    if (trackHeap != heap || !tracked || tracked != FindPart(heap, graph, kPartScrollBar, 0)) return 0;
    if (ObjAt(heap, graph)->flags & kGraphInteractiveChange) return 1;
    DBPrintf("stop the press %x %d\n", unsigned(kGraphInteractiveChange), int(kPartScrollBar));
    return 0;
}

extern "C" void SetGridPens(int32 flags, uint32 colour) {
    if (flags & kGridMajor) SetPenColour(gGraphPens.majorGridPen(), DColor(colour), nullptr);
    if (flags & kGridMinor) {
        // On a black-and-white target there are no shades to tell minor lines from major ones, so
        // the grey pattern does it instead.
        if (gQBDrawable && DIsBW()) {
            SetPenColour(gGraphPens.minorGridPen(), DColor(0), &gDGrayPat);
        } else {
            DColor light = 0, dark = 0;
            DGetHilites(DColor(colour), &light, &dark);
            // The dark shade is preferred. If it equals the colour itself, the light one is taken,
            // as minor lines would otherwise look like major ones. The solid pattern is set
            // explicitly, because an earlier call for a black-and-white target may have left the
            // grey one in this pen.
            SetPenColour(gGraphPens.minorGridPen(), dark == DColor(colour) ? light : dark, &gDBlackPat);
        }
    }
}

extern "C" void PaintGrid(ObjHeap heap, int32 graph, const Rect *clip, int32 count, int32 index, int16 offset) {
    const uint32 xColour = Colour(heap, graph, kGraphXGridColorAt);
    const uint32 yColour = Colour(heap, graph, kGraphYGridColorAt);
    if (xColour == kDColorNone && yColour == kDColorNone) return;
    // The count matters only when index is negative. With index -1 and count 3 the areas 0 to 2
    // are walked; with index 2 only area 2 is, whatever the count.
    if (count <= 0) count = CalcCRectInfo(heap, graph, nullptr);
    const int32 first = index < 0 ? 0 : index;
    const int32 last = index < 0 ? count - 1 : index;
    const bool intensity = IntensityKind(heap, graph);
    // The first pass draws the major lines and, where switched on, the minor ones. The second
    // draws major lines alone, so that those of both axes end up on top of the other axis's minor
    // lines.
    for (int32 pass = 0; pass < 2; pass++) {
        for (int32 axis = 0; axis < 2; axis++) {
            const uint32 colour = axis == 0 ? xColour : yColour;
            if (colour == kDColorNone) continue;
            const uint32 minor = axis == 0 ? kGraphXMinorGrid : kGraphYMinorGrid;
            int32 flags = kGridMajor | kScaleLoopNoPlace;
            if (pass == 0 && (ObjAt(heap, graph)->flags & minor))
                flags |= kGridMinor | kScaleLoopLimitTicks;
            // The pens are shared by all graphs and both axes, so they are set again for each axis
            // and pass before any line is drawn.
            SetGridPens(flags, colour);
            const int32 xScale = axis == 0 ? FindPart(heap, graph, kPartXScale, 0) : 0;
            if (axis == 0 && !xScale) {
                DBAssert(kDBSource, __LINE__, "PaintGrid: a graph without its X scale");
                return;
            }
            for (int32 j = first; j <= last; j++) {
                const int32 area = FindPart(heap, graph, kPartContent, j);
                // A missing plot area is just passed over, while a missing scale below ends the
                // whole grid.
                if (!area) continue;
                // All plot areas share X scale 0, but each has its own Y scale, found under the
                // same ordinal as the area.
                const int32 scale = axis == 0 ? xScale : FindPart(heap, graph, kPartYScale, j);
                if (!scale) {
                    DBAssert(kDBSource, __LINE__, "PaintGrid: a plot area without its Y scale");
                    return;
                }
                // Lines in the fill colour cannot be seen on the plain background, yet drawn again
                // here they would cut gaps into the other axis's lines.
                if (pass == 1 && colour == FillColour(heap, area) && !intensity) continue;
                GridOver(heap, scale, area, clip, flags, colour, offset);
            }
        }
    }
}

extern "C" void EraseChartPixmap(ObjHeap heap, int32 graph, const Point *where, const Rect *r, int32 throughParts) {
    if (r && DEmptyRect(r)) return;
    WClipSave saved{};
    // The clip is set only for throughParts, because there the plot areas draw themselves as
    // objects and are not told about r. In the other case each rectangle is cut by r before it is
    // painted.
    const bool clipped = r && throughParts;
    if (clipped) WSetClipRect(r, &saved);
    const int16 offset = where ? where->h : 0;
    // The list is walked from its end, so entries nearer its start are painted later and lie on
    // top. It is looked up through the graph again at each step, as drawing takes place in
    // between.
    for (int32 i = ListCount(heap, ObjAt(heap, graph)->parts) - 1; i >= 0; i--) {
        const int32 part = ListEntry(heap, ObjAt(heap, graph)->parts, i);
        const int32 id = int16(ObjAt(heap, part)->partID);
        if (id == kPartFrame && throughParts) {
            Rect inside = ObjBounds(heap, part);
            DInsetRect(&inside, 1, 1);
            if (r && !DSectRect(&inside, r, &inside)) continue;
            const DColor fill = DColor(FillColour(heap, part));
            DSelectNormPen(fill, fill);
            DPaintRect(&inside);
        } else if (id == kPartContent) {
            if (throughParts) {
                DrawObjWithoutBackup(heap, part, nullptr, 0, kDrawNormal);
            } else {
                Rect inside = ObjBounds(heap, part);
                DInsetRect(&inside, 1, 1);
                // An area wholly outside r is left at once, which skips its grid as well as its
                // fill.
                if (r && !DSectRect(&inside, r, &inside)) continue;
                const DColor fill = DColor(FillColour(heap, part));
                DSelectNormPen(fill, fill);
                DPaintRect(&inside);
            }
            // The area's own ordinal is passed as the index, so only this area gets its grid. It
            // has to follow the fill, which would otherwise cover the lines.
            PaintGrid(heap, graph, r, 0, int16(ObjAt(heap, part)->partOrd), offset);
        }
    }
    // Has to match the condition under which the clip was set, since saved holds nothing useful
    // otherwise.
    if (clipped) WRestoreClip(&saved);
}


// ---- Support operations ----

namespace {

// Replies of the support operations beyond the DoitReply bits: the graph
// was handled (drawn or left hidden), and the window needs an update.
constexpr int32 kReplyGraphDone = 0x10000;
constexpr int32 kReplyNeedsUpdate = 0x20000;

constexpr int32 kLegendRowPad = 6;
constexpr int32 kPartPalette = 33;
// The palette's parts, shown and hidden together.
constexpr int32 kPaletteParts[] = {33, 34, 35, 36, 37, 77, 78, 42, 74, 75, 76};
constexpr uint32 kColourScaleNoInterp = 0x80000;
constexpr uint32 kGraphDigDispsFixed = 0x40000;
constexpr uint32 kGraphAutoscaleAll = kGraphAutoscaleX | kGraphAutoscaleY | kGraphAutoscaleZ;

int32 Kind(ObjHeap heap, int32 graph) { return int16(ObjField<be16>(heap, graph, kGraphKindAt)); }
bool IsIntensityChart(int32 kind) { return kind >= kSweepIntensityChart && kind <= kStripIntensityChart; }

uint32 Flags(ObjHeap heap, int32 graph) { return ObjAt(heap, graph)->flags; }
void SetFlags(ObjHeap heap, int32 graph, uint32 flags) { ObjAt(heap, graph)->flags = flags; }

const void *OperateValue(ObjHeap heap, int32 graph) { return oDataPtr(heap, graph, 0, 0, nullptr); }

// Draws the plot area at once and hands back the drawing's reply. The caller either returns that
// reply or passes it to UpdateIfAsked; dropping it would lose a request for a window update.
int32 DrawNow(ObjHeap heap, int32 graph, const void *value, int32 fromUpdate) {
    return StdGraphImmDraw(heap, graph, value, fromUpdate, 0, FindHowToDraw(heap, graph, 4));
}

void UpdateIfAsked(int32 reply) {
    if ((reply & kReplyNeedsUpdate) && gCurWind) WUpdate(gCurWind);
}

// An int32 of a float64, saturated (NaN gives 0).
int32 SaturatedInt(float64 v) {
    // NaN is the one value that differs from itself. It and the two limits are dealt with before
    // the cast, because converting a float64 outside the int32 range is undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return int32(-2147483647 - 1);
    return int32(v);
}

// Empties the array in slot (its descriptor td): no elements, every
// dimension 0.
void EmptyArrayAt(ConstTDPtr td, void *slot) {
    td = SkipTypeDefPtr(td);
    if (!td || (TDTypeCode(td) != tdArray && TDTypeCode(td) != tdSubArray) || !slot) return;
    const int32 dims = ArrayDims(td);
    // The handle is loaded only after this call, since resizing may put a new handle in the slot.
    if (SetArraySizeFromTDPtr(ArrayElement(td), dims, slot, 0) != mgNoErr) return;
    UHandle h = LoadHandleSlot(static_cast<UPtr>(slot));
    // The array's data begins with one int32 per dimension, so a two-dimensional array has its
    // first 8 bytes cleared. The size check keeps the clearing inside the handle.
    if (h && *h && DSGetHandleSize(h) >= 4 * dims) std::memset(*h, 0, size_t(4 * dims));
}

// Empties the array element index of the cluster at data.
void EmptyClusterArray(ConstTDPtr cluster, UPtr data, int32 index) {
    ConstTDPtr td = SkipTypeDefPtr(cluster);
    if (!td || TDTypeCode(td) != tdCluster || NumOfElts(td) <= index) return;
    // IndexClustPtr takes td by address and moves it from the cluster to the chosen element, so
    // the next line has the element's type to go with its address.
    UPtr at = IndexClustPtr(&td, data, index);
    if (at) EmptyArrayAt(td, at);
}

// Empties the value of a graph by its data code.
void EmptyGraphValue(ObjHeap heap, int32 graph, UPtr data) {
    ConstTDPtr wired = PanelTypeTD(heap, ObjAt<DDORec>(heap, graph)->typeID);
    if (!wired || !data) return;
    ConstTDPtr td = wired;
    // GraphDataCode may change td through the pointer. The cases below therefore work from wired,
    // which still describes the whole value that data points to.
    const int32 code = GraphDataCode(heap, graph, &td);
    switch (code) {
        // For these codes the value itself is emptied as one array.
        case kGDWaveform: case kGDWaveformRagged: case kGDWaveform2D: case kGDXYPoints: case kGDXYPlots:
        case kGDXYArrayPlots: case kGDWaveformClusters: case kGDIntensityChart: case kGDIntensity:
            EmptyArrayAt(wired, data);
            break;
        // The value is a cluster whose first two elements are arrays. Both are emptied, so their
        // lengths stay equal.
        case kGDXYArrays:
            EmptyClusterArray(wired, data, 0);
            EmptyClusterArray(wired, data, 1);
            break;
        // Only element 2 holds the samples to be emptied; elements 0 and 1 keep their values.
        case kGDWaveformCluster: case kGDWaveformClusterRagged: case kGDWaveformCluster2D:
            EmptyClusterArray(wired, data, 2);
            break;
        case kGDNone: DBPrintf("bad typeCode"); break;
        // ResetGraphData sends charts to ClearChartHistory before it gets here, so a chart code at
        // this point is an internal error.
        case kGDChartPoint: case kGDChartPoints: case kGDChartRun: case kGDChartRuns:
            DBAssert(kDBSource, __LINE__, "chart data on a graph");
            break;
        default: DBPrintf("what type of graph is this"); break;
    }
}

// The distance from one legend row's top to the next: a label 14 pixels high gives 20. Without a
// label only the padding is left, and CalcLegendRects then makes rows of no height.
int32 LegendPitch(ObjHeap heap, int32 graph) {
    const int32 label = ObjField<be32>(heap, graph, kGraphLegendLabelAt);
    if (!label) return kLegendRowPad;
    const Rect r = ObjBounds(heap, label);
    return r.bottom - r.top + kLegendRowPad;
}

// The scale's record, or false (an internal error) without one.
bool ScaleOf(ObjHeap heap, int32 scale, ScaleData *out) {
    if (!scale || !GetScaleData(heap, ScaleDataRef(heap, scale), out)) {
        DBAssert(kDBSource, __LINE__, "a graph scale without its record");
        return false;
    }
    return true;
}

// Scrolls one scale by d pixels: its limits become the values at its pixel
// start and end moved by d. Returns SetScaleLimits' error.
int32 ScrollScale(ObjHeap heap, int32 graph, int32 partID, int32 d) {
    const int32 scale = FindPart(heap, graph, partID, 0);
    ScaleData s{};
    // A scale without its record counts as not scrolled, not as a failure, so the caller carries
    // on with the other axis.
    if (!ScaleOf(heap, scale, &s)) return 0;
    // Both ends move by the same d, so a linear scale keeps its span. With pixels 100 to 300
    // showing 0 to 10, d = 20 reads the values at 120 and 320, and the new limits are 1 and 11.
    const int16 pixels[2] = {Pin16(s.pixStart + d), Pin16(s.pixEnd + d)};
    float64 values[2] = {0, 0};
    // Both values are read before the limits change, because the mapping from pixels to values
    // depends on the current limits.
    InvMap(heap, ScaleDataRef(heap, scale), tdFloat64, pixels, 1, 2, values, 8);
    if (int32 err = SetScaleLimits(heap, scale, values[0], values[1], 1, 0, nullptr)) return err;
    AdjustGraphForScale(heap, graph, partID, int16(ObjAt(heap, scale)->partOrd), 0, 3);
    return 0;
}

}  // namespace

extern "C" void CalcLegendRects(ObjHeap heap, int32 graph, int32 row, Rect *sample, Rect *name) {
    const int32 legend = FindPart(heap, graph, kPartLegend, 0);
    if (!legend) {
        DBAssert(kDBSource, __LINE__, "legend rects of a graph without a legend");
        if (sample) *sample = Rect{};
        if (name) *name = Rect{};
        return;
    }
    const Rect l = ObjBounds(heap, legend);
    const int32 pitch = LegendPitch(heap, graph);
    // With the legend's top at 10 and a label 14 high, row 1 starts at 10 + 20 + 2 = 32 and ends
    // at 32 + 20 - 6 = 46. The sums are made in int32 and pinned to 16 bits only when stored, so a
    // far-off row cannot wrap round.
    const int32 top = l.top + row * pitch + 2, bottom = top + pitch - kLegendRowPad;
    const int32 width = ObjField<be32>(heap, graph, kGraphNameWidthAt);
    if (name) *name = Rect{Pin16(top), Pin16(l.left + 1), Pin16(bottom), Pin16(l.left + width)};
    if (sample) *sample = Rect{Pin16(top), Pin16(l.left + width + 1), Pin16(bottom), Pin16(l.right - 3)};
}

extern "C" int32 ChgChtUpdateMd(ObjHeap heap, int32 graph, int32 mode, int32 hidden, int32 greyed) {
    const int32 kind = Kind(heap, graph);
    int32 next = kind;
    if (mode >= 1 && mode <= 3) {
        // The three kinds of each family are consecutive and end with strip, so mode 1 gives the
        // strip kind, mode 2 the one below it and mode 3 the one two below. An intensity chart
        // stays within its own family.
        if (IsIntensityChart(kind)) next = kStripIntensityChart + 1 - mode;
        else next = kStripChart + 1 - mode;
    }
    if (next == kind) return 0;
    ObjField<be16>(heap, graph, kGraphKindAt) = int16(next);
    ObjField<be32>(heap, graph, kGraphStripOffsetAt) = 0;
    // The flag is set before the hidden test, so a chart that is not drawn now still has the full
    // redraw pending.
    SetFlags(heap, graph, Flags(heap, graph) | kGraphRedrawAll);
    if (hidden) return kReplyGraphDone;
    if (greyed) {
        oInvalidate(heap, graph, 0);
        return kReplyGraphDone | kReplyNeedsUpdate;
    }
    return DrawNow(heap, graph, OperateValue(heap, graph), 0) | kReplyGraphDone;
}

extern "C" int32 UpdateGraphAfterAttr(ObjHeap heap, int32 graph, int32 drawNow, int32 hidden, int32 greyed,
                                      int32 fromUpdate) {
    // hidden is the caller's knowledge, and the graph's own flag is tested as well; either one is
    // enough to skip drawing.
    if (hidden || ObjHidden(heap, graph)) return kReplyGraphDone;
    if (!drawNow || greyed) {
        oInvalidate(heap, graph, 1);
        return kReplyGraphDone | kReplyNeedsUpdate;
    }
    return DrawNow(heap, graph, oDataPtr(heap, graph, 0, 2, nullptr), fromUpdate) | kReplyGraphDone;
}

extern "C" int32 ShowHideGraphPalette(ObjHeap heap, int32 graph, const uint8 *visible) {
    // Only the value 1 means show. A null pointer or any other value hides the palette.
    const bool want = visible && *visible == 1;
    // The state of the first palette part stands for all of them, which holds as long as they are
    // switched together, as below.
    const bool shown = !IsHidden(heap, graph, kPartPalette);
    if (want == shown) return 0;
    for (int32 id : kPaletteParts) ShowHidePart(heap, graph, id, want ? 1 : 0);
    return kReplyGraphDone | kReplyNeedsUpdate | kReplyBoundsChanged;
}

extern "C" int32 ResetGraphData(ObjHeap heap, int32 graph, void *data) {
    if (GraphIsChart(heap, graph)) return ClearChartHistory(heap, graph);
    // Every graph kind, the XY kinds above 200 included, empties its value
    // by its data code.
    EmptyGraphValue(heap, graph, static_cast<UPtr>(data));
    // The reply is not returned to the caller, so a window update it asks for has to be made here.
    // The drawing uses the same data that was just emptied.
    UpdateIfAsked(DrawNow(heap, graph, data, 0));
    return 0;
}

extern "C" int32 ClearChartHistory(ObjHeap heap, int32 graph) {
    // Comes before the clearing, so that points still waiting in the transfer are cleared too and
    // do not turn up in the history later. The history's address is taken only afterwards.
    GetTransferHistory(heap, graph);
    if (!GraphIsChart(heap, graph)) return 0;
    UHandle h = reinterpret_cast<UHandle>(heap);
    UPtr history = PrivateDataSpan(h, ObjField<be32>(heap, graph, kGraphThirdValueAt), 16);
    // A chart stored without its history (its load takes one as optional)
    // has nothing to clear: a debug line, and the chart stays as it is.
    if (!PrivateDataSpan(h, ObjField<be32>(heap, graph, kGraphValueAt), 4) || !history) {
        DBPrintf("a chart without private data or history");
        return 0;
    }
    std::memset(history, 0, 12);
    EmptyGraphDisplayData(heap, graph);
    const int32 kind = Kind(heap, graph);
    if (kind == kStripChart || kind == kStripIntensityChart) {
        ObjField<be32>(heap, graph, kGraphStripOffsetAt) = 0;
        // The image is released before its field is set to 0, and the field must not keep the old
        // ID, or a later draw would use a released image.
        if (const ImageID pixmap = ImageID(int32(ObjField<be32>(heap, graph, kGraphImageAt)))) IRelease(pixmap);
        ObjField<be32>(heap, graph, kGraphImageAt) = 0;
    }
    int32 err = 0;
    const int32 xScale = FindPart(heap, graph, kPartXScale, 0);
    ScaleData s{};
    if (ScaleOf(heap, xScale, &s)) {
        ScaleCalcBBox(heap, xScale);
        // The window keeps its width and starts at 0.
        const float64 width = std::fabs(float64(SaturatedInt(s.min - s.max)));
        // The width is truncated to a whole number: limits 100 and 356 give 0 to 256, while 0.5
        // and 10 give 0 to 9. The error is kept and not returned at once, so the graph is
        // invalidated even when setting the limits fails.
        err = SetScaleLimits(heap, xScale, 0, width, 1, 0, nullptr);
    }
    oInvalidate(heap, graph, 0);
    return err;
}

extern "C" void EmptyGraphDisplayData(ObjHeap heap, int32 graph) {
    uint8 *plots = GraphPlots(heap, graph);
    if (!plots) return;
    int32 n = 0;
    // The plot array starts with its int32 count, and the records follow after the header.
    std::memcpy(&n, plots, 4);
    const int32 zero = 0;
    for (int32 i = 0; i < n; i++) {
        plots = GraphPlots(heap, graph);
        if (!plots) return;
        uint8 *plot = plots + PlotArrayHeader() + i * PlotRecordSize();
        std::memcpy(plot + PlotFieldOffset(kPlotMappedCount), &zero, 4);
        for (int32 field : {kPlotXPixels, kPlotYPixels}) {
            UHandle pixels = LoadHandleSlot(plot + PlotFieldOffset(field));
            // A missing handle, or one that fails the check, is skipped; the plot's mapped count
            // is already 0 by then.
            if (!pixels || DSCheckHandle(pixels) != mgNoErr) continue;
            // Four bytes are just the count word. It is written only if the resize succeeded.
            if (DSSetHandleSize(pixels, 4) == mgNoErr) std::memcpy(*pixels, &zero, 4);
        }
    }
}

extern "C" int32 AdjustGraphForScale(ObjHeap, int32, int32, int32, int32, int32) { return 0; }

extern "C" int32 DoGraphScaleChg(ObjHeap heap, int32 graph, int32 partID, int32 partOrd, const Rect *scaleRect,
                                 int32 invalScrollBar, int32 endInteractive, int32 hidden, int32 greyed) {
    if (scaleRect && partID) AdjustGraphForScale(heap, graph, partID, partOrd, 0, 3);
    const void *value = OperateValue(heap, graph);
    // The autoscale bits are saved before they are cleared below, so they can be put back after
    // the redraw.
    const uint32 autoscale = Flags(heap, graph) & kGraphAutoscaleAll;
    const int32 kind = Kind(heap, graph);
    // When a chart or a graph of kind 1 or 2 changes along X only, just X autoscaling is
    // suspended, and the other axes may still fit themselves to the data during the redraw. Any
    // other change suspends all of it.
    const bool xOnly = (partID == kPartXScale || partID == kPartScrollBar) &&
                       (GraphIsChart(heap, graph) || kind == 1 || kind == 2);
    SetFlags(heap, graph, (Flags(heap, graph) & ~(xOnly ? kGraphAutoscaleX : kGraphAutoscaleAll)) | kGraphRedrawAll |
                              kGraphInteractiveChange);
    // Cursors and markers are remapped before the drawing, which would otherwise show them at
    // pixels of the old scale.
    if (int32 err = RemapGraphCursors(heap, graph)) return err;
    if (int32 err = RemapGraphMarkers(heap, graph, value, hidden, greyed)) return err;
    int32 reply = 0;
    if (!hidden) {
        reply = DrawNow(heap, graph, value, 0);
        if (invalScrollBar && GraphIsChart(heap, graph))
            if (const int32 bar = FindPart(heap, graph, kPartScrollBar, 0)) oInvalidate(heap, bar, 0);
    }
    // Runs while autoscaling is still suspended, so an update drawn here cannot undo the new
    // limits.
    UpdateIfAsked(reply);
    // The flags are read afresh, so changes made to other bits during the drawing survive; only
    // the autoscale bits are replaced by the saved ones.
    uint32 flags = (Flags(heap, graph) & ~kGraphAutoscaleAll) | autoscale;
    if (endInteractive) flags &= ~kGraphInteractiveChange;
    SetFlags(heap, graph, flags);
    return 0;
}

extern "C" int32 UpdateIntensity(ObjHeap heap, int32 graph, const AttrParams *p, int32 force, int32 hidden,
                                 int32 greyed) {
    const int32 ramp = FindPart(heap, graph, kPartColourScale, 0);
    const bool noInterp = ramp && (ObjAt(heap, ramp)->flags & kColourScaleNoInterp);
    // The kept bitmap is recoloured only if none of these holds: the graph is an intensity chart,
    // the caller forces a full change, the settings keep no bitmap, or the colour scale does not
    // interpolate.
    if (IsIntensityChart(Kind(heap, graph)) || force || !gGraphSettings.keepIntensityBitmap() || noInterp) {
        Rect r{};
        if (ramp) r = ObjBounds(heap, ramp);
        return DoGraphScaleChg(heap, graph, p ? p->partID : 0, p ? p->partOrd : 0, &r, 1, 1, hidden, greyed);
    }
    // Without this bit in the reply there is nothing to copy to the screen, and the work is done.
    if (!(DrawIntensity(heap, graph, nullptr, 0) & kReplyNeedsUpdate)) return 0;
    const IntensityRec *rec = GraphIntensityRec(heap, graph);
    if (!rec) {
        DBAssert(kDBSource, __LINE__, "an intensity graph without its intensity record");
        return 0;
    }
    const ImageID image = ImageID(int32(ObjField<be32>(heap, graph, kGraphImageAt)));
    if (!image) return 0;
    // The pixmap lies over the plot area in window coordinates: the part the
    // recoloured bitmap covers goes to the same place on the screen.
    const Rect covered = IntensityBounds(*rec);
    IDraw(image, &covered, &covered, &gGraphColors);
    return 0;
}

extern "C" int32 ScrollGraphToShow(ObjHeap heap, int32 graph, const Rect *r, Point p, Point *scroll, int32 redraw,
                                   GraphAutoScroll *state, int32 centre) {
    int32 dh = 0, dv = 0;
    if (centre) {
        // For a rectangle from 100 to 300 and p.h = 230, centring gives dh = 230 - 200 = 30.
        // Without centring the same point lies inside and gives 0, while p.h = 310 gives 10.
        dh = p.h - (r->left + r->right) / 2;
        dv = p.v - (r->top + r->bottom) / 2;
    } else {
        if (p.h < r->left) dh = p.h - r->left;
        else if (p.h > r->right) dh = p.h - r->right;
        if (p.v < r->top) dv = p.v - r->top;
        else if (p.v > r->bottom) dv = p.v - r->bottom;
    }
    if (!dh && !dv) {
        if (scroll) *scroll = Point{};
        // Coming back inside disarms the clock, so the next time p leaves r the longer first delay
        // applies again.
        state->armed = 0;
        return 0;
    }
    const uint32 now = MilliSecs();
    const uint32 interval = uint32(TrackTimeout());
    if (!state->armed) {
        state->armed = 1;
        // With an interval of 50 ms and p leaving at 1000, the first scroll comes no sooner than
        // 1150. If it happens at 1160, the next is due at 1210.
        state->time = now + 3 * interval;
        return 0;
    }
    // The signed difference stays right when the 32-bit clock wraps: with the time due at 0x10 and
    // now at 0xFFFFFFF0 it is -32, so the step still waits. Comparing the two values directly
    // would scroll too early.
    if (int32(now - state->time) < 0) return 0;
    // Counted from now, not from the time that was due, so steps missed during a slow redraw are
    // not made up in a burst.
    state->time = now + interval;
    if (dh)
        if (int32 err = ScrollScale(heap, graph, kPartXScale, dh)) return err;
    if (dv)
        if (int32 err = ScrollScale(heap, graph, kPartYScale, dv)) return err;
    if (scroll) *scroll = Point{Pin16(dv), Pin16(dh)};
    // Part 0 names no single scale, so autoscaling is suspended on every axis for this redraw. The
    // interactive-change flag stays set, because the drag is still going on.
    return redraw ? DoGraphScaleChg(heap, graph, 0, 0, nullptr, 0, 0, 0, 0) : 0;
}

extern "C" void FixGraphDigDisps(ObjHeap heap, int32 graph, int32 typeID, int32) {
    SetFlags(heap, graph, Flags(heap, graph) & ~kGraphDigDispsFixed);
    int32 n = 1;
    if (GraphIsChart(heap, graph)) {
        // The type is reduced to its element type below when it is an array of one or two
        // dimensions, so a cluster of 3 and an array of such clusters both give n = 3.
        ConstTDPtr td = SkipTypeDefPtr(PanelTypeTD(heap, typeID ? typeID : int32(ObjAt<DDORec>(heap, graph)->typeID)));
        int32 dims = 0;
        if (td && (TDTypeCode(td) == tdArray || TDTypeCode(td) == tdSubArray) && ArrayDims(td) >= 1 &&
            ArrayDims(td) <= 2) {
            dims = ArrayDims(td);
            td = SkipTypeDefPtr(ArrayElement(td));
        }
        if (td && TDTypeCode(td) == tdCluster) n = NumOfElts(td);
        else if (dims == 2) n = CalcLegendLen(heap, graph);
    }
    // The parts are gathered first: hiding invalidates, which may not change
    // the list, but the walk then does not depend on it.
    std::vector<int32> displays;
    const int32 parts = ObjAt(heap, graph)->parts;
    for (int32 i = 0; i < ListCount(heap, parts); i++) {
        const int32 part = ListEntry(heap, parts, i);
        // Ordinals count from 0, so with n = 3 the displays 0 to 2 stay as they are and those from
        // 3 on are collected.
        if (int16(ObjAt(heap, part)->partID) == kPartDigDisplay && int16(ObjAt(heap, part)->partOrd) >= n)
            displays.push_back(part);
    }
    for (int32 part : displays) {
        if (ObjHidden(heap, part)) continue;
        // Invalidated while it is still visible, so that the area it covered is redrawn; the
        // hidden flag is set only afterwards. Displays already hidden need neither step.
        oInvalidate(heap, part, 0);
        ObjAt(heap, part)->flags = ObjAt(heap, part)->flags | kFPObjHidden;
    }
}
