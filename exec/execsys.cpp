// Execution systems: the slot table, the thread counts read from the
// preferences, the start and stop of the engine with its worker threads, the
// routines that put queue elements on the run queue of a slot, and the tick
// procedure that counts down the contexts' yield words.
#include <atomic>

#include "exec/cleanup.h"
#include "exec/execatomic.h"
#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/execsys_internal.h"
#include "exec/shellhooks.h"
#include "exec/runcontrol.h"
#include "platform/occur.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbdevice.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbtime.h"

static const char kDBSource[] = "execsys";

PrEQ *gRQ = nullptr;
EC *gEC = nullptr;
int32 gNTotalExecSystems = 0;
int32 gNEContexts = 0;
int32 gNECsCreated = 0;
int32 gThreadedApp = 0;
int32 gRealESysIdx[kNumESysSlots];
PrEQ *gESysRQs[kNumESysSlots];
EC *gESysECs[kNumESysSlots];
int32 gESysByPriority[kNumESysPriorities][kNumESystems];
const int32 gESysFirstSlot[kNumESystems] = {0, 1, 6, 11, 16, 21};
int32 gESysStdNParallel = 0;
int32 gNProcessors = 1;
int32 gExecSlice = 2;
int32 gTickerWorking = 1;
int32 gResettingDlgDelay = 1100;
int32 gUseOldData = 1;
int32 gUseOldDataOnArrays = 1;
ThMutex gExecSystemRights = nullptr;
ThMutex gCleanTblMutex = nullptr;
ThMutex gGPIBMutex = nullptr;
int32 gExecInited = 0;
int32 gResetInProgress = 0;
int32 gCustomConfigInFile = 0;
int32 gFactDefaultsUsed = 1;
intptr_t gQBInternals[6];

