// The table's drawing: grid, cells, headers and selection marks of the
// content area, its parts with the scroll bars and index displays, its Draw
// and DisplayVal methods and one cell's redraw.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "controls/ctldraw.h"
#include "controls/drawglobals.h"
#include "controls/paneldraw.h"
#include "controls/rangecheck.h"
#include "controls/table.h"
#include "controls/table_internal.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "objects/blink.h"
#include "objects/dataptr.h"
#include "objects/dispatch.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/transact.h"
#include "windows/fontmgr.h"
#include "windows/scrollbar.h"
#include "windows/windupdate.h"

namespace {

constexpr uint32 kWhiteHint = 0xFFFFFF;
// TBox's mode bits for a cell's text besides its justification.
constexpr int32 kCellTextMode = 0x408, kJustifyMask = 0x30;
// The most shown cells whose texts a draw gathers before it draws.
constexpr size_t kPageCells = 1024;

DColor GridColor(ObjHeap heap, int32 table, int32 content) {
    const DColor grid = DColor(uint32(ObjAt<CosmeticRec>(heap, content)->fore));
    return grid == kDColorNone ? TableFillColor(heap, table) : grid;
}

// The visible row and column counts, and the grid lines when draw is set.
void GridLines(ObjHeap heap, int32 table, int32 content, const Rect &a, TablePrivate *pd, bool draw) {
    const bool colHeaders = TableColumnHeaders(heap, table), rowHeaders = TableRowHeaders(heap, table);
    const int32 hh = TableRowHeight(heap, table, -1), hw = TableColumnWidth(heap, table, -1);
    const int32 width = a.right - a.left - 1, height = a.bottom - a.top - 1;
    auto Line = [draw](int32 h0, int32 v0, int32 h1, int32 v1) {
        if (!draw) return;
        DMoveTo(h0, v0);
        DLineTo(h1, v1);
    };
    if (draw) DSelectNormPen(GridColor(heap, table, content), gBlackHint);
    // Horizontal lines: below the header row (a double line) or the top row,
    // then below each row that starts inside the area.
    int32 y = a.top + (colHeaders ? hh : TableRowHeight(heap, table, pd->topRow));
    int32 rows = colHeaders ? 0 : 1;
    // The row below each line; past the last index there is none.
    int64 next = colHeaders ? pd->topRow : int64(pd->topRow) + 1;
    if (colHeaders) {
        const int32 skip = rowHeaders ? hw + 2 : 0;
        Line(a.left + skip, y, a.left + width, y);
        y += 2;
    }
    while (y < a.bottom) {
        Line(a.left, y, a.left + width, y);
        if (next > INT32_MAX) break;
        if (y + 2 < a.bottom) rows++;
        y += TableRowHeight(heap, table, int32(next)) + 1;
        next++;
    }
    // Vertical lines likewise; with both headers the header column's first
    // line starts at the header row's second line.
    int32 x = a.left + (rowHeaders ? hw : TableColumnWidth(heap, table, pd->leftColumn));
    int32 columns = rowHeaders ? 0 : 1;
    next = rowHeaders ? pd->leftColumn : int64(pd->leftColumn) + 1;
    if (rowHeaders) {
        const int32 skip = colHeaders ? hh + 2 : 0;
        Line(x, a.top + skip, x, a.top + height);
        x += 2;
    }
    while (x < a.right) {
        Line(x, a.top, x, a.top + height);
        if (next > INT32_MAX) break;
        if (x + 2 < a.right) columns++;
        x += TableColumnWidth(heap, table, int32(next)) + 1;
        next++;
    }
    if (draw) DSelectNormPen(TableFillColor(heap, table), kWhiteHint);
    if (colHeaders) Line(a.left, a.top + hh + 1, a.left + width, a.top + hh + 1);
    if (rowHeaders) Line(a.left + hw + 1, a.top, a.left + hw + 1, a.top + height);
    pd->visibleRows = rows;
    pd->visibleColumns = columns;
}

bool SameText(const void *a, const void *b) {
    int32 la = 0, lb = 0;
    const char *ta = TableSlotText(a, &la);
    const char *tb = TableSlotText(b, &lb);
    return ta && tb && la == lb && std::memcmp(ta, tb, size_t(la)) == 0;
}

// One shown row or column of the cells: its index (-1 the header) and the
// extent [start, end) of its cells' text areas.
struct Shown {
    int32 index, start, end;
};

// The shown rows (rows true) or columns: the header (when shown), then from
// first as many as count, each starting before limit. The first text area
// starts one pixel past origin, each next one 3 pixels past the end of the
// one before (5 past the header's: its double line).
std::vector<Shown> ShownLines(ObjHeap heap, int32 table, bool rows, bool header, int32 first, int32 count,
                              int32 origin, int32 limit) {
    std::vector<Shown> out;
    int32 at = origin + 1;
    const int32 total = count + (header ? 1 : 0);
    for (int32 i = 0, index = header ? -1 : first; i < total && at < limit; i++) {
        const int32 end = at + (rows ? TableRowHeight(heap, table, index) : TableColumnWidth(heap, table, index)) - 2;
        out.push_back(Shown{index, at, end});
        if (index == INT32_MAX) break;  // the last index there is
        at = end + (index == -1 ? 5 : 3);
        index = index == -1 ? first : index + 1;
    }
    return out;
}

// What a draw of the cells shares.
struct CellsDraw {
    ObjHeap heap;
    int32 table;
    const void *oldValue, *newValue;
    int32 mode, blinkPhase;
    Rect area;
    DColor fill;
};

// A cell whose text is drawn: where, the text (in the value's string, which
// drawing does not move), its attributes and colours, and whether a full
// redraw paints its text area in its own background (else erasing leaves it
// in the fill colour).
struct CellText {
    Shown row;
    const char *text;
    int32 len;
    TableCellData cd;
    DColorBlock colours;
    bool ownBack;
};

// The texts to draw of the shown column of draw, row by row, with the
// table's private data pd: a text that did not change from the old value is
// left as it is.
void CollectTexts(const CellsDraw &d, TablePrivate *pd, const std::vector<Shown> &rows, const Shown &column,
                  std::vector<CellText> *out) {
    int32 count = 0;
    const TableCellData *list = TableCellList(pd, &count);
    for (const Shown &row : rows) {
        SetTableCurrentCell(d.heap, d.table, row.index, column.index);
        const void *newText =
            TableCellSlot(d.heap, d.table, pd, const_cast<void *>(d.newValue), row.index, column.index, 0);
        CellText c{row, nullptr, 0, TableCellData{row.index, column.index, 0, 0, 0, 0, 0, 0, 0, 0}, {}, false};
        c.text = TableSlotText(newText, &c.len);
        if (!c.text) continue;
        if (d.oldValue) {
            const void *oldText =
                TableCellSlot(d.heap, d.table, pd, const_cast<void *>(d.oldValue), row.index, column.index, 0);
            if (oldText && SameText(newText, oldText)) continue;
        }
        TableLookupIn(list, count, &c.cd);
        c.cd.font = TableFontAt(d.heap, d.table, c.cd.font);
        TableCellColors(c.cd, d.blinkPhase, d.fill, &c.colours);
        c.ownBack = (d.mode & kTableDrawAll) && c.colours.back != kDColorNone &&
                    (c.colours.back != d.fill || c.colours.bwBack != kWhiteHint);
        out->push_back(c);
    }
}

Rect TextRect(const Shown &row, const Shown &column) {
    return Rect{int16(row.start), int16(column.start), int16(row.end), int16(column.end)};
}

// A full redraw's erasing: in the fill colour, the area but for the text
// areas that the cells paint in their own backgrounds (the strips between
// and around the shown lines, and the other text areas), so that a text
// area is painted once (only the strips' crossings are painted twice);
// without the cells (columnStarts empty), the whole area.
void EraseArea(const CellsDraw &d, const std::vector<Shown> &rows, const std::vector<Shown> &columns,
               const std::vector<CellText> &cells, const std::vector<size_t> &columnStarts) {
    DSelectNormPen(d.fill, kWhiteHint);
    const Rect &a = d.area;
    if (rows.empty() || columns.empty() || columnStarts.empty() ||
        std::none_of(cells.begin(), cells.end(), [](const CellText &c) { return c.ownBack; })) {
        DPaintRect(&a);
        return;
    }
    auto paint = [](int32 top, int32 left, int32 bottom, int32 right) {
        if (top >= bottom || left >= right) return;
        const Rect r{int16(top), int16(left), int16(bottom), int16(right)};
        DPaintRect(&r);
    };
    for (size_t i = 0; i <= rows.size(); i++)
        paint(i == 0 ? a.top : rows[i - 1].end, a.left, i == rows.size() ? a.bottom : rows[i].start, a.right);
    for (size_t j = 0; j <= columns.size(); j++)
        paint(a.top, j == 0 ? a.left : columns[j - 1].end, a.bottom, j == columns.size() ? a.right : columns[j].start);
    // The text areas of the cells without a text to draw, and of those
    // whose background is the fill colour.
    for (size_t j = 0; j < columns.size(); j++) {
        size_t k = columnStarts[j];
        for (const Shown &row : rows) {
            const bool drawn = k < columnStarts[j + 1] && cells[k].row.index == row.index;
            if (drawn && cells[k++].ownBack) continue;
            const Rect r = TextRect(row, columns[j]);
            paint(r.top, r.left, r.bottom, r.right);
        }
    }
}

// The erasing and selection mark on the box of the cell at (row, column) of
// draw: the box is the text area grown by one pixel, its ring lies between
// the texts.
void DrawCellBox(const CellsDraw &d, const Shown &row, const Shown &column, const TableSelection &sel,
                 bool marks, DColor selColor) {
    SetTableCurrentCell(d.heap, d.table, row.index, column.index);
    const int32 kind = SelectionMarkKind(row.index, column.index, &sel);
    const Rect box{int16(row.start - 1), int16(column.start - 1), int16(row.end + 1), int16(column.end + 1)};
    if (d.mode & kTableDrawUpdate) {
        int32 len = 0;
        const char *text =
            TableSlotText(TblEltDataPtr(d.heap, d.table, const_cast<void *>(d.newValue), 0), &len);
        DSelectNormPen(d.fill, kWhiteHint);
        if (!text) DPaintRect(&box);
        else if (kind != 4) DFrameRect(&box);
    }
    // Marks are drawn after any erasing, so a value update keeps them.
    if (marks && kind) {
        DSelectNormPen(selColor, gBlackHint);
        DrawSelectionMark(&box, kind);
    }
}

// The texts [begin, end) of one shown column of draw. A full redraw paints
// their own backgrounds first, one after the other (the window system takes
// them as one request), and draws the glyphs alone over them. A text wider
// than its area would have the text drawing narrow the clip to it and back,
// two clip changes each: with such a text the clip is narrowed once, to the
// column's band of text areas, which keeps every text of the column inside
// its area's sides. The texts are drawn in the text pen, selected once for
// them all.
void DrawColumnTexts(const CellsDraw &d, const Shown &column, CellText *begin, CellText *end) {
    if (begin == end) return;
    if (d.mode & kTableDrawAll) {
        for (CellText *c = begin; c != end; c++) {
            const Rect r = TextRect(c->row, column);
            if (c->ownBack && r.top < r.bottom && r.left < r.right) {
                DSelectNormPen(c->colours.back, c->colours.bwBack);
                DPaintRect(&r);
            }
            c->colours.back = kDColorNone;
        }
    }
    // Whether a text is wider than its area, by the fonts' width tables
    // where they have them (as TTextSize measures).
    FontId font = -1;
    const uint8 *widths = nullptr;
    const bool wide = std::any_of(begin, end, [&](const CellText &c) {
        if (FontId(c.cd.font) != font) widths = TWidthTable(font = FontId(c.cd.font));
        int64 width = 0;
        if (widths) {
            for (int32 i = 0; i < c.len; i++) width += widths[uint8(c.text[i])];
        } else {
            int16 size[2] = {0, 0};
            TTextSize(c.text, c.len, font, size);
            width = size[1];
        }
        return width > column.end - column.start;
    });
    std::optional<WLimitClipScope> band;
    if (wide) band.emplace(Rect{d.area.top, int16(column.start), d.area.bottom, int16(column.end)});
    if (gTextPen) DSelectPen(gTextPen, gBlackHint, kWhiteHint);
    for (CellText *c = begin; c != end; c++) {
        const Rect r = TextRect(c->row, column);
        TBox(&r, (c->cd.style & kJustifyMask) | kCellTextMode, c->text, c->len, FontId(c->cd.font), &c->colours);
    }
}

}  // namespace

