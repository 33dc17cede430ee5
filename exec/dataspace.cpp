// The procedure slots of a data-space header with their defaults, the
// messages the engine sends to a data space's code through them, the entry
// lock of a non-reentrant VI and the clump table that compiled code records.
// Used by the loader, run control and the subVI entry.
#include "exec/dataspace.h"

#include <atomic>
#include <cstring>

#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "exec/transfer.h"
#include "exec/virecord.h"
#include "exec/viaccess.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "types/typedesc.h"

static const char kDBSource[] = "dataspace";

namespace {

// What a message answers when it cannot call its slot: the slot is absent, or
// the VI's code is marked not executable. Compiled code and the loader know
// these two results by their numbers.
constexpr MgErr kMsgNoSlot = 1;
constexpr MgErr kMsgNotExecutable = 2;

// The first version whose VIs need no repair after the init slot, and the
// last one that does.
constexpr uint32 kNoShrinkRepairAbove = 0x05008008u;
constexpr uint32 kNoShrinkRepairUpTo = 0x05018000u;

QBCodeAddr CodeAddr(QBCodeAddr (*routine)(QE *)) { return reinterpret_cast<QBCodeAddr>(routine); }

// The header of dsh; null after an assertion when the handle has none, the
// header is not a data space's, or it has no VI.
DataSpace *Header(UHandle dsh) {
    DataSpace *ds = dsh ? reinterpret_cast<DataSpace *>(*dsh) : nullptr;
    if (!ds || ds->magic != kMagicDATA || !ds->viRecord) {
        DBAssert(kDBSource, __LINE__, "data space header with its magic and VI");
        return nullptr;
    }
    return ds;
}

// Read inline: compiled code asks for range checks through here often.
bool Executable(const DataSpace *ds) {
    return (uint32(VIRec(ds->viRecord)->flags) & kVIFlagNotExecutable) == 0;
}

void ClearSlots(DataSpace *ds) { ds->procs = CProcs{}; }

// The kinds of VI whose code is initialised by the init messages; the
// dialog, clipboard and hierarchy-window VIs keep theirs untouched.
bool KindHasCode(int32 kind) {
    switch (kind) {
        case kVIKindProbe:
        case kVIKindStandard:
        case kVIKindGlobal:
        case kVIKindCustomControl:
        case kVIKindConfiguration:
        case kVIKindProxyCaller:
        case kVIKindProxyCallee:
            return true;
        default:
            return false;
    }
}

// A missing slot that its message requires.
void MissingSlot(int32 line) { DBAssert(kDBSource, line, "procedure slot present"); }

// The defaults that do nothing.
void EmptyVIDisposeProc(DataSpace *) {}
int32 EmptyVILoadProc(DataSpace *) { return 0; }
int32 EmptyVISaveProc(DataSpace *) { return 0; }
int32 EmptyVIConstantProc(DataSpace *) { return 0; }
int32 EmptyVIRngChkProc(DataSpace *, intptr_t, intptr_t, intptr_t) { return 0; }
int32 EmptyVIDCODfltProc(DataSpace *, int32) { return 0; }
int32 EmptyVISetAllDfltsProc(DataSpace *, int32) { return 0; }
int32 EmptyVIDCOCopyProc(DataSpace *, int32, void *, void *) { return 0; }
int32 EmptyVIDCOCopyToOpProc(DataSpace *, int32, void *) { return 0; }
int32 EmptyVIDCOCopyFrOpProc(DataSpace *, int32, void *) { return 0; }
int32 EmptyVIReInitProc(DataSpace *) { return 0; }

// The error-stop default of a full installation: the error stop is posted
// to the user-interface thread as a reset.
int32 PostResetErrorStopProc(DataSpace *ds, int32 code, int32 source, intptr_t object) {
    return PostReset(ds, object, code, source);
}

}  // namespace

// ---- Defaults ----

