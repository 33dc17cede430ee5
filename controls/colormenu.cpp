// The colour pop-up: its state, its tables and recent colours, the menu
// procedure (size, drawing, pointer and keys) and the calls that bracket a
// use of it (PrepareColorMenu, FinishColorMenu, PopupColor).
#include "controls/colormenu.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "controls/ctldialog.h"
#include "controls/ctldrawhooks.h"
#include "controls/ringmouse.h"
#include "exec/exechooks.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "objects/bounds.h"
#include "objects/objmenu.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/bigendian.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"
#include "windows/wind.h"
#include "windows/keys.h"
#include "windows/menukeys.h"
#include "windows/menutrack.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"

namespace {

constexpr const char kDBSource[] = "colormenu";
constexpr uint32 kColorListType = FourCC("CLR#");
// The labels, the key hints, "More..." and the dialog titles.
constexpr int32 kColorMenuStrings = 306;
enum : int32 {
    kStrFore = 1,
    kStrBack = 2,
    kStrColor = 3,
    kStrBoth = 4,
    kStrMore = 5,
    kStrAll = 6,
    kStrToggle = 7,
};
// Indexed by the kStr values, so the order must match them and slot 0 stays empty. The underscore
// marks the letter after it as the label's mnemonic.
const char *const kBuiltInStrings[] = {nullptr,         "_Foreground:", "_Background:", "Color:", "Foreground and Background:",
                                       "More...",       "_All for both", "Other keys toggle"};

// The grid's row pitch and the least column pitch.
constexpr int32 kPitch = 9;
constexpr DColor kLabelKeysColour = 0x0000FF;

// The four tables, by their place in the state.
enum : int32 { kTableBW, kTable141, kTable228, kTableSystem16, kTableCount };
// Listed in the order of the table enum, because the table index also picks the resource number.
constexpr int32 kTableIDs[kTableCount] = {kColorTableBW, kColorTable141, kColorTable228, kColorTableSystem16};

// A stored table's head; the colours follow.
struct ColorTableHead {
    be32 columns;
    be32 count;
};
// The head is laid over raw resource bytes, so it must have no padding and no alignment need; the
// colours then start at byte 8.
static_assert(sizeof(ColorTableHead) == 8 && alignof(ColorTableHead) == 1);

// The menu procedure's data, native in its AZ handle.
struct ColorMenuState {
    uint32 flags;
    HandleSlot tables[kTableCount];
    // Colours and hints of the menu itself, as opposed to the ones being chosen below.
    DColor menuFore, menuBack, menuForeHint, menuBackHint;
    // The colours at the start of a use. The selection returns to them when it leaves the cells,
    // and FinishColorMenu compares against them to see a change.
    DColor initFore, initBack;
    DColor curFore, curBack;
    // Picture of the table's cells, owned here and freed by ReleaseGrid. The gGrid values say what
    // it was built for.
    ImageID grid;
    // Set by PrepareColorMenu and taken out by FinishColorMenu, so it is present only during a
    // use.
    ColorMenuProc callback;
    void *refcon;
    int16 item;         // the selected item (kColorItemMore fits in 16 bits)
    int16 recentCap;
    // An index and not a count, which is why RecentCount adds 1.
    int16 recentNewest; // -1 when there is none
    HandleSlot recent;  // recentCap int32 colours, oldest first
};

// There is one colour menu at a time; NewColorMenu disposes of the earlier one. The public
// functions test this for null before they reach St().
UHandle gState = nullptr;
// The depth the menu is drawn for (1, 4 or 8), and the key of the cached
// grid picture.
int32 gColorMenuDepth = 8;
// The value -1 matches no table, width or depth, so it stands for "no picture".
int32 gGridTable = -1, gGridWidth = -1, gGridDepth = -1;
// The refcon PopupColor hands to PopupColorApply.
ColorMenuRefcon gPopupRefcon{};

// Follows the handle afresh at each call. After calling out to code that may change the state,
// call it again instead of using an older reference.
ColorMenuState &St() { return *reinterpret_cast<ColorMenuState *>(*gState); }

// ---- Tables ----

const ColorTableHead *Head(int32 t) {
    const UHandle h = St().tables[t].get();
    return h ? reinterpret_cast<const ColorTableHead *>(*h) : nullptr;
}
// A table that is absent counts as one column and no colours, so the divisions by the column count
// stay defined.
int32 Columns(int32 t) { return Head(t) ? int32(Head(t)->columns) : 1; }
int32 Count(int32 t) { return Head(t) ? int32(Head(t)->count) : 0; }
// Checks neither the table nor the index: t must be loaded and i must be below Count(t).
DColor TableColor(int32 t, int32 i) {
    const be32 *colours = reinterpret_cast<const be32 *>(Head(t) + 1);
    return DColor(int32(colours[i]));
}
// Rounds up so that a part-filled row counts: 20 colours in 8 columns give (20 + 7) / 8 = 3 rows.
int32 Rows(int32 t) { return (Count(t) + Columns(t) - 1) / Columns(t); }

// A table must hold its colours and a grid of at least one column.
bool TableFits(UHandle h) {
    // The size is tested before the head is read. The head's numbers are then bounded before they
    // are used, so 100 colours need a block of at least 408 bytes.
    const int32 size = AZGetHandleSize(h);
    if (size < int32(sizeof(ColorTableHead))) return false;
    const ColorTableHead *head = reinterpret_cast<const ColorTableHead *>(*h);
    const int32 columns = int32(head->columns), count = int32(head->count);
    return columns > 0 && columns <= 255 && count > 0 && count <= 4096 && int64(count) * 4 + 8 <= size;
}

// Black and white is decided first, from the depth or the configuration. At depth 4 the larger
// table is not used even with gMoreColors set, and kColorMenuPaletteOnly selects the system table
// there.
int32 TableFor(int32 depth, uint32 flags) {
    if (depth == 1 || gCfgUseBWColors) return kTableBW;
    if (depth != 4 && gMoreColors) {
        // PrepareColorMenu reduces the depth to 1, 4 or 8, so another value here means that step
        // was bypassed. The larger table is still used.
        if (depth != 8) {
            DBPrintf("Depth %ld", long(depth));
            DBAssert(kDBSource, __LINE__, "ColorTableForDepth: unsupported depth");
        }
        return kTable228;
    }
    return (flags & kColorMenuPaletteOnly) && depth == 4 ? kTableSystem16 : kTable141;
}
int32 CurTable() { return TableFor(gColorMenuDepth, St().flags); }

// ---- Recent colours ----

int32 RecentCount() { return St().recentNewest + 1; }
DColor Recent(int32 i) { return reinterpret_cast<const int32 *>(*St().recent.get())[i]; }

// The free cells after a table in its grid.
int32 FreeCells(int32 t) { return Columns(t) * Rows(t) - Count(t); }

// Needs the tables loaded, since the capacity is the largest number of free cells a grid can
// offer. The table of 228 counts only when gMoreColors lets it be shown.
void SetUpRecent() {
    int32 cap = FreeCells(kTable141);
    if (gMoreColors && FreeCells(kTable228) > cap) cap = FreeCells(kTable228);
    UHandle h = cap > 0 ? AZNewHClr(cap * 4) : nullptr;
    St().recent = h;
    // Without free cells or memory the capacity is 0, and RememberRecentColor then does nothing.
    St().recentCap = int16(h ? cap : 0);
    St().recentNewest = -1;
}

// The first recent colour shown in the current grid: the newest ones that
// fit its free cells.
int32 RecentFirst() { return std::max(0, RecentCount() - FreeCells(CurTable())); }

// The number of recent colours shown after the table.
int32 ShownRecent() { return std::max(0, std::min(FreeCells(CurTable()), RecentCount() - RecentFirst())); }

// The last colour item.
int32 LastColorItem() { return Count(CurTable()) + ShownRecent(); }

// Items count from 1: the table's colours first, then the shown recent ones.
bool IsCell(int32 item) { return item >= 1 && item <= LastColorItem(); }
// These items stand for no colour of their own, so selecting one brings the initial colours back.
bool NoCell(int32 item) { return item == kColorItemNone || item == kColorItemNoCell || item == kColorItemMore; }
bool ClearUnselectable() { return (St().flags & (kColorMenuPaletteOnly | kColorMenuNoClear)) != 0; }

// The colour of a cell as stored (before any snapping).
DColor RawColorOfItem(int32 item) {
    // The item must satisfy IsCell. With 20 table colours and the first shown recent at index 2,
    // item 21 reads Recent(2 + 21 - 20 - 1), which is index 2.
    const int32 t = CurTable();
    if (item <= Count(t)) return TableColor(t, item - 1);
    return Recent(RecentFirst() + item - Count(t) - 1);
}

bool Selectable(int32 item) {
    // The range test comes first because RawColorOfItem does not check its item.
    if (!IsCell(item)) return false;
    return !(ClearUnselectable() && RawColorOfItem(item) == kDColorNone);
}

// ---- Texts ----

void MenuString(int32 index, PStr out) { AppIndString(kColorMenuStrings, index, kBuiltInStrings[index], out); }

// A label without its marker, and the 1-based place of its mnemonic (0 none).
int32 LabelText(int32 index, PStr out) {
    // A Pascal string holds at most 255 characters after its length byte, so 256 bytes are enough.
    uint8 raw[256];
    MenuString(index, raw);
    return MWhereIsUnderline(raw, out, 1);
}

int32 TextWidth(ConstPStr s, FontId font) {
    int16 size[2] = {0, 0};
    TTextSize(reinterpret_cast<const char *>(s + 1), s[0], font, size);
    return size[1];
}

// ---- Geometry ----

MenuRec *Rec(MenuHandle menu) { return *menu; }
int32 LineHeight(MenuHandle menu) { return std::max(1, Rec(menu)->lineHeight); }
int32 Swatch(MenuHandle menu) { return LineHeight(menu) + 5; }
// The strip disappears only when both the labels and "More..." are turned off.
bool NoStrip(uint32 flags) { return (flags & (kColorMenuNoLabels | kColorMenuNoMore)) == (kColorMenuNoLabels | kColorMenuNoMore); }

int32 StripHeight(MenuHandle menu, uint32 flags) {
    // One pixel remains for the line that closes the grid at the bottom.
    if (NoStrip(flags)) return 1;
    // The key hints take a second row: a line height of 12 gives 36 pixels with them and 23
    // without.
    if (flags & kColorMenuKeys) return 2 * LineHeight(menu) + 12;
    return LineHeight(menu) + 11;
}

// The labels of the strip (string indexes), left to right.
int32 Labels(uint32 flags, int32 out[2]) {
    // Turning the labels off outranks asking for a single one.
    if (flags & kColorMenuNoLabels) return 0;
    if (flags & kColorMenuOneLabel) {
        out[0] = kStrColor;
        return 1;
    }
    if (!(flags & 0x700)) return 0;
    out[0] = kStrFore;
    out[1] = kStrBack;
    return 2;
}

// Must agree with the steps DrawLabels takes: text, 3 pixels, swatch, 3 pixels. A change to one
// without the other shifts the strip's layout.
int32 ItemWidth(MenuHandle menu, int32 index) {
    uint8 s[256];
    LabelText(index, s);
    if (index == kStrMore) return TextWidth(s, Rec(menu)->font) + 8;
    return TextWidth(s, Rec(menu)->font) + Swatch(menu) + 6;
}

// The widths of the strip's items and their number.
int32 ColorMenuLabelWidth(MenuHandle menu, uint32 flags, int32 *items) {
    int32 width = 0, n = 0;
    if (!(flags & kColorMenuNoMore)) {
        width += ItemWidth(menu, kStrMore);
        ++n;
    }
    int32 labels[2];
    const int32 k = Labels(flags, labels);
    for (int32 i = 0; i < k; ++i) width += ItemWidth(menu, labels[i]);
    // items may be null when only the width is wanted.
    if (items) *items = n + k;
    return width;
}

int32 MenuWidth(MenuHandle menu) { return Rec(menu)->rect.right - Rec(menu)->rect.left; }
int32 ColumnPitch(MenuHandle menu) {
    const int32 c = Columns(CurTable());
    // Columns widen when the strip made the menu wider than the grid needs: a width of 161 over 10
    // columns gives a pitch of 16. Rows keep kPitch.
    return std::max(kPitch, MenuWidth(menu) / c);
}
int32 GridBottom(MenuHandle menu) { return Rec(menu)->rect.top + Rows(CurTable()) * kPitch; }

// The cell of a grid position (0-based), 1 pixel in from its pitch.
Rect CellRect(MenuHandle menu, int32 k) {
    // With 10 columns and a pitch of 16, position 23 is row 2, column 3. From a menu at (0, 0) its
    // rectangle is top 19, left 49, bottom 27, right 64. The line left free between cells is where
    // FrameItem draws.
    const int32 c = Columns(CurTable()), pitch = ColumnPitch(menu);
    const int32 top = Rec(menu)->rect.top + (k / c) * kPitch + 1;
    const int32 left = Rec(menu)->rect.left + (k % c) * pitch + 1;
    return Rect{Pin16(top), Pin16(left), Pin16(top + kPitch - 1), Pin16(left + pitch - 1)};
}

// The strip's items: the spacing between them.
int32 StripSpacing(MenuHandle menu) {
    int32 n = 0;
    const int32 widths = ColorMenuLabelWidth(menu, St().flags, &n);
    // Divides the spare width evenly: 161 pixels with items of 123 in total leave 38, so 3 items
    // get 12 each.
    return n ? std::max(0, (MenuWidth(menu) - widths) / n) : 0;
}

// Placed from the right edge, half a spacing in. Drawing and hit testing both use this rectangle,
// so the button reacts where it is seen.
Rect MoreButtonRect(MenuHandle menu) {
    const int32 spacing = StripSpacing(menu);
    const int32 right = Rec(menu)->rect.right - spacing / 2;
    const int32 top = GridBottom(menu);
    const int32 h = LineHeight(menu) + 10;
    return Rect{Pin16(top + 3), Pin16(right - ItemWidth(menu, kStrMore)), Pin16(top + h - 3), Pin16(right)};
}

// Works from the table and flags alone, so both must be set first. The rectangle starts at (0, 0).
void CalcSize(MenuHandle menu) {
    const uint32 flags = St().flags;
    const int32 t = CurTable();
    const int32 c = Columns(t), r = Rows(t);
    int32 width = c * kPitch + 1;
    if (!NoStrip(flags)) {
        int32 n = 0;
        // Allows at least 10 pixels of spacing for each item of the strip.
        const int32 needed = ColorMenuLabelWidth(menu, flags, &n) + 10 * n;
        // The width is a whole number of columns plus the closing line. With 10 columns and 153
        // pixels needed it is 10 * (156 / 10 + 1) + 1 = 161.
        if (c * kPitch < needed) width = c * ((needed + 3) / c + 1) + 1;
    }
    Rec(menu)->rect = Rect{0, 0, Pin16(StripHeight(menu, flags) + r * kPitch), Pin16(width)};
}

// ---- Drawing ----

// Draws with the menu's window as the port while it is on the screen.
template <typename F>
void InMenuWindow(MenuHandle menu, F draw) {
    const WindHandle window = Rec(menu)->window;
    // A selection can change while the menu is not on the screen; the state is updated then and
    // nothing is drawn.
    if (!window || !WIsVisible(window)) return;
    WPortSave save;
    WSetup(window, &save);
    draw();
    WRestore(&save);
}

void Pen(DColor c, DColor hint) { DSelectNormPen(c, hint); }
void PenBack() { Pen(St().menuBack, St().menuBackHint); }
void PenFore() { Pen(St().menuFore, St().menuForeHint); }

// The grid of table colours on the menu background.
void DrawGridCells(MenuHandle menu) {
    const int32 t = CurTable();
    Rect all = Rec(menu)->rect;
    // The extra pixel takes in the closing line below the last row.
    all.bottom = Pin16(GridBottom(menu) + 1);
    PenBack();
    DPaintRect(&all);
    for (int32 i = 0; i < Count(t); ++i) {
        const DColor c = TableColor(t, i);
        // Left as background here and drawn by DrawOverGrid. Its look depends on the flags, which
        // are not part of the cached picture's key.
        if (c == kDColorNone) continue;
        const Rect cell = CellRect(menu, i);
        DSelectNormPen(c, c == 0 ? gBlackHint : gWhiteHint);
        DPaintRect(&cell);
    }
}

void ReleaseGrid() {
    if (St().grid) IRelease(St().grid);
    St().grid = 0;
    // Resetting the key with the picture keeps the two in step.
    gGridTable = gGridWidth = gGridDepth = -1;
}

// The grid from its cached picture, built again when the table, the width
// or the drawable's depth changed; drawn directly when no picture can be had.
void DrawGrid(MenuHandle menu) {
    const int32 t = CurTable(), width = MenuWidth(menu), depth = DGetDepth();
    // The menu's background is not in the key because it is set only in NewColorMenu, which starts
    // without a picture.
    if (St().grid && (gGridTable != t || gGridWidth != width || gGridDepth != depth)) ReleaseGrid();
    Rect r = Rec(menu)->rect;
    r.bottom = Pin16(GridBottom(menu) + 1);
    if (!St().grid) {
        ImageID image = 0;
        const MgErr err = ICreatePixmap(gCurWind, &r, 0, &image);
        if (err || !image) {
            DBPrintf("Error in creating %ld", long(err));
            // Nothing is cached in this case, so the next draw tries for a picture again.
            DrawGridCells(menu);
            return;
        }
        IPortSave save{};
        IOpen(image, &save);
        DrawGridCells(menu);
        IClose(image, &save);
        // The picture and its key are recorded only after the drawing into it is closed.
        St().grid = image;
        gGridTable = t;
        gGridWidth = width;
        gGridDepth = depth;
    }
    const DColorBlock colours{0x000000, 0xFFFFFF, gBlackHint, gWhiteHint};
    IDraw(St().grid, &r, &r, &colours);
}

// Transparent cells, then the recent colours and the free cells' frames.
void DrawOverGrid(MenuHandle menu) {
    // Drawn on the screen at each draw and kept out of the cached picture, because the recent
    // colours and the flags can change while the picture stays valid.
    const int32 t = CurTable();
    const int32 allowed = ClearUnselectable() ? 0 : 1;
    for (int32 i = 0; i < Count(t); ++i) {
        if (TableColor(t, i) != kDColorNone) continue;
        const Rect cell = CellRect(menu, i);
        DrawClear(&cell, allowed);
    }
    const int32 shown = ShownRecent();
    for (int32 k = Count(t); k < Columns(t) * Rows(t); ++k) {
        const Rect cell = CellRect(menu, k);
        // k is a grid position from 0 and items count from 1, hence the k + 1 below.
        if (k - Count(t) < shown) {
            const DColor c = RawColorOfItem(k + 1);
            if (c == kDColorNone) {
                DrawClear(&cell, allowed);
            } else {
                DSelectNormPen(c, c == 0 ? gBlackHint : gWhiteHint);
                DPaintRect(&cell);
            }
        } else {
            DSelectNormPen(0x000000, gBlackHint);
            // A free cell with no colour yet shows as an empty frame.
            DFrameRect(&cell);
        }
    }
}

// A label without its marker, its mnemonic underlined.
void DrawMenuLabel(MenuHandle menu, int32 index, int32 h, int32 top, DColor colour) {
    uint8 s[256];
    const int32 mnemonic = LabelText(index, s);
    const FontId font = Rec(menu)->font;
    const int32 width = TextWidth(s, font);
    const Rect box{Pin16(top), Pin16(h), Pin16(top + LineHeight(menu)), Pin16(h + width + 1)};
    const DColorBlock colours{colour, kDColorNone, gBlackHint, kDColorNone};
    TBox(&box, 0, reinterpret_cast<const char *>(s + 1), s[0], font, &colours);
    // A label without a mnemonic, or with a place outside the text, gets no underline.
    if (mnemonic < 1 || mnemonic > s[0]) return;
    uint8 before[256];
    // The text before the mnemonic is measured to find where the letter starts. A letter 7 wide
    // starting at 30 is underlined from 30 to 36.
    before[0] = uint8(mnemonic - 1);
    std::memcpy(before + 1, s + 1, before[0]);
    const uint8 ch[2] = {1, s[mnemonic]};
    const int32 x = h + TextWidth(before, font);
    DSelectNormPen(colour, gBlackHint);
    DMoveTo(x, top + LineHeight(menu) - 1);
    DLineTo(x + std::max(1, TextWidth(ch, font)) - 1, top + LineHeight(menu) - 1);
}

void DrawLabels(MenuHandle menu) {
    const uint32 flags = St().flags;
    if (NoStrip(flags)) return;
    Rect strip = Rec(menu)->rect;
    // Starts below the grid's closing line so that painting the strip leaves that line alone.
    strip.top = Pin16(GridBottom(menu) + 1);
    PenBack();
    DPaintRect(&strip);
    const DColor text = (flags & kColorMenuKeys) ? kLabelKeysColour : St().menuFore;
    const int32 spacing = StripSpacing(menu);
    const int32 top = GridBottom(menu) + 3;
    // Half a spacing goes before the first item and a whole one between items, which matches the
    // place of "More...".
    int32 h = Rec(menu)->rect.left + spacing / 2;
    if (!(flags & kColorMenuNoLabels)) {
        int32 labels[2];
        const int32 k = Labels(flags, labels);
        for (int32 i = 0; i < k; ++i) {
            const int32 left = h;
            uint8 s[256];
            LabelText(labels[i], s);
            DrawMenuLabel(menu, labels[i], h, top + 2, text);
            h += TextWidth(s, Rec(menu)->font) + 3;
            // The single label shows the foreground colour.
            const DColor colour = labels[i] == kStrBack ? St().curBack : St().curFore;
            const Rect swatch{Pin16(top), Pin16(h), Pin16(top + Swatch(menu)), Pin16(h + Swatch(menu))};
            // A transparent colour has nothing to fill with, so the swatch is white with the
            // transparent mark on it.
            if (colour == kDColorNone) {
                DSelectNormPen(0xFFFFFF, gWhiteHint);
                DPaintRect(&swatch);
                DrawClear(&swatch, 1);
            } else {
                DSelectNormPen(colour, colour == 0 ? gBlackHint : gWhiteHint);
                DPaintRect(&swatch);
            }
            DSelectNormPen(0x000000, gBlackHint);
            DFrameRect(&swatch);
            h += Swatch(menu) + 3;
            const bool chosen = labels[i] == kStrColor || (labels[i] == kStrFore && (flags & kColorMenuFore)) ||
                                (labels[i] == kStrBack && (flags & kColorMenuBack));
            // The colour that is not being chosen is greyed, label and swatch together. This must
            // follow their drawing because it goes over them.
            if (!chosen) {
                const Rect grey{Pin16(top), Pin16(left), Pin16(top + Swatch(menu)), Pin16(h)};
                DGrayOutRect(&grey, St().menuBack);
            }
            h += spacing;
        }
        if (flags & kColorMenuKeys) {
            // The hints for the keys go on the second row that StripHeight allowed for.
            const int32 second = top + Swatch(menu) + 1;
            int32 x = Rec(menu)->rect.left + spacing / 2;
            for (int32 index : {kStrAll, kStrToggle}) {
                uint8 s[256];
                LabelText(index, s);
                DrawMenuLabel(menu, index, x, second, text);
                x += TextWidth(s, Rec(menu)->font) + spacing;
            }
        }
    }
    if (!(flags & kColorMenuNoMore)) {
        const Rect more = MoreButtonRect(menu);
        PenFore();
        DFrameRect(&more);
        uint8 s[256];
        LabelText(kStrMore, s);
        const DColorBlock colours{St().menuFore, kDColorNone, gBlackHint, kDColorNone};
        Rect box = more;
        box.top = Pin16(more.top + (more.bottom - more.top - LineHeight(menu)) / 2);
        box.bottom = Pin16(box.top + LineHeight(menu));
        TBox(&box, kTextJustCenter, reinterpret_cast<const char *>(s + 1), s[0], Rec(menu)->font, &colours);
        // The selected button gets a second frame inside the first, since FrameItem draws only
        // around cells.
        if (St().item == kColorItemMore) {
            Rect in = more;
            in.top++, in.left++, in.bottom--, in.right--;
            DFrameRect(&in);
        }
    }
}

// The frame around a cell, over the gaps beside it.
void FrameItem(MenuHandle menu, int32 item, bool on) {
    if (!IsCell(item)) return;
    // Grows the cell by one pixel on each side, so the frame lies in the gaps and covers none of
    // the colour. Painting the same frame in the background colour removes it.
    Rect r = CellRect(menu, item - 1);
    r.top--, r.left--, r.bottom++, r.right++;
    if (on)
        PenFore();
    else
        PenBack();
    DFrameRect(&r);
}

void DrawColorPalette(MenuHandle menu) {
    if (!Head(CurTable())) {
        DBPrintf("Palette doesn't exist");
        return;
    }
    // The drawing below reads the menu's rectangle, so the size must be up to date first.
    MEnsureSize(menu);
    DrawGrid(menu);
    DrawOverGrid(menu);
    DrawLabels(menu);
    // Drawn last because painting the grid covers the gaps the frame lies in.
    FrameItem(menu, St().item, true);
}

void HiliteColorItem(MenuHandle menu, int32 old, int32 item) {
    InMenuWindow(menu, [&] {
        // The old frame goes first. Neighbouring cells share the line between them, so removing it
        // second would cut a side off the new frame.
        FrameItem(menu, old, false);
        FrameItem(menu, item, true);
        // The swatches show the current colours, which changed with the selection.
        DrawLabels(menu);
    });
}

// ---- Selection ----

void LiveCallback() {
    ColorMenuState &s = St();
    // kColorMenuFirstLive marks only the first call of a use; kColorMenuApplied stays set and
    // records that one was made.
    if (!(s.flags & kColorMenuApplied)) s.flags |= kColorMenuFirstLive;
    s.flags |= kColorMenuApplied;
    const ColorMenuProc callback = s.callback;
    void *refcon = s.refcon;
    // The arguments are copied before the call, so they do not depend on what the callback does to
    // the state.
    const DColor fore = s.curFore, back = s.curBack;
    const uint32 flags = s.flags;
    if (callback) callback(fore, back, flags, refcon);
    // The state is fetched again here because the callback has run in between.
    St().flags &= ~kColorMenuFirstLive;
}

// Sets the current colours, moves the frame and tells the callback. force repeats this for the
// same item, which ColorMenuKey needs after it switched the colours being chosen.
void SelectColorItem(MenuHandle menu, int32 item, bool force) {
    const int32 old = St().item;
    if (item == old && !force) return;
    ColorMenuState &s = St();
    if (NoCell(item)) {
        // Outside the cells the preview goes back to the initial colours. Only the colours the
        // flags choose are touched.
        if (s.flags & kColorMenuFore) s.curFore = s.initFore;
        if (s.flags & kColorMenuBack) s.curBack = s.initBack;
    } else {
        const DColor c = ColorOfItem(item);
        if (s.flags & kColorMenuFore) s.curFore = c;
        if (s.flags & kColorMenuBack) s.curBack = c;
    }
    s.item = int16(item);
    HiliteColorItem(menu, old, item);
    // Moving from one non-cell to another, such as from "More..." to the strip, leaves the initial
    // colours in place, so the callback is not bothered.
    const bool quiet = item == old || (NoCell(old) && NoCell(item));
    if (!quiet || force) LiveCallback();
}

int32 HitColorPalette(MenuHandle menu, Point pt) {
    const Rect r = Rec(menu)->rect;
    // The right and bottom edges are outside the rectangle.
    if (pt.v < r.top || pt.v >= r.bottom || pt.h < r.left || pt.h >= r.right) return kColorItemNone;
    const int32 t = CurTable();
    const int32 c = Columns(t), rows = Rows(t);
    if (pt.v < GridBottom(menu)) {
        const int32 row = std::min((pt.v - r.top) / kPitch, rows - 1);
        // The division can run past the last column because the width carries an extra pixel: at
        // 160 with a pitch of 16 it gives 10, which is held to 9 for 10 columns.
        const int32 col = std::min((pt.h - r.left) / ColumnPitch(menu), c - 1);
        const int32 item = row * c + col + 1;
        // The item may be an empty cell after the recent colours or a transparent one that is not
        // allowed. Selectable rejects both.
        return Selectable(item) ? item : kColorItemNoCell;
    }
    if (!(St().flags & kColorMenuNoMore)) {
        const Rect more = MoreButtonRect(menu);
        if (DPtInRect(&pt, &more)) return kColorItemMore;
    }
    return kColorItemNoCell;
}

// The first selectable cell from item stepping by step (within 1..last).
int32 SkipUnselectable(int32 item, int32 step) {
    // Returns 0 when it leaves the range without a hit; its callers then fall back to the end they
    // started from.
    const int32 last = LastColorItem();
    for (int32 n = 0; n <= last && item >= 1 && item <= last; ++n, item += step)
        if (Selectable(item)) return item;
    return 0;
}

int32 FirstSelectable() {
    const int32 n = SkipUnselectable(1, 1);
    return n ? n : 1;
}

// The last item, or the nearest selectable one below it.
int32 LastSelectable() {
    const int32 n = SkipUnselectable(LastColorItem(), -1);
    return n ? n : LastColorItem();
}

// Message 21: the arrows, Enter and Escape.
void MoveColorSelection(MenuMsg *msg, MenuHandle menu) {
    const int16 vkey = WEventPointV(msg->w[7]);
    const bool escape = vkey == vkAscii && msg->w[6] == 27;
    const int32 cur = St().item;
    // With nothing selected, the first key of whatever kind only selects the first cell, Enter and
    // Escape included. This test must therefore stay ahead of the others.
    if (cur == kColorItemNone) {
        const int32 first = FirstSelectable();
        SelectColorItem(menu, first, false);
        msg->w[3] = first;
        return;
    }
    if (escape) {
        // Selecting no item restores the initial colours and, when a cell was selected, reports
        // them to the callback before the menu is cancelled.
        SelectColorItem(menu, kColorItemNone, false);
        msg->w[3] = kMenuTrackCancel;
        return;
    }
    if (vkey == vkEnter) {
        // Enter reports the menu and item as the choice. In the space between items it does
        // nothing.
        if (IsCell(cur) || cur == kColorItemMore) {
            msg->w[2] = Rec(menu)->menuID;
            msg->w[3] = cur;
        }
        return;
    }
    if (vkey != vkUp && vkey != vkDown && vkey != vkLeft && vkey != vkRight) return;
    const int32 c = Columns(CurTable()), last = LastColorItem();
    const bool more = !(St().flags & kColorMenuNoMore);
    const bool skip = ClearUnselectable();
    int32 next = cur;
    if (cur == kColorItemMore || cur == kColorItemNoCell) {
        // From "More..." or empty space each arrow leads back to the end of the cells.
        next = LastSelectable();
    } else {
        // Items count from 1, so with 10 columns item 24 is in the row that starts at ((24 - 1) /
        // 10) * 10 + 1 = 21.
        const int32 rowStart = ((cur - 1) / c) * c + 1;
        auto step = [&](int32 from) -> int32 {
            switch (vkey) {
                case vkUp: return from - c;
                case vkDown: return from + c;
                // Left wraps within the row. In a short last row the row's end lies past the last
                // item, so the smaller of the two is taken.
                case vkLeft: return from == rowStart ? std::min(rowStart + c - 1, last) : from - 1;
                default:
                    // Right from the very last cell goes on to "More..." if it is shown; elsewhere
                    // the end of a row wraps to its start.
                    if (from == last) return more ? kColorItemMore : rowStart;
                    return from == rowStart + c - 1 ? rowStart : from + 1;
            }
        };
        next = step(cur);
        // Keeps going in the same direction over transparent cells that are not allowed. The count
        // n stops it when a wrapping row has nothing selectable.
        for (int32 n = 0; skip && n <= last && next >= 1 && next <= last && !Selectable(next); ++n) next = step(next);
        // Up from the first row stays where it was.
        if (next < 1) {
            next = cur;
        } else if (next > last && next != kColorItemMore) {
            next = more ? kColorItemMore : LastSelectable();
        }
        // The search may end on a cell that still cannot be selected; the selection then does not
        // move.
        if (next >= 1 && next <= last && !Selectable(next)) next = cur;
    }
    SelectColorItem(menu, next, false);
    msg->w[3] = next;
}

// Message 6: with kColorMenuKeys, a plain character switches what is chosen.
void ColorMenuKey(MenuMsg *msg, MenuHandle menu) {
    if (!(St().flags & kColorMenuKeys)) return;
    if (WEventPointV(msg->w[6]) != vkAscii) return;
    const int32 ch = int32(msg->w[5]) & 0xFF;
    // Escape is left to MoveColorSelection.
    if (ch == 27) return;
    auto mnemonic = [](int32 index) {
        uint8 s[256];
        const int32 at = LabelText(index, s);
        // A label without a mnemonic gives -1, which no character equals.
        return at >= 1 && at <= s[0] ? std::toupper(s[at]) : -1;
    };
    const int32 upper = std::toupper(ch);
    uint32 which = 0;
    if (upper == mnemonic(kStrFore))
        which = kColorMenuFore;
    else if (upper == mnemonic(kStrBack))
        which = kColorMenuBack;
    else if (upper == mnemonic(kStrAll))
        which = kColorMenuFore | kColorMenuBack;
    else
        which = (St().flags & kColorMenuFore) && !(St().flags & kColorMenuBack) ? kColorMenuBack : kColorMenuFore;
    ColorMenuState &s = St();
    s.flags = (s.flags & ~(kColorMenuFore | kColorMenuBack)) | which;
    // The item stays the same, so force is needed to apply its colour to the newly chosen side and
    // redraw the labels.
    SelectColorItem(menu, s.item, true);
}

void TrackPointer(MenuMsg *msg, MenuHandle menu) {
    // Hit testing uses the menu's rectangle, so its size is settled first.
    MEnsureSize(menu);
    const Point pt{WEventPointV(msg->w[2]), WEventPointH(msg->w[2])};
    const int32 item = HitColorPalette(menu, pt);
    SelectColorItem(menu, item, false);
    msg->w[4] = item;
    // Only a cell or "More..." is chosen by releasing the button on it.
    msg->w[7] = item != kColorItemNoCell ? 1 : 0;
}

// ---- "More..." ----

// The Colors dialog and its items.
constexpr int32 kColorsDialog = 1200;
enum : int32 {
    kColorsOK = 1,
    kColorsCancel = 2,
    kColorsRed = 3,
    kColorsGreen = 4,
    kColorsBlue = 5,
    kColorsBox = 6,
    kColorsTitle = 7,
};

// Shows a colour's red, green and blue parts in the three numerics.
void ShowColorParts(ObjHeap dlg, DColor colour) {
    CtlSetNumItem(dlg, kColorsRed, (colour >> 16) & 0xFF);
    CtlSetNumItem(dlg, kColorsGreen, (colour >> 8) & 0xFF);
    CtlSetNumItem(dlg, kColorsBlue, colour & 0xFF);
}

// The length of the text a numeric item shows.
int32 ShownTextLength(ObjHeap dlg, int32 item) {
    // A missing display, part or text gives 0, so the caller then asks for an empty selection.
    const int32 ddo = gCtlDialogServices.itemDisplay(dlg, item);
    const int32 part = ddo ? FindPart(dlg, ddo, kPartNumText, 0) : 0;
    const TH t = part ? ::LabelText(dlg, part) : nullptr;
    const LStrHandle text = t ? TGetText(t) : nullptr;
    return text && *text ? std::max<int32>((*text)->cnt, 0) : 0;
}

// The item callback; refcon addresses the colour being edited, which
// follows every change.
int32 ColorsDialogProc(WEvent *event, ObjHeap dlg, intptr_t refcon) {
    // refcon is the address of a local in MoreColorsDialog, which stays alive while the dialog
    // runs.
    DColor &colour = *reinterpret_cast<DColor *>(refcon);
    if (event->what == kDlgEventCancel) {
        gCtlDialogServices.quit(dlg, 0);
        return 1;
    }
    // Only a control whose value changed is handled; other events are passed on with 0.
    if (event->what != kDlgEventDoit || !(event->global & kDlgValueChanged)) return 0;
    switch (event->where) {
        case kColorsOK: gCtlDialogServices.quit(dlg, 1); return 1;
        case kColorsCancel: gCtlDialogServices.quit(dlg, 0); return 1;
        case kColorsRed:
        case kColorsGreen:
        case kColorsBlue:
            // The three parts are packed as 0xRRGGBB: red 255, green 128 and blue 0 make 0xFF8000.
            // Each part keeps its low byte, so 300 counts as 44.
            colour = DColor((CtlNumItem(dlg, kColorsRed) & 0xFF) << 16 | (CtlNumItem(dlg, kColorsGreen) & 0xFF) << 8 |
                            (CtlNumItem(dlg, kColorsBlue) & 0xFF));
            // The numerics and the colour box show one colour, so a change in either is copied to
            // the other.
            CtlSetNumItem(dlg, kColorsBox, colour);
            return 0;
        case kColorsBox:
            colour = DColor(CtlNumItem(dlg, kColorsBox) & 0xFFFFFF);
            ShowColorParts(dlg, colour);
            return 0;
        default: return 0;
    }
}

// Asks for a colour in the Colors dialog (or the platform's picker, which
// declines here); 1 with *colour when one was given.
int32 MoreColorsDialog(DColor *colour, ConstPStr title) {
    if (gUseNativeColorPicker) return ChooseRGBColor();
    // The dialog edits a copy, so cancelling leaves *colour as it was. The mask keeps the red,
    // green and blue parts, which is all the dialog can show.
    DColor edited = *colour & 0xFFFFFF;
    const ObjHeap dlg = gCtlDialogServices.load(kColorsDialog, ColorsDialogProc, reinterpret_cast<intptr_t>(&edited));
    if (!dlg) {
        DBAssert(kDBSource, __LINE__, "the Colors dialog cannot be loaded");
        return 0;
    }
    gCtlDialogServices.centre(dlg);
    // The box offers the palette of the screen the dialog is drawn on.
    if (const int32 box = gCtlDialogServices.itemDisplay(dlg, kColorsBox))
        ObjField<be32>(dlg, box, kColorBoxDepthAt) = WGetDepth(nullptr);
    CtlSetStringItem(dlg, kColorsTitle, title + 1, title[0]);
    ShowColorParts(dlg, edited);
    CtlSetNumItem(dlg, kColorsBox, edited);
    // Selects the whole text of the red field, so that typing replaces it.
    gCtlDialogServices.setKbdFocus(dlg, kColorsRed, 0, ShownTextLength(dlg, kColorsRed));
    const int32 accepted = gCtlDialogServices.run(dlg);
    // Unloaded whether the dialog was accepted or cancelled; the result is already in edited.
    gCtlDialogServices.unload(dlg);
    if (accepted) *colour = edited;
    return accepted ? 1 : 0;
}

}  // namespace

