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
// creating the handles it owns. A fixed string's length word is its
// capacity; a bounded or fixed array's handle has room for its capacity and
// every element in it gets its default.
// Returns: mgNoErr; mgErrMemFull when memory is full or an array's capacity
// reaches 2^30 bytes. Handles made before a failure stay in place; the caller
// frees them with DeflateData.
MgErr InflateDefData(ConstTDPtr td, UPtr p);
// Frees everything the value between start and end owns and clears the freed
// slots; a bounded or fixed array's elements past its current sizes are
// freed too. Returns the number of bytes released.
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
// ShrinkData that ignores the value's own tdNoShrinkMask (the flag that keeps
// a value whole between calls), for a copy whose spare memory may go back
// all the same; its elements keep their flags, and a value flagged
// tdDefaultInDFDSFlag is still left alone. The descriptor is only read.
// Returns the bytes released.
int32 ForceShrinkData(ConstTDPtr td, UPtr start, UPtr end);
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
// limit or when memory is full (the handle is then unchanged); mgErrArg when
// the handle's own sizes break the count rule.
MgErr SetArraySizeFromTDPtr(ConstTDPtr elt, int32 n, void *slot, int32 count);
// SetArraySizeFromTDPtr with the element descriptor at byte offset tdOffset
// of tdh.
MgErr SetArraySize(UHandle tdh, int32 tdOffset, int32 n, void *slot, int32 count);
// Resizes the handle in slot to the product of the n sizes (0 when sizes is
// null) and copies the sizes into it (zeros when null).
// Returns: mgNoErr; mgErrMemFull when the product is -1, at the size limit
// or memory is full.
MgErr ArrayResize(ConstTDPtr elt, int32 n, void *slot, const int32 *sizes);
// The number of significant bits of |x| (0 for 0, 32 for INT32_MIN).
int32 CeilLog2(int32 x);
// NArrayElts over the n sizes of a sub-array record: subSizes is the address
// of its first {int32 size, int32 stride} pair.
int32 NSubArrayElts(int32 n, const int32 *subSizes);
// The number of 16-bit words of an old-form packed boolean array with the n
// sizes: the product of the first n - 1 sizes times (last size + 15) / 16.
// Returns -1 for a negative size or when the count rule of NArrayElts fails.
int32 NArrayBinwds(int32 n, const int32 *sizes);
// SetArraySize, then gives each element added past the old count its
// default value (InflateDefData).
// Returns: the resize's error (nothing written then), else the first
// inflation error; mgNoErr.
MgErr SetArraySzAndInflateNewElt(UHandle tdh, int32 tdOffset, int32 n, void *slot, int32 count);
// SetArraySizeFromTDPtr for 1-D arrays of the numeric type code (1..14, an
// enumeration or a number with a unit: every element is flat).
// Returns: as SetArraySizeFromTDPtr; mgErrArg (after an internal check) for
// another code.
MgErr NumericArrayResize(int32 code, int32 n, void *slot, int32 count);
// ArrayResize with the element descriptor at byte offset tdOffset of tdh.
MgErr ArrayResize_Old(UHandle tdh, int32 tdOffset, int32 n, void *slot, const int32 *sizes);
// ArrayResize to the smaller of the two blocks' sizes in each dimension; with
// only one block given, to that one's sizes; with none, to no elements.
MgErr ArrayResize2_Old(UHandle tdh, int32 tdOffset, int32 n, void *slot, const int32 *sizes1,
                       const int32 *sizes2);
// Makes the handle in slot a 1-D array of as many elements as the first word
// of lengthOf says (0 for a null lengthOf) and stores that length.
// Returns: as SetArraySizeFromTDPtr.
MgErr VectorResize(ConstTDPtr elt, void *slot, UHandle lengthOf);
MgErr VectorResize_Old(UHandle tdh, int32 tdOffset, void *slot, UHandle lengthOf);
// VectorResize to the smaller first word of a and b (a null one counts 0).
MgErr VectorResize2_Old(UHandle tdh, int32 tdOffset, void *slot, UHandle a, UHandle b);
// The resizes of flat arrays: the elements are eltSize bytes each from byte
// headerSize of the handle (the dimension words rounded up to the elements'
// alignment) and own nothing, so dropped elements are simply cut off. A
// handle is created when the slot is null; added bytes are cleared.
// Returns: mgNoErr; mgErrMemFull for a count below -1, a count at the size
// limit or when memory is full (the handle is then unchanged).
// FlatHandleResize leaves the dimension words alone (count -1 means 0).
MgErr FlatHandleResize(void *slot, int32 eltSize, int32 headerSize, int32 count);
// 1-D: the count is the first word of lengthOf (0 when null), or the smaller
// first word of a and b; it is stored; an existing handle already holding
// that count is not resized.
MgErr FlatVectorResize(void *slot, int32 eltSize, int32 headerSize, UHandle lengthOf);
MgErr FlatVectorResize2(void *slot, int32 eltSize, int32 headerSize, UHandle a, UHandle b);
// n-D: the count is the product of the sizes block (0 elements when null), or
// of the per-dimension smaller of two blocks (just one given: that one); the
// sizes are stored (zeros when none); an existing handle whose sizes already
// give that product is not resized.
MgErr FlatArrayResize(void *slot, int32 eltSize, int32 headerSize, int32 n, const int32 *sizes);
MgErr FlatArrayResize2(void *slot, int32 eltSize, int32 headerSize, int32 n, const int32 *sizes1,
                       const int32 *sizes2);
