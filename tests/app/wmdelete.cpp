// Closes a program's window the way a window manager does: waits for a
// window of the name among the root window's children and sends it the
// WM_PROTOCOLS message WM_DELETE_WINDOW. The program-exit test uses it on the
// program's hidden top-level window.
//   wmdelete DISPLAY NAME [TIMEOUT_MS]
// Status 0 once sent; 1 when no such window appeared in time (default 30 s).
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>

namespace {

// The first child of the root window named name; 0 when there is none.
Window FindNamed(Display *display, const char *name) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; i++) {
        char *text = nullptr;
        if (XFetchName(display, children[i], &text) && text) {
            if (strcmp(text, name) == 0) found = children[i];
            XFree(text);
        }
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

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
    for (long waited = 0; !(window = FindNamed(display, argv[2])) && waited < timeout; waited += 20)
        poll(nullptr, 0, 20);
    if (!window) {
        fprintf(stderr, "wmdelete: no window named %s\n", argv[2]);
        XCloseDisplay(display);
        return 1;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &e);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