extern "C" void StdTableImmDraw(ObjHeap heap, int32 table, const void *oldValue, const void *newValue, int32 mode,
                                int32 blinkPhase) {
    int32 content = 0;
    Rect a{};
    TablePrivate *pd = TablePrivateOf(heap, table);
    if (!pd || !TableContent(heap, table, &content, &a) || !WNeedsDraw(&a)) return;
    WLimitClipScope clip(a);
    const bool grid = mode & (kTableDrawGrid | kTableDrawAll);
    if (grid) GridLines(heap, table, content, a, pd, false);
    pd = TablePrivateOf(heap, table);
    const bool colHeaders = TableColumnHeaders(heap, table), rowHeaders = TableRowHeaders(heap, table);
    const TableSelection sel = pd->selection;
    const DColor selColor = DColor(pd->selectionColor);
    const bool marks = (TableFlags(heap, table) & kTableShowSelection) && selColor != kDColorNone;
    const std::vector<Shown> rows = ShownLines(heap, table, true, colHeaders, std::max(0, pd->topRow),
                                               std::max(0, pd->visibleRows), a.top, a.bottom);
    const std::vector<Shown> columns = ShownLines(heap, table, false, rowHeaders, std::max(0, pd->leftColumn),
                                                  std::max(0, pd->visibleColumns), a.left, a.right);
    // The texts to draw, column by column, for the whole page at once when
    // it is of a sensible size (else for each column in turn): the value
    // and the old value are read afresh for each cell.
    const CellsDraw d{heap, table, oldValue, newValue, mode, blinkPhase, a, TableFillColor(heap, table)};
    std::vector<CellText> cells;
    std::vector<size_t> columnStarts;
    if (rows.size() * columns.size() <= kPageCells) {
        cells.reserve(rows.size() * columns.size());
        for (const Shown &column : columns) {
            columnStarts.push_back(cells.size());
            CollectTexts(d, pd, rows, column, &cells);
        }
        columnStarts.push_back(cells.size());
    }
    // A full redraw erases the area under the grid: every cell's box then
    // holds the fill colour, as erasing each box would leave it, for far
    // fewer requests to the window system.
    if (mode & kTableDrawAll) EraseArea(d, rows, columns, cells, columnStarts);
    if (grid) GridLines(heap, table, content, a, TablePrivateOf(heap, table), true);
    // Column by column: boxes and texts of different cells never overlap,
    // and a column's texts share the column's band.
    for (size_t j = 0; j < columns.size(); j++) {
        if ((mode & kTableDrawUpdate) || marks)
            for (const Shown &row : rows) DrawCellBox(d, row, columns[j], sel, marks, selColor);
        if (columnStarts.empty()) {
            cells.clear();
            CollectTexts(d, TablePrivateOf(heap, table), rows, columns[j], &cells);
            DrawColumnTexts(d, columns[j], cells.data(), cells.data() + cells.size());
        } else {
            DrawColumnTexts(d, columns[j], cells.data() + columnStarts[j], cells.data() + columnStarts[j + 1]);
        }
    }
    TableDrawCellEditor(heap, table);
}

