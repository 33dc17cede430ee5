// Intensity graphs and charts: the colour table built from the colour
// scale, the mapping of a 2-D array's visible cells onto the 8-bit bitmap,
// the colour scale's autoscaling, and the recorded picture that draws the
// bitmap into the plot area or the chart pixmap.
#include "graphs/plotsup3.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "controls/slidemouse.h"
#include "exec/transfer.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/graphsettings.h"
#include "graphs/graphsup.h"
#include "graphs/markers.h"
#include "graphs/plotsupp.h"
#include "graphs/scalelimits.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/typedesc.h"
#include "windows/windupdate.h"

namespace {

// Turns a 2-D array of numbers into an 8-bit picture whose bytes index a 256-entry colour table.
// BuildColorTable and DeciMapIntensity share the index convention: 0 is the low colour, 255 the
// high colour, and 1 to 254 the ramp or marker colours. DrawIntensity takes table, bitmap and
// bounds from the graph's intensity record, so these must be up to date before it runs.
// FindIntensityMinMax may move the colour scale's limits, which both the table and the mapping
// read, so it belongs before them. Both walks treat X as a ring that wraps and Y as a plain
// bounded dimension.
constexpr const char kDBSource[] = "plotsup3";

// The bitmap's header: rows, then row bytes.
constexpr int32 kBitmapHeader = 8;
// The largest block a size word can ask for: a larger bitmap or picture is
// memory that cannot be had.
constexpr int64 kMaxHandleBytes = 0x7FFFFFFF;

int32 Word(ObjHeap heap, int32 object, int32 at) { return ObjField<be32>(heap, object, at); }
void SetWord(ObjHeap heap, int32 object, int32 at, int32 v) { ObjField<be32>(heap, object, at) = v; }
int32 Kind(ObjHeap heap, int32 graph) { return int16(ObjField<be16>(heap, graph, kGraphKindAt)); }
uint32 Flags(ObjHeap heap, int32 object) { return ObjAt(heap, object)->flags; }

// Whether the bitmap stays after drawing, for a redraw with new colours
// alone ("keepIntensityBitmap").
bool KeepBitmap() { return gGraphSettings.keepIntensityBitmap() != 0; }

// The colour scale's limits in ascending order; equal or unordered limits
// give (max, min).
void AscendingLimits(const ScaleData &s, float64 *lower, float64 *upper) {
    // The test also fails for a NaN limit, which then takes the other branch. Limits of 10 and 0
    // give lower 0 and upper 10.
    if (s.min < s.max) {
        *lower = s.min;
        *upper = s.max;
    } else {
        *lower = s.max;
        *upper = s.min;
    }
}

int32 ColourScaleOf(ObjHeap heap, int32 graph) {
    const int32 scale = FindPart(heap, graph, kPartColourScale, 0);
    // Only reports: 0 is still returned, and ScaleOf turns it into a failure.
    if (!scale) DBAssert(kDBSource, __LINE__, "intensity graph without a colour scale");
    return scale;
}

bool ScaleOf(ObjHeap heap, int32 scale, ScaleData *out) {
    // Scale 0 is stopped here, before ScaleDataRef is asked about it.
    if (scale && GetScaleData(heap, ScaleDataRef(heap, scale), out)) return true;
    DBAssert(kDBSource, __LINE__, "colour scale without its record");
    return false;
}

// The number of leading markers not above value (all of them at most).
int32 MarkersNotAbove(float64 value, const ScaleData &s) {
    const int32 n = MarkerListCount(reinterpret_cast<UPtr>(const_cast<ScaleData *>(&s)));
    if (n <= 0) return 0;
    const UHandle list = LoadHandleSlot(&s.markers);
    // The scan ends at the first marker above value, so the markers must be in ascending order.
    // With markers at 0, 10 and 20, a value of 15 gives 2, the table entry BuildColorTable fills
    // from the second marker. A value below the first marker, or a NaN, gives 0.
    int32 k = 0;
    for (; k < n; k++) {
        float64 at;
        std::memcpy(&at, *list + kScaleMarkersFirstAt + int64(k) * kScaleMarkerSize, 8);
        if (!(at <= value)) break;
    }
    return k;
}

// The numeric type of the graph's cells: its data type looked through its
// arrays; 0 when that is no number.
int32 CellCode(ObjHeap heap, int32 graph, ConstTDPtr *element) {
    ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, graph)->typeID);
    // The depth limit ends the descent on a deeply nested type instead of following it on and on.
    for (int32 depth = 0; td && depth < 8; depth++) {
        td = SkipTypeDefPtr(td);
        if (TDTypeCode(td) != tdArray) break;
        td = ArrayElement(td);
    }
    if (!td) return 0;
    // Codes that differ only in bit 0x10 are treated alike: 26 becomes 10, which DeciMapIntensity
    // maps as float64.
    const int32 code = TDTypeCode(td) & ~0x10;
    switch (code) {
    case 1: case 2: case 3: case 5: case 6: case 7: case 9: case 10: case 11:
        if (element) *element = td;
        return code;
    default:
        return 0;
    }
}

