// Waveform-cluster data ({x0, dx, Y} shapes and arrays of them) mapped plot
// by plot with the X and Y autoscaling it asks for, and new chart points
// appended to a plot's pixel arrays at most two per pixel column, with the
// scroll the chart needs. Called by the plot-area drawing by data code.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/plotsup2.h"
#include "graphs/plotsupp.h"
#include "graphs/scalelimits.h"
#include "objects/fpobject.h"
#include "platform/numeric.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"

namespace {

constexpr uint32 kAutoscaleX = 0x200000, kAutoscaleY = 0x400000;

template <typename T>
T Field(const uint8 *plot, int32 at) {
    T v;
    std::memcpy(&v, plot + at, sizeof v);
    return v;
}

// The elements of an array value: where the first lies, how far apart they
// are, the dimension sizes. Empty for a null handle, a sub-array or sizes
// that the handle does not hold.
struct ArrayView {
    const uint8 *first = nullptr;
    int32 eltSize = 0;
    int32 dims[2] = {0, 0};
    int32 count = 0;
    int16 code = 0;  // the element's type code (looked through)
};

ArrayView ViewArray(ConstTDPtr td, const uint8 *slot) {
    ArrayView v;
    td = SkipTypeDefPtr(td);
    if (TDTypeCode(td) != tdArray) return v;
    const int32 n = ArrayDims(td);
    if (n < 1 || n > 2) return v;
    ConstTDPtr elt = ArrayElement(td);
    UHandle h = LoadHandleSlot(slot);
    if (!h || !*h || DSGetHandleSize(h) < 4 * n) return v;
    int32 sizes[2] = {0, 0};
    std::memcpy(sizes, *h, size_t(4 * n));
    const int32 count = NArrayElts(n, sizes);
    const int32 head = AlignDatum(elt, 4 * n), size = DataSize(elt);
    if (count < 0 || size <= 0 || int64(head) + int64(count) * size > DSGetHandleSize(h)) return v;
    v.first = *h + head;
    v.eltSize = size;
    v.dims[0] = sizes[0];
    v.dims[1] = n == 2 ? sizes[1] : 1;
    v.count = count;
    v.code = int16(TDTypeCode(SkipTypeDefPtr(elt)));
    return v;
}

// One plot of the data: its own x0 and dx, and its Y values.
struct WavePlot {
    float64 x0 = 0, dx = 1;
    int32 integerTyped = 0;
    const uint8 *y = nullptr;
    int32 yStride = 0, n = 0;
    int16 yCode = 0;
};

int16 ScalarCode(ConstTDPtr td) { return int16(TDTypeCode(SkipTypeDefPtr(td))); }

float64 Scalar(ConstTDPtr td, const uint8 *p) {
    int32 code = ScalarCode(td);
    if (code >= tdUnitFloat32 && code <= tdUnitFloatExt) code &= ~0x10;
    return NumToDouble(code, p);
}

bool IntegerTyped(ConstTDPtr td) {
    const int32 code = ScalarCode(td);
    const int32 cls = NumClass(code);
    return code >= 1 && code <= 30 && (cls == numClassSigned || cls == numClassUnsigned);
}

// The x0 and dx of a waveform cluster at data (td its first member),
// cleaned: x0 not finite gives 0, dx not finite or 0 gives 1; and the
// offset of its third member.
void ReadX(ConstTDPtr x0TD, const uint8 *data, WavePlot *w, ConstTDPtr *third, int32 *thirdAt) {
    ConstTDPtr dxTD = NextTDPtr(x0TD);
    *third = NextTDPtr(dxTD);
    const int32 dxAt = AlignDatum(dxTD, DataSize(x0TD));
    *thirdAt = AlignDatum(*third, dxAt + DataSize(dxTD));
    w->x0 = Scalar(x0TD, data);
    w->dx = Scalar(dxTD, data + dxAt);
    if (!std::isfinite(w->x0)) w->x0 = 0;
    if (!std::isfinite(w->dx) || w->dx == 0) w->dx = 1;
    w->integerTyped = IntegerTyped(x0TD) && IntegerTyped(dxTD);
}

void YFrom(const ArrayView &a, WavePlot *w) {
    w->y = a.first;
    w->yStride = a.eltSize;
    w->n = a.count;
    w->yCode = a.code;
}

// The plots of waveform-cluster data. Returns: false when the shape is not
// one of codes 10..13.
bool CollectPlots(ConstTDPtr td, const uint8 *data, int32 code, int32 kind, std::vector<WavePlot> *plots) {
    WavePlot w;
    ConstTDPtr third;
    int32 thirdAt = 0;
    switch (code) {
    case kGDWaveformCluster: {
        ReadX(td, data, &w, &third, &thirdAt);
        YFrom(ViewArray(third, data + thirdAt), &w);
        plots->push_back(w);
        return true;
    }
    case kGDWaveformClusters: {
        // td: the cluster element; data: the array's handle slot.
        ConstTDPtr cluster = SkipTypeDefPtr(td);
        UHandle h = LoadHandleSlot(data);
        if (!h || !*h || DSGetHandleSize(h) < 4) return true;
        int32 n = 0;
        std::memcpy(&n, *h, 4);
        const int32 head = AlignDatum(cluster, 4), size = DataSize(cluster);
        if (n < 0 || size <= 0 || int64(head) + int64(n) * size > DSGetHandleSize(h)) return true;
        for (int32 i = 0; i < n; i++) {
            const uint8 *elt = *h + head + int64(i) * size;
            WavePlot e;
            ReadX(NthTDPtr(cluster, 0), elt, &e, &third, &thirdAt);
            YFrom(ViewArray(third, elt + thirdAt), &e);
            plots->push_back(e);
        }
        return true;
    }
    case kGDWaveformClusterRagged: {
        ReadX(td, data, &w, &third, &thirdAt);
        third = SkipTypeDefPtr(third);
        if (TDTypeCode(third) != tdArray || ArrayDims(third) != 1) return true;
        ConstTDPtr cluster = SkipTypeDefPtr(ArrayElement(third));
        const ArrayView outer = ViewArray(third, data + thirdAt);
        for (int32 i = 0; i < outer.count; i++) {
            WavePlot e = w;
            YFrom(ViewArray(NthTDPtr(cluster, 0), outer.first + int64(i) * outer.eltSize), &e);
            plots->push_back(e);
        }
        return true;
    }
    case kGDWaveformCluster2D: {
        ReadX(td, data, &w, &third, &thirdAt);
        const ArrayView a = ViewArray(third, data + thirdAt);
        if (!a.count) return true;
        const bool columns = kind == 2;
        const int32 plotsN = columns ? a.dims[1] : a.dims[0], points = columns ? a.dims[0] : a.dims[1];
        for (int32 i = 0; i < plotsN; i++) {
            WavePlot e = w;
            e.y = a.first + int64(i) * (columns ? a.eltSize : int64(points) * a.eltSize);
            e.yStride = columns ? a.dims[1] * a.eltSize : a.eltSize;
            e.n = points;
            e.yCode = a.code;
            plots->push_back(e);
        }
        return true;
    }
    default: return false;
    }
}

int32 ListCount(const int32 *list) { return list && list[0] > 0 ? list[0] : 0; }
// The scale of a plot's index in a list, 0 when there is none.
int32 ScaleOf(const int32 *list, int32 index) {
    return index >= 0 && index < ListCount(list) ? list[1 + index] : 0;
}

void EmptyPlot(uint8 *plot) {
    const PlotLayout &l = PlotRecordLayout();
    const int32 zero = 0;
    for (int32 at : {l.xPixels, l.yPixels})
        if (UHandle h = LoadHandleSlot(plot + at); h && NumericArrayResize(tdInt16, 1, plot + at, 0) == mgNoErr)
            std::memcpy(*LoadHandleSlot(plot + at), &zero, 4);
    std::memcpy(plot + l.mapped, &zero, 4);
}

MgErr Limits(ObjHeap heap, int32 scale, float64 lo, float64 hi, int32 *changed) {
    int32 c = 0;
    if (SetScaleLimits(heap, scale, lo, hi, 0, 0, &c) != 0) return mgErrMemFull;
    if (c && changed) *changed |= kLimitsChanged;
    return mgNoErr;
}

// The pixel of value v on the X scale.
int16 PixelOf(const ScaleData &s, float64 v) {
    int16 p = 0;
    ScaleDataMap(s, tdFloat64, &v, 0, 1, &p, 2);
    return p;
}

}  // namespace

