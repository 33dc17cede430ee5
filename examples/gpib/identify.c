/* Code of Identify.vi (identify.qbvi), made into a code block by the
 * clump-code tool. The code entry takes board 0 for itself (a wait for it
 * returns to the engine, which queues the clump again at Owned), writes the
 * query to the instrument at address 5 and reads its answer, both
 * synchronously, shows the answer in the string indicator and releases the
 * board. The indicator's transfer record gets its mutex at the init message
 * and loses it at disposal; the code copies the indicator's string between
 * the slots of its area when the engine asks. */
#include "clump.h"
#include "gpibclump.h"
#include "identify_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);

typedef int32_t (*DCOCopyProc)(DataSpace *ds, int32_t dco, void *from, void *to);

/* Run-time routines this code calls beyond those of clump.h. */
int32_t DBPrintf(const char *fmt, ...);
UHandle DSNewHandle(int32_t size);
int32_t DSSetHandleSize(UHandle h, int32_t size);
void MoveBlock(const void *src, void *dst, int32_t count);

#define BOARD 0
#define ADDRESS 5
#define MODE_LF_EOI 2 /* a line feed behind the query, EOI with it */
#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define CALL(ds) ((GPIBCallRec *)((char *)(ds) + QBVI_call))
#define FIELD(ds, type, f) QB_FIELD(type, (char *)(ds) + QBVI_call, QB_GPIBCALL_##f)

static int32_t InitData(DataSpace *ds) { return InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, idn), 1); }

/* The copy of a front-panel value that the engine asks of the code for
 * values with handles (the indicator's string, from one 4-byte slot of its
 * area to another, as a refresh moves it). Returns 0, or 2 when memory is
 * full. */
static int32_t CopyDCO(DataSpace *ds, int32_t dco, void *from, void *to) {
    (void)ds;
    if (dco != QBVI_idn_dco) return 0;
    UHandle src = (UHandle)(uintptr_t)*(uint32_t *)from;
    UHandle dst = (UHandle)(uintptr_t)*(uint32_t *)to;
    int32_t n = src ? *(int32_t *)*src : 0;
    if (!dst) {
        dst = DSNewHandle(4 + n);
        if (!dst) return 2;
        *(uint32_t *)to = (uint32_t)(uintptr_t)dst;
    } else if (DSSetHandleSize(dst, 4 + n)) {
        return 2;
    }
    *(int32_t *)*dst = n;
    if (n) MoveBlock(*src + 4, *dst + 4, n);
    return 0;
}
static void DisposeData(DataSpace *ds) { InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, idn), 0); }

static LStrHandle Str(DataSpace *ds, int32_t offset) { return (LStrHandle)(uintptr_t)QB_FIELD(uint32_t, ds, offset); }

static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

/* Keeps one call's result, status word and error code. */
static void Keep(DataSpace *ds, int32_t result, int32_t *r, int32_t *status, int32_t *err) {
    *r = result;
    *status = (uint16_t)FIELD(ds, int16_t, status);
    *err = FIELD(ds, int32_t, err);
}

/* The board is this clump's: the query goes out, the answer comes back and
 * shows, then the board is released (a release that sends the clump home
 * returns to the engine, which goes on at Finish). */
QBCodeAddr Owned(QE *qe) {
    DataSpace *ds = qbDS;
    FIELD(ds, int32_t, phase) = QB_GPIB_PHASE_SYNC;
    Keep(ds, TradGPIBWrite(BOARD, ADDRESS, Str(ds, QBVI_query), -1, MODE_LF_EOI, 0, CALL(ds)), &I32(writeResult),
         &I32(writeStatus), &I32(writeErr));
    if (!I32(writeResult) && !(I32(writeStatus) & QB_GPIB_STA_ERR)) {
        FIELD(ds, int32_t, phase) = QB_GPIB_PHASE_SYNC;
        Keep(ds, TradGPIBRead(BOARD, ADDRESS, Str(ds, QBVI_answer), -1, 0, 200, 0, CALL(ds)), &I32(readResult),
             &I32(readStatus), &I32(readErr));
    }
    LStrHandle answer = Str(ds, QBVI_answer);
    if (I32(writeResult) || I32(readResult) || ((I32(writeStatus) | I32(readStatus)) & QB_GPIB_STA_ERR) || !answer) {
        DBPrintf("Identify.vi: GPIB write %ld (status 0x%lx, error %ld), read %ld (status 0x%lx, error %ld)",
                 I32(writeResult), I32(writeStatus), I32(writeErr), I32(readResult), I32(readStatus), I32(readErr));
    } else {
        int32_t *cnt = (int32_t *)*answer;
        if (*cnt > 0 && ((char *)*answer)[4 + *cnt - 1] == '\n') (*cnt)--;
        WriteDCOTransferData(ds, QBVI_idn_dco, QB_DCO_REC(ds, idn), QB_DCO_OPERAND(ds, idn),
                             &QB_FIELD(uint32_t, ds, QBVI_answer), QBVI_idn_length, 0, QB_DCO_TO_DISPLAY);
        DBPrintf("Identify.vi: %H", answer);
    }
    int32_t access = 0;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Finish;
    GPIBUnitAccess(BOARD, &access, qe, QB_UNIT_RELEASE);
    if (access == QB_UNIT_SENT_HOME) return 0;
    return Finish(qe);
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    int32_t access = 0;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Owned;
    GPIBUnitAccess(BOARD, &access, qe, QB_UNIT_ACQUIRE);
    if (access == QB_UNIT_QUEUED) return 0;
    return Owned(qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(DCOCopyProc, ds, QB_DS_PROCS_dcoCopy) = &CopyDCO;
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
