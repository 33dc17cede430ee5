// Tests of the tick thread (its period, its count-down of gAA's words, its
// tick procedure, its signal mask and priority, its stop), of devices with a
// driver written here (opening, sharing code, requests, aborts, closing, the
// driver loader's failures), of the signal-procedure table and of the
// process's millisecond sleep.
#include <pthread.h>
#include <signal.h>
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/platformtest.h"
#include "platform/occur.h"
#include "platform/qbdevice.h"
#include "platform/qbdevice_internal.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "platform/qbthread_internal.h"
#include "tests/platform/waitlimit.h"

namespace {

// The countdown words live in the occurrence manager's block; the device
// list is made by the step after it.
QB_PLATFORM_TESTS(devices);

// Upper limit for the waits below that hang on another thread. Each of them ends as soon as its
// condition holds, so a passing run does not spend this time; reaching the limit turns a hang into
// a test failure.
constexpr auto kWait = kHangTime;

// The tick procedure of the tests: counts its calls and notes what the
// calling thread looks like.
struct TickLog {
    // Guards the three fields below the condition variable. The tick thread writes them and the
    // test thread reads them, and a call count seen under the lock comes with the thread and mask
    // noted by that same call.
    static std::mutex mutex;
    static std::condition_variable cond;
    // Grows over the whole run and is not reset between tests, so a test takes the count as its
    // starting point and looks at the difference.
    static int64 calls;
    static ThThread thread;
    static sigset_t mask;

    // Runs on the tick thread. The mask and thread id are fetched before the lock is taken, so the
    // lock covers only the three stores, and the waiters are woken after it is released so that
    // they can take it at once.
    static void Proc() {
        sigset_t m;
        // With a null new set the call changes nothing, whatever the first argument says; it only
        // reads the calling thread's mask.
        pthread_sigmask(SIG_BLOCK, nullptr, &m);
        ThThread th = ThThreadGetId();
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls++;
            thread = th;
            mask = m;
        }
        cond.notify_all();
    }
    static int64 Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    // Waits until n more calls than `after` have happened.
    static bool WaitPast(int64 after, int64 n = 1) {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, kWait, [&] { return calls >= after + n; });
    }
};
std::mutex TickLog::mutex;
std::condition_variable TickLog::cond;
int64 TickLog::calls = 0;
ThThread TickLog::thread = nullptr;
sigset_t TickLog::mask;

// Sets gRemoteExecEngine for one scope.
struct RemoteEngine {
    int32 saved = gRemoteExecEngine;
    explicit RemoteEngine(int32 on) { gRemoteExecEngine = on; }
    ~RemoteEngine() { gRemoteExecEngine = saved; }
};

// Runs the tick thread with the test's procedure for one scope.
struct Ticking {
    MgErr err;
    Ticking() {
        CDMgrSetProc(TickLog::Proc);
        err = CDMgrInit();
    }
    ~Ticking() {
        CDMgrFinish();
        CDMgrSetProc(nullptr);
    }
};

// Polls because a task's end is not announced to the test. The count must equal n exactly, so
// other tasks starting or ending meanwhile would upset it.
bool WaitForTaskCount(int32 n) {
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (TaskCount() != n) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(TickThread, CountsBothWordsDownToZeroAndNeverBelow) {
    AsyncActionBlock *aa = gAA.load();
    ASSERT_NE(aa, nullptr);
    RemoteEngine remote(1);
    // Both words are armed before the thread exists, with different values, so they reach zero at
    // different ticks. The one that gets there first must then hold at zero while the other still
    // runs down.
    aa->uiCountdown = 5;
    aa->countdown = 3;
    Ticking ticking;
    ASSERT_EQ(ticking.err, mgNoErr);
    EXPECT_EQ(gCDRIntervalTicks, 1);

    // Each call of the procedure follows that tick's count-down.
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while ((aa->uiCountdown.load() != 0 || aa->countdown.load() != 0) &&
           std::chrono::steady_clock::now() < deadline)
        ASSERT_TRUE(TickLog::WaitPast(TickLog::Calls()));
    EXPECT_EQ(aa->uiCountdown.load(), 0);
    EXPECT_EQ(aa->countdown.load(), 0);

    // A word at 0 stays at 0.
    ASSERT_TRUE(TickLog::WaitPast(TickLog::Calls(), 3));
    EXPECT_EQ(aa->uiCountdown.load(), 0);
    EXPECT_EQ(aa->countdown.load(), 0);
}

// The thread's own sleep must not clear the user-interface slice word (the
// window layer's sleep does): the word stays armed between two ticks.
TEST(TickThread, TheSliceWordStaysArmedBetweenTicks) {
    AsyncActionBlock *aa = gAA.load();
    ASSERT_NE(aa, nullptr);
    RemoteEngine remote(1);
    // Large enough that 20 ticks cannot use it up, so a zero seen by the loop can only come from
    // something clearing the word.
    aa->uiCountdown = 1000;
    Ticking ticking;
    ASSERT_EQ(ticking.err, mgNoErr);
    const int64 start = TickLog::Calls();
    int32 zeros = 0, samples = 0;
    auto deadline = std::chrono::steady_clock::now() + kWait;
    // Samples the word as often as it can while 20 ticks go by, so that many samples fall between
    // two ticks, where a sleep that cleared the word would show.
    while (TickLog::Calls() < start + 20 && std::chrono::steady_clock::now() < deadline) {
        samples++;
        if (aa->uiCountdown.load() == 0) zeros++;
        std::this_thread::yield();
    }
    EXPECT_GE(TickLog::Calls(), start + 20);
    EXPECT_EQ(zeros, 0) << "of " << samples << " samples";
    // A word cleared and armed again by someone else might escape the samples. The remaining value
    // also shows that it was only counted down: about 20 ticks from 1000 must leave more than 900,
    // with room for extra ticks on a slow machine.
    EXPECT_GT(aa->uiCountdown.load(), 900);
    // The block is shared by the whole process, so the word is put back to zero for the tests that
    // follow.
    aa->uiCountdown = 0;
}

TEST(TickThread, PeriodFromThePreferences) {
    // A missing or negative setting gives the default of 55, a positive one is taken as it is, and
    // 0 is raised to 1. The last row shows that the remote flag wins over the preference: 20
    // becomes 1.
    struct Case {
        const char *prefs;
        int32 remote;
        int32 period;
    } cases[] = {
        {"", 0, 55},
        {"*CDIntervalTicks: -5\n", 0, 55},
        {"*CDIntervalTicks: 20\n", 0, 20},
        {"*CDIntervalTicks: 0\n", 0, 1},  // no spinning thread
        {"*CDIntervalTicks: 20\n", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.prefs) + " remote " + std::to_string(c.remote));
        // The preferences and the flag must be in place before Ticking starts the thread, because
        // the period is worked out at the start. Scope end undoes them in reverse, with the thread
        // stopped first.
        ScopedPreferences prefs(c.prefs);
        RemoteEngine remote(c.remote);
        Ticking ticking;
        ASSERT_EQ(ticking.err, mgNoErr);
        EXPECT_EQ(gCDRIntervalTicks, c.period);
    }
}

