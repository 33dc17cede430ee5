/* Code of Hold.vi (hold.qbvi): entered as a subVI by a caller that calls it
 * by reference. A call with a not 0 first reports an error stop of code a
 * to its callers; then every call waits, a few milliseconds at a time,
 * until the test sets "go" (the outputs are written and the call returns)
 * or the call is aborted (its caller's element or its own carries the abort
 * flag), and leaves its entry. */
#include "clump.h"
#include "serverclump.h"
#include "hold_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);
typedef int32_t (*ErrorStopProc)(DataSpace *ds, int32_t code, int32_t source, intptr_t object);

#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define U32(name) QB_FIELD(uint32_t, ds, QBVI_##name)

/* The period of a held call's wait, in milliseconds. */
#define HOLD_POLL_MS 2

static int32_t *Storage(char *table, int32_t i) {
    char *e = table + QB_PTAB_entries + i * QB_PTABENTRY_SIZE;
    return QB_FIELD(int32_t, e, QB_PTABENTRY_present) ? QB_FIELD(int32_t *, e, QB_PTABENTRY_storage) : 0;
}

/* The data space whose entry holds the element. */
static DataSpace *EntryDS(QE *entryQE) { return (DataSpace *)((char *)entryQE - QB_VIENTRY_entryQE - QB_DS_entry); }
static VIEntry *Entry(DataSpace *ds) { return (VIEntry *)((char *)ds + QB_DS_entry); }
static QE *Caller(DataSpace *ds) { return QB_FIELD(QE *, Entry(ds), QB_VIENTRY_owner); }

static void Count(DataSpace *ds, int32_t offset) {
    QBStoreRelaxed(QB_FIELD(int32_t, ds, offset), QB_FIELD(int32_t, ds, offset) + 1);
}

QBCodeAddr Arrive(QE *entryQE);

static QBCodeAddr Leave(DataSpace *ds, QE *entryQE) {
    QBStoreRelaxed(I32(held), 0);
    QE *r = VIExit(Entry(ds));
    if (r == QB_VIEXIT_RUN_AGAIN) return Arrive(entryQE);
    if (r == QB_VIEXIT_CALLER_AWAY) return 0;
    return QB_FIELD(QBCodeAddr, r, QB_QE_resume);
}

QBCodeAddr Wait(QE *entryQE) {
    DataSpace *ds = EntryDS(entryQE);
    QE *caller = Caller(ds);
    if (QBLoadRelaxed(QB_FIELD(int16_t, entryQE, QB_QE_abortFlag)) ||
        (caller && QBLoadRelaxed(QB_FIELD(int16_t, caller, QB_QE_abortFlag)))) {
        CancelOnOccur(U32(handler));
        Count(ds, QBVI_aborted);
        return Leave(ds, entryQE);
    }
    if (QBLoadRelaxed(I32(go))) {
        char *table = QB_FIELD(char *, caller, QB_QE_callTable);
        int32_t *a = Storage(table, 0), *b = Storage(table, 1), *sum = Storage(table, 2), *echo = Storage(table, 3);
        const int32_t av = a ? *a : 0, bv = b ? *b : 0;
        if (sum) *sum = av + bv;
        if (echo) *echo = av * 10;
        QBStoreRelaxed(I32(go), 0);
        Count(ds, QBVI_finished);
        return Leave(ds, entryQE);
    }
    return QBWaitOnOccurrence(entryQE, U32(occ), U32(handler), HOLD_POLL_MS, (QBCodeAddr)&Wait);
}

QBCodeAddr Arrive(QE *entryQE) {
    DataSpace *ds = EntryDS(entryQE);
    char *table = QB_FIELD(char *, Caller(ds), QB_QE_callTable);
    int32_t *a = Storage(table, 0);
    Count(ds, QBVI_entered);
    QBStoreRelaxed(I32(held), 1);
    if (a && *a) {
        /* The error climbs from caller to caller as a failing node's does. */
        Count(ds, QBVI_stops);
        QB_FIELD(ErrorStopProc, ds, QB_DS_PROCS_errorStop)(ds, *a, 1, 0);
    }
    return Wait(entryQE);
}

static int32_t InitData(DataSpace *ds) {
    U32(occ) = AllocOccur();
    U32(handler) = U32(occ) ? AllocOccurHdlr(U32(occ), 0, 0) : 0;
    return 0;
}

static void DisposeData(DataSpace *ds) {
    if (U32(handler)) DeallocOccurHdlr(U32(handler));
    if (U32(occ)) DeallocOccur(U32(occ));
    U32(handler) = 0;
    U32(occ) = 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    /* Its error stops go to its caller rather than ending a run of its own. */
    VINormalInitCProcsHelper(ds, 1);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(QBCodeAddr, ds, QB_DS_entryResume) = (QBCodeAddr)&Arrive;
}
