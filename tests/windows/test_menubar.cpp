// Menu bars in a window on screen 0 after the whole platform start-up: the
// bar's pixels (cells, bottom line, highlighted and disabled titles), the
// title under a point, the command of a choice through nested submenus, and
// the bar's own waits driven by XTEST (titles without menus, the keyboard
// walk, a window that has no menus now).
#include <functional>
#include <string>
#include <vector>

#include "graphics/drawport.h"
#include "platform/mgconfig.h"
#include "windows/fontmgr.h"
#include "windows/listmenu.h"
#include "windows/menu.h"
#include "windows/menubar.h"
#include "windows/menukeys.h"
#include "windows/textedit.h"
#include "windows/textrec.h"
#include "windows/windupdate.h"
#include "windows/wind.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "tests/windows/menutracktest.h"

namespace {

constexpr DColor kRed = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0x000000, kGrey = 0xCCCCCC;
constexpr int32 kBarId = 100;

std::vector<uint8> P(const std::string &s) {
    std::vector<uint8> p(s.size() + 1);
    p[0] = uint8(s.size());
    std::copy(s.begin(), s.end(), p.begin() + 1);
    return p;
}

int32 TextWidth(const std::string &s, MenuHandle bar) {
    int16 size[2];
    TTextSize(s.data(), int32(s.size()), (*bar)->font, size);
    return size[1];
}
// The right edges of the titles' cells from left, as the bar lays them out:
// each title's width plus the larger of the width of "W" and 6.
std::vector<int32> Rights(MenuHandle bar, const std::vector<std::string> &titles, int32 left) {
    const int32 pad = std::max(TextWidth("W", bar), 6);
    std::vector<int32> out;
    for (const std::string &t : titles) out.push_back(left += TextWidth(t, bar) + pad);
    return out;
}

// The window's event procedure: weMenuInit answers gInitAnswer and notes
// the root cursor it found; a user event runs gProbe (posted before a wait,
// it runs while the bar waits on tracking events).
int32 gInitAnswer = 1, gInits = 0, gCursorAtInit = 0;
std::function<void()> gProbe;
int gBellCount = 0;

int32 BarWindowProc(WEvent *event, intptr_t) {
    if (event->what == weMenuInit) {
        gInits++;
        gCursorAtInit = gWM.rootCursor;
        return gInitAnswer;
    }
    if (event->what == weUserEvent && gProbe) gProbe();
    return 0;
}

class MenuBar : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        ASSERT_TRUE(OpenPixelReader());
        ASSERT_EQ(TInitText(), mgNoErr);
        textStarted_ = true;
        savedConfig_ = gMGConfigSettings;
        savedColours_ = gMGColorSettings;
        savedDoor_ = gXDoor;
        gXDoor.XBell = [](Display *, int) { return ++gBellCount; };
        gBellCount = 0;
        InitMenuManager();
        gInitAnswer = 1;
        gInits = 0;
        gCursorAtInit = 0;
        gProbe = nullptr;
        window_ = MakeWindow(kWStyleDocWindow, Rect{100, 100, 300, 400});
        ASSERT_NE(window_, nullptr);
        WSetEventProc(window_, BarWindowProc);
    }
    void TearDown() override {
        gProbe = nullptr;
        for (MenuHandle m : menus_) MDispose(m);
        menus_.clear();
        gXDoor = savedDoor_;
        gMGConfigSettings = savedConfig_;
        gMGColorSettings = savedColours_;
        if (textStarted_) TFinishText();
        LoopTest::TearDown();
    }

    // A list menu of the names, owned by the fixture.
    MenuHandle Menu(int32 id, const std::vector<std::string> &names) {
        MenuHandle m = nullptr;
        EXPECT_EQ(MCreateLMenu(&m, "\4Menu"_ps, id), mgNoErr);
        if (!m) return nullptr;
        menus_.push_back(m);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(MInsertLItem(m, P(names[i]).data(), nullptr, 0, nullptr, 0, -1, int32(1000 + id + i)), 0);
        return m;
    }
    // A bar of the titles; title n carries menus[n - 1] (null: none).
    MenuHandle Bar(const std::vector<std::string> &titles, const std::vector<MenuHandle> &menus = {}) {
        MenuHandle bar = Menu(kBarId, titles);
        if (!bar) return nullptr;
        (*bar)->isMenuBar = 1;
        for (size_t i = 0; i < menus.size(); ++i)
            if (menus[i]) MAppendLSubMenu(bar, int32(i) + 1, menus[i]);
        return bar;
    }

    // The window is the port for the scope of one call (the main loop's
    // passes between calls want none at their root level).
    struct InWindow {
        explicit InWindow(WindHandle w) { WSetup(w, &save); }
        ~InWindow() { WRestore(&save); }
        WPortSave save{};
    };
    void Fill(const Rect &r, DColor colour) {
        InWindow port(window_);
        DSelectNormPen(colour, colour);
        DPaintRect(&r);
        DFlush();
    }
    // The window's pixels in the local rectangle, read after the server
    // has drawn what was sent.
    int32 Count(const Rect &r, DColor colour) {
        XSync(gDisplay, False);
        int32 n = 0;
        for (int v = r.top; v < r.bottom; ++v)
            for (int h = r.left; h < r.right; ++h) n += PixelAt((*window_)->xWindow, h, v) == uint32_t(colour);
        return n;
    }
    static int32 Area(const Rect &r) { return (r.right - r.left) * (r.bottom - r.top); }

    MenuHandle Draw(MenuHandle bar, const Rect &rect) {
        InWindow port(window_);
        MenuHandle drawn = MDrawWMenu(bar, &rect);
        DFlush();
        return drawn;
    }
    // Runs the press at the local point through MTrackWMenu.
    int32 Track(MenuHandle bar, const Rect &rect, Point at, int32 *id, int32 *item, int32 *command) {
        InWindow port(window_);
        return MTrackWMenu(bar, &rect, at, id, item, command);
    }
    // The keyboard walk that the bar's key starts.
    void Walk(MenuHandle bar, const Rect &rect, int32 ch, int32 *id, int32 *item, int32 *command) {
        WEvent key{};
        key.what = weKey;
        key.window = intptr_t(window_);
        key.ch = ch;
        key.vkey = WEventVKeyWord(vkPopupMenuBar);
        InWindow port(window_);
        MWalkMenuBarByKeys(bar, &rect, &key, id, item, command);
    }
    // Posts a user event that the window's procedure answers with gProbe
    // during the next wait.
    void PostProbe(std::function<void()> probe) {
        gProbe = std::move(probe);
        WEvent e = WMakeUserEvent(intptr_t(window_), 1, 0, 0, 0, 0, 0);
        ASSERT_EQ(WPostEvent(&e, 0, kWPostAnyLoop), mgNoErr);
    }

    WindHandle window_ = nullptr;
    std::vector<MenuHandle> menus_;
    MGConfigSettings savedConfig_{};
    MGColorSettings savedColours_{};
    XDoorTable savedDoor_{};
    bool textStarted_ = false;
};

