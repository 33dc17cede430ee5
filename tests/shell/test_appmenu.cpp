// The application menu commands and the quit sequence: each command of the
// application menus reaches its part (or does nothing without it), a
// run-time menu item linked to Quit quits; quit notifications take the quit
// over; who is asked to confirm; a declined quit; quitting while a VI runs
// aborts it, closes every VI and ends the main loops, also when a program
// asks with QBShutDown, and without asking or notifying for a termination
// signal, even one served while the Quit command asks or the quit aborts;
// quitting inside a proxy loop leaves the loop first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "exec/cleanup.h"
#include "exec/codeblock.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "exec/virecord.h"
#include "loader/loadhooks.h"
#include "platform/occur.h"
#include "platform/qberrors.h"
#include "platform/qbstring.h"
#include "shell/appmenu.h"
#include "shell/shellservices.h"
#include "tests/exec/exectest.h"
#include "tests/windows/eventqtest.h"
#include "types/tdtable.h"
#include "shell/rtmenu_internal.h"
#include "windows/listmenu.h"
#include "windows/listmenugroups.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
#include "windows/windgeom.h"
#include "tests/platform/waitlimit.h"

QB_PLATFORM_TESTS(complete);

namespace {

// What the shell's parts were asked, in order, and how they answer.
std::vector<std::string> gCalls;
struct Answers {
    intptr_t itemData = 0;
    MgErr plugInErr = mgErrRsrcNotFound;
    int32 plugInAnswer = 1;
    WindHandle helpWindow = nullptr;
    bool confirm = true;
    int32 runTimeStyle = 0;
    // A termination signal is served while the alert waits, as the alert's
    // loop serves one.
    bool signalWhileAsked = false;
} gAnswers;

// Calls may come from the engine's threads (the clean-up of an abort).
std::mutex gCallsLock;
void Call(const std::string &what) {
    std::lock_guard<std::mutex> lock(gCallsLock);
    gCalls.push_back(what);
}
std::string N(intptr_t n) { return std::to_string(n); }

AppMenuServices RecordingParts() {
    AppMenuServices s{};
    s.menuItemData = [](int32 menu, int32 item) {
        Call("MenuItemData " + N(menu) + " " + N(item));
        return gAnswers.itemData;
    };
    s.invokePlugInVI = [](int32 n, UHandle *, int32 callFlag, int32, int32 *answer) {
        Call("PlugIn " + N(n) + " call " + N(callFlag));
        if (gAnswers.plugInErr == mgNoErr) *answer = gAnswers.plugInAnswer;
        return gAnswers.plugInErr;
    };
    s.openFromMenuItem = [](UHandle heap, int32 menu, int32 item, int32 flag) {
        Call("OpenFromMenuItem " + N(heap != nullptr) + " " + N(menu) + " " + N(item) + " " + N(flag));
        return int32(0);
    };
    s.doShowClip = [] { Call("DoShowClip"); };
    s.helpWindow = [] { return gAnswers.helpWindow; };
    s.showHelp = [](int32 flag) { Call("ShowHelp " + N(flag)); };
    s.hideHelp = [](int32 flag) { Call("HideHelp " + N(flag)); };
    s.openHelpContents = [] {
        Call("OpenHelpContents");
        return MgErr(mgErrFileNotFound);
    };
    s.callVIMenuHelp = [] { Call("CallVIMenuHelp"); };
    s.showAboutBox = [] { Call("ShowAboutBox"); };
    s.tcpServerShutDown = [] { Call("TCPServerShutDown"); };
    s.checkEmptyTestSet = [] {
        Call("CheckEmptyTestSet");
        AppMenuDefaultHooks().checkEmptyTestSet();
    };
    return s;
}

LoaderShellServices RecordingDialogs() {
    LoaderShellServices s{};
    s.twoButtonAlert = [](int32 type, const void *message, ConstPStr button1, ConstPStr button2, int32 def,
                          int32 h, int32 v) {
        const uint8 *m = static_cast<const uint8 *>(message);
        Call("Alert " + N(type) + " \"" + std::string(reinterpret_cast<const char *>(m + 1), m[0]) + "\" \"" +
             std::string(reinterpret_cast<const char *>(button1 + 1), button1[0]) + "\" " +
             (button2 ? "?" : "-") + " " + N(def) + " " + N(h) + " " + N(v));
        if (gAnswers.signalWhileAsked) AppQuitOnSignal(SIGTERM);
        return gAnswers.confirm;
    };
    s.preferencesDialog = [](int32 page, FPath folder) {
        Call("PreferencesDialog " + N(page) + " " + N(folder != nullptr));
    };
    s.fileDialog = [](int32, int32, ConstPStr, FPath, PStr, ConstPStr, int32, int32, void *, void *, int32) {
        Call("FileDialog style " + N(gAnswers.runTimeStyle));
        return MgErr(kFileDialogCancelled);
    };
    s.setRunTimeWindowStyle = [](int32 style) {
        const int32 before = gAnswers.runTimeStyle;
        gAnswers.runTimeStyle = style;
        return before;
    };
    return s;
}

int32 WindowEvents(WEvent *event, intptr_t refCon) {
    if (event->what == weCloseRequest) Call("CloseRequest " + N(refCon));
    return 0;
}

// The events queued for the application window, by code.
std::vector<intptr_t> QueuedCodes() {
    std::vector<intptr_t> codes;
    WEvent e;
    while (WGetAppEvent(&e)) codes.push_back(e.what);
    return codes;
}

// The application and window-manager windows, the recording parts, a fresh
// event queue and quit state for each test.
struct AppMenu : ::testing::Test {
    EventQueueForTest queue;
    AppMenuServices savedParts{};
    LoaderShellServices savedDialogs{};
    void SetUp() override {
        gAppWind = WCreate(kWStyleEventHandler, ""_ps, nullptr, nullptr, 0, 0, 0);
        gWindowManager = WCreate(kWStyleEventHandler, ""_ps, WWindowManagerProc, nullptr, 0, 0, 0);
        gCalls.clear();
        gAnswers = Answers{};
        savedParts = AppMenuSetHooks(RecordingParts());
        savedDialogs = LoaderShellSetHooks(RecordingDialogs());
        gWQuitFlag = 0;
        gState[kAppStateBusy] = 0;
    }
    void TearDown() override {
        AppMenuRestoreHooks(savedParts);
        LoaderShellRestoreHooks(savedDialogs);
        AppDisposeQuitNotifications();
        gWQuitFlag = 0;
        gState[kAppStateBusy] = 0;
        gProxyRootLoop = 0;
        while (gWM.first) WDestroy(gWM.first);
        WEvent e;
        while (WGetAppEvent(&e))
            if (e.what == weDisposeWind) WWindowManagerProc(&e, 0);
    }
    WindHandle Window(int32 style, intptr_t refCon) {
        WindHandle w = WCreate(style, ""_ps, WindowEvents, nullptr, 0, 0, refCon);
        EXPECT_NE(w, nullptr);
        return w;
    }
};

// ---- The commands ----

// Each command of the application menus reaches its part; parts that are
// missing answer as a system without them. Every command empties the name of
// the VI last opened from a menu, and answers that the menu was the
// application's.
TEST_F(AppMenu, EachCommandReachesItsPart) {
    struct Case {
        int32 menu, item, command;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // Open: the plug-in first (there is none), then the question for a
        // VI, which the Open command's window style is in force for.
        {10, 1, 2, {"PlugIn 5 call 1", "FileDialog style 1"}},
        {15, 1, 2, {"PlugIn 5 call 1", "FileDialog style 1"}},
        {10, 5, 9, {"OpenFromMenuItem 0 10 5 0"}},
        {15, 6, 12, {"OpenFromMenuItem 0 15 6 0"}},
        {11, 4, 19, {"PreferencesDialog -1 0"}},
        {16, 4, 19, {"PreferencesDialog -1 0"}},
        {20, 4, 19, {"PreferencesDialog -1 0"}},
        {11, 2, 5, {}},
        {13, 3, 7, {"DoShowClip"}},
        {13, 9, 0, {"MenuItemData 13 9"}},  // no window behind the entry
        {13, 4, 3, {}},
        {18, 1, 1, {"ShowHelp 1"}},
        {18, 2, 5, {"OpenHelpContents"}},  // no help file: a beep
        {18, 3, 6, {"OpenHelpContents"}},
        {18, 4, 7, {"CallVIMenuHelp"}},
        {18, 6, 10, {"PlugIn 3 call 1", "ShowAboutBox"}},
        {18, 8, 12, {"OpenFromMenuItem 0 18 8 0"}},
        {30, 2, 4, {"OpenFromMenuItem 0 30 2 1"}},
    };
    for (const Case &c : cases) {
        gCalls.clear();
        PStrCpy(gLastProjVI, "\003abc"_ps);
        EXPECT_EQ(QBMenuCommand(c.menu, c.item, c.command), 1) << c.menu << "/" << c.command;
        EXPECT_EQ(gCalls, c.calls) << c.menu << "/" << c.command;
        EXPECT_EQ(gLastProjVI[0], 0) << c.menu << "/" << c.command;
        EXPECT_EQ(gAnswers.runTimeStyle, 0) << "the window style is put back";
    }
    EXPECT_EQ(gWQuitFlag, 0);
}

// A plug-in that ran and answered 0 did the work of Open and About; one that
// answered otherwise, or failed, leaves it to the built-in command.
TEST_F(AppMenu, APlugInThatDidTheWorkEndsTheCommand) {
    gAnswers.plugInErr = mgNoErr;
    gAnswers.plugInAnswer = 0;
    QBMenuCommand(10, 1, 2);
    QBMenuCommand(18, 6, 10);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"PlugIn 5 call 1", "PlugIn 3 call 1"}));
    gCalls.clear();
    gAnswers.plugInAnswer = 1;
    QBMenuCommand(18, 6, 10);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"PlugIn 3 call 1", "ShowAboutBox"}));
}

