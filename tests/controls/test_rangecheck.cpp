// The range-state comparison, and the stand-in range checks, which find
// every value in range and clear the state a control had.
#include "controls/rangecheck.h"
#include "objects/checkreply.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

TEST(RangeCheck, StatusChangeComparesTheRangeStates) {
    struct Case {
        uint32 before, after;
        int32 answer;
    } cases[] = {
        {0x100, 0x104, kRngBecameOut},  {0x104, 0x100, kRngCameBackIn}, {0x104, 0x104, kRngUnchanged},
        {0x100, 0x100, kRngUnchanged},  {0x004, 0x304, kRngUnchanged},  {0x000, 0x0f3, kRngUnchanged},
        {0x10c, 0x104, kRngBecameOut},  {0x104, 0x108, kRngCameBackIn},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RngStatusChange(c.before, c.after), c.answer) << std::hex << c.before << " -> " << c.after;
}

TEST(RangeCheck, StandInsFindEveryValueInRange) {
    PanelBuild p;
    const int32 num = p.New(kClassNumeric);
    const double nan = __builtin_nan("");
    ObjAt<DDORec>(p.heap, num)->status = 0x104;
    EXPECT_EQ(DDORngCheck(p.heap, num, &nan), 0);
    EXPECT_EQ(uint32(ObjAt<DDORec>(p.heap, num)->status), 0x100u);
    ObjAt<DDORec>(p.heap, num)->status = 0x104;
    EXPECT_EQ(DDORngDisplay(p.heap, num, nullptr), 0);
    EXPECT_EQ(uint32(ObjAt<DDORec>(p.heap, num)->status), 0x100u);
    ObjAt<DDORec>(p.heap, num)->status = 0x10c;
    DigDispRngCheck(p.heap, num);
    EXPECT_EQ(uint32(ObjAt<DDORec>(p.heap, num)->status), 0x100u);
    EXPECT_EQ(SupCRngDisplay(p.heap, p.root, 0, 0x8), 0x8);
    EXPECT_EQ(AggieRngDisplay(p.heap, num, nullptr, 0x8), 0x8);
    EXPECT_EQ(TypeDefRngDisplay(p.heap, num, 0), 0);
}

}  // namespace
