// Tests of the colour pop-up without a display: the table and grid of each
// depth, the items under the pointer, the recent colours, the keys (the
// arrows over transparent cells, Escape, Enter, b and z), the callback's
// flags through a whole use, and a colour box that takes a colour picked
// from the menu through the program's registrations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "controls/colormenu.h"
#include "objects/objmenu.h"
#include "objects/parts.h"
#include "tests/controls/operatedpanel.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

using operated::OperatedPanelTest;

struct Call {
    DColor fore, back;
    uint32 flags;
};
std::vector<Call> gCalls;

int32 Record(DColor fore, DColor back, uint32 flags, void *) {
    gCalls.push_back(Call{fore, back, flags});
    return 0x1234;
}

// The menu's pop-up, answered by the test.
std::function<void(MenuHandle, const Rect *, int32 *, int32 *)> gTrack;
int32 ScriptedTrack(MenuHandle menu, const Rect *anchor, int32 *menuID, int32 *item, int32) {
    *menuID = 0;
    *item = 0;
    if (gTrack) gTrack(menu, anchor, menuID, item);
    return *item ? 1 : 0;
}

// The preferences the table choice reads, restored after each test.
struct ColorPrefs {
    int32 more = gMoreColors, bw = gCfgUseBWColors;
    ~ColorPrefs() {
        gMoreColors = more;
        gCfgUseBWColors = bw;
    }
};

class ColorMenuTest : public OperatedPanelTest {
protected:
    void SetUp() override {
        OperatedPanelTest::SetUp();
        gMoreColors = 0;
        gCfgUseBWColors = 0;
        gCalls.clear();
        const DColor colours[4] = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
        ASSERT_EQ(NewColorMenu(kColorMenuID, 0, colours, kColorMenuKeys, &menu), mgNoErr);
        ASSERT_NE(menu, nullptr);
        // The menu's lines in the fake server's system font.
        MSetFont(menu, gMGConfigSettings.systemFont);
        ASSERT_GT((*menu)->lineHeight, 0);
    }
    void TearDown() override {
        DisposeColorMenu();
        gTrack = nullptr;
        OperatedPanelTest::TearDown();
    }
    ColorMenuInfo Info() {
        ColorMenuInfo i{};
        EXPECT_EQ(GetColorMenuInfo(&i), 1);
        return i;
    }
    void Prepare(uint32 flags, int32 depth = 8, DColor fore = 0x111111, DColor back = 0x222222) {
        PrepareColorMenu(fore, back, flags, depth, Record, nullptr);
        MCalcSize(menu);
    }
    // The pointer at (v, h) of the menu: the item it is on.
    int32 Point(int32 v, int32 h) {
        MenuMsg m = MMakeMsg(kMenuMsgTrack);
        m.w[2] = WEventPointWord(int16(v), int16(h));
        m.w[7] = 1;
        TrackColorPalette(&m, menu);
        return int32(m.w[4]);
    }
    // The middle of grid cell k (0-based): rows 9 pixels apart, columns 9
    // or, in a menu widened for its strip, the width's share.
    int32 PointAtCell(int32 k, int32 columns) {
        MEnsureSize(menu);
        const int32 pitch = std::max(9, Width() / columns);
        return Point((k / columns) * 9 + 4, (k % columns) * pitch + pitch / 2);
    }
    // A key as the tracker sends it: the key event, then the navigation
    // message. Returns the navigation message's answer.
    MenuMsg Key(int16 vkey, int32 ch = 0) {
        MenuMsg e = MMakeMsg(weKey);
        e.w[5] = ch;
        e.w[6] = WEventVKeyWord(vkey);
        TrackColorPalette(&e, menu);
        MenuMsg m = MMakeMsg(kMenuMsgKey);
        m.w[3] = Info().item;
        m.w[6] = ch;
        m.w[7] = WEventVKeyWord(vkey);
        TrackColorPalette(&m, menu);
        return m;
    }
    int32 Height() { return (*menu)->rect.bottom - (*menu)->rect.top; }
    int32 Width() { return (*menu)->rect.right - (*menu)->rect.left; }

    ColorPrefs prefs;
    MenuHandle menu = nullptr;
};

