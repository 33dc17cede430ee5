// Tests of the shell's services for the layers below: the engine's user
// events on the application event queue, and the main loop's background step
// that gives the user-interface context its slices.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "platform/occur.h"
#include "platform/qbthread.h"
#include "shell/shellservices.h"
#include "tests/exec/exectest.h"
#include "tests/windows/eventqtest.h"
#include "windows/wind.h"
#include "windows/winservices.h"

namespace {

QB_PLATFORM_TESTS(complete);

std::vector<WEvent> DrainEvents() {
    std::vector<WEvent> events;
    WEvent e;
    while (WGetAppEvent(&e)) events.push_back(e);
    return events;
}

TEST(PostUserEvent, QueuesTheUserEventAndReturnsTheWindow) {
    EventQueueForTest queue;
    gNestingLevel = 1;  // the root loop takes events of both levels
    EXPECT_EQ(PostUserEvent(-2, 8, 11, 12, 13, 14, 15, 0, 1), -2);
    EXPECT_EQ(PostUserEvent(-2, 8, 11, 12, 13, 14, 15, 1, 1), -2);  // equal one pending
    EXPECT_EQ(PostUserEvent(-2, 8, 11, 12, 13, 14, 16, 1, 0), -2);  // a5 differs
    EXPECT_EQ(PostUserEvent(-2, 8, 11, 12, 13, 14, 15, 0, 0), -2);  // not unique

    std::vector<WEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 3u);
    const WEvent &e = events[0];
    EXPECT_EQ(e.what, weUserEvent);
    EXPECT_EQ(e.window, reinterpret_cast<intptr_t>(gAppWind));
    EXPECT_EQ(WEventUserSubCode(e), 8);
    std::vector<intptr_t> args;
    for (int32 i = 0; i < 5; i++) args.push_back(WEventUserArg(e, i));
    EXPECT_EQ(args, (std::vector<intptr_t>{11, 12, 13, 14, 15}));
    EXPECT_EQ(WEventUserArg(events[1], 4), 16);
    EXPECT_EQ(WEventUserArg(events[2], 4), 15);

    // The root-loop event waits while a dialog's loop runs.
    gNestingLevel = 2;
    PostUserEvent(-2, 8, 1, 0, 0, 0, 0, 0, 1);
    PostUserEvent(-2, 8, 2, 0, 0, 0, 0, 0, 0);
    events = DrainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(WEventUserArg(events[0], 0), 2);
}

TEST(PostUserEvent, TheShellRegistersItAsTheEnginesHook) {
    EventQueueForTest queue;
    EngineHooks saved = EngineSetHooks(EngineDefaultHooks());
    ShellInstallEngineHooks();
    EXPECT_EQ(gEngineHooks.eventAvail, EngineDefaultHooks().eventAvail);
    EXPECT_EQ(gEngineHooks.postUserEvent(-2, 6, 42, 0, 0, 0, 0, 0, 0), -2);
    std::vector<WEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(WEventUserSubCode(events[0]), 6);
    EXPECT_EQ(WEventUserArg(events[0], 0), 42);
    EngineRestoreHooks(saved);
}

// ---- The background step ----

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

TEST_F(Background, WithoutTheEngineOnlyReportsWhetherTheSystemIsBusy) {
    ASSERT_EQ(gEC, nullptr);
    int32 saved = gState[kAppStateBusy];
    gState[kAppStateBusy] = 0;
    EXPECT_EQ(WBackground(0), 0);
    gState[kAppStateBusy] = 1;
    EXPECT_EQ(WBackground(0), 1);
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

TEST_F(Background, ReportsWorkOfTheUserInterfaceContextWhenNested) {
    Engine e(kUnthreaded);
    ASSERT_EQ(e.err, mgNoErr);
    EC *ui = &gEC[0];
    gInExec = 1;  // inside Exec already: nothing runs and the slice stays
    gExecSlice = 5;

    gState[kAppStateBusy] = 0;
    EXPECT_EQ(WBackground(0), 0);
    gState[kAppStateBusy] = 1;
    EXPECT_EQ(WBackground(0), 1);

    EnqPrEQ(gESysRQs[0], qe);
    EXPECT_EQ(WBackground(0), 2);
    EXPECT_EQ(run.runs.load(), 0);
    EXPECT_EQ(DeqPrEQ(gESysRQs[0], 0, ui), qe);

    ui->current = qe;
    EXPECT_EQ(WBackground(0), 2);
    ui->current = nullptr;
    EXPECT_EQ(WBackground(0), 1);
    EXPECT_EQ(gExecSlice, 5);
    EXPECT_EQ(gInExec, 1);
}

TEST_F(Background, ThreadedLeavesTheSliceWordAndServesOnlyTheUserInterfaceThread) {
    Engine e(OneWorker());
    ASSERT_EQ(e.err, mgNoErr);
    ASSERT_NE(gThreadedApp, 0);
    gState[kAppStateBusy] = 1;
    gAA.load()->uiCountdown = 1000;
    EnqPrEQ(gESysRQs[0], qe);

    // A thread without a context of its own only hears that work waits.
    struct Other {
        std::atomic<int32> result{-1};
        static void Proc(void *arg) {
            static_cast<Other *>(arg)->result = WBackground(0);
        }
    } other;
    ThThread th = nullptr;
    ASSERT_EQ(ThThreadCreate(&th, Other::Proc, &other), mgNoErr);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (other.result.load() < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ThThreadDestroy(th);
    EXPECT_EQ(other.result.load(), 2);
    EXPECT_EQ(run.runs.load(), 0);

    // The user-interface thread runs it; threaded, the tick thread alone
    // counts the slice word.
    EXPECT_EQ(WBackground(0), 1);
    EXPECT_EQ(run.runs.load(), 1);
    EXPECT_EQ(run.thread, ThThreadGetId());
    EXPECT_GT(run.uiSlice, 900);
    EXPECT_GT(gAA.load()->uiCountdown.load(), 900);
}

}  // namespace
