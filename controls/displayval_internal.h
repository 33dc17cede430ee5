// Internal to the value display (displayval.cpp, displayctl.cpp): the
// invalidation scopes and the object words both files read.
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
// True, with an internal error reported, when a display is given no value.
bool DVNoValue(const void *value);
// Adds r to the invalid region of the panel's window (none: nothing).
void DVInvalRect(ObjHeap heap, const Rect *r);