extern "C" {

int32 DoWaveFormPlot(ObjHeap heap, int32 graph, const int32 *xScales, const int32 *yScales, ConstTDPtr td,
                     const void *data, int32 code, uint32 graphFlags, int32 minPlots, int32 *scaleChanged,
                     int32 kind, int32 *hasPlots) {
    if (scaleChanged) *scaleChanged = 0;
    if (hasPlots) *hasPlots = 0;
    if (!td || !data) return mgNoErr;
    std::vector<WavePlot> plots;
    if (!CollectPlots(td, static_cast<const uint8 *>(data), code, kind, &plots)) return mgNoErr;
    const PlotLayout &l = PlotRecordLayout();
    auto plotAt = [&](int32 i) -> uint8 * {
        uint8 *all = GraphPlots(heap, graph);
        int32 n = 0;
        if (all) std::memcpy(&n, all, 4);
        return all && i < n ? all + 4 + int64(i) * l.size : nullptr;
    };
    auto recordCount = [&] {
        int32 n = 0;
        if (const uint8 *all = GraphPlots(heap, graph)) std::memcpy(&n, all, 4);
        return n;
    };
    const int32 count = int32(plots.size());
    if (count == 0 && code != kGDWaveformCluster) {
        for (int32 i = 0; i < recordCount(); i++) EmptyPlot(plotAt(i));
        return mgNoErr;
    }
    if (hasPlots) *hasPlots = 1;
    if (SetNumPlots(heap, graph, count, minPlots) != mgNoErr) return mgErrMemFull;

    // X autoscaling: each X scale spans the waveforms assigned to it (codes
    // 10 and 13 share one x0, dx and length, so every scale gets theirs).
    const bool shared = code == kGDWaveformCluster || code == kGDWaveformCluster2D;
    if (graphFlags & kAutoscaleX) {
        for (int32 s = 0; s < ListCount(xScales); s++) {
            bool any = false;
            float64 lo = 0, hi = 0;
            for (int32 i = 0; i < count; i++) {
                const uint8 *plot = plotAt(i);
                if (!plot || (!shared && Field<int16>(plot, l.xScale) != s) || plots[size_t(i)].n <= 0) continue;
                const WavePlot &w = plots[size_t(i)];
                float64 a = w.x0, b = w.x0 + float64(w.n - 1) * w.dx;
                if (a > b) std::swap(a, b);
                lo = any ? std::fmin(lo, a) : a;
                hi = any ? std::fmax(hi, b) : b;
                any = true;
            }
            if (any && Limits(heap, xScales[1 + s], lo, hi, scaleChanged) != mgNoErr) return mgErrMemFull;
        }
    }
    // Y autoscaling over the points each plot shows on its X scale.
    if (graphFlags & kAutoscaleY) {
        for (int32 s = 0; s < ListCount(yScales); s++) {
            ScaleData sy;
            const bool log = GetScaleData(heap, ScaleDataRef(heap, yScales[1 + s]), &sy) && sy.mapping != 0;
            float64 lo = 0, hi = 0;
            int16 found = 0;
            for (int32 i = 0; i < count; i++) {
                const uint8 *plot = plotAt(i);
                if (!plot || Field<int16>(plot, l.yScale) != s) continue;
                const WavePlot &w = plots[size_t(i)];
                float64 x0 = w.x0;
                int32 n = w.n;
                const int32 first = NumOfXAxisPts(heap, ScaleOf(xScales, Field<int16>(plot, l.xScale)), &x0, &n, w.dx);
                const int16 yc = int16(w.yCode >= tdUnitFloat32 && w.yCode <= tdUnitFloatExt ? w.yCode & ~0x10 : w.yCode);
                if (n > 0 && yc >= tdInt8 && yc <= tdFloatExt)
                    FindMinMax(w.y + int64(first) * w.yStride, w.yStride, n, yc, &lo, &hi, &found, log);
            }
            if (found && Limits(heap, yScales[1 + s], lo, hi, scaleChanged) != mgNoErr) return mgErrMemFull;
        }
    }
    // Mapping, each plot from the first point its X scale shows.
    MgErr result = mgNoErr;
    for (int32 i = 0; i < count; i++) {
        uint8 *plot = plotAt(i);
        if (!plot) continue;
        const WavePlot &w = plots[size_t(i)];
        const int32 xs = ScaleOf(xScales, Field<int16>(plot, l.xScale));
        const int32 ys = ScaleOf(yScales, Field<int16>(plot, l.yScale));
        float64 x0 = w.x0;
        int32 n = w.n;
        const int32 first = NumOfXAxisPts(heap, xs, &x0, &n, w.dx);
        if (n <= 0 || !xs || !ys) {
            EmptyPlot(plot);
            continue;
        }
        int32 stride = 0;
        int16 xCode = 0;
        void *xs0 = CreateXPts(x0, w.dx, n, w.integerTyped, &stride, &xCode);
        if (!xs0) return mgErrMemFull;
        result |= MapWaveform(heap, xs, ys, plot, xs0, w.y + int64(first) * w.yStride, stride, w.yStride, n, xCode,
                              w.yCode);
        ReleaseXPts(&xs0);
    }
    for (int32 i = count; i < recordCount(); i++) EmptyPlot(plotAt(i));
    return result;
}

bool DeciMapChartScales(ObjHeap heap, int32 graph, int32 xScale, int32 yScale, const uint8 *plot, int32 capacity,
                        int32 count, int32 xIndex, const void *first, int16 yCode, ScaleData *sx, ScaleData *sy) {
    // Counts the ring cannot hold, and values that are not numbers, map
    // nothing.
    const int16 plain = int16(yCode >= tdUnitFloat32 && yCode <= tdUnitFloatExt ? yCode & ~0x10 : yCode);
    if (!plot || capacity <= 0 || count <= 0 || count > capacity || !first || plain < tdInt8 || plain > tdFloatExt)
        return false;
    if (!GetScaleData(heap, ScaleDataRef(heap, xScale), sx) || !GetScaleData(heap, ScaleDataRef(heap, yScale), sy))
        return false;
    // A sweep chart whose new points lie before its window (the window was
    // moved past them) goes back one width; the drawing moves it forward
    // again once those points are drawn.
    const int32 kind = graph ? int16(ObjField<be16>(heap, graph, kGraphKindAt)) : 0;
    if ((kind == kSweepChart || kind == kSweepIntensityChart) && !gGraphBackedUp && !IsScrolling(heap, graph)) {
        const float64 width = std::fabs(sx->min - sx->max);
        if (float64(xIndex) < sx->min && float64(xIndex) < sx->max && sx->min >= width && sx->max >= width) {
            sx->min -= width;
            sx->max -= width;
            PutScaleData(heap, ScaleDataRef(heap, xScale), *sx);
            gGraphBackedUp = 1;
        }
    }
    return true;
}

MgErr DeciMapChart(ObjHeap heap, int32 graph, int32 xScale, int32 yScale, uint8 *plot, int32 capacity, int32 count,
                   int32 xIndex, const void *first, int32 stride, int32 *scrollPixels, float64 *scrollValue,
                   int32 scrollAllowed, int16 yCode, int32 *changed) {
    if (scrollPixels) *scrollPixels = 0;
    if (scrollValue) *scrollValue = 0;
    if (changed) *changed = 0;
    ScaleData sx, sy;
    if (!DeciMapChartScales(heap, graph, xScale, yScale, plot, capacity, count, xIndex, first, yCode, &sx, &sy))
        return mgNoErr;
    const PlotLayout &l = PlotRecordLayout();
    int32 old = std::clamp(Field<int32>(plot, l.mapped), 0, capacity);
    for (int32 at : {l.xPixels, l.yPixels}) {
        UHandle h = LoadHandleSlot(plot + at);
        int32 had = 0;
        if (h) std::memcpy(&had, *h, 4);
        if (had < old) old = std::max(had, 0);
        if (NumericArrayResize(tdInt16, 1, plot + at, capacity) != mgNoErr || !LoadHandleSlot(plot + at))
            return mgErrMemFull;
        std::memcpy(*LoadHandleSlot(plot + at), &capacity, 4);
    }
    int16 *xp = reinterpret_cast<int16 *>(*LoadHandleSlot(plot + l.xPixels) + 4);
    int16 *yp = reinterpret_cast<int16 *>(*LoadHandleSlot(plot + l.yPixels) + 4);
    // Keep only the last old point (with its column partner) so that the new
    // points join the line drawn before.
    int32 n = old;
    if (count == capacity) {
        n = 0;
    } else if (count == capacity - 1) {
        if (old > 0) {
            xp[0] = xp[old - 1];
            yp[0] = yp[old - 1];
            n = 1;
        }
    } else if (old > 2) {
        const bool pair = xp[old - 1] == xp[old - 2];
        const int32 keep = pair ? 2 : 1;
        std::memmove(xp, xp + old - keep, size_t(keep) * 2);
        std::memmove(yp, yp + old - keep, size_t(keep) * 2);
        n = keep;
    }
    if (n != old && changed) *changed = 1;
    const int16 fill = Field<int16>(plot, l.fillStyle);
    const bool merge = fill < kFillToPlot && !(Field<int16>(plot, l.flags) & kPlotFilledTo) &&
                       Field<int16>(plot, l.pointStyle) == 0 && !(fill & kFillBarBits);
    const uint8 *base = static_cast<const uint8 *>(first);
    // The points are mapped a run at a time: a run of consecutive indices
    // whose values lie in one piece of the ring.
    constexpr int32 kRun = 256;
    int32 indices[kRun];
    int16 runX[kRun], runY[kRun];
    int32 index = xIndex;
    for (int32 k = 0; k < count;) {
        int32 slot = index % capacity;
        if (slot < 0) slot += capacity;
        const int32 run = std::min({kRun, count - k, capacity - slot});
        for (int32 j = 0; j < run; j++) indices[j] = index + j;
        ScaleDataMap(sx, tdInt32, indices, int32(sizeof(int32)), run, runX, int32(sizeof(int16)));
        ScaleDataMap(sy, yCode, base + int64(slot) * stride, stride, run, runY, int32(sizeof(int16)));
        k += run;
        index += run;
        for (int32 j = 0; j < run; j++) {
            const int16 px = runX[j], py = runY[j];
            if (merge && n >= 2 && xp[n - 1] == px && xp[n - 2] == px) {
                const int32 lowAt = yp[n - 1] <= yp[n - 2] ? n - 1 : n - 2, highAt = lowAt == n - 1 ? n - 2 : n - 1;
                if (py < yp[lowAt])
                    yp[lowAt] = py;
                else if (py > yp[highAt])
                    yp[highAt] = py;
                else
                    continue;
            } else if (n < capacity) {
                xp[n] = px;
                yp[n] = py;
                n++;
            }
            if (changed) *changed = 1;
        }
    }
    std::memcpy(plot + l.mapped, &n, 4);
    const int32 last = xIndex + count - 1;
    const float64 upper = std::fmax(sx.min, sx.max);
    if (!scrollAllowed || float64(last) <= upper) return mgNoErr;
    if (graph && int16(ObjField<be16>(heap, graph, kGraphKindAt)) == kStripChart) {
        // Strip mode: scroll by exactly the pixels the newest point passed.
        const int16 lastPixel = n > 0 ? xp[n - 1] : PixelOf(sx, last);
        const int32 pixels = lastPixel - PixelOf(sx, upper);
        if (scrollPixels) *scrollPixels = pixels;
        if (pixels && scrollValue) {
            float64 v = 0;
            ScaleDataInvMap(sx, tdFloat64, &lastPixel, 1, 1, &v, 8);
            *scrollValue = v - upper;
        }
        return mgNoErr;
    }
    // Scope and sweep: whole scale widths forward.
    const float64 width = std::fabs(sx.max - sx.min);
    if (!(width > 0) || !std::isfinite(width)) return mgNoErr;
    const float64 advance = std::ceil((float64(last) - upper) / width) * width;
    if (scrollValue) *scrollValue = advance;
    if (scrollPixels) *scrollPixels = PixelOf(sx, upper + advance) - PixelOf(sx, upper);
    return mgNoErr;
}

}  // extern "C"
