// The table's data: attribute lookup over the cell-attribute list, the
// font list, cell geometry, selection marks, cell addressing with growth and
// the data-pointer method.
#include <algorithm>
#include <cstring>

#include "controls/paneldraw.h"
#include "controls/table.h"
#include "controls/table_internal.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "objects/dataptr.h"
#include "objects/editsel.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/arrayedit.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "windows/fontmgr.h"
#include "windows/windupdate.h"

namespace {

// Answers the table control's questions about its data: a cell's attributes and colours, where it
// lies, whether it carries a selection mark, and the address of its string. Attribute lookup is
// the base: row heights and column widths come from it, and cell rects, hit tests and selection
// redraw each walk those sizes from the header or the first shown index, so their pixel steps must
// agree. String addresses go through one routine that separates header arrays from the
// two-dimensional value and can grow either. Pointers into handles hold only until the block
// moves, so they are fetched again after a resize.
constexpr const char *kDBSource = "table";
// Upper limit for a row height or column width in the geometry. The lower limit is 1, so a walk
// over cells advances at every step.
constexpr int32 kMaxCellSize = 16000;
constexpr uint32 kWhiteHint = 0xFFFFFF;

// In an entry, -2 stands for every row or column. A query may hold -2 too: asking for row 3,
// column -2 matches the entries (3, -2) and (-2, -2) but not (3, 5), so a single cell's entry
// never changes its row's height.
bool Applies(const TableCellData &e, int32 row, int32 column) {
    return (e.row == -2 && e.column == -2) || (e.row == row && e.column == -2) || (e.row == -2 && e.column == column) ||
           (e.row == row && e.column == column);
}

// Fields outside the mask keep what an earlier entry or the defaults put there, which lets entries
// be layered.
void CopyMasked(const TableCellData &from, TableCellData *to, int32 mask) {
    if (mask & kCellFont) to->font = from.font;
    if (mask & kCellStyle) to->style = from.style;
    if (mask & kCellTextColor) to->textColor = from.textColor;
    if (mask & kCellBackColor) to->backColor = from.backColor;
    if (mask & kCellWidth) to->width = from.width;
    if (mask & kCellHeight) to->height = from.height;
    if (mask & kCellBlink) to->blink = from.blink;
}

// A header array's slot for index i, extended with the header default when
// grow is set.
UPtr HeaderSlot(TablePrivate *pd, HandleSlot *headers, int32 i, bool grow) {
    // The block holds a four-byte count and then four-byte string slots, so index 2 lies at offset
    // 12. The caller has already ruled out negative indexes.
    UHandle h = headers->get();
    const int32 n = TableCount(h);
    if (i < n) return *h + 4 + 4 * i;
    if (!grow) return nullptr;
    // String slots are four bytes wide, so the array is resized as one of int32. The handle is
    // read again afterwards because the resize may have replaced or moved the block.
    if (NumericArrayResize(tdInt32, 1, headers, i + 1) != mgNoErr) return nullptr;
    h = headers->get();
    // New slots must be null before LStrResize sees them, or it would take leftover bytes for
    // handles. Growing from 2 to 5 entries clears 12 bytes at offset 12.
    std::memset(*h + 4 + 4 * n, 0, size_t(i + 1 - n) * 4);
    int32 count = i + 1;
    std::memcpy(*h, &count, 4);
    int32 len = 0;
    const char *def = TableSlotText(&pd->headerDefault, &len);
    for (int32 k = n; k <= i && len > 0; k++) {
        if (LStrResize(*h + 4 + 4 * k, len) != mgNoErr) return nullptr;
        // The default's text is fetched again after each allocation, since LStrResize may have
        // moved the block that def pointed into.
        def = TableSlotText(&pd->headerDefault, &len);
        std::memcpy(*static_cast<HandleSlot *>(static_cast<void *>(*h + 4 + 4 * k))->get() + 4, def, size_t(len));
    }
    return *h + 4 + 4 * i;
}

}  // namespace

