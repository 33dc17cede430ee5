// The graph's mouse, edit actions and pop-up menu: what a click, a pop-up
// click or a hovering mouse over a graph or chart means (a legend row's
// plot menu, a cursor drag, a pan or zoom with the palette tool, the cursor
// shape over the plot area), the carrying out of those and of the palette
// buttons, the chart scroll bar and the unit labels, the graph's own items
// of the object pop-up menu; the zoom and pan of its scales. Registered
// into the graph class's table by GraphInstallServices.
#pragma once

#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// The graph palette's tools (the graph's palette-tool word).
enum GraphTool : int32 {
    kGraphCursorTool = 0,
    kGraphPanTool = 1,
    kGraphZoomRectTool = 2,
    kGraphZoomXTool = 3,
    kGraphZoomYTool = 4,
    kGraphZoomInTool = 6,
    kGraphZoomOutTool = 7,
};

// The kinds the graph writes into the path segment after its own: the
// target of a later Doit.
enum : int32 {
    kGraphSegLegend = -1,         // a legend row (index), the chosen menu in mode
    kGraphSegCursorColour = -3,   // the cursor palette's colour pop-up
    kGraphSegCursor = -4,         // a graph cursor (index)
    kGraphSegTool = -5,           // the plot area (index) with the palette tool
};

// The graph's items of the object pop-up menu (codes of STR# 300).
enum : int32 {
    kPopUpDigitalDisplay = 28,
    kPopUpScrollbar = 21,
    kPopUpUpdateMode = 105,
    kPopUpXScale = 107,
    kPopUpYScale = 108,
    kPopUpLegend = 119,
    kPopUpPalette = 127,
    kPopUpAutoScaleX = 150,
    kPopUpAutoScaleY = 151,
    kPopUpAutoScaleZ = 152,
    kPopUpZScale = 153,
    kPopUpClearGraph = 155,
    kPopUpClearChart = 156,
    kPopUpUnitLabel = 173,
    kPopUpCursorDisplay = 187,
    kPopUpShow = 190,
    kPopUpIgnoreColorArray = 210,
    kPopUpScaleLegend = 300,
};

extern "C" {
// The Mouse method (slot 7): the data display object's answer, then the
// graph's: a click or pop-up click on a legend row pops up its plot menu
// (kTrackValueMenu with the choice in the path, kTrackHit when nothing was
// chosen); a click on the plot area grabs a cursor (cursor tool) or starts
// the palette tool (kTrackMouse); a hovering mouse over the plot area gets
// the tool's cursor (kTrackCursor). Returns: the tracking code.
int32 StdGraphOMouseMethod(ObjHeap heap, int32 graph, PanelEvent *ev, PathSeg *seg, ActionRec *rec);
// The Doit method (slot 8): the graph's own targets of the path, else the
// data display object's Doit followed up by the part it reached.
// Returns: reply bits; kReplyMemFull when memory ran out.
int32 StdGraphODoitMethod(ObjHeap heap, int32 graph, PathSeg *seg, int32 action, ActionRec *rec);
// The PopUp method (slot 44): after the data display object's items, the
// graph's items and its "Show" submenu while the menu is built; the chosen
// item carried out at the graph's level. Returns: reply bits; 0 while
// building; kReplyMemFull when an action failed or had nothing to act on.
int32 StdGraphOPopUpMethod(ObjHeap heap, int32 graph, void *state);

// Moves each coordinate of *in into r: below the low edge it becomes the
// low edge (plus 1 with inside), at or beyond the high edge the high edge
// minus 1. Writes *out.
void PinPointToRect(const Point *in, const Rect *r, Point *out, int32 inside);
// The format code of fmtCode's kind with digits digits: decimal -digits,
// scientific digits + 1, engineering digits + 100, relative time
// digits + 200, absolute time its two low bits replaced (3 for 4 or more);
// binary, octal and hexadecimal unchanged. An unknown code is an internal
// error and gives 0.
int32 FmtWithDigits(int32 digits, int32 fmtCode);
// Zooms every X scale to the h range and the Y scales of plot area area
// (-1: of all) to the v range of the two corners, then redraws. Corners
// that share an h or a v change nothing. Returns: 0 or the redraw's error.
int32 ZoomToPixelRect(ObjHeap heap, int32 graph, Point c1, Point c2, int32 area);
// Moves every side of plot area area a tenth of its distance towards p
// (zoom in: tool 6 without Shift, 7 with Shift) or away from it; nothing
// when p lies outside the plot area. Returns: 0 or ZoomToPixelRect's error.
int32 ZoomAtPoint(ObjHeap heap, int32 graph, Point p, int32 modifiers, int32 area);
// Moves the X scales by dh and the Y scales of plot area area (-1: all) by
// dv pixels, so that the data follows the mouse, then redraws.
// Returns: 0 or the redraw's error.
int32 PanScales(ObjHeap heap, int32 graph, int32 dh, int32 dv, int32 area);
// Keeps the limits of X scale 0 and of plot area area's Y scale in the
// private data for the undo zoom item. Returns: 0.
int32 SaveZoomLimits(ObjHeap heap, int32 graph, int32 area);
// Gives X scale 0 and the saved plot area's Y scale their saved limits and
// redraws. Returns: 0 or the redraw's error.
int32 UndoZoom(ObjHeap heap, int32 graph);
}

// Registers the graph's Mouse, Doit and PopUp methods.
void StdGraphInstallMethods(void);