namespace {

// One row of the slot table as it comes with the system.
struct ESysDefault {
    const char *name;
    ConstPStr key;
    int32 threads;   // -1: one per online processor
    int32 fallback;  // the slot that serves this one when it has no threads
    int32 system;
    int32 priority;
};

constexpr ESysDefault kESysDefaults[kNumESysSlots] = {
    {"userInterfaceESys", nullptr, 1, 0, 0, 1},
    {"backGroundPriorityESys", "ESys.Bgrnd"_ps, 0, 2, 1, 0},
    {"normalPriorityESys", "ESys.Normal"_ps, -1, 0, 1, 1},
    {"aboveNormalPriorityEsys", "ESys.High"_ps, -1, 2, 1, 2},
    {"highPriorityEsys", "ESys.VHigh"_ps, -1, 3, 1, 3},
    {"timeCriticalPriorityESys", "ESys.TCritical"_ps, -1, 4, 1, 4},
    {"InstrIOBackGroundPriorityESys", "ESys.instrument.Bgrnd"_ps, 0, 7, 2, 0},
    {"InstrIONormalPriorityESys", "ESys.instrument.Normal"_ps, -1, 2, 2, 1},
    {"InstrIOAboveNormalPriorityEsys", "ESys.instrument.High"_ps, -1, 7, 2, 2},
    {"InstrIOHighPriorityEsys", "ESys.instrument.VHigh"_ps, -1, 8, 2, 3},
    {"InstrIOTimeCriticalPriorityESys", "ESys.instrument.TCritical"_ps, -1, 9, 2, 4},
    {"DAQBackGroundPriorityESys", "ESys.DAQ.Bgrnd"_ps, 0, 12, 3, 0},
    {"DAQNormalPriorityESys", "ESys.DAQ.Normal"_ps, -1, 2, 3, 1},
    {"DAQAboveNormalPriorityEsys", "ESys.DAQ.High"_ps, -1, 12, 3, 2},
    {"DAQHighPriorityEsys", "ESys.DAQ.VHigh"_ps, -1, 13, 3, 3},
    {"DAQTimeCriticalPriorityESys", "ESys.DAQ.TCritical"_ps, -1, 14, 3, 4},
    {"Other1BackGroundPriorityESys", "ESys.other1.Bgrnd"_ps, 0, 17, 4, 0},
    {"Other1NormalPriorityESys", "ESys.other1.Normal"_ps, -1, 2, 4, 1},
    {"Other1AboveNormalPriorityEsys", "ESys.other1.High"_ps, -1, 17, 4, 2},
    {"Other1HighPriorityEsys", "ESys.other1.VHigh"_ps, -1, 18, 4, 3},
    {"Other1TimeCriticalPriorityESys", "ESys.other1.TCritical"_ps, -1, 19, 4, 4},
    {"Other2BackGroundPriorityESys", "ESys.other2.Bgrnd"_ps, 0, 22, 5, 0},
    {"Other2NormalPriorityESys", "ESys.other2.Normal"_ps, -1, 2, 5, 1},
    {"Other2AboveNormalPriorityEsys", "ESys.other2.High"_ps, -1, 22, 5, 2},
    {"Other2HighPriorityEsys", "ESys.other2.VHigh"_ps, -1, 23, 5, 3},
    {"Other2TimeCriticalPriorityESys", "ESys.other2.TCritical"_ps, -1, 24, 5, 4},
};

// The working part of the slot table, written by InitExec: the thread count
// and the indices of the slot's run queue and first context (-1 for none).
// The defaults above stay as they came, for the preferences dialog.
struct ESysSlotRow {
    int32 threads;
    int32 rqIndex;
    int32 ecIndex;
};
ESysSlotRow gESysSlots[kNumESysSlots];

constexpr ConstPStr kStdNParallelKey = "ESys.StdNParallel"_ps;

// The preferences dialog's record of thread counts: a count of the words that
// follow (also its mark), slots 1 to 25, StdNParallel, the processor count.
constexpr int32 kConfigMark = 27;
constexpr int32 kConfigWords = 28;
constexpr int32 kConfigStdNParallel = 26;
constexpr int32 kConfigProcessors = 27;
constexpr int32 kConfigAbsent = -2;

// gUIWakeUpEvt as InitExec found it: slot 0's run queue uses it and must
// forget it before the queues are disposed of.
ThEvent gUIEventInUse = nullptr;

// Bumped by every start, so that a context remembered by a thread of an
// earlier engine reads as none.
std::atomic<uint32> gEngineGeneration{0};
struct ThreadContext {
    EC *ec = nullptr;
    uint32 generation = 0;
};
thread_local ThreadContext tThreadContext;

bool ValidSlot(int32 slot) { return slot >= 0 && slot < kNumESysSlots; }

void RememberContext(EC *ec) {
    tThreadContext.ec = ec;
    tThreadContext.generation = gEngineGeneration.load(std::memory_order_relaxed);
}

// The body of every worker thread.
void ExecThreadMain(void *arg) {
    EC *ec = static_cast<EC *>(arg);
    RememberContext(ec);
    Exec(ec);
}

int32 SlotSystem(int32 slot) {
    int32 system = kNumESystems - 1;
    while (system > 0 && slot < gESysFirstSlot[system]) system--;
    return system;
}

void ReadEngineSettings() {
    int32 value = 0;
    if (CfgGetDefault(cfgTypeInt, "resettingDlgDelay"_ps, &value) == mgNoErr)
        gResettingDlgDelay = value;
    if (CfgGetDefault(cfgTypeBool, "useOldData"_ps, &value) == mgNoErr) gUseOldData = value;
    if (CfgGetDefault(cfgTypeBool, "useOldDataOnArrays"_ps, &value) == mgNoErr)
        gUseOldDataOnArrays = value;
}

// Waits until every worker thread made so far runs its loop. The threads are
// all made first and waited for together: on a machine whose cores are all
// busy each new thread waits a while for its first turn, and waiting for
// each before making the next would add those waits up.
void WaitForWorkers() {
    for (int32 i = 1; i < gNECsCreated; i++) {
        EC *ec = &gEC[i];
        if (!LoadRelaxed(ec->thread)) continue;
        while (!LoadRelaxed(ec->running)) ThThreadYield();
    }
}

// Builds the run queues and the contexts and starts the worker threads
// (steps 3 to 8 of the start). Caller holds gExecSystemRights.
MgErr BuildEngine(const int32 counts[kNumESysSlots]) {
    gRQ = reinterpret_cast<PrEQ *>(DSNewPClr(gNTotalExecSystems * int32(sizeof(PrEQ))));
    if (!gRQ) return mgErrMemFull;

    if (CDMgrInit() != mgNoErr) {
        gTickerWorking = 0;
        gExecSlice = 0;
    }
    if (gThreadedApp) CDMgrSetProc(ExecTickProc);

    int32 nQueues = 0;
    char name[128];
    for (int32 slot = 0; slot < kNumESysSlots; slot++) {
        if (counts[slot] == 0) continue;
        PrEQ *preq = &gRQ[nQueues];
        if (slot == 0 && gUIEventInUse) preq->qeAvail = gUIEventInUse;
        SNPrintf(name, int32(sizeof(name)), "PrEQ for %s", kESysDefaults[slot].name);
        if (MgErr err = InitPrEQ(preq, name, gThreadedApp, slot)) return err;
        nQueues++;
    }
    QB_ASSERT(nQueues == gNTotalExecSystems);

    gEC = reinterpret_cast<EC *>(DSNewPClr(gNEContexts * int32(sizeof(EC))));
    if (!gEC) return mgErrMemFull;

    EC *ui = &gEC[0];
    gRQ[0].nContexts = 1;
    gRQ[0].firstEC = ui;
    InitEC(ui, &gRQ[0], 0, kThPriNormal);
    ui->running = 0;
    ui->keepRunning = 1;
    ui->thread = ThThreadGetId();
    gESysSlots[0].rqIndex = 0;
    gESysSlots[0].ecIndex = 0;
    int32 uiIndex = ThThreadGetIndex(nullptr);
    SetOccThreadGroup(uiIndex, uiIndex);
    ui->occGroup = uiIndex;
    if (gUIEventInUse) SetOccThreadGroupEvent(uiIndex, gUIEventInUse);
    RememberContext(ui);
    gNECsCreated = 1;

    int32 queue = 1;
    for (int32 slot = 1; slot < kNumESysSlots; slot++) {
        int32 n = counts[slot];
        if (n == 0) continue;
        PrEQ *preq = &gRQ[queue];
        int32 first = gNECsCreated;
        preq->nContexts = n;
        preq->firstEC = &gEC[first];
        gESysSlots[slot].rqIndex = queue;
        gESysSlots[slot].ecIndex = first;
        int32 group = -1;
        for (int32 i = 0; i < n; i++) {
            EC *ec = &gEC[gNECsCreated++];
            InitEC(ec, preq, slot, kESysDefaults[slot].priority);
            ec->running = 0;
            ec->keepRunning = 1;
            if (!gThreadedApp) continue;
            ThThread th = nullptr;
            if (MgErr err = ThThreadCreate(&th, ExecThreadMain, ec)) {
                WaitForWorkers();
                return err;
            }
            StoreRelaxed(ec->thread, th);
            int32 index = ThThreadGetIndex(th);
            if (group < 0) {
                group = index;
                SetOccThreadGroup(index, index);
                SetOccThreadGroupEvent(index, preq->qeAvail);
            } else {
                SetOccThreadGroup(index, group);
            }
            ec->occGroup = group;
        }
        queue++;
    }
    WaitForWorkers();
    return mgNoErr;
}

}  // namespace

