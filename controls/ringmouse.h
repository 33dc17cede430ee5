// Mouse and Doit of rings and colour boxes: a ring's item menu opened by a
// click or by the space key (disabled items dimmed, selectable only in edit
// mode), its stepping skipping disabled items; a colour box's colour
// pop-up asked for by a click and the chosen colour taken into its value
// (a panel's box refuses a transparent colour). Registered by
// CtlInstallServices.
#pragma once

#include "controls/ctlmethods.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// A colour box's depth word, copied into the colour record on a click: the
// depth whose palette its pop-up snaps colours to (0: any colour).
constexpr int32 kColorBoxDepthAt = 52;

extern "C" {
int32 StdRingOMouseMethod(ObjHeap heap, int32 ring, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 StdRingODoitMethod(ObjHeap heap, int32 ring, PathSeg *seg, int32 action, ActionRec *rec);
int32 StdColorNumOMouseMethod(ObjHeap heap, int32 box, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 StdColorNumODoitMethod(ObjHeap heap, int32 box, PathSeg *seg, int32 action, ActionRec *rec);
}

// The methods above for the class registry.
CtlMethodTable RingMouseMethods(void);
