// The application's start-up and shut-down: one table of steps, run in order
// by InitApp and undone in reverse by UnInitApp, or after the first failure
// by InitApp itself, so that a failed start-up leaves nothing behind. On the
// user-interface thread; everything before the engine's step runs
// single-threaded.
#include "shell/appinit.h"

#include <netinet/in.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

#include "controls/colormenu.h"
#include "controls/drawglobals.h"
#include "controls/fpimages.h"
#include "exec/execsys.h"
#include "exec/virecord.h"
#include "graphs/fmtcode.h"
#include "graphics/colormap.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "loader/loader.h"
#include "loader/loaderstartup.h"
#include "loader/searchpath.h"
#include "objects/blink.h"
#include "objects/panelheap.h"
#include "objects/transact.h"
#include "platform/mgconfig.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbfile_sys.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbnet.h"
#include "platform/qbnetlookup.h"
#include "platform/qbprintf.h"
#include "platform/qbsupport.h"
#include "runtime/fileref.h"
#include "shell/appcolors.h"
#include "shell/appmain.h"
#include "shell/appmanagers.h"
#include "shell/appmenus.h"
#include "shell/appsettings.h"
#include "shell/folders.h"
#include "shell/prefkeys.h"
#include "shell/prefsdlg_internal.h"
#include "shell/launch.h"
#include "shell/print.h"
#include "shell/recentpaths.h"
#include "shell/rtmenu.h"
#include "windows/fontmgr.h"
#include "windows/fontstash.h"
#include "windows/textedit.h"
#include "windows/wind.h"
#include "windows/winservices.h"
#include "windows/wstartup.h"

MGAppGlobals gMGAppGlobals;
QBSessionSettings gSessionSettings;
UHandle gFileVersHand, gAppVersHand, gQBLanguageVersHand;
uint32 gOldestLoadableVers;
uint8 gTypeBanner[256];
int32 gBannerLen;
WindHandle gClosedWindow;
int32 gUseWindowMenus = 1, gScrollRectChart, gKeepBitmap, gScrollGraphCursors = 1, gFullKbdCtl,
      gAutoAdjustScales, gMultiScales;
int32 gPlotPen, gMajorGridPen, gMinorGridPen, gDragPen, gNewDragPen;
int32 gSelPen[8];

