// The application event procedure over the application event queue: which
// service each engine user event reaches, the reset dialog's event pass
// (only events that any loop level may deliver) and the serving of every
// queued end of a run at once, the rest left in order.
#include <gtest/gtest.h>

#include <vector>

#include "exec/panelhooks.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "exec/virecord.h"
#include "loader/loadhooks.h"
#include "shell/appmain.h"
#include "shell/shellservices.h"
#include "tests/exec/exectest.h"
#include "tests/windows/eventqtest.h"
#include "windows/winservices.h"

QB_PLATFORM_TESTS(complete);
QB_RECORD_ENGINE_CALLS();

namespace {

// The one-button alerts shown (an error stop's alert among them): counted.
int32 gAlerts = 0;
void CountAlert(int32, const void *, ConstPStr, int32, int32) { gAlerts++; }

struct EngineEvents : ::testing::Test {
    EventQueueForTest queue;
    EngineHooks saved;
    LoaderShellServices savedLoader;
    void SetUp() override {
        saved = gEngineHooks;
        AppInstallMain();
        ShellInstallEngineHooks();  // the engine's user events reach the queue
        LoaderShellServices alerts{};
        alerts.oneButtonAlert = CountAlert;
        savedLoader = LoaderShellSetHooks(alerts);
        gAlerts = 0;
        ClearServiceCalls();
    }
    void TearDown() override {
        LoaderShellRestoreHooks(savedLoader);
        EngineRestoreHooks(saved);
    }
};

// Ends of runs reach DoneService, a stale error stop is dropped by its
// service, update-queue events reach the panel side; unknown events are not
// the engine's.
TEST_F(EngineEvents, CallbackServesTheEngineEvents) {
    TestDataSpace t;
    VISetStateWord(t.vi, kVIStateActive);
    gState[kAppStateBusy] = 1;
    t.ds()->serial = 5;
    PostUserEvent(kRootWindow, kUEvtReset, reinterpret_cast<intptr_t>(t.dsh), 0, 1, 2, 4, 1, 0);
    PostUserEvent(kRootWindow, 12, reinterpret_cast<intptr_t>(t.dsh),
                  reinterpret_cast<intptr_t>(t.vi), 0, 0, 0, 0, 0);
    Done(t.dsh);
    EXPECT_EQ(AppServeEvents(-1), 3);
    EXPECT_EQ(gAlerts, 0) << "no error alert";
    EXPECT_EQ(ServiceCallCount("ProcessUpdateQueue"), 1);
    EXPECT_EQ(VIExecState(t.vi), kVIStateIdle);
    EXPECT_EQ(gState[kAppStateBusy], 0);

    WEvent other{weMouseDown, 7, 0, 0, 0, 0, 0, {0, 0, 0}};
    EXPECT_EQ(AppEventProc(&other, 0), 0);
}

// A posted purge is queued once however often it is asked for, and its
// service purges the test set and then, with no panel open, posts a quit.
TEST_F(EngineEvents, APostedPurgeIsServedOnceWithTheEmptySetCheck) {
    PostPurgeTSEvt();
    PostPurgeTSEvt();
    EXPECT_EQ(AppServeEvents(1), 1);
    EXPECT_EQ(gTestSet, nullptr);
    WEvent quit{};
    ASSERT_TRUE(WGetAppEvent(&quit));
    EXPECT_EQ(quit.what, weQuit);
    EXPECT_EQ(WEventQSize(), 0);
}

// The queued ends of runs are served at once (their entries left meaning
// nothing) and the rest stay in order.
TEST_F(EngineEvents, QueuedEndsOfRunsAreServedAtOnce) {
    TestDataSpace a, b;
    VISetStateWord(a.vi, kVIStateActive);
    VISetStateWord(b.vi, kVIStateActive);
    PostUserEvent(kRootWindow, kUEvtRunningState, 11, 0, 0, 0, 0, 1, 1);  // root loop only
    Done(a.dsh);
    PostUserEvent(kRootWindow, 27, 12, 0, 0, 0, 0, 1, 1);
    Done(b.dsh);

    gEngineHooks.serveQueuedUserEvents(kUEvtDone);
    EXPECT_EQ(VIExecState(a.vi), kVIStateIdle);
    EXPECT_EQ(VIExecState(b.vi), kVIStateIdle);
    std::vector<int32> left;
    WEvent e;
    while (WGetAppEvent(&e))
        if (e.what != weNull) left.push_back(WEventUserSubCode(e));
    EXPECT_EQ(left, (std::vector<int32>{kUEvtRunningState, 27}));
}

}  // namespace
