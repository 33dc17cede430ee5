// Tests of the transfers between compiled code and the panel: the DCO
// table's check, the writes and reads through a transfer record, threaded
// (update queue, drained as user event 12 would) and unthreaded (display at
// once), and the queue's own rules. The panel is a recording stand-in
// registered through TransferServices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exec/execsys.h"
#include "exec/transfer.h"
#include "exec/virecord.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "tests/exec/dcotest.h"
#include "tests/exec/exectest.h"
#include "types/datamgr.h"
#include "types/lists.h"

QB_PLATFORM_TESTS(complete);

namespace {

// The DCOs of the fixture.
constexpr int32 kNum = 0;   // float64, flat
constexpr int32 kText = 1;  // string, copied by the code's DCO copy
constexpr int32 kBool = 2;  // Boolean, flat

// The type map: one descriptor per DCO, at these offsets.
const uint8 kTypeMap[] = {0, 4, 0, tdFloat64,                            // 0
                          0, 8, 0, tdString, 0xFF, 0xFF, 0xFF, 0xFF,     // 4
                          0, 4, 0, tdBoolean};                           // 12
constexpr int32 kTypeAt[] = {0, 4, 12};

// What the stand-in panel was asked to show.
struct Shown {
    int32 dco;
    bool hadOld;
    double oldNum, newNum;
};
std::vector<Shown> gShown;
std::vector<std::string> gOrder;
int32 gTracking = 0;
PrEQ *gWatch = nullptr;  // a run queue whose head the display notes
MgErr gDisplayAnswer = mgNoErr;

MgErr RecordDisplay(ObjHeap, int32 dco, const void *oldValue, const void *newValue) {
    Shown s{dco, oldValue != nullptr, 0, 0};
    if (dco == kNum) {
        if (oldValue) memcpy(&s.oldNum, oldValue, 8);
        memcpy(&s.newNum, newValue, 8);
    }
    gShown.push_back(s);
    gOrder.push_back(gWatch && gWatch->mainQ->head ? "clump, then display" : "display");
    return gDisplayAnswer;
}
int32 Tracking(ObjHeap, int32) { return gTracking; }

// The code's DCO copy: the typed value of the DCO's type.
int32 TypedCopy(DataSpace *ds, int32 dco, void *from, void *to) {
    const DCORow *row = DCOTableRow(ds, dco);
    return CopyData(reinterpret_cast<ConstTDPtr>(*ds->typeMap + row->typeOffset), from, to);
}

std::string TextOf(const void *slot) {
    UHandle h = *static_cast<const HandleSlot *>(slot);
    if (!h) return "";
    const LStr *s = reinterpret_cast<const LStr *>(*h);
    return std::string(reinterpret_cast<const char *>(s->str), size_t(s->cnt));
}
void SetText(void *slot, const std::string &text) {
    ASSERT_EQ(LStrResize(slot, int32(text.size())), mgNoErr);
    UHandle h = *static_cast<HandleSlot *>(slot);
    memcpy(reinterpret_cast<LStr *>(*h)->str, text.data(), text.size());
}

// A data space with a DCO table of three DCOs and their transfer records,
// threaded (an update queue, one mutex per record) or not, showing a
// stand-in panel whose window is open.
struct TransferDS {
    TestDataSpace t{kVIKindStandard, 1, 1024};
    TestDCOs dcos{t.dsh};
    int32 panelWord = 0;
    TransferServices savedHooks;
    EventRecorder events;
    int32 recordAt[3] = {};
    int32 textAt = 0;

