// Object initialisation: the Init methods (slot 5) that build a new panel
// object from script data (its head, its parts, its images, its text, its
// data type and data-space entries), the making of one new object at a point
// of a panel, and the disposal of an object made that way together with
// everything made for it. Used by panel scripts, the new-object action and
// the panel root's adoption.
#pragma once

#include "objects/dispatch.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// ---- What this code asks of the layers above ----

// Members, with the defaults that hold until those layers register theirs:
//   panelBackground(): the configured panel colour. Default: 0xB3B3B3.
//   defPrecision(): the highest precision of a new numeric (0 single, 1
//     double, 2 extended). Default: 1.
//   transparentLabels(): non-zero when new free labels and control labels
//     made from resources are transparent. Default: 0 (no setting asks for
//     it).
//   listboxSizeToFont(heap, listbox): sets the listbox's row height from its
//     font; 0x80 when its bounds changed, else 0. Default: 0.
//   heapDocRect(heap, r): the panel's document rectangle. Default: the
//     union of the bounds of the panel's top-level objects.
#define QB_OBJ_INIT_SERVICES(X)                                    \
    X(int32, panelBackground, (void))                              \
    X(int32, defPrecision, (void))                                 \
    X(int32, transparentLabels, (void))                            \
    X(int32, listboxSizeToFont, (ObjHeap heap, int32 listbox))     \
    X(void, heapDocRect, (ObjHeap heap, Rect * r))

QB_HOOK_STRUCT(ObjInitServices, QB_OBJ_INIT_SERVICES);
QB_HOOK_DECLARE(ObjInitServices, ObjInit);

extern "C" {
// A representation that every new numeric takes in place of its script's
// when it holds a numeric type code 1..30; external code may set it, the
// system never does.
extern uint8 gBuildDDONumTypeCode;

// A new object of the class named className placed at where: a control or
// indicator (kind 'DDO ') is initialised at where from the script of id
// scriptID and then centred on where; a decoration (kind 'COSM') is
// initialised at where. The panel's selection is emptied first and the
// modification recorded for the panel's VI.
// Returns: the new object (not yet adopted by the panel); 0 when it could
// not be made (unknown class, failed Init: nothing of it is left) or for
// any other kind (a broken invariant).
int32 NewFPBDObject(ObjHeap heap, Point where, uint32 kind, ConstPStr className, int32 unused,
                    int32 scriptID);

// 1 for the classes whose objects are texts (Label, MultiLabel,
// BigMultiLabel, SelLabel) and for the registry's empty slots 15 and 16;
// else 0.
int32 TextPart(DpID id);

// Disposes of an object made by Init (or adopted since) with everything made
// for it: its pieces (text, images, description), its parts and their parts,
// its parts list, a listbox's text part, a controller's display, an
// aggregate's inner display, and the data types it holds in its VI.
// Objects whose owner word names another object than the one that holds
// them are left alone. Returns 0.
int32 DisposeNewObject(ObjHeap heap, int32 object);

// Whether panel scripts may make objects of the class: the classes whose
// Init builds them from script data.
int32 ScriptMakesClass(DpID id);
}

// oSetDir of an object whose class has a SetDir method; no object, a
// decoration or anything else without one is left alone. Returns 1 when
// the object changed, else 0.
int32 SetDirIfMethod(ObjHeap heap, int32 object, int32 indicator);
