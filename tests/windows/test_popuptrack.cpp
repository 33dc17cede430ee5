// Pop-up menus tracked under XTEST on screen 0, the script running inside
// the modal tracker: press, drag and release on enabled, disabled and
// separator items; hot mode with clicks inside and outside (dropped through
// to the document window or not); the submenu delay and the time a left
// submenu is kept; the diagonal band toward a submenu; leftward submenus at
// the screen's right edge; Escape and the left arrow level by level; an
// initial item beyond the count. After every way out no menu is left open.
// A pop-up its owner tracks event by event follows keys and the pointer.
#include "windows/menutrack.h"

#include <string>
#include <vector>

#include "platform/mgconfig.h"
#include "windows/eventq.h"
#include "windows/listmenu.h"
#include "windows/menu.h"
#include "windows/wtrack.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/menutracktest.h"
#include "windows/keys_x.h"

namespace {

class PopUpTracking : public MenuTrackTest {
protected:
    // The anchor of the pop-ups: a control-sized rect in the upper left of
    // the desk, with room below and to the right.
    static constexpr Rect kAnchor = {200, 200, 218, 300};
    static Point Middle(const Rect &r) { return Point{int16((r.top + r.bottom) / 2), int16((r.left + r.right) / 2)}; }

    // The button pressed at the global point and the press served, as a
    // control sees it before it pops its menu up.
    void PressAt(Point p) {
        MovePointer(p.h, p.v);
        PressButton(1);
        Settle();
    }
    // A pop-up run from a handler of the root loop (a dropped-through click
    // is posted only at that level).
    PopUpResult Track(MenuHandle m, const Rect &anchor, int32 initialItem, std::vector<MenuStep> steps,
                      ::testing::AssertionResult *ran = nullptr) {
        const int32 level = gNestingLevel.load();
        gNestingLevel = 1;
        PopUpResult r = PopUp(m, anchor, initialItem, std::move(steps), ran);
        gNestingLevel = level;
        return r;
    }
    // Serves the main loop until the queue and the connection are empty.
    void Drain() {
        XSync(gDisplay, False);
        Serve([] { return XPending(gDisplay) == 0 && WEventQSize() == 0; });
    }
};

#define EXPECT_CHOSEN(r, id, it)          \
    do {                                  \
        EXPECT_EQ((r).result, (it) ? 1 : 0); \
        EXPECT_EQ((r).menuId, (id));      \
        EXPECT_EQ((r).item, (it));        \
    } while (0)

// ---- The harness ----

// Background slices run between every two events the tracking loop hands
// out, also while further X events are already waiting: the script can act
// between events without any sleep.
TEST_F(PopUpTracking, SlicesRunWhileEventsWait) {
    std::vector<int32> slicesAtKey;
    int waitingAtFirst = 0;
    ASSERT_TRUE(RunScript({{"three keys at once", nullptr,
                            [this] {
                                TypeKey(XK_a);
                                TypeKey(XK_b);
                                TypeKey(XK_c);
                            }}},
                          [&] {
                              WStartTrack();
                              for (int i = 0; i < 40 && slicesAtKey.size() < 3; ++i) {
                                  WEvent e{};
                                  WGetTrackEvent(&e, 1000);
                                  if (e.what == weTrackEnd) break;
                                  if (e.what != weKey) continue;
                                  if (slicesAtKey.empty()) waitingAtFirst = XQLength(gDisplay);
                                  slicesAtKey.push_back(gSlices);
                              }
                              WEndTrack();
                          }));
    ASSERT_EQ(slicesAtKey.size(), 3u);
    EXPECT_GE(waitingAtFirst, 2);
    EXPECT_GT(slicesAtKey[1], slicesAtKey[0]);
    EXPECT_GT(slicesAtKey[2], slicesAtKey[1]);
}

// A script whose step never comes ends tracking after its bound of slices
// and fails, naming the step.
TEST_F(PopUpTracking, AStuckScriptEndsTrackingAndFails) {
    bool ended = false;
    const ::testing::AssertionResult r = RunScript(
        {{"a condition that never holds", [] { return false; }, nullptr}},
        [&] {
            WStartTrack();
            for (int i = 0; i < 100000 && !ended; ++i) {
                WEvent e{};
                WGetTrackEvent(&e, 100);
                ended = e.what == weTrackEnd;
            }
            WEndTrack();
        },
        10, 200);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("never holds"), std::string::npos) << r.message();
}

