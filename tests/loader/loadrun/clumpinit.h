/* Shared by the code of the load-and-run test's VIs: the init message, for
 * data that needs nothing beyond its defaults. */
#ifndef LOADRUN_CLUMPINIT_H
#define LOADRUN_CLUMPINIT_H

#include "clump.h"

typedef int32_t (*InitProc)(DataSpace *ds);

/* The init message: the data needs nothing beyond its defaults. */
static int32_t InitData(DataSpace *ds) {
    (void)ds;
    return 0;
}

/* The normal C procedures of the data space, with InitData as its init
 * message. */
static void InitNormalProcs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
}

#endif
