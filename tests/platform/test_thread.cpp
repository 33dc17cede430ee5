// Tests of the thread manager: recursive mutexes, events and timed events,
// test-and-set, the thread table and the priority levels.
#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/qbasan.h"
#include "tests/platform/platformtest.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"
#include "platform/qbthread_internal.h"
#include "tests/platform/waitlimit.h"

namespace {

QB_PLATFORM_TESTS(threads);

// Polls pred until it holds or ms milliseconds have passed; whether it held.
template <class Pred>
bool WaitUntil(Pred pred, int ms = kHangMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The calling thread's priority as the manager counts it: the static priority
// under a real-time policy, the negated nice value otherwise.
int32 OwnSystemPriority() {
    int policy;
    sched_param param;
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 &&
        (policy == SCHED_FIFO || policy == SCHED_RR))
        return param.sched_priority;
    return -getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// A thread of the manager that reports in and then waits for a signal.
struct Parked {
    ThEvent go = nullptr;
    ThThread th = nullptr;
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<int32> priorityAfterGo{0};

    MgErr Start() {
        MgErr err = ThEventCreate(&go, "go", 0);
        return err ? err : ThThreadCreate(&th, Run, this);
    }
    static void Run(void *arg) {
        auto *self = static_cast<Parked *>(arg);
        self->started = true;
        ThEventWait(self->go);
        self->priorityAfterGo = OwnSystemPriority();
        self->finished = true;
    }
    // Lets the thread end, waits for it, and frees its record and event.
    bool Finish() {
        ThEventSignal(go);
        bool ended = WaitUntil([&] { return finished.load(); });
        EXPECT_EQ(ThThreadDestroy(th), mgNoErr);
        if (ended) {
            EXPECT_EQ(ThEventDestroy(go), mgNoErr);
        }
        return ended;
    }
};

uint32 NonZeroTick(uint32 t) { return t ? t : 1; }

// Whether a blocked thread stays blocked is told by what it saw when it got
// through: each step that may let it through is counted before it is taken,
// and the thread notes the count. A thread let through too early notes a
// smaller count; one that is merely slow never fails the test.
TEST(ThMutex, ThreeAcquiresNeedThreeReleases) {
    ThMutex m;
    ASSERT_EQ(ThMutexCreate(&m, "recursive"), mgNoErr);
    for (int i = 0; i < 3; i++) ThMutexAcquire(m);
    std::atomic<bool> trying{false}, got{false};
    std::atomic<int> releases{0}, releasesSeen{-1};
    std::thread other([&] {
        trying = true;
        ThMutexAcquire(m);
        releasesSeen = releases.load();
        got = true;
        ThMutexRelease(m);
    });
    ASSERT_TRUE(WaitUntil([&] { return trying.load(); }));
    for (int i = 1; i <= 3; i++) {
        releases = i;
        ThMutexRelease(m);
    }
    EXPECT_TRUE(WaitUntil([&] { return got.load(); }));
    other.join();
    EXPECT_EQ(releasesSeen.load(), 3);
    // Free again: this thread takes it at once.
    ThMutexAcquire(m);
    ThMutexRelease(m);
    EXPECT_EQ(ThMutexDestroy(m), mgNoErr);
}

// Threads contend for the mutex, each taking it twice over (recursively) per
// round: a plain counter bumped under it must come out exact, and no thread
// may find another inside. Enough rounds make the sleeping and waking path
// run, not only the uncontended one.
TEST(ThMutex, ContendedRecursiveAcquiresExcludeEachOther) {
    ThMutex m;
    ASSERT_EQ(ThMutexCreate(&m, "contended"), mgNoErr);
    constexpr int kThreads = 8, kRounds = 20000;
    int64 counter = 0;
    std::atomic<int> inside{0}, overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; i++) {
                ThMutexAcquire(m);
                if (inside.fetch_add(1) != 0) overlaps++;
                ThMutexAcquire(m);
                counter++;
                ThMutexRelease(m);
                inside.fetch_sub(1);
                ThMutexRelease(m);
            }
        });
    for (std::thread &th : threads) th.join();
    EXPECT_EQ(counter, int64{kThreads} * kRounds);
    EXPECT_EQ(overlaps.load(), 0);
    // Every release was matched: the mutex is free for this thread.
    ThMutexAcquire(m);
    ThMutexRelease(m);
    EXPECT_EQ(ThMutexDestroy(m), mgNoErr);
}

