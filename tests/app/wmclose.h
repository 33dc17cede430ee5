// What a window manager does to a program's windows, for the tests that run
// the program and watch it from outside: finds a top-level window by its
// name and asks it to close with WM_PROTOCOLS / WM_DELETE_WINDOW. Used by
// wmdelete and the VI-window tests.
#pragma once

#include <cstring>

#include <X11/Xlib.h>

namespace wmclose {

// The first child of the root window whose name is name (with prefix: that
// starts with name); 0 when there is none.
inline Window FindNamed(Display *display, const char *name, bool prefix = false) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    const size_t length = strlen(name);
    for (unsigned int i = 0; i < count && !found; i++) {
        char *text = nullptr;
        if (XFetchName(display, children[i], &text) && text) {
            if (prefix ? strncmp(text, name, length) == 0 : strcmp(text, name) == 0) found = children[i];
            XFree(text);
        }
    }
    if (children) XFree(children);
    return found;
}

// Sends window the WM_DELETE_WINDOW message of WM_PROTOCOLS and syncs.
inline void SendDeleteWindow(Display *display, Window window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &e);
    XSync(display, False);
}

}  // namespace wmclose
