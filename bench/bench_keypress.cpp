// Cost of a key press and release made with XTEST until weKey (and the idle
// event of the release) has reached a window's event procedure through
// one-pass main loops, against the same press and release read from a bare
// connection with XNextEvent, in the same run. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/benchstart.h"
#include "platform/qberrors.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
#include "windows/wstartup.h"

#include "bench/benchinput.h"

namespace {

Display *gInput = nullptr;  // the XTEST connection
Display *gBare = nullptr;   // the reference's own connection
Window gBareWindow = 0;
WindHandle gWindow = nullptr;
KeyCode gKey = 0;
int32 gKeys = 0, gIdles = 0;

int32 CountKeys(WEvent *event, intptr_t) {
    if (event->what == weKey) gKeys++;
    else if (event->what == weMouseIdle) gIdles++;
    return 1;
}

void Setup() {
    const BenchInput &in = OpenBenchInput("Keys"_ps, CountKeys, KeyPressMask | KeyReleaseMask);
    gInput = in.input;
    gBare = in.bare;
    gBareWindow = in.bareWindow;
    gWindow = in.window;
    if (!gKey && !(gKey = XKeysymToKeycode(gInput, XK_a))) abort();
}

// Gives the window the X input focus and the pointer, and lets every
// connection take what that brought.
void FocusOn(Window window, int x, int y) {
    XSetInputFocus(gInput, window, RevertToPointerRoot, CurrentTime);
    XTestFakeMotionEvent(gInput, DefaultScreen(gInput), x, y, CurrentTime);
    DrainBareInput(gInput, gBare);
    XSync(gDisplay, False);
    while (XPending(gDisplay)) WMainLoop(0);
}

void PressAndRelease() {
    XTestFakeKeyEvent(gInput, gKey, True, CurrentTime);
    XTestFakeKeyEvent(gInput, gKey, False, CurrentTime);
    XFlush(gInput);
}

void BM_KeyProject(benchmark::State &state) {
    Setup();
    FocusOn((*gWindow)->xWindow, 150, 150);
    for (auto _ : state) {
        gKeys = gIdles = 0;
        PressAndRelease();
        while (!(gKeys && gIdles)) WMainLoop(0);
    }
}

void BM_KeyReference(benchmark::State &state) {
    Setup();
    FocusOn(gBareWindow, 450, 150);
    for (auto _ : state) {
        PressAndRelease();
        bool press = false, release = false;
        while (!(press && release)) {
            XEvent e;
            XNextEvent(gBare, &e);
            press = press || e.type == KeyPress;
            release = release || e.type == KeyRelease;
        }
    }
}

BENCHMARK(BM_KeyProject)->Name("keypress/project");
BENCHMARK(BM_KeyReference)->Name("keypress/reference");

}  // namespace
