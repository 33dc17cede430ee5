// Internal to overlap and invalidation (objects/overlap.cpp,
// objects/invalidate.cpp, objects/overlaphooks.cpp): the cosmetic colours
// they read and write, the region test, the grouper rule and the small walks
// they share.
#pragma once

#include <cstddef>

#include "exec/panelrecords.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "objects/bounds.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "platform/bigendian.h"

struct CosmColors {
    DColor fore;
    DColor back;
};

// Whether the object is a cosmetic (class 9 or below it).
bool IsCosmetic(ObjHeap heap, int32 object);
CosmColors GetCosmColors(ObjHeap heap, int32 object);
void SetCosmColors(ObjHeap heap, int32 object, CosmColors colors);
// The frames of a big multi-frame cosmetic that lie inside its block, and
// the colours of frame i of them.
int32 BigMultiFrameCount(ObjHeap heap, int32 object);
CosmColors BigMultiFrameColors(ObjHeap heap, int32 object, int32 i);
inline BigMultiFrame *BigMultiFrameAt(ObjHeap heap, int32 object, int32 i) {
    return reinterpret_cast<BigMultiFrame *>(reinterpret_cast<uint8 *>(ObjAt(heap, object)) + sizeof(MultiCosmRec) +
                                             size_t(i) * sizeof(BigMultiFrame));
}

// Sets (on) or clears mask in the object's flags.
void SetObjMask(ObjHeap heap, int32 object, uint32 mask, int32 on);
// Sets or clears mask on a label (nothing for 0) and makes its text record
// redraw through invalidation (on) or in place.
void SetTextOverlap(ObjHeap heap, int32 label, int32 mask, int32 on);
// Whether r, cut by clip (null: not cut), meets region: 0 for no region
// or an empty cut. With add the cut is united into region afterwards.
int32 OverlapRectTest(const Rect *r, const Rect *clip, DRgn region, bool add);
// The grouper rule: the OR of the parts' oOverlap (leaving out the parts
// of id skip when it is not 0); mask set on the object when that and its own
// rectangle's test (without adding) are both non-zero. Returns the OR.
int32 GrouperOverlapParts(ObjHeap heap, int32 object, DRgn region, const Rect *clip, int32 mask, int32 skip);