// ---- Drawing ----

// Three titles of the same name, so their glyphs cover the same pixels in
// cells of the same width; the second is disabled. The bar paints its
// rectangle only, in the bar colours, with the black bottom line.
TEST_F(MenuBar, DrawsCellsTheBottomLineAndDisabledTitles) {
    const std::vector<std::string> titles = {"Menu", "Menu", "Menu"};
    MenuHandle bar = Bar(titles);
    MDisableItem(bar, 2);
    const Rect rect{10, 0, 30, 250};
    const std::vector<int32> rights = Rights(bar, titles, rect.left);
    ASSERT_LT(rights[2], rect.right);
    const int32 w = rights[0];
    auto cell = [&](int32 n) { return Rect{10, int16(n * w), 29, int16((n + 1) * w)}; };

    struct Case {
        const char *name;
        DColor background;
        bool stippled;
    } cases[] = {{"on white", kWhite, false}, {"on grey", kGrey, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gMGConfigSettings.menubarBackground = int32(c.background);
        Fill(Rect{0, 0, 40, 300}, kRed);
        EXPECT_EQ(Draw(bar, rect), bar);
        // Nothing outside the rectangle; the bottom row black to right - 1.
        EXPECT_EQ(Count(Rect{9, 0, 10, 300}, kRed), 300);
        EXPECT_EQ(Count(Rect{30, 0, 31, 300}, kRed), 300);
        EXPECT_EQ(Count(Rect{10, 250, 30, 251}, kRed), 20);
        EXPECT_EQ(Count(Rect{29, 0, 30, 250}, kBlack), 250);

        const int32 glyphs = Count(cell(0), kBlack);
        ASSERT_GT(glyphs, 0);
        EXPECT_EQ(Count(cell(0), c.background), Area(cell(0)) - glyphs);
        EXPECT_EQ(Count(cell(2), kBlack), glyphs);
        if (!c.stippled) {
            EXPECT_EQ(Count(cell(1), kGrey), glyphs);
            EXPECT_EQ(Count(cell(1), kBlack), 0);
        } else {
            const int32 stippled = Count(cell(1), kBlack);
            EXPECT_GT(stippled, 0);
            EXPECT_LT(stippled, glyphs);
            EXPECT_EQ(stippled + Count(cell(1), kGrey), Area(cell(1)));
        }
        // Right of the last title only the background.
        const Rect rest{10, int16(rights[2]), 29, 250};
        EXPECT_EQ(Count(rest, c.background), Area(rest));
    }
}

// Bar 0 draws gMenuBar; with none the strip is still painted.
TEST_F(MenuBar, DrawsTheCurrentBarForNone) {
    MenuHandle bar = Bar({"Menu"});
    const Rect rect{0, 0, 20, 100};
    MenuHandle saved = gMenuBar;
    gMenuBar = bar;
    Fill(Rect{0, 0, 20, 100}, kRed);
    EXPECT_EQ(Draw(nullptr, rect), bar);
    EXPECT_GT(Count(Rect{0, 0, 19, 100}, kBlack), 0);
    gMenuBar = nullptr;
    Fill(Rect{0, 0, 20, 100}, kRed);
    EXPECT_EQ(Draw(nullptr, rect), nullptr);
    EXPECT_EQ(Count(Rect{0, 0, 19, 100}, kWhite), 19 * 100);
    gMenuBar = saved;
}

// ---- The title under a point ----

TEST_F(MenuBar, TitleUnderAPoint) {
    const std::vector<std::string> titles = {"File", "Edit", "Help"};
    MenuHandle bar = Bar(titles);
    const Rect rect{10, 20, 30, 290};
    const std::vector<int32> r = Rights(bar, titles, rect.left);
    struct Case {
        int v, h;
        int32 title;
    } cases[] = {
        {10, 20, 1},           {28, 20, 1},           {20, r[0], 1},   {20, r[0] + 1, 2},
        {20, r[1], 2},         {20, r[2], 3},         {20, r[2] + 1, 0},  // beyond the last
        {29, 30, 0},                                                      // the bottom line
        {9, 30, 0},            {20, 19, 0},           {20, 290, 0},       // outside the bar
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.v) + "," + std::to_string(c.h));
        EXPECT_EQ(MBarTitleAt(bar, &rect, Point{int16(c.v), int16(c.h)}), c.title);
    }
    MenuHandle empty = Bar({});
    EXPECT_EQ(MBarTitleAt(empty, &rect, Point{20, 20}), 0);
}

