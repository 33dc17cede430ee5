// Tests of reentrant VIs and their cloned data spaces: a clone per call site
// of a reentrant VI with code, one more per call site of each clone of a
// reentrant caller (also when the subVI comes late), the switch between
// shared and reentrant, the dispose message a clone's code hears, call sites
// that may not be written, clones that cannot be made, and a VI that reaches
// itself. The VIs have real code (tests/loader/clumps/reentrant.c), so clones
// take the code's init messages.
#include <algorithm>
#include <string>
#include <vector>

#include "exec/codeblock.h"
#include "exec/execsys.h"
#include "exec/linker_internal.h"
#include "loader/reentrant.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "tests/loader/linkertest.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/objlist.h"
#include "types/tdtable.h"

QB_PLATFORM_TESTS(complete);
QB_LOADER_LINKER_TESTS();

namespace {

// The data behind the header of every test VI: the code's count of init
// messages, a value that is part of the VI's defaults, then the call-site
// slots.
constexpr int32 kHdr = int32(sizeof(DataSpace));
constexpr int32 kInits = kHdr;
constexpr int32 kValue = kHdr + 4;
// The value that asks the code to leave the init slot empty.
constexpr int32 kNoInitValue = -404;
constexpr int32 Site(int32 k) { return kHdr + 8 + 4 * k; }

int32 Word(UHandle dsh, int32 offset) {
    int32 v;
    memcpy(&v, *dsh + offset, 4);
    return v;
}
void SetWord(UHandle dsh, int32 offset, int32 v) { memcpy(*dsh + offset, &v, 4); }
DataSpace *Hdr(UHandle dsh) { return reinterpret_cast<DataSpace *>(*dsh); }
UHandle SlotDS(UHandle dsh, int32 site) { return HandleSlot::SlotValueToHandle(uint32(Word(dsh, site))); }

int32 PublicOf(UHandle vi) {
    int32 row = 0;
    PublicPresent(VIGetName(vi), kRsrcKindVIDS, &row);
    return row;
}
// The clones in the VI's clone list, in order of creation.
std::vector<UHandle> Clones(UHandle vi) {
    std::vector<UHandle> v;
    const int32 pub = PublicOf(vi);
    for (int32 i = 0; pub && i < LinkListCount(LinkRowAt(pub)->list); i++)
        v.push_back(HandleSlot::SlotValueToHandle(uint32(LinkListAt(LinkRowAt(pub)->list, i))));
    return v;
}
// The clones chained from the VI's own data space.
std::vector<UHandle> Chained(UHandle vi) {
    std::vector<UHandle> v;
    for (UHandle h = Hdr(VIGetOwnDS(vi))->nextClone; h; h = Hdr(h)->nextClone) v.push_back(h);
    return v;
}
bool SameSet(std::vector<UHandle> a, std::vector<UHandle> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// The clones whose code heard the dispose message, once per message.
std::vector<UHandle> gDisposed;
void RecordDispose(DataSpace *ds) { gDisposed.push_back(ds->self); }
// Every clone of the VI records its dispose message.
void RecordDisposeOfClones(UHandle vi) {
    for (UHandle c : Clones(vi)) Hdr(c)->procs.dispose = RecordDispose;
}

std::vector<std::string> gAlerts;
ConstPStr RecordAlert(ConstPStr message, int32) {
    gAlerts.emplace_back(reinterpret_cast<const char *>(message + 1), message[0]);
    return message;
}

class Reentrant : public ::testing::Test {
protected:
    void SetUp() override {
        fTable.SetClumpInit();
        fCode = ReadClumpCode(QB_REENTRANT_CODE);
        ASSERT_NE(fCode, nullptr);
        {
            ScopedPreferences prefs("*ESys.StdNParallel: 0\n");
            ASSERT_EQ(InitExec(), mgNoErr);
        }
        fEngineUp = true;
        fSavedHost = gDSHost;
        fSavedLayout = gDSLayout;
        ExecInstallDSHost();
        PlatformHooks hooks{};
        hooks.alert = RecordAlert;
        fSavedPlatform = PlatformSetHooks(hooks);
        gAlerts.clear();
        gDisposed.clear();
    }
    void TearDown() override {
        // In reverse order of making: mostly callers before their subVIs, as
        // purging disposes of them, so each caller takes its clones along.
        for (auto vi = fVIs.rbegin(); vi != fVIs.rend(); ++vi) DisposeVI(*vi);
        PlatformRestoreHooks(fSavedPlatform);
        DSRestoreHost(fSavedHost);
        DSSetLayout(fSavedLayout);
        if (fEngineUp) FinishExec();
        DisposeClumpCode(fCode);
    }

    // A standard VI with its own data space built from its type and
    // defaults (value), the given number of call-site slots, published as
    // 'VIDS', with the test code unless withCode is false.
    UHandle NewVI(const char *name, int32 slots, bool reentrant, bool withCode = true, int32 value = 0) {
        UHandle vi = TestNewVIRecord(kVIKindStandard, PS(P(name)));
        EXPECT_NE(vi, nullptr);
        std::string notation = "{block(" + std::to_string(kHdr) + "), i32, flag(0x2000) i32";
        for (int32 i = 0; i < slots; i++) notation += ", u32";
        notation += "}";
        uint8 buf[512];
        const int32 n = TDBuildFromNotation(notation.c_str(), buf, int32(sizeof buf));
        EXPECT_GT(n, 0);
        UHandle type = DSNewHandle(n);
        memcpy(*type, buf, size_t(n));
        VIRec(vi)->dsTypeMap = type;
        UHandle defaults = AZNewHandle(4);
        const be32 flat = value;
        memcpy(*defaults, &flat, 4);
        UHandle dsh = BuildVIDataSpace(vi, defaults, 0);
        AZDisposeHandle(defaults);
        EXPECT_NE(dsh, nullptr);
        Hdr(dsh)->viRecord = vi;
        VISetOwnDS(vi, dsh);
        InitDataSpace(dsh);
        if (withCode) {
            VIRec(vi)->code = fCode;
            EXPECT_EQ(InitCode(fCode, dsh), mgNoErr);
            CodeInitCodePtrsMsg(dsh);
            EXPECT_EQ(CodeInitMsg(dsh), mgNoErr);
        }
        if (reentrant) VISetFlags(vi, VIGetFlags(vi) | kVIFlagReentrant);
        EXPECT_EQ(AddPublic(uintptr_t(dsh), VIGetName(vi), nullptr, kRsrcKindVIDS, nullptr), 0);
        fVIs.push_back(vi);
        return vi;
    }
    // Disposes of a VI before the end of the test.
    void DisposeNow(UHandle vi) {
        fVIs.erase(std::find(fVIs.begin(), fVIs.end(), vi));
        DisposeVI(vi);
    }
    void DisposeVI(UHandle vi) {
        if (UHandle dsh = VIGetOwnDS(vi)) DisposeDataSpace(dsh, 1);
        DSDisposeHandle(VIRec(vi)->dsTypeMap);
        VIRec(vi)->dsTypeMap = nullptr;
        VIRec(vi)->code = nullptr;
        TestDisposeVIRecord(vi);
    }
    static UHandle Own(UHandle vi) { return VIGetOwnDS(vi); }
    // The caller's own data space refers to the callee's at a call site.
    static int32 Refer(UHandle caller, const char *callee, int32 site) {
        return AddExtern(uintptr_t(Own(caller)), site, VIGetName(caller), kRsrcKindVIDS, PS(P(callee)), nullptr, kRsrcKindVIDS,
                         nullptr, nullptr);
    }
    static int32 Unrefer(UHandle caller, const char *callee, int32 site) {
        return RemExtern(uintptr_t(Own(caller)), site, VIGetName(caller), kRsrcKindVIDS, PS(P(callee)), kRsrcKindVIDS);
    }
    // Each of the caller copies holds, at each site, a clone of callee of
    // its own, which names that copy as its caller and took one init message.
    static void ExpectOwnClones(const std::vector<UHandle> &copies, const std::vector<int32> &sites, UHandle callee) {
        std::vector<UHandle> seen;
        for (UHandle copy : copies) {
            for (int32 site : sites) {
                UHandle c = SlotDS(copy, site);
                ASSERT_NE(c, nullptr);
                EXPECT_NE(c, Own(callee));
                EXPECT_EQ(Hdr(c)->viRecord, callee);
                EXPECT_EQ(Hdr(c)->callerDS, copy);
                EXPECT_EQ(Hdr(c)->magic, kMagicDATA);
                EXPECT_EQ(Word(c, kInits), 1);
                seen.push_back(c);
            }
        }
        EXPECT_TRUE(SameSet(seen, Clones(callee)));
        EXPECT_TRUE(SameSet(Chained(callee), Clones(callee)));
    }

    TestRTTable fTable;
    UHandle fCode = nullptr;
    bool fEngineUp = false;
    DSHost fSavedHost{};
    DSLayout fSavedLayout{};
    PlatformHooks fSavedPlatform{};
    std::vector<UHandle> fVIs;
};

TEST_F(Reentrant, TwoCallSitesOfOneCallerGetTwoClonesOfTheCurrentDefaults) {
    UHandle sub = NewVI("sub", 0, true, true, 7);
    UHandle top = NewVI("top", 2, false);
    EXPECT_EQ(Word(Own(sub), kValue), 7);
    SetWord(Own(sub), kValue, 9);

    EXPECT_EQ(Refer(top, "sub", Site(0)), 1);
    EXPECT_EQ(Refer(top, "sub", Site(1)), 1);
    ExpectOwnClones({Own(top)}, {Site(0), Site(1)}, sub);
    const std::vector<UHandle> clones = Clones(sub);
    ASSERT_EQ(clones.size(), 2u);
    EXPECT_EQ(clones[0], SlotDS(Own(top), Site(0)));
    for (UHandle c : clones) EXPECT_EQ(Word(c, kValue), 9);
    EXPECT_TRUE(gAlerts.empty());

    // One call site goes: its clone goes, and its code hears it once.
    RecordDisposeOfClones(sub);
    EXPECT_EQ(Unrefer(top, "sub", Site(0)), 0);
    EXPECT_EQ(gDisposed, std::vector<UHandle>{clones[0]});
    EXPECT_EQ(Clones(sub), std::vector<UHandle>{clones[1]});
    EXPECT_EQ(Chained(sub), std::vector<UHandle>{clones[1]});
    EXPECT_EQ(Word(Own(top), Site(0)), 0);

    // The caller goes: so does the clone its other call site holds.
    DisposeNow(top);
    EXPECT_EQ(gDisposed, (std::vector<UHandle>{clones[0], clones[1]}));
    EXPECT_TRUE(Clones(sub).empty());
    EXPECT_TRUE(Chained(sub).empty());
}

TEST_F(Reentrant, EachCloneOfAReentrantCallerMakesOneMoreClonePerCallSite) {
    UHandle leaf = NewVI("leaf", 0, true);
    UHandle mid = NewVI("mid", 2, true);
    UHandle top = NewVI("top", 2, false);
    EXPECT_EQ(Refer(mid, "leaf", Site(0)), 1);
    EXPECT_EQ(Refer(mid, "leaf", Site(1)), 1);
    EXPECT_EQ(Clones(leaf).size(), 2u);
    EXPECT_EQ(Refer(top, "mid", Site(0)), 1);
    EXPECT_EQ(Refer(top, "mid", Site(1)), 1);

    ExpectOwnClones({Own(top)}, {Site(0), Site(1)}, mid);
    std::vector<UHandle> mids = Clones(mid);
    mids.push_back(Own(mid));
    ExpectOwnClones(mids, {Site(0), Site(1)}, leaf);
    EXPECT_EQ(Clones(leaf).size(), 6u);

    // A clone of the caller goes with the clones its own slots hold.
    UHandle m0 = SlotDS(Own(top), Site(0));
    RecordDisposeOfClones(leaf);
    RecordDisposeOfClones(mid);
    const std::vector<UHandle> expectedGone = {SlotDS(m0, Site(0)), SlotDS(m0, Site(1)), m0};
    EXPECT_EQ(Unrefer(top, "mid", Site(0)), 0);
    EXPECT_TRUE(SameSet(gDisposed, expectedGone));
    EXPECT_EQ(gDisposed.size(), 3u);
    EXPECT_EQ(Clones(mid).size(), 1u);
    EXPECT_EQ(Clones(leaf).size(), 4u);
    EXPECT_TRUE(SameSet(Chained(leaf), Clones(leaf)));
}

TEST_F(Reentrant, ALateSubVIPatchesEveryCloneOfItsCaller) {
    UHandle mid = NewVI("mid", 2, true);
    UHandle top = NewVI("top", 2, false);
    EXPECT_EQ(Refer(mid, "leaf", Site(0)), 0);
    EXPECT_EQ(Refer(mid, "leaf", Site(1)), 0);
    EXPECT_EQ(Refer(top, "mid", Site(0)), 1);
    EXPECT_EQ(Refer(top, "mid", Site(1)), 1);
    std::vector<UHandle> mids = Clones(mid);
    ASSERT_EQ(mids.size(), 2u);
    for (UHandle m : mids) EXPECT_EQ(Word(m, Site(0)), 0);

    UHandle leaf = NewVI("leaf", 0, true);
    mids.push_back(Own(mid));
    ExpectOwnClones(mids, {Site(0), Site(1)}, leaf);
    EXPECT_EQ(Clones(leaf).size(), 6u);
}

TEST_F(Reentrant, SwitchingToSharedDisposesEveryCloneAndBackMakesNewOnes) {
    UHandle leaf = NewVI("leaf", 0, true, true, 5);
    UHandle mid = NewVI("mid", 1, true);
    UHandle top = NewVI("top", 2, false);
    EXPECT_EQ(Refer(mid, "leaf", Site(0)), 1);
    EXPECT_EQ(Refer(top, "mid", Site(0)), 1);
    EXPECT_EQ(Refer(top, "mid", Site(1)), 1);
    std::vector<UHandle> mids = Clones(mid);
    mids.push_back(Own(mid));
    const std::vector<UHandle> before = Clones(leaf);
    ASSERT_EQ(before.size(), 3u);

    RecordDisposeOfClones(leaf);
    ChangeVIReentrancy(leaf, 0);
    EXPECT_FALSE(VIGetFlags(leaf) & kVIFlagReentrant);
    // Each clone's code heard the dispose message once.
    EXPECT_EQ(gDisposed.size(), before.size());
    EXPECT_TRUE(SameSet(gDisposed, before));
    EXPECT_TRUE(Clones(leaf).empty());
    EXPECT_EQ(Hdr(Own(leaf))->nextClone, nullptr);
    for (UHandle m : mids) EXPECT_EQ(SlotDS(m, Site(0)), Own(leaf));

    SetWord(Own(leaf), kValue, 11);
    ChangeVIReentrancy(leaf, 1);
    EXPECT_TRUE(VIGetFlags(leaf) & kVIFlagReentrant);
    ExpectOwnClones(mids, {Site(0)}, leaf);
    for (UHandle c : Clones(leaf)) EXPECT_EQ(Word(c, kValue), 11);

    // Becoming reentrant while clones exist is refused.
    ChangeVIReentrancy(leaf, 0);
    const int32 pub = PublicOf(leaf);
    UHandle stray = CloneDS(leaf);
    ASSERT_NE(stray, nullptr);
    int32 list = LinkRowAt(pub)->list;
    ASSERT_EQ(ObjListInsert(gLinkHeap, &list, int32(HandleSlot::HandleToSlotValue(stray)), 0x7FFFFFFF), mgNoErr);
    LinkRowAt(pub)->list = list;
    EXPECT_TRUE(Asserts([&] { ChangeVIReentrancy(leaf, 1); }));
    EXPECT_FALSE(VIGetFlags(leaf) & kVIFlagReentrant);
    ObjListSearchDelete(gLinkHeap, LinkRowAt(pub)->list, int32(HandleSlot::HandleToSlotValue(stray)));
    DeflateData(reinterpret_cast<ConstTDPtr>(*Hdr(stray)->typeMap), *stray, *stray + Hdr(stray)->size);
    DSDisposeHandle(stray);
}

TEST_F(Reentrant, AReentrantVIWithoutCodeIsNeverCloned) {
    UHandle sub = NewVI("sub", 0, true, false);
    UHandle top = NewVI("top", 2, false);
    EXPECT_EQ(Refer(top, "sub", Site(0)), 1);
    EXPECT_EQ(Refer(top, "sub", Site(1)), 1);
    EXPECT_EQ(SlotDS(Own(top), Site(0)), Own(sub));
    EXPECT_EQ(SlotDS(Own(top), Site(1)), Own(sub));
    EXPECT_TRUE(Clones(sub).empty());
    EXPECT_EQ(Hdr(Own(sub))->nextClone, nullptr);
    EXPECT_TRUE(gAlerts.empty());
}

// Code that fills the slots of its VI's own data space but leaves one of a
// clone's empty gets no clone: the call site falls back to the shared data
// space after the alert, as when a clone cannot be made, and nothing of the
// clone is left.
TEST_F(Reentrant, ACloneWhoseCodeLeavesASlotEmptyIsNotMade) {
    UHandle sub = NewVI("sub", 0, true);
    UHandle top = NewVI("top", 1, false);
    // Once made and gone, so that every lasting allocation is made.
    EXPECT_EQ(Refer(top, "sub", Site(0)), 1);
    EXPECT_EQ(Unrefer(top, "sub", Site(0)), 1);
    SetWord(Own(sub), kValue, kNoInitValue);
    const int32 live = Allocated();
    EXPECT_FALSE(Asserts([&] { EXPECT_EQ(Refer(top, "sub", Site(0)), 1); }));
    EXPECT_EQ(SlotDS(Own(top), Site(0)), Own(sub));
    EXPECT_EQ(gAlerts, std::vector<std::string>{kCloneFailedText});
    EXPECT_TRUE(Clones(sub).empty());
    EXPECT_EQ(Hdr(Own(sub))->nextClone, nullptr);
    EXPECT_EQ(Word(Own(sub), kInits), 1) << "the own data space's init message only";
    EXPECT_EQ(VIGetFlags(sub) & kVIFlagNotExecutable, 0u) << "the VI itself still runs";
    EXPECT_EQ(Unrefer(top, "sub", Site(0)), 1);
    EXPECT_EQ(Allocated(), live);
}

TEST_F(Reentrant, DisposingADataSpaceThatIsNotInTheCloneListDoesNothing) {
    UHandle sub = NewVI("sub", 0, true);
    UHandle other = NewVI("other", 0, true);
    UHandle clone = NewParallelDS(sub, 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Word(clone, kInits), 1);
    const int32 pub = PublicOf(sub);
    RecordDisposeOfClones(sub);

    DisposeParallelDS(Own(sub), pub);
    DisposeParallelDS(Own(sub), 0);
    DisposeParallelDS(Own(other), pub);
    EXPECT_EQ(Clones(sub), std::vector<UHandle>{clone});
    EXPECT_EQ(Hdr(Own(sub))->magic, kMagicDATA);
    EXPECT_EQ(Hdr(Own(other))->magic, kMagicDATA);
    EXPECT_TRUE(gDisposed.empty());

    // The clone itself, its public found through its VI.
    DisposeParallelDS(clone, 0);
    EXPECT_EQ(gDisposed, std::vector<UHandle>{clone});
    EXPECT_TRUE(Clones(sub).empty());
    EXPECT_TRUE(Chained(sub).empty());
}

TEST_F(Reentrant, CallSitesThatMayNotBeWrittenGetNoClone) {
    UHandle sub = NewVI("sub", 0, true);
    UHandle top = NewVI("top", 1, false);

    // The delegate word takes the data space natively.
    EXPECT_EQ(Refer(top, "sub", kLinkDSDelegateSite), 1);
    ASSERT_EQ(Clones(sub).size(), 1u);
    EXPECT_EQ(Hdr(Own(top))->delegate, Clones(sub)[0]);
    EXPECT_EQ(Hdr(Clones(sub)[0])->callerDS, Own(top));
    EXPECT_EQ(Unrefer(top, "sub", kLinkDSDelegateSite), 1);
    EXPECT_EQ(Hdr(Own(top))->delegate, nullptr);
    EXPECT_TRUE(Clones(sub).empty());

    // Outside the data space, or inside its header: broken invariants.
    const int32 size = DSGetHandleSize(Own(top));
    for (int32 site : {kLinkDSDelegateSite + 8, kHdr - 4, size - 2, size}) {
        EXPECT_TRUE(Asserts([&] { Refer(top, "sub", site); })) << site;
        EXPECT_TRUE(Clones(sub).empty()) << site;
        EXPECT_TRUE(Asserts([&] { Unrefer(top, "sub", site); })) << site;
    }

    // While the header was repaired at load, slots are never written.
    Hdr(Own(top))->headerRepaired = 1;
    EXPECT_EQ(Refer(top, "sub", Site(0)), 1);
    EXPECT_EQ(Word(Own(top), Site(0)), 0);
    EXPECT_TRUE(Clones(sub).empty());
    EXPECT_EQ(Unrefer(top, "sub", Site(0)), 1);
    Hdr(Own(top))->headerRepaired = 0;
}

TEST_F(Reentrant, ACloneThatCannotBeMadeLeavesTheSharedDataSpace) {
    UHandle sub = NewVI("sub", 0, true);
    UHandle top = NewVI("top", 1, false);
    // Once without failures, so that every lasting allocation is made.
    EXPECT_EQ(Refer(top, "sub", Site(0)), 1);
    EXPECT_EQ(Unrefer(top, "sub", Site(0)), 1);
    bool fellBack = false;
    for (int32 nth = 1; nth < 500; nth++) {
        SCOPED_TRACE("allocation " + std::to_string(nth) + " failing");
        gAlerts.clear();
        const int32 live = Allocated();
        MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, nth);
        const int32 linked = Refer(top, "sub", Site(0));
        const bool injected = MMInjectedAllocFailureHappened();
        MMInjectAllocFailure(0, 0);
        MMClearMemFullInfo();
        if (linked == 1) {
            UHandle held = SlotDS(Own(top), Site(0));
            if (held == Own(sub)) {
                fellBack = true;
                EXPECT_EQ(gAlerts, std::vector<std::string>{kCloneFailedText});
                EXPECT_TRUE(Clones(sub).empty());
                EXPECT_EQ(Hdr(Own(sub))->nextClone, nullptr);
            } else {
                EXPECT_EQ(Clones(sub), std::vector<UHandle>{held});
                EXPECT_TRUE(gAlerts.empty());
            }
            EXPECT_EQ(Unrefer(top, "sub", Site(0)), 1);
        } else {
            EXPECT_EQ(linked, mgErrMemFull);
        }
        // A failed queue or lock of a clone marks the VI not executable.
        VISetFlags(sub, VIGetFlags(sub) & ~kVIFlagNotExecutable);
        EXPECT_TRUE(Clones(sub).empty());
        EXPECT_EQ(Allocated(), live);
        if (!injected || HasFailure()) break;
    }
    EXPECT_TRUE(fellBack);
}

TEST_F(Reentrant, AVIThatReachesItselfIsClonedOnce) {
    UHandle self = NewVI("self", 1, true);
    EXPECT_EQ(Refer(self, "self", Site(0)), 1);
    const std::vector<UHandle> clones = Clones(self);
    ASSERT_EQ(clones.size(), 1u);
    EXPECT_EQ(SlotDS(Own(self), Site(0)), clones[0]);
    // The clone's own call runs on the shared data space.
    EXPECT_EQ(SlotDS(clones[0], Site(0)), Own(self));
    EXPECT_EQ(gAlerts, std::vector<std::string>{kCloneFailedText});
}

}  // namespace