TEST(ThMutexDeathTest, ReleaseByNonOwnerIsAnAssertion) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ThMutex m;
    ASSERT_EQ(ThMutexCreate(&m, nullptr), mgNoErr);
    EXPECT_DEATH(
        {
            std::thread owner([&] { ThMutexAcquire(m); });
            owner.join();
            ThMutexRelease(m);
        },
        "Failure .*\"thread\"");
    EXPECT_EQ(ThMutexDestroy(m), mgNoErr);
}

TEST(ThSync, NullRecordsAreIgnored) {
    ThMutexAcquire(nullptr);
    ThMutexRelease(nullptr);
    ThEventSignal(nullptr);
    ThEventReset(nullptr);
    ThEventWait(nullptr);
    ThTmoEventChangeTmo(nullptr, 5);
    ThTmoEventWait(nullptr);
    EXPECT_EQ(ThMutexDestroy(nullptr), mgNoErr);
    EXPECT_EQ(ThEventDestroy(nullptr), mgNoErr);
    EXPECT_EQ(ThTmoEventDestroy(nullptr), mgNoErr);
    EXPECT_EQ(ThThreadDestroy(nullptr), mgNoErr);
    EXPECT_EQ(ThThreadSetPriority(nullptr, kThPriHigh), mgNoErr);
    EXPECT_EQ(ThThreadGetPriority(nullptr), 0);
}