extern "C" const char *ESysSlotName(int32 slot) {
    return ValidSlot(slot) ? kESysDefaults[slot].name : nullptr;
}
extern "C" ConstPStr ESysSlotKey(int32 slot) {
    return ValidSlot(slot) ? kESysDefaults[slot].key : nullptr;
}
extern "C" int32 ESysDefaultThreads(int32 slot) {
    return ValidSlot(slot) ? kESysDefaults[slot].threads : 0;
}
extern "C" int32 ESysFallback(int32 slot) {
    return ValidSlot(slot) ? kESysDefaults[slot].fallback : 0;
}
extern "C" int32 ESysSystem(int32 slot) { return ValidSlot(slot) ? kESysDefaults[slot].system : 0; }
extern "C" int32 ESysPriority(int32 slot) {
    return ValidSlot(slot) ? kESysDefaults[slot].priority : 0;
}

void InitEC(EC *ec, PrEQ *preq, int32 slot, int32 priority) {
    ec->magic = kMagicECTX;
    ec->runQueue = preq;
    ec->slot = slot;
    ec->system = SlotSystem(slot);
    ec->threadPriority = priority;
    ec->current = nullptr;
    ec->outerCaller = nullptr;
    ec->thread = nullptr;
    ec->yieldWord = 0;
    ec->infoWordPtr = &ec->infoWords[0];
    SetUpBOCPtr(&ec->yieldWordPtr, &ec->countdown2, &ec->yieldWord, gNEContexts == 1);
}

