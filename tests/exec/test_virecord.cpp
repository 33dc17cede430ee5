// Tests of VI records made in memory: NewVICore by kind and failing at each
// allocation, the default type map and data space, the header InitDataSpace
// fills for a VI's own data space and for a clone, disposing of data spaces
// (the events naming them, the clone chain, a clump made by the clump-code
// tool still running on a worker), disposing of VIs, closing panel heaps,
// update queues, icons and InExec.
#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "exec/codeblock.h"
#include "exec/dataspace.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/linker.h"
#include "exec/runstate.h"
#include "exec/transfer.h"
#include "exec/virecord.h"
#include "platform/qbmemory_internal.h"
#include "tests/exec/virecordtest.h"
#include "types/lists.h"
#include "types/tdtable.h"
#include "types/typesstartup.h"

QB_PLATFORM_TESTS(complete);
QB_RECORD_ENGINE_CALLS();
QB_TYPES_AND_LINKER_TESTS();

namespace {

// The handle is dereferenced anew on each call, so tests ask again after a step that may move or
// free the block rather than keep an old header pointer.
DataSpace *Hdr(UHandle dsh) { return reinterpret_cast<DataSpace *>(*dsh); }

// A public of the right name is not enough: its link row must hold this very object. When two VIs
// share a name, the answer is therefore true only for the one whose public it is.
bool Published(const std::string &name, uint32 cls, uintptr_t object) {
    int32 row = 0;
    if (!PublicPresent(PS(name), cls, &row)) return false;
    return LinkRowAt(row)->object == object;
}

// ---- NewVICore by kind ----

struct KindCase {
    // The rows below fill these fields by position, so a field added or moved here shifts the
    // meaning of every row.
    int32 kind;
    // `lists` stands for callers, subVIs and description and also for whether the name is
    // published; `standardRecords` stands for callers2, retrieveRec and datalogRec; `ownDS` says
    // whether NewVICore makes the data space itself.
    bool onTestSet, panelHeap, lists, standardRecords, ownDS;
    int16 windowKind, style, hiddenButtons;
    uint32 execFlags, flags;
    int32 prefExecSystem;
};

class NewVICoreKind : public ::testing::TestWithParam<KindCase> {};

// Checks one row against a new VI, first the record, then its panel heap, datalog record and data
// space where the row has them, and last that disposal takes everything away.
TEST_P(NewVICoreKind, MakesTheRecordItsKindAsks) {
    const KindCase &c = GetParam();
    // Taken before the VI exists and compared after its disposal, so a single block left behind by
    // either step fails the test.
    int32 before = Allocated();
    std::string name = P("K" + std::to_string(c.kind));
    UHandle vi = NewVICore(c.kind, PS(name), -1);
    ASSERT_NE(vi, nullptr);
    const VIRecord *r = VIRec(vi);
    EXPECT_EQ(int32(r->kind), c.kind);
    EXPECT_EQ(int32(r->priority), 1);
    EXPECT_EQ(VIExecState(vi), kVIStateIdle);
    EXPECT_EQ(PStrEqual(r->name, PS(name)), true);
    EXPECT_EQ(OnTestSet(vi), c.onTestSet);
    EXPECT_EQ(r->icon, 0);
    EXPECT_EQ(r->execFlags, c.execFlags);
    EXPECT_EQ(r->flags, c.flags);
    EXPECT_EQ(int32(r->prefExecSystem), c.prefExecSystem);
    EXPECT_EQ(int32(r->hiddenButtons), int32(c.hiddenButtons));
    EXPECT_EQ(r->callers.get() != nullptr, c.lists);
    EXPECT_EQ(r->subVIs.get() != nullptr, c.lists);
    EXPECT_EQ(r->description.get() != nullptr, c.lists);
    EXPECT_EQ(r->callers2.get() != nullptr, c.standardRecords);
    EXPECT_EQ(r->retrieveRec.get() != nullptr, c.standardRecords);
    EXPECT_EQ(r->datalogRec.get() != nullptr, c.standardRecords);
    EXPECT_EQ(VIGetOwnDS(vi) != nullptr, c.ownDS);
    if (c.lists) {
        // A custom control is published under a class of its own; the other published kinds share
        // kRsrcKindQBIN.
        uint32 cls = c.kind == kVIKindCustomControl ? kRsrcKindQBCC : kRsrcKindQBIN;
        EXPECT_TRUE(Published(name, cls, uintptr_t(vi)));
    }

    UHandle panel = VIGetPanelHeap(vi);
    // This must stop the test on a mismatch, because the branch below goes by the heap that was
    // found and would otherwise skip its checks without a word.
    ASSERT_EQ(panel != nullptr, c.panelHeap);
    if (panel) {
        const ObjHeapHdrExtension *ext = PanelHdrExt(panel);
        EXPECT_EQ(ext->vi.get(), vi);
        EXPECT_EQ(AZGetHandleSize(ext->installedTextPath), 256);
        EXPECT_NE(FPRootObj(panel), nullptr);
        EXPECT_NE(int32(ext->selection), 0);
        // Of the kinds with a panel heap, only the standard one starts with a blink list.
        EXPECT_EQ(int32(ext->blinkList) != 0, c.kind == kVIKindStandard);
        EXPECT_EQ(int32(ext->panelStyle), int32(c.style));
        EXPECT_EQ(int32(ext->panelFlags), int32(c.windowKind));
        EXPECT_EQ(int32(r->windowKind), int32(c.windowKind));
        // Having a heap does not mean it is published. A dialog's row has a heap but no lists, so
        // its heap must not be found under the VI's name.
        EXPECT_EQ(Published(name, kPanelHeapKind, uintptr_t(panel)), c.lists);
    }
    if (c.standardRecords) {
        const VIDatalogRecord *log = reinterpret_cast<const VIDatalogRecord *>(*r->datalogRec.get());
        ASSERT_NE(log->logPath.get(), nullptr);
        EXPECT_FALSE(FIsAPath(reinterpret_cast<FPath>(log->logPath.get())));
        EXPECT_EQ(memcmp(*log->recordType.get(), gTDTable[0], size_t(AZGetHandleSize(log->recordType))), 0);
        EXPECT_EQ(AZGetHandleSize(log->dataBuffer), 0);
        EXPECT_EQ(AZGetHandleSize(log->controlMap), 0);
    }
    // Goes by what the VI has and not by the row, which was compared above. The header must name
    // the VI and the panel heap must lead back to the same data space.
    if (UHandle dsh = VIGetOwnDS(vi)) {
        EXPECT_EQ(Hdr(dsh)->magic, kMagicDATA);
        EXPECT_EQ(Hdr(dsh)->viRecord, vi);
        if (panel) {
            EXPECT_EQ(HeapToDS(panel), dsh);
        }
    }

    DisposeInstrument(vi, 1);
    EXPECT_FALSE(PublicPresent(PS(name), kRsrcKindQBIN, nullptr));
    EXPECT_FALSE(PublicPresent(PS(name), kPanelHeapKind, nullptr));
    // The test set must be empty, not just without this VI, so the check also fails if an earlier
    // test left a VI on it.
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(Allocated(), before);
}

// The first row reads: a dialog stays off the test set, has a panel heap but no lists or standard
// records, gets its own data space at once, and has window kind 0, style 13 and no hidden buttons
// or flags.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NewVICoreKind,
    ::testing::Values(
        // kind, test set, heap, lists, standard records, own DS, window kind, style, hidden, exec, flags, system
        KindCase{kVIKindDialog, false, true, false, false, true, 0, 13, 0, 0, 0, 0},
        KindCase{kVIKindProbe, false, true, false, false, false, 0, 14, 0, 0x3000, 0, 0},
        KindCase{kVIKindStandard, true, true, true, true, false, 31, 60, 0, 0x3200, 0, -1},
        KindCase{kVIKindClipboard, false, true, true, false, true, 3, 60, 0, 0x200, 0, 0},
        KindCase{kVIKindGlobal, true, true, true, false, false, 31, 60, 188, 0x3200, 0, -1},
        KindCase{kVIKindHierarchy, false, true, false, false, true, 27, 60, 189, 0, 0, 0},
        KindCase{kVIKindCustomControl, true, true, true, false, false, 31, 60, 188, 0x3200, 0, -1},
        KindCase{kVIKindConfiguration, true, true, true, false, false, 31, 60, 0, 0x3200, 0, -1},
        KindCase{kVIKindProxyCaller, true, false, true, false, false, 0, 0, 0, 0x200, 0x20, -1},
        KindCase{kVIKindProxyCallee, true, false, true, false, false, 0, 0, 0, 0x200, 0, 0}));

