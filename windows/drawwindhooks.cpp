// Drawing's window hooks answered from the window records.
#include "windows/drawwindhooks.h"

#include "graphics/drawwind.h"
#include "windows/updatestandin.h"
#include "windows/wind.h"
#include "windows/windgeom.h"

namespace {

unsigned long XWindowOf(WindHandle window) { return (*window)->xWindow; }
int32 Dying(WindHandle window) { return (*window)->dying; }
void Origin(WindHandle window, Point *out) {
    *out = Point{(*window)->localRect.top, (*window)->localRect.left};
}
void VisibleRect(WindHandle window, Rect *out) { *out = (*window)->visRgn; }
void ClipRgns(WindHandle window, WXRegion *draw, WXRegion *clip) {
    *draw = (*window)->xDrawRgn;
    *clip = (*window)->xClipRgn;
}

// Local coordinates move: the local rectangle's top-left becomes origin and
// the clip rectangle moves with it.
void SetOrigin(WindHandle window, Point origin) {
    WindRec &w = **window;
    int32 dh = origin.h - w.localRect.left, dv = origin.v - w.localRect.top;
    if (!dh && !dv) return;
    DOffsetRect(&w.localRect, dh, dv);
    if (w.clipFlag) DOffsetRect(&w.clipRect, dh, dv);
    WRebuildVisRgn(window);
}

}  // namespace

extern "C" void WInstallDrawHooks(void) {
    DWindowHooks hooks{};
    hooks.style = WGetStyle;
    hooks.visible = WIsVisible;
    hooks.depth = WGetDepth;
    hooks.bounds = WGetBounds;
    hooks.xWindow = XWindowOf;
    hooks.dying = Dying;
    hooks.origin = Origin;
    hooks.setOrigin = SetOrigin;
    hooks.visibleRect = VisibleRect;
    hooks.clipRgns = ClipRgns;
    DSetWindowHooks(hooks);
}