int32 ESysThreadsPerProcessor(int32 processors, int32 perProcessorSlots, int32 givenThreads) {
    constexpr int32 kEngineThreadRoom = kThMaxThreads - kESysThreadsKeptFree;
    if (perProcessorSlots <= 0 || givenThreads + perProcessorSlots * processors <= kEngineThreadRoom)
        return processors;
    int32 n = (kEngineThreadRoom - givenThreads) / perProcessorSlots;
    return n < 1 ? 1 : n;
}

void ESysReadThreadCounts(int32 counts[kNumESysSlots]) {
    gNProcessors = ThNumberOfProcessors();
    if (gNProcessors < 1) gNProcessors = 1;
    gESysStdNParallel = gNProcessors;
    gFactDefaultsUsed = 1;
    gCustomConfigInFile = 0;
    int32 value = 0;
    if (CfgGetDefault(cfgTypeInt, kStdNParallelKey, &value) == mgNoErr) {
        gESysStdNParallel = value;
        gFactDefaultsUsed = 0;
    }
    // The application settings hold it for the preferences.
    gShellServices.configStdNParallel(gESysStdNParallel);

    int32 wanted[kNumESysSlots];
    for (int32 slot = 0; slot < kNumESysSlots; slot++) wanted[slot] = kESysDefaults[slot].threads;
    for (int32 slot = 1; slot < kNumESysSlots; slot++) {
        if (CfgGetDefault(cfgTypeInt, kESysDefaults[slot].key, &value) != mgNoErr) continue;
        if (value != kESysDefaults[slot].threads) gCustomConfigInFile = 1;
        if (gESysStdNParallel == -1) wanted[slot] = value;
    }

    // Priorities above normal that the thread layer cannot give.
    if (gESysStdNParallel != 0) {
        ThPrioInfo info{};
        ThThreadGetPrioInfo(&info);
        for (int32 slot = 1; slot < kNumESysSlots; slot++) {
            int32 p = kESysDefaults[slot].priority;
            if (p >= kThPriAboveNormal && wanted[slot] != 0 && 5 - p > info.levelsAboveNormal)
                wanted[slot] = 0;
        }
    }

    // One thread per processor in each of twenty slots outgrows the thread
    // table on a machine with more than a handful of processors, and the
    // engine would not start at all. The slots that ask for one thread per
    // processor then share what the table has room for, one thread each at
    // least; counts given in the preferences are kept as they are.
    int32 perProcessorSlots = 0, given = 1;
    for (int32 slot = 1; slot < kNumESysSlots && gESysStdNParallel != 0; slot++) {
        if (wanted[slot] == -1)
            perProcessorSlots++;
        else if (wanted[slot] > 0)
            given += wanted[slot];
    }
    int32 perProcessor = ESysThreadsPerProcessor(gNProcessors, perProcessorSlots, given);
    if (perProcessor != gNProcessors)
        DBPrintf("InitExec: %ld threads per execution system instead of one per processor (%ld)",
                 perProcessor, gNProcessors);

    counts[0] = 1;
    for (int32 slot = 1; slot < kNumESysSlots; slot++) {
        int32 n = wanted[slot];
        if (gESysStdNParallel == 0 || n < -1)
            n = 0;
        else if (n == -1)
            n = perProcessor;
        counts[slot] = n;
    }
}

