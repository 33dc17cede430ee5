/* Code of Double.vi (double.qbvi), made into a code block by the clump-code
 * tool: no clumps of its own, only the code a caller runs in place once it
 * holds the VI's entry lock. It doubles the input into the output, leaves
 * the lock and goes on with the caller's continuation. */
#include "clumpinit.h"
#include "double_offsets.h"

/* Entered for the entry lock's owner with the entry element; the
 * data-space register still holds the caller's, so the VI's own data space
 * comes through the element. */
QBCodeAddr DoubleBody(QE *qe) {
    for (;;) {
        DataSpace *ds = QB_FIELD(DataSpace *, qe, QB_QE_ds);
        QB_FIELD(int32_t, ds, QBVI_dblOut) = 2 * QB_FIELD(int32_t, ds, QBVI_dblIn);
        QE *caller = VIExit((VIEntry *)((char *)ds + QB_DS_entry));
        if (caller == QB_VIEXIT_CALLER_AWAY) return 0;
        if (caller != QB_VIEXIT_RUN_AGAIN) return QB_FIELD(QBCodeAddr, caller, QB_QE_resume);
        /* The next waiting caller owns the lock now: run again for it. */
    }
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QB_DS_entryResume) = (QBCodeAddr)&DoubleBody;
}