namespace {

constexpr const char kDBSource[] = "appinit";

// A Pascal copy of a C string, for keys and names.
struct KeyText {
    uint8 p[256];
    explicit KeyText(const char *text) { CToPStr(text, p); }
};

constexpr uint32 kVersType = FourCC("vers");
constexpr uint32 kExtListType = FourCC("EXTL");
constexpr uint32 kFlagType = FourCC("FLAG");
constexpr uint32 kTmpFileType = FourCC("QBRS");
constexpr uint32 kTmpFileCreator = FourCC("QRBT");

constexpr int32 kBannerStrings = 11600;
constexpr int32 kAssertStrings = 11502;
constexpr int32 kMemFullStrings = 10000;
constexpr int32 kDiskSpaceStrings = 29370;
constexpr int32 kPrecisionStrings = 11200;
constexpr int32 kDocIconId = 129;

PlatformStepReport gReport = nullptr;
void *gReportArg = nullptr;

// What the steps made that their undoing frees.
UHandle gExtLists[2];
CPStrHandle gAssertStrings;
CPStrHandle gMemFullMessages;
FPath gTmpFolderPath;  // kept from the disk-space step to the end of InitApp
char gTmpFolderText[kFMaxPathText];  // the private folder of the temporary files
FPath gTmpFilePaths[2];
char gTmpFileTexts[2][kFMaxPathText];  // their texts while kept for a fatal end
int32 gTileUpDownDefault;

void Report(const char *name, MgErr err) {
    if (gReport) gReport(name, err, gReportArg);
}

// Writes the text (a C string) to standard error as the alert of an
// unattended run.
void AlertText(const char *text) {
    uint8 p[256];
    CToPStr(text, p);
    WAlert(p, 0);
}

UHandle RequiredResource(uint32 type, int32 id, const char *what) {
    UHandle h = nullptr;
    MgErr err = RGet(AppResFile(), type, id, &h);
    if (err) DBMgErr(kDBSource, __LINE__, err, what);
    return err ? nullptr : h;
}

FPath NewPathFromText(const char *text) {
    FPath p = nullptr;
    if (FTextToPath(text, int32(strlen(text)), &p) != mgNoErr) return nullptr;
    return p;
}

// ---- The steps ----

MgErr CopySettingsDefaults() {
    return QBConfigSettingsCopy(&gQBConfigSettings, &gQBConfigDefaults);
}

void ForgetSettings() {
    QBConfigSettingsDispose(&gQBConfigSettings);
    QBConfigSettingsDispose(&gQBConfigDefaults);
    gQBConfigDefaults = QBConfigBuiltInSettings();
    gQBConfigSettings = QBConfigBuiltInSettings();
}

// A folder of the application folder into the defaults (and, for some, a
// copy into the settings).
void SetFolder(FPath *defaultSlot, FPath *settingsSlot, FPath appDir, const char *name) {
    FPath p = DupPath(appDir);
    if (p && name) FAppendName(p, KeyText(name).p);
    *defaultSlot = p;
    if (settingsSlot) *settingsSlot = DupPath(p);
}

MgErr InitFolderDefaults() {
    QBConfigSettings &d = gQBConfigDefaults, &s = gQBConfigSettings;
    FPath appDir = FEmptyPath(nullptr);
    if (appDir && FAppPath(appDir) != mgNoErr) FEmptyPath(appDir);
    SetFolder(&d.libDir, nullptr, appDir, nullptr);
    SetFolder(&d.viLibDir, &s.viLibDir, appDir, "vi.lib");
    SetFolder(&d.ctrlLibDir, nullptr, appDir, "control.lib");
    SetFolder(&d.helpDir, &s.helpDir, appDir, "help");
    SetFolder(&d.projectDir, &s.projectDir, appDir, "project");
    SetFolder(&d.menusDir, nullptr, appDir, "menus");
    SetFolder(&d.rtMenusDir, nullptr, appDir, "rtmenus");
    if (appDir) FDisposePath(appDir);

    char cwd[kFMaxPathText];
    const char *def = fsys::Getcwd(cwd, sizeof cwd);
    char home[kFMaxPathText] = "";
    if (!def) GetHomeDir(nullptr, home);
    if (!def && home[0]) def = home;
    d.defaultDir = NewPathFromText(def ? def : "/");
    d.tmpDir = NewPathFromText("/tmp");

    UHandle setup = AZNewHandle(0);
    if (setup && CfgGetDefault(cfgTypeString, "menuSetup"_ps, &setup) == mgNoErr)
        memcpy(s.menuSetup, *setup, size_t((*setup)[0]) + 1);
    if (setup) AZDisposeHandle(setup);
    return mgNoErr;
}

MgErr OpenAppResFiles() { return InitQBResourceFiles(); }

void CloseAppResFiles() {
    if (gState[kAppStateResFile]) RCloseFile(RsrcFileRefnum(gState[kAppStateResFile]));
    gState[kAppStateResFile] = gState[kAppStateVILib] = 0;
}

MgErr SetResExtAndIcon() {
    for (int32 i = 0; i < 2; i++) {
        UHandle h = nullptr;
        if (RGet(AppResFile(), kExtListType, i * 2, &h) == mgNoErr) {
            RDetach(h);
            gExtLists[i] = h;
        }
    }
    FSetResExt(gExtLists[0], gExtLists[1]);
    WSetDocIcon(AppResFile(), kDocIconId);
    return mgNoErr;
}

void ForgetResExt() {
    FSetResExt(nullptr, nullptr);
    for (UHandle &h : gExtLists) {
        if (h) AZDisposeHandle(h);
        h = nullptr;
    }
}

// A kept, detached 'vers' resource; a missing one is an internal error.
UHandle KeptVers(int32 id) {
    UHandle h = RequiredResource(kVersType, id, "a version record");
    if (h) RDetach(h);
    return h;
}

uint32 FirstWord(UHandle h) {
    return h && AZGetHandleSize(h) >= 4 ? uint32(GetALong(*h)) : 0;
}

void SetTypeBanner() {
    int32 item = 1;
    if (gAppVersHand && AZGetHandleSize(gAppVersHand) >= 4) {
        switch ((*gAppVersHand)[2]) {
            case 0x60: item = 4; break;
            case 0x40: item = 5; break;
            case 0x20: item = 6; break;
            default: break;
        }
    }
    if (RGetIndString(AppResFile(), gTypeBanner, kBannerStrings, item) != mgNoErr) gTypeBanner[0] = 0;
}

MgErr ReadVersions() {
    gFileVersHand = KeptVers(1);
    gFileBCDVersion = FirstWord(gFileVersHand);
    if (gFileBCDVersion != kAppBCDVersion) {
        uint8 mine[256], file[256];
        BuildVersStr(kAppBCDVersion, mine);
        BuildVersStr(gFileBCDVersion, file);
        uint8 text[256];
        PPrintf(text, "Executable version (%p) doesn't match resource file (%p).\nCheck your configuration.",
                mine, file);
        WAlert(text, 0);
        return mgErrArg;
    }
    gAppVersHand = KeptVers(2);
    if (gAppVersHand && AZGetHandleSize(gAppVersHand) > 6) {
        int32 n = (*gAppVersHand)[6];
        if (7 + n <= AZGetHandleSize(gAppVersHand)) SetAppVersString(*gAppVersHand + 6);
    }
    SetTypeBanner();
    for (int32 id : {3, 4}) {
        UHandle h = RequiredResource(kVersType, id, "a version record");
        (id == 3 ? gOldestLoadableVers : gOldestCompatVers) = FirstWord(h);
        if (h) RRelease(h);
    }
    gQBLanguageVersHand = KeptVers(5);
    return mgNoErr;
}

void ForgetVersions() {
    for (UHandle *h : {&gFileVersHand, &gAppVersHand, &gQBLanguageVersHand}) {
        if (*h) AZDisposeHandle(*h);
        *h = nullptr;
    }
    gTypeBanner[0] = 0;
    gBannerLen = 0;
    gFileBCDVersion = kProgramBCDVersion;
    gOldestCompatVers = kOldestCompatBCDVersion;
}

MgErr InitColors() {
    InitAppColors(AppResFile());
    gMGConfigSettings.moreColors = gMoreColors;
    return mgNoErr;
}

MgErr StartText() { return TInitText(); }

// A counted list in memory (an int32 count, then the strings) of the
// application's 'STR#' id: the first n items, an absent item empty, or every
// item when n is 0. Null when memory is full.
CPStrHandle StringList(int32 id, int32 n) {
    CPStrHandle list = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    if (!list) return nullptr;
    for (int32 item = 1; n == 0 || item <= n; item++) {
        uint8 s[256];
        if (RGetIndString(AppResFile(), s, id, item) != mgNoErr) {
            if (n == 0) break;
            s[0] = 0;
        }
        if (CPStrInsert(list, s, item - 1) != mgNoErr) {
            AZDisposeHandle(reinterpret_cast<UHandle>(list));
            return nullptr;
        }
    }
    return list;
}

// The banner's width, the assertion formats and the memory-full messages.
MgErr SetTexts() {
    gBannerLen = 0;
    if (gTypeBanner[0]) {
        int16 size[2] = {0, 0};
        TTextSize(reinterpret_cast<const char *>(gTypeBanner + 1), gTypeBanner[0],
                  gMGConfigSettings.systemFont, size);
        gBannerLen = size[1];
    }
    gAssertStrings = StringList(kAssertStrings, 2);
    if (gAssertStrings) DBSetDebugStrings(reinterpret_cast<CPStr **>(gAssertStrings));
    // The memory manager reads a counted list in memory, not the stored
    // resource (whose count is two big-endian bytes).
    gMemFullMessages = StringList(kMemFullStrings, 0);
    if (gMemFullMessages) MMSetMemFullStrings(reinterpret_cast<UHandle>(gMemFullMessages));
    return mgNoErr;
}

void ForgetTexts() {
    DBSetDebugStrings(nullptr);
    // A failure not shown by the end goes with the messages that would show it.
    MMSetMemFullStrings(nullptr);
    MMClearMemFullInfo();
    if (gAssertStrings) AZDisposeHandle(reinterpret_cast<UHandle>(gAssertStrings));
    if (gMemFullMessages) AZDisposeHandle(reinterpret_cast<UHandle>(gMemFullMessages));
    gAssertStrings = nullptr;
    gMemFullMessages = nullptr;
}

// The library, temporary and default folders; the result is not checked
// (a missing one shows where it is used).
MgErr InitPaths() {
    if (MgErr err = FInitPaths()) DBPrintf("FInitPaths: error %ld", err);
    return mgNoErr;
}

// The temporary folder (kept until the end of InitApp) and, when asked for,
// the check of its free space.
MgErr CheckDiskSpace() {
    gTmpFolderPath = FEmptyPath(nullptr);
    MgErr err = gTmpFolderPath ? FTmpDir(gTmpFolderPath) : mgErrMemFull;
    if (err) {
        DBMgErr(kDBSource, __LINE__, err, "the temporary folder");
        return err;
    }
    int32 check = 1;
    if (CfgGetDefault(cfgTypeBool, "checkAvailDiskSpace"_ps, &check) != mgNoErr) check = 1;
    gQBConfigSettings.checkAvailDiskSpace = check;
    return check ? CheckTmpDiskSpace(gTmpFolderPath) : mgNoErr;
}

void ForgetTmpFolderPath() {
    if (gTmpFolderPath) FDisposePath(gTmpFolderPath);
    gTmpFolderPath = nullptr;
}

MgErr MakeClosedWindow() {
    Rect empty{0, 0, 0, 0};
    gClosedWindow = WCreate(kWStyleDocWindow, "Closed"_ps, nullptr, &empty, 0, 0, 0);
    return mgNoErr;
}

void DestroyClosedWindow() {
    if (gClosedWindow) WDestroy(gClosedWindow);
    gClosedWindow = nullptr;
}

MgErr MakeLaunchWindow() {
    if (!IsBoundApp()) gAppManagers.createLaunchWindow();
    return mgNoErr;
}

void CloseLaunchWindow() { gAppManagers.closeLaunchWindow(); }

MgErr StartMenuManager() {
    gAppManagers.initMenuManager();
    return mgNoErr;
}

void StoreTileUpDownOnly();

// At shut-down: the tileUpDown setting, then the recent folders; the
// Preferences dialog's working paths go with the run.
void FinishPreferences() {
    StoreTileUpDownOnly();
    FDUnInitRecentPaths();
    PrefsPathsForget();
}

MgErr ReadPreferences() {
    gTileUpDownDefault = gQBConfigDefaults.tileUpDown;
    ReadAppPreferences();
    return mgNoErr;
}

// A changed tileUpDown is stored only while it differs from its default.
void StoreTileUpDownOnly() {
    int32 stored = gTileUpDownDefault;
    if (CfgGetDefault(cfgTypeBool, "tileUpDown"_ps, &stored) != mgNoErr) stored = gTileUpDownDefault;
    int32 now = gQBConfigSettings.tileUpDown;
    if (stored == now) return;
    if (stored == gTileUpDownDefault)
        CfgWrite(cfgTypeBool, "tileUpDown"_ps, &now);
    else
        CfgRemove(cfgTypeBool, "tileUpDown"_ps);
}

void ReadInt(int32 type, const char *key, int32 *out) {
    int32 v = *out;
    if (CfgGetDefault(type, KeyText(key).p, &v) == mgNoErr) *out = v;
}

void ReadBool(const char *key, int32 *out) { ReadInt(cfgTypeBool, key, out); }

MgErr ReadManagerSettings() {
    MGConfigSettings &m = gMGConfigSettings;
    m.menuForeground = 0x000000;
    m.trackTimeout = 100;
    m.menuBackground = 0xFFFFFF;
    m.menubarForeground = 0x000000;
    m.menubarBackground = 0xFFFFFF;
    ReadInt(cfgTypeColor, prefkey::kMenuForeground, &m.menuForeground);
    ReadInt(cfgTypeInt, "trackTimeout", &m.trackTimeout);
    ReadInt(cfgTypeColor, prefkey::kMenuBackground, &m.menuBackground);
    ReadInt(cfgTypeColor, "menubar.foreground", &m.menubarForeground);
    ReadInt(cfgTypeColor, "menubar.background", &m.menubarBackground);
    ReadBool("scrollGraphCursors", &gScrollGraphCursors);
    ReadBool("smoothGraphMarkers", &gQBConfigSettings.smoothGraphMarkers);
    ReadBool("fullKeyboardNav", &gFullKbdCtl);
    ReadBool("enableAutoScales", &gAutoAdjustScales);
    ReadBool("enableMultiScales", &gMultiScales);
    return mgNoErr;
}

MgErr MakeTmpResFiles() {
    LaunchVersionMessage("Version %p - Init tmp resource files");
    return CreateTmpResFiles();
}

MgErr StartEngine() { return LoaderStartUp(gArgc, gArgv, gReport, gReportArg); }

void StopEngine() { LoaderStop(gReport, gReportArg); }

MgErr StartAutomationAndHelp() {
    gAppManagers.initAutomation();
    gAppManagers.initHelp();
    return mgNoErr;
}

void StopAutomationAndHelp() {
    gAppManagers.closeHelpFiles();
    gAppManagers.unInitAutomation();
}

// Application string index into a 32-byte Pascal text (at most 31
// characters), the fallback when there is none.
void ReadPathText(int32 index, ConstPStr fallback, uint8 (&out)[32]) {
    uint8 text[256];
    GetApplicationString(index, text, fallback);
    text[0] = uint8(text[0] > 31 ? 31 : text[0]);
    memcpy(out, text, size_t(text[0]) + 1);
}

MgErr ReadPathTexts() {
    ReadPathText(3, "<Not A Path>"_ps, gNotAPathStr);
    ReadPathText(4, "<path too long>"_ps, gPathTooLongStr);
    return mgNoErr;
}

// The shared pens, from pen 1 (the normal pen).
void InitAppPens() {
    PenState st{};
    gPlotPen = DNewPen(1, 0, &st);
    st.width = 0;
    gMajorGridPen = DNewPen(1, kPenWidth, &st);
    gMinorGridPen = DNewPen(1, kPenWidth, &st);
    st.fore = 0x000000;
    memcpy(st.pattern, gDGrayPat, sizeof st.pattern);
    st.mode = kDModeXor;
    gDragPen = DNewPen(1, kPenFore | kPenPattern | kPenMode, &st);
    DPattern pat;
    memcpy(pat, gDLeftDiag5x3, sizeof pat);
    for (int32 &pen : gSelPen) {
        memcpy(st.pattern, pat, sizeof pat);
        pen = DNewPen(1, kPenFore | kPenPattern, &st);
        // Each next pen's pattern is this one rotated down by one row.
        uint8 last = pat[7];
        memmove(pat + 1, pat, 7);
        pat[0] = last;
    }
    st.back = 0xCCCCCC;
    memcpy(st.pattern, gDLeftDiag2x2, sizeof st.pattern);
    gNewDragPen = DNewPen(1, kPenFore | kPenBack | kPenPattern, &st);
    InitPiccPens();
}

void DestroyAppPens() {
    for (int32 *pen : {&gPlotPen, &gMajorGridPen, &gMinorGridPen, &gDragPen, &gNewDragPen}) {
        if (*pen) DDestroyPen(*pen);
        *pen = 0;
    }
    for (int32 &pen : gSelPen) {
        if (pen) DDestroyPen(pen);
        pen = 0;
    }
    DisposePiccPens();
}

// The colour pop-up in the menu colours, choosing with the keys F, B and A.
MgErr StartColorMenu() {
    const DColor colours[4] = {DColor(gMGConfigSettings.menuForeground), DColor(gMGConfigSettings.menuBackground),
                               gMenuColorsFGHint, gMenuColorsBGHint};
    return NewColorMenu(kColorMenuID, 0, colours, kColorMenuKeys, nullptr);
}

MenuHandle gLineWidthMenu, gLineStyleMenu;

// The plot pop-up's line width and line style menus.
MgErr StartLineMenus() {
    MgErr err = NewLineWidthMenu(kLineWidthMenuID, &gLineWidthMenu);
    if (!err) err = NewLineStyleMenu(kLineStyleMenuID, &gLineStyleMenu);
    return err;
}

void FinishLineMenus() {
    DisposeLineMenu(gLineStyleMenu);
    DisposeLineMenu(gLineWidthMenu);
    gLineStyleMenu = gLineWidthMenu = nullptr;
}

void FinishMenusPens() {
    FinishLineMenus();
    DisposeColorMenu();
    UnInitFPImages();
    DestroyAppPens();
    InitDisposeCurrentTrack(0, 0);
    CleanUpRTMenu();
    DisposeAppMenus();
}

// A glyph sheet or a colour table that cannot be used fails the step, which
// then undoes its menus and pens.
MgErr InitMenusPensImages() {
    LaunchVersionMessage("Version %p - Init menus");
    // The colour and line menus first: the application's menus hang them
    // under the graph pop-ups' help menus.
    MgErr err = StartColorMenu();
    if (!err) err = StartLineMenus();
    if (!err) err = InitAppMenus();
    if (err) {
        FinishMenusPens();
        return err;
    }
    InitRTMenus();
    InitAppPens();
    InitBlinkTimeRec();
    err = InitFPImages();
    // The Boolean being pressed is read by execution threads: its lock
    // exists only when they run on threads of their own.
    if (!err) err = InitDisposeCurrentTrack(gThreadedApp, 1);
    if (!err) err = MgErr(OHInit());
    if (err) FinishMenusPens();
    return err;
}

MgErr InitFontsAndGlobals() {
    LaunchVersionMessage("Version %p - Init Fonts");
    gQBFonts[0] = gMGConfigSettings.appFont;
    gQBFonts[1] = gMGConfigSettings.systemFont;
    gQBFonts[2] = gMGConfigSettings.dialogFont;
    gNumQBFonts = 3;
    gState[0] = 0;
    gState[kAppStateAppFont] = gMGConfigSettings.appFont;
    gState[kAppStateBusy] = 0;
    gQBInternals[0] = reinterpret_cast<intptr_t>(&gTestSet);
    gQBInternals[3] = reinterpret_cast<intptr_t>(&gState);
    gQBInternals[4] = 0;
    gQBInternals[5] = intptr_t(gFileBCDVersion);
    return mgNoErr;
}

// The font map of the last VI font table goes with the standard fonts.
void FinishFonts() {
    TDisposeFontMap();
    gQBFonts[0] = gQBFonts[1] = gQBFonts[2] = -1;
    gNumQBFonts = 0;
}

MgErr StartAppServer() { return gAppManagers.initAppServer(); }

MgErr StartPrintingAndInstruments() {
    if (MgErr err = PInit()) return err;
    gAppManagers.visaInit();
    gAppManagers.initTCPServer();
    return mgNoErr;
}

void StopInstruments() {
    gAppManagers.finishTCPServer();
    gAppManagers.gpibOffline();
    gAppManagers.unInitVisa();
    PUnInit();
}

// From here on the application window's events are delivered, and every
// main-loop pass, the outermost or a dialog's, serves them through
// AppEventProc: the program and its tests run the same way.
MgErr SetInitialized() {
    if (gAppWind) WSetEventProc(gAppWind, AppEventProc);
    gAppInitialized.store(1, std::memory_order_relaxed);
    ForgetTmpFolderPath();
    return mgNoErr;
}

void ClearInitialized() {
    gAppInitialized.store(0, std::memory_order_relaxed);
    if (gAppWind) WSetEventProc(gAppWind, nullptr);
}

struct AppInitStep {
    const char *name;
    MgErr (*run)();
    const char *undoName;
    void (*undo)();  // null: nothing to undo
};

// The steps in the order they run.
constexpr AppInitStep kSteps[] = {
    {"CopySettingsDefaults", CopySettingsDefaults, "DisposeSettings", ForgetSettings},
    {"InitFolderDefaults", InitFolderDefaults, nullptr, nullptr},
    {"OpenAppResFiles", OpenAppResFiles, "CloseAppResFiles", CloseAppResFiles},
    {"FSetResExt", SetResExtAndIcon, "ForgetResExt", ForgetResExt},
    {"ReadVersions", ReadVersions, "DisposeVersions", ForgetVersions},
    {"InitAppColors", InitColors, nullptr, nullptr},
    {"TInitText", StartText, "TFinishText", TFinishText},
    {"SetAppTexts", SetTexts, "ForgetAppTexts", ForgetTexts},
    {"FInitPaths", InitPaths, nullptr, nullptr},
    {"CheckTmpDiskSpace", CheckDiskSpace, "DisposeTmpDirPath", ForgetTmpFolderPath},
    {"CreateClosedWindow", MakeClosedWindow, "DestroyClosedWindow", DestroyClosedWindow},
    {"CreateLaunchWindow", MakeLaunchWindow, "CloseLaunchWindow", CloseLaunchWindow},
    {"InitMenuManager", StartMenuManager, nullptr, nullptr},
    {"ReadAppPreferences", ReadPreferences, "FDUnInitRecentPaths", FinishPreferences},
    {"ReadManagerSettings", ReadManagerSettings, nullptr, nullptr},
    {"CreateTmpResFiles", MakeTmpResFiles, "DisposeTmpResFiles", DisposeTmpResFiles},
    // Before the engine: its shut-down runs the clean-up procedures that
    // close the files VIs left open, and they still need the refnum jar.
    {"InitFPMgr", InitFPMgr, "UnInitFPMgr", UnInitFPMgr},
    {"LoaderStartUp", StartEngine, "LoaderStop", StopEngine},
    {"InitAutomation", StartAutomationAndHelp, "UnInitAutomation", StopAutomationAndHelp},
    {"PathTexts", ReadPathTexts, nullptr, nullptr},
    {"InitAppMenus", InitMenusPensImages, "CleanUpRTMenu", FinishMenusPens},
    {"InitFonts", InitFontsAndGlobals, "FinishFonts", FinishFonts},
    {"InitAppServer", StartAppServer, nullptr, nullptr},
    {"PInit", StartPrintingAndInstruments, "VUnInitVisa", StopInstruments},
    {"AppInitialized", SetInitialized, "AppUninitialized", ClearInitialized},
};
constexpr int32 kStepCount = int32(sizeof kSteps / sizeof kSteps[0]);

int32 gStepsRun = 0;
int32 gFailStep = -1;
MgErr gFailErr = mgNoErr;

// Undoes the steps that ran, last first.
void UndoSteps() {
    while (gStepsRun > 0) {
        const AppInitStep &step = kSteps[--gStepsRun];
        if (step.undo) {
            step.undo();
            Report(step.undoName, mgNoErr);
        }
    }
}

// Has the path text (of what the program just made) removed should the
// program end without its clean-up; a registry that cannot take it only
// costs that removal.
void KeepForFatalEnd(const char *text, bool folder) {
    if (MgErr err = FFatalRemovalAdd(text, folder)) DBPrintf("%s is not removed at a fatal end: error %ld", text, err);
}

// The temporary files' private folder: a name nobody can foresee in the
// temporary folder (FTmpName), made with mode 0700; a name taken already is
// tried again.
MgErr MakePrivateFolder(FPath *out) {
    for (int32 attempt = 0; attempt < 16; attempt++) {
        FPath path = FTmpName("qb%ld", nullptr);
        if (!path) return mgErrFileIO;
        MgErr err = FNewDir(path, 0700);
        if (err == mgErrDupPath) {
            FDisposePath(path);
            continue;
        }
        if (err) {
            FDisposePath(path);
            return err;
        }
        UHandle text = PathToCString(path);
        if (!text) {
            FRemove(path);
            FDisposePath(path);
            return mgErrMemFull;
        }
        snprintf(gTmpFolderText, sizeof gTmpFolderText, "%s", reinterpret_cast<const char *>(*text));
        AZDisposeHandle(text);
        KeepForFatalEnd(gTmpFolderText, true);
        *out = path;
        return mgNoErr;
    }
    return mgErrDupPath;
}

}  // namespace

