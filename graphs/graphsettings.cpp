// The table of the preferences graphs draw by, and its defaults.
#include "graphs/graphsettings.h"

namespace graph_settings_defaults {

int32 offscreenUpdates(void) { return 1; }
int32 smoothGraphMarkers(void) { return 0; }
int32 scrollingStripCharts(void) { return 0; }
int32 keepIntensityBitmap(void) { return 0; }
int32 scrollGraphCursors(void) { return 1; }
int32 multiScales(void) { return 0; }
int32 autoAdjustScales(void) { return 0; }

}  // namespace graph_settings_defaults

QB_HOOK_DEFINE(GraphSettings, GraphSettings, QB_GRAPH_SETTINGS, graph_settings_defaults)
