// The application menu commands and the quit sequence: QBMenuCommand, the
// quit with its notifications, its confirmation and the abort of the
// running VIs, QBShutDown, InstallQuitNotification and InstallFDFilter.
// User-interface thread, but QBShutDown.
#include "shell/appmenu.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/loader.h"
#include "loader/loadhooks.h"
#include "objects/clipboard.h"
#include "objects/objmenu.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "platform/qbsort.h"
#include "shell/launch.h"
#include "shell/rtmenu.h"
#include "shell/shellservices.h"
#include "shell/vimenus.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/windgeom.h"
#include "windows/wstartup.h"

uint8 gLastProjVI[256];

namespace {

// Set by QBShutDown: the quit was asked for by a program, so nobody is
// asked to confirm it.
std::atomic<int32> gQuitByProgram{0};

// The occurrences VIs registered to be fired in place of quitting, and the
// occurrence fired when a quit is cancelled; both made on first use.
HObjList gQuitNotifications = nullptr;
Occurrence gQuitOccurrence = 0;

// The open mode of the Open command.
constexpr int32 kOpenFromMenu = 1;

bool Purgeable(UHandle vi) { return GetPurgeability(VIGetName(vi)) != 0; }

// Whether one of the application's own VIs (not a system VI) that may be
// purged runs at top level: quitting then aborts a run.
bool UserVIRuns() {
    if (!gState[kAppStateBusy]) return false;
    for (UHandle vi = gTestSet; vi; vi = VIRec(vi)->testSetLink)
        if (VIRunsAtTopLevel(vi) && !(VIGetLoadFlags(vi) & kVILoadSystemVI) && Purgeable(vi)) return true;
    return false;
}

// Aborts every purgeable VI running at top level that does not leave its
// run to the close. Each abort waits until its run has unwound, serving
// events meanwhile, and a close or purge served there may dispose of VIs of
// the list (the aborted one among them): the list is walked afresh after
// each abort, and a VI is aborted once at most.
void AbortRunningVIs() {
    std::vector<UHandle> aborted;
    for (;;) {
        UHandle next = nullptr;
        for (UHandle vi = gTestSet; vi && !next; vi = VIRec(vi)->testSetLink)
            if (VIRunsAtTopLevel(vi) && !(VIGetLoadFlags(vi) & kVILoadQuitKeepsRun) && Purgeable(vi) &&
                std::find(aborted.begin(), aborted.end(), vi) == aborted.end())
                next = vi;
        if (!next) return;
        aborted.push_back(next);
        ResetVI(VIGetOwnDS(next));
    }
}

// Hides every visible floating window but the Help window.
void HideFloatingWindows(WindHandle help) {
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w))
        if (w != help && (WGetStyle(w) & kWStyleFloating) && WIsVisible(w)) WHide(w);
}

// Fires every registered quit notification. Returns false when none is
// registered.
bool FireQuitNotifications() {
    if (!gQuitNotifications || (*gQuitNotifications)->count == 0) return false;
    // A notified VI may register or remove occurrences: the list is read
    // again at every step.
    for (int32 i = 0; gQuitNotifications && i < (*gQuitNotifications)->count; i++)
        Occur(Occurrence(reinterpret_cast<uintptr_t>((*gQuitNotifications)->items[i])));
    return true;
}

void PostRootEvent(int32 what, int32 levelKind) {
    WEvent event{what, kWAppWindow, 0, 0, 0, 0, 0, {0, 0, 0}};
    WPostEvent(&event, 1, levelKind);
}

// Set while a quit that went ahead aborts and closes the VIs: the waits
// for the aborts serve events, and a quit asked for meanwhile (a second
// termination signal, the Quit command) has nothing more to do.
bool gQuitUnderWay = false;

// Who asks for the quit: the user or a program through File > Quit and the
// quit event, or a termination signal, which is the user's answer already:
// it is neither confirmed nor handed to the quit notifications, whose VIs
// could keep the program running.
enum class QuitAsker { kCommand, kSignal };

// Set when a termination signal's quit left a proxy loop first: the quit
// that follows in the loop around it is the signal's too.
bool gQuitBySignal = false;