// ---- Start-up and shut-down ----

extern "C" void MGInitAppGlobals(MGAppGlobals *globals, const char *programName) {
    // The name is not used: an empty one (a caller may pass any argv[0]) is
    // no reason to stop.
    (void)programName;
    if (!globals) return;
    globals->appResFileSlot = &gState[kAppStateResFile];
    snprintf(globals->prefFileName, sizeof globals->prefFileName, "%src", "Quarbit");
    for (char *c = globals->prefFileName; *c; c++)
        if (*c >= 'A' && *c <= 'Z') *c = char(*c - 'A' + 'a');
}

extern "C" void AppSetStartUpReport(PlatformStepReport report, void *arg) {
    gReport = report;
    gReportArg = arg;
}

extern "C" MgErr InitApp(void) {
    if (gStepsRun) return mgNoErr;
    for (int32 i = 0; i < kStepCount; i++) {
        MgErr err = i == gFailStep ? gFailErr : kSteps[i].run();
        Report(kSteps[i].name, err);
        if (err) {
            // A failed step has undone its own part; the ones before it are
            // undone here.
            UndoSteps();
            return err;
        }
        gStepsRun = i + 1;
    }
    return mgNoErr;
}

extern "C" void UnInitApp(void) { UndoSteps(); }

extern "C" int32 AppInitStepCount(void) { return kStepCount; }

