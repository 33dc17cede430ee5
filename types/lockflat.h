// Values handed to external code: LockFlat lays a value out in a copy area
// where every string and array is a plain 8-byte pointer, and UnlockUnflat
// brings the results back. Compiled code calls them around a call into
// external code, with a copy area of ExtCodeDataSize bytes, 8-aligned, among
// its own entries of its data space (a clump source declares it as a field
// of its VI; the data-space builder knows no copy area).
#pragma once

#include "platform/manager.h"
#include "types/typedesc.h"

// The copy area ("external layout") of a value is its data-space layout
// with each string (codes 0x30, 0x37) and array (0x40) word widened to an
// 8-byte pointer aligned like an 8-byte number; clusters and unions take the
// alignment and size those widened elements give. A string's pointer is the
// address of its first character (its int32 length lies just before it); an
// array's is the address of element 0 (its int32 dimension sizes start at
// the dimension block's end, rounded up to the element's alignment in the
// external layout, before it). Either is null when the value is empty. The
// elements of an array that hold strings or arrays are themselves in the
// external layout, in a block LockFlat makes and UnlockUnflat frees. Types
// without strings and arrays have the same layout in both forms.

extern "C" {

// The size of the copy area of a value of type td.
int32 ExtCodeDataSize(ConstTDPtr td);
// offset rounded up to the alignment of a value of type td in the external
// layout, at most the data-space builder's alignment limit.
int32 ExtCodeAlignDatum(ConstTDPtr td, int32 offset);

// Lays out the value at value (type: the descriptor at byte tdOffset of
// tdh) in the copy area at copy for external code: flat data is copied,
// strings and arrays become pointers into their handles, and each string or
// array handle is appended to the saved-handle list (a DS handle of an int32
// count, then one 4-byte handle word per entry; the count is the cursor;
// CountDSHandles gives the number of entries a value needs). The value
// itself is left as it is. Arrays whose elements hold strings or arrays are
// laid out in a new block, whose handle takes the array's entry.
// Returns: mgNoErr; mgErrArg when a value holding strings, arrays, paths or
// handles has no copy area, the list is missing or too small, or an
// argument is null; mgErrNotSupported for a path, an AZ handle or a string
// of code 0x33 (no pointer form; a debug line says so); mgErrMemFull.
// On failure nothing stays locked: the blocks made are freed, the list's
// entries taken are cleared and its count is as before, and the copy holds
// the value's flat data with null pointers, so that external code and
// UnlockUnflat called regardless find nothing to follow.
MgErr LockFlat(UPtr value, UPtr copy, UHandle tdh, int32 tdOffset, UHandle list);
// Undoes LockFlat after the external code has run (the caller sets the
// list's count back to 0 first): flat data, results included, is copied from
// the copy back into the value, the copy's pointer words get their handles
// back as 8-byte words, and the array blocks LockFlat made are copied back
// element by element and freed. A union's selector stays as the value had
// it. The entries are read in the order LockFlat wrote them.
// Returns: mgNoErr; mgErrArg when a value holding strings or arrays has no
// copy area or an argument is null.
MgErr UnlockUnflat(UPtr value, UPtr copy, UHandle tdh, int32 tdOffset, UHandle list);
}