TEST_F(ColorMenuTest, EachDepthHasItsTableAndGrid) {
    struct Case {
        const char *what;
        int32 depth, more, bw;
        uint32 flags;
        int32 table, columns, count;
        DColor first, last;
    } cases[] = {
        {"depth 1", 1, 0, 0, 0, 2001, 3, 3, 0x000000, kDColorNone},
        {"depth 4", 4, 1, 0, 0, 2004, 25, 141, 0x000000, 0xFFFFFF},
        {"depth 4, palette colours", 4, 0, 0, kColorMenuPaletteOnly, 2040, 4, 16, 0xFFFFFF, 0x000000},
        {"depth 8", 8, 0, 0, 0, 2004, 25, 141, 0x000000, 0xFFFFFF},
        {"depth 8, more colours", 8, 1, 0, 0, 2008, 36, 228, 0x000000, 0xFFFFFF},
        {"depth 8, black and white", 8, 1, 1, 0, 2001, 3, 3, 0x000000, kDColorNone},
        {"depth 24 counts as 8", 24, 0, 0, 0, 2004, 25, 141, 0x000000, 0xFFFFFF},
        {"depth 2 counts as 1", 2, 0, 0, 0, 2001, 3, 3, 0x000000, kDColorNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gMoreColors = c.more;
        gCfgUseBWColors = c.bw;
        Prepare(c.flags | kColorMenuNoLabels | kColorMenuNoMore, c.depth);
        const ColorMenuInfo i = Info();
        EXPECT_EQ(i.tableID, c.table);
        EXPECT_EQ(i.columns, c.columns);
        EXPECT_EQ(i.count, c.count);
        const int32 rows = (c.count + c.columns - 1) / c.columns;
        // Without labels and button the strip is one pixel.
        EXPECT_EQ(Width(), c.columns * 9 + 1);
        EXPECT_EQ(Height(), rows * 9 + 1);
        // Palette colours are snapped to the screen's palette, which is not
        // allocated here.
        if (c.flags & kColorMenuPaletteOnly) continue;
        EXPECT_EQ(ColorOfItem(1), c.first);
        EXPECT_EQ(ColorOfItem(c.count), c.last);
    }
}

TEST_F(ColorMenuTest, At8BitsThe141ColoursFillSixRowsOf25) {
    Prepare(kColorMenuFore | kColorMenuNoLabels | kColorMenuNoMore);
    EXPECT_EQ(Info().recentCapacity, 9) << "25 x 6 - 141 free cells";
    EXPECT_EQ(Height(), 6 * 9 + 1);
    // The cube runs by red, then green, then blue.
    EXPECT_EQ(ColorOfItem(2), 0x00003F);
    EXPECT_EQ(ColorOfItem(6), 0x003F00);
    EXPECT_EQ(ColorOfItem(26), 0x3F0000);
    EXPECT_EQ(ColorOfItem(126), kDColorNone);
    EXPECT_EQ(ColorOfItem(127), 0xFF0000);
    EXPECT_EQ(ColorOfItem(139), 0xC0C0C0);
    // The items under the pointer.
    EXPECT_EQ(PointAtCell(0, 25), 1);
    EXPECT_EQ(PointAtCell(24, 25), 25);
    EXPECT_EQ(PointAtCell(25, 25), 26);
    EXPECT_EQ(PointAtCell(140, 25), 141);
    EXPECT_EQ(PointAtCell(141, 25), kColorItemNoCell) << "a free cell without a recent colour";
    EXPECT_EQ(Point(-1, 4), kColorItemNone);
    EXPECT_EQ(Point(4, Width()), kColorItemNone);
    EXPECT_EQ(PointAtCell(125, 25), 126) << "transparent is an item";
    Prepare(kColorMenuFore | kColorMenuNoLabels | kColorMenuNoMore | kColorMenuNoClear);
    EXPECT_EQ(PointAtCell(125, 25), kColorItemNoCell) << "unless transparent cannot be chosen";
}

TEST_F(ColorMenuTest, TheStripHoldsTheLabelsAndTheMoreButton) {
    Prepare(kColorMenuFore);
    const int32 line = (*menu)->lineHeight;
    EXPECT_EQ(Height(), 6 * 9 + line + 11);
    Prepare(kColorMenuFore | kColorMenuKeys);
    EXPECT_EQ(Height(), 6 * 9 + 2 * line + 12) << "two lines with the key hints";
    // The button is below the grid at the strip's right end.
    const int32 v = 6 * 9 + 3 + (line + 4) / 2;
    EXPECT_EQ(Point(v, Width() - 12), kColorItemMore);
    EXPECT_EQ(Point(v, 2), kColorItemNoCell);
    Prepare(kColorMenuFore | kColorMenuNoMore);
    EXPECT_EQ(Point(v, Width() - 12), kColorItemNoCell);
}

TEST_F(ColorMenuTest, RecentColoursKeepOneOfEachAndDropTheOldest) {
    Prepare(kColorMenuFore | kColorMenuNoLabels | kColorMenuNoMore);
    // Picking the same cell twice.
    for (int32 n = 0; n < 2; ++n) {
        Prepare(kColorMenuFore | kColorMenuNoLabels | kColorMenuNoMore);
        PointAtCell(1, 25);
        FinishColorMenu(kColorMenuID, 2);
    }
    ColorMenuInfo i = Info();
    ASSERT_EQ(i.recentCount, 1);
    EXPECT_EQ(i.recent[0], 0x00003F);
    // The recent colour is shown in the first free cell and is an item.
    Prepare(kColorMenuFore | kColorMenuNoLabels | kColorMenuNoMore);
    EXPECT_EQ(PointAtCell(141, 25), 142);
    EXPECT_EQ(ColorOfItem(142), 0x00003F);
    // Ten colours with room for nine: the first one goes.
    for (int32 k = 2; k <= 10; ++k) {
        Prepare(kColorMenuFore | kColorMenuNoLabels | kColorMenuNoMore);
        PointAtCell(k, 25);
        FinishColorMenu(kColorMenuID, k + 1);
    }
    i = Info();
    ASSERT_EQ(i.recentCount, 9);
    EXPECT_EQ(i.recent[0], ColorOfItem(3)) << "the oldest kept";
    EXPECT_EQ(i.recent[8], ColorOfItem(11)) << "the newest last";
    for (int32 k = 0; k < 9; ++k) EXPECT_NE(i.recent[k], 0x00003F);
    // Picking an old one again moves it to the newest place.
    Prepare(kColorMenuFore | kColorMenuNoLabels | kColorMenuNoMore);
    PointAtCell(3, 25);
    FinishColorMenu(kColorMenuID, 4);
    i = Info();
    ASSERT_EQ(i.recentCount, 9);
    EXPECT_EQ(i.recent[8], ColorOfItem(4));
    EXPECT_EQ(i.recent[0], ColorOfItem(3));
    EXPECT_EQ(i.recent[1], ColorOfItem(5));
    // A use that ends with nothing chosen remembers nothing.
    Prepare(kColorMenuFore | kColorMenuNoLabels | kColorMenuNoMore);
    FinishColorMenu(0, 0);
    EXPECT_EQ(Info().recent[8], ColorOfItem(4));
}

TEST_F(ColorMenuTest, EscapeAfterAPreviewPutsTheInitialColoursBack) {
    Prepare(kColorMenuFore, 8, 0x123456, 0x222222);
    ASSERT_EQ(PointAtCell(1, 25), 2);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].fore, 0x00003F);
    EXPECT_EQ(gCalls[0].back, 0x222222);
    EXPECT_EQ(gCalls[0].flags & 0x70300u, kColorMenuFirstLive | kColorMenuApplied | kColorMenuFore);
    EXPECT_EQ(Info().flags & kColorMenuFirstLive, 0u) << "only for the call";
    const MenuMsg m = Key(vkAscii, 27);
    EXPECT_EQ(m.w[3], kMenuTrackCancel);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[1].fore, 0x123456);
    EXPECT_EQ(gCalls[1].flags & 0x70000u, kColorMenuApplied) << "a later live call";
    EXPECT_EQ(Info().item, kColorItemNone);
    EXPECT_EQ(FinishColorMenu(0, 0), 0x1234);
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[2].flags, kColorMenuFinal | kColorMenuApplied);
    EXPECT_EQ(gCalls[2].fore, 0x123456);
}

