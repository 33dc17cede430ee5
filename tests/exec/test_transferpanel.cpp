// The panel's side of the transfers: the operand a controller shows (a
// pending transfer slot read in when threaded), value changes by VI kind,
// the refresh flags from the panel, shrinking the extra slots, the marks of
// a suspended VI, and the property-node transfer over a recording property
// access.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "exec/execsys.h"
#include "exec/panelhooks.h"
#include "exec/runstate.h"
#include "exec/transfer.h"
#include "exec/virecord.h"
#include "platform/bigendian.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "tests/exec/dcotest.h"
#include "tests/exec/exectest.h"
#include "tests/types/datatest.h"
#include "tests/types/typestest.h"
#include "types/datamgr.h"

QB_PLATFORM_TESTS(complete);

namespace {

// The type map of the fixture: a float64 (flat), a string (copied by the
// code's DCO copy, kept from shrinking) and a Boolean, then the cluster of
// the property-node values {i32, dbl, i16}.
const Bytes kNumTD = TD("dbl"), kTextTD = TD("flag(0x1000) string"), kBoolTD = TD("bool");
const Bytes kAttrTD = TD("{i32, dbl, i16}");
constexpr int32 kNum = 0, kText = 1, kBool = 2;

// What the stand-in panel layer was asked.
std::vector<std::string> gCalls;
struct AttrCall {
    int32 object, typeOffset, write, last, attribute;
    const void *data;
};
std::vector<AttrCall> gAttrCalls;
int32 gOnUI = 1;
MgErr gAttrAnswer = mgNoErr;

// The code's DCO copy: the typed value of the DCO's type.
int32 TypedCopy(DataSpace *ds, int32 dco, void *from, void *to) {
    const DCORow *row = DCOTableRow(ds, dco);
    return CopyData(*ds->typeMap + row->typeOffset, from, to);
}

// A VI's data space with three DCOs and its panel: the root's elements are
// one controller per DCO (flags word, type ID, area offset), the panel shows
// the data space, threaded or not.
struct PanelDCOs {
    TestDataSpace t{kVIKindStandard, 1, 64};
    TestDCOs dcos{t.dsh};
    UHandle panel = nullptr;
    int32 controller[3] = {};
    TransferServices saved;

    explicit PanelDCOs(bool threaded) {
        gCalls.clear();
        gAttrCalls.clear();
        gOnUI = 1;
        TransferServices hooks{};
        hooks.invalObject = [](ObjHeap, int32 dco) { gCalls.push_back("inval " + std::to_string(dco)); };
        hooks.onUIThread = [] { return gOnUI; };
        hooks.doDDOAttrCall = [](ObjHeap, int32 object, UHandle, int32 typeOffset, int32 write, int32 last,
                                 int32 attribute, void *data) -> MgErr {
            gAttrCalls.push_back({object, typeOffset, write, last, attribute, data});
            return gAttrAnswer;
        };
        saved = TransferSetHooks(hooks);

        Bytes map = kNumTD;
        for (const Bytes *b : {&kTextTD, &kBoolTD, &kAttrTD}) map.insert(map.end(), b->begin(), b->end());
        UHandle typeMap = DSNewHandle(int32(map.size()));
        std::memcpy(*typeMap, map.data(), map.size());
        const int32 at[] = {0, int32(kNumTD.size()), int32(kNumTD.size() + kTextTD.size())};
        attrAt = at[2] + int32(kBoolTD.size());
        ds()->typeMap = typeMap;
        ds()->procs.dcoCopy = TypedCopy;
        ds()->threadedApp = threaded ? 1 : 0;
        const Bytes *tds[] = {&kNumTD, &kTextTD, &kBoolTD};
        for (int32 i = 0; i < 3; i++) dcos.Add(tds[i]->data(), at[i], i != kText);
        const int32 savedThreaded = gThreadedApp;
        gThreadedApp = threaded ? 1 : 0;
        for (int32 i = 0; i < 3; i++) EXPECT_EQ(InitDisposeDCOOpDataFlags(dcos.Rec(i), 1), mgNoErr);
        gThreadedApp = savedThreaded;

        panel = TestNewPanelHeap(t.vi);
        ObjHeap heap = Heap();
        const int32 list = NewObject(heap, 4 + 4 * 3, kClassList);
        for (int32 i = 0; i < 3; i++) controller[i] = NewObject(heap, 32, kClassList);
        Word(list, 0) = 3;
        for (int32 i = 0; i < 3; i++) {
            Word(list, 4 + 4 * i) = controller[i];
            Word(controller[i], kFPDCODataOffsetAt) = dcos.Row(i).transferOffset;
        }
        FPRootObj(panel)->elements = list;
    }
    ~PanelDCOs() {
        for (int32 i = 0; i < 3; i++) InitDisposeDCOOpDataFlags(dcos.Rec(i), 0);
        for (int32 k = 0; k < 5; k++) DeflateData(kTextTD.data(), dcos.Value(kText, k), dcos.Value(kText, k) + 4);
        DSDisposeHandle(ds()->typeMap);
        TransferRestoreHooks(saved);
    }

