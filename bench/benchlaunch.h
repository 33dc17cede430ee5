// Shared by the benchmarks that run inside the program: its services
// registered as its main registers them, its resources appended to the
// benchmark as to the program, and its start-up (WRunApp, InitApp) run
// before the benchmarks. Started with no document, the launch asks for one
// through the file dialog and then quits; the benchmarks answer that dialog
// with cancel (no window is shown for it) and forget the quit.
#pragma once

#include <benchmark/benchmark.h>

#include "app/programservices.h"
#include "loader/loadhooks.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "shell/appinit.h"
#include "shell/appmain.h"
#include "windows/wind.h"
#include "windows/wrunapp.h"

namespace benchlaunch {

inline MgErr CancelDialog(int32, int32, ConstPStr, FPath, PStr, ConstPStr, int32, int32, void *, void *, int32) {
    return kFileDialogCancelled;
}

// Serves the queued events of the launch with the file dialog answering
// cancel, then puts the program's own dialog back and clears the quit.
inline void ServeLaunchEnd() {
    LoaderShellServices services = gLoaderShellServices;
    services.fileDialog = CancelDialog;
    const LoaderShellServices saved = LoaderShellSetHooks(services);
    AppServeEvents(-1);
    LoaderShellRestoreHooks(saved);
    gWQuitFlag = 0;
}

// What runs around the benchmarks inside the program (either may be null).
inline void (*gSetUp)() = nullptr;
inline void (*gTearDown)() = nullptr;

inline MgErr Body() {
    if (MgErr err = InitApp()) return err;
    ServeLaunchEnd();
    if (gSetUp) gSetUp();
    benchmark::RunSpecifiedBenchmarks();
    if (gTearDown) gTearDown();
    UnInitApp();
    return mgNoErr;
}

// The benchmark program's main: runs the program with no preference file of
// the user's and the benchmarks as its application body, between setUp and
// tearDown. Returns the exit status: 1 when the start-up failed.
inline int RunInProgram(int argc, char **argv, void (*setUp)() = nullptr, void (*tearDown)() = nullptr) {
    benchmark::Initialize(&argc, argv);
    ProgramInstallServices(argv[0]);
    gSetUp = setUp;
    gTearDown = tearDown;
    WAppHooks hooks{};
    hooks.appMain = Body;
    WAppSetHooks(hooks);
    char pref[] = "-pref", none[] = "";
    char *args[] = {argv[0], pref, none, nullptr};
    const MgErr err = WRunApp(3, args, nullptr, nullptr);
    benchmark::Shutdown();
    return err ? 1 : 0;
}

}  // namespace benchlaunch
