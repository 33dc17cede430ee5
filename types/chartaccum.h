// Chart history accumulation: appending new values to a chart's circular
// history buffer, one-dimensional (VectorAccum) or row by row
// (SpectroAccum), and the graph service a row-length change asks for.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "types/dataspace.h"

// What a two-dimensional history's row-length change asks of the graph
// layer above, given the chart object of a panel heap: take its x scale
// (part 18) and the span |maximum - minimum| of the scale's private range
// (an internal check that it has one), recompute the scale's box
// (ScaleCalcBBox), set its limits to 0 .. span (SetScaleLimits) and, when
// the limits changed, invalidate the chart's part 38 (mode 1). The default answers as a chart
// without a scale: nothing to fit.
#define QB_CHART_ACCUM_SERVICES(X)                                                       \
    /* Returns mgNoErr or the scale's error. */                                          \
    X(MgErr, fitRowScale, (ObjHeap heap, int32 graph))

QB_HOOK_STRUCT(ChartAccumServices, QB_CHART_ACCUM_SERVICES);
QB_HOOK_DECLARE(ChartAccumServices, ChartAccum);

// The options record SpectroAccum reads: only the int32 at byte 20; its
// bit 0 asks for the source's columns to become history rows.
constexpr int32 kSpectroOptionsWordAt = 20;
constexpr int32 kSpectroColumnsBit = 1;

extern "C" {
// Appends count values of elementSize bytes each (at values) to the history
// whose buffer's elements start at elementOffset inside its handle (the
// capacity is the buffer's first size word). Only the newest capacity
// values are kept when more come at once; a hostile record (capacity below
// 1, write index or valid count outside 0..capacity) is reset first, and a
// capacity of 0 keeps nothing. Returns: 0.
int32 VectorAccum(int32 elementSize, int32 elementOffset, const void *values, int32 count,
                  ChartHistory *history);
// Appends the rows (or, with the columns bit of options, the columns) of
// the two-dimensional array handle source to a two-dimensional history. A
// row length other than the buffer's first resizes the buffer and resets
// the history (a capacity word that the buffer does not hold at its old row
// length counts as 0: the buffer then keeps no row); with a heap, the
// graph's word 64 is cleared, its flag 0x100000 set and its x scale
// refitted (ChartAccumServices).
// Returns: 0; mgErrMemFull when the buffer cannot be resized; a scale error.
MgErr SpectroAccum(int32 elementSize, int32 elementOffset, ObjHeap heap, int32 graph, UHandle source,
                   ChartHistory *history, const void *options);
// The number of slots (values, or rows) of slotBytes each that a history
// buffer may be written in: its capacity (first size word) when the handle
// holds that many slots from elementOffset (at least 4) on, else 0. When
// history is not null, its write index and valid count are reset to 0
// unless they name a slot and a count of slots of that capacity.
int32 ChartHistoryUsable(UHandle buffer, int32 elementOffset, int64 slotBytes, ChartHistory *history);
}
