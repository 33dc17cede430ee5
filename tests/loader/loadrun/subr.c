/* Code of the subroutine-priority Subr.vi (subr.qbvi), made into a code
 * block by the clump-code tool. A caller that has taken the VI's busy flag
 * runs SubrBody in place with the entry element; a top-level run enters
 * Start through the C routine and ends through it. */
#include "clumpinit.h"
#include "subr_offsets.h"

static void Triple(DataSpace *ds) {
    QB_FIELD(int32_t, ds, QBVI_subrOut) = 3 * QB_FIELD(int32_t, ds, QBVI_subrIn);
    QB_FIELD(int32_t, ds, QBVI_runs) += 1;
}

/* Entered for the caller that holds the busy flag; the data-space register
 * still holds the caller's, so the VI's own data space comes through the
 * element. Leaving gives the flag back and goes on with the caller. */
QBCodeAddr SubrBody(QE *qe) {
    DataSpace *ds = QB_FIELD(DataSpace *, qe, QB_QE_ds);
    Triple(ds);
    QE *caller = SubrVIExit((VIEntry *)((char *)ds + QB_DS_entry));
    return caller ? QB_FIELD(QBCodeAddr, caller, QB_QE_resume) : 0;
}

/* The code entry of a top-level run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    Triple(ds);
    QB_FIELD(int32_t, qe, QB_QE_runPhase) = 4;
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
    QB_FIELD(QBCodeAddr, ds, QB_DS_entryResume) = (QBCodeAddr)&SubrBody;
}
