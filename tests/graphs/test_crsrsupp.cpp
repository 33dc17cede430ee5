// Points of graph data read by plot and point index in the scales' display
// units, the plots that fills target, and the point nearest to a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphs/crsrsupp.h"
#include "graphs/linmap.h"
#include "graphs/plotfields.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "types/tdtable.h"
#include "tests/graphs/graphdata.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

// Each graph test builds a panel holding one graph, gives the graph scale records, sets its kind,
// and wraps a type string and flat bytes as a wired value. That value then goes either to the
// lookup from plot and point index or to the search from a pixel. The kind decides how the same
// bytes are read, so it is set before each call, while the scales stay attached to the graph for
// the rest of the test. The plot record tests need no graph: they size a plot array from the type
// table, write its count themselves and work on the records behind it.
QB_PLATFORM_TESTS(memory);

namespace {

// The values rise by one from first, so a value tells its own index: Ramp(10, 100) holds 100 to
// 109, and reading 103 proves that point 3 was read. A count of zero gives an empty vector.
std::vector<float64> Ramp(int32 n, float64 first) {
    std::vector<float64> v;
    for (int32 i = 0; i < n; i++) v.push_back(first + i);
    return v;
}

class PointAccess : public ::testing::Test {
protected:
    void SetUp() override { graph = p.New(kClassGraph); }
    // In the cases below 0 reads XY data, 1 waveforms with a plot per row, 2 waveforms with a plot
    // per column, 3 intensity data and 4 intensity data transposed. 101 and 105 are the chart
    // kinds.
    void Kind(int32 kind) { p.SetHalf(graph, kGraphKindAt, kind); }
    // A scale of the graph whose values min..max lie on pixels
    // pixStart..pixEnd, labelled value * mult + off.
    void Scale(int32 partID, float64 min, float64 max, int16 pixStart, int16 pixEnd, float64 mult = 1,
               float64 off = 0) {
        const int32 part = p.Part(graph, kClassScale, partID);
        // The record lives in the data space and the part holds only a reference to it. The
        // functions under test get just the heap and the graph, so they can reach the record only
        // once this reference is stored in the part.
        const int32 rec = ds.Grow(kScaleRecordSize, 8);
        p.SetWord(part, kScaleValueAt, rec);
        // Value initialisation leaves every field not set below at zero instead of at stack
        // garbage.
        ScaleData s{};
        s.min = min;
        s.max = max;
        s.pixStart = pixStart;
        s.pixEnd = pixEnd;
        s.mult = mult;
        s.off = off;
        // A failed ASSERT in a helper returns from the helper only, so the calling test would
        // carry on with a scale whose record was not written.
        ASSERT_TRUE(PutScaleData(p.heap, rec, s));
    }
    PanelBuild p;
    // Members are built in the order of their declaration, and this one takes the panel, so it has
    // to stay below p.
    PanelDataSpace ds{p, 64};
    int32 graph = 0;
};

// The plot and point fields are the indices asked for, which may lie outside the data. The values
// x, y and z are compared exactly, so the inputs are numbers that binary floating point holds
// without rounding.
struct PointCase {
    const char *what;
    int32 kind;
    const char *type;
    Flat flat;
    int32 plot, point;
    int32 result;
    float64 x, y, z;
};

// Each shape of waveform, XY and intensity data, with indices inside,
// beyond and before the data; scales with multiplier 1 and offset 0, and a
// colour scale for the intensity kinds.
TEST_F(PointAccess, PlotIndexToPtReadsEachShape) {
    const Flat ten = Flat().F64s(Ramp(10, 100));
    // F64s writes a count before its values, so this is two plots of two and three points. The
    // leading I32 is the number of plots.
    const Flat ragged = Flat().I32(2).F64s({1, 2}).F64s({5, 6, 7});
    // A two-dimensional array starts with both sizes, and element (a, b) is 10a + b here. Element
    // 12 is therefore plot 1, point 2 when rows are plots, and plot 2, point 1 when columns are.
    const Flat grid = Flat().I32(2).I32(3).F64(0).F64(1).F64(2).F64(10).F64(11).F64(12);
    const Flat cells = [] {
        Flat f;
        f.I32(3).I32(5);
        for (int32 i = 0; i < 15; i++) f.F64(i);  // element (a, b) = 5a + b
        return f;
    }();
    // Indices outside waveform or XY data are clamped to the nearest valid one, and a moved point
    // outranks a moved plot in the result. Waveform x is x0 + point * dx: 100 + 4 * 0.5 = 102. XY
    // arrays of five and three values make three points, so point 4 becomes 2. Intensity answers x
    // = point, y = plot and z = the cell: plot 1, point 2 reads 5 * 2 + 1 = 11, or 5 * 1 + 2 = 7
    // transposed. A cell outside is not clamped but gives zeros.
    const PointCase cases[] = {
        {"inside", 1, "[]dbl", ten, 0, 3, kPtFound, 3, 103, 0},
        {"beyond the last point", 1, "[]dbl", ten, 0, 12, kPtIndexMoved, 9, 109, 0},
        {"before the first point", 1, "[]dbl", ten, 0, -4, kPtIndexMoved, 0, 100, 0},
        {"a second plot of one", 1, "[]dbl", ten, 1, 3, kPtPlotMoved, 3, 103, 0},
        {"both moved", 1, "[]dbl", ten, 1, 30, kPtIndexMoved, 9, 109, 0},
        {"empty", 1, "[]dbl", Flat().I32(0), 0, 0, kPtNoPoints, 0, 0, 0},
        {"waveform cluster", 1, "{dbl, dbl, []dbl}", Flat().F64(100).F64(0.5).F64s({1, 2, 3, 4, 5, 6}), 0, 4,
         kPtFound, 102, 5, 0},
        {"XY arrays: the shorter", 0, "{[]dbl, []dbl}", Flat().F64s({1, 2, 3, 4, 5}).F64s({7, 8, 9}), 0, 4,
         kPtIndexMoved, 3, 9, 0},
        {"XY points", 0, "[]{dbl, i32}", Flat().I32(2).F64(1.5).I32(-3).F64(2.5).I32(-4), 0, 1, kPtFound, 2.5, -4, 0},
        {"XY plots", 0, "[]{[]{dbl, dbl}}", Flat().I32(2).I32(1).F64(1).F64(2).I32(1).F64(3).F64(4), 1, 0,
         kPtFound, 3, 4, 0},
        {"XY array plots", 0, "[]{[]i32, []dbl}", Flat().I32(1).I32(2).I32(7).I32(8).F64s({0.5, 0.25}), 0, 1,
         kPtFound, 8, 0.25, 0},
        {"ragged: second plot", 1, "[]{[]dbl}", ragged, 1, 2, kPtFound, 2, 7, 0},
        {"ragged: plot beyond", 1, "[]{[]dbl}", ragged, 5, 1, kPtPlotMoved, 1, 6, 0},
        {"ragged: plot before", 1, "[]{[]dbl}", ragged, -1, 1, kPtPlotMoved, 1, 2, 0},
        {"no plots", 1, "[]{[]dbl}", Flat().I32(0), 0, 0, kPtNoPlots, 0, 0, 0},
        {"an empty plot", 1, "[]{[]dbl}", Flat().I32(1).I32(0), 0, 0, kPtNoPoints, 0, 0, 0},
        {"rows", 1, "[,]dbl", grid, 1, 2, kPtFound, 2, 12, 0},
        {"columns", 2, "[,]dbl", grid, 2, 1, kPtFound, 1, 12, 0},
        {"columns: point beyond", 2, "[,]dbl", grid, 0, 2, kPtIndexMoved, 1, 10, 0},
        {"waveform clusters", 1, "[]{dbl, dbl, []dbl}",
         Flat().I32(2).F64(0).F64(1).F64s({1}).F64(-10).F64(2).F64s({3, 4, 5}), 1, 2, kPtFound, -6, 5, 0},
        {"shared x0 and dx, ragged", 1, "{dbl, dbl, []{[]dbl}}", Flat().F64(10).F64(3).I32(2).F64s({1}).F64s({2, 4}),
         1, 1, kPtFound, 13, 4, 0},
        {"shared x0 and dx, columns", 2, "{dbl, dbl, [,]dbl}", Flat().F64(10).F64(3).I32(2).I32(3)
             .F64(0).F64(1).F64(2).F64(10).F64(11).F64(12), 2, 1, kPtFound, 13, 12, 0},
        {"intensity", 3, "[,]dbl", cells, 1, 2, kPtFound, 2, 1, 11},
        {"intensity transposed", 4, "[,]dbl", cells, 1, 2, kPtFound, 2, 1, 7},
        {"intensity: a cell outside", 3, "[,]dbl", cells, 1, 3, kPtIndexMoved, 0, 0, 0},
        {"intensity: no cells", 3, "[,]dbl", Flat().I32(0).I32(4), 0, 0, kPtNoPlots, 0, 0, 0},
        {"data the kind does not show", 3, "[]dbl", ten, 0, 0, kPtNoPoints, 0, 0, 0},
        {"64-bit integers", 1, "[]i64", Flat().I32(2).I64(-5).I64(int64(1) << 40), 0, 1, kPtFound, 1, 1099511627776.0,
         0},
        // x0 100 as an extended (binary128), dx 0.5 as a single.
        {"x0, dx and values of other types", 1, "{ext, sgl, []u8}",
         Flat().Raw({0x40, 0x05, 0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Raw({0x3F, 0, 0, 0}).I32(3).Raw({7, 8, 9}),
         0, 2, kPtFound, 101, 9, 0},
    };
    // The ranges do not limit what is read: the 64-bit case returns y = 1099511627776 against a
    // scale that ends at 100.
    Scale(kPartXScale, 0, 100, 0, 100);
    Scale(kPartYScale, 0, 100, 0, 100);
    Scale(kPartColourScale, 0, 100, 0, 100);
    for (const PointCase &c : cases) {
        SCOPED_TRACE(c.what);
        Kind(c.kind);
        WiredValue v(c.type, c.flat);
        // No case expects -1, so the zeros expected where nothing could be read must have been
        // written by the call.
        float64 x = -1, y = -1, z = -1;
        EXPECT_EQ(PlotIndexToPt(p.heap, graph, v.TD(), v.Data(), c.plot, c.point, &x, &y, &z), c.result);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(z, c.z);
    }
}

// Values come back in the units the scales display: each first scale's
// multiplier and offset, also where nothing was read.
TEST_F(PointAccess, PlotIndexToPtAnswersInDisplayUnits) {
    // Display value = raw * multiplier + offset. Point 3 of the waveform has raw x 3 and y 4,
    // giving 3 * 2 + 5 = 11 and 4 * 10 = 40. Its missing z counts as raw 0 and gives -1.
    Scale(kPartXScale, 0, 100, 0, 100, 2, 5);
    Scale(kPartYScale, 0, 100, 0, 100, 10, 0);
    Scale(kPartColourScale, 0, 100, 0, 100, 1, -1);
    Kind(1);
    WiredValue wave("[]dbl", Flat().F64s({1, 2, 3, 4}));
    float64 x, y, z;
    EXPECT_EQ(PlotIndexToPt(p.heap, graph, wave.TD(), wave.Data(), 0, 3, &x, &y, &z), kPtFound);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(z, -1);
    Kind(3);
    WiredValue cells("[,]dbl", Flat().I32(1).I32(1).F64(8));
    EXPECT_EQ(PlotIndexToPt(p.heap, graph, cells.TD(), cells.Data(), 0, 0, &x, &y, &z), kPtFound);
    EXPECT_EQ(z, 7);
    // The only cell is (0, 0), so point 1 lies outside. The three raw zeros still pass through the
    // scales and come back as 5, 0 and -1.
    EXPECT_EQ(PlotIndexToPt(p.heap, graph, cells.TD(), cells.Data(), 0, 1, &x, &y, &z), kPtIndexMoved);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, -1);
}

// A chart's data has no points to read: nothing is read, nothing asserts.
TEST_F(PointAccess, ChartDataHasNoPoints) {
    for (int32 kind : {101, 105}) {
        Kind(kind);
        // Kinds 1 and 2 do read points from this shape, so the refusal comes from the chart kind
        // and not from the data. The graph has no scale records set here, and x still comes back
        // as 0.
        WiredValue v("[,]dbl", Flat().I32(2).I32(1).F64(1).F64(2));
        float64 x = -1;
        // A caller that wants x alone passes null for the other two outputs.
        EXPECT_EQ(PlotIndexToPt(p.heap, graph, v.TD(), v.Data(), 0, 0, &x, nullptr, nullptr), kPtNoPoints);
        EXPECT_EQ(x, 0);
    }
}

// The fields of a plot record where the stored images put them, and the
// records of a plot array one after another behind its count.
TEST(PlotFields, TheRecordLayout) {
    const PlotLayout &l = PlotRecordLayout();
    EXPECT_EQ(l.size, 60);
    EXPECT_EQ(l.interp, 4);
    EXPECT_EQ(l.fillStyle, 10);
    EXPECT_EQ(l.lineWidth, 12);
    EXPECT_EQ(l.flags, 14);
    EXPECT_EQ(l.mapped, 20);
    EXPECT_EQ(l.xPixels, 24);
    EXPECT_EQ(l.yPixels, 28);
    EXPECT_EQ(l.fillColor, 48);
    UHandle h = nullptr;
    // The record type is the element of the array that comes first in type table entry 41. With a
    // null handle the call allocates room for two records: 4 bytes of count and 2 * 60 of records.
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayElement(SkipTypeDefPtr(NthTDPtr(gTDTable[41], 0))), 1, &h, 2), mgNoErr);
    const int32 two = 2;
    // Record k starts at 4 + 60k, so record 1 is at byte 64. Index 2 equals the count and gives
    // null.
    std::memcpy(*h, &two, 4);
    EXPECT_EQ(PlotArrayCount(h), 2);
    EXPECT_EQ(PlotArrayRecord(h, 0), *h + 4);
    EXPECT_EQ(PlotArrayRecord(h, 1), *h + 64);
    EXPECT_EQ(PlotArrayRecord(h, 2), nullptr);
    // Three records would need 184 bytes where 124 were asked for. The whole array is then
    // refused: the count is -1, and even record 0, which does fit, gives null.
    const int32 many = 3;  // more than the handle holds
    std::memcpy(*h, &many, 4);
    EXPECT_EQ(PlotArrayCount(h), -1);
    EXPECT_EQ(PlotArrayRecord(h, 0), nullptr);
    DSDisposeHandle(h);
}

