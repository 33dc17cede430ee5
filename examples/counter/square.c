/* Code of Square.vi (square.qbvi), made into a code block by the clump-code
 * tool: no clumps of its own, only the code that a caller runs in place
 * once it holds the VI's entry lock. It squares the input into the output,
 * leaves the lock and goes on with the caller's continuation. */
#include "clump.h"
#include "square_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);

/* The init message: the data needs nothing beyond its defaults. */
static int32_t InitData(DataSpace *ds) {
    (void)ds;
    return 0;
}

/* Entered for the entry lock's owner with the entry element; the
 * data-space register still holds the caller's, so the VI's own data space
 * comes through the element. */
QBCodeAddr SquareBody(QE *qe) {
    for (;;) {
        DataSpace *ds = QB_FIELD(DataSpace *, qe, QB_QE_ds);
        int32_t in = QB_FIELD(int32_t, ds, QBVI_sqIn);
        QB_FIELD(int32_t, ds, QBVI_sqOut) = in * in;
        QE *caller = VIExit((VIEntry *)((char *)ds + QB_DS_entry));
        if (caller == QB_VIEXIT_CALLER_AWAY) return 0;
        if (caller != QB_VIEXIT_RUN_AGAIN) return QB_FIELD(QBCodeAddr, caller, QB_QE_resume);
        /* The next waiting caller owns the lock now: run again for it. */
    }
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(QBCodeAddr, ds, QB_DS_entryResume) = (QBCodeAddr)&SquareBody;
}
