// The window records on the test server: the X window each style gets, the
// window list and the modal stack, showing and hiding, disposal through the
// window manager's event procedure at the root loop, style changes, event
// delivery and routing, titles, the document icon, and a window manager's
// close request for each kind of window.
#include "windows/wind.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "exec/virecbits.h"
#include "graphics/region.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"
#include "tests/platform/platformtest.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/widle.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"
#include "windows/windgeom.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "graphics/xdoor.h"
#include "tests/platform/waitlimit.h"

namespace {

// What the event procedure of a test window heard, in order.
struct Heard {
    std::vector<WEvent> events;
    std::vector<WindHandle> portDuring;  // gCurWind while each event ran
    std::vector<intptr_t> refCons;
    std::function<void(WEvent *)> also;  // run inside the procedure
    std::vector<intptr_t> Whats() const {
        std::vector<intptr_t> w;
        for (const WEvent &e : events) w.push_back(e.what);
        return w;
    }
    int32 Count(intptr_t what) const {
        int32 n = 0;
        for (const WEvent &e : events) n += e.what == what;
        return n;
    }
};

// The event procedure of the test windows: the reference value is the
// window's Heard record.
int32 Listen(WEvent *event, intptr_t refCon) {
    Heard *heard = reinterpret_cast<Heard *>(refCon);
    heard->events.push_back(*event);
    heard->portDuring.push_back(gCurWind);
    heard->refCons.push_back(refCon);
    if (heard->also) heard->also(event);
    return 7;
}

struct CommandLine {
    std::vector<std::string> args;
    std::vector<char *> argv;
    explicit CommandLine(const std::string &display) {
        args = {"quarbit", "-pref", "", "-display", display};
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
    }
};

// The whole platform start-up on screen 0 for each test, with the
// application counted as started so that queued events are delivered.
class Wind : public XDisplayTest {
protected:
    void SetUp() override {
        XDisplayTest::SetUp();
        line_ = std::make_unique<CommandLine>(ScreenName(0));
        ASSERT_EQ(WStartUpTo(int32(line_->args.size()), line_->argv.data(), WLevel::complete, nullptr,
                             nullptr),
                  mgNoErr);
        gAppInitialized.store(1);
        ServeQueue();  // the launch's own events
    }
    void TearDown() override {
        gWQuitFlag.store(0);
        gAppInitialized.store(0);
        gNestingLevel.store(0);
        WShutDown(nullptr, nullptr);
        XDisplayTest::TearDown();
    }

    WindHandle Make(int32 style, Heard *heard, Rect rect = {100, 100, 200, 300}, int32 show = 0,
                    ConstPStr title = nullptr) {
        return WCreate(style, title, Listen, &rect, 0, show, reinterpret_cast<intptr_t>(heard));
    }

    // Takes one deliverable queued event and dispatches it; false when there
    // is none.
    static bool ServeOne() {
        WEvent e;
        if (!WGetAppEvent(&e)) return false;
        WDispatchEvent(&e);
        return true;
    }

    // Takes the deliverable queued events and hands each to WDispatchEvent,
    // as the root loop does; returns how many it took.
    static int32 ServeQueue() {
        int32 n = 0;
        WEvent e;
        while (WGetAppEvent(&e)) {
            WDispatchEvent(&e);
            n++;
        }
        return n;
    }

    // Runs single passes of the main loop until done holds; false when it
    // never does.
    static bool LoopUntil(const std::function<bool()> &done) {
        auto end = std::chrono::steady_clock::now() + kHangTime;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            WMainLoop(0);
        }
        return true;
    }

    std::unique_ptr<CommandLine> line_;
};

bool InList(WindHandle window) {
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w))
        if (w == window) return true;
    return false;
}

std::string Text(ConstPStr p) { return std::string(reinterpret_cast<const char *>(p + 1), p[0]); }

// ---- Styles ----