// Bit 0 marks exactly the plots some plot fills to; stale marks go, and a
// target beyond the plots marks nothing.
TEST(MarkFillTargets, MarksThePlotsFilledTo) {
    // A fill style of 255 + t targets plot t, so 255 marks plot 0 and 257 marks plot 2. 262 would
    // be plot 7 of three and marks nothing, as do 0 and 0x10. Several plots may share a target,
    // and a plot may name itself, as plot 2 does in the last case.
    struct Case {
        std::vector<int16> fills;
        std::vector<int16> flags;
    } cases[] = {
        {{256, 0, 0}, {0, 1, 0}},
        {{262, 0, 0}, {0, 0, 0}},
        {{255, 255, 0x10}, {1, 0, 0}},
        {{257, 257, 257}, {0, 0, 1}},
    };
    const ConstTDPtr rec = ArrayElement(SkipTypeDefPtr(NthTDPtr(gTDTable[41], 0)));
    for (const Case &c : cases) {
        UHandle h = nullptr;
        const int32 n = int32(c.fills.size());
        ASSERT_EQ(SetArraySizeFromTDPtr(rec, 1, &h, n), mgNoErr);
        // The count goes in before any record is touched, because PlotArrayRecord checks the index
        // against it and gives null beyond it.
        std::memcpy(*h, &n, 4);
        const PlotLayout &l = PlotRecordLayout();
        for (int32 k = 0; k < n; k++) {
            SetPlotI16(PlotArrayRecord(h, k), l.fillStyle, c.fills[size_t(k)]);
            SetPlotI16(PlotArrayRecord(h, k), l.flags, 0x41);  // a stale mark beside another bit
        }
        MarkFillTargets(h);
        for (int32 k = 0; k < n; k++) {
            // Each plot started at 0x41, so this holds only if bit 0 was worked out afresh and bit
            // 0x40 was left alone.
            EXPECT_EQ(PlotI16(PlotArrayRecord(h, k), l.flags), 0x40 | c.flags[size_t(k)]) << k;
        }
        DSDisposeHandle(h);
    }
}

