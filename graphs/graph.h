// The graph and chart object's own data: its private data (plot records,
// cursor array, zoom memory), the plot records' fields found by walking
// their descriptor, the plot count, the plot areas' extent, and the class's
// AllocDef method. Used by the graph's drawing, sizing and property code.
#pragma once

#include <string>

#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "types/typedesc.h"

// The built-in descriptors (gTDTable) of a graph's private data and of the
// intensity record of intensity kinds.
constexpr int32 kGraphPrivateTD = 41;
constexpr int32 kGraphIntensityTD = 60;

// A graph's word naming its chart history's type (a type ID of its VI; 0
// for graphs).
constexpr int32 kGraphHistoryTypeIDAt = 40;

// Object flags of a graph set here.
constexpr uint32 kGraphRedrawAll = 0x100000;

// The fields of a plot record, in the order of its cluster.
enum PlotField : int32 {
    kPlotLineColor = 0,
    kPlotInterpolation,
    kPlotLineStyle,
    kPlotPointStyle,
    kPlotFillStyle,
    kPlotLineWidth,
    kPlotFlags,
    kPlotName,
    kPlotMappedCount,
    kPlotXPixels,
    kPlotYPixels,
    kPlotPixels3,
    kPlotPixels4,
    kPlotPixels5,
    kPlotPixels6,
    kPlotFillColor,
    kPlotReserved,
    kPlotXScale,
    kPlotYScale,
    kPlotFieldCount
};

// The fields of the private data's cluster that code reaches by index.
enum GraphPrivateIndex : int32 {
    kGraphPrivPlots = 0,
    kGraphPrivActiveCursor = 2,
    kGraphPrivCursorMover = 3,
    kGraphPrivCursors = 4,
    kGraphPrivOptions = 5,
    kGraphPrivZoomArea = 6,   // int32: the plot area whose Y limits are saved
    kGraphPrivSavedXMin = 7,  // float64 each: the limits before the last zoom or pan
    kGraphPrivSavedXMax = 8,
    kGraphPrivSavedYMin = 9,
    kGraphPrivSavedYMax = 10,
};

extern "C" {
// The byte offset of a field inside a plot record, and a record's size
// (its stride in the plot array), both walked from the descriptor.
int32 PlotFieldOffset(int32 field);
int32 PlotRecordSize(void);
// The descriptor of a plot record (the plot array's element).
ConstTDPtr PlotRecordTD(void);
// The byte offset of the first plot record inside the plot array's handle
// (after the count, aligned for the record).
int32 PlotArrayHeader(void);

// The address of the cursor-array handle slot inside the graph's private
// data (privateData: the data-space offset of it, the object's private data
// word); *td, when given, gets the cursor array's descriptor. Null when the
// offset names no private data of the heap's VI.
UPtr GetCursorArrayPtr(ObjHeap heap, ConstTDPtr *td, int32 privateData);
// The address of the first cursor record and, in *count, the number of
// cursors (0 with no record). Null without private data or cursors.
UPtr GetFirstCursorPtr(ObjHeap heap, int32 privateData, int32 *count);

// The highest partOrd + 1 of the graph's shown plot areas (part 28), 0
// when none is shown; their union into *out when out is given (an empty
// rect when none).
int32 CalcCRectInfo(ObjHeap heap, int32 graph, Rect *out);
// The address of element index (GraphPrivateIndex) of the graph's private
// data; null without private data or when it lies outside the data space.
UPtr GraphPrivateElement(ObjHeap heap, int32 graph, int32 index);

// The AllocDef method (slot 55): the private data entry (and the intensity
// entry of intensity kinds) with their defaults kept in the flattened
// defaults, a chart's history entry of its history type with the no-shrink
// flag on its stored descriptor, then every part. Returns 0.
int32 StdGraphOAllocDefMethod(ObjHeap heap, int32 graph);
}

// The graph's reader of a VI-strings file: "PRIV" with "PLOTS" (one
// "STRING" per plot name) when it has plots and "CURSORS" (one per cursor
// name) when it has cursors; the legend and the cursor palette are redrawn
// after a change, a cursor that shows its name around it (replies as the
// panel readers of objects/vishandlers.h).
struct VISParseState;
int32 VISWriteParseStdGraphPrivData(VISParseState *state, int32 message, ObjHeap heap, int32 graph);

// The names new plots and cursors get: string item of the application's
// list 314 (kGraphNameCursor "Cursor %ld", kGraphNamePlot "Plot %ld"),
// fallback when the list does not give it; GraphNumberedName fills the
// format's "%ld" with number (only that place: the list's text is never
// used as a format of its own).
enum : int32 { kGraphNameCursor = 1, kGraphNamePlot = 2 };
std::string GraphNameFormat(int32 item, const char *fallback);
std::string GraphNumberedName(const std::string &format, int32 number);

// Registers the graph's AllocDef method and the legend label of the
// overlap hooks. Part of GraphInstallServices.
void GraphObjectInstallServices(void);
