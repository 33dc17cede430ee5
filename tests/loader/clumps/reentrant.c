/* Code of the reentrant-VI tests, made into a code block by the clump-code
 * tool: no clumps, only an init routine that installs the default procedure
 * slots and an init procedure, so that every data space of a VI that has this
 * code, clones included, takes the init messages a VI's code takes. The init
 * procedure counts its calls in the data behind the header. A data space
 * whose value (part of the defaults, which clones copy) is W_NO_INIT gets no
 * init procedure. */
#include "clump.h"

/* The data behind the header, shared with tests/loader/test_reentrant.cpp. */
#define W_INITS (QB_DS_HEADER_SIZE) /* int32: init messages taken */
#define W_VALUE (W_INITS + 4)       /* int32: a value of the defaults */
#define W_NO_INIT (-404)

typedef int32_t (*InitProc)(DataSpace *ds);

static int32_t CountInit(DataSpace *ds) {
    QB_FIELD(int32_t, ds, W_INITS)++;
    return 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    if (QB_FIELD(int32_t, ds, W_VALUE) == W_NO_INIT) return;
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &CountInit;
}
