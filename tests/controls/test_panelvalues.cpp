// Panel values between a running VI and its panel: the road VI, made by qbvi
// from tests/controls/vi/road.qbvi with the code of vi/roadrun.c, runs on the
// engine's threads while the test's thread plays the user-interface thread,
// serving the user events the run posts. The indicators get the values the
// code writes through the update queue (user event 12), drawn on the
// recording drawable; a value typed into the numeric control reaches the
// code; under a run of 10,000 writes at most one event 12 is pending and the
// last value is shown.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "exec/dcotransfer.h"
#include "exec/exechooks.h"
#include "exec/runcontrol.h"
#include "exec/transfer.h"
#include "exec/virecord.h"
#include "tests/controls/roadflow.h"
#include "tests/exec/exectest.h"
#include "tests/platform/waitlimit.h"
#include "types/lists.h"
// The road VI's data-space offsets, written by qbvi.
#include "road_offsets.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gPanelValuesEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppFileEnvironment(QB_APP_RESOURCE_FILE));

constexpr auto kDeadline = kHangTime;
// Slots of the run-time routine table that the road VI's code calls.
constexpr int32 kWriteDCOTransferDataSlot = 776;
constexpr int32 kInitDisposeDCOOpDataFlagsSlot = 1627;
constexpr int32 kReadDCOTransferDataSlot = 1629;

// The modes of the road VI's code.
constexpr int32 kModeReflect = 0, kModeWriteRun = 1;

// The user events the run posts, served on the test's thread. The number of
// drain events (12) pending is counted as each is posted.
struct Event {
    int32 code;
    intptr_t a1, a2;
    std::thread::id poster;
};
std::mutex gLock;
std::condition_variable gPosted;
std::deque<Event> gEvents;
int32 gDrainsPending = 0, gMostDrainsPending = 0, gDrainsPosted = 0;
bool gDrainFromEngineThread = true;
std::thread::id gUIThread;

intptr_t Post(intptr_t window, int32 code, intptr_t a1, intptr_t a2, intptr_t, intptr_t, intptr_t, int32, int32) {
    std::lock_guard<std::mutex> lock(gLock);
    gEvents.push_back({code, a1, a2, std::this_thread::get_id()});
    if (code == kUEvtUpdateQueueDrain) {
        gDrainsPosted++;
        gMostDrainsPending = std::max(gMostDrainsPending, ++gDrainsPending);
        if (std::this_thread::get_id() == gUIThread) gDrainFromEngineThread = false;
    }
    gPosted.notify_all();
    return window;
}

// The display refreshes the drains make, each drawn on the recording
// drawable of its own (a window without an X window leaves the hidden
// table current after its first restore) and its calls kept here.
std::vector<DrawCall> gDrawn;
TransferServices gShownBy{};

MgErr RecordedUpdateDCODisplay(ObjHeap panel, int32 dco, const void *oldValue, const void *newValue) {
    QBDrawable *previous = RecordDrawBegin(0);
    const MgErr err = gShownBy.updateDCODisplay(panel, dco, oldValue, newValue);
    gDrawn.insert(gDrawn.end(), RecordedDrawCalls().begin(), RecordedDrawCalls().end());
    RecordDrawEnd(previous);
    return err;
}

class PanelValues : public RoadOperated {
protected:
    PanelValues() {
        table_.SetClumpInit();
        table_.Set(kWriteDCOTransferDataSlot, WriteDCOTransferData);
        table_.Set(kReadDCOTransferDataSlot, ReadDCOTransferData);
        table_.Set(kInitDisposeDCOOpDataFlagsSlot, InitDisposeDCOOpDataFlags);
    }
    void SetUp() override {
        EngineHooks hooks{};
        hooks.postUserEvent = Post;
        savedHooks_ = EngineSetHooks(hooks);
        {
            std::lock_guard<std::mutex> lock(gLock);
            gEvents.clear();
            gDrainsPending = gMostDrainsPending = gDrainsPosted = 0;
            gDrainFromEngineThread = true;
            gUIThread = std::this_thread::get_id();
        }
        RoadOperated::SetUp();
        if (HasFatalFailure()) return;
        TransferServices recorded{};
        recorded.updateDCODisplay = RecordedUpdateDCODisplay;
        gShownBy = TransferSetHooks(recorded);
        hooked_ = true;
        gDrawn.clear();
        dsh_ = VIGetOwnDS(vi_);
        ASSERT_NE(dsh_, nullptr);
        ASSERT_NE(Header()->updateQueue, nullptr) << "a threaded engine gives the VI an update queue";
        // The panel shows the VI's own data space in its open window, as
        // opening the panel does.
        SetDataSpaceFPHeapStatus(dsh_, reinterpret_cast<UHandle>(heap), 1);
        SetDataSpaceWindowStatus(reinterpret_cast<UHandle>(heap), 1);
    }
    void TearDown() override {
        if (hooked_) TransferRestoreHooks(gShownBy);
        RoadOperated::TearDown();
        EngineRestoreHooks(savedHooks_);
    }

