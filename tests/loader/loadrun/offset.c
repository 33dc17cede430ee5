/* Code of the reentrant Offset.vi (offset.qbvi), made into a code block by
 * the clump-code tool. A caller owns the clone of its call site, so there
 * is no entry lock: the caller names itself as the clone's entry owner and
 * runs this code with the clone's entry element; the code adds 100 to the
 * input and goes on with the owner's continuation. Every clone takes the
 * init message, so each has its own entry address. */
#include "clumpinit.h"
#include "offset_offsets.h"

QBCodeAddr OffsetBody(QE *qe) {
    DataSpace *ds = QB_FIELD(DataSpace *, qe, QB_QE_ds);
    QE *caller = QB_FIELD(QE *, ds, QB_DS_entry + QB_VIENTRY_owner);
    QB_FIELD(int32_t, ds, QBVI_offOut) = QB_FIELD(int32_t, ds, QBVI_offIn) + 100;
    QBStoreRelaxed(QB_FIELD(QE *, ds, QB_DS_entry + QB_VIENTRY_owner), (QE *)0);
    return QB_FIELD(QBCodeAddr, caller, QB_QE_resume);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QB_DS_entryResume) = (QBCodeAddr)&OffsetBody;
}
