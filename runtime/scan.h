// The scan routines compiled code calls: the scan node, which reads many
// values from a string by one format, and the single-value scan-and-strip
// step. Both run the scanning engine of runtime/fmtengine.h.
#pragma once

#include "runtime/rtrecords.h"

extern "C" {

// Scans the input from byte offset on by the format into the count values
// of args (the first argument is not read). An empty or null format scans
// by the default format of the value types. defaults: null, or one pointer
// per value (null: that value has no default) from which a value that the
// scan does not reach is set; a value without one is cleared.
// Returns: 0; -1 when offset is negative or beyond the input, count is below
// 1 or args is null; the negated check code (-81 .. -84) for a bad format,
// before anything is stored (also -81, args->errIndex naming the value, when
// the format is empty and a value's type has no default format); -85 when the scan did not match (args->errIndex
// then names the failing value); mgErrMemFull (2) when a copy of the input
// or the format cannot be had, or a value could not be stored for want of
// memory.
// Side effects: the handle in the slot *rest, when there is one, receives
// the unscanned tail of the input; *offsetPastScan (when given) the input
// length less the tail's.
int32 DoScanfNode(void *ignored, LStrHandle format, LStrHandle input, void *rest, int32 offset,
                  int32 *offsetPastScan, int32 count, void **defaults, FormatArgList *args);

// Scans one value of type td into value from the front of the length bytes
// at text by the format (not checked; null or empty: "%s" for a string,
// else "%g"). Where the scan fails the value takes the default (a copy; null
// default: the empty value) and nothing counts as scanned.
// Returns: mgNoErr; mgErrMemFull when the value cannot be stored for want of
// memory, or the rest string cannot be made or sized (the value is stored
// all the same).
// Side effects: the string handle in the slot *rest (made when null)
// receives the unscanned tail of the text.
MgErr FormatStrip(int32 length, const uint8 *text, const uint8 *td, void *def, void *value,
                  int32 formatLength, const uint8 *format, void *rest);

}  // extern "C"