TEST(NewVICore, AKindOutsideTheTableIsABrokenInvariant) {
    // Starting from 1 and not null shows that the null seen below really came back from NewVICore
    // after the assertion.
    UHandle vi = reinterpret_cast<UHandle>(1);
    EXPECT_TRUE(Asserts([&] { vi = NewVICore(10, PS(P("X")), -1); }));
    EXPECT_EQ(vi, nullptr);
}

TEST(NewVICore, TheIconComesFromTheApplicationsIconFamilies) {
    // Static, so that the hook lambdas can reach them without a capture. They outlive one run of
    // the test, which is why both are cleared first.
    static std::vector<int32> gets, releases;
    gets.clear();
    releases.clear();
    EngineHooks hooks{};
    hooks.appResFile = [] { return uint32(77); };
    hooks.iGet = [](uint32 file, int32 kind, int32 id, int32 *image, int32) -> MgErr {
        EXPECT_EQ(file, 77u);
        EXPECT_EQ(kind, 5);
        // Recorded before the image is numbered, so the first icon fetched becomes 901 and the
        // second 902, which ties each image to the order of the calls.
        gets.push_back(id);
        *image = 900 + int32(gets.size());
        return mgNoErr;
    };
    hooks.iRelease = [](int32 image) { releases.push_back(image); };
    EngineHooks saved = EngineSetHooks(hooks);
    UHandle clip = NewVICore(kVIKindClipboard, PS(P("Clip")), 0);
    UHandle vi = NewVICore(kVIKindStandard, PS(P("V")), 0);
    // An icon id of -1 asks for no icon: nothing is fetched, the icon stays 0, and disposal has
    // nothing to release.
    UHandle none = NewVICore(kVIKindStandard, PS(P("N")), -1);
    EXPECT_EQ(gets, (std::vector<int32>{kClipboardVIIconID, kNewVIIconID}));
    EXPECT_EQ(VIRec(clip)->icon, 901);
    EXPECT_EQ(VIRec(vi)->icon, 902);
    EXPECT_EQ(VIRec(none)->icon, 0);
    // Calls made while the VIs were built are dropped here, so the count below covers only the
    // three disposals.
    ClearServiceCalls();
    DisposeInstrument(clip, 1);
    DisposeInstrument(vi, 1);
    DisposeInstrument(none, 1);
    EXPECT_EQ(releases, (std::vector<int32>{901, 902}));
    EXPECT_EQ(ServiceCallCount("ClearHelp"), 2);
    EngineRestoreHooks(saved);
    EXPECT_EQ(GetVIIcon(kNewVIIconID), 0);  // no application resource file
}

