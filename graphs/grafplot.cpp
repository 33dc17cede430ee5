// The property handlers of graphs, charts, intensity graphs and intensity
// charts. Each kind's cluster is a run of items (plot-area size, colours,
// grid, axes, plot items, ...); one table per kind maps the local index to
// the item and its member, and the items themselves are shared.
#include "graphs/grafplot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "controls/attr_internal.h"
#include "exec/transfer.h"
#include "graphs/grafattr.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/markers.h"
#include "graphs/plotfields.h"
#include "graphs/plotsup2.h"
#include "graphs/plotsup3.h"
#include "graphs/plotsup4.h"
#include "graphs/plotsupp.h"
#include "graphs/scale.h"
#include "graphs/scalelimits.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/chartaccum.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "windows/windupdate.h"

namespace {

// Carries out the reading and writing of single properties for graphs, charts, intensity graphs
// and intensity charts. An entry point at the end hands its kind's run table to HandleRuns, which
// turns the block's flat index into an item and a member, and DoItem passes these to the item's
// routine. The block's read field picks the direction; writes compare with the present state first
// in most routines, so an unchanged value gives reply 0 and no redraw. State lives in the object
// heap: the graph's kind, flag word, active plot and options word, the plot records, the colour
// scale and the chart history. The active plot is itself a property, so it has to be written
// before the plot items that are meant for another plot.
constexpr const char *kDBSource = "grafattr";

constexpr int32 kPartPalette = 33;
constexpr int32 kReplyGridColours = kReplyVIModified;
// Reply for a change whose redraw is left to the caller; kReplyInval adds that the area has
// already been invalidated here.
constexpr int32 kReplyApplied = kReplyRedrawObject;
constexpr int32 kReplyInval = kReplyRedrawObject | kReplyInvalidated;
// The bar and fill-baseline menus of SetUpFillStyles and ConvertFillToIndex.
constexpr int32 kFillBarMenu = 109, kFillBaselineMenu = 110;
// The colour scale's flag: the colour table was set directly.
constexpr uint32 kColourTableSet = 0x100000;

// What a local index names.
enum Item : int16 {
    // The member numbers beside the items are what is left of the index once HandleRuns has
    // subtracted the runs before it. Member 0 of a multi-member item is the whole cluster, so one
    // write can set all of its parts.
    kItSize,          // members: 0 the pair, 1 width, 2 height
    kItLegend,
    kItPalette,
    kItTranspose,
    kItSmooth,
    kItColours,       // 0 the pair, 1 foreground, 2 background
    kItGrid,          // 0 the pair, 1 X, 2 Y
    kItXScale,        // axis items 0..15
    kItYScale,
    kItPlot,          // plot items 0..10
    kItScrollBar,
    kItDigDisplay,
    kItOrientation,
    kItColourScaleShown,
    kItColourScale,   // colour-scale items 0..19
    kItIgnoreColours,
    kItColourTable,
    kItUpdateMode,
    kItHistory,
};

// One stretch of consecutive indexes that belong to the same item; count includes the
// whole-cluster member where the item has one.
struct Run {
    int16 count;
    Item item;
};

// The order and the counts define the index of each property, so inserting or resizing a run
// shifts everything after it. Here the runs before the X scale add up to 13: X is 13..28, Y is
// 29..44 and the plot items are 45..55.
constexpr Run kGraphRuns[] = {{3, kItSize},    {1, kItLegend},  {1, kItPalette}, {1, kItTranspose},
                              {1, kItSmooth},  {3, kItColours}, {3, kItGrid},    {16, kItXScale},
                              {16, kItYScale}, {11, kItPlot}};
// Fourteen indexes precede the X scale here, one more than in the graph table: X is 14..29, Y
// 30..45, plot items 46..56, update mode 57 and history 58.
constexpr Run kChartRuns[] = {{3, kItSize},     {1, kItLegend},   {1, kItPalette},     {1, kItScrollBar},
                              {1, kItDigDisplay}, {1, kItOrientation}, {3, kItColours}, {3, kItGrid},
                              {16, kItXScale},  {16, kItYScale},  {11, kItPlot},       {1, kItUpdateMode},
                              {1, kItHistory}};
// X is 13..28 and Y 29..44 as for plain graphs, but 45..64 address the colour scale instead of a
// plot, followed by 65 for the ignore flag and 66 for the table.
constexpr Run kIGraphRuns[] = {{3, kItSize},         {1, kItColourScaleShown}, {1, kItPalette}, {1, kItTranspose},
                               {1, kItSmooth},       {3, kItColours},          {3, kItGrid},    {16, kItXScale},
                               {16, kItYScale},      {20, kItColourScale},     {1, kItIgnoreColours},
                               {1, kItColourTable}};
// The same positions as for intensity graphs from the colours (7) up to the colour table (66),
// then update mode 67 and history 68.
constexpr Run kIChartRuns[] = {{3, kItSize},      {1, kItColourScaleShown}, {1, kItPalette},        {1, kItScrollBar},
                               {1, kItTranspose}, {3, kItColours},          {3, kItGrid},           {16, kItXScale},
                               {16, kItYScale},   {20, kItColourScale},     {1, kItIgnoreColours},  {1, kItColourTable},
                               {1, kItUpdateMode}, {1, kItHistory}};

int32 Kind(ObjHeap heap, int32 graph) { return int16(ObjField<be16>(heap, graph, kGraphKindAt)); }
uint32 Flags(ObjHeap heap, int32 graph) { return ObjAt(heap, graph)->flags; }
// Replaces the whole flag word, so callers combine their bit with the result of Flags first.
void SetFlags(ObjHeap heap, int32 graph, uint32 flags) { ObjAt(heap, graph)->flags = flags; }
bool IsIntensityChart(int32 kind) { return kind >= kSweepIntensityChart && kind <= kStripIntensityChart; }

int32 ActivePlot(ObjHeap heap, int32 graph) { return ObjField<be32>(heap, graph, kGraphActivePlotAt); }
// A negative count is taken as zero, which makes the range checks on a plot index reject every
// value when there is no usable array.
int32 PlotCount(ObjHeap heap, int32 graph) { return std::max(PlotArrayCount(GraphPlotArray(heap, graph)), 0); }
uint8 *PlotAt(ObjHeap heap, int32 graph, int32 k) { return PlotArrayRecord(GraphPlotArray(heap, graph), k); }

// A graph without the options element reads as 0, so all option bits are then off. The bytes are
// copied rather than read through an int32 pointer, which asks nothing of their alignment.
int32 OptionsWord(ObjHeap heap, int32 graph) {
    int32 w = 0;
    if (const UPtr at = GraphPrivateElement(heap, graph, kGraphPrivOptions)) std::memcpy(&w, at, 4);
    return w;
}
// Does nothing when the graph has no options element, matching the 0 that OptionsWord gives in
// that case.
void SetOptionsWord(ObjHeap heap, int32 graph, int32 w) {
    if (const UPtr at = GraphPrivateElement(heap, graph, kGraphPrivOptions)) std::memcpy(at, &w, 4);
}

void *GraphValue(ObjHeap heap, int32 graph) { return oDataPtr(heap, graph, 0, 2, nullptr); }

// ---- Flags and visibility ----

int32 ReadFlag(AttrParams *p, bool on) {
    AttrPutBool(p, AttrValueOf(p), on);
    return 0;
}
// False means the value could not be taken as a flag; callers then return 0 and leave the state as
// it was.
bool WrittenFlag(AttrParams *p, bool *on) { return AttrGetBool(p, AttrValueOf(p), on); }

// Reads the shown state as the opposite of hidden. The reply of a write is whatever ShowHideIf
// reports for the part.
int32 ShowHidePartAttr(ObjHeap heap, int32 graph, int32 partID, AttrParams *p) {
    if (p->read) return ReadFlag(p, !IsHidden(heap, graph, partID));
    bool on = false;
    return WrittenFlag(p, &on) ? ShowHideIf(heap, graph, partID, on) : 0;
}

int32 PaletteAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    if (p->read) return ReadFlag(p, !IsHidden(heap, graph, kPartPalette));
    bool on = false;
    if (!WrittenFlag(p, &on)) return 0;
    const uint8 visible = on ? 1 : 0;
    return ShowHideGraphPalette(heap, graph, &visible);
}

