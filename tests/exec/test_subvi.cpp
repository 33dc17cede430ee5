// Tests of subVI entry and exit: callers of a non-reentrant subVI with
// real clump code run by Exec (tests/exec/clumps/subvi_callers.c); the entry
// lock's decisions (in place or sent away, waiters by priority, aborting
// callers) on a slot layout where each slot has a queue of its own; the
// busy flag of subroutine-priority VIs; the panel work around a call and its
// user events; and the running state a VI shows.
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "exec/codeblock.h"
#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "exec/subvi.h"
#include "exec/runstate.h"
#include "tests/exec/exectest.h"
#include "tests/exec/fakeslots.h"
#include "types/datamgr.h"
#include "types/tdtable.h"

QB_PLATFORM_TESTS(complete);
QB_RECORD_ENGINE_CALLS();

namespace {

// ---- Recorded user events and shell services ----

std::vector<std::pair<MgErr, std::string>> gAlerts;
std::vector<std::string> gShellCalls;
MgErr gLogResult = mgNoErr;

// Records in gPosted the user events, all of which go to the root window.
intptr_t RecordRootEvent(intptr_t window, int32 code, intptr_t a1, intptr_t a2, intptr_t a3,
                         intptr_t a4, intptr_t a5, int32 unique, int32 level) {
    EXPECT_EQ(window, kRootWindow);
    return RecordEvent(window, code, a1, a2, a3, a4, a5, unique, level);
}
void RecordAlert(MgErr code, ConstPStr text) {
    gAlerts.emplace_back(code, text ? std::string(reinterpret_cast<const char *>(text + 1), text[0])
                                    : std::string());
}
MgErr RecordLog(UHandle, int32) {
    gShellCalls.push_back("log");
    return gLogResult;
}
void RecordPrint(UHandle) { gShellCalls.push_back("print"); }
bool NoEvent() { return false; }

// Records the user events and the shell services asked for in its scope.
struct ShellRecorder {
    EngineHooks saved;
    ShellRecorder() {
        gPosted.clear();
        gAlerts.clear();
        gShellCalls.clear();
        gLogResult = mgNoErr;
        ClearServiceCalls();
        EngineHooks hooks{};
        hooks.postUserEvent = RecordRootEvent;
        hooks.errDialog = RecordAlert;
        hooks.viDataLog = RecordLog;
        hooks.viDataPrint = RecordPrint;
        hooks.eventAvail = NoEvent;
        saved = EngineSetHooks(hooks);
    }
    ~ShellRecorder() { EngineRestoreHooks(saved); }
};

// ---- Callers and a subVI with real clump code ----

// The data behind the header, as subvi_callers.c lays it out.
struct CallerData {
    int32 role;
    int32 pad;
    QE a, b;
    QE *table[2];
    DataSpace *sub;
    int32 nLog;
    int32 log[32];
};
static_assert(offsetof(CallerData, a) == 8 && offsetof(CallerData, table) == 8 + 2 * sizeof(QE) &&
              offsetof(CallerData, log) == offsetof(CallerData, nLog) + 4);

constexpr int32 kVIEntranceSlot = 768;
constexpr int32 kVIExitSlot = 771;

class SubVIClumps : public ::testing::Test {
protected:
    void SetUp() override {
        fTable.SetClumpInit();
        fTable.Set(kVIEntranceSlot, VIEntrance);
        fTable.Set(kVIExitSlot, VIExit);

        fCode = ReadClumpCode(QB_SUBVI_CODE);
        ASSERT_NE(fCode, nullptr);

        // Only the user-interface context: every slot is served by it.
        ScopedPreferences prefs("*ESys.StdNParallel: 0\n");
        ASSERT_EQ(InitExec(), mgNoErr);
        fEngineUp = true;
        gExecSlice = 1000;
    }
    void TearDown() override {
        if (fEngineUp) FinishExec();
        DisposeClumpCode(fCode);
    }
    // Loads the block into a data space in the given role.
    void Load(TestDataSpace &t, int32 role) {
        Data(t)->role = role;
        if (role == 0) {
            t.AddClump(offsetof(CallerData, a));
            t.AddClump(offsetof(CallerData, b));
        }
        ASSERT_EQ(InitCode(fCode, t.dsh), mgNoErr);
        ASSERT_EQ(VIGetFlags(t.vi) & kVIFlagNotExecutable, 0u) << "the patch list failed";
        CodeInitCodePtrsMsg(t.dsh);
    }
    static CallerData *Data(TestDataSpace &t) {
        return reinterpret_cast<CallerData *>(*t.dsh + sizeof(DataSpace));
    }