void DrawTableBar(ObjHeap heap, int32 table, int32 bar, const void *value) {
    const TablePrivate *pd = TablePrivateOf(heap, table);
    if (!pd) return;
    const bool vertical = ObjAt(heap, bar)->partID == kPartTableVScroll;
    const int32 position = vertical ? pd->topRow : pd->leftColumn;
    const int32 visible = vertical ? pd->visibleRows : pd->visibleColumns;
    const UHandle array = TableArrayOf(value);
    const int32 size = array ? TableDim(array, vertical ? 0 : 1) + 1 : 0;
    const int32 total = TableBarTotal(size, position, visible);
    const Rect r = ObjBounds(heap, bar);
    const DColor glyph = DColor(uint32(ObjAt<CosmeticRec>(heap, bar)->fore));
    const DColor back = DColor(uint32(ObjAt<CosmeticRec>(heap, bar)->back));
    DrawSBar(&r, position, visible, total, &glyph, &back, vertical ? 1 : 0);
}

extern "C" void DrawTableParts(ObjHeap heap, int32 table, const void *value, int32 mode) {
    ForVisiblePartsBackToFront(heap, table, [&](int32 part) {
        const int32 id = ObjAt(heap, part)->partID;
        const int32 partMode = mode == kDrawBlinkPhase
                                   ? (IfPartInAlarmList(heap, table, id) ? kDrawBlinkPhase : kDrawNormal)
                                   : mode;
        if (id == kPartRangeIndicator) {
            const int32 state = DDORngCheck(heap, table, value);
            oDraw(heap, part, &state, 0, partMode);
        } else if (id == kPartTableIndex) {
            const TablePrivate *pd = TablePrivateOf(heap, table);
            const int32 index = !pd ? 0 : ObjAt(heap, part)->partOrd == 1 ? pd->topRow : pd->leftColumn;
            oDraw(heap, part, pd ? &index : nullptr, 0, partMode);
        } else {
            oDraw(heap, part, nullptr, 0, partMode);
        }
        if (id == kPartContent) StdTableImmDraw(heap, table, nullptr, value, kTableDrawGrid, mode);
        if (id == kPartTableHScroll || id == kPartTableVScroll) DrawTableBar(heap, table, part, value);
    });
}

