// Drawing list menus: the rows (marks and glyphs, names, submenu arrows,
// shortcut texts, separators, arrow rows), the highlight, dimmed rows and the
// scroll bar. Used by the list-menu procedure for the window draw event and
// for the rows that change while tracking.
#include <algorithm>
#include <cstring>

#include "graphics/color.h"
#include "graphics/pens.h"
#include "platform/mgconfig.h"
#include "platform/qbrect.h"
#include "windows/listmenu.h"
#include "windows/listmenu_internal.h"
#include "windows/menu_internal.h"
#include "windows/menukeys.h"
#include "windows/scrollbar.h"
#include "windows/textdraw.h"
#include "windows/windupdate.h"

namespace {

MenuRec *Rec(MenuHandle menu) { return *menu; }

// Paints a filled triangle through three points.
void PaintTriangle(int32 v0, int32 h0, int32 v1, int32 h1, int32 v2, int32 h2) {
    Point pts[4] = {{Pin16(v0), Pin16(h0)}, {Pin16(v1), Pin16(h1)}, {Pin16(v2), Pin16(h2)}, {Pin16(v0), Pin16(h0)}};
    DPaintPoly(pts, 3, 0);
}

// The right edge of the rows: the scroll bar's strip excluded.
int32 RowsRight(MenuHandle menu) {
    int32 right = Rec(menu)->rect.right;
    if (LMenuScrollBarVisible(menu)) right -= gMGSystemSizeSettings.vScrollWidth;
    return right;
}

}  // namespace

void LMenuRowRect(MenuHandle menu, int32 n, Rect *row) {
    int32 first, visible;
    LMenuVisible(menu, &first, &visible);
    const int64 top = Rec(menu)->rect.top + (int64(n) - first) * LMenuRowHeight(menu);
    *row = Rect{Pin16(top), Rec(menu)->rect.left, Pin16(top + LMenuRowHeight(menu)), Pin16(RowsRight(menu))};
}

namespace {

// Draws row r (0-based from the first visible row), which shows item n
// (found, when null, by walking the items). onBackground: the menu's
// background is painted under the row already, so a row in the plain
// colours leaves it as it is.
void DrawRow(MenuHandle menu, int32 r, int32 n, bool highlighted, bool onBackground = false,
             LItemRec *itemN = nullptr) {
    const MenuRec *m = Rec(menu);
    const int32 rowHeight = LMenuRowHeight(menu);
    int32 first, visible;
    LMenuVisible(menu, &first, &visible);
    Rect row;
    LMenuRowRect(menu, n, &row);
    const int32 top = row.top;
    const bool upArrow = r == 0 && LMenuUpArrow(menu);
    const bool downArrow = r == visible - 1 && LMenuDownArrow(menu);
    LItemRec *item = (upArrow || downArrow) ? nullptr : itemN ? itemN : LMenuItem(menu, n);
    const bool separator = item && LItemIsSeparator(item);

    DColorBlock c{DColor(gMGConfigSettings.menuForeground), DColor(gMGConfigSettings.menuBackground),
                  gMenuColorsFGHint, gMenuColorsBGHint};
    if (highlighted && item && !separator && (item->enabled || gIgnoreDisabledStatus) && m->enabled)
        c = DColorBlock{DColor(gMGColorSettings.hiliteText), DColor(gMGColorSettings.hiliteBackground),
                        gMenuColorsBGHint, gMenuColorsFGHint};
    const bool dimmed = item && (separator || !m->enabled || !LItemSelectable(menu, item));
    const bool stipple = dimmed && LMenuGreyIndistinct(DColor(gMGConfigSettings.menuBackground));
    DColor text = c.fore;
    if (dimmed && !stipple) text = kLMenuDimmedGrey;
    if (dimmed && stipple) text = c.bwFore;

    const bool plain = c.back == DColor(gMGConfigSettings.menuBackground) && c.bwBack == gMenuColorsBGHint;
    if (!(onBackground && plain)) {
        DSelectNormPen(c.back, c.bwBack);
        DPaintRect(&row);
    }
    if (upArrow || downArrow) {
        DSelectNormPen(c.fore, c.bwFore);
        const int32 base = upArrow ? top + 10 : top + 4, tip = upArrow ? top + 4 : top + 10;
        PaintTriangle(base, row.left + 13, tip, row.left + 19, base, row.left + 25);
        return;
    }
    if (!item) return;
    if (separator) {
        DSelectNormPen(text, c.bwFore);
        DMoveTo(row.left, top + rowHeight / 2);
        DLineTo(row.right - 1, top + rowHeight / 2);
    } else {
        const int32 checkRight = gMenuCheckRect.right;
        const DColorBlock textColours{text, kDColorNone, c.bwFore, kDColorNone};
        if (item->marked) {
            const int32 h = gMenuCheckRect.bottom - gMenuCheckRect.top;
            const int32 cellTop = top + (rowHeight - h) / 2;
            const Rect cell{Pin16(cellTop), row.left, Pin16(cellTop + h), Pin16(row.left + checkRight)};
            const ImageID glyph = item->glyph ? item->glyph : gMenuCheckMark;
            if (glyph)
                IDraw(glyph, nullptr, &cell, &textColours);
            else
                TBox(&cell, 0, "*", 1, m->font, &textColours);
        }
        const uint8 *name = LItemName(item);
        const Rect nameBox{row.top, Pin16(row.left + checkRight), row.bottom, Pin16(row.right - item->rightWidth)};
        // The texts are drawn in the text pen (once the text manager has
        // made it): selected here, each text box finds it in force and
        // leaves it so.
        if (gTextPen) DSelectPen(gTextPen, c.bwFore, kDColorNone);
        TChiselBox(&nameBox, 0, reinterpret_cast<const char *>(name + 1), name[0], m->font, &textColours);
        if (item->submenu.get()) {
            DSelectNormPen(text, c.bwFore);
            PaintTriangle(top + 2, row.right - 17, top + 7, row.right - 12, top + 12, row.right - 17);
        } else if (item->shortcutVKey) {
            uint8 keys[256];
            MKeyString(item->shortcutChar, item->shortcutVKey, item->shortcutMods, keys);
            const Rect keyBox{row.top, Pin16(nameBox.right + 5), row.bottom, Pin16(row.right - 5)};
            TBox(&keyBox, 0, reinterpret_cast<const char *>(keys + 1), keys[0], m->font, &textColours);
        }
    }
    if (stipple) DGrayOutRect(&row, DColor(gMGConfigSettings.menuBackground));
}

// Rows fromRow..toRow, cut to the visible rows, into the current port (see
// DrawRow for onBackground).
void DrawRows(MenuHandle menu, int32 fromRow, int32 toRow, bool onBackground = false) {
    int32 first, visible;
    LMenuVisible(menu, &first, &visible);
    if (fromRow < 0) fromRow = 0;
    if (toRow > visible - 1) toRow = visible - 1;
    // The items one after the other, not each walked to from the first.
    const int32 count = Rec(menu)->itemCount;
    LItemRec *item = fromRow <= toRow ? LMenuItem(menu, first + fromRow) : nullptr;
    for (int32 r = fromRow; r <= toRow; ++r) {
        const int32 n = first + r;
        DrawRow(menu, r, n, n == Rec(menu)->currentItem && n > 0, onBackground, item);
        item = item && n < count ? LNextItem(item) : nullptr;
    }
}

void DrawScrollBar(MenuHandle menu) {
    if (!LMenuScrollBarVisible(menu)) return;
    int32 first, visible;
    LMenuVisible(menu, &first, &visible);
    Rect bar;
    MGetScrollRect(menu, &bar);
    DrawSBar(&bar, first - 1, visible, Rec(menu)->itemCount, nullptr, nullptr, 1);
}

}  // namespace

