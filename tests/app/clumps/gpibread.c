/* Code of GPIBRead.vi (tests/app/vi/gpibread.qbvi), made into a code block
 * by the clump-code tool. The code entry takes board 0 for itself (a wait
 * for it returns to the engine, which queues the clump again at Owned),
 * reads from the instrument at address 5 synchronously with no time-out,
 * prints how the read ended and releases the board. */
#include "tests/loader/loadrun/clumpinit.h"
/* After clump.h, which the line above brings. */
#include "gpibclump.h"
#include "gpibread_offsets.h"

/* A run-time routine this code calls beyond those of clump.h. */
int32_t DBPrintf(const char *fmt, ...);

#define BOARD 0
#define ADDRESS 5
#define NO_TIMEOUT 0 /* milliseconds: the read waits for ever */
#define MODE_EOI 0   /* the read ends on EOI only */
#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define CALL(ds) ((GPIBCallRec *)((char *)(ds) + QBVI_call))
#define FIELD(ds, type, f) QB_FIELD(type, (char *)(ds) + QBVI_call, QB_GPIBCALL_##f)

static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

/* Acquires or releases the board (op), the clump to go on at next: when the
 * answer is wait (queued, or sent home), it returns to the engine, which
 * goes on at next in its time; else it goes on at once. */
static QBCodeAddr Board(QE *qe, int32_t op, int32_t wait, QBCodeAddr (*next)(QE *)) {
    int32_t access = 0;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)next;
    GPIBUnitAccess(BOARD, &access, qe, op);
    return access == wait ? 0 : next(qe);
}

/* The board is this clump's: the read waits for the answer, then the board
 * is released (a release that sends the clump home returns to the engine,
 * which goes on at Finish). */
QBCodeAddr Owned(QE *qe) {
    DataSpace *ds = qbDS;
    FIELD(ds, int32_t, phase) = QB_GPIB_PHASE_SYNC;
    I32(readResult) = TradGPIBRead(BOARD, ADDRESS, (LStrHandle)(uintptr_t)QB_FIELD(uint32_t, ds, QBVI_answer),
                                   NO_TIMEOUT, MODE_EOI, 200, 0, CALL(ds));
    I32(readStatus) = (uint16_t)FIELD(ds, int16_t, status);
    I32(readErr) = FIELD(ds, int32_t, err);
    DBPrintf("GPIBRead.vi: read %ld (status 0x%lx, error %ld)", I32(readResult), I32(readStatus), I32(readErr));
    return Board(qe, QB_UNIT_RELEASE, QB_UNIT_SENT_HOME, Finish);
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    return Board(qe, QB_UNIT_ACQUIRE, QB_UNIT_QUEUED, Owned);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
