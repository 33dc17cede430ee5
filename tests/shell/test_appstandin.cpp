// The event callback stand-in over the application event queue: which
// service each engine user event reaches, the reset dialog's event pass
// (only events that any loop level may deliver) and the serving of every
// queued end of a run at once, the rest left in order.
#include <gtest/gtest.h>

#include "exec/panelstandin.h"
#include "exec/runcontrol.h"
#include "exec/vistandin.h"
#include "shell/appstandin.h"
#include "shell/shellservices.h"
#include "tests/exec/exectest.h"
#include "windows/winservices.h"

QB_PLATFORM_TESTS(complete);

namespace {

struct StandIns : ::testing::Test {
    EngineHooks saved;
    void SetUp() override {
        saved = AppInstallStandIns();
        AppResetStandInRecords();
        PanelClearCalls();
        WEventRec e;
        while (WTakeNextEvent(&e, nullptr)) {
        }
    }
    void TearDown() override { EngineRestoreHooks(saved); }
};

// Ends of runs reach DoneService, a stale error stop is dropped by its
// service, update-queue events reach the panel side; unknown events are not
// the engine's.
TEST_F(StandIns, CallbackServesTheEngineEvents) {
    TestDataSpace t;
    VISetStateWord(t.vi, kVIStateActive);
    gState[kAppStateBusy] = 1;
    t.ds()->serial = 5;
    PostUserEvent(kRootWindow, kUEvtReset, reinterpret_cast<intptr_t>(t.dsh), 0, 1, 2, 4, 1, 0);
    PostUserEvent(kRootWindow, 12, reinterpret_cast<intptr_t>(t.dsh),
                  reinterpret_cast<intptr_t>(t.vi), 0, 0, 0, 0, 0);
    Done(t.dsh);
    EXPECT_EQ(AppServeEvents(-1), 3);
    EXPECT_EQ(AppErrDialogCount(), 0);
    EXPECT_EQ(PanelCallCount("ProcessUpdateQueue"), 1);
    EXPECT_EQ(VIExecState(t.vi), kVIStateIdle);
    EXPECT_EQ(gState[kAppStateBusy], 0);

    WEventRec other{kWEvtCloseRequest, 7, 0, {}};
    EXPECT_EQ(AppEventCallback(&other), 0);
}

// The dialog's pass serves events of level 0 and leaves root-loop events;
// the queued ends of runs are served at once and the rest stay in order.
TEST_F(StandIns, DialogPassAndQueuedEndsOfRuns) {
    TestDataSpace a, b;
    VISetStateWord(a.vi, kVIStateActive);
    VISetStateWord(b.vi, kVIStateActive);
    PostUserEvent(kRootWindow, kUEvtRunningState, 11, 0, 0, 0, 0, 1, 1);  // root loop only
    Done(a.dsh);
    PostUserEvent(kRootWindow, 27, 12, 0, 0, 0, 0, 1, 1);
    Done(b.dsh);

    intptr_t dialog = DlgLoad(kResetDialogID, reinterpret_cast<ConstPStr>("\002hi"));
    DlgBoxStep(dialog);
    EXPECT_EQ(VIExecState(a.vi), kVIStateIdle);
    EXPECT_EQ(VIExecState(b.vi), kVIStateActive);
    EXPECT_EQ(AppLastDialog()->steps, 1);

    gEngineHooks.serveQueuedUserEvents(kUEvtDone);
    EXPECT_EQ(VIExecState(b.vi), kVIStateIdle);
    WEventRec e;
    ASSERT_TRUE(WTakeNextEvent(&e, nullptr));
    EXPECT_EQ(e.subCode, kUEvtRunningState);
    ASSERT_TRUE(WTakeNextEvent(&e, nullptr));
    EXPECT_EQ(e.subCode, 27);
    EXPECT_FALSE(WTakeNextEvent(&e, nullptr));
    DlgUnload(dialog);
}

}  // namespace
