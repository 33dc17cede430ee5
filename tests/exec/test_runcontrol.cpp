// Tests of run control: the events that end a run and report an error stop,
// an abort's removal of an element from a VI's entry lock, the list of data
// spaces whose abort is unwinding, and the commands and priority inheritance
// over stand-in VIs. Whole runs of clump code are in test_run.cpp.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "tests/exec/exectest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// The listed data spaces, front first.
std::vector<UHandle> ResetList() {
    std::vector<UHandle> list;
    const int32 *words = reinterpret_cast<const int32 *>(*gResetDataSpaces);
    const HandleSlot *slots = reinterpret_cast<const HandleSlot *>(words + 1);
    for (int32 i = 0; i < words[0]; i++) list.push_back(slots[i].get());
    return list;
}

// ---- Events ----

TEST(RunEvents, DonePostsTheEndOfTheRun) {
    EventRecorder events;
    TestDataSpace t;
    EXPECT_EQ(Done(t.dsh), 0);
    ASSERT_EQ(gPosted.size(), 1u);
    const PostedEvent &e = gPosted[0];
    EXPECT_EQ(e.window, kRootWindow);
    EXPECT_EQ(e.code, kUEvtDone);
    EXPECT_EQ(e.a[0], reinterpret_cast<intptr_t>(t.dsh));
    for (int32 i = 1; i < 5; i++) EXPECT_EQ(e.a[i], 0);
    EXPECT_EQ(e.unique, 0);
    EXPECT_EQ(e.level, 0);
}

TEST(RunEvents, PostResetCarriesTheCurrentSerial) {
    EventRecorder events;
    TestDataSpace t;
    t.ds()->serial = 41;
    EXPECT_EQ(PostReset(t.ds(), 0x77, 1097, 5), 0);
    t.ds()->serial = 42;
    PostReset(t.ds(), 0x77, 1097, 5);
    ASSERT_EQ(gPosted.size(), 2u);
    const PostedEvent &e = gPosted[0];
    EXPECT_EQ(e.window, kRootWindow);
    EXPECT_EQ(e.code, kUEvtReset);
    const intptr_t args[5] = {reinterpret_cast<intptr_t>(t.dsh), 0x77, 1097, 5, 41};
    for (int32 i = 0; i < 5; i++) EXPECT_EQ(e.a[i], args[i]) << i;
    EXPECT_EQ(e.unique, 1);
    EXPECT_EQ(e.level, 0);
    EXPECT_EQ(gPosted[1].a[4], 42);

    t.ds()->magic = 0;
    EXPECT_TRUE(Asserts([&] { PostReset(t.ds(), 0, 0, 0); }));
    EXPECT_EQ(gPosted.size(), 2u);
}

// ---- Reset list ----

TEST(ResetDataSpaces, MadeEmptyWithRoomAndDisposed) {
    ASSERT_EQ(InitResetDataSpaces(512), mgNoErr);
    ASSERT_NE(gResetDataSpaces, nullptr);
    EXPECT_EQ(*reinterpret_cast<int32 *>(*gResetDataSpaces), 0);
    EXPECT_EQ(AZGetHandleSize(gResetDataSpaces), int32(sizeof(int32) + 512 * sizeof(HandleSlot)));
    DisposeResetDataSpaces();
    EXPECT_EQ(gResetDataSpaces, nullptr);
    DisposeResetDataSpaces();

    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_EQ(InitResetDataSpaces(512), mgErrMemFull);
    MMInjectAllocFailure(0, 0);
    EXPECT_EQ(gResetDataSpaces, nullptr);
}

// ---- Removal from the entry lock ----

// A VI's data space with its entry lock, the run queue of a caller's home
// context and the list of resets.
struct EntryFixture : ::testing::Test {
    TestDataSpace vi, caller{kVIKindStandard, 1, 2 * int32(sizeof(QE))};
    PrEQ home{};
    EC homeEC{};
    int32 runFlags[32] = {};
    int32 savedThreaded = gThreadedApp;

