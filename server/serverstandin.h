// The VI server's services to run control, until the VI server is built:
// the completion, reset and error stop of proxy caller VIs. No proxy VI
// exists yet; the stand-ins record their calls.
#pragma once

#include "platform/manager.h"

extern "C" {
// Reports the end of a proxy caller's run (aborted or not) to its reference.
void PxCallerDone(UHandle dsh, int32 aborted);
// Resets a proxy caller VI, or the proxy callers running below a top-level VI.
void ResetPxCaller(UHandle dsh);
// Forwards a proxy caller's error stop to its waiting reference.
void PxCallerErrorNotify(UHandle vi, UHandle dsh, MgErr code);

// The calls recorded since the last reset.
int32 ServerPxCallerDoneCount(void);
int32 ServerResetPxCallerCount(void);
int32 ServerPxCallerErrorCount(void);
void ServerResetStandInRecords(void);
}

// Registers the three as the engine's hooks; the program calls it before the
// engine starts.
void ServerInstallEngineHooks();
