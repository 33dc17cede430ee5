// The table's cell attributes (setting entries of the cell-attribute list,
// whole rows and columns carried to the cells that cross them, the font
// list) and its own properties.
#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/attr_internal.h"
#include "controls/table.h"
#include "controls/table_internal.h"
#include "graphics/color.h"
#include "objects/dataptr.h"
#include "objects/dispatch.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "windows/fontmgr.h"

namespace {

// Keeps a table's cell attributes as a compact list of entries keyed by row and column, -2 being a
// wildcard in either place, and answers reads and writes of the table's numbered properties. A
// colour or size write passes from HandleTableClassAttr through WriteCell or WriteSize to
// ModifyTableCellData, then SetTableCellData, which updates one entry, drops fields that repeat
// the inherited value and sorts the list. Those writes address the active cell, so it has to be
// set first. Replies are bit masks or-ed together on the way back. Sorting and resizing invalidate
// entry pointers and indexes.
constexpr int32 kMaxCount = 16000, kMaxExtent = 16000, kMinCellSize = 2;
// Replies of the list operations.
constexpr int32 kReplyLayout = 0x10000, kReplyColor = 0x100;

// Entry order: all cells, whole rows by row, whole columns by column, single
// cells; empty entries last.
int32 Rank(const TableCellData &e) {
    // Tested before the key, so that an entry left without fields sorts last whatever it
    // addresses, and SortList can cut it from the end. With fields set, (-2, -2) ranks 0, (5, -2)
    // ranks 1, (-2, 3) ranks 2 and (5, 3) ranks 3.
    if (!e.setMask) return 4;
    if (e.row == -2 && e.column == -2) return 0;
    if (e.column == -2) return 1;
    if (e.row == -2) return 2;
    return 3;
}

// Sorts the list and cuts off its empty entries. Returns: 0x10000 when it
// cut any.
int32 SortList(TablePrivate *pd) {
    int32 n = 0;
    TableCellData *list = TableCellList(pd, &n);
    if (!list) return 0;
    // Single cells compare equal among themselves, as do empty entries; the stable sort leaves
    // these in the order they were added.
    std::stable_sort(list, list + n, [](const TableCellData &a, const TableCellData &b) {
        const int32 ra = Rank(a), rb = Rank(b);
        if (ra != rb) return ra < rb;
        if (ra == 1) return a.row < b.row;
        if (ra == 2) return a.column < b.column;
        return false;
    });
    // The empty entries are now one run at the end, so counting back to the first entry with a
    // field finds the new length.
    int32 keep = n;
    while (keep > 0 && !list[keep - 1].setMask) keep--;
    // A mere reordering replies 0; the layout reply is kept for a list that got shorter.
    if (keep == n) return 0;
    UHandle h = pd->cellData.get();
    // The count is lowered before the handle shrinks, so a failed resize leaves nothing worse than
    // unused bytes after the last entry.
    std::memcpy(*h, &keep, 4);
    (void)DSSetHandleSize(h, 4 + keep * int32(sizeof(TableCellData)));
    return kReplyLayout;
}

// Copies the masked fields and collects a reply for those whose value really changes: colours give
// kReplyColor, the rest kReplyLayout. Writing width 50 over 50 replies 0.
int32 CopyFields(const TableCellData &from, TableCellData *to, int32 mask) {
    int32 reply = 0;
    auto take = [&](int32 bit, auto &dst, auto src, int32 r) {
        if (!(mask & bit) || dst == src) return;
        dst = src;
        reply |= r;
    };
    take(kCellFont, to->font, from.font, kReplyLayout);
    take(kCellStyle, to->style, from.style, kReplyLayout);
    take(kCellTextColor, to->textColor, from.textColor, kReplyColor);
    take(kCellBackColor, to->backColor, from.backColor, kReplyColor);
    take(kCellWidth, to->width, from.width, kReplyLayout);
    take(kCellHeight, to->height, from.height, kReplyLayout);
    take(kCellBlink, to->blink, from.blink, kReplyLayout);
    // The bits are set even for fields that were equal already, since a value held by an entry
    // counts only once its bit is set.
    to->setMask |= mask;
    return reply;
}

// The index of the font in the table's list, appended (with a reference of
// its own) when it is not there. Returns: -1 when the list cannot grow.
int32 TableFontIndex(ObjHeap heap, int32 table, FontId font) {
    // The list is a big-endian count followed by that many 4-byte fonts, held in a handle in the
    // table object.
    beHandleSlot &slot = ObjField<beHandleSlot>(heap, table, kTableFontsAt);
    UHandle fonts = slot.get();
    const int32 size = fonts ? AZGetHandleSize(fonts) : 0;
    // The stored count is limited to what the handle can hold: 12 bytes leave room for (12 - 4) /
    // 4 = 2 fonts, so a count of 9 is read as 2. Below 4 bytes there is no count to read.
    int32 count = size >= 4 ? std::clamp<int32>(int32(*reinterpret_cast<const be32 *>(*fonts)), 0, (size - 4) / 4) : 0;
    for (int32 i = 0; i < count; i++)
        if (int32(reinterpret_cast<const be32 *>(*fonts + 4)[i]) == font) return i;
    // A first list needs 8 bytes, the count and one font; a later one grows by a single font.
    if (!fonts) {
        fonts = AZNewHClr(8);
        if (!fonts) return -1;
    } else if (AZSetHandleSize(fonts, 4 + 4 * (count + 1)) != mgNoErr) {
        return -1;
    }
    // The list takes its own reference here, which lets callers release theirs once the entry is
    // written. A font found by the search above gains no further reference.
    reinterpret_cast<be32 *>(*fonts + 4)[count] = TFontAddRef(font);
    *reinterpret_cast<be32 *>(*fonts) = count + 1;
    ObjField<beHandleSlot>(heap, table, kTableFontsAt) = fonts;
    return count;
}

// Sets the masked fields of cd (font a FontId) on the entry of its key.
int32 SetTableCellData(ObjHeap heap, int32 table, TableCellData cd, int32 mask) {
    // Entries hold an index into the table's font list, not a FontId, so the font is translated
    // first. If it cannot be listed, its bit is dropped and the other fields still go through; a
    // change of the font alone ends here.
    if (mask & kCellFont) {
        const int32 index = TableFontIndex(heap, table, FontId(cd.font));
        if (index < 0) {
            mask &= ~kCellFont;
            if (!mask) return kReplyMemFull;
        }
        cd.font = index;
    }
    TablePrivate *pd = TablePrivateOf(heap, table);
    if (!pd) return 0;
    int32 n = 0;
    TableCellData *list = TableCellList(pd, &n);
    // The font bit stays on the more specific entries: ModifyTableLineCells runs after this write
    // and finds by that bit the cells whose own font it has to derive anew.
    const int32 others = mask & ~kCellFont;
    int32 found = -1;
    for (int32 i = 0; i < n; i++) {
        TableCellData &e = list[i];
        if (e.row == cd.row && e.column == cd.column) {
            found = i;
            continue;
        }
        // A wider write overrides narrower entries by clearing their bits. Setting column 3 clears
        // the field on (5, 3) and on the header cell (-1, 3), but not on row entry (5, -2), which
        // merely crosses the column; ModifyTableLineCells deals with that one.
        const bool moreSpecific = (cd.row == -2 && cd.column == -2) ||
                                  (cd.row == -2 && e.row >= -1 && e.column == cd.column) ||
                                  (cd.column == -2 && e.column >= -1 && e.row == cd.row);
        if (moreSpecific) e.setMask &= ~others;
    }
    int32 reply = 0;
    if (found < 0) {
        // No entry has this key yet, so one is appended; SortList moves it to its place at the
        // end.
        UHandle h = pd->cellData.get();
        const int32 bytes = 4 + (n + 1) * int32(sizeof(TableCellData));
        if (!h) {
            h = DSNewHClr(bytes);
            if (!h) return kReplyMemFull;
        } else if (DSSetHandleSize(h, bytes) != mgNoErr) {
            return kReplyMemFull;
        }
        // Fetched again after the allocation, as list is below from the handle, because growing a
        // handle can move its block.
        pd = TablePrivateOf(heap, table);
        if (!pd) return kReplyMemFull;
        pd->cellData = h;
        const int32 count = n + 1;
        std::memcpy(*h, &count, 4);
        list = reinterpret_cast<TableCellData *>(*h + 4);
        // Starts with no fields set; CopyFields then fills in the masked ones. The other fields
        // stay 0 and, with their bits clear, have no effect.
        list[n] = TableCellData{cd.row, cd.column, 0, 0, 0, 0, 0, 0, 0, 0};
        found = n;
    }
    reply |= CopyFields(cd, &list[found], mask);
    if (!(cd.row == -2 && cd.column == -2)) {
        // What the cell would have without this entry: fields equal to it
        // need no entry.
        const int32 own = list[found].setMask;
        list[found].setMask = 0;
        TableCellData inherited{cd.row, cd.column, 0, 0, 0, 0, 0, 0, 0, 0};
        LookupTableCellData(heap, table, &inherited);
        pd = TablePrivateOf(heap, table);
        list = TableCellList(pd, &n);
        // Just the fields written now are compared; bits set by earlier writes are kept. If column
        // 3 has the same text colour as the one written to (5, 3), the cell's bit goes, and an
        // entry left with no bits is cut by SortList.
        int32 keep = own;
        const TableCellData &e = list[found];
        if ((mask & kCellFont) && e.font == inherited.font) keep &= ~kCellFont;
        if ((mask & kCellStyle) && e.style == inherited.style) keep &= ~kCellStyle;
        if ((mask & kCellTextColor) && e.textColor == inherited.textColor) keep &= ~kCellTextColor;
        if ((mask & kCellBackColor) && e.backColor == inherited.backColor) keep &= ~kCellBackColor;
        if ((mask & kCellWidth) && e.width == inherited.width) keep &= ~kCellWidth;
        if ((mask & kCellHeight) && e.height == inherited.height) keep &= ~kCellHeight;
        if ((mask & kCellBlink) && e.blink == inherited.blink) keep &= ~kCellBlink;
        list[found].setMask = keep;
    }
    // Sorting comes last because it reorders the entries, after which found and list no longer
    // point at this one.
    return reply | SortList(pd);
}

// The font a change gives a cell whose present font is `present`, with a
// reference the caller gives back (ReleaseFont).
FontId DerivedFont(FontId present, FontId given, int32 fontFlags) {
    // Without flags the given font replaces the present one whole. With flags, its name, size,
    // style and weight are handed over with the present font, and fontFlags choose what is taken.
    // The added reference gives both paths the same ownership.
    if (!fontFlags) return TFontAddRef(given);
    int16 size = 0, style = 0, weight = 0;
    uint8 name[256] = {};
    TGetFontInfo(given, name, &size, &style, &weight);
    return TModifyFont(present, name, size, style, weight, fontFlags);
}
void ReleaseFont(int32 mask, FontId font) {
    // The mask has to be the one the font was derived under: without kCellFont the field was never
    // replaced by a derived font, and there is no reference to give back.
    if (mask & kCellFont) TDisposeFont(font);
}

// The result is borrowed: no reference is added here, so it serves as input to DerivedFont and is
// not released.
FontId PresentFont(ObjHeap heap, int32 table, int32 row, int32 column) {
    TableCellData cd{row, column, 0, 0, 0, 0, 0, 0, 0, 0};
    GetTableCellData(heap, table, &cd);
    return FontId(cd.font);
}

// A whole row's or column's change, carried to every cell entry and every
// crossing line entry that sets one of the changed fields.
int32 ModifyTableLineCells(ObjHeap heap, int32 table, const TableCellData &cd, int32 mask, int32 fontFlags) {
    // The line's own entry is written first, which also clears the overridden non-font bits on
    // cells of that line, so the scan below need not visit them again for those fields.
    TableCellData line = cd;
    if (mask & kCellFont) line.font = DerivedFont(PresentFont(heap, table, cd.row, cd.column), cd.font, fontFlags);
    int32 reply = SetTableCellData(heap, table, line, mask);
    ReleaseFont(mask, FontId(line.font));
    const bool column = cd.row == -2;
    // The crossings are collected before any is written, since each SetTableCellData call may
    // insert, cut and reorder entries.
    std::vector<int32> crossing;
    int32 n = 0;
    const TableCellData *list = TableCellList(TablePrivateOf(heap, table), &n);
    for (int32 i = 1; i < n; i++) {
        const TableCellData &e = list[i];
        if (!(e.setMask & mask)) continue;
        int32 other = 0;
        // For a change of column 3, row entry (5, -2) and cell entry (5, 3) both yield row 5.
        // Entries that miss the line, or leave the crossing index open, are passed over.
        if (column && e.row >= -1 && (e.column == -2 || e.column == cd.column)) other = e.row;
        else if (!column && e.column >= -1 && (e.row == -2 || e.row == cd.row)) other = e.column;
        else continue;
        // A crossing found through both its row entry and its cell entry is listed once, so the
        // cell is written once.
        if (std::find(crossing.begin(), crossing.end(), other) == crossing.end()) crossing.push_back(other);
    }
    // The crossing cell gets an entry of its own, so that the new value wins there over the row or
    // column that crosses the line. Where the cell would inherit the same value, SetTableCellData
    // drops the field again.
    for (int32 other : crossing) {
        TableCellData cell = cd;
        cell.row = column ? other : cd.row;
        cell.column = column ? cd.column : other;
        // Derived from this cell's own font, not the line's: a change of size alone can thus leave
        // cells in different faces as they are.
        if (mask & kCellFont) cell.font = DerivedFont(PresentFont(heap, table, cell.row, cell.column), cd.font, fontFlags);
        reply |= SetTableCellData(heap, table, cell, mask);
        ReleaseFont(mask, FontId(cell.font));
    }
    return reply;
}

}  // namespace