// The cells of a 2-D array handle: its sizes and first element; false when
// the handle is shorter than its sizes say (or is no handle).
struct Cells {
    // Both sizes are 0 for an empty array, whichever dimension was empty, so callers test d0
    // alone.
    int32 d0 = 0, d1 = 0;
    const uint8 *base = nullptr;
};
bool ViewCells(UHandle data, ConstTDPtr element, Cells *out) {
    *out = Cells{};
    // A null handle counts as an empty array, not as a bad one.
    if (!data) return true;
    if (!*data || DSCheckHandle(data) != mgNoErr) return false;
    const int32 bytes = DSGetHandleSize(data);
    if (bytes < 8) return false;
    out->d0 = LoadI32(*data);
    out->d1 = LoadI32(*data + 4);
    if (out->d0 < 0 || out->d1 < 0) return false;
    // The first element follows the two 4-byte sizes at the offset its alignment asks for, which
    // may be beyond 8.
    const int64 head = AlignDatum(element, 8);
    // The sizes in the handle are checked against its real length before they are used for
    // addressing. A 100 by 50 float64 array needs head plus 40000 bytes.
    if (head + int64(out->d0) * out->d1 * DataSize(element) > bytes) return false;
    out->base = *data + head;
    if (out->d0 == 0 || out->d1 == 0) out->d0 = out->d1 = 0;
    return true;
}

// How the walk of a CellRange reads the array: byte steps along X and Y,
// the X ring's length and the Y dimension.
struct Walk {
    // Steps are in bytes. X indices wrap at ring, while Y indices must stay within 0 to ySize - 1.
    int64 xStep, yStep;
    int32 ring, ySize;
};
// The second dimension is contiguous in memory. For 3 by 4 float32 cells the plain walk has xStep
// 16, yStep 4, ring 3 and ySize 4; the transposed one has xStep 4, yStep 16, ring 4 and ySize 3.
Walk WalkOf(const Cells &c, int32 size, int32 transposed) {
    if (transposed) return Walk{size, int64(size) * c.d1, c.d1, c.d0};
    return Walk{int64(size) * c.d1, size, c.d0, c.d1};
}

int32 Remainder(int32 x, int32 n) {
    // The % operator keeps the sign of x, so a negative remainder is lifted into 0 to n - 1: for n
    // = 5, -1 gives 4. n must be positive.
    const int32 r = x % n;
    return r < 0 ? r + n : r;
}

// ---- The cell mapping, one instance per element type ----

