// The window records and the window list: creation and disposal, the X
// windows behind the records, styles, showing and hiding with the modal
// stack, and the delivery of events to event procedures. On the
// user-interface thread.
#include "windows/wind.h"

#include <poll.h>

#include <chrono>
#include <cstring>

#include "exec/virecbits.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "windows/dragdrop.h"
#include "windows/widle.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"
#include "windows/windgeom.h"
#include "windows/wtimers.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/colormap.h"
#include "graphics/xdoor.h"
#include "graphics/xerror.h"

// Creates, shows, restyles, queries and disposes of windows, each a handle to a WindRec that may
// have an X window behind it. WCreate makes the record and its X window, WShow and WHide map and
// withdraw it, and WDispatchEvent filters pointer moves and settles focus before WSendEvent calls
// the event procedure. Disposal takes two steps: WDestroy unlinks the record and marks it dying,
// then WWindowManagerProc frees it once it is no longer the current port. Shared state sits in gWM
// (window list, modal stack, focus) and gCurWind, so code that replaces or unmaps an X window
// first moves the port off it.
WMState gWM = {};
WindHandle gAppWind = nullptr;
WindHandle gWindowManager = nullptr;
unsigned long gTopLevel = 0;
std::atomic<int32> gWQuitFlag{0};
unsigned long gDocIconPixmap = 0, gDocIconMask = 0;

namespace {

constexpr const char *kDBSource = "window";

// How long WShow waits for the first Expose of a window: 150 looks 30 ms
// apart.
constexpr int kExposeWaitMs = 150 * 30;
constexpr int kExposeSliceMs = 30;

// Compares the whole style value, not a bit, so a style that merely shares bits with
// kWStyleEventHandler does not count.
bool IsEventHandler(int32 style) { return style == kWStyleEventHandler; }
bool IsOutsideList(int32 style) { return style == kWStyleOutsideList; }

// Walks the links themselves rather than the records, so removing the head needs no special case.
// A window that is not in the list changes nothing.
void Unlink(WindHandle window) {
    for (WindHandle *at = &gWM.first; *at; at = &(**at)->next) {
        if (*at != window) continue;
        *at = (*window)->next;
        (*window)->next = nullptr;
        return;
    }
}

// The title as a C string: "Untitled 1" without one.
void TitleText(ConstPStr title, char out[256]) {
    if (!title || !title[0]) {
        strcpy(out, "Untitled 1");
        return;
    }
    // The length byte is at most 255, so text and terminating zero always fit the 256 bytes of
    // out.
    memcpy(out, title + 1, title[0]);
    out[title[0]] = 0;
}

int32 ScreenDepth() {
    if (!gDisplay) return 0;
    return gXDoor.XDefaultDepth(gDisplay, gXDoor.XDefaultScreen(gDisplay));
}

// The window's content in global coordinates.
Rect GlobalBounds(const WindRec &w) {
    Rect r = w.localRect;
    // Moves the rectangle so that its top-left lands on globalPos, whatever the local origin is.
    // With localRect top 10, left 20, bottom 210, right 420 and globalPos v 100, h 50, the shift
    // is 30 across and 90 down, giving 100, 50, 300, 450.
    DOffsetRect(&r, w.globalPos.h - r.left, w.globalPos.v - r.top);
    return r;
}

// The X window that WCreate mapped while making it, until its WShow; 0 when
// none is.
unsigned long gMappedAtCreation = 0;

// Waits for the first Expose of the X window and consumes it: looks, then
// waits on the connection up to 30 ms at a time, within 4.5 s in all. With
// lookOnly, only looks: for a window whose map the server has answered
// already, every Expose of that map is in the queue (or taken) by then.
void WaitForExpose(Window xWindow, bool lookOnly) {
    XEvent event;
    // The queue is looked at before any poll, because an Expose that Xlib has already read from
    // the connection would no longer make the descriptor readable.
    if (gXDoor.XCheckTypedWindowEvent(gDisplay, xWindow, Expose, &event) || lookOnly) return;
    int fd = gXDoor.XConnectionNumber(gDisplay);
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
        if (spent >= kExposeWaitMs) return;
        pollfd p{fd, POLLIN, 0};
        // The last wait is cut to what is left: after 4490 ms it lasts 10 ms, not 30. Any traffic
        // on the connection ends a wait early, so the Expose is looked for again and the time
        // spent measured anew each round.
        poll(&p, 1, int(std::min<long long>(kExposeSliceMs, kExposeWaitMs - spent)));
        if (gXDoor.XCheckTypedWindowEvent(gDisplay, xWindow, Expose, &event)) return;
    }
}