// The quit sequence of File > Quit and Exit, and of a termination signal.
void Quit(QuitAsker asker) {
    if (gQuitUnderWay) return;
    const bool bySignal = asker == QuitAsker::kSignal || gQuitBySignal;
    gQuitBySignal = false;
    if (!bySignal && FireQuitNotifications()) {
        gQuitByProgram.store(0, std::memory_order_relaxed);
        return;
    }
    const bool running = UserVIRuns();
    bool goAhead = true;
    if (running && !bySignal && !IsBoundApp() && !gQuitByProgram.load(std::memory_order_relaxed)) {
        uint8 message[256], quit[256];
        AppIndString(kQuitStringsID, 1, "Quitting will abort all running VIs.", message);
        AppIndString(kQuitStringsID, 2, "Quit", quit);
        goAhead = TwoButtonAlert(kAlertPStr, message, quit, nullptr, 1, kAlertCentre, kAlertCentre);
        // A termination signal served while the alert waited has quit
        // already, whatever the alert answers now.
        if (gWQuitFlag.load(std::memory_order_relaxed)) {
            gQuitByProgram.store(0, std::memory_order_relaxed);
            return;
        }
    }
    if (goAhead) {
        gQuitUnderWay = true;
        gAppMenuServices.tcpServerShutDown();
        const WindHandle help = gAppMenuServices.helpWindow();
        HideFloatingWindows(help);
        if (running) AbortRunningVIs();
        if (gProxyRootLoop) {
            // The proxy loop is left first; the quit then reaches the loop
            // around it. The quit counts as a program's, or a signal's,
            // until then.
            PostRootEvent(weLeaveProxyLoop, kWPostRootLoop);
            PostRootEvent(weQuit, kWPostAnyLoop);
            gQuitBySignal = bySignal;
            gQuitUnderWay = false;
            return;
        }
        goAhead = CleanUpTestSet(1) == 0;
        if (goAhead) {
            if (WindHandle stillHelp = gAppMenuServices.helpWindow()) WHide(stillHelp);
            WQuit();
        }
    }
    gQuitUnderWay = false;
    if (!goAhead) {
        if (gQuitOccurrence) Occur(gQuitOccurrence);
        gAppMenuServices.checkEmptyTestSet();
    }
    gQuitByProgram.store(0, std::memory_order_relaxed);
}

// Whether the plug-in VI of the command ran and answered that it did the
// work itself.
bool PlugInHandled(int32 plugIn) {
    int32 answer = 1;
    return gAppMenuServices.invokePlugInVI(plugIn, nullptr, 1, 0, &answer) == mgNoErr && answer == 0;
}

void OpenCommand() {
    if (PlugInHandled(kPlugInOpen)) return;
    // The VI opened takes the window style of a VI opened to run.
    const int32 saved = gLoaderShellServices.setRunTimeWindowStyle(1);
    OpenInstrument(nullptr, nullptr, kOpenFromMenu);
    gLoaderShellServices.setRunTimeWindowStyle(saved);
}

void FileCommand(int32 menu, int32 item, int32 command) {
    switch (command) {
        case kFileCmdOpen:
            OpenCommand();
            break;
        case kFileCmdClose:
            if (WindHandle active = WActiveDocWind()) WRequestClose(active);
            break;
        case kFileCmdQuit:
        case kFileCmdExit:
            Quit(QuitAsker::kCommand);
            break;
        default:
            gAppMenuServices.openFromMenuItem(nullptr, menu, item, 0);
            break;
    }
}

void WindowsCommand(int32 menu, int32 item, int32 command) {
    if (command == kWindowsCmdShowClipboard) {
        gAppMenuServices.doShowClip();
    } else if (command == kWindowsCmdWindowList) {
        UHandle panel = reinterpret_cast<UHandle>(gAppMenuServices.menuItemData(menu, item));
        if (UHandle window = panel ? PanelWindow(panel) : nullptr)
            WBringToFront(reinterpret_cast<WindHandle>(window));
    }
}

void HelpCommand(int32 menu, int32 item, int32 command) {
    switch (command) {
        case kHelpCmdShowHelp: {
            WindHandle help = gAppMenuServices.helpWindow();
            if (help && WIsVisible(help))
                gAppMenuServices.hideHelp(1);
            else
                gAppMenuServices.showHelp(1);
            break;
        }
        case kHelpCmdOnlineReference:
        case kHelpCmdOnlineReferenceToo:
            if (gAppMenuServices.openHelpContents() != mgNoErr) WBeep();
            break;
        case kHelpCmdVIHelp:
            gAppMenuServices.callVIMenuHelp();
            break;
        case kHelpCmdAbout:
            if (!PlugInHandled(kPlugInAbout)) gAppMenuServices.showAboutBox();
            break;
        default:
            gAppMenuServices.openFromMenuItem(nullptr, menu, item, 0);
            break;
    }
}

}  // namespace

