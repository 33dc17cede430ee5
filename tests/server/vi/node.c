/* Code of Node.vi (node.qbvi): a reference node as compiled code makes it.
 * A run makes the posted-event handle of its parameter block, with the
 * VI's occurrence and the word that says the request is still current,
 * stores the handle in the block, posts it as a user event and waits until
 * the occurrence fires. An abort ends the wait: the request stops being
 * current, so that a completion arriving later stores and fires nothing. */
#include "clump.h"
#include "rtclump.h"
#include "serverclump.h"
#include "node_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);

#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define U32(name) QB_FIELD(uint32_t, ds, QBVI_##name)

_Static_assert(QB_GETVIREF_SIZE <= 96 && QB_OBJATTR_SIZE <= 96 && QB_RELEASEVIREF_SIZE <= 96 &&
                   QB_OBJMETH_SIZE <= 96 && QB_GETAPPREF_SIZE <= 96,
               "the block field holds every node's block");

static int32_t InitData(DataSpace *ds) {
    U32(occ) = AllocOccur();
    U32(handler) = U32(occ) ? AllocOccurHdlr(U32(occ), 0, 0) : 0;
    return 0;
}

static void DisposeData(DataSpace *ds) {
    if (U32(handler)) DeallocOccurHdlr(U32(handler));
    if (U32(occ)) DeallocOccur(U32(occ));
    U32(handler) = 0;
    U32(occ) = 0;
}

static void Count(DataSpace *ds, int32_t offset) {
    QBStoreRelaxed(QB_FIELD(int32_t, ds, offset), QB_FIELD(int32_t, ds, offset) + 1);
}

static QBCodeAddr End(DataSpace *ds, QE *qe) {
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

QBCodeAddr Woken(QE *qe) {
    DataSpace *ds = qbDS;
    if (QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag)) ||
        QBLoadRelaxed(QB_FIELD(int16_t, ds, QB_DS_ownQE + QB_QE_abortFlag))) {
        CancelOnOccur(U32(handler));
        QBStoreRelaxed(I32(current), I32(current) + 1);
        Count(ds, QBVI_aborted);
        return End(ds, qe);
    }
    Count(ds, QBVI_woken);
    return End(ds, qe);
}

QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    QBStoreRelaxed(I32(current), I32(current) + 1);
    char *block = (char *)ds + QBVI_block;
    PostedEvtHandle h = NewPostedEvtHandle(block, I32(kind), U32(occ), &I32(current), I32(current), ds);
    if (!h) {
        Count(ds, QBVI_failed);
        return End(ds, qe);
    }
    *(uint32_t *)(block + QB_REFNODEHEAD_handle) = (uint32_t)(uintptr_t)h;
    *(uint32_t *)(block + QB_REFNODEHEAD_pending) = 0;
    Count(ds, QBVI_posted);
    const int32_t event = I32(event);
    /* The wait is armed before the request goes, so that a request served
     * at once is not missed; from the post on the clump touches nothing of
     * its data space (it may already run on at Woken). */
    if (BindOccurHdlr(U32(handler), U32(occ), &QBResumeWaiting, qe) != 0) {
        Count(ds, QBVI_failed);
        return End(ds, qe);
    }
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&Woken;
    __atomic_store_n(&QB_FIELD(int16_t, qe, QB_QE_waitState), (int16_t)QB_WAIT_WAITING, __ATOMIC_RELEASE);
    if (OnOccurrence(U32(handler), 1) != 0) QBResumeWaiting(qe);
    PostUserEvent(QB_SERVER_WINDOW, event, (intptr_t)h, 0, 0, 0, 0, 0, 0);
    return 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
