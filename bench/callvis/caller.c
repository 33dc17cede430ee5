/* Code of Caller.vi (caller.qbvi): one run calls Add.vi count times. A call
 * by reference builds nothing new: the parameter table over a, b and sum is
 * made once per run; each call marks it pending, lets CBRPrepareCall give
 * the data space to enter and the callee's table, enters it as a subVI and,
 * after the callee has returned, ends the call with VIRefFinishNativeCall.
 * An ordinary call hands the same table to the data space the linker stored
 * in addDS and enters it as a subVI. Both go on with the next call once the
 * callee has returned. */
#include "clump.h"
#include "serverclump.h"
#include "caller_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef QBCodeAddr (*CodeEntry)(QE *qe);

#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define U32(name) QB_FIELD(uint32_t, ds, QBVI_##name)

_Static_assert(QB_PTAB_entries + 3 * QB_PTABENTRY_SIZE <= 192, "the table fields hold three terminals");
_Static_assert(QB_CALLSTATUS_SIZE <= 280, "the status field holds the record");

static char *Table(DataSpace *ds) { return (char *)ds + QBVI_table; }
static char *Status(DataSpace *ds) { return (char *)ds + QBVI_status; }

static void SetEntry(char *table, int32_t i, void *storage) {
    char *e = table + QB_PTAB_entries + i * QB_PTABENTRY_SIZE;
    QB_FIELD(void *, e, QB_PTABENTRY_storage) = storage;
    QB_FIELD(int32_t, e, QB_PTABENTRY_present) = 1;
}

static QBCodeAddr Finish(DataSpace *ds, QE *qe) {
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

static QBCodeAddr Next(QE *qe);

/* After a call: the output is summed and the next call made. */
static QBCodeAddr Returned(QE *qe) {
    DataSpace *ds = QB_FIELD(DataSpace *, qe, QB_QE_ds);
    U32(total) += (uint32_t)I32(sum);
    I32(calls)++;
    return Next(qe);
}

QBCodeAddr AfterRefCall(QE *qe) {
    DataSpace *ds = QB_FIELD(DataSpace *, qe, QB_QE_ds);
    VIRefFinishNativeCall(U32(ref));
    return Returned(qe);
}

QBCodeAddr AfterSubVICall(QE *qe) { return Returned(qe); }

static QBCodeAddr Next(QE *qe) {
    DataSpace *ds = QB_FIELD(DataSpace *, qe, QB_QE_ds);
    if (I32(calls) >= I32(count)) return Finish(ds, qe);
    I32(b) = I32(calls);
    DataSpace *sub = 0;
    if (I32(byRef)) {
        char *table = Table(ds), *callee = (char *)ds + QBVI_calleeTable;
        QB_FIELD(uint32_t, table, QB_PTAB_flags) = QB_PTAB_CALL_PENDING;
        int32_t err = CBRPrepareCall(U32(ref), &sub, ds, (PTAB *)callee, (PTAB *)table);
        if (err != 0) {
            I32(err) = err;
            return Finish(ds, qe);
        }
        QB_FIELD(char *, qe, QB_QE_callTable) = callee;
        QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&AfterRefCall;
    } else {
        sub = QBCallSiteDS(ds, QBVI_addDS);
        QB_FIELD(char *, qe, QB_QE_callTable) = Table(ds);
        QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&AfterSubVICall;
    }
    if (!VIEntrance(qe, (VIEntry *)((char *)sub + QB_DS_entry))) return 0;
    return ((CodeEntry)QB_FIELD(QBCodeAddr, sub, QB_DS_entryResume))(QBEntryQE(sub));
}

QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    I32(calls) = 0;
    U32(total) = 0;
    I32(err) = 0;
    if (!I32(byRef) && !QBCallSiteDS(ds, QBVI_addDS)) {
        I32(err) = -1;
        return Finish(ds, qe);
    }
    char *table = Table(ds);
    QB_FIELD(uint32_t, table, QB_PTAB_magic) = QB_PTAB_MAGIC;
    QB_FIELD(char *, table, QB_PTAB_status) = Status(ds);
    QB_FIELD(int32_t, Status(ds), QB_CALLSTATUS_error) = -1;
    SetEntry(table, 0, &I32(a));
    SetEntry(table, 1, &I32(b));
    SetEntry(table, 2, &I32(sum));
    return Next(qe);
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
