// Groups, links and tags of list-menu items: finding items by their tag
// (a second, invisible name), treating runs of consecutive items as one
// group, and linking an item or group to an item of another menu so that a
// copy can find its original again. Used by the owners of run-time and
// standard menus. User-interface thread only.
#pragma once

#include "windows/menu.h"

// Finds the first item whose tag equals tag ignoring case (compared by the
// upper-cased hash first). With deep, an item that does not match has its
// submenu searched, recursively, before the next item is tried. foundMenu
// and foundItem may be null.
// Returns: 1 with the menu and the item number; 0 for a null or empty tag, a
// menu that is not a list menu, or no match (the outputs then untouched).
int32 MFindTaggedLItem(MenuHandle menu, ConstPStr tag, MenuHandle *foundMenu, int32 *foundItem, int32 deep);
// Copies the item's tag into tag (room for 256 bytes).
void MGetLItemTag(MenuHandle menu, int32 item, PStr tag);
// Links the item to targetItem of target: the link remembers the target
// menu and the target's command, so that it can be found again by command
// or, for command 0, by tag. With copy the target's attributes are first
// copied onto the item (MCopyLItemAttrs).
// Returns: 1 when linked; 0 for the same item of the same menu, for a
// target without command and tag while the item has a tag, or when the copy
// fails (no link made).
int32 MLinkToLItem(MenuHandle menu, int32 item, MenuHandle target, int32 targetItem, int32 copy);
// Resolves the item's link. A group member uses its head's link and adds
// its distance from the head to the item found.
// Returns: 1 with the linked menu and item; 0 with both outputs cleared when
// there is no link or the linked item is not (or no longer) in that menu.
int32 MGetLinkLItem(MenuHandle menu, int32 item, MenuHandle *linkedMenu, int32 *linkedItem);
// Gives the item the source item's stored name, mark, glyph, shortcut,
// mnemonic and underline fields and enabled flag; command, tag, links, group
// and submenu stay.
// Returns: 0 (also for the same item of the same menu); MChangeLItem's
// error with the item unchanged.
int32 MCopyLItemAttrs(MenuHandle menu, int32 item, MenuHandle source, int32 sourceItem);
// Makes count items from first a group (count limited to the items that
// exist; 0 items does nothing). With a non-null headName the first item is
// renamed first.
// Returns: 0; MChangeLItem's error with nothing grouped.
int32 MGroupLItems(MenuHandle menu, int32 first, int32 count, ConstPStr headName);
// Dissolves the group the item belongs to (head or member); an item outside
// any group is left alone.
void MUngroupLItem(MenuHandle menu, int32 item);
// Returns: the number of items of the group the item heads, 0 when it is no
// group's head.
int32 MGetLItemGroupCount(MenuHandle menu, int32 item);
// Deletes every item of the group the item belongs to; an item outside any
// group deletes nothing.
void MDeleteLItemGroup(MenuHandle menu, int32 item);
// Returns: the number of items, each group counted once.
int32 MCountLItemsWithGroup(MenuHandle menu);
// Inserts copies of count items of source from sourceFirst (limited to the
// source's last item) after item position of menu (negative: at the end; a
// position inside a group means after the group): each copy has the
// source's name and attributes, an empty tag, no user data and the source's
// submenu (shared); the first gets command, the others 0. The copies become
// a group (the head renamed to headName when given) linked to the source's
// first item.
// Returns: 0 (also for count 0); 1 with nothing changed when there is
// neither a head name nor a command, or the source's first item has neither
// tag nor command, or the link is refused; the insertion's error (2 out of
// memory). On any error no copy remains.
int32 MInsertLItemGroupAndLink(MenuHandle menu, ConstPStr headName, int32 position, int32 command,
                               MenuHandle source, int32 sourceFirst, int32 count);
