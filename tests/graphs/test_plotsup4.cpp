// Fill styles from the plot menus and back, and the fills and bars of plots
// drawn onto the recording drawable: polygons to a baseline of 500 points
// each, bars as thick as their spacing, fills to another plot, legend
// samples.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "graphics/recorddraw.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/plotfields.h"
#include "graphs/plotsup4.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "windows/wind.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

constexpr int16 kNone = 15005;

class FillTest : public ::testing::Test {
protected:
    void SetUp() override {
        CtlInstallServices();
        GraphInstallServices();
        static const uint8 kTitle[] = {4, 'f', 'i', 'l', 'l'};
        window_.emplace(kTitle);
        graph = p.New(kClassGraph);
        at_ = ds.Grow(DataSize(gTDTable[41]), 8);
        p.SetWord(graph, kGraphValueAt, at_);
        Kind(1);
        // Zero on pixel 200, 100 on pixel 0.
        yScale_ = Scale(kPartYScale, 0, 100, 200, 0);
        ASSERT_EQ(SetNumPlots(p.heap, graph, 1, 1), mgNoErr);
    }
    void TearDown() override {
        window_.reset();
        DeflateData(gTDTable[41], *ds.ds + at_, *ds.ds + at_ + DataSize(gTDTable[41]));
        DPForgetRegisteredMethods();
    }
    void Kind(int32 kind) { p.SetHalf(graph, kGraphKindAt, kind); }
    int32 Scale(int32 partID, float64 min, float64 max, int16 pixStart, int16 pixEnd, int32 ord = 0) {
        const int32 part = p.Part(graph, kClassScale, partID, ord);
        const int32 rec = ds.Grow(kScaleRecordSize, 8);
        p.SetWord(part, kScaleValueAt, rec);
        SetScale(rec, min, max, pixStart, pixEnd);
        return rec;
    }
    void SetScale(int32 rec, float64 min, float64 max, int16 pixStart, int16 pixEnd) {
        ScaleData s{};
        s.min = min;
        s.max = max;
        s.pixStart = pixStart;
        s.pixEnd = pixEnd;
        s.mult = 1;
        ASSERT_TRUE(PutScaleData(p.heap, rec, s));
    }
    UHandle Plots() { return LoadHandleSlot(*ds.ds + at_); }
    uint8 *Plot(int32 k) { return PlotArrayRecord(Plots(), k); }
    // Plot k's mapped points, fill style, interpolation and a red fill.
    void Set(int32 k, const std::vector<int16> &x, const std::vector<int16> &y, int16 fill, int16 interp = 2) {
        const PlotLayout &l = PlotRecordLayout();
        const int32 n = int32(x.size());
        for (int32 at : {l.xPixels, l.yPixels}) {
            ASSERT_EQ(NumericArrayResize(tdInt16, 1, Plot(k) + at, n), mgNoErr);
            UHandle h = LoadHandleSlot(Plot(k) + at);
            if (!h) continue;
            std::memcpy(*h, &n, 4);
            if (n) std::memcpy(*h + 4, (at == l.xPixels ? x : y).data(), size_t(2 * n));
        }
        std::memcpy(Plot(k) + l.mapped, &n, 4);
        SetPlotI16(Plot(k), l.fillStyle, fill);
        SetPlotI16(Plot(k), l.interp, interp);
        const uint32 red = 0xFF0000;
        std::memcpy(Plot(k) + l.fillColor, &red, 4);
    }
    void Draw(int32 k = 0, const Rect *legend = nullptr) {
        RecordDrawClear();
        DrawFillPlot(Plot(k), legend, nullptr, p.heap, graph, k);
    }
    // The recorded calls that paint, one line each, as the recorder writes them.
    std::string Painted() {
        std::istringstream in(drawing.Text());
        std::string line, out;
        while (std::getline(in, line))
            for (const char *op : {"PaintPoly ", "PaintRect ", "MoveTo ", "LineTo "})
                if (line.rfind(op, 0) == 0) out += line + "\n";
        return out;
    }
    // The polygons painted: their points (the closing one left out) and shapes.
    struct Poly {
        std::vector<Point> pts;
        int64 shape;
    };
    std::vector<Poly> Polys() {
        std::vector<Poly> out;
        for (const DrawCall &c : drawing.Calls()) {
            if (c.op != kQBDPaintPoly) continue;
            const int64 n = c.args[c.args.size() - 2];
            Poly poly{{}, c.args.back()};
            for (int64 i = 0; i < n; i++) poly.pts.push_back(Point{int16(c.args[size_t(2 * i)]), int16(c.args[size_t(2 * i + 1)])});
            out.push_back(poly);
        }
        return out;
    }

