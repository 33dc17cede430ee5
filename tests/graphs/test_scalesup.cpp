// The walk over a scale's positions: the values, pixels and indexes its
// callback sees, the minor ticks of linear and logarithmic scales, labels
// that would overlap, an early stop, data that would never end the walk,
// and what is measured with it (tick rectangle, label count, bounds).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/scalesup.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "tests/objects/geomtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"

QB_PLATFORM_TESTS(memory);

namespace {

constexpr int32 kRef = ScaleDataSpace::kScaleDataAt;

struct Seen {
    int32 index;
    int16 pixel;
    int16 what;
    bool operator==(const Seen &) const = default;
};
std::vector<Seen> gSeen;
int32 gStopAt = -1;

int32 Log(ObjHeap, int32, ScaleLoopRec *rec) {
    gSeen.push_back({rec->index, rec->pixel, rec->what});
    return rec->index == gStopAt ? 7 : 0;
}

// A vertical scale 0..10 from pixel 100 (the minimum) up to 0, with a label
// part 4 pixels tall and a tick part 1 pixel tall, 5 wide.
class ScaleLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gScaleServices;
        savedOverlap = gOverlapHooks;
        GraphInstallServices();
        gSeen.clear();
        gStopAt = -1;
        scale = p.New(kClassScale);
        p.SetWord(scale, kScaleValueAt, kRef);
        p.SetHalf(scale, kScaleEditLabelAt, -1);
        label = p.Part(scale, kClassCosmetic, kPartScaleMarkers, 0);
        p.SetBounds(label, 0, 0, 4, 12);
        ticks = p.Part(scale, kClassCosmetic, kPartScaleTicks, 0);
        p.SetBounds(ticks, 0, 20, 1, 25);
        minor = p.Part(scale, kClassCosmetic, kPartScaleMinorTicks, 0);
        p.SetBounds(minor, 0, 20, 1, 23);
        Put(Linear(0, 10, 2, 0, 1));
        p.SetFlags(scale, kScaleLimitLabels | kScaleLimitTicks | kScaleInnerLabels | kScaleInnerTicks);
    }
    void TearDown() override {
        ScaleRestoreHooks(saved);
        OverlapRestoreHooks(savedOverlap);
        DPForgetRegisteredMethods();
    }
    static ScaleData Linear(float64 min, float64 max, float64 inc, float64 start, float64 minorInc,
                            int16 mapping = 0) {
        ScaleData s{};
        s.min = min;
        s.max = max;
        s.inc = inc;
        s.start = start;
        s.minorInc = minorInc;
        s.mult = 1;
        s.pixStart = 100;
        s.pixEnd = 0;
        s.mapping = mapping;
        return s;
    }
    void Put(const ScaleData &s) { ASSERT_TRUE(PutScaleData(p.heap, kRef, s)); }
    int32 Walk(int32 mode = 0) { return ScaleLoop(p.heap, scale, Log, nullptr, nullptr, mode, 0, nullptr); }

    ScaleServices saved{};
    OverlapHooks savedOverlap{};
    PanelBuild p;
    ScaleDataSpace ds{p};
    int32 scale = 0, label = 0, ticks = 0, minor = 0;
};

constexpr int16 kLT = kScaleWhatLabel | kScaleWhatTick;

TEST_F(ScaleLoopTest, LimitsThenInnerPositionsFromStart) {
    EXPECT_EQ(Walk(), 0);
    const std::vector<Seen> want{{0, 0, kLT}, {1, 100, kLT}, {2, 80, kLT}, {3, 60, kLT}, {4, 40, kLT}, {5, 20, kLT}};
    EXPECT_EQ(gSeen, want);
    // The parts were moved to each position: they stay at the last.
    EXPECT_EQ(p.Bounds(ticks).top, 20);
    EXPECT_EQ(p.Bounds(label).top, 18);

    // Without limits the walk starts at start, index 2; a start above the
    // minimum is not a limit, so no minor ticks come below it.
    gSeen.clear();
    Put(Linear(0, 10, 2, 1, 1));
    p.SetFlags(scale, kScaleInnerTicks | kScaleMinorTicks);
    Walk();
    const std::vector<Seen> inner{{2, 90, 4}, {2, 80, 1}, {3, 70, 4}, {3, 60, 1}, {4, 50, 4}, {4, 40, 1},
                                  {5, 30, 4}, {5, 20, 1}, {6, 10, 4}, {6, 0, 1}};
    EXPECT_EQ(gSeen, std::vector<Seen>(inner.begin(), inner.end() - 1));

    // Only the limits: nothing after index 1.
    gSeen.clear();
    p.SetFlags(scale, kScaleLimitTicks);
    Walk();
    EXPECT_EQ(gSeen, (std::vector<Seen>{{0, 0, 4}, {1, 100, 4}}));
}

