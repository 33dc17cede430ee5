/* Code of the reentrant-VI tests, made into a code block by the clump-code
 * tool: no clumps, only an init routine that installs the default procedure
 * slots and an init procedure, so that every data space of a VI that has this
 * code, clones included, takes the init messages a VI's code takes. The init
 * procedure counts its calls in the data behind the header. */
#include "clump.h"

/* The data behind the header, shared with tests/exec/test_reentrant.cpp. */
#define W_INITS (QB_DS_HEADER_SIZE) /* int32: init messages taken */

typedef int32_t (*InitProc)(DataSpace *ds);

static int32_t CountInit(DataSpace *ds) {
    QB_FIELD(int32_t, ds, W_INITS)++;
    return 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &CountInit;
}
