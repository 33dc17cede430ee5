// Run control on the running side: the end of a run and the error stop
// posted to the user-interface thread, and the list of data spaces whose
// abort is still unwinding.
#pragma once

#include "exec/execrecords.h"

// User events of the engine.
enum : int32 {
    kUEvtOpenPanel = 1,
    kUEvtClosePanel = 2,
    kUEvtDone = 6,
    kUEvtSuspend = 7,
    kUEvtReset = 8,
    kUEvtRunningState = 9,
    kUEvtSubVIFinish = 11,
};
// The window the engine posts its user events to: the application's root.
constexpr intptr_t kRootWindow = -2;

extern "C" {
// AZ handle {int32 count, data-space handles}: data spaces whose abort is
// still unwinding.
extern UHandle gResetDataSpaces;

// Makes gResetDataSpaces empty with room for count entries.
// Returns: mgNoErr; mgErrMemFull.
MgErr InitResetDataSpaces(int32 count);
void DisposeResetDataSpaces(void);

// Ends a run from the running thread: posts user event 6. Returns 0.
int32 Done(UHandle dsh);
// Posts user event 8 with the data space's current serial.
int32 PostReset(DataSpace *ds, intptr_t object, int32 code, int32 source);
}
