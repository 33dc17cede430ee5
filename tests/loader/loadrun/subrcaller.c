/* Code of SubrCaller.vi (subrcaller.qbvi), made into a code block by the
 * clump-code tool. A top-level run hands its input to Subr.vi: when the
 * subroutine's busy flag is free the subroutine's code runs in place and
 * the run goes on at AfterSubr with its result; when it is busy the run
 * ends at once with -2 (a real caller would retry). Either way the answer
 * of SubrVIEntrance and the run-flags word it left are kept in the data. */
#include "clumpinit.h"
#include "subrcaller_offsets.h"
/* The offsets headers share one include guard. */
#undef QBVI_OFFSETS
#include "subr_offsets.h"

typedef QBCodeAddr (*CodeEntry)(QE *qe);

/* The data space whose handle the linker stored in the call-site field. */
static DataSpace *SubrDS(DataSpace *ds) { return QBCallSiteDS(ds, QBVI_subrDS); }

static QBCodeAddr Finish(QE *qe, int32_t result) {
    DataSpace *ds = qbDS;
    QB_FIELD(int32_t, ds, QBVI_result) = result;
    QB_FIELD(int32_t, qe, QB_QE_runPhase) = 4;
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

QBCodeAddr AfterSubr(QE *qe) { return Finish(qe, QB_FIELD(int32_t, SubrDS(qbDS), QBVI_subrOut)); }

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    DataSpace *sub = SubrDS(ds);
    if (!sub) return Finish(qe, -1);
    QB_FIELD(int32_t, sub, QBVI_subrIn) = QB_FIELD(int32_t, ds, QBVI_input);
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&AfterSubr;
    int32_t entered = SubrVIEntrance(qe, (VIEntry *)((char *)sub + QB_DS_entry));
    QB_FIELD(int32_t, ds, QBVI_entered) = entered;
    QB_FIELD(int32_t, ds, QBVI_flagsSeen) = QB_FIELD(int32_t, ds, QBVI_runFlags + 4 * QB_RUNFLAGS_CALLER_WORD);
    if (!entered) return Finish(qe, -2);
    QE *entryQE = QBEntryQE(sub);
    return ((CodeEntry)QB_FIELD(QBCodeAddr, sub, QB_DS_entryResume))(entryQE);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(int32_t *, ds, QB_DS_runFlags) = &QB_FIELD(int32_t, ds, QBVI_runFlags);
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
