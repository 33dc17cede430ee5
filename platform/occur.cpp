// The occurrence manager: occurrences and their handlers, thread groups, the
// timer thread that serves timed occurrences and handler time-outs, and the
// interrupt-safe queue. The execution engine, the devices and the network
// hand completions across threads through it.
#include "platform/occur.h"

#include <cstring>

#include "platform/cookie.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"

static const char kDBSource[] = "occur";

std::atomic<AsyncActionBlock *> gAA{nullptr};
int32 gHardWaitTimeCritical = 0;

namespace {

// The fire count of an occurrence that never fired; firing never yields it.
constexpr int32 kNeverFired = 2;

// Handler flags.
constexpr int32 kHdlrTimed = 1;     // has an entry in the time-out list
constexpr int32 kHdlrTimedOut = 2;  // fired by its time-out, by FireOccurHdlr or
                                    // because its occurrence went away

// One node shape serves every list: an occurrence's handlers {handler},
// group queues {handler}, the time-out list {handler, deadline} and the
// timed-occurrence list {occurrence, fire time}. A time-out node moves to a
// group queue as it is.
struct OccNode {
    uint32 ref;
    uint32 tick;
    OccNode *next;
};

// Payload of an occurrence cookie.
struct OccRec {
    int32 count;
    OccNode *handlers;  // newest first
};

// Payload of a handler cookie.
struct HdlrRec {
    int32 armed;
    Occurrence occ;  // 0 while unbound
    int32 seen;      // the occurrence's count when the handler last looked
    OccurHdlrProc proc;
    void *arg;
    int32 flags;
    int32 group;     // taken when armed
};

// The jar keeps payloads at 8-byte multiples inside 8-aligned slots, so
// payloads whose size is a multiple of 8 hold pointers at aligned addresses.
static_assert(sizeof(OccRec) % 8 == 0 && sizeof(HdlrRec) % 8 == 0);

struct TimerRec {
    ThThread thread;
    ThTmoEvent event;
    std::atomic<int32> stop;
    std::atomic<int32> running;
};

// The storage of gAA. Static, so that a signal handler or the tick thread that
// still holds its address after EndOccurrences writes to valid memory.
AsyncActionBlock gAABlock;
// Interrupt-safe entries taken and not yet drained. A writer counts its entry
// before publishing it, so the count is never below the published entries;
// the drain walks the slots only while it is above 0.
std::atomic<int32> gOccQueuePending{0};

std::atomic<int32> gOccInited{0};
ThMutex gOccMutex = nullptr;        // jars, handler state, groups and their queues
ThMutex gTimerOccMutex = nullptr;   // the timed-occurrence list, the wake-up time
ThMutex gTimedHdlrMutex = nullptr;  // the time-out list
MagicCookieJar gOccJar = nullptr;
MagicCookieJar gHdlrJar = nullptr;

// Thread groups, indexed by thread index. A group's queue head is changed
// under gOccMutex and peeked without it (QuickCheckGroupHandlersFired, the
// quick return of ChkOccurrences); the group entries are read the same way.
std::atomic<int32> gGroupOf[kThMaxThreads];
ThEvent gGroupEvent[kThMaxThreads];
std::atomic<OccNode *> gGroupQueue[kThMaxThreads];

OccNode *gTimedOccList = nullptr;  // ascending fire time
OccNode *gTimeOutList = nullptr;   // ascending deadline, equal ones in arrival order

TimerRec gTimer;

OccNode *NewNode(uint32 ref, uint32 tick) {
    auto *node = reinterpret_cast<OccNode *>(AZNewPtr(int32(sizeof(OccNode))));
    if (node) *node = OccNode{ref, tick, nullptr};
    return node;
}

void DisposeNode(OccNode *node) { AZDisposePtr(reinterpret_cast<UPtr>(node)); }

void DisposeList(OccNode *node) {
    while (node) {
        OccNode *next = node->next;
        DisposeNode(node);
        node = next;
    }
}

template <class Rec>
Rec *PayloadOf(MagicCookieJar jar, uint32 cookie) {
    UPtr p = nullptr;
    if (!cookie || MCGetCookieInfoPtr(jar, cookie, &p) != 0 || !p) return nullptr;
    QB_ASSERT(reinterpret_cast<uintptr_t>(p) % alignof(Rec) == 0);
    return reinterpret_cast<Rec *>(p);
}

// Caller holds gOccMutex.
OccRec *OccRecOf(Occurrence occ) { return PayloadOf<OccRec>(gOccJar, occ); }
HdlrRec *HdlrRecOf(OccurHdlr oh) { return PayloadOf<HdlrRec>(gHdlrJar, oh); }

// The group whose threads run the handler: its own, or group 0 for a group
// out of range.
int32 HdlrGroup(const HdlrRec *rec) { return rec->group >= 0 && rec->group < kThMaxThreads ? rec->group : 0; }

// The time event reads a wake-up tick of 0 as "none"; a deadline that falls
// on tick 0 wakes the timer 1 ms late instead of never.
uint32 WakeTick(uint32 tick) { return tick ? tick : 1; }

int32 CallerGroup() {
    int32 index = ThThreadGetIndex(nullptr);
    if (index < 0 || index >= kThMaxThreads) return 0;
    return gGroupOf[index].load(std::memory_order_relaxed);
}

// The root of the group entries from index: the first group whose entry is
// itself. Caller holds gOccMutex.
int32 GroupRoot(int32 index) {
    for (int32 steps = 0; steps < kThMaxThreads; steps++) {
        int32 next = gGroupOf[index].load(std::memory_order_relaxed);
        if (next == index) break;
        index = next;
    }
    return index;
}

// Removes the handler's entry from the time-out list and clears its timed
// bit. Caller holds gOccMutex.
void ReleaseTimedHandler(OccurHdlr oh, HdlrRec *rec) {
    if (rec) rec->flags &= ~kHdlrTimed;
    ThMutexGuard lock(gTimedHdlrMutex);
    for (OccNode **pp = &gTimeOutList; *pp; pp = &(*pp)->next) {
        if ((*pp)->ref == oh) {
            OccNode *node = *pp;
            *pp = node->next;
            DisposeNode(node);
            return;
        }
    }
    DBPrintf("ReleaseTimedHandler: handler not in list");
}

// Puts a bound, armed handler on its group's queue and disarms it; nothing
// for any other handler. node, when given, is a node the caller took out of
// the time-out list for this handler; it is used or freed. Caller holds
// gOccMutex. mgErrMemFull when no node can be made; the handler then stays
// armed.
MgErr QueueOccurHdlr(OccurHdlr oh, HdlrRec *rec, bool timedOut, OccNode *node) {
    bool tookOut = node != nullptr;
    if (!rec->occ || !rec->armed) {
        if (node) DisposeNode(node);
        return mgNoErr;
    }
    if (!node && !(node = NewNode(oh, 0))) return mgErrMemFull;
    rec->armed = 0;
    if (!tookOut && (rec->flags & kHdlrTimed)) ReleaseTimedHandler(oh, rec);
    rec->flags &= ~kHdlrTimed;
    if (timedOut) rec->flags |= kHdlrTimedOut;
    const int32 group = HdlrGroup(rec);
    node->ref = oh;
    node->next = gGroupQueue[group].load(std::memory_order_relaxed);
    gGroupQueue[group].store(node, std::memory_order_release);
    if (gGroupEvent[group]) ThEventSignal(gGroupEvent[group]);
    return mgNoErr;
}

// Counts a firing and queues every armed handler, newest binding first.
// goingAway marks them timed out. Caller holds gOccMutex. The first error.
MgErr FireOccurrence(OccRec *rec, bool goingAway) {
    uint32 count = uint32(rec->count) + 1;
    if (count == uint32(kNeverFired)) count++;
    rec->count = int32(count);
    MgErr err = mgNoErr;
    for (OccNode *node = rec->handlers; node; node = node->next) {
        HdlrRec *hdlr = HdlrRecOf(node->ref);
        if (!hdlr) continue;
        MgErr e = QueueOccurHdlr(node->ref, hdlr, goingAway, nullptr);
        if (!err) err = e;
    }
    return err;
}

// Removes the handler from its occurrence's list; it becomes unbound with the
// seen count of a new binding. Caller holds gOccMutex.
void UnbindOccurHdlr(OccurHdlr oh, HdlrRec *rec) {
    if (OccRec *occ = OccRecOf(rec->occ)) {
        for (OccNode **pp = &occ->handlers; *pp; pp = &(*pp)->next) {
            if ((*pp)->ref == oh) {
                OccNode *node = *pp;
                *pp = node->next;
                DisposeNode(node);
                break;
            }
        }
    }
    rec->occ = 0;
    rec->seen = kNeverFired;
}

// Caller holds gOccMutex. An occurrence that is not valid leaves the handler
// unbound.
MgErr BindOccurHdlrLocked(OccurHdlr oh, HdlrRec *rec, Occurrence occ, OccurHdlrProc proc,
                          void *arg) {
    // The node is made before anything changes, so that a failure leaves the
    // handler exactly as it was.
    OccRec *target = OccRecOf(occ);
    bool moving = target && rec->occ != occ;
    OccNode *node = nullptr;
    if (moving && !(node = NewNode(oh, 0))) return mgErrMemFull;
    rec->proc = proc;
    rec->arg = arg;
    rec->group = 0;
    if (rec->flags & kHdlrTimed) ReleaseTimedHandler(oh, rec);
    if (target && !moving) return mgNoErr;
    UnbindOccurHdlr(oh, rec);
    if (target) {
        node->next = target->handlers;
        target->handlers = node;
        rec->occ = occ;
    }
    return mgNoErr;
}

// Fires due timed occurrences, queues handlers whose time-out passed, and
// sets the timer's wake-up to the next time in either list.
void ServiceOccurrenceTimers() {
    ThMutexGuard timerLock(gTimerOccMutex);
    uint32 now = MilliSecs();
    bool haveNext = false;
    uint32 next = 0;

    while (gTimedOccList && MillisecCmp(gTimedOccList->tick, now) <= 0) {
        OccNode *node = gTimedOccList;
        gTimedOccList = node->next;
        Occurrence occ = node->ref;
        DisposeNode(node);
        Occur(occ);
    }
    if (gTimedOccList) {
        haveNext = true;
        next = gTimedOccList->tick;
    }

    // Both locks are held from unlinking a time-out entry to queueing its
    // handler, so no other thread sees the handler between the two.
    {
        ThMutexGuard occLock(gOccMutex);
        ThMutexGuard hdlrLock(gTimedHdlrMutex);
        while (gTimeOutList && MillisecCmp(gTimeOutList->tick, now) <= 0) {
            OccNode *node = gTimeOutList;
            gTimeOutList = node->next;
            HdlrRec *rec = HdlrRecOf(node->ref);
            if (!rec) {
                DBPrintf("Bad occhandler in timeout list");
                DisposeNode(node);
                continue;
            }
            rec->flags &= ~kHdlrTimed;
            QueueOccurHdlr(node->ref, rec, true, node);
        }
        if (gTimeOutList && (!haveNext || MillisecCmp(gTimeOutList->tick, next) < 0)) {
            haveNext = true;
            next = gTimeOutList->tick;
        }
    }
    ThTmoEventChangeTmo(gTimer.event, haveNext ? WakeTick(next) : 0);
}

void OccurrenceTimerThread(void *) {
    ThThreadSetPriority(ThThreadGetId(), kThPriTimeCritical);
    while (!gTimer.stop.load(std::memory_order_acquire)) {
        ThTmoEventWait(gTimer.event);
        if (!gTimer.stop.load(std::memory_order_acquire)) ServiceOccurrenceTimers();
    }
    gTimer.running.store(0, std::memory_order_release);
}

// Fires the occurrences that InterruptSafeOccur queued. A slot is claimed by
// swapping its occurrence for 0, so two threads that drain at once never fire
// one entry twice; it is freed only after it is cleared, so a writer that
// takes it next never meets a stale occurrence. A slot taken but not yet
// published is left for the next drain, which the pending count guarantees.
void DrainInterruptSafeQueue() {
    AsyncActionBlock *aa = gAA.load(std::memory_order_acquire);
    if (!aa) return;
    int32 pending = gOccQueuePending.load(std::memory_order_acquire);
    for (int32 i = 0; i < kOccQueueSlots && pending > 0; i++) {
        OccQueueSlot &slot = aa->slots[i];
        if (slot.occurrence.load(std::memory_order_relaxed) == 0) continue;
        Occurrence occ = slot.occurrence.exchange(0, std::memory_order_acquire);
        if (!occ) continue;
        gOccQueuePending.fetch_sub(1, std::memory_order_relaxed);
        TstNRelease(&slot.taken);
        Occur(occ);
        pending--;
    }
}

void ClearAABlock(AsyncActionBlock *aa) {
    aa->word0.store(0, std::memory_order_relaxed);
    aa->uiCountdown.store(0, std::memory_order_relaxed);
    aa->word2.store(0, std::memory_order_relaxed);
    aa->countdown.store(0, std::memory_order_relaxed);
    for (OccQueueSlot &slot : aa->slots) {
        slot.occurrence.store(0, std::memory_order_relaxed);
        TstNRelease(&slot.taken);
    }
    gOccQueuePending.store(0, std::memory_order_relaxed);
}

// Frees the handler lists of every live occurrence (jar disposal frees only
// the payloads).
void DisposeOccurrenceLists() {
    UHandle list = nullptr;
    if (MCGetCookieList(gOccJar, &list) != mgNoErr || !list) return;
    int32 count;
    memcpy(&count, *list, sizeof count);
    for (int32 i = 0; i < count; i++) {
        uint32 cookie;
        memcpy(&cookie, *list + sizeof(int32) + size_t(i) * sizeof(uint32), sizeof cookie);
        if (OccRec *rec = OccRecOf(cookie)) {
            DisposeList(rec->handlers);
            rec->handlers = nullptr;
        }
    }
    AZDisposeHandle(list);
}

void DestroyMutexes() {
    ThMutexDestroy(gTimedHdlrMutex);
    ThMutexDestroy(gOccMutex);
    ThMutexDestroy(gTimerOccMutex);
    gTimedHdlrMutex = gOccMutex = gTimerOccMutex = nullptr;
}

MgErr OnOccurrenceCommon(OccurHdlr oh, int32 ignoreEarlier, int32 milliseconds, bool withTimeout) {
    int32 group = CallerGroup();
    bool reschedule = false;
    OccurHdlrProc proc = nullptr;
    void *arg = nullptr;
    {
        ThMutexGuard lock(gOccMutex);
        HdlrRec *rec = HdlrRecOf(oh);
        if (!rec) return mgErrArg;
        OccRec *occ = OccRecOf(rec->occ);
        if (!occ) {
            // The waiter still wakes: its procedure runs here, marked timed out.
            rec->flags |= kHdlrTimedOut;
            proc = rec->proc;
            arg = rec->arg;
            lock.Release();
            if (proc) proc(arg);
            return mgErrOccurHdlrUnbound;
        }
        // A time-out entry is made before anything changes, so that a handler
        // whose arming fails for memory is left as it was (never armed without
        // its time-out).
        bool firedSince = !ignoreEarlier && rec->seen != occ->count;
        OccNode *node = nullptr;
        if (!firedSince && withTimeout && milliseconds >= 0 &&
            !(node = NewNode(oh, MilliSecs() + uint32(milliseconds))))
            return mgErrMemFull;
        if (withTimeout) rec->flags &= ~kHdlrTimedOut;
        rec->group = group;
        if (ignoreEarlier) rec->seen = occ->count;
        if (firedSince) {
            DBPrintf("Handler called Immediately in OnOccurrence: count %ld, handler 0x%lx",
                     long(occ->count), static_cast<unsigned long>(oh));
            rec->seen = occ->count;
            rec->armed = 0;
            if (rec->flags & kHdlrTimed) ReleaseTimedHandler(oh, rec);
            proc = rec->proc;
            arg = rec->arg;
            lock.Release();
            if (proc) proc(arg);
            return mgNoErr;
        }
        rec->armed = 1;
        if (node) {
            // One entry per handler: a new time-out replaces the one it had.
            if (rec->flags & kHdlrTimed) ReleaseTimedHandler(oh, rec);
            rec->flags |= kHdlrTimed;
            ThMutexGuard hdlrLock(gTimedHdlrMutex);
            OccNode **pp = &gTimeOutList;
            while (*pp && MillisecCmp((*pp)->tick, node->tick) <= 0) pp = &(*pp)->next;
            node->next = *pp;
            *pp = node;
            reschedule = gTimeOutList == node;
        }
    }
    if (reschedule) ServiceOccurrenceTimers();
    return mgNoErr;
}

}  // namespace

