// Threads: the table of the program's threads, their creation through a cover
// routine, and the five priority levels mapped onto the scheduling policy the
// process runs under. Every manager that owns a thread creates it here.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <linux/capability.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbsort.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"
#include "platform/qbthread_internal.h"

static const char kDBSource[] = "thread";

// Every field is read and written under gCreateThread.
struct ThThreadRec {
    uint32 magic;
    pthread_t id;
    ThThreadProc proc;  // kept with bound threads only
    void *arg;
    pid_t lwpId;        // kernel thread id, 0 until the thread has started
    uint64 serial;      // tells this record from a later one at the same address
    int32 level;        // the level last set
    int32 pendingLevel; // set before the thread started; -1 when none
    int32 refusedLevel; // the last level the system refused; -1 when none
    int32 refusedErr;   // and the error number it gave
    bool ended;         // the procedure has returned; the kernel id may be reused
};

namespace {

constexpr uint32 kThreadMagic = FourCC("Thrd");

// How levels reach the system: kinds of the scheduling policy in force.
enum SchedKind : int32 {
    kSchedNone = 0,        // no way to change priorities; every level is the base
    kSchedTimeSharing = 1, // SCHED_OTHER, SCHED_BATCH: per-thread nice values
    kSchedRealTime = 2,    // SCHED_FIFO, SCHED_RR: static priorities
};

ThThread gThreadTable[kThMaxThreads];
ThMutex gCreateThread = nullptr;
// Counts the changes of gThreadTable (each made under gCreateThread), so that
// a thread may keep its own slot from one lookup to the next without the
// lock while the table stays as it was.
std::atomic<uint64> gTableChanges{0};
// The calling thread's slot as last looked up, and the table's change count
// at that time.
thread_local int32 tCallerSlot = -1;
thread_local uint64 tCallerSlotChanges = 0;

void TableChanged() { gTableChanges.fetch_add(1, std::memory_order_release); }
pthread_t gStartUpThread;
uint64 gLastSerial = 0;

// Written by InitThreads before any other thread exists, read-only after.
int32 gUsingBoundThreads = 0;
int32 gSchedPolicy = SCHED_OTHER;
int32 gSchedKind = kSchedNone;
int32 gPriorityTable[kThNumPriorities];
ThPrioInfo gPrioInfo;

// Holds "gCreateThread" for a scope.
struct CreateThreadLock : ThMutexGuard {
    CreateThreadLock() : ThMutexGuard(gCreateThread) {}
};

// What the cover routine needs of its thread; it owns and frees the block, so
// that it never depends on a record that ThThreadDestroy may have freed.
struct StartBlock {
    ThThread record;
    uint64 serial;
    ThThreadProc proc;
    void *arg;
};

bool IsThreadRecord(ThThread th, int32 line) {
    if (th->magic == kThreadMagic) return true;
    DBAssert(kDBSource, line, "bad magic in a thread record");
    return false;
}

ThThread NewThreadRecord() {
    void *p = AZNewPClr(static_cast<int32>(sizeof(ThThreadRec)));
    if (!p) return nullptr;
    ThThread th = new (p) ThThreadRec();
    th->level = kThPriNormal;
    th->pendingLevel = -1;
    th->refusedLevel = -1;
    th->serial = ++gLastSerial;
    return th;
}

MgErr DisposeThreadRecord(ThThread th) {
    memset(static_cast<void *>(th), 0, sizeof(ThThreadRec));
    return AZDisposePtr(reinterpret_cast<UPtr>(th));
}

// The slot of th, or -1. Caller holds gCreateThread.
int32 SlotOf(ThThread th) {
    for (int32 i = 0; i < kThMaxThreads; i++)
        if (gThreadTable[i] == th) return i;
    return -1;
}

// The slot of the calling thread, or -1. A record whose procedure has ended
// is skipped: its system id may already belong to another thread.
int32 SlotOfCaller() {
    pthread_t self = pthread_self();
    for (int32 i = 0; i < kThMaxThreads; i++) {
        ThThread th = gThreadTable[i];
        if (th && !th->ended && pthread_equal(th->id, self)) return i;
    }
    return -1;
}

// The record a cover routine started for, if it is still in the table.
ThThread LiveRecord(ThThread th, uint64 serial) {
    if (SlotOf(th) < 0 || th->serial != serial) return nullptr;
    return th;
}

bool HasCapSysNice() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    return (data[CAP_TO_INDEX(CAP_SYS_NICE)].effective & CAP_TO_MASK(CAP_SYS_NICE)) != 0;
}

