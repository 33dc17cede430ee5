// The Mouse and Doit methods of a panel's structural objects (the panel
// root, front-panel data controllers, groupers and the data display object
// every control builds on), the part tables that say which parts take
// text or may be tracked, and the focus highlight's redraw. Registered by
// CtlInstallServices; the control classes' own Mouse and Doit methods call
// the data display object's methods first.
#pragma once

#include "controls/ctlmethods.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/objpath.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// What these methods ask of other managers, with the defaults that
// hold until those register their own at start-up:
//   dropObjects(heap, root, rec): the panel root's drop of dragged objects
//     (action 12 without an accepting object). Default: 0, nothing dropped.
//   copySelection(heap, subCode), pasteSelection(heap): the clipboard
//     commands of action 45. Default: 0, nothing done.
//   newIdleHelpObj(heap, object, where): notes the object under the mouse
//     (where: the point in its window) for the Help window. Default:
//     nothing.
//   fullKbdCtl(): 1 when every control, not only text controls, takes the
//     keyboard focus in dialogs. Default: 0.
#define QB_STRUCT_MOUSE_SERVICES(X)                                  \
    X(int32, dropObjects, (ObjHeap heap, int32 root, ActionRec * rec)) \
    X(int32, copySelection, (ObjHeap heap, int32 subCode))           \
    X(int32, pasteSelection, (ObjHeap heap))                         \
    X(void, newIdleHelpObj, (ObjHeap heap, int32 object, Point where)) \
    X(int32, fullKbdCtl, (void))

QB_HOOK_STRUCT(StructMouseServices, QB_STRUCT_MOUSE_SERVICES);
QB_HOOK_DECLARE(StructMouseServices, StructMouse);

// The last mouse event that reached a picture control: valid while valid is
// set; cleared at the start of every panel hit test and kept only when a
// picture marked it during that test.
struct LastPictMouse {
    Point where;
    int32 modifiers;
    ObjHeap heap;
    int32 object;
    int32 valid;
};
extern LastPictMouse gLastPictMouse;
// Set while a table handles Tab itself: a control leaving the focus then
// keeps its highlight.
extern int32 gIgnoreTab;

// The methods (slot 7 Mouse: the tracking code; slot 8 Doit: reply bits).
int32 SupCOMouseMethod(ObjHeap heap, int32 root, PanelEvent *ev, PathSeg *seg, ActionRec *rec);
int32 SupCODoitMethod(ObjHeap heap, int32 root, PathSeg *seg, int32 action, ActionRec *rec);
int32 FPDCOOMouseMethod(ObjHeap heap, int32 dco, PanelEvent *ev, PathSeg *seg, ActionRec *rec);
int32 FPDCOODoitMethod(ObjHeap heap, int32 dco, PathSeg *seg, int32 action, ActionRec *rec);
int32 GrouperOMouseMethod(ObjHeap heap, int32 object, PanelEvent *ev, PathSeg *seg, ActionRec *rec);
int32 GrouperODoitMethod(ObjHeap heap, int32 object, PathSeg *seg, int32 action, ActionRec *rec);
int32 DDOOMouseMethod(ObjHeap heap, int32 object, PanelEvent *ev, PathSeg *seg, ActionRec *rec);
int32 DDOODoitMethod(ObjHeap heap, int32 object, PathSeg *seg, int32 action, ActionRec *rec);

// 0 for Booleans, colour boxes and rings, 1 for every other class: whether a
// control in a dialog takes the keyboard focus as a text entry.
int32 IsTextFocusClass(ObjHeap heap, int32 object);
// Whether a click on the part starts text entry; whether the part may be
// tracked, and take text keys, even when its control is not operable.
int32 IndEditTextPart(int32 partID);
int32 IndTrackPart(int32 partID);
int32 IndEditTextKeyPart(int32 partID);
// Invalidates the object's focus highlight and the pixel at its top-left
// corner in the panel's window.
void InvalHiliteForDDO(ObjHeap heap, int32 object);

// The methods above for the class registry.
CtlMethodTable StructMouseMethods(void);
// Points the Mouse and Doit slots that no table filled, of every class
// below the data display object or the grouper, at the data display
// object's and the grouper's methods, until those classes have their own;
// registers the path and highlight services over the keyboard's hooks.
// Called by CtlInstallServices after every table.
void StructMouseInstallServices(void);