extern "C" MgErr InitOccurrences(void) {
    if (gOccInited.load(std::memory_order_acquire)) return mgNoErr;
    MgErr err = ThMutexCreate(&gTimerOccMutex, "TimerOccMutex");
    if (!err) err = ThMutexCreate(&gOccMutex, "OccMutex");
    if (!err) err = ThMutexCreate(&gTimedHdlrMutex, "gTimedHdlrMutex");
    if (!err) {
        gOccJar = MCNewBigJar(int32(sizeof(OccRec)));
        gHdlrJar = MCNewBigJar(int32(sizeof(HdlrRec)));
        if (!gOccJar || !gHdlrJar) err = mgErrMemFull;
    }
    if (err) {
        MCDisposeJar(gOccJar);
        MCDisposeJar(gHdlrJar);
        gOccJar = gHdlrJar = nullptr;
        DestroyMutexes();
        return err;
    }

    ClearAABlock(&gAABlock);
    gAA.store(&gAABlock, std::memory_order_release);
    gTimedOccList = nullptr;
    gTimeOutList = nullptr;
    for (int32 i = 0; i < kThMaxThreads; i++) {
        gGroupOf[i].store(i, std::memory_order_relaxed);
        gGroupEvent[i] = nullptr;
        gGroupQueue[i].store(nullptr, std::memory_order_relaxed);
    }

    int32 hardWait = 0;
    if (CfgGetDefault(cfgTypeBool, "HardWaitTimeCritical"_ps, &hardWait) == mgNoErr)
        gHardWaitTimeCritical = hardWait ? 1 : 0;

    // The wake-up time starts at "none" before the thread exists, so that a
    // time set by another thread before the timer first waits is kept.
    gTimer.stop.store(0, std::memory_order_relaxed);
    gTimer.running.store(0, std::memory_order_relaxed);
    gTimer.thread = nullptr;
    if (ThTmoEventCreate(&gTimer.event) == mgNoErr) {
        gTimer.running.store(1, std::memory_order_release);
        if (ThThreadCreate(&gTimer.thread, OccurrenceTimerThread, nullptr) != mgNoErr) {
            gTimer.running.store(0, std::memory_order_relaxed);
            DBPrintf("InitOccurrences: no timer thread; timed occurrences wait for the next change");
        }
    }
    gOccInited.store(1, std::memory_order_release);
    return mgNoErr;
}

