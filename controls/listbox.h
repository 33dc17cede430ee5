// The listbox's data and layout: its data in the VI's data space (the first
// visible item, the item activated last and the items, each with its flags,
// symbol and text), the rows its font gives it, the rectangles of its list
// and scroll bar, its text part laid over the list, scrolling to an item,
// and the selection marks kept in step with its value. Used by the listbox
// control, dialog lists, object initialisation and re-sizing (through their
// services), and the tests.
#pragma once

#include <cstddef>

#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// The listbox's options (its lbFlags word).
enum : uint32 {
    kListboxModeMask = 0x0003,      // selection mode 0..3
    kListboxAtLeastOne = 0x0001,    // at least one item stays selected
    kListboxSeveral = 0x0002,       // several items may be selected
    kListboxToggle = 0x0004,
    kListboxDrag = 0x0008,
    kListboxKeyMatch = 0x0030,
    kListboxTallSymbols = 0x0400,   // rows at least 18 pixels high with symbols
    kListboxActivate = 0x0800,
    kListboxSymbols = 0x1000,
    kListboxArray = 0x2000,         // the value is an array of indices
    kListboxNoScrollBar = 0x4000,
    kListboxWideSymbols = 0x8000,   // 22-pixel symbol column, custom symbols
};
// Where the listbox object keeps its options.
constexpr int32 kListboxFlagsAt = 52;

// An item's flags.
enum : uint32 {
    kLBItemDisabled = 0x01,
    kLBItemSelected = 0x02,
    kLBItemUnselectable = 0x04,
    kLBItemFocus = 0x08,
    kLBItemSeparator = 0x10,
};
// A symbol word's separator bit.
constexpr uint32 kLBSymbolSeparator = 0x8000;

// The listbox's data as it lies in the data space (typed data, native).
struct LBItem {
    uint32 flags;
    uint32 symbol;             // low 16 bits: the symbol number (int16)
    HandleSlot text;           // LStr handle
};
static_assert(sizeof(LBItem) == 12);
struct LBD {
    uint16 topItem;
    int16 activeItem;          // -1 when none
    HandleSlot items;          // 1-D array of LBItem
};
static_assert(sizeof(LBD) == 8 && offsetof(LBD, items) == 4);

extern "C" {
// The listbox's data; null while it has none (no data-space entry, or the
// entry outside the panel's data space).
LBD *ListboxLBD(ObjHeap heap, int32 listbox);
// The number of items of the data (0 for null or no array).
int32 ListboxItemCount(const LBD *lbd);
// The items of the data; null when it has none.
LBItem *ListboxItems(LBD *lbd);

// The change of topItem that shows item i (pinned to the items) in the
// visible rows: mode 0 at the top or the bottom, whichever is nearer, 1 and
// 4 in the middle, 2 and 5 at the top, 3 and 6 at the bottom; modes below 4
// answer 0 for an item already visible; any other mode gives top 0.
int32 ListboxScrollToItemOffset(ObjHeap heap, int32 listbox, int32 item, int32 mode, LBD *lbd);
// Keeps topItem so that no row below the last item shows (and not below 0).
// Returns: the change of topItem.
int32 ListboxValidateTopItem(ObjHeap heap, int32 listbox);
// The list part's rectangle without (*list) and with only (*scrollBar, empty
// without one) the scroll bar; either may be null.
// Returns: 1 when the listbox has a scroll bar.
int32 ListboxListRects(ObjHeap heap, int32 listbox, Rect *list, Rect *scrollBar);
// Sets the row height from the text part's font (at least 14, or 18 with
// tall symbols, when symbols are shown) and, when it changed, the number of
// rows and the list part's bottom.
// Returns: 0x80 when the list part's bounds changed, else 0.
int32 ListboxSizeToFont(ObjHeap heap, int32 listbox);
// Lays the text part over the list, right of the symbol column or the left
// margin. Returns: 1 when the text part was re-sized.
int32 ListboxSizeLabelToList(ObjHeap heap, int32 listbox);
// Keeps the item's flags 0x04 and 0x10 in step with its symbol word.
void ListboxSetFlagsFromGlyph(LBItem *item);
// The image of built-in symbol 1..36; 0 for any other number.
int32 ListboxGlyphToImage(int32 symbol);
// The number of selected items; *first (may be null) gets the first one's
// index, -1 when none.
int32 ListboxNumSelectItems(ObjHeap heap, int32 listbox, int32 *first);
// Sets the items' selection marks from the value (null: item 0 of a scalar
// listbox, none of an array one): a disabled item is never marked, a marked
// one missing from the value is unmarked. With redraw, each changed row is
// invalidated. Returns: 1 when a mark changed, else 0.
int32 ListboxUpdateItemsFromData(ObjHeap heap, int32 listbox, const void *value, int32 redraw);
// Writes the selection into the value: the highest selected index (-1
// none), or the selected indices in ascending order (an array handle in the
// slot at value). Returns: 8 when the value changed, 0 when not, 16 when
// the array could not grow.
int32 ListboxWriteValue(ObjHeap heap, int32 listbox, void *value, LBD *lbd);
// Gives the data count items (new ones empty) and keeps topItem in range.
// Returns: the resize's error.
MgErr ListboxSetNumItems(ObjHeap heap, int32 listbox, int32 count);
}

// Registers the listbox's services with object initialisation and
// re-sizing (called by CtlInstallServices).
void CtlInstallListboxServices(void);
