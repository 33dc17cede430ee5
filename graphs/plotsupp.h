// What graphs and charts make of the data wired to them: the data code that
// names its shape for the object's kind, and the range of a run of values
// for autoscaling. Used by the plot drawing, mapping, cursor and property
// routines of the graphs layer.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "types/typedesc.h"

// The shapes of graph data (GraphDataCode's answers); 0: a shape this kind
// of graph or chart does not show.
enum GraphDataCodes : int32 {
    kGDNone = 0,
    kGDChartPoint = 1,         // numeric: one new point of one plot
    kGDChartPoints = 2,        // numeric cluster: one new point per plot
    kGDWaveform = 3,           // [] numeric: one plot, x0 0, dx 1
    kGDWaveformRagged = 4,     // [] {[] numeric}: one plot per element
    kGDWaveform2D = 5,         // [,] numeric: one plot per row (column for kind 2)
    kGDXYPoints = 6,           // [] {x, y}
    kGDXYPlots = 7,            // [] {[] {x, y}}
    kGDXYArrays = 8,           // {X[], Y[]}
    kGDXYArrayPlots = 9,       // [] {X[], Y[]}
    kGDWaveformCluster = 10,   // {x0, dx, Y[]}
    kGDWaveformClusters = 11,  // [] {x0, dx, Y[]}
    kGDWaveformClusterRagged = 12,  // {x0, dx, [] {[] numeric}}
    kGDWaveformCluster2D = 13,      // {x0, dx, [,] numeric}
    kGDIntensityChart = 14,    // [,] numeric: new columns of an intensity chart
    kGDChartRun = 15,          // [] numeric: new points of one plot
    kGDChartRuns = 16,         // [] numeric cluster: new points of several plots
    kGDIntensity = 17,         // [,] numeric: an intensity graph's image
    kGDChartRows = 18,         // [,] numeric: new points, one plot per row
};

extern "C" {
// The data code of data of type *td wired to a graph or chart of the given
// kind (the object's kind word). *td is moved to the descriptor the caller
// walks next: the array's element (as stored, a type definition not looked
// through) for the array codes, the inner {x, y} cluster for 7, the first
// member of the cluster for 8 and 9 and of the waveform cluster for 10, 12
// and 13, the descriptor itself for 1 and 2. The 64-bit integers are
// numeric here like the other integers.
// Returns: a GraphDataCodes value; kGDNone for a shape the kind does not
// show (with *td wherever the tests stopped).
int32 GraphKindDataCode(int32 kind, ConstTDPtr *td);
// GraphKindDataCode with the kind of the Graph/Chart object graph; nothing
// in the object changes. A null td is a broken invariant (kGDNone).
int32 GraphDataCode(ObjHeap heap, int32 graph, ConstTDPtr *td);

// Widens the running range [*min, *max] of a scale by the values of count
// elements of numeric type code (stride bytes apart, any alignment) that
// can be placed on it: finite, and above 0 when positiveOnly (a
// logarithmic scale). code is a type code 1..11, a unit-bearing real
// counting as its plain one; the 64-bit integers are compared in their own
// type and widened through double. The first call with *found 0 replaces
// the range, later ones widen it; *found becomes 1 once a value counted.
// A count of 0 or less, or no value that counts, changes nothing; another
// code is a broken invariant and changes nothing.
// Returns: 1 when this run had a value that counted, else 0.
int32 FindMinMax(const void *values, int32 stride, int32 count, int16 code, float64 *min, float64 *max,
                 int16 *found, int32 positiveOnly);
}