// XCreateBitmapFromData takes the least significant bit first; icon data
// have the most significant bit first.
uint8 ReverseBits(uint8 b) {
    // Swaps nibbles, then bit pairs, then single bits: 0x01 becomes 0x10, then 0x40, then 0x80.
    b = uint8((b & 0xf0) >> 4 | (b & 0x0f) << 4);
    b = uint8((b & 0xcc) >> 2 | (b & 0x33) << 2);
    return uint8((b & 0xaa) >> 1 | (b & 0x55) << 1);
}

// Reads exactly 128 bytes, 32 rows of 4, so the caller must have checked that many are there.
Pixmap MakeIconBitmap(const uint8 *bits) {
    char data[128];
    for (int i = 0; i < 128; i++) data[i] = char(ReverseBits(bits[i]));
    Window root = gXDoor.XRootWindow(gDisplay, gXDoor.XDefaultScreen(gDisplay));
    return gXDoor.XCreateBitmapFromData(gDisplay, root, data, 32, 32);
}

// Resolves kWindCurrent and kWindApp (and 0, the application window of an
// event's window word) without reporting a null result.
WindHandle Resolve(intptr_t window) {
    if (window == kWCurrentWindow) return gCurWind;
    if (window == kWAppWindow || window == 0) return gAppWind;
    return reinterpret_cast<WindHandle>(window);
}

}  // namespace

// Turns the two special handles into real ones and reports a null result, whether passed in or
// resolved, such as kWindCurrent without a port. The null is still handed back, so callers test
// the result themselves.
extern "C" WindHandle WRealWind(WindHandle window) {
    if (window == kWindCurrent) window = gCurWind;
    else if (window == kWindApp) window = gAppWind;
    if (!window) DBMgErr(kDBSource, __LINE__, mgErrNullWindow, "Window is null.");
    return window;
}

