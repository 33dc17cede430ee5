/* Code of RemoteCount.vi (remotecount.qbvi), made into a code block by the
 * clump-code tool. Its run is a row of reference nodes as a compiled diagram
 * makes them, one request in flight at a time: open an application
 * reference to "localhost" at the field port; open the VI named by the
 * field viName there (Counter.vi); "Get Control Value" of the control
 * labelled as the field control says (Count); "Abort VI" and "Run VI" (not
 * waiting) of that VI; then close the VI reference and the application
 * reference. Each request's block is posted to the user-interface thread
 * and the clump waits, off the run queues, on the VI's occurrence until the
 * request is done; the next step then reads the block. While the other
 * program is not listening yet, the application open is tried again after
 * a pause for as long as the run lasts, and a line says once what it waits
 * for: the user starts the other program when that line shows. An
 * application open that fails otherwise, or a VI not open there yet, is
 * tried again for half a minute. At the end the value read goes to the
 * Count read indicator and a line reports it, or the first error; the lines
 * go to standard error whatever the preference "debugging" says. An abort
 * ends the run at its next step: the request in flight stops being
 * current, so that its late answer stores and fires nothing. */
#include "clump.h"
#include "rtclump.h"
#include "serverclump.h"
#include "remotecount_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);

/* Run-time routines this code calls beyond those of clump.h. */
int32_t PPrintf(uint8_t *buf, const char *fmt, ...);
void DumpToScreen(const char *text);

/* Prints one line of the VI's own on standard error: the format and its
 * arguments make at most 255 characters behind a length byte, which the
 * line's end follows. */
#define SAY(...)                                               \
    do {                                                       \
        char line_[257];                                       \
        line_[1 + PPrintf((uint8_t *)line_, __VA_ARGS__)] = 0; \
        DumpToScreen(line_ + 1);                               \
    } while (0)

#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define U32(name) QB_FIELD(uint32_t, ds, QBVI_##name)
#define BLOCK(ds) ((char *)(ds) + QBVI_block)
#define BLOCK_SIZE 96 /* the field block: twelve 8-byte words */
#define WORD(ds, type, record, f) QB_FIELD(type, BLOCK(ds), QB_##record##_##f)

/* The methods it invokes, the error of a VI not open over there and that of
 * a connection refused (nobody listening at the port yet). */
#define METHOD_RUN_VI 1003
#define METHOD_ABORT_VI 1004
#define METHOD_GET_CONTROL_VALUE 1010
#define ERR_VI_NOT_IN_MEMORY 1004
#define ERR_REFUSED 63
/* Tries of an open that fails otherwise and the pause between tries: half
 * a minute. */
#define OPEN_TRIES 300
#define RETRY_MS 100

_Static_assert(QB_GETVIREF_SIZE <= BLOCK_SIZE && QB_RELEASEVIREF_SIZE <= BLOCK_SIZE && QB_OBJMETH_SIZE <= BLOCK_SIZE &&
                   QB_GETAPPREF_SIZE <= BLOCK_SIZE && 2 * QB_ATTRENTRY_SIZE <= 48,
               "the block field holds every node's block, the entries field two entries");

enum Step { OPEN_APP, OPEN_VI, READ_COUNT, ABORT_RUN, RUN, CLOSE_VI, CLOSE_APP };

static int32_t InitData(DataSpace *ds) {
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, count), 1);
    QB_DCO_START_TRANSFER(ds, int32_t, count);
    U32(occ) = AllocOccur();
    U32(handler) = U32(occ) ? AllocOccurHdlr(U32(occ), 0, 0) : 0;
    return 0;
}

static void DisposeData(DataSpace *ds) {
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, count), 0);
    if (U32(handler)) DeallocOccurHdlr(U32(handler));
    if (U32(occ)) DeallocOccur(U32(occ));
    U32(handler) = 0;
    U32(occ) = 0;
}

static int Aborting(QE *qe) {
    return QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag)) ||
           QBLoadRelaxed(QB_FIELD(int16_t, qbDS, QB_DS_ownQE + QB_QE_abortFlag));
}

