// Tests of the caller chain: who called a data space and which top-level run
// it belongs to (a top-level run, two levels down, a retrying middle VI);
// whether the abort button applies and how the state buttons look; the
// highlight rectangle of a panel object; and the permanent allocations the
// memory manager's set-up makes.
#include "exec/callchain.h"

#include "exec/linker.h"
#include "exec/runstate.h"
#include "tests/exec/exectest.h"

QB_PLATFORM_TESTS(complete);
QB_RECORD_ENGINE_CALLS();

namespace {

// A top-level run of top calling mid calling leaf: each callee's entry is
// owned by a clump of its caller.
struct Chain {
    TestDataSpace top, mid, leaf;
    Chain() {
        top.ds()->inUse = 1;
        top.ds()->entry.owner = &top.ds()->ownQE;
        mid.ds()->inUse = 1;
        mid.ds()->entry.owner = top.AddClump(0);
        leaf.ds()->inUse = 1;
        leaf.ds()->entry.owner = mid.AddClump(0);
    }
};

TEST(CallerChain, TopLevelRunIsItsOwnTop) {
    Chain c;
    UHandle vi = reinterpret_cast<UHandle>(1);
    intptr_t second = 7;
    EXPECT_EQ(GetCaller(c.top.ds(), &vi, &second), 0);
    EXPECT_EQ(vi, nullptr);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(GetTopLevelExecVIDS(c.top.dsh, 0), c.top.dsh);
    EXPECT_EQ(GetTopLevelExecVIDS(c.top.dsh, 1), c.top.dsh);
}

TEST(CallerChain, TwoLevelsDownAndARetryingMiddleVI) {
    Chain c;
    UHandle vi = nullptr;
    EXPECT_EQ(GetCaller(c.leaf.ds(), &vi, nullptr), 1);
    EXPECT_EQ(vi, c.mid.vi);
    EXPECT_EQ(SafeGetCaller(c.mid.ds(), &vi), 1);
    EXPECT_EQ(vi, c.top.vi);
    EXPECT_EQ(GetTopLevelExecVIDS(c.leaf.dsh, 0), c.top.dsh);
    EXPECT_EQ(GetTopLevelExecVIDS(c.leaf.dsh, 1), c.top.dsh);

    SetVIRetrying(c.mid.vi);
    EXPECT_EQ(GetTopLevelExecVIDS(c.leaf.dsh, 1), c.mid.dsh) << "stops at the retrying VI";
    EXPECT_EQ(GetTopLevelExecVIDS(c.leaf.dsh, 0), c.top.dsh);

    c.leaf.ds()->inUse = 0;
    EXPECT_EQ(GetTopLevelExecVIDS(c.leaf.dsh, 0), nullptr) << "not in use";
    EXPECT_EQ(GetTopLevelExecVIDS(nullptr, 0), nullptr);
    c.leaf.ds()->entry.owner = nullptr;
    EXPECT_EQ(SafeGetCaller(c.leaf.ds(), &vi), 0);
    EXPECT_EQ(vi, nullptr);
}

// A broken chain that loops is reported, never walked for ever.
TEST(CallerChain, ACycleOfOwnersIsABrokenInvariant) {
    Chain c;
    c.top.ds()->entry.owner = c.leaf.AddClump(64);
    UHandle got = nullptr;
    EXPECT_TRUE(Asserts([&] { got = GetTopLevelExecVIDS(c.leaf.dsh, 0); }));
    EXPECT_NE(got, nullptr);
}

TEST(CallerChain, CanResetAndTheStateButtons) {
    TestDataSpace t;
    ASSERT_NE(TestNewPanelHeap(t.vi), nullptr);
    const struct {
        int32 state;
        bool continuous, reentrant, shownInUse;
        int32 canReset;
    } cases[] = {
        {kVIStateActive, false, false, false, 1},
        {kVIStateSuspended, false, false, false, 1},
        {kVIStateRetrying, false, false, false, 1},
        {kVIStateResuming, false, true, false, 1},
        {kVIStateIdle, false, false, false, 0},
        {kVIStateIdle, true, false, false, 1},
        {kVIStateIdleReserved, true, false, false, 1},
        {kVIStateIdleReservedSub, true, false, false, 1},
        {kVIStateActiveReserved, true, false, false, 0},
        {kVIStateBad, true, false, false, 0},
        {kVIStateIdle, true, true, false, 0},
        {kVIStateIdle, false, true, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " continuous " << c.continuous
                                        << " reentrant " << c.reentrant);
        VISetStateWord(t.vi, uint32(c.state));
        VISetExecFlags(t.vi, c.continuous ? kVIExecRunContinuously : 0);
        VISetFlags(t.vi, c.reentrant ? kVIFlagReentrant : 0);
        t.ds()->inUse = c.shownInUse ? 1 : 0;
        EXPECT_EQ(CanReset(t.vi), c.canReset);
        EXPECT_EQ(GetDebugStateButtonStyle(t.vi, kStateButtonAbort), c.canReset ? 0 : kStateButtonDimmed);
    }
    t.ds()->inUse = 0;
    VISetFlags(t.vi, 0);

    // Running continuously counts only while the panel shows the own data
    // space.
    VISetStateWord(t.vi, kVIStateIdle);
    VISetExecFlags(t.vi, kVIExecRunContinuously);
    HeapSetShownDS(VIGetPanelHeap(t.vi), nullptr);
    EXPECT_EQ(CanReset(t.vi), 0);
    HeapSetShownDS(VIGetPanelHeap(t.vi), t.dsh);
    EXPECT_EQ(CanReset(t.vi), 1);

    // The run button is dimmed while suspended with an indicator in range
    // error.
    VISetStateWord(t.vi, kVIStateSuspended);
    EXPECT_EQ(GetDebugStateButtonStyle(t.vi, kStateButtonRun), 0);
    FPRootObj(VIGetPanelHeap(t.vi))->indRangeErr = 1;
    EXPECT_EQ(GetDebugStateButtonStyle(t.vi, kStateButtonRun), kStateButtonDimmed);
    VISetStateWord(t.vi, kVIStateActive);
    EXPECT_EQ(GetDebugStateButtonStyle(t.vi, kStateButtonRun), 0);
    EXPECT_EQ(CanReset(nullptr), 0);
}

// Without the tip-strip list in the application's resources there is no
// text; other parts never get one.
TEST(CallerChain, AbortTipStripNeedsItsText) {
    Chain c;
    ASSERT_NE(TestNewPanelHeap(c.leaf.vi), nullptr);
    uint8 text[256] = {3, 'o', 'l', 'd'};
    VISetStateWord(c.leaf.vi, kVIStateActive);
    EXPECT_EQ(GetDebugButtonTipStrip(VIGetPanelHeap(c.leaf.vi), kAbortButtonPart + 1, text), 0);
    EXPECT_EQ(GetDebugButtonTipStrip(VIGetPanelHeap(c.leaf.vi), kAbortButtonPart, text), 0);
    EXPECT_EQ(text[0], 3);
    EXPECT_EQ(GetDebugButtonTipStrip(nullptr, kAbortButtonPart, text), 0);
}

TEST(CallerChain, HighlightRectangleOfPanelObjects) {
    TestDataSpace t;
    UHandle panel = TestNewPanelHeap(t.vi);
    ASSERT_NE(panel, nullptr);
    const int32 root = PanelHdrExt(panel)->topObject;
    PanelHdrExt(panel)->visRect = StoredRect{10, 20, 300, 400};
    Rect r{1, 1, 1, 1};
    int32 exact = 5;
    EXPECT_EQ(GetObjHiliteRect(panel, root, &r, &exact), 0) << "no window";
    EXPECT_EQ(exact, 0);
    ASSERT_NE(TestOpenPanelWindow(t.vi), nullptr);
    EXPECT_EQ(GetObjHiliteRect(panel, 0, &r, &exact), 0) << "no object";
    EXPECT_EQ(GetObjHiliteRect(panel, root, &r, &exact), 1);
    EXPECT_EQ(exact, 1);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.bottom, 300);
    EXPECT_EQ(r.right, 400);

