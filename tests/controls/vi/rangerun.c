/* Code of the road VI (road.qbvi) for the range-check tests, made into a
 * code block by the clump-code tool. The code knows the ranges of two
 * controls: number 5 (the level control) holds 0 to 10, number 6 (the
 * reading indicator) holds 0 to 100; it answers 4 (out of range) for a
 * value outside, 0 inside and for any number it does not know, and counts
 * its calls in "rangeCalls", keeping the last mode asked in "rangeMode".
 * Each run asks ChkRange, through its slot of the run-time routine table,
 * about the level control holding "probe", and keeps the answer in
 * "probeState". */
#include "clump.h"
#include "road_offsets.h"
#include "tests/controls/vi/roadmutexes.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);
typedef int32_t (*RangeProc)(DataSpace *ds, intptr_t number, intptr_t mode, intptr_t value);

/* The range check of the panel code, a run-time routine. */
int32_t ChkRange(void *heap, int32_t object, const void *value, int32_t mode);

#define OUT_OF_RANGE 4

static int32_t InitData(DataSpace *ds) {
    MakeOrFreeMutexes(ds, 1);
    return 0;
}

static void DisposeData(DataSpace *ds) { MakeOrFreeMutexes(ds, 0); }

static int32_t CheckRange(DataSpace *ds, intptr_t number, intptr_t mode, intptr_t value) {
    QB_FIELD(int32_t, ds, QBVI_rangeCalls) += 1;
    QB_FIELD(int32_t, ds, QBVI_rangeMode) = (int32_t)mode;
    if (!value) return 0;
    double v = *(const double *)value;
    switch (number) {
        case 5: return v < 0 || v > 10 ? OUT_OF_RANGE : 0;
        case 6: return v < 0 || v > 100 ? OUT_OF_RANGE : 0;
        default: return 0;
    }
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    QB_FIELD(int32_t, ds, QBVI_probeState) =
        ChkRange(QB_FIELD(void *, ds, QB_DS_panelHeap), QB_FIELD(int32_t, ds, QBVI_probeObject),
                 &QB_FIELD(double, ds, QBVI_probe), 0);
    return QBEndOwnRun(ds, qe, QBVI_skid);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(RangeProc, ds, QB_DS_PROCS_rngChk) = &CheckRange;
    QBInstallRunEntry(ds, QBVI_skid, (QBCodeAddr)&Start);
}