TEST(TickThread, SignalMaskIsExactlySIGALRM) {
    RemoteEngine remote(1);
    // The thread inherits this thread's mask; it must not keep it.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR2);
    // Blocks SIGUSR2 here just before the thread is made, since a new thread starts with its
    // creator's mask. If the tick thread did not set its own mask, SIGUSR2 would turn up in the
    // one it logs.
    pthread_sigmask(SIG_BLOCK, &block, &old);
    {
        Ticking ticking;
        // The test thread gets its own mask back as soon as the tick thread exists, and before any
        // assertion can leave the test, so later tests do not run with SIGUSR2 blocked.
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        ASSERT_EQ(ticking.err, mgNoErr);
        ASSERT_TRUE(TickLog::WaitPast(TickLog::Calls()));
    }
    std::lock_guard<std::mutex> lock(TickLog::mutex);
    // Checks every signal number, not just the two of interest, so one blocked too many is noticed
    // as well. Comparing with 1 makes an error answer of -1 count as not blocked.
    for (int sig = 1; sig < NSIG; sig++)
        EXPECT_EQ(sigismember(&TickLog::mask, sig) == 1, sig == SIGALRM) << "signal " << sig;
}

TEST(TickThread, PriorityFollowsHardWaitTimeCritical) {
    RemoteEngine remote(1);
    // Maps each priority level to the value the system is given. Two levels can share one value,
    // which is why the comparison below is between table entries and not between levels.
    int32 table[kThNumPriorities];
    ThGetPriorityTable(table);
    struct Case {
        const char *prefs;
        int32 level;
    } cases[] = {{"*HardWaitTimeCritical: True\n", kThPriHigh},
                 {"*HardWaitTimeCritical: False\n", kThPriTimeCritical}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefs);
        ScopedPreferences prefs(c.prefs);
        Ticking ticking;
        ASSERT_EQ(ticking.err, mgNoErr);
        // The thread of the case before has already stopped, so one further call must come from
        // this case's thread. Without this wait the logged handle could still be the old thread's.
        ASSERT_TRUE(TickLog::WaitPast(TickLog::Calls()));
        ThThread th;
        {
            std::lock_guard<std::mutex> lock(TickLog::mutex);
            th = TickLog::thread;
        }
        ASSERT_NE(th, nullptr);
        // A level the system refuses is recorded, not fatal.
        int32 refused, err;
        if (ThThreadGetRefusedPriority(th, &refused, &err))
            EXPECT_EQ(refused, c.level);
        else
            EXPECT_EQ(table[ThThreadGetPriority(th)], table[c.level]);
    }
}

TEST(TickThread, FinishStopsTheThreadAndItStartsAgain) {
    RemoteEngine remote(1);
    // The count is taken relative to what already runs, so tasks left by the rest of the process
    // do not matter.
    const int32 before = TaskCount();
    // The second round shows that a finish leaves nothing behind that would hinder a new start.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        CDMgrSetProc(TickLog::Proc);
        ASSERT_EQ(CDMgrInit(), mgNoErr);
        EXPECT_EQ(TaskCount(), before + 1);
        {
            // A second start while it runs starts no second thread.
            ContinueAfterAssert cont;
            EXPECT_EQ(CDMgrInit(), mgNoErr);
            EXPECT_EQ(TaskCount(), before + 1);
        }
        ASSERT_TRUE(TickLog::WaitPast(TickLog::Calls()));

        EXPECT_EQ(CDMgrFinish(), mgNoErr);
        // Read straight after the finish returns. If the thread could still tick at that point,
        // the count would have moved by the time the task is gone.
        const int64 atFinish = TickLog::Calls();
        // The thread has gone, so no call can follow.
        EXPECT_TRUE(WaitForTaskCount(before));
        EXPECT_EQ(TickLog::Calls(), atFinish);
        // Finishing with no thread running is allowed and reports no error.
        EXPECT_EQ(CDMgrFinish(), mgNoErr);
        CDMgrSetProc(nullptr);
    }
}

TEST(SetUpBOCPtr, DesignatesTheSecondCountdownWordOrTheCallersWord) {
    AsyncActionBlock *aa = gAA.load();
    ASSERT_NE(aa, nullptr);
    // Both start with values other than zero, so the tests can tell that `word` is cleared in
    // either case. The last argument chooses the target: 1 gives the shared block's word, 0 gives
    // `mine`.
    int32 mine = 9, word = 7;
    int32 *addr = nullptr;
    SetUpBOCPtr(&addr, &word, &mine, 1);
    // The field is an atomic while the caller gets a plain int32 pointer, so the cast is needed to
    // compare the two addresses.
    EXPECT_EQ(addr, reinterpret_cast<int32 *>(&aa->countdown));
    EXPECT_EQ(word, 0);
    word = 7;
    SetUpBOCPtr(&addr, &word, &mine, 0);
    EXPECT_EQ(addr, &mine);
    EXPECT_EQ(word, 0);
}

