// The menu manager's records and protocol: a menu is one AZ handle (MenuRec)
// with a common header, its title and, behind the title, its kind's data;
// every kind-specific operation is a message (MenuMsg) to the menu's
// procedure. List, palette and custom menus, the tracker and the menu bar
// build on this. User-interface thread only.
#pragma once

#include <cstddef>

#include "graphics/color.h"
#include "graphics/image.h"
#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"
#include "windows/fontmgr.h"
#include "windows/wind.h"

struct MenuRec;
typedef MenuRec **MenuHandle;

// A message to a menu procedure: ten pointer-sized words, the size of a
// WEvent, so that buffer words carry addresses. Word 0 is the code, word 1
// the window (0 for the manager's operations, the menu window for tracking
// messages); the others depend on the code (see the codes below).
struct MenuMsg {
    intptr_t w[10];
};
static_assert(sizeof(MenuMsg) == sizeof(WEvent), "a menu message is the size of an event");

// A menu procedure: answers a message for the menu. The result is nonzero
// for "handled/found" where a message says so and ignored otherwise.
typedef int32 (*MenuProc)(MenuMsg *msg, MenuHandle menu);

// Message codes (word 0). wN is word N; "w7 high" the upper int16 of the low
// 32 bits of word 7 (a vkey, WEventVKeyWord).
enum MenuMsgCode : int32 {
    kMenuMsgEmpty = -100,           // remove every item; count 0, size stale
    kMenuMsgCalcSize = -101,        // set rect to (0, 0, height, width)
    kMenuMsgDisableItem = -103,     // w3 item
    kMenuMsgEnableItem = -104,      // w3 item
    kMenuMsgCheckItem = -105,       // w3 item, w5 0 or 1
    kMenuMsgSetCmdKey = -107,       // w3 item, w5 modifiers (Shift, Mk), w6 char, w7 high vkey
    kMenuMsgResolveShortCut = -108, // in: w5 mods & 0x22, w6 upper char, w7 high vkey,
                                    // w9 enabled-only; out: w2 id, w3 item, w4 command
    kMenuMsgDeleteItem = -109,      // w3 item
    kMenuMsgCharToItem = -110,      // in: w6 upper char; out: w2 id, w3 item (0 if disabled)
    kMenuMsgGetItem = -111,         // w2 item, w3 name buffer (PStr) or 0, w4 data size,
                                    // w5 data buffer or 0, w7 MenuItemInfo* or 0;
                                    // out: w4 bytes copied (or the size), w6 palette image
    kMenuMsgDisable = -112,         // the menu's enabled word to 0
    kMenuMsgEnable = -113,          // the menu's enabled word to 1
    kMenuMsgLaunchSubMenu = -114,   // out: w7 low int16 offset of a submenu; w8 0
    kMenuMsgSetItemCommand = -115,  // w3 item, w4 command
    kMenuMsgItemHilited = -116,     // to gAppWind: w2 menu id, w3 item (idle help)
    kMenuMsgGetItemBounds = -117,   // in: w2 item, w3/w4 the menu rect's point words;
                                    // out: w3/w4 the item's rect
    kMenuMsgDraw = weWindDraw,      // 14: draw the whole menu
    kMenuMsgKey = 21,               // keyboard step of the tracker
    kMenuMsgTrack = 22,             // pointer step of the tracker
};

// Results of the tracking messages 21 and 22 (besides an item number).
enum : int32 {
    kMenuTrackNextMenu = -2,     // on to the next menu of a bar
    kMenuTrackBack = -3,         // back one submenu level (or the previous menu of a bar)
    kMenuTrackCancel = -4,
    kMenuTrackIntoSubMenu = -5,  // a submenu was opened; tracking moves into it
    kMenuTrackScrollDown = -6,   // pointer on the lower scroll zone
    kMenuTrackScrollUp = -7,     // pointer on the upper scroll zone
};

