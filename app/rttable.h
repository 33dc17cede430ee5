// The run-time routine table that compiled code calls through, with its
// byte table beside it, both generated at build time from the slot list
// (exec/qbrtslots.txt, exec/qbrtprags.txt) and the routines the subsystem
// libraries define; and the routine that fills the slots of absent routines.
#pragma once

#include "exec/codeblock.h"

extern "C" {
// Slot n holds run-time routine n, or NonExistingQBRTError when no library
// of this build defines it.
extern const QBRTProc QBRTTable[kQBRTSlots];
// One byte per slot, carried for the compiler that made the code; the system
// does not read it.
extern const uint8 QBRTPrags[kQBRTSlots];

// Stands in for every absent routine: prints "Call to non existant Quarbit
// routine!!!" as a debug line and fails an assertion.
void NonExistingQBRTError(void);

// Makes QBRTTable the engine's table (gAppRTTable); the program calls it
// before the engine starts.
void ShellInstallRTTable(void);
}
