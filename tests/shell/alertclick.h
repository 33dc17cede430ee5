// Answers a program's alert the way a user does, from outside the program:
// finds the alert's window on the screen (a mapped window without a title
// that is transient for the program's top-level window, as the program's
// dialogs are), finds its buttons in the row at the window's bottom, and
// clicks one of them through XTEST. Cancels the program's file dialog with
// Escape sent to its window. Used by the alertclick tool (for the
// scripts that run the program) and by the VI-window tests.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

// Xlib's per-connection error hook of an extension (declared in its
// internal header, which the project does not include).
extern "C" int (*XESetError(Display *display, int extension,
                            int (*proc)(Display *, xError *, XExtCodes *, int *)))(Display *, xError *, XExtCodes *,
                                                                                   int *);

namespace alertclick {

// An alert as it was found on the screen.
struct Found {
    Window window = 0;
    int x = 0, y = 0;                   // its top-left on the root, inside its border
    int width = 0, height = 0;
    int rootWidth = 0, rootHeight = 0;
    int row = 0;                        // the row clicked, in the window
    std::vector<std::pair<int, int>> buttons;  // each button's columns [left, right)
};

// The first mapped child of the root window titled title with a
// WM_TRANSIENT_FOR hint; 0 when there is none.
inline Window FindTransientWindow(Display *display, const char *title) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; i++) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable || a.override_redirect)
            continue;
        Window owner = 0;
        if (!XGetTransientForHint(display, children[i], &owner)) continue;
        char *text = nullptr;
        if (XFetchName(display, children[i], &text) && text) {
            if (strcmp(text, title) == 0) found = children[i];
            XFree(text);
        }
    }
    if (children) XFree(children);
    return found;
}

// An alert on the screen: a transient window with an empty title.
inline Window FindAlertWindow(Display *display) { return FindTransientWindow(display, ""); }

// Reads the alert's buttons from its pixels: the lowest row that holds
// anything but the window's background (the pixel at (1, 1), which no item
// covers) is the bottom edge of the button row; the columns drawn in the
// band of kBand rows above it, runs closer than kGap merged, are the
// buttons (the row's buttons stand 20 pixels apart). False while the window
// cannot be read or shows no button yet.
inline bool ReadButtons(Display *display, Window w, Found *out) {
    constexpr int kBand = 12, kGap = 8;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable || a.width < 4 || a.height < 4)
        return false;
    XImage *image = XGetImage(display, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long background = XGetPixel(image, 1, 1);
    int bottom = -1;
    for (int y = a.height - 1; y >= 0 && bottom < 0; y--)
        for (int x = 0; x < a.width; x++)
            if (XGetPixel(image, x, y) != background) {
                bottom = y;
                break;
            }
    out->buttons.clear();
    if (bottom >= kBand) {
        int left = -1, last = -1;
        for (int x = 0; x < a.width; x++) {
            bool drawn = false;
            for (int y = bottom - kBand; y <= bottom && !drawn; y++) drawn = XGetPixel(image, x, y) != background;
            if (!drawn) continue;
            if (left >= 0 && x - last > kGap) {
                out->buttons.emplace_back(left, last + 1);
                left = -1;
            }
            if (left < 0) left = x;
            last = x;
        }
        if (left >= 0) out->buttons.emplace_back(left, last + 1);
    }
    XDestroyImage(image);
    if (out->buttons.empty()) return false;
    out->window = w;
    out->width = a.width;
    out->height = a.height;
    out->row = bottom - kBand / 2;
    Window child = 0;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &out->x, &out->y, &child);
    out->rootWidth = DisplayWidth(display, DefaultScreen(display));
    out->rootHeight = DisplayHeight(display, DefaultScreen(display));
    return true;
}

// Whether the window is gone from the screen (unmapped or destroyed).
inline bool Gone(Display *display, Window w) {
    XWindowAttributes a{};
    XErrorHandler old = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const bool gone = !XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable;
    XSync(display, False);
    XSetErrorHandler(old);
    return gone;
}

