// Tests of what loading asks of the shell: the single progress procedure
// and the default dialog's, the defaults of the alerts and dialogs and the
// routines of the run-time table that reach the registered ones, and the
// load texts of the application resource file.
#include "tests/exec/exectest.h"
#include "tests/loader/loadshelltest.h"
#include "tests/loader/loadtest.h"
#include "tests/vilib/vilibtest.h"

#include "exec/exechooks.h"
#include "loader/loadhooks.h"
#include "loader/loadprogress.h"
#include "loader/vifind.h"

QB_PLATFORM_TESTS(complete);

namespace {

struct ProgressSeen {
    int32 what;
    std::string name, path;
    uint32 kind;
    void *record;
};
std::vector<ProgressSeen> gSeen;

int32 RecordingProgress(int32 what, ConstPStr name, FPath path, uint32 kind, void *record) {
    gSeen.push_back({what, name ? PStrText(name) : "", path ? PathText(path) : "", kind, record});
    return 40 + what;
}

TEST(LoadProgress, OneProcedureAtATime) {
    gSeen.clear();
    EXPECT_EQ(LoadProgress(nullptr, nullptr, 0), 1);
    EXPECT_EQ(SearchProgress(nullptr, nullptr, 0), 1);
    int record = 0, other = 0;
    ASSERT_TRUE(InstallProgressProc(RecordingProgress, &record));
    EXPECT_FALSE(InstallProgressProc(RecordingProgress, &other));
    PathGuard path("/a/b");
    EXPECT_EQ(LoadProgress(P(PStrOf("X.vi")), path, kRsrcKindQBIN), 40 + kProgressLoading);
    EXPECT_EQ(SearchProgress(nullptr, path, kRsrcKindQBSB), 40 + kProgressSearching);
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].name, "X.vi");
    EXPECT_EQ(gSeen[0].kind, kRsrcKindQBIN);
    EXPECT_EQ(gSeen[1].path, "/a/b");
    EXPECT_EQ(gSeen[1].record, &record);
    EXPECT_EQ(ReleaseProgressProc(), &record);
    EXPECT_EQ(ReleaseProgressProc(), nullptr);
    EXPECT_EQ(SearchProgress(nullptr, nullptr, 0), 1);
}

// Without a progress dialog a top-level load installs a procedure that
// always goes on, once: a nested load finds it installed.
TEST(LoadProgress, TheDefaultDialogGoesOn) {
    const LoaderShellServices &d = LoaderShellDefaultHooks();
    ASSERT_TRUE(d.installLoadProgress());
    EXPECT_FALSE(d.installLoadProgress()) << "a nested load";
    PathGuard path("/a/b");
    EXPECT_EQ(LoadProgress(P(PStrOf("X.vi")), path, kRsrcKindQBIN), kLoadGoOn);
    EXPECT_EQ(SearchProgress(nullptr, path, kRsrcKindQBSB), kLoadGoOn);
    d.uninstallLoadProgress(false);
    EXPECT_EQ(SearchProgress(nullptr, nullptr, 0), kLoadGoOn) << "kept for the top-level load";
    d.uninstallLoadProgress(true);
    EXPECT_EQ(SearchProgress(nullptr, nullptr, 0), 1);
}

// The defaults answer as an unattended load: the default button, a
// cancelled dialog, nothing kept.
TEST(LoadShellDefaults, AnswerAsAnUnattendedLoad) {
    const LoaderShellServices &d = LoaderShellDefaultHooks();
    const uint8 msg[] = "\005Hello";
    EXPECT_TRUE(d.twoButtonAlert(kAlertPStr, msg, nullptr, nullptr, 1, kAlertCentre, kAlertCentre));
    EXPECT_FALSE(d.twoButtonAlert(kAlertPStr, msg, nullptr, nullptr, 2, kAlertCentre, kAlertCentre));
    PathGuard path(FNotAPath(nullptr));
    EXPECT_EQ(d.fileDialog(0, 0, msg, path, nullptr, nullptr, 329, 0, nullptr, nullptr, 128), kFileDialogCancelled);
    EXPECT_EQ(d.pLoadInfo(kNoRsrcFile, 128, 0), nullptr);
    EXPECT_EQ(d.setRunTimeWindowStyle(2), 0);
    EXPECT_EQ(d.setRunTimeWindowStyle(0), 0) << "nothing kept";
    EXPECT_EQ(d.tmpRsrcFile(), kNoRsrcFile);
}

// The alerts and the file dialog of the run-time routine table reach the
// registered services with their arguments and give back their answers.
std::string gText;
int32 gDefaultButton = 0;

