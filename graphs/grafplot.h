// The properties of graphs, charts, intensity graphs and intensity charts:
// plot-area size and colours, legend, palette, scroll bar and digital
// display visibility, transpose and orientation, grid colours, the active
// plot's name and look, a chart's update mode and history, and an intensity
// kind's colour-table items. The axis and colour-scale items go to the
// scale property routines (graphs/grafattr.h), the cursor items of graphs
// and intensity graphs to graphs/graphcr2.h. The Graph/Chart Attribute
// method (graphs/graphservices.cpp) picks the handler by the graph's kind.
#pragma once

#include "objects/actionrec.h"
#include "platform/manager.h"
#include "platform/objheap.h"

extern "C" {
// Each reads (block's read 1) or writes the property that the block's
// (reduced) index names in its kind's own cluster, from or into the block's
// value: waveform and XY graphs 0..55, charts 0..58 (58 the history),
// intensity graphs 0..66, intensity charts 0..68 (68 the history). An index
// outside the range writes the debug line "bad index in graphattr %ld"
// (chartattr, igraphattr, ichartattr) and does nothing. Values that cannot
// be taken are ignored item by item; a value of another type than the
// item's sets the block's err.
// Returns: reply bits: 0 for reads and for writes that changed nothing; 16
// when a string or array cannot be sized; 0x80 bounds changed, 0x100 grid
// colours changed, 0x200 a scale's limits changed, 0x10000 applied, 0x20000
// invalidated. Side effects: a write that changes a part reports it in the
// block's part id and ord (18 X scale, 19 Y scale, 68 colour scale, 0 the
// graph itself).
int32 HandleGraphClassAttr(ObjHeap heap, int32 graph, AttrParams *p);
int32 HandleChartClassAttr(ObjHeap heap, int32 graph, AttrParams *p);
int32 HandleIGraphClassAttr(ObjHeap heap, int32 graph, AttrParams *p);
int32 HandleIChartClassAttr(ObjHeap heap, int32 graph, AttrParams *p);
}
