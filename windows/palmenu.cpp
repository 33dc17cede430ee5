// Palette menus: building them (creation, appending items, releasing their
// icons), the grid geometry, and the palette procedure's item messages,
// sizing, the key and pointer steps of tracking and the menu window's events.
// Drawing is in palmenudraw.cpp. Used by the owners of picture choices.
#include "windows/palmenu.h"

#include <cstring>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "windows/fontmgr.h"
#include "windows/keys.h"
#include "windows/menu_internal.h"
#include "windows/menutrack.h"
#include "windows/palmenu_internal.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"

namespace {

constexpr char kDBSource[] = "palmenu";
// A submenu opens this far below the top of its item's cell.
constexpr int32 kSubMenuOffset = 20;
// The smallest cell the grid uses.
constexpr int32 kMinCellSize = 32;

// Stands in for a null name in MAppendPItem, so an item carries a length byte whether or not it
// was given a name.
const uint8 kEmptyPStr[] = {0};

// When the current item of message 22 became current.
uint32 gTrackSince;
// The item whose name the mouse-move event wrote last, and its menu.
MenuHandle gNamedMenu;
// Read together with gNamedMenu: 0 means that the name box was last cleared rather than written.
int32 gNamedItem;

MenuRec *Rec(MenuHandle menu) { return *menu; }

// A byte offset and not a pointer, so it still holds after the menu's handle has moved.
int32 ItemsStart(MenuHandle menu) { return MKindDataOffset(menu) + int32(sizeof(PMenuKind)); }

// Takes 0 or a number outside the menu for n: PMenuItem finds nothing and no drawing is set up.
void Unhighlight(MenuHandle menu, int32 n) {
    if (!PMenuItem(menu, n)) return;
    MDrawInMenuWindow(menu, [&] {
        Rect cell;
        EraseLastPItem(menu, n, &cell);
    });
}

// Moves the highlight from item from to item to (either may be 0) and tells
// the application about an item that may be chosen.
void MoveHighlight(MenuHandle menu, int32 from, int32 to) {
    // The old cell goes first because EraseLastPItem ends by clearing the name box; done after the
    // highlight it would wipe the new item's name. With from equal to to, the cell is erased and
    // highlighted again.
    Unhighlight(menu, from);
    Rec(menu)->currentItem = to;
    if (to <= 0) return;
    MDrawInMenuWindow(menu, [&] { PMenuHighlight(menu, to); });
    // A disabled item still gets its name shown by PMenuHighlight above, but the application is
    // not told of it.
    if (PItemChoosable(PMenuItem(menu, to))) MSendItemHilited(menu, to);
}

// Opens item n's submenu beside its cell.
void OpenSubMenu(MenuHandle menu, int32 n) {
    // The rect handed on is one pitch square from the cell's top left corner, moved to global
    // coordinates when the menu has a window. The caller has checked with OpensSubMenu that item n
    // exists and has a submenu.
    Rect cell;
    PMenuCell(menu, n, &cell);
    const int32 pitch = PMenuPitch(menu);
    Rect r{cell.top, cell.left, Pin16(cell.top + pitch), Pin16(cell.left + pitch)};
    if (Rec(menu)->window) WLocalToGlobalRect(Rec(menu)->window, &r);
    MLaunchSubMenu(menu, &r, MenuHandle(PMenuItem(menu, n)->submenu.get()), 0);
}

// An enabled item with a submenu, while the menus are not all disabled.
bool OpensSubMenu(const PItemRec *item) {
    return item->submenu.get() && item->enabled && !MAllDisabled();
}

// Sets the menu rect, with its corner at 0, 0, from the grid, and widens it for the longest item
// name, the title or minWidth. Five unnamed items in 3 columns of 32-pixel cells have a pitch of
// 35: the width is 3 * 35 + 8 = 113, the rows are (5 + 2) / 3 = 2 and the height is 2 * 35 + 9 =
// 79, unless a text or minWidth asks for more width.
void CalcSize(MenuHandle menu) {
    const int32 columns = PMenuColumns(menu);
    const int32 pitch = PMenuPitch(menu);
    const int32 count = Rec(menu)->itemCount;
    int16 size[2];
    int32 width = columns * pitch + 8;
    bool names = false;
    // Null in an empty menu, where the loop does not run. Stepping with PNextItem spares
    // PMenuItem's walk from the first item on each turn.
    PItemRec *item = PMenuItem(menu, 1);
    for (int32 n = 1; n <= count; ++n, item = PNextItem(item)) {
        const uint8 *name = PItemName(item);
        if (!name[0]) continue;
        names = true;
        TTextSize(reinterpret_cast<const char *>(name + 1), name[0], gBoldAppFont, size);
        if (size[1] + 8 > width) width = size[1] + 8;
    }
    const uint8 *title = Rec(menu)->title;
    TTextSize(reinterpret_cast<const char *>(title + 1), title[0], gBoldAppFont, size);
    if (size[1] + 35 > width) width = size[1] + 35;
    // Added in 64 bits, so that a huge minWidth is pinned instead of overflowing.
    if (int64(Rec(menu)->minWidth) + 8 > width) width = Pin16(int64(Rec(menu)->minWidth) + 8);
    // Must be stored before PMenuNameHeight is called: it reads this flag, and the height would
    // otherwise follow the previous sizing.
    PMenuKindOf(menu)->hasNames = names ? 1 : 0;
    const int32 nameHeight = PMenuNameHeight(menu);
    // Rounds up to whole rows; an empty menu is given the room of one row.
    const int32 rows = ((count > 0 ? count : 1) + columns - 1) / columns;
    int32 height = nameHeight + rows * pitch + 9;
    if (height < nameHeight + 21) height = nameHeight + 21;
    Rec(menu)->rect = Rect{0, 0, Pin16(height), Pin16(width)};
}

// Item n's information record, name, data and image for -111.
void GetItem(MenuMsg *msg, MenuHandle menu) {
    // An item number outside the menu is answered with 0 in w[4], and the rest of the message is
    // left alone.
    PItemRec *item = PMenuItem(menu, int32(msg->w[2]));
    if (!item) {
        msg->w[4] = 0;
        return;
    }
    if (MenuItemInfo *info = MAnswerItemQuery(msg, PItemName(item), PItemData(item), PItemDataSize(item),
                                              item->varSize)) {
        info->enabled = item->enabled;
        info->marked = item->flags;
        info->subMenu = MenuHandle(item->submenu.get());
        info->command = item->command;
    }
    // Answered even when there is no information record to fill; an icon released by
    // PMenuPurgeIcons shows up here as kPItemPurged.
    msg->w[6] = item->image;
}

// Closes the gap by moving the later items down over item n, so they are renumbered and each takes
// the cell before its own. With three items of 44 bytes, deleting the second moves 44 bytes and
// shortens the handle by 44.
void DeleteItem(MenuHandle menu, int32 n) {
    PItemRec *item = PMenuItem(menu, n);
    if (!item) return;
    // Read before the move, which overwrites the record it comes from.
    const int32 size = PItemSize(item);
    const int32 at = int32(reinterpret_cast<uint8 *>(item) - reinterpret_cast<uint8 *>(*menu));
    const int32 total = AZGetHandleSize(UHandle(menu));
    QB_ASSERT(at + size <= total);
    uint8 *p = reinterpret_cast<uint8 *>(*menu) + at;
    // Source and target overlap when the items behind are longer than the deleted one, hence
    // memmove.
    std::memmove(p, p + size, size_t(total - at - size));
    AZSetHandleSize(UHandle(menu), total - size);  // shrinking cannot fail
    --Rec(menu)->itemCount;
    MInvalSize(menu);
}

// -117: item n's cell, from the menu rect in the message.
void ItemBounds(MenuMsg *msg, MenuHandle menu) {
    // PMenuCell works from the menu's own rect, so the rect of the message is put in its place for
    // the one call and then taken out again. Words 3 and 4 carry the top left and bottom right
    // corners both ways.
    const Rect saved = Rec(menu)->rect;
    Rec(menu)->rect = Rect{WEventPointV(msg->w[3]), WEventPointH(msg->w[3]), WEventPointV(msg->w[4]),
                           WEventPointH(msg->w[4])};
    Rect cell{0, 0, 0, 0};
    PMenuCell(menu, int32(msg->w[2]), &cell);
    Rec(menu)->rect = saved;
    msg->w[3] = WEventPointWord(cell.top, cell.left);
    msg->w[4] = WEventPointWord(cell.bottom, cell.right);
}

// The owner of the open submenu, or 0.
int32 SubMenuOwner(MenuHandle menu) {
    // Call this only while a submenu is open: with openSubMenu null, the first item without a
    // submenu would match.
    PItemRec *item = PMenuItem(menu, 1);
    for (int32 n = 1; n <= Rec(menu)->itemCount; ++n, item = PNextItem(item))
        if (MenuHandle(item->submenu.get()) == Rec(menu)->openSubMenu) return n;
    return 0;
}

// One step of tracking with the pointer. Word 4 brings the previous answer and takes the new one,
// word 6 is set for an item whose submenu can open, and word 7 tells whether the item is enabled.
// A nonzero word 5 (keep) draws the highlight again even on an unchanged item and holds back the
// opening of a submenu.
void TrackPointer(MenuMsg *msg, MenuHandle menu) {
    MEnsureSize(menu);
    const Point pt{WEventPointV(msg->w[2]), WEventPointH(msg->w[2])};
    const bool keep = msg->w[5] != 0;
    const int32 old = int32(msg->w[4]);
    int32 answer = PMenuHitTest(menu, pt);
    // With keep, the owner of an open submenu stays the answer wherever the pointer is.
    if (keep && Rec(menu)->openSubMenu) answer = SubMenuOwner(menu);
    const uint32 now = MilliSecs();
    const bool entered = answer != old;
    if (entered || keep) MoveHighlight(menu, old, answer);
    // Restarts the submenu delay, so passing quickly over items opens nothing.
    if (entered) gTrackSince = now;
    msg->w[4] = answer;
    if (answer <= 0) return;
    // Looked up only now, since the drawing and the announcement in MoveHighlight may have moved
    // the handle.
    const PItemRec *item = PMenuItem(menu, answer);
    msg->w[7] = item->enabled;
    if (!OpensSubMenu(item)) return;
    msg->w[6] = 1;
    // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFFF0 to
    // 0x10 it is 32.
    if (!keep && !entered && now - gTrackSince > kMSubMenuDelay) {
        OpenSubMenu(menu, answer);
        msg->w[4] = kMenuTrackIntoSubMenu;
    }
}

// The remainder of a negative number is negative in C++, so size is added before a second
// remainder: for -1 and 4 that is -1, then 3, then 3. The size must not be 0.
int32 Wrap(int32 n, int32 size) { return ((n % size) + size) % size; }

// One key step. Word 3 brings the current item and takes the new one or a tracking code; a choice
// is reported by the menu's ID in word 2. A key that is not handled leaves the message as it came.
void TrackKey(MenuMsg *msg, MenuHandle menu) {
    if (msg->w[6] == 27) {
        msg->w[3] = kMenuTrackCancel;
        return;
    }
    MEnsureSize(menu);
    const int32 count = Rec(menu)->itemCount;
    const int16 vkey = WEventPointV(msg->w[7]);
    // Word 3 may hold something other than an item number; such a value counts as no current item.
    const int32 old = msg->w[3] >= 1 && msg->w[3] <= count ? int32(msg->w[3]) : 0;
    if (count == 0) return;
    // Without a current item Enter falls through to the walk below and, like an arrow, picks a
    // first item. On an item that neither opens a submenu nor may be chosen it does nothing.
    if (vkey == vkEnter && old) {
        const PItemRec *item = PMenuItem(menu, old);
        if (OpensSubMenu(item)) {
            OpenSubMenu(menu, old);
            msg->w[3] = kMenuTrackIntoSubMenu;
            msg->w[6] = 1;
        } else if (PItemChoosable(item)) {
            msg->w[2] = Rec(menu)->menuID;
        }
        return;
    }
    int32 dRow = 0, dColumn = 0;
    switch (vkey) {
        case vkLeft: dColumn = -1; break;
        case vkRight: dColumn = 1; break;
        case vkUp: dRow = -1; break;
        case vkDown: dRow = 1; break;
        case vkEnter: break;
        default: return;
    }
    const int32 columns = PMenuColumns(menu);
    const int32 rows = (count - 1) / columns + 1;
    int32 row = 0, column = 0;
    if (old) {
        row = (old - 1) / columns;
        column = (old - 1) % columns;
    } else {
        // Without a current item the walk enters the grid from above its
        // first cell.
        row = -1;
        // Replaces the arrow's own direction: the first step goes from row -1 to row 0, column 0,
        // which is item 1, and goes on down the first column if that item is empty.
        dRow = 1;
        dColumn = 0;
    }
    // An empty cell, or one beyond the last item, is stepped over in the
    // same direction.
    int32 n = 0;
    // The walk stays in one row or one column and wraps at its ends; the limit on tries stops it
    // when nothing there can be used. With 5 items in 3 columns, Right from item 5 finds position
    // 6 beyond the count, wraps to column 0 and lands on item 4. Down from item 3 passes position
    // 6 and comes back to 3, so nothing is redrawn.
    for (int32 tries = 0; tries < rows * columns && !n; ++tries) {
        row = Wrap(row + dRow, rows);
        column = Wrap(column + dColumn, columns);
        const int32 at = row * columns + column + 1;
        const PItemRec *item = PMenuItem(menu, at);
        if (item && !PItemIsEmpty(item)) n = at;
    }
    if (!n) return;
    msg->w[3] = n;
    if (n != old) MoveHighlight(menu, old, n);
}

// Event 3: the name of the item under the pointer, for items with an image
// and a name.
void NameUnderPointer(MenuMsg *msg, MenuHandle menu) {
    // The flag comes from the last sizing; without names there is no name line to write in.
    if (!PMenuKindOf(menu)->hasNames) return;
    const Point pt{WEventPointV(msg->w[2]), WEventPointH(msg->w[2])};
    int32 n = PMenuHitTest(menu, pt);
    const PItemRec *item = PMenuItem(menu, n);
    // The hit test also accepts an item that has only an image or only a name; here either one
    // counts as 0, which clears the name box.
    if (item && (item->image == 0 || PItemName(item)[0] == 0)) n = 0;
    // Moves within one item neither write the name nor announce the item again.
    if (gNamedMenu == menu && n == gNamedItem) return;
    gNamedMenu = menu;
    gNamedItem = n;
    MDrawInMenuWindow(menu, [&] { PMenuShowName(menu, n); });
    // The current item was announced when it was highlighted.
    if (n && n != Rec(menu)->currentItem && PItemChoosable(PMenuItem(menu, n))) MSendItemHilited(menu, n);
}

}  // namespace

