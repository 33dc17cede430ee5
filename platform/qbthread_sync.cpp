// Recursive mutexes, auto-reset events, the timed event the occurrence timer
// sleeps on, and the atomic test-and-set. The mutexes are a lock word with a
// futex to sleep on, so that an uncontended acquire and release is one atomic
// operation each; the events keep their sleepers on a stack of futex words,
// the timed event uses POSIX threads. Every
// operation accepts a null record and does nothing, so that managers set up
// before the thread manager can lock safely.
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"
#include "platform/qbthread_internal.h"
#include "platform/thwake.h"

static const char kDBSource[] = "thread";

namespace {

constexpr uint32 kMutexMagic = FourCC("Mutx");
constexpr uint32 kEventMagic = FourCC("Evnt");

// The identity of the calling thread as a mutex owner: the address of a
// thread-local, unique among living threads and far cheaper than
// pthread_self(), which is an out-of-line call. Null is no thread.
thread_local char tOwnerTag;
inline const void *SelfTag() { return &tOwnerTag; }

// The lock word of a mutex record.
constexpr int32 kLockFree = 0;
constexpr int32 kLockHeld = 1;
constexpr int32 kLockHeldWaiters = 2;  // held, and some thread may sleep on it

long Futex(std::atomic<int32> *word, int op, int32 val) {
    return syscall(SYS_futex, reinterpret_cast<int32 *>(word), op, val, nullptr, nullptr, 0);
}

// Looks at a held lock word this many times, a pause apart, before sleeping:
// a holder running on another processor mostly releases it within that
// time, and sleeping would cost both threads a wake-up.
constexpr int32 kLockSpins = 100;

bool TryLockWord(std::atomic<int32> *word) {
    int32 expected = kLockFree;
    return word->compare_exchange_strong(expected, kLockHeld, std::memory_order_acquire,
                                         std::memory_order_relaxed);
}

// Tells the processor that this is a spin-wait loop.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Takes the lock word: one compare-exchange when it is free; otherwise looks
// again a little while, then marks it as having waiters and sleeps until a
// release hands it over. A wait interrupted by a signal, or one that finds
// the word already changed, just tries again.
void LockWord(std::atomic<int32> *word) {
    if (TryLockWord(word)) return;
    for (int32 i = 0; i < kLockSpins; i++) {
        CpuRelax();
        if (word->load(std::memory_order_relaxed) == kLockFree && TryLockWord(word)) return;
    }
    while (word->exchange(kLockHeldWaiters, std::memory_order_acquire) != kLockFree)
        Futex(word, FUTEX_WAIT_PRIVATE, kLockHeldWaiters);
}

// Frees the lock word and wakes one sleeper when some thread may be asleep.
void UnlockWord(std::atomic<int32> *word) {
    if (word->exchange(kLockFree, std::memory_order_release) == kLockHeldWaiters)
        Futex(word, FUTEX_WAKE_PRIVATE, 1);
}

}  // namespace

// Only the owner changes the count, and only while it holds the lock word;
// other threads read the owner without the lock to learn that they are not it.
struct ThMutexRec {
    uint32 magic;
    std::atomic<int32> state;  // kLockFree, kLockHeld or kLockHeldWaiters
    std::atomic<const void *> owner;  // SelfTag() of the holder, null when free
    int32 count;
    char name[256];
};

// A thread blocked on an event: its own futex word, set when a signal picks
// it. Each thread has one, as it waits on one event at a time.
struct ThEventWaiter {
    std::atomic<int32> picked;
    ThEventWaiter *next;
};

// The blocked threads form a stack, and a signal wakes the one that blocked
// last: the thread most likely still on a processor's caches, and the one
// an execution system's queue woke the time before, so that a stream of
// hand-offs keeps waking the same thread instead of each in turn.
struct ThEventRec {
    uint32 magic;
    pthread_mutex_t mutex;
    int32 flag;
    ThEventWaiter *waiters;  // the most recent first; under the mutex
    ThEventSignalProc onSignal;  // read and written under the mutex
    char name[260];
};

