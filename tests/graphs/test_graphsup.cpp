// The plot-area helpers on the recording drawable through the layer's
// registration: the grid of stacked plot areas (each area's own Y scale,
// the one X scale), a grid in the area's own colour left to the first
// pass, no grid at all, the grid offset; the eraser's rectangles; and the
// scroll test of a chart's scroll bar.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/ctlservices.h"
#include "controls/paneldraw.h"
#include "graphics/drawport.h"
#include "graphics/recorddraw.h"
#include "graphs/graph.h"
#include "graphs/graphpens.h"
#include "graphs/graphservices.h"
#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/scale.h"
#include "graphs/scalesup.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "objects/transact.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"

QB_PLATFORM_TESTS(memory);

namespace {

constexpr uint32 kNone = 0x1000000;
constexpr int32 kScaleRecordBytes = 200;

using Points = std::vector<std::pair<int64, int64>>;

class GraphSupTest : public ::testing::Test {
protected:
    void SetUp() override {
        CtlInstallServices();
        GraphInstallServices();
        GraphPens pens{};
        pens.majorGridPen = [] { return int32(11); };
        pens.minorGridPen = [] { return int32(12); };
        savedPens = GraphPensSetHooks(pens);
        static const uint8 kTitle[] = {4, 'g', 'r', 'i', 'd'};
        window_.emplace(kTitle);
        graph = p.New(kClassGraph);
        p.SetBounds(graph, 0, 0, 240, 320);
        xScale = Scale(kPartXScale, 0, true, 0, 10, 5, 100, 300);
        Area(0, Rect{10, 100, 110, 300});
        yScales[0] = Scale(kPartYScale, 0, false, 0, 10, 5, 110, 10);
        SetGrid(0x00FF00, 0x0000FF);
    }
    void TearDown() override {
        window_.reset();
        GraphPensRestoreHooks(savedPens);
        DPForgetRegisteredMethods();
    }

    // A scale part of the graph whose record maps min..max to pixels
    // pixStart..pixEnd with ticks from min by inc.
    int32 Scale(int32 id, int32 ord, bool horizontal, float64 min, float64 max, float64 inc, int16 pixStart,
                int16 pixEnd) {
        const int32 scale = p.Part(graph, kClassScale, id, ord);
        const int32 ref = ds.Grow(kScaleRecordBytes, 8);
        p.SetWord(scale, kScaleValueAt, ref);
        p.SetHalf(scale, kScaleEditLabelAt, -1);
        p.SetFlags(scale, kScaleInnerTicks | (horizontal ? kScaleHorizontal : 0));
        ScaleData s{};
        s.min = min;
        s.max = max;
        s.inc = inc;
        s.start = min;
        s.minorInc = inc / 2;
        s.mult = 1;
        s.pixStart = pixStart;
        s.pixEnd = pixEnd;
        EXPECT_TRUE(PutScaleData(p.heap, ref, s));
        return scale;
    }
    int32 Area(int32 ord, Rect r, uint32 fill = 0xFFFFFF) {
        const int32 area = p.Part(graph, kClassCosmetic, kPartContent, ord);
        p.SetBounds(area, r.top, r.left, r.bottom, r.right);
        ObjAt<CosmeticRec>(p.heap, area)->back = int32(fill);
        return area;
    }
    void SetGrid(uint32 x, uint32 y) {
        p.SetWord(graph, kGraphXGridColorAt, int32(x));
        p.SetWord(graph, kGraphYGridColorAt, int32(y));
    }
    // The start of every grid line drawn, as (h, v).
    Points Starts() {
        Points out;
        for (const DrawCall &c : drawing.Calls())
            if (c.op == kQBDMoveTo) out.emplace_back(c.args[0], c.args[1]);
        return out;
    }
    // The rectangles painted, as top, left, bottom, right.
    std::vector<Rect> Painted() {
        std::vector<Rect> out;
        for (const DrawCall &c : drawing.Calls())
            if (c.op == kQBDPaintRect)
                out.push_back(Rect{int16(c.args[0]), int16(c.args[1]), int16(c.args[2]), int16(c.args[3])});
        return out;
    }

