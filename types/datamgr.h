// Typed data: creating, releasing and shrinking the storage a value owns,
// sizing and reshaping arrays, and copying and converting values between
// storage of the same or of compatible types.
//
// A value lies in native byte order at the offsets its descriptor's layout
// gives; handles inside it take 4-byte slots (HandleSlot values). The layout
// may put any value at any byte offset (an alignment limit below 2, or inside
// a fixed block), so every load and store goes through the accessors below.
// Descriptors reach these routines only after the descriptor check.
#pragma once

#include <cstring>

#include "platform/manager.h"
#include "types/typedesc.h"

// The handle in the 4-byte slot at p (any alignment); null for 0.
inline UHandle LoadHandleSlot(const void *p) {
    uint32 v;
    memcpy(&v, p, sizeof v);
    return HandleSlot::SlotValueToHandle(v);
}
// Stores h into the 4-byte slot at p (any alignment).
inline void StoreHandleSlot(void *p, UHandle h) {
    uint32 v = HandleSlot::HandleToSlotValue(h);
    memcpy(p, &v, sizeof v);
}
// An int32 at p (any alignment): dimension sizes, length words, selectors.
inline int32 LoadI32(const void *p) {
    int32 v;
    memcpy(&v, p, sizeof v);
    return v;
}
inline void StoreI32(void *p, int32 v) { memcpy(p, &v, sizeof v); }

// Routines below that take "the address of a handle" take the address of
// such a 4-byte slot (a void pointer, any alignment), since the handle they
// change normally lies inside typed data. A caller holding the handle in a
// native UHandle variable that is null or holds a handle may pass its
// address too: handles lie below 4 GiB and the slot is the variable's low
// half on this little-endian machine.

// Arrays and strings may never hold 2^30 bytes of elements.
constexpr int32 kArrayByteLimit = 0x40000000;

extern "C" {

// ---- Default data: inflating, deflating, shrinking -------------------------

// Clears DataSize(td) bytes at p and writes the type's default value there,
// creating the handles it owns.
// Returns: mgNoErr; mgErrMemFull when memory is full or an array's capacity
// reaches 2^30 bytes. Handles made before a failure stay in place; the caller
// frees them with DeflateData.
MgErr InflateDefData(ConstTDPtr td, UPtr p);
// Frees everything the value between start and end owns and clears the freed
// slots. Returns the number of bytes released.
int32 DeflateData(ConstTDPtr td, UPtr start, UPtr end);
// Empties the value between start and end but keeps its top-level handles.
// Returns the number of bytes released.
int32 DeflateSubData(ConstTDPtr td, UPtr start, UPtr end);
// DeflateData of every element of the n-dimensional array h whose elements
// are of type elt. Returns the number of bytes released.
int32 DeflateArrayData(ConstTDPtr elt, int32 n, UHandle h);
// Gives back spare memory of the value between start and end, unless its
// type is flagged tdNoShrinkMask or tdDefaultInDFDSFlag. Returns the bytes
// released.
int32 ShrinkData(ConstTDPtr td, UPtr start, UPtr end);
// The same three with the descriptor at byte offset tdOffset of tdh.
MgErr InflateDefData_Old(UHandle tdh, int32 tdOffset, UPtr p);
int32 DeflateData_Old(UHandle tdh, int32 tdOffset, UPtr start, UPtr end);
int32 DeflateSubData_Old(UHandle tdh, int32 tdOffset, UPtr start, UPtr end);

// ---- Array counting and sizing ------------------------------------------

// The product of n sizes, or -1 when a size is negative or the product's
// significant bits would exceed 30.
int32 NArrayElts(int32 n, const int32 *sizes);
// Makes the handle in slot an n-dimensional array handle of count elements
// of type elt (count -1 means 0); dropped elements that own storage are freed; added
// bytes are cleared. The dimension words are left to the caller.
// Returns: mgNoErr; mgErrMemFull for a count below -1, a count at the size
// limit or when memory is full (the handle is then unchanged).
MgErr SetArraySizeFromTDPtr(ConstTDPtr elt, int32 n, void *slot, int32 count);
// SetArraySizeFromTDPtr with the element descriptor at byte offset tdOffset
// of tdh.
MgErr SetArraySize(UHandle tdh, int32 tdOffset, int32 n, void *slot, int32 count);
// Resizes the handle in slot to the product of the n sizes (0 when sizes is
// null) and copies the sizes into it (zeros when null).
// Returns: mgNoErr; mgErrMemFull when the product is -1, at the size limit
// or memory is full.
MgErr ArrayResize(ConstTDPtr elt, int32 n, void *slot, const int32 *sizes);

// ---- Copying and converting -------------------------------------------

// Deep copy of the value at src into the storage of the same type at dst,
// reusing dst's handles.
// Returns: mgNoErr; mgErrArg (1) when a bounded or fixed string's capacity
// does not match; mgErrMemFull when memory is full or a bounded or fixed
// array's capacity does not match.
MgErr CopyData(ConstTDPtr td, const void *src, void *dst);
// Copies a variable string (src may be null) into the handle slot at dstSlot,
// creating or resizing the handle there.
// Returns: mgNoErr; mgErrMemFull or the resize error.
MgErr CopyString(UHandle src, void *dstSlot);
// Brings the storage at p back to its type's default without freeing its
// top-level handles.
// Returns: mgNoErr; mgErrArg (1) for a union selector outside its members;
// mgErrMemFull when memory is full or an array capacity reaches 2^30 bytes;
// or a resize error.
MgErr ResetToDefaultData(ConstTDPtr td, void *p);
}
