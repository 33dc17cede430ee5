// The table's drawing: grid, cells, headers and selection marks of the
// content area, its parts with the scroll bars and index displays, its Draw
// and DisplayVal methods and one cell's redraw.
#include <algorithm>
#include <cstring>

#include "controls/ctldraw.h"
#include "controls/drawglobals.h"
#include "controls/paneldraw.h"
#include "controls/rangecheck.h"
#include "controls/table.h"
#include "controls/table_internal.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "objects/blink.h"
#include "objects/dataptr.h"
#include "objects/dispatch.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/transact.h"
#include "windows/scrollbar.h"
#include "windows/windupdate.h"

namespace {

constexpr uint32 kWhiteHint = 0xFFFFFF;
// TBox's mode bits for a cell's text besides its justification.
constexpr int32 kCellTextMode = 0x408, kJustifyMask = 0x30;

// The clip narrowed to a rectangle while the scope lasts.
class ClipTo {
public:
    explicit ClipTo(const Rect &r) : saved_(gPort.clipRect) {
        Rect clip{};
        DSectRect(&saved_, &r, &clip);
        DSetClipRect(&clip);
    }
    ~ClipTo() { DSetClipRect(&saved_); }
    ClipTo(const ClipTo &) = delete;
    ClipTo &operator=(const ClipTo &) = delete;

private:
    Rect saved_;
};

DColor GridColor(ObjHeap heap, int32 table, int32 content) {
    const DColor grid = DColor(uint32(ObjAt<CosmeticRec>(heap, content)->fore));
    return grid == kDColorNone ? TableFillColor(heap, table) : grid;
}

void Line(int32 h0, int32 v0, int32 h1, int32 v1) {
    DMoveTo(h0, v0);
    DLineTo(h1, v1);
}

// The grid lines and the visible row and column counts.
void DrawGrid(ObjHeap heap, int32 table, int32 content, const Rect &a, TablePrivate *pd) {
    const bool colHeaders = TableColumnHeaders(heap, table), rowHeaders = TableRowHeaders(heap, table);
    const int32 hh = TableRowHeight(heap, table, -1), hw = TableColumnWidth(heap, table, -1);
    const int32 width = a.right - a.left - 1, height = a.bottom - a.top - 1;
    DSelectNormPen(GridColor(heap, table, content), gBlackHint);
    // Horizontal lines: below the header row (a double line) or the top row,
    // then below each row that starts inside the area.
    int32 y = a.top + (colHeaders ? hh : TableRowHeight(heap, table, pd->topRow));
    int32 rows = colHeaders ? 0 : 1;
    int32 next = colHeaders ? pd->topRow : pd->topRow + 1;
    if (colHeaders) {
        const int32 skip = rowHeaders ? hw + 2 : 0;
        Line(a.left + skip, y, a.left + width, y);
        y += 2;
    }
    while (y < a.bottom) {
        Line(a.left, y, a.left + width, y);
        if (y + 2 < a.bottom) rows++;
        y += TableRowHeight(heap, table, next) + 1;
        next++;
    }
    // Vertical lines likewise; with both headers the header column's first
    // line starts at the header row's second line.
    int32 x = a.left + (rowHeaders ? hw : TableColumnWidth(heap, table, pd->leftColumn));
    int32 columns = rowHeaders ? 0 : 1;
    next = rowHeaders ? pd->leftColumn : pd->leftColumn + 1;
    if (rowHeaders) {
        const int32 skip = colHeaders ? hh + 2 : 0;
        Line(x, a.top + skip, x, a.top + height);
        x += 2;
    }
    while (x < a.right) {
        Line(x, a.top, x, a.top + height);
        if (x + 2 < a.right) columns++;
        x += TableColumnWidth(heap, table, next) + 1;
        next++;
    }
    DSelectNormPen(TableFillColor(heap, table), kWhiteHint);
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

}  // namespace

extern "C" void StdTableImmDraw(ObjHeap heap, int32 table, const void *oldValue, const void *newValue, int32 mode,
                                int32 blinkPhase) {
    int32 content = 0;
    Rect a{};
    TablePrivate *pd = TablePrivateOf(heap, table);
    if (!pd || !TableContent(heap, table, &content, &a) || !WNeedsDraw(&a)) return;
    ClipTo clip(a);
    // A full redraw erases the whole area at once, under the grid: every
    // cell's box then holds the fill colour, as erasing each box would
    // leave it, for far fewer requests to the window system.
    if (mode & kTableDrawAll) {
        DSelectNormPen(TableFillColor(heap, table), kWhiteHint);
        DPaintRect(&a);
    }
    if (mode & (kTableDrawGrid | kTableDrawAll)) DrawGrid(heap, table, content, a, pd);
    pd = TablePrivateOf(heap, table);
    const bool colHeaders = TableColumnHeaders(heap, table), rowHeaders = TableRowHeaders(heap, table);
    const bool showSel = (TableFlags(heap, table) & kTableShowSelection) != 0;
    const TableSelection sel = pd->selection;
    const DColor selColor = DColor(pd->selectionColor);
    const DColor fill = TableFillColor(heap, table);
    const int32 top = std::max(0, pd->topRow), left = std::max(0, pd->leftColumn);
    const int32 rowCount = std::max(0, pd->visibleRows) + (colHeaders ? 1 : 0);
    const int32 columnCount = std::max(0, pd->visibleColumns) + (rowHeaders ? 1 : 0);
    // The value and the old value are read afresh for each cell: growing a
    // header array may move the data space.
    int32 textTop = a.top + 1;
    for (int32 i = 0, row = colHeaders ? -1 : top; i < rowCount && textTop < a.bottom; i++) {
        const int32 textBottom = textTop + TableRowHeight(heap, table, row) - 2;
        int32 textLeft = a.left + 1;
        for (int32 j = 0, column = rowHeaders ? -1 : left; j < columnCount && textLeft < a.right; j++) {
            const int32 textRight = textLeft + TableColumnWidth(heap, table, column) - 2;
            SetTableCurrentCell(heap, table, row, column);
            TableCellData cd{row, column, 0, 0, 0, 0, 0, 0, 0, 0};
            GetTableCellData(heap, table, &cd);
            const int32 kind = SelectionMarkKind(row, column, &sel);
            DColorBlock colours{};
            GetTableCellColors(heap, table, &cd, blinkPhase, &colours);
            const void *newText = TblEltDataPtr(heap, table, const_cast<void *>(newValue), 0);
            const void *oldText = oldValue ? TblEltDataPtr(heap, table, const_cast<void *>(oldValue), 0) : nullptr;
            int32 len = 0;
            const char *text = TableSlotText(newText, &len);
            const Rect textRect{int16(textTop), int16(textLeft), int16(textBottom), int16(textRight)};
            const Rect box{int16(textTop - 1), int16(textLeft - 1), int16(textBottom + 1), int16(textRight + 1)};
            if (mode & kTableDrawUpdate) {
                DSelectNormPen(fill, kWhiteHint);
                if (!text) {
                    DPaintRect(&box);
                } else if (kind != 4) {
                    DFrameRect(&box);
                }
            }
            // Marks are drawn after any erasing, so a value update keeps them.
            if (showSel && kind && selColor != kDColorNone) {
                DSelectNormPen(selColor, gBlackHint);
                DrawSelectionMark(&box, kind);
            }
            if (text && (!oldText || !SameText(newText, oldText)))
                TBox(&textRect, (cd.style & kJustifyMask) | kCellTextMode, text, len, FontId(cd.font), &colours);
            textLeft = textRight + (column == -1 ? 5 : 3);
            column = column == -1 ? left : column + 1;
        }
        textTop = textBottom + (row == -1 ? 5 : 3);
        row = row == -1 ? top : row + 1;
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
    const int32 total = std::max(size, position + visible);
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
