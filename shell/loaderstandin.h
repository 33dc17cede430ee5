// The application shell's services that loading VIs asks for, until
// printing is built: the print record stored with a VI.
// ShellInstallLoaderStandIns registers it as the loader's shell service
// (loader/loadhooks.h). User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrsrc.h"

extern "C" {
// The print record stored with a VI: the 'PRT ' resource of id, detached;
// null (the default settings) when there is none or memory fails.
UHandle PLoadInfo(RsrcFileRefnum rsrcFile, int32 id, uint32 version);
}

// Registers the stand-in above as the loader's shell services.
// ShellInstallEngineHooks calls it; the shell's tests call it alone.
void ShellInstallLoaderStandIns();
