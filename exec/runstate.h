// VI run states: the transitions that run control and subVI entry use, and
// the propagation of the bad and the not-reservable state through the VI
// hierarchy (the states and the flags are named in exec/virecbits.h). Every
// transition runs on the user-interface thread.
#pragma once

#include "exec/execrecords.h"
#include "exec/viaccess.h"

// Places of the panel's state area (GetDebugStateButtonStyle's button).
enum : int32 {
    kStateButtonContinuous = 1,
    kStateButtonRun = 2,
    kStateButtonAbort = 3,
    kStateButtonPause = 4,
};

extern "C" {
// Marks the system busy; state := (state AND 0xE) OR 2. For a standard VI
// with a panel: ends text editing, renews the run-time menu record, applies
// the window style, and sends every panel object the reserve message 1.
void SetVIActive(UHandle vi);
// Shrinks the own data space's transfer buffers; state := (state AND 0xD)
// OR 1; clears run continuously. A locked VI (the shell's isLocked), one
// whose heap is disposable or one still reserved gets its window style
// again. From states 2, 6 and 14 also calls the
// clean-up procedures of the own data space, resets the panel's blinking and
// marks the system idle when no VI in memory is still active. Sends every
// panel object the reserve message 0; posts user event 27 when the VI has a
// run-time menu record. A standard VI's open log file is closed.
void SetVIIdle(UHandle vi);
// state := state OR 8 when any data space of the VI is in use.
void SetVIRunning(UHandle vi);
// state := 7; every controller that is both a control and an indicator
// target gets transfer flag 0x2 (MarkControlIndicatorsChanged).
void SetVISuspended(UHandle vi);
void SetVIRetrying(UHandle vi);
void SetVIResuming(UHandle vi);
// Whether the VI runs at top level: states 2, 6 and 14, the runs that an
// abort resets.
bool VIRunsAtTopLevel(UHandle vi);
// Mode 0 reserves (bit 0x4 added, the idle bit cleared except for a
// reentrant VI; 7 stays 7, 9 becomes 13) and counts the reservation. Mode 1
// shows the running state of a reserved VI: a subroutine-priority VI keeps
// only the low three bits unless one of its data spaces is in use; else 7
// becomes 12 (not for a reentrant VI) and bit 0x8 is cleared when no data
// space is in use. The state word then keeps only its low four bits.
void SetVIReserved(UHandle vi, int32 mode);
// Counts one reservation off; at 0 a VI that is not active is set idle and
// the state keeps only bits 0x3.
void ClearVIReserved(UHandle vi);
// state := 0; a VI running continuously stops doing so (unless execution
// flag 0x80000 keeps it).
void SetVIBad(UHandle vi);
// bad: SetVIBad and SubVIBad on every caller; good: SetVIIdle and SubVIGood
// on every caller. A VI without a callers list that is not a probe is a
// broken invariant.
void ChgVIState(UHandle vi, int32 bad);
// Marks vi as having a bad subVI (flag 0x8), makes it bad, and so on up its
// callers; a VI already marked stops the walk.
void SubVIBad(UHandle vi);
// Clears flag 0x8 when none of vi's subVIs has an error bit (0x41000F);
// when no error bit of its own (0x41001F) remains, sets it idle and tries
// its callers in turn.
void SubVIGood(UHandle vi);
// Every caller, recursively upward, gets flag 0x10 and, unless already 0,
// state 0 (a non-reentrant VI only).
void VINotReservable(UHandle vi);
// Every caller that no subVI keeps not reservable any more loses flag 0x10
// and is set idle when no error bit remains; its callers are tried in turn
// (SubVIReservable). A reentrant VI does nothing.
void VIReservable(UHandle vi);
void SubVIReservable(UHandle vi);
void SetVIFreeRun(UHandle vi);
void SetVINoFreeRun(UHandle vi);
// Clears the paused flag (and stops single stepping when it was stepping).
void SetVIOn(UHandle vi);
// Does nothing.
void SetVIPaused(UHandle vi);
// Empties the panel's selection when the panel has a window; with closeHeap
// closes the panel heap when it has no window and the VI does not keep it.
void ClearVIEdit(UHandle vi, int32 closeHeap, int32 unused);
// Marks the system idle when no VI in memory is active (state 2); panels
// that show their run-time style go back to their edit style.
void CheckSetSystemIdle(void);
// Documents are not modified at run time: prints a debug line only.
void VIDocMod(UHandle vi, intptr_t h, int32 mask);
// Draws one row (0..60) of the state area's button table, with its look
// (0 normal, 1 pressed, 2 dimmed), in the VI's (the panel's) window through
// gPanelServices.updateStateButton; nothing when the panel has no window.
void UpdateVIStateButton(UHandle vi, int32 button, int32 style);
void UpdateFPStateButton(UHandle panelHeap, int32 button, int32 style);
}