void VINormalInitCProcsHelper(DataSpace *ds, int32 flag) {
    if (!ds) {
        DBAssert(kDBSource, __LINE__, "data space");
        return;
    }
    CProcs &p = ds->procs;
    p.go = NormalVIGoProc;
    p.cRoutine = VINormalCRoutine;
    if (flag) {
        p.errorStop = NormalVIErrorStopProc;
        return;
    }
    // The init, init-code-pointers and spare slots belong to the code.
    p.retry = EmptyVIRetryProc;
    p.resume = EmptyVIResumeProc;
    p.reset = ResetDSProc;
    p.dispose = EmptyVIDisposeProc;
    p.load = EmptyVILoadProc;
    p.save = EmptyVISaveProc;
    p.errorStop = PostResetErrorStopProc;
    p.constant = EmptyVIConstantProc;
    p.rngChk = EmptyVIRngChkProc;
    p.dcoDflt = EmptyVIDCODfltProc;
    p.setAllDflt = EmptyVISetAllDfltsProc;
    p.dcoCopy = EmptyVIDCOCopyProc;
    p.dcoCopyToOp = EmptyVIDCOCopyToOpProc;
    p.dcoCopyFrOp = EmptyVIDCOCopyFrOpProc;
    p.codeEntry = CodeAddr(Skidoodle);
    p.reInit = EmptyVIReInitProc;
}

void NormalVIGoProc(DataSpace *ds) {
    ds->ownQE.runPhase = 0;
    ds->ownQE.resume = CodeAddr(Skidoodle);
}

// The entry element also records its data space here: it is queued on its own
// after a retry or a resume and Exec enters it with that data space.
QE *EmptyVIRetryProc(DataSpace *ds) {
    QE *qe = &ds->entry.entryQE;
    qe->ds = ds;
    qe->runPhase = 0;
    qe->resume = CodeAddr(Skidoodle);
    return qe;
}

QE *EmptyVIResumeProc(DataSpace *ds) {
    QE *qe = &ds->entry.entryQE;
    qe->ds = ds;
    qe->runPhase = 0;
    qe->resume = ds->procs.codeEntry;
    return qe;
}

namespace {

// Passes the abort of ds's elements on to the subVIs they are inside: each
// data space in memory (but ds and its delegate, which is told below) whose
// entry one of them owns gets the reset with that element, as its caller
// being removed from it. A subVI that waits for something outside the
// engine (a reply from another program) learns of the abort only so, and
// the caller cannot unwind before the subVI hands it back.
void ResetSubVIsInside(DataSpace *ds) {
    auto aborting = [ds](QE *e) {
        return e && (e == &ds->ownQE || e == &ds->entry.entryQE || e->ds == ds) &&
               std::atomic_ref<int16>(e->abortFlag).load(std::memory_order_relaxed) == 1;
    };
    for (UHandle vi = VINextInMemory(nullptr); vi; vi = VINextInMemory(vi)) {
        for (UHandle h = VIGetOwnDS(vi); h && *h; h = reinterpret_cast<DataSpace *>(*h)->nextClone) {
            DataSpace *sub = reinterpret_cast<DataSpace *>(*h);
            if (sub == ds || h == ds->delegate || sub->entry.magic != kMagicVENT) continue;
            QE *owner = std::atomic_ref<QE *>(sub->entry.owner).load(std::memory_order_relaxed);
            if (aborting(owner)) CodeResetMsg(h, owner);
        }
    }
}

}  // namespace

// Returns RemQEVIEntry's answer: 1 when the whole hierarchy is reset.
QBCodeAddr ResetDSProc(DataSpace *ds, QE *qe) {
    QBCodeAddr whole = QBCodeAddr(RemQEVIEntry(qe, &ds->entry));
    if (whole) ResetSubVIsInside(ds);
    if (UHandle delegate = ds->delegate; delegate && delegate != ds->self) {
        if (DataSpace *d = Header(delegate)) CodeResetMsg(delegate, &d->ownQE);
    }
    return whole;
}

