/* The code of the loader tests' VI, made into a code block by the clump-code
 * tool: its init routine installs the default procedure slots and its own
 * init and load procedures, which count their calls in the VI's first two
 * fields, so that a test sees that loading patched the block and started
 * the code. */

/* The first fields of tests/exec/vi/loaded.qbvi, both int32. */
#define COUNT_INITS (QB_DS_HEADER_SIZE)
#define COUNT_LOADS (COUNT_INITS + 4)
#include "tests/loader/vi/countprocs.h"

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(void *, ds, QB_DS_PROCS_init) = (void *)&Init;
    QB_FIELD(void *, ds, QB_DS_PROCS_load) = (void *)&Load;
}
