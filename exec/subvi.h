// SubVI entry and exit: the entry lock of a non-reentrant VI that compiled
// code enters before it calls the VI and leaves after, the lighter pair of
// subroutine-priority VIs, the panel work around a call (update, log, print
// and shrink at completion; opening and closing a subVI's panel through the
// user-interface thread), and the running state a VI shows while a caller is
// inside it. The services of the user events posted here are called by the
// application's event callback on the user-interface thread.
#pragma once

#include "exec/execrecords.h"

// Results of VIExit besides the caller's element: the subVI's code runs again
// here for the next waiting caller, or nothing continues here.
#define kVIExitRunAgain ((QE *)0)
#define kVIExitCallerAway ((QE *)1)

extern "C" {
// Enters the entry lock for callerQE. Takes "dsRights".
// Returns: 1 when the subVI runs in place now (the caller's context has the
// entry element as its current element); 0 when the caller must return to
// Exec: it waits in the entry's queue, was sent home to unwind an abort, or
// the subVI was sent to its own execution system.
// Side effects: a free entry gets callerQE as owner and the data space's
// in-use word 1; the caller's home context becomes its current one.
int32 VIEntrance(QE *callerQE, VIEntry *entry);
// Leaves the entry lock after the subVI's code ended, hands it to the next
// waiting caller (the highest queue priority, first come first served) and
// sends the returning caller where it belongs. Takes "dsRights".
// Returns: the caller's element when it continues in place on this context;
// kVIExitRunAgain when the subVI's code runs again here for the next waiter;
// kVIExitCallerAway when the caller went to its own execution system and
// nothing continues here.
QE *VIExit(VIEntry *entry);
// The pair of subroutine-priority VIs: an atomic busy flag, never queueing.
// Returns: 1 when the subVI runs in place now; 0 when it is busy (bit
// kRunFlagWaitingForSubroutine is then set in the caller's run flags and the
// caller retries later).
int32 SubrVIEntrance(QE *callerQE, VIEntry *entry);
// Returns: the caller's element to continue with; 0 when the caller was
// asked to wait while inside (wait state kQEWaitInSubroutine, now
// kQEWaiting) and must return to Exec.
QE *SubrVIExit(VIEntry *entry);

// Sets the panel-update words of a subVI call from the caller's run-flags
// word and the data space's own panel words.
void SubVIStartUp(DataSpace *ds);
// Returns: 1 to go on; 0 after posting user event 11 when the panel must be
// logged or printed, or the data shrunk, so that the code yields until the
// user-interface thread has done that work and requeued the entry element.
int32 SubVIFinish(DataSpace *ds);
// The panel work at the end of a run, on the user-interface thread: when the
// data space logs or prints at completion, its values are shown on the panel
// first; then a datalog record is appended (an error alerts and unbinds the
// VI's log file) and the panel printed.
void RunCompletionService(DataSpace *ds);
// The service of user event 11 on the user-interface thread: the run's
// completion work (RunCompletionService), shrinks the data, then puts
// entryQE back on its context's run queue (not on a remote engine).
void SubVIFinishService(DataSpace *ds, QE *entryQE);

// Returns: 0 after posting user event 1 when the VI's panel window is open;
// else the show-panel bit of the call's update word.
int32 ExecOpenFP(UHandle vi, QE *qe);
// Returns: 1 when the VI's panel window is not open (nothing to close); 0
// after posting user event 2.
int32 ExecCloseFP(UHandle vi, QE *qe);
// The services of user events 1 and 2: act only while serial is the data
// space's current one and qe waits for the panel (wait state
// kQEWaitOpenPanel or kQEWaitClosePanel); then open or close the panel
// (not for an aborting qe) and requeue qe.
void ExecOpenFPService(UHandle vi, QE *qe, DataSpace *ds, int32 serial);
void ExecCloseFPService(UHandle vi, QE *qe, DataSpace *ds, int32 serial);
// Opens the panel of a non-reentrant VI.
void OpenSubWindow(UHandle vi);

// Shows the VI's running state: at once on the user-interface context, else
// through user event 9.
void PostVIRunningState(EC *ec, UHandle vi);
// The service of user event 9: the VI is shown running while one of its data
// spaces is in use, else as reserved.
void SetVIRunningState(UHandle vi);
// The first non-zero in-use word of the data space and its clones; 0 for
// none.
int16 DSRunning(UHandle dsh);
}
