// The start-up and shut-down of the system up to the execution engine: the
// platform's table of steps, then the type layer and the engine as two steps
// more.
#include "exec/execstartup.h"

#include "exec/callchain.h"
#include "exec/dataspace.h"
#include "exec/execsys.h"
#include "exec/linker.h"
#include "exec/virecord.h"
#include "platform/qbdebug.h"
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
    ExecInstallPlatformHooks();
    MgErr err = PlatformStartUp(argc, argv, PlatformLevel::complete, report, arg);
    if (err) return err;
    gExecStarted = true;
    gExecStartErr = InitTypes();
    Report(report, arg, "InitTypes", gExecStartErr);
    if (gExecStartErr) return gExecStartErr;
    ExecInstallDSHost();
    // The linker comes before the engine: its tables live from here to the
    // end of the process (a later start-up keeps them), with the class
    // methods registered by then.
    InitLinker(0);
    if (!gPubExtHeap) {
        gExecStartErr = mgErrMemFull;
        Report(report, arg, "InitLinker", gExecStartErr);
        return gExecStartErr;
    }
    gInitExecRan = true;
    gExecStartErr = InitExec();
    Report(report, arg, "InitExec", gExecStartErr);
    if (gExecStartErr) return gExecStartErr;
    // The clipboard VI lives from here to the end.
    InitSpecialVIs();
    return gExecStartErr;
}

void EngineCloseVIs(void) {
    if (!gInitExecRan) return;
    // Every VI in memory is closed, callers before subVIs, while the engine
    // can still abort their runs; the clipboard VI goes last.
    CleanUpTestSet(0);
    DisposeSpecialVIs();
}

MgErr EngineShutDown(PlatformStepReport report, void *arg) {
    EngineStop(report, arg);
    return PlatformShutDown(report, arg);
}

void EngineStop(PlatformStepReport report, void *arg) {
    if (gExecStarted) {
        if (gInitExecRan) {
            EngineCloseVIs();
            FinishExec();
            Report(report, arg, "FinishExec", mgNoErr);
        }
        FinishTypes();
        Report(report, arg, "FinishTypes", mgNoErr);
        gExecStarted = false;
        gExecStartErr = mgNoErr;
        gInitExecRan = false;
    }
}