// Every allocation of NewVICore fails in turn: the VI is either made whole
// or not at all, and nothing stays allocated, published or on the test set.
TEST(NewVICore, FailingAtEachAllocationLeavesNothing) {
    for (int32 kind : {kVIKindDialog, kVIKindStandard, kVIKindClipboard, kVIKindCustomControl,
                       kVIKindProxyCaller}) {
        SCOPED_TRACE(kind);
        int32 failures = 0;
        // Each round lets one more allocation succeed than the round before. With n = 1 the first
        // one fails, with n = 2 the second, until a round ends without reaching the failing one.
        // The limit of 400 only stops a loop that never gets there.
        for (int32 n = 1; n < 400; n++) {
            int32 before = Allocated();
            MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, n);
            UHandle vi = nullptr;
            // Assertions are collected rather than left to fail the test, so that the report can
            // be searched and shown with the number of the allocation that caused it.
            std::string report = AssertionsOf([&] { vi = NewVICore(kind, PS(P("F")), 0); });
            bool failed = MMInjectedAllocFailureHappened();
            // Switched off before the disposal and the checks, which must run with normal
            // allocation.
            MMInjectAllocFailure(0, 0);
            EXPECT_EQ(report.find("Failure"), std::string::npos) << "allocation " << n << ": " << report;
            // A VI may come back even though an allocation failed, if NewVICore could do without
            // that block. It then has to be disposable like one made without a failure.
            if (vi) {
                DisposeInstrument(vi, 1);
            } else {
                failures++;
                // Null is accepted only when a failure was really injected; otherwise NewVICore
                // gave up for no reason.
                EXPECT_TRUE(failed);
            }
            EXPECT_EQ(gTestSet, nullptr) << "allocation " << n;
            EXPECT_FALSE(PublicPresent(PS(P("F")), kRsrcKindQBIN, nullptr)) << "allocation " << n;
            EXPECT_FALSE(PublicPresent(PS(P("F")), kRsrcKindQBCC, nullptr)) << "allocation " << n;
            EXPECT_FALSE(PublicPresent(PS(P("F")), kPanelHeapKind, nullptr)) << "allocation " << n;
            EXPECT_EQ(Allocated(), before) << "allocation " << n;
            // Without a failure, n has passed the last allocation this kind makes, and higher
            // values would only repeat the same run.
            if (!failed) break;
        }
        // Guards the loop itself: if the injection no longer reached NewVICore, the first round
        // would succeed and the checks above would prove nothing.
        EXPECT_GT(failures, 3);
    }
}

