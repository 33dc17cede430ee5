/* Code of the loader tests' Slots.vi (slots.qbvi), made into a code block by
 * the clump-code tool: its init routine installs the standard procedures and
 * its own init and load, which count their calls, then leaves empty what the
 * VI's field "empty" names (slots_variants.txt gives each file its value), or
 * chains two clump elements and records them in a table. */
#include "clump.h"
#include "slots_offsets.h"

typedef int32_t (*Proc)(DataSpace *ds);

/* The values of the field "empty". */
enum {
    kFillAll = 0,
    kStandardOnly = 1,
    kNothing = 2,
    kNoGo = 3,
    kNoRetry = 4,
    kNoResume = 5,
    kNoReset = 6,
    kNoLoad = 7,
    kNoErrorStop = 8,
    kNoSetAllDefaults = 9,
    kNoCodeEntry = 10,
    kNoCRoutine = 11,
    kNoDisposeNorRangeCheck = 12,
    kClumpTableTooShort = 13,
    kClumpTableWhole = 14,
};

_Static_assert(QBVI_clumps % 8 == 0, "the clump elements hold pointers");

#define COUNT_INITS QBVI_inits
#define COUNT_LOADS QBVI_loads
#include "tests/loader/vi/countprocs.h"

/* Chains two clump elements behind the own element and numbers them in a
 * table of the given size. */
static void TwoClumps(DataSpace *ds, int32_t tableSize) {
    const int32_t first = QBVI_clumps, second = first + QB_QE_SIZE, table = second + QB_QE_SIZE;
    QB_FIELD(QE *, ds, QB_DS_ownQE + QB_QE_clumpNext) = &QB_FIELD(QE, ds, first);
    QB_FIELD(QE *, ds, first + QB_QE_clumpNext) = &QB_FIELD(QE, ds, second);
    QB_FIELD(QE *, ds, second + QB_QE_clumpNext) = 0;
    QB_FIELD(uint32_t, ds, first + QB_QE_magic) = QB_MAGIC_QELM;
    QB_FIELD(uint32_t, ds, second + QB_QE_magic) = QB_MAGIC_QELM;
    InitQETable(ds, &QB_FIELD(QE *, ds, table), tableSize);
}

void QBInitCodePtrs(DataSpace *ds) {
    const int32_t empty = QB_FIELD(int32_t, ds, QBVI_empty);
    if (empty == kNothing) return;
    VINormalInitCProcsHelper(ds, 0);
    if (empty == kStandardOnly) return;
    QB_FIELD(Proc, ds, QB_DS_PROCS_init) = &Init;
    QB_FIELD(Proc, ds, QB_DS_PROCS_load) = &Load;
    int32_t slot = -1;
    switch (empty) {
        case kNoGo: slot = QB_DS_PROCS_go; break;
        case kNoRetry: slot = QB_DS_PROCS_retry; break;
        case kNoResume: slot = QB_DS_PROCS_resume; break;
        case kNoReset: slot = QB_DS_PROCS_reset; break;
        case kNoLoad: slot = QB_DS_PROCS_load; break;
        case kNoErrorStop: slot = QB_DS_PROCS_errorStop; break;
        case kNoSetAllDefaults: slot = QB_DS_PROCS_setAllDflt; break;
        case kNoCodeEntry: slot = QB_DS_PROCS_codeEntry; break;
        case kNoCRoutine: slot = QB_DS_PROCS_cRoutine; break;
        case kNoDisposeNorRangeCheck:
            QB_FIELD(void *, ds, QB_DS_PROCS_dispose) = 0;
            slot = QB_DS_PROCS_rngChk;
            break;
        case kClumpTableTooShort: TwoClumps(ds, 1); break;
        case kClumpTableWhole: TwoClumps(ds, 2); break;
        default: break;
    }
    if (slot >= 0) QB_FIELD(void *, ds, slot) = 0;
}
