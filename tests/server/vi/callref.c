/* Code of CallRef.vi (callref.qbvi): a call by reference as compiled code
 * makes it. A run builds the parameter table (a, b, sum, and a fourth
 * terminal whose storage the callee's connector pane shares with a), lets
 * CBRPrepareCall give the data space to enter and the callee's table,
 * enters it as a subVI, and after the callee has returned ends the call
 * with VIRefFinishNativeCall; the status record's error is kept in err. */
#include "clump.h"
#include "serverclump.h"
#include "callref_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);

typedef QBCodeAddr (*CodeEntry)(QE *qe);

#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define U32(name) QB_FIELD(uint32_t, ds, QBVI_##name)

_Static_assert(QB_PTAB_entries + 4 * QB_PTABENTRY_SIZE <= 256, "the table fields hold four terminals");
_Static_assert(QB_CALLSTATUS_SIZE <= 280, "the status field holds the record");

static char *Table(DataSpace *ds) { return (char *)ds + QBVI_table; }
static char *Status(DataSpace *ds) { return (char *)ds + QBVI_status; }

static void SetEntry(char *table, int32_t i, void *storage, int32_t present) {
    char *e = table + QB_PTAB_entries + i * QB_PTABENTRY_SIZE;
    QB_FIELD(void *, e, QB_PTABENTRY_storage) = storage;
    QB_FIELD(int32_t, e, QB_PTABENTRY_present) = present;
}

static QBCodeAddr Finish(DataSpace *ds, QE *qe) {
    I32(err) = QB_FIELD(int32_t, Status(ds), QB_CALLSTATUS_error);
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

QBCodeAddr AfterCall(QE *qe) {
    DataSpace *ds = qbDS;
    VIRefFinishNativeCall(U32(ref));
    QBStoreRelaxed(I32(calls), I32(calls) + 1);
    return Finish(ds, qe);
}

QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    char *table = Table(ds), *callee = (char *)ds + QBVI_calleeTable;
    QB_FIELD(uint32_t, table, QB_PTAB_flags) = QB_PTAB_CALL_PENDING;
    QB_FIELD(uint32_t, table, QB_PTAB_magic) = QB_PTAB_MAGIC;
    QB_FIELD(char *, table, QB_PTAB_status) = Status(ds);
    QB_FIELD(int32_t, Status(ds), QB_CALLSTATUS_error) = -1;
    SetEntry(table, 0, &I32(a), 1);
    SetEntry(table, 1, &I32(b), 1);
    SetEntry(table, 2, &I32(sum), 1);
    SetEntry(table, 3, 0, 1);
    DataSpace *sub = 0;
    int32_t err = CBRPrepareCall(U32(ref), &sub, ds, (PTAB *)callee, (PTAB *)table);
    U32(flags) = QB_FIELD(uint32_t, table, QB_PTAB_flags);
    if (err != 0) return Finish(ds, qe);
    QB_FIELD(char *, qe, QB_QE_callTable) = callee;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&AfterCall;
    if (!VIEntrance(qe, (VIEntry *)((char *)sub + QB_DS_entry))) return 0;
    return ((CodeEntry)QB_FIELD(QBCodeAddr, sub, QB_DS_entryResume))(QBEntryQE(sub));
}

static int32_t InitData(DataSpace *ds) {
    (void)ds;
    return 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
