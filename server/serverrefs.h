// The VI server's refnum tests of application and VI references and the
// procedures of its posted requests (open and close a VI reference, property
// and invoke nodes, open an application reference), until the VI server is
// built: the live refnums are the values a test sets, and each procedure
// records its call and returns the result scripted for its kind (0
// finished, 1 pending). Refnum tests: any thread; procedures:
// user-interface thread.
#pragma once

#include "platform/manager.h"

// The refnum families the stand-in answers for.
enum ServerRefFamily : int32 {
    kServerAppRef = 0,  // application references
    kServerVIRef = 1,   // VI references
};

extern "C" {
bool QBAppRefIsARefNum(uint32 value);
bool VIRefIsARefNum(uint32 value);

// The posted procedures of request kinds 3 to 7 (runtime/posted.h).
int32 GetVIRefEventProc(void *params);
int32 QBObjAttrEventProc(void *params);
int32 ReleaseVIRefEventProc(void *params);
int32 QBObjMethEventProc(void *params);
int32 GetQBAppRefEventProc(void *params);

// Makes value live (or dead) in a family.
void ServerSetLiveRef(int32 family, uint32 value, bool live);
// The result the procedure of request kind (3..7) returns from now on
// (0 until set).
void ServerSetEventProcResult(int32 kind, int32 result);
// The calls of the procedure of request kind (3..7) and the parameter
// record of the last; 0 and null for another kind.
int32 ServerEventProcCalls(int32 kind);
void *ServerEventProcLastParams(int32 kind);
// Forgets the live refnums, the scripted results and the calls.
void ServerResetRefStandIns(void);
}

// Registers the refnum tests and the procedures with the run-time library
// (runtime/rtservices.h). ServerInstallEngineHooks calls it.
void ServerInstallRTStandIns();
