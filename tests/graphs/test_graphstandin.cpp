// The graphs layer's registration: scales and graphs given a rectangle move
// to it with their parts and keep their size; without one nothing changes.
// With the controls layer's, every class a panel may hold can be drawn and
// shown a value.
#include <gtest/gtest.h>

#include "controls/ctlservices.h"
#include "graphs/graphservices.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "tests/objects/geomtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"

QB_PLATFORM_TESTS(memory);

namespace {

TEST(GraphSize, ScalesAndGraphsMoveToTheirNewRectangle) {
    GraphInstallServices();
    for (DpID id : {kClassScale, kClassGraph}) {
        SCOPED_TRACE(id);
        PanelBuild p;
        ScaleDataSpace ds(p);
        const int32 object = p.New(id);
        if (id == kClassScale) p.SetWord(object, kScaleValueAt, ScaleDataSpace::kScaleDataAt);
        const int32 part = p.Part(object, kClassCosmetic, kPartLabel);
        p.SetBounds(object, 10, 10, 50, 90);
        p.SetBounds(part, 10, 10, 20, 30);
        const Rect r{20, 30, 100, 200};
        EXPECT_EQ(oSize(p.heap, object, &r, kPartNone), 0);
        EXPECT_EQ(p.Bounds(object), (Rect{20, 30, 60, 110})) << "moved, its size kept";
        EXPECT_EQ(p.Bounds(part), (Rect{20, 30, 30, 50}));
        EXPECT_EQ(oSize(p.heap, object, nullptr, kPartLabel), 0);
        EXPECT_EQ(p.Bounds(object), (Rect{20, 30, 60, 110}));
    }
    DPForgetRegisteredMethods();
}

// Every class of the registry whose Draw or DisplayVal slot the upper
// layers fill holds a method once both layers registered: no panel object
// reaches the error filler when its panel is drawn or shown a value.
TEST(GraphSize, EveryDrawnClassHasItsDrawAndDisplayMethods) {
    CtlInstallServices();
    GraphInstallServices();
    for (DpID id = 1; id < kNumDPClasses; id++)
        for (int32 slot : {int32(kSlotDraw), int32(kSlotDisplayVal)}) {
            if (!DPUpperLayerSlot(id, slot)) continue;
            EXPECT_EQ(DPSlotHolds(id, slot), kDPRoleMethod) << DPClassName(id) << " slot " << slot;
        }
    DPForgetRegisteredMethods();
}

}  // namespace
