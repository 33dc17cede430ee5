// A second X client for tests of the PRIMARY selection: it takes PRIMARY,
// asks its owner for conversions and reads the answers, and answers
// requests itself on a thread of its own.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace xpeer {

// What the second client answers a request with: the property's type,
// format and items as Xlib takes them (format 16 as shorts, 32 as longs),
// or a refusal (property None) when refuse is set.
struct Answer {
    Atom type = XA_STRING;
    int format = 8;
    std::vector<unsigned char> bytes;
    std::vector<short> shorts;
    std::vector<long> longs;
    bool refuse = false;

    static Answer Text(const std::string &s) {
        Answer a;
        a.bytes.assign(s.begin(), s.end());
        return a;
    }
    const unsigned char *Data() const {
        if (format == 16) return reinterpret_cast<const unsigned char *>(shorts.data());
        if (format == 32) return reinterpret_cast<const unsigned char *>(longs.data());
        return bytes.data();
    }
    int Count() const { return int(format == 16 ? shorts.size() : format == 32 ? longs.size() : bytes.size()); }
};

// A property as the second client reads it.
struct Property {
    Atom type = None;
    int format = 0;
    std::string bytes;        // format 8
    std::vector<long> longs;  // format 32
};

// Another X client with a connection and a window of its own. It takes
// PRIMARY, asks for conversions and reads the answers; Serve answers the
// requests it gets as owner on a thread of its own until Stop.
class Peer {
public:
    explicit Peer(const std::string &name) {
        display_ = XOpenDisplay(name.c_str());
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
        property_ = XInternAtom(display_, "PEER_PROPERTY", False);
        XSync(display_, False);
    }
    ~Peer() {
        Stop();
        if (display_) XCloseDisplay(display_);
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    Display *display() const { return display_; }
    Window window() const { return window_; }
    Atom property() const { return property_; }

    void TakePrimary() {
        XSetSelectionOwner(display_, XA_PRIMARY, window_, CurrentTime);
        XSync(display_, False);
    }
    // Asks PRIMARY's owner to convert to target into property of the window.
    void Ask(Atom target, Atom property) {
        XConvertSelection(display_, XA_PRIMARY, target, property, window_, CurrentTime);
        XFlush(display_);
    }
    bool TakeNotify(XSelectionEvent *out) {
        XEvent e;
        if (!XCheckTypedWindowEvent(display_, window_, SelectionNotify, &e)) return false;
        *out = e.xselection;
        return true;
    }
    // The property of the window, read whole and deleted.
    Property Read(Atom property) {
        Property p;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display_, window_, property, 0, 0x7fffffff, True, AnyPropertyType, &p.type,
                               &p.format, &count, &after, &data) != Success)
            return p;
        if (p.format == 8) p.bytes.assign(reinterpret_cast<const char *>(data), count);
        if (p.format == 32) {
            const long *items = reinterpret_cast<const long *>(data);
            p.longs.assign(items, items + count);
        }
        if (data) XFree(data);
        return p;
    }
    // Destroys the window; the client goes on without one.
    void LoseWindow() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        window_ = 0;
    }

    // Answers every SelectionRequest with answer until Stop, counting them.
    void Serve(Answer answer) {
        Stop();
        answer_ = std::move(answer);
        answered_ = 0;
        if (pipe(stop_) != 0) return;
        thread_ = std::thread([this] { ServeLoop(); });
    }
    void Stop() {
        if (!thread_.joinable()) return;
        const char c = 0;
        (void)!write(stop_[1], &c, 1);
        thread_.join();
        close(stop_[0]);
        close(stop_[1]);
    }
    int answered() const { return answered_; }

private:
    void ServeLoop() {
        for (;;) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type == SelectionRequest) AnswerRequest(e.xselectionrequest);
            }
            pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
            poll(fds, 2, -1);
            if (fds[1].revents) return;
        }
    }
    void AnswerRequest(const XSelectionRequestEvent &r) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        if (!answer_.refuse) {
            XChangeProperty(display_, r.requestor, r.property, answer_.type, answer_.format, PropModeReplace,
                            answer_.Data(), answer_.Count());
            reply.xselection.property = r.property;
        }
        XSendEvent(display_, r.requestor, False, NoEventMask, &reply);
        XFlush(display_);
        answered_++;
    }

    Display *display_ = nullptr;
    Window window_ = 0;
    Atom property_ = None;
    Answer answer_;
    std::thread thread_;
    int stop_[2] = {-1, -1};
    std::atomic<int> answered_{0};
};

}  // namespace xpeer