// ---- The grid ----

PMenuKind *PMenuKindOf(MenuHandle menu) { return reinterpret_cast<PMenuKind *>(MCustMenuBasePtr(menu)); }

// Items differ in length, so item n is reached by stepping over those before it, and the cost
// grows with n. The pointer must not be kept across a call that can move the handle.
PItemRec *PMenuItem(MenuHandle menu, int32 n) {
    if (n < 1 || n > Rec(menu)->itemCount) return nullptr;
    PItemRec *item = reinterpret_cast<PItemRec *>(MBasePtr(menu) + ItemsStart(menu));
    for (int32 i = 1; i < n; ++i) item = PNextItem(item);
    return item;
}

// Never below 1, which the divisions by the column count in the grid code rely on.
int32 PMenuColumns(MenuHandle menu) {
    const int32 columns = PMenuKindOf(menu)->columns;
    return columns < 1 ? 1 : columns;
}

int32 PMenuCellSize(MenuHandle menu) {
    return Rec(menu)->cellSize > kMinCellSize ? Rec(menu)->cellSize : kMinCellSize;
}

// 0 until CalcSize has found a name, since creation leaves hasNames at 0.
int32 PMenuNameHeight(MenuHandle menu) { return PMenuKindOf(menu)->hasNames ? gPalMenuFontHeight : 0; }

