// Unit-access locks: the owner and the waiters of a unit under the lock's
// "UnitRights", and the hand-over of the unit to the next waiter. Run queues
// are entered only after "UnitRights" is released, so the two never nest.
#include "exec/unitaccess.h"

#include "exec/execsys.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"

static const char kDBSource[] = "unitaccess";

namespace {

bool CheckedRec(UnitAccessRec *rec) {
    if (rec->magic == kMagicUACC) return true;
    DBAssert(kDBSource, __LINE__, "unit-access record magic");
    return false;
}

// The slot of the unit's execution system for qe's priority.
int32 UnitSlot(const UnitAccessRec *rec, const QE *qe) {
    return GetESystemIndex(qe->ds->effPriority, rec->system);
}

// Puts qe on its home context's run queue: the context it called a subVI
// from, else the slot of its data space.
void SendHome(QE *qe) {
    if (qe->homeEC && qe->homeEC->runQueue)
        EnqPrEQ(qe->homeEC->runQueue, qe);
    else
        EnQRunQ(qe);
}

// Puts qe back on the run queue of the context it last ran on.
void SendToLastContext(QE *qe) {
    if (qe->ec && qe->ec->runQueue)
        EnqPrEQ(qe->ec->runQueue, qe);
    else
        EnQRunQ(qe);
}

bool ValidQE(const QE *qe) {
    if (qe && qe->magic == kMagicQELM && qe->ds) return true;
    DBAssert(kDBSource, __LINE__, "queue element");
    return false;
}

}  // namespace

UnitAccessRec *AllocUnitAccessRec(int32 size, int32 levels, int32 system, int32 withMutex) {
    if (size < kUnitAccessRecBaseSize) return nullptr;
    if (levels < 1) levels = 1;
    if (levels > kExecQMaxLevels) levels = kExecQMaxLevels;
    // The caller's own bytes follow the native record.
    int32 extra = size - kUnitAccessRecBaseSize;
    if (extra > 0x7FFFFFFF - int32(sizeof(UnitAccessRec))) return nullptr;
    auto *rec = reinterpret_cast<UnitAccessRec *>(AZNewPClr(int32(sizeof(UnitAccessRec)) + extra));
    if (!rec) return nullptr;
    MgErr err = InitExecQ(&rec->waitQ, levels);
    if (!err && withMutex) err = ThMutexCreate(&rec->unitRights, "UnitRights");
    if (err) {
        DisposeExecQ(rec->waitQ);
        AZDisposePtr(reinterpret_cast<UPtr>(rec));
        return nullptr;
    }
    rec->system = system;
    rec->magic = kMagicUACC;
    return rec;
}

UnitAccessRec *AllocStdUnitAccessRec(int32 system) {
    return AllocUnitAccessRec(kUnitAccessRecBaseSize, kExecQMaxLevels, system, 1);
}

void DisposeUnitAccessRec(UnitAccessRec *rec) {
    if (!rec || !CheckedRec(rec)) return;
    rec->magic = 0;
    rec->system = -1;
    DisposeExecQ(rec->waitQ);
    rec->waitQ = nullptr;
    ThMutexDestroy(rec->unitRights);
    rec->unitRights = nullptr;
    AZDisposePtr(reinterpret_cast<UPtr>(rec));
}

int32 UnitAccess(UnitAccessRec *rec, QE *qe, int32 op) {
    if (!rec) return kUnitGoOn;
    if (!CheckedRec(rec) || !ValidQE(qe)) return kUnitGoOn;

    switch (op) {
        case kUnitAcquire: {
            {
                ThMutexGuard rights(rec->unitRights);
                if (qe->abortFlag == 1) return kUnitOwned;
                if (rec->owner && rec->owner != qe) {
                    EnQUnprotected(rec->waitQ, qe);
                    return kUnitQueued;
                }
                rec->owner = qe;
            }
            if (rec->system == -1) return kUnitOwned;
            int32 slot = UnitSlot(rec, qe);
            if (qe->ec && qe->ec->slot == slot) return kUnitOwned;
            EnqPrRunQ(slot, qe);
            return kUnitQueued;
        }
        case kUnitRelease: {
            QE *next = nullptr;
            bool byOwner = false;
            {
                ThMutexGuard rights(rec->unitRights);
                if (rec->owner == qe) {
                    byOwner = true;
                    rec->owner = nullptr;
                } else {
                    DBPrintf("qe 0x%lx releasing unit access it does not have",
                             int32(uintptr_t(qe)));
                }
                if (!rec->owner) {
                    next = DeQUnprotected(rec->waitQ);
                    rec->owner = next;
                }
            }
            int32 result = kUnitGoOn;
            if (byOwner && rec->system != -1) {
                int32 slot = UnitSlot(rec, qe);
                EC *home = qe->homeEC;
                int32 homeSlot =
                    home ? home->slot
                         : (qe->ds->prefExecSystem == -1 ? GetESystemIndex(qe->ds->effPriority, 1)
                                                         : qe->ds->resolvedSlot);
                if (qe->ec && qe->ec->slot == slot && homeSlot != slot) {
                    SendHome(qe);
                    result = kUnitSentHome;
                }
            }
            if (next) {
                if (rec->system == -1)
                    SendToLastContext(next);
                else
                    EnqPrRunQ(UnitSlot(rec, next), next);
            }
            return result;
        }
        case kUnitWithdraw: {
            int32 removed;
            {
                ThMutexGuard rights(rec->unitRights);
                removed = RemQUnprotected(rec->waitQ, qe);
            }
            if (removed) SendToLastContext(qe);
            return kUnitGoOn;
        }
        default:
            DBAssert(kDBSource, __LINE__, "unit-access operation");
            return kUnitGoOn;
    }
}

void EmptyUnitWaitQ(UnitAccessRec *rec) {
    if (!rec || !CheckedRec(rec)) return;
    // The waiters are chained through their link words while the run queues
    // cannot be entered; each link is cleared again before its enqueue.
    QE *first = nullptr, **last = &first;
    {
        ThMutexGuard rights(rec->unitRights);
        while (QE *qe = DeQUnprotected(rec->waitQ)) {
            *last = qe;
            last = &qe->link;
        }
    }
    while (QE *qe = first) {
        first = qe->link;
        qe->link = nullptr;
        SendHome(qe);
    }
}
