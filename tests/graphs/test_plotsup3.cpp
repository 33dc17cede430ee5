// Intensity graphs on a VI's data space through the layer's registration:
// the colour table in ramp and marker mode, the runs of cells over pixels,
// the bitmap of visible cells (types, transposition, the X ring in both
// directions, merging and spreading, NaN and the limits), the colour
// scale's autoscale, the picture's bytes, and its drawing on the recording
// drawable; the redraw after a colour-scale change, from the kept bitmap or
// as after any scale change, and through the graph's own Doit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "types/objlist.h"
#include "objects/objpath.h"
#include "objects/actionrec.h"
#include "controls/colormenu.h"
#include "controls/paneldraw.h"
#include "controls/slidemouse.h"
#include "exec/panelrecords.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/recorddraw.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/graphsettings.h"
#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/markers.h"
#include "graphs/plotsupp.h"
#include "graphs/plotsup3.h"
#include "graphs/scale.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/qbmemory.h"
#include "graphs/grafattr.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "tests/controls/propvalue.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/allocdefvi.h"
#include "tests/platform/allocfail.h"
#include "tests/graphs/graphsregistered.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/types/typestest.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace allocdeftest;

// A 2-D array handle of d0 × d1 elements of the notation's element type,
// freed with the holder.
class Array2D {
public:
    template <typename T>
    Array2D(const char *elementType, int32 d0, int32 d1, const std::vector<T> &values) {
        const Bytes elt = TD(elementType);
        const int32 head = AlignDatum(elt.data(), 8);
        h_ = DSNewHClr(head + int32(values.size() * sizeof(T)));
        std::memcpy(*h_, &d0, 4);
        std::memcpy(*h_ + 4, &d1, 4);
        if (!values.empty()) std::memcpy(*h_ + head, values.data(), values.size() * sizeof(T));
    }
    ~Array2D() { DSDisposeHandle(h_); }
    Array2D(const Array2D &) = delete;
    Array2D &operator=(const Array2D &) = delete;
    UHandle h() const { return h_; }

private:
    UHandle h_ = nullptr;
};

using Rows = std::vector<std::vector<int32>>;

struct Marker {
    float64 value;
    uint32 colour;
};

class IntensityTest : public ::testing::Test {
protected:
    // An intensity graph of the kind whose data has the type.
    void Make(const char *type, int16 kind = 3) {
        HeapSetShownDS(reinterpret_cast<UHandle>(v.p.heap), v.dsh);
        graph = v.Display(kClassGraph, type);
        ObjField<be16>(v.p.heap, graph, kGraphKindAt) = kind;
        scale = v.p.Part(graph, kClassScale, kPartColourScale);
        xScale = v.p.Part(graph, kClassScale, kPartXScale);
        v.p.Part(graph, kClassScale, kPartYScale);
        area = v.p.Part(graph, kClassCosmetic, kPartContent);
        v.p.SetBounds(area, 10, 100, 110, 300);
        ObjAt<CosmeticRec>(v.p.heap, area)->back = 0xFFFFFF;
        v.p.SetWord(graph, kGraphXGridColorAt, 0x1000000);
        v.p.SetWord(graph, kGraphYGridColorAt, 0x1000000);
        if (kind > 100) v.p.SetWord(graph, kGraphHistoryTypeIDAt, v.Type("{i32, i32, i32, [,]dbl}"));
        ASSERT_EQ(DoAllocDef(v.p.heap, graph), 0);
        ASSERT_NE(Rec(), nullptr);
    }
    IntensityRec *Rec() { return GraphIntensityRec(v.p.heap, graph); }
    // The colour scale's limits, low and high colours and markers.
    void ColourScale(float64 min, float64 max, const std::vector<Marker> &markers = {}, bool stepped = false) {
        const int32 ref = ScaleDataRef(v.p.heap, scale);
        ScaleData s{};
        ASSERT_TRUE(GetScaleData(v.p.heap, ref, &s));
        s.min = min;
        s.max = max;
        s.inc = 1;
        s.lowColor = 0x0000AA;
        s.highColor = 0xAA0000;
        ASSERT_TRUE(PutScaleData(v.p.heap, ref, s));
        UPtr rec = PrivateDataPtr(reinterpret_cast<UHandle>(v.p.heap), ref);
        ASSERT_EQ(ResizeMarkerList(rec, int32(markers.size())), mgNoErr);
        rec = PrivateDataPtr(reinterpret_cast<UHandle>(v.p.heap), ref);
        UHandle list = LoadHandleSlot(rec + kScaleMarkersAt);
        for (size_t i = 0; i < markers.size(); i++) {
            std::memcpy(*list + kScaleMarkersFirstAt + i * kScaleMarkerSize, &markers[i].value, 8);
            std::memcpy(*list + kScaleMarkersFirstAt + i * kScaleMarkerSize + 8, &markers[i].colour, 4);
        }
        uint32 flags = ObjAt(v.p.heap, scale)->flags | kScaleColourScale;
        flags = stepped ? flags | kScaleStepColors : flags & ~kScaleStepColors;
        ObjAt(v.p.heap, scale)->flags = flags;
    }
    ScaleData Scale() {
        ScaleData s{};
        EXPECT_TRUE(GetScaleData(v.p.heap, ScaleDataRef(v.p.heap, scale), &s));
        return s;
    }
    uint32 TableEntry(int32 i) {
        UHandle t = LoadHandleSlot(&Rec()->colorTable);
        uint32 c = 0;
        std::memcpy(&c, *t + 4 + 4 * i, 4);
        return c;
    }
    // Maps the cells of range over bounds (the extent too, unless given)
    // and answers the bitmap's rows, padding bytes left out.
    int32 Map(UHandle data, CellRange *range, Rect bounds, Rows *rows,
              const Rect *extent = nullptr, int32 transposed = 0) {
        UHandle bitmap = LoadHandleSlot(&Rec()->bitmap);
        const int32 err = DeciMapIntensity(v.p.heap, graph, scale, data, range, bitmap, &bounds,
                                           extent ? extent : &bounds, transposed);
        rows->clear();
        if (err) return err;
        bitmap = LoadHandleSlot(&Rec()->bitmap);
        int32 n = 0, rowBytes = 0;
        std::memcpy(&n, *bitmap, 4);
        std::memcpy(&rowBytes, *bitmap + 4, 4);
        EXPECT_EQ(DSGetHandleSize(bitmap), 8 + n * rowBytes);
        const int32 width = bounds.right - bounds.left;
        EXPECT_EQ(rowBytes, width + width % 2);
        for (int32 r = 0; r < n; r++) {
            std::vector<int32> row;
            for (int32 x = 0; x < width; x++) row.push_back((*bitmap)[8 + r * rowBytes + x]);
            rows->push_back(row);
        }
        return 0;
    }

public:
    int32 MapFor(UHandle data, CellRange *range, Rect bounds, Rows *rows) { return Map(data, range, bounds, rows); }

protected:
    GraphsRegistered registered;
    AllocDefVI v;
    int32 graph = 0, scale = 0, xScale = 0, area = 0;
};

