// The main loop: one pass, the dropped weLeaveProxyLoop, the proxy root loop
// and the port it puts aside, the loop controls, background slices and
// suspension, WEventAvail with motion held back by a window's idle filter,
// the modal window's refusal of input elsewhere, Expose to weWindDraw,
// WM_DELETE_WINDOW to the hidden top-level window, the termination signals
// that ask for the quit the same way, and the network's sockets ending the
// idle sleep.
#include "windows/mainloop.h"

#include <signal.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "graphics/drawport.h"
#include "platform/qbdebug.h"
#include "platform/qbdevice.h"
#include "platform/qbmemory.h"
#include "platform/occur.h"
#include "platform/qbnet.h"
#include "platform/qbtime.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/plainsock.h"
#include "windows/eventq.h"
#include "windows/menu.h"
#include "windows/widle.h"
#include "windows/windupdate.h"
#include "windows/wind.h"
#include "windows/windgeom.h"
#include "windows/wstartup.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "windows/mainloop_x.h"

namespace {

// The background hooks count their calls and answer a set urgency.
std::atomic<int32> gSlices{0}, gAsks{0};
int32 gUrgency = 0;
int32 gLastSliceFlag = -1;
int32 CountSlice(int32 flag) {
    gSlices++;
    gLastSliceFlag = flag;
    return gUrgency;
}
int32 CountAsk() {
    gAsks++;
    return gUrgency;
}

class MainLoop : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        saved_ = WSetMainLoopHooks(WMainLoopHooks{CountSlice, CountAsk, nullptr});
        gSlices = gAsks = 0;
        gUrgency = 0;
    }
    void TearDown() override {
        WRestoreMainLoopHooks(saved_);
        LoopTest::TearDown();
    }
    static void PostUser(int32 subCode, int32 levelKind = kWPostAnyLoop) {
        WEvent e = WMakeUserEvent(kWAppWindow, subCode, 0, 0, 0, 0, 0);
        ASSERT_EQ(WPostEvent(&e, 0, levelKind), mgNoErr);
    }
    static void Post(intptr_t what, int32 levelKind = kWPostAnyLoop) {
        WEvent e{what, kWAppWindow, 0, 0, 0, 0, 0, {}};
        ASSERT_EQ(WPostEvent(&e, 0, levelKind), mgNoErr);
    }
    static std::vector<int32> UserCodes() {
        std::vector<int32> codes;
        for (const SeenEvent &s : SeenEvents())
            if (s.event.what == weUserEvent) codes.push_back(WEventUserSubCode(s.event));
        return codes;
    }
    WMainLoopHooks saved_{};
};

// ---- Passes and loop controls ----

TEST_F(MainLoop, AOnePassLoopTakesOneEventAndLeavesTheNextLoopFree) {
    Settle();
    gSlices = gAsks = 0;
    PostUser(1);
    PostUser(2);
    gMemCompactNow = 1;
    gMenuBarStale = 1;
    gTrackLevel = 1;  // a loop's entry ends tracking
    EXPECT_EQ(WMainLoop(0), 0);
    EXPECT_EQ(UserCodes(), std::vector<int32>({1}));
    EXPECT_EQ(gNestingLevel.load(), 0);
    EXPECT_EQ(gSlices.load(), 1);
    EXPECT_EQ(gLastSliceFlag, 0);
    EXPECT_EQ(gMemCompactNow.load(), 0);
    EXPECT_EQ(gMenuBarStale, 0);
    EXPECT_EQ(gTrackLevel.load(), 0);
    // The next one-pass loop runs too.
    WMainLoop(0);
    EXPECT_EQ(UserCodes(), std::vector<int32>({1, 2}));
}

// A dropped weLeaveProxyLoop skips the rest of its pass, so a one-pass loop
// runs a second pass for the next event.
TEST_F(MainLoop, ADroppedLeaveProxyLoopSkipsItsPass) {
    Settle();
    gSlices = 0;
    Post(weLeaveProxyLoop);
    PostUser(7);
    WMainLoop(0);
    EXPECT_EQ(UserCodes(), std::vector<int32>({7}));
    EXPECT_FALSE(Saw(weLeaveProxyLoop));
    EXPECT_EQ(gSlices.load(), 1);
    EXPECT_EQ(WEventQSize(), 0);
}

