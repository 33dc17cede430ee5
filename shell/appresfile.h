// The program's own resource file, appended to its executable: what the
// start-up steps read when no application resource file is installed.
#pragma once

#include "platform/manager.h"
#include "platform/qbrsrc.h"

extern "C" {
// Opens the resource file appended to the running program, read-only, into
// *app; the caller closes it (RCloseFile).
// Returns: mgNoErr; mgErrMemFull; the errors of FAppName and ROpenAppResFile
// (*app is kNoRsrcFile then).
MgErr AppOpenProgramResFile(RsrcFileRefnum *app);
}
