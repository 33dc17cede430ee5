// Tests of the occurrence manager: firing and arming, thread groups and their
// order, handler time-outs, timed occurrences, the interrupt-safe queue (from
// a real signal handler and under contention) and the countdown word that
// WSleep clears.
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/platform/platformtest.h"
#include "tests/platform/allocfail.h"
#include "platform/cookie.h"
#include "platform/occur.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"
#include "tests/platform/waitlimit.h"

namespace {

// The occurrence manager itself is started and ended by each test.
QB_PLATFORM_TESTS(cookies);

constexpr int kWaitMs = kHangMs;

// The tags of handler runs in the order they ran.
class Journal {
public:
    void Add(int32 tag) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mTags.push_back(tag);
        }
        mCond.notify_all();
    }
    bool WaitForCount(size_t n, int ms = kWaitMs) {
        std::unique_lock<std::mutex> lock(mMutex);
        return mCond.wait_for(lock, std::chrono::milliseconds(ms), [&] { return mTags.size() >= n; });
    }
    std::vector<int32> Tags() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mTags;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mTags.size();
    }

private:
    std::mutex mMutex;
    std::condition_variable mCond;
    std::vector<int32> mTags;
};

// What one handler saw when it ran; the journal entry comes last, so a
// waiter on the journal reads the rest safely.
struct Probe {
    Journal *journal = nullptr;
    int32 tag = 0;
    OccurHdlr oh = 0;
    std::atomic<int32> calls{0};
    std::atomic<int32> threadIndex{-1};
    std::atomic<uint32> tick{0};
    std::atomic<int32> timedOut{-1};
};

void ProbeProc(void *arg) {
    auto *p = static_cast<Probe *>(arg);
    p->threadIndex = ThThreadGetIndex(nullptr);
    p->tick = MilliSecs();
    if (p->oh) p->timedOut = HandlerTimedOut(p->oh) ? 1 : 0;
    p->calls++;
    if (p->journal) p->journal->Add(p->tag);
}

// A handler with its probe, bound to occ (0 for none).
OccurHdlr NewProbeHandler(Probe &p, Occurrence occ, Journal *journal = nullptr, int32 tag = 0) {
    p.journal = journal;
    p.tag = tag;
    p.oh = AllocOccurHdlr(occ, ProbeProc, &p);
    return p.oh;
}

// Runs the main thread's handlers until the journal holds n entries.
bool ServeMainUntil(Journal &journal, size_t n, int ms = kWaitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        ChkOccurrences();
        if (journal.WaitForCount(n, 2)) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
    }
}

// A thread of the manager that serves its occurrence group the way execution
// threads do: it waits on its group's event and calls ChkOccurrences, and it
// runs tasks handed to it (arming happens in the arming thread's group).
class Server {
public:
    Server() {
        EXPECT_EQ(ThEventCreate(&mEvent, "server", 0), mgNoErr);
        EXPECT_EQ(ThThreadCreate(&mThread, Main, this), mgNoErr);
        mIndex = ThThreadGetIndex(mThread);
        EXPECT_EQ(SetOccThreadGroupEvent(mIndex, mEvent), mgNoErr);
    }
    ~Server() {
        mStop = true;
        ThEventSignal(mEvent);
        {
            std::unique_lock<std::mutex> lock(mMutex);
            EXPECT_TRUE(mCond.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return mExited; }));
        }
        ThThreadDestroy(mThread);
        ThEventDestroy(mEvent);
    }
    int32 Index() const { return mIndex; }

    // Runs task on the server thread and waits for it to finish.
    bool Run(std::function<void()> task) {
        std::unique_lock<std::mutex> lock(mMutex);
        mTask = std::move(task);
        mTaskDone = false;
        lock.unlock();
        ThEventSignal(mEvent);
        lock.lock();
        return mCond.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return mTaskDone; });
    }

private:
    static void Main(void *arg) {
        auto *self = static_cast<Server *>(arg);
        while (!self->mStop) {
            ThEventWait(self->mEvent);
            if (self->mStop) break;
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> lock(self->mMutex);
                task.swap(self->mTask);
            }
            if (task) {
                task();
                std::lock_guard<std::mutex> lock(self->mMutex);
                self->mTaskDone = true;
                self->mCond.notify_all();
            }
            ChkOccurrences();
        }
        // Notified under the lock: the destructor may free the condition as
        // soon as it sees the flag.
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mExited = true;
        self->mCond.notify_all();
    }

    ThEvent mEvent = nullptr;
    ThThread mThread = nullptr;
    int32 mIndex = -1;
    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    std::condition_variable mCond;
    std::function<void()> mTask;
    bool mTaskDone = false;
    bool mExited = false;
};

class OccurTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitOccurrences(), mgNoErr); }
    void TearDown() override { EndOccurrences(); }
};