    explicit TransferDS(bool threaded) {
        gShown.clear();
        gOrder.clear();
        gTracking = 0;
        gDisplayAnswer = mgNoErr;
        TransferServices hooks{};
        hooks.updateDCODisplay = RecordDisplay;
        hooks.isBoolTracking = Tracking;
        hooks.onUIThread = [] { return int32(1); };
        savedHooks = TransferSetHooks(hooks);

        UHandle typeMap = DSNewHandle(int32(sizeof kTypeMap));
        memcpy(*typeMap, kTypeMap, sizeof kTypeMap);
        ds()->typeMap = typeMap;
        for (int32 i = 0; i < 3; i++)
            dcos.Add(reinterpret_cast<ConstTDPtr>(kTypeMap + kTypeAt[i]), kTypeAt[i], i != kText);
        DataSpace *d = ds();
        d->procs.dcoCopy = TypedCopy;
        d->panelHeap = reinterpret_cast<UHandle>(&panelWord);
        d->panelWindowOpen = 1;
        d->threadedApp = threaded ? 1 : 0;
        const int32 saved = gThreadedApp;
        gThreadedApp = threaded ? 1 : 0;
        for (int32 i = 0; i < 3; i++) {
            recordAt[i] = Row(i).transferOffset;
            InitDisposeDCOOpDataFlags(Rec(i), 1);
        }
        textAt = Row(kText).valueOffset;
        if (threaded) d->updateQueue = NewUpdateQueue(8);
        gThreadedApp = saved;
    }
    // Teardown goes by the places the DCOs were given, not by the table,
    // which a test may have spoiled.
    ~TransferDS() {
        for (int32 at : recordAt) InitDisposeDCOOpDataFlags(reinterpret_cast<DCOTransferRec *>(*t.dsh + at), 0);
        ConstTDPtr text = reinterpret_cast<ConstTDPtr>(*ds()->typeMap + kTypeAt[kText]);
        for (int32 k = 0; k < 5; k++) {
            UPtr slot = *t.dsh + textAt + k * 4;
            DeflateData(text, slot, slot + 4);
        }
        if (ds()->updateQueue) DisposeUpdateQueue(static_cast<UpdateQueue *>(ds()->updateQueue));
        DSDisposeHandle(ds()->typeMap);
        TransferRestoreHooks(savedHooks);
    }

    DataSpace *ds() const { return t.ds(); }
    DCORow &Row(int32 dco) const { return dcos.Row(dco); }
    DCOTransferRec *Rec(int32 dco) const { return dcos.Rec(dco); }
    uint8 *Value(int32 dco, int32 slot) const { return dcos.Value(dco, slot); }
    double Num(int32 slot) const {
        double v;
        memcpy(&v, Value(kNum, slot), 8);
        return v;
    }
    void SetNum(int32 slot, double v) const { memcpy(Value(kNum, slot), &v, 8); }
    int32 WriteNum(double v, int32 kind) const {
        return WriteDCOTransferData(ds(), kNum, Rec(kNum), Value(kNum, 0), &v, 8, 1, kind);
    }
    UpdateQueue *Queue() const { return static_cast<UpdateQueue *>(ds()->updateQueue); }
    int32 Queued() const {
        return Queue() ? GenericListNElts(reinterpret_cast<GenericList>(Queue()->list), int32(sizeof(UpdateQueueEntry))) : 0;
    }
    int32 Events() const {
        int32 n = 0;
        for (const PostedEvent &e : gPosted) n += e.code == kUEvtUpdateQueueDrain;
        return n;
    }
    void Drain() const { ProcessUpdateQueue(t.dsh, t.vi, 1); }
};

}  // namespace

// ---- Writes as a table ----

struct WriteCase {
    const char *name;
    bool threaded;
    int32 kind;
    int16 panelUpdate;
    uint32 flagsBefore;
    bool sameValue;          // the value written equals the slot it goes to
    uint32 flagsAfter;
    bool copied;             // into the transfer slot (threaded) or the operand
    int32 queued;            // refreshes queued
    int32 displays;          // displays at once
};

const WriteCase kWrites[] = {
    {"indicator", true, kDCOToDisplay, 1, 0, false, 0x4, true, 1, 0},
    {"indicator without panel updates", true, kDCOToDisplay, 0, 0, false, 0, false, 0, 0},
    {"indicator if shown, updates off", true, kDCOToDisplayIfShown, 0, 0, false, 0x4, true, 1, 0},
    {"indicator if shown, updates on", true, kDCOToDisplayIfShown, 1, 0, false, 0x6, true, 1, 0},
    {"control changed", true, kDCOToDiagram, 0, 0x4, false, 0x2, true, 0, 0},
    {"unconditional", true, kDCOUnconditional, 0, 0, false, 0x6, true, 1, 0},
    {"unchanged indicator", true, kDCOToDisplay, 1, 0, true, 0, false, 0, 0},
    {"unchanged unconditional", true, kDCOUnconditional, 0, 0, true, 0x2, false, 0, 0},
    // A slot not yet shown has its refresh queued already: the newer value
    // joins it.
    {"unchanged but not yet shown", true, kDCOToDisplay, 1, 0x4, true, 0x4, true, 0, 0},
    {"changed but not yet shown", true, kDCOUnconditional, 0, 0x4, false, 0x6, true, 0, 0},
    {"unthreaded indicator", false, kDCOToDisplay, 1, 0, false, 0, true, 0, 1},
    {"unthreaded indicator, updates off", false, kDCOToDisplay, 0, 0, false, 0, false, 0, 1},
    {"unthreaded control", false, kDCOToDiagram, 0, 0, false, 0x2, true, 0, 1},
    {"unthreaded unconditional", false, kDCOUnconditional, 0, 0, false, 0x2, true, 0, 1},
};