    void SetUp() override {
        gThreadedApp = 1;  // the entry gets its "dsRights"
        ASSERT_EQ(InitResetDataSpaces(1), mgNoErr);
        ASSERT_EQ(InitVIEntry(&entry(), 0, 0), mgNoErr);
        ASSERT_EQ(InitPrEQ(&home, "home", 0, 1), mgNoErr);
        homeEC.magic = kMagicECTX;
        homeEC.runQueue = &home;
    }
    void TearDown() override {
        DisposeVIEntry(&entry());
        DisposePrEQ(&home);
        DisposeResetDataSpaces();
        gThreadedApp = savedThreaded;
    }
    DataSpace *ds() { return vi.ds(); }
    VIEntry &entry() { return vi.ds()->entry; }
    // A clump of the caller that called the VI from the home context.
    QE *CallerClump() {
        QE *qe = caller.AddClump(0);
        qe->homeEC = &homeEC;
        qe->runFlags = runFlags;
        return qe;
    }
};

TEST_F(EntryFixture, WholeResetWithoutAnElementAbortsTheEntryChain) {
    QE *behind = vi.AddClump(0);
    entry().entryQE.clumpNext = behind;
    ds()->serial = 5;
    EXPECT_EQ(RemQEVIEntry(nullptr, &entry()), 1);
    EXPECT_EQ(ds()->hierarchyReset, 1);
    EXPECT_EQ(ds()->serial, 5);
    EXPECT_EQ(entry().entryQE.abortFlag, 1);
    EXPECT_EQ(behind->abortFlag, 1);
    EXPECT_EQ(ds()->ownQE.abortFlag, 0);
    EXPECT_EQ(ResetList(), std::vector<UHandle>{vi.dsh});
}