// The ramp stands for the whole group on reading, while a write shows or hides the ramp, its two
// out-of-range boxes and the scale together. Adding a part to the group means adding it to the
// list below, or it would stay behind when the rest is hidden.
int32 ColourScaleShownAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    if (p->read) return ReadFlag(p, !IsHidden(heap, graph, kPartScaleRamp));
    bool on = false;
    if (!WrittenFlag(p, &on)) return 0;
    int32 reply = 0;
    for (int32 id : {kPartScaleRamp, int32(kPartRampHigh), int32(kPartRampLow), int32(kPartColourScale)})
        reply |= ShowHideIf(heap, graph, id, on);
    return reply;
}

int32 DigDisplayAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    if (p->read) return ReadFlag(p, !IsHidden(heap, graph, kPartDigDisplay));
    bool on = false;
    if (!WrittenFlag(p, &on)) return 0;
    // The displays are brought up to date only on the step from hidden to shown, and before they
    // are shown.
    if (on && IsHidden(heap, graph, kPartDigDisplay)) FixGraphDigDisps(heap, graph, 0, 0);
    return ShowHideIf(heap, graph, kPartDigDisplay, on);
}

int32 SmoothAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    if (p->read) return ReadFlag(p, (Flags(heap, graph) & kGraphSmoothUpdates) != 0);
    bool on = false;
    if (!WrittenFlag(p, &on)) return 0;
    const uint32 f = Flags(heap, graph);
    // No reply bits and no invalidation: the flag affects later updates, not what is on the screen
    // now.
    SetFlags(heap, graph, on ? f | kGraphSmoothUpdates : f & ~kGraphSmoothUpdates);
    return 0;
}

// ---- Transpose and orientation ----

// Waveform graphs: kind 2 shows a 2-D array one plot per column, kind 1
// one per row; other data have no choice.
int32 GraphTransposeAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, graph)->typeID);
    const int32 code = td ? GraphDataCode(heap, graph, &td) : kGDNone;
    // Both the bare 2-D array and the cluster that holds one count as 2-D. For other data the
    // property reads false even when the stored kind is 2, and a write is dropped.
    const bool twoD = code == kGDWaveform2D || code == kGDWaveformCluster2D;
    const int32 kind = Kind(heap, graph);
    if (p->read) return ReadFlag(p, twoD && kind == 2);
    bool on = false;
    if (!WrittenFlag(p, &on) || !twoD || on == (kind == 2)) return 0;
    // The choice is kept in the kind itself, not in a flag: true stores 2, false stores 1. The
    // update comes after it because it has to work from the new kind.
    ObjField<be16>(heap, graph, kGraphKindAt) = int16(on ? 2 : 1);
    return UpdateGraphAfterAttr(heap, graph, p->last, p->hidden, p->greyed, 0);
}

int32 IGraphTransposeAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    // Intensity graphs use the kind pair 3 and 4 the way waveform graphs use 1 and 2, but without
    // a condition on the data.
    const bool transposed = Kind(heap, graph) == 4;
    if (p->read) return ReadFlag(p, transposed);
    bool on = false;
    if (!WrittenFlag(p, &on) || on == transposed) return 0;
    ObjField<be16>(heap, graph, kGraphKindAt) = int16(on ? 4 : 3);
    oInvalidate(heap, graph, 0);
    return kReplyInval;
}

