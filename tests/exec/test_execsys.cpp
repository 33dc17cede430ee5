// Tests of the execution systems: thread counts and fallbacks from the
// preferences, the start and stop of the engine with and without worker
// threads, its failures, the preferences dialog's record, the routines that
// find a slot's queue and context, and the tick procedure.
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "exec/exechooks.h"
#include "exec/execsys_internal.h"
#include "platform/occur.h"
#include "platform/qbtime.h"
#include "tests/exec/exectest.h"
#include "tests/platform/allocfail.h"
#include "tests/platform/waitlimit.h"

// Exercises the execution engine through its globals: preferences are installed first, the engine
// is started or laid out by hand, then its queues, contexts and lookup tables are compared with
// worked-out values. Configuration tests call the count and fallback routines without starting
// anything. The start tests run InitExec and FinishExec with one context, with workers and with
// forced failures, while the hand-built fixture points the same globals at its own arrays so that
// single ticks can be traced. Since gRQ, gEC and gExecInited are shared by the whole process, each
// test has to leave them cleared for the next one.
QB_PLATFORM_TESTS(complete);

namespace {

// Preference lines that give every slot the thread count of its entry in
// counts (by slot, 1..25) with "ESys.StdNParallel: -1"; slots not named get 0.
std::string SlotPrefs(const std::vector<std::pair<int32, int32>> &counts) {
    // A line is written for every slot, zeros included, because a slot without a key takes its
    // default count, which for most priorities is one thread per processor.
    std::string lines = "*ESys.StdNParallel: -1\n";
    for (int32 slot = 1; slot < kNumESysSlots; slot++) {
        int32 n = 0;
        // The search does not stop at a match, so if a slot is listed twice the last count wins.
        for (auto [s, c] : counts)
            if (s == slot) n = c;
        ConstPStr key = ESysSlotKey(slot);
        // The key is a length-prefixed string: key[0] holds the length and the text starts at key
        // + 1, with no reliance on a terminating zero.
        lines += "*" + std::string(reinterpret_cast<const char *>(key + 1), key[0]) + ": " +
                 std::to_string(n) + "\n";
    }
    return lines;
}

// Threads of the process other than the caller that are running or ready to.
int32 RunnableOtherThreads() {
    int32 n = 0;
    // The calling thread is running while it reads these files, so counting it would keep the
    // result from ever reaching 0.
    std::string self = std::to_string(syscall(SYS_gettid));
    if (DIR *d = opendir("/proc/self/task")) {
        while (struct dirent *e = readdir(d)) {
            if (e->d_name[0] == '.' || self == e->d_name) continue;
            std::ifstream stat(std::string("/proc/self/task/") + e->d_name + "/stat");
            std::string line;
            std::getline(stat, line);
            // The thread's name stands in parentheses and may itself contain spaces or a ')', so
            // the last ')' is the one that ends it; the state letter is two characters further on.
            // For "12 (a) b) R 1" that gives 'R'. A thread that ended after it was listed yields
            // an empty line and is not counted.
            size_t close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'R')
                n++;
        }
        closedir(d);
    }
    return n;
}

