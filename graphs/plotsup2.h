// The plot-area driver of graphs and charts: brings a plot area up to date
// with the data (autoscaling, mapping, the chart's window, scroll and
// erase decisions) and hands the painting to EraseAndDrawData; the cell
// ranges of intensity data on a scale, and the wrap of sweep and scope
// charts at the plot edge. Called by the graph's Draw, DisplayVal and Blink
// methods and by the graph's support, edit and property code.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "types/typedesc.h"

// Graph flags (the object's flags word) read and written by the driver.
constexpr uint32 kGraphStackedPlots = 0x80000;     // one plot area and Y scale per plot
constexpr uint32 kGraphAutoscaleX = 0x200000;
constexpr uint32 kGraphAutoscaleY = 0x400000;
constexpr uint32 kGraphRedrawPending = 0x800000;   // drawn by invalidation; the update catches up
constexpr uint32 kGraphAutoscaleZ = 0x80000000;

// The chart kinds by update mode (the graph kind word).
constexpr int32 kSweepChart = 101, kScopeChart = 102, kStripChart = 103;
constexpr int32 kSweepIntensityChart = 104, kScopeIntensityChart = 105, kStripIntensityChart = 106;

extern "C" {
// Brings the plot area of a graph or chart up to date with its data:
// value is the control's value (charts draw from their history). With
// fromUpdate 1 the present data is redrawn as in a window update (no
// autoscaling and no chart advance unless a redraw is pending); plotArea is
// the plot-area part (0: the first); drawMode is FindHowToDraw's answer (1
// draws the active plot in the blink colours).
// Returns: 0; 0x20000 when the window was invalidated or a scale changed
// (the window must be updated); 16 when memory ran out (the drawing stops,
// a chart's history counters keep their values so that the next drawing
// retries; an out-of-memory answer of the point mapping is kept as 16 too,
// each plot then keeping its last points).
// Side effects: the graph's redraw-pending and redraw-all flags, its chart
// pixmap (made or released), its scales' limits, its plots' mapped points
// and a chart's pending count.
int32 StdGraphImmDraw(ObjHeap heap, int32 graph, const void *value, int32 fromUpdate, int32 plotArea,
                      int32 drawMode);

// StdGraphImmDraw with the control's type td at hand (null: no data the
// graph can show).
int32 StdGraphImmDrawOfType(ObjHeap heap, int32 graph, ConstTDPtr td, const void *value, int32 fromUpdate,
                            int32 plotArea, int32 drawMode);

// Maps the cells *first .. *last - 1 of intensity data onto the scale part:
// with autoscale (and *last > *first, *last > 0) the scale's limits become
// *first .. *last first. The range is cut to the whole cells the scale
// shows; *first and *last become the first and last cell shown (exchanged
// on a reversed scale) and *pixFirst, *pixPast the pixel of the first cell
// and the pixel past the last (plus one), so that neighbouring ranges do
// not overlap. A range outside the scale's cells gives both pixels 0.
// Returns: 0 (a scale without a record maps nothing). *changed (may be
// null): 1 when autoscaling changed the limits.
int32 MapCellRange(ObjHeap heap, int32 scale, int32 *first, int32 *last, int32 *pixFirst, int32 *pixPast,
                   int32 autoscale, int32 *changed);

// Draws the points of a sweep or scope chart that lie before the plot edge
// (*eraseRect's right for a positive scroll, its left otherwise) with
// EraseAndDrawData and flags, then moves the points beyond the edge by
// -scroll pixels (the old ones dropped), so that the next drawing
// continues from the other side. plots: the plot count; areas: the plot
// area count.
// Returns: EraseAndDrawData's reply; 0 when nothing was drawn.
// Side effects: a sweep chart whose reply asks for an update keeps its
// points and gets in *eraseRect the band of the moved points instead.
int32 WrapChartPlots(ObjHeap heap, int32 graph, Rect *eraseRect, int32 scroll, int32 plots, int32 areas,
                     int32 flags);

// The palette tools that drag a zoom rubber band: a rectangle, the X
// extent only, the Y extent only (the graph's palette-tool word).
constexpr int32 kZoomRectTool = 2, kZoomXTool = 3, kZoomYTool = 4;

// The record a graph's zoom drag keeps as the current track state, held in
// a data-space handle whose 32-bit value is the state word: where the drag
// started and the band's corner now.
struct ZoomBandState {
    int16 startV, startH, cornerV, cornerH;
};

// The rubber band of a zoom drag on the graph: true, with the band's frame
// in *band, when (heap, graph) is the current track, its palette tool is
// one of the zoom tools above and the track state is a ZoomBandState
// handle; false otherwise (a state word of another kind included).
bool GraphZoomBand(ObjHeap heap, int32 graph, Rect *band);

// Set when the point mapping moved a sweep chart's window back by one
// width; the next chart drawing moves it forward again and clears it.
extern int32 gGraphBackedUp;
}