MenuHandle gColorMenu = nullptr;
int32 gUseNativeColorPicker = 0;

DColor ColorOfItem(int32 item) {
    // Without a menu, or for an item that is no cell, the answer is 0, which is also black.
    // Callers that care test the item first.
    if (!gState || !IsCell(item)) return 0;
    DColor c = RawColorOfItem(item);
    // A palette-only menu gives the colour the palette can show at this depth. Transparent is no
    // palette colour and passes unchanged.
    if ((St().flags & kColorMenuPaletteOnly) && c != kDColorNone) {
        DColor snapped = c;
        DColorToIndex(c, gColorMenuDepth, &snapped);
        c = snapped;
    }
    return c;
}

// Keeps the list free of duplicates with the newest last. With room for 4, adding B to A B C D
// gives A C D B, and adding E then gives C D B E.
void RememberRecentColor(DColor colour) {
    if (!gState || St().recentCap <= 0) return;
    int32 *list = reinterpret_cast<int32 *>(*St().recent.get());
    int32 n = RecentCount();
    for (int32 i = 0; i < n; ++i) {
        if (list[i] != colour) continue;
        std::memmove(list + i, list + i + 1, size_t(n - i - 1) * 4);
        --n;
        break;
    }
    // A duplicate that was removed has already made room, so the oldest colour is dropped only
    // when the list is still full.
    if (n == St().recentCap) {
        std::memmove(list, list + 1, size_t(n - 1) * 4);
        --n;
    }
    list[n++] = colour;
    St().recentNewest = int16(n - 1);
}