TEST_F(Wind, EachStyleGetsItsXWindow) {
    struct Case {
        int32 style;
        bool xWindow, overrideRedirect, saveUnder, transient, protocols, fixedSize;
    } cases[] = {
        // style   X      o-r    save   trans  proto  fixed
        {0x0, true, true, false, true, false, false},        // plain: unmanaged
        {kWStyleMenu, true, true, true, true, false, false}, // menu: save-under
        {kWStyleTipStrip, true, true, false, true, false, false},
        {kWStyleDocWindow, true, false, false, true, true, true},  // not resizable: transient
        {kWStyleDocWindow | kWStyleResizable, true, false, false, false, true, false},
        {kWStyleEventHandler, false, false, false, false, false, false},
        {kWStyleOutsideList, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        Heard heard;
        WindHandle w = Make(c.style, &heard);
        ASSERT_NE(w, nullptr);
        const WindRec &r = **w;
        EXPECT_EQ(r.style, c.style);
        EXPECT_EQ(r.cursor, -1);
        EXPECT_EQ(r.visible, 0);
        EXPECT_EQ(InList(w), c.style != kWStyleOutsideList);
        EXPECT_EQ(r.xWindow != 0, c.xWindow);
        if (c.style == kWStyleEventHandler) {
            EXPECT_TRUE(heard.events.empty());  // complete before weWindCreate
        } else {
            EXPECT_EQ(heard.Whats(), std::vector<intptr_t>{weWindCreate});
            EXPECT_EQ(r.minSize.v, 47);
            EXPECT_EQ(r.minSize.h, 34);
            EXPECT_EQ(r.maxSize.v, 30000);
            EXPECT_EQ(r.depth, 24);
            EXPECT_EQ(r.normalBounds.top, 100);
            EXPECT_EQ(r.normalBounds.right, 300);
        }
        if (c.xWindow) {
            EXPECT_EQ(r.localRect.top, 0);
            EXPECT_EQ(r.localRect.left, 0);
            EXPECT_EQ(r.localRect.bottom, 100);
            EXPECT_EQ(r.localRect.right, 200);
            EXPECT_EQ(r.globalPos.v, 100);
            EXPECT_EQ(r.globalPos.h, 100);
            EXPECT_EQ(WHostWindToWind(r.xWindow), w);
            XWindowAttributes a;
            ASSERT_TRUE(XGetWindowAttributes(gDisplay, r.xWindow, &a));
            EXPECT_EQ(bool(a.override_redirect), c.overrideRedirect);
            EXPECT_EQ(bool(a.save_under), c.saveUnder);
            EXPECT_EQ(a.width, 200);
            EXPECT_EQ(a.height, 100);
            EXPECT_EQ(a.border_width, 1);
            Window parent = 0;
            EXPECT_EQ(XGetTransientForHint(gDisplay, r.xWindow, &parent) != 0, c.transient);
            if (c.transient) {
                EXPECT_EQ(parent, gTopLevel);
            }
            Atom *protocols = nullptr;
            int count = 0;
            bool hasProtocols = XGetWMProtocols(gDisplay, r.xWindow, &protocols, &count) && count == 1;
            EXPECT_EQ(hasProtocols, c.protocols);
            if (hasProtocols) {
                EXPECT_EQ(protocols[0], gWMDeleteWindowAtom);
            }
            if (protocols) XFree(protocols);
            if (c.protocols) {
                XSizeHints hints{};
                long supplied = 0;
                ASSERT_TRUE(XGetWMNormalHints(gDisplay, r.xWindow, &hints, &supplied));
                EXPECT_EQ(hints.win_gravity, NorthWestGravity);
                EXPECT_EQ(bool(hints.flags & PMaxSize), c.fixedSize);
                EXPECT_EQ(hints.min_width, c.fixedSize ? 200 : 34);
                EXPECT_EQ(hints.min_height, c.fixedSize ? 100 : 47);
                XWMHints *wm = XGetWMHints(gDisplay, r.xWindow);
                ASSERT_NE(wm, nullptr);
                EXPECT_TRUE(wm->input);
                EXPECT_EQ(wm->initial_state, NormalState);
                XFree(wm);
            }
        }
        WDestroy(w);
        EXPECT_FALSE(InList(w));
        ServeQueue();
    }
}

// The content lands at the rectangle: the X window is placed by the learnt
// frame of its style; an empty rectangle gives a 5 x 5 window at the origin.
TEST_F(Wind, PlacementAndTheEmptyRectangle) {
    for (int32 style : {int32(kWStyleDocWindow), 0}) {
        SCOPED_TRACE(style);
        Heard heard;
        WindHandle w = Make(style, &heard, Rect{100, 100, 300, 400});
        Rect frame;
        WGetShellRect(style, &frame);
        Window root;
        int x, y;
        unsigned width, height, border, depth;
        ASSERT_TRUE(XGetGeometry(gDisplay, (*w)->xWindow, &root, &x, &y, &width, &height, &border,
                                 &depth));
        EXPECT_EQ(x, 100 - frame.left);
        EXPECT_EQ(y, 100 - frame.top);
        EXPECT_EQ(width, 300u);
        EXPECT_EQ(height, 200u);
        WDestroy(w);
    }
    Heard heard;
    Rect empty{40, 40, 40, 90};
    WindHandle w = WCreate(0, nullptr, Listen, &empty, 0, 0, reinterpret_cast<intptr_t>(&heard));
    EXPECT_EQ((*w)->globalPos.v, 0);
    EXPECT_EQ((*w)->globalPos.h, 0);
    EXPECT_EQ((*w)->localRect.bottom, 5);
    EXPECT_EQ((*w)->localRect.right, 5);
    char *name = nullptr;
    ASSERT_TRUE(XFetchName(gDisplay, (*w)->xWindow, &name));
    EXPECT_STREQ(name, "Untitled 1");
    XFree(name);
    WDestroy(w);
    ServeQueue();
}

// ---- Showing, hiding and the modal stack ----

TEST_F(Wind, ShowingAndHidingKeepTheModalStack) {
    Heard ha, hb, hc;
    WindHandle a = Make(kWStyleModal | kWStyleTopLevel, &ha, Rect{10, 10, 60, 110});
    WindHandle b = Make(kWStyleModal | kWStyleTopLevel, &hb, Rect{20, 20, 70, 120});
    WindHandle c = Make(kWStyleDocWindow, &hc, Rect{30, 30, 80, 130});
    WindHandle top = nullptr;
    EXPECT_FALSE(WModalWindExist(&top));

    WShow(a);
    WShow(b);
    WShow(c);  // not modal: not stacked
    EXPECT_TRUE(WModalWindExist(&top));
    EXPECT_EQ(top, b);
    EXPECT_EQ((*b)->nextModal, a);
    EXPECT_TRUE(WIsVisible(a) && WIsVisible(b) && WIsVisible(c));
    EXPECT_EQ(ha.Count(weWindShow), 1);

    WShow(b);  // already visible: nothing
    EXPECT_EQ(hb.Count(weWindShow), 1);

    WHide(a);  // from the middle of the stack
    EXPECT_EQ(gWM.modalTop, b);
    EXPECT_EQ((*b)->nextModal, nullptr);
    WShow(a);  // back on top
    EXPECT_EQ(gWM.modalTop, a);
    EXPECT_EQ((*a)->nextModal, b);
    EXPECT_EQ(ha.Count(weWindHide), 1);
    // While its hide event runs the window still counts as visible.
    hb.also = [&](WEvent *e) {
        if (e->what == weWindHide) {
            EXPECT_TRUE(WIsVisible(b));
        }
    };
    WHide(b);
    hb.also = nullptr;
    EXPECT_FALSE(WIsVisible(b));
    EXPECT_EQ(gWM.modalTop, a);
    WHide(a);
    EXPECT_FALSE(WModalWindExist(nullptr));
    EXPECT_FALSE(WIsVisible(nullptr));
    for (WindHandle w : {a, b, c}) WDestroy(w);
    ServeQueue();
}

// Showing waits for the window's first Expose (and takes it) only when the
// window meets the screen, then invalidates all of it.
TEST_F(Wind, ShowingWaitsForTheExposeOnlyOnTheScreen) {
    static int looks;
    looks = 0;
    gXDoor.XCheckTypedWindowEvent = [](Display *d, Window w, int type, XEvent *e) -> Bool {
        looks++;
        return kDefaultXDoor.XCheckTypedWindowEvent(d, w, type, e);
    };
    Heard on, off;
    WindHandle seen = Make(0, &on, Rect{50, 50, 100, 150});
    WindHandle away = Make(0, &off, Rect{-500, -500, -400, -400});
    WShow(away);
    EXPECT_EQ(looks, 0);
    WShow(seen);
    EXPECT_GE(looks, 1);
    XEvent expose;
    EXPECT_FALSE(XCheckTypedWindowEvent(gDisplay, (*seen)->xWindow, Expose, &expose));
    Rect inval;
    ASSERT_TRUE(WGetInvalBounds(seen, &inval));
    EXPECT_TRUE(DEqualRect(&inval, &(*seen)->localRect));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(gDisplay, (*seen)->xWindow, &a));
    EXPECT_EQ(a.map_state, IsViewable);
    WHide(seen);
    XSync(gDisplay, False);
    ASSERT_TRUE(XGetWindowAttributes(gDisplay, (*seen)->xWindow, &a));
    EXPECT_EQ(a.map_state, IsUnmapped);
    XDoorReset();
    WDestroy(seen);
    WDestroy(away);
    ServeQueue();
}