// ---- Defaults of the shell's menu services ----

namespace appmenudefaults {

intptr_t menuItemData(int32 menu, int32 item) { return MenuItemData(menu, item); }
MgErr invokePlugInVI(int32, UHandle *, int32, int32, int32 *) { return mgErrRsrcNotFound; }
int32 openFromMenuItem(UHandle heap, int32 menu, int32 item, int32 flag) {
    return OpenFromMenuItem(reinterpret_cast<ObjHeap>(heap), menu, item, flag);
}
constexpr auto doShowClip = DoShowClip;
WindHandle helpWindow(void) { return nullptr; }
void showHelp(int32) {}
void hideHelp(int32) {}
MgErr openHelpContents(void) { return mgErrFileNotFound; }
void callVIMenuHelp(void) {}
constexpr auto showAboutBox = ShowAboutBox;
void tcpServerShutDown(void) {}

// No panel of a VI is open (the clipboard VI's aside): nothing is left to
// work with, and the application quits.
void checkEmptyTestSet(void) {
    for (UHandle vi = gTestSet; vi; vi = VIRec(vi)->testSetLink)
        if (UHandle panel = VIGetPanelHeap(vi); panel && PanelWindow(panel)) return;
    WPostQuit();
}

}  // namespace appmenudefaults

QB_HOOK_DEFINE(AppMenuServices, AppMenu, QB_APP_MENU_SERVICES, appmenudefaults);

// ---- The routines ----

int32 QBMenuCommand(int32 menu, int32 item, int32 command) {
    gLastProjVI[0] = 0;
    if (MenuHandle m = GetMenuByID(menu); IsRTMenu(m)) RTMMapToAppItem(m, &menu, &item, &command);
    switch (menu) {
        case kAppMenuFile:
        case kAppMenuFileToo:
            FileCommand(menu, item, command);
            break;
        case kAppMenuEdit:
        case kAppMenuEditToo:
        case kAppMenuEditThird:
            if (command == kEditCmdPreferences) gLoaderShellServices.preferencesDialog(-1, nullptr);
            break;
        case kAppMenuWindows:
            WindowsCommand(menu, item, command);
            break;
        case kAppMenuHelp:
            HelpCommand(menu, item, command);
            break;
        default:
            gAppMenuServices.openFromMenuItem(nullptr, menu, item, 1);
            break;
    }
    return IsRTMenu(GetMenuByID(menu)) ? 0 : 1;
}

void QBShutDown(void) {
    gQuitByProgram.store(1, std::memory_order_relaxed);
    WPostQuit();
    if (AsyncActionBlock *aa = gAA.load(std::memory_order_acquire))
        aa->uiCountdown.store(0, std::memory_order_relaxed);
}

MgErr InstallQuitNotification(Occurrence occ, int32 install, Occurrence *quitOcc) {
    if (!gQuitOccurrence) gQuitOccurrence = AllocOccur();
    if (!gQuitNotifications)
        gQuitNotifications = reinterpret_cast<HObjList>(AZNewHClr(int32(offsetof(ObjList, items))));
    if (!gQuitOccurrence || !gQuitNotifications) return mgErrMemFull;
    if (quitOcc) *quitOcc = gQuitOccurrence;
    void *item = reinterpret_cast<void *>(uintptr_t(occ));
    if (install) return HObjListInsert(gQuitNotifications, item, (*gQuitNotifications)->count);
    return HObjListSearchDelete(gQuitNotifications, item) ? mgNoErr : mgErrGeneric;
}

MgErr InstallFDFilter(void) { return mgErrNotSupported; }

void AppQuitOnSignal(int32) { Quit(QuitAsker::kSignal); }

bool AppQuitAskedByProgram() { return gQuitByProgram.load(std::memory_order_relaxed) != 0; }

void AppDisposeQuitNotifications() {
    if (gQuitNotifications) AZDisposeHandle(reinterpret_cast<UHandle>(gQuitNotifications));
    gQuitNotifications = nullptr;
    if (gQuitOccurrence) DeallocOccur(gQuitOccurrence);
    gQuitOccurrence = 0;
}
