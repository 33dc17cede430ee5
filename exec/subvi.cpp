// SubVI entry and exit: the entry lock of a non-reentrant VI under its data
// space's "dsRights" (run queues are entered inside it: "dsRights" before
// "qRights"), the busy flag of subroutine-priority VIs, and the panel work
// around a call, handed to the user-interface thread as user events.
#include "exec/subvi.h"

#include <atomic>
#include <cstddef>

#include "exec/execatomic.h"
#include "exec/exechooks.h"
#include "exec/execsys.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/runcontrol.h"
#include "exec/shellhooks.h"
#include "exec/viaccess.h"
#include "exec/runstate.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "types/datamgr.h"

// Carries callers into and out of the code of a subVI. An entry is free, or has one owner and
// perhaps queued waiters; VIEntrance claims or queues under the entry's locks, and VIExit settles
// where the returning caller continues and passes ownership on. The subroutine pair keeps the same
// owner and current-element records but guards them with one atomic flag. SubVIStartUp computes
// the update words that ExecOpenFP reads later in the call. Panel requests travel as events
// carrying the data space, its serial and the waiting element, and their services requeue that
// element, so the executing thread does not block on the panel.
static const char kDBSource[] = "subvi";

namespace {

// The data space whose header holds the entry lock.
DataSpace *EntryOwner(VIEntry *entry) {
    // The entry is embedded in the data space header, so stepping back by the member's offset
    // gives the header. This holds only for an entry inside a DataSpace; a free-standing VIEntry
    // would yield a meaningless pointer.
    return reinterpret_cast<DataSpace *>(reinterpret_cast<char *>(entry) -
                                         offsetof(DataSpace, entry));
}

bool CheckedEntry(VIEntry *entry) {
    if (entry && entry->magic == kMagicVENT) return true;
    DBAssert(kDBSource, __LINE__, "entry magic");
    return false;
}

// A data space is required as well as the magic, because VIExit later reads the owner's
// ds->prefExecSystem without a test of its own.
bool CheckedQE(QE *qe) {
    if (qe && qe->magic == kMagicQELM && qe->ds) return true;
    DBAssert(kDBSource, __LINE__, "queue element");
    return false;
}

// The caller's flags word of an element's run-flags record; words of other
// threads' records are touched as relaxed atomics.
void ClearRunFlag(QE *qe, uint32 bit) {
    // The atomic and-operation changes just this bit, so a concurrent change to another bit of the
    // word is not lost. An element without a record is left alone.
    if (qe->runFlags)
        std::atomic_ref<int32>(qe->runFlags[kRunFlagsCallerWord])
            .fetch_and(int32(~bit), std::memory_order_relaxed);
}
void SetRunFlag(QE *qe, uint32 bit) {
    if (qe->runFlags)
        std::atomic_ref<int32>(qe->runFlags[kRunFlagsCallerWord])
            .fetch_or(int32(bit), std::memory_order_relaxed);
}
// A missing element or record reads as 0, which SubVIStartUp treats like a caller that passed no
// flags.
uint32 RunFlagsWord(const QE *qe) {
    if (!qe || !qe->runFlags) return 0;
    return uint32(std::atomic_ref<int32>(qe->runFlags[kRunFlagsCallerWord])
                      .load(std::memory_order_relaxed));
}

// Puts qe on the run queue of the context it entered the subVI from.
void SendHome(QE *qe) {
    // homeEC is recorded by VIEntrance. Without a home context or a queue on it, the choice of
    // queue is left to EnQRunQ.
    if (qe->homeEC && qe->homeEC->runQueue)
        EnqPrEQ(qe->homeEC->runQueue, qe);
    else
        EnQRunQ(qe);
}

// An aborting caller is never let in: it goes home to unwind.
void SendHomeToUnwind(QE *qe) {
    // The state and flag are settled before queueing, since another thread may pick the element up
    // as soon as it is on a run queue.
    qe->waitState = kQEReady;
    ClearRunFlag(qe, kRunFlagHandedBack);
    SendHome(qe);
}

// Both locks of the entry, "dsRights" first.
struct EntryLocks {
    // Members are constructed in the order of declaration, whatever the initialiser list says, so
    // swapping these two declarations would reverse the locking order. Release runs the other way
    // round.
    ThMutexGuard rights;
    ThMutexGuard message;
    explicit EntryLocks(VIEntry *entry) : rights(entry->dsRights), message(entry->dsMessageLock) {}
};

// A failed configuration read counts as off.
bool AnxiousMemoryDeallocation() {
    int32 on = 0;
    return CfgGetDefault(cfgTypeBool, "anxiousMemoryDeallocation"_ps, &on) == mgNoErr && on;
}

bool LogsAtCompletion(const DataSpace *ds) { return ds->completionFlags & 1; }
// Printing needs a panel, logging does not: with completionFlags 3 and no panel heap, the run is
// logged but not printed.
bool PrintsAtCompletion(const DataSpace *ds) {
    return (ds->completionFlags & 2) && ds->panelHeap;
}

DataSpace *OwnDataSpace(UHandle vi) {
    UHandle dsh = vi ? VIGetOwnDS(vi) : nullptr;
    return dsh && *dsh ? reinterpret_cast<DataSpace *>(*dsh) : nullptr;
}

// Gives back the spare memory of the data behind the header, as its type in
// the header allows (values flagged not to shrink keep theirs). The handle
// itself does not move.
void ShrinkOwnData(DataSpace *ds) {
    UHandle typeMap = ds->typeMap;
    if (!typeMap || !*typeMap) return;
    UPtr start = reinterpret_cast<UPtr>(ds);
    ShrinkData(reinterpret_cast<ConstTDPtr>(*typeMap), start, start + ds->size);
}

// Texts of the datalog alerts.
constexpr ConstPStr kLogIncompatibleText =
    "The data in the VI's log file is incompatible with the VI's front panel."_ps;
constexpr ConstPStr kLogFailedText = "Error logging front panel data to VI's log file."_ps;

}  // namespace