// Gives null unless the type, with any typedef around it skipped, is an array of exactly two
// dimensions. Callers use that null to refuse growth or a default element.
ConstTDPtr TableArrayTD(ObjHeap heap, int32 table) {
    const int32 id = ObjAt<DDORec>(heap, table)->typeID;
    ConstTDPtr td = id ? PanelTypeTD(heap, id) : nullptr;
    td = td ? SkipTypeDefPtr(td) : nullptr;
    return td && TDTypeCode(td) == tdArray && TDReadI16(td, 4) == 2 ? td : nullptr;
}

// The stored count is limited to the entries that fit in the handle, so a count larger than the
// block cannot lead a reader past its end. The result points into the block and can be non-null
// while the count is 0.
TableCellData *TableCellList(TablePrivate *pd, int32 *count) {
    const UHandle h = pd ? pd->cellData.get() : nullptr;
    const int32 size = h ? DSGetHandleSize(h) : 0;
    *count = size >= 4 ? std::clamp<int32>(TableCount(h), 0, (size - 4) / int32(sizeof(TableCellData))) : 0;
    return h ? reinterpret_cast<TableCellData *>(*h + 4) : nullptr;
}

// Takes the address of a slot, not the string handle itself. The stored length is cut to the
// block: a length of 100 in a 24-byte handle yields 20. A null slot or a block under four bytes
// gives null and length 0.
const char *TableSlotText(const void *slot, int32 *len) {
    *len = 0;
    const UHandle h = slot ? static_cast<const HandleSlot *>(slot)->get() : nullptr;
    const int32 size = h ? DSGetHandleSize(h) : 0;
    if (size < 4) return nullptr;
    std::memcpy(len, *h, 4);
    *len = std::clamp(*len, 0, size - 4);
    return reinterpret_cast<const char *>(*h + 4);
}

// Either output may be null. Without a content part they become 0 and an empty rect, and the
// result is false.
bool TableContent(ObjHeap heap, int32 table, int32 *content, Rect *rect) {
    const int32 part = FindPart(heap, table, kPartContent, 0);
    if (content) *content = part;
    if (rect) *rect = part ? ObjBounds(heap, part) : Rect{0, 0, 0, 0};
    return part != 0;
}

// A missing content part and a content part with no colour of its own both fall back to the
// default background, so callers get a colour they can paint with.
DColor TableFillColor(ObjHeap heap, int32 table) {
    int32 content = 0;
    if (!TableContent(heap, table, &content, nullptr)) return kTableDefaultBack;
    const DColor c = DColor(uint32(ObjAt<CosmeticRec>(heap, content)->back));
    return c == kDColorNone ? kTableDefaultBack : c;
}

// Entries apply in list order and later ones win, so precedence depends on how the list is
// ordered; nothing is sorted here. With an all-cells width of 50 followed by a width of 80 for
// column 2, column 2 gets 80 and the others 50.
void TableLookupIn(const TableCellData *list, int32 count, TableCellData *cd) {
    const int32 row = cd->row, column = cd->column;
    TableCellData out{row, column, 0, 0, 0, kTableDefaultBack, kTableDefaultWidth, kTableDefaultHeight, 0, 0};
    if (count == 0) {
        // Only an empty list reports 0x3F. When entries exist but none applies, the defaults come
        // back with a set mask of 0.
        out.setMask = 0x3F;
    } else {
        for (int32 i = 0; i < count; i++) {
            if (!list[i].setMask || !Applies(list[i], row, column)) continue;
            CopyMasked(list[i], &out, list[i].setMask);
            out.setMask |= list[i].setMask & 0x7F;
        }
    }
    *cd = out;
}

extern "C" void LookupTableCellData(ObjHeap heap, int32 table, TableCellData *cd) {
    int32 count = 0;
    const TableCellData *list = TableCellList(TablePrivateOf(heap, table), &count);
    TableLookupIn(list, count, cd);
}

// The count is bounded by the handle's size, so 12 bytes hold at most two fonts. Entries are
// big-endian and are converted as they are read.
extern "C" FontId TableFontAt(ObjHeap heap, int32 table, int32 index) {
    const UHandle fonts = ObjField<beHandleSlot>(heap, table, kTableFontsAt).get();
    const int32 size = fonts ? AZGetHandleSize(fonts) : 0;
    int32 count = size >= 4 ? int32(*reinterpret_cast<const be32 *>(*fonts)) : 0;
    count = std::clamp(count, 0, std::max(0, (size - 4) / 4));
    if (count == 0) return FontId(gMGConfigSettings.appFont);
    if (index < 0 || index >= count) index = 0;
    return FontId(int32(reinterpret_cast<const be32 *>(*fonts + 4)[index]));
}