// The wake-up tick is read and written under the record's mutex; the
// condition waits on the monotonic clock, so a change of the time of day
// neither shortens nor lengthens a wait.
struct ThTmoEventRec {
    uint32 magic;
    uint32 wakeUp;  // MilliSecs tick, 0 = none
    uint32 waitsBegun;  // times a waiter has blocked on the condition
    pthread_mutex_t mutex;
    pthread_cond_t cond;
};

namespace {

thread_local ThEventWaiter tEventWaiter;

template <class Rec>
Rec *NewRecord() {
    void *p = AZNewPClr(static_cast<int32>(sizeof(Rec)));
    return p ? new (p) Rec() : nullptr;
}

// Clears the record, so that a stale reference fails the magic check, and
// frees it.
template <class Rec>
MgErr DisposeRecord(Rec *rec) {
    rec->~Rec();
    memset(static_cast<void *>(rec), 0, sizeof(Rec));
    return AZDisposePtr(reinterpret_cast<UPtr>(rec));
}

bool MagicIs(uint32 magic, uint32 expected, int32 line) {
    if (magic == expected) return true;
    DBAssert(kDBSource, line, "bad magic in a mutex or event record");
    return false;
}

bool SysOk(int err, int32 line, const char *call) {
    if (err == 0) return true;
    DBAssert(kDBSource, line, call);
    return false;
}

// Destroys an event or timed event: both hold a mutex, the timed one a
// condition too.
template <class Rec>
MgErr DestroyEventRecord(Rec *e) {
    if (!e) return mgNoErr;
    if (!MagicIs(e->magic, kEventMagic, __LINE__)) return mgErrArg;
    if constexpr (requires { e->cond; })
        SysOk(pthread_cond_destroy(&e->cond), __LINE__, "pthread_cond_destroy failed");
    SysOk(pthread_mutex_destroy(&e->mutex), __LINE__, "pthread_mutex_destroy failed");
    return DisposeRecord(e);
}

void CopyName(char *dst, size_t size, const char *name) {
    if (!name) return;
    strncpy(dst, name, size - 1);
    dst[size - 1] = '\0';
}

}  // namespace

extern "C" MgErr ThMutexCreate(ThMutex *mp, const char *name) {
    ThMutex m = NewRecord<ThMutexRec>();
    *mp = nullptr;
    if (!m) return mgErrMemFull;
    m->state.store(kLockFree, std::memory_order_relaxed);
    m->owner.store(nullptr, std::memory_order_relaxed);
    m->count = 0;
    CopyName(m->name, sizeof m->name, name);
    m->magic = kMutexMagic;
    *mp = m;
    return mgNoErr;
}

extern "C" MgErr ThMutexDestroy(ThMutex m) {
    if (!m) return mgNoErr;
    if (!MagicIs(m->magic, kMutexMagic, __LINE__)) return mgErrArg;
    if (m->state.load(std::memory_order_relaxed) != kLockFree)
        DBAssert(kDBSource, __LINE__, "mutex destroyed while held");
    return DisposeRecord(m);
}

extern "C" void ThMutexAcquire(ThMutex m) {
    if (!m || !MagicIs(m->magic, kMutexMagic, __LINE__)) return;
    const void *self = SelfTag();
    if (m->owner.load(std::memory_order_relaxed) == self) {
        m->count++;
        return;
    }
    LockWord(&m->state);
    m->owner.store(self, std::memory_order_relaxed);
    m->count = 1;
}

extern "C" void ThMutexRelease(ThMutex m) {
    if (!m || !MagicIs(m->magic, kMutexMagic, __LINE__)) return;
    if (m->owner.load(std::memory_order_relaxed) != SelfTag()) {
        DBAssert(kDBSource, __LINE__, "mutex released by a thread that does not own it");
        return;
    }
    if (m->count > 0) m->count--;
    if (m->count > 0) return;
    m->owner.store(nullptr, std::memory_order_relaxed);
    UnlockWord(&m->state);
}

extern "C" MgErr ThEventCreate(ThEvent *ep, const char *name, int32 initialFlag) {
    ThEvent e = NewRecord<ThEventRec>();
    *ep = nullptr;
    if (!e) return mgErrMemFull;
    if (!SysOk(pthread_mutex_init(&e->mutex, nullptr), __LINE__, "pthread_mutex_init failed")) {
        DisposeRecord(e);
        return mgErrMemFull;
    }
    e->flag = initialFlag ? 1 : 0;
    CopyName(e->name, sizeof e->name, name);
    e->magic = kEventMagic;
    *ep = e;
    return mgNoErr;
}

