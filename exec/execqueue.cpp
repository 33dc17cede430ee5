// The engine's queues: the priority queue ExecQ that every run queue, entry
// lock and unit-access lock keeps its waiting queue elements in, and the run
// queue PrEQ with its event, its mutex and its resting queue. The Exec loop,
// the subVI entry and the run control hand queue elements over through them.
#include <atomic>

#include "exec/execatomic.h"
#include "exec/execsys.h"
#include "platform/occur.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"

static const char kDBSource[] = "execqueue";

namespace {

// Link words and the run queue's flags are read without the queue's mutex by
// the tick procedure (a main queue's head) and by peeks; every write to them
// goes through a relaxed atomic store so that those reads are not races.

// The element whose link word w is, or null when w is the queue's head word
// (the link is a QE's first word).
QE *ElementOf(const ExecQ *q, QE **w) {
    return w == &const_cast<ExecQ *>(q)->head ? nullptr : reinterpret_cast<QE *>(w);
}

int32 ClampedPriority(const ExecQ *q, const QE *qe) {
    int32 b = qe->qPriority;
    if (b < 0) b = 0;
    return b < q->levels ? b : q->levels;
}

// The queue's magic, its level count and every tail (the head word or a
// queue element).
bool ExecQConsistent(const ExecQ *q) {
    if (!q || q->magic != kMagicEXEQ || q->levels < 1 || q->levels > kExecQMaxLevels)
        return false;
    for (int32 k = 0; k <= q->levels; k++) {
        QE **t = q->tail[k];
        if (!t) return false;
        QE *e = ElementOf(q, t);
        if (e && e->magic != kMagicQELM) return false;
    }
    return true;
}

// Caller holds the run queue's mutex (or owns it alone).
void MoveRestingToMain(PrEQ *preq) {
    while (QE *qe = DeQUnprotected(preq->restingQ)) EnQUnprotected(preq->mainQ, qe);
    StoreRelaxed(preq->resting, int32(0));
}

}  // namespace

extern "C" MgErr InitExecQ(ExecQ **out, int32 levels) {
    QB_ASSERT(out && levels >= 1 && levels <= kExecQMaxLevels);
    if (!out) return mgErrArg;
    *out = nullptr;
    if (levels < 1 || levels > kExecQMaxLevels) return mgErrArg;
    auto *q = reinterpret_cast<ExecQ *>(DSNewPClr(int32(sizeof(ExecQ))));
    if (!q) return mgErrMemFull;
    q->magic = kMagicEXEQ;
    q->levels = levels;
    q->head = nullptr;
    for (int32 k = 0; k <= levels; k++) q->tail[k] = &q->head;
    *out = q;
    return mgNoErr;
}

extern "C" void DisposeExecQ(ExecQ *q) {
    if (!q) return;
    q->magic = 0;
    DSDisposePtr(reinterpret_cast<UPtr>(q));
}

// Links qe behind the last element of its clamped priority or higher; the
// tails of that level and of every lower level that ended at the same place
// now end at qe.
extern "C" void EnQUnprotected(ExecQ *q, QE *qe) {
    QB_ASSERT(qe && qe->magic == kMagicQELM);
    QB_ASSERT(ExecQConsistent(q));
    if (!qe || qe->magic != kMagicQELM || !ExecQConsistent(q)) return;
    // An element in no queue has a null link; the last one of this queue
    // also has, and is what tail[0] designates.
    QB_ASSERT(!qe->link && reinterpret_cast<QE **>(qe) != q->tail[0]);
    if (qe->link || reinterpret_cast<QE **>(qe) == q->tail[0]) return;
    QB_ASSERT(qe->ds != nullptr);
    if (qe->ds) qe->qPriority = qe->ds->effPriority;
    int32 b = ClampedPriority(q, qe);
    QE **prev = q->tail[b];
    StoreRelaxed(qe->link, *prev);
    StoreRelaxed(*prev, qe);
    for (int32 k = b; k >= 0; k--)
        if (q->tail[k] == prev) q->tail[k] = &qe->link;
}

