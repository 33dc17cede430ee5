// The tracking state shared by the tracking loop (menutrack.cpp) and the
// menu windows (menuwindows.cpp): where the most recently opened submenu
// lies and the item it was opened from. One set for the whole program;
// tracking is never nested. Tests read it.
#pragma once

#include "platform/qbrect.h"
#include "windows/eventq.h"
#include "windows/menu.h"

struct MTrackState {
    Rect parentItemRect;     // global: the item that opened the latest submenu; empty when none is open
    Rect subMenuRect;        // global: the latest submenu's rect
    MenuHandle lastSubMenu;  // the latest submenu, or 0
    bool opensLeftward;      // the latest submenu lies left of its item
    bool graceAbove;         // the grace band lies above the submenu
};
extern MTrackState gMTrack;

// An open chain is never deeper than this; walks stop there so that a
// chain that loops cannot hang them.
constexpr int32 kMMaxChain = 64;

// Whether pt lies in r, all four edges included; never in an empty r.
bool MPtInRectEdges(Point pt, const Rect &r);
// Hands an event to the menu's procedure as a menu message (a message is
// the size of an event) and copies the procedure's answers back into the
// event's words. Returns the procedure's result; 0 without a menu or event.
int32 MCallProcWithEvent(MenuHandle menu, WEvent *event);
// Draws the menu's window at once (nothing without one).
void MRedrawMenuWindow(MenuHandle menu);
