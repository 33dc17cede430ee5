// The stand-ins of the later window services (no server needed): the
// graphics-expose ring and the menu-bar and selection flags.
#include "windows/laterstandin.h"

#include <gtest/gtest.h>

#include "windows/wind.h"

namespace {

// The window manager's state and the stand-ins' counts are put back
// afterwards.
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
    WMState savedWM_;
};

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
