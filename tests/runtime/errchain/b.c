/* Code of B.vi (b.qbvi), made into a code block by the clump-code tool: no
 * clumps of its own, only the code a caller runs in place once it holds the
 * VI's entry lock. It calls A.vi under that VI's entry lock, then leaves its
 * own lock and goes on with its caller's continuation. */
#include "clumpinit.h"
#include "b_offsets.h"

typedef QBCodeAddr (*CodeEntry)(QE *qe);

static QBCodeAddr AfterA(QE *qe);

/* Entered for the entry lock's owner with the entry element, which the
 * context now runs: A.vi's caller is this data space. */
QBCodeAddr BBody(QE *qe) {
    DataSpace *ds = QB_FIELD(DataSpace *, qe, QB_QE_ds);
    DataSpace *a = QBCallSiteDS(ds, QBVI_aDS);
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&AfterA;
    if (!a) return AfterA(qe);
    if (!VIEntrance(qe, (VIEntry *)((char *)a + QB_DS_entry))) return 0;
    return ((CodeEntry)QB_FIELD(QBCodeAddr, a, QB_DS_entryResume))(QBEntryQE(a));
}

static QBCodeAddr AfterA(QE *qe) {
    DataSpace *ds = QB_FIELD(DataSpace *, qe, QB_QE_ds);
    QE *caller = VIExit((VIEntry *)((char *)ds + QB_DS_entry));
    if (caller == QB_VIEXIT_CALLER_AWAY) return 0;
    /* The next waiting caller owns the lock now: run again for it. */
    if (caller == QB_VIEXIT_RUN_AGAIN) return BBody(qe);
    return QB_FIELD(QBCodeAddr, caller, QB_QE_resume);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QB_DS_entryResume) = (QBCodeAddr)&BBody;
}
