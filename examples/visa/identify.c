/* Code of VisaIdentify.vi (identify.qbvi), made into a code block by the
 * clump-code tool. The code entry opens the VISA resource and takes its
 * session (a wait for it returns to the engine, which queues the clump
 * again at Owned); the query is written and the answer read, each started
 * asynchronously and polled by returning to the engine between calls; the
 * answer shows in the string indicator; then the session is let go (a
 * release that sends the clump home returns to the engine once more, to go
 * on at Released) and closed. The indicator's transfer record gets its
 * mutex at the init message and loses it at disposal; the code copies the
 * indicator's string between the slots of its area when the engine asks. */
#include "clump.h"
#include "gpibclump.h"
#include "visaclump.h"
#include "identify_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);

typedef int32_t (*DCOCopyProc)(DataSpace *ds, int32_t dco, void *from, void *to);

/* Run-time routines this code calls beyond those of clump.h. */
int32_t DBPrintf(const char *fmt, ...);
UHandle DSNewHandle(int32_t size);
int32_t DSSetHandleSize(UHandle h, int32_t size);
void MoveBlock(const void *src, void *dst, int32_t count);

#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define U32(name) QB_FIELD(uint32_t, ds, QBVI_##name)
#define CALL(ds) ((GPIBCallRec *)((char *)(ds) + QBVI_call))
#define FIELD(ds, f) QB_FIELD(int32_t, (char *)(ds) + QBVI_call, QB_GPIBCALL_##f)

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

/* A field's descriptor in the type map. */
static const uint8_t *TD(DataSpace *ds, int32_t offset) {
    UHandle map = QB_FIELD(UHandle, ds, QB_DS_typeMap);
    return *map + offset;
}

static int Aborting(QE *qe) {
    return QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag)) ||
           QBLoadRelaxed(QB_FIELD(int16_t, qbDS, QB_DS_ownQE + QB_QE_abortFlag));
}

static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

/* The session is let go: closed, and the run ends. */
QBCodeAddr Released(QE *qe) {
    DataSpace *ds = qbDS;
    VisaClose(U32(session));
    return Finish(qe);
}

static QBCodeAddr Release(QE *qe) {
    DataSpace *ds = qbDS;
    int32_t access = 0;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Released;
    VisaAccess(U32(session), &access, qe, QB_UNIT_RELEASE);
    if (access == QB_UNIT_SENT_HOME) return 0;
    return Released(qe);
}

/* Shows the answer, or says what failed. */
static QBCodeAddr Show(QE *qe) {
    DataSpace *ds = qbDS;
    LStrHandle answer = Str(ds, QBVI_answer);
    if (I32(writeResult) || I32(readResult) || I32(writeStatus) < 0 || I32(readStatus) < 0 || !answer) {
        DBPrintf("VisaIdentify.vi: VISA write %ld (status 0x%lx), read %ld (status 0x%lx)", I32(writeResult),
                 I32(writeStatus), I32(readResult), I32(readStatus));
    } else {
        int32_t *cnt = (int32_t *)*answer;
        if (*cnt > 0 && ((char *)*answer)[4 + *cnt - 1] == '\n') (*cnt)--;
        WriteDCOTransferData(ds, QBVI_idn_dco, QB_DCO_REC(ds, idn), QB_DCO_OPERAND(ds, idn),
                             &QB_FIELD(uint32_t, ds, QBVI_answer), QBVI_idn_length, 0, QB_DCO_TO_DISPLAY);
        DBPrintf("VisaIdentify.vi: %H", answer);
    }
    return Release(qe);
}

/* One call of the read: the first starts it, the later ones poll. */
QBCodeAddr Read(QE *qe) {
    DataSpace *ds = qbDS;
    I32(readResult) = VisaRead(U32(session), Str(ds, QBVI_answer), 200, &U32(count), CALL(ds));
    I32(readStatus) = FIELD(ds, err);
    if (FIELD(ds, notDone)) {
        FIELD(ds, phase) = Aborting(qe) ? QB_GPIB_PHASE_ABORT : QB_GPIB_PHASE_POLL;
        return (QBCodeAddr)&Read;
    }
    return Show(qe);
}

/* One call of the write, as the read. */
QBCodeAddr Write(QE *qe) {
    DataSpace *ds = qbDS;
    I32(writeResult) = VisaWrite(U32(session), Str(ds, QBVI_query), &U32(count), CALL(ds));
    I32(writeStatus) = FIELD(ds, err);
    if (FIELD(ds, notDone)) {
        FIELD(ds, phase) = Aborting(qe) ? QB_GPIB_PHASE_ABORT : QB_GPIB_PHASE_POLL;
        return (QBCodeAddr)&Write;
    }
    if (I32(writeResult) || I32(writeStatus) < 0 || Aborting(qe)) return Show(qe);
    FIELD(ds, phase) = QB_GPIB_PHASE_ASYNC;
    return Read(qe);
}

/* The session is this clump's. */
QBCodeAddr Owned(QE *qe) {
    DataSpace *ds = qbDS;
    FIELD(ds, phase) = QB_GPIB_PHASE_ASYNC;
    return Write(qe);
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    I32(openStatus) = VisaOpen(Str(ds, QBVI_resource), 0, 2000, TD(ds, QBVI_session_td), &U32(session));
    if (I32(openStatus) < 0 || !U32(session)) {
        DBPrintf("VisaIdentify.vi: VISA open 0x%lx", I32(openStatus));
        return Finish(qe);
    }
    int32_t access = 0;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Owned;
    VisaAccess(U32(session), &access, qe, QB_UNIT_ACQUIRE);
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
