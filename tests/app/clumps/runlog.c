/* Code of RunLog.vi (tests/app/vi/runlog.qbvi), made into a code block by
 * the clump-code tool: each run counts itself into the field count, shows
 * the count in the numeric indicator and ends; the VI logs at completion,
 * which the end of the top-level run does on the user-interface thread. */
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
    return QBEndOwnRun(ds, qe, QBVI_skid);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QBInstallRunEntry(ds, QBVI_skid, (QBCodeAddr)&Start);
}