// Close asks the active document window to close, floating windows aside;
// with none active nothing happens.
TEST_F(AppMenu, CloseRequestsTheActiveDocumentWindow) {
    WindHandle doc = Window(kWStyleDocWindow, 1);
    WindHandle floating = Window(kWStyleFloating, 2);
    QBMenuCommand(10, 2, 3);
    EXPECT_TRUE(gCalls.empty());
    WShow(floating);
    WShow(doc);
    DoTWindActivate(doc, 1);
    QBMenuCommand(10, 2, 3);
    EXPECT_EQ(gCalls, std::vector<std::string>{"CloseRequest 1"});
}

// Show Help hides a visible Help window and shows a hidden one; an entry of
// the window list brings its VI's panel window to the front.
TEST_F(AppMenu, HelpToggleAndWindowListEntry) {
    gAnswers.helpWindow = Window(kWStyleDocWindow, 3);
    QBMenuCommand(18, 1, 1);
    WShow(gAnswers.helpWindow);
    QBMenuCommand(18, 1, 1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"ShowHelp 1", "HideHelp 1"}));

    TestDataSpace t;
    UHandle panel = TestNewPanelHeap(t.vi);
    ASSERT_NE(panel, nullptr);
    WindHandle panelWindow = Window(kWStyleDocWindow, 4);
    PanelHdrExt(panel)->window = reinterpret_cast<UHandle>(panelWindow);
    gAnswers.itemData = reinterpret_cast<intptr_t>(panel);
    QBMenuCommand(13, 5, 0);
    EXPECT_TRUE(WIsVisible(panelWindow));
    EXPECT_EQ(WGetFocus(), panelWindow);
    PanelHdrExt(panel)->window = nullptr;
}