namespace {

// XNewWindow's work. With mapNow, a window that no window manager handles is
// mapped as well, before the one round trip that checks the server made it:
// nothing comes between its map and its being on the screen.
unsigned long MakeXWindow(const Rect *rect, ConstPStr title, int32 style, bool mapNow) {
    if (!gDisplay || !rect) return 0;
    char name[256];
    TitleText(title, name);
    Rect frame;
    WGetShellRect(style, &frame);
    // The X window is placed so that the content, not the frame, lands on rect: a rect left of 100
    // with a frame left of 4 asks for x = 96.
    int x = rect->left - frame.left, y = rect->top - frame.top;
    int width = RectWidth(rect), height = RectHeight(rect);
    // X refuses a window of zero width or height, so both are raised to at least 1.
    unsigned w = unsigned(width > 0 ? width : 1), h = unsigned(height > 0 ? height : 1);
    int screen = gXDoor.XDefaultScreen(gDisplay);

    XSetWindowAttributes attributes{};
    unsigned long mask = CWBackPixel | CWEventMask;
    attributes.background_pixel = gXDoor.XWhitePixel(gDisplay, screen);
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            EnterWindowMask | LeaveWindowMask | PointerMotionMask | ExposureMask |
                            StructureNotifyMask | SubstructureNotifyMask | FocusChangeMask;
    // kWStyleMenu is compared as a whole mask, so save-under is asked for only when all of its
    // bits are set.
    if ((style & kWStyleMenu) == kWStyleMenu) {
        attributes.save_under = True;
        mask |= CWSaveUnder;
    }
    // Windows that are not top-level bypass the window manager. That is also why WCreate may have
    // them mapped at once: no other client has to agree to the map.
    if (!(style & kWStyleTopLevel)) {
        attributes.override_redirect = True;
        mask |= CWOverrideRedirect;
    }
    // Without this attribute the server would copy the root window's colormap, which a window of
    // another visual cannot use.
    if (gColormap) {
        attributes.colormap = gColormap;
        mask |= CWColormap;
    }
    // A visual other than the screen's default needs a border pixel of its own.
    attributes.border_pixel = gXDoor.XBlackPixel(gDisplay, screen);
    mask |= CWBorderPixel;
    Window xWindow = 0;
    {
        // A server that refuses the window (a visual it does not have, no
        // resources) leaves no window and no error behind.
        XErrorTrap trap(gDisplay);
        xWindow = gXDoor.XCreateWindow(gDisplay, gXDoor.XRootWindow(gDisplay, screen), x, y, w, h, 1,
                                       gXVisualInfo.depth, InputOutput, gXVisualInfo.visual, mask,
                                       &attributes);
        if (xWindow) {
            gXDoor.XStoreName(gDisplay, xWindow, name);
            gXDoor.XSetIconName(gDisplay, xWindow, name);
            if (!(style & kWStyleTopLevel)) {
                if (gTopLevel) gXDoor.XSetTransientForHint(gDisplay, xWindow, gTopLevel);
                if (mapNow) gXDoor.XMapWindow(gDisplay, xWindow);
            }
        }
        // XCreateWindow returns an id before the server has seen the request, so a non-zero id
        // proves nothing. The sync brings in any error while the trap still holds; the destroy
        // stays in the same scope because the id may name no window.
        if (xWindow && trap.Sync() != Success) {
            gXDoor.XDestroyWindow(gDisplay, xWindow);
            xWindow = 0;
        }
    }
    // What follows is information for the window manager and so concerns top-level windows only.
    if (!xWindow || !(style & kWStyleTopLevel)) return xWindow;
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    if (gDocIconPixmap) {
        hints.flags |= IconPixmapHint | IconMaskHint;
        hints.icon_pixmap = gDocIconPixmap;
        hints.icon_mask = gDocIconMask;
    }
    gXDoor.XSetWMHints(gDisplay, xWindow, &hints);

    XSizeHints size{};
    size.flags = PPosition | PSize | PWinGravity | PMinSize;
    size.x = x;
    size.y = y;
    size.width = int(w);
    size.height = int(h);
    size.win_gravity = NorthWestGravity;
    if (style & kWStyleResizable) {
        size.min_width = kWMinWidth;
        size.min_height = kWMinHeight;
    } else {
        // Equal minimum and maximum sizes are how a window manager is told that the user cannot
        // resize the window.
        size.flags |= PMaxSize;
        size.min_width = size.max_width = int(w);
        size.min_height = size.max_height = int(h);
    }
    gXDoor.XSetWMNormalHints(gDisplay, xWindow, &size);

    // With this protocol set, the window manager asks for a close by a message instead of cutting
    // the client's connection.
    if (gWMDeleteWindowAtom) {
        Atom protocols = gWMDeleteWindowAtom;
        gXDoor.XSetWMProtocols(gDisplay, xWindow, &protocols, 1);
    }
    if (!(style & kWStyleResizable) && gTopLevel)
        gXDoor.XSetTransientForHint(gDisplay, xWindow, gTopLevel);
    // A press in the window starts a grab, so the pointer events up to the release keep coming to
    // this client even when the pointer leaves the window. The asynchronous modes keep event
    // processing from freezing meanwhile.
    gXDoor.XGrabButton(gDisplay, AnyButton, AnyModifier, xWindow, True,
                       ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                           PointerMotionMask | Button1MotionMask,
                       GrabModeAsync, GrabModeAsync, None, None);
    return xWindow;
}

}  // namespace

// Never maps the window; a caller such as WSetStyle leaves that to WShow.
extern "C" unsigned long XNewWindow(const Rect *rect, ConstPStr title, int32 style) {
    return MakeXWindow(rect, title, style, false);
}

extern "C" void XDisposeTopLevel(void) {
    if (gTopLevel && gDisplay) gXDoor.XDestroyWindow(gDisplay, gTopLevel);
    // Cleared so that windows made later are not marked transient for a window that is gone, and
    // so that a second call destroys nothing.
    gTopLevel = 0;
    WFreeDocIcon();
}

