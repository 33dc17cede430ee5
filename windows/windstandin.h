// Stand-ins for the window manager until it is built: the hidden top-level X
// window, bare window records for the two event-handler windows (the
// application window and the window manager's own) in one window list, the
// window manager's event procedure that frees records handed to it, and the
// empty window-timer list. The platform start-up and shut-down and the
// shell's main body use them.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"

// A window's event procedure: handles one event sent to the window.
typedef int32 (*WEventProc)(WEvent *event);

// Window style bits the start-up and shut-down look at.
enum : int32 {
    kWStyleEventHandler = 0x2000,  // no X window: receives events only
    kWStyleRoot = 0x8000,
};

// A bare window record: what the start-up and the event-handler windows
// need of one.
struct WindowRec {
    int32 style;
    uint8 title[256];    // Pascal string
    WEventProc proc;     // null: events are dropped
    intptr_t refCon;
    int32 portUses;      // uses as the current port
    unsigned long xWindow;  // the window's X window; 0 for none
    intptr_t dropTarget;    // set by RegisterWindAsDropTarget; 0 for none
    WindowRec *next;     // the window list, front first
};
typedef WindowRec *WindowPtr;

// The window manager's state record, the reference value of its window.
struct WMState {
    int32 disposed;  // window records freed through weDisposeWind
};

extern "C" {
// The hidden top-level X window (0 while there is none), the two
// event-handler windows, the front of the window list, the current window
// (the current port; null when none) and the window manager's state.
extern unsigned long gTopLevel;
extern WindowPtr gAppWind;
extern WindowPtr gWindowManager;
extern WindowPtr gWindowList;
extern WindowPtr gCurrentWindow;
extern WMState gWM;
// The window-timer list: an AZ handle with an int32 count of timers; null
// while there is none.
extern UHandle gWTimerList;

// Makes an X window at the global rectangle with the title (a Pascal
// string), never mapped. Returns it, or 0 without a display or when the
// server refuses it.
unsigned long XNewWindow(const Rect *global, ConstPStr title, int32 style);
// Destroys gTopLevel when it exists.
void XDisposeTopLevel(void);

// Makes a window record of the style with the title (a Pascal string or
// null), event procedure (may be null) and reference value, at the back of
// the window list. show is not used: event-handler windows are never shown.
// Returns the record; null when memory runs out.
WindowPtr WCreate(int32 style, ConstPStr title, WEventProc proc, int32 show, intptr_t refCon);
// Takes the window out of the window list and frees its record; its queued
// events are neutralised. Returns: mgNoErr; mgErrArg for a null window or
// one not in the list.
MgErr WDestroy(WindowPtr window);
// Sends the event to its window's event procedure: a window word of 0 or
// kWAppWindow means gAppWind. Returns the procedure's result, 0 when the
// window has none.
int32 WSendEvent(WEvent *event);
// The window manager's event procedure: weDisposeWind frees the window
// record in the event's where word; other events are ignored.
int32 WWindowManagerProc(WEvent *event);
// The window's depth: its X window's, or the root depth for a null window
// or one without an X window; 0 without a display.
int32 WGetDepth(WindowPtr window);

// Makes the empty window-timer list; a list that cannot be allocated is a
// broken invariant (assertion). Returns: mgNoErr; mgErrMemFull when the
// assertion returns.
MgErr WInitTimers(void);
// Frees the window-timer list.
void WFinishTimers(void);
}