extern "C" QE *DeQUnprotected(ExecQ *q) {
    QB_ASSERT(q && q->magic == kMagicEXEQ);
    if (!q || q->magic != kMagicEXEQ) return nullptr;
    QE *qe = q->head;
    if (!qe) return nullptr;
    QB_ASSERT(qe->magic == kMagicQELM);
    if (qe->magic != kMagicQELM) return nullptr;
    StoreRelaxed(q->head, qe->link);
    for (int32 k = ClampedPriority(q, qe); k >= 0; k--)
        if (q->tail[k] == &qe->link) q->tail[k] = &q->head;
    StoreRelaxed(qe->link, static_cast<QE *>(nullptr));
    return qe;
}

// The search for qe's predecessor starts behind the elements of higher
// priority, at the tail of the level above qe's.
extern "C" int32 RemQUnprotected(ExecQ *q, QE *qe) {
    QB_ASSERT(q && q->magic == kMagicEXEQ);
    if (!q || q->magic != kMagicEXEQ || !qe) return 0;
    int32 b = ClampedPriority(q, qe);
    QE **pred = b == q->levels ? &q->head : q->tail[b + 1];
    while (*pred && *pred != qe) pred = &(*pred)->link;
    if (!*pred) return 0;
    StoreRelaxed(*pred, qe->link);
    StoreRelaxed(qe->link, static_cast<QE *>(nullptr));
    for (int32 k = b; k >= 0; k--)
        if (q->tail[k] == &qe->link) q->tail[k] = pred;
    return 1;
}

// Makes the queues, and when threaded the mutex and (unless the record came
// with one) the event. The magic and the slot are set last, on success only;
// on failure what was made here is disposed of and an event that came with
// the record stays.
extern "C" MgErr InitPrEQ(PrEQ *preq, const char *name, int32 threaded, int32 slot) {
    QB_ASSERT(preq != nullptr);
    if (!preq) return mgErrArg;
    if (!name) name = "";
    ThEvent given = preq->qeAvail;
    preq->magic = 0;
    preq->mainQ = preq->restingQ = nullptr;
    preq->qRights = nullptr;
    preq->resting = preq->rotation = 0;
    MgErr err = InitExecQ(&preq->mainQ, kExecQMaxLevels);
    char text[320];
    if (!err && threaded) {
        SNPrintf(text, int32(sizeof(text)), "%s:qRights", name);
        err = ThMutexCreate(&preq->qRights, text);
    }
    if (!err && threaded && !given) {
        SNPrintf(text, int32(sizeof(text)), "%s:qeAvail", name);
        err = ThEventCreate(&preq->qeAvail, text, 0);
    }
    if (!err) err = InitExecQ(&preq->restingQ, 1);
    if (err) {
        if (preq->qeAvail != given) ThEventDestroy(preq->qeAvail);
        preq->qeAvail = given;
        ThMutexDestroy(preq->qRights);
        preq->qRights = nullptr;
        DisposeExecQ(preq->mainQ);
        DisposeExecQ(preq->restingQ);
        preq->mainQ = preq->restingQ = nullptr;
        return err;
    }
    preq->slot = slot;
    preq->magic = kMagicPREQ;
    return mgNoErr;
}

// Also takes a record that InitPrEQ left half made or never saw (zeroed).
extern "C" void DisposePrEQ(PrEQ *preq) {
    if (!preq) return;
    ThMutexDestroy(preq->qRights);
    ThEventDestroy(preq->qeAvail);
    DisposeExecQ(preq->mainQ);
    DisposeExecQ(preq->restingQ);
    preq->qRights = nullptr;
    preq->qeAvail = nullptr;
    preq->mainQ = preq->restingQ = nullptr;
    preq->magic = 0;
}

// The queue's event is signalled once its mutex is released: a worker woken
// while the mutex is still held would, on this processor, take the place of
// the thread that holds it and sleep again at once on the mutex.
extern "C" void EnqPrEQ(PrEQ *preq, QE *qe) {
    QB_ASSERT(preq && preq->magic == kMagicPREQ);
    QB_ASSERT(qe && !qe->link);
    if (!preq || preq->magic != kMagicPREQ || !qe || qe->link) return;
    {
        ThMutexGuard lock(preq->qRights);
        EnQUnprotected(preq->mainQ, qe);
    }
    ThEventSignal(preq->qeAvail);
}

