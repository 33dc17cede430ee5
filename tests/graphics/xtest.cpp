// The X test fixture: screen checks, XTEST input, the bounded pump and pixel
// read-back. Every test that needs a display links it.
#include "tests/graphics/xtest.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <X11/extensions/XTest.h>

namespace {

// The longest text, "0x" with 16 digits and the closing null, takes 19 of the 24 bytes.
std::string Hex(unsigned long v) {
    char buf[24];
    snprintf(buf, sizeof buf, "0x%lx", v);
    return buf;
}

const char *ClassName(int c) {
    switch (c) {
    case StaticGray: return "StaticGray";
    case GrayScale: return "GrayScale";
    case StaticColor: return "StaticColor";
    case PseudoColor: return "PseudoColor";
    case TrueColor: return "TrueColor";
    case DirectColor: return "DirectColor";
    }
    return "unknown";
}

// A channel's value scaled from its mask's width to 8 bits.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
    // A colormapped visual has zero masks; without this return the bit count below would be
    // undefined and the division would be by zero.
    if (!mask) return 0;
    int shift = __builtin_ctzl(mask);
    unsigned long max = mask >> shift;
    // Adding max / 2 rounds to nearest. With mask 0xf800 the shift is 11 and max is 31, so a
    // channel value of 16 gives (4080 + 15) / 31 = 132, and 31 gives 255.
    return uint32_t((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

// Xlib calls this while it handles the error reply, so it must send no request of its own;
// XGetErrorText only looks the text up on the client side.
int FailOnXError(Display *display, XErrorEvent *error) {
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    ADD_FAILURE() << "X error " << int(error->error_code) << " (" << text << ") of request "
                  << int(error->request_code) << "." << int(error->minor_code) << " on resource "
                  << Hex(error->resourceid);
    // Xlib ignores the value; what matters is returning at all, since the default handler would
    // exit the program.
    return 0;
}

}  // namespace

void XDisplayTest::SetUp() {
    const char *display = getenv("DISPLAY");
    // Kept apart from the saved string so that TearDown can tell an unset DISPLAY from an empty
    // one.
    hadDisplay_ = display != nullptr;
    savedDisplay_ = display ? display : "";
    previousHandler_ = XTrapInstall(FailOnXError);
}

void XDisplayTest::TearDown() {
    XDoorReset();
    // Compared before display_ is cleared, and left alone if the test has pointed gDisplay at
    // another connection.
    if (gDisplay == display_) gDisplay = nullptr;
    if (input_) XCloseDisplay(input_);
    if (display_) XCloseDisplay(display_);
    input_ = display_ = nullptr;
    // Comes after the closes: XCloseDisplay does a final sync, and errors of requests still under
    // way then reach the handler and fail the test.
    XTrapUninstall(previousHandler_);
    if (hadDisplay_)
        setenv("DISPLAY", savedDisplay_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

std::string XDisplayTest::ScreenName(int screen) {
    const char *env = getenv("DISPLAY");
    std::string name = env ? env : "";
    // ":N" or "host:N", with any ".screen" replaced.
    size_t colon = name.rfind(':');
    // The dot is searched for only after the last colon, so dots in a host name stay:
    // "my.host:0.1" with screen 2 becomes "my.host:0.2".
    if (colon != std::string::npos) {
        size_t dot = name.find('.', colon);
        if (dot != std::string::npos) name.erase(dot);
    }
    return name + "." + std::to_string(screen);
}

::testing::AssertionResult XDisplayTest::ScreenIs(Display *display, const XScreenSpec &spec) {
    // The default screen of a connection is the one its display name ended in, so this checks the
    // screen that ScreenName asked for.
    int s = XDefaultScreen(display);
    int depth = XDefaultDepth(display, s);
    Visual *v = XDefaultVisual(display, s);
    if (depth == spec.depth && v->c_class == spec.visualClass && v->red_mask == spec.red &&
        v->green_mask == spec.green && v->blue_mask == spec.blue)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "screen " << s << " has depth " << depth << ", " << ClassName(v->c_class)
           << ", masks " << Hex(v->red_mask) << "/" << Hex(v->green_mask) << "/"
           << Hex(v->blue_mask) << "; the test wants depth " << spec.depth << ", "
           << ClassName(spec.visualClass) << ", masks " << Hex(spec.red) << "/"
           << Hex(spec.green) << "/" << Hex(spec.blue);
}

::testing::AssertionResult XDisplayTest::OpenScreen(int screen, const XScreenSpec &spec) {
    // A second open would overwrite display_, and TearDown could then no longer close the first
    // connection.
    if (display_) return ::testing::AssertionFailure() << "the test has a screen open already";
    std::string name = ScreenName(screen);
    display_ = XOpenDisplay(name.c_str());
    if (!display_)
        return ::testing::AssertionFailure()
               << "cannot open " << name << " (is the test running under tests/withx.sh?)";
    screen_ = screen;
    // Set before the check, so a screen that does not match still leaves its connection open until
    // TearDown closes it.
    gDisplay = display_;
    return ScreenIs(display_, spec);
}

// Opens the input connection on first use and then keeps it. It goes to screen_, so OpenScreen
// must have run before, or screen 0 is used. On failure it has already failed the test and returns
// null, which the callers only need to skip.
Display *XDisplayTest::Input() {
    if (input_) return input_;
    std::string name = ScreenName(screen_);
    input_ = XOpenDisplay(name.c_str());
    if (!input_) {
        ADD_FAILURE() << "cannot open a second connection to " << name;
        return nullptr;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(input_, &event, &error, &major, &minor)) {
        ADD_FAILURE() << "the server has no XTEST extension";
        // Closed and cleared so that the early return above cannot hand out a connection without
        // XTEST on the next call.
        XCloseDisplay(input_);
        input_ = nullptr;
    }
    return input_;
}

void XDisplayTest::MovePointer(int x, int y) {
    if (Display *d = Input()) {
        // A fake motion keeps the pointer on the screen it is on: a pointer
        // on another screen is first warped to this one.
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask))
            XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
        XTestFakeMotionEvent(d, XDefaultScreen(d), x, y, CurrentTime);
        XSync(d, False);
    }
}

namespace {

// Sends a button going down or up through XTEST and waits for the server to
// take it; does nothing without a connection.
void FakeButton(Display *d, unsigned button, Bool down) {
    // Input() has already reported the missing connection.
    if (!d) return;
    XTestFakeButtonEvent(d, button, down, CurrentTime);
    XSync(d, False);
}

// The same for the key that types the key sym; a key sym that no key of the
// keyboard types fails the test.
void FakeKey(Display *d, KeySym key, Bool down) {
    if (!d) return;
    // Finds the key only, not the modifiers: on a usual layout the key syms for "a" and "A" give
    // the same code, and a test that wants the capital must press Shift itself.
    KeyCode code = XKeysymToKeycode(d, key);
    if (!code) {
        ADD_FAILURE() << "no key code for key sym " << Hex(key);
        return;
    }
    XTestFakeKeyEvent(d, code, down, CurrentTime);
    XSync(d, False);
}

}  // namespace

void XDisplayTest::PressButton(unsigned button) { FakeButton(Input(), button, True); }
void XDisplayTest::ReleaseButton(unsigned button) { FakeButton(Input(), button, False); }

void XDisplayTest::Click(unsigned button) {
    PressButton(button);
    ReleaseButton(button);
}

void XDisplayTest::PressKey(KeySym key) { FakeKey(Input(), key, True); }
void XDisplayTest::ReleaseKey(KeySym key) { FakeKey(Input(), key, False); }

// Skips the key sym lookup of FakeKey, so a code without any key sym can be sent too.
void XDisplayTest::PressKeyCode(unsigned code) {
    if (Display *d = Input()) {
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XSync(d, False);
    }
}

void XDisplayTest::ReleaseKeyCode(unsigned code) {
    if (Display *d = Input()) {
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSync(d, False);
    }
}

void XDisplayTest::TypeKey(KeySym key) {
    PressKey(key);
    ReleaseKey(key);
}

bool XDisplayTest::PumpUntil(const std::function<bool()> &done, const std::function<void()> &step,
                             int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The input connection goes first: once the server has taken the injected input, the round
    // trip on the test's connection brings in the events it caused. False keeps queued events
    // instead of discarding them.
    if (input_) XSync(input_, False);
    if (display_) XSync(display_, False);
    for (;;) {
        // A condition that holds already returns here without taking any event.
        if (done()) return true;
        if (step) {
            // A custom step replaces the default one, so events_ gets nothing and SawEvent finds
            // nothing new.
            step();
        } else if (display_) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                events_.push_back(e);
            }
        }
        // Checked again before the deadline, so the step runs at least once even with a timeout of
        // 0, and a condition met by the last step still counts.
        if (done()) return true;
        // The cast cuts off fractions: with 0.6 ms left the count is 0 and the wait ends.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        // Waits for the server to send something, or for the deadline; a
        // custom step that is not fed by the connection is run again at least
        // every 10 ms.
        if (display_ && XPending(display_)) continue;
        // With 250 ms left, a custom step or a missing connection waits 10 ms, the default step
        // all 250. poll sees only the socket, not events Xlib has already queued, hence the
        // XPending test before it.
        int wait = int(step || !display_ ? std::min<long>(left.count(), 10) : left.count());
        // poll ignores a negative descriptor, so without a connection this is a plain sleep.
        pollfd p = {display_ ? XConnectionNumber(display_) : -1, POLLIN, 0};
        poll(&p, 1, wait);
    }
}