extern "C" const char *AppInitStepName(int32 step) {
    return step >= 0 && step < kStepCount ? kSteps[step].name : nullptr;
}

extern "C" const char *AppInitUndoName(int32 step) {
    return step >= 0 && step < kStepCount ? kSteps[step].undoName : nullptr;
}

extern "C" int32 AppInitStepsRun(void) { return gStepsRun; }

extern "C" void AppInitFailStep(int32 step, MgErr err) {
    gFailStep = err ? step : -1;
    gFailErr = err;
}

extern "C" MgErr InitQBResourceFiles(void) {
    if (gState[kAppStateResFile]) return mgNoErr;
    FPath path = FEmptyPath(nullptr);
    MgErr err = path ? FAppName(path) : mgErrMemFull;
    RsrcFileRefnum ref = kNoRsrcFile;
    if (!err) err = ROpenAppResFile(path, kRsrcOpenReadOnly, &ref);
    if (path) FDisposePath(path);
    if (err) {
        AlertText("Unable to open resource files.");
        return err;
    }
    gState[kAppStateResFile] = gState[kAppStateVILib] = int32(ref);
    return mgNoErr;
}

extern "C" RsrcFileRefnum AppResFile(void) { return RsrcFileRefnum(gState[kAppStateResFile]); }

void AppString(int32 id, int32 item, const char *fallback, PStr out) {
    if (RGetIndString(AppResFile(), out, id, item) != mgNoErr) CToPStr(fallback, out);
}