// An error stop climbs from caller to caller to the top-level VI, which posts
// the reset. A VI whose entry has no owner has no caller to climb to.
int32 NormalVIErrorStopProc(DataSpace *ds, int32 code, int32 source, intptr_t object) {
    QE *owner = std::atomic_ref<QE *>(ds->entry.owner).load(std::memory_order_relaxed);
    if (!owner || owner == &ds->ownQE || !owner->ds) return PostReset(ds, object, code, source);
    return CodeErrorStopMsg(owner->ds->self, code, source, object);
}

// ---- Messages ----

namespace {

// VIs saved by the versions that need it lost the no-shrink flag of their
// non-flat front-panel items, whose data must not be shrunk after a call:
// it is set again on each such item's type in the type map. Rows and type
// offsets outside their handles are skipped.
void RepairNoShrinkFlags(UHandle dsh) {
    DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
    UHandle typeMap = ds->typeMap;
    const int64_t n = ds->nDCOs, table = ds->dcoTableOffset;
    if (!typeMap || !*typeMap || n <= 0 || table < int64_t(sizeof(DataSpace))) return;
    const int64_t dsSize = DSGetHandleSize(dsh), tmSize = DSGetHandleSize(typeMap);
    if (table + n * int64_t(sizeof(DCORow)) > dsSize) return;
    for (int32 i = 0; i < int32(n); i++) {
        DCORow row;
        memcpy(&row, *dsh + table + int64_t(i) * int64_t(sizeof(DCORow)), sizeof row);
        if (row.flat != 0) continue;
        // The flag word is the descriptor's second int16: its size comes first.
        if (row.typeOffset < 0 || int64_t(row.typeOffset) + 4 > tmSize) continue;
        uint8 *flags = *typeMap + row.typeOffset + 2;
        const uint8 noShrink = uint8(tdNoShrinkMask >> 8);
        if (*flags & noShrink) continue;
        *flags |= noShrink;
        DBPrintf("SETTING cleared tdNoShrinkMask in dco %d of \"%p\"", i, VIGetName(ds->viRecord));
    }
}

}  // namespace

bool VIVersionNeedsNoShrinkRepair(uint32 version) {
    return version > kNoShrinkRepairAbove && version <= kNoShrinkRepairUpTo;
}

void CodeInitCodePtrsMsg(UHandle dsh) {
    DataSpace *ds = Header(dsh);
    if (!ds) return;
    if (!Executable(ds)) {
        ClearSlots(ds);
        return;
    }
    UHandle vi = ds->viRecord;
    if (!KindHasCode(VIGetKind(vi))) return;
    if (!ds->procs.initCodePtrs) {
        // Word 0 of the code block, big-endian: the routine's offset from
        // the block's start.
        if (const uint8 *block = VIGetCodeBlock(vi)) {
            uint32 offset = uint32(block[0]) << 24 | uint32(block[1]) << 16 |
                            uint32(block[2]) << 8 | uint32(block[3]);
            ds->procs.initCodePtrs = reinterpret_cast<void (*)(DataSpace *)>(
                reinterpret_cast<uintptr_t>(block) + offset);
        }
    }
    if (!ds->procs.initCodePtrs) {
        MissingSlot(__LINE__);
        return;
    }
    ds->procs.initCodePtrs(ds);
}

