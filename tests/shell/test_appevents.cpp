// The application event procedure's user events, posted from another thread
// as the engine posts them and served on the user-interface thread; the
// posted requests with their occurrences and owner stamps, and the shell's
// answers to the run-time library's requests; and idle execution's
// urgencies.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/tagctl.h"
#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/loadhooks.h"
#include "objects/blink.h"
#include "objects/dispatch.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "platform/occur.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "runtime/fileref.h"
#include "runtime/rtrecords.h"
#include "shell/appinit.h"
#include "shell/appmain.h"
#include "shell/appmanagers.h"
#include "shell/rtmenu.h"
#include "shell/shellservices.h"
#include "tests/exec/callrecorder.h"
#include "tests/exec/exectest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/scopedhooks.h"
#include "tests/shell/scriptedfiledialog.h"
#include "tests/types/taglisttest.h"
#include "tests/windows/eventqtest.h"
#include "types/taglist.h"
#include "types/typeshooks.h"
#include "windows/eventq.h"
#include "windows/winservices.h"
#include "tests/platform/waitlimit.h"

QB_PLATFORM_TESTS(complete);
QB_RECORD_ENGINE_CALLS();

namespace {

// What the managers' table was asked for.
std::vector<std::string> gManagerCalls;
intptr_t gDestroyedRef = 0;
int32 gServerSubCode = -1;

void RecordRefDestroy(intptr_t ref) {
    gManagerCalls.push_back("VIRefDestroyMessage");
    gDestroyedRef = ref;
}
void RecordServerEvent(const WEvent *event) {
    gManagerCalls.push_back("TSHandlePostedEvent");
    gServerSubCode = WEventUserSubCode(*event);
}
void RecordMenuCommand(int32 menu, int32 item, int32 command) {
    gManagerCalls.push_back("QBMenuCommand " + std::to_string(menu) + "," + std::to_string(item) + "," +
                            std::to_string(command));
}

struct AppEvents : ::testing::Test {
    EventQueueForTest queue;
    EngineHooks savedEngine;
    AppManagers savedManagers;
    void SetUp() override {
        savedEngine = gEngineHooks;
        AppInstallMain();
        ShellInstallEngineHooks();
        AppManagers m{};
        m.viRefDestroyMessage = RecordRefDestroy;
        m.tsHandlePostedEvent = RecordServerEvent;
        m.menuCommand = RecordMenuCommand;
        savedManagers = AppManagersSetHooks(m);
        gManagerCalls.clear();
        ClearServiceCalls();
    }
    void TearDown() override {
        AppManagersRestoreHooks(savedManagers);
        EngineRestoreHooks(savedEngine);
    }
    // Posts the user event from a thread of its own, as an execution thread
    // does, and waits until it is queued.
    static void PostFromThread(int32 subCode, intptr_t a1, intptr_t a2 = 0, intptr_t a3 = 0,
                               intptr_t a4 = 0) {
        std::thread poster([=] { gEngineHooks.postUserEvent(kWAppWindow, subCode, a1, a2, a3, a4, 0, 0, 0); });
        poster.join();
    }
    // Takes what is queued without serving it; returns the event codes.
    static std::vector<intptr_t> TakeQueued() {
        std::vector<intptr_t> left;
        WEvent e;
        while (WGetAppEvent(&e)) left.push_back(e.what);
        return left;
    }
    // Serves everything queued.
    static void ServeAll() { AppServeEvents(-1); }
};

// Each user event reaches its service on the user-interface thread with its
// own arguments; unknown sub-codes are ignored.
TEST_F(AppEvents, EveryUserEventReachesItsService) {
    TestDataSpace t;
    ASSERT_TRUE(OnTestSet(t.vi));
    struct Case {
        int32 subCode;
        intptr_t a1, a2;
        const char *service;  // the service recorded
    } cases[] = {
        {12, reinterpret_cast<intptr_t>(t.dsh), reinterpret_cast<intptr_t>(t.vi), "ProcessUpdateQueue"},
        {22, 77, 0, "VIRefDestroyMessage"},
        {24, 5, 0, "TSHandlePostedEvent"},
        {27, reinterpret_cast<intptr_t>(t.vi), 0, nullptr},
        {40, 0, 0, nullptr},
        {4, 0, 0, nullptr},
    };
    // The run-time menu record of the idle VI, which user event 27 clears:
    // its refnum is live until then.
    ASSERT_EQ(InitRTMInfo(t.vi), mgNoErr);
    const uint32 menuRef = GetRTMInfo(t.vi)->menuRef;
    bool cleared = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subCode);
        ClearServiceCalls();
        gManagerCalls.clear();
        PostFromThread(c.subCode, c.a1, c.a2);
        EXPECT_EQ(AppServeEvents(-1), 1);
        cleared = cleared || c.subCode == 27;
        EXPECT_EQ(MenuRefIsARefNum(menuRef), !cleared);
        EXPECT_EQ(TakeQueued(), std::vector<intptr_t>{});
        int32 calls = c.service ? ServiceCallCount(c.service) : 0;
        for (const std::string &m : gManagerCalls) calls += c.service && m == c.service;
        EXPECT_EQ(calls, c.service ? 1 : 0);
        if (!c.service) {
            EXPECT_TRUE(gManagerCalls.empty());
        }
    }
    EXPECT_EQ(gDestroyedRef, 77);
    EXPECT_EQ(gServerSubCode, 24);
}