extern "C" void EndOccurrences(void) {
    if (!gOccInited.exchange(0, std::memory_order_acq_rel)) return;
    if (gTimer.running.load(std::memory_order_acquire)) {
        gTimer.stop.store(1, std::memory_order_release);
        // The wake-up is set again on every step: a service running on another
        // thread may have just reset it.
        while (gTimer.running.load(std::memory_order_acquire)) {
            ThTmoEventChangeTmo(gTimer.event, WakeTick(MilliSecs() + 1));
            gPlatformHooks.sleep(10);
        }
    }
    ThTmoEventDestroy(gTimer.event);
    gTimer.event = nullptr;
    ThThreadDestroy(gTimer.thread);
    gTimer.thread = nullptr;

    gAA.store(nullptr, std::memory_order_release);
    {
        ThMutexGuard timerLock(gTimerOccMutex);
        ThMutexGuard occLock(gOccMutex);
        ThMutexGuard hdlrLock(gTimedHdlrMutex);
        DisposeList(gTimedOccList);
        gTimedOccList = nullptr;
        DisposeList(gTimeOutList);
        gTimeOutList = nullptr;
        for (int32 i = 0; i < kThMaxThreads; i++) {
            DisposeList(gGroupQueue[i].exchange(nullptr, std::memory_order_relaxed));
            gGroupEvent[i] = nullptr;
        }
        DisposeOccurrenceLists();
        MCDisposeJar(gOccJar);
        MCDisposeJar(gHdlrJar);
        gOccJar = gHdlrJar = nullptr;
    }
    DestroyMutexes();
}