    DrawRecorder drawing;
    PanelBuild p;
    PanelDataSpace ds{p, 64};
    int32 graph = 0;
    int32 yScale_ = 0;

private:
    int32 at_ = 0;
    std::optional<RecordingWindow> window_;
};

bool Same(Point a, Point b) { return a.v == b.v && a.h == b.h; }

// The window's clip at each rectangle or polygon painted, while it lives.
std::vector<Rect> gClips;
class ClipSpy {
public:
    ClipSpy() : saved_(gQBDrawable) {
        gClips.clear();
        spy_ = gQBRecordDrawable;
        spy_.procs.paintRect = [](const Rect *r) {
            gClips.push_back((*gCurWind)->clipRect);
            gQBRecordDrawable.procs.paintRect(r);
        };
        spy_.procs.paintPoly = [](const Point *pts, int32 n, int32 shape) {
            gClips.push_back((*gCurWind)->clipRect);
            gQBRecordDrawable.procs.paintPoly(pts, n, shape);
        };
        gQBDrawable = &spy_;
    }
    ~ClipSpy() { gQBDrawable = saved_; }
    ClipSpy(const ClipSpy &) = delete;
    ClipSpy &operator=(const ClipSpy &) = delete;

private:
    QBDrawable *saved_;
    QBDrawable spy_{};
};
bool SameRect(const Rect &a, const Rect &b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// 1000 points filled to zero along lines: three non-convex polygons from
// points 0, 499 and 998, each closed along the baseline, in the fill colour.
TEST_F(FillTest, AWaveformFillsToZeroInPolygonsOf500Points) {
    std::vector<int16> x, y;
    for (int32 i = 0; i < 1000; i++) x.push_back(int16(i)), y.push_back(int16(50 + i % 7));
    Set(0, x, y, kFillBaselineZero);
    Draw();
    const std::vector<Poly> polys = Polys();
    ASSERT_EQ(polys.size(), 3u);
    const int32 first[] = {0, 499, 998}, last[] = {499, 998, 999};
    for (size_t c = 0; c < 3; c++) {
        SCOPED_TRACE(c);
        const std::vector<Point> &pts = polys[c].pts;
        EXPECT_EQ(polys[c].shape, 1);
        ASSERT_EQ(pts.size(), size_t(last[c] - first[c] + 3));
        EXPECT_TRUE(Same(pts.front(), Point{200, int16(first[c])}));
        for (int32 i = first[c]; i <= last[c]; i++)
            EXPECT_TRUE(Same(pts[size_t(i - first[c] + 1)], Point{y[size_t(i)], int16(i)})) << i;
        EXPECT_TRUE(Same(pts.back(), Point{200, int16(last[c])}));
    }
    EXPECT_NE(drawing.Text().find("SelectNormPen 16711680"), std::string::npos);
}

// The baseline of each kind on a rising and an inverted Y scale.
TEST_F(FillTest, BaselinesFollowTheScaleDirection) {
    struct Case {
        float64 min, max;
        int16 fill;
        int16 base;
    } cases[] = {
        {0, 100, kFillBaselineZero, 200},     {0, 100, kFillBaselinePlusInf, 0},
        {0, 100, kFillBaselineMinusInf, 200}, {-100, 100, kFillBaselineZero, 100},
        {100, 0, kFillBaselineZero, 0},       {100, 0, kFillBaselinePlusInf, 200},
        {100, 0, kFillBaselineMinusInf, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << " " << c.fill);
        SetScale(yScale_, c.min, c.max, 200, 0);
        Set(0, {10, 20}, {50, 60}, c.fill);
        Draw();
        const std::vector<Poly> polys = Polys();
        ASSERT_EQ(polys.size(), 1u);
        EXPECT_TRUE(Same(polys[0].pts.front(), Point{c.base, 10}));
        EXPECT_TRUE(Same(polys[0].pts.back(), Point{c.base, 20}));
    }
}

// Steps and lines of a waveform's fill outline; an XY graph fills piece by
// piece with convex polygons; points without a position are left out.
TEST_F(FillTest, OutlinesFollowTheInterpolation) {
    struct Case {
        int32 kind;
        int16 interp;
        std::vector<int16> y;
        std::string painted;
    } cases[] = {
        {1, 1, {50, 60, 40}, "PaintPoly 200 10 50 10 60 10 60 20 40 20 40 30 200 30 200 10 7 1\n"},
        {1, 3, {50, 60, 40}, "PaintPoly 200 10 50 10 50 20 60 20 60 30 40 30 200 30 200 10 7 1\n"},
        {1, 2, {50, kNone, 40}, "PaintPoly 200 10 50 10 40 30 200 30 200 10 4 1\n"},
        {1, 0, {50, kNone, 40}, "MoveTo 10 50\nLineTo 10 200\nMoveTo 30 40\nLineTo 30 200\n"},
        {1, 7, {50, 60, 40}, ""},
        {0, 1, {50, 60, 40},
         "PaintPoly 200 10 60 10 60 20 200 20 200 10 4 0\nPaintPoly 200 20 40 20 40 30 200 30 200 20 4 0\n"},
        {0, 3, {50, 60, 40},
         "PaintPoly 200 10 50 10 50 20 200 20 200 10 4 0\nPaintPoly 200 20 60 20 60 30 200 30 200 20 4 0\n"},
        {0, 2, {50, kNone, 40}, ""},
        {0, 2, {50, 60, 40},
         "PaintPoly 200 10 50 10 60 20 200 20 200 10 4 0\nPaintPoly 200 20 60 20 40 30 200 30 200 20 4 0\n"},
        {0, 0, {50, 60, 40},
         "MoveTo 10 50\nLineTo 10 200\nMoveTo 20 60\nLineTo 20 200\nMoveTo 30 40\nLineTo 30 200\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.interp);
        Kind(c.kind);
        Set(0, {10, 20, 30}, c.y, kFillBaselineZero, c.interp);
        Draw();
        EXPECT_EQ(Painted(), c.painted);
    }
}

// A mapped count beyond what the pixel arrays hold draws the points they hold.
TEST_F(FillTest, AMappedCountBeyondThePixelArraysIsCut) {
    Kind(0);
    Set(0, {10, 20, 30}, {50, 60, 40}, kFillBaselineZero, 0);
    const int32 many = 1000;
    std::memcpy(Plot(0) + PlotRecordLayout().mapped, &many, 4);
    Draw();
    EXPECT_EQ(Painted(), "MoveTo 10 50\nLineTo 10 200\nMoveTo 20 60\nLineTo 20 200\nMoveTo 30 40\nLineTo 30 200\n");
}

// Bars: on an XY graph each as thick as its nearest neighbour's spacing
// (narrow bars four fifths of it), on other graphs all as thick as the
// first spacing; one-pixel bars are lines; horizontal bars only on an XY
// graph. A stored style whose bar bits have no valid baseline draws nothing.
TEST_F(FillTest, BarsStandOnTheirBaseline) {
    struct Case {
        const char *what;
        int32 kind;
        int16 fill;
        std::string painted;
    } cases[] = {
        {"XY, full width", 0, 0x1B, "PaintRect 50 9 201 14\nPaintRect 50 13 201 18\nPaintRect 60 18 201 25\n"},
        {"XY, narrow", 0, 0x1A, "PaintRect 50 9 201 13\nPaintRect 50 13 201 17\nPaintRect 60 19 201 24\n"},
        {"XY, lines", 0, 0x19, "MoveTo 10 50\nLineTo 10 200\nMoveTo 14 50\nLineTo 14 200\nMoveTo 20 60\nLineTo 20 200\n"},
        {"waveform, full width", 1, 0x1B, "PaintRect 50 9 201 14\nPaintRect 50 13 201 18\nPaintRect 60 19 201 24\n"},
        {"waveform, narrow", 1, 0x1A, "PaintRect 50 9 201 13\nPaintRect 50 13 201 17\nPaintRect 60 19 201 23\n"},
        {"XY, horizontal lines", 0, 0x15, "MoveTo 10 50\nLineTo 0 50\nMoveTo 14 50\nLineTo 0 50\nMoveTo 20 60\nLineTo 0 60\n"},
        {"XY, horizontal full width", 0, 0x17, "PaintRect 49 0 51 11\nPaintRect 49 0 51 15\nPaintRect 55 0 66 21\n"},
        {"waveform, horizontal", 1, 0x17, ""},
        {"XY 201, horizontal", 201, 0x15, ""},
        {"bars without a baseline", 1, 0x0B, ""},
        {"vertical and horizontal bars", 1, 0x1F, ""},
        {"two baselines", 1, 0x39, ""},
        {"a bar variant alone", 1, 0x03, ""},
    };
    Scale(kPartXScale, 0, 100, 0, 100);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Kind(c.kind);
        Set(0, {10, 14, 20}, {50, 50, 60}, c.fill);
        Draw();
        EXPECT_EQ(Painted(), c.painted);
    }
}

// Stacked plots fill to the Y scale of their own plot area, at most the
// last shown area's; other graphs to the first Y scale.
TEST_F(FillTest, StackedPlotsFillToTheirOwnYScale) {
    p.Part(graph, kClassCosmetic, kPartContent, 0);
    const int32 area1 = p.Part(graph, kClassCosmetic, kPartContent, 1);
    Scale(kPartYScale, 0, 100, 300, 100, 1);  // zero on pixel 300
    struct Case {
        uint32 flags;
        int32 index;
        bool hidden;  // plot area 1
        int16 base;
    } cases[] = {{0x80000, 0, false, 200}, {0x80000, 1, false, 300}, {0x80000, 5, false, 300},
                 {0, 1, false, 200},       {0x80000, 1, true, 200}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.index << " " << c.hidden);
        p.SetFlags(graph, c.flags);
        p.SetFlags(area1, c.hidden ? kFPObjHidden : 0);
        Set(0, {10, 20}, {50, 60}, kFillBaselineZero);
        RecordDrawClear();
        DrawFillPlot(Plot(0), nullptr, nullptr, p.heap, graph, c.index);
        const std::vector<Poly> polys = Polys();
        ASSERT_EQ(polys.size(), 1u);
        EXPECT_TRUE(Same(polys[0].pts.front(), Point{c.base, 10}));
    }
}

