// Cost of scrolling through the drawable table against bare Xlib, in the
// same run on a 24-bit screen: 100 DScrollRect of a 400 by 400 rectangle of
// a pixmap port by one row (nothing invalidated or painted), beside 100
// XCopyArea of the same 400 by 399 pixels by one row with a GC of its own.
// Both GCs report graphics exposures, so each copy on either side is
// answered by a NoExpose. Each side ends in XSync; the answers are taken off
// the connection (and the project's expose queue) outside the timing.
// Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>

#include "bench/benchdisplay.h"
#include "graphics/drawport.h"
#include "graphics/exposequeue.h"
#include "windows/wstartup.h"

#include "graphics/xdoor.h"

namespace {

constexpr int32 kScrolls = 100;
constexpr int16 kSide = 400;

Pixmap gPort = 0;  // the port's X pixmap
GC gReferenceGC = nullptr;

void Setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        gPort = Pixmap(OpenPixmapPort(QB_APP_RESOURCE_FILE, kSide, kSide));
        // XCreateGC's defaults: copy, graphics exposures on.
        gReferenceGC = XCreateGC(gDisplay, gPort, 0, nullptr);
        XSync(gDisplay, False);
    });
}

// Takes the copies' NoExpose answers off the connection and forgets the
// project's offsets that wait for them.
void TakeAnswers() {
    XEvent e;
    while (XPending(gDisplay)) XNextEvent(gDisplay, &e);
    XResetGraphicsExpose();
}

void ScrollProject(benchmark::State &state) {
    Setup();
    const Rect r = {0, 0, kSide, kSide};
    for (auto _ : state) {
        for (int32 i = 0; i < kScrolls; i++) DScrollRect(&r, 0, 1, 0, kDColorNone, kDColorNone);
        XSync(gDisplay, False);
        state.PauseTiming();
        TakeAnswers();
        state.ResumeTiming();
    }
}

void ScrollReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        for (int32 i = 0; i < kScrolls; i++)
            XCopyArea(gDisplay, gPort, gPort, gReferenceGC, 0, 0, kSide, kSide - 1, 0, 1);
        XSync(gDisplay, False);
        state.PauseTiming();
        TakeAnswers();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(ScrollProject)->Name("scroll400/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScrollReference)->Name("scroll400/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