TEST(QBUSleep, SleepsAtLeastTheTime) {
    auto start = std::chrono::steady_clock::now();
    // The argument is in microseconds: 20000 is the 20 ms checked on the next line. Only a lower
    // bound is tested, since a loaded machine may wake the caller late.
    EXPECT_EQ(QBUSleep(20000), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

std::atomic<int32> gSignalsSeen{0};
// Runs inside a signal handler, where taking a lock or allocating is not allowed, so it does no
// more than add to an atomic.
void CountSignal(int) { gSignalsSeen.fetch_add(1); }

TEST(QBUSleep, SleepsOnAcrossSignals) {
    struct sigaction action {}, old{};
    // The flags stay zero, so SA_RESTART is off and a signal really does interrupt the sleeping
    // call. The function under test then has to go on with the time that is left.
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
    gSignalsSeen = 0;

    constexpr auto kSleep = std::chrono::milliseconds(100);
    std::atomic<bool> done{false};
    std::atomic<int32> seenWhileAsleep{0};
    // A plain variable is enough: the sleeper writes it before it ends and the test reads it only
    // after the join, which orders the two.
    std::chrono::steady_clock::duration slept{};
    std::thread sleeper([&] {
        auto start = std::chrono::steady_clock::now();
        QBUSleep(uint32(std::chrono::microseconds(kSleep).count()));
        slept = std::chrono::steady_clock::now() - start;
        // Taken right after the sleep returns, so signals that arrive later are not counted as
        // having interrupted it.
        seenWhileAsleep = gSignalsSeen.load();
        done = true;
    });
    // One signal at a time, each after the last was handled.
    while (!done.load()) {
        int32 seen = gSignalsSeen.load();
        pthread_kill(sleeper.native_handle(), SIGUSR1);
        while (!done.load() && gSignalsSeen.load() == seen) std::this_thread::yield();
    }
    // The join comes after the last pthread_kill, because the thread's handle is valid only until
    // then. The old action is restored after the join too, as the default action for SIGUSR1 would
    // end the process.
    sleeper.join();
    sigaction(SIGUSR1, &old, nullptr);
    // More than one means the sleep was resumed at least twice. A version that resumed once and
    // then gave up would pass with a single signal.
    EXPECT_GT(seenWhileAsleep.load(), 1);
    EXPECT_GE(slept, kSleep);
}

// ---- Devices ----

constexpr uint32 kDrvrKind = FourCC("DRVR");
constexpr uint32 kDriverType = FourCC("QBSB");

// The status field is a plain int16 that one thread may poll while another completes the request,
// so it is written through an atomic reference. The release order makes what the driver did before
// it visible to a reader that sees the new status.
void SetStatus(DevRequest *r, int16 status) {
    std::atomic_ref<int16>(r->status).store(status, std::memory_order_release);
}
int16 StatusOf(DevRequest *r) {
    return std::atomic_ref<int16>(r->status).load(std::memory_order_acquire);
}

// The test's driver: counts its calls, completes a request when it is primed
// or leaves it in progress until a prod completes it, aborts by marking the
// named request aborted, and can hold a prod until the test lets it go.
struct TestDriver {
    std::mutex mutex;
    std::condition_variable cond;
    std::atomic<int32> mains{0}, opens{0}, primes{0}, prods{0}, closes{0};
    bool refuseOpen = false, failClose = false;
    bool completeAtPrime = true;  // else in progress until a prod
    bool prodCompletes = true;
    int16 finalStatus = 0;
    bool blockProd = false, inProd = false, gateOpen = false;
    // Requests primed but not yet completed, of all units together. The driver does not own them:
    // they live on the tests' stacks, so each has to be completed or aborted before its test
    // returns.
    std::vector<DevRequest *> pending;
    std::vector<int32> kinds;
    std::vector<std::string> log;

    void Reset() {
        std::lock_guard<std::mutex> lock(mutex);
        mains = opens = primes = prods = closes = 0;
        refuseOpen = failClose = false;
        completeAtPrime = prodCompletes = true;
        finalStatus = 0;
        blockProd = inProd = gateOpen = false;
        pending.clear();
        kinds.clear();
        log.clear();
    }
    // Takes a pointer to member so that a single function can change any of the flags under the
    // lock, as a driver call on another thread may be reading them.
    void Set(bool TestDriver::*flag, bool value) {
        std::lock_guard<std::mutex> lock(mutex);
        this->*flag = value;
    }
    bool WaitInProd() {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, kWait, [&] { return inProd; });
    }
    // The gate stays open until the next Reset, so it may be opened before a prod gets there, and
    // opening it twice does no harm.
    void OpenGate() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            gateOpen = true;
        }
        cond.notify_all();
    }
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
};
TestDriver gDrv;

// Any answer other than 0 refuses the open, which DevOpen reports as mgErrDevNotFound. The call is
// counted even when it refuses.
int32 DrvOpen(DevHandle, int16) {
    gDrv.opens++;
    std::lock_guard<std::mutex> lock(gDrv.mutex);
    return gDrv.refuseOpen ? 1 : 0;
}

void DrvPrime(DevRequest *r) {
    gDrv.primes++;
    std::lock_guard<std::mutex> lock(gDrv.mutex);
    gDrv.kinds.push_back(r->kind);
    if (r->kind == kDevReqAbort) {
        // The target is dropped from the pending list first; otherwise a later prod would write a
        // final status over the aborted one. The abort is itself a request, so it also needs a
        // status of its own.
        std::erase(gDrv.pending, r->target);
        SetStatus(r->target, mgErrDevAborted);
        SetStatus(r, mgNoErr);
    } else if (gDrv.completeAtPrime) {
        SetStatus(r, gDrv.finalStatus);
    } else {
        // The status is set before the request joins the pending list, so a prod finds only
        // requests that are already marked in progress.
        SetStatus(r, kDevReqInProgress);
        gDrv.pending.push_back(r);
    }
}

// Answers 1 when it completed something and 0 when it did not; the device layer relies on this to
// look for finished requests. The unit is ignored, so a prod for one unit completes the pending
// requests of all.
int32 DrvProd(int16) {
    gDrv.prods++;
    std::unique_lock<std::mutex> lock(gDrv.mutex);
    if (gDrv.blockProd) {
        gDrv.inProd = true;
        gDrv.cond.notify_all();
        // The wait gives up the mutex, which is what lets OpenGate and other driver calls take it
        // while this prod is held. The log entry comes after it, so its place shows when the prod
        // left.
        gDrv.cond.wait_for(lock, kWait, [] { return gDrv.gateOpen; });
        gDrv.log.push_back("prod left");
    }
    if (!gDrv.prodCompletes || gDrv.pending.empty()) return 0;
    for (DevRequest *r : gDrv.pending) SetStatus(r, gDrv.finalStatus);
    gDrv.pending.clear();
    return 1;
}

int32 DrvClose(int16) {
    gDrv.closes++;
    std::lock_guard<std::mutex> lock(gDrv.mutex);
    // Logged even when the close is made to fail, since the tests look at the order of calls and
    // not at their success.
    gDrv.log.push_back("close");
    return gDrv.failClose ? 1 : 0;
}

