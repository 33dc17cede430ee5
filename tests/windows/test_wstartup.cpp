// The platform start-up and shut-down on the screens of the test server, the
// display checks and their refusals, the command-line documents, the X error
// handler and the queries about the display and the system.
#include "windows/wstartup.h"

#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbnet.h"
#include "platform/qbpath.h"
#include "platform/qbthread.h"
#include "tests/platform/platformtest.h"
#include "windows/eventq.h"
#include "windows/wind.h"
#include "windows/wtimers.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "windows/wstartup_x.h"

namespace {

// A command line for the start-up: the program, an empty preference store
// (so the tester's preferences play no part), the screen, then extra.
struct CommandLine {
    std::vector<std::string> args;
    std::vector<char *> argv;
    explicit CommandLine(const std::string &display, std::vector<std::string> extra = {}) {
        args = {"quarbit", "-pref", ""};
        if (!display.empty()) {
            args.push_back("-display");
            args.push_back(display);
        }
        for (auto &a : extra) args.push_back(a);
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
    }
    int32 argc() const { return int32(args.size()); }
    char **data() { return argv.data(); }
};

// Takes every deliverable event out of the queue (the application counts as
// started meanwhile).
std::vector<WEvent> TakeEvents() {
    gAppInitialized.store(1);
    std::vector<WEvent> events;
    WEvent e;
    while (WGetAppEvent(&e)) events.push_back(e);
    gAppInitialized.store(0);
    return events;
}

std::string PathText(intptr_t word) {
    UHandle text = PathToCString(reinterpret_cast<FPath>(word));
    if (!text) return "<no path>";
    std::string s(reinterpret_cast<const char *>(*text));
    AZDisposeHandle(text);
    return s;
}

// Each test starts and ends with nothing up; the X fixture puts DISPLAY,
// which "-display" changes, back after each.
class WindowStartUp : public XDisplayTest {
protected:
    void TearDown() override {
        WShutDown(nullptr, nullptr);
        EXPECT_EQ(gDisplay, nullptr);
        EXPECT_EQ(PlatformStartUpLevel(), PlatformLevel::none);
        XDisplayTest::TearDown();
    }
    // Runs the start-up up to the level with the command line; returns its
    // result.
    MgErr StartUp(CommandLine &line, WLevel upTo = WLevel::complete) {
        return WStartUpTo(line.argc(), line.data(), upTo, nullptr, nullptr);
    }
};

// ---- Start-up and shut-down on each usable screen ----

TEST_F(WindowStartUp, StartsAndShutsDownOnEachUsableScreen) {
    struct Case {
        int screen;
        int depth;
    } cases[] = {{0, 24}, {1, 16}, {2, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        CommandLine line(ScreenName(c.screen));
        ASSERT_EQ(StartUp(line), mgNoErr);
        EXPECT_EQ(WStartUpLevel(), WLevel::complete);
        EXPECT_EQ(PlatformStartUpLevel(), PlatformLevel::complete);
        ASSERT_NE(gDisplay, nullptr);
        EXPECT_EQ(gXVisualInfo.depth, c.depth);
        EXPECT_EQ(gXVisualInfo.visual, XDefaultVisual(gDisplay, XDefaultScreen(gDisplay)));
        if (c.depth == 24) {
            EXPECT_EQ(gXVisualMask, 0);
            EXPECT_EQ(gBitsPerPixel, 32);
        }
        EXPECT_EQ(gArgc, line.argc());
        EXPECT_NE(gWMDeleteWindowAtom, 0u);
        EXPECT_NE(gProperty, 0u);
        EXPECT_NE(gTopLevel, 0u);
        ASSERT_NE(gAppWind, nullptr);
        ASSERT_NE(gWindowManager, nullptr);
        EXPECT_EQ((*gAppWind)->style, kWStyleEventHandler);
        EXPECT_EQ((*gWindowManager)->proc, &WWindowManagerProc);
        EXPECT_NE(gWTimerList, nullptr);
        const char *help = getenv("HHPATH");
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(std::string(help).substr(std::string(help).size() - 5), "/help");
        EXPECT_STREQ(getenv("HOHPATH"), help);
        EXPECT_EQ(std::string(getenv("XPPATH")), std::string(help) + "/Xp");
        EXPECT_EQ(WGetDepth(nullptr), c.depth);

        // The launch is all there is to deliver, at the root loop only.
        gAppInitialized.store(1);
        gNestingLevel.store(2);
        EXPECT_EQ(WEventQSize(), 0);
        gNestingLevel.store(0);
        gAppInitialized.store(0);
        std::vector<WEvent> events = TakeEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].what, weLaunchDone);
        EXPECT_EQ(events[0].window, reinterpret_cast<intptr_t>(gAppWind));

        // A window destroyed but not yet freed is freed while the queue is
        // drained, and so is one still open; a document never opened does
        // not leak its path.
        WindHandle late = WCreate(0, "late"_ps, nullptr, nullptr, 0, 0, 0);
        ASSERT_NE(late, nullptr);
        WDestroy(late);
        ASSERT_NE(WCreate(kWStyleDocWindow, "open"_ps, nullptr, nullptr, 0, 1, 0), nullptr);
        FPath doc = nullptr;
        ASSERT_EQ(FTextToPath("/tmp/doc", 8, &doc), mgNoErr);
        WEvent open{weOpenDocument, kWAppWindow, reinterpret_cast<intptr_t>(doc), 0, -2, 0, 0, {0, 0, 0}};
        ASSERT_EQ(WPostEvent(&open, 0, kWPostRootLoop), mgNoErr);

        EXPECT_EQ(WShutDown(nullptr, nullptr), mgNoErr);
        EXPECT_EQ(WStartUpLevel(), WLevel::none);
        EXPECT_EQ(gDisplay, nullptr);
        EXPECT_EQ(gAppWind, nullptr);
        EXPECT_EQ(gWindowManager, nullptr);
        EXPECT_EQ(gWM.first, nullptr);
        EXPECT_EQ(gTopLevel, 0u);
        EXPECT_EQ(gWTimerList, nullptr);
        EXPECT_EQ(gWEventQ, nullptr);
        EXPECT_EQ(PlatformStartUpLevel(), PlatformLevel::none);
    }
}

