/* Code of GPIBAddress.vi (address.qbvi), made into a code block by the
 * clump-code tool. The board and device come from the address string; the
 * board is acquired through GPIBUnitAccess (a wait for it returns to the
 * engine, which queues the clump again at Owned), the IEEE 488.2 calls and
 * the board command run synchronously, and the release goes on at Released
 * (at once, or once the engine has sent the clump home); the SRQ wait then
 * yields between polls until a request comes or the run is aborted. */
#include "clumpinit.h"
#include "gpibclump.h"
#include "address_offsets.h"

#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define I16(name) QB_FIELD(int16_t, ds, QBVI_##name)
#define CALL(ds) ((GPIBCallRec *)((char *)(ds) + QBVI_call))
#define FIELD(ds, type, f) QB_FIELD(type, (char *)(ds) + QBVI_call, QB_GPIBCALL_##f)

static LStrHandle Str(DataSpace *ds, int32_t offset) { return (LStrHandle)(uintptr_t)QB_FIELD(uint32_t, ds, offset); }

static int Aborting(QE *qe) {
    return QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag)) ||
           QBLoadRelaxed(QB_FIELD(int16_t, qbDS, QB_DS_ownQE + QB_QE_abortFlag));
}

static int32_t Status(DataSpace *ds) { return (uint16_t)FIELD(ds, int16_t, status); }

static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    QBStoreRelaxed(I32(finished), 1);
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

QBCodeAddr Wait(QE *qe) {
    DataSpace *ds = qbDS;
    int32_t result = GPIB4882WaitSRQ(I32(board), 0, CALL(ds));
    if (!result && FIELD(ds, int32_t, notDone)) {
        QBStoreRelaxed(I32(polls), I32(polls) + 1);
        FIELD(ds, int32_t, phase) = Aborting(qe) ? QB_GPIB_PHASE_ABORT : QB_GPIB_PHASE_POLL;
        return (QBCodeAddr)&Wait;
    }
    I32(srq) = FIELD(ds, int16_t, result);
    I32(waitStatus) = Status(ds);
    I32(waitErr) = FIELD(ds, int32_t, err);
    FIELD(ds, int16_t, address) = I16(device);
    if (!GPIB4882(I32(board), 0, QB_GPIB4882_READSTATUSBYTE, CALL(ds)))
        I32(statusByte) = FIELD(ds, int16_t, result);
    return Finish(qe);
}

QBCodeAddr Released(QE *qe) {
    DataSpace *ds = qbDS;
    FIELD(ds, int32_t, phase) = QB_GPIB_PHASE_ASYNC;
    return Wait(qe);
}

QBCodeAddr Owned(QE *qe) {
    DataSpace *ds = qbDS;
    int32_t board = I32(board);
    /* The query, with a line feed behind it; the answer, up to EOI. */
    FIELD(ds, int16_t, address) = I16(device);
    FIELD(ds, uint32_t, dataString) = QB_FIELD(uint32_t, ds, QBVI_query);
    FIELD(ds, int16_t, mode) = 1;
    I32(sendResult) = GPIB4882(board, 0, QB_GPIB4882_SEND, CALL(ds));
    I32(sendStatus) = Status(ds);
    FIELD(ds, uint32_t, dataString) = QB_FIELD(uint32_t, ds, QBVI_answer);
    FIELD(ds, int32_t, count) = 100;
    FIELD(ds, int16_t, mode) = 0x100;
    I32(receiveResult) = GPIB4882(board, 0, QB_GPIB4882_RECEIVE, CALL(ds));
    I32(receiveStatus) = Status(ds);
    I32(received) = FIELD(ds, int32_t, count);
    FIELD(ds, uint32_t, dataString) = 0;

    int32_t commandBoard = 0, value = 0, length = 0;
    int16_t commandAddress = -1;
    const uint8_t *bytes = 0;
    ParseMiscString(Str(ds, QBVI_command), &commandBoard, &I32(commandIndex), &commandAddress, &value, &bytes,
                    &length, &I32(commandErr));
    FIELD(ds, int32_t, count) = length;
    FIELD(ds, int32_t, value) = value;
    I32(miscResult) = TradGPIBMisc(commandBoard, I32(commandIndex), commandAddress, bytes, 0, 0, CALL(ds));
    I32(miscStatus) = Status(ds);

    int32_t access = 0;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Released;
    GPIBUnitAccess(board, &access, qe, QB_UNIT_RELEASE);
    if (access == QB_UNIT_SENT_HOME) return 0;
    return Released(qe);
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    ParseAddressString(Str(ds, QBVI_address), &I32(board), &I16(device), &I32(parseErr));
    I32(makeResult) = MakeAddress(I16(device) & 0xFF, 31, &I16(made));
    if (I32(parseErr) || I16(device) < 0) return Finish(qe);
    int32_t access = 0;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Owned;
    GPIBUnitAccess(I32(board), &access, qe, QB_UNIT_ACQUIRE);
    if (access == QB_UNIT_QUEUED) return 0;
    return Owned(qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
