// The X side of the main loop that the tracking loop shares with it: the
// window events both serve alike (exposure, mapping, configuration, the
// selection and keyboard mapping), the note of an input time stamp, and the
// wait on the X connection and the wake-up pipe. Include after the project's
// own headers (see graphics/xdoor.h).
#pragma once

#include "windows/wind.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/xdoor.h"

// Serves an Expose, GraphicsExpose, NoExpose, UnmapNotify, MapNotify,
// ConfigureNotify, SelectionClear, SelectionRequest or MappingNotify as the
// main loop does. *exposed (when given) becomes the window whose area an
// Expose or GraphicsExpose invalidated, else null.
// Returns: false (nothing done) for any other type.
bool WServeWindowXEvent(XEvent &xe, WindHandle *exposed);

// Notes the X time of a key, button or motion event in gLastKeyOrMouseTime.
void WNoteInputTime(Time time);

// Waits up to ms milliseconds, returning at once for input on the X
// connection or a posted event (also one that came before the call). The
// user-interface countdown word of gAA reads 0 meanwhile.
void WIdleWait(int32 ms);
