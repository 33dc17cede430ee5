// Drawing palette menus: the icon cells (raised buttons with their bevels,
// submenu marks, check frames, greyed-out disabled cells), the highlight and
// its undoing, and the name line. Used by the palette procedure for the
// window draw event and for the cells that change while tracking.
#include "graphics/color.h"
#include "graphics/pens.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbrect.h"
#include "windows/palmenu_internal.h"
#include "windows/textdraw.h"
#include "windows/textrec.h"

namespace {

constexpr char kDBSource[] = "palmenudraw";
// The face of a raised cell.
constexpr DColor kButtonGrey = 0xB3B3B3;

// The menu being drawn (PMenuPurgeIcons leaves it alone).
MenuHandle gDrawing;

MenuRec *Rec(MenuHandle menu) { return *menu; }

DColorBlock MenuColors() {
    return DColorBlock{DColor(gMGConfigSettings.menuForeground), DColor(gMGConfigSettings.menuBackground),
                       gMenuColorsFGHint, gMenuColorsBGHint};
}

DColorBlock ItemColors(const PItemRec *item) {
    const PItemColors &c = item->colors;
    if (c.fore == kPItemMenuColor || c.back == kPItemMenuColor) return MenuColors();
    return DColorBlock{c.fore, c.back, c.foreHint, c.backHint};
}

void PenMenuFore() { DSelectNormPen(DColor(gMGConfigSettings.menuForeground), gMenuColorsFGHint); }
void PenMenuBack() { DSelectNormPen(DColor(gMGConfigSettings.menuBackground), gMenuColorsBGHint); }
void PenHilite() { DSelectNormPen(DColor(gMGColorSettings.hiliteBackground), gMenuColorsFGHint); }

// The two bevel lines of a cell: the left and top edge one pixel in, then
// the bottom and right edge two pixels in. The left and top line is light in
// a raised cell and dark in a sunken one.
void BevelTopLeft(const Rect &c) {
    DMoveTo(c.left + 1, c.bottom - 2);
    DLineTo(c.left + 1, c.top + 1);
    DLineTo(c.right - 2, c.top + 1);
}
void BevelBottomRight(const Rect &c) {
    DMoveTo(c.left + 2, c.bottom - 2);
    DLineTo(c.right - 2, c.bottom - 2);
    DLineTo(c.right - 2, c.top + 2);
}
void Bevel(const Rect &cell, bool raised) {
    DColor light, dark;
    DGetHilites(kButtonGrey, &light, &dark);
    DSelectNormPen(raised ? light : dark, raised ? gMenuColorsBGHint : gMenuColorsFGHint);
    BevelTopLeft(cell);
    DSelectNormPen(raised ? dark : light, raised ? gMenuColorsFGHint : gMenuColorsBGHint);
    BevelBottomRight(cell);
}

// A button's frame, submenu mark and raised bevel.
void DrawButtonEdges(const PItemRec *item, const Rect &cell) {
    PenMenuFore();
    DFrameRect(&cell);
    if (item->submenu.get()) {
        Point pts[4] = {{Pin16(cell.top + 3), Pin16(cell.right - 7)},
                        {Pin16(cell.top + 6), Pin16(cell.right - 4)},
                        {Pin16(cell.top + 9), Pin16(cell.right - 7)},
                        {Pin16(cell.top + 3), Pin16(cell.right - 7)}};
        DPaintPoly(pts, 3, 0);
    }
    Bevel(cell, true);
}

void DrawCell(MenuHandle menu, int32 n) {
    const PItemRec item = *PMenuItem(menu, n);
    Rect cell;
    PMenuCell(menu, n, &cell);
    const bool button = PItemIsButton(&item);
    if (button) {
        DSelectNormPen(kButtonGrey, gMenuColorsBGHint);
        DPaintRect(&cell);
    }
    const Rect imageArea{Pin16(cell.top + 2), Pin16(cell.left + 2), Pin16(cell.bottom - 2), Pin16(cell.right - 2)};
    if (item.image == kPItemPurged) {
        // The owner was to put the icon back before drawing.
        DBAssert(kDBSource, __LINE__, "a released icon drawn");
    } else if (item.image) {
        Rect dest = imageArea;
        if (!DEmptyRect(&item.imageRect)) PropScaleRect(&item.imageRect, &imageArea, &dest);
        const DColorBlock colors = ItemColors(&item);
        IDraw(item.image, nullptr, &dest, &colors);
    }
    if (item.flags & kPItemChecked) {
        PenHilite();
        const Rect outer{Pin16(imageArea.top - 1), Pin16(imageArea.left - 1), Pin16(imageArea.bottom + 1),
                         Pin16(imageArea.right + 1)};
        DFrameRect(&outer);
        DFrameRect(&imageArea);
    }
    if (button) DrawButtonEdges(&item, cell);
    if (!item.enabled && (item.image || item.flags)) DGrayOutRect(&cell, DColor(gMGConfigSettings.menuBackground));
}

// Whether the grid position's cell leaves a plain neighbour's frame edge to
// the background: it lies outside the grid, beyond the last item, or holds a
// plain item itself.
bool EdgeFree(MenuHandle menu, int32 row, int32 column) {
    const int32 columns = PMenuColumns(menu);
    if (row < 0 || column < 0 || column >= columns) return true;
    const PItemRec *item = PMenuItem(menu, row * columns + column + 1);
    return !item || !PItemIsButton(item);
}

}  // namespace

