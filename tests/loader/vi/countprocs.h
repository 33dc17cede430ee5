/* Init and load procedures that count their calls, shared by the code of
 * the loader tests' VIs: the includer defines COUNT_INITS and COUNT_LOADS,
 * the offsets of its two int32 counters in the data space. */
#ifndef LOADER_COUNTPROCS_H
#define LOADER_COUNTPROCS_H

#include "clump.h"

static int32_t Init(DataSpace *ds) {
    QB_FIELD(int32_t, ds, COUNT_INITS) += 1;
    return 0;
}

static int32_t Load(DataSpace *ds) {
    QB_FIELD(int32_t, ds, COUNT_LOADS) += 1;
    return 0;
}

#endif
