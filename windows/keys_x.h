// The X side of key and mouse translation: X key, button, motion and
// crossing events become weKey, mouse and idle events of the program's
// windows. The main loop and the tracking loop use it. Include after the project's own headers (see
// graphics/xdoor.h).
#pragma once

#include "windows/eventq.h"
#include "windows/keys.h"
#include "windows/wind.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/xdoor.h"

extern "C" {
// Translates a key press for the target window into *out: weKey with the
// local point of the key's own window (else the target's), the global point,
// the modifiers, the character and the virtual key; a modifier key gives
// weMouseIdle with its modifier bit added and becomes the last mouse event.
// With the "sunKeyboard" setting the Sun key codes and keypad come first.
// Side effects: the last global position is updated.
void WTranslateKey(const XKeyEvent *key, WindHandle target, WEvent *out);

// Translates a ButtonPress, ButtonRelease or MotionNotify of one of the
// program's windows into *out (weMouseDown, wePopupClick for button 3,
// weMouseUp, weMouseMove) with the modifiers, the click count of a press and
// the local and global points. A press in an inactive window outside the
// tracking loop first deactivates the active document window, activates this
// one and gives it the X input focus.
// Returns: false (nothing filled) for another event type or an unknown
// window.
// Side effects: the event becomes the last mouse event and sets the last
// global position.
bool WTranslateMouse(const XEvent *event, WEvent *out);

// A key release of one of the program's windows: the last mouse event takes
// that window and the modifiers of the key state without the released key's
// own modifier bit, and *out becomes a copy of it as weMouseIdle.
// Returns: false (nothing changed) for an unknown window.
bool WTranslateKeyRelease(const XKeyEvent *key, WEvent *out);

// An EnterNotify or LeaveNotify of normal mode (not caused by a grab) for one
// of the program's windows becomes weMouseMove (enter) or weMouseLeave
// (leave) at the crossing point, with the modifiers of its state.
// Returns: false (nothing filled) for another mode, type or window.
// Side effects: the last global position is updated.
bool WTranslateCrossing(const XCrossingEvent *crossing, WEvent *out);

// *out becomes the last mouse event as weMouseIdle, its local point
// recomputed from its global point for its window. A window that has left
// the window list meanwhile is replaced by the current window (the global
// point then stands for the local one when there is none).
// Side effects: the last global position is updated.
void WLastMouseIdle(WEvent *out);

// The modifier bit of a key code by the row of the X modifier map that holds
// it (Shift 0x2, Lock 0x4, Control 0x10, Mod1 0x21); 0 for other keys. The
// map is fetched on first use and kept.
uint32 WKeyModifierBit(uint32 keycode);
// Drops the kept modifier map, so that the next use fetches it again; a
// MappingNotify of the modifiers calls it when a map is kept.
void WForgetModifierMap(void);
bool WModifierMapKept(void);

// The last translated mouse event (or the idle event of a modifier key); its
// what is 0 before the first one.
WEvent *WLastMouseEvent(void);
}