void PMenuNameBox(MenuHandle menu, Rect *box) {
    const Rect r = Rec(menu)->rect;
    const int32 n = PMenuNameHeight(menu);
    *box = Rect{Pin16(r.top + 2), Pin16(r.left + 2), Pin16(r.top + n + 2), Pin16(r.right - 6)};
}

void PMenuItemsArea(MenuHandle menu, Rect *area) {
    const Rect r = Rec(menu)->rect;
    const int32 n = PMenuNameHeight(menu);
    // Keeps the area at least 11 pixels high however small the rect is: from n + 4 to n + 21 - 6 =
    // n + 15.
    const int32 bottom = r.bottom > r.top + n + 21 ? r.bottom : r.top + n + 21;
    *area = Rect{Pin16(r.top + n + 4), Pin16(r.left + 2), Pin16(bottom - 6), Pin16(r.right - 6)};
}

void PMenuGridCell(MenuHandle menu, int32 row, int32 column, Rect *cell) {
    Rect area;
    PMenuItemsArea(menu, &area);
    const int32 pitch = PMenuPitch(menu);
    // The side is one pixel more than the pitch, which makes neighbours overlap in their border
    // line. In a rect at 0, 0 without names and with 32-pixel cells, row 1, column 1 starts at top
    // 4 + 35 = 39 and left 2 + 35 = 37, and ends at 75 and 73.
    const int32 top = area.top + row * pitch, left = area.left + column * pitch;
    const int32 side = PMenuCellSize(menu) + 4;
    *cell = Rect{Pin16(top), Pin16(left), Pin16(top + side), Pin16(left + side)};
}

