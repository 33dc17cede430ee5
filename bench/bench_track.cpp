// Cost of a pointer motion made with XTEST until WGetTrackEvent returns it
// as weMouseMove, against the same motion read from a bare connection with
// XNextEvent, in the same run. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/benchstart.h"
#include "platform/qberrors.h"
#include "windows/eventq.h"
#include "windows/wind.h"
#include "windows/wstartup.h"
#include "windows/wtrack.h"

#include "bench/benchinput.h"

namespace {

Display *gInput = nullptr;  // the XTEST connection
Display *gBare = nullptr;   // the reference's own connection
Window gBareWindow = 0;
WindHandle gWindow = nullptr;

void Setup() {
    const BenchInput &in = OpenBenchInput("Track"_ps, nullptr, PointerMotionMask);
    gInput = in.input;
    gBare = in.bare;
    gBareWindow = in.bareWindow;
    gWindow = in.window;
}

// The root position of a point inside the X window.
void RootOf(Display *display, Window window, int x, int y, int *rootX, int *rootY) {
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, rootX, rootY, &child);
}

// Moves the pointer into the window and lets every connection take what
// that brought; gives the root position of the window's point (20, 20).
void PointInto(Display *display, Window window, int *x, int *y) {
    RootOf(display, window, 20, 20, x, y);
    XTestFakeMotionEvent(gInput, DefaultScreen(gInput), *x, *y, CurrentTime);
    DrainBareInput(gInput, gBare);
    XSync(gDisplay, False);
    while (XPending(gDisplay)) {
        XEvent e;
        XNextEvent(gDisplay, &e);
    }
}

// Moves the pointer one pixel, back and forth, so that every move is one.
void Move(int x, int y, int i) {
    XTestFakeMotionEvent(gInput, DefaultScreen(gInput), x + (i & 1), y, CurrentTime);
    XFlush(gInput);
}

void BM_TrackProject(benchmark::State &state) {
    Setup();
    int x = 0, y = 0;
    PointInto(gDisplay, (*gWindow)->xWindow, &x, &y);
    WStartTrack();
    int i = 0;
    for (auto _ : state) {
        Move(x, y, ++i);
        WEvent e{};
        do WGetTrackEvent(&e, -1);
        while (e.what != weMouseMove);
    }
    WEndTrack();
}

void BM_TrackReference(benchmark::State &state) {
    Setup();
    int x = 0, y = 0;
    PointInto(gBare, gBareWindow, &x, &y);
    int i = 0;
    for (auto _ : state) {
        Move(x, y, ++i);
        XEvent e;
        do XNextEvent(gBare, &e);
        while (e.type != MotionNotify);
    }
}

BENCHMARK(BM_TrackProject)->Name("track/project");
BENCHMARK(BM_TrackReference)->Name("track/reference");

}  // namespace
