// The table of the pens graphs draw with, and its defaults (no pens).
#include "graphs/graphpens.h"

namespace graph_pens_defaults {

int32 plotPen(void) { return 0; }
int32 majorGridPen(void) { return 0; }
int32 minorGridPen(void) { return 0; }
int32 dragPen(void) { return 0; }

}  // namespace graph_pens_defaults

QB_HOOK_DEFINE(GraphPens, GraphPens, QB_GRAPH_PENS, graph_pens_defaults)