// Returns null only when the record cannot be allocated. If the X window cannot be made, the
// record is still returned with xWindow 0, and its events are then delivered without a port.
extern "C" WindHandle WCreate(int32 style, ConstPStr title, WEventProc proc, const Rect *rect,
                              intptr_t /*reserved*/, int32 show, intptr_t refCon) {
    WindHandle window = reinterpret_cast<WindHandle>(AZNewHClr(int32(sizeof(WindRec))));
    if (!window) return nullptr;
    {
        WindRec &w = **window;
        w.proc = proc;
        w.refCon = refCon;
        w.cursor = -1;
        w.style = style;
    }
    if (!IsOutsideList(style)) {
        (*window)->next = gWM.first;
        gWM.first = window;
    }
    // An event-handler window is complete here: it is in the list and can receive events, but has
    // no X window, gets no weWindCreate, and ignores rect and show.
    if (IsEventHandler(style)) return window;

    Rect r = rect ? *rect : Rect{0, 0, 0, 0};
    // A missing or empty rectangle becomes a 5 by 5 window at the global origin.
    if (DEmptyRect(&r)) r = Rect{0, 0, 5, 5};
    if (!IsOutsideList(style)) {
        (*window)->globalPos = Point{r.top, r.left};
        // A window shown at once that no window manager handles is mapped
        // with its making, sparing WShow a second round trip.
        const bool mapNow = show && !(style & kWStyleTopLevel);
        unsigned long xWindow = MakeXWindow(&r, title, style, mapNow);
        if (mapNow) gMappedAtCreation = xWindow;
        WindRec &w = **window;
        w.xWindow = xWindow;
        // Local coordinates start at 0, 0: a rect of top 100, left 50, bottom 300, right 450 gives
        // a localRect of 0, 0, 200, 400 and a globalPos of v 100, h 50.
        w.localRect = Rect{0, 0, int16(RectHeight(&r)), int16(RectWidth(&r))};
    }
    {
        WindRec &w = **window;
        w.depth = int16(ScreenDepth());
        w.normalBounds = r;
    }
    WRebuildVisRgn(window);
    WEvent created{weWindCreate, reinterpret_cast<intptr_t>(window), 0, 0, 0, 0, 0, {0, 0, 0}};
    // Sent before WShow, so the procedure can set up its data before weWindShow or any drawing
    // reaches it.
    WSendEvent(&created);
    {
        WindRec &w = **window;
        // Point holds the vertical value first, hence height before width. These limits are set
        // after weWindCreate and replace whatever the procedure stored there during that event.
        w.minSize = Point{kWMinHeight, kWMinWidth};
        w.maxSize = Point{kWMaxSize, kWMaxSize};
    }
    if (show) WShow(window);
    // WShow returns early, without using this up, when the procedure has already made the window
    // visible. Left set, it could make a later WShow of the same X window skip the map.
    gMappedAtCreation = 0;
    return window;
}

extern "C" void WDestroy(WindHandle window) {
    window = WRealWind(window);
    // A window already destroyed waits for its one disposal.
    if (!window || (*window)->dying) return;
    // A window left as the lazy port would still be gCurWind, and WWindowManagerProc would keep
    // putting off its disposal.
    WGiveUpLazyPort();
    // Hiding comes while the procedure is still attached, so it receives weWindHide; once proc is
    // null no event reaches it.
    if ((*window)->xWindow) WHide(window);
    WEvent dispose{weDisposeWind, reinterpret_cast<intptr_t>(gWindowManager),
                   reinterpret_cast<intptr_t>(window), 0, 0, 0, 0, {0, 0, 0}};
    // The event is addressed to the window manager and carries the doomed window in where.
    // Queueing keeps the record alive for callers further up the stack, such as a WSendEvent whose
    // procedure destroys its own window and whose WRestore is still to come.
    bool queued = gWindowManager && WPostEvent(&dispose, 0, kWPostRootLoop) == mgNoErr;
    (*window)->dying = 1;
    (*window)->proc = nullptr;
    // WHide takes only a visible window off the modal stack, so this covers one that was hidden
    // already.
    WRemoveModal(window);
    if (!IsOutsideList((*window)->style)) Unlink(window);
    // Without a window manager to hand it to (or room in the queue), the
    // record is freed at once rather than lost.
    if (!queued) WWindowManagerProc(&dispose, 0);
}

