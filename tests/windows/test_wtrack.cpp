// The tracking loop: the time-out's idle event on a test clock, coalesced
// motion, the ways tracking ends and the misuse that is an internal error,
// application events at the tracking level, an exposure drawn at once, raw
// buttons, keys, key releases and crossings, and an idle event whose window
// has gone. XTEST makes the input.
#include "windows/wtrack.h"

#include <atomic>
#include <functional>

#include "graphics/drawwind.h"
#include "platform/qbtime.h"
#include "tests/platform/platformtest.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wind.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "tests/windows/trackclock.h"
#include "windows/keys_x.h"

namespace {

// Long enough for X input to arrive; a failing test gets an idle event in
// place of hanging.
constexpr int32 kInputWait = 5000;

class Tracking : public TrackClockTest {
protected:
    static WEvent Next(int32 timeout = kInputWait) {
        WEvent e{};
        WGetTrackEvent(&e, timeout);
        return e;
    }
    static Point Where(const WEvent &e) { return Point{WEventPointV(e.where), WEventPointH(e.where)}; }
    static Point Global(const WEvent &e) { return Point{WEventPointV(e.global), WEventPointH(e.global)}; }
    WindHandle TestWindow() { return MakeWindow(kWStyleDocWindow, Rect{100, 100, 300, 400}); }
};

#define EXPECT_POINT(p, v_, h_)   \
    do {                          \
        EXPECT_EQ((p).v, (v_));   \
        EXPECT_EQ((p).h, (h_));   \
    } while (0)

// ---- Time-out ----

// The last mouse event comes back as weMouseIdle once more than the time-out
// has passed on the clock, counted after each pass; the slices run with the
// tracking flag.
TEST_F(Tracking, TheTimeOutGivesTheLastMouseEventAsIdle) {
    WindHandle w = TestWindow();
    ASSERT_NE(w, nullptr);
    MovePointerTo(w, 30, 40);
    Settle();
    Point global = {30, 40};
    WLocalToGlobal(w, &global);
    struct Case {
        int32 timeout, step, urgency, slices;
    } cases[] = {
        {0, 1, 0, 1},    // after the first idle pass (a real 20 ms wait)
        {0, 1, 1, 1},    // the 5 ms wait
        {50, 10, 2, 6},  // 50 ms exactly is not yet more than the time-out
        {50, 25, 2, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timeout * 100 + c.step);
        UseTestClock(c.step, c.urgency);
        gSlices = 0;
        WStartTrack();
        WEvent e = Next(c.timeout);
        EXPECT_EQ(e.what, weMouseIdle);
        EXPECT_EQ(e.window, reinterpret_cast<intptr_t>(w));
        EXPECT_POINT(Where(e), 30, 40);
        EXPECT_POINT(Global(e), global.v, global.h);
        EXPECT_EQ(gSlices, c.slices);
        EXPECT_EQ(gSliceFlag, 1);
        WEndTrack();
    }

    // The local point is worked out again from the global one: the window's
    // origin moved meanwhile.
    WSetOrigin(w, Point{10, 20});
    UseTestClock(1, 2);
    WStartTrack();
    WEvent e = Next(0);
    EXPECT_EQ(e.what, weMouseIdle);
    EXPECT_POINT(Where(e), 40, 60);
    Point last{};
    WGetLastGlobalPos(&last);
    EXPECT_POINT(last, global.v, global.h);
    EXPECT_TRUE(SeenEvents().empty());
}

// A window destroyed after the last mouse event is never looked into: the
// idle event names the current window and keeps the global point.
TEST_F(Tracking, AnIdleEventWhoseWindowHasGoneNamesTheCurrentWindow) {
    Rect r = {100, 100, 200, 200};
    WindHandle gone = WCreate(kWStyleDocWindow, "Gone"_ps, RecordEvent, &r, 0, 1, 0);
    ASSERT_NE(gone, nullptr);
    XSetInputFocus(gDisplay, (*gone)->xWindow, RevertToPointerRoot, CurrentTime);
    Settle();
    MovePointerTo(gone, 10, 10);
    Settle();
    ASSERT_EQ(WLastMouseEvent()->window, reinterpret_cast<intptr_t>(gone));
    Point global = {WEventPointV(WLastMouseEvent()->global), WEventPointH(WLastMouseEvent()->global)};
    WDestroy(gone);
    Settle();  // frees the record
    UseTestClock(1, 2);
    WStartTrack();
    WEvent e = Next(0);
    EXPECT_EQ(e.what, weMouseIdle);
    EXPECT_EQ(e.window, reinterpret_cast<intptr_t>(gCurWind));
    EXPECT_POINT(Where(e), global.v, global.h);
}

// ---- The end of tracking ----

// The end reaches the caller once, however it came; asking again is an
// internal error that still answers weTrackEnd.
TEST_F(Tracking, TheEndIsReportedOnceHoweverItCame) {
    // The application window's procedure runs a main loop pass for user
    // event 9, as a modal dialog would.
    WSetEventProc(gAppWind, [](WEvent *event, intptr_t refCon) -> int32 {
        RecordEvent(event, refCon);
        if (event->what == weUserEvent && WEventUserSubCode(*event) == 9) WMainLoop(0);
        return 1;
    });
    struct Case {
        const char *name;
        std::function<void()> end, cleanUp;
    } cases[] = {
        {"WEndTrack", [] { WEndTrack(); }, [] {}},
        {"a suspension", [] { WFakeSuspend(3); }, [] { WFakeSuspend(0); }},
        {"a suspension already over", [] {
             WFakeSuspend(3);
             WFakeSuspend(0);
         }, [] {}},
        {"a main loop run by an application event",
         [] {
             WEvent e = WMakeUserEvent(kWAppWindow, 9, 0, 0, 0, 0, 0);
             WPostEvent(&e, 0, kWPostAnyLoop);
         },
         [] {}},
    };
    UseTestClock(1, 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WStartTrack();
        c.end();
        EXPECT_EQ(Next(0).what, weTrackEnd);
        WEvent again{};
        EXPECT_NE(AssertionsOf([&] { WGetTrackEvent(&again, 0); }), "");
        EXPECT_EQ(again.what, weTrackEnd);
        c.cleanUp();
        WEndTrack();
    }
}

// Tracking inside tracking is an internal error that changes nothing.
TEST_F(Tracking, TrackingWhileTrackingIsAnInternalError) {
    UseTestClock(1, 2);
    WStartTrack();
    EXPECT_NE(AssertionsOf([] { WStartTrack(); }), "");
    EXPECT_EQ(gTrackLevel.load(), 1);
    EXPECT_EQ(Next(0).what, weMouseIdle);
}

// Queued application events are dispatched while tracking, with the tracking
// level counted: inside the root loop one for the root loop waits.
TEST_F(Tracking, ApplicationEventsAreDispatchedAtTheTrackingLevel) {
    WEvent any = WMakeUserEvent(kWAppWindow, 1, 0, 0, 0, 0, 0);
    WEvent root = WMakeUserEvent(kWAppWindow, 2, 0, 0, 0, 0, 0);
    ASSERT_EQ(WPostEvent(&any, 0, kWPostAnyLoop), mgNoErr);
    ASSERT_EQ(WPostEvent(&root, 0, kWPostRootLoop), mgNoErr);
    gNestingLevel = 1;
    UseTestClock(1, 2);
    WStartTrack();
    EXPECT_EQ(Next(0).what, weMouseIdle);
    std::vector<WEvent> users = Seen(weUserEvent);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(WEventUserSubCode(users[0]), 1);
    WEndTrack();
    EXPECT_EQ(WEventQSize(), 1);
    gNestingLevel = 0;
}

// ---- X input ----

// Ten moves queued before the call come back as one weMouseMove at the last
// place; nothing reaches the window's procedure.
TEST_F(Tracking, QueuedMotionIsCoalesced) {
    WindHandle w = TestWindow();
    ASSERT_NE(w, nullptr);
    WStartTrack();
    for (int i = 0; i < 10; i++) MovePointerTo(w, int16(20 + i), int16(30 + 2 * i));
    XSync(gDisplay, False);
    ASSERT_GE(XPending(gDisplay), 10);
    WEvent e = Next();
    EXPECT_EQ(e.what, weMouseMove);
    EXPECT_EQ(e.window, reinterpret_cast<intptr_t>(w));
    EXPECT_POINT(Where(e), 29, 48);
    EXPECT_EQ(XPending(gDisplay), 0);
    EXPECT_FALSE(Saw(weMouseMove));
}

// An Expose is drawn before the press queued behind it comes back.
TEST_F(Tracking, AnExposureIsDrawnAtOnce) {
    WindHandle w = TestWindow();
    ASSERT_NE(w, nullptr);
    MovePointerTo(w, 50, 50);
    Settle();
    WStartTrack();
    XClearArea(gDisplay, (*w)->xWindow, 0, 0, 20, 20, True);
    XSync(gDisplay, False);
    PressButton(1);
    XSync(gDisplay, False);
    WEvent e = Next();
    EXPECT_EQ(e.what, weMouseDown);
    EXPECT_TRUE(Saw(weWindDraw, w));
    ReleaseButton(1);
    EXPECT_EQ(Next().what, weMouseUp);

    // An area invalidated without X is drawn while tracking idles.
    SeenEvents().clear();
    WInvalRect(w, nullptr);
    UseTestClock(1, 2);
    EXPECT_EQ(Next(0).what, weMouseIdle);
    EXPECT_TRUE(Saw(weWindDraw, w));
}

// Presses and releases come back translated, never dispatched.
TEST_F(Tracking, ButtonsComeBackRaw) {
    WindHandle w = TestWindow();
    ASSERT_NE(w, nullptr);
    MovePointerTo(w, 60, 70);
    Settle();
    struct Case {
        unsigned button;
        intptr_t press;
    } cases[] = {{1, weMouseDown}, {3, wePopupClick}};
    WStartTrack();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        Click(c.button);
        WEvent press = Next();
        EXPECT_EQ(press.what, c.press);
        EXPECT_EQ(press.window, reinterpret_cast<intptr_t>(w));
        EXPECT_POINT(Where(press), 60, 70);
        EXPECT_EQ(Next().what, weMouseUp);
    }
    EXPECT_TRUE(SeenEvents().empty());
}