// Charts and intensity charts: bit 0 of the drawing options word takes 2-D
// history data transposed. A chart's orientation reads the other way round
// (1: rows are plots). A change empties the history.
int32 HistoryTransposeAttr(ObjHeap heap, int32 graph, AttrParams *p, bool asOrientation) {
    const bool bit = (OptionsWord(heap, graph) & 1) != 0;
    if (p->read) return ReadFlag(p, bit != asOrientation);
    bool on = false;
    // Converts the request to the sense of the stored bit before comparing. With asOrientation,
    // writing true gives false, so a stored 0 already matches and nothing happens; a stored 1
    // differs and is flipped. Leaving early matters, since going on would empty the history.
    if (!WrittenFlag(p, &on) || (on != asOrientation) == bit) return 0;
    SetOptionsWord(heap, graph, OptionsWord(heap, graph) ^ 1);
    ResetGraphData(heap, graph, GraphValue(heap, graph));
    return kReplyInval;
}

// ---- Update mode ----

int32 UpdateModeAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    const int32 kind = Kind(heap, graph);
    // Chart kinds past the intensity charts have no mode of their own:
    // they read as strip charts and keep their kind.
    const bool known = kind >= kSweepChart && kind <= kStripIntensityChart;
    if (p->read) {
        // The kinds run in threes, so kSweepChart reads as 2, the next kind as 1 and the one after
        // as 0, and the pattern repeats for the next three.
        const uint8 mode = uint8(known ? 2 - (kind - kSweepChart) % 3 : 0);
        AttrPutNum(p, AttrValueOf(p), tdUInt8, &mode);
        return 0;
    }
    uint8 mode = 0;
    if (!AttrGetNum(p, AttrValueOf(p), tdUInt8, &mode) || !known || mode > 2) return 0;
    // ChgChtUpdateMd counts its modes from 1, hence the shift from the property's 0..2.
    return ChgChtUpdateMd(heap, graph, mode + 1, p->hidden, p->greyed);
}

// ---- Plot-area size and colours ----

// The plot area a chart's size items address: the active plot's when the
// plots are stacked, else the first. -1 when a write must be ignored.
int32 ChartPlotArea(ObjHeap heap, int32 graph, bool forWrite) {
    const int32 active = ActivePlot(heap, graph);
    const bool valid = active >= 0 && active < PlotCount(heap, graph);
    // Three outcomes for a write: -2 makes SizeAttr drop it because the active plot does not
    // exist, -1 names no particular area, and 0 and up is the area to size. A read falls back to
    // area 0 instead of failing.
    if (forWrite && !valid) return -2;
    if (!(Flags(heap, graph) & kGraphStackedPlots) || !valid) return forWrite ? -1 : 0;
    // The active plot number is held to the areas that exist: with 3 areas, active plot 5
    // addresses area 2. The outer max keeps the result at 0 if the count is 0.
    return std::max(std::min(active, CalcCRectInfo(heap, graph, nullptr) - 1), 0);
}

int32 SizeAttr(ObjHeap heap, int32 graph, int32 member, AttrParams *p) {
    const bool chart = GraphIsChart(heap, graph) != 0;
    if (p->read) {
        // Graphs that are not charts read area 0 but write with -1, so the two directions use
        // different numbers for the same plot area.
        const int32 ord = chart ? ChartPlotArea(heap, graph, false) : 0;
        return ReadPartSize(heap, graph, kPartContent, ord, member, p);
    }
    const int32 area = chart ? ChartPlotArea(heap, graph, true) : -1;
    if (area == -2) return 0;
    return WriteGraphPlotSize(heap, graph, area, member, p);
}

int32 ColoursAttr(ObjHeap heap, int32 graph, int32 member, AttrParams *p) {
    return p->read ? ReadPartColors(heap, graph, kPartContent, 0, member, p)
                   : WritePartColors(heap, graph, kPartContent, 0, member, p);
}

// ---- Grid colours ----

int32 WriteGridColors(ObjHeap heap, int32 graph, int32 member, AttrParams *p) {
    // A write of one member fills one slot, and has tells which; the other colour keeps its old
    // value. Both are collected before anything is stored, so a pair causes one update.
    int64_t in[2] = {0, 0};
    bool has[2] = {false, false};
    if (!AttrGetPair(p, member, tdUInt32, in, has)) return 0;
    const uint32 old[2] = {uint32(ObjField<be32>(heap, graph, kGraphXGridColorAt)),
                           uint32(ObjField<be32>(heap, graph, kGraphYGridColorAt))};
    uint32 next[2] = {old[0], old[1]};
    for (int32 i = 0; i < 2; i++)
        if (has[i] && uint64_t(in[i]) <= kDColorNone) next[i] = uint32(in[i]);
    if (next[0] == old[0] && next[1] == old[1]) return 0;
    ObjField<be32>(heap, graph, kGraphXGridColorAt) = next[0];
    ObjField<be32>(heap, graph, kGraphYGridColorAt) = next[1];
    // A grid change concerns the graph as a whole, so the block names part 0 rather than one of
    // the scales.
    p->partID = 0;
    p->partOrd = 0;
    // The flag has to be set before the update below.
    SetFlags(heap, graph, Flags(heap, graph) | kGraphRedrawAll);
    return UpdateGraphAfterAttr(heap, graph, p->last, p->hidden, p->greyed, 1) | kReplyGridColours;
}

int32 GridAttr(ObjHeap heap, int32 graph, int32 member, AttrParams *p) {
    if (!p->read) return WriteGridColors(heap, graph, member, p);
    const int64_t out[2] = {int64_t(uint32(ObjField<be32>(heap, graph, kGraphXGridColorAt))),
                            int64_t(uint32(ObjField<be32>(heap, graph, kGraphYGridColorAt)))};
    AttrPutPair(p, member, tdUInt32, out);
    return 0;
}

// ---- Axes and the colour scale ----

int32 AxisAttr(ObjHeap heap, int32 graph, int32 partID, int32 item, AttrParams *p) {
    if (p->read) return ReadGraphScaleInfo(heap, graph, item, p, partID, 0);
    const int32 reply = WriteGraphScaleInfo(heap, graph, item, p, partID, 0);
    // The block names the scale only when something changed; with reply 0 the part fields stay as
    // the caller left them.
    if (reply) {
        p->partID = partID;
        p->partOrd = 0;
    }
    return reply;
}

