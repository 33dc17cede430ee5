// The mapping of plots to pixel points: the visible window of a waveform,
// its generated X values, waveform and XY mapping through the scales, the
// reductions of points that draw nothing new and the min/max decimation of
// dense waveforms. The plot-area drawing calls these by data code.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "graphs/graph.h"
#include "graphs/linmap.h"
#include "graphs/plotsupp.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/tdtable.h"

namespace {

PlotLayout ReadLayout() {
    PlotLayout l{};
    l.lineColor = PlotFieldOffset(kPlotLineColor);
    l.interp = PlotFieldOffset(kPlotInterpolation);
    l.lineStyle = PlotFieldOffset(kPlotLineStyle);
    l.pointStyle = PlotFieldOffset(kPlotPointStyle);
    l.fillStyle = PlotFieldOffset(kPlotFillStyle);
    l.lineWidth = PlotFieldOffset(kPlotLineWidth);
    l.flags = PlotFieldOffset(kPlotFlags);
    l.name = PlotFieldOffset(kPlotName);
    l.mapped = PlotFieldOffset(kPlotMappedCount);
    l.xPixels = PlotFieldOffset(kPlotXPixels);
    l.yPixels = PlotFieldOffset(kPlotYPixels);
    l.fillColor = PlotFieldOffset(kPlotFillColor);
    l.xScale = PlotFieldOffset(kPlotXScale);
    l.yScale = PlotFieldOffset(kPlotYScale);
    l.size = PlotRecordSize();
    return l;
}

template <typename T>
T Field(const uint8 *plot, int32 at) {
    T v;
    std::memcpy(&v, plot + at, sizeof v);
    return v;
}

// The pixel arrays of a plot record, sized to n points (count words
// written). Returns: false when a resize fails.
bool SizePixels(uint8 *plot, int32 n) {
    const PlotLayout &l = PlotRecordLayout();
    for (int32 at : {l.xPixels, l.yPixels}) {
        if (NumericArrayResize(tdInt16, 1, plot + at, n) != mgNoErr) return false;
        UHandle h = LoadHandleSlot(plot + at);
        if (!h) {
            if (n) return false;
            continue;
        }
        std::memcpy(*h, &n, 4);
    }
    return true;
}

int16 *Pixels(uint8 *plot, int32 at) {
    UHandle h = LoadHandleSlot(plot + at);
    return h ? reinterpret_cast<int16 *>(*h + 4) : nullptr;
}

void SetMapped(uint8 *plot, int32 n) { std::memcpy(plot + PlotRecordLayout().mapped, &n, 4); }

// Shrinks the arrays to the n points kept and records the count.
MgErr Finish(uint8 *plot, int32 n) {
    if (!SizePixels(plot, n)) return mgErrMemFull;
    SetMapped(plot, n);
    return mgNoErr;
}

// Drops each point equal to the last kept one. Returns the count kept.
int32 RemoveDuplicates(int16 *x, int16 *y, int32 n) {
    if (n < 2) return n;
    int32 kept = 1;
    for (int32 i = 1; i < n; i++) {
        if (x[i] == x[kept - 1] && y[i] == y[kept - 1]) continue;
        x[kept] = x[i];
        y[kept] = y[i];
        kept++;
    }
    return kept;
}

bool SameSignOrZero(int16 a, int16 b) { return b == 0 || (a > 0) == (b > 0); }

// Merges runs that extend the last segment: repeated points, horizontal or
// vertical runs in one direction, and evenly stepped collinear points (one
// of each pair kept). Differences are 16-bit. Returns the count kept.
int32 MergeRuns(int16 *x, int16 *y, int32 n) {
    if (n < 3) return n;
    int32 kept = 2;
    int16 sx = int16(x[1] - x[0]), sy = int16(y[1] - y[0]);
    for (int32 i = 2; i < n; i++) {
        const int16 dx = int16(x[i] - x[kept - 1]), dy = int16(y[i] - y[kept - 1]);
        const bool extend = (dx == 0 && dy == 0) || (dy == 0 && sy == 0 && SameSignOrZero(dx, sx)) ||
                            (dx == 0 && sx == 0 && SameSignOrZero(dy, sy)) || (dx == sx && dy == sy);
        if (extend) {
            x[kept - 1] = x[i];
            y[kept - 1] = y[i];
            sx = int16(sx + dx);
            sy = int16(sy + dy);
        } else {
            x[kept] = x[i];
            y[kept] = y[i];
            kept++;
            sx = dx;
            sy = dy;
        }
    }
    return kept;
}

bool ReadScale(ObjHeap heap, int32 scale, ScaleData *s) {
    return scale && GetScaleData(heap, ScaleDataRef(heap, scale), s);
}

// The value at p as double: the element's own type read directly, the
// 64-bit integers and extended through NumToDouble.
template <typename T>
float64 ValueAt(const uint8 *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return float64(v);
}

// Where decimated points go: the plot's pixel arrays, grown (to at most
// the data's count) when the columns come to more than they hold.
struct ColumnSink {
    uint8 *plot;
    int32 room, limit, out = 0;
    int16 *xp = nullptr, *yp = nullptr;
    bool failed = false;