extern "C" Occurrence AllocOccur(void) {
    ThMutexGuard lock(gOccMutex);
    OccRec rec{kNeverFired, nullptr};
    return MCNewCookie(gOccJar, &rec);
}

extern "C" MgErr DeallocOccur(Occurrence occ) {
    ThMutexGuard lock(gOccMutex);
    OccRec *rec = OccRecOf(occ);
    if (!rec) return mgErrArg;
    MgErr err = FireOccurrence(rec, true);
    OccNode *node = rec->handlers;
    rec->handlers = nullptr;
    while (node) {
        if (HdlrRec *hdlr = HdlrRecOf(node->ref)) {
            hdlr->occ = 0;
            hdlr->seen = kNeverFired;
        }
        OccNode *next = node->next;
        DisposeNode(node);
        node = next;
    }
    MCDisposeCookie(gOccJar, occ, nullptr);
    return err;
}

extern "C" bool ValidOccurrence(Occurrence occ) {
    ThMutexGuard lock(gOccMutex);
    return OccRecOf(occ) != nullptr;
}

extern "C" MgErr Occur(Occurrence occ) {
    ThMutexGuard lock(gOccMutex);
    OccRec *rec = OccRecOf(occ);
    if (!rec) return mgErrArg;
    return FireOccurrence(rec, false);
}

