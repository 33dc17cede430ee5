// The program's entry point: takes the program name, registers the upper
// layers' services with the layers below them (ProgramInstallServices), and
// runs the program (WRunApp: the platform start-up, which opens the X
// display, the application body and the platform shut-down), reporting
// each step (PrintStep); exits with the first non-zero result.
#include "app/programservices.h"
#include "app/stepreport.h"
#include "shell/appinit.h"
#include "windows/wrunapp.h"

namespace {

// The exit status of a result: 0 for success; an error whose low byte is 0
// would read as success to the caller, so it becomes 1.
int ExitStatus(MgErr status) {
    if (!status) return 0;
    return (status & 0xFF) ? (status & 0xFF) : 1;
}

}  // namespace

int main(int argc, char **argv) {
    ProgramInstallServices(argc > 0 && argv ? argv[0] : nullptr);
    AppSetStartUpReport(PrintStep, nullptr);

    return ExitStatus(WRunApp(argc, argv, PrintStep, nullptr));
}
