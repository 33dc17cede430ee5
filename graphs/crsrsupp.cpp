// The points of graph data by plot and point index, the plots that fills
// target, and the point nearest to a pixel of the plot area.
#include "graphs/crsrsupp.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphs/linmap.h"
#include "graphs/plotfields.h"
#include "graphs/plotsupp.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "types/dataspace.h"
#include "types/datamgr.h"

namespace {

constexpr const char *kDBSource = "crsrsupp";
// A field number handed to GraphPrivateField, which turns it into the offset of the options word
// that IntensityTransposed reads.
constexpr int32 kDrawOptionsField = 5;  // drawing options of the private data
constexpr int32 kTransposeArray = 0x1;

// The unit float codes lie 0x10 above the codes that NumToDouble is given here, so a number with a
// unit reads as its bare value. The code must already be free of type definitions; NumCode sees to
// that.
float64 Num(int32 code, const uint8 *p) {
    if (code >= tdUnitFloat32 && code <= tdUnitFloatExt) code -= 0x10;
    return NumToDouble(code, p);
}
int32 NumCode(ConstTDPtr td) { return TDTypeCode(SkipTypeDefPtr(td)); }

// An array value: where its elements start, its sizes and its element.
struct ArrayView {
    // Points into the handle's own block, not at a copy, so the view is good only while that block
    // stays where it is. Null when the handle was null.
    const uint8 *base = nullptr;
    int32 dims[2] = {0, 0};
    int32 count = 0;
    int32 size = 0;
    ConstTDPtr elt = nullptr;
};

// The array of descriptor td (nd dimensions) whose handle lies in slot.
// A null handle is an empty array. Returns false when td is no such array
// or the handle is shorter than its sizes say.
bool ViewArray(ConstTDPtr td, const uint8 *slot, int32 nd, ArrayView *v) {
    *v = ArrayView{};
    // Type definitions are skipped first, so an array wrapped in one passes the test below.
    td = SkipTypeDefPtr(td);
    if (TDTypeCode(td) != tdArray || ArrayDims(td) != nd || nd < 1 || nd > 2) return false;
    // Element and size are set before the handle is looked at: callers ask an empty array for its
    // element type too.
    v->elt = ArrayElement(td);
    v->size = DataSize(v->elt);
    const UHandle h = LoadHandleSlot(slot);
    if (!h) return true;
    // A handle that leads to no block is an error, unlike a null handle, which is a valid empty
    // array.
    if (!*h) return false;
    const int32 bytes = DSGetHandleSize(h);
    // The block starts with one 4-byte size per dimension; they must all be there before they are
    // copied.
    if (bytes < 4 * nd) return false;
    std::memcpy(v->dims, *h, size_t(4 * nd));
    const int32 count = NArrayElts(nd, v->dims);
    if (count < 0) return false;
    // The first element follows the sizes, at its own alignment: with 8-byte alignment, the 4
    // bytes of a 1-D array's size are followed by 4 of padding, so head is 8.
    const int32 head = AlignDatum(v->elt, 4 * nd);
    // Done in 64 bits so that a huge count cannot wrap and pass. Three 8-byte elements after a
    // head of 8 need 32 bytes.
    if (int64(head) + int64(count) * v->size > bytes) return false;
    v->base = *h + head;
    v->count = count;
    // An array of 0 by 5 becomes 0 by 0, so that Run2D and IntensityCells report nothing instead
    // of five empty plots or a half-empty grid.
    if (count == 0) v->dims[0] = v->dims[1] = 0;
    return true;
}

// The byte offset of member n of a cluster.
int32 MemberAt(ConstTDPtr cluster, int32 n) {
    cluster = SkipTypeDefPtr(cluster);
    int32 offset = 0;
    ConstTDPtr e = NthTDPtr(cluster, 0);
    // Each earlier member is aligned, then passed over. For {int16, float64} and n = 1 the loop
    // ends at 2, and the last alignment moves that to 8 where a float64 needs 8-byte alignment.
    for (int32 i = 0; i < n; i++, e = NextTDPtr(e)) offset = AlignDatum(e, offset) + DataSize(e);
    return AlignDatum(e, offset);
}
ConstTDPtr MemberTD(ConstTDPtr cluster, int32 n) { return NthTDPtr(SkipTypeDefPtr(cluster), n); }

// Points of a 1-D numeric array.
bool WaveRun(ConstTDPtr td, const uint8 *slot, PlotStride *out) {
    ArrayView v;
    if (!ViewArray(td, slot, 1, &v)) return false;
    // x, x0 and dx are left alone: a null x makes PlotStrideX compute X from x0 and dx, and a
    // caller may have set those two with WaveStart beforehand.
    out->count = v.count;
    out->y = v.base;
    out->yStride = v.size;
    out->yCode = NumCode(v.elt);
    return true;
}
// Points of a 1-D array of {x, y} clusters.
bool XYRun(ConstTDPtr td, const uint8 *slot, PlotStride *out) {
    ArrayView v;
    if (!ViewArray(td, slot, 1, &v)) return false;
    out->count = v.count;
    // An empty array has a null base, and no offset may be added to that.
    out->x = v.base ? v.base + MemberAt(v.elt, 0) : nullptr;
    out->y = v.base ? v.base + MemberAt(v.elt, 1) : nullptr;
    // X and Y lie interleaved, so both step by the whole cluster and not by the size of their own
    // number.
    out->xStride = out->yStride = v.size;
    out->xCode = NumCode(MemberTD(v.elt, 0));
    out->yCode = NumCode(MemberTD(v.elt, 1));
    if (!v.base) out->x = out->y = nullptr, out->count = 0;
    return true;
}
// Points of a cluster {X[], Y[]}: as many as the shorter array holds.
bool XYArraysRun(ConstTDPtr cluster, const uint8 *data, PlotStride *out) {
    // WaveRun files the numbers of either array under y, which is why the X side is copied from
    // xs.y, xs.yStride and xs.yCode below.
    PlotStride xs, ys;
    if (!WaveRun(MemberTD(cluster, 0), data + MemberAt(cluster, 0), &xs) ||
        !WaveRun(MemberTD(cluster, 1), data + MemberAt(cluster, 1), &ys))
        return false;
    // With 5 X values and 3 Y values the plot has 3 points; the surplus is never read.
    out->count = xs.count < ys.count ? xs.count : ys.count;
    out->x = xs.y;
    out->xStride = xs.yStride;
    out->xCode = xs.yCode;
    out->y = ys.y;
    out->yStride = ys.yStride;
    out->yCode = ys.yCode;
    return true;
}
// x0 and dx of a waveform cluster.
void WaveStart(ConstTDPtr cluster, const uint8 *data, PlotStride *out) {
    // Members 0 and 1 of the cluster are x0 and dx. The samples are member 2, which the callers
    // view separately.
    out->x0 = Num(NumCode(MemberTD(cluster, 0)), data + MemberAt(cluster, 0));
    out->dx = Num(NumCode(MemberTD(cluster, 1)), data + MemberAt(cluster, 1));
}
// Plot k of a 2-D array: rows, or columns for kind 2.
bool Run2D(int32 kind, ConstTDPtr td, const uint8 *slot, int32 k, PlotStride *out, int32 *plots) {
    ArrayView v;
    if (!ViewArray(td, slot, 2, &v)) return false;
    const bool columns = kind == 2;
    *plots = columns ? v.dims[1] : v.dims[0];
    // A call that only counts (no out) succeeds even when there are no plots; a call for points
    // fails when k is outside the array.
    if (k < 0 || k >= *plots) return out == nullptr;
    if (!out) return true;
    out->yCode = NumCode(v.elt);
    if (columns) {
        out->count = v.dims[0];
        // Column k starts k elements into the first row and steps by a whole row. In a 3 by 4
        // array of 8-byte numbers, column 1 starts at byte 8, steps by 32 and has 3 points.
        out->y = v.base + int64(k) * v.size;
        out->yStride = v.dims[1] * v.size;
    } else {
        out->count = v.dims[1];
        // Row k starts after k full rows and its points are adjacent. In the same 3 by 4 array,
        // row 1 starts at byte 32, steps by 8 and has 4 points.
        out->y = v.base + int64(k) * v.dims[1] * v.size;
        out->yStride = v.size;
    }
    return true;
}

// The outer array of the multi-plot codes: its elements and count.
bool Outer(ConstTDPtr td, const uint8 *slot, ArrayView *v) { return ViewArray(td, slot, 1, v); }

// The plots of data, and plot k's points when out is given.
bool Plots(int32 kind, int32 code, ConstTDPtr td, const uint8 *data, int32 k, PlotStride *out, int32 *plots) {
    *plots = 0;
    // Cleared before anything can fail, and so that fields a layout does not set, such as x for a
    // waveform, keep their defaults.
    if (out) *out = PlotStride{};
    if (!td || !data) return false;
    ArrayView v;
    switch (code) {
    case kGDWaveform:
    case kGDXYPoints:
    case kGDXYArrays:
    case kGDWaveformCluster:
        *plots = 1;
        // The count is known from the code alone, so the array itself is not checked in a call
        // that only counts.
        if (!out) return true;
        if (k != 0) return false;
        if (code == kGDWaveform) return WaveRun(td, data, out);
        if (code == kGDXYPoints) return XYRun(td, data, out);
        if (code == kGDXYArrays) return XYArraysRun(td, data, out);
        WaveStart(td, data, out);
        return WaveRun(MemberTD(td, 2), data + MemberAt(td, 2), out);
    case kGDWaveformRagged:
    case kGDXYPlots:
    case kGDXYArrayPlots:
    case kGDWaveformClusters: {
        // One outer element per plot. The cases below differ only in what that element holds.
        if (!Outer(td, data, &v)) return false;
        *plots = v.count;
        if (!out) return true;
        if (k < 0 || k >= v.count) return false;
        const uint8 *e = v.base + int64(k) * v.size;
        // The inner array is wrapped in a one-level cluster here, so its handle slot is found
        // through member 0 of the element.
        if (code == kGDWaveformRagged) return WaveRun(MemberTD(v.elt, 0), e + MemberAt(v.elt, 0), out);
        if (code == kGDXYPlots) return XYRun(MemberTD(v.elt, 0), e + MemberAt(v.elt, 0), out);
        // The element is itself the {X[], Y[]} cluster, so it is passed whole, without going
        // through a member.
        if (code == kGDXYArrayPlots) return XYArraysRun(v.elt, e, out);
        // Every plot has an x0 and dx of its own here, read from its element; the two codes
        // further down share one pair among all plots.
        WaveStart(v.elt, e, out);
        return WaveRun(MemberTD(v.elt, 2), e + MemberAt(v.elt, 2), out);
    }
    case kGDWaveform2D:
        return Run2D(kind, td, data, k, out, plots);
    case kGDWaveformClusterRagged: {
        // The array of plots is member 2 of the outer cluster; x0 and dx come from that cluster
        // and serve every plot.
        if (!Outer(MemberTD(td, 2), data + MemberAt(td, 2), &v)) return false;
        *plots = v.count;
        if (!out) return true;
        if (k < 0 || k >= v.count) return false;
        WaveStart(td, data, out);
        const uint8 *e = v.base + int64(k) * v.size;
        return WaveRun(MemberTD(v.elt, 0), e + MemberAt(v.elt, 0), out);
    }
    case kGDWaveformCluster2D:
        if (!Run2D(kind, MemberTD(td, 2), data + MemberAt(td, 2), k, out, plots)) return false;
        if (out) WaveStart(td, data, out);
        return true;
    // Chart and intensity codes end here, so GraphPlotCount gives 0 for them; the callers treat
    // those codes separately.
    default:
        return false;
    }
}

// Codes whose data can hold several plots, so that a plot index is moved into range. The remaining
// waveform and XY codes have plot 0 only.
bool MultiPlot(int32 code) {
    switch (code) {
    case kGDWaveformRagged:
    case kGDWaveform2D:
    case kGDXYPlots:
    case kGDXYArrayPlots:
    case kGDWaveformClusters:
    case kGDWaveformClusterRagged:
    case kGDWaveformCluster2D:
        return true;
    default:
        return false;
    }
}
// The intensity chart is not among these; PlotIndexToPt tests for it separately because its debug
// line differs.
bool ChartCode(int32 code) {
    return code == kGDChartPoint || code == kGDChartPoints || code == kGDChartRun || code == kGDChartRuns ||
           code == kGDChartRows;
}

int32 Kind(ObjHeap heap, int32 graph) { return int16(ObjField<be16>(heap, graph, kGraphKindAt)); }

// The record reference of the graph's first scale of a part id; 0 without
// the part.
int32 ScaleRef(ObjHeap heap, int32 graph, int32 partID) {
    const int32 part = FindPart(heap, graph, partID, 0);
    // The mapping helpers below take 0 to mean no scale.
    return part ? ScaleDataRef(heap, part) : 0;
}
// v * multiplier + offset of the graph's first scale of the part id.
float64 DisplayUnits(ObjHeap heap, int32 graph, int32 partID, float64 v) {
    const int32 part = FindPart(heap, graph, partID, 0);
    if (!part) return v;
    ScaleData s;
    if (!GetScaleData(heap, ScaleDataRef(heap, part), &s)) {
        DBAssert(kDBSource, __LINE__, "a scale part without its record");
        return v;
    }
    // With multiplier 2 and offset 5, a raw 3 becomes 11. Without the scale part, or without its
    // record, the value comes back unchanged.
    return v * s.mult + s.off;
}

int16 MapF64(ObjHeap heap, int32 ref, float64 v) {
    int16 pixel = 0;
    // Without a scale every value lands on pixel 0, so that direction adds the same distance to
    // all points and does not affect which is nearest.
    if (ref) Map(heap, ref, tdFloat64, &v, 8, 1, &pixel, 2);
    return pixel;
}
float64 InvMapF64(ObjHeap heap, int32 ref, int16 pixel) {
    float64 v = 0;
    if (ref) InvMap(heap, ref, tdFloat64, &pixel, 1, 1, &v, 8);
    return v;
}
// The index under a pixel: the value rounded to an unsigned 32-bit integer
// (saturating), taken as an int32; values beyond the int32 range stay the
// largest index rather than wrapping to a negative one.
int32 InvMapIndex(ObjHeap heap, int32 ref, int16 pixel) {
    uint32 u = 0;
    // Without a scale the index is 0.
    if (ref) InvMap(heap, ref, tdUInt32, &pixel, 1, 1, &u, 4);
    return u > uint32(INT32_MAX) ? INT32_MAX : int32(u);
}

// Moves *i into 0..count-1. Returns kPtNoPoints for an empty run,
// kPtIndexMoved when it moved, else kPtFound.
int32 IntoRun(int32 *i, int32 count) {
    // Tested first, because an empty run would otherwise move the index to -1. The index is left
    // as it was, so callers must not use it after kPtNoPoints. With count 5, 7 becomes 4 and -2
    // becomes 0.
    if (count <= 0) return kPtNoPoints;
    if (*i >= count) {
        *i = count - 1;
        return kPtIndexMoved;
    }
    if (*i < 0) {
        *i = 0;
        return kPtIndexMoved;
    }
    return kPtFound;
}

int32 IntensityTransposed(ObjHeap heap, int32 graph, int32 code) {
    const int32 kind = Kind(heap, graph);
    // For this code the graph's kind alone decides; for the intensity chart the options word in
    // the graph's private data does.
    if (code == kGDIntensity) return kind == 4;
    const UPtr p = PrivateDataSpan(reinterpret_cast<UHandle>(heap),
                                   int32(ObjField<be32>(heap, graph, kGraphValueAt)) +
                                       GraphPrivateField(kDrawOptionsField),
                                   4);
    // Stays 0, meaning not transposed, when the private data cannot be reached.
    int32 options = 0;
    if (p) std::memcpy(&options, p, 4);
    return (options & kTransposeArray) != 0;
}

// The index of the point nearest to pixel pt (by mode), or -1 when the run
// is empty; *dist its distance (0x7fffffff without points). A point within
// the threshold ends the search.
int32 NearestXYPoint(ObjHeap heap, int32 xRef, int32 yRef, const PlotStride &s, Point pt, int32 *dist, int32 mode,
                     int32 threshold) {
    int32 best = -1;
    int64 bestDist = 0x7fffffff;
    for (int32 i = 0; i < s.count; i++) {
        // Differences of 16-bit pixels can reach 65535, and the sum of two such squares does not
        // fit in 32 bits.
        const int64 dh = int64(MapF64(heap, xRef, PlotStrideX(s, i))) - pt.h;
        const int64 dv = int64(MapF64(heap, yRef, PlotStrideY(s, i))) - pt.v;
        // The unit depends on the mode: plain pixels for one direction, squared pixels for both.
        // An offset of 3 and 4 gives 4 vertically, 3 horizontally and 25 for both, so the
        // threshold must be in the same unit.
        const int64 d = mode == kNearestVertical ? std::llabs(dv)
                        : mode == kNearestHorizontal ? std::llabs(dh)
                                                      : dh * dh + dv * dv;
        // The first point is taken whatever its distance, so a run that is not empty always yields
        // an index. The strict comparison keeps the earliest of equals.
        if (best < 0 || d < bestDist) {
            best = i;
            bestDist = d;
            // Near enough wins: a later point that is closer still is not looked at.
            if (d <= threshold) break;
        }
    }
    if (dist) *dist = int32(bestDist > 0x7fffffff ? 0x7fffffff : bestDist);
    return best;
}

// The plot whose value at index lies vertically nearest to pt among the
// runs (all holding the index), the first of equals; -1 without plots.
int32 NearestPlotAtIndex(ObjHeap heap, int32 yRef, int32 kind, int32 code, ConstTDPtr td, const uint8 *data,
                         int32 plots, int32 index, Point pt) {
    int32 best = -1;
    int32 bestDist = 0;
    for (int32 k = 0; k < plots; k++) {
        PlotStride s;
        int32 n;
        // A plot that cannot be read or is too short is passed over. The index must not be
        // negative, as only the upper end is tested.
        if (!Plots(kind, code, td, data, k, &s, &n) || index >= s.count) continue;
        const int32 d = std::abs(int32(MapF64(heap, yRef, PlotStrideY(s, index))) - pt.v);
        if (best < 0 || d < bestDist) best = k, bestDist = d;
    }
    return best;
}

// Of plots of different lengths: the nearest plot that holds index, else
// the longest plot at its last point. Returns kPtFound, or kPtNoPoints when
// every plot is empty.
int32 NearestRaggedPlotAtIndex(ObjHeap heap, int32 yRef, int32 kind, int32 code, ConstTDPtr td,
                               const uint8 *data, int32 plots, Point pt, int32 *plotOut, int32 *index) {
    int32 best = -1, bestDist = 0, longest = -1, longestCount = 0;
    for (int32 k = 0; k < plots; k++) {
        PlotStride s;
        int32 n;
        if (!Plots(kind, code, td, data, k, &s, &n)) continue;
        // Only plots long enough compete by distance. With lengths 10 and 4, index 6 considers the
        // first plot alone; index 20 fits neither, so the answer is the first plot at index 9.
        if (*index < s.count) {
            const int32 d = std::abs(int32(MapF64(heap, yRef, PlotStrideY(s, *index))) - pt.v);
            if (best < 0 || d < bestDist) best = k, bestDist = d;
        } else if (s.count > longestCount) {
            longest = k;
            longestCount = s.count;
        }
    }
    if (best >= 0) {
        *plotOut = best;
        return kPtFound;
    }
    // Only a count above 0 can become the longest, so none found means there is no point in any
    // plot.
    if (longest < 0) return kPtNoPoints;
    *plotOut = longest;
    *index = longestCount - 1;
    return kPtFound;
}

// The index of the point of a waveform run under pixel h; *x (when given)
// the X value of that index.
int32 WaveIndexOf(ObjHeap heap, int32 xRef, const PlotStride &s, int16 h, float64 *x) {
    const float64 at = InvMapF64(heap, xRef, h);
    // With x0 10 and dx 0.5, an X of 12.2 gives 4.4, hence index 4, and *x becomes 12. The result
    // may lie outside the run, so callers test it or pass it through IntoRun.
    const int32 index = RndToNearest((at - s.x0) / s.dx);
    if (x) *x = s.x0 + s.dx * index;
    return index;
}

// The index under pixel h for waveform data: the X value itself for data
// without x0 and dx.
int32 IndexUnder(ObjHeap heap, int32 xRef, int32 code, const PlotStride &s, int16 h) {
    // These three codes carry no x0 and dx, so the X scale's value is the index.
    if (code == kGDWaveform || code == kGDWaveformRagged || code == kGDWaveform2D) return InvMapIndex(heap, xRef, h);
    return WaveIndexOf(heap, xRef, s, h, nullptr);
}

// Code 11 with the nearest plot: each plot's index from its own x0 and dx;
// a plot holding its index wins by distance; else the plot nearest
// horizontally, then vertically, at its moved index.
int32 NearestWaveCluster(ObjHeap heap, int32 xRef, int32 yRef, int32 kind, ConstTDPtr td, const uint8 *data,
                         int32 plots, Point pt, int32 *plotOut, int32 *pointOut) {
    int32 inside = -1, insideIndex = 0;
    int64 insideDist = 0;
    int32 outside = -1, outsideIndex = 0;
    int64 outsideDh = 0, outsideDv = 0;
    for (int32 k = 0; k < plots; k++) {
        PlotStride s;
        int32 n;
        if (!Plots(kind, kGDWaveformClusters, td, data, k, &s, &n) || s.count <= 0) continue;
        // Computed anew for each plot, since the same pixel means a different index under a
        // different x0 and dx.
        int32 index = WaveIndexOf(heap, xRef, s, pt.h, nullptr);
        if (index >= 0 && index < s.count) {
            const int64 dh = int64(MapF64(heap, xRef, s.x0 + s.dx * index)) - pt.h;
            const int64 dv = int64(MapF64(heap, yRef, PlotStrideY(s, index))) - pt.v;
            const int64 d = dh * dh + dv * dv;
            if (inside < 0 || d < insideDist) inside = k, insideIndex = index, insideDist = d;
        } else if (inside < 0) {
            IntoRun(&index, s.count);
            // The moved point's raw values: positions compare with the pixel
            // in the scales' own units whatever their multiplier and offset.
            const int64 dh = std::llabs(int64(MapF64(heap, xRef, PlotStrideX(s, index))) - pt.h);
            const int64 dv = std::llabs(int64(MapF64(heap, yRef, PlotStrideY(s, index))) - pt.v);
            // Horizontal distance decides and vertical only breaks a tie: a plot 10 pixels off
            // sideways and 50 vertically beats one that is 11 and 0 off.
            if (outside < 0 || dh < outsideDh || (dh == outsideDh && dv < outsideDv))
                outside = k, outsideIndex = index, outsideDh = dh, outsideDv = dv;
        }
    }
    if (inside >= 0) {
        *plotOut = inside;
        *pointOut = insideIndex;
        return kPtFound;
    }
    if (outside < 0) return kPtNoPoints;
    *plotOut = outside;
    *pointOut = outsideIndex;
    return kPtFound;
}

}  // namespace

