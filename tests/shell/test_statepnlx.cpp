// The state panel of the road VI's window in the whole program, fed by X
// input (tests/shell/roadapp.h): the tip strip of a button shows once the
// pointer has rested on it for 800 ms, stays while the pointer stays, and
// goes within 200 ms of the pointer leaving it, on a stepped clock.
#include <atomic>

#include "platform/qbtime.h"
#include "shell/appsettings.h"
#include "shell/statepnl.h"
#include "windows/tipstrip.h"
#include "windows/wtimers.h"
#include "tests/shell/roadapp.h"
// The display fixture, included here too: the build runs a test program
// whose source names it under its own X server.
#include "tests/graphics/xtest.h"

namespace {

std::atomic<uint32> gNow{100000};
uint32 Now() { return gNow.load(); }

class StatePanelX : public RoadApp {
protected:
    Rect Panel() {
        Rect sp{};
        EXPECT_NE(CalcVIStateBounds(heap, &sp), 0);
        return sp;
    }
    Point PlaceCentre(int32 position) {
        const Rect sp = Panel(), r = StatePositionRect(position);
        return Point{int16(sp.top + (r.top + r.bottom) / 2), int16(sp.left + (r.left + r.right) / 2)};
    }
    // Moves the clock on and serves the window timers that fell due.
    void Advance(uint32 ms) {
        gNow += ms;
        WCheckTimers();
        Settle();
    }
};

TEST_F(StatePanelX, TipShowsAfterARestAndGoesSoonAfterThePointerLeaves) {
    ScopedValue<int32> tips(gQBConfigSettings.showTipStrings, 1);
    WithRoadPanel([&] {
        ScopedHooks<MilliSecsSource> clock(SetMilliSecsSource, SetMilliSecsSource, Now);
        PointAt(PlaceCentre(1));
        Settle();
        Advance(799);
        EXPECT_EQ(TipStripWindow(), nullptr) << "shown too early";
        Advance(1);
        ASSERT_NE(TipStripWindow(), nullptr) << "the run button's tip";
        Advance(kStateTipHideMs);
        EXPECT_NE(TipStripWindow(), nullptr) << "kept while the pointer stays";
        const Rect sp = Panel();
        PointAt(Point{int16(sp.bottom + 40), int16(sp.left + 300)});
        Settle();
        Advance(kStateTipHideMs);
        EXPECT_EQ(TipStripWindow(), nullptr) << "the pointer left the button";
        // Resting on the grey between buttons shows nothing.
        PointAt(Point{int16(sp.top + 10), int16(sp.left + 250)});
        Settle();
        Advance(2000);
        EXPECT_EQ(TipStripWindow(), nullptr);
    });
}

}  // namespace