// Tracking looks at 50 titles at most: a point over the 51st finds none.
TEST_F(MenuBar, TrackingStopsAtFiftyTitles) {
    std::vector<std::string> titles(60, "A");
    MenuHandle bar = Bar(titles);
    const Rect rect{0, 0, 20, 30000};
    const std::vector<int32> r = Rights(bar, titles, 0);
    EXPECT_EQ(MBarTitleAt(bar, &rect, Point{5, int16(r[49])}), kMBarMaxTitles);
    EXPECT_EQ(MBarTitleAt(bar, &rect, Point{5, int16(r[49] + 1)}), 0);
    EXPECT_EQ(MBarTitleAt(bar, &rect, Point{5, int16(r[55])}), 0);
}

// ---- The command of a choice ----

// File (200) and Edit (201), whose item 2 opens 202, whose item 1 opens
// 203; Help has no menu. Commands are 1000 + id + item - 1.
TEST_F(MenuBar, TheCommandOfAChoiceIsFoundDepthFirst) {
    MenuHandle file = Menu(200, {"Open", "Save"});
    MenuHandle edit = Menu(201, {"Cut", "More"});
    MenuHandle more = Menu(202, {"Deeper", "Other"});
    MenuHandle deepest = Menu(203, {"Bottom"});
    MAppendLSubMenu(edit, 2, more);
    MAppendLSubMenu(more, 1, deepest);
    MenuHandle bar = Bar({"File", "Edit", "Help"}, {file, edit, nullptr});
    struct Case {
        int32 menuId, item, command;
    } cases[] = {
        {200, 2, 1201}, {201, 1, 1201}, {202, 2, 1203}, {203, 1, 1203},
        {999, 1, 0},        // no such menu
        {kBarId, 3, 0},     // a title chosen itself
        {200, 7, 0},        // no such item
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.menuId) + "/" + std::to_string(c.item));
        EXPECT_EQ(MBarItemCommand(bar, c.menuId, c.item), c.command);
    }
    EXPECT_EQ(MBarItemCommand(nullptr, 200, 1), 0);
}

