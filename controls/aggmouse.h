// Mouse and Doit of aggregates and refnums: clusters, arrays and refnums
// let the hit test reach the objects inside them through their frame, route
// actions to the element, move the keyboard focus into, through and out of
// themselves, and keep an array's single element display on the cell being
// operated; the selection marks of array cells. Registered by
// CtlInstallServices; the selection marks through the panel drawing's
// services.
#pragma once

#include "controls/ctlmethods.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// The corners of a cell that an array's selection mark names.
enum : int32 {
    kSelCornerTopLeft = 1,
    kSelCornerTopRight = 2,
    kSelCornerBottomLeft = 4,
    kSelCornerBottomRight = 8,
    kSelWholeCell = 15,
};

extern "C" {
int32 StdClustOMouseMethod(ObjHeap heap, int32 cluster, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 StdClustODoitMethod(ObjHeap heap, int32 cluster, PathSeg *seg, int32 action, ActionRec *rec);
int32 IndArrOMouseMethod(ObjHeap heap, int32 array, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 IndArrODoitMethod(ObjHeap heap, int32 array, PathSeg *seg, int32 action, ActionRec *rec);
int32 StdRefNumOMouseMethod(ObjHeap heap, int32 refnum, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 StdRefNumODoitMethod(ObjHeap heap, int32 refnum, PathSeg *seg, int32 action, ActionRec *rec);

// Before an aggregate asks its contents: for a pop-up (code 4) on a frame
// without flag 0x800 the object-menu list is cleared and the pop-up level
// zeroed; the three path segments from seg on are saved into save.
// Returns: code.
int32 SaveInnerPath(ObjHeap heap, int32 frame, PathSeg *seg, PathSeg *save, ActionRec *rec, int32 code);
// After the contents answered nothing useful: the hit is the frame (part
// 28), the segments are put back, and for a pop-up the frame's own menu is
// built. Returns: code.
int32 RestoreInnerPath(ObjHeap heap, int32 frame, PathSeg *seg, const PathSeg *save, ActionRec *rec, int32 code);
// Ends the path at the aggregate, which takes the keyboard focus and shows
// its highlight. Returns: reply without 0x800 and 0x100000 (and without 0x1
// when the focus could not be installed).
int32 LeaveAggWithTab(ObjHeap heap, int32 aggregate, PathSeg *seg, int32 reply);
// Sends action 15 to a part (id, ordinal) of object through seg.
// Returns: the part's reply; 0 when there is no such part.
int32 DoitOnPart(ObjHeap heap, int32 object, int32 partID, int32 partOrd, PathSeg *seg, ActionRec *rec);
// Moves the keyboard focus one step through an array (action 15 only):
// between its index displays and its visible cells, wrapping round.
// Returns: the reply of an index display that took the focus, with 0x1;
// else reply without 0x800 and with 0x1, the path then on the new cell.
int32 TabInstallArray(ObjHeap heap, int32 array, PathSeg *seg, int32 reply, ActionRec *rec, int32 action);
// Moves the array's element display to the segment's cell (showing that
// element, or the default element beyond the data) and sends it the action.
// Returns: the element display's reply.
int32 IndArrMoveAndDoit(ObjHeap heap, int32 array, PathSeg *seg, int32 action, ActionRec *rec);
// After an index display of the array was edited (reply 0x8): when the
// index of its dimension changed the array shows its value again and the
// reply gains 0x10000. Returns: the reply.
int32 IndArrIndexChanged(ObjHeap heap, int32 array, ActionRec *rec, int32 reply, const int32 *now,
                         const int32 *before, int32 dims);
// 1 when an aggregate passes the action to its contents: every action but
// 15, which a hidden or (outside edit mode) disabled aggregate keeps.
int32 AggShouldDoit(ObjHeap heap, int32 aggregate, int32 action);
// 1 when the object lies inside an array.
int32 PartOfArray(ObjHeap heap, int32 object);
// The selection mark of the cell where the array's element display stands
// (a corner mask: 15 inside the selection, 3, 5, 10 or 12 an insertion
// line's edge, 0 none). An index record shorter than the array's
// dimensions marks nothing.
int32 InArrSelection(ObjHeap heap, int32 array, UHandle ds);
// Draws a selection mark in the cell rectangle with the current pen:
// single pixels at the named corners, lines along the named edges, a frame
// for the whole cell; any other mask draws nothing.
void DrawArraySel(int32 mask, const Rect *cell);
}

// The methods above for the class registry.
CtlMethodTable AggMouseMethods(void);
// Registers the selection marks with the panel drawing.
void CtlInstallAggServices(void);