// A window shown at once that no window manager handles is mapped with its
// making: one round trip in all, and it is on the screen with its first
// Expose taken and its whole content invalid, as WShow leaves any window.
// A server refusing it leaves a record without an X window, as ever.
TEST_F(Wind, ShownAtCreationWithoutAWindowManagerInOneRoundTrip) {
    static int syncs;
    gXDoor.XSync = [](Display *d, Bool discard) {
        syncs++;
        return kDefaultXDoor.XSync(d, discard);
    };
    for (int32 style : {int32(kWStyleMenu), int32(kWStyleTipStrip), 0, int32(kWStyleDocWindow)}) {
        SCOPED_TRACE(style);
        Heard heard;
        syncs = 0;
        WindHandle w = Make(style, &heard, Rect{50, 50, 100, 150}, 1);
        ASSERT_NE(w, nullptr);
        if (!(style & kWStyleTopLevel)) {
            EXPECT_EQ(syncs, 1);
        }
        const std::vector<intptr_t> whats = heard.Whats();
        ASSERT_GE(whats.size(), 2u);
        EXPECT_EQ(whats[0], weWindCreate);
        EXPECT_EQ(whats[1], weWindShow);
        EXPECT_EQ((*w)->visible, 1);
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(gDisplay, (*w)->xWindow, &a));
        EXPECT_EQ(a.map_state, IsViewable);
        XEvent expose;
        EXPECT_FALSE(XCheckTypedWindowEvent(gDisplay, (*w)->xWindow, Expose, &expose));
        Rect inval;
        ASSERT_TRUE(WGetInvalBounds(w, &inval));
        EXPECT_TRUE(DEqualRect(&inval, &(*w)->localRect));
        WDestroy(w);
        ServeQueue();
    }

    // A depth the server has no visual for: refused.
    gXDoor.XCreateWindow = [](Display *d, Window parent, int x, int y, unsigned w, unsigned h, unsigned b, int,
                              unsigned cls, Visual *v, unsigned long mask, XSetWindowAttributes *a) {
        return kDefaultXDoor.XCreateWindow(d, parent, x, y, w, h, b, 7, cls, v, mask, a);
    };
    Heard heard;
    WindHandle refused = Make(kWStyleMenu, &heard, Rect{50, 50, 100, 150}, 1);
    XDoorReset();
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ((*refused)->xWindow, 0u);
    EXPECT_EQ((*refused)->visible, 1);
    WDestroy(refused);
    ServeQueue();
}