TEST_F(ScaleLoopTest, MinorTicksFillEachIntervalLinearAndLogarithmic) {
    p.SetFlags(scale, kScaleLimitTicks | kScaleInnerTicks | kScaleMinorTicks);
    Walk();
    const std::vector<Seen> want{{0, 0, 4},  {1, 100, 4}, {1, 90, 1}, {2, 80, 4}, {2, 70, 1}, {3, 60, 4},
                                 {3, 50, 1}, {4, 40, 4},  {4, 30, 1}, {5, 20, 4}, {5, 10, 1}};
    EXPECT_EQ(gSeen, want);

    // 1..1000 in decades: minor ticks 1..9, 10..90, 100..900.
    gSeen.clear();
    ScaleData s = Linear(1, 1000, 10, 1, 1, 1);
    s.pixStart = 0;
    s.pixEnd = 300;
    Put(s);
    Walk();
    std::vector<int32> majors, minors;
    for (const Seen &x : gSeen) (x.what == 1 ? minors : majors).push_back(x.pixel);
    EXPECT_EQ(majors, (std::vector<int32>{300, 0, 100, 200}));
    std::vector<int32> want2;
    for (int32 decade = 0; decade < 3; decade++)
        for (int32 k = 1; k <= 9; k++) want2.push_back(int32(std::lround(100 * (decade + std::log10(k)))));
    EXPECT_EQ(minors, want2);
}