// Two VIs of one name: the second does not own the publics, and disposing of
// it leaves the first one's in place.
TEST(NewVICore, ASecondVIOfTheSameNameLeavesTheFirstOnesPublics) {
    UHandle a = NewVICore(kVIKindStandard, PS(P("Same")), -1);
    UHandle b = NewVICore(kVIKindStandard, PS(P("Same")), -1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The later VI goes first, while the publics still name the earlier one. A disposal that went
    // by name alone would remove them here.
    DisposeInstrument(b, 1);
    EXPECT_TRUE(Published(P("Same"), kRsrcKindQBIN, uintptr_t(a)));
    EXPECT_TRUE(Published(P("Same"), kPanelHeapKind, uintptr_t(VIGetPanelHeap(a))));
    DisposeInstrument(a, 1);
    EXPECT_FALSE(PublicPresent(PS(P("Same")), kRsrcKindQBIN, nullptr));
}

TEST(NewVICore, NewQBDialogGivesThePanelHeapOfADialogOffTheTestSet) {
    int32 before = Allocated();
    UHandle panel = NewQBDialog();
    ASSERT_NE(panel, nullptr);
    // NewQBDialog returns only the heap, so the VI has to be reached through the heap's header
    // extension. Disposing of that VI frees the heap too, as the allocation count shows.
    UHandle vi = PanelHdrExt(panel)->vi;
    EXPECT_EQ(VIGetKind(vi), kVIKindDialog);
    EXPECT_FALSE(OnTestSet(vi));
    DisposeInstrument(vi, 1);
    EXPECT_EQ(Allocated(), before);
}

// ---- Default data spaces and their headers ----

TEST(DataSpaces, TheDefaultTypeMapIsOneBlockAsLargeAsTheHeader) {
    UHandle vi = NewVICore(kVIKindStandard, PS(P("D")), -1);
    ASSERT_EQ(NewDefaultDSandTM(vi), mgNoErr);
    UHandle tm = VIGetDSTypeMap(vi);
    UHandle dsh = VIGetOwnDS(vi);
    ASSERT_NE(tm, nullptr);
    ASSERT_NE(dsh, nullptr);
    // The map is a run of big-endian words: total size 14, code 0x50, one entry, then an entry of
    // size 8 with code 0x60 and a 32-bit byte count. 6 bytes of head and 8 of entry make 14. Only
    // the low two bytes of the count are filled in, which holds while the header is under 65536
    // bytes.
    const uint8 expected[14] = {0, 14, 0, 0x50, 0, 1, 0, 8, 0, 0x60, 0, 0,
                                uint8(sizeof(DataSpace) >> 8), uint8(sizeof(DataSpace) & 0xFF)};
    ASSERT_EQ(DSGetHandleSize(tm), 14);
    EXPECT_EQ(memcmp(*tm, expected, 14), 0);
    EXPECT_EQ(DSGetHandleSize(dsh), int32(sizeof(DataSpace)));
    EXPECT_EQ(Hdr(dsh)->size, int32(sizeof(DataSpace)));
    EXPECT_EQ(Hdr(dsh)->typeMap, tm);
    EXPECT_EQ(Hdr(dsh)->viRecord, vi);
    InitDataSpace(dsh);
    DisposeInstrument(vi, 1);

    // A type map smaller than the header makes no data space.
    const uint8 small[8] = {0, 8, 0, 0x60, 0, 0, 0, 16};
    UHandle tiny = DSNewHandle(8);
    memcpy(*tiny, small, 8);
    // Set to a non-null value so the test can tell that NewDefaultDS clears the result when it
    // refuses.
    UHandle none = reinterpret_cast<UHandle>(1);
    EXPECT_EQ(NewDefaultDS(tiny, &none), mgErrArg);
    EXPECT_EQ(none, nullptr);
    // A refused type map still belongs to the caller, who has to free it.
    DSDisposeHandle(tiny);
}

struct HeaderCase {
    uint32 flags, execFlags;
    int16 word128, word130, completion;
};

class InitDataSpaceWords : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(InitDataSpaceWords, FillTheHeaderOfTheOwnDataSpace) {
    const HeaderCase &c = GetParam();
    UHandle vi = NewVICore(kVIKindStandard, PS(P("H")), -1);
    // The flags and the priority are replaced before the data space is made, since the header
    // words checked below are worked out from them when InitDataSpace runs.
    VISetFlags(vi, c.flags);
    VISetExecFlags(vi, c.execFlags);
    VISetPriority(vi, 3);
    ASSERT_EQ(NewDefaultDSandTM(vi), mgNoErr);
    UHandle dsh = VIGetOwnDS(vi);
    EXPECT_EQ(InitDataSpace(dsh), dsh);
    DataSpace *ds = Hdr(dsh);
    EXPECT_EQ(ds->magic, kMagicDATA);
    EXPECT_EQ(ds->self, dsh);
    // The header's own queue element points at the data space itself and not at its handle, unlike
    // `self` above.
    EXPECT_EQ(ds->ownQE.ds, ds);
    EXPECT_EQ(ds->priority, 3);
    EXPECT_EQ(ds->rtTable, static_cast<const void *>(gAppRTTable));
    EXPECT_EQ(ds->shrinkState, -1);
    EXPECT_EQ(ds->fpUpdate[0], 0);
    EXPECT_EQ(ds->ownPanelUpdate[0], c.word128);
    EXPECT_EQ(ds->ownPanelUpdate[1], c.word130);
    EXPECT_EQ(ds->completionFlags, c.completion);
    EXPECT_EQ(ds->entry.magic, kMagicVENT);
    EXPECT_NE(ds->restingQ, nullptr);
    UHandle panel = VIGetPanelHeap(vi);
    // The link runs both ways: the header names the panel heap, and the heap must lead back to
    // this data space.
    EXPECT_EQ(ds->panelHeap, panel);
    EXPECT_EQ(ds->panelHeapStatus, 1);
    EXPECT_EQ(ds->panelWindowOpen, 0);
    EXPECT_EQ(HeapToDS(panel), dsh);
    DisposeInstrument(vi, 1);
}

// The last row joins the two before it and adds flag 0x40. The first word becomes 0x8000 + 0x40 =
// 0x8040, the second stays 1, and the completion flags are 1 + 2 = 3. The int16 casts keep the top
// bit as a sign, as the header's words do.
INSTANTIATE_TEST_SUITE_P(
    Flags, InitDataSpaceWords,
    ::testing::Values(HeaderCase{0, 0, 0, 0, 0}, HeaderCase{0x1000, 0x20, 0, 1, 1},
                      HeaderCase{0x8000, 0x8000, int16(0x8000), 0, 2},
                      HeaderCase{0x8040 | 0x1000, 0x8020, int16(0x8040), 1, 3}));

TEST(DataSpaces, WithoutAPanelHeapTheStatusFollowsFlag40000AndASubroutineGetsNoRestingQueue) {
    // A proxy caller is used because NewVICore gives it no panel heap.
    UHandle vi = NewVICore(kVIKindProxyCaller, PS(P("S")), -1);
    // The new flags are added to the ones there, since this kind starts with flag 0x20 set.
    VISetFlags(vi, VIGetFlags(vi) | kVIFlagPanelWithoutHeap | kVIFlagSubroutine);
    ASSERT_EQ(NewDefaultDSandTM(vi), mgNoErr);
    UHandle dsh = InitDataSpace(VIGetOwnDS(vi));
    EXPECT_EQ(Hdr(dsh)->panelHeap, nullptr);
    EXPECT_EQ(Hdr(dsh)->panelHeapStatus, 1);
    // The missing resting queue is intended for a subroutine and is not a failed allocation: the
    // busy flag is still made and the VI stays executable.
    EXPECT_EQ(Hdr(dsh)->restingQ, nullptr);
    EXPECT_NE(Hdr(dsh)->entry.busyFlag, nullptr);
    EXPECT_EQ(VIGetFlags(vi) & kVIFlagNotExecutable, 0u);
    DisposeInstrument(vi, 1);
}

TEST(DataSpaces, EntryQueuesThatCannotBeMadeLeaveTheVINotExecutable) {
    UHandle vi = NewVICore(kVIKindStandard, PS(P("Q")), -1);
    ASSERT_EQ(NewDefaultDSandTM(vi), mgNoErr);
    // Armed only after the data space exists, so the first allocation to fail is one that
    // InitDataSpace makes.
    MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, 1);
    InitDataSpace(VIGetOwnDS(vi));
    EXPECT_TRUE(MMInjectedAllocFailureHappened());
    MMInjectAllocFailure(0, 0);
    // InitDataSpace returns the handle and no error code, so the failure shows only in this flag.
    // The header is filled in all the same, and the VI can be disposed of as usual.
    EXPECT_NE(VIGetFlags(vi) & kVIFlagNotExecutable, 0u);
    EXPECT_EQ(Hdr(VIGetOwnDS(vi))->magic, kMagicDATA);
    DisposeInstrument(vi, 1);
}

