// VI run states and the VI record's run-control fields, until VI records are
// built: the state word, the reservation count, the execution flags, the
// callers and subVI lists and the state transitions that run control and
// subVI entry use. They work on the stand-in record of exec/viaccess.h.
#pragma once

#include "exec/execrecords.h"
#include "exec/viaccess.h"

// Run states: bits 0..3 of the state word. Bit 0x1 idle, 0x2 active as a
// top-level run, 0x4 reserved by a running hierarchy, 0x8 running as a subVI;
// the special states are whole values.
enum : int32 {
    kVIStateBad = 0,
    kVIStateIdle = 1,
    kVIStateActive = 2,
    kVIStateReserved = 4,
    kVIStateIdleReserved = 5,
    kVIStateActiveReserved = 6,
    kVIStateSuspended = 7,
    kVIStateRetrying = 9,
    kVIStateResuming = 12,
    kVIStateIdleReservedSub = 13,
    kVIStateActiveReservedSub = 14,
};
constexpr uint32 kVIStateMask = 0xF;
constexpr uint32 kVIStateBitIdle = 0x1;
constexpr uint32 kVIStateBitActive = 0x2;
constexpr uint32 kVIStateBitReserved = 0x4;
constexpr uint32 kVIStateBitRunning = 0x8;

// VI record flags of run states.
constexpr uint32 kVIFlagSubVIBad = 0x8;
constexpr uint32 kVIFlagNotReservable = 0x10;
constexpr uint32 kVIFlagErrorMask = 0x41000F;
constexpr uint32 kVIFlagErrorMaskAll = 0x41001F;
constexpr uint32 kVIFlagHeapStatusOnOpen = 0x40000;

// Execution flags.
constexpr uint32 kVIExecLogAtCompletion = 0x20;
constexpr uint32 kVIExecPaused = 0x40;
constexpr uint32 kVIExecStepping = 0x80;
constexpr uint32 kVIExecRunContinuously = 0x400;
constexpr uint32 kVIExecRetrieveMode = 0x800;
constexpr uint32 kVIExecPrintAtCompletion = 0x8000;
constexpr uint32 kVIExecKeepContinuous = 0x80000;
constexpr uint32 kVIExecNotReservableMode = 0x400000;

extern "C" {
// The run state (bits 0..3 of the state word) and the whole state word.
int32 VIExecState(UHandle vi);
uint32 VIGetStateWord(UHandle vi);
void VISetStateWord(UHandle vi, uint32 word);
void VISetExecFlags(UHandle vi, uint32 flags);
int16 VIGetReserveCount(UHandle vi);
void VISetPriority(UHandle vi, int16 priority);

// The callers and subVI lists: AZ handles {int32 count, VI handles}.
int32 VICallerCount(UHandle vi);
UHandle VICallerAt(UHandle vi, int32 index);
int32 VISubVICount(UHandle vi);
UHandle VISubVIAt(UHandle vi, int32 index);
// Makes sub a subVI of vi: appends sub to vi's subVI list and vi to sub's
// callers list. Returns: mgNoErr; mgErrArg for a null VI; mgErrMemFull.
MgErr VIAddSubVI(UHandle vi, UHandle sub);

// The VIs in memory (every stand-in record not yet disposed), for the
// transitions that look at all of them.
int32 VIsInMemoryCount(void);
UHandle VIInMemoryAt(int32 index);

// Transitions. Each runs on the user-interface thread.
// Marks the system busy; state := (state AND 0xE) OR 2.
void SetVIActive(UHandle vi);
// Shrinks the data space's transfer buffers; state := (state AND 0xD) OR 1;
// clears run continuously; from states 2, 6 and 14 calls the clean-up
// procedures of the VI's data space and marks the system idle when no VI in
// memory is still active.
void SetVIIdle(UHandle vi);
// state := state OR 8 when any data space of the VI is in use.
void SetVIRunning(UHandle vi);
void SetVISuspended(UHandle vi);
void SetVIRetrying(UHandle vi);
void SetVIResuming(UHandle vi);
// Mode 0 reserves (bit 0x4 added, the idle bit cleared except for a
// reentrant VI; 7 stays 7, 9 becomes 13) and counts the reservation. Mode 1
// shows the running state of a reserved VI: a subroutine-priority VI keeps
// only the low three bits unless one of its data spaces is in use; else 7
// becomes 12 (not for a reentrant VI) and bit 0x8 is cleared when no data
// space is in use.
void SetVIReserved(UHandle vi, int32 mode);
// Counts one reservation off; at 0 a VI that is not active is set idle.
void ClearVIReserved(UHandle vi);
// Every caller, recursively upward, gets flag 0x10 and, unless already 0,
// state 0 (a non-reentrant VI only).
void VINotReservable(UHandle vi);
// Every caller that no subVI keeps not reservable any more loses flag 0x10
// and is set idle when no error bit remains; its callers are tried in turn.
void VIReservable(UHandle vi);
void SetVIFreeRun(UHandle vi);
void SetVINoFreeRun(UHandle vi);
// Marks the system idle when no VI in memory is active (state 2).
void CheckSetSystemIdle(void);

// Clean-up procedures of a data space's VI: those called when the VI stops
// and those called when it is reset. The table is not built yet: the calls
// are counted for tests.
void CallCleanupProcs(UHandle dsh);
void CallResetCleanupProcs(UHandle dsh);
int32 VICleanupCallCount(UHandle vi);
int32 VIResetCleanupCallCount(UHandle vi);

// Checks the log paths of a run that logs at completion. Returns 0 (the
// datalog is not built yet: every path is taken as good).
int32 PrepareAllLogPathsForRun(UHandle vi, int32 interactive);
// Forgets the VI's log file after a datalog error, and shrinks a data
// space's data after a subVI run: neither the datalog nor the type system is
// built yet, so both are recorded with the panel calls.
void UnbindLogFile(UHandle vi);
void ShrinkDataSpace(UHandle dsh);
}
