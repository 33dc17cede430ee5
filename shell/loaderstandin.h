// The application shell's services that loading VIs asks for, until the
// load progress dialog and printing are built: the load progress procedure
// without its dialog (it goes on and counts the VIs loaded) and the print
// record stored with a VI. ShellInstallLoaderStandIns registers them as the
// loader's shell services (loader/loadhooks.h). User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrsrc.h"

extern "C" {
// Installs the progress procedure for a top-level load and resets its
// count. Returns false when a progress procedure is installed already (a
// nested load): nothing changes.
bool InstallLoadProgressProc(void);
// Removes the procedure when installed is true.
void UninstallLoadProgressProc(bool installed);
// The VIs reported loading since the procedure was installed.
int32 LoadProgressLoadedCount(void);

// The print record stored with a VI: the 'PRT ' resource of id, detached;
// null (the default settings) when there is none or memory fails.
UHandle PLoadInfo(RsrcFileRefnum rsrcFile, int32 id, uint32 version);
}

// Registers the stand-ins above as the loader's shell services.
// ShellInstallEngineHooks calls it; the shell's tests call it alone.
void ShellInstallLoaderStandIns();
