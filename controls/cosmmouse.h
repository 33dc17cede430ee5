// The Mouse and Doit methods of cosmetics, labels, multi-string labels and
// the connector pane: the hit test that ends every path reaching a
// decoration or a text, the first step of mouse tracking, text entry in
// labels and the drop of dragged text into a label. Registered through the
// controls layer's method tables; the Mouse and Doit methods of the controls
// call the label methods for their text parts.
#pragma once

#include "controls/ctlmethods.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/objpath.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "windows/textrec.h"

// Flag bit of a cosmetic: an operate click does not track it. On a label:
// cursor queries are answered over its text only.
constexpr uint32 kCosmNotTracked = 0x1;

// What dropping text on a label asks of the drag descriptors, which are not
// built yet. Members, with the defaults that hold until they are:
//   acceptDragText(heap, object): 1 when dropped text may go into the
//     object. Default: 0 (nothing takes dropped text).
//   canProvideText(drag, item): 1 when the item can be given as text.
//     Default: 0.
//   makeText(drag, item, out): the item's text in a new handle at *out.
//     Returns mgNoErr, else an error with *out null. Default: 1 (no text).
//   activateNewTextObj(heap, part, text): commits another installed text
//     edit and installs text (when given) as the panel's text edit for the
//     part. Default: EnterText, then InstallTextObj with mode 1.
#define QB_DRAG_TEXT_SERVICES(X)                                              \
    X(int32, acceptDragText, (ObjHeap heap, int32 object))                    \
    X(int32, canProvideText, (const DragDesc *drag, int32 item))              \
    X(MgErr, makeText, (const DragDesc *drag, int32 item, LStrHandle *out))   \
    X(void, activateNewTextObj, (ObjHeap heap, int32 part, TH text))

QB_HOOK_STRUCT(DragTextServices, QB_DRAG_TEXT_SERVICES);
QB_HOOK_DECLARE(DragTextServices, DragText);

// The methods, with the classes that hold them:
//   CosmOMouseMethod, CosmODoitMethod: Cosmetic, MultiCosmetic,
//     BigMultiCosmetic (and the first step of the label methods);
//   LabelOMouseMethod: Label, SelLabel; LabelODoitMethod: Label, SelLabel;
//   MultiLabelOMouseMethod, MultiLabelODoitMethod: MultiLabel, BigMultiLabel;
//   ConPaneOMouseMethod, ConPaneODoitMethod: Connector Pane.
// Mouse methods answer a tracking code (MouseTrackCode) and end the path at
// the object when it is hit; Doit methods answer DoitReply bits. A Doit
// whose segment does not name the object with mode 2 at the end of the path
// is a broken invariant (assertion; reply 0).
int32 CosmOMouseMethod(ObjHeap heap, int32 object, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 CosmODoitMethod(ObjHeap heap, int32 object, PathSeg *seg, int32 action, ActionRec *rec);
int32 LabelOMouseMethod(ObjHeap heap, int32 label, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 LabelODoitMethod(ObjHeap heap, int32 label, PathSeg *seg, int32 action, ActionRec *rec);
int32 MultiLabelOMouseMethod(ObjHeap heap, int32 label, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 MultiLabelODoitMethod(ObjHeap heap, int32 label, PathSeg *seg, int32 action, ActionRec *rec);
int32 ConPaneOMouseMethod(ObjHeap heap, int32 object, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 ConPaneODoitMethod(ObjHeap heap, int32 object, PathSeg *seg, int32 action, ActionRec *rec);

// During a drag over a label (panel event kind 22): when the panel takes
// dropped text into the label and exactly one item that can be given as
// text is dragged, shows the drop caret at the point in the label's text,
// makes the label the drag's socket, ends the path at the label and sets
// *code to kTrackAcceptText. Otherwise nothing changes.
void LabelAcceptDragText(ObjHeap heap, int32 label, PathSeg *seg, ActionRec *rec, int32 *code);

// The family's entries for the class registry.
CtlMethodTable CosmMouseMethods(void);