// A thread that waits on an event `times` times and notes, at each wake-up,
// how many signals the test had announced (see ThreeAcquiresNeedThreeReleases).
struct EventWaiter {
    ThEvent e;
    int times;
    std::atomic<int> announced{0};
    std::atomic<int> entered{0};  // waits begun
    std::atomic<int> woken{0};
    std::atomic<int> seen[2] = {-1, -1};
    std::thread t;
    EventWaiter(ThEvent ev, int n) : e(ev), times(n) {
        t = std::thread([this] {
            for (int i = 0; i < times; i++) {
                entered++;
                ThEventWait(e);
                seen[i] = announced.load();
                woken++;
            }
        });
    }
    int Woken() const { return woken.load(); }
    void Signal() {
        announced++;
        ThEventSignal(e);
    }
    // Signals until the waiter is through, so that a failed check cannot hang
    // the test.
    ~EventWaiter() {
        while (woken.load() < times) {
            ThEventSignal(e);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        t.join();
    }
};

TEST(ThEvent, TwoSignalsBeforeAWaitWakeOneWaiterOnce) {
    ThEvent e;
    ASSERT_EQ(ThEventCreate(&e, "twice", 0), mgNoErr);
    ThEventSignal(e);
    ThEventSignal(e);
    {
        EventWaiter waiter(e, 2);
        EXPECT_TRUE(WaitUntil([&] { return waiter.Woken() >= 1; }));
        waiter.Signal();
        EXPECT_TRUE(WaitUntil([&] { return waiter.Woken() == 2; }));
        EXPECT_EQ(waiter.seen[0].load(), 0);
        EXPECT_EQ(waiter.seen[1].load(), 1) << "the second wait did not block";
    }
    EXPECT_EQ(ThEventDestroy(e), mgNoErr);
}

TEST(ThEvent, ResetAfterSignalMakesTheNextWaitBlock) {
    ThEvent e;
    ASSERT_EQ(ThEventCreate(&e, nullptr, 1), mgNoErr);
    ThEventWait(e);  // created set: goes through and clears the flag
    ThEventSignal(e);
    ThEventReset(e);
    {
        EventWaiter waiter(e, 1);
        ASSERT_TRUE(WaitUntil([&] { return waiter.entered.load() == 1; }));
        waiter.Signal();
        EXPECT_TRUE(WaitUntil([&] { return waiter.Woken() == 1; }));
        EXPECT_EQ(waiter.seen[0].load(), 1) << "the wait did not block";
    }
    EXPECT_EQ(ThEventDestroy(e), mgNoErr);
}

// Seeded random hand-offs through one event, the way a run queue hands its
// elements to the workers that wait on its event: a producer adds tokens in
// random bursts and signals once for each; a random number of waiters each
// take one token per wake-up and, leaving tokens behind, signal again. Every
// token is taken exactly once (no wake-up is lost, none is taken twice), and
// the waiters all end when told to.
TEST(ThEvent, RandomHandOffsLoseNoWakeUp) {
    std::mt19937 rng(20261218);
    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE(round);
        ThEvent e;
        ASSERT_EQ(ThEventCreate(&e, "hand-offs", 0), mgNoErr);
        std::atomic<int> tokens{0}, taken{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> waiters(1 + rng() % 6);
        for (std::thread &t : waiters)
            t = std::thread([&] {
                for (;;) {
                    ThEventWait(e);
                    if (stop.load()) {
                        ThEventSignal(e);  // the next waiter ends too
                        return;
                    }
                    int have = tokens.load();
                    while (have > 0 && !tokens.compare_exchange_weak(have, have - 1)) {
                    }
                    if (have > 0) taken++;
                    if (tokens.load() > 0) ThEventSignal(e);
                }
            });
        const int total = 100 + int(rng() % 300);
        for (int given = 0; given < total;) {
            const int burst = std::min(total - given, 1 + int(rng() % 8));
            for (int i = 0; i < burst; i++, given++) {
                tokens++;
                ThEventSignal(e);
            }
            if (rng() % 2) std::this_thread::yield();
        }
        EXPECT_TRUE(WaitUntil([&] { return taken.load() == total; })) << taken.load() << " of " << total;
        EXPECT_EQ(tokens.load(), 0);
        stop = true;
        ThEventSignal(e);
        for (std::thread &t : waiters) t.join();
        EXPECT_EQ(taken.load(), total);
        EXPECT_EQ(ThEventDestroy(e), mgNoErr);
    }
}

// The clock of the timed-wait tests: MilliSecs reads gFakeNow while a test
// has it installed, so that a wake-up tick passes only when the test moves
// the clock there.
std::atomic<uint32> gFakeNow{0};
uint32 FakeMilliSecs() { return gFakeNow.load(); }

// A thread in ThTmoEventWait on the test's clock. After each change of the
// wake-up tick or the clock, Settle lets the waiter look at them again and
// waits until it has either returned or blocked once more.
class TmoWaitTest : public testing::Test {
protected:
    void SetUp() override {
        savedSource_ = SetMilliSecsSource(FakeMilliSecs);
        ASSERT_EQ(ThTmoEventCreate(&e_), mgNoErr);
    }
    void TearDown() override {
        EndWait();
        EXPECT_EQ(ThTmoEventDestroy(e_), mgNoErr);
        SetMilliSecsSource(savedSource_);
    }
    void StartWaiter() {
        waiter_ = std::thread([this] {
            ThTmoEventWait(e_);
            done_ = true;
        });
    }
    // Ends a wait that a failed check may have left running.
    void EndWait() {
        if (!waiter_.joinable()) return;
        ThTmoEventChangeTmo(e_, NonZeroTick(gFakeNow.load()));
        ThTmoEventRecheck(e_);
        waiter_.join();
    }
    // Whether the wait has returned, once the waiter has seen the current
    // wake-up tick and clock.
    bool Settle() {
        uint32 begun = ThTmoEventRecheck(e_);
        EXPECT_TRUE(WaitUntil([&] { return done_.load() || ThTmoEventWaitsBegun(e_) != begun; }));
        return done_.load();
    }
    ThTmoEvent e_ = nullptr;
    std::thread waiter_;
    std::atomic<bool> done_{false};
    MilliSecsSource savedSource_ = nullptr;
};

// One change seen by a waiting thread: of its wake-up tick or of the clock.
struct TmoStep {
    enum What { kWakeUp, kClock } what;
    uint32 value;
    bool returns;  // whether the wait is over after this step
};

struct TmoCase {
    const char *name;
    uint32 start;  // the clock when the waiter starts, with no wake-up tick
    std::vector<TmoStep> steps;
};

TEST_F(TmoWaitTest, ReturnsOnceTheClockReachesTheLatestWakeUp) {
    using S = TmoStep;
    const TmoCase cases[] = {
        // A far wake-up changed to a near one returns at the near one.
        {"earlier", 1000,
         {{S::kWakeUp, 61000, false}, {S::kWakeUp, 1100, false}, {S::kClock, 1099, false},
          {S::kClock, 1100, true}}},
        // A near wake-up moved far holds past the near one.
        {"later", 1000,
         {{S::kWakeUp, 1100, false}, {S::kWakeUp, 5000, false}, {S::kClock, 2000, false},
          {S::kClock, 4999, false}, {S::kClock, 5001, true}}},
        // Changed to none, it waits until a new tick is set and passes.
        {"none", 1000,
         {{S::kWakeUp, 1100, false}, {S::kWakeUp, 0, false}, {S::kClock, 2000, false},
          {S::kWakeUp, 3000, false}, {S::kClock, 3000, true}}},
        {"passed", 1000, {{S::kWakeUp, 990, true}}},
        // Tick counts wrap: a wake-up just after the wrap is later than a
        // clock just before it.
        {"across the wrap", 0xFFFFFF00u,
         {{S::kWakeUp, 0x10, false}, {S::kClock, 0xFFFFFFFFu, false}, {S::kClock, 0x0F, false},
          {S::kClock, 0x10, true}}},
    };
    for (const TmoCase &c : cases) {
        SCOPED_TRACE(c.name);
        gFakeNow = c.start;
        ThTmoEventChangeTmo(e_, 0);
        done_ = false;
        StartWaiter();
        for (size_t i = 0; i < c.steps.size(); i++) {
            const TmoStep &step = c.steps[i];
            if (step.what == S::kWakeUp)
                ThTmoEventChangeTmo(e_, step.value);
            else
                gFakeNow = step.value;
            if (Settle() != step.returns) {
                ADD_FAILURE() << "step " << i << (step.returns ? ": still waiting" : ": returned early");
                break;
            }
        }
        EndWait();
    }
}

// On the real clock: a wake-up a little ahead passes by itself.
TEST(ThTmoEvent, NearWakeUpOnTheRealClockReturns) {
    ThTmoEvent e;
    ASSERT_EQ(ThTmoEventCreate(&e), mgNoErr);
    uint32 wakeUp = NonZeroTick(MilliSecs() + 20);
    ThTmoEventChangeTmo(e, wakeUp);
    ThTmoEventWait(e);
    EXPECT_GE(MillisecCmp(MilliSecs(), wakeUp), 0);
    EXPECT_EQ(ThTmoEventDestroy(e), mgNoErr);
}

TEST(ThWaitTill, SleepsUntilTheTargetOrReturnsZero) {
    uint32 now = MilliSecs();
    EXPECT_EQ(ThWaitTill(now, now), 0u);
    EXPECT_EQ(ThWaitTill(now - 5, now), 0u);
    uint32 target = now + 30;
    uint32 at = ThWaitTill(target, now);
    EXPECT_GE(MillisecCmp(at, target), 0);
    // Not a sleep of seconds for one of milliseconds (however busy the
    // machine, 30 ms do not take 10 s).
    EXPECT_LT(MillisecCmp(at, target), 10000);
}

TEST(TstNSet, ReturnsTheOldByteAndSetsAllBits) {
    uint8 flag = 0;
    EXPECT_EQ(TstNSet(&flag), 0);
    EXPECT_EQ(TstNSet(&flag), 0xFF);
    EXPECT_EQ(flag, 0xFF);
    TstNRelease(&flag);
    EXPECT_EQ(flag, 0);
}

TEST(TstNSet, GuardsAPlainCounterUnderContention) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 50000;
    uint8 flag = 0;
    long counter = 0;
    std::atomic<bool> stuck{false};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::thread threads[kThreads];
    for (auto &t : threads) {
        t = std::thread([&] {
            for (int i = 0; i < kRounds && !stuck; i++) {
                for (unsigned spins = 1; TstNSet(&flag) != 0; spins++) {
                    if (spins % 64 != 0) continue;
                    std::this_thread::yield();
                    if (stuck || std::chrono::steady_clock::now() > deadline) {
                        stuck = true;
                        return;
                    }
                }
                counter++;
                TstNRelease(&flag);
            }
        });
    }
    for (auto &t : threads) t.join();
    ASSERT_FALSE(stuck) << "the flag was never released";
    EXPECT_EQ(counter, long(kThreads) * kRounds);
    EXPECT_EQ(flag, 0);
}