// A key comes back for the current window; a key release, as the last mouse
// event made idle with the modifiers left; a modifier key's press idle with
// its bit. None is dispatched.
TEST_F(Tracking, KeysAndKeyReleases) {
    WindHandle w = TestWindow();
    ASSERT_NE(w, nullptr);
    MovePointerTo(w, 40, 20);
    Settle();
    WSwitchPort(w);
    WStartTrack();

    PressKey(XK_a);
    WEvent key = Next();
    EXPECT_EQ(key.what, weKey);
    EXPECT_EQ(key.window, reinterpret_cast<intptr_t>(w));
    EXPECT_EQ(key.ch, 'a');
    ReleaseKey(XK_a);
    WEvent release = Next();
    EXPECT_EQ(release.what, weMouseIdle);
    EXPECT_EQ(release.window, reinterpret_cast<intptr_t>(w));
    EXPECT_POINT(Where(release), 40, 20);

    PressKey(XK_Shift_L);
    WEvent shift = Next();
    EXPECT_EQ(shift.what, weMouseIdle);
    EXPECT_EQ(uint32(shift.modifiers) & kWModShift, kWModShift);
    ReleaseKey(XK_Shift_L);
    release = Next();
    EXPECT_EQ(release.what, weMouseIdle);
    EXPECT_EQ(uint32(release.modifiers) & kWModShift, 0u);
    EXPECT_POINT(Where(release), 40, 20);

    EXPECT_TRUE(SeenEvents().empty());
}