// A slot without threads falls back along its table entry. The walk stays in
// the slot's own system (and the user-interface system); when it reaches a
// slot of another system it goes on from that system's slot of the same
// priority.
void ESysResolveFallbacks(const int32 counts[kNumESysSlots], int32 real[kNumESysSlots]) {
    QB_ASSERT(counts[0] > 0);
    for (int32 s = 0; s < kNumESysSlots; s++) {
        if (counts[s] > 0) {
            real[s] = s;
            continue;
        }
        int32 sys = gESysFirstSlot[kESysDefaults[s].system];
        int32 off = s - sys;
        int32 cand = kESysDefaults[s].fallback;
        for (int32 steps = 0; counts[cand] == 0; steps++) {
            if (steps > 2 * kNumESysSlots) {  // the table has no cycle
                QB_ASSERT(!"fallback walk does not end");
                cand = 0;
                break;
            }
            int32 candSystem = kESysDefaults[cand].system;
            if (candSystem == kESysDefaults[sys].system || candSystem == 0) {
                cand = kESysDefaults[cand].fallback;
            } else {
                sys = gESysFirstSlot[candSystem];
                cand = kESysDefaults[sys + off].fallback;
            }
        }
        real[s] = cand;
    }
}

extern "C" MgErr InitExec(void) {
    gExecInited = 0;
    gEngineGeneration.fetch_add(1, std::memory_order_relaxed);
    gExecSlice = 2;
    gTickerWorking = 1;
    for (ESysSlotRow &row : gESysSlots) row = ESysSlotRow{0, -1, -1};

    ReadEngineSettings();
    MgErr err = ThMutexCreate(&gGPIBMutex, nullptr);
    if (err) {
        FinishExec();
        return err;
    }

    int32 counts[kNumESysSlots];
    ESysReadThreadCounts(counts);
    gNTotalExecSystems = 0;
    gNEContexts = 0;
    for (int32 slot = 0; slot < kNumESysSlots; slot++) {
        gESysSlots[slot].threads = counts[slot];
        if (counts[slot] > 0) gNTotalExecSystems++;
        gNEContexts += counts[slot];
    }
    gThreadedApp = gNTotalExecSystems > 1;
    gNECsCreated = 0;

    err = InitResetDataSpaces(512);
    gUIEventInUse = gEngineHooks.uiWakeUpEvent();
    if (!err && gThreadedApp) err = ThMutexCreate(&gExecSystemRights, "gExecSystemRights");
    if (!err) {
        ThMutexAcquire(gExecSystemRights);
        err = BuildEngine(counts);
        ThMutexRelease(gExecSystemRights);
    }
    if (err) {
        FinishExec();
        return err;
    }

    ESysResolveFallbacks(counts, gRealESysIdx);
    for (int32 s = 0; s < kNumESysSlots; s++) {
        gESysECs[s] = &gEC[gESysSlots[gRealESysIdx[s]].ecIndex];
        gESysRQs[s] = gESysECs[s]->runQueue;
    }
    for (int32 p = 0; p < kNumESysPriorities; p++) {
        gESysByPriority[p][0] = 0;
        for (int32 s = 1; s < kNumESystems; s++)
            gESysByPriority[p][s] = gRealESysIdx[gESysFirstSlot[s] + p];
    }

    err = ThMutexCreate(&gCleanTblMutex, "gCleanTblMutex");
    if (err) {
        FinishExec();
        return err;
    }
    gQBInternals[1] = reinterpret_cast<intptr_t>(&gRQ);
    gQBInternals[2] = reinterpret_cast<intptr_t>(&gEC);
    std::atomic_ref<int32>(gExecInited).store(1, std::memory_order_release);
    return mgNoErr;
}