class WriteTable : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteTable, FlatValueSetsFlagsCopiesAndRefreshes) {
    const WriteCase &c = GetParam();
    TransferDS f(c.threaded);
    f.ds()->panelUpdate = c.panelUpdate;
    f.Rec(kNum)->flags = c.flagsBefore;
    const int32 target = c.threaded ? 3 : 0;
    f.SetNum(target, 1.5);
    const double value = c.sameValue ? 1.5 : 7.25;
    EXPECT_EQ(f.WriteNum(value, c.kind), mgNoErr);
    EXPECT_EQ(f.Rec(kNum)->flags, c.flagsAfter);
    EXPECT_EQ(f.Num(target), c.copied ? value : 1.5);
    EXPECT_EQ(f.Queued(), c.queued);
    EXPECT_EQ(f.Events(), c.queued ? 1 : 0);
    ASSERT_EQ(int32(gShown.size()), c.displays);
    if (c.displays) {
        EXPECT_TRUE(gShown[0].hadOld);  // the value came from outside the operand
        EXPECT_EQ(gShown[0].newNum, value);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WriteTable, ::testing::ValuesIn(kWrites),
                         [](const ::testing::TestParamInfo<WriteCase> &info) {
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!isalnum(uint8(ch))) ch = '_';
                             return name;
                         });

TEST(Transfer, NonFlatValuesGoThroughTheCodesCopy) {
    for (bool threaded : {true, false}) {
        TransferDS f(threaded);
        f.ds()->panelUpdate = 1;
        uint8 value[4] = {};
        SetText(value, "typed");
        EXPECT_EQ(WriteDCOTransferData(f.ds(), kText, f.Rec(kText), f.Value(kText, 0), value, 4, 0,
                                       kDCOUnconditional),
                  mgNoErr);
        const int32 target = threaded ? 3 : 0;
        EXPECT_EQ(TextOf(f.Value(kText, target)), "typed");
        // A copy of its own, not the writer's handle.
        EXPECT_NE(HandleSlot(*reinterpret_cast<HandleSlot *>(f.Value(kText, target))).get(),
                  HandleSlot(*reinterpret_cast<HandleSlot *>(value)).get());
        EXPECT_EQ(f.Rec(kText)->flags, threaded ? 0x6u : 0x2u);
        EXPECT_EQ(f.Queued(), threaded ? 1 : 0);
        if (threaded) {
            f.Drain();
            EXPECT_EQ(TextOf(f.Value(kText, 0)), "typed");
        }
        DeflateData(reinterpret_cast<ConstTDPtr>(kTypeMap + kTypeAt[kText]), value, value + 4);
    }
}

TEST(Transfer, UnthreadedDisplayThatRefusesKeepsTheOperand) {
    TransferDS f(false);
    f.ds()->panelUpdate = 1;
    f.SetNum(0, 1.0);
    gDisplayAnswer = mgErrGeneric;
    f.WriteNum(2.0, kDCOToDisplay);
    EXPECT_EQ(f.Num(0), 1.0);
}

// ---- Reads ----

