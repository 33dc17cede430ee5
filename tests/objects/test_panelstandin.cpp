// Tests of the panel stand-ins registered as the engine's panel services:
// the stand-in window that opening a panel puts in the heap header's window
// slot and closing takes away, leaving nothing behind, and the VIs that open
// no window.
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "objects/objservices.h"
#include "platform/qbmemory_internal.h"
#include "tests/exec/exectest.h"

QB_PLATFORM_TESTS(complete);
QB_RECORD_ENGINE_CALLS_OVER(ObjInstallEngineServices);

namespace {

// Opening puts a window in the header's slot and marks the data space's
// window status; opening again keeps it; closing takes the window and the
// idle-help region away and leaves no handle behind.
TEST(PanelWindow, OpensIntoTheSlotAndClosesLeavingNothing) {
    TestDataSpace t;
    UHandle panel = TestNewPanelHeap(t.vi);
    ASSERT_NE(panel, nullptr);
    const int32 before = Allocated();
    ClearServiceCalls();

    ASSERT_EQ(gPanelServices.openFrontPanel(t.vi), 1);
    UHandle window = PanelWindow(panel);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(t.ds()->panelWindowOpen, 1);
    ASSERT_EQ(gPanelServices.openFrontPanel(t.vi), 1);
    EXPECT_EQ(PanelWindow(panel), window) << "an open panel is only brought to the front";
    EXPECT_EQ(ServiceCallCount("OpenFrontPanel"), 2);

    FPRootObj(panel)->idleHelpRgn = AZNewHClr(8);
    gPanelServices.closeVIWindow(panel, 0);
    EXPECT_EQ(PanelWindow(panel), nullptr);
    EXPECT_EQ(FPRootObj(panel)->idleHelpRgn.get(), nullptr);
    EXPECT_EQ(t.ds()->panelWindowOpen, 0);
    EXPECT_EQ(ServiceCallCount("EmptySelection"), 1);
    EXPECT_EQ(ServiceCallCount("EmptyText"), 1);
    EXPECT_EQ(Allocated(), before);

    // Closing a panel without a window is asked for but changes nothing.
    gPanelServices.closeVIWindow(panel, 0);
    gPanelServices.closeVIWindow(nullptr, 0);
    EXPECT_EQ(ServiceCallCount("CloseVIWindow"), 3);
    EXPECT_EQ(ServiceCallCount("EmptySelection"), 1);
}

// Closing a front panel closes its stand-in window first.
TEST(PanelWindow, ClosingAFrontPanelClosesItsWindow) {
    TestDataSpace t;
    UHandle panel = TestNewPanelHeap(t.vi);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(gPanelServices.openFrontPanel(t.vi), 1);
    gPanelServices.closeFrontPanel(t.vi, 0);
    EXPECT_EQ(PanelWindow(panel), nullptr);
    EXPECT_EQ(t.ds()->panelWindowOpen, 0);
}

TEST(PanelWindow, ProxyVIsAndVIsWithoutPanelsOpenNothing) {
    for (int32 kind : {kVIKindProxyCaller, kVIKindProxyCallee}) {
        SCOPED_TRACE(kind);
        TestDataSpace t(kind);
        UHandle panel = TestNewPanelHeap(t.vi);
        EXPECT_EQ(gPanelServices.openFrontPanel(t.vi), 0);
        EXPECT_EQ(PanelWindow(panel), nullptr);
    }
    TestDataSpace bare;
    EXPECT_EQ(gPanelServices.openFrontPanel(bare.vi), 0);
    EXPECT_EQ(gPanelServices.openFrontPanel(nullptr), 0);
}

}  // namespace
