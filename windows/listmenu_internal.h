// The item record of list menus as it lies in the menu's handle behind the
// title, and the walking and group-extent helpers over it. Used by the
// list-menu code (listmenu*.cpp, the groups, links and tags) and its tests.
// Pointers into a menu's items stay valid only until its handle next moves.
#pragma once

#include <cstddef>

#include "graphics/image.h"
#include "platform/manager.h"
#include "windows/menu.h"

// One item, followed inline by its variable part: the name and the tag as two
// Pascal strings back to back (padded to 4 bytes together), then the user
// data (padded to 4 bytes). Items keep 4-byte boundaries.
struct LItemRec {
    HandleSlot submenu;     // the item's submenu (a menu handle), or none
    int32 command;          // the owner's command number
    int32 shortcutChar;     // upper-case character; 0 for a named key
    int32 shortcutMods;     // Shift 0x2 and Mk 0x20 only
    int16 shortcutVKey;     // 0: no shortcut
    int16 rightWidth;       // width of the shortcut or arrow column, set by sizing
    int16 underlineOffset;  // pixel offset of the underlined character (0)
    int8 underlineWidth;    // its width minus 1 (-1)
    uint8 mnemonic;         // upper-cased mnemonic; 0 = none
    int16 varSize;          // bytes of the strings and user data that follow
    int8 enabled;
    int8 marked;
    ImageID glyph;          // image of the mark; 0 = the standard check mark
    HandleSlot linkMenu;    // the menu the item is linked to, or none
    int32 linkCommand;      // that menu's item command at the time of linking
    int32 group;            // count at a group's head, -distance at a member, 0 outside
    uint32 tagHash;         // Hash32 of the upper-cased tag; 0 for an empty tag
};
static_assert(sizeof(LItemRec) == 48 && alignof(LItemRec) == 4);

constexpr int32 kLItemFixedSize = int32(sizeof(LItemRec));
// The longest user data an item holds.
constexpr int32 kLItemMaxData = 256;

inline int32 LRound4(int32 n) { return (n + 3) & ~3; }

// The name and the tag of an item (Pascal strings inside the item).
inline uint8 *LItemName(LItemRec *item) { return reinterpret_cast<uint8 *>(item + 1); }
inline const uint8 *LItemName(const LItemRec *item) { return reinterpret_cast<const uint8 *>(item + 1); }
inline uint8 *LItemTag(LItemRec *item) { return LItemName(item) + 1 + LItemName(item)[0]; }
inline const uint8 *LItemTag(const LItemRec *item) { return LItemName(item) + 1 + LItemName(item)[0]; }
// Bytes of the two strings with their padding.
inline int32 LItemStringsSize(const LItemRec *item) {
    return LRound4(2 + LItemName(item)[0] + LItemTag(item)[0]);
}
// The user data and its length (the stored length, a multiple of 4).
inline uint8 *LItemData(LItemRec *item) { return LItemName(item) + LItemStringsSize(item); }
inline int32 LItemDataSize(const LItemRec *item) { return item->varSize - LItemStringsSize(item); }
// The whole item's size and the item behind it.
inline int32 LItemSize(const LItemRec *item) { return kLItemFixedSize + item->varSize; }
// Submenus nested deeper than this are not searched (shortcuts, tags): a
// menu that is among its own submenus would otherwise be searched without
// end.
constexpr int32 kLMenuMaxNesting = 64;

// Tells the shortcut search that the items of menu changed (their summary
// is made again at the next search).
inline void LMenuItemsChanged(MenuHandle menu) { (*menu)->shortcutsKnown = 0; }
// Whether the shortcut search passes by menus whose summary rules a match
// out (on unless a test compares it with the full walk).
void LMenuSetShortcutSummaries(bool on);

// Copies an item's shortcut (character, modifiers and vkey).
inline void LCopyShortcut(LItemRec *to, const LItemRec &from) {
    to->shortcutChar = from.shortcutChar;
    to->shortcutMods = from.shortcutMods;
    to->shortcutVKey = from.shortcutVKey;
}
inline LItemRec *LNextItem(LItemRec *item) {
    return reinterpret_cast<LItemRec *>(reinterpret_cast<uint8 *>(item) + LItemSize(item));
}

