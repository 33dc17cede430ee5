// The program's entry point: takes the program name, registers the upper
// layers' services with the platform, the type layer, the engine, the loader
// and the window layer, and runs the program (WRunApp: the platform start-up,
// which opens the X display, the application body and the platform
// shut-down), printing each step; exits with the first non-zero result.
#include <cstdio>

#include "exec/callchain.h"
#include "objects/objstandin.h"
#include "platform/qbhooks.h"
#include "platform/qbrsrc.h"
#include "runtime/rtinstall.h"
#include "server/serverstandin.h"
#include "shell/appstandin.h"
#include "shell/appinit.h"
#include "shell/appmain.h"
#include "app/rttable.h"
#include "app/symtab.h"
#include "shell/shellservices.h"
#include "windows/wrunapp.h"
#include "windows/wstartup.h"
#include "windows/winservices.h"

namespace {

void PrintStep(const char *routine, MgErr err, void *) {
    printf("%s: %s\n", routine, err ? "failed" : "done");
    if (err) printf("  error %d\n", int(err));
    fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    // The managers read the program name and call these services from their
    // first step on; the engine reads its hooks when it starts.
    SetAppFileName(argc > 0 && argv ? argv[0] : nullptr);
    ExecInstallPlatformHooks();
    MGInitAppGlobals(&gMGAppGlobals, gAppFileName);
    RTInstallTypesHooks();
    WInstallPlatformHooks();
    WInstallDisplayHooks();
    ShellInstallPlatformServices();
    WInstallEngineHooks();
    WInstallLoaderHooks();
    ObjInstallEngineServices();
    ShellInstallEngineHooks();
    AppInstallStandIns();
    AppInstallMain();
    ServerInstallEngineHooks();
    ShellInstallRTTable();
    ShellInstallSymTab();
    AppSetStartUpReport(PrintStep, nullptr);

    return int(WRunApp(argc, argv, PrintStep, nullptr));
}
