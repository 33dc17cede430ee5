// Laying out a panel object's entries in its VI's data space at run time:
// DoAllocDef opens the data-space builder on the VI that owns the heap,
// sends the object its AllocDef method (slot 55), which appends what the
// object and its parts need (types/dscompile.h) and keeps the offsets in the
// object, and closes the builder. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "types/typedesc.h"

extern "C" {
// Returns: 0; 2 when the builder failed (memory short or a descriptor that
// could not be built): the caller abandons the object. When the data space
// block moved, the VI's code is told (CodeDisposeMsg, then CodeInitMsg when
// it has an init procedure) so that it points into the new block; a VI that
// is running fails an internal check then. Called while the builder is
// already open, it fails an internal check and returns 2, the builder left
// as it was.
int32 DoAllocDef(ObjHeap heap, int32 object);
}

// For AllocDef methods. The descriptor of a type ID of the heap's VI; null
// for an ID it does not use (a stored object may name any number).
ConstTDPtr AllocDefTypeTD(ObjHeap heap, int32 id);
// Appends an entry of type td for the object unless its data offset word
// already names one: the data offset goes to dataAt and the descriptor's
// offset to tdAt. The offset must lie behind the header and leave at least
// bytes of data behind it (0: no such check). A missing descriptor is the
// builder's flag 4 and leaves the words 0. Returns the new entry's data
// offset; 0 when nothing was appended.
int32 AppendDSEntry(ObjHeap heap, int32 object, ConstTDPtr td, int32 flag, int32 dataAt, int32 tdAt, int32 bytes);
