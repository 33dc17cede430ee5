// Drawing's window hooks answered from the window records.
#include "windows/drawwindhooks.h"

#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "windows/textrec.h"
#include "windows/windupdate.h"
#include "windows/wind.h"
#include "windows/windgeom.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/xdoor.h"

namespace {

// Connects drawing to the window records by filling a table of functions and handing it to
// DSetWindowHooks. Some entries are the window layer's own W functions; the others are small
// adapters here that read or set one record field, or convert it to drawing's types. The adapters
// dereference the handle at once, so they need an existing window. A second, smaller table goes to
// ISetImageHooks.
unsigned long WXWindowOf(WindHandle window) { return (*window)->xWindow; }
int32 Dying(WindHandle window) { return (*window)->dying; }
void Origin(WindHandle window, Point *out) {
    *out = Point{(*window)->localRect.top, (*window)->localRect.left};
}
void VisibleRect(WindHandle window, Rect *out) {
    *out = Rect{0, 0, 0, 0};
    // Without a visible region the result stays the empty rectangle. Otherwise X's position and
    // size become edges: x 10, y 20, width 100, height 50 gives top 20, left 10, bottom 70, right
    // 110.
    if (WXRegion visible = (*window)->visRgn) {
        XRectangle box{};
        gXDoor.XClipBox(visible, &box);
        *out = Rect{box.y, box.x, int16(box.y + box.height), int16(box.x + box.width)};
    }
}
// Gives out the window's own regions, not copies, so they remain the window's to free.
void ClipRgns(WindHandle window, WXRegion *draw, WXRegion *clip) {
    *draw = (*window)->xDrawRgn;
    *clip = (*window)->xClipRgn;
}
// Drawing moves a window's origin when an image takes its drawing over: the
// embedding manager is not told of that.
void SetOrigin(WindHandle window, Point origin) { WSetOriginInternal(window, origin, 0); }
void SetClipToVisible(WindHandle window) {
    if (!(*window)->visRgn) WRebuildVisRgn(window);
    // Tested again because the rebuild may leave no region; the clip is then left as it was.
    if ((*window)->visRgn) WSetClipRgn((*window)->visRgn);
}
int32 CursorOf(WindHandle window) { return (*window)->cursor; }
// Only records the number; no X call is made here.
void SetCursor(WindHandle window, int32 cursor) { (*window)->cursor = cursor; }

}  // namespace

extern "C" void WInstallDrawHooks(void) {
    // Cleared first, so a hook that is not assigned below is null.
    DWindowHooks hooks{};
    hooks.style = WGetStyle;
    hooks.visible = WIsVisible;
    hooks.depth = WGetDepth;
    hooks.bounds = WGetBounds;
    hooks.xWindow = WXWindowOf;
    hooks.dying = Dying;
    hooks.origin = Origin;
    hooks.setOrigin = SetOrigin;
    hooks.visibleRect = VisibleRect;
    hooks.clipRgns = ClipRgns;
    hooks.setClipToVisible = SetClipToVisible;
    hooks.limitClip = WLimitClip;
    hooks.restoreClip = WRestoreClip;
    hooks.cursor = CursorOf;
    hooks.setCursor = SetCursor;
    hooks.activeDocWind = WActiveDocWind;
    hooks.realWind = WRealWind;
    hooks.ownImage = [](WindHandle window) { return (*window)->ownImage; };
    hooks.setOwnImage = [](WindHandle window, int32 id) { (*window)->ownImage = id; };
    hooks.updateRgn = [](WindHandle window) { return (*window)->xUpdateRgn; };
    hooks.setClipRect = WSetClipRect;
    hooks.invalRect = WInvalRect;
    hooks.scrollInval = WScrollInvalid;
    DSetWindowHooks(hooks);
    ImageHooks images{};
    // Reads gTopLevel at each call, so a value set after registration is still seen.
    images.topLevel = [] { return gTopLevel; };
    images.disposeText = [](UHandle text) { TDispose(reinterpret_cast<TH>(text)); };
    ISetImageHooks(images);
}
