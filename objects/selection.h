// The selection of a panel heap: the one object (at most) on which the edit
// operations act, kept in the List object the heap root record names. Used
// by the pop-up menus, the data paste, the copy into a panel, the mouse
// entry and the engine (through the panel services registered at start-up).
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"

extern "C" {
// Empties the selection: the list's count becomes 0 (the list and its
// storage stay). A null heap, or a heap without a selection list, is left
// alone.
void EmptySelection(ObjHeap heap);
// Makes the object the only one selected: the list is emptied, then the
// object appended (the list may grow and move; the root record follows it).
// Returns: 0; 16 (out of memory) when the list cannot take the object or
// the heap has no selection list, the selection then being empty.
int32 AppendToSelection(ObjHeap heap, int32 object);
// 1 when the object is in the selection, else 0 (also for a heap without a
// selection list).
int32 IsSelected(ObjHeap heap, int32 object);
}