// A run-time menu item linked to an application item is carried out as that
// item (linked to Quit, the application quits) and counts as the
// application's; an unlinked one is declined for the run-time menu handler.
TEST_F(AppMenu, RunTimeMenuItems) {
    MenuHandle file = nullptr, rt = nullptr;
    ASSERT_EQ(MCreateLMenu(&file, "File"_ps, kAppMenuFile), mgNoErr);
    for (int32 i = 1; i <= 7; i++) MInsertLItem(file, "Item"_ps, nullptr, 0, nullptr, 0, -1, i == 7 ? kFileCmdQuit : i);
    ASSERT_EQ(NewRTMenu(&rt, "Run"_ps), mgNoErr);
    for (int32 i = 1; i <= 3; i++) MInsertLItem(rt, "Mine"_ps, nullptr, 0, nullptr, 0, -1, i);
    ASSERT_EQ(MLinkToLItem(rt, 3, file, 7, 0), 1);
    const int32 id = MGetMenuID(rt);
    EXPECT_EQ(QBMenuCommand(id, 2, 2), 0);
    EXPECT_EQ(gCalls, std::vector<std::string>{"OpenFromMenuItem 0 " + N(id) + " 2 1"});
    EXPECT_EQ(QBMenuCommand(id, 3, 3), 1);
    EXPECT_EQ(gWQuitFlag, 1);
    RTMDispose(rt);
    MDispose(file);
}