/* One method parameter: its mode (0 sent, 1 wanted back) and storage. */
static void Param(DataSpace *ds, int32_t i, int32_t mode, void *storage) {
    char *e = (char *)ds + QBVI_entries + i * QB_ATTRENTRY_SIZE;
    QB_FIELD(int32_t, e, QB_ATTRENTRY_mode) = mode;
    QB_FIELD(int32_t, e, QB_ATTRENTRY_id) = 0;
    QB_FIELD(void *, e, QB_ATTRENTRY_storage) = storage;
}

/* Fills the block of the step's request. Returns its request kind. */
static int32_t Fill(DataSpace *ds, int32_t step) {
    for (int32_t i = 0; i < BLOCK_SIZE; i++) BLOCK(ds)[i] = 0;
    switch (step) {
        case OPEN_APP:
            WORD(ds, uint32_t, GETAPPREF, machine) = U32(machine);
            WORD(ds, int32_t, GETAPPREF, port) = I32(port);
            return QB_POST_GETAPPREF;
        case OPEN_VI:
            WORD(ds, int32_t, GETVIREF, byName) = 1;
            WORD(ds, uint32_t, GETVIREF, nameOrPath) = U32(viName);
            WORD(ds, uint32_t, GETVIREF, appRef) = U32(appRef);
            return QB_POST_GETVIREF;
        case CLOSE_VI:
        case CLOSE_APP:
            WORD(ds, int32_t, RELEASEVIREF, isVI) = step == CLOSE_VI;
            WORD(ds, uint32_t, RELEASEVIREF, ref) = step == CLOSE_VI ? U32(viRef) : U32(appRef);
            return QB_POST_RELEASEVIREF;
        default: {
            int32_t selector = METHOD_RUN_VI, count = 2;
            Param(ds, 0, 1, 0); /* the methods' return slot: none */
            if (step == READ_COUNT) {
                selector = METHOD_GET_CONTROL_VALUE;
                Param(ds, 0, 1, &U32(value));
                Param(ds, 1, 0, &U32(control));
            } else if (step == ABORT_RUN) {
                selector = METHOD_ABORT_VI;
                count = 1;
            } else {
                Param(ds, 1, 0, &QB_FIELD(uint8_t, ds, QBVI_noWait));
            }
            WORD(ds, int32_t, OBJMETH, isVI) = 1;
            WORD(ds, uint32_t, OBJMETH, ref) = U32(viRef);
            WORD(ds, int32_t, OBJMETH, selector) = selector;
            WORD(ds, int32_t, OBJMETH, count) = count;
            WORD(ds, void *, OBJMETH, vector) = (char *)ds + QBVI_entries;
            return QB_POST_OBJMETH;
        }
    }
}

/* The error a step's request left in its block. */
static int32_t ErrOf(DataSpace *ds, int32_t step) {
    switch (step) {
        case OPEN_APP: return WORD(ds, int32_t, GETAPPREF, err);
        case OPEN_VI: return WORD(ds, int32_t, GETVIREF, err);
        case CLOSE_VI:
        case CLOSE_APP: return WORD(ds, int32_t, RELEASEVIREF, err);
        default: return WORD(ds, int32_t, OBJMETH, err);
    }
}

/* The flattened value of an i32: four bytes, high byte first. */
static int32_t FlatI32(uint32_t slot, int32_t *out) {
    UHandle h = (UHandle)(uintptr_t)slot;
    if (!h || *(int32_t *)*h != 4) return 0;
    const uint8_t *b = (const uint8_t *)*h + 4;
    *out = (int32_t)((uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3]);
    return 1;
}

