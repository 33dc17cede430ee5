// Run control on the running side: the end of a run, the suspension and the
// error stop, posted to the user-interface thread as user events; an abort's
// removal of a queue element from a VI's entry lock; and the list of data
// spaces whose abort is still unwinding, with its own mutex. The commands
// and the services of the user-interface side are in runcontrol_commands.cpp.
#include "exec/runcontrol.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

#include "exec/exechooks.h"
#include "exec/execsys.h"
#include "exec/viaccess.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"

static const char kDBSource[] = "runcontrol";

UHandle gResetDataSpaces = nullptr;

namespace {

// Guards gResetDataSpaces. RemQEVIEntry lists a data space on an execution
// thread under that data space's "dsRights" while the user-interface thread
// walks and shortens the list: every use of the list takes this mutex, always
// after any "dsRights" and never while calling out.
ThMutex gResetListMutex = nullptr;

// The block of gResetDataSpaces.
struct ResetList {
    int32 count;
    HandleSlot dsh[1];  // count of them, room for more behind
};
constexpr int32 kResetListHeader = int32(offsetof(ResetList, dsh));

ResetList *Resets() { return reinterpret_cast<ResetList *>(*gResetDataSpaces); }

int32 ResetListRoom() {
    return (AZGetHandleSize(gResetDataSpaces) - kResetListHeader) / int32(sizeof(HandleSlot));
}

// Puts dsh at the front of the list. A data space that is listed already stays
// listed once, so that its removal when it is disposed leaves no stale entry.
void ResetListInsertFront(UHandle dsh) {
    if (!gResetDataSpaces) {
        DBAssert(kDBSource, __LINE__, "gResetDataSpaces made");
        return;
    }
    int32 count = Resets()->count;
    for (int32 i = 0; i < count; i++)
        if (Resets()->dsh[i].get() == dsh) return;
    if (count >= ResetListRoom()) {
        int32 room = count < 16 ? 32 : count * 2;
        if (AZSetHandleSize(gResetDataSpaces,
                            kResetListHeader + room * int32(sizeof(HandleSlot)))) {
            DBPrintf("RemQEVIEntry: no room to list dsh 0x%lx", int32(uintptr_t(dsh)));
            return;
        }
    }
    ResetList *list = Resets();
    memmove(&list->dsh[1], &list->dsh[0], size_t(count) * sizeof(HandleSlot));
    list->dsh[0] = dsh;
    list->count = count + 1;
}

// The data space whose header holds the entry lock.
DataSpace *EntryOwner(VIEntry *entry) {
    return reinterpret_cast<DataSpace *>(reinterpret_cast<char *>(entry) -
                                         offsetof(DataSpace, entry));
}

// Takes dsh off the list: the last entry takes its place. Returns whether
// it was listed.
bool RemoveListed(UHandle dsh) {
    ThMutexGuard list(gResetListMutex);
    ResetList *l = Resets();
    for (int32 i = 0; i < l->count; i++) {
        if (l->dsh[i].get() != dsh) continue;
        l->dsh[i] = l->dsh[l->count - 1].get();
        l->count--;
        return true;
    }
    return false;
}

int16 LoadAbortFlag(QE *qe) {
    return std::atomic_ref<int16>(qe->abortFlag).load(std::memory_order_relaxed);
}

void SetAbortFlag(QE *qe) {
    std::atomic_ref<int16>(qe->abortFlag).store(1, std::memory_order_relaxed);
}

// Where a profiler hears that a run ended; there is none in this system.
void ProfileRunEnded(UHandle) {}

}  // namespace

MgErr InitResetDataSpaces(int32 count) {
    if (count < 0) count = 0;
    UHandle list = AZNewHClr(kResetListHeader + count * int32(sizeof(HandleSlot)));
    if (!list) return mgErrMemFull;
    ThMutex mutex = nullptr;
    if (MgErr err = ThMutexCreate(&mutex, "resetDataSpaces")) {
        AZDisposeHandle(list);
        return err;
    }
    DisposeResetDataSpaces();
    gResetDataSpaces = list;
    gResetListMutex = mutex;
    return mgNoErr;
}

void DisposeResetDataSpaces(void) {
    if (gResetDataSpaces) AZDisposeHandle(gResetDataSpaces);
    gResetDataSpaces = nullptr;
    if (gResetListMutex) ThMutexDestroy(gResetListMutex);
    gResetListMutex = nullptr;
}

int32 ResetDataSpacesCount(void) {
    if (!gResetDataSpaces) return 0;
    ThMutexGuard list(gResetListMutex);
    return Resets()->count;
}

UHandle ResetDataSpaceAt(int32 index) {
    if (!gResetDataSpaces) return nullptr;
    ThMutexGuard list(gResetListMutex);
    if (index < 0 || index >= Resets()->count) return nullptr;
    return Resets()->dsh[index].get();
}