TEST_F(Wind, EventHandlersCannotBeShown) {
    ContinueAfterAssert keepGoing;
    Heard heard;
    WindHandle w = Make(kWStyleEventHandler, &heard);
    WShow(w);
    EXPECT_FALSE(WIsVisible(w));
    EXPECT_TRUE(heard.events.empty());
    WDestroy(w);
    ServeQueue();
}

// ---- Disposal ----

// A window destroyed inside a nested loop keeps its record until the root
// loop takes its disposal; no event reaches it meanwhile.
TEST_F(Wind, DisposalWaitsForTheRootLoop) {
    Heard heard;
    WindHandle w = Make(kWStyleDocWindow, &heard, Rect{10, 10, 60, 60}, 1);
    unsigned long xWindow = (*w)->xWindow;
    // The window destroys itself from its own event procedure.
    heard.also = [&](WEvent *e) {
        if (e->what == weTimer) WDestroy(w);
    };
    gNestingLevel.store(2);  // a dialog's loop
    WEvent timer{weTimer, reinterpret_cast<intptr_t>(w), 1, 0, 0, 0, 0, {0, 0, 0}};
    WSendEvent(&timer);
    heard.also = nullptr;
    EXPECT_EQ(heard.Count(weWindHide), 1);
    EXPECT_TRUE((*w)->dying);
    EXPECT_EQ((*w)->proc, nullptr);
    EXPECT_FALSE(InList(w));
    EXPECT_EQ(ServeQueue(), 0);  // nothing for the nested loop
    EXPECT_EQ(AZCheckHandle(w), mgNoErr);
    size_t before = heard.events.size();
    WSendEvent(&timer);
    EXPECT_EQ(heard.events.size(), before);

    gNestingLevel.store(1);
    EXPECT_EQ(ServeQueue(), 1);
    EXPECT_NE(AZCheckHandle(w), mgNoErr);
    XSync(gDisplay, False);
    XWindowAttributes a;
    XErrorTrap trap(gDisplay);
    XGetWindowAttributes(gDisplay, xWindow, &a);
    EXPECT_EQ(trap.Sync(), BadWindow);
}

