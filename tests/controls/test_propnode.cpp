// A property node of compiled code run on the engine: the road VI, made by
// qbvi from tests/controls/vi/road.qbvi to run in the user-interface system
// with the code of vi/propnode.c, calls AttributeNodeTransfer through its
// slot of the run-time routine table with a block it builds as compiled
// code does. The node reads a control's Position and writes its Visible;
// the test's thread plays the user-interface thread, running the
// user-interface context's queue and serving the end of the run.
#include "tests/controls/roadcode.h"
// The road VI's data-space offsets, written by qbvi with the node's fields.
#include "road_offsets.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gPropNodeEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppFileEnvironment(QB_APP_RESOURCE_FILE));

// The slot of the run-time routine table that the node's code calls.
constexpr int32 kAttributeNodeTransferSlot = 1600;

class PropNode : public RoadCoded {
protected:
    PropNode() { table_.Set(kAttributeNodeTransferSlot, AttributeNodeTransfer); }

    // The node's values: Position {left, top}, then Visible.
    int32 &Left() { return Field<int32>(QBVI_props); }
    int32 &Top() { return Field<int32>(QBVI_props + 4); }
    uint8 &Visible() { return Field<uint8>(QBVI_props + 8); }

    // Runs the node once on control i.
    void RunNode(int32 i) {
        Field<int32>(QBVI_nodeObject) = ctl[i];
        RunOnce();
    }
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
