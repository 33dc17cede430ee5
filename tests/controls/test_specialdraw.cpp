// Tests of the drawing of pictures and special displays on the recording
// drawable: an empty picture draws its display part only with Erase First
// (or a display part that is not solid), damaged picture data draws like an
// empty picture, a user item outside a dialog shows its size on white in a
// black frame, a veiled type definition is greyed, and a refnum of an
// unknown object type draws no icon.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/paneldraw.h"
#include "controls/pictdraw.h"
#include "objects/parts.h"
#include "tests/controls/operatedpanel.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

using operated::OperatedPanelTest;
using operated::DrawScope;

// The parts whose Draw method ran.
std::vector<int32> gDrawn;
int32 RecordPartDraw(ObjHeap, int32 object, const void *, int32, int32) {
    gDrawn.push_back(object);
    return 0;
}

class SpecialDrawTest : public OperatedPanelTest {
protected:
    std::vector<std::string> Lines(const std::string &what) {
        std::vector<std::string> out;
        const std::string text = drawing.Text();
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            if (line.rfind(what, 0) == 0) out.push_back(line);
            at = end + 1;
        }
        return out;
    }
};

TEST_F(SpecialDrawTest, AnEmptyPictureDrawsItsDisplayPartOnlyWhenAsked) {
    auto pict = t->Add(kClassPicture, "string", Rect{10, 10, 60, 110});
    const int32 display = p.Part(pict.ddo, kClassCosmetic, kPartContent);
    p.SetBounds(display, 10, 10, 60, 110);
    DrawScope scope;
    const DPMethodEntry spy[] = {DPEntry<kSlotDraw>(kClassCosmetic, RecordPartDraw)};
    ASSERT_EQ(DPRegisterMethods(spy, 1), mgNoErr);
    struct Case {
        uint32 pictFlags, partFlags;
        bool drawn;
    } cases[] = {
        {0, kFPObjSolid, false},                 // an opaque picture over nothing
        {kPictEraseFirst, kFPObjSolid, true},    // Erase First
        {0, 0, true},                            // a display part that is not solid
        {kPictSmoothUpdates, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pictFlags << "/" << c.partFlags);
        p.SetFlags(pict.ddo, c.pictFlags);
        p.SetFlags(display, c.partFlags);
        gDrawn.clear();
        EXPECT_EQ(StdPictDrawData(p.heap, pict.ddo, t->Operand(pict), 0, kPictDrawOnPort), 0);
        EXPECT_EQ(gDrawn == std::vector<int32>{display}, c.drawn);
    }
    // Damaged picture data (a slot whose word is no handle) is an empty
    // picture; so is a picture of its count word alone.
    p.SetFlags(pict.ddo, kPictEraseFirst);
    p.SetFlags(display, kFPObjSolid);
    const uint32 damaged = 0xDEADBEE0;
    gDrawn.clear();
    EXPECT_EQ(StdPictDrawData(p.heap, pict.ddo, &damaged, 0, kPictDrawOnPort), 0);
    EXPECT_EQ(gDrawn, std::vector<int32>{display});
    gDrawn.clear();
    StdPictDrawImage(p.heap, pict.ddo, 0);
    EXPECT_EQ(gDrawn, std::vector<int32>{display}) << "without an off-screen copy the display part draws";
}

TEST_F(SpecialDrawTest, AUserItemOutsideADialogShowsItsSize) {
    DrawScope scope;
    auto item = t->Add(kClassUserItem, "i32", Rect{10, 20, 50, 140});
    RecordDrawClear();
    oDraw(p.heap, item.ddo, nullptr, 0, kDrawNormal);
    const std::string text = drawing.Text();
    EXPECT_NE(text.find("120x40"), std::string::npos) << text;
    const size_t paint = text.find("PaintRect 10 20 50 140"), box = text.find("120x40"),
                 frame = text.find("FrameRect 10 20 50 140");
    ASSERT_NE(paint, std::string::npos) << text;
    ASSERT_NE(frame, std::string::npos) << text;
    EXPECT_LT(paint, box) << "white first, then the size, then the frame";
    EXPECT_LT(box, frame);
}

TEST_F(SpecialDrawTest, AVeiledTypeDefinitionIsGreyed) {
    DrawScope scope;
    auto def = t->Add(kClassTypeDef, "i32", Rect{10, 10, 30, 110});
    const int32 inner = p.Part(def.ddo, kClassNumeric, kPartTypeDefInner);
    p.SetBounds(inner, 10, 10, 30, 110);
    ObjAt<DDORec>(p.heap, inner)->typeID = ObjAt<DDORec>(p.heap, def.ddo)->typeID;
    for (const uint32 flags : {0u, 0x2u, 0x10000u}) {
        p.SetFlags(def.ddo, flags);
        RecordDrawClear();
        oDraw(p.heap, def.ddo, t->Operand(def), 0, kDrawNormal);
        EXPECT_EQ(Lines("GrayOutRect").size(), flags ? 1u : 0u) << flags << drawing.Text();
    }
}

TEST_F(SpecialDrawTest, ARefnumOfAnUnknownObjectTypeDrawsNoIcon) {
    DrawScope scope;
    auto ref = t->Add(kClassRefNum, "refnum(8, sub-kind 3, 0)", Rect{10, 10, 40, 60});
    const int32 icon = p.Part(ref.ddo, kClassCosmetic, 83);
    p.SetBounds(icon, 12, 12, 28, 28);
    RecordDrawClear();
    oDraw(p.heap, ref.ddo, nullptr, 0, kDrawNormal);
    EXPECT_TRUE(Lines("DrawImage").empty()) << drawing.Text();
}

}  // namespace
