// Cost of property access and of blinking, on the panel of bench/benchpanel.h
// (200 numerics) shown on the 24-bit screen 0:
// - position: 100,000 reads of a numeric's Position through DoDDOAttrCall
//   (its path built, action 27 down it, the value converted into the node's
//   cluster of two int32), beside oGetRect of the same control;
// - position in background: the same reads as compiled code's property
//   nodes make them, in the user-interface context's slice of background
//   execution at root level, where the panel's window stays the port from
//   one access to the next (the main loop gives it up after the slice);
// - blink: one tick of the blink timer with the 200 numerics blinking in a
//   running VI (HandleBlinkEvent: the phase flipped, each numeric's alarm
//   parts redrawn through its Blink method, the window updated), beside
//   drawing the same alarm parts directly with the numeric's alarm drawing
//   in the same phase. Each ends in XSync. Runs under a private X server.
#include <benchmark/benchmark.h>

#include "bench/benchpanel.h"
#include "controls/attr.h"
#include "controls/ctldraw.h"
#include "controls/paneldraw.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "objects/blink.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "platform/qbmemory.h"
#include "types/tdtable.h"
#include "windows/wind.h"
#include "windows/windupdate.h"
#include "windows/wtimers.h"

#include "graphics/xdoor.h"

namespace {

using namespace benchpanel;

constexpr int32 kReads = 100000;
constexpr int32 kBlinkTimer = 200;

// The shown panel: every numeric blinks, the VI runs, and the blink timer
// belongs to the panel's window (the benchmark has no application window).
struct Fixture : PanelFixture {
    int32 ctl[kNumerics] = {};
    UHandle positionTD = nullptr;

    Fixture() {
        for (int32 i = 0; i < kNumerics; i++) ctl[i] = ObjAt<FPDCORec>(heap, dco[i])->ddo;
        // A cluster of two int32, as a property node's descriptor.
        static const uint8 kPair[] = {0, 14, 0, tdCluster, 0, 2, 0, 4, 0, tdInt32, 0, 4, 0, tdInt32};
        positionTD = DSNewHandle(int32(sizeof kPair));
        std::memcpy(*positionTD, kPair, sizeof kPair);
        int32 pos[2] = {};
        DoDDOAttrCall(heap, ctl[5], positionTD, 0, 1, 1, 4, pos, nullptr);
        const Rect r = Housing(5);
        if (pos[0] != r.left || pos[1] != r.top) Fail("Position did not read the control's corner");

        gAppWind = window;
        InitBlinkTimeRec();
        for (int32 i = 0; i < kNumerics; i++) AddObjToBlList(heap, ctl[i], 1);
        VISetStateWord(vi, (VIGetStateWord(vi) & ~kVIStateMask) | kVIStateBitActive);
        if (!IsVIBlinking(vi)) Fail("the numerics do not blink");
    }
};

Fixture &TheFixture() {
    static Fixture fixture;
    return fixture;
}

void PositionProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    int32 pos[2] = {};
    for (auto _ : state) {
        for (int32 i = 0; i < kReads; i++)
            DoDDOAttrCall(f.heap, f.ctl[i % kNumerics], f.positionTD, 0, 1, 1, 4, pos, nullptr);
        benchmark::DoNotOptimize(pos);
    }
}

// As the main loop's background slice runs compiled code.
struct BackgroundSlice {
    BackgroundSlice() { gWBackgroundAtRoot = 1; }
    ~BackgroundSlice() {
        gWBackgroundAtRoot = 0;
        WGiveUpLazyPort();
    }
};

void PositionBackgroundProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    int32 pos[2] = {};
    for (auto _ : state) {
        BackgroundSlice slice;
        for (int32 i = 0; i < kReads; i++)
            DoDDOAttrCall(f.heap, f.ctl[i % kNumerics], f.positionTD, 0, 1, 1, 4, pos, nullptr);
        benchmark::DoNotOptimize(pos);
    }
}

void PositionReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    Rect r{};
    for (auto _ : state) {
        for (int32 i = 0; i < kReads; i++) {
            oGetRect(f.heap, f.ctl[i % kNumerics], &r, 0);
            benchmark::DoNotOptimize(r);
        }
    }
}

void BlinkProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    for (auto _ : state) {
        HandleBlinkEvent(kBlinkTimer);
        WKillTimer(f.window, kBlinkTimer);
        XSync(gDisplay, False);
    }
}

void BlinkReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    bool blink = false;
    for (auto _ : state) {
        blink = !blink;
        WPortSave port{};
        WSetup(f.window, &port);
        for (int32 i = 0; i < kNumerics; i++) {
            const void *value = oDataPtr(f.heap, f.ctl[i], 0, 0, nullptr);
            StdNumAlarmDraw(f.heap, f.ctl[i], value, blink ? kDrawBlinkPhase : kDrawBlinkNormal, kAlarmBlinkOnly);
        }
        WRestore(&port);
        XSync(gDisplay, False);
    }
}

}  // namespace

BENCHMARK(PositionProject)->Name("position_100000/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PositionReference)->Name("position_100000/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PositionBackgroundProject)
    ->Name("position_100000_background/project")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(PositionReference)->Name("position_100000_background/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BlinkProject)->Name("blink_200/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BlinkReference)->Name("blink_200/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
