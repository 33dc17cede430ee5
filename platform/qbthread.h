// The thread manager: threads with five priority levels, recursive mutexes,
// auto-reset and timed events, and the atomic test-and-set. The only place
// that talks to the operating system's threads.
#pragma once

#include "platform/manager.h"

typedef struct ThThreadRec *ThThread;
typedef struct ThMutexRec *ThMutex;
typedef struct ThEventRec *ThEvent;
typedef struct ThTmoEventRec *ThTmoEvent;

typedef void (*ThThreadProc)(void *arg);

// Priority levels.
enum ThPriority : int32 {
    kThPriBackground = 0,
    kThPriNormal = 1,
    kThPriAboveNormal = 2,
    kThPriHigh = 3,
    kThPriTimeCritical = 4,
};
constexpr int32 kThNumPriorities = 5;
constexpr int32 kThMaxThreads = 128;

struct ThPrioInfo {
    int32 levelsBelowNormal;  // 1
    int32 levelsAboveNormal;  // 3
    int32 usingBoundThreads;
};

struct ThThreadTime {
    uint32 high;
    uint32 low;
};

extern "C" {
// Starts the manager on the start-up thread, before any other thread of the
// system exists: enters the calling thread in slot 0, reads the scheduling
// policy the process runs under and builds the priority table from it and
// the preferences "thpri_bgrnd" .. "thpri_tcrit".
// Returns: mgNoErr; mgErrMemFull when a record or the table's mutex cannot
// be made.
MgErr InitThreads(void);
// Starts a detached thread running proc(arg) and enters it in the first free
// slot of the table.
// Returns: mgNoErr with the record in *thp; mgErrMemFull, and null in *thp,
// when the record cannot be made, the system refuses the thread or the
// table is full (no thread is started then).
MgErr ThThreadCreate(ThThread *thp, ThThreadProc proc, void *arg);
// Removes th from the table and frees the record; the thread itself runs
// on. Returns: mgNoErr (also for null); mgErrArg, after an assertion, for a
// record that is not a thread's.
MgErr ThThreadDestroy(ThThread th);
// Gives th the system priority of level (0..4; 5..32 act as 4), now or, for
// a thread that has not started yet, when it starts.
// Returns: mgNoErr (also for null); mgErrNotEnabled when the system refuses
// the change, which is recorded and leaves the thread as it was; mgErrArg,
// after an assertion, for a level outside 0..32 or a record that is not a
// thread's.
MgErr ThThreadSetPriority(ThThread th, int32 level);
// The lowest level whose system priority is at least th's current one (0
// for null, or when no level is that high).
int32 ThThreadGetPriority(ThThread th);
ThPrioInfo *ThThreadGetPrioInfo(ThPrioInfo *info);
// The calling thread's record; null, after an assertion, for a thread that
// is not in the table.
ThThread ThThreadGetId(void);
// The table slot of th, or of the calling thread for null; -1, after an
// assertion, when it is not in the table.
int32 ThThreadGetIndex(ThThread th);
// The calling thread's slot in the table, or -1 (no assertion) when the
// manager did not start it, for callers that ask whether it did.
int32 ThThreadCallerSlot(void);
bool IsStartUpThread(void);
// The online processors; 1 when the system cannot tell.
int32 ThNumberOfProcessors(void);
// With bound threads the calling thread's processor time, else the
// high-resolution clock, in nanoseconds; returns t.
ThThreadTime *ThGetThreadTime(ThThreadTime *t);
// Sleeps the calling thread for the milliseconds (none for 0 or less).
void ThThreadSleep(int32 milliseconds);
// Gives the processor to another ready thread, if any, and returns: for
// waits on another thread that are expected to end within microseconds.
void ThThreadYield(void);
// Sleeps until tick target when it is after now. Returns: 0 when it is not;
// else MilliSecs after the sleep.
uint32 ThWaitTill(uint32 target, uint32 now);

// Every mutex and event operation accepts null and does nothing, so that the
// managers set up before this one lock safely; a record that is not of its
// kind is an assertion. Creation returns mgNoErr, or mgErrMemFull with null
// stored when the record cannot be made; destruction returns mgNoErr, or
// mgErrArg for a record that is not of its kind.

// A recursive mutex, free; name (may be null) serves debugging only.
MgErr ThMutexCreate(ThMutex *mp, const char *name);
MgErr ThMutexDestroy(ThMutex m);
// The owner may acquire again; each acquire needs its release. A release by
// a thread that is not the owner is an assertion.
void ThMutexAcquire(ThMutex m);
void ThMutexRelease(ThMutex m);

// An auto-reset event, set when initialFlag is non-zero.
MgErr ThEventCreate(ThEvent *ep, const char *name, int32 initialFlag);
MgErr ThEventDestroy(ThEvent e);
// Sets the event and wakes one waiter; signals before a wait count once.
void ThEventSignal(ThEvent e);
void ThEventReset(ThEvent e);
// Blocks until the event is set, then clears it.
void ThEventWait(ThEvent e);

// A timed event with no wake-up tick: the one thread waiting on it sleeps
// until the MilliSecs tick it holds has passed.
MgErr ThTmoEventCreate(ThTmoEvent *ep);
MgErr ThTmoEventDestroy(ThTmoEvent e);
// Sets the wake-up tick (0 = none); a different tick wakes the waiter, which
// then waits for the new one, earlier or later.
void ThTmoEventChangeTmo(ThTmoEvent e, uint32 wakeUpTick);
// Returns once MilliSecs has reached the wake-up tick; with none, waits for
// one to be set and reached.
void ThTmoEventWait(ThTmoEvent e);

// Atomically reads the byte and sets it to 0xFF; 0 means the caller acquired
// the flag, which its owner releases by storing 0.
uint8 TstNSet(uint8 *flag);
// Releases a flag acquired with TstNSet: stores 0 with release order, so that
// what the owner wrote is seen by the next thread that acquires the flag.
void TstNRelease(uint8 *flag);
}

// Holds a mutex for a scope (null does nothing, like the mutex operations);
// Release gives it up early.
class ThMutexGuard {
public:
    explicit ThMutexGuard(ThMutex m) : fMutex(m) { ThMutexAcquire(m); }
    ~ThMutexGuard() { Release(); }
    void Release() {
        if (fHeld) ThMutexRelease(fMutex);
        fHeld = false;
    }
    ThMutexGuard(const ThMutexGuard &) = delete;
    ThMutexGuard &operator=(const ThMutexGuard &) = delete;

private:
    ThMutex fMutex;
    bool fHeld = true;
};