// The font field changes meaning here: an index after the lookup, a FontId after the second line.
// Passing the result to TableFontAt again would treat a font as an index.
extern "C" void GetTableCellData(ObjHeap heap, int32 table, TableCellData *cd) {
    LookupTableCellData(heap, table, cd);
    cd->font = TableFontAt(heap, table, cd->font);
}

// Column -2 restricts the lookup to the row's own and the all-cells entries, giving one height for
// the whole row. Row -1 asks for the column header row.
int32 TableRowHeight(ObjHeap heap, int32 table, int32 row) {
    TableCellData cd{};
    cd.row = row;
    cd.column = -2;
    LookupTableCellData(heap, table, &cd);
    return std::clamp(cd.height, 1, kMaxCellSize);
}

// The mirror of the row height: row -2 leaves only column and all-cells entries, and column -1 is
// the row header column.
int32 TableColumnWidth(ObjHeap heap, int32 table, int32 column) {
    TableCellData cd{};
    cd.row = -2;
    cd.column = column;
    LookupTableCellData(heap, table, &cd);
    return std::clamp(cd.width, 1, kMaxCellSize);
}

namespace {

// The text start and end along one dimension of index `want` (rows: tops
// and bottoms; columns: lefts and rights), walking from the header (when
// shown) or the first shown index. Returns: false when the walk passes the
// far edge before it (the cell lies wholly outside the area).
bool WalkTo(ObjHeap heap, int32 table, bool rows, bool header, int32 first, int32 want, int32 origin, int32 limit,
            int32 *start, int32 *end) {
    // Positions here are those of the text, one pixel inside the cell's box. With origin 100 and
    // height 16 the box is 100 to 116 and the text 101 to 115.
    int32 at = origin + 1;
    int32 i = header ? -1 : first;
    for (;;) {
        const int32 size = rows ? TableRowHeight(heap, table, i) : TableColumnWidth(heap, table, i);
        const int32 stop = at + size - 2;
        if (i == want) {
            *start = at;
            *end = stop;
            return true;
        }
        // From one text end to the next text start is 3 pixels between cells and 5 after the
        // header. Continuing the example, a text end of 115 leads to 118, or to 120 after a
        // header. SetTableSelection and WalkZones use the same spacing, counted between boxes as 1
        // and 3.
        at = stop + (i == -1 ? 5 : 3);
        if (at >= limit) return false;
        // The header is followed by the first shown index, not by index 0, so scrolled-off cells
        // take no room.
        i = i == -1 ? first : i + 1;
    }
}

}  // namespace

// Both axes are walked separately and rect stays empty unless both reach the cell. The shown range
// comes from the stored top, left and visible counts, so those must be current.
extern "C" int32 TableCellRect(ObjHeap heap, int32 table, int32 row, int32 column, Rect *rect) {
    *rect = Rect{0, 0, 0, 0};
    Rect content{};
    const TablePrivate *pd = TablePrivateOf(heap, table);
    if (!pd || !TableContent(heap, table, nullptr, &content)) return kCellHidden;
    const bool colHeaders = TableColumnHeaders(heap, table), rowHeaders = TableRowHeaders(heap, table);
    const int32 top = std::max(0, pd->topRow), left = std::max(0, pd->leftColumn);
    const int32 rows = std::max(0, pd->visibleRows), columns = std::max(0, pd->visibleColumns);
    // The sum is taken in 64 bits because the first row plus the visible count could exceed int32.
    // A header index passes only while that header is shown.
    if (!(row == -1 && colHeaders) && (row < top || int64(row) >= int64(top) + rows)) return kCellHidden;
    if (!(column == -1 && rowHeaders) && (column < left || int64(column) >= int64(left) + columns)) return kCellHidden;
    int32 t = 0, b = 0, l = 0, r = 0;
    if (!WalkTo(heap, table, true, colHeaders, top, row, content.top, content.bottom, &t, &b) ||
        !WalkTo(heap, table, false, rowHeaders, left, column, content.left, content.right, &l, &r))
        return kCellHidden;
    int32 result = 0;
    // A cell that starts inside the area but ends beyond it is cut, not hidden. Cut on both sides,
    // it returns 2 | 4 = 6.
    if (b > content.bottom) {
        b = content.bottom;
        result |= kCellClippedBottom;
    }
    if (r > content.right) {
        r = content.right;
        result |= kCellClippedRight;
    }
    *rect = Rect{int16(t), int16(l), int16(b), int16(r)};
    return result;
}

