// A scale's marker list: the inner tick and label positions of a scale with
// arbitrary markers, and the colour stops of a colour scale. Entries are
// reached by label index, grown, shrunk, kept in order, stretched onto the
// scale's limits and duplicated here. Used by the scale's layout, tick
// generator, marker tracking, pop-up and colour-scale properties.
//
// The list is the handle in the scale record's kScaleMarkersAt slot: an
// int32 count, then that many {float64 value, uint32 colour} entries from
// byte kScaleMarkersFirstAt, kScaleMarkerSize bytes apart, in ascending
// order of value. A count that says more than the handle holds, or less
// than 0, is cut to what it holds by the first routine that reads it.
#pragma once

#include "graphs/linmap.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// A colour scale (kScaleColourScale, graphs/linmap.h) keeps its colours in
// its markers, whose first and last are its limits.

// Label indexes: 0 is the larger limit's label (the last entry), 1 the
// smaller limit's (the first entry), n >= 2 entry n - 2.
constexpr int32 kLabelAtMax = 0;
constexpr int32 kLabelAtMin = 1;
constexpr int32 kFirstInnerLabel = 2;

// The answer of DuplicateMarkerListElement when it adds nothing.
constexpr int32 kMarkerNotDuplicated = -5;

extern "C" {
// The number of entries of the list in a scale record (rec: the record's
// first byte), after cutting a count word that says more than the handle
// holds (or less than 0) to what it holds. 0 without a list.
int32 MarkerListCount(UPtr rec);

// The entry of a label index: its value (the colour follows it 8 bytes on).
// Indexes 0 and 1 write a debug line; on a scale that is not a colour scale
// they name no entry (its list holds only the inner positions).
// Returns: the entry's address, valid until the list next moves; null when
// the index names no entry or the scale has no record.
UPtr GetScaleMarkerData(ObjHeap heap, int32 scale, int32 labelIndex);
// Makes the list of a scale record count entries (new ones cleared; a list
// made when there was none) and sets its count word.
// Returns: mgNoErr; mgErrArg for a count below 0; the memory manager's
// error with the list unchanged.
MgErr ResizeMarkerList(UPtr rec, int32 count);
// Moves the entry of label index (2 or more) up or down the list until the
// list is in order again around it.
// Returns: the entry's label index after the move; the index itself for an
// index that names no inner entry or a list of fewer than two entries.
int32 AdjustMarkerListOrder(UPtr rec, int32 labelIndex);
// Stretches the list onto the scale's limits, the smaller limit first: each
// value v becomes (v - first) / (last - first) * (upper - lower) + lower,
// so the first entry lands on the smaller limit and the last on the larger;
// colours stay. A list whose first and last values are equal (or not
// finite) or that has one entry cannot be stretched: its entries are spread
// evenly from the smaller limit to the larger (one entry at the smaller).
// Limits that are not finite leave the list alone.
// Returns: 0.
int32 FitMarkerListToScale(ObjHeap heap, int32 scale);
// Doubles the entry of a label index: index 0 copies the last entry to a new
// last place, 1 doubles the first entry, n >= 2 entry n - 2.
// Returns: the label index of the new copy (index 0: count + 1 after the
// growth; 1: 2; n: n); kMarkerNotDuplicated, with the list unchanged, when
// it cannot grow or the index names no entry.
int32 DuplicateMarkerListElement(ObjHeap heap, int32 scale, int32 labelIndex);
}
