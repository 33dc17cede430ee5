/* A clump of the run-time routine table's tests, made into a code block by
 * the clump-code tool: for each case of its data it calls numeric primitives
 * through their slots with operands and results in the data space, as
 * compiled code does. The layout is shared with tests/app/test_rttable.cpp. */
#include "clump.h"

/* The routines called, by the names of their slots. */
void RTfAddD(const double *a, const double *b, double *result);
void RTfQRemD(const double *x, const double *y, double *quotient, double *remainder);
void RTfMaxMinD(const double *a, const double *b, double *maximum, double *minimum);
int32_t RTfLTD(const double *a, const double *b);
void RTfDivX(const __float128 *a, const __float128 *b, __float128 *result);

#define QE_CLUMP (QB_DS_HEADER_SIZE)   /* the clump's element */
#define W_TABLE (QE_CLUMP + QB_QE_SIZE) /* the clump table: 1 pointer, 16 bytes */
#define W_COUNT (W_TABLE + 16)          /* int32: cases to compute, then 4 spare bytes */
#define W_CASES (W_COUNT + 8)           /* the cases, CASE_SIZE bytes each */
#define CASE_SIZE 112

/* Offsets in a case: double operands and results, then extended ones (only
 * 8-byte aligned, as in any data space). */
#define C_A 0
#define C_B 8
#define C_ADD 16   /* a + b */
#define C_QUO 24   /* floor(a / b) */
#define C_REM 32   /* a - quotient * b */
#define C_MAX 40
#define C_MIN 48
#define C_LT 56    /* int32: a < b */
#define C_XA 64
#define C_XB 80
#define C_XDIV 96  /* xa / xb */

QBCodeAddr NumClump(QE *qe) {
    (void)qe;
    int32_t n = QB_FIELD(int32_t, qbDS, W_COUNT);
    for (int32_t i = 0; i < n; i++) {
        char *c = (char *)qbDS + W_CASES + i * CASE_SIZE;
        const double *a = (const double *)(c + C_A), *b = (const double *)(c + C_B);
        RTfAddD(a, b, (double *)(c + C_ADD));
        RTfQRemD(a, b, (double *)(c + C_QUO), (double *)(c + C_REM));
        RTfMaxMinD(a, b, (double *)(c + C_MAX), (double *)(c + C_MIN));
        QB_FIELD(int32_t, c, C_LT) = RTfLTD(a, b);
        RTfDivX((const __float128 *)(c + C_XA), (const __float128 *)(c + C_XB), (__float128 *)(c + C_XDIV));
    }
    return 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    InitQETable(ds, &QB_FIELD(QE *, ds, W_TABLE), 1);
    QB_FIELD(QBCodeAddr, ds, QE_CLUMP + QB_QE_resume) = (QBCodeAddr)&NumClump;
}
