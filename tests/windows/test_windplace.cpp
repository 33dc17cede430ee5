// Placing windows on the test server: where X is asked to put a window for
// each window-manager frame and move setting, sizing and its events, the
// size hints, maximizing, minimum and maximum sizes, empty rectangles, and
// the window manager's frame measured and learnt from live windows, with a
// window manager played by the test.
#include "windows/windgeom.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbstring.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
#include "windows/wstartup.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/geomtest.h"
#include "tests/windows/wmplay.h"

namespace {

using geomtest::LogOf;
using geomtest::SameRect;
using geomtest::Text;

// The placing requests the program made of X, recorded on their way to the
// server.
enum RequestKind { kCreate, kMoveResize, kResize, kMove };
struct XRequest {
    RequestKind kind;
    int x, y;
    unsigned width, height;
};
std::vector<XRequest> gRequests;

void RecordRequests() {
    gRequests.clear();
    gXDoor.XCreateWindow = [](Display *d, Window parent, int x, int y, unsigned w, unsigned h, unsigned b,
                              int depth, unsigned cls, Visual *v, unsigned long mask,
                              XSetWindowAttributes *a) {
        gRequests.push_back({kCreate, x, y, w, h});
        return kDefaultXDoor.XCreateWindow(d, parent, x, y, w, h, b, depth, cls, v, mask, a);
    };
    gXDoor.XMoveResizeWindow = [](Display *d, Window win, int x, int y, unsigned w, unsigned h) {
        gRequests.push_back({kMoveResize, x, y, w, h});
        return kDefaultXDoor.XMoveResizeWindow(d, win, x, y, w, h);
    };
    gXDoor.XResizeWindow = [](Display *d, Window win, unsigned w, unsigned h) {
        gRequests.push_back({kResize, 0, 0, w, h});
        return kDefaultXDoor.XResizeWindow(d, win, w, h);
    };
    gXDoor.XMoveWindow = [](Display *d, Window win, int x, int y) {
        gRequests.push_back({kMove, x, y, 0, 0});
        return kDefaultXDoor.XMoveWindow(d, win, x, y);
    };
}

Rect BoundsOf(WindHandle w) {
    Rect r;
    WGetBounds(w, &r);
    return r;
}
Rect FrameOf(int32 style) {
    Rect f;
    WGetShellRect(style, &f);
    return f;
}

// The X window's size as the server has it.
void ServerSizeOf(Window window, unsigned *width, unsigned *height) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned border = 0, depth = 0;
    XGetGeometry(gDisplay, window, &root, &x, &y, width, height, &border, &depth);
}

class WindPlace : public GeomTest {
protected:
    // A new run with the preference file holding the lines.
    void Rerun(const std::string &prefLines) {
        WShutDown(nullptr, nullptr);
        StartUp(prefLines);
    }
};

// ---- Where X is asked to put a window ----