DevDriverProcs gDrvProcs = {DrvOpen, DrvPrime, DrvProd, DrvClose};

// The selector is the kind the driver was registered with, and a wrong one gets no procedures. The
// count goes up before that check, so `mains` counts calls and not successful loads.
DevDriverProcs *DrvMain(uint32 selector) {
    gDrv.mains++;
    return selector == kDrvrKind ? &gDrvProcs : nullptr;
}
// Leaves the `mains` counter alone, so a test can use it and still expect that count to be zero.
DevDriverProcs *RefusingMain(uint32) { return nullptr; }

// A Pascal string of the text, for as long as the object lives.
struct PName {
    uint8 bytes[256];
    explicit PName(const std::string &text) {
        bytes[0] = uint8(text.size());
        memcpy(bytes + 1, text.data(), text.size());
    }
    operator ConstPStr() const { return bytes; }
};

std::string gLibDirText;
MgErr TestLibDir(FPath path) {
    return FTextToPath(gLibDirText.data(), int32(gLibDirText.size()), &path);
}

// Turns "useAsyncDeviceCalls" on for one scope; the tick thread's start
// reads it.
struct AsyncDeviceCalls {
    AsyncDeviceCalls() { Read("*useAsyncDeviceCalls: True\n"); }
    ~AsyncDeviceCalls() { Read(""); }
    // Starts and stops the tick thread once, because the setting is read at its start. What was
    // read stays in force after the temporary preferences are gone, so the destructor must run the
    // same steps with empty preferences to switch it off.
    static void Read(const char *lines) {
        ScopedPreferences prefs(lines);
        RemoteEngine remote(1);
        EXPECT_EQ(CDMgrInit(), mgNoErr);
        CDMgrFinish();
    }
};

// Counts the runs of an occurrence's handler, armed in this thread's group.
struct OccurrenceProbe {
    // The order of these members matters: the handler is made from the occurrence, and members are
    // initialised in the order they are declared. The destructor frees them the other way round.
    Occurrence occ = AllocOccur();
    std::atomic<int32> calls{0};
    OccurHdlr oh = AllocOccurHdlr(occ, [](void *arg) { static_cast<OccurrenceProbe *>(arg)->calls++; }, this);
    OccurrenceProbe() { EXPECT_EQ(OnOccurrence(oh, 0), mgNoErr); }
    ~OccurrenceProbe() {
        DeallocOccurHdlr(oh);
        DeallocOccur(occ);
    }
    // Fired handlers run only when this thread checks for them, so the check comes before the
    // count is read. Without it a fired occurrence would still look like zero calls.
    int32 Calls() {
        ChkOccurrences();
        return calls.load();
    }
};

// A library folder of its own holding the driver file "tdrv" (its resource
// named like it), the hook pointing at it and "tdrv" registered.
class DeviceTest : public ::testing::Test {
protected:
    // A driver opens only when its name has both a file in the library folder and a registered
    // main, so the default driver gets both here. The shared driver object is reset first, as the
    // test before may have changed its flags.
    void SetUp() override {
        char tmpl[] = "/tmp/qbdevXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        gLibDirText = dir_;
        PlatformHooks hooks{};
        hooks.libDir = TestLibDir;
        savedHooks_ = PlatformSetHooks(hooks);
        gDrv.Reset();
        ASSERT_EQ(DevRegisterDriverForTest(PName("tdrv"), kDrvrKind, DrvMain), mgNoErr);
        MakeDriverFile("tdrv", kDriverType, "tdrv");
    }
    void TearDown() override {
        // Comes first so that a prod still held at the gate can leave; closing the device waits
        // for callers inside the driver and would otherwise be stuck.
        gDrv.OpenGate();
        // The list can hold a device twice, or one the test has closed. Closing such a handle is
        // answered with mgErrDevRefnum, which is ignored here.
        for (DevHandle dev : opened_) DevClose(dev);
        // A null main takes the name out of the registry, so that it does not carry over to the
        // next test.
        for (const std::string &name : registered_) DevRegisterDriverForTest(PName(name), 0, nullptr);
        DevRegisterDriverForTest(PName("tdrv"), 0, nullptr);
        PlatformRestoreHooks(savedHooks_);
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    // A resource file of the type in the library folder, holding one
    // resource of type 'QBSB' with the name (unnamed for an empty one).
    void MakeDriverFile(const std::string &file, uint32 fileType, const std::string &rsrcName) {
        PathGuard p(dir_ + "/" + file);
        ASSERT_EQ(RCreateFile(p, 1, FourCC("QRBT"), fileType, 0644), mgNoErr);
        RsrcFileRefnum ref = kNoRsrcFile;
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadWrite, &ref, nullptr, nullptr), mgNoErr);
        UHandle h = AZNewHandle(4);
        ASSERT_NE(h, nullptr);
        memcpy(*h, "code", 4);
        PName name(rsrcName);
        // The resource is of the driver type whatever type the file has, so a file made with the
        // wrong type fails for that reason alone.
        ASSERT_EQ(RAdd(h, ref, kDriverType, 128, rsrcName.empty() ? nullptr : ConstPStr(name)), mgNoErr);
        ASSERT_EQ(RCloseFile(ref), mgNoErr);
    }
    void Register(const std::string &name, uint32 kind, DevDriverMain main) {
        ASSERT_EQ(DevRegisterDriverForTest(PName(name), kind, main), mgNoErr);
        registered_.push_back(name);
    }
    // Tests open through this helper so that TearDown closes what they leave open. A null result
    // is not recorded.
    DevHandle Open(const std::string &name, int16 unit, MgErr *err = nullptr) {
        DevHandle dev = DevOpen(PName(name), unit, err);
        if (dev) opened_.push_back(dev);
        return dev;
    }

    std::string dir_;
    PlatformHooks savedHooks_;
    std::vector<DevHandle> opened_;
    std::vector<std::string> registered_;
};