TEST_F(ColorMenuTest, AUseWithoutPreviewEndsWithTheFirstLiveFlag) {
    Prepare(kColorMenuFore, 8, 0x123456, 0x222222);
    EXPECT_EQ(FinishColorMenu(0, 0), 0x1234);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].flags, kColorMenuFinal | kColorMenuFirstLive);
    // "More..." declined (by the platform's colour picker, asked instead of
    // the Colors dialog): the colours chosen are cleared from the flags.
    struct NativePicker {
        int32 saved = gUseNativeColorPicker;
        NativePicker() { gUseNativeColorPicker = 1; }
        ~NativePicker() { gUseNativeColorPicker = saved; }
    } picker;
    gCalls.clear();
    Prepare(kColorMenuFore | kColorMenuBack, 8, 0x123456, 0x222222);
    EXPECT_EQ(Point(6 * 9 + 3 + ((*menu)->lineHeight + 4) / 2, Width() - 12), kColorItemMore);
    EXPECT_TRUE(gCalls.empty()) << "from no cell to the button: no preview";
    FinishColorMenu(kColorMenuID, kColorItemMore);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].flags & 0x300u, 0u);
    EXPECT_EQ(gCalls[0].fore, 0x123456);
}

TEST_F(ColorMenuTest, EnterOrEscapeWithoutACurrentItemSelectTheFirstCell) {
    for (int32 ch : {0, 27}) {
        SCOPED_TRACE(ch);
        Prepare(kColorMenuFore);
        const MenuMsg m = ch ? Key(vkAscii, ch) : Key(vkEnter);
        EXPECT_EQ(m.w[3], 1);
        EXPECT_EQ(m.w[2], 0) << "nothing chosen yet";
        EXPECT_EQ(Info().item, 1);
        EXPECT_EQ(Info().curFore, 0x000000);
    }
    // Enter on a current cell chooses it.
    const MenuMsg m = Key(vkEnter);
    EXPECT_EQ(m.w[2], kColorMenuID);
    EXPECT_EQ(m.w[3], 1);
}

