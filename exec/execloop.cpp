// The Exec loop that every execution context runs, the C routine through
// which a top-level run enters and leaves a VI's code, and the clump trigger
// that compiled code calls. The doors into and out of compiled code
// (CallCode, Skidoodle) are in callcode.S.
#include "exec/execloop.h"

#include <cstddef>

#include "exec/execatomic.h"
#include "exec/exechooks.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "platform/occur.h"
#include "platform/qbdebug.h"
#include "platform/qbthread.h"

static const char kDBSource[] = "execloop";

// callcode.S reads the C-routine slot at this fixed offset.
static_assert(offsetof(DataSpace, procs) + offsetof(CProcs, cRoutine) == 184,
              "update DS_CROUTINE_OFFSET in exec/callcode.S");

int32 gInExec = 0;

namespace {

// Words that other threads read or write without a lock (the tick thread,
// FinishExec, WaitExecutionCompleted) are touched as relaxed atomics.

// The yield word that compiled code of the context polls.
int32 &YieldWord(EC *ec) { return ec->yieldWordPtr ? *ec->yieldWordPtr : ec->yieldWord; }

void SleepFirstIfAsked(const QE *qe) {
    if (qe->waitState == kQESleepFirst) ThThreadSleep(1);
}

// After the slice word has run out, whether the user-interface context must
// give the thread back to the window layer; re-arms the slice otherwise.
bool UISliceEndsForEvent() {
    AsyncActionBlock *aa = gAA.load(std::memory_order_relaxed);
    if (!aa || aa->uiCountdown.load(std::memory_order_relaxed) != 0) return false;
    if (gEngineHooks.eventAvail()) return true;
    aa->uiCountdown.store(LoadRelaxed(gExecSlice), std::memory_order_relaxed);
    return false;
}

}  // namespace

int32 Exec(EC *ec) {
    QB_ASSERT(ec && ec->magic == kMagicECTX);
    if (!ec || ec->magic != kMagicECTX) return 0;
    const bool worker = ec->slot != 0;
    int32 slice = LoadRelaxed(gExecSlice);
    if (worker && gThreadedApp) {
        ThThreadSetPriority(ThThreadGetId(), ec->threadPriority);
        if (gHardWaitTimeCritical && ec->threadPriority == kThPriTimeCritical) slice = 0;
    }
    StoreRelaxed(ec->running, int32(1));

    QE *qe = LoadRelaxed(ec->current);
    for (;;) {
        if (!qe) {
            qe = DeqPrEQ(ec->runQueue, worker ? 1 : 0, ec);
            if (!qe) {
                if (worker) QB_ASSERT(!LoadRelaxed(ec->keepRunning));
                break;
            }
            if (worker) SleepFirstIfAsked(qe);
            StoreRelaxed(ec->current, qe);
        }

        StoreRelaxed(YieldWord(ec), slice);
        QB_ASSERT(qe->resume != 0);
        if (qe->resume == 0) {  // only when assertions return: drop the clump
            StoreRelaxed(ec->current, static_cast<QE *>(nullptr));
            qe = nullptr;
            continue;
        }
        qe->ec = ec;
        QBCodeAddr r = CallCode(qe->resume, qe->ds, qe, 0, 0, 0);

        bool eventPending = !worker && UISliceEndsForEvent();
        ChkOccurrences();

        // The code may have switched the context to another element (a subVI
        // running in place, or its return to the caller): that one yielded.
        QE *cur = LoadRelaxed(ec->current);
        if (!cur) cur = qe;
        if (r == 0) {
            StoreRelaxed(ec->current, static_cast<QE *>(nullptr));
            qe = nullptr;
        } else {
            cur->resume = r;
            if (LoadRelaxed(ec->outerCaller)) {
                // Inside a subroutine-priority call the caller chain stays here.
                if (worker) SleepFirstIfAsked(cur);
                qe = cur;
            } else if (!worker && eventPending) {
                StoreRelaxed(ec->current, static_cast<QE *>(nullptr));
                EnqPrEQ(ec->runQueue, cur);
                qe = nullptr;
            } else {
                int32 slot = worker ? LoadRelaxed(cur->ds->resolvedSlot) : ec->slot;
                if (slot != ec->slot) {
                    QB_ASSERT(slot >= 0 && slot < kNumESysSlots);
                    StoreRelaxed(ec->current, static_cast<QE *>(nullptr));
                    EnqPrEQ(gESysRQs[slot], cur);
                    qe = nullptr;
                } else {
                    SleepFirstIfAsked(cur);
                    qe = RotPrEQ(ec->runQueue, cur);
                    StoreRelaxed(ec->current, qe);
                }
            }
        }
        if (eventPending) break;
    }

    StoreRelaxed(YieldWord(ec), int32(0));
    StoreRelaxed(ec->running, int32(0));
    return 0;
}