// The highest time-sharing priority (negated nice value) the process may
// give its threads: 20 with CAP_SYS_NICE, else what RLIMIT_NICE allows.
int32 BestTimeSharingPriority() {
    if (HasCapSysNice()) return 20;
    rlimit rl;
    if (getrlimit(RLIMIT_NICE, &rl) != 0) return -20;
    rlim_t ceiling = rl.rlim_cur == RLIM_INFINITY ? 40 : std::min<rlim_t>(rl.rlim_cur, 40);
    return static_cast<int32>(ceiling) - 20;
}

const char *PolicyName(int policy) {
    switch (policy) {
    case SCHED_OTHER: return "SCHED_OTHER";
    case SCHED_BATCH: return "SCHED_BATCH";
    case SCHED_IDLE: return "SCHED_IDLE";
    case SCHED_FIFO: return "SCHED_FIFO";
    case SCHED_RR: return "SCHED_RR";
    default: return "unknown";
    }
}

// The current system priority of a thread, larger meaning more urgent.
bool ReadSystemPriority(pid_t lwpId, pthread_t id, int32 *prio) {
    switch (gSchedKind) {
    case kSchedTimeSharing: {
        errno = 0;
        int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(lwpId));
        if (nice == -1 && errno != 0) return false;
        *prio = -nice;
        return true;
    }
    case kSchedRealTime: {
        int policy;
        sched_param param;
        if (pthread_getschedparam(id, &policy, &param) != 0) return false;
        *prio = param.sched_priority;
        return true;
    }
    default:
        *prio = 0;
        return true;
    }
}

// Gives a started thread the system priority prio; 0 or the error number.
int WriteSystemPriority(ThThread th, int32 prio) {
    switch (gSchedKind) {
    case kSchedTimeSharing:
        // The kernel clamps nice values to its range.
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(th->lwpId), -prio) != 0) return errno;
        return 0;
    case kSchedRealTime: {
        sched_param param{};
        param.sched_priority = std::clamp(prio, sched_get_priority_min(gSchedPolicy),
                                          sched_get_priority_max(gSchedPolicy));
        return pthread_setschedparam(th->id, gSchedPolicy, &param);
    }
    default:
        return 0;
    }
}

// Sets the thread's priority to the table entry of level (0..4). A thread
// that has not reached its cover routine gets the level when it does. A
// change the system refuses is kept in the record and answered with
// mgErrNotEnabled. Caller holds gCreateThread.
MgErr SetThreadLevel(ThThread th, int32 level) {
    th->level = level;
    if (th->ended) return mgNoErr;
    if (th->lwpId == 0) {
        th->pendingLevel = level;
        return mgNoErr;
    }
    int32 prio = gPriorityTable[level];
    int err = WriteSystemPriority(th, prio);
    if (err == 0) {
        th->refusedLevel = -1;
        th->refusedErr = 0;
        return mgNoErr;
    }
    if (err == EPERM || err == EACCES) {
        th->refusedLevel = level;
        th->refusedErr = err;
        DBPrintf("Thread %d: priority level %d (system priority %d) refused by the system, error %d.",
                 static_cast<int>(th->lwpId), level, prio, err);
        return mgErrNotEnabled;
    }
    DBAssert(kDBSource, __LINE__, "setting a thread priority failed");
    return mgErrNotEnabled;
}

