// Tests of object-manager ids: where a refnum descriptor keeps its id, the
// comparison of ids of every kind (class names, automation classes, VI
// references with their connector panes), and the registration that makes
// descriptor comparison use them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loader/standardize.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "runtime/automation.h"
#include "runtime/omid.h"
#include "runtime/rtinstall.h"
#include "tests/types/typestest.h"
#include "types/tdcompare.h"
#include "types/tdtable.h"
#include "types/typeshooks.h"

namespace {

TEST(OMId, LiesBehindTheSizeAndCodeWords) {
    std::vector<uint8> td = TD("refnum(6, name \"Instr\")");
    EXPECT_EQ(OMGetOMIdFromTDPtr(td.data()), td.data() + 4);
    EXPECT_EQ(OMGetOMIdFromTDPtr(td.data())[1], 6);
}

struct CmpCase {
    const char *left;
    const char *right;
    int32 result;
};

TEST(OMId, ComparesByKind) {
    const CmpCase cases[] = {
        // Class names: the kind word, length and bytes.
        {"refnum(6, name \"Instr\")", "refnum(6, name \"Instr\")", 0},
        {"refnum(6, name \"Instr\")", "refnum(6, name \"Instx\")", kOMIdDiffer},
        {"refnum(6, name \"Instr\")", "refnum(6, name \"Inst\")", kOMIdDiffer},
        {"refnum(10, name \"IVI\")", "refnum(10, name \"IVI\")", 0},
        {"refnum(10, name \"\")", "refnum(10, name \"\")", 0},
        {"refnum(6, name \"IVI\")", "refnum(10, name \"IVI\")", kOMIdKindsDiffer},
        // Automation classes never compare equal.
        {"refnum(7, name \"\\x0F\")", "refnum(7, name \"\\x0F\")", kAutomationNotAvailable},
        {"refnum(7, name \" \")", "refnum(7, name \" \")", 1},
        {"refnum(7, name \"\\x11\")", "refnum(7, name \" \")", 1},
        {"refnum(7, name \" \")", "refnum(7, name \"\\x01\")", -1},
        // Application and VI references.
        {"refnum(8, sub-kind 1, 0)", "refnum(8, sub-kind 1, 5)", 0},
        {"refnum(8, sub-kind 1, 0)", "refnum(8, sub-kind 2, void)", kOMIdDiffer},
        {"refnum(8, sub-kind 2, void)", "refnum(8, sub-kind 2, void)", 0},
        {"refnum(8, sub-kind 3, 0)", "refnum(8, sub-kind 3, 0)", kOMIdDiffer},
        {"refnum(8, sub-kind 2, connpane(0, 0, 0){i32, dbl})", "refnum(8, sub-kind 2, connpane(0, 0, 0){i32, dbl})",
         0},
        {"refnum(8, sub-kind 2, connpane(0, 0, 0){i32, dbl})", "refnum(8, sub-kind 2, connpane(0, 0, 0){i32, sgl})",
         kOMIdDiffer},
        {"refnum(8, sub-kind 2, connpane(0, 0, 0){i32, dbl})", "refnum(8, sub-kind 2, void)", kOMIdDiffer},
        {"refnum(8, sub-kind 2, connpane(0, 0, 0){i32, dbl})", "refnum(8, sub-kind 2, connpane(1, 0, 0){i32, dbl})",
         kOMIdDiffer},
        // Connector panes of VI references: only terminal flag bits 0x1100 count.
        {"refnum(8, sub-kind 2, connpane(0, 0x0001, 0){i32, dbl})",
         "refnum(8, sub-kind 2, connpane(0, 0x0000, 0){i32, dbl})", 0},
        {"refnum(8, sub-kind 2, connpane(0, 0x0100, 0){i32, dbl})",
         "refnum(8, sub-kind 2, connpane(0, 0x0000, 0){i32, dbl})", kOMIdDiffer},
        {"refnum(8, sub-kind 2, flag(0x1000) connpane(0, 0){i32})",
         "refnum(8, sub-kind 2, connpane(0, 0){i32})", 0},
        // Kinds without a class: never equal.
        {"refnum(0)", "refnum(0)", kOMIdDiffer},
        {"refnum(1, i32)", "refnum(1, i32)", kOMIdDiffer},
    };
    for (const CmpCase &c : cases) {
        std::vector<uint8> l = TD(c.left), r = TD(c.right);
        ASSERT_FALSE(l.empty() || r.empty());
        EXPECT_EQ(OMIdCmp(OMGetOMIdFromTDPtr(l.data()), OMGetOMIdFromTDPtr(r.data())), c.result)
            << c.left << " against " << c.right;
    }
}

TEST(OMId, AutomationTypeComesFromTheFirstNameCharacter) {
    const std::pair<uint8, int32> cases[] = {{0x11, 1}, {0x10, 1}, {0x01, 1}, {0x0F, 1}, {0x20, 0}, {0x00, 0}};
    for (auto [c, type] : cases) {
        const uint8 id[] = {0, 7, 1, c};
        EXPECT_EQ(AMGetAutoTypeFromOMId(id), type) << int(c);
    }
}

// A VI reference's connector pane goes through the descriptor walk (an
// automation refnum in it answers that no automation server exists); no
// byte of any id changes.
TEST(OMId, StandardizingWalksOnlyAVIReferencesConnectorPane) {
    const struct {
        const char *td;
        MgErr want;
    } cases[] = {
        {"refnum(8, sub-kind 2, connpane(0, 0, 0){refnum(7, name \"\\x0F\"), dbl})", kTDAutomationNotAvailable},
        {"refnum(8, sub-kind 2, connpane(0, 0, 0){i32, dbl})", mgNoErr},
        {"refnum(8, sub-kind 1, 0)", mgNoErr},
        {"refnum(7, name \"\\x0F\")", mgNoErr},
        {"refnum(6, name \"Instr\")", mgNoErr},
    };
    for (const auto &c : cases) {
        std::vector<uint8> td = TD(c.td);
        std::vector<uint8> before = td;
        for (int32 mode : {0, 1}) EXPECT_EQ(OMIdStandardize(td.data() + 4, mode), c.want) << c.td;
        EXPECT_EQ(td, before) << c.td;
    }
}

// A copy holds the id's own bytes and never reaches past the descriptor:
// ids of kinds without a Pascal string, and length bytes that claim more
// than the descriptor holds, are bounded by its size word.
TEST(OMId, DupCopiesWithinTheDescriptor) {
    const struct {
        const char *td;
        int32 size;  // bytes the copy holds, from the id on
    } cases[] = {
        {"refnum(6, name \"Instr\")", 2 + 1 + 5},
        {"refnum(10, name \"\")", 3},
        {"refnum(7, name \" \")", 4},
        {"refnum(8, sub-kind 1, 0)", 6},
        {"refnum(8, sub-kind 2, connpane(0, 0, 0){i32, dbl})", -1},  // the whole id
        {"refnum(1, {i32, string})", -1},
        {"refnum(2)", -1},
    };
    for (const auto &c : cases) {
        std::vector<uint8> td = TD(c.td);
        int32 idSize = int32(td.size()) - 4;
        int32 size = c.size < 0 ? idSize : c.size;
        // The descriptor alone in a block of its size, so that a read past it
        // is seen by the address sanitizer.
        std::vector<uint8> exact(td.begin(), td.end());
        uint8 *copy = OMIdDup(exact.data() + 4);
        ASSERT_NE(copy, nullptr) << c.td;
        EXPECT_EQ(memcmp(copy, exact.data() + 4, size_t(size)), 0) << c.td;
        AZDisposePtr(copy);
    }
    // A class name whose length byte claims more than the descriptor holds.
    std::vector<uint8> td = TD("refnum(6, name \"ab\")");
    td[6] = 200;
    uint8 *copy = OMIdDup(td.data() + 4);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(memcmp(copy, td.data() + 4, td.size() - 4), 0);
    AZDisposePtr(copy);
    // Short of memory.
    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_EQ(OMIdDup(td.data() + 4), nullptr);
    MMInjectAllocFailure(kMMZoneAZ, 0);
}

// Descriptor comparison reaches the ids through the type layer's hooks: its
// default compares them byte for byte, the run-time library's as above.
TEST(OMId, RegisteredForDescriptorComparison) {
    std::vector<uint8> a = TD("refnum(7, name \" \")"), b = a;
    std::vector<uint8> vi1 = TD("refnum(8, sub-kind 2, connpane(0, 0x0001){i32})");
    std::vector<uint8> vi2 = TD("refnum(8, sub-kind 2, connpane(0, 0x0000){i32})");
    TypesHooks saved = gTypesHooks;
    TypesRestoreHooks(TypesDefaultHooks());
    EXPECT_EQ(CompareTD(a.data(), b.data()), 0);
    EXPECT_EQ(CompareTD(vi1.data(), vi2.data()), tdCmpRefnumClass);

    RTInstallTypesHooks();
    EXPECT_EQ(gTypesHooks.omIdCmp, OMIdCmp);
    EXPECT_EQ(CompareTD(a.data(), b.data()), tdCmpRefnumClass);
    EXPECT_EQ(CompareTD(vi1.data(), vi2.data()), 0);
    TypesRestoreHooks(saved);
}

}  // namespace