// Polls cond until it holds; false when it never does.
template <typename Cond>
bool Eventually(Cond cond) {
    // The deadline is looked at only after cond has failed, so cond is evaluated at least once and
    // a condition that already holds returns at once.
    auto deadline = std::chrono::steady_clock::now() + kHangTime;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// ---- Thread counts and fallbacks ----

TEST(ESysConfig, ThreadCountsAndFallbacksFollowThePreferences) {
    const int32 cpus = ThNumberOfProcessors();
    struct Case {
        const char *what;
        std::string prefs;
        std::vector<std::pair<int32, int32>> counts;  // slot, threads (others: see allDefault)
        bool allDefault;  // the slots not listed have their default counts
        std::vector<std::pair<int32, int32>> real;  // slot, the slot serving it
        int32 factDefaults, custom;
    };
    // Fallback goes from an empty slot to a lower priority of its own system, from there to the
    // standard system's normal slot 2, and at last to slot 0; an empty background slot goes up to
    // its system's normal slot instead. With 7, 8 and 2 empty, slot 8 passes 7 and 2 and ends at
    // 0, while slot 6 keeps itself because it has two threads.
    const Case cases[] = {
        {"no preferences", "", {}, true, {{1, 2}, {6, 7}, {11, 12}, {16, 17}, {21, 22}, {3, 3}}, 1, 0},
        {"threading off", "*ESys.StdNParallel: 0\n*ESys.Normal: 3\n",
         {}, false, {{1, 0}, {2, 0}, {7, 0}, {10, 0}, {25, 0}}, 0, 1},
        {"per-slot keys count only with -1", "*ESys.StdNParallel: 1\n*ESys.Normal: 0\n*ESys.Bgrnd: 0\n",
         {}, true, {{1, 2}, {2, 2}, {8, 8}}, 0, 1},
        {"standard normal empty", "*ESys.StdNParallel: -1\n*ESys.Normal: 0\n",
         {{2, 0}}, true, {{1, 0}, {2, 0}, {7, 7}, {6, 7}, {3, 3}}, 0, 1},
        {"instrument normal and above normal empty",
         "*ESys.StdNParallel: -1\n*ESys.Normal: 0\n*ESys.instrument.Normal: 0\n"
         "*ESys.instrument.High: 0\n*ESys.instrument.Bgrnd: 2\n",
         {{2, 0}, {7, 0}, {8, 0}, {6, 2}}, true, {{8, 0}, {7, 0}, {6, 6}, {9, 9}}, 0, 1},
        {"instrument chain inside its system", "*ESys.StdNParallel: -1\n*ESys.instrument.VHigh: 0\n",
         {{9, 0}}, true, {{9, 8}, {10, 10}}, 0, 1},
        {"a key equal to its default is no custom setting", "*ESys.StdNParallel: -1\n*ESys.Bgrnd: 0\n",
         {}, true, {{1, 2}}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Installed anew for each case and before the counts are read, since ESysReadThreadCounts
        // takes its values from the preferences in force.
        ScopedPreferences prefs(c.prefs);
        int32 counts[kNumESysSlots], real[kNumESysSlots];
        ESysReadThreadCounts(counts);
        ESysResolveFallbacks(counts, real);
        EXPECT_EQ(counts[0], 1);
        // -1 marks a slot that gets one thread per processor, as far as the
        // thread table has room.
        int32 want[kNumESysSlots] = {};
        // The share of a per-processor slot depends on all the other slots, so the totals need a
        // full pass before any count can be compared. given starts at 1 for slot 0's thread. With
        // no preferences, 20 slots ask for one thread per processor and 5 background slots have 0,
        // which leaves given at 1.
        int32 perProcessorSlots = 0, given = 1;
        for (int32 slot = 1; slot < kNumESysSlots; slot++) {
            if (c.allDefault) want[slot] = ESysDefaultThreads(slot);
            for (auto [s, n] : c.counts)
                if (s == slot) want[slot] = n;
            if (want[slot] == -1)
                perProcessorSlots++;
            else
                given += want[slot];
        }
        for (int32 slot = 1; slot < kNumESysSlots; slot++) {
            int32 n = want[slot] == -1 ? ESysThreadsPerProcessor(cpus, perProcessorSlots, given) : want[slot];
            EXPECT_EQ(counts[slot], n) << "slot " << slot;
        }
        for (auto [s, r] : c.real) EXPECT_EQ(real[s], r) << "slot " << s;
        EXPECT_EQ(real[0], 0);
        // These two are set as a side effect of ESysReadThreadCounts. An explicit key that equals
        // its default clears the first, as the preferences are no longer empty, but does not set
        // the second.
        EXPECT_EQ(gFactDefaultsUsed, c.factDefaults);
        EXPECT_EQ(gCustomConfigInFile, c.custom);
    }
}

TEST(ESysConfig, OneThreadPerProcessorWhileTheThreadTableHasRoom) {
    // room is what the engine may use of the thread table. With 10 slots and room - 40 threads
    // given, 40 are left and 4 each fits; with one more given, 39 / 10 rounds down to 3. When
    // nothing is left the answer is still 1, not 0.
    const int32 room = kThMaxThreads - kESysThreadsKeptFree;
    struct Case {
        int32 processors, perProcessorSlots, given, want;
    } const cases[] = {
        {2, 20, 1, 2},                 // fits: one per processor
        {1, 20, 1, 1},
        {8, 20, 1, (room - 1) / 20},   // would outgrow the table: its share
        {64, 20, 1, (room - 1) / 20},
        {8, 0, 1, 8},                  // no slot asks for it
        {8, 20, room, 1},              // given counts fill the table: one each
        {4, 10, room - 40, 4},         // exactly fits
        {4, 10, room - 39, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ESysThreadsPerProcessor(c.processors, c.perProcessorSlots, c.given), c.want)
            << c.processors << " processors, " << c.perProcessorSlots << " slots, " << c.given;
}

TEST(ESysConfig, SlotTable) {
    EXPECT_STREQ(ESysSlotName(2), "normalPriorityESys");
    EXPECT_STREQ(ESysSlotName(8), "InstrIOAboveNormalPriorityEsys");
    EXPECT_EQ(ESysSlotKey(0), nullptr);
    ConstPStr key = ESysSlotKey(3);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(key + 1), key[0]), "ESys.High");
    for (int32 system = 1; system < kNumESystems; system++)
        for (int32 p = 0; p < kNumESysPriorities; p++) {
            // A slot number is its system's first slot plus the priority, and ESysSystem and
            // ESysPriority undo that sum. Slot 8, for example, is system 2 with priority 2, as
            // that system starts at slot 6.
            int32 slot = gESysFirstSlot[system] + p;
            EXPECT_EQ(ESysSystem(slot), system);
            EXPECT_EQ(ESysPriority(slot), p);
            EXPECT_EQ(ESysDefaultThreads(slot), p == 0 ? 0 : -1);
        }
}

// ---- The engine without threads ----

class UnthreadedEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ThEventCreate(&fWake, "wake", 0), mgNoErr);
        // The hook below is a lambda without captures, which cannot reach a member of the fixture,
        // so the event is passed through a static.
        sWake = fWake;
        EngineHooks hooks{};
        hooks.uiWakeUpEvent = [] { return sWake; };
        // The hooks have to be in place before InitExec, which takes the wake-up event from them
        // as the queue's qeAvail.
        fSaved = EngineSetHooks(hooks);
        ASSERT_EQ(InitExec(), mgNoErr);
    }
    void TearDown() override {
        // The engine is stopped while its hooks and the event still exist; only then are the old
        // hooks put back and the event destroyed.
        FinishExec();
        EngineRestoreHooks(fSaved);
        // Still a live event: the engine forgot it without destroying it.
        EXPECT_EQ(ThEventDestroy(fWake), mgNoErr);
    }
    // As a member it is set up before SetUp runs and lasts until after TearDown, so it covers both
    // the start and the stop. The count of 4 must have no effect, because StdNParallel 0 turns
    // threading off.
    ScopedPreferences fPrefs{"*ESys.StdNParallel: 0\n*ESys.Normal: 4\n"};
    ThEvent fWake = nullptr;
    static inline ThEvent sWake = nullptr;
    EngineHooks fSaved{};
};