    TestRTTable fTable;
    bool fEngineUp = false;
    UHandle fCode = nullptr;
};

// The first caller enters and runs the subVI in place; the subVI yields, the
// second caller finds it owned and waits in the entry's queue; the first
// caller's exit hands the subVI to the second, whose call runs on the entry
// element while the first continues; the second's exit frees the entry.
TEST_F(SubVIClumps, SecondCallerOfANonReentrantSubVIWaitsThenRuns) {
    ShellRecorder shell;
    TestDataSpace caller(kVIKindStandard, 1, int32(sizeof(CallerData)));
    TestDataSpace sub(kVIKindStandard, 1, int32(sizeof(CallerData)));
    ASSERT_EQ(InitVIEntry(&sub.ds()->entry, 0, 0), mgNoErr);
    Load(caller, 0);
    Load(sub, 1);
    Data(caller)->sub = sub.ds();
    ASSERT_NE(sub.ds()->entryResume, 0u);

    CallerData *c = Data(caller);
    EnqPrEQ(gESysRQs[0], &c->a);
    EnqPrEQ(gESysRQs[0], &c->b);
    EXPECT_EQ(Exec(&gEC[0]), 0);

    const std::vector<int32> expected = {
        101,  // A enters: in place
        200,  // the subVI starts for A and yields
        110,  // B finds it owned: waits
        300,  // the subVI resumes for A and leaves
        400,  // A continues; B now owns the subVI, its run queued on the entry element
        210,  // the subVI starts for B
        500,  // A after its call
        310,  // the subVI resumes for B and leaves
        410,  // B continues
        510,  // B after its call
    };
    CallerData *log = Data(sub);
    ASSERT_LE(log->nLog, 32);
    EXPECT_EQ(std::vector<int32>(log->log, log->log + log->nLog), expected);
    VIEntry &entry = sub.ds()->entry;
    EXPECT_EQ(entry.owner, nullptr);
    EXPECT_EQ(entry.waitQ->head, nullptr);
    EXPECT_EQ(entry.entryQE.waitState, kQEReady);
    EXPECT_EQ(sub.ds()->inUse, 0);
    EXPECT_EQ(sub.ds()->serial, 2);  // one per exit
    EXPECT_EQ(gEC[0].current, nullptr);
    EXPECT_TRUE(gPosted.empty());  // no panel window: no running state shown
    DisposeVIEntry(&entry);
}

// ---- The entry lock's decisions ----

constexpr int32 kNormalSlot = 2;
constexpr int32 kHighSlot = 4;  // standard system, high priority
constexpr int32 kInstrNormalSlot = 7;

// A subVI with its entry lock and three caller clumps, each the own element
// of a data space of its own, with its own run-flags record.
struct EntryFixture : ::testing::Test {
    FakeSlots slots;
    TestDataSpace sub;
    TestDataSpace callers[3];
    int32 runFlags[3][32] = {};
    int32 savedThreaded = gThreadedApp;

