// Tests of the shell stand-ins that loads ask for: the single progress
// procedure, the alerts and dialogs with and without scripts, the VI search
// path and its "<foundvi>" entry, the special folders and the "control.lib"
// folder, and the load texts of the application resource file.
#include "tests/exec/exectest.h"
#include "tests/loader/loadtest.h"
#include "tests/vilib/vilibtest.h"

#include "exec/exechooks.h"
#include "exec/loadshell.h"
#include "loader/vifind.h"

// Calls the load shell's entry points with no user present and checks their answers, the panel
// calls recorded along the way and the globals they leave behind. A test either relies on the
// default answers or fills gLoadShellScript and the engine hooks with lambdas that reply in place
// of a user. The progress procedure, script, search path, special folders and hooks are global, so
// each test puts back what it changed before it ends. The last test also opens the resource file
// and keeps it open until the engine has fetched a prompt from it.
QB_PLATFORM_TESTS(complete);

namespace {

// Reads the list back through its accessors in index order, so one comparison checks content,
// order and length together.
std::vector<std::string> SearchPathTexts() {
    std::vector<std::string> out;
    for (int32 i = 0; i < VISearchPathCount(); i++) out.push_back(PathText(VISearchPathAt(i)));
    return out;
}

// One recorded progress call. The name and path are copied as text, with null turned into an empty
// string, while record stays a raw pointer because only its identity is compared.
struct ProgressSeen {
    int32 what;
    std::string name, path;
    uint32 kind;
    void *record;
};
std::vector<ProgressSeen> gSeen;

int32 RecordingProgress(int32 what, ConstPStr name, FPath path, uint32 kind, void *record) {
    gSeen.push_back({what, name ? PStrText(name) : "", path ? PathText(path) : "", kind, record});
    // The answer varies with what, so a caller that gets 40 + kProgressSearching shows both that
    // the procedure ran and that its result was passed back unchanged.
    return 40 + what;
}

TEST(LoadShell, OneProgressProcedureAtATime) {
    gSeen.clear();
    PanelClearCalls();
    // With no procedure installed, both calls answer 1.
    EXPECT_EQ(LoadProgress(nullptr, nullptr, 0), 1);
    EXPECT_EQ(SearchProgress(nullptr, nullptr, 0), 1);
    int record = 0, other = 0;
    ASSERT_TRUE(InstallProgressProc(RecordingProgress, &record));
    // A second install is refused and must leave the first in place; the checks on &record below
    // would fail if &other had replaced it.
    EXPECT_FALSE(InstallProgressProc(RecordingProgress, &other));
    PathGuard path("/a/b");
    EXPECT_EQ(LoadProgress(P(PStrOf("X.vi")), path, FourCC("QBIN")), 40 + kProgressLoading);
    EXPECT_EQ(SearchProgress(nullptr, path, FourCC("QBSB")), 40 + kProgressSearching);
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].name, "X.vi");
    EXPECT_EQ(gSeen[0].kind, FourCC("QBIN"));
    EXPECT_EQ(gSeen[1].path, "/a/b");
    EXPECT_EQ(gSeen[1].record, &record);
    // Release hands back the record given at install. A second release finds nothing and returns
    // null, after which progress calls answer 1 again.
    EXPECT_EQ(ReleaseProgressProc(), &record);
    EXPECT_EQ(ReleaseProgressProc(), nullptr);
    EXPECT_EQ(SearchProgress(nullptr, nullptr, 0), 1);
    // Calls count whether or not a procedure is installed: three searches (before, during and
    // after the install) and two loads (before and during).
    EXPECT_EQ(PanelCallCount("SearchProgress"), 3);
    EXPECT_EQ(PanelCallCount("LoadProgress"), 2);
}

TEST(LoadShell, AlertsAndDialogsAnswerAsScriptedOrByDefault) {
    gLoadShellScript = {};
    PanelClearCalls();
    // A Pascal string: the octal escape is the length byte, 5 for "Hello".
    const uint8 msg[] = "\005Hello";
    // Without a script the default button is the answer: default 1 gives true, default 2 gives
    // false, and the three-button alert returns its default number, 3.
    EXPECT_TRUE(TwoButtonAlert(kAlertPStr, msg, nullptr, nullptr, 1, kAlertCentre, kAlertCentre));
    EXPECT_FALSE(TwoButtonAlert(kAlertPStr, msg, nullptr, nullptr, 2, kAlertCentre, kAlertCentre));
    EXPECT_EQ(ThreeButtonAlert(kAlertPStr, msg, nullptr, nullptr, nullptr, 3, 0, 0), 3);
    PathGuard path(FNotAPath(nullptr));
    EXPECT_EQ(FileDialog(0, 0, msg, path, nullptr, nullptr, 329, 0, nullptr, nullptr, 128), kFileDialogCancelled);
    OneButtonAlert(kAlertPStr, msg, nullptr, 0, 0);
    PreferencesDialog(0, path);
    for (const char *name : {"TwoButtonAlert", "ThreeButtonAlert", "FileDialog", "OneButtonAlert", "PreferencesDialog"})
        EXPECT_GE(PanelCallCount(name), 1) << name;

    // Static storage lets the lambda below write to it without a capture.
    static std::string sText;
    gLoadShellScript.oneButtonAlert = [](ConstPStr m) { sText = PStrText(m); };
    gLoadShellScript.threeButtonAlert = [](ConstPStr, int32) { return int32(9); };
    OneButtonAlert(kAlertPStr, msg, nullptr, 0, 0);
    EXPECT_EQ(sText, "Hello");
    // An answer outside 1..3 is taken for the default button.
    EXPECT_EQ(ThreeButtonAlert(kAlertPStr, msg, nullptr, nullptr, nullptr, 2, 0, 0), 2);
    // Left in place, these lambdas would go on answering the alerts of later tests.
    gLoadShellScript = {};
}

