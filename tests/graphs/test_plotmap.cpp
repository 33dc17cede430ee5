// Plots mapped to pixel points: the visible window of a waveform, its X
// values, the decimation of dense waveforms column by column (NaN and
// 64-bit data included), the thinning of XY plots and the answers to data
// that maps nothing; waveform-cluster data mapped plot by plot with its
// autoscaling; new chart points appended column by column with the
// scroll they ask for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "graphs/linmap.h"
#include "graphs/plotsupp.h"
#include "objects/fpobject.h"
#include "platform/numeric.h"
#include "tests/graphs/plotrecord.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/types/datatest.h"
#include "tests/types/typestest.h"

QB_PLATFORM_TESTS(memory);

namespace {

constexpr float64 kNaN = std::numeric_limits<float64>::quiet_NaN();
using Pts = TestPlot::Pts;

ScaleData Straight(float64 min, float64 max, int16 pixStart, int16 pixEnd) {
    ScaleData s{};
    s.min = min;
    s.max = max;
    s.pixStart = pixStart;
    s.pixEnd = pixEnd;
    s.mult = 1;
    return s;
}

class PlotMapTest : public ::testing::Test {
protected:
    // A scale object whose record lies in the data space.
    int32 Scale(const ScaleData &s) {
        const int32 scale = p.New(kClassScale);
        const int32 ref = ds.Grow(kScaleRecordSize, 8);
        p.SetWord(scale, kScaleValueAt, ref);
        EXPECT_TRUE(PutScaleData(p.heap, ref, s));
        return scale;
    }
    void SetUp() override {
        // Identity mappings: a value v maps to pixel v on both scales (a
        // one-pixel X span, so more than 10 points are dense).
        xUnit = Scale(Straight(0, 1, 0, 1));
        yUnit = Scale(Straight(0, 100, 0, 100));
    }
    MgErr Wave(TestPlot &plot, const std::vector<float64> &x, const std::vector<float64> &y) {
        return MapWaveform(p.heap, xUnit, yUnit, plot.rec(), x.data(), y.data(), 8, 8, int32(x.size()), tdFloat64,
                           tdFloat64);
    }
    MgErr XY(TestPlot &plot, const std::vector<float64> &x, const std::vector<float64> &y) {
        return MapXYPlot(p.heap, xUnit, yUnit, plot.rec(), x.data(), y.data(), 8, 8, int32(x.size()), tdFloat64,
                         tdFloat64);
    }

