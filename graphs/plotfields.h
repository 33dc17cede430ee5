// Where the fields of a plot record and of the graph's private data lie,
// found by walking their descriptors, and the checked way to a plot record
// of a plot array. Used by the fill drawing and the point access routines.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"

// Byte offsets inside one plot record, the record's size, and the offset of
// record 0 in the plot array's handle.
struct PlotRecordLayout {
    int32 size, first;
    int32 color, interp, lineStyle, pointStyle, fillStyle, width, flags, name, mapped;
    int32 xPixels, yPixels, fillColor, xScale, yScale;
};
const PlotRecordLayout &PlotFields();

// The byte offset of element n of the graph's private data.
int32 GraphPrivateField(int32 n);

// The number of records of the plot array handle h (0 for null); -1 when
// the handle is shorter than its count says.
int32 PlotArrayCount(UHandle h);
// The address of record k of h; null when k is not below the count.
uint8 *PlotArrayRecord(UHandle h, int32 k);

// Fields of a record in hand.
int16 PlotI16(const uint8 *rec, int32 at);
void SetPlotI16(uint8 *rec, int32 at, int16 v);
int32 PlotI32(const uint8 *rec, int32 at);
uint32 PlotU32(const uint8 *rec, int32 at);

// The plot's mapped pixels: the two int16 arrays and the number of points
// that both hold (the mapped count, cut to what the arrays really hold).
// Returns: false when either array is missing.
bool PlotPixels(const uint8 *rec, const int16 **x, const int16 **y, int32 *count);
