// A scale changed as a whole: new limits (not finite, equal, swapped,
// inverted scales, tolerance), loose fit, spacing that walks too many
// ticks repaired with a positive increment, the style items, the value and
// pixel range of a slide's scale, the axes that refuse logarithmic mapping,
// a marker list sorted with the limits following it, and the drags of a
// marker and of the increment; the lower layers' tables served through the
// layer's registration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "controls/ctldrawhooks.h"
#include "controls/slidemouse.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/markers.h"
#include "graphs/scalelimits.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/editsel.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/qbmemory.h"
#include "types/chartaccum.h"
#include "types/datamgr.h"
#include "tests/objects/geomtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

constexpr int32 kRef = ScaleDataSpace::kScaleDataAt;
constexpr float64 kNaN = std::numeric_limits<float64>::quiet_NaN();
constexpr float64 kInf = std::numeric_limits<float64>::infinity();

ScaleData Straight(float64 min, float64 max, float64 inc = 1, int16 mapping = 0) {
    ScaleData s{};
    s.min = min;
    s.max = max;
    s.inc = inc;
    s.pixStart = 140;
    s.pixEnd = 0;
    s.mapping = mapping;
    s.mult = 1;
    return s;
}

// A vertical scale whose pixel range of 140 holds 11 labels 10 pixels tall.
class ScaleLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedScale = gScaleServices;
        savedBounds = gBoundsServices;
        savedEdit = gEditSelHooks;
        savedDraw = gCtlDrawHooks;
        savedAccum = gChartAccumServices;
        GraphInstallServices();
        scale = p.New(kClassScale);
        p.SetWord(scale, kScaleValueAt, kRef);
        label = p.Part(scale, kClassCosmetic, kPartScaleMarkers, 0);
        p.SetBounds(label, 0, 0, 10, 30);
    }
    void TearDown() override {
        if (UHandle list = LoadHandleSlot(*ds.ds + kRef + kScaleMarkersAt)) DSDisposeHandle(list);
        ScaleRestoreHooks(savedScale);
        BoundsRestoreHooks(savedBounds);
        EditSelRestoreHooks(savedEdit);
        CtlDrawRestoreHooks(savedDraw);
        ChartAccumRestoreHooks(savedAccum);
        DPForgetRegisteredMethods();
    }
    void Put(const ScaleData &s) { ASSERT_TRUE(PutScaleData(p.heap, kRef, s)); }
    ScaleData Got() {
        ScaleData s{};
        EXPECT_TRUE(GetScaleData(p.heap, kRef, &s));
        return s;
    }
    void Markers(const std::vector<float64> &values) {
        UPtr rec = *ds.ds + kRef;
        ASSERT_EQ(ResizeMarkerList(rec, int32(values.size())), mgNoErr);
        UHandle list = LoadHandleSlot(*ds.ds + kRef + kScaleMarkersAt);
        for (size_t i = 0; i < values.size(); i++)
            std::memcpy(*list + kScaleMarkersFirstAt + i * kScaleMarkerSize, &values[i], 8);
    }
    std::vector<float64> MarkerValues() {
        const int32 n = MarkerListCount(*ds.ds + kRef);
        UHandle list = LoadHandleSlot(*ds.ds + kRef + kScaleMarkersAt);
        std::vector<float64> v(size_t(n > 0 ? n : 0));
        for (size_t i = 0; i < v.size(); i++)
            std::memcpy(&v[i], *list + kScaleMarkersFirstAt + i * kScaleMarkerSize, 8);
        return v;
    }

    ScaleServices savedScale{};
    BoundsServices savedBounds{};
    EditSelHooks savedEdit{};
    CtlDrawHooks savedDraw{};
    ChartAccumServices savedAccum{};
    PanelBuild p;
    ScaleDataSpace ds{p};
    int32 scale = 0, label = 0;
};