    PanelBuild p;
    PanelDataSpace ds{p, 64};
    int32 xUnit = 0, yUnit = 0;
};

// The part of a waveform that the X scale shows, one point beyond each
// edge; an edge less than one step inside the data trims nothing.
TEST_F(PlotMapTest, TheVisibleWindowOfAWaveform) {
    struct Case {
        const char *what;
        float64 min, max, x0, dx;
        int32 count;
        int32 wantFirst;
        float64 wantX0;
        int32 wantCount;
    } cases[] = {
        {"left of the scale", 0, 100, -300, 1, 100, 0, 0.0, 0},
        {"right of the scale", 0, 100, 101, 1, 10, 0, 0.0, 0},
        {"edges less than a step inside", 0, 100, -0.5, 1, 101, 0, -0.5, 101},
        {"both edges inside", 100.5, 199.5, 0, 1, 1001, 100, 100, 101},
        {"reversed scale", 199.5, 100.5, 0, 1, 1001, 100, 100, 101},
        {"descending x", 100.5, 199.5, 1000, -1, 1001, 800, 200, 101},
        {"only the left edge inside", 50.5, 1000, 0, 2, 100, 25, 50, 75},
        {"no points", 0, 100, 5, 1, 0, 0, 5, 0},
        {"dx 0", 0, 100, 5, 0, 10, 0, 5, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int32 x = Scale(Straight(c.min, c.max, 0, 500));
        float64 x0 = c.x0;
        int32 count = c.count;
        EXPECT_EQ(NumOfXAxisPts(p.heap, x, &x0, &count, c.dx), c.wantFirst);
        EXPECT_EQ(x0, c.wantX0);
        EXPECT_EQ(count, c.wantCount);
    }
}

// The narrowest element type that holds the X values: integers computed
// as integers, others accumulated in float64.
TEST_F(PlotMapTest, XValuesInTheNarrowestType) {
    struct Case {
        float64 x0, dx;
        int32 count, integerTyped;
        int16 wantCode;
        int32 wantStride;
        std::vector<float64> want;
    } cases[] = {
        {0, 1, 4, 1, tdUInt16, 2, {0, 1, 2, 3}},
        {65533, 1, 3, 1, tdUInt16, 2, {65533, 65534, 65535}},
        {65534, 1, 3, 1, tdInt32, 4, {65534, 65535, 65536}},
        {-5, 2, 3, 1, tdInt32, 4, {-5, -3, -1}},
        {3e9, 1, 2, 1, tdFloat64, 8, {3e9, 3e9 + 1}},
        {0.5, 0.25, 4, 0, tdFloat64, 8, {0.5, 0.75, 1, 1.25}},
        {0, 1, 3, 0, tdFloat64, 8, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x0);
        int32 stride = 0;
        int16 code = 0;
        void *pts = CreateXPts(c.x0, c.dx, c.count, c.integerTyped, &stride, &code);
        ASSERT_NE(pts, nullptr);
        EXPECT_EQ(code, c.wantCode);
        EXPECT_EQ(stride, c.wantStride);
        for (int32 i = 0; i < c.count; i++) {
            const uint8 *at = static_cast<const uint8 *>(pts) + i * stride;
            float64 v = 0;
            if (code == tdUInt16) v = *reinterpret_cast<const uint16 *>(at);
            if (code == tdInt32) v = *reinterpret_cast<const int32 *>(at);
            if (code == tdFloat64) v = *reinterpret_cast<const float64 *>(at);
            EXPECT_EQ(v, c.want[size_t(i)]) << i;
        }
        ReleaseXPts(&pts);
        EXPECT_EQ(pts, nullptr);
    }
    int32 stride = 0;
    int16 code = 0;
    EXPECT_EQ(CreateXPts(0, 1, 0, 1, &stride, &code), nullptr);
    void *none = nullptr;
    ReleaseXPts(&none);
}

// Ten points per pixel column are mapped as they are; one more decimates
// (equal values: one point per column, the flat run merged to its ends).
// Markers, bars and a plot filled to keep every point.
TEST_F(PlotMapTest, TheDenseThresholdIsTenPointsPerColumn) {
    const PlotLayout &l = PlotRecordLayout();
    struct Case {
        const char *what;
        int32 count;
        int32 field;
        int16 value;
        int32 want;
    } cases[] = {
        {"10 per column", 10, 0, 0, 10},
        {"11 per column", 11, 0, 0, 2},
        {"11 with markers: duplicates only", 11, l.pointStyle, 4, 2},
        {"11 filled to: kept whole", 11, l.flags, kPlotFilledTo, 11},
        {"11 filling to another plot", 11, l.fillStyle, kFillToPlot + 1, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestPlot plot;
        if (c.field) plot.Set<int16>(c.field, c.value);
        std::vector<float64> x, y(size_t(c.count), 7.0);
        for (int32 i = 0; i < c.count; i++) x.push_back(i * 0.1);  // columns 0 and 1 (0.5 rounds up)
        ASSERT_EQ(Wave(plot, x, y), mgNoErr);
        EXPECT_EQ(plot.Mapped(), c.want);
        const Pts pts = plot.Points();
        ASSERT_FALSE(pts.empty());
        EXPECT_EQ(pts.front(), std::make_pair(0, 7));
        EXPECT_EQ(pts.back(), std::make_pair(1, 7));
    }
}

// Each column gives its extremes in the order they occurred (one point
// when they map alike); NaN never becomes an extreme, and a column of NaN
// alone gives one point with no Y position.
TEST_F(PlotMapTest, DecimationKeepsTheExtremesOfEachColumn) {
    struct Case {
        const char *what;
        std::vector<float64> x, y;
        Pts want;
    } cases[] = {
        {"max then min, equal values, NaN first",
         {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2},
         {5, 9, 1, 5, 3, 3, 3, 3, kNaN, 7, 2},
         {{0, 9}, {0, 1}, {1, 3}, {2, 7}, {2, 2}}},
        {"min then max, NaN inside",
         {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1},
         {5, 1, kNaN, 9, kNaN, 5, 20, 20, 20, 20, 20},
         {{0, 1}, {0, 9}, {1, 20}}},
        {"an all-NaN column",
         {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1},
         {kNaN, kNaN, kNaN, kNaN, kNaN, 4, 4, 4, 4, 4, 4},
         {{0, kNoPixel}, {1, 4}}},
        {"extremes on one pixel",
         {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1},
         {3.1, 3.2, 3.1, 3.2, 3.1, 3.2, 8, 8, 8, 8, 8},
         {{0, 3}, {1, 8}}},
        {"columns that come back",
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {{0, 1}, {0, 3}, {1, 4}, {1, 6}, {0, 7}, {0, 9}, {1, 10}, {1, 11}}},
        {"two extremes per column",
         {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1},
         {10, 20, 10, 20, 10, 20, 30, 40, 30, 40, 40},
         {{0, 10}, {0, 20}, {1, 30}, {1, 40}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestPlot plot;
        ASSERT_EQ(Wave(plot, c.x, c.y), mgNoErr);
        EXPECT_EQ(plot.Points(), c.want);
    }
}

// Every numeric Y type decimates alike; the 64-bit integers are compared
// through double instead of ending the program.
TEST_F(PlotMapTest, DecimationOfEachNumericType) {
    const std::vector<float64> x{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1};
    const std::vector<float64> y{5, 9, 1, 5, 3, 3, 60, 3, 3, 3, 3};
    const Pts want{{0, 9}, {0, 1}, {1, 3}, {1, 60}};
    const int16 codes[] = {tdInt8,    tdInt16,   tdInt32,   tdInt64,   tdUInt8,  tdUInt16,
                           tdUInt32,  tdUInt64,  tdFloat32, tdFloat64, tdFloatExt};
    for (int16 code : codes) {
        SCOPED_TRACE(code);
        const int32 size = NumSize(code);
        std::vector<uint8> bytes(y.size() * size_t(size));
        for (size_t i = 0; i < y.size(); i++) {
            uint8 *at = bytes.data() + i * size_t(size);
            const int64 whole = int64(y[i]);
            if (code == tdInt64 || code == tdUInt64)
                std::memcpy(at, &whole, 8);
            else
                ConvertNum(tdFloat64, &y[i], code, at);
        }
        TestPlot plot;
        ASSERT_EQ(MapWaveform(p.heap, xUnit, yUnit, plot.rec(), x.data(), bytes.data(), 8, size, int32(x.size()),
                              tdFloat64, code),
                  mgNoErr);
        EXPECT_EQ(plot.Points(), want);
    }
    // A 64-bit value beyond any int32 goes to the clamped end.
    const std::vector<int64> big{5, int64(1) << 40, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    TestPlot plot;
    ASSERT_EQ(MapWaveform(p.heap, xUnit, yUnit, plot.rec(), x.data(), big.data(), 8, 8, int32(x.size()), tdFloat64,
                          tdInt64),
              mgNoErr);
    EXPECT_EQ(plot.Points(), (Pts{{0, 5}, {0, kScalePixelLimit}, {1, 5}}));
}

// XY points: evenly stepped collinear points are thinned pairwise and
// straight runs collapse to their ends; steps, markers and bars only drop
// repeated points; a plot filled to keeps all.
TEST_F(PlotMapTest, XYPlotsAreThinnedUnlessTheyShowEachPoint) {
    const PlotLayout &l = PlotRecordLayout();
    const std::vector<float64> diagX{0, 1, 2, 3, 4}, diagY{0, 1, 2, 3, 4};
    const std::vector<float64> runX{0, 1, 2, 3, 3, 3, 3, 3}, runY{0, 0, 0, 0, 0, 5, 5, 9};
    struct Case {
        const char *what;
        int32 field;
        int16 value;
        Pts diag, run;
    } cases[] = {
        {"lines", 0, 0, {{0, 0}, {2, 2}, {4, 4}}, {{0, 0}, {3, 0}, {3, 9}}},
        {"vertical steps", l.interp, 1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 5}, {3, 9}}},
        {"horizontal steps", l.interp, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 5}, {3, 9}}},
        {"markers", l.pointStyle, 9, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 5}, {3, 9}}},
        {"bars", l.fillStyle, 1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 5}, {3, 9}}},
        {"filled to", l.flags, kPlotFilledTo, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 0}, {3, 5}, {3, 5}, {3, 9}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestPlot plot;
        if (c.field) plot.Set<int16>(c.field, c.value);
        ASSERT_EQ(XY(plot, diagX, diagY), mgNoErr);
        EXPECT_EQ(plot.Points(), c.diag);
        ASSERT_EQ(XY(plot, runX, runY), mgNoErr);
        EXPECT_EQ(plot.Points(), c.run);
    }
}