MgErr CodeInitMsg(UHandle dsh) {
    DataSpace *ds = Header(dsh);
    if (!ds) return kMsgNoSlot;
    if (!Executable(ds)) {
        ClearSlots(ds);
        return kMsgNotExecutable;
    }
    UHandle vi = ds->viRecord;
    if (!KindHasCode(VIGetKind(vi))) return mgNoErr;

    // A subroutine-priority VI keeps its 5 (its row is that of 4); a stored
    // priority below 0 reads as 0.
    int16 priority = VIGetPriority(vi);
    if (priority < 0) priority = 0;
    if (priority > kSubroutinePriority) {
        DBAssert(kDBSource, __LINE__, "VI priority in 0..5");
        priority = kNumESysPriorities - 1;
    }
    int32 system = VIGetPrefExecSystem(vi);
    if (system < -1 || system >= kNumESystems) {
        DBAssert(kDBSource, __LINE__, "preferred execution system in -1..5");
        system = -1;
    }
    ds->priority = priority;
    ds->effPriority = priority;
    ds->prefExecSystem = system;
    ds->resolvedSlot = GetESystemIndex(priority, system);
    ds->byPriority = gESysByPriority[ESysPriorityRow(priority)];

    if (!ds->procs.init) {
        MissingSlot(__LINE__);
        return kMsgNoSlot;
    }
    MgErr err = ds->procs.init(ds);
    if (err == mgNoErr && VIVersionNeedsNoShrinkRepair(VIGetVersion(vi)) && VIGetOwnDS(vi) == dsh)
        RepairNoShrinkFlags(dsh);
    return err;
}

QBCodeAddr CodeResetMsg(UHandle dsh, QE *qe) {
    DataSpace *ds = Header(dsh);
    if (!ds || !Executable(ds)) return 0;
    if (!ds->procs.reset) {
        MissingSlot(__LINE__);
        return 0;
    }
    QBCodeAddr result = ds->procs.reset(ds, qe);
    reinterpret_cast<DataSpace *>(*dsh)->resetProcRan = 0;
    return result;
}

MgErr CodeLoadMsg(UHandle dsh) {
    DataSpace *ds = Header(dsh);
    if (!ds) return kMsgNoSlot;
    if (!Executable(ds)) return kMsgNotExecutable;
    // A dialog or hierarchy-window VI read from a file keeps its code
    // untouched, so there is no load procedure to tell.
    if (!KindHasCode(VIGetKind(ds->viRecord))) return mgNoErr;
    if (!ds->procs.load) {
        MissingSlot(__LINE__);
        return kMsgNoSlot;
    }
    return ds->procs.load(ds);
}

void CodeDisposeMsg(UHandle dsh) {
    DataSpace *ds = Header(dsh);
    if (ds && Executable(ds) && ds->procs.dispose) ds->procs.dispose(ds);
}

int32 CodeRngChkMsg(UHandle dsh, intptr_t a, intptr_t b, intptr_t value) {
    DataSpace *ds = Header(dsh);
    if (!ds || !Executable(ds) || !ds->procs.rngChk) return 0;
    return ds->procs.rngChk(ds, a, b, value);
}

MgErr CodeSetAllDfltMsg(UHandle dsh, int32 mode) {
    DataSpace *ds = Header(dsh);
    if (!ds) return kMsgNoSlot;
    if (!Executable(ds)) return kMsgNotExecutable;
    if (!ds->procs.setAllDflt) {
        MissingSlot(__LINE__);
        return kMsgNoSlot;
    }
    return ds->procs.setAllDflt(ds, mode);
}

MgErr CodeDCOCopyMsg(UHandle dsh, int32 dco, void *from, void *to) {
    DataSpace *ds = Header(dsh);
    if (!ds) return kMsgNoSlot;
    if (!Executable(ds)) return kMsgNotExecutable;
    if (!ds->procs.dcoCopy) return kMsgNoSlot;
    return ds->procs.dcoCopy(ds, dco, from, to);
}

MgErr CodeDCOCopyToOpMsg(UHandle dsh, int32 dco, void *to) {
    DataSpace *ds = Header(dsh);
    if (!ds) return kMsgNoSlot;
    if (!Executable(ds)) return kMsgNotExecutable;
    if (!ds->procs.dcoCopyToOp) return kMsgNoSlot;
    return ds->procs.dcoCopyToOp(ds, dco, to);
}

