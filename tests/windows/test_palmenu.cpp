// Palette menus without a display: the size of the grid and its name line,
// hit tests, the key steps with their wrapping and empty cells, the pointer
// step's submenu delay, the item messages, releasing icons, the count of
// picture items a screen holds, and column counts below 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/recorddraw.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "windows/keys.h"
#include "windows/menutrack.h"
#include "windows/palmenu.h"
#include "windows/palmenu_internal.h"

#include "tests/graphics/imagetest.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"
#include "tests/windows/fakefontmanager.h"
// X last: its macros must not reach the project's headers.
#include "graphics/xdoor.h"

QB_PLATFORM_TESTS(complete);

namespace {

std::vector<uint8> P(const std::string &s) {
    std::vector<uint8> p{uint8(s.size())};
    p.insert(p.end(), s.begin(), s.end());
    return p;
}

uint32 gNow;
uint32 FakeClock() { return gNow; }

// The grid of the tests: items area from (4, 2) without names, cells 35
// pixels apart.
constexpr int32 kPitch = 35;

class PalMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(fonts_.Start(), mgNoErr);
        InitMenuManager();
        IInit(16);
        previousClock_ = SetMilliSecsSource(FakeClock);
        gNow = 1000;
    }
    void TearDown() override {
        for (MenuHandle m : menus_) MDispose(m);
        IFinish();
        SetMilliSecsSource(previousClock_);
        gIgnoreDisabledStatus = 0;
        MSetAllDisabled(0);
        fonts_.FinishFonts();
        fonts_.Stop();
    }

    ImageID Icon() {
        static const uint8 bits[kIconDataSize] = {};
        return TestIconImage(kImageICON, bits);
    }
    // A palette menu of count icon items without names (commands 100 + n).
    MenuHandle Make(int32 columns, int32 count, const std::string &title = "P") {
        MenuHandle m = nullptr;
        EXPECT_EQ(MCreatePMenu(&m, P(title).data(), 77, columns), mgNoErr);
        menus_.push_back(m);
        for (int32 n = 1; n <= count; ++n)
            EXPECT_EQ(MAppendPItem(m, nullptr, Icon(), nullptr, nullptr, 0, nullptr, 0, 100 + n), mgNoErr);
        MCalcSize(m);
        return m;
    }
    // Item n loses its icon: a cell the hit tests and the keys pass over.
    static void Blank(MenuHandle m, int32 n) {
        PMenuItem(m, n)->image = 0;
        MInvalSize(m);
    }

    static Point CentreOf(MenuHandle m, int32 n) {
        Rect r;
        MGetItemBounds(m, n, &r);
        return Point{int16((r.top + r.bottom) / 2), int16((r.left + r.right) / 2)};
    }
    static MenuMsg Key(int32 current, int16 vkey, int32 ch = 0) {
        MenuMsg msg = MMakeMsg(kMenuMsgKey);
        msg.w[3] = current;
        msg.w[6] = ch;
        msg.w[7] = WEventVKeyWord(vkey);
        return msg;
    }
    static MenuMsg Pointer(Point local, int32 current, int32 keep = 0) {
        MenuMsg msg = MMakeMsg(kMenuMsgTrack);
        msg.w[2] = msg.w[3] = WEventPointWord(local.v, local.h);
        msg.w[4] = current;
        msg.w[5] = keep;
        msg.w[7] = 1;
        return msg;
    }
    static int32 Width(const std::string &s) {
        int16 size[2];
        TTextSize(s.data(), int32(s.size()), gBoldAppFont, size);
        return size[1];
    }

    FakeFontManager fonts_;
    std::vector<MenuHandle> menus_;
    MilliSecsSource previousClock_ = nullptr;
};

// ---- Size ----

struct SizeCase {
    int32 columns, items;
    int32 width, height;
};

// Width: the columns' pitches plus 8; height: the rows' pitches plus 9, at
// least one row; a count below 1 counts as one column.
TEST_F(PalMenuTest, SizeOfTheGrid) {
    const SizeCase cases[] = {
        {4, 10, 148, 114}, {4, 8, 148, 79}, {4, 0, 148, 44}, {1, 3, 43, 114},
        {0, 3, 43, 114},   {-7, 3, 43, 114}, {10, 1, 358, 44},
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.items) + " items");
        MenuHandle m = Make(c.columns, c.items, "");
        EXPECT_EQ((*m)->rect, (Rect{0, 0, int16(c.height), int16(c.width)}));
    }
}