// Data that maps nothing: negative counts, values of a type that is not a
// number, scales without a record. Nothing is mapped, nothing asserts.
TEST_F(PlotMapTest, DataThatMapsNothing) {
    const std::vector<float64> v{1, 2, 3};
    const int32 noRecord = p.New(kClassScale);
    p.SetWord(noRecord, kScaleValueAt, 1 << 20);
    struct Case {
        const char *what;
        int32 count, x;
        int16 xCode;
        MgErr want;
    } cases[] = {
        {"negative count", -5, 0, tdFloat64, mgNoErr},
        {"a complex type", 3, 0, tdComplex64, mgNoErr},
        {"a string type", 3, 0, tdString, mgNoErr},
        {"a scale without record", 3, noRecord, tdFloat64, mgNoErr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (bool xy : {false, true}) {
            TestPlot plot;
            plot.SetPoints({{1, 1}, {2, 2}});
            const int32 x = c.x ? c.x : xUnit;
            const MgErr err = xy ? MapXYPlot(p.heap, x, yUnit, plot.rec(), v.data(), v.data(), 8, 8, c.count, c.xCode,
                                             tdFloat64)
                                 : MapWaveform(p.heap, x, yUnit, plot.rec(), v.data(), v.data(), 8, 8, c.count,
                                               c.xCode, tdFloat64);
            EXPECT_EQ(err, c.want);
            EXPECT_EQ(plot.Mapped(), 0);
            EXPECT_TRUE(plot.Points().empty());
        }
    }
    TestPlot plot;
    EXPECT_EQ(MapWaveform(p.heap, xUnit, yUnit, plot.rec(), nullptr, v.data(), 8, 8, 3, tdFloat64, tdFloat64),
              mgErrMemFull);
}

// ---- Waveform-cluster data ----

class WaveformDataTest : public PlotMapTest {
protected:
    void SetUp() override {
        // X: 10 pixels per unit from 0; Y: the identity.
        xScale = Scale(Straight(0, 10, 0, 100));
        yScale = Scale(Straight(0, 100, 0, 100));
        graph = p.New(kClassGraph);
        p.SetWord(graph, kGraphValueAt, ds.Grow(96, 8));
        p.SetHalf(graph, kGraphKindAt, 1);
    }
    void TearDown() override {
        // Dropping the records frees their names and pixel arrays.
        SetNumPlots(p.heap, graph, 0, 0);
        if (UHandle plots = LoadHandleSlot(*ds.ds + p.Word(graph, kGraphValueAt))) DSDisposeHandle(plots);
    }
    uint8 *Plot(int32 i) { return GraphPlots(p.heap, graph) + 4 + i * PlotRecordLayout().size; }
    int32 Count() {
        int32 n = 0;
        if (const uint8 *plots = GraphPlots(p.heap, graph)) std::memcpy(&n, plots, 4);
        return n;
    }
    Pts Points(int32 i) {
        const PlotLayout &l = PlotRecordLayout();
        int32 n = 0;
        std::memcpy(&n, Plot(i) + l.mapped, 4);
        Pts out;
        UHandle xh = LoadHandleSlot(Plot(i) + l.xPixels), yh = LoadHandleSlot(Plot(i) + l.yPixels);
        for (int32 k = 0; k < n && xh && yh; k++) {
            int16 x, y;
            std::memcpy(&x, *xh + 4 + 2 * k, 2);
            std::memcpy(&y, *yh + 4 + 2 * k, 2);
            out.emplace_back(x, y);
        }
        return out;
    }
    int32 Run(ConstTDPtr td, const void *data, int32 code, uint32 flags = 0, int32 minPlots = 0, int32 kind = 1) {
        const int32 xs[] = {1, xScale}, ys[] = {1, yScale};
        changed = hasPlots = -1;
        return DoWaveFormPlot(p.heap, graph, xs, ys, td, data, code, flags, minPlots, &changed, kind, &hasPlots);
    }
    int32 xScale = 0, yScale = 0, graph = 0, changed = 0, hasPlots = 0;
};

// {x0, dx, Y[]}: x0 not finite counts as 0, dx not finite or 0 as 1.
TEST_F(WaveformDataTest, OneWaveformWithItsStartAndStep) {
    struct Case {
        float64 x0, dx;
        Pts want;
    } cases[] = {
        {2, 0.5, {{20, 5}, {25, 6}, {30, 7}}},
        {2, 0, {{20, 5}, {30, 6}, {40, 7}}},
        {2, kNaN, {{20, 5}, {30, 6}, {40, 7}}},
        {kNaN, 1, {{0, 5}, {10, 6}, {20, 7}}},
        {-1e300 * 1e300, 2, {{0, 5}, {20, 6}, {40, 7}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << " " << c.dx);
        DataValue v("{dbl, dbl, []dbl}");
        std::memcpy(v.elt(0), &c.x0, 8);
        std::memcpy(v.elt(1), &c.dx, 8);
        SetArray<float64>(v.eltTD(2), v.elt(2), {3}, {5, 6, 7});
        EXPECT_EQ(Run(v.eltTD(0), v.p(), kGDWaveformCluster), mgNoErr);
        EXPECT_EQ(hasPlots, 1);
        EXPECT_EQ(changed, 0);
        ASSERT_EQ(Count(), 1);
        EXPECT_EQ(Points(0), c.want);
    }
}

// {x0, dx, Y[,]}: one plot per row, per column for kind 2; records beyond
// the data's plots are emptied.
TEST_F(WaveformDataTest, TwoDimensionalDataByRowsOrColumns) {
    DataValue v("{i32, i32, [,]dbl}");
    const int32 x0 = 1, dx = 2;
    std::memcpy(v.elt(0), &x0, 4);
    std::memcpy(v.elt(1), &dx, 4);
    SetArray<float64>(v.eltTD(2), v.elt(2), {2, 3}, {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(Run(v.eltTD(0), v.p(), kGDWaveformCluster2D, 0, 0, 2), mgNoErr);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Points(0), (Pts{{10, 1}, {30, 4}}));
    EXPECT_EQ(Points(2), (Pts{{10, 3}, {30, 6}}));
    ASSERT_EQ(Run(v.eltTD(0), v.p(), kGDWaveformCluster2D, 0, 3, 1), mgNoErr);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Points(0), (Pts{{10, 1}, {30, 2}, {50, 3}}));
    EXPECT_EQ(Points(1), (Pts{{10, 4}, {30, 5}, {50, 6}}));
    EXPECT_TRUE(Points(2).empty());
}

// [] {x0, dx, Y[]}: each plot with its own start and step; an empty array
// empties every plot and keeps their number.
TEST_F(WaveformDataTest, AnArrayOfWaveformsAndAnEmptyOne) {
    DataValue v("[]{dbl, dbl, []dbl}");
    ConstTDPtr cluster = ArrayEltTD(v.td());
    const int32 size = DataSize(cluster), head = ArrayEltOffset(v.td());
    UHandle h = DSNewHClr(head + 2 * size);
    ASSERT_NE(h, nullptr);
    StoreHandleSlot(v.p(), h);
    StoreI32(*h, 2);
    const float64 starts[2][2] = {{0, 1}, {5, 2}};
    const std::vector<std::vector<float64>> ys = {{1, 2}, {3}};
    for (int32 i = 0; i < 2; i++) {
        UPtr elt = *h + head + i * size;
        std::memcpy(elt + ClusterEltOffset(cluster, 0), &starts[i][0], 8);
        std::memcpy(elt + ClusterEltOffset(cluster, 1), &starts[i][1], 8);
        SetArray<float64>(NthTDPtr(cluster, 2), *LoadHandleSlot(v.p()) + head + i * size + ClusterEltOffset(cluster, 2),
                          {int32(ys[size_t(i)].size())}, ys[size_t(i)]);
    }
    ASSERT_EQ(Run(ArrayEltTD(v.td()), v.p(), kGDWaveformClusters), mgNoErr);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Points(0), (Pts{{0, 1}, {10, 2}}));
    EXPECT_EQ(Points(1), (Pts{{50, 3}}));
    EXPECT_EQ(hasPlots, 1);

    DataValue empty("[]{dbl, dbl, []dbl}");
    ASSERT_EQ(Run(ArrayEltTD(empty.td()), empty.p(), kGDWaveformClusters), mgNoErr);
    EXPECT_EQ(hasPlots, 0);
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(Points(0).empty());
    EXPECT_TRUE(Points(1).empty());
}

// {x0, dx, [] {Y[]}}: plots of different lengths sharing start and step.
TEST_F(WaveformDataTest, PlotsOfDifferentLengthsSharingTheirStart) {
    DataValue v("{dbl, dbl, []{[]sgl}}");
    const float64 x0 = 1, dx = 1;
    std::memcpy(v.elt(0), &x0, 8);
    std::memcpy(v.elt(1), &dx, 8);
    ConstTDPtr outer = v.eltTD(2), inner = ArrayEltTD(outer);
    const int32 size = DataSize(inner), head = ArrayEltOffset(outer);
    UHandle h = DSNewHClr(head + 2 * size);
    ASSERT_NE(h, nullptr);
    StoreHandleSlot(v.elt(2), h);
    StoreI32(*h, 2);
    SetArray<float32>(NthTDPtr(SkipTypeDefPtr(inner), 0), *h + head, {3}, {7, 8, 9});
    SetArray<float32>(NthTDPtr(SkipTypeDefPtr(inner), 0), *LoadHandleSlot(v.elt(2)) + head + size, {1}, {4});
    ASSERT_EQ(Run(v.eltTD(0), v.p(), kGDWaveformClusterRagged), mgNoErr);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Points(0), (Pts{{10, 7}, {20, 8}, {30, 9}}));
    EXPECT_EQ(Points(1), (Pts{{10, 4}}));
}