// A null x marks evenly spaced data. Neither this nor PlotStrideY checks i against the count;
// callers bring it into range first.
float64 PlotStrideX(const PlotStride &s, int32 i) {
    if (!s.x) return s.x0 + float64(i) * s.dx;
    return Num(s.xCode, s.x + int64(i) * s.xStride);
}
float64 PlotStrideY(const PlotStride &s, int32 i) { return Num(s.yCode, s.y + int64(i) * s.yStride); }

int32 GraphPlotCount(int32 kind, int32 code, ConstTDPtr td, const void *data) {
    int32 plots = 0;
    // No out means count only, in which case the plot index 0 is not checked.
    if (!Plots(kind, code, td, static_cast<const uint8 *>(data), 0, nullptr, &plots)) return 0;
    return plots;
}

bool GraphPlotStride(int32 kind, int32 code, ConstTDPtr td, const void *data, int32 k, PlotStride *out) {
    int32 plots = 0;
    // A run without points may have a null y. In every other failure out is cleared, since Plots
    // may have filled part of it, so a caller that ignores the result sees an empty run.
    if (Plots(kind, code, td, static_cast<const uint8 *>(data), k, out, &plots) && (out->y || out->count == 0))
        return true;
    *out = PlotStride{};
    return false;
}

bool IntensityCells(ConstTDPtr td, const void *data, int32 transposed, int32 *xCells, int32 *yCells) {
    ArrayView v;
    *xCells = *yCells = 0;
    // Both counts are already 0 at this point, so callers may test the counts instead of the
    // result. An array of 3 rows and 5 columns gives 3 by 5 cells in X and Y, or 5 by 3 when
    // transposed.
    if (!td || !data || !ViewArray(td, static_cast<const uint8 *>(data), 2, &v)) return false;
    *xCells = transposed ? v.dims[1] : v.dims[0];
    *yCells = transposed ? v.dims[0] : v.dims[1];
    return true;
}

