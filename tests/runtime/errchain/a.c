/* Code of A.vi (a.qbvi), made into a code block by the clump-code tool: the
 * code a caller runs in place under the VI's entry lock. It calls the call
 * chain and error cluster routines through their slots, as compiled code
 * does, with its own data space, then leaves the lock and goes on with the
 * caller's continuation. */
#include "clumpinit.h"
#include "a_offsets.h"

/* The routines called, by the names of their slots. */
int32_t GetCallChain(DataSpace *ds, void *array, int32_t *count, int32_t *total);
int32_t CallChain(void *array);
int32_t SetErrorIOClust(void *cluster, int32_t status, int32_t code, int32_t sourceKind, const void *source,
                        DataSpace *ds);

/* The handle in a 4-byte slot of the data space. */
static void *SlotHandle(DataSpace *ds, int32_t offset) {
    return (void *)(uintptr_t)QB_FIELD(uint32_t, ds, offset);
}

QBCodeAddr ABody(QE *qe) {
    for (;;) {
        DataSpace *ds = QB_FIELD(DataSpace *, qe, QB_QE_ds);
        QB_FIELD(int32_t, ds, QBVI_chainErr) =
            GetCallChain(ds, SlotHandle(ds, QBVI_names), &QB_FIELD(int32_t, ds, QBVI_count),
                         &QB_FIELD(int32_t, ds, QBVI_total));
        QB_FIELD(int32_t, ds, QBVI_runningErr) = CallChain(SlotHandle(ds, QBVI_running));
        QB_FIELD(int32_t, ds, QBVI_errorErr) =
            SetErrorIOClust((char *)ds + QBVI_error, 1, 7, 0x34, "Open File", ds);
        QE *caller = VIExit((VIEntry *)((char *)ds + QB_DS_entry));
        if (caller == QB_VIEXIT_CALLER_AWAY) return 0;
        if (caller != QB_VIEXIT_RUN_AGAIN) return QB_FIELD(QBCodeAddr, caller, QB_QE_resume);
        /* The next waiting caller owns the lock now: run again for it. */
    }
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QB_DS_entryResume) = (QBCodeAddr)&ABody;
}
