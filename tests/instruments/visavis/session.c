/* Code of VisaSession.vi (session.qbvi), made into a code block by the
 * clump-code tool. The run opens both sessions, then for each in turn takes
 * it through VisaAccess (a wait returns to the engine, which queues the
 * clump again at Owned), writes the query and reads the answer, each
 * started asynchronously and polled by yielding until done, and lets it go
 * (a release that sends the clump home returns to the engine once more, to
 * go on at Released). */
#include "clumpinit.h"
#include "gpibclump.h"
#include "visaclump.h"
#include "session_offsets.h"

#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define U32(name) QB_FIELD(uint32_t, ds, QBVI_##name)
#define CALL(ds) ((GPIBCallRec *)((char *)(ds) + QBVI_call))
#define FIELD(ds, f) QB_FIELD(int32_t, (char *)(ds) + QBVI_call, QB_GPIBCALL_##f)

static LStrHandle Str(DataSpace *ds, int32_t offset) { return (LStrHandle)(uintptr_t)QB_FIELD(uint32_t, ds, offset); }

/* A field's descriptor in the type map. */
static const uint8_t *TD(DataSpace *ds, int32_t offset) {
    UHandle map = QB_FIELD(UHandle, ds, QB_DS_typeMap);
    return *map + offset;
}

static uint32_t Refnum(DataSpace *ds) { return I32(step) == 0 ? U32(gpib) : U32(socket); }
static LStrHandle Answer(DataSpace *ds) { return Str(ds, I32(step) == 0 ? QBVI_gpibAnswer : QBVI_socketAnswer); }

static int Aborting(QE *qe) {
    return QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag)) ||
           QBLoadRelaxed(QB_FIELD(int16_t, qbDS, QB_DS_ownQE + QB_QE_abortFlag));
}

static void Check(DataSpace *ds, int32_t result) {
    if (result || FIELD(ds, err) < 0) I32(failures)++;
}

static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    QBStoreRelaxed(I32(ended), 1);
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

QBCodeAddr Acquire(QE *qe);

QBCodeAddr Released(QE *qe) {
    DataSpace *ds = qbDS;
    I32(step)++;
    if (Aborting(qe) || I32(step) >= 2) return Finish(qe);
    return Acquire(qe);
}

static QBCodeAddr Release(QE *qe) {
    DataSpace *ds = qbDS;
    int32_t access = 0;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Released;
    if (VisaAccess(Refnum(ds), &access, qe, QB_UNIT_RELEASE)) I32(failures)++;
    if (access == QB_UNIT_SENT_HOME) return 0;
    return Released(qe);
}

QBCodeAddr Read(QE *qe) {
    DataSpace *ds = qbDS;
    Check(ds, VisaRead(Refnum(ds), Answer(ds), 200, &U32(count), CALL(ds)));
    if (FIELD(ds, notDone)) {
        I32(polls)++;
        FIELD(ds, phase) = Aborting(qe) ? QB_GPIB_PHASE_ABORT : QB_GPIB_PHASE_POLL;
        return (QBCodeAddr)&Read;
    }
    return Release(qe);
}

QBCodeAddr Write(QE *qe) {
    DataSpace *ds = qbDS;
    Check(ds, VisaWrite(Refnum(ds), Str(ds, QBVI_query), &U32(count), CALL(ds)));
    if (FIELD(ds, notDone)) {
        I32(polls)++;
        FIELD(ds, phase) = Aborting(qe) ? QB_GPIB_PHASE_ABORT : QB_GPIB_PHASE_POLL;
        return (QBCodeAddr)&Write;
    }
    FIELD(ds, phase) = QB_GPIB_PHASE_ASYNC;
    return Read(qe);
}

QBCodeAddr Owned(QE *qe) {
    DataSpace *ds = qbDS;
    if (Aborting(qe)) return Release(qe);
    FIELD(ds, phase) = QB_GPIB_PHASE_ASYNC;
    return Write(qe);
}

/* A clump queued for the session touches nothing more: the release that
 * hands it the session may run it at once on another thread. */
QBCodeAddr Acquire(QE *qe) {
    DataSpace *ds = qbDS;
    int32_t access = 0;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Owned;
    int32_t result = VisaAccess(Refnum(ds), &access, qe, QB_UNIT_ACQUIRE);
    if (access == QB_UNIT_QUEUED) return 0;
    if (result) I32(failures)++;
    return Owned(qe);
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    I32(step) = 0;
    I32(gpibOpen) = VisaOpen(Str(ds, QBVI_gpibName), 0, 2000, TD(ds, QBVI_gpib_td), &U32(gpib));
    I32(socketOpen) = VisaOpen(Str(ds, QBVI_socketName), 0, 2000, TD(ds, QBVI_socket_td), &U32(socket));
    if (I32(gpibOpen) || I32(socketOpen)) return Finish(qe);
    return Acquire(qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
