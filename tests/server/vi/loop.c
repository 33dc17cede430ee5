/* Code of Loop.vi (loop.qbvi): each pass reads the control Number and
 * writes twice its value to the indicator Twice, then reads Stop: a value
 * other than 0 ends the run; else the pass waits "period" milliseconds on
 * the VI's occurrence (a negative period: until the run is aborted) and the
 * next pass follows. The fields count the runs, how each ended and the
 * passes of the last. */
#include "clump.h"
#include "loop_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);
typedef int32_t (*SetAllDfltProc)(DataSpace *ds, int32_t mode);

/* A run-time routine beyond those clump.h declares: copies a string's
 * handle into a handle slot. */
int32_t CopyString(void *src, void *dstSlot);

#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define U32(name) QB_FIELD(uint32_t, ds, QBVI_##name)

static int32_t InitData(DataSpace *ds) {
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, number), 1);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, twice), 1);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, stop), 1);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, text), 1);
    QB_DCO_START_TRANSFER(ds, int32_t, number);
    QB_DCO_START_TRANSFER(ds, int32_t, twice);
    QB_DCO_START_TRANSFER(ds, int32_t, stop);
    U32(occ) = AllocOccur();
    U32(handler) = U32(occ) ? AllocOccurHdlr(U32(occ), 0, 0) : 0;
    return 0;
}

static void DisposeData(DataSpace *ds) {
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, number), 0);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, twice), 0);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, stop), 0);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, text), 0);
    if (U32(handler)) DeallocOccurHdlr(U32(handler));
    if (U32(occ)) DeallocOccur(U32(occ));
    U32(handler) = 0;
    U32(occ) = 0;
}

/* Mode 0 puts each item's default (its slot 1) in its operand (slot 0);
 * mode 1 makes the operands the defaults. */
static int32_t SetAllDefaults(DataSpace *ds, int32_t mode) {
    static const int32_t kNumbers[] = {QBVI_number_value, QBVI_twice_value, QBVI_stop_value};
    for (int32_t i = 0; i < 3; i++) {
        int32_t *operand = &QB_FIELD(int32_t, ds, kNumbers[i]), *fallback = operand + 1;
        if (mode == 0)
            *operand = *fallback;
        else
            *fallback = *operand;
    }
    char *operand = (char *)ds + QBVI_text_value, *fallback = operand + QBVI_text_length;
    void *from = (void *)(uintptr_t)*(uint32_t *)(mode == 0 ? fallback : operand);
    return CopyString(from, mode == 0 ? operand : fallback) ? 2 : 0;
}

static int32_t ReadI32(DataSpace *ds, int32_t dco, DCOTransferRec *rec, void *operand) {
    int32_t value = 0;
    ReadDCOTransferData(ds, dco, rec, operand, &value, 4, 1, QB_DCO_UNCONDITIONAL);
    return value;
}

static void Count(DataSpace *ds, int32_t offset) {
    QBStoreRelaxed(QB_FIELD(int32_t, ds, offset), QB_FIELD(int32_t, ds, offset) + 1);
}

QBCodeAddr Pass(QE *qe) {
    DataSpace *ds = qbDS;
    if (QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag)) ||
        QBLoadRelaxed(QB_FIELD(int16_t, ds, QB_DS_ownQE + QB_QE_abortFlag))) {
        CancelOnOccur(U32(handler));
        Count(ds, QBVI_aborted);
        QBLeaveOwnEntry(ds, qe);
        return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
    }
    int32_t number = ReadI32(ds, QBVI_number_dco, QB_DCO_REC(ds, number), QB_DCO_OPERAND(ds, number));
    int32_t twice = (int32_t)(2u * (uint32_t)number);
    WriteDCOTransferData(ds, QBVI_twice_dco, QB_DCO_REC(ds, twice), QB_DCO_OPERAND(ds, twice), &twice, 4, 1,
                         QB_DCO_TO_DISPLAY);
    Count(ds, QBVI_passes);
    if (ReadI32(ds, QBVI_stop_dco, QB_DCO_REC(ds, stop), QB_DCO_OPERAND(ds, stop)) != 0) {
        Count(ds, QBVI_ended);
        QBLeaveOwnEntry(ds, qe);
        return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
    }
    return QBWaitOnOccurrence(qe, U32(occ), U32(handler), I32(period), (QBCodeAddr)&Pass);
}

QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    QBStoreRelaxed(I32(passes), 0);
    Count(ds, QBVI_runs);
    return Pass(qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(SetAllDfltProc, ds, QB_DS_PROCS_setAllDflt) = &SetAllDefaults;
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
