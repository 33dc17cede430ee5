/* Code of GPIBRead.vi (read.qbvi), made into a code block by the clump-code
 * tool. The run acquires board 0, starts an asynchronous read without a
 * time limit and polls it until an abort, then lets go as abortMode says
 * and unwinds. */
#include "clumpinit.h"
#include "gpibclump.h"
#include "read_offsets.h"

#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define CALL(ds) ((GPIBCallRec *)((char *)(ds) + QBVI_call))
#define FIELD(ds, f) QB_FIELD(int32_t, (char *)(ds) + QBVI_call, QB_GPIBCALL_##f)
#define STATUS(ds) QB_FIELD(int16_t, (char *)(ds) + QBVI_call, QB_GPIBCALL_status)

static LStrHandle Text(DataSpace *ds) { return (LStrHandle)(uintptr_t)QB_FIELD(uint32_t, ds, QBVI_text); }

static int Aborting(QE *qe) {
    return QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag)) ||
           QBLoadRelaxed(QB_FIELD(int16_t, qbDS, QB_DS_ownQE + QB_QE_abortFlag));
}

static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    QBStoreRelaxed(I32(finished), 1);
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

static int32_t Read(DataSpace *ds, int32_t phase) {
    FIELD(ds, phase) = phase;
    return TradGPIBRead(0, 1, Text(ds), 0, 0, 100, 0, CALL(ds));
}

/* Releases the board; going home is no concern of a run that ends. */
static QBCodeAddr Release(QE *qe) {
    DataSpace *ds = qbDS;
    int32_t access = 0;
    GPIBUnitAccess(0, &access, qe, QB_UNIT_RELEASE);
    QBStoreRelaxed(I32(released), 1);
    return Finish(qe);
}

QBCodeAddr Poll(QE *qe) {
    DataSpace *ds = qbDS;
    if (Aborting(qe)) {
        if (I32(abortMode) == 2) return Finish(qe);
        if (I32(abortMode) == 0) {
            I32(stopResult) = Read(ds, QB_GPIB_PHASE_ABORT);
            I32(stopStatus) = (uint16_t)STATUS(ds);
            I32(stopErr) = FIELD(ds, err);
        }
        return Release(qe);
    }
    Read(ds, QB_GPIB_PHASE_POLL);
    if (FIELD(ds, notDone)) return (QBCodeAddr)&Poll;
    return Release(qe);
}

QBCodeAddr Owned(QE *qe) {
    DataSpace *ds = qbDS;
    I32(startResult) = Read(ds, QB_GPIB_PHASE_ASYNC);
    if (!FIELD(ds, notDone)) return Release(qe);
    QBStoreRelaxed(I32(pending), 1);
    return (QBCodeAddr)&Poll;
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    int32_t access = 0;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Owned;
    GPIBUnitAccess(0, &access, qe, QB_UNIT_ACQUIRE);
    if (access == QB_UNIT_QUEUED) return 0;
    return Owned(qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