extern "C" void FinishExec(void) {
    DBPrintf("FINISH EXEC: Start");
    std::atomic_ref<int32>(gExecInited).store(0, std::memory_order_release);
    if (gRQ && gUIEventInUse && gRQ[0].qeAvail == gUIEventInUse) {
        gRQ[0].qeAvail = nullptr;
        SetOccThreadGroupEvent(ThThreadGetIndex(nullptr), nullptr);
    }
    gUIEventInUse = nullptr;

    CDMgrFinish();
    ThMutexDestroy(gGPIBMutex);
    gGPIBMutex = nullptr;
    ThMutexAcquire(gExecSystemRights);

    if (gEC && gThreadedApp) {
        for (int32 i = 1; i < gNECsCreated; i++) {
            EC *ec = &gEC[i];
            if (!ec->thread) continue;
            StoreRelaxed(ec->keepRunning, int32(0));
            StoreRelaxed(ec->yieldWord, int32(0));
            if (ec->threadPriority == kThPriBackground)
                ThThreadSetPriority(ec->thread, kThPriNormal);
            ThEventSignal(ec->runQueue->qeAvail);
        }
        ThThreadSleep(10);
        for (int32 i = 1; i < gNECsCreated; i++) {
            EC *ec = &gEC[i];
            if (!ec->thread) continue;
            DBPrintf("FE: waiting for thread 0x%lx", int32(reinterpret_cast<uintptr_t>(ec->thread)));
            StoreRelaxed(ec->yieldWord, int32(0));
            for (int32 n = 0; LoadRelaxed(ec->running); n++) {
                DBPrintf("  FE: set event %ld", n);
                ThEventSignal(ec->runQueue->qeAvail);
                ThThreadSleep(10);
            }
            if (ec == ec->runQueue->firstEC)
                SetOccThreadGroupEvent(ThThreadGetIndex(ec->thread), nullptr);
        }
        DBPrintf("FINISH EXEC: Disposing Threads");
        for (int32 i = 1; i < gNECsCreated; i++) {
            EC *ec = &gEC[i];
            if (!ec->thread) continue;
            // The thread's table entry may go to a thread of a later start,
            // which must not find itself in this one's group.
            SetOccThreadGroup(ThThreadGetIndex(ec->thread), ThThreadGetIndex(ec->thread));
            ThThreadDestroy(ec->thread);
            StoreRelaxed(ec->thread, static_cast<ThThread>(nullptr));
        }
        DBPrintf("FINISH EXEC: Disposing Threads");
    }

    if (gRQ) {
        for (int32 i = 0; i < gNTotalExecSystems; i++) DisposePrEQ(&gRQ[i]);
        DSDisposePtr(reinterpret_cast<UPtr>(gRQ));
        gRQ = nullptr;
    }
    if (gEC) {
        DSDisposePtr(reinterpret_cast<UPtr>(gEC));
        gEC = nullptr;
    }
    gNECsCreated = 0;
    for (int32 s = 0; s < kNumESysSlots; s++) {
        gESysRQs[s] = nullptr;
        gESysECs[s] = nullptr;
    }
    gQBInternals[1] = 0;
    gQBInternals[2] = 0;
    DisposeResetDataSpaces();
    FinishCleanupProcs();
    ThMutexDestroy(gCleanTblMutex);
    gCleanTblMutex = nullptr;
    ThMutexRelease(gExecSystemRights);
    ThMutexDestroy(gExecSystemRights);
    gExecSystemRights = nullptr;
    DBPrintf("FINISH EXEC: Completed");
}