// Labels 30 pixels tall over 100 pixels: a label whose rect, shrunk by 1,
// meets the first label's or the last shown one's is not shown; 22 pixels
// tall they only touch, and all are shown.
TEST_F(ScaleLoopTest, OverlappingLabelsAreNotShown) {
    struct Case {
        int32 height;
        std::vector<int32> shown;
    } cases[] = {{30, {0, 1, 3}}, {22, {0, 1, 2, 3, 4, 5}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        gSeen.clear();
        p.SetBounds(label, 0, 0, c.height, 12);
        Walk();
        std::vector<int32> shown;
        for (const Seen &x : gSeen)
            if (x.what & kScaleWhatLabel) shown.push_back(x.index);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(gSeen.size(), 6u);
    }
}

TEST_F(ScaleLoopTest, ANonZeroAnswerEndsTheWalk) {
    gStopAt = 1;
    EXPECT_EQ(Walk(), 7);
    EXPECT_EQ(gSeen, (std::vector<Seen>{{0, 0, kLT}, {1, 100, kLT}}));
    // A minor tick's answer ends it as well.
    gSeen.clear();
    gStopAt = 2;
    p.SetFlags(scale, kScaleLimitTicks | kScaleInnerTicks | kScaleMinorTicks);
    Put(Linear(0, 10, 2, 0, 0.5));
    EXPECT_EQ(Walk(), 7);
    EXPECT_EQ(gSeen.back().index, 2);
    EXPECT_EQ(gSeen.back().what, 4);
}

// Data that would not advance the walk: it stops at the larger limit after
// 1003 positions (more than the widest spacing the limits accept makes),
// without an assertion; limits that are not numbers end it at once.
TEST_F(ScaleLoopTest, AWalkThatWouldNotEndStopsAtTheLargerLimit) {
    const float64 nan = std::nan("");
    struct Case {
        const char *what;
        ScaleData s;
        int16 mapping;
        size_t count;
    } cases[] = {
        {"zero increment", Linear(0, 10, 0, 0, 0), 0, 1004},
        {"negative increment", Linear(0, 10, -1, 0, 0), 0, 1004},
        {"log increment 1", Linear(1, 10, 1, 1, 0), 1, 1004},
        {"NaN increment", Linear(0, 10, nan, 0, 0), 0, 2},
        {"NaN limit", Linear(0, nan, 2, 0, 0), 0, 1},
        {"equal limits", Linear(5, 5, 1, 5, 0), 0, 1},
        // From 0 the step makes 1000 ticks; beyond, where adding it no
        // longer moves the value, one per interval.
        {"tiny minor increment", Linear(0, 10, 2, 0, 1e-300), 0, 6 + 1000 + 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gSeen.clear();
        ScaleData s = c.s;
        s.mapping = c.mapping;
        Put(s);
        p.SetFlags(scale, kScaleLimitTicks | kScaleInnerTicks | (c.s.minorInc ? kScaleMinorTicks : 0));
        EXPECT_EQ(Walk(), 0);
        EXPECT_EQ(gSeen.size(), c.count);
        // The last position is the larger limit's.
        if (c.count == 1004) EXPECT_EQ(gSeen.back().pixel, 0);
    }
}

// A stored label format the number formatter has no layout for (-64, 9999)
// labels with the default format instead of stopping the program.
TEST_F(ScaleLoopTest, AnUnknownLabelFormatLabelsWithTheDefault) {
    for (const int32 format : {-64, 9999, -32768}) {
        SCOPED_TRACE(format);
        gSeen.clear();
        p.SetHalf(scale, kScaleFormatAt, format);
        EXPECT_EQ(Walk(), 0);
        EXPECT_EQ(gSeen.size(), 6u);
    }
}

TEST_F(ScaleLoopTest, TickRectLabelCountAndBounds) {
    Rect r;
    ScaleTickRect(p.heap, scale, &r, 0, 1);
    EXPECT_EQ(r, (Rect{0, 20, 101, 25}));
    ScaleTickRect(p.heap, scale, &r, 1, 0);
    EXPECT_EQ(r, (Rect{-2, 0, 102, 12}));

    const int32 housing = p.Part(scale, kClassCosmetic, kPartHousing, 0);
    p.SetBounds(housing, 50, 30, 60, 40);
    ScaleCalcBBox(p.heap, scale);
    EXPECT_EQ(p.Half(scale, kScaleLabelCountAt), 6);
    EXPECT_EQ(FromStoredRect(*ObjAt<StoredRect>(p.heap, scale + kScaleLabelBoundsAt)), (Rect{-2, 0, 102, 25}));
    EXPECT_EQ(p.Bounds(scale), (Rect{-2, 0, 102, 40}));

    // The registered tick rectangle of the controls' clipping is ticks only.
    gOverlapHooks.scaleTickRect(p.heap, scale, &r);
    EXPECT_EQ(r, (Rect{0, 20, 101, 25}));

    // Nothing shown: an empty rect.
    p.SetFlags(scale, 0);
    ScaleTickRect(p.heap, scale, &r, 1, 1);
    EXPECT_EQ(r, (Rect{0, 0, 0, 0}));
}

// A dial from 9 o'clock clockwise over the top to 3 o'clock, radius 50
// around (100, 100): each label's centre lies beyond the radius by half its
// extent along the direction (12 x 4 labels: 6 sideways, 2 at the top), and
// a round tick moves out along the same direction.
std::vector<Point> gLabels;
int32 LogLabel(ObjHeap heap, int32, ScaleLoopRec *rec) {
    const Rect r = ObjBounds(heap, rec->labelPart);
    gLabels.push_back(Point{r.top, r.left});
    return 0;
}

TEST_F(ScaleLoopTest, RoundLabelsSitBeyondTheRadius) {
    ScaleData s = Linear(0, 10, 5, 0, 1);
    s.startAngle = 3.141592653589793;
    s.sweepAngle = 3.141592653589793;
    s.center = Point{100, 100};
    s.radius = 50;
    Put(s);
    p.SetFlags(scale, kScaleRound | kScaleLimitLabels | kScaleInnerLabels);
    gLabels.clear();
    ScaleLoop(p.heap, scale, LogLabel, nullptr, nullptr, 0, 0, nullptr);
    // 10 at 3 o'clock, 0 at 9 o'clock (trunc(-55.5) is -55), 5 at the top.
    const std::vector<Point> want{{98, 150}, {98, 39}, {46, 94}};
    ASSERT_EQ(gLabels.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(gLabels[i].v, want[i].v) << i;
        EXPECT_EQ(gLabels[i].h, want[i].h) << i;
    }
    // Inside the arc (the horizontal flag on a round scale) the label moves in.
    p.SetFlags(scale, kScaleRound | kScaleHorizontal | kScaleLimitLabels);
    gLabels.clear();
    ScaleLoop(p.heap, scale, LogLabel, nullptr, nullptr, 0, 0, nullptr);
    ASSERT_FALSE(gLabels.empty());
    EXPECT_EQ(gLabels[0].h, 100 + 44 - 6);
}

TEST_F(ScaleLoopTest, QuadrantsAroundACentre) {
    const Point c{50, 50};
    struct Case {
        Point p;
        int16 q;
    } cases[] = {{{10, 60}, 1}, {{10, 40}, 2}, {{60, 40}, 3}, {{60, 60}, 4}, {{50, 50}, 4}, {{50, 40}, 2}, {{49, 50}, 1}};
    for (const Case &k : cases) EXPECT_EQ(Quadrant(&k.p, &c), k.q) << k.p.v << "," << k.p.h;
}

}  // namespace
