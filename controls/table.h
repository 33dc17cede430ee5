// The table control: a two-dimensional array of strings shown as a grid of
// cells with optional row and column headers, scroll bars, index displays,
// a selection and per-cell text attributes (objects/tabledata.h holds its
// private data and attribute records). Its cell geometry, drawing, cell
// addressing, attributes and properties. Used by the class registry
// (CtlInstallServices), the edit operations' divider drag, overlap and the
// tests.
#pragma once

#include "controls/ctlmethods.h"
#include "graphics/drawport.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "objects/tabledata.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// The table's flag bits (its object flags word).
enum : uint32 {
    kTableGrew = 0x10000,           // the value grew while a cell was addressed for writing
    kTableShowSelection = 0x20000,
    kTableShowColumnHeaders = 0x40000,
    kTableShowRowHeaders = 0x80000,
    kTableSelectionScrolling = 0x200000,
};

// The table's own parts: its index displays (partOrd 0 the left column, 1
// the top row) and scroll bars.
constexpr int32 kPartTableIndex = 8001, kPartTableHScroll = 38, kPartTableVScroll = 39;

// Draw modes of StdTableImmDraw.
enum : int32 {
    kTableDrawGrid = 1,      // grid and selection marks, no erasing (part of a full draw)
    kTableDrawUpdate = 2,    // erase and redraw the cells whose text changed
    kTableDrawAll = 4,       // grid, erase, marks and corner
};
// The blink phase in which blinking cells show the blink colours.
constexpr int32 kTableBlinkPhase = 1;

// TableCellRect's result bits.
enum : int32 {
    kCellHidden = 1,
    kCellClippedBottom = 2,
    kCellClippedRight = 4,
};

// Attributes of a cell without any entry.
constexpr int32 kTableDefaultWidth = 30, kTableDefaultHeight = 16;
constexpr uint32 kTableDefaultBack = 0xB3B3B3;

