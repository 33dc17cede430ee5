// Whole runs of a top-level VI whose code the clump-code tool made
// (tests/exec/clumps/run_topvi.c), run by a worker thread of the engine
// while the test's thread plays the user-interface thread: it gives the
// commands and serves the user events that the run posts. The run is
// started, ends through Done and DoneService, runs continuously, is
// suspended and retried or resumed, and is aborted with the reset wait.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "exec/cleanup.h"
#include "exec/codeblock.h"
#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "tests/exec/exectest.h"
#include "tests/platform/waitlimit.h"

QB_PLATFORM_TESTS(complete);
QB_RECORD_ENGINE_CALLS();

namespace {

// The data behind the header, as run_topvi.c lays it out.
struct RunData {
    QBCodeAddr skidoodle;
    int32 target, count, holdAt, suspendAt, gate, starts, ends, aborts, entries;
};

constexpr int32 kSuspend = 780;
constexpr auto kDeadline = kHangTime;

// The user events the run posts, served on the test's thread.
struct Event {
    int32 code;
    intptr_t a[5];
};
std::mutex gLock;
std::condition_variable gEventPosted;
std::deque<Event> gQueue;

// What the dialog hooks were asked, in order of the wait.
struct Dialog {
    int32 loads = 0, unloads = 0, shows = 0;
    int32 h = 0, v = 0;
    int32 abortsWhenShown = -1;
} gDialog;
RunData *gShownData = nullptr;  // the dialog opens this run's gate when shown
int32 gErrDialogs = 0;
MgErr gLastErr = 0;
uint8 gLastMessage[256];
int32 gBusy = 0;

intptr_t Post(intptr_t window, int32 code, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4,
              intptr_t a5, int32 unique, int32) {
    std::lock_guard<std::mutex> lock(gLock);
    Event e{code, {a1, a2, a3, a4, a5}};
    if (unique == 1)
        for (const Event &q : gQueue)
            if (q.code == e.code && std::equal(q.a, q.a + 5, e.a)) return window;
    gQueue.push_back(e);
    gEventPosted.notify_all();
    return window;
}

void Serve(const Event &e) {
    switch (e.code) {
        case kUEvtDone:
            DoneService(reinterpret_cast<UHandle>(e.a[0]));
            break;
        case kUEvtSuspend:
            SuspendService(reinterpret_cast<DataSpace *>(e.a[0]));
            break;
        case kUEvtReset:
            ResetService(reinterpret_cast<UHandle>(e.a[0]), e.a[1], int32(e.a[2]), int32(e.a[3]),
                         int32(e.a[4]));
            break;
        default:
            break;
    }
}

// Takes the first queued event of the code (any code for 0), or none.
bool Take(int32 code, Event *out) {
    std::lock_guard<std::mutex> lock(gLock);
    for (auto at = gQueue.begin(); at != gQueue.end(); ++at) {
        if (code && at->code != code) continue;
        *out = *at;
        gQueue.erase(at);
        return true;
    }
    return false;
}

// Waits until an event of the code is queued; false at the deadline.
bool WaitFor(int32 code) {
    std::unique_lock<std::mutex> lock(gLock);
    return gEventPosted.wait_for(lock, kDeadline, [code] {
        for (const Event &e : gQueue)
            if (e.code == code) return true;
        return false;
    });
}

// Waits for the event of the code and serves it.
bool WaitAndServe(int32 code) {
    Event e;
    if (!WaitFor(code) || !Take(code, &e)) return false;
    Serve(e);
    return true;
}

intptr_t DlgLoad(int32, ConstPStr) {
    gDialog.loads++;
    return 1;
}
void DlgMove(intptr_t, int32 h, int32 v) {
    gDialog.h = h;
    gDialog.v = v;
}
void DlgShow(intptr_t) {
    gDialog.shows++;
    if (gShownData) {
        gDialog.abortsWhenShown = std::atomic_ref<int32>(gShownData->aborts).load();
        std::atomic_ref<int32>(gShownData->gate).store(1);
    }
}
// One event pass: the oldest queued event.
void DlgBoxStep(intptr_t) {
    Event e;
    if (Take(0, &e)) Serve(e);
}
void DlgUnload(intptr_t) { gDialog.unloads++; }
void ServeQueued(int32 code) {
    Event e;
    while (Take(code, &e)) Serve(e);
}
void ErrDialog(MgErr code, ConstPStr message) {
    gErrDialogs++;
    gLastErr = code;
    memcpy(gLastMessage, message, size_t(message[0]) + 1);
}
void SetBusy(int32 busy) { gBusy = busy; }
void CountCall(intptr_t counter) { ++*reinterpret_cast<int32 *>(counter); }

class Runs : public ::testing::Test {
protected:
    void SetUp() override {
        fTable.SetClumpInit();
        fTable.Set(kSuspend, Suspend);
        gQueue.clear();
        gDialog = Dialog{};
        gShownData = nullptr;
        gErrDialogs = 0;
        gBusy = 0;
        EngineHooks hooks{};
        hooks.postUserEvent = Post;
        hooks.dlgLoad = DlgLoad;
        hooks.dlgMove = DlgMove;
        hooks.dlgShow = DlgShow;
        hooks.dlgBoxStep = DlgBoxStep;
        hooks.dlgUnload = DlgUnload;
        hooks.serveQueuedUserEvents = ServeQueued;
        hooks.errDialog = ErrDialog;
        hooks.setSystemBusy = SetBusy;
        fSavedHooks = EngineSetHooks(hooks);
        fSavedDelay = gResettingDlgDelay;
        ClearServiceCalls();

        fCode = ReadClumpCode(QB_RUN_CODE);
        ASSERT_NE(fCode, nullptr);

        ScopedPreferences prefs("*ESys.StdNParallel: 1\n");
        ASSERT_EQ(InitExec(), mgNoErr);
        fEngineUp = true;
        ASSERT_EQ(InitVIEntry(&t.ds()->entry, 0, 0), mgNoErr);
        ASSERT_EQ(InitCode(fCode, t.dsh), mgNoErr);
        ASSERT_EQ(VIGetFlags(t.vi) & kVIFlagNotExecutable, 0u);
        CodeInitCodePtrsMsg(t.dsh);
        ASSERT_NE(TestNewPanelHeap(t.vi), nullptr);
        ASSERT_EQ(TestAddSubVI(t.vi, sub.vi), mgNoErr);
        fStopCalls = fResetCalls = 0;
        ASSERT_EQ(CoreRTSetCleanupProc(t.vi, nullptr, CountCall, reinterpret_cast<intptr_t>(&fStopCalls),
                                       kCleanupOnStop),
                  1);
        ASSERT_EQ(CoreRTSetCleanupProc(t.vi, nullptr, CountCall, reinterpret_cast<intptr_t>(&fResetCalls),
                                       kCleanupOnReset),
                  1);
        d()->target = 200;
    }
    void TearDown() override {
        if (fEngineUp) {
            // Nothing may run on when the engine stops: end a held run.
            d()->holdAt = 0;
            d()->gate = 1;
            FinishExec();
        }
        DisposeVIEntry(&t.ds()->entry);
        // Clean-up entries the run left registered.
        CoreRTSetCleanupProc(t.vi, nullptr, CountCall, reinterpret_cast<intptr_t>(&fStopCalls), kCleanupRemove);
        CoreRTSetCleanupProc(t.vi, nullptr, CountCall, reinterpret_cast<intptr_t>(&fResetCalls), kCleanupRemove);
        gResettingDlgDelay = fSavedDelay;
        EngineRestoreHooks(fSavedHooks);
        DisposeClumpCode(fCode);
    }