// ---- Entry and exit ----

int32 VIEntrance(QE *callerQE, VIEntry *entry) {
    if (!CheckedEntry(entry) || !CheckedQE(callerQE)) return 0;
    DataSpace *ds = EntryOwner(entry);
    EC *ec = callerQE->ec;
    QE *entryQE = &entry->entryQE;
    int32 result = 0;
    bool showRunning = false;
    {
        EntryLocks locks(entry);
        // Recorded before any branch, because both SendHome and VIExit decide by it where the
        // caller belongs, even if the caller has to wait first.
        callerQE->homeEC = ec;
        ClearRunFlag(callerQE, kRunFlagWaitingForSubroutine);
        if (entry->owner) {
            if (callerQE->abortFlag == 1) {
                ClearRunFlag(callerQE, kRunFlagHandedBack);
                SendHome(callerQE);
            } else {
                EnQUnprotected(entry->waitQ, callerQE);
            }
        } else if (callerQE->abortFlag == 1) {
            SendHomeToUnwind(callerQE);
        } else {
            StoreRelaxed(entry->owner, callerQE);
            StoreRelaxed(ds->inUse, int16(1));
            entryQE->ds = ds;  // the entry element runs the subVI's code with it
            int32 effPriority = LoadRelaxed(ds->effPriority);
            int32 resolvedSlot = LoadRelaxed(ds->resolvedSlot);
            // Without a preferred system (-1) the thread's priority must be at least the subVI's:
            // effective priority 1 runs in place on a thread of priority 2, priority 3 does not.
            // With a preferred system only the same slot will do, and a null context never
            // qualifies.
            bool inPlace = ec && (ds->prefExecSystem == -1 ? effPriority <= ec->threadPriority
                                                           : resolvedSlot == ec->slot);
            if (inPlace) {
                entryQE->ec = ec;
                StoreRelaxed(ec->current, entryQE);
                showRunning = callerQE != &ds->ownQE && LoadRelaxed(ds->panelWindowOpen);
                result = 1;
            } else {
                int32 slot = ds->prefExecSystem == -1
                                 ? GetESystemIndex(effPriority, ec ? ec->system : 1)
                                 : resolvedSlot;
                // The queued element must start at the beginning of the subVI's code, wherever its
                // previous run left the resume point. These fields are set before queueing because
                // the element may be picked up at once.
                entryQE->resume = ds->entryResume;
                entryQE->runPhase = 2;
                EnqPrRunQ(slot, entryQE);
            }
        }
    }
    // Posted after the locks are released, since on slot 0 this updates the VI's display directly
    // instead of posting an event.
    if (showRunning) PostVIRunningState(ec, ds->viRecord);
    return result;
}

