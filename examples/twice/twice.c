/* Code of Twice.vi (twice.qbvi). While the VI runs, every 100 ms, it reads
 * the control Number and writes twice its value to the indicator Twice,
 * printing a debug line when the number changes; it runs until it is
 * aborted, as closing its window does. */
#include "clump.h"
#include "twice_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);

/* A run-time routine beyond those clump.h declares. */
int32_t DBPrintf(const char *fmt, ...);

/* The init message: the transfer records of the panel's items get their
 * mutexes and first values, the pause its occurrence and handler. */
static int32_t InitData(DataSpace *ds) {
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, number), 1);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, twice), 1);
    QB_DCO_START_TRANSFER(ds, int32_t, number);
    QB_DCO_START_TRANSFER(ds, int32_t, twice);
    uint32_t occ = AllocOccur();
    QB_FIELD(uint32_t, ds, QBVI_occ) = occ;
    QB_FIELD(uint32_t, ds, QBVI_handler) = occ ? AllocOccurHdlr(occ, 0, 0) : 0;
    return 0;
}

/* Disposal undoes the init message, the handler before its occurrence. */
static void DisposeData(DataSpace *ds) {
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, number), 0);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, twice), 0);
    if (QB_FIELD(uint32_t, ds, QBVI_handler)) DeallocOccurHdlr(QB_FIELD(uint32_t, ds, QBVI_handler));
    if (QB_FIELD(uint32_t, ds, QBVI_occ)) DeallocOccur(QB_FIELD(uint32_t, ds, QBVI_occ));
    QB_FIELD(uint32_t, ds, QBVI_handler) = 0;
    QB_FIELD(uint32_t, ds, QBVI_occ) = 0;
}

/* The control's value as the panel last gave it. */
static int32_t ReadNumber(DataSpace *ds) {
    int32_t number = 0;
    ReadDCOTransferData(ds, QBVI_number_dco, QB_DCO_REC(ds, number), QB_DCO_OPERAND(ds, number), &number,
                        QBVI_number_length, 1, QB_DCO_UNCONDITIONAL);
    return number;
}

/* Writes twice the number to the indicator (wrapping around as 32-bit
 * integers do) and says so. */
static void Show(DataSpace *ds, int32_t number) {
    int32_t twice = (int32_t)(2u * (uint32_t)number);
    WriteDCOTransferData(ds, QBVI_twice_dco, QB_DCO_REC(ds, twice), QB_DCO_OPERAND(ds, twice), &twice,
                         QBVI_twice_length, 1, QB_DCO_TO_DISPLAY);
    QB_FIELD(int32_t, ds, QBVI_seen) = number;
    DBPrintf("Twice.vi: twice %ld is %ld", number, twice);
}

/* Waits 100 ms off the run queues, then goes on at resume. */
static QBCodeAddr Pause(QE *qe, DataSpace *ds, QBCodeAddr resume) {
    return QBWaitOnOccurrence(qe, QB_FIELD(uint32_t, ds, QBVI_occ), QB_FIELD(uint32_t, ds, QBVI_handler), 100,
                              resume);
}

/* One pass of the loop; an abort ends the run here instead. */
QBCodeAddr Pass(QE *qe) {
    DataSpace *ds = qbDS;
    if (QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag)) ||
        QBLoadRelaxed(QB_FIELD(int16_t, ds, QB_DS_ownQE + QB_QE_abortFlag))) {
        CancelOnOccur(QB_FIELD(uint32_t, ds, QBVI_handler));
        DBPrintf("Twice.vi: stopped");
        QBLeaveOwnEntry(ds, qe);
        return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
    }
    int32_t number = ReadNumber(ds);
    if (number != QB_FIELD(int32_t, ds, QBVI_seen)) Show(ds, number);
    return Pause(qe, ds, (QBCodeAddr)&Pass);
}

/* The code entry, where each run starts. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    Show(ds, ReadNumber(ds));
    return Pause(qe, ds, (QBCodeAddr)&Pass);
}

/* Called when the code is loaded: installs the data space's procedures. */
void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
