// The re-size protocol of panel objects and the anchoring of parts: how a
// part follows the part it is attached to (its master part) when that one
// moves or changes size, how an object is laid out again around a changed
// part, and what re-sizing asks of the layers above (listboxes, round
// scales, graph cursors). The classes' Size methods (slot 25, oSize) are in
// objects/objmethods.h. Used by the Size methods, edit operations, property
// writes and the controls.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// The attachment flags of a part (the head's attachment word): how it
// follows its master part (its anchor).
enum AnchorFlags : int32 {
    kAnchorLeft = 0x1,          // horizontal position follows the anchor's left edge
    kAnchorRight = 0x2,         // ... its right edge; with kAnchorLeft: centre kept proportionally
    kAnchorTop = 0x4,           // vertical position follows the anchor's top edge
    kAnchorBottom = 0x8,        // ... its bottom edge; with kAnchorTop: centre kept proportionally
    kAnchorCentred = 0xf,       // the centre keeps its proportional place on both axes
    kAnchorEdgeLeft = 0x10,     // the left edge moves with the anchor's left edge
    kAnchorEdgeRight = 0x20,
    kAnchorEdgeTop = 0x40,
    kAnchorEdgeBottom = 0x80,
    kAnchorEdges = 0xf0,        // stretches with the anchor on all four edges
    kAnchorPropLeft = 0x100,    // the left edge keeps its proportional place across the width
    kAnchorPropRight = 0x200,
    kAnchorPropTop = 0x400,
    kAnchorPropBottom = 0x800,
    kAnchorAuto = 0x1000,       // the position bits of an axis without explicit bits
                                // are chosen from where the part lies
};


// What re-sizing asks of the layers above. Every member is always set.
//   listboxSizeLabelToList(heap, listbox): lays the listbox's text part over
//     its list part. Default: nothing.
//   listboxValidateTopItem(heap, listbox): keeps the first visible item in
//     range after the number of visible rows changed. Default: nothing.
//   fitRoundScaleToRect(heap, scale, oldRect, newRect): refits a round scale
//     from the old to the new rectangle of the part it follows. Default:
//     nothing; answers 0.
//   remapGraphCursors(heap, graph): puts a graph's cursors at the new
//     places of its scales. Default: nothing; answers 0.
#define QB_GEOM_SERVICES(X)                                                                  \
    X(void, listboxSizeLabelToList, (ObjHeap heap, int32 listbox))                           \
    X(void, listboxValidateTopItem, (ObjHeap heap, int32 listbox))                           \
    X(int32, fitRoundScaleToRect, (ObjHeap heap, int32 scale, const Rect *oldRect, const Rect *newRect)) \
    X(int32, remapGraphCursors, (ObjHeap heap, int32 graph))

QB_HOOK_STRUCT(GeomServices, QB_GEOM_SERVICES);
QB_HOOK_DECLARE(GeomServices, Geom);

extern "C" {
// The plot area (its index) a graph's Size method grows while a plot-size
// property write re-sizes the graph's frame; -1 otherwise.
extern int32 gGrowProg;

// The offset scaled from a length of oldLength to newLength: 0, the whole
// length, the half and the three-eighths points (from either end) map to
// the same points of the new length as integer shifts give them; any other
// offset is scaled and rounded to the nearest, ties to even. Equal lengths,
// or an old length of 0, leave the offset as it is. The result is pinned to
// 16 bits.
int16 ScaleCoordinate(int32 oldLength, int32 newLength, int32 offset);
// The attachment flags with kAnchorAuto resolved: each axis without explicit
// edge or proportional bits gets the one position bit that matches where
// the part lies against the anchor's centre (kAnchorAuto stays set). Flags
// without kAnchorAuto come back unchanged.
int32 ResolveAnchorFlags(int32 flags, const Rect *part, const Rect *anchor);
// The part's rectangle after its anchor went from oldAnchor to newAnchor,
// into *result (which starts as *part). An anchor that only moved carries
// the part along whatever the flags.
// Returns: 1 when *result differs from *part, else 0.
int32 ReanchorPartRect(const Rect *oldAnchor, const Rect *newAnchor, const Rect *part, Rect *result,
                       int32 flags);
// Brings the part from its rectangle now to the rectangle to: a move by the
// change of the top-left corner when the size is the same, else a Size
// with the rectangle and partID. Returns the method's result.
int32 MoveOrSizeToRect(ObjHeap heap, int32 part, const Rect *now, const Rect *to, int32 partID);
// The bounds the object's parts give it, into *out: the union of the
// visible parts other than the range indicator (the empty rectangle when
// none is visible); with a range indicator that union grown by 2 on every
// side, to which the range indicator is sized.
// Returns: the range indicator's Size result; 0 without one.
int32 PartsBoundsRect(ObjHeap heap, int32 object, Rect *out);
// Before an object is laid out around part partID: when that part is glued
// by its edges (and not by its position) to the main part, the user's
// change is moved onto the main part: the part goes back to its old
// rectangle (gOldPartRect), the main part takes the change, and the object
// is invalidated before and after.
// Returns: the part id to lay the object out around (the main part's id,
// or partID unchanged).
int32 ResizeMainForPart(ObjHeap heap, int32 object, int32 partID);
// After a part with automatic anchoring re-sized itself (its old rectangle
// in gOldPartRect), moves it so that it keeps its place by its anchor in
// owner. gOldPartRect is kept.
// Returns: 1 when the part moved, else 0.
int32 ReattachPart(ObjHeap heap, int32 owner, int32 part);
// The bounds and text view of a label: with a rectangle, the bounds become
// it and the view keeps its insets; without one, the view is made at least
// as high and wide as "v" in the label's font (widened by the
// justification) and the bounds follow. gOldPartRect becomes the old
// bounds. A label without text record only takes the rectangle.
void LabelSetBounds(ObjHeap heap, int32 label, const Rect *r);
}