TEST(LoadShell, TheSearchPathAndItsFoundVIEntry) {
    ASSERT_EQ(ResetVISearchPath(), mgNoErr);
    EXPECT_EQ(SearchPathTexts(),
              (std::vector<std::string>{"/<topvi>/*", "/<foundvi>", "/<vilib>/*", "/<userlib>/*", "/<instrlib>/*"}));
    EXPECT_EQ(gFoundVIPathIndex, 1);
    EXPECT_FALSE(gFoundVIStar);
    // Five entries make 0 to 4 the valid indexes; one step past either end gives null.
    EXPECT_EQ(VISearchPathAt(5), nullptr);
    EXPECT_EQ(VISearchPathAt(-1), nullptr);

    const struct {
        std::vector<std::string> entries;
        int32 index;
        bool star;
    } cases[] = {
        {{"/x", "/<foundvi>/*"}, 1, true},
        {{"/<FOUNDVI>"}, -1, false},
        {{"/x/<foundvi>", "/y"}, -1, false},
        {{}, -1, false},
    };
    // The first case leaves index 1 and the star set, so the later ones also prove that a new list
    // clears both.
    for (const auto &c : cases) {
        std::vector<FPath> paths;
        for (const std::string &e : c.entries) {
            FPath p = nullptr;
            ASSERT_EQ(FTextToPath(e.data(), int32(e.size()), &p), mgNoErr);
            paths.push_back(p);
        }
        ASSERT_EQ(SetVISearchPath(paths.data(), int32(paths.size())), mgNoErr);
        // The list keeps copies.
        for (FPath p : paths) FDisposePath(p);
        // Compared only after the originals are disposed of, so a list that had kept the caller's
        // pointers would be caught here.
        EXPECT_EQ(SearchPathTexts(), c.entries);
        EXPECT_EQ(gFoundVIPathIndex, c.index);
        EXPECT_EQ(gFoundVIStar, c.star);
    }
    ASSERT_EQ(ResetVISearchPath(), mgNoErr);
}

TEST(LoadShell, SpecialFoldersAndControlLib) {
    // The octal length bytes count the angle brackets: 5, 9 and 7 characters.
    const uint8 kLib[] = "\005<lib>", kCtrlLib[] = "\011<ctrllib>", kTopVI[] = "\007<topvi>";
    PathGuard out(FEmptyPath(nullptr));
    EXPECT_EQ(FCtrlLibDir(out), mgErrFileNotFound);
    PathGuard lib("/opt/qb"), ctl("/elsewhere/ctl");
    ASSERT_EQ(SetSpecialFolder(kLib, lib), mgNoErr);
    // With only "<lib>" set, the folder is derived by appending "control.lib" to it.
    ASSERT_EQ(FCtrlLibDir(out), mgNoErr);
    EXPECT_EQ(PathText(out), "/opt/qb/control.lib");
    // An explicit "<ctrllib>" wins over "<lib>" and is used as it stands, with nothing appended.
    ASSERT_EQ(SetSpecialFolder(kCtrlLib, ctl), mgNoErr);
    ASSERT_EQ(FCtrlLibDir(out), mgNoErr);
    EXPECT_EQ(PathText(out), "/elsewhere/ctl");
    // Null removes an entry. Both must go before the lookup fails again, since "<lib>" alone would
    // still give an answer.
    ASSERT_EQ(SetSpecialFolder(kCtrlLib, nullptr), mgNoErr);
    ASSERT_EQ(SetSpecialFolder(kLib, nullptr), mgNoErr);
    EXPECT_EQ(FCtrlLibDir(out), mgErrFileNotFound);

    // "<topvi>" is the top-level VI's folder, kept as a copy.
    {
        // The guard's scope closes before the path is read back, so the check can't be met by the
        // caller's own path.
        PathGuard top("/top");
        ASSERT_EQ(SetSpecialFolder(kTopVI, top), mgNoErr);
    }
    EXPECT_EQ(PathText(gTopLevelVIPath), "/top");
    ASSERT_EQ(SetSpecialFolder(kTopVI, nullptr), mgNoErr);
    EXPECT_EQ(gTopLevelVIPath, nullptr);

    const uint8 kEmpty[] = "";
    // A name of 32 characters is refused with mgErrArg, just like a null name.
    std::string longName = PStrOf(std::string(32, 'x'));
    EXPECT_EQ(SetSpecialFolder(nullptr, lib), mgErrArg);
    EXPECT_EQ(SetSpecialFolder(kEmpty, lib), mgErrArg);
    EXPECT_EQ(SetSpecialFolder(P(longName), lib), mgErrArg);
}

