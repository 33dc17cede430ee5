/* Code of Serve.vi (serve.qbvi), made into a code block by the clump-code
 * tool. One clump, the code entry: each TCP step stores the clump's element
 * in word 0 of its wait record and the continuation as the resume address
 * before calling the cover. A cover that answers 55 leaves the clump
 * waiting (it returns 0 and writes nothing more: the completion may already
 * run it elsewhere); any other answer goes on at once. */
#include "clumpinit.h"
#include "rtclump.h"
#include "serve_offsets.h"

_Static_assert(QBVI_acceptWait % 8 == 0 && QBVI_openWait % 8 == 0 && QBVI_ioWait % 8 == 0,
               "wait records hold pointers");

#define PENDING 55
#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)

static TCPWaitRec *Wait(DataSpace *ds, int32_t offset) { return (TCPWaitRec *)((char *)ds + offset); }

/* A record made ready for one operation of the clump qe, which goes on at
 * next when it ends. */
static TCPWaitRec *Arm(DataSpace *ds, int32_t offset, QE *qe, QBCodeAddr next) {
    TCPWaitRec *wr = Wait(ds, offset);
    for (int32_t i = 0; i < QB_TCPWAIT_SIZE; i += 8) QB_FIELD(uint64_t, wr, i) = 0;
    QB_FIELD(QE *, wr, QB_TCPWAIT_qe) = qe;
    QB_FIELD(int32_t, wr, QB_TCPWAIT_err) = -1;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = next;
    return wr;
}

static int32_t WaitErr(DataSpace *ds, int32_t offset) { return QB_FIELD(int32_t, Wait(ds, offset), QB_TCPWAIT_err); }

/* The string handle of a 4-byte slot. */
static LStrHandle Str(DataSpace *ds, int32_t offset) { return (LStrHandle)(uintptr_t)QB_FIELD(uint32_t, ds, offset); }

static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

static QBCodeAddr Wrote(QE *qe) {
    DataSpace *ds = qbDS;
    if (I32(writeErr) == PENDING) I32(writeErr) = WaitErr(ds, QBVI_ioWait);
    I32(closeErr) = TCPCloseConCover(QB_FIELD(uint32_t, ds, QBVI_server));
    return Finish(qe);
}

static QBCodeAddr Read(QE *qe) {
    DataSpace *ds = qbDS;
    TCPWaitRec *wr = Wait(ds, QBVI_ioWait);
    if (I32(readResult) == PENDING) I32(readErr) = WaitErr(ds, QBVI_ioWait);
    /* A string the cover had to make goes into the slot. */
    QB_FIELD(uint32_t, ds, QBVI_message) = (uint32_t)(uintptr_t)QB_FIELD(void *, wr, QB_TCPWAIT_io);
    if (I32(readErr)) return Finish(qe);
    wr = Arm(ds, QBVI_ioWait, qe, (QBCodeAddr)&Wrote);
    QB_FIELD(int32_t *, wr, QB_TCPWAIT_io) = &I32(count);
    I32(writeErr) = PENDING;
    int32_t err = TCPWriteCover(QB_FIELD(uint32_t, ds, QBVI_server), Str(ds, QBVI_message), -1, wr, 1);
    if (err == PENDING) return 0;
    I32(writeErr) = err;
    return Wrote(qe);
}

static QBCodeAddr Opened(QE *qe) {
    DataSpace *ds = qbDS;
    if (I32(openResult) == PENDING) {
        I32(openErr) = WaitErr(ds, QBVI_openWait);
        TCPFinishWait(Wait(ds, QBVI_openWait));
    }
    if (I32(openErr)) return Finish(qe);
    TCPWaitRec *wr = Arm(ds, QBVI_ioWait, qe, (QBCodeAddr)&Read);
    QB_FIELD(void *, wr, QB_TCPWAIT_io) = Str(ds, QBVI_message);
    I32(readResult) = PENDING;
    int32_t err = TCPReadCover(QB_FIELD(uint32_t, ds, QBVI_server), 4, -1, wr, 0);
    if (err == PENDING) return 0;
    I32(readResult) = I32(readErr) = err;
    return Read(qe);
}

static QBCodeAddr Accepted(QE *qe) {
    DataSpace *ds = qbDS;
    if (I32(waitResult) == PENDING) {
        I32(waitErr) = WaitErr(ds, QBVI_acceptWait);
        TCPFinishWait(Wait(ds, QBVI_acceptWait));
    }
    if (I32(waitErr)) return Finish(qe);
    /* No address: this host. */
    TCPWaitRec *wr = Arm(ds, QBVI_openWait, qe, (QBCodeAddr)&Opened);
    I32(openResult) = PENDING;
    int32_t err = TCPOpenConCover(wr, -1, &QB_FIELD(int16_t, ds, QBVI_localPort), &QB_FIELD(int16_t, ds, QBVI_port),
                                  &QB_FIELD(uint32_t, ds, QBVI_client), (LStrHandle)0);
    if (err == PENDING) return 0;
    I32(openResult) = I32(openErr) = err;
    return Opened(qe);
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    I32(listenErr) = TCPCreateListenCover(&QB_FIELD(int16_t, ds, QBVI_port), &QB_FIELD(uint32_t, ds, QBVI_listener));
    if (I32(listenErr)) return Finish(qe);
    TCPWaitRec *wr = Arm(ds, QBVI_acceptWait, qe, (QBCodeAddr)&Accepted);
    QB_FIELD(uint32_t, wr, QB_TCPWAIT_listener) = QB_FIELD(uint32_t, ds, QBVI_listener);
    QB_FIELD(uint32_t *, wr, QB_TCPWAIT_io) = &QB_FIELD(uint32_t, ds, QBVI_server);
    QB_FIELD(int16_t *, wr, QB_TCPWAIT_remotePort) = &QB_FIELD(int16_t, ds, QBVI_peerPort);
    QB_FIELD(LStrHandle, wr, QB_TCPWAIT_remoteAddress) = Str(ds, QBVI_peerAddr);
    I32(waitResult) = PENDING;
    int32_t err = TCPWaitListenCover(wr);
    if (err == PENDING) {
        /* Nothing touches the record now; the peer connects only once it
         * sees this flag. */
        QBStoreRelaxed(I32(armed), 1);
        return 0;
    }
    I32(waitResult) = I32(waitErr) = err;
    return Accepted(qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