TEST(Transfer, ReadsGiveTheTransferSlotOnlyWhenTheFlagsSaySo) {
    TransferDS f(true);
    f.SetNum(3, 4.0);
    double out = 0;
    ReadDCOTransferData(f.ds(), kNum, f.Rec(kNum), f.Value(kNum, 0), &out, 8, 1, kDCOToDisplay);
    EXPECT_EQ(out, 0.0);  // the diagram has read it already
    f.Rec(kNum)->flags = 0x2;
    ReadDCOTransferData(f.ds(), kNum, f.Rec(kNum), f.Value(kNum, 0), &out, 8, 1, kDCOToDisplay);
    EXPECT_EQ(out, 4.0);
    EXPECT_EQ(f.Rec(kNum)->flags, 0u);

    TransferDS u(false);
    u.SetNum(0, 5.0);
    out = 0;
    ReadDCOTransferData(u.ds(), kNum, u.Rec(kNum), u.Value(kNum, 0), &out, 8, 1, kDCOToDisplay);
    EXPECT_EQ(out, 0.0);
    ReadDCOTransferData(u.ds(), kNum, u.Rec(kNum), u.Value(kNum, 0), &out, 8, 1, kDCOUnconditional);
    EXPECT_EQ(out, 5.0);
}

// ---- The update queue ----

TEST(UpdateQueue, WritesBeforeTheRefreshQueueOneRefreshThatShowsTheLast) {
    TransferDS f(true);
    f.ds()->panelUpdate = 1;
    f.WriteNum(3.0, kDCOToDisplay);
    f.WriteNum(4.0, kDCOToDisplay);
    f.WriteNum(4.0, kDCOToDisplay);
    EXPECT_EQ(f.Queued(), 1);
    EXPECT_EQ(f.Events(), 1);
    // A draw that shows the pending value (as the panel's operand lookup
    // does) lets the next write queue again: the refresh waiting serves it.
    double shown = 0;
    ReadDCOTransferData(f.ds(), kNum, f.Rec(kNum), f.Value(kNum, 0), &shown, 8, 1, kDCOToDiagram);
    EXPECT_EQ(shown, 4.0);
    f.WriteNum(4.5, kDCOToDisplay);
    EXPECT_EQ(f.Queued(), 1);
    f.WriteNum(4.0, kDCOToDisplay);
    // Another DCO's refresh joins the pending event.
    uint8 on = 1;
    WriteDCOTransferData(f.ds(), kBool, f.Rec(kBool), f.Value(kBool, 0), &on, 1, 1, kDCOToDisplay);
    EXPECT_EQ(f.Queued(), 2);
    EXPECT_EQ(f.Events(), 1);
    f.Drain();
    EXPECT_EQ(f.Queued(), 0);
    ASSERT_EQ(gShown.size(), 2u);
    EXPECT_EQ(gShown[0].newNum, 4.0);
    EXPECT_EQ(f.Num(0), 4.0);
    EXPECT_EQ(f.Value(kBool, 0)[0], 1);
    EXPECT_EQ(f.Rec(kNum)->flags & kDCOTransferSlotUnshown, 0u);
    // Shown; the same value again is no news.
    f.WriteNum(4.0, kDCOToDisplay);
    EXPECT_EQ(f.Queued(), 0);
    f.WriteNum(5.0, kDCOToDisplay);
    EXPECT_EQ(f.Queued(), 1);
    EXPECT_EQ(f.Events(), 2);  // the drain cleared the posted flag
}

TEST(UpdateQueue, RefreshKeepsTheOldValueOnlyWhenAskedTo) {
    const int32 saved = gUseOldData;
    for (int32 useOld : {1, 0}) {
        gUseOldData = useOld;
        TransferDS f(true);
        f.ds()->panelUpdate = 1;
        f.SetNum(0, 1.0);
        f.WriteNum(2.0, kDCOToDisplay);
        f.Drain();
        ASSERT_EQ(gShown.size(), 1u);
        EXPECT_EQ(gShown[0].hadOld, useOld != 0);
        if (useOld) {
            EXPECT_EQ(gShown[0].oldNum, 1.0);
        }
        EXPECT_EQ(gShown[0].newNum, 2.0);
    }
    gUseOldData = saved;
}

TEST(UpdateQueue, EntryOfADataSpaceNoLongerTheVIsIsANoop) {
    TransferDS f(true);
    f.ds()->panelUpdate = 1;
    UHandle gone = DSNewHClr(16);
    const UpdateQueueEntry stale = {gone, kNum, 0, kUQRefresh};
    GenericListInsert(reinterpret_cast<GenericList>(f.Queue()->list), &stale, int32(sizeof stale), 4, 0);
    DSDisposeHandle(gone);
    const std::string lines = DebugLinesOf([&] { f.Drain(); });
    EXPECT_NE(lines.find("kUQNoop!!!"), std::string::npos);
    EXPECT_TRUE(gShown.empty());
    EXPECT_EQ(f.Queued(), 0);
}

