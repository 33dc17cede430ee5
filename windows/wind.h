// The window manager's records: one window record per window in an AZ
// handle, the window list, the keyboard focus and the modal stack, the X
// windows behind the records and the delivery of events to each window's
// event procedure. Used by the start-up, the main loop, geometry and focus,
// the update machinery, the shell and everything that names a window.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/manager.h"
#include "platform/qbrect.h"
#include "platform/qbrsrc.h"
#include "graphics/drawwind.h"
#include "windows/eventq.h"

// Xlib's region record, named here without bringing in Xlib's macros.
struct _XRegion;
typedef struct _XRegion *WXRegion;

struct WindRec;
// A window handle: the AZ handle of its record. Being an AZ handle it fits a
// 4-byte handle slot; kWindCurrent and kWindApp stand for the current window
// and the application window wherever a window argument is resolved.
typedef WindRec **WindHandle;
const WindHandle kWindCurrent = reinterpret_cast<WindHandle>(kWCurrentWindow);
const WindHandle kWindApp = reinterpret_cast<WindHandle>(kWAppWindow);

// A window's event procedure: handles one event sent to the window, with the
// window's reference value. Its result goes back to the sender.
typedef int32 (*WEventProc)(WEvent *event, intptr_t refCon);

// Window style bits.
enum : int32 {
    kWStyleModal = 0x1,       // on the modal stack while shown; other windows refuse input
    kWStyleFloating = 0x2,    // never takes the focus; active while visible
    kWStyleTopLevel = 0x4,    // managed X window with window-manager hints
    kWStyleCloseable = 0x8,   // a window-manager close becomes weCloseRequest
    kWStyleResizable = 0x10,
    kWStyleDocument = 0x20,
    kWStyleCloseWhileModal = 0x80,  // may be closed while another window is modal
    kWStyleDocWindow = 0x2c,        // all three: a document window
    kWStyleMenu = 0x3,              // menus: modal and floating (save-under)
    kWStyleTipStrip = 0x2,
    kWStyleEventHandler = 0x2000,   // exactly this: no X window, no geometry, never shown
    kWStyleOutsideList = 0x4000,    // exactly this: outside the list, no X window, never invalidated
    kWStyleRoot = 0x8000,           // skipped by the broadcast operations
};

// Sizes a window record starts with.
constexpr int16 kWMinHeight = 47, kWMinWidth = 34, kWMaxSize = 30000;

// One window. Cleared at creation; every field is touched on the
// user-interface thread only.
struct WindRec {
    int32 visible;
    int32 floatLayer;      // layer of a floating window (WSetFloatLayer)
    int32 dying;           // set by WDestroy: the record waits for disposal
    int32 active;
    int16 depth;           // the screen's root depth
    int16 portUses;        // WSetup calls with this window as the port not yet restored
    WEventProc proc;       // null: events are dropped
    intptr_t dropTarget;   // drag-and-drop registration; 0 for none
    Rect localRect;        // the content in local coordinates; top-left is the origin
    Rect normalBounds;     // global bounds to return to from the maximized state
    Rect appBounds;        // kept for the application (WSetAppBnds)
    Rect trueOrigin;       // the local rectangle while drawing goes off-screen
    int32 cursor;          // cursor image id; -1 the standard arrow
    WindHandle next;       // the window list
    WindHandle nextModal;  // the modal stack
    int32 style;
    intptr_t refCon;       // passed to the event procedure
    unsigned long xWindow; // 0 for event-handler windows and records outside the list
    // The visible-rect region (local coordinates; null until first built):
    // the local rectangle, cut by the clip rectangle while the clip flag is
    // set. It becomes the port's clip whenever the window becomes the port.
    WXRegion visRgn;
    // The idle region (local coordinates; null for an empty one) and the
    // idle flag: a move at P is delivered when (P in the region) equals the
    // flag. Empty and 0 at creation: every move is delivered.
    WXRegion idleRgn;
    int32 idleFlag;
    Point globalPos;       // screen position of the content's top-left
    int32 ownImage;        // an image of the window's own as drawing target; 0 none
    WXRegion xUpdateRgn, xClipRgn, xDrawRgn, xInvalRgn;  // X window coordinates; null none
    Rect clipRect;
    int32 clipFlag;        // 1 while clipRect limits drawing
    Point minSize, maxSize;
};

// The window manager's state, the reference value of gWindowManager.
struct WMState {
    WindHandle first;      // the window list, front first
    WindHandle focus;      // the keyboard focus; null for none
    WindHandle modalTop;   // top of the modal stack; null when empty
    intptr_t openMenu;     // the open pop-up menu's slot
    int32 suspended;       // the application counts as suspended (WFakeSuspend)
    int32 updating;        // an update is in progress
    int32 rootCursor;      // the cursor over every window; 0 for none
};

