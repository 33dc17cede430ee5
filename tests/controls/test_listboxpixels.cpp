// A panel played from a dialog's panel script with a listbox, drawn on the
// 24, 16 and 8-bit screens of tests/withx.sh: the panel's colour around the
// listbox, each row's background (white; the row its value selects in the
// highlight colour, or inverted), the rows' texts, and white below the
// items.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "controls/listbox.h"
#include "controls/listbox_internal.h"
#include "controls/paneldraw.h"
#include "graphics/color.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "windows/textedit.h"
#include "windows/textrec.h"
#include "tests/controls/scriptpanel.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace scripttest;

class ListboxPixels : public XPortScreens {
protected:
    void SetUp() override {
        XPortScreens::SetUp();
        CtlInstallServices();
    }
    void TearDown() override {
        v.reset();
        if (text_) TFinishText();
        DPForgetRegisteredMethods();
        XPortScreens::TearDown();
    }
    ::testing::AssertionResult Open() {
        ::testing::AssertionResult started = Start(GetParam());
        if (!started) return started;
        if (TInitText() != mgNoErr) return ::testing::AssertionFailure() << "no fonts";
        text_ = true;
        v = std::make_unique<ScriptVI>();
        return ::testing::AssertionSuccess();
    }
    // Sets the text of item i of the listbox.
    void SetItemText(int32 listbox, int32 i, const std::string &s) {
        LBItem &item = ListboxItems(ListboxLBD(v->p.heap, listbox))[i];
        ASSERT_EQ(LStrResize(&item.text, int32(s.size())), mgNoErr);
        std::memcpy(*item.text.get() + 4, s.data(), s.size());
    }
    // Draws the whole panel on the port, which is green before.
    void Draw() {
        FillRaw(Rect{0, 0, kHeight, kWidth}, 0x00FF00);
        v->Root()->panelColor = 0xFFFFFF;
        v->p.RootExt()->visRect = StoredRect{0, 0, kHeight, kWidth};
        ScopedValue<WindHandle> window(gCurWind, Handle());
        oDraw(v->p.heap, v->root, nullptr, 0, kDrawNormal);
    }

    std::unique_ptr<ScriptVI> v;

private:
    bool text_ = false;
};

// A listbox of three items "one", "two", "three" in a list of 40 x 70 at
// (8, 8), the second selected.
TEST_P(ListboxPixels, TheRowsShowTheirTextsAndTheSelection) {
    ASSERT_TRUE(Open());
    const Rect list{8, 8, 48, 78};
    LabelSpec text;
    text.partID = 0;
    text.r = list;
    text.text = "";
    const Bytes script = Script(0, 0, "Pixels",
                                {Object("Listbox", {DDOD(0, 0, {{kClassCosmetic}}), Cosm(26, list, 0, 0, 0, 0,
                                                                                           0x000000, 0xFFFFFF),
                                                    SLBX(-1, 0), Labl(text)})},
                                {0});
    ASSERT_EQ(v->Play(script), mgNoErr);
    const int32 listbox = v->Display(0);
    ASSERT_EQ(ObjDpID(v->p.heap, listbox), kClassListbox);
    ASSERT_EQ(ListboxSetNumItems(v->p.heap, listbox, 3), mgNoErr);
    const char *texts[] = {"one", "two", "three"};
    for (int32 i = 0; i < 3; i++) SetItemText(listbox, i, texts[i]);
    // The value (the selected item's index) selects the second.
    void *value = oDataPtr(v->p.heap, listbox, 0, 0, nullptr);
    ASSERT_NE(value, nullptr);
    const int32 second = 1;
    std::memcpy(value, &second, sizeof second);
    ListboxUpdateItemsFromData(v->p.heap, listbox, value, 0);
    Draw();

    Rect rows{}, bar{};
    ListboxListRects(v->p.heap, listbox, &rows, &bar);
    const int32 h = ListboxRowHeight(v->p.heap, listbox);
    ASSERT_GT(h, 4);

    ASSERT_GE(rows.bottom - rows.top, 3 * h) << "three rows fit";
    // The selected row's background: the highlight colour, or the text's
    // colour (the row inverted) when the highlight is the background's.
    const DColor h0 = DGetHiliteColor(0xFFFFFF);
    const uint32 white = Reading(0xFFFFFF), black = Reading(0x000000);
    const uint32 hilite = h0 != 0xFFFFFF && h0 != 0x000000 ? Reading(h0) : black;
    // The right end of each row lies past its text.
    const int32 right = rows.right - 3;
    EXPECT_EQ(At(right, rows.top + h / 2), white) << "row 1";
    EXPECT_EQ(At(right, rows.top + h + h / 2), hilite) << "row 2, selected";
    EXPECT_EQ(At(right, rows.top + 2 * h + h / 2), white) << "row 3";
    if (rows.bottom > rows.top + 3 * h + 1) EXPECT_EQ(At(right, rows.top + 3 * h + 1), white) << "below the items";
    // The text of rows 1 and 3: black pixels in their left half.
    for (int32 row : {0, 2}) {
        SCOPED_TRACE(row);
        int32 inked = 0;
        for (const uint32 p : Read(Rect{int16(rows.top + row * h), int16(rows.left), int16(rows.top + (row + 1) * h),
                                        int16((rows.left + rows.right) / 2)}))
            inked += p == black;
        EXPECT_GT(inked, 3) << "the text is drawn";
    }
    // The selected row's text stands out of its background.
    int32 inked = 0;
    for (const uint32 p : Read(Rect{int16(rows.top + h), int16(rows.left), int16(rows.top + 2 * h),
                                    int16((rows.left + rows.right) / 2)}))
        inked += p != hilite;
    EXPECT_GT(inked, 3) << "the selected row's text is drawn";
    EXPECT_EQ(At(2, 2), white) << "the panel's colour";
    EXPECT_EQ(At(kWidth - 2, kHeight - 2), white);
}

INSTANTIATE_TEST_SUITE_P(Screens, ListboxPixels, ::testing::ValuesIn(kXPortScreens, kXPortScreens + 3),
                         ScreenParamName);

}  // namespace
