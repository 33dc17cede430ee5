// Shared by the tests of tracking loops: the loop fixture of looptest.h with
// a test clock behind MilliSecs that each background slice of the main loop
// moves on by a step, and background hooks that answer a chosen urgency, so
// that time-outs pass without sleeping. Include it after looptest.h.
#pragma once

#include <atomic>

#include "platform/qbtime.h"
#include "windows/mainloop.h"

// The test clock and the background hooks: each slice moves the clock on by
// gStep, notes its flag and answers gUrgency.
inline std::atomic<uint32> gClock{1000};
inline int32 gStep = 0, gUrgency = 0, gSlices = 0, gSliceFlag = -1;
inline uint32 TestClock() { return gClock.load(); }
inline int32 Slice(int32 flag) {
    gSlices++;
    gSliceFlag = flag;
    gClock += uint32(gStep);
    return gUrgency;
}
inline int32 Ask() { return gUrgency; }

class TrackClockTest : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        savedHooks_ = WSetMainLoopHooks(WMainLoopHooks{Slice, Ask, nullptr});
        gStep = gUrgency = gSlices = 0;
        gSliceFlag = -1;
    }
    void TearDown() override {
        WEndTrack();
        WSwitchPort(nullptr);
        if (clockSet_) SetMilliSecsSource(savedClock_);
        WRestoreMainLoopHooks(savedHooks_);
        LoopTest::TearDown();
    }
    // Times come from the test clock, moved on by step at each slice.
    void UseTestClock(int32 step, int32 urgency) {
        if (!clockSet_) savedClock_ = SetMilliSecsSource(TestClock);
        clockSet_ = true;
        gStep = step;
        gUrgency = urgency;
    }

private:
    WMainLoopHooks savedHooks_{};
    MilliSecsSource savedClock_ = nullptr;
    bool clockSet_ = false;
};