TEST_F(AppMenu, FileDialogFiltersAreNotSupported) { EXPECT_EQ(InstallFDFilter(), mgErrNotSupported); }

// ---- Quit notifications ----

void CountFiring(void *counter) { ++*static_cast<int32 *>(counter); }

// A quit notification on an occurrence of its own, whose firings it counts;
// the occurrence and its handler go with it.
struct CountedQuitNotification {
    Occurrence occurrence = AllocOccur();
    int32 fired = 0;
    OccurHdlr handler = AllocOccurHdlr(occurrence, CountFiring, &fired);
    CountedQuitNotification() {
        EXPECT_EQ(OnOccurrence(handler, 1), mgNoErr);
        EXPECT_EQ(InstallQuitNotification(occurrence, 1, nullptr), mgNoErr);
    }
    CountedQuitNotification(const CountedQuitNotification &) = delete;
    CountedQuitNotification &operator=(const CountedQuitNotification &) = delete;
    ~CountedQuitNotification() {
        DeallocOccurHdlr(handler);
        DeallocOccur(occurrence);
    }
};

// Registered occurrences are fired in place of quitting, even with no VI
// running; the quit occurrence is handed to every registrant. Removing one
// that is not registered is refused; once none is left, Quit quits.
TEST_F(AppMenu, QuitNotificationsTakeTheQuitOver) {
    Occurrence a = AllocOccur(), b = AllocOccur();
    int32 firedA = 0, firedB = 0;
    OccurHdlr ha = AllocOccurHdlr(a, CountFiring, &firedA);
    OccurHdlr hb = AllocOccurHdlr(b, CountFiring, &firedB);
    ASSERT_EQ(OnOccurrence(ha, 1), mgNoErr);
    ASSERT_EQ(OnOccurrence(hb, 1), mgNoErr);
    Occurrence quitA = 0, quitB = 0;
    ASSERT_EQ(InstallQuitNotification(a, 1, &quitA), mgNoErr);
    ASSERT_EQ(InstallQuitNotification(b, 1, &quitB), mgNoErr);
    EXPECT_NE(quitA, 0u);
    EXPECT_EQ(quitA, quitB);

    QBMenuCommand(10, 0, 24);
    ChkOccurrences();
    EXPECT_EQ(firedA, 1);
    EXPECT_EQ(firedB, 1);
    EXPECT_EQ(gWQuitFlag, 0);
    EXPECT_TRUE(gCalls.empty()) << "nothing of the quit itself ran";

    Occurrence never = AllocOccur();
    EXPECT_EQ(InstallQuitNotification(never, 0, nullptr), mgErrGeneric);
    EXPECT_EQ(InstallQuitNotification(a, 0, nullptr), mgNoErr);
    EXPECT_EQ(InstallQuitNotification(b, 0, nullptr), mgNoErr);
    QBMenuCommand(10, 0, 24);
    EXPECT_EQ(gWQuitFlag, 1);
    EXPECT_EQ(gCalls, std::vector<std::string>{"TCPServerShutDown"});

    DeallocOccurHdlr(ha);
    DeallocOccurHdlr(hb);
    DeallocOccur(a);
    DeallocOccur(b);
    DeallocOccur(never);
}

// ---- The confirmation ----