TEST(UpdateQueue, DrainOfADataSpaceThatIsNotTheVIsDoesNothing) {
    TransferDS f(true);
    TestDataSpace other;
    f.ds()->panelUpdate = 1;
    f.WriteNum(2.0, kDCOToDisplay);
    ProcessUpdateQueue(f.t.dsh, other.vi, 1);
    EXPECT_EQ(f.Queued(), 1);
    EXPECT_TRUE(gShown.empty());
}

TEST(UpdateQueue, MissingListIsReportedToTheWriter) {
    TransferDS f(true);
    UHandle list = f.Queue()->list;
    f.Queue()->list = nullptr;
    EXPECT_EQ(QueueUpdate(f.ds(), kNum, 0, kUQRefresh), mgErrMemFull);
    EXPECT_EQ(f.Events(), 0);
    f.Queue()->list = list;
    EXPECT_EQ(QueueUpdate(f.ds(), kNum, 0, kUQRefresh), mgNoErr);
}

// Events of a disposed data space are dropped (the window layer's filter,
// played here on the recorded events).
void DropRecordedEvents(int32 (*match)(intptr_t, int32, const intptr_t *), intptr_t arg) {
    std::erase_if(gPosted, [&](const PostedEvent &e) { return match(arg, e.code, e.a) != 0; });
}

// A clone shares its VI's queue. Its write posts the event in the name of
// the own data space, so that disposing of the clone before the drain loses
// neither the event nor the later refreshes; the clone's entry is then a
// no-op.
TEST(UpdateQueue, AWriteOfACloneDisposedBeforeTheDrainLeavesTheQueueWorking) {
    TransferDS f(true);
    f.ds()->panelUpdate = 1;
    EngineHooks hooks{};
    hooks.postUserEvent = RecordEvent;
    hooks.filterUserEvents = DropRecordedEvents;
    const EngineHooks saved = EngineSetHooks(hooks);
    // The clone: a copy of the own data space, chained behind it.
    const int32 size = DSGetHandleSize(f.t.dsh);
    UHandle clone = DSNewHandle(size);
    ASSERT_NE(clone, nullptr);
    memcpy(*clone, *f.t.dsh, size_t(size));
    reinterpret_cast<DataSpace *>(*clone)->self = clone;
    f.ds()->nextClone = clone;
    auto *cloneDS = reinterpret_cast<DataSpace *>(*clone);
    auto *cloneRec = reinterpret_cast<DCOTransferRec *>(*clone + f.Row(kNum).transferOffset);
    double v = 3.0;
    ASSERT_EQ(WriteDCOTransferData(cloneDS, kNum, cloneRec, *clone + f.Row(kNum).valueOffset, &v, 8, 1,
                                   kDCOToDisplay),
              mgNoErr);
    ASSERT_EQ(gPosted.size(), 1u);
    EXPECT_EQ(gPosted[0].a[0], reinterpret_cast<intptr_t>(f.t.dsh));
    // The clone goes before the event is served.
    f.ds()->nextClone = nullptr;
    DropDSHeaderEvents(clone);
    DSDisposeHandle(clone);
    ASSERT_EQ(gPosted.size(), 1u) << "the event does not name the clone";
    auto serve = [&] {
        std::vector<PostedEvent> events;
        events.swap(gPosted);
        for (const PostedEvent &e : events)
            ProcessUpdateQueue(reinterpret_cast<UHandle>(e.a[0]), reinterpret_cast<UHandle>(e.a[1]), 1);
    };
    EXPECT_NE(DebugLinesOf(serve).find("kUQNoop!!!"), std::string::npos);
    EXPECT_TRUE(gShown.empty());
    // The own data space writes again: a new event, and its refresh drawn.
    f.WriteNum(5.0, kDCOToDisplay);
    ASSERT_EQ(gPosted.size(), 1u);
    serve();
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_EQ(gShown[0].newNum, 5.0);
    EXPECT_EQ(f.Queued(), 0);
    EngineRestoreHooks(saved);
}