// A title wider than the grid widens the menu to its width plus 35; so does
// the minimum width (plus 8).
TEST_F(PalMenuTest, LongTitleAndMinimumWidth) {
    const std::string title = "A palette with a very long title indeed";
    ASSERT_GT(Width(title) + 35, 148);
    MenuHandle m = Make(4, 10, title);
    EXPECT_EQ((*m)->rect.right, Width(title) + 35);
    EXPECT_EQ((*m)->rect.bottom, 114);
    MSetMinWidth(m, 400);
    MCalcSize(m);
    EXPECT_EQ((*m)->rect.right, 408);
}

// One named item brings the name line: the menu grows by the bold font's
// height, every cell moves down by it, and a name wider than the grid
// widens the menu.
TEST_F(PalMenuTest, OneNameBringsTheNameLine) {
    ASSERT_GT(gPalMenuFontHeight, 0);
    MenuHandle m = Make(4, 10, "");
    Rect before;
    MGetItemBounds(m, 7, &before);
    EXPECT_EQ(before, (Rect{int16(4 + kPitch), int16(2 + 2 * kPitch), int16(4 + kPitch + 36), int16(2 + 2 * kPitch + 36)}));

    const std::string name = "A name longer than the grid is wide";
    ASSERT_EQ(MAppendPItem(m, P(name).data(), Icon(), nullptr, nullptr, 0, nullptr, 0, 0), mgNoErr);
    MCalcSize(m);
    EXPECT_EQ(PMenuKindOf(m)->hasNames, 1);
    EXPECT_EQ((*m)->rect.bottom, 114 + gPalMenuFontHeight);
    EXPECT_EQ((*m)->rect.right, Width(name) + 8);
    Rect after;
    MGetItemBounds(m, 7, &after);
    EXPECT_EQ(after.top, before.top + gPalMenuFontHeight);
    EXPECT_EQ(after.left, before.left);

    // Without the named item the line goes again.
    MDeleteItem(m, 11);
    MCalcSize(m);
    EXPECT_EQ(PMenuKindOf(m)->hasNames, 0);
    EXPECT_EQ((*m)->rect, (Rect{0, 0, 114, 148}));
}

// ---- Hit tests ----

TEST_F(PalMenuTest, HitTests) {
    MenuHandle m = Make(4, 10, "");
    Blank(m, 2);
    MSetMinWidth(m, 300);  // the items area reaches past the fourth column
    MCalcSize(m);
    struct Case {
        int16 v, h;
        int32 item;
    } cases[] = {
        {4, 2, 1},                              // the first cell's corner
        {3, 2, 0},   {4, 1, 0},                 // above and left of the items area
        {4 + kPitch - 1, 2 + kPitch - 1, 1},    // the last pixel before the pitch
        {4 + kPitch, 2 + kPitch, 6},
        {4 + 2 * kPitch, 2 + kPitch, 10},       // the last item
        {4 + 2 * kPitch, 2 + 2 * kPitch, 0},    // beyond the count
        {10, 2 + kPitch + 3, 0},                // an item with neither icon nor name
        {10, 2 + 4 * kPitch + 1, 0},            // beyond the columns, inside the area
        {108, 10, 0},                           // below the items area (bottom - 6)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.v) + ", " + std::to_string(c.h));
        EXPECT_EQ(PMenuHitTest(m, Point{c.v, c.h}), c.item);
    }
}

// ---- Keys ----

struct KeyCase {
    const char *what;
    int32 current;
    int16 vkey;
    int32 result;
};