QE *VIExit(VIEntry *entry) {
    if (!CheckedEntry(entry)) return kVIExitCallerAway;
    DataSpace *ds = EntryOwner(entry);
    QE *entryQE = &entry->entryQE;
    EC *ec = nullptr;  // the context that ran the subVI
    QE *result = kVIExitCallerAway;
    bool handedOn = false;
    QE *c = nullptr;
    {
        EntryLocks locks(entry);
        ec = entryQE->ec;
        c = entry->owner;
        if (!c) {
            DBAssert(kDBSource, __LINE__, "VIExit of an entry without an owner");
            return kVIExitCallerAway;
        }
        ClearRunFlag(c, kRunFlagHandedBack);
        // Makes panel events of the finished run stale: one posted with serial 7 no longer matches
        // once this exit has made it 8, and PanelEventCurrent rejects it.
        std::atomic_ref<int32>(ds->serial).fetch_add(1, std::memory_order_relaxed);
        if (c->abortFlag == 1) c->waitState = kQEReady;

        QE *inPlace = nullptr;
        bool sameQueue = ec && c->homeEC && c->homeEC->runQueue == ec->runQueue;
        // The caller can stay on this thread if its home shares this run queue, or if its own VI
        // prefers no system; it then adopts this context. Otherwise it goes home and the result
        // stays kVIExitCallerAway unless a waiter is found below.
        if (ec && (sameQueue || c->ds->prefExecSystem == -1)) {
            c->ec = ec;
            inPlace = c;
            result = c;
        } else {
            SendHome(c);
        }

        QE *next = nullptr;
        // Aborting waiters are sent home until a live one or the end of the queue is reached.
        // Those queued behind the live one stay for a later exit.
        while ((next = DeQUnprotected(entry->waitQ)) != nullptr && next->abortFlag == 1)
            SendHomeToUnwind(next);

        if (next) {
            handedOn = true;
            // Ownership passes straight to the waiter under the locks, without the entry becoming
            // free, so no newcomer can slip in between and the in-use word stays 1.
            StoreRelaxed(entry->owner, next);
            entryQE->waitState = 1;
            if (!inPlace) {
                // The caller has left this context, which is therefore free to run the subVI again
                // for the waiter.
                result = kVIExitRunAgain;
            } else if (next->qPriority > c->qPriority) {
                // A more urgent waiter takes the thread: at queue priority 3 against 2 the caller
                // is queued at home and the subVI runs again here. At equal priority the caller
                // continues and the entry element is queued instead.
                SendHome(c);
                inPlace = nullptr;
                result = kVIExitRunAgain;
            } else {
                entryQE->resume = ds->entryResume;
                EnqPrEQ(ec->runQueue, entryQE);
            }
        } else {
            StoreRelaxed(entry->owner, static_cast<QE *>(nullptr));
            entryQE->waitState = kQEReady;
            StoreRelaxed(ds->inUse, int16(0));
        }

        // Only a caller that stays becomes current. When the subVI runs again here, the entry
        // element remains the current one.
        if (inPlace) StoreRelaxed(ec->current, inPlace);
        // An abort ends with the run it stopped. The flag is cleared along the whole clump chain,
        // or the next caller's run would start out aborted.
        if (LoadRelaxed(entryQE->abortFlag) == 1)
            for (QE *e = entryQE; e; e = e->clumpNext) StoreRelaxed(e->abortFlag, int16(0));
    }
    // After a hand-over the VI is still running, so its display need not change. By now c may be
    // running on another thread; it is only compared by address here, not read.
    if (c != &ds->ownQE && !handedOn && LoadRelaxed(ds->panelWindowOpen))
        PostVIRunningState(ec, ds->viRecord);
    return result;
}

int32 SubrVIEntrance(QE *callerQE, VIEntry *entry) {
    if (!CheckedEntry(entry) || !CheckedQE(callerQE)) return 0;
    if (!entry->busyFlag) {
        DBAssert(kDBSource, __LINE__, "subroutine entry with a busy flag");
        return 0;
    }
    // Of several callers racing here, exactly one reads 0 and gets in. The acquire pairs with the
    // release store in SubrVIExit, so the winner sees what the previous run wrote.
    if (std::atomic_ref<int32>(*entry->busyFlag).exchange(1, std::memory_order_acquire) != 0) {
        SetRunFlag(callerQE, kRunFlagWaitingForSubroutine);
        return 0;
    }
    EC *ec = callerQE->ec;
    QE *entryQE = &entry->entryQE;
    entryQE->ds = EntryOwner(entry);
    entryQE->ec = ec;
    if (ec) {
        StoreRelaxed(ec->current, entryQE);
        // Only the outermost subroutine call records its caller. If A calls S and S calls T, the
        // value stays A while T is entered, and T's exit leaves it because T's owner is S's entry
        // element.
        if (!LoadRelaxed(ec->outerCaller)) StoreRelaxed(ec->outerCaller, callerQE);
    }
    StoreRelaxed(entry->owner, callerQE);
    ClearRunFlag(callerQE, kRunFlagWaitingForSubroutine);
    return 1;
}

