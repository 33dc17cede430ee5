// What the scale files share among themselves: the digits a label format
// shows, and the formats the number formatter takes.
#pragma once

#include "platform/manager.h"

// The decimal places of a display format code: decimal -code, scientific
// code - 1, engineering code - 100, radix formats 0, relative time
// code - 200, absolute time the fraction-of-second digits (code & 3). Any
// other code shows no fixed number: -1 (no limit).
int32 ScaleFormatDigits(int32 format);

// Whether the number formatter knows the display format code: a label
// format from stored data that it does not know labels as format 0.
bool ScaleLabelFormatKnown(int32 format);