    void SetUp() override {
        gThreadedApp = 1;  // the entry gets its "dsRights"
        ASSERT_EQ(InitVIEntry(&entry(), 0, 0), mgNoErr);
        sub.ds()->entryResume = 0x5AB;
        for (int32 i = 0; i < 3; i++) {
            QE *qe = Caller(i);
            qe->runFlags = runFlags[i];
            qe->ec = &slots.ec[kNormalSlot];
            qe->qPriority = callers[i].ds()->effPriority;
            qe->clumpNumber = i;
        }
    }
    void TearDown() override {
        DisposeVIEntry(&entry());
        gThreadedApp = savedThreaded;
    }
    VIEntry &entry() { return sub.ds()->entry; }
    QE *EntryQE() { return &entry().entryQE; }
    QE *Caller(int32 i) { return &callers[i].ds()->ownQE; }
    void SetPriority(int32 i, int16 p) {
        callers[i].ds()->effPriority = p;
        Caller(i)->qPriority = p;
    }
    std::vector<QE *> Waiting() {
        std::vector<QE *> v;
        for (QE *e = entry().waitQ->head; e; e = e->link) v.push_back(e);
        return v;
    }
};

TEST_F(EntryFixture, RunsInPlaceOrIsSentAwayByPriorityAndSystem) {
    struct Case {
        const char *name;
        int32 callerSlot;
        int16 subPriority;
        int32 subSystem;  // -1 none
        int32 resolvedSlot;
        int32 result;
        int32 sentTo;     // the slot the entry element is queued on, or -1
    } cases[] = {
        {"normal caller, high subVI: sent away", kNormalSlot, 3, -1, 0, 0, 4},
        {"high caller, normal subVI: in place", kHighSlot, 1, -1, 0, 1, -1},
        {"equal priorities: in place", kNormalSlot, 1, -1, 0, 1, -1},
        {"preferred system elsewhere: sent there", kNormalSlot, 1, 2, kInstrNormalSlot, 0,
         kInstrNormalSlot},
        {"preferred system here: in place", kInstrNormalSlot, 1, 2, kInstrNormalSlot, 1, -1},
        {"user-interface caller, higher subVI: to the user-interface queue", 0, 2, -1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EC *ec = &slots.ec[c.callerSlot];
        ec->current = Caller(0);
        QE *caller = Caller(0);
        caller->ec = ec;
        runFlags[0][kRunFlagsCallerWord] = int32(kRunFlagWaitingForSubroutine | 0x12);
        sub.ds()->effPriority = c.subPriority;
        sub.ds()->prefExecSystem = c.subSystem;
        sub.ds()->resolvedSlot = c.resolvedSlot;

        EXPECT_EQ(VIEntrance(caller, &entry()), c.result);
        EXPECT_EQ(entry().owner, caller);
        EXPECT_EQ(sub.ds()->inUse, 1);
        EXPECT_EQ(caller->homeEC, ec);
        EXPECT_EQ(runFlags[0][kRunFlagsCallerWord], 0x12);
        if (c.result == 1) {
            EXPECT_EQ(ec->current, EntryQE());
            EXPECT_EQ(EntryQE()->ec, ec);
            EXPECT_EQ(slots.SlotHolding(EntryQE()), -1);
        } else {
            EXPECT_EQ(ec->current, caller);
            EXPECT_EQ(slots.SlotHolding(EntryQE()), c.sentTo);
            EXPECT_EQ(EntryQE()->resume, 0x5ABu);
            EXPECT_EQ(EntryQE()->runPhase, 2);
            EXPECT_EQ(EntryQE()->ds, sub.ds());
            slots.RunOn(EntryQE(), c.sentTo);
        }
        // Its exit gives the caller back on the context that ran the subVI.
        EXPECT_EQ(VIExit(&entry()), caller);
        EXPECT_EQ(caller->ec, EntryQE()->ec);
        EXPECT_EQ(EntryQE()->ec->current, caller);
        EXPECT_EQ(entry().owner, nullptr);
        EXPECT_EQ(sub.ds()->inUse, 0);
    }
}

// Two callers of priorities 1 and 3 wait while a third of priority 1 is
// inside: the priority-3 caller gets the subVI, the returning caller goes
// home and the subVI runs again at once for the waiter. Then the priority-1
// waiter's turn comes behind the priority-3 caller, which continues.
TEST_F(EntryFixture, WaitersAtOneAndThreeTheThreeFirst) {
    SetPriority(0, 1);
    SetPriority(1, 1);
    SetPriority(2, 3);
    sub.ds()->effPriority = 1;
    EC *ec = &slots.ec[kNormalSlot];
    for (int32 i = 0; i < 3; i++) callers[i].ds()->prefExecSystem = 1;
    Caller(1)->ec = &slots.ec[kHighSlot];  // calls from another queue
    ASSERT_EQ(VIEntrance(Caller(0), &entry()), 1);
    EXPECT_EQ(VIEntrance(Caller(1), &entry()), 0);
    EXPECT_EQ(VIEntrance(Caller(2), &entry()), 0);
    EXPECT_EQ(Waiting(), (std::vector<QE *>{Caller(2), Caller(1)}));
    EXPECT_EQ(Caller(1)->homeEC, &slots.ec[kHighSlot]);

    // Caller 0 returns: in place would be possible, but the waiter outranks it.
    EXPECT_EQ(VIExit(&entry()), kVIExitRunAgain);
    EXPECT_EQ(entry().owner, Caller(2));
    EXPECT_EQ(EntryQE()->waitState, 1);
    EXPECT_EQ(slots.SlotHolding(Caller(0)), kNormalSlot);
    EXPECT_EQ(ec->current, EntryQE());
    EXPECT_EQ(Waiting(), std::vector<QE *>{Caller(1)});
    EXPECT_EQ(sub.ds()->inUse, 1);

    // Caller 2 returns: it continues here and the entry element takes the
    // subVI's run for caller 1 on this context's queue.
    EXPECT_EQ(VIExit(&entry()), Caller(2));
    EXPECT_EQ(entry().owner, Caller(1));
    EXPECT_EQ(ec->current, Caller(2));
    EXPECT_EQ(slots.Queued(kNormalSlot), (std::vector<QE *>{Caller(0), EntryQE()}));
    EXPECT_EQ(EntryQE()->resume, 0x5ABu);

    // Caller 1 came from another queue and prefers a system: it goes home.
    slots.RunOn(EntryQE(), kNormalSlot);
    EXPECT_EQ(VIExit(&entry()), kVIExitCallerAway);
    EXPECT_EQ(slots.SlotHolding(Caller(1)), kHighSlot);
    EXPECT_EQ(entry().owner, nullptr);
    EXPECT_EQ(EntryQE()->waitState, kQEReady);
    EXPECT_EQ(sub.ds()->inUse, 0);
}

// An aborting caller never enters: it is sent home to unwind, whether the
// entry is owned or free, and aborting waiters are sent home when their
// turn comes. An aborting entry element has the flags of its chain cleared
// at the exit.
TEST_F(EntryFixture, AbortingCallersAreSentHomeToUnwind) {
    EC *home = &slots.ec[kHighSlot];
    for (int32 i = 0; i < 3; i++) Caller(i)->ec = home;
    Caller(1)->abortFlag = 1;
    Caller(1)->waitState = kQEWaiting;
    runFlags[1][kRunFlagsCallerWord] = int32(kRunFlagHandedBack | 7);

    // Free entry.
    EXPECT_EQ(VIEntrance(Caller(1), &entry()), 0);
    EXPECT_EQ(entry().owner, nullptr);
    EXPECT_EQ(sub.ds()->inUse, 0);
    EXPECT_EQ(Caller(1)->waitState, kQEReady);
    EXPECT_EQ(runFlags[1][kRunFlagsCallerWord], 7);
    EXPECT_EQ(slots.SlotHolding(Caller(1)), kHighSlot);
    slots.RunOn(Caller(1), kHighSlot);

    // Owned entry.
    sub.ds()->effPriority = 0;
    ASSERT_EQ(VIEntrance(Caller(0), &entry()), 1);
    runFlags[1][kRunFlagsCallerWord] = int32(kRunFlagHandedBack);
    EXPECT_EQ(VIEntrance(Caller(1), &entry()), 0);
    EXPECT_TRUE(Waiting().empty());
    EXPECT_EQ(runFlags[1][kRunFlagsCallerWord], 0);
    EXPECT_EQ(slots.SlotHolding(Caller(1)), kHighSlot);
    slots.RunOn(Caller(1), kHighSlot);

    // A waiter that starts to abort while it waits is skipped at the exit.
    Caller(1)->abortFlag = 0;
    EXPECT_EQ(VIEntrance(Caller(1), &entry()), 0);
    EXPECT_EQ(VIEntrance(Caller(2), &entry()), 0);
    Caller(1)->abortFlag = 1;
    QE *behind = sub.AddClump(0);
    EntryQE()->clumpNext = behind;
    EntryQE()->abortFlag = 1;
    behind->abortFlag = 1;
    Caller(0)->homeEC = home;
    EXPECT_EQ(VIExit(&entry()), Caller(0));
    EXPECT_EQ(entry().owner, Caller(2));
    EXPECT_EQ(slots.SlotHolding(Caller(1)), kHighSlot);
    EXPECT_EQ(Caller(1)->waitState, kQEReady);
    EXPECT_EQ(EntryQE()->abortFlag, 0);
    EXPECT_EQ(behind->abortFlag, 0);
}

TEST_F(EntryFixture, ShowsTheRunningStateWhenThePanelIsOpen) {
    ShellRecorder shell;
    sub.ds()->panelWindowOpen = 1;
    sub.ds()->effPriority = 1;
    // A worker context posts the state; the own element's run shows nothing.
    ASSERT_EQ(VIEntrance(Caller(0), &entry()), 1);
    ASSERT_EQ(gPosted.size(), 1u);
    EXPECT_EQ(gPosted[0].code, kUEvtRunningState);
    EXPECT_EQ(gPosted[0].a[0], reinterpret_cast<intptr_t>(sub.vi));
    EXPECT_EQ(gPosted[0].unique, 1);
    EXPECT_EQ(gPosted[0].level, 0);
    Caller(0)->homeEC = &slots.ec[kNormalSlot];
    EXPECT_EQ(VIExit(&entry()), Caller(0));
    EXPECT_EQ(gPosted.size(), 2u);

    gPosted.clear();
    sub.ds()->ownQE.ec = &slots.ec[kNormalSlot];
    ASSERT_EQ(VIEntrance(&sub.ds()->ownQE, &entry()), 1);
    sub.ds()->ownQE.homeEC = &slots.ec[kNormalSlot];
    EXPECT_EQ(VIExit(&entry()), &sub.ds()->ownQE);
    EXPECT_TRUE(gPosted.empty());
}

TEST_F(EntryFixture, BrokenCallsAssert) {
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(VIExit(&entry()), kVIExitCallerAway); }));
    entry().magic = 0;
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(VIEntrance(Caller(0), &entry()), 0); }));
    EXPECT_EQ(entry().owner, nullptr);
    entry().magic = kMagicVENT;
}

