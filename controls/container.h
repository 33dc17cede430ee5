// The Container's methods of the controls layer: its drawing (its parts and
// the picture stored in place of its object), mouse, keys and focus,
// property access (its size) and pop-up menu. The rest of the class lives
// with the panel objects (objects/container.h).
#pragma once

#include "controls/ctlmethods.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// The container's property cluster: after the common properties, the size
// pair {width, height} (0), its width (1) and its height (2), in pixels of
// the control's bounds. A written size is clamped to 0..kContMaxSize.
constexpr int32 kContAttrCount = 3;
constexpr int32 kContMaxSize = 16000;

int32 StdContODrawMethod(ObjHeap heap, int32 container, const void *value, int32 word, int32 mode);
int32 StdContOMouseMethod(ObjHeap heap, int32 container, PanelEvent *ev, PathSeg *seg, ActionRec *rec);
int32 StdContODoitMethod(ObjHeap heap, int32 container, PathSeg *seg, int32 action, ActionRec *rec);
int32 StdContOAttributeMethod(ObjHeap heap, int32 container, AttrParams *p, int32 mode);
int32 StdContOPopUpMethod(ObjHeap heap, int32 container, void *state);

// The methods above, for the class tables.
CtlMethodTable ContainerMethods(void);