// On failure *menu is null and what was built so far has been disposed of. Null colours mean black
// on white with the default hints.
MgErr NewColorMenu(int32 id, int32, const DColor colours[4], uint32 flags, MenuHandle *menu) {
    if (menu) *menu = nullptr;
    if (gState) DisposeColorMenu();
    UHandle state = AZNewHClr(int32(sizeof(ColorMenuState)));
    if (!state) return mgErrMemFull;
    // Set before the tables load so that DisposeColorMenu can clear up a half-built state. The
    // block starts zeroed, so slots not yet filled read as empty.
    gState = state;
    const RsrcFileRefnum file = RsrcFileRefnum(gEngineHooks.appResFile());
    for (int32 t = 0; t < kTableCount; ++t) {
        UHandle h = nullptr;
        if (RGetDetached(file, kColorListType, kTableIDs[t], &h) != mgNoErr || !h || !TableFits(h)) {
            // A table that was read but does not fit is not in the state yet, so it is freed here.
            if (h) AZDisposeHandle(h);
            DBPrintf("'CLR#' %ld missing or malformed", long(kTableIDs[t]));
            DisposeColorMenu();
            DBMgErr(kDBSource, __LINE__, mgErrRsrcNotFound, "NewColorMenu: no colour table");
            return mgErrRsrcNotFound;
        }
        // The tables stay in their stored (big-endian) form and are read
        // through big-endian fields.
        St().tables[t] = h;
    }
    // Must follow the loading of the tables, whose free cells give the capacity.
    SetUpRecent();
    ColorMenuState &s = St();
    s.menuFore = colours ? colours[0] : 0x000000;
    s.menuBack = colours ? colours[1] : 0xFFFFFF;
    s.menuForeHint = colours ? colours[2] : gMenuColorsFGHint;
    s.menuBackHint = colours ? colours[3] : gMenuColorsBGHint;
    s.flags = flags;
    MenuHandle m = nullptr;
    // The title is a Pascal string: "\6" is its length byte for the 6 letters.
    if (MCreateCustomMenu(&m, reinterpret_cast<ConstPStr>("\6Colors"), id, TrackColorPalette,
                          intptr_t(state)) != mgNoErr) {
        DisposeColorMenu();
        return mgErrMemFull;
    }
    (*m)->itemCount = kColorMenuItemCount;
    gColorMenu = m;
    // Lets the menu be found by its number; DisposeColorMenu takes the entry out again.
    SetMenuByID(id, m);
    if (menu) *menu = m;
    return mgNoErr;
}

