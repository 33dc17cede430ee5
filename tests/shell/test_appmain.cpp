// The application body run whole on the test server: documents on the
// command line that cannot be opened, the question for a VI at the end of
// the launch, and the quit when nothing is left open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/virecord.h"
#include "loader/loadhooks.h"
#include "shell/appmanagers.h"
#include "windows/mainloop.h"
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

// Documents that are missing, folders or no VI open nothing; the launch then
// asks for a VI (cancelled) and, with nothing in memory, the program quits
// with status 0 and leaves nothing behind.
TEST_F(AppMainTest, DocumentsThatCannotBeOpenedEndInAQuit) {
    AppFolder folder;
    const std::vector<std::vector<std::string>> cases = {
        {},
        {folder.dir + "/missing.vi"},
        {folder.tmp},
        {folder.prefs, "", "relative-missing.vi"},
    };
    for (const auto &documents : cases) {
        SCOPED_TRACE(documents.empty() ? "none" : documents[0]);
        AskGuard ask;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunApp(folder, documents), mgNoErr);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(gAsked, 1);
        EXPECT_EQ(gTestSet, nullptr);
        EXPECT_EQ(FolderEntries(folder.tmp), std::vector<std::string>{});
        EXPECT_EQ(AppInitStepsRun(), 0);
    }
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

}  // namespace
