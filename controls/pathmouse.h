// Mouse and Doit of paths, tags, pictures, user items and type definitions:
// a path takes typed text as its value, a dropped file and a choice of its
// validity menu; a tag's text and menu button; a picture remembers the last
// mouse event for running code; a user item hands clicks and actions to the
// dialog that owns it; a type definition passes keys and pop-ups to its
// inner control. Registered by CtlInstallServices.
#pragma once

#include "controls/ctlmethods.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbpath.h"

// What a path control asks of the drag descriptors:
//   canBeSocket(drag, heap, object): 1 when the drag's item may be dropped
//     on the object. Default: 0.
//   makePath(drag, out): the drag's item as a new path at *out. Returns
//     mgNoErr, else an error with *out null. Default: mgErrArg (no path).
#define QB_PATH_DROP_SERVICES(X)                                                \
    X(int32, canBeSocket, (const DragDesc *drag, ObjHeap heap, int32 object)) \
    X(MgErr, makePath, (const DragDesc *drag, FPath *out))

QB_HOOK_STRUCT(PathDropServices, QB_PATH_DROP_SERVICES);
QB_HOOK_DECLARE(PathDropServices, PathDrop);

// The item numbers of the dialog events a user item sends its dialog.
enum : int32 {
    kDlgEventUserMouse = 33,
    kDlgEventUserDoit = 34,
};

extern "C" {
int32 StdPathOMouseMethod(ObjHeap heap, int32 path, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 StdPathODoitMethod(ObjHeap heap, int32 path, PathSeg *seg, int32 action, ActionRec *rec);
int32 StdTagOMouseMethod(ObjHeap heap, int32 tag, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 StdTagODoitMethod(ObjHeap heap, int32 tag, PathSeg *seg, int32 action, ActionRec *rec);
int32 StdPictOMouseMethod(ObjHeap heap, int32 picture, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 UserItemOMouseMethod(ObjHeap heap, int32 item, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 UserItemODoitMethod(ObjHeap heap, int32 item, PathSeg *seg, int32 action, ActionRec *rec);
int32 TypeDefOMouseMethod(ObjHeap heap, int32 typeDef, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 TypeDefODoitMethod(ObjHeap heap, int32 typeDef, PathSeg *seg, int32 action, ActionRec *rec);

// Checks item 1 (Valid Path) of the validity menu for a valid path value,
// item 2 (Not a Path) otherwise; nothing without a value.
void BuildPathValidityMenu(ObjHeap heap, int32 path);
// Installs the text edit of the control's part named by rec's partID, the
// path ending at the part; rec's partID then becomes 0.
// Returns: the install's result (mgNoErr); also 0, with nothing installed,
// when the control has no such part.
int32 DDOInstallText(ObjHeap heap, int32 control, PathSeg *seg, ActionRec *rec);
// The user item's number in its dialog: its controller's place in the panel
// root's element list plus 1; 0 when it has none.
int32 UserItemNumber(ObjHeap heap, int32 item);
}

// The methods above for the class registry.
CtlMethodTable PathMouseMethods(void);
