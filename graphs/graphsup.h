// Small operations on a graph's plot areas that its mapping, painting and
// drawing share: whether a chart is being scrolled by its scroll bar, the
// grid pens, the X and Y grid over the plot areas, and erasing the plot
// areas back to their fill colour and grid.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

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