extern "C" int32 WWindowManagerProc(WEvent *event, intptr_t /*refCon*/) {
    if (!event || event->what != weDisposeWind) return 0;
    WindHandle window = reinterpret_cast<WindHandle>(event->where);
    // Only WDestroy hands a record over; a live one is never freed.
    if (!window || !(*window)->dying) return 0;
    // The record cannot be freed while it is the current port. A fresh copy of the event goes back
    // into the queue and disposal is tried again when it arrives.
    if (window == gCurWind) {
        WEvent again{weDisposeWind, reinterpret_cast<intptr_t>(gWindowManager), event->where, 0, 0,
                     0, 0, {0, 0, 0}};
        WPostEvent(&again, 0, kWPostRootLoop);
        return 0;
    }
    // Events still queued for this window would otherwise be delivered through a freed handle.
    WRemoveWindEvents(reinterpret_cast<intptr_t>(window));
    // A remaining count means a WSetup without its WRestore. The record is then left allocated,
    // since that WRestore would still write to it.
    if ((*window)->portUses != 0) {
        DBMgErr(kDBSource, __LINE__, mgErrDestroyWindowMixup, "Mixup error destroying window.");
        return 0;
    }
    // Any record may have been a port and so have regions.
    WDisposeXRegions(window);
    WindRec &w = **window;
    if (!IsOutsideList(w.style)) {
        if (w.xWindow && gDisplay) {
            gXDoor.XDestroyWindow(gDisplay, w.xWindow);
            gXDoor.XFlush(gDisplay);
        }
    }
    WKillWindTimers(window);
    WDisposeIdleRgn(window);
    // Nothing may keep naming the freed record.
    if (gWM.focus == window) gWM.focus = nullptr;
    if (gAppWind == window) gAppWind = nullptr;
    if (gWindowManager == window) gWindowManager = nullptr;
    memset(*window, 0, sizeof(WindRec));
    AZDisposeHandle(reinterpret_cast<UHandle>(window));
    return 0;
}

extern "C" MgErr WSetStyle(WindHandle window, int32 style) {
    window = WRealWind(window);
    if (!window) return mgErrArg;
    if ((*window)->ownImage || gWM.updating) {
        DBAssert(kDBSource, __LINE__, "style changed while drawing off-screen or updating");
        return mgErrArg;
    }
    int32 old = (*window)->style;
    if (old == style) return mgNoErr;
    // The exclusive-or leaves just the bits that differ. When only the closeable bit changes, the
    // X window can stay and the record is all that is updated.
    if ((old ^ style) == kWStyleCloseable) {
        (*window)->style = style;
        return mgNoErr;
    }
    uint8 title[256];
    // The title is kept by the X window and not in the record, so it has to be read before the old
    // X window goes.
    WGetTitle(window, title);
    Rect bounds = GlobalBounds(**window);
    // The replacement is made before anything is taken down, so on failure the window keeps its
    // old X window, style and visibility.
    unsigned long xWindow = XNewWindow(&bounds, title, style);
    if (!xWindow) return mgErrImageMemory;

    int32 wasVisible = (*window)->visible;
    // Runs under the old style, so a modal window leaves the modal stack; the WShow at the end
    // pushes it again only if the new style is modal.
    WHide(window);
    WEventProc proc = (*window)->proc;
    (*window)->proc = nullptr;
    bool wasPort = window == gCurWind;
    WPortSave save{};
    // The port must not stay on an X window that is about to be destroyed. WRestore returns to the
    // same handle once the new X window is in the record.
    if (wasPort) WSetup(nullptr, &save);
    intptr_t dropTarget = (*window)->dropTarget;
    // The drop target is unregistered while the old X window exists and registered again with the
    // new one in place.
    if (dropTarget) UnRegisterWindAsDropTarget(window);

    if ((*window)->xWindow && gDisplay) gXDoor.XDestroyWindow(gDisplay, (*window)->xWindow);
    (*window)->xWindow = xWindow;
    (*window)->style = style;
    if (dropTarget) RegisterWindAsDropTarget(window, dropTarget);
    WRebuildVisRgn(window);
    if (wasPort) WRestore(&save);
    (*window)->proc = proc;
    if (wasVisible) WShow(window);
    return mgNoErr;
}

extern "C" int32 WGetStyle(WindHandle window) {
    window = WRealWind(window);
    return window ? (*window)->style : 0;
}

