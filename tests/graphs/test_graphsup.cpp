// The plot-area helpers on the recording drawable through the layer's
// registration: the grid of stacked plot areas (each area's own Y scale,
// the one X scale), a grid in the area's own colour left to the first
// pass, no grid at all, the grid offset; the eraser's rectangles; and the
// scroll test of a chart's scroll bar. The support operations: the legend's
// rows, a chart's update mode, the palette shown and hidden, clearing a
// graph's data and a chart's history, the redraw after a scale change with
// autoscaling suspended, auto-scrolling on the stepped clock and the
// digital displays of a chart's plots.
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
#include "platform/mgconfig.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "types/dataspace.h"
#include "types/tdtable.h"
#include "types/typeheap.h"
#include "tests/graphs/graphdata.h"
#include "tests/graphs/panelvi.h"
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

// ---- Support operations ----

uint32 gNow = 0;
uint32 SteppedClock() { return gNow; }

class GraphSupportTest : public GraphSupTest {
protected:
    void SetUp() override {
        GraphSupTest::SetUp();
        priv = ds.Grow(DataSize(gTDTable[kGraphPrivateTD]), 8);
        p.SetWord(graph, kGraphValueAt, priv);
        savedClock_ = SetMilliSecsSource(SteppedClock);
        savedTimeout_ = gMGConfigSettings.trackTimeout;
        gMGConfigSettings.trackTimeout = 100;
    }
    void TearDown() override {
        gMGConfigSettings.trackTimeout = savedTimeout_;
        SetMilliSecsSource(savedClock_);
        if (history) DSDisposeHandle(LoadHandleSlot(*ds.ds + history + 12));
        DeflateData(gTDTable[kGraphPrivateTD], *ds.ds + priv, *ds.ds + priv + DataSize(gTDTable[kGraphPrivateTD]));
        GraphSupTest::TearDown();
    }
    void Wire(const char *type) { ObjAt<DDORec>(p.heap, graph)->typeID = MakeTypeIDFromPtr(p.heap, TD(type).data()); }
    void Kind(int32 kind) { p.SetHalf(graph, kGraphKindAt, kind); }
    int32 KindNow() { return int16(ObjField<be16>(p.heap, graph, kGraphKindAt)); }
    // A chart of float64 points with a history that has seen total points.
    void MakeChart(int32 kind, int32 total) {
        Kind(kind);
        Wire("dbl");
        history = ds.Grow(16, 4);
        p.SetWord(graph, kGraphThirdValueAt, history);
        const int32 capacity = 8;
        UHandle ring = DSNewHClr(16 + 8 * capacity);
        ASSERT_NE(ring, nullptr);
        std::memcpy(*ring, &capacity, 4);
        StoreHandleSlot(*ds.ds + history + 12, ring);
        ChartHistory *h = reinterpret_cast<ChartHistory *>(*ds.ds + history);
        h->total = total;
        h->valid = 5;
        h->writeIndex = 5;
    }
    ScaleData Limits(int32 scale) {
        ScaleData s{};
        EXPECT_TRUE(GetScaleData(p.heap, ScaleDataRef(p.heap, scale), &s));
        return s;
    }
    void SetLimits(int32 scale, float64 min, float64 max) {
        ScaleData s = Limits(scale);
        s.min = s.start = min;
        s.max = max;
        ASSERT_TRUE(PutScaleData(p.heap, ScaleDataRef(p.heap, scale), s));
    }

    PanelVI panelVI{p};
    int32 priv = 0, history = 0;

private:
    MilliSecsSource savedClock_ = nullptr;
    int32 savedTimeout_ = 0;
};

// Legend rows are the label's height + 6 apart from the legend's top + 2;
// the name column is as wide as the graph's name width.
TEST_F(GraphSupportTest, LegendRowsFollowTheLabelHeight) {
    const int32 legend = p.Part(graph, kClassCosmetic, kPartLegend);
    p.SetBounds(legend, 20, 200, 100, 300);
    const int32 label = p.New(kClassLabel);
    p.SetBounds(label, 0, 0, 14, 30);
    p.SetWord(graph, kGraphLegendLabelAt, label);
    p.SetWord(graph, kGraphNameWidthAt, 50);
    Rect sample{}, name{};
    CalcLegendRects(p.heap, graph, 0, &sample, &name);
    EXPECT_EQ(name, (Rect{22, 201, 36, 250}));
    EXPECT_EQ(sample, (Rect{22, 251, 36, 297}));
    CalcLegendRects(p.heap, graph, 2, &sample, nullptr);
    EXPECT_EQ(sample, (Rect{62, 251, 76, 297}));
}

