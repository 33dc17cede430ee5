// The answers of a load and the load progress procedure: the codes that
// finding and loading a file give, and the single procedure that the loader
// reports each load and search to and that may stop the whole load. The
// shell's progress dialog installs its procedure through
// gLoaderShellServices.installLoadProgress (loader/loadhooks.h). Used by the
// loader, the VI file search and the code loader. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"

// Load result codes and progress decisions.
enum : int32 {
    kLoadNotFound = 0,
    kLoadFoundElsewhere = 1,
    kLoadFoundAsRecorded = 2,
    kLoadIgnore = 3,
    kLoadBrowse = 4,
    kLoadStop = 5,
    kLoadOpenWithout = 6,
};

// The decision of a progress procedure that has none to give: go on.
constexpr int32 kLoadGoOn = -1;

// The kinds of progress reports.
enum : int32 { kProgressLoading = 1, kProgressSearching = 2 };

// A progress procedure: (what, name or null, path or null, kind, record) ->
// decision.
typedef int32 (*LoadProgressProc)(int32 what, ConstPStr name, FPath path, uint32 kind, void *record);

extern "C" {
// Installs the single progress procedure. Returns false when one is
// installed already (nothing changes).
bool InstallProgressProc(LoadProgressProc proc, void *record);
// Removes the installed procedure; returns its record (null when none).
void *ReleaseProgressProc(void);
// Call the installed procedure with kProgressLoading or kProgressSearching.
// Returns: its decision; 1 when none is installed.
int32 LoadProgress(ConstPStr name, FPath path, uint32 kind);
int32 SearchProgress(ConstPStr name, FPath path, uint32 kind);
}