// The disposal of the current window is queued again until it is not.
TEST_F(Wind, TheCurrentWindowIsFreedOnlyOnceItIsNot) {
    Heard heard;
    WindHandle w = Make(0, &heard);
    gNestingLevel.store(1);
    WPortSave save{};
    WSetup(w, &save);
    (*w)->portUses = 0;  // counted as released: only the current port holds it
    WDestroy(w);
    EXPECT_TRUE(ServeOne());  // queued again
    EXPECT_EQ(AZCheckHandle(w), mgNoErr);
    EXPECT_EQ(WEventQSize(), 1);
    (*w)->portUses = 1;
    WRestore(&save);
    EXPECT_TRUE(ServeOne());
    EXPECT_EQ(WEventQSize(), 0);
    EXPECT_NE(AZCheckHandle(w), mgNoErr);
    // A second WDestroy of a dying window queues nothing more.
    WindHandle v = Make(0, &heard);
    WDestroy(v);
    WDestroy(v);
    EXPECT_EQ(WEventQSize(), 1);
    ServeQueue();
}

TEST_F(Wind, FreeingAWindowInUseAsAPortIsAMixup) {
    ContinueAfterAssert keepGoing;
    Heard heard;
    WindHandle w = Make(0, &heard);
    gNestingLevel.store(1);
    (*w)->portUses = 1;
    WDestroy(w);
    ServeQueue();
    EXPECT_EQ(AZCheckHandle(w), mgNoErr);  // kept: never freed under a port
    (*w)->portUses = 0;
    WEvent again{weDisposeWind, reinterpret_cast<intptr_t>(gWindowManager),
                 reinterpret_cast<intptr_t>(w), 0, 0, 0, 0, {0, 0, 0}};
    WWindowManagerProc(&again, 0);
    EXPECT_NE(AZCheckHandle(w), mgNoErr);
    // A disposal for a record that WDestroy never handed over frees nothing.
    WindHandle live = Make(0, &heard);
    WEvent stray{weDisposeWind, reinterpret_cast<intptr_t>(gWindowManager),
                 reinterpret_cast<intptr_t>(live), 0, 0, 0, 0, {0, 0, 0}};
    WWindowManagerProc(&stray, 0);
    EXPECT_TRUE(InList(live));
    WDestroy(live);
    ServeQueue();
}

// ---- Styles changed ----

TEST_F(Wind, ChangingTheStyle) {
    Heard heard;
    WindHandle w = Make(kWStyleDocWindow, &heard, Rect{40, 50, 140, 250}, 1, "Tide"_ps);
    unsigned long first = (*w)->xWindow;
    // Only the closeable bit: the same X window.
    EXPECT_EQ(WSetStyle(w, kWStyleDocWindow & ~kWStyleCloseable), mgNoErr);
    EXPECT_EQ((*w)->xWindow, first);
    EXPECT_EQ(WGetStyle(w), kWStyleDocWindow & ~kWStyleCloseable);
    EXPECT_EQ(WSetStyle(w, WGetStyle(w)), mgNoErr);

    // Any other bit: a new X window with the title, place, size, visibility
    // and event procedure of the old.
    EXPECT_EQ(WSetStyle(w, 0), mgNoErr);
    unsigned long second = (*w)->xWindow;
    EXPECT_NE(second, first);
    EXPECT_EQ(WGetStyle(w), 0);
    EXPECT_TRUE(WIsVisible(w));
    EXPECT_EQ(WGetEventProc(w), &Listen);
    uint8 title[256];
    WGetTitle(w, title);
    EXPECT_EQ(Text(title), "Tide");
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(gDisplay, second, &a));
    EXPECT_TRUE(a.override_redirect);
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_EQ(a.width, 200);
    EXPECT_EQ(a.height, 100);
    Rect frame;
    WGetShellRect(0, &frame);
    EXPECT_EQ(a.x, 50 - frame.left);
    EXPECT_EQ(a.y, 40 - frame.top);
    EXPECT_EQ(WHostWindToWind(first), nullptr);

    // The server refusing the new window leaves everything as it was.
    gXDoor.XCreateWindow = [](Display *, Window, int, int, unsigned, unsigned, unsigned, int,
                              unsigned, Visual *, unsigned long, XSetWindowAttributes *) -> Window {
        return 0;
    };
    EXPECT_EQ(WSetStyle(w, kWStyleDocWindow), mgErrImageMemory);
    XDoorReset();
    EXPECT_EQ((*w)->xWindow, second);
    EXPECT_EQ(WGetStyle(w), 0);
    WDestroy(w);
    ServeQueue();
}