// A start-up that fails once the managers are up still takes everything down,
// the display included; until then a new start-up only repeats the error.
TEST_F(WindowStartUp, ALateFailureStillClosesTheDisplay) {
    CommandLine line(ScreenName(0));
    ASSERT_EQ(StartUp(line, WLevel::xPrefs), mgNoErr);
    ASSERT_NE(gDisplay, nullptr);
    MMInjectAllocFailure(kMMZoneAZ, 1);  // the help folder's path
    EXPECT_EQ(StartUp(line), mgErrMemFull);
    MMInjectAllocFailure(kMMZoneAZ, 0);
    EXPECT_EQ(WStartUpLevel(), WLevel::helpEnv);
    EXPECT_EQ(StartUp(line), mgErrMemFull);
    EXPECT_EQ(WStartUpLevel(), WLevel::helpEnv);
    EXPECT_EQ(WShutDown(nullptr, nullptr), mgNoErr);
    EXPECT_EQ(gDisplay, nullptr);
    EXPECT_EQ(PlatformStartUpLevel(), PlatformLevel::none);
    // Once shut down it starts again.
    ASSERT_EQ(StartUp(line, WLevel::devices), mgNoErr);
    EXPECT_NE(gDisplay, nullptr);
}

// ---- The display checks ----

std::string OpenDisplayMessage(CommandLine &line, int32 *result) {
    ::testing::internal::CaptureStderr();
    *result = WOpenDisplay(line.argc(), line.data());
    return ::testing::internal::GetCapturedStderr();
}