TEST_F(DeviceTest, OpeningTwiceGivesTheSameDeviceAndASecondUnitSharesTheCode) {
    // Starts as an error so that the check for mgNoErr proves a successful open writes it.
    MgErr err = mgErrArg;
    DevHandle one = Open("tdrv", 1, &err);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(err, mgNoErr);
    EXPECT_EQ(Open("tdrv", 1, &err), one);
    EXPECT_EQ(err, mgNoErr);
    EXPECT_EQ(gDrv.opens.load(), 1);
    EXPECT_EQ((*one)->unit, 1);
    // Opening the same name and unit again finds the existing device: it adds no use of the code
    // and makes no second open call to the driver, so one close is enough to end it.
    EXPECT_EQ((*one)->code->useCount, 1);

    DevHandle two = Open("tdrv", 2, &err);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(two, one);
    EXPECT_EQ((*two)->code, (*one)->code);
    EXPECT_EQ((*one)->code->useCount, 2);
    EXPECT_EQ(gDrv.mains.load(), 1) << "the driver is loaded once";
    EXPECT_EQ(gDrv.opens.load(), 2);

    // Closing one unit leaves the code to the other; a unit opened after the
    // last has gone loads the driver again.
    EXPECT_EQ(DevClose(one), mgNoErr);
    EXPECT_EQ((*two)->code->useCount, 1);
    EXPECT_EQ(DevClose(two), mgNoErr);
    EXPECT_EQ(gDrv.closes.load(), 2);
    EXPECT_EQ(DevClose(two), mgErrDevRefnum);
    ASSERT_NE(Open("tdrv", 2), nullptr);
    EXPECT_EQ(gDrv.mains.load(), 2);
}

// Devices of several names and units stay findable: the list is sorted by
// name, then unit.
TEST_F(DeviceTest, EveryOpenDeviceIsFoundAgainByNameAndUnit) {
    for (const char *name : {"b", "a", "c"}) {
        MakeDriverFile(name, kDriverType, name);
        Register(name, kDrvrKind, DrvMain);
    }
    // The 3 units and 4 names give 12 devices, opened in an order that is sorted by neither key.
    // Insertions therefore land at the front, in the middle and at the end of the list, and unit
    // -1 checks that units are compared as signed numbers.
    std::vector<std::pair<std::string, int16>> keys;
    for (int16 unit : {5, -1, 3})
        for (const char *name : {"c", "tdrv", "a", "b"}) keys.emplace_back(name, unit);
    std::vector<DevHandle> devs;
    for (const auto &k : keys) {
        devs.push_back(Open(k.first, k.second));
        ASSERT_NE(devs.back(), nullptr) << k.first << " " << k.second;
    }
    for (size_t i = 0; i < keys.size(); i++)
        EXPECT_EQ(Open(keys[i].first, keys[i].second), devs[i]) << keys[i].first << " " << keys[i].second;
    // Still 12 after each was asked for twice, so the second round found them all. The code was
    // loaded 4 times, once for each name.
    EXPECT_EQ(gDrv.opens.load(), int32(keys.size()));
    EXPECT_EQ(gDrv.mains.load(), 4);
}

TEST_F(DeviceTest, EachLoaderFailureIsNamedAndGives37) {
    // Each file or registration is right except in one respect, so each case gets past the earlier
    // checks and stops at the one it is meant for. "unnamed", for example, has the right file type
    // but a resource called "other".
    MakeDriverFile("wrongtype", FourCC("LIBR"), "wrongtype");
    MakeDriverFile("unnamed", kDriverType, "other");
    MakeDriverFile("unregistered", kDriverType, "unregistered");
    MakeDriverFile("wrongkind", kDriverType, "wrongkind");
    Register("wrongkind", FourCC("CIN "), DrvMain);
    MakeDriverFile("refusing", kDriverType, "refusing");
    Register("refusing", kDrvrKind, RefusingMain);
    // A name that reaches outside the library folder is never opened, even
    // where a good driver file lies.
    ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
    MakeDriverFile("sub/tdrv", kDriverType, "sub/tdrv");
    Register("sub/tdrv", kDrvrKind, DrvMain);

    struct Case {
        const char *name;
        const char *message;  // null: none of the loader's messages
    } cases[] = {
        {"missing", "ROpenFile failed in LoadDRVR"},
        {"sub/tdrv", "ROpenFile failed in LoadDRVR"},
        {"..", "ROpenFile failed in LoadDRVR"},
        {"", "ROpenFile failed in LoadDRVR"},
        {"wrongtype", "file type mismatch in LoadDRVR"},
        {"unnamed", "resource not found in LoadDRVR"},
        {"unregistered", "PrepExternalCode error in LoadDRVR"},
        {"wrongkind", "magic ID mismatch in LoadDRVR"},
        {"refusing", nullptr},
    };
    // The messages appear only while debugging is on. The old value is put back before the checks,
    // so a failed one does not leave it on.
    int32 savedDebugging = gDebugging;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gDebugging = 1;
        ::testing::internal::CaptureStderr();
        MgErr err = mgNoErr;
        DevHandle dev = Open(c.name, 0, &err);
        std::string out = ::testing::internal::GetCapturedStderr();
        gDebugging = savedDebugging;
        EXPECT_EQ(dev, nullptr);
        EXPECT_EQ(err, mgErrDevNotFound);
        // Each case first misses in the list of open devices, and that search prints this line;
        // only then is the loader tried.
        EXPECT_NE(out.find("BinSearch of handle 0x"), std::string::npos) << out;
        // Counts how many different loader messages were printed. Exactly one shows that the
        // loader stopped at the first fault instead of going on to the next check.
        int32 messages = 0;
        for (const char *m : {"ROpenFile failed", "file type mismatch", "resource not found",
                              "PrepExternalCode error", "magic ID mismatch"})
            messages += out.find(m) != std::string::npos;
        if (c.message) {
            EXPECT_NE(out.find(std::string(c.message) + "\n"), std::string::npos) << out;
            EXPECT_EQ(messages, 1) << out;
        } else {
            EXPECT_EQ(messages, 0) << out;
        }
    }
    EXPECT_EQ(gDrv.mains.load(), 0) << "only the refusing main ran, and the wrong kind never";
    EXPECT_EQ(gDrv.opens.load(), 0);
}

