/* Code of Echo.vi (echo.qbvi), made into a code block by the clump-code
 * tool. The code entry runs the datalog part through the file routines'
 * slots, with descriptors from the data space's type map, then the TCP part
 * as a sequence of steps on one wait record: each step stores the clump's
 * element in word 0 and Resumed as the resume address before calling its
 * cover; a cover that answers 55 leaves the clump waiting for the
 * completion to queue it again, any other answer goes on at once. */
#include "clumpinit.h"
#include "rtclump.h"
#include "echo_offsets.h"

_Static_assert(QBVI_wait % 8 == 0, "the wait record holds pointers");

#define PENDING 55
#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define U32(name) QB_FIELD(uint32_t, ds, QBVI_##name)
#define I16(name) QB_FIELD(int16_t, ds, QBVI_##name)

enum { kListen, kOpen, kAccept, kSend, kReceive, kSendBack, kReceiveEcho, kClose, kDone };

static TCPWaitRec *Wait(DataSpace *ds) { return (TCPWaitRec *)((char *)ds + QBVI_wait); }

/* The string handle of a 4-byte slot. */
static LStrHandle Str(DataSpace *ds, int32_t offset) { return (LStrHandle)(uintptr_t)QB_FIELD(uint32_t, ds, offset); }

/* A field's descriptor in the type map. */
static const uint8_t *TD(DataSpace *ds, int32_t offset) {
    UHandle map = QB_FIELD(UHandle, ds, QB_DS_typeMap);
    return *map + offset;
}

static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

/* Three records out, back to the first, three records in; 0 or the first
 * error, its step in logStep. */
static int32_t DatalogPart(DataSpace *ds) {
    UHandle map = QB_FIELD(UHandle, ds, QB_DS_typeMap);
    int32_t err = RTFPNewFile((FPath)(uintptr_t)U32(logPath), 0, (LStrHandle)0, (const int16_t *)0, map, QBVI_log_td,
                              &U32(log), 1);
    if (err) return err;
    for (int32_t i = 1; i <= 3; i++) {
        I32(logStep) = i;
        I32(record) = 10 * i;
        err = FPWrite(U32(log), TD(ds, QBVI_log_td), 2, 0, TD(ds, QBVI_record_td), &I32(record), &I32(mark), 0);
        if (err) return err;
    }
    I32(logStep) = 4;
    if ((err = FPSeek(U32(log), map, QBVI_log_td, 0, 0, &I32(mark)))) return err;
    I32(sum) = 0;
    for (int32_t i = 5; i <= 7; i++) {
        I32(logStep) = i;
        err = FPRead(U32(log), TD(ds, QBVI_log_td), 2, 0, TD(ds, QBVI_record_td), 0, (const int32_t *)0, 0, &I32(mark),
                     &I32(got), (const uint8_t *)0, (const uint8_t *)0, 0);
        if (err) return err;
        I32(sum) += I32(got);
    }
    I32(logStep) = 8;
    err = RTFPClose(U32(log));
    if (!err) I32(logStep) = 0;
    return err;
}

static QBCodeAddr Run(QE *qe);

/* The end of the step: a failure ends the run with the step kept; a read
 * puts a string the cover had to make into its slot. */
static QBCodeAddr After(QE *qe, int32_t err) {
    DataSpace *ds = qbDS;
    TCPWaitRec *wr = Wait(ds);
    int32_t step = I32(step);
    if (step == kReceive) U32(inbox) = (uint32_t)(uintptr_t)QB_FIELD(void *, wr, QB_TCPWAIT_io);
    if (step == kReceiveEcho) U32(echo) = (uint32_t)(uintptr_t)QB_FIELD(void *, wr, QB_TCPWAIT_io);
    if (err) {
        I32(tcpErr) = err;
        return Finish(qe);
    }
    I32(step) = step + 1;
    return Run(qe);
}

/* Where a pending step comes back: its error is in the record. */
static QBCodeAddr Resumed(QE *qe) {
    DataSpace *ds = qbDS;
    TCPWaitRec *wr = Wait(ds);
    int32_t step = I32(step);
    if (step == kOpen || step == kAccept) TCPFinishWait(wr);
    return After(qe, QB_FIELD(int32_t, wr, QB_TCPWAIT_err));
}

static QBCodeAddr Run(QE *qe) {
    DataSpace *ds = qbDS;
    TCPWaitRec *wr = Wait(ds);
    for (int32_t i = 0; i < QB_TCPWAIT_SIZE; i += 8) QB_FIELD(uint64_t, wr, i) = 0;
    QB_FIELD(QE *, wr, QB_TCPWAIT_qe) = qe;
    QB_FIELD(int32_t, wr, QB_TCPWAIT_err) = -1;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Resumed;
    int32_t err = 0;
    switch (I32(step)) {
        case kListen:
            err = TCPCreateListenCover(&I16(port), &U32(listener));
            break;
        case kOpen: /* no address: this host */
            err = TCPOpenConCover(wr, -1, &I16(localPort), &I16(port), &U32(client), (LStrHandle)0);
            break;
        case kAccept:
            QB_FIELD(uint32_t, wr, QB_TCPWAIT_listener) = U32(listener);
            QB_FIELD(uint32_t *, wr, QB_TCPWAIT_io) = &U32(server);
            QB_FIELD(int16_t *, wr, QB_TCPWAIT_remotePort) = &I16(peerPort);
            err = TCPWaitListenCover(wr);
            break;
        case kSend:
            QB_FIELD(int32_t *, wr, QB_TCPWAIT_io) = &I32(count);
            err = TCPWriteCover(U32(client), Str(ds, QBVI_message), -1, wr, 1);
            break;
        case kReceive:
            QB_FIELD(void *, wr, QB_TCPWAIT_io) = Str(ds, QBVI_inbox);
            err = TCPReadCover(U32(server), 9, -1, wr, 0);
            break;
        case kSendBack:
            QB_FIELD(int32_t *, wr, QB_TCPWAIT_io) = &I32(count);
            err = TCPWriteCover(U32(server), Str(ds, QBVI_inbox), -1, wr, 0);
            break;
        case kReceiveEcho:
            QB_FIELD(void *, wr, QB_TCPWAIT_io) = Str(ds, QBVI_echo);
            err = TCPReadCover(U32(client), 9, -1, wr, 0);
            break;
        case kClose:
            err = TCPCloseConCover(U32(client));
            if (!err) err = TCPCloseConCover(U32(server));
            if (!err) err = TCPCloseConCover(U32(listener));
            break;
        default:
            I32(tcpErr) = 0;
            return Finish(qe);
    }
    if (err == PENDING) return 0;
    return After(qe, err);
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    I32(logErr) = DatalogPart(ds);
    if (I32(logErr)) return Finish(qe);
    I32(step) = kListen;
    return Run(qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