TEST_F(ScaleLimitsTest, NewLimitsAreRepairedAndKeepTheScalesDirection) {
    struct Case {
        const char *what;
        ScaleData before;
        float64 newMin, newMax;
        int32 changed;
        float64 min, max;
    } cases[] = {
        {"plain", Straight(0, 1), 2, 8, 1, 2, 8},
        {"equal", Straight(0, 1), 5, 5, 1, 4.5, 5.5},
        {"equal and negative", Straight(0, 1), -5, -5, 1, -5.5, -4.5},
        {"equal at zero", Straight(0, 1), 0, 0, 1, -1, 1},
        {"equal and huge: 1.1v overflows", Straight(0, 1), 1.7e308, 1.7e308, 1, 0.9 * 1.7e308, 1.01 * 1.7e308},
        {"a minimum that is not a number keeps its value", Straight(0, 10), kNaN, 20, 1, 0, 20},
        {"neither finite", Straight(0, 10), kInf, -kInf, 0, 0, 10},
        {"swapped on a normal scale", Straight(0, 1), 10, 0, 1, 0, 10},
        {"swapped on an inverted scale", Straight(1, 0), 10, 0, 1, 10, 0},
        {"in order on an inverted scale", Straight(1, 0), 0, 10, 1, 10, 0},
        {"the same within the tolerance", Straight(0, 10), 0, 10 + 1e-13, 0, 0, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.before);
        int32 changed = -1;
        EXPECT_EQ(SetScaleLimits(p.heap, scale, c.newMin, c.newMax, 0, 0, &changed), 0);
        EXPECT_EQ(changed, c.changed);
        EXPECT_DOUBLE_EQ(Got().min, c.min);
        EXPECT_DOUBLE_EQ(Got().max, c.max);
    }
}

// Only a change, or force, lays the scale out again: the spacing of 0..10
// on 11 labels is 1.
TEST_F(ScaleLimitsTest, OnlyAChangeOrForceRecomputesTheSpacing) {
    ScaleData s = Straight(0, 10, 2);
    Put(s);
    SetScaleLimits(p.heap, scale, 0, 10, 0, 0, nullptr);
    EXPECT_EQ(Got().inc, 2);
    SetScaleLimits(p.heap, scale, 0, 10, 0, 1, nullptr);
    EXPECT_EQ(Got().inc, 1);
    SetScaleLimits(p.heap, scale, 0, 100, 0, 0, nullptr);
    EXPECT_EQ(Got().inc, 10);
    EXPECT_EQ(Got().start, 0);
}

