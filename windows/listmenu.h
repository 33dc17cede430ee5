// List menus: the ordinary text menu, a column of items (name, mark or glyph,
// shortcut or submenu arrow, separators) stored inline behind the title, built
// in code or from 'STR#' lists in the item syntax, and the list-menu procedure
// that sizes, draws and tracks them. Used by the menu bar, the application's
// and the controls' menus. User-interface thread only.
#pragma once

#include "platform/qbrsrc.h"
#include "windows/menu.h"

extern "C" {
// The list-menu procedure (answers every menu message and the window draw).
int32 LMenuProc(MenuMsg *msg, MenuHandle menu);

// MCreateBaseMenu, then the list-menu procedure. Returns: its error.
MgErr MCreateLMenu(MenuHandle *menu, ConstPStr title, int32 id);
// A menu from 'STR#' strId: string 1 is the title, every further string an
// item. *menu is cleared first and set only on success.
// Returns: mgNoErr; the resource reader's error (mgErrRsrcNotFound,
// mgErrEOF for a list whose strings run past its body) with nothing built;
// mgErrMemFull.
MgErr MLoadListMenu(RsrcFileRefnum ref, int32 strId, int32 menuId, MenuHandle *menu);
// Appends strings first.. of 'STR#' strId (count -1: all) as items in the
// item syntax, "-" as separators, each with command = its index - 1, then
// sizes the menu. Returns: mgNoErr; the resource reader's error with nothing
// appended; 2 when an insertion runs out of memory (the items before stay).
MgErr MAppendListMenu(RsrcFileRefnum ref, int32 strId, MenuHandle menu, int32 first, int32 count);
// Inserts an item after item position (0: first, -1: at the end; a position
// inside a group moves behind the group). name goes through the underline
// markers (flag 0); a null tag is empty; data (at most 256 bytes) is copied.
// Returns: 0; 1 for a position outside -1..count; 2 out of memory (the
// menu unchanged). Side effects: size stale; gMenuBarStale for gMenuBar.
int32 MInsertLItem(MenuHandle menu, ConstPStr name, ConstPStr tag, int32 marked, const void *data, int32 length,
                   int32 position, int32 command);
// Inserts "-" as MInsertLItem does and disables it. Returns: as MInsertLItem.
int32 MInsertLSeparator(MenuHandle menu, ConstPStr tag, int32 position, int32 command);
// Inserts among the count items after item start (-1: after the last item)
// before the first whose name equals name or sorts after it (ascending) or
// before it (descending); a leading "__" is not compared. *position (when
// given) receives the position inserted after. Returns: as MInsertLItem.
int32 MInsertSortedLItem(MenuHandle menu, ConstPStr name, ConstPStr tag, int32 marked, const void *data,
                         int32 length, int32 start, int32 command, int32 count, int32 ascending, int32 *position);
// The order MInsertSortedLItem sorts names in: a leading "__" left out, then
// as PStrCmp. Returns: negative, 0 or positive as a sorts before, with or
// after b.
int32 MCompareLItemNames(ConstPStr a, ConstPStr b);
// Rebuild item (0 does nothing) with a new name and/or tag (null: kept; a
// kept name gets "__" in front so its characters are not read as markers),
// or with new user data. Command, shortcut, mark, links, group and submenu
// are kept; the item comes back enabled with the standard mark.
// Returns: 0; the insertion's error (the item unchanged).
int32 MChangeLItem(MenuHandle menu, int32 item, ConstPStr name, ConstPStr tag);
int32 MChangeLData(MenuHandle menu, int32 item, const void *data, int32 length);
// Sets the item's submenu (the menu stays owned by its creator).
void MAppendLSubMenu(MenuHandle menu, int32 item, MenuHandle submenu);
// The item's glyph; marked when image is nonzero.
void MSetLItemGlyph(MenuHandle menu, int32 item, ImageID image);
// The first item with the command, or 0.
int32 MGetCommandItem(MenuHandle menu, int32 command);
bool IsListMenu(MenuHandle menu);

// ---- Placing and scrolling open list menus ----

// Places the menu beside the global anchor before it opens: *rect receives
// the global rect to open at, and the menu's visible count and first
// visible item are set (first visible may be 0 or below for an arrow menu
// placed so that the initial item stays over its anchor). placement is 5
// for pop-ups and menus dropped from a bar, 8 for submenus of items;
// initialItem 0 for none. The menu rect's height is cut to the visible rows.
void PrepScrollingListMenu(MenuHandle menu, const Rect *anchor, int32 placement, const Rect *screen, Rect *rect,
                           int32 initialItem);
// Scrolls an open menu so that item is visible; with highlight, moves the
// highlight from the current item to item.
// Returns: 1 for a menu with arrow rows whose item is now visible (the
// caller highlights it); 0 otherwise.
int32 MScrollToItem(MenuHandle menu, int32 item, int32 highlight);
// The scroll-bar flag is set and not every item is visible.
int32 MScrollBarVisible(MenuHandle menu);
// Runs the menu's scroll bar (scrollRect local to the menu window) while the
// mouse is held in it, from the press at point (eventCode its event code).
void DoMenuScrollBarTrack(MenuHandle menu, const Rect *scrollRect, Point point, int32 eventCode);
}