TEST(UpdateQueue, RequeuedClumpRunsAfterTheDisplaysQueuedBeforeIt) {
    TransferDS f(true);
    f.ds()->panelUpdate = 1;
    PrEQ preq{};
    ASSERT_EQ(InitPrEQ(&preq, "xfer", 0, 0), mgNoErr);
    EC ec{};
    ec.magic = kMagicECTX;
    ec.runQueue = &preq;
    QE *clumps[2] = {nullptr, f.t.AddClump(512)};
    clumps[1]->ec = &ec;
    clumps[1]->clumpNumber = 1;
    f.ds()->clumpQEs = clumps;
    f.ds()->nClumpQEs = 2;
    gWatch = &preq;
    f.WriteNum(2.0, kDCOToDisplay);
    ASSERT_EQ(QueueUpdate(f.ds(), 0, 1, kUQRequeueClump), mgNoErr);
    EXPECT_EQ(preq.mainQ->head, nullptr);
    f.Drain();
    gWatch = nullptr;
    EXPECT_EQ(gOrder, std::vector<std::string>{"display"});  // the clump was not yet back then
    EXPECT_EQ(preq.mainQ->head, clumps[1]);
    DeQUnprotected(preq.mainQ);
    // Unthreaded, the clump goes back at once; a clump number outside the
    // data space's is refused.
    void *const queue = f.ds()->updateQueue;
    f.ds()->updateQueue = nullptr;
    EXPECT_EQ(QueueUpdate(f.ds(), 0, 1, kUQRequeueClump), mgNoErr);
    EXPECT_EQ(preq.mainQ->head, clumps[1]);
    DeQUnprotected(preq.mainQ);
    EXPECT_TRUE(Asserts([&] { QueueUpdate(f.ds(), 0, 2, kUQRequeueClump); }));
    f.ds()->updateQueue = queue;
    f.ds()->clumpQEs = nullptr;
    f.ds()->nClumpQEs = 0;
    DisposePrEQ(&preq);
}

// ---- Latched Booleans ----

TEST(Transfer, LatchedBooleanHeldByTheUserStays) {
    for (int32 held : {1, 0}) {
        TransferDS f(true);
        gTracking = held;
        uint8 *values = f.Value(kBool, 0);
        f.Value(kBool, 3)[0] = 1;
        LatchedBoolTxDataHasBeenRead(f.ds(), kBool, f.Rec(kBool), values, 1, 77, 0, 0x1, 1);
        EXPECT_EQ(f.Value(kBool, 3)[0], held ? 1 : 0);
        EXPECT_EQ(f.Rec(kBool)->flags, held ? 0x2u : 0x6u);
        EXPECT_EQ(f.Queued(), held ? 0 : 1);
    }
    // Equal new and previous values: nothing.
    TransferDS f(false);
    f.Value(kBool, 0)[0] = 1;
    LatchedBoolTxDataHasBeenRead(f.ds(), kBool, f.Rec(kBool), f.Value(kBool, 0), 1, 77, 0, 0x3, 1);
    EXPECT_EQ(f.Rec(kBool)->flags, 0u);
    // Unthreaded, set back and shown at once.
    LatchedBoolTxDataHasBeenRead(f.ds(), kBool, f.Rec(kBool), f.Value(kBool, 0), 1, 77, 0, 0x1, 0);
    EXPECT_EQ(f.Value(kBool, 0)[0], 0);
    EXPECT_EQ(gShown.size(), 1u);
    EXPECT_EQ(f.Rec(kBool)->flags, 0x2u);
}

// ---- Flattened transfers ----