MenuHandle PMenuBeingDrawn(void) { return gDrawing; }

void PMenuShowName(MenuHandle menu, int32 n) {
    if (!PMenuKindOf(menu)->hasNames) return;
    Rect box;
    PMenuNameBox(menu, &box);
    const DColorBlock colors = MenuColors();
    const PItemRec *item = PMenuItem(menu, n);
    const uint8 *name = item ? PItemName(item) : nullptr;
    TBox(&box, kTextJustCenter, name ? reinterpret_cast<const char *>(name + 1) : "", name ? name[0] : 0,
         gBoldAppFont, &colors);
}

void PMenuHighlight(MenuHandle menu, int32 n) {
    const PItemRec *item = PMenuItem(menu, n);
    if (!item) return;
    PMenuShowName(menu, n);
    if (!PItemChoosable(item)) return;
    Rect cell;
    PMenuCell(menu, n, &cell);
    Bevel(cell, false);
    PenHilite();
    DFrameRect(&cell);
}

void PMenuDraw(MenuHandle menu) {
    MEnsureSize(menu);
    const MenuHandle wasDrawing = gDrawing;
    gDrawing = menu;
    const Rect all = Rec(menu)->rect;
    PenMenuBack();
    DPaintRect(&all);
    for (int32 n = 1; n <= Rec(menu)->itemCount; ++n) DrawCell(menu, n);
    PMenuHighlight(menu, Rec(menu)->currentItem);
    gDrawing = wasDrawing;
}

void EraseLastPItem(MenuHandle menu, int32 n, Rect *cell) {
    const PItemRec *found = PMenuItem(menu, n);
    if (!found) {
        if (cell) *cell = Rect{0, 0, 0, 0};
        return;
    }
    const PItemRec item = *found;
    Rect c;
    PMenuCell(menu, n, &c);
    if (cell) *cell = c;
    if (PItemIsButton(&item)) {
        DrawButtonEdges(&item, c);
    } else {
        // The bevel lines of a checked cell lie on its check frame.
        if (item.flags & kPItemChecked)
            PenMenuFore();
        else
            PenMenuBack();
        BevelTopLeft(c);
        BevelBottomRight(c);
        // The frame's edges go back to the background, but for those shared
        // with a raised neighbour, whose frame stays.
        const int32 columns = PMenuColumns(menu);
        const int32 row = (n - 1) / columns, column = (n - 1) % columns;
        PenMenuBack();
        if (EdgeFree(menu, row - 1, column)) {
            DMoveTo(c.left, c.top);
            DLineTo(c.right - 1, c.top);
        }
        if (EdgeFree(menu, row + 1, column)) {
            DMoveTo(c.left, c.bottom - 1);
            DLineTo(c.right - 1, c.bottom - 1);
        }
        if (EdgeFree(menu, row, column - 1)) {
            DMoveTo(c.left, c.top);
            DLineTo(c.left, c.bottom - 1);
        }
        if (EdgeFree(menu, row, column + 1)) {
            DMoveTo(c.right - 1, c.top);
            DLineTo(c.right - 1, c.bottom - 1);
        }
    }
    PMenuShowName(menu, 0);
}