TEST_F(ColorMenuTest, ArrowsMoveThroughTheGridAndSkipTransparentCells) {
    struct Case {
        const char *what;
        uint32 flags;
        int32 from;
        int16 vkey;
        int32 to;
    } cases[] = {
        {"down a row", 0, 2, vkDown, 27},
        {"up a row", 0, 27, vkUp, 2},
        {"up from the top row stays", 0, 2, vkUp, 2},
        {"left wraps in the row", 0, 26, vkLeft, 50},
        {"right wraps in the row", 0, 25, vkRight, 1},
        {"right from the last colour to the button", 0, 141, vkRight, kColorItemMore},
        {"right from the last colour without a button", kColorMenuNoMore, 141, vkRight, 126},
        {"down past the last colour", 0, 120, vkDown, kColorItemMore},
        {"from the button to the last colour", 0, kColorItemMore, vkLeft, 141},
        {"left onto transparent", 0, 127, vkLeft, 126},
        {"left over transparent", kColorMenuNoClear, 127, vkLeft, 141},
        {"down over transparent", kColorMenuNoClear, 101, vkDown, kColorItemMore},
        {"right from the last over transparent", kColorMenuNoClear | kColorMenuNoMore, 141, vkRight, 127},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(kColorMenuFore | c.flags);
        if (c.from == kColorItemMore) {
            ASSERT_EQ(Point(6 * 9 + 3 + ((*menu)->lineHeight + 4) / 2, Width() - 12), kColorItemMore);
        } else {
            ASSERT_EQ(PointAtCell(c.from - 1, 25), c.from);
        }
        const MenuMsg m = Key(c.vkey);
        EXPECT_EQ(m.w[3], c.to);
        EXPECT_EQ(Info().item, c.to);
    }
}

