// Cost of a key press and release made with XTEST until weKey (and the idle
// event of the release) has reached a window's event procedure through
// one-pass main loops, against the same press and release read from a bare
// connection with XNextEvent, in the same run. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>

#include "bench/benchstart.h"
#include "platform/qberrors.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
#include "windows/wstartup.h"

#include "graphics/xdoor.h"
#include <X11/extensions/XTest.h>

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
    static std::once_flag once;
    std::call_once(once, [] {
        StartWindows();
        gAppInitialized = 1;
        WEvent e;
        while (WGetAppEvent(&e)) {
        }
        Rect r = {100, 100, 300, 300};
        gWindow = WCreate(kWStyleDocWindow, "Keys"_ps, CountKeys, &r, 0, 1, 0);
        gInput = XOpenDisplay(nullptr);
        gBare = XOpenDisplay(nullptr);
        if (!gWindow || !(*gWindow)->xWindow || !gInput || !gBare) abort();
        gBareWindow = XCreateSimpleWindow(gBare, DefaultRootWindow(gBare), 400, 100, 200, 200, 1, 0, 0);
        XSelectInput(gBare, gBareWindow, KeyPressMask | KeyReleaseMask);
        XMapWindow(gBare, gBareWindow);
        XSync(gBare, False);
        gKey = XKeysymToKeycode(gInput, XK_a);
        if (!gKey) abort();
    });
}

// Gives the window the X input focus and the pointer, and lets every
// connection take what that brought.
void FocusOn(Window window, int x, int y) {
    XSetInputFocus(gInput, window, RevertToPointerRoot, CurrentTime);
    XTestFakeMotionEvent(gInput, DefaultScreen(gInput), x, y, CurrentTime);
    XSync(gInput, False);
    XSync(gBare, False);
    while (XPending(gBare)) {
        XEvent e;
        XNextEvent(gBare, &e);
    }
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