// A chart's thick bars are clipped to the side the data run toward.
TEST_F(FillTest, AChartClipsThickBarsToTheSideOfItsData) {
    Kind(101);
    const auto flagBefore = (*gCurWind)->clipFlag;
    Set(0, {30, 20, 10}, {50, 50, 60}, 0x1B);
    {
        ClipSpy spy;
        Draw();
    }
    EXPECT_EQ(Painted(), "PaintRect 50 26 201 37\nPaintRect 50 16 201 27\nPaintRect 60 6 201 17\n");
    ASSERT_EQ(gClips.size(), 3u);
    for (const Rect &clip : gClips) EXPECT_TRUE(SameRect(clip, Rect{-32000, -32000, 32000, 31}));
    EXPECT_EQ((*gCurWind)->clipFlag, flagBefore);  // the window's own clip is back
    Set(0, {10, 20, 30}, {50, 50, 60}, 0x1B);
    {
        ClipSpy spy;
        Draw();
    }
    ASSERT_EQ(gClips.size(), 3u);
    EXPECT_TRUE(SameRect(gClips[0], Rect{-32000, 10, 32000, 32000}));
    Set(0, {30, 30, 20}, {50, 50, 60}, 0x1B);  // no spacing: bars one pixel thick, no clip
    Draw();
    EXPECT_EQ(Painted(), "MoveTo 30 50\nLineTo 30 200\nMoveTo 30 50\nLineTo 30 200\nMoveTo 20 60\nLineTo 20 200\n");
}