TEST_F(WindPlace, XIsAskedForThePlaceTheFrameAndTheMoveSettingGive) {
    // Frames in the preference's geometry form RxB+L+T: {25, 5, 5, 5} is
    // "5x5+5+25", {28, 5, 8, 5} "5x8+5+28", {24, 1, 1, 1} "1x1+1+24".
    const std::string f25 = "*xwmShellRect.Title: 5x5+5+25\n", f28 = "*xwmShellRect.Title: 5x8+5+28\n",
                      f24 = "*xwmShellRect.Title: 1x1+1+24\n", broken = "*brokenWM.move: true\n",
                      fixed = "*brokenWM.move: false\n";
    struct Case {
        const char *name;
        std::string prefs;
        bool motifAtom, olAtom;
        bool create;  // creating at {100, 100, 300, 400}, else moving to h 200, v 150
        int x, y;
    } cases[] = {
        {"created by its frame", f25, false, false, true, 95, 75},
        {"created by its frame, whatever the move setting", f25 + fixed, false, false, true, 95, 75},
        {"bottom inset 5: not compensated", f25, false, false, false, 200, 150},
        {"bottom inset 5, brokenWM.move true", f25 + broken, false, false, false, 195, 125},
        {"_MOTIF_WM_ALL_CLIENTS, top 28, bottom 8", f28, true, false, false, 195, 122},
        {"_MOTIF_WM_ALL_CLIENTS, brokenWM.move false", f28 + fixed, true, false, false, 200, 150},
        {"top 28, bottom 8 without the atom", f28, false, false, false, 200, 150},
        {"top 28, bottom 8 with _OL_NONE only", f28, false, true, false, 200, 150},
        {"_OL_NONE, top 25, bottom 5", f25, false, true, false, 195, 125},
        {"_OL_NONE, top 24, bottom 5", "*xwmShellRect.Title: 5x5+5+24\n", false, true, false, 200, 150},
        {"no atom, bottom inset 1", f24, false, false, false, 200, 127},
        {"bottom inset 1, brokenWM.move true", f24 + broken, false, false, false, 200, 127},
        {"bottom inset 1, brokenWM.move false", f24 + fixed, false, false, false, 200, 150},
    };
    StartUp();
    RecordRequests();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rerun(c.prefs);
        gMotifWMAllClientsAtom = c.motifAtom ? 1 : 0;
        gOLNoneAtom = c.olAtom ? 1 : 0;
        gRequests.clear();
        WindHandle w = Make(kWStyleDocWindow, Rect{100, 100, 300, 400});
        ASSERT_NE(w, nullptr);
        if (!c.create) {
            gRequests.clear();
            WMove(w, 200, 150);
            EXPECT_TRUE(SameRect(BoundsOf(w), Rect{150, 200, 350, 500})) << Text(BoundsOf(w));
        }
        ASSERT_EQ(gRequests.size(), 1u);
        EXPECT_EQ(gRequests[0].kind, c.create ? kCreate : kMoveResize);
        EXPECT_EQ(gRequests[0].x, c.x);
        EXPECT_EQ(gRequests[0].y, c.y);
        EXPECT_EQ(gRequests[0].width, 300u);
        EXPECT_EQ(gRequests[0].height, 200u);
    }
}

// ---- Sizing ----

TEST_F(WindPlace, SizingAsksXForWhatChangedAndDeliversOnlyChanges) {
    StartUp();
    WindHandle w = Make(kWStyleDocWindow, Rect{100, 100, 300, 400});
    ASSERT_NE(w, nullptr);
    RecordRequests();
    struct Step {
        const char *name;
        Rect to;
        std::vector<RequestKind> asked;
        std::vector<int32> delivered;
    } steps[] = {
        {"new size", {100, 100, 250, 350}, {kResize}, {weWindSize}},
        {"the same again", {100, 100, 250, 350}, {}, {}},
        {"new place", {120, 130, 270, 380}, {kMoveResize}, {weWindMove}},
        {"both", {10, 20, 110, 220}, {kMoveResize}, {weWindMove, weWindSize}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        gRequests.clear();
        SeenEvents().clear();
        WSize(w, &s.to);
        ASSERT_EQ(gRequests.size(), s.asked.size());
        for (size_t i = 0; i < s.asked.size(); i++) EXPECT_EQ(gRequests[i].kind, s.asked[i]);
        auto got = LogOf({weWindMove, weWindSize});
        ASSERT_EQ(got.size(), s.delivered.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].what, s.delivered[i]);
            EXPECT_EQ(got[i].where, 0);  // the program's own sizing
        }
        EXPECT_TRUE(SameRect(BoundsOf(w), s.to)) << Text(BoundsOf(w));
    }
    // The local origin stays where it is.
    Rect local;
    WGetRect(w, &local);
    EXPECT_TRUE(SameRect(local, Rect{0, 0, 100, 200})) << Text(local);

    // The application's bounds are only kept.
    Rect app{1, 2, 3, 4}, back{};
    WSetAppBnds(w, &app);
    WGetAppBnds(w, &back);
    EXPECT_TRUE(SameRect(back, app));
    WDestroy(w);
}

