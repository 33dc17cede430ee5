// The cursor properties of graphs and intensity graphs: the active cursor,
// the items of the active cursor (name, colour, hair and point style, show
// name, allow drag, lock style, plot and point index, position), the whole
// cursor list and the list of active cursors. Reached by the graph property
// handlers for the indices past their own cluster.
#pragma once

#include "objects/actionrec.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// The items of the cursor property cluster, in flattened order.
enum CursorAttrItem : int32 {
    kCursAttrActive = 0,
    kCursAttrInfo,
    kCursAttrName,
    kCursAttrColour,
    kCursAttrHairStyle,
    kCursAttrPointStyle,
    kCursAttrShowName,
    kCursAttrAllowDrag,
    kCursAttrLockStyle,
    kCursAttrPlot,
    kCursAttrPoint,
    kCursAttrPosition,
    kCursAttrX,
    kCursAttrY,
    kCursAttrList,
    kCursAttrActiveList,
    kCursAttrCount
};

extern "C" {
// The cursor property of the block's (reduced) index 0..15 of the graph:
// read into or written from the block's value. An index outside 0..15
// writes the debug line "bad index in cursattr %ld" and does nothing.
// Returns: reply bits: 0; 16 when a string or array cannot be sized;
// 0x20000 when a palette control or the plot area was invalidated instead
// of drawn.
int32 HandleCursorsClassAttr(ObjHeap heap, int32 graph, AttrParams *p);

// Reads item of the cursor cluster (1..13: of cursor active; 14 the list;
// 15 the active list) into the block's value.
// Returns: 0; 16 when a string or array cannot be sized.
int32 ReadCursorStyleStuff(ObjHeap heap, int32 graph, AttrParams *p, int32 item, int32 active);
// Writes it: validates, stores, and repairs the plot area and the cursor
// palette. Returns: as HandleCursorsClassAttr.
int32 WriteCursorStyleStuff(ObjHeap heap, int32 graph, AttrParams *p, int32 item, int32 active);
}
