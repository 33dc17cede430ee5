// The walk over an array control's visible cells, shared by the array's
// Draw method (paneldraw.cpp) and its DisplayVal method (displayctl.cpp):
// the one element object is moved from cell to cell and ends in the cell it
// started in, which is visited last.
#pragma once

#include <functional>

#include "graphics/drawport.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// Moves the array's element object through each of its visible cells
// (columns first, then rows) and calls visit with the cell's rectangle
// (the element's, grown by 1 when the cells are framed). Before the last
// cell gDrawTabSel and the mouse-tracking object and state are put back;
// for the others they are cleared. Afterwards a stashed text record is
// moved with the cell it was shown in: for a draw only when the installed
// text object is the array, its element or inside either; for a display
// always, and the text edit is then re-installed (RestoreHeapText).
// Nothing without an element object or cells.
void ArrayWalkCells(ObjHeap heap, int32 array, bool display, const std::function<void(const Rect &cell)> &visit);
// The array's default element value in its private data; null without
// private data (a missing data space is reported as a broken invariant).
const void *ArrayDefaultElement(ObjHeap heap, int32 array);
// The background colour of the array's content part; kDColorNone without
// one.
DColor ArrayCellBackground(ObjHeap heap, int32 array);
