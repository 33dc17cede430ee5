// Idle regions of windows and the root cursor: the filter the main loop, the
// dispatch of events and WEventAvail apply to pointer moves, and the cursor
// set on every X window while the program is busy.
#include "windows/widle.h"

#include "graphics/image.h"
#include "graphics/region.h"
#include "platform/qbdebug.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/imageconv.h"

extern "C" void WSetIdleRgn(WindHandle window, DRgn region, int32 flag) {
    window = WRealWind(window);
    if (!window) return;
    WindRec &w = **window;
    w.idleFlag = flag;
    if (!region) {
        WDisposeIdleRgn(window);
        return;
    }
    if (!w.idleRgn) w.idleRgn = DRectRgn(nullptr);
    if (!w.idleRgn) {
        DBPrintf("WSetIdleRgn: no memory for the idle region; it is empty");
        return;
    }
    DCombineRgn(w.idleRgn, region, nullptr, kDRgnCopy);
}

extern "C" int32 WIdleRgnLetsThrough(WindHandle window, Point local) {
    if (window == kWindCurrent || window == kWindApp) window = WRealWind(window);
    if (!window) return 1;
    const WindRec &w = **window;
    const bool inside = DPtInRgn(&local, w.idleRgn) != 0;
    return inside == (w.idleFlag != 0) ? 1 : 0;
}

extern "C" void WDisposeIdleRgn(WindHandle window) {
    if (!window || !(*window)->idleRgn) return;
    DDestroyRgn((*window)->idleRgn);
    (*window)->idleRgn = nullptr;
}

extern "C" int32 WSetRootCursor(int32 cursor) {
    if (cursor != 0 && cursor != -1 && cursor != -2) cursor = int32(int16(cursor & 0xffff));
    if (gDisplay) {
        const unsigned long root = cursor ? IGetHostCursor(cursor) : 0;
        for (WindHandle w = gWM.first; w; w = (*w)->next) {
            const WindRec &r = **w;
            if (!r.xWindow) continue;
            // A window without a cursor of its own inherits its parent's.
            unsigned long shown = root;
            if (!cursor) shown = r.cursor ? IGetHostCursor(r.cursor) : None;
            gXDoor.XDefineCursor(gDisplay, r.xWindow, shown);
        }
        gXDoor.XFlush(gDisplay);
    }
    const int32 previous = gWM.rootCursor;
    gWM.rootCursor = cursor;
    return previous;
}

extern "C" int32 WSetDeskTopCursor(int32 cursor) { return cursor; }