TEST_F(UnthreadedEngine, OneContextServesEverySlot) {
    EXPECT_EQ(gThreadedApp, 0);
    EXPECT_EQ(gNTotalExecSystems, 1);
    EXPECT_EQ(gNEContexts, 1);
    EXPECT_EQ(gNECsCreated, 1);
    EXPECT_EQ(gExecInited, 1);
    // With a single context neither the engine-wide lock nor the queue's own lock is created, but
    // the two mutexes checked next are made in either mode.
    EXPECT_EQ(gExecSystemRights, nullptr);
    EXPECT_NE(gGPIBMutex, nullptr);
    EXPECT_NE(gCleanTblMutex, nullptr);
    EXPECT_EQ(gRQ[0].qRights, nullptr);
    EXPECT_EQ(gRQ[0].qeAvail, fWake);
    EXPECT_EQ(gRQ[0].nContexts, 1);
    EXPECT_EQ(gRQ[0].firstEC, gEC);
    for (int32 s = 0; s < kNumESysSlots; s++) {
        EXPECT_EQ(gRealESysIdx[s], 0);
        EXPECT_EQ(gESysRQs[s], &gRQ[0]);
        EXPECT_EQ(gESysECs[s], &gEC[0]);
    }
    for (int32 p = 0; p < kNumESysPriorities; p++)
        for (int32 s = 0; s < kNumESystems; s++) EXPECT_EQ(gESysByPriority[p][s], 0);
    const EC &ui = gEC[0];
    EXPECT_EQ(ui.magic, kMagicECTX);
    EXPECT_EQ(ui.slot, 0);
    EXPECT_EQ(ui.threadPriority, kThPriNormal);
    EXPECT_EQ(ui.keepRunning, 1);
    // Context 0 adopts the thread that called InitExec instead of starting one.
    EXPECT_EQ(ui.thread, ThThreadGetId());
    // A single context polls the tick thread's own countdown word.
    EXPECT_EQ(ui.yieldWordPtr, reinterpret_cast<int32 *>(&gAA.load()->countdown));
    EXPECT_EQ(gQBInternals[1], reinterpret_cast<intptr_t>(&gRQ));
    EXPECT_EQ(gQBInternals[2], reinterpret_cast<intptr_t>(&gEC));

    // Any thread finds the one context.
    EC *seen = nullptr;
    std::thread([&] { seen = GetCurrentEC(); }).join();
    EXPECT_EQ(seen, gEC);
    EXPECT_EQ(GetPreferredEC(gEC, 12), gEC);
}

TEST_F(UnthreadedEngine, ElementsReachTheQueueOfTheirSlot) {
    TestDataSpace t(kVIKindStandard, 3);
    DataSpace *ds = t.ds();
    QE *qe = &ds->ownQE;
    EnQRunQ(qe);
    EXPECT_EQ(gRQ[0].mainQ->head, qe);
    // The priority comes from the data space, which was created with 3; EnQRunQ stores it in the
    // element on the way to the queue.
    EXPECT_EQ(qe->qPriority, 3);
    RemRunQ(qe);
    EXPECT_EQ(gRQ[0].mainQ->head, nullptr);
    EnQEClassPrRunQ(0, qe);
    EXPECT_EQ(DeqPrEQ(&gRQ[0], 0, gEC), qe);
    // Slot 17 has no queue of its own here, so the element must turn up on queue 0 like the
    // others.
    EnqPrRunQ(17, qe);
    EXPECT_EQ(DeqPrEQ(&gRQ[0], 0, gEC), qe);
    EXPECT_EQ(GetESystemIndex(2, -1), 0);

    {
        ContinueAfterAssert keepGoing;
        // Slot 26 is one past the last slot, and a data space whose magic is cleared is not
        // accepted either. Both calls assert and must leave the queue empty, which is checked
        // after the block. The magic is put back before t is destroyed.
        EnqPrRunQ(26, qe);
        ds->magic = 0;
        EnQRunQ(qe);
        ds->magic = kMagicDATA;
    }
    EXPECT_EQ(gRQ[0].mainQ->head, nullptr);
}