int CountOwnTasks() {
    DIR *dir = opendir("/proc/self/task");
    if (!dir) return -1;
    int n = 0;
    while (dirent *d = readdir(dir))
        if (d->d_name[0] != '.') n++;
    closedir(dir);
    return n;
}

// What each thread of the table test reports about itself.
struct TableProbe {
    ThThread self;
    int32 index;
    bool startUp;
    std::atomic<bool> reported;
};
TableProbe gProbes[kThMaxThreads + 1];
std::mutex gTableMutex;
std::condition_variable gTableCond;
bool gTableGo = false;
std::atomic<int> gTableFinished{0};

void TableProbeProc(void *arg) {
    auto *probe = static_cast<TableProbe *>(arg);
    probe->self = ThThreadGetId();
    probe->index = ThThreadGetIndex(nullptr);
    probe->startUp = IsStartUpThread();
    probe->reported = true;
    {
        std::unique_lock<std::mutex> lock(gTableMutex);
        gTableCond.wait(lock, [] { return gTableGo; });
    }
    gTableFinished++;
}

TEST(ThThreadTable, FullTableRefusesWithoutStartingAThread) {
    EXPECT_TRUE(IsStartUpThread());
    EXPECT_EQ(ThThreadGetIndex(nullptr), 0);
    ThThread startUp = ThThreadGetId();
    ASSERT_NE(startUp, nullptr);
    EXPECT_EQ(ThThreadGetIndex(startUp), 0);

    gTableGo = false;
    gTableFinished = 0;
    for (auto &p : gProbes) p.reported = false;
    ThThread threads[kThMaxThreads + 1] = {};
    int created = 0;
    while (created < kThMaxThreads - 1) {
        ASSERT_EQ(ThThreadCreate(&threads[created], TableProbeProc, &gProbes[created]), mgNoErr)
            << "thread " << created;
        created++;
    }

    // The table is full: no thread is started, null is stored, and the
    // message is printed.
    int tasksBefore = CountOwnTasks();
    ThThread extra = reinterpret_cast<ThThread>(&gProbes[0]);
    gDebugging = 1;
    testing::internal::CaptureStderr();
    MgErr err = ThThreadCreate(&extra, TableProbeProc, &gProbes[created]);
    std::string printed = testing::internal::GetCapturedStderr();
    gDebugging = 0;
    EXPECT_EQ(err, mgErrMemFull);
    EXPECT_EQ(extra, nullptr);
    EXPECT_LE(CountOwnTasks(), tasksBefore);
    EXPECT_NE(printed.find("Thread Array full!!"), std::string::npos) << printed;

    ASSERT_TRUE(WaitUntil([&] {
        for (int i = 0; i < created; i++)
            if (!gProbes[i].reported) return false;
        return true;
    }));
    EXPECT_FALSE(gProbes[created].reported);
    std::set<int32> indices;
    for (int i = 0; i < created; i++) {
        EXPECT_EQ(gProbes[i].self, threads[i]) << "thread " << i;
        EXPECT_EQ(gProbes[i].index, ThThreadGetIndex(threads[i])) << "thread " << i;
        EXPECT_FALSE(gProbes[i].startUp);
        indices.insert(gProbes[i].index);
    }
    EXPECT_EQ(indices.size(), size_t(kThMaxThreads - 1));
    EXPECT_EQ(*indices.begin(), 1);
    EXPECT_EQ(*indices.rbegin(), kThMaxThreads - 1);

    // Destroying a record frees its slot for the next thread.
    int32 freed = ThThreadGetIndex(threads[5]);
    EXPECT_EQ(ThThreadDestroy(threads[5]), mgNoErr);
    ASSERT_EQ(ThThreadCreate(&threads[created], TableProbeProc, &gProbes[created]), mgNoErr);
    EXPECT_EQ(ThThreadGetIndex(threads[created]), freed);
    EXPECT_TRUE(WaitUntil([&] { return gProbes[created].reported.load(); }));
    EXPECT_EQ(gProbes[created].index, freed);
    created++;

    {
        std::lock_guard<std::mutex> lock(gTableMutex);
        gTableGo = true;
    }
    gTableCond.notify_all();
    EXPECT_TRUE(WaitUntil([&] { return gTableFinished.load() == created; }));
    for (int i = 0; i < created; i++) {
        if (i != 5) {
            EXPECT_EQ(ThThreadDestroy(threads[i]), mgNoErr);
        }
    }
}

