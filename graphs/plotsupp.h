// What graphs and charts make of the data wired to them: the data code that
// names its shape for the object's kind, the range of a run of values for
// autoscaling, the mapping of plots to pixel points (with the decimation of
// dense data) and the drawing of a plot's lines and markers. Used by the
// plot-area drawing, legend, cursor and property routines of the graphs
// layer.
#pragma once

#include "graphics/drawport.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "types/typedesc.h"

struct ScaleData;

// The shapes of graph data (GraphDataCode's answers); 0: a shape this kind
// of graph or chart does not show.
enum GraphDataCodes : int32 {
    kGDNone = 0,
    kGDChartPoint = 1,         // numeric: one new point of one plot
    kGDChartPoints = 2,        // numeric cluster: one new point per plot
    kGDWaveform = 3,           // [] numeric: one plot, x0 0, dx 1
    kGDWaveformRagged = 4,     // [] {[] numeric}: one plot per element
    kGDWaveform2D = 5,         // [,] numeric: one plot per row (column for kind 2)
    kGDXYPoints = 6,           // [] {x, y}
    kGDXYPlots = 7,            // [] {[] {x, y}}
    kGDXYArrays = 8,           // {X[], Y[]}
    kGDXYArrayPlots = 9,       // [] {X[], Y[]}
    kGDWaveformCluster = 10,   // {x0, dx, Y[]}
    kGDWaveformClusters = 11,  // [] {x0, dx, Y[]}
    kGDWaveformClusterRagged = 12,  // {x0, dx, [] {[] numeric}}
    kGDWaveformCluster2D = 13,      // {x0, dx, [,] numeric}
    kGDIntensityChart = 14,    // [,] numeric: new columns of an intensity chart
    kGDChartRun = 15,          // [] numeric: new points of one plot
    kGDChartRuns = 16,         // [] numeric cluster: new points of several plots
    kGDIntensity = 17,         // [,] numeric: an intensity graph's image
    kGDChartRows = 18,         // [,] numeric: new points, one plot per row
};

// ---- Plot records ----

// Where the fields of a plot record lie (byte offsets inside one record of
// the graph's plot array) and how long a record is; read once from the
// built-in descriptor of the graph's private data.
struct PlotLayout {
    int32 lineColor, interp, lineStyle, pointStyle, fillStyle, lineWidth, flags, name, mapped, xPixels,
        yPixels, fillColor, xScale, yScale, size;
};
const PlotLayout &PlotRecordLayout(void);

