// X errors: a scope guard that catches the errors of the requests made inside
// it, so that a routine can turn an X failure into its own error code, and
// the dispatcher installed as Xlib's error handler, which hands each error to
// the trap whose requests caused it and every other error to the window
// layer's handler. Include after the project's own headers (see xdoor.h).
#pragma once

#include "graphics/xdoor.h"

// A routine that receives X errors, with the form of an Xlib error handler.
typedef int (*XErrorProc)(Display *display, XErrorEvent *error);

// Catches the X errors of every request made on the display from its
// construction until its end. At its end it waits for the server to answer
// those requests (XSync) unless a Sync already has and no request came
// since, so no error of them arrives later. Traps nest: an
// error goes to the innermost trap that was open when its request was made.
// For the user-interface thread, which alone talks to X.
class XErrorTrap {
public:
    explicit XErrorTrap(Display *display = gDisplay);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap &) = delete;
    XErrorTrap &operator=(const XErrorTrap &) = delete;

    // Waits for the server to answer every request made so far (XSync) and
    // returns the code of the first error caught (Success, 0, when none).
    int Sync();
    // As Sync, without the wait, right after a request that waited for its
    // reply: the server answers in order, so every error of the requests
    // before it has arrived already.
    int Answered();
    // The code of the first error caught so far, without waiting.
    int error() const { return first_.error_code; }
    // The first error caught (error_code 0 when none) and how many were.
    const XErrorEvent &first() const { return first_; }
    int count() const { return count_; }

private:
    friend int XTrapDispatch(Display *, XErrorEvent *);
    Display *display_;
    unsigned long start_;   // serial of the first request of the scope
    XErrorEvent first_{};
    int count_ = 0;
    XErrorTrap *outer_;
    bool synced_ = false;       // Sync has run ...
    unsigned long syncedAt_ = 0;  // ... and the next request's serial was this then
};

// The routine installed as Xlib's error handler: an error goes to the
// innermost open trap of its display whose first request is not later than
// the error's serial; any other error goes to the untrapped-error routine.
// Returns what that routine returns (0 for a trapped error).
int XTrapDispatch(Display *display, XErrorEvent *error);

// Installs XTrapDispatch as Xlib's error handler (through gXDoor) and makes
// untrapped the routine that receives the errors no trap claims (null: the
// default, which writes a debug line naming the error and returns 0).
// Returns: the error handler Xlib had before, for the caller to keep; when
// the dispatcher was installed already, the handler Xlib had before that.
XErrorHandler XTrapInstall(XErrorProc untrapped);
// Puts previous back as Xlib's error handler and the default untrapped-error
// routine back.
void XTrapUninstall(XErrorHandler previous);