// ---- Delivery ----

TEST_F(Wind, SendingMakesTheWindowThePortForItsOwnEvents) {
    Heard heard, handler;
    WindHandle w = Make(0, &heard);
    WindHandle h = Make(kWStyleEventHandler, &handler);
    heard.events.clear();
    heard.portDuring.clear();
    WEvent draw{weTimer, reinterpret_cast<intptr_t>(w), 3, 0, 0, 0, 0, {0, 0, 0}};
    EXPECT_EQ(WSendEvent(&draw), 7);
    WEvent created{weWindDestroy, reinterpret_cast<intptr_t>(w), 0, 0, 0, 0, 0, {0, 0, 0}};
    EXPECT_EQ(WSendEvent(&created), 7);
    WEvent toHandler{weTimer, reinterpret_cast<intptr_t>(h), 0, 0, 0, 0, 0, {0, 0, 0}};
    EXPECT_EQ(WSendEvent(&toHandler), 7);
    ASSERT_EQ(heard.portDuring.size(), 2u);
    EXPECT_EQ(heard.portDuring[0], w);        // positive code, X window: the port
    EXPECT_EQ(heard.portDuring[1], nullptr);  // negative code: no change
    EXPECT_EQ(handler.portDuring.back(), nullptr);  // no X window
    EXPECT_EQ(heard.refCons[0], reinterpret_cast<intptr_t>(&heard));
    EXPECT_EQ(gCurWind, nullptr);
    EXPECT_EQ((*w)->portUses, 0);

    // The current-window word is resolved and stored back.
    WPortSave save{};
    WSetup(w, &save);
    WEvent current{weTimer, kWCurrentWindow, 0, 0, 0, 0, 0, {0, 0, 0}};
    WSendEvent(&current);
    WRestore(&save);
    EXPECT_EQ(current.window, reinterpret_cast<intptr_t>(w));

    // Without a procedure, or after the quit, nothing is delivered.
    WSetEventProc(w, nullptr);
    EXPECT_EQ(WSendEvent(&draw), 0);
    WSetEventProc(w, Listen);
    gWQuitFlag.store(1);
    size_t before = heard.events.size();
    EXPECT_EQ(WSendEvent(&draw), 0);
    EXPECT_EQ(heard.events.size(), before);
    gWQuitFlag.store(0);
    WDestroy(w);
    WDestroy(h);
    ServeQueue();
}

TEST_F(Wind, DispatchMovesTheFocusAndFiltersMoves) {
    Heard ha, hb;
    WindHandle a = Make(kWStyleDocWindow, &ha, Rect{10, 10, 110, 110}, 1);
    WindHandle b = Make(kWStyleDocWindow, &hb, Rect{10, 200, 110, 300}, 1);
    WSetFocus(a);
    hb.events.clear();
    WEvent down{weMouseDown, reinterpret_cast<intptr_t>(b), WEventPointWord(5, 5), 0, 0x40, 0, 0,
                {0, 0, 0}};
    WDispatchEvent(&down);
    EXPECT_EQ(WGetFocus(), b);
    EXPECT_EQ(hb.Whats(), (std::vector<intptr_t>{weSetFocus, weMouseDown}));
    hb.events.clear();
    WEvent popup{wePopupClick, reinterpret_cast<intptr_t>(b), 0, 0, 0x400, 0, 0, {0, 0, 0}};
    WDispatchEvent(&popup);  // already the focus: no focus events
    EXPECT_EQ(hb.Whats(), std::vector<intptr_t>{wePopupClick});

    // A move is delivered unless the idle rule holds it back.
    Rect idle{0, 0, 50, 50};
    DRgn idleRgn = DRectRgn(&idle);
    WSetIdleRgn(b, idleRgn, 1);
    DDestroyRgn(idleRgn);
    hb.events.clear();
    WEvent inside{weMouseMove, reinterpret_cast<intptr_t>(b), WEventPointWord(10, 10), 0, 0, 0, 0,
                  {0, 0, 0}};
    WEvent outside{weMouseMove, reinterpret_cast<intptr_t>(b), WEventPointWord(80, 80), 0, 0, 0, 0,
                   {0, 0, 0}};
    EXPECT_EQ(WDispatchEvent(&inside), 7);
    EXPECT_EQ(WDispatchEvent(&outside), 0);
    EXPECT_EQ(hb.Whats(), std::vector<intptr_t>{weMouseMove});

    // The default procedure hides the window on a close request.
    WSetEventProc(a, WDefaultWindProc);
    EXPECT_EQ(WRequestClose(a), 0);
    EXPECT_FALSE(WIsVisible(a));
    WDestroy(a);
    WDestroy(b);
    ServeQueue();
}