TEST(LoadShellRoutines, ReachTheRegisteredServices) {
    LoaderShellServices answers{};
    answers.oneButtonAlert = [](int32 valueType, const void *message, ConstPStr, int32, int32) {
        gText = AlertText(valueType, message);
    };
    answers.twoButtonAlert = [](int32 valueType, const void *message, ConstPStr, ConstPStr, int32 defaultButton,
                                int32, int32) {
        gText = AlertText(valueType, message);
        gDefaultButton = defaultButton;
        return defaultButton == 2;
    };
    answers.fileDialog = [](int32, int32, ConstPStr prompt, FPath path, PStr, ConstPStr, int32, int32, void *, void *,
                            int32 typeFilter) -> MgErr {
        gText = PStrText(prompt);
        PathGuard chosen("/chosen/File.vi");
        return typeFilter == 128 ? FPathCpy(path, chosen) : mgErrArg;
    };
    LoaderShellScope shell(answers);
    const uint8 msg[] = "\005Hello", prompt[] = "\006Choose";
    OneButtonAlert(kAlertPStr, msg, nullptr, 0, 0);
    EXPECT_EQ(gText, "Hello");
    gText.clear();
    EXPECT_TRUE(TwoButtonAlert(kAlertPStr, msg, nullptr, nullptr, 2, 0, 0));
    EXPECT_EQ(gText, "Hello");
    EXPECT_EQ(gDefaultButton, 2);
    PathGuard path(FNotAPath(nullptr));
    EXPECT_EQ(FileDialog(0, 0, prompt, path, nullptr, nullptr, 0, 0, nullptr, nullptr, 128), mgNoErr);
    EXPECT_EQ(gText, "Choose");
    EXPECT_EQ(PathText(path), "/chosen/File.vi");
    EXPECT_EQ(FileDialog(0, 0, prompt, path, nullptr, nullptr, 0, 0, nullptr, nullptr, 5), mgErrArg);
}

// ---- The load texts of the application resource file ----

RsrcFileRefnum gAppFile = kNoRsrcFile;
// The tip strips of the VI window's state panel, which no layer below the
// shell reads.
constexpr int32 kStatePanelTipsID = 11114;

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
        {kNoYesButtonsID, 1, "No"},
        {kNoYesButtonsID, 2, "Yes"},
        // The state panel's tips: item row + 1 of its button rows.
        {kStatePanelTipsID, 1, "Run"},
        {kStatePanelTipsID, 25, ""},
        {kStatePanelTipsID, 38, "Abort Execution"},
        {kStatePanelTipsID, 44, ""},
        {kStatePanelTipsID, 46, "Commit & Exit Retrieval"},
        {kStatePanelTipsID, 61, "eraseWarningButton"},
    };
    for (const auto &c : cases) {
        uint8 text[256];
        EXPECT_EQ(RGetIndString(gAppFile, text, c.id, c.item), mgNoErr) << c.id << " " << c.item;
        EXPECT_EQ(PStrText(text), c.text) << c.id << " " << c.item;
    }
    // The lists end with their last named item.
    uint8 text[256];
    for (auto [id, after] : {std::pair{kWrongFileKindID, 5}, {kFilePromptsID, 28}, {kLoadMessagesID, 12},
                             {kLoadAlertsID, 13}, {kNoYesButtonsID, 3}, {kStatePanelTipsID, 62}})
        EXPECT_EQ(RGetIndString(gAppFile, text, id, after), mgErrRsrcNotFound) << id;

    // The prompts shown come from the file and match the built-in texts.
    EngineHooks hooks{};
    hooks.appResFile = [] { return uint32(gAppFile); };
    EngineHooks saved = EngineSetHooks(hooks);
    static std::string sPrompt;
    LoaderShellServices dialog{};
    dialog.fileDialog = [](int32, int32, ConstPStr prompt, FPath, PStr, ConstPStr, int32, int32, void *, void *,
                           int32) -> MgErr {
        sPrompt = PStrText(prompt);
        return kFileDialogCancelled;
    };
    LoaderShellScope shell(dialog);
    PathGuard path(FNotAPath(nullptr));
    EXPECT_EQ(GetVerifiedVIFile(path, kRsrcKindQBSB, P(PStrOf("c.lsb"))), kLoadIgnore);
    EXPECT_EQ(sPrompt, "Please find the file of type QBSB named \"c.lsb\"");
    EngineRestoreHooks(saved);
    EXPECT_EQ(RCloseFile(gAppFile), mgNoErr);
    gAppFile = kNoRsrcFile;
}

}  // namespace
