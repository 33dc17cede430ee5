// Window geometry and focus: coordinates, rectangles, the window manager's
// frames, the position and size a configure reports, the keyboard focus and
// the active state of windows. User-interface thread only.
#include "windows/windgeom.h"

#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/windupdate.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/xerror.h"

namespace {

// The two frames: index 0 for top-level styles, 1 for the others.
struct ShellFrame {
    Rect frame;
    bool loaded;
    const uint8 *key;  // the preference key, a Pascal string
};
const uint8 kTitleKey[] = "\x12xwmShellRect.Title";
const uint8 kNoTitleKey[] = "\x14xwmShellRect.NoTitle";
constexpr Rect kBuiltInTitleFrame = {5, 24, 5, 5};
constexpr Rect kBuiltInNoTitleFrame = {1, 1, 1, 1};
ShellFrame gFrames[2] = {{kBuiltInTitleFrame, false, kTitleKey}, {kBuiltInNoTitleFrame, false, kNoTitleKey}};

// Set while a focus change delivers its events: a focus change asked for
// meanwhile is ignored.
bool gFocusChanging = false;

bool IsFloating(const WindRec &w) { return (w.style & kWStyleFloating) != 0; }

int32 SendTo(WindHandle window, int32 what, intptr_t where) {
    WEvent event{};
    event.what = what;
    event.window = reinterpret_cast<intptr_t>(window);
    event.where = where;
    return WSendEvent(&event);
}

// Moves a point from the window's local coordinates to global ones (sign 1)
// or back (sign -1): by the window's global position less the top left of its
// local rectangle.
void ShiftByOrigin(WindHandle window, Point *point, int32 sign) {
    window = WRealWind(window);
    if (!window || !point) return;
    const WindRec &w = **window;
    point->v = int16(point->v + sign * (w.globalPos.v - w.localRect.top));
    point->h = int16(point->h + sign * (w.globalPos.h - w.localRect.left));
}

}  // namespace

extern "C" void WGlobalToLocal(WindHandle window, Point *point) { ShiftByOrigin(window, point, -1); }

extern "C" void WLocalToGlobal(WindHandle window, Point *point) { ShiftByOrigin(window, point, 1); }

