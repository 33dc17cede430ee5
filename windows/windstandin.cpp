// Stand-ins for the window manager: the hidden top-level X window, bare
// event-handler window records in one list, the window manager's event
// procedure and the empty window-timer list. On the user-interface thread.
#include "windows/windstandin.h"

#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/xdoor.h"

unsigned long gTopLevel = 0;
WindowPtr gAppWind = nullptr;
WindowPtr gWindowManager = nullptr;
WindowPtr gWindowList = nullptr;
WindowPtr gCurrentWindow = nullptr;
WMState gWM = {};
UHandle gWTimerList = nullptr;

namespace {

constexpr const char *kDBSource = "window";

// Unlinks the window from the list; false when it is not there.
bool Unlink(WindowPtr window) {
    for (WindowPtr *at = &gWindowList; *at; at = &(*at)->next) {
        if (*at != window) continue;
        *at = window->next;
        return true;
    }
    return false;
}

}  // namespace

extern "C" unsigned long XNewWindow(const Rect *global, ConstPStr title, int32 /*style*/) {
    if (!gDisplay || !global) return 0;
    int screen = gXDoor.XDefaultScreen(gDisplay);
    int width = global->right - global->left, height = global->bottom - global->top;
    Window w = gXDoor.XCreateSimpleWindow(gDisplay, gXDoor.XRootWindow(gDisplay, screen), global->left,
                                          global->top, unsigned(width > 0 ? width : 1),
                                          unsigned(height > 0 ? height : 1), 0,
                                          gXDoor.XBlackPixel(gDisplay, screen),
                                          gXDoor.XWhitePixel(gDisplay, screen));
    if (w && title) {
        char name[256];
        memcpy(name, title + 1, title[0]);
        name[title[0]] = 0;
        gXDoor.XStoreName(gDisplay, w, name);
    }
    return w;
}

extern "C" void XDisposeTopLevel(void) {
    if (gTopLevel && gDisplay) gXDoor.XDestroyWindow(gDisplay, gTopLevel);
    gTopLevel = 0;
}

extern "C" WindowPtr WCreate(int32 style, ConstPStr title, WEventProc proc, int32 /*show*/,
                             intptr_t refCon) {
    WindowPtr window = reinterpret_cast<WindowPtr>(AZNewPClr(sizeof(WindowRec)));
    if (!window) return nullptr;
    window->style = style;
    if (title) PStrCpy(window->title, title);
    window->proc = proc;
    window->refCon = refCon;
    WindowPtr *at = &gWindowList;
    while (*at) at = &(*at)->next;
    *at = window;
    return window;
}

extern "C" MgErr WDestroy(WindowPtr window) {
    if (!window || !Unlink(window)) return mgErrArg;
    WRemoveWindEvents(reinterpret_cast<intptr_t>(window));
    if (gCurrentWindow == window) gCurrentWindow = nullptr;
    if (gAppWind == window) gAppWind = nullptr;
    if (gWindowManager == window) gWindowManager = nullptr;
    AZDisposePtr(reinterpret_cast<UPtr>(window));
    return mgNoErr;
}

extern "C" int32 WSendEvent(WEvent *event) {
    if (!event) return 0;
    if (event->window == 0 || event->window == kWAppWindow)
        event->window = reinterpret_cast<intptr_t>(gAppWind);
    WindowPtr window = reinterpret_cast<WindowPtr>(event->window);
    if (!window || !window->proc) return 0;
    return window->proc(event);
}

extern "C" int32 WWindowManagerProc(WEvent *event) {
    if (!event || event->what != weDisposeWind) return 0;
    WindowPtr window = reinterpret_cast<WindowPtr>(event->where);
    if (window && WDestroy(window) == mgNoErr) gWM.disposed++;
    return 0;
}

extern "C" int32 WGetDepth(WindowPtr window) {
    if (!gDisplay) return 0;
    int32 depth = gXDoor.XDefaultDepth(gDisplay, gXDoor.XDefaultScreen(gDisplay));
    XWindowAttributes attributes;
    if (window && window->xWindow &&
        gXDoor.XGetWindowAttributes(gDisplay, window->xWindow, &attributes))
        depth = attributes.depth;
    if (depth < 1) DBAssert(kDBSource, __LINE__, "window depth below 1");
    return depth;
}

extern "C" MgErr WInitTimers(void) {
    if (gWTimerList) return mgNoErr;
    gWTimerList = AZNewHClr(sizeof(int32));
    if (!gWTimerList) {
        DBAssert(kDBSource, __LINE__, "cannot allocate the window-timer list");
        return mgErrMemFull;
    }
    return mgNoErr;
}

extern "C" void WFinishTimers(void) {
    if (gWTimerList) AZDisposeHandle(gWTimerList);
    gWTimerList = nullptr;
}