TEST_F(UnthreadedEngine, WakeUpRestReturnsRestingElementsToEveryQueue) {
    TestDataSpace t(kVIKindStandard, 1, 2 * int32(sizeof(QE)));
    QE *a = t.AddClump(0), *b = t.AddClump(int32(sizeof(QE)));
    // Rest finds the queue to park an element on through the element's ec, so this has to be set
    // first.
    a->ec = b->ec = gEC;
    Rest(a);
    Rest(b);
    // Two elements are resting and the value is 1: it is a flag, not a count.
    EXPECT_EQ(gRQ[0].resting, 1);
    EXPECT_EQ(gRQ[0].mainQ->head, nullptr);
    WakeUpRest();
    EXPECT_EQ(gRQ[0].resting, 0);
    EXPECT_EQ(gRQ[0].restingQ->head, nullptr);
    // The elements come back in the order in which they were put to rest.
    EXPECT_EQ(DeqPrEQ(&gRQ[0], 0, gEC), a);
    EXPECT_EQ(DeqPrEQ(&gRQ[0], 0, gEC), b);
}

TEST_F(UnthreadedEngine, InfoWordOfTheCallersContext) {
    // The first argument selects the operation: 0 reads the word, 1 stores a new value and returns
    // the old one, 2 redirects the word to the caller's memory, 3 returns its current address and
    // 4 returns the internals table. Other values return 0.
    EXPECT_EQ(GetSetQBInfo(1, 41), 0);
    EXPECT_EQ(GetSetQBInfo(1, 42), 41);
    EXPECT_EQ(GetSetQBInfo(0, 0), 42);
    EXPECT_EQ(GetSetQBInfo(3, 0), reinterpret_cast<intptr_t>(&gEC[0].infoWords[1]));
    EXPECT_EQ(GetSetQBInfo(4, 0), reinterpret_cast<intptr_t>(gQBInternals));
    EXPECT_EQ(GetSetQBInfo(5, 0), 0);
    intptr_t mine = 7;
    EXPECT_EQ(GetSetQBInfo(2, reinterpret_cast<intptr_t>(&mine)), 0);
    // After the redirection the exchange goes through the pointer: the old 7 is returned and 8
    // lands in mine. The word must be detached again before mine goes out of scope.
    EXPECT_EQ(GetSetQBInfo(1, 8), 7);
    EXPECT_EQ(mine, 8);
    // Set to none, the word reads as 0 instead of being followed.
    GetSetQBInfo(2, 0);
    EXPECT_EQ(GetSetQBInfo(0, 0), 0);
    EXPECT_EQ(GetSetQBInfo(1, 9), 0);
    EXPECT_EQ(GetSetQBInfo(3, 0), 0);
}

TEST(Engine, FinishWithoutStartAndTwiceIsHarmless) {
    FinishExec();
    FinishExec();
    EXPECT_EQ(gRQ, nullptr);
    EXPECT_EQ(gEC, nullptr);
    // The lookups must cope with an engine that does not exist, because they can be called before
    // a start or after a stop.
    EXPECT_EQ(GetCurrentEC(), nullptr);
    EXPECT_EQ(GetSetQBInfo(0, 0), 0);
}

// ---- The engine with worker threads ----

