// Reaching single points of a graph's data whatever its shape: the plots and
// points of each data code, the values of one point in the units the scales
// display, the plot a fill targets, and the point nearest to a pixel. Used
// by the plot-area drawing and the graph cursors.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "types/typedesc.h"

// What the point access routines answer (PlotIndexToPt, FindNearestPlotPt).
enum PlotPointResult : int32 {
    kPtFound = 0,        // the point exists; the values are set
    kPtNoPoints = 1,     // the plot (or every plot) has no points
    kPtIndexMoved = 2,   // the point index was moved to the first or last point
    kPtNoPlots = 3,      // the data has no plots
    kPtPlotMoved = 4,    // the plot index was moved, or a plot other than 0 was asked of one plot
};

// Distance modes of FindNearestPlotPt.
enum NearestMode : int32 {
    kNearestBoth = 0,
    kNearestVertical = 1,
    kNearestHorizontal = 2,
};

// The points of one plot as they lie in the data. Point i's Y value is the
// number of type yCode at y + i * yStride; its X value the number of type
// xCode at x + i * xStride, or, when x is null, x0 + i * dx (0 and 1 for
// data that carries no x0 and dx). Codes are numeric type codes, a unit
// kept (bit 0x10).
struct PlotStride {
    int32 count = 0;
    const uint8 *x = nullptr;
    int32 xStride = 0;
    int32 xCode = 0;
    const uint8 *y = nullptr;
    int32 yStride = 0;
    int32 yCode = 0;
    float64 x0 = 0, dx = 1;
};

// The value of point i of a run as float64 (the unit flag ignored).
float64 PlotStrideX(const PlotStride &s, int32 i);
float64 PlotStrideY(const PlotStride &s, int32 i);

// The number of plots of data (the value of type td, a waveform or XY
// data code, graph of the given kind): 1 for the single-plot codes, the
// plot count of the multi-plot codes, 0 for an empty array, a handle that
// does not hold what its sizes say, or a code without plots (charts,
// intensity, 0).
int32 GraphPlotCount(int32 kind, int32 code, ConstTDPtr td, const void *data);
// Fills *out with plot k's points (0 <= k < GraphPlotCount).
// Returns: false, with *out empty, for a plot that is not there or an array
// handle that does not hold what its sizes say.
bool GraphPlotStride(int32 kind, int32 code, ConstTDPtr td, const void *data, int32 k, PlotStride *out);

// The cells of 2-D intensity data (codes 14, 17): X cells along the first
// dimension and Y cells along the second, exchanged when transposed.
// Returns: false when data holds no whole array (cells 0 then).
bool IntensityCells(ConstTDPtr td, const void *data, int32 transposed, int32 *xCells, int32 *yCells);

extern "C" {
// The values of point i of plot k of the graph's data (of type td) in the
// units its first X scale, first Y scale and colour scale display (raw
// value times multiplier plus offset, for each scale that exists). An
// out-of-range point or plot index is moved to the nearest one that
// exists (an intensity cell outside the array is not moved and reads
// nothing); x, y and z may be null.
// Returns: a PlotPointResult (kPtIndexMoved when both indices moved);
// kPtNoPoints for data code 0 or a chart's data, with x, y, z the offsets.
int32 PlotIndexToPt(ObjHeap heap, int32 graph, ConstTDPtr td, const void *data, int32 k, int32 i, float64 *x,
                    float64 *y, float64 *z);
// Clears bit 0 of every plot's flags in the plot array (a handle of the
// count and the records), then sets it on each plot n that some plot fills
// to (fill style 255 + n, n below the plot count).
void MarkFillTargets(UHandle plots);

// The plot and point of the graph's data (of type td) at or nearest to
// pixel pt: waveform data by the X scale's value at the pixel, XY data by
// the distance to each point (mode: NearestMode), intensity data by the
// cell under the pixel. plot -1 asks for the nearest plot; *plotOut and
// *pointOut (either may be null) start at -1.
// Returns: a PlotPointResult.
int32 FindNearestPlotPt(ObjHeap heap, int32 graph, ConstTDPtr td, const void *data, Point pt, int32 plot,
                        int32 *plotOut, int32 *pointOut, int32 mode);
}