// Ten items in four columns: rows 1-4, 5-8 and 9-10.
TEST_F(PalMenuTest, KeyStepsWrapAndStepOverEmptyCells) {
    const KeyCase cases[] = {
        {"right on the last column", 4, vkRight, 1},
        {"left on the first column", 5, vkLeft, 8},
        {"down on the last row", 9, vkDown, 1},
        {"up on the first row", 2, vkUp, 10},
        {"down onto an empty cell of the last row", 7, vkDown, 3},
        {"up onto an empty cell of the last row", 3, vkUp, 7},
        {"right along the last row", 10, vkRight, 9},
        {"left along the last row", 9, vkLeft, 10},
        {"no current item", 0, vkRight, 1},
        {"a current item beyond the count", 12, vkUp, 1},
        {"a key that does not move", 6, vkHome, 6},
    };
    MenuHandle m = Make(4, 10);
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        MenuMsg msg = Key(c.current, c.vkey);
        MCallProc(m, &msg);
        EXPECT_EQ(msg.w[3], c.result);
        EXPECT_EQ(msg.w[2], 0);
    }
}

// Empty cells repeat the step; a grid of empty cells keeps the item.
TEST_F(PalMenuTest, KeyStepsOverBlankItems) {
    MenuHandle m = Make(4, 10);
    Blank(m, 1);
    Blank(m, 5);
    MenuMsg msg = Key(0, vkDown);
    MCallProc(m, &msg);
    EXPECT_EQ(msg.w[3], 9);  // from above the first column, down past two blanks
    EXPECT_EQ((*m)->currentItem, 9);
    msg = Key(4, vkRight);
    MCallProc(m, &msg);
    EXPECT_EQ(msg.w[3], 2);

    MenuHandle blank = Make(3, 2);
    Blank(blank, 1);
    Blank(blank, 2);
    msg = Key(1, vkRight);
    MCallProc(blank, &msg);
    EXPECT_EQ(msg.w[3], 1);
}

// The keys reach every item of a grid taller than the coordinates' range:
// one column of 1000 named items (cells 35 pixels apart) reaches past 32767
// pixels from item 937 on.
TEST_F(PalMenuTest, KeyStepsReachCellsBeyondTheCoordinatesRange) {
    MenuHandle m = Make(1, 0);
    for (int32 n = 1; n <= 1000; ++n)  // item 990 with neither icon nor name
        ASSERT_EQ(MAppendPItem(m, n == 990 ? nullptr : P("x").data(), 0, nullptr, nullptr, 0, nullptr, 0, n),
                  mgNoErr);
    MCalcSize(m);
    const KeyCase cases[] = {
        {"down past the range", 980, vkDown, 981},
        {"down over an empty cell", 989, vkDown, 991},
        {"down from the last item wraps", 1000, vkDown, 1},
        {"up from the first item wraps to the last", 1, vkUp, 1000},
        {"up within the far rows", 999, vkUp, 998},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        MenuMsg msg = Key(c.current, c.vkey);
        MCallProc(m, &msg);
        EXPECT_EQ(msg.w[3], c.result);
        EXPECT_EQ((*m)->currentItem, c.result);
    }
}

TEST_F(PalMenuTest, EnterChoosesAndEscapeCancels) {
    MenuHandle m = Make(4, 10);
    MDisableItem(m, 3);
    struct Case {
        int32 current, ignore, id, result;
    } cases[] = {{6, 0, 77, 6}, {3, 0, 0, 3}, {3, 1, 77, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current);
        gIgnoreDisabledStatus = c.ignore;
        MenuMsg msg = Key(c.current, vkEnter);
        MCallProc(m, &msg);
        EXPECT_EQ(msg.w[2], c.id);
        EXPECT_EQ(msg.w[3], c.result);
    }
    MenuMsg esc = Key(6, vkAscii, 27);
    MCallProc(m, &esc);
    EXPECT_EQ(esc.w[3], kMenuTrackCancel);
}

// ---- Column counts below 1 ----