TEST_F(EntryFixture, WholeResetOfTheOwnerNewSerialAndPendingRetryWaits) {
    struct Case {
        const char *name;
        bool ownQEOwns;  // else a caller's clump owns the entry
        bool proxyCaller;
        int16 retryPending;
    } cases[] = {{"caller owns", false, false, 0},
                 {"top-level run", true, false, 0},
                 {"retry pending", false, false, 1},
                 {"proxy caller", true, true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDataSpace t(c.proxyCaller ? kVIKindProxyCaller : kVIKindStandard);
        ASSERT_EQ(InitVIEntry(&t.ds()->entry, 0, 0), mgNoErr);
        QE *own = &t.ds()->ownQE, *entryQE = &t.ds()->entry.entryQE;
        QE *clump = t.AddClump(0);
        QE *callerClump = caller.AddClump(int32(sizeof(QE)));
        t.ds()->entry.owner = c.ownQEOwns ? own : callerClump;
        t.ds()->retryPending = c.retryPending;
        t.ds()->hierarchyReset = 1;
        t.ds()->serial = 8;
        // A proxy caller resets wholly whatever element is named.
        QE *named = c.proxyCaller ? callerClump : t.ds()->entry.owner;

        EXPECT_EQ(RemQEVIEntry(named, &t.ds()->entry), 1);
        EXPECT_EQ(t.ds()->serial, 9);
        EXPECT_EQ(t.ds()->hierarchyReset, 0);
        EXPECT_EQ(entryQE->waitState, c.retryPending ? kQEWaiting : kQEReady);
        const bool fromOwn = named == own;
        EXPECT_EQ(own->abortFlag, fromOwn ? 1 : 0);
        EXPECT_EQ(clump->abortFlag, fromOwn ? 1 : 0);
        EXPECT_EQ(entryQE->abortFlag, fromOwn ? 0 : 1);
        EXPECT_EQ(ResetList().front(), t.dsh);
        DisposeVIEntry(&t.ds()->entry);
        caller.ds()->ownQE.clumpNext = nullptr;
    }
}

TEST_F(EntryFixture, ResetListTakesEachDataSpaceOnceNewestFirst) {
    TestDataSpace other;
    ASSERT_EQ(InitVIEntry(&other.ds()->entry, 0, 0), mgNoErr);
    EXPECT_EQ(RemQEVIEntry(nullptr, &entry()), 1);
    EXPECT_EQ(RemQEVIEntry(nullptr, &other.ds()->entry), 1);  // beyond the room made
    EXPECT_EQ(RemQEVIEntry(nullptr, &entry()), 1);
    EXPECT_EQ(ResetList(), (std::vector<UHandle>{other.dsh, vi.dsh}));
    DisposeVIEntry(&other.ds()->entry);
}

TEST_F(EntryFixture, OwnElementThatDoesNotOwnTheEntryOnlyAborts) {
    entry().owner = CallerClump();
    ds()->serial = 3;
    EXPECT_EQ(RemQEVIEntry(&ds()->ownQE, &entry()), 0);
    EXPECT_EQ(ds()->ownQE.abortFlag, 1);
    EXPECT_EQ(entry().entryQE.abortFlag, 0);
    EXPECT_EQ(ds()->serial, 3);
    EXPECT_TRUE(ResetList().empty());
}

TEST_F(EntryFixture, WaitingCallerIsHandedBackToItsHomeQueue) {
    TestDataSpace owner;
    entry().owner = &owner.ds()->ownQE;
    QE *waiter = CallerClump();
    waiter->waitState = kQEWaiting;
    runFlags[kRunFlagsCallerWord] =
        int32(kRunFlagHandedBack | kRunFlagWaitingForSubroutine | 0xFFFF);
    EnQUnprotected(entry().waitQ, waiter);

    EXPECT_EQ(RemQEVIEntry(waiter, &entry()), 0);
    EXPECT_EQ(entry().waitQ->head, nullptr);
    EXPECT_EQ(waiter->waitState, kQEReady);
    EXPECT_EQ(uint32(runFlags[kRunFlagsCallerWord]), kRunFlagWaitingForSubroutine | 0xFFFF);
    EXPECT_EQ(home.mainQ->head, waiter);
    EXPECT_EQ(waiter->abortFlag, 0);
    EXPECT_EQ(entry().owner, &owner.ds()->ownQE);
    EXPECT_TRUE(ResetList().empty());
    EXPECT_EQ(RemPrEQ(&home, waiter), 1);

    // An element that is not waiting there is not handed anywhere.
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(RemQEVIEntry(waiter, &entry()), 0); }));
    EXPECT_EQ(home.mainQ->head, nullptr);
}

TEST_F(EntryFixture, BadMagicAssertsAndChangesNothing) {
    QE *qe = CallerClump();
    qe->magic = 0;
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(RemQEVIEntry(qe, &entry()), 0); }));
    entry().magic = 0;
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(RemQEVIEntry(nullptr, &entry()), 0); }));
    entry().magic = kMagicVENT;
    EXPECT_EQ(entry().entryQE.abortFlag, 0);
    EXPECT_TRUE(ResetList().empty());
}

}  // namespace

// ---- Reset list under concurrent aborts ----