TEST_F(WindowStartUp, RefusesAScreenItCannotUse) {
    struct Case {
        const char *what;
        std::string display;
        const char *message;
    } cases[] = {
        {"depth 15", ScreenName(3), "Quarbit does not support the current display depth.\n"},
        {"no server", ":4095", "Unable to open X display.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CommandLine line(c.display);
        int32 result = 0;
        EXPECT_EQ(OpenDisplayMessage(line, &result), c.message);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(gDisplay, nullptr);
        EXPECT_EQ(gXPixmapFormats, nullptr);
    }
}

TEST_F(WindowStartUp, TheStartUpEndsWithStatusOneWithoutADisplay) {
    EnvGuard noDisplay("DISPLAY", nullptr);
    CommandLine line("");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(StartUp(line), mgErrArg);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unable to open X display.\n");
    EXPECT_EQ(WStartUpLevel(), WLevel::display);
    EXPECT_EQ(PlatformStartUpLevel(), PlatformLevel::none);
}

// "-display NAME" names the display and sets DISPLAY; the last one counts, and
// one with nothing after it is ignored.
TEST_F(WindowStartUp, TheLastDisplayArgumentCounts) {
    EnvGuard display("DISPLAY", ScreenName(3).c_str());
    CommandLine line(ScreenName(3), {"-display", ScreenName(1), "-display"});
    int32 result = 1;
    EXPECT_EQ(OpenDisplayMessage(line, &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::string(getenv("DISPLAY")), ScreenName(1));
    ASSERT_NE(gDisplay, nullptr);
    EXPECT_EQ(XDefaultDepth(gDisplay, XDefaultScreen(gDisplay)), 16);
    WCloseDisplay();
    EXPECT_EQ(gDisplay, nullptr);
}

// The door reports other visuals of the 24-bit screen or other root depths.
unsigned long gFakeRed, gFakeGreen, gFakeBlue;
int gFakeDepth;

XVisualInfo *MaskedVisuals(Display *display, long mask, XVisualInfo *want, int *count) {
    XVisualInfo *list = kDefaultXDoor.XGetVisualInfo(display, mask, want, count);
    for (int i = 0; list && i < *count; i++) {
        list[i].red_mask = gFakeRed;
        list[i].green_mask = gFakeGreen;
        list[i].blue_mask = gFakeBlue;
    }
    return list;
}

int FakeDepth(Display *, int) { return gFakeDepth; }

TEST_F(WindowStartUp, ChecksTheColourMasksAtDepth24) {
    struct Case {
        unsigned long red, green, blue;
        int32 result, mask;
    } cases[] = {
        {0xff0000, 0xff00, 0xff, 0, 0},
        {0xff, 0xff00, 0xff0000, 0, 1},
        {0xff00, 0xff, 0xff0000, 1, 0},
        {0xff0000, 0xff, 0xff00, 1, 0},
    };
    gXDoor.XGetVisualInfo = MaskedVisuals;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.red);
        gFakeRed = c.red, gFakeGreen = c.green, gFakeBlue = c.blue;
        CommandLine line(ScreenName(0));
        int32 result = -1;
        std::string message = OpenDisplayMessage(line, &result);
        EXPECT_EQ(result, c.result);
        if (c.result) {
            EXPECT_EQ(message, "Quarbit does not support this X Visual color mask.\n");
            EXPECT_EQ(gDisplay, nullptr);
        } else {
            EXPECT_EQ(gXVisualMask, c.mask);
            WCloseDisplay();
        }
    }
}

TEST_F(WindowStartUp, AcceptsOnlyTheSupportedRootDepths) {
    gXDoor.XDefaultDepth = FakeDepth;
    for (int depth : {4, 32, 15}) {
        SCOPED_TRACE(depth);
        gFakeDepth = depth;
        CommandLine line(ScreenName(0));
        int32 result = 0;
        EXPECT_EQ(OpenDisplayMessage(line, &result),
                  "Quarbit does not support the current display depth.\n");
        EXPECT_EQ(result, 1);
        EXPECT_EQ(gDisplay, nullptr);
    }
    XDoorReset();
    // A black-and-white screen, which this server offers through the door.
    XDoorInjectOneBitVisual(0);
    CommandLine line(ScreenName(0));
    ASSERT_EQ(StartUp(line), mgNoErr);
    EXPECT_EQ(gXVisualInfo.depth, 1);
    EXPECT_EQ(WGetDepth(nullptr), 1);
}

// ---- The command-line documents ----

