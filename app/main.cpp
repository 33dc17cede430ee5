// The program's entry point: takes the program name, registers the upper
// layers' services with the layers below them (AppInstallServices, then the
// layers above the shell), and runs the program (WRunApp: the platform start-up,
// which opens the X display, the application body and the platform
// shut-down), printing each step; exits with the first non-zero result.
#include <cstdio>

#include "instruments/visastandin.h"
#include "server/serverservices.h"
#include "server/serverstandin.h"
#include "shell/appinit.h"
#include "shell/appmain.h"
#include "app/rttable.h"
#include "app/symtab.h"
#include "shell/shellservices.h"
#include "windows/wrunapp.h"

namespace {

void PrintStep(const char *routine, MgErr err, void *) {
    printf("%s: %s\n", routine, err ? "failed" : "done");
    if (err) printf("  error %d\n", int(err));
    fflush(stdout);
}

// The exit status of a result: 0 for success; an error whose low byte is 0
// would read as success to the caller, so it becomes 1.
int ExitStatus(MgErr status) {
    if (!status) return 0;
    return (status & 0xFF) ? (status & 0xFF) : 1;
}

}  // namespace

int main(int argc, char **argv) {
    AppInstallServices(argc > 0 && argv ? argv[0] : nullptr);
    ServerInstallEngineHooks();
    ServerInstallServices();
    InstrInstallRTStandIns();
    ShellInstallRTTable();
    ShellInstallSymTab();
    AppSetStartUpReport(PrintStep, nullptr);

    return ExitStatus(WRunApp(argc, argv, PrintStep, nullptr));
}