// A plot of -1 searches all plots, and any other value asks for that one. The point is given
// vertical first, so Point{0, 42} is 42 pixels across. A wanted index of -1 means that there is
// none to report.
struct NearCase {
    const char *what;
    int32 kind;
    const char *type;
    Flat flat;
    Point pt;  // v, h
    int32 plot, mode;
    int32 result, wantPlot, wantPoint;
};

// Scales where a value's pixel is the value itself.
TEST_F(PointAccess, FindNearestPlotPtOfEachShape) {
    Flat three;  // plots of 10, 20 and 15 points
    three.I32(3).F64s(Ramp(10, 0)).F64s(Ramp(20, 0)).F64s(Ramp(15, 0));
    Flat cells;
    cells.I32(3).I32(5);
    for (int32 i = 0; i < 15; i++) cells.F64(i);
    // XY data is searched by distance: (13, 10) is 3 pixels off, near enough to win over the exact
    // hit behind it. Waveforms take the index from the horizontal position, (21 - 10) / 2 = 5.5
    // giving point 6, and then compare plots vertically at that index: values 50, 9 and 30 against
    // pixel 20 pick the third. When no ragged plot reaches the index, the longest answers with its
    // last point and still counts as found. Intensity clamps here, so plot 4 of a transposed 3 by
    // 5 array becomes 2.
    const NearCase cases[] = {
        {"XY: a point within the threshold ends the search", 0, "[]{dbl, dbl}",
         Flat().I32(2).F64(13).F64(10).F64(10).F64(10), Point{10, 10}, -1, kNearestBoth, kPtFound, 0, 0},
        {"XY: none within it, the first of the nearest", 0, "[]{dbl, dbl}",
         Flat().I32(3).F64(50).F64(50).F64(30).F64(10).F64(10).F64(30), Point{10, 10}, -1, kNearestBoth,
         kPtFound, 0, 1},
        {"XY: vertical distance only", 0, "[]{dbl, dbl}", Flat().I32(2).F64(90).F64(10).F64(12).F64(10),
         Point{10, 10}, 0, kNearestVertical, kPtFound, 0, 0},
        {"XY: horizontal distance only", 0, "[]{dbl, dbl}", Flat().I32(2).F64(90).F64(10).F64(12).F64(80),
         Point{10, 10}, 0, kNearestHorizontal, kPtFound, 0, 1},
        {"XY: a plot other than 0 of one", 0, "{[]dbl, []dbl}", Flat().F64s({5, 40}).F64s({5, 40}), Point{40, 40},
         1, kNearestBoth, kPtPlotMoved, 0, 1},
        {"XY: no points", 0, "[]{dbl, dbl}", Flat().I32(0), Point{10, 10}, -1, kNearestBoth, kPtNoPoints, 0, -1},
        {"XY plots: the nearest plot", 0, "[]{[]{dbl, dbl}}",
         Flat().I32(3).I32(1).F64(90).F64(90).I32(0).I32(2).F64(40).F64(40).F64(20).F64(22), Point{20, 20}, -1,
         kNearestBoth, kPtFound, 2, 1},
        {"XY plots: an empty plot asked for", 0, "[]{[]{dbl, dbl}}", Flat().I32(2).I32(1).F64(1).F64(1).I32(0),
         Point{20, 20}, 1, kNearestBoth, kPtFound, 1, -1},
        {"waveform: beyond the right end", 1, "[]dbl", Flat().F64s(Ramp(100, 0)), Point{0, 150}, 0, kNearestBoth,
         kPtIndexMoved, 0, 99},
        {"waveform: a plot other than 0", 1, "[]dbl", Flat().F64s(Ramp(100, 0)), Point{0, 42}, 2, kNearestBoth,
         kPtPlotMoved, 0, 42},
        {"waveform cluster: x0 and dx", 1, "{dbl, dbl, []dbl}", Flat().F64(10).F64(2).F64s(Ramp(20, 0)),
         Point{0, 21}, -1, kNearestBoth, kPtFound, 0, 6},
        {"ragged: the longest plot at its last point", 1, "[]{[]dbl}", three, Point{0, 25}, -1, kNearestBoth,
         kPtFound, 1, 19},
        {"ragged: the nearest plot holding the index", 1, "[]{[]dbl}",
         Flat().I32(3).F64s({50, 50}).F64s({9, 9}).F64s({30, 30}), Point{20, 1}, -1, kNearestBoth, kPtFound, 2, 1},
        {"ragged: a plot beyond the plots", 1, "[]{[]dbl}", three, Point{0, 5}, 5, kNearestBoth, kPtPlotMoved, 2,
         5},
        {"ragged: no plots", 1, "[]{[]dbl}", Flat().I32(0), Point{0, 5}, -1, kNearestBoth, kPtNoPlots, -1, -1},
        {"ragged: every plot empty", 1, "[]{[]dbl}", Flat().I32(2).I32(0).I32(0), Point{0, 5}, -1, kNearestBoth,
         kPtNoPoints, -1, -1},
        {"rows: the plot vertically nearest", 1, "[,]dbl", Flat().I32(3).I32(2).F64(0).F64(90).F64(0).F64(40)
             .F64(0).F64(45), Point{44, 1}, -1, kNearestBoth, kPtFound, 2, 1},
        {"rows: an index beyond the points", 1, "[,]dbl", Flat().I32(2).I32(2).F64(0).F64(90).F64(0).F64(40),
         Point{44, 60}, -1, kNearestBoth, kPtIndexMoved, 1, 1},
        {"intensity", 3, "[,]dbl", cells, Point{4, 1}, -1, kNearestBoth, kPtFound, 4, 1},
        {"intensity transposed", 4, "[,]dbl", cells, Point{4, 1}, -1, kNearestBoth, kPtIndexMoved, 2, 1},
        {"intensity: no cells", 3, "[,]dbl", Flat().I32(3).I32(0), Point{4, 1}, -1, kNearestBoth, kPtNoPlots, -1,
         -1},
        {"data the kind does not show", 0, "[]dbl", Flat().F64s({1}), Point{0, 0}, -1, kNearestBoth, kPtNoPlots, -1,
         -1},
    };
    Scale(kPartXScale, 0, 100, 0, 100);
    Scale(kPartYScale, 0, 100, 0, 100);
    for (const NearCase &c : cases) {
        SCOPED_TRACE(c.what);
        Kind(c.kind);
        WiredValue v(c.type, c.flat);
        // 77 is no expected answer, so a -1 must have been written by the search.
        int32 plot = 77, point = 77;
        EXPECT_EQ(FindNearestPlotPt(p.heap, graph, v.TD(), v.Data(), c.pt, c.plot, &plot, &point, c.mode), c.result);
        EXPECT_EQ(plot, c.wantPlot);
        EXPECT_EQ(point, c.wantPoint);
    }
}