// Marks the record ended when the procedure returns or the thread exits, so
// that its system ids are no longer used.
class EndMarker {
public:
    EndMarker(ThThread th, uint64 serial) : th_(th), serial_(serial) {}
    ~EndMarker() {
        CreateThreadLock lock;
        if (ThThread th = LiveRecord(th_, serial_)) th->ended = true;
    }
    EndMarker(const EndMarker &) = delete;
    EndMarker &operator=(const EndMarker &) = delete;

private:
    ThThread th_;
    uint64 serial_;
};

// Start routine of every thread: records the kernel thread id, applies a
// priority level set before the thread got here, then runs the procedure.
// It waits for ThThreadCreate to enter the record in the table.
void *LWPCoverProc(void *p) {
    StartBlock start = *static_cast<StartBlock *>(p);
    delete static_cast<StartBlock *>(p);
    pid_t lwpId = gettid();
    {
        CreateThreadLock lock;
        if (ThThread th = LiveRecord(start.record, start.serial)) {
            th->lwpId = lwpId;
            if (th->pendingLevel >= 0) {
                int32 level = th->pendingLevel;
                th->pendingLevel = -1;
                SetThreadLevel(th, level);
            }
        }
    }
    EndMarker end(start.record, start.serial);
    start.proc(start.arg);
    return nullptr;
}

// Caller holds gCreateThread.
MgErr CreateThreadLocked(ThThread *thp, ThThreadProc proc, void *arg) {
    *thp = nullptr;
    int32 slot = SlotOf(nullptr);
    if (slot < 0) {
        DBPrintf("Thread Array full!!");
        return mgErrMemFull;
    }
    ThThread th = NewThreadRecord();
    if (!th) return mgErrMemFull;
    if (gUsingBoundThreads) {
        th->proc = proc;
        th->arg = arg;
    }
    StartBlock *start = new (std::nothrow) StartBlock{th, th->serial, proc, arg};
    if (!start) {
        DisposeThreadRecord(th);
        return mgErrMemFull;
    }
    pthread_attr_t attr;
    int err = pthread_attr_init(&attr);
    if (err == 0) {
        err = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t id;
        if (err == 0) err = pthread_create(&id, &attr, LWPCoverProc, start);
        pthread_attr_destroy(&attr);
        if (err == 0) th->id = id;
    }
    if (err != 0) {
        delete start;
        DisposeThreadRecord(th);
        return mgErrMemFull;
    }
    th->magic = kThreadMagic;
    gThreadTable[slot] = th;
    TableChanged();
    *thp = th;
    return mgNoErr;
}

// Reads the process's scheduling policy and sets gSchedPolicy, gSchedKind,
// the limit L and the base B of the priorities.
void ReadSchedulingState(int32 *limit, int32 *base) {
    *limit = 0;
    *base = 0;
    int policy;
    sched_param param;
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) {
        DBPrintf("Threadinfo: pthread_getschedparam failed");
        return;
    }
    gSchedPolicy = policy;
    DBPrintf("Threadinfo: policy = %d, name = \"%s\"", policy, PolicyName(policy));
    switch (policy) {
    case SCHED_OTHER:
    case SCHED_BATCH: {
        errno = 0;
        int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        if (nice == -1 && errno != 0) {
            DBPrintf("Threadinfo: getpriority failed");
            return;
        }
        *base = -nice;
        *limit = std::max(*base, BestTimeSharingPriority());
        DBPrintf("(TS): best priority = %d, priority = %d, nice = %d", *limit, *base, nice);
        gSchedKind = kSchedTimeSharing;
        break;
    }
    case SCHED_FIFO:
    case SCHED_RR: {
        timespec quantum{};
        sched_rr_get_interval(0, &quantum);
        *limit = sched_get_priority_max(policy);
        *base = param.sched_priority;
        DBPrintf("(RT): maxpri = %d, pri = %d, tqsecs = %u, tqnsecs = %d", *limit, *base,
                 static_cast<unsigned>(quantum.tv_sec), static_cast<int>(quantum.tv_nsec));
        gSchedKind = kSchedRealTime;
        break;
    }
    default:
        DBPrintf("ThreadInfo: scheduler class not recognized, using unbound threads");
        break;
    }
}

}  // namespace