static QBCodeAddr End(DataSpace *ds, QE *qe) {
    if (I32(err)) {
        SAY("RemoteCount.vi: error %ld", I32(err));
    } else {
        int32_t count = I32(read);
        WriteDCOTransferData(ds, QBVI_count_dco, QB_DCO_REC(ds, count), QB_DCO_OPERAND(ds, count), &count,
                             (int32_t)sizeof count, 1, QB_DCO_TO_DISPLAY);
        SAY("RemoteCount.vi: Count reads %ld", count);
    }
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

/* The run aborted: the request in flight, if any, stops being current and
 * the run ends without a value. */
static QBCodeAddr Aborted(DataSpace *ds, QE *qe) {
    CancelOnOccur(U32(handler));
    QBStoreRelaxed(I32(current), I32(current) + 1);
    SAY("RemoteCount.vi: aborted");
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

QBCodeAddr Answered(QE *qe);

/* Posts the request of the current step and waits for it. */
static QBCodeAddr Post(DataSpace *ds, QE *qe) {
    QBStoreRelaxed(I32(current), I32(current) + 1);
    const int32_t kind = Fill(ds, I32(step));
    PostedEvtHandle h = NewPostedEvtHandle(BLOCK(ds), kind, U32(occ), &I32(current), I32(current), ds);
    if (!h) {
        I32(err) = 2;
        return End(ds, qe);
    }
    WORD(ds, uint32_t, REFNODEHEAD, handle) = (uint32_t)(uintptr_t)h;
    WORD(ds, uint32_t, REFNODEHEAD, pending) = 0;
    /* The wait is armed before the request goes, so that a request served
     * at once is not missed. */
    if (BindOccurHdlr(U32(handler), U32(occ), &QBResumeWaiting, qe) != 0) {
        I32(err) = 1;
        return End(ds, qe);
    }
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Answered;
    __atomic_store_n(&QB_FIELD(int16_t, qe, QB_QE_waitState), (int16_t)QB_WAIT_WAITING, __ATOMIC_RELEASE);
    if (OnOccurrence(U32(handler), 1) != 0) QBResumeWaiting(qe);
    PostUserEvent(QB_SERVER_WINDOW, QB_UEVT_POSTED_REQUEST, (intptr_t)h, 0, 0, 0, 0, 0, 0);
    return 0;
}

/* After a pause, the open is tried again. */
QBCodeAddr Retry(QE *qe) {
    DataSpace *ds = qbDS;
    if (Aborting(qe)) return Aborted(ds, qe);
    return Post(ds, qe);
}

/* Tries the step's open again after a pause. */
static QBCodeAddr RetryLater(DataSpace *ds, QE *qe) {
    QBStoreRelaxed(I32(current), I32(current) + 1);
    return QBWaitOnOccurrence(qe, U32(occ), U32(handler), RETRY_MS, (QBCodeAddr)&Retry);
}

/* The step's request is done: the next one goes, or the run ends. */
QBCodeAddr Answered(QE *qe) {
    DataSpace *ds = qbDS;
    if (Aborting(qe)) return Aborted(ds, qe);
    const int32_t step = I32(step), err = ErrOf(ds, step);
    /* Nobody listening at the port yet: the other program is waited for,
     * and the wait said once. */
    if (step == OPEN_APP && err == ERR_REFUSED) {
        if (!I32(waiting))
            SAY("RemoteCount.vi: waiting for the VI server at %H port %ld",
                (void *)(uintptr_t)U32(machine), I32(port));
        I32(waiting) = 1;
        return RetryLater(ds, qe);
    }
    const int retry = (step == OPEN_APP || (step == OPEN_VI && err == ERR_VI_NOT_IN_MEMORY)) && err;
    if (retry && --I32(tries) > 0) return RetryLater(ds, qe);
    /* The VI's run may have ended by itself: its abort's error is no error. */
    if (err && !I32(err) && step != ABORT_RUN) I32(err) = err;
    switch (step) {
        case OPEN_APP:
            if (err) return End(ds, qe);
            U32(appRef) = WORD(ds, uint32_t, GETAPPREF, appRef);
            I32(tries) = OPEN_TRIES;
            break;
        case OPEN_VI:
            if (err) {
                I32(step) = CLOSE_APP;
                return Post(ds, qe);
            }
            U32(viRef) = WORD(ds, uint32_t, GETVIREF, viRef);
            break;
        case READ_COUNT:
            if (!err && !FlatI32(U32(value), &I32(read)) && !I32(err)) I32(err) = 1;
            break;
        case CLOSE_APP:
            return End(ds, qe);
        default:
            break;
    }
    I32(step) = step + 1;
    return Post(ds, qe);
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    I32(step) = OPEN_APP;
    I32(tries) = OPEN_TRIES;
    I32(waiting) = 0;
    I32(err) = 0;
    I32(read) = 0;
    U32(appRef) = 0;
    U32(viRef) = 0;
    return Post(ds, qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
