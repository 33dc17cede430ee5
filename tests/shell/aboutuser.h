// A user at the screen, for the tests that run the whole program inside the
// test on the test server: on a connection of its own, it waits for the
// about box, looks at it until it shows what the test waits for (with the
// ink and text widths of textink.h) and clicks in it. Shared by the tests
// of the help and about windows and of the VI server's status line. Include after the X fixture.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/waitlimit.h"
#include "tests/shell/alertclick.h"
#include "tests/shell/textink.h"

namespace aboutuser {

using ::Ink;
using ::InkIn;
using ::Width;

// The about box's size: the launch picture's rectangle, 25 pixels taller.
constexpr int kAboutWidth = 560, kAboutHeight = 455;

// The user: once the about box (the new window of kAboutWidth by
// kAboutHeight) is on the screen, reads its pixels until seen(pixels, width,
// height) holds, or the deadline comes near, when the box is clicked all the
// same so that the program goes on; then clicks in its middle. The last
// pixels read stay in picture.
class AboutUser {
public:
    explicit AboutUser(std::function<bool(const std::vector<uint32_t> &, int, int)> seen) : seen_(std::move(seen)) {}
    ~AboutUser() { Stop(); }
    AboutUser(const AboutUser &) = delete;
    AboutUser &operator=(const AboutUser &) = delete;

    void Run(const std::string &displayName) {
        thread_ = std::thread([this, displayName] { Watch(displayName); });
    }
    // Waits for the user to be done (the test's command has returned).
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::vector<uint32_t> picture;
    int width = 0, height = 0;
    bool found = false, shown = false, clicked = false;

private:
    using Clock = std::chrono::steady_clock;

    void Watch(const std::string &displayName) {
        Display *d = XOpenDisplay(displayName.c_str());
        if (!d) return;
        // A window listed may be gone by the time it is looked at.
        alertclick::IgnoreErrors(d);
        const auto deadline = Clock::now() + kHangTime;
        while (!stop_ && !clicked && Clock::now() < deadline) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
            for (unsigned i = 0; i < n && !clicked; i++) {
                XWindowAttributes a{};
                if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable ||
                    a.width != kAboutWidth || a.height != kAboutHeight)
                    continue;
                found = true;
                XImage *image = XGetImage(d, children[i], 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes,
                                          ZPixmap);
                if (!image) continue;
                std::vector<uint32_t> px;
                for (int y = 0; y < a.height; y++)
                    for (int x = 0; x < a.width; x++) px.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
                XDestroyImage(image);
                picture = std::move(px);
                width = a.width, height = a.height;
                // Not drawn whole yet: looked at again.
                shown = seen_(picture, width, height);
                if (!shown && Clock::now() < deadline - std::chrono::seconds(2)) continue;
                int rx = 0, ry = 0;
                Window child = 0;
                XTranslateCoordinates(d, children[i], DefaultRootWindow(d), a.width / 2, a.height / 2, &rx, &ry,
                                      &child);
                XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, rx, ry);
                XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
                XTestFakeButtonEvent(d, 1, True, CurrentTime);
                XTestFakeButtonEvent(d, 1, False, CurrentTime);
                XSync(d, False);
                clicked = true;
            }
            if (children) XFree(children);
            if (!clicked) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XCloseDisplay(d);
    }

    std::function<bool(const std::vector<uint32_t> &, int, int)> seen_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace aboutuser
