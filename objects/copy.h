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
// Takes back what the type definition's copy told the linker: the use of
// its defining VI by the copy's call site in the panel heap, and by the
// panel's VI. Called before the copy goes while its heap's VI stays (the
// clipboard VI when it is emptied), so that a later copy at the same place
// is a new call site.
void UnlinkTypeDefCopy(ObjHeap heap, int32 typeDef);
}
