// The listbox's data and layout: its data in the VI's data space (the first
// visible item, the item activated last and the items, each with its flags,
// symbol and text), the rows its font gives it, the rectangles of its list
// and scroll bar, its text part laid over the list, scrolling to an item,
// and the selection marks kept in step with its value. Used by the listbox
// control, dialog lists, object initialisation and re-sizing (through their
// services), and the tests.
#pragma once

#include <cstddef>

#include "controls/ctlmethods.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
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

// The first icon family of the custom symbols in the application
// resource file.
constexpr int32 kListboxFirstIconID = 10000;

extern "C" {
// ---- Drawing ----

// Redraws the visible rows in the draw mode and, with withBar, the scroll
// bar; only the text part (mode 4) while the listbox shows it in place of
// the rows (object flag 0x100000).
void ListboxImmDraw(ObjHeap heap, int32 listbox, int32 mode, int32 withBar);
// Redraws the list after its items changed: nothing while the listbox or
// its list is hidden; an invalidation while greyed or waiting for an
// update; else the list part and the rows with the scroll bar.
void ListboxContentsChanged(ObjHeap heap, int32 listbox);
// Redraws item's row when it is visible (invalidates it while the list
// waits for an update). A null lbd is a broken invariant (reported).
void ListboxItemChanged(ObjHeap heap, int32 listbox, LBD *lbd, int32 item);
// Draw method: the parts back to front, the rows (marks set from value
// first) and scroll bar over the list part, then the key-focus frame and
// greyed veil. A part of id 28 becomes the list (26). Returns 0.
int32 StdListboxODrawMethod(ObjHeap heap, int32 listbox, const void *value, int32 word, int32 mode);
// DisplayVal method: marks set from newValue with the changed rows redrawn.
// Returns: 0; 0x20000 when the listbox is greyed, or while values go to
// greyed objects, and was invalidated instead; 0 for a hidden one.
int32 StdListboxODisplayValMethod(ObjHeap heap, int32 listbox, const void *oldValue, const void *newValue);

// ---- Operating ----

// Mouse method: the data display object's answer, and for the list part a
// cursor query answered with the list (the one pixel under the pointer, the
// text cursor, over the scroll bar), and no track for a click on the rows
// of a listbox that is not operable (an indicator outside edit mode).
int32 StdListboxOMouseMethod(ObjHeap heap, int32 listbox, PanelEvent *ev, PathSeg *seg, ActionRec *rec);
// Doit method: keys (action 15 on the listbox itself) through
// ListboxDoKey; mouse tracking on the list part (action 14): the scroll
// bar, or a click, Shift-click or drag of the items by ListboxTrackMode;
// at the mouse up the dragged items are moved and the listbox takes the
// keyboard focus. Returns: reply bits (0x8 the value changed, 0x10 memory
// exhausted, 0x10000 scrolled or an item activated; 0x1 while tracking).
int32 StdListboxODoitMethod(ObjHeap heap, int32 listbox, PathSeg *seg, int32 action, ActionRec *rec);
// One tracking step of a click (track modes 2 and 7), a Shift-click (4 to
// 6) or a drag (8) for the event of rec (a mouse down may turn into a mouse
// up when it activates an item through its symbol), over the list
// rectangle. Side effects: the track state, the marks, the value, topItem
// when the pointer is beyond the visible rows.
// Returns: reply bits with 0x1; 0x10 without a value; 0 for an empty list.
int32 ListboxTrackMode(ObjHeap heap, int32 listbox, ActionRec *rec, const Rect *listRect, int32 modifiers, LBD *lbd);
// One step of the scroll bar at pt for the event kind.
// Returns: 0x1, or 0x10001 when topItem changed (the rows redrawn).
int32 ListboxTrackScrollBar(ObjHeap heap, int32 listbox, Point pt, const Rect *bar, int32 eventKind, LBD *lbd);
// Moves the selected items, in order, to the drop position (before item
// drop): those above it end just before it, the others start at it.
// Returns: 0 when nothing moved (or drop outside 0..count); else 0x10008
// with the value rewritten, 0x10000 without a value, 0x10010
// (kReplyMemFull) when the array value could not grow.
int32 ListboxMoveSelected(ObjHeap heap, int32 listbox, int32 drop);
// A key of rec: arrows, Home/End, Page Up/Down, space, newline and
// type-ahead, moving the selection (or the focus mark of a listbox whose
// value is an array of several items) and scrolling.
// Returns: 0x8 when the value changed, 0x10 without a value, else 0.
int32 ListboxDoKey(ObjHeap heap, int32 listbox, ActionRec *rec, LBD *lbd);
// The first selectable item whose text begins with the len characters; when
// none, the one sorting first after them, else the one sorting last before
// them (-1 without selectable items). matchMode 0x20 ignores case.
int32 ListboxTypeAheadFind(int32 matchMode, const uint8 *chars, int32 len, LBD *lbd);
// Whether text begins with the len characters; *after (may be null) tells
// whether text sorts after them.
int32 ListboxMatchText(int32 len, const uint8 *chars, const uint8 *text, int32 textLen, int32 matchMode,
                       int32 *after);
// The nearest selectable item above (vkUp) or below the current one, not
// past limit; the current index when there is none.
int32 ListboxNextSelectable(LBD *lbd, int32 current, int32 limit, int32 vkey);
// Whether pt lies on the symbol of item (symbols shown, item visible).
int32 ListboxSymbolHit(ObjHeap heap, int32 listbox, LBD *lbd, int32 item, Point pt);

// ---- Properties ----

// Reads or writes listbox property p->index (0 rows, 1 width, 2 selection
// mode, 3 key-match mode, 4 scroll bar shown, 5 symbols shown, 6 top item,
// 7 the item activated last, read once, 8 item texts, 9 item symbols, 10
// disabled items). A write clears the activated item and redraws what it
// changed: at once when it is the node's last property of a listbox neither
// hidden nor greyed, else by invalidation.
// Returns: reply bits (0x20080 rows or width changed; 0x10000 redrawn;
// 0x30000 invalidated; 0x10 memory exhausted); 0 without listbox data.
int32 HandleListboxClassAttr(ObjHeap heap, int32 listbox, AttrParams *p);

// ---- Custom symbols ----

// Loads the custom symbols (numbers 1000, 1001, ...) from the icon families
// firstId, firstId + 1, ... of the application resource file, up to the
// first one missing; symbols loaded before are released first.
// Returns: mgNoErr; mgErrMemFull with no custom symbols left.
MgErr ListboxInitIcons(int32 firstId);
// Releases the custom symbols.
void ListboxDisposeIcons(void);
// The number of custom symbols loaded.
int32 ListboxCustomSymbolCount(void);
}

// The listbox's Draw and DisplayVal methods, and its Mouse and Doit
// methods, for the class registry.
CtlMethodTable ListboxDrawMethods(void);
CtlMethodTable ListboxTrackMethods(void);

// The listbox's reader of a VI-strings file: "PRIV" "ITEMS" with one
// "STRING" per item, a different text replacing the item's (replies as the
// panel readers of objects/vishandlers.h).
struct VISParseState;
int32 VISWriteParseStdListboxPrivData(VISParseState *state, int32 message, ObjHeap heap, int32 listbox);

// Registers the listbox's services with object initialisation, re-sizing
// and the strings import (called by CtlInstallServices).
void CtlInstallListboxServices(void);
