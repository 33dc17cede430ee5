// Tests of the X door (the injected 1-bit visual, overridden entries), the X
// error trap and its dispatcher, the graphics start-up stand-ins, and of the X
// test harness itself: the screens withx.sh starts, XTEST input and pixel
// read-back.
#include <vector>

// Before Xlib's headers, whose macros (None ...) clash with GoogleTest's.
#include <gtest/gtest.h>

#include "platform/qberrors.h"
#include "tests/graphics/xtest.h"

#include <X11/keysym.h>

namespace {

// ---- The harness's screens ----

struct ScreenCase {
    int screen;
    XScreenSpec spec;
};

// The screens withx.sh starts, by number.
constexpr ScreenCase kScreenCases[] = {
    {0, kScreen24}, {1, kScreen16}, {2, kScreen8}, {3, kScreen15}};

class XScreens : public XDisplayTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(XScreens, ScreenHasItsDepthClassAndMasks) {
    ASSERT_TRUE(OpenScreen(GetParam().screen, GetParam().spec));
}

INSTANTIATE_TEST_SUITE_P(WithX, XScreens, ::testing::ValuesIn(kScreenCases));

TEST_F(XDisplayTest, ScreenCheckSaysWhatItFound) {
    ASSERT_TRUE(OpenScreen(1, kScreen16));
    ::testing::AssertionResult r = ScreenIs(display(), kScreen24);
    ASSERT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("has depth 16, TrueColor, masks 0xf800/0x7e0/0x1f"),
              std::string::npos)
        << r.message();
}

// ---- Pixels read back as 0xRRGGBB ----

class XPixels : public XScreens {};

// Fills pixmaps of the screen's depth with colours every depth shows exactly
// and reads them back.
TEST_P(XPixels, FilledPixmapReadsBackAsRGB) {
    ASSERT_TRUE(OpenScreen(GetParam().screen, GetParam().spec));
    Display *d = display();
    int s = XDefaultScreen(d);
    Pixmap pm = XCreatePixmap(d, XRootWindow(d, s), 8, 4, unsigned(XDefaultDepth(d, s)));
    GC gc = XCreateGC(d, pm, 0, nullptr);
    const uint32_t colours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};
    for (uint32_t rgb : colours) {
        XColor c{};
        c.red = uint16_t(((rgb >> 16) & 0xFF) * 0x101);
        c.green = uint16_t(((rgb >> 8) & 0xFF) * 0x101);
        c.blue = uint16_t((rgb & 0xFF) * 0x101);
        ASSERT_TRUE(XAllocColor(d, XDefaultColormap(d, s), &c));
        XSetForeground(d, gc, c.pixel);
        XFillRectangle(d, pm, gc, 0, 0, 8, 4);
        std::vector<uint32_t> px = Pixels(pm, 0, 0, 8, 4);
        ASSERT_EQ(px.size(), 32u);
        for (uint32_t p : px) ASSERT_EQ(p, rgb) << std::hex << "filled with 0x" << rgb;
    }
    XFreeGC(d, gc);
    XFreePixmap(d, pm);
}

// The first three screens: 24, 16 and 8 bits.
INSTANTIATE_TEST_SUITE_P(WithX, XPixels,
                         ::testing::ValuesIn(kScreenCases, kScreenCases + 3));

TEST_F(XDisplayTest, DepthOnePixmapReadsSetBitsAsBlack) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    Display *d = display();
    Pixmap pm = XCreatePixmap(d, XDefaultRootWindow(d), 4, 1, 1);
    GC gc = XCreateGC(d, pm, 0, nullptr);
    XSetForeground(d, gc, 0);
    XFillRectangle(d, pm, gc, 0, 0, 4, 1);
    XSetForeground(d, gc, 1);
    XDrawPoint(d, pm, gc, 1, 0);
    EXPECT_EQ(Pixels(pm, 0, 0, 4, 1), (std::vector<uint32_t>{0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF}));
    XFreeGC(d, gc);
    XFreePixmap(d, pm);
}

TEST_F(XDisplayTest, PixelsOfAMissingDrawableAreEmpty) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    EXPECT_TRUE(Pixels(0x1fffff0, 0, 0, 2, 2).empty());
    EXPECT_EQ(PixelAt(0x1fffff0, 0, 0), 0xFFFFFFFFu);
}

// ---- XTEST input and the pump ----

