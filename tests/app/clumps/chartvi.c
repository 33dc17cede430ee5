/* Code of Charts.vi (tests/app/vi/chartvi.qbvi), made into a code block by
 * the clump-code tool. The code entry takes the VI's own entry lock and
 * runs the loop: each pass appends one point to the strip chart's history
 * (through the record that hands points to the user-interface thread),
 * asks the panel to show the chart and pauses 100 ms, waiting off the run queues on an
 * occurrence of its own that only the time-out ends. The points follow
 * 37 n mod 101, which repeats only after more points than the chart shows.
 * An abort (closing the window) ends the run at its next step and wakes a
 * pause at once. */
#include "clump.h"
#include "chartvi_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);

/* Run-time routines this code calls beyond those of clump.h. */
uint32_t MilliSecs(void);
int32_t WriteVectStripChartHistoryData(int32_t elementSize, int32_t elementOffset, int32_t offset, int32_t unused,
                                       const void *data, int32_t count, DataSpace *ds);
int32_t InitDisposeProtectedStripChartRec(int32_t offset, DataSpace *ds, int32_t elementSize, int32_t elementOffset,
                                          int32_t create);

/* The history ring's doubles start after its count, aligned for a double. */
#define POINT_SIZE 8
#define POINTS_AT 8
#define PAUSE_MS 100

static void MakeOrFree(DataSpace *ds, int32_t create) {
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, chart), create);
    InitDisposeProtectedStripChartRec(QBVI_history, ds, POINT_SIZE, POINTS_AT, create);
}

static int32_t InitData(DataSpace *ds) {
    MakeOrFree(ds, 1);
    QB_DCO_START_TRANSFER(ds, double, chart);
    uint32_t occ = AllocOccur();
    QB_FIELD(uint32_t, ds, QBVI_wakeOcc) = occ;
    QB_FIELD(uint32_t, ds, QBVI_wakeHdlr) = occ ? AllocOccurHdlr(occ, 0, 0) : 0;
    return 0;
}

static void DisposeData(DataSpace *ds) {
    MakeOrFree(ds, 0);
    if (QB_FIELD(uint32_t, ds, QBVI_wakeHdlr)) DeallocOccurHdlr(QB_FIELD(uint32_t, ds, QBVI_wakeHdlr));
    if (QB_FIELD(uint32_t, ds, QBVI_wakeOcc)) DeallocOccur(QB_FIELD(uint32_t, ds, QBVI_wakeOcc));
    QB_FIELD(uint32_t, ds, QBVI_wakeHdlr) = 0;
    QB_FIELD(uint32_t, ds, QBVI_wakeOcc) = 0;
}

static int Aborting(QE *qe) {
    return QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag)) ||
           QBLoadRelaxed(QB_FIELD(int16_t, qbDS, QB_DS_ownQE + QB_QE_abortFlag));
}

static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    CancelOnOccur(QB_FIELD(uint32_t, ds, QBVI_wakeHdlr));
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

QBCodeAddr Pass(QE *qe);

QBCodeAddr Pause(QE *qe) {
    DataSpace *ds = qbDS;
    if (Aborting(qe)) return Finish(qe);
    int32_t left = (int32_t)(QB_FIELD(uint32_t, ds, QBVI_wakeAt) - MilliSecs());
    if (left > 0)
        return QBWaitOnOccurrence(qe, QB_FIELD(uint32_t, ds, QBVI_wakeOcc), QB_FIELD(uint32_t, ds, QBVI_wakeHdlr),
                                  left, (QBCodeAddr)&Pause);
    return Pass(qe);
}

/* One point: appended to the history, then the chart shown. */
QBCodeAddr Pass(QE *qe) {
    DataSpace *ds = qbDS;
    int32_t n = QB_FIELD(int32_t, ds, QBVI_done)++;
    double value = (double)((37 * n) % 101);
    WriteVectStripChartHistoryData(POINT_SIZE, POINTS_AT, QBVI_history, 0, &value, 1, ds);
    WriteDCOTransferData(ds, QBVI_chart_dco, QB_DCO_REC(ds, chart), QB_DCO_OPERAND(ds, chart), &value,
                         (int32_t)sizeof value, 1, QB_DCO_TO_DISPLAY);
    if (Aborting(qe)) return Finish(qe);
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
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