TEST_F(OccurTest, StartUpMakesTheBlockAndShutDownFreesEverything) {
    AsyncActionBlock *aa = gAA.load();
    ASSERT_NE(aa, nullptr);
    EXPECT_EQ(aa->uiCountdown.load(), 0);
    EXPECT_EQ(aa->countdown.load(), 0);
    EXPECT_FALSE(QuickCheckGroupHandlersFired(0));

    // Leave work of every kind behind: shut-down must free it (the leak
    // checker watches) and stop the timer thread.
    Probe armed, timed;
    Occurrence occ = AllocOccur();
    NewProbeHandler(armed, occ);
    NewProbeHandler(timed, occ);
    ASSERT_EQ(OnOccurrence(armed.oh, 0), mgNoErr);
    ASSERT_EQ(OnOccurrenceWithTimeout(timed.oh, 0, 60000), mgNoErr);
    ASSERT_EQ(OccurAtTime(occ, MilliSecs() + 60000), mgNoErr);
    ASSERT_EQ(Occur(occ), mgNoErr);  // both handlers now wait in group 0's queue
    ASSERT_EQ(InterruptSafeOccur(AllocOccur()), mgNoErr);

    EndOccurrences();
    EXPECT_EQ(gAA.load(), nullptr);
    EXPECT_EQ(InterruptSafeOccur(occ), mgNoErr);  // no block: nothing to queue into
    EXPECT_EQ(Occur(occ), mgErrArg);
    ChkOccurrences();
    EXPECT_EQ(armed.calls.load() + timed.calls.load(), 0);

    ASSERT_EQ(InitOccurrences(), mgNoErr);
    EXPECT_EQ(gAA.load(), aa);
    EXPECT_FALSE(QuickCheckGroupHandlersFired(0));
}

TEST_F(OccurTest, NullAndStaleRefnumsAreRejected) {
    Probe p;
    Occurrence live = AllocOccur();
    Occurrence stale = AllocOccur();
    ASSERT_NE(live, 0u);
    ASSERT_TRUE(ValidOccurrence(stale));
    ASSERT_EQ(DeallocOccur(stale), mgNoErr);
    OccurHdlr staleHdlr = NewProbeHandler(p, live);
    ASSERT_NE(staleHdlr, 0u);
    ASSERT_EQ(DeallocOccurHdlr(staleHdlr), mgNoErr);
    Occurrence forged = live ^ 0x10000u;  // the live slot with another serial

    EXPECT_TRUE(ValidOccurrence(live));
    for (Occurrence bad : {Occurrence(0), stale, forged}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ValidOccurrence(bad));
        EXPECT_EQ(Occur(bad), mgErrArg);
        EXPECT_EQ(DeallocOccur(bad), mgErrArg);
        EXPECT_EQ(OccurAtTime(bad, MilliSecs()), mgErrArg);
        EXPECT_EQ(CancelOccurAtTime(bad), mgErrArg);
    }
    EXPECT_EQ(InterruptSafeOccur(0), mgErrArg);

    for (OccurHdlr bad : {OccurHdlr(0), staleHdlr}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(OnOccurrence(bad, 0), mgErrArg);
        EXPECT_EQ(OnOccurrenceWithTimeout(bad, 0, 0), mgErrArg);
        EXPECT_EQ(CancelOnOccur(bad), mgErrArg);
        EXPECT_EQ(FireOccurHdlr(bad), mgErrArg);
        EXPECT_EQ(DeallocOccurHdlr(bad), mgErrArg);
        EXPECT_FALSE(HandlerTimedOut(bad));
    }
    EXPECT_EQ(BindOccurHdlr(0, live, ProbeProc, &p), mgErrArg);
    EXPECT_EQ(BindOccurHdlr(staleHdlr, live, ProbeProc, &p), mgNoErr);  // left alone
    EXPECT_EQ(p.calls.load(), 0);

    struct GroupCase {
        int32 index, group;
    };
    for (GroupCase c : {GroupCase{-1, 0}, GroupCase{128, 0}, GroupCase{0, -1}, GroupCase{0, 128}})
        EXPECT_EQ(SetOccThreadGroup(c.index, c.group), mgErrArg) << c.index << " " << c.group;
    EXPECT_EQ(SetOccThreadGroupEvent(-1, nullptr), mgErrArg);
    EXPECT_EQ(SetOccThreadGroupEvent(128, nullptr), mgErrArg);
    EXPECT_FALSE(QuickCheckGroupHandlersFired(-1));
    EXPECT_FALSE(QuickCheckGroupHandlersFired(128));
}

