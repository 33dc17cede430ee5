// The start-up and shut-down of the system up to the execution engine: the
// platform's table of steps, then the type layer and the engine as two steps
// more.
#include "exec/execstartup.h"

#include "exec/execsys.h"
#include "platform/qberrors.h"
#include "types/typesstartup.h"

namespace {

// Whether the steps above the platform ran since the last shut-down, the
// result of the first one that failed, and whether InitExec was reached.
bool gExecStarted = false;
MgErr gExecStartErr = mgNoErr;
bool gInitExecRan = false;

void Report(PlatformStepReport report, void *arg, const char *routine, MgErr err) {
    if (report) report(routine, err, arg);
}

}  // namespace

MgErr EngineStartUp(int32 argc, char **argv, PlatformStepReport report, void *arg) {
    if (gExecStarted) return gExecStartErr;
    MgErr err = PlatformStartUp(argc, argv, PlatformLevel::complete, report, arg);
    if (err) return err;
    gExecStarted = true;
    gExecStartErr = InitTypes();
    Report(report, arg, "InitTypes", gExecStartErr);
    if (gExecStartErr) return gExecStartErr;
    gInitExecRan = true;
    gExecStartErr = InitExec();
    Report(report, arg, "InitExec", gExecStartErr);
    return gExecStartErr;
}

MgErr EngineShutDown(PlatformStepReport report, void *arg) {
    if (gExecStarted) {
        if (gInitExecRan) {
            FinishExec();
            Report(report, arg, "FinishExec", mgNoErr);
        }
        FinishTypes();
        Report(report, arg, "FinishTypes", mgNoErr);
        gExecStarted = false;
        gExecStartErr = mgNoErr;
        gInitExecRan = false;
    }
    return PlatformShutDown(report, arg);
}