TEST_F(WindowStartUp, QueuesTheCommandLineDocuments) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string here = cwd;
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::vector<std::string> documents;
    } cases[] = {
        {"no documents", {}, {}},
        {"empty", {""}, {}},
        {"-pref and its file", {"-pref", "/tmp/prefs"}, {}},
        {"-display and its name", {"-display", ":7"}, {}},
        {"-display last", {"-display"}, {}},
        {"absolute, in order", {"/tmp/a b.vi", "/x/y.vi"}, {"/tmp/a b.vi", "/x/y.vi"}},
        {"relative", {"dir/doc.vi"}, {here + "/dir/doc.vi"}},
        {"mixed", {"", "one.vi", "-pref", "p", "/two.vi"}, {here + "/one.vi", "/two.vi"}},
    };
    CommandLine start(ScreenName(0));
    ASSERT_EQ(StartUp(start, WLevel::eventWindows), mgNoErr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char *> argv = {const_cast<char *>("quarbit")};
        std::vector<std::string> args = c.args;
        for (auto &a : args) argv.push_back(a.data());
        GetLaunchArgs(int32(argv.size()), argv.data());
        std::vector<WEvent> events = TakeEvents();
        ASSERT_EQ(events.size(), c.documents.size() + 1);
        for (size_t i = 0; i < c.documents.size(); i++) {
            EXPECT_EQ(events[i].what, weOpenDocument);
            EXPECT_EQ(events[i].window, reinterpret_cast<intptr_t>(gAppWind));
            EXPECT_EQ(events[i].modifiers, -2);
            EXPECT_EQ(events[i].global, 0);
            EXPECT_EQ(PathText(events[i].where), c.documents[i]);
            FDisposePath(reinterpret_cast<FPath>(events[i].where));
        }
        EXPECT_EQ(events.back().what, weLaunchDone);
        EXPECT_EQ(events.back().window, reinterpret_cast<intptr_t>(gAppWind));
    }
}

// A document with a piece longer than a file name can be is queued without
// a path, with its error and its own text: a path would keep the piece's
// first 255 characters and could name another file. A piece of exactly 255
// characters is a name like any other.
TEST_F(WindowStartUp, DocumentsThatAreNoPathAreQueuedWithTheirError) {
    const std::string longest(255, 'a'), tooLong(256, 'b'), huge(5000, 'c');
    struct Case {
        const char *what;
        std::string arg;
        MgErr err;  // mgNoErr: queued with its path
    } cases[] = {
        {"255 characters", "/" + longest, mgNoErr},
        {"256 characters", tooLong, mgErrArg},
        {"5,000 characters", huge, mgErrArg},
        {"a long folder", "/x/" + tooLong + "/doc.vi", mgErrArg},
        {"long in all, no piece too long", "/" + longest + "/" + longest + "/doc.vi", mgNoErr},
    };
    CommandLine start(ScreenName(0));
    ASSERT_EQ(StartUp(start, WLevel::eventWindows), mgNoErr);
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char *> argv = {const_cast<char *>("quarbit"), c.arg.data()};
        GetLaunchArgs(2, argv.data());
        std::vector<WEvent> events = TakeEvents();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].what, weOpenDocument);
        if (c.err == mgNoErr) {
            EXPECT_EQ(PathText(events[0].where), c.arg);
            EXPECT_EQ(events[0].ch, 0);
            FDisposePath(reinterpret_cast<FPath>(events[0].where));
        } else {
            EXPECT_EQ(events[0].where, 0);
            EXPECT_EQ(events[0].ch, c.err);
            EXPECT_EQ(events[0].extra[0], reinterpret_cast<intptr_t>(c.arg.data()));
        }
        EXPECT_EQ(events[1].what, weLaunchDone);
    }
}

int32 HandlesInUse() {
    MemStatRec stats{};
    EXPECT_EQ(AZMemStats(&stats), mgNoErr);
    return stats.nUnlockedHdls + stats.nLockedHdls;
}

// Without a queue nothing is queued and no path is left behind.
TEST_F(WindowStartUp, DocumentsThatCannotBeQueuedAreDropped) {
    CommandLine start(ScreenName(0));
    ASSERT_EQ(StartUp(start, WLevel::eventWindows), mgNoErr);
    WInitializeEvents(0);
    int32 before = HandlesInUse();
    std::vector<char *> argv = {const_cast<char *>("quarbit"), const_cast<char *>("/a.vi"),
                                const_cast<char *>("b.vi")};
    GetLaunchArgs(3, argv.data());
    EXPECT_EQ(WEventQSize(), 0);
    EXPECT_EQ(HandlesInUse(), before);
    EXPECT_EQ(WInitializeEvents(1), mgNoErr);
}