// Loose fit rounds the new limits outward to whole increments of the new
// spacing (0.5..9.1 on six labels is spaced by 2), but not on a round
// scale nor when the caller asks for none; the comparison uses the rounded
// limits.
TEST_F(ScaleLimitsTest, LooseFitRoundsTheLimitsOutward) {
    struct Case {
        const char *what;
        uint32 flags;
        int32 noLooseFit;
        float64 min, max, start;
    } cases[] = {
        {"loose", kScaleLooseFit, 0, 0, 10, 0},
        {"not asked for", kScaleLooseFit, 1, 0.5, 9.1, 2},
        {"no flag", 0, 0, 0.5, 9.1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        p.SetFlags(scale, c.flags);
        ScaleData s = Straight(0, 1);
        s.pixStart = 70;
        Put(s);
        int32 changed = 0;
        SetScaleLimits(p.heap, scale, 0.5, 9.1, c.noLooseFit, 0, &changed);
        EXPECT_EQ(changed, 1);
        const ScaleData got = Got();
        EXPECT_EQ(got.inc, 2);
        EXPECT_DOUBLE_EQ(got.min, c.min);
        EXPECT_DOUBLE_EQ(got.max, c.max);
        EXPECT_DOUBLE_EQ(got.start, c.start);
    }
    // A round scale is not rounded.
    p.SetFlags(scale, kScaleLooseFit | kScaleRound);
    Put(Straight(0, 1));
    SetScaleLimits(p.heap, scale, 0.5, 9.1, 0, 0, nullptr);
    EXPECT_EQ(Got().min, 0.5);
    EXPECT_EQ(Got().max, 9.1);

    // Limits that round to the present ones are no change.
    p.SetFlags(scale, kScaleLooseFit);
    ScaleData s = Straight(0, 10, 2);
    Put(s);
    int32 changed = -1;
    SetScaleLimits(p.heap, scale, 0.5, 9.1, 0, 0, &changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Got().max, 10);

    struct Fit {
        ScaleData s;
        float64 a, b;
        int32 moved;
        float64 wantA, wantB;
    } fits[] = {
        {Straight(0, 1, 2), 0.5, 9.1, 1, 0, 10},
        {Straight(0, 1, 2), 2, 8, 0, 2, 8},
        {Straight(0, 1, 2), -3, -1, 1, -4, 0},
        {Straight(1, 10, 10, 1), 3, 300, 1, 1, 1000},
        {Straight(1, 10, 10, 1), 10, 100, 0, 10, 100},
        // An increment that cannot step moves nothing.
        {Straight(0, 1, 0), 0.5, 9.1, 0, 0.5, 9.1},
    };
    for (const Fit &f : fits) {
        SCOPED_TRACE(f.a);
        float64 a = f.a, b = f.b;
        EXPECT_EQ(LooseFit(f.s, &a, &b), f.moved);
        EXPECT_DOUBLE_EQ(a, f.wantA);
        EXPECT_DOUBLE_EQ(b, f.wantB);
    }
}

// Spacing that would walk more than 1000 ticks, or not at all, is reported
// and replaced by a round increment of the span that the tick walk can
// step (never the truncated span, which is 0 below a span of 1); a
// ring-text scale keeps its one label per item.
TEST_F(ScaleLimitsTest, BrokenSpacingIsReportedAndGetsAPositiveIncrement) {
    struct Case {
        const char *what;
        ScaleData s;
        float64 max, inc, start;
    } cases[] = {
        {"a short span of many ticks", Straight(0, 0.5, 1e-6), 0.5, 0.05, 0},
        {"no increment", Straight(0.25, 0.75, 0), 0.75, 0.05, 0.25},
        {"a negative increment", Straight(0, 0.5, -1), 0.5, 0.05, 0},
        {"an increment that is not a number", Straight(0, 10, kNaN), 10, 1, 0},
        {"too many decades", Straight(1, 1e6, 1.0001, 1), 1e6, 10, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.s);
        const std::string lines = DebugLinesOf([&] {
            SetScaleLimits(p.heap, scale, c.s.min, c.s.max, 0, 0, nullptr);
        });
        EXPECT_NE(lines.find("min "), std::string::npos) << lines;
        EXPECT_NE(lines.find(", incr "), std::string::npos) << lines;
        const ScaleData got = Got();
        EXPECT_DOUBLE_EQ(got.max, c.max);
        EXPECT_DOUBLE_EQ(got.inc, c.inc);
        EXPECT_DOUBLE_EQ(got.start, c.start);
    }

    // 1000 steps are still fine.
    Put(Straight(0, 1000, 1));
    EXPECT_EQ(DebugLinesOf([&] { SetScaleLimits(p.heap, scale, 0, 1000, 0, 0, nullptr); }), "");
    EXPECT_EQ(Got().inc, 1);

    // The scale of a slide that labels it with ring texts.
    const int32 slide = p.New(kClassSlide);
    const int32 owned = p.Part(slide, kClassScale, kPartScale, 0);
    p.SetWord(owned, kScaleValueAt, kRef);
    p.SetFlags(slide, kSlideTextLabels);
    Put(Straight(0, 5000, 1));
    const std::string ringLines = DebugLinesOf([&] { SetScaleLimits(p.heap, owned, 0, 5000, 0, 0, nullptr); });
    EXPECT_EQ(ringLines.find(", incr "), std::string::npos) << ringLines;
    EXPECT_EQ(Got().inc, 1);
}

TEST_F(ScaleLimitsTest, StyleItemsSetAndReadTheLabelAndTickFlags) {
    constexpr uint32 kOther = 0x20000;  // a flag the items keep
    struct Case {
        int32 item;
        uint32 flags;
    } cases[] = {
        {1, 0x5000000 | 0x2000000 | 0x8000000},
        {2, 0x1000000 | 0x2000000},
        {3, 0x2000000 | 0x8000000},
        {4, 0x5000000},
        {5, 0x1000000},
        {7, 0x5000000 | 0x2000000 | 0x8000000 | 0x10000000},
        {8, 0x1000000 | 0x2000000 | 0x8000000 | 0x10000000},
        {9, 0x2000000 | 0x8000000 | 0x10000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        p.SetFlags(scale, kOther | kFPObjHidden | kScaleStyleBits);
        int32 ok = 0;
        EXPECT_EQ(ScaleStyleItem(p.heap, scale, nullptr, &c.item, &ok), 0);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(ObjAt(p.heap, scale)->flags, kOther | c.flags);
        int32 read = 0;
        ScaleStyleItem(p.heap, scale, &read, nullptr, nullptr);
        EXPECT_EQ(read, c.item);
    }
    // Item 6 hides the scale and keeps its style.
    p.SetFlags(scale, kOther | 0x1000000);
    const int32 six = 6;
    int32 ok = 0, read = 0;
    ScaleStyleItem(p.heap, scale, nullptr, &six, &ok);
    EXPECT_EQ(ObjAt(p.heap, scale)->flags, kOther | 0x1000000 | kFPObjHidden);
    ScaleStyleItem(p.heap, scale, &read, nullptr, nullptr);
    EXPECT_EQ(read, 6);
    for (int32 bad : {0, 10, -1}) {
        ok = 1;
        ScaleStyleItem(p.heap, scale, nullptr, &bad, &ok);
        EXPECT_EQ(ok, 0) << bad;
        EXPECT_EQ(ObjAt(p.heap, scale)->flags, kOther | 0x1000000 | kFPObjHidden) << bad;
    }
}

// The value and pixel range of a slide's scale through the table the
// bounds code asks, and whether its values run against the pixels.
TEST_F(ScaleLimitsTest, ASlidesScaleLimitsComeThroughTheBoundsServices) {
    const int32 slide = p.New(kClassSlide);
    const int32 owned = p.Part(slide, kClassScale, kPartScale, 0);
    p.SetWord(owned, kScaleValueAt, kRef);
    struct Case {
        ScaleData s;
        uint32 flags;
        int32 answer;
    } cases[] = {
        {Straight(0, 10), 0, 0},                  // vertical, values grow upward
        {Straight(10, 0), 0, 1},                  // vertical, values grow downward
        {Straight(0, 10), kScaleHorizontal, 1},   // pixels 140 -> 0: leftward
        {Straight(10, 0), kScaleHorizontal, 0},
    };
    for (const Case &c : cases) {
        Put(c.s);
        p.SetFlags(owned, c.flags);
        float64 min = 0, max = 0;
        int32 start = 0, end = 0;
        EXPECT_EQ(gBoundsServices.getLScaleLimits(p.heap, slide, &min, &max, &start, &end), c.answer);
        EXPECT_EQ(min, c.s.min);
        EXPECT_EQ(max, c.s.max);
        EXPECT_EQ(start, 140);
        EXPECT_EQ(end, 0);
        EXPECT_EQ(gBoundsServices.getLScaleLimits(p.heap, slide, nullptr, nullptr, nullptr, nullptr), c.answer);
    }
    EXPECT_EQ(GetLScaleLimits(p.heap, p.New(kClassSlide), nullptr, nullptr, nullptr, nullptr), 0) << "no scale";
}

TEST_F(ScaleLimitsTest, ChartAndIntensityAxesRefuseLogarithmicMapping) {
    struct Case {
        int32 kind, partID, valid;
    } cases[] = {
        {0, kPartXScale, 1},   {0, kPartYScale, 1},   {3, kPartXScale, 0},   {3, kPartYScale, 0},
        {4, kPartYScale, 0},   {101, kPartXScale, 0}, {101, kPartYScale, 1}, {104, kPartXScale, 0},
        {104, kPartYScale, 0}, {106, kPartYScale, 0}, {107, kPartYScale, 1}, {199, kPartXScale, 0},
        {200, kPartXScale, 1}, {3, 68, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind * 1000 + c.partID);
        const int32 graph = p.New(kClassGraph, 128);
        p.SetHalf(graph, kGraphKindAt, c.kind);
        const int32 axis = p.Part(graph, kClassScale, c.partID, 0);
        EXPECT_EQ(LogMappingIsValid(p.heap, axis), c.valid);
    }
    EXPECT_EQ(LogMappingIsValid(p.heap, scale), 1) << "a scale without owner";
}

// The markers are sorted (a value that is not a number compares equal, so
// it stays among its neighbours) and the limits follow the first and last,
// unless the scale takes its colours from a table.
TEST_F(ScaleLimitsTest, ASortedMarkerListTakesTheLimitsAlong) {
    Put(Straight(0, 10));
    Markers({7, 2, 5, 12});
    EXPECT_EQ(SortMarkerList(p.heap, scale), 1);
    EXPECT_EQ(MarkerValues(), (std::vector<float64>{2, 5, 7, 12}));
    EXPECT_EQ(Got().min, 2);
    EXPECT_EQ(Got().max, 12);
    EXPECT_EQ(SortMarkerList(p.heap, scale), 0) << "already in order at the limits";

    p.SetFlags(scale, kScaleColorTable);
    Markers({9, 1});
    EXPECT_EQ(SortMarkerList(p.heap, scale), 0);
    EXPECT_EQ(MarkerValues(), (std::vector<float64>{1, 9}));
    EXPECT_EQ(Got().min, 2);

    const float64 a = 1, b = 2;
    EXPECT_EQ(CompareMarkerValues(&a, &b), -1);
    EXPECT_EQ(CompareMarkerValues(&b, &a), 1);
    EXPECT_EQ(CompareMarkerValues(&a, &a), 0);
    EXPECT_EQ(CompareMarkerValues(&kNaN, &a), 0);
}

// A marker dragged along a vertical scale of 0..10 over pixels 140..0 (14
// pixels a unit): it takes the value under the mouse, is sorted among the
// others, is kept at its value when the mouse leaves the scale, and the
// release ends the drag. A limit's label drags a copy of its end.
TEST_F(ScaleLimitsTest, AMarkerFollowsTheMouseAndIsSortedIntoTheList) {
    p.SetFlags(scale, kScaleArbitraryMarkers);
    Put(Straight(0, 10));
    Markers({2, 5, 8});
    ScaleMarkerDrag drag;
    drag.labelIndex = 3;  // the marker at 5
    struct Step {
        int32 phase;
        int16 v;
        int32 result, index;
        std::vector<float64> markers;
    } steps[] = {
        {1, 70, 1, 3, {2, 5, 8}},
        {3, 56, 0x20281, 3, {2, 6, 8}},
        {3, 56, 1, 3, {2, 6, 8}},            // the same point: nothing again
        {3, 14, 0x20281, 4, {2, 8, 9}},      // past 8: sorted after it
        {4, 200, 0x20281, 3, {2, 5, 8}},     // off the scale: back to where it was pressed
        {2, 200, 0x20280, -1, {2, 5, 8}},
    };
    for (const Step &k : steps) {
        SCOPED_TRACE(k.v);
        drag.phase = k.phase;
        drag.where = Point{k.v, 5};
        EXPECT_EQ(ScaleTrackMarker(p.heap, scale, &drag), k.result);
        EXPECT_EQ(drag.labelIndex, k.index);
        EXPECT_EQ(MarkerValues(), k.markers);
    }

    // The smaller limit's label: its copy is dragged in.
    drag = ScaleMarkerDrag{};
    drag.labelIndex = kLabelAtMin;
    drag.phase = 1;
    drag.where = Point{140, 5};
    ScaleTrackMarker(p.heap, scale, &drag);
    EXPECT_EQ(MarkerValues().size(), 4u);
    drag.phase = 3;
    drag.where = Point{126, 5};
    EXPECT_EQ(ScaleTrackMarker(p.heap, scale, &drag), 0x20281);
    EXPECT_EQ(MarkerValues(), (std::vector<float64>{1, 2, 5, 8}));
}

// Without markers a drag edits the increment: the typed value of the inner
// label under the mouse; an increment too fine for the labels is refused
// and the spacing of the press comes back.
TEST_F(ScaleLimitsTest, ATickDragSetsTheIncrementOrPutsItBack) {
    Put(Straight(0, 10, 1));
    ScaleMarkerDrag drag;
    drag.labelIndex = 3;
    drag.phase = 1;
    drag.where = Point{14, 5};
    EXPECT_EQ(ScaleTrackMarker(p.heap, scale, &drag), 1);
    EXPECT_EQ(drag.labelIndex, 2) << "the drag edits the increment's label";
    drag.phase = 3;
    drag.where = Point{112, 5};  // value 2
    EXPECT_EQ(ScaleTrackMarker(p.heap, scale, &drag), 0x20281);
    EXPECT_EQ(Got().inc, 2);
    drag.where = Point{133, 5};  // value 0.5: more labels than fit
    EXPECT_EQ(ScaleTrackMarker(p.heap, scale, &drag), 0x20281);
    EXPECT_EQ(Got().inc, 1);
    EXPECT_EQ(Got().start, 0);

    // Ring-text labels (mode 2) name their text: label 0 the last.
    p.SetHalf(scale, kScaleLabelCountAt, 5);
    ScaleMarkerDrag ring;
    ring.mode = 2;
    ring.phase = 3;
    ring.labelIndex = 0;
    EXPECT_EQ(ScaleTrackMarker(p.heap, scale, &ring), 9);
    EXPECT_EQ(ring.resultIndex, 4);
    ring.phase = 2;
    ring.labelIndex = 3;
    EXPECT_EQ(ScaleTrackMarker(p.heap, scale, &ring), 8);
    EXPECT_EQ(ring.resultIndex, 2);
    // A round scale's ticks are not dragged.
    p.SetFlags(scale, kScaleRound);
    ScaleMarkerDrag round;
    round.phase = 1;
    EXPECT_EQ(ScaleTrackMarker(p.heap, scale, &round), 1);
}

// A chart's history that changes its row length refits the chart's x scale
// to 0..span through the table the type layer asks.
TEST_F(ScaleLimitsTest, AChartsRowScaleIsFittedToItsSpan) {
    const int32 graph = p.New(kClassGraph, 128);
    const int32 x = p.Part(graph, kClassScale, kPartXScale, 0);
    p.SetWord(x, kScaleValueAt, kRef);
    Put(Straight(5, -15));
    EXPECT_EQ(gChartAccumServices.fitRowScale(p.heap, graph), mgNoErr);
    EXPECT_EQ(Got().min, 20) << "an inverted scale stays inverted";
    EXPECT_EQ(Got().max, 0);
}

}  // namespace
