// The Size methods of scales and graphs as the graphs layer registers them:
// vertical scales keep their ticks toward the data, pixel ranges follow the
// edges and the ramp strip, round scales refit, a chart's frame shares its
// growth among its stacked plots, a graph's bounds and plot image after a
// re-size. And every class a panel may hold has its Draw and DisplayVal; a
// graph's property indices run through the cluster of its kind, a chart's
// ending there and a graph's going on to its cursors.
#include <gtest/gtest.h>

#include "controls/attr.h"
#include "controls/ctlservices.h"
#include "graphs/graphservices.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/move.h"
#include "objects/parts.h"
#include "objects/resize.h"
#include "objects/scalemap.h"
#include "tests/objects/geomtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"
#include "types/tdtable.h"

QB_PLATFORM_TESTS(memory);

namespace {

constexpr int32 kTicks = 40, kStrip = 69;

class GraphSizeTest : public ::testing::Test {
protected:
    void SetUp() override { GraphInstallServices(); }
    void TearDown() override { DPForgetRegisteredMethods(); }

    // A scale whose record lies at record in the data space, with flags.
    int32 Scale(int32 record, uint32 flags) {
        const int32 s = p.New(kClassScale);
        p.SetWord(s, kScaleValueAt, record);
        p.SetFlags(s, flags);
        return s;
    }
    int16 Field(int32 record, int32 at) {
        int16 v;
        memcpy(&v, *ds.ds + record + at, 2);
        return v;
    }
    void SetField(int32 record, int32 at, int16 v) { memcpy(*ds.ds + record + at, &v, 2); }
    int32 PartAt(int32 owner, int32 id, Rect r, int32 ord = 0) {
        const int32 part = p.Part(owner, kClassCosmetic, id, ord);
        p.SetBounds(part, r.top, r.left, r.bottom, r.right);
        return part;
    }

    PanelBuild p;
    ScaleDataSpace ds{p};
};

// Labels on the left: widening on the right widens the ticks toward the data
// and moves nothing; labels on the right: they move with the right edge.
TEST_F(GraphSizeTest, AVerticalScaleKeepsItsTicksBesideItsLabels) {
    struct Case {
        bool labelsLeft;
        Rect markers, ticks;
    } cases[] = {
        {true, Rect{20, 10, 100, 30}, Rect{20, 30, 100, 40}},
        {false, Rect{20, 30, 100, 50}, Rect{20, 10, 100, 30}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.labelsLeft);
        const int32 scale = Scale(ScaleDataSpace::kScaleDataAt, 0);
        const int32 markers = PartAt(scale, kPartScaleMarkers, c.markers);
        const int32 ticks = PartAt(scale, kTicks, c.ticks);
        p.SetBounds(scale, 20, 10, 100, 50);
        const Rect wider{20, 10, 100, 60};
        EXPECT_EQ(oSize(p.heap, scale, &wider, 0), 0);
        if (c.labelsLeft) {
            EXPECT_EQ(p.Bounds(markers), c.markers);
            EXPECT_EQ(p.Bounds(ticks), (Rect{20, 30, 100, 50}));
        } else {
            EXPECT_EQ(p.Bounds(markers), (Rect{20, 40, 100, 60}));
            EXPECT_EQ(p.Bounds(ticks), (Rect{20, 10, 100, 40}));
        }
    }
}

TEST_F(GraphSizeTest, PixelRangesFollowTheEdgesAndTheRampStrip) {
    constexpr int32 rec = ScaleDataSpace::kScaleDataAt;
    // A vertical increasing scale whose top is dragged up by 10.
    const int32 scale = Scale(rec, 0);
    PartAt(scale, kPartScaleMarkers, Rect{20, 10, 100, 30});
    PartAt(scale, kTicks, Rect{20, 30, 100, 40});
    p.SetBounds(scale, 20, 10, 100, 40);
    SetField(rec, kScalePixStartAt, 21);
    SetField(rec, kScalePixEndAt, 98);
    const Rect taller{10, 10, 100, 40};
    EXPECT_EQ(oSize(p.heap, scale, &taller, 0), 0);
    EXPECT_EQ(Field(rec, kScalePixStartAt), 11);
    EXPECT_EQ(Field(rec, kScalePixEndAt), 98);

    // A decreasing colour scale whose ramp strip became 20..120.
    const int32 colour = Scale(rec + 100, 0);
    SetField(rec + 100, kScalePixStartAt, 90);
    SetField(rec + 100, kScalePixEndAt, 30);
    PartAt(colour, kStrip, Rect{20, 10, 120, 20});
    gOldPartRect = Rect{30, 10, 90, 20};
    EXPECT_EQ(oSize(p.heap, colour, nullptr, kStrip), 0);
    EXPECT_EQ(Field(rec + 100, kScalePixStartAt), 119);
    EXPECT_EQ(Field(rec + 100, kScalePixEndAt), 21);
}

// A knob's round scale: centred stays centred, off-centre is scaled, the
// radius by the height ratio.
TEST_F(GraphSizeTest, ARoundScaleRefitsToItsHousing) {
    constexpr int32 rec = ScaleDataSpace::kScaleDataAt;
    struct Case {
        int16 h, wantH;
    } cases[] = {{50, 100}, {55, 110}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.h);
        const int32 scale = Scale(rec, kScaleRound);
        SetField(rec, ScaleDataSpace::kCentreAt, 50);
        SetField(rec, ScaleDataSpace::kCentreAt + 2, c.h);
        SetField(rec, kScaleRadiusAt, 40);
        const Rect from{0, 0, 100, 100}, to{0, 0, 200, 200};
        EXPECT_EQ(FitRoundScaleToRect(p.heap, scale, &from, &to), 0);
        EXPECT_EQ(Field(rec, ScaleDataSpace::kCentreAt), 100);
        EXPECT_EQ(Field(rec, ScaleDataSpace::kCentreAt + 2), c.wantH);
        EXPECT_EQ(Field(rec, kScaleRadiusAt), 80);
    }
    // Registered for the knobs' re-size.
    EXPECT_EQ(gGeomServices.fitRoundScaleToRect, &FitRoundScaleToRect);
}