MgErr CodeDCOCopyFrOpMsg(UHandle dsh, int32 dco, void *from) {
    DataSpace *ds = Header(dsh);
    if (!ds) return kMsgNoSlot;
    if (!Executable(ds)) return kMsgNotExecutable;
    if (!ds->procs.dcoCopyFrOp) return kMsgNoSlot;
    return ds->procs.dcoCopyFrOp(ds, dco, from);
}

MgErr CodeErrorStopMsg(UHandle dsh, int32 code, int32 source, intptr_t object) {
    DataSpace *ds = Header(dsh);
    if (!ds) return kMsgNoSlot;
    if (!Executable(ds)) return kMsgNotExecutable;
    if (!ds->procs.errorStop) {
        MissingSlot(__LINE__);
        return kMsgNoSlot;
    }
    ds->procs.errorStop(ds, code, source, object);
    return mgNoErr;
}

namespace {

// The slots that the engine calls without asking whether they are filled,
// by name for the debug line.
struct RequiredSlot {
    const char *name;
    bool (*filled)(const CProcs &);
};
constexpr RequiredSlot kRequiredSlots[] = {
    {"go", [](const CProcs &p) { return p.go != nullptr; }},
    {"retry", [](const CProcs &p) { return p.retry != nullptr; }},
    {"resume", [](const CProcs &p) { return p.resume != nullptr; }},
    {"reset", [](const CProcs &p) { return p.reset != nullptr; }},
    {"init", [](const CProcs &p) { return p.init != nullptr; }},
    {"load", [](const CProcs &p) { return p.load != nullptr; }},
    {"error stop", [](const CProcs &p) { return p.errorStop != nullptr; }},
    {"set all defaults", [](const CProcs &p) { return p.setAllDflt != nullptr; }},
    {"code entry", [](const CProcs &p) { return p.codeEntry != 0; }},
    {"C routine", [](const CProcs &p) { return p.cRoutine != nullptr; }},
};

}  // namespace

// The code is checked once, as it installed itself and before any message
// calls it, so that a gap in what it installed refuses the code instead of
// failing an assertion when the engine first reaches for the slot. The VI's
// kinds whose code is left untouched fill no slot, so code of such a kind
// read from a file is refused too: nothing could enter it.
bool CodeInstalledWhole(UHandle dsh) {
    DataSpace *ds = Header(dsh);
    if (!ds) return false;
    if (!Executable(ds)) return true;
    const char *missing = nullptr;
    for (const RequiredSlot &slot : kRequiredSlots) {
        if (!slot.filled(ds->procs)) {
            missing = slot.name;
            break;
        }
    }
    if (missing) {
        DBPrintf("code of \"%p\" leaves its %s procedure empty", VIGetName(ds->viRecord), missing);
        return false;
    }
    if (ds->nClumpQEs == kBrokenClumpTable) {
        DBPrintf("code of \"%p\" gave a clump table that does not hold its clumps", VIGetName(ds->viRecord));
        return false;
    }
    return true;
}

// ---- Entry lock and clump table ----

MgErr InitVIEntry(VIEntry *entry, int32 messageLock, int32 subroutine) {
    *entry = VIEntry{};
    MgErr err = mgNoErr;
    if (gThreadedApp) {
        err = ThMutexCreate(&entry->dsRights, "dsRights");
        if (!err && messageLock) err = ThMutexCreate(&entry->dsMessageLock, "dsMessageLock");
    }
    if (!err) {
        if (subroutine) {
            entry->busyFlag = reinterpret_cast<int32 *>(DSNewPClr(sizeof(int32)));
            if (!entry->busyFlag) err = mgErrMemFull;
        } else {
            err = InitExecQ(&entry->waitQ, kExecQMaxLevels);
        }
    }
    if (err) {
        DisposeVIEntry(entry);
        return err;
    }
    entry->entryQE.magic = kMagicQELM;
    entry->magic = kMagicVENT;
    return mgNoErr;
}