// A clone joins the chain behind the own data space and shares its update
// queue; disposing of it unlinks it and switches the panel back.
TEST(DataSpaces, ClonesJoinAndLeaveTheChain) {
    int32 savedThreaded = gThreadedApp;
    // Must be set before InitDataSpace, which copies it into the header. The old value is put back
    // once the clones are gone.
    gThreadedApp = 1;
    UHandle vi = NewVICore(kVIKindStandard, PS(P("C")), -1);
    ASSERT_EQ(NewDefaultDSandTM(vi), mgNoErr);
    UHandle own = InitDataSpace(VIGetOwnDS(vi));
    auto *queue = static_cast<UpdateQueue *>(Hdr(own)->updateQueue);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->magic, kMagicUDQU);
    EXPECT_NE(queue->rights, nullptr);
    EXPECT_EQ(Hdr(own)->threadedApp, 1);

    UHandle clones[2] = {};
    for (UHandle &c : clones) {
        ASSERT_EQ(NewDefaultDS(VIGetDSTypeMap(vi), &c), mgNoErr);
        // NewDefaultDS knows only the type map, so the caller names the VI. Without it
        // InitDataSpace could not find the own data space whose chain and update queue the clone
        // joins.
        Hdr(c)->viRecord = vi;
        InitDataSpace(c);
        EXPECT_EQ(Hdr(c)->updateQueue, queue);
        EXPECT_EQ(Hdr(c)->panelHeapStatus, 0);
    }
    // Each clone goes in directly behind the own data space, so the newest comes first: own,
    // clones[1], clones[0].
    EXPECT_EQ(Hdr(own)->nextClone, clones[1]);
    EXPECT_EQ(Hdr(clones[1])->nextClone, clones[0]);
    EXPECT_TRUE(IsVIDSP(vi, Hdr(clones[0])));

    UHandle panel = VIGetPanelHeap(vi);
    // The panel is made to show the clone that goes first, so its disposal has to turn the panel
    // back to the own data space.
    HeapSetShownDS(panel, clones[0]);
    // An own data space with clones left is a broken invariant; disposing of
    // it is left for the end.
    DisposeDataSpace(clones[0], 0);
    // clones[0] was the tail of the chain, so the clone before it must now end the chain.
    EXPECT_EQ(Hdr(clones[1])->nextClone, nullptr);
    EXPECT_EQ(HeapToDS(panel), own);
    DisposeDataSpace(clones[1], 0);
    EXPECT_EQ(Hdr(own)->nextClone, nullptr);
    gThreadedApp = savedThreaded;
    // Counted after both clones are gone, so the drop measured below comes from the own data space
    // alone.
    int32 before = Allocated();
    DisposeDataSpace(own, 1);
    EXPECT_EQ(VIGetOwnDS(vi), nullptr);
    EXPECT_EQ(HeapToDS(panel), nullptr);
    EXPECT_LT(Allocated(), before);  // the queue and its list went with it
    DisposeInstrument(vi, 1);
}

TEST(DataSpaces, AnOwnDataSpaceWithACloneLeftIsABrokenInvariant) {
    UHandle vi = NewVICore(kVIKindStandard, PS(P("L")), -1);
    ASSERT_EQ(NewDefaultDSandTM(vi), mgNoErr);
    UHandle own = InitDataSpace(VIGetOwnDS(vi));
    UHandle clone = nullptr;
    ASSERT_EQ(NewDefaultDS(VIGetDSTypeMap(vi), &clone), mgNoErr);
    Hdr(clone)->viRecord = vi;
    InitDataSpace(clone);
    // The assertion reports the broken rule but does not stop the disposal: the VI has no own data
    // space afterwards, and the clone is left to be disposed of without one.
    EXPECT_TRUE(Asserts([&] { DisposeDataSpace(own, 0); }));
    EXPECT_EQ(VIGetOwnDS(vi), nullptr);
    DisposeDataSpace(clone, 0);  // a clone whose own data space went first
    DisposeInstrument(vi, 1);
}

// ---- Events naming what goes ----

struct QueuedEvent {
    int32 code;
    intptr_t args[5];
    // Events are marked and not removed, so the result can be compared place by place with the
    // queue as it was filled.
    bool neutralised;
};
// Global because the hook that walks it is a plain function and gets nothing but the matcher and
// its argument.
std::vector<QueuedEvent> gQueue;

// A non-zero answer from the matcher drops the event. Events already dropped are not offered
// again, so several filter passes over one queue add up.
void FilterQueue(int32 (*match)(intptr_t, int32, const intptr_t *), intptr_t arg) {
    for (QueuedEvent &e : gQueue)
        if (!e.neutralised && match(arg, e.code, e.args)) e.neutralised = true;
}