// Autoscaling: X to the span of the data, Y to the finite values the X
// scale shows; the limits' change is reported.
TEST_F(WaveformDataTest, AutoscalingFitsTheScalesFirst) {
    DataValue v("{dbl, dbl, []dbl}");
    const float64 x0 = 2, dx = 0.5;
    std::memcpy(v.elt(0), &x0, 8);
    std::memcpy(v.elt(1), &dx, 8);
    SetArray<float64>(v.eltTD(2), v.elt(2), {5}, {5, kNaN, 90, 1, 7});
    ASSERT_EQ(Run(v.eltTD(0), v.p(), kGDWaveformCluster, 0x200000 | 0x400000), mgNoErr);
    EXPECT_EQ(changed, kLimitsChanged);
    ScaleData sx{}, sy{};
    ASSERT_TRUE(GetScaleData(p.heap, ScaleDataRef(p.heap, xScale), &sx));
    ASSERT_TRUE(GetScaleData(p.heap, ScaleDataRef(p.heap, yScale), &sy));
    EXPECT_EQ(sx.min, 2);
    EXPECT_EQ(sx.max, 4);
    EXPECT_EQ(sy.min, 1);
    EXPECT_EQ(sy.max, 90);
    EXPECT_EQ(Points(0).front(), std::make_pair(0, 4));
    EXPECT_EQ(Points(0).back(), std::make_pair(100, 7));
}