// Returns 0 after the debug line when the scale is not there, so callers that go on to use the
// scale test the result.
int32 ColourScaleOf(ObjHeap heap, int32 graph) {
    const int32 scale = FindPart(heap, graph, kPartColourScale, 0);
    if (!scale) DBAssert(kDBSource, __LINE__, "an intensity graph without its colour scale");
    return scale;
}

int32 ColourScaleAttr(ObjHeap heap, int32 graph, int32 item, AttrParams *p) {
    if (p->read) return ReadColorScaleInfo(heap, graph, kPartColourScale, 0, item, p);
    const int32 reply = WriteColorScaleInfo(heap, graph, kPartColourScale, 0, item, p);
    if (reply) {
        p->partID = kPartColourScale;
        p->partOrd = 0;
    }
    return reply;
}

// Turning the flag off rebuilds the table from the scale, whose limits go
// back to its first and last marker.
int32 IgnoreColoursAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    const int32 scale = ColourScaleOf(heap, graph);
    if (!scale) return 0;
    const bool set = (Flags(heap, scale) & kColourTableSet) != 0;
    if (p->read) return ReadFlag(p, set);
    bool on = false;
    if (!WrittenFlag(p, &on) || on == set) return 0;
    // The toggle is enough because the request is known to differ from the current state here.
    SetFlags(heap, scale, Flags(heap, scale) ^ kColourTableSet);
    // Turning the flag on keeps the table that is there; only turning it off makes a new one
    // below.
    if (on) return kReplyApplied;
    ScaleData s{};
    std::memcpy(&s, ScaleRecord(heap, scale), sizeof s);
    float64 lower = s.min, upper = s.max;
    const int32 n = MarkerListCount(ScaleRecord(heap, scale));
    // Without markers the scale's own limits stay in force. With n markers the last one lies n - 1
    // records after the first, so for n = 3 it is two record sizes further on.
    if (UHandle list = n > 0 ? LoadHandleSlot(&s.markers) : nullptr) {
        std::memcpy(&lower, *list + kScaleMarkersFirstAt, 8);
        std::memcpy(&upper, *list + kScaleMarkersFirstAt + int64(n - 1) * kScaleMarkerSize, 8);
    }
    // The limits go in before BuildColorTable, as the table is made from the scale. Limits that
    // are infinite or not numbers are passed over, and the scale keeps those it has.
    if (std::isfinite(lower) && std::isfinite(upper)) SetScaleLimits(heap, scale, lower, upper, 1, 0, nullptr);
    BuildColorTable(heap, graph);
    oInvalidate(heap, graph, 0);
    // An intensity chart is told to redraw everything through its flag; an intensity graph gets
    // its scale invalidated in addition to itself.
    if (IsIntensityChart(Kind(heap, graph)))
        SetFlags(heap, graph, Flags(heap, graph) | kGraphRedrawAll);
    else
        oInvalidate(heap, scale, 0);
    return kReplyInval;
}

// Gives the colours behind the table's first four bytes, or null when the record is missing, the
// handle is not valid or the block is smaller than a full table. The pointer goes straight into
// the handle's block, so it must not be kept across anything that could move or resize it.
uint32 *ColourTableOf(ObjHeap heap, int32 graph) {
    IntensityRec *rec = GraphIntensityRec(heap, graph);
    UHandle table = rec ? LoadHandleSlot(&rec->colorTable) : nullptr;
    if (!table || DSCheckHandle(table) != mgNoErr || DSGetHandleSize(table) < kIntensityTableSize) return nullptr;
    return reinterpret_cast<uint32 *>(*table + 4);
}

int32 WriteIntensityColorArray(ObjHeap heap, int32 graph, AttrParams *p) {
    std::vector<int64_t> in;
    if (!AttrGetNums(p, AttrValueOf(p), tdUInt32, &in)) return 0;
    const int32 scale = ColourScaleOf(heap, graph);
    uint32 *table = ColourTableOf(heap, graph);
    if (!scale || !table) return 0;
    // Entries past the table's size are ignored, and a shorter array replaces only the first ones:
    // 10 values change entries 0..9 and leave the rest.
    const size_t n = std::min<size_t>(in.size(), kIntensityColors);
    // An empty array leaves this true, so it counts as no change and does not set the flag either.
    bool same = true;
    for (size_t i = 0; i < n && same; i++) same = table[i] == uint32(in[i]);
    if (same) return 0;
    for (size_t i = 0; i < n; i++) table[i] = uint32(in[i]) & 0xFFFFFF;
    // Marks the table as set directly, which is the state that IgnoreColoursAttr reports and can
    // undo.
    SetFlags(heap, scale, Flags(heap, scale) | kColourTableSet);
    p->partID = 0;
    p->partOrd = 0;
    oInvalidate(heap, scale, 0);
    // Charts are redrawn through their flag and an invalidation, while graphs recompute the
    // picture from the new colours through UpdateIntensity.
    if (IsIntensityChart(Kind(heap, graph))) {
        SetFlags(heap, graph, Flags(heap, graph) | kGraphRedrawAll);
        oInvalidate(heap, graph, 0);
    } else {
        UpdateIntensity(heap, graph, p, 0, p->hidden, p->greyed);
    }
    return kReplyInval;
}

int32 ColourTableAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    if (!p->read) return WriteIntensityColorArray(heap, graph, p);
    const uint32 *table = ColourTableOf(heap, graph);
    // The array has its full length even without a table; the entries are then all 0.
    std::vector<int64_t> out(kIntensityColors, 0);
    for (int32 i = 0; table && i < kIntensityColors; i++) out[i] = table[i];
    return AttrPutNums(p, AttrValueOf(p), tdUInt32, out);
}

// ---- Plot items ----

// The legend row of a plot: which bit 1 its name, bit 2 its sample.
void InvalLegendPlot(ObjHeap heap, int32 graph, int32 plot, int32 which) {
    const int32 legend = FindPart(heap, graph, kPartLegend, 0);
    WindHandle window = ListedPanelWindow(heap);
    if (!legend || IsHidden(heap, graph, kPartLegend) || !window) return;
    Rect sample{}, name{};
    CalcLegendRects(heap, graph, plot, &sample, &name);
    if (which & 2) WInvalRect(window, &sample);
    if (which & 1) WInvalRect(window, &name);
}

