// Internal to the value display (displayval.cpp, displayctl.cpp): the
// invalidation scopes, the object words both files read, and the range
// display the controls ask for.
#pragma once

#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "platform/qbrect.h"
#include "types/typedesc.h"

// Scopes of oInvalidate.
enum DVInvalScope : int32 {
    kInvalWhole = 0,
    kInvalData = 1,
};

bool DVOverlapped(ObjHeap heap, int32 object);
bool DVGreyed(ObjHeap heap, int32 object);
uint32 DVStatus(ObjHeap heap, int32 ddo);
void DVSetStatusBits(ObjHeap heap, int32 ddo, uint32 bits, bool on);
// The control's data type; null when it has none.
ConstTDPtr DVType(ObjHeap heap, int32 ddo);
Rect DVBounds(ObjHeap heap, int32 object);
// Adds r to the invalid region of the panel's window (none: nothing).
void DVInvalRect(ObjHeap heap, const Rect *r);

// The range display: the range state of value checked and shown; answers
// 0x1000 when out of range.
int32 DVRngDisplay(ObjHeap heap, int32 control, const void *value);
// An aggregate's range display folded into reply.
int32 DVAggieRngDisplay(ObjHeap heap, int32 aggregate, const void *value, int32 reply);
// A type definition's inner control's range display.
int32 DVTypeDefRngDisplay(ObjHeap heap, int32 typeDef, int32 inner);
// 1 became out of range, 0 came back, 2 unchanged.
int32 DVRngStatusChange(uint32 before, uint32 now);