// A menu among its own submenus ends the search, also when several of its
// items lead back into it (each level doubling the paths).
TEST_F(MenuBar, AMenuAmongItsOwnSubmenusEndsTheSearch) {
    MenuHandle loop = Menu(300, {"a", "b", "c"});
    MenuHandle inner = Menu(301, {"x"});
    for (int32 n = 1; n <= 3; ++n) MAppendLSubMenu(loop, n, loop);
    MAppendLSubMenu(inner, 1, loop);
    MenuHandle bar = Bar({"Loop", "Inner"}, {loop, inner});
    MAppendLSubMenu(loop, 3, bar);
    EXPECT_EQ(MBarItemCommand(bar, 999, 1), 0);
    EXPECT_EQ(MBarItemCommand(bar, 301, 1), 1301);
    EXPECT_EQ(MBarItemCommand(bar, 300, 2), 1301);
}

TEST_F(MenuBar, UpdateBarClearsTheStaleFlag) {
    gMenuBarStale = 1;
    EXPECT_EQ(MUpdateBar(42), 42);
    EXPECT_EQ(gMenuBarStale, 0);
    MenuHandle bar = Bar({"A"});
    EXPECT_EQ(MSetMenuBar(bar), bar);
}

// ---- The bar's own waits ----

// A window with no menus now: the press beeps, tracks nothing and leaves
// the root cursor as it was (the arrow only while it asked).
TEST_F(MenuBar, AWindowWithoutMenusNowBeeps) {
    MenuHandle bar = Bar({"A", "B"});
    const Rect rect{0, 0, 20, 300};
    gInitAnswer = 0;
    const int32 cursor = gWM.rootCursor;
    int32 id = 7, item = 7, command = 7;
    EXPECT_EQ(Track(bar, rect, Point{5, 5}, &id, &item, &command), 0);
    EXPECT_EQ(gInits, 1);
    EXPECT_EQ(gCursorAtInit, -1);
    EXPECT_EQ(gBellCount, 1);
    EXPECT_EQ(gWM.rootCursor, cursor);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(item, 0);
    EXPECT_EQ(command, 0);
    EXPECT_EQ(gTrackLevel, 0);
}

