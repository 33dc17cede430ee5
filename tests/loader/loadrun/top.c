/* Code of Top.vi (top.qbvi), made into a code block by the clump-code tool.
 * A top-level run: the code entry takes the VI's own entry lock (the run is
 * its own caller), hands the input to Double.vi under that VI's entry lock
 * and to the clone of Offset.vi that the linker stored for its call site,
 * adds both results into the indicator and ends through the C routine,
 * which posts the end of the run. A call site the linker left empty ends
 * the run at once with the result -1. */
#include "clumpinit.h"
#include "top_offsets.h"
/* The subVIs' offsets headers share one include guard. */
#undef QBVI_OFFSETS
#include "double_offsets.h"
#undef QBVI_OFFSETS
#include "offset_offsets.h"

typedef QBCodeAddr (*CodeEntry)(QE *qe);


static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

QBCodeAddr Sum(QE *qe) {
    DataSpace *ds = qbDS;
    QB_FIELD(int32_t, ds, QBVI_result) = QB_FIELD(int32_t, QBCallSiteDS(ds, QBVI_doubleDS), QBVI_dblOut) +
                                         QB_FIELD(int32_t, QBCallSiteDS(ds, QBVI_offsetDS), QBVI_offOut);
    return Finish(qe);
}

/* The reentrant subVI: its clone belongs to this call site alone. */
QBCodeAddr CallOffset(QE *qe) {
    DataSpace *clone = QBCallSiteDS(qbDS, QBVI_offsetDS);
    QE *entryQE = QBEntryQE(clone);
    QB_FIELD(int32_t, clone, QBVI_offIn) = QB_FIELD(int32_t, qbDS, QBVI_input);
    QB_FIELD(DataSpace *, entryQE, QB_QE_ds) = clone;
    QBStoreRelaxed(QB_FIELD(QE *, clone, QB_DS_entry + QB_VIENTRY_owner), qe);
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Sum;
    return ((CodeEntry)QB_FIELD(QBCodeAddr, clone, QB_DS_entryResume))(entryQE);
}

/* The shared subVI: entered through its lock; when it cannot run in place
 * now, this clump returns to Exec and goes on at CallOffset once the subVI
 * has run for it. Nothing else calls it, so the input is set first. */
QBCodeAddr CallDouble(QE *qe) {
    DataSpace *sub = QBCallSiteDS(qbDS, QBVI_doubleDS);
    QB_FIELD(int32_t, sub, QBVI_dblIn) = QB_FIELD(int32_t, qbDS, QBVI_input);
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&CallOffset;
    if (!VIEntrance(qe, (VIEntry *)((char *)sub + QB_DS_entry))) return 0;
    return ((CodeEntry)QB_FIELD(QBCodeAddr, sub, QB_DS_entryResume))(QBEntryQE(sub));
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    if (!QBCallSiteDS(ds, QBVI_doubleDS) || !QBCallSiteDS(ds, QBVI_offsetDS)) {
        QB_FIELD(int32_t, ds, QBVI_result) = -1;
        return Finish(qe);
    }
    return CallDouble(qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
