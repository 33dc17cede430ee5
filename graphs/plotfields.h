// The checked way to the records of a graph's plot array and to the fields
// of its private data, found by walking their descriptors (the plot
// record's own fields: PlotRecordLayout, graphs/plotsupp.h). Used by the
// fill drawing and the point access routines.
#pragma once

#include "graphs/plotsupp.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// The byte offset of element n of the graph's private data.
int32 GraphPrivateField(int32 n);

// The number of records of the plot array handle h (0 for null); -1 when
// the handle is shorter than its count says.
int32 PlotArrayCount(UHandle h);
// The address of record k of h; null when k is not below the count.
uint8 *PlotArrayRecord(UHandle h, int32 k);
// The plot array handle of the graph's private data; null without one.
UHandle GraphPlotArray(ObjHeap heap, int32 graph);

// Fields of a record in hand.
int16 PlotI16(const uint8 *rec, int32 at);
void SetPlotI16(uint8 *rec, int32 at, int16 v);
int32 PlotI32(const uint8 *rec, int32 at);
uint32 PlotU32(const uint8 *rec, int32 at);

// The plot's mapped pixels: the two int16 arrays and the number of points
// that both hold (the mapped count, cut to what the arrays really hold).
// Returns: false when either array is missing.
bool PlotPixels(const uint8 *rec, const int16 **x, const int16 **y, int32 *count);