// Changes the record and tells the procedure, but maps nothing; WShow and WHide do the X side.
// Calls that change nothing send no event.
extern "C" void WSetVisibleState(WindHandle window, int32 visible) {
    window = WRealWind(window);
    if (!window) return;
    visible = visible ? 1 : 0;
    if ((*window)->visible == visible) return;
    if (!visible && gWM.focus == window) WSetFocus(nullptr);
    (*window)->visible = 1;
    WEvent event{visible ? weWindShow : weWindHide, reinterpret_cast<intptr_t>(window), 0, 0, 0, 0,
                 0, {0, 0, 0}};
    // The record reads visible during both events, so a procedure handling weWindHide still finds
    // its window visible. The final value is stored afterwards.
    WSendEvent(&event);
    (*window)->visible = visible;
    // A floating window becomes active and inactive along with its visibility. Other windows are
    // deactivated on hiding but not activated by being shown.
    if ((*window)->style & kWStyleFloating)
        WSetActiveState(window, visible);
    else if (!visible)
        WSetActiveState(window, 0);
}

extern "C" void WShow(WindHandle window) {
    window = WRealWind(window);
    if (!window) return;
    if (IsEventHandler((*window)->style)) {
        DBAssert(kDBSource, __LINE__, "an event-handler window cannot be shown");
        return;
    }
    if ((*window)->visible) return;
    WSetVisibleState(window, 1);
    bool wasPort = window == gCurWind;
    WPortSave save{};
    if (wasPort) WSetup(nullptr, &save);
    unsigned long xWindow = (*window)->xWindow;
    if (xWindow && gDisplay) {
        // Mapped and answered already when WCreate made it.
        const bool mapped = xWindow == gMappedAtCreation;
        gMappedAtCreation = 0;
        if (!mapped) {
            gXDoor.XMapWindow(gDisplay, xWindow);
            // Makes sure that the server has processed the map request before the first Expose is
            // looked for.
            gXDoor.XSync(gDisplay, False);
        }
        Rect screen, bounds = GlobalBounds(**window), common;
        WGetScreenRect(Point{0, 0}, &screen);
        // A window wholly outside the screen gets no Expose, and waiting for one would cost the
        // full 4.5 s.
        if (DSectRect(&bounds, &screen, &common)) WaitForExpose(xWindow, mapped);
    }
    Rect all = (*window)->localRect;
    // The first Expose may have been consumed above, so the whole content is invalidated here to
    // have it drawn by the next update.
    WInvalRect(window, &all);
    if ((*window)->style & kWStyleModal) WPushModal(window);
    if (wasPort) WRestore(&save);
}

extern "C" void WHide(WindHandle window) {
    window = WRealWind(window);
    if (!window || !(*window)->visible) return;
    // The procedure hears of the hiding while the X window is still mapped.
    WSetVisibleState(window, 0);
    bool wasPort = window == gCurWind;
    WPortSave save{};
    if (wasPort) WSetup(nullptr, &save);
    if ((*window)->style & kWStyleModal) WRemoveModal(window);
    unsigned long xWindow = (*window)->xWindow;
    // Withdrawing, unlike a plain unmap, also notifies the window manager, so it lets go of the
    // window even when it is iconified.
    if (xWindow && gDisplay)
        gXDoor.XWithdrawWindow(gDisplay, xWindow, gXDoor.XDefaultScreen(gDisplay));
    if (wasPort) WRestore(&save);
}

extern "C" int32 WIsVisible(WindHandle window) {
    // Resolved here rather than by WRealWind because a null window is a valid question, answered
    // with 0, not an error.
    if (window == kWindCurrent) window = gCurWind;
    else if (window == kWindApp) window = gAppWind;
    return window && (*window)->visible ? 1 : 0;
}

extern "C" void WSetEventProc(WindHandle window, WEventProc proc) {
    if ((window = WRealWind(window))) (*window)->proc = proc;
}
extern "C" WEventProc WGetEventProc(WindHandle window) {
    return (window = WRealWind(window)) ? (*window)->proc : nullptr;
}
extern "C" void WSetRefCon(WindHandle window, intptr_t value) {
    if ((window = WRealWind(window))) (*window)->refCon = value;
}
extern "C" intptr_t WGetRefCon(WindHandle window) {
    return (window = WRealWind(window)) ? (*window)->refCon : 0;
}