constexpr float64 kNaN = std::numeric_limits<float64>::quiet_NaN();

// ---- Colour table ----

// Ramp mode: 256 entries, the low colour first and the high colour last;
// between them the ramp's colours of 254 values from the lower limit one
// step apart (a blue ramp of one unit per value here), so that the last
// ramp entry is the colour of lower + 253 steps. A second build replaces
// the table without leaving the first behind.
TEST_F(IntensityTest, RampTableRunsFromTheLowerLimitInEqualSteps) {
    Make("[,]dbl");
    ColourScale(254, 0, {{0, 0x000000}, {254, 0x0000FE}});
    ASSERT_EQ(BuildColorTable(v.p.heap, graph), 0);
    UHandle first = LoadHandleSlot(&Rec()->colorTable);
    ASSERT_EQ(DSGetHandleSize(first), 1028);
    int32 count = 0;
    std::memcpy(&count, *first, 4);
    EXPECT_EQ(count, 256);
    const std::pair<int32, uint32> want[] = {{0, 0x0000AA},   {1, 0x000000},   {2, 0x000001},
                                             {128, 0x00007F}, {254, 0x0000FD}, {255, 0xAA0000}};
    for (auto [i, c] : want) EXPECT_EQ(TableEntry(i), c) << i;

    const LiveHandleCounts before = CountLiveHandles();
    ASSERT_EQ(BuildColorTable(v.p.heap, graph), 0);
    EXPECT_EQ(CountLiveHandles(), before);
    EXPECT_EQ(TableEntry(2), 0x000001u);
}

// The colour-scale properties of an intensity graph keep its table: the
// out-of-range colours are its first and last entries (24 bits), and new
// markers rebuild it from the new limits.
TEST_F(IntensityTest, ColourScalePropertiesKeepTheTable) {
    Make("[,]dbl");
    ColourScale(0, 100, {{0, 0x0000FF}, {100, 0xFF0000}});
    ASSERT_EQ(BuildColorTable(v.p.heap, graph), 0);
    PropValue high("u32");
    high.Put<uint32>(0, 0xFF00FF00);
    AttrParams w = high.Block(0);
    EXPECT_EQ(WriteColorScaleInfo(v.p.heap, graph, kPartColourScale, 0, kColorScaleInfoHighColor, &w), 0);
    EXPECT_EQ(TableEntry(255), 0x00FF00u);
    EXPECT_EQ(Scale().highColor, 0x00FF00u);
    PropValue low("u32");
    AttrParams r = low.Block(1);
    EXPECT_EQ(ReadColorScaleInfo(v.p.heap, graph, kPartColourScale, 0, kColorScaleInfoLowColor, &r), 0);
    EXPECT_EQ(low.At<uint32>(0), 0x0000AAu);

    PropValue markers("[]{dbl, u32}");
    const Bytes elt = TD("{dbl, u32}");
    const int32 first = AlignDatum(elt.data(), 4), one = 1;
    const float64 at = 50;
    const uint32 colour = 0x123456;
    UHandle h = DSNewHClr(first + DataSize(elt.data()));
    std::memcpy(*h, &one, 4);
    std::memcpy(*h + first, &at, 8);
    std::memcpy(*h + first + 8, &colour, 4);
    StoreHandleSlot(markers.Data(), h);
    AttrParams m = markers.Block(0);
    EXPECT_EQ(WriteColorScaleInfo(v.p.heap, graph, kPartColourScale, 0, kColorScaleInfoMarkers, &m), 0);
    EXPECT_EQ(Scale().min, 50);
    EXPECT_EQ(Scale().max, 100);
    EXPECT_EQ(TableEntry(1), 0x123456u);
    EXPECT_EQ(TableEntry(255), 0x00FF00u);
}

// Marker mode: the markers' colours in list order from index 1, the rest
// cleared; and a table that cannot be made leaves the old one in place.
TEST_F(IntensityTest, MarkerTableHoldsTheMarkersColoursAndSurvivesAFailedBuild) {
    Make("[,]dbl");
    ColourScale(0, 20, {{0, 0x110000}, {10, 0x220000}, {20, 0x330000}}, true);
    ASSERT_EQ(BuildColorTable(v.p.heap, graph), 0);
    const std::pair<int32, uint32> want[] = {{0, 0x0000AA}, {1, 0x110000}, {2, 0x220000},
                                             {3, 0x330000}, {4, 0},        {255, 0xAA0000}};
    for (auto [i, c] : want) EXPECT_EQ(TableEntry(i), c) << i;

    UHandle kept = LoadHandleSlot(&Rec()->colorTable);
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(BuildColorTable(v.p.heap, graph), kIntensityMemFull);
    MMInjectAllocFailure(0, 0);
    EXPECT_EQ(LoadHandleSlot(&Rec()->colorTable), kept);
    EXPECT_EQ(TableEntry(2), 0x220000u);
}

// The count of leading markers not above a value, stopping at an unordered
// comparison, modulo 256.
TEST_F(IntensityTest, MarkerIndexCountsTheMarkersNotAboveTheValue) {
    Make("[,]dbl");
    ColourScale(-5, 30, {{0, 1}, {10, 2}, {20, 3}}, true);
    const ScaleData s = Scale();
    const std::pair<float64, int32> cases[] = {{5, 1}, {10, 2}, {-1, 0}, {25, 3}, {20, 3}, {kNaN, 0}};
    for (auto [value, index] : cases) EXPECT_EQ(MarkerIndexOf(value, &s), index) << value;

    std::vector<Marker> many;
    for (int32 i = 0; i < 300; i++) many.push_back({float64(i), 0});
    ColourScale(0, 300, many, true);
    const ScaleData wide = Scale();
    EXPECT_EQ(MarkerIndexOf(299, &wide), 300 - 256);
}