// The update mode names the chart kind; the mode it already has, or none of
// 1..3, does nothing. A hidden chart only changes; a greyed one is
// invalidated.
TEST_F(GraphSupportTest, UpdateModesChangeTheChartKind) {
    MakeChart(kSweepChart, 0);
    struct Case {
        const char *what;
        int32 kind, mode, hidden, greyed;
        int32 want, wantKind;
    } cases[] = {
        {"unchanged", kSweepChart, 3, 1, 0, 0, kSweepChart},
        {"no such mode", kSweepChart, 4, 1, 0, 0, kSweepChart},
        {"strip, hidden", kSweepChart, 1, 1, 0, 0x10000, kStripChart},
        {"scope, greyed", kStripChart, 2, 0, 1, 0x30000, kScopeChart},
        {"intensity strip", kSweepIntensityChart, 1, 1, 0, 0x10000, kStripIntensityChart},
        {"intensity sweep", kStripIntensityChart, 3, 1, 0, 0x10000, kSweepIntensityChart},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Kind(c.kind);
        p.SetWord(graph, kGraphStripOffsetAt, 7);
        p.SetFlags(graph, 0);
        EXPECT_EQ(ChgChtUpdateMd(p.heap, graph, c.mode, c.hidden, c.greyed), c.want);
        EXPECT_EQ(KindNow(), c.wantKind);
        const bool changed = c.want != 0;
        EXPECT_EQ(int32(ObjField<be32>(p.heap, graph, kGraphStripOffsetAt)), changed ? 0 : 7);
        EXPECT_EQ((ObjAt(p.heap, graph)->flags & kGraphRedrawAll) != 0, changed);
    }
}

// The palette's parts show and hide together; the state it already has
// changes nothing.
TEST_F(GraphSupportTest, ThePaletteShowsAndHidesItsParts) {
    const int32 ids[] = {33, 34, 35, 36, 37, 77, 78, 42, 74, 75, 76};
    std::vector<int32> parts;
    for (int32 id : ids) parts.push_back(p.Part(graph, kClassCosmetic, id));
    const uint8 on = 1, off = 0;
    EXPECT_EQ(ShowHideGraphPalette(p.heap, graph, &on), 0);
    for (int32 part : parts) EXPECT_FALSE(ObjHidden(p.heap, part));
    EXPECT_EQ(ShowHideGraphPalette(p.heap, graph, &off), 0x30080);
    for (int32 part : parts) EXPECT_TRUE(ObjHidden(p.heap, part));
    EXPECT_EQ(ShowHideGraphPalette(p.heap, graph, &off), 0);
    EXPECT_EQ(ShowHideGraphPalette(p.heap, graph, &on), 0x30080);
    for (int32 part : parts) EXPECT_FALSE(ObjHidden(p.heap, part));
}

// Clearing a chart empties its history and moves the X window to 0 with
// its width kept; a strip chart drops its strip offset.
TEST_F(GraphSupportTest, ClearingAChartKeepsTheWindowWidth) {
    MakeChart(kStripChart, 1100);
    SetLimits(xScale, 1000, 1099);
    p.SetWord(graph, kGraphStripOffsetAt, 12);
    EXPECT_EQ(ResetGraphData(p.heap, graph, nullptr), 0);
    const ChartHistory *h = reinterpret_cast<ChartHistory *>(*ds.ds + history);
    EXPECT_EQ(h->total, 0);
    EXPECT_EQ(h->valid, 0);
    EXPECT_EQ(h->writeIndex, 0);
    EXPECT_EQ(Limits(xScale).min, 0);
    EXPECT_EQ(Limits(xScale).max, 99);
    EXPECT_EQ(int32(ObjField<be32>(p.heap, graph, kGraphStripOffsetAt)), 0);
    EXPECT_EQ(ClearChartHistory(p.heap, graph), 0) << "clearing an empty chart again";
}

