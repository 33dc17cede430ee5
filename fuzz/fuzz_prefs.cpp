// Fuzz target of the preferences: the input is a preference file, read into
// the settings by ReadAppPreferences; the Preferences dialog is then opened
// without a display, shown on every page in turn and closed with OK without
// an edit, which writes the file again; the file is read once more into
// fresh settings, which must equal the first ones. Built with libFuzzer
// under clang, and replayed over the corpus by fuzz_replay.cpp.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "exec/dataspace.h"
#include "exec/linker.h"
#include "fuzz/fakexdoor.h"
#include "fuzz/fixedfonts.h"
#include "fuzz/fuzzsupport.h"
#include "graphics/recorddraw.h"
#include "objects/init.h"
#include "objects/objservices.h"
#include "platform/mgconfig.h"
#include "platform/qbconfig.h"
#include "platform/qbconfig_internal.h"
#include "platform/qbpath.h"
#include "shell/appinit.h"
#include "shell/appsettings.h"
#include "shell/dialog.h"
#include "shell/dialogitems.h"
#include "shell/folders.h"
#include "shell/prefsdlg.h"
#include "shell/prefsdlg_internal.h"
#include "shell/viwind.h"
#include "types/typesstartup.h"
#include "windows/eventq.h"
#include "windows/fontstash.h"
#include "windows/mainloop.h"
#include "windows/wind.h"

