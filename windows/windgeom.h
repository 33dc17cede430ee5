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
// Forgets the frames read so far, so that the next WGetShellRect reads the
// preferences again (a new preference store; tests).
void WForgetShellRects(void);

// A ConfigureNotify event from the server: for a window of the program,
// stores the content's screen position (asked of the server) and its size
// (the local rectangle keeps its top-left). Events of other X windows are
// ignored.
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