// The application window's procedure of the proxy test: 1 runs a proxy root
// loop, 3 quits; it notes the nesting level and the proxy count it ran at.
std::vector<std::pair<int32, int32>> gLevels;
int32 ProxyProc(WEvent *event, intptr_t refCon) {
    RecordEvent(event, refCon);
    if (event->what != weUserEvent) return 0;
    gLevels.push_back({gNestingLevel.load(), gProxyRootLoop});
    switch (WEventUserSubCode(*event)) {
        case 1: {
            // Only a root loop takes events of the root level.
            WEvent e2 = WMakeUserEvent(kWAppWindow, 2, 0, 0, 0, 0, 0);
            WPostEvent(&e2, 0, kWPostRootLoop);
            WEvent leave{weLeaveProxyLoop, kWAppWindow, 0, 0, 0, 0, 0, {}};
            WPostEvent(&leave, 0, kWPostAnyLoop);
            WProxyRootLoop();
            gLevels.push_back({gNestingLevel.load(), gProxyRootLoop});
            WEvent e3 = WMakeUserEvent(kWAppWindow, 3, 0, 0, 0, 0, 0);
            WPostEvent(&e3, 0, kWPostRootLoop);
            break;
        }
        case 3:
            WQuit();
            break;
    }
    return 1;
}

TEST_F(MainLoop, AProxyRootLoopServesTheRootLevelUntilItIsLeft) {
    gLevels.clear();
    WSetEventProc(gAppWind, ProxyProc);
    PostUser(1, kWPostRootLoop);
    WMainLoop(1);
    EXPECT_EQ(UserCodes(), std::vector<int32>({1, 2, 3}));
    std::vector<std::pair<int32, int32>> expected = {{1, 0}, {1, 1}, {1, 0}, {1, 0}};
    EXPECT_EQ(gLevels, expected);
    EXPECT_EQ(gNestingLevel.load(), 0);
    EXPECT_EQ(gProxyRootLoop, 0);
    EXPECT_EQ(gWQuitFlag.load(), 1);
    // After a quit no loop runs a pass.
    PostUser(4);
    WMainLoop(1);
    WMainLoop(0);
    EXPECT_EQ(UserCodes(), std::vector<int32>({1, 2, 3}));
}

// The port a proxy root loop finds, as the application window's procedure
// of the next test notes it: the current window, the port's image and X
// drawable, inside the proxy loop (code 2) and after it (code 1).
struct PortSeen {
    int32 code;
    WindHandle window;
    ImageID image;
    unsigned long drawable;
};
std::vector<PortSeen> gPorts;
WindHandle gPortWind = nullptr;
int32 PortProc(WEvent *event, intptr_t refCon) {
    RecordEvent(event, refCon);
    if (event->what != weUserEvent) return 0;
    auto note = [](int32 code) { gPorts.push_back({code, gCurWind, gPort.image, gPort.drawable}); };
    switch (WEventUserSubCode(*event)) {
        case 1: {
            WPortSave save;
            WSetup(gPortWind, &save);
            WEvent e2 = WMakeUserEvent(kWAppWindow, 2, 0, 0, 0, 0, 0);
            WPostEvent(&e2, 0, kWPostRootLoop);
            WEvent leave{weLeaveProxyLoop, kWAppWindow, 0, 0, 0, 0, 0, {}};
            WPostEvent(&leave, 0, kWPostAnyLoop);
            WProxyRootLoop();
            note(1);
            WRestore(&save);
            WEvent e3 = WMakeUserEvent(kWAppWindow, 3, 0, 0, 0, 0, 0);
            WPostEvent(&e3, 0, kWPostRootLoop);
            break;
        }
        case 2:
            note(2);
            break;
        case 3:
            WQuit();
            break;
    }
    return 1;
}