// ---- Runs ----

struct RunCase {
    const char *what;
    int32 cells, pixStart, pixEnd, extStart, extEnd;
    int32 merging;
    std::vector<int32> runs;
};

TEST(IntensityRuns, CellsMergeOrSpreadOverThePixels) {
    const RunCase cases[] = {
        {"3 cells spread over 10 pixels", 3, 0, 10, 0, 10, 0, {3, 4, 3}},
        {"a first cell rounding to no pixel is passed over", 4, 2, 10, 0, 10, 0, {0, 3, 3, 2}},
        {"an extent wider than the bounds", 4, 0, 5, -5, 5, 0, {0, 0, 2, 3}},
        {"cells beyond the bounds' end get none", 4, 0, 5, 0, 10, 0, {2, 3, 0, 0}},
        {"7 cells merged onto 3 pixels", 7, 0, 3, 0, 3, 1, {2, 3, 2}},
        {"1000 cells on 100 pixels: 10 each", 1000, 0, 100, 0, 100, 1, std::vector<int32>(100, 10)},
        {"more cells on a pixel than 16 bits count", 200000, 0, 2, 0, 2, 1, {100000, 100000}},
        {"no cells", 0, 0, 10, 0, 10, 0, {}},
    };
    for (const RunCase &c : cases) {
        SCOPED_TRACE(c.what);
        int32 merging = -1;
        int32 *table = MakeRunTable(c.cells, c.pixStart, c.pixEnd, c.extStart, c.extEnd, &merging);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(merging, c.merging);
        EXPECT_EQ(std::vector<int32>(table, table + c.runs.size()), c.runs);
        DisposeRunTable(table);
    }
}

// ---- The bitmap ----

// A 3 × 5 array (element (a, b) = 5a + b) on limits 0..253, where a value v
// takes index v + 1: without transposition the first index runs along X,
// transposed along Y; one pixel per cell, odd widths padded.
TEST_F(IntensityTest, BitmapShowsTheCellsPlainAndTransposed) {
    std::vector<float64> cells;
    for (int32 i = 0; i < 15; i++) cells.push_back(i);
    {
        Make("[,]dbl");
        ColourScale(0, 253);
        Array2D data("dbl", 3, 5, cells);
        CellRange range{0, 0, 4, 2};
        Rows rows;
        ASSERT_EQ(Map(data.h(), &range, Rect{0, 0, 5, 3}, &rows), 0);
        EXPECT_EQ(rows, (Rows{{1, 6, 11}, {2, 7, 12}, {3, 8, 13}, {4, 9, 14}, {5, 10, 15}}));
    }
    {
        CellRange range{0, 0, 2, 4};
        Array2D data("dbl", 3, 5, cells);
        Rows rows;
        ASSERT_EQ(Map(data.h(), &range, Rect{0, 0, 3, 5}, &rows, nullptr, 1), 0);
        EXPECT_EQ(rows, (Rows{{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}}));
    }
    // Rows from the bottom up.
    CellRange up{2, 0, 0, 4};
    Array2D data("dbl", 3, 5, cells);
    Rows rows;
    ASSERT_EQ(Map(data.h(), &up, Rect{0, 0, 3, 5}, &rows, nullptr, 1), 0);
    EXPECT_EQ(rows, (Rows{{11, 12, 13, 14, 15}, {6, 7, 8, 9, 10}, {1, 2, 3, 4, 5}}));
}

// The X indices wrap around the ring of columns: direction and count from
// the indices as given, the positions from their remainders, which replace
// them in the caller's record.
TEST_F(IntensityTest, RingColumnsShowForwardsAndBackwards) {
    Make("[,]dbl");
    ColourScale(0, 253);
    Array2D data("dbl", 5, 1, std::vector<float64>{10, 11, 12, 13, 14});
    struct Case {
        CellRange range;
        std::vector<int32> row;
        int32 left, right;
    } cases[] = {
        {{0, 2, 0, 6}, {13, 14, 15, 11, 12}, 2, 1},
        {{0, 6, 0, 2}, {12, 11, 15, 14, 13}, 1, 2},
        {{0, 12, 0, 10}, {13, 12, 11}, 2, 0},
    };
    for (Case &c : cases) {
        Rows rows;
        const int16 width = int16(c.row.size());
        ASSERT_EQ(Map(data.h(), &c.range, Rect{0, 0, 1, width}, &rows), 0);
        EXPECT_EQ(rows, Rows{c.row});
        EXPECT_EQ(c.range.left, c.left);
        EXPECT_EQ(c.range.right, c.right);
    }
}

// Spreading repeats a cell over its pixels, in both directions; merging
// shows the largest value of the cells on a pixel. A NaN loses to any
// number after it in its block, as it does to any before it; a block of
// NaNs alone is a NaN, which takes the high colour's index.
TEST_F(IntensityTest, BlocksShowTheirLargestValueAndSpreadCellsRepeat) {
    Make("[,]dbl");
    ColourScale(0, 253);
    {
        Array2D data("dbl", 3, 2, std::vector<float64>{0, 1, 10, 11, 20, 21});
        CellRange range{0, 0, 1, 2};
        Rows rows;
        ASSERT_EQ(Map(data.h(), &range, Rect{0, 0, 3, 10}, &rows), 0);
        const std::vector<int32> top{1, 1, 1, 11, 11, 11, 11, 21, 21, 21};
        const std::vector<int32> bottom{2, 2, 2, 12, 12, 12, 12, 22, 22, 22};
        EXPECT_EQ(rows, (Rows{top, top, bottom}));
    }
    {
        Array2D data("dbl", 8, 1, std::vector<float64>{kNaN, 5, 7, kNaN, kNaN, kNaN, 3, 9});
        CellRange range{0, 0, 0, 7};
        Rows rows;
        ASSERT_EQ(Map(data.h(), &range, Rect{0, 0, 1, 4}, &rows), 0);
        EXPECT_EQ(rows, (Rows{{6, 8, 255, 10}}));
    }
    {
        // Two rows merged onto one pixel row: the largest of each 2 × 2.
        Array2D data("dbl", 2, 2, std::vector<float64>{4, 1, 2, 3});
        CellRange range{0, 0, 1, 1};
        Rows rows;
        ASSERT_EQ(Map(data.h(), &range, Rect{0, 0, 1, 1}, &rows), 0);
        EXPECT_EQ(rows, (Rows{{5}}));
    }
}

