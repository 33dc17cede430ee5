/* A clump of the run-time routine table's tests, made into a code block by
 * the clump-code tool: for each case of its data it calls math routines of
 * the C library and of the system through their slots and stores the
 * results beside the operands. The layout is shared with
 * tests/app/test_rttable.cpp. */
#include "clump.h"

/* Extended values in the data space are only 8-byte aligned. */
typedef __float128 ext_t __attribute__((aligned(8)));

/* The routines called, by the names of their slots. */
double sin(double);
double floor(double);
double aint(double);
__float128 fmodl(__float128, __float128);
__float128 remainderl(__float128, __float128);
__float128 aintl(__float128);

#define QE_CLUMP (QB_DS_HEADER_SIZE)   /* the clump's element */
#define W_TABLE (QE_CLUMP + QB_QE_SIZE) /* the clump table: 1 pointer, 16 bytes */
#define W_COUNT (W_TABLE + 16)          /* int32: cases to compute, then 4 spare bytes */
#define W_CASES (W_COUNT + 8)           /* the cases, CASE_SIZE bytes each */
#define CASE_SIZE 112

/* Offsets in a case. */
#define C_X 0       /* double operand */
#define C_SIN 8     /* sin(x) */
#define C_FLOOR 16  /* floor(x) */
#define C_AINT 24   /* aint(x) */
#define C_A 32      /* extended operands */
#define C_B 48
#define C_FMODL 64  /* fmodl(a, b) */
#define C_REML 80   /* remainderl(a, b) */
#define C_AINTL 96  /* aintl(a) */

QBCodeAddr MathClump(QE *qe) {
    (void)qe;
    int32_t n = QB_FIELD(int32_t, qbDS, W_COUNT);
    for (int32_t i = 0; i < n; i++) {
        char *c = (char *)qbDS + W_CASES + i * CASE_SIZE;
        double x = QB_FIELD(double, c, C_X);
        QB_FIELD(double, c, C_SIN) = sin(x);
        QB_FIELD(double, c, C_FLOOR) = floor(x);
        QB_FIELD(double, c, C_AINT) = aint(x);
        ext_t a = QB_FIELD(ext_t, c, C_A), b = QB_FIELD(ext_t, c, C_B);
        QB_FIELD(ext_t, c, C_FMODL) = fmodl(a, b);
        QB_FIELD(ext_t, c, C_REML) = remainderl(a, b);
        QB_FIELD(ext_t, c, C_AINTL) = aintl(a);
    }
    return 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    InitQETable(ds, &QB_FIELD(QE *, ds, W_TABLE), 1);
    QB_FIELD(QBCodeAddr, ds, QE_CLUMP + QB_QE_resume) = (QBCodeAddr)&MathClump;
}