// Can be called at every stage of construction, and again when nothing is left.
void DisposeColorMenu(void) {
    if (gColorMenu) {
        // The number is cleared only while it still names this menu, so a menu registered later
        // under the same number is kept.
        if (GetMenuByID((*gColorMenu)->menuID) == gColorMenu) SetMenuByID((*gColorMenu)->menuID, nullptr);
        MDispose(gColorMenu);
        gColorMenu = nullptr;
    }
    if (!gState) return;
    // Must come before the state is freed, because the picture's ID is kept in it.
    ReleaseGrid();
    for (HandleSlot &t : St().tables)
        if (UHandle h = t.get()) {
            t = nullptr;
            AZDisposeHandle(h);
        }
    if (UHandle h = St().recent.get()) AZDisposeHandle(h);
    AZDisposeHandle(gState);
    gState = nullptr;
}

// Starts a use: stores the callback, makes the given colours both initial and current, and drops
// the status flags of the use before. FinishColorMenu ends it.
int32 PrepareColorMenu(DColor fore, DColor back, uint32 flags, int32 depth, ColorMenuProc callback, void *refcon) {
    if (!gState) return 0;
    if (depth == 0) depth = WGetDepth(nullptr);
    // Other depths are brought to one the tables know: 24 becomes 8 and 2 becomes 1.
    if (depth != 1 && depth != 4 && depth != 8) depth = depth > 7 ? 8 : 1;
    gColorMenuDepth = depth;
    ColorMenuState &s = St();
    s.callback = callback;
    s.refcon = refcon;
    s.initFore = s.curFore = fore;
    s.initBack = s.curBack = back;
    s.flags = flags & ~(kColorMenuFinal | kColorMenuApplied | kColorMenuFirstLive | 1u);
    s.item = 0;
    // The size depends on the flags and on the table chosen by depth, and both may just have
    // changed.
    if (gColorMenu) MInvalSize(gColorMenu);
    return 0;
}