// Titles without menus (or with an empty one) are highlighted while the
// button is held; released over one, it is chosen itself with no command;
// released off every title, nothing is chosen.
TEST_F(MenuBar, ATitleWithoutAMenuIsChosenItself) {
    MenuHandle empty = Menu(200, {});
    const std::vector<std::string> titles = {"Empty", "None", "Last"};
    MenuHandle bar = Bar(titles, {empty});
    const Rect rect{0, 0, 20, 300};
    const std::vector<int32> r = Rights(bar, titles, 0);
    struct Case {
        const char *name;
        int32 press;                // title pressed
        std::vector<Point> moveTo;  // local points moved to before the release
        int32 item;                 // chosen; 0 nothing
    } cases[] = {
        {"released over it", 1, {}, 1},
        {"dragged to the next", 1, {{10, int16(r[0] + 3)}}, 2},
        {"dragged back to the first", 2, {{10, int16(r[1] + 3)}, {10, 5}}, 1},
        {"released off the titles", 3, {{10, int16(r[2] + 20)}}, 0},
        {"released below the bar", 2, {{60, int16(r[0] + 3)}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fill(rect, kRed);
        Draw(bar, rect);
        const int h = (c.press == 1 ? 0 : r[size_t(c.press - 2)]) + 3;
        MovePointerTo(window_, 10, h);
        Settle();
        // The pressed title is highlighted (white on black) while the bar waits.
        const Rect pressedCell{0, int16(c.press == 1 ? 0 : r[size_t(c.press - 2)]), 19, int16(r[size_t(c.press - 1)])};
        int32 blackDuring = -1;
        PostProbe([&] {
            DFlush();
            blackDuring = Count(pressedCell, kBlack);
        });
        PressButton(1);
        for (const Point &p : c.moveTo) MovePointerTo(window_, p.v, p.h);
        ReleaseButton(1);
        XSync(gDisplay, False);
        int32 id = -9, item = -9, command = -9;
        const int32 chosen = Track(bar, rect, Point{10, int16(h)}, &id, &item, &command);
        EXPECT_EQ(chosen, c.item ? 1 : 0);
        EXPECT_EQ(id, c.item ? kBarId : 0);
        EXPECT_EQ(item, c.item);
        EXPECT_EQ(command, 0);
        EXPECT_GT(blackDuring, Area(pressedCell) / 2);
        // Every title is plain again afterwards.
        EXPECT_LT(Count(Rect{0, 0, 19, int16(r[2])}, kBlack), Area(Rect{0, 0, 19, int16(r[2])}) / 4);
        EXPECT_EQ(gTrackLevel, 0);
        EXPECT_EQ((*bar)->openSubMenu, nullptr);
    }
}

// The keyboard walk over titles without menus: the arrows move the
// highlight (wrapping); Enter or Down opens the current title, and, as it
// has no menu, a second Enter chooses it itself; Escape ends with nothing,
// also once the title is open; the arrows leave an open title.
TEST_F(MenuBar, TheKeyboardWalkMovesOverTheTitles) {
    const std::vector<std::string> titles = {"One", "Two", "Three"};
    MenuHandle bar = Bar(titles);
    const Rect rect{0, 0, 20, 300};
    const std::vector<int32> r = Rights(bar, titles, 0);
    struct Case {
        const char *name;
        std::vector<KeySym> keys;
        int32 item;
    } cases[] = {
        {"right twice, enter", {XK_Right, XK_Right, XK_Return, XK_Return}, 3},
        {"left wraps to the last", {XK_Left, XK_Return, XK_Return}, 3},
        {"right wraps to the first", {XK_Right, XK_Right, XK_Right, XK_Return, XK_Return}, 1},
        {"down opens the current", {XK_Right, XK_Down, XK_Return}, 2},
        {"left from an open title", {XK_Down, XK_Left, XK_Return}, 3},
        {"escape", {XK_Right, XK_Escape}, 0},
        {"escape from an open title", {XK_Return, XK_Escape}, 0},
        {"a character beeps", {XK_q, XK_Escape}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Draw(bar, rect);
        Settle();
        gBellCount = 0;
        // Title 1 is highlighted as the walk begins.
        int32 firstBlack = -1;
        PostProbe([&] { firstBlack = Count(Rect{0, 0, 19, int16(r[0])}, kBlack); });
        for (KeySym k : c.keys) TypeKey(k);
        XSync(gDisplay, False);
        int32 id = -9, item = -9, command = -9;
        Walk(bar, rect, 0, &id, &item, &command);
        EXPECT_EQ(id, c.item ? kBarId : 0);
        EXPECT_EQ(item, c.item);
        EXPECT_EQ(command, 0);
        EXPECT_GT(firstBlack, Area(Rect{0, 0, 19, int16(r[0])}) / 2);
        EXPECT_EQ(gBellCount, c.keys[0] == XK_q ? 1 : 0);
        EXPECT_LT(Count(Rect{0, 0, 19, int16(r[2])}, kBlack), Area(Rect{0, 0, 19, int16(r[2])}) / 4);
        EXPECT_EQ(gTrackLevel, 0);
    }

    // A nonzero character in the bar's key event beeps and walks nothing.
    gBellCount = 0;
    int32 id = -9, item = -9, command = -9;
    Walk(bar, rect, 'x', &id, &item, &command);
    EXPECT_EQ(gBellCount, 1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(item, 0);
}

// A press inside the bar during the walk hands over to the mouse: the
// title under it is tracked as after a press.
TEST_F(MenuBar, APressInTheBarHandsTheWalkToTheMouse) {
    const std::vector<std::string> titles = {"One", "Two"};
    MenuHandle bar = Bar(titles);
    const Rect rect{0, 0, 20, 300};
    const std::vector<int32> r = Rights(bar, titles, 0);
    Draw(bar, rect);
    MovePointerTo(window_, 10, r[0] + 3);
    Settle();
    Click(1);
    XSync(gDisplay, False);
    int32 id = 0, item = 0, command = 0;
    Walk(bar, rect, 0, &id, &item, &command);
    EXPECT_EQ(id, kBarId);
    EXPECT_EQ(item, 2);
    EXPECT_EQ(gInits, 1);  // the hand-over asks the window as a press does

    // Outside the bar the press cancels.
    MovePointerTo(window_, 100, 100);
    Settle();
    Click(1);
    XSync(gDisplay, False);
    Walk(bar, rect, 0, &id, &item, &command);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(item, 0);
}

// ---- Pulling the titles' menus down (with the tracker) ----

// A bar of three titles in the desk's top strip: File (menu 200), Edit
// (201) and View (202, whose first item is disabled). Item n's command is
// n - 1.
class BarTracking : public MenuTrackTest {
protected:
    void SetUp() override {
        MenuTrackTest::SetUp();
        ASSERT_TRUE(OpenPixelReader());
        WSetEventProc(desk_, BarWindowProc);
        gInitAnswer = 1;
        gInits = 0;
        file_ = MakeMenu(200, 3);
        edit_ = MakeMenu(201, 3);
        view_ = MakeMenu(202, 4, {1});
        bar_ = MakeMenu(kBarId, titles_, {}, {{1, file_}, {2, edit_}, {3, view_}});
        (*bar_)->isMenuBar = 1;
        rights_ = Rights(bar_, titles_, kBar.left);
    }

    // The desk's local middle of title n's cell.
    Point Title(int32 n) const {
        const int32 left = n == 1 ? kBar.left : rights_[size_t(n - 2)];
        return Point{10, int16((left + rights_[size_t(n - 1)]) / 2)};
    }
    // The screen point over the desk's local point, from where its X window
    // really lies.
    Point Screen(Point local) const {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(gDisplay, (*desk_)->xWindow, DefaultRootWindow(gDisplay),
                              local.h - (*desk_)->localRect.left, local.v - (*desk_)->localRect.top, &x, &y, &child);
        return Point{int16(y), int16(x)};
    }
    std::function<void()> MoveToLocal(Point local) { return MoveTo(Screen(local)); }
    // Title n is drawn highlighted: near the corner of its cell (clear of
    // the text, and on the screen though the desk's X window may start a
    // little left of it) lies the highlight background.
    std::function<bool()> TitleLit(int32 n, bool lit = true) {
        return [this, n, lit] {
            const int32 left = n == 1 ? kBar.left : rights_[size_t(n - 2)];
            XSync(gDisplay, False);
            const uint32_t pixel = PixelAt((*desk_)->xWindow, left + 5 - (*desk_)->localRect.left,
                                           1 - (*desk_)->localRect.top);
            return (pixel == 0x000000u) == lit;
        };
    }
    static std::function<bool()> All(std::vector<std::function<bool()>> conditions) {
        return [conditions] {
            for (const auto &c : conditions)
                if (!c()) return false;
            return true;
        };
    }

    struct Choice {
        int32 result = -9, menuId = -9, item = -9, command = -9;
    };
    // A press on title n (the window's handler took the press), then
    // MTrackWMenu while the script plays.
    Choice Press(int32 n, std::vector<MenuStep> steps) {
        MovePointer(Screen(Title(n)).h, Screen(Title(n)).v);
        PressButton(1);
        Settle();
        Choice c;
        Run(std::move(steps), [&] {
            c.result = MTrackWMenu(bar_, &kBar, Title(n), &c.menuId, &c.item, &c.command);
        });
        ReleaseButton(1);
        return c;
    }
    // The bar's key, then the keyboard walk while the script plays.
    Choice Walk(std::vector<MenuStep> steps) {
        Choice c;
        WEvent key{};
        key.what = weKey;
        key.window = intptr_t(desk_);
        key.vkey = WEventVKeyWord(vkPopupMenuBar);
        Run(std::move(steps), [&] { MWalkMenuBarByKeys(bar_, &kBar, &key, &c.menuId, &c.item, &c.command); });
        c.result = c.menuId && c.item;
        return c;
    }

    static constexpr Rect kBar = {0, 0, 20, 600};
    const std::vector<std::string> titles_ = {"File", "Edit", "View"};
    MenuHandle file_ = nullptr, edit_ = nullptr, view_ = nullptr, bar_ = nullptr;
    std::vector<int32> rights_;

private:
    void Run(std::vector<MenuStep> steps, const std::function<void()> &body) {
        WPortSave save{};
        WSetup(desk_, &save);
        MDrawWMenu(bar_, &kBar);
        DFlush();
        EXPECT_TRUE(RunScript(std::move(steps), body));
        WRestore(&save);
    }
};

// Dragging from title to title closes one menu and opens the next with the
// button held; the highlight follows the titles; releasing on an item
// chooses it with its command; released over the bar past the titles or
// outside everything, nothing is chosen.
TEST_F(BarTracking, DraggingAcrossTitlesAndReleasing) {
    Choice c = Press(1, {
        {"file open, title lit", All({IsOpen(file_), TitleLit(1)}), MoveToLocal(Title(2))},
        {"edit open instead", All({IsOpen(edit_), IsClosed(file_), TitleLit(2), TitleLit(1, false)}),
         MoveToItem(edit_, 2)},
        {"item 2", Highlighted(edit_, 2), Release()},
    });
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.menuId, 201);
    EXPECT_EQ(c.item, 2);
    EXPECT_EQ(c.command, 1);
    EXPECT_TRUE(NothingLeftOpen());
    EXPECT_TRUE(TitleLit(2, false)());

    c = Press(3, {
        {"view open", IsOpen(view_), MoveToLocal(Point{10, int16(rights_[2] + 40)})},
        {"closed past the titles", IsClosed(view_), Release()},
    });
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.menuId, 0);
    EXPECT_EQ(c.item, 0);
    EXPECT_EQ(c.command, 0);
    EXPECT_TRUE(NothingLeftOpen());

    c = Press(1, {
        {"file open", IsOpen(file_), MoveToLocal(Point{400, 500})},
        {"away", nullptr, Release(), 100},
    });
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.menuId, 0);
    EXPECT_TRUE(NothingLeftOpen());
}

// A disabled title's menu opens with every item disabled, and releasing on
// one chooses nothing; afterwards items act as before.
TEST_F(BarTracking, ADisabledTitlesMenuOpensAndChoosesNothing) {
    MDisableItem(bar_, 2);
    int32 allDisabledWhileOpen = -1;
    Choice c = Press(2, {
        {"edit open", IsOpen(edit_), MoveToItem(edit_, 2)},
        {"on item 2", nullptr,
         [&] {
             allDisabledWhileOpen = MAllDisabled();
             ReleaseButton(1);
         },
         200},
    });
    EXPECT_EQ(allDisabledWhileOpen, 1);
    EXPECT_EQ(MAllDisabled(), 0);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.menuId, 0);
    EXPECT_EQ(c.item, 0);
    EXPECT_TRUE(NothingLeftOpen());
}

