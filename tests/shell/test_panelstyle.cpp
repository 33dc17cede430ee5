// A panel's window following its VI's state on the test server: the style
// and layout kind applied when a run starts and ends, the panel kept where
// it is on the screen, filling the desktop and centring; the menu bar a
// panel takes by VI kind and run state; the window drawn again whole when
// the panel shows another data space; and the window style kept for the
// next panel the loader opens.
#include "shell/panelstyle.h"

#include "controls/ctlservices.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/panelstyle.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "exec/shellhooks.h"
#include "loader/loadhooks.h"
#include "objects/objmenu.h"
#include "objects/objservices.h"
#include "runtime/rtservices.h"
#include "shell/fpwind.h"
#include "shell/rtmenu.h"
#include "shell/viwind.h"
#include "shell/windplace.h"
#include "shell/windplace_internal.h"
#include "windows/listmenu.h"
#include "windows/windgeom.h"
#include "windows/wstartup.h"
#include "tests/platform/scopedhooks.h"
#include "tests/shell/panelwindtest.h"
// The display fixture, included here too: the build runs a test program
// whose source names it under its own X server.
#include "tests/graphics/xtest.h"

namespace {

// The whole start-up on screen 0 with the shell's panel windows and styles
// registered.
class PanelStyleWindows : public PanelWindowTest {
protected:
    static void SetUpTestSuite() {
        ObjInstallEngineServices();
        CtlInstallServices();
    }
    void SetUp() override {
        PanelWindowTest::SetUp();
        ShellInstallPanelStyle();
    }
};

// A run shows the VI's run-time look (here the state panel alone in a
// window that cannot be resized) and its end the edit look again; the panel
// stays where it is on the screen and keeps its size, the window changes
// around it.
TEST_F(PanelStyleWindows, ARunChangesTheWindowAroundThePanel) {
    PanelVI vi(kVIKindStandard, true);
    VIRec(vi.t.vi)->windowKind = kVIStyleState;
    vi.Ext()->panelStyle = kWStyleDocWindow;
    ASSERT_EQ(OpenFrontPanel(vi.t.vi), 1);
    WindHandle window = WindowOf(vi.panel);
    EXPECT_EQ(WGetStyle(window), 60);
    EXPECT_EQ(vi.Ext()->panelFlags, 31);
    const Point where = vi.PanelOnScreen();
    const Rect shown = vi.Shown();
    Rect before{};
    WGetBounds(window, &before);

    SetVIActive(vi.t.vi);
    window = WindowOf(vi.panel);
    EXPECT_EQ(WGetStyle(window), kWStyleDocWindow);
    EXPECT_EQ(vi.Ext()->panelFlags, kVIStyleState);
    EXPECT_EQ(vi.PanelOnScreen().v, where.v);
    EXPECT_EQ(vi.PanelOnScreen().h, where.h);
    EXPECT_EQ(vi.Shown().bottom - vi.Shown().top, shown.bottom - shown.top);
    EXPECT_EQ(vi.Shown().right - vi.Shown().left, shown.right - shown.left);
    Rect running{};
    WGetBounds(window, &running);
    EXPECT_LT(running.right - running.left, before.right - before.left) << "no vertical scroll bar";
    EXPECT_LT(running.bottom - running.top, before.bottom - before.top) << "no menu bar, no scroll bar";
    Rect local{};
    WGetRect(window, &local);
    Point origin{};
    WGetOrigin(window, &origin);
    EXPECT_EQ(origin.v, vi.Shown().top - 22) << "the state panel above the panel";

    SetVIIdle(vi.t.vi);
    window = WindowOf(vi.panel);
    EXPECT_EQ(WGetStyle(window), 60);
    EXPECT_EQ(vi.Ext()->panelFlags, 31);
    Rect after{};
    WGetBounds(window, &after);
    EXPECT_TRUE(DEqualRect(&after, &before));
    EXPECT_EQ(vi.PanelOnScreen().v, where.v);
    EXPECT_EQ(vi.PanelOnScreen().h, where.h);
}

TEST_F(PanelStyleWindows, FillAndCentreWhileRunning) {
    Rect screen{}, desk{}, frame{};
    WGetScreenRect(Point{0, 0}, &screen);
    WGetDesktopRect(Point{0, 0}, &desk);
    WGetShellRect(kWStyleDocWindow, &frame);
    const struct {
        const char *name;
        int32 kind;
    } cases[] = {{"fill", kVIStyleFill | kVIStyleHScroll | kVIStyleVScroll}, {"centre", kVIStyleCentre}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PanelVI vi(kVIKindStandard, true);
        VIRec(vi.t.vi)->windowKind = int16(c.kind);
        vi.Ext()->panelStyle = kWStyleDocWindow;
        ASSERT_EQ(OpenFrontPanel(vi.t.vi), 1);
        const Rect idle = vi.Shown();
        VISetStateWord(vi.t.vi, kVIStateActive);
        HeapUpdateWindowStyle(vi.panel);
        Rect bounds{};
        WGetBounds(WindowOf(vi.panel), &bounds);
        if (c.kind & kVIStyleFill) {
            EXPECT_EQ(bounds.top, desk.top + frame.top);
            EXPECT_EQ(bounds.left, desk.left + frame.left);
            EXPECT_EQ(bounds.bottom, desk.bottom - frame.bottom);
            EXPECT_EQ(bounds.right, desk.right - frame.right);
            EXPECT_GT(vi.Shown().right - vi.Shown().left, idle.right - idle.left) << "the panel takes the room";
        } else {
            EXPECT_LE(std::abs((bounds.left + bounds.right) - (screen.left + screen.right)), 1);
            EXPECT_LE(std::abs((bounds.top + bounds.bottom) - (screen.top + screen.bottom)), 1);
            EXPECT_EQ(vi.Shown().right - vi.Shown().left, idle.right - idle.left);
        }
        Point corner{vi.Shown().top, vi.Shown().left};
        WLocalToGlobal(WindowOf(vi.panel), &corner);
        EXPECT_EQ(vi.PanelOnScreen().v, corner.v) << "the panel's place is kept";
        EXPECT_EQ(vi.PanelOnScreen().h, corner.h);
    }
}

// The menu bars the panels take, by VI kind and state; a run-time bar only
// while a standard VI runs and has one.
TEST_F(PanelStyleWindows, MenuBarsByKindAndState) {
    // Empty bars made by the menu manager: the VI window draws the one it
    // takes.
    // The program's default bars are the dialog bar 2, the VI-dialog bar 5
    // and the panel bar 4 of the menu table.
    static MenuHandle bars[3] = {};
    static MenuHandle runBar = nullptr;
    int32 id = 100;
    for (MenuHandle *b : {&bars[0], &bars[1], &bars[2], &runBar}) {
        ASSERT_EQ(MCreateLMenu(b, nullptr, id++), mgNoErr);
        (**b)->isMenuBar = 1;
    }
    ASSERT_EQ(InitMenuTables(), mgNoErr);
    const int32 barIds[3] = {2, 5, 4};
    for (int32 i = 0; i < 3; i++) SetMenuByID(barIds[i], bars[i]);
    // The shell's run-time menu records, freed with their VIs.
    ScopedHooks<ShellServices> shellGuard{ShellSetHooks, ShellRestoreHooks, ShellServices{}};
    ScopedHooks<RTUpperServices> upperGuard{RTUpperSetHooks, RTUpperRestoreHooks, RTUpperServices{}};
    ShellInstallRTMenus();
    const struct {
        const char *name;
        int32 kind;
        uint32 state;
        uint32 rootFlags;
        bool runBar;
        MenuHandle want;
    } cases[] = {
        {"standard, idle", kVIKindStandard, 1, 0, true, bars[2]},
        {"standard, running with its bar", kVIKindStandard, 2, 0, true, runBar},
        {"standard, reserved with its bar", kVIKindStandard, 5, 0, true, runBar},
        {"standard, running without a bar", kVIKindStandard, 2, 0, false, bars[2]},
        {"standard, no run-time bar wanted", kVIKindStandard, 1, kFPRootNoRunMenu, false, bars[1]},
        {"dialog", kVIKindDialog, 2, 0, true, bars[0]},
        {"global", kVIKindGlobal, 2, 0, true, bars[1]},
        {"probe", kVIKindProbe, 1, 0, false, bars[1]},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PanelVI vi(c.kind, true);
        VISetStateWord(vi.t.vi, c.state);
        FPRootObj(vi.panel)->flags = c.rootFlags;
        // The VI's run-time bar, as its run-time menu record keeps it.
        ASSERT_EQ(InitRTMInfo(vi.t.vi), mgNoErr);
        if (c.runBar) GetRTMInfo(vi.t.vi)->menuBar = runBar;
        SetHeapMenu(vi.panel);
        GetRTMInfo(vi.t.vi)->menuBar = nullptr;
        EXPECT_EQ(reinterpret_cast<MenuHandle>(vi.Ext()->menuBar.get()), c.want);
        vi.Ext()->menuBar = nullptr;
    }

    // With a window: a change invalidates the bar's area, no change nothing.
    PanelVI vi(kVIKindStandard, true);
    ASSERT_EQ(InitRTMInfo(vi.t.vi), mgNoErr);
    ASSERT_EQ(OpenFrontPanel(vi.t.vi), 1);
    WindHandle window = WindowOf(vi.panel);
    EXPECT_EQ(reinterpret_cast<MenuHandle>(vi.Ext()->menuBar.get()), bars[2]);
    WUpdate(window);
    Rect inval{};
    EXPECT_FALSE(WGetInvalBounds(window, &inval));
    SetHeapMenu(vi.panel);
    EXPECT_FALSE(WGetInvalBounds(window, &inval)) << "the same bar";
    GetRTMInfo(vi.t.vi)->menuBar = runBar;
    VISetStateWord(vi.t.vi, kVIStateActive);
    SetHeapMenu(vi.panel);
    EXPECT_EQ(reinterpret_cast<MenuHandle>(vi.Ext()->menuBar.get()), runBar);
    Rect bar{};
    ASSERT_EQ(CalcVIMenuBounds(reinterpret_cast<ObjHeap>(vi.panel), &bar), 1);
    ASSERT_TRUE(WGetInvalBounds(window, &inval));
    EXPECT_TRUE(DEqualRect(&inval, &bar));
    vi.Ext()->menuBar = nullptr;
    GetRTMInfo(vi.t.vi)->menuBar = nullptr;
    CloseVIWindow(vi.panel, 0);

    for (int32 barId : barIds) SetMenuByID(barId, nullptr);
    for (MenuHandle b : bars) MDispose(b);
    MDispose(runBar);
}

// The loader's setRunTimeWindowStyle, as the shell registers it, keeps the
// style until it is set again.
TEST(RunTimeWindowStyle, IsKeptUntilSetAgain) {
    ScopedHooks<LoaderShellServices> loaderGuard{LoaderShellSetHooks, LoaderShellRestoreHooks, LoaderShellServices{}};
    ScopedHooks<PanelServices> panelGuard{PanelSetHooks, PanelRestoreHooks, PanelServices{}};
    ShellInstallPanelStyle();
    const int32 before = gLoaderShellServices.setRunTimeWindowStyle(1);
    EXPECT_EQ(RunTimeWindowStyle(), 1);
    EXPECT_EQ(gLoaderShellServices.setRunTimeWindowStyle(2), 1);
    EXPECT_EQ(gLoaderShellServices.setRunTimeWindowStyle(before), 2);
    EXPECT_EQ(RunTimeWindowStyle(), before);
}

// The draw events that reach a VI window, as local rectangles; the window's
// own procedure then draws.
std::vector<Rect> gDraws;
int32 RecordDraws(WEvent *event, intptr_t refCon) {
    if (event->what == weWindDraw)
        gDraws.push_back(Rect{WEventPointV(event->where), WEventPointH(event->where), WEventPointV(event->global),
                              WEventPointH(event->global)});
    return VIWinProc(event, refCon);
}

// A panel that comes to show another data space (a clone's run, a clone's
// end) is drawn again whole at once: the engine's panelUpdateWindow, which
// the shell's panel windows register.
TEST_F(PanelStyleWindows, APanelShowingAnotherDataSpaceIsDrawnAgainWhole) {
    PanelVI vi(kVIKindStandard, true);
    ASSERT_EQ(OpenFrontPanel(vi.t.vi), 1);
    WindHandle window = WindowOf(vi.panel);
    WUpdate(window);
    AtScopeEnd procBack([window] { WSetEventProc(window, VIWinProc); });
    WSetEventProc(window, RecordDraws);
    gDraws.clear();
    TestDataSpace clone(kVIKindStandard);
    ChangeHeapCurDS(vi.panel, vi.t.dsh, clone.dsh);
    EXPECT_EQ(HeapToDS(vi.panel), clone.dsh);
    Rect local{};
    WGetRect(window, &local);
    ASSERT_EQ(gDraws.size(), 1u);
    EXPECT_TRUE(DEqualRect(&gDraws[0], &local));
    Rect inval{};
    EXPECT_FALSE(WGetInvalBounds(window, &inval)) << "nothing left to draw";
    ChangeHeapCurDS(vi.panel, clone.dsh, vi.t.dsh);
    EXPECT_EQ(gDraws.size(), 2u);
}

// The run of a VI opened to run and close has stopped: the loader's
// closePanelWhenDone, as the shell's panel windows register it, posts a
// close request that the main loop hands to the panel's window.
int32 gCloseRequests = 0;
int32 CountCloseRequests(WEvent *event, intptr_t refCon) {
    if (event->what == weCloseRequest) {
        gCloseRequests++;
        return 0;
    }
    return VIWinProc(event, refCon);
}

TEST_F(PanelStyleWindows, AVIOpenedToCloseWhenDoneGetsACloseRequest) {
    PanelVI vi(kVIKindStandard, true);
    ASSERT_EQ(OpenFrontPanel(vi.t.vi), 1);
    WindHandle window = WindowOf(vi.panel);
    AtScopeEnd procBack([window] { WSetEventProc(window, VIWinProc); });
    WSetEventProc(window, CountCloseRequests);
    Settle();
    gCloseRequests = 0;
    gLoaderShellServices.closePanelWhenDone(vi.t.vi);
    EXPECT_TRUE(Serve([] { return gCloseRequests > 0; }));
    EXPECT_EQ(gCloseRequests, 1);
    // A panel without a window gets nothing.
    PanelVI closed(kVIKindStandard, true);
    const int32 queued = WEventQSize();
    gLoaderShellServices.closePanelWhenDone(closed.t.vi);
    EXPECT_EQ(WEventQSize(), queued);
}

}  // namespace
