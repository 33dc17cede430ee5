// The whole program run inside the test (apptest.h) watched on screen 0 of
// the test server: a fixture that opens the test's own connection to read
// the screen, serves the program's events until a condition holds and tells
// whether a program window is on the screen, and the closing of a VI before
// the program shuts down. Include after the X fixture.
#pragma once

#include <functional>

#include "exec/virecord.h"
#include "windows/mainloop.h"
#include "windows/wind.h"

class ProgramOnScreen : public XDisplayTest {
protected:
    // Serves X input and queued events with one-pass loops (timers
    // included) until done holds.
    bool Serve(const std::function<bool()> &done, int timeoutMs = 10000) {
        return PumpUntil(done, [] { WMainLoop(0); }, timeoutMs);
    }
    // Inside the program (between its start-up and its end): opens the
    // test's own connection to screen 0, the 24-bit one, to read the
    // screen, the program's connection staying gDisplay.
    ::testing::AssertionResult OpenReader() {
        Display *program = gDisplay;
        const ::testing::AssertionResult reader = OpenScreen(0, kScreen24);
        gDisplay = program;
        return reader;
    }
    // Whether the program's window is mapped, as the test's connection sees.
    bool Mapped(WindHandle w) {
        XWindowAttributes a{};
        return w && XGetWindowAttributes(display(), (*w)->xWindow, &a) && a.map_state == IsViewable;
    }
};

// Closes the VI of the name (a Pascal string) when it is in memory: the
// program's VIs are closed before it shuts down.
inline void CloseVI(const char *name) {
    if (UHandle vi = FindVIByName(reinterpret_cast<ConstPStr>(name))) {
        CloseInstrument(vi, 0, 0, 0);
        PurgeTestSet(0);
    }
}
