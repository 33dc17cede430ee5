// The procedures of the VI server's posted requests (open and close a VI
// reference, property and invoke nodes, open an application reference),
// until the reference nodes are built: each procedure records its call and
// returns the result scripted for its kind (0 finished, 1 pending).
// User-interface thread.
#pragma once

#include "platform/manager.h"

extern "C" {
// The posted procedures of request kinds 3 to 7 (runtime/posted.h).
int32 GetVIRefEventProc(void *params);
int32 QBObjAttrEventProc(void *params);
int32 ReleaseVIRefEventProc(void *params);
int32 QBObjMethEventProc(void *params);
int32 GetQBAppRefEventProc(void *params);

// The result the procedure of request kind (3..7) returns from now on
// (0 until set).
void ServerSetEventProcResult(int32 kind, int32 result);
// The calls of the procedure of request kind (3..7) and the parameter
// record of the last; 0 and null for another kind.
int32 ServerEventProcCalls(int32 kind);
void *ServerEventProcLastParams(int32 kind);
// Forgets the scripted results and the calls.
void ServerResetRefStandIns(void);
}

// Registers the procedures with the run-time library (runtime/rtservices.h).
// ServerInstallEngineHooks calls it.
void ServerInstallRTStandIns();