const char kConfirmation[] = "Alert 53 \"Quitting will abort all running VIs.\" \"Quit\" - 1 -32768 -32768";

// Only a purgeable VI of the application's own running at top level while the
// system is busy makes the user confirm; system VIs, kept VIs, VIs reserved
// only and a system that is not busy do not. Declining leaves everything as
// it was and checks whether any panel is left: none is, so the application
// quits after all, through a posted quit. (Inside a proxy loop, so that a
// quit that goes ahead stops before closing the VIs, whose runs are only
// marked here.)
TEST_F(AppMenu, WhoIsAskedToConfirmAndADeclinedQuit) {
    struct Case {
        const char *what;
        int32 state;
        int32 busy;
        uint32 loadFlags;
        bool kept;
        bool asked;
    };
    const Case cases[] = {
        {"a VI of the application's own runs", kVIStateActive, 1, 0, false, true},
        {"one runs reserved", kVIStateActiveReserved, 1, 0, false, true},
        {"one runs as a subVI and at top level", kVIStateActiveReservedSub, 1, 0, false, true},
        {"a system VI runs", kVIStateActive, 1, kVILoadSystemVI, false, false},
        {"a kept VI runs", kVIStateActive, 1, 0, true, false},
        {"the system is not busy", kVIStateActive, 0, 0, false, false},
        {"the VI is reserved only", kVIStateReserved, 1, 0, false, false},
    };
    gAnswers.confirm = false;
    gProxyRootLoop = 1;
    for (const Case &c : cases) {
        TestDataSpace t;
        VISetStateWord(t.vi, uint32(c.state));
        VISetLoadFlags(t.vi, c.loadFlags);
        if (c.kept) {
            ASSERT_EQ(SetPurgeability(VIGetName(t.vi), 0), mgNoErr);
        }
        gState[kAppStateBusy] = c.busy;
        gCalls.clear();
        QBMenuCommand(10, 0, 24);
        if (c.asked) {
            EXPECT_EQ(gCalls, (std::vector<std::string>{kConfirmation, "CheckEmptyTestSet"})) << c.what;
            EXPECT_EQ(gWQuitFlag, 0) << c.what;
            EXPECT_TRUE(OnTestSet(t.vi)) << c.what;
            EXPECT_EQ(VIExecState(t.vi), c.state) << c.what;
            EXPECT_EQ(QueuedCodes(), std::vector<intptr_t>{weQuit}) << c.what << ": no panel is open";
        } else {
            EXPECT_EQ(gCalls, std::vector<std::string>{"TCPServerShutDown"}) << c.what;
            EXPECT_EQ(QueuedCodes(), (std::vector<intptr_t>{weLeaveProxyLoop, weQuit})) << c.what;
        }
        if (c.kept) SetPurgeability(VIGetName(t.vi), 1);
    }
}

// A declined quit fires the quit occurrence, and with a panel still open the
// application goes on.
TEST_F(AppMenu, ADeclinedQuitFiresTheQuitOccurrence) {
    Occurrence mine = AllocOccur(), quit = 0;
    ASSERT_EQ(InstallQuitNotification(mine, 1, &quit), mgNoErr);
    ASSERT_EQ(InstallQuitNotification(mine, 0, nullptr), mgNoErr);
    int32 fired = 0;
    OccurHdlr h = AllocOccurHdlr(quit, CountFiring, &fired);
    ASSERT_EQ(OnOccurrence(h, 1), mgNoErr);

    TestDataSpace t;
    ASSERT_NE(TestNewPanelHeap(t.vi), nullptr);
    ASSERT_NE(TestOpenPanelWindow(t.vi), nullptr);
    VISetStateWord(t.vi, kVIStateActive);
    gState[kAppStateBusy] = 1;
    gAnswers.confirm = false;
    QBMenuCommand(10, 0, 24);
    ChkOccurrences();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(QueuedCodes().empty()) << "a panel is open: no quit";
    EXPECT_EQ(gWQuitFlag, 0);
    DeallocOccurHdlr(h);
    DeallocOccur(mine);
}