template <typename T>
T Load(const uint8 *p) {
    // The bytes are copied out because the address need not be aligned for T.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Extended values are converted to float64 one at a time.
struct Ext {
    // A type of its own lets the template choose the 16-byte load for these cells and the plain
    // 8-byte load for float64.
    float64 v;
};
template <>
Ext Load<Ext>(const uint8 *p) {
    __float128 q;
    std::memcpy(&q, p, 16);
    return Ext{float64(q)};
}

template <typename T>
bool IsNaN(T v) {
    if constexpr (std::is_same_v<T, Ext>) return std::isnan(v.v);
    else if constexpr (std::is_floating_point_v<T>) return std::isnan(v);
    else return false;
}
// False whenever either side is a NaN; Index and BlockMax rely on this.
template <typename T>
bool Greater(T a, T b) {
    if constexpr (std::is_same_v<T, Ext>) return a.v > b.v;
    else return a > b;
}
template <typename T>
float64 Value(T v) {
    if constexpr (std::is_same_v<T, Ext>) return v.v;
    else return float64(v);
}

struct IndexMap {
    // index = value * scale + offset, built so that lower gives 1 and upper gives 254.
    float64 lower, upper, scale, offset;
    bool markers;
    const ScaleData *data;
};

// The colour-table index of a value that passed the range test. Ramp
// values are kept within 1..254 (a value between a limit and the limit
// rounded for an integer type lies just outside the formula's range); a
// NaN takes 255, the high colour. Marker indices beyond the table's 254
// marker colours show the last of them.
inline uint8 RampIndex(float64 v, const IndexMap &m) {
    // The NaN rule depends on the mode: with marker colours it takes entry 0, the low colour, and
    // only on a ramp 255.
    if (std::isnan(v)) return m.markers ? 0 : 255;
    if (m.markers) {
        const int32 k = MarkersNotAbove(v, *m.data);
        return uint8(k > 254 ? 254 : k);
    }
    int32 k = RndToNearest(v * m.scale + m.offset);
    if (k < 1) k = 1;
    if (k > 254) k = 254;
    return uint8(k);
}

template <typename T>
struct Limits {
    T lo, hi;
};
template <typename T>
Limits<T> RangeLimits(const IndexMap &m) {
    // Each floating type compares in its own precision. The float32 nearest to 0.1 is slightly
    // above the float64 0.1, so with an upper limit of 0.1 a float64 comparison would send that
    // cell to the high colour.
    if constexpr (std::is_same_v<T, Ext>) return {Ext{m.lower}, Ext{m.upper}};
    else if constexpr (std::is_same_v<T, float32>) return {float32(m.lower), float32(m.upper)};
    else if constexpr (std::is_same_v<T, float64>) return {m.lower, m.upper};
    else return {T(0), T(0)};  // integers compare in int64 below
}

template <typename T>
struct Mapper {
    const Cells &cells;
    const Walk &walk;
    const IndexMap &map;
    // Limits of 0.4 and 10.6 round to 0 and 11, so cells 0 and 11 both pass the range test. The
    // formula puts them near -9 and 264, and RampIndex pulls them to 1 and 254.
    int64 ilo, ihi;  // integer types: the limits rounded
    Limits<T> flo;

    uint8 Index(T v) const {
        if constexpr (std::is_integral_v<T>) {
            // Widening to int64 keeps large uint32 cells positive in the comparison.
            const int64 x = int64(v);
            if (x > ihi) return 255;
            if (x < ilo) return 0;
        } else {
            // A NaN fails both tests and falls through to RampIndex, which picks its colour. The
            // range test comes before the marker lookup too, so a cell above the upper limit is
            // 255 in either mode.
            if (Greater(v, flo.hi)) return 255;
            if (Greater(flo.lo, v)) return 0;
        }
        return RampIndex(Value(v), map);
    }

    // The largest value of the block of xCount cells from X cell x (walking
    // by xDir around the ring) by yCount cells from Y cell y (by yDir). The
    // first cell seeds it; a NaN seed gives way to any number after it.
    T BlockMax(int32 x, int32 xDir, int32 xCount, int32 y, int32 yDir, int32 yCount) const {
        const uint8 *base = cells.base;
        bool seeded = false;
        // A block is shown by its largest cell, so a single high value stays visible however many
        // cells share the pixel.
        T best{};
        for (int32 i = 0; i < xCount; i++) {
            const uint8 *col = base + int64(x) * walk.xStep;
            for (int32 j = 0; j < yCount; j++) {
                // Y is not wrapped here: the caller keeps y through y + (yCount - 1) * yDir inside
                // the array.
                const T v = Load<T>(col + int64(y + j * yDir) * walk.yStep);
                if (!seeded) {
                    best = v;
                    seeded = true;
                } else if (IsNaN(best) ? !IsNaN(v) : Greater(v, best)) {
                    best = v;
                }
            }
            x += xDir;
            // X moves one cell at a time, so one comparison at each end of the ring is enough.
            if (x == walk.ring) x = 0;
            if (x < 0) x = walk.ring - 1;
        }
        return best;
    }

    // Fills one pixel row (width bytes at out) from yCount cell rows from
    // Y cell y.
    void Row(uint8 *out, int32 width, int32 x0, int32 xDir, const int32 *xRun, int32 xEntries, bool xMerge,
             int32 y, int32 yDir, int32 yCount) const {
        int32 written = 0, x = x0;
        for (int32 i = 0; i < xEntries && written < width; i++) {
            // The meaning of a run depends on xMerge: the number of cells that share one pixel, or
            // the number of pixels that one cell covers.
            const int32 run = xRun[i];
            if (xMerge) {
                out[written++] = Index(BlockMax(x, xDir, run, y, yDir, yCount));
                // Reducing run by the ring first keeps the sum small. With ring 10, going 5 cells
                // forwards from 8 leads to 3, and 5 backwards from 3 leads to 8.
                x = Remainder(x + xDir * (run % walk.ring), walk.ring);
            } else {
                // A run of 0 is a cell without a pixel of its own: nothing is written, but x must
                // still move on to keep later cells in step.
                if (run > 0) {
                    // The run is cut at the row's end, so the fill cannot spill into the next row.
                    const int32 n = run < width - written ? run : width - written;
                    std::memset(out + written, Index(BlockMax(x, xDir, 1, y, yDir, yCount)), size_t(n));
                    written += n;
                }
                x = Remainder(x + xDir, walk.ring);
            }
        }
    }
};

// The run tables are borrowed: DeciMapIntensity allocates and disposes them. xDir and yDir are 1
// or -1, and x0 and y0 are cell indices already inside the array.
struct Plan {
    uint8 *pixels;
    int32 width, height, rowBytes;
    int32 x0, xDir, y0, yDir;
    const int32 *xRun, *yRun;
    int32 xEntries, yEntries;
    bool xMerge, yMerge;
};

template <typename T>
void MapCells(const Cells &cells, const Walk &walk, const IndexMap &map, const Plan &p) {
    Mapper<T> m{cells, walk, map, RndToNearest(map.lower), RndToNearest(map.upper), RangeLimits<T>(map)};
    int32 row = 0, y = p.y0;
    // Rows follow the same two readings of a run as Row does for columns. With yRun 2, 0, 3 and no
    // merging, the first cell row fills pixel rows 0 and 1, the second none, and the third rows 2
    // to 4.
    for (int32 i = 0; i < p.yEntries && row < p.height; i++) {
        const int32 run = p.yRun[i];
        uint8 *out = p.pixels + int64(row) * p.rowBytes;
        if (p.yMerge) {
            m.Row(out, p.width, p.x0, p.xDir, p.xRun, p.xEntries, p.xMerge, y, p.yDir, run);
            row++;
            y += p.yDir * run;
        } else {
            if (run > 0) {
                m.Row(out, p.width, p.x0, p.xDir, p.xRun, p.xEntries, p.xMerge, y, p.yDir, 1);
                const int32 n = run < p.height - row ? run : p.height - row;
                // The cells are evaluated once; further pixel rows of the same cell row are
                // copies. Only width bytes are copied, not the padding byte of an odd width.
                for (int32 k = 1; k < n; k++) std::memcpy(out + int64(k) * p.rowBytes, out, size_t(p.width));
                row += n;
            }
            y += p.yDir;
        }
    }
}

}  // namespace

// ---- The intensity record ----

Rect IntensityBounds(const IntensityRec &rec) {
    // Undoes the packing of SetIntensityBounds; the int16 casts bring negative coordinates back.
    Rect r{};
    r.top = int16(rec.bounds[0] >> 16);
    r.left = int16(rec.bounds[0] & 0xFFFF);
    r.bottom = int16(rec.bounds[1] >> 16);
    r.right = int16(rec.bounds[1] & 0xFFFF);
    return r;
}

void SetIntensityBounds(IntensityRec *rec, const Rect &bounds) {
    // Top and left share one word: top 10 and left 20 give 0x000A0014. The uint16 cast stops a
    // negative left from spreading its sign bits over top.
    rec->bounds[0] = uint32(uint16(bounds.top)) << 16 | uint16(bounds.left);
    rec->bounds[1] = uint32(uint16(bounds.bottom)) << 16 | uint16(bounds.right);
}

