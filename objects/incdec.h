// Stepping a numeric, a ring or a slide thumb by its increment: the step's
// arguments gathered into the action record's increment view, the next
// value computed within the control's range by a procedure per
// representation, the pacing of repeats while an arrow is held (320 ms,
// 96 ms with Shift, the step growing by the radix after six Shift repeats),
// disabled ring items skipped, and the digit under the text cursor as the
// step (time stamps and relative times by their fields). Called by the Doit
// methods of numerics, rings and slides through the numeric services.
#pragma once

#include "objects/actionrec.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// Bits of a data display object's status word read as range flags: no
// minimum, no maximum, no increment set.
constexpr int16 kRangeNoMin = 0x20;
constexpr int16 kRangeNoMax = 0x40;
constexpr int16 kRangeNoInc = 0x80;
constexpr int16 kRangeFlagsMask = kRangeNoMin | kRangeNoMax | kRangeNoInc;

// Kinds of step (the increment view's kind).
enum : int16 {
    kIncNumeric = 0,
    kIncRing = 1,  // wraps round and skips disabled items
    kIncSlide = 2, // limits from the slide's scale
};

// Step-state bits of the increment view.
constexpr int32 kIncStarted = 0x1;
constexpr int32 kIncValueWaits = 0x8;
constexpr int32 kIncStepTimesRadix = 0x10;

// Pacing of repeated steps while an arrow is held.
constexpr uint32 kIncRepeatMs = 320;
constexpr uint32 kIncShiftRepeatMs = 96;

// A step procedure: op 0 scales the step a by the radix (b = 1) or divides
// it (b = -1); 1 answers whether the value a, rounded toward zero to a
// multiple of the step b, is a multiple of radix times the step; 2 whether
// the step a is zero; 3 applies the step a to the value b (up or down by
// gIncDecUp), answering 1 when the result is refused; 4 fills the limits and
// increment that the range flags say are not set.
using IncDecProc = int32 (*)(int32 op, ActionRec *rec, void *a, void *b);

extern "C" {
// The step procedure and direction of the current step (set by IncDecStep).
extern IncDecProc gIncDecProc;
extern int32 gIncDecUp;

// Takes the range of control (its private data at rangeRef, a data-space
// offset; nothing for 0) into rec: representation and range flags, then the
// minimum, maximum and increment that are set.
void MinMaxIncArgs(ObjHeap heap, int32 control, ActionRec *rec, int32 rangeRef);
// Prepares a step of control: the value, its range and step kind, the
// text's cursor when useCursor and the control holds the number text, the
// radix of its format; a ring's limits from its items, a slide's from its
// scale (an inverted scale reverses the direction).
// Returns: the operate value's address, also into rec->inc.valuePtr (for a
// cluster value, the element the caller named in rec->inc.slideValue); null
// when the control has no value (the caller answers 0x10).
void *IncDecArgs(ObjHeap heap, int32 control, ActionRec *rec, int32 useCursor);
// Computes the next value into rec's value and paces its showing.
// Returns: 8 when a value is to be shown now, else 0 (a refused or zero
// step changes nothing).
int32 IncDecStep(ObjHeap heap, int32 control, ActionRec *rec);
// One step of a numeric or slide (IncDecStep; a shown value is written into
// the control's value, range-checked and shown), or of a ring (disabled
// items skipped, wrapping round).
// Returns: 0x8 when the value changed, with the reply of its display; 0
// when nothing changed.
int32 IncDecUpdateSNum(ObjHeap heap, int32 control, ActionRec *rec, const void *value, int32 repr);

// The step of the digit at the cursor (the selection end, 1 or more) of
// text in display format fmt, for the value (float64 seconds for time
// stamps): a unit of the digit's place; time stamps and relative times by
// their fields (hours, minutes, seconds, days, months, years); a month or
// year step pins the day to the target month's length. Up or down decides
// the month and year direction.
// Returns: the step as float64 (1 when no digit fits).
float64 DigitStepAtCursor(const uint8 *text, int32 len, int32 cursor, int32 fmt, int32 repr, float64 value,
                          int32 up);
}
