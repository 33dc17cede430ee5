// Window timers: one-shot timers that reach their window as weTimer events,
// served by one occurrence fired at the earliest due time. Used by the
// start-up (the list), the window records (a freed window's timers) and the
// controls and shell code that wait on time. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "windows/wind.h"

extern "C" {
// The timer list: an AZ handle, the int32 count and then the entries kept
// latest first (the earliest timer is the last entry); null before the
// start-up step and after the shut-down.
extern UHandle gWTimerList;

// Makes the empty timer list with room for 4 timers; a list that cannot be
// allocated is a broken invariant (assertion). A second call keeps the list.
// Returns: mgNoErr; mgErrMemFull when the assertion returns.
MgErr WInitTimers(void);
// Frees the list, and the occurrence and handler that serve it.
void WFinishTimers(void);

// Starts a timer for the window: weTimer with id in its where word arrives
// interval milliseconds from now, deliverable at any loop depth.
// Returns: 1 when started; 0 when the window already has a timer with this
// id (that one keeps its time), for a null window (fatal mgErrNullWindow),
// without a list, or when the list cannot grow (fatal mgErrMemFull).
// Side effects: the first timer makes the occurrence and its handler; the
// occurrence is scheduled at the earliest due time.
int32 WStartTimer(WindHandle window, int32 interval, int32 id);
// Removes the window's timer with this id. Returns 1 when one was removed,
// else 0. The occurrence is rescheduled at the earliest due time left.
int32 WKillTimer(WindHandle window, int32 id);
// The occurrence handler: queues weTimer for every timer now due, earliest
// first, and drops them (timers are one-shot). Returns the number fired.
int32 WCheckTimers(void);
// Removes every timer of the window (its record is being freed).
void WKillWindTimers(WindHandle window);
}
