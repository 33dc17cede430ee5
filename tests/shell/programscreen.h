// The whole program run inside the test (apptest.h) watched on screen 0 of
// the test server: the main loop fixture (mainlooptest.h), whose reader
// connection reads the screen, serving the program's events until a
// condition holds, whether a program window is on the screen, and the
// closing of a VI before the program shuts down.
#pragma once

#include <functional>

#include "exec/virecord.h"
#include "windows/wind.h"
// X last: its macros must not reach the project's headers.
#include "tests/windows/mainlooptest.h"

class ProgramOnScreen : public MainLoopTest {
protected:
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