    DataSpace *Header() const { return reinterpret_cast<DataSpace *>(*dsh_); }
    // A field of the data space at its offset from the offsets header.
    template <typename T>
    T &Field(int32 offset) {
        return *reinterpret_cast<T *>(*dsh_ + offset);
    }
    double Seen() { return Field<double>(QBVI_seen); }
    // The indicator's operand as it is, without the read that Value() makes.
    double ReadingOperand() { return Field<double>(QBVI_reading_value); }

    // Serves the events the run posts until its end has been served; drain
    // events are served as they come. False at the deadline.
    bool Serve() {
        for (;;) {
            Event e{};
            {
                std::unique_lock<std::mutex> lock(gLock);
                if (!gPosted.wait_for(lock, kDeadline, [] { return !gEvents.empty(); })) return false;
                e = gEvents.front();
                gEvents.pop_front();
                if (e.code == kUEvtUpdateQueueDrain) gDrainsPending--;
            }
            if (e.code == kUEvtUpdateQueueDrain) {
                NoDisplay quiet;
                NoteQueued();
                ProcessUpdateQueue(reinterpret_cast<UHandle>(e.a1), reinterpret_cast<UHandle>(e.a2), 1);
            } else if (e.code == kUEvtDone) {
                DoneService(reinterpret_cast<UHandle>(e.a1));
                break;
            }
        }
        // Whatever the run queued after its last drain was announced then.
        std::deque<Event> rest;
        {
            std::lock_guard<std::mutex> lock(gLock);
            rest.swap(gEvents);
            for (const Event &e : rest)
                if (e.code == kUEvtUpdateQueueDrain) gDrainsPending--;
        }
        for (const Event &e : rest) {
            if (e.code != kUEvtUpdateQueueDrain) continue;
            NoDisplay quiet;
            ProcessUpdateQueue(reinterpret_cast<UHandle>(e.a1), reinterpret_cast<UHandle>(e.a2), 1);
        }
        return true;
    }
    // Notes the entries waiting in the VI's update queue (under its lock).
    void NoteQueued() {
        auto *q = static_cast<UpdateQueue *>(Header()->updateQueue);
        ThMutexGuard lock(q->rights);
        mostQueued_ = std::max(mostQueued_,
                               GenericListNElts(reinterpret_cast<GenericList>(q->list), int32(sizeof(UpdateQueueEntry))));
    }
    // Runs the VI once in mode and serves it to its end.
    void Run(int32 mode, int32 count = 0) {
        ASSERT_EQ(VIExecState(vi_), kVIStateIdle);
        Field<int32>(QBVI_mode) = mode;
        Field<int32>(QBVI_count) = count;
        ASSERT_EQ(Go(dsh_), 0);
        ASSERT_TRUE(Serve()) << "the run did not end";
        EXPECT_EQ(VIExecState(vi_), kVIStateIdle);
    }
    // Whether a display refresh drew the text record of control i's part
    // since gDrawn was last cleared.
    bool DrewText(int32 i, int32 partID) {
        const int32 part = FindPart(heap, ctl[i], partID, 0);
        const int64 text = int64(reinterpret_cast<intptr_t>(ObjAt<LabelRec>(heap, part)->text.get()));
        for (const DrawCall &c : gDrawn)
            if (c.op == kQBDDrawText && !c.args.empty() && c.args[0] == text) return true;
        return false;
    }

    TestRTTable table_;
    EngineHooks savedHooks_{};
    bool hooked_ = false;
    UHandle dsh_ = nullptr;
    int32 mostQueued_ = 0;  // the most entries a drain found waiting
};

