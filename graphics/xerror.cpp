// The X error trap and the dispatcher that Xlib calls for every X error:
// errors of a trap's requests stay with the trap; the rest go to the window
// layer's handler.
#include <mutex>

#include "platform/qbdebug.h"

#include "graphics/xerror.h"

namespace {

// The open traps, innermost first, chained through outer_. Only the
// user-interface thread opens traps, but Xlib may call the dispatcher on any
// thread that talks to a display, so the chain is read under the lock.
std::mutex gTrapLock;
XErrorTrap *gInnermost;

int DefaultUntrapped(Display *, XErrorEvent *error) {
    // The debug printf takes 32-bit numbers; the low halves name them well
    // enough for a debug line.
    DBPrintf("X error %d (request %d.%d, serial %u, resource 0x%x)", int(error->error_code),
             int(error->request_code), int(error->minor_code), unsigned(error->serial),
             unsigned(error->resourceid));
    return 0;
}

XErrorProc gUntrapped = DefaultUntrapped;
// The handler Xlib had before the dispatcher was first installed: what a
// second install reports as the previous handler, so that an untrapped-error
// routine that passes errors on never passes them back to the dispatcher.
XErrorHandler gBeforeDispatch;

}  // namespace

XErrorTrap::XErrorTrap(Display *display) : display_(display), outer_(nullptr) {
    std::lock_guard<std::mutex> hold(gTrapLock);
    start_ = display_ ? gXDoor.XNextRequest(display_) : 0;
    outer_ = gInnermost;
    gInnermost = this;
}

XErrorTrap::~XErrorTrap() {
    // Every error of the scope's requests arrives before the trap closes;
    // after a Sync with no request since, they all have already.
    if (display_ && !(synced_ && gXDoor.XNextRequest(display_) == syncedAt_)) gXDoor.XSync(display_, False);
    std::lock_guard<std::mutex> hold(gTrapLock);
    // Traps close in the reverse order of opening; unlink wherever it is so
    // that a misuse cannot leave a dangling trap in the chain.
    for (XErrorTrap **p = &gInnermost; *p; p = &(*p)->outer_) {
        if (*p == this) {
            *p = outer_;
            break;
        }
    }
}

int XErrorTrap::Sync() {
    if (display_) {
        gXDoor.XSync(display_, False);
        synced_ = true;
        syncedAt_ = gXDoor.XNextRequest(display_);
    }
    return error();
}

int XErrorTrap::Answered() {
    if (display_) {
        synced_ = true;
        syncedAt_ = gXDoor.XNextRequest(display_);
    }
    return error();
}

int XTrapDispatch(Display *display, XErrorEvent *error) {
    XErrorProc untrapped;
    {
        std::lock_guard<std::mutex> hold(gTrapLock);
        for (XErrorTrap *t = gInnermost; t; t = t->outer_) {
            if (t->display_ != display || error->serial < t->start_) continue;
            if (t->count_++ == 0) t->first_ = *error;
            return 0;
        }
        untrapped = gUntrapped;
    }
    return untrapped(display, error);
}

XErrorHandler XTrapInstall(XErrorProc untrapped) {
    {
        std::lock_guard<std::mutex> hold(gTrapLock);
        gUntrapped = untrapped ? untrapped : DefaultUntrapped;
    }
    XErrorHandler previous = gXDoor.XSetErrorHandler(XTrapDispatch);
    if (previous == XTrapDispatch) return gBeforeDispatch;
    gBeforeDispatch = previous;
    return previous;
}

void XTrapUninstall(XErrorHandler previous) {
    gXDoor.XSetErrorHandler(previous);
    std::lock_guard<std::mutex> hold(gTrapLock);
    gUntrapped = DefaultUntrapped;
}
