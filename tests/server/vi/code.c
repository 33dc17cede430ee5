/* The code of the reference tests' VIs: the default procedure slots with an
 * init and a load procedure that have nothing to do, which is all a VI needs
 * to be executable and so to be reserved for calling. */
#include "clump.h"

static int32_t Nothing(DataSpace *ds) {
    (void)ds;
    return 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(void *, ds, QB_DS_PROCS_init) = (void *)&Nothing;
    QB_FIELD(void *, ds, QB_DS_PROCS_load) = (void *)&Nothing;
}
