// Open menus as windows on screen 0, without a pointer script: the chain of
// open submenus and where a point lies in it, where submenus open beside
// their items (to the right, to the left near the right edge, from a bar
// below or above the title, kept on the screen), opening and closing menu
// windows, and clicks handed through to a document window.
#include "windows/menutrack.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/mgconfig.h"
#include "windows/eventq.h"
#include "windows/listmenu.h"
#include "windows/menutrack_internal.h"
#include "windows/windgeom.h"
#include "windows/wind.h"
#include "windows/wstartup.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/menutracktest.h"

namespace {

// Adds to MenuTrackTest a way to open menu windows directly, with no tracking loop running.
// OpenMenu gives a menu its window but does not link it into a chain; tests that open submenus
// with OpenAt set openSubMenu and parentItemRect themselves, while MLaunchSubMenu does both.
class MenuWindowTest : public MenuTrackTest {
protected:
    // Custom menus are closed before they are disposed, so no window is left whose refcon still
    // names a disposed menu. This runs ahead of the base class's own teardown.
    void TearDown() override {
        for (MenuHandle m : custom_) {
            CloseMenu(m, nullptr);
            MDispose(m);
        }
        MenuTrackTest::TearDown();
    }
    // A custom menu whose procedure answers the submenu offset message with
    // offset (palette menus answer 20).
    MenuHandle OffsetMenu(int16 offset) {
        // The offset is one static shared by the menus made here, because the menu procedure is a
        // plain function with no data of its own. A later call changes the answer of earlier menus
        // too, so two offsets cannot be in use at once.
        sOffset = offset;
        MenuHandle m = nullptr;
        EXPECT_EQ(MCreateCustomMenu(&m, reinterpret_cast<ConstPStr>("\1P"), 900, OffsetProc, 0), mgNoErr);
        custom_.push_back(m);
        return m;
    }
    // Opens the menu with its window's content at the global top-left.
    WindHandle OpenAt(MenuHandle m, int16 top, int16 left) {
        // The size has to be settled before rect is read, since the opening rect takes its height
        // and width from it. Opening at 100, 100 puts the window's own bounds at 101, 101.
        MEnsureSize(m);
        const Rect size = (*m)->rect;
        const Rect r{top, left, int16(top + RectHeight(&size)), int16(left + RectWidth(&size))};
        return OpenMenu(m, &r);
    }
    static std::vector<WindHandle> Windows() { return MenuWindows(); }

private:
    static inline int16 sOffset = 0;
    // The answer travels back in the message words, not in the return value, which is 0 for
    // whatever message comes. Word 7 moves the submenu down: with 20, an item whose top is 200
    // gets its submenu at 220. Other messages are left untouched.
    static int32 OffsetProc(MenuMsg *msg, MenuHandle) {
        if (msg->w[0] == kMenuMsgLaunchSubMenu) {
            msg->w[7] = sOffset;
            msg->w[8] = 0;
        }
        return 0;
    }
    // Menus made by OffsetMenu, owned by the fixture and disposed in TearDown; a test must not
    // dispose them itself.
    std::vector<MenuHandle> custom_;
};

TEST_F(MenuWindowTest, OpeningMakesAMenuWindowOnePixelInAndClosingTakesTheChainAway) {
    MenuHandle sub = MakeMenu(2, 3);
    MenuHandle root = MakeMenu(1, 5, {}, {{2, sub}});
    (*root)->currentItem = 4;
    (*root)->currentSelectable = 1;
    const Rect r{100, 200, int16(100 + RectHeight(&(*root)->rect)), int16(200 + RectWidth(&(*root)->rect))};
    WindHandle w = OpenMenu(root, &r);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ((*w)->style, kWStyleMenu);
    // The refcon is the way back from a window to its menu, so it must hold the handle for as long
    // as the window exists.
    EXPECT_EQ(WGetRefCon(w), intptr_t(root));
    EXPECT_TRUE(WIsVisible(w));
    Rect bounds{};
    WGetBounds(w, &bounds);
    // The rect passed in starts at 100, 200 and the window at 101, 201. The size stays the same,
    // so the bottom and right edges move by one pixel as well.
    EXPECT_EQ(bounds.top, 101);
    EXPECT_EQ(bounds.left, 201);
    EXPECT_EQ(RectHeight(&bounds), RectHeight(&r));
    EXPECT_EQ(RectWidth(&bounds), RectWidth(&r));
    EXPECT_EQ((*root)->window, w);
    EXPECT_EQ(gWM.openMenu, intptr_t(w));
    // Both fields were set to non-zero values before opening, so the zeros here show that OpenMenu
    // resets the selection a previous use may have left.
    EXPECT_EQ((*root)->currentItem, 0);
    EXPECT_EQ((*root)->currentSelectable, 0);

    // The window's draw event reaches the menu's procedure: the menu shows.
    EXPECT_TRUE(Serve(IsOpen(root)));

    WindHandle sw = OpenAt(sub, 150, 400);
    ASSERT_NE(sw, nullptr);
    (*root)->openSubMenu = sub;
    (*sub)->parentItemRect = Rect{120, 201, 140, 300};
    EXPECT_EQ(Windows().size(), 2u);

    // Closing the submenu alone leaves the parent's window as the open one.
    CloseMenu(sub, root);
    (*root)->openSubMenu = nullptr;
    EXPECT_EQ((*sub)->window, nullptr);
    // The second argument of CloseMenu is the parent whose window becomes the open one again. With
    // a null parent, as in the closing of the root below, gWM.openMenu ends up 0.
    EXPECT_EQ(gWM.openMenu, intptr_t(w));
    // PtInMenus counts a point in parentItemRect as belonging to the submenu, so a closed menu
    // must not keep the old rect.
    EXPECT_TRUE(DEmptyRect(&(*sub)->parentItemRect));

    // Closing the root takes its open submenu along.
    OpenAt(sub, 150, 400);
    (*root)->openSubMenu = sub;
    CloseMenu(root, nullptr);
    EXPECT_EQ((*root)->window, nullptr);
    EXPECT_EQ((*sub)->window, nullptr);
    // Here CloseMenu clears the link itself while walking down from the root. When the submenu
    // alone was closed above, the test had to clear the parent's link by hand.
    EXPECT_EQ((*root)->openSubMenu, nullptr);
    EXPECT_EQ(gWM.openMenu, 0);
    EXPECT_TRUE(Windows().empty());
    EXPECT_TRUE(NothingLeftOpen());
}

// An empty rect is how a menu says that its size must be worked out again. The menu has 5 rows:
// with visibleCount 5 the rect survives closing, with 3 it is emptied, so that a height cut for
// one position is not reused for the next. The count is set by hand after opening to stand for a
// menu cut by the screen.
TEST_F(MenuWindowTest, ClosingMakesTheSizeStaleOnlyWhenRowsWereCut) {
    struct Case {
        const char *what;
        int32 visible;
        bool stale;
    } cases[] = {
        {"every row shown", 5, false},
        {"rows cut to the screen", 3, true},
    };
    for (const Case &c : cases) {
        MenuHandle m = MakeMenu(10, 5);
        OpenAt(m, 100, 100);
        (*m)->visibleCount = c.visible;
        CloseMenu(m, nullptr);
        EXPECT_EQ(DEmptyRect(&(*m)->rect), c.stale) << c.what;
    }
}

// The windows are placed by hand and linked through openSubMenu, the path PtInMenus follows
// downwards from the menu it is given. It does not look upwards: a point in root asked from sub
// gives null.
TEST_F(MenuWindowTest, APointIsInTheDeepestMenuOfTheChainEdgesIncluded) {
    MenuHandle deep = MakeMenu(3, 2);
    MenuHandle sub = MakeMenu(2, 3, {}, {{1, deep}});
    MenuHandle root = MakeMenu(1, 5, {}, {{2, sub}});
    ASSERT_NE(OpenAt(root, 100, 100), nullptr);
    ASSERT_NE(OpenAt(sub, 300, 500), nullptr);
    ASSERT_NE(OpenAt(deep, 600, 800), nullptr);
    (*root)->openSubMenu = sub;
    (*sub)->openSubMenu = deep;
    // These rects are taken while the windows are open, because the checks at the end ask about
    // the same pixels after closing.
    const Rect rr = MenuRect(root), sr = MenuRect(sub), dr = MenuRect(deep);
    ASSERT_EQ(rr.top, 101);
    ASSERT_EQ(rr.left, 101);
    // The item of root that opened sub: inside root's rows.
    const int16 itemRight = int16(rr.left + 20);
    (*sub)->parentItemRect = Rect{120, rr.left, 140, itemRight};
    // Points are written vertical first. With the parent item at rows 120 to 140, the point at
    // 130, ten pixels in from root's left, lies in root's window too, yet belongs to sub, the
    // deeper menu. Right and bottom edges count as inside, so the first column outside root is
    // rr.right + 1.
    struct Case {
        const char *what;
        Point pt;
        MenuHandle from, expected;
    } cases[] = {
        {"root's top-left corner", {rr.top, rr.left}, root, root},
        {"root's bottom-right corner", {rr.bottom, rr.right}, root, root},
        {"a pixel right of root", {rr.top, int16(rr.right + 1)}, root, nullptr},
        {"a pixel above root", {int16(rr.top - 1), rr.left}, root, nullptr},
        {"the parent item of sub", {130, int16(rr.left + 10)}, root, sub},
        {"the parent item's bottom-right corner", {140, itemRight}, root, sub},
        {"root beside the parent item", {130, int16(itemRight + 1)}, root, root},
        {"sub's bottom edge", {sr.bottom, int16(sr.left + 3)}, root, sub},
        {"deep's top-left corner", {dr.top, dr.left}, root, deep},
        {"deep, asked from sub", {int16(dr.top + 2), int16(dr.left + 2)}, sub, deep},
        {"root, asked from sub", {int16(rr.top + 2), int16(rr.left + 2)}, sub, nullptr},
        {"nowhere", {900, 20}, root, nullptr},
        {"no menu", {int16(rr.top + 2), int16(rr.left + 2)}, nullptr, nullptr},
    };
    for (const Case &c : cases) EXPECT_EQ(PtInMenus(c.pt, c.from), c.expected) << c.what;
    // The deepest open submenu is the one the tracker reads where the open
    // submenu lies from, also once the one below it is closed.
    EXPECT_EQ(MDeepestSubMenu(root), deep);
    (*sub)->openSubMenu = nullptr;
    CloseMenu(deep, sub);
    EXPECT_EQ(MDeepestSubMenu(root), sub);
    // A menu with nothing open below it gives null, not itself.
    EXPECT_EQ(MDeepestSubMenu(sub), nullptr);
    // A closed menu is found by none of its old pixels.
    (*root)->openSubMenu = nullptr;
    CloseMenu(sub, root);
    EXPECT_EQ(MDeepestSubMenu(root), nullptr);
    EXPECT_EQ(PtInMenus(Point{int16(sr.top + 2), int16(sr.left + 2)}, root), nullptr);
    // The same point gave sub while sub was open; with the link gone it belongs to root again.
    EXPECT_EQ(PtInMenus(Point{130, int16(rr.left + 10)}, root), root);
}

TEST_F(MenuWindowTest, SubmenusOpenBesideTheirItemAndStayOnTheScreen) {
    Rect screen{};
    WGetScreenRect(Point{0, 0}, &screen);
    // The item rects in the table are literal numbers chosen against these edges, such as 1270,
    // 1279 and 1024, so another screen size would make the cases meaningless.
    ASSERT_EQ(screen.right, 1280);
    ASSERT_EQ(screen.bottom, 1024);
    // Where the submenu's window content should lie, from its size.
    enum Expect { kRight, kLeft, kBelow, kAbove, kClampRight, kClampLeft, kClampTop, kClampBottom };
    // Item rects are global, in the order top, left, bottom, right. The submenu's expected place
    // is given as a kind instead of numbers, because its width and height are known only once the
    // menu has been measured.
    struct Case {
        const char *what;
        Rect item;
        int32 fromBar;
        bool parentLeftward;
        int16 offset;  // the parent's answer to the offset message
        Expect where;
        bool leftward;
    } cases[] = {
        {"rightward, overlapping the item by 5", {200, 100, 220, 300}, 0, false, 0, kRight, false},
        {"palette parent: 20 below the item's top", {200, 100, 220, 300}, 0, false, 20, kRight, false},
        {"leftward near the right edge", {200, 1080, 220, 1270}, 0, false, 0, kLeft, true},
        {"kept leftward for a leftward parent", {200, 600, 220, 800}, 0, true, 0, kLeft, true},
        {"leftward parent, no room on the left", {200, 10, 220, 30}, 0, true, 0, kRight, false},
        {"near the bottom: moved up to 4 above it", {1010, 100, 1024, 300}, 0, false, 0, kClampBottom, false},
        {"at the top: kept 4 below it", {0, 100, 2, 300}, 0, false, 0, kClampTop, false},
        {"from a bar: below the title", {20, 50, 40, 120}, 1, false, 0, kBelow, false},
        {"from a bar near the bottom: above the title", {1000, 50, 1020, 120}, 1, false, 0, kAbove, false},
        {"from a bar at the right edge: 4 left of it", {20, 1250, 40, 1279}, 1, false, 0, kClampRight, false},
        {"from a bar at the left edge: 4 right of it", {20, 0, 40, 60}, 1, false, 0, kClampLeft, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A list menu serves the cases without an offset, and the custom menu is needed just for
        // the one that answers 20.
        MenuHandle parent = c.offset ? OffsetMenu(c.offset) : MakeMenu(1, 3);
        MenuHandle sub = MakeMenu(2, 4);
        (*parent)->opensLeftward = c.parentLeftward ? 1 : 0;
        // The parent is never opened in this test: placement works from the item's global rect,
        // the parent's direction and its offset answer. The returned value is the left edge of the
        // placed rect, one pixel left of the window's bounds.
        const int32 left = MLaunchSubMenu(parent, &c.item, sub, c.fromBar);
        ASSERT_NE((*sub)->window, nullptr);
        const int32 width = RectWidth(&(*sub)->rect), height = RectHeight(&(*sub)->rect);
        int32 top = 0, want = 0;
        // For an item from 100 to 300 the rightward submenu starts at 295; for one starting at
        // 1080 the leftward submenu ends at 1085, again 5 pixels over the item. The clamped cases
        // keep 4 pixels free, so the right edge is at most 1276 and the bottom at most 1020. The
        // offset is added in kRight alone, as the other cases have offset 0.
        switch (c.where) {
            case kRight: want = c.item.right - 5; top = c.item.top + c.offset; break;
            case kLeft: want = c.item.left - width + 5; top = c.item.top; break;
            case kBelow: want = c.item.left; top = c.item.bottom; break;
            case kAbove: want = c.item.left; top = c.item.top - height; break;
            case kClampRight: want = screen.right - 4 - width; top = c.item.bottom; break;
            case kClampLeft: want = 4; top = c.item.bottom; break;
            case kClampTop: want = c.item.right - 5; top = 4; break;
            case kClampBottom: want = c.item.right - 5; top = screen.bottom - 4 - height; break;
        }
        EXPECT_EQ(left, want);
        const Rect placed{int16(top), int16(want), int16(top + height), int16(want + width)};
        const Rect opened = MOpenedRect(sub);
        EXPECT_TRUE(DEqualRect(&opened, &placed));
        Rect bounds{};
        WGetBounds((*sub)->window, &bounds);
        EXPECT_EQ(bounds.top, top + 1);
        EXPECT_EQ(bounds.left, want + 1);
        // The direction is stored in the submenu, where the next level reads it as its parent's. A
        // chain thus goes on leftward even where the right side has room, until the left side has
        // none and the flag falls back to 0.
        EXPECT_EQ((*sub)->opensLeftward != 0, c.leftward);
        EXPECT_EQ((*parent)->openSubMenu, sub);
        EXPECT_EQ(gMTrack.lastSubMenu, sub);
        EXPECT_TRUE(DEqualRect(&(*sub)->parentItemRect, &c.item));
        EXPECT_EQ(gWM.openMenu, intptr_t((*sub)->window));
        (*parent)->openSubMenu = nullptr;
        CloseMenu(sub, parent);
    }
}

TEST_F(MenuWindowTest, RestingOnAnItemOpensItsSubmenuBesideItsRowAfterMoreThan400Ms) {
    struct Case {
        const char *what;
        int32 first, visible, item;  // the rows shown, and the item with the submenu
    } cases[] = {
        {"every row shown", 1, 8, 2},
        {"scrolled down by two rows", 3, 4, 5},
    };
    // In the scrolled case the rows shown are 3 to 6, so item 5 is the third row in the window.
    // Its submenu must line up with that shown row and not with the item's place in the whole
    // list.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MenuHandle sub = MakeMenu(2, 3);
        MenuHandle root = MakeMenu(1, 8, {}, {{c.item, sub}});
        // Measuring comes before the fields are changed, since the height is then cut to the
        // visible rows: 4 row heights instead of 8 in the scrolled case.
        MEnsureSize(root);
        (*root)->firstVisible = c.first;
        (*root)->visibleCount = c.visible;
        Rect r = (*root)->rect;
        r.bottom = int16(c.visible * LMenuRowHeight(root));
        (*root)->rect = r;
        DOffsetRect(&r, 100, 100);
        ASSERT_NE(OpenMenu(root, &r), nullptr);
        UseTestClock(0, 0);
        const Point on = ItemPoint(root, c.item);
        // Sends one track message to the menu's window, as if the pointer were at rest on the
        // item, and returns what the menu makes of it. The point goes in twice, window-local and
        // global. Word 4 is both question and answer: the current item goes in, and the new item
        // or kMenuTrackIntoSubMenu comes out.
        auto rest = [&](int32 current) {
            WEvent msg{};
            msg.what = kMenuMsgTrack;
            msg.window = intptr_t((*root)->window);
            Point local = on;
            WGlobalToLocal((*root)->window, &local);
            msg.where = WEventPointWord(local.v, local.h);
            msg.global = WEventPointWord(on.v, on.h);
            WEventWord(msg, 4) = current;
            WEventWord(msg, 7) = 1;
            WSendEvent(&msg);
            return int32(WEventWord(msg, 4));
        };
        // The first message has no current item, so it makes this item current and the resting
        // time counts from here.
        EXPECT_EQ(rest(0), c.item);
        // At exactly 400 the submenu stays closed; the one further tick below opens it. The limit
        // is therefore "more than", not "at least".
        gClock += 400;
        EXPECT_EQ(rest(c.item), c.item);
        EXPECT_EQ((*root)->openSubMenu, nullptr);
        gClock += 1;
        EXPECT_EQ(rest(c.item), kMenuTrackIntoSubMenu);
        EXPECT_EQ((*root)->openSubMenu, sub);
        EXPECT_EQ(gMTrack.lastSubMenu, sub);
        ASSERT_NE((*sub)->window, nullptr);
        // Beside the row shown, overlapping it by 5 pixels.
        const Rect row = ItemRect(root, c.item);
        EXPECT_TRUE(DEqualRect(&(*sub)->parentItemRect, &row));
        // The placed rect begins 5 pixels inside the row's right edge, and the window lies one
        // pixel further in, hence the two corrections.
        EXPECT_EQ(MenuRect(sub).left, row.right - 5 + 1);
        EXPECT_EQ(MenuRect(sub).top, row.top + 1);
        CloseMenu(root, nullptr);
        EXPECT_TRUE(NothingLeftOpen());
    }
}

TEST_F(MenuWindowTest, ASecondSubmenuReplacesTheFirstAndAnOpenMenuNeverOpensTwice) {
    MenuHandle a = MakeMenu(2, 3);
    MenuHandle b = MakeMenu(3, 3);
    MenuHandle root = MakeMenu(1, 4, {}, {{1, a}, {2, b}});
    ASSERT_NE(OpenAt(root, 100, 100), nullptr);
    const Rect item{120, 101, 140, 180};
    MLaunchSubMenu(root, &item, a, 0);
    ASSERT_NE((*a)->window, nullptr);
    // Launching b finds a in root's openSubMenu and closes it first, so the count of windows stays
    // at two: root and b.
    MLaunchSubMenu(root, &item, b, 0);
    EXPECT_EQ((*a)->window, nullptr);
    EXPECT_EQ((*root)->openSubMenu, b);
    EXPECT_EQ(Windows().size(), 2u);
    // A menu among its own submenus: the open one is not opened again, so
    // the chain cannot loop.
    MLaunchSubMenu(b, &item, root, 0);
    // The refused launch leaves b without a link and sets lastSubMenu to null, so the caller can
    // tell that nothing was opened.
    EXPECT_EQ((*b)->openSubMenu, nullptr);
    EXPECT_EQ(gMTrack.lastSubMenu, nullptr);
    EXPECT_EQ(Windows().size(), 2u);
    CloseMenu(root, nullptr);
    EXPECT_TRUE(NothingLeftOpen());
}

TEST_F(MenuWindowTest, ClicksDropThroughToADocumentWindowOnlyWhenTheyShould) {
    const Rect floatRect{300, 300, 400, 400};
    // The one window in the table that is not a document window; a press on it must post nothing.
    WindHandle floating = WCreate(kWStyleFloating, reinterpret_cast<ConstPStr>("\1F"), nullptr, &floatRect, 0, 1, 0);
    ASSERT_NE(floating, nullptr);
    const int32 savedLevel = gNestingLevel.load();
    const Point global{500, 600};
    Point local = global;
    WGlobalToLocal(desk_, &local);
    // A press or right click is posted whether or not the menu was cancelled. A release is posted
    // only with click set and cancel clear, and then as weMouseDown, since the document has seen
    // no press yet. Moves and keys are dropped even with click set, and so is a press at nesting
    // level 2 or with the preference off.
    struct Case {
        const char *what;
        int32 drop, level;
        intptr_t code;
        WindHandle window;
        int32 cancel, click;
        intptr_t posted;  // 0: nothing
    } cases[] = {
        {"a press", 1, 1, weMouseDown, desk_, 0, 0, weMouseDown},
        {"a press, cancelled", 1, 1, weMouseDown, desk_, 1, 0, weMouseDown},
        {"a right click", 1, 1, wePopupClick, desk_, 1, 0, wePopupClick},
        {"a click taken as a release", 1, 1, weMouseUp, desk_, 0, 1, weMouseDown},
        {"a click taken as a release, cancelled", 1, 1, weMouseUp, desk_, 1, 1, 0},
        {"a real release", 1, 1, weMouseUp, desk_, 0, 0, 0},
        {"a move", 1, 1, weMouseMove, desk_, 0, 1, 0},
        {"a key", 1, 1, weKey, desk_, 0, 1, 0},
        {"preference off", 0, 1, weMouseDown, desk_, 0, 0, 0},
        {"inside a modal loop", 1, 2, weMouseDown, desk_, 0, 0, 0},
        {"not a document window", 1, 1, weMouseDown, floating, 0, 0, 0},
        {"no window", 1, 1, weMouseDown, nullptr, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The queue is emptied first, or an event left from window handling or the previous case
        // would be taken for the posted one.
        WEvent drained;
        while (WGetAppEvent(&drained)) {
        }
        gMGConfigSettings.dropThroughClicks = c.drop;
        gNestingLevel = c.level;
        WEvent e{};
        e.what = c.code;
        e.window = intptr_t(c.window);
        e.where = WEventPointWord(1, 1);  // stale: recomputed from the global point
        e.global = WEventPointWord(global.v, global.h);
        e.modifiers = kWModButton1;
        DropThroughCommand(&e, c.cancel, c.click);
        // The level goes back to 1 before the queue is read, so that the 2 of the modal case acts
        // on DropThroughCommand alone.
        gNestingLevel = 1;
        WEvent got{};
        const bool posted = WGetAppEvent(&got);
        EXPECT_EQ(posted, c.posted != 0);
        if (!posted || !c.posted) continue;
        EXPECT_EQ(got.what, c.posted);
        EXPECT_EQ(got.window, intptr_t(desk_));
        // The event went in with the local point 1, 1; getting the converted global point back
        // shows that the stale one was replaced.
        EXPECT_EQ(WEventPointV(got.where), local.v);
        EXPECT_EQ(WEventPointH(got.where), local.h);
        EXPECT_EQ(got.global, e.global);
        EXPECT_EQ(got.modifiers, kWModButton1);
    }
    gNestingLevel = savedLevel;
    WDestroy(floating);
}

}  // namespace

namespace {

// A menu with a scroll bar is used with the button up whatever "hotMenus"
// says, and the preference is back as it was however tracking ends.
TEST_F(MenuTrackTest, AScrollBarMenuForcesHotModeUntilEveryWayOut) {
    struct Case {
        const char *what;
        std::function<void()> act;  // after the release, with the pointer on item 3
        // In the first case the release on the item is what chooses it, so it must be a step while
        // PopUp still runs. The press outside ends tracking by itself, and the button is let go
        // after PopUp has returned.
        bool releaseAfter;          // the button comes up in the menu
        int32 item;
    } cases[] = {
        {"a click on an item", [this] { PressButton(1); }, true, 3},
        {"a click outside", [this] { MovePointer(900, 700); PressButton(1); }, false, 0},
        {"Escape", [this] { TypeKey(XK_Escape); }, false, 0},
        {"the end asked from outside", [] { WRequestTrackEnd(); }, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The preference starts at 0, so a 1 seen while the menu is open can only come from the
        // scroll bar's forcing.
        gMGConfigSettings.hotMenus = 0;
        MenuHandle m = MakeMenu(5, 6);
        MSetHasScrollBar(m, 1);
        MovePointer(100, 150);
        // The button is already down when PopUp starts, as after a click on a title. Without hot
        // mode the release in the steps would end tracking; the "still open" step shows that it
        // does not.
        PressButton(1);
        Settle();
        // Stays -1 if the step that samples the preference never runs, and the check for 1 then
        // fails.
        int32 hotWhileOpen = -1;
        std::vector<MenuStep> steps = {
            {"open", IsOpen(m), nullptr},
            {"released after the first idle", nullptr, Release(), 150},
            {"still open", IsOpen(m), Both([&] { hotWhileOpen = gMGConfigSettings.hotMenus; }, MoveToItem(m, 3)), 150},
            {"the way out", nullptr, c.act, 50},
        };
        if (c.releaseAfter) steps.push_back({"released on the item", nullptr, Release(), 50});
        PopUpResult r = PopUp(m, Rect{200, 200, 220, 300}, 0, steps);
        if (!c.releaseAfter) ReleaseButton(1);
        EXPECT_EQ(hotWhileOpen, 1);
        EXPECT_EQ(r.item, c.item);
        EXPECT_EQ(r.result, c.item ? 1 : 0);
        EXPECT_EQ(gMGConfigSettings.hotMenus, 0);
        EXPECT_TRUE(NothingLeftOpen());
    }
}

// The end of tracking can reach the scroll bar's own loop while the button
// is held in a menu's scroll bar: the menu's tracking ends with it instead
// of waiting for events that no longer come.
TEST_F(MenuTrackTest, AnEndTakenByTheScrollBarEndsTheMenusTracking) {
    // With 100 rows the menu has something to scroll, which the "scrolled" step relies on.
    MenuHandle m = MakeMenu(5, 100);
    MSetHasScrollBar(m, 1);
    const Rect anchor{200, 200, 220, 300};
    MovePointer(100, 150);
    PressButton(1);
    Settle();
    // Worked out when a step asks for it, not before PopUp, because the scroll rect is local to a
    // window that exists only while the menu is open. The point is 30 pixels above the bar's
    // bottom end and halfway across it, where a press scrolls down.
    auto inScrollBar = [m] {
        Rect bar{};
        MGetScrollRect(m, &bar);
        WLocalToGlobalRect((*m)->window, &bar);
        return Point{int16(bar.bottom - 30), int16((bar.left + bar.right) / 2)};
    };
    // A firstVisible above 1 proves that the press has reached the scroll bar, and the button is
    // still held at that moment. The end is requested just then, so the scroll bar's loop is the
    // one that takes it.
    PopUpResult r = PopUp(m, anchor, 0, {
        {"open", IsOpen(m), nullptr},
        {"release after the first idle", nullptr, Release(), 150},
        {"to the scroll bar", nullptr, [&] { MovePointer(inScrollBar().h, inScrollBar().v); }, 50},
        {"press", nullptr, Press(), 50},
        {"scrolled", [m] { return (*m)->firstVisible > 1; }, [] { WRequestTrackEnd(); }},
    });
    // No step lets the button go after the press in the scroll bar, so it is released here, once
    // PopUp has returned.
    ReleaseButton(1);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.item, 0);
    EXPECT_TRUE(NothingLeftOpen());
}

}  // namespace
