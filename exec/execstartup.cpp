// The start-up and shut-down of the system up to the execution engine: the
// platform's table of steps, then the type layer and the engine as two steps
// more.
#include "exec/execstartup.h"

#include "exec/callchain.h"
#include "exec/dataspace.h"
#include "exec/execsys.h"
#include "exec/linker.h"
#include "exec/vilib.h"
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
    // The loader and the linker come before the engine: the linker's tables
    // live from here to the end of the process (a later start-up keeps them).
    InitLoader();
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
    // A built application keeps its own library open from here to the end;
    // without it the launch finds no VI, which it reports itself.
    if (MgErr err = OpenAppLibrary()) DBPrintf("OpenAppLibrary: error %ld", long(err));
    // The clipboard VI lives from here to the end.
    InitSpecialVIs();
    return gExecStartErr;
}

MgErr EngineShutDown(PlatformStepReport report, void *arg) {
    EngineStop(report, arg);
    return PlatformShutDown(report, arg);
}

void EngineStop(PlatformStepReport report, void *arg) {
    if (gExecStarted) {
        if (gInitExecRan) {
            // Every VI in memory is closed, callers before subVIs, while the
            // engine can still abort their runs; the clipboard VI goes last.
            CleanUpTestSet(0);
            DisposeSpecialVIs();
            CloseAppLibrary();
            CleanUpArchive();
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
