// The records of palette menus as they lie in the menu's handle behind the
// title (two kind words, then the items), and the grid geometry shared by the
// palette procedure (palmenu.cpp), its drawing (palmenudraw.cpp) and tests.
// Pointers into a menu's items stay valid only until its handle next moves.
#pragma once

#include "graphics/image.h"
#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/menu.h"
#include "windows/palmenu.h"

// The kind words at the start of the kind data.
struct PMenuKind {
    int16 columns;   // as given at creation; PMenuColumns reads it
    int16 hasNames;  // nonzero when any item has a name (set by sizing)
};
static_assert(sizeof(PMenuKind) == 4);

// One item, followed inline by its name (a Pascal string) and its user data,
// each padded to a multiple of 4 bytes. Items keep 4-byte boundaries.
struct PItemRec {
    HandleSlot submenu;  // the item's submenu (a menu handle), or none
    ImageID image;       // the icon; 0 none; kPItemPurged after PMenuPurgeIcons
    int32 command;       // the owner's command number
    int16 varSize;       // bytes of the name and the user data that follow
    int8 enabled;
    int8 flags;          // kPItemChecked, kPItemRaised
    PItemColors colors;  // colour words kPItemMenuColor: the menu's colours
    Rect imageRect;      // empty: the icon fills its image area
};
static_assert(sizeof(PItemRec) == 40 && alignof(PItemRec) == 4);

constexpr int32 kPItemFixedSize = int32(sizeof(PItemRec));
// An icon released by PMenuPurgeIcons, to be put back by the owner.
constexpr ImageID kPItemPurged = -1;

inline int32 PRound4(int32 n) { return (n + 3) & ~3; }
inline uint8 *PItemName(PItemRec *item) { return reinterpret_cast<uint8 *>(item + 1); }
inline const uint8 *PItemName(const PItemRec *item) { return reinterpret_cast<const uint8 *>(item + 1); }
inline int32 PItemNameSize(const PItemRec *item) { return PRound4(1 + PItemName(item)[0]); }
// The user data and its stored length (a multiple of 4).
inline uint8 *PItemData(PItemRec *item) { return PItemName(item) + PItemNameSize(item); }
inline int32 PItemDataSize(const PItemRec *item) { return item->varSize - PItemNameSize(item); }
inline int32 PItemSize(const PItemRec *item) { return kPItemFixedSize + item->varSize; }
inline PItemRec *PNextItem(PItemRec *item) {
    return reinterpret_cast<PItemRec *>(reinterpret_cast<uint8 *>(item) + PItemSize(item));
}
// An item with neither icon nor name: its cell is passed over by the hit
// tests and the keys.
inline bool PItemIsEmpty(const PItemRec *item) { return item->image == 0 && PItemName(item)[0] == 0; }
// An item that may be highlighted as chosen, announced to the application
// and chosen: an enabled one, or any while gIgnoreDisabledStatus is set.
inline bool PItemChoosable(const PItemRec *item) { return item->enabled || gIgnoreDisabledStatus; }
// A raised item and one with a submenu are drawn as buttons.
inline bool PItemIsButton(const PItemRec *item) {
    return (item->flags & kPItemRaised) || item->submenu.get() != nullptr;
}

// ---- Over a menu's handle (palmenu.cpp) ----

// The kind words of a palette menu.
PMenuKind *PMenuKindOf(MenuHandle menu);
// Item n, or null outside 1..count.
PItemRec *PMenuItem(MenuHandle menu, int32 n);
// The column count, a stored count below 1 taken as 1.
int32 PMenuColumns(MenuHandle menu);
// The cell size (the menu's cell-size word when above 32, else 32) and the
// pitch between neighbouring cells, which share their border line.
int32 PMenuCellSize(MenuHandle menu);
inline int32 PMenuPitch(MenuHandle menu) { return PMenuCellSize(menu) + 3; }
// The name line's height: the palette name font's when any item has a name.
int32 PMenuNameHeight(MenuHandle menu);
// The name box and the items area of the menu rect.
void PMenuNameBox(MenuHandle menu, Rect *box);
void PMenuItemsArea(MenuHandle menu, Rect *area);
// The cell of grid position row, column (from 0), and item n's cell.
void PMenuGridCell(MenuHandle menu, int32 row, int32 column, Rect *cell);
void PMenuCell(MenuHandle menu, int32 n, Rect *cell);
// The item at the local point, or 0 outside the grid, beyond the count or on
// an item with neither image nor name.
int32 PMenuHitTest(MenuHandle menu, Point pt);

// ---- Drawing (palmenudraw.cpp), into the current port ----

// The whole menu (window draw event).
void PMenuDraw(MenuHandle menu);
// Highlights item n: its name in the name box and, for an item that may be
// chosen, a sunken cell in the highlight frame. 0 does nothing.
void PMenuHighlight(MenuHandle menu, int32 n);
// Writes item n's name into the name box (0 clears it); nothing without
// names.
void PMenuShowName(MenuHandle menu, int32 n);
// The menu being drawn at this moment, or 0.
MenuHandle PMenuBeingDrawn(void);
