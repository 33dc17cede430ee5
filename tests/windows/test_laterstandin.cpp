// The stand-ins of the later window services, on a window record made by the
// test (no server needed): the idle filter, the root cursor, the
// graphics-expose ring and the menu-bar and selection flags.
#include "windows/laterstandin.h"

#include <gtest/gtest.h>

#include "windows/wind.h"

namespace {

// A window record of the test's own, without an X window: its handle is the
// address of a pointer to the record, as an AZ handle is. The window
// manager's state and the stand-ins' counts are put back afterwards.
class LaterStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        savedWM_ = gWM;
        gWM = WMState{};
        LaterStandInReset();
    }
    void TearDown() override {
        gWM = savedWM_;
        LaterStandInReset();
    }
    WindHandle W(int) { return &master_; }
    WindRec rec_{};
    WindRec *master_ = &rec_;
    WMState savedWM_;
};

TEST_F(LaterStandIn, TheIdleFilterLetsMovesThroughByRegionAndFlag) {
    WindHandle w = W(0);
    Rect content{0, 0, 100, 200};
    struct Case {
        const Rect *region;
        int32 flag;
        Point where;
        int32 through;
    } cases[] = {
        {nullptr, 0, {50, 50}, 1},     // a new window: every move
        {nullptr, 1, {50, 50}, 0},
        {&content, 1, {50, 50}, 1},   // inside, flag 1
        {&content, 1, {150, 50}, 0},  // outside, flag 1
        {&content, 0, {50, 50}, 0},
        {&content, 0, {100, 0}, 1},   // the bottom edge is outside
    };
    for (const Case &c : cases) {
        WSetIdleRgn(w, c.region, c.flag);
        EXPECT_EQ(WIdleRgnLetsThrough(w, c.where), c.through)
            << (c.region ? "content" : "empty") << " flag " << c.flag << " at " << c.where.v << ","
            << c.where.h;
    }
    EXPECT_EQ(WIdleRgnLetsThrough(nullptr, Point{0, 0}), 1);
    EXPECT_EQ(LaterStandInCallsNow()->setIdleRgn, 6);
}

TEST_F(LaterStandIn, TheRootCursorKeepsItsLowSixteenBits) {
    EXPECT_EQ(WSetRootCursor(-1), 0);
    EXPECT_EQ(gWM.rootCursor, -1);
    EXPECT_EQ(WSetRootCursor(0x12345), -1);
    EXPECT_EQ(gWM.rootCursor, 0x2345);
    EXPECT_EQ(WSetRootCursor(0), 0x2345);
    EXPECT_EQ(LaterStandInCallsNow()->setRootCursor, 3);
}

TEST_F(LaterStandIn, TheGraphicsExposeRingSumsLaterScrolls) {
    Point sum{7, 7};
    EXPECT_EQ(XDeqGraphicsExpose(&sum, 1), 0);  // empty
    ASSERT_TRUE(XEnqGraphicsExpose(Point{1, 2}));
    ASSERT_TRUE(XEnqGraphicsExpose(Point{10, 20}));
    ASSERT_TRUE(XEnqGraphicsExpose(Point{100, -200}));
    // The oldest scroll's events are shifted by the scrolls after it; it
    // stays until the last event of its series.
    EXPECT_EQ(XDeqGraphicsExpose(&sum, 0), 1);
    EXPECT_EQ(sum.v, 110);
    EXPECT_EQ(sum.h, -180);
    EXPECT_EQ(XDeqGraphicsExpose(&sum, 1), 1);
    EXPECT_EQ(sum.v, 110);
    EXPECT_EQ(XDeqGraphicsExpose(&sum, 1), 1);
    EXPECT_EQ(sum.v, 100);
    EXPECT_EQ(sum.h, -200);
    EXPECT_EQ(XDeqGraphicsExpose(nullptr, 1), 1);
    EXPECT_EQ(XDeqGraphicsExpose(nullptr, 1), 0);

    // At most 99 scrolls wait, also across the ring's end.
    for (int i = 0; i < 99; i++) ASSERT_TRUE(XEnqGraphicsExpose(Point{1, 1})) << i;
    EXPECT_FALSE(XEnqGraphicsExpose(Point{1, 1}));
    EXPECT_EQ(XDeqGraphicsExpose(&sum, 1), 1);
    EXPECT_EQ(sum.v, 98);
}

TEST_F(LaterStandIn, MenuBarAndSelectionFlags) {
    gMenuBarStale = 1;
    EXPECT_EQ(MUpdateBar(42), 42);
    EXPECT_EQ(gMenuBarStale, 0);
    gSelectionControl = 1;
    WSelectionClear();
    EXPECT_EQ(gSelectionControl, 0);
    const LaterStandInCalls *calls = LaterStandInCallsNow();
    EXPECT_EQ(calls->updateBar, 1);
    EXPECT_EQ(calls->selectionClear, 1);
}

}  // namespace
