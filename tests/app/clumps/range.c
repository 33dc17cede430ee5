/* Code of Range.vi (tests/app/vi/range.qbvi), made into a code block by the
 * clump-code tool: the range procedure of the VI's controls. Control
 * number 5 (the numeric) holds 0 to 10: a value outside is out of range
 * (4); any other number is in range. */
#include "clump.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef int32_t (*RangeProc)(DataSpace *ds, intptr_t number, intptr_t mode, intptr_t value);

static int32_t InitData(DataSpace *ds) {
    (void)ds;
    return 0;
}

static int32_t CheckRange(DataSpace *ds, intptr_t number, intptr_t mode, intptr_t value) {
    (void)ds;
    (void)mode;
    if (number != 5 || !value) return 0;
    double v = *(const double *)value;
    return v < 0 || v > 10 ? 4 : 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(RangeProc, ds, QB_DS_PROCS_rngChk) = &CheckRange;
}