// Gives a pointer into the data space, or null when the graph has no second value. It must be
// fetched again after a call that may move the data space, as BuildColorTable does after computing
// the ramp.
IntensityRec *GraphIntensityRec(ObjHeap heap, int32 graph) {
    const int32 at = Word(heap, graph, kGraphSecondValueAt);
    if (!at) return nullptr;
    return reinterpret_cast<IntensityRec *>(
        PrivateDataSpan(reinterpret_cast<UHandle>(heap), at, int32(sizeof(IntensityRec))));
}

extern "C" {

// ---- Colour table ----

int32 BuildColorTable(ObjHeap heap, int32 graph) {
    const int32 scale = ColourScaleOf(heap, graph);
    ScaleData s{};
    if (!ScaleOf(heap, scale, &s)) return 0;
    // A table that was set directly stays as it is, and the call still answers 0.
    if (Flags(heap, scale) & kScaleColorTable) {
        DBAssert(kDBSource, __LINE__, "colour table set directly: not rebuilt from the scale");
        return 0;
    }
    if (!GraphIntensityRec(heap, graph)) {
        DBAssert(kDBSource, __LINE__, "intensity graph without its intensity record");
        return 0;
    }
    float64 lower, upper;
    AscendingLimits(s, &lower, &upper);
    // The new table is allocated and filled before the old one is touched, so running out of
    // memory leaves the old table in use.
    UHandle table = DSNewHClr(kIntensityTableSize);
    if (!table) {
        DBPrintf("Failed allocation for color table of size %ld", long(kIntensityTableSize));
        return kIntensityMemFull;
    }
    // The zero fill matters with marker colours: entries beyond the last marker stay 0.
    uint32 entries[kIntensityColors] = {};
    entries[0] = s.lowColor;
    entries[255] = s.highColor;
    if (Flags(heap, scale) & kScaleStepColors) {
        const int32 n = MarkerListCount(reinterpret_cast<UPtr>(&s));
        const UHandle list = LoadHandleSlot(&s.markers);
        // Marker k supplies entry k + 1, since entry 0 is the low colour. Its colour is the 4
        // bytes after the 8-byte marker value; markers after the 254th find no room.
        for (int32 k = 0; k < n && k < 254; k++)
            std::memcpy(&entries[k + 1], *list + kScaleMarkersFirstAt + int64(k) * kScaleMarkerSize + 8, 4);
    } else {
        // Entry k takes the ramp's colour at lower + (k - 1) * step. For limits 0 and 254 the step
        // is 1, so entry 1 is the colour at 0 and entry 254 the one at 253.
        const float64 step = (upper - lower) / 254;
        float64 v = lower;
        for (int32 k = 1; k <= 254; k++, v += step) entries[k] = uint32(GetColorForRamp(heap, scale, v));
    }
    // The table's layout is a 4-byte count followed by the colours; ScaleOwnerColorTable checks
    // that count.
    StoreI32(*table, kIntensityColors);
    std::memcpy(*table + 4, entries, sizeof entries);
    // The colour ramp may have moved the data space: find the record again.
    IntensityRec *rec = GraphIntensityRec(heap, graph);
    // The old table is released only now that its replacement is complete; the record owns the new
    // one from here on.
    if (UHandle old = LoadHandleSlot(&rec->colorTable)) DSDisposeHandle(old);
    StoreHandleSlot(&rec->colorTable, table);
    return 0;
}

const uint32 *ScaleOwnerColorTable(ObjHeap heap, int32 scale) {
    const int32 graph = scale ? int32(ObjAt(heap, scale)->owner) : 0;
    // Only intensity kinds keep a second entry (the load clears it for others).
    if (!graph || !InheritsFrom(heap, graph, kClassGraph)) return nullptr;
    const IntensityRec *rec = GraphIntensityRec(heap, graph);
    const UHandle table = rec ? LoadHandleSlot(&rec->colorTable) : nullptr;
    // The handle's length is checked before the count is read and before a pointer to all 256
    // entries is handed out.
    if (!table || DSCheckHandle(table) != mgNoErr || DSGetHandleSize(table) < kIntensityTableSize) return nullptr;
    int32 count;
    std::memcpy(&count, *table, 4);
    if (count != kIntensityColors) return nullptr;
    // The pointer is borrowed from the table's handle. BuildColorTable disposes that handle when
    // it rebuilds, so the pointer must not be kept across it.
    return reinterpret_cast<const uint32 *>(*table + 4);
}

int32 MarkerIndexOf(float64 value, const ScaleData *scale) { return MarkersNotAbove(value, *scale) & 0xFF; }

// ---- Runs of cells over pixels ----

int32 *MakeRunTable(int32 cells, int32 pixStart, int32 pixEnd, int32 extStart, int32 extEnd, int32 *merging) {
    // Taken in 64 bits so that pixel positions far apart cannot overflow; an empty or reversed
    // span counts as no pixels.
    const int64 span = int64(pixEnd) - pixStart;
    const int32 pixels = span <= 0 ? 0 : span > 0x7FFFFFFF ? 0x7FFFFFFF : int32(span);
    // Decides what the entries mean: cells per pixel when there are more cells than pixels,
    // otherwise pixels per cell. The caller needs the answer to read the table.
    const bool merge = cells > pixels;
    *merging = merge;
    const int32 entries = merge ? pixels : (cells > 0 ? cells : 0);
    if (4 * (int64(entries) + 1) > kMaxHandleBytes) return nullptr;
    // The one extra entry makes even an empty table a real block, so a null result means only that
    // memory ran out.
    int32 *table = reinterpret_cast<int32 *>(DSNewPClr(int32(4 * (int64(entries) + 1))));
    if (!table) return nullptr;
    if (merge) {
        // Repeated addition, as the boundaries have always been placed; the
        // last boundary is the last cell, so that no run reads past it.
        const float64 step = float64(cells) / pixels;
        // Ten cells on three pixels step by 3.33: the boundaries 3, 7 and 10 give runs of 3, 4 and
        // 3 cells, each cell belonging to exactly one pixel.
        float64 position = step;
        int32 previous = 0;
        for (int32 i = 0; i < pixels; i++, position += step) {
            int32 boundary = i == pixels - 1 ? cells : RndToNearest(position);
            if (boundary > cells) boundary = cells;
            // Boundaries never step back, so a run cannot become negative.
            if (boundary < previous) boundary = previous;
            table[i] = boundary - previous;
            previous = boundary;
        }
    } else {
        // The extent is where the cells would lie uncut, which may reach past the visible pixels.
        // Three cells over extent -2 to 12, shown in 0 to 10, end at 3, 7 and 12 and get runs of
        // 3, 4 and 3.
        const float64 step = (float64(extEnd) - extStart) / (cells > 0 ? cells : 1);
        float64 position = extStart + step;
        int32 previous = pixStart;
        for (int32 i = 0; i < cells; i++, position += step) {
            const int32 m = RndToNearest(position);
            int64 entry = int64(m) - previous;
            if (m > pixEnd) entry = int64(pixEnd) - previous;
            // A cell that ends before pixStart gets no pixels and leaves previous alone, so the
            // first visible cell is measured from pixStart.
            if (entry < 0) {
                table[i] = 0;
            } else {
                table[i] = int32(entry);
                // previous takes the uncut position. Once a cell ends beyond pixEnd, the entries
                // of later cells come out negative and become 0.
                previous = m;
            }
        }
    }
    return table;
}

// Null is accepted, which lets DeciMapIntensity use it when the first table could not be made.
void DisposeRunTable(int32 *table) {
    if (table) DSDisposePtr(reinterpret_cast<UPtr>(table));
}

// ---- The bitmap ----

int32 DeciMapIntensity(ObjHeap heap, int32 graph, int32 colorScale, UHandle data, CellRange *range, UHandle bitmap,
                       const Rect *bounds, const Rect *extent, int32 transposed) {
    const int32 width = bounds->right > bounds->left ? bounds->right - bounds->left : 0;
    const int32 height = bounds->bottom > bounds->top ? bounds->bottom - bounds->top : 0;
    // Rows are padded to an even byte count: width 5 takes 6 bytes. MakeIntensityPict uses the
    // same rule, so it can copy the pixels as one block.
    const int32 rowBytes = width + (width & 1);
    // Computed in 64 bits so that an oversized bitmap is caught by the limit test below. Three
    // rows of width 5 need 8 + 18 = 26 bytes.
    const int64 size = kBitmapHeader + int64(height) * rowBytes;
    if (!bitmap) {
        DBPrintf("null bmHan %ld", long(size));
        return kIntensityMemFull;
    }
    if (size > kMaxHandleBytes || DSSetHSzClr(bitmap, int32(size)) != mgNoErr) return kIntensityMemFull;
    // The header is written before the data is examined, so the early returns of 0 below leave a
    // bitmap whose header matches the bounds.
    StoreI32(*bitmap, height);
    StoreI32(*bitmap + 4, rowBytes);

    ConstTDPtr element = nullptr;
    const int32 code = CellCode(heap, graph, &element);
    Cells cells;
    if (!code || !ViewCells(data, element, &cells) || cells.d0 == 0 || !width || !height) return 0;
    const Walk walk = WalkOf(cells, DataSize(element), transposed);
    // Only Y can be out of range; X positions of any size are reduced to the ring below.
    if (range->top < 0 || range->top >= walk.ySize || range->bottom < 0 || range->bottom >= walk.ySize) return 0;

    const int32 yCount = std::abs(range->top - range->bottom) + 1;
    // Count and direction must be taken before the ends are reduced. In a ring of 100, the range
    // 95 to 104 is 10 cells forwards, but it becomes 95 and 4, which would look like a backward
    // walk.
    const int64 xSpan = std::llabs(int64(range->left) - range->right) + 1;
    const int32 xCount = xSpan > 0x7FFFFFFF ? 0x7FFFFFFF : int32(xSpan);
    const int32 xDir = range->left > range->right ? -1 : 1;
    // The reduced X ends are written to the caller's range as well.
    range->left = Remainder(range->left, walk.ring);
    range->right = Remainder(range->right, walk.ring);

    int32 xMerge = 0, yMerge = 0;
    int32 *xRun = MakeRunTable(xCount, bounds->left, bounds->right, extent->left, extent->right, &xMerge);
    int32 *yRun = xRun ? MakeRunTable(yCount, bounds->top, bounds->bottom, extent->top, extent->bottom, &yMerge)
                       : nullptr;
    // yRun is also null when xRun failed, so one test covers both allocations.
    if (!yRun) {
        DisposeRunTable(xRun);
        return kIntensityMemFull;
    }

    ScaleData s{};
    ScaleOf(heap, colorScale, &s);
    IndexMap map{};
    AscendingLimits(s, &map.lower, &map.upper);
    // For limits 0 and 100 the scale is 2.53 and the offset 1, so a cell of 40 gives 102.2 and
    // takes index 102.
    map.scale = 253 / (map.upper - map.lower);
    map.offset = 1 - map.lower * map.scale;
    map.markers = (Flags(heap, colorScale) & kScaleStepColors) != 0;
    // The map points at the local record, which has to live until the mapping is done.
    map.data = &s;

    const Plan plan{*bitmap + kBitmapHeader,
                    width,
                    height,
                    rowBytes,
                    range->left,
                    xDir,
                    range->top,
                    range->top > range->bottom ? -1 : 1,
                    xRun,
                    yRun,
                    xMerge ? width : xCount,
                    yMerge ? height : yCount,
                    xMerge != 0,
                    yMerge != 0};
    // The codes are the ones CellCode lets through; a type added there needs its instance here
    // too.
    switch (code) {
    case 1: MapCells<int8>(cells, walk, map, plan); break;
    case 2: MapCells<int16>(cells, walk, map, plan); break;
    case 3: MapCells<int32>(cells, walk, map, plan); break;
    case 5: MapCells<uint8>(cells, walk, map, plan); break;
    case 6: MapCells<uint16>(cells, walk, map, plan); break;
    case 7: MapCells<uint32>(cells, walk, map, plan); break;
    case 9: MapCells<float32>(cells, walk, map, plan); break;
    case 10: MapCells<float64>(cells, walk, map, plan); break;
    case 11: MapCells<Ext>(cells, walk, map, plan); break;
    default: break;
    }
    DisposeRunTable(xRun);
    DisposeRunTable(yRun);
    return 0;
}

// ---- Autoscaling the colour scale ----

int32 FindIntensityMinMax(ObjHeap heap, int32 graph, UHandle data, CellRange *range, int32 transposed,
                          int32 *changed) {
    if (changed) *changed = 0;
    ConstTDPtr element = nullptr;
    const int32 code = CellCode(heap, graph, &element);
    Cells cells;
    // Without usable cells the scale keeps its limits and *changed stays 0.
    if (!code || !ViewCells(data, element, &cells) || cells.d0 == 0) return 0;
    const int32 scale = ColourScaleOf(heap, graph);
    ScaleData s{};
    if (!ScaleOf(heap, scale, &s)) return 0;
    const int32 size = DataSize(element);
    const Walk walk = WalkOf(cells, size, transposed);
    if (range->top < 0 || range->top >= walk.ySize || range->bottom < 0 || range->bottom >= walk.ySize) return 0;

    const int64 xSpan = std::llabs(int64(range->left) - range->right) + 1;
    // A range longer than the ring would only meet the same cells again, so each X cell is scanned
    // once: a span of 250 in a ring of 100 counts 100.
    const int32 count = xSpan >= walk.ring ? walk.ring : int32(xSpan);
    const bool backwards = range->left > range->right;
    range->left = Remainder(range->left, walk.ring);
    range->right = Remainder(range->right, walk.ring);
    // The same cells walked forwards: from the first in ring order.
    const int32 start = backwards ? Remainder(range->left - (count - 1), walk.ring) : range->left;
    // Order does not matter for a minimum, so a backward range is scanned forwards in up to two
    // pieces. In a ring of 100, ten cells backwards from 3 start at 94: first covers the 6 cells
    // to the ring's end, and the remaining 4 start at cell 0.
    const int32 first = start + count <= walk.ring ? count : walk.ring - start;

    float64 lo = 0, hi = 0;
    // lo, hi and found are passed to each scan in turn, so they gather the result over all rows
    // and both pieces.
    int16 found = 0;
    const int32 yDir = range->top > range->bottom ? -1 : 1;
    const int32 rows = std::abs(range->top - range->bottom) + 1;
    const int32 logarithmic = s.mapping != 0;
    for (int32 i = 0, y = range->top; i < rows; i++, y += yDir) {
        const uint8 *row = cells.base + int64(y) * walk.yStep;
        FindMinMax(row + int64(start) * walk.xStep, int32(walk.xStep), first, int16(code), &lo, &hi, &found,
                   logarithmic);
        if (first < count) FindMinMax(row, int32(walk.xStep), count - first, int16(code), &lo, &hi, &found, logarithmic);
    }
    // With no usable value found, lo and hi mean nothing and the limits must not be set from them.
    if (!found) return 0;
    int32 moved = 0;
    int32 err = SetScaleLimits(heap, scale, lo, hi, 0, 0, &moved);
    if (changed) *changed = moved;
    // The markers are refitted only if the limits really moved and were set without an error.
    if (moved && !err) err = FitMarkerListToScale(heap, scale);
    return err;
}

// ---- The picture ----

UHandle MakeIntensityPict(UHandle colorTable, int32 depth, const Rect *bounds, UHandle bitmap) {
    int32 n = colorTable && *colorTable && DSGetHandleSize(colorTable) >= 4 ? LoadI32(*colorTable) : 0;
    if (n < 0) n = 0;
    if (n > kIntensityColors) n = kIntensityColors;
    // A handle shorter than its count says is read only as far as it reaches.
    if (colorTable && n && DSGetHandleSize(colorTable) < 4 + 4 * n) n = (DSGetHandleSize(colorTable) - 4) / 4;
    const int32 colourBytes = n ? 8 * n + 2 : 0;
    const int32 width = bounds->right > bounds->left ? bounds->right - bounds->left : 0;
    const int32 height = bounds->bottom > bounds->top ? bounds->bottom - bounds->top : 0;
    const int32 rowBytes = width + (width & 1);
    // Tested in 64 bits before the 32-bit product below is formed, which could otherwise overflow.
    if (34 + colourBytes + int64(rowBytes) * height > kMaxHandleBytes) return nullptr;
    const int32 pixelBytes = rowBytes * height;
    UHandle pict = DSNewHClr(34 + colourBytes + pixelBytes);
    if (!pict) return nullptr;
    uint8 *p = *pict;
    // Numbers are stored byte by byte, high byte first, whatever the byte order of the machine.
    auto put16 = [&p](int32 at, int32 v) {
        p[at] = uint8(v >> 8);
        p[at + 1] = uint8(v);
    };
    auto put32 = [&p](int32 at, int32 v) {
        for (int32 i = 0; i < 4; i++) p[at + i] = uint8(uint32(v) >> (24 - 8 * i));
    };
    put16(4, kPictOpBits);
    // The length leaves out the first 10 bytes. With 256 colours and a 5 by 3 bitmap, 2050 colour
    // bytes and 18 pixel bytes give a length of 2092 in a handle of 2102.
    put32(6, 24 + colourBytes + pixelBytes);
    put32(10, pixelBytes);
    put16(14, bounds->top);
    put16(16, bounds->left);
    put16(18, bounds->bottom);
    put16(20, bounds->right);
    put16(22, depth);
    put32(24, 0);
    put32(28, 0x00FFFFFF);
    // The highest colour index is stored, not the count: 255 for a full table.
    put16(32, n ? n - 1 : 0);
    if (n) {
        put16(34, 0x8000);
        for (int32 i = 0; i < n; i++) {
            const uint32 c = uint32(LoadI32(*colorTable + 4 + 4 * i));
            const int32 at = 36 + 8 * i;
            put16(at, 0);
            // Multiplying by 257 spreads an 8-bit component over 16 bits: 0x80 becomes 0x8080 and
            // 0xFF becomes 0xFFFF.
            put16(at + 2, int32((c >> 16) & 0xFF) * 257);
            put16(at + 4, int32((c >> 8) & 0xFF) * 257);
            put16(at + 6, int32(c & 0xFF) * 257);
        }
    }
    // A bitmap with too few bytes, such as one DrawIntensity has cut to its header, is not copied.
    if (pixelBytes && bitmap && *bitmap && DSGetHandleSize(bitmap) >= kBitmapHeader + pixelBytes)
        std::memcpy(p + 34 + colourBytes, *bitmap + kBitmapHeader, size_t(pixelBytes));
    return pict;
}

int32 DrawIntensity(ObjHeap heap, int32 graph, Rect *clip, int32 erase) {
    if (gPlotBlink) return 0;
    IntensityRec *rec = GraphIntensityRec(heap, graph);
    if (!rec) {
        DBAssert(kDBSource, __LINE__, "intensity graph without its intensity record");
        return 0;
    }
    const Rect bounds = IntensityBounds(*rec);
    UHandle pict = MakeIntensityPict(LoadHandleSlot(&rec->colorTable), 8, &bounds, LoadHandleSlot(&rec->bitmap));
    if (!pict) return kIntensityMemFull;
    ImageID image = 0;
    if (ICreatePict(gCurWind, &bounds, 0, pict, kImagePictCallerData, &image) != mgNoErr || !image) {
        DSDisposeHandle(pict);
        return kIntensityMemFull;
    }

    Rect plot{};
    CalcCRectInfo(heap, graph, &plot);
    DInsetRect(&plot, 1, 1);
    const int32 width = plot.right - plot.left;
    const int32 area = FindPart(heap, graph, kPartContent, 0);
    const DColor fill = area ? DColor(uint32(int32(ObjAt<CosmeticRec>(heap, area)->back))) : kDColorNone;
    Rect own = plot;
    // c refers to the caller's rectangle when there is one, so the changes to c below are seen by
    // the caller.
    Rect &c = clip ? *clip : own;

    const ImageID pixmap = Word(heap, graph, kGraphImageAt);
    // The pixmap is used only when the plot area has a background colour; otherwise the drawing
    // goes to the window under a clip.
    const bool inPixmap = pixmap && fill != kDColorNone;
    IPortSave portSave{};
    WClipSave clipSave{};
    if (inPixmap) IOpen(pixmap, &portSave);
    else WLimitClip(&c, &clipSave);

    const int32 kind = Kind(heap, graph);
    const bool sweep = kind == 101 || kind == 104, strip = kind == 103 || kind == 106;
    // The bounds moved by the strip offset, and back by one plot width when they would start at or
    // past the right edge. In a plot from 0 to 100, a left of 80 with offset 30 gives 110 and is
    // placed at 10.
    auto placed = [&] {
        Rect d = bounds;
        DOffsetRect(&d, Word(heap, graph, kGraphStripOffsetAt), 0);
        if (d.left >= plot.right) DOffsetRect(&d, -width, 0);
        return d;
    };
    auto paint = [&](const Rect &r) {
        DSelectNormPen(fill, gWhiteHint);
        DPaintRect(&r);
    };
    Rect d = placed();
    if (erase) {
        // A full erase starts again without displacement, so the position must be recomputed
        // before the areas beside the picture are painted.
        if (Word(heap, graph, kGraphStripOffsetAt)) {
            SetWord(heap, graph, kGraphStripOffsetAt, 0);
            d = placed();
        }
        if (d.left > c.left) {
            const Rect beside{c.top, c.left, c.bottom, d.left};
            paint(beside);
            PaintGrid(heap, graph, &beside, 1, 0, 0);
        }
        if (d.right < c.right) {
            const Rect beside{c.top, d.right, c.bottom, c.right};
            paint(beside);
            PaintGrid(heap, graph, &beside, 1, 0, 0);
        }
    } else if (sweep || (strip && (uint32(Word(heap, graph, kGraphXGridColorAt)) != kDColorNone ||
                                   uint32(Word(heap, graph, kGraphYGridColorAt)) != kDColorNone))) {
        // Set only after the branch above, so the strips above and below the picture are cleared
        // but the areas to its left and right keep what they show.
        erase = 1;
    }
    // From here on the clip spans just the picture's columns.
    c.left = d.left;
    c.right = d.right;

    // Above and below the picture within the clip.
    auto eraseAround = [&] {
        // c, d and erase are captured by reference, so the same step serves the wrapped copy and
        // the picture itself, each at its current position.
        if (!erase) return;
        if (d.top > c.top) paint(Rect{c.top, c.left, d.top, c.right});
        if (d.bottom < c.bottom) paint(Rect{d.bottom, c.left, c.bottom, c.right});
    };
    const DColorBlock colours{0, 0xFFFFFF, 0, 0xFFFFFF};
    auto gridShifted = [&] {
        // The rectangle goes back to the undisplaced position for PaintGrid, which gets the
        // displacement as its last argument; afterwards c is restored.
        DOffsetRect(&c, bounds.right - d.right, 0);
        PaintGrid(heap, graph, &c, 1, 0, int16(d.right - bounds.right));
        DOffsetRect(&c, d.right - bounds.right, 0);
    };

    // A second copy where a chart's picture crosses the plot area's edge.
    const int32 xScale = FindPart(heap, graph, kPartXScale, 0);
    ScaleData xs{}, saved{};
    const bool haveX = xScale && GetScaleData(heap, ScaleDataRef(heap, xScale), &xs);
    int32 shift = 0;
    float64 span = 0;
    if (strip) {
        // In a plot from 0 to 100, a picture at 60 to 130 gets a copy shifted by -100, whose part
        // from 0 to 30 shows what passed the right edge.
        if (d.right > plot.right) shift = -width;
        else if (d.left < plot.left) shift = width;
    } else if (sweep && haveX && !IsScrolling(heap, graph)) {
        span = std::fabs(xs.max - xs.min);
        // There is a page before only if the window lies at least one span from 0: 100 to 200
        // qualifies, 0 to 100 does not.
        if (xs.min >= span && xs.max >= span) {
            if (d.right >= plot.right) shift = 1 - width;
            else if (d.left <= plot.left) shift = width - 1;
        }
    }
    if (shift) {
        DOffsetRect(&d, shift, 0);
        DOffsetRect(&c, shift, 0);
        eraseAround();
        IDraw(image, &bounds, &d, &colours);
        if (strip) {
            DOffsetRect(&c, bounds.right - d.right, 0);
            PaintGrid(heap, graph, &c, 1, 0, int16(d.right - bounds.right));
            // Undoes the offset above and the copy's shift in one move, since d still holds the
            // shifted position.
            DOffsetRect(&c, d.right - bounds.right - shift, 0);
        } else {
            // The copy shows the page before: its grid is that of the X
            // window one span back, put back exactly afterwards.
            saved = xs;
            xs.min -= span;
            xs.max -= span;
            // The start moves by whole increments, so the grid keeps its phase: span 100 with
            // increment 30 moves it by 90. The guard avoids dividing by a zero or infinite
            // increment.
            if (xs.inc > 0 && std::isfinite(xs.inc)) xs.start -= std::floor(span / xs.inc) * xs.inc;
            const int32 ref = ScaleDataRef(heap, xScale);
            PutScaleData(heap, ref, xs);
            PaintGrid(heap, graph, &c, 1, 0, 0);
            DOffsetRect(&c, -shift, 0);
            ScaleData now{};
            // The record is read again and only min, max and start are put back, so other fields
            // keep whatever they hold after the grid was painted.
            if (GetScaleData(heap, ref, &now)) {
                now.min = saved.min;
                now.max = saved.max;
                now.start = saved.start;
                PutScaleData(heap, ref, now);
            }
        }
        DOffsetRect(&d, -shift, 0);
    }

    // The order matters: background first, then the picture, then the grid on top of it.
    eraseAround();
    IDraw(image, &bounds, &d, &colours);
    gridShifted();

    if (sweep && haveX) {
        // True when growing X values run to the left on the screen, which puts the newest data at
        // the picture's left edge.
        const bool leftward = (xs.pixEnd < xs.pixStart && xs.min < xs.max) ||
                              (xs.pixEnd > xs.pixStart && xs.min > xs.max);
        const int32 x = leftward ? bounds.left - 1 : bounds.right;
        // The red line marks the column just past the newest data; it is left out where it would
        // touch the plot's edge.
        if (plot.left < x && x < plot.right - 1) {
            DSelectNormPen(0xFF0000, gBlackHint);
            DMoveTo(x, c.top);
            DLineTo(x, c.bottom);
        }
    }

    int32 result = 0;
    if (inPixmap) {
        IClose(pixmap, &portSave);
        // Tells the caller that the picture went into the pixmap and not to the window.
        result = kIntensityInPixmap;
    } else {
        WRestoreClip(&clipSave);
    }
    // The image was made on the caller's data, so it is released before the picture handle it was
    // given.
    IRelease(image);
    DSDisposeHandle(pict);

    if (!KeepBitmap()) {
        // The record is looked up again because the drawing in between may have moved it.
        rec = GraphIntensityRec(heap, graph);
        if (UHandle bitmap = rec ? LoadHandleSlot(&rec->bitmap) : nullptr) {
            // Only the pixels are given up: the handle stays in the record with a header of zero
            // rows, and DeciMapIntensity has to fill it again before the next drawing.
            if (DSSetHandleSize(bitmap, kBitmapHeader) == mgNoErr) {
                StoreI32(*bitmap, 0);
                StoreI32(*bitmap + 4, 0);
            }
        }
    }
    return result;
}

}  // extern "C"