extern "C" int32 PlotIndexToPt(ObjHeap heap, int32 graph, ConstTDPtr td, const void *data, int32 k, int32 i,
                               float64 *xOut, float64 *yOut, float64 *zOut) {
    float64 x = 0, y = 0, z = 0;
    int32 result = kPtFound;
    ConstTDPtr walked = td;
    const int32 code = td ? GraphDataCode(heap, graph, &walked) : kGDNone;
    const int32 kind = Kind(heap, graph);
    const auto *bytes = static_cast<const uint8 *>(data);
    if (code == kGDNone) {
        result = kPtNoPoints;
    } else if (ChartCode(code) || code == kGDIntensityChart) {
        // Charts have no cursors: nothing here reads their points.
        DBPrintf(code == kGDIntensityChart ? "don't know what to do about charts yet??? %ld"
                                           : "what does index mean in a chart ??? %ld",
                 long(code));
        result = kPtNoPoints;
    } else if (code == kGDIntensity) {
        const int32 transposed = kind == 4;
        int32 xCells, yCells;
        ArrayView v;
        if (!IntensityCells(td, data, transposed, &xCells, &yCells) || xCells == 0 || yCells == 0) {
            result = kPtNoPlots;
        } else if (i < 0 || i >= xCells || k < 0 || k >= yCells) {
            result = kPtIndexMoved;
        } else {
            ViewArray(td, bytes, 2, &v);
            // i counts along X and k along Y; which of them is the row depends on the
            // transposition. In a 3 by 5 array, i = 2 and k = 4 untransposed, or i = 4 and k = 2
            // transposed, both reach element 2 * 5 + 4 = 14.
            const int32 row = transposed ? k : i, col = transposed ? i : k;
            x = i;
            y = k;
            z = Num(NumCode(v.elt), v.base + (int64(row) * v.dims[1] + col) * v.size);
        }
    } else {
        const int32 plots = GraphPlotCount(kind, code, td, data);
        bool plotMoved = false;
        if (MultiPlot(code)) {
            if (plots <= 0) result = kPtNoPlots;
            else if (k >= plots) k = plots - 1, plotMoved = true;
            else if (k < 0) k = 0, plotMoved = true;
        } else {
            // There is just plot 0, so any other k is answered with plot 0 and reported as moved.
            plotMoved = k != 0;
            k = 0;
        }
        PlotStride s;
        if (result == kPtFound) {
            if (!GraphPlotStride(kind, code, td, data, k, &s)) result = kPtNoPoints;
            else result = IntoRun(&i, s.count);
        }
        if (result == kPtFound || result == kPtIndexMoved) {
            x = PlotStrideX(s, i);
            y = PlotStrideY(s, i);
            // A moved index takes precedence: when both the plot and the index moved, the caller
            // gets kPtIndexMoved.
            if (result == kPtFound && plotMoved) result = kPtPlotMoved;
        }
    }
    // Converted whatever the result, so after a failure the outputs hold the display value of raw
    // 0, which is the scale's offset, and not necessarily 0.
    x = DisplayUnits(heap, graph, kPartXScale, x);
    y = DisplayUnits(heap, graph, kPartYScale, y);
    z = DisplayUnits(heap, graph, kPartColourScale, z);
    if (xOut) *xOut = x;
    if (yOut) *yOut = y;
    if (zOut) *zOut = z;
    return result;
}

