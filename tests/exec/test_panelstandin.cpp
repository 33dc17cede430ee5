// Tests of the panel heap as the engine sees it until panels are built: the
// 'FPHP' heap's root and Front Panel object, the data space it shows, the
// stand-in window in the header's window slot, loading on demand and the
// panel-object services recorded for the tests.
#include <string>

#include "exec/objstandin.h"
#include "exec/panelstandin.h"
#include "platform/qbmemory_internal.h"
#include "tests/exec/exectest.h"

QB_PLATFORM_TESTS(complete);

namespace {

TEST(PanelHeap, ShowsTheDataSpaceOfItsFrontPanelObject) {
    TestDataSpace t, clone;
    UHandle panel = TestNewPanelHeap(t.vi);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(uint32(reinterpret_cast<ObjHeapHdr *>(*panel)->kind), kPanelHeapKind);
    ASSERT_NE(PanelHdrExt(panel), nullptr);
    EXPECT_EQ(PanelHdrExt(panel)->vi.get(), t.vi);
    EXPECT_EQ(HeapToDS(panel), t.dsh);
    HeapSetShownDS(panel, clone.dsh);
    EXPECT_EQ(HeapToDS(panel), clone.dsh);
    EXPECT_EQ(FPRootObj(panel)->dataSpace.get(), clone.dsh);
    HeapSetShownDS(panel, t.dsh);

    // Range errors and blinking are words of the Front Panel object.
    EXPECT_EQ(FPHasCtrlRangeErr(panel), 0);
    FPRootObj(panel)->ctrlRangeErr = 1;
    FPRootObj(panel)->indRangeErr = 1;
    EXPECT_EQ(FPHasCtrlRangeErr(panel), 1);
    EXPECT_EQ(FPHasIndRangeErr(panel), 1);
    EXPECT_EQ(FPHasCtrlRangeErr(nullptr), 0);
}

TEST(PanelHeap, HeapToDSOfAnotherKindOfHeapIsABrokenInvariant) {
    ObjHeap other = NewObjHeap(200, FourCC("DTHP"), kObjHeapHdrExtSize, kClassObjHeapHdrExt);
    ASSERT_NE(other, nullptr);
    UHandle shown = reinterpret_cast<UHandle>(1);
    EXPECT_TRUE(Asserts([&] { shown = HeapToDS(reinterpret_cast<UHandle>(other)); }));
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(HeapToDS(nullptr), nullptr);
    DisposeObjHeap(other);
}

TEST(PanelHeap, GetFPHeapLoadsAnAbsentPanelFirst) {
    TestDataSpace t;
    PanelClearCalls();
    EXPECT_EQ(GetFPHeap(t.vi), nullptr);
    EXPECT_EQ(PanelCallCount("LoadFPHeap"), 1);
    EXPECT_EQ(LoadFPHeap(t.vi), MgErr(2)) << "a VI made in memory has no file: the panel's error base";

    UHandle panel = TestNewPanelHeap(t.vi);
    PanelClearCalls();
    EXPECT_EQ(GetFPHeap(t.vi), panel);
    EXPECT_EQ(LoadFPHeap(t.vi), mgNoErr);
    EXPECT_EQ(PanelCallCount("LoadFPHeap"), 0) << "a loaded panel is not loaded again";
}

// The window: opening puts a window in the header's slot and marks the data
// space's window status; opening again keeps it; closing takes the window and
// the idle-help region away and leaves no handle behind.
TEST(PanelWindow, OpensIntoTheSlotAndClosesLeavingNothing) {
    TestDataSpace t;
    UHandle panel = TestNewPanelHeap(t.vi);
    ASSERT_NE(panel, nullptr);
    const int32 before = Allocated();
    PanelClearCalls();

    ASSERT_EQ(OpenFrontPanel(t.vi), 1);
    UHandle window = PanelWindow(panel);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(t.ds()->panelWindowOpen, 1);
    ASSERT_EQ(OpenFrontPanel(t.vi), 1);
    EXPECT_EQ(PanelWindow(panel), window) << "an open panel is only brought to the front";
    EXPECT_EQ(PanelCallCount("OpenFrontPanel"), 2);

    FPRootObj(panel)->idleHelpRgn = AZNewHClr(8);
    CloseVIWindow(panel, 0);
    EXPECT_EQ(PanelWindow(panel), nullptr);
    EXPECT_EQ(FPRootObj(panel)->idleHelpRgn.get(), nullptr);
    EXPECT_EQ(t.ds()->panelWindowOpen, 0);
    EXPECT_EQ(PanelCallCount("EmptySelection"), 1);
    EXPECT_EQ(PanelCallCount("EmptyText"), 1);
    EXPECT_EQ(Allocated(), before);

    // Closing a panel without a window is asked for but changes nothing.
    CloseVIWindow(panel, 0);
    EXPECT_EQ(PanelCallCount("CloseVIWindow"), 2);
    EXPECT_EQ(PanelCallCount("EmptySelection"), 1);
}

TEST(PanelWindow, ProxyVIsAndVIsWithoutPanelsOpenNothing) {
    for (int32 kind : {kVIKindProxyCaller, kVIKindProxyCallee}) {
        SCOPED_TRACE(kind);
        TestDataSpace t(kind);
        UHandle panel = TestNewPanelHeap(t.vi);
        EXPECT_EQ(OpenFrontPanel(t.vi), 0);
        EXPECT_EQ(PanelWindow(panel), nullptr);
    }
    TestDataSpace bare;
    EXPECT_EQ(OpenFrontPanel(bare.vi), 0);
    EXPECT_EQ(OpenFrontPanel(nullptr), 0);
}

TEST(PanelObjects, ClassesAndTheReserveBroadcast) {
    struct {
        const char *name;
        int32 id;
    } classes[] = {{"Front Panel", kClassFrontPanel}, {"List", kClassList}, {"Knob", 0}, {nullptr, 0}};
    for (const auto &c : classes) EXPECT_EQ(DPFindID(c.name), c.id) << (c.name ? c.name : "null");

    TestDataSpace t;
    UHandle panel = TestNewPanelHeap(t.vi);
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    EXPECT_EQ(NewVIObject(heap, "Knob", kObjTypeQBCT), 0);
    const int32 list = NewVIObject(heap, "List", kObjTypeQBCT);
    ASSERT_NE(list, 0);
    EXPECT_EQ(GetObjSize(heap, list), 8);

    // Every object hears the broadcast: the header root, the Front Panel
    // object and the list.
    PanelClearCalls();
    BroadcastReserve(heap, 1);
    EXPECT_EQ(PanelCallCount("oReserve 1"), 3);
    BroadcastReserve(heap, 0);
    EXPECT_EQ(PanelCallCount("oReserve 0"), 3);
    EXPECT_EQ(BroadcastMsg(heap, oUnload), 0);
    EXPECT_EQ(PanelCallCount("oUnload"), 3);
}

}  // namespace