// ---- Titles and the document icon ----

TEST_F(Wind, Titles) {
    uint8 out[300];
    WGetTitle(gAppWind, out);
    EXPECT_EQ(Text(out), "Event handler");
    Heard heard;
    WindHandle root = Make(kWStyleRoot, &heard);
    WGetTitle(root, out);
    EXPECT_EQ(Text(out), "Root window");

    WindHandle w = Make(kWStyleDocWindow, &heard, Rect{10, 10, 50, 50}, 0, "Alpha"_ps);
    WGetTitle(w, out);
    EXPECT_EQ(Text(out), "Alpha");
    WSetTitle(w, "Beta"_ps);
    WGetTitle(w, out);
    EXPECT_EQ(Text(out), "Beta");
    char *icon = nullptr;
    ASSERT_TRUE(XGetIconName(gDisplay, (*w)->xWindow, &icon));
    EXPECT_STREQ(icon, "Beta");
    XFree(icon);

    // A name longer than a Pascal string is cut to 255 bytes, nothing
    // written past them.
    std::string longName(300, 'n');
    XStoreName(gDisplay, (*w)->xWindow, longName.c_str());
    memset(out, 0xA5, sizeof out);
    WGetTitle(w, out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(Text(out), longName.substr(0, 255));
    EXPECT_EQ(out[256], 0xA5);
    WDestroy(w);
    WDestroy(root);
    ServeQueue();
}

TEST_F(Wind, TheDocumentIcon) {
    char name[] = "/tmp/qbwindiconXXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    PathGuard path{std::string(name)};
    ASSERT_EQ(RCreateFile(path, 1, FourCC("QBIT"), FourCC("TEST"), 0600), mgNoErr);
    RsrcFileRefnum file = 0;
    ASSERT_EQ(ROpenFile(path, kRsrcOpenReadWrite, &file, nullptr, nullptr), mgNoErr);
    UHandle shortIcon = AZNewHClr(200);
    UHandle icon = AZNewHClr(256);
    for (int i = 0; i < 128; i++) (*icon)[i] = uint8(i == 0 ? 0x80 : 0);  // top-left pixel
    for (int i = 128; i < 256; i++) (*icon)[i] = 0xff;
    ASSERT_EQ(RAdd(shortIcon, file, kRsrcKindICNList, 1, nullptr), mgNoErr);
    ASSERT_EQ(RAdd(icon, file, kRsrcKindICNList, 2, nullptr), mgNoErr);

    EXPECT_EQ(WSetDocIcon(file, 1), mgErrArg);  // shorter than icon and mask
    EXPECT_EQ(gDocIconPixmap, 0u);
    EXPECT_EQ(WSetDocIcon(file, 3), mgErrRsrcNotFound);
    ASSERT_EQ(WSetDocIcon(file, 2), mgNoErr);
    ASSERT_NE(gDocIconPixmap, 0u);
    ASSERT_NE(gDocIconMask, 0u);
    // Most significant bit first: the first bit is the top-left pixel.
    XImage *image = XGetImage(gDisplay, gDocIconPixmap, 0, 0, 32, 32, 1, XYPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 0, 0), 1u);
    EXPECT_EQ(XGetPixel(image, 7, 0), 0u);
    XDestroyImage(image);
    {
        ContinueAfterAssert keepGoing;
        EXPECT_EQ(WSetDocIcon(file, 2), mgErrArg);  // a second icon
    }

    Heard heard;
    WindHandle top = Make(kWStyleDocWindow, &heard);
    WindHandle plain = Make(0, &heard);
    XWMHints *hints = XGetWMHints(gDisplay, (*top)->xWindow);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->flags & IconPixmapHint);
    EXPECT_EQ(hints->icon_pixmap, gDocIconPixmap);
    EXPECT_EQ(hints->icon_mask, gDocIconMask);
    XFree(hints);
    EXPECT_EQ(XGetWMHints(gDisplay, (*plain)->xWindow), nullptr);
    WDestroy(top);
    WDestroy(plain);
    ServeQueue();
    RCloseFile(file);
    unlink(name);
}