// Checks only the lower bound: a number beyond the count still gets the cell it would have in the
// grid.
void PMenuCell(MenuHandle menu, int32 n, Rect *cell) {
    if (n < 1) {
        *cell = Rect{0, 0, 0, 0};
        return;
    }
    const int32 columns = PMenuColumns(menu);
    PMenuGridCell(menu, (n - 1) / columns, (n - 1) % columns, cell);
}

int32 PMenuHitTest(MenuHandle menu, Point pt) {
    Rect area;
    PMenuItemsArea(menu, &area);
    // Points above or left of the area must be turned away before the division, which rounds
    // toward zero: -10 / 35 is 0 and would hit the first row or column.
    if (pt.v < area.top || pt.v >= area.bottom || pt.h < area.left || pt.h >= area.right) return 0;
    const int32 pitch = PMenuPitch(menu);
    const int32 columns = PMenuColumns(menu);
    const int32 row = (pt.v - area.top) / pitch, column = (pt.h - area.left) / pitch;
    // A long title or name can make the menu wider than its grid. Without this test a point right
    // of the last of 3 columns in row 0 would give item 4, the first of the next row.
    if (column >= columns) return 0;
    const int32 n = row * columns + column + 1;
    const PItemRec *item = PMenuItem(menu, n);
    if (!item || PItemIsEmpty(item)) return 0;
    return n;
}

