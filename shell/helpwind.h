// The Help window: a small floating window that shows the description
// picture of the panel object (or palette menu item) under the mouse, 600 ms
// after the pointer last moved onto a new one, with scroll bars and a button
// that opens the object's online help; and the routines through which the
// Help menu and compiled VIs show, hide and move it. User-interface thread
// only, but for the run-time routines, which post their work there.
#pragma once

#include "graphics/image.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"
#include "windows/wind.h"

// The help record: the window (null until first shown; hidden on close,
// never destroyed) and the lock that keeps idle help from starting its
// timer while non-zero.
struct HelpRec {
    WindHandle window;
    int32 locked;
};
extern HelpRec gHelp;

// The timers: idle help on the application window, and the online-help
// button's tip strip and its watch on the Help window.
constexpr int32 kHelpIdleTimer = 2;
constexpr int32 kHelpIdleMs = 600;
constexpr int32 kHelpTipTimer = 10;
constexpr int32 kHelpTipMs = 800;
constexpr int32 kHelpTipWatchTimer = 11;
constexpr int32 kHelpTipWatchMs = 200;

// The window's style: floating, top level, closeable, resizable and
// closeable while a modal window is up.
constexpr int32 kHelpWindowStyle = 0x9e;
// The width of the scroll bars and the height of the horizontal one.
constexpr int32 kHelpBarSize = 17;
// The default description pictures ('DSIM'), the second for a window of
// depth 1.
constexpr int32 kHelpDefaultPicture = 30020;
constexpr int32 kHelpDefaultPictureBW = 30021;

// What the Help window asks of the online help beside it (its button):
// hasOnlineHelp(heap, object): whether the object names an online-help
//   file (the button shows it). Default: 0.
// jumpToHelpFile(heap, object): opens the object's online help. Default:
//   nothing.
#define QB_HELP_WINDOW_LINKS(X)                                   \
    X(int32, hasOnlineHelp, (ObjHeap heap, int32 object))         \
    X(void, jumpToHelpFile, (ObjHeap heap, int32 object))

QB_HOOK_STRUCT(HelpWindowLinks, QB_HELP_WINDOW_LINKS);
QB_HOOK_DECLARE(HelpWindowLinks, HelpLinks);

// What the Help window shows and knows, for tests.
struct HelpWindowState {
    bool active;               // help is on: set by ShowHelp, cleared by HideHelp
    ObjHeap idleHeap;          // the object under the mouse (a menu handle and
    int32 idleObject;          //   minus the item for a menu item)
    Point idlePoint;
    int16 pending;             // the idle object changed and is not yet described
    ObjHeap shownHeap;         // the object the window describes
    int32 shownObject;
    Point shownPoint;
    ImageID picture;           // the picture shown; 0 for none
    bool owned;                // released when replaced
    int16 scrollV, scrollH;    // the picture's scroll offsets (pixels)
    int32 vValue, vVisible, vTotal;  // the scroll bars, as last drawn
    int32 hValue, hVisible, hTotal;
    int16 maxPictW, maxPictH;  // a third of the desktop, set at creation
    Point lastMouse;           // window-local, for the tip strip
};
const HelpWindowState &HelpState();

extern "C" {
// Creates the Help window when there is none (shown only when show is
// non-zero) or shows it and brings it to front, turns help on, describes a
// pending idle object and updates the window at once.
void ShowHelp(int32 show);
// Hides the window (if any) and turns help off.
void HideHelp(void);
// Makes picture the window's content (0: the default description picture,
// when the window exists); owned non-zero releases it when it is replaced.
// After a change of object (pending) the window is resized to fit when the
// picture's size is outside the window's comfortable band; a visible
// window is redrawn at once. value is not used.
void PostHelp(ImageID picture, int32 value, int32 owned);
// Forgets the shown object when (heap, object) is it, or (null, 0) while
// any is shown: idle help stops, the default picture is posted and, for a
// heap, its panel's cursor is reset. Else forgets the idle object when it
// is (heap, object), or (null, 0) while one is noted. A heap with object 0
// matches nothing.
void ClearHelp(ObjHeap heap, int32 object);
// Redraws the shown object's description (the window may resize), or the
// window when nothing is shown or posted. Only while help is on.
void RepostHelp(void);
// Notes the object under the mouse (point in its window). A new one starts
// the 600 ms idle timer when the window is visible or the object lies in a
// dialog, heap and object are not null and help is not locked (else stops
// it), and marks it pending; (null, 0) again clears everything and stops
// the timer.
void NewIdleHelpObj(ObjHeap heap, int32 object, Point where);
// Forgets the shown and idle objects of a heap that goes away (object 0:
// any object of it).
void CancelIdleHelpObj(ObjHeap heap, int32 object);
// When help is on and (heap, object) is shown, reposts its description.
// Returns: whether it did.
int32 InvalIdleHelpObj(ObjHeap heap, int32 object);
// The same after an object's description text changed; nothing when no
// object is shown.
int32 InvalIdleDDOHelp(ObjHeap heap, int32 object);
// The idle timer's work: describes the idle object when help is on and it
// is not the shown one (a help method that posts nothing leaves the shown
// object as it was); else gives a dialog's object to the dialog's own help
// area.
void UpdateHelp(void);
// The Help window's event procedure.
int32 HelpWindowProc(WEvent *event, intptr_t refCon);
// Draws the window: the picture at (8, 8) plus the scroll offsets on
// white, the scroll bars set from its extent, the grow box and the
// online-help button.
void DrawHelpWindow(void);
// Tracks a press in a scroll bar (window-local rectangles) and scrolls the
// picture as the bar moves.
void TrackHelpScrollBar(const Rect *window, Point where, const Rect *bar, int32 vertical);

// Run-time routines. position: int16 v, h (null: none); show and visible:
// uint8 (null: none). A position request creates the window hidden, with
// help left as it was. Any thread: the work runs on the user-interface
// thread. Returns: 0.
MgErr ControlHelpWindow(const int16 *position, const uint8 *show);
// visible: the window exists and help is on; position: its top-left,
// global.
MgErr GetHelpWindowStatus(int16 *position, uint8 *visible);
// VI history is not kept: mgErrNotSupported.
MgErr BuildHistoryString(void);
}

// Where the window's desktop comes from (the window layer's desktop
// rectangle); tests without a display give their own. Returns the one
// before.
typedef Rect *(*HelpDesktopProc)(Point where, Rect *out);
HelpDesktopProc HelpSetDesktopProc(HelpDesktopProc proc);

// Registers the Help window's services: the application managers' idle
// help, the Help menu's window, the engine's forgetting of objects, the
// panel objects' idle help and posting of descriptions.
void HelpInstallServices(void);
// Destroys the window and forgets everything (the application's end, tests).
void HelpDisposeWindow(void);