int16 Field16(const uint8 *plot, int32 field) { return PlotI16(plot, PlotFieldOffset(field)); }
void SetField16(uint8 *plot, int32 field, int32 v) { SetPlotI16(plot, PlotFieldOffset(field), int16(v)); }
uint32 Field32(const uint8 *plot, int32 field) { return PlotU32(plot, PlotFieldOffset(field)); }
// Copies the bytes, so the field may lie at any offset within the record.
void SetField32(uint8 *plot, int32 field, uint32 v) { std::memcpy(plot + PlotFieldOffset(field), &v, 4); }

// The plot items 3..10 as the property shows them, from a plot record or,
// without one, the defaults.
struct PlotLook {
    uint32 line = 0xFFFFFF, fill = 0xFFFFFF;
    int32 interp = kInterpLines, point = 0, style = 0, width = 1, bars = 0, baseline = -1;
};
// Translates stored fields into property values; WriteLookItem holds the opposite translations,
// and the two must stay in step or a value read and written back would change the plot.
PlotLook LookOf(const uint8 *plot) {
    PlotLook l;
    const int16 fillStyle = plot ? Field16(plot, kPlotFillStyle) : 0;
    // Bars and baseline share one stored fill style, and the menu id tells ConvertFillToIndex
    // which of the two to extract.
    l.bars = ConvertFillToIndex(fillStyle, kFillBarMenu);
    const int32 base = ConvertFillToIndex(fillStyle, kFillBaselineMenu);
    // Menu entries 0..3 become -1..-4 and later ones become plot numbers: entry 2 reads as -3,
    // entry 5 as plot 1.
    l.baseline = base < 4 ? -1 - base : base - 4;
    if (!plot) return l;
    l.line = Field32(plot, kPlotLineColor);
    l.fill = Field32(plot, kPlotFillColor);
    l.interp = Field16(plot, kPlotInterpolation);
    const int32 point = Field16(plot, kPlotPointStyle);
    // Menu styles are stored three higher than shown, so a stored 4 reads as 1, while 0 stays 0
    // for no point.
    l.point = point > 0 ? point - 3 : 0;
    l.style = Field16(plot, kPlotLineStyle);
    l.width = Field16(plot, kPlotLineWidth);
    return l;
}

// Item 3..10 of a look at value v (of the item's own type code).
int32 LookCode(int32 item) {
    switch (item) {
        case 3:
        case 7: return tdUInt32;
        case 10: return tdInt16;
        default: return tdUInt8;
    }
}
// Gives any of the items as one 64-bit number, so that PutLookItem and the test for change in
// WriteLookItem need no case for each type.
int64_t LookValue(const PlotLook &l, int32 item) {
    switch (item) {
        case 3: return l.line;
        case 4: return l.interp;
        case 5: return l.point;
        case 6: return l.style;
        case 7: return l.fill;
        case 8: return l.width;
        case 9: return l.bars;
        default: return l.baseline;
    }
}

// AttrPutNum takes a pointer to a number of the given type, so the value is narrowed into a
// variable of that size first.
int32 PutLookItem(AttrParams *p, const AttrValue &v, const PlotLook &l, int32 item) {
    const int64_t n = LookValue(l, item);
    if (LookCode(item) == tdUInt32) return AttrPutU32(p, v, uint32(n)), 0;
    const int32 code = LookCode(item);
    if (code == tdInt16) {
        const int16 s = int16(n);
        AttrPutNum(p, v, code, &s);
    } else {
        const uint8 b = uint8(n);
        AttrPutNum(p, v, code, &b);
    }
    return 0;
}

// The plot's name handle; null when it has none that holds its length.
UHandle NameHandle(const uint8 *plot) {
    UHandle name = LoadHandleSlot(plot + PlotFieldOffset(kPlotName));
    if (!name || DSCheckHandle(name) != mgNoErr || !*name || DSGetHandleSize(name) < 4) return nullptr;
    int32 len = 0;
    std::memcpy(&len, *name, 4);
    // The name is a four-byte length followed by its characters, and a length beyond the block is
    // refused here so that PlotName cannot read past the end.
    return len >= 0 && len <= DSGetHandleSize(name) - 4 ? name : nullptr;
}
std::string PlotName(const uint8 *plot) {
    UHandle name = NameHandle(plot);
    if (!name) return std::string();
    int32 len = 0;
    std::memcpy(&len, *name, 4);
    return std::string(reinterpret_cast<const char *>(*name + 4), size_t(len));
}

// An active plot outside the array is no error on reading: the name comes out empty and the look
// shows the defaults of PlotLook.
int32 ReadPlotAttr(ObjHeap heap, int32 graph, const AttrValue &v, int32 item, int32 plotIndex, AttrParams *p) {
    const uint8 *plot = plotIndex >= 0 && plotIndex < PlotCount(heap, graph) ? PlotAt(heap, graph, plotIndex) : nullptr;
    if (item == 0) return AttrPutU32(p, v, uint32(ActivePlot(heap, graph))), 0;
    if (item == 1) {
        const std::string s = plot ? PlotName(plot) : std::string();
        return AttrPutString(p, v, reinterpret_cast<const uint8 *>(s.data()), int32(s.size()));
    }
    const PlotLook l = LookOf(plot);
    if (item != 2) return PutLookItem(p, v, l, item);
    AttrValue members[8];
    if (!AttrElements(p, v, 8, members)) return 0;
    for (int32 i = 0; i < 8; i++) PutLookItem(p, members[i], l, 3 + i);
    return 0;
}

