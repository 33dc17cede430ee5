// Walks over typed data: a visitor that calls a procedure for every handle a
// value holds (the VI server measures a VI's data with it) and the wire kind,
// the small integer that names the kind of value a wire carries.
#pragma once

#include "platform/manager.h"
#include "types/typedesc.h"

extern "C" {
// Called with the user data, a handle found in the value and the descriptor
// (handle and byte offset) that describes it.
typedef void (*DSVisitProcPtr)(void *user, UHandle handle, UHandle tdh, int32 tdOffset);

// Calls proc for every handle held in the value at [start, end) whose type is
// the descriptor at byte tdOffset of tdh: strings, paths and the other
// handle-held kinds, and arrays, whose elements are walked when they hold
// handles. An array is visited before its elements, after them when post is
// non-zero. Nothing at or past end is read; a value whose handle is null
// counts nothing. Returns the number of calls made.
int32 DSVisitProc(DSVisitProcPtr proc, int32 post, void *user, UHandle tdh, int32 tdOffset, UPtr start, UPtr end);

// Measures the handles held in size bytes of data at data (not the data
// block itself): the number of handles into *count and their bytes into
// *bytes, each where given; with neither given nothing is walked. Returns
// data.
UPtr CompleteDataSize(UPtr data, int32 size, UHandle tdh, int32 tdOffset, int32 *count, int32 *bytes);

// The visit procedure of CompleteDataSize: adds the handle's size to the
// int32 at total (an AZ handle for handles and paths, a DS handle for the
// rest); a handle whose size cannot be read adds nothing and is reported.
void CalcDSStats(void *total, UHandle handle, UHandle tdh, int32 tdOffset);

// The wire kind of the descriptor: a class in the high byte (one more per
// array dimension) and a type code in the low byte.
int32 WireKindTD(ConstTDPtr td);
}