extern "C" MgErr CheckTmpDiskSpace(FPath folder) {
    QBConfigSettings &s = gQBConfigSettings;
    s.warnMin = 2000;
    s.abortMin = 500;
    ReadInt(cfgTypeInt, prefkey::kWarnMin, &s.warnMin);
    ReadInt(cfgTypeInt, prefkey::kAbortMin, &s.abortMin);
    float64 freeBytes = 0, total = 0;
    uint8 format[256];
    char text[1024];
    if (MgErr err = FMGetVolInfo(folder, &freeBytes, &total)) {
        AppString(kDiskSpaceStrings, 3,
                  "Could not determine the amount of disk space on volume %z. Error = %ld.", format);
        SNPrintfp(text, int32(sizeof text), format, folder, long(err));
        AlertText(text);
        return err;
    }
    // A product that overflows counts as unsigned, as the setting was meant.
    auto threshold = [](int32 kb) {
        int32 product = int32(uint32(kb) * 1024u);
        return product < 0 ? float64(product) + 4294967296.0 : float64(product);
    };
    // Alerts with the string item (its fallback) and the limit in K.
    auto alertLimit = [&](int32 item, const char *fallback, int32 kb) {
        AppString(kDiskSpaceStrings, item, fallback, format);
        SNPrintfp(text, int32(sizeof text), format, long(kb), folder);
        AlertText(text);
    };
    if (freeBytes < threshold(s.abortMin)) {
        alertLimit(1,
                   "There is less than %ldK of disk space available on volume %z.  Quarbit cannot run "
                   "until you make more disk space available.",
                   s.abortMin);
        return mgErrDiskFull;
    }
    if (freeBytes < threshold(s.warnMin))
        alertLimit(2,
                   "There is less than %ldK of disk space available on volume %z.  Quarbit can run, but "
                   "we recommend that you make more disk space available.",
                   s.warnMin);
    return mgNoErr;
}