QE *SubrVIExit(VIEntry *entry) {
    if (!CheckedEntry(entry) || !entry->busyFlag) return nullptr;
    QE *c = entry->owner;
    if (!c) {
        DBAssert(kDBSource, __LINE__, "SubrVIExit of an entry without an owner");
        return nullptr;
    }
    QE *result = c;
    if (c->waitState == kQEWaitInSubroutine) {
        c->waitState = kQEWaiting;
        result = nullptr;
    }
    StoreRelaxed(entry->owner, static_cast<QE *>(nullptr));
    if (EC *ec = entry->entryQE.ec) {
        if (LoadRelaxed(ec->outerCaller) == c)
            StoreRelaxed(ec->outerCaller, static_cast<QE *>(nullptr));
        StoreRelaxed(ec->current, c);
    }
    // Must come last: once the flag is 0, another caller may enter and write the owner and context
    // fields cleared above.
    std::atomic_ref<int32>(*entry->busyFlag).store(0, std::memory_order_release);
    return result;
}

// ---- Panel work around a call ----

// The update words are recomputed on every call: the panel is updated when it
// shows this data space, when the caller asks for it, or when the call opens
// or logs the panel.
void SubVIStartUp(DataSpace *ds) {
    if (!ds || ds->magic != kMagicDATA) {
        DBAssert(kDBSource, __LINE__, "data space magic");
        return;
    }
    uint32 w = RunFlagsWord(LoadRelaxed(ds->entry.owner));
    // The low half is the caller's run flags, the high half the flags of this call: 0x00020001
    // splits into low 1 and high 2.
    uint32 low = w & 0xFFFF, high = w >> 16;
    ds->fpUpdate[3] = int16(low);
    if (low) {
        bool update = ds->panelHeapStatus || (w & kRunFlagPanelUpdateMask);
        ds->fpUpdate[1] =
            int16((high & (kVIFlagCallUpdatePanel | kVIFlagCallShowPanel)) | uint16(ds->ownPanelUpdate[0]));
        ds->fpUpdate[2] = int16((high & kVIFlagCallOpenPanel) | uint16(ds->ownPanelUpdate[1]));
        // Opening or logging implies showing, so any bit in word 2 also sets the show bit, which
        // ExecOpenFP returns.
        if (ds->fpUpdate[2]) ds->fpUpdate[1] = int16(ds->fpUpdate[1] | kVIFlagCallShowPanel);
        if ((ds->fpUpdate[1] & kVIFlagCallUpdatePanel) || ds->fpUpdate[2]) update = true;
        ds->panelUpdate = update ? 1 : 0;
    } else {
        // With no owner, or none of the low flags set, the panel is updated and nothing is opened
        // or shown on behalf of the call.
        ds->panelUpdate = 1;
        ds->fpUpdate[1] = 0;
        ds->fpUpdate[2] = 0;
    }
    ds->shrinkState = 0;
}

int32 SubVIFinish(DataSpace *ds) {
    if (!ds || ds->magic != kMagicDATA) {
        DBAssert(kDBSource, __LINE__, "data space magic");
        // A bad data space returns "go on", because no event is posted that could requeue code
        // that yielded.
        return 1;
    }
    if (!LogsAtCompletion(ds) && !PrintsAtCompletion(ds) && !ds->shrinkAfterRun &&
        !AnxiousMemoryDeallocation())
        return 1;
    gEngineHooks.postUserEvent(kRootWindow, kUEvtSubVIFinish, reinterpret_cast<intptr_t>(ds),
                               reinterpret_cast<intptr_t>(&ds->entry.entryQE), 0, 0, 0, 0, 0);
    return 0;
}

void RunCompletionService(DataSpace *ds) {
    UHandle vi = ds->viRecord;
    bool log = LogsAtCompletion(ds), print = PrintsAtCompletion(ds);
    if (log || print) {
        if (UHandle panel = ds->panelHeap) gPanelServices.fpHeapOpValueUpdate(panel);
    }
    if (log) {
        // A failed log does not stop the printing below.
        if (MgErr err = gEngineHooks.viDataLog(vi, 0)) {
            gEngineHooks.errDialog(err, err == mgErrDatalogType ? kLogIncompatibleText
                                                                 : kLogFailedText);
            gShellServices.unbindLogFile(vi);
        }
    }
    if (print) gEngineHooks.viDataPrint(vi);
}