extern "C" OccurHdlr AllocOccurHdlr(Occurrence occ, OccurHdlrProc proc, void *arg) {
    ThMutexGuard lock(gOccMutex);
    HdlrRec rec{0, 0, kNeverFired, proc, arg, 0, 0};
    OccurHdlr oh = MCNewCookie(gHdlrJar, &rec);
    if (!oh || !occ) return oh;
    if (BindOccurHdlrLocked(oh, HdlrRecOf(oh), occ, proc, arg) != mgNoErr) {
        MCDisposeCookie(gHdlrJar, oh, nullptr);
        return 0;
    }
    return oh;
}

extern "C" MgErr BindOccurHdlr(OccurHdlr oh, Occurrence occ, OccurHdlrProc proc, void *arg) {
    if (!oh) return mgErrArg;
    ThMutexGuard lock(gOccMutex);
    HdlrRec *rec = HdlrRecOf(oh);
    if (!rec) return mgNoErr;
    return BindOccurHdlrLocked(oh, rec, occ, proc, arg);
}

extern "C" MgErr DeallocOccurHdlr(OccurHdlr oh) {
    ThMutexGuard lock(gOccMutex);
    HdlrRec *rec = HdlrRecOf(oh);
    if (!rec) return mgErrArg;
    if (rec->flags & kHdlrTimed) ReleaseTimedHandler(oh, rec);
    UnbindOccurHdlr(oh, rec);
    MCDisposeCookie(gHdlrJar, oh, nullptr);
    return mgNoErr;
}

