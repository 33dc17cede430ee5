// Tests of the Preferences dialog from the program's resource file, over a
// preference file in a folder of the test's own: each run of the dialog is
// answered by a helper window inside its modal loop, and what OK saved is
// read back from the file.
#include "tests/shell/dialogtest.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "loader/loadhooks.h"
#include "loader/vifind.h"
#include "platform/qbconfig.h"
#include "platform/qbconfig_internal.h"
#include "server/access.h"
#include "server/serverservices.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/appsettings.h"
#include "shell/dialog_internal.h"
#include "shell/dialogitems.h"
#include "shell/prefsdlg.h"
#include "shell/prefsdlg_internal.h"
#include "tests/exec/virecordtest.h"
#include "tests/platform/allocfail.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

using namespace dialogtest;

namespace {

std::function<void(Dlg)> gAct;
int32 gActed = 0;

int32 Acting(WEvent *, intptr_t) {
    Dlg d = DlgCurrentModal();
    if (!d) return 1;
    gActed++;
    if (gAct) gAct(d);
    return 1;
}

// An item hit as the dialog manager reports it (extra: more reply bits).
void Press(Dlg d, int32 item, int32 extra = 0) {
    WEvent e{};
    e.window = reinterpret_cast<intptr_t>(DlgWindow(d));
    e.what = kDlgEvDoit;
    e.where = item;
    e.global = kDlgReplyValueChanged | extra;
    WSendEvent(&e);
}

// A key typed into a text item, through the item callback as the dialog
// manager hands it over. Returns the callback's verdict.
int32 Key(Dlg d, int32 item, int16 vkey, int32 ch) {
    WEvent key{};
    key.what = weKey;
    key.vkey = WEventVKeyWord(vkey);
    key.ch = ch;
    WEvent e{};
    e.what = kDlgEvKey;
    e.window = reinterpret_cast<intptr_t>(DlgWindow(d));
    e.where = item;
    e.ch = reinterpret_cast<intptr_t>(&key);
    return DlgGetItemProc(d)(&e, d, 0);
}

bool BoolOf(Dlg d, int32 item) {
    uint8 v = 0;
    DlgGetCtrlVal(d, item, kDlgValBoolean, &v);
    return v != 0;
}
void SetBool(Dlg d, int32 item, bool on) {
    const uint8 v = on;
    DlgSetCtrlVal(d, item, kDlgValBoolean, &v);
}
int32 IntOf(Dlg d, int32 item) {
    int32 v = 0;
    DlgGetCtrlVal(d, item, kDlgValInt32, &v);
    return v;
}
void SetInt(Dlg d, int32 item, int32 v) { DlgSetCtrlVal(d, item, kDlgValInt32, &v); }
std::string TextOf(Dlg d, int32 item) {
    uint8 t[256] = {0};
    DlgGetCtrlVal(d, item, kDlgValPStr, t);
    return std::string(reinterpret_cast<const char *>(t + 1), t[0]);
}
void SetText(Dlg d, int32 item, const std::string &s) {
    uint8 t[256];
    t[0] = uint8(s.size());
    memcpy(t + 1, s.data(), s.size());
    DlgSetCtrlVal(d, item, kDlgValPStr, t);
}
void Page(Dlg d, int32 page) {
    SetInt(d, kPrefsItemPageRing, page);
    Press(d, kPrefsItemPageRing);
}
bool Shown(Dlg d, int32 item) { return !ObjHidden(d, DlgItemDDO(d, item)); }

std::vector<std::pair<std::string, int32>> Rows(Dlg d, int32 list) {
    std::vector<std::pair<std::string, int32>> out;
    for (int32 row = 0; row < DlgGetNumListItems(d, list); row++) {
        UHandle text = nullptr;
        DlgGetListItem(d, list, row, &text);
        const LStr *l = text ? reinterpret_cast<const LStr *>(*text) : nullptr;
        std::string s = l ? std::string(reinterpret_cast<const char *>(l->str), size_t(l->cnt)) : "";
        out.emplace_back(s, DlgGetListItemGlyph(d, list, row));
    }
    return out;
}

std::vector<std::string> ListOf(CPStrHandle h) {
    std::vector<std::string> out;
    for (int32 i = 0; h && i < int32((*h)->cnt); i++) {
        ConstPStr p = CPStrIndex(h, i);
        out.emplace_back(reinterpret_cast<const char *>(p + 1), p[0]);
    }
    return out;
}

// A folder of the test's own under /tmp for the preference file, removed
// with what it holds.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        char tmpl[] = "/tmp/qbprefsXXXXXX";
        EXPECT_NE(mkdtemp(tmpl), nullptr);
        path = tmpl;
    }
    ~ScratchDir() {
        if (DIR *d = opendir(path.c_str())) {
            while (struct dirent *e = readdir(d))
                if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) unlink((path + "/" + e->d_name).c_str());
            closedir(d);
        }
        rmdir(path.c_str());
    }
    std::string operator/(const std::string &name) const { return path + "/" + name; }
};