// Execution threads list their data spaces at once while the user-interface
// thread walks the list: every data space is listed exactly once, beyond the
// room first made.
TEST(ResetDataSpaces, ConcurrentResetsListEveryDataSpaceOnce) {
    int32 savedThreaded = gThreadedApp;
    gThreadedApp = 1;
    ASSERT_EQ(InitResetDataSpaces(4), mgNoErr);
    constexpr int32 kPerThread = 300;
    std::vector<std::unique_ptr<TestDataSpace>> spaces;
    for (int32 i = 0; i < 2 * kPerThread; i++) {
        spaces.push_back(std::make_unique<TestDataSpace>());
        ASSERT_EQ(InitVIEntry(&spaces.back()->ds()->entry, 0, 0), mgNoErr);
        spaces.back()->ds()->ownQE.abortFlag = 0;
    }
    std::atomic<bool> done{false};
    std::thread walker([&] {
        while (!done.load()) {
            (void)ResetDataSpacesCount();
            (void)ResetDataSpaceAt(0);
        }
    });
    std::vector<std::thread> threads;
    for (int32 t = 0; t < 2; t++)
        threads.emplace_back([&, t] {
            for (int32 i = 0; i < kPerThread; i++)
                RemQEVIEntry(nullptr, &spaces[size_t(t * kPerThread + i)]->ds()->entry);
        });
    for (std::thread &t : threads) t.join();
    done.store(true);
    walker.join();
    std::vector<UHandle> listed = ResetList();
    EXPECT_EQ(listed.size(), size_t(2 * kPerThread));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(std::unique(listed.begin(), listed.end()), listed.end());
    for (auto &s : spaces) DisposeVIEntry(&s->ds()->entry);
    DisposeResetDataSpaces();
    gThreadedApp = savedThreaded;
}

// A listed data space is complete once no element of its chain is aborting;
// waiting elements are set ready on the way. Removal on disposal takes it
// off at once.
TEST(ResetDataSpaces, CompleteWhenNoElementOfTheChainAborts) {
    ASSERT_EQ(InitResetDataSpaces(4), mgNoErr);
    TestDataSpace a, b;
    ASSERT_EQ(InitVIEntry(&a.ds()->entry, 0, 0), mgNoErr);
    ASSERT_EQ(InitVIEntry(&b.ds()->entry, 0, 0), mgNoErr);
    a.ds()->ownQE.abortFlag = 1;
    b.ds()->ownQE.abortFlag = 1;
    RemQEVIEntry(nullptr, &a.ds()->entry);
    RemQEVIEntry(nullptr, &b.ds()->entry);
    EXPECT_FALSE(IsResetComplete());
    b.ds()->ownQE.abortFlag = 0;
    EXPECT_FALSE(IsResetComplete());
    EXPECT_EQ(ResetList(), (std::vector<UHandle>{a.dsh}));
    ResetDSRemove(a.dsh);
    EXPECT_TRUE(IsResetComplete());
    DisposeVIEntry(&a.ds()->entry);
    DisposeVIEntry(&b.ds()->entry);
    DisposeResetDataSpaces();
}

// ---- Commands ----

// The Run command's refusals, by state and panel: nothing starts.
TEST(RunCommands, RunRefusedByStateOrPanel) {
    struct Case {
        int32 state;
        bool panel;
        int32 ctrlErr;
        int32 resumeAllowed;
        MgErr result;
    } cases[] = {
        {kVIStateActive, true, 0, 0, kRunErrCannotRun},
        {kVIStateReserved, true, 0, 0, kRunErrCannotRun},
        {kVIStateActiveReserved, true, 0, 0, kRunErrCannotRun},
        {8, true, 0, 0, kRunErrCannotRun},
        {kVIStateRetrying, true, 0, 0, kRunErrCannotRun},
        {kVIStateActiveReservedSub, true, 0, 0, kRunErrCannotRun},
        {kVIStateIdle, false, 0, 0, kRunErrNoPanel},
        {kVIStateIdle, true, 1, 0, kRunErrControlRange},
        {kVIStateBad, true, 0, 0, kRunErrBadVI},
        {kVIStateSuspended, true, 0, 0, kRunErrCannotRun},
        {kVIStateResuming, true, 0, 1, kRunErrCannotRun},
    };
    int32 runOnlyErrs = 0;
    EngineHooks hooks{};
    static int32 *counter;
    counter = &runOnlyErrs;
    hooks.showVIRunOnlyErrs = [](UHandle) { (*counter)++; };
    EngineHooks saved = EngineSetHooks(hooks);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        TestDataSpace t;
        if (c.panel) {
            ASSERT_NE(TestNewPanelHeap(t.vi), nullptr);
            FPRootObj(GetFPHeap(t.vi))->ctrlRangeErr = c.ctrlErr;
        }
        VISetStateWord(t.vi, uint32(c.state));
        int32 before = runOnlyErrs;
        EXPECT_EQ(DoRunCommand(t.vi, c.resumeAllowed), c.result);
        EXPECT_EQ(VIExecState(t.vi), c.state);
        EXPECT_EQ(runOnlyErrs - before, c.result == kRunErrBadVI ? 1 : 0);
    }
    EngineRestoreHooks(saved);
}