// ---- Building ----

MgErr MCreatePMenu(MenuHandle *menu, ConstPStr title, int32 id, int32 columns) {
    MgErr err = MCreateCustomMenu(menu, title, id, PMenuProc, 0);
    if (err) return err;
    // The title must already be in the handle, as the offset lies behind it. The new size makes
    // room for the two kind words and no items.
    const int32 size = ItemsStart(*menu);
    if ((err = AZSetHandleSize(UHandle(*menu), size)) != mgNoErr) {
        MDispose(*menu);
        *menu = nullptr;
        return err;
    }
    PMenuKind *kind = PMenuKindOf(*menu);
    // Stored as given apart from the pinning to 16 bits; PMenuColumns corrects a count below 1 on
    // reading.
    kind->columns = Pin16(columns);
    kind->hasNames = 0;
    return mgNoErr;
}

// The record is written at the end of the handle, so the handle must end exactly where the last
// item does; emptying and deleting shrink it for that reason. The name, colours, rect and data are
// read after the handle has grown and so must not point into this menu.
MgErr MAppendPItem(MenuHandle menu, ConstPStr name, ImageID image, const PItemColors *colors,
                   const Rect *imageRect, int32 flags, const void *data, int32 length, int32 command) {
    QB_ASSERT(menu);
    if (!menu) return mgErrArg;
    if (!name) name = kEmptyPStr;
    if (!data) length = 0;
    // The name and the data, each rounded up to 4 bytes, are counted in the
    // item's int16 size: a larger sum would wrap it and the walk from item to
    // item would step backwards.
    const int32 nameSize = PRound4(1 + name[0]);
    // The length is bounded first, so rounding it up cannot overflow.
    const bool fits = length >= 0 && length <= INT16_MAX && nameSize + PRound4(length) <= INT16_MAX;
    QB_ASSERT(fits);
    if (!fits) return mgErrArg;
    const int32 varSize = nameSize + PRound4(length);
    const int32 oldSize = AZGetHandleSize(UHandle(menu));
    // Grown before anything is written or counted, so a failure leaves the items and their count
    // as they were. The item's address is taken from the handle afterwards, since growing may move
    // it.
    if (MgErr err = AZSetHandleSize(UHandle(menu), oldSize + kPItemFixedSize + varSize)) return err;
    PItemRec *item = reinterpret_cast<PItemRec *>(reinterpret_cast<uint8 *>(*menu) + oldSize);
    *item = PItemRec{};
    item->image = image;
    item->command = command;
    item->varSize = int16(varSize);
    item->enabled = 1;
    item->flags = int8(flags);
    item->colors = colors ? *colors
                          : PItemColors{kPItemMenuColor, kPItemMenuColor, gMenuColorsFGHint, gMenuColorsBGHint};
    item->imageRect = imageRect ? *imageRect : Rect{0, 0, 0, 0};
    uint8 *var = PItemName(item);
    // Clears the padding too: PItemDataSize reports the rounded length, so 5 bytes of data are
    // read back as 8, the last three of them 0.
    std::memset(var, 0, size_t(varSize));
    std::memcpy(var, name, size_t(name[0]) + 1);
    if (length) std::memcpy(var + nameSize, data, size_t(length));
    ++Rec(menu)->itemCount;
    MInvalSize(menu);
    return mgNoErr;
}