// ---- Subroutine-priority VIs ----

TEST_F(EntryFixture, BusySubroutineVIAsksTheCallerToRetry) {
    VIEntry subr{};
    ASSERT_EQ(InitVIEntry(&subr, 0, 1), mgNoErr);
    EC *ec = &slots.ec[kNormalSlot];
    ec->current = Caller(0);
    runFlags[0][kRunFlagsCallerWord] = int32(kRunFlagWaitingForSubroutine);

    EXPECT_EQ(SubrVIEntrance(Caller(0), &subr), 1);
    EXPECT_EQ(ec->current, &subr.entryQE);
    EXPECT_EQ(ec->outerCaller, Caller(0));
    EXPECT_EQ(subr.owner, Caller(0));
    EXPECT_EQ(runFlags[0][kRunFlagsCallerWord], 0);

    // Busy: 0 and the retry bit, nothing else changes.
    EXPECT_EQ(SubrVIEntrance(Caller(1), &subr), 0);
    EXPECT_EQ(uint32(runFlags[1][kRunFlagsCallerWord]), kRunFlagWaitingForSubroutine);
    EXPECT_EQ(subr.owner, Caller(0));
    EXPECT_EQ(ec->current, &subr.entryQE);

    EXPECT_EQ(SubrVIExit(&subr), Caller(0));
    EXPECT_EQ(ec->current, Caller(0));
    EXPECT_EQ(ec->outerCaller, nullptr);
    EXPECT_EQ(subr.owner, nullptr);
    EXPECT_EQ(*subr.busyFlag, 0);

    // A caller asked to wait while inside returns to Exec at the exit; an
    // outer caller of the context is kept.
    ec->outerCaller = Caller(2);
    EXPECT_EQ(SubrVIEntrance(Caller(1), &subr), 1);
    EXPECT_EQ(ec->outerCaller, Caller(2));
    Caller(1)->waitState = kQEWaitInSubroutine;
    EXPECT_EQ(SubrVIExit(&subr), nullptr);
    EXPECT_EQ(Caller(1)->waitState, kQEWaiting);
    EXPECT_EQ(ec->current, Caller(1));
    EXPECT_EQ(ec->outerCaller, Caller(2));
    EXPECT_EQ(*subr.busyFlag, 0);
    DisposeVIEntry(&subr);
}