// A menu made with no columns, or fewer, is one column wide in every
// message: it sizes, hit-tests and steps as a single column.
TEST_F(PalMenuTest, ColumnCountBelowOneActsAsOne) {
    for (int32 columns : {0, -1, -40000, INT32_MIN}) {
        SCOPED_TRACE(columns);
        MenuHandle m = Make(columns, 3);
        EXPECT_EQ((*m)->rect, (Rect{0, 0, 114, int16(Width("P") + 35 > 43 ? Width("P") + 35 : 43)}));
        EXPECT_EQ(PMenuHitTest(m, Point{int16(4 + 2 * kPitch + 5), 5}), 3);
        EXPECT_EQ(PMenuHitTest(m, Point{5, int16(2 + kPitch + 1)}), 0);
        Rect cell;
        MGetItemBounds(m, 3, &cell);
        EXPECT_EQ(cell, (Rect{int16(4 + 2 * kPitch), 2, int16(4 + 2 * kPitch + 36), 38}));
        const KeyCase steps[] = {
            {"right", 2, vkRight, 2}, {"down", 2, vkDown, 3}, {"down wraps", 3, vkDown, 1}, {"up", 1, vkUp, 3}};
        for (const KeyCase &k : steps) {
            SCOPED_TRACE(k.what);
            MenuMsg msg = Key(k.current, k.vkey);
            MCallProc(m, &msg);
            EXPECT_EQ(msg.w[3], k.result);
        }
        MenuMsg track = Pointer(CentreOf(m, 2), 0);
        MCallProc(m, &track);
        EXPECT_EQ(track.w[4], 2);
        EXPECT_EQ(MMaxPictMenuItems(Point{0, 0}, columns, 32),
                  MMaxPictMenuItems(Point{0, 0}, 1, 32));
    }
}

// ---- The pointer step ----

class PalMenuSubTest : public PalMenuTest {
protected:
    void SetUp() override {
        PalMenuTest::SetUp();
        menu_ = Make(4, 10);
        sub_ = Make(2, 2);
        PMenuItem(menu_, 6)->submenu = UHandle(sub_);
    }
    MenuMsg Track(int32 n, int32 current, int32 keep = 0) {
        MenuMsg msg = Pointer(CentreOf(menu_, n), current, keep);
        MCallProc(menu_, &msg);
        return msg;
    }
    MenuHandle menu_ = nullptr, sub_ = nullptr;
};

// Resting on an item with a submenu opens nothing for 400 ms, nor under the
// keep flag (the opening itself makes a menu window: the tracking tests on
// the screen show it). The flags tell the tracker the item has a submenu.
TEST_F(PalMenuSubTest, SubMenuWaitsForTheDelay) {
    MenuMsg msg = Track(6, 0);
    EXPECT_EQ(msg.w[4], 6);
    EXPECT_EQ(msg.w[6], 1);
    EXPECT_EQ(msg.w[7], 1);
    EXPECT_EQ((*menu_)->currentItem, 6);
    gNow += 400;
    msg = Track(6, 6);
    EXPECT_EQ(msg.w[4], 6);
    gNow += 1000;
    msg = Track(6, 6, 1);
    EXPECT_EQ(msg.w[4], 6);
    EXPECT_EQ((*menu_)->openSubMenu, nullptr);

    // While a submenu is open its owner stays highlighted under the keep
    // flag, wherever the pointer is.
    (*menu_)->openSubMenu = sub_;
    msg = Track(1, 6, 1);
    EXPECT_EQ(msg.w[4], 6);
    (*menu_)->openSubMenu = nullptr;
    msg = Track(1, 6);
    EXPECT_EQ(msg.w[4], 1);
    EXPECT_EQ(msg.w[6], 0);
    EXPECT_EQ((*menu_)->currentItem, 1);
}

// A disabled item, or every item while all are disabled, opens nothing; the
// enabled word tells the tracker which.
TEST_F(PalMenuSubTest, DisabledItemsOpenNoSubMenu) {
    for (int32 allDisabled : {0, 1}) {
        SCOPED_TRACE(allDisabled);
        MSetAllDisabled(allDisabled);
        if (!allDisabled) MDisableItem(menu_, 6);
        MenuMsg msg = Track(6, 0);
        gNow += 1000;
        msg = Track(6, 6);
        EXPECT_EQ(msg.w[4], 6);
        EXPECT_EQ(msg.w[6], 0);
        EXPECT_EQ(msg.w[7], allDisabled ? 1 : 0);
        msg = Key(6, vkEnter);
        MCallProc(menu_, &msg);
        EXPECT_EQ(msg.w[3], 6);
        EXPECT_EQ(msg.w[6], 0);
        MEnableItem(menu_, 6);
    }
    EXPECT_EQ((*menu_)->openSubMenu, nullptr);
}