// The callback gets refcon's address, so *refcon must outlive the use. PopupColor passes a global
// for that reason.
int32 PopupColorPrepare(ObjHeap heap, PathSeg *path, ActionRec *block, ColorMenuRefcon *refcon) {
    refcon->heap = heap;
    // The colour actions go from the panel root down the whole path, also
    // when the caller holds only its own segment of it.
    refcon->path = PathStartOf(path);
    refcon->block = block;
    return PrepareColorMenu(block->color.fore, block->color.back, block->color.flags, block->color.depth, PopupColorApply,
                            refcon);
}

int32 PopupColor(ObjHeap heap, PathSeg *path, ActionRec *block) {
    if (!gColorMenu || !gState) return 0;
    PopupColorPrepare(heap, path, block, &gPopupRefcon);
    const WindHandle window = heap ? ListedPanelWindow(heap) : nullptr;
    // The block's point: where the object asks the menu to appear.
    const Point local = block->where;
    Point global = local;
    // Without a listed window the point is taken as already global.
    if (window) WLocalToGlobal(window, &global);
    Point at = global;
    // Unless the caller fixed the place, the menu goes 30 pixels above the point and centred on
    // it, or 30 below when the top would leave the screen. For a point at v 100, h 400 and a menu
    // 120 high and 161 wide, top is first -50 and becomes 130 on a screen starting at 0; left is
    // 320.
    if (!(St().flags & kColorMenuAtPoint)) {
        MCalcSize(gColorMenu);
        const Rect size = (*gColorMenu)->rect;
        const int32 width = size.right - size.left, height = size.bottom - size.top;
        Rect screen{};
        WGetScreenRect(global, &screen);
        int32 top = global.v - height - 30;
        if (top < screen.top) top = global.v + 30;
        const int32 left = global.h - width / 2;
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        at.v = Pin16(std::clamp<int32>(top, screen.top, std::max<int32>(screen.top, screen.bottom)));
        at.h = Pin16(std::clamp<int32>(left, screen.left, std::max<int32>(screen.left, screen.right)));
    }
    // Carries the shift back into the window's coordinates: global 100, local 40 and a place at
    // 130 give local 70.
    const Point where{Pin16(int32(at.v) - global.v + local.v), Pin16(int32(at.h) - global.h + local.h)};
    const Rect anchor{where.v, where.h, where.v, where.h};
    int32 menuID = 0, item = 0;
    gObjMenuHooks.trackPopUp(gColorMenu, &anchor, &menuID, &item, 0);
    return FinishColorMenu(menuID, item);
}

