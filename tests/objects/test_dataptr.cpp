// The data-pointer chain's routing on built panels: each part asks its
// owner, the parts that show no data get none (with the out slot cleared),
// a tag's text reads the tag's own word, and the chain ends with nothing
// where the panel shows no data space. The type-ID accessors read the
// object's word.
#include "exec/panelrecords.h"
#include "objects/dataptr.h"
#include "objects/parts.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

TEST(DataPtr, PartsWithoutDataGetNoneAndTheOutSlotCleared) {
    PanelBuild p;
    const int32 dco = p.New(kClassFPDCO);
    p.SetOwner(dco, p.root);
    struct Case {
        DpID owner;
        int32 partID;
    } cases[] = {
        {kClassNumeric, kPartLabel}, {kClassNumeric, kPartNumText}, {kClassBoolean, kPartLabel},
        {kClassRefNum, kPartFrame},  {kClassSlide, kPartLabel},     {kClassColorBox, kPartLabel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(DPClassName(c.owner)) + " part " + std::to_string(c.partID));
        const int32 control = p.New(c.owner);
        p.SetOwner(control, dco);
        const int32 part = p.Part(control, kClassLabel, c.partID);
        UHandle out = reinterpret_cast<UHandle>(&out);
        EXPECT_EQ(oDataPtr(p.heap, control, part, 0, &out), nullptr);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(oDataPtr(p.heap, control, part, 0, nullptr), nullptr);
    }
}

TEST(DataPtr, TheChainEndsWithNothingWithoutADataSpace) {
    PanelBuild p;
    ASSERT_EQ(HeapToDS(reinterpret_cast<UHandle>(p.heap)), nullptr);
    const int32 dco = p.New(kClassFPDCO), cluster = p.New(kClassCluster), num = p.New(kClassNumeric);
    p.SetOwner(dco, p.root);
    p.SetOwner(cluster, dco);
    p.SetOwner(num, cluster);
    ObjAt<FPDCORec>(p.heap, dco)->dataOffset = 100;
    UHandle out = reinterpret_cast<UHandle>(&out);
    EXPECT_EQ(oDataPtr(p.heap, num, 0, 1, &out), nullptr);
    EXPECT_EQ(out, nullptr);
    const int32 orphan = p.New(kClassString);
    EXPECT_EQ(oDataPtr(p.heap, orphan, 0, 0, nullptr), nullptr) << "an object without owner has no data";
}

TEST(DataPtr, ATagsTextReadsTheTagsOwnWord) {
    PanelBuild p;
    const int32 tag = p.New(kClassTag);
    const int32 text = p.Part(tag, kClassLabel, 11);
    // The tag's own word: the first after the data display words.
    constexpr int32 kTagWordAt = int32(sizeof(DDORec));
    p.SetWord(tag, kTagWordAt, 0x12345678);
    const void *at = oDataPtr(p.heap, tag, text, 0, nullptr);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(int32(*static_cast<const be32 *>(at)), 0x12345678);
    UHandle out = nullptr;
    EXPECT_EQ(reinterpret_cast<intptr_t>(oDataPtr(p.heap, tag, text, 0, &out)), tag + kTagWordAt);
    EXPECT_EQ(out, reinterpret_cast<UHandle>(p.heap)) << "the heap and the word's offset survive a move";
}

// A variant's frame gets an address although its owner, asked with an out
// slot, answers with the heap and an offset; other parts, and the frame
// asking with an out slot, get what a data display's parts get. Its owner
// here is a tag whose text it is, so the value is the tag's word.
TEST(DataPtr, AVariantsFrameGetsTheAddressOfItsOwnersAnswer) {
    PanelBuild p;
    const int32 tag = p.New(kClassTag);
    const int32 variant = p.Part(tag, kClassOleVariant, kPartText);
    const int32 frame = p.Part(variant, kClassLabel, kPartFrame);
    const int32 label = p.Part(variant, kClassLabel, kPartLabel);
    constexpr int32 kTagWordAt = int32(sizeof(DDORec));
    p.SetWord(tag, kTagWordAt, 0x0BADF00D);
    const uint8 *word = *reinterpret_cast<UHandle>(p.heap) + tag + kTagWordAt;
    EXPECT_EQ(oDataPtr(p.heap, variant, frame, 0, nullptr), word);
    EXPECT_EQ(oDataPtr(p.heap, variant, frame, 1, nullptr), word);
    EXPECT_EQ(oDataPtr(p.heap, variant, label, 0, nullptr), word);
    UHandle out = nullptr;
    EXPECT_EQ(reinterpret_cast<intptr_t>(oDataPtr(p.heap, variant, frame, 0, &out)), tag + kTagWordAt);
    EXPECT_EQ(out, reinterpret_cast<UHandle>(p.heap));
    // A variant without an owner has no data for its frame either.
    const int32 lone = p.New(kClassOleVariant);
    const int32 loneFrame = p.Part(lone, kClassLabel, kPartFrame);
    EXPECT_EQ(oDataPtr(p.heap, lone, loneFrame, 0, nullptr), nullptr);
}

TEST(DataPtr, TypeIDsAreReadFromTheObject) {
    PanelBuild p;
    const int32 dco = p.New(kClassFPDCO), num = p.New(kClassNumeric), cluster = p.New(kClassCluster);
    ObjAt<FPDCORec>(p.heap, dco)->dco.typeID = 7;
    ObjAt<DDORec>(p.heap, num)->typeID = 9;
    ObjAt<DDORec>(p.heap, cluster)->typeID = 11;
    EXPECT_EQ(oGetDataType(p.heap, dco), 7);
    EXPECT_EQ(oGetDataType(p.heap, num), 9);
    EXPECT_EQ(oGetDataType(p.heap, cluster), 11);
}

}  // namespace
