// Fills and bars of plots: the fill style packed into a plot record, its
// menu items, and the drawing of a plot's fill or bars under its line.
// Used by the plot-area and legend drawing and the plot menus.
#pragma once

#include "graphs/plotsupp.h"
#include "platform/manager.h"

// Fill style bits (the int16 of the plot record; kFillToPlot and above fill
// to plot value - kFillToPlot).
constexpr int16 kFillBaselineMask = 0x70;
constexpr int16 kFillBaselineZero = 0x10;
constexpr int16 kFillBaselinePlusInf = 0x20;
constexpr int16 kFillBaselineMinusInf = 0x40;
constexpr int16 kFillBarsMask = 0x0C;
constexpr int16 kFillBarsVertical = 0x08;
constexpr int16 kFillBarsHorizontal = 0x04;
constexpr int16 kFillBarVariantMask = 0x03;  // 1 lines, 2 narrow bars, 3 full-width bars

// The plot menus that set fill styles.
enum FillMenuSelector : int32 {
    kFillMenuCommonPlots = 108,
    kFillMenuBarPlots = 109,
    kFillMenuBaseline = 110,
};

// The plot record's point style that draws squares, and the interpolation
// that joins points by lines.
constexpr int16 kPointStyleSquare = 8;
constexpr int16 kInterpLines = 2;

extern "C" {
// Applies menu item of the selector to the plot record: a preset look of
// the common plots, a bar choice or a fill baseline (fill to plot item - 4
// from item 4 on). A bar item outside 0..6 is a broken invariant and
// changes nothing.
void SetUpFillStyles(uint8 *plot, int32 item, int32 selector);
// The menu item of the selector that shows fillStyle (0 for what the menu
// does not show; 0 for a selector other than 109 and 110).
int32 ConvertFillToIndex(int16 fillStyle, int32 selector);
}