// Makes the string handle in slot hold length bytes (created when null,
// added bytes cleared) and stores the length.
// Returns: as FlatHandleResize.
MgErr LStrResize(void *slot, int32 length);

// ---- Whole-array primitives -------------------------------------------

// Fills the sub-array record at record (any alignment: a view id, then an
// {int32 size, int32 stride} pair per dimension) for the n-dimensional array
// h whose first element lies at byte firstOffset of h and whose elements are
// eltSize bytes; strides are in bytes, the last dimension's being eltSize.
// Returns: mgNoErr (a null h gives a record of zeros); mgErrMemFull when the
// view cannot be registered (the record is then zeros).
MgErr MakeSubArray(UHandle h, void *record, int32 n, int32 firstOffset, int32 eltSize);
// Transposes the 2-D array h in place, through the scratch handle in
// scratchSlot, which the caller keeps between calls (created when null);
// elements are eltSize bytes from byte headerSize. An array with fewer than
// two rows or columns only gets its sizes swapped.
// Returns: mgNoErr; mgErrMemFull when the scratch handle cannot be had (the
// array is then unchanged).
// Side effects: the scratch handle is cut back to 8 bytes after a transpose
// of more than 16384 bytes of data.
MgErr TransposeArray(UHandle h, void *scratchSlot, int32 eltSize, int32 headerSize);
// Rotates count elements of eltSize bytes at data by n places (towards higher
// indices for a positive n, the last ones wrapping to the front). The smaller
// part goes through a temporary handle; without one the rotation is done by
// three reversals in place.
// Returns: mgNoErr; mgErrArg (after an internal check) for an element size
// not above 0.
MgErr RotateArray(int32 n, int32 count, void *data, int32 eltSize);
// Reverses the order of count elements of eltSize bytes at data.
// Returns count.
int32 ReverseArray(int32 count, void *data, int32 eltSize);
// Gives the array in dstSlot (dstDims dimensions) the sizes newSizes and
// fills it row-major from the array in srcSlot (srcDims dimensions); the two
// slots may hold the same handle. Elements past the source's get their
// defaults. The element descriptor lies at byte offset tdOffset of tdh.
// Returns: mgNoErr; mgErrMemFull when a count fails the count rule, the new
// count is at the size limit or memory is full; the first copy or inflation
// error (elements done before it stay); mgErrArg (after an internal check)
// when a slot is null.
MgErr ReshapeArray(UHandle tdh, int32 tdOffset, void *srcSlot, void *dstSlot, int32 srcDims,
                   int32 dstDims, const int32 *newSizes);
// Makes the array in slot one of the given sizes (negative ones taken as 0)
// with every element a copy of the value at eltValue; the element descriptor
// lies at byte offset tdOffset of tdh.
// Returns: mgNoErr; mgErrMemFull when the count rule fails, the count is at
// the size limit or memory is full; the first copy error.
MgErr InitArray(UHandle tdh, int32 tdOffset, const void *eltValue, void *slot, int32 dims,
                const int32 *sizes);

// ---- Copying and converting -------------------------------------------

