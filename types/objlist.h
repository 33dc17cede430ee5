// List objects {be32 count, count be32 entries} of an object heap, named by
// the object's offset: the type heap keeps its VI-record, type and sorted
// descriptor lists in them, and the layers above (panel heaps, the linker)
// use the same routines. The object's size is kept at a multiple of 16 with
// room for the entries. A list whose count does not fit its object is
// treated as damaged: it is never read or written beyond the object.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"

extern "C" {
// Inserts entry at index (clamped to 0..count; 0x7FFFFFFF appends). When the
// object has no room for one more entry it grows to (size + 16) rounded down
// to a multiple of 16; it may move, and *list then holds its new offset.
// Returns: mgNoErr; the heap's resize error (the list as it was);
// mgErrBadHeap for a damaged list.
MgErr ObjListInsert(ObjHeap heap, int32 *list, int32 entry, int32 index);
// Removes and returns the entry at index (clamped to 0..count-1); 0 when the
// list is empty. Side effects: the freed slot is cleared; when the object
// has more than 16 bytes to spare it shrinks in place, to a multiple of 16
// or by 16 bytes.
int32 ObjListDelete(ObjHeap heap, int32 list, int32 index);
// The index of the last entry equal to value; -1 when none.
int32 ObjListSearch(ObjHeap heap, int32 list, int32 value);
// Removes the last entry equal to value; 1 when there was one, else 0. A
// zero value is a broken invariant (reported, 0).
int32 ObjListSearchDelete(ObjHeap heap, int32 list, int32 value);
// Replaces the last entry equal to oldValue by newValue; its index, or -1.
int32 ObjListReplace(ObjHeap heap, int32 list, int32 oldValue, int32 newValue);
// Removes every 0 entry keeping the order of the rest, clears the freed
// slots and shrinks the object to 4 * count + 4 rounded up to a multiple of
// 16 when that is smaller. A zero offset is a broken invariant (reported).
void CompactObjList(ObjHeap heap, int32 list);
}