// The application's timer 200 is the blink timer: its event flips the
// blink phase (no VI runs, so the timer is not armed again).
TEST_F(AppEvents, TheBlinkTimerReachesTheBlinkTick) {
    InitBlinkTimeRec();
    WEvent tick{};
    tick.what = weTimer;
    tick.where = 200;
    AppEventProc(&tick, 0);
    EXPECT_EQ(gBlTimer[0].phase, kBlinkPhaseBlink);
    AppEventProc(&tick, 0);
    EXPECT_EQ(gBlTimer[0].phase, kBlinkPhaseNormal);
    InitBlinkTimeRec();
}

// The end of a run, from an execution thread, makes the VI idle on the
// user-interface thread.
TEST_F(AppEvents, TheEndOfARunIsServedOnTheUserInterfaceThread) {
    TestDataSpace t;
    VISetStateWord(t.vi, kVIStateActive);
    gState[kAppStateBusy] = 1;
    std::thread worker([&] { Done(t.dsh); });
    worker.join();
    EXPECT_EQ(VIExecState(t.vi), kVIStateActive);
    ServeAll();
    EXPECT_EQ(VIExecState(t.vi), kVIStateIdle);
    EXPECT_EQ(gState[kAppStateBusy], 0);
}

// A VI closed by request (25) leaves memory; with nothing left the
// application quits. A purge (0) with no VI quits too.
TEST_F(AppEvents, ClosingTheLastVIQuits) {
    UHandle vi = TestNewVIRecord(kVIKindStandard, reinterpret_cast<ConstPStr>("\004last"));
    ASSERT_TRUE(OnTestSet(vi));
    PostFromThread(kUEvtCloseVI, reinterpret_cast<intptr_t>(vi));
    AppServeEvents(1);
    EXPECT_FALSE(OnTestSet(vi));
    EXPECT_EQ(TakeQueued(), std::vector<intptr_t>{weQuit});
    PostFromThread(kUEvtPurgeTestSet, 0);
    AppServeEvents(1);
    EXPECT_EQ(gManagerCalls, std::vector<std::string>{});
    EXPECT_EQ(TakeQueued(), std::vector<intptr_t>{weQuit});
    // The quit reaches the application's Quit command.
    WEvent quit{weQuit, kWAppWindow, 0, 0, 0, 0, 0, {}};
    AppEventProc(&quit, 0);
    EXPECT_EQ(gManagerCalls, std::vector<std::string>{"QBMenuCommand 10,0,24"});
}

// ---- Posted requests ----

std::atomic<int32> gRequestRuns{0};
std::thread::id gRequestThread;
int32 gRequestResult = 0;
int32 Request(void *arg) {
    gRequestRuns++;
    gRequestThread = std::this_thread::get_id();
    *reinterpret_cast<int32 *>(arg) += 1;
    return gRequestResult;
}