// ---- X errors ----

int gEarlierHandlerCalls = 0;
int EarlierHandler(Display *, XErrorEvent *) {
    gEarlierHandlerCalls++;
    return 7;
}

TEST_F(WindowStartUp, XErrorsGoToTheEarlierHandlerExceptAGoneRequestor) {
    XErrorHandler before = XSetErrorHandler(EarlierHandler);
    CommandLine line(ScreenName(0));
    ASSERT_EQ(WOpenDisplay(line.argc(), line.data()), 0);
    XErrorEvent error{};
    error.type = 0;
    error.display = gDisplay;
    error.error_code = BadWindow;
    gEarlierHandlerCalls = 0;
    gInSelectionReply = 1;
    EXPECT_EQ(WXErrorHandler(gDisplay, &error), 0);
    EXPECT_EQ(gEarlierHandlerCalls, 0);
    gInSelectionReply = 0;
    EXPECT_EQ(WXErrorHandler(gDisplay, &error), 7);
    error.error_code = BadValue;
    gInSelectionReply = 1;
    EXPECT_EQ(WXErrorHandler(gDisplay, &error), 7);
    gInSelectionReply = 0;
    EXPECT_EQ(gEarlierHandlerCalls, 2);
    // An error of a request no trap watches reaches it through Xlib.
    XDestroyWindow(gDisplay, 0x7ffffff0);
    XSync(gDisplay, False);
    EXPECT_EQ(gEarlierHandlerCalls, 3);
    WCloseDisplay();
    XSetErrorHandler(before);
}

// A lost connection ends the program with status 1 and a message, not a
// signal.
TEST_F(WindowStartUp, ALostConnectionEndsWithStatusOne) {
    EXPECT_EXIT(
        {
            CommandLine line(ScreenName(0));
            if (WOpenDisplay(line.argc(), line.data()) != 0) _exit(3);
            shutdown(XConnectionNumber(gDisplay), SHUT_RDWR);
            XSync(gDisplay, False);
            _exit(4);
        },
        ::testing::ExitedWithCode(1), "Lost the connection to X display");
}

// ---- Queries ----

Point gZeroPoint = {0, 0};

int ZeroMM(Display *, int) { return 0; }

TEST_F(WindowStartUp, AnswersTheDisplayQueries) {
    CommandLine line(ScreenName(0));
    ASSERT_EQ(StartUp(line, WLevel::devices), mgNoErr);
    Rect r{1, 1, 1, 1};
    EXPECT_EQ(WGetScreenRect(gZeroPoint, &r), &r);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 1024);
    EXPECT_EQ(r.right, 1280);
    Rect d{};
    WGetDesktopRect(Point{500, 500}, &d);
    EXPECT_EQ(d.bottom, 1024);
    int32 depth = 0;
    Rect info{};
    EXPECT_EQ(WGetIdxDisplayInfo(0, &info, &depth), 0);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(info.right, 1280);
    EXPECT_EQ(WGetIdxDisplayInfo(0, nullptr, nullptr), 0);
    EXPECT_EQ(WGetIdxDisplayInfo(1, &info, &depth), 1);
    EXPECT_TRUE(XIsValidPixmapDepth(24));
    EXPECT_TRUE(XIsValidPixmapDepth(1));
    EXPECT_FALSE(XIsValidPixmapDepth(3));

    // The server runs at 75 dots per inch; the first answer is kept.
    Point dpi{};
    XScreenDPI(&dpi);
    EXPECT_EQ(dpi.v, 75);
    EXPECT_EQ(dpi.h, 75);
    gXDoor.XDisplayWidthMM = ZeroMM;
    EXPECT_EQ(XScreenDPI(nullptr).h, 75);
    // A fresh display whose size in millimetres is 0 has no resolution.
    WCloseDisplay();
    ASSERT_EQ(WOpenDisplay(line.argc(), line.data()), 0);
    dpi = XScreenDPI(nullptr);
    EXPECT_EQ(dpi.h, -1);
    EXPECT_EQ(dpi.v, 75);
}

