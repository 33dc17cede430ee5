// The per-window filter that keeps uninteresting pointer moves away from
// event procedures (the idle region), and the cursor that overrides every
// window's own while the program is busy (the root cursor). Used by the main
// loop, the window records and the code that tracks or waits. User-interface
// thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"
#include "graphics/drawport.h"
#include "windows/wind.h"

extern "C" {
// The window's idle region becomes a copy of region (null: an empty
// region) and its idle flag flag: a move at local point P is then delivered
// only when (P lies in the region) equals the flag. A null window is the
// fatal error mgErrNullWindow. When the copy cannot be made the region is
// left empty (debug line).
void WSetIdleRgn(WindHandle window, DRgn region, int32 flag);
// Whether a move at the local point passes the window's idle filter: 1 or
// 0; 1 for a null window.
int32 WIdleRgnLetsThrough(WindHandle window, Point local);
// Frees the window's idle region (its record is being freed).
void WDisposeIdleRgn(WindHandle window);

// Sets the cursor over every window: values other than 0, -1 and -2 keep
// only their low 16 bits; -1 is the standard arrow, another non-zero value
// a cursor image; 0 gives every window its own cursor back. Every window
// with an X window gets the cursor, then the connection is flushed.
// Returns the previous root cursor (gWM.rootCursor).
int32 WSetRootCursor(int32 cursor);
// Nothing to do on this system: returns its argument.
int32 WSetDeskTopCursor(int32 cursor);
}
