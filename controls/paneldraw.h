// Drawing of the panel and of its structural objects: the Draw methods of
// the panel root, data controllers, groupers, data display objects,
// clusters, arrays, cosmetics and labels, the draw-mode check and the
// services the drawing asks of later or higher subsystems, with the panel
// objects' current track registered among them. The controls'
// own Draw methods end in DDOODrawMethod; window updates, printing and the
// clipboard picture start at the panel root's oDraw.
#pragma once

#include "controls/ctlmethods.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// Draw modes (the mode argument of oDraw).
enum DrawMode : int32 {
    kDrawWholePanel = 0,   // printing, clipboard picture, panel image; panel root only
    kDrawBlinkPhase = 1,   // alarm-list parts in the blink colours
    kDrawBlinkNormal = 2,  // normal phase of a blinking object
    kDrawNormal = 4,
    kDrawPlain = 8,        // accepted; drawn like kDrawNormal
};

// What the panel drawing asks of other subsystems, with defaults that answer
// as those do when they have nothing to say:
//   blinkColors(fg, bg): the blink colours (preferences "blinkFG" and
//     "blinkBG"). Default 0xFFFF00 and 0xFF0000.
//   heapDocRect(heap, r): the panel's document rectangle, which printing
//     and the panel image paint. Default: the heap's visible rectangle.
//   getSetCurrentTrack(heap, object): the object of heap the mouse tracks,
//     0 when the track is in another heap or there is none; while it is in
//     heap, a non-negative object replaces it (-1 only asks). Answers the
//     one before. Default: none (0), nothing kept
//     (PanelDrawInstallCurrentTrack registers the panel objects' track).
//   getSetCurrentTrackState(heap, state): the same for the tracking state,
//     which any state but -1 replaces (a state word may be negative).
//   moveWithoutBackup(heap, object, delta): moves an object without an undo
//     backup. Default: oMove.
//   inArrSelection(heap, array, dataSpace): the array's element selection,
//     0 when none. Default: none.
//   drawArraySel(selection, cell): draws the selection mark of a cell.
//     Default: nothing.
#define QB_PANEL_DRAW_SERVICES(X)                                          \
    X(void, blinkColors, (uint32 * fg, uint32 * bg))                       \
    X(void, heapDocRect, (ObjHeap heap, Rect * r))                         \
    X(int32, getSetCurrentTrack, (ObjHeap heap, int32 object))             \
    X(int32, getSetCurrentTrackState, (ObjHeap heap, int32 state))         \
    X(int32, moveWithoutBackup, (ObjHeap heap, int32 object, const Point *delta)) \
    X(intptr_t, inArrSelection, (ObjHeap heap, int32 array, UHandle dataSpace)) \
    X(void, drawArraySel, (intptr_t selection, const Rect *cell))

QB_HOOK_STRUCT(PanelDrawServices, QB_PANEL_DRAW_SERVICES);
QB_HOOK_DECLARE(PanelDrawServices, PanelDraw);

extern "C" {
// ---- Draw methods (slot 18) ----
// Arguments: heap, object, the value to show (null: what the object holds
// now), the pass-through word, the draw mode. They answer 0.

// Panel root: paints the panel colour (none while gDrawingPICT is 1), then
// its top-level objects back to front with the VI's data space, mode 4.
int32 SupCODrawMethod(ObjHeap heap, int32 root, const void *value, int32 word, int32 mode);
// Data controller: its data display object with the control's value.
int32 FPDCOODrawMethod(ObjHeap heap, int32 dco, const void *base, int32 word, int32 mode);
int32 GrouperODrawMethod(ObjHeap heap, int32 grouper, const void *value, int32 word, int32 mode);
// The last step of every control's Draw method: (class 77 only) its parts,
// then the key-focus frame and the greyed veil. Nothing while hidden or while
// gDrawTabSel is 0.
int32 DDOODrawMethod(ObjHeap heap, int32 ddo, const void *value, int32 word, int32 mode);
int32 StdClustODrawMethod(ObjHeap heap, int32 cluster, const void *value, int32 word, int32 mode);
// Array: its parts, then every visible cell with the one element object
// moved from cell to cell; the element object ends where it started.
int32 IndArrODrawMethod(ObjHeap heap, int32 array, const void *value, int32 word, int32 mode);
int32 CosmODrawMethod(ObjHeap heap, int32 cosm, const void *value, int32 word, int32 mode);
// Multi-frame cosmetics: value, when given, is an int16 frame index read as
// unsigned and pinned to the frames.
int32 MultiCosmODrawMethod(ObjHeap heap, int32 cosm, const void *value, int32 word, int32 mode);
int32 BigMultiCosmODrawMethod(ObjHeap heap, int32 cosm, const void *value, int32 word, int32 mode);
// Labels: value, when given, is a long string (int32 length, bytes) taken by
// a label that is a part; the label holding the installed text keeps it.
int32 LabelODrawMethod(ObjHeap heap, int32 label, const void *value, int32 word, int32 mode);
// Multi-labels: value, when given, is an int16 item index read as unsigned
// and pinned to the items.
int32 MultiLabelODrawMethod(ObjHeap heap, int32 label, const void *value, int32 word, int32 mode);

// ---- Support ----

// Loads item text number item of the multi-label's list (the last one for a
// larger index; the empty text for an empty list) into its text record,
// through the backslash-code expansion when the label shows codes.
// Returns: the text engine's result (mgNoErr, mgErrMemFull).
MgErr MLabelReplaceText(ObjHeap heap, int32 label, int32 item);
// On a panel heap, or for mode 8, a mode other than 1, 2, 4 or 8 is a broken
// invariant (reported, *mode left as it is); on any other heap *mode
// becomes 4, so nothing blinks outside front panels.
void CheckDrawMode(ObjHeap heap, int32 *mode);
// 1 when the image reference names one of the built-in label frames
// (negative high half, low half within those of built-in graphics 9..20);
// else 0.
int32 IsLabelFrameImage(int32 imageRef);
// The blink colours in force (blinkColors).
void DrawBlinkColors(uint32 *fg, uint32 *bg);
}

// The Draw methods above for the class registry (CtlInstallServices).
CtlMethodTable PanelDrawMethods(void);
// Registers the panel objects' current track (objects/transact.h) as
// getSetCurrentTrack and getSetCurrentTrackState. CtlInstallServices calls
// it.
void PanelDrawInstallCurrentTrack(void);

// An index passed as data to a multi-frame cosmetic or a multi-label: an
// int16 read as unsigned (so -1 selects the last), pinned to count (> 0)
// items.
int32 PinnedIndex(const void *value, int32 count);
// The frames of a multi-frame cosmetic (frameSize: kMultiFrameSize, or
// kBigFrameSize for a big one), cut to those that lie inside the object.
int32 CosmFrameCount(ObjHeap heap, int32 cosm, int32 frameSize);
