// Execution systems: the 26 slots with their run queues and execution
// contexts, the priority queues, the start and stop of the engine, the
// thread-count preferences, and the tick procedure that counts down the
// contexts' yield words.
#pragma once

#include "exec/execrecords.h"

constexpr int32 kNumESysSlots = 26;
constexpr int32 kNumESystems = 6;  // the user-interface system and five others
constexpr int32 kNumESysPriorities = 5;
// The priority of a subroutine-priority VI, kept in its record and data
// space; it has no row of its own in the table of slots by priority.
constexpr int32 kSubroutinePriority = 5;

// The row of gESysByPriority that a priority selects: a subroutine's 5 runs
// in the row of the highest priority (4), a priority below 0 in the row of 0.
constexpr int32 ESysPriorityRow(int32 priority) {
    return priority < 0 ? 0 : priority >= kNumESysPriorities ? kNumESysPriorities - 1 : priority;
}

extern "C" {
// Engine state; see InitExec. Words read by other threads without a lock are
// read through std::atomic_ref.
extern PrEQ *gRQ;
extern EC *gEC;
extern int32 gNTotalExecSystems;
extern int32 gNEContexts;
extern int32 gNECsCreated;
extern int32 gThreadedApp;
extern int32 gRealESysIdx[kNumESysSlots];
extern PrEQ *gESysRQs[kNumESysSlots];
extern EC *gESysECs[kNumESysSlots];
extern int32 gESysByPriority[kNumESysPriorities][kNumESystems];
extern const int32 gESysFirstSlot[kNumESystems];
extern int32 gESysStdNParallel;
extern int32 gNProcessors;
extern int32 gExecSlice;
extern int32 gTickerWorking;
extern int32 gResettingDlgDelay;
extern int32 gUseOldData;
extern int32 gUseOldDataOnArrays;
extern ThMutex gExecSystemRights;
extern ThMutex gCleanTblMutex;
extern ThMutex gGPIBMutex;
extern int32 gExecInited;
extern int32 gResetInProgress;
extern int32 gCustomConfigInFile;
extern int32 gFactDefaultsUsed;
extern intptr_t gQBInternals[6];

// The slot's name ("normalPriorityESys"), and its thread-count preference key
// as a Pascal string (null for slot 0).
const char *ESysSlotName(int32 slot);
ConstPStr ESysSlotKey(int32 slot);
// The slot's defaults: thread count, fallback slot, system and priority.
int32 ESysDefaultThreads(int32 slot);
int32 ESysFallback(int32 slot);
int32 ESysSystem(int32 slot);
int32 ESysPriority(int32 slot);

// Reads the preferences, sizes the engine, starts the tick thread and the
// worker threads, and resolves every slot to the one that serves it.
// Returns: mgNoErr; mgErrMemFull; the error of a mutex, event or thread
// creation. On any error FinishExec has already run.
MgErr InitExec(void);
// Stops the worker threads and the tick thread and frees the engine; safe
// after a partial InitExec and when the engine never started.
void FinishExec(void);
// The thread-count record of the preferences dialog in a DS handle (mode 0
// factory values, 1 from the preference file, 2 write it).
// Returns: mgNoErr; mgErrArg for a null handle or another mode; the resize's
// error for an unmarked record in modes 0 and 1.
MgErr ConfigExec(UHandle h, int32 mode);

// The slot that serves priority in system (0..5; -1 is taken as 1, the
// standard system), from the table InitExec filled in; the priority picks
// its row through ESysPriorityRow, so a subroutine's 5 is served as 4.
// Returns: the slot; 0 (with an assertion) for a system out of range.
int32 GetESystemIndex(int32 priority, int32 system);
// Puts qe on the run queue of its data space: the slot of the data space's
// effective priority in the standard system when it prefers no execution
// system, else its resolved slot. qe must be in no queue.
// Side effects: as EnqPrEQ (the run queue's mutex, one thread of the slot
// woken). An element or data space without its magic, or a slot without a
// run queue, asserts and nothing is queued. Any thread.
void EnQRunQ(QE *qe);
// Puts qe on the run queue that serves slot (0..25); qe must be in no queue.
// Side effects: as EnqPrEQ. A bad element, a slot out of range or one
// without a run queue (before InitExec) asserts and nothing is queued. Any
// thread.
void EnqPrRunQ(int32 slot, QE *qe);
// Puts qe on the run queue that serves system (0..5) at its data space's
// effective priority; system 0 is the one slot 0.
// Side effects: as EnqPrEQ; bad arguments assert and nothing is queued. Any
// thread.
void EnQEClassPrRunQ(int32 system, QE *qe);
// Takes qe off the main queue of the run queue that serves its data space's
// resolved slot; an element that rests or waits elsewhere stays where it is.
// Side effects: takes that run queue's mutex. Any thread.
void RemRunQ(QE *qe);
// The context of the calling thread: context 0 for every thread when the
// engine is unthreaded; else the context of the worker thread, or context 0
// on the thread that ran InitExec.
// Returns: the context; null before InitExec, after FinishExec, and on a
// thread that serves no context (or one of an earlier start).
EC *GetCurrentEC(void);
// The context that should run a clump bound to slot: ec itself when it is a
// context of the slot that serves slot, else that slot's first context.
// Returns: that context (null before InitExec); ec, with an assertion, for
// a slot out of range.
EC *GetPreferredEC(EC *ec, int32 slot);
// Sleeps the calling thread until the millisecond tick till, for a caller
// that must not yield: a thread without a context (ec null), or a
// time-critical context while gHardWaitTimeCritical is set.
// Returns: 0 without sleeping for any other context (the caller then waits
// by yielding); else MilliSecs after the sleep, or now when till has passed.
uint32 RealWait(EC *ec, uint32 till, uint32 now);
// Blocks until no other context runs a clump of the data space (its current
// element belongs to it), looking every 10 ms; the calling thread's own
// context is not waited for. A null or empty handle, or no engine, returns
// at once.
// Side effects: a waited-for context of background priority runs at normal
// priority while the caller sleeps. Any thread.
void WaitExecutionCompleted(UHandle dataSpaceHandle);
// The calling thread's context's info word for compiled code. Modes: 0
// reads it; 1 sets it to value; 2 makes value the address of the word (0:
// none, then reads give 0); 3 the address of the word after it; 4 the
// address of gQBInternals.
// Returns: the word (mode 0), its old value (1), 0 (2), the address (3, 4);
// 0 for another mode, and (but for mode 4) without a context or a word.
intptr_t GetSetQBInfo(int32 mode, intptr_t value);

// Makes preq a run queue for slot: a main queue of kExecQMaxLevels levels,
// a resting queue of one level, and, when threaded, the mutex
// "<name>:qRights" and the event "<name>:qeAvail" (unless preq->qeAvail
// already holds one, as slot 0 takes the user-interface wake-up event).
// The slot and the magic are set last; nContexts and firstEC are left alone.
// Returns: mgNoErr; mgErrArg for a null preq; mgErrMemFull; the error of
// the mutex or event creation.
// Side effects: on failure what was made here is disposed of, an event that
// came with the record stays in it, and the magic is 0. Called by InitExec
// under gExecSystemRights before any worker thread starts.
MgErr InitPrEQ(PrEQ *preq, const char *name, int32 threaded, int32 slot);
// Destroys the run queue's mutex, its event (one that came with the record
// too, so the caller takes a borrowed event out first) and its queues, and
// clears the magic; elements still queued are not touched. Takes null, and
// a record that InitPrEQ left half made or never saw (zeroed). No lock is
// taken: called by FinishExec after the worker threads stopped.
void DisposePrEQ(PrEQ *preq);
// Makes an empty priority queue of levels levels (1..kExecQMaxLevels); an
// element's priority is clamped to 0..levels. The queue has no lock of its
// own: the lock of whatever keeps it (run queue, subVI entry, unit-access
// record) guards it. Any thread.
// Returns: mgNoErr and *out; mgErrArg (with an assertion) for a null out or
// a level count out of range; mgErrMemFull. *out is null on failure.
MgErr InitExecQ(ExecQ **out, int32 levels);
// Frees the queue and clears its magic (null does nothing); elements still
// linked in it are not touched.
void DisposeExecQ(ExecQ *q);
// Links qe behind the elements of its priority and in front of those of
// lower priority; the priority is first copied from its data space's
// effective priority into qe->qPriority.
// Side effects: an element already in a queue, without its magic, or a
// queue that is not consistent asserts and nothing is linked. Nobody is
// woken. The caller holds the lock that guards q.
void EnQUnprotected(ExecQ *q, QE *qe);
// Unlinks the head: the first come of the highest priority.
// Returns: the element, its link cleared; null when the queue is empty, or
// (with an assertion) when the queue or its head is not valid.
// Side effects: the caller holds the lock that guards q.
QE *DeQUnprotected(ExecQ *q);
// Unlinks qe wherever it is in q. qe->qPriority must be the one it was
// queued with: the search starts behind the elements of higher priority.
// Returns: 1 when qe was removed; 0 when it was not in q, qe is null, or
// (with an assertion) q is not valid.
// Side effects: qe's link cleared. The caller holds the lock that guards q.
int32 RemQUnprotected(ExecQ *q, QE *qe);
// Puts qe, which must be in no queue, on the main queue in priority order.
// Side effects: takes the run queue's mutex; signals its event, which wakes
// one thread of the slot. A run queue without its magic or an element
// already linked asserts and nothing is queued. Any thread.
void EnqPrEQ(PrEQ *preq, QE *qe);
// The next element for context ec: the main queue's head, else (when the
// main queue is empty) a resting element. With wait 1 (a worker) it waits
// for the run queue's event before each look, until it has an element or
// ec->keepRunning is cleared; with wait 0 (the user-interface context) it
// looks once.
// Returns: the element; null when nothing was queued (wait 0), when
// ec->keepRunning is cleared, or (with an assertion) for bad arguments.
// Side effects: runs ChkOccurrences before each look; takes the run queue's
// mutex; signals the event again when work is left behind or when it
// returns for a stop, so that the next thread of the slot wakes too;
// updates the resting word. Only ec's own thread (its Exec loop) calls it.
QE *DeqPrEQ(PrEQ *preq, int32 wait, EC *ec);
// Takes qe off the main queue; resting elements are not searched.
// Returns: 1 when qe was removed; 0 when it was not there, or (with an
// assertion) for a run queue without its magic.
// Side effects: takes the run queue's mutex; nobody is woken. Any thread.
int32 RemPrEQ(PrEQ *preq, QE *qe);
// Called by the context whose clump qe (in no queue) yielded. Every second
// call while elements rest, they go back on the main queue. When the main
// queue's head is of qe's priority or higher, the head is taken and qe goes
// behind the elements of its own priority.
// Returns: the element the context runs next: the head, or qe itself when
// nothing waits that may go first (or, with an assertion, for bad
// arguments).
// Side effects: takes the run queue's mutex unless nothing waits (read
// without it); flips the rotation word; signals the event when qe was
// queued. Only the thread of the context that ran qe calls it.
QE *RotPrEQ(PrEQ *preq, QE *qe);
// Puts the running element qe (in no queue) aside on the resting queue of
// its context's run queue: it is taken again only when the main queue is
// empty, or after WakeUpRest or the rotation of RotPrEQ. An element that
// unwinds an abort goes on the main queue instead.
// Side effects: sets the resting word; takes the run queue's mutex and
// signals its event. Bad arguments assert and nothing is queued. Called by
// compiled code on the context's thread.
void Rest(QE *qe);
// Moves the resting elements of every run queue back on its main queue, in
// priority order. Nothing before InitExec.
// Side effects: takes each run queue's mutex in turn, clears its resting
// word and signals its event; queues with nothing resting are untouched.
// Any thread.
void WakeUpRest(void);

// The engine's tick procedure, installed with CDMgrSetProc when threaded.
void ExecTickProc(void);
}