// ---- Panel work around a call ----

TEST_F(EntryFixture, StartUpSetsTheUpdateWordsFromTheCallersFlags) {
    struct Case {
        uint32 flags;
        int16 heapStatus, own0, own1;
        int16 word2, word4, word6, update;
    } cases[] = {
        {0x00000000, 0, 5, 5, 0, 0, 0, 1},             // no call word: update, nothing else
        {0x00000001, 0, 0, 0, 0, 0, 1, 0},             // quiet call
        {0x00000001, 1, 0, 0, 0, 0, 1, 1},             // the panel shows this data space
        {0x00800001, 0, 0, 0, 0, 0, 1, 1},             // caller asks for updates (0x80)
        {0x80400002, 0, 0, 0, int16(0x8040), 0, 2, 1}, // open panel bits
        {0x00400003, 0, 0, 0, 0x40, 0, 3, 0},          // show bit alone does not update
        {0x10000004, 0, 0, 0, 0x40, 0x1000, 4, 1},     // 0x1000 also shows the panel
        {0x00000005, 0, int16(0x8000), 0x2, int16(0x8040), 0x2, 5, 1},  // the data space's own words
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        DataSpace *ds = sub.ds();
        entry().owner = Caller(0);
        runFlags[0][kRunFlagsCallerWord] = int32(c.flags);
        ds->panelHeapStatus = c.heapStatus;
        ds->ownPanelUpdate[0] = c.own0;
        ds->ownPanelUpdate[1] = c.own1;
        ds->panelUpdate = 7;
        ds->shrinkState = 1;
        SubVIStartUp(ds);
        EXPECT_EQ(ds->fpUpdate[1], c.word2);
        EXPECT_EQ(ds->fpUpdate[2], c.word4);
        EXPECT_EQ(ds->fpUpdate[3], c.word6);
        EXPECT_EQ(ds->panelUpdate, c.update);
        EXPECT_EQ(ds->shrinkState, 0);
    }
    entry().owner = nullptr;
}