// Applies item 3..10 at v to plot k. Returns: true when the plot changed.
bool WriteLookItem(ObjHeap heap, int32 graph, int32 k, const AttrValue &v, int32 item, AttrParams *p) {
    int64_t n = 0;
    const int32 code = LookCode(item);
    if (code == tdUInt32) {
        uint32 u = 0;
        if (!AttrGetU32(p, v, &u)) return false;
        n = u;
    } else if (code == tdInt16) {
        int16 s = 0;
        if (!AttrGetNum(p, v, code, &s)) return false;
        n = s;
    } else {
        uint8 b = 0;
        if (!AttrGetNum(p, v, code, &b)) return false;
        n = b;
    }
    uint8 *plot = PlotAt(heap, graph, k);
    if (!plot) return false;
    const PlotLook l = LookOf(plot);
    // Compares in the property's terms, so a value equal to what a read would give is left alone.
    if (n == LookValue(l, item)) return false;
    // The fields stored as given, each up to its largest value.
    struct Plain {
        int32 item, field, max;
    };
    constexpr Plain kPlain[] = {{4, kPlotInterpolation, 3}, {6, kPlotLineStyle, 4}, {8, kPlotLineWidth, 5}};
    for (const Plain &f : kPlain) {
        if (f.item != item) continue;
        if (n > f.max) return false;
        SetField16(plot, f.field, int32(n));
        return true;
    }
    switch (item) {
        case 3:
        case 7:
            if (n > kDColorNone) return false;
            SetField32(plot, item == 3 ? kPlotLineColor : kPlotFillColor, uint32(n));
            return true;
        case 5:
            // Stored past the three styles the point menu does not offer.
            if (n + 3 > 19) return false;
            SetField16(plot, kPlotPointStyle, n > 0 ? int32(n + 3) : 0);
            return true;
        case 9:
            // Kind 0 accepts bar choices 0..6, the other kinds 0..3.
            if (n > (Kind(heap, graph) == 0 ? 6 : 3)) return false;
            SetUpFillStyles(plot, int32(n), kFillBarMenu);
            return true;
        default: {
            // -4..-1: the fill-to choices; 0 and up: another plot, not while
            // the plots are stacked.
            if (n < -4 || n >= PlotCount(heap, graph) || n == k) return false;
            if (n >= 0 && (Flags(heap, graph) & kGraphStackedPlots)) return false;
            // The reverse of LookOf: -3 becomes menu entry 2 and plot 1 becomes entry 5.
            SetUpFillStyles(plot, int32(n < 0 ? -1 - n : n + 4), kFillBaselineMenu);
            return true;
        }
    }
}

int32 WritePlotName(ObjHeap heap, int32 graph, int32 k, const AttrValue &v, AttrParams *p) {
    std::string s;
    if (!AttrGetString(p, v, &s)) return 0;
    const uint8 *plot = PlotAt(heap, graph, k);
    // Only a plot that has a name handle can count as unchanged. One without a handle gets one
    // even for an empty string, although both read as empty.
    if (NameHandle(plot) && PlotName(plot) == s) return 0;
    UHandle name = LoadHandleSlot(plot + PlotFieldOffset(kPlotName));
    // A handle that fails the check is not resized; the plot is given a new one instead.
    if (name && DSCheckHandle(name) != mgNoErr) name = nullptr;
    const int32 size = int32(4 + s.size());
    if (!name) {
        name = DSNewHandle(size);
        if (!name) return kReplyMemFull;
        // The record is looked up again for the store instead of through the pointer from before
        // the allocation, since allocating may move it.
        StoreHandleSlot(PlotAt(heap, graph, k) + PlotFieldOffset(kPlotName), name);
    } else if (DSSetHandleSize(name, size) != mgNoErr) {
        return kReplyMemFull;
    }
    const int32 n = int32(s.size());
    std::memcpy(*name, &n, 4);
    if (n) std::memcpy(*name + 4, s.data(), s.size());
    InvalLegendPlot(heap, graph, k, 1);
    return kReplyApplied;
}

int32 WritePlotAttr(ObjHeap heap, int32 graph, const AttrValue &v, int32 item, int32 k, AttrParams *p) {
    if (item == 0) {
        uint32 active = 0;
        // Stored without a range check. Items addressed to a plot that does not exist are handled
        // later: reads give defaults and writes are ignored.
        if (AttrGetU32(p, v, &active)) ObjField<be32>(heap, graph, kGraphActivePlotAt) = int32(active);
        return 0;
    }
    if (k < 0 || k >= PlotCount(heap, graph)) return 0;
    if (item == 1) return WritePlotName(heap, graph, k, v, p);
    bool changed = false;
    if (item == 2) {
        AttrValue members[8];
        if (!AttrElements(p, v, 8, members)) return 0;
        // The |= evaluates its right side for each member, so all eight are tried even after one
        // has changed something. The graph is then updated once for the whole cluster.
        for (int32 i = 0; i < 8; i++) changed |= WriteLookItem(heap, graph, k, members[i], 3 + i, p);
    } else {
        changed = WriteLookItem(heap, graph, k, v, item, p);
    }
    if (!changed) return 0;
    SetFlags(heap, graph, Flags(heap, graph) | kGraphRedrawAll);
    const int32 reply = UpdateGraphAfterAttr(heap, graph, p->last, p->hidden, p->greyed, 1) | kReplyApplied;
    // The line, fill or point may look different now, so the sample in the legend is repainted
    // too; the name is not.
    InvalLegendPlot(heap, graph, k, 2);
    return reply;
}

int32 PlotAttr(ObjHeap heap, int32 graph, int32 item, AttrParams *p) {
    const int32 k = ActivePlot(heap, graph);
    return p->read ? ReadPlotAttr(heap, graph, AttrValueOf(p), item, k, p)
                   : WritePlotAttr(heap, graph, AttrValueOf(p), item, k, p);
}

// ---- History ----

// The chart's history: its record, ring, element and shape.
struct HistoryShape {
    UPtr at = nullptr;
    ConstTDPtr element = nullptr;
    int32 dims = 0, elementSize = 0, elementOffset = 0, rowLength = 1, capacity = 0;
    UHandle ring = nullptr;
};