    RunData *d() { return reinterpret_cast<RunData *>(*t.dsh + sizeof(DataSpace)); }
    // Waits until the run's count has reached n.
    bool CountReaches(int32 n) {
        auto until = std::chrono::steady_clock::now() + kDeadline;
        while (std::atomic_ref<int32>(d()->count).load() < n)
            if (std::chrono::steady_clock::now() > until) return false;
        return true;
    }

    TestDataSpace t{kVIKindStandard, 1, int32(sizeof(RunData))};
    TestDataSpace sub{kVIKindStandard, 1, 0};
    TestRTTable fTable;
    EngineHooks fSavedHooks{};
    int32 fSavedDelay = 0;
    bool fEngineUp = false;
    UHandle fCode = nullptr;
    // Calls of the clean-up procedures registered for the VI's stop and reset.
    int32 fStopCalls = 0;
    int32 fResetCalls = 0;
};

// Run → active with the subVI reserved → the code counts to its end and
// returns through the C routine, which posts the end → DoneService → idle.
// A second Run while it runs is refused and changes nothing.
TEST_F(Runs, TopLevelRunEndsThroughDoneServiceBackToIdle) {
    d()->holdAt = 50;
    ASSERT_EQ(DoRunCommand(t.vi, 0), 0);
    EXPECT_EQ(VIExecState(t.vi), kVIStateActive);
    EXPECT_EQ(VIExecState(sub.vi), kVIStateReserved);
    EXPECT_EQ(VIGetReserveCount(sub.vi), 1);
    EXPECT_EQ(gBusy, 1);
    ASSERT_TRUE(CountReaches(50));

    EXPECT_EQ(DoRunCommand(t.vi, 0), kRunErrCannotRun);
    EXPECT_EQ(VIExecState(t.vi), kVIStateActive);
    EXPECT_EQ(VIGetReserveCount(sub.vi), 1);
    EXPECT_EQ(d()->starts, 1);

    std::atomic_ref<int32>(d()->holdAt).store(0);
    ASSERT_TRUE(WaitFor(kUEvtDone));
    EXPECT_EQ(d()->ends, 1);
    EXPECT_EQ(d()->count, 200);
    EXPECT_EQ(VIExecState(t.vi), kVIStateActive) << "idle only once the end is served";
    EXPECT_EQ(t.ds()->ownQE.runPhase, 4);
    ASSERT_TRUE(WaitAndServe(kUEvtDone));
    EXPECT_EQ(VIExecState(t.vi), kVIStateIdle);
    EXPECT_EQ(VIExecState(sub.vi), kVIStateIdle);
    EXPECT_EQ(VIGetReserveCount(sub.vi), 0);
    EXPECT_EQ(fStopCalls, 1);
    EXPECT_EQ(gBusy, 0);
    EXPECT_EQ(d()->starts, 1);
}

// A VI that logs and prints at completion does both, once, as each run that
// ends is served (the panel showing the run's values first), each run of a
// continuous run included; a run aborted does neither.
int32 gPrints = 0, gLogs = 0;
void CountPrint(UHandle) { gPrints++; }
MgErr CountLog(UHandle, int32) {
    gLogs++;
    return mgNoErr;
}

TEST_F(Runs, TopLevelRunsLogAndPrintAtCompletion) {
    gEngineHooks.viDataPrint = CountPrint;
    gEngineHooks.viDataLog = CountLog;
    gPrints = gLogs = 0;
    gResettingDlgDelay = 60000;
    ASSERT_NE(t.ds()->panelHeap, nullptr);
    t.ds()->completionFlags = 3;

    ASSERT_EQ(DoRunCommand(t.vi, 0), 0);
    ASSERT_TRUE(WaitFor(kUEvtDone));
    EXPECT_EQ(gPrints, 0) << "nothing before the end is served";
    ClearServiceCalls();
    ASSERT_TRUE(WaitAndServe(kUEvtDone));
    EXPECT_EQ(VIExecState(t.vi), kVIStateIdle);
    EXPECT_EQ(gPrints, 1);
    EXPECT_EQ(gLogs, 1);
    EXPECT_EQ(ServiceCallCount("FPHeapOpValueUpdate"), 1);

    // Continuously: each of two runs, the second ending the mode.
    DoFreeRunCommand(t.vi);
    ASSERT_TRUE(WaitAndServe(kUEvtDone));
    EXPECT_EQ(gPrints, 2);
    DoFreeRunCommand(t.vi);
    ASSERT_TRUE(WaitAndServe(kUEvtDone));
    EXPECT_EQ(VIExecState(t.vi), kVIStateIdle);
    EXPECT_EQ(gPrints, 3);
    EXPECT_EQ(gLogs, 3);

    // Aborted.
    d()->count = 0;
    d()->holdAt = 30;
    d()->gate = 1;
    ASSERT_EQ(DoRunCommand(t.vi, 0), 0);
    ASSERT_TRUE(CountReaches(30));
    DoResetCommand(t.vi);
    EXPECT_EQ(d()->aborts, 1);
    EXPECT_EQ(VIExecState(t.vi), kVIStateIdle);
    EXPECT_EQ(gPrints, 3);
    EXPECT_EQ(gLogs, 3);

    // Only printing: no log.
    t.ds()->completionFlags = 2;
    d()->holdAt = 0;
    ASSERT_EQ(DoRunCommand(t.vi, 0), 0);
    ASSERT_TRUE(WaitAndServe(kUEvtDone));
    EXPECT_EQ(gPrints, 4);
    EXPECT_EQ(gLogs, 3);
    t.ds()->completionFlags = 0;
}

// Run Continuously on an idle VI starts a run that restarts itself without
// leaving the active state; on a running VI it toggles the mode only.
TEST_F(Runs, RunContinuouslyTogglesAndRestarts) {
    d()->holdAt = 20;
    DoFreeRunCommand(t.vi);
    EXPECT_NE(VIGetExecFlags(t.vi) & kVIExecRunContinuously, 0u);
    EXPECT_EQ(VIExecState(t.vi), kVIStateActive);
    ASSERT_TRUE(CountReaches(20));
    DoFreeRunCommand(t.vi);
    EXPECT_EQ(VIGetExecFlags(t.vi) & kVIExecRunContinuously, 0u);
    DoFreeRunCommand(t.vi);
    EXPECT_NE(VIGetExecFlags(t.vi) & kVIExecRunContinuously, 0u);
    EXPECT_EQ(d()->starts, 1) << "toggling does not restart";

    std::atomic_ref<int32>(d()->holdAt).store(0);
    ASSERT_TRUE(WaitAndServe(kUEvtDone));
    EXPECT_EQ(VIExecState(t.vi), kVIStateActive);
    EXPECT_EQ(fStopCalls, 1);
    ASSERT_TRUE(WaitFor(kUEvtDone));
    EXPECT_EQ(d()->starts, 2) << "the end restarted the run";

    DoFreeRunCommand(t.vi);  // running: clears the mode
    ASSERT_TRUE(WaitAndServe(kUEvtDone));
    EXPECT_EQ(VIExecState(t.vi), kVIStateIdle);
    EXPECT_EQ(d()->starts, 2);
    EXPECT_EQ(d()->ends, 2);
}

// The abort unwinds while the dialog is out of sight: with a long delay it
// is never brought into view; the end is served inside the wait.
TEST_F(Runs, AbortFinishingInsideTheDelayNeverShowsTheDialog) {
    gResettingDlgDelay = 60000;
    d()->holdAt = 30;
    d()->gate = 1;
    ASSERT_EQ(DoRunCommand(t.vi, 0), 0);
    ASSERT_TRUE(CountReaches(30));
    int32 serial = t.ds()->serial;
    DoResetCommand(t.vi);
    EXPECT_EQ(gDialog.loads, 1);
    EXPECT_EQ(gDialog.shows, 0);
    EXPECT_EQ(gDialog.h, kResetDialogOutOfSight);
    EXPECT_EQ(gDialog.unloads, 1);
    EXPECT_EQ(d()->aborts, 1);
    EXPECT_EQ(d()->ends, 0);
    EXPECT_EQ(t.ds()->serial, serial + 1);
    EXPECT_EQ(t.ds()->ownQE.abortFlag, 0);
    EXPECT_EQ(VIExecState(t.vi), kVIStateIdle);
    EXPECT_EQ(fResetCalls, 1);
    EXPECT_EQ(ResetDataSpacesCount(), 0);
    EXPECT_EQ(gResetInProgress, 0);
}

// An abort that takes longer than the delay brings the dialog into view,
// centred, before the run has unwound.
TEST_F(Runs, AbortBeyondTheDelayCentresTheDialog) {
    gResettingDlgDelay = 0;
    d()->holdAt = 30;
    gShownData = d();  // the run unwinds once the dialog is shown
    ASSERT_EQ(DoRunCommand(t.vi, 0), 0);
    ASSERT_TRUE(CountReaches(30));
    EXPECT_EQ(ResetVI(t.dsh), 0);
    EXPECT_EQ(gDialog.shows, 1);
    EXPECT_EQ(gDialog.h, kDialogCentre);
    EXPECT_EQ(gDialog.abortsWhenShown, 0);
    EXPECT_EQ(d()->aborts, 1);
    EXPECT_EQ(VIExecState(t.vi), kVIStateIdle);
    EXPECT_EQ(ResetVI(t.dsh), kRunErrCannotRun) << "nothing left to reset";
}

// The code suspends itself: the VI is suspended with a new serial. A resume
// goes on counting where it stopped; a retry (Run with resume allowed)
// counts again from the start. Both end back at idle.
TEST_F(Runs, SuspendThenResumeOrRetry) {
    struct Case {
        bool retry;
        int32 starts;
    } cases[] = {{false, 1}, {true, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.retry ? "retry" : "resume");
        d()->starts = d()->ends = 0;
        d()->suspendAt = 40;
        int32 serial = t.ds()->serial;
        ASSERT_EQ(DoRunCommand(t.vi, 0), 0);
        ASSERT_TRUE(WaitAndServe(kUEvtSuspend));
        EXPECT_EQ(VIExecState(t.vi), kVIStateSuspended);
        EXPECT_EQ(t.ds()->serial, serial + 1);
        EXPECT_EQ(t.ds()->retryPending, 1);
        EXPECT_EQ(d()->count, 40);
        EXPECT_EQ(DoRunCommand(t.vi, 0), kRunErrCannotRun);

        ClearServiceCalls();
        if (c.retry) {
            EXPECT_EQ(DoRunCommand(t.vi, 1), 0);
            EXPECT_EQ(ServiceCallCount("FPCopyControlValues"), 1);
        } else {
            Resume(t.vi);
            EXPECT_EQ(ServiceCallCount("RecoverExtraData"), 1);
        }
        ASSERT_TRUE(WaitAndServe(kUEvtDone));
        EXPECT_EQ(d()->starts, c.starts);
        EXPECT_EQ(d()->ends, 1);
        EXPECT_EQ(d()->count, 200);
        EXPECT_EQ(VIExecState(t.vi), kVIStateIdle);
        EXPECT_EQ(gBusy, 0);
    }
}

// An error stop posted before a reset is served after it: its serial is
// stale and it shows nothing. One served before any reset shows the error
// and aborts the run.
TEST_F(Runs, ErrorStopStaleAfterAResetIsIgnored) {
    gResettingDlgDelay = 60000;
    d()->gate = 1;
    for (bool stale : {true, false}) {
        SCOPED_TRACE(stale ? "stale" : "current");
        gErrDialogs = 0;
        d()->aborts = 0;
        d()->count = 0;  // the last run's count would satisfy the wait below
        d()->holdAt = 30;
        ASSERT_EQ(DoRunCommand(t.vi, 0), 0);
        ASSERT_TRUE(CountReaches(30));
        PostReset(t.ds(), reinterpret_cast<intptr_t>(t.vi), 71, 3);
        if (stale)
            DoResetCommand(t.vi);  // the wait serves the error stop after the serial moved on
        else
            ASSERT_TRUE(WaitAndServe(kUEvtReset));
        EXPECT_EQ(gErrDialogs, stale ? 0 : 1);
        EXPECT_EQ(d()->aborts, 1);
        EXPECT_EQ(VIExecState(t.vi), kVIStateIdle);
    }
    EXPECT_EQ(gLastErr, 71);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(gLastMessage + 1), gLastMessage[0]),
              "VI \"test\" was stopped at node  0x3 of subVI \"test\"");
}

}  // namespace
