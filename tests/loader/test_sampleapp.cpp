// The sample application's VIs (examples/counter), as the build makes them
// for the application: Counter.vi, opened by path with Square.vi beside it as
// the launch opens it, starts running at once and runs its loop on the
// engine's threads to its set number of passes, each pass calling
// Square.vi and writing the count and the answer to its indicators, then asks
// the application to quit; a change of its Stop Boolean, as the panel hands
// it to the diagram, ends the loop at the next pass.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

#include "exec/dcotransfer.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "exec/subvi.h"
#include "exec/transfer.h"
#include "loader/loader.h"
#include "loader/searchpath.h"
#include "platform/occur.h"
#include "platform/qbdebug.h"
#include "platform/qbtime.h"
#include "tests/exec/exectest.h"
#include "tests/loader/enginetest.h"
#include "tests/loader/loadtest.h"
#include "tests/platform/waitlimit.h"
#include "tests/vilib/vilibtest.h"

#include "counter_offsets.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

constexpr auto kDeadline = kHangTime;
// Slots of the run-time routine table that the sample's code calls.
constexpr int32 kMilliSecsSlot = 96;
constexpr int32 kDBPrintfSlot = 447;
constexpr int32 kAllocOccurSlot = 457;
constexpr int32 kDeallocOccurSlot = 458;
constexpr int32 kAllocOccurHdlrSlot = 459;
constexpr int32 kDeallocOccurHdlrSlot = 460;
constexpr int32 kCancelOnOccurSlot = 462;
constexpr int32 kVIEntranceSlot = 768;
constexpr int32 kEnQRunQSlot = 769;
constexpr int32 kVIExitSlot = 771;
constexpr int32 kBindOccurHdlrSlot = 1039;
constexpr int32 kOnOccurrenceWithTimeoutSlot = 1050;
constexpr int32 kWriteDCOTransferDataSlot = 776;
constexpr int32 kQBShutDownSlot = 1052;
constexpr int32 kInitDisposeDCOOpDataFlagsSlot = 1627;
constexpr int32 kReadDCOTransferDataSlot = 1629;

std::mutex gLock;
std::condition_variable gPosted;
std::deque<intptr_t> gDone;
std::atomic<int32> gShutDowns{0};

intptr_t Post(intptr_t window, int32 code, intptr_t a1, intptr_t, intptr_t, intptr_t, intptr_t, int32, int32) {
    std::lock_guard<std::mutex> lock(gLock);
    if (code == kUEvtDone) gDone.push_back(a1);
    gPosted.notify_all();
    return window;
}

void ShutDown() { gShutDowns++; }

// Waits for the end of the run and serves it; false at the deadline.
bool ServeDone() {
    intptr_t a1 = 0;
    {
        std::unique_lock<std::mutex> lock(gLock);
        if (!gPosted.wait_for(lock, kDeadline, [] { return !gDone.empty(); })) return false;
        a1 = gDone.front();
        gDone.pop_front();
    }
    DoneService(reinterpret_cast<UHandle>(a1));
    return true;
}

template <typename T>
T &Field(UHandle dsh, int32 offset) {
    return *reinterpret_cast<T *>(*dsh + offset);
}