extern "C" MgErr OnOccurrence(OccurHdlr oh, int32 ignoreEarlier) {
    return OnOccurrenceCommon(oh, ignoreEarlier, -1, false);
}

extern "C" MgErr OnOccurrenceWithTimeout(OccurHdlr oh, int32 ignoreEarlier, int32 milliseconds) {
    return OnOccurrenceCommon(oh, ignoreEarlier, milliseconds, true);
}

extern "C" MgErr CancelOnOccur(OccurHdlr oh) {
    ThMutexGuard lock(gOccMutex);
    HdlrRec *rec = HdlrRecOf(oh);
    if (!rec) return mgErrArg;
    if (OccRec *occ = OccRecOf(rec->occ)) rec->seen = occ->count;
    rec->armed = 0;
    if (rec->flags & kHdlrTimed) ReleaseTimedHandler(oh, rec);
    return mgNoErr;
}

extern "C" MgErr FireOccurHdlr(OccurHdlr oh) {
    ThMutexGuard lock(gOccMutex);
    HdlrRec *rec = HdlrRecOf(oh);
    if (!rec) return mgErrArg;
    return QueueOccurHdlr(oh, rec, true, nullptr);
}

extern "C" bool HandlerTimedOut(OccurHdlr oh) {
    ThMutexGuard lock(gOccMutex);
    HdlrRec *rec = HdlrRecOf(oh);
    return rec && (rec->flags & kHdlrTimedOut);
}

