// One plot drawn from its mapped points onto the recording drawable: lines
// segment by segment or as polylines sharing their ends, breaks at missing
// points, steps, marker shapes and sizes, stamped markers, transparent
// colours and the legend's zigzag sample; the plot records a graph gets
// and the legend rows that fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/drawport.h"
#include "graphics/recorddraw.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/plotsupp.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "tests/graphs/plotrecord.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"
#include "tests/types/datatest.h"
#include "tests/types/typestest.h"

QB_PLATFORM_TESTS(memory);

namespace {

using Pts = TestPlot::Pts;

// The recorded calls of the slots that draw, as text.
std::vector<std::string> Drawn(const std::vector<DrawCall> &calls, std::initializer_list<QBDrawableSlot> slots) {
    std::vector<std::string> out;
    for (const DrawCall &c : calls) {
        bool wanted = false;
        for (QBDrawableSlot s : slots) wanted |= c.op == s;
        if (!wanted) continue;
        std::string line = QBDrawableSlotName(c.op);
        for (int64 a : c.args) line += " " + std::to_string(a);
        out.push_back(line);
    }
    return out;
}

// The first point (h of the v, h pairs) of each recorded polyline.
std::vector<int64> PolylineStarts(const std::vector<DrawCall> &calls) {
    std::vector<int64> out;
    for (const DrawCall &c : calls)
        if (c.op == kQBDPolyLine) out.push_back(c.args[1]);
    return out;
}

Pts Diagonal(int32 n) {
    Pts p;
    for (int32 i = 0; i < n; i++) p.emplace_back(i, i % 7);
    return p;
}

constexpr std::initializer_list<QBDrawableSlot> kLines = {kQBDMoveTo, kQBDLineTo, kQBDPolyLine};
constexpr std::initializer_list<QBDrawableSlot> kShapes = {kQBDFrameOval, kQBDPaintOval, kQBDFrameRect,
                                                          kQBDPaintRect, kQBDSetPixel,  kQBDMoveTo,
                                                          kQBDLineTo};

// Up to five points are drawn segment by segment, more as polylines of at
// most 200 points sharing their end points.
TEST(DrawPlot, StraightLinesInBatchesSharingTheirEnds) {
    struct Case {
        int32 n;
        std::vector<int64> starts;
        size_t segments;
    } cases[] = {
        {5, {}, 5}, {6, {0}, 0}, {200, {0, 199}, 0}, {1000, {0, 199, 398, 597, 796, 995}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        TestPlot plot;
        plot.SetPoints(Diagonal(c.n));
        DrawRecorder rec;
        EXPECT_EQ(DrawPlot(plot.rec(), nullptr, nullptr), 0);
        EXPECT_EQ(PolylineStarts(rec.Calls()), c.starts);
        EXPECT_EQ(Drawn(rec.Calls(), {kQBDMoveTo, kQBDLineTo}).size(), c.segments);
        int64 points = 0;
        for (const DrawCall &call : rec.Calls())
            if (call.op == kQBDPolyLine) points += call.args.back() + 1;
        if (!c.starts.empty()) EXPECT_EQ(points, c.n + int64(c.starts.size()) - 1);
    }
}

// A missing point ends a line; the next present point starts the next.
TEST(DrawPlot, MissingPointsBreakTheLine) {
    TestPlot few;
    few.SetPoints({{0, 0}, {10, kNoPixel}, {20, 5}, {30, 6}});
    DrawRecorder rec;
    DrawPlot(few.rec(), nullptr, nullptr);
    EXPECT_EQ(Drawn(rec.Calls(), kLines), (std::vector<std::string>{"MoveTo 0 0", "MoveTo 20 5", "LineTo 30 6"}));
    RecordDrawClear();
    TestPlot many;
    Pts pts = Diagonal(10);
    pts[4].first = kNoPixel;
    many.SetPoints(pts);
    DrawPlot(many.rec(), nullptr, nullptr);
    EXPECT_EQ(PolylineStarts(rec.Calls()), (std::vector<int64>{0, 5}));
}

// Steps: 1 draws the vertical stroke first, 3 the horizontal; a gap is
// bridged back to the previous point's present coordinate.
TEST(DrawPlot, StepInterpolations) {
    const PlotLayout &l = PlotRecordLayout();
    struct Case {
        int16 interp;
        Pts pts;
        std::vector<std::string> want;
    } cases[] = {
        {1, {{0, 0}, {10, 5}, {10, 8}}, {"MoveTo 0 0", "LineTo 0 5", "LineTo 10 5", "LineTo 10 8"}},
        {3, {{0, 0}, {10, 5}, {12, 5}}, {"MoveTo 0 0", "LineTo 10 0", "LineTo 10 5", "LineTo 12 5"}},
        {1, {{0, 0}, {kNoPixel, 5}, {20, 9}}, {"MoveTo 0 0", "LineTo 0 5", "MoveTo 20 9", "MoveTo 20 9"}},
        {3, {{0, 0}, {10, kNoPixel}, {20, 9}}, {"MoveTo 0 0", "LineTo 10 0", "MoveTo 20 9", "MoveTo 20 9"}},
        {3, {{0, 0}, {10, 4}, {kNoPixel, kNoPixel}, {20, 9}}, {"MoveTo 0 0", "LineTo 10 0", "LineTo 10 4",
                                                              "MoveTo 20 9", "MoveTo 20 9"}},
        {7, {{0, 0}, {10, 4}}, {}},
        {0, {{0, 0}, {10, 4}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.interp);
        TestPlot plot;
        plot.Set<int16>(l.interp, c.interp);
        plot.SetPoints(c.pts);
        DrawRecorder rec;
        DrawPlot(plot.rec(), nullptr, nullptr);
        EXPECT_EQ(Drawn(rec.Calls(), kLines), c.want);
    }
}

// Marker shapes around (50, 40): widths up to 2 draw the same size, 4
// draws circles 10 pixels wide; the small frame of 19 is 2 by 2.
TEST(DrawPlot, MarkerShapesAndSizes) {
    const PlotLayout &l = PlotRecordLayout();
    struct Case {
        int16 style, width;
        std::vector<std::string> want;
    } cases[] = {
        {4, 0, {"FrameOval 38 48 43 53"}},
        {4, 1, {"FrameOval 38 48 43 53"}},
        {4, 2, {"FrameOval 38 48 43 53"}},
        {4, 4, {"FrameOval 36 46 46 56"}},
        {5, 1, {"PaintOval 38 48 43 53"}},
        {6, 1, {"FrameOval 38 48 43 53", "FrameOval 39 49 42 52"}},
        {7, 1, {"FrameOval 38 48 43 53", "SetPixel 50 40"}},
        {10, 1, {"FrameRect 38 48 43 53", "FrameRect 39 49 42 52"}},
        {12, 1, {"PaintRect 39 49 42 52"}},
        {13, 3, {"SetPixel 50 40"}},
        {14, 1, {"MoveTo 48 40", "LineTo 52 40", "MoveTo 50 38", "LineTo 50 42"}},
        {17, 4, {"MoveTo 48 38", "LineTo 52 42", "MoveTo 48 42", "LineTo 52 38"}},
        {18, 1, {"MoveTo 50 38", "LineTo 52 40", "LineTo 50 42", "LineTo 48 40", "LineTo 50 38"}},
        {19, 1, {"FrameRect 39 49 41 51"}},
        {3, 1, {}},
        {20, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " width " << c.width);
        TestPlot plot;
        plot.Set<int16>(l.interp, 0);
        plot.Set<int16>(l.pointStyle, c.style);
        plot.Set<int16>(l.lineWidth, c.width);
        plot.SetPoints({{50, 40}});
        DrawRecorder rec;
        DrawPlot(plot.rec(), nullptr, nullptr);
        EXPECT_EQ(Drawn(rec.Calls(), kShapes), c.want);
    }
}

// Stamped markers set the pixels of the style's 5 by 5 bitmap: the small
// frame of 19 is a 3 by 3 ring.
TEST(DrawPlot, StampedMarkers) {
    const PlotLayout &l = PlotRecordLayout();
    TestPlot plot;
    plot.Set<int16>(l.interp, 0);
    plot.Set<int16>(l.pointStyle, 19);
    plot.SetPoints({{10, 20}});
    Rect stamp{0, 0, 100, 100};
    DrawRecorder rec;
    DrawPlot(plot.rec(), nullptr, &stamp);
    EXPECT_EQ(Drawn(rec.Calls(), kShapes),
              (std::vector<std::string>{"SetPixel 9 19", "SetPixel 10 19", "SetPixel 11 19", "SetPixel 9 20",
                                        "SetPixel 11 20", "SetPixel 9 21", "SetPixel 10 21", "SetPixel 11 21"}));
}

// A transparent line colour leaves the markers; both transparent draw
// nothing at all, in the plot area or the legend.
TEST(DrawPlot, TransparentColours) {
    const PlotLayout &l = PlotRecordLayout();
    struct Case {
        uint32 line, fill;
        size_t lines, markers;
    } cases[] = {
        {0xFF0000, 0x00FF00, 1, 3},
        {kDColorNone, 0x00FF00, 0, 3},
        {0xFF0000, kDColorNone, 1, 0},
        {kDColorNone, kDColorNone, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        TestPlot plot;
        plot.Set<uint32>(l.lineColor, c.line);
        plot.Set<uint32>(l.fillColor, c.fill);
        plot.Set<int16>(l.pointStyle, 9);
        plot.SetPoints({{1, 1}, {5, 5}, {9, 1}});
        DrawRecorder rec;
        DrawPlot(plot.rec(), nullptr, nullptr);
        EXPECT_EQ(Drawn(rec.Calls(), {kQBDMoveTo}).size(), c.lines);
        EXPECT_EQ(Drawn(rec.Calls(), {kQBDPaintRect}).size(), c.markers);
        if (c.line == kDColorNone && c.fill == kDColorNone) {
            Rect r{0, 0, 20, 40};
            DrawPlot(plot.rec(), &r, nullptr);
            EXPECT_TRUE(rec.Calls().empty());
        }
    }
}

// The current window's clip (flag and rectangle) when a polyline was drawn.
struct WindowClip {
    int32 flag;
    Rect rect;
};
std::vector<WindowClip> gPolylineClips;

// The legend sample: a zigzag between the top and bottom of the rectangle
// inset by 2 (and 2 and 3 more at the right and bottom), one point every
// 2 * width + 8 pixels, drawn with the window's clip narrowed to the
// rectangle and the clip put back.
TEST(DrawPlot, TheLegendSampleIsAZigzag) {
    TestPlot plot;
    plot.SetPoints({{500, 500}});
    Rect r{100, 0, 120, 40};
    static const uint8 kTitle[] = {6, 's', 'a', 'm', 'p', 'l', 'e'};
    RecordingWindow window(kTitle);
    DrawRecorder rec;
    // The recording table, which also notes the window's clip at each
    // polyline, while the recorder lasts.
    static QBDrawable spy;
    spy = gQBRecordDrawable;
    spy.procs.polyLine = [](const Point *points, int32 n) {
        gPolylineClips.push_back({(*gCurWind)->clipFlag, (*gCurWind)->clipRect});
        gQBRecordDrawable.procs.polyLine(points, n);
    };
    gPolylineClips.clear();
    gQBDrawable = &spy;
    EXPECT_EQ(DrawPlot(plot.rec(), &r, nullptr), 0);
    EXPECT_EQ(r, (Rect{102, 2, 115, 36}));
    EXPECT_EQ(Drawn(rec.Calls(), kLines),
              (std::vector<std::string>{"PolyLine 114 2 103 12 114 22 103 32 114 42 103 52 5"}));
    ASSERT_EQ(gPolylineClips.size(), 1u);
    EXPECT_EQ(gPolylineClips[0].flag, 1);
    EXPECT_EQ(gPolylineClips[0].rect, (Rect{100, 0, 120, 40}));
    EXPECT_EQ((*gCurWind)->clipFlag, 0) << "the window's clip put back";
}

class PlotRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        graph = p.New(kClassGraph);
        p.SetWord(graph, kGraphValueAt, ds.Grow(96, 8));
    }
    void TearDown() override {
        SetNumPlots(p.heap, graph, 0, 0);
        if (UHandle plots = LoadHandleSlot(*ds.ds + p.Word(graph, kGraphValueAt))) DSDisposeHandle(plots);
    }
    uint8 *Plot(int32 i) { return GraphPlots(p.heap, graph) + 4 + i * PlotRecordLayout().size; }
    int32 Count() {
        int32 n = 0;
        if (const uint8 *plots = GraphPlots(p.heap, graph)) std::memcpy(&n, plots, 4);
        return n;
    }
    template <typename T>
    T Get(int32 i, int32 at) {
        T v;
        std::memcpy(&v, Plot(i) + at, sizeof v);
        return v;
    }
    std::string Name(int32 i) {
        UHandle h = LoadHandleSlot(Plot(i) + PlotRecordLayout().name);
        int32 n;
        std::memcpy(&n, *h, 4);
        return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n));
    }
    PanelBuild p;
    PanelDataSpace ds{p, 64};
    int32 graph = 0;
};