// ---- Press, drag and release ----

// The button pressed on the anchor and released over an item: an enabled
// item is chosen; a disabled item, a separator or a place outside the menu
// choose nothing, and the menu closes.
TEST_F(PopUpTracking, PressDragRelease) {
    struct Case {
        const char *name;
        int32 item;  // 0: outside the menu
        int32 chosen;
    } cases[] = {
        {"enabled", 3, 3},
        {"disabled", 2, 0},
        {"separator", 4, 0},
        {"outside", 0, 0},
    };
    MenuHandle m = MakeMenu(100, {"One", "Two", "Three", "-", "Five"}, {2});
    ASSERT_NE(m, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PressAt(Middle(kAnchor));
        const Point outside{700, 900};
        const PopUpResult r =
            Track(m, kAnchor, 0,
                  {{"open", IsOpen(m), c.item ? MoveToItem(m, c.item) : MoveTo(outside)},
                   {"on the item", c.item ? Highlighted(m, c.item) : std::function<bool()>{}, Release(), 50}});
        EXPECT_CHOSEN(r, c.chosen ? 100 : 0, c.chosen);
        EXPECT_TRUE(NothingLeftOpen());
        Drain();
        EXPECT_FALSE(Saw(weMouseDown, desk_));  // a release drops nothing through
    }
}

// ---- Hot mode ----

// With "hotMenus" on, releasing the button that opened the menu leaves it
// open; a click inside chooses; a click outside chooses nothing and reaches
// the document window under it as a mouse down when "dropThroughClicks" is
// on.
TEST_F(PopUpTracking, HotModeClicks) {
    struct Case {
        const char *name;
        int32 item;  // 0: click outside the menu
        int32 dropThrough;
        bool dropped;
    } cases[] = {
        {"click inside", 3, 1, false},
        {"click outside, dropped through", 0, 1, true},
        {"click outside, not dropped through", 0, 0, false},
    };
    MenuHandle m = MakeMenu(101, 6);
    ASSERT_NE(m, nullptr);
    const Point outside{600, 800};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gMGConfigSettings.hotMenus = 1;
        gMGConfigSettings.dropThroughClicks = c.dropThrough;
        PressAt(Middle(kAnchor));
        const PopUpResult r = Track(
            m, kAnchor, 0,
            {{"open", IsOpen(m), Release()},
             {"still open after the release", IsOpen(m), c.item ? MoveToItem(m, c.item) : MoveTo(outside), 500},
             {"ready to click", c.item ? Highlighted(m, c.item) : IsOpen(m),
              [this] {
                  PressButton(1);
                  ReleaseButton(1);
              }}});
        EXPECT_CHOSEN(r, c.item ? 101 : 0, c.item);
        EXPECT_TRUE(NothingLeftOpen());
        Drain();
        const std::vector<WEvent> downs = Seen(weMouseDown, desk_);
        ASSERT_EQ(downs.size(), c.dropped ? 1u : 0u);
        if (c.dropped) {
            const Point local = DeskPoint(outside);
            EXPECT_EQ(WEventPointV(downs[0].where), local.v);
            EXPECT_EQ(WEventPointH(downs[0].where), local.h);
        }
        SeenEvents().clear();
    }
}

// ---- Submenus ----