TEST_F(EntryFixture, FinishPostsOnlyWhenThereIsWorkForTheUserInterface) {
    ShellRecorder shell;
    UHandle panel = TestNewPanelHeap(sub.vi);
    ASSERT_NE(panel, nullptr);
    struct Case {
        const char *name;
        int16 completion;
        bool panelHeap;
        int16 shrink;
        bool anxious;
        int32 result;
    } cases[] = {
        {"nothing to do", 0, true, 0, false, 1},
        {"print without a panel heap", 2, false, 0, false, 1},
        {"log", 1, false, 0, false, 0},
        {"print", 2, true, 0, false, 0},
        {"shrink after runs", 0, false, 1, false, 0},
        {"anxious memory deallocation", 0, false, 0, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPreferences prefs(c.anxious ? "*anxiousMemoryDeallocation: true\n" : "");
        gPosted.clear();
        DataSpace *ds = sub.ds();
        ds->completionFlags = c.completion;
        ds->panelHeap = c.panelHeap ? panel : nullptr;
        ds->shrinkAfterRun = c.shrink;
        EXPECT_EQ(SubVIFinish(ds), c.result);
        if (c.result == 1) {
            EXPECT_TRUE(gPosted.empty());
            continue;
        }
        ASSERT_EQ(gPosted.size(), 1u);
        EXPECT_EQ(gPosted[0].code, kUEvtSubVIFinish);
        EXPECT_EQ(gPosted[0].a[0], reinterpret_cast<intptr_t>(ds));
        EXPECT_EQ(gPosted[0].a[1], reinterpret_cast<intptr_t>(EntryQE()));
        EXPECT_EQ(gPosted[0].unique, 0);
        EXPECT_EQ(gPosted[0].level, 0);
    }
    sub.ds()->panelHeap = nullptr;
    TestDisposePanelHeap(panel);
}

TEST_F(EntryFixture, FinishServiceLogsPrintsShrinksAndRequeues) {
    UHandle panel = TestNewPanelHeap(sub.vi);
    ASSERT_NE(panel, nullptr);
    struct Case {
        const char *name;
        int16 completion;
        int16 shrink;
        MgErr logResult;
        int32 remote;
        std::vector<std::string> shell;
        const char *alert;  // null for none
        bool shrunk;
        bool requeued;
    } cases[] = {
        {"log and print", 3, 0, mgNoErr, 0, {"log", "print"}, nullptr, false, true},
        {"incompatible log", 1, 0, mgErrDatalogType, 0, {"log"},
         "The data in the VI's log file is incompatible with the VI's front panel.", false, true},
        {"failed log", 1, 0, mgErrFileIO, 0, {"log"},
         "Error logging front panel data to VI's log file.", false, true},
        {"shrink", 0, 1, mgNoErr, 0, {}, nullptr, true, true},
        {"remote engine", 2, 0, mgNoErr, 1, {"print"}, nullptr, false, false},
    };
    int32 savedRemote = gRemoteExecEngine;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShellRecorder shell;
        gLogResult = c.logResult;
        gRemoteExecEngine = c.remote;
        DataSpace *ds = sub.ds();
        ds->completionFlags = c.completion;
        ds->shrinkAfterRun = c.shrink;
        ds->panelHeap = panel;
        ds->shrinkState = 0;
        EntryQE()->ec = &slots.ec[kInstrNormalSlot];
        EntryQE()->ds = ds;

        SubVIFinishService(ds, EntryQE());
        EXPECT_EQ(gShellCalls, c.shell);
        EXPECT_EQ(ServiceCallCount("FPHeapOpValueUpdate"), c.completion ? 1 : 0);
        if (c.alert) {
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_EQ(gAlerts[0].first, c.logResult);
            EXPECT_EQ(gAlerts[0].second, c.alert);
            EXPECT_EQ(ServiceCallCount("UnbindLogFile"), 1);
        } else {
            EXPECT_TRUE(gAlerts.empty());
            EXPECT_EQ(ServiceCallCount("UnbindLogFile"), 0);
        }
        EXPECT_EQ(ds->shrinkState, c.shrunk ? 1 : 0);
        EXPECT_EQ(slots.SlotHolding(EntryQE()), c.requeued ? kInstrNormalSlot : -1);
        slots.RunOn(EntryQE(), kInstrNormalSlot);
    }
    gRemoteExecEngine = savedRemote;
    sub.ds()->panelHeap = nullptr;
    TestDisposePanelHeap(panel);
}