// The ends are put in order first, so a selection made upwards or leftwards marks the same cells.
// The end index is exclusive: rows 1 to 3 with columns 2 to 4 frame rows 1 and 2 in columns 2 and
// 3, while columns 2 to 2 give a left line on (1, 2) and (2, 2).
extern "C" int32 SelectionMarkKind(int32 row, int32 column, const TableSelection *s) {
    const int32 r0 = std::min(s->firstRow, s->endRow), r1 = std::max(s->firstRow, s->endRow);
    const int32 c0 = std::min(s->firstColumn, s->endColumn), c1 = std::max(s->firstColumn, s->endColumn);
    if (r0 == r1 && c0 == c1) return row == r0 && column == c0 ? 1 : 0;
    if (r0 == r1) return row == r0 && column >= c0 && column < c1 ? 2 : 0;
    if (c0 == c1) return column == c0 && row >= r0 && row < r1 ? 3 : 0;
    return row >= r0 && row < r1 && column >= c0 && column < c1 ? 4 : 0;
}

// Kinds 1 to 3 lie along the box's top and left edges, and kind 0 draws nothing. The caller
// selects the pen, so the same routine both draws and erases.
extern "C" void DrawSelectionMark(const Rect *box, int32 kind) {
    switch (kind) {
        case 1:
            DMoveTo(box->left + 2, box->top);
            DLineTo(box->left, box->top);
            DLineTo(box->left, box->top + 2);
            break;
        case 2:
            DMoveTo(box->left, box->top);
            DLineTo(box->right - 1, box->top);
            break;
        case 3:
            DMoveTo(box->left, box->top);
            DLineTo(box->left, box->bottom - 1);
            break;
        case 4: DFrameRect(box); break;
        default: break;
    }
}

