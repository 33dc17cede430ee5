/* The code of a top-level VI for the run-control tests, made into a code
 * block by the clump-code tool. The code entry takes the VI's entry lock for
 * the own element (the run is its own top-level caller), counts to a target
 * in slices, and returns through the C routine, which ends the run. The
 * tests steer it through words of the data space: it can stop counting at a
 * step (hold), suspend itself at a step, and, when aborted, unwind at once
 * or only once a gate opens. */
#include "clump.h"

/* The data behind the header, shared with tests/exec/test_run.cpp. */
#define W_SKIDOODLE (QB_DS_HEADER_SIZE)       /* QBCodeAddr: the C routine's return point */
#define W_TARGET (W_SKIDOODLE + 8)            /* int32: count to reach */
#define W_COUNT (W_TARGET + 4)                /* int32: counted in this run */
#define W_HOLD_AT (W_COUNT + 4)               /* int32: stop counting here while set (0: never) */
#define W_SUSPEND_AT (W_HOLD_AT + 4)          /* int32: suspend once here (0: never) */
#define W_GATE (W_SUSPEND_AT + 4)             /* int32: an abort unwinds only when non-zero */
#define W_STARTS (W_GATE + 4)                 /* int32: runs started */
#define W_ENDS (W_STARTS + 4)                 /* int32: runs that reached their end */
#define W_ABORTS (W_ENDS + 4)                 /* int32: runs that unwound an abort */
#define W_ENTRIES (W_ABORTS + 4)              /* int32: entries into the code */

static QBCodeAddr Finish(QE *qe, int counted) {
    DataSpace *ds = qbDS;
    if (counted)
        QBStoreRelaxed(QB_FIELD(int32_t, ds, W_ENDS), QB_FIELD(int32_t, ds, W_ENDS) + 1);
    else
        QBStoreRelaxed(QB_FIELD(int32_t, ds, W_ABORTS), QB_FIELD(int32_t, ds, W_ABORTS) + 1);
    /* Leave the entry lock and end through the C routine's last phase. */
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, W_SKIDOODLE);
}

QBCodeAddr Body(QE *qe) {
    DataSpace *ds = qbDS;
    QBStoreRelaxed(QB_FIELD(int32_t, ds, W_ENTRIES), QB_FIELD(int32_t, ds, W_ENTRIES) + 1);
    for (;;) {
        if (QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag)) ||
            QBLoadRelaxed(QB_FIELD(int16_t, ds, QB_DS_ownQE + QB_QE_abortFlag))) {
            if (QBLoadRelaxed(QB_FIELD(int32_t, ds, W_GATE))) return Finish(qe, 0);
            return (QBCodeAddr)&Body;
        }
        int32_t n = QB_FIELD(int32_t, ds, W_COUNT);
        if (n >= QB_FIELD(int32_t, ds, W_TARGET)) return Finish(qe, 1);
        if (n != 0 && n == QB_FIELD(int32_t, ds, W_SUSPEND_AT)) {
            QB_FIELD(int32_t, ds, W_SUSPEND_AT) = 0;
            QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Body;
            Suspend(ds);
            return 0; /* handed over: a retry or a resume enters again */
        }
        if (n == 0 || n != QBLoadRelaxed(QB_FIELD(int32_t, ds, W_HOLD_AT)))
            QBStoreRelaxed(QB_FIELD(int32_t, ds, W_COUNT), n + 1);
        if (QBYieldDue(qe)) return (QBCodeAddr)&Body;
    }
}

/* The code entry: called by the C routine (which has moved the element to
 * its last phase) at the start of a run and for a retry, which count from 0;
 * entered directly by a resumed entry element, still in phase 0, which goes
 * on counting where the run was suspended. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    if (QB_FIELD(int32_t, qe, QB_QE_runPhase) == 0) {
        QB_FIELD(int32_t, qe, QB_QE_runPhase) = 4;
        return Body(qe);
    }
    QBStoreRelaxed(QB_FIELD(int32_t, ds, W_STARTS), QB_FIELD(int32_t, ds, W_STARTS) + 1);
    QB_FIELD(int32_t, ds, W_COUNT) = 0;
    QBTakeOwnEntry(ds);
    return Body(qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(QBCodeAddr, ds, W_SKIDOODLE) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