TEST_F(ColorMenuTest, KeysBAndZSwitchBetweenBackgroundAndForeground) {
    Prepare(kColorMenuKeys | kColorMenuFore, 8, 0x111111, 0x222222);
    ASSERT_EQ(PointAtCell(1, 25), 2);
    gCalls.clear();
    Key(vkAscii, 'b');
    ColorMenuInfo i = Info();
    EXPECT_EQ(i.flags & 0x300u, kColorMenuBack);
    EXPECT_EQ(i.curBack, 0x00003F);
    ASSERT_FALSE(gCalls.empty()) << "the preview follows";
    EXPECT_EQ(gCalls.back().back, 0x00003F);
    Key(vkAscii, 'z');
    i = Info();
    EXPECT_EQ(i.flags & 0x300u, kColorMenuFore);
    EXPECT_EQ(i.curFore, 0x00003F);
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls.back().flags & 0x300u, kColorMenuFore);
    Key(vkAscii, 'a');
    EXPECT_EQ(Info().flags & 0x300u, kColorMenuFore | kColorMenuBack);
    // Without the keys flag a character changes nothing.
    Prepare(kColorMenuFore, 8, 0x111111, 0x222222);
    Key(vkAscii, 'b');
    EXPECT_EQ(Info().flags & 0x300u, kColorMenuFore);
}

TEST_F(ColorMenuTest, WithPaletteColoursTransparentIsNotSelectable) {
    Prepare(kColorMenuFore | kColorMenuPaletteOnly | kColorMenuNoLabels | kColorMenuNoMore, 8);
    EXPECT_EQ(PointAtCell(125, 25), kColorItemNoCell);
    Prepare(kColorMenuFore | kColorMenuPaletteOnly, 8);
    ASSERT_EQ(PointAtCell(126, 25), 127);
    EXPECT_EQ(Key(vkLeft).w[3], 141) << "the arrows skip it";
}

TEST_F(ColorMenuTest, AMissingTableMakesNoMenu) {
    DisposeColorMenu();
    const RsrcFileRefnum app = operated::gAppFile;
    operated::gAppFile = kNoRsrcFile;
    const int32 saved = gDBContinue;
    gDBContinue = 1;
    EXPECT_NE(NewColorMenu(kColorMenuID, 0, nullptr, 0, &menu), mgNoErr);
    gDBContinue = saved;
    operated::gAppFile = app;
    EXPECT_EQ(menu, nullptr);
    EXPECT_EQ(gColorMenu, nullptr);
    ColorMenuInfo i{};
    EXPECT_EQ(GetColorMenuInfo(&i), 0);
    EXPECT_EQ(PopupColor(nullptr, nullptr, nullptr), 0);
}

// A colour box asks for the pop-up; the colour picked in it becomes the
// box's value, through the services the controls register.
TEST_F(ColorMenuTest, AColourBoxTakesTheColourPickedInThePopUp) {
    auto box = t->ColorBox(Rect{10, 10, 30, 50});
    t->Set<uint32>(box, 0x445566);
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({box.dco});
    ObjAt<FrontPanelObj>(p.heap, p.root)->elements = p.List({box.dco});
    RecordInvalidations window(p);
    ObjMenuHooks hooks{};
    hooks.trackPopUp = ScriptedTrack;
    ScopedHooks<ObjMenuHooks> menus(ObjMenuSetHooks, ObjMenuRestoreHooks, hooks);
    int32 tracked = 0;
    gTrack = [&](MenuHandle m, const Rect *, int32 *menuID, int32 *item) {
        ++tracked;
        EXPECT_EQ(m, menu);
        // Without a display the screen's depth counts as 1: black, white
        // and transparent. The pointer over white, then released on it.
        const ColorMenuInfo i = Info();
        EXPECT_EQ(i.tableID, 2001);
        EXPECT_EQ(PointAtCell(1, i.columns), 2);
        *menuID = kColorMenuID;
        *item = 2;
    };
    Click(20, 30);
    ASSERT_EQ(tracked, 1);
    EXPECT_EQ(Get<uint32>(box), 0xFFFFFFu);
    const ColorMenuInfo i = Info();
    ASSERT_GE(i.recentCount, 1);
    EXPECT_EQ(i.recent[i.recentCount - 1], 0xFFFFFF);
}

}  // namespace