// Inside a proxy root loop the quit goes ahead as far as the abort, then
// leaves the proxy loop and posts the quit again for the loop around it; the
// VIs stay in memory until then.
TEST_F(AppMenu, QuitInsideAProxyLoopLeavesItFirst) {
    TestDataSpace t;
    WindHandle floating = Window(kWStyleFloating, 5);
    gAnswers.helpWindow = Window(kWStyleFloating, 6);
    WShow(floating);
    WShow(gAnswers.helpWindow);
    gProxyRootLoop = 1;
    QBMenuCommand(10, 0, 24);
    EXPECT_EQ(gCalls, std::vector<std::string>{"TCPServerShutDown"});
    EXPECT_FALSE(WIsVisible(floating));
    EXPECT_TRUE(WIsVisible(gAnswers.helpWindow)) << "the Help window stays";
    EXPECT_TRUE(OnTestSet(t.vi));
    EXPECT_EQ(gWQuitFlag, 0);
    gNestingLevel = 1;
    EXPECT_EQ(QueuedCodes(), (std::vector<intptr_t>{weLeaveProxyLoop, weQuit}));
}

// A termination signal's quit inside a proxy loop leaves it first too, and
// the quit that follows in the loop around it is still the signal's: the
// quit notifications are passed over there as well.
TEST_F(AppMenu, ASignalsQuitInsideAProxyLoopStaysTheSignals) {
    CountedQuitNotification mine;
    gProxyRootLoop = 1;
    AppQuitOnSignal(SIGTERM);
    EXPECT_EQ(QueuedCodes(), (std::vector<intptr_t>{weLeaveProxyLoop, weQuit}));
    gProxyRootLoop = 0;
    QBMenuCommand(10, 0, 24);  // the quit event, served by the loop around
    ChkOccurrences();
    EXPECT_EQ(mine.fired, 0);
    EXPECT_EQ(gWQuitFlag, 1);
}

// QBShutDown queues one quit however often it is called, marks the quit as
// a program's and ends the user-interface slice.
TEST_F(AppMenu, ShutDownPostsOneQuit) {
    AsyncActionBlock *aa = gAA.load();
    ASSERT_NE(aa, nullptr);
    aa->uiCountdown.store(7);
    QBShutDown();
    QBShutDown();
    EXPECT_TRUE(AppQuitAskedByProgram());
    EXPECT_EQ(aa->uiCountdown.load(), 0);
    EXPECT_EQ(QueuedCodes(), std::vector<intptr_t>{weQuit});
    QBMenuCommand(10, 0, 24);
    EXPECT_FALSE(AppQuitAskedByProgram()) << "cleared at the end of the quit";
    EXPECT_EQ(gWQuitFlag, 1);
}

// ---- Quitting while a VI runs ----

// The data behind the header, as tests/exec/clumps/run_topvi.c lays it out.
struct RunData {
    QBCodeAddr skidoodle;
    int32 target, count, holdAt, suspendAt, gate, starts, ends, aborts, entries;
};
constexpr auto kDeadline = kHangTime;

// The engine's user events, served by the reset wait's event pass.
std::mutex gLock;
std::deque<WEvent> gEngineEvents;