// Colour text goes to the server while a display is open, else to the
// platform's own parser; the program registers it as the platform's.
TEST_F(WindowStartUp, ParsesColourTextThroughTheServer) {
    struct Case {
        const char *text;
        bool ok;
        uint32 red, green, blue;
    } cases[] = {
        {"#ff8000", true, 0xff00, 0x8000, 0},
        {"rgb:00/ff/80", true, 0, 0xffff, 0x8080},
        {"LightSlateBlue", true, 0x8484, 0x7070, 0xffff},
        {"no such colour", false, 0, 0, 0},
        {"#12", false, 0, 0, 0},
    };
    CommandLine line(ScreenName(0));
    ASSERT_EQ(WOpenDisplay(line.argc(), line.data()), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        uint32 rgb[3] = {1, 1, 1};
        ASSERT_EQ(WParseColor(c.text, int32(strlen(c.text)), rgb), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(rgb[0], c.red);
        EXPECT_EQ(rgb[1], c.green);
        EXPECT_EQ(rgb[2], c.blue);
    }
    WCloseDisplay();
    uint32 rgb[3] = {};
    EXPECT_TRUE(WParseColor("#ff8000", 7, rgb));
    EXPECT_EQ(rgb[1], 0x8000u);
    EXPECT_FALSE(WParseColor("LightSlateBlue", 14, rgb));

    PlatformHooks saved = gPlatformHooks;
    WInstallDisplayHooks();
    EXPECT_EQ(gPlatformHooks.parseColor, &WParseColor);
    PlatformRestoreHooks(saved);
}

TEST(WindowQueries, AnswersTheSystemQueries) {
    uint8 name[256];
    EXPECT_EQ(WGetOSName(name), name);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(name + 1), name[0]), "Linux");
    EXPECT_EQ(WGetOSName(nullptr), nullptr);
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    EXPECT_EQ(WGetOSVersion(name), name);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(name + 1), name[0]), u.release);
    EXPECT_EQ(WGetOSVersion(nullptr), nullptr);
    EXPECT_EQ(WActivateApp(7), 7);
    EXPECT_EQ(WExecute(), mgErrNotSupported);
}

TEST_F(WindowStartUp, GetManagerLongAnswersEachSelector) {
    CommandLine line(ScreenName(0));
    ASSERT_EQ(StartUp(line, WLevel::network), mgNoErr);
    gMGConfigSettings.appFont = 11;
    gMGConfigSettings.systemFont = 12;
    gMGConfigSettings.dialogFont = 13;
    struct Case {
        int32 selector;
        intptr_t in;
        MgErr err;
        intptr_t out;
    } cases[] = {
        {2, 0, mgNoErr, 11},  {3, 0, mgNoErr, 12},   {4, 0, mgNoErr, 13},
        {5, 12345, mgErrArg, -1}, {6, 99, mgNoErr, 0}, {0, 5, mgErrArg, 5},
        {1, 5, mgErrArg, 5},  {7, 5, mgErrArg, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selector);
        intptr_t value = c.in;
        EXPECT_EQ(GetManagerLong(&value, c.selector), c.err);
        EXPECT_EQ(value, c.out);
    }
    EXPECT_EQ(GetManagerLong(nullptr, 2), mgErrArg);

    // A live listener's socket.
    NCAddress any{};
    NCRefnum listener = 0;
    ASSERT_EQ(NCCreateListener2(&any, &listener), mgNoErr);
    int32 fd = -1;
    ASSERT_EQ(NCGetRawNetObject(listener, &fd), mgNoErr);
    intptr_t value = listener;
    EXPECT_EQ(GetManagerLong(&value, 5), mgNoErr);
    EXPECT_EQ(value, fd);
    NCClose(listener);

    // A thread the thread manager did not start has no index.
    intptr_t other = 99;
    MgErr otherErr = mgNoErr;
    std::thread([&] { otherErr = GetManagerLong(&other, 6); }).join();
    EXPECT_EQ(otherErr, mgErrNotSupported);
    EXPECT_EQ(other, 0);
    gMGConfigSettings = gMGConfigDefaults;
}

}  // namespace