// False when the chart has no history record or its type is not a cluster whose fourth element is
// a 1-D or 2-D array of a sized element. Callers must not use the shape then, as it may be half
// filled.
bool HistoryOf(ObjHeap heap, int32 graph, HistoryShape *h) {
    h->at = PrivateDataSpan(reinterpret_cast<UHandle>(heap), ObjField<be32>(heap, graph, kGraphThirdValueAt), 16);
    ConstTDPtr td = PanelTypeTD(heap, ObjField<be32>(heap, graph, kGraphHistoryTypeIDAt));
    if (!h->at || !td) return false;
    td = SkipTypeDefPtr(td);
    if (TDTypeCode(td) != tdCluster || TDReadI16(td, 4) < 4) return false;
    ConstTDPtr array = SkipTypeDefPtr(NthTDPtr(td, 3));
    if (!array || TDTypeCode(array) != tdArray) return false;
    h->dims = ArrayDims(array);
    h->element = ArrayElement(array);
    h->elementSize = DataSize(h->element);
    if (h->dims < 1 || h->dims > 2 || h->elementSize <= 0) return false;
    // The data begin after one four-byte size per dimension, moved up to the element's alignment.
    h->elementOffset = AlignDatum(h->element, 4 * h->dims);
    h->ring = LoadHandleSlot(h->at + offsetof(ChartHistory, buffer));
    // A row of a 2-D history is as long as the array's second size. A 1-D history keeps the
    // default of 1, so one slot is one element and the rest of the code treats both alike.
    if (h->dims == 2 && h->ring && *h->ring && DSGetHandleSize(h->ring) >= 8) std::memcpy(&h->rowLength, *h->ring + 4, 4);
    if (h->rowLength < 0) return false;
    const int64_t slot = int64_t(h->elementSize) * h->rowLength;
    // Counted in whole slots; rows of length 0 give a capacity of 0 instead of a division by zero.
    h->capacity = slot > 0 ? ChartHistoryUsable(h->ring, h->elementOffset, slot, nullptr) : 0;
    return true;
}

// Whether the node's value is an array of the history's shape and element.
bool FitsHistory(const AttrValue &v, const HistoryShape &h) {
    ConstTDPtr td = v.TD();
    if (TDTypeCode(td) != tdArray || ArrayDims(td) != h.dims) return false;
    ConstTDPtr a = SkipTypeDefPtr(ArrayElement(td)), b = SkipTypeDefPtr(h.element);
    const int32 len = TDReadI16(a, 0);
    return len == TDReadI16(b, 0) && len >= 4 && std::memcmp(a, b, size_t(len)) == 0;
}

int32 ReadChartHistoryAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    // Has to come before HistoryOf, so that the shape describes the history after the transfer.
    GetTransferHistory(heap, graph);
    HistoryShape h;
    const AttrValue v = AttrValueOf(p);
    if (!HistoryOf(heap, graph, &h) || !FitsHistory(v, h)) return AttrRefuse(p);
    ChartHistory rec{};
    std::memcpy(&rec, h.at, 12);
    // The total counts everything added, also what the ring has since overwritten, so it is
    // limited to what the ring can hold.
    const int32 n = std::max(std::min(rec.total, h.capacity), 0);
    const bool transposed = h.dims == 2 && (OptionsWord(heap, graph) & 1);
    const int32 sizes[2] = {n, h.rowLength};
    if (ArrayResize(h.element, h.dims, v.data, sizes) != mgNoErr) return kReplyMemFull;
    const int64_t slot = int64_t(h.elementSize) * h.rowLength;
    UHandle out = LoadHandleSlot(v.data);
    // Leaves with the array already sized to empty. A capacity of 0 also makes n 0, so the
    // remainders below do not divide by zero.
    if (n == 0 || slot == 0 || !out) return 0;
    // The slot of the oldest entry. With capacity 100 and total 230, n is 100 and s is 130 % 100 =
    // 30: slots 30..99 are copied first, then 0..29, which puts the oldest first. With total 40, s
    // is 0 and one copy does it.
    const int32 s = int32(((int64_t(rec.total) - n) % h.capacity + h.capacity) % h.capacity);
    const int32 first = std::min(n, h.capacity - s);
    std::memcpy(*out + h.elementOffset, *h.ring + h.elementOffset + s * slot, size_t(first * slot));
    if (n > first) std::memcpy(*out + h.elementOffset + first * slot, *h.ring + h.elementOffset, size_t((n - first) * slot));
    if (transposed) {
        UHandle scratch = nullptr;
        const MgErr err = TransposeArray(out, &scratch, h.elementSize, h.elementOffset);
        // The scratch handle is released before the error is looked at, so it does not leak when
        // transposing fails.
        if (scratch) DSDisposeHandle(scratch);
        if (err != mgNoErr) return kReplyMemFull;
    }
    return 0;
}

// The X scale follows the history's end when its window lies before it.
void FollowHistoryEnd(ObjHeap heap, int32 graph, int32 total) {
    const int32 x = FindPart(heap, graph, kPartXScale, 0);
    const UPtr rec = x ? ScaleRecord(heap, x) : nullptr;
    if (!rec) return;
    ScaleData s{};
    std::memcpy(&s, rec, sizeof s);
    const float64 t = total;
    // A window that reaches the total or lies beyond it stays where it is. The comparison is also
    // false for a limit that is not a number.
    if (!(s.min < t && s.max < t)) return;
    const float64 w = std::trunc(std::fabs(s.min - s.max));
    // Keeps the width and ends on the last entry, since entries count from 0: limits 0 and 99 with
    // a total of 250 become 150 and 249.
    SetScaleLimits(heap, x, t - w - 1, t - 1, 1, 0, nullptr);
}