bool LMenuGreyIndistinct(DColor background) {
    if (DIsBW()) return true;
    const int32 depth = DGetDepth();
    return DColorToIndex(background, depth, nullptr) == DColorToIndex(kLMenuDimmedGrey, depth, nullptr);
}

void LMenuDraw(MenuHandle menu) {
    MEnsureSize(menu);
    const Rect all = Rec(menu)->rect;
    DSelectNormPen(DColor(gMGConfigSettings.menuBackground), gMenuColorsBGHint);
    DPaintRect(&all);
    DrawRows(menu, 0, INT32_MAX, true);
    DrawScrollBar(menu);
}

void LMenuDrawRows(MenuHandle menu, int32 fromRow, int32 toRow) {
    MDrawInMenuWindow(menu, [&] { DrawRows(menu, fromRow, toRow); });
}

void LMenuDrawScrollBar(MenuHandle menu) {
    MDrawInMenuWindow(menu, [&] { DrawScrollBar(menu); });
}

void LMenuMoveRows(MenuHandle menu, int32 fromRow, int32 toRow, int32 rows) {
    MDrawInMenuWindow(menu, [&] {
        const int64 rowHeight = LMenuRowHeight(menu);
        const int64 top = Rec(menu)->rect.top;
        const Rect area{Pin16(top + fromRow * rowHeight), Rec(menu)->rect.left, Pin16(top + (toRow + 1) * rowHeight),
                        Pin16(RowsRight(menu))};
        DScrollRect(&area, 0, int32(std::clamp<int64>(-rows * rowHeight, -INT16_MAX, INT16_MAX)), 0,
                    DColor(gMGConfigSettings.menuBackground), gMenuColorsBGHint);
    });
}

void LMenuDrawRowIfShown(MenuHandle menu, int32 n, bool highlighted) {
    if (n <= 0) return;
    int32 first, visible;
    LMenuVisible(menu, &first, &visible);
    if (n < first || n >= first + visible) return;
    MDrawInMenuWindow(menu, [&] { DrawRow(menu, n - first, n, highlighted); });
}