// ---- Chart points ----

class ChartPointsTest : public WaveformDataTest {
protected:
    int32 Append(TestPlot &plot, int32 xIndex, int32 count, int32 capacity = 10, int32 allowed = 1) {
        scrollPixels = -1;
        scrollValue = -1;
        changedFlag = -1;
        return DeciMapChart(p.heap, graph, xScale, yScale, plot.rec(), capacity, count, xIndex, ring.data(), 8,
                            &scrollPixels, &scrollValue, allowed, tdFloat64, &changedFlag);
    }
    std::vector<float64> ring = std::vector<float64>(10, 0.0);
    int32 scrollPixels = 0, changedFlag = 0;
    float64 scrollValue = 0;
};

// New points follow the last old one; ring slots wrap at the capacity,
// below zero too.
TEST_F(ChartPointsTest, NewPointsJoinTheLastOldOne) {
    ring = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    TestPlot plot;
    ASSERT_EQ(Append(plot, 0, 3), mgNoErr);
    EXPECT_EQ(changedFlag, 1);
    EXPECT_EQ(plot.Mapped(), 3);
    ASSERT_EQ(Append(plot, 3, 2), mgNoErr);
    EXPECT_EQ(plot.Mapped(), 3);
    TestPlot wrapped;
    ASSERT_EQ(Append(wrapped, 12, 1), mgNoErr);
    ASSERT_EQ(Append(wrapped, 13, 1), mgNoErr);
    EXPECT_EQ(plot.Points(false), (Pts{{20, 3}, {30, 4}, {40, 5}}));
    EXPECT_EQ(wrapped.Points(false), (Pts{{120, 3}, {130, 4}}));
    TestPlot negative;
    ASSERT_EQ(Append(negative, -1, 1), mgNoErr);
    EXPECT_EQ(negative.Points(false), (Pts{{-10, 10}}));
}