template <typename... T>
std::vector<uint8> BytesOf(T... values) {
    std::vector<uint8> out;
    auto put = [&out](auto v) {
        const auto *p = reinterpret_cast<const uint8 *>(&v);
        out.insert(out.end(), p, p + sizeof v);
    };
    (put(values), ...);
    return out;
}

// Four cells of the type in a row, mapped one pixel each.
Rows MapRow(IntensityTest &t, const char *type, const std::vector<uint8> &bytes) {
    Array2D data(type, 4, 1, bytes);
    CellRange range{0, 0, 0, 3};
    Rows rows;
    EXPECT_EQ(t.MapFor(data.h(), &range, Rect{0, 0, 1, 4}, &rows), 0);
    return rows;
}

// Each element type on limits 0..253, where a value v takes index v + 1:
// below the lower limit 0, above the upper 255, NaN 255.
TEST_F(IntensityTest, EachElementTypeTakesItsIndex) {
    struct Case {
        const char *type;
        std::vector<uint8> bytes;
        std::vector<int32> row;
    };
    const Case cases[] = {
        {"i8", BytesOf(int8(-1), int8(0), int8(1), int8(127)), {0, 1, 2, 128}},
        {"i16", BytesOf(int16(-1), int16(0), int16(253), int16(254)), {0, 1, 254, 255}},
        {"i32", BytesOf(int32(0), int32(100), int32(253), int32(-5)), {1, 101, 254, 0}},
        {"u8", BytesOf(uint8(0), uint8(2), uint8(253), uint8(255)), {1, 3, 254, 255}},
        {"u16", BytesOf(uint16(0), uint16(7), uint16(253), uint16(60000)), {1, 8, 254, 255}},
        {"u32", BytesOf(uint32(0), uint32(50), uint32(253), uint32(4000000000u)), {1, 51, 254, 255}},
        {"sgl", BytesOf(0.4f, 1.6f, 252.6f, -0.1f), {1, 3, 254, 0}},
        {"dbl", BytesOf(0.4, 100.4, 252.6, 253.1), {1, 101, 254, 255}},
        {"ext", BytesOf(__float128(0.4), __float128(10.4), __float128(252.6), __float128(kNaN)), {1, 11, 254, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Make(("[,]" + std::string(c.type)).c_str());
        ColourScale(0, 253);
        EXPECT_EQ(MapRow(*this, c.type, c.bytes), Rows{c.row});
    }
}

// Integers are tested against the limits rounded (0 and 11 for 0.4 ..
// 10.6) while the index comes from the exact limits: 0 and 11 lie between
// a limit and its rounded value and keep to 1 and 254 rather than wrapping
// round from outside 1..254.
TEST_F(IntensityTest, IntegersBetweenALimitAndItsRoundedValueKeepInsideTheRamp) {
    Make("[,]i32");
    ColourScale(0.4, 10.6);
    EXPECT_EQ(MapRow(*this, "i32", BytesOf(int32(0), int32(5), int32(11), int32(12))), (Rows{{1, 115, 254, 255}}));
    EXPECT_EQ(MapRow(*this, "i32", BytesOf(int32(-1), int32(1), int32(10), int32(11))), (Rows{{0, 16, 239, 254}}));
}

// Marker mode: the index of the markers not above the value, 0 below the
// first marker and for a NaN.
TEST_F(IntensityTest, MarkerModeIndexesByMarker) {
    Make("[,]dbl");
    ColourScale(-5, 30, {{0, 1}, {10, 2}, {20, 3}}, true);
    EXPECT_EQ(MapRow(*this, "dbl", BytesOf(5.0, 10.0, -1.0, kNaN)), (Rows{{1, 2, 0, 0}}));
}

// What cannot be mapped: no bitmap handle (16), a bitmap that cannot grow
// or would pass the largest size (16, its header kept), data shorter than its sizes, an empty array, rows
// outside the array and a type that is no number (the bitmap sized, no
// pixel written).
TEST_F(IntensityTest, BadInputMapsNothing) {
    Make("[,]dbl");
    ColourScale(0, 253);
    Array2D data("dbl", 2, 2, std::vector<float64>{1, 2, 3, 4});
    CellRange range{0, 0, 1, 1};
    Rect bounds{0, 0, 2, 2};
    EXPECT_EQ(DeciMapIntensity(v.p.heap, graph, scale, data.h(), &range, nullptr, &bounds, &bounds, 0),
              kIntensityMemFull);

    UHandle bitmap = LoadHandleSlot(&Rec()->bitmap);
    ASSERT_NE(bitmap, nullptr);
    const int32 before = DSGetHandleSize(bitmap);
    Rect big{0, 0, 100, 100};
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(DeciMapIntensity(v.p.heap, graph, scale, data.h(), &range, bitmap, &big, &big, 0), kIntensityMemFull);
    MMInjectAllocFailure(0, 0);
    EXPECT_EQ(DSGetHandleSize(bitmap), before);
    // Bounds over the whole coordinate space: more than a size word holds.
    Rect all{-32768, -32768, 32767, 32767};
    EXPECT_EQ(DeciMapIntensity(v.p.heap, graph, scale, data.h(), &range, bitmap, &all, &all, 0), kIntensityMemFull);
    EXPECT_EQ(DSGetHandleSize(bitmap), before);
    EXPECT_EQ(MakeIntensityPict(LoadHandleSlot(&Rec()->colorTable), 8, &all, bitmap), nullptr);

    Array2D shortData("dbl", 9, 9, std::vector<float64>{1, 2});
    Array2D empty("dbl", 0, 4, std::vector<float64>{});
    CellRange outside{0, 0, 5, 1};
    struct Case {
        const char *what;
        UHandle data;
        CellRange range;
    } cases[] = {{"short", shortData.h(), range}, {"empty", empty.h(), range}, {"rows outside", data.h(), outside}};
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rows rows;
        ASSERT_EQ(Map(c.data, &c.range, bounds, &rows), 0);
        EXPECT_EQ(rows, (Rows{{0, 0}, {0, 0}}));
    }
}

// ---- Autoscaling the colour scale ----

// The limits become the extremes of the cells shown, walked around the ring
// either way; the markers follow a change; a second scan of the same cells
// changes nothing. A logarithmic colour scale counts only values above 0;
// an empty array changes nothing.
TEST_F(IntensityTest, AutoscaleTakesTheExtremesOfTheCellsShown) {
    Make("[,]dbl");
    // Column a, row b holds 10a + b.
    std::vector<float64> cells;
    for (int32 a = 0; a < 5; a++)
        for (int32 b = 0; b < 2; b++) cells.push_back(10 * a + b);
    Array2D data("dbl", 5, 2, cells);
    struct Case {
        const char *what;
        CellRange range;
        float64 fromMax;  // the limits before: 0 .. fromMax
        int32 mapping;
        float64 min, max;
        int32 left, right;
    } cases[] = {
        {"around the ring's end", {0, 3, 1, 5}, 253, 0, 0, 41, 3, 0},
        {"backwards over the end, one row", {1, 6, 1, 3}, 253, 0, 1, 41, 1, 3},
        {"more columns than the ring", {0, 2, 0, 13}, 253, 0, 0, 40, 2, 3},
        {"the limits already fit", {0, 2, 0, 13}, 40, 0, 0, 40, 2, 3},
        {"logarithmic: above 0 only", {0, 0, 0, 1}, 253, 1, 10, 10, 0, 1},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        ColourScale(0, c.fromMax, {{0, 0x000000}, {c.fromMax, 0xFFFFFF}});
        ScaleData s = Scale();
        s.mapping = c.mapping;
        ASSERT_TRUE(PutScaleData(v.p.heap, ScaleDataRef(v.p.heap, scale), s));
        const ScaleData before = Scale();
        int32 changed = -1;
        ASSERT_EQ(FindIntensityMinMax(v.p.heap, graph, data.h(), &c.range, 0, &changed), 0);
        const ScaleData after = Scale();
        if (c.min == c.max) {
            EXPECT_LT(after.min, c.min);
            EXPECT_GT(after.max, c.max);
        } else {
            EXPECT_EQ(after.min, c.min);
            EXPECT_EQ(after.max, c.max);
        }
        EXPECT_EQ(changed, before.min != after.min || before.max != after.max);
        EXPECT_EQ(c.range.left, c.left);
        EXPECT_EQ(c.range.right, c.right);
        if (changed) {
            UPtr rec = PrivateDataPtr(reinterpret_cast<UHandle>(v.p.heap), ScaleDataRef(v.p.heap, scale));
            const ScaleData *sd = reinterpret_cast<const ScaleData *>(rec);
            EXPECT_EQ(MarkerIndexOf(after.max, sd), 2) << "the last marker moved onto the new upper limit";
        }
    }

    Array2D empty("dbl", 0, 2, std::vector<float64>{});
    ColourScale(0, 253);
    CellRange range{0, 0, 1, 0};
    int32 changed = -1;
    EXPECT_EQ(FindIntensityMinMax(v.p.heap, graph, empty.h(), &range, 0, &changed), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Scale().max, 253);
}

// ---- The picture ----

std::vector<uint8> HandleBytes(UHandle h) { return std::vector<uint8>(*h, *h + DSGetHandleSize(h)); }

// One DrawBits record, big-endian, its byte count left at 0: two colours
// (each component doubled into 16 bits) and an odd width whose rows carry
// their padding byte as the bitmap holds it; without colours the pixels
// follow the colour count at once.
TEST(IntensityPict, TheRecordsBytes) {
    UHandle table = DSNewHandle(12);
    const int32 tableWords[] = {2, 0x123456, 0xFF0080};
    std::memcpy(*table, tableWords, 12);
    UHandle bitmap = DSNewHandle(16);
    const int32 header[] = {2, 4};
    std::memcpy(*bitmap, header, 8);
    const uint8 pixels[] = {1, 2, 3, 9, 4, 5, 6, 9};
    std::memcpy(*bitmap + 8, pixels, 8);
    const Rect bounds{1, 2, 3, 5};
    UHandle pict = MakeIntensityPict(table, 8, &bounds, bitmap);
    ASSERT_NE(pict, nullptr);
    const std::vector<uint8> want = {
        0x00, 0x00, 0x00, 0x00,                          // byte count
        0x00, 0x1D,                                      // DrawBits
        0x00, 0x00, 0x00, 0x32,                          // payload 24 + 18 + 8
        0x00, 0x00, 0x00, 0x08,                          // pixel bytes
        0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x05,  // bounds
        0x00, 0x08,                                      // depth
        0x00, 0x00, 0x00, 0x00,                          // foreground
        0x00, 0xFF, 0xFF, 0xFF,                          // background
        0x00, 0x01,                                      // colours - 1
        0x80, 0x00,                                      // colour flags
        0x00, 0x00, 0x12, 0x12, 0x34, 0x34, 0x56, 0x56,  // colour 0
        0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80,  // colour 1
        0x01, 0x02, 0x03, 0x09, 0x04, 0x05, 0x06, 0x09,  // rows
    };
    EXPECT_EQ(HandleBytes(pict), want);
    DSDisposeHandle(pict);

    const int32 none = 0;
    std::memcpy(*table, &none, 4);
    const int32 oneByOne[] = {1, 2};
    std::memcpy(*bitmap, oneByOne, 8);
    (*bitmap)[8] = 7;
    (*bitmap)[9] = 0;
    const Rect dot{0, 0, 1, 1};
    pict = MakeIntensityPict(table, 8, &dot, bitmap);
    ASSERT_NE(pict, nullptr);
    const std::vector<uint8> bare = {0, 0, 0, 0, 0x00, 0x1D, 0, 0, 0, 0x1A, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 1, 0, 1,
                                     0, 8, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 7, 0};
    EXPECT_EQ(HandleBytes(pict), bare);
    DSDisposeHandle(pict);

    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(MakeIntensityPict(table, 8, &bounds, bitmap), nullptr);
    MMInjectAllocFailure(0, 0);
    DSDisposeHandle(table);
    DSDisposeHandle(bitmap);
}

// ---- Drawing the picture ----

// An intensity graph or chart whose plot area is {10, 100, 110, 300} (its
// inside 101..299, 198 wide), with a 40 × 30 picture at bounds, drawn on
// the recording drawable.
class IntensityDraw : public IntensityTest {
protected:
    struct Images {
        Images() { IInit(16); }
        ~Images() { IFinish(); }
    } images;
    void Draw(int16 kind, Rect bounds, float64 xMin = 0, float64 xMax = 100, bool leftward = false) {
        Make("[,]dbl", kind);
        ColourScale(0, 253);
        ASSERT_EQ(BuildColorTable(v.p.heap, graph), 0);
        ScaleData x{};
        const int32 ref = ScaleDataRef(v.p.heap, xScale);
        ASSERT_TRUE(GetScaleData(v.p.heap, ref, &x));
        x.min = xMin;
        x.max = xMax;
        x.start = xMin;
        x.inc = 10;
        x.pixStart = leftward ? 299 : 101;
        x.pixEnd = leftward ? 101 : 299;
        ASSERT_TRUE(PutScaleData(v.p.heap, ref, x));
        SetIntensityBounds(Rec(), bounds);
        UHandle bitmap = LoadHandleSlot(&Rec()->bitmap);
        const int32 width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
        ASSERT_EQ(DSSetHSzClr(bitmap, 8 + width * height), mgNoErr);
        std::memcpy(*bitmap, &height, 4);
        std::memcpy(*bitmap + 4, &width, 4);
        static const uint8 kTitle[] = {9, 'i', 'n', 't', 'e', 'n', 's', 'i', 't', 'y'};
        window_.emplace(kTitle);
    }
    void TearDown() override { window_.reset(); }
    // The calls of the drawing, each as its slot's name and arguments; the
    // picture's id is left out of DrawImage and its colour block.
    std::vector<std::string> Drawn(const DrawRecorder &d) {
        std::vector<std::string> out;
        for (const DrawCall &c : d.Calls()) {
            std::string line = QBDrawableSlotName(c.op);
            if (c.op != kQBDPaintRect && c.op != kQBDDrawImage && c.op != kQBDMoveTo && c.op != kQBDLineTo &&
                c.op != kQBDSelectNormPen)
                continue;
            const size_t from = c.op == kQBDDrawImage ? 1 : 0, to = c.op == kQBDDrawImage ? 9 : c.args.size();
            for (size_t i = from; i < to && i < c.args.size(); i++) line += " " + std::to_string(c.args[i]);
            out.push_back(line);
        }
        return out;
    }

    std::optional<RecordingWindow> window_;
};

using Lines = std::vector<std::string>;

// Where the picture goes and what is erased around it, by kind, strip
// offset and erase flag; the caller's clip narrowed to the picture's
// columns.
TEST_F(IntensityDraw, ThePictureItsCopiesAndTheErasedMargins) {
    struct Case {
        const char *what;
        int16 kind;
        Rect bounds;
        int32 stripOffset, erase;
        Lines want;
        int32 offsetAfter;
    } cases[] = {
        {"a graph erasing beside and above and below",
         3, Rect{20, 110, 50, 150}, 0, 1,
         {"SelectNormPen 16777215 16777215", "PaintRect 11 101 109 110", "SelectNormPen 16777215 16777215",
          "PaintRect 11 150 109 299", "SelectNormPen 16777215 16777215", "PaintRect 11 110 20 150",
          "SelectNormPen 16777215 16777215", "PaintRect 50 110 109 150", "DrawImage 20 110 50 150 20 110 50 150"},
         0},
        {"a graph without erasing", 3, Rect{20, 110, 50, 150}, 0, 0, {"DrawImage 20 110 50 150 20 110 50 150"}, 0},
        {"a strip chart past the right edge: a copy one width left",
         106, Rect{20, 110, 50, 150}, 160, 0,
         {"DrawImage 20 110 50 150 20 72 50 112", "DrawImage 20 110 50 150 20 270 50 310"}, 160},
        {"a strip chart's offset past the edge: one width further left",
         106, Rect{20, 110, 50, 150}, 190, 0, {"DrawImage 20 110 50 150 20 102 50 142"}, 190},
        {"erasing resets the strip offset", 106, Rect{20, 110, 50, 150}, 190, 1,
         {"SelectNormPen 16777215 16777215", "PaintRect 11 101 109 110", "SelectNormPen 16777215 16777215",
          "PaintRect 11 150 109 299", "SelectNormPen 16777215 16777215", "PaintRect 11 110 20 150",
          "SelectNormPen 16777215 16777215", "PaintRect 50 110 109 150", "DrawImage 20 110 50 150 20 110 50 150"},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Draw(c.kind, c.bounds);
        v.p.SetWord(graph, kGraphStripOffsetAt, c.stripOffset);
        DrawRecorder d;
        EXPECT_EQ(DrawIntensity(v.p.heap, graph, nullptr, c.erase), 0);
        EXPECT_EQ(Drawn(d), c.want);
        EXPECT_EQ(v.p.Word(graph, kGraphStripOffsetAt), c.offsetAfter);
        window_.reset();
    }

    Draw(3, Rect{20, 110, 50, 150});
    Rect clip{0, 0, 200, 400};
    DrawRecorder d;
    EXPECT_EQ(DrawIntensity(v.p.heap, graph, &clip, 0), 0);
    EXPECT_EQ(clip, (Rect{0, 110, 200, 150}));
}

// Sweep mode: the red line at the newest edge, left out where it would fall
// on the plot area's left edge; a second copy one width less a pixel away
// when both X limits are at least their span, its grid drawn for the page
// before, and the X scale back as it was afterwards.
TEST_F(IntensityDraw, SweepChartsDrawTheirLineAndThePageBefore) {
    Draw(104, Rect{20, 110, 50, 150});
    {
        DrawRecorder d;
        EXPECT_EQ(DrawIntensity(v.p.heap, graph, nullptr, 0), 0);
        EXPECT_EQ(Drawn(d), (Lines{"SelectNormPen 16777215 16777215", "PaintRect 11 110 20 150",
                                   "SelectNormPen 16777215 16777215", "PaintRect 50 110 109 150",
                                   "DrawImage 20 110 50 150 20 110 50 150", "SelectNormPen 16711680 0",
                                   "MoveTo 150 11", "LineTo 150 109"}));
    }
    window_.reset();
    Draw(104, Rect{20, 101, 50, 141}, 200, 300, true);
    DrawRecorder d;
    EXPECT_EQ(DrawIntensity(v.p.heap, graph, nullptr, 0), 0);
    const Lines drawn = Drawn(d);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "DrawImage 20 101 50 141 20 298 50 338"), 1) << "the copy";
    EXPECT_EQ(drawn.back(), "DrawImage 20 101 50 141 20 101 50 141") << "no line on the left edge";
    ScaleData x{};
    ASSERT_TRUE(GetScaleData(v.p.heap, ScaleDataRef(v.p.heap, xScale), &x));
    EXPECT_EQ(x.min, 200);
    EXPECT_EQ(x.max, 300);
    EXPECT_EQ(x.start, 200);
}