// A proxy root loop runs with no port, as a root loop does, and gives the
// window that was the port its drawing port back afterwards.
TEST_F(MainLoop, AProxyRootLoopPutsThePortAsideAndBack) {
    gPorts.clear();
    gPortWind = MakeWindow(kWStyleDocWindow, Rect{60, 60, 160, 260});
    ASSERT_NE(gPortWind, nullptr);
    WSetEventProc(gAppWind, PortProc);
    PostUser(1, kWPostRootLoop);
    WMainLoop(1);
    ASSERT_EQ(gPorts.size(), 2u);
    EXPECT_EQ(gPorts[0].code, 2);
    EXPECT_EQ(gPorts[0].window, nullptr);
    EXPECT_EQ(gPorts[0].image, 0);
    EXPECT_EQ(gPorts[1].code, 1);
    EXPECT_EQ(gPorts[1].window, gPortWind);
    EXPECT_EQ(gPorts[1].image, gWindowImage);
    EXPECT_EQ(gPorts[1].drawable, (*gPortWind)->xWindow);
    EXPECT_EQ(gCurWind, nullptr);
    EXPECT_EQ(WSetupDepth(), 0);
}

// A nested loop returns after the pass in which WQuitNestedMainLoop was
// called; the outer loop goes on.
int32 NestingProc(WEvent *event, intptr_t refCon) {
    RecordEvent(event, refCon);
    if (event->what != weUserEvent) return 0;
    switch (WEventUserSubCode(*event)) {
        case 1:
            WMainLoop(1);  // a modal loop
            gLevels.push_back({gNestingLevel.load(), 0});
            break;
        case 2:
            gLevels.push_back({gNestingLevel.load(), 0});
            WQuitNestedMainLoop();
            break;
        case 3:
            WQuit();
            break;
    }
    return 1;
}

TEST_F(MainLoop, QuittingANestedLoopReturnsToItsCaller) {
    gLevels.clear();
    WSetEventProc(gAppWind, NestingProc);
    PostUser(1);
    PostUser(2);
    PostUser(3, kWPostRootLoop);
    WMainLoop(1);
    EXPECT_EQ(UserCodes(), std::vector<int32>({1, 2, 3}));
    std::vector<std::pair<int32, int32>> expected = {{2, 0}, {1, 0}};
    EXPECT_EQ(gLevels, expected);
    EXPECT_EQ(gNestingLevel.load(), 0);
}

TEST_F(MainLoop, PostQuitQueuesOneQuitForTheRootLoop) {
    EXPECT_EQ(WPostQuit(), mgNoErr);
    EXPECT_EQ(WPostQuit(), mgNoErr);
    gNestingLevel = 1;
    EXPECT_EQ(WEventQSize(), 1);
    gNestingLevel = 2;
    EXPECT_EQ(WEventQSize(), 0);
    gNestingLevel = 0;
    EXPECT_TRUE(WIsAtRootLevel());
    gNestingLevel = 1;
    gTrackLevel = 1;
    EXPECT_FALSE(WIsAtRootLevel());
    gTrackLevel = 0;
    gNestingLevel = 0;
}

// The background slice gets the suspended flag; WFakeSuspend saves and puts
// back the flag and refuses the token in force.
TEST_F(MainLoop, FakeSuspensionReachesTheBackgroundSlice) {
    Settle();
    EXPECT_EQ(gWM.suspended, 0);
    WFakeSuspend(5);
    EXPECT_EQ(gWM.suspended, 1);
    WMainLoop(0);
    EXPECT_EQ(gLastSliceFlag, 1);
    EXPECT_EQ(WEventAvail(), 1);
    {
        ContinueAfterAssert keepGoing;
        WFakeSuspend(5);
    }
    WFakeSuspend(0);
    EXPECT_EQ(gWM.suspended, 0);
    WMainLoop(0);
    EXPECT_EQ(gLastSliceFlag, 0);
    {
        ContinueAfterAssert keepGoing;
        WFakeSuspend(0);
    }
    EXPECT_EQ(gWM.suspended, 0);
    EXPECT_EQ(WSuspendResumeFloaters(9), 9);
    EXPECT_EQ(WBackgroundGiveTime(8), 8);
}

// An event posted by another thread wakes the loop from its idle sleep.
TEST_F(MainLoop, APostFromAnotherThreadEndsTheIdleSleep) {
    Settle();
    WSetEventProc(gAppWind, NestingProc);
    std::thread poster([] {
        WEvent e = WMakeUserEvent(kWAppWindow, 3, 0, 0, 0, 0, 0);
        WPostEvent(&e, 0, kWPostAnyLoop);
    });
    WMainLoop(1);  // returns once event 3 has quit
    poster.join();
    EXPECT_EQ(UserCodes(), std::vector<int32>({3}));
}

