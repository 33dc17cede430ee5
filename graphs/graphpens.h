// The pens that graphs draw plots and grids with. The application makes them
// at start-up and registers this table so that the graphs layer reaches
// them; until it does, every member answers 0 (no pen of its own: the
// drawing then uses the normal pen in the colours asked for). Read by the
// line menus, plot drawing, the plot-area grid and the zoom rubber band.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"

//   plotPen(): the pen of plot lines and the line menus' pictures.
//   majorGridPen(), minorGridPen(): the pens of the plot area's grid lines.
//   dragPen(): the pen of rubber bands (a grey pattern drawn by exclusive
//     or, so that framing a band twice removes it).
#define QB_GRAPH_PENS(X)               \
    X(int32, plotPen, (void))          \
    X(int32, majorGridPen, (void))     \
    X(int32, minorGridPen, (void))     \
    X(int32, dragPen, (void))

QB_HOOK_STRUCT(GraphPens, QB_GRAPH_PENS);
QB_HOOK_DECLARE(GraphPens, GraphPens);