// Pumping only adds to events_, so an event from an earlier phase still matches unless the test
// clears events() first.
bool XDisplayTest::SawEvent(int type, Window window) const {
    for (const XEvent &e : events_)
        if (e.type == type && (!window || e.xany.window == window)) return true;
    return false;
}

std::vector<uint32_t> XDisplayTest::Pixels(Drawable drawable, int x, int y, unsigned width,
                                           unsigned height, Colormap cmap) {
    std::vector<uint32_t> out;
    if (!display_) return out;
    XImage *image;
    {
        // A rectangle reaching outside a pixmap makes XGetImage raise an error; the trap takes it,
        // so the caller gets an empty result. The block ends the trap before the colour queries
        // below.
        XErrorTrap trap(display_);
        image = XGetImage(display_, drawable, x, y, width, height, AllPlanes, ZPixmap);
        if (trap.Sync() != Success && image) {
            XDestroyImage(image);
            image = nullptr;
        }
    }
    if (!image) return out;
    int s = XDefaultScreen(display_);
    Visual *v = XDefaultVisual(display_, s);
    if (!cmap) cmap = XDefaultColormap(display_, s);
    out.reserve(size_t(width) * height);
    // A colormap's colours, asked once per pixel value of the image.
    std::map<unsigned long, uint32_t> colours;
    for (unsigned row = 0; row < height; row++) {
        for (unsigned col = 0; col < width; col++) {
            unsigned long pixel = XGetPixel(image, int(col), int(row));
            uint32_t rgb;
            // Tested first because the visual is the screen's, not the drawable's: on a 24-bit
            // screen a set bit would otherwise decode through the masks as 0x000001.
            if (image->depth == 1) {
                rgb = pixel ? 0x000000 : 0xFFFFFF;
            } else if (v->c_class == TrueColor || v->c_class == DirectColor) {
                // On the 16-bit screen 0xf800 becomes 0xFF0000. DirectColor also goes through the
                // masks alone, without its colormap.
                rgb = Channel(pixel, v->red_mask) << 16 | Channel(pixel, v->green_mask) << 8 |
                      Channel(pixel, v->blue_mask);
            } else if (auto known = colours.find(pixel); known != colours.end()) {
                rgb = known->second;
            } else {
                // XQueryColor is a round trip to the server, so each distinct pixel value is asked
                // for once and then found in the map.
                XColor c{};
                c.pixel = pixel;
                XQueryColor(display_, cmap, &c);
                // XColor channels have 16 bits; the high byte is kept, so 0xFFFF gives 0xFF.
                rgb = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
                colours.emplace(pixel, rgb);
            }
            out.push_back(rgb);
        }
    }
    XDestroyImage(image);
    return out;
}

uint32_t XDisplayTest::PixelAt(Drawable drawable, int x, int y, Colormap cmap) {
    std::vector<uint32_t> one = Pixels(drawable, x, y, 1, 1, cmap);
    // No colour can equal the failure value, since the top byte of 0xRRGGBB is zero.
    return one.empty() ? 0xFFFFFFFF : one[0];
}