extern "C" MgErr ThEventDestroy(ThEvent e) { return DestroyEventRecord(e); }

// Picks the waiter under the mutex and wakes it after unlocking, so that it
// finds the flag set and the mutex free. Its word is thread-local storage,
// which outlives any wait; a wake that reaches it after it left (it then
// found the flag before sleeping again) is one more spurious return of a
// futex wait, which every waiter on a word tolerates.
extern "C" void ThEventSignal(ThEvent e) {
    if (!e || !MagicIs(e->magic, kEventMagic, __LINE__)) return;
    if (!SysOk(pthread_mutex_lock(&e->mutex), __LINE__, "pthread_mutex_lock failed")) return;
    e->flag = 1;
    ThEventSignalProc proc = e->onSignal;
    ThEventWaiter *w = e->waiters;
    if (w) {
        e->waiters = w->next;
        w->picked.store(1, std::memory_order_release);
    }
    SysOk(pthread_mutex_unlock(&e->mutex), __LINE__, "pthread_mutex_unlock failed");
    if (w) Futex(&w->picked, FUTEX_WAKE_PRIVATE, 1);
    if (proc) proc();
}

extern "C" MgErr ThEventSetSignalProc(ThEvent e, ThEventSignalProc proc) {
    if (!e || !MagicIs(e->magic, kEventMagic, __LINE__)) return mgErrArg;
    if (!SysOk(pthread_mutex_lock(&e->mutex), __LINE__, "pthread_mutex_lock failed")) return mgErrArg;
    e->onSignal = proc;
    SysOk(pthread_mutex_unlock(&e->mutex), __LINE__, "pthread_mutex_unlock failed");
    return mgNoErr;
}

extern "C" void ThEventReset(ThEvent e) {
    if (!e || !MagicIs(e->magic, kEventMagic, __LINE__)) return;
    if (!SysOk(pthread_mutex_lock(&e->mutex), __LINE__, "pthread_mutex_lock failed")) return;
    e->flag = 0;
    SysOk(pthread_mutex_unlock(&e->mutex), __LINE__, "pthread_mutex_unlock failed");
}

// A thread leaves the stack only when a signal picks it; the flag that
// signal set may have been taken meanwhile by a thread that found it
// without sleeping, and the picked thread then waits again.
extern "C" void ThEventWait(ThEvent e) {
    if (!e || !MagicIs(e->magic, kEventMagic, __LINE__)) return;
    if (!SysOk(pthread_mutex_lock(&e->mutex), __LINE__, "pthread_mutex_lock failed")) return;
    while (!e->flag) {
        ThEventWaiter *w = &tEventWaiter;
        w->picked.store(0, std::memory_order_relaxed);
        w->next = e->waiters;
        e->waiters = w;
        SysOk(pthread_mutex_unlock(&e->mutex), __LINE__, "pthread_mutex_unlock failed");
        while (w->picked.load(std::memory_order_acquire) == 0) Futex(&w->picked, FUTEX_WAIT_PRIVATE, 0);
        if (!SysOk(pthread_mutex_lock(&e->mutex), __LINE__, "pthread_mutex_lock failed")) return;
    }
    e->flag = 0;
    SysOk(pthread_mutex_unlock(&e->mutex), __LINE__, "pthread_mutex_unlock failed");
}

extern "C" MgErr ThTmoEventCreate(ThTmoEvent *ep) {
    ThTmoEvent e = NewRecord<ThTmoEventRec>();
    *ep = nullptr;
    if (!e) return mgErrMemFull;
    if (!SysOk(pthread_mutex_init(&e->mutex, nullptr), __LINE__, "pthread_mutex_init failed")) {
        DisposeRecord(e);
        return mgErrMemFull;
    }
    pthread_condattr_t attr;
    int err = pthread_condattr_init(&attr);
    if (err == 0) {
        err = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        if (err == 0) err = pthread_cond_init(&e->cond, &attr);
        pthread_condattr_destroy(&attr);
    }
    if (!SysOk(err, __LINE__, "pthread_cond_init failed")) {
        pthread_mutex_destroy(&e->mutex);
        DisposeRecord(e);
        return mgErrMemFull;
    }
    e->wakeUp = 0;
    e->magic = kEventMagic;
    *ep = e;
    return mgNoErr;
}

