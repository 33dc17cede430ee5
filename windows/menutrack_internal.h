// The tracking state shared by the tracking loop (menutrack.cpp) and the
// menu windows (menuwindows.cpp): the most recently opened submenu and where
// the grace band lies. One set for the whole program; tracking is never
// nested. Tests read it. Where the open submenu lies and the item it was
// opened from are read from the menus themselves (MDeepestSubMenu). Walks
// of the open chain stop at kLMenuMaxNesting menus, as the searches of
// submenus do, so that a chain that loops cannot hang them.
#pragma once

#include "platform/qbrect.h"
#include "windows/eventq.h"
#include "windows/listmenu_internal.h"
#include "windows/menu.h"

struct MTrackState {
    MenuHandle lastSubMenu;  // the latest submenu opened, or 0 (also when it could not open)
    bool graceAbove;         // the grace band lies above the submenu
};
extern MTrackState gMTrack;

// Whether pt lies in r, all four edges included; never in an empty r.
bool MPtInRectEdges(Point pt, const Rect &r);
// Hands an event to the menu's procedure as a menu message (a message is
// the size of an event) and copies the procedure's answers back into the
// event's words. Returns the procedure's result; 0 without a menu or event.
int32 MCallProcWithEvent(MenuHandle menu, WEvent *event);
// The deepest menu of the chain of open submenus below root (the submenu
// opened last that is still open), or 0 when root has none open. Its
// parentItemRect and opensLeftward say where it was opened from.
MenuHandle MDeepestSubMenu(MenuHandle root);
// The global rect an open menu was placed at (as OpenMenu got it); empty
// without a window.
Rect MOpenedRect(MenuHandle menu);
// Draws the menu's window at once (nothing without one).
void MRedrawMenuWindow(MenuHandle menu);
