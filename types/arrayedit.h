// In-place editing of multi-dimensional array handles of typed data:
// slices inserted or deleted in any dimension, new elements filled from a
// value or with the type's default. Used by array controls, whose element
// display grows its array to the cell shown, and by ring item tables.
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
}