// With "anxiousMemoryDeallocation" on, the service shrinks the subVI's data
// as its data-space type allows: an array of 1,000 float64 is cut to its
// dimension word and the gap before its first element, unless its type
// carries the no-shrink flag.
TEST_F(EntryFixture, FinishServiceShrinksTheDataAsItsTypeAllows) {
    ScopedPreferences prefs("*anxiousMemoryDeallocation: true\n");
    // Values align as the type layer's start-up makes them.
    const int16 savedAlign = gCompile.alignLimit;
    gCompile.alignLimit = 8;
    constexpr int32 kElements = 1000;
    constexpr int32 kFirstElement = 8;  // the int32 size, aligned for a float64
    struct Case {
        const char *array;
        int32 size;  // of the array's handle after the service
        int32 count;
    } cases[] = {
        {"[]dbl", kFirstElement, 0},
        {"flag(0x1000) []dbl", kFirstElement + 8 * kElements, kElements},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.array);
        const std::string text = "{block(" + std::to_string(sizeof(DataSpace)) + "), " + c.array + "}";
        uint8 buf[64];
        const int32 n = TDBuildFromNotation(text.c_str(), buf, int32(sizeof buf));
        ASSERT_GT(n, 0);
        UHandle typeMap = DSNewHandle(n);
        ASSERT_NE(typeMap, nullptr);
        memcpy(*typeMap, buf, size_t(n));
        UHandle array = DSNewHClr(kFirstElement + 8 * kElements);
        ASSERT_NE(array, nullptr);
        *reinterpret_cast<int32 *>(*array) = kElements;
        for (int32 i = 0; i < kElements; i++) reinterpret_cast<float64 *>(*array + kFirstElement)[i] = i;

        DataSpace *ds = sub.ds();
        ds->typeMap = typeMap;
        ds->size = DataSize(reinterpret_cast<ConstTDPtr>(*typeMap));
        *reinterpret_cast<uint32 *>(*sub.dsh + sizeof(DataSpace)) = uint32(uintptr_t(array));
        ds->shrinkState = 0;
        EntryQE()->ec = &slots.ec[kInstrNormalSlot];
        EntryQE()->ds = ds;

        SubVIFinishService(ds, EntryQE());
        EXPECT_EQ(DSGetHandleSize(array), c.size);
        EXPECT_EQ(*reinterpret_cast<int32 *>(*array), c.count);
        EXPECT_EQ(sub.ds()->shrinkState, 1);
        EXPECT_EQ(slots.SlotHolding(EntryQE()), kInstrNormalSlot);
        slots.RunOn(EntryQE(), kInstrNormalSlot);

        sub.ds()->typeMap = nullptr;
        DSDisposeHandle(typeMap);
        DSDisposeHandle(array);
    }
    gCompile.alignLimit = savedAlign;
}

