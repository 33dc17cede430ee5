// Tests of the set of VIs in memory: the order of the test set as VIs and
// their subVIs arrive, purging from the end (callers before subVIs), the keep
// list and the purges it posts, the exit clean-up, the clipboard VI and the
// user event that serves a posted purge.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "exec/linker.h"
#include "exec/virecord.h"
#include "platform/qbmemory_internal.h"
#include "tests/loader/linkertest.h"
#include "types/typesstartup.h"

QB_PLATFORM_TESTS(complete);
QB_LOADER_LINKER_TESTS();
QB_RECORD_ENGINE_CALLS();

namespace {

std::string NameOf(UHandle vi) {
    ConstPStr n = VIGetName(vi);
    return std::string(reinterpret_cast<const char *>(n + 1), n[0]);
}

// The names of the test set, head first.
std::vector<std::string> TestSetNames() {
    std::vector<std::string> names;
    for (UHandle vi = gTestSet; vi; vi = VIRec(vi)->testSetLink) names.push_back(NameOf(vi));
    return names;
}

int32 PurgeEventsPosted() {
    int32 n = 0;
    for (const PostedEvent &e : gPosted) {
        if (e.code != kUEvtPurgeTestSet) continue;
        n++;
        EXPECT_EQ(e.window, -2);
        EXPECT_EQ(e.unique, 1);
        EXPECT_EQ(e.level, 1);
    }
    return n;
}

// ---- The order of the test set ----

struct OrderCase {
    const char *what;
    std::vector<std::pair<char, char>> calls;  // caller, subVI
    std::string insertOrder;                   // one letter a VI
    std::string expected;                      // head first
};

class TestSetOrder : public ::testing::TestWithParam<OrderCase> {};

// Bare records related as the case says, put on the test set one by one.
TEST_P(TestSetOrder, EveryVIStandsAfterItsSubVIs) {
    const OrderCase &c = GetParam();
    std::vector<UHandle> vis;
    auto vi = [&](char letter) {
        for (UHandle h : vis)
            if (NameOf(h) == std::string(1, letter)) return h;
        return UHandle(nullptr);
    };
    for (char letter : c.insertOrder) {
        std::string name = P(std::string(1, letter).c_str());
        UHandle h = TestNewVIRecord(kVIKindStandard, PS(name));
        ASSERT_NE(h, nullptr);
        TestSetRemove(h);
        vis.push_back(h);
    }
    for (auto [caller, sub] : c.calls) ASSERT_EQ(TestAddSubVI(vi(caller), vi(sub)), mgNoErr);
    for (char letter : c.insertOrder) TestSetInsert(vi(letter));

    std::string order;
    for (const std::string &n : TestSetNames()) order += n;
    EXPECT_EQ(order, c.expected) << c.what;
    EXPECT_EQ(VIsInMemoryCount(), int32(vis.size()));
    for (int32 i = 0; i < int32(c.expected.size()); i++)
        EXPECT_EQ(NameOf(VIInMemoryAt(i)), std::string(1, c.expected[size_t(i)]));
    EXPECT_EQ(VIInMemoryAt(int32(vis.size())), nullptr);
    // The linear walk meets the same VIs in the same order.
    int32 walked = 0;
    for (UHandle h = VINextInMemory(nullptr); h; h = VINextInMemory(h), walked++)
        EXPECT_EQ(h, VIInMemoryAt(walked));
    EXPECT_EQ(walked, VIsInMemoryCount());

    for (UHandle h : vis) TestDisposeVIRecord(h);
    EXPECT_EQ(gTestSet, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TestSetOrder,
    ::testing::Values(
        OrderCase{"a caller, then its subVI", {{'A', 'B'}}, "AB", "BA"},
        OrderCase{"a subVI, then its caller", {{'A', 'B'}}, "BA", "BA"},
        OrderCase{"a caller in front of a subVI's subVI moves behind the new subVI",
                  {{'A', 'C'}, {'C', 'X'}}, "XAC", "XCA"},
        OrderCase{"the moved caller's own caller moves behind it in turn",
                  {{'D', 'A'}, {'A', 'C'}, {'C', 'X'}}, "XADC", "XCAD"},
        OrderCase{"two subVIs: the caller goes after the later one",
                  {{'A', 'B'}, {'A', 'C'}}, "BCA", "CBA"},
        OrderCase{"unrelated VIs go to the head", {}, "ABC", "CBA"}));

// The test set as a plain list, placed by the rule the records' links keep:
// after the last of the VI's subVIs met before enough are met, and when a
// caller stood in front of one of them, each caller on the list is taken out
// and placed again by the same rule.
struct TestSetModel {
    std::vector<UHandle> order;

    bool Has(UHandle vi) const { return std::find(order.begin(), order.end(), vi) != order.end(); }
    bool Remove(UHandle vi) {
        auto at = std::find(order.begin(), order.end(), vi);
        if (at == order.end()) return false;
        order.erase(at);
        return true;
    }
    void Insert(UHandle vi) {
        UHandle subs = VIRec(vi)->subVIs, callers = VIRec(vi)->callers;
        const int32 nSub = VIListCount(subs);
        size_t at = 0;
        bool callerMet = false, broken = false;
        for (size_t i = 0, met = 0; i < order.size() && int32(met) < nSub; i++) {
            if (VIListIndex(subs, order[i]) >= 0) {
                met++;
                at = i + 1;
                broken = broken || callerMet;
            } else if (!callerMet && VIListIndex(callers, order[i]) >= 0) {
                callerMet = true;
            }
        }
        order.insert(order.begin() + std::ptrdiff_t(at), vi);
        if (!broken) return;
        for (int32 i = 0; i < VIListCount(callers); i++) {
            UHandle caller = VIListAt(callers, i);
            if (caller != vi && Remove(caller)) Insert(caller);
        }
    }
};

// Generated hierarchies (a VI calls only VIs made before it, so the graph has
// no cycle) with VIs taken off and put on the test set at random: after every
// step the records' links, the positions, the counts, the membership and the
// look-up by name all agree with the plain list.
TEST(TestSet, PositionsAndMembershipFollowTheLinksOnGeneratedHierarchies) {
    std::mt19937 random(55);
    for (int32 graph = 0; graph < 40; graph++) {
        SCOPED_TRACE(graph);
        const int32 n = 2 + int32(random() % 14);
        std::vector<UHandle> vis;
        for (int32 i = 0; i < n; i++) {
            // Some names repeat, so the look-up by name must take the first.
            std::string name = P(("V" + std::to_string(random() % 10)).c_str());
            UHandle vi = TestNewVIRecord(kVIKindStandard, PS(name));
            ASSERT_NE(vi, nullptr);
            ASSERT_EQ(TestSetRemove(vi), 1);
            vis.push_back(vi);
        }
        for (int32 caller = 1; caller < n; caller++)
            for (int32 sub = 0; sub < caller; sub++) {
                if (random() % 3 == 0) {
                    ASSERT_EQ(TestAddSubVI(vis[size_t(caller)], vis[size_t(sub)]), mgNoErr);
                }
            }

        TestSetModel model;
        for (int32 step = 0; step < 300; step++) {
            UHandle vi = vis[random() % vis.size()];
            if (model.Has(vi)) {
                ASSERT_EQ(TestSetRemove(vi), 1);
                model.Remove(vi);
            } else {
                ASSERT_EQ(TestSetRemove(vi), 0);
                TestSetInsert(vi);
                model.Insert(vi);
            }
            std::vector<UHandle> linked;
            for (UHandle at = gTestSet; at && linked.size() <= vis.size(); at = VIRec(at)->testSetLink)
                linked.push_back(at);
            ASSERT_EQ(linked, model.order) << "step " << step;
            ASSERT_EQ(VIsInMemoryCount(), int32(model.order.size()));
            for (size_t i = 0; i <= model.order.size(); i++)
                ASSERT_EQ(VIInMemoryAt(int32(i)), i < model.order.size() ? model.order[i] : nullptr);
            for (UHandle v : vis) {
                ASSERT_EQ(OnTestSet(v), model.Has(v));
                UHandle first = nullptr;
                for (UHandle at : model.order)
                    if (!first && PStrEqual(VIGetName(at), VIGetName(v))) first = at;
                ASSERT_EQ(FindVIByName(VIGetName(v)), first);
            }
        }
        for (UHandle vi : vis) TestDisposeVIRecord(vi);
        ASSERT_EQ(gTestSet, nullptr);
        EXPECT_FALSE(OnTestSet(vis[0]));
    }
}

TEST(TestSet, InsertingTwiceIsABrokenInvariantAndRemovingAnAbsentVIGivesZero) {
    UHandle a = TestNewVIRecord(kVIKindStandard, PS(P("A")));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(Asserts([&] { TestSetInsert(a); }));
    EXPECT_EQ(TestSetNames(), std::vector<std::string>{"A"});
    EXPECT_EQ(TestSetRemove(a), 1);
    EXPECT_EQ(TestSetRemove(a), 0);
    EXPECT_FALSE(OnTestSet(a));
    TestDisposeVIRecord(a);
}

TEST(TestSet, TheShellHearsWhenTheSetBecomesEmpty) {
    UHandle a = TestNewVIRecord(kVIKindStandard, PS(P("A")));
    UHandle b = TestNewVIRecord(kVIKindStandard, PS(P("B")));
    ClearServiceCalls();
    TestSetRemove(a);
    EXPECT_EQ(ServiceCallCount("TestSetEmptied"), 0);
    TestSetRemove(b);
    EXPECT_EQ(ServiceCallCount("TestSetEmptied"), 1);
    EXPECT_EQ(TestSetRemove(b), 0);
    EXPECT_EQ(ServiceCallCount("TestSetEmptied"), 1) << "an absent VI changes nothing";
    TestDisposeVIRecord(a);
    TestDisposeVIRecord(b);
}

TEST(TestSet, FindVIByNameTakesTheExactName) {
    UHandle a = TestNewVIRecord(kVIKindStandard, PS(P("Main.vi")));
    EXPECT_EQ(FindVIByName(PS(P("Main.vi"))), a);
    EXPECT_EQ(FindVIByName(PS(P("main.vi"))), nullptr);
    EXPECT_EQ(FindVIByName(nullptr), nullptr);
    TestDisposeVIRecord(a);
}

TEST(TestSet, IsVIDSPKnowsTheOwnDataSpaceAndItsClones) {
    TestDataSpace own, other;
    UHandle clone = DSNewHClr(int32(sizeof(DataSpace)));
    ASSERT_NE(clone, nullptr);
    own.ds()->nextClone = clone;
    DataSpace *c = reinterpret_cast<DataSpace *>(*clone);
    EXPECT_TRUE(IsVIDSP(own.vi, own.ds()));
    EXPECT_TRUE(IsVIDSP(own.vi, c));
    EXPECT_FALSE(IsVIDSP(own.vi, other.ds()));
    own.ds()->nextClone = nullptr;
    DSDisposeHandle(clone);
}

// ---- Purging and the keep list (VIs made by NewVICore, linked by the linker) ----

// A caller's reference to its subVI, bound at once when the subVI is in
// memory.
void Calls(UHandle caller, UHandle sub) {
    EXPECT_EQ(AddExtern(uintptr_t(caller), -1, VIGetName(caller), kRsrcKindQBIN, VIGetName(sub), nullptr, kRsrcKindQBIN,
                        nullptr, nullptr),
              1);
}

class Purging : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MakeKeepList(), mgNoErr);
        gPosted.clear();
        fBefore = Allocated();
        ClearServiceCalls();
    }
    void TearDown() override {
        SetPurgeability(nullptr, 1);
        PurgeTestSet(0);
        EXPECT_EQ(gTestSet, nullptr);
        EXPECT_EQ(Allocated(), fBefore) << "memory left allocated";
    }
    UHandle NewVI(const char *name) {
        std::string n = P(name);
        UHandle vi = NewVICore(kVIKindStandard, PS(n), -1);
        EXPECT_NE(vi, nullptr);
        return vi;
    }
    EventRecorder fEvents;
    int32 fBefore = 0;
};

