// Window geometry and focus on the test server: local and screen
// coordinates, the window manager's frames from the built-in values and the
// preferences, what a configure stores, the keyboard focus events, the
// active state and its order when the X input focus moves.
#include "windows/windgeom.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbstring.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/windupdate.h"
#include "windows/wind.h"
#include "windows/wstartup.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/geomtest.h"

namespace {

using geomtest::Delivered;
using geomtest::LogOf;
using geomtest::SameRect;
using geomtest::Text;
using WindGeom = GeomTest;

// ---- Coordinates ----

TEST_F(WindGeom, CoordinatesConvertBetweenLocalAndScreen) {
    StartUp();
    WindHandle w = Make(0, Rect{100, 100, 300, 400});
    ASSERT_NE(w, nullptr);
    Rect r;
    WGetRect(w, &r);
    EXPECT_TRUE(SameRect(r, Rect{0, 0, 200, 300})) << Text(r);
    WGetBounds(w, &r);
    EXPECT_TRUE(SameRect(r, Rect{100, 100, 300, 400})) << Text(r);

    // A point {v, h} in local coordinates and where it lies on the screen,
    // with the local origin at the top-left and moved to {100, 50}.
    struct Case {
        Point origin, local, global;
    } cases[] = {
        {{0, 0}, {0, 0}, {100, 100}},
        {{0, 0}, {10, 20}, {110, 120}},
        {{0, 0}, {-5, -7}, {95, 93}},
        {{100, 50}, {100, 50}, {100, 100}},
        {{100, 50}, {110, 70}, {110, 120}},
        {{100, 50}, {0, 0}, {0, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.origin.v) + "," + std::to_string(c.local.v) + "," +
                     std::to_string(c.local.h));
        (*w)->localRect = Rect{c.origin.v, c.origin.h, int16(c.origin.v + 200), int16(c.origin.h + 300)};
        Point p = c.local;
        WLocalToGlobal(w, &p);
        EXPECT_EQ(p.v, c.global.v);
        EXPECT_EQ(p.h, c.global.h);
        WGlobalToLocal(w, &p);
        EXPECT_EQ(p.v, c.local.v);
        EXPECT_EQ(p.h, c.local.h);
        // The screen bounds do not move with the origin.
        WGetBounds(w, &r);
        EXPECT_TRUE(SameRect(r, Rect{100, 100, 300, 400})) << Text(r);
    }

    // Both corners of a rectangle, and the current window standing in.
    Rect local{110, 60, 120, 80};
    WPortSave save;
    WSetup(w, &save);
    WLocalToGlobalRect(kWindCurrent, &local);
    WRestore(&save);
    EXPECT_TRUE(SameRect(local, Rect{110, 110, 120, 130})) << Text(local);
    WDestroy(w);
}

// ---- Frames ----

TEST_F(WindGeom, FramesAreBuiltInUntilAPreferenceGivesThem) {
    StartUp();
    struct Case {
        int32 style;
        Rect frame;
    } builtIn[] = {
        {kWStyleTopLevel, {24, 5, 5, 5}},
        {kWStyleDocWindow, {24, 5, 5, 5}},
        {0, {1, 1, 1, 1}},
        {kWStyleMenu, {1, 1, 1, 1}},
        {kWStyleEventHandler, {1, 1, 1, 1}},
    };
    for (const Case &c : builtIn) {
        Rect frame{};
        EXPECT_EQ(WGetShellRect(c.style, &frame), &frame);
        EXPECT_TRUE(SameRect(frame, c.frame)) << c.style << ": " << Text(frame);
    }
}

TEST_F(WindGeom, FramesComeFromThePreferencesAndPlaceNewWindows) {
    // Stored as {top, left, top + bottom, left + right} in the geometry
    // form WxH+X+Y: a frame {25, 5, 5, 5} for top-level windows, {3, 2, 4,
    // 6} for the others.
    StartUp("*xwmShellRect.Title: 5x5+5+25\n"
            "*xwmShellRect.NoTitle: 6x4+2+3\n");
    Rect frame{};
    WGetShellRect(kWStyleDocWindow, &frame);
    EXPECT_TRUE(SameRect(frame, Rect{25, 5, 5, 5})) << Text(frame);
    WGetShellRect(kWStyleFloating, &frame);
    EXPECT_TRUE(SameRect(frame, Rect{3, 2, 4, 6})) << Text(frame);

    // The X window is placed so that its content lands at the rectangle.
    static int askedX, askedY;
    gXDoor.XCreateWindow = [](Display *d, Window parent, int x, int y, unsigned w, unsigned h, unsigned b,
                              int depth, unsigned cls, Visual *v, unsigned long mask,
                              XSetWindowAttributes *a) {
        askedX = x;
        askedY = y;
        return kDefaultXDoor.XCreateWindow(d, parent, x, y, w, h, b, depth, cls, v, mask, a);
    };
    WindHandle top = Make(kWStyleDocWindow, Rect{100, 100, 300, 400});
    EXPECT_EQ(askedX, 95);
    EXPECT_EQ(askedY, 75);
    WindHandle other = Make(0, Rect{100, 100, 300, 400});
    EXPECT_EQ(askedX, 98);
    EXPECT_EQ(askedY, 97);
    gXDoor.XCreateWindow = kDefaultXDoor.XCreateWindow;
    WDestroy(top);
    WDestroy(other);
}

// ---- Configure ----

TEST_F(WindGeom, AConfigureStoresPositionAndSize) {
    StartUp();
    WindHandle w = Make(0, Rect{100, 100, 300, 400}, 1);
    ASSERT_NE(w, nullptr);
    ASSERT_NE((*w)->xWindow, 0u);
    (*w)->localRect = Rect{10, 20, 210, 320};  // an origin of its own, kept

    // The server moves the window with its one-pixel border: the content
    // lies one pixel in.
    XMoveResizeWindow(gDisplay, (*w)->xWindow, 199, 149, 120, 80);
    XSync(gDisplay, False);
    XEvent event;
    ASSERT_TRUE(XCheckTypedWindowEvent(gDisplay, (*w)->xWindow, ConfigureNotify, &event));
    WConfigureNotify(&event);
    EXPECT_EQ((*w)->globalPos.v, 150);
    EXPECT_EQ((*w)->globalPos.h, 200);
    Rect r;
    WGetRect(w, &r);
    EXPECT_TRUE(SameRect(r, Rect{10, 20, 90, 140})) << Text(r);
    WGetBounds(w, &r);
    EXPECT_TRUE(SameRect(r, Rect{150, 200, 230, 320})) << Text(r);

    // A configure of an X window that belongs to no window, or of one the
    // server no longer has, changes nothing.
    Window stranger = XCreateSimpleWindow(gDisplay, XDefaultRootWindow(gDisplay), 0, 0, 10, 10, 0, 0, 0);
    event.xconfigure.window = stranger;
    event.xconfigure.width = 5;
    WConfigureNotify(&event);
    unsigned long real = (*w)->xWindow;
    (*w)->xWindow = stranger;
    XDestroyWindow(gDisplay, stranger);
    XSync(gDisplay, False);
    WConfigureNotify(&event);
    (*w)->xWindow = real;
    WGetBounds(w, &r);
    EXPECT_TRUE(SameRect(r, Rect{150, 200, 230, 320})) << Text(r);
    WDestroy(w);
}

// ---- Focus and activation ----

TEST_F(WindGeom, FocusMovesWithKillThenSet) {
    StartUp();
    WindHandle a = Make(0, Rect{10, 10, 50, 50});
    WindHandle b = Make(0, Rect{10, 60, 50, 100});
    ASSERT_TRUE(a && b);
    auto word = [](WindHandle w) { return reinterpret_cast<intptr_t>(w); };
    struct Step {
        WindHandle to;
        std::vector<Delivered> expected;
    } steps[] = {
        {a, {{a, weSetFocus, 0}}},
        {a, {}},  // already there: nothing
        {b, {{a, weKillFocus, word(b)}, {b, weSetFocus, word(a)}}},
        {nullptr, {{b, weKillFocus, 0}}},
        {nullptr, {}},
    };
    for (const Step &s : steps) {
        SeenEvents().clear();
        WSetFocus(s.to);
        EXPECT_EQ(WGetFocus(), s.to);
        auto got = LogOf({weSetFocus, weKillFocus});
        ASSERT_EQ(got.size(), s.expected.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].window, s.expected[i].window) << i;
            EXPECT_EQ(got[i].what, s.expected[i].what) << i;
            EXPECT_EQ(got[i].where, s.expected[i].where) << i;
        }
    }

    // A focus change asked for while one delivers its events is ignored.
    static WindHandle gOther;
    gOther = b;
    WSetEventProc(a, [](WEvent *event, intptr_t refCon) {
        if (event->what == weSetFocus) WSetFocus(gOther);
        return RecordEvent(event, refCon);
    });
    SeenEvents().clear();
    WSetFocus(a);
    EXPECT_EQ(WGetFocus(), a);
    EXPECT_EQ(LogOf({weSetFocus, weKillFocus}).size(), 1u);
    WDestroy(a);
    WDestroy(b);
}