extern "C" MgErr SetOccThreadGroup(int32 threadIndex, int32 group) {
    if (threadIndex < 0 || threadIndex >= kThMaxThreads || group < 0 || group >= kThMaxThreads)
        return mgErrArg;
    ThMutexGuard lock(gOccMutex);
    // A thread named as its own group becomes a root again, whatever group
    // an earlier thread at its table index had joined.
    int32 root = group == threadIndex ? threadIndex : GroupRoot(group);
    gGroupOf[threadIndex].store(root, std::memory_order_relaxed);
    return mgNoErr;
}

extern "C" MgErr SetOccThreadGroupEvent(int32 threadIndex, ThEvent event) {
    if (threadIndex < 0 || threadIndex >= kThMaxThreads) return mgErrArg;
    ThMutexGuard lock(gOccMutex);
    gGroupEvent[GroupRoot(threadIndex)] = event;
    return mgNoErr;
}

// Runs, newest first, the handlers queued for the calling thread's group, each
// with no manager mutex held, after firing what signal handlers queued.
extern "C" void ChkOccurrences(void) {
    if (!gOccInited.load(std::memory_order_acquire)) return;
    DrainInterruptSafeQueue();
    int32 group = CallerGroup();
    if (!gGroupQueue[group].load(std::memory_order_acquire)) return;

    ThMutexGuard lock(gOccMutex);
    for (;;) {
        OccNode *node = gGroupQueue[group].load(std::memory_order_relaxed);
        if (!node) break;
        gGroupQueue[group].store(node->next, std::memory_order_relaxed);
        OccurHdlr oh = node->ref;
        DisposeNode(node);
        HdlrRec *rec = HdlrRecOf(oh);
        if (!rec) continue;
        if (rec->flags & kHdlrTimed) ReleaseTimedHandler(oh, rec);
        rec->armed = 0;
        if (OccRec *occ = OccRecOf(rec->occ)) rec->seen = occ->count;
        OccurHdlrProc proc = rec->proc;
        void *arg = rec->arg;
        ThMutexRelease(gOccMutex);
        if (proc) proc(arg);
        ThMutexAcquire(gOccMutex);
    }
}

