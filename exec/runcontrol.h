// Run control: the Run, Run Continuously and Abort commands, the start of a
// top-level run and its priority inheritance, the reservation of subVIs, the
// end of a run, suspension, retry and resume, and the abort with its wait.
// The commands and the services run on the user-interface thread; Done,
// Suspend, PostReset and RemQEVIEntry run on execution threads and hand the
// rest over as user events.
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
    kUEvtRTMenuCleared = 27,
};
// The window the engine posts its user events to: the application's root.
constexpr intptr_t kRootWindow = -2;

// Results of the commands: texts of the application error list.
enum : int32 {
    kRunErrCannotRun = 1000,     // the VI's state does not allow it
    kRunErrNoPanel = 1001,       // the VI has no panel heap
    kRunErrControlRange = 1002,  // a control is in range error
    kRunErrBadVI = 1003,         // the VI cannot run
};

// The dialog of the reset wait and the built-in text of its message.
constexpr int32 kResetDialogID = 2299;
constexpr int32 kResetDialogTextID = 2026;
constexpr int32 kResetDialogOutOfSight = -16384;
constexpr int32 kDialogCentre = -32768;
// The string list of the error-stop message: 1 "control", 2 "node", 3 the format.
constexpr int32 kErrorStopStringsID = 313;

extern "C" {
// AZ handle {int32 count, data-space handles}: data spaces whose abort is
// still unwinding. Guarded by a mutex of its own, taken after a data space's
// "dsRights" and never the other way round; grows when full.
extern UHandle gResetDataSpaces;

// Makes gResetDataSpaces empty with room for count entries, and its mutex.
// Returns: mgNoErr; mgErrMemFull; the mutex's error.
MgErr InitResetDataSpaces(int32 count);
void DisposeResetDataSpaces(void);
// The number of listed data spaces and the one at index (null outside).
int32 ResetDataSpacesCount(void);
UHandle ResetDataSpaceAt(int32 index);

// The Run command. resumeAllowed lets a suspended VI retry.
// Returns: 0; kRunErrCannotRun in a state that cannot run (a debug line
// says which); kRunErrNoPanel; kRunErrControlRange; kRunErrBadVI when the
// VI cannot run (in the bad state after explaining why).
MgErr DoRunCommand(UHandle vi, int32 resumeAllowed);
// The Run Continuously command: starts an idle VI in that mode, toggles the
// mode of a running one, ends it for a suspended or retrying one.
void DoFreeRunCommand(UHandle vi);
// Starts a top-level run of the data space.
// Returns: 0; kRunErrBadVI, changing nothing, when the VI is bad, not
// executable or its code installed no go procedure; 1 when a log path is not
// usable; LocalGoRights' error.
MgErr Go(UHandle dsh);
// Takes the rights to run: the VI becomes active, its priority is spread
// to its subVIs, its callers become not reservable and its subVIs reserved.
// Returns: 0; kRunErrCannotRun for a standard VI that already runs.
MgErr LocalGoRights(UHandle vi, DataSpace *ds);
void CallGoProcSelect(UHandle dsh, int32 priority);
// Readies the own element at priority through the go slot and queues it.
void CallGoProc(UHandle dsh, int32 priority);
void Reserve(UHandle vi);
void Unreserve(UHandle vi);
// Recomputes the effective priority of the VI's data spaces from its own
// and its callers' and, when it changed, of its subVIs in turn.
void AdjustPriority(UHandle vi);

// The services of the user events, on the user-interface thread.
// DoneService ends a top-level run: one not aborted first logs and prints
// the panel as the VI asks (RunCompletionService); then the VI goes idle, or
// its next continuous run starts.
void DoneService(UHandle dsh);
void SuspendService(DataSpace *ds);
// Ignored when serial is not the data space's current one.
void ResetService(UHandle dsh, intptr_t object, int32 code, int32 source, int32 serial);

// Whether the clump that runs on the calling thread is being aborted: the
// abort flag of its element, or of its data space's own element, is set.
// False on a thread that runs no clump. Any thread.
bool CallingClumpAborting(void);
// Ends a run from the running thread: posts user event 6. Returns 0.
int32 Done(UHandle dsh);
// Posts user event 7 for the data space. Returns 0.
int32 Suspend(DataSpace *ds);
// Ends a run from the running thread: posts user event 6. Returns 0.
int32 Done(UHandle dsh);
// Posts user event 8 with the data space's current serial.
int32 PostReset(DataSpace *ds, intptr_t object, int32 code, int32 source);
// Takes qe out of the VI whose entry lock is entry, for an abort, under the
// entry's "dsRights". No qe, the owner of the entry, or any qe of a proxy
// caller VI: the whole hierarchy is reset (its elements get their abort flags
// and the data space goes to the front of gResetDataSpaces). The own element:
// only its abort flag is set. Any other: it waits in the entry's queue and is
// handed back to its home context's run queue to unwind.
// Returns: 1 for a whole reset, else 0.
int32 RemQEVIEntry(QE *qe, VIEntry *entry);

void Resume(UHandle vi);
void ResumeCore(UHandle dsh);
void RetryCore(UHandle dsh);
// Under "dsRights": clears the abort flags behind the entry element and
// decides whether a suspended run may be retried.
// Returns: non-zero when it may (retry pending set); 0 when an abort of
// part of the hierarchy is unwinding.
int32 HandleRetryReset(DataSpace *ds);
// The Abort command.
void DoResetCommand(UHandle vi);
// Returns: 0 when the reset was started; kRunErrCannotRun when the state
// has nothing to reset.
MgErr ResetVI(UHandle dsh);
// Aborts the run of the data space and, unless a reset wait runs already,
// waits for every listed abort to unwind with the reset dialog: out of
// sight until gResettingDlgDelay milliseconds have passed, then centred.
// Side effects: serves every queued user event 6 once the wait is over.
void Reset(UHandle dsh);
// Puts each waiting element of the listed data spaces back on a run queue
// (unless the handler it waits with has just done so) and takes off the list
// those whose elements have all unwound.
// Returns: true when the list is empty.
int32 IsResetComplete(void);
// Takes a disposed data space off the list.
void ResetDSRemove(UHandle dsh);
// Shows the error stop of a run: a message naming the top-level VI, the
// place in the subVI and the subVI, with code (not for mgErrCancelled).
void VIErrorNotify(UHandle vi, UHandle dsh, UHandle subVI, int32 index, MgErr code);
// Single stepping is not part of this system: does nothing. Returns 0.
int32 StopStep(void);

// Which data space a panel shows.
void SetDataSpaceFPHeapStatus(UHandle dsh, UHandle panelHeap, int16 status);
void SetDataSpaceWindowStatus(UHandle panelHeap, int32 open);
void ChangeHeapCurDS(UHandle panelHeap, UHandle oldDsh, UHandle newDsh);
}