extern "C" {
// The window manager's state, the application window (events for the
// application; its procedure is the application event callback) and the
// window manager's own event-handler window (procedure WWindowManagerProc).
// The current window is the current port's, gCurWind (graphics/drawwind.h):
// only the port switch of windows/windupdate.h changes it.
extern WMState gWM;
extern WindHandle gAppWind;
extern WindHandle gWindowManager;
// The hidden top-level X window (0 while there is none): transient-for
// parent of the other X windows, owner of the selection, target of a quit
// through the window manager.
extern unsigned long gTopLevel;
// Set by WQuit: every loop returns and WSendEvent delivers nothing more.
extern std::atomic<int32> gWQuitFlag;
// The document icon and its mask from WSetDocIcon (X pixmaps); 0 for none.
extern unsigned long gDocIconPixmap, gDocIconMask;

// Makes a window record: style, title (Pascal string or null), event
// procedure (may be null), global content rectangle (an empty one becomes
// {0, 0, 5, 5}; null is taken as empty), reserved (unused), show (non-zero
// shows it) and reference value. weWindCreate reaches the procedure at once.
// Returns the window; null when the record cannot be allocated. When X
// refuses the window the record is kept without one.
WindHandle WCreate(int32 style, ConstPStr title, WEventProc proc, const Rect *rect, intptr_t reserved,
                   int32 show, intptr_t refCon);
// Makes the X window for a content rectangle, title and style: placed by the
// learnt frame of the style, override-redirect and transient for gTopLevel
// without kWStyleTopLevel, else with the window-manager hints. Never mapped.
// Returns the X window id, or 0 (no display, or the server refuses it).
unsigned long XNewWindow(const Rect *rect, ConstPStr title, int32 style);
// Destroys gTopLevel when it exists, and frees the document icon.
void XDisposeTopLevel(void);

// Hides the window, marks it dying, takes it out of the list and the modal
// stack, takes its event procedure away and queues weDisposeWind for
// gWindowManager (root loop only), which frees the record. A null window is
// the fatal error mgErrNullWindow.
void WDestroy(WindHandle window);
// The window manager's event procedure: weDisposeWind frees the window in
// the event's where word once it is no longer the current window (else the
// event is queued again). Freeing a window still in use as a port is the
// fatal error mgErrDestroyWindowMixup. Other events return 0.
int32 WWindowManagerProc(WEvent *event, intptr_t refCon);

// Changes the style. Only the closeable bit differing keeps the X window;
// any other change makes a new X window with the old title, position, size,
// visibility and event procedure.
// Returns: mgNoErr; mgErrImageMemory when the new X window cannot be made
// (the window unchanged).
MgErr WSetStyle(WindHandle window, int32 style);
int32 WGetStyle(WindHandle window);

// Showing maps the X window, waits a little for its first Expose when it
// meets the screen, invalidates all of it and pushes a modal window on the
// modal stack; hiding takes it off and withdraws the X window. Showing an
// event-handler window is an internal error; showing a visible one does
// nothing.
void WShow(WindHandle window);
void WHide(WindHandle window);
// False for a null window.
int32 WIsVisible(WindHandle window);
// The visibility step on its own (also for MapNotify and UnmapNotify):
// marks the window visible, sends weWindShow or weWindHide (hiding the focus
// window first takes the focus away), stores the state; a floating window's
// active state follows it, any other window is deactivated when hidden.
void WSetVisibleState(WindHandle window, int32 visible);

void WSetEventProc(WindHandle window, WEventProc proc);
WEventProc WGetEventProc(WindHandle window);
void WSetRefCon(WindHandle window, intptr_t value);
intptr_t WGetRefCon(WindHandle window);

// Delivers the event to its window's procedure (the window word resolved
// and stored back), with the window made the current port for positive
// codes of windows that have an X window. Nothing is delivered after WQuit.
// Returns the procedure's result; 0 without one.
int32 WSendEvent(WEvent *event);
// As WSendEvent after the routing rules: weMouseMove is dropped unless the
// window's idle rule lets it through; weMouseDown and wePopupClick move the
// keyboard focus to the window first.
int32 WDispatchEvent(WEvent *event);
// The default event procedure: weCloseRequest hides the window; every other
// event returns 0.
int32 WDefaultWindProc(WEvent *event, intptr_t refCon);
// Sends weCloseRequest to the window.
int32 WRequestClose(WindHandle window);

// Resolves kWindCurrent and kWindApp; a null result is the fatal error
// mgErrNullWindow (the null is returned when the report returns).
WindHandle WRealWind(WindHandle window);
// The window whose X window it is; null for 0 or an unknown id.
WindHandle WHostWindToWind(unsigned long xWindow);
// The first window of the list (null when flag is non-zero), and the next.
WindHandle WFirstSubWindow(int32 flag);
WindHandle WNextSubWindow(WindHandle window);
// Whether a modal window is stacked; its handle in *out when out is given.
int32 WModalWindExist(WindHandle *out);
// Stores the layer of a floating window; any other window is an internal
// error.
void WSetFloatLayer(WindHandle window, int32 layer);
// Nothing to change on X: every top-level window takes part in
// WM_DELETE_WINDOW.
void WSetCloseable(WindHandle window, int32 flag);
// The title becomes the X window's name and icon name; a null window is the
// fatal error mgErrNullWindow.
void WSetTitle(WindHandle window, ConstPStr title);
// "Event handler" for an event-handler window, "Root window" for a root
// window, else the X window's name, cut to 255 bytes; an empty string when
// there is none. A null window is the fatal error mgErrNullWindow.
void WGetTitle(WindHandle window, PStr out);
// Loads the 'ICN#' of that id and makes the 32 x 32 icon and mask pixmaps
// that top-level windows made afterwards carry. A second call while an
// icon is loaded is an internal error.
// Returns: mgNoErr; the resource error; mgErrArg for a resource shorter
// than 256 bytes (nothing read past it); mgErrMemFull when a pixmap cannot
// be made.
MgErr WSetDocIcon(RsrcFileRefnum file, int32 id);
// Frees the document icon pixmaps (the display's shut-down, tests).
void WFreeDocIcon(void);
// Nothing to do on this platform: both return their first argument.
intptr_t WEatEventForChild(intptr_t x);
WindHandle WPointToWindow(WindHandle window, Point where);
// The window's depth; the root depth for a null window; 0 without a display.
int32 WGetDepth(WindHandle window);

// The modal stack: pushing first removes the window when it is stacked;
// removing unlinks it wherever it is.
void WPushModal(WindHandle window);
void WRemoveModal(WindHandle window);
}
