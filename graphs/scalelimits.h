// A scale changed or asked about as a whole: its limits (with loose fit and
// the repair of broken spacing), the value and pixel range of a slide's
// scale, the rule against logarithmic graph axes, the label and tick style
// items, the ring texts that label a slide's scale, the marker list kept in
// order, the tracking of slide thumbs, knob needles and scale markers, and
// the height of a numeric's text for its format. Used by the scale class,
// graphs and charts, the data manager and (through their service tables)
// the panel controls.
#pragma once

#include "graphs/linmap.h"
#include "graphs/scalesup.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// Scale flags of the limits (the scale object's flags word); the style
// flags and the label count are the layout walk's (graphs/scalesup.h).
// Hidden is kFPObjHidden; the marker list that leaves the limits alone is
// kScaleColorTable (controls/slidemouse.h).
constexpr uint32 kScaleNotInteractive = 0x1;
constexpr uint32 kScaleLooseFit = 0x40000000;

// What ScaleTrackMarker is handed and fills: the mouse phase (1 press,
// 2 release, 3 move, 4 idle), the point, the modifier bits, the mode (0 a
// marker or tick, 2 a ring-text label), the label index being dragged and,
// in mode 2, the index of the ring text it names.
struct ScaleMarkerDrag {
    int32 phase = 0;
    Point where{};
    int32 modifiers = 0;
    int32 mode = 0;
    int32 labelIndex = 0;
    int32 resultIndex = 0;
};
// The modifier bit that drags a copy of a marker.
constexpr int32 kMarkerDragCopies = 0x2;

extern "C" {
// Sets a scale's limits to newMin..newMax. A limit that is not finite keeps
// its value; equal limits are widened (0 to -1..1, v to 0.9v..1.1v); the
// scale keeps its direction. With flag kScaleLooseFit (not a round scale,
// noLooseFit 0) the limits are rounded outward to whole increments. When
// the limits changed, or force is set, the spacing is recomputed
// (LabelCalc -2) and the scale invalidated and measured again. Spacing that
// would walk more than 1000 ticks (100 decades), or an increment that is
// not positive and finite, is reported on the debug output and replaced by
// a round increment of the span.
// Returns: 0. *changed (may be null): 1 when the limits changed.
int32 SetScaleLimits(ObjHeap heap, int32 scale, float64 newMin, float64 newMax, int32 noLooseFit, int32 force,
                     int32 *changed);
// Rounds a < b outward to whole increments of the scale record (multiples
// of inc; powers of inc on a logarithmic scale), moving a limit only to a
// finite value. Returns: 1 when a limit moved.
int32 LooseFit(const ScaleData &s, float64 *a, float64 *b);
// The value and pixel range of a control's scale (part 17); any output may
// be null. Returns: 0 without a scale part; else 1 when the values grow
// downward (vertical) or leftward (horizontal scale), 0 when not.
int32 GetLScaleLimits(ObjHeap heap, int32 control, float64 *min, float64 *max, int32 *pixStart, int32 *pixEnd);
// 0 for the x scale of a chart or an intensity graph and the y scale of an
// intensity graph or chart; 1 for every other scale.
int32 LogMappingIsValid(ObjHeap heap, int32 scale);
// The style item (1-9) of the scale's labels and ticks. With itemIn: applies
// it, *ok 1 for 1-9, 0 for any other item (nothing changed). Without: the
// current item in *itemOut. Returns: 0.
int32 ScaleStyleItem(ObjHeap heap, int32 scale, int32 *itemOut, const int32 *itemIn, int32 *ok);
// The item texts (a CPStr list handle) of the ring that labels the scale of
// a slide, knob or colour ramp with kSlideTextLabels (controls/slidemouse.h); null
// otherwise.
UHandle GetScalePtr(ObjHeap heap, int32 scale);
// Copies the ring items of the control's digital display source into every
// other digital display of it, each marked for overlap recomputation and
// invalidated.
void UpdateRings(ObjHeap heap, int32 control, int32 source);
// Re-lays a control out after its scale changed: a slide labelled by ring
// texts first takes the limits 0..items - 1 (at least 0..1).
// Returns: kReplyBoundsChanged.
int32 RedrawScale(ObjHeap heap, int32 control);
// Checks that a ring-text scale's digital display and its ring texts exist
// (a broken invariant otherwise). Returns: 0.
int32 ScaleRingTextBackup(ObjHeap heap, int32 scale);
// -1, 0 or 1 as the value of marker a is below, equal to (or not
// comparable with) or above that of b.
int32 CompareMarkerValues(const void *a, const void *b);
// Sorts the scale's marker list; unless the scale has flag
// kScaleColorTable its limits then follow the first and last
// entries. Returns: 1 when the limits changed, else 0.
int32 SortMarkerList(ObjHeap heap, int32 scale);
// One tracking step of a slide's or tank's thumb, or of a knob's needle:
// the mouse position becomes the active thumb's value (in its
// representation) through the scale, written into value unless it is the
// same or names a disabled ring item. A knob tracks relatively (keeping the
// offset at which it was grabbed) unless it has flag 0x1000000.
// Returns: 0; *changed 1 when value changed.
int32 SlideTrack(ObjHeap heap, int32 slide, PathSeg *seg, ActionRec *rec, void *value, int32 *changed);
// One step of dragging a scale's marker, label or increment.
// Returns: the tracking result (1 nothing done; 8 or 9 in mode 2;
// 0x20281 moved; 0x20280 released; 16 out of memory).
int32 ScaleTrackMarker(ObjHeap heap, int32 scale, ScaleMarkerDrag *drag);
// Stores a numeric's display format and, when it changed, re-sizes its text
// for it (ResizeNumCtrlForK). Returns: 0.
int32 SetNumCtrlK(ObjHeap heap, int32 numeric, int16 format);
// Sizes a numeric's text part to two lines for absolute-time formats that
// show both date and time, else one. Returns: 0.
int32 ResizeNumCtrlForK(ObjHeap heap, int32 numeric);
}

// Registers the routines above over the service tables of the lower layers.
void ScaleLimitsInstallServices(void);
