/* Code of the road VI (road.qbvi) for the panel-values tests, made into a
 * code block by the clump-code tool. Each run, on an engine thread, either
 * reflects the numeric control into the indicator and the Boolean (mode 0:
 * the control's value, when the user changed it, into seen; twice seen into
 * the indicator; whether seen passed 100 into the Boolean) or writes the
 * values 1 .. count into the indicator (mode 1). The transfer records get
 * their mutexes, and the flat ones their transfer slots, at the init message
 * and lose the mutexes at disposal. */
#include "clump.h"
#include "road_offsets.h"
#include "tests/controls/vi/roadmutexes.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);

static int32_t InitData(DataSpace *ds) {
    MakeOrFreeMutexes(ds, 1);
    QB_DCO_START_TRANSFER(ds, double, level);
    QB_DCO_START_TRANSFER(ds, double, reading);
    QB_DCO_START_TRANSFER(ds, uint8_t, on);
    return 0;
}

static void DisposeData(DataSpace *ds) { MakeOrFreeMutexes(ds, 0); }

static void WriteReading(DataSpace *ds, double value) {
    WriteDCOTransferData(ds, QBVI_reading_dco, QB_DCO_REC(ds, reading), QB_DCO_OPERAND(ds, reading), &value,
                         QBVI_reading_length, 1, QB_DCO_TO_DISPLAY);
}

static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    if (QB_FIELD(int32_t, ds, QBVI_mode) == 0) {
        ReadDCOTransferData(ds, QBVI_level_dco, QB_DCO_REC(ds, level), QB_DCO_OPERAND(ds, level),
                            &QB_FIELD(double, ds, QBVI_seen), QBVI_level_length, 1, QB_DCO_TO_DISPLAY);
        double seen = QB_FIELD(double, ds, QBVI_seen);
        uint8_t passed = seen > 100;
        WriteReading(ds, 2 * seen);
        WriteDCOTransferData(ds, QBVI_on_dco, QB_DCO_REC(ds, on), QB_DCO_OPERAND(ds, on), &passed, QBVI_on_length, 1,
                             QB_DCO_TO_DISPLAY);
    } else {
        int32_t n = QB_FIELD(int32_t, ds, QBVI_count);
        for (int32_t i = 1; i <= n; i++) WriteReading(ds, (double)i);
    }
    return Finish(qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
