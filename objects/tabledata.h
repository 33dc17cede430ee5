// A table's private data as it lies in the VI's data space (typed data of
// the built-in table record, native), followed by the table's default
// element, and the entries of its cell-attribute list. Used by the table
// control (controls/table*.cpp), the edit operations on its selected range
// and the tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "objects/fpobject.h"
#include "platform/objheap.h"
#include "types/dataspace.h"
#include "types/typedesc.h"

// One entry of the cell-attribute list (and the record the cell-attribute
// routines fill). Row -1 is the header row, -2 all rows; column likewise.
struct TableCellData {
    int32 row;
    int32 column;
    int32 font;        // in the list: an index into the font list
    int32 style;       // text mode bits: 0x30 justification, 0x4000 to the cell editor
    uint32 textColor;
    uint32 backColor;  // kDColorNone: the content's fill colour
    int32 width;
    int32 height;
    int32 blink;       // kTableBlinkOn: the cell blinks
    int32 setMask;     // the fields this entry sets (kCell...); 0 an empty entry
};
static_assert(sizeof(TableCellData) == 40);

// The set-mask bits (also the masks of the cell-attribute routines).
enum : int32 {
    kCellFont = 0x1,
    kCellStyle = 0x2,
    kCellTextColor = 0x4,
    kCellBackColor = 0x8,
    kCellWidth = 0x10,
    kCellHeight = 0x20,
    kCellBlink = 0x40,
};
constexpr int32 kTableBlinkOn = 'y';

// The selection: rows [firstRow, endRow) and columns [firstColumn,
// endColumn); an empty range in a dimension is an insertion mark there.
struct TableSelection {
    int32 firstRow, firstColumn, endRow, endColumn;
};

struct TablePrivate {
    int32 topRow;
    int32 leftColumn;
    int32 visibleRows;     // data rows starting inside the content area (set by each full draw)
    int32 visibleColumns;
    TableSelection selection;
    uint32 selectionColor;  // kDColorNone: transparent
    HandleSlot rowHeaders;  // 1-D array of string, by row
    HandleSlot columnHeaders;
    int32 activeRow;        // the cell the cell-attribute properties address (-2 allowed)
    int32 activeColumn;
    HandleSlot cellData;    // 1-D array of TableCellData
    HandleSlot headerDefault;  // string given to header entries made by growth
};
static_assert(sizeof(TablePrivate) == 60 && offsetof(TablePrivate, cellData) == 52);

// The index of the built-in descriptor of TablePrivate in gTDTable.
constexpr int32 kTablePrivateType = 47;

// The most rows (or columns) a view counts as visible: a draw counts those
// that start inside the content area, at most one for every two pixels of
// its 16-bit span.
constexpr int32 kTableMostVisible = 32768;

// Brings a view read from a file (the private data lies in the VI's data
// space, which the VI's load filled from the file) into the ranges the
// table's own routines keep it in, so that no key, click or draw derives a
// cell index below -1 or past the last index from it: the first row and
// column shown 0 or more, as the top-left property stores them; the visible
// counts 0 or more, no more than a draw can count and ending at the last
// index at most; the selection's first row and column 0 or more, as every
// selection is set, and its ends -1 or more (a click on a header ends a
// range there); the active cell -2 or more, -2 naming all rows or columns,
// as the active-cell property stores it.
inline void FitStoredTableView(TablePrivate *pd) {
    pd->topRow = std::max(pd->topRow, 0);
    pd->leftColumn = std::max(pd->leftColumn, 0);
    auto visible = [](int32 count, int32 first) {
        return int32(std::clamp<int64>(count, 0, std::min<int64>(kTableMostVisible, int64(INT32_MAX) - first + 1)));
    };
    pd->visibleRows = visible(pd->visibleRows, pd->topRow);
    pd->visibleColumns = visible(pd->visibleColumns, pd->leftColumn);
    TableSelection &s = pd->selection;
    s.firstRow = std::max(s.firstRow, 0);
    s.firstColumn = std::max(s.firstColumn, 0);
    s.endRow = std::max(s.endRow, -1);
    s.endColumn = std::max(s.endColumn, -1);
    pd->activeRow = std::max(pd->activeRow, -2);
    pd->activeColumn = std::max(pd->activeColumn, -2);
}

// The table's private data; null while it has none (no data-space entry, or
// one that does not lie inside the panel's data space).
inline TablePrivate *TablePrivateOf(ObjHeap heap, int32 table) {
    return reinterpret_cast<TablePrivate *>(PrivateDataSpan(
        reinterpret_cast<UHandle>(heap), ObjField<be32>(heap, table, kTableValueAt), int32(sizeof(TablePrivate))));
}
