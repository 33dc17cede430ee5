// The application body run whole on the test server: documents on the
// command line that cannot be opened, the question for a VI at the end of
// the launch, and the quit when nothing is left open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/loader.h"
#include "loader/loadhooks.h"
#include "shell/appmanagers.h"
#include "shell/launch.h"
#include "windows/mainloop.h"
#include "tests/shell/alertanswer.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"

namespace {

using apptest::AppFolder;
using apptest::FolderEntries;
using apptest::RunApp;

// The file dialog of the loader's question for a VI: counted, cancelled.
int32 gAsked = 0;
bool gCheckInstalled = false;
MgErr AskForVI(int32, int32, ConstPStr, FPath, PStr, ConstPStr, int32, int32, void *, void *, int32) {
    gAsked++;
    if (gCheckInstalled) {
        EXPECT_EQ((*gAppWind)->proc, &AppEventProc);
        EXPECT_EQ(gWMainLoopHooks.background, &WBackground);
        EXPECT_EQ(gWMainLoopHooks.backgroundImportant, &WBackgroundImportant);
        EXPECT_EQ(gAppInitialized.load(), 1);
    }
    return kFileDialogCancelled;
}

struct AskGuard {
    LoaderShellServices saved;
    AskGuard() {
        // The application's own services first, so that they do not
        // replace this dialog when the run registers them.
        apptest::InstallServices();
        LoaderShellServices s{};
        s.fileDialog = AskForVI;
        saved = LoaderShellSetHooks(s);
        gAsked = 0;
    }
    ~AskGuard() { LoaderShellRestoreHooks(saved); }
};

class AppMainTest : public XDisplayTest {};

// Documents that are missing, folders or no VI open nothing, and each is
// named on standard error with the error's text; the launch then asks for a
// VI (cancelled) and, with nothing in memory, the program quits with the
// status of the first document's failure (0 without documents) and leaves
// nothing behind.
TEST_F(AppMainTest, DocumentsThatCannotBeOpenedEndInAQuit) {
    AppFolder folder;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = cwd;
    struct Case {
        std::vector<std::string> documents;
        MgErr status;
        std::string lines;
    } cases[] = {
        {{}, mgNoErr, ""},
        {{folder.dir + "/missing.vi"}, mgErrFileNotFound,
         "Could not open '" + folder.dir + "/missing.vi': File not found.\n"},
        {{folder.tmp}, mgErrFileIO, "Could not open '" + folder.tmp + "': Generic file I/O error occurred.\n"},
        {{folder.prefs, "", "relative-missing.vi"}, mgErrRsrcFileNotFound,
         "Could not open '" + folder.prefs + "': Resource file not found.\n"
         "Could not open '" + here + "/relative-missing.vi': File not found.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.documents.empty() ? "none" : c.documents[0]);
        AskGuard ask;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunApp(folder, c.documents), c.status);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.lines);
        EXPECT_EQ(gAsked, 1);
        EXPECT_EQ(gTestSet, nullptr);
        EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
        EXPECT_EQ(AppInitStepsRun(), 0);
    }
}

// A document that opened counts for the launch even when its window was
// closed before the launch ended (a close served while a later document
// loaded): the program then quits as the user closed it, with status 0, not
// with the failure of another document.
TEST_F(AppMainTest, ADocumentClosedBeforeTheLaunchEndsQuitsWithoutTheOthersFailure) {
    AppFolder folder;
    AskGuard ask;
    // The launch window is closed after each document: there the road VI,
    // once its window is open, is closed as its window's close box would
    // close it.
    static bool closed;
    closed = false;
    AppManagers managers = gAppManagers;
    managers.closeLaunchWindow = [] {
        for (UHandle vi = gTestSet; vi && !closed; vi = VINextInMemory(vi)) {
            UHandle panel = vi == gClipVI ? nullptr : VIGetPanelHeap(vi);
            if (!panel || !PanelWindow(panel)) continue;
            closed = true;
            CloseInstrument(vi, 0, 1, 0);
            PurgeTestSet(1);
            CheckEmptyTestSet();
        }
    };
    const AppManagers saved = AppManagersSetHooks(managers);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunApp(folder, {folder.dir + "/missing.vi", QB_ROAD_VI}), mgNoErr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Could not open '" + folder.dir + "/missing.vi': File not found.\n");
    AppManagersRestoreHooks(saved);
    EXPECT_TRUE(closed);
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
}

// WMain installs the application event procedure on the application window
// and registers idle execution with the main loop for its run only.
TEST_F(AppMainTest, WMainInstallsItsProcedures) {
    AppFolder folder;
    AskGuard ask;
    gCheckInstalled = true;
    EXPECT_EQ(RunApp(folder), mgNoErr);
    gCheckInstalled = false;
    EXPECT_EQ(gAsked, 1);
    EXPECT_EQ(gWMainLoopHooks.background, WDefaultMainLoopHooks().background);
}

// The program's alerts, registered at start-up, wait for the user: the
// application's alert and the loader's alert of a VI whose load fails each
// show their text in a one-button alert and wait until it is answered (here
// by a press of its OK button inside its modal loop); the failed open then
// reports no VI.
TEST_F(AppMainTest, TheProgramsAlertsShowTheirTextAndWaitForAnAnswer) {
    AppFolder folder;
    std::vector<alertanswer::Shown> shown;
    int32 result = -1;
    bool opened = true;
    ASSERT_EQ(RunApp(folder, {},
                     [&] {
                         apptest::ServeLaunchEnd();
                         alertanswer::AlertAnswers answers({alertanswer::Answer::kButton1});
                         gAppManagers.oneButtonAlert(reinterpret_cast<ConstPStr>("\x0fThe tank is low"));
                         const std::string file = QB_UNLOADABLE_VI;
                         FPath path = nullptr;
                         if (FTextToPath(file.data(), int32(file.size()), &path) == mgNoErr) {
                             UHandle vi = nullptr;
                             result = OpenInstrument(path, &vi, 0);
                             opened = vi != nullptr;
                         }
                         shown = answers.shown();
                     }),
              mgNoErr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].buttons, 1);
    EXPECT_EQ(shown[0].message, "The tank is low");
    EXPECT_EQ(shown[0].texts, std::vector<std::string>{"OK"});
    EXPECT_EQ(shown[1].buttons, 1);
    EXPECT_EQ(shown[1].message,
              "An error occurred loading VI 'Unloadable.vi'.\nQuarbit load error code 12: Could not load connector "
              "type map.");
    EXPECT_EQ(result, kOpenNoVI);
    EXPECT_FALSE(opened);
}

// Start-up shows the launch window and the launch's end closes it; what X
// still reports then of it and of the launch's file dialog (their maps,
// unmaps and destruction, the release of the Escape that cancelled the
// dialog) is no event to wait for, also for a body that never reads X
// input.
TEST_F(AppMainTest, TheLaunchWindowShowsUntilTheLaunchEnds) {
    AppFolder folder;
    bool shown = false, closed = false, idle = false;
    ASSERT_EQ(RunApp(folder, {},
                     [&] {
                         shown = gLaunchWind && WIsVisible(gLaunchWind);
                         apptest::ServeLaunchEnd();
                         closed = gLaunchWind == nullptr;
                         idle = PumpUntil([] { return WEventAvail() == 0; }, [] { AppServeEvents(-1); });
                     }),
              mgNoErr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(idle);
    EXPECT_EQ(apptest::gFileDialogsCancelled, 1);
}

}  // namespace