TEST_F(XDisplayTest, InjectedClickAndKeyReachAWindow) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    Display *d = display();
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | ExposureMask;
    Window w = XCreateWindow(d, XDefaultRootWindow(d), 100, 50, 200, 100, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attrs);
    XMapRaised(d, w);
    ASSERT_TRUE(PumpUntil([&] { return SawEvent(Expose, w); }));
    // Keys go to the focus window.
    XSetInputFocus(d, w, RevertToParent, CurrentTime);

    MovePointer(130, 70);
    Click(1);
    TypeKey(XK_a);
    ASSERT_TRUE(PumpUntil([&] { return SawEvent(ButtonRelease, w) && SawEvent(KeyPress, w); }));
    for (const XEvent &e : events()) {
        if (e.type != ButtonPress) continue;
        EXPECT_EQ(e.xbutton.window, w);
        EXPECT_EQ(e.xbutton.button, 1u);
        EXPECT_EQ(e.xbutton.x, 30);
        EXPECT_EQ(e.xbutton.y, 20);
    }
    for (const XEvent &e : events()) {
        if (e.type != KeyPress) continue;
        XKeyEvent key = e.xkey;
        EXPECT_EQ(XLookupKeysym(&key, 0), KeySym(XK_a));
    }
    XDestroyWindow(d, w);
}

TEST_F(XDisplayTest, PumpGivesUpAtItsDeadline) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    int steps = 0;
    EXPECT_FALSE(PumpUntil([] { return false; }, [&] { steps++; }, 50));
    EXPECT_GT(steps, 0);
}

// ---- The X door ----

TEST_F(XDisplayTest, OneBitVisualIsTheDefaultOfItsScreenOnly) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    Display *d = display();
    XDoorInjectOneBitVisual(0);
    EXPECT_EQ(gXDoor.XDefaultDepth(d, 0), 1);
    Visual *v = gXDoor.XDefaultVisual(d, 0);
    ASSERT_EQ(v, XDoorOneBitVisual());
    EXPECT_EQ(v->c_class, StaticGray);
    EXPECT_EQ(v->map_entries, 2);

    // The query a start-up makes: the default screen at its root depth.
    XVisualInfo want{};
    want.screen = 0;
    want.depth = 1;
    int n = 0;
    XVisualInfo *list = gXDoor.XGetVisualInfo(d, VisualScreenMask | VisualDepthMask, &want, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(list[0].visual, v);
    EXPECT_EQ(list[0].depth, 1);
    EXPECT_EQ(list[0].c_class, StaticGray);
    gXDoor.XFree(list);

    // Depth 24 still lists the server's own visuals, and nothing of ours.
    want.depth = 24;
    list = gXDoor.XGetVisualInfo(d, VisualScreenMask | VisualDepthMask, &want, &n);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; i++) EXPECT_NE(list[i].visual, v);
    gXDoor.XFree(list);

    // Other screens keep their own.
    EXPECT_EQ(gXDoor.XDefaultDepth(d, 1), 16);
    EXPECT_NE(gXDoor.XDefaultVisual(d, 1), v);

    XDoorReset();
    EXPECT_EQ(gXDoor.XDefaultDepth(d, 0), 24);
    EXPECT_EQ(gXDoor.XDefaultVisual(d, 0), XDefaultVisual(d, 0));
}

// The injection answers through the entries in force when it was made, so a
// test's own override still applies to the other screens.
int gDepthCalls;
int CountingDefaultDepth(Display *d, int screen) {
    gDepthCalls++;
    return XDefaultDepth(d, screen);
}

TEST_F(XDisplayTest, OneBitVisualKeepsEarlierOverrides) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    gDepthCalls = 0;
    gXDoor.XDefaultDepth = CountingDefaultDepth;
    XDoorInjectOneBitVisual(0);
    EXPECT_EQ(gXDoor.XDefaultDepth(display(), 0), 1);
    EXPECT_EQ(gXDoor.XDefaultDepth(display(), 2), 8);
    EXPECT_EQ(gDepthCalls, 1);
    XDoorReset();
    EXPECT_EQ(gXDoor.XDefaultDepth, kDefaultXDoor.XDefaultDepth);
}

// ---- The X error trap ----

// Records the errors that reach the untrapped-error routine.
std::vector<XErrorEvent> gUntrapped;
int RecordUntrapped(Display *, XErrorEvent *error) {
    gUntrapped.push_back(*error);
    return 0;
}

class XErrorTrapTest : public XDisplayTest {
protected:
    void SetUp() override {
        XDisplayTest::SetUp();
        ASSERT_TRUE(OpenScreen(0, kScreen24));
        gUntrapped.clear();
        previous_ = XTrapInstall(RecordUntrapped);
    }
    void TearDown() override {
        XTrapUninstall(previous_);
        XDisplayTest::TearDown();
    }
    // A request that fails with BadWindow for the given (absent) window.
    void BadWindowRequest(Window w) { gXDoor.XDestroyWindow(display(), w); }
    XErrorHandler previous_ = nullptr;
};

constexpr Window kNoWindow1 = 0x1ffff01;
constexpr Window kNoWindow2 = 0x1ffff02;
constexpr Window kNoWindow3 = 0x1ffff03;