TEST_F(WindGeom, ActivationFollowsVisibilityAndTheDocumentWindow) {
    StartUp();
    WindHandle doc = Make(kWStyleDocWindow, Rect{40, 40, 140, 240});
    WindHandle floater = Make(kWStyleFloating, Rect{40, 300, 90, 400});
    ASSERT_TRUE(doc && floater);

    // A hidden window refuses to be activated; deactivating it is allowed.
    EXPECT_EQ(DoTWindActivate(doc, 1), 0);
    EXPECT_FALSE(WIsActive(doc));
    EXPECT_EQ(DoTWindActivate(doc, 0), 1);
    EXPECT_TRUE(LogOf({weWindActivate, weWindDeactivate}).empty());

    WShow(doc);
    SeenEvents().clear();
    EXPECT_EQ(DoTWindActivate(doc, 1), 1);
    EXPECT_EQ(DoTWindActivate(doc, 1), 1);  // no change: no second event
    EXPECT_TRUE(WIsActive(doc));
    EXPECT_EQ(WActiveDocWind(), doc);
    EXPECT_EQ(DoTWindActivate(doc, 0), 1);
    auto got = LogOf({weWindActivate, weWindDeactivate});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].what, weWindActivate);
    EXPECT_EQ(got[1].what, weWindDeactivate);
    EXPECT_EQ(WActiveDocWind(), nullptr);

    // A floating window is active while visible whatever is asked, and is
    // never the active document window.
    WShow(floater);
    EXPECT_TRUE(WIsActive(floater));
    EXPECT_EQ(DoTWindActivate(floater, 0), 1);
    EXPECT_TRUE(WIsActive(floater));
    EXPECT_EQ(WActiveDocWind(), nullptr);
    WHide(floater);
    EXPECT_EQ(DoTWindActivate(floater, 1), 0);
    EXPECT_FALSE(WIsActive(floater));

    // A stacked modal window that does not float is the active document
    // window, active or not.
    WindHandle modal = Make(kWStyleModal | kWStyleTopLevel, Rect{60, 60, 100, 200}, 1);
    ASSERT_NE(modal, nullptr);
    DoTWindActivate(doc, 1);
    EXPECT_EQ(WActiveDocWind(), modal);
    WHide(modal);
    EXPECT_EQ(WActiveDocWind(), doc);

    // WSetActiveFocus: deactivating changes the state only; activating
    // also gives the focus and raises the window.
    WindHandle focus = WGetFocus();
    WSetActiveFocus(doc, 0);
    EXPECT_FALSE(WIsActive(doc));
    EXPECT_EQ(WGetFocus(), focus);
    WSetActiveFocus(doc, 1);
    EXPECT_TRUE(WIsActive(doc));
    EXPECT_EQ(WGetFocus(), doc);
    EXPECT_FALSE(WIsIconic(doc));
    WDestroy(modal);
    WDestroy(floater);
    WDestroy(doc);
}

