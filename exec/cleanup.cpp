// Clean-up procedures: the registrations of compiled and external code, kept
// in one AZ handle of native entries under gCleanTblMutex, and their calls
// when a VI stops, is reset, or the program exits.
#include "exec/cleanup.h"

#include "exec/callchain.h"
#include "exec/execatomic.h"
#include "exec/execrecords.h"
#include "exec/execsys.h"
#include "exec/virecord.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"

static const char kDBSource[] = "cleanup";

UHandle gCleanTbl = nullptr;

namespace {

constexpr int32 kCleanGrowBy = 8;
constexpr int32 kEntrySize = int32(sizeof(CleanupEntry));

int32 EntryCount() { return gCleanTbl ? AZGetHandleSize(gCleanTbl) / kEntrySize : 0; }
CleanupEntry *Entries() { return reinterpret_cast<CleanupEntry *>(*gCleanTbl); }

// The queue element of the clump running on the calling thread, or null.
QE *CallingQE() {
    EC *ec = GetCurrentEC();
    return ec ? LoadRelaxed(ec->current) : nullptr;
}

// The index of a free entry, growing the table by 8 entries when none is
// free; -1 when the table cannot be made or grow.
int32 FreeEntry() {
    int32 n = EntryCount();
    for (int32 i = 0; i < n; i++)
        if (!Entries()[i].proc) return i;
    if (!gCleanTbl) {
        gCleanTbl = AZNewHClr(kCleanGrowBy * kEntrySize);
        return gCleanTbl ? 0 : -1;
    }
    if (AZSetHandleSize(gCleanTbl, (n + kCleanGrowBy) * kEntrySize) != mgNoErr) return -1;
    for (int32 i = n; i < n + kCleanGrowBy; i++) Entries()[i] = CleanupEntry{};
    return n;
}

// Calls and frees, in table order, the entries that match. With a null vi
// (exit) every entry matches.
void CallMatching(UHandle vi, UHandle dsh, int32 modeA, int32 modeB) {
    ThMutexGuard lock(gCleanTblMutex);
    for (int32 i = 0; i < EntryCount(); i++) {
        CleanupEntry e = Entries()[i];
        if (!e.proc) continue;
        if (vi && (e.vi != vi || (e.dsh && e.dsh != dsh) || (e.mode != modeA && e.mode != modeB)))
            continue;
        Entries()[i] = CleanupEntry{};
        e.proc(e.userData);
    }
}

}  // namespace

int32 CoreRTSetCleanupProc(UHandle vi, UHandle dsh, QBCleanupProc proc, intptr_t userData,
                           int32 mode) {
    if (!proc) return 0;
    if (mode == kCleanupOnStopOther || mode == kCleanupOnResetOther) {
        QE *qe = CallingQE();
        if (qe && qe->ds && qe->ds->viRecord == vi) return 0;
    }
    ThMutexGuard lock(gCleanTblMutex);
    int32 n = EntryCount();
    if (mode == kCleanupRemove) {
        for (int32 i = 0; i < n; i++) {
            CleanupEntry &e = Entries()[i];
            if (e.proc == proc && e.userData == userData) {
                e = CleanupEntry{};
                return 1;
            }
        }
        return 0;
    }
    for (int32 i = 0; i < n; i++) {
        const CleanupEntry &e = Entries()[i];
        if (e.proc == proc && e.userData == userData && e.vi == vi && e.dsh == dsh) return 0;
    }
    // A table that cannot grow refuses the registration; the failed
    // allocation is already recorded for the memory-full message.
    int32 at = FreeEntry();
    if (at < 0) return 0;
    Entries()[at] = CleanupEntry{vi, dsh, proc, userData, mode};
    return 1;
}

int32 RTSetCleanupProc(QBCleanupProc proc, intptr_t userData, int32 mode) {
    if (mode == kCleanupRemove) return CoreRTSetCleanupProc(nullptr, nullptr, proc, userData, mode);
    QE *qe = CallingQE();
    if (!qe || !qe->ds) {
        DBAssert(kDBSource, __LINE__, "RTSetCleanupProc called from a running clump");
        return 0;
    }
    if (mode == kCleanupOnExit)
        return CoreRTSetCleanupProc(nullptr, qe->ds->self, proc, userData, mode);
    UHandle top = GetTopLevelExecVIDS(qe->ds->self, 0);
    if (!top) return 0;
    UHandle vi = reinterpret_cast<DataSpace *>(*top)->viRecord;
    return CoreRTSetCleanupProc(vi, top, proc, userData, mode);
}

int32 ExtRTSetCleanupProc(ConstPStr viName, QBCleanupProc proc, intptr_t userData, int32 mode) {
    UHandle vi = viName ? FindVIByName(viName) : nullptr;
    if (!vi) return 0;
    return CoreRTSetCleanupProc(vi, nullptr, proc, userData, mode);
}

void CallCleanupProcs(UHandle dsh) {
    if (!dsh) {
        CallMatching(nullptr, nullptr, 0, 0);
        return;
    }
    UHandle vi = reinterpret_cast<DataSpace *>(*dsh)->viRecord;
    if (vi) CallMatching(vi, dsh, kCleanupOnStop, kCleanupOnStopOther);
}

void CallResetCleanupProcs(UHandle dsh) {
    if (!dsh) return;
    UHandle vi = reinterpret_cast<DataSpace *>(*dsh)->viRecord;
    if (vi) CallMatching(vi, dsh, kCleanupOnReset, kCleanupOnResetOther);
}

void FinishCleanupProcs(void) {
    CallCleanupProcs(nullptr);
    ThMutexGuard lock(gCleanTblMutex);
    if (gCleanTbl) AZDisposeHandle(gCleanTbl);
    gCleanTbl = nullptr;
}