extern "C" int32 WSendEvent(WEvent *event) {
    if (!event) return 0;
    WindHandle window = Resolve(event->window);
    // The resolved handle is written back, so procedures can use event->window directly, as
    // WDefaultWindProc does.
    event->window = reinterpret_cast<intptr_t>(window);
    // Once the quit flag is set no procedure is called any more, and senders get 0 as if nobody
    // had handled the event.
    if (!window || gWQuitFlag.load(std::memory_order_relaxed)) return 0;
    WEventProc proc = (*window)->proc;
    if (!proc) return 0;
    intptr_t refCon = (*window)->refCon;
    // Only events with a positive code, sent to a window with an X window, run with that window as
    // the port. WSetup also raises portUses, which keeps the record from being freed until the
    // matching WRestore.
    if (event->what > 0 && (*window)->xWindow) {
        WPortSave save{};
        WSetup(window, &save);
        int32 result = proc(event, refCon);
        WRestore(&save);
        return result;
    }
    // A message with a non-zero ch is resumed before the procedure runs and finished with its
    // result afterwards. The two calls must stay paired around the one call of proc.
    bool message = event->what == weAppMessage && event->ch;
    if (message) AMResumeMsg(event);
    int32 result = proc(event, refCon);
    if (message) AMFinishMsg(event, result);
    return result;
}

extern "C" int32 WDispatchEvent(WEvent *event) {
    if (!event) return 0;
    WindHandle window = Resolve(event->window);
    event->window = reinterpret_cast<intptr_t>(window);
    if (!window) return 0;
    if (event->what == weMouseMove) {
        Point local{WEventPointV(event->where), WEventPointH(event->where)};
        // A move that the idle region holds back is dropped and answered with 0, the same as an
        // unhandled event.
        if (!WIdleRgnLetsThrough(window, local)) return 0;
    } else if ((event->what == weMouseDown || event->what == wePopupClick) && gWM.focus != window) {
        // Focus is settled before the click is delivered, and WSetFocus is skipped when the window
        // already has it.
        WSetFocus(window);
    }
    return WSendEvent(event);
}

// A close request only hides the window; the record lives on until WDestroy.
extern "C" int32 WDefaultWindProc(WEvent *event, intptr_t /*refCon*/) {
    if (event && event->what == weCloseRequest)
        WHide(reinterpret_cast<WindHandle>(event->window));
    return 0;
}

// Asks the procedure directly, not through the queue, and returns its answer. A window without a
// procedure answers 0 and stays open.
extern "C" int32 WRequestClose(WindHandle window) {
    window = WRealWind(window);
    if (!window) return 0;
    WEvent event{weCloseRequest, reinterpret_cast<intptr_t>(window), 0, 0, 0, 0, 0, {0, 0, 0}};
    return WSendEvent(&event);
}

extern "C" WindHandle WHostWindToWind(unsigned long xWindow) {
    // Records without an X window hold 0, so a search for 0 would wrongly match an event-handler
    // window.
    if (!xWindow) return nullptr;
    for (WindHandle w = gWM.first; w; w = (*w)->next)
        if ((*w)->xWindow == xWindow) return w;
    return nullptr;
}

// WCreate inserts at the head, so the walk goes from the newest window to the oldest.
extern "C" WindHandle WFirstSubWindow(int32 flag) { return flag ? nullptr : gWM.first; }

// Fetch the next window before destroying the current one: Unlink clears its next link, and the
// walk would end there.
extern "C" WindHandle WNextSubWindow(WindHandle window) {
    return window ? (*window)->next : nullptr;
}

extern "C" int32 WModalWindExist(WindHandle *out) {
    if (out) *out = gWM.modalTop;
    return gWM.modalTop ? 1 : 0;
}

extern "C" void WPushModal(WindHandle window) {
    if (!window) return;
    // Keeps each window on the stack at most once. Pushing the top window again without this would
    // link it to itself, and walking the stack would never end.
    WRemoveModal(window);
    (*window)->nextModal = gWM.modalTop;
    gWM.modalTop = window;
}

extern "C" void WRemoveModal(WindHandle window) {
    for (WindHandle *at = &gWM.modalTop; *at; at = &(**at)->nextModal) {
        if (*at != window) continue;
        *at = (*window)->nextModal;
        (*window)->nextModal = nullptr;
        return;
    }
}

