// Internal to the table control (controls/table*.cpp): its object words,
// value and header arrays, the cell-attribute list and its sizes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "controls/table.h"
#include "objects/fpobject.h"
#include "types/typedesc.h"

inline int32 TableWord(ObjHeap heap, int32 table, int32 at) { return ObjField<be32>(heap, table, at); }
inline void SetTableWord(ObjHeap heap, int32 table, int32 at, int32 v) { ObjField<be32>(heap, table, at) = v; }
inline uint32 TableFlags(ObjHeap heap, int32 table) { return ObjAt(heap, table)->flags; }
inline bool TableColumnHeaders(ObjHeap heap, int32 table) {
    return (TableFlags(heap, table) & kTableShowColumnHeaders) != 0;
}
inline bool TableRowHeaders(ObjHeap heap, int32 table) { return (TableFlags(heap, table) & kTableShowRowHeaders) != 0; }

// Sets the cell the cell routines address.
inline void SetTableCurrentCell(ObjHeap heap, int32 table, int32 row, int32 column) {
    SetTableWord(heap, table, kTableCurRowAt, row);
    SetTableWord(heap, table, kTableCurColumnAt, column);
}

// The array handle whose slot is at value (null for none).
inline UHandle TableArrayOf(const void *value) {
    return value ? static_cast<const HandleSlot *>(value)->get() : nullptr;
}
// Size d of a two-dimensional array handle (0 for none).
inline int32 TableDim(UHandle array, int32 d) {
    if (!array) return 0;
    int32 n = 0;
    std::memcpy(&n, *array + 4 * d, 4);
    return n < 0 ? 0 : n;
}
// The count of a one-dimensional array handle (0 for none).
inline int32 TableCount(UHandle array) { return TableDim(array, 0); }

// The table's two-dimensional array type; null when its type is none.
ConstTDPtr TableArrayTD(ObjHeap heap, int32 table);
// The height of row r (-1 the header row) and the width of column c, as
// looked up, pinned to 1..16000 pixels.
int32 TableRowHeight(ObjHeap heap, int32 table, int32 row);
int32 TableColumnWidth(ObjHeap heap, int32 table, int32 column);
// The content area (part 28); false without one.
bool TableContent(ObjHeap heap, int32 table, int32 *content, Rect *rect);
// The content's fill colour (kDColorNone: the default grey).
DColor TableFillColor(ObjHeap heap, int32 table);
// The string of a slot (null or an empty handle: none).
const char *TableSlotText(const void *slot, int32 *len);
// Draws the scroll bar part bar for the table's position, visible count and
// total (TableBarTotal).
void DrawTableBar(ObjHeap heap, int32 table, int32 bar, const void *value);
// A scroll bar's total: the larger of size (the dimension's size + 1) and
// position + visible, which at the last index passes the int32 range: it is
// capped at 2,147,483,647.
inline int32 TableBarTotal(int32 size, int32 position, int32 visible) {
    return int32(std::min<int64>(INT32_MAX, std::max<int64>(size, int64(position) + visible)));
}
// The index after the last of count visible rows (or columns) from first:
// none lies past the last index there is (2,147,483,647).
inline int64 TableVisibleEnd(int32 first, int32 count) {
    return std::min<int64>(int64(first) + count, int64(INT32_MAX) + 1);
}
// The cell-attribute list's entries and count.
TableCellData *TableCellList(TablePrivate *pd, int32 *count);
// LookupTableCellData on the entries of a list (count of them).
void TableLookupIn(const TableCellData *list, int32 count, TableCellData *cd);
// GetTableCellColors with the content's fill colour given.
void TableCellColors(const TableCellData &cd, int32 blinkPhase, DColor fill, DColorBlock *out);
// TblEltDataPtr of the cell at (row, column), with the table's private data
// pd given (null: none).
UPtr TableCellSlot(ObjHeap heap, int32 table, TablePrivate *pd, void *value, int32 row, int32 column, int32 grow);
// The default element after the private data (the value of cells outside
// the data); null without private data or array type.
const void *TableDefaultElement(ObjHeap heap, int32 table);
// Draws the cell editor's text over the edit cell when the table edits it
// in its window and the editor lies over the cell.
void TableDrawCellEditor(ObjHeap heap, int32 table);
// When the table edits a cell in the key focus: the editor deactivated and
// its text committed. Returns: RefreshCell's reply; 0 without an edit.
int32 TableCommitCellEditor(ObjHeap heap, int32 table);
// The table is the panel's key focus (its installed text object).
bool TableHoldsFocus(ObjHeap heap, int32 table);
// A click at pt on cell (row, column), whose text rect is rect, starts text
// tracking in the cell editor: unless the cell is already being edited, the
// edit in progress is committed and the editor set up over rect, installed
// as the panel's text; then the click places the caret (modifiers as
// TTrackSetup's flags). Returns: the committed cell's RefreshCell reply,
// with kReplyMemFull when the editor could not be installed.
int32 TableStartCellTextTrack(ObjHeap heap, int32 table, int32 row, int32 column, const Rect &rect, Point pt,
                              int32 modifiers);
// A move of that track: the editor's selection follows the event's point
// while the table edits a cell.
void TableTrackCellText(ObjHeap heap, int32 table, WEvent *ev);
