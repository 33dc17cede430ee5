// Shared by the benchmarks that time X input through the window layer
// against the same input on a bare connection: the window layer started with
// one document window, an XTEST connection that makes the input and a bare
// connection with a window of its own that reads it. Runs under a private X
// server. Include after the project's headers: it brings in Xlib.
#pragma once

#include <cstdlib>
#include <mutex>

#include "bench/benchstart.h"
#include "windows/eventq.h"
#include "windows/wind.h"
#include "windows/wstartup.h"

#include "graphics/xdoor.h"
#include <X11/extensions/XTest.h>

struct BenchInput {
    Display *input = nullptr;  // the XTEST connection
    Display *bare = nullptr;   // the reference's own connection
    Window bareWindow = 0;     // the reference's window, taking bareMask
    WindHandle window = nullptr;
};

// Starts the window layer once, takes the launch's application events, makes
// the document window (title, proc) at (100, 100, 300, 300) and the bare
// connection's window taking bareMask. Aborts the benchmark program when a
// step fails.
inline BenchInput &OpenBenchInput(ConstPStr title, WEventProc proc, long bareMask) {
    static BenchInput in;
    static std::once_flag once;
    std::call_once(once, [&] {
        StartWindows();
        gAppInitialized = 1;
        WEvent e;
        while (WGetAppEvent(&e)) {
        }
        Rect r = {100, 100, 300, 300};
        in.window = WCreate(kWStyleDocWindow, title, proc, &r, 0, 1, 0);
        in.input = XOpenDisplay(nullptr);
        in.bare = XOpenDisplay(nullptr);
        if (!in.window || !(*in.window)->xWindow || !in.input || !in.bare) abort();
        in.bareWindow = XCreateSimpleWindow(in.bare, DefaultRootWindow(in.bare), 400, 100, 200, 200, 1, 0, 0);
        XSelectInput(in.bare, in.bareWindow, bareMask);
        XMapWindow(in.bare, in.bareWindow);
        XSync(in.bare, False);
    });
    return in;
}

// Syncs the XTEST and bare connections and drops what the bare one has
// queued.
inline void DrainBareInput(Display *input, Display *bare) {
    XSync(input, False);
    XSync(bare, False);
    while (XPending(bare)) {
        XEvent e;
        XNextEvent(bare, &e);
    }
}
