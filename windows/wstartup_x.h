// The window layer's X error handlers, for the start-up that installs them
// and for tests. Include after the project's own headers (see
// graphics/xdoor.h).
#pragma once

#include "graphics/xerror.h"

extern "C" {
// The handler of the X errors that no trap claims: a BadWindow error while
// gInSelectionReply is set is ignored (the requestor has gone); any other
// calls StopHere and goes to the handler Xlib had before start-up, whose
// default writes the error and ends the process with status 1.
// Returns: 0 when it is ignored or there is no earlier handler.
int WXErrorHandler(Display *display, XErrorEvent *error);
// The handler of a lost connection to the X server: writes a message to
// standard error, removes the files kept for a fatal end (FFatalRemoveAll,
// platform/qbfile.h) and ends the process with status 1 (never a signal).
int WXIOErrorHandler(Display *display);
}
