/* Code of C.vi (c.qbvi), made into a code block by the clump-code tool. A
 * top-level run: the code entry takes the VI's own entry lock (the run is
 * its own caller), calls B.vi under that VI's entry lock and ends through
 * the C routine, which posts the end of the run. */
#include "clumpinit.h"
#include "c_offsets.h"

typedef QBCodeAddr (*CodeEntry)(QE *qe);

static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    DataSpace *b = QBCallSiteDS(ds, QBVI_bDS);
    if (!b) return Finish(qe);
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Finish;
    if (!VIEntrance(qe, (VIEntry *)((char *)b + QB_DS_entry))) return 0;
    return ((CodeEntry)QB_FIELD(QBCodeAddr, b, QB_DS_entryResume))(QBEntryQE(b));
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