// The VI as qbvi made it: its table names the four controls' areas, which
// the panel's controllers use, and the values shown are the defaults.
TEST_F(PanelValues, TheTableNamesTheControllersAreas) {
    ASSERT_EQ(Header()->nDCOs, QBVI_DCO_COUNT);
    EXPECT_EQ(DCOTableRow(Header(), QBVI_reading_dco)->valueOffset, QBVI_reading_value);
    for (int32 i = 0; i < 4; i++) {
        const DCORow *row = DCOTableRow(Header(), i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->transferOffset, int32(ObjAt<FPDCORec>(heap, dco[i])->dataOffset)) << i;
        EXPECT_EQ(row->valueOffset, FPDCOOpValueUpdate(heap, dco[i], nullptr)) << i;
        EXPECT_EQ(DCOObject(heap, i), dco[i]);
        auto *rec = reinterpret_cast<DCOTransferRec *>(*dsh_ + row->transferOffset);
        EXPECT_NE(DCOTransferMutex(rec->opRights), nullptr) << "the code's init made the record's mutex";
    }
    EXPECT_EQ(DCOTableRow(Header(), kRoadNote)->flat, 0);
    EXPECT_DOUBLE_EQ(Value<double>(kRoadLevel), 3.25);
    EXPECT_DOUBLE_EQ(Value<double>(kRoadReading), 12.5);
    EXPECT_EQ(Value<uint8>(kRoadOn), 1);
    EXPECT_DOUBLE_EQ(Seen(), -1.0);
}

// 42 typed into the numeric control reaches the code on its engine thread,
// which writes twice it into the indicator and, as it is below 100, false
// into the Boolean: both
// reach the panel through the update queue, drawn on the recording
// drawable, and the drain was posted from the engine's thread.
TEST_F(PanelValues, ATypedValueReachesTheCodeAndItsIndicatorsTheirDisplays) {
    Click(Centre(kLevelDigits));
    TSelectText(reinterpret_cast<TH>(Ext()->installedText.get()), 0, kSelAll);
    EXPECT_EQ(Type("42"), "11");
    EXPECT_EQ(Press(vkEnter), 1);
    ASSERT_DOUBLE_EQ(Value<double>(kRoadLevel), 42.0);
    gDrawn.clear();

    ASSERT_NO_FATAL_FAILURE(Run(kModeReflect));
    EXPECT_DOUBLE_EQ(Seen(), 42.0) << "the code read the typed value";
    EXPECT_GE(gDrainsPosted, 1);
    EXPECT_TRUE(gDrainFromEngineThread);
    EXPECT_DOUBLE_EQ(ReadingOperand(), 84.0);
    EXPECT_TRUE(DrewText(kRoadReading, kPartNumText));
    EXPECT_EQ(Shown(kRoadReading, kPartNumText), "84.00");
    EXPECT_EQ(Value<uint8>(kRoadOn), 0);

    // A second run with the control untouched reads nothing new: the same
    // values, so nothing is queued for the display.
    const int32 posted = gDrainsPosted;
    gDrawn.clear();
    ASSERT_NO_FATAL_FAILURE(Run(kModeReflect));
    EXPECT_DOUBLE_EQ(Seen(), 42.0);
    EXPECT_EQ(gDrainsPosted, posted) << "unchanged values dirty no display";
    EXPECT_TRUE(gDrawn.empty());
}

// 10,000 values written on an engine thread while this thread drains:
// never more than one drain event pending, no more than one refresh per
// item waiting (a write to a slot not yet shown queues nothing), and the
// last value shown.
TEST_F(PanelValues, ARunOfWritesUnderLoadShowsTheLastValue) {
    constexpr int32 kWrites = 10000;
    ASSERT_NO_FATAL_FAILURE(Run(kModeWriteRun, kWrites));
    EXPECT_GE(gDrainsPosted, 1);
    EXPECT_LE(gDrainsPosted, kWrites);
    EXPECT_EQ(gMostDrainsPending, 1);
    EXPECT_LE(mostQueued_, QBVI_DCO_COUNT);
    EXPECT_TRUE(gDrainFromEngineThread);
    EXPECT_DOUBLE_EQ(ReadingOperand(), double(kWrites));
    EXPECT_EQ(Shown(kRoadReading, kPartNumText), "10000.00");
    EXPECT_TRUE(DrewText(kRoadReading, kPartNumText));
}

}  // namespace