// Applies the masked fields to one cell, a whole row or column, or the whole table, and returns
// the or-ed replies. The font in cd is a FontId that stays the caller's; derived fonts are
// released here or in ModifyTableLineCells.
extern "C" int32 ModifyTableCellData(ObjHeap heap, int32 table, const TableCellData *cd, int32 mask, int32 fontFlags) {
    if (cd->row < -2 || cd->column < -2) return 0;
    // True when exactly one index is -2. Both -2 (the whole table) and neither (a single cell)
    // need no crossing work and take the direct path.
    const bool line = (cd->row == -2) != (cd->column == -2);
    if (!line) {
        TableCellData c = *cd;
        if (mask & kCellFont) c.font = DerivedFont(PresentFont(heap, table, cd->row, cd->column), cd->font, fontFlags);
        const int32 reply = SetTableCellData(heap, table, c, mask);
        ReleaseFont(mask, FontId(c.font));
        return reply;
    }
    int32 reply = 0;
    // Sizes are written on the line's entry alone; the remaining fields are also carried to the
    // crossing cells.
    if (mask & (kCellWidth | kCellHeight)) reply |= SetTableCellData(heap, table, *cd, mask & (kCellWidth | kCellHeight));
    if (mask & ~(kCellWidth | kCellHeight))
        reply |= ModifyTableLineCells(heap, table, *cd, mask & ~(kCellWidth | kCellHeight), fontFlags);
    return reply;
}

