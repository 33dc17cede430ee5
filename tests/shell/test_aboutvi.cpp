// A built application's About VI, in the whole program run inside the test
// (tests/shell/apptest.h) on screen 0 of the test server, with a built
// application made by qbapp standing in for the executable: the Help menu's
// About, through the program's menu-command route, opens the library's
// About VI, which runs in its window; closing the window ends its run. A
// program of its own: whether the executable is a built application is
// read once per process.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "platform/qbrsrc.h"
#include "shell/appmenu.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/shell/apptest.h"
#include "tests/shell/programscreen.h"

namespace {

class AboutVI : public ProgramOnScreen {};

// A built application's About command opens its About VI, which runs (the
// sample's counting loop); a second request while it runs opens nothing
// more; closing its window as its close box does ends the run.
TEST_F(AboutVI, ItsRunEndsWhenItsWindowCloses) {
#ifndef QB_ABOUT_APP
    GTEST_SKIP() << "the program and qbapp are not part of this build";
#else
    apptest::AppFolder folder;
    std::filesystem::copy_file(QB_ABOUT_APP, folder.exe, std::filesystem::copy_options::overwrite_existing);
    chmod(folder.exe.c_str(), 0755);
    const MgErr err = apptest::RunApp(folder, {}, [&] {
        ASSERT_TRUE(OpenReader());
        ASSERT_TRUE(IsBoundApp());
        AtScopeEnd closeAtEnd([] { CloseVI("\x08" "About.vi"); });
        const auto about = [] { return FindVIByName(reinterpret_cast<ConstPStr>("\x08" "About.vi")); };
        const auto running = [&] {
            UHandle vi = about();
            return vi && (VIExecState(vi) & kVIStateActive) != 0;
        };
        QBMenuCommand(kAppMenuHelp, kHelpCmdAbout, kHelpCmdAbout);
        ASSERT_NE(about(), nullptr) << "the About VI did not open";
        WindHandle window = nullptr;
        ASSERT_TRUE(Serve([&] {
            window = about() ? reinterpret_cast<WindHandle>(PanelWindow(VIGetPanelHeap(about()))) : nullptr;
            return running() && Mapped(window);
        })) << "the About VI does not run in its window";

        // A second request: the same VI, still running in the same window;
        // the command returns at once (no box of its own).
        const UHandle first = about();
        QBMenuCommand(kAppMenuHelp, kHelpCmdAbout, kHelpCmdAbout);
        EXPECT_EQ(about(), first);
        EXPECT_TRUE(running());
        EXPECT_EQ(reinterpret_cast<WindHandle>(PanelWindow(VIGetPanelHeap(first))), window);

        WEvent close{};
        close.what = weCloseRequest;
        close.window = reinterpret_cast<intptr_t>(window);
        ASSERT_EQ(WPostEvent(&close, 0, kWPostAnyLoop), mgNoErr);
        EXPECT_TRUE(Serve([&] { return !running(); })) << "the About VI still runs after its window closed";
        EXPECT_TRUE(Serve([&] {
            return !about() || !VIGetPanelHeap(about()) || !PanelWindow(VIGetPanelHeap(about()));
        })) << "its window stayed";
    });
    EXPECT_EQ(err, mgNoErr);
#endif
}

}  // namespace
