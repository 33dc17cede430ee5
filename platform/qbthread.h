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
MgErr InitThreads(void);
MgErr ThThreadCreate(ThThread *thp, ThThreadProc proc, void *arg);
MgErr ThThreadDestroy(ThThread th);
MgErr ThThreadSetPriority(ThThread th, int32 level);
int32 ThThreadGetPriority(ThThread th);
ThPrioInfo *ThThreadGetPrioInfo(ThPrioInfo *info);
ThThread ThThreadGetId(void);
int32 ThThreadGetIndex(ThThread th);
bool IsStartUpThread(void);
int32 ThNumberOfProcessors(void);
ThThreadTime *ThGetThreadTime(ThThreadTime *t);
void ThThreadSleep(int32 milliseconds);
uint32 ThWaitTill(uint32 target, uint32 now);

MgErr ThMutexCreate(ThMutex *mp, const char *name);
MgErr ThMutexDestroy(ThMutex m);
void ThMutexAcquire(ThMutex m);
void ThMutexRelease(ThMutex m);

MgErr ThEventCreate(ThEvent *ep, const char *name, int32 initialFlag);
MgErr ThEventDestroy(ThEvent e);
void ThEventSignal(ThEvent e);
void ThEventReset(ThEvent e);
void ThEventWait(ThEvent e);

MgErr ThTmoEventCreate(ThTmoEvent *ep);
MgErr ThTmoEventDestroy(ThTmoEvent e);
void ThTmoEventChangeTmo(ThTmoEvent e, uint32 wakeUpTick);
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