// A menu window without its X window (here, with no display, X never made
// one) is not drawn into: the key and pointer steps, the name line and the
// mouse up move the current item and draw nothing.
TEST_F(PalMenuTest, AWindowWithoutItsXWindowIsNotDrawnInto) {
    MenuHandle m = Make(4, 10);
    ASSERT_EQ(MAppendPItem(m, P("named").data(), Icon(), nullptr, nullptr, 0, nullptr, 0, 11), mgNoErr);
    MCalcSize(m);
    struct NoDisplay {
        Display *saved = gDisplay;
        NoDisplay() { gDisplay = nullptr; }
        ~NoDisplay() { gDisplay = saved; }
    } noDisplay;
    const Rect at{100, 100, 250, 300};
    ASSERT_NE(OpenMenu(m, &at), nullptr);
    ASSERT_EQ((*(*m)->window)->xWindow, 0u);
    DrawRecorder recorder;
    const std::string reports = AssertionsOf([&] {
        MenuMsg key = Key(0, vkDown);
        MCallProc(m, &key);
        EXPECT_EQ((*m)->currentItem, 1);
        MenuMsg track = Pointer(CentreOf(m, 6), 1);
        MCallProc(m, &track);
        EXPECT_EQ((*m)->currentItem, 6);
        MenuMsg move = MMakeMsg(weMouseMove);
        move.w[2] = WEventPointWord(CentreOf(m, 11).v, CentreOf(m, 11).h);
        MCallProc(m, &move);
        MenuMsg up = MMakeMsg(weMouseUp);
        MCallProc(m, &up);
        EXPECT_EQ((*m)->currentItem, 0);
    });
    EXPECT_EQ(reports, "");
    EXPECT_TRUE(recorder.Calls().empty());
    CloseMenu(m, nullptr);
}

// The items announced to the application window (-116) by the pointer
// step and the name line: an item that may be chosen, once when it becomes
// current and not again for the name under the pointer; under the
// ignore-disabled flag a disabled one as well.
std::vector<int32> gAnnounced;
int32 NoteAnnouncement(WEvent *event, intptr_t) {
    if (event->what == kMenuMsgItemHilited) gAnnounced.push_back(int32(event->global));
    return 0;
}

TEST_F(PalMenuTest, ItemsAreAnnouncedOnceWhenTheyMayBeChosen) {
    WindRec appRec{};
    appRec.proc = NoteAnnouncement;
    WindRec *appPtr = &appRec;
    const WindHandle savedApp = gAppWind;
    gAppWind = &appPtr;
    MenuHandle m = Make(4, 0);
    for (int32 n = 1; n <= 6; ++n)
        ASSERT_EQ(MAppendPItem(m, P("item " + std::to_string(n)).data(), Icon(), nullptr, nullptr, 0, nullptr, 0, n),
                  mgNoErr);
    MCalcSize(m);
    MDisableItem(m, 3);
    auto move = [&](int32 n) {
        MenuMsg msg = MMakeMsg(weMouseMove);
        msg.w[2] = WEventPointWord(CentreOf(m, n).v, CentreOf(m, n).h);
        MCallProc(m, &msg);
    };
    struct Case {
        int32 ignore;
        std::vector<int32> announced;
    } cases[] = {{0, {2, 4}}, {1, {2, 3, 4}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ignore);
        gIgnoreDisabledStatus = c.ignore;
        (*m)->currentItem = 0;
        gAnnounced.clear();
        MenuMsg track = Pointer(CentreOf(m, 2), 0);
        MCallProc(m, &track);  // item 2 becomes current
        move(2);               // its name: already announced
        move(3);               // a disabled item's name
        move(4);
        EXPECT_EQ(gAnnounced, c.announced);
    }
    gAppWind = savedApp;
}

// ---- Item messages ----

