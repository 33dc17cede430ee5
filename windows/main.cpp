// The program's entry point: takes the program name, registers the upper
// layers' services with the platform, the type layer and the engine, starts
// the platform, the type layer and the execution engine and then stops them,
// printing each step, and exits with the start-up's error.
#include <cstdio>

#include "exec/execstartup.h"
#include "platform/qbhooks.h"
#include "platform/qbrsrc.h"
#include "runtime/rtinstall.h"
#include "server/serverstandin.h"
#include "shell/appstandin.h"
#include "shell/rttable.h"
#include "shell/shellservices.h"
#include "windows/winservices.h"

namespace {

void PrintStep(const char *routine, MgErr err, void *) {
    printf("%s: %s\n", routine, err ? "failed" : "done");
    if (err) printf("  error %d\n", int(err));
}

}  // namespace

int main(int argc, char **argv) {
    // The managers read the program name and call these services from their
    // first step on; the engine reads its hooks when it starts.
    SetAppFileName(argv ? argv[0] : nullptr);
    RTInstallTypesHooks();
    WInstallPlatformHooks();
    ShellInstallPlatformServices();
    WInstallEngineHooks();
    ShellInstallEngineHooks();
    AppInstallStandIns();
    ServerInstallEngineHooks();
    ShellInstallRTTable();

    MgErr err = EngineStartUp(argc, argv, PrintStep, nullptr);
    if (!err) printf("IsBoundApp: %s\n", IsBoundApp() ? "yes" : "no");
    EngineShutDown(PrintStep, nullptr);
    return int(err);
}