// Ends a use: settles the final colours, asks the dialog for them on "More...", remembers them and
// makes the last callback call, whose reply is returned.
int32 FinishColorMenu(int32 menuID, int32 item) {
    if (!gState) return 0;
    ColorMenuState &s = St();
    const ColorMenuProc callback = s.callback;
    void *refcon = s.refcon;
    // Taken out of the state before anything else runs, so the final call uses the local copies
    // and the next use starts without them.
    s.callback = nullptr;
    s.refcon = nullptr;
    const bool changed = ((s.flags & kColorMenuFore) && s.curFore != s.initFore) ||
                         ((s.flags & kColorMenuBack) && s.curBack != s.initBack);
    // The result counts only if it names this menu and either a real item was picked or a chosen
    // colour differs from its initial value.
    const bool counts = gColorMenu && menuID == (*gColorMenu)->menuID && ((item != kColorItemNone && item != kColorItemNoCell) || changed);
    uint32 flags = counts ? s.flags : 0;
    // Records whether the callback was already called during tracking; this decides the final
    // flags below.
    bool live = (s.flags & kColorMenuApplied) != 0;
    if (counts && item == kColorItemMore) {
        const uint32 which = s.flags & (kColorMenuFore | kColorMenuBack);
        // When both colours are chosen the dialog starts from the foreground, and its answer goes
        // to both.
        DColor colour = which & kColorMenuFore ? s.curFore : which & kColorMenuBack ? s.curBack : 0;
        const int32 title = which == (kColorMenuFore | kColorMenuBack) ? kStrBoth
                            : which == kColorMenuFore                  ? kStrFore
                            : which == kColorMenuBack                  ? kStrBack
                                                                       : kStrColor;
        uint8 text[256];
        LabelText(title, text);
        if (MoreColorsDialog(&colour, text)) {
            flags |= kColorMenuApplied;
            live = true;
            // Fetched again because the dialog has run since s was taken.
            if (which & kColorMenuFore) St().curFore = colour;
            if (which & kColorMenuBack) St().curBack = colour;
        } else {
            // A cancelled dialog chooses nothing, so the final call carries neither colour.
            flags &= ~(kColorMenuFore | kColorMenuBack);
        }
    }
    if (counts) {
        // With kColorMenuKeys both colours are remembered, since the user can switch between them
        // during one use.
        if (flags & (kColorMenuFore | kColorMenuKeys)) RememberRecentColor(St().curFore);
        if (flags & (kColorMenuBack | kColorMenuKeys)) RememberRecentColor(St().curBack);
    }
    // A final call marked kColorMenuFirstLive means that no colour was applied in this use;
    // PopupColorApply ignores such a call.
    flags |= kColorMenuFinal | (live ? kColorMenuApplied : kColorMenuFirstLive);
    const DColor fore = St().curFore, back = St().curBack;
    return callback ? callback(fore, back, flags, refcon) : 0;
}