// Points that pass the ring's end take their values from its start: a few,
// and many more than are mapped at one time.
TEST_F(ChartPointsTest, PointsPastTheRingsEndWrapToItsStart) {
    ring = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    TestPlot plot;
    ASSERT_EQ(Append(plot, 8, 5), mgNoErr);
    EXPECT_EQ(plot.Points(false), (Pts{{80, 9}, {90, 10}, {100, 1}, {110, 2}, {120, 3}}));

    constexpr int32 kCapacity = 1000, kFirst = 900, kCount = 400;
    ring.assign(kCapacity, 0);
    for (int32 i = 0; i < kCapacity; i++) ring[size_t(i)] = i % 97;
    TestPlot many;
    ASSERT_EQ(Append(many, kFirst, kCount, kCapacity), mgNoErr);
    Pts want;
    for (int32 k = 0; k < kCount; k++) want.push_back({10 * (kFirst + k), (kFirst + k) % kCapacity % 97});
    EXPECT_EQ(many.Points(false), want);
}

// A pixel column keeps its two extremes unless the plot shows markers.
TEST_F(ChartPointsTest, AColumnKeepsItsExtremes) {
    const int32 dense = Scale(Straight(0, 100, 0, 10));
    ring = {5, 9, 1, 7, 3, 0, 0, 0, 0, 0};
    struct Case {
        int16 pointStyle;
        int32 want;
    } cases[] = {{0, 2}, {9, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pointStyle);
        TestPlot plot;
        plot.Set<int16>(PlotRecordLayout().pointStyle, c.pointStyle);
        ASSERT_EQ(DeciMapChart(p.heap, graph, dense, yScale, plot.rec(), 10, 5, 0, ring.data(), 8, &scrollPixels,
                               &scrollValue, 1, tdFloat64, &changedFlag),
                  mgNoErr);
        EXPECT_EQ(plot.Mapped(), c.want);
        if (c.pointStyle == 0) EXPECT_EQ(plot.Points(false), (Pts{{0, 1}, {0, 9}}));
    }
}