extern "C" void MarkFillTargets(UHandle plots) {
    const int32 n = PlotArrayCount(plots);
    const PlotLayout &l = PlotRecordLayout();
    // All marks are cleared before any is set. In a single loop, clearing plot 3 would wipe the
    // mark that plot 1 had just put on it.
    for (int32 k = 0; k < n; k++) {
        uint8 *rec = PlotArrayRecord(plots, k);
        SetPlotI16(rec, l.flags, int16(PlotI16(rec, l.flags) & ~kPlotFilledTo));
    }
    for (int32 k = 0; k < n; k++) {
        // Fill styles from kFillToPlot upwards name a target plot by its index; lower ones give a
        // negative number and are skipped, as is a target past the last plot.
        const int32 target = PlotI16(PlotArrayRecord(plots, k), l.fillStyle) - kFillToPlot;
        if (target < 0 || target >= n) continue;
        uint8 *rec = PlotArrayRecord(plots, target);
        // Only this one bit changes, and several plots may fill to the same target.
        SetPlotI16(rec, l.flags, int16(PlotI16(rec, l.flags) | kPlotFilledTo));
    }
}

extern "C" int32 FindNearestPlotPt(ObjHeap heap, int32 graph, ConstTDPtr td, const void *data, Point pt,
                                   int32 plot, int32 *plotOut, int32 *pointOut, int32 mode) {
    int32 plotIndex = -1, pointIndex = -1;
    int32 result = kPtFound;
    ConstTDPtr walked = td;
    const int32 code = td ? GraphDataCode(heap, graph, &walked) : kGDNone;
    const int32 kind = Kind(heap, graph);
    const auto *bytes = static_cast<const uint8 *>(data);
    const int32 xRef = ScaleRef(heap, graph, kPartXScale), yRef = ScaleRef(heap, graph, kPartYScale);
    // Both stand for 5 pixels: NearestXYPoint measures squared distance when both directions
    // count, hence 25.
    const int32 threshold = mode == kNearestBoth ? 25 : 5;
    // A plot of -1 asks for the nearest plot; any other value names the plot to search.
    const bool nearest = plot == -1;
    const int32 plots = GraphPlotCount(kind, code, td, data);
    PlotStride s;

    switch (code) {
    case kGDNone:
        result = kPtNoPlots;
        break;
    case kGDWaveform:
    case kGDWaveformCluster:
    case kGDXYPoints:
    case kGDXYArrays:
        plotIndex = 0;
        if (!GraphPlotStride(kind, code, td, data, 0, &s) || s.count <= 0) {
            result = kPtNoPoints;
            break;
        }
        if (code == kGDXYPoints || code == kGDXYArrays) {
            pointIndex = NearestXYPoint(heap, xRef, yRef, s, pt, nullptr, mode, threshold);
        } else {
            pointIndex = IndexUnder(heap, xRef, code, s, pt.h);
            // IntoRun supplies the result as well: kPtIndexMoved when the pixel lies before the
            // first or after the last sample.
            result = IntoRun(&pointIndex, s.count);
        }
        // Asking for a plot other than 0 counts as moved, but only if the index did not move, the
        // same precedence as in PlotIndexToPt.
        if (result == kPtFound && !nearest && plot != 0) result = kPtPlotMoved;
        break;
    case kGDIntensityChart:
    case kGDIntensity: {
        int32 xCells, yCells;
        // The result can be ignored, because a failure leaves both counts at 0 and the next test
        // catches that.
        IntensityCells(td, data, IntensityTransposed(heap, graph, code), &xCells, &yCells);
        if (xCells <= 0 || yCells <= 0) {
            result = kPtNoPlots;
            break;
        }
        pointIndex = InvMapIndex(heap, xRef, pt.h);
        plotIndex = InvMapIndex(heap, yRef, pt.v);
        // Both calls must run, as each also brings its own index into range.
        const int32 a = IntoRun(&pointIndex, xCells), b = IntoRun(&plotIndex, yCells);
        result = a == kPtIndexMoved || b == kPtIndexMoved ? kPtIndexMoved : kPtFound;
        break;
    }
    default:
        // The chart codes end up here.
        if (!MultiPlot(code)) {
            DBPrintf("what does index mean in a chart ??? %ld", long(code));
            result = kPtNoPoints;
            break;
        }
        if (plots <= 0) {
            result = kPtNoPlots;
            break;
        }
        if (!nearest) {
            bool moved = false;
            plotIndex = plot;
            if (plotIndex >= plots) plotIndex = plots - 1, moved = true;
            else if (plotIndex < 0) plotIndex = 0, moved = true;
            GraphPlotStride(kind, code, td, data, plotIndex, &s);
            if (code == kGDXYPlots || code == kGDXYArrayPlots) {
                pointIndex = NearestXYPoint(heap, xRef, yRef, s, pt, nullptr, mode, threshold);
                result = kPtFound;
            } else {
                pointIndex = IndexUnder(heap, xRef, code, s, pt.h);
                result = IntoRun(&pointIndex, s.count);
                // IntoRun does not touch the index of an empty run, so the computed one is
                // withdrawn here.
                if (result == kPtNoPoints) pointIndex = -1;
            }
            if (result == kPtFound && moved) result = kPtPlotMoved;
            break;
        }
        switch (code) {
        case kGDWaveformRagged:
        case kGDWaveformClusterRagged:
            // Plot 0 serves only for its x0 and dx, which all plots share under the clustered
            // code; the other code does not use them.
            GraphPlotStride(kind, code, td, data, 0, &s);
            pointIndex = IndexUnder(heap, xRef, code, s, pt.h);
            // NearestRaggedPlotAtIndex handles an index past the end but needs one that is not
            // negative. A move made here is not reported as kPtIndexMoved.
            if (pointIndex < 0) pointIndex = 0;
            result = NearestRaggedPlotAtIndex(heap, yRef, kind, code, td, bytes, plots, pt, &plotIndex, &pointIndex);
            if (result != kPtFound) pointIndex = -1;
            break;
        case kGDWaveform2D:
        case kGDWaveformCluster2D:
            GraphPlotStride(kind, code, td, data, 0, &s);
            pointIndex = IndexUnder(heap, xRef, code, s, pt.h);
            // All plots of a 2-D array have the same length, so an index that fits plot 0 fits
            // each of them.
            result = IntoRun(&pointIndex, s.count);
            if (result == kPtNoPoints) {
                pointIndex = -1;
                break;
            }
            // Only the plot is chosen here; a kPtIndexMoved from the step before is kept as the
            // result.
            plotIndex = NearestPlotAtIndex(heap, yRef, kind, code, td, bytes, plots, pointIndex, pt);
            break;
        case kGDXYPlots:
        case kGDXYArrayPlots: {
            int32 bestDist = 0;
            // Doubles as the mark that no plot has been taken yet, so the first plot with points
            // is accepted whatever its distance.
            result = kPtNoPoints;
            for (int32 k = 0; k < plots; k++) {
                if (!GraphPlotStride(kind, code, td, data, k, &s) || s.count <= 0) continue;
                int32 d;
                const int32 i = NearestXYPoint(heap, xRef, yRef, s, pt, &d, mode, threshold);
                if (result == kPtNoPoints || d < bestDist) {
                    result = kPtFound;
                    plotIndex = k, pointIndex = i, bestDist = d;
                    // A point within the threshold ends the search over the plots too, so a later
                    // plot that is closer still is not considered.
                    if (d <= threshold) break;
                }
            }
            break;
        }
        case kGDWaveformClusters:
            result = NearestWaveCluster(heap, xRef, yRef, kind, td, bytes, plots, pt, &plotIndex, &pointIndex);
            break;
        }
        break;
    }
    // An index that was never determined goes out as -1. Either pointer may be null when the
    // caller does not need that value.
    if (plotOut) *plotOut = plotIndex;
    if (pointOut) *pointOut = pointIndex;
    return result;
}