extern "C" MgErr CreateTmpResFiles(void) {
    FPath folder = nullptr;
    if (MgErr err = MakePrivateFolder(&folder)) {
        char text[64];
        snprintf(text, sizeof text, "error %lx creating temporary resource file", long(err));
        AlertText(text);
        return err;
    }
    const char *patterns[2] = {"qbtr%ld.rsc", "qbtl%ld.rsc"};
    const char *messages[2] = {"error %lx creating temporary resource file",
                               "error %lx creating temporary QBSB resource file"};
    MgErr err = mgNoErr;
    for (int32 i = 0; i < 2 && !err; i++) {
        char leaf[64];
        snprintf(leaf, sizeof leaf, patterns[i], long(getpid()));
        gTmpFilePaths[i] = DupPath(folder);
        err = gTmpFilePaths[i] ? FAppendName(gTmpFilePaths[i], KeyText(leaf).p) : mgErrMemFull;
        if (!err) err = RCreateFile(gTmpFilePaths[i], 0, kTmpFileCreator, kTmpFileType, 0600);
        if (!err) {
            UHandle text = PathToCString(gTmpFilePaths[i]);
            if (text) {
                snprintf(gTmpFileTexts[i], sizeof gTmpFileTexts[i], "%s", reinterpret_cast<const char *>(*text));
                AZDisposeHandle(text);
                KeepForFatalEnd(gTmpFileTexts[i], false);
            }
        }
        if (err) {
            // Nothing was made at this path.
            if (gTmpFilePaths[i]) FDisposePath(gTmpFilePaths[i]);
            gTmpFilePaths[i] = nullptr;
            char text[80];
            snprintf(text, sizeof text, messages[i], long(err));
            AlertText(text);
        }
    }
    FDisposePath(folder);
    for (int32 i = 0; i < 2 && !err; i++) {
        RsrcFileRefnum ref = kNoRsrcFile;
        err = ROpenFile(gTmpFilePaths[i], kRsrcOpenReadWrite, &ref, nullptr, nullptr);
        if (!err) gState[kAppStateTmpResFile + i] = int32(ref);
    }
    if (err) {
        DisposeTmpResFiles();
        return err;
    }
    gState[kAppStateTmpFilesOpen] = 1;
    return mgNoErr;
}

extern "C" void DisposeTmpResFiles(void) {
    static const char *const kMessages[2][2] = {
        {"error closing tmp resfile: %d", "error deleting tmp resfile: %d"},
        {"error closing tmp qbsb resfile: %d", "error deleting tmp qbsb resfile: %d"}};
    gState[kAppStateTmpFilesOpen] = 0;
    for (int32 i = 0; i < 2; i++) {
        if (RsrcFileRefnum ref = RsrcFileRefnum(gState[kAppStateTmpResFile + i])) {
            if (MgErr err = RCloseFile(ref)) DBPrintf(kMessages[i][0], err);
            gState[kAppStateTmpResFile + i] = 0;
        }
        if (gTmpFilePaths[i]) {
            if (MgErr err = FRemove(gTmpFilePaths[i])) DBPrintf(kMessages[i][1], err);
            FDisposePath(gTmpFilePaths[i]);
            gTmpFilePaths[i] = nullptr;
        }
        if (gTmpFileTexts[i][0]) {
            FFatalRemovalForget(gTmpFileTexts[i]);
            gTmpFileTexts[i][0] = 0;
        }
    }
    if (gTmpFolderText[0]) {
        if (fsys::Rmdir(gTmpFolderText) != 0) DBPrintf("error deleting tmp folder: %d", errno);
        FFatalRemovalForget(gTmpFolderText);
        gTmpFolderText[0] = 0;
    }
}

extern "C" RsrcFileRefnum TmpQBRsrcFile(void) {
    return gState[kAppStateTmpFilesOpen] ? RsrcFileRefnum(gState[kAppStateTmpResFile]) : kNoRsrcFile;
}

extern "C" RsrcFileRefnum TmpQBSBRsrcFile(void) {
    return gState[kAppStateTmpFilesOpen] ? RsrcFileRefnum(gState[kAppStateTmpSubrFile]) : kNoRsrcFile;
}

extern "C" const char *AppTmpFolderText(void) { return gTmpFolderText; }

extern "C" MgErr GetApplicationString(int32 index, PStr out, ConstPStr def) {
    struct Range {
        int32 first, last, id, item;
    };
    static constexpr Range kRanges[] = {
        {0, 2, 501, 1}, {3, 4, 502, 1}, {5, 12, 500, 1}, {13, 31, 14400, 1}, {32, 58, 503, 1}, {59, 64, 504, 1},
    };
    MgErr err = mgErrArg;
    for (const Range &r : kRanges) {
        if (index < r.first || index > r.last) continue;
        err = RGetIndString(AppResFile(), out, r.id, r.item + index - r.first);
        break;
    }
    if (err) {
        if (def)
            PStrCpy(out, def);
        else
            out[0] = 0;
    }
    return err;
}

extern "C" UHandle StdToColors(UHandle h) { return h; }

// ---- Preferences ----

