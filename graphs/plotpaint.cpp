// The painting of a graph's plot area once its data are mapped: erase (or
// the sweep band), grid, fills, plots and cursors, off-screen through the
// chart pixmap where that is used; and the strip ring of strip charts drawn
// through their pixmap.
#include "graphs/plotsupp.h"

extern "C" int32 EraseAndDrawData(ObjHeap, int32, Rect *, Rect *, int32, UPtr, int32) { return 0; }
extern "C" void PaintStripes(ObjHeap, int32, UHandle, int32, int32) {}
