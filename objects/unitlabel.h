// Unit labels of numerics on a panel: the unit a control's label (part 65)
// names, the conversion of its values between that unit and the base units
// its type carries, and an edited label applied (a slide's scale keeps its
// values through the new unit). Used by the value display, typed numbers,
// the stepping of numerics and the Doit methods of numerics and colour
// ramps (through the numeric services).
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"

// The unit text a label held when its edit began, and the label's two
// identifying words (its part id and index).
struct OldUnitText {
    UHandle text = nullptr;   // AZ handle of the bytes, null when none
    int32 partID = 0;
    int32 partOrd = 0;
};
extern OldUnitText gOldUnit;

extern "C" {
// The unit of object's label: for a graph's scale (part 18, 19 or 68) its
// owner's unit label 71, 72 or 73 (float64, the terms not checked); for any
// other object the unit label (part 65) of the object or its nearest owner,
// whose text must parse to the same base units as the object's type (the
// element type of an array, the first element of a cluster).
// Returns: 1 with the unit's offset and factor, the object's numeric code
// and the label into the outputs (each may be null); 0 when the object's
// type carries no unit, no label is found or its text does not fit.
int32 UnitRecord(ObjHeap heap, int32 object, float64 *offset, float64 *factor, int32 *code, int32 *label);
// Converts the value at in (the object's numeric code) to base units
// (direction non-zero: (x + offset) * factor) or from them into the label's
// unit (0), into out.
// Returns: 1 when converted; 0 when the object has no unit (out not written).
int32 UnitConversion(ObjHeap heap, int32 object, const void *in, int32 direction, void *out);
// Applies the edited unit label of a numeric. A text that does not parse
// (the panel beeps) or names other base units than the type's is replaced
// by the type's unit, the label shown. A unit of the same base units keeps
// the slide's scale (part 17) showing the same values: its multiplier and
// offset take the new unit in place of the one saved when the edit began.
// Returns: 0 when the label was restored from the type; else 0x10000 with
// 0x80 when the label's text was cleaned and it re-sized.
int32 StdNumUnitChange(ObjHeap heap, int32 object);
// Saves the label's text (when not empty) and identity in gOldUnit, after
// freeing what it held.
void CopyUnitTextToGlobalHandle(ObjHeap heap, int32 label);
// Frees and clears gOldUnit.
void DisposeOldUnitTextHandle(void);
// Applies a unit-label edit of a colour ramp to the numeric inside its
// marker array (part 8009): the owner of its element display's inner
// object takes the change. Nothing when a link is missing.
void RampArrayUnitChange(ObjHeap heap, int32 ramp);
}