int32 gFired = 0;
void CountFiring(void *) { gFired++; }

TEST_F(AppEvents, PostedRequestsRunWhileTheirOwnerIsAlive) {
    TestDataSpace t;
    DataSpace *ds = t.ds();
    int32 stamp = 3;
    struct Case {
        const char *what;
        int32 subCode;
        bool withVI;
        bool viGone;    // the VI left memory before the request is served
        int32 nowStamp;  // the owner's stamp when served
        int32 result;    // what the procedure returns
        bool runs, fires, disposed;
    } cases[] = {
        {"served", kUEvtPostedEvt, true, false, 3, 0, true, true, true},
        {"no VI named", kUEvtPostedEvt2, false, false, 3, 0, true, true, true},
        {"kept by the procedure", kUEvtPostedEvt, true, false, 3, 1, true, false, false},
        {"stale stamp", kUEvtPostedEvt2, true, false, 4, 0, false, false, true},
        {"VI gone", kUEvtPostedEvt, true, true, 3, 0, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Occurrence occ = AllocOccur();
        ASSERT_NE(occ, 0u);
        OccurHdlr oh = AllocOccurHdlr(occ, CountFiring, nullptr);
        ASSERT_EQ(OnOccurrence(oh, 1), mgNoErr);
        gFired = 0;
        gRequestRuns = 0;
        gRequestResult = c.result;
        int32 counter = 0;
        UHandle h = AZNewHClr(sizeof(PostedEvt));
        ASSERT_NE(h, nullptr);
        PostedEvt &e = *reinterpret_cast<PostedEvt *>(*h);
        e.proc = Request;
        e.arg = &counter;
        e.occurrence = occ;
        e.vi = c.withVI ? t.vi : nullptr;
        e.ds = ds;
        e.checkValue = 3;
        e.checkWord = &stamp;
        stamp = c.nowStamp;
        if (c.viGone) TestSetRemove(t.vi);
        PostFromThread(c.subCode, reinterpret_cast<intptr_t>(h));
        ServeAll();
        ChkOccurrences();
        if (c.viGone) TestSetInsert(t.vi);
        stamp = 3;
        EXPECT_EQ(gRequestRuns.load(), c.runs ? 1 : 0);
        if (c.runs) {
            EXPECT_EQ(gRequestThread, std::this_thread::get_id());
        }
        EXPECT_EQ(gFired, c.fires ? 1 : 0);
        EXPECT_EQ(AZCheckHandle(h) == mgNoErr, !c.disposed);
        if (!c.disposed) AZDisposeHandle(h);
        DeallocOccurHdlr(oh);
        DeallocOccur(occ);
    }
}

// Two-button alerts asked for by the requests below: counted and answered
// with button 2 (the alerts themselves run modally in test_alerts).
int32 gTwoButtonAlerts = 0;
bool AnswerButton2(int32, const void *, ConstPStr, ConstPStr, int32, int32, int32) {
    gTwoButtonAlerts++;
    return false;
}

// Requests of the run-time library posted as user event 3 by an execution
// thread are answered on the user-interface thread by the shell's dialog
// and alerts; a request whose VI stopped, before it is served or while its
// dialog is up, stores nothing and its occurrence never fires.
TEST_F(AppEvents, RunTimeRequestsAreAnsweredByTheShell) {
    TestDataSpace t;
    LoaderShellServices alerts{};
    alerts.twoButtonAlert = AnswerButton2;
    ScopedHooks<LoaderShellServices> answering{LoaderShellSetHooks, LoaderShellRestoreHooks, alerts};
    const std::string chosenText = "/tmp/chosen.dat";
    struct Case {
        const char *what;
        int32 kind;  // kPostFileDialog or kPostTwoButtonAlert
        bool stopBefore, stopWhileShown;
        int32 shown;  // dialogs or alerts shown
        bool fires;
    } cases[] = {
        {"file dialog", kPostFileDialog, false, false, 1, true},
        {"two-button alert", kPostTwoButtonAlert, false, false, 1, true},
        {"alert of a stopped VI", kPostTwoButtonAlert, true, false, 0, false},
        {"dialog of a VI stopped meanwhile", kPostFileDialog, false, true, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scripteddialog::ScriptedFileDialog scripted;
        gTwoButtonAlerts = 0;
        FPath chosen = nullptr;
        ASSERT_EQ(FTextToPath(chosenText.data(), int32(chosenText.size()), &chosen), mgNoErr);
        scripted.AnswerWith(mgNoErr, chosen);
        FDisposePath(chosen);
        if (c.stopWhileShown) scripted.WhileShowing([](void *vi) { TestSetRemove(static_cast<UHandle>(vi)); }, t.vi);
        Occurrence occ = AllocOccur();
        OccurHdlr oh = AllocOccurHdlr(occ, CountFiring, nullptr);
        ASSERT_EQ(OnOccurrence(oh, 1), mgNoErr);
        gFired = 0;

        FileDialogParams dialog{};
        dialog.err = 77;
        uint8 answer = 7;
        TwoButtonAlertParams alert{};
        alert.answer = &answer;
        void *params = c.kind == kPostFileDialog ? static_cast<void *>(&dialog) : static_cast<void *>(&alert);
        PostedEvtHandle h = NewPostedEvtHandle(params, c.kind, occ, nullptr, 0, t.ds());
        ASSERT_NE(h, nullptr);
        dialog.handle = alert.handle = h;
        if (c.stopBefore) TestSetRemove(t.vi);
        PostFromThread(kUEvtPostedEvt, reinterpret_cast<intptr_t>(h));
        ServeAll();
        ChkOccurrences();
        if (!OnTestSet(t.vi)) TestSetInsert(t.vi);

        EXPECT_EQ(gFired, c.fires ? 1 : 0);
        if (c.kind == kPostFileDialog) {
            EXPECT_EQ(scripted.shown(), c.shown);
            EXPECT_EQ(scripted.last().flags, 0x168 | 0x400);
            EXPECT_EQ(dialog.err, mgNoErr);
            ASSERT_NE(dialog.result, nullptr);
            EXPECT_EQ(FIsAPath(dialog.result), c.fires);
            if (c.fires) {
                UHandle text = PathToCString(dialog.result);
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(reinterpret_cast<const char *>(*text), chosenText);
                AZDisposeHandle(text);
            }
            FDisposePath(dialog.result);
        } else {
            EXPECT_EQ(gTwoButtonAlerts, c.shown);
            EXPECT_EQ(answer, c.fires ? 0 : 7);
        }
        DeallocOccurHdlr(oh);
        DeallocOccur(occ);
    }
}

// ---- Idle execution ----

template <typename F>
QBCodeAddr Addr(F *f) {
    return reinterpret_cast<QBCodeAddr>(f);
}

// What the clump saw while it ran.
struct ClumpRun {
    std::atomic<int32> runs{0};
    int32 inExec = -1;
    int32 uiSlice = -1;
    ThThread thread = nullptr;
};
ClumpRun *gRun = nullptr;

QBCodeAddr RecordingClump(QE *) {
    gRun->inExec = gInExec;
    gRun->uiSlice = gAA.load()->uiCountdown.load();
    gRun->thread = ThThreadGetId();
    gRun->runs++;
    return 0;
}

// The engine for one test, from preference lines of its own, with the words
// the step reads and writes put back afterwards.
struct Engine {
    ScopedPreferences prefs;
    MgErr err;
    int32 savedSlice = gExecSlice, savedTicker = gTickerWorking, savedBusy = gState[kAppStateBusy];
    explicit Engine(const std::string &lines) : prefs(lines) { err = InitExec(); }
    ~Engine() {
        FinishExec();
        gExecSlice = savedSlice;
        gTickerWorking = savedTicker;
        gState[kAppStateBusy] = savedBusy;
        gInExec = 0;
    }
};

const std::string kUnthreaded = "*ESys.StdNParallel: 0\n";

// One worker on the standard normal-priority slot, none elsewhere.
std::string OneWorker() {
    std::string text = "*ESys.StdNParallel: -1\n";
    for (int32 slot = 1; slot < kNumESysSlots; slot++) {
        ConstPStr key = ESysSlotKey(slot);
        text += "*" + std::string(reinterpret_cast<const char *>(key + 1), key[0]) + ": " +
                (slot == 2 ? "1" : "0") + "\n";
    }
    return text;
}

class Background : public ::testing::Test {
protected:
    ClumpRun run;
    TestDataSpace t;
    QE *qe = nullptr;
    void SetUp() override {
        gRun = &run;
        qe = t.AddClump(0);
        qe->resume = Addr(RecordingClump);
    }
    void TearDown() override { gRun = nullptr; }
};

// Without the engine there is no user-interface context: nothing to do.
TEST_F(Background, WithoutTheEngineThereIsNothingToDo) {
    ASSERT_EQ(gEC, nullptr);
    int32 saved = gState[kAppStateBusy];
    gState[kAppStateBusy] = 1;
    EXPECT_EQ(WBackground(0), 0);
    EXPECT_EQ(WBackgroundImportant(), 0);
    gState[kAppStateBusy] = saved;
}

TEST_F(Background, RunsOneSliceWithTheSliceOfItsFlag) {
    struct Case {
        int32 flag;
        int32 tickerWorking;
        int32 slice;  // gExecSlice afterwards, from 5 before
    } cases[] = {{0, 1, 2}, {1, 1, 1}, {7, 1, 1}, {0, 0, 5}, {1, 0, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.flag << " ticker " << c.tickerWorking);
        Engine e(kUnthreaded);
        ASSERT_EQ(e.err, mgNoErr);
        gTickerWorking = c.tickerWorking;
        gExecSlice = 5;
        gState[kAppStateBusy] = 1;
        // Far from 0, so that the tick thread cannot bring it there meanwhile.
        gAA.load()->uiCountdown = 1000;
        run.runs = 0;
        EnqPrEQ(gESysRQs[0], qe);

        EXPECT_EQ(WBackground(c.flag), 1);  // busy, and the queue is empty again
        EXPECT_EQ(run.runs.load(), 1);
        EXPECT_EQ(gExecSlice, c.slice);
        EXPECT_EQ(run.inExec, 1);
        EXPECT_EQ(gInExec, 0);
        // Unthreaded, the slice word is armed with the slice for the run and
        // cleared after it.
        EXPECT_EQ(run.uiSlice, c.slice);
        EXPECT_EQ(gAA.load()->uiCountdown.load(), 0);
    }
}

// Inside Exec already (a nested loop) idle execution runs nothing and
// returns 0; the urgency alone still reports the work of the user-interface
// context: 0 with no VI active (1 with a remote engine), 2 with a current
// or queued element, else 1.
TEST_F(Background, NestedRunsNothingAndTheUrgencyReportsTheWork) {
    Engine e(kUnthreaded);
    ASSERT_EQ(e.err, mgNoErr);
    EC *ui = &gEC[0];
    gInExec = 1;
    gExecSlice = 5;
    gState[kAppStateBusy] = 1;
    EnqPrEQ(gESysRQs[0], qe);
    EXPECT_EQ(WBackground(0), 0);
    EXPECT_EQ(run.runs.load(), 0);
    EXPECT_EQ(gExecSlice, 5);

    EXPECT_EQ(WBackgroundImportant(), 2);
    EXPECT_EQ(DeqPrEQ(gESysRQs[0], 0, ui), qe);
    ui->current = qe;
    EXPECT_EQ(WBackgroundImportant(), 2);
    ui->current = nullptr;
    EXPECT_EQ(WBackgroundImportant(), 1);
    gState[kAppStateBusy] = 0;
    EXPECT_EQ(WBackgroundImportant(), 0);
    gInExec = 0;
    gRemoteExecEngine = 1;
    EXPECT_EQ(WBackground(0), 1);
    gRemoteExecEngine = 0;
    EXPECT_EQ(WBackground(0), 0);
}

TEST_F(Background, ThreadedLeavesTheSliceWordAndServesOnlyTheUserInterfaceThread) {
    Engine e(OneWorker());
    ASSERT_EQ(e.err, mgNoErr);
    ASSERT_NE(gThreadedApp, 0);
    gState[kAppStateBusy] = 1;
    gAA.load()->uiCountdown = 1000;
    EnqPrEQ(gESysRQs[0], qe);

    // A thread other than the user-interface thread runs nothing.
    struct Other {
        std::atomic<int32> result{-1};
        static void Proc(void *arg) {
            static_cast<Other *>(arg)->result = WBackground(0);
        }
    } other;
    ThThread th = nullptr;
    ASSERT_EQ(ThThreadCreate(&th, Other::Proc, &other), mgNoErr);
    auto deadline = std::chrono::steady_clock::now() + kHangTime;
    while (other.result.load() < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ThThreadDestroy(th);
    EXPECT_EQ(other.result.load(), 0);
    EXPECT_EQ(run.runs.load(), 0);

    // The user-interface thread runs it; threaded, the tick thread alone
    // counts the slice word.
    EXPECT_EQ(WBackground(0), 1);
    EXPECT_EQ(run.runs.load(), 1);
    EXPECT_EQ(run.thread, ThThreadGetId());
    EXPECT_GT(run.uiSlice, 900);
    EXPECT_GT(gAA.load()->uiCountdown.load(), 900);
}

// A tag list installed on an execution thread while the user-interface
// thread goes on drawing the panels: the installing thread never touches a
// panel; the Tag controls are invalidated on the user-interface thread when
// it serves its events, from one request however many lists came. A list
// installed on the user-interface thread redraws there at once.
std::mutex gTouchMutex;
std::vector<std::thread::id> gTouchedBy;

TEST_F(AppEvents, ATagListInstalledOnAnExecutionThreadIsRedrawnOnTheUserInterfaceThread) {
    ASSERT_EQ(InitTags(), mgNoErr);
    AtScopeEnd endTags([] {
        InstallTagList(nullptr);
        UnInitTags();
    });
    const TypesHooks savedTypes = gTypesHooks;
    AtScopeEnd restoreTypes([savedTypes] { TypesRestoreHooks(savedTypes); });
    CtlInstallTagServices();

    PanelBuild p;
    const int32 tag = p.New(kClassTag);
    p.SetOwner(tag, p.root);
    p.SetBounds(p.Part(tag, kClassCosmetic, kPartTagPopUp), 0, 80, 20, 100);
    p.SetBounds(p.Part(tag, kClassSelLabel, kPartText), 0, 0, 20, 80);
    RecordInvalidations window(p);
    OverlapHooks byThread{};
    byThread.invalRect = [](WindHandle, const Rect *) {
        std::lock_guard<std::mutex> lock(gTouchMutex);
        gTouchedBy.push_back(std::this_thread::get_id());
    };
    ScopedHooks<OverlapHooks> touches(OverlapSetHooks, OverlapRestoreHooks, byThread);
    gTouchedBy.clear();
    auto Touches = [] {
        std::lock_guard<std::mutex> lock(gTouchMutex);
        return gTouchedBy;
    };
    const std::thread::id ui = std::this_thread::get_id();

    std::atomic<bool> installed{false};
    std::thread execution([&] {
        for (int32 i = 0; i < 20; i++) EXPECT_EQ(Install({{"pump"}, {"valve" + std::to_string(i)}}), mgNoErr);
        installed = true;
    });
    // The user-interface thread draws its panels meanwhile.
    while (!installed) RedrawTagControls();
    execution.join();
    for (std::thread::id who : Touches()) EXPECT_EQ(who, ui);
    EXPECT_EQ(WEventQSize(), 1) << "one request however many lists";

    gTouchedBy.clear();
    ServeAll();
    EXPECT_EQ(Touches(), (std::vector<std::thread::id>{ui, ui}));
    EXPECT_EQ(WEventQSize(), 0);

    gTouchedBy.clear();
    ASSERT_EQ(Install({{"pump"}}), mgNoErr);
    EXPECT_EQ(Touches(), (std::vector<std::thread::id>{ui, ui}));
    EXPECT_EQ(WEventQSize(), 0);
}

}  // namespace