void SubVIFinishService(DataSpace *ds, QE *entryQE) {
    if (!ds || ds->magic != kMagicDATA) {
        DBAssert(kDBSource, __LINE__, "data space magic");
        return;
    }
    if (!CheckedQE(entryQE)) return;
    RunCompletionService(ds);
    if (ds->shrinkAfterRun || AnxiousMemoryDeallocation()) {
        ShrinkOwnData(ds);
        ds->shrinkState = 1;
    }
    // Requeueing comes last: from then on the subVI's code may continue on another thread, so its
    // data must not be shrunk or changed here afterwards.
    if (!gRemoteExecEngine) {
        if (entryQE->ec && entryQE->ec->runQueue)
            EnqPrEQ(entryQE->ec->runQueue, entryQE);
        else
            EnQRunQ(entryQE);
    }
}

int32 ExecOpenFP(UHandle vi, QE *qe) {
    DataSpace *ds = OwnDataSpace(vi);
    if (!ds) return 0;
    if (LoadRelaxed(ds->panelWindowOpen)) {
        gEngineHooks.postUserEvent(kRootWindow, kUEvtOpenPanel, reinterpret_cast<intptr_t>(vi),
                                   reinterpret_cast<intptr_t>(qe), reinterpret_cast<intptr_t>(ds),
                                   LoadRelaxed(ds->serial), 0, 0, 1);
        return 0;
    }
    // Valid only after SubVIStartUp has computed the word for this call; before that it still
    // holds the bits of an earlier one.
    return int32(ds->fpUpdate[1] & kVIFlagCallShowPanel);
}

int32 ExecCloseFP(UHandle vi, QE *qe) {
    DataSpace *ds = OwnDataSpace(vi);
    if (!ds || !LoadRelaxed(ds->panelWindowOpen)) return 1;
    gEngineHooks.postUserEvent(kRootWindow, kUEvtClosePanel, reinterpret_cast<intptr_t>(vi),
                               reinterpret_cast<intptr_t>(qe), reinterpret_cast<intptr_t>(ds),
                               LoadRelaxed(ds->serial), 0, 0, 1);
    return 0;
}

namespace {

// Whether a panel event still concerns qe: the data space's run has not
// moved on and qe still waits for the panel.
bool PanelEventCurrent(QE *qe, DataSpace *ds, int32 serial, int16 waitState) {
    if (!qe || qe->magic != kMagicQELM || !ds || ds->magic != kMagicDATA) return false;
    // The serial rules out a run that has ended, and the wait state an element waiting for
    // something else, such as a close event reaching one that waits for an open.
    return LoadRelaxed(ds->serial) == serial && qe->waitState == waitState;
}

}  // namespace

void ExecOpenFPService(UHandle vi, QE *qe, DataSpace *ds, int32 serial) {
    if (!PanelEventCurrent(qe, ds, serial, kQEWaitOpenPanel)) return;
    qe->waitState = 1;
    if (qe->abortFlag != 1) {
        OpenSubWindow(vi);
        if (UHandle panel = GetFPHeap(vi)) gPanelServices.fpHeapOpValueUpdate(panel);
    }
    // An aborting element skips the panel work but is still requeued, as it has to run again to
    // unwind.
    EnQRunQ(qe);
}

void ExecCloseFPService(UHandle vi, QE *qe, DataSpace *ds, int32 serial) {
    if (!PanelEventCurrent(qe, ds, serial, kQEWaitClosePanel)) return;
    qe->waitState = 1;
    if (qe->abortFlag != 1) gPanelServices.closeFrontPanel(vi, 0);
    EnQRunQ(qe);
}

void OpenSubWindow(UHandle vi) {
    if (!vi || (VIGetFlags(vi) & kVIFlagReentrant)) return;
    gPanelServices.openFrontPanel(vi);
}

// ---- Running state ----

void PostVIRunningState(EC *ec, UHandle vi) {
    if (!vi) return;
    // A null context also takes the event path, since nothing then shows that this is the
    // user-interface context.
    if (ec && ec->slot == 0) {
        SetVIRunningState(vi);
        return;
    }
    gEngineHooks.postUserEvent(kRootWindow, kUEvtRunningState, reinterpret_cast<intptr_t>(vi), 0,
                               0, 0, 0, 1, 0);
}

void SetVIRunningState(UHandle vi) {
    if (!vi) return;
    if (DSRunning(VIGetOwnDS(vi)))
        SetVIRunning(vi);
    else
        SetVIReserved(vi, 1);
}

int16 DSRunning(UHandle dsh) {
    // With in-use words 0, 0 and 1 along the clone chain the result is 1. The words are read
    // without the entry locks, so the answer is a snapshot that may already have changed.
    while (dsh && *dsh) {
        DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
        if (int16 inUse = LoadRelaxed(ds->inUse)) return inUse;
        dsh = ds->nextClone;
    }
    return 0;
}