TEST_F(PalMenuTest, ItemMessages) {
    MenuHandle m = Make(3, 0);
    const PItemColors colours{0xFF0000, 0x00FF00, 0x000000, 0xFFFFFF};
    const Rect imageRect{0, 0, 16, 8};
    const char data[] = "user data";
    const ImageID first = Icon(), second = Icon();
    ASSERT_EQ(MAppendPItem(m, P("First").data(), first, &colours, &imageRect, kPItemRaised, data, 9, 11), mgNoErr);
    ASSERT_EQ(MAppendPItem(m, P("Second").data(), second, nullptr, nullptr, 0, nullptr, 0, 12), mgNoErr);
    EXPECT_TRUE(DEmptyRect(&(*m)->rect));

    const PItemRec *item = PMenuItem(m, 2);
    EXPECT_EQ(item->colors.fore, kPItemMenuColor);
    EXPECT_EQ(item->colors.back, kPItemMenuColor);
    EXPECT_EQ(item->colors.foreHint, gMenuColorsFGHint);
    EXPECT_EQ(item->colors.backHint, gMenuColorsBGHint);
    EXPECT_EQ(item->enabled, 1);
    EXPECT_EQ(item->submenu.get(), nullptr);

    uint8 name[256];
    MGetItemName(m, 1, name);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(name + 1), name[0]), "First");
    char buffer[32] = {};
    EXPECT_EQ(MGetItemData(m, 1, buffer, sizeof buffer), 12);  // stored padded to 4
    EXPECT_STREQ(buffer, "user data");
    MCheckItem(m, 2, 1);
    MenuItemInfo info;
    MGetItemInfo(m, 2, &info);
    EXPECT_EQ(info.marked, kPItemChecked);
    EXPECT_EQ(info.command, 12);
    MenuMsg get = MMakeMsg(kMenuMsgGetItem);
    get.w[2] = 2;
    MCallProc(m, &get);
    EXPECT_EQ(get.w[6], second);

    MenuMsg launch = MMakeMsg(kMenuMsgLaunchSubMenu);
    MCallProc(m, &launch);
    EXPECT_EQ(int16(launch.w[7]), 20);
    EXPECT_EQ(launch.w[8], 0);

    // Deleting the first item moves the second into its place.
    MDeleteItem(m, 1);
    EXPECT_EQ(MCountItems(m), 1);
    MGetItemName(m, 1, name);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(name + 1), name[0]), "Second");
    EXPECT_EQ(AZGetHandleSize(UHandle(m)), MKindDataOffset(m) + 4 + PItemSize(PMenuItem(m, 1)));

    // Emptying keeps the kind words.
    MEmptyMenu(m);
    EXPECT_EQ(MCountItems(m), 0);
    EXPECT_EQ(AZGetHandleSize(UHandle(m)), MKindDataOffset(m) + 4);
    EXPECT_EQ(PMenuKindOf(m)->columns, 3);
}

// An item's name and data, each rounded up to 4 bytes, are counted in an
// int16: the longest data that fits beside the name is kept whole and the
// items behind it are still found; one byte more (rounded to a whole word
// more) is refused as a broken invariant and leaves the menu unchanged.
TEST_F(PalMenuTest, DataUpToTheItemSizeLimit) {
    struct Case {
        std::string name;
        int32 longest;
    } cases[] = {{std::string(255, 'n'), 32508}, {"", 32760}, {"abc", 32760}, {"abcd", 32756}};
    std::vector<uint8> data(40000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8(i * 7);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.name.size()) + "-character name");
        MenuHandle m = Make(2, 1);
        ASSERT_EQ(MAppendPItem(m, P(c.name).data(), Icon(), nullptr, nullptr, 0, data.data(), c.longest, 2),
                  mgNoErr);
        ASSERT_EQ(MAppendPItem(m, nullptr, Icon(), nullptr, nullptr, 0, nullptr, 0, 3), mgNoErr);
        EXPECT_EQ(PItemDataSize(PMenuItem(m, 2)), c.longest);
        EXPECT_EQ(PMenuItem(m, 3)->command, 3);
        std::vector<uint8> back(size_t(c.longest));
        EXPECT_EQ(MGetItemData(m, 2, back.data(), c.longest), c.longest);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));

        const int32 size = AZGetHandleSize(UHandle(m));
        for (int32 length : {c.longest + 1, -1, INT16_MAX + 1, INT32_MAX}) {
            SCOPED_TRACE(length);
            EXPECT_TRUE(AssertsIn("palmenu", [&] {
                EXPECT_EQ(MAppendPItem(m, P(c.name).data(), 0, nullptr, nullptr, 0, data.data(), length, 4),
                          mgErrArg);
            }));
            EXPECT_EQ(MCountItems(m), 3);
            EXPECT_EQ(AZGetHandleSize(UHandle(m)), size);
        }
    }
}

