// Tests of Tag controls and the tag list on panels built in memory: the load
// method handing a Tag the global list and the id of its item callback, the
// ids of the callback registry, and the redraw of the Tag controls of every
// panel with a window when a list is installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/tagctl.h"
#include "objects/dispatch.h"
#include "objects/objmethods.h"
#include "objects/parts.h"
#include "objects/tagowner.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/types/taglisttest.h"
#include "types/typeshooks.h"

QB_PLATFORM_TESTS(support);

namespace {

class Tags : public ::testing::Test {
protected:
    void SetUp() override {
        fSaved = TypesDefaultHooks();
        TypesRestoreHooks(TypesDefaultHooks());
        ASSERT_EQ(InitTags(), mgNoErr);
        CtlInstallTagServices();
    }
    void TearDown() override {
        TypesRestoreHooks(TypesDefaultHooks());
        EXPECT_EQ(InstallTagList(nullptr), mgNoErr);
        UnInitTags();
        TypesRestoreHooks(fSaved);
    }

    // A Tag of the panel with its pop-up and text parts, in the given place.
    static int32 NewTag(PanelBuild &p, int32 top) {
        const int32 tag = p.New(kClassTag);
        p.SetOwner(tag, p.root);
        p.SetBounds(tag, top, 0, top + 20, 100);
        const int32 popUp = p.Part(tag, kClassCosmetic, kPartTagPopUp);
        p.SetBounds(popUp, top, 80, top + 20, 100);
        const int32 text = p.Part(tag, kClassSelLabel, kPartText);
        p.SetBounds(text, top, 0, top + 20, 80);
        return tag;
    }

    TypesHooks fSaved{};
};

std::string Rects(const std::vector<Rect> &rects) {
    std::string out;
    for (const Rect &r : rects)
        out += std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
               std::to_string(r.right) + " ";
    return out;
}

TEST_F(Tags, TheLoadGivesATagTheListAndTheIdOfItsCallback) {
    PanelBuild p;
    const int32 tag = NewTag(p, 0);
    // Words as a file may hold them: they never reach the control.
    p.SetWord(tag, int32(offsetof(TagRec, owner.userData)), 0x1234);
    p.SetWord(tag, int32(offsetof(TagRec, owner.itemProc)), 0x7777);
    p.SetWord(tag, int32(offsetof(TagRec, owner.flags)), int32(kSLabOwnerTypeAhead));

    // The panel heap moves on every allocation here: the record is read
    // through the heap each time, never kept.
    ASSERT_EQ(oLoad(p.heap, tag), 0);
    const auto list = ObjAt<TagRec>(p.heap, tag)->owner.userData.get();
    const uint32 procId = ObjAt<TagRec>(p.heap, tag)->owner.itemProc;
    EXPECT_EQ(list, gTagList);
    EXPECT_EQ(uint32(ObjAt<TagRec>(p.heap, tag)->owner.flags), kSLabOwnerTypeAhead) << "the saved options stay";
    const SelLabelItemProc proc = SLabItemProcOf(procId);
    ASSERT_EQ(proc, GetTagDataProc);

    // The control offers the list's names through the callback.
    ASSERT_EQ(Install({{"pump"}, {"valve", 1}}), mgNoErr);
    const uint8 *text = nullptr;
    int32 glyph = -1;
    EXPECT_EQ(proc(p.heap, tag, list, nullptr, nullptr, -1), 2);
    EXPECT_EQ(proc(p.heap, tag, list, &text, &glyph, 1), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(text), 5), "valve");
    EXPECT_EQ(glyph, kTagMarkGlyph);

    // Another Tag gets the same id; unloading keeps it.
    const int32 other = NewTag(p, 40);
    ASSERT_EQ(oLoad(p.heap, other), 0);
    EXPECT_EQ(uint32(ObjAt<TagRec>(p.heap, other)->owner.itemProc), procId);
    EXPECT_EQ(oUnload(p.heap, other), 0);
    EXPECT_EQ(SLabItemProcOf(ObjAt<TagRec>(p.heap, tag)->owner.itemProc), GetTagDataProc);
}

