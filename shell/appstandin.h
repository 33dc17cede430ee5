// The application shell's services to run control, until the shell is
// built: datalog and the run-only errors. The stand-ins record
// what they were asked for, for tests.
#pragma once

#include <cstdint>

#include "exec/exechooks.h"
#include "platform/manager.h"
#include "windows/winservices.h"

extern "C" {
// Datalog: the stand-in gives the result set for it (mgNoErr until set)
// and counts its calls.
void AppSetDataLogResult(MgErr result);
int32 AppDataLogCount(void);

// Clears every record.
void AppResetStandInRecords(void);
}

// Registers the stand-ins as the engine's hooks; returns the hooks in force
// before. The engine's user events are posted by
// ShellInstallEngineHooks's PostUserEvent and served by AppEventProc
// (shell/appmain.h).
EngineHooks AppInstallStandIns();