void ThBuildPriorityTable(int32 base, const int32 *const prefs[kThNumPriorities],
                          int32 table[kThNumPriorities]) {
    for (int32 level = 0; level < kThNumPriorities; level++) {
        table[level] = base - 2 + 2 * level;
        if (prefs && prefs[level]) table[level] = *prefs[level];
    }
    QSort(table, kThNumPriorities, sizeof table[0], CmpInt32);
}

void ThGetPriorityTable(int32 table[kThNumPriorities]) {
    std::copy(gPriorityTable, gPriorityTable + kThNumPriorities, table);
}

bool ThThreadGetRefusedPriority(ThThread th, int32 *level, int32 *err) {
    if (!th) return false;
    CreateThreadLock lock;
    if (!IsThreadRecord(th, __LINE__) || th->refusedLevel < 0) return false;
    *level = th->refusedLevel;
    *err = th->refusedErr;
    return true;
}

extern "C" MgErr InitThreads(void) {
    // A later start-up on the same thread frees that thread's record of the
    // earlier one; records of threads still running elsewhere stay theirs.
    if (ThThread old = gThreadTable[0]; old && pthread_equal(old->id, pthread_self()))
        DisposeThreadRecord(old);
    std::fill(gThreadTable, gThreadTable + kThMaxThreads, nullptr);
    ThThread th = NewThreadRecord();
    QB_ASSERT(th != nullptr);
    if (!th) return mgErrMemFull;

    int32 limit, base;
    ReadSchedulingState(&limit, &base);
    if (limit >= base + 6) {
        DBPrintf("Using bound threads.");
        gUsingBoundThreads = 1;
    } else {
        int32 prio = 0;
        bool ok = ReadSystemPriority(gettid(), pthread_self(), &prio);
        if (!ok) prio = 0;
        DBPrintf("Not using bound threads, base priority = %d%s.", prio,
                 ok ? "" : " (error getting init thread priority)");
        gUsingBoundThreads = 0;
        base = prio;
    }
    gPrioInfo.levelsBelowNormal = 1;
    gPrioInfo.levelsAboveNormal = 3;
    gPrioInfo.usingBoundThreads = gUsingBoundThreads;

    static const ConstPStr kPrefKeys[kThNumPriorities] = {
        "thpri_bgrnd"_ps, "thpri_normaL"_ps, "thpri_high"_ps, "thpri_vhigh"_ps, "thpri_tcrit"_ps,
    };
    int32 values[kThNumPriorities] = {};
    const int32 *prefs[kThNumPriorities] = {};
    for (int32 level = 0; level < kThNumPriorities; level++)
        if (CfgGetDefault(cfgTypeInt, kPrefKeys[level], &values[level]) == mgNoErr)
            prefs[level] = &values[level];
    ThBuildPriorityTable(base, prefs, gPriorityTable);

    gStartUpThread = pthread_self();
    th->id = gStartUpThread;
    th->lwpId = gettid();
    th->magic = kThreadMagic;
    gThreadTable[0] = th;
    TableChanged();
    // The table's mutex outlives a shut-down, like the table.
    if (gCreateThread) return mgNoErr;
    return ThMutexCreate(&gCreateThread, "gCreateThread");
}

extern "C" MgErr ThThreadCreate(ThThread *thp, ThThreadProc proc, void *arg) {
    CreateThreadLock lock;
    return CreateThreadLocked(thp, proc, arg);
}

