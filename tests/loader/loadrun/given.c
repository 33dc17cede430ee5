/* Code of Given.vi (given.qbvi), made into a code block by the clump-code
 * tool. A top-level run: the code entry takes the VI's own entry lock,
 * writes the input given to qbvi plus one into the result and ends through
 * the C routine, which posts the end of the run. */
#include "clumpinit.h"
#include "given_offsets.h"

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    QB_FIELD(int32_t, ds, QBVI_result) = QB_FIELD(int32_t, ds, QBVI_given) + 1;
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