struct TableCase {
    int32 base;
    std::optional<int32> prefs[kThNumPriorities];
    int32 expected[kThNumPriorities];
};

// A thread keeps its own slot between lookups only while the table stays as
// it was: once its record is taken out of the table, the lookup fails again.
struct IndexProbe {
    ThEvent go = nullptr;
    std::atomic<int32> first{-2}, again{-2}, afterDestroy{-2};
    std::atomic<bool> finished{false};
    static void Run(void *arg) {
        auto *self = static_cast<IndexProbe *>(arg);
        self->first = ThThreadGetIndex(nullptr);
        self->again = ThThreadGetIndex(nullptr);
        ThEventWait(self->go);
        {
            ContinueAfterAssert cont;
            self->afterDestroy = ThThreadGetIndex(nullptr);
        }
        self->finished = true;
    }
};

TEST(ThThreadTable, OwnSlotIsLookedUpAgainAfterTheTableChanges) {
    IndexProbe probe;
    ASSERT_EQ(ThEventCreate(&probe.go, "go", 0), mgNoErr);
    ThThread th = nullptr;
    ASSERT_EQ(ThThreadCreate(&th, IndexProbe::Run, &probe), mgNoErr);
    ASSERT_TRUE(WaitUntil([&] { return probe.again.load() != -2; }));
    EXPECT_GT(probe.first.load(), 0);
    EXPECT_EQ(probe.again.load(), probe.first.load());
    EXPECT_EQ(ThThreadGetIndex(th), probe.first.load());

    EXPECT_EQ(ThThreadDestroy(th), mgNoErr);
    ThEventSignal(probe.go);
    ASSERT_TRUE(WaitUntil([&] { return probe.finished.load(); }));
    EXPECT_EQ(probe.afterDestroy.load(), -1);
    EXPECT_EQ(ThEventDestroy(probe.go), mgNoErr);
}