// ---- Releasing icons ----

TEST_F(PalMenuTest, PurgeIcons) {
    MenuHandle m = Make(4, 2);
    ASSERT_EQ(MAppendPItem(m, P("no icon").data(), 0, nullptr, nullptr, 0, nullptr, 0, 0), mgNoErr);
    const ImageID first = PMenuItem(m, 1)->image;
    EXPECT_EQ(PMenuPurgeIcons(m), 256);
    EXPECT_EQ(PMenuItem(m, 1)->image, kPItemPurged);
    EXPECT_EQ(PMenuItem(m, 2)->image, kPItemPurged);
    EXPECT_EQ(PMenuItem(m, 3)->image, 0);
    EXPECT_FALSE(IIsImage(first));
    EXPECT_EQ(PMenuPurgeIcons(m), 0);
    EXPECT_EQ(PMenuPurgeIcons(nullptr), 0);
}

// A menu being drawn keeps its icons: a purge from within its drawing (as
// the drawing of an icon may run one when memory runs short) releases none.
int32 gPurgedWhileDrawing = -1;
MenuHandle gPurgeMenu;

TEST_F(PalMenuTest, PurgeWhileDrawingReleasesNothing) {
    MenuHandle m = Make(4, 2);
    gPurgeMenu = m;
    gPurgedWhileDrawing = -1;
    {
        DrawRecorder recorder;
        QBDrawable table = gQBRecordDrawable;
        table.procs.drawImage = [](ImageID, const Rect *, const Rect *, DColorBlock) {
            gPurgedWhileDrawing = PMenuPurgeIcons(gPurgeMenu);
        };
        QBDrawable *saved = gQBDrawable;
        gQBDrawable = &table;
        MenuMsg draw = MMakeMsg(kMenuMsgDraw);
        MCallProc(m, &draw);
        gQBDrawable = saved;
    }
    EXPECT_EQ(gPurgedWhileDrawing, 0);
    EXPECT_NE(PMenuItem(m, 1)->image, kPItemPurged);
    EXPECT_EQ(PMenuPurgeIcons(m), 256);
}

// Drawing an icon that was released and not put back is a broken invariant.
TEST_F(PalMenuTest, DrawingAReleasedIconIsReported) {
    MenuHandle m = Make(4, 1);
    PMenuPurgeIcons(m);
    ContinueAfterAssert keepGoing;
    DrawRecorder recorder;
    MenuMsg draw = MMakeMsg(kMenuMsgDraw);
    ::testing::internal::CaptureStderr();
    MCallProc(m, &draw);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("a released icon drawn"), std::string::npos);
    for (const DrawCall &call : recorder.Calls()) EXPECT_NE(call.op, kQBDDrawImage);
}

// ---- How many pictures a screen holds ----

int FakeHeight900(Display *, int) { return 900; }

TEST_F(PalMenuTest, MaxPictMenuItems) {
    const auto savedHeight = gXDoor.XDisplayHeight;
    const int16 savedFontHeight = gPalMenuFontHeight;
    gXDoor.XDisplayHeight = FakeHeight900;
    gPalMenuFontHeight = 14;
    struct Case {
        int32 columns, itemHeight, items;
    } cases[] = {
        {4, 20, 100},  // (900 - 14 - 9) / 35 = 25 rows
        {4, 32, 100},
        {4, 40, 80},   // 877 / 43 = 20 rows
        {1, 20, 25},
        {0, 20, 25},
        {4, 2000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns of height " + std::to_string(c.itemHeight));
        EXPECT_EQ(MMaxPictMenuItems(Point{10, 10}, c.columns, c.itemHeight), c.items);
    }
    gPalMenuFontHeight = savedFontHeight;
    gXDoor.XDisplayHeight = savedHeight;
}

}  // namespace
