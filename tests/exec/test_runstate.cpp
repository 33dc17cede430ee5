// Tests of VI run states: the transitions from each state they start from,
// the system-busy word and the clean-up calls that go with them, the state
// buttons of an open panel; the bad mark carried three levels up and back,
// and the not-reservable mark of a top-level run and its end.
#include "exec/runstate.h"

#include "exec/cleanup.h"
#include "exec/runcontrol.h"
#include "tests/exec/exectest.h"

QB_PLATFORM_TESTS(complete);
QB_RECORD_ENGINE_CALLS();

namespace {

int32 gBusy = -1;
void SetBusy(int32 busy) { gBusy = busy; }
int32 gStops = 0;
void CountStop(intptr_t) { gStops++; }

// The busy word and the user events of one test.
struct Hooks {
    EngineHooks saved;
    Hooks() {
        gBusy = -1;
        gPosted.clear();
        EngineHooks hooks{};
        hooks.setSystemBusy = SetBusy;
        hooks.postUserEvent = RecordEvent;
        saved = EngineSetHooks(hooks);
    }
    ~Hooks() { EngineRestoreHooks(saved); }
};

enum Op { kActive, kIdle, kRunning, kSuspended, kRetrying, kResuming, kReserve, kShowRunning,
          kClearReserved, kBad };

void Apply(Op op, UHandle vi) {
    switch (op) {
    case kActive: SetVIActive(vi); break;
    case kIdle: SetVIIdle(vi); break;
    case kRunning: SetVIRunning(vi); break;
    case kSuspended: SetVISuspended(vi); break;
    case kRetrying: SetVIRetrying(vi); break;
    case kResuming: SetVIResuming(vi); break;
    case kReserve: SetVIReserved(vi, 0); break;
    case kShowRunning: SetVIReserved(vi, 1); break;
    case kClearReserved: ClearVIReserved(vi); break;
    case kBad: SetVIBad(vi); break;
    }
}

TEST(RunStates, TransitionsFromEachState) {
    const struct {
        const char *name;
        Op op;
        uint32 before;
        uint32 flags;      // VI record flags
        int16 reserved;    // reservation count before
        bool inUse;        // the own data space is in use
        uint32 after;
        int16 reservedAfter;
        int32 stops;       // clean-up procedures called at the stop
    } cases[] = {
        {"active from idle", kActive, 1, 0, 0, false, 2, 0, 0},
        {"active from idle reserved", kActive, 5, 0, 0, false, 6, 0, 0},
        {"active from 13", kActive, 13, 0, 0, false, 14, 0, 0},
        {"idle from active calls the stop", kIdle, 2, 0, 0, false, 1, 0, 1},
        {"idle from 6 calls the stop", kIdle, 6, 0, 0, false, 5, 0, 1},
        {"idle from 14 calls the stop", kIdle, 14, 0, 0, false, 13, 0, 1},
        {"idle from reserved, no stop", kIdle, 5, 0, 0, false, 5, 0, 0},
        {"idle from bad", kIdle, 0, 0, 0, false, 1, 0, 0},
        {"running, in use", kRunning, 5, 0, 0, true, 13, 0, 0},
        {"running, not in use", kRunning, 5, 0, 0, false, 5, 0, 0},
        {"suspended", kSuspended, 14, 0, 0, false, 7, 0, 0},
        {"retrying", kRetrying, 7, 0, 0, false, 9, 0, 0},
        {"resuming", kResuming, 7, 0, 0, false, 12, 0, 0},
        {"reserve idle", kReserve, 1, 0, 0, false, 4, 1, 0},
        {"reserve active", kReserve, 2, 0, 1, false, 6, 2, 0},
        {"reserve reentrant keeps idle", kReserve, 1, kVIFlagReentrant, 0, false, 5, 1, 0},
        {"reserve suspended stays", kReserve, 7, 0, 0, false, 7, 1, 0},
        {"reserve retrying", kReserve, 9, 0, 0, false, 13, 1, 0},
        {"show running of 13 not in use", kShowRunning, 13, 0, 1, false, 5, 1, 0},
        {"show running of 13 in use", kShowRunning, 13, 0, 1, true, 13, 1, 0},
        {"show running of suspended", kShowRunning, 7, 0, 1, true, 12, 1, 0},
        {"show running of suspended, not in use", kShowRunning, 7, 0, 1, false, 4, 1, 0},
        {"show running, reentrant stays suspended", kShowRunning, 7, kVIFlagReentrant, 1, false, 7, 1, 0},
        {"show running, subroutine not in use", kShowRunning, 0x30 | 13, kVIFlagSubroutine, 1, false, 5, 1, 0},
        {"show running, subroutine in use", kShowRunning, 0x30 | 13, kVIFlagSubroutine, 1, true, 0x30 | 13, 1, 0},
        {"state word keeps four bits", kShowRunning, 0x70 | 5, 0, 1, false, 5, 1, 0},
        {"clear last reservation", kClearReserved, 5, 0, 1, false, 1, 0, 0},
        {"clear one of two", kClearReserved, 5, 0, 2, false, 5, 1, 0},
        {"clear last, active", kClearReserved, 6, 0, 1, false, 2, 0, 0},
        {"bad", kBad, 5, 0, 0, false, 0, 0, 0},
    };
    Hooks hooks;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDataSpace t;
        VISetStateWord(t.vi, c.before);
        VISetFlags(t.vi, c.flags);
        VISetReserveCount(t.vi, c.reserved);
        t.ds()->inUse = c.inUse ? 1 : 0;
        gStops = 0;
        ASSERT_EQ(CoreRTSetCleanupProc(t.vi, nullptr, CountStop, 0, kCleanupOnStop), 1);
        Apply(c.op, t.vi);
        EXPECT_EQ(VIGetStateWord(t.vi), c.after);
        EXPECT_EQ(VIGetReserveCount(t.vi), c.reservedAfter);
        EXPECT_EQ(gStops, c.stops);
        CoreRTSetCleanupProc(t.vi, nullptr, CountStop, 0, kCleanupRemove);
    }
}