// The keyboard walk: the arrows move along the titles, Down opens the
// current one with its first enabled item current; Left inside a menu goes
// to the previous title's menu; Escape ends with nothing; Enter chooses.
TEST_F(BarTracking, TheKeyboardWalkOpensTheTitlesMenus) {
    Choice c = Walk({
        {"title 1 lit", TitleLit(1), Type(XK_Right)},
        {"title 2 lit", All({TitleLit(2), TitleLit(1, false)}), Type(XK_Right)},
        {"title 3 lit", TitleLit(3), Type(XK_Down)},
        {"view open on its first enabled item", All({IsOpen(view_), Highlighted(view_, 2)}), Type(XK_Left)},
        {"edit open instead", All({IsOpen(edit_), IsClosed(view_), Highlighted(edit_, 1), TitleLit(2)}),
         Type(XK_Escape)},
    });
    EXPECT_EQ(c.menuId, 0);
    EXPECT_EQ(c.item, 0);
    EXPECT_EQ(c.command, 0);
    EXPECT_TRUE(NothingLeftOpen());
    EXPECT_TRUE(TitleLit(2, false)());

    c = Walk({
        {"title 1 lit", TitleLit(1), Type(XK_Return)},
        {"file open", Highlighted(file_, 1), Type(XK_Down)},
        {"item 2", Highlighted(file_, 2), Type(XK_Right)},
        {"edit open", All({IsOpen(edit_), IsClosed(file_)}), Type(XK_Return)},
    });
    EXPECT_EQ(c.menuId, 201);
    EXPECT_EQ(c.item, 1);
    EXPECT_EQ(c.command, 0);
    EXPECT_TRUE(NothingLeftOpen());
}