// Waits up to timeoutMs for an alert showing `buttons` buttons, clicks
// button `click` (1-based) in the middle of its columns, on the button row,
// and waits (as long again) for the alert to leave the screen, so that the
// next call finds the next alert.
// Returns: true once the click answered the alert, with what was found in
// *out; false when no such alert showed in time or the click did not end
// it (*out then holds the last alert seen, if any).
inline bool AnswerAlert(Display *display, int buttons, int click, int timeoutMs, Found *out) {
    // The time-out is kept on the clock, not by counting pauses.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Window w = FindAlertWindow(display);
        if (w && ReadButtons(display, w, out) && int(out->buttons.size()) == buttons) break;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        poll(nullptr, 0, 20);
    }
    if (click < 1 || click > buttons) return false;
    const auto [left, right] = out->buttons[size_t(click - 1)];
    XTestFakeMotionEvent(display, DefaultScreen(display), out->x + (left + right) / 2, out->y + out->row,
                         CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    const auto gone = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Gone(display, out->window)) {
        if (std::chrono::steady_clock::now() >= gone) return false;
        poll(nullptr, 0, 20);
    }
    return true;
}

// The program's file dialog on the screen: a transient window titled
// "File Dialog".
inline Window FindFileDialogWindow(Display *display) { return FindTransientWindow(display, "File Dialog"); }

// Makes every X error of the connection's own requests harmless to the
// process: the windows it asks about are the program's and may go at any
// time. Per connection, so it does not touch the handler the program in the
// same process installs for its own connection. A request that waits for a
// reply and meets an error fails (the hook's code is what Xlib's reply
// routine returns): left unset, the call would read the error's bytes as
// its reply.
inline void IgnoreErrors(Display *display) {
    XExtCodes *codes = XAddExtension(display);
    if (codes)
        XESetError(display, codes->extension, [](Display *, xError *, XExtCodes *, int *code) {
            *code = 0;
            return 1;
        });
}

// Waits up to timeoutMs for the program's file dialog to be on the screen
// (mapped and viewable), and leaves it there.
// Returns: whether it showed in time. The connection's errors must be
// ignored (IgnoreErrors).
inline bool WaitFileDialog(Display *display, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        XWindowAttributes a{};
        if (Window w = FindFileDialogWindow(display); w && XGetWindowAttributes(display, w, &a) &&
                                                      a.map_state == IsViewable)
            return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        poll(nullptr, 0, 20);
    }
}

// Waits up to timeoutMs for the program's file dialog, cancels it with
// Escape sent to its window, and waits (as long again) for it to leave the
// screen.
// Returns: true once the dialog is gone; false when none showed in time or
// it stayed after the key. The connection's errors must be ignored
// (IgnoreErrors).
inline bool CancelFileDialog(Display *display, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Window w = 0;
    XWindowAttributes a{};
    while (!(w = FindFileDialogWindow(display)) || !XGetWindowAttributes(display, w, &a)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        poll(nullptr, 0, 20);
    }
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), a.width / 2, 4, &x, &y, &child);
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    const auto gone = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The key is typed again while the dialog stays: the first may come
    // before the dialog takes its first events.
    const auto shown = [display, w] {
        XWindowAttributes now{};
        return XGetWindowAttributes(display, w, &now) && now.map_state == IsViewable;
    };
    for (auto next = std::chrono::steady_clock::now(); shown();) {
        if (std::chrono::steady_clock::now() >= gone) return false;
        if (std::chrono::steady_clock::now() >= next) {
            // The key is sent to the dialog's window itself: where the
            // keyboard's focus is does not matter.
            XEvent key{};
            key.xkey.type = KeyPress;
            key.xkey.display = display;
            key.xkey.window = w;
            key.xkey.root = DefaultRootWindow(display);
            key.xkey.x = a.width / 2;
            key.xkey.y = 4;
            key.xkey.x_root = x;
            key.xkey.y_root = y;
            key.xkey.keycode = escape;
            key.xkey.same_screen = True;
            XSendEvent(display, w, False, KeyPressMask, &key);
            key.xkey.type = KeyRelease;
            XSendEvent(display, w, False, KeyReleaseMask, &key);
            XSync(display, False);
            next = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        }
        poll(nullptr, 0, 20);
    }
    return true;
}

// Whether the alert's window was centred horizontally on the screen: the
// placement leaves room for a window manager's frame on either side, so the
// gaps at the left and right may differ by that much (slack pixels).
inline bool CentredAcross(const Found &f, int slack = 24) {
    const int left = f.x, right = f.rootWidth - (f.x + f.width);
    return left - right <= slack && right - left <= slack;
}

}  // namespace alertclick