// The record of a menu, native in its AZ handle. The handle holds the
// header and the title; the kind's data starts at the first 4-byte boundary
// behind the title (MKindDataOffset) and kinds grow the handle as they add
// items.
struct MenuRec {
    MenuProc proc;             // the menu's procedure (0 until the kind's creator sets it)
    intptr_t procData;         // a custom procedure's word; 0 for list and palette menus
    Rect rect;                 // extent; empty = size stale (see MCalcSize)
    int32 minWidth;            // the size message never makes the menu narrower
    int32 fixedHeight;         // 0 = computed
    int32 fixedWidth;          // 0 = computed
    int32 hasScrollBar;        // nonzero: scrolls with a scroll bar, else arrow rows
    FontId font;               // a reference is held
    int32 lineHeight;          // ascent plus descent of the font
    WindHandle window;         // the open menu's window, or 0
    int32 itemCount;
    int32 cellSize;            // palette menus: icon cell (up to 32 means 32)
    int32 menuID;              // given at creation, returned with every selection
    intptr_t userWords[4];     // the owner's (MGetUserInfo, MSetUserInfo)
    Rect parentItemRect;       // global: the parent item that opened this submenu
    int32 enabled;             // the menu as a whole (1 at creation)
    MenuHandle openSubMenu;    // the submenu open from this menu, or 0
    int32 visibleCount;        // list menus: rows that fit when open
    int32 firstVisible;        // list menus: first visible item (1 = top)
    int32 currentItem;         // highlighted item while open; 0 = none
    uint8 currentSelectable;   // the highlighted item may be chosen by releasing
    uint8 opensLeftward;       // this submenu was placed left of its parent item
    uint8 isMenuBar;           // this list menu serves as a menu bar
    // List menus: what the shortcut search knows of the items without
    // walking them, valid while shortcutsKnown: one bit per shortcut (by a
    // hash of its key) and whether any item has a submenu. Any change to
    // the items clears shortcutsKnown.
    uint8 shortcutsKnown;
    uint8 anySubmenu;
    uint64 shortcutBits;
    uint8 title[1];            // Pascal string; its characters follow in the handle
};
constexpr int32 kMenuTitleOffset = int32(offsetof(MenuRec, title));

// The record MGetItemInfo fills (cleared first). Palette menus fill
// enabled, marked (their flags), subMenu and command only.
struct MenuItemInfo {
    int32 enabled;
    int32 marked;
    MenuHandle subMenu;
    int32 command;
    int32 shortcutChar;
    int32 shortcutMods;
    int16 shortcutVKey;
};

// The record MGetInfo fills.
struct MenuInfo {
    int32 menuID;
    int32 itemCount;
    int16 enabled;
    uint8 title[256];  // Pascal string
};