    bool Reserve(int32 n) {
        if (out + n <= room) return true;
        const int32 grown = int32(std::min<int64>(limit, std::max<int64>(int64(room) * 2, out + n)));
        const PlotLayout &l = PlotRecordLayout();
        for (int32 at : {l.xPixels, l.yPixels}) {
            UHandle h = LoadHandleSlot(plot + at);
            if (!h || DSSetHandleSize(h, 4 + 2 * grown) != mgNoErr) {
                failed = true;
                return false;
            }
        }
        room = grown;
        Bind();
        return true;
    }
    void Bind() {
        const PlotLayout &l = PlotRecordLayout();
        xp = reinterpret_cast<int16 *>(*LoadHandleSlot(plot + l.xPixels) + 4);
        yp = reinterpret_cast<int16 *>(*LoadHandleSlot(plot + l.yPixels) + 4);
    }
    void Put(int16 x, int16 y) {
        if (!Reserve(1)) return;
        xp[out] = x;
        yp[out++] = y;
    }
};

// One column's extremes: the indices of the smallest and largest value so
// far, and which was updated last.
struct Column {
    int16 pixel = 0;
    int32 minAt = -1, maxAt = -1;
    float64 lo = 0, hi = 0;
    bool maxLast = false;
};

// Emits a column: the extreme not updated last, then the other when it is
// another point mapping to another pixel; one point with no Y position for
// a column of NaN alone.
void EmitColumn(const Column &c, const ScaleData &sy, int32 yCode, const uint8 *y, int32 yStride, ColumnSink *sink) {
    if (c.minAt < 0) {
        sink->Put(c.pixel, kNoPixel);
        return;
    }
    const int32 first = c.maxLast ? c.minAt : c.maxAt, second = c.maxLast ? c.maxAt : c.minAt;
    int16 p1 = 0, p2 = 0;
    ScaleDataMap(sy, yCode, y + intptr_t(first) * yStride, 0, 1, &p1, 2);
    sink->Put(c.pixel, p1);
    if (second == first) return;
    ScaleDataMap(sy, yCode, y + intptr_t(second) * yStride, 0, 1, &p2, 2);
    if (p2 != p1) sink->Put(c.pixel, p2);
}

// Widens the column by the values of points from..to-1 (NaN skipped).
template <float64 (*Read)(const uint8 *)>
inline void TakeValues(Column *c, const uint8 *y, int32 yStride, int32 from, int32 to) {
    const uint8 *v = y + intptr_t(from) * yStride;
    for (int32 j = from; j < to; j++, v += yStride) {
        const float64 value = Read(v);
        if (value != value) continue;
        if (c->minAt < 0) {
            c->minAt = c->maxAt = j;
            c->lo = c->hi = value;
            c->maxLast = true;
        } else if (value > c->hi) {
            c->hi = value;
            c->maxAt = j;
            c->maxLast = true;
        } else if (value < c->lo) {
            c->lo = value;
            c->minAt = j;
            c->maxLast = false;
        }
    }
}

// Whether the m X values of a block never go back (or never go forward):
// their pixels then form contiguous columns.
template <typename T>
bool Monotonic(const uint8 *x, int32 stride, int32 m) {
    if (stride != int32(sizeof(T))) return false;
    bool up = true, down = true;
    T prev;
    std::memcpy(&prev, x, sizeof prev);
    for (int32 i = 1; i < m; i++) {
        T v;
        std::memcpy(&v, x + intptr_t(i) * int32(sizeof(T)), sizeof v);
        up &= prev <= v;
        down &= prev >= v;
        prev = v;
    }
    return up || down;
}

bool MonotonicX(int32 code, const uint8 *x, int32 stride, int32 m) {
    switch (code) {
    case tdUInt16: return Monotonic<uint16>(x, stride, m);
    case tdInt32: return Monotonic<int32>(x, stride, m);
    case tdFloat64: return Monotonic<float64>(x, stride, m);
    default: return false;
    }
}

// The extremes of each run of points sharing an X pixel, in the order in
// which they occurred; a column's first value that is not NaN starts its
// extremes. Where a block's X values are monotonic (a waveform's always
// are), its columns are contiguous and their ends are found by halving, so
// only a few X values are mapped; other blocks are mapped whole. The dense
// data is never held as pixels.
template <float64 (*Read)(const uint8 *)>
void DecimateColumns(const ScaleData &sx, int32 xCode, const uint8 *x, int32 xStride, const ScaleData &sy,
                     int32 yCode, const uint8 *y, int32 yStride, int32 n, ColumnSink *sink) {
    constexpr int32 kBlock = 2048;
    int16 pixels[kBlock];
    Column c;
    bool open = false;
    auto pixelAt = [&](int32 i) {
        int16 p = 0;
        ScaleDataMap(sx, xCode, x + intptr_t(i) * xStride, 0, 1, &p, 2);
        return p;
    };
    auto enter = [&](int16 px) {
        if (open && px == c.pixel) return;
        if (open) EmitColumn(c, sy, yCode, y, yStride, sink);
        c = Column{};
        c.pixel = px;
        open = true;
    };
    for (int32 start = 0; start < n && !sink->failed; start += kBlock) {
        const int32 m = std::min(kBlock, n - start), end = start + m;
        if (MonotonicX(xCode, x + intptr_t(start) * xStride, xStride, m)) {
            int32 at = start;
            while (at < end && !sink->failed) {
                const int16 px = pixelAt(at);
                // The last index of the block with this pixel.
                int32 lo = at, hi = end - 1;
                if (pixelAt(hi) != px) {
                    while (hi - lo > 1) {
                        const int32 mid = lo + (hi - lo) / 2;
                        if (pixelAt(mid) == px)
                            lo = mid;
                        else
                            hi = mid;
                    }
                } else {
                    lo = hi;
                }
                enter(px);
                TakeValues<Read>(&c, y, yStride, at, lo + 1);
                at = lo + 1;
            }
            continue;
        }
        ScaleDataMap(sx, xCode, x + intptr_t(start) * xStride, xStride, m, pixels, 2);
        for (int32 k = 0; k < m; k++) {
            enter(pixels[k]);
            TakeValues<Read>(&c, y, yStride, start + k, start + k + 1);
        }
    }
    if (open) EmitColumn(c, sy, yCode, y, yStride, sink);
}

float64 ReadByCode(int32 code, const uint8 *p) { return NumToDouble(code, p); }
float64 ReadI64(const uint8 *p) { return ReadByCode(tdInt64, p); }
float64 ReadU64(const uint8 *p) { return ReadByCode(tdUInt64, p); }
float64 ReadExt(const uint8 *p) { return ReadByCode(tdFloatExt, p); }

// Decimates n points into the sink. Returns: false for a Y type that is
// not a number.
bool Decimate(const ScaleData &sx, int32 xCode, const uint8 *x, int32 xStride, const ScaleData &sy, int32 yCode,
              const uint8 *y, int32 yStride, int32 n, ColumnSink *sink) {
#define QB_DECIMATE(R) DecimateColumns<R>(sx, xCode, x, xStride, sy, yCode, y, yStride, n, sink)
    switch (yCode & ~0x10) {
    case tdInt8: QB_DECIMATE(ValueAt<int8>); return true;
    case tdInt16: QB_DECIMATE(ValueAt<int16>); return true;
    case tdInt32: QB_DECIMATE(ValueAt<int32>); return true;
    case tdInt64: QB_DECIMATE(ReadI64); return true;
    case tdUInt8: QB_DECIMATE(ValueAt<uint8>); return true;
    case tdUInt16: QB_DECIMATE(ValueAt<uint16>); return true;
    case tdUInt32: QB_DECIMATE(ValueAt<uint32>); return true;
    case tdUInt64: QB_DECIMATE(ReadU64); return true;
    case tdFloat32: QB_DECIMATE(ValueAt<float32>); return true;
    case tdFloat64: QB_DECIMATE(ValueAt<float64>); return true;
    case tdFloatExt: QB_DECIMATE(ReadExt); return true;
    default: return false;
    }
#undef QB_DECIMATE
}

bool IsNumber(int32 code) {
    code &= ~0x10;
    return code >= tdInt8 && code <= tdFloatExt;
}

// Sizes the arrays to count and reads both scales. Returns: 1 to go on, 0
// when the mapping ends with *err (nothing to map, no scales, bad types).
bool StartMapping(ObjHeap heap, int32 xScale, int32 yScale, uint8 *plot, const void *x, const void *y, int32 count,
                  int16 xCode, int16 yCode, ScaleData *sx, ScaleData *sy, MgErr *err) {
    *err = mgNoErr;
    if (!plot) {
        *err = mgErrArg;
        return false;
    }
    if (!SizePixels(plot, count)) {
        *err = mgErrMemFull;
        return false;
    }
    SetMapped(plot, count);
    if (count == 0) return false;
    if (!x || !y) {
        Finish(plot, 0);
        *err = mgErrMemFull;
        return false;
    }
    if (!IsNumber(xCode) || !IsNumber(yCode) || !ReadScale(heap, xScale, sx) || !ReadScale(heap, yScale, sy)) {
        *err = Finish(plot, 0);
        return false;
    }
    return true;
}

}  // namespace