namespace {

// The precision names of STR# 11200, compared ignoring case.
int16 PrecisionIndex(ConstPStr text, int16 fallback) {
    static const char *const kBuiltIn[] = {"single", "double", "extended"};
    for (int16 i = 0; i < 3; i++) {
        uint8 name[256];
        AppString(kPrecisionStrings, i + 1, kBuiltIn[i], name);
        if (PStrCaseCmp(text, name) == 0) return i;
    }
    return fallback;
}

void ReadFloat(const char *key, float32 *out) {
    float32 v = *out;
    if (CfgGetDefault(cfgTypeFloat, KeyText(key).p, &v) == mgNoErr) *out = v;
}

// A string list preference over the settings' own copy of the default.
void ReadStrList(const char *key, CPStrHandle *slot) {
    CPStrHandle read = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    if (!read) return;
    if (CfgGetDefault(cfgTypeStringList, KeyText(key).p, &read) == mgNoErr) {
        if (*slot) AZDisposeHandle(reinterpret_cast<UHandle>(*slot));
        *slot = read;
        return;
    }
    AZDisposeHandle(reinterpret_cast<UHandle>(read));
}

// Drops the entries of an access list read from the preference file that
// are no sign and pattern: nothing could show or check them.
void DropUnsignedEntries(CPStrHandle list) {
    if (!list) return;
    for (int32 i = int32((*list)->cnt) - 1; i >= 0; i--) {
        ConstPStr e = CPStrIndex(list, i);
        if (e[0] < 2 || (e[1] != '+' && e[1] != '-')) CPStrRemove(list, i);
    }
}

CPStrHandle NewStrList(const char *only) {
    CPStrHandle h = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    QB_ASSERT(h);
    if (h && only) CPStrInsert(h, KeyText(only).p, 0);
    return h;
}

// The default TCP access list: this machine only, by the loopback address
// and by each address its own name resolves to (a Debian machine often gives
// 127.0.1.1), each as "+" and dotted numeric text. A failed look-up leaves
// the loopback address alone.
CPStrHandle LocalHostAccessList() {
    CPStrHandle list = NewStrList("+127.0.0.1");
    int32 addresses[16];
    int32 count = 0;
    if (!list || NCLookupAddresses(""_ps, addresses, 16, &count) != mgNoErr) return list;
    const int32 loopback = int32(htonl(INADDR_LOOPBACK));
    for (int32 i = 0; i < count; i++) {
        uint8 text[256];
        if (addresses[i] == loopback || NCIPToStr2(addresses[i], text, 1) != mgNoErr) continue;
        char entry[260];
        snprintf(entry, sizeof entry, "+%.*s", int(text[0]), reinterpret_cast<const char *>(text + 1));
        CPStrInsert(list, KeyText(entry).p, (*list)->cnt);
    }
    return list;
}

FPath PseudoPath(const char *first, const char *second) {
    FPath p = FMakePath(nullptr, kPathAbs, KeyText(first).p, second ? KeyText(second).p : nullptr, nullptr);
    QB_ASSERT(p);
    return p;
}

void ReadSearchPath(QBConfigSettings &s) {
    DisposePathList(s.viSearchPath);
    s.viSearchPath = NewPathList();
    HObjList defaults = NewPathList();
    QB_ASSERT(s.viSearchPath && defaults);
    if (!s.viSearchPath || !defaults) return;
    const char *const kDefault[5][2] = {
        {"<topvi>", "*"}, {"<foundvi>", nullptr}, {"<vilib>", "*"}, {"<userlib>", "*"}, {"<instrlib>", "*"}};
    for (const auto &entry : kDefault)
        if (FPath p = PseudoPath(entry[0], entry[1])) HObjListInsert(defaults, p, (*defaults)->count);
    HObjList read = NewPathList();
    if (read && CfgGetDefault(cfgTypePathList, "viSearchPath"_ps, &read) == mgNoErr) {
        for (int32 i = 0; i < (*read)->count; i++) FSetPathType(static_cast<FPath>((*read)->items[i]), kPathAbs);
        DisposePathList(s.viSearchPath);
        s.viSearchPath = read;
        read = nullptr;
    } else {
        // The settings' own copy of the default list.
        CopyPathList(s.viSearchPath, defaults);
    }
    DisposePathList(read);
    // The default list stays for the preferences' "Use default".
    DisposePathList(gQBConfigDefaults.viSearchPath);
    gQBConfigDefaults.viSearchPath = defaults;
    // The loader keeps the list in force, with the place of "<foundvi>".
    if (s.viSearchPath)
        SetVISearchPath(reinterpret_cast<const FPath *>((*s.viSearchPath)->items), (*s.viSearchPath)->count);
}

}  // namespace

namespace {

// Values the preference file may hold but the settings cannot: a colour
// beyond 0xFFFFFF, a margin that is not a finite number of sane size, a
// separator that is not punctuation, a negative count or time, a port
// outside 0..65535. Each goes back to its built-in default.
void KeepSaneSettings(QBConfigSettings &s, MGConfigSettings &m) {
    const QBConfigSettings &qd = gQBConfigDefaults;
    const MGConfigSettings &md = gMGConfigDefaults;
    for (auto [value, def] : {std::pair{&m.scrollbarBackground, md.scrollbarBackground},
                              std::pair{&m.scrollbarForeground, md.scrollbarForeground},
                              std::pair{&m.menuForeground, md.menuForeground},
                              std::pair{&m.menuBackground, md.menuBackground}, std::pair{&s.blinkFG, qd.blinkFG},
                              std::pair{&s.blinkBG, qd.blinkBG}})
        if (uint32(*value) > 0xFFFFFFu) *value = def;
    for (auto [value, def] : {std::pair{&m.marginT, md.marginT}, std::pair{&m.marginL, md.marginL},
                              std::pair{&m.marginB, md.marginB}, std::pair{&m.marginR, md.marginR}})
        if (!std::isfinite(*value) || std::fabs(*value) > 1.0e6f) *value = def;
    for (auto [value, def] : {std::pair{&m.dateSeparator, md.dateSeparator},
                              std::pair{&m.timeSeparator, md.timeSeparator}})
        if (*value <= 0 || *value >= 128 || !std::ispunct(*value)) *value = def;
    for (auto [value, def] : {std::pair{&s.blinkSpeed, qd.blinkSpeed}, std::pair{&s.abortMin, qd.abortMin},
                              std::pair{&s.warnMin, qd.warnMin}})
        if (*value < 0) *value = def;
    if (s.tcpPort < 0 || s.tcpPort > 65535) s.tcpPort = qd.tcpPort;
}

}  // namespace

extern "C" CPStrHandle QBBuiltInAccessList(int32 tcp) {
    if (!tcp) return NewStrList("+*");
    return gQBConfigSettings.tcpEnabled ? LocalHostAccessList() : NewStrList(nullptr);
}