// Opening and closing a subVI's panel through the user-interface thread:
// the events the code's calls post and what their services do.
TEST_F(EntryFixture, PanelOpenAndCloseGoThroughUserEvents) {
    ShellRecorder shell;
    UHandle vi = sub.vi;
    DataSpace *ds = sub.ds();
    QE *qe = Caller(0);
    ds->serial = 9;

    // Window closed: no event; the call's show-panel bit answers the open.
    ds->fpUpdate[1] = 0x8040;
    EXPECT_EQ(ExecOpenFP(vi, qe), 0x40);
    ds->fpUpdate[1] = 0;
    EXPECT_EQ(ExecOpenFP(vi, qe), 0);
    EXPECT_EQ(ExecCloseFP(vi, qe), 1);
    EXPECT_TRUE(gPosted.empty());

    ds->panelWindowOpen = 1;
    EXPECT_EQ(ExecOpenFP(vi, qe), 0);
    EXPECT_EQ(ExecCloseFP(vi, qe), 0);
    ASSERT_EQ(gPosted.size(), 2u);
    const int32 codes[2] = {kUEvtOpenPanel, kUEvtClosePanel};
    for (int32 i = 0; i < 2; i++) {
        const PostedEvent &e = gPosted[i];
        EXPECT_EQ(e.code, codes[i]);
        const intptr_t args[5] = {reinterpret_cast<intptr_t>(vi), reinterpret_cast<intptr_t>(qe),
                                  reinterpret_cast<intptr_t>(ds), 9, 0};
        for (int32 k = 0; k < 5; k++) EXPECT_EQ(e.a[k], args[k]) << k;
        EXPECT_EQ(e.unique, 0);
        EXPECT_EQ(e.level, 1);
    }

    // The services act only on a current serial and the matching wait state.
    UHandle panel = TestNewPanelHeap(vi);
    ASSERT_NE(panel, nullptr);
    struct Case {
        const char *name;
        bool open;
        int16 waitState;
        int32 serial;
        int16 abort;
        const char *panelCall;  // null: the panel is left alone
        bool requeued;
    } cases[] = {
        {"open", true, kQEWaitOpenPanel, 9, 0, "OpenFrontPanel", true},
        {"open, stale serial", true, kQEWaitOpenPanel, 8, 0, nullptr, false},
        {"open, not waiting for it", true, kQEWaitClosePanel, 9, 0, nullptr, false},
        {"open while aborting", true, kQEWaitOpenPanel, 9, 1, nullptr, true},
        {"close", false, kQEWaitClosePanel, 9, 0, "CloseFrontPanel", true},
        {"close, stale serial", false, kQEWaitClosePanel, 10, 0, nullptr, false},
        {"close while aborting", false, kQEWaitClosePanel, 9, 1, nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearServiceCalls();
        qe->waitState = c.waitState;
        qe->abortFlag = c.abort;
        if (c.open)
            ExecOpenFPService(vi, qe, ds, c.serial);
        else
            ExecCloseFPService(vi, qe, ds, c.serial);
        if (c.panelCall)
            EXPECT_EQ(ServiceCallCount(c.panelCall), 1);
        else
            EXPECT_EQ(ServiceCallTotal(), 0);
        EXPECT_EQ(qe->waitState, c.requeued ? 1 : c.waitState);
        EXPECT_EQ(slots.SlotHolding(qe), c.requeued ? GetESystemIndex(qe->ds->effPriority, 1) : -1);
        slots.RunOn(qe, kNormalSlot);
    }
    qe->abortFlag = 0;
    TestDisposePanelHeap(panel);
}

TEST_F(EntryFixture, OpenSubWindowLeavesReentrantVIsAlone) {
    ShellRecorder shell;
    UHandle panel = TestNewPanelHeap(sub.vi);
    ASSERT_NE(panel, nullptr);
    OpenSubWindow(sub.vi);
    EXPECT_EQ(ServiceCallCount("OpenFrontPanel"), 1);
    VISetFlags(sub.vi, VIGetFlags(sub.vi) | kVIFlagReentrant);
    OpenSubWindow(sub.vi);
    EXPECT_EQ(ServiceCallCount("OpenFrontPanel"), 1);
    TestDisposePanelHeap(panel);
}

// ---- Running state ----

TEST_F(EntryFixture, RunningStateFollowsTheInUseWordsOfTheDataSpaceAndItsClones) {
    ShellRecorder shell;
    TestDataSpace clone;
    sub.ds()->nextClone = clone.dsh;
    EXPECT_EQ(DSRunning(sub.dsh), 0);
    clone.ds()->inUse = 1;
    EXPECT_EQ(DSRunning(sub.dsh), 1);
    EXPECT_EQ(DSRunning(nullptr), 0);

    // A reserved VI in use shows running at once on the user-interface
    // context; elsewhere it is posted.
    UHandle vi = sub.vi;
    VISetStateWord(vi, kVIStateIdleReserved);
    PostVIRunningState(&slots.ec[kNormalSlot], vi);
    EXPECT_EQ(VIExecState(vi), kVIStateIdleReserved);
    ASSERT_EQ(gPosted.size(), 1u);
    EXPECT_EQ(gPosted[0].code, kUEvtRunningState);
    PostVIRunningState(&slots.ec[0], vi);
    EXPECT_EQ(VIExecState(vi), kVIStateIdleReservedSub);
    EXPECT_EQ(gPosted.size(), 1u);

    // Out of use again: shown reserved, not running.
    clone.ds()->inUse = 0;
    SetVIRunningState(vi);
    EXPECT_EQ(VIExecState(vi), kVIStateIdleReserved);
    sub.ds()->nextClone = nullptr;
}

}  // namespace