int32 PopupColorApply(DColor fore, DColor back, uint32 flags, void *refcon) {
    // Final together with first-live means nothing was applied, so there is no action to send.
    if ((flags & kColorMenuFinal) && (flags & kColorMenuFirstLive)) return 0;
    const ColorMenuRefcon *r = static_cast<const ColorMenuRefcon *>(refcon);
    if (!r || !r->heap || !PanelWindowOf(r->heap)) {
        DBAssert(kDBSource, __LINE__, "PopupColorApply: the panel has no window");
        return 0;
    }
    ActionRec *block = r->block;
    // Only the chosen colours are replaced; the other keeps the value the object put in the block.
    if (flags & kColorMenuFore) block->color.fore = fore;
    if (flags & kColorMenuBack) block->color.back = back;
    block->color.flags = flags;
    // The window the window layer lists is the port; a panel whose window
    // it does not list draws through the port it has.
    const WindHandle listed = ListedPanelWindow(r->heap);
    WPortSave save;
    if (listed) WSetup(listed, &save);
    const int32 reply = SendPanelAction(r->heap, r->path, kActColor, block, 0);
    if (listed) WRestore(&save);
    RedrawPanel(r->heap);
    // The filter gets the reply of the action, so it can run only after the action was sent.
    gTextEntryServices.dlgPostDoitFilter(r->heap, r->path, reply, block, kActColor);
    return reply;
}

