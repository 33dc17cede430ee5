/* Clumps of the engine's tests, made into a code block by the clump-code
 * tool: one counts until a target and yields whenever its context's yield
 * word has run out; one reads and clears the user-interface slice word.
 * The init routine installs the default procedure slots, numbers the clumps
 * and points each clump element at its clump. */
#include "clump.h"

/* The data behind the header, shared with tests/exec/test_clumps.cpp. */
#define QE_COUNTER (QB_DS_HEADER_SIZE)              /* the counting clump's element */
#define QE_SLICE (QE_COUNTER + QB_QE_SIZE)          /* the slice clump's element */
#define W_TABLE (QE_SLICE + QB_QE_SIZE)             /* the clump table: 2 pointers */
#define W_TARGET (W_TABLE + 16)                     /* int32: count to reach */
#define W_COUNT (W_TARGET + 4)                      /* int32: counted so far */
#define W_ENTRIES (W_COUNT + 4)                     /* int32: entries into the counter */
#define W_SLICE_SEEN (W_ENTRIES + 4)                /* int32: the slice word as read */
#define W_RTTABLE (W_SLICE_SEEN + 4)                /* pointer: the table's address */
#define W_INTERNALS (W_RTTABLE + 8)                 /* pointer: gQBInternals' address */

QBCodeAddr CountClump(QE *qe) {
    QB_FIELD(int32_t, qbDS, W_ENTRIES)++;
    for (;;) {
        int32_t n = ++QB_FIELD(int32_t, qbDS, W_COUNT);
        if (n >= QB_FIELD(int32_t, qbDS, W_TARGET)) return 0;
        if (QBYieldDue(qe)) return (QBCodeAddr)&CountClump;
    }
}

QBCodeAddr SliceClump(QE *qe) {
    (void)qe;
    QB_FIELD(int32_t, qbDS, W_SLICE_SEEN) = QBLoadRelaxed(QBUISliceWord);
    QBStoreRelaxed(QBUISliceWord, 0);
    return 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    InitQETable(ds, &QB_FIELD(QE *, ds, W_TABLE), 2);
    QB_FIELD(QBCodeAddr, ds, QE_COUNTER + QB_QE_resume) = (QBCodeAddr)&CountClump;
    QB_FIELD(QBCodeAddr, ds, QE_SLICE + QB_QE_resume) = (QBCodeAddr)&SliceClump;
    QB_FIELD(void **, ds, W_RTTABLE) = QBRTTable;
    QB_FIELD(intptr_t *, ds, W_INTERNALS) = gQBInternals;
}