    DataSpace *ds() const { return t.ds(); }
    ObjHeap Heap() const { return reinterpret_cast<ObjHeap>(panel); }
    be32 &Word(int32 object, int32 at) const { return *reinterpret_cast<be32 *>(*panel + object + at); }
    uint32 &Flags(int32 dco) const { return dcos.Rec(dco)->flags; }
    double Num(int32 slot) const {
        double v;
        std::memcpy(&v, dcos.Value(kNum, slot), 8);
        return v;
    }
    void SetNum(int32 slot, double v) const { std::memcpy(dcos.Value(kNum, slot), &v, 8); }
    ConstTDPtr TypeOf(int32 dco) const { return *ds()->typeMap + dcos.Row(dco).typeOffset; }

    int32 attrAt = 0;
};

}  // namespace

TEST(TransferPanel, TheOperandOffsetReadsAPendingTransferSlotOnlyWhenThreaded) {
    struct Case {
        const char *name;
        bool threaded;
        uint32 flags;
        double operand;   // after the update
        uint32 flagsAfter;
        bool invalidated;
    } cases[] = {
        {"threaded, slot not yet shown", true, kDCOTransferSlotUnshown, 9.5, 0, true},
        {"threaded, nothing pending", true, 0, 1.0, 0, false},
        {"unthreaded: the operand is the value", false, kDCOTransferSlotUnshown, 1.0, kDCOTransferSlotUnshown, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelDCOs f(c.threaded);
        f.SetNum(0, 1.0);
        f.SetNum(3, 9.5);
        f.Flags(kNum) = c.flags;
        const int32 offset = FPDCOOpValueUpdate(f.Heap(), f.controller[kNum], kNumTD.data());
        EXPECT_EQ(offset, f.dcos.Row(kNum).valueOffset);
        EXPECT_EQ(f.Num(0), c.operand);
        EXPECT_EQ(f.Flags(kNum), c.flagsAfter);
        EXPECT_EQ(gCalls, c.invalidated ? std::vector<std::string>{"inval 0"} : std::vector<std::string>{});
    }
    // The whole panel through the engine's panel hook; a controller without
    // an area or a type has no operand.
    PanelDCOs f(true);
    f.SetNum(3, 4.0);
    f.Flags(kNum) = kDCOTransferSlotUnshown;
    gPanelServices.fpHeapOpValueUpdate(f.panel);
    EXPECT_EQ(f.Num(0), 4.0);
    EXPECT_EQ(FPDCOOpValueUpdate(f.Heap(), f.controller[kNum], nullptr), 0) << "no type ID";
    f.Word(f.controller[kBool], kFPDCODataOffsetAt) = 0;
    EXPECT_EQ(FPDCOOpValueUpdate(f.Heap(), f.controller[kBool], kBoolTD.data()), 0);
}

TEST(TransferPanel, AValueTheUserChangedReachesTheDiagramByVIKind) {
    struct Case {
        const char *name;
        bool threaded;
        int32 kind;
        uint32 flagsBefore, flagsAfter;
        double transferSlot;
    } cases[] = {
        {"threaded standard VI", true, kVIKindStandard, kDCOTransferSlotUnshown, kDCOTransferOperandUnread, 7.0},
        {"threaded probe", true, kVIKindProbe, 0, kDCOTransferOperandUnread, 7.0},
        {"unthreaded standard VI", false, kVIKindStandard, 0, kDCOTransferOperandUnread, 0.0},
        {"a dialog keeps its values", true, kVIKindDialog, 0, 0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelDCOs f(c.threaded);
        VIRec(f.t.vi)->kind = int16(c.kind);
        f.SetNum(0, 7.0);
        f.Flags(kNum) = c.flagsBefore;
        FPDCOOpValueChange(f.Heap(), f.controller[kNum]);
        EXPECT_EQ(f.Flags(kNum), c.flagsAfter);
        EXPECT_EQ(f.Num(3), c.transferSlot);
        EXPECT_EQ(f.Flags(kBool), 0u);
    }
    // A non-flat value goes through the code's copy into the transfer slot.
    PanelDCOs f(true);
    ASSERT_EQ(LStrResize(f.dcos.Value(kText, 0), 4), mgNoErr);
    std::memcpy(*LoadHandleSlot(f.dcos.Value(kText, 0)) + 4, "road", 4);
    FPDCOOpValueChange(f.Heap(), f.controller[kText]);
    UHandle txd = LoadHandleSlot(f.dcos.Value(kText, 3));
    ASSERT_NE(txd, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(*txd + 4), 4), "road");
    EXPECT_EQ(f.Flags(kText), kDCOTransferOperandUnread);
}

TEST(TransferPanel, TheRefreshFlagsFollowThePanel) {
    constexpr uint32 kBoth = kDCOTransferNoRefresh | kDCOTransferRefreshClosed;
    struct Case {
        const char *name;
        uint32 rootFlags, viFlags, objectFlags;
        bool panel;
        uint32 flagsAfter;
    } cases[] = {
        {"kept up to date while closed", kFPRootForceDisplay, 0, 0x8, true, kDCOTransferRefreshClosed},
        {"the VI updates its panel", 0, kVIFlagCallUpdatePanel, 0, true, kDCOTransferRefreshClosed},
        {"a hidden control", 0, 0, 0x8, true, kDCOTransferNoRefresh},
        {"a plain control", 0, 0, 0, true, 0},
        {"no panel", kFPRootForceDisplay, 0, 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelDCOs f(true);
        FPRootObj(f.panel)->flags = c.rootFlags;
        VISetFlags(f.t.vi, c.viFlags);
        f.Word(f.controller[kNum], 0) = int32(c.objectFlags);
        f.Flags(kNum) = kBoth | kDCOTransferOperandUnread;
        FPDCOFixDSDisplayFlags(f.t.dsh, c.panel ? f.panel : nullptr, kNum);
        EXPECT_EQ(f.Flags(kNum), c.flagsAfter | kDCOTransferOperandUnread);
    }
    // Every DCO through the engine's panel hook; one object of the shown
    // data space; a panel showing another data space; unthreaded nothing.
    PanelDCOs f(true);
    f.Word(f.controller[kBool], 0) = 0x8;
    gPanelServices.fpDCOFixDSDisplayFlags(f.t.dsh, f.panel);
    EXPECT_EQ(f.Flags(kNum), 0u);
    EXPECT_EQ(f.Flags(kBool), kDCOTransferNoRefresh);
    f.Word(f.controller[kText], 0) = 0x8;
    AdjustDSDisplayFlags(f.Heap(), f.controller[kText]);
    EXPECT_EQ(f.Flags(kText), kDCOTransferNoRefresh);
    TestDataSpace other;
    FPRootObj(f.panel)->dataSpace = other.dsh;
    FPDCOFixDSDisplayFlags(f.t.dsh, f.panel, kBool);
    EXPECT_EQ(f.Flags(kBool), 0u);
    PanelDCOs unthreaded(false);
    unthreaded.Flags(kNum) = kBoth;
    FPDSFixDisplayFlags(unthreaded.t.dsh, nullptr);
    EXPECT_EQ(unthreaded.Flags(kNum), kBoth);
}

TEST(TransferPanel, RecoveringExtraDataShrinksAStringsExtraSlot) {
    PanelDCOs f(false);
    // The extra slot holds a string of 3 characters in room for 1,000.
    UHandle big = DSNewHClr(4 + 1000);
    ASSERT_NE(big, nullptr);
    StoreI32(*big, 3);
    StoreHandleSlot(f.dcos.Value(kText, 2), big);
    f.SetNum(2, 2.5);
    const int32 typeFlags = TDFlagByte(f.TypeOf(kText));
    ASSERT_TRUE(typeFlags & (tdNoShrinkMask >> 8));
    gPanelServices.recoverExtraData(f.ds());
    EXPECT_LT(DSGetHandleSize(LoadHandleSlot(f.dcos.Value(kText, 2))), 4 + 1000);
    EXPECT_EQ(f.Flags(kText), kDCOTransferOperandUnread) << "a slot that gave memory back";
    EXPECT_EQ(TDFlagByte(f.TypeOf(kText)), typeFlags) << "the no-shrink flag is back";
    EXPECT_EQ(f.Num(2), 2.5) << "flat slots are left alone";
    EXPECT_EQ(f.Flags(kNum), 0u);
    // Nothing more to give: no mark.
    f.Flags(kText) = 0;
    RecoverExtraData(f.ds());
    EXPECT_EQ(f.Flags(kText), 0u);
    // The shared type map is only read: a type without the flag stays so.
    TDPtr text = *f.ds()->typeMap + f.dcos.Row(kText).typeOffset;
    text[2] = uint8(text[2] & ~(tdNoShrinkMask >> 8));
    const int32 clear = TDFlagByte(text);
    RecoverExtraData(f.ds());
    EXPECT_EQ(TDFlagByte(f.TypeOf(kText)), clear);
}

TEST(TransferPanel, ASuspendedVIMarksControlsThatAreIndicatorTargets) {
    PanelDCOs f(true);
    f.Word(f.controller[kNum], 0) = 0x10001;
    f.Word(f.controller[kText], 0) = 0x1;
    f.Word(f.controller[kBool], 0) = 0x10000 | 0x8;
    SetVISuspended(f.t.vi);
    EXPECT_EQ(VIGetStateWord(f.t.vi) & 0xF, 7u);
    EXPECT_EQ(f.Flags(kNum), kDCOTransferOperandUnread);
    EXPECT_EQ(f.Flags(kText), 0u);
    EXPECT_EQ(f.Flags(kBool), 0u);
    // Without a panel there is nothing to mark.
    TestDataSpace bare;
    SetVISuspended(bare.vi);
    EXPECT_EQ(VIGetStateWord(bare.vi) & 0xF, 7u);
}

TEST(TransferPanel, ThePropertyNodeWalksItsCodesThroughTheValueCluster) {
    ScopedAlignLimit align(8);
    PanelDCOs f(true);
    // The block as compiled code lays it out: the codes run on past the
    // record's first one.
    alignas(AttrNodeArgs) uint8 storage[sizeof(AttrNodeArgs) + 8] = {};
    AttrNodeArgs &args = *new (storage) AttrNodeArgs{};
    alignas(8) uint8 values[24] = {};
    args.panel = f.panel;
    args.object = f.controller[kBool];
    args.typeMap = f.ds()->typeMap;
    args.typeOffset = f.attrAt;
    args.data = values;
    args.count = 3;
    int32 *codes = &args.codes[0];
    codes[0] = 5;
    codes[1] = int32(0x80000007u);
    codes[2] = 9;
    // A refresh queued before the node runs is shown first.
    EventRecorder events;
    f.ds()->panelWindowOpen = 1;
    f.ds()->updateQueue = NewUpdateQueue(8);
    f.SetNum(3, 6.0);
    f.Flags(kNum) = kDCOTransferSlotUnshown;
    ASSERT_EQ(QueueUpdate(f.ds(), kNum, 0, kUQRefresh), mgNoErr);

    EXPECT_EQ(AttributeNodeTransfer(&args, nullptr), 1);
    EXPECT_EQ(f.Num(0), 6.0) << "the update queue was drained first";
    const int32 first = f.attrAt + 6;
    const int32 second = first + TDSize(*f.ds()->typeMap + first);
    const int32 third = second + TDSize(*f.ds()->typeMap + second);
    ASSERT_EQ(gAttrCalls.size(), 3u);
    const AttrCall want[] = {{f.controller[kBool], first, 0, 0, 5, values},
                             {f.controller[kBool], second, 1, 0, 7, values + 8},
                             {f.controller[kBool], third, 0, 1, 9, values + 16}};
    for (int32 i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gAttrCalls[size_t(i)].object, want[i].object);
        EXPECT_EQ(gAttrCalls[size_t(i)].typeOffset, want[i].typeOffset);
        EXPECT_EQ(gAttrCalls[size_t(i)].write, want[i].write);
        EXPECT_EQ(gAttrCalls[size_t(i)].last, want[i].last);
        EXPECT_EQ(gAttrCalls[size_t(i)].attribute, want[i].attribute);
        EXPECT_EQ(gAttrCalls[size_t(i)].data, want[i].data);
    }
    // The codes are bounded by the cluster's elements; a failed access
    // leaves the others to run.
    gAttrCalls.clear();
    gAttrAnswer = mgErrNotSupported;
    args.count = 1000;
    AttributeNodeTransfer(&args, nullptr);
    gAttrAnswer = mgNoErr;
    ASSERT_EQ(gAttrCalls.size(), 3u);
    EXPECT_EQ(gAttrCalls[2].data, values + 16);
    EXPECT_EQ(gAttrCalls[2].last, 1);
    args.count = 3;
    // A type offset that names no whole cluster inside the type map runs
    // nothing: past its end, inside a descriptor, a scalar.
    for (intptr_t at : {intptr_t(DSGetHandleSize(f.ds()->typeMap) - 8), intptr_t(f.attrAt + 2), intptr_t(0),
                        intptr_t(-6), intptr_t(1) << 40}) {
        gAttrCalls.clear();
        args.typeOffset = at;
        AttributeNodeTransfer(&args, nullptr);
        EXPECT_TRUE(gAttrCalls.empty()) << at;
    }
    // Off the user-interface thread it is a broken invariant, and nothing runs.
    gOnUI = 0;
    args.typeOffset = f.attrAt;
    EXPECT_TRUE(Asserts([&] { AttributeNodeTransfer(&args, nullptr); }));
    EXPECT_TRUE(gAttrCalls.empty());
    DisposeUpdateQueue(static_cast<UpdateQueue *>(f.ds()->updateQueue));
    f.ds()->updateQueue = nullptr;
    // Below the panel layers no property exists.
    EXPECT_EQ(TransferDefaultHooks().doDDOAttrCall(f.Heap(), f.controller[kNum], f.ds()->typeMap, first, 0, 1, 5,
                                                   values),
              mgErrNotSupported);
}
