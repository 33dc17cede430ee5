// Tests of the engine's own panel records and of the defaults of the panel
// and object services: the 'FPHP' heap's root and Front Panel object, the
// data space it shows, the panel loaded on first use through the loader's
// service, the Front Panel class's load and unload, and the classes the
// engine knows without an object layer.
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "platform/qbmemory_internal.h"
#include "tests/exec/exectest.h"

QB_PLATFORM_TESTS(complete);
QB_RECORD_ENGINE_CALLS();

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
    EXPECT_EQ(PanelWindow(panel), nullptr);
    EXPECT_EQ(PanelWindow(nullptr), nullptr);
}

TEST(PanelHeap, HeapToDSOfAnotherKindOfHeapIsABrokenInvariant) {
    ObjHeap other = NewObjHeap(200, kTypeHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
    ASSERT_NE(other, nullptr);
    UHandle shown = reinterpret_cast<UHandle>(1);
    EXPECT_TRUE(Asserts([&] { shown = HeapToDS(reinterpret_cast<UHandle>(other)); }));
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(HeapToDS(nullptr), nullptr);
    DisposeObjHeap(other);
}

// An absent panel is asked of the loader once; without a loader there is no
// panel to load. A loaded panel is not asked for again.
TEST(PanelHeap, GetFPHeapAsksTheLoaderForAnAbsentPanelOnly) {
    TestDataSpace t;
    ClearServiceCalls();
    EXPECT_EQ(GetFPHeap(t.vi), nullptr);
    EXPECT_EQ(ServiceCallCount("LoadFPHeap"), 1);

    UHandle panel = TestNewPanelHeap(t.vi);
    ClearServiceCalls();
    EXPECT_EQ(GetFPHeap(t.vi), panel);
    EXPECT_EQ(GetFPHeap(nullptr), nullptr);
    EXPECT_EQ(ServiceCallCount("LoadFPHeap"), 0) << "a loaded panel is not loaded again";
}

// The Front Panel class's methods: loading shows the owner VI's own data
// space and marks its status; unloading gives the data space back and frees
// the idle-help region; forgetting clears both words of a stored object.
TEST(PanelHeap, TheFrontPanelObjectLoadsAndUnloadsItsDataSpace) {
    TestDataSpace t;
    UHandle panel = TestNewPanelHeap(t.vi);
    ASSERT_NE(panel, nullptr);
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    const int32 fp = PanelHdrExt(panel)->topObject;
    const int32 before = Allocated();

    FPRootObj(panel)->dataSpace = reinterpret_cast<UHandle>(uintptr_t(0x1234));
    FPRootObj(panel)->idleHelpRgn = reinterpret_cast<UHandle>(uintptr_t(0x5678));
    FPRootForget(heap, fp);
    EXPECT_EQ(HeapToDS(panel), nullptr);
    EXPECT_EQ(FPRootObj(panel)->idleHelpRgn.get(), nullptr);

    t.ds()->panelHeap = nullptr;
    t.ds()->panelHeapStatus = 0;
    EXPECT_EQ(FPRootLoad(heap, fp), mgNoErr);
    EXPECT_EQ(HeapToDS(panel), t.dsh);
    EXPECT_EQ(t.ds()->panelHeap, panel);
    EXPECT_EQ(t.ds()->panelHeapStatus, 1);

    FPRootObj(panel)->idleHelpRgn = AZNewHClr(8);
    EXPECT_EQ(FPRootUnload(heap, fp), 0);
    EXPECT_EQ(t.ds()->panelHeap, nullptr);
    EXPECT_EQ(t.ds()->panelHeapStatus, 0);
    EXPECT_EQ(FPRootObj(panel)->idleHelpRgn.get(), nullptr);
    EXPECT_EQ(Allocated(), before);

    // A VI whose panel counts as shown without its heap keeps the status.
    FPRootLoad(heap, fp);
    VISetFlags(t.vi, VIGetFlags(t.vi) | kVIFlagPanelWithoutHeap);
    FPRootUnload(heap, fp);
    EXPECT_EQ(t.ds()->panelHeap, nullptr);
    EXPECT_EQ(t.ds()->panelHeapStatus, 1);
}

// Without an object layer the engine knows the classes of its own records:
// they make objects of their size and may live in a loaded panel, whose
// Front Panel object loads through its class's method; any other class is
// unknown and not loadable.
TEST(ObjectDefaults, KnowTheClassesOfTheEnginesOwnRecords) {
    const ObjectServices &d = ObjDefaultHooks();
    const struct {
        const char *name;
        DpID id;
        bool byName;
        int32 minSize;
    } cases[] = {
        {"Front Panel", kClassFrontPanel, true, int32(sizeof(FrontPanelObj))},
        {"List", kClassList, true, 0},
        {"ObjHeapHdrExtension", kClassObjHeapHdrExt, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d.dpFindID(c.name), c.byName ? c.id : 0);
        ASSERT_NE(d.objClassName(c.id), nullptr);
        EXPECT_STREQ(d.objClassName(c.id), c.name);
        EXPECT_TRUE(d.objClassLoadable(c.id));
        EXPECT_EQ(d.objClassMinSize(c.id), c.minSize);
    }
    for (DpID other : {0, 80, 152, 9999}) {
        EXPECT_EQ(d.objClassName(other), nullptr) << other;
        EXPECT_FALSE(d.objClassLoadable(other)) << other;
    }
    EXPECT_EQ(d.dpFindID("Knob"), 0);
    EXPECT_EQ(d.dpFindID(nullptr), 0);

    TestDataSpace t;
    UHandle panel = TestNewPanelHeap(t.vi);
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    EXPECT_EQ(d.newVIObject(heap, "Knob", kObjTypeQBCT), 0);
    const int32 list = d.newVIObject(heap, "List", kObjTypeQBCT);
    ASSERT_NE(list, 0);
    EXPECT_EQ(GetObjSize(heap, list), 8);
    EXPECT_EQ(d.oLoad(heap, list), mgNoErr);

    // The Front Panel object loads and unloads through its class's method.
    const int32 fp = PanelHdrExt(panel)->topObject;
    HeapSetShownDS(panel, nullptr);
    EXPECT_EQ(d.oLoad(heap, fp), mgNoErr);
    EXPECT_EQ(HeapToDS(panel), t.dsh);
    EXPECT_EQ(d.oUnload(heap, fp), 0);
    EXPECT_EQ(t.ds()->panelHeap, nullptr);
}

// The reserve message goes to every object of the heap through the object
// layer's oReserve: the header root, the Front Panel object and a list.
TEST(ObjectDefaults, TheReserveBroadcastReachesEveryObject) {
    TestDataSpace t;
    UHandle panel = TestNewPanelHeap(t.vi);
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    ASSERT_NE(gObjectServices.newVIObject(heap, "List", kObjTypeQBCT), 0);

    static std::vector<int32> sHeard;
    sHeard.clear();
    ObjectServices heard{};
    heard.oReserve = [](ObjHeap, int32, int32 reserved) { sHeard.push_back(reserved); };
    ObjectServices saved = ObjSetHooks(heard);
    gObjectServices.broadcastReserve(heap, 1);
    gObjectServices.broadcastReserve(heap, 0);
    gObjectServices.broadcastReserve(nullptr, 1);
    ObjRestoreHooks(saved);
    EXPECT_EQ(sHeard, (std::vector<int32>{1, 1, 1, 0, 0, 0}));
}

// The panel defaults answer that no window opened, and closing a front
// panel closes its window, then the heap when nothing keeps it (a VI made
// in memory, without a file, keeps its heap).
TEST(PanelDefaults, ClosingAFrontPanelAsksForItsWindowToClose) {
    TestDataSpace t;
    UHandle panel = TestNewPanelHeap(t.vi);
    ASSERT_NE(panel, nullptr);
    const PanelServices &d = PanelDefaultHooks();
    EXPECT_EQ(d.openFrontPanel(t.vi), 0);
    EXPECT_EQ(PanelWindow(panel), nullptr);
    ClearServiceCalls();
    d.closeFrontPanel(t.vi, 0);
    d.closeFrontPanel(nullptr, 0);
    EXPECT_EQ(ServiceCallCount("CloseVIWindow"), 1);
    EXPECT_EQ(VIGetPanelHeap(t.vi), panel);
}

}  // namespace
