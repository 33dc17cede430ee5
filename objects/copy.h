// Copying panel objects from one panel heap into another (or the same
// one): the Copy methods (slot 27) of the panel classes, declared with the
// other methods in objects/objmethods.h, and the pairing of a ring's item
// texts with its item pictures. Used by the edit operations, the clipboard
// and drags, and by the ring's property handler.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"

extern "C" {
// Gives the ring as many item pictures as item texts: the shorter of its
// texts part (12) and pictures part (14) is lengthened with empty texts or
// with pictures copied from their neighbours (AddPict).
// Returns: 1 when anything was added; 0 when the counts were equal, a part
// is missing or a picture could not be added. The heap may move.
int32 RingItemPairs(ObjHeap heap, int32 ring);
}