class PrefsDialog : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &fFile, nullptr, nullptr), mgNoErr);
        fSavedResFile = gState[kAppStateResFile];
        gState[kAppStateResFile] = int32(fFile);
        fActor = WCreate(kWStyleEventHandler, nullptr, Acting, nullptr, 0, 0, 0);
        ASSERT_NE(fActor, nullptr);
        ASSERT_EQ(QBConfigSettingsCopy(&fSavedQB, &gQBConfigSettings), mgNoErr);
        ASSERT_EQ(QBConfigSettingsCopy(&fSavedDefaults, &gQBConfigDefaults), mgNoErr);
        fSavedMG = gMGConfigSettings;
        // The access lists as start-up makes them with the server off.
        for (CPStrHandle *list : {&gQBConfigSettings.tcpAccess, &gQBConfigSettings.viAccess})
            if (*list) AZDisposeHandle(reinterpret_cast<UHandle>(*list));
        gQBConfigSettings.tcpEnabled = 0;
        gQBConfigSettings.tcpAccess = QBBuiltInAccessList(1);
        gQBConfigSettings.viAccess = QBBuiltInAccessList(0);
        // The folders as start-up decides them: the library, temporary,
        // default and menus folders under the test's folder.
        const char *names[4] = {"lib", "tmp", "def", "menus"};
        FPath QBConfigSettings::*slots[4] = {&QBConfigSettings::libDir, &QBConfigSettings::tmpDir,
                                             &QBConfigSettings::defaultDir, &QBConfigSettings::menusDir};
        for (int i = 0; i < 4; i++) {
            mkdir((fDir / names[i]).c_str(), 0700);
            for (QBConfigSettings *s : {&gQBConfigSettings, &gQBConfigDefaults}) {
                if (s->*slots[i]) FDisposePath(s->*slots[i]);
                s->*slots[i] = nullptr;
                const std::string text = fDir / names[i];
                ASSERT_EQ(FTextToPath(text.data(), int32(text.size()), &(s->*slots[i])), mgNoErr);
            }
        }
        fSavedFound = gFoundVIPathIndex;
        fSavedManagers = gAppManagers;
        ServerInstallServices();
        AppManagers record{};
        record.setServerStatus = [](int32 on) -> MgErr {
            sStatusCalls.push_back(on);
            return mgNoErr;
        };
        AppManagersSetHooks(record);
        sStatusCalls.clear();
        gActed = 0;
        WritePrefs("quarbit.marker: 1\n");
        OpenPrefs();
    }
    void TearDown() override {
        gAct = nullptr;
        PrefsPathsForget();
        AppManagersRestoreHooks(fSavedManagers);
        QBConfigSettingsCopy(&gQBConfigSettings, &fSavedQB);
        QBConfigSettingsDispose(&fSavedQB);
        QBConfigSettingsCopy(&gQBConfigDefaults, &fSavedDefaults);
        QBConfigSettingsDispose(&fSavedDefaults);
        gMGConfigSettings = fSavedMG;
        gFoundVIPathIndex = fSavedFound;
        gState[kAppStateResFile] = fSavedResFile;
        if (fFile != kNoRsrcFile) RCloseFile(fFile);
        char arg0[] = "quarbit", arg1[] = "-pref", arg2[] = "";
        char *argv[] = {arg0, arg1, arg2, nullptr};
        CfgInitWithAppFile(3, argv, "/nonexistent/folder/quarbit");
        DialogTest::TearDown();
    }

    void WritePrefs(const std::string &lines) { std::ofstream(fDir / "prefs") << lines; }
    void OpenPrefs() {
        std::string file = fDir / "prefs", app = fDir / "quarbit";
        char arg0[] = "quarbit", arg1[] = "-pref";
        char *argv[] = {arg0, arg1, file.data(), nullptr};
        CfgInitWithAppFile(3, argv, app.c_str());
    }
    // The keys of the preference file and their values.
    std::map<std::string, std::string> Keys() {
        std::ifstream in(fDir / "prefs");
        std::map<std::string, std::string> out;
        std::string line;
        while (std::getline(in, line)) {
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string key = line.substr(0, colon);
            const size_t dot = key.find_first_of(".*");
            if (dot != std::string::npos) key = key.substr(dot + 1);
            size_t v = colon + 1;
            while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) v++;
            std::string value = line.substr(v);
            if (value == "True") value = "1";
            if (value == "False") value = "0";
            out[key] = value;
        }
        return out;
    }

    // Runs the dialog with the helper acting once inside it.
    void Run(int32 page, std::function<void(Dlg)> act, FPath folder = nullptr) {
        gAct = std::move(act);
        gActed = 0;
        WEvent go{};
        go.what = weMouseIdle;
        go.window = reinterpret_cast<intptr_t>(fActor);
        ASSERT_EQ(WPostEvent(&go, 0, kWPostAnyLoop), mgNoErr);
        PreferencesDialog(page, folder);
        EXPECT_EQ(gActed, 1);
        EXPECT_EQ(PrefsDialogRunning(), nullptr);
        // What OK wrote is what a new start reads.
        OpenPrefs();
    }

    static inline std::vector<int32> sStatusCalls;
    ScratchDir fDir;
    RsrcFileRefnum fFile = kNoRsrcFile;
    int32 fSavedResFile = 0;
    WindHandle fActor = nullptr;
    QBConfigSettings fSavedQB{}, fSavedDefaults{};
    MGConfigSettings fSavedMG{};
    int32 fSavedFound = -1;
    AppManagers fSavedManagers{};
};