// Resting on an item with a submenu opens it only after more than 400 ms;
// the submenu's item is then chosen by releasing over it.
TEST_F(PopUpTracking, ASubmenuOpensAfterTheDelay) {
    MenuHandle sub = MakeMenu(201, 3);
    MenuHandle m = MakeMenu(200, 4, {}, {{2, sub}});
    PressAt(Middle(kAnchor));
    const PopUpResult r = Track(m, kAnchor, 0,
                                {{"open", IsOpen(m), MoveToItem(m, 2)},
                                 {"on the item", Highlighted(m, 2), nullptr},
                                 {"390 ms later", nullptr, [sub] { EXPECT_FALSE((*sub)->window); }, 380},
                                 {"the submenu open", IsOpen(sub), MoveToItem(sub, 3)},
                                 {"on its item", Highlighted(sub, 3), Release()}});
    EXPECT_GT(RanAt(3) - RanAt(1), 390u);
    EXPECT_LT(RanAt(3) - RanAt(1), 600u);
    EXPECT_CHOSEN(r, 201, 3);
    EXPECT_TRUE(NothingLeftOpen());
}

// Moving from an open submenu back into its parent keeps the submenu for
// 400 ms: returning within that time finds it open (and the parent shows
// the item that owns it again); staying longer closes it.
TEST_F(PopUpTracking, ALeftSubmenuIsKept400ms) {
    struct Case {
        const char *name;
        uint32 away;
        bool kept;
    } cases[] = {
        {"back within 400 ms", 200, true},
        {"away longer", 700, false},
    };
    MenuHandle sub = MakeMenu(211, 3);
    MenuHandle m = MakeMenu(210, 4, {}, {{2, sub}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PressAt(Middle(kAnchor));
        std::vector<MenuStep> steps = {
            {"open", IsOpen(m), MoveToItem(m, 2)},
            {"the submenu open", IsOpen(sub), MoveToItem(sub, 1)},
            {"in the submenu", Highlighted(sub, 1), MoveToItem(m, 4)},
            {"back in the parent", Highlighted(m, 4), nullptr},
        };
        if (c.kept) {
            steps.push_back({"a while later", IsOpen(sub), MoveToItem(sub, 2), c.away});
            steps.push_back({"back in the submenu", Highlighted(sub, 2),
                             Both([m] { EXPECT_EQ((*m)->currentItem, 2); }, Release())});
        } else {
            steps.push_back({"the submenu closed", IsClosed(sub), nullptr});
            steps.push_back({"still on the parent's item", Highlighted(m, 4), Release(), c.away - 400});
        }
        const PopUpResult r = Track(m, kAnchor, 0, std::move(steps));
        if (c.kept) {
            EXPECT_CHOSEN(r, 211, 2);
        } else {
            EXPECT_CHOSEN(r, 210, 4);
            EXPECT_GE(RanAt(4) - RanAt(2), 400u);  // closed once 400 ms had passed
        }
        EXPECT_TRUE(NothingLeftOpen());
    }
}

// Moving from an item toward its open submenu across the rows below it
// keeps the item while the pointer goes on moving at 5 pixels or more per
// 100 ms (even at less per 50 ms) inside the band between it and the
// submenu. Stopping moves the highlight to the row under the pointer once
// the grace time has passed; leaving the band to the left ends the grace
// at once.
TEST_F(PopUpTracking, TheDiagonalGraceBand) {
    struct Case {
        const char *name;
        int32 moves;       // moves along the path to the submenu, 50 ms apart
        Point then;        // then moves by this much, 50 ms apart,
        int32 thenMoves;   //   until the pointer is in the submenu
        int32 chosenId, chosenItem;  // item 0: the submenu's under the pointer
    } cases[] = {
        {"keeps moving", 8, {0, 0}, 0, 221, 4},
        {"moves slowly but steadily", 2, {1, 3}, 30, 221, 0},
        {"stops on the way", 2, {0, 0}, 0, 220, 3},
        {"leaves the band", 2, {0, -10}, 3, 220, 3},
    };
    MenuHandle sub = MakeMenu(221, 6);
    MenuHandle m = MakeMenu(220, {"A long first item", "With a submenu", "Third item", "Fourth item", "Fifth item"},
                            {}, {{2, sub}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PressAt(Middle(kAnchor));
        Point from{}, to{}, at{};
        int32 under = 0;
        std::vector<MenuStep> steps = {
            {"open", IsOpen(m), MoveToItem(m, 2)},
            {"the submenu open", IsOpen(sub),
             [&] {
                 from = ItemPoint(m, 2);
                 to = ItemPoint(sub, 4);
                 to.h = int16(MenuRect(sub).left + 6);
             }},
        };
        // The path from the item to the submenu's item 4 in eight moves: the
        // second leaves the item for the row below, where the band starts.
        for (int32 k = 1; k <= c.moves; ++k)
            steps.push_back({"move " + std::to_string(k), nullptr,
                             [&, this, k] {
                                 EXPECT_EQ((*m)->currentItem, 2);
                                 EXPECT_TRUE((*sub)->window);
                                 at = Point{int16(from.v + (to.v - from.v) * k / 8),
                                            int16(from.h + (to.h - from.h) * k / 8)};
                                 MovePointer(at.h, at.v);
                             },
                             50});
        // Moving left, the highlight has moved 150 ms after the pointer left
        // the item; inside the band it has not.
        for (int32 j = 1; j <= c.thenMoves; ++j)
            steps.push_back({"then " + std::to_string(j), nullptr,
                             [&, this, j] {
                                 if (at.h >= MenuRect(sub).left + 3) return;
                                 if (j == 3) {
                                     EXPECT_EQ((*m)->currentItem, c.chosenId == 220 ? 3 : 2);
                                 }
                                 at = Point{int16(at.v + c.then.v), int16(at.h + c.then.h)};
                                 MovePointer(at.h, at.v);
                             },
                             50});
        if (c.chosenId == 220 && c.thenMoves == 0)
            steps.push_back({"resting", nullptr, [m] { EXPECT_EQ((*m)->currentItem, 2); }, 150});
        if (c.chosenId == 221)
            steps.push_back({"in the submenu", [&] { return (*sub)->currentItem > 0; },
                             Both([&] { under = (*sub)->currentItem; }, Release())});
        else
            steps.push_back({"the row under the pointer", Highlighted(m, 3), Release()});
        const PopUpResult r = Track(m, kAnchor, 0, std::move(steps));
        EXPECT_CHOSEN(r, c.chosenId, c.chosenItem ? c.chosenItem : under);
        EXPECT_TRUE(NothingLeftOpen());
    }
}

// A submenu that would pass the screen's right edge opens to the left of
// its item, and its own submenu keeps opening to the left; in the middle of
// the screen both open to the right, overlapping their items by 5 pixels.
TEST_F(PopUpTracking, LeftwardSubmenusNearTheRightEdge) {
    MenuHandle third = MakeMenu(232, 3);
    MenuHandle second = MakeMenu(231, {"Second level", "Plain"}, {}, {{1, third}});
    MenuHandle m = MakeMenu(230, {"First level", "Plain"}, {}, {{1, second}});
    const int16 width = (*m)->rect.right;
    struct Case {
        const char *name;
        Rect anchor;
        bool leftward;
    } cases[] = {
        {"right edge", {300, int16(1280 - width - 20), 318, int16(1280 - 20)}, true},
        {"middle", {300, 500, 318, 600}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PressAt(Middle(c.anchor));
        auto check = [&](MenuHandle parent, MenuHandle child) {
            const Rect item = ItemRect(parent, 1), sub = MenuRect(child);
            EXPECT_EQ((*child)->opensLeftward != 0, c.leftward);
            // The window lies 1 pixel right of the rect it was opened at.
            if (c.leftward) {
                EXPECT_NEAR(sub.right, item.left + 5, 1);
            } else {
                EXPECT_NEAR(sub.left, item.right - 5, 1);
            }
            EXPECT_LE(sub.right, 1280 - 4);
        };
        const PopUpResult r =
            Track(m, c.anchor, 0,
                  {{"open", IsOpen(m), MoveToItem(m, 1)},
                   {"second open", IsOpen(second), Both([&] { check(m, second); }, MoveToItem(second, 1))},
                   {"third open", IsOpen(third), Both([&] { check(second, third); }, MoveToItem(third, 2))},
                   {"on its item", Highlighted(third, 2), Release()}});
        EXPECT_CHOSEN(r, 232, 2);
        EXPECT_TRUE(NothingLeftOpen());
    }
}

// In hot mode, with the pointer off the menus: the keys open two levels of
// submenus; then each Escape or left arrow closes the deepest submenu and
// tracks its parent, and at the root ends tracking with nothing.
TEST_F(PopUpTracking, EscapeAndLeftGoBackLevelByLevel) {
    MenuHandle third = MakeMenu(242, 3);
    MenuHandle second = MakeMenu(241, {"Second level", "Plain"}, {}, {{1, third}});
    MenuHandle m = MakeMenu(240, {"First level", "Plain"}, {}, {{1, second}});
    const KeySym keys[] = {XK_Escape, XK_Left};
    for (KeySym back : keys) {
        SCOPED_TRACE(back == XK_Escape ? "Escape" : "left arrow");
        gMGConfigSettings.hotMenus = 1;
        PressAt(Middle(kAnchor));
        const PopUpResult r =
            Track(m, kAnchor, 0,
                  {{"open", IsOpen(m), Release()},
                   {"released", IsOpen(m), MoveTo(Point{700, 900}), 200},
                   {"off the menus", nullptr, Type(XK_Down), 200},
                   {"first item", Highlighted(m, 1), Type(XK_Right)},
                   {"second open", [&] { return IsOpen(second)() && (*second)->currentItem == 1; }, Type(XK_Right)},
                   {"third open", IsOpen(third), Type(back)},
                   {"third closed", [&] { return IsClosed(third)() && IsOpen(second)(); }, Type(back)},
                   {"second closed", [&] { return IsClosed(second)() && IsOpen(m)(); }, Type(back)}});
        EXPECT_CHOSEN(r, 0, 0);
        EXPECT_TRUE(NothingLeftOpen());
        Drain();
    }
}

// A submenu tracked again after the left arrow closed the one below it
// behaves as when it was just opened: from the item that owns it, the
// pointer moving steadily toward it across the parent's other rows leaves
// the owner highlighted (the grace band), and its item is then chosen.
TEST_F(PopUpTracking, AfterTheLeftArrowTheOwnerItemLeadsIntoItsSubmenu) {
    MenuHandle third = MakeMenu(262, 3);
    MenuHandle second = MakeMenu(261, {"Second level", "Two", "Three", "Four", "Five", "Six"}, {}, {{1, third}});
    MenuHandle m = MakeMenu(260, {"A long first item", "Second item", "Third item", "Fourth item", "Fifth item"}, {},
                            {{1, second}});
    gMGConfigSettings.hotMenus = 1;
    PressAt(Middle(kAnchor));
    Point from{}, to{};
    int32 under = 0;
    std::vector<MenuStep> steps = {
        {"open", IsOpen(m), Release()},
        {"released", IsOpen(m), MoveTo(Point{700, 900}), 200},
        {"off the menus", nullptr, Type(XK_Down), 200},
        {"first item", Highlighted(m, 1), Type(XK_Right)},
        {"second open", [&] { return IsOpen(second)() && (*second)->currentItem == 1; }, Type(XK_Right)},
        {"third open", IsOpen(third), Type(XK_Left)},
        {"third closed", [&] { return IsClosed(third)() && IsOpen(second)(); },
         [&] {
             from = ItemPoint(m, 1);
             to = ItemPoint(second, 4);
             to.h = int16(MenuRect(second).left + 6);
             MovePointer(from.h, from.v);
         }},
    };
    // Eight moves 50 ms apart from the owner item to the submenu's item 4,
    // over the parent's rows 2 to 4.
    for (int32 k = 1; k <= 8; ++k)
        steps.push_back({"move " + std::to_string(k), nullptr,
                         [&, this, k] {
                             EXPECT_EQ((*m)->currentItem, 1);
                             EXPECT_TRUE((*second)->window);
                             MovePointer(from.h + (to.h - from.h) * k / 8, from.v + (to.v - from.v) * k / 8);
                         },
                         50});
    steps.push_back({"in the submenu", [&] { return (*second)->currentItem > 0; },
                     Both([&] { under = (*second)->currentItem; },
                          [this] {
                              PressButton(1);
                              ReleaseButton(1);
                          })});
    const PopUpResult r = Track(m, kAnchor, 0, std::move(steps));
    EXPECT_CHOSEN(r, 261, under);
    EXPECT_GT(under, 0);
    EXPECT_TRUE(NothingLeftOpen());
    Drain();
}

// An initial item beyond the count tracks as the last item: the menu opens
// with that item over the anchor, and releasing there without moving
// chooses it.
TEST_F(PopUpTracking, AnInitialItemBeyondTheCountIsTheLast) {
    MenuHandle m = MakeMenu(250, 10);
    const Rect anchor{500, 300, 518, 400};
    struct Case {
        const char *name;
        int32 initial;
    } cases[] = {{"the last", 10}, {"beyond", 25}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PressAt(Middle(anchor));
        Rect over{};
        const PopUpResult r = Track(m, anchor, c.initial,
                                    {{"open", IsOpen(m), [&] { over = ItemRect(m, 10); }},
                                     {"the last item under the pointer", Highlighted(m, 10), Release()}});
        EXPECT_NEAR(over.top, anchor.top, 1);
        EXPECT_CHOSEN(r, 250, 10);
        EXPECT_TRUE(NothingLeftOpen());
    }
}

}  // namespace

namespace {

WEvent PointerAt(Point global, intptr_t what = weMouseMove) {
    WEvent e{};
    e.what = what;
    e.global = WEventPointWord(global.v, global.h);
    return e;
}
WEvent KeyOf(int16 vkey) {
    WEvent e{};
    e.what = weKey;
    e.vkey = WEventVKeyWord(vkey);
    return e;
}

// A pop-up its owner tracks one event at a time (a selection label's item
// menu): it opens with the initial item highlighted and scrolled into view;
// the arrow and page keys move the current item; the pointer makes the item
// under it current, choosable unless it is disabled, and none off the
// items.
TEST_F(PopUpTracking, AMenuItsOwnerTracksFollowsKeysAndPointer) {
    MenuHandle m = MakeMenu(270, 20, {6});
    MSetHasScrollBar(m, 1);
    MSetDimension(m, 0, 5 * (*m)->lineHeight);
    MCalcSize(m);
    ASSERT_NE(MOpenPopUp(m, &kAnchor, 15), nullptr);
    ASSERT_TRUE(Serve(IsOpen(m)));
    const auto shown = [&](int32 n) {
        const Rect r = ItemRect(m, n);
        return !DEmptyRect(&r);
    };
    EXPECT_EQ((*m)->currentItem, 15);
    EXPECT_TRUE(shown(15)) << "the initial item is not shown";

    struct Key {
        int16 vkey;
        int32 current;
    } keys[] = {{vkDown, 16}, {vkUp, 15}, {vkUp, 14}, {vkPageDown, 18}, {vkPageUp, 14}};
    for (const Key &k : keys) {
        const WEvent e = KeyOf(k.vkey);
        EXPECT_EQ(MTrackMenuKey(m, &e), k.current) << k.vkey;
        EXPECT_TRUE(shown(k.current)) << "item " << k.current << " is not shown";
    }

    // Item 6 disabled, brought into view by the keys.
    for (int32 i = 0; i < 8; i++) {
        const WEvent up = KeyOf(vkUp);
        MTrackMenuKey(m, &up);
    }
    struct Pointer {
        const char *what;
        int32 item;  // under the pointer (0: off the menu)
        int32 selectable, current;
    } points[] = {{"an item", 7, 1, 7}, {"a disabled item", 6, 0, 6}, {"off the menu", 0, 0, 0}};
    for (const Pointer &p : points) {
        SCOPED_TRACE(p.what);
        const Rect menu = MenuRect(m);
        const Point at = p.item ? ItemPoint(m, p.item) : Point{int16((menu.top + menu.bottom) / 2), int16(menu.left - 40)};
        const WEvent e = PointerAt(at);
        EXPECT_EQ(MTrackMenuPointer(m, &e), p.selectable);
        EXPECT_EQ((*m)->currentItem, p.current);
    }
    CloseMenu(m, nullptr);
    EXPECT_TRUE(NothingLeftOpen());
}

}  // namespace