intptr_t PostEngineEvent(intptr_t window, int32 code, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4,
                         intptr_t a5, int32, int32) {
    std::lock_guard<std::mutex> lock(gLock);
    gEngineEvents.push_back(WMakeUserEvent(window, code, a1, a2, a3, a4, a5));
    return window;
}
void ServeEngineEvent(const WEvent &e) {
    switch (WEventUserSubCode(e)) {
        case kUEvtDone:
            DoneService(reinterpret_cast<UHandle>(WEventUserArg(e, 0)));
            break;
        case kUEvtReset:
            ResetService(reinterpret_cast<UHandle>(WEventUserArg(e, 0)), WEventUserArg(e, 1),
                         int32(WEventUserArg(e, 2)), int32(WEventUserArg(e, 3)), int32(WEventUserArg(e, 4)));
            break;
        default:
            break;
    }
}
bool TakeEngineEvent(int32 code, WEvent *out) {
    std::lock_guard<std::mutex> lock(gLock);
    for (auto at = gEngineEvents.begin(); at != gEngineEvents.end(); ++at) {
        if (code >= 0 && WEventUserSubCode(*at) != code) continue;
        *out = *at;
        gEngineEvents.erase(at);
        return true;
    }
    return false;
}
intptr_t DialogLoad(int32, ConstPStr) { return 1; }
// Set to serve a termination signal in the next pass of the reset wait, as
// the main loop's pass there serves one.
bool gSignalInResetWait = false;
void DialogStep(intptr_t) {
    if (gSignalInResetWait) {
        gSignalInResetWait = false;
        AppQuitOnSignal(SIGINT);
    }
    WEvent e;
    if (TakeEngineEvent(-1, &e)) ServeEngineEvent(e);
}
void DialogNothing(intptr_t) {}
void DialogMove(intptr_t, int32, int32) {}
void ServeQueued(int32 code) {
    WEvent e;
    while (TakeEngineEvent(code, &e)) ServeEngineEvent(e);
}
void SetBusy(int32 busy) { gState[kAppStateBusy] = busy; }

// A top-level VI running its code on a worker thread of the engine, which
// the quit is to abort; the VI and its data space belong to the test set,
// which the quit empties.
struct QuitWhileRunning : AppMenu {
    TestRTTable table;
    EngineHooks savedHooks{};
    ServerServices savedServer{};
    UHandle code = nullptr;
    TestDataSpace *t = nullptr;
    bool engineUp = false;
    // The clean-up procedure registered for the run's abort.
    static void RecordAbort(intptr_t) { Call("Abort"); }

    void SetUp() override {
        AppMenu::SetUp();
        table.SetClumpInit();
        gEngineEvents.clear();
        EngineHooks hooks{};
        hooks.postUserEvent = PostEngineEvent;
        hooks.dlgLoad = DialogLoad;
        hooks.dlgMove = DialogMove;
        hooks.dlgShow = DialogNothing;
        hooks.dlgBoxStep = DialogStep;
        hooks.dlgUnload = DialogNothing;
        hooks.serveQueuedUserEvents = ServeQueued;
        hooks.setSystemBusy = SetBusy;
        savedHooks = EngineSetHooks(hooks);
        // The clean-up of every VI starts by stopping the VI server.
        ServerServices server{};
        server.appServerShutDown = [] { Call("AppServerShutDown"); };
        savedServer = ServerSetHooks(server);
        code = ReadClumpCode(QB_RUN_CODE);
        ASSERT_NE(code, nullptr);
        ScopedPreferences prefs("*ESys.StdNParallel: 1\n");
        ASSERT_EQ(InitExec(), mgNoErr);
        engineUp = true;
        t = new TestDataSpace(kVIKindStandard, 1, int32(sizeof(RunData)));
        // The quit disposes of the data space: it gets a type map of one
        // block, which the VI owns.
        const std::string block = "{block(" + std::to_string(t->ds()->size) + ")}";
        uint8 buf[64];
        const int32 n = TDBuildFromNotation(block.c_str(), buf, int32(sizeof buf));
        ASSERT_GT(n, 0);
        UHandle typeMap = DSNewHandle(n);
        ASSERT_NE(typeMap, nullptr);
        memcpy(*typeMap, buf, size_t(n));
        t->ds()->typeMap = typeMap;
        VIRec(t->vi)->dsTypeMap = typeMap;
        ASSERT_EQ(InitVIEntry(&t->ds()->entry, 0, 0), mgNoErr);
        ASSERT_EQ(InitCode(code, t->dsh), mgNoErr);
        CodeInitCodePtrsMsg(t->dsh);
        ASSERT_NE(TestNewPanelHeap(t->vi), nullptr);
        ASSERT_EQ(CoreRTSetCleanupProc(t->vi, nullptr, RecordAbort, 0, kCleanupOnReset), 1);
        d()->target = 1 << 30;
        d()->holdAt = 30;  // runs until aborted
        d()->gate = 1;     // and then unwinds at once
        ASSERT_EQ(DoRunCommand(t->vi, 0), 0);
        auto until = std::chrono::steady_clock::now() + kDeadline;
        while (std::atomic_ref<int32>(d()->count).load() < 30)
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the run did not start";
    }
    void TearDown() override {
        if (t && OnTestSet(t->vi)) {
            d()->gate = 1;
            if (VIExecState(t->vi) != kVIStateIdle) ResetVI(t->dsh);
            DSDisposeHandle(VIRec(t->vi)->dsTypeMap);
            delete t;
        } else if (t) {
            t->vi = t->dsh = nullptr;  // closed by the quit
            delete t;
        }
        CoreRTSetCleanupProc(nullptr, nullptr, RecordAbort, 0, kCleanupRemove);
        ServerRestoreHooks(savedServer);
        if (engineUp) FinishExec();
        EngineRestoreHooks(savedHooks);
        DisposeClumpCode(code);
        AppMenu::TearDown();
    }
    RunData *d() { return reinterpret_cast<RunData *>(*t->dsh + sizeof(DataSpace)); }
};