TEST(Disposing, DropsTheQueuedEventsThatNameTheDataSpaceOrTheVI) {
    UHandle vi = NewVICore(kVIKindStandard, PS(P("E")), -1);
    UHandle other = NewVICore(kVIKindStandard, PS(P("O")), -1);
    ASSERT_EQ(NewDefaultDSandTM(vi), mgNoErr);
    UHandle dsh = InitDataSpace(VIGetOwnDS(vi));
    // The first four name the data space by handle, by pointer, together with its VI, and the VI
    // alone. The last two, another VI's event and one naming nothing, must survive.
    gQueue = {{6, {intptr_t(dsh)}, false},
              {7, {intptr_t(*dsh)}, false},
              {12, {intptr_t(dsh), intptr_t(vi)}, false},
              {9, {intptr_t(vi)}, false},
              {9, {intptr_t(other)}, false},
              {0, {}, false}};
    EngineHooks hooks{};
    hooks.filterUserEvents = FilterQueue;
    // Installed around the one disposal only, so making the VIs and disposing of `other` leave the
    // queue alone.
    EngineHooks saved = EngineSetHooks(hooks);
    DisposeInstrument(vi, 1);
    EngineRestoreHooks(saved);
    std::vector<bool> dropped;
    for (const QueuedEvent &e : gQueue) dropped.push_back(e.neutralised);
    EXPECT_EQ(dropped, (std::vector<bool>{true, true, true, true, false, false}));
    DisposeInstrument(other, 1);
}

TEST(Disposing, DisposeInstrumentFreesEveryPartOfTheRecord) {
    int32 before = Allocated();
    UHandle vi = NewVICore(kVIKindStandard, PS(P("Full")), -1);
    VIRecord *r = VIRec(vi);
    // NewVICore does not fill these optional parts here, so each gets a block by hand. Any that
    // disposal overlooks shows up in the allocation count at the end.
    r->connTypeMap = AZNewHandle(8);
    r->printRec = AZNewHandle(8);
    r->helpTag = AZNewHandle(8);
    r->customTitle = AZNewHandle(8);
    r->cpct = AZNewHandle(8);
    r->path = reinterpret_cast<UHandle>(FNotAPath(nullptr));
    r->helpPath = reinterpret_cast<UHandle>(FNotAPath(nullptr));
    r->rtMenuPath = reinterpret_cast<UHandle>(FNotAPath(nullptr));
    // This block hangs from the retrieve record and not from the VI, so it must be freed before
    // the record that holds its handle.
    reinterpret_cast<VIRetrieveRecord *>(*VIRec(vi)->retrieveRec.get())->deleteMarks = AZNewHandle(3);
    ASSERT_EQ(NewDefaultDSandTM(vi), mgNoErr);
    InitDataSpace(VIGetOwnDS(vi));
    ClearServiceCalls();
    DisposeInstrument(vi, 1);
    EXPECT_EQ(Allocated(), before);
    EXPECT_EQ(ServiceCallCount("oUnload"), 4);  // the heap's root, the Front Panel object, two Lists
    EXPECT_EQ(ServiceCallCount("CancelIdleHelpObj"), 1);
    EXPECT_EQ(ServiceCallCount("ClearRTMInfo"), 1);
    EXPECT_EQ(ServiceCallCount("DisposeVIRefList"), 1);
}

// Dialogs, probes and hierarchy windows are kept out of the test set and
// unpublished when made in memory, but a VI file may claim any kind: their
// disposal takes away whatever test-set entry and public names them, so
// that no purge walks a freed record and no public names one.
TEST(Disposing, AVIOfAnyKindLeavesTheTestSetAndItsPublics) {
    for (int32 kind : {kVIKindDialog, kVIKindProbe, kVIKindHierarchy}) {
        SCOPED_TRACE(kind);
        const std::string name = P("Kind" + std::to_string(kind));
        const int32 inMemory = VIsInMemoryCount();
        UHandle vi = NewVICore(kind, PS(name), -1);
        ASSERT_NE(vi, nullptr);
        // By the table of kinds, a dialog and a hierarchy window already have a data space, but a
        // probe does not and needs one to publish.
        if (!VIGetOwnDS(vi)) {
            ASSERT_EQ(NewDefaultDSandTM(vi), mgNoErr);
            InitDataSpace(VIGetOwnDS(vi));
        }
        const std::pair<uint32, uintptr_t> publics[] = {
            {kRsrcKindQBIN, uintptr_t(vi)}, {kRsrcKindVIDS, uintptr_t(VIGetOwnDS(vi))}, {kPanelHeapKind, uintptr_t(VIGetPanelHeap(vi))}};
        // NewVICore did not publish these names, so each AddPublic must succeed. This puts the VI
        // in the state of one whose file claims its kind.
        for (const auto &[cls, object] : publics) EXPECT_EQ(AddPublic(object, PS(name), nullptr, cls, nullptr), 0);
        TestSetInsert(vi);
        ASSERT_EQ(VIsInMemoryCount(), inMemory + 1);

        DisposeInstrument(vi, 1);
        EXPECT_EQ(VIsInMemoryCount(), inMemory);
        for (const auto &[cls, object] : publics) EXPECT_FALSE(PublicPresent(PS(name), cls, nullptr)) << cls;
        PurgeTestSet(0);
    }
}