// ---- A colour scale showing its owner's table ----

// The colour scale of an intensity graph whose table was set directly
// (kScaleColorTable): 0 at row 264 up to 254 at row 10, one row a unit; its
// band inside {9, 400, 265, 420}, the out-of-range boxes above and below
// it. The scale's own colours are 0x0000AA below and 0xAA0000 above the
// range; the table's are 0x00FF00 below, 0xFF00FF above, and entry k (1 to
// 254) k × 0x100.
class ColourScaleTable : public IntensityDraw {
protected:
    void SetUp() override {
        Make("[,]dbl");
        v.p.SetBounds(scale, 0, 400, 274, 420);
        band = v.p.Part(scale, kClassCosmetic, kPartScaleRamp);
        v.p.SetBounds(band, 9, 400, 265, 420);
        ObjAt<CosmeticRec>(v.p.heap, band)->fore = 0x000000;
        high = v.p.Part(scale, kClassCosmetic, kPartRampLow);
        v.p.SetBounds(high, 0, 400, 9, 420);
        low = v.p.Part(scale, kClassCosmetic, kPartRampHigh);
        v.p.SetBounds(low, 265, 400, 274, 420);
        ColourScale(0, 254, {{0, 0x000000}, {100, 0x000064}, {254, 0x0000FE}});
        const int32 ref = ScaleDataRef(v.p.heap, scale);
        ScaleData s{};
        ASSERT_TRUE(GetScaleData(v.p.heap, ref, &s));
        s.pixStart = 264;
        s.pixEnd = 10;
        ASSERT_TRUE(PutScaleData(v.p.heap, ref, s));
        ASSERT_EQ(BuildColorTable(v.p.heap, graph), 0);
        UHandle table = LoadHandleSlot(&Rec()->colorTable);
        for (uint32 k = 0; k < 256; k++) {
            const uint32 c = k == 0 ? 0x00FF00 : k == 255 ? 0xFF00FF : k * 0x100;
            std::memcpy(*table + 4 + 4 * k, &c, 4);
        }
        ObjAt(v.p.heap, scale)->flags = ObjAt(v.p.heap, scale)->flags | kScaleColorTable;
        static const uint8 kTitle[] = {5, 'r', 'a', 'm', 'p', 's'};
        window_.emplace(kTitle);
    }
    uint32 BoxColour(int32 box) {
        const void *at = oDataPtr(v.p.heap, scale, box, 0, nullptr);
        return at ? *static_cast<const uint32 *>(at) : 0xDEADu;
    }
    // The colour each row inside the band was painted last, from the
    // recorded pens and rectangles; rows never painted are left out.
    static std::map<int32, int64> Rows(const DrawRecorder &d) {
        std::map<int32, int64> rows;
        int64 pen = -1;
        for (const DrawCall &c : d.Calls()) {
            if (c.op == kQBDSelectNormPen) pen = c.args[0];
            if (c.op != kQBDPaintRect || c.args[1] != 401 || c.args[3] != 419) continue;
            for (int64 row = c.args[0]; row < c.args[2]; row++) rows[int32(row)] = pen;
        }
        return rows;
    }

