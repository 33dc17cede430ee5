// The scale class (class Scale): its drawing, actions, data pointer and the
// hit test of its ticks and labels. Registered by GraphInstallServices;
// the mouse of scales and the graphs' own scale handling call the hit test.
#pragma once

#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "platform/qbstring.h"

// The scale's two out-of-range colour boxes (colour scales) and its ramp.
constexpr int32 kPartScaleRamp = 69;

extern "C" {
// The Draw method: nothing for a hidden scale or one outside the area to
// draw; else its parts back to front (label and ticks excepted), the arc of
// a round scale whose limit ticks are lines, then each tick and shown label
// at its position, a label of a disabled ring item veiled in the panel's
// background colour. value: the ring-text list that labels the scale, or
// null. Returns 0.
int32 ScaleODrawMethod(ObjHeap heap, int32 scale, const void *value, int32 passThrough, int32 mode);
// The Doit method: the scale's pop-up item (the scale itself), a typed
// label (a limit, the increment, a marker or a ring text), tracking and
// colour changes of its parts. A label edit that the action ends clears the
// scale's label under edit.
// Returns: the reply bits (0x80: the scale was laid out again).
int32 ScaleODoitMethod(ObjHeap heap, int32 scale, PathSeg *seg, int32 action, ActionRec *rec);
// The DataPtr method: for the colour boxes (parts 8012, 8013) the address
// of the colour each shows (the box at the smaller pixel the colour beyond
// that end of the range); null for anything else or with out given.
void *ScaleODataPtrMethod(ObjHeap heap, int32 scale, int32 part, int32 which, UHandle *out);
// Which tick or label of the scale lies under pt: walks the positions; a
// major tick less than 3 pixels across on a straight scale is hit 1 pixel
// beside it.
// Returns: kPartScaleMarkers (the label), 40 (a major tick), 45 (a minor
// tick) with *labelIndex its position's index; 0 with *labelIndex -1.
int32 ScaleHitTest(ObjHeap heap, int32 scale, const Point *pt, CPStrHandle rings, int32 *labelIndex);
}
