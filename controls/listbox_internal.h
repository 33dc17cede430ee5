// Internal to the listbox files (listbox.cpp, listboxdraw.cpp,
// listboxtrack.cpp, listboxattr.cpp): the fields of the listbox object and
// the drawing routines the tracking and the properties share.
#pragma once

#include "controls/listbox.h"
#include "objects/fpobject.h"
#include "windows/textrec.h"

inline uint32 ListboxFlags(ObjHeap heap, int32 listbox) { return ObjField<ube32>(heap, listbox, kListboxFlagsAt); }
inline void ListboxSetFlags(ObjHeap heap, int32 listbox, uint32 flags) {
    ObjField<ube32>(heap, listbox, kListboxFlagsAt) = flags;
}
inline int32 ListboxRowHeight(ObjHeap heap, int32 listbox) { return ObjField<be16>(heap, listbox, kListboxRowHeightAt); }
inline int32 ListboxNumRows(ObjHeap heap, int32 listbox) { return ObjField<be16>(heap, listbox, kListboxNumRowsAt); }
inline int32 ListboxTextPart(ObjHeap heap, int32 listbox) { return ObjField<be32>(heap, listbox, kListboxTextPartAt); }
// The text record of the listbox's text part; null without one.
TH ListboxText(ObjHeap heap, int32 listbox);

// Symbol columns, the margins beside left- and right-justified text, and
// the indent of one level.
constexpr int32 kSymbolWidth = 16, kWideSymbolWidth = 22, kTextMarginWidth = 5, kIndentStep = 10;

// Sets (on) or clears the mark bits of item i.
inline void ListboxSetMark(LBD *lbd, int32 i, uint32 mark, bool on) {
    LBItem &item = ListboxItems(lbd)[i];
    item.flags = on ? (item.flags | mark) : (item.flags & ~mark);
}
// The rectangle of item i's row, counted from the first visible row (it
// may lie outside the list).
Rect ListboxRowRect(ObjHeap heap, int32 listbox, const LBD *lbd, int32 i);
// An item's text and its length (0 and "" without text); the length is
// cut to what the text's handle holds.
const char *ListboxItemText(const LBItem &item, int32 *len);
// The number of items with any of the mark bits; *first (may be null) the
// first of them, -1 for none.
int32 ListboxNumMarked(ObjHeap heap, int32 listbox, uint32 mark, int32 *first);

// The listbox object's flag that shows its text part in place of the rows.
constexpr uint32 kListboxShowsText = 0x100000;
// The track modes of a listbox's track state (low 16 bits; the high 16 bits
// are an item index).
enum : int32 {
    kLBTrackNone = 0,
    kLBTrackScrollBar = 1,
    kLBTrackClick = 2,
    kLBTrackShiftUnknown = 4,
    kLBTrackExtend = 5,
    kLBTrackReduce = 6,
    kLBTrackDragClick = 7,
    kLBTrackDragging = 8,
};

// Draws the visible rows among first..last (cut to the visible rows and the
// items) in the draw mode. Without lbd prints a line and draws nothing.
void ListboxDrawContents(ObjHeap heap, int32 listbox, LBD *lbd, int32 first, int32 last, int32 mode);
// Draws one visible row; an item outside the items or the visible rows is
// a broken invariant (reported, nothing drawn).
void ListboxDrawItem(ObjHeap heap, int32 listbox, LBD *lbd, int32 item, int32 mode);
// Redraws after topItem went from oldTop to newTop: invalidates the list
// while the list part waits for an update, else draws the rows and, with
// withBar, the scroll bar.
void ListboxScrollRedraw(ObjHeap heap, int32 listbox, int32 oldTop, int32 newTop, int32 withBar);
// The number of items with the focus mark; *first (may be null) the first.
int32 ListboxNumFocusItems(ObjHeap heap, int32 listbox, int32 *first);
