// Moving panel objects: the rectangle the last moved or re-sized object
// covered before the change, which callers invalidate and owners lay
// themselves out around. The classes' Move methods (slot 26, oMove) are in
// objects/objmethods.h. Used by the re-size protocol, edit operations,
// copies, property writes and the controls.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

extern "C" {
// Overwritten by every Move of a cosmetic, grouper or scale and by every
// Size with that object's bounds before the change: after a move or size of
// a composite object it holds the object's own old bounds. User-interface
// thread only.
extern Rect gOldPartRect;
}

// Releases the image whose id the object's word at `at` holds (a saved
// background, a plot or picture cache) and clears the word.
// Returns: true when there was one.
bool ReleaseObjImage(ObjHeap heap, int32 object, int32 at);
