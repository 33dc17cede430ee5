// Shared by the tests that operate panels through their mouse entry without
// a user: a stepped clock behind MilliSecs, a background slice of the
// tracking loop that lets the mouse button go up at once, and a guard of the
// panel objects' current track.
#pragma once

#include "objects/transact.h"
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

// Puts the panel objects' current track (heap, object and state) back as it
// found them.
class CurrentTrackGuard {
public:
    CurrentTrackGuard() {
        GetSetCurrentTrack(nullptr, 0, &heap_, &object_, 0);
        GetSetCurrentTrackState(0, &state_, 0);
    }
    ~CurrentTrackGuard() {
        GetSetCurrentTrack(heap_, object_, nullptr, nullptr, 1);
        GetSetCurrentTrackState(state_, nullptr, 1);
    }
    CurrentTrackGuard(const CurrentTrackGuard &) = delete;
    CurrentTrackGuard &operator=(const CurrentTrackGuard &) = delete;

private:
    ObjHeap heap_ = nullptr;
    int32 object_ = 0, state_ = 0;
};
