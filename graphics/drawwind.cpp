// Drawing's table of window hooks and its defaults, which treat every window
// as unknown: hidden, style 0, no X window, at the screen's depth; and the
// port's window.
#include "graphics/drawwind.h"

#include "platform/qbhooks.h"

#include "graphics/drawport.h"
#include "graphics/xdoor.h"

namespace {

int32 DefaultWindowStyle(WindHandle) { return 0; }
int32 DefaultWindowVisible(WindHandle) { return 0; }
int32 DefaultWindowDepth(WindHandle) {
    return gDisplay ? gXDoor.XDefaultDepth(gDisplay, gXDoor.XDefaultScreen(gDisplay)) : 0;
}
void DefaultBounds(WindHandle, Rect *out) {
    if (out) *out = Rect{0, 0, 0, 0};
}
unsigned long DefaultXWindow(WindHandle) { return 0; }
int32 DefaultDying(WindHandle) { return 0; }
void DefaultOrigin(WindHandle, Point *out) {
    if (out) *out = Point{0, 0};
}
void DefaultSetOrigin(WindHandle, Point) {}
void DefaultClipRgns(WindHandle, struct _XRegion **draw, struct _XRegion **clip) {
    *draw = nullptr;
    *clip = nullptr;
}
void DefaultSetClipToVisible(WindHandle window) {
    Rect r = {0, 0, 0, 0};
    gDWindowHooks.visibleRect(window, &r);
    gPort.clipRect = r;
}

constexpr DWindowHooks kDefaultHooks = {
    DefaultWindowStyle,  DefaultWindowVisible, DefaultWindowDepth,     DefaultBounds, DefaultXWindow,
    DefaultDying,  DefaultOrigin,  DefaultSetOrigin, DefaultBounds, DefaultClipRgns,
    DefaultSetClipToVisible,
};

}  // namespace

DWindowHooks gDWindowHooks = kDefaultHooks;
WindHandle gCurWind = nullptr;

const DWindowHooks &DDefaultWindowHooks() { return kDefaultHooks; }

DWindowHooks DSetWindowHooks(const DWindowHooks &hooks) {
    DWindowHooks saved = gDWindowHooks;
    HookTakeIfSet(gDWindowHooks, hooks, &DWindowHooks::style, &DWindowHooks::visible,
                  &DWindowHooks::depth, &DWindowHooks::bounds, &DWindowHooks::xWindow,
                  &DWindowHooks::dying, &DWindowHooks::origin, &DWindowHooks::setOrigin,
                  &DWindowHooks::visibleRect, &DWindowHooks::clipRgns,
                  &DWindowHooks::setClipToVisible);
    return saved;
}

void DRestoreWindowHooks(const DWindowHooks &saved) { gDWindowHooks = saved; }