TEST(Engine, WorkersServeTheirSlotsSleepWhenIdleAndStopAtFinish) {
    const int32 before = TaskCount();
    // The second round shows that FinishExec leaves nothing behind that would hinder or alter
    // another start.
    for (int32 round = 0; round < 2; round++) {
        SCOPED_TRACE(round == 0 ? "first start" : "second start");
        ScopedPreferences prefs(SlotPrefs({{1, 1}, {2, 2}, {7, 1}, {13, 1}}));
        ASSERT_EQ(InitExec(), mgNoErr);
        EXPECT_EQ(gThreadedApp, 1);
        // Five queues for slots 0, 1, 2, 7 and 13; six contexts because slot 2 has two threads.
        EXPECT_EQ(gNTotalExecSystems, 5);
        EXPECT_EQ(gNEContexts, 6);
        EXPECT_EQ(gNECsCreated, 6);
        EXPECT_NE(gExecSystemRights, nullptr);

        // Contexts in slot order, a slot's contexts adjacent.
        const int32 slotOf[] = {0, 1, 2, 2, 7, 13};
        const int32 queueOf[] = {0, 1, 2, 2, 3, 4};
        for (int32 i = 0; i < 6; i++) {
            const EC &ec = gEC[i];
            EXPECT_EQ(ec.slot, slotOf[i]) << i;
            EXPECT_EQ(ec.runQueue, &gRQ[queueOf[i]]) << i;
            EXPECT_EQ(ec.system, ESysSystem(slotOf[i])) << i;
            // The user-interface context runs at priority 1, which is not derived from its slot as
            // it is for the workers.
            EXPECT_EQ(ec.threadPriority, i == 0 ? 1 : ESysPriority(slotOf[i])) << i;
            // With several contexts each one polls its own word, so a tick can ask one of them to
            // yield without disturbing the rest.
            EXPECT_EQ(ec.yieldWordPtr, &gEC[i].yieldWord) << i;
            EXPECT_NE(ec.thread, nullptr) << i;
            if (i > 0) {
                // The flag is read once, without waiting, so InitExec may return only after every
                // worker has reported that it runs. The read is atomic because the worker threads
                // write the field.
                EXPECT_EQ(std::atomic_ref<int32>(gEC[i].running).load(), 1) << i;
            }
            EXPECT_EQ(gRQ[queueOf[i]].slot, slotOf[i]);
        }
        EXPECT_EQ(gRQ[2].nContexts, 2);
        EXPECT_EQ(gRQ[2].firstEC, &gEC[2]);
        // Contexts that serve the same queue share an occurrence group; contexts of different
        // queues do not.
        EXPECT_EQ(gEC[2].occGroup, gEC[3].occGroup);
        EXPECT_NE(gEC[2].occGroup, gEC[4].occGroup);
        EXPECT_NE(gRQ[2].qRights, nullptr);
        EXPECT_NE(gRQ[2].qeAvail, nullptr);

        // Resolved tables: slot 8 falls back to 7, 12 (empty) to 2, 14 to 13,
        // 15 to 14 and on to 13; the user-interface system is always slot 0.
        const std::pair<int32, int32> real[] = {{0, 0},  {1, 1},  {2, 2},  {3, 2},  {6, 7},
                                                {8, 7},  {12, 2}, {11, 2}, {14, 13}, {15, 13},
                                                {17, 2}, {25, 2}};
        for (auto [s, r] : real) {
            EXPECT_EQ(gRealESysIdx[s], r) << s;
            EXPECT_EQ(gESysECs[s]->slot, r) << s;
            EXPECT_EQ(gESysRQs[s]->slot, r) << s;
        }
        // For a slot with several contexts the table names the first of them.
        EXPECT_EQ(gESysECs[2], &gEC[2]);
        // The table is indexed by priority first and by system second.
        EXPECT_EQ(gESysByPriority[0][1], 1);
        EXPECT_EQ(gESysByPriority[2][3], 13);
        EXPECT_EQ(gESysByPriority[4][2], 7);
        EXPECT_EQ(gESysByPriority[3][0], 0);
        // System -1 means the standard system, so priority 1 leads to slot 2.
        EXPECT_EQ(GetESystemIndex(1, -1), 2);
        // A subroutine's 5 is served by the row of 4, a priority below 0 by
        // the row of 0.
        EXPECT_EQ(GetESystemIndex(kSubroutinePriority, 2), gESysByPriority[4][2]);
        EXPECT_EQ(GetESystemIndex(kSubroutinePriority, -1), gESysByPriority[4][1]);
        EXPECT_EQ(GetESystemIndex(-1, 3), gESysByPriority[0][3]);

        EXPECT_EQ(GetCurrentEC(), &gEC[0]);
        // Starts as a valid pointer so that the null seen afterwards must have come from the
        // lookup. With workers, a thread that belongs to no context gets null, unlike in the
        // unthreaded engine.
        EC *fromOther = &gEC[1];
        std::thread([&] { fromOther = GetCurrentEC(); }).join();
        EXPECT_EQ(fromOther, nullptr);
        // A context that already serves the wanted slot is kept, even if it is not the slot's
        // first. Slot 8 is served by slot 7, so there the answer changes to that slot's context,
        // gEC[4].
        EXPECT_EQ(GetPreferredEC(&gEC[3], 2), &gEC[3]);
        EXPECT_EQ(GetPreferredEC(&gEC[3], 8), &gEC[4]);

        // The workers go to sleep on their own time after the start, so the idle state is polled
        // for instead of expected at once.
        EXPECT_TRUE(Eventually([] { return RunnableOtherThreads() == 0; }))
            << "a thread keeps running while the engine is idle";
        FinishExec();
        EXPECT_EQ(gRQ, nullptr);
        EXPECT_EQ(gEC, nullptr);
        EXPECT_EQ(gExecSystemRights, nullptr);
        EXPECT_EQ(gGPIBMutex, nullptr);
        EXPECT_EQ(gQBInternals[1], 0);
        EXPECT_TRUE(Eventually([&] { return TaskCount() == before; }))
            << TaskCount() << " threads, " << before << " before the start";
    }
}

