/* Code of PrintDone.vi (tests/app/vi/print.qbvi run when opened and printed
 * at completion), made into a code block by the clump-code tool: each run
 * ends at once, and the program prints the panel as the run ends. */
#include "clump.h"
#include "printdone_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);

static int32_t InitData(DataSpace *ds) {
    (void)ds;
    return 0;
}

/* The code entry: one run that ends. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    return QBEndOwnRun(ds, qe, QBVI_skid);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QBInstallRunEntry(ds, QBVI_skid, (QBCodeAddr)&Start);
}