TEST(Disposing, APanelHeapThatStillHasAWindowIsABrokenInvariant) {
    UHandle vi = NewVICore(kVIKindStandard, PS(P("W")), -1);
    ASSERT_NE(TestOpenPanelWindow(vi), nullptr);
    UHandle panel = VIGetPanelHeap(vi);
    // Fetched while the heap exists. Afterwards the heap can no longer be asked, and the test
    // still has to free the window's handle.
    UHandle window = PanelWindow(panel);
    EXPECT_TRUE(Asserts([&] { DisposeVIHeap(panel); }));
    EXPECT_EQ(VIGetPanelHeap(vi), nullptr);
    AZDisposeHandle(window);  // the window the heap took with it
    DisposeInstrument(vi, 1);
}

// ---- Closing panel heaps ----

struct CloseHeapCase {
    // Printed when a row fails, since the rows are otherwise hard to tell apart.
    const char *what;
    bool path;
    uint32 keepHeap, flags, execFlags, loadFlags;
    bool kept;  // name on the keep list
    bool disposed;
};

class CloseVIHeapCase : public ::testing::TestWithParam<CloseHeapCase> {};

TEST_P(CloseVIHeapCase, DisposesOnlyWhenNothingKeepsIt) {
    const CloseHeapCase &c = GetParam();
    UHandle vi = NewVICore(kVIKindStandard, PS(P("CH")), -1);
    VIRecord *r = VIRec(vi);
    // Even a handle that holds no real path counts as a path here; what keeps the heap is having
    // no handle at all.
    if (c.path) r->path = reinterpret_cast<UHandle>(FNotAPath(nullptr));
    // These fields are overwritten and not added to, so only the row's own bits decide the
    // outcome.
    r->keepHeap = c.keepHeap;
    r->flags = c.flags;
    r->execFlags = c.execFlags;
    r->loadFlags = c.loadFlags;
    // Purgeability 0 puts the VI's name on the keep list. It is set back to 1 before the VI goes,
    // so the entry does not affect later tests that use the same name.
    if (c.kept) {
        ASSERT_EQ(SetPurgeability(VIGetName(vi), 0), mgNoErr);
    }
    CloseVIHeap(VIGetPanelHeap(vi), 0);
    EXPECT_EQ(VIGetPanelHeap(vi) == nullptr, c.disposed) << c.what;
    if (c.kept) SetPurgeability(VIGetName(vi), 1);
    DisposeInstrument(vi, 1);
}

// Each row after the first changes one condition of the first, the only one that ends in disposal.
// A failing row therefore points at the one condition that was ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseVIHeapCase,
    ::testing::Values(
        CloseHeapCase{"closed, nothing keeps it", true, 0, 0, kVIExecHeapDisposable, 0, false, true},
        CloseHeapCase{"no path", false, 0, 0, kVIExecHeapDisposable, 0, false, false},
        CloseHeapCase{"keep-heap word", true, 1, 0, kVIExecHeapDisposable, 0, false, false},
        CloseHeapCase{"not closed", true, 0, 0, 0, 0, false, false},
        CloseHeapCase{"editable", true, 0, 0, kVIExecHeapDisposable | kVIExecNewPanel, 0, false, false},
        CloseHeapCase{"keeps its panel heap", true, 0, kVIFlagKeepPanelHeap, kVIExecHeapDisposable, 0, false, false},
        CloseHeapCase{"prints at completion", true, 0, 0, kVIExecHeapDisposable | kVIExecPrintAtCompletion, 0, false,
                      false},
        CloseHeapCase{"on the keep list", true, 0, 0, kVIExecHeapDisposable, 0, true, false},
        CloseHeapCase{"held by a reference", true, 0, 0, kVIExecHeapDisposable, kVILoadKeepHeapForRef, false,
                      false}));

TEST(CloseVIHeap, ANullHeapIsABrokenInvariant) {
    EXPECT_TRUE(Asserts([] { CloseVIHeap(nullptr, 0); }));
}

// ---- Update queues, InExec ----

TEST(UpdateQueues, HoldAListOfQueueEntries) {
    int32 before = Allocated();
    UpdateQueue *q = NewUpdateQueue(8);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->magic, kMagicUDQU);
    EXPECT_EQ(q->posted, 0);
    GenericList list = reinterpret_cast<GenericList>(q->list);
    EXPECT_EQ((*list)->capacity, 8);
    EXPECT_EQ((*list)->eltSize, int32(sizeof(UpdateQueueEntry)));
    EXPECT_EQ((*list)->count, 0);
    DisposeUpdateQueue(q);
    // A null queue is accepted, so callers need not check before disposing.
    DisposeUpdateQueue(nullptr);
    EXPECT_EQ(Allocated(), before);
    // Creation fails at the first or the second allocation alike. In the second case the block
    // already made has to be freed, which the allocation count proves.
    for (int32 n = 1; n <= 2; n++) {
        MMInjectAllocFailure(kMMZoneDS, n);
        EXPECT_EQ(NewUpdateQueue(8), nullptr);
        MMInjectAllocFailure(0, 0);
        EXPECT_EQ(Allocated(), before);
    }
}

TEST(InExec, IsFalseWithoutAnEngineAndFollowsTheSliceOnTheUserInterfaceContext) {
    EXPECT_FALSE(InExec());
    // In force before InitExec and, through its scope, until after FinishExec.
    ScopedPreferences prefs("*ESys.StdNParallel: 0\n");
    ASSERT_EQ(InitExec(), mgNoErr);
    int32 saved = gInExec;
    gInExec = 0;
    EXPECT_FALSE(InExec());
    gInExec = 1;
    EXPECT_TRUE(InExec());
    gInExec = saved;
    FinishExec();
}

// ---- Disposing of a data space whose clump runs ----