extern "C" {
// The data code of data of type *td wired to a graph or chart of the given
// kind (the object's kind word). *td is moved to the descriptor the caller
// walks next: the array's element (as stored, a type definition not looked
// through) for the array codes, the inner {x, y} cluster for 7, the first
// member of the cluster for 8 and 9 and of the waveform cluster for 10, 12
// and 13, the descriptor itself for 1 and 2. The 64-bit integers are
// numeric here like the other integers.
// Returns: a GraphDataCodes value; kGDNone for a shape the kind does not
// show (with *td wherever the tests stopped).
int32 GraphKindDataCode(int32 kind, ConstTDPtr *td);
// GraphKindDataCode with the kind of the Graph/Chart object graph; nothing
// in the object changes. A null td is a broken invariant (kGDNone).
int32 GraphDataCode(ObjHeap heap, int32 graph, ConstTDPtr *td);

// Widens the running range [*min, *max] of a scale by the values of count
// elements of numeric type code (stride bytes apart, any alignment) that
// can be placed on it: finite, and above 0 when positiveOnly (a
// logarithmic scale). code is a type code 1..11, a unit-bearing real
// counting as its plain one; the 64-bit integers are compared in their own
// type and widened through double. The first call with *found 0 replaces
// the range, later ones widen it; *found becomes 1 once a value counted.
// A count of 0 or less, or no value that counts, changes nothing; another
// code is a broken invariant and changes nothing.
// Returns: 1 when this run had a value that counted, else 0.
int32 FindMinMax(const void *values, int32 stride, int32 count, int16 code, float64 *min, float64 *max,
                 int16 *found, int32 positiveOnly);

// The pixel value of a point that has no position (a NaN value); line and
// fill drawing skip it.
constexpr int16 kNoPixel = 15005;
// Plot flags bit: another plot fills to this one (no reduction).
constexpr int16 kPlotFilledTo = 0x1;
// Fill styles of 255 and above fill to another plot; bits 0-1 draw bars.
constexpr int16 kFillToPlot = 255;
constexpr int16 kFillBarBits = 0x3;

// ---- Point mapping ----

// Narrows a waveform of *count points *x0, *x0 + dx, ... to the part the X
// scale shows, keeping one point beyond each edge: *x0 becomes the value of
// the first point kept and *count the points from there (0 and x0 0.0 when
// nothing shows).
// Returns: the index of the first point kept; 0 for a count of 0, dx 0 or
// not finite, or a scale without a record or with equal limits (the
// waveform is then left whole).
int32 NumOfXAxisPts(ObjHeap heap, int32 xScale, float64 *x0, int32 *count, float64 dx);
// The X values x0, x0 + dx, ... of count points in the narrowest of uint16,
// int32 (both computed in integers from x0 and dx truncated, when
// integerTyped) and float64 (accumulated); *stride and *code tell which.
// Returns: the block, owned by the caller until ReleaseXPts; null for a
// count below 1 or when memory is short.
void *CreateXPts(float64 x0, float64 dx, int32 count, int32 integerTyped, int32 *stride, int16 *code);
// Frees the block of CreateXPts and clears *pts; a null *pts is left alone.
void ReleaseXPts(void **pts);

// Maps count waveform points (x and y values of type xCode, yCode, stride
// bytes apart) into the plot record's pixel arrays through the X and Y
// scale objects. Data with more than ten points per pixel column of a
// linear X scale is decimated to the extremes of each column when the plot
// draws neither markers nor bars and no plot fills to it. A count below 0
// counts as 0.
// Returns: mgNoErr; mgErrMemFull when the pixel arrays cannot be sized or
// values are missing. The record's mapped count says what was mapped (0
// for scales without a record).
MgErr MapWaveform(ObjHeap heap, int32 xScale, int32 yScale, uint8 *plot, const void *x, const void *y,
                  int32 xStride, int32 yStride, int32 count, int16 xCode, int16 yCode);
// Maps count XY points the same way; runs of points that draw nothing new
// are thinned unless the plot has markers, steps or bars. A negative count
// maps nothing (mgNoErr, mapped count 0).
MgErr MapXYPlot(ObjHeap heap, int32 xScale, int32 yScale, uint8 *plot, const void *x, const void *y,
                int32 xStride, int32 yStride, int32 count, int16 xCode, int16 yCode);

// Maps every plot of waveform-cluster data (code 10 {x0, dx, Y[]}, 11
// [] of those, 12 {x0, dx, [] {Y[]}}, 13 {x0, dx, Y[,]} by rows, by columns
// for kind 2). td is x0's descriptor, and data the cluster, for 10, 12 and
// 13; for 11 td is the array's element and data the array's handle slot.
// xScales and yScales are lists (count, then scale objects) that a plot's
// scale indices select from. The graph gets max(plots, minPlots) plot
// records. With graphFlags 0x200000 (0x400000) the X (Y) scales are first
// fitted to the data (the Y scales to what each plot shows on its X
// scale). x0 or dx not finite count as 0 and 1, dx 0 as 1. Records beyond
// the data's plots, and plots whose scale index names no scale, are
// emptied; an empty array empties every record and leaves their number.
// Returns: the OR of the plots' MapWaveform results; mgErrMemFull when
// plot records or X values cannot be made. *scaleChanged gets
// kLimitsChanged when a scale's limits changed; *hasPlots 1 unless the
// data held no plots.
int32 DoWaveFormPlot(ObjHeap heap, int32 graph, const int32 *xScales, const int32 *yScales, ConstTDPtr td,
                     const void *data, int32 code, uint32 graphFlags, int32 minPlots, int32 *scaleChanged,
                     int32 kind, int32 *hasPlots);
// Appends count new chart points, ring slots from xIndex (modulo the ring
// capacity) of the history that first (the plot's element of slot 0) and
// stride bytes per slot describe, to the plot's pixel arrays (sized to the
// capacity); a pixel column keeps only its two extreme points unless the
// plot draws markers or bars or is filled to. The last old point stays
// before the new ones so that the line joins. When the newest point passes
// the X scale's upper limit and scrolling is allowed, *scrollPixels and
// *scrollValue say how far to scroll: a strip chart (kind 103) by the
// pixels passed, other charts by whole scale widths. *changed becomes 1
// when the arrays changed. A capacity below 1, a count below 1 or above
// the capacity, Y values that are not numbers or scales without a record
// map nothing.
// Returns: mgNoErr; mgErrMemFull when the arrays cannot be sized.
MgErr DeciMapChart(ObjHeap heap, int32 graph, int32 xScale, int32 yScale, uint8 *plot, int32 capacity, int32 count,
                   int32 xIndex, const void *first, int32 stride, int32 *scrollPixels, float64 *scrollValue,
                   int32 scrollAllowed, int16 yCode, int32 *changed);
// What DeciMapChart does before it maps: the checks that make it map
// nothing, and its one change besides the plot's points, the step back of
// a sweep chart whose new points lie before its window (the X scale moved
// back one width, gGraphBackedUp set). *sx and *sy get the scales the
// points would be mapped with. A drawing that shows nothing calls it in
// place of DeciMapChart.
// Returns: whether DeciMapChart would map the points.
bool DeciMapChartScales(ObjHeap heap, int32 graph, int32 xScale, int32 yScale, const uint8 *plot, int32 capacity,
                        int32 count, int32 xIndex, const void *first, int16 yCode, ScaleData *sx, ScaleData *sy);

// ---- Plot drawing ----

// Draws one plot's lines and markers from its mapped points into the
// current port, or with legend a zigzag sample inside *legend (clipped to
// it). With stamp, markers are stamped as 5 by 5 bitmaps. *legend is left
// inset. The blinking plot (gPlotBlink) draws in the blink colours.
// Returns: 0; mgErrMemFull when the sample's points cannot be made.
int32 DrawPlot(const uint8 *plot, Rect *legend, Rect *stamp);
// Makes the graph's plot array max(requested, minimum) records long, new
// records with their defaults ("Plot n" named by index).
// Returns: mgNoErr; the first failing resize's error; mgErrArg without
// private data; 1 with both counts negative (after an internal check).
MgErr SetNumPlots(ObjHeap heap, int32 graph, int32 requested, int32 minimum);
// The number of legend rows that fit the legend part: its height over the
// legend label's height + 6; 0 without a legend.
int32 CalcLegendLen(ObjHeap heap, int32 graph);

// The graph's plot records (the count, then the records); null without
// private data.
uint8 *GraphPlots(ObjHeap heap, int32 graph);

// The plot being drawn in the blink colours (a record's address), or null.
extern const uint8 *gPlotBlink;
}