// OK without an edit touches no key but the three of the date and time
// order, which follow their defaults: a non-default one stays, and the
// settings are as they were.
TEST_F(PrefsDialog, OkWithoutEditsSavesOnlyTheDateAndTimeOrder) {
    gMGConfigSettings.hour24 = 1;
    WritePrefs("quarbit.marker: 1\nquarbit.hour24: 1\nquarbit.blinkSpeed: 700\nquarbit.dateDayFirst: 0\n");
    OpenPrefs();
    gQBConfigSettings.blinkSpeed = 700;
    const QBConfigSettings qb = gQBConfigSettings;
    const MGConfigSettings mg = gMGConfigSettings;
    for (int32 page = 0; page < kPrefsPageCount; page++) {
        Run(page, [](Dlg d) { Press(d, kPrefsItemOK); });
        EXPECT_EQ(Keys(), (std::map<std::string, std::string>{{"marker", "1"}, {"hour24", "1"}, {"blinkSpeed", "700"}}))
            << "page " << page;
    }
    EXPECT_EQ(memcmp(&mg, &gMGConfigSettings, sizeof mg), 0);
    EXPECT_EQ(gQBConfigSettings.blinkSpeed, qb.blinkSpeed);
    EXPECT_EQ(gQBConfigSettings.eSysStdNParallel, qb.eSysStdNParallel);
    EXPECT_TRUE(sStatusCalls.empty());
}

