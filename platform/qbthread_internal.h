// Internals of the thread manager shared by its source files and its tests:
// the building of the priority table, what a thread record says about a
// priority change the system refused, and what lets a test drive a timed
// wait with the clock of SetMilliSecsSource.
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

// Wakes the thread waiting on e, so that it reads the wake-up tick and the
// clock again, as after a change of the wake-up tick: the wait does not
// notice by itself that a test moved the clock of SetMilliSecsSource.
// Returns the number of times a waiter had blocked on e before this call
// (ThTmoEventWaitsBegun); once that number grows, the waiter has seen the
// clock and the tick as they were at this call and blocked again.
uint32 ThTmoEventRecheck(ThTmoEvent e);
// The number of times a thread has blocked in ThTmoEventWait on e, each
// after it found the wake-up tick not yet reached (or none).
uint32 ThTmoEventWaitsBegun(ThTmoEvent e);