// An occurrence queued from a signal handler (the network manager's input
// signal queues its poll so) ends the idle sleep, so that the loop fires it
// at once rather than at the end of the sleep.
TEST_F(MainLoop, AnOccurrenceQueuedFromASignalEndsTheIdleSleep) {
    Settle();
    const Occurrence occ = AllocOccur();
    ASSERT_NE(occ, 0u);
    std::thread queuer([occ] { EXPECT_EQ(InterruptSafeOccur(occ), mgNoErr); });
    const uint32 start = MilliSecs();
    WIdleWait(60000);
    const uint32 slept = MilliSecs() - start;
    queuer.join();
    EXPECT_LT(slept, 30000u) << "the sleep ran its whole length";
    ChkOccurrences();
    EXPECT_EQ(DeallocOccur(occ), mgNoErr);
}

// The network manager's completions of the next test, in order.
std::vector<NCCompletion> gNetDone;
void RecordNetDone(NCCompletion *c, NCRefnum) { gNetDone.push_back(*c); }

// Runs one-pass loops until done holds, at most passes of them.
bool PassesUntil(const std::function<bool()> &done, int passes = 5) {
    for (int i = 0; i < passes && !done(); i++) WMainLoop(0);
    return done();
}

// With sockets made without the input signal, the idle sleep of a pass is
// ended by the sockets that the network manager's pending operations wait
// for, and the pass serves them: an accept, then a read whose input came.
TEST_F(MainLoop, TheIdleSleepEndsWhenASocketThatAnOperationWaitsForIsReady) {
    Settle();
    NetSysGuard door;
    gNetSys.fcntl = FcntlWithoutSignal;
    gNetDone.clear();
    NCAddress here{0, int32(htonl(INADDR_LOOPBACK)), 0, 0};
    NCRefnum listener = 0;
    ASSERT_EQ(NCCreateListener2(&here, &listener), mgNoErr);
    int32 listenFd = -1;
    ASSERT_EQ(NCGetRawNetObject(listener, &listenFd), mgNoErr);
    NCRefnum conn = 0;
    NCAddress peer{};
    ASSERT_EQ(NCWaitOnListen(listener, -1, RecordNetDone, nullptr, &conn, &peer), mgErrNetInProgress);
    const int client = PlainConnect(PortOf(listenFd));
    ASSERT_TRUE(PassesUntil([] { return !gNetDone.empty(); }));
    ASSERT_EQ(gNetDone[0].kind, kNCAcceptDone);
    const NCRefnum accepted = gNetDone[0].accept.refnum;
    ASSERT_TRUE(NCIsARefnum(accepted));

    char buf[5];
    int32 count = 5;
    ASSERT_EQ(NCRead2(accepted, buf, &count, -1, RecordNetDone, nullptr, kNCReadStandard), mgErrNetInProgress);
    SendAll(client, "hello");
    ASSERT_TRUE(PassesUntil([] { return gNetDone.size() == 2; }));
    EXPECT_EQ(gNetDone[1].kind, kNCReadDone);
    EXPECT_EQ(gNetDone[1].error, mgNoErr);
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(NCClose(accepted), mgNoErr);
    EXPECT_EQ(NCClose(listener), mgNoErr);
    close(client);
}

// ---- WEventAvail ----

TEST_F(MainLoop, EventAvailTakesHeldBackMotionOffTheXQueue) {
    WindHandle w = MakeWindow(kWStyleDocWindow, Rect{100, 100, 300, 300});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(WEventAvail(), 0);
    // An empty idle region with the flag set holds back every move.
    WSetIdleRgn(w, nullptr, 1);
    for (int i = 1; i <= 5; i++) MovePointer(120 + i, 130 + i);
    XSync(gDisplay, False);
    ASSERT_GT(XEventsQueued(gDisplay, QueuedAlready), 0);
    EXPECT_EQ(WEventAvail(), 0);
    EXPECT_EQ(XEventsQueued(gDisplay, QueuedAlready), 0);
    // With every move let through, a move is something to deliver, and stays.
    WSetIdleRgn(w, nullptr, 0);
    MovePointer(140, 150);
    XSync(gDisplay, False);
    EXPECT_EQ(WEventAvail(), 1);
    EXPECT_GT(XEventsQueued(gDisplay, QueuedAlready), 0);
    Settle();
    // A queued event, an invalid window and tracking each count.
    PostUser(1);
    EXPECT_EQ(WEventAvail(), 1);
    Settle();
    WMainLoop(0);
    EXPECT_EQ(WEventAvail(), 0);
    WInvalRect(w, nullptr);
    EXPECT_EQ(WEventAvail(), 1);
    WMainLoop(0);
    EXPECT_TRUE(Saw(weWindDraw, w));
    EXPECT_EQ(WEventAvail(), 0);
    gTrackLevel = 1;
    EXPECT_EQ(WEventAvail(), 1);
    gTrackLevel = 0;
}