extern "C" bool OccurHdlrInCallerGroup(OccurHdlr oh) {
    const int32 group = CallerGroup();
    ThMutexGuard lock(gOccMutex);
    HdlrRec *rec = HdlrRecOf(oh);
    return rec && HdlrGroup(rec) == group;
}

extern "C" bool QuickCheckGroupHandlersFired(int32 group) {
    if (group < 0 || group >= kThMaxThreads) return false;
    return gGroupQueue[group].load(std::memory_order_relaxed) != nullptr ||
           gOccQueuePending.load(std::memory_order_relaxed) > 0;
}

extern "C" MgErr OccurAtTime(Occurrence occ, uint32 tick) {
    ThMutexGuard lock(gTimerOccMutex);
    if (!ValidOccurrence(occ)) return mgErrArg;
    OccNode **pp = &gTimedOccList;
    while (*pp && (*pp)->ref != occ) pp = &(*pp)->next;
    OccNode *node = *pp;
    if (node && node->tick == tick) return mgNoErr;
    bool wasFirst = node && node == gTimedOccList;
    if (node) {
        *pp = node->next;
        node->tick = tick;
    } else if (!(node = NewNode(occ, tick))) {
        return mgErrMemFull;
    }
    pp = &gTimedOccList;
    while (*pp && MillisecCmp((*pp)->tick, tick) < 0) pp = &(*pp)->next;
    node->next = *pp;
    *pp = node;
    if (wasFirst || gTimedOccList == node) ServiceOccurrenceTimers();
    return mgNoErr;
}

extern "C" MgErr CancelOccurAtTime(Occurrence occ) {
    ThMutexGuard lock(gTimerOccMutex);
    if (!ValidOccurrence(occ)) return mgErrArg;
    for (OccNode **pp = &gTimedOccList; *pp; pp = &(*pp)->next) {
        if ((*pp)->ref == occ) {
            OccNode *node = *pp;
            bool wasFirst = node == gTimedOccList;
            *pp = node->next;
            DisposeNode(node);
            if (wasFirst) ServiceOccurrenceTimers();
            break;
        }
    }
    return mgNoErr;
}

namespace {
std::atomic<OccurWakeProc> gOccurWake{nullptr};
}  // namespace

extern "C" OccurWakeProc SetOccurWakeProc(OccurWakeProc proc) { return gOccurWake.exchange(proc); }

// Takes the first free slot with TstNSet, counts the entry and then publishes
// the occurrence; an occurrence already queued is not queued again. Only
// atomics and the wake procedure, so it is safe in a signal handler.
extern "C" MgErr InterruptSafeOccur(Occurrence occ) {
    AsyncActionBlock *aa = gAA.load(std::memory_order_acquire);
    if (!aa) return mgNoErr;
    if (!occ) return mgErrArg;
    for (int32 i = 0; i < kOccQueueSlots; i++) {
        OccQueueSlot &slot = aa->slots[i];
        if (TstNSet(&slot.taken) == 0) {
            gOccQueuePending.fetch_add(1, std::memory_order_relaxed);
            slot.occurrence.store(occ, std::memory_order_release);
            if (i >= kOccQueueUrgentSlot) aa->uiCountdown.store(0, std::memory_order_relaxed);
            if (OccurWakeProc wake = gOccurWake.load(std::memory_order_relaxed)) wake();
            return mgNoErr;
        }
        if (slot.occurrence.load(std::memory_order_relaxed) == occ) return mgNoErr;
    }
    return mgErrOccurQueueFull;
}