// Compares the marks of the old and new selection cell by cell and repaints only the differences.
// The new selection is stored last, and the result is 0x10000 even when nothing was drawn.
extern "C" int32 SetTableSelection(ObjHeap heap, int32 table, const TableSelection *selection, int32 noDraw,
                                   int32 inval) {
    TablePrivate *pd = TablePrivateOf(heap, table);
    if (!pd) return 0;
    TableSelection now = *selection;
    // Only the first row and column are raised to 0; the end values are stored as given.
    now.firstRow = std::max(0, now.firstRow);
    now.firstColumn = std::max(0, now.firstColumn);
    const TableSelection old = pd->selection;
    if (std::memcmp(&old, &now, sizeof now) == 0) return 0;
    const uint32 flags = TableFlags(heap, table);
    int32 content = 0;
    Rect area{};
    if ((flags & kTableShowSelection) && !noDraw && !(flags & kFPObjHidden) &&
        TableContent(heap, table, &content, &area)) {
        // Drawing directly would paint over objects lying in front of the content, so an
        // overlapped part is invalidated and left to the normal update.
        if ((ObjAt(heap, content)->flags & kFPObjOverlapped) || inval || (flags & kFPObjGreyed)) {
            oInvalidate(heap, content, 0);
        } else if (WNeedsDraw(&area)) {
            WLimitClipScope clip(area);
            const DColor fill = TableFillColor(heap, table);
            const bool colHeaders = TableColumnHeaders(heap, table), rowHeaders = TableRowHeaders(heap, table);
            int32 top = area.top, left0 = area.left;
            // Boxes are stepped here rather than text rects: 3 pixels after a header, 1 between
            // cells. These steps must match the grid, or marks would land beside their cells.
            if (colHeaders) top += TableRowHeight(heap, table, -1) + 3;
            if (rowHeaders) left0 += TableColumnWidth(heap, table, -1) + 3;
            // The visible rows and columns.
            const int64 rowEnd = TableVisibleEnd(pd->topRow, pd->visibleRows);
            const int64 columnEnd = TableVisibleEnd(pd->leftColumn, pd->visibleColumns);
            for (int64 r = pd->topRow; r < rowEnd && top < area.bottom; r++) {
                const int32 h = TableRowHeight(heap, table, int32(r));
                int32 left = left0;
                for (int64 c = pd->leftColumn; c < columnEnd && left < area.right; c++) {
                    const int32 w = TableColumnWidth(heap, table, int32(c));
                    const int32 was = SelectionMarkKind(int32(r), int32(c), &old);
                    const int32 is = SelectionMarkKind(int32(r), int32(c), &now);
                    if (was != is) {
                        const Rect box{int16(top), int16(left), int16(top + h), int16(left + w)};
                        // A frame runs over the edges where the smaller marks lie, so changing to
                        // kind 4 needs no erasing. Otherwise the old mark is redrawn in the fill
                        // colour.
                        if (is != 4 && was != 0) {
                            DSelectNormPen(fill, kWhiteHint);
                            DrawSelectionMark(&box, was);
                        }
                        if (is != 0 && pd->selectionColor != kDColorNone) {
                            DSelectNormPen(DColor(pd->selectionColor), gBlackHint);
                            DrawSelectionMark(&box, is);
                        }
                    }
                    left += w + 1;
                }
                top += h + 1;
            }
        }
    }
    // The private data is looked up again after the redraw instead of relying on the pointer taken
    // before it.
    pd = TablePrivateOf(heap, table);
    if (pd) pd->selection = now;
    return 0x10000;
}

// The default element lies directly behind the TablePrivate record, moved up to the element type's
// alignment. Null without private data or a two-dimensional array type.
const void *TableDefaultElement(ObjHeap heap, int32 table) {
    const ConstTDPtr td = TableArrayTD(heap, table);
    if (!td || !TablePrivateOf(heap, table)) return nullptr;
    const ConstTDPtr elt = ArrayElement(td);
    const int32 at = AlignDatum(elt, TableWord(heap, table, kTableValueAt) + int32(sizeof(TablePrivate)));
    return PrivateDataSpan(reinterpret_cast<UHandle>(heap), at, DataSize(elt));
}

// The cell comes from the table's current row and column words, so a caller must set those before
// asking.
extern "C" UPtr TblEltDataPtr(ObjHeap heap, int32 table, void *value, int32 grow) {
    const int32 row = TableWord(heap, table, kTableCurRowAt), column = TableWord(heap, table, kTableCurColumnAt);
    return TableCellSlot(heap, table, TablePrivateOf(heap, table), value, row, column, grow);
}