extern "C" {
// The current menu bar, or 0.
extern MenuHandle gMenuBar;
// Set when the menu bar must be redrawn; MUpdateBar clears it.
extern int32 gMenuBarStale;
// Ascent plus descent of the system font (the menu line height) and of the
// bold application font (a palette menu's name line).
extern int16 gMenuFontHeight;
extern int16 gPalMenuFontHeight;
// The image drawn as the check mark (0: the check character) and its cell
// at the origin ((0, 0, 15, 12) until MSetMenuCheck gives an image, and
// again when it is given none).
extern ImageID gMenuCheckMark;
extern Rect gMenuCheckRect;
// Nonzero: disabled items may be highlighted and chosen.
extern int32 gIgnoreDisabledStatus;
// Colour hints of menu text and background, and of the menu bar's.
extern DColor gMenuColorsFGHint, gMenuColorsBGHint;
extern DColor gMenuBarColorsFGHint, gMenuBarColorsBGHint;
// Global point where the pointer went back into a menu bar while tracking.
extern Point gMenuPt;

// Start-up, before the colour preferences are read: the two font heights
// from the system font and the bold application font, the default menu and
// scroll-bar colours in gMGConfigSettings, the colour hints, and the
// defaults of gMGColorSettings and gMGSystemSizeSettings.
void InitMenuManager(void);

// A cleared menu of the header and the title: enabled, the id, the system
// font (a reference added) and its line height; no procedure yet.
// Returns: mgNoErr; mgErrMemFull with *menu 0 and nothing allocated.
MgErr MCreateBaseMenu(MenuHandle *menu, int32 id, ConstPStr title);
// MCreateBaseMenu with the given procedure and its word.
MgErr MCreateCustomMenu(MenuHandle *menu, ConstPStr title, int32 id, MenuProc proc, intptr_t procData);
// Releases the font reference and frees the handle (0 does nothing).
// Submenus the items point to are not freed.
void MDispose(MenuHandle menu);
// Replaces *menu by a copy of the whole record (items included) with the
// new id; the copy holds its own font reference. The original is kept by
// its owner. Returns: mgNoErr; the memory manager's error with *menu 0.
MgErr MCopyMenu(MenuHandle *menu, int32 id);

// The address of the record, and of its kind data; valid until the handle
// next moves.
UPtr MBasePtr(MenuHandle menu);
UPtr MCustMenuBasePtr(MenuHandle menu);
// The offset of the kind data in the handle: the first 4-byte boundary
// behind the title.
int32 MKindDataOffset(MenuHandle menu);

// Sends msg to the menu's procedure (word 0 must hold the code); returns
// its result, 0 for a menu without a procedure.
int32 MCallProc(MenuHandle menu, MenuMsg *msg);
// A message of the code with every other word 0.
inline MenuMsg MMakeMsg(int32 code) {
    MenuMsg m{};
    m.w[0] = code;
    return m;
}

// Sizes the menu (-101), then applies the fixed width and height.
void MCalcSize(MenuHandle menu);
// Makes the size stale (an empty rect).
void MInvalSize(MenuHandle menu);
// Recomputes the size when it is stale.
void MEnsureSize(MenuHandle menu);
// Releases the old font and uses font, or font at size 48 when it is taller
// than 48 pixels (a reference taken either way); the line height follows.
void MSetFont(MenuHandle menu, FontId font);
// gMenuFontHeight + 1.
int32 MGetMenuHeight(void);
void MSetMinWidth(MenuHandle menu, int32 width);
// Fixed width and height; 0 = computed.
void MSetDimension(MenuHandle menu, int32 width, int32 height);
void MSetHasScrollBar(MenuHandle menu, int32 flag);
// The scroll bar's strip at the right of the menu rect, as wide as the
// scroll-bar width; an empty rect without the scroll-bar flag.
void MGetScrollRect(MenuHandle menu, Rect *rect);
int32 MGetMenuID(MenuHandle menu);
int32 MCountItems(MenuHandle menu);
void MGetInfo(MenuHandle menu, MenuInfo *info);
void MEmptyMenu(MenuHandle menu);
// The item's rect in the menu's coordinates (the size recomputed first).
void MGetItemBounds(MenuHandle menu, int32 item, Rect *rect);
// The item's name (empty for item 0).
void MGetItemName(MenuHandle menu, int32 item, PStr name);
// Copies up to size bytes of the item's data. Returns the bytes copied, or
// with a null buffer the size of the data.
int32 MGetItemData(MenuHandle menu, int32 item, void *buffer, int32 size);
// Clears info and fills it (nothing for a null info).
void MGetItemInfo(MenuHandle menu, int32 item, MenuItemInfo *info);
// -1 means the last item; item 0 does nothing; an item beyond the count is
// reported as a broken invariant and nothing is sent.
void MEnableItem(MenuHandle menu, int32 item);
void MDisableItem(MenuHandle menu, int32 item);
// Removes the item (0 does nothing) and makes the size stale.
void MDeleteItem(MenuHandle menu, int32 item);
// Marks (flag nonzero) or unmarks the item; item 0 does nothing.
void MCheckItem(MenuHandle menu, int32 item, int32 flag);
void MSetItemCommand(MenuHandle menu, int32 item, int32 command);
// Disables the menu as a whole. Returns the enabled word it had.
int32 MDisable(MenuHandle menu);
// Sends weMenuInit to the window (-1 the current one) so that its owner can
// set up its menus. Returns the window's answer (0: no menus now).
int32 MSendInitMenu(WindHandle window);
// Read or write each user word whose pointer is not null.
void MGetUserInfo(MenuHandle menu, intptr_t *a, intptr_t *b, intptr_t *c, intptr_t *d);
void MSetUserInfo(MenuHandle menu, const intptr_t *a, const intptr_t *b, const intptr_t *c,
                  const intptr_t *d);
// The check-mark image; gMenuCheckRect becomes its bounds at the origin
// (image 0: the check character, with an empty rect).
void MSetMenuCheck(ImageID image);
// While set, every item acts and looks disabled.
int32 MAllDisabled(void);
void MSetAllDisabled(int32 flag);
// Tells gAppWind (-116: the menu's id and the item) that the highlight moved
// onto item, for the application's idle help.
void MSendItemHilited(MenuHandle menu, int32 item);
}