int32 IsResetComplete(void) {
    if (!gResetDataSpaces) return 1;
    // The chains are looked at without the list's mutex: taking a data
    // space's "dsRights" under it would reverse the lock order.
    std::vector<UHandle> listed;
    {
        ThMutexGuard list(gResetListMutex);
        try {
            for (int32 i = 0; i < Resets()->count; i++) listed.push_back(Resets()->dsh[i].get());
        } catch (const std::bad_alloc &) {
            return 0;
        }
    }
    for (UHandle dsh : listed) {
        DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
        bool unwound = true;
        for (QE *e = &ds->ownQE; e; e = e->clumpNext) {
            // A clump waiting on an occurrence may be woken by its handler at
            // the same moment: the one that takes the element out of its
            // waiting state queues it, and only that one.
            std::atomic_ref<int16> waitState(e->waitState);
            int16 wait = waitState.load(std::memory_order_acquire);
            if ((wait == kQEWaiting || wait == kQEWaitOpenPanel || wait == kQEWaitClosePanel) &&
                waitState.compare_exchange_strong(wait, int16(kQEReady), std::memory_order_acq_rel))
                EnQRunQ(e);
            if (LoadAbortFlag(e) != 0) unwound = false;
        }
        if (unwound) RemoveListed(dsh);
    }
    ThMutexGuard list(gResetListMutex);
    return Resets()->count == 0;
}

void ResetDSRemove(UHandle dsh) {
    if (!gResetDataSpaces || !dsh) return;
    if (!RemoveListed(dsh)) return;
    UHandle vi = reinterpret_cast<DataSpace *>(*dsh)->viRecord;
    DBPrintf("ResetDSRemove: removing dsh 0x%lx from \"%p\"", int32(uintptr_t(dsh)),
             vi ? VIGetName(vi) : reinterpret_cast<ConstPStr>(""));
}

bool CallingClumpAborting(void) {
    EC *ec = GetCurrentEC();
    QE *qe = ec ? std::atomic_ref<QE *>(ec->current).load(std::memory_order_relaxed) : nullptr;
    if (!qe) return false;
    return LoadAbortFlag(qe) == 1 || (qe->ds && LoadAbortFlag(&qe->ds->ownQE) == 1);
}

int32 Done(UHandle dsh) {
    if (EC *ec = GetCurrentEC();
        ec && std::atomic_ref<int32>(ec->profiling).load(std::memory_order_relaxed))
        ProfileRunEnded(dsh);
    gEngineHooks.postUserEvent(kRootWindow, kUEvtDone, reinterpret_cast<intptr_t>(dsh), 0, 0, 0, 0,
                               0, 0);
    return 0;
}

int32 Suspend(DataSpace *ds) {
    if (!ds || ds->magic != kMagicDATA) {
        DBAssert(kDBSource, __LINE__, "data space magic");
        return 0;
    }
    gEngineHooks.postUserEvent(kRootWindow, kUEvtSuspend, reinterpret_cast<intptr_t>(ds), 0, 0, 0, 0,
                               1, 0);
    return 0;
}

int32 PostReset(DataSpace *ds, intptr_t object, int32 code, int32 source) {
    if (!ds || ds->magic != kMagicDATA) {
        DBAssert(kDBSource, __LINE__, "data space magic");
        return 0;
    }
    int32 serial = std::atomic_ref<int32>(ds->serial).load(std::memory_order_relaxed);
    gEngineHooks.postUserEvent(kRootWindow, kUEvtReset, reinterpret_cast<intptr_t>(ds->self),
                               object, code, source, serial, 1, 0);
    return 0;
}

int32 RemQEVIEntry(QE *qe, VIEntry *entry) {
    if (!entry || entry->magic != kMagicVENT) {
        DBAssert(kDBSource, __LINE__, "entry magic");
        return 0;
    }
    if (qe && qe->magic != kMagicQELM) {
        DBAssert(kDBSource, __LINE__, "queue element magic");
        return 0;
    }
    DataSpace *ds = EntryOwner(entry);
    ThMutexGuard rights(entry->dsRights);

    if (!qe || qe == entry->owner || VIGetKind(ds->viRecord) == kVIKindProxyCaller) {
        if (qe) std::atomic_ref<int32>(ds->serial).fetch_add(1, std::memory_order_relaxed);
        ds->hierarchyReset = qe ? 0 : 1;
        if (qe && ds->retryPending) entry->entryQE.waitState = kQEWaiting;
        QE *first = qe == &ds->ownQE ? &ds->ownQE : &entry->entryQE;
        for (QE *e = first; e; e = e->clumpNext) SetAbortFlag(e);
        gEngineHooks.wakeAbortedWaits();
        ThMutexGuard list(gResetListMutex);
        ResetListInsertFront(ds->self);
        return 1;
    }
    if (qe == &ds->ownQE) {
        SetAbortFlag(qe);
        gEngineHooks.wakeAbortedWaits();
        return 0;
    }
    // A caller waiting to enter: it goes home and unwinds there.
    if (!entry->waitQ || !RemQUnprotected(entry->waitQ, qe)) {
        // An aborting caller told to leave a subVI it was inside may have
        // been handed back by the subVI's exit in the meantime.
        if (LoadAbortFlag(qe) != 1) DBAssert(kDBSource, __LINE__, "element waiting in the entry's queue");
        return 0;
    }
    qe->waitState = kQEReady;
    if (qe->runFlags)
        std::atomic_ref<int32>(qe->runFlags[kRunFlagsCallerWord])
            .fetch_and(int32(~kRunFlagHandedBack), std::memory_order_relaxed);
    if (qe->homeEC && qe->homeEC->runQueue) {
        EnqPrEQ(qe->homeEC->runQueue, qe);
    } else {
        DBAssert(kDBSource, __LINE__, "waiting element with a home context");
        EnQRunQ(qe);
    }
    return 0;
}