// Headers are resolved before value is looked at, so they need private data but no value. The
// returned address points into an array block and holds only until that block is resized or moved.
UPtr TableCellSlot(ObjHeap heap, int32 table, TablePrivate *pd, void *value, int32 row, int32 column, int32 grow) {
    if (row < -1 || column < -1) {
        DBAssert(kDBSource, __LINE__, "a table cell index below -1");
        return nullptr;
    }
    if (row == -1 && column == -1) return nullptr;
    if (row == -1 || column == -1) {
        if (!pd) return nullptr;
        return row == -1 ? HeaderSlot(pd, &pd->columnHeaders, column, grow != 0)
                         : HeaderSlot(pd, &pd->rowHeaders, row, grow != 0);
    }
    if (!value) return nullptr;
    UHandle array = TableArrayOf(value);
    int32 rows = TableDim(array, 0), columns = TableDim(array, 1);
    if (row >= rows || column >= columns) {
        if (!grow) return nullptr;
        const ConstTDPtr td = TableArrayTD(heap, table);
        if (!td) return nullptr;
        // A table without a value first gets an empty two-dimensional array, so that AdjustArray
        // has a handle to extend.
        if (!array) {
            if (NumericArrayResize(tdInt32, 2, value, 0) != mgNoErr) return nullptr;
            array = TableArrayOf(value);
        }
        // Growth starts at the present ends and adds only what the cell needs. For a 2 x 3 array
        // and cell (4, 1), start is {2, 3} and count {3, 0}, giving 5 x 3.
        int32 start[2] = {rows, columns};
        int32 count[2] = {std::max(0, row + 1 - rows), std::max(0, column + 1 - columns)};
        const void *fill = TableDefaultElement(heap, table);
        if (AdjustArray(td, array, start, count, fill) != 0) return nullptr;
        // Tells later code that addressing a cell changed the value's size; header growth does not
        // set it.
        ObjAt(heap, table)->flags = TableFlags(heap, table) | kTableGrew;
        // Handle and dimensions are read again, as the column count used for the address may have
        // changed, and the bounds are checked once more before an address is formed.
        array = TableArrayOf(value);
        rows = TableDim(array, 0);
        columns = TableDim(array, 1);
        if (row >= rows || column >= columns) return nullptr;
    }
    // Two four-byte dimensions precede the slots, which are stored row by row. Cell (4, 1) of a 5
    // x 3 array is at 8 + 4 * (4 * 3 + 1) = 60. The 64-bit product keeps large tables from
    // overflowing.
    return *array + 8 + 4 * (int64(row) * columns + column);
}

extern "C" void GetTableCellColors(ObjHeap heap, int32 table, const TableCellData *cd, int32 blinkPhase,
                                   DColorBlock *out) {
    TableCellColors(*cd, blinkPhase, TableFillColor(heap, table), out);
}

void TableCellColors(const TableCellData &cd, int32 blinkPhase, DColor fill, DColorBlock *out) {
    DColor text = cd.textColor, back = cd.backColor;
    // Blink colours need all three: the right phase, a blink attribute that was really set, and
    // its value on. A blink text colour of none becomes the fill, which hides the text in that
    // phase.
    if (blinkPhase == kTableBlinkPhase && (cd.setMask & kCellBlink) && cd.blink == kTableBlinkOn) {
        uint32 fg = 0, bg = 0;
        DrawBlinkColors(&fg, &bg);
        text = fg == kDColorNone ? fill : DColor(fg);
        back = DColor(bg);
    }
    // Applies to the cell's own background and the blink background alike.
    if (back == kDColorNone) back = fill;
    *out = DColorBlock{text, back, gBlackHint, kWhiteHint};
}

extern "C" void *StdTableODataPtrMethod(ObjHeap heap, int32 table, int32 part, int32 which, UHandle *out) {
    if (out) *out = nullptr;
    const int32 privateAt = TableWord(heap, table, kTableValueAt);
    if (!TablePrivateOf(heap, table)) return nullptr;
    if (part == 0) {
        void *value = DDOODataPtrMethod(heap, table, 0, which, nullptr);
        // Addressing is done with grow set, so merely asking for the current data cell can extend
        // the value.
        UPtr slot = value ? TblEltDataPtr(heap, table, value, 1) : nullptr;
        if (!slot) return nullptr;
        if (!out) return slot;
        *out = TableArrayOf(value);
        return reinterpret_cast<void *>(intptr_t(slot - **out));
    }
    // Besides the table itself only its own index displays have data here; another part, or one
    // owned by a different object, gives null.
    if (ObjAt(heap, part)->partID != kPartTableIndex || ObjAt(heap, part)->owner != table) {
        DBAssert(kDBSource, __LINE__, "a data pointer for a part the table does not have");
        return nullptr;
    }
    const int32 at = privateAt + (ObjAt(heap, part)->partOrd == 1 ? int32(offsetof(TablePrivate, topRow))
                                                                    : int32(offsetof(TablePrivate, leftColumn)));
    // The displays edit topRow and leftColumn in place in the private data. With out set the
    // result is an offset, which stays usable if the data space moves.
    const UHandle ds = HeapToDS(reinterpret_cast<UHandle>(heap));
    if (!out) return *ds + at;
    *out = ds;
    return reinterpret_cast<void *>(intptr_t(at));
}