// A window destroyed before its X events were served: its map, unmap and
// destroy notices and a key's release stay queued, and serving them would
// drop them (the release noting its time); they are nothing to deliver,
// and go.
TEST_F(MainLoop, EventAvailTakesTheEventsOfAGoneWindowOffTheXQueue) {
    Settle();
    Rect rect{100, 100, 200, 200};
    WindHandle w = WCreate(kWStyleDocWindow, "Gone"_ps, RecordEvent, &rect, 0, 1, 0);
    ASSERT_NE(w, nullptr);
    XEvent release{};
    release.xkey.type = KeyRelease;
    release.xkey.window = (*w)->xWindow;
    release.xkey.root = DefaultRootWindow(gDisplay);
    release.xkey.time = 4242;
    release.xkey.keycode = XKeysymToKeycode(gDisplay, XK_Escape);
    release.xkey.same_screen = True;
    XSendEvent(gDisplay, (*w)->xWindow, False, KeyReleaseMask, &release);
    WDestroy(w);
    // The record is freed and the X window destroyed when the window
    // manager's disposal is served; no X input is read meanwhile.
    for (WEvent e; WGetAppEvent(&e);) WDispatchEvent(&e);
    XSync(gDisplay, False);
    ASSERT_GT(XEventsQueued(gDisplay, QueuedAlready), 0);
    EXPECT_EQ(WEventAvail(), 0);
    EXPECT_EQ(XEventsQueued(gDisplay, QueuedAlready), 0);
    EXPECT_EQ(gLastKeyOrMouseTime.load(), 4242u);
}

// ---- Modal windows ----

int32 gBells = 0;
int CountBell(Display *, int) {
    gBells++;
    return 1;
}

TEST_F(MainLoop, AModalWindowRefusesPressesElsewhereButTakesTheirReleaseAndKeys) {
    WindHandle doc = MakeWindow(kWStyleDocWindow, Rect{100, 100, 300, 300});
    WindHandle modal = MakeWindow(kWStyleModal | kWStyleTopLevel, Rect{100, 400, 200, 600}, false);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(modal, nullptr);
    WindHandle top = nullptr;
    ASSERT_TRUE(WModalWindExist(&top));
    EXPECT_EQ(top, modal);
    gBells = 0;
    gXDoor.XBell = CountBell;
    XSetInputFocus(gDisplay, (*doc)->xWindow, RevertToPointerRoot, CurrentTime);
    MovePointer(150, 150);
    Settle();
    PressButton(1);
    ASSERT_TRUE(Serve([] { return gBells > 0; }));
    EXPECT_EQ(gBells, 1);
    EXPECT_FALSE(Saw(weMouseDown, doc));
    ReleaseButton(1);
    ASSERT_TRUE(Serve([&] { return Saw(weMouseUp, doc); }));
    // A key typed in the other window goes to the modal one.
    XSetInputFocus(gDisplay, (*doc)->xWindow, RevertToPointerRoot, CurrentTime);
    Settle();
    TypeKey(XK_k);
    ASSERT_TRUE(Serve([&] { return Saw(weKey); }));
    std::vector<WEvent> keys = Seen(weKey);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].window, reinterpret_cast<intptr_t>(modal));
    EXPECT_EQ(WGetFocus(), modal);
    // A press in the modal window itself is delivered.
    MovePointer(450, 150);
    Settle();
    Click(1);
    ASSERT_TRUE(Serve([&] { return Saw(weMouseDown, modal) && Saw(weMouseUp, modal); }));
    EXPECT_EQ(gBells, 1);
}

// ---- Client messages ----

