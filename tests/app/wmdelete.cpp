// Closes a program's window the way a window manager does: waits for a
// window of the name among the root window's children and sends it the
// WM_PROTOCOLS message WM_DELETE_WINDOW. The program-exit and launch tests
// use it on the program's hidden top-level window, scripts/run.sh on the
// sample's VI window.
//   wmdelete DISPLAY NAME [TIMEOUT_MS]
// Status 0 once sent; 1 when no such window appeared in time (default 30 s).
#include <poll.h>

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
    Window window = 0;
    for (long waited = 0; !(window = wmclose::FindNamed(display, argv[2])) && waited < timeout; waited += 20)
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