TEST_F(Purging, CallersGoBeforeTheirSubVIs) {
    UHandle b = NewVI("B");
    UHandle a = NewVI("A");
    Calls(a, b);
    EXPECT_EQ(TestSetNames(), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(IsPurgeable(a));
    EXPECT_FALSE(IsPurgeable(b));  // its caller is in memory
    // Walking from the end, A goes first, and B then has no caller left.
    PurgeTestSet(0);
    EXPECT_EQ(gTestSet, nullptr);
}

TEST_F(Purging, AVIWithAnOpenPanelWindowStays) {
    UHandle a = NewVI("A");
    TestPanelWindows windows;
    ASSERT_EQ(gPanelServices.openFrontPanel(a), 1);
    EXPECT_FALSE(IsPurgeable(a));
    PurgeTestSet(0);
    EXPECT_EQ(TestSetNames(), std::vector<std::string>{"A"});
    gPanelServices.closeVIWindow(VIGetPanelHeap(a), 0);
    EXPECT_TRUE(IsPurgeable(a));
}

TEST_F(Purging, AProxyCallerIsNeverPurgeable) {
    UHandle px = NewVICore(kVIKindProxyCaller, PS(P("px")), -1);
    ASSERT_NE(px, nullptr);
    EXPECT_FALSE(IsPurgeable(px));
    PurgeTestSet(0);
    EXPECT_TRUE(OnTestSet(px));
    DisposeInstrument(px, 1);
}

TEST_F(Purging, ANameHeldTwiceStaysUntilBothHoldsEnd) {
    UHandle a = NewVI("A");
    ConstPStr name = VIGetName(a);
    ASSERT_EQ(SetPurgeability(name, 0), mgNoErr);
    ASSERT_EQ(SetPurgeability(name, 0), mgNoErr);
    EXPECT_EQ(GetPurgeability(name), 0);
    EXPECT_EQ(PurgeEventsPosted(), 0);

    EXPECT_EQ(SetPurgeability(name, 1), mgNoErr);  // one hold left
    EXPECT_EQ(GetPurgeability(name), 0);
    PurgeTestSet(0);
    EXPECT_TRUE(OnTestSet(a));
    EXPECT_EQ(PurgeEventsPosted(), 0);

    EXPECT_EQ(SetPurgeability(name, 1), mgNoErr);  // the last hold: a purge is posted
    EXPECT_EQ(GetPurgeability(name), 1);
    EXPECT_EQ(PurgeEventsPosted(), 1);
    PurgeTestSet(0);
    EXPECT_EQ(gTestSet, nullptr);
}

TEST_F(Purging, ReleasingTheWholeKeepListPostsAPurgeOnlyWhenItHeldANameAndEmptiesIt) {
    // The initial state (also after an earlier test's reset) posts nothing.
    EXPECT_EQ(SetPurgeability(nullptr, 1), mgNoErr);
    EXPECT_EQ(PurgeEventsPosted(), 0);

    UHandle a = NewVI("A");
    UHandle b = NewVI("B");
    ASSERT_EQ(SetPurgeability(VIGetName(a), 0), mgNoErr);
    ASSERT_EQ(SetPurgeability(VIGetName(b), 0), mgNoErr);
    // Making a name purgeable that is not held changes nothing.
    EXPECT_EQ(SetPurgeability(PS(P("C")), 1), mgNoErr);
    EXPECT_EQ(PurgeEventsPosted(), 0);

    EXPECT_EQ(SetPurgeability(nullptr, 1), mgNoErr);
    EXPECT_EQ(PurgeEventsPosted(), 1);
    EXPECT_EQ(GetPurgeability(VIGetName(a)), 1);
    EXPECT_EQ(GetPurgeability(VIGetName(b)), 1);
    EXPECT_EQ(GetPurgeability(nullptr), 1);
}

// A VI without a name is purgeable: the empty entry of the keep list's
// initial state holds nothing.
TEST_F(Purging, AnUnnamedVIIsNotHeldByTheEmptyEntry) {
    ASSERT_EQ(SetPurgeability(PS(P("A")), 0), mgNoErr);  // the lists exist
    UHandle vi = NewVICore(kVIKindStandard, PS(P("")), -1);
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(GetPurgeability(VIGetName(vi)), 1);
    EXPECT_TRUE(IsPurgeable(vi));
    PurgeTestSet(0);
    EXPECT_FALSE(OnTestSet(vi));
}

TEST_F(Purging, CloseInstrumentDisposesAPurgeableVIAndMarksAKeptOneClosed) {
    UHandle a = NewVI("A");
    UHandle b = NewVI("B");
    ASSERT_EQ(SetPurgeability(VIGetName(b), 0), mgNoErr);
    EXPECT_EQ(CloseInstrument(a, 0, 0, 0), 0);
    EXPECT_FALSE(OnTestSet(a));
    EXPECT_EQ(CloseInstrument(b, 0, 0, 0), 0);
    ASSERT_TRUE(OnTestSet(b));
    EXPECT_NE(VIGetExecFlags(b) & kVIExecHeapDisposable, 0u);
    EXPECT_EQ(ServiceCallCount("EnterText"), 2);
}

TEST_F(Purging, TheExitCleanUpClosesEveryVIWhateverHoldsIt) {
    UHandle c = NewVI("C");
    UHandle b = NewVI("B");
    UHandle a = NewVI("A");
    Calls(a, b);
    Calls(b, c);
    ASSERT_EQ(SetPurgeability(VIGetName(b), 0), mgNoErr);
    ASSERT_EQ(SetPurgeability(VIGetName(b), 0), mgNoErr);
    UHandle px = NewVICore(kVIKindProxyCaller, PS(P("px")), -1);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(CleanUpTestSet(0), 0);
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(GetPurgeability(PS(P("B"))), 1);
    EXPECT_EQ(ServiceCallCount("EmptyClipVI"), 1);
    EXPECT_EQ(ServiceCallCount("AppServerShutDown"), 1);
}

// The clipboard VI: kind 3, off the test set but counted among the VIs in
// memory, last.
TEST_F(Purging, TheClipboardVIIsMadeAtStartAndClosedAtTheEnd) {
    UHandle a = NewVI("A");
    InitSpecialVIs();
    ASSERT_NE(gClipVI, nullptr);
    EXPECT_EQ(VIGetKind(gClipVI), kVIKindClipboard);
    EXPECT_EQ(NameOf(gClipVI), "Clipboard");
    EXPECT_NE(VIGetFlags(gClipVI) & kVIFlagLoaded, 0u);
    EXPECT_FALSE(OnTestSet(gClipVI));
    EXPECT_EQ(VIsInMemoryCount(), 2);
    EXPECT_EQ(VIInMemoryAt(0), a);
    EXPECT_EQ(VIInMemoryAt(1), gClipVI);
    EXPECT_EQ(ServiceCallCount("SetClipVIFromExt"), 1);
    DisposeSpecialVIs();
    EXPECT_EQ(gClipVI, nullptr);
    EXPECT_EQ(VIsInMemoryCount(), 1);
}

}  // namespace