int32 WriteChartHistoryAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    HistoryShape h;
    const AttrValue v = AttrValueOf(p);
    if (!HistoryOf(heap, graph, &h) || !FitsHistory(v, h)) return AttrRefuse(p);
    // The value replaces the history rather than adding to it. The type has been checked before,
    // so a value that does not fit leaves the old history in place.
    ClearChartHistory(heap, graph);
    // Clearing may have changed the ring, so the shape is read anew.
    if (!HistoryOf(heap, graph, &h)) return 0;
    ChartHistory rec{};
    std::memcpy(&rec, h.at, sizeof rec);
    UHandle source = LoadHandleSlot(v.data);
    const bool intensity = IsIntensityChart(Kind(heap, graph));
    // A missing or too short array skips the adding, which leaves the history cleared.
    if (source && *source && DSGetHandleSize(source) >= 4 * h.dims) {
        if (h.dims == 2) {
            uint8 options[kSpectroOptionsWordAt + 4] = {};
            // Only the column bit of the options is passed on; the rest of the buffer stays zero.
            const int32 word = OptionsWord(heap, graph) & kSpectroColumnsBit;
            std::memcpy(options + kSpectroOptionsWordAt, &word, 4);
            if (SpectroAccum(h.elementSize, h.elementOffset, heap, graph, source, &rec, options) == mgErrMemFull) {
                // The counters are stored even when memory ran out, so the record agrees with what
                // was added up to then.
                std::memcpy(h.at, &rec, 12);
                return kReplyMemFull;
            }
        } else {
            int32 m = 0;
            std::memcpy(&m, *source, 4);
            const int64_t held = (DSGetHandleSize(source) - h.elementOffset) / h.elementSize;
            // The array's own count is limited to the elements its block really holds, so a count
            // of 500 in a block with room for 200 adds 200.
            m = int32(std::clamp<int64_t>(m, 0, std::max<int64_t>(held, 0)));
            VectorAccum(h.elementSize, h.elementOffset, *source + h.elementOffset, m, &rec);
        }
        // The counters were advanced in a local copy and go back to the record at its present
        // place; adding data may have moved it.
        if (HistoryOf(heap, graph, &h)) std::memcpy(h.at, &rec, 12);
    }
    FollowHistoryEnd(heap, graph, rec.total);
    if (!intensity) return UpdateGraphAfterAttr(heap, graph, p->last, p->hidden, p->greyed, 0);
    SetFlags(heap, graph, Flags(heap, graph) | kGraphRedrawAll);
    oInvalidate(heap, graph, 0);
    return kReplyInvalidated;
}

// ---- Dispatch ----

int32 DoItem(ObjHeap heap, int32 graph, Item item, int32 member, AttrParams *p) {
    const bool intensity = Kind(heap, graph) == 3 || Kind(heap, graph) == 4;
    switch (item) {
        case kItSize: return SizeAttr(heap, graph, member, p);
        case kItLegend: return ShowHidePartAttr(heap, graph, kPartLegend, p);
        case kItPalette: return PaletteAttr(heap, graph, p);
        case kItTranspose:
            // Charts come first: for them the setting is an option bit and changing it clears the
            // history, while graphs keep it in their kind.
            if (GraphIsChart(heap, graph)) return HistoryTransposeAttr(heap, graph, p, false);
            return intensity ? IGraphTransposeAttr(heap, graph, p) : GraphTransposeAttr(heap, graph, p);
        case kItSmooth: return SmoothAttr(heap, graph, p);
        case kItColours: return ColoursAttr(heap, graph, member, p);
        case kItGrid: return GridAttr(heap, graph, member, p);
        case kItXScale: return AxisAttr(heap, graph, kPartXScale, member, p);
        case kItYScale: return AxisAttr(heap, graph, kPartYScale, member, p);
        case kItPlot: return PlotAttr(heap, graph, member, p);
        case kItScrollBar: return ShowHidePartAttr(heap, graph, kPartScrollBar, p);
        case kItDigDisplay: return DigDisplayAttr(heap, graph, p);
        case kItOrientation: return HistoryTransposeAttr(heap, graph, p, true);
        case kItColourScaleShown: return ColourScaleShownAttr(heap, graph, p);
        case kItColourScale: return ColourScaleAttr(heap, graph, member, p);
        case kItIgnoreColours: return IgnoreColoursAttr(heap, graph, p);
        case kItColourTable: return ColourTableAttr(heap, graph, p);
        case kItUpdateMode: return UpdateModeAttr(heap, graph, p);
        case kItHistory: return p->read ? ReadChartHistoryAttr(heap, graph, p) : WriteChartHistoryAttr(heap, graph, p);
    }
    return 0;
}

// Finds the run of the block's index and carries the item out. An index
// outside the runs gets the debug line only: nothing is read or written.
template <size_t N>
int32 HandleRuns(ObjHeap heap, int32 graph, AttrParams *p, const Run (&runs)[N], const char *badIndex) {
    // The items rely on the private data, so a graph without it is turned away before any of them
    // runs.
    if (!GraphPrivateElement(heap, graph, kGraphPrivPlots)) {
        DBAssert(kDBSource, __LINE__, "a graph without private data");
        return 0;
    }
    int32 index = p->index;
    for (const Run &r : runs) {
        // Index 8 of a graph passes runs of 3, 1, 1, 1 and 1, which leaves 1: the foreground
        // colour. A negative index only gets smaller and so matches no run.
        if (index >= 0 && index < r.count) return DoItem(heap, graph, r.item, index, p);
        index -= r.count;
    }
    DBPrintf(badIndex, long(p->index));
    return 0;
}

}  // namespace

extern "C" int32 HandleGraphClassAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    return HandleRuns(heap, graph, p, kGraphRuns, "bad index in graphattr %ld");
}

extern "C" int32 HandleChartClassAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    return HandleRuns(heap, graph, p, kChartRuns, "bad index in chartattr %ld");
}

extern "C" int32 HandleIGraphClassAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    // Called for its debug line alone. Items that need no colour scale still work without one, so
    // the result does not stop the dispatch.
    ColourScaleOf(heap, graph);
    return HandleRuns(heap, graph, p, kIGraphRuns, "bad index in igraphattr %ld");
}

extern "C" int32 HandleIChartClassAttr(ObjHeap heap, int32 graph, AttrParams *p) {
    // The same check as for intensity graphs; the routines that use the scale directly look it up
    // again for themselves.
    ColourScaleOf(heap, graph);
    return HandleRuns(heap, graph, p, kIChartRuns, "bad index in ichartattr %ld");
}