// Waveform clusters with their own x0 and dx: a plot holding the index
// under the pixel wins by distance; else the plot whose moved point lies
// nearest horizontally, compared in raw values whatever the X scale's
// multiplier and offset.
TEST_F(PointAccess, FindNearestPlotPtOfWaveformClusters) {
    // The plots cover x 0 to 4 and 60 to 64. Pixel 40 is 36 from the first plot's end and 20 from
    // the second's start, so the second wins with point 0. Pixel 20 is 16 and 40 away, so the
    // first wins with point 4. With multiplier 10 the ends would display as 40 and 600, and
    // comparing those with 40 would wrongly pick the first plot.
    struct Case {
        const char *what;
        float64 mult;
        Point pt;
        int32 plot, point;
    } cases[] = {
        {"a plot holding the index", 1, Point{0, 2}, 0, 2},
        {"the second holds it", 1, Point{0, 61}, 1, 1},
        {"neither: the nearer end", 1, Point{0, 40}, 1, 0},
        {"neither, with a multiplier", 10, Point{0, 40}, 1, 0},
        {"neither, nearer the first", 10, Point{0, 20}, 0, 4},
    };
    Scale(kPartXScale, 0, 100, 0, 100);
    Scale(kPartYScale, 0, 100, 0, 100);
    Kind(1);
    // All values are 0 and so is each vertical pixel, which leaves the horizontal position alone
    // to decide between the plots.
    WiredValue v("[]{dbl, dbl, []dbl}", Flat().I32(2).F64(0).F64(1).F64s({0, 0, 0, 0, 0}).F64(60).F64(1)
                                            .F64s({0, 0, 0, 0, 0}));
    // The record is rewritten in place for each case, so one reference serves the whole loop.
    const int32 ref = ScaleDataRef(p.heap, FindPart(p.heap, graph, kPartXScale, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScaleData s;
        // Reading the record before changing it keeps the range and pixels set above, and only the
        // multiplier differs between cases.
        ASSERT_TRUE(GetScaleData(p.heap, ref, &s));
        s.mult = c.mult;
        ASSERT_TRUE(PutScaleData(p.heap, ref, s));
        int32 plot = -5, point = -5;
        EXPECT_EQ(FindNearestPlotPt(p.heap, graph, v.TD(), v.Data(), c.pt, -1, &plot, &point, kNearestBoth), kPtFound);
        EXPECT_EQ(plot, c.plot);
        EXPECT_EQ(point, c.point);
    }
}

}  // namespace
