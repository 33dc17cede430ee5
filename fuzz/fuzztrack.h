// Tracking without a user for the fuzz targets that operate panels through
// their mouse entry: a clock that moves only when the tracking loop idles,
// and the mouse events they send. Used by fuzz_panelheap and fuzz_table.
#pragma once

#include "platform/qbtime.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/wtrack.h"

// While it lasts, every background slice of a tracking loop moves the clock
// past the tracking step and asks the loop to end, as if the mouse button
// went up at once.
class FuzzTrackScope {
public:
    FuzzTrackScope() {
        WMainLoopHooks loop{};
        loop.background = ReleaseButton;
        savedLoop_ = WSetMainLoopHooks(loop);
        savedClock_ = SetMilliSecsSource(Clock);
    }
    ~FuzzTrackScope() {
        SetMilliSecsSource(savedClock_);
        WRestoreMainLoopHooks(savedLoop_);
    }
    FuzzTrackScope(const FuzzTrackScope &) = delete;
    FuzzTrackScope &operator=(const FuzzTrackScope &) = delete;

    // Moves the clock past the tracking interval.
    static void Step() { clock_ += 1000; }

private:
    static uint32 Clock() { return clock_; }
    static int32 ReleaseButton(int32) {
        Step();
        WRequestTrackEnd();
        return 2;
    }

    static inline uint32 clock_ = 100000;
    WMainLoopHooks savedLoop_{};
    MilliSecsSource savedClock_ = nullptr;
};

// A mouse event of the kind what at (v, h).
inline WEvent FuzzMouseAt(intptr_t what, int32 v, int32 h, uint32 modifiers) {
    WEvent e{};
    e.what = what;
    e.where = WEventPointWord(int16(v), int16(h));
    e.modifiers = intptr_t(modifiers);
    return e;
}
