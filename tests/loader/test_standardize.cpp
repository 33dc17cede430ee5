// Tests of standardization: the descriptor walk reaches every nested
// refnum through each kind of container, hands automation and object-manager
// refnums to their managers, goes on after an automation refnum and never
// changes a byte; a variant of another kind is a broken invariant; the
// method of descriptor objects walks the object's descriptor.
#include <string>
#include <vector>

#include "loader/standardize.h"
#include "tests/exec/exectest.h"
#include "types/tdcheck.h"
#include "types/tdtable.h"
#include "types/typeheap.h"
#include "types/typeshooks.h"

QB_PLATFORM_TESTS(complete);

namespace {

std::vector<uint8> TD(const char *notation) {
    std::vector<uint8> td(size_t(TDNotationSize(notation)));
    EXPECT_GT(td.size(), 0u) << notation;
    EXPECT_EQ(TDBuildFromNotation(notation, td.data(), int32(td.size())), int32(td.size())) << notation;
    EXPECT_EQ(TDCheck(td.data(), int32(td.size())), mgNoErr) << notation;
    return td;
}

// The refnums the managers were handed, by kind, and the modes they got.
struct Visits {
    int32 automation = 0;
    int32 objectIds = 0;
    std::vector<int32> modes;
};
Visits gVisits;

int32 RecordAutomation(ConstTDPtr td) {
    EXPECT_EQ(TDReadI16(td, 4), refKindClassName7);
    gVisits.automation++;
    return kTDAutomationNotAvailable;
}
MgErr RecordObjectId(uint8 *id, int32 mode) {
    EXPECT_EQ(*reinterpret_cast<const be16 *>(id), refKindObject);
    gVisits.objectIds++;
    gVisits.modes.push_back(mode);
    return mgNoErr;
}

class Standardize : public ::testing::Test {
protected:
    void SetUp() override {
        gVisits = {};
        StandardizeHooks automation{};
        automation.automationStandardize = RecordAutomation;
        savedAutomation = TDStandardizeSetHooks(automation);
        TypesHooks hooks{};
        hooks.omIdStandardize = RecordObjectId;
        savedTypes = TypesSetHooks(hooks);
    }
    void TearDown() override {
        TDStandardizeRestoreHooks(savedAutomation);
        TypesRestoreHooks(savedTypes);
    }
    StandardizeHooks savedAutomation{};
    TypesHooks savedTypes{};
};

constexpr const char *kAuto = "refnum(7, name \"Excel.App\")";

TEST_F(Standardize, EveryContainerReachesTheRefnumsInsideWithoutChangingAByte) {
    const std::string a = kAuto;
    const std::string vi = "refnum(8, sub-kind 2, connpane(1, 0){" + a + "})";
    const struct {
        std::string notation;
        int32 automation, objectIds;
    } cases[] = {
        {"i32", 0, 0},
        {a, 1, 0},
        {"[]" + a, 1, 0},
        {"sub[,]" + a, 1, 0},
        {"union{i32, " + a + "}", 1, 0},
        {"connpane(3, 0, 0){i32, " + a + "}", 1, 0},
        {"typedef(7, \"ctl\", typedef(8, \"inner\", " + a + "))", 1, 0},
        {"code(0x61, " + a + ")", 1, 0},
        {"code(0x62, " + a + ")", 1, 0},
        {"code(0x83, " + a + ")", 1, 0},
        {"refnum(1, {i32, " + a + "})", 1, 0},
        // The object-manager id of a VI refnum is its manager's to walk.
        {vi, 0, 1},
        {"refnum(8, sub-kind 1, 0)", 0, 1},
        {"refnum(6, name \"Instr\")", 0, 0},
        {"variant(1)", 0, 0},
        // The walk goes on after an automation refnum.
        {"{" + a + ", [](" + a + "), i32, " + vi + ", " + a + "}", 3, 1},
    };
    for (const auto &c : cases) {
        for (int32 mode : {0, 1}) {
            SCOPED_TRACE(c.notation + " mode " + std::to_string(mode));
            gVisits = {};
            std::vector<uint8> td = TD(c.notation.c_str());
            const std::vector<uint8> before = td;
            const int32 result = TDStandardizeMutate(td.data(), mode);
            EXPECT_EQ(result, c.automation ? kTDAutomationNotAvailable : mgNoErr);
            EXPECT_EQ(TDStandardize(td.data(), mode), result);
            EXPECT_EQ(gVisits.automation, 2 * c.automation);
            EXPECT_EQ(gVisits.objectIds, 2 * c.objectIds);
            for (int32 m : gVisits.modes) EXPECT_EQ(m, mode);
            EXPECT_EQ(td, before);
        }
    }
}

TEST_F(Standardize, WithoutAnAutomationServerAnAutomationRefnumAnswers3001) {
    TDStandardizeRestoreHooks(TDStandardizeDefaultHooks());
    std::vector<uint8> td = TD(("{i32, " + std::string(kAuto) + ", bool}").c_str());
    EXPECT_EQ(TDStandardizeMutate(td.data(), 0), 3001);
}

TEST_F(Standardize, AVariantOfAnotherKindIsABrokenInvariantInBothModes) {
    // The descriptor check refuses it, so only a broken caller gets here.
    std::vector<uint8> td = TD("{i32, variant(1)}");
    td[td.size() - 1] = 2;
    for (int32 mode : {0, 1}) {
        int32 result = mgNoErr;
        EXPECT_TRUE(Asserts([&] { result = TDStandardizeMutate(td.data(), mode); })) << mode;
        EXPECT_EQ(result, mgErrArg);
    }
}

TEST_F(Standardize, DescriptorObjectsWalkTheirDescriptor) {
    ObjHeap heap = NewObjHeap(400, kTypeHeapKind, 0, 0);
    ASSERT_NE(heap, nullptr);
    const std::vector<uint8> td = TD(("{" + std::string(kAuto) + ", i32}").c_str());
    const int32 obj = NewObject(heap, int32(td.size()), kClassTypeDescriptor);
    ASSERT_NE(obj, 0);
    memcpy(reinterpret_cast<uint8 *>(*heap) + obj, td.data(), td.size());
    EXPECT_EQ(DataObjOStandardizeMethod(heap, obj, 1), kTDAutomationNotAvailable);
    EXPECT_EQ(gVisits.automation, 1);
    EXPECT_EQ(0, memcmp(reinterpret_cast<uint8 *>(*heap) + obj, td.data(), td.size()));

    // A size word past the object's end is not walked.
    reinterpret_cast<TDHeader *>(reinterpret_cast<uint8 *>(*heap) + obj)->size = int16(td.size() + 20);
    EXPECT_EQ(DataObjOStandardizeMethod(heap, obj, 0), mgErrArg);
    EXPECT_EQ(gVisits.automation, 1);

    EXPECT_EQ(ListOStandardizeMethod(heap, obj, 0), mgNoErr);
    EXPECT_TRUE(Asserts([&] { ListOStandardizeMethod(heap, 0, 0); }));
    DisposeObjHeap(heap);
}

}  // namespace