extern "C" MgErr ThThreadDestroy(ThThread th) {
    if (!th) return mgNoErr;
    CreateThreadLock lock;
    if (!IsThreadRecord(th, __LINE__)) return mgErrArg;
    int32 slot = SlotOf(th);
    if (slot >= 0) gThreadTable[slot] = nullptr;
    TableChanged();
    return DisposeThreadRecord(th);
}

// Levels 5 to 32 act as the highest level; a level outside 0..32 is a broken
// caller.
extern "C" MgErr ThThreadSetPriority(ThThread th, int32 level) {
    if (!th) return mgNoErr;
    CreateThreadLock lock;
    if (!IsThreadRecord(th, __LINE__)) return mgErrArg;
    if (level < 0 || level > 32) {
        DBAssert(kDBSource, __LINE__, "thread priority level out of range");
        return mgErrArg;
    }
    return SetThreadLevel(th, std::min(level, kThNumPriorities - 1));
}

// The lowest level whose system priority is at least the thread's current
// one, 0 when no level is that high.
extern "C" int32 ThThreadGetPriority(ThThread th) {
    if (!th) return 0;
    CreateThreadLock lock;
    if (!IsThreadRecord(th, __LINE__)) return 0;
    int32 prio;
    if (th->ended || th->lwpId == 0 || !ReadSystemPriority(th->lwpId, th->id, &prio))
        prio = gPriorityTable[th->level];
    for (int32 level = 0; level < kThNumPriorities; level++)
        if (gPriorityTable[level] >= prio) return level;
    return 0;
}

extern "C" ThPrioInfo *ThThreadGetPrioInfo(ThPrioInfo *info) {
    if (info) *info = gPrioInfo;
    return info;
}

extern "C" ThThread ThThreadGetId(void) {
    CreateThreadLock lock;
    int32 slot = SlotOfCaller();
    if (slot < 0) {
        DBAssert(kDBSource, __LINE__, "calling thread is not in the thread table");
        return nullptr;
    }
    return gThreadTable[slot];
}

extern "C" int32 ThThreadGetIndex(ThThread th) {
    // The caller's own slot is asked for between every two clumps the engine
    // runs: while the table has not changed since this thread last looked,
    // its slot is the one it found then.
    if (!th && tCallerSlot >= 0 &&
        gTableChanges.load(std::memory_order_acquire) == tCallerSlotChanges)
        return tCallerSlot;
    CreateThreadLock lock;
    int32 slot = th ? SlotOf(th) : SlotOfCaller();
    if (slot < 0) DBAssert(kDBSource, __LINE__, "thread is not in the thread table");
    if (!th) {
        tCallerSlot = slot;
        tCallerSlotChanges = gTableChanges.load(std::memory_order_relaxed);
    }
    return slot;
}

extern "C" int32 ThThreadCallerSlot(void) {
    CreateThreadLock lock;
    return SlotOfCaller();
}

extern "C" bool IsStartUpThread(void) {
    return pthread_equal(pthread_self(), gStartUpThread) != 0;
}

extern "C" int32 ThNumberOfProcessors(void) {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : static_cast<int32>(n);
}

extern "C" ThThreadTime *ThGetThreadTime(ThThreadTime *t) {
    if (!t) return t;
    if (gUsingBoundThreads) {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        uint64 ns = uint64(ts.tv_sec) * 1000000000u + uint64(ts.tv_nsec);
        t->high = static_cast<uint32>(ns >> 32);
        t->low = static_cast<uint32>(ns);
    } else {
        HRTime hr;
        HRWallClockTime(&hr);
        t->high = hr.high;
        t->low = hr.low;
    }
    return t;
}

extern "C" void ThThreadSleep(int32 milliseconds) {
    if (milliseconds <= 0) return;
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

extern "C" void ThThreadYield(void) { sched_yield(); }

extern "C" uint32 ThWaitTill(uint32 target, uint32 now) {
    int32 ahead = MillisecCmp(target, now);
    if (ahead <= 0) return 0;
    ThThreadSleep(ahead);
    return MilliSecs();
}