TEST_F(DeviceTest, ADriverThatRefusesToOpenLeavesNothingOpen) {
    gDrv.Set(&TestDriver::refuseOpen, true);
    MgErr err = mgNoErr;
    EXPECT_EQ(Open("tdrv", 1, &err), nullptr);
    EXPECT_EQ(err, mgErrDevNotFound);
    EXPECT_EQ(gDrv.opens.load(), 1);

    // Nothing was kept: the next open loads the driver afresh and opens.
    gDrv.Set(&TestDriver::refuseOpen, false);
    DevHandle dev = Open("tdrv", 1, &err);
    ASSERT_NE(dev, nullptr);
    // Two loads for two opens: the refused open let go of its code, so the count of uses starts
    // again at 1.
    EXPECT_EQ(gDrv.mains.load(), 2);
    EXPECT_EQ((*dev)->code->useCount, 1);

    // A close that fails still frees the device.
    gDrv.Set(&TestDriver::failClose, true);
    EXPECT_EQ(DevClose(dev), mgErrDevNotFound);
    EXPECT_EQ(DevClose(dev), mgErrDevRefnum);
}

TEST_F(DeviceTest, RequestsOfEveryKindRunToTheirFinalStatus) {
    DevHandle dev = Open("tdrv", 4);
    ASSERT_NE(dev, nullptr);
    // Any value that is neither success nor a known error would do. It shows that the driver's own
    // status comes back unchanged as the result.
    gDrv.finalStatus = 7;
    struct Case {
        bool ctrlStat;
        // The flag picks the kind within each call: DevWrtRd reads for 0 and writes for 1, while
        // DevCtrlStat asks for status for 0 and controls for 1.
        int32 flag;
        int32 kind;
    } cases[] = {{false, 0, kDevReqRead}, {false, 1, kDevReqWrite}, {true, 1, kDevReqControl},
                 {true, 0, kDevReqStatus}};
    for (bool atPrime : {true, false}) {
        gDrv.Set(&TestDriver::completeAtPrime, atPrime);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(c.kind) + (atPrime ? " at prime" : " by prod"));
            gDrv.kinds.clear();
            gDrv.prods = 0;
            DevRequest req{};
            // Junk is put in the fields that the call must clear, so the zero and null checked
            // below can only come from the call itself.
            req.reserved = -1;
            req.link = &req;
            // The async flag alone, without the preference, still waits.
            MgErr result = c.ctrlStat ? DevCtrlStat(dev, &req, c.flag, 1, 0)
                                      : DevWrtRd(dev, &req, c.flag, 1, 0);
            EXPECT_EQ(result, 7);
            EXPECT_EQ(req.status, 7);
            EXPECT_EQ(req.kind, c.kind);
            EXPECT_EQ(req.unit, 4);
            EXPECT_EQ(req.reserved, 0);
            EXPECT_EQ(req.link, nullptr);
            EXPECT_EQ(gDrv.kinds, std::vector<int32>{c.kind});
            // A request completed at prime must not cause a prod, and one left in progress can
            // only be finished by prods made from within the waiting call.
            EXPECT_EQ(gDrv.prods.load() > 0, !atPrime);
            EXPECT_EQ((*dev)->requests, nullptr);
        }
    }
}

// A driver that finishes a request without its prod saying so: the request
// must not stay on the device's list once the call has returned.
TEST_F(DeviceTest, ASynchronousRequestLeavesTheListWhenItReturns) {
    DevHandle dev = Open("tdrv", 1);
    ASSERT_NE(dev, nullptr);
    gDrv.Set(&TestDriver::completeAtPrime, false);
    // The prod completes the requests but answers 0 (it says nothing).
    static std::atomic<int32> quietProds{0};
    quietProds = 0;
    DevDriverProcs quiet = gDrvProcs;
    quiet.prod = [](int16 unit) -> int32 {
        quietProds++;
        DrvProd(unit);
        return 0;
    };
    (*dev)->prod = quiet.prod;
    DevRequest req{};
    // The request is left in progress at prime, and the first prod completes it but answers 0. The
    // call must therefore notice the end by looking at the status, and must take the request off
    // the list itself.
    EXPECT_EQ(DevWrtRd(dev, &req, 1, 0, 0), mgNoErr);
    EXPECT_GE(quietProds.load(), 1);
    EXPECT_EQ((*dev)->requests, nullptr);
}

TEST_F(DeviceTest, BadDevicesAndRequests) {
    DevHandle dev = Open("tdrv", 1);
    ASSERT_NE(dev, nullptr);
    // A handle that is no open device.
    auto notOpen = reinterpret_cast<DevHandle>(AZNewHClr(int32(sizeof(DeviceRec))));
    ASSERT_NE(notOpen, nullptr);
    DevRequest req{};
    EXPECT_EQ(DevWrtRd(notOpen, &req, 0, 0, 0), mgErrDevRefnum);
    EXPECT_EQ(req.status, mgErrDevRefnum);
    // Cleared so that the next check sees a fresh write and not the error left by the call before.
    req.status = 0;
    EXPECT_EQ(DevCtrlStat(notOpen, &req, 0, 0, 0), mgErrDevRefnum);
    EXPECT_EQ(req.status, mgErrDevRefnum);
    EXPECT_EQ(DevWrtRd(nullptr, &req, 0, 0, 0), mgErrDevRefnum);
    EXPECT_EQ(DevAbort(notOpen, &req), mgErrDevRefnum);
    EXPECT_EQ(DevClose(notOpen), mgErrDevRefnum);
    EXPECT_EQ(DevClose(nullptr), mgErrDevRefnum);
    ProdDriver(notOpen);
    AZDisposeHandle(reinterpret_cast<UHandle>(notOpen));

    EXPECT_EQ(DevWrtRd(dev, nullptr, 0, 0, 0), mgErrDevParam);
    EXPECT_EQ(DevCtrlStat(dev, nullptr, 0, 0, 0), mgErrDevParam);
    EXPECT_EQ(DevAbort(dev, nullptr), mgErrDevParam);
    // Both arguments are bad, and the parameter error shows that the request is checked before the
    // device.
    EXPECT_EQ(DevAbort(notOpen, nullptr), mgErrDevParam);
    // None of the bad calls may reach the driver, even those made on the device that is open.
    EXPECT_EQ(gDrv.primes.load(), 0);
    EXPECT_EQ(gDrv.prods.load(), 0);

    MgErr err = mgNoErr;
    EXPECT_EQ(DevOpen(nullptr, 0, &err), nullptr);
    EXPECT_EQ(err, mgErrDevNotFound);
}

