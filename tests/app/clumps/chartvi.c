/* Code of Charts.vi (tests/app/vi/chartvi.qbvi), made into a code block by
 * the clump-code tool. The code entry takes the VI's own entry lock and
 * runs the loop: each pass appends one point to the strip chart's history
 * (through the record that hands points to the user-interface thread),
 * asks the panel to show the chart, writes the intensity graph's cells and
 * pauses 100 ms, waiting off the run queues on an
 * occurrence of its own that only the time-out ends. The points follow
 * 37 n mod 101, which repeats only after more points than the chart shows.
 * An abort (closing the window) ends the run at its next step and wakes a
 * pause at once. */
#include "clump.h"
#include "chartvi_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);
typedef int32_t (*DCOCopyProc)(DataSpace *ds, int32_t dco, void *from, void *to);

/* Run-time routines this code calls beyond those of clump.h. */
uint32_t MilliSecs(void);
int32_t WriteVectStripChartHistoryData(int32_t elementSize, int32_t elementOffset, int32_t offset, int32_t unused,
                                       const void *data, int32_t count, DataSpace *ds);
int32_t InitDisposeProtectedStripChartRec(int32_t offset, DataSpace *ds, int32_t elementSize, int32_t elementOffset,
                                          int32_t create);
UHandle DSNewHandle(int32_t size);
int32_t DSSetHandleSize(UHandle h, int32_t size);
void MoveBlock(const void *src, void *dst, int32_t count);

/* The history ring's doubles start after its count, aligned for a double. */
#define POINT_SIZE 8
#define POINTS_AT 8
#define PAUSE_MS 100

/* The copy of a front-panel value that the engine asks of the code for
 * values with handles: the cells, a 2-D array of doubles (its two sizes,
 * then the values), from one 4-byte slot to another. Returns 0, or 2 when
 * memory is full. */
static int32_t CopyDCO(DataSpace *ds, int32_t dco, void *from, void *to) {
    (void)ds;
    if (dco != QBVI_cells_dco) return 0;
    UHandle src = (UHandle)(uintptr_t)*(uint32_t *)from;
    UHandle dst = (UHandle)(uintptr_t)*(uint32_t *)to;
    int32_t size = 8;
    if (src) size += 8 * ((int32_t *)*src)[0] * ((int32_t *)*src)[1];
    if (!dst) {
        dst = DSNewHandle(size);
        if (!dst) return 2;
        *(uint32_t *)to = (uint32_t)(uintptr_t)dst;
    } else if (DSSetHandleSize(dst, size)) {
        return 2;
    }
    if (src)
        MoveBlock(*src, *dst, size);
    else
        ((int32_t *)*dst)[0] = ((int32_t *)*dst)[1] = 0;
    return 0;
}

static void MakeOrFree(DataSpace *ds, int32_t create) {
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, chart), create);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, cells), create);
    InitDisposeProtectedStripChartRec(QBVI_history, ds, POINT_SIZE, POINTS_AT, create);
}

static int32_t InitData(DataSpace *ds) {
    MakeOrFree(ds, 1);
    QB_DCO_START_TRANSFER(ds, double, chart);
    QBMakeWaiting(ds, QBVI_wakeOcc, QBVI_wakeHdlr);
    return 0;
}

static void DisposeData(DataSpace *ds) {
    MakeOrFree(ds, 0);
    QBFreeWaiting(ds, QBVI_wakeOcc, QBVI_wakeHdlr);
}

static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    CancelOnOccur(QB_FIELD(uint32_t, ds, QBVI_wakeHdlr));
    return QBEndOwnRun(ds, qe, QBVI_skid);
}

QBCodeAddr Pass(QE *qe);

QBCodeAddr Pause(QE *qe) {
    DataSpace *ds = qbDS;
    if (QBAborting(ds, qe)) return Finish(qe);
    int32_t left = (int32_t)(QB_FIELD(uint32_t, ds, QBVI_wakeAt) - MilliSecs());
    if (left > 0)
        return QBWaitOnOccurrence(qe, QB_FIELD(uint32_t, ds, QBVI_wakeOcc), QB_FIELD(uint32_t, ds, QBVI_wakeHdlr),
                                  left, (QBCodeAddr)&Pause);
    return Pass(qe);
}

/* One point: appended to the history, then the chart shown; the cells are
 * written from the field seed too (a write made before the panel shows
 * values would not reach it). */
QBCodeAddr Pass(QE *qe) {
    DataSpace *ds = qbDS;
    int32_t n = QB_FIELD(int32_t, ds, QBVI_done)++;
    double value = (double)((37 * n) % 101);
    WriteVectStripChartHistoryData(POINT_SIZE, POINTS_AT, QBVI_history, 0, &value, 1, ds);
    WriteDCOTransferData(ds, QBVI_chart_dco, QB_DCO_REC(ds, chart), QB_DCO_OPERAND(ds, chart), &value,
                         (int32_t)sizeof value, 1, QB_DCO_TO_DISPLAY);
    WriteDCOTransferData(ds, QBVI_cells_dco, QB_DCO_REC(ds, cells), QB_DCO_OPERAND(ds, cells),
                         &QB_FIELD(uint32_t, ds, QBVI_seed), QBVI_cells_length, 0, QB_DCO_TO_DISPLAY);
    if (QBAborting(ds, qe)) return Finish(qe);
    QB_FIELD(uint32_t, ds, QBVI_wakeAt) = MilliSecs() + PAUSE_MS;
    return Pause(qe);
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    QB_FIELD(int32_t, ds, QBVI_done) = 0;
    return Pass(qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(DCOCopyProc, ds, QB_DS_PROCS_dcoCopy) = &CopyDCO;
    QBInstallRunEntry(ds, QBVI_skid, (QBCodeAddr)&Start);
}