// Deep copy of the value at src into the storage of the same type at dst,
// reusing dst's handles; values without handles move as single blocks.
// Views, pointer ids and the other kinds that own nothing are copied as
// their bytes. A union taking another member frees the old one and gets
// the new member's default before the copy.
// Returns: mgNoErr; mgErrArg (1) when a bounded or fixed string's capacity
// does not match; mgErrMemFull when memory is full or a bounded or fixed
// array's capacity does not match.
MgErr CopyData(ConstTDPtr td, const void *src, void *dst);
// Copies a variable string (src may be null) into the handle slot at dstSlot,
// creating or resizing the handle there.
// Returns: mgNoErr; mgErrMemFull or the resize error.
MgErr CopyString(UHandle src, void *dstSlot);
// Brings the storage at p back to its type's default without freeing its
// top-level handles. A bounded or fixed string or array whose handle is
// missing gets a new default one; a fixed string's length is its capacity.
// Returns: mgNoErr; mgErrArg (1) for a union selector outside its members;
// mgErrMemFull when memory is full or an array capacity reaches 2^30 bytes;
// or a resize error.
MgErr ResetToDefaultData(ConstTDPtr td, void *p);
// CopyData with the descriptor at byte offset tdOffset of tdh. Option bit 0
// (kCopyOldForm) converts booleans between the current form (one byte) and
// the old form (a native 16-bit word, true in bit 15; arrays of them packed
// 16 to a word, each run of the last dimension starting a new word, its
// first boolean in bit 15): 0x21 booleans in the descriptor are written in
// the old form, 0x20 ones are read from it.
// Returns: as CopyData.
MgErr CopyData2HO(UHandle tdh, int32 tdOffset, const void *src, void *dst, int32 options);
// Copies src (may be null) into the bounded or fixed string slot at dstSlot
// of the given size code. At most the capacity of the source's bytes are
// copied; a bounded string takes that length, a fixed one keeps its
// capacity as length with the rest of its bytes cleared.
// Returns: mgNoErr; mgErrArg when the destination's capacity (handle size
// - 4, 0 without a handle) differs from the size code's; mgErrMemFull.
MgErr CopyBndFixString(UHandle src, void *dstSlot, int32 sizeCode);
// Copies the bytes a string view (the 12 bytes at view: view id, int32
// length, int32 1) names into the variable string slot at dstSlot. A stale
// or null view copies as the empty string; the length is limited to the
// bytes the viewed handle holds.
// Returns: mgNoErr; mgErrMemFull.
MgErr CopySString(const void *view, void *dstSlot);
// Overwrites the path in dstSlot with src, or stores a copy when the slot is
// null; a null src stores the not-a-path value.
// Returns: mgNoErr; mgErrArg when src is not a path; mgErrMemFull.
MgErr CopyPath(UHandle src, void *dstSlot);
// Resizes the AZ handle in dstSlot (creates it when null) to src's size and
// copies src's bytes (none for a null src).
// Returns: mgNoErr; mgErrMemFull.
MgErr CopyHandle(UHandle src, void *dstSlot);
// The array case of CopyData: copies the array handle src (may be null) of
// type arrayTD into the slot at dstSlot.
// Returns: as CopyData.
MgErr CopyArray(ConstTDPtr arrayTD, UHandle src, void *dstSlot);
// Copies an array of flat elements as one block: the handle in dstSlot is
// resized to src's size and overwritten, or made a duplicate of src when
// null; a null src leaves an empty array of emptySize cleared bytes (the
// dimension words and the gap before the first element).
// Returns: mgNoErr; mgErrMemFull.
MgErr CopyFlatArray(int32 emptySize, UHandle src, void *dstSlot);
// Copies the value at src of type srcTD into the storage of the compatible
// type dstTD at dst: numbers between representations (enumerations by item
// text), strings into string views and back, arrays and sub-array views
// with element conversion, clusters and unions member by member.
// Returns: mgNoErr; mgErrArg for a string or fixed-block capacity mismatch,
// a variant, or (after an internal check) an incompatible pair;
// mgErrMemFull when memory is full or an array capacity does not match.
MgErr CopyDataConvert(ConstTDPtr srcTD, ConstTDPtr dstTD, const void *src, void *dst);
// Converts the array handle src (may be null) of type srcTD into the slot
// at dstSlot of array type dstTD (same dimension count). A bounded or fixed
// destination keeps its capacity: where both arrays have an element it is
// converted, its other elements get their defaults.
// Returns: as CopyDataConvert.
MgErr CopyArrayConvert(ConstTDPtr srcTD, ConstTDPtr dstTD, UHandle src, void *dstSlot);
}

// Option bits of CopyData2HO.
constexpr int32 kCopyOldForm = 0x1;

// ---- Type cast ------------------------------------------------------------

extern "C" {
// Reinterprets the value at src as a value of the destination type through
// its byte string, the big-endian bytes of the value: a string is its own
// bytes; integers, float32, enumerations, booleans and refnums their
// big-endian bytes; every other type its flattened form, which must have one
// fixed size (options: kFlatOldForm, old booleans: a 16-bit word, arrays of
// them packed). An array source gives all its elements row-major; an array
// destination gets as many whole elements as the bytes hold; a scalar takes
// the first bytes (missing ones are 0); enumerations are clamped to their
// last item. Type definitions are looked through. Each descriptor lies at
// its byte offset of its handle.
// Returns: mgNoErr; mgErrArg (1) for a string-view, sub-array, connector-pane
// or multi-dimensional destination, an array destination of bounded or fixed
// capacity, an element type without a fixed flattened size, and flattened
// bytes that do not read back; mgErrMemFull (2) when a byte length or count
// reaches the size limit or memory is full.
// Side effects: a refused destination type leaves the destination
// unchanged; a variable string destination is left empty on any failure.
MgErr TypeCast(UHandle srcTDH, int32 srcTDOffset, UHandle dstTDH, int32 dstTDOffset, const void *src, void *dst,
               int32 options);
// TypeCast with the old form when flags has bit 0x400000.
MgErr TypeCastConvert(UHandle srcTDH, int32 srcTDOffset, UHandle dstTDH, int32 dstTDOffset, const void *src,
                      void *dst, int32 flags);
}
