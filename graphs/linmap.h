// The numbers of a scale: its record (the scale part's private data), the
// conversions between values and pixels or angles, the search for round
// tick increments with the tolerant comparisons of scale values, and the
// spacing of ticks and labels. Used by the scale's methods, the graphs'
// plotting and the controls' thumbs and tracking (through ScaleServices).
#pragma once

#include <cstddef>

#include "objects/scalemap.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// The scale record as the data space holds it (native typed data). min and
// max are the values at pixStart and pixEnd (min > max is an inverted
// scale); start, inc and minorInc place the ticks (inc is multiplied on
// logarithmic scales); a raw value v is labelled v * mult + off. Round
// scales sweep clockwise from startAngle (radians, counter-clockwise
// positive) by sweepAngle around center at radius. mapping 0 is linear,
// any other value logarithmic (base 10). markers is the 4-byte slot of the
// marker list's handle.
struct ScaleData {
    float64 min, max, start, inc, minorInc, mult, off, startAngle, sweepAngle;
    Point center;
    int16 radius, pixStart, pixEnd, mapping;
    uint32 lowColor, highColor;
    uint32 markers;
};
static_assert(offsetof(ScaleData, min) == kScaleMinAt && offsetof(ScaleData, max) == kScaleMaxAt);
static_assert(offsetof(ScaleData, mult) == kScaleMultAt && offsetof(ScaleData, off) == kScaleOffAt);
static_assert(offsetof(ScaleData, startAngle) == kScaleStartAngleAt);
static_assert(offsetof(ScaleData, sweepAngle) == kScaleSweepAngleAt);
static_assert(offsetof(ScaleData, center) == kScaleCentreVAt && offsetof(ScaleData, radius) == kScaleRadiusAt);
static_assert(offsetof(ScaleData, pixStart) == kScalePixStartAt && offsetof(ScaleData, pixEnd) == kScalePixEndAt);
static_assert(offsetof(ScaleData, mapping) == kScaleMappingAt && offsetof(ScaleData, lowColor) == kScaleLowColorAt);
static_assert(offsetof(ScaleData, highColor) == kScaleHighColorAt);
static_assert(offsetof(ScaleData, markers) == kScaleMarkersAt && sizeof(ScaleData) == kScaleRecordSize);

// The scale object's words beyond the common head: the display format of
// its labels (int16 format code).
constexpr int32 kScaleFormatAt = 48;
// Flags of the scale object read here: ring texts sized to the text (label
// part), arbitrary markers, a colour scale.
constexpr uint32 kScaleArbitraryMarkers = 0x20000;
constexpr uint32 kScaleColourScale = 0x40000;

// The pixels Map answers beyond the drawable range.
constexpr int16 kScalePixelLimit = 15000;

// What LabelCalc answers: the increment or layout changed; the limits
// changed as well.
constexpr int32 kLabelsChanged = 0x80;
constexpr int32 kLimitsChanged = 0x200;

// A copy of the record at the data-space offset ref of the panel's VI.
// Returns: true; false when no whole record lies there.
bool GetScaleData(ObjHeap heap, int32 ref, ScaleData *out);
// Writes the record back. Returns: false when no whole record lies there.
bool PutScaleData(ObjHeap heap, int32 ref, const ScaleData &s);
// The data-space offset of a scale part's record.
int32 ScaleDataRef(ObjHeap heap, int32 scale);

// The conversions on a record in hand (the routines below look it up
// first). Numeric codes are type codes with bit 0x10 ignored: 1..11, the
// 64-bit integers through double. Another code writes nothing.
void ScaleDataMap(const ScaleData &s, int32 code, const void *values, int32 stride, int32 count, int16 *pixels,
                  int32 pixStride);
void ScaleDataInvMap(const ScaleData &s, int32 code, const int16 *pixels, int32 pixStride, int32 count,
                     void *values, int32 stride);

extern "C" {
// ---- Values and pixels ----
// Each takes the panel heap and the data-space offset of the scale record
// (the scale part's private-data reference). A missing record or a type
// code other than 1..11 is a broken invariant: nothing is written.

// count values of code (stride bytes apart) to pixels (pixStride bytes
// apart): linear or logarithmic, rounded half away from zero, NaN to
// 15005, beyond +-15000 to +-15000 (values <= 0 of a logarithmic scale go
// to the end where values tend to 0). A count below 1 does nothing.
void Map(ObjHeap heap, int32 ref, int32 code, const void *values, int32 stride, int32 count, int16 *pixels,
         int32 pixStride);
// The inverse: pixStride counts int16 elements, stride bytes. pixStart and
// pixEnd give min and max exactly; integers are rounded to nearest (ties to
// even) and pinned to the representation's range, float32 narrowed.
void InvMap(ObjHeap heap, int32 ref, int32 code, const int16 *pixels, int32 pixStride, int32 count, void *values,
            int32 stride);
// Map of one value, pinned to the pixel range.
void MapInRange(ObjHeap heap, int32 ref, int32 code, const void *value, int16 *pixel);
// Pins *pixel to the pixel range (writing it back), then InvMap of it.
void InvMapInRange(ObjHeap heap, int32 ref, int32 code, int16 *pixel, void *value);
// The point at radius from the centre of a round scale in the direction of
// the value pinned to the limits; the centre for radius 0 or a NaN value.
void RMap(ObjHeap heap, int32 ref, int32 code, int32 radius, const void *value, Point *point);
// The angle of point seen from the centre, in [0, 2pi); 0 at the centre.
void InvRMapPoint(ObjHeap heap, int32 ref, const Point *point, float64 *angle);
// The value at an angle: on the arc by its fraction of the sweep; in the
// dead zone min for the half next to the minimum, max for the other half.
void InvRMapAngle(ObjHeap heap, int32 ref, int32 code, float64 angle, void *value);

// ---- Increments and comparisons ----

// Equality within a relative 1e-13 (absolute when b is 0), and a > b, a >= b
// with the same tolerance.
int32 SloppyIsEQ(float64 a, float64 b);
int32 SloppyIsGT(float64 a, float64 b);
int32 SloppyIsGE(float64 a, float64 b);
// A round increment for the span between a and b (either order) so that at
// most maxCount labels are needed: decimal, radix or time steps by the
// format, no finer than digits decimal places (digits < 0: no limit). At
// most 2 labels, or no candidate fitting, answer the span. A span that is
// zero or not finite answers 1.
float64 NiceIncrement(float64 a, float64 b, int32 maxCount, int16 digits, int32 format);
// The factor between neighbouring major ticks of a logarithmic scale. A
// ratio that is not above 1 and finite (a limit not positive) answers 10.
float64 LogNiceIncrement(float64 a, float64 b, int32 maxCount, int32 format);

// ---- Tick and label spacing ----

// The number of labels that fit along the scale (at least 2): the wider of
// its limits' texts in the label part's font when the part follows its
// text, else the label part's bounds, against the pixel range or the arc.
int32 ScaleMaxMarkers(ObjHeap heap, int32 scale, int32 round);
// Lays out the scale's labels after a change (which -2: recompute
// increment, first tick and minor increment) or takes a typed label value:
// which 0 the larger limit's label, 1 the smaller's, any other the
// increment (an arbitrary marker's value on a scale with markers, when
// which > 1). markerIndex, when given, receives which, and after a marker
// edit the marker's new index. A value that is not finite only invalidates
// the scale; rejected edits change nothing.
// Returns: 0 nothing changed; kLabelsChanged; kLabelsChanged | kLimitsChanged.
int32 LabelCalc(ObjHeap heap, int32 scale, int32 which, float64 value, int32 *markerIndex);
}
