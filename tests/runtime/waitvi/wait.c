/* Code of Wait.vi (wait.qbvi), made into a code block by the clump-code
 * tool. The code entry takes the VI's own entry lock, records its start and
 * waits on the VI's occurrence; the wait resumes at Woken, which records
 * when and why and ends the run through the C routine. */
#include "clump.h"
#include "wait_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);

/* Run-time routines this code calls beyond those of clump.h. */
uint32_t MilliSecs(void);

#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define U32(name) QB_FIELD(uint32_t, ds, QBVI_##name)

/* The init message: the occurrence and the handler the clump waits with. */
static int32_t InitData(DataSpace *ds) {
    U32(occ) = AllocOccur();
    U32(hdlr) = U32(occ) ? AllocOccurHdlr(U32(occ), 0, 0) : 0;
    return 0;
}

/* The handler goes first: a firing still queued for it is then dropped. */
static void DisposeData(DataSpace *ds) {
    if (U32(hdlr)) DeallocOccurHdlr(U32(hdlr));
    if (U32(occ)) DeallocOccur(U32(occ));
    U32(hdlr) = 0;
    U32(occ) = 0;
}

static void CountEntry(DataSpace *ds) { QBStoreRelaxed(I32(entries), I32(entries) + 1); }

/* Entered again once the wait is over: for an abort the handler, which may
 * still be armed, is disarmed. */
QBCodeAddr Woken(QE *qe) {
    DataSpace *ds = qbDS;
    CountEntry(ds);
    QBStoreRelaxed(U32(resumedAt), MilliSecs());
    if (QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag))) {
        CancelOnOccur(U32(hdlr));
        QBStoreRelaxed(I32(aborted), 1);
    }
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    CountEntry(ds);
    U32(startedAt) = MilliSecs();
    QBStoreRelaxed(I32(waiting), 1);
    return QBWaitOnOccurrence(qe, U32(occ), U32(hdlr), I32(timeout), (QBCodeAddr)&Woken);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
