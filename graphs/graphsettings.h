// The preferences that change how graphs draw. The application reads them
// at start-up and registers this table so that the graphs layer reaches
// them; until it does, every member answers the built-in default. Read by
// the plot-area painting, the cursor drawing, the chart drawing and the
// graph's mouse and pop-up menus.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"

//   offscreenUpdates(): graphs with a chart pixmap draw their plot area into
//     it and copy it to the window (non-zero = on). Default 1.
//   smoothGraphMarkers(): a change of a movable cursor redraws the whole
//     plot area instead of painting the cursors over the window. Default 0.
//   scrollingStripCharts(): strip charts scroll window pixels instead of
//     drawing through the ring of their chart pixmap. Default 0.
//   keepIntensityBitmap(): intensity graphs keep their bitmap between
//     drawings. Default 0.
//   scrollGraphCursors(): cursors move with a scrolled chart. Default 1.
//   multiScales(): a graph may have several X and Y scales, which its plot
//     menu lists and its pop-up menu's "Scale Legend" shows. Default 0.
//   autoAdjustScales(): a scale's redraw after its limits changed covers
//     the scale's old rectangle too. Default 0.
#define QB_GRAPH_SETTINGS(X)                     \
    X(int32, offscreenUpdates, (void))           \
    X(int32, smoothGraphMarkers, (void))         \
    X(int32, scrollingStripCharts, (void))       \
    X(int32, keepIntensityBitmap, (void))        \
    X(int32, scrollGraphCursors, (void))        \
    X(int32, multiScales, (void))                \
    X(int32, autoAdjustScales, (void))

QB_HOOK_STRUCT(GraphSettings, QB_GRAPH_SETTINGS);
QB_HOOK_DECLARE(GraphSettings, GraphSettings);