// A fill to a plot that does not exist draws nothing and draws once it
// exists: own points forward, the target's back, the longer plot's rest
// fanned from the shorter plot's last point.
TEST_F(FillTest, AFillToAnotherPlotWaitsForThePlot) {
    Set(0, {0, 10, 20}, {10, 10, 30}, int16(kFillToPlot + 1));
    Draw();
    EXPECT_EQ(Painted(), "");
    EXPECT_EQ(PlotI16(Plot(0), PlotRecordLayout().fillStyle), kFillToPlot + 1);
    ASSERT_EQ(SetNumPlots(p.heap, graph, 2, 2), mgNoErr);
    Set(1, {0, 10}, {50, 50}, 0, 1);
    Draw();
    EXPECT_EQ(Painted(),
              "PaintPoly 10 0 10 10 50 10 50 0 50 0 10 0 5 1\n"
              "PaintPoly 50 10 10 10 30 20 50 10 3 1\n");
    Set(1, {}, {}, 0);
    Draw();
    EXPECT_EQ(Painted(), "");
}

// A legend sample fills its zigzag to the middle of the reduced rectangle
// and paints inside the rectangle only; fills to plots and transparent
// fills draw nothing there.
TEST_F(FillTest, ALegendSampleFillsItsZigzag) {
    const Rect legend{10, 100, 30, 140};
    Set(0, {}, {}, kFillBaselineZero);
    {
        ClipSpy spy;
        Draw(0, &legend);
    }
    ASSERT_EQ(gClips.size(), 1u);
    EXPECT_TRUE(SameRect(gClips[0], legend));
    const std::vector<Poly> polys = Polys();
    ASSERT_EQ(polys.size(), 1u);
    const std::vector<Point> want = {{18, 102}, {24, 102}, {13, 112}, {24, 122}, {13, 132}, {24, 142},
                                     {13, 152}, {18, 152}};
    ASSERT_EQ(polys[0].pts.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) EXPECT_TRUE(Same(polys[0].pts[i], want[i])) << i;

    SetPlotI16(Plot(0), PlotRecordLayout().fillStyle, kFillToPlot);
    Draw(0, &legend);
    EXPECT_EQ(Painted(), "");
    SetPlotI16(Plot(0), PlotRecordLayout().fillStyle, kFillBaselineZero);
    const uint32 none = 0x1000000;
    std::memcpy(Plot(0) + PlotRecordLayout().fillColor, &none, 4);
    Draw(0, &legend);
    EXPECT_EQ(drawing.Text(), "");
}