// The larger of the two counts; new records get their defaults and names
// by index, old ones stay.
TEST_F(PlotRecordsTest, SetNumPlotsGivesNewPlotsTheirDefaults) {
    const PlotLayout &l = PlotRecordLayout();
    ASSERT_EQ(SetNumPlots(p.heap, graph, 1, 0), mgNoErr);
    std::memcpy(Plot(0) + l.lineColor, "\x11\x22\x33\x00", 4);
    ASSERT_EQ(SetNumPlots(p.heap, graph, 0, 3), mgNoErr);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Get<uint32>(0, l.lineColor), 0x332211u);
    for (int32 i = 1; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Name(i), "Plot " + std::to_string(i));
        EXPECT_EQ(Get<uint32>(i, l.lineColor), 0xFFFFFFu);
        EXPECT_EQ(Get<uint32>(i, l.fillColor), 0xFFFFFFu);
        EXPECT_EQ(Get<int16>(i, l.interp), 2);
        EXPECT_EQ(Get<int16>(i, l.lineWidth), 1);
        EXPECT_EQ(Get<int16>(i, l.pointStyle), 0);
        EXPECT_EQ(Get<int16>(i, l.fillStyle), 0);
        EXPECT_EQ(Get<int32>(i, l.mapped), 0);
    }
    ASSERT_EQ(SetNumPlots(p.heap, graph, 2, -1), mgNoErr);
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(AssertsIn("plotdraw", [&] { EXPECT_EQ(SetNumPlots(p.heap, graph, -1, -2), 1); }));
    EXPECT_EQ(Count(), 2);
}

// Rows of the legend label's height + 6 that fit the legend part.
TEST_F(PlotRecordsTest, LegendRowsThatFit) {
    EXPECT_EQ(CalcLegendLen(p.heap, graph), 0);
    const int32 label = p.New(kClassLabel);
    p.SetBounds(label, 0, 0, 16, 40);
    p.SetWord(graph, kGraphLegendLabelAt, label);
    const int32 legend = p.Part(graph, kClassCosmetic, kPartLegend);
    p.SetBounds(legend, 10, 10, 60, 90);
    EXPECT_EQ(CalcLegendLen(p.heap, graph), 2);
    p.SetBounds(label, 0, 0, 0, 40);
    EXPECT_EQ(CalcLegendLen(p.heap, graph), 8);
}

}  // namespace
