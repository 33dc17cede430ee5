// Placing and scrolling list menus: where a menu opens for screens, anchors,
// item counts and initial items (a table), the fitting of pop-ups, scrolling
// an open menu window to an item (first visible item and the pixels of the
// rows), the pointer's 50 ms scroll step on a test clock, and the scroll bar
// tracked with XTEST on screen 0.
#include <string>
#include <vector>

#include "graphics/drawport.h"
#include "platform/mgconfig.h"
#include "platform/qberrors.h"
#include "windows/eventq.h"
#include "windows/keys.h"
#include "windows/listmenu.h"
#include "windows/listmenu_internal.h"
#include "windows/menu.h"
#include "windows/menutrack.h"
#include "windows/scrollbar.h"
#include "windows/windupdate.h"
#include "windows/wind.h"
#include "windows/windgeom.h"
#include "windows/wtrack.h"
#include "tests/platform/recttest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "tests/windows/trackclock.h"

namespace {

constexpr int32 kRow = 16;
constexpr DColor kBackground = 0xFFFFFF, kForeground = 0x000000, kHilite = 0x3366CC;

class ListMenuPlace : public TrackClockTest {
protected:
    void SetUp() override {
        TrackClockTest::SetUp();
        savedConfig_ = gMGConfigSettings;
        savedColours_ = gMGColorSettings;
        gMGConfigSettings.menuForeground = kForeground;
        gMGConfigSettings.menuBackground = kBackground;
        gMGConfigSettings.hotMenus = 0;
        gMGColorSettings.hiliteBackground = kHilite;
    }
    void TearDown() override {
        for (MenuHandle m : menus_) {
            CloseMenu(m, nullptr);
            MDispose(m);
        }
        gMGConfigSettings = savedConfig_;
        gMGColorSettings = savedColours_;
        TrackClockTest::TearDown();
    }

    // A list menu of count items named " " (no text pixels in the rows),
    // rows kRow high, 60 pixels wide at least.
    MenuHandle Make(int32 count, bool scrollBar) {
        MenuHandle m = nullptr;
        const uint8 title[] = {1, 'M'}, name[] = {1, ' '};
        EXPECT_EQ(MCreateLMenu(&m, title, 300), mgNoErr);
        if (!m) return nullptr;
        menus_.push_back(m);
        for (int32 i = 0; i < count; ++i) EXPECT_EQ(MInsertLItem(m, name, nullptr, 0, nullptr, 0, -1, i), 0);
        MSetHasScrollBar(m, scrollBar);
        MSetMinWidth(m, 60);
        (*m)->lineHeight = kRow - gMGSystemSizeSettings.menuRowSpacing;
        return m;
    }
    // Places the menu, opens its window at the rect with current as the
    // current item, and lets it draw.
    WindHandle Open(MenuHandle m, const Rect &screen, const Rect &anchor, int32 initial, int32 current = 0) {
        Rect r{};
        PrepScrollingListMenu(m, &anchor, 5, &screen, &r, initial);
        WindHandle w = OpenMenu(m, &r);
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        (*m)->currentItem = current;
        Settle();
        return w;
    }
    // The window's pixel at local (v, h).
    uint32_t At(WindHandle w, int v, int h) {
        return PixelAt((*w)->xWindow, h - (*w)->localRect.left, v - (*w)->localRect.top);
    }
    // A pixel of row r (from the top row) left of where arrows and names lie.
    uint32_t RowColour(WindHandle w, int32 r) { return At(w, r * kRow + 2, 2); }
    // A pixel near the base of an arrow row's triangle.
    uint32_t ArrowTip(WindHandle w, int32 r, bool up) { return At(w, r * kRow + (up ? 9 : 5), 19); }
    void Flush() {
        DFlush();
        XSync(gDisplay, False);
    }

