// Stand-in for the window timers until they are built: the empty timer list
// that the platform start-up makes and the shut-down frees.
#pragma once

#include "platform/manager.h"

extern "C" {
// The window-timer list: an AZ handle with an int32 count of timers; null
// while there is none.
extern UHandle gWTimerList;

// Makes the empty window-timer list; a list that cannot be allocated is a
// broken invariant (assertion). Returns: mgNoErr; mgErrMemFull when the
// assertion returns.
MgErr WInitTimers(void);
// Frees the window-timer list.
void WFinishTimers(void);
}