const PlotLayout &PlotRecordLayout(void) {
    static const PlotLayout layout = ReadLayout();
    return layout;
}

extern "C" {

const uint8 *gPlotBlink = nullptr;

int32 NumOfXAxisPts(ObjHeap heap, int32 xScale, float64 *x0, int32 *count, float64 dx) {
    if (!x0 || !count || *count <= 0) return 0;
    ScaleData s;
    if (!ReadScale(heap, xScale, &s) || s.min == s.max || dx == 0 || !std::isfinite(dx) || !std::isfinite(*x0))
        return 0;
    const float64 lo = std::fmin(s.min, s.max), hi = std::fmax(s.min, s.max);
    const float64 start = *x0;
    float64 last = start + float64(*count - 1) * dx;
    float64 first = 0;
    bool moved = false;
    if (dx > 0) {
        if (hi < start || lo > last) {
            *count = 0;
            *x0 = 0.0;
            return 0;
        }
        if (hi < last - dx) {
            last = start + dx * std::ceil((hi - start) / dx);
            moved = true;
        }
        if (lo > start + dx) {
            first = std::floor((lo - start) / dx);
            moved = true;
        }
    } else {
        if (hi < last || lo > start) {
            *count = 0;
            *x0 = 0.0;
            return 0;
        }
        if (lo > last - dx) {
            last = start + dx * std::ceil((lo - start) / dx);
            moved = true;
        }
        if (hi < start + dx) {
            first = std::floor((hi - start) / dx);
            moved = true;
        }
    }
    if (!moved) return 0;
    const int32 index = int32(std::fmin(std::fmax(first, 0.0), float64(*count - 1)));
    *x0 = start + dx * index;
    const int32 n = RndToNearest((last - *x0) / dx) + 1;
    *count = n < 0 ? 0 : n > *count - index ? *count - index : n;
    return index;
}

void *CreateXPts(float64 x0, float64 dx, int32 count, int32 integerTyped, int32 *stride, int16 *code) {
    if (count < 1 || !stride || !code) return nullptr;
    const float64 last = x0 + float64(count - 1) * dx;
    if (integerTyped && std::isfinite(x0) && std::isfinite(last)) {
        const int64 a = int64(x0), d = int64(std::trunc(std::fmax(std::fmin(dx, 2147483647.0), -2147483648.0)));
        if (x0 >= 0 && x0 < 65536 && last >= 0 && last < 65536) {
            uint16 *p = reinterpret_cast<uint16 *>(DSNewPtr(count * 2));
            if (!p) return nullptr;
            for (int32 i = 0; i < count; i++) p[i] = uint16(a + int64(i) * d);
            *stride = 2;
            *code = tdUInt16;
            return p;
        }
        if (x0 >= -2147483648.0 && x0 <= 2147483647.0 && last >= -2147483648.0 && last <= 2147483647.0) {
            int32 *p = reinterpret_cast<int32 *>(DSNewPtr(count * 4));
            if (!p) return nullptr;
            for (int32 i = 0; i < count; i++) p[i] = int32(a + int64(i) * d);
            *stride = 4;
            *code = tdInt32;
            return p;
        }
    }
    if (count > std::numeric_limits<int32>::max() / 8) return nullptr;
    float64 *p = reinterpret_cast<float64 *>(DSNewPtr(count * 8));
    if (!p) return nullptr;
    float64 x = x0;
    for (int32 i = 0; i < count; i++, x += dx) p[i] = x;
    *stride = 8;
    *code = tdFloat64;
    return p;
}

void ReleaseXPts(void **pts) {
    if (!pts || !*pts) return;
    DSDisposePtr(static_cast<UPtr>(*pts));
    *pts = nullptr;
}

MgErr MapWaveform(ObjHeap heap, int32 xScale, int32 yScale, uint8 *plot, const void *x, const void *y,
                  int32 xStride, int32 yStride, int32 count, int16 xCode, int16 yCode) {
    if (count < 0) count = 0;
    ScaleData sx, sy;
    // Dense data that can be decimated is never held whole as pixels: the
    // arrays start at what its columns are likely to need.
    if (plot && count > 0 && x && y && IsNumber(xCode) && IsNumber(yCode) && ReadScale(heap, xScale, &sx) &&
        ReadScale(heap, yScale, &sy)) {
        const PlotLayout &l = PlotRecordLayout();
        const int16 fill = Field<int16>(plot, l.fillStyle), flags = Field<int16>(plot, l.flags);
        const int64 span = std::abs(sx.pixEnd - sx.pixStart);
        const bool dense = sx.mapping == 0 && int64(count) > 10 * span;
        if (dense && fill < kFillToPlot && !(flags & kPlotFilledTo) && Field<int16>(plot, l.pointStyle) == 0 &&
            !(fill & kFillBarBits)) {
            const int32 room = int32(std::min<int64>(count, 2 * span + 4));
            if (!SizePixels(plot, room)) return mgErrMemFull;
            ColumnSink sink{plot, room, count};
            sink.Bind();
            if (!Decimate(sx, xCode, static_cast<const uint8 *>(x), xStride, sy, yCode,
                          static_cast<const uint8 *>(y), yStride, count, &sink))
                return Finish(plot, 0);
            if (sink.failed) {
                Finish(plot, 0);
                return mgErrMemFull;
            }
            return Finish(plot, MergeRuns(sink.xp, sink.yp, sink.out));
        }
    }
    MgErr err;
    if (!StartMapping(heap, xScale, yScale, plot, x, y, count, xCode, yCode, &sx, &sy, &err)) return err;
    const PlotLayout &l = PlotRecordLayout();
    const int16 fill = Field<int16>(plot, l.fillStyle), flags = Field<int16>(plot, l.flags);
    const bool dense = sx.mapping == 0 && int64(count) > 10 * int64(std::abs(sx.pixEnd - sx.pixStart));
    int16 *xp = Pixels(plot, l.xPixels), *yp = Pixels(plot, l.yPixels);
    ScaleDataMap(sx, xCode, x, xStride, count, xp, 2);
    ScaleDataMap(sy, yCode, y, yStride, count, yp, 2);
    int32 n = count;
    if (dense && fill < kFillToPlot && !(flags & kPlotFilledTo)) n = RemoveDuplicates(xp, yp, n);
    return Finish(plot, n);
}

MgErr MapXYPlot(ObjHeap heap, int32 xScale, int32 yScale, uint8 *plot, const void *x, const void *y,
                int32 xStride, int32 yStride, int32 count, int16 xCode, int16 yCode) {
    if (count < 0) count = 0;
    ScaleData sx, sy;
    MgErr err;
    if (!StartMapping(heap, xScale, yScale, plot, x, y, count, xCode, yCode, &sx, &sy, &err)) return err;
    const PlotLayout &l = PlotRecordLayout();
    int16 *xp = Pixels(plot, l.xPixels), *yp = Pixels(plot, l.yPixels);
    ScaleDataMap(sx, xCode, x, xStride, count, xp, 2);
    ScaleDataMap(sy, yCode, y, yStride, count, yp, 2);
    const int16 fill = Field<int16>(plot, l.fillStyle), flags = Field<int16>(plot, l.flags);
    const int16 interp = Field<int16>(plot, l.interp);
    int32 n = count;
    if (fill >= kFillToPlot || (flags & kPlotFilledTo)) return Finish(plot, n);
    if (!(fill & kFillBarBits) && Field<int16>(plot, l.pointStyle) == 0 && interp != 1 && interp != 3)
        n = MergeRuns(xp, yp, n);
    else
        n = RemoveDuplicates(xp, yp, n);
    return Finish(plot, n);
}

}  // extern "C"