extern "C" void ReadAppPreferences(void) {
    QBConfigSettings &s = gQBConfigSettings;
    MGConfigSettings &m = gMGConfigSettings;
    ReadBool("simplePopups", &s.simplePopups);
    ReadBool(prefkey::kPostScriptPrinting, &m.postScriptPrinting);
    ReadBool(prefkey::kPostScriptLevel2, &m.postScriptLevel2);
    ReadBool(prefkey::kUseMargins, &m.useMargins);
    ReadBool(prefkey::kMarginUnitInch, &m.marginUnitInch);
    ReadFloat(prefkey::kMarginT, &m.marginT);
    ReadFloat(prefkey::kMarginL, &m.marginL);
    ReadFloat(prefkey::kMarginB, &m.marginB);
    ReadFloat(prefkey::kMarginR, &m.marginR);
    ReadBool(prefkey::kColorPrinting, &m.colorPrinting);
    ReadBool("QBdebugKeys", &gDebugKeys);
    ReadBool("useWindowMenuBars", &gUseWindowMenus);
    ReadBool(prefkey::kAnxiousMemoryDeallocation, &s.anxiousMemoryDeallocation);
    ReadBool(prefkey::kOffscreenUpdates, &s.offscreenUpdates);
    int32 memoryChecking = gMemoryDebugger.load(std::memory_order_relaxed);
    ReadBool("memoryChecking", &memoryChecking);
    gMemoryDebugger.store(memoryChecking, std::memory_order_relaxed);
    ReadBool("scrollingStripCharts", &gScrollRectChart);
    ReadBool("keepIntensityBitmap", &gKeepBitmap);
    ReadInt(cfgTypeColor, "panel.background", &s.panelBackground);
    ReadInt(cfgTypeColor, "execPalette.foreground", &s.execPaletteForeground);
    ReadInt(cfgTypeColor, "execPalette.background", &s.execPaletteBackground);
    ReadInt(cfgTypeColor, "cursor.foreground", &gCursorColors[0]);
    ReadInt(cfgTypeColor, "cursor.background", &gCursorColors[1]);
    ReadInt(cfgTypeColor, "scrollbar.foreground", &m.scrollbarForeground);
    ReadInt(cfgTypeColor, prefkey::kScrollbarBackground, &m.scrollbarBackground);
    ReadBool(prefkey::kReturnKeyAction, &s.returnKeyAction);
    ReadBool("showWarnings", &s.showWarnings);
    gSessionSettings.showWarnings = s.showWarnings;
    ReadBool(prefkey::kUseAllFKeys, &m.useAllFKeys);
    ReadBool("useNewPrintHeader", &s.useNewPrintHeader);
    ReadBool(prefkey::kSkipNavigatorDialog, &s.skipNavigatorDialog);
    ReadBool("simpleExitDialog", &s.simpleExitDialog);
    ReadBool(prefkey::kHotMenus, &m.hotMenus);
    ReadBool("dropThroughClicks", &m.dropThroughClicks);
    ReadBool(prefkey::kHour24, &m.hour24);
    ReadBool(prefkey::kDateDayFirst, &m.dateDayFirst);
    ReadBool(prefkey::kYearFirst, &m.yearFirst);
    ReadInt(cfgTypeInt, prefkey::kTimeSeparator, &m.timeSeparator);
    ReadInt(cfgTypeInt, prefkey::kDateSeparator, &m.dateSeparator);
    ReadInt(cfgTypeInt, prefkey::kBlinkSpeed, &s.blinkSpeed);
    ReadInt(cfgTypeColor, prefkey::kBlinkFG, &s.blinkFG);
    ReadInt(cfgTypeColor, prefkey::kBlinkBG, &s.blinkBG);
    ReadBool(prefkey::kShowTipStrings, &s.showTipStrings);
    ReadInt(cfgTypeInt, "mutateToPeriodDecimalPoint", &s.mutateToPeriodDecimalPoint);
    ReadBool("server.ole.enabled", &s.oleEnabled);
    UHandle flag = nullptr;
    if (RGet(AppResFile(), kFlagType, 1500, &flag) == mgNoErr) {
        if (AZGetHandleSize(flag) >= 1 && !((*flag)[0] & 1)) s.oleEnabled = 0;
        RRelease(flag);
    }
    ReadBool(prefkey::kTcpEnabled, &s.tcpEnabled);
    ReadInt(cfgTypeInt, prefkey::kTcpPort, &s.tcpPort);
    ReadBool(prefkey::kTcpParanoid, &s.tcpParanoid);
    ReadInt(cfgTypeInt, "server.tcp.maxMessage", &s.tcpMaxMessage);
    if (s.tcpMaxMessage < 0) s.tcpMaxMessage = QBConfigBuiltInSettings().tcpMaxMessage;
    KeepSaneSettings(s, m);
    ReadBool(prefkey::kReadOnlyLock, &s.readOnlyLock);
    ReadBool(prefkey::kUseLocaleDecimalPt, &s.useLocaleDecimalPt);
    ReadBool(prefkey::kCleanupVisa, &s.cleanupVisa);
    ReadBool("updateSubVICtrlsFromIUseConsts", &s.updateSubVICtrlsFromIUseConsts);

    // The access lists: the settings get their own copies of the defaults,
    // which the preferences replace.
    if (s.tcpAccess) AZDisposeHandle(reinterpret_cast<UHandle>(s.tcpAccess));
    s.tcpAccess = s.tcpEnabled ? LocalHostAccessList() : NewStrList(nullptr);
    ReadStrList(prefkey::kTcpAccess, &s.tcpAccess);
    DropUnsignedEntries(s.tcpAccess);
    gAppManagers.specifyTcpAccess(s.tcpEnabled ? s.tcpAccess : nullptr);
    if (s.viAccess) AZDisposeHandle(reinterpret_cast<UHandle>(s.viAccess));
    s.viAccess = NewStrList("+*");
    ReadStrList(prefkey::kViAccess, &s.viAccess);
    DropUnsignedEntries(s.viAccess);
    gAppManagers.specifyViAccess(s.viAccess);

    ReadBool(prefkey::kViCallsEnabled, &s.viCallsEnabled);
    ReadBool(prefkey::kViPropertiesEnabled, &s.viPropertiesEnabled);
    ReadBool(prefkey::kAppPropertiesEnabled, &s.appPropertiesEnabled);
    s.viTitleInPalettes = gQBLanguageVersHand && AZGetHandleSize(gQBLanguageVersHand) >= 6 &&
                          GetAWord(*gQBLanguageVersHand + 4) != 0;
    ReadBool("viTitleInPalettes", &s.viTitleInPalettes);
    ReadBool("viCaptionTipStrings", &s.viCaptionTipStrings);
    ReadSearchPath(s);
    FDInitRecentPaths();

    UHandle text = AZNewHandle(0);
    if (text && CfgGetDefault(cfgTypeString, "defPrecision"_ps, &text) == mgNoErr)
        s.defPrecision = PrecisionIndex(*text, 1);
    if (text && CfgGetDefault(cfgTypeString, "formulaBoxPrecision"_ps, &text) == mgNoErr) {
        int16 index = PrecisionIndex(*text, 1);
        s.formulaBoxPrecision = index == 2 ? 11 : 10;
    }
    if (text) AZDisposeHandle(text);
    ReadBool("flushDrawing", &s.flushDrawing);
    ReadBool("editRTMenusFromRsrc", &s.editRTMenusFromRsrc);
    ReadBool("tileUpDown", &s.tileUpDown);
}
