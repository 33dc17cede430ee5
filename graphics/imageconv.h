// Temporary: the two conversion routines the image manager calls, until the
// pixel conversion arrives. Include after the project's own headers.
#pragma once

#include "graphics/xdoor.h"

// A new pixmap of width x height at depth on the drawable's screen holding
// data (rows padded to pad bits, most significant first).
Pixmap OurXCreatePixmapFromData(Display *display, Drawable drawable, const void *data, int32 width, int32 height,
                                int32 depth, int32 pad);
// The X cursor of a 68-byte 'CURS' record; 0 without a display.
Cursor IMakeXCursor(const uint8 *curs);
