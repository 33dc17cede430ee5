// Where a panel object sits: inside an array, a refnum or a type
// definition, under which owner. Each test walks the object's owner words up
// to the panel root. Used by the object layer (through its hooks) and the
// control methods. (The data space a panel heap shows, HeapToDS, is the
// engine's: exec/panelrecords.h.)
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"

extern "C" {
// 1 when the object lies inside a type definition that updates
// automatically (strict word 0, flag 0x20000 clear); the walk goes on only
// through cosmetics and data display objects that are top-level objects or
// the inner control of a type definition. Else 0.
int32 InAutoUpdatingTypeDef(ObjHeap heap, int32 object);
// The refnum whose inner display holds the object (one step below it on
// the owner chain); 0 when none.
int32 InRefNum(ObjHeap heap, int32 object);
// The array whose element display holds the object; 0 when none.
int32 InArray(ObjHeap heap, int32 object);
// 1 when owner is the object's owner or an owner further up; 0 otherwise
// (also for object 0, and for an object asked about itself).
int32 IsObjectOwner(ObjHeap heap, int32 owner, int32 object);
// 1 when some owner is a strict type definition, else 0.
int32 InStrictTD(ObjHeap heap, int32 object);
// 1 when some owner is a type definition, else 0.
int32 InTypeDef(ObjHeap heap, int32 object);
}