// ---- Plot-area painting ----

// Flags of EraseAndDrawData.
enum EraseDrawFlags : int32 {
    kEDTransparent = 0x1,       // the plot area is transparent
    kEDCovered = 0x10,          // the plot area is covered by another object
    kEDScrolled = 0x100,        // a scroll happened
    kEDUpdate = 0x1000,         // called from a window update
    kEDDrawPlots = 0x10000,     // draw the plots
    kEDStripCopy = 0x100000,    // strip mode: the chart pixmap goes to the window
    kEDErase = 0x1000000,       // erase first
};
// The reply of EraseAndDrawData when the erase became an invalidation.
constexpr int32 kEDInvalidated = 0x20000;
// Whether EraseAndDrawData, given flags, invalidates instead of erasing: an
// erase of a transparent or covered plot area outside a window update.
constexpr bool EraseInvalidates(int32 flags) {
    return (flags & kEDErase) && (flags & (kEDTransparent | kEDCovered)) && !(flags & kEDUpdate);
}
// Graph flag: this graph draws through its chart pixmap even when the
// "offscreenUpdates" preference is off.
constexpr uint32 kGraphSmoothUpdates = 0x10000;
// Bit of the private data's drawing options: markers are stamped.
constexpr int32 kGraphStampMarkers = 0x2;
// The colours the chart pixmap is copied to the window with.
extern const DColorBlock gGraphColors;

extern "C" {
// Paints the plot area after the plot-area drawing decided what changes:
// erases *eraseRect (a sweep chart only a band ahead of its newest point,
// with a red sweep line; *eraseRect is rewritten to that band), or in a
// window update without kEDErase repaints the grid in it; draws every plot's
// fill and line (last plot first) or, for kEDStripCopy, copies the strip
// ring from the chart pixmap; then, for graphs, the fixed and the movable
// cursors. plotRect is the union of the areaCount plot areas (inset by 1
// during the call, restored before return). Graphs (not charts) with a
// chart pixmap draw off-screen into it under smooth updates and copy it to
// the window. privateData: the graph's private data (its plot array and
// drawing options), null for none.
// Returns: 0; kEDInvalidated when a transparent or covered area was
// invalidated instead of erased outside a window update.
int32 EraseAndDrawData(ObjHeap heap, int32 graph, Rect *plotRect, Rect *eraseRect, int32 flags,
                       UPtr privateData, int32 areaCount);
// Scrolls a strip chart drawn through its chart pixmap by scroll pixels
// (positive: the picture moves left, new data enter at the right) without
// moving pixels: the pixmap is a ring whose wrap column is the strip
// offset; only the newly exposed columns of each of the stripes plot areas
// are painted (fill, grid and the plots that fall into them), and the strip
// offset advances ((offset + scroll) mod width; 0 after a scroll wider
// than a stripe, which repaints everything). plots: the plot array handle.
void PaintStripes(ObjHeap heap, int32 graph, UHandle plots, int32 scroll, int32 stripes);
// Draws the point marker of style (4-19; others draw nothing) at (x, y)
// with the current pen, sized by the plot's line width (at least 2).
void DrawPlotMarker(int32 style, int32 x, int32 y, int32 width);
}