// The menus' items set the fill style, and the style shows as the item.
TEST(FillStyles, MenuItemsSetTheStyle) {
    struct Case {
        int16 before;
        int32 selector, item;
        int16 after;
    } cases[] = {
        {0, kFillMenuBarPlots, 0, 0x10},          {0x40, kFillMenuBarPlots, 2, 0x4A},
        {0x1B, kFillMenuBarPlots, 5, 0x16},       {300, kFillMenuBarPlots, 1, 0x19},
        {0x1A, kFillMenuBaseline, 0, 0},          {0x0A, kFillMenuBaseline, 1, 0x1A},
        {0x1A, kFillMenuBaseline, 2, 0x4A},       {0x1A, kFillMenuBaseline, 3, 0x2A},
        {0x1A, kFillMenuBaseline, 4, 255},        {0, kFillMenuBaseline, 6, 257},
        {260, kFillMenuBaseline, 1, 0x10},        {0x1A, kFillMenuCommonPlots, 3, 0x10},
        {0x10, kFillMenuCommonPlots, 4, 0x19},    {0, kFillMenuCommonPlots, 5, 0x1B},
        {0x19, kFillMenuCommonPlots, 0, 0},       {0x19, kFillMenuCommonPlots, 9, 0},
    };
    const PlotLayout &l = PlotRecordLayout();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.selector << " " << c.item);
        std::vector<uint8> rec(size_t(l.size), 0);
        SetPlotI16(rec.data(), l.fillStyle, c.before);
        SetUpFillStyles(rec.data(), c.item, c.selector);
        EXPECT_EQ(PlotI16(rec.data(), l.fillStyle), c.after);
    }
}

// The common plots' presets set the whole look.
TEST(FillStyles, CommonPlotsSetTheLook) {
    struct Case {
        int32 item;
        int16 interp, point, fill;
    } cases[] = {{0, 2, 0, 0}, {1, 0, 8, 0}, {2, 2, 8, 0}, {3, 2, 0, 0x10}, {4, 0, 0, 0x19}, {5, 0, 0, 0x1B},
                 {6, 0, 0, 0}};
    const PlotLayout &l = PlotRecordLayout();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        std::vector<uint8> rec(size_t(l.size), 0);
        SetPlotI16(rec.data(), l.lineWidth, 4);
        SetPlotI16(rec.data(), l.lineStyle, 2);
        SetPlotI16(rec.data(), l.pointStyle, 5);
        SetPlotI16(rec.data(), l.interp, 3);
        SetUpFillStyles(rec.data(), c.item, kFillMenuCommonPlots);
        EXPECT_EQ(PlotI16(rec.data(), l.lineWidth), 1);
        EXPECT_EQ(PlotI16(rec.data(), l.lineStyle), 0);
        EXPECT_EQ(PlotI16(rec.data(), l.interp), c.interp);
        EXPECT_EQ(PlotI16(rec.data(), l.pointStyle), c.point);
        EXPECT_EQ(PlotI16(rec.data(), l.fillStyle), c.fill);
    }
}

TEST(FillStyles, ConvertFillToIndexShowsTheMenuItem) {
    struct Case {
        int16 fill;
        int32 selector, index;
    } cases[] = {
        {255, kFillMenuBaseline, 4}, {258, kFillMenuBaseline, 7}, {255, kFillMenuBarPlots, 0},
        {0x1A, kFillMenuBarPlots, 2}, {0x17, kFillMenuBarPlots, 6}, {0x10, kFillMenuBarPlots, 0},
        {0x1A, kFillMenuBaseline, 1}, {0x4A, kFillMenuBaseline, 2}, {0x20, kFillMenuBaseline, 3},
        {0x30, kFillMenuBaseline, 0}, {0, kFillMenuBaseline, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(ConvertFillToIndex(c.fill, c.selector), c.index) << c.fill << " " << c.selector;
}

}  // namespace