TEST_F(DeviceTest, AnAsynchronousRequestFiresItsOccurrenceWhenALaterProdCompletesIt) {
    DevHandle dev = Open("tdrv", 1);
    ASSERT_NE(dev, nullptr);
    AsyncDeviceCalls async;
    gDrv.Set(&TestDriver::completeAtPrime, false);
    OccurrenceProbe probe;

    DevRequest req{};
    // With the preference on and the async argument 1 the call returns at once, without a prod.
    // From here the device holds a pointer to `req`, which must stay alive until it is completed.
    EXPECT_EQ(DevWrtRd(dev, &req, 1, 1, probe.occ), kDevReqInProgress);
    EXPECT_EQ(gDrv.prods.load(), 0);
    EXPECT_EQ((*dev)->requests, &req);
    EXPECT_EQ(req.occurrence, probe.occ);
    EXPECT_EQ(probe.Calls(), 0);

    // A prod that completes nothing fires nothing.
    gDrv.Set(&TestDriver::prodCompletes, false);
    ProdDriver(dev);
    // Asking for the count also checks for fired occurrences, so a zero means that none was fired,
    // not that one is still waiting to be run.
    EXPECT_EQ(probe.Calls(), 0);
    EXPECT_EQ(StatusOf(&req), kDevReqInProgress);

    gDrv.Set(&TestDriver::prodCompletes, true);
    ProdDriver(dev);
    EXPECT_EQ(StatusOf(&req), mgNoErr);
    EXPECT_EQ((*dev)->requests, nullptr);
    EXPECT_EQ(probe.Calls(), 1);
}

TEST_F(DeviceTest, AbortAndCloseTakeRequestsInProgressOffTheDevice) {
    DevHandle dev = Open("tdrv", 1);
    ASSERT_NE(dev, nullptr);
    AsyncDeviceCalls async;
    gDrv.Set(&TestDriver::completeAtPrime, false);
    DevRequest first{}, second{}, third{};
    for (DevRequest *r : {&first, &second, &third})
        ASSERT_EQ(DevCtrlStat(dev, r, 1, 1, 0), kDevReqInProgress);
    // New requests go on at the head, so the list now reads third, second, first. Aborting the
    // middle one below has to join its neighbours, leaving third linked to first.
    EXPECT_EQ((*dev)->requests, &third) << "the most recent first";

    EXPECT_EQ(DevAbort(dev, &second), mgNoErr);
    EXPECT_EQ(StatusOf(&second), mgErrDevAborted);
    EXPECT_EQ((*dev)->requests, &third);
    EXPECT_EQ(third.link, &first);
    EXPECT_EQ(first.link, nullptr);
    EXPECT_EQ(gDrv.kinds.back(), kDevReqAbort);

    // Closing aborts what is still in progress before the driver is closed. Both requests are on
    // this test's stack, so the device must not refer to them after this call.
    EXPECT_EQ(DevClose(dev), mgNoErr);
    EXPECT_EQ(StatusOf(&first), mgErrDevAborted);
    EXPECT_EQ(StatusOf(&third), mgErrDevAborted);
    EXPECT_EQ(gDrv.closes.load(), 1);
}

TEST_F(DeviceTest, CloseAllDevicesClosesEveryDeviceAndTheList) {
    AsyncDeviceCalls async;
    gDrv.Set(&TestDriver::completeAtPrime, false);
    DevHandle one = Open("tdrv", 1), two = Open("tdrv", 2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    DevRequest req{};
    ASSERT_EQ(DevWrtRd(two, &req, 0, 1, 0), kDevReqInProgress);

    CloseAllDevices();
    EXPECT_EQ(gDrv.closes.load(), 2);
    EXPECT_EQ(StatusOf(&req), mgErrDevAborted);
    // Without the list nothing opens, and nothing is open.
    MgErr err = mgNoErr;
    // The missing list is reported as a memory error, which tells it apart from a driver that
    // could not be found.
    EXPECT_EQ(DevOpen(PName("tdrv"), 1, &err), nullptr);
    EXPECT_EQ(err, mgErrMemFull);
    EXPECT_EQ(DevWrtRd(one, &req, 0, 0, 0), mgErrDevRefnum);
    EXPECT_EQ(DevClose(one), mgErrDevRefnum);

    // Makes the list again for this test's last open and for the tests that come after it, which
    // share the process.
    ASSERT_EQ(InitDevices(), mgNoErr);
    EXPECT_NE(Open("tdrv", 1), nullptr);
}

// The thread state letter of a thread of this process ('S' while it sleeps
// in a wait), or 0.
char ThreadState(long tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line reads like "123 (qb) S 1": the name in parentheses may itself hold spaces or
    // parentheses, so the last one is searched for. The state letter is two characters after it. A
    // thread that has gone gives no text, and so 0.
    size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() ? text[paren + 2] : 0;
}

TEST_F(DeviceTest, CloseWaitsForACallerInsideTheDriver) {
    DevHandle dev = Open("tdrv", 1);
    ASSERT_NE(dev, nullptr);
    gDrv.Set(&TestDriver::blockProd, true);
    std::thread prodder([&] { ProdDriver(dev); });
    // The prod must be known to be inside the driver before the closer starts; otherwise the close
    // could win the race and the test would show nothing.
    ASSERT_TRUE(gDrv.WaitInProd());

    std::atomic<long> closerTid{0};
    // Starts at a value that is not the expected result, so the check at the end depends on
    // DevClose having returned.
    std::atomic<MgErr> closeErr{-1};
    std::thread closer([&] {
        closerTid = syscall(SYS_gettid);
        closeErr = DevClose(dev);
    });
    // Let the closer reach its wait (bounded: the order below is checked
    // however far it got).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline &&
           (closerTid.load() == 0 || ThreadState(closerTid.load()) != 'S'))
        std::this_thread::yield();
    // The prod is still held at the gate, so the driver's close must not have been called yet.
    EXPECT_EQ(gDrv.closes.load(), 0);

    gDrv.OpenGate();
    prodder.join();
    closer.join();
    EXPECT_EQ(closeErr.load(), mgNoErr);
    EXPECT_EQ(gDrv.Log(), (std::vector<std::string>{"prod left", "close"}));
}

// ---- Signal procedures ----

std::atomic<int32> gSigLog[16];
std::atomic<int32> gSigLogCount{0};

template <int32 N>
void SigProc(int32 sig) {
    // The addition claims a slot, so two handlers cannot write to the same one. Calls past the
    // sixteenth are counted but not stored.
    int32 at = gSigLogCount.fetch_add(1);
    // Packs the procedure and the signal into one number: SigProc<3> called for signal 10 stores
    // 310, so the log shows both who ran and with what argument.
    if (at < 16) gSigLog[at].store(N * 100 + sig);
}