// Every setting of pages 1 to 7: a new value is written with its key, the
// default value removes the key again; the setting follows.
TEST_F(PrefsDialog, EachSettingIsWrittenAndRemovedAtItsDefault) {
    struct Case {
        int32 page, item, type;
        const char *key;
        float64 value, def;
    };
    const Case cases[] = {
        {1, 16, cfgTypeBool, "anxiousMemoryDeallocation", 1, 0},
        {1, 26, cfgTypeBool, "checkAvailDiskSpace", 0, 1},
        {1, 27, cfgTypeInt, "abortMin", 800, 500},
        {1, 29, cfgTypeInt, "warnMin", 9000, 2000},
        {2, 38, cfgTypeBool, "offscreenUpdates", 0, 1},
        {2, 35, cfgTypeBool, "returnKeyAction", 1, 0},
        {2, 36, cfgTypeBool, "useAllFKeys", 0, 1},
        {2, 37, cfgTypeBool, "useLocaleDecimalPt", 0, 1},
        {2, 40, cfgTypeBool, "sunKeyboard", 1, 0},
        {2, 41, cfgTypeInt, "blinkSpeed", 250, 1000},
        {3, 62, cfgTypeColor, "scrollbar.background", 0x123456, 0xB3B3B3},
        {3, 64, cfgTypeColor, "menu.foreground", 0x00FF00, 0x000000},
        {3, 65, cfgTypeColor, "menu.background", 0x0000FF, 0xFFFFFF},
        {3, 66, cfgTypeColor, "blinkFG", 0x112233, 0xFFFF00},
        {3, 67, cfgTypeColor, "blinkBG", 0x332211, 0xFF0000},
        {3, 68, cfgTypeBool, "moreColors", 1, 0},
        {4, 78, cfgTypeBool, "postScriptPrinting", 0, 1},
        {4, 79, cfgTypeBool, "postScriptLevel2", 0, 1},
        {4, 81, cfgTypeBool, "colorPrinting", 0, 1},
        {4, 82, cfgTypeBool, "useMargins", 1, 0},
        {4, 83, cfgTypeBool, "marginUnitInch", 0, 1},
        {4, 85, cfgTypeFloat, "marginT", 1.5, 0},
        {4, 86, cfgTypeFloat, "marginL", 0.25, 0},
        {4, 87, cfgTypeFloat, "marginR", 2, 0},
        {4, 88, cfgTypeFloat, "marginB", 3.5, 0},
        {6, 108, cfgTypeBool, "showTipStrings", 0, 1},
        {6, 111, cfgTypeBool, "hotMenus", 1, 0},
        {6, 113, cfgTypeBool, "skipNavigatorDialog", 1, 0},
        {6, 114, cfgTypeBool, "cleanupVisa", 1, 0},
        {6, 115, cfgTypeBool, "readOnlyLock", 1, 0},
        {7, 121, cfgTypeInt, "server.tcp.port", 4000, 3363},
        {7, 123, cfgTypeBool, "server.vi.callsEnabled", 0, 1},
        {7, 124, cfgTypeBool, "server.vi.propertiesEnabled", 0, 1},
        {7, 125, cfgTypeBool, "server.app.propertiesEnabled", 0, 1},
        {8, 133, cfgTypeBool, "server.tcp.paranoid", 0, 1},
    };
    auto set = [](Dlg d, const Case &c, float64 v) {
        if (c.item == 27) SetBool(d, 28, false);
        if (c.item == 29) SetBool(d, 30, false);
        if (c.item == 41) SetBool(d, 42, false);
        if (c.type == cfgTypeColor) SetBool(d, 59, false), Press(d, 59);
        if (c.type == cfgTypeBool) {
            SetBool(d, c.item, v != 0);
        } else if (c.type == cfgTypeFloat) {
            const float32 f = float32(v);
            DlgSetCtrlVal(d, c.item, 9, &f);
        } else {
            SetInt(d, c.item, int32(v));
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        Run(c.page, [&](Dlg d) {
            set(d, c, c.value);
            Press(d, kPrefsItemOK);
        });
        uint8 key[256];
        CToPStr(c.key, key);
        if (c.type == cfgTypeFloat) {
            float32 f = -1;
            EXPECT_EQ(CfgGetDefault(c.type, key, &f), mgNoErr);
            EXPECT_EQ(f, float32(c.value));
        } else {
            int32 v = -1;
            EXPECT_EQ(CfgGetDefault(c.type, key, &v), mgNoErr);
            EXPECT_EQ(v, int32(c.value));
        }
        Run(c.page, [&](Dlg d) {
            set(d, c, c.def);
            Press(d, kPrefsItemOK);
        });
        EXPECT_EQ(Keys().count(c.key), 0u);
    }
    EXPECT_EQ(gQBConfigSettings.blinkSpeed, 1000);
    EXPECT_EQ(gMGConfigSettings.marginB, 0.0f);
}

// "Use default" beside a number shows the default and takes it on OK; a
// negative number becomes 0.
TEST_F(PrefsDialog, UseDefaultPairsAndNegativeNumbers) {
    gQBConfigSettings.abortMin = 800;
    gQBConfigSettings.warnMin = 3000;
    gQBConfigSettings.blinkSpeed = 300;
    WritePrefs("quarbit.abortMin: 800\nquarbit.warnMin: 3000\nquarbit.blinkSpeed: 300\n");
    OpenPrefs();
    Run(1, [](Dlg d) {
        EXPECT_FALSE(BoolOf(d, 28));
        EXPECT_EQ(IntOf(d, 27), 800);
        SetBool(d, 28, true);
        Press(d, 28);
        EXPECT_EQ(IntOf(d, 27), 500);
        SetBool(d, 28, false);
        Press(d, 28);
        EXPECT_EQ(IntOf(d, 27), 800) << "the value at opening comes back";
        SetBool(d, 28, true);
        Press(d, 28);
        SetInt(d, 29, -5);
        Press(d, 29);
        EXPECT_EQ(IntOf(d, 29), 0);
        Page(d, 2);
        SetInt(d, 41, -1);
        Press(d, 41);
        EXPECT_EQ(IntOf(d, 41), 0);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(gQBConfigSettings.abortMin, 500);
    EXPECT_EQ(gQBConfigSettings.warnMin, 0);
    EXPECT_EQ(gQBConfigSettings.blinkSpeed, 0);
    const auto keys = Keys();
    EXPECT_EQ(keys.count("abortMin"), 0u);
    EXPECT_EQ(keys.at("warnMin"), "0");
    EXPECT_EQ(keys.at("blinkSpeed"), "0");
}

// "Use default colors" on removes every colour key; off, each box shows the
// colour of the opening again.
TEST_F(PrefsDialog, DefaultColorsOnAndOff) {
    gMGConfigSettings.menuForeground = 0x102030;
    gQBConfigSettings.blinkBG = 0x00FF00;
    WritePrefs("quarbit.menu.foreground: #102030\nquarbit.blinkBG: #00FF00\n");
    OpenPrefs();
    Run(3, [](Dlg d) {
        EXPECT_FALSE(BoolOf(d, 59));
        EXPECT_EQ(IntOf(d, 64), 0x102030);
        SetBool(d, 59, true);
        Press(d, 59);
        EXPECT_EQ(IntOf(d, 64), 0x000000);
        EXPECT_EQ(IntOf(d, 67), 0xFF0000);
        SetBool(d, 59, false);
        Press(d, 59);
        EXPECT_EQ(IntOf(d, 64), 0x102030);
        SetBool(d, 59, true);
        Press(d, 59);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(gMGConfigSettings.menuForeground, 0x000000);
    EXPECT_EQ(gQBConfigSettings.blinkBG, 0xFF0000);
    EXPECT_EQ(Keys().count("menu.foreground"), 0u);
    EXPECT_EQ(Keys().count("blinkBG"), 0u);
    Run(3, [](Dlg d) {
        EXPECT_TRUE(BoolOf(d, 59)) << "all colours at their defaults";
        Press(d, kPrefsItemCancel);
    });
}

// The printing radios and the margins' enabling follow the hits.
TEST_F(PrefsDialog, PrintingRadiosAndMargins) {
    Run(4, [](Dlg d) {
        EXPECT_TRUE(BoolOf(d, 78));
        EXPECT_FALSE(BoolOf(d, 76));
        EXPECT_TRUE(BoolOf(d, 83)) << "inches";
        EXPECT_FALSE(BoolOf(d, 84));
        Press(d, 76);
        EXPECT_TRUE(BoolOf(d, 76));
        EXPECT_FALSE(BoolOf(d, 78));
        EXPECT_FALSE(BoolOf(d, 79)) << "level 2 goes off with PostScript";
        Press(d, 84);
        EXPECT_FALSE(BoolOf(d, 83));
        EXPECT_TRUE(BoolOf(d, 84));
        SetBool(d, 82, true);
        Press(d, 82);
        const float32 top = 0.5f;
        DlgSetCtrlVal(d, 85, 9, &top);
        Press(d, kPrefsItemOK);
    });
    const MGConfigSettings &m = gMGConfigSettings;
    EXPECT_EQ(m.postScriptPrinting, 0);
    EXPECT_EQ(m.postScriptLevel2, 0);
    EXPECT_EQ(m.marginUnitInch, 0);
    EXPECT_EQ(m.useMargins, 1);
    EXPECT_EQ(m.marginT, 0.5f);
}

// The separators take punctuation only; Enter in a separator is OK; the
// radios give the three booleans.
TEST_F(PrefsDialog, TimeAndDateSeparatorsAndOrder) {
    Run(5, [](Dlg d) {
        EXPECT_EQ(TextOf(d, 102), "/");
        EXPECT_EQ(TextOf(d, 105), ":");
        EXPECT_TRUE(BoolOf(d, 99));
        EXPECT_TRUE(BoolOf(d, 103));
        EXPECT_EQ(Key(d, 102, vkAscii, 'x'), 1) << "a letter is swallowed";
        EXPECT_EQ(TextOf(d, 102), "/");
        EXPECT_EQ(Key(d, 102, vkAscii, ';'), 1);
        EXPECT_EQ(TextOf(d, 102), ";");
        EXPECT_EQ(Key(d, 102, 40, 0), 0) << "the editing keys pass to the text";
        EXPECT_EQ(Key(d, 105, vkAscii, '.'), 1);
        Press(d, 101);
        EXPECT_FALSE(BoolOf(d, 99));
        EXPECT_TRUE(BoolOf(d, 101));
        Press(d, 104);
        EXPECT_FALSE(BoolOf(d, 103));
        EXPECT_EQ(Key(d, 105, vkEnter, 0), 1) << "Enter is OK";
    });
    const MGConfigSettings &m = gMGConfigSettings;
    EXPECT_EQ(m.dateSeparator, ';');
    EXPECT_EQ(m.timeSeparator, '.');
    EXPECT_EQ(m.yearFirst, 1);
    EXPECT_EQ(m.dateDayFirst, 0);
    EXPECT_EQ(m.hour24, 1);
    const auto keys = Keys();
    EXPECT_EQ(keys.at("dateSeparator"), "59");
    EXPECT_EQ(keys.at("timeSeparator"), "46");
    EXPECT_EQ(keys.at("yearFirst"), "1");
    EXPECT_EQ(keys.at("hour24"), "1");
    EXPECT_EQ(keys.count("dateDayFirst"), 0u);
}

// The TCP list: add, a deny entry that does not parse, swap by double
// click, the only entry removed; the lists saved in order with their signs,
// judged by the VI server's own parser.
TEST_F(PrefsDialog, AccessListsEditedAndSaved) {
    Run(8, [](Dlg d) {
        EXPECT_EQ(Rows(d, 127), (std::vector<std::pair<std::string, int32>>{{"", kAccessGlyphBadAllow}}))
            << "an empty list gets one empty allow row";
        EXPECT_EQ(DlgGetKbdFocus(d), 128);
        EXPECT_EQ(DlgGetHotKey(d, 0, nullptr), 131);
        SetText(d, 128, "10.0.0.*");
        Press(d, 128);
        Press(d, 131);  // Add
        SetText(d, 128, "bad host!");
        Press(d, 128);
        Press(d, 130);  // Deny Access
        Press(d, 131);
        SetText(d, 128, "*.example.com");
        Press(d, 128);
        EXPECT_EQ(Rows(d, 127), (std::vector<std::pair<std::string, int32>>{{"10.0.0.*", kAccessGlyphAllow},
                                                                           {"bad host!", kAccessGlyphBadDeny},
                                                                           {"*.example.com", kAccessGlyphDeny}}));
        DlgSetSelectedListItem(d, 127, 0, 1);
        Press(d, 127, kDlgReplyDoubleClick);
        EXPECT_EQ(Rows(d, 127)[0].second, kAccessGlyphDeny) << "a double click swaps the sign";
        Page(d, 9);
        EXPECT_EQ(Rows(d, 135), (std::vector<std::pair<std::string, int32>>{{"*", kAccessGlyphAllow}}));
        EXPECT_EQ(DlgGetHotKey(d, 0, nullptr), 139);
        Press(d, 140);  // Remove the only entry
        EXPECT_EQ(Rows(d, 135), (std::vector<std::pair<std::string, int32>>{{"", kAccessGlyphBadAllow}}));
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(ListOf(gQBConfigSettings.tcpAccess),
              (std::vector<std::string>{"-10.0.0.*", "-bad host!", "-*.example.com"}));
    EXPECT_TRUE(ListOf(gQBConfigSettings.viAccess).empty());
    const auto keys = Keys();
    EXPECT_NE(keys.at("server.tcp.access").find("-bad host!"), std::string::npos);
    ASSERT_EQ(keys.count("server.vi.access"), 1u) << "an empty list differs from the default";
    // With strict checking a deny entry that does not parse refuses a
    // client no later entry allows.
    ASSERT_EQ(QBSSpecifyTcpAccess(gQBConfigSettings.tcpAccess), mgNoErr);
    gQBConfigSettings.tcpEnabled = 1;
    EXPECT_FALSE(QBSTcpAccessAllowed(0x7F000001, true));
    gQBConfigSettings.tcpEnabled = 0;
    QBSSpecifyTcpAccess(nullptr);
}

// A stored pattern of the longest length keeps its whole text; the text
// field takes no more than fits one entry with its sign.
TEST_F(PrefsDialog, LongAccessPatternsAreNeverCut) {
    const std::string longest(254, 'a');
    CPStrHandle list = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    uint8 entry[256];
    CToPStr(("-" + longest).c_str(), entry);
    ASSERT_EQ(CPStrInsert(list, entry, 0), mgNoErr);
    AZDisposeHandle(reinterpret_cast<UHandle>(gQBConfigSettings.tcpAccess));
    gQBConfigSettings.tcpAccess = list;
    Run(8, [&](Dlg d) {
        ASSERT_EQ(Rows(d, 127).size(), 1u);
        EXPECT_EQ(Rows(d, 127)[0].first, longest);
        Press(d, 131);
        SetText(d, 128, std::string(255, 'b'));
        Press(d, 128);
        EXPECT_EQ(TextOf(d, 128).size(), 254u);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(ListOf(gQBConfigSettings.tcpAccess),
              (std::vector<std::string>{"-" + longest, "-" + std::string(254, 'b')}));
}

// Reopening with -1 shows the page left last; Cancel changes nothing.
TEST_F(PrefsDialog, ReopenOnLastPageAndCancel) {
    Run(8, [](Dlg d) {
        SetInt(d, 121, 1);
        Press(d, kPrefsItemCancel);
    });
    Run(-1, [](Dlg d) {
        EXPECT_EQ(PrefsShownPage(), 8);
        EXPECT_EQ(IntOf(d, kPrefsItemPageRing), 8);
        EXPECT_EQ(DlgGetKbdFocus(d), 128);
        EXPECT_EQ(DlgGetHotKey(d, 0, nullptr), 131);
        Page(d, 7);
        SetBool(d, 120, true);
        SetInt(d, 121, 9999);
        Page(d, 2);
        SetInt(d, 41, 5);
        Press(d, kPrefsItemCancel);
    });
    EXPECT_EQ(gQBConfigSettings.tcpPort, 3363);
    EXPECT_EQ(gQBConfigSettings.blinkSpeed, 1000);
    EXPECT_EQ(Keys(), (std::map<std::string, std::string>{{"marker", "1"}}));
    Run(-1, [](Dlg d) {
        EXPECT_EQ(PrefsShownPage(), 2);
        Press(d, kPrefsItemCancel);
    });
    EXPECT_TRUE(sStatusCalls.empty());
}

// Turning "TCP/IP" on or off calls the server's status member; each page
// shows its own items only.
TEST_F(PrefsDialog, ServerToggleAndPagesShowOnlyTheirItems) {
    Run(7, [](Dlg d) {
        for (int32 page = 0; page < kPrefsPageCount; page++) {
            Page(d, page);
            int32 shown = 0;
            for (int32 item = 4; item <= kPrefsItemCount; item++) shown += Shown(d, item);
            const std::vector<int32> perPage = {11, 8, 8, 8, 12, 8, 6, 8, 8, 7};
            EXPECT_EQ(shown, perPage[size_t(page)]) << "page " << page;
            EXPECT_TRUE(Shown(d, 1) && Shown(d, 2) && Shown(d, 3));
        }
        EXPECT_FALSE(Shown(d, 32)) << "hidden whenever its page shows";
        Page(d, 7);
        SetBool(d, 120, true);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(sStatusCalls, std::vector<int32>{1});
    EXPECT_EQ(Keys().at("server.tcp.enabled"), "1");
    Run(7, [](Dlg d) {
        SetBool(d, 120, false);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(sStatusCalls, (std::vector<int32>{1, 0}));
    EXPECT_EQ(Keys().count("server.tcp.enabled"), 0u);
}

// Memory running out for the working values: no dialog, settings and file
// untouched.
TEST_F(PrefsDialog, NoMemoryForTheWorkingValuesOpensNothing) {
    MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, 1);
    PreferencesDialog(1, nullptr);
    const bool injected = MMInjectedAllocFailureHappened();
    MMInjectAllocFailure(0, 0);
    EXPECT_TRUE(injected);
    EXPECT_EQ(PrefsDialogRunning(), nullptr);
    EXPECT_EQ(Keys(), (std::map<std::string, std::string>{{"marker", "1"}}));
    EXPECT_EQ(ListOf(gQBConfigSettings.viAccess), std::vector<std::string>{"+*"});
    MMClearMemFullInfo();
}

// The registrations: the Preferences command and the loader reach the
// dialog through the loader's shell service.
TEST_F(PrefsDialog, RegisteredAsTheLoadersService) {
    const LoaderShellServices saved = gLoaderShellServices;
    ShellInstallPreferences();
    EXPECT_EQ(gLoaderShellServices.preferencesDialog, &PreferencesDialog);
    LoaderShellRestoreHooks(saved);
}

}  // namespace