    int32 band = 0, low = 0, high = 0;
};

// The boxes show the table's colours beyond the range (the top box, at the
// smaller pixel, what lies above the maximum), and the record's own once
// the flag is off.
TEST_F(ColourScaleTable, TheBoxesShowTheTablesEnds) {
    EXPECT_EQ(BoxColour(high), 0xFF00FFu);
    EXPECT_EQ(BoxColour(low), 0x00FF00u);
    ObjAt(v.p.heap, scale)->flags = ObjAt(v.p.heap, scale)->flags & ~kScaleColorTable;
    EXPECT_EQ(BoxColour(high), 0xAA0000u);
    EXPECT_EQ(BoxColour(low), 0x0000AAu);
}

// Ramp mode: 254 steps of one unit from 0; step k (from k to k + 1, row
// 263 - k) in table entry k + 1. The scale drawn whole paints its band so.
TEST_F(ColourScaleTable, TheBandIsPaintedFromTheTableInSteps) {
    DrawRecorder d;
    oDraw(v.p.heap, scale, nullptr, 0, kDrawNormal);
    const std::map<int32, int64> rows = Rows(d);
    ASSERT_EQ(rows.size(), 254u);
    EXPECT_EQ(rows.begin()->first, 10);
    EXPECT_EQ(rows.at(10), 0x00FE00);
    EXPECT_EQ(rows.at(263), 0x000100);
    EXPECT_EQ(rows.at(137), 0x007F00);
    for (const auto &[row, colour] : rows) EXPECT_EQ(colour, int64(264 - row) * 0x100) << row;
}

