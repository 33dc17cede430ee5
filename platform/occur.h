// The occurrence manager: occurrences that code fires, handlers that run a
// procedure in the thread group that armed them, occurrences fired at a set
// time, handlers with a time-out, and the interrupt-safe queue that signal
// handlers fill. Also owns gAA, the block of the tick thread's countdown words.
#pragma once

#include <atomic>

#include "platform/manager.h"
#include "platform/qbthread.h"

// An occurrence and an occurrence handler are refnums (cookies) of the
// manager's two jars; 0 is never a refnum.
typedef uint32 Occurrence;
typedef uint32 OccurHdlr;

// A handler's procedure, called with the handler's argument.
typedef void (*OccurHdlrProc)(void *arg);

// Slots of the interrupt-safe queue, and the first slot whose use makes the
// user-interface thread yield at once so that it drains the queue.
constexpr int32 kOccQueueSlots = 1023;
constexpr int32 kOccQueueUrgentSlot = 1013;

// One slot of the interrupt-safe queue. The first byte of the taken word is
// the TstNSet flag; the occurrence is published after the slot is taken, so
// a taken slot whose occurrence is still 0 is being filled.
struct OccQueueSlot {
    uint8 taken;
    uint8 takenPad[3];
    std::atomic<uint32> occurrence;
};

// The asynchronous-action block gAA: four countdown words, then the
// interrupt-safe queue. The tick thread counts words 1 and 3 down without a
// lock; compiled code and the engine poll them.
struct AsyncActionBlock {
    std::atomic<int32> word0;
    std::atomic<int32> uiCountdown;  // word 1: the user-interface time slice
    std::atomic<int32> word2;
    std::atomic<int32> countdown;    // word 3: the second countdown
    OccQueueSlot slots[kOccQueueSlots];
};

static_assert(std::atomic<int32>::is_always_lock_free &&
              std::atomic<uint32>::is_always_lock_free);
static_assert(sizeof(OccQueueSlot) == 8);
static_assert(sizeof(AsyncActionBlock) == 8200);
static_assert(offsetof(AsyncActionBlock, uiCountdown) == 4 &&
              offsetof(AsyncActionBlock, countdown) == 12 &&
              offsetof(AsyncActionBlock, slots) == 16);