extern "C" void WSetFloatLayer(WindHandle window, int32 layer) {
    window = WRealWind(window);
    if (!window) return;
    if (!((*window)->style & kWStyleFloating)) {
        DBAssert(kDBSource, __LINE__, "float layer of a window that does not float");
        return;
    }
    (*window)->floatLayer = layer;
}

extern "C" void WSetCloseable(WindHandle, int32) {}

extern "C" void WSetTitle(WindHandle window, ConstPStr title) {
    window = WRealWind(window);
    if (!window) return;
    unsigned long xWindow = (*window)->xWindow;
    if (!xWindow || !gDisplay) return;
    char name[256];
    name[0] = 0;
    // A null title gives an empty name here, unlike at creation, where it becomes "Untitled 1".
    if (title) {
        memcpy(name, title + 1, title[0]);
        name[title[0]] = 0;
    }
    gXDoor.XStoreName(gDisplay, xWindow, name);
    gXDoor.XSetIconName(gDisplay, xWindow, name);
}

extern "C" void WGetTitle(WindHandle window, PStr out) {
    window = WRealWind(window);
    if (!out) return;
    out[0] = 0;
    if (!window) return;
    int32 style = (*window)->style;
    // These two kinds report a fixed name without asking the X server.
    const char *fixed = style == kWStyleEventHandler ? "Event handler"
                        : style == kWStyleRoot       ? "Root window"
                                                     : nullptr;
    if (fixed) {
        out[0] = uint8(strlen(fixed));
        memcpy(out + 1, fixed, out[0]);
        return;
    }
    unsigned long xWindow = (*window)->xWindow;
    char *name = nullptr;
    if (!xWindow || !gDisplay || !gXDoor.XFetchName(gDisplay, xWindow, &name) || !name) return;
    // A name longer than a Pascal string holds is cut, never written past.
    size_t n = strnlen(name, 255);
    out[0] = uint8(n);
    memcpy(out + 1, name, n);
    gXDoor.XFree(name);
}

extern "C" MgErr WSetDocIcon(RsrcFileRefnum file, int32 id) {
    // The icon can be set once; WFreeDocIcon must run before another is accepted.
    if (gDocIconPixmap) {
        DBAssert(kDBSource, __LINE__, "the document icon is already loaded");
        return mgErrArg;
    }
    UHandle icon = nullptr;
    MgErr err = RGet(file, kRsrcKindICNList, id, &icon);
    if (err) return err;
    // The icon's 128 bytes and the mask's behind them: a shorter resource is
    // refused, nothing read past it.
    if (!icon || AZGetHandleSize(icon) < 256) return mgErrArg;
    if (!gDisplay) return mgErrMemFull;
    Pixmap pixmap = MakeIconBitmap(*icon);
    Pixmap mask = pixmap ? MakeIconBitmap(*icon + 128) : 0;
    if (!pixmap || !mask) {
        if (pixmap) gXDoor.XFreePixmap(gDisplay, pixmap);
        return mgErrMemFull;
    }
    // Both are stored only after both were made, because MakeXWindow tests the icon alone and then
    // hands over the mask as well.
    gDocIconPixmap = pixmap;
    gDocIconMask = mask;
    return mgNoErr;
}

extern "C" void WFreeDocIcon(void) {
    if (gDisplay) {
        if (gDocIconPixmap) gXDoor.XFreePixmap(gDisplay, gDocIconPixmap);
        if (gDocIconMask) gXDoor.XFreePixmap(gDisplay, gDocIconMask);
    }
    // Zeroed even without a display, so that WSetDocIcon accepts a new icon and no window is given
    // a freed pixmap.
    gDocIconPixmap = gDocIconMask = 0;
}

extern "C" intptr_t WEatEventForChild(intptr_t x) { return x; }

extern "C" WindHandle WPointToWindow(WindHandle window, Point) { return window; }

extern "C" int32 WGetDepth(WindHandle window) {
    if (!gDisplay) return 0;
    if (window == kWindCurrent) window = gCurWind;
    else if (window == kWindApp) window = gAppWind;
    // A null window, or one whose record has no depth, such as an event-handler window, gets the
    // screen's depth.
    int32 depth = window && (*window)->depth ? (*window)->depth : ScreenDepth();
    if (depth < 1) DBAssert(kDBSource, __LINE__, "window depth below 1");
    return depth;
}
