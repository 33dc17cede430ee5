// Window geometry and focus: local and screen coordinates of a window, its
// rectangles, the window-manager frame of each kind of window, the position
// and size a configure reports, the keyboard focus and the active state of
// windows. Used by the main loop, the window records, menus and images.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/wind.h"

// Xlib's event record, named here without bringing in Xlib's macros.
union _XEvent;

extern "C" {
// Coordinates. A point is {v, h}; the window may be kWindCurrent or
// kWindApp. Local to global adds the window's screen position and takes
// away its local origin (the local rectangle's top-left); global to local
// the reverse. Each changes its argument in place.
void WGlobalToLocal(WindHandle window, Point *point);
void WLocalToGlobal(WindHandle window, Point *point);
void WLocalToGlobalRect(WindHandle window, Rect *rect);
// The local rectangle, and the same rectangle in screen coordinates.
void WGetRect(WindHandle window, Rect *rect);
void WGetBounds(WindHandle window, Rect *rect);

// The window manager's frame for windows of the style: the insets {top,
// left, bottom, right} from the content of an X window to the outer edge of
// its frame; one frame for top-level styles (kWStyleTopLevel), one for all
// others. On first use each is read from its preference ("xwmShellRect.Title"
// or "xwmShellRect.NoTitle", a rectangle {top, left, top + bottom, left +
// right}); without one the built-in frame stays: {5, 24, 5, 5} for top-level
// windows, {1, 1, 1, 1} for the others. Returns frame.
Rect *WGetShellRect(int32 style, Rect *frame);
// Learns a measured frame for windows of the style. A frame not read yet
// simply becomes the measurement. A different measurement becomes the frame
// and, unless its insets add up to 4 (the one-pixel border of a window no
// window manager decorates), is written to the style's preference, and the
// two window-manager probe atoms are asked of the server again. An equal
// one changes nothing.
void WLearnShellRect(int32 style, const Rect *measured);
// Forgets the frames and the move setting read so far, so that the next use
// reads the preferences again (a new preference store; tests).
void WForgetShellRects(void);
// Measures the window manager's frame around the X window: the insets from
// its content to the outer edge of its outermost ancestor below the root;
// its border width all round when the root is its parent. The ancestor's
// position on the screen goes to *ancestorPos when that is not null.
// Returns: mgNoErr; mgErrNullWindow when the window (or an ancestor) has
// vanished or the server refuses a query (*frame unchanged; the X errors are
// caught, never fatal).
MgErr WMeasureFrame(unsigned long xWindow, Rect *frame, Point *ancestorPos);
// What a move of a window of the style takes off the position it asks X
// for, {v, h}: {0, 0} when no compensation applies. Decided by the
// "brokenWM.move" preference when it exists (read at the first call),
// else by the style's frame and the window-manager probe atoms.
Point WMoveCompensation(int32 style);

// Placement. WSize gives the window the global content rectangle: X is
// asked for the new place (less the move compensation) and size, at least
// one pixel each way whatever the rectangle; a window that is not resizable
// gets window-manager hints fixing it at that size. Then the record follows
// the rectangle as given: a new position delivers weWindMove, a new size
// changes the local rectangle's bottom and right, rebuilds the visible-rect
// region and delivers weWindSize with 0 in its where word. The port is set
// up again when the window is the current port.
void WSize(WindHandle window, const Rect *rect);
// Moves the content's top-left to (h, v) keeping its size, through WSize.
void WMove(WindHandle window, int32 h, int32 v);
// Stores the minimum and maximum size (either may be null: kept as it was),
// writes them as the window manager's size hints, and resizes the window
// (left and top edges kept) through WSize when its bounds with the frame
// of its style fall outside them.
// Returns: 0; 1 when the window's size hints cannot be read; 2 when no
// memory for the hints can be had.
MgErr WSetMinMaxSize(WindHandle window, const Point *minSize, const Point *maxSize);
// Whether the window's global bounds lie within 5 pixels on every side of
// the maximized rectangle: the screen less the style's frame, inset by 2.
int32 WIsMaximized(WindHandle window);
// Maximizes (keeping the bounds it had for later) or restores the window to
// those bounds; only resizable windows whose state differs from the
// request change.
void WMaximize(WindHandle window, int32 maximize);
// The application's bounds of the window, stored and given back as they
// are.
void WSetAppBnds(WindHandle window, const Rect *rect);
void WGetAppBnds(WindHandle window, Rect *rect);

// A ConfigureNotify event from the server, for a window of the program:
// takes the content's screen position from the server; for a visible window
// measures and learns the window manager's frame; then a new position
// delivers weWindMove, and a new size (the local rectangle keeps its
// top-left) weWindSize with 1 in its where word for the server's own event,
// 0 for one another client sent (a window manager). Events of other X
// windows are ignored.
void WConfigureNotify(const union _XEvent *event);

// Moves the keyboard focus to the window (null: no focus window). The old
// focus window gets weKillFocus with the new one in the where word, then the
// new one weSetFocus with the old one. Nothing happens when the window has
// the focus already or a focus change is under way.
void WSetFocus(WindHandle window);
WindHandle WGetFocus(void);
// Sets the window's active state; a change delivers weWindActivate or
// weWindDeactivate to it. With active set also WSetFocus and WBringToFront.
void WSetActiveFocus(WindHandle window, int32 active);
// Sets the window's active state only: a change delivers weWindActivate or
// weWindDeactivate.
void WSetActiveState(WindHandle window, int32 active);
// Raises the X window, shows the window and, unless it floats, gives it the
// keyboard focus, and the X input focus too when that is on one of the
// program's windows.
void WBringToFront(WindHandle window);
// Activates (active non-zero) or deactivates the window; a floating window
// takes its visibility as its active state whatever is asked.
// Returns: 1; 0 when asked to activate a hidden window (nothing changes).
int32 DoTWindActivate(WindHandle window, int32 active);
// Whether the window is active; false for a null window.
int32 WIsActive(WindHandle window);
// The modal window when one is stacked and does not float, else the first
// active window of the list that does not float, else null.
WindHandle WActiveDocWind(void);
// Windows are never iconic here: false.
int32 WIsIconic(WindHandle window);
}
