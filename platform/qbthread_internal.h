// Internals of the thread manager shared by its source files and its tests:
// the building of the priority table and what a thread record says about a
// priority change the system refused.
#pragma once

#include "platform/qbthread.h"

// Fills table with the system priorities of the five levels: base-2, base,
// base+2, base+4, base+6, each replaced by *prefs[level] where that pointer
// is not null, then sorted ascending so that the table increases with the
// level.
void ThBuildPriorityTable(int32 base, const int32 *const prefs[kThNumPriorities],
                          int32 table[kThNumPriorities]);

// Copies the priority table in force into table.
void ThGetPriorityTable(int32 table[kThNumPriorities]);

// Reports the last priority level the system refused for th and the error
// number it gave; false (and nothing stored) when the level last set is in
// effect.
bool ThThreadGetRefusedPriority(ThThread th, int32 *level, int32 *err);
