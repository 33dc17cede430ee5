// A user at the screen, served inside a modal dialog's loop as the event of
// an event-handler window of the test's own: the test's procedure for that
// window looks at the dialog from a second connection and answers it
// through XTEST, asking to be served again until it is done. Used by the
// tests of the alerts and of the file dialog on a display.
#pragma once

#include "graphics/xdoor.h"
#include "shell/dialog.h"
#include "windows/eventq.h"
#include "windows/wind.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace modaluser {

// The event-handler window whose procedure is the user.
inline WindHandle gUserWindow = nullptr;

// The user for one scope: a connection of its own to the program's server
// and the event-handler window whose procedure is proc.
class Session {
public:
    explicit Session(WEventProc proc) : input_(XOpenDisplay(DisplayString(gDisplay))) {
        if (input_) gUserWindow = WCreate(kWStyleEventHandler, nullptr, proc, nullptr, 0, 0, 0);
    }
    ~Session() {
        if (gUserWindow) WDestroy(gUserWindow);
        gUserWindow = nullptr;
        if (input_) XCloseDisplay(input_);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    bool ok() const { return input_ && gUserWindow; }
    Display *input() const { return input_; }

private:
    Display *input_;
};

// Asks for the user's procedure to be served again, from any loop.
inline void AskAgain() {
    WEvent e{};
    e.what = weMouseIdle;
    e.window = reinterpret_cast<intptr_t>(gUserWindow);
    WPostEvent(&e, 0, kWPostAnyLoop);
}

// Ends the dialog as its close box would; the test goes on.
inline void CloseModal(Dlg dlg) {
    WEvent close{};
    close.what = weCloseRequest;
    close.window = reinterpret_cast<intptr_t>(DlgWindow(dlg));
    WPostEvent(&close, 0, kWPostAnyLoop);
}

// Puts the pointer at (x, y) of the screen. XTEST's motion moves it only
// within the screen it is on: a warp to the screen's root takes it across
// first.
inline void PointerTo(Display *input, int screen, int x, int y) {
    XWarpPointer(input, 0, RootWindow(input, screen), 0, 0, 0, 0, x, y);
    XTestFakeMotionEvent(input, screen, x, y, CurrentTime);
}

inline void TypeKey(Display *input, KeySym sym) {
    const KeyCode code = XKeysymToKeycode(input, sym);
    XTestFakeKeyEvent(input, code, True, CurrentTime);
    XTestFakeKeyEvent(input, code, False, CurrentTime);
}

}  // namespace modaluser