extern "C" {
// ---- Data and geometry ----

// The cell (cd->row, cd->column) with the attributes the list gives it: the
// all-cells entry, its row's, its column's and its own, each over the one
// before; without a list the defaults (font index 0, style 0, black text on
// 0xB3B3B3, 30 x 16, not blinking, set mask 0x3F). The font stays the index
// into the font list.
void LookupTableCellData(ObjHeap heap, int32 table, TableCellData *cd);
// LookupTableCellData with the font index replaced by the font it names
// (an index outside the font list names its first font).
void GetTableCellData(ObjHeap heap, int32 table, TableCellData *cd);
// The text rect of a cell (row or column -1: a header), relative to the
// panel. Returns: 0, or kCellHidden (rect emptied), kCellClippedBottom and
// kCellClippedRight when the content area cut its bottom or right side.
int32 TableCellRect(ObjHeap heap, int32 table, int32 row, int32 column, Rect *rect);
// What lies under pt in the content area in the hit mode (2 tracking: no
// separators; 1 mouse down and cursor: the header double lines only, with
// the selection shown; 0 every grid line): *row and *column (-1 headers)
// and the zone in *rect. Returns: 0 a cell, 1 the grid line right of
// *column, 2 the one below *row, 3 the header column's double line, 4 the
// header row's; 0 with an empty rect without private data or content.
int32 GetTableContentHit(ObjHeap heap, int32 table, Point pt, Rect *rect, int32 *row, int32 *column, int32 mode);
// How a cell shows the selection: 0 not, 1 the insertion corner, 2 a line
// above (an empty row range), 3 a line left of it (an empty column range),
// 4 inside.
int32 SelectionMarkKind(int32 row, int32 column, const TableSelection *selection);
// Draws the mark of the kind on the cell's box in the current pen.
void DrawSelectionMark(const Rect *box, int32 kind);
// Stores a new selection (first row and column below 0 become 0) and
// redraws the marks that changed (unless noDraw, the selection not shown or
// the table hidden; by invalidation when inval, greyed or overlapped).
// Returns: 0 when it is the stored one, else 0x10000.
int32 SetTableSelection(ObjHeap heap, int32 table, const TableSelection *selection, int32 noDraw, int32 inval);
// The address of the string slot of the table's current cell (words
// kTableCurRowAt, kTableCurColumnAt) in the array whose slot is at value,
// a header's in the header arrays; null for the corner, a cell beyond the
// data without grow, an index below -1 or no private data. With grow the
// array (or header array) is extended to the cell, data growth setting
// kTableGrew; null when memory is short.
UPtr TblEltDataPtr(ObjHeap heap, int32 table, void *value, int32 grow);
// The colours a cell draws in: {text, background, black hint, white hint};
// in the blink phase a blinking cell takes the blink colours.
void GetTableCellColors(ObjHeap heap, int32 table, const TableCellData *cd, int32 blinkPhase, DColorBlock *out);
// The font of entry index of the table's font list; the list's first font
// for an index outside it, the application font without a list.
FontId TableFontAt(ObjHeap heap, int32 table, int32 index);

// Slot 41. Part 0: the current cell's string slot in the table's value,
// grown into (with out: out = the array handle, result its offset in it);
// an index display: the left column (partOrd 0) or top row (1) in the
// private data (with out: the data space, result the offset). Null
// without private data or for a part the table does not have.
void *StdTableODataPtrMethod(ObjHeap heap, int32 table, int32 part, int32 which, UHandle *out);

// ---- Drawing ----

// Draws the content area's cells in the draw mode (kTableDraw...): grid,
// erasing, texts whose string differs from oldValue's (all without one),
// selection marks. Sets the visible row and column counts when it draws the
// grid.
void StdTableImmDraw(ObjHeap heap, int32 table, const void *oldValue, const void *newValue, int32 mode,
                     int32 blinkPhase);
// Draws the parts back to front with the cells over the content and the
// scroll bars' positions.
void DrawTableParts(ObjHeap heap, int32 table, const void *value, int32 mode);
// Draw method: the parts when the table's bounds need drawing, then the
// key-focus frame. Returns 0.
int32 StdTableODrawMethod(ObjHeap heap, int32 table, const void *value, int32 word, int32 mode);
// DisplayVal method. Returns: 0; 0x20000 when it invalidated instead of
// drawing (greyed, overlapped); 0 for a hidden table.
int32 StdTableODisplayValMethod(ObjHeap heap, int32 table, const void *oldValue, const void *newValue);
// Draws one cell's string (no erase) when it is visible.
void TableImmDrawCell(ObjHeap heap, int32 table, int32 row, int32 column);

// ---- Cell editing and keys ----

// Makes (row, column) the edit cell and the current cell and sets the cell
// editor over it (over rect, else the cell's text rect): the cell's string
// (the default element outside the data) fully selected, the cell's
// colours, justification and font. With redrawNow the panel's window is the
// port meanwhile. Nothing more without an editor.
void SetStdTableLabel(ObjHeap heap, int32 table, int32 row, int32 column, const Rect *rect, int32 redrawNow);
// Sets the editor over the edit cell, selects range ({start, end}; null:
// all), activates it and installs it as the panel's text with the table as
// its object (the path at gLastPathSeg names the table).
// Returns: InstallTextObj's error; mgErrArg without an editor.
int32 SetupTableCellText(ObjHeap heap, int32 table, const Rect *rect, const int32 *range);
// Commits the editor's text into the edit cell when commit is set or the
// text was edited (a cell outside the data grows the value; the whole
// table is redisplayed then); otherwise redraws the cell as displayed.
// Returns: 8 a data cell changed, 0x10000 a header changed, 0x10 the
// string could not grow (the cell unchanged), 0 nothing stored.
int32 RefreshCell(ObjHeap heap, int32 table, int32 commit);
// Scrolls so that the edit cell is fully visible (toTopLeft: to the top
// left). Returns: 1 when the top row or left column changed, else 0.
int32 MakeCellVisible(ObjHeap heap, int32 table, int32 toTopLeft);
// Moves the edit cell for the key of rec (Tab, Shift-Tab, arrows with
// Shift, Return, Down with Mk, the focus codes) within the visible cells,
// or the key focus to or from the index displays; seg names the table.
// Returns: reply without 0x800, with the committed cell's bits, 0x1 when
// the focus arrived, and the index display's reply when it took the focus.
int32 MoveTableEditCell(ObjHeap heap, int32 table, PathSeg *seg, int32 reply, ActionRec *rec);
// The common Doit method of data display objects for the table: Tab and
// the other focus codes reaching the table while it holds the key focus
// leave its highlight alone. Returns: its reply.
int32 TableCommonDoit(ObjHeap heap, int32 table, PathSeg *seg, int32 action, ActionRec *rec);
// The keyboard's part of the Doit method after the common one replied
// reply: a key to the table itself (the focus arriving or moving on, the
// edit cell moved, the other keys to the cell editor, committed at Enter,
// Finish or a change), and for an index display a new value redisplaying
// the table and the focus leaving it for the table, the cells or the other
// display. Returns: the reply with those steps' bits.
int32 TableKeyReply(ObjHeap heap, int32 table, PathSeg *seg, int32 action, ActionRec *rec, int32 reply);

// ---- Mouse ----

// Mouse method: the common one's answer, then for a click on a cell the
// track of the table itself (a data cell: selection and text, a header:
// its text; kTrackMouse), on the corner or a header double line the whole
// table, columns or rows selected (kTrackHit for the corner, else
// kTrackMouse); over the frame's margins whole columns, rows or all; the
// cursors of cells, headers and margins; a scroll bar's numbers for its
// track. Disabled or greyed outside edit mode: kTrackHit.
int32 StdTableOMouseMethod(ObjHeap heap, int32 table, PanelEvent *ev, PathSeg *seg, ActionRec *rec);
// Doit method: TableCommonDoit's reply, and for a track event on a scroll
// bar the scrolled cells and index display (ending at the mouse up with
// 0x10000, | 0x20000 when the bar was only invalidated), a value typed into
// an index display shown as a scroll (8 becomes 0x10000), a content colour
// change carried to the all-cells background that followed the fill, and
// for the table's own track events the selection following the mouse with
// Shift and automatic scrolling (0x1 while tracking goes on),
// and the keys through TableKeyReply.
int32 StdTableODoitMethod(ObjHeap heap, int32 table, PathSeg *seg, int32 action, ActionRec *rec);

// ---- Cell attributes and properties ----

// Applies the masked fields of cd (font a FontId) to the cell, row (column
// -2), column (row -2) or all cells that cd names; fontFlags say how the
// font changes (TModifyFont). Returns: reply bits: 0x10000 a font, style,
// size or blink changed, 0x100 a colour changed, 0x10 memory was short.
int32 ModifyTableCellData(ObjHeap heap, int32 table, const TableCellData *cd, int32 mask, int32 fontFlags);
// Reads or writes the table's own property p->index (0..29).
// Returns: reply bits (0 for a read or a refused write).
int32 HandleTableClassAttr(ObjHeap heap, int32 table, AttrParams *p);
}

// The table's readers of a VI-strings file (replies as the panel readers
// of objects/vishandlers.h): "PRIV" with the shown row and column headers
// (a changed header becomes the edit cell's) and the font of each
// cell-attribute entry that sets one ("[row column]" then an optional
// "FONT"; another cell is error 16); "DEFAULT" with one "STRING" per
// non-empty default cell, row by row (a change resets the value).
struct VISParseState;
int32 VISWriteParseStdTablePrivData(VISParseState *state, int32 message, ObjHeap heap, int32 table);
int32 VISWriteParseStdTableDefData(VISParseState *state, int32 message, ObjHeap heap, int32 table);

// The table's methods for the class registry, and its services (the
// overlap's cell editor, the divider drag's cell sizes).
CtlMethodTable TableMethods(void);
void CtlInstallTableServices(void);