int32 PMenuPurgeIcons(MenuHandle menu) {
    if (!menu || menu == PMenuBeingDrawn()) return 0;
    int32 purged = 0;
    for (int32 n = 1; n <= Rec(menu)->itemCount; ++n) {
        // Releasing may move memory: the item is looked up again each time.
        const ImageID image = PMenuItem(menu, n)->image;
        if (image == 0 || image == kPItemPurged) continue;
        // An icon that could not be released keeps its ID and can still be drawn.
        if (IRelease(image) != mgNoErr) continue;
        PMenuItem(menu, n)->image = kPItemPurged;
        purged += 128;
    }
    return purged;
}

// Turns the height formula of CalcSize round, with a name line allowed for even if no item has a
// name. On a screen 600 high with a name line of 16, items of height 32 give (600 - 16 - 9) / 35 =
// 16 rows, and 4 columns make 64 items.
int32 MMaxPictMenuItems(Point point, int32 columns, int32 itemHeight) {
    Rect screen;
    WGetScreenRect(point, &screen);
    const int64 pitch = int64(itemHeight < kMinCellSize ? kMinCellSize : itemHeight) + 3;
    const int64 rows = (int64(screen.bottom - screen.top) - gPalMenuFontHeight - 9) / pitch;
    const int64 items = rows * (columns < 1 ? 1 : columns);
    // A screen too low for the name line and margins can give a negative count, answered as 0; a
    // huge column count is held at the largest int32.
    return items < 0 ? 0 : items > INT32_MAX ? INT32_MAX : int32(items);
}

// ---- The procedure ----

int32 PMenuProc(MenuMsg *msg, MenuHandle menu) {
    if (!msg || !menu) return 0;
    const MMsgWindowScope window(menu, msg);
    const int32 code = int32(msg->w[0]);
    // After another window event the next mouse move writes the name again, even for the same
    // item, as the name box may have been redrawn meanwhile.
    if (code >= 0 && code != weMouseMove) gNamedMenu = nullptr;
    // Null for a number outside the menu, and the cases that use it then change nothing.
    auto item3 = [&]() { return PMenuItem(menu, int32(msg->w[3])); };
    switch (code) {
        case kMenuMsgEmpty:
            // Cuts the handle back to the title and kind words, so that the next item appended
            // becomes the first.
            AZSetHandleSize(UHandle(menu), ItemsStart(menu));  // shrinking cannot fail
            Rec(menu)->itemCount = 0;
            MInvalSize(menu);
            break;
        case kMenuMsgCalcSize: CalcSize(menu); break;
        case kMenuMsgDisableItem:
        case kMenuMsgEnableItem:
            // Changes only the record; nothing is drawn here.
            if (PItemRec *it = item3()) it->enabled = code == kMenuMsgEnableItem;
            break;
        case kMenuMsgCheckItem:
            if (PItemRec *it = item3()) it->flags = int8(msg->w[5]);
            break;
        case kMenuMsgDeleteItem: DeleteItem(menu, int32(msg->w[3])); break;
        case kMenuMsgGetItem: GetItem(msg, menu); break;
        case kMenuMsgLaunchSubMenu:
            msg->w[7] = kSubMenuOffset;
            msg->w[8] = 0;
            break;
        case kMenuMsgSetItemCommand:
            if (PItemRec *it = item3()) it->command = int32(msg->w[4]);
            break;
        case kMenuMsgGetItemBounds: ItemBounds(msg, menu); break;
        case kMenuMsgDraw: PMenuDraw(menu); break;
        case kMenuMsgKey: TrackKey(msg, menu); break;
        case kMenuMsgTrack: TrackPointer(msg, menu); break;
        // The highlight is taken off while currentItem still tells which cell has it.
        case weMouseUp: Unhighlight(menu, Rec(menu)->currentItem); Rec(menu)->currentItem = 0; break;
        case weMouseMove: NameUnderPointer(msg, menu); break;
        case weCloseRequest:
            // The menu's open submenus go with its window, and it is no
            // longer anybody's open submenu.
            CloseMenu(menu, nullptr);
            break;
        default: break;
    }
    // The result is 0 for every message; answers go back in the message's words.
    return 0;
}