TEST_F(Wind, SmallRoutines) {
    Heard heard;
    WindHandle floating = Make(kWStyleTipStrip, &heard);
    WindHandle plain = Make(0, &heard);
    WSetFloatLayer(floating, 3);
    EXPECT_EQ((*floating)->floatLayer, 3);
    {
        ContinueAfterAssert keepGoing;
        WSetFloatLayer(plain, 3);
        EXPECT_EQ((*plain)->floatLayer, 0);
    }
    WSetRefCon(plain, 99);
    EXPECT_EQ(WGetRefCon(plain), 99);
    WSetRefCon(plain, reinterpret_cast<intptr_t>(&heard));
    EXPECT_EQ(WFirstSubWindow(0), plain);  // the newest is at the head
    EXPECT_EQ(WNextSubWindow(plain), floating);
    EXPECT_EQ(WFirstSubWindow(1), nullptr);
    EXPECT_EQ(WHostWindToWind(0), nullptr);
    EXPECT_EQ(WHostWindToWind(0x7fffffff), nullptr);
    EXPECT_EQ(WEatEventForChild(41), 41);
    EXPECT_EQ(WPointToWindow(plain, Point{1, 2}), plain);
    EXPECT_EQ(WRealWind(kWindApp), gAppWind);
    EXPECT_EQ(WGetDepth(plain), 24);
    {
        ContinueAfterAssert keepGoing;
        EXPECT_EQ(WRealWind(nullptr), nullptr);
        EXPECT_EQ(WRealWind(kWindCurrent), nullptr);  // no current window
    }
    // A floating window is active exactly while it is visible.
    WShow(floating);
    EXPECT_TRUE(WIsActive(floating));
    WHide(floating);
    EXPECT_FALSE(WIsActive(floating));
    WDestroy(floating);
    WDestroy(plain);
    ServeQueue();
}

// ---- A window manager's close request ----

// Sends WM_DELETE_WINDOW to the X window from a connection of its own, as a
// window manager would.
void SendDelete(unsigned long xWindow) {
    Display *wm = XOpenDisplay(DisplayString(gDisplay));
    ASSERT_NE(wm, nullptr);
    SendDeleteWindow(wm, xWindow);
    XSync(wm, False);
    XCloseDisplay(wm);
}

TEST_F(Wind, CloseRequestsFromTheWindowManager) {
    Heard closeable, fixed, anyTime, modal;
    WindHandle a = Make(kWStyleDocWindow, &closeable, Rect{10, 10, 60, 60}, 1);
    WindHandle b = Make(kWStyleTopLevel | kWStyleDocument, &fixed, Rect{10, 100, 60, 160}, 1);
    WindHandle c = Make(kWStyleDocWindow | kWStyleCloseWhileModal, &anyTime, Rect{10, 200, 60, 260}, 1);
    // Without a modal window a closeable window hears the request, a
    // window that is not closeable does not.
    SendDelete((*b)->xWindow);
    SendDelete((*a)->xWindow);
    ASSERT_TRUE(LoopUntil([&] { return closeable.Count(weCloseRequest) == 1; }));
    EXPECT_EQ(fixed.Count(weCloseRequest), 0);
    const WEvent &request = closeable.events.back();
    EXPECT_EQ(request.where, 0);

    // With a modal window up, only it and windows that may close meanwhile.
    WindHandle m = Make(kWStyleDocWindow | kWStyleModal, &modal, Rect{100, 10, 160, 60}, 1);
    SendDelete((*a)->xWindow);
    SendDelete((*c)->xWindow);
    SendDelete((*m)->xWindow);
    ASSERT_TRUE(LoopUntil([&] { return modal.Count(weCloseRequest) == 1; }));
    EXPECT_EQ(anyTime.Count(weCloseRequest), 1);
    EXPECT_EQ(closeable.Count(weCloseRequest), 1);

    // The hidden top-level window: the program quits.
    SendDelete(gTopLevel);
    ASSERT_TRUE(LoopUntil([&] { return gWQuitFlag.load() != 0; }));
    gWQuitFlag.store(0);
    for (WindHandle w : {a, b, c, m}) WDestroy(w);
    gNestingLevel.store(1);
    ServeQueue();
}

}  // namespace