TEST_F(XErrorTrapTest, ErrorInsideTheScopeStaysWithTheTrap) {
    {
        XErrorTrap trap(display());
        BadWindowRequest(kNoWindow1);
        EXPECT_EQ(trap.Sync(), BadWindow);
        EXPECT_EQ(trap.first().resourceid, kNoWindow1);
        EXPECT_EQ(trap.count(), 1);
    }
    XSync(display(), False);
    EXPECT_TRUE(gUntrapped.empty());
}

TEST_F(XErrorTrapTest, TrapEndWaitsForTheServer) {
    // No Sync inside: the trap's end must still collect the error.
    {
        XErrorTrap trap(display());
        BadWindowRequest(kNoWindow1);
    }
    XSync(display(), False);
    EXPECT_TRUE(gUntrapped.empty());
}

int gSyncs = 0;
int CountingSync(Display *display, Bool discard) {
    ++gSyncs;
    return XSync(display, discard);
}

TEST_F(XErrorTrapTest, EndWaitsOnlyForRequestsMadeSinceTheLastSync) {
    gXDoor.XSync = CountingSync;
    gSyncs = 0;
    {
        // Answered by the Sync already: the end asks the server nothing more.
        XErrorTrap trap(display());
        BadWindowRequest(kNoWindow1);
        EXPECT_EQ(trap.Sync(), BadWindow);
    }
    EXPECT_EQ(gSyncs, 1);
    gSyncs = 0;
    {
        // A request after the Sync: the end still waits for its error.
        XErrorTrap trap(display());
        EXPECT_EQ(trap.Sync(), Success);
        BadWindowRequest(kNoWindow2);
    }
    EXPECT_EQ(gSyncs, 2);
    XDoorReset();
    XSync(display(), False);
    EXPECT_TRUE(gUntrapped.empty());
}

TEST_F(XErrorTrapTest, KeepsTheFirstOfSeveralErrors) {
    XErrorTrap trap(display());
    EXPECT_EQ(trap.error(), Success);
    BadWindowRequest(kNoWindow1);
    gXDoor.XFreePixmap(display(), kNoWindow2);
    EXPECT_EQ(trap.Sync(), BadWindow);
    EXPECT_EQ(trap.count(), 2);
    EXPECT_EQ(trap.first().resourceid, kNoWindow1);
}

TEST_F(XErrorTrapTest, ErrorsOutsideEveryTrapReachTheUntrappedRoutine) {
    BadWindowRequest(kNoWindow1);
    {
        // Opened after the failing request: the error is not this trap's,
        // even though it arrives while the trap is open.
        XErrorTrap trap(display());
        EXPECT_EQ(trap.Sync(), Success);
    }
    ASSERT_EQ(gUntrapped.size(), 1u);
    EXPECT_EQ(gUntrapped[0].error_code, BadWindow);
    EXPECT_EQ(gUntrapped[0].resourceid, kNoWindow1);
}

TEST_F(XErrorTrapTest, NestedTrapsMatchErrorsBySerial) {
    XErrorTrap outer(display());
    BadWindowRequest(kNoWindow1);   // outer's, still unanswered when inner opens
    {
        XErrorTrap inner(display());
        BadWindowRequest(kNoWindow2);
        EXPECT_EQ(inner.Sync(), BadWindow);
        EXPECT_EQ(inner.count(), 1);
        EXPECT_EQ(inner.first().resourceid, kNoWindow2);
    }
    BadWindowRequest(kNoWindow3);   // outer's again, after inner closed
    outer.Sync();
    EXPECT_EQ(outer.count(), 2);
    EXPECT_EQ(outer.first().resourceid, kNoWindow1);
    EXPECT_TRUE(gUntrapped.empty());
}

TEST_F(XErrorTrapTest, TrapOfAnotherConnectionDoesNotClaim) {
    Display *other = XOpenDisplay(ScreenName(0).c_str());
    ASSERT_NE(other, nullptr);
    {
        XErrorTrap trap(other);
        BadWindowRequest(kNoWindow1);   // on the test's connection
        XSync(display(), False);
        EXPECT_EQ(trap.Sync(), Success);
    }
    XCloseDisplay(other);
    ASSERT_EQ(gUntrapped.size(), 1u);
    EXPECT_EQ(gUntrapped[0].resourceid, kNoWindow1);
}

TEST_F(XErrorTrapTest, InstallingAgainNeverReportsTheDispatcherAsPrevious) {
    // The fixture installed first; every later install reports the handler
    // Xlib had before the dispatcher, so passing errors on cannot loop.
    XErrorHandler again = XTrapInstall(RecordUntrapped);
    EXPECT_NE(again, XTrapDispatch);
    EXPECT_EQ(again, previous_);
    EXPECT_EQ(XSetErrorHandler(XTrapDispatch), XTrapDispatch);
}

}  // namespace