// A VI that cannot start a run: bad (a subVI of it cannot run), not
// executable (loaded without code, or with code not started) or with code
// that left the go slot empty. The Run and Run Continuously commands and Go
// refuse it with the error for a VI that cannot run; nothing changes.
TEST(RunCommands, AVIThatCannotStartARunIsRefused) {
    struct Case {
        const char *what;
        int32 state;
        uint32 flags;
        bool go;
    } cases[] = {
        {"bad", kVIStateBad, kVIFlagSubVIBad, true},
        {"not executable", kVIStateIdle, kVIFlagNotExecutable, true},
        {"no go procedure", kVIStateIdle, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestDataSpace t;
        ASSERT_NE(TestNewPanelHeap(t.vi), nullptr);
        VISetFlags(t.vi, VIGetFlags(t.vi) | c.flags);
        VISetStateWord(t.vi, uint32(c.state));
        if (c.go) t.ds()->procs.go = NormalVIGoProc;
        EXPECT_EQ(DoRunCommand(t.vi, 0), kRunErrBadVI);
        DoFreeRunCommand(t.vi);
        EXPECT_EQ(VIGetExecFlags(t.vi) & kVIExecRunContinuously, 0u);
        EXPECT_EQ(Go(t.dsh), kRunErrBadVI);
        EXPECT_EQ(VIExecState(t.vi), c.state) << "no run started";
    }
}

// A subVI called by VIs of priorities 1 and 3 runs at 3; when the second
// caller drops to 1 the subVI follows at its next adjustment, and so does
// the subVI's own subVI.
TEST(RunCommands, PriorityInheritedFromTheHighestCaller) {
    ScopedPreferences prefs("*ESys.StdNParallel: 0\n");
    ASSERT_EQ(InitExec(), mgNoErr);
    TestDataSpace low(kVIKindStandard, 1), high(kVIKindStandard, 3), sub(kVIKindStandard, 0),
        leaf(kVIKindStandard, 0);
    ASSERT_EQ(TestAddSubVI(low.vi, sub.vi), mgNoErr);
    ASSERT_EQ(TestAddSubVI(high.vi, sub.vi), mgNoErr);
    ASSERT_EQ(TestAddSubVI(sub.vi, leaf.vi), mgNoErr);
    AdjustPriority(low.vi);
    AdjustPriority(high.vi);
    EXPECT_EQ(sub.ds()->effPriority, 3);
    EXPECT_EQ(sub.ds()->priority, 0);
    EXPECT_EQ(leaf.ds()->effPriority, 3);
    EXPECT_EQ(sub.ds()->resolvedSlot, GetESystemIndex(3, -1));
    EXPECT_EQ(sub.ds()->byPriority, gESysByPriority[3]);

    VISetPriority(high.vi, 1);
    AdjustPriority(high.vi);
    EXPECT_EQ(high.ds()->effPriority, 1);
    EXPECT_EQ(sub.ds()->effPriority, 1);
    EXPECT_EQ(leaf.ds()->effPriority, 1);
    EXPECT_EQ(sub.ds()->resolvedSlot, GetESystemIndex(1, -1));
    FinishExec();
}

// A subroutine-priority VI keeps its 5 through the adjustment, and so do
// the subroutines it calls; their slots come from the row of 4.
TEST(RunCommands, ASubroutineKeepsItsPriorityAndRunsInTheRowOf4) {
    ScopedPreferences prefs("*ESys.StdNParallel: 0\n");
    ASSERT_EQ(InitExec(), mgNoErr);
    TestDataSpace caller(kVIKindStandard, 1), subr(kVIKindStandard, kSubroutinePriority),
        inner(kVIKindStandard, kSubroutinePriority);
    ASSERT_EQ(TestAddSubVI(caller.vi, subr.vi), mgNoErr);
    ASSERT_EQ(TestAddSubVI(subr.vi, inner.vi), mgNoErr);
    subr.ds()->priority = subr.ds()->effPriority = 0;
    inner.ds()->priority = inner.ds()->effPriority = 0;
    AdjustPriority(caller.vi);
    for (TestDataSpace *t : {&subr, &inner}) {
        EXPECT_EQ(t->ds()->priority, kSubroutinePriority);
        EXPECT_EQ(t->ds()->effPriority, kSubroutinePriority);
        EXPECT_EQ(t->ds()->byPriority, gESysByPriority[kNumESysPriorities - 1]);
        EXPECT_EQ(t->ds()->resolvedSlot, GetESystemIndex(kNumESysPriorities - 1, -1));
    }
    EXPECT_EQ(caller.ds()->effPriority, 1);
    FinishExec();
}

// Reservation counts per running hierarchy: a subVI shared by two running
// callers is reserved twice and its own subVIs once; it goes idle with the
// last release.
TEST(RunCommands, ReserveCountsHierarchiesAndReleasesAtTheLast) {
    TestDataSpace sub, leaf;
    ASSERT_EQ(TestAddSubVI(sub.vi, leaf.vi), mgNoErr);
    Reserve(sub.vi);
    Reserve(sub.vi);
    EXPECT_EQ(VIGetReserveCount(sub.vi), 2);
    EXPECT_EQ(VIGetReserveCount(leaf.vi), 1);
    EXPECT_EQ(VIExecState(sub.vi), kVIStateReserved);
    Unreserve(sub.vi);
    EXPECT_EQ(VIExecState(sub.vi), kVIStateReserved);
    EXPECT_EQ(VIGetReserveCount(leaf.vi), 1);
    Unreserve(sub.vi);
    EXPECT_EQ(VIExecState(sub.vi), kVIStateIdle);
    EXPECT_EQ(VIExecState(leaf.vi), kVIStateIdle);
    EXPECT_EQ(VIGetReserveCount(leaf.vi), 0);
}

// An error stop is shown as the top-level VI's message; a cancellation is
// not; a proxy caller forwards it to the VI server.
TEST(RunCommands, ErrorStopMessage) {
    static int32 dialogs, forwarded;
    static std::string message;
    dialogs = forwarded = 0;
    EngineHooks hooks{};
    hooks.errDialog = [](MgErr, ConstPStr m) {
        dialogs++;
        message.assign(reinterpret_cast<const char *>(m + 1), m[0]);
    };
    hooks.pxCallerErrorNotify = [](UHandle, UHandle, MgErr) { forwarded++; };
    EngineHooks saved = EngineSetHooks(hooks);
    TestDataSpace top, proxy(kVIKindProxyCaller);
    UHandle subVI = TestNewVIRecord(kVIKindStandard, reinterpret_cast<ConstPStr>("\003sub"));
    VIErrorNotify(top.vi, top.dsh, subVI, -7, mgErrFileIO);
    EXPECT_EQ(message, "VI \"test\" was stopped at control  0x7 of subVI \"sub\"");
    VIErrorNotify(top.vi, top.dsh, subVI, 7, mgErrCancelled);
    VIErrorNotify(proxy.vi, proxy.dsh, subVI, 7, mgErrFileIO);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(forwarded, 1);
    TestDisposeVIRecord(subVI);
    EngineRestoreHooks(saved);
}