// Counts the ring cannot hold map nothing.
TEST_F(ChartPointsTest, CountsTheRingCannotHoldMapNothing) {
    struct Case {
        int32 capacity, count;
    } cases[] = {{0, 1}, {-3, 1}, {10, 11}, {10, -1}, {10, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " " << c.count);
        TestPlot plot;
        plot.SetPoints({{1, 1}});
        EXPECT_EQ(Append(plot, 0, c.count, c.capacity), mgNoErr);
        EXPECT_EQ(changedFlag, 0);
        EXPECT_EQ(plot.Points(), (Pts{{1, 1}}));
    }
}

// Past the upper limit: a strip chart scrolls by the pixels passed, other
// charts by whole scale widths; without leave, not at all.
TEST_F(ChartPointsTest, TheScrollPastTheUpperLimit) {
    struct Case {
        int32 kind, xIndex, count, allowed, wantPixels;
        float64 wantValue;
    } cases[] = {
        {103, 10, 3, 1, 20, 2},
        {102, 20, 6, 1, 200, 20},
        {101, 9, 3, 1, 100, 10},
        {102, 5, 6, 1, 0, 0},
        {102, 20, 6, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.xIndex);
        p.SetHalf(graph, kGraphKindAt, c.kind);
        TestPlot plot;
        ASSERT_EQ(Append(plot, c.xIndex, c.count, 10, c.allowed), mgNoErr);
        EXPECT_EQ(scrollPixels, c.wantPixels);
        EXPECT_EQ(scrollValue, c.wantValue);
    }
}

}  // namespace
