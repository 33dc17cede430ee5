// A VI hierarchy built in memory the way loading builds one: records made
// by NewVICore, publics and subVI references joined by the linker (one
// reference made before its subVI exists and patched when it appears). It
// must link into a test set that keeps every VI after its subVIs, purge and
// clean up callers before subVIs, and leave nothing allocated.
#include <map>
#include <string>
#include <vector>

#include "exec/linker.h"
#include "exec/linker_internal.h"
#include "exec/virecord.h"
#include "platform/qbmemory_internal.h"
#include "tests/loader/linkertest.h"
#include "types/typesstartup.h"

QB_PLATFORM_TESTS(complete);
QB_LOADER_LINKER_TESTS();

namespace {

// The VIs disposed of, in order: disposing of a VI first drops the queued
// events that name it, through the window layer's filter.
std::map<intptr_t, std::string> gNames;
std::vector<std::string> gDisposed;
void RecordFilter(int32 (*match)(intptr_t, int32, const intptr_t *), intptr_t arg) {
    if (match == FilterInstrHandleEvents) gDisposed.push_back(gNames.count(arg) ? gNames[arg] : "?");
}

// The hierarchy: A calls B and C, which both call D,
// with A's reference to C made before C exists. A has a data space of its
// own; every record, panel heap, list and public goes with the VIs.
class Hierarchy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MakeKeepList(), mgNoErr);
        gNames.clear();
        gDisposed.clear();
        fBefore = Allocated();

        EngineHooks hooks = EngineDefaultHooks();
        hooks.postUserEvent = RecordEvent;
        hooks.filterUserEvents = RecordFilter;
        fSaved = EngineSetHooks(hooks);
        // The hierarchy is made in memory: a missing subVI is not loaded.
        fSavedLoad = gPatches[kLinkQBIN].load;
        gPatches[kLinkQBIN].load = [](ConstPStr, FPath, FPath, int32, const uint8 *, int32) { return int32(0); };

        d = NewVI("D");
        b = NewVI("B");
        a = NewVI("A");
        EXPECT_EQ(Calls(b, d), 1);
        EXPECT_EQ(Calls(a, b), 1);
        EXPECT_EQ(Calls(a, "C"), 0) << "C is not in memory: the reference waits";
        EXPECT_EQ(VISubVICount(a), 1);
        c = NewVI("C");  // its public patches A's waiting reference
        EXPECT_EQ(Calls(c, d), 1);
        ASSERT_EQ(NewDefaultDSandTM(a), mgNoErr);
        InitDataSpace(VIGetOwnDS(a));
    }
    void TearDown() override {
        SetPurgeability(nullptr, 1);
        PurgeTestSet(0);
        EXPECT_EQ(gTestSet, nullptr);
        EngineRestoreHooks(fSaved);
        gPatches[kLinkQBIN].load = fSavedLoad;
        EXPECT_EQ(Allocated(), fBefore) << "memory left allocated";
    }

    UHandle NewVI(const char *name) {
        UHandle vi = NewVICore(kVIKindStandard, PS(P(name)), -1);
        EXPECT_NE(vi, nullptr);
        gNames[intptr_t(vi)] = name;
        return vi;
    }
    static int32 Calls(UHandle caller, const std::string &subName) {
        return AddExtern(uintptr_t(caller), -1, VIGetName(caller), kRsrcKindQBIN, PS(P(subName)), nullptr, kRsrcKindQBIN,
                         nullptr, nullptr);
    }
    static int32 Calls(UHandle caller, UHandle sub) {
        ConstPStr n = VIGetName(sub);
        return Calls(caller, std::string(reinterpret_cast<const char *>(n + 1), n[0]));
    }
    // The position of vi on the test set, head 0; -1 when absent.
    static int32 Position(UHandle vi) {
        int32 i = 0;
        for (UHandle at = gTestSet; at; at = VIRec(at)->testSetLink, i++)
            if (at == vi) return i;
        return -1;
    }

    UHandle a = nullptr, b = nullptr, c = nullptr, d = nullptr;
    EngineHooks fSaved{};
    LinkLoadProc fSavedLoad = nullptr;
    int32 fBefore = 0;
};

TEST_F(Hierarchy, LinksIntoATestSetWithEveryVIAfterItsSubVIs) {
    EXPECT_EQ(VISubVICount(a), 2);
    EXPECT_GE(VIListIndex(VIRec(a)->subVIs, c), 0) << "the waiting reference was patched";
    EXPECT_EQ(VICallerCount(d), 2);
    EXPECT_EQ(VICallerAt(b, 0), a);
    EXPECT_EQ(VICallerAt(c, 0), a);
    EXPECT_EQ(VICallerCount(a), 0);
    EXPECT_TRUE(HasCallersOnTestSet(d));
    EXPECT_FALSE(HasCallersOnTestSet(a));
    for (UHandle vi : {a, b, c, d}) EXPECT_GE(Position(vi), 0);
    EXPECT_LT(Position(d), Position(b));
    EXPECT_LT(Position(d), Position(c));
    EXPECT_LT(Position(b), Position(a));
    EXPECT_LT(Position(c), Position(a));
    EXPECT_EQ(VIExecState(c), 1) << "a sound reference leaves its caller runnable";
    EXPECT_EQ(VIExecState(a), 1);
    EXPECT_TRUE(IsPurgeable(a));
    for (UHandle vi : {b, c, d}) EXPECT_FALSE(IsPurgeable(vi));
}

TEST_F(Hierarchy, PurgeTakesCallersBeforeSubVIsAndSparesWhatAWindowHolds) {
    TestPanelWindows windows;
    ASSERT_EQ(gPanelServices.openFrontPanel(b), 1);
    PurgeTestSet(0);
    // A goes first; C then has no caller left; B keeps its window and so D
    // its caller.
    ASSERT_EQ(gDisposed.size(), 2u);
    EXPECT_EQ(gDisposed[0], "A");
    EXPECT_EQ(gDisposed[1], "C");
    EXPECT_EQ(Position(d), 0);
    EXPECT_EQ(Position(b), 1);
    EXPECT_EQ(VICallerCount(d), 1);
    EXPECT_EQ(VICallerAt(d, 0), b);

    gPanelServices.closeVIWindow(VIGetPanelHeap(b), 0);
    PurgeTestSet(0);
    EXPECT_EQ(gDisposed, (std::vector<std::string>{"A", "C", "B", "D"}));
    EXPECT_EQ(gTestSet, nullptr);
}

TEST_F(Hierarchy, ExitCleanUpClosesCallersBeforeSubVIsWhateverHoldsThem) {
    TestPanelWindows windows;
    ASSERT_EQ(gPanelServices.openFrontPanel(d), 1);
    ASSERT_EQ(SetPurgeability(VIGetName(b), 0), mgNoErr);
    ASSERT_EQ(SetPurgeability(VIGetName(b), 0), mgNoErr);
    EXPECT_EQ(CleanUpTestSet(0), 0);
    EXPECT_EQ(gTestSet, nullptr);
    ASSERT_EQ(gDisposed.size(), 4u);
    auto at = [](const char *name) {
        for (size_t i = 0; i < gDisposed.size(); i++)
            if (gDisposed[i] == name) return int32(i);
        return -1;
    };
    EXPECT_EQ(at("A"), 0);
    EXPECT_LT(at("B"), at("D"));
    EXPECT_LT(at("C"), at("D"));
    EXPECT_EQ(GetPurgeability(PS(P("B"))), 1) << "the holds of the keep list went with B";
}

}  // namespace