// A second start-up on the start-up thread (the program's start-up run
// again after a shut-down) frees that thread's earlier record and keeps the
// table's mutex, so nothing of the first start is lost.
TEST(ThThreadTable, StartingAgainLeavesNothingUnreachable) {
#if defined(QB_ASAN)
    ASSERT_EQ(InitThreads(), mgNoErr);
    ASSERT_EQ(InitThreads(), mgNoErr);
    EXPECT_NE(ThThreadGetId(), nullptr);
    EXPECT_EQ(ThThreadGetIndex(nullptr), 0);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
    GTEST_SKIP() << "needs the leak checker";
#endif
}

TEST(ThPriorityTable, StepsFromTheBaseAndSortsPreferences) {
    const TableCase cases[] = {
        {0, {}, {-2, 0, 2, 4, 6}},
        {10, {}, {8, 10, 12, 14, 16}},
        // Background set above everything, time critical below: sorted, so
        // level 4 is still the highest.
        {0, {30, {}, {}, {}, -7}, {-7, 0, 2, 4, 30}},
        {0, {9, 7, 5, 3, 1}, {1, 3, 5, 7, 9}},
        {-5, {{}, 50, {}, -50, {}}, {-50, -7, -3, 1, 50}},
    };
    for (const TableCase &c : cases) {
        int32 values[kThNumPriorities];
        const int32 *prefs[kThNumPriorities];
        for (int i = 0; i < kThNumPriorities; i++) {
            values[i] = c.prefs[i].value_or(0);
            prefs[i] = c.prefs[i] ? &values[i] : nullptr;
        }
        int32 table[kThNumPriorities];
        ThBuildPriorityTable(c.base, prefs, table);
        for (int i = 0; i < kThNumPriorities; i++)
            EXPECT_EQ(table[i], c.expected[i]) << "base " << c.base << " level " << i;
    }
}

