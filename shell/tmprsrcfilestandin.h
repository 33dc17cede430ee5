// The temporary resource file, a scratch store of resources that compiled
// VIs and external code use for the whole run. The application shell keeps
// it; until the shell is built this stand-in makes it on first use, in the
// temporary folder, and deletes it at the program's exit. Registered as the
// loader's gLoaderShellServices.tmpRsrcFile (shell/loaderstandin.h).
// User-interface thread only.
#pragma once

#include "platform/qbpath.h"
#include "platform/qbrsrc.h"

extern "C" {
// The temporary resource file, open for reading and writing; made on first
// use as "qbtr" followed by random hexadecimal digits and ".rsc" in the
// temporary folder, created exclusively with mode 0600, and registered to
// be closed and deleted at exit (FinishCleanupProcs).
// Returns: its refnum; kNoRsrcFile when it cannot be made.
RsrcFileRefnum TmpQBRsrcFile(void);
// Closes the temporary resource file and deletes it; the next use makes a
// new one. Nothing when none is open.
void CloseTmpQBRsrcFile(void);
// Copies the open temporary resource file's path into path.
// Returns: mgNoErr; mgErrRsrcFileNotFound when none is open; the path's
// error.
MgErr TmpQBRsrcFilePath(FPath path);
}
