// The value-to-pixel conversions of a scale part (a slide's, knob's or
// colour ramp's scale) and the scale work that the panel controls ask of
// the graphs layer: the scale record's fields, linear mapping until the
// scales register their own (logarithmic mapping, label layout), a slide's
// tracking step, a scale's redraw and the text rings of a slide. Used by the
// slide thumbs, the stepping of slides and the Mouse and Doit methods of
// slides, knobs and colour ramps.
#pragma once

#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// The scale record (a scale part's private data in the VI's data space),
// native, as the data space lays it out: byte offsets of its fields.
enum : int32 {
    kScaleMinAt = 0,          // float64: the value at pixStart
    kScaleMaxAt = 8,          // float64: the value at pixEnd
    kScaleMultAt = 40,        // float64: label multiplier (0 counts as 1)
    kScaleOffAt = 48,         // float64: label offset
    kScaleStartAngleAt = 56,  // float64: round scales, angle of the minimum
    kScaleSweepAngleAt = 64,  // float64: round scales, clockwise sweep to the maximum
    kScaleCentreVAt = 72,     // int16 v, then int16 h: round scales' centre
    kScaleRadiusAt = 76,      // int16
    kScalePixStartAt = 78,    // int16
    kScalePixEndAt = 80,      // int16
    kScaleMappingAt = 82,     // int16: 0 linear
    kScaleLowColorAt = 84,    // uint32: colour scales, below the range
    kScaleHighColorAt = 88,   // uint32: above the range
    kScaleMarkersAt = 92,     // native handle of the marker list
    kScaleRecordSize = 96,
};
// A colour marker of the marker list: {float64 value, uint32 colour}, each
// aligned to 8 bytes after the int32 count.
constexpr int32 kScaleMarkerSize = 16;
constexpr int32 kScaleMarkersFirstAt = 8;

// The pixel Map answers for a value that is not a number.
constexpr int16 kScaleNoPixel = 15005;

// The scale record of a scale part (at least kScaleRecordSize bytes of the
// data space); null when the part has none or it does not lie whole in the
// data space. Valid until the data space next moves.
UPtr ScaleRecord(ObjHeap heap, int32 scale);
// The float64 and int16 fields of a record.
float64 ScaleF64(const uint8 *rec, int32 at);
int16 ScaleI16(const uint8 *rec, int32 at);

// What the controls ask of the scales, with linear defaults that hold until
// the graphs layer registers its own. scale is the scale part.
//   map(heap, scale, code, values, stride, count, pixels, pixStride): count
//     values of numeric code (stride bytes apart) to pixels (pixStride bytes
//     apart): (v - min) * (pixEnd - pixStart) / (max - min) + pixStart,
//     rounded half away from zero, pinned to +-15000, 15005 for NaN.
//   invMap(heap, scale, code, pixels, pixStride, count, values, stride):
//     the inverse, stored in code (integers rounded to nearest and pinned
//     to the code's range); pixStride counts int16 elements.
//   mapInRange(heap, scale, code, value, pixel): map, pinned to the pixel
//     range.
//   rMap(heap, scale, code, radius, value, point): the point at radius from
//     a round scale's centre in the direction of the value.
//   invRMapPoint(heap, scale, point): the angle of point seen from the
//     centre, in [0, 2pi).
//   invRMapAngle(heap, scale, code, angle, value): the value of the scale at
//     an angle, in code.
//   slideTrack(heap, slide, seg, rec, value, changed): one tracking step of
//     a slide's thumb or a knob's needle. For a knob hit on its needle,
//     housing or highlight (parts 23, 8, 31) at a press, move or idle: the
//     point becomes an angle around the scale; at the press the offset
//     between that angle and the needle's is kept (unless the knob has flag
//     0x1000000) and taken off every later angle. For a slide: a hit on the
//     housing or highlight moves to the active thumb (the segment and the
//     record's part rewritten); the thumb's point along the slide maps back
//     through the scale. A new value different from the active thumb's is
//     written into value unless the slide's digital display is a ring whose
//     item of that value is disabled (outside edit mode); its range is
//     checked and *changed becomes 1, else 0. Returns 0. Default: the same
//     through the other scale services (the 64-bit integers not tracked).
//   redrawScale(heap, control): re-lays out and redraws the control's
//     scale. Default: the scale part invalidated, answering 0.
//   updateRings(heap, slide, thumb): the text rings of a slide's digital
//     displays follow its scale's labels. Default: nothing.
//   labelCalc(heap, scale, mode): lays out the scale's ticks and labels
//     again (mode -2: after its range changed). Default: nothing.
//   calcBBox(heap, scale): the scale's bounds from its visible parts.
//     Default: nothing.
#define QB_SCALE_SERVICES(X)                                                                                       \
    X(void, map, (ObjHeap heap, int32 scale, int32 code, const void *values, int32 stride, int32 count,            \
                  int16 *pixels, int32 pixStride))                                                                 \
    X(void, invMap, (ObjHeap heap, int32 scale, int32 code, const int16 *pixels, int32 pixStride, int32 count,      \
                     void *values, int32 stride))                                                                  \
    X(void, mapInRange, (ObjHeap heap, int32 scale, int32 code, const void *value, int16 *pixel))                   \
    X(void, rMap, (ObjHeap heap, int32 scale, int32 code, int32 radius, const void *value, Point *point))           \
    X(float64, invRMapPoint, (ObjHeap heap, int32 scale, const Point *point))                                       \
    X(void, invRMapAngle, (ObjHeap heap, int32 scale, int32 code, float64 angle, void *value))                      \
    X(int32, slideTrack, (ObjHeap heap, int32 slide, PathSeg * seg, ActionRec * rec, void *value, int32 *changed)) \
    X(int32, redrawScale, (ObjHeap heap, int32 control))                                                           \
    X(void, updateRings, (ObjHeap heap, int32 slide, int32 thumb))                                                 \
    X(void, labelCalc, (ObjHeap heap, int32 scale, int32 mode))                                                    \
    X(void, calcBBox, (ObjHeap heap, int32 scale))

QB_HOOK_STRUCT(ScaleServices, QB_SCALE_SERVICES);
QB_HOOK_DECLARE(ScaleServices, Scale);
