// List menus drawn by their draw event on the test server's screens (24, 16
// and 8 bits) and on a one-bit pixmap: the current row in the highlight pair,
// and disabled rows in grey or, where grey cannot be told from the menu
// background, stippled over it.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/mgconfig.h"
#include "platform/qberrors.h"
#include "windows/fontmgr.h"
#include "windows/listmenu.h"
#include "windows/listmenu_internal.h"
#include "windows/keys.h"
#include "windows/menu.h"
#include "windows/menukeys.h"
#include "windows/textedit.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "tests/windows/textport.h"

QB_PLATFORM_TESTS(occurrences);

namespace {

constexpr DColor kGrey = 0xCCCCCC;

class ListMenuPixels : public WithTextPort<XPortScreens> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartTextPort(GetParam()));
        InitMenuManager();
        // Three rows with the same name, so their glyphs cover the same pixels:
        // row 1 is current, row 2 disabled, row 3 plain.
        ASSERT_EQ(MCreateLMenu(&menu_, kTitle, 300), mgNoErr);
        for (int32 i = 0; i < 3; ++i) ASSERT_EQ(MInsertLItem(menu_, kName, nullptr, 0, nullptr, 0, -1, i), 0);
        MDisableItem(menu_, 2);
        MCalcSize(menu_);
        (*menu_)->currentItem = 1;
        rowHeight_ = LMenuRowHeight(menu_);
        ASSERT_LE(3 * rowHeight_, kHeight);
        ASSERT_LE((*menu_)->rect.right, kWidth);
    }
    void TearDown() override {
        if (menu_) MDispose(menu_);
        FinishTextPort();
    }

    // The draw event, into the pixmap port.
    void Draw() {
        FillRaw(Rect{0, 0, kHeight, kWidth}, kRed);
        MenuMsg draw = MMakeMsg(kMenuMsgDraw);
        MCallProc(menu_, &draw);
    }
    // Row n's rectangle (from 1).
    Rect Row(int32 n) const {
        return Rect{int16((n - 1) * rowHeight_), 0, int16(n * rowHeight_), (*menu_)->rect.right};
    }
    int32 Count(const Rect &area, DColor colour) {
        const uint32_t want = Reading(colour);
        int32 n = 0;
        for (uint32_t p : Read(area)) n += p == want;
        return n;
    }
    int32 Area(const Rect &r) const { return (r.right - r.left) * (r.bottom - r.top); }
    bool OneBit() const { return GetParam().oneBit; }

    static constexpr uint8 kTitle[] = {4, 'M', 'e', 'n', 'u'};
    static constexpr uint8 kName[] = {4, 'S', 'a', 'v', 'e'};
    MenuHandle menu_ = nullptr;
    int32 rowHeight_ = 0;
};

// Sizing measures the names as the text drawing measures them, and a
// shortcut column at least "WW" wide.
TEST_P(ListMenuPixels, SizedByTheFontsWidths) {
    int16 name[2], keys[2];
    TTextSize("Save", 4, (*menu_)->font, name);
    EXPECT_EQ((*menu_)->rect.right, name[1] + gMenuCheckRect.right + 12);
    MSetCmdKey(menu_, 3, 'S', vkAscii, kWModMk);
    MCalcSize(menu_);
    uint8 text[256];
    MKeyString('W', vkAscii, kWModMk, text);
    TTextSize(reinterpret_cast<const char *>(text + 1), text[0], (*menu_)->font, keys);
    int16 ww[2];
    TTextSize("WW", 2, (*menu_)->font, ww);
    EXPECT_EQ((*menu_)->rect.right, name[1] + std::max(keys[1], ww[1]) + 10 + gMenuCheckRect.right + 12);
}

// The current row is white text on black, glyph for glyph the black text of
// the plain row; a disabled row on the white background shows the same
// glyphs in grey, or (where grey reads as white) stippled black.
TEST_P(ListMenuPixels, HighlightedAndDisabledRowsOnWhite) {
    Draw();
    const int32 glyphs = Count(Row(3), kBlack);
    ASSERT_GT(glyphs, 0);
    EXPECT_EQ(Count(Row(3), kWhite), Area(Row(3)) - glyphs);

    EXPECT_EQ(Count(Row(1), kWhite), glyphs);
    EXPECT_EQ(Count(Row(1), kBlack), Area(Row(1)) - glyphs);

    if (!OneBit() && Reading(kGrey) != Reading(kWhite)) {
        EXPECT_EQ(Count(Row(2), kGrey), glyphs);
        EXPECT_EQ(Count(Row(2), kBlack), 0);
        EXPECT_EQ(Count(Row(2), kWhite), Area(Row(2)) - glyphs);
    } else {
        const int32 stippled = Count(Row(2), kBlack);
        EXPECT_GT(stippled, 0);
        EXPECT_LT(stippled, glyphs);
    }
    // Nothing of the menu is left unpainted.
    if (!OneBit()) {
        EXPECT_EQ(Count(Rect{0, 0, int16(3 * rowHeight_), (*menu_)->rect.right}, kRed), 0);
    }
}

// On a grey menu background, grey text could not be seen: the disabled row
// is drawn in the text colour and stippled with the background, at every
// depth, while the enabled rows keep their plain and highlight colours.
TEST_P(ListMenuPixels, DisabledRowOnGreyIsStippled) {
    if (OneBit()) GTEST_SKIP() << "a one-bit port has no grey background";
    gMGConfigSettings.menuBackground = kGrey;
    Draw();
    const int32 glyphs = Count(Row(3), kBlack);
    ASSERT_GT(glyphs, 0);
    EXPECT_EQ(Count(Row(3), kGrey), Area(Row(3)) - glyphs);
    EXPECT_EQ(Count(Row(1), kWhite), glyphs);

    const int32 stippled = Count(Row(2), kBlack);
    EXPECT_GT(stippled, 0);
    EXPECT_LT(stippled, glyphs);
    EXPECT_EQ(Count(Row(2), kBlack) + Count(Row(2), kGrey), Area(Row(2)));
}

// A disabled menu dims every row and shows no highlight.
TEST_P(ListMenuPixels, ADisabledMenuShowsNoHighlight) {
    MDisable(menu_);
    Draw();
    const Rect all{0, 0, int16(3 * rowHeight_), (*menu_)->rect.right};
    if (!OneBit() && Reading(kGrey) != Reading(kWhite)) {
        EXPECT_EQ(Count(all, kBlack), 0);
        EXPECT_GT(Count(all, kGrey), 0);
    } else {
        EXPECT_GT(Count(all, kWhite), Area(all) / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ListMenuPixels, ::testing::ValuesIn(kXPortScreens), ScreenParamName);

}  // namespace
