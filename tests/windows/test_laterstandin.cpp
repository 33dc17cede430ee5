// The stand-ins of the later window services (no server needed): the
// selection flag.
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

TEST_F(LaterStandIn, SelectionFlag) {
    gSelectionControl = 1;
    WSelectionClear();
    EXPECT_EQ(gSelectionControl, 0);
    const LaterStandInCalls *calls = LaterStandInCallsNow();
    EXPECT_EQ(calls->selectionClear, 1);
}

}  // namespace
