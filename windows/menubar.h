// Menu bars: a list menu whose items are the menu titles, each title
// carrying its pull-down menu as submenu, drawn by its window in a strip of
// its content, tracked with the mouse, walked with the keyboard, and the
// command of a choice. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"
#include "windows/menu.h"

// Tracking looks at no more titles than this (drawing draws them all).
constexpr int32 kMBarMaxTitles = 50;

extern "C" {
// Draws the bar (gMenuBar for 0) into rect of the current window, clipped
// to it: background, the bottom line and every title unhighlighted.
// Returns: the bar drawn.
MenuHandle MDrawWMenu(MenuHandle bar, const Rect *rect);
// Tracks a mouse press at point (local) in the bar drawn in rect. The
// current window is asked weMenuInit first; an answer of 0 beeps and
// tracks nothing.
// Returns: 1 with *menuId, *item and the item's *command when menu id and
// item are both nonzero; else 0 with all three 0.
int32 MTrackWMenu(MenuHandle bar, const Rect *rect, Point point, int32 *menuId, int32 *item, int32 *command);
// The keyboard walk of the bar that vkPopupMenuBar starts (event is that
// key event): opens the titles' menus by keys and tracks them.
// Results as MTrackWMenu (all three 0 unless menu id and item are nonzero).
void MWalkMenuBarByKeys(MenuHandle bar, const Rect *barRect, const WEvent *event, int32 *menuId,
                        int32 *item, int32 *command);
// The title of the bar drawn in barRect (local) under the local point, as
// tracking finds it: title 1 up to its right edge, else the first title
// whose right edge is at or beyond the point. Only the first
// kMBarMaxTitles titles count, and the bar's bottom line belongs to none.
// Returns: the title's number; 0 for none.
int32 MBarTitleAt(MenuHandle bar, const Rect *barRect, Point point);
// The command of item of the menu with the id among the bar's title menus
// and, depth first, their list submenus; 0 when no such menu is found.
int32 MBarItemCommand(MenuHandle bar, int32 menuId, int32 item);
// No global bar exists here: returns its argument.
MenuHandle MSetMenuBar(MenuHandle menu);
// Clears gMenuBarStale; returns its argument. The main loop calls it
// whenever the flag is set.
intptr_t MUpdateBar(intptr_t value);
}
