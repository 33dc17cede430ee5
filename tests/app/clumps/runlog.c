/* Code of RunLog.vi (tests/app/vi/runlog.qbvi), made into a code block by
 * the clump-code tool: each run counts itself into the field count, shows
 * the count in the numeric indicator and ends through SubVIFinish, as
 * compiled code ends a run: the VI logs at completion, so SubVIFinish hands
 * the logging to the user-interface thread, which then queues the VI's
 * entry element; that element ends the run. */
#include "clump.h"
#include "runlog_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);

static int32_t InitData(DataSpace *ds) {
    (void)ds;
    return 0;
}

/* The code entry: one run shows the next count and ends. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    double value = ++QB_FIELD(double, ds, QBVI_count);
    WriteDCOTransferData(ds, QBVI_runs_dco, QB_DCO_REC(ds, runs), QB_DCO_OPERAND(ds, runs), &value,
                         (int32_t)sizeof value, 1, QB_DCO_TO_DISPLAY);
    /* The entry element, once queued, ends the run where the own element
     * would have: at the C routine's last phase. */
    QE *entry = QBEntryQE(ds);
    QB_FIELD(DataSpace *, entry, QB_QE_ds) = ds;
    QB_FIELD(EC *, entry, QB_QE_ec) = QB_FIELD(EC *, qe, QB_QE_ec);
    QB_FIELD(int32_t, entry, QB_QE_runPhase) = 4;
    QB_FIELD(QBCodeAddr, entry, QB_QE_resume) = QB_FIELD(QBCodeAddr, ds, QBVI_skid);
    QBLeaveOwnEntry(ds, qe);
    if (SubVIFinish(ds)) return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
    return 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QBInstallRunEntry(ds, QBVI_skid, (QBCodeAddr)&Start);
}