std::atomic<int32> gCountAtDispose{-1};
// Both start at -1, a value RecordDispose does not store in this test, so an untouched -1 means
// the dispose slot was not called.
std::atomic<int32> gRunningAtDispose{-1};

// The dispose slot: what the clump had done when the data space was told it
// goes, and whether a context still ran it.
void RecordDispose(DataSpace *ds) {
    // The clump's data lies directly behind the header, matching the byte count the test puts in
    // its type map.
    const ClumpData *d = reinterpret_cast<const ClumpData *>(reinterpret_cast<const uint8 *>(ds) + sizeof(DataSpace));
    gCountAtDispose = d->count;
    int32 running = 0;
    for (int32 i = 0; i < gNECsCreated; i++) {
        // Workers may change this pointer while it is read, so it is loaded atomically and once,
        // and the copy is used for both tests below.
        QE *cur = __atomic_load_n(&gEC[i].current, __ATOMIC_RELAXED);
        if (cur && cur->ds == ds) running = 1;
    }
    gRunningAtDispose = running;
}

// Writes one line per slot from 1 up, with 1 for the chosen slot and 0 for the others, so the
// clump can run in one known place.
std::string WorkerOnSlot(int32 slot) {
    std::string text = "*ESys.StdNParallel: -1\n";
    for (int32 s = 1; s < kNumESysSlots; s++) {
        ConstPStr key = ESysSlotKey(s);
        // The key is a Pascal string: its first byte is the length and the text starts at the byte
        // after it.
        text += "*" + std::string(reinterpret_cast<const char *>(key + 1), key[0]) + ": " +
                (s == slot ? "1" : "0") + "\n";
    }
    return text;
}

bool NoEvent() { return false; }

TEST(Disposing, DisposeDataSpaceWaitsForAClumpRunningOnAWorker) {
    constexpr int32 kSlot = 2;
    TestRTTable table;
    table.SetClumpInit();
    EngineHooks hooks{};
    hooks.eventAvail = NoEvent;
    EngineHooks savedHooks = EngineSetHooks(hooks);
    int32 savedSlice = gExecSlice;
    UHandle code = ReadClumpCode(QB_CLUMPS_CODE);
    ASSERT_NE(code, nullptr);
    {
        ScopedPreferences prefs(WorkerOnSlot(kSlot));
        gExecSlice = 1000000;
        ASSERT_EQ(InitExec(), mgNoErr);
        // Set a second time so the long slice holds whatever InitExec did with the value.
        gExecSlice = 1000000;

        // A VI whose data space holds the clumps' elements behind the header.
        UHandle vi = NewVICore(kVIKindStandard, PS(P("Runner")), -1);
        // The same 14-byte layout as the default type map, but with a byte count that covers the
        // header and the clump data. NewDefaultDSandTM would make room for the header only, so the
        // map and data space are set up by hand.
        struct {
            be16 size, code, count, blockSize, blockCode;
            be32 bytes;
        } tmBytes{int16(14), int16(0x50), int16(1), int16(8), int16(0x60),
                  int32(sizeof(DataSpace) + sizeof(ClumpData))};
        UHandle tm = DSNewHandle(14);
        memcpy(*tm, &tmBytes, 14);
        VIRec(vi)->dsTypeMap = tm;
        UHandle dsh = nullptr;
        ASSERT_EQ(NewDefaultDS(tm, &dsh), mgNoErr);
        VISetOwnDS(vi, dsh);
        Hdr(dsh)->viRecord = vi;
        InitDataSpace(dsh);
        ClumpData *d = reinterpret_cast<ClumpData *>(*dsh + sizeof(DataSpace));
        // Each element is added at the end of the chain that starts at the header's own queue
        // element, giving ownQE, counter, slice. This follows InitDataSpace, which sets up the own
        // element.
        for (QE *qe : {&d->counter, &d->slice}) {
            qe->magic = kMagicQELM;
            qe->ds = Hdr(dsh);
            QE **last = &Hdr(dsh)->ownQE.clumpNext;
            while (*last) last = &(*last)->clumpNext;
            *last = qe;
        }
        ASSERT_EQ(InitCode(code, dsh), mgNoErr);
        CodeInitCodePtrsMsg(dsh);
        // Replaced after the code has been set up, so that the set-up cannot overwrite it.
        Hdr(dsh)->procs.dispose = RecordDispose;
        // High enough that the clump should still be counting when the disposal begins.
        d->target = 40000000;

        EnqPrEQ(gESysRQs[kSlot], &d->counter);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The disposal must meet a clump that has really started, so the test waits for the count
        // to leave 0. The 30 seconds only stop it from hanging if the worker never picks the clump
        // up.
        while (__atomic_load_n(&d->count, __ATOMIC_RELAXED) == 0 && std::chrono::steady_clock::now() < deadline)
            ThThreadSleep(1);
        ASSERT_GT(__atomic_load_n(&d->count, __ATOMIC_RELAXED), 0) << "the clump never started";

        DisposeDataSpace(dsh, 1);
        // Had the disposal not waited, the slot would have seen a count somewhere between 1 and
        // the target. The full 40000000 shows that the clump finished first.
        EXPECT_EQ(gCountAtDispose.load(), 40000000);
        EXPECT_EQ(gRunningAtDispose.load(), 0);
        EXPECT_EQ(VIGetOwnDS(vi), nullptr);
        DisposeInstrument(vi, 1);
        FinishExec();
    }
    gExecSlice = savedSlice;
    EngineRestoreHooks(savedHooks);
    // The code goes last, after the data space bound to it is gone and the engine has been shut
    // down.
    DisposeClumpCode(code);
}

}  // namespace