// With "hotMenus" on, the pointer moved back into the bar while the walk
// has a menu open opens the menu of the title under it, by keyboard as with
// the mouse; moved over the bar past the titles, the walk keeps its title.
TEST_F(BarTracking, ThePointerBackInTheBarDuringTheWalkOpensTheTitleUnderIt) {
    gMGConfigSettings.hotMenus = 1;
    MovePointer(900, 700);
    Choice c = Walk({
        {"title 1 lit", TitleLit(1), Type(XK_Down)},
        {"file open", All({IsOpen(file_), Highlighted(file_, 1)}), MoveToLocal(Title(3))},
        {"view open instead", All({IsOpen(view_), IsClosed(file_), TitleLit(3), TitleLit(1, false)}),
         MoveToLocal(Point{10, int16(rights_[2] + 40)})},
        {"past the titles", All({IsOpen(view_), IsClosed(file_), IsClosed(edit_), TitleLit(3)}), Type(XK_Down), 200},
        {"view's next item", Highlighted(view_, 3), Type(XK_Return)},
    });
    EXPECT_EQ(c.menuId, 202);
    EXPECT_EQ(c.item, 3);
    EXPECT_EQ(c.command, 2);
    EXPECT_TRUE(NothingLeftOpen());
}

// With the mouse, the arrows in a menu pulled down and left open in hot
// mode do not move along the bar: the same title's menu opens again, and
// tracking goes on until Escape ends it with nothing.
TEST_F(BarTracking, WithTheMouseTheArrowsOpenTheSameTitleAgain) {
    gMGConfigSettings.hotMenus = 1;
    Choice c = Press(1, {
        {"file open", IsOpen(file_), Release()},
        {"open after the release", IsOpen(file_), Type(XK_Down), 200},
        {"item 1", Highlighted(file_, 1), Type(XK_Right)},
        {"file open again", All({Highlighted(file_, 0), IsOpen(file_), IsClosed(edit_), TitleLit(1)}),
         Type(XK_Left)},
        {"and again", All({Highlighted(file_, 0), IsOpen(file_), IsClosed(view_), TitleLit(1)}), Type(XK_Escape),
         200},
    });
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.menuId, 0);
    EXPECT_EQ(c.item, 0);
    EXPECT_EQ(c.command, 0);
    EXPECT_TRUE(NothingLeftOpen());
}

// A bar whose owner left its menu-bar flag clear is tracked as a bar all
// the same: the pulled-down menu closes, and the window the bar lies in
// (which the bar borrows while it is tracked) stays.
TEST_F(BarTracking, ABarWithoutItsFlagLeavesItsWindowAlone) {
    (*bar_)->isMenuBar = 0;
    const Choice c = Press(1, {
        {"file open", IsOpen(file_), MoveToItem(file_, 2)},
        {"item 2", Highlighted(file_, 2), Release()},
    });
    EXPECT_EQ(c.menuId, 200);
    EXPECT_EQ(c.item, 2);
    EXPECT_TRUE(NothingLeftOpen());
    bool listed = false;
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w)) listed |= w == desk_ && !(*w)->dying;
    EXPECT_TRUE(listed);
}

}  // namespace
