// Parts of panel objects for the fuzz targets that build objects in a panel
// heap of their own. Used by fuzz_scale, fuzz_graphdata and fuzz_table.
#pragma once

#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "platform/objheap.h"
#include "platform/qberrors.h"
#include "types/objlist.h"

// A new part of class cls of the owner, of part id and index ord, at
// bounds, appended to the owner's parts list (made when it has none).
// Returns: the part; 0 when memory ran out.
inline int32 FuzzAddPart(ObjHeap heap, int32 owner, DpID cls, int32 id, int32 ord, const StoredRect &bounds) {
    const int32 part = NewObject(heap, DPDescriptor(cls)->instanceSize, cls);
    if (!part) return 0;
    FPObject *p = ObjAt(heap, part);
    p->owner = owner;
    p->partID = int16(id);
    p->partOrd = int16(ord);
    p->bounds = bounds;
    int32 list = ObjAt(heap, owner)->parts;
    if (!list) list = NewObject(heap, 16, kClassList);
    if (!list || ObjListInsert(heap, &list, part, 0x7FFFFFFF) != mgNoErr) return 0;
    ObjAt(heap, owner)->parts = list;
    return part;
}