TEST_F(WindGeom, TheXInputFocusActivatesInOrderAndFollowsBringToFront) {
    StartUp();
    WindHandle a = Make(kWStyleDocWindow, Rect{40, 40, 140, 240}, 1);
    WindHandle b = Make(kWStyleDocWindow, Rect{40, 300, 140, 500}, 1);
    ASSERT_TRUE(a && b);
    SeenEvents().clear();

    // The server moves the input focus: the window losing it is
    // deactivated before the one getting it is activated.
    XSetInputFocus(gDisplay, (*a)->xWindow, RevertToPointerRoot, CurrentTime);
    ASSERT_TRUE(LoopUntil([&] { return WIsActive(a); }));
    XSetInputFocus(gDisplay, (*b)->xWindow, RevertToPointerRoot, CurrentTime);
    ASSERT_TRUE(LoopUntil([&] { return WIsActive(b) && !WIsActive(a); }));
    auto got = LogOf({weWindActivate, weWindDeactivate});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].window, a);
    EXPECT_EQ(got[0].what, weWindActivate);
    EXPECT_EQ(got[1].window, a);
    EXPECT_EQ(got[1].what, weWindDeactivate);
    EXPECT_EQ(got[2].window, b);
    EXPECT_EQ(got[2].what, weWindActivate);

    // While the input focus is on one of the program's windows, bringing
    // another to the front takes the keyboard focus and the input focus.
    WBringToFront(a);
    EXPECT_EQ(WGetFocus(), a);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(gDisplay, &focus, &revert);
    EXPECT_EQ(focus, (*a)->xWindow);

    // When a window that is not the program's has it, the input focus
    // stays there.
    Window stranger = XCreateSimpleWindow(gDisplay, XDefaultRootWindow(gDisplay), 600, 10, 20, 20, 0, 0, 0);
    XMapWindow(gDisplay, stranger);
    XSync(gDisplay, False);
    XSetInputFocus(gDisplay, stranger, RevertToPointerRoot, CurrentTime);
    WBringToFront(b);
    EXPECT_EQ(WGetFocus(), b);
    XGetInputFocus(gDisplay, &focus, &revert);
    EXPECT_EQ(focus, stranger);
    XDestroyWindow(gDisplay, stranger);

    // A floating window is raised and shown without taking any focus.
    WindHandle floater = Make(kWStyleFloating, Rect{200, 40, 240, 140});
    ASSERT_NE(floater, nullptr);
    WBringToFront(floater);
    EXPECT_TRUE(WIsVisible(floater));
    EXPECT_EQ(WGetFocus(), b);
    WDestroy(floater);
    WDestroy(a);
    WDestroy(b);
}

}  // namespace