// Marker mode (markers 0, 100, 254): a row whose value lies above one
// marker shows entry 1, above two entry 2; nothing in the scale's own
// colours.
TEST_F(ColourScaleTable, MarkerModeBandTakesTheEntryOfTheMarkersBelow) {
    ObjAt(v.p.heap, scale)->flags = ObjAt(v.p.heap, scale)->flags | kScaleStepColors;
    DrawRecorder d;
    EXPECT_EQ(DrawRamp(v.p.heap, scale, band), 1);
    const std::map<int32, int64> rows = Rows(d);
    ASSERT_EQ(rows.size(), 254u);
    for (const auto &[row, colour] : rows) EXPECT_EQ(colour, row >= 164 ? 0x000100 : 0x000200) << row;
}

// Nothing during a plot blink; 16 and nothing drawn when the picture
// cannot be made; the bitmap emptied after drawing unless the preferences
// keep it.
TEST_F(IntensityDraw, BlinkMemoryAndTheBitmapAfterwards) {
    Draw(3, Rect{20, 110, 50, 150});
    {
        static const uint8 kPlot[4] = {};
        struct Blink {
            Blink() { gPlotBlink = kPlot; }
            ~Blink() { gPlotBlink = nullptr; }
        } blink;
        DrawRecorder d;
        EXPECT_EQ(DrawIntensity(v.p.heap, graph, nullptr, 1), 0);
        EXPECT_TRUE(d.Calls().empty());
    }
    {
        DrawRecorder d;
        MMInjectAllocFailure(kMMZoneDS, 1);
        EXPECT_EQ(DrawIntensity(v.p.heap, graph, nullptr, 1), kIntensityMemFull);
        MMInjectAllocFailure(0, 0);
        EXPECT_TRUE(Drawn(d).empty());
    }
    DrawRecorder d;
    {
        GraphSettings keep{};
        keep.keepIntensityBitmap = [] { return int32(1); };
        struct Restore {
            GraphSettings saved;
            ~Restore() { GraphSettingsRestoreHooks(saved); }
        } restore{GraphSettingsSetHooks(keep)};
        EXPECT_EQ(DrawIntensity(v.p.heap, graph, nullptr, 0), 0);
        EXPECT_EQ(DSGetHandleSize(LoadHandleSlot(&Rec()->bitmap)), 8 + 40 * 30);
    }
    EXPECT_EQ(DrawIntensity(v.p.heap, graph, nullptr, 0), 0);
    UHandle bitmap = LoadHandleSlot(&Rec()->bitmap);
    ASSERT_EQ(DSGetHandleSize(bitmap), 8);
    int32 words[2] = {-1, -1};
    std::memcpy(words, *bitmap, 8);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 0);
}

}  // namespace