// A chart stored without its history (as a loaded panel may hold one) is
// cleared as a chart with nothing to clear: its X window stays.
TEST_F(GraphSupportTest, ClearingAChartWithoutHistoryLeavesItAlone) {
    Kind(kStripIntensityChart);
    Wire("[]dbl");
    SetLimits(xScale, 1000, 1099);
    EXPECT_EQ(ResetGraphData(p.heap, graph, nullptr), 0);
    EXPECT_EQ(Limits(xScale).min, 1000);
    EXPECT_EQ(Limits(xScale).max, 1099);
}

// A graph's value is emptied by its data code, the XY graphs above kind 200
// as the others; the window's data pointer stays a valid empty array.
TEST_F(GraphSupportTest, ClearingAGraphEmptiesItsValue) {
    struct Case {
        const char *what;
        int32 kind;
        const char *type;
        Flat flat;
        int32 member;  // -1: the value is the array; else the cluster member emptied
    } cases[] = {
        {"waveform", 1, "[]dbl", Flat().F64s({1, 2, 3}), -1},
        {"XY points, kind 201", 201, "[]{dbl, dbl}", Flat().I32(2).F64(1).F64(2).F64(3).F64(4), -1},
        {"XY points, kind 0", 0, "[]{dbl, dbl}", Flat().I32(1).F64(1).F64(2), -1},
        {"waveform cluster", 1, "{dbl, dbl, []dbl}", Flat().F64(5).F64(2).F64s({1, 2}), 2},
        {"rows", 1, "[,]dbl", Flat().I32(2).I32(2).F64(1).F64(2).F64(3).F64(4), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Kind(c.kind);
        Wire(c.type);
        WiredValue value(c.type, c.flat);
        EXPECT_EQ(ResetGraphData(p.heap, graph, value.Data()), 0);
        UPtr at = value.Data();
        if (c.member >= 0) {
            ConstTDPtr td = value.TD();
            at = IndexClustPtr(&td, at, c.member);
        }
        UHandle h = LoadHandleSlot(at);
        ASSERT_NE(h, nullptr);
        int32 first = -1;
        std::memcpy(&first, *h, 4);
        EXPECT_EQ(first, 0);
    }
    // The two arrays of an XY cluster both become empty.
    Kind(201);
    Wire("{[]dbl, []dbl}");
    WiredValue xy("{[]dbl, []dbl}", Flat().F64s({1, 2}).F64s({3, 4}));
    EXPECT_EQ(ResetGraphData(p.heap, graph, xy.Data()), 0);
    for (int32 k = 0; k < 2; k++) {
        ConstTDPtr td = xy.TD();
        int32 n = -1;
        std::memcpy(&n, *LoadHandleSlot(IndexClustPtr(&td, xy.Data(), k)), 4);
        EXPECT_EQ(n, 0) << k;
    }
}

// The redraw after a scale change suspends autoscaling for itself only and
// ends the interactive change when asked.
TEST_F(GraphSupportTest, AScaleChangeRestoresTheAutoscaleFlags) {
    Kind(1);
    Wire("[]dbl");
    const uint32 all = kGraphAutoscaleX | kGraphAutoscaleY | kGraphAutoscaleZ;
    p.SetFlags(graph, all);
    EXPECT_EQ(DoGraphScaleChg(p.heap, graph, kPartXScale, 0, nullptr, 0, 1, 1, 0), 0);
    EXPECT_EQ(ObjAt(p.heap, graph)->flags & (all | kGraphInteractiveChange), all);
    EXPECT_NE(ObjAt(p.heap, graph)->flags & kGraphRedrawAll, 0u);
    EXPECT_EQ(DoGraphScaleChg(p.heap, graph, kPartYScale, 0, nullptr, 0, 0, 1, 0), 0);
    EXPECT_EQ(ObjAt(p.heap, graph)->flags & (all | kGraphInteractiveChange), all | kGraphInteractiveChange);
}

// Auto-scrolling: a point on the rect's edge needs no scroll; the first
// scroll comes three tracking intervals after the point left the rect,
// later ones one interval apart; the scales move by the distance outside.
TEST_F(GraphSupportTest, AutoScrollWaitsOnTheClock) {
    Kind(1);
    Wire("[]dbl");
    const Rect plot{10, 100, 110, 300};
    GraphAutoScroll state{};
    Point scroll{1, 1};
    gNow = 1000;
    EXPECT_EQ(ScrollGraphToShow(p.heap, graph, &plot, Point{110, 300}, &scroll, 0, &state, 0), 0);
    EXPECT_EQ(scroll.v, 0);
    EXPECT_EQ(scroll.h, 0);
    EXPECT_EQ(state.armed, 0);
    const Point outside{60, 320};  // 20 pixels right of the rect
    struct Step {
        uint32 now;
        float64 min;  // the X scale's minimum after the step
    } steps[] = {{1000, 0}, {1299, 0}, {1300, 1}, {1350, 1}, {1400, 2}, {1499, 2}, {1500, 3}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.now);
        gNow = s.now;
        EXPECT_EQ(ScrollGraphToShow(p.heap, graph, &plot, outside, &scroll, 0, &state, 0), 0);
        EXPECT_DOUBLE_EQ(Limits(xScale).min, s.min);
        EXPECT_DOUBLE_EQ(Limits(xScale).max, s.min + 10);
    }
    EXPECT_EQ(scroll.v, 0);
    EXPECT_EQ(scroll.h, 20);
    // Back inside: disarmed; leaving again waits three intervals anew.
    EXPECT_EQ(ScrollGraphToShow(p.heap, graph, &plot, Point{60, 200}, nullptr, 0, &state, 0), 0);
    EXPECT_EQ(state.armed, 0);
    gNow = 2000;
    ScrollGraphToShow(p.heap, graph, &plot, outside, nullptr, 0, &state, 0);
    gNow = 2100;
    ScrollGraphToShow(p.heap, graph, &plot, outside, nullptr, 0, &state, 0);
    EXPECT_DOUBLE_EQ(Limits(xScale).min, 3);
}

