// The application shell's services for the layers below: the program's
// version, which assertion reports print; the engine's user events, posted on
// the application event queue; the busy word; the library and temporary
// folders for the platform; the restart of the window cascade when the last
// VI leaves memory; the closed window as the port of panels without a
// window; the preferences the panels' drawing and keyboard read; the
// temporary resource file for the loader; and the panels' windows as the
// engine's panel services.
#include "shell/shellservices.h"

#include "controls/displayval.h"
#include "controls/paneldraw.h"
#include "controls/structmouse.h"
#include "exec/exechooks.h"
#include "exec/shellhooks.h"
#include "graphs/graphsettings.h"
#include "graphs/graphpens.h"
#include "graphics/image.h"
#include "loader/loadhooks.h"
#include "objects/blink.h"
#include "objects/bounds.h"
#include "objects/init.h"
#include "platform/qbdebug.h"
#include "platform/qbfile.h"
#include "platform/qbhooks.h"
#include "shell/alerts.h"
#include "shell/appinit.h"
#include "shell/appsettings.h"
#include "shell/datalog.h"
#include "shell/datalogmodes.h"
#include "shell/statepnl.h"
#include "shell/dialog.h"
#include "shell/errtext.h"
#include "shell/filedialog.h"
#include "shell/filenames.h"
#include "shell/getinfo.h"
#include "shell/folders.h"
#include "shell/fpwind.h"
#include "shell/loaderdialogs.h"
#include "shell/launch.h"
#include "shell/onlinehelp.h"
#include "shell/prefsdlg.h"
#include "shell/print.h"
#include "shell/printlayout.h"
#include "shell/printvi.h"
#include "shell/panelstyle.h"
#include "shell/rtmfile.h"
#include "shell/rtmenu.h"
#include "shell/runonly.h"
#include "shell/visimport.h"
#include "shell/viwind.h"
#include "shell/windplace.h"
#include "windows/winservices.h"

int32 gState[kNumAppStateWords];

void ShellInstallPlatformServices() {
    static const uint8 kVersion[] = {5, '5', '.', '0', '.', '1'};
    SetAppVersString(kVersion);
    PlatformHooks hooks{};
    hooks.libDir = LibDirForPlatform;
    hooks.tmpDir = TmpDirForPlatform;
    PlatformSetHooks(hooks);
}

namespace {

// The image manager's release in the form the VI libraries call it.
void EngineIRelease(int32 image) { IRelease(image); }
// The port of panels without a window of their own.
WindHandle ClosedWindow() { return gClosedWindow; }
// The blink colours of the preferences in force.
void BlinkColors(uint32 *fg, uint32 *bg) {
    *fg = uint32(gQBConfigSettings.blinkFG);
    *bg = uint32(gQBConfigSettings.blinkBG);
}
// The blink period of the preferences in force.
int32 BlinkSpeed() { return gQBConfigSettings.blinkSpeed; }
// The application state word that says the system is busy.
void SetSystemBusy(int32 busy) { gState[kAppStateBusy] = busy ? 1 : 0; }
// The preferences "flushDrawing" and "fullKeyboardNav" in force.
int32 FlushDrawing() { return gQBConfigSettings.flushDrawing ? 1 : 0; }
void ConfigStdNParallel(int32 value) { gQBConfigSettings.eSysStdNParallel = value; }
int32 FullKeyboardControl() { return gFullKbdCtl ? 1 : 0; }
}  // namespace

void ShellInstallEngineHooks() {
    EngineHooks hooks{};
    hooks.postUserEvent = PostUserEvent;
    hooks.setSystemBusy = SetSystemBusy;
    hooks.fdCheckName = FDCheckName;
    hooks.isRTMFile = IsRTMFile;
    hooks.iGet = IGet;
    hooks.iAdd = IAdd;
    hooks.iRelease = EngineIRelease;
    hooks.errDialog = ErrDialog;
    EngineSetHooks(hooks);
    ShellServices services{};
    services.testSetEmptied = RestartWindowCascade;
    services.tmpSubrRsrcFile = TmpQBSBRsrcFile;
    services.configStdNParallel = ConfigStdNParallel;
    ShellSetHooks(services);
    BoundsServices bounds{};
    bounds.closedWindow = ClosedWindow;
    BoundsSetHooks(bounds);
    PanelDrawServices draw{};
    draw.blinkColors = BlinkColors;
    PanelDrawSetHooks(draw);
    BlinkServices blink{};
    blink.blinkSpeed = BlinkSpeed;
    BlinkSetHooks(blink);
    DisplayServices display{};
    display.flushDrawing = FlushDrawing;
    DisplaySetHooks(display);
    StructMouseServices mouse{};
    mouse.fullKbdCtl = FullKeyboardControl;
    StructMouseSetHooks(mouse);
    ObjInitServices init{};
    init.panelBackground = [] { return gQBConfigSettings.panelBackground; };
    init.defPrecision = [] { return int32(gQBConfigSettings.defPrecision); };
    init.heapDocRect = HeapDocRect;
    ObjInitSetHooks(init);
    GraphPens pens{};
    pens.plotPen = [] { return gPlotPen; };
    pens.majorGridPen = [] { return gMajorGridPen; };
    pens.minorGridPen = [] { return gMinorGridPen; };
    pens.dragPen = [] { return gDragPen; };
    GraphPensSetHooks(pens);
    GraphSettings settings{};
    settings.offscreenUpdates = [] { return gQBConfigSettings.offscreenUpdates; };
    settings.smoothGraphMarkers = [] { return gQBConfigSettings.smoothGraphMarkers; };
    settings.scrollingStripCharts = [] { return gScrollRectChart; };
    settings.keepIntensityBitmap = [] { return gKeepBitmap; };
    settings.scrollGraphCursors = [] { return gScrollGraphCursors; };
    settings.multiScales = [] { return gMultiScales; };
    settings.autoAdjustScales = [] { return gAutoAdjustScales; };
    GraphSettingsSetHooks(settings);
    LoaderShellServices loader{};
    loader.tmpRsrcFile = TmpQBRsrcFile;
    LoaderShellSetHooks(loader);
    ShellInstallPrinting();
    ShellInstallPrintLayout();
    ShellInstallPrintVI();
    ShellInstallLoaderFolders();
    FPWindInstallServices();
    ShellInstallVIWindow();
    ShellInstallPanelStyle();
    ShellInstallDatalogModes();
    ShellInstallDatalog();
    ShellInstallStatePanel();
    ShellInstallFileDialog();
    ShellInstallVIFileChoice();
    ShellInstallAlerts();
    ShellInstallResetDialog();
    ShellInstallRTMenus();
    ShellInstallDialogs();
    ShellInstallGetInfo();
    ShellInstallVIStrings();
    ShellInstallRunOnly();
    ShellInstallLoaderDialogs();
    ShellInstallOnlineHelp();
    ShellInstallLaunch();
    ShellInstallPreferences();
}

extern "C" intptr_t PostUserEvent(intptr_t window, int32 subCode, intptr_t a1, intptr_t a2,
                                  intptr_t a3, intptr_t a4, intptr_t a5, int32 unique,
                                  int32 level) {
    WEvent event = WMakeUserEvent(window, subCode, a1, a2, a3, a4, a5);
    if (MgErr err = WPostEvent(&event, unique, level))
        DBPrintf("PostUserEvent: user event %ld lost, error %ld", subCode, err);
    return window;
}