namespace {

// Whether the data space's code may be entered: its VI's code is executable
// and filled the code entry.
bool HasCodeToEnter(const DataSpace *code) {
    return code->procs.codeEntry != 0 && code->viRecord &&
           (VIGetFlags(code->viRecord) & kVIFlagNotExecutable) == 0;
}

}  // namespace

QBCodeAddr VINormalCRoutine(DataSpace *ds, QE *qe) {
    int32 phase = (qe == &ds->ownQE || qe == &ds->entry.entryQE) ? qe->runPhase : 1;
    if (phase == 0 && qe->abortFlag == 1) phase = 4;
    switch (phase) {
        case 0: {
            DataSpace *code = ds->delegate ? reinterpret_cast<DataSpace *>(*ds->delegate) : ds;
            int32 flagWord = ds->delegate ? 0xFFFF : 0;
            EC *ec = qe->ec;
            qe->runPhase = 4;
            qe->homeEC = ec;
            if (ds->runFlags) StoreRelaxed(ds->runFlags[kRunFlagsCallerWord], flagWord);
            // The delegate is whatever data space the caller's link
            // information named, that of a VI without code or whose code was
            // refused among them: with no code to enter, the run ends at once,
            // as code that returned at once would end it.
            if (!HasCodeToEnter(code)) {
                if (code->viRecord) DBPrintf("\"%p\" has no code to enter", VIGetName(code->viRecord));
                Done(ds->self);
                return 0;
            }
            QE *cur = ec ? LoadRelaxed(ec->current) : nullptr;
            return CallCode(code->procs.codeEntry, code, cur ? cur : qe,
                            reinterpret_cast<intptr_t>(ec), flagWord, 4);
        }
        case 4:
            Done(ds->self);
            return 0;
        case 1:
            DBAssert("cprocs", 92, "C routine called for a clump element");
            return 0;
        case 2:
            DBAssert("cprocs", 96, "C routine called for a queued entry element");
            return 0;
        case 3:
            DBAssert("cprocs", 100, "C routine called in phase 3");
            return 0;
        default:
            return 0;
    }
}

void CondSchedClmp(QE *qe, int32 system) {
    QB_ASSERT(qe && qe->magic == kMagicQELM);
    if (!qe || qe->magic != kMagicQELM) return;
    DataSpace *ds = qe->ds;
    bool ready = false, wasZero = false;
    {
        ThMutexGuard rights(ds->entry.dsRights);
        if (qe->shortCount != 0)
            ready = --qe->shortCount == 0;
        else
            wasZero = true;
    }
    if (wasZero) DBPrintf("CondSchedClmp called with zero shortCount");
    if (!ready) return;
    int32 slot = system == -1 ? LoadRelaxed(ds->resolvedSlot)
                              : GetESystemIndex(LoadRelaxed(ds->effPriority), system);
    QB_ASSERT(slot >= 0 && slot < kNumESysSlots);
    if (slot < 0 || slot >= kNumESysSlots) return;
    EnqPrEQ(gESysRQs[slot], qe);
}

intptr_t BreakOutUIExec(intptr_t value) {
    if (AsyncActionBlock *aa = gAA.load(std::memory_order_relaxed))
        aa->uiCountdown.store(0, std::memory_order_relaxed);
    if (EC *ec = GetCurrentEC()) StoreRelaxed(YieldWord(ec), int32(0));
    return value;
}

int32 SingleNodeExec(void) { return 0; }

intptr_t CallCINSparc(intptr_t (*proc)(intptr_t), intptr_t arg) { return proc(arg); }
