// The range-state comparison; the range checks of a panel without a data
// space, which find every value in range and clear the state a control had;
// the digital display's check of its owner; the range modes of clusters and
// arrays from their members. The checks against the range procedure of a
// VI's code: test_rangecheckvi.cpp.
#include <vector>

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

TEST(RangeCheck, WithoutADataSpaceEveryValueIsInRange) {
    PanelBuild p;
    const int32 num = p.New(kClassNumeric);
    const double nan = __builtin_nan("");
    ObjAt<DDORec>(p.heap, num)->status = 0x00050104;
    EXPECT_EQ(DDORngCheck(p.heap, num, &nan), 0);
    EXPECT_EQ(uint32(ObjAt<DDORec>(p.heap, num)->status), 0x00050100u);
    EXPECT_EQ(ChkRange(p.heap, num, &nan, 0), 0);
    ObjAt<DDORec>(p.heap, num)->status = 0x104;
    EXPECT_EQ(DDORngDisplay(p.heap, num, nullptr), 0);
    EXPECT_EQ(uint32(ObjAt<DDORec>(p.heap, num)->status), 0x100u);
    EXPECT_EQ(SupCRngDisplay(p.heap, p.root, 0, 0x8), 0x8);
    EXPECT_EQ(AggieRngDisplay(p.heap, num, nullptr, 0x8), 0x8);
    EXPECT_EQ(TypeDefRngDisplay(p.heap, num, 0), 0);
}

// A digital display with 0x200 checks the first owner that is no digital
// display (here in range, no data space: the owner's stale state goes); any
// other part leaves its owner alone.
TEST(RangeCheck, DigitalDisplaysCheckTheirOwner) {
    struct Case {
        const char *what;
        int32 partID;
        uint32 partStatus;
        bool nested;  // the display sits in another digital display
        int32 answer;
        uint32 ownerAfter;
    } cases[] = {
        {"digital display checking", 8001, 0x200, false, 1, 0x100},
        {"nested digital display", 8001, 0x200, true, 1, 0x100},
        {"digital display without 0x200", 8001, 0x000, false, 0, 0x104},
        {"another part with 0x200", 10, 0x200, false, 0, 0x104},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PanelBuild p;
        const int32 numeric = p.New(kClassNumeric);
        ObjAt<DDORec>(p.heap, numeric)->status = 0x104;
        int32 owner = numeric;
        if (c.nested) {
            owner = p.Part(numeric, kClassNumeric, 8001);
            ObjAt<DDORec>(p.heap, owner)->status = 0x200;
        }
        const int32 part = p.Part(owner, kClassNumeric, c.partID);
        ObjAt<DDORec>(p.heap, part)->status = c.partStatus;
        EXPECT_EQ(DigDispRngCheck(p.heap, part), c.answer);
        EXPECT_EQ(uint32(ObjAt<DDORec>(p.heap, numeric)->status), c.ownerAfter);
    }
    PanelBuild p;
    const int32 numeric = p.New(kClassNumeric);
    EXPECT_EQ(DigDispRngCheck(p.heap, numeric), 0) << "a control that is no part";
}

// A cluster's or an array's range mode from its members' status words:
// 0x100 when one is checked, 0x200 too when every checked one has it, the
// option bits the AND of the checked ones'; its range state stays.
TEST(RangeCheck, AggregatesTakeTheirModeFromTheirMembers) {
    struct Case {
        const char *what;
        std::vector<uint32> members;
        uint32 after;
    } cases[] = {
        {"no members", {}, 0x0E4},
        {"none checked", {0x020, 0x040}, 0x0E4},
        {"all checked and shown elsewhere", {0x3E0, 0x3A0}, 0x3A4},
        {"one checked without 0x200", {0x3E0, 0x1C0}, 0x1C4},
        {"an unchecked one does not count", {0x3E0, 0x020}, 0x3E4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PanelBuild p;
        const int32 cluster = p.New(kClassCluster);
        std::vector<int32> elements;
        for (uint32 status : c.members) {
            const int32 e = p.New(kClassNumeric);
            ObjAt<DDORec>(p.heap, e)->status = status;
            elements.push_back(e);
        }
        int32 list = 0;
        switch (elements.size()) {
            case 0: list = p.List({}); break;
            case 1: list = p.List({elements[0]}); break;
            default: list = p.List({elements[0], elements[1]}); break;
        }
        ObjAt<ClusterRec>(p.heap, cluster)->elements = list;
        ObjAt<DDORec>(p.heap, cluster)->status = 0x304;
        ClustRngCondChg(p.heap, cluster, 0);
        EXPECT_EQ(uint32(ObjAt<DDORec>(p.heap, cluster)->status), c.after);
        if (c.members.size() == 1 || c.members.empty()) continue;
        // An array's member is its element control.
        const int32 array = p.New(kClassArray);
        ObjAt<ArrayRec>(p.heap, array)->element = elements[1];
        ClustRngCondChg(p.heap, array, 0);
        ObjAt<DDORec>(p.heap, elements[0])->status = 0;
        const int32 single = p.New(kClassCluster);
        ObjAt<ClusterRec>(p.heap, single)->elements = p.List({elements[1]});
        ClustRngCondChg(p.heap, single, 0);
        EXPECT_EQ(uint32(ObjAt<DDORec>(p.heap, array)->status), uint32(ObjAt<DDORec>(p.heap, single)->status));
    }
}

}  // namespace
