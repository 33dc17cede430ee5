// The display fixture of the tests that run the program's main loop, the
// platform's or the whole program's, on the test server: one-pass main loops
// that serve X input and queued events until a condition holds or nothing
// is left to serve, and a connection of the test's own that reads back what
// the program draws. Shared by the loop fixture (looptest.h) and the shell's
// fixtures of the program on screen. Include it after the project's headers.
#pragma once

#include <functional>

#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/windupdate.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"

class MainLoopTest : public XDisplayTest {
protected:
    // Serves X input and queued events with one-pass loops until done holds;
    // false after timeoutMs.
    bool Serve(const std::function<bool()> &done, int timeoutMs = kHangMs) {
        return PumpUntil(done, [] { WMainLoop(0); }, timeoutMs);
    }
    // Serves until neither the X connection nor the queue holds anything and
    // no window waits for its update; what was drawn reaches the server
    // before the test reads pixels back (perhaps on another connection).
    void Settle() {
        XSync(gDisplay, False);
        WMainLoop(0);
        Serve([] { return XPending(gDisplay) == 0 && WEventQSize() == 0 && !WAnyInvalid(); });
        XSync(gDisplay, False);
    }
    // Opens the test's own connection to the screen (a test calls it once),
    // which reads pixels back; the program's connection stays gDisplay.
    // Fails as OpenScreen does.
    ::testing::AssertionResult OpenReader(int screen = 0, const XScreenSpec &spec = kScreen24) {
        Display *program = gDisplay;
        ::testing::AssertionResult opened = OpenScreen(screen, spec);
        gDisplay = program;
        return opened;
    }
};