    std::vector<MenuHandle> menus_;
    MGConfigSettings savedConfig_{};
    MGColorSettings savedColours_{};
};

// Where menus open: the returned rect's top and bottom, the first visible
// item and the visible count, for arrow and scroll-bar menus, anchors that
// are points or rects, pop-ups and submenus, with and without an initial
// item. Rows are 16 pixels; the screen is 600 high unless a case says.
TEST_F(ListMenuPlace, PlacementTable) {
    struct Case {
        const char *name;
        int32 count;
        bool scrollBar;
        Rect anchor;
        int32 placement, initial;
        int32 top, bottom, first, visible;
        Rect screen = Rect{0, 0, 600, 800};
    } cases[] = {
        // Arrow menus without an initial item.
        {"40 items at a point near the bottom move up to the top", 40, false, {550, 100, 550, 100}, 5, 0,
         0, 592, 1, 37},
        {"20 items at a point move up by what they lack", 20, false, {500, 100, 500, 100}, 5, 0, 280, 600, 1, 20},
        {"10 items that fit open over the anchor", 10, false, {100, 100, 116, 180}, 5, 0, 100, 260, 1, 10},
        {"a pop-up's rect with more than 5 rows below is cut there", 40, false, {400, 100, 416, 180}, 5, 0,
         400, 576, 1, 11},
        {"a pop-up's rect with 5 rows or fewer below opens above it", 40, false, {520, 100, 536, 180}, 5, 0,
         8, 520, 1, 32},
        {"a submenu's item rect near the bottom moves up", 40, false, {520, 100, 536, 180}, 8, 0, 0, 576, 1, 36},
        // Arrow menus with an initial item over the anchor.
        {"item 7 of 10 over a ring control", 10, false, {200, 100, 216, 180}, 5, 7, 104, 264, 1, 10},
        {"item 7 of 10 near the bottom: blank rows above item 1", 10, false, {560, 100, 576, 180}, 5, 7,
         432, 592, -1, 10},
        {"item 7 of 10 near the top: rows moved down under an up arrow", 10, false, {20, 100, 36, 180}, 5, 7,
         4, 164, 6, 10},
        {"item 7 of 10 at the very top opens below", 10, false, {0, 100, 10, 180}, 5, 7, 10, 170, 6, 10},
        {"item 7 of 10 at the very bottom opens above", 10, false, {590, 100, 600, 180}, 5, 7, 430, 590, -1, 10},
        {"item 30 of 60 on a low screen", 60, false, {300, 100, 316, 180}, 5, 30, 12, 588, 12, 36},
        {"one item with the anchor's row past the bottom still shows it", 1, false, {595, 100, 600, 180}, 5, 1,
         579, 595, 1, 1},
        {"the last of 3 items near the bottom shows above the anchor", 3, false, {585, 100, 600, 180}, 5, 3,
         537, 585, 1, 3},
        // Scroll-bar menus.
        {"100 items below an anchor near the top", 100, true, {20, 100, 36, 180}, 5, 0, 35, 600, 1, 35},
        {"100 items from item 98: the last rows", 100, true, {20, 100, 36, 180}, 5, 98, 35, 600, 66, 35},
        {"100 items near the bottom open above, cut at the top", 100, true, {560, 100, 576, 180}, 5, 0, 0, 559, 1,
         34},
        {"10 items that fit below", 10, true, {100, 100, 116, 180}, 5, 0, 115, 275, 1, 10},
        {"10 items that fit only above", 10, true, {500, 100, 516, 180}, 5, 0, 339, 499, 1, 10},
        // Degenerate screens and anchors stay on the screen.
        {"an anchor below the screen", 10, false, {900, 100, 916, 180}, 5, 0, 440, 600, 1, 10},
        {"a screen lower than one row", 5, false, {5, 100, 5, 100}, 5, 0, 0, 16, 1, 1, Rect{0, 0, 10, 800}},
        {"an empty menu", 0, false, {100, 100, 116, 180}, 5, 0, 100, 100, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuHandle m = Make(c.count, c.scrollBar);
        Rect r{};
        PrepScrollingListMenu(m, &c.anchor, c.placement, &c.screen, &r, c.initial);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.bottom, c.bottom);
        EXPECT_EQ((*m)->firstVisible, c.first);
        EXPECT_EQ((*m)->visibleCount, c.visible);
        // The menu rect stays at the origin with the returned rect's size.
        EXPECT_EQ((*m)->rect.top, 0);
        EXPECT_EQ((*m)->rect.bottom, r.bottom - r.top);
        EXPECT_EQ((*m)->rect.right - (*m)->rect.left, r.right - r.left);
        EXPECT_GE(r.left, c.screen.left);
        EXPECT_LE(r.right, c.screen.right);
    }
}

// A scroll-bar menu whose bar shows is wider by the bar's strip; one wider
// than the screen is cut to it with the bar inside.
TEST_F(ListMenuPlace, AScrollBarWidensTheMenuAndStaysOnANarrowScreen) {
    MenuHandle m = Make(100, true);
    MSetMinWidth(m, 0);
    MCalcSize(m);
    const int32 plain = (*m)->rect.right;
    const Rect anchor{20, 10, 36, 60};
    const Rect screen{0, 0, 600, 800};
    Rect r{};
    PrepScrollingListMenu(m, &anchor, 5, &screen, &r, 0);
    EXPECT_EQ(r.right - r.left, plain + gMGSystemSizeSettings.vScrollWidth);
    EXPECT_TRUE(MScrollBarVisible(m));
    const Rect narrow{0, 0, 600, int16(plain / 2)};
    PrepScrollingListMenu(m, &anchor, 5, &narrow, &r, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, narrow.right - 1);
    Rect bar;
    MGetScrollRect(m, &bar);
    EXPECT_LE(bar.right, r.right - r.left);
    // Every row fits: the bar stays visible, and a menu whose items all fit
    // shows none.
    MenuHandle few = Make(5, true);
    PrepScrollingListMenu(few, &anchor, 5, &screen, &r, 0);
    EXPECT_FALSE(MScrollBarVisible(few));
}

TEST_F(ListMenuPlace, PopUpFits) {
    const Rect screen{0, 0, 600, 800};
    struct Case {
        const char *name;
        bool hot;
        Rect in, lr, tb;
    } cases[] = {
        {"inside stays", false, {10, 100, 50, 300}, {10, 100, 50, 300}, {10, 100, 50, 300}},
        {"left of the screen moves right to the margin", false, {10, -20, 50, 80}, {10, 4, 50, 104},
         {10, -20, 50, 80}},
        {"past the right edge moves left to the margin", false, {10, 700, 50, 900}, {10, 596, 50, 796},
         {10, 700, 50, 900}},
        {"hot: past the right edge goes to the other side", true, {10, 700, 50, 900}, {10, 498, 50, 698},
         {10, 700, 50, 900}},
        {"hot: never past the screen's left edge", true, {10, 100, 50, 900}, {10, 0, 50, 800}, {10, 100, 50, 900}},
        {"hot: an anchor beyond the right edge still lands on the screen", true, {10, 1000, 50, 1100},
         {10, 696, 50, 796}, {10, 1000, 50, 1100}},
        {"3 pixels above the bottom moves up to 4", false, {500, 0, 597, 100}, {500, 4, 597, 104},
         {499, 0, 596, 100}},
        {"10 pixels above the bottom stays", false, {500, 0, 590, 100}, {500, 4, 590, 104}, {500, 0, 590, 100}},
        {"below the bottom moves up", false, {550, 0, 650, 100}, {550, 4, 650, 104}, {496, 0, 596, 100}},
        {"taller than the screen stops at its top", false, {100, 0, 800, 100}, {100, 4, 800, 104},
         {0, 0, 700, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gMGConfigSettings.hotMenus = c.hot;
        Rect r = c.in;
        PositionPopUpMenuLR(&r, &screen);
        EXPECT_EQ(std::vector<int>({r.top, r.left, r.bottom, r.right}),
                  std::vector<int>({c.lr.top, c.lr.left, c.lr.bottom, c.lr.right}));
        r = c.in;
        PositionPopUpMenuTB(0, &r, &screen);
        EXPECT_EQ(std::vector<int>({r.top, r.left, r.bottom, r.right}),
                  std::vector<int>({c.tb.top, c.tb.left, c.tb.bottom, c.tb.right}));
    }
}

// Scrolling to an item of a menu that is not open: first visible and the
// answers, for both styles.
TEST_F(ListMenuPlace, ScrollToItemTable) {
    const Rect screen{0, 0, 600, 800}, anchor{20, 100, 36, 180};
    MenuHandle bar = Make(100, true);
    Rect r{};
    PrepScrollingListMenu(bar, &anchor, 5, &screen, &r, 50);
    ASSERT_EQ((*bar)->firstVisible, 50);
    ASSERT_EQ((*bar)->visibleCount, 35);
    MenuHandle arrows = Make(30, false);
    const Rect point{100, 100, 100, 100}, small{40, 40, 240, 440};
    PrepScrollingListMenu(arrows, &point, 5, &small, &r, 0);
    ASSERT_EQ((*arrows)->visibleCount, 12);
    struct Case {
        const char *name;
        MenuHandle menu;
        int32 item, answer, first;
    } cases[] = {
        {"101 of 100 does nothing", bar, 101, 0, 50},
        {"-1 does nothing", bar, -1, 0, 50},
        {"a visible item stays", bar, 60, 0, 50},
        {"an item below becomes the last visible", bar, 90, 0, 56},
        {"an item above becomes the first visible", bar, 10, 0, 10},
        {"0 scrolls to the top", bar, 0, 0, 1},
        {"the last item", bar, 100, 0, 66},
        {"arrows: a visible item answers 1 at once", arrows, 5, 1, 1},
        {"arrows: the item under the down arrow lands above it", arrows, 12, 1, 2},
        {"arrows: an item far below", arrows, 20, 1, 10},
        {"arrows: the last item lands in the last row", arrows, 30, 1, 19},
        {"arrows: the item under the up arrow lands below it", arrows, 19, 1, 18},
        {"arrows: item 1 lands in the top row", arrows, 1, 1, 1},
        {"arrows: no such item", arrows, 31, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MScrollToItem(c.menu, c.item, 0), c.answer);
        EXPECT_EQ((*c.menu)->firstVisible, c.first);
    }
}

// A key that finds no item to move to in a scroll-bar menu with nothing
// highlighted (Up from outside the items) leaves the view where it is.
TEST_F(ListMenuPlace, AKeyOntoNoItemKeepsAScrollBarMenusView) {
    const Rect screen{0, 0, 600, 800}, anchor{20, 100, 36, 180};
    MenuHandle m = Make(100, true);
    Rect r{};
    PrepScrollingListMenu(m, &anchor, 5, &screen, &r, 50);
    ASSERT_EQ((*m)->firstVisible, 50);
    (*m)->currentItem = 0;
    MenuMsg key = MMakeMsg(kMenuMsgKey);
    key.w[7] = WEventVKeyWord(vkUp);
    MCallProc(m, &key);
    EXPECT_EQ(key.w[3], 0);
    EXPECT_EQ((*m)->currentItem, 0);
    EXPECT_EQ((*m)->firstVisible, 50);
}

// Counts the host table's fills of a given row in the highlight colour.
Rect gCountedRow;
int32 gRowPaints;
DColor gPenColour;
void (*gHostPaintRect)(const Rect *);
void (*gHostSelectNormPen)(DColor, DColor);
void CountRowPaints(const Rect *r) {
    if (r && DEqualRect(r, &gCountedRow) && gPenColour == kHilite) ++gRowPaints;
    gHostPaintRect(r);
}
void NotePen(DColor colour, DColor bwColour) {
    gPenColour = colour;
    gHostSelectNormPen(colour, bwColour);
}

// The arrow keys in an open arrow menu draw the new current row highlighted
// once, whether the menu scrolls to show it or not.
TEST_F(ListMenuPlace, AnArrowKeyDrawsTheNewCurrentRowOnce) {
    ASSERT_TRUE(OpenPixelReader());
    struct Case {
        const char *name;
        int32 from;
        int16 vkey;
        int32 to, first, row;
    } cases[] = {
        {"down within the view", 5, vkDown, 6, 1, 5},
        {"down onto the down arrow's row scrolls one row", 11, vkDown, 12, 2, 10},
        {"up onto the up arrow's row scrolls one row", 3, vkUp, 2, 1, 1},
        {"down from the last item wraps to the top", 30, vkDown, 1, 1, 0},
    };
    const Rect screen{40, 40, 240, 440}, point{100, 100, 100, 100};
    gHostPaintRect = gQBHostDrawableFuncTab.procs.paintRect;
    gHostSelectNormPen = gQBHostDrawableFuncTab.procs.selectNormPen;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuHandle m = Make(30, false);
        WindHandle w = Open(m, screen, point, 0);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ((*m)->visibleCount, 12);
        MScrollToItem(m, c.from, 0);
        (*m)->currentItem = c.from;
        LMenuDrawRows(m, 0, 11);
        gCountedRow = Rect{int16(c.row * kRow), (*m)->rect.left, int16((c.row + 1) * kRow), (*m)->rect.right};
        MenuMsg key = MMakeMsg(kMenuMsgKey);
        key.w[3] = c.from;
        key.w[7] = WEventVKeyWord(c.vkey);
        gRowPaints = 0;
        gQBHostDrawableFuncTab.procs.paintRect = CountRowPaints;
        gQBHostDrawableFuncTab.procs.selectNormPen = NotePen;
        MCallProc(m, &key);
        gQBHostDrawableFuncTab.procs.paintRect = gHostPaintRect;
        gQBHostDrawableFuncTab.procs.selectNormPen = gHostSelectNormPen;
        EXPECT_EQ(key.w[3], c.to);
        EXPECT_EQ((*m)->firstVisible, c.first);
        Rect row;
        LMenuRowRect(m, c.to, &row);
        EXPECT_EQ(row, gCountedRow);
        EXPECT_EQ(gRowPaints, 1);
        Flush();
        EXPECT_EQ(RowColour(w, c.row), kHilite);
        CloseMenu(m, nullptr);
    }
}

// An open arrow menu: the rows move with their pixels (the highlighted row
// with them), the arrows come and go, and the highlight is left to the
// caller.
TEST_F(ListMenuPlace, ScrollingAnOpenArrowMenuMovesItsRows) {
    ASSERT_TRUE(OpenPixelReader());
    MenuHandle m = Make(30, false);
    const Rect screen{40, 40, 240, 440}, point{100, 100, 100, 100};
    WindHandle w = Open(m, screen, point, 0, 8);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ((*m)->visibleCount, 12);
    EXPECT_EQ(RowColour(w, 7), kHilite);
    EXPECT_EQ(ArrowTip(w, 0, true), kBackground);
    EXPECT_EQ(ArrowTip(w, 11, false), kForeground);

    EXPECT_EQ(MScrollToItem(m, 13, 0), 1);
    Flush();
    EXPECT_EQ((*m)->firstVisible, 3);
    EXPECT_EQ(RowColour(w, 5), kHilite);  // item 8, two rows up
    EXPECT_EQ(RowColour(w, 7), kBackground);
    EXPECT_EQ(ArrowTip(w, 0, true), kForeground);
    EXPECT_EQ(ArrowTip(w, 11, false), kForeground);

    // To the end: the down arrow's row becomes item 30's.
    EXPECT_EQ(MScrollToItem(m, 30, 0), 1);
    Flush();
    EXPECT_EQ((*m)->firstVisible, 19);
    EXPECT_EQ(ArrowTip(w, 11, false), kBackground);
    EXPECT_EQ(ArrowTip(w, 0, true), kForeground);
    for (int32 r = 1; r < 12; ++r) EXPECT_EQ(RowColour(w, r), kBackground) << r;

    // Back to the top in one jump, every row drawn afresh.
    EXPECT_EQ(MScrollToItem(m, 1, 0), 1);
    Flush();
    EXPECT_EQ((*m)->firstVisible, 1);
    EXPECT_EQ(ArrowTip(w, 0, true), kBackground);
    EXPECT_EQ(RowColour(w, 7), kHilite);
}

// Blank rows above item 1 show no arrow; scrolling down turns them into
// item rows.
TEST_F(ListMenuPlace, BlankRowsAboveItemOne) {
    ASSERT_TRUE(OpenPixelReader());
    MenuHandle m = Make(10, false);
    const Rect screen{0, 0, 600, 800}, ring{560, 100, 576, 180};
    WindHandle w = Open(m, screen, ring, 7, 1);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ((*m)->firstVisible, -1);
    EXPECT_EQ(ArrowTip(w, 0, true), kBackground);
    EXPECT_EQ(RowColour(w, 0), kBackground);
    EXPECT_EQ(RowColour(w, 2), kHilite);  // item 1
    EXPECT_EQ(ArrowTip(w, 9, false), kForeground);
    EXPECT_EQ(MScrollToItem(m, 9, 0), 1);
    Flush();
    EXPECT_EQ((*m)->firstVisible, 1);
    EXPECT_EQ(RowColour(w, 0), kHilite);
    EXPECT_EQ(ArrowTip(w, 9, false), kBackground);
}

// An open scroll-bar menu: the highlight moves to the item and the bar
// follows the view.
TEST_F(ListMenuPlace, ScrollingAnOpenScrollBarMenu) {
    ASSERT_TRUE(OpenPixelReader());
    MenuHandle m = Make(30, true);
    const Rect screen{40, 40, 240, 440}, anchor{100, 100, 116, 160};
    WindHandle w = Open(m, screen, anchor, 0, 3);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ((*m)->visibleCount, 7);
    Rect bar;
    MGetScrollRect(m, &bar);
    auto barPixels = [&] {
        return Pixels((*w)->xWindow, bar.left - (*w)->localRect.left, bar.top - (*w)->localRect.top,
                      unsigned(bar.right - bar.left), unsigned(bar.bottom - bar.top));
    };
    const std::vector<uint32_t> before = barPixels();
    EXPECT_EQ(RowColour(w, 2), kHilite);
    EXPECT_EQ(MScrollToItem(m, 10, 1), 0);
    Flush();
    EXPECT_EQ((*m)->firstVisible, 4);
    EXPECT_EQ((*m)->currentItem, 10);
    EXPECT_EQ(RowColour(w, 6), kHilite);
    EXPECT_EQ(RowColour(w, 2), kBackground);
    EXPECT_NE(barPixels(), before);
    // Within the view only the highlight moves.
    EXPECT_EQ(MScrollToItem(m, 5, 1), 0);
    Flush();
    EXPECT_EQ((*m)->firstVisible, 4);
    EXPECT_EQ(RowColour(w, 1), kHilite);
    EXPECT_EQ(RowColour(w, 6), kBackground);
}

// A submenu of a long scrolled menu opens beside its item's row as shown,
// also where the row counted from item 1 lies beyond the coordinates' range
// (the Right key opens it at once); a scroll bar's menu has it open beside
// the bar.
TEST_F(ListMenuPlace, ASubmenuOpensBesideItsRowInALongScrolledMenu) {
    const Rect screen{0, 0, 600, 800}, anchor{300, 100, 316, 180};
    constexpr int32 kItem = 2500;
    ASSERT_GT((kItem - 1) * kRow, INT16_MAX);
    for (bool scrollBar : {false, true}) {
        SCOPED_TRACE(scrollBar ? "scroll bar" : "arrow rows");
        MenuHandle m = Make(3000, scrollBar);
        MenuHandle sub = Make(3, false);
        MAppendLSubMenu(m, kItem, sub);
        WindHandle w = Open(m, screen, anchor, kItem, kItem);
        ASSERT_NE(w, nullptr);
        const int32 first = (*m)->firstVisible;
        ASSERT_GT(first, 1);
        ASSERT_LT(kItem, first + (*m)->visibleCount);
        MenuMsg key = MMakeMsg(kMenuMsgKey);
        key.w[3] = kItem;
        key.w[7] = WEventVKeyWord(vkRight);
        MCallProc(m, &key);
        ASSERT_EQ(key.w[3], kMenuTrackIntoSubMenu);
        ASSERT_EQ((*m)->openSubMenu, sub);
        Rect row{int16((kItem - first) * kRow), (*m)->rect.left, int16((kItem + 1 - first) * kRow),
                 (*m)->rect.right};
        WLocalToGlobalRect(w, &row);
        EXPECT_EQ((*sub)->parentItemRect, row);
        CloseMenu(m, nullptr);
    }
}

// Message 22 on the down arrow: one row every time more than 50 ms have
// passed, until the last item shows and the arrow row is an item's.
TEST_F(ListMenuPlace, RestingOnTheDownArrowScrollsEvery50ms) {
    MenuHandle m = Make(30, false);
    const Rect screen{40, 40, 240, 440}, point{100, 100, 100, 100};
    WindHandle w = Open(m, screen, point, 0);
    ASSERT_NE(w, nullptr);
    UseTestClock(0, 0);
    auto pointer = [&](int32 current) {
        MenuMsg msg = MMakeMsg(kMenuMsgTrack);
        msg.w[1] = intptr_t(w);
        msg.w[2] = msg.w[3] = WEventPointWord(int16(11 * kRow + 4), 4);
        msg.w[4] = current;
        MCallProc(m, &msg);
        return int32(msg.w[4]);
    };
    EXPECT_EQ(pointer(0), kMenuTrackScrollDown);  // entering: the time is noted
    gClock += 50;
    EXPECT_EQ(pointer(kMenuTrackScrollDown), kMenuTrackScrollDown);
    EXPECT_EQ((*m)->firstVisible, 1);
    int32 steps = 0, answer = kMenuTrackScrollDown;
    while (answer == kMenuTrackScrollDown && steps < 40) {
        gClock += 51;
        answer = pointer(answer);
        ++steps;
        EXPECT_EQ((*m)->firstVisible, std::min(steps + 1, 19));
    }
    EXPECT_EQ(steps, 19);  // 18 steps, then the row holds item 30
    EXPECT_EQ(answer, 30);
}

// Beyond a scroll-bar menu's edge the step grows with the distance: 1 + 2 x
// distance / line height items.
TEST_F(ListMenuPlace, BeyondAScrollBarMenuTheStepGrowsWithTheDistance) {
    UseTestClock(0, 0);
    const Rect screen{0, 0, 600, 800}, anchor{20, 100, 36, 180};
    struct Case {
        int16 distance;
        bool down;
        int32 from, to;
    } cases[] = {
        {0, true, 1, 2}, {8, true, 1, 3}, {40, true, 1, 7}, {400, true, 1, 52},
        {1, false, 50, 49}, {16, false, 50, 47}, {400, false, 50, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + (c.down ? " below" : " above"));
        MenuHandle m = Make(100, true);
        Rect r{};
        PrepScrollingListMenu(m, &anchor, 5, &screen, &r, c.from);
        const int16 v = c.down ? int16((*m)->rect.bottom + c.distance) : int16((*m)->rect.top - c.distance);
        MenuMsg msg = MMakeMsg(kMenuMsgTrack);
        msg.w[2] = msg.w[3] = WEventPointWord(v, 20);
        MCallProc(m, &msg);
        const int32 zone = int32(msg.w[4]);
        ASSERT_EQ(zone, c.down ? kMenuTrackScrollDown : kMenuTrackScrollUp);
        gClock += 51;
        msg.w[4] = zone;
        MCallProc(m, &msg);
        EXPECT_EQ((*m)->firstVisible, c.to);
    }
}

// The scroll bar tracked under the mouse: the thumb dragged past the bar's
// end shows the last rows; an arrow held down scrolls at the "trackTimeout"
// interval until the button is released.
class MenuScrollBarTrack : public ListMenuPlace {
public:
    void Release() { ReleaseButton(1); }
};

// A background slice that moves the test clock on and releases the button
// once the held menu shows row 5 at its top.
MenuHandle gHeldMenu;
MenuScrollBarTrack *gHeldTest;
bool gReleased;
int32 ReleaseAtRow5(int32) {
    gClock += 10;
    if (!gReleased && (*gHeldMenu)->firstVisible >= 5) {
        gReleased = true;
        gHeldTest->Release();
    }
    return 2;
}

TEST_F(MenuScrollBarTrack, TheThumbDraggedPastTheEndShowsTheLastRows) {
    ASSERT_TRUE(OpenPixelReader());
    MenuHandle m = Make(30, true);
    const Rect screen{40, 40, 240, 440}, anchor{100, 100, 116, 160};
    WindHandle w = Open(m, screen, anchor, 0, 25);
    ASSERT_NE(w, nullptr);
    Rect bar;
    MGetScrollRect(m, &bar);
    const int32 center = (bar.left + bar.right) / 2;
    // The thumb lies at the top of the shaft, below the up arrow.
    const Point press{int16(bar.top + (bar.right - bar.left) + 3), int16(center)};
    MovePointerTo(w, press.v, press.h);
    PressButton(1);
    Settle();
    MovePointerTo(w, bar.bottom + 40, center);
    ReleaseButton(1);
    WStartTrack();
    DoMenuScrollBarTrack(m, &bar, press, weMouseDown);
    EXPECT_EQ(gTrackLevel, 1);  // the tracker's loop goes on
    WEndTrack();
    Flush();
    EXPECT_EQ((*m)->firstVisible, 24);
    EXPECT_EQ(RowColour(w, 1), kHilite);  // item 25, drawn at once
}

TEST_F(MenuScrollBarTrack, AHeldArrowScrollsUntilReleased) {
    ASSERT_TRUE(OpenPixelReader());
    MenuHandle m = Make(30, true);
    const Rect screen{40, 40, 240, 440}, anchor{100, 100, 116, 160};
    WindHandle w = Open(m, screen, anchor, 0);
    ASSERT_NE(w, nullptr);
    Rect bar;
    MGetScrollRect(m, &bar);
    const Point press{int16(bar.bottom - 3), int16((bar.left + bar.right) / 2)};
    MovePointerTo(w, press.v, press.h);
    PressButton(1);
    Settle();
    gMGConfigSettings.trackTimeout = 50;
    UseTestClock(10, 2);
    gHeldMenu = m;
    gHeldTest = this;
    gReleased = false;
    WSetMainLoopHooks(WMainLoopHooks{ReleaseAtRow5, Ask, nullptr});
    const uint32 start = gClock.load();
    WStartTrack();
    DoMenuScrollBarTrack(m, &bar, press, weMouseDown);
    WEndTrack();
    EXPECT_TRUE(gReleased);
    // The press and then one row per time-out: four rows take at least
    // three time-outs.
    EXPECT_GE((*m)->firstVisible, 5);
    EXPECT_LE((*m)->firstVisible, 6);
    EXPECT_GT(gClock.load() - start, 150u);
}

// Nothing to track when every item shows.
TEST_F(ListMenuPlace, ABarWithEveryItemVisibleIsNotTracked) {
    MenuHandle m = Make(5, true);
    const Rect screen{0, 0, 600, 800}, anchor{100, 100, 116, 160};
    WindHandle w = Open(m, screen, anchor, 0);
    ASSERT_NE(w, nullptr);
    Rect bar;
    MGetScrollRect(m, &bar);
    WStartTrack();
    DoMenuScrollBarTrack(m, &bar, Point{int16(bar.bottom - 3), int16(bar.left + 3)}, weMouseDown);
    WEndTrack();
    EXPECT_EQ((*m)->firstVisible, 1);
}

}  // namespace