// A chart with three stacked plots of 100, 50 and 50 pixels whose frame
// grows by 30: 115, 57 and 58, each below the one before; the x scale moves
// down by the growth, the y scales span their plots. A plot never gets
// below 5 pixels; growing one plot by its property moves only those below.
TEST_F(GraphSizeTest, AChartsFrameSharesItsGrowthAmongItsPlots) {
    struct Case {
        int32 grow;          // the frame's height change
        int32 growProg;      // gGrowProg
        int32 heights[3];    // the plots' heights after
    } cases[] = {
        {30, -1, {115, 57, 58}},
        {-190, -1, {5, 5, 5}},
        {30, 1, {100, 80, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.grow);
        PanelBuild q;
        ScaleDataSpace d(q);
        const int32 graph = q.New(kClassGraph);
        q.SetHalf(graph, kGraphKindAt, 101);
        const int32 frame = q.Part(graph, kClassCosmetic, kPartFrame);
        q.SetBounds(frame, 0, 0, 210, 300);
        int32 top = 5;
        const int32 heights[3] = {100, 50, 50};
        int32 areas[3], ys[3];
        for (int32 i = 0; i < 3; i++) {
            areas[i] = q.Part(graph, kClassCosmetic, kPartContent, i);
            q.SetBounds(areas[i], top, 50, top + heights[i], 290);
            ys[i] = q.Part(graph, kClassScale, kPartYScale, i);
            q.SetWord(ys[i], kScaleValueAt, 600 + 100 * i);
            q.SetBounds(ys[i], top, 10, top + heights[i], 50);
            top += heights[i];
        }
        const int32 x = q.Part(graph, kClassScale, kPartXScale);
        q.SetWord(x, kScaleValueAt, 900);
        q.SetBounds(x, 205, 50, 215, 290);
        const Rect old = q.Bounds(frame);
        q.SetBounds(frame, 0, 0, 210 + c.grow, 300);
        gOldPartRect = old;
        gGrowProg = c.growProg;
        EXPECT_EQ(oSize(q.heap, graph, nullptr, kPartFrame), 0);
        gGrowProg = -1;
        int32 growth = 0, at = 5;
        for (int32 i = 0; i < 3; i++) {
            const Rect r = q.Bounds(areas[i]);
            EXPECT_EQ(r.bottom - r.top, c.heights[i]) << i;
            EXPECT_EQ(r.top, at) << i;
            at = r.bottom;
            growth += c.heights[i] - heights[i];
            int16 start, end;
            memcpy(&start, *d.ds + 600 + 100 * i + kScalePixStartAt, 2);
            memcpy(&end, *d.ds + 600 + 100 * i + kScalePixEndAt, 2);
            EXPECT_EQ(start, r.bottom - 2) << "y scale " << i;
            EXPECT_EQ(end, r.top + 1) << "y scale " << i;
        }
        EXPECT_EQ(q.Bounds(x).top, 205 + growth);
    }
}

// One plot area: only the data display rule, the bounds (scales left out
// when there is a frame) and the plot image, which is dropped.
TEST_F(GraphSizeTest, ASinglePlotGraphTakesItsPartsBoundsAndDropsItsImage) {
    const int32 graph = p.New(kClassGraph);
    PartAt(graph, kPartFrame, Rect{10, 10, 100, 200});
    PartAt(graph, kPartContent, Rect{15, 40, 95, 195});
    PartAt(graph, kPartYScale, Rect{15, 0, 95, 40});
    p.SetBounds(graph, 0, 0, 50, 50);
    EXPECT_EQ(oSize(p.heap, graph, nullptr, 0), 0);
    EXPECT_EQ(p.Bounds(graph), (Rect{10, 10, 100, 200}));
    EXPECT_NE(p.Flags(graph) & kGraphPixmapStale, 0u);
    EXPECT_EQ(p.Word(graph, kGraphImageAt), 0);
}

// Every class of the registry whose Draw or DisplayVal slot the upper
// layers fill holds a method once both layers registered: no panel object
// reaches the error filler when its panel is drawn or shown a value.
TEST(GraphMethods, EveryDrawnClassHasItsDrawAndDisplayMethods) {
    CtlInstallServices();
    GraphInstallServices();
    for (DpID id = 1; id < kNumDPClasses; id++)
        for (int32 slot : {int32(kSlotDraw), int32(kSlotDisplayVal), int32(kSlotBlink), int32(kSlotAttribute)}) {
            if (!DPUpperLayerSlot(id, slot)) continue;
            EXPECT_EQ(DPSlotHolds(id, slot), kDPRoleMethod) << DPClassName(id) << " slot " << slot;
        }
    DPForgetRegisteredMethods();
}

// The Attribute method takes an index that lies in the common cluster or the
// kind's own (a chart's has one index more than its cluster counts) and,
// for a graph that is no chart, in the cursors' cluster after it; an index
// past them is not taken. The graph has no private data, which the
// handlers report as a failed internal check and then answer 0, so whether
// the method marked the index taken (-1) is what tells.
TEST(GraphMethods, AGraphTakesTheIndicesOfItsKindsClusters) {
    ContinueAfterAssert keepGoing;
    CtlInstallServices();
    GraphInstallServices();
    EXPECT_EQ(NumOfElts(gTDTable[kAttrCommon]), 12);
    EXPECT_EQ(NumOfElts(gTDTable[kAttrChart]), 58);
    EXPECT_EQ(NumOfElts(gTDTable[kAttrIChart]), 69);
    EXPECT_EQ(NumOfElts(gTDTable[kAttrGraph]), 56);
    EXPECT_EQ(NumOfElts(gTDTable[kAttrIGraph]), 67);
    EXPECT_EQ(NumOfElts(gTDTable[kAttrCursors]), 16);
    PanelBuild p;
    const int32 graph = p.New(kClassGraph);
    struct Case {
        const char *what;
        int16 kind;
        int32 index;
        bool taken;
    } cases[] = {
        {"chart: the kind's first", 101, 12, true},
        {"chart: the index after its cluster", 101, 70, true},
        {"chart: past it, no cursors", 101, 71, false},
        {"chart of kind 107: past it", 107, 71, false},
        {"intensity chart: its last", 105, 80, true},
        {"intensity chart: past it", 105, 81, false},
        {"graph: its last", 0, 67, true},
        {"graph: the cursors' first", 0, 68, true},
        {"graph: the cursors' last", 0, 83, true},
        {"graph: past the cursors", 0, 84, false},
        {"intensity graph: the cursors' last", 3, 94, true},
        {"intensity graph: past the cursors", 4, 95, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ObjField<be16>(p.heap, graph, kGraphKindAt) = c.kind;
        AttrParams params;
        params.read = 1;
        params.index = c.index;
        EXPECT_EQ(oAttribute(p.heap, graph, &params, 1), 0);
        EXPECT_EQ(params.index == -1, c.taken) << params.index;
    }
    DPForgetRegisteredMethods();
}

}  // namespace
