// The state panel of a VI window in the whole program. The road VI's, fed
// by X input (tests/shell/roadapp.h): the tip strip of a button shows once
// the pointer has rested on it for 800 ms, stays while the pointer stays,
// and goes within 200 ms of the pointer leaving it, on a stepped clock.
// Range.vi's (the app tests' VI with the range procedure of its code): its
// run button, read back in pixels, shows a control the VI was suspended
// with out of range as it shows one the panel opened with.
#include <algorithm>
#include <atomic>
#include <vector>

#include "controls/displayval.h"
#include "exec/dataspace.h"
#include "exec/panelrecords.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "exec/viaccess.h"
#include "platform/qbtime.h"
#include "shell/appmain.h"
#include "shell/appsettings.h"
#include "shell/fpwind.h"
#include "shell/statepnl.h"
#include "shell/viwind.h"
#include "windows/tipstrip.h"
#include "windows/wtimers.h"
#include "tests/shell/roadapp.h"
// The display fixture, included here too: the build runs a test program
// whose source names it under its own X server.
#include "tests/graphics/xtest.h"
#include "tests/shell/programscreen.h"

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

class RangeStatePanelX : public ProgramOnScreen {};

// Range.vi opens with its control at 12, where its code allows 0 to 10: the
// run button shows the range error. With 5 in the control and the panel
// brought to the front (which checks the ranges again) it shows the run
// arrow. The run writes 12 and the engine suspends the VI, as its code asks
// with Suspend, through the user event the program's application window
// serves: the run button shows the range error again.
TEST_F(RangeStatePanelX, ASuspendedVIShowsItsControlOutOfRange) {
    apptest::AppFolder folder;
    const MgErr err = apptest::RunApp(folder, {}, [&] {
        ASSERT_TRUE(OpenReader());
        // Without it, a serving below would meet the launch's end, whose
        // cancelled file dialog quits the program.
        apptest::ServeLaunchEnd();
        // As the program's main loop: the application window serves the
        // engine's user events.
        WSetEventProc(gAppWind, AppEventProc);
        UHandle vi = apptest::OpenVIFile(QB_RANGE_VI, 1);
        ASSERT_NE(vi, nullptr);
        AtScopeEnd close([&] {
            // The suspension ends as the engine's own transition does.
            if (VIExecState(vi) == kVIStateSuspended) {
                reinterpret_cast<DataSpace *>(*VIGetOwnDS(vi))->retryPending = 0;
                SetVIIdle(vi);
            }
            CloseInstrument(vi, 0, 0, 0);
            PurgeTestSet(0);
        });
        UHandle panel = VIGetPanelHeap(vi);
        ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
        const WindHandle window = reinterpret_cast<WindHandle>(PanelWindow(panel));
        ASSERT_TRUE(Serve([&] { return Mapped(window); })) << "the VI's window was not mapped";
        const int32 controller = ListEntry(heap, ObjAt<FrontPanelObj>(heap, PanelRoot(heap))->elements, 0);
        Rect sp{};
        ASSERT_NE(CalcVIStateBounds(heap, &sp), 0);
        Rect run = StatePositionRect(kStateButtonTable[kRowRun].position);
        DOffsetRect(&run, sp.left, sp.top);
        const Rect local = (*window)->localRect;
        // The run button's picture: where its black ink lies (its frame
        // and background follow the state too).
        const auto runButton = [&] {
            XSync(gDisplay, False);
            std::vector<uint32_t> ink = Pixels((*window)->xWindow, run.left - local.left, run.top - local.top,
                                               unsigned(run.right - run.left), unsigned(run.bottom - run.top));
            for (uint32_t &px : ink) px = px == 0x000000 ? 1 : 0;
            return ink;
        };
        DataSpace *const ds = reinterpret_cast<DataSpace *>(*VIGetOwnDS(vi));
        const auto setLevel = [&](double v) { *static_cast<double *>(DCOOperandPtr(heap, controller, nullptr)) = v; };

        std::vector<uint32_t> outOfRange;
        ASSERT_TRUE(Serve([&] {
            outOfRange = runButton();
            return std::count(outOfRange.begin(), outOfRange.end(), 1u) > 0;
        })) << "no run button";
        ASSERT_NE(FPHasCtrlRangeErr(panel), 0) << "the open checks the ranges";

        setLevel(5);
        ASSERT_EQ(OpenFrontPanel(vi), 1);
        EXPECT_TRUE(Serve([&] { return runButton() != outOfRange; })) << "the run arrow with 5 in range";

        setLevel(12);
        ASSERT_EQ(Suspend(ds), 0);
        ASSERT_TRUE(Serve([&] { return VIExecState(vi) == kVIStateSuspended; })) << "the suspension was not served";
        EXPECT_TRUE(Serve([&] { return runButton() == outOfRange; })) << "the suspended VI shows no range error";
        EXPECT_NE(FPHasCtrlRangeErr(panel), 0);
    });
    EXPECT_EQ(err, mgNoErr);
}

}  // namespace