extern "C" MgErr ThTmoEventDestroy(ThTmoEvent e) { return DestroyEventRecord(e); }

extern "C" void ThTmoEventChangeTmo(ThTmoEvent e, uint32 wakeUpTick) {
    if (!e || !MagicIs(e->magic, kEventMagic, __LINE__)) return;
    if (!SysOk(pthread_mutex_lock(&e->mutex), __LINE__, "pthread_mutex_lock failed")) return;
    if (e->wakeUp != wakeUpTick) {
        e->wakeUp = wakeUpTick;
        SysOk(pthread_cond_signal(&e->cond), __LINE__, "pthread_cond_signal failed");
    }
    SysOk(pthread_mutex_unlock(&e->mutex), __LINE__, "pthread_mutex_unlock failed");
}

// Returns once MilliSecs has reached the stored wake-up tick. Every wake-up,
// time-out included, re-reads the tick, so a change made meanwhile (earlier,
// later or none) is always obeyed.
extern "C" void ThTmoEventWait(ThTmoEvent e) {
    if (!e || !MagicIs(e->magic, kEventMagic, __LINE__)) return;
    if (!SysOk(pthread_mutex_lock(&e->mutex), __LINE__, "pthread_mutex_lock failed")) return;
    for (;;) {
        uint32 wakeUp = e->wakeUp;
        int err;
        if (wakeUp == 0) {
            e->waitsBegun++;
            err = pthread_cond_wait(&e->cond, &e->mutex);
        } else {
            int32 left = MillisecCmp(wakeUp, MilliSecs());
            if (left <= 0) break;
            timespec until;
            clock_gettime(CLOCK_MONOTONIC, &until);
            until.tv_sec += left / 1000;
            until.tv_nsec += static_cast<long>(left % 1000) * 1000000L;
            if (until.tv_nsec >= 1000000000L) {
                until.tv_sec++;
                until.tv_nsec -= 1000000000L;
            }
            e->waitsBegun++;
            err = pthread_cond_timedwait(&e->cond, &e->mutex, &until);
        }
        if (err != 0 && err != EINTR && err != ETIMEDOUT) {
            DBAssert(kDBSource, __LINE__, "waiting on a timed event failed");
            break;
        }
    }
    SysOk(pthread_mutex_unlock(&e->mutex), __LINE__, "pthread_mutex_unlock failed");
}

uint32 ThTmoEventRecheck(ThTmoEvent e) {
    if (!e || !MagicIs(e->magic, kEventMagic, __LINE__)) return 0;
    if (!SysOk(pthread_mutex_lock(&e->mutex), __LINE__, "pthread_mutex_lock failed")) return 0;
    uint32 begun = e->waitsBegun;
    SysOk(pthread_cond_signal(&e->cond), __LINE__, "pthread_cond_signal failed");
    SysOk(pthread_mutex_unlock(&e->mutex), __LINE__, "pthread_mutex_unlock failed");
    return begun;
}

uint32 ThTmoEventWaitsBegun(ThTmoEvent e) {
    if (!e || !MagicIs(e->magic, kEventMagic, __LINE__)) return 0;
    if (!SysOk(pthread_mutex_lock(&e->mutex), __LINE__, "pthread_mutex_lock failed")) return 0;
    uint32 begun = e->waitsBegun;
    SysOk(pthread_mutex_unlock(&e->mutex), __LINE__, "pthread_mutex_unlock failed");
    return begun;
}

extern "C" uint8 TstNSet(uint8 *flag) {
    return __atomic_exchange_n(flag, static_cast<uint8>(0xFF), __ATOMIC_ACQ_REL);
}

extern "C" void TstNRelease(uint8 *flag) {
    __atomic_store_n(flag, static_cast<uint8>(0), __ATOMIC_RELEASE);
}