// A chart of a cluster of two plots keeps two digital displays; the others
// are hidden. A graph keeps one.
TEST_F(GraphSupportTest, DigitalDisplaysWithoutAPlotAreHidden) {
    std::vector<int32> displays;
    for (int32 i = 0; i < 4; i++) displays.push_back(p.Part(graph, kClassCosmetic, kPartDigDisplay, i));
    MakeChart(kStripChart, 0);
    Wire("{dbl, dbl}");
    p.SetFlags(graph, 0x40000);
    FixGraphDigDisps(p.heap, graph, 0, 0);
    EXPECT_EQ(ObjAt(p.heap, graph)->flags & 0x40000, 0u);
    const bool chartWant[] = {false, false, true, true};
    for (int32 i = 0; i < 4; i++) EXPECT_EQ(ObjHidden(p.heap, displays[size_t(i)]), chartWant[i]) << i;
    Kind(1);
    FixGraphDigDisps(p.heap, graph, 0, 0);
    const bool graphWant[] = {false, true, true, true};
    for (int32 i = 0; i < 4; i++) EXPECT_EQ(ObjHidden(p.heap, displays[size_t(i)]), graphWant[i]) << i;
}

// The redraw after a property write: nothing on a hidden path or graph, an
// invalidation when not drawn now or greyed, else drawn at once.
TEST_F(GraphSupportTest, PropertyWritesRedrawAsThePathAllows) {
    Kind(1);
    Wire("[]dbl");
    struct Case {
        const char *what;
        uint32 flags;
        int32 drawNow, hidden, greyed;
        int32 want;
    } cases[] = {
        {"hidden path", 0, 1, 1, 0, 0x10000},
        {"hidden graph", kFPObjHidden, 1, 0, 0, 0x10000},
        {"not now", 0, 0, 0, 0, 0x30000},
        {"greyed", 0, 1, 0, 1, 0x30000},
        {"at once", 0, 1, 0, 0, 0x10000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        p.SetFlags(graph, c.flags);
        EXPECT_EQ(UpdateGraphAfterAttr(p.heap, graph, c.drawNow, c.hidden, c.greyed, 0), c.want);
    }
}

}  // namespace