// Modes: 0 the factory values, 1 the values in the preference file (-2 for a
// key that is absent), 2 write the record to the preference file.
extern "C" MgErr ConfigExec(UHandle h, int32 mode) {
    if (!h || mode < 0 || mode > 2) return mgErrArg;
    bool marked = DSGetHandleSize(h) >= kConfigWords * int32(sizeof(int32)) &&
                  reinterpret_cast<int32 *>(*h)[0] == kConfigMark;
    if (mode == 2) {
        if (!marked) return mgNoErr;
        int32 rec[kConfigWords];
        for (int32 i = 0; i < kConfigWords; i++) rec[i] = reinterpret_cast<int32 *>(*h)[i];
        int32 stdN = rec[kConfigStdNParallel];
        MgErr result = mgNoErr;
        int32 written = 0;
        for (int32 slot = 1; slot < kNumESysSlots; slot++) {
            MgErr err;
            if (stdN == -1 && rec[slot] != kConfigAbsent) {
                err = CfgWrite(cfgTypeInt, kESysDefaults[slot].key, &rec[slot]);
                if (!err) written = 1;
            } else {
                err = CfgRemove(cfgTypeInt, kESysDefaults[slot].key);
            }
            if (!result) result = err;
        }
        gCustomConfigInFile = written;
        MgErr err = stdN == kConfigAbsent ? CfgRemove(cfgTypeInt, kStdNParallelKey)
                                         : CfgWrite(cfgTypeInt, kStdNParallelKey, &stdN);
        return result ? result : err;
    }

    if (!marked) {
        if (MgErr err = DSSetHandleSize(h, kConfigWords * int32(sizeof(int32)))) return err;
        reinterpret_cast<int32 *>(*h)[0] = kConfigMark;
    }
    int32 *rec = reinterpret_cast<int32 *>(*h);
    int32 value = 0;
    for (int32 slot = 1; slot < kNumESysSlots; slot++) {
        if (mode == 0)
            rec[slot] = kESysDefaults[slot].threads;
        else
            rec[slot] = CfgGetDefault(cfgTypeInt, kESysDefaults[slot].key, &value) == mgNoErr
                            ? value
                            : kConfigAbsent;
    }
    if (mode == 0)
        rec[kConfigStdNParallel] = gFactDefaultsUsed ? kConfigAbsent : gESysStdNParallel;
    else
        rec[kConfigStdNParallel] =
            CfgGetDefault(cfgTypeInt, kStdNParallelKey, &value) == mgNoErr ? value : kConfigAbsent;
    rec[kConfigProcessors] = ThNumberOfProcessors();
    return mgNoErr;
}

extern "C" int32 GetESystemIndex(int32 priority, int32 system) {
    if (system == -1) system = 1;
    QB_ASSERT(system >= 0 && system < kNumESystems);
    if (system < 0 || system >= kNumESystems) return 0;
    return gESysByPriority[ESysPriorityRow(priority)][system];
}

namespace {

// The run queue of a slot, after the checks every enqueue makes.
PrEQ *RunQueueOfSlot(int32 slot) {
    QB_ASSERT(ValidSlot(slot));
    if (!ValidSlot(slot)) return nullptr;
    QB_ASSERT(gESysRQs[slot] != nullptr);
    return gESysRQs[slot];
}

DataSpace *CheckedDataSpace(QE *qe) {
    QB_ASSERT(qe && qe->magic == kMagicQELM);
    if (!qe || qe->magic != kMagicQELM) return nullptr;
    QB_ASSERT(qe->ds && qe->ds->magic == kMagicDATA);
    if (!qe->ds || qe->ds->magic != kMagicDATA) return nullptr;
    return qe->ds;
}

}  // namespace

extern "C" void EnQRunQ(QE *qe) {
    DataSpace *ds = CheckedDataSpace(qe);
    if (!ds) return;
    int32 slot = ds->prefExecSystem == -1 ? GetESystemIndex(ds->effPriority, 1)
                                          : LoadRelaxed(ds->resolvedSlot);
    if (PrEQ *preq = RunQueueOfSlot(slot)) EnqPrEQ(preq, qe);
}

extern "C" void EnqPrRunQ(int32 slot, QE *qe) {
    QB_ASSERT(qe && qe->magic == kMagicQELM);
    if (!qe || qe->magic != kMagicQELM) return;
    if (PrEQ *preq = RunQueueOfSlot(slot)) EnqPrEQ(preq, qe);
}

// The user-interface system has the one slot 0; every other system has a
// slot per priority.
extern "C" void EnQEClassPrRunQ(int32 system, QE *qe) {
    DataSpace *ds = CheckedDataSpace(qe);
    if (!ds) return;
    QB_ASSERT(system >= 0 && system < kNumESystems);
    if (system < 0 || system >= kNumESystems) return;
    int32 slot = system == 0 ? 0 : gESysFirstSlot[system] + ds->effPriority;
    if (PrEQ *preq = RunQueueOfSlot(slot)) EnqPrEQ(preq, qe);
}

extern "C" void RemRunQ(QE *qe) {
    DataSpace *ds = CheckedDataSpace(qe);
    if (!ds) return;
    if (PrEQ *preq = RunQueueOfSlot(LoadRelaxed(ds->resolvedSlot))) RemPrEQ(preq, qe);
}