TEST_F(Tags, AStoredTagWhoseLoadDoesNotRunKeepsNoListOrCallback) {
    PanelBuild p;
    const int32 tag = NewTag(p, 0);
    p.SetWord(tag, int32(offsetof(TagRec, owner.userData)), 0x1234);
    p.SetWord(tag, int32(offsetof(TagRec, owner.itemProc)), 0x7777);
    ObjForgetPieces(p.heap, tag);
    EXPECT_EQ(p.Word(tag, int32(offsetof(TagRec, owner.userData))), 0);
    EXPECT_EQ(p.Word(tag, int32(offsetof(TagRec, owner.itemProc))), 0);
}

TEST_F(Tags, ATagWhoseLoadFailsKeepsNoListOrCallback) {
    PanelBuild p;
    const int32 tag = NewTag(p, 0);
    p.SetWord(tag, int32(offsetof(TagRec, owner.userData)), 0x1234);
    p.SetWord(tag, int32(offsetof(TagRec, owner.itemProc)), 1);
    // A description the panel's file does not hold.
    p.SetWord(tag, int32(offsetof(DDORec, description)), 1);
    EXPECT_NE(oLoad(p.heap, tag), 0);
    EXPECT_EQ(p.Word(tag, int32(offsetof(TagRec, owner.userData))), 0);
    EXPECT_EQ(p.Word(tag, int32(offsetof(TagRec, owner.itemProc))), 0);
}

TEST_F(Tags, IdsThatNameNoCallbackGiveNone) {
    const uint32 id = SLabItemProcID(GetTagDataProc);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(SLabItemProcID(GetTagDataProc), id);
    for (uint32 forged : {0u, id + 1, id ^ 0x10000u, 0xFFFFFFFFu}) EXPECT_EQ(SLabItemProcOf(forged), nullptr) << forged;
    EXPECT_EQ(SLabItemProcID(nullptr), 0u);
}

// Two panels: one with a window holds a Tag, a String and an array whose
// element display is a Tag; the other, without a window, a Tag. Installing a
// list invalidates the first Tag's pop-up and text and the array, nothing
// else; installing the same list again does the same.
TEST_F(Tags, InstallingAListRedrawsTheTagsOfPanelsWithWindows) {
    PanelBuild shown, hidden;
    const int32 tag = NewTag(shown, 0);
    const int32 str = shown.New(kClassString);
    shown.SetOwner(str, shown.root);
    shown.SetBounds(shown.Part(str, kClassLabel, kPartText), 30, 0, 50, 80);
    const int32 array = shown.New(kClassArray);
    shown.SetOwner(array, shown.root);
    shown.SetBounds(array, 60, 0, 120, 120);
    shown.SetBounds(shown.Part(array, kClassCosmetic, kPartFrame), 60, 0, 120, 120);
    const int32 element = NewTag(shown, 70);
    shown.SetOwner(element, array);
    ObjAt<ArrayRec>(shown.heap, array)->element = element;
    NewTag(hidden, 0);

    RecordInvalidations record(shown);
    oInvalidate(shown.heap, FindPart(shown.heap, tag, kPartTagPopUp, 0), 0);
    oInvalidate(shown.heap, FindPart(shown.heap, tag, kPartText, 0), 0);
    oInvalidate(shown.heap, array, 0);
    const std::string expected = Rects(gInvalidRects);
    ASSERT_EQ(gInvalidRects.size(), 3u);

    for (int32 round = 0; round < 2; round++) {
        gInvalidRects.clear();
        ASSERT_EQ(Install({{"a"}, {"b"}}), mgNoErr);
        EXPECT_EQ(Rects(gInvalidRects), expected) << "round " << round;
    }
    gInvalidRects.clear();
    RedrawTagControls();
    EXPECT_EQ(Rects(gInvalidRects), expected);
}

}  // namespace