TEST_F(WindPlace, AWindowThatIsNotResizableIsHeldAtItsSizeByTheHints) {
    StartUp();
    WindHandle w = Make(kWStyleTopLevel, Rect{100, 100, 300, 400});
    ASSERT_NE(w, nullptr);
    Rect to{100, 100, 250, 260};
    WSize(w, &to);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(gDisplay, (*w)->xWindow, &hints, &supplied));
    long want = PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
    EXPECT_EQ(hints.flags & want, want);
    EXPECT_EQ(hints.x, 100);
    EXPECT_EQ(hints.y, 100);
    EXPECT_EQ(hints.min_width, 160);
    EXPECT_EQ(hints.max_width, 160);
    EXPECT_EQ(hints.min_height, 150);
    EXPECT_EQ(hints.max_height, 150);
    EXPECT_EQ(hints.win_gravity, NorthWestGravity);
    WDestroy(w);
}

// X refuses a window of no width or height with an error that would end the
// program: it gets one pixel, and the record keeps the rectangle's size.
TEST_F(WindPlace, AnEmptyRectangleGivesXOnePixelAndTheRecordItsOwnSize) {
    StartUp();
    WindHandle resizable = Make(kWStyleDocWindow, Rect{100, 100, 300, 400});
    WindHandle fixed = Make(kWStyleTopLevel, Rect{100, 100, 300, 400});
    ASSERT_TRUE(resizable && fixed);
    RecordRequests();
    struct Case {
        Rect to;
        unsigned xWidth, xHeight;
    } cases[] = {
        {{100, 100, 100, 100}, 1, 1},   // empty, same place
        {{100, 100, 100, 300}, 200, 1},  // no height
        {{50, 60, 40, 30}, 1, 1},       // negative both ways, new place
        {{50, 60, 80, 60}, 1, 30},       // no width
    };
    for (WindHandle w : {resizable, fixed}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(Text(c.to));
            gRequests.clear();
            WSize(w, &c.to);
            ASSERT_EQ(gRequests.size(), 1u);
            EXPECT_EQ(gRequests[0].width, c.xWidth);
            EXPECT_EQ(gRequests[0].height, c.xHeight);
            unsigned width = 0, height = 0;
            ServerSizeOf((*w)->xWindow, &width, &height);
            EXPECT_EQ(width, c.xWidth);
            EXPECT_EQ(height, c.xHeight);
            EXPECT_TRUE(SameRect(BoundsOf(w), c.to)) << Text(BoundsOf(w));
        }
    }
    WDestroy(resizable);
    WDestroy(fixed);
}

// ---- Minimum and maximum size ----