    // Any other class: the object's own bounds, not exact.
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    const int32 list = NewObject(heap, 8, kClassList);
    ASSERT_NE(list, 0);
    ClearServiceCalls();
    EXPECT_EQ(GetObjHiliteRect(panel, list, &r, &exact), 1);
    EXPECT_EQ(exact, 0);
    EXPECT_EQ(ServiceCallCount("ObjPartBounds"), 1);

    // A heap that is not a front panel: nothing to set.
    (*heap)->kind = kTypeHeapKind;
    exact = 5;
    r = Rect{1, 2, 3, 4};
    EXPECT_EQ(GetObjHiliteRect(panel, root, &r, &exact), 1);
    EXPECT_EQ(exact, 0);
    EXPECT_EQ(r.right, 4);
    (*heap)->kind = kPanelHeapKind;
    EXPECT_EQ(GetObjHiliteRect(nullptr, root, &r, &exact), 0);
}

TEST(CallerChain, DiagramBreakpointEntriesGiveBackTheirArgument) {
    EXPECT_EQ(PrimeDiagNodes(1553), 1553);
    EXPECT_EQ(SetNodeTmpBreak(-7), -7);
}

// The engine's start-up registers its permanent allocations with the
// memory manager's set-up, which makes them once the zones exist; a second
// set-up keeps them.
TEST(PermanentAllocations, MadeByTheMemorySetUp) {
    ExecInstallPlatformHooks();
    ASSERT_EQ(SetUpMemory(), mgNoErr);
    ASSERT_NE(gBucks, nullptr);
    ASSERT_NE(gPatches, nullptr);
    int32 *buckets = gBucks;
    ASSERT_EQ(SetUpMemory(), mgNoErr);
    EXPECT_EQ(gBucks, buckets);
}

}  // namespace