void DrawClear(const Rect *r, int32 allowed) {
    if (!r) return;
    const int32 top = r->top + 1, left = r->left + 1, bottom = r->bottom - 1, right = r->right - 1;
    // The mark is a square fitted inside the frame and centred across. For a cell of top 19, left
    // 49, bottom 27, right 64 the side is 6, and it runs from 53 to 58 across and 20 to 25 down.
    const int32 side = std::min(right - left, bottom - top);
    if (side <= 0) return;
    const int32 l = left + (right - left - side) / 2;
    const int32 rr = l + side - 1, b = top + side - 1;
    DSelectNormPen(0x000000, gBlackHint);
    // A T marks transparent as a colour that can be picked; a cross marks it as not available.
    if (allowed) {
        DMoveTo(l, top);
        DLineTo(rr, top);
        const int32 mid = l + (side - 1) / 2;
        DMoveTo(mid, top);
        DLineTo(mid, b);
    } else {
        DMoveTo(l, top);
        DLineTo(rr, b);
        DMoveTo(rr, top);
        DLineTo(l, b);
    }
}

int32 TrackColorPalette(MenuMsg *msg, MenuHandle menu) {
    if (!msg || !menu || !gState) return 0;
    // The tracking messages name the menu's window.
    const WindHandle own = (*menu)->window;
    // The window named by the message stands in for the menu's own while the message is handled,
    // because drawing goes through the menu record.
    if (msg->w[1]) (*menu)->window = WindHandle(msg->w[1]);
    switch (int32(msg->w[0])) {
        case kMenuMsgCalcSize: CalcSize(menu); break;
        case kMenuMsgDraw: DrawColorPalette(menu); break;
        case weCloseRequest:
            // The window system closes the menu's window: the grid's
            // picture goes with it.
            ReleaseGrid();
            CloseMenu(menu, nullptr);
            break;
        case kMenuMsgKey: MoveColorSelection(msg, menu); break;
        case kMenuMsgTrack: TrackPointer(msg, menu); break;
        case weKey: ColorMenuKey(msg, menu); break;
        default: break;
    }
    // The former window is put back only if the record still holds the message's one, so a change
    // made while handling it, as closing may make, is kept.
    if (msg->w[1] && (*menu)->window == WindHandle(msg->w[1])) (*menu)->window = own;
    return 0;
}

// Returns 0 and leaves *info alone when there is no menu; otherwise it copies the state and
// derives the table's figures from the current depth and flags.
int32 GetColorMenuInfo(ColorMenuInfo *info) {
    if (!gState || !info) return 0;
    *info = ColorMenuInfo{};
    const ColorMenuState &s = St();
    info->flags = s.flags;
    info->initFore = s.initFore;
    info->initBack = s.initBack;
    info->curFore = s.curFore;
    info->curBack = s.curBack;
    info->item = s.item;
    info->depth = gColorMenuDepth;
    const int32 t = CurTable();
    info->tableID = kTableIDs[t];
    info->columns = Columns(t);
    info->count = Count(t);
    info->recentCapacity = s.recentCap;
    info->recentCount = RecentCount();
    info->recentFirstShown = RecentFirst();
    // At most 64 recent colours are copied, while recentCount gives the full number.
    for (int32 i = 0; i < info->recentCount && i < 64; ++i) info->recent[i] = Recent(i);
    return 1;
}

namespace {

// kind is passed on as DrawClear's allowed: 0 draws the cross, another value the T.
void DrawClearHook(const Rect *r, int32 kind) { DrawClear(r, kind); }
int32 PopupColorHook(ObjHeap heap, PathSeg *path, ActionRec *rec) { return PopupColor(heap, path, rec); }

}  // namespace

void CtlInstallColorMenuServices(void) {
    CtlDrawHooks draw{};
    draw.drawClear = DrawClearHook;
    CtlDrawSetHooks(draw);
    TransactServices transact{};
    transact.popupColor = PopupColorHook;
    TransactSetHooks(transact);
}