    GraphPens savedPens{};
    DrawRecorder drawing;
    PanelBuild p;
    PanelDataSpace ds{p, 64};
    int32 graph = 0, xScale = 0, yScales[2] = {};

private:
    std::optional<RecordingWindow> window_;
};

// With stacked plots every area's Y grid comes from its own Y scale (area 1
// spans 0..100 by 25), its X grid from the one X scale; both passes draw
// when no grid has the areas' colour.
TEST_F(GraphSupTest, StackedAreasTakeTheirOwnYScale) {
    Area(1, Rect{120, 100, 220, 300});
    yScales[1] = Scale(kPartYScale, 1, false, 0, 100, 25, 220, 120);
    RecordDrawClear();
    PaintGrid(p.heap, graph, nullptr, 0, -1, 0);
    const Points once{{200, 11}, {200, 121}, {101, 60}, {101, 195}, {101, 170}, {101, 145}};
    Points twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(Starts(), twice);

    RecordDrawClear();
    PaintGrid(p.heap, graph, nullptr, 2, 1, 0);
    EXPECT_EQ(Starts(), (Points{{200, 121}, {101, 195}, {101, 170}, {101, 145}, {200, 121}, {101, 195}, {101, 170},
                                {101, 145}}))
        << "only the area asked for";
}

// Which grids draw in which pass: none with both colours off, one pass for
// a grid in the plot area's own colour (both on intensity kinds), lines
// moved right by the offset, only inside the clip.
TEST_F(GraphSupTest, GridsByColourPassAndOffset) {
    struct Case {
        const char *what;
        uint32 x, y;
        int16 kind, offset;
        std::optional<Rect> clip;
        Points want;
    } cases[] = {
        {"no grid", kNone, kNone, 1, 0, std::nullopt, {}},
        {"x only", 0x00FF00, kNone, 1, 0, std::nullopt, {{200, 11}, {200, 11}}},
        {"y in the area's colour", kNone, 0xFFFFFF, 1, 0, std::nullopt, {{101, 60}}},
        {"the same on an intensity graph", kNone, 0xFFFFFF, 3, 0, std::nullopt, {{101, 60}, {101, 60}}},
        {"offset", 0x00FF00, 0x0000FF, 1, 7, std::nullopt, {{207, 11}, {108, 60}, {207, 11}, {108, 60}}},
        {"clipped to the lower half", 0x00FF00, 0x0000FF, 1, 0, Rect{70, 0, 200, 400}, {{200, 70}, {200, 70}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetGrid(c.x, c.y);
        ObjField<be16>(p.heap, graph, kGraphKindAt) = c.kind;
        RecordDrawClear();
        PaintGrid(p.heap, graph, c.clip ? &*c.clip : nullptr, 0, -1, c.offset);
        EXPECT_EQ(Starts(), c.want);
        if (c.want.empty()) EXPECT_TRUE(drawing.Calls().empty());
    }
}

TEST_F(GraphSupTest, AGridWithoutItsScaleIsABrokenInvariant) {
    ObjAt(p.heap, xScale)->partID = 77;
    EXPECT_TRUE(AssertsIn("graphsup", [&] { PaintGrid(p.heap, graph, nullptr, 0, -1, 0); }));
    ObjAt(p.heap, xScale)->partID = kPartXScale;
    ObjAt(p.heap, yScales[0])->partOrd = 3;
    SetGrid(kNone, 0x0000FF);
    EXPECT_TRUE(AssertsIn("graphsup", [&] { PaintGrid(p.heap, graph, nullptr, 0, -1, 0); }));
}

// The eraser paints each plot area's inside (back to front), cut to the
// rect when one is given; an empty rect paints nothing.
TEST_F(GraphSupTest, TheEraserPaintsThePlotAreasInsides) {
    SetGrid(kNone, kNone);
    Area(1, Rect{120, 100, 220, 300}, 0x102030);
    struct Case {
        const char *what;
        std::optional<Rect> r;
        std::vector<Rect> want;
    } cases[] = {
        {"whole", std::nullopt, {Rect{121, 101, 219, 299}, Rect{11, 101, 109, 299}}},
        {"one area's part", Rect{50, 150, 90, 200}, {Rect{50, 150, 90, 200}}},
        {"empty", Rect{50, 150, 50, 200}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordDrawClear();
        EraseChartPixmap(p.heap, graph, nullptr, c.r ? &*c.r : nullptr, 0);
        EXPECT_EQ(Painted(), c.want);
        if (c.want.empty()) EXPECT_TRUE(drawing.Calls().empty());
    }
}

// Through the parts, the eraser draws each plot area as an object of the
// panel, in the normal draw mode that a panel's Draw methods accept.
int32 gAreaDrawMode = -1;
TEST_F(GraphSupTest, TheEraserDrawsThePlotAreasThroughTheirParts) {
    SetGrid(kNone, kNone);
    const DPMethodEntry spy[] = {DPEntry<kSlotDraw>(kClassCosmetic, [](ObjHeap, int32, const void *, int32, int32 mode) {
        gAreaDrawMode = mode;
        return int32(0);
    })};
    ASSERT_EQ(DPRegisterMethods(spy, 1), mgNoErr);
    EraseChartPixmap(p.heap, graph, nullptr, nullptr, 1);
    EXPECT_EQ(gAreaDrawMode, kDrawNormal);
}

// The eraser repaints the grid of each area it erased, moved by the point.
TEST_F(GraphSupTest, TheEraserRepaintsTheGrid) {
    SetGrid(0x00FF00, kNone);
    RecordDrawClear();
    const Point where{0, 3};
    EraseChartPixmap(p.heap, graph, &where, nullptr, 0);
    EXPECT_EQ(Painted(), (std::vector<Rect>{Rect{11, 101, 109, 299}}));
    EXPECT_EQ(Starts(), (Points{{203, 11}, {203, 11}}));
}

// A chart is scrolling while its scroll bar is tracked and the interactive
// change is flagged; the bar tracked without the flag writes a debug line.
TEST_F(GraphSupTest, ScrollingNeedsTheTrackedBarAndTheFlag) {
    const int32 bar = p.Part(graph, kClassCosmetic, kPartScrollBar);
    const int32 other = p.Part(graph, kClassCosmetic, kPartLegend);
    struct Guard {
        ~Guard() { GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1); }
    } guard;
    struct Case {
        int32 tracked;
        bool flag;
        int32 want;
        bool debug;
    } cases[] = {{bar, true, 1, false}, {bar, false, 0, true}, {other, true, 0, false}, {0, true, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tracked);
        GetSetCurrentTrack(c.tracked ? p.heap : nullptr, c.tracked, nullptr, nullptr, 1);
        p.SetFlags(graph, c.flag ? kGraphInteractiveChange : 0);
        int32 got = -1;
        const std::string lines = DebugLinesOf([&] { got = IsScrolling(p.heap, graph); });
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(lines.find("stop the press") != std::string::npos, c.debug) << lines;
    }
}

}  // namespace
