// Intensity graphs and charts: the 256-entry colour table built from the
// colour scale, the 8-bit bitmap mapped from the visible cells of a 2-D
// array, the colour scale's autoscaling, and the recorded picture that puts
// bitmap and table on the screen. Used by the plot-area drawing, the
// intensity update and the colour-scale property code.
#pragma once

#include <cstddef>

#include "graphs/linmap.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// The intensity record of a graph or chart (native typed data in the data
// space; the graph's second value): the colour table's and the bitmap's
// handle slots, then four words of which the first two hold the bounds of
// the pixels the bitmap covers, packed as (top << 16 | left) and (bottom <<
// 16 | right), each coordinate as its 16 low bits.
struct IntensityRec {
    uint32 colorTable;
    uint32 bitmap;
    uint32 bounds[4];
};
static_assert(sizeof(IntensityRec) == 24 && offsetof(IntensityRec, bounds) == 8);

// The bounds held by the record, and their store.
Rect IntensityBounds(const IntensityRec &rec);
void SetIntensityBounds(IntensityRec *rec, const Rect &bounds);

// The graph's intensity record; null for a graph without one (another kind,
// or no whole record in the data space). The address holds until the data
// space moves.
IntensityRec *GraphIntensityRec(ObjHeap heap, int32 graph);

// The colour table: entry count (always 256), then 256 DColor words.
constexpr int32 kIntensityColors = 256;
constexpr int32 kIntensityTableSize = 4 + kIntensityColors * 4;

// The cells of a 2-D array to show: Y index of the top row, X index of the
// left column, Y index of the bottom row, X index of the right column.
// Either pair may run backwards; the X indices wrap around the X dimension.
struct CellRange {
    int32 top, left, bottom, right;
};

// DeciMapIntensity's and DrawIntensity's answers besides 0: memory short,
// and drawn into the chart pixmap (the caller copies it to the screen).
constexpr int32 kIntensityMemFull = 16;
constexpr int32 kIntensityInPixmap = 0x20000;

extern "C" {
// Builds the graph's colour table from its colour scale (kPartColourScale):
// index 0 the low colour, 255 the high colour, 1..254 a ramp of 254 evenly
// spaced values from the lower limit or, with kScaleStepColors, the first
// 254 markers' colours. A colour scale with kScaleColorTable (a table set
// directly) is a broken invariant (an assertion).
// Returns: 0; kIntensityMemFull when the table cannot be allocated (the old
// one stays).
// Side effects: frees the previous table and stores the new one.
int32 BuildColorTable(ObjHeap heap, int32 graph);

// The 256 colours of the colour table that the owner of a colour scale
// keeps: an intensity graph's or chart's table. Null when the owner is no
// intensity graph, or has no table of 256 colours. Valid until the data
// space next moves.
const uint32 *ScaleOwnerColorTable(ObjHeap heap, int32 scale);

// Maps the cells of *range of the 2-D array data onto the pixels of bounds
// (part of extent, the rectangle over which the cells spread in full):
// several cells on one pixel show their largest value, one cell over
// several pixels is repeated; each pixel gets the colour-table index of its
// value. transposed: the array's second index runs along X. The X indices
// of *range are replaced by their remainders modulo the X dimension.
// Returns: 0; kIntensityMemFull when bitmap is null, cannot be resized or a
// run table cannot be made.
// Side effects: bitmap is sized to its header (rows, row bytes) and rows ×
// row bytes pixels, the row bytes being the width rounded up to even.
int32 DeciMapIntensity(ObjHeap heap, int32 graph, int32 colorScale, UHandle data, CellRange *range, UHandle bitmap,
                       const Rect *bounds, const Rect *extent, int32 transposed);

// Sets the colour scale's limits to the smallest and largest value of the
// cells of *range (walked as DeciMapIntensity walks them), then fits its
// markers when the limits changed. *changed (when given) becomes 1 when
// the limits changed, else 0. An empty array or no value that counts
// changes nothing.
// Returns: 0; the failure code of the scale operations.
int32 FindIntensityMinMax(ObjHeap heap, int32 graph, UHandle data, CellRange *range, int32 transposed,
                          int32 *changed);

// The runs of one axis of cells cells over the pixels [pixStart, pixEnd)
// within the extent [extStart, extEnd]: with more cells than pixels
// (*merging 1) the cells per pixel, else (*merging 0) the pixels per cell.
// Entries are int32: a wide array merged onto few pixels puts more cells on
// one pixel than 16 bits count.
// Returns: the table (freed with DisposeRunTable); null when memory is
// short.
int32 *MakeRunTable(int32 cells, int32 pixStart, int32 pixEnd, int32 extStart, int32 extEnd, int32 *merging);
void DisposeRunTable(int32 *table);

// The number of leading markers of the colour scale whose value is not
// above value (stopping at the first above it or unordered with it),
// modulo 256.
int32 MarkerIndexOf(float64 value, const ScaleData *scale);

// Draws the graph's intensity bitmap through a recorded picture into the
// plot area (or the chart pixmap), with the margins beside it erased
// (erase), the grid over it, a second copy where a chart's picture crosses
// the plot area's edge and a sweep chart's red line. *clip (when given) is
// narrowed to the picture's columns. Nothing during a plot blink.
// Returns: 0 drawn on the screen; kIntensityInPixmap drawn into the chart
// pixmap; kIntensityMemFull when the picture cannot be made.
// Side effects: erase resets the strip offset; the bitmap is emptied
// unless the configuration keeps it.
int32 DrawIntensity(ObjHeap heap, int32 graph, Rect *clip, int32 erase);

// A recorded picture of one DrawBits record (big-endian) of the bitmap
// with the colour table, over bounds, at depth.
// Returns: the picture's DS handle (its byte count left for ICreatePict);
// null when memory is short.
UHandle MakeIntensityPict(UHandle colorTable, int32 depth, const Rect *bounds, UHandle bitmap);
}