extern "C" EC *GetCurrentEC(void) {
    if (!gEC) return nullptr;
    if (!gThreadedApp) return gEC;
    const ThreadContext &mine = tThreadContext;
    if (mine.generation != gEngineGeneration.load(std::memory_order_relaxed)) return nullptr;
    return mine.ec;
}

extern "C" EC *GetPreferredEC(EC *ec, int32 slot) {
    QB_ASSERT(ValidSlot(slot));
    if (!ValidSlot(slot)) return ec;
    EC *preferred = gESysECs[slot];
    if (ec && preferred && preferred->slot == ec->slot) return ec;
    return preferred;
}

extern "C" uint32 RealWait(EC *ec, uint32 till, uint32 now) {
    if (ec && !(gHardWaitTimeCritical && ec->threadPriority == kThPriTimeCritical)) return 0;
    if (MillisecCmp(till, now) > 0) return ThWaitTill(till, now);
    return now;
}

// A context of background priority that runs a clump of the data space is
// lifted to normal priority while the caller waits for it. The caller's own
// context is not waited for: it cannot finish while its thread waits here.
extern "C" void WaitExecutionCompleted(UHandle dataSpaceHandle) {
    if (!dataSpaceHandle || !*dataSpaceHandle || !gEC) return;
    const DataSpace *ds = reinterpret_cast<const DataSpace *>(*dataSpaceHandle);
    EC *self = GetCurrentEC();
    for (bool again = true; again;) {
        again = false;
        for (int32 i = 0; i < gNECsCreated && !again; i++) {
            EC *ec = &gEC[i];
            if (ec == self) continue;
            QE *cur = LoadRelaxed(ec->current);
            if (!cur || cur->ds != ds) continue;
            again = true;
            bool lift = ec->threadPriority == kThPriBackground && ec->thread;
            if (lift) ThThreadSetPriority(ec->thread, kThPriNormal);
            ThThreadSleep(10);
            if (lift) ThThreadSetPriority(ec->thread, kThPriBackground);
        }
    }
}

// The info word belongs to the calling thread's context; a thread without
// one, or a context whose info word was set to none, reads 0.
extern "C" intptr_t GetSetQBInfo(int32 mode, intptr_t value) {
    if (mode == 4) return reinterpret_cast<intptr_t>(gQBInternals);
    EC *ec = GetCurrentEC();
    if (!ec) return 0;
    intptr_t *word = ec->infoWordPtr;
    switch (mode) {
        case 0:
            return word ? *word : 0;
        case 1: {
            if (!word) return 0;
            intptr_t old = *word;
            *word = value;
            return old;
        }
        case 2:
            ec->infoWordPtr = reinterpret_cast<intptr_t *>(value);
            return 0;
        case 3:
            return word ? reinterpret_cast<intptr_t>(word + 1) : 0;
        default:
            return 0;
    }
}

// Called by the tick thread on every tick: counts down the yield word of the
// user-interface context always, and of a worker only when something else
// waits for its thread (or while a reset runs), so that a worker running
// alone is never asked to yield. A word already at 0 stays there.
extern "C" void ExecTickProc(void) {
    if (!std::atomic_ref<int32>(gExecInited).load(std::memory_order_acquire)) return;
    bool all = LoadRelaxed(gResetInProgress) != 0;
    for (int32 i = 0; i < gNECsCreated; i++) {
        EC *ec = &gEC[i];
        int32 *word = ec->yieldWordPtr;
        if (!word) continue;
        std::atomic_ref<int32> yield(*word);
        int32 v = yield.load(std::memory_order_relaxed);
        if (v <= 0) continue;
        bool count = all || i == 0;
        if (!count && !LoadRelaxed(ec->outerCaller)) {
            PrEQ *preq = ec->runQueue;
            count = LoadRelaxed(preq->mainQ->head) || LoadRelaxed(preq->resting) ||
                    QuickCheckGroupHandlersFired(ec->occGroup);
        }
        // A slice that Exec loaded meanwhile is left alone.
        if (count) yield.compare_exchange_strong(v, v - 1, std::memory_order_relaxed);
    }
}