// Walking from the first item, which lies at base (the menu's kind data),
// over count items. Item numbers count from 1.
// Returns: item n, or null for n outside 1..count.
inline LItemRec *LItemAt(uint8 *base, int32 count, int32 n) {
    if (!base || n < 1 || n > count) return nullptr;
    LItemRec *item = reinterpret_cast<LItemRec *>(base);
    for (int32 i = 1; i < n; ++i) item = LNextItem(item);
    return item;
}
// The byte offset of item n from base; n = count + 1 gives the end of the
// items. Returns: -1 for n outside 1..count + 1.
inline int32 LItemOffset(uint8 *base, int32 count, int32 n) {
    if (n < 1 || n > count + 1) return -1;
    int32 offset = 0;
    for (int32 i = 1; i < n; ++i) offset += LItemSize(reinterpret_cast<LItemRec *>(base + offset));
    return offset;
}

// The group extent of item n: the head's number and the group's last item
// (the head's count, limited to the items that exist).
// Returns: true when item n belongs to a group (head or member) whose head
// holds a positive count; false outside any group (head and last then n).
inline bool LGroupExtent(uint8 *base, int32 count, int32 n, int32 *head, int32 *last) {
    *head = *last = n;
    const LItemRec *item = LItemAt(base, count, n);
    if (!item || item->group == 0) return false;
    int32 h = item->group > 0 ? n : n + item->group;
    const LItemRec *headItem = h == n ? item : LItemAt(base, count, h);
    if (!headItem || headItem->group <= 0) return false;
    int32 end = h + headItem->group - 1;
    *head = h;
    *last = end > count ? count : end;
    return true;
}

// ---- Over a menu's handle (listmenu.cpp, listmenudraw.cpp) ----

// Item n of a list menu, or null outside 1..count.
LItemRec *LMenuItem(MenuHandle menu, int32 n);
// Enabled, the all-disabled flag clear, and no submenu or a submenu with
// items.
bool LItemSelectable(MenuHandle menu, const LItemRec *item);
bool LItemIsSeparator(const LItemRec *item);
// The line height plus the row spacing.
int32 LMenuRowHeight(MenuHandle menu);
// The first visible item and the rows shown; a menu never placed shows
// every row from item 1.
void LMenuVisible(MenuHandle menu, int32 *first, int32 *visible);
// The scroll-bar flag is set and not every item is visible.
bool LMenuScrollBarVisible(MenuHandle menu);
// Dimmed menu text (disabled items, menu-bar titles) where it can be seen.
constexpr DColor kLMenuDimmedGrey = 0xCCCCCC;
// Whether dimmed grey cannot be told from the background on the current
// port: a black-and-white port, or a background of the grey's palette entry
// (at any depth: grey text on a grey background is unreadable on true colour
// too). Dimmed text is then stippled instead.
bool LMenuGreyIndistinct(DColor background);
// Draws the whole menu into the current port (window draw event).
void LMenuDraw(MenuHandle menu);
// The local rect of the row that shows item n, counted from the first
// visible item's row at the top of the menu rect (above or below the rows
// shown for an item scrolled out of view), as wide as the rows: the scroll
// bar's strip excluded. Pinned to the coordinates' range.
void LMenuRowRect(MenuHandle menu, int32 n, Rect *row);
// Redraws item n's row (highlighted or not) when it is visible; nothing for
// n 0 or a menu without a shown window.
void LMenuDrawRowIfShown(MenuHandle menu, int32 n, bool highlighted);
// The current item's row highlighted, rows fromRow..toRow (0-based from the
// top row, cut to the visible rows) drawn afresh in the menu's window.
// Nothing for a menu without a shown window (as for the functions below).
void LMenuDrawRows(MenuHandle menu, int32 fromRow, int32 toRow);
// The scroll bar drawn afresh when it is visible.
void LMenuDrawScrollBar(MenuHandle menu);
// Moves the pixels of rows fromRow..toRow up by rows rows (down for a
// negative count) within those rows; the strip uncovered shows the menu
// background.
void LMenuMoveRows(MenuHandle menu, int32 fromRow, int32 toRow, int32 rows);

// ---- Placing and scrolling (listmenuplace.cpp) ----

// The arrow rows of a menu without the scroll-bar flag: the top row while
// items lie above the first visible one (never for blank rows above item 1),
// the bottom row while items lie below the last visible one.
bool LMenuUpArrow(MenuHandle menu);
bool LMenuDownArrow(MenuHandle menu);
// One scroll step of the pointer resting in a scroll zone (zone
// kMenuTrackScrollDown or kMenuTrackScrollUp) at the local point pt: one row
// for arrow menus; beyond a scroll bar's menu edge more rows the farther
// the pointer is. The current item is not highlighted anew.
void LMenuScrollStep(MenuHandle menu, int32 zone, Point pt);
