// Window timers on a clock the test moves: timers fire in the order of their
// due times (across the clock's wrap), on time and not before, a killed one
// never, a second start of the same window and id is refused, a timer
// started in a nested loop reaches that loop, and a window's timers go with
// its record.
#include "windows/wtimers.h"

#include <atomic>
#include <vector>

#include "platform/occur.h"
#include "platform/qbtime.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"

namespace {

std::atomic<uint32> gClock{0};
uint32 TestClock() { return gClock.load(); }

// The loop never sleeps: the tests step the clock, not the time. A nested
// loop that runs too long is ended, so that a lost timer fails the test
// instead of hanging it.
int32 gPasses = 0;
int32 Urgent() {
    if (gNestingLevel.load() > 1 && ++gPasses > 200) WQuitNestedMainLoop();
    return 2;
}
int32 UrgentSlice(int32) { return Urgent(); }

// The occurrence timer thread does not notice the test's clock move. An
// occurrence scheduled long before now goes first in the timed list, and
// scheduling it serves every timed occurrence due by now on this thread.
Occurrence gKick = 0;
void ServeDueOccurrences() { OccurAtTime(gKick, gClock.load() - 0x10000000u); }

class WTimers : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        savedLoop_ = WSetMainLoopHooks(WMainLoopHooks{UrgentSlice, Urgent, nullptr});
        gPasses = 0;
        gClock = kStart;
        savedClock_ = SetMilliSecsSource(TestClock);
        gKick = AllocOccur();
        ASSERT_NE(gKick, 0u);
    }
    void TearDown() override {
        DeallocOccur(gKick);
        SetMilliSecsSource(savedClock_);
        WRestoreMainLoopHooks(savedLoop_);
        LoopTest::TearDown();
    }

    // Shortly before the clock wraps, so that due times straddle it.
    static constexpr uint32 kStart = 0xFFFFFF80u;

    // Moves the clock to ms after the start, serves what is due and runs
    // passes until the handler has run and the queue is empty. Returns the
    // ids of the timers delivered to w (any window for null) meanwhile.
    std::vector<intptr_t> At(int32 ms, WindHandle w) {
        SeenEvents().clear();
        gClock = kStart + uint32(ms);
        ServeDueOccurrences();
        WMainLoop(0);
        for (int i = 0; i < 50 && WEventQSize() > 0; i++) WMainLoop(0);
        std::vector<intptr_t> ids;
        for (const WEvent &e : Seen(weTimer, w)) ids.push_back(e.where);
        return ids;
    }

    // A shown window of the test's own that the fixture does not destroy.
    static WindHandle Unlisted(WEventProc proc) {
        Rect r{40, 40, 120, 200};
        return WCreate(kWStyleDocWindow, "Timer"_ps, proc, &r, 0, 1, 0);
    }

    using Ids = std::vector<intptr_t>;
    MilliSecsSource savedClock_ = nullptr;
    WMainLoopHooks savedLoop_{};
};

TEST_F(WTimers, FireInDueOrderOnTimeAndAKilledOneNever) {
    WindHandle w = MakeWindow(kWStyleDocWindow, Rect{100, 100, 200, 300}, false);
    EXPECT_EQ(WStartTimer(w, 300, 3), 1);
    EXPECT_EQ(WStartTimer(w, 100, 1), 1);
    EXPECT_EQ(WStartTimer(w, 200, 2), 1);
    EXPECT_EQ(WStartTimer(w, 50, 1), 0) << "the same window and id again";
    EXPECT_EQ(At(99, w), Ids{}) << "the refused start keeps the first time";
    EXPECT_EQ(At(100, w), Ids{1});
    EXPECT_EQ(WKillTimer(w, 2), 1);
    EXPECT_EQ(WKillTimer(w, 2), 0);
    EXPECT_EQ(WKillTimer(w, 1), 0) << "fired timers are gone";
    EXPECT_EQ(At(200, w), Ids{});
    EXPECT_EQ(At(299, w), Ids{});
    EXPECT_EQ(At(300, w), Ids{3});
    EXPECT_EQ(At(1000, w), Ids{});
    EXPECT_EQ(WStartTimer(w, 10, 1), 1) << "a fired id may start again";
    EXPECT_EQ(At(1010, w), Ids{1});
}

TEST_F(WTimers, ManyTimersFireTogetherEarliestFirstEqualOnesInStartOrder) {
    WindHandle w = MakeWindow(kWStyleDocWindow, Rect{100, 100, 200, 300}, false);
    // Nine timers outgrow the list's first room twice; the latest is due
    // after the clock wraps.
    const int32 intervals[] = {250, 160, 250, 180, 160, 270, 170, 260, 190};
    for (int32 i = 0; i < 9; i++) ASSERT_EQ(WStartTimer(w, intervals[i], i + 1), 1);
    EXPECT_EQ(At(100, w), Ids{});
    EXPECT_EQ(At(270, w), (Ids{2, 5, 7, 4, 9, 1, 3, 8, 6}));
}

// A dialog's procedure: a user event starts a timer and runs a nested loop
// until the timer arrives, noting the loop depth it arrived at.
int32 gLevelAtTimer = 0;
int32 DialogProc(WEvent *event, intptr_t) {
    if (event->what == weUserEvent) {
        WStartTimer(reinterpret_cast<WindHandle>(event->window), 10, 7);
        gClock = gClock.load() + 10;
        ServeDueOccurrences();
        WMainLoop(1);
    } else if (event->what == weTimer && event->where == 7) {
        gLevelAtTimer = gNestingLevel.load();
        WQuitNestedMainLoop();
    }
    return 1;
}

TEST_F(WTimers, ATimerStartedInANestedLoopArrivesThere) {
    WindHandle w = MakeWindow(kWStyleDocWindow, Rect{100, 100, 200, 300}, false);
    WSetEventProc(w, DialogProc);
    gLevelAtTimer = 0;
    WEvent start = WMakeUserEvent(reinterpret_cast<intptr_t>(w), 1, 0, 0, 0, 0, 0);
    ASSERT_EQ(WPostEvent(&start, 0, kWPostAnyLoop), mgNoErr);
    WMainLoop(0);  // the root loop's pass hands the user event over
    EXPECT_EQ(gLevelAtTimer, 2);
    EXPECT_LE(gPasses, 200) << "the nested loop had to be ended";
}

// A window's timers are killed when its record is freed; another window's
// stay on time.
TEST_F(WTimers, AFreedWindowsTimersGoWithIt) {
    WindHandle gone = Unlisted(RecordEvent);
    WindHandle kept = MakeWindow(kWStyleDocWindow, Rect{100, 100, 200, 300}, false);
    ASSERT_NE(gone, nullptr);
    ASSERT_EQ(WStartTimer(gone, 100, 1), 1);
    ASSERT_EQ(WStartTimer(kept, 100, 1), 1);
    ASSERT_EQ(WStartTimer(gone, 200, 2), 1);
    ASSERT_EQ(WStartTimer(kept, 300, 2), 1);
    WDestroy(gone);
    WMainLoop(0);  // the root loop frees the record
    EXPECT_EQ(At(200, nullptr), Ids{1}) << "only the kept window's first timer";
    EXPECT_EQ(At(300, nullptr), Ids{2});
}

}  // namespace