TEST(Engine, MoreThreadsThanTheTableFailCleanlyAndTheNextStartWorks) {
    const int32 before = TaskCount();
    {
        // This many workers cannot fit into the table beside the thread that is already running
        // the test, so the start fails. FinishExec is not called in this block: InitExec has to
        // undo its own partial work, including any threads it started.
        ScopedPreferences prefs(SlotPrefs({{2, kThMaxThreads}}));
        EXPECT_EQ(InitExec(), mgErrMemFull);
        EXPECT_EQ(gRQ, nullptr);
        EXPECT_EQ(gEC, nullptr);
        EXPECT_EQ(gExecInited, 0);
        EXPECT_EQ(gGPIBMutex, nullptr);
        EXPECT_EQ(gExecSystemRights, nullptr);
        EXPECT_TRUE(Eventually([&] { return TaskCount() == before; }));
    }
    ScopedPreferences prefs(SlotPrefs({{2, 1}}));
    ASSERT_EQ(InitExec(), mgNoErr);
    EXPECT_EQ(gNECsCreated, 2);
    FinishExec();
}

TEST(Engine, EveryAllocationFailureOfTheStartIsUndone) {
    ScopedPreferences prefs(SlotPrefs({{2, 1}, {3, 1}}));
    // The list of data spaces being reset outlives the engine: make it first.
    ASSERT_EQ(InitExec(), mgNoErr);
    FinishExec();
    ExpectAllocFailuresHandled(
        "InitExec",
        [](AllocFailureRun &run) {
            // Armed only around InitExec, so that no allocation of the test itself or of
            // FinishExec is made to fail.
            run.Arm();
            MgErr err = InitExec();
            run.Disarm();
            if (err) {
                // A start may get over a failed allocation, so both outcomes are allowed, but
                // nothing in between: either all the globals are cleared or the engine is fully
                // up.
                EXPECT_EQ(gRQ, nullptr);
                EXPECT_EQ(gEC, nullptr);
                EXPECT_EQ(gExecInited, 0);
            } else {
                EXPECT_EQ(gExecInited, 1);
            }
            // Called after a failed start as well, where it must be harmless.
            FinishExec();
            return err;
        },
        mgErrMemFull, OnAllocFailure::mayRecover);
}

// ---- The preferences dialog's record ----

TEST(ESysConfig, RecordOfThePreferencesDialog) {
    // Lines in the form the store writes, so that its rewrites replace them.
    ScopedPreferences prefs(
        "quarbit.ESys.StdNParallel:\t-1\nquarbit.ESys.Normal:\t3\nquarbit.ESys.DAQ.Bgrnd:\t1\n");
    int32 unused[kNumESysSlots];
    // Called for its side effect: it records the StdNParallel value in force, which the factory
    // record reports below. The counts themselves are not used.
    ESysReadThreadCounts(unused);
    // A new zeroed handle does not hold 27 in its first word, which is the mark of a filled
    // record, so the write that follows must ignore it and keep its size.
    UHandle h = DSNewHClr(4);  // unmarked
    ASSERT_NE(h, nullptr);
    auto rec = [&] { return reinterpret_cast<int32 *>(*h); };

    EXPECT_EQ(ConfigExec(h, 2), mgNoErr);  // unmarked: nothing written
    EXPECT_EQ(DSGetHandleSize(h), 4);
    ASSERT_EQ(ConfigExec(h, 0), mgNoErr);
    // The record has 28 words: the mark 27, the 25 slot counts at their slot numbers, StdNParallel
    // at 26 and the processor count at 27. Operation 0 fills in the defaults, 1 the values from
    // the preferences and 2 writes the record back.
    ASSERT_EQ(DSGetHandleSize(h), 28 * 4);
    EXPECT_EQ(rec()[0], 27);
    EXPECT_EQ(rec()[1], 0);
    EXPECT_EQ(rec()[2], -1);
    EXPECT_EQ(rec()[26], -1);  // the value in force: the factory defaults are not
    EXPECT_EQ(rec()[27], ThNumberOfProcessors());

    ASSERT_EQ(ConfigExec(h, 1), mgNoErr);
    EXPECT_EQ(rec()[2], 3);
    EXPECT_EQ(rec()[11], 1);
    // -2 stands for a key that is absent, which keeps it apart from -1 and from an explicit 0.
    EXPECT_EQ(rec()[7], -2);
    EXPECT_EQ(rec()[26], -1);

    // Write: per-slot keys only with StdNParallel -1 and not -2.
    rec()[2] = 5;
    rec()[11] = -2;
    rec()[20] = 0;
    ASSERT_EQ(ConfigExec(h, 2), mgNoErr);
    EXPECT_EQ(gCustomConfigInFile, 1);
    // The store is started again from the file, so the values read next must have reached the file
    // and not just memory.
    ScopedPreferences::Start(prefs.file.c_str());
    ASSERT_EQ(ConfigExec(h, 1), mgNoErr);
    EXPECT_EQ(rec()[2], 5);
    EXPECT_EQ(rec()[11], -2);
    EXPECT_EQ(rec()[20], 0);
    EXPECT_EQ(rec()[26], -1);

    // StdNParallel absent: every per-slot key and the key itself are removed.
    rec()[26] = -2;
    // Word 2 still holds 5 here, yet its key has to go too: the slot words count only when word 26
    // is -1.
    ASSERT_EQ(ConfigExec(h, 2), mgNoErr);
    EXPECT_EQ(gCustomConfigInFile, 0);
    ScopedPreferences::Start(prefs.file.c_str());
    ASSERT_EQ(ConfigExec(h, 1), mgNoErr);
    for (int32 i = 1; i <= 26; i++) EXPECT_EQ(rec()[i], -2) << i;

    EXPECT_EQ(ConfigExec(nullptr, 0), mgErrArg);
    EXPECT_EQ(ConfigExec(h, 3), mgErrArg);
    DSDisposeHandle(h);
}

