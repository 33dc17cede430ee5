// The services of the application shell that loading VIs asks for, until
// the shell is built: the print record read with a VI, the count of log
// files, the window style a loading panel opens in, and the load progress
// procedure (over exec/loadshell.h's InstallProgressProc) without its
// dialog, whose decisions tests script. Each stand-in records its calls
// (PanelCallCount). User-interface thread only.
#pragma once

#include "exec/execrecords.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"

// Scripted decisions of the progress procedure (tests set it; null restores
// the default, which goes on: -1).
struct LoadProgressScript {
    // what: kProgressLoading or kProgressSearching; name and path may be
    // null (both null: a plain request for the user's decision); kind the
    // item's file kind or 0.
    int32 (*decide)(int32 what, ConstPStr name, FPath path, uint32 kind);
};

extern "C" {
// The window style a panel opened by the loader takes: 1 for a VI opened to
// run when opened, 2 for one opened to run, 0 otherwise.
extern int32 gFakeRTWinStyle;
extern LoadProgressScript gLoadProgressScript;

// The print record stored with a VI: the 'PRT ' resource of id, detached;
// null (the default settings) when there is none or memory fails.
UHandle PLoadInfo(RsrcFileRefnum rsrcFile, int32 id, uint32 version);
// Recounts the log files of a standard VI. Recorded.
void UpdateNumLogs(UHandle vi);

// Installs the load progress procedure for a top-level load and resets its
// decision and count. Returns false when a progress procedure is installed
// already (a nested load): nothing changes.
bool InstallLoadProgressProc(void);
// Removes the procedure when installed is true.
void UninstallLoadProgressProc(bool installed);
// The VIs reported loading since the procedure was installed.
int32 LoadProgressLoadedCount(void);
}