namespace {

enum : int32 {
    kPropColumns = 0,
    kPropRows = 1,
    kPropIndexDisplays = 2,
    kPropVScroll = 3,
    kPropHScroll = 4,
    kPropRowHeaders = 5,
    kPropColumnHeaders = 6,
    kPropSelectionColor = 7,
    kPropEditCell = 8,
    kPropTopLeft = 11,
    kPropSelectionStart = 14,
    kPropSelectionSize = 17,
    kPropRowHeaderTexts = 20,
    kPropColumnHeaderTexts = 21,
    kPropActiveCell = 22,
    kPropTextColor = 25,
    kPropBackColor = 26,
    kPropCellSize = 27,
    kPropWidth = 28,
    kPropHeight = 29,
};

bool DrawNow(const AttrParams *p) { return p->last != 0; }

int32 TablePropertyRedraw(ObjHeap heap, int32 table, bool drawNow, const AttrParams *p) {
    // A hidden table is neither drawn nor invalidated; the reply alone passes the change on.
    if (p->hidden) return kReplyRedrawObject;
    // Drawing at once needs both the last flag of the access and a table that is not greyed;
    // otherwise the area is invalidated for a later update.
    if (!drawNow || p->greyed) {
        AttrInval(heap, table);
        return kReplyRedrawObject | kReplyInvalidated;
    }
    return DisplayValWithoutBackup(heap, table, nullptr, DDOODataPtrMethod(heap, table, 0, 0, nullptr)) |
           kReplyRedrawObject;
}

int32 RedrawTableCells(ObjHeap heap, int32 table, int32 row, int32 column, bool greyed) {
    int32 content = 0;
    if (!TableContent(heap, table, &content, nullptr)) return 0;
    // Cells under another object are invalidated, not drawn directly, because drawing them here
    // would paint over what lies on top.
    const bool overlapped = (ObjAt(heap, content)->flags & kFPObjOverlapped) != 0;
    if (row == -2 && column == -2) {
        if (overlapped || greyed) {
            oInvalidate(heap, content, 0);
            return kReplyInvalidated;
        }
        return DisplayValWithoutBackup(heap, table, nullptr, DDOODataPtrMethod(heap, table, 0, 0, nullptr));
    }
    const TablePrivate *pd = TablePrivateOf(heap, table);
    if (!pd) return 0;
    std::vector<int32> rows, columns;
    // The visible rows and columns.
    auto visible = [](std::vector<int32> *out, int32 first, int32 count) {
        // The counter is 64-bit because the end can be 2,147,483,648. From 2,147,483,646 with a
        // count of 5 it yields two indexes and stops, where an int32 counter would overflow.
        for (int64 i = first, end = TableVisibleEnd(first, count); i < end; i++) out->push_back(int32(i));
    };
    // A wildcard becomes the header line, if shown, and the lines in view; a given index is taken
    // as it is, even when scrolled out.
    if (row == -2) {
        if (TableColumnHeaders(heap, table)) rows.push_back(-1);
        visible(&rows, pd->topRow, pd->visibleRows);
    } else {
        rows.push_back(row);
    }
    if (column == -2) {
        if (TableRowHeaders(heap, table)) columns.push_back(-1);
        visible(&columns, pd->leftColumn, pd->visibleColumns);
    } else {
        columns.push_back(column);
    }
    for (int32 r : rows)
        for (int32 c : columns) {
            if (overlapped) {
                Rect cell{};
                // A cell that is out of view adds nothing to the update area.
                if (!(TableCellRect(heap, table, r, c, &cell) & kCellHidden)) HeapInvalRect(heap, &cell);
            } else {
                TableImmDrawCell(heap, table, r, c);
            }
        }
    return overlapped ? kReplyInvalidated : 0;
}

void ShowHideTableScrollBar(ObjHeap heap, int32 table, int32 bar, bool show) {
    const int32 part = FindPart(heap, table, bar, 0);
    const int32 other = FindPart(heap, table, bar == kPartTableHScroll ? kPartTableVScroll : kPartTableHScroll, 0);
    int32 content = 0;
    if (!part) return;
    // The other bar is invalidated while it still has its longer extent: here before it shrinks,
    // and at the end, when a bar is hidden, after it has grown.
    if (show && other) oInvalidate(heap, other, 0);
    ShowHidePart(heap, table, bar, show ? 1 : 0);
    const Rect b = ObjBounds(heap, part);
    auto edge = [&](int32 object) {
        if (!object) return;
        Rect r = ObjBounds(heap, object);
        // The content and the other bar give up or take over the strip of this bar. With the bar
        // from 180 to 196, their bottom becomes 180 when it is shown and 196 when it is hidden.
        if (bar == kPartTableHScroll) r.bottom = show ? b.top : b.bottom;
        else r.right = show ? b.left : b.right;
        oSize(heap, object, &r, 0);
    };
    if (TableContent(heap, table, &content, nullptr)) edge(content);
    edge(other);
    if (!show && other) oInvalidate(heap, other, 0);
}

// Commits the cell editor before a change of view while the table holds the
// key focus: the edit ends as at Enter.
void CommitEditor(ObjHeap heap, int32 table) {
    if (TableHoldsFocus(heap, table)) (void)EnterText(heap);
}

// Writes columns (or rows) shown: the frame resized to n columns (rows).
int32 WriteShown(ObjHeap heap, int32 table, bool rows, int64_t value) {
    // The count includes the header line when there is one, matching what the property reads back.
    int32 n = int32(std::clamp<int64_t>(value, 1, kMaxCount));
    const int32 frame = FindPart(heap, table, kPartFrame, 0);
    Rect content{};
    if (!frame || !TableContent(heap, table, nullptr, &content)) return 0;
    const Rect old = ObjBounds(heap, frame);
    const bool headers = rows ? TableColumnHeaders(heap, table) : TableRowHeaders(heap, table);
    // Each line takes its size plus 1 pixel, and headers add 2 more. Three rows with the header
    // among them, each 20 high, need 2 + 3 * 21 = 65.
    int32 extent = headers ? 2 : 0, fitted = 0;
    for (int32 i = headers ? -1 : 0; fitted < n; i++) {
        const int32 size = (rows ? TableRowHeight(heap, table, i) : TableColumnWidth(heap, table, i)) + 1;
        // Stops at the last line that fits in 16000 pixels, so fewer than n lines may be shown.
        if (extent + size > kMaxExtent) break;
        extent += size;
        fitted++;
    }
    n = std::max(fitted, 1);
    // The distance from the content's edge to the frame's edge is kept. Content from 10 to 110 in
    // a frame ending at 115, resized to 65, gives 10 + 65 + 5 = 80.
    Rect r = old;
    if (rows) r.bottom = int16(content.top + extent + (old.bottom - content.bottom));
    else r.right = int16(content.left + extent + (old.right - content.right));
    if (DEqualRect(&r, &old)) return 0;
    // Invalidated before and after the resize, so that both the old and the new area are
    // repainted.
    oInvalidate(heap, table, 0);
    oSize(heap, frame, &r, 0);
    if (TablePrivate *pd = TablePrivateOf(heap, table)) {
        // The private counts cover data lines alone, so the header is taken off again.
        const int32 data = n - (headers ? 1 : 0);
        (rows ? pd->visibleRows : pd->visibleColumns) = std::max(0, data);
    }
    oSize(heap, table, &r, kPartFrame);
    oInvalidate(heap, table, 0);
    return 0x30080;
}

int32 ReadHeaders(AttrParams *p, const AttrValue &v, UHandle headers) {
    std::vector<std::string> texts;
    // An empty slot still yields an empty string, which keeps each text at the index of its row or
    // column.
    for (int32 i = 0, n = TableCount(headers); i < n; i++) {
        int32 len = 0;
        const char *t = TableSlotText(*headers + 4 + 4 * i, &len);
        texts.emplace_back(t ? t : "", size_t(len));
    }
    (void)AttrPutStrings(p, v, texts);
    return 0;
}

int32 WriteHeaders(ObjHeap heap, int32 table, AttrParams *p, const AttrValue &v, bool rowHeaders) {
    std::vector<std::string> texts;
    if (!AttrGetStrings(p, v, &texts)) return 0;
    for (int32 i = 0; i < int32(texts.size()); i++) {
        // TblEltDataPtr works on the current cell: row header i is cell (i, -1) and column header
        // i is (-1, i). The table's current cell is not restored afterwards.
        SetTableCurrentCell(heap, table, rowHeaders ? i : -1, rowHeaders ? -1 : i);
        UPtr slot = TblEltDataPtr(heap, table, nullptr, 1);
        // A failure leaves the headers written so far in place and skips the trimming and the
        // redraw.
        if (!slot) return kReplyMemFull;
        const std::string &s = texts[size_t(i)];
        if (LStrResize(slot, int32(s.size())) != mgNoErr) return kReplyMemFull;
        // Looked up again because resizing the string may move what the slot pointer refers to.
        // The text goes after the 4-byte length.
        slot = TblEltDataPtr(heap, table, nullptr, 0);
        if (!s.empty()) std::memcpy(*static_cast<HandleSlot *>(static_cast<void *>(slot))->get() + 4, s.data(), s.size());
    }
    // Entries past the new ones go.
    TablePrivate *pd = TablePrivateOf(heap, table);
    if (!pd) return 0;
    HandleSlot &slot = rowHeaders ? pd->rowHeaders : pd->columnHeaders;
    if (UHandle h = slot.get(); h && TableCount(h) > int32(texts.size())) {
        // The surplus strings are disposed before the count drops, since afterwards nothing would
        // reach them. Going from 5 headers to 3 frees entries 3 and 4.
        for (int32 i = int32(texts.size()), n = TableCount(h); i < n; i++) {
            HandleSlot *s = reinterpret_cast<HandleSlot *>(*h + 4 + 4 * i);
            if (UHandle t = s->get()) DSDisposeHandle(t);
            *s = nullptr;
        }
        const int32 count = int32(texts.size());
        std::memcpy(*h, &count, 4);
    }
    return TablePropertyRedraw(heap, table, DrawNow(p), p);
}

// A colour or size write on the active cell's entry.
int32 WriteCell(ObjHeap heap, int32 table, AttrParams *p, TableCellData cd, int32 mask, int32 redrawRow,
                int32 redrawColumn) {
    const int32 reply = ModifyTableCellData(heap, table, &cd, mask, 0);
    // With no reply bits there is nothing to redraw.
    if (!reply) return 0;
    if (p->hidden) return reply;
    return reply | RedrawTableCells(heap, table, redrawRow, redrawColumn, p->greyed != 0);
}

int32 WriteSize(ObjHeap heap, int32 table, AttrParams *p, const TablePrivate &pd, bool width, int64_t value) {
    TableCellData cd{};
    // A width belongs to a whole column and a height to a whole row, so the other index becomes
    // -2. With active cell (5, 3), a width goes to (-2, 3) and a height to (5, -2).
    cd.row = width ? -2 : pd.activeRow;
    cd.column = width ? pd.activeColumn : -2;
    // Out-of-range sizes are pinned, not refused: 0 becomes 2 and 20000 becomes 16000.
    const int32 size = int32(std::clamp<int64_t>(value, kMinCellSize, kMaxExtent));
    (width ? cd.width : cd.height) = size;
    const int32 reply = ModifyTableCellData(heap, table, &cd, width ? kCellWidth : kCellHeight, 0);
    return reply ? reply | TablePropertyRedraw(heap, table, DrawNow(p), p) | 0x20080 : 0;
}

// A pair property: a read puts {first, second} as readCode; a write takes
// the value's members into out over them. Returns: true for a write whose
// value was taken (false for a read or a refused value).
bool PairAccess(AttrParams *p, int32 readCode, int64_t first, int64_t second, int64_t out[2]) {
    // Preloaded with the present values, so a member the write does not supply keeps its old
    // value; has therefore needs no check.
    out[0] = first;
    out[1] = second;
    if (p->read) {
        AttrPutPair(p, kAttrPair, readCode, out);
        return false;
    }
    bool has[2] = {false, false};
    return AttrGetPair(p, kAttrPair, tdInt32, out, has);
}

}  // namespace