CtlMethodTable TableMethods(void) {
    // Static because the returned table holds a pointer to these entries.
    static const DPMethodEntry kMethods[] = {
        DPEntry<kSlotDraw>(kClassTable, StdTableODrawMethod),
        DPEntry<kSlotDisplayVal>(kClassTable, StdTableODisplayValMethod),
        DPEntry<kSlotDataPtr>(kClassTable, StdTableODataPtrMethod),
        DPEntry<kSlotMouse>(kClassTable, StdTableOMouseMethod),
        DPEntry<kSlotDoit>(kClassTable, StdTableODoitMethod),
    };
    return {kMethods, int32(sizeof kMethods / sizeof kMethods[0])};
}

void CtlInstallTableServices(void) {
    OverlapHooks overlap{};
    // Hands the overlap code the table's cell editor object.
    overlap.tableCellLabel = [](ObjHeap heap, int32 table) { return TableWord(heap, table, kTableEditorAt); };
    OverlapSetHooks(overlap);
    EditSelHooks edit{};
    edit.tableCellSize = [](ObjHeap heap, int32 table, int32 row, int32 column, int32 *width, int32 *height) {
        if (!TablePrivateOf(heap, table)) return false;
        TableCellData cd{row, column, 0, 0, 0, 0, 0, 0, 0, 0};
        LookupTableCellData(heap, table, &cd);
        *width = cd.width;
        *height = cd.height;
        return true;
    };
    // One size is passed as both width and height, and the selector decides which is applied: with
    // only kCellWidth set, a size of 40 leaves the height alone.
    edit.tableSetCellSize = [](ObjHeap heap, int32 table, int32 row, int32 column, int32 selector, int32 size) {
        TableCellData cd{row, column, 0, 0, 0, 0, size, size, 0, 0};
        (void)ModifyTableCellData(heap, table, &cd, selector & (kCellWidth | kCellHeight), 0);
    };
    edit.visTablePriv = VISWriteParseStdTablePrivData;
    edit.visTableDefault = VISWriteParseStdTableDefData;
    EditSelSetHooks(edit);
}

namespace {

// Where a walk along one dimension ended: the index (-1 the header), whether
// in a separator (and whether that is the header's double line), the zone
// and the cell's box.
struct Stop {
    // Zones are the ranges a point is matched against; the box is the cell's true extent. They
    // differ because separators take pixels from the cells beside them.
    int32 index = 0;
    bool separator = false, header = false;
    int32 zoneStart = 0, zoneEnd = 0, boxStart = 0, boxEnd = 0;
};

// Walks the zones of one dimension from the header (when shown) or the
// first shown index while at is at or beyond a zone's end.
Stop WalkZones(ObjHeap heap, int32 table, bool rows, bool header, int32 first, int32 mode, bool showSel, int32 at,
               int32 origin, int32 limit) {
    Stop s;
    int32 b0 = origin;
    int32 i = header ? -1 : first;
    bool afterHeader = false;
    for (int32 steps = 0;; steps++) {
        const int32 size = rows ? TableRowHeight(heap, table, i) : TableColumnWidth(heap, table, i);
        const int32 b1 = b0 + size;
        // Mode 0 has separators everywhere, mode 1 only at the header and only while the selection
        // is shown, mode 2 nowhere.
        const bool seps = mode == 0 || (mode == 1 && showSel && i == -1);
        int32 cellStart = b0, cellEnd = 0, sepEnd = 0;
        if (i == -1) {
            // Without separators the header's zone takes in the 3 pixels of its double line. For a
            // header of 16 at origin 0 the cell ends at 16 or 19, and the next box starts at 19
            // either way.
            cellEnd = seps ? b1 : b1 + 3;
            sepEnd = b1 + 3;
        } else {
            // A grid line's zone reaches one pixel into the next box, so that cell starts one
            // later. The header's double line ends exactly at the next box, hence the exception.
            if (seps && !afterHeader) cellStart = b0 + 1;
            // For a box from 0 to 30 with separators, the cell ends at 29 and the line's zone
            // covers 29, 30 and 31. Without them the cell runs to 31, where the next box begins.
            cellEnd = seps ? b1 - 1 : b1 + 1;
            sepEnd = b1 + 2;
        }
        // A single pixel left over at the area's edge is added to the zone before it, so it does
        // not become a sliver of another zone.
        if (cellEnd + 1 == limit) cellEnd = limit;
        if (seps && sepEnd + 1 == limit) sepEnd = limit;
        // The first zone has no lower bound, so a point before the area still resolves to the
        // first index.
        s = Stop{i, false, false, steps ? cellStart : INT32_MIN, cellEnd, b0, b1};
        // A walk past the area's far edge ends there: no index lies beyond.
        if (at < cellEnd || cellEnd >= limit + 16000) return s;
        if (seps) {
            if (at < sepEnd) return Stop{i, true, i == -1, cellEnd, sepEnd, b0, b1};
        }
        // No index lies past the last there is: the rest is its.
        if (i == INT32_MAX) return s;
        afterHeader = i == -1;
        b0 = i == -1 ? b1 + 3 : b1 + 1;
        i = i == -1 ? first : i + 1;
    }
}

}  // namespace

