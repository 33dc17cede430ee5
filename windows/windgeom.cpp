// Window geometry and focus: coordinates, rectangles, placing, sizing and
// maximizing windows, the position and size a configure reports, the keyboard
// focus and the active state of windows. User-interface thread only.
#include "windows/windgeom.h"

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/xerror.h"

namespace {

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

// Stores a new content position and size; a change of either delivers its
// event, the size's with sizeWhere in its where word. The local rectangle
// keeps its top-left.
void FollowPlace(WindHandle window, Point position, int32 height, int32 width, intptr_t sizeWhere) {
    {
        WindRec &w = **window;
        if (position.v != w.globalPos.v || position.h != w.globalPos.h) {
            w.globalPos = position;
            SendTo(window, weWindMove, 0);
        }
    }
    WindRec &w = **window;
    if (height == RectHeight(&w.localRect) && width == RectWidth(&w.localRect)) return;
    w.localRect.bottom = int16(w.localRect.top + height);
    w.localRect.right = int16(w.localRect.left + width);
    WRebuildVisRgn(window);
    SendTo(window, weWindSize, sizeWhere);
}

// The rectangle a window of the style fills when maximized: the screen less
// the frame, inset by 2.
Rect MaximizedRect(int32 style) {
    Rect screen, frame;
    WGetScreenRect(Point{0, 0}, &screen);
    WGetShellRect(style, &frame);
    Rect target{int16(screen.top + frame.top), int16(screen.left + frame.left),
                int16(screen.bottom - frame.bottom), int16(screen.right - frame.right)};
    DInsetRect(&target, 2, 2);
    return target;
}

// X refuses a width or height below one pixel with an error that ends the
// program: an empty rectangle asks it for one pixel.
unsigned int WXExtent(int32 extent) { return unsigned(extent > 0 ? extent : 1); }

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

extern "C" void WSize(WindHandle window, const Rect *rect) {
    window = WRealWind(window);
    if (!window || !rect) return;
    const Rect r = *rect;
    const int32 width = RectWidth(&r), height = RectHeight(&r);
    const int32 style = (*window)->style;
    const unsigned long xWindow = (*window)->xWindow;
    if (xWindow && gDisplay) {
        const unsigned int xWidth = WXExtent(width), xHeight = WXExtent(height);
        gXDoor.XSync(gDisplay, False);
        if (!(style & kWStyleResizable)) {
            // The window manager must not let the user resize it either.
            XSizeHints hints{};
            hints.flags = PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
            hints.x = r.left;
            hints.y = r.top;
            hints.width = hints.min_width = hints.max_width = int(xWidth);
            hints.height = hints.min_height = hints.max_height = int(xHeight);
            hints.win_gravity = NorthWestGravity;
            gXDoor.XSetWMNormalHints(gDisplay, xWindow, &hints);
        }
        const WindRec &w = **window;
        if (r.top != w.globalPos.v || r.left != w.globalPos.h) {
            Point off = WMoveCompensation(style);
            gXDoor.XMoveResizeWindow(gDisplay, xWindow, r.left - off.h, r.top - off.v, xWidth, xHeight);
        } else if (height != RectHeight(&w.localRect) || width != RectWidth(&w.localRect)) {
            gXDoor.XResizeWindow(gDisplay, xWindow, xWidth, xHeight);
        }
        gXDoor.XSync(gDisplay, False);
    }
    WResetPort(window);
    FollowPlace(window, Point{r.top, r.left}, height, width, 0);
}

extern "C" void WMove(WindHandle window, int32 h, int32 v) {
    window = WRealWind(window);
    if (!window) return;
    Rect bounds;
    WGetBounds(window, &bounds);
    DOffsetRect(&bounds, h - bounds.left, v - bounds.top);
    WSize(window, &bounds);
}

extern "C" MgErr WSetMinMaxSize(WindHandle window, const Point *minSize, const Point *maxSize) {
    window = WRealWind(window);
    if (!window) return 1;
    XSizeHints *hints = gXDoor.XAllocSizeHints();
    if (!hints) return 2;
    const unsigned long xWindow = (*window)->xWindow;
    long supplied = 0;
    if (!xWindow || !gDisplay || !gXDoor.XGetWMNormalHints(gDisplay, xWindow, hints, &supplied)) {
        gXDoor.XFree(hints);
        return 1;
    }
    if (minSize) (*window)->minSize = *minSize;
    if (maxSize) (*window)->maxSize = *maxSize;
    const Point min = (*window)->minSize, max = (*window)->maxSize;
    hints->min_width = min.h;
    hints->min_height = min.v;
    hints->max_width = max.h;
    hints->max_height = max.v;
    hints->flags |= PMinSize | PMaxSize;
    gXDoor.XSetWMNormalHints(gDisplay, xWindow, hints);
    gXDoor.XFree(hints);

    // The sizes are outer ones, the window manager's frame included.
    Rect frame, bounds;
    WGetShellRect((*window)->style, &frame);
    const int32 across = frame.left + frame.right, down = frame.top + frame.bottom;
    WGetBounds(window, &bounds);
    int32 width = RectWidth(&bounds), height = RectHeight(&bounds);
    const int32 oldWidth = width, oldHeight = height;
    if (width < min.h - across) width = min.h - across;
    if (width > max.h - across) width = max.h - across;
    if (height < min.v - down) height = min.v - down;
    if (height > max.v - down) height = max.v - down;
    if (width == oldWidth && height == oldHeight) return mgNoErr;
    bounds.right = int16(bounds.left + width);
    bounds.bottom = int16(bounds.top + height);
    WSize(window, &bounds);
    return mgNoErr;
}

extern "C" int32 WIsMaximized(WindHandle window) {
    window = WRealWind(window);
    if (!window) return 0;
    Rect bounds, target = MaximizedRect((*window)->style);
    WGetBounds(window, &bounds);
    if (DEqualRect(&bounds, &target)) return 1;
    Rect inner = bounds, outer = bounds;
    DInsetRect(&inner, 5, 5);
    DInsetRect(&outer, -5, -5);
    return DRectInRect(&inner, &target) && DRectInRect(&target, &outer) ? 1 : 0;
}

extern "C" void WMaximize(WindHandle window, int32 maximize) {
    window = WRealWind(window);
    if (!window || !((*window)->style & kWStyleResizable)) return;
    if ((WIsMaximized(window) != 0) == (maximize != 0)) return;
    if (!maximize) {
        Rect normal = (*window)->normalBounds;
        WSize(window, &normal);
        return;
    }
    Rect previous, target = MaximizedRect((*window)->style);
    WGetBounds(window, &previous);
    WSize(window, &target);
    (*window)->normalBounds = previous;
}

extern "C" void WSetAppBnds(WindHandle window, const Rect *rect) {
    window = WRealWind(window);
    if (window && rect) (*window)->appBounds = *rect;
}

extern "C" void WGetAppBnds(WindHandle window, Rect *rect) {
    window = WRealWind(window);
    if (window && rect) *rect = (*window)->appBounds;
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
            trap.Answered() != Success)
            return;  // the window has gone, or lives on another screen
    }
    if ((*window)->visible) {
        Rect frame;
        if (WMeasureFrame(configure.window, &frame, nullptr) == mgNoErr)
            WLearnShellRect((*window)->style, &frame);
    }
    // A window manager sends its own configure when it moves the frame.
    FollowPlace(window, Point{int16(y), int16(x)}, configure.height, configure.width,
                configure.send_event ? 0 : 1);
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