// ---- The load texts of the application resource file ----

RsrcFileRefnum gAppFile = kNoRsrcFile;

TEST(LoadTexts, AreInTheApplicationResourceFile) {
    PathGuard file(std::string(QB_APP_RESOURCE_FILE));
    ASSERT_EQ(ROpenFile(file, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
    const struct {
        int32 id, item;
        std::string text;
    } cases[] = {
        {kWrongFileKindID, 1, "The file %p is not a VI.\nSelect another?"},
        {kWrongFileKindID, 4, "The selected file was not of type %4c.\nSelect another?"},
        {kFilePromptsID, 3, "Choose a code resource file:"},
        {kFilePromptsID, 9, "Please find the file of type %4c named \"%p\""},
        {kFilePromptsID, 20, "Please find the Type Definition named \"%p\""},
        {kFilePromptsID, 26, "Choose a directory or VI library:"},
        {kFilePromptsID, 27, "Select a library:"},
        {kFilePromptsID, 1, ""},
        {kLoadMessagesID, 1, "Do you wish to add the directory \"%p\" to your search path?"},
        {kLoadMessagesID, 3, "Some subVIs or controls have not been loaded yet. Do you want to open %p without them?"},
        {kLoadMessagesID, 6, "Continue Loading"},
        {kLoadMessagesID, 10, "Ignore Library"},
        {kLoadMessagesID, 11, "%ld Loaded"},
        {kLoadAlertsID, 4,
         "The \"%p\" CIN was built with a newer version of the external-code tools and could not be loaded."},
        {kLoadAlertsID, 8, "Could not get resource named \"%p\"."},
        {kLoadAlertsID, 9, "Could not get resource named \"%p\" from \"%p\"."},
        {kLoadAlertsID, 10, "Top level VI(s) could not be opened."},
        {kLoadAlertsID, 11, "This is the application template and cannot be run alone."},
        {kLoadAlertsID, 12, "Cannot load a Subroutine as a CIN."},
    };
    for (const auto &c : cases) {
        // Room for the longest Pascal string: a length byte and 255 characters.
        uint8 text[256];
        EXPECT_EQ(RGetIndString(gAppFile, text, c.id, c.item), mgNoErr) << c.id << " " << c.item;
        EXPECT_EQ(PStrText(text), c.text) << c.id << " " << c.item;
    }
    // The lists end with their last named item.
    uint8 text[256];
    // Each number is one past the last item checked above, such as 28 after item 27 of the file
    // prompts, so an item added to a list fails here until this table is updated.
    for (auto [id, after] : {std::pair{kWrongFileKindID, 5}, {kFilePromptsID, 28}, {kLoadMessagesID, 12},
                             {kLoadAlertsID, 13}})
        EXPECT_EQ(RGetIndString(gAppFile, text, id, after), mgErrRsrcNotFound) << id;

    // The prompts shown come from the file and match the built-in texts.
    EngineHooks hooks{};
    // The lambda captures nothing and reads gAppFile at namespace scope, which is how the engine
    // gets the file opened above.
    hooks.appResFile = [] { return uint32(gAppFile); };
    EngineHooks saved = EngineSetHooks(hooks);
    static std::string sPrompt;
    gLoadShellScript = {};
    gLoadShellScript.fileDialog = [](ConstPStr prompt, FPath, PStr, int32, int32) -> MgErr {
        sPrompt = PStrText(prompt);
        return kFileDialogCancelled;
    };
    PathGuard path(FNotAPath(nullptr));
    // The scripted cancel comes back as kLoadIgnore. The prompt is item 9 of the file prompts,
    // with %4c filled by QBSB and %p by c.lsb.
    EXPECT_EQ(GetVerifiedVIFile(path, FourCC("QBSB"), P(PStrOf("c.lsb"))), kLoadIgnore);
    EXPECT_EQ(sPrompt, "Please find the file of type QBSB named \"c.lsb\"");
    gLoadShellScript = {};
    // The hooks are restored before the file closes, so the engine is never handed a closed
    // refnum.
    EngineRestoreHooks(saved);
    EXPECT_EQ(RCloseFile(gAppFile), mgNoErr);
    gAppFile = kNoRsrcFile;
}

}  // namespace