extern "C" {
// The block while the manager runs (between InitOccurrences and
// EndOccurrences), else null. Its storage is static: an address taken from
// it (a countdown word) never dangles, even in a signal handler or the tick
// thread after shut-down.
extern std::atomic<AsyncActionBlock *> gAA;

// The boolean preference "HardWaitTimeCritical", read at start-up.
extern int32 gHardWaitTimeCritical;

// Start-up (after the thread manager and the cookie jars): the mutexes, both
// jars, gAA and the timer thread; a second call does nothing. Without its
// timed event or thread the manager still starts (timed work then waits for
// the next change to the timer lists).
// Returns: mgNoErr; mgErrMemFull or the mutex creation's error, nothing then
// left made.
MgErr InitOccurrences(void);
// Stops the timer thread and frees every list, both jars and the mutexes;
// gAA becomes null. Handlers still queued never run.
void EndOccurrences(void);

// Null and stale refnums give mgErrArg throughout. A list node that cannot be
// made gives mgErrMemFull.
// A new occurrence that never fired; 0 when the jar is full or memory fails.
Occurrence AllocOccur(void);
// Fires the occurrence one last time for its armed handlers (marked timed
// out), unbinds every handler and disposes of it. Returns the first queueing
// error (the occurrence is disposed of anyway).
MgErr DeallocOccur(Occurrence occ);
bool ValidOccurrence(Occurrence occ);
// Queues every armed handler of the occurrence on its group and disarms it.
// Returns: mgNoErr; mgErrArg; mgErrMemFull for a handler that could not be
// queued, which then stays armed for the next firing.
MgErr Occur(Occurrence occ);

// A handler bound to occ when occ is valid, else unbound; 0 when it cannot
// be made (nothing is left behind).
OccurHdlr AllocOccurHdlr(Occurrence occ, OccurHdlrProc proc, void *arg);
// Sets procedure and argument, clears the time-out entry and moves the
// handler to occ (a newly bound handler has seen no firing).
// Returns: mgNoErr (also for a stale handler, which is left alone); mgErrArg
// for a null handler; mgErrMemFull, the handler then exactly as it was.
MgErr BindOccurHdlr(OccurHdlr oh, Occurrence occ, OccurHdlrProc proc, void *arg);
// Removes the handler's time-out entry, unbinds it and disposes of it.
MgErr DeallocOccurHdlr(OccurHdlr oh);
// Arms the handler in the calling thread's group. When the occurrence fired
// since the handler last looked (and ignoreEarlier is 0) the procedure runs
// at once on the calling thread instead; an unbound handler also runs at once
// and gives mgErrOccurHdlrUnbound. A time-out of 0 or more (milliseconds)
// queues the handler, marked timed out, when no firing came first.
// Returns: mgNoErr; mgErrArg; mgErrOccurHdlrUnbound; mgErrMemFull when the
// time-out entry cannot be made, the handler then as it was (not armed).
MgErr OnOccurrence(OccurHdlr oh, int32 ignoreEarlier);
MgErr OnOccurrenceWithTimeout(OccurHdlr oh, int32 ignoreEarlier, int32 milliseconds);
// Disarms; the firings so far count as seen.
MgErr CancelOnOccur(OccurHdlr oh);
// Queues an armed handler at once, marked timed out; an unarmed one is left
// alone. mgErrMemFull leaves it armed.
MgErr FireOccurHdlr(OccurHdlr oh);
bool HandlerTimedOut(OccurHdlr oh);

// Thread indexes are those of the thread table. A thread joins the root of
// the given group; a group's event, signalled whenever a handler is queued
// for it, is stored at the root of the thread's group. A thread given its
// own index as the group becomes a root. mgErrArg for an index or group
// outside the table.
MgErr SetOccThreadGroup(int32 threadIndex, int32 group);
MgErr SetOccThreadGroupEvent(int32 threadIndex, ThEvent event);
// Fires what the interrupt-safe queue holds, then runs the handlers queued
// for the calling thread's group, the most recently queued first, with no
// manager lock held. The caller must be a thread of the thread table.
void ChkOccurrences(void);
// Whether the handler was last armed in the calling thread's group, so that
// its procedure runs when this group next checks occurrences. False for a
// stale handler.
bool OccurHdlrInCallerGroup(OccurHdlr oh);
// Whether the group has handlers queued or the interrupt-safe queue holds
// anything; takes no lock.
bool QuickCheckGroupHandlersFired(int32 group);

// Fires occ when MilliSecs reaches tick (at once when it has passed); one
// time per occurrence, a new one replacing the old. mgErrMemFull when the
// entry cannot be made, any earlier time then kept.
MgErr OccurAtTime(Occurrence occ, uint32 tick);
MgErr CancelOccurAtTime(Occurrence occ);

// Queues occ to be fired by the next ChkOccurrences of any thread; an
// occurrence already queued is not queued twice. mgErrOccurQueueFull when
// every slot holds another occurrence; 0 without doing anything when the
// manager is not running. Async-signal-safe: takes no lock and allocates
// nothing.
MgErr InterruptSafeOccur(Occurrence occ);

// What InterruptSafeOccur calls after queuing an occurrence, so that a
// thread asleep waiting for its input (the user-interface thread) wakes and
// fires the queue at once rather than at the end of its sleep. It runs in
// signal handlers: it must be async-signal-safe. Default: none.
// Returns: the procedure registered before.
typedef void (*OccurWakeProc)(void);
OccurWakeProc SetOccurWakeProc(OccurWakeProc proc);
}
