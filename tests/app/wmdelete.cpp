// Closes a program's window the way a window manager does: waits for a
// window of the name among the root window's children and sends it the
// WM_PROTOCOLS message WM_DELETE_WINDOW. The program-exit and launch tests
// use it on the program's hidden top-level window.
//   wmdelete DISPLAY NAME [TIMEOUT_MS]
// Status 0 once sent; 1 when no such window appeared in time (default 30 s).
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>

#include "tests/app/wmclose.h"

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: wmdelete DISPLAY NAME [TIMEOUT_MS]\n");
        return 2;
    }
    long timeout = argc > 3 ? strtol(argv[3], nullptr, 10) : 30000;
    Display *display = XOpenDisplay(argv[1]);
    if (!display) {
        fprintf(stderr, "wmdelete: cannot open %s\n", argv[1]);
        return 1;
    }
    // Windows come and go while the tree is walked (the launch window closes
    // as a document opens): an error about a window already gone is no
    // failure, and the walk goes on.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    // The time-out is kept on the clock, not by counting pauses: on a loaded
    // machine each look and each pause take longer than the pause asked for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    Window window = 0;
    while (!(window = wmclose::FindNamed(display, argv[2])) && std::chrono::steady_clock::now() < deadline)
        poll(nullptr, 0, 20);
    if (!window) {
        fprintf(stderr, "wmdelete: no window named %s\n", argv[2]);
        XCloseDisplay(display);
        return 1;
    }
    wmclose::SendDeleteWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
