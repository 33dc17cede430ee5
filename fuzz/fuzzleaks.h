// The handles a fuzz target's run leaves in use, counted so that state made
// once on first use is not taken for a leak. Used by the targets that feed
// connections, play panel scripts and load VI files.
#pragma once

#include "platform/qbmemory_internal.h"

// The handles that a run of op left in use (0: none). State made once on
// first use (a cache, a list, a table's growth) is not a leak: when the first
// run leaves handles, op runs again (unless again is false, for a run whose
// state was made beforehand) and only what that run leaves counts.
template <typename Op>
int32 FuzzHandlesLeft(Op op, bool again = true) {
    int32 before = MemLiveHandlesOfBothZones();
    op();
    if (MemLiveHandlesOfBothZones() != before && again) {
        before = MemLiveHandlesOfBothZones();
        op();
    }
    return MemLiveHandlesOfBothZones() - before;
}
