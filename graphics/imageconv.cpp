// Temporary: see imageconv.h.
#include "graphics/imageconv.h"

Pixmap OurXCreatePixmapFromData(Display *display, Drawable drawable, const void *, int32 width, int32 height,
                                int32 depth, int32) {
    return gXDoor.XCreatePixmap(display, drawable, unsigned(width), unsigned(height), unsigned(depth));
}

Cursor IMakeXCursor(const uint8 *) { return 0; }
