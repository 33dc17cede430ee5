// Cursors: the X cursor made from a 'CURS' record when the image manager
// loads a cursor image, the X cursor of a cursor image or the standard
// arrow, and the cursor a window shows.
#include "graphics/imageconv.h"

#include "platform/bigendian.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"

#include "graphics/colormap.h"
#include "graphics/colormap_internal.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphics/xerror.h"

namespace {

constexpr const char *kDBSource = "image2";

// The standard arrow (X font cursor 68, the left pointer) and its display.
Cursor gArrowCursor;
Display *gArrowDisplay;

constexpr unsigned kXCLeftPtr = 68;

// The colour an X cursor is shown in: the pixel the colour is drawn with,
// as the colormap shows it.
XColor CursorColour(DColor c) {
    XColor x = DXColorOf(c & 0xFFFFFF);
    x.pixel = DColorToXColor(c & 0xFFFFFF);
    if (gColormap) gXDoor.XQueryColor(gDisplay, gColormap, &x);
    return x;
}

int32 Clamp15(int32 v) { return v < 0 ? 0 : v > 15 ? 15 : v; }

}  // namespace

unsigned long IMakeXCursor(const uint8 *curs) {
    if (!gDisplay || !curs) return 0;
    const int screen = gXDoor.XDefaultScreen(gDisplay);
    const bool bw = gXDoor.XDefaultDepth(gDisplay, screen) == 1;
    XColor fore = CursorColour(gCursorColors[bw ? 2 : 0]);
    XColor back = CursorColour(gCursorColors[bw ? 3 : 1]);
    unsigned long on = gImageHooks.topLevel();
    if (!on) on = gXDoor.XRootWindow(gDisplay, screen);

    Cursor cursor = 0;
    XErrorTrap trap(gDisplay);
    const Pixmap image = OurXCreatePixmapFromData(gDisplay, on, curs, 16, 16, 1, 8);
    const Pixmap mask = OurXCreatePixmapFromData(gDisplay, on, curs + 32, 16, 16, 1, 8);
    if (image && mask) {
        // Every black pixel shows: the image is or-ed into the mask.
        GC &gc = reinterpret_cast<GC &>(gImageGCs[kImageGCCursor]);
        if (!gc) {
            XGCValues v{};
            v.function = GXor;
            v.foreground = 1;  // a depth-1 context: the set bit
            v.background = 0;
            v.graphics_exposures = False;
            gc = gXDoor.XCreateGC(gDisplay, mask, GCFunction | GCForeground | GCBackground | GCGraphicsExposures, &v);
        }
        if (gc) gXDoor.XCopyArea(gDisplay, image, mask, gc, 0, 0, 16, 16, 0, 0);
        // The server refuses a hot spot outside the cursor.
        const int32 v = LoadNum<be16>(curs + 64), h = LoadNum<be16>(curs + 66);
        cursor = gXDoor.XCreatePixmapCursor(gDisplay, image, mask, &fore, &back, unsigned(Clamp15(h)),
                                            unsigned(Clamp15(v)));
    }
    if (image) gXDoor.XFreePixmap(gDisplay, image);
    if (mask) gXDoor.XFreePixmap(gDisplay, mask);
    if (trap.Sync() != Success) {
        DBPrintf("IMakeXCursor: the server refused the cursor (error %d)", trap.error());
        if (cursor) {
            XErrorTrap freeing(gDisplay);
            gXDoor.XFreeCursor(gDisplay, cursor);
        }
        return 0;
    }
    return cursor;
}

void IForgetArrowCursor() {
    if (gArrowCursor && gArrowDisplay == gDisplay && gDisplay) gXDoor.XFreeCursor(gDisplay, gArrowCursor);
    gArrowCursor = 0;
    gArrowDisplay = nullptr;
}

unsigned long IGetHostCursor(ImageID id) {
    if (id == -1) {
        if (!gDisplay) return 0;
        if (!gArrowCursor || gArrowDisplay != gDisplay) {
            gArrowCursor = gXDoor.XCreateFontCursor(gDisplay, kXCLeftPtr);
            gArrowDisplay = gDisplay;
        }
        return gArrowCursor;
    }
    if (!ICheckImage(id, kDBSource, __LINE__)) return 0;
    const ImageEntry *e = IEntry(id);
    if (e->kind != kImageCursor || !e->word[1]) {
        DBAssert(kDBSource, __LINE__, "not a cursor image with an X cursor");
        return 0;
    }
    return e->word[1];
}

void ISetCursor(ImageID id, WindHandle window) {
    if (window == kIActiveDocWindow) {
        window = gDWindowHooks.activeDocWind();
        if (!window) return;
    }
    window = gDWindowHooks.realWind(window);
    if (!window) return;
    if (id != -1 && !ICheckImage(id, kDBSource, __LINE__)) return;
    if (gDWindowHooks.cursor(window) == id) return;
    gDWindowHooks.setCursor(window, id);
    const unsigned long xWindow = gDWindowHooks.xWindow(window);
    if (!xWindow || !gDisplay) return;
    gXDoor.XDefineCursor(gDisplay, xWindow, IGetHostCursor(id));
    gXDoor.XFlush(gDisplay);
}
