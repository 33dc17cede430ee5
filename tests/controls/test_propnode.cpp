// A property node of compiled code run on the engine: the road VI, made by
// qbvi from tests/controls/vi/road.qbvi to run in the user-interface system
// with the code of vi/propnode.c, calls AttributeNodeTransfer through its
// slot of the run-time routine table with a block it builds as compiled
// code does. The node reads a control's Position and writes its Visible;
// the test's thread plays the user-interface thread, running the
// user-interface context's queue and serving the end of the run.
#include <chrono>

#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/exechooks.h"
#include "exec/runcontrol.h"
#include "exec/transfer.h"
#include "exec/virecord.h"
#include "tests/controls/roadflow.h"
#include "tests/exec/exectest.h"
// The road VI's data-space offsets, written by qbvi with the node's fields.
#include "road_offsets.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gPropNodeEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppFileEnvironment(QB_APP_RESOURCE_FILE));

// Slots of the run-time routine table that the node's code calls.
constexpr int32 kAttributeNodeTransferSlot = 1600;
constexpr int32 kInitDisposeDCOOpDataFlagsSlot = 1627;

class PropNode : public RoadOperated {
protected:
    PropNode() {
        table_.SetClumpInit();
        table_.Set(kAttributeNodeTransferSlot, AttributeNodeTransfer);
        table_.Set(kInitDisposeDCOOpDataFlagsSlot, InitDisposeDCOOpDataFlags);
    }
    void SetUp() override {
        RunEvents::Clear();
        EngineHooks hooks{};
        hooks.postUserEvent = RunEvents::Post;
        events_.emplace(EngineSetHooks, EngineRestoreHooks, hooks);
        RoadOperated::SetUp();
        if (HasFatalFailure()) return;
        dsh_ = VIGetOwnDS(vi_);
        ASSERT_NE(dsh_, nullptr);
        // The panel shows the VI's own data space in its open window.
        SetDataSpaceFPHeapStatus(dsh_, reinterpret_cast<UHandle>(heap), 1);
        SetDataSpaceWindowStatus(reinterpret_cast<UHandle>(heap), 1);
    }
    void TearDown() override {
        RoadOperated::TearDown();
        events_.reset();
    }

    template <typename T>
    T &Field(int32 offset) {
        return *reinterpret_cast<T *>(*dsh_ + offset);
    }
    // The node's values: Position {left, top}, then Visible.
    int32 &Left() { return Field<int32>(QBVI_props); }
    int32 &Top() { return Field<int32>(QBVI_props + 4); }
    uint8 &Visible() { return Field<uint8>(QBVI_props + 8); }

    // Takes the end of the run from the posted events and serves it; false
    // while it has not come.
    bool ServeDoneIfPosted() {
        UHandle done = nullptr;
        {
            std::lock_guard<std::mutex> guard(RunEvents::lock);
            for (auto at = RunEvents::queue.begin(); at != RunEvents::queue.end(); ++at)
                if (at->code == kUEvtDone) {
                    done = reinterpret_cast<UHandle>(at->a1);
                    RunEvents::queue.erase(at);
                    break;
                }
        }
        if (!done) return false;
        DoneService(done);
        return true;
    }
    // Runs the node once on control i: the user-interface context runs its
    // slices on this thread until the run's end has been served.
    void RunNode(int32 i) {
        ASSERT_EQ(VIExecState(vi_), kVIStateIdle);
        Field<int32>(QBVI_nodeObject) = ctl[i];
        ASSERT_EQ(Go(dsh_), 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool served = false;
        while (!served && std::chrono::steady_clock::now() < end) {
            NoDisplay quiet;
            Exec(&gEC[0]);
            served = ServeDoneIfPosted();
        }
        ASSERT_TRUE(served) << "the run did not end";
        EXPECT_EQ(VIExecState(vi_), kVIStateIdle);
    }

    TestRTTable table_;
    std::optional<ScopedHooks<EngineHooks>> events_;
    UHandle dsh_ = nullptr;
};

// Each run reads the control's corner as the code's value and leaves the
// control shown or hidden as the code wrote; the other controls keep theirs.
TEST_F(PropNode, TheCodeReadsPositionAndWritesVisible) {
    struct Case {
        const char *what;
        int32 control;
        uint8 visible;
        int32 left, top;
    } cases[] = {
        {"the indicator hidden", kRoadReading, 0, 20, 50},
        {"the indicator shown again", kRoadReading, 1, 20, 50},
        {"the string hidden", kRoadNote, 0, 20, 142},
    };
    int32 calls = 0;
    const uint32 mark = VIGetFlags(vi_) & kVIFlagPropertyAccess;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Left() = Top() = -1;
        Visible() = c.visible;
        ASSERT_NO_FATAL_FAILURE(RunNode(c.control));
        EXPECT_EQ(Field<int32>(QBVI_nodeCalls), ++calls);
        EXPECT_EQ(Field<int32>(QBVI_nodeResult), 1);
        EXPECT_EQ(Left(), c.left);
        EXPECT_EQ(Top(), c.top);
        EXPECT_EQ((ObjAt(heap, ctl[c.control])->flags & kFPObjHidden) != 0, c.visible == 0);
        EXPECT_EQ(Visible(), c.visible) << "a written value stays as the code gave it";
        EXPECT_EQ(VIGetFlags(vi_) & kVIFlagPropertyAccess, mark) << "the access's mark is as it was";
    }
    EXPECT_EQ(ObjAt(heap, ctl[kRoadLevel])->flags & kFPObjHidden, 0u);
    EXPECT_EQ(ObjAt(heap, ctl[kRoadOn])->flags & kFPObjHidden, 0u);
}

}  // namespace
