// Drawing's table of window hooks and its defaults, which treat every window
// as unknown: hidden, style 0, no X window, at the screen's depth, no image
// of its own, the port's clip rectangle as its clip; and the port's window.
#include "graphics/drawwind.h"

#include "graphics/drawport.h"
#include "graphics/xdoor.h"

namespace dwindow_defaults {

int32 style(WindHandle) { return 0; }
int32 visible(WindHandle) { return 0; }
int32 depth(WindHandle) {
    return gDisplay ? gXDoor.XDefaultDepth(gDisplay, gXDoor.XDefaultScreen(gDisplay)) : 0;
}
void bounds(WindHandle, Rect *out) {
    if (out) *out = Rect{0, 0, 0, 0};
}
unsigned long xWindow(WindHandle) { return 0; }
int32 dying(WindHandle) { return 0; }
void origin(WindHandle, Point *out) {
    if (out) *out = Point{0, 0};
}
void setOrigin(WindHandle, Point) {}
// Empty, as the bounds.
constexpr auto visibleRect = bounds;
void clipRgns(WindHandle, struct _XRegion **draw, struct _XRegion **clip) {
    *draw = nullptr;
    *clip = nullptr;
}
void setClipToVisible(WindHandle window) {
    Rect r = {0, 0, 0, 0};
    gDWindowHooks.visibleRect(window, &r);
    gPort.clipRect = r;
}

void limitClip(const Rect *rect, DClipSave *save) {
    *save = DClipSave{gPort.clipRect, 1};
    Rect limited = *rect;
    DSectRect(&gPort.clipRect, rect, &limited);
    DSetClipRect(&limited);
}
void restoreClip(const DClipSave *save) {
    const Rect r = save->rect;
    DSetClipRect(save->flag ? &r : nullptr);
}
int32 cursor(WindHandle) { return 0; }
void setCursor(WindHandle, int32) {}
WindHandle activeDocWind() { return nullptr; }
WindHandle realWind(WindHandle window) {
    return window == reinterpret_cast<WindHandle>(intptr_t(-1)) ? gCurWind : window;
}

int32 ownImage(WindHandle) { return 0; }
void setOwnImage(WindHandle, int32) {}
struct _XRegion *updateRgn(WindHandle) { return nullptr; }
// Without the window layer only the port's own clip rectangle exists.
void setClipRect(const Rect *rect, WClipSave *save) {
    if (!gPort.image) {
        if (save) *save = WClipSave{Rect{0, 0, 0, 0}, 0};
        return;
    }
    if (save) *save = WClipSave{gPort.clipRect, 1};
    DSetClipRect(rect);
}

// Without the window layer nothing is ever redrawn.
void invalRect(WindHandle, const Rect *) {}
void scrollInval(WindHandle, const Rect *, int32, int32) {}

}  // namespace dwindow_defaults

QB_HOOK_DEFINE_NAMED(DWindowHooks, DSetWindowHooks, DRestoreWindowHooks, DDefaultWindowHooks,
                     QB_DWINDOW_HOOKS, dwindow_defaults)

WindHandle gCurWind = nullptr;
