// Drag descriptors: what is dragged over or dropped onto a panel, either
// objects of a panel of this program or the items of the window system's
// drag interface; the acceptance of dropped text, the text edit that starts
// after a drop, the scratch words held around a drop of objects, and the
// panel root's drop of dragged objects. Used by the drag handler
// (objects/track.h), the Mouse and Doit methods of labels, paths and the
// panel root (registered over their service tables by the controls layer)
// and the clipboard copy.
#pragma once

#include "objects/actionrec.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbpath.h"
#include "windows/dragdrop.h"
#include "windows/textrec.h"

// The drop types a VI window asks of an outside drag: text and files.
constexpr uint32 kDropTypesWanted = kDragItemText | kDragItemFile;

// The scratch user of a drop of objects: the scratch words of both heaps
// mark the objects already moved or copied.
constexpr int32 kDragScratchUser = 1;

// The window system's drag interface, one door for tests to put fake
// dragged items behind. Every member defaults to the window layer's routine
// of the same name (windows/dragdrop.h), which reports no items.
#define QB_DRAG_DOOR(X)                                                 \
    X(int32, numberItems, (DragRef ref))                                \
    X(MgErr, buildAvailTypes, (DragRef ref, int32 x))                   \
    X(bool, canProvideText, (DragRef ref, int32 index))                 \
    X(bool, canProvideFile, (DragRef ref, int32 index))                 \
    X(MgErr, getText, (DragRef ref, int32 index, UHandle * text))       \
    X(MgErr, getFilePath, (DragRef ref, int32 index, FPath path))

QB_HOOK_STRUCT(DragDoor, QB_DRAG_DOOR);
QB_HOOK_DECLARE(DragDoor, DragDoor);

// What the drop highlight asks of the shell:
//   dropHilitePen(): the pen of the drop-target highlight; 0 draws it in
//     plain black. Default: 0.
#define QB_DRAG_SERVICES(X) X(int32, dropHilitePen, (void))

QB_HOOK_STRUCT(DragServices, QB_DRAG_SERVICES);
QB_HOOK_DECLARE(DragServices, Drag);

extern "C" {
// The source heap while a copied object is adopted into its destination;
// null otherwise.
extern ObjHeap gDDOSrcHeap;
// Forgets gDDOSrcHeap (the transaction services' clearDDOSrcHeap).
void ClearDDOSrcHeap(void);

// ---- The descriptor ----

// An internal drag of the objects listed at selection (an object list of
// heap: count, then offsets) with the maker's value: {heap, 0, selection,
// count, kDragKindsInternal, 0, value}; the count is 0 unless both heap and
// list are given.
void FDInitInternal(ObjHeap heap, int32 selection, int32 value, DragDesc *drag);
// An external drag of the platform reference with the type bits:
// {0, 0, 0, the platform's number of items, types, reference, 0}; the
// platform builds its list of available drop types.
void FDInitExternal(intptr_t reference, uint32 types, DragDesc *drag);
// 1 when the drag comes from this program (any kind bit 0xf0), else 0.
int32 FDAreYouQBSourceType(const DragDesc *drag);
ObjHeap FDGetOHeap(const DragDesc *drag);
// Stores the selection list; the count becomes the list's for an internal
// drag with heap and list, the platform's number of items for an external
// one, else 0. Returns 1.
int32 FDSetHeapSel(DragDesc *drag, int32 selection);
int32 FDSetSkt(DragDesc *drag, int32 object);
int32 FDGetSkt(const DragDesc *drag);
int32 FDGetNumItems(const DragDesc *drag);
// 1 when item (0-based) can be given as text: an external item when the
// platform says so; an internal item whose object stands for a VI (a Type
// Definition that references one, or a Connector Pane). 0 for an item
// outside the drag.
int32 FDCanProvideTextType(const DragDesc *drag, int32 item);
// 1 when object is a Path control and item can be given as a path: an
// external item the platform can give as a file; an internal item that
// stands for a VI with a valid path. 0 otherwise.
int32 FDCanBeSkt(const DragDesc *drag, int32 item, ObjHeap heap, int32 object);
// The item's text into a new handle at *text.
// Returns: mgNoErr (an external drag; *text is left alone when the platform
// has no text); 1 for an internal drag or an item outside the drag, *text
// untouched; mgErrArg for a null text pointer (a broken invariant).
MgErr FDMakeText(const DragDesc *drag, int32 item, LStrHandle *text);
// The item as a path at *path (made when null): the platform's file of an
// external item; the path of the VI an internal item stands for.
// Returns: mgNoErr; 1 for an item outside the drag or an item that stands
// for no VI with a valid path; the platform's error; mgNoErr without a path
// for an internal drag that has no heap or list. A path made here is kept
// at *path even on error (the caller disposes of it).
MgErr FDMakePath(const DragDesc *drag, int32 item, FPath *path);

// ---- Drops ----

// 1 when dropped text may go into the object: a text part or label (part
// ids 10, 11, 12, 16, 22), or an object that follows no master part with
// part id 0; else 0.
int32 AcceptDragText(ObjHeap heap, int32 object);
// Commits the panel's installed text edit, or else gives the panel's window
// the keyboard focus; then installs text (when given) as the panel's text
// edit for part.
void ActivateNewTextObj(ObjHeap heap, int32 part, TH text);
// Reserves the scratch words of heap, and of other when given and
// different, for kDragScratchUser (nested inside a reservation of the same
// user, as the clipboard copy holds one around its drop).
void ReserveScratchForDrag(ObjHeap heap, ObjHeap other);
// Releases what ReserveScratchForDrag reserved.
void ReleaseScratchForDrag(ObjHeap heap, ObjHeap other);
// The panel root's drop of objects dragged from a panel of this program
// (action kActDrop reaching the root of heap): with both heaps' scratch
// words reserved, the source panel's root moves or copies its selection
// through oEditSelection opcode kActDrop; the record's target heap is heap
// when the drop flags hold kDropIntoTarget, else null, and copies from
// another panel that name no acceptor go to root.
// Returns: the edit's reply (checked by the source root when the source is
// another heap); 0 for an outside drag, or a source without a panel root
// or an edit walk.
int32 DropObjects(ObjHeap heap, int32 root, ActionRec *rec);
}