// Empties the log as it reads it, so each check sees only the calls since the one before.
std::vector<int32> SigLog() {
    std::vector<int32> log;
    for (int32 i = 0; i < gSigLogCount.load() && i < 16; i++) log.push_back(gSigLog[i].load());
    gSigLogCount = 0;
    return log;
}

void EarlierSignalHandler(int) {}

// Installs EarlierSignalHandler for the signal for one scope.
struct EarlierHandler {
    int sig;
    struct sigaction saved {};
    explicit EarlierHandler(int s) : sig(s) {
        struct sigaction action {};
        action.sa_handler = EarlierSignalHandler;
        sigemptyset(&action.sa_mask);
        EXPECT_EQ(sigaction(sig, &action, &saved), 0);
    }
    ~EarlierHandler() { sigaction(sig, &saved, nullptr); }
    // A static function that returns a pointer to a handler. Passing null as the new action makes
    // sigaction report the present one without changing it.
    static void (*Current(int sig))(int) {
        struct sigaction now {};
        sigaction(sig, nullptr, &now);
        return now.sa_handler;
    }
};

TEST(SignalProcs, SixPerSignalAndTheEarlierHandlerComesBack) {
    EarlierHandler earlier(SIGUSR2);
    SignalProc procs[] = {SigProc<1>, SigProc<2>, SigProc<3>, SigProc<4>, SigProc<5>, SigProc<6>};
    // Fills the six places a signal has. The first registration replaces the earlier handler with
    // the table's own.
    for (SignalProc p : procs) ASSERT_EQ(SetSignalHandler(SIGUSR2, p, 1), 0);
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGUSR2, nullptr, &now), 0);
    EXPECT_NE(now.sa_handler, EarlierSignalHandler);
    // With this flag, system calls that can be restarted resume after the signal instead of
    // failing with EINTR, so adding procedures does not disturb code that waits in them.
    EXPECT_TRUE(now.sa_flags & SA_RESTART);

    int32 savedDebugging = gDebugging;
    gDebugging = 1;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SetSignalHandler(SIGUSR2, SigProc<7>, 1), 1);
    std::string out = ::testing::internal::GetCapturedStderr();
    gDebugging = savedDebugging;
    EXPECT_EQ(out, "AddProdProc: out of room for signal " + std::to_string(SIGUSR2) + "\n");

    EXPECT_EQ(SetSignalHandler(SIGUSR2, SigProc<7>, 0), 1) << "never registered";
    // Removes the sixth down to the second. While one procedure is left the table's handler must
    // stay installed, so the earlier one may not be back yet.
    for (int i = 5; i > 0; i--) {
        ASSERT_EQ(SetSignalHandler(SIGUSR2, procs[i], 0), 0);
        EXPECT_NE(EarlierHandler::Current(SIGUSR2), EarlierSignalHandler);
    }
    // The last one out brings back the handler that was there before the first came in. Removing
    // it a second time is an error, as it is no longer registered.
    ASSERT_EQ(SetSignalHandler(SIGUSR2, procs[0], 0), 0);
    EXPECT_EQ(EarlierHandler::Current(SIGUSR2), EarlierSignalHandler);
    EXPECT_EQ(SetSignalHandler(SIGUSR2, procs[0], 0), 1);

    // The table is usable again from the start.
    ASSERT_EQ(SetSignalHandler(SIGUSR2, SigProc<7>, 1), 0);
    ASSERT_EQ(SetSignalHandler(SIGUSR2, SigProc<7>, 0), 0);
    EXPECT_EQ(EarlierHandler::Current(SIGUSR2), EarlierSignalHandler);
}

TEST(SignalProcs, SignalsThatCannotTakeProcedures) {
    EarlierHandler earlier(SIGALRM);
    // The values are a signal that is kept out of the table, both sides of the valid range, one
    // far beyond it and one that the system does not let a process catch. NSIG is the first number
    // past the end.
    for (int32 sig : {SIGALRM, 0, -1, int32(NSIG), 1000, int32(SIGKILL)}) {
        SCOPED_TRACE(sig);
        EXPECT_EQ(SetSignalHandler(sig, SigProc<1>, 1), 1);
        EXPECT_EQ(SetSignalHandler(sig, SigProc<1>, 0), 1);
    }
    EXPECT_EQ(EarlierHandler::Current(SIGALRM), EarlierSignalHandler);
    EXPECT_EQ(SetSignalHandler(SIGUSR2, nullptr, 1), 1);
    // The refused null procedure must not have installed the table's handler on its way. This
    // relies on the earlier tests having put the default action back.
    EXPECT_EQ(EarlierHandler::Current(SIGUSR2), SIG_DFL);
}

TEST(SignalProcs, ARealSignalRunsTheProceduresLastAddedFirst) {
    EarlierHandler earlier(SIGUSR1);
    gSigLogCount = 0;
    for (SignalProc p : {SigProc<1>, SigProc<2>, SigProc<3>}) ASSERT_EQ(SetSignalHandler(SIGUSR1, p, 1), 0);
    // A signal raised for the calling thread is handled before raise returns, so the log can be
    // read at once without waiting.
    ASSERT_EQ(raise(SIGUSR1), 0);
    EXPECT_EQ(SigLog(), (std::vector<int32>{300 + SIGUSR1, 200 + SIGUSR1, 100 + SIGUSR1}));

    // Removing one from the middle keeps the order of the others.
    ASSERT_EQ(SetSignalHandler(SIGUSR1, SigProc<2>, 0), 0);
    ASSERT_EQ(SetSignalHandler(SIGUSR1, SigProc<4>, 1), 0);
    ASSERT_EQ(raise(SIGUSR1), 0);
    // With 2 taken out and 4 added the order of adding is 1, 3, 4, so they run as 4, 3, 1.
    EXPECT_EQ(SigLog(), (std::vector<int32>{400 + SIGUSR1, 300 + SIGUSR1, 100 + SIGUSR1}));

    // Removed in the order they were added, the reverse of the earlier test: the old handler must
    // come back when the table is empty, whichever procedure goes last.
    for (SignalProc p : {SigProc<1>, SigProc<3>, SigProc<4>}) ASSERT_EQ(SetSignalHandler(SIGUSR1, p, 0), 0);
    EXPECT_EQ(EarlierHandler::Current(SIGUSR1), EarlierSignalHandler);
}

}  // namespace
