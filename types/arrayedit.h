// In-place editing of multi-dimensional array handles of typed data:
// slices inserted or deleted in any dimension, new elements filled from a
// value or with the type's default. Used by array controls, whose element
// display grows its array to the cell shown, by ring item tables, by
// property writes and by the data manager.
#pragma once

#include "platform/manager.h"
#include "types/typedesc.h"

extern "C" {
// Inserts or deletes slices of the array handle h (sizes, then elements of
// type td's element): per dimension, count[d] elements at start[d]. The
// direction is the sign of the first non-zero count; counts of the other
// sign become 0, a start is pinned to 0..size, a deletion to what lies
// after its start; the pinned starts and counts are written back. New
// elements are copies of fill (null: the type's default), deleted ones are
// freed.
// Returns: 0; 2 when a size would be negative, the element count would
// reach 2^30 (or its bytes 2^30), memory is full, or h is no array of td;
// the first error of a copy.
int32 AdjustArray(ConstTDPtr td, UHandle h, int32 *start, int32 *count, const void *fill);

// Gives the array handle h (elements of type elt) newDims dimensions in
// place of oldDims. More dimensions: the old sizes become the last ones and
// the new leading sizes are 1 (0 when the array is empty). Fewer or as many:
// the last newDims old sizes are kept (all 0 when the array is empty), the
// elements they cover stay and the handle is cut to the new size.
// Returns: 0; 2 when a count is below 1, a size is negative, the element
// count or its bytes reach 2^30, the handle is too small for its sizes, or
// memory is full (the array is then unchanged).
int32 AdjustArrayDims(ConstTDPtr elt, UHandle h, int32 oldDims, int32 newDims);

// AdjustArrayDims with the element type given as a descriptor handle and the
// byte offset of the descriptor in it, for compiled and external code.
int32 AdjustArrayDims_Old(UHandle tdh, int32 tdOffset, UHandle h, int32 oldDims, int32 newDims);

// Copies the whole array src into dst (both handles of type td) so that
// src's first element lands at start[d] in each dimension d; the elements
// of dst it covers are replaced (freed first when they own handles).
// Returns: mgNoErr; mgErrArg when a start is negative or src does not fit at
// the start indexes in some dimension, or a handle is no array of td, and
// nothing is written; the first error of CopyData.
MgErr ReplaceArraySubset(ConstTDPtr td, UHandle dst, const int32 *start, UHandle src);

// The lower of two addresses (bounds walks over typed data).
const void *PtrMin(const void *a, const void *b);
}
