// Small operations on a graph's plot areas that its mapping, painting and
// drawing share: whether a chart is being scrolled by its scroll bar, the
// grid pens, the X and Y grid over the plot areas, and erasing the plot
// areas back to their fill colour and grid. Also the support operations
// that the graph's mouse, menus, properties and cursors share: the legend's
// rows, a chart's update mode, showing the palette, clearing data and
// history, redrawing after a scale or property change, auto-scrolling
// during a drag and hiding digital displays without a plot.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

struct AttrParams;

// Object words and flags of a graph read here.
constexpr int32 kGraphXGridColorAt = 88;          // uint32; kDColorNone: no grid
constexpr int32 kGraphYGridColorAt = 92;
constexpr uint32 kGraphInteractiveChange = 0x20000;  // a pan, scroll-bar drag or scale drag is applied
constexpr uint32 kGraphXMinorGrid = 0x20000000;
constexpr uint32 kGraphYMinorGrid = 0x40000000;

// Grid pen flags (also the scale walk's tick modes).
constexpr int32 kGridMajor = 0x8;
constexpr int32 kGridMinor = 0x10;

extern "C" {
// 1 when the graph's interactive-change flag is set and the tracked object
// is the graph's scroll bar (part 38), else 0. The scroll bar tracked
// without the flag writes the debug line "stop the press".
int32 IsScrolling(ObjHeap heap, int32 graph);
// Sets the major grid pen's colour (kGridMajor) and/or the minor grid pen's
// (kGridMinor): a shade of colour, solid; on a black-and-white target black
// in a grey pattern.
void SetGridPens(int32 flags, uint32 colour);
// Draws the X grid (from X scale 0) and the Y grid (each plot area's own Y
// scale) over plot area index (-1: the first count areas; count <= 0: as
// CalcCRectInfo counts them), each area's inside cut by clip when given.
// Grid lines are shifted right by offset pixels. In the second pass a grid
// in the plot area's own fill colour is left out, but on intensity kinds.
// A missing X scale or Y scale of an area is an internal error.
void PaintGrid(ObjHeap heap, int32 graph, const Rect *clip, int32 count, int32 index, int16 offset);
// Fills the plot areas (and with throughParts the frame's inside, and the
// plot areas drawn as objects) back to front, each then given its grid
// (shifted by where->h when where is given), all within r when r is given
// (nothing when r is empty). Draws into the current target.
void EraseChartPixmap(ObjHeap heap, int32 graph, const Point *where, const Rect *r, int32 throughParts);
}

// The auto-scroll state of a drag that may scroll the graph's scales, kept
// by the caller between track steps (ScrollGraphToShow).
struct GraphAutoScroll {
    int32 armed = 0;
    uint32 time = 0;  // MilliSecs at or after which the next step may happen
};

extern "C" {
// The sample and name rectangles of legend row (either may be null): rows
// of the legend-entry label's height + 6 from the legend's top + 2, each
// as high as the label; the name column from the legend's left + 1 as wide
// as the graph's name width, the sample from there + 1 to the legend's
// right - 3. A graph without a legend part is an internal error (empty
// rectangles).
void CalcLegendRects(ObjHeap heap, int32 graph, int32 row, Rect *sample, Rect *name);
// Sets a chart's update mode (1 strip, 2 scope, 3 sweep; intensity charts
// alike), clearing its strip offset and asking for a full redraw.
// Returns: 0 when the kind did not change (or mode is none of 1..3);
// 0x10000 for a hidden graph; 0x30000 for a greyed one (invalidated);
// else the plot area's redraw reply with 0x10000.
int32 ChgChtUpdateMd(ObjHeap heap, int32 graph, int32 mode, int32 hidden, int32 greyed);
// Shows (*visible 1) or hides the palette's parts.
// Returns: 0 when the palette already is so; else 0x30080.
int32 ShowHideGraphPalette(ObjHeap heap, int32 graph, const uint8 *visible);
// Empties the graph's value data (its data code decides what is emptied)
// and redraws the plot area; charts clear their history instead.
// Returns: 0, or for charts ClearChartHistory's answer.
int32 ResetGraphData(ObjHeap heap, int32 graph, void *data);
// Empties a chart's history (after taking in what the execution still
// holds for it), drops a strip chart's pixmap and moves the X scale's
// window to start at 0 with its width kept; invalidates the graph.
// Returns: 0 (also for a graph that is no chart), or SetScaleLimits' error.
int32 ClearChartHistory(ObjHeap heap, int32 graph);
// Every plot record's mapped points emptied (counts 0, the pixel arrays
// shrunk to their count word).
void EmptyGraphDisplayData(ObjHeap heap, int32 graph);
// Redraws the plot area after a scale of partID/partOrd changed (a zoom,
// pan, limit or property change) with autoscaling suspended for the
// redraw, after the cursors and markers were put on their new pixels.
// Returns: 0, or the remapping's error (then nothing is drawn).
// Side effects: leaves the redraw-all flag set; with endInteractive clears
// the interactive-change flag; with invalScrollBar a chart's scroll bar is
// invalidated.
int32 DoGraphScaleChg(ObjHeap heap, int32 graph, int32 partID, int32 partOrd, const Rect *scaleRect,
                      int32 invalScrollBar, int32 endInteractive, int32 hidden, int32 greyed);
// After a colour-scale property write of an intensity graph or chart: the
// kept bitmap recoloured when it can be, else a full scale change
// (DoGraphScaleChg with the property's part).
// Returns: 0 or DoGraphScaleChg's error.
int32 UpdateIntensity(ObjHeap heap, int32 graph, const AttrParams *p, int32 force, int32 hidden, int32 greyed);
// One auto-scroll step while something is dragged at point p: scrolls the
// X and Y scales toward p by its distance outside r (centre: by p's
// distance from r's centre), the first time three tracking intervals after
// p left r, then at most once per interval (state keeps the clock).
// *scroll (may be null) gets the scroll made (v, h), (0, 0) when none was
// needed. With redraw the plot area is redrawn after a scroll.
// Returns: 0, or SetScaleLimits' or the redraw's error.
int32 ScrollGraphToShow(ObjHeap heap, int32 graph, const Rect *r, Point p, Point *scroll, int32 redraw,
                        GraphAutoScroll *state, int32 centre);
// The redraw after a property write: nothing for a hidden path or graph
// (0x10000), an invalidation when not drawn now or greyed (0x30000), else
// the plot area drawn at once (fromUpdate: StdGraphImmDraw's argument).
// Returns: 0x10000, 0x30000, or the drawing's reply with 0x10000.
int32 UpdateGraphAfterAttr(ObjHeap heap, int32 graph, int32 drawNow, int32 hidden, int32 greyed, int32 fromUpdate);
// Called after a scale's limits changed; adjusts nothing. Returns: 0.
int32 AdjustGraphForScale(ObjHeap heap, int32 graph, int32 partID, int32 partOrd, int32 a, int32 b);
// Hides (and invalidates when shown) every digital display whose partOrd
// has no plot: charts have one per plot of their data type (typeID, 0 the
// graph's own), other graphs one. Clears the object flag 0x40000.
void FixGraphDigDisps(ObjHeap heap, int32 graph, int32 typeID, int32 unused);
}
