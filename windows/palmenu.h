// Palette menus: a custom menu that shows its items as a grid of icon cells
// a fixed number of columns wide, with a name line on top naming the item
// under the pointer. Tracked by the same loop as list menus, answering the
// same messages with grid geometry. User-interface thread only.
#pragma once

#include "graphics/color.h"
#include "graphics/image.h"
#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/menu.h"

// Item flags.
enum : int32 {
    kPItemChecked = 0x1,  // a double frame around the icon
    kPItemRaised = 0x2,   // the cell is drawn as a button
};

// An item colour word that stands for the menu's own colours.
constexpr DColor kPItemMenuColor = 0x1000002;

// An item's colours: foreground, background and their hints.
struct PItemColors {
    DColor fore, back;
    int32 foreHint, backHint;
};

extern "C" {
// The palette-menu procedure.
int32 PMenuProc(MenuMsg *msg, MenuHandle menu);
// A custom menu with the palette procedure and columns columns (a count
// below 1 acts as 1). Returns: mgNoErr; MCreateCustomMenu's error.
MgErr MCreatePMenu(MenuHandle *menu, ConstPStr title, int32 id, int32 columns);
// Appends an item: colours null for the menu's colours, imageRect null for
// an empty rect (the icon fills its cell), data copied. Enabled, no
// submenu, size stale. Returns: mgNoErr; mgErrArg (a broken invariant) for
// a negative length or a name and data that, each rounded up to 4 bytes,
// pass 32767 bytes; the memory manager's error (the menu unchanged either
// way).
MgErr MAppendPItem(MenuHandle menu, ConstPStr name, ImageID image, const PItemColors *colors,
                   const Rect *imageRect, int32 flags, const void *data, int32 length, int32 command);
// Releases every item's icon (image neither 0 nor -1) of a menu that is not
// being drawn; each release that succeeds sets the image to -1 and counts
// 128. The owner must put the images back before the menu is drawn again.
// Returns: the count; 0 for a null menu or one being drawn.
int32 PMenuPurgeIcons(MenuHandle menu);
// How many items of height itemHeight fit in a palette menu of columns
// columns on the screen holding point.
int32 MMaxPictMenuItems(Point point, int32 columns, int32 itemHeight);
// Redraws item's cell unhighlighted into the current port and returns its
// cell rect in *cell.
void EraseLastPItem(MenuHandle menu, int32 item, Rect *cell);
}
