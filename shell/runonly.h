// Small services of the shell to the engine, the menus and compiled code:
// the alert that explains why a VI cannot run in this run-time system, the
// plug-in VIs that a menu command may hand its work to (kept in the folder
// "plugins" beside the executable), and the editing environment's find and
// show-object routines, which have no work here. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"

// The run-only messages, and the lists that name plug-in files and the
// indicator a called plug-in VI answers through.
constexpr int32 kRunOnlyErrsID = 14200;
constexpr int32 kPlugInNamesID = 18400;
constexpr int32 kPlugInIndicatorID = 18401;

extern "C" {
// Tells the user, in a centred one-button alert, why the VI cannot run: the
// first reason its flags word gives (a bad VI, a bad subVI, a missing or
// inconsistent subVI, a subVI already running, else the flags word itself in
// hexadecimal). A VI whose execution state is not 0 gets no alert.
// Returns: vi.
UHandle ShowVIRunOnlyErrs(UHandle vi);

// A new path of the plug-in folder; null when it cannot be made (the caller
// disposes of it).
FPath GetPlugInPath(void);
// The text of plug-in file n (at most its first 200 bytes) into out (a
// 256-byte Pascal buffer), without the trailing blanks, line ends and
// control bytes.
// Returns: mgNoErr; mgErrRsrcNotFound when no file name is listed for n;
// mgErrMemFull when the folder path cannot be made; the path's or the
// file's error.
MgErr GetPlugInString(int32 n, PStr out);
// Opens plug-in VI n (callFlag 0: *vi receives it), or runs it as a dialog
// and waits (callFlag non-zero: *answer receives the int32 of its answer
// indicator). unused is not read. vi and answer may be null.
// Returns: mgNoErr; mgErrRsrcNotFound (outs untouched) when no plug-in n is
// listed; mgErrMemFull when the folder path cannot be made; otherwise the
// path's, the open's or the call's error (outs null and 0).
MgErr InvokePlugInVI(int32 n, UHandle *vi, int32 callFlag, int32 unused, int32 *answer);

// The editing environment's find and show-object routines: no work.
void DoFind(void);
int32 BuildFindVIList(void);
int32 OpenShowObj(void);
}

// Registers the run-only alert with the engine and the plug-in call with the
// application menus. ShellInstallEngineHooks calls it.
void ShellInstallRunOnly();
