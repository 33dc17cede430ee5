// GoogleTest fixture for tests that need the X server of tests/withx.sh: it
// opens the screen a test names and checks what the screen is, injects
// keyboard and mouse input from a second connection through the XTEST
// extension, pumps until a condition holds, and reads pixels back as
// 0xRRGGBB. A test program that includes this header runs under withx.sh.
// Include it (or <gtest/gtest.h>) before any header that brings in Xlib, whose
// macros (None ...) break GoogleTest's headers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xerror.h"
#include "tests/platform/waitlimit.h"

// What a test expects of a screen: its root depth, the class of its default
// visual and that visual's colour masks (0 for the masks of a colormapped
// visual).
struct XScreenSpec {
    int depth;
    int visualClass;
    unsigned long red, green, blue;
};

// The screens of tests/withx.sh's server.
inline constexpr XScreenSpec kScreen24 = {24, TrueColor, 0xff0000, 0xff00, 0xff};
inline constexpr XScreenSpec kScreen16 = {16, TrueColor, 0xf800, 0x7e0, 0x1f};
inline constexpr XScreenSpec kScreen8 = {8, PseudoColor, 0, 0, 0};
inline constexpr XScreenSpec kScreen15 = {15, TrueColor, 0x7c00, 0x3e0, 0x1f};

class XDisplayTest : public ::testing::Test {
protected:
    // Installs the X error dispatcher: an X error that no trap of the test
    // claims fails the test (and does not end the program). Notes DISPLAY,
    // which a start-up with "-display" changes.
    void SetUp() override;
    // Closes what the test opened, puts the X door's entries back, clears
    // gDisplay when it is the fixture's connection and puts DISPLAY back as
    // SetUp found it.
    void TearDown() override;

    // The name of a screen of the server in $DISPLAY (":N.screen").
    static std::string ScreenName(int screen);

    // Opens the named screen as the default screen of a connection, makes it
    // gDisplay and checks its root depth, visual class and masks against spec;
    // the failure says what the screen has. Returns the connection or null.
    // A test calls it once.
    ::testing::AssertionResult OpenScreen(int screen, const XScreenSpec &spec);
    // Checks the default screen of display against spec.
    static ::testing::AssertionResult ScreenIs(Display *display, const XScreenSpec &spec);
    Display *display() const { return display_; }
    int screen() const { return screen_; }

    // Input through XTEST from a second connection to the same screen, each
    // call flushed and synced. The pointer moves to root coordinates.
    void MovePointer(int x, int y);
    void PressButton(unsigned button);
    void ReleaseButton(unsigned button);
    void Click(unsigned button);   // press and release
    void PressKey(KeySym key);
    void ReleaseKey(KeySym key);
    void TypeKey(KeySym key);      // press and release
    // The same for a raw key code, whatever key syms it types.
    void PressKeyCode(unsigned code);
    void ReleaseKeyCode(unsigned code);

    // Syncs both connections, then until done() holds: runs step() (by
    // default, takes every pending event of the test's connection into
    // events()), then waits up to the deadline for input on the connection.
    // Returns whether done() held before timeoutMs milliseconds passed (by
    // default the bound of a wait for what must come, tests/platform/waitlimit.h).
    bool PumpUntil(const std::function<bool()> &done, const std::function<void()> &step = {},
                   int timeoutMs = kHangMs);
    // The events the default pump step took, oldest first.
    std::vector<XEvent> &events() { return events_; }
    // Whether events() holds one of the type (and for the window, unless 0).
    bool SawEvent(int type, Window window = 0) const;

    // The pixels of the rectangle of a drawable of the test's connection, row
    // by row, as 0xRRGGBB: TrueColor pixels through the masks, colormapped
    // ones through cmap (0: the screen's default colormap); depth 1 gives
    // 0x000000 for a set bit and 0xFFFFFF for a clear one. Empty when the
    // image cannot be read.
    std::vector<uint32_t> Pixels(Drawable drawable, int x, int y, unsigned width, unsigned height,
                                 Colormap cmap = 0);
    // One pixel of a drawable as 0xRRGGBB, or 0xFFFFFFFF when it cannot be
    // read.
    uint32_t PixelAt(Drawable drawable, int x, int y, Colormap cmap = 0);

private:
    Display *Input();
    XErrorHandler previousHandler_ = nullptr;
    Display *display_ = nullptr;
    Display *input_ = nullptr;
    int screen_ = 0;
    std::vector<XEvent> events_;
    bool hadDisplay_ = false;
    std::string savedDisplay_;
};