TEST(ESysConfig, FactoryRecordWithoutAStdNParallelKey) {
    ScopedPreferences prefs("");
    int32 unused[kNumESysSlots];
    ESysReadThreadCounts(unused);
    UHandle h = DSNewHClr(28 * 4);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(ConfigExec(h, 0), mgNoErr);
    // With empty preferences the factory defaults are in force, so the key is reported as absent,
    // where the test above got -1.
    EXPECT_EQ(reinterpret_cast<int32 *>(*h)[26], -2);
    DSDisposeHandle(h);
}

// ---- Without threads: a small engine laid out by hand ----

// Context 0 on queue 0 (slot 0), contexts 1 and 2 on queue 1 (slot 2), and
// context 3 alone on queue 2 (slot 3); each context counts its own word.
class HandBuiltEngine : public ::testing::Test {
protected:
    void SetUp() override {
        gNEContexts = 4;
        const int32 slots[3] = {0, 2, 3};
        for (int32 i = 0; i < 3; i++) ASSERT_EQ(InitPrEQ(&fRQ[i], "hand", 0, slots[i]), mgNoErr);
        const int32 queueOf[4] = {0, 1, 1, 2};
        for (int32 i = 0; i < 4; i++) {
            InitEC(&fEC[i], &fRQ[queueOf[i]], slots[queueOf[i]], 1);
            // A group in which no handler is queued, so that pending occurrences do not add to the
            // countdowns unless a test sets a group of its own.
            fEC[i].occGroup = kThMaxThreads - 1;
        }
        gRQ = fRQ;
        gEC = fEC;
        gNTotalExecSystems = 3;
        gNECsCreated = 4;
        gThreadedApp = 0;
        // Set last here and cleared first in TearDown, because ExecTickProc does nothing while it
        // is 0 and so never meets a half-built layout.
        gExecInited = 1;
    }
    void TearDown() override {
        gExecInited = 0;
        gResetInProgress = 0;
        gRQ = nullptr;
        gEC = nullptr;
        gNECsCreated = 0;
        // The queues are disposed of only after the globals have stopped pointing at them.
        for (PrEQ &q : fRQ) DisposePrEQ(&q);
    }
    void SetWords(int32 a, int32 b, int32 c, int32 d) {
        fEC[0].yieldWord = a;
        fEC[1].yieldWord = b;
        fEC[2].yieldWord = c;
        fEC[3].yieldWord = d;
    }
    std::vector<int32> Words() const {
        return {fEC[0].yieldWord, fEC[1].yieldWord, fEC[2].yieldWord, fEC[3].yieldWord};
    }
    PrEQ fRQ[3]{};
    EC fEC[4]{};
};