extern "C" void WLocalToGlobalRect(WindHandle window, Rect *rect) {
    if (!rect) return;
    Point topLeft{rect->top, rect->left}, bottomRight{rect->bottom, rect->right};
    WLocalToGlobal(window, &topLeft);
    WLocalToGlobal(window, &bottomRight);
    *rect = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

extern "C" void WGetRect(WindHandle window, Rect *rect) {
    window = WRealWind(window);
    if (!window || !rect) return;
    *rect = (*window)->localRect;
}

extern "C" void WGetBounds(WindHandle window, Rect *rect) {
    window = WRealWind(window);
    if (!window || !rect) return;
    *rect = (*window)->localRect;
    WLocalToGlobalRect(window, rect);
}

extern "C" Rect *WGetShellRect(int32 style, Rect *frame) {
    ShellFrame &f = gFrames[(style & kWStyleTopLevel) ? 0 : 1];
    if (!f.loaded) {
        // The preference holds {top, left, top + bottom, left + right}.
        Rect stored;
        if (CfgGetDefault(cfgTypeRect, f.key, &stored) == mgNoErr) {
            stored.bottom = int16(stored.bottom - stored.top);
            stored.right = int16(stored.right - stored.left);
            f.frame = stored;
        }
        f.loaded = true;
    }
    if (frame) *frame = f.frame;
    return frame;
}

extern "C" void WForgetShellRects(void) {
    gFrames[0].frame = kBuiltInTitleFrame;
    gFrames[1].frame = kBuiltInNoTitleFrame;
    gFrames[0].loaded = gFrames[1].loaded = false;
}

extern "C" void WConfigureNotify(const XEvent *event) {
    if (!event || event->type != ConfigureNotify) return;
    const XConfigureEvent &configure = event->xconfigure;
    if (gXEventPrint) DBPrintf("CONFIGURE: %d", int32(configure.serial));
    WindHandle window = WHostWindToWind(configure.window);
    if (!window || !gDisplay) return;
    // The event's x and y are relative to the parent, which a window manager
    // may have put around the window: the server says where the content is.
    int x = 0, y = 0;
    Window child = 0;
    Window root = gXDoor.XRootWindow(gDisplay, gXDoor.XDefaultScreen(gDisplay));
    {
        XErrorTrap trap;
        if (!gXDoor.XTranslateCoordinates(gDisplay, configure.window, root, 0, 0, &x, &y, &child) ||
            trap.Sync() != Success)
            return;  // the window has gone, or lives on another screen
    }
    WindRec &w = **window;
    w.globalPos = Point{int16(y), int16(x)};
    int32 height = configure.height, width = configure.width;
    if (height != RectHeight(&w.localRect) || width != RectWidth(&w.localRect)) {
        w.localRect.bottom = int16(w.localRect.top + height);
        w.localRect.right = int16(w.localRect.left + width);
        WRebuildVisRgn(window);
    }
}

extern "C" void WSetFocus(WindHandle window) {
    if (window == kWindCurrent || window == kWindApp) window = WRealWind(window);
    if (window == gWM.focus || gFocusChanging) return;
    gFocusChanging = true;
    WindHandle old = gWM.focus;
    if (old) SendTo(old, weKillFocus, reinterpret_cast<intptr_t>(window));
    if (window) SendTo(window, weSetFocus, reinterpret_cast<intptr_t>(old));
    gWM.focus = window;
    gFocusChanging = false;
}

extern "C" WindHandle WGetFocus(void) { return gWM.focus; }

extern "C" void WSetActiveState(WindHandle window, int32 active) {
    window = WRealWind(window);
    if (!window) return;
    int32 state = active ? 1 : 0;
    if ((*window)->active == state) return;
    // Stored before the event, so that the event procedure sees the new
    // state and a change it asks for meanwhile is not delivered twice.
    (*window)->active = state;
    SendTo(window, state ? weWindActivate : weWindDeactivate, 0);
}

extern "C" void WSetActiveFocus(WindHandle window, int32 active) {
    window = WRealWind(window);
    if (!window) return;
    WSetActiveState(window, active);
    if (!active) return;
    WSetFocus(window);
    WBringToFront(window);
}

extern "C" void WBringToFront(WindHandle window) {
    window = WRealWind(window);
    if (!window) return;
    // An event-handler window has no X window and is never shown.
    if ((*window)->style == kWStyleEventHandler) return;
    bool floating = IsFloating(**window);
    unsigned long xWindow = (*window)->xWindow;
    if (xWindow && gDisplay) gXDoor.XRaiseWindow(gDisplay, xWindow);
    if (!floating) WSetFocus(window);
    WShow(window);
    if (floating || !gDisplay || (*window)->dying) return;
    xWindow = (*window)->xWindow;
    if (!xWindow) return;
    Window focus = 0;
    int revert = 0;
    gXDoor.XGetInputFocus(gDisplay, &focus, &revert);
    if (focus != gTopLevel && !WHostWindToWind(focus)) return;  // another client has the input focus
    // A window manager may not have mapped the window yet: the server then
    // refuses the focus (BadMatch), which must not end the program.
    XErrorTrap trap;
    gXDoor.XSetInputFocus(gDisplay, xWindow, RevertToPointerRoot, CurrentTime);
}

extern "C" int32 DoTWindActivate(WindHandle window, int32 active) {
    window = WRealWind(window);
    if (!window) return 0;
    const WindRec &w = **window;
    if (active && !w.visible) return 0;
    if (IsFloating(w)) active = w.visible;
    WSetActiveState(window, active);
    return 1;
}

extern "C" int32 WIsActive(WindHandle window) {
    if (window == kWindCurrent || window == kWindApp) window = WRealWind(window);
    return window && (*window)->active ? 1 : 0;
}

extern "C" WindHandle WActiveDocWind(void) {
    WindHandle modal = nullptr;
    if (WModalWindExist(&modal) && modal && !IsFloating(**modal)) return modal;
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w))
        if ((*w)->active && !IsFloating(**w)) return w;
    return nullptr;
}

extern "C" int32 WIsIconic(WindHandle /*window*/) { return 0; }