// The user confirms (the default button): the run is aborted and has
// unwound before every VI is closed; then the main loops end. A VI that
// leaves its run to the close is aborted by the close.
TEST_F(QuitWhileRunning, TheUserConfirmsAndTheRunIsAborted) {
    ASSERT_EQ(gState[kAppStateBusy], 1);
    QBMenuCommand(10, 0, 24);
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{kConfirmation, "TCPServerShutDown", "Abort", "AppServerShutDown"}));
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(gWQuitFlag, 1);
}

TEST_F(QuitWhileRunning, AVIThatKeepsItsRunIsLeftToTheClose) {
    VISetLoadFlags(t->vi, VIGetLoadFlags(t->vi) | kVILoadQuitKeepsRun);
    QBMenuCommand(10, 0, 24);
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{kConfirmation, "TCPServerShutDown", "AppServerShutDown", "Abort"}));
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(gWQuitFlag, 1);
}

// A termination signal is the user's answer already: nobody is asked, the
// quit notifications (which could keep the program running) are passed
// over, and the run is aborted before every VI is closed.
TEST_F(QuitWhileRunning, ATerminationSignalQuitsWithoutAskingOrNotifying) {
    CountedQuitNotification mine;
    AppQuitOnSignal(SIGTERM);
    ChkOccurrences();
    EXPECT_EQ(mine.fired, 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"TCPServerShutDown", "Abort", "AppServerShutDown"}));
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(gWQuitFlag, 1);
}

// A signal served while the Quit command's question waits quits at once;
// the answer that comes after it (here Cancel) changes nothing.
TEST_F(QuitWhileRunning, ASignalWhileTheQuitIsAskedQuits) {
    gAnswers.confirm = false;
    gAnswers.signalWhileAsked = true;
    QBMenuCommand(10, 0, 24);
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{kConfirmation, "TCPServerShutDown", "Abort", "AppServerShutDown"}));
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(gWQuitFlag, 1);
    EXPECT_TRUE(QueuedCodes().empty()) << "no quit posted for a cancelled quit";
}

// A second signal, served while the quit waits for the run to unwind, has
// nothing more to do: the run is aborted and the VIs closed once.
TEST_F(QuitWhileRunning, ASecondSignalDuringTheAbortAddsNothing) {
    gSignalInResetWait = true;
    AppQuitOnSignal(SIGTERM);
    EXPECT_FALSE(gSignalInResetWait) << "the second signal came while the abort was waited for";
    EXPECT_EQ(gCalls, (std::vector<std::string>{"TCPServerShutDown", "Abort", "AppServerShutDown"}));
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(gWQuitFlag, 1);
}

// A quit that a program asked for is not confirmed; the run is aborted all
// the same.
TEST_F(QuitWhileRunning, AProgramsQuitIsNotConfirmed) {
    QBShutDown();
    EXPECT_EQ(QueuedCodes(), std::vector<intptr_t>{weQuit});
    QBMenuCommand(10, 0, 24);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"TCPServerShutDown", "Abort", "AppServerShutDown"}));
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(gWQuitFlag, 1);
    EXPECT_FALSE(AppQuitAskedByProgram());
}

}  // namespace