TEST_F(HandBuiltEngine, TickCountsDownOnlyWhereWorkWaits) {
    TestDataSpace t;
    QE *waiting = t.AddClump(0);

    // Context 0 counts down on every tick, work or not; the others need a reason. Context 3 starts
    // at 0 to show that it does not go below.
    SetWords(3, 3, 3, 0);
    ExecTickProc();
    EXPECT_EQ(Words(), (std::vector<int32>{2, 3, 3, 0})) << "only the user-interface context";

    EnqPrEQ(&fRQ[1], waiting);  // work waits for the threads of slot 2
    ExecTickProc();
    EXPECT_EQ(Words(), (std::vector<int32>{1, 2, 2, 0}));
    fEC[2].outerCaller = waiting;  // inside a subroutine-priority call: not asked
    ExecTickProc();
    EXPECT_EQ(Words(), (std::vector<int32>{0, 1, 2, 0}));
    ExecTickProc();
    EXPECT_EQ(Words(), (std::vector<int32>{0, 0, 2, 0})) << "a word at 0 stays there";
    fEC[2].outerCaller = nullptr;
    // The element has to leave queue 1 before it is put to rest on another queue.
    ASSERT_EQ(RemPrEQ(&fRQ[1], waiting), 1);

    // A resting element is waiting work too.
    waiting->ec = &fEC[3];
    Rest(waiting);
    SetWords(2, 2, 2, 2);
    ExecTickProc();
    // The element rests on the queue of context 3, so words 0 and 3 drop while the two contexts of
    // queue 1 keep their 2.
    EXPECT_EQ(Words(), (std::vector<int32>{1, 2, 2, 1}));
    WakeUpRest();
    // Taken out again so that no queue has work and the reset alone explains the next countdown.
    ASSERT_EQ(RemPrEQ(&fRQ[2], waiting), 1);

    // While a reset runs every context yields.
    gResetInProgress = 1;
    ExecTickProc();
    EXPECT_EQ(Words(), (std::vector<int32>{0, 1, 1, 0}));
    gResetInProgress = 0;

    // Nothing before the engine is up.
    gExecInited = 0;
    SetWords(2, 2, 2, 2);
    ExecTickProc();
    EXPECT_EQ(Words(), (std::vector<int32>{2, 2, 2, 2}));
}

TEST_F(HandBuiltEngine, TickCountsDownAWorkerWhoseGroupHasHandlersQueued) {
    int32 me = ThThreadGetIndex(nullptr);
    // Puts the calling thread into a group under its own index; with context 3 in the same group,
    // the handler queued by Occur counts as work for that context.
    ASSERT_EQ(SetOccThreadGroup(me, me), mgNoErr);
    fEC[3].occGroup = me;
    Occurrence occ = AllocOccur();
    ASSERT_NE(occ, 0u);
    int32 calls = 0;
    OccurHdlr oh = AllocOccurHdlr(occ, [](void *arg) { ++*static_cast<int32 *>(arg); }, &calls);
    ASSERT_NE(oh, 0u);
    ASSERT_EQ(OnOccurrence(oh, 1), mgNoErr);
    ASSERT_EQ(Occur(occ), mgNoErr);

    SetWords(0, 2, 2, 2);
    ExecTickProc();
    EXPECT_EQ(Words(), (std::vector<int32>{0, 2, 2, 1}));
    // Runs the queued handler on this thread. The group is then empty, and the next tick leaves
    // word 3 alone.
    ChkOccurrences();
    EXPECT_EQ(calls, 1);
    ExecTickProc();
    EXPECT_EQ(Words(), (std::vector<int32>{0, 2, 2, 1}));
    DeallocOccurHdlr(oh);
    DeallocOccur(occ);
}

TEST_F(HandBuiltEngine, WaitExecutionCompletedWaitsForOtherContextsOnly) {
    TestDataSpace t, other;
    QE *qe = t.AddClump(0);
    // The caller's own context (context 0 unthreaded) and another data space
    // do not make it wait.
    fEC[0].current = qe;
    fEC[1].current = other.AddClump(0);
    WaitExecutionCompleted(t.dsh);

    std::atomic<bool> cleared{false};
    // Set before the thread starts, so the wait cannot find the context idle too early.
    fEC[2].current = qe;
    std::thread worker([&] {
        // Stored before the context is cleared: once the wait has seen the null pointer, this flag
        // is certain to be visible as true.
        cleared.store(true);
        std::atomic_ref<QE *>(fEC[2].current).store(nullptr);
    });
    WaitExecutionCompleted(t.dsh);
    EXPECT_TRUE(cleared.load());
    worker.join();
}

TEST_F(HandBuiltEngine, RealWaitSleepsOnlyWithoutAContextOrForHardTimeCritical) {
    uint32 now = MilliSecs();
    // Without a context a time already past returns now at once, and a future one sleeps and
    // returns the time of waking. With an ordinary context the call returns 0 without sleeping,
    // even for a wait of 1000 ms.
    EXPECT_EQ(RealWait(nullptr, now - 5, now), now);
    EXPECT_EQ(RealWait(&fEC[1], now + 1000, now), 0u);
    uint32 woke = RealWait(nullptr, now + 2, now);
    // Compared through MillisecCmp because the millisecond counter is a 32-bit value that wraps
    // around.
    EXPECT_GE(MillisecCmp(woke, now + 2), 0);

    int32 saved = gHardWaitTimeCritical;
    gHardWaitTimeCritical = 1;
    fEC[1].threadPriority = kThPriTimeCritical;
    EXPECT_EQ(RealWait(&fEC[1], now - 1, now), now);
    // The setting alone is not enough: context 2 lacks the time-critical priority and still gets 0
    // without a sleep.
    EXPECT_EQ(RealWait(&fEC[2], now + 1000, now), 0u);
    gHardWaitTimeCritical = saved;
}

}  // namespace