// The system is busy from the first active VI until the last one goes idle;
// idle clears run continuously, and bad does unless the VI keeps it.
TEST(RunStates, SystemBusyAndRunContinuously) {
    Hooks hooks;
    TestDataSpace a, b;
    SetVIActive(a.vi);
    EXPECT_EQ(gBusy, 1);
    SetVIActive(b.vi);
    gBusy = -1;
    SetVIFreeRun(a.vi);
    SetVIIdle(a.vi);
    EXPECT_EQ(gBusy, -1) << "b is still active";
    EXPECT_EQ(VIGetExecFlags(a.vi) & kVIExecRunContinuously, 0u);
    SetVIIdle(b.vi);
    EXPECT_EQ(gBusy, 0);

    SetVIFreeRun(a.vi);
    SetVIBad(a.vi);
    EXPECT_EQ(VIGetExecFlags(a.vi) & kVIExecRunContinuously, 0u);
    VISetExecFlags(a.vi, kVIExecRunContinuously | kVIExecKeepContinuous);
    SetVIBad(a.vi);
    EXPECT_NE(VIGetExecFlags(a.vi) & kVIExecRunContinuously, 0u);

    VISetExecFlags(a.vi, kVIExecPaused | kVIExecModifyOnIdle);
    SetVIOn(a.vi);
    EXPECT_EQ(VIGetExecFlags(a.vi) & kVIExecPaused, 0u);
    SetVIIdle(a.vi);
    EXPECT_NE(VIGetExecFlags(a.vi) & kVIExecDocModified, 0u);
    EXPECT_TRUE(gPosted.empty());

    // A VI with a run-time menu record tells the shell when it goes idle.
    VIRec(a.vi)->rtMenuInfoID = 5;
    SetVIIdle(a.vi);
    ASSERT_EQ(gPosted.size(), 1u);
    EXPECT_EQ(gPosted[0].code, kUEvtRTMenuCleared);
    EXPECT_EQ(gPosted[0].a[0], reinterpret_cast<intptr_t>(a.vi));
    VIRec(a.vi)->rtMenuInfoID = 0;
}

// A panel that shows its run-time style goes back to its edit style when
// the system becomes idle; the objects hear of reservations, and the state
// buttons of an open window follow every transition.
TEST(RunStates, PanelFollowsTheState) {
    Hooks hooks;
    TestDataSpace t;
    UHandle panel = TestNewPanelHeap(t.vi);
    ASSERT_NE(panel, nullptr);
    FPRootObj(panel)->flags = kFPRootRunStyle;
    ClearServiceCalls();
    SetVIActive(t.vi);
    EXPECT_EQ(ServiceCallCount("DrawStateButtons"), 0) << "no window";
    EXPECT_EQ(ServiceCallCount("HeapApplyWindowStyle"), 1);
    SetVIIdle(t.vi);
    EXPECT_EQ(FPRootObj(panel)->flags & kFPRootRunStyle, 0u);
    EXPECT_EQ(ServiceCallCount("HeapApplyWindowStyle"), 2);

    ASSERT_NE(TestOpenPanelWindow(t.vi), nullptr);
    ClearServiceCalls();
    const Op ops[] = {kActive, kSuspended, kResuming, kRetrying, kIdle, kReserve, kShowRunning,
                      kRunning, kBad};
    for (Op op : ops) Apply(op, t.vi);
    EXPECT_EQ(ServiceCallCount("DrawStateButtons"), int32(std::size(ops)));

    ClearServiceCalls();
    ClearVIEdit(t.vi, 1, 0);
    EXPECT_EQ(ServiceCallCount("EmptySelection"), 1);
    EXPECT_EQ(VIGetPanelHeap(t.vi), panel) << "a panel with a window stays";
}