TEST_F(WindPlace, MinMaxSizeClampsTheOuterSizeKeepingTheTopLeft) {
    StartUp();
    // The built-in frame of top-level windows, {24, 5, 5, 5}: 10 pixels
    // across, 29 down.
    WindHandle w = Make(kWStyleDocWindow | kWStyleResizable, Rect{100, 100, 300, 400});
    ASSERT_NE(w, nullptr);
    RecordRequests();
    struct Step {
        const char *name;
        bool giveMin, giveMax;
        Point min, max;  // {v, h}
        Rect bounds;
        unsigned xWidth, xHeight;  // what X was asked for; 0: nothing asked
    } steps[] = {
        {"a minimum wider and taller", true, false, {250, 400}, {}, {100, 100, 321, 490}, 390, 221},
        {"a maximum below the size", false, true, {}, {200, 300}, {100, 100, 271, 390}, 290, 171},
        {"sizes the window fits", true, true, {50, 50}, {1000, 1000}, {100, 100, 271, 390}, 0, 0},
        {"a maximum below the frame", true, true, {0, 0}, {5, 10}, {100, 100, 76, 100}, 1, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        gRequests.clear();
        EXPECT_EQ(WSetMinMaxSize(w, s.giveMin ? &s.min : nullptr, s.giveMax ? &s.max : nullptr), 0);
        EXPECT_TRUE(SameRect(BoundsOf(w), s.bounds)) << Text(BoundsOf(w));
        if (s.xWidth) {
            ASSERT_EQ(gRequests.size(), 1u);
            EXPECT_EQ(gRequests[0].kind, kResize);
            EXPECT_EQ(gRequests[0].width, s.xWidth);
            EXPECT_EQ(gRequests[0].height, s.xHeight);
        } else {
            EXPECT_TRUE(gRequests.empty());
        }
        // The hints carry the sizes kept in the record.
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(gDisplay, (*w)->xWindow, &hints, &supplied));
        EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
        Point min = (*w)->minSize, max = (*w)->maxSize;
        if (s.giveMin) {
            EXPECT_TRUE(min.v == s.min.v && min.h == s.min.h);
        }
        if (s.giveMax) {
            EXPECT_TRUE(max.v == s.max.v && max.h == s.max.h);
        }
        EXPECT_EQ(hints.min_width, min.h);
        EXPECT_EQ(hints.min_height, min.v);
        EXPECT_EQ(hints.max_width, max.h);
        EXPECT_EQ(hints.max_height, max.v);
    }

    // A window without size hints (not top-level), and hints that cannot
    // be allocated.
    WindHandle plain = Make(0, Rect{10, 10, 50, 50});
    ASSERT_NE(plain, nullptr);
    Point min{100, 100};
    EXPECT_EQ(WSetMinMaxSize(plain, &min, nullptr), 1);
    EXPECT_NE((*plain)->minSize.h, 100);
    gXDoor.XAllocSizeHints = []() -> XSizeHints * { return nullptr; };
    EXPECT_EQ(WSetMinMaxSize(w, &min, nullptr), 2);
    WDestroy(plain);
    WDestroy(w);
}

// ---- Maximizing ----

TEST_F(WindPlace, MaximizingFillsTheScreenLessTheFrameAndRestores) {
    StartUp();
    // Screen 0 is 1280 x 1024; the built-in top-level frame is {24, 5, 5,
    // 5}; the maximized rectangle lies 2 pixels inside that.
    const Rect target{26, 7, 1017, 1273};
    const Rect start{100, 100, 300, 400};
    WindHandle fixed = Make(kWStyleTopLevel, start);
    WindHandle w = Make(kWStyleDocWindow | kWStyleResizable, start);
    ASSERT_TRUE(fixed && w);
    RecordRequests();

    WMaximize(fixed, 1);
    EXPECT_TRUE(gRequests.empty());
    EXPECT_TRUE(SameRect(BoundsOf(fixed), start));

    EXPECT_FALSE(WIsMaximized(w));
    WMaximize(w, 0);  // not maximized: nothing to undo
    EXPECT_TRUE(gRequests.empty());
    WMaximize(w, 1);
    EXPECT_TRUE(SameRect(BoundsOf(w), target)) << Text(BoundsOf(w));
    EXPECT_TRUE(WIsMaximized(w));
    gRequests.clear();
    WMaximize(w, 1);
    EXPECT_TRUE(gRequests.empty());
    EXPECT_TRUE(SameRect(BoundsOf(w), target));
    WMaximize(w, 0);
    EXPECT_TRUE(SameRect(BoundsOf(w), start)) << Text(BoundsOf(w));
    EXPECT_FALSE(WIsMaximized(w));

    // Within 5 pixels of the target on every side counts as maximized.
    struct Near {
        int top, left, bottom, right;  // added to the target's sides
        bool maximized;
    } near[] = {
        {5, 5, 5, 5, true},   {-5, -5, -5, -5, true}, {5, -5, -5, 5, true}, {0, 0, 0, 0, true},
        {6, 0, 0, 0, false},  {0, -6, 0, 0, false},   {0, 0, 6, 0, false},  {0, 0, 0, -6, false},
    };
    for (const Near &n : near) {
        Rect r{int16(target.top + n.top), int16(target.left + n.left), int16(target.bottom + n.bottom),
               int16(target.right + n.right)};
        SCOPED_TRACE(Text(r));
        WSize(w, &r);
        EXPECT_EQ(WIsMaximized(w) != 0, n.maximized);
        // A window near enough is not maximized again.
        gRequests.clear();
        WMaximize(w, 1);
        EXPECT_EQ(gRequests.empty(), n.maximized);
    }
    WDestroy(fixed);
    WDestroy(w);
}

