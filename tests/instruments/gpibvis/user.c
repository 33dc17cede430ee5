/* Code of GPIBUser.vi (user.qbvi), made into a code block by the clump-code
 * tool. Each round is one operation on board 0: the board acquired through
 * GPIBUnitAccess (a wait for it returns to the engine, which queues the
 * clump again at Owned once it is this clump's), the query written and the
 * answer read back, each started asynchronously without a time limit (a
 * busy machine must not make them time out) and polled by yielding until
 * done, then the board released (a release that sends the clump home
 * returns to the engine once more, to go on at Released). */
#include "clumpinit.h"
#include "gpibclump.h"
#include "user_offsets.h"

#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define CALL(ds) ((GPIBCallRec *)((char *)(ds) + QBVI_call))
#define FIELD(ds, f) QB_FIELD(int32_t, (char *)(ds) + QBVI_call, QB_GPIBCALL_##f)

static LStrHandle Str(DataSpace *ds, int32_t offset) { return (LStrHandle)(uintptr_t)QB_FIELD(uint32_t, ds, offset); }
static int16_t Pad(DataSpace *ds) { return QB_FIELD(int16_t, ds, QBVI_pad); }

static int Aborting(QE *qe) {
    return QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag)) ||
           QBLoadRelaxed(QB_FIELD(int16_t, qbDS, QB_DS_ownQE + QB_QE_abortFlag));
}

static void Check(DataSpace *ds, int32_t result) {
    if (result || FIELD(ds, err)) I32(failures)++;
}

static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    QBStoreRelaxed(I32(ended), 1);
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

/* The string's bytes as far as its length goes. */
static int SameText(LStrHandle a, LStrHandle b) {
    int32_t n = a ? *(int32_t *)*a : -1;
    if (!b || *(int32_t *)*b != n) return 0;
    const uint8_t *x = (const uint8_t *)*a + 4, *y = (const uint8_t *)*b + 4;
    for (int32_t i = 0; i < n; i++)
        if (x[i] != y[i]) return 0;
    return 1;
}

QBCodeAddr Acquire(QE *qe);

QBCodeAddr Released(QE *qe) {
    DataSpace *ds = qbDS;
    I32(round)++;
    if (Aborting(qe) || I32(round) >= I32(rounds)) return Finish(qe);
    return Acquire(qe);
}

static QBCodeAddr Release(QE *qe) {
    DataSpace *ds = qbDS;
    int32_t access = 0;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Released;
    Check(ds, GPIBUnitAccess(0, &access, qe, QB_UNIT_RELEASE));
    if (access == QB_UNIT_SENT_HOME) return 0;
    return Released(qe);
}

QBCodeAddr Read(QE *qe) {
    DataSpace *ds = qbDS;
    int32_t result = TradGPIBRead(0, Pad(ds), Str(ds, QBVI_answer), 0, 0, 100, 0, CALL(ds));
    Check(ds, result);
    if (FIELD(ds, notDone)) {
        I32(polls)++;
        FIELD(ds, phase) = Aborting(qe) ? QB_GPIB_PHASE_ABORT : QB_GPIB_PHASE_POLL;
        return (QBCodeAddr)&Read;
    }
    if (!SameText(Str(ds, QBVI_answer), Str(ds, QBVI_query))) I32(mismatches)++;
    return Release(qe);
}

QBCodeAddr Write(QE *qe) {
    DataSpace *ds = qbDS;
    int32_t result = TradGPIBWrite(0, Pad(ds), Str(ds, QBVI_query), 0, 0, 0, CALL(ds));
    Check(ds, result);
    if (FIELD(ds, notDone)) {
        I32(polls)++;
        FIELD(ds, phase) = Aborting(qe) ? QB_GPIB_PHASE_ABORT : QB_GPIB_PHASE_POLL;
        return (QBCodeAddr)&Write;
    }
    FIELD(ds, phase) = QB_GPIB_PHASE_ASYNC;
    return Read(qe);
}

QBCodeAddr Owned(QE *qe) {
    DataSpace *ds = qbDS;
    if (I32(waiting)) {
        I32(waiting) = 0;
        I32(queued)++;
    }
    if (Aborting(qe)) return Release(qe);
    FIELD(ds, phase) = QB_GPIB_PHASE_ASYNC;
    return Write(qe);
}

/* A clump queued for the board touches nothing more: the release that
 * hands it the board may run it at once on another thread. Owned counts the
 * wait by the flag left set. */
QBCodeAddr Acquire(QE *qe) {
    DataSpace *ds = qbDS;
    int32_t access = 0;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Owned;
    I32(waiting) = 1;
    int32_t result = GPIBUnitAccess(0, &access, qe, QB_UNIT_ACQUIRE);
    if (access == QB_UNIT_QUEUED) return 0;
    I32(waiting) = 0;
    Check(ds, result);
    return Owned(qe);
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    I32(round) = 0;
    if (I32(rounds) <= 0) return Finish(qe);
    return Acquire(qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