// Reads store their value through p and return 0. Writes return the reply bits of what changed, or
// 0 for a refused value or one that changes nothing.
extern "C" int32 HandleTableClassAttr(ObjHeap heap, int32 table, AttrParams *p) {
    TablePrivate *pd = TablePrivateOf(heap, table);
    if (!pd) return AttrRefuse(p);
    const AttrValue v = AttrValueOf(p);
    const uint32 flags = TableFlags(heap, table);
    // A copy of the state before the write, so comparisons and reported values do not shift while
    // the branches below change the table.
    const TablePrivate now = *pd;
    int64_t pair[2] = {0, 0};
    switch (p->index) {
        case kPropColumns:
        case kPropRows: {
            const bool rows = p->index == kPropRows;
            if (p->read) {
                // The header line counts as shown: 4 visible data rows with column headers read as
                // 5.
                const uint32 n = uint32((rows ? now.visibleRows : now.visibleColumns) +
                                        ((rows ? flags & kTableShowColumnHeaders : flags & kTableShowRowHeaders) ? 1 : 0));
                AttrPutU32(p, v, n);
                return 0;
            }
            int32 n = 0;
            if (!AttrGetI32(p, v, &n)) return 0;
            return WriteShown(heap, table, rows, n);
        }
        case kPropIndexDisplays: {
            const bool shown = !IsHidden(heap, table, kPartTableIndex);
            if (p->read) return AttrPutBool(p, v, shown), 0;
            bool on = false;
            if (!AttrGetBool(p, v, &on) || on == shown) return 0;
            ShowHidePart(heap, table, kPartTableIndex, on ? 1 : 0);
            return 0x30080;
        }
        case kPropVScroll:
        case kPropHScroll: {
            const int32 bar = p->index == kPropVScroll ? kPartTableVScroll : kPartTableHScroll;
            const bool shown = !IsHidden(heap, table, bar);
            if (p->read) return AttrPutBool(p, v, shown), 0;
            bool on = false;
            if (!AttrGetBool(p, v, &on)) return 0;
            // The edit is committed even when the bar's state turns out not to change.
            CommitEditor(heap, table);
            if (on == shown) return 0;
            ShowHideTableScrollBar(heap, table, bar, on);
            return 0x30000;
        }
        case kPropRowHeaders:
        case kPropColumnHeaders: {
            const uint32 bit = p->index == kPropRowHeaders ? kTableShowRowHeaders : kTableShowColumnHeaders;
            if (p->read) return AttrPutBool(p, v, (flags & bit) != 0), 0;
            bool on = false;
            if (!AttrGetBool(p, v, &on)) return 0;
            CommitEditor(heap, table);
            if (on == ((flags & bit) != 0)) return 0;
            // The bit is known to differ from the wanted state here, so toggling it sets it right.
            ObjAt(heap, table)->flags = flags ^ bit;
            return TablePropertyRedraw(heap, table, DrawNow(p), p);
        }
        case kPropSelectionColor: {
            if (p->read) return AttrPutU32(p, v, now.selectionColor), 0;
            uint32 c = 0;
            if (!AttrGetU32(p, v, &c) || c > 0xFFFFFF) return 0;
            pd->selectionColor = c;
            return TablePropertyRedraw(heap, table, DrawNow(p), p);
        }
        case kPropEditCell: {
            if (!PairAccess(p, tdInt32, TableWord(heap, table, kTableEditRowAt), TableWord(heap, table, kTableEditColumnAt),
                            pair))
                return 0;
            const bool colHeaders = (flags & kTableShowColumnHeaders) != 0, rowHeaders = (flags & kTableShowRowHeaders) != 0;
            // Index -1 is allowed just for headers that are shown, and the corner cell is
            // excluded: with both headers, (-1, -1) becomes (-1, 0).
            const int32 row = int32(std::clamp<int64_t>(pair[0], colHeaders ? -1 : 0, INT32_MAX));
            const int32 column = int32(std::clamp<int64_t>(pair[1], rowHeaders && row != -1 ? -1 : 0, INT32_MAX));
            // A cell being edited is committed before the edit moves on.
            int32 reply = 0;
            if (row != TableWord(heap, table, kTableEditRowAt) || column != TableWord(heap, table, kTableEditColumnAt))
                reply = TableCommitCellEditor(heap, table);
            SetTableWord(heap, table, kTableEditRowAt, row);
            SetTableWord(heap, table, kTableEditColumnAt, column);
            if (MakeCellVisible(heap, table, 0)) reply |= TablePropertyRedraw(heap, table, DrawNow(p), p);
            // With the key focus still in the table, the editor is set up again for the new edit
            // cell.
            if (TableHoldsFocus(heap, table) && SetupTableCellText(heap, table, nullptr, nullptr) != mgNoErr)
                reply |= kReplyMemFull;
            return reply;
        }
        case kPropTopLeft: {
            if (!PairAccess(p, tdUInt32, now.topRow, now.leftColumn, pair)) return 0;
            CommitEditor(heap, table);
            // Negative indexes are pinned to 0; there is no upper limit from the data's size.
            const int32 top = int32(std::max<int64_t>(0, pair[0])), left = int32(std::max<int64_t>(0, pair[1]));
            if (top == now.topRow && left == now.leftColumn) return 0;
            pd->topRow = top;
            pd->leftColumn = left;
            return TablePropertyRedraw(heap, table, DrawNow(p), p);
        }
        case kPropSelectionStart:
        case kPropSelectionSize: {
            const TableSelection &s = now.selection;
            const bool start = p->index == kPropSelectionStart;
            // The end is exclusive, so the size is end minus first: rows 2 to 5 read as 3. The
            // subtraction is done in 64 bits so that it cannot overflow.
            if (!PairAccess(p, tdInt32, start ? s.firstRow : int64_t(s.endRow) - s.firstRow,
                            start ? s.firstColumn : int64_t(s.endColumn) - s.firstColumn, pair))
                return 0;
            TableSelection next = s;
            if (start) {
                // Moving the start keeps the size: a selection of rows 2 to 5 moved to 10 becomes
                // 10 to 13. Capping the start at INT32_MAX - rows keeps the new end within int32.
                const int64_t rows = std::abs(int64_t(s.endRow) - s.firstRow), columns = std::abs(int64_t(s.endColumn) - s.firstColumn);
                next.firstRow = int32(std::clamp<int64_t>(pair[0], 0, INT32_MAX - rows));
                next.firstColumn = int32(std::clamp<int64_t>(pair[1], 0, INT32_MAX - columns));
                next.endRow = int32(next.firstRow + rows);
                next.endColumn = int32(next.firstColumn + columns);
            } else {
                // A negative size counts as 0, giving an empty selection at the same start, and
                // the end is pinned to the int32 range.
                next.endRow = int32(std::clamp<int64_t>(int64_t(s.firstRow) + std::max<int64_t>(0, pair[0]), INT32_MIN, INT32_MAX));
                next.endColumn =
                    int32(std::clamp<int64_t>(int64_t(s.firstColumn) + std::max<int64_t>(0, pair[1]), INT32_MIN, INT32_MAX));
            }
            SetTableSelection(heap, table, &next, p->hidden, p->greyed);
            return 0;
        }
        case kPropRowHeaderTexts:
        case kPropColumnHeaderTexts: {
            const bool rows = p->index == kPropRowHeaderTexts;
            if (p->read) return ReadHeaders(p, v, (rows ? now.rowHeaders : now.columnHeaders).get());
            return WriteHeaders(heap, table, p, v, rows);
        }
        case kPropActiveCell: {
            if (!PairAccess(p, tdInt32, now.activeRow, now.activeColumn, pair)) return 0;
            // The lowest index, -2, makes later colour and size accesses address a whole row or
            // column, or the whole table when both are -2. Nothing is redrawn, as no attribute
            // changes.
            pd->activeRow = int32(std::clamp<int64_t>(pair[0], -2, INT32_MAX));
            pd->activeColumn = int32(std::clamp<int64_t>(pair[1], -2, INT32_MAX));
            return 0;
        }
        case kPropTextColor:
        case kPropBackColor: {
            const bool text = p->index == kPropTextColor;
            TableCellData cd{now.activeRow, now.activeColumn, 0, 0, 0, 0, 0, 0, 0, 0};
            if (p->read) {
                GetTableCellData(heap, table, &cd);
                return AttrPutU32(p, v, text ? cd.textColor : cd.backColor), 0;
            }
            uint32 c = 0;
            // kDColorNone is accepted as a background but refused as a text colour.
            if (!AttrGetU32(p, v, &c) || (text ? c >= kDColorNone : c > kDColorNone)) return 0;
            (text ? cd.textColor : cd.backColor) = c;
            return WriteCell(heap, table, p, cd, text ? kCellTextColor : kCellBackColor, now.activeRow, now.activeColumn);
        }
        case kPropCellSize:
        case kPropWidth:
        case kPropHeight: {
            TableCellData cd{now.activeRow, now.activeColumn, 0, 0, 0, 0, 0, 0, 0, 0};
            // Looked up for writes too, because a pair write starts from the present width and
            // height.
            GetTableCellData(heap, table, &cd);
            if (p->index == kPropCellSize) {
                if (!PairAccess(p, tdUInt32, cd.width, cd.height, pair)) return 0;
                // The two sizes are separate writes to a column entry and a row entry. Both use
                // the copy in now, so the second addresses the same active cell as the first.
                int32 reply = WriteSize(heap, table, p, now, true, pair[0]);
                return reply | WriteSize(heap, table, p, now, false, pair[1]);
            }
            if (p->read) return AttrPutU32(p, v, uint32(p->index == kPropWidth ? cd.width : cd.height)), 0;
            int32 n = 0;
            if (!AttrGetI32(p, v, &n)) return 0;
            return WriteSize(heap, table, p, now, p->index == kPropWidth, n);
        }
        default:
            // The members of the pairs (9, 10, 12, 13, 15, 16, 18, 19, 23
            // and 24) are not addressable by themselves: an access that
            // names one comes from a VI and is refused.
            return AttrRefuse(p);
    }
}
