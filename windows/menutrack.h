// Tracking open menus: the one modal loop that follows the pointer and the
// keys through a pop-up menu and its chain of open submenus (and through the
// menus pulled down from a window's menu bar), opening and closing menu
// windows with fixed delays and ending with the chosen menu id and item.
// Open menus are real windows of the menu style. User-interface thread only;
// tracking is never nested.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"
#include "windows/menu.h"

// Kinds of MDoPopUp.
enum : int32 {
    kMPopUpAtAnchor = 0,   // a pop-up beside a global anchor rect
    kMPopUpBarMouse = 1,   // a menu pulled down from a bar, with the mouse
    kMPopUpBarKeys = 2,    // a menu pulled down from a bar, by keyboard
    kMPopUpSubMenu = 3,    // a submenu that was just opened
};

// Results of MDoPopUp besides -1.
enum : int32 {
    kMPopUpDone = -1,       // tracking ended (see the results)
    kMPopUpNextTitle = -2,  // bar kinds: on to the next title
    kMPopUpPrevTitle = -3,  // bar kinds: back to the previous title
    kMPopUpCancel = -4,     // bar kinds: the walk was cancelled
};

// The menu id result of the bar kinds when the pointer went back into the
// bar (the point is left in gMenuPt).
constexpr int32 kMPopUpBackInBar = -1;

// The door of pop-up tracking: MTrackPopUp and MTrackPopUp2 ask it for
// the choice, so that tests can script one.
//   popUp(menu, global, menuId, item, initialItem): tracks menu as a pop-up
//     at the global rect and writes the chosen menu id and item (0 none).
//     Default: the tracking loop (MDoPopUp, kMPopUpAtAnchor).
#define QB_MENU_TRACK_DOOR(X) \
    X(void, popUp, (MenuHandle menu, const Rect *global, int32 *menuId, int32 *item, int32 initialItem))

QB_HOOK_STRUCT(MenuTrackDoor, QB_MENU_TRACK_DOOR);
QB_HOOK_DECLARE(MenuTrackDoor, MenuTrackDoor);

extern "C" {
// Tracks the menu as a pop-up beside point (local to the current window),
// as MTrackPopUp2 with the point as an empty rect.
int32 MTrackPopUp(MenuHandle menu, Point point, int32 *menuId, int32 *item, int32 unused, int32 initialItem,
                  int32 unused2);
// Tracks the menu as a pop-up beside rect (local to the current window).
// The initial item is pinned into 0..item count (0: none). The root cursor
// is the standard arrow while it runs.
// Returns: 1 with *menuId and *item of the choice when both are nonzero;
// else 0 with both 0. Every menu window it opened is gone on return.
int32 MTrackPopUp2(MenuHandle menu, const Rect *rect, int32 *menuId, int32 *item, int32 unused,
                   int32 initialItem, int32 unused2);
// The tracking loop (kind kMPopUp...; anchor global, needed for
// kMPopUpAtAnchor). *menuId and *item receive the choice, or 0, or for the
// bar kinds *menuId kMPopUpBackInBar.
// Returns: kMPopUpDone; for the bar kinds also kMPopUpNextTitle,
// kMPopUpPrevTitle or kMPopUpCancel from the keyboard.
// Side effects: "hotMenus" is forced on while a scroll-bar menu is tracked
// and restored on every way out; a click that ends tracking outside the
// menus may be posted to a document window (DropThroughCommand); every
// menu window of the chain is closed.
int32 MDoPopUp(MenuHandle menu, const Rect *anchor, int32 unused, int32 *menuId, int32 *item, int32 kind,
               int32 initialItem, int32 unused2);
// Opens submenu beside the parent's item (global itemRect; from a bar below
// the title) as the parent's open submenu, closing the one open before.
// Returns: the submenu's left edge (global).
int32 MLaunchSubMenu(MenuHandle parent, const Rect *itemRect, MenuHandle submenu, int32 fromBar);
// Opens a menu window at the global rect (moved 1 pixel right and down),
// shown at once; the menu's current item is cleared and gWM.openMenu is the
// new window. Returns: the window, or null when it cannot be made.
WindHandle OpenMenu(MenuHandle menu, const Rect *rect);
// Closes menu's open submenus and then its window (null does nothing);
// gWM.openMenu becomes the parent's window (none without a parent) and no
// parent item rect is recorded any more.
void CloseMenu(MenuHandle menu, MenuHandle parent);
// The deepest menu of the chain from menu whose rect (edges included) or
// parent item rect holds the global point, or 0.
MenuHandle PtInMenus(Point global, MenuHandle menu);
// Fits a pop-up's global rect horizontally into the screen.
void PositionPopUpMenuLR(Rect *rect, const Rect *screen);
// Keeps a global rect 4 pixels above the screen's bottom.
void PositionPopUpMenuTB(int32 unused, Rect *rect, const Rect *screen);

// A pop-up menu tracked by its owner's own loop (a selection label's item
// menu, which shares the keyboard with the label), one event at a time.
// Opens the menu beside the global anchor as MDoPopUp places pop-ups (within
// the anchor's screen), with initialItem (pinned to the item count; 0 none)
// scrolled into view and highlighted. Returns: the menu's window, or null
// when it cannot be made.
WindHandle MOpenPopUp(MenuHandle menu, const Rect *anchor, int32 initialItem);
// A pointer event (its global point) for the open menu: a press in the
// menu's scroll bar runs the bar until the button is up; any other makes the
// item under the point the current one (0 beside the menu; above or below a
// menu that scrolls, the negative code of that scroll zone).
// Returns: 1 when the current item may be chosen by a release, else 0.
// Side effects: the scroll bar's loop may take the end of tracking
// (WTrackEndReported).
int32 MTrackMenuPointer(MenuHandle menu, const WEvent *event);
// A key event for the open menu: Up, Down, Page Up, Page Down, Home and End
// move the current item, highlighted and scrolled into view.
// Returns: the current item (0: none).
int32 MTrackMenuKey(MenuHandle menu, const WEvent *event);
// Hands a click that ended tracking outside the menus on to the document
// window it names, when "dropThroughClicks" is on and the main loop is at
// its root level: mouse downs and right clicks are posted as they are, a
// mouse up as a mouse down when click is set and cancel is clear.
void DropThroughCommand(const WEvent *event, int32 cancel, int32 click);
}