namespace {

constexpr size_t kMaxInput = 1 << 14;

void Fail(const char *what) {
    fprintf(stderr, "preferences invariant broken: %s\n", what);
    abort();
}

std::string gFolder, gPrefs;
WindHandle gActor = nullptr;
int32 gActed = 0;

void LoadPrefs() {
    std::string app = gFolder + "/quarbit";
    char arg0[] = "quarbit", arg1[] = "-pref";
    char *argv[] = {arg0, arg1, gPrefs.data(), nullptr};
    CfgInitWithAppFile(3, argv, app.c_str());
}

// The settings as a fresh start-up fills them from the preference file.
void ReadSettings() {
    if (QBConfigSettingsCopy(&gQBConfigSettings, &gQBConfigDefaults) != mgNoErr) Fail("settings copy");
    gMGConfigSettings = gMGConfigDefaults;
    LoadPrefs();
    ReadAppPreferences();
}

// What the dialog shows and saves, in one comparable record: every value
// its tables name, the manager settings, the lists as texts.
std::vector<uint8> Snapshot() {
    std::vector<uint8> out;
    auto put = [&](const void *p, size_t n) {
        const uint8 *b = static_cast<const uint8 *>(p);
        out.insert(out.end(), b, b + n);
    };
    for (int32 page = 1; page < kPrefsPageCount; page++)
        if (const PageTableRow *rows = PrefsPageTable(page))
            for (const PageTableRow *r = rows; r->item; r++)
                if (r->setting) put(r->setting, 4);
    put(&gMGConfigSettings, sizeof gMGConfigSettings);
    const QBConfigSettings &s = gQBConfigSettings;
    put(&s.tcpParanoid, 4);
    put(&s.eSysStdNParallel, 4);
    for (CPStrHandle list : {s.tcpAccess, s.viAccess}) {
        const int32 n = list ? int32((*list)->cnt) : -1;
        put(&n, 4);
        for (int32 i = 0; i < n; i++) {
            ConstPStr e = CPStrIndex(list, i);
            put(e, size_t(e[0]) + 1);
        }
    }
    const int32 n = s.viSearchPath ? (*s.viSearchPath)->count : -1;
    put(&n, 4);
    for (int32 i = 0; i < n; i++) {
        UHandle text = PathToCString(static_cast<FPath>((*s.viSearchPath)->items[i]));
        if (!text) Fail("a search path entry without text");
        put(*text, strlen(reinterpret_cast<const char *>(*text)) + 1);
        AZDisposeHandle(text);
    }
    return out;
}

// Inside the dialog's loop: every page shown in turn, then OK.
int32 Acting(WEvent *, intptr_t) {
    Dlg d = DlgCurrentModal();
    if (!d) return 1;
    gActed++;
    WEvent e{};
    e.window = reinterpret_cast<intptr_t>(DlgWindow(d));
    e.what = kDlgEvDoit;
    e.global = kDlgReplyValueChanged;
    for (int32 page = 0; page < kPrefsPageCount; page++) {
        DlgSetCtrlVal(d, kPrefsItemPageRing, kDlgValInt32, &page);
        e.where = kPrefsItemPageRing;
        WSendEvent(&e);
        if (PrefsShownPage() != page) Fail("the page ring did not show its page");
    }
    e.where = kPrefsItemOK;
    WSendEvent(&e);
    return 1;
}

void RunOnce(const uint8_t *data, size_t size) {
    {
        std::ofstream out(gPrefs, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
    }
    // Each input is a new run: the Paths page's working values are made
    // afresh from its settings.
    PrefsPathsForget();
    ReadSettings();
    const std::vector<uint8> before = Snapshot();
    gActed = 0;
    WEvent go{};
    go.what = weMouseIdle;
    go.window = reinterpret_cast<intptr_t>(gActor);
    if (WPostEvent(&go, 0, kWPostAnyLoop) != mgNoErr) Fail("the helper's event");
    {
        DrawRecorder rec;
        PreferencesDialog(kPrefsPagePaths, nullptr);
    }
    if (gActed != 1 || PrefsDialogRunning()) Fail("the dialog did not run once");
    if (Snapshot() != before) Fail("OK without an edit changed a setting");
    ReadSettings();
    if (Snapshot() != before) Fail("the file written back reads as other settings");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    FuzzRequire(InitTypes(), "the type heap");
    InitLinker(0);
    ExecInstallDSHost();
    InstallFakeXDoor();
    FuzzMakeFixedFonts();
    InstallFakeXFonts();
    ObjInstallEngineServices();
    CtlInstallServices();
    ShellInstallDialogs();
    ObjInitServices init{};
    init.heapDocRect = HeapDocRect;
    ObjInitSetHooks(init);
    FuzzRequire(WInitializeEvents(1), "the event queue");
    gAppInitialized = 1;
    gNestingLevel = 1;
    if (!gWindowManager) gWindowManager = WCreate(kWStyleEventHandler, nullptr, WWindowManagerProc, nullptr, 0, 0, 0);
    if (!gAppWind) gAppWind = WCreate(kWStyleEventHandler, nullptr, nullptr, nullptr, 0, 0, 0);
    gActor = WCreate(kWStyleEventHandler, nullptr, Acting, nullptr, 0, 0, 0);
    if (!gActor) Fail("the helper window");
    // Without a display a window never becomes the port: a record of no
    // window system stands as the port, with an unlimited clip.
    gCurWind = reinterpret_cast<WindHandle>(AZNewHClr(int32(sizeof(WindRec))));
    gPort.clipRect = Rect{-32000, -32000, 32000, 32000};
    gQBFonts[0] = gMGConfigSettings.appFont;
    gQBFonts[1] = gMGConfigSettings.systemFont;
    gQBFonts[2] = gMGConfigSettings.dialogFont;
    gNumQBFonts = 3;
    gState[kAppStateResFile] = int32(FuzzOpenResourceFile(QB_APP_RESOURCE_FILE));
    // The folders as start-up decides them, all in the run's own folder.
    gFolder = FuzzTempFolder("qbprefs");
    gPrefs = gFolder + "/prefs";
    for (FPath QBConfigSettings::*slot : {&QBConfigSettings::libDir, &QBConfigSettings::tmpDir,
                                          &QBConfigSettings::defaultDir, &QBConfigSettings::menusDir}) {
        FPath p = nullptr;
        FuzzRequire(FTextToPath(gFolder.data(), int32(gFolder.size()), &p), "a folder's path");
        gQBConfigDefaults.*slot = p;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInput) return 0;
    RunOnce(data, size);
    return 0;
}