void DisposeVIEntry(VIEntry *entry) {
    ThMutexDestroy(entry->dsRights);
    ThMutexDestroy(entry->dsMessageLock);
    entry->dsRights = nullptr;
    entry->dsMessageLock = nullptr;
    if (entry->waitQ) DisposeExecQ(entry->waitQ);
    entry->waitQ = nullptr;
    if (entry->busyFlag) DSDisposePtr(reinterpret_cast<UPtr>(entry->busyFlag));
    entry->busyFlag = nullptr;
    entry->entryQE = QE{};
}

// The clumps are the elements chained behind the own element; the own
// element itself has no clump number. The table and the chain are the
// code's: one that does not fit the other is the code's fault, reported
// through the count rather than by an assertion, and the walk never goes
// further than the table reaches.
void InitQETable(DataSpace *ds, QE **table, int32 count) {
    ds->nClumpQEs = count < 0 ? kBrokenClumpTable : count;
    ds->clumpQEs = count < 0 ? nullptr : table;
    int32 n = 0;
    for (QE *qe = ds->ownQE.clumpNext; qe && count >= 0; qe = qe->clumpNext, n++) {
        if (n >= count || !table || qe->magic != kMagicQELM) {
            DBPrintf("InitQETable: clump %ld of \"%p\" does not fit a table of %ld", long(n),
                     ds->viRecord ? VIGetName(ds->viRecord) : reinterpret_cast<ConstPStr>(""), long(count));
            ds->nClumpQEs = kBrokenClumpTable;
            ds->clumpQEs = nullptr;
            return;
        }
        table[n] = qe;
        qe->clumpNumber = n;
    }
}

// ---- A moved block ----

namespace {

// The pointers of a block that moved from old to now (size bytes): one that
// pointed into the old block is moved by the same distance.
struct Relocation {
    uintptr_t old, now, size;
    template <typename T>
    void Move(T *&p) const {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        if (at >= old && at - old < size) p = reinterpret_cast<T *>(now + (at - old));
    }
    // Whether a record of n bytes at p lies inside the new block.
    bool Inside(const void *p, uintptr_t n) const {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        return at >= now && at - now <= size && size - (at - now) >= n;
    }
    void MoveQE(QE &qe) const {
        Move(qe.ds);
        Move(qe.clumpNext);
        Move(qe.runFlags);
    }
    // The elements chained behind first that lie in the block; the walk
    // ends at the first one outside it and cannot loop longer than the
    // block holds elements.
    void MoveChain(QE *first) const {
        uintptr_t steps = size / sizeof(QE) + 1;
        for (QE *qe = first; qe && steps-- && Inside(qe, sizeof(QE)); qe = qe->clumpNext) MoveQE(*qe);
    }
};

}  // namespace

void DSHeaderRelocated(UHandle dsh) {
    DataSpace *ds = Header(dsh);
    if (!ds) return;
    const uintptr_t old = reinterpret_cast<uintptr_t>(ds->ownQE.ds);
    const uintptr_t now = reinterpret_cast<uintptr_t>(ds);
    if (!old || old == now) return;
    const Relocation r{old, now, uintptr_t(DSGetHandleSize(dsh))};
    ds->self = dsh;
    r.MoveQE(ds->ownQE);
    r.MoveQE(ds->entry.entryQE);
    r.Move(ds->runFlags);
    r.Move(ds->clumpQEs);
    if (ds->clumpQEs && ds->nClumpQEs > 0 && r.Inside(ds->clumpQEs, uintptr_t(ds->nClumpQEs) * sizeof(QE *)))
        for (int32 i = 0; i < ds->nClumpQEs; i++) r.Move(ds->clumpQEs[i]);
    r.MoveChain(ds->ownQE.clumpNext);
    r.MoveChain(ds->entry.entryQE.clumpNext);
}