class SampleApp : public ::testing::Test {
protected:
    void SetUp() override {
        fTable.SetClumpInit();
        fTable.Set(kVIEntranceSlot, VIEntrance);
        fTable.Set(kVIExitSlot, VIExit);
        fTable.Set(kMilliSecsSlot, MilliSecs);
        fTable.procs[size_t(kDBPrintfSlot)] = reinterpret_cast<QBRTProc>(&DBPrintf);
        fTable.Set(kQBShutDownSlot, ShutDown);
        fTable.Set(kWriteDCOTransferDataSlot, WriteDCOTransferData);
        fTable.Set(kReadDCOTransferDataSlot, ReadDCOTransferData);
        fTable.Set(kInitDisposeDCOOpDataFlagsSlot, InitDisposeDCOOpDataFlags);
        // The pause waits on an occurrence, whose handler queues the loop again.
        fTable.Set(kAllocOccurSlot, AllocOccur);
        fTable.Set(kDeallocOccurSlot, DeallocOccur);
        fTable.Set(kAllocOccurHdlrSlot, AllocOccurHdlr);
        fTable.Set(kDeallocOccurHdlrSlot, DeallocOccurHdlr);
        fTable.Set(kBindOccurHdlrSlot, BindOccurHdlr);
        fTable.Set(kOnOccurrenceWithTimeoutSlot, OnOccurrenceWithTimeout);
        fTable.Set(kCancelOnOccurSlot, CancelOnOccur);
        fTable.Set(kEnQRunQSlot, EnQRunQ);
        EngineHooks hooks{};
        hooks.postUserEvent = Post;
        fSavedHooks = EngineSetHooks(hooks);
        gDone.clear();
        gShutDowns = 0;
        PathGuard topvi("/<topvi>/*");
        ASSERT_EQ(SetVISearchPath(&topvi.p, 1), mgNoErr);
        // Counter.vi as built for the application, its panel reduced to
        // the root (the controls' layers are not here).
        std::filesystem::copy_file(QB_SAMPLE_COUNTER_NO_PANEL, fDir / "Counter.vi");
        std::filesystem::copy_file(std::string(QB_SAMPLE_VIS) + "/Square.vi", fDir / "Square.vi");
        FPath path = nullptr;
        std::string text = fDir / "Counter.vi";
        ASSERT_EQ(FTextToPath(text.data(), int32(text.size()), &path), mgNoErr);
        // Marked to run when opened: the open starts the run.
        ASSERT_EQ(OpenInstrument(path, &fTop, 0), 0) << "load error " << gQBLoadErrorCode;
        ASSERT_NE(fTop, nullptr);
        fDS = VIGetOwnDS(fTop);
        ASSERT_NE(fDS, nullptr);
        ASSERT_NE(Field<uint32>(fDS, QBVI_squareDS), 0u) << "Square.vi's data space is linked";
        EXPECT_NE(VIExecState(fTop), kVIStateIdle);
    }
    void TearDown() override {
        if (fTop) CloseInstrument(fTop, 0, 0, 1);
        PurgeTestSet(0);
        EXPECT_EQ(ResetVISearchPath(), mgNoErr);
        EngineRestoreHooks(fSavedHooks);
    }

    TestRTTable fTable;
    EngineHooks fSavedHooks{};
    ScratchDir fDir;
    UHandle fTop = nullptr, fDS = nullptr;
};

TEST_F(SampleApp, LoopRunsItsPassesThenAsksToQuit) {
    const int32 passes = Field<int32>(fDS, QBVI_passes);
    ASSERT_GT(passes, 1);
    ASSERT_TRUE(ServeDone());
    EXPECT_EQ(VIExecState(fTop), kVIStateIdle);
    EXPECT_EQ(Field<int32>(fDS, QBVI_done), passes);
    EXPECT_EQ(Field<int32>(fDS, QBVI_answer), passes * passes) << "the last pass's answer of Square.vi";
    // The indicators' transfer slots hold the last values written.
    EXPECT_EQ(Field<int32>(fDS, QBVI_count_value + 3 * QBVI_count_length), passes);
    EXPECT_EQ(Field<int32>(fDS, QBVI_value_value + 3 * QBVI_value_length), passes * passes);
    EXPECT_EQ(gShutDowns.load(), 1);
}

TEST_F(SampleApp, StopBooleanEndsTheLoopAtTheNextPass) {
    // The first pass may have run already; the loop pauses after each. The
    // user's change: the operand set and handed toward the diagram.
    Field<uint8>(fDS, QBVI_stop_value) = 1;
    CoreFPDCOOpValueChange(reinterpret_cast<DataSpace *>(*fDS), QBVI_stop_dco);
    ASSERT_TRUE(ServeDone());
    const int32 count = Field<int32>(fDS, QBVI_done);
    EXPECT_GE(count, 1);
    EXPECT_LT(count, Field<int32>(fDS, QBVI_passes));
    EXPECT_EQ(Field<int32>(fDS, QBVI_answer), count * count);
    EXPECT_EQ(gShutDowns.load(), 1);
}

}  // namespace