// top calls mid calls leaf (and mid calls leaf2). A bad leaf marks mid and
// top bad; good again, they return to idle, but only when no other subVI
// is still bad.
TEST(RunStates, BadMarksThreeLevelsUpAndBack) {
    Hooks hooks;
    TestDataSpace top, mid, leaf, leaf2;
    ASSERT_EQ(TestAddSubVI(top.vi, mid.vi), mgNoErr);
    ASSERT_EQ(TestAddSubVI(mid.vi, leaf.vi), mgNoErr);
    ASSERT_EQ(TestAddSubVI(mid.vi, leaf2.vi), mgNoErr);

    ChgVIState(leaf.vi, 1);
    EXPECT_EQ(VIExecState(leaf.vi), kVIStateBad);
    for (UHandle vi : {mid.vi, top.vi}) {
        EXPECT_EQ(VIExecState(vi), kVIStateBad);
        EXPECT_NE(VIGetFlags(vi) & kVIFlagSubVIBad, 0u);
    }
    EXPECT_EQ(VIGetFlags(leaf.vi) & kVIFlagSubVIBad, 0u);

    // A second bad subVI: the first one's recovery leaves the callers bad.
    VISetFlags(leaf2.vi, kVIFlagNotExecutable);
    ChgVIState(leaf2.vi, 1);
    ChgVIState(leaf.vi, 0);
    EXPECT_EQ(VIExecState(leaf.vi), kVIStateIdle);
    EXPECT_EQ(VIExecState(mid.vi), kVIStateBad);
    EXPECT_EQ(VIExecState(top.vi), kVIStateBad);

    VISetFlags(leaf2.vi, 0);
    ChgVIState(leaf2.vi, 0);
    for (UHandle vi : {leaf2.vi, mid.vi, top.vi}) {
        EXPECT_EQ(VIExecState(vi), kVIStateIdle);
        EXPECT_EQ(VIGetFlags(vi) & kVIFlagSubVIBad, 0u);
    }

    // A caller with an error of its own stays bad when its subVI recovers.
    ChgVIState(leaf.vi, 1);
    VISetFlags(mid.vi, VIGetFlags(mid.vi) | kVIFlagNotExecutable);
    ChgVIState(leaf.vi, 0);
    EXPECT_EQ(VIGetFlags(mid.vi) & kVIFlagSubVIBad, 0u);
    EXPECT_EQ(VIExecState(mid.vi), kVIStateBad);
    EXPECT_EQ(VIExecState(top.vi), kVIStateBad);
}

TEST(RunStates, AVIWithoutCallersListIsABrokenInvariantUnlessAProbe) {
    Hooks hooks;
    TestDataSpace t;
    EXPECT_TRUE(Asserts([&] { ChgVIState(t.vi, 1); }));
    EXPECT_EQ(VIExecState(t.vi), kVIStateBad);
    TestDataSpace probe(kVIKindProbe);
    EXPECT_FALSE(Asserts([&] { ChgVIState(probe.vi, 0); }));
    EXPECT_EQ(VIExecState(probe.vi), kVIStateIdle);
}

// A top-level run of leaf makes its callers not reservable (bad); its end
// gives them back, except where another subVI still keeps them.
TEST(RunStates, NotReservableAndBack) {
    Hooks hooks;
    TestDataSpace top, mid, leaf, other;
    ASSERT_EQ(TestAddSubVI(top.vi, mid.vi), mgNoErr);
    ASSERT_EQ(TestAddSubVI(mid.vi, leaf.vi), mgNoErr);
    ASSERT_EQ(TestAddSubVI(top.vi, other.vi), mgNoErr);

    SetVIActive(leaf.vi);
    VINotReservable(leaf.vi);
    for (UHandle vi : {mid.vi, top.vi}) {
        EXPECT_EQ(VIExecState(vi), kVIStateBad);
        EXPECT_NE(VIGetFlags(vi) & kVIFlagNotReservable, 0u);
    }
    EXPECT_EQ(VIExecState(other.vi), kVIStateIdle) << "not a caller";

    VIReservable(leaf.vi);
    EXPECT_NE(VIGetFlags(mid.vi) & kVIFlagNotReservable, 0u) << "leaf is still active";

    // other runs at the top too; leaf's end frees mid but not top.
    SetVIActive(other.vi);
    VINotReservable(other.vi);
    SetVIIdle(leaf.vi);
    VIReservable(leaf.vi);
    EXPECT_EQ(VIExecState(mid.vi), kVIStateIdle);
    EXPECT_EQ(VIGetFlags(mid.vi) & kVIFlagNotReservable, 0u);
    EXPECT_EQ(VIExecState(top.vi), kVIStateBad);
    EXPECT_NE(VIGetFlags(top.vi) & kVIFlagNotReservable, 0u);

    SetVIIdle(other.vi);
    VIReservable(other.vi);
    EXPECT_EQ(VIExecState(top.vi), kVIStateIdle);
    EXPECT_EQ(VIGetFlags(top.vi) & kVIFlagNotReservable, 0u);

    // A reentrant VI never makes its callers not reservable.
    VISetFlags(leaf.vi, kVIFlagReentrant);
    VINotReservable(leaf.vi);
    EXPECT_EQ(VIExecState(mid.vi), kVIStateIdle);
}

}  // namespace