// ---- Frames ----

TEST_F(WindPlace, AnUnmanagedWindowLearnsItsBorderAndWritesNothing) {
    StartUp("", true);
    const unsigned long before = PrefFileId();
    WindHandle top = Make(kWStyleDocWindow, Rect{100, 100, 300, 400}, 1);
    WindHandle plain = Make(0, Rect{100, 500, 200, 600}, 1);
    ASSERT_TRUE(top && plain);
    // Without a window manager the X window is the root's child: the frame
    // is its own border, one pixel all round.
    Rect measured{}, expected{1, 1, 1, 1};
    ASSERT_EQ(WMeasureFrame((*top)->xWindow, &measured, nullptr), mgNoErr);
    EXPECT_TRUE(SameRect(measured, expected)) << Text(measured);

    WMove(top, 200, 150);
    WMove(plain, 600, 150);
    ASSERT_TRUE(LoopUntil([&] { return SameRect(FrameOf(kWStyleDocWindow), expected); }))
        << Text(FrameOf(kWStyleDocWindow));
    EXPECT_TRUE(SameRect(FrameOf(0), expected));
    EXPECT_EQ(PrefFileId(), before);
    struct stat st {};
    EXPECT_NE(stat((prefPath_ + ".bak").c_str(), &st), 0);
    WDestroy(top);
    WDestroy(plain);
}