TEST(Transfer, FlatWriteGoesStraightOnlyWhileNobodyShowsIt) {
    TransferDS f(true);
    double dest = 0, value = 6.0;
    f.ds()->panelWindowOpen = 0;
    WriteFlatTransferData(f.ds(), kNum, f.Rec(kNum), f.Value(kNum, 0), &dest, &value, 8);
    EXPECT_EQ(dest, 6.0);
    EXPECT_EQ(f.Rec(kNum)->flags, 0x6u);
    EXPECT_EQ(f.Queued(), 0);
    f.ds()->panelWindowOpen = 1;
    f.Rec(kNum)->flags = 0;
    value = 8.0;
    WriteFlatTransferData(f.ds(), kNum, f.Rec(kNum), f.Value(kNum, 0), &dest, &value, 8);
    EXPECT_EQ(f.Num(3), 8.0);
    EXPECT_EQ(f.Queued(), 1);

    UHandle src = DSNewHandle(3);
    memcpy(*src, "abc", 3);
    UHandle copy = nullptr;
    EXPECT_EQ(ReadFlatHandleTransferData(f.Rec(kNum), src, &copy), mgNoErr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(DSGetHandleSize(copy), 3);
    EXPECT_EQ(memcmp(*copy, "abc", 3), 0);
    UHandle second = nullptr;
    EXPECT_EQ(WriteFlatHandleTransferData(f.ds(), kNum, f.Rec(kNum), f.Value(kNum, 0), &second, src), mgNoErr);
    EXPECT_EQ(DSGetHandleSize(second), 3);
    EXPECT_NE(second, src);
    DSDisposeHandle(second);
    DSDisposeHandle(copy);
    DSDisposeHandle(src);
}

// ---- The DCO table's check ----

struct BadTable {
    const char *name;
    void (*spoil)(TransferDS &f);
};

const BadTable kBadTables[] = {
    {"negative count", [](TransferDS &f) { f.ds()->nDCOs = -1; }},
    {"table inside the header", [](TransferDS &f) { f.ds()->dcoTableOffset = 8; }},
    {"table past the data", [](TransferDS &f) { f.ds()->nDCOs = 1000; }},
    {"table not 4-aligned",
     [](TransferDS &f) {
         // The rows moved whole, so that only their alignment is wrong.
         uint8 *table = *f.t.dsh + f.ds()->dcoTableOffset;
         memmove(table + 2, table, 3 * sizeof(DCORow));
         f.ds()->dcoTableOffset += 2;
     }},
    {"row number", [](TransferDS &f) { f.Row(1).number = 2; }},
    {"record inside the header", [](TransferDS &f) { f.Row(0).transferOffset = 100; }},
    {"record not 4-aligned",
     [](TransferDS &f) {
         // The operand follows the record as it should: only the record is off.
         DCORow &row = f.Row(0);
         row.transferOffset += 2;
         row.valueOffset = AlignDatum(reinterpret_cast<ConstTDPtr>(kTypeMap + kTypeAt[kNum]),
                                     row.transferOffset + kDCOTransferHeadSize);
     }},
    {"record past the data", [](TransferDS &f) { f.Row(0).transferOffset = (DSGetHandleSize(f.t.dsh) - 4) & ~3; }},
    {"type offset negative", [](TransferDS &f) { f.Row(2).typeOffset = -4; }},
    {"type offset past the map", [](TransferDS &f) { f.Row(2).typeOffset = 400; }},
    {"type offset inside a descriptor", [](TransferDS &f) { f.Row(1).typeOffset = 6; }},
    {"data length", [](TransferDS &f) { f.Row(0).dataLength = 4; }},
    {"flat word", [](TransferDS &f) { f.Row(0).flat = 2; }},
    {"flat row holding a handle", [](TransferDS &f) { f.Row(1).flat = 1; }},
    {"value not after the record", [](TransferDS &f) { f.Row(0).valueOffset += 8; }},
    {"last slot past the data",
     [](TransferDS &f) {
         // Aligned as the record and operand must be, the fifth slot's
         // last bytes lie past the data.
         const int32 end = DSGetHandleSize(f.t.dsh) & ~7;
         f.Row(0).transferOffset = end - 12 - 4 * 8;
         f.Row(0).valueOffset = end - 4 * 8;
     }},
};

TEST(DCOTable, GoodTableAndNoTablePass) {
    TransferDS f(false);
    EXPECT_EQ(CheckDCOTable(f.t.dsh), mgNoErr);
    f.ds()->nDCOs = 0;
    f.ds()->dcoTableOffset = -5;
    EXPECT_EQ(CheckDCOTable(f.t.dsh), mgNoErr);
}

TEST(DCOTable, BadTablesAreRefused) {
    for (const BadTable &c : kBadTables) {
        TransferDS f(false);
        c.spoil(f);
        EXPECT_EQ(CheckDCOTable(f.t.dsh), mgErrArg) << c.name;
    }
}

TEST(DCOTable, RowLookupAssertsOutsideTheTable) {
    TransferDS f(false);
    EXPECT_EQ(DCOTableRow(f.ds(), 2), &f.Row(2));
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(DCOTableRow(f.ds(), 3), nullptr); }));
    f.Row(1).number = 5;
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(DCOTableRow(f.ds(), 1), nullptr); }));
}
