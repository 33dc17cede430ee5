// The readings of control values that drawing and value display share: the
// text of a string value, the numeric code of a control's type and the
// digital-display text of a number. Values come from data spaces typed by
// files, so each reading stays inside what it is given.
#pragma once

#include <cstddef>

#include "platform/manager.h"
#include "platform/objheap.h"

// A long string of at most kCtlTextMax bytes on the stack: a formatted
// number, a rendered path, a string cut to its handle.
constexpr int32 kCtlTextMax = 1024;
struct CtlText {
    int32 cnt = 0;
    char bytes[kCtlTextMax];
    const LStr *AsLStr() const { return reinterpret_cast<const LStr *>(this); }
};
static_assert(offsetof(CtlText, bytes) == offsetof(LStr, str));

// The string of a string value (slot: its 4-byte handle slot). A count past
// the handle's end is cut to the bytes the handle holds (at most
// kCtlTextMax), copied into scratch.
// Returns: the string; null for no value, no handle, or a slot whose word is
// no live handle (a data space laid out by another type than the control's).
const LStr *CtlStringOf(const void *slot, CtlText *scratch);

// The numeric base code (1..14) of the control's type: the low byte of its
// type code without the unit and enumeration bit 0x10; 0 when the type is
// missing or not a number.
int32 CtlNumCode(ObjHeap heap, int32 control);
// The control's display format code (the Numeric class's first word).
int32 CtlFmtCode(ObjHeap heap, int32 control);
// The digital-display text of a number into *out: value (null: zero) of base
// code `code` in format fmt, converted first to the control's units when
// units is set and the control has some. Empty for code 0 or a format code
// no number has (a damaged file), rather than reaching the formatter.
void CtlFormatValue(ObjHeap heap, int32 control, const void *value, int32 code, int32 fmt, bool units, CtlText *out);