namespace {

// ---- Redrawing after a colour-scale change ----

// An intensity graph whose 40 × 30 bitmap covers {20, 110, 50, 150} of the
// plot area {10, 100, 110, 300}, drawn on the recording drawable.
class IntensityUpdate : public IntensityDraw {
protected:
    std::vector<std::string> Images(const DrawRecorder &d) {
        std::vector<std::string> out;
        for (const std::string &line : Drawn(d))
            if (line.rfind("DrawImage", 0) == 0) out.push_back(line);
        return out;
    }
    uint32 GraphFlags() { return ObjAt(v.p.heap, graph)->flags; }

    const Rect bounds{20, 110, 50, 150};
};

// Only an intensity graph that keeps its bitmap and interpolates its
// colours is recoloured from the bitmap; a chart, a forced update, a graph
// that does not keep its bitmap or one in marker mode is redrawn as after
// any scale change (redraw-all left set, the interaction ended).
TEST_F(IntensityUpdate, TheKeptBitmapIsRecolouredOnlyWhenItCanBe) {
    struct Case {
        const char *what;
        int16 kind;
        int32 keep, force;
        bool markerMode, whole;
    } cases[] = {
        {"kept", 3, 1, 0, false, false},
        {"forced", 3, 1, 1, false, true},
        {"not kept", 3, 0, 0, false, true},
        {"marker mode", 3, 1, 0, true, true},
        {"an intensity chart", 104, 1, 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GraphSettings settings{};
        settings.keepIntensityBitmap = c.keep ? +[] { return int32(1); } : +[] { return int32(0); };
        ScopedHooks<GraphSettings> keep(GraphSettingsSetHooks, GraphSettingsRestoreHooks, settings);
        Draw(c.kind, bounds);
        if (c.markerMode) ObjAt(v.p.heap, scale)->flags = ObjAt(v.p.heap, scale)->flags | 0x80000;
        ObjAt(v.p.heap, graph)->flags = GraphFlags() | kGraphInteractiveChange;
        AttrParams p{};
        p.partID = kPartColourScale;
        DrawRecorder d;
        EXPECT_EQ(UpdateIntensity(v.p.heap, graph, &p, c.force, 0, 0), 0);
        EXPECT_EQ((GraphFlags() & kGraphRedrawAll) != 0, c.whole);
        EXPECT_EQ((GraphFlags() & kGraphInteractiveChange) == 0, c.whole);
        if (!c.whole) {
            EXPECT_EQ(Images(d), (Lines{"DrawImage 20 110 50 150 20 110 50 150"})) << "the bitmap, as it lies";
            EXPECT_EQ(DSGetHandleSize(LoadHandleSlot(&Rec()->bitmap)), 8 + 40 * 30) << "still kept";
        }
        window_.reset();
    }
}


// A colour chosen for the colour scale's high box, sent down the graph's
// path as the colour pop-up sends it at its final choice: the scale asks
// its owner to show it anew, and the graph builds a new colour table from
// the scale (not when the table was set directly) and redraws its plot area
// as after any scale change (nothing is drawn while the graph is hidden).
TEST_F(IntensityUpdate, AColourScaleChangeRebuildsTheTableAndRedraws) {
    struct Case {
        const char *what;
        bool tableSet, hidden;
    } cases[] = {
        {"a table from the scale", false, false},
        {"a table set directly", true, false},
        {"a hidden graph", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Draw(3, bounds);
        const int32 high = v.p.Part(scale, kClassCosmetic, kPartRampHigh);
        v.p.SetBounds(high, 0, 400, 9, 420);
        if (c.tableSet) ObjAt(v.p.heap, scale)->flags = ObjAt(v.p.heap, scale)->flags | kScaleColorTable;
        ObjAt(v.p.heap, graph)->flags = GraphFlags() | kGraphInteractiveChange | (c.hidden ? kFPObjHidden : 0);
        const UHandle table = LoadHandleSlot(&Rec()->colorTable);
        PathSeg path[4] = {};
        path[0] = PathSeg{graph, kDPGroupDDO, kPathPart, ObjListSearch(v.p.heap, ObjAt(v.p.heap, graph)->parts, scale)};
        path[1] = PathSeg{scale, kDPGroupScale, kPathPart, ObjListSearch(v.p.heap, ObjAt(v.p.heap, scale)->parts, high)};
        path[2] = PathSeg{high, kDPGroupCosmetic, kPathSelf, 0};
        ActionRec rec{};
        rec.color.fore = 0x00FF00;
        rec.color.back = 0x00FF00;
        rec.color.flags = kColorForeground | kColorMenuFinal;
        DrawRecorder d;
        EXPECT_EQ(oDoit(v.p.heap, graph, path, kActColor, &rec) & kReplyMemFull, 0);
        EXPECT_EQ(LoadHandleSlot(&Rec()->colorTable) != table, !c.tableSet) << "a new table";
        EXPECT_NE(GraphFlags() & kGraphRedrawAll, 0u);
        EXPECT_EQ(GraphFlags() & kGraphInteractiveChange, 0u);
        int32 painted = 0;
        for (const DrawCall &call : d.Calls())
            if (call.op == kQBDPaintRect && call.args[1] >= 100 && call.args[3] <= 300) painted++;
        EXPECT_EQ(painted > 0, !c.hidden) << "the plot area drawn again";
        window_.reset();
    }
}

}  // namespace
