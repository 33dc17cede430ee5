// The device manager's tick thread: it wakes at a fixed period, counts down
// the countdown words of gAA that compiled code and the engine poll to decide
// when to yield, and calls the engine's tick procedure. Also the process's
// millisecond sleep.
#pragma once

#include "platform/manager.h"

typedef void (*CDTickProc)(void);

extern "C" {
// The tick period in milliseconds: 55 until CDMgrInit reads "CDIntervalTicks".
extern int32 gCDRIntervalTicks;

// Reads "HardWaitTimeCritical", "CDIntervalTicks" (1 ms for the remote
// execution engine; negative gives 55) and "useAsyncDeviceCalls" and starts
// the tick thread. A second call without CDMgrFinish is an assertion.
// Returns: mgNoErr; the thread creation's error (nothing then runs).
MgErr CDMgrInit(void);
// Stops the tick thread and waits until it has left; nothing when not
// started. Returns mgNoErr.
MgErr CDMgrFinish(void);
// Sets the procedure the tick thread calls after each count-down (null for
// none). Returns mgNoErr.
MgErr CDMgrSetProc(CDTickProc proc);
MgErr CDMgrStart(void);
MgErr CDMgrStop(void);
// Stores in *addr the address of gAA's second countdown word when flag is
// set, else callersWord; sets *word to 0.
void SetUpBOCPtr(int32 **addr, int32 *word, int32 *callersWord, int32 flag);
// Sleeps microseconds rounded down to milliseconds, waiting in poll on no
// descriptors. Returns 0.
int32 QBUSleep(uint32 microseconds);
}
