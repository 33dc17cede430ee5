// The properties of scales: the scale items of every scale part (slides,
// knobs, colour ramps, graph and chart axes), the axis items of graph and
// chart axes (autoscale, offset and multiplier) and the colour-scale items
// (interpolation, out-of-range colours, markers). Reached by the graph and
// chart property handlers with the axis and colour-scale parts, and by the
// controls' slide, knob and ramp handlers through AttrServices.
//
// Each routine works on the value that the block's descriptor and data
// (typeMap, typeOffset, data) give: the item alone, or for a cluster item
// its members in order. Values that cannot be taken are ignored item by
// item; a value of another type than the item's sets the block's err.
#pragma once

#include "objects/actionrec.h"
#include "platform/manager.h"
#include "platform/objheap.h"

struct ScaleData;

// The items of a scale cluster: the whole, style, label format {format,
// precision}, range {minimum, maximum, increment}, inverted, mapping,
// interactive.
enum ScaleInfoItem : int32 {
    kScaleInfoWhole = 0,
    kScaleInfoStyle,
    kScaleInfoLabelFormat,
    kScaleInfoFormat,
    kScaleInfoPrecision,
    kScaleInfoRange,
    kScaleInfoMinimum,
    kScaleInfoMaximum,
    kScaleInfoIncrement,
    kScaleInfoInverted,
    kScaleInfoMapping,
    kScaleInfoInteractive,
    kScaleInfoCount
};

// The items of an axis cluster before its scale items (5..15 are scale
// items 1..11).
enum AxisInfoItem : int32 {
    kAxisInfoWhole = 0,
    kAxisInfoAutoscale,
    kAxisInfoScaling,
    kAxisInfoOffset,
    kAxisInfoMultiplier,
    kAxisInfoScaleItems,
    kAxisInfoCount = 16
};

// The items of a colour-scale cluster before its axis items (part 68:
// 5..19 are axis items 1..15) or scale items (part 17: 5..15 are scale
// items 1..11).
enum ColorScaleInfoItem : int32 {
    kColorScaleInfoWhole = 0,
    kColorScaleInfoInterpolate,
    kColorScaleInfoLowColor,
    kColorScaleInfoHighColor,
    kColorScaleInfoMarkers,
    kColorScaleInfoRest,
};

extern "C" {
// 1 when the scale's displayed values run against the usual direction:
// leftward on a horizontal scale, downward on a vertical one, counter to
// the sweep on a round one (flags: the scale object's flags).
int32 ScaleIsInverted(const ScaleData *s, uint32 flags);
// The limits in displayed units (value * mult + off), the smaller first.
void ScaleDisplayLimits(const ScaleData *s, float64 *lower, float64 *upper);

// Reads scale item 0..11 of the owner's scale part (partID, partOrd) into
// the block's value. Returns: 0 (also without such a part: nothing read).
int32 ReadScaleInfo(ObjHeap heap, int32 owner, int32 partID, int32 partOrd, int32 item, AttrParams *p);
// Writes scale item 0..11 from the block's value, laying out and
// invalidating the scale after a change.
// Returns: reply bits, OR-ed over the items: 0x20080 style or format
// changed; 0x20280 range, increment, inverted or mapping changed; 0 when
// nothing changed or there is no such part.
int32 WriteScaleInfo(ObjHeap heap, int32 owner, int32 partID, int32 partOrd, int32 item, AttrParams *p);

// Reads axis item 0..15 of a graph's X (18), Y (19) or colour (68) scale.
// Returns: 0.
int32 ReadGraphScaleInfo(ObjHeap heap, int32 graph, int32 item, AttrParams *p, int32 partID, int32 partOrd);
// Writes axis item 0..15; the block's last, hidden and greyed words say
// whether the graph may be drawn at once. Autoscale 2 sets the axis's flag
// and redraws, 1 autoscales the axis once in a redraw (the flags restored
// after), 0 clears it. A change of limits or mapping remaps the cursors
// (X and Y) and, when not drawn at once, invalidates the whole graph.
// Returns: reply bits (0x200 limits or mapping changed, 0x20000 the graph
// was invalidated, 0x10000 drawn); never 0x80 for the X and Y axes.
int32 WriteGraphScaleInfo(ObjHeap heap, int32 graph, int32 item, AttrParams *p, int32 partID, int32 partOrd);

// Reads colour-scale item 0..19 of an intensity kind's colour scale (part
// 68) or 0..15 of a colour ramp's scale (part 17).
// Returns: 0; 16 when the marker array cannot be sized; 0 and nothing read
// for any other part id.
int32 ReadColorScaleInfo(ObjHeap heap, int32 owner, int32 partID, int32 partOrd, int32 item, AttrParams *p);
// Writes colour-scale item 0..19 (part 68) or 0..15 (part 17). A marker
// array of fewer than two entries is completed with the scale's limits.
// Changed colours, markers or limits rebuild an intensity graph's colour
// table and invalidate the scale's ramp and colour boxes and the owner.
// Returns: 0; 16 when memory ran out (items written before stay).
int32 WriteColorScaleInfo(ObjHeap heap, int32 owner, int32 partID, int32 partOrd, int32 item, AttrParams *p);
}

// Registers the scale readers and writers over the controls' property
// services (AttrServices). Called by GraphInstallServices.
void GrafAttrInstallServices(void);
