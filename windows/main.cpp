// The program's entry point: takes the program name, registers the upper
// layers' services with the platform, runs the platform start-up and then
// its shut-down, printing each step, and exits with the start-up's error.
#include <cstdio>

#include "platform/qbhooks.h"
#include "platform/qbrsrc.h"
#include "platform/qbstartup.h"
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
    // first step on.
    SetAppFileName(argv ? argv[0] : nullptr);
    WInstallPlatformHooks();
    ShellInstallPlatformServices();

    MgErr err = PlatformStartUp(argc, argv, PlatformLevel::complete, PrintStep, nullptr);
    if (!err) printf("IsBoundApp: %s\n", IsBoundApp() ? "yes" : "no");
    PlatformShutDown(PrintStep, nullptr);
    return int(err);
}