TEST_F(WindPlace, AVanishedWindowMeasuresAsAnErrorAndKeepsTheFrame) {
    StartUp();
    Window gone = XCreateSimpleWindow(gDisplay, DefaultRootWindow(gDisplay), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(gDisplay, gone);
    XSync(gDisplay, False);
    Rect frame{9, 9, 9, 9};
    EXPECT_EQ(WMeasureFrame(gone, &frame, nullptr), mgErrNullWindow);
    EXPECT_TRUE(SameRect(frame, Rect{9, 9, 9, 9}));

    // A window that vanishes while a configure measures it: the frame stays,
    // the position is still followed.
    WindHandle w = Make(kWStyleDocWindow, Rect{100, 100, 300, 400}, 1);
    ASSERT_NE(w, nullptr);
    gXDoor.XQueryTree = [](Display *, Window, Window *, Window *, Window **, unsigned *) -> Status {
        return 0;
    };
    XMoveWindow(gDisplay, (*w)->xWindow, 299, 199);
    ASSERT_TRUE(LoopUntil([&] { return (*w)->globalPos.h == 300 && (*w)->globalPos.v == 200; }));
    EXPECT_TRUE(SameRect(FrameOf(kWStyleDocWindow), Rect{24, 5, 5, 5})) << Text(FrameOf(kWStyleDocWindow));
    gXDoor.XQueryTree = kDefaultXDoor.XQueryTree;
    WDestroy(w);
}

// The test plays a window manager that decorates windows with the frame
// {28, 5, 8, 5} and makes "_MOTIF_WM_ALL_CLIENTS" known after the program's
// display opened.
TEST_F(WindPlace, AManagedWindowLearnsTheFrameKeepsItAndMovesByItsContent) {
    StartUp("", true);
    const unsigned long unwritten = PrefFileId();
    WMPlay wm(ScreenName(0));
    ASSERT_NE(wm.display(), nullptr);
    gMotifWMAllClientsAtom = 0;
    Atom motif = XInternAtom(wm.display(), "_MOTIF_WM_ALL_CLIENTS", False);
    XSync(wm.display(), False);

    // Serves the played manager and the program until neither has anything
    // left to do.
    auto settle = [&] {
        bool quiet = false;
        return PumpUntil([&] { return quiet; }, [&] {
            int answered = wm.Serve();
            XSync(gDisplay, False);
            bool any = XPending(gDisplay) != 0;
            while (XPending(gDisplay)) WMainLoop(0);
            quiet = answered == 0 && !any;
        });
    };
    auto contentAt = [&](WindHandle w) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(gDisplay, (*w)->xWindow, DefaultRootWindow(gDisplay), 0, 0, &x, &y, &child);
        return std::to_string(x) + "," + std::to_string(y);
    };

    WindHandle w = Make(kWStyleDocWindow, Rect{100, 100, 300, 400}, 1);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(settle());
    const Rect managed{28, 5, 8, 5};
    wm.Adopt((*w)->xWindow, managed);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(SameRect(FrameOf(kWStyleDocWindow), managed)) << Text(FrameOf(kWStyleDocWindow));
    const unsigned long written = PrefFileId();
    EXPECT_NE(written, unwritten);
    EXPECT_EQ(gMotifWMAllClientsAtom, motif);
    Rect measured{};
    Point ancestor{};
    ASSERT_EQ(WMeasureFrame((*w)->xWindow, &measured, &ancestor), mgNoErr);
    EXPECT_TRUE(SameRect(measured, managed));

    // The move takes the frame off the place asked of X; the manager puts
    // the frame there, and its configure confirms the move: no second event.
    RecordRequests();
    SeenEvents().clear();
    WMove(w, 200, 150);
    ASSERT_EQ(gRequests.size(), 1u);
    EXPECT_EQ(gRequests[0].x, 195);
    EXPECT_EQ(gRequests[0].y, 122);
    ASSERT_TRUE(settle());
    EXPECT_EQ(contentAt(w), "200,150");
    EXPECT_EQ(LogOf({weWindMove, weWindSize}).size(), 1u);
    EXPECT_TRUE(SameRect(BoundsOf(w), Rect{150, 200, 350, 500})) << Text(BoundsOf(w));

    // What the manager reports: a move, a size it claims (0 in the where
    // word), the same size again (nothing), a size the server reports (1).
    struct Step {
        const char *name;
        std::function<void()> act;
        std::vector<geomtest::Delivered> delivered;
        Rect bounds;
    } steps[] = {
        {"the manager moves the frame", [&] { wm.MoveContentTo(300, 200); }, {{w, weWindMove, 0}},
         {200, 300, 400, 600}},
        {"the manager claims a size", [&] { wm.ClaimSize(320, 210); }, {{w, weWindSize, 0}},
         {200, 300, 410, 620}},
        {"the same size again", [&] { wm.ClaimSize(320, 210); }, {}, {200, 300, 410, 620}},
        {"the server resizes the window", [&] { wm.ResizeClient(340, 220); }, {{w, weWindSize, 1}},
         {200, 300, 420, 640}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        SeenEvents().clear();
        s.act();
        ASSERT_TRUE(settle());
        auto got = LogOf({weWindMove, weWindSize});
        ASSERT_EQ(got.size(), s.delivered.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].what, s.delivered[i].what);
            EXPECT_EQ(got[i].where, s.delivered[i].where);
        }
        EXPECT_TRUE(SameRect(BoundsOf(w), s.bounds)) << Text(BoundsOf(w));
    }
    // Every later measurement equalled the frame: nothing more was written.
    EXPECT_EQ(PrefFileId(), written);

    // The next run reads the frame back.
    Restart();
    EXPECT_TRUE(SameRect(FrameOf(kWStyleDocWindow), managed)) << Text(FrameOf(kWStyleDocWindow));
    EXPECT_TRUE(SameRect(FrameOf(0), Rect{1, 1, 1, 1}));
}

}  // namespace
