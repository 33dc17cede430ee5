/* A clump of the run-time routine table's tests, made into a code block by
 * the clump-code tool: it changes the number of dimensions of an array
 * handle through the slot of the handle-and-offset form, once for each step
 * of its data, and stores each result. The layout is shared with
 * tests/app/test_rttable.cpp. */
#include "clump.h"

/* The routine called, by the name of its slot. */
int32_t AdjustArrayDims_Old(void *tdh, int32_t tdOffset, void *h, int32_t oldDims, int32_t newDims);

#define QE_CLUMP (QB_DS_HEADER_SIZE)   /* the clump's element */
#define W_TABLE (QE_CLUMP + QB_QE_SIZE) /* the clump table: 1 pointer, 16 bytes */
#define W_TDH (W_TABLE + 16)            /* the descriptor handle */
#define W_H (W_TDH + 8)                 /* the array handle */
#define W_TDOFF (W_H + 8)               /* int32: the element descriptor's offset */
#define W_COUNT (W_TDOFF + 4)           /* int32: steps to take */
#define W_STEPS (W_COUNT + 4)           /* the steps, STEP_SIZE bytes each */
#define STEP_SIZE 12

/* Offsets in a step: the old and new dimension counts and the result. */
#define S_OLD 0
#define S_NEW 4
#define S_ERR 8

QBCodeAddr ArrayClump(QE *qe) {
    (void)qe;
    int32_t n = QB_FIELD(int32_t, qbDS, W_COUNT);
    for (int32_t i = 0; i < n; i++) {
        char *s = (char *)qbDS + W_STEPS + i * STEP_SIZE;
        QB_FIELD(int32_t, s, S_ERR) =
            AdjustArrayDims_Old(QB_FIELD(void *, qbDS, W_TDH), QB_FIELD(int32_t, qbDS, W_TDOFF),
                                QB_FIELD(void *, qbDS, W_H), QB_FIELD(int32_t, s, S_OLD), QB_FIELD(int32_t, s, S_NEW));
    }
    return 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    InitQETable(ds, &QB_FIELD(QE *, ds, W_TABLE), 1);
    QB_FIELD(QBCodeAddr, ds, QE_CLUMP + QB_QE_resume) = (QBCodeAddr)&ArrayClump;
}
