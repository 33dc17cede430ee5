// The Preferences dialog's tests' fixture: the dialog from the program's
// resource file over a preference file in a folder of the test's own, the
// folders and access lists as start-up makes them, and a helper window that
// acts inside the dialog's modal loop. Used by the tests of the dialog and
// of its Paths page.
#pragma once

#include "tests/shell/dialogtest.h"

#include <filesystem>
#include <system_error>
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
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/appsettings.h"
#include "shell/dialog_internal.h"
#include "shell/dialogitems.h"
#include "shell/prefsdlg.h"
#include "shell/prefsdlg_internal.h"
#include "tests/exec/virecordtest.h"
#include "tests/platform/allocfail.h"


namespace prefstest {

using namespace dialogtest;


// What the test does inside the dialog. Run sets it and TearDown clears it; while it is empty,
// Acting still counts its call but leaves the dialog alone.
inline std::function<void(Dlg)> gAct;
inline int32 gActed = 0;

// The procedure of the helper window. Without a modal dialog it returns before counting, so gActed
// grows only for calls that found one. The count is raised before gAct runs, so an action that
// returns early on a failed assertion still counts.
inline int32 Acting(WEvent *, intptr_t) {
    Dlg d = DlgCurrentModal();
    if (!d) return 1;
    gActed++;
    if (gAct) gAct(d);
    return 1;
}

// An item hit as the dialog manager reports it (extra: more reply bits).
inline void Press(Dlg d, int32 item, int32 extra = 0) {
    WEvent e{};
    e.window = reinterpret_cast<intptr_t>(DlgWindow(d));
    e.what = kDlgEvDoit;
    e.where = item;
    e.global = kDlgReplyValueChanged | extra;
    WSendEvent(&e);
}

// A key typed into a text item, through the item callback as the dialog
// manager hands it over. Returns the callback's verdict.
inline int32 Key(Dlg d, int32 item, int16 vkey, int32 ch) {
    // Two events are nested: the inner one holds the keystroke, and the outer one names the item
    // and carries the inner one's address in ch. Both live on this stack frame, so the key is
    // valid only during the callback.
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

inline bool BoolOf(Dlg d, int32 item) {
    uint8 v = 0;
    DlgGetCtrlVal(d, item, kDlgValBoolean, &v);
    return v != 0;
}
inline void SetBool(Dlg d, int32 item, bool on) {
    // The value is passed by address as a single byte, the same width BoolOf reads back.
    const uint8 v = on;
    DlgSetCtrlVal(d, item, kDlgValBoolean, &v);
}
inline int32 IntOf(Dlg d, int32 item) {
    int32 v = 0;
    DlgGetCtrlVal(d, item, kDlgValInt32, &v);
    return v;
}
inline void SetInt(Dlg d, int32 item, int32 v) { DlgSetCtrlVal(d, item, kDlgValInt32, &v); }
inline std::string TextOf(Dlg d, int32 item) {
    // One length byte and up to 255 characters fill the buffer. Zeroed first, it reads as an empty
    // string if nothing is written to it.
    uint8 t[256] = {0};
    DlgGetCtrlVal(d, item, kDlgValPStr, t);
    return std::string(reinterpret_cast<const char *>(t + 1), t[0]);
}
inline void SetText(Dlg d, int32 item, const std::string &s) {
    // The length has to fit in the first byte, so s may hold at most 255 bytes.
    uint8 t[256];
    t[0] = uint8(s.size());
    memcpy(t + 1, s.data(), s.size());
    DlgSetCtrlVal(d, item, kDlgValPStr, t);
}
// The ring gets its new value before the hit is reported, so whatever answers the hit finds the
// new page in the item.
inline void Page(Dlg d, int32 page) {
    SetInt(d, kPrefsItemPageRing, page);
    Press(d, kPrefsItemPageRing);
}
inline bool Shown(Dlg d, int32 item) { return !ObjHidden(d, DlgItemDDO(d, item)); }

// Pairs each row's text with its glyph. A row without a text handle gives an empty string instead
// of being skipped, so an index in the result is the row's number in the list.
inline std::vector<std::pair<std::string, int32>> Rows(Dlg d, int32 list) {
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

// Copies the packed Pascal strings out, taking each length from its first byte; a null list gives
// an empty result.
inline std::vector<std::string> ListOf(CPStrHandle h) {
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
        // A writable array, because mkdtemp replaces the six X characters in place; the path is
        // taken only afterwards.
        char tmpl[] = "/tmp/qbprefsXXXXXX";
        EXPECT_NE(mkdtemp(tmpl), nullptr);
        path = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(path, ec);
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
        // From here the program's resource file is the one just opened; TearDown puts the old
        // number back before closing it.
        gState[kAppStateResFile] = int32(fFile);
        fActor = WCreate(kWStyleEventHandler, nullptr, Acting, nullptr, 0, 0, 0);
        ASSERT_NE(fActor, nullptr);
        // Both sets of settings are saved before the lists and folders below are replaced.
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
        // Paired with names by index ("lib" goes to libDir, "menus" to menusDir), so the two
        // arrays must keep the same order.
        FPath QBConfigSettings::*slots[4] = {&QBConfigSettings::libDir, &QBConfigSettings::tmpDir,
                                             &QBConfigSettings::defaultDir, &QBConfigSettings::menusDir};
        for (int i = 0; i < 4; i++) {
            mkdir((fDir / names[i]).c_str(), 0700);
            // The settings and the defaults each get a path built by a call of its own, so neither
            // shares a path that the other disposes of.
            for (QBConfigSettings *s : {&gQBConfigSettings, &gQBConfigDefaults}) {
                if (s->*slots[i]) FDisposePath(s->*slots[i]);
                // Cleared so that no disposed path stays in the slot if the conversion below
                // fails; TearDown runs even then.
                s->*slots[i] = nullptr;
                const std::string text = fDir / names[i];
                ASSERT_EQ(FTextToPath(text.data(), int32(text.size()), &(s->*slots[i])), mgNoErr);
            }
        }
        fSavedFound = gFoundVIPathIndex;
        fSavedManagers = gAppManagers;
        AppManagers record{};
        // A plain function pointer is needed, so the lambda captures nothing and records its calls
        // in a static member.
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
        // The action may refer to locals of the test body, which has already ended.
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
        // Initialises the configuration again without naming the test's preference file, whose
        // folder is removed when fDir is destroyed after TearDown.
        char arg0[] = "quarbit", arg1[] = "-pref", arg2[] = "";
        char *argv[] = {arg0, arg1, arg2, nullptr};
        CfgInitWithAppFile(3, argv, "/nonexistent/folder/quarbit");
        DialogTest::TearDown();
    }

    // The temporary stream closes at the end of the statement, so the file is complete when
    // OpenPrefs reads it. Earlier contents are replaced.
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
            // For "quarbit.marker: 1" the part before the colon is "quarbit.marker"; cutting
            // through the first dot or star leaves "marker", with the value "1". Lines without a
            // colon are skipped, and a repeated key keeps its last value.
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string key = line.substr(0, colon);
            const size_t dot = key.find_first_of(".*");
            if (dot != std::string::npos) key = key.substr(dot + 1);
            size_t v = colon + 1;
            while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) v++;
            std::string value = line.substr(v);
            // Both spellings of a boolean compare alike in the tests.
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
        // Posted before the dialog opens, because PreferencesDialog returns only when the dialog
        // is done; the event waits until the modal loop serves it. It is posted once, so act has a
        // single turn.
        ASSERT_EQ(WPostEvent(&go, 0, kWPostAnyLoop), mgNoErr);
        PreferencesDialog(page, folder);
        EXPECT_EQ(gActed, 1);
        EXPECT_EQ(PrefsDialogRunning(), nullptr);
        // What OK wrote is what a new start reads.
        OpenPrefs();
    }

    // Shared by all tests of the fixture, so SetUp empties it.
    static inline std::vector<int32> sStatusCalls;
    ScratchDir fDir;
    // Keeps this value if the file could not be opened, which tells TearDown there is nothing to
    // close.
    RsrcFileRefnum fFile = kNoRsrcFile;
    int32 fSavedResFile = 0;
    WindHandle fActor = nullptr;
    QBConfigSettings fSavedQB{}, fSavedDefaults{};
    MGConfigSettings fSavedMG{};
    int32 fSavedFound = -1;
    AppManagers fSavedManagers{};
};

}  // namespace prefstest