TEST(ThThreadPriority, LevelsSetTheTableEntries) {
    ThPrioInfo info;
    ASSERT_EQ(ThThreadGetPrioInfo(&info), &info);
    EXPECT_EQ(info.levelsBelowNormal, 1);
    EXPECT_EQ(info.levelsAboveNormal, 3);
    if (!info.usingBoundThreads) GTEST_SKIP() << "this process may not raise priorities";

    int32 table[kThNumPriorities];
    ThGetPriorityTable(table);
    Parked parked;
    ASSERT_EQ(parked.Start(), mgNoErr);
    ASSERT_TRUE(WaitUntil([&] { return parked.started.load(); }));
    EXPECT_EQ(ThThreadGetPriority(parked.th), kThPriNormal);
    const struct {
        int32 level, expected;
    } cases[] = {{4, 4}, {0, 0}, {2, 2}, {3, 3}, {1, 1}, {7, 4}, {32, 4}};
    for (const auto &c : cases) {
        EXPECT_EQ(ThThreadSetPriority(parked.th, c.level), mgNoErr) << "level " << c.level;
        EXPECT_EQ(ThThreadGetPriority(parked.th), c.expected) << "level " << c.level;
    }
    std::string printed;
    {
        ContinueAfterAssert cont;
        testing::internal::CaptureStderr();
        EXPECT_NE(ThThreadSetPriority(parked.th, 33), mgNoErr);
        printed = testing::internal::GetCapturedStderr();
    }
    EXPECT_NE(printed.find("Failure"), std::string::npos) << printed;
    EXPECT_EQ(ThThreadGetPriority(parked.th), 4);
    ASSERT_TRUE(parked.Finish());
    EXPECT_EQ(parked.priorityAfterGo, table[4]);
}

// A level set right after the creation is in force when the procedure runs,
// whether or not the thread had reached its start routine.
TEST(ThThreadPriority, LevelSetAtCreationHolds) {
    if (sched_getscheduler(0) == SCHED_IDLE) GTEST_SKIP() << "no priorities under SCHED_IDLE";
    int32 table[kThNumPriorities];
    ThGetPriorityTable(table);
    for (int round = 0; round < 20; round++) {
        Parked parked;
        ASSERT_EQ(parked.Start(), mgNoErr);
        EXPECT_EQ(ThThreadSetPriority(parked.th, kThPriBackground), mgNoErr);
        ASSERT_TRUE(parked.Finish());
        EXPECT_EQ(parked.priorityAfterGo, table[kThPriBackground]) << "round " << round;
    }
}

// Runs in a child process without the right to raise priorities; exits 0
// when a refused raise was recorded and reported and lowering still worked.
[[noreturn]] void CheckRefusedRaise() {
    auto fail = [](const char *what) {
        fprintf(stderr, "FAILED: %s\n", what);
        _exit(1);
    };
    rlimit none{0, 0};
    if (setrlimit(RLIMIT_NICE, &none) != 0) fail("setrlimit");
    if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) fail("setresuid");
    gDebugging = 1;
    Parked parked;
    if (parked.Start() != mgNoErr) fail("thread not created");
    if (!WaitUntil([&] { return parked.started.load(); })) fail("thread not started");
    if (ThThreadSetPriority(parked.th, kThPriHigh) != mgErrNotEnabled) fail("raise not refused");
    int32 level = -1, err = 0;
    if (!ThThreadGetRefusedPriority(parked.th, &level, &err)) fail("refusal not recorded");
    if (level != kThPriHigh || (err != EACCES && err != EPERM)) fail("wrong refusal recorded");
    if (ThThreadGetPriority(parked.th) != kThPriNormal) fail("priority changed");
    if (ThThreadSetPriority(parked.th, kThPriBackground) != mgNoErr) fail("lowering failed");
    if (ThThreadGetPriority(parked.th) != kThPriBackground) fail("not lowered");
    if (ThThreadGetRefusedPriority(parked.th, &level, &err)) fail("refusal kept after success");
    if (!parked.Finish()) fail("thread did not end");
    fprintf(stderr, "refused raise recorded\n");
    _exit(0);
}

TEST(ThThreadPriorityDeathTest, RefusedRaiseIsRecordedNotFatal) {
    if (sched_getscheduler(0) == SCHED_IDLE) GTEST_SKIP() << "no priorities under SCHED_IDLE";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckRefusedRaise(), testing::ExitedWithCode(0),
                "priority level 3 .*refused.*refused raise recorded");
}

}  // namespace