// Leaving a window gives weMouseLeave at the crossing point, entering one
// weMouseMove there; the last global position follows.
TEST_F(Tracking, CrossingsBecomeLeaveAndMove) {
    WindHandle w = TestWindow();
    ASSERT_NE(w, nullptr);
    MovePointerTo(w, 50, 50);
    Settle();
    WStartTrack();

    MovePointer(20, 30);  // root coordinates, outside the window
    WEvent leave = Next();
    EXPECT_EQ(leave.what, weMouseLeave);
    EXPECT_EQ(leave.window, reinterpret_cast<intptr_t>(w));
    // The crossing point, from where the X window lies on the screen.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(gDisplay, (*w)->xWindow, DefaultRootWindow(gDisplay), 0, 0, &x, &y, &child);
    Point outside = {int16((*w)->localRect.top + 30 - y), int16((*w)->localRect.left + 20 - x)};
    EXPECT_POINT(Where(leave), outside.v, outside.h);
    WLocalToGlobal(w, &outside);
    EXPECT_POINT(Global(leave), outside.v, outside.h);
    Point last{};
    WGetLastGlobalPos(&last);
    EXPECT_POINT(last, outside.v, outside.h);

    MovePointerTo(w, 60, 70);
    WEvent enter = Next();
    EXPECT_EQ(enter.what, weMouseMove);
    EXPECT_EQ(enter.window, reinterpret_cast<intptr_t>(w));
    EXPECT_POINT(Where(enter), 60, 70);
    EXPECT_TRUE(SeenEvents().empty());
}

}  // namespace