void SendDelete(unsigned long window) {
    SendDeleteWindow(gDisplay, window);
    XFlush(gDisplay);
}

TEST_F(MainLoop, DeleteWindowToTheHiddenTopLevelWindowAsksTheApplication) {
    ASSERT_NE(gTopLevel, 0ul);
    Settle();
    WindHandle closeable = MakeWindow(kWStyleDocWindow, Rect{100, 100, 200, 200}, false);
    ASSERT_NE(closeable, nullptr);
    SendDelete((*closeable)->xWindow);
    ASSERT_TRUE(Serve([&] { return Saw(weCloseRequest, closeable); }));
    EXPECT_EQ(Seen(weCloseRequest, closeable)[0].where, 0);
    EXPECT_EQ(gWQuitFlag.load(), 0);
    // The hidden top-level window stands for the application window, whose
    // procedure hears the close request; without a procedure the loops end.
    SendDelete(gTopLevel);
    ASSERT_TRUE(Serve([&] { return Saw(weCloseRequest, gAppWind); }));
    EXPECT_EQ(gWQuitFlag.load(), 0);
    WEventProc proc = (*gAppWind)->proc;
    (*gAppWind)->proc = nullptr;
    SendDelete(gTopLevel);
    ASSERT_TRUE(Serve([] { return gWQuitFlag.load() != 0; }));
    (*gAppWind)->proc = proc;
    // Every loop returns at once now.
    PostUser(1);
    EXPECT_EQ(WMainLoop(1), 0);
    EXPECT_EQ(gNestingLevel.load(), 0);
}

// ---- Termination signals ----

// Sets a signal's action to a plain handler (SIG_DFL, SIG_IGN) and puts the
// action before back.
struct SignalAction {
    int sig;
    struct sigaction before {};
    SignalAction(int s, void (*handler)(int)) : sig(s) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, &before);
    }
    ~SignalAction() { sigaction(sig, &before, nullptr); }
};

// The loop's handlers are taken out for the test and installed again as the
// fixture's start-up installed them.
struct QuitSignalsRemoved {
    QuitSignalsRemoved() { WRemoveQuitSignals(); }
    ~QuitSignalsRemoved() {
        WRemoveQuitSignals();
        WInstallQuitSignals();
    }
};

// SIGTERM, SIGINT and SIGHUP ask for the quit as closing the hidden top-level
// window does: the application window's procedure hears a close request at
// the loop's next pass; the loops never end on their own. (The signals start
// from their default actions, whatever this test was started with.)
TEST_F(MainLoop, TerminationSignalsAskTheApplicationToQuit) {
    Settle();
    QuitSignalsRemoved removed;
    SignalAction term(SIGTERM, SIG_DFL), interrupt(SIGINT, SIG_DFL), hangup(SIGHUP, SIG_DFL);
    ASSERT_EQ(WInstallQuitSignals(), mgNoErr);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        SeenEvents().clear();
        ASSERT_EQ(raise(sig), 0);
        ASSERT_TRUE(Serve([&] { return Saw(weCloseRequest, gAppWind); }));
        EXPECT_EQ(Seen(weCloseRequest, gAppWind).size(), 1u);
        EXPECT_EQ(gWQuitFlag.load(), 0);
    }
}

// A signal the program was started ignoring (nohup's SIGHUP) stays ignored;
// the others still ask for the quit, and the removal puts the actions before
// back.
TEST_F(MainLoop, ASignalIgnoredAtTheStartStaysIgnored) {
    Settle();
    QuitSignalsRemoved removed;
    SignalAction term(SIGTERM, SIG_DFL), hangup(SIGHUP, SIG_IGN);
    EXPECT_FALSE(SignalIgnored(SIGTERM));
    EXPECT_TRUE(SignalIgnored(SIGHUP));
    ASSERT_EQ(WInstallQuitSignals(), mgNoErr);
    EXPECT_TRUE(SignalIgnored(SIGHUP));
    SeenEvents().clear();
    ASSERT_EQ(raise(SIGHUP), 0);
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(Serve([&] { return Saw(weCloseRequest, gAppWind); }));
    EXPECT_EQ(Seen(weCloseRequest, gAppWind).size(), 1u);
    WRemoveQuitSignals();
    EXPECT_TRUE(SignalIgnored(SIGHUP));
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
