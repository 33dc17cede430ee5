// A window manager played by a test from a connection of its own, since the
// test server runs none: it puts a program window into a frame window with
// chosen insets, moves the frame, answers the window's configure and map
// requests the way a window manager that keeps the frame's top-left where
// the window asked for its own does, and tells the window of each change
// with a configure event of its own (a synthetic one).
// Include it after tests/windows/xtest.h.
#pragma once

#include <string>

#include "platform/qbrect.h"

class WMPlay {
public:
    explicit WMPlay(const std::string &displayName) : d_(XOpenDisplay(displayName.c_str())) {}
    // Closing the connection destroys the frame; the client, in the
    // manager's save-set, goes back to the root window unharmed.
    ~WMPlay() {
        if (d_) XCloseDisplay(d_);
    }
    WMPlay(const WMPlay &) = delete;
    WMPlay &operator=(const WMPlay &) = delete;

    Display *display() const { return d_; }
    Window frame() const { return frame_; }

    // Puts the client into a new frame whose insets {top, left, bottom,
    // right} run from the client's content (inside its border) to the
    // frame's outer edge; the content keeps its place on the screen. The
    // client hears of it with a configure of the manager's own.
    Window Adopt(Window client, Rect insets) {
        client_ = client;
        insets_ = insets;
        Window root = DefaultRootWindow(d_), child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(d_, client, root, 0, 0, &x, &y, &child);
        Window unusedRoot = 0;
        int cx = 0, cy = 0;
        unsigned depth = 0;
        XGetGeometry(d_, client, &unusedRoot, &cx, &cy, &width_, &height_, &border_, &depth);
        frame_ = XCreateSimpleWindow(d_, root, x - insets.left, y - insets.top, FrameWidth(),
                                     FrameHeight(), 0, 0, 0);
        XSelectInput(d_, frame_, SubstructureRedirectMask);
        XAddToSaveSet(d_, client);
        XMapWindow(d_, frame_);
        XReparentWindow(d_, client, frame_, insets.left - int(border_), insets.top - int(border_));
        XSync(d_, False);
        Tell();
        return frame_;
    }

    // Moves the frame so that the content's top-left lies at (x, y) on the
    // screen, and tells the client.
    void MoveContentTo(int x, int y) {
        XMoveWindow(d_, frame_, x - insets_.left, y - insets_.top);
        XSync(d_, False);
        Tell();
    }

    // Sends the client a configure of the manager's own claiming the size,
    // without changing anything.
    void ClaimSize(unsigned width, unsigned height) {
        width_ = width;
        height_ = height;
        Tell();
    }

    // Resizes the client itself: the server then sends the client its own
    // configure.
    void ResizeClient(unsigned width, unsigned height) {
        width_ = width;
        height_ = height;
        XResizeWindow(d_, frame_, FrameWidth(), FrameHeight());
        XResizeWindow(d_, client_, width, height);
        XSync(d_, False);
    }

    // Answers the requests the client made of its window since the last
    // call: a move puts the frame's top-left where the client asked for its
    // own, a size change resizes the client and the frame, and a
    // configure of the manager's own follows; a map request maps it.
    // Returns how many requests were answered.
    int Serve() {
        int answered = 0;
        XSync(d_, False);
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type == MapRequest) {
                XMapWindow(d_, e.xmaprequest.window);
                answered++;
                continue;
            }
            if (e.type != ConfigureRequest || e.xconfigurerequest.window != client_) continue;
            const XConfigureRequestEvent &r = e.xconfigurerequest;
            if (r.value_mask & CWWidth) width_ = unsigned(r.width);
            if (r.value_mask & CWHeight) height_ = unsigned(r.height);
            XResizeWindow(d_, client_, width_, height_);
            XResizeWindow(d_, frame_, FrameWidth(), FrameHeight());
            if (r.value_mask & (CWX | CWY)) {
                int fx = 0, fy = 0;
                Window child = 0;
                XTranslateCoordinates(d_, frame_, DefaultRootWindow(d_), 0, 0, &fx, &fy, &child);
                XMoveWindow(d_, frame_, (r.value_mask & CWX) ? r.x : fx, (r.value_mask & CWY) ? r.y : fy);
            }
            XSync(d_, False);
            Tell();
            answered++;
        }
        XSync(d_, False);
        return answered;
    }

private:
    unsigned FrameWidth() const { return width_ + unsigned(insets_.left + insets_.right); }
    unsigned FrameHeight() const { return height_ + unsigned(insets_.top + insets_.bottom); }

    // The configure a window manager sends: where the client's outer corner
    // lies on the screen, and its size.
    void Tell() {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(d_, client_, DefaultRootWindow(d_), 0, 0, &x, &y, &child);
        XEvent e{};
        e.xconfigure.type = ConfigureNotify;
        e.xconfigure.event = client_;
        e.xconfigure.window = client_;
        e.xconfigure.x = x - int(border_);
        e.xconfigure.y = y - int(border_);
        e.xconfigure.width = int(width_);
        e.xconfigure.height = int(height_);
        e.xconfigure.border_width = int(border_);
        XSendEvent(d_, client_, False, StructureNotifyMask, &e);
        XSync(d_, False);
    }

    Display *d_;
    Window frame_ = 0, client_ = 0;
    Rect insets_{};
    unsigned width_ = 0, height_ = 0, border_ = 0;
};