// Resolves column and row independently, then combines them. The index outputs are filled for
// separator hits too, naming the cell before the line.
extern "C" int32 GetTableContentHit(ObjHeap heap, int32 table, Point pt, Rect *rect, int32 *row, int32 *column,
                                    int32 mode) {
    *rect = Rect{0, 0, 0, 0};
    *row = *column = 0;
    Rect a{};
    const TablePrivate *pd = TablePrivateOf(heap, table);
    if (!pd || !TableContent(heap, table, nullptr, &a)) return 0;
    const bool colHeaders = TableColumnHeaders(heap, table), rowHeaders = TableRowHeaders(heap, table);
    const bool showSel = (TableFlags(heap, table) & kTableShowSelection) != 0;
    const int32 top = std::max(0, pd->topRow), left = std::max(0, pd->leftColumn);
    const Stop c = WalkZones(heap, table, false, rowHeaders, left, mode, showSel, pt.h, a.left, a.right);
    const Stop r = WalkZones(heap, table, true, colHeaders, top, mode, showSel, pt.v, a.top, a.bottom);
    *row = r.index;
    *column = c.index;
    // Cuts only the right and bottom sides, the ones a partly visible cell can pass.
    auto clip = [&](Rect x) {
        x.right = int16(std::min<int32>(x.right, a.right));
        x.bottom = int16(std::min<int32>(x.bottom, a.bottom));
        return x;
    };
    // Tested before the separators, so in modes 1 and 2 the corner, double lines included, counts
    // as one cell.
    if (mode != 0 && r.index == -1 && c.index == -1) {
        *rect = clip(Rect{a.top, a.left, int16(a.top + TableRowHeight(heap, table, -1) + 3),
                          int16(a.left + TableColumnWidth(heap, table, -1) + 3)});
        return 0;
    }
    // Columns are tested first, so a point where two grid lines cross is reported as the column's
    // line.
    if (c.separator) {
        int32 bandTop = a.top;
        // Outside mode 0 the band starts below the column headers, keeping it clear of the corner
        // zone handled above.
        if (mode != 0 && c.header && colHeaders) bandTop = a.top + TableRowHeight(heap, table, -1) + 3;
        *rect = clip(Rect{int16(bandTop), int16(c.zoneStart), a.bottom, int16(c.zoneEnd)});
        return c.header ? 3 : 1;
    }
    if (r.separator) {
        int32 bandLeft = a.left;
        if (mode != 0 && r.header && rowHeaders) bandLeft = a.left + TableColumnWidth(heap, table, -1) + 3;
        *rect = clip(Rect{int16(r.zoneStart), int16(bandLeft), int16(r.zoneEnd), a.right});
        return r.header ? 4 : 2;
    }
    *rect = clip(Rect{int16(r.boxStart + 1), int16(c.boxStart + 1), int16(r.boxEnd - 1), int16(c.boxEnd - 1)});
    // The rect for a plain cell is its box less one pixel on each side, the same text rect
    // TableCellRect gives: a box from 0 to 30 becomes 1 to 29.
    return 0;
}
