// The graphs layer: the graph class's drawing, value display and sizing,
// the scales' sizing, the graph's data pointer, blink and property access,
// and the legend and plotting services they call (the plot-area driver
// itself: graphs/plotsup2.h). The program registers
// them after the controls layer (AppInstallServices); tests of graphs and
// scales do too.
#pragma once

#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "graphs/graphsup.h"
#include "graphs/plotsup2.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "types/typedesc.h"

// Graph flags (the object's flags word) read and written here.
constexpr uint32 kGraphPixmapStale = 0x100000;   // the chart pixmap must be rebuilt
constexpr uint32 kGraphPaletteXLock = 0x200000;  // palette parts 34/36
constexpr uint32 kGraphPaletteYLock = 0x400000;  // palette parts 35/37
constexpr uint32 kGraphResetScales = 0x1000000;  // a chart resets its scales at the next draw or display

// A chart's scroll bar part.
constexpr int32 kPartScrollBar = 38;

// Words of a Graph/Chart object beyond its data display words.
constexpr int32 kGraphStripOffsetAt = 64;   // int32, cleared by ResetChartScales
constexpr int32 kGraphLegendLabelAt = 72;   // object offset of the legend-entry label
constexpr int32 kGraphActivePlotAt = 80;    // int32
constexpr int32 kGraphNameWidthAt = 84;     // int32: width of the legend's name column
constexpr int32 kGraphPaletteModeAt = 96;   // int16: the palette's tool

extern "C" {
// 1 for the chart kinds (101..199).
int32 GraphIsChart(ObjHeap heap, int32 graph);

// ---- The graph class ----

// The Draw method (slot 18): chart history and scales brought up to date,
// the parts back to front with the plots right above their plot area, the
// legend rows, the scroll bar, digital displays and palette buttons.
int32 StdGraphODrawMethod(ObjHeap heap, int32 graph, const void *value, int32 word, int32 mode);
// The DisplayVal method (slot 39): the plots drawn into the plot area, a
// chart's digital displays and scroll bar moved.
// Returns: reply bits (0x20000 when it invalidated).
int32 StdGraphODisplayValMethod(ObjHeap heap, int32 graph, const void *oldValue, const void *newValue);
// A chart's scroll bar numbers: the position (the X scale's rounded
// minimum counted from the oldest point kept), the visible span and the
// total (the history's length), in history points.
// Returns: 1; 0 without an X scale or history (nothing written).
int32 ChartScrollNumbers(ObjHeap heap, int32 graph, int32 *value, int32 *visible, int32 *total);
// Moves a chart's x scale to the end of its history: the scale keeps its
// span and ends at the last point received (a reversed scale stays
// reversed); the plots' display data are cleared. Clears the reset flag.
void ResetChartScales(ObjHeap heap, int32 graph);

// ---- Sizing ----

// Refits a round scale from the old to the new rectangle of what it
// follows: radius and centre scaled by the height ratio, a centred scale
// kept centred. Returns 0.
int32 FitRoundScaleToRect(ObjHeap heap, int32 scale, const Rect *oldRect, const Rect *newRect);

// ---- Plotting services ----

// The fill or bars of one plot (graphs/plotsup4.cpp), under its line: from
// its mapped pixels, or with a legend sample rectangle r from the sample's
// zigzag inside r (r itself is not changed). Fills to a baseline of the
// first X scale (horizontal bars) or Y scale (on stacked plots the Y scale
// of plot-area index), or to the plot that the fill style names. Draws
// nothing for fill style 0, a transparent fill colour, no points, a style
// without a valid baseline, or a target plot that does not exist.
void DrawFillPlot(const uint8 *plot, const Rect *r, void *unused, ObjHeap heap, int32 graph, int32 index);
// Lays the scale out again: counts its labels (kScaleLabelCountAt), sets
// its label bounds to the rectangle of its ticks and labels and its bounds
// to that and its other parts (graphs/scalesup.h).
void ScaleCalcBBox(ObjHeap heap, int32 scale);
// The address of the graph's plot records (the count, then the records);
// null without private data.
uint8 *GraphPlots(ObjHeap heap, int32 graph);
}

// Registers the methods of scales and graphs with the class registry and
// the layer's services over the lower layers' hooks. Once, before any
// thread but the first runs; calling it again registers the same again.
void GraphInstallServices(void);
