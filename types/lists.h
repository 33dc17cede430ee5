// Two small containers shared by the whole system: generic lists, growable
// arrays of fixed-size elements in one DS handle (the VI server's reference
// lists, the update queues), and list objects, arrays of 32-bit entries kept
// as objects of an object heap (panel heaps, the linker, the type heap).
// Both keep insertion order, search from the end and clamp indexes.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "types/objlist.h"  // the list objects: ObjListInsert and the rest

// The block of a generic list; used in place, without growing, it is a fixed
// generic list. It lives only in memory (native byte order).
struct FixedGenericList {
    int32 capacity;   // elements the block has room for
    int32 count;
    int32 eltSize;    // bytes per element
    int32 unused;
    // count elements of eltSize bytes follow, back to back, then zeroed room
    // for the rest of the capacity.
};
static_assert(sizeof(FixedGenericList) == 16);

// A generic list: a DS handle whose block is a FixedGenericList.
typedef FixedGenericList **GenericList;

extern "C" {
// Generic lists. Every call passes the element size, which must equal the
// list's: a null list or another size is a broken invariant (reported; the
// call then does nothing and gives its failure result).

// A new list with room for capacity elements of eltSize bytes, cleared; null
// when memory is short or for a negative capacity or a size below 1.
GenericList GenericListNew(int32 capacity, int32 eltSize);
void GenericListDispose(GenericList list);
// Inserts a copy of the eltSize bytes at element at index (clamped to
// 0..count). A full list first grows by growBy elements.
// Returns: mgNoErr; mgErrMemFull when full and growBy is 0 or less, or when
// the handle cannot grow (the list then as it was); mgErrArg for a null
// element or misuse.
MgErr GenericListInsert(GenericList list, const void *element, int32 eltSize, int32 growBy, int32 index);
// Inserts as GenericListInsert, but never grows.
// Returns: mgNoErr; mgErrMemFull when the block is full; mgErrArg for misuse.
MgErr FixedGenericListInsert(FixedGenericList *list, const void *element, int32 eltSize, int32 index);
// Removes the element at index (clamped to 0..count-1), copied to out
// unless out is null. Returns 1; 0 when the list is empty (out cleared).
// Side effects: the freed slot at the end is cleared.
int32 GenericListDelete(GenericList list, void *out, int32 eltSize, int32 index);
int32 FixedGenericListDelete(FixedGenericList *list, void *out, int32 eltSize, int32 index);
// The number of elements.
int32 GenericListNElts(GenericList list, int32 eltSize);
// Copies the element at index to out (may be null). Returns 1; 0 with out
// cleared when index is outside 0..count-1.
int32 GenericListRetrieveElt(GenericList list, void *out, int32 eltSize, int32 index);
int32 FixedGenericListRetrieveElt(FixedGenericList *list, void *out, int32 eltSize, int32 index);
// The index of the last element equal to key byte for byte; -1 when none.
int32 FixedGenericListSearch(FixedGenericList *list, const void *key, int32 eltSize);
// Deletes the last element equal to key; 1 when there was one, else 0.
int32 GenericListSearchDelete(GenericList list, const void *key, int32 eltSize);
int32 FixedGenericListSearchDelete(FixedGenericList *list, const void *key, int32 eltSize);

}