extern "C" int32 StdTableODrawMethod(ObjHeap heap, int32 table, const void *value, int32 word, int32 mode) {
    if (!ObjNeedsDraw(heap, table)) return 0;
    DrawTableParts(heap, table, value, FindHowToDraw(heap, table, mode));
    DDOODrawMethod(heap, table, value, word, kDrawNormal);
    return 0;
}

extern "C" int32 StdTableODisplayValMethod(ObjHeap heap, int32 table, const void *oldValue, const void *newValue) {
    if (ObjHidden(heap, table)) return 0;
    if ((TableFlags(heap, table) & kFPObjGreyed) || gDisplayToGrayedDDO) {
        oInvalidate(heap, table, 1);
        return kReplyInvalidated;
    }
    int32 reply = 0;
    int32 content = 0;
    if (TableContent(heap, table, &content, nullptr)) {
        if (ObjAt(heap, content)->flags & kFPObjOverlapped) {
            oInvalidate(heap, content, 0);
            reply |= kReplyInvalidated;
        } else {
            StdTableImmDraw(heap, table, oldValue, newValue, oldValue ? kTableDrawUpdate : kTableDrawAll, 4);
        }
    }
    const UHandle now = TableArrayOf(newValue), was = TableArrayOf(oldValue);
    for (int32 id : {kPartTableHScroll, kPartTableVScroll}) {
        const int32 bar = FindPart(heap, table, id, 0);
        if (!bar || ObjHidden(heap, bar)) continue;
        const int32 d = id == kPartTableVScroll ? 0 : 1;
        if (oldValue && TableDim(now, d) == TableDim(was, d)) continue;
        if (ObjAt(heap, bar)->flags & kFPObjOverlapped) {
            oInvalidate(heap, bar, 0);
            reply |= kReplyInvalidated;
        } else {
            DrawTableBar(heap, table, bar, newValue);
        }
    }
    if (!oldValue) {
        for (int32 ord = 0; ord < 2; ord++) {
            const int32 display = FindPart(heap, table, kPartTableIndex, ord);
            const TablePrivate *pd = TablePrivateOf(heap, table);
            if (!display || ObjHidden(heap, display) || !pd) continue;
            const int32 index = ord == 1 ? pd->topRow : pd->leftColumn;
            oDisplayVal(heap, display, nullptr, &index);
        }
    }
    return reply;
}

extern "C" void TableImmDrawCell(ObjHeap heap, int32 table, int32 row, int32 column) {
    Rect r{};
    if (TableCellRect(heap, table, row, column, &r) & kCellHidden) return;
    SetTableCurrentCell(heap, table, row, column);
    TableCellData cd{row, column, 0, 0, 0, 0, 0, 0, 0, 0};
    GetTableCellData(heap, table, &cd);
    DColorBlock colours{};
    GetTableCellColors(heap, table, &cd, 0, &colours);
    void *value = DDOODataPtrMethod(heap, table, 0, 0, nullptr);
    int32 len = 0;
    const char *text = TableSlotText(value ? TblEltDataPtr(heap, table, value, 0) : nullptr, &len);
    if (text) TBox(&r, (cd.style & kJustifyMask) | kCellTextMode, text, len, FontId(cd.font), &colours);
    if ((TableFlags(heap, table) & kFPObjGreyed) || gDisplayToGrayedDDO) DGrayOutRect(&r, TableFillColor(heap, table));
    TableDrawCellEditor(heap, table);
}