TEST_F(OccurTest, UnboundHandlerIsCalledAtOnceAndReports69) {
    Probe unbound, boundToStale;
    NewProbeHandler(unbound, 0);
    Occurrence gone = AllocOccur();
    ASSERT_EQ(DeallocOccur(gone), mgNoErr);
    ASSERT_NE(NewProbeHandler(boundToStale, gone), 0u);

    for (Probe *p : {&unbound, &boundToStale}) {
        EXPECT_EQ(OnOccurrence(p->oh, 0), mgErrOccurHdlrUnbound);
        EXPECT_EQ(p->calls.load(), 1);
        EXPECT_EQ(p->threadIndex.load(), 0);  // on the arming thread
        EXPECT_EQ(p->timedOut.load(), 1);
        EXPECT_TRUE(HandlerTimedOut(p->oh));
    }
    EXPECT_EQ(OnOccurrenceWithTimeout(unbound.oh, 0, 10), mgErrOccurHdlrUnbound);
    EXPECT_EQ(unbound.calls.load(), 2);
}

TEST_F(OccurTest, ArmingSeesEarlierFiringsUnlessToldToIgnoreThem) {
    Occurrence occ = AllocOccur();
    Probe p;
    NewProbeHandler(p, occ);

    // Never fired: arming waits for the next firing.
    ASSERT_EQ(OnOccurrence(p.oh, 0), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(p.calls.load(), 0);
    ASSERT_EQ(Occur(occ), mgNoErr);
    EXPECT_TRUE(QuickCheckGroupHandlersFired(0));
    ChkOccurrences();
    EXPECT_EQ(p.calls.load(), 1);
    EXPECT_EQ(p.timedOut.load(), 0);

    // Fired while the handler was not armed: arming runs it at once, here.
    ASSERT_EQ(Occur(occ), mgNoErr);
    ASSERT_EQ(OnOccurrence(p.oh, 0), mgNoErr);
    EXPECT_EQ(p.calls.load(), 2);
    EXPECT_FALSE(QuickCheckGroupHandlersFired(0));

    // The same with ignoreEarlier waits for the next firing.
    ASSERT_EQ(Occur(occ), mgNoErr);
    ASSERT_EQ(OnOccurrence(p.oh, 1), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(p.calls.load(), 2);

    // Two firings before the group looks run the handler once, and the
    // handler has seen both.
    ASSERT_EQ(Occur(occ), mgNoErr);
    ASSERT_EQ(Occur(occ), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(p.calls.load(), 3);
    ASSERT_EQ(OnOccurrence(p.oh, 0), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(p.calls.load(), 3);

    // Cancelled: a firing passes it by, but the next arming sees it.
    ASSERT_EQ(CancelOnOccur(p.oh), mgNoErr);
    ASSERT_EQ(Occur(occ), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(p.calls.load(), 3);
    ASSERT_EQ(OnOccurrence(p.oh, 0), mgNoErr);
    EXPECT_EQ(p.calls.load(), 4);
}

TEST_F(OccurTest, FireOccurHdlrQueuesOnlyAnArmedHandlerAsTimedOut) {
    Occurrence occ = AllocOccur();
    Probe p;
    NewProbeHandler(p, occ);
    ASSERT_EQ(FireOccurHdlr(p.oh), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(p.calls.load(), 0);

    ASSERT_EQ(OnOccurrence(p.oh, 0), mgNoErr);
    ASSERT_EQ(FireOccurHdlr(p.oh), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(p.calls.load(), 1);
    EXPECT_EQ(p.timedOut.load(), 1);
}

TEST_F(OccurTest, DisposingAnOccurrenceWakesItsArmedHandlersOnce) {
    Occurrence occ = AllocOccur();
    Probe armed, idle;
    NewProbeHandler(armed, occ);
    NewProbeHandler(idle, occ);
    ASSERT_EQ(OnOccurrence(armed.oh, 0), mgNoErr);
    ASSERT_EQ(DeallocOccur(occ), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(armed.calls.load(), 1);
    EXPECT_EQ(armed.timedOut.load(), 1);
    EXPECT_EQ(idle.calls.load(), 0);
    ChkOccurrences();
    EXPECT_EQ(armed.calls.load(), 1);

    // Now unbound: arming calls the procedure and reports it.
    EXPECT_EQ(OnOccurrence(armed.oh, 0), mgErrOccurHdlrUnbound);
    EXPECT_EQ(armed.calls.load(), 2);
    EXPECT_EQ(DeallocOccurHdlr(armed.oh), mgNoErr);
    EXPECT_EQ(DeallocOccurHdlr(idle.oh), mgNoErr);
}

TEST_F(OccurTest, BindingMovesAHandlerToAnotherOccurrence) {
    Occurrence a = AllocOccur(), b = AllocOccur();
    Probe p, other;
    NewProbeHandler(p, a);
    ASSERT_EQ(OnOccurrence(p.oh, 0), mgNoErr);
    ASSERT_EQ(BindOccurHdlr(p.oh, b, ProbeProc, &other), mgNoErr);
    other.oh = p.oh;
    ASSERT_EQ(Occur(b), mgNoErr);  // still armed, now on b, with the new argument
    ChkOccurrences();
    EXPECT_EQ(p.calls.load(), 0);
    EXPECT_EQ(other.calls.load(), 1);

    ASSERT_EQ(OnOccurrence(p.oh, 1), mgNoErr);
    ASSERT_EQ(Occur(a), mgNoErr);
    ASSERT_EQ(DeallocOccur(a), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(other.calls.load(), 1);
    ASSERT_EQ(Occur(b), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(other.calls.load(), 2);
}

TEST_F(OccurTest, HandlersOfAGroupRunNewestFiredFirst) {
    Journal journal;
    Occurrence occs[3];
    Probe probes[3];
    for (int32 i = 0; i < 3; i++) {
        occs[i] = AllocOccur();
        NewProbeHandler(probes[i], occs[i], &journal, i);
        ASSERT_EQ(OnOccurrence(probes[i].oh, 0), mgNoErr);
    }
    for (Occurrence occ : occs) ASSERT_EQ(Occur(occ), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(journal.Tags(), (std::vector<int32>{2, 1, 0}));

    // Handlers of one occurrence are queued newest binding first, so the
    // oldest binding runs first.
    Journal shared;
    Occurrence one = AllocOccur();
    Probe bound[3];
    for (int32 i = 0; i < 3; i++) {
        NewProbeHandler(bound[i], one, &shared, i);
        ASSERT_EQ(OnOccurrence(bound[i].oh, 0), mgNoErr);
    }
    ASSERT_EQ(Occur(one), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(shared.Tags(), (std::vector<int32>{0, 1, 2}));
}

TEST_F(OccurTest, HandlersRunInTheGroupOfTheThreadThatArmedThem) {
    Journal journal;
    Server server;
    Occurrence occ = AllocOccur();
    Probe mine, theirs;
    NewProbeHandler(mine, occ, &journal, 0);
    NewProbeHandler(theirs, occ, &journal, 1);
    ASSERT_EQ(OnOccurrence(mine.oh, 0), mgNoErr);
    ASSERT_TRUE(server.Run([&] { EXPECT_EQ(OnOccurrence(theirs.oh, 0), mgNoErr); }));

    std::thread firer([&] { EXPECT_EQ(Occur(occ), mgNoErr); });
    firer.join();
    ASSERT_TRUE(journal.WaitForCount(1));  // the server wakes on its group's event
    EXPECT_EQ(theirs.threadIndex.load(), server.Index());
    EXPECT_EQ(mine.calls.load(), 0);       // waits for the main thread's group
    EXPECT_TRUE(QuickCheckGroupHandlersFired(0));
    ChkOccurrences();
    EXPECT_EQ(mine.calls.load(), 1);
    EXPECT_EQ(mine.threadIndex.load(), 0);
}

TEST_F(OccurTest, ThreadsJoinTheRootOfAGroup) {
    Journal journal;
    Server first, second;
    // first joins the main thread's group; second asks for first's group and
    // lands in its root, the main thread's.
    ASSERT_EQ(SetOccThreadGroup(first.Index(), 0), mgNoErr);
    ASSERT_EQ(SetOccThreadGroup(second.Index(), first.Index()), mgNoErr);

    Occurrence occ = AllocOccur();
    Probe a, b;
    NewProbeHandler(a, occ, &journal, 0);
    NewProbeHandler(b, occ, &journal, 1);
    ASSERT_TRUE(first.Run([&] { EXPECT_EQ(OnOccurrence(a.oh, 0), mgNoErr); }));
    ASSERT_TRUE(second.Run([&] { EXPECT_EQ(OnOccurrence(b.oh, 0), mgNoErr); }));
    ASSERT_EQ(Occur(occ), mgNoErr);
    EXPECT_TRUE(QuickCheckGroupHandlersFired(0));
    EXPECT_FALSE(QuickCheckGroupHandlersFired(first.Index()));
    ChkOccurrences();
    EXPECT_EQ(a.threadIndex.load(), 0);
    EXPECT_EQ(b.threadIndex.load(), 0);

    // The group's event is stored at the root: signalling it wakes a thread
    // that waits on the event of a member.
    ThEvent event = nullptr;
    ASSERT_EQ(ThEventCreate(&event, "group 0", 0), mgNoErr);
    ASSERT_EQ(SetOccThreadGroupEvent(second.Index(), event), mgNoErr);
    ASSERT_EQ(OnOccurrence(a.oh, 0), mgNoErr);
    ASSERT_EQ(Occur(occ), mgNoErr);
    ThEventWait(event);  // already signalled: returns at once
    ChkOccurrences();
    EXPECT_EQ(a.calls.load(), 2);
    ASSERT_EQ(SetOccThreadGroupEvent(0, nullptr), mgNoErr);
    ThEventDestroy(event);
}

TEST_F(OccurTest, ZeroTimeOutOnAnEmptyListQueuesAtOnce) {
    Occurrence occ = AllocOccur();
    Probe p;
    NewProbeHandler(p, occ);
    ASSERT_EQ(OnOccurrenceWithTimeout(p.oh, 0, 0), mgNoErr);
    EXPECT_TRUE(QuickCheckGroupHandlersFired(0));
    ChkOccurrences();
    EXPECT_EQ(p.calls.load(), 1);
    EXPECT_EQ(p.timedOut.load(), 1);

    // Arming with a time-out clears the flag again; a firing in time leaves
    // it clear.
    ASSERT_EQ(OnOccurrenceWithTimeout(p.oh, 0, 60000), mgNoErr);
    EXPECT_FALSE(HandlerTimedOut(p.oh));
    ASSERT_EQ(Occur(occ), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(p.calls.load(), 2);
    EXPECT_EQ(p.timedOut.load(), 0);
}

TEST_F(OccurTest, TimeOutsRunOnTheArmingGroupAfterTheirDeadline) {
    Journal journal;
    Server server;
    Occurrence occ = AllocOccur();
    constexpr int32 kDelays[] = {90, 30, 60};
    Probe probes[3];
    uint32 armedAt = MilliSecs();
    ASSERT_TRUE(server.Run([&] {
        for (int32 i = 0; i < 3; i++) {
            NewProbeHandler(probes[i], occ, &journal, i);
            EXPECT_EQ(OnOccurrenceWithTimeout(probes[i].oh, 0, kDelays[i]), mgNoErr);
        }
    }));
    ASSERT_TRUE(journal.WaitForCount(3));
    for (int32 i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(probes[i].threadIndex.load(), server.Index());
        EXPECT_EQ(probes[i].timedOut.load(), 1);
        EXPECT_GE(MillisecCmp(probes[i].tick.load(), armedAt + uint32(kDelays[i])), 0);
    }
    // Timed out means disarmed: the occurrence no longer reaches them.
    ASSERT_EQ(Occur(occ), mgNoErr);
    ChkOccurrences();
    for (Probe &p : probes) EXPECT_EQ(p.calls.load(), 1);
}

TEST_F(OccurTest, AHandlerThatFiredOrWasReArmedLosesItsOldTimeOut) {
    Journal journal;
    Server server;
    Occurrence occ = AllocOccur(), other = AllocOccur();
    Probe fired, rearmed, marker;
    NewProbeHandler(fired, occ, &journal, 0);
    NewProbeHandler(rearmed, other, &journal, 1);
    NewProbeHandler(marker, AllocOccur(), &journal, 2);
    ASSERT_TRUE(server.Run([&] {
        EXPECT_EQ(OnOccurrenceWithTimeout(fired.oh, 0, 300), mgNoErr);
        EXPECT_EQ(OnOccurrenceWithTimeout(rearmed.oh, 0, 300), mgNoErr);
        EXPECT_EQ(OnOccurrenceWithTimeout(rearmed.oh, 0, 60000), mgNoErr);
    }));
    ASSERT_EQ(Occur(occ), mgNoErr);
    ASSERT_TRUE(journal.WaitForCount(1));
    EXPECT_EQ(fired.timedOut.load(), 0);
    // Armed again without a time-out: an entry left behind would now fire it.
    ASSERT_TRUE(server.Run([&] {
        EXPECT_EQ(OnOccurrence(fired.oh, 1), mgNoErr);
        EXPECT_EQ(OnOccurrenceWithTimeout(marker.oh, 0, 600), mgNoErr);
    }));
    ASSERT_TRUE(journal.WaitForCount(2));
    EXPECT_EQ(journal.Tags(), (std::vector<int32>{0, 2}));
    EXPECT_EQ(CancelOnOccur(fired.oh), mgNoErr);
    EXPECT_EQ(CancelOnOccur(rearmed.oh), mgNoErr);
}

TEST_F(OccurTest, TimedOccurrencesFireAtTheirTime) {
    Journal journal;
    Server server;
    Occurrence moved = AllocOccur(), cancelled = AllocOccur(), marker = AllocOccur(),
               late = AllocOccur();
    Probe pMoved, pCancelled, pMarker, pLate;
    NewProbeHandler(pMoved, moved, &journal, 0);
    NewProbeHandler(pCancelled, cancelled, &journal, 1);
    NewProbeHandler(pMarker, marker, &journal, 2);
    NewProbeHandler(pLate, late, &journal, 3);
    ASSERT_TRUE(server.Run([&] {
        for (Probe *p : {&pMoved, &pCancelled, &pMarker, &pLate}) EXPECT_EQ(OnOccurrence(p->oh, 0), mgNoErr);
    }));

    uint32 now = MilliSecs();
    // A second time replaces the first; the same time again changes nothing.
    ASSERT_EQ(OccurAtTime(moved, now + 30), mgNoErr);
    ASSERT_EQ(OccurAtTime(moved, now + 200), mgNoErr);
    ASSERT_EQ(OccurAtTime(moved, now + 200), mgNoErr);
    ASSERT_EQ(OccurAtTime(cancelled, now + 40), mgNoErr);
    ASSERT_EQ(CancelOccurAtTime(cancelled), mgNoErr);
    ASSERT_EQ(OccurAtTime(late, now + 250), mgNoErr);
    ASSERT_EQ(OccurAtTime(marker, now + 100), mgNoErr);

    ASSERT_TRUE(journal.WaitForCount(3));
    EXPECT_GE(MillisecCmp(pMarker.tick.load(), now + 100), 0);
    EXPECT_GE(MillisecCmp(pMoved.tick.load(), now + 200), 0);
    EXPECT_GE(MillisecCmp(pLate.tick.load(), now + 250), 0);
    EXPECT_EQ(pCancelled.calls.load(), 0);
    EXPECT_EQ(pMoved.calls.load(), 1);
    EXPECT_EQ(CancelOnOccur(pCancelled.oh), mgNoErr);
}

TEST_F(OccurTest, ATimeAlreadyPassedFiresDuringTheCall) {
    Occurrence occ = AllocOccur();
    Probe p;
    NewProbeHandler(p, occ);
    ASSERT_EQ(OnOccurrence(p.oh, 0), mgNoErr);
    ASSERT_EQ(OccurAtTime(occ, MilliSecs() - 10), mgNoErr);
    EXPECT_TRUE(QuickCheckGroupHandlersFired(0));
    ChkOccurrences();
    EXPECT_EQ(p.calls.load(), 1);
}

std::atomic<Occurrence> gSignalOcc{0};
std::atomic<MgErr> gSignalResult{-1};

void OnSigUsr1(int) { gSignalResult.store(InterruptSafeOccur(gSignalOcc.load())); }

TEST_F(OccurTest, ASignalHandlerFiresAnOccurrence) {
    struct sigaction action = {}, previous = {};
    action.sa_handler = OnSigUsr1;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    Journal journal;
    Occurrence occ = AllocOccur();
    gSignalOcc = occ;
    Probe p;
    NewProbeHandler(p, occ, &journal);
    // The signal goes to the process, so it lands on whichever thread the
    // system picks, the main thread in the middle of a drain included.
    for (size_t round = 1; round <= 20; round++) {
        SCOPED_TRACE(round);
        ASSERT_EQ(OnOccurrence(p.oh, 1), mgNoErr);
        gSignalResult = -1;
        std::thread sender([] { kill(getpid(), SIGUSR1); });
        bool ran = ServeMainUntil(journal, round);
        sender.join();
        ASSERT_TRUE(ran);
        EXPECT_EQ(gSignalResult.load(), mgNoErr);
    }
    EXPECT_EQ(p.calls.load(), 20);
    EXPECT_FALSE(QuickCheckGroupHandlersFired(0));
    ASSERT_EQ(sigaction(SIGUSR1, &previous, nullptr), 0);
}

TEST_F(OccurTest, InterruptSafeQueueFillsDeduplicatesAndDrains) {
    AsyncActionBlock *aa = gAA.load();
    ASSERT_NE(aa, nullptr);
    aa->uiCountdown = 5;
    std::vector<Occurrence> occs(kOccQueueSlots + 1);
    std::vector<std::unique_ptr<Probe>> probes;
    for (Occurrence &occ : occs) {
        occ = AllocOccur();
        ASSERT_NE(occ, 0u);
        probes.push_back(std::make_unique<Probe>());
        ASSERT_NE(NewProbeHandler(*probes.back(), occ), 0u);
        ASSERT_EQ(OnOccurrence(probes.back()->oh, 0), mgNoErr);
    }

    for (int32 i = 0; i < kOccQueueUrgentSlot; i++) ASSERT_EQ(InterruptSafeOccur(occs[i]), mgNoErr);
    EXPECT_EQ(aa->uiCountdown.load(), 5);
    // Nearly full: the user-interface thread is told to yield and drain.
    ASSERT_EQ(InterruptSafeOccur(occs[kOccQueueUrgentSlot]), mgNoErr);
    EXPECT_EQ(aa->uiCountdown.load(), 0);
    for (int32 i = kOccQueueUrgentSlot + 1; i < kOccQueueSlots; i++)
        ASSERT_EQ(InterruptSafeOccur(occs[i]), mgNoErr);
    EXPECT_EQ(InterruptSafeOccur(occs[kOccQueueSlots]), mgErrOccurQueueFull);
    EXPECT_EQ(InterruptSafeOccur(occs[7]), mgNoErr);  // already queued: no second slot
    EXPECT_TRUE(QuickCheckGroupHandlersFired(42));     // any group learns of the queue

    ChkOccurrences();
    for (int32 i = 0; i < kOccQueueSlots; i++) ASSERT_EQ(probes[i]->calls.load(), 1) << i;
    EXPECT_EQ(probes[kOccQueueSlots]->calls.load(), 0);
    EXPECT_FALSE(QuickCheckGroupHandlersFired(0));

    ASSERT_EQ(InterruptSafeOccur(occs[kOccQueueSlots]), mgNoErr);
    ChkOccurrences();
    EXPECT_EQ(probes[kOccQueueSlots]->calls.load(), 1);
}

// One occurrence of the contention test: its handler re-arms itself before
// it counts, so every firing after the count is seen.
struct ContentionEntry {
    Occurrence occ = 0;
    OccurHdlr oh = 0;
    std::atomic<int32> fired{0};
    std::mutex *mutex = nullptr;
    std::condition_variable *cond = nullptr;
};

void ContentionProc(void *arg) {
    auto *e = static_cast<ContentionEntry *>(arg);
    OnOccurrence(e->oh, 1);
    {
        std::lock_guard<std::mutex> lock(*e->mutex);
        e->fired++;
    }
    e->cond->notify_all();
}

TEST_F(OccurTest, InterruptSafeQueueLosesAndRepeatsNothingUnderContention) {
    constexpr int32 kWriters = 4, kPerWriter = 64, kRounds = 40;
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<std::unique_ptr<ContentionEntry>> entries;
    for (int32 i = 0; i < kWriters * kPerWriter; i++) {
        auto e = std::make_unique<ContentionEntry>();
        e->mutex = &mutex;
        e->cond = &cond;
        e->occ = AllocOccur();
        e->oh = AllocOccurHdlr(e->occ, ContentionProc, e.get());
        ASSERT_NE(e->oh, 0u);
        ASSERT_EQ(OnOccurrence(e->oh, 1), mgNoErr);
        entries.push_back(std::move(e));
    }

    // A second thread drains at the same time as the main thread.
    std::atomic<bool> stopDrainer{false};
    struct Drainer {
        std::atomic<bool> *stop;
        std::atomic<bool> done{false};
    } drainer{&stopDrainer};
    ThThread drainThread = nullptr;
    ASSERT_EQ(ThThreadCreate(
                  &drainThread,
                  [](void *arg) {
                      auto *d = static_cast<Drainer *>(arg);
                      while (!d->stop->load()) {
                          ChkOccurrences();
                          sched_yield();
                      }
                      d->done = true;
                  },
                  &drainer),
              mgNoErr);

    std::atomic<int32> writersDone{0};
    std::atomic<int32> failures{0};
    std::vector<std::thread> writers;
    for (int32 w = 0; w < kWriters; w++) {
        writers.emplace_back([&, w] {
            std::vector<ContentionEntry *> list;
            for (int32 k = 0; k < kPerWriter; k++) list.push_back(entries[size_t(w * kPerWriter + k)].get());
            for (int32 round = 1; round <= kRounds; round++) {
                for (ContentionEntry *e : list)
                    if (InterruptSafeOccur(e->occ) != mgNoErr) failures++;
                std::unique_lock<std::mutex> lock(mutex);
                bool all = cond.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] {
                    for (ContentionEntry *e : list)
                        if (e->fired.load() < round) return false;
                    return true;
                });
                if (!all) {
                    failures++;
                    break;
                }
            }
            writersDone++;
        });
    }

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (writersDone.load() < kWriters && std::chrono::steady_clock::now() < deadline) ChkOccurrences();
    for (std::thread &t : writers) t.join();
    ChkOccurrences();
    stopDrainer = true;
    auto drainerDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!drainer.done.load() && std::chrono::steady_clock::now() < drainerDeadline) sched_yield();
    ASSERT_TRUE(drainer.done.load());
    ThThreadDestroy(drainThread);

    EXPECT_EQ(failures.load(), 0);
    for (size_t i = 0; i < entries.size(); i++) EXPECT_EQ(entries[i]->fired.load(), kRounds) << i;
    EXPECT_FALSE(QuickCheckGroupHandlersFired(0));
}

// Every call that allocates answers an allocation failure with
// mgErrMemFull and leaves what it was given as it was: a handler that could
// not be bound, armed or queued behaves as before the call.
TEST_F(OccurTest, AllocationFailuresLeaveEverythingAsItWas) {
    // Runs the main thread's queue and answers how often p ran.
    auto runs = [](Probe &p) {
        ChkOccurrences();
        return p.calls.load();
    };

    ExpectAllocFailuresHandled("AllocOccur past the first chunk", [](AllocFailureRun &run) -> MgErr {
        std::vector<Occurrence> made;
        run.Arm();
        for (int32 i = 0; i <= kMCSlotsPerChunk; i++) {
            Occurrence occ = AllocOccur();
            if (!occ) break;
            made.push_back(occ);
        }
        run.Disarm();
        for (Occurrence occ : made) EXPECT_EQ(DeallocOccur(occ), mgNoErr);
        return made.size() == size_t(kMCSlotsPerChunk) + 1 ? mgNoErr : mgErrMemFull;
    });

    ExpectAllocFailuresHandled("AllocOccurHdlr bound", [&](AllocFailureRun &run) -> MgErr {
        Occurrence occ = AllocOccur();
        std::vector<std::unique_ptr<Probe>> probes;
        run.Arm();
        for (int32 i = 0; i <= kMCSlotsPerChunk; i++) {
            probes.push_back(std::make_unique<Probe>());
            if (!NewProbeHandler(*probes.back(), occ)) break;
        }
        run.Disarm();
        bool all = probes.back()->oh != 0;
        // The handlers made are bound: each runs once on a firing.
        for (auto &p : probes) {
            if (p->oh) {
                EXPECT_EQ(OnOccurrence(p->oh, 1), mgNoErr);
            }
        }
        EXPECT_EQ(Occur(occ), mgNoErr);
        ChkOccurrences();
        for (auto &p : probes) {
            EXPECT_EQ(p->calls.load(), p->oh ? 1 : 0);
            if (p->oh) {
                EXPECT_EQ(DeallocOccurHdlr(p->oh), mgNoErr);
            }
        }
        EXPECT_EQ(DeallocOccur(occ), mgNoErr);
        return all ? mgNoErr : mgErrMemFull;
    });

    ExpectAllocFailuresHandled("BindOccurHdlr to another occurrence", [&](AllocFailureRun &run) {
        Occurrence a = AllocOccur(), b = AllocOccur();
        Probe p, other;
        NewProbeHandler(p, a);
        EXPECT_EQ(OnOccurrence(p.oh, 1), mgNoErr);
        run.Arm();
        MgErr err = BindOccurHdlr(p.oh, b, ProbeProc, &other);
        run.Disarm();
        // Armed either way: still on a with its old argument after a
        // failure, on b with the new one after success.
        Probe &ran = err ? p : other;
        EXPECT_EQ(Occur(err ? b : a), mgNoErr);
        EXPECT_EQ(runs(p) + runs(other), 0);
        EXPECT_EQ(Occur(err ? a : b), mgNoErr);
        EXPECT_EQ(runs(ran), 1);
        EXPECT_EQ(p.calls.load() + other.calls.load(), 1);
        DeallocOccurHdlr(p.oh);
        DeallocOccur(a);
        DeallocOccur(b);
        return err;
    });

    ExpectAllocFailuresHandled("OnOccurrenceWithTimeout", [&](AllocFailureRun &run) {
        Occurrence occ = AllocOccur();
        Probe p;
        NewProbeHandler(p, occ);
        run.Arm();
        MgErr err = OnOccurrenceWithTimeout(p.oh, 1, 600000);
        run.Disarm();
        // Not armed after a failure: a firing passes it by.
        EXPECT_EQ(Occur(occ), mgNoErr);
        EXPECT_EQ(runs(p), err ? 0 : 1);
        DeallocOccurHdlr(p.oh);
        DeallocOccur(occ);
        return err;
    });

    // A firing or a FireOccurHdlr that cannot queue the handler leaves it
    // armed, so the next one queues it.
    for (bool direct : {false, true}) {
        ExpectAllocFailuresHandled(direct ? "FireOccurHdlr" : "Occur", [&](AllocFailureRun &run) {
            Occurrence occ = AllocOccur();
            Probe p;
            NewProbeHandler(p, occ);
            EXPECT_EQ(OnOccurrence(p.oh, 1), mgNoErr);
            run.Arm();
            MgErr err = direct ? FireOccurHdlr(p.oh) : Occur(occ);
            run.Disarm();
            if (err) {
                EXPECT_EQ(runs(p), 0);
                EXPECT_EQ(Occur(occ), mgNoErr);
            }
            EXPECT_EQ(runs(p), 1);
            DeallocOccurHdlr(p.oh);
            DeallocOccur(occ);
            return err;
        });
    }

    ExpectAllocFailuresHandled("OccurAtTime", [](AllocFailureRun &run) {
        Occurrence occ = AllocOccur();
        run.Arm();
        MgErr err = OccurAtTime(occ, MilliSecs() + 600000);
        run.Disarm();
        EXPECT_EQ(CancelOccurAtTime(occ), mgNoErr);
        DeallocOccur(occ);
        return err;
    });

    // Start-up: a failure leaves nothing made. Without its timed event or
    // thread the manager still starts (timed work then waits for the next
    // change), so a run may also succeed.
    EndOccurrences();
    ExpectAllocFailuresHandled(
        "InitOccurrences",
        [](AllocFailureRun &run) {
            run.Arm();
            MgErr err = InitOccurrences();
            run.Disarm();
            EXPECT_EQ(gAA.load() != nullptr, err == mgNoErr);
            if (!err) {
                Occurrence occ = AllocOccur();
                EXPECT_TRUE(ValidOccurrence(occ));
                EndOccurrences();
            }
            return err;
        },
        mgErrMemFull, OnAllocFailure::mayRecover);
    ASSERT_EQ(InitOccurrences(), mgNoErr);
}

}  // namespace