// A worker (wait 1) sleeps on the run queue's event until an element comes or
// it is told to stop; the user-interface context (wait 0) looks once. An
// element that rests is taken only when the main queue is empty. Whoever
// leaves work behind signals the event again, so that the next thread of the
// slot wakes too.
extern "C" QE *DeqPrEQ(PrEQ *preq, int32 wait, EC *ec) {
    QB_ASSERT(preq && preq->magic == kMagicPREQ && ec);
    if (!preq || preq->magic != kMagicPREQ || !ec) return nullptr;
    QE *qe = nullptr;
    for (;;) {
        if (LoadRelaxed(ec->keepRunning) && wait) ThEventWait(preq->qeAvail);
        if (!LoadRelaxed(ec->keepRunning)) {
            ThEventSignal(preq->qeAvail);
            return nullptr;
        }
        ChkOccurrences();
        bool more;
        {
            ThMutexGuard lock(preq->qRights);
            qe = DeQUnprotected(preq->mainQ);
            if (!qe && preq->resting) {
                qe = DeQUnprotected(preq->restingQ);
                StoreRelaxed(preq->resting, int32(preq->restingQ->head != nullptr));
            }
            more = preq->mainQ->head || preq->resting;
        }
        if (more) ThEventSignal(preq->qeAvail);
        if (!wait || qe) return qe;
    }
}

extern "C" int32 RemPrEQ(PrEQ *preq, QE *qe) {
    QB_ASSERT(preq && preq->magic == kMagicPREQ);
    if (!preq || preq->magic != kMagicPREQ) return 0;
    ThMutexGuard lock(preq->qRights);
    return RemQUnprotected(preq->mainQ, qe);
}

// Called by a context whose clump qe yielded. Elements that rest get back on
// the main queue every second call. A waiting head of qe's priority or higher
// runs next and qe goes behind the elements of its own priority; otherwise qe
// goes on running.
extern "C" QE *RotPrEQ(PrEQ *preq, QE *qe) {
    QB_ASSERT(preq && preq->magic == kMagicPREQ);
    QB_ASSERT(qe && !qe->link);
    if (!preq || preq->magic != kMagicPREQ || !qe || qe->link) return qe;
    if (!LoadRelaxed(preq->mainQ->head) && !LoadRelaxed(preq->resting)) return qe;
    QE *head;
    {
        ThMutexGuard lock(preq->qRights);
        if (preq->resting) {
            if (preq->rotation) {
                preq->rotation = 0;
                MoveRestingToMain(preq);
            } else {
                preq->rotation = 1;
            }
        }
        head = preq->mainQ->head;
        if (!head || head->qPriority < qe->qPriority) return qe;
        DeQUnprotected(preq->mainQ);
        EnQUnprotected(preq->mainQ, qe);
    }
    ThEventSignal(preq->qeAvail);
    return head;
}

// Puts the clump that qe runs aside on its context's run queue: it runs again
// only when the main queue is empty or WakeUpRest is called. An element that
// unwinds an abort is not put aside.
extern "C" void Rest(QE *qe) {
    QB_ASSERT(qe && qe->magic == kMagicQELM && qe->ec && qe->ec->magic == kMagicECTX);
    if (!qe || !qe->ec) return;
    PrEQ *preq = qe->ec->runQueue;
    QB_ASSERT(preq && preq->magic == kMagicPREQ);
    if (!preq || preq->magic != kMagicPREQ) return;
    {
        ThMutexGuard lock(preq->qRights);
        if (qe->abortFlag == 1) {
            EnQUnprotected(preq->mainQ, qe);
        } else {
            EnQUnprotected(preq->restingQ, qe);
            StoreRelaxed(preq->resting, int32(1));
        }
    }
    ThEventSignal(preq->qeAvail);
}

extern "C" void WakeUpRest(void) {
    if (!gRQ) return;
    for (int32 i = 0; i < gNTotalExecSystems; i++) {
        PrEQ *preq = &gRQ[i];
        if (preq->magic != kMagicPREQ) continue;
        {
            ThMutexGuard lock(preq->qRights);
            if (!preq->resting) continue;
            MoveRestingToMain(preq);
        }
        ThEventSignal(preq->qeAvail);
    }
}
