// Shared by the tests that operate panels through their mouse entry without
// a user: a stepped clock behind MilliSecs, and a background slice of the
// tracking loop that lets the mouse button go up at once.
#pragma once

#include "platform/qbtime.h"
#include "windows/wtrack.h"

inline uint32 gClock = 100000;
inline uint32 SteppedClock() { return gClock; }

// The tracking loop's background slice: the mouse button goes up at once.
// The clock moves past the tracking step, so that the loop hands out the
// mouse's idle event, and the loop's end is asked for, so that the next
// track event is its end.
inline int32 ReleaseButton(int32) {
    gClock += 1000;
    WRequestTrackEnd();
    return 2;
}
