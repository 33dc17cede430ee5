// Flattened data: the machine-independent byte form of a typed value (VI
// default data, datalog records, messages of peers, type-and-data strings of
// external code), and the routines that measure, write and read it.
// Used by the type cast, the old-form conversion, the data-space builder and
// the run-time file routines.
#pragma once

#include "platform/manager.h"
#include "platform/qbfile.h"
#include "types/typedesc.h"

// The flattened form is big-endian with no padding: numbers are swapped both
// ways (a complex number part by part, extended precision as the 16 bytes of
// binary128), fixed blocks and variants are copied raw, booleans take one
// byte (in the old form a 16-bit word, true in bit 15; arrays of them packed
// 16 to a word, each run of the last dimension starting a new word). A
// string or handle is its int32 length and its bytes; an array its int32
// sizes, outermost first, and its elements row-major; a cluster its elements
// in order; a union its selected member, whose leading int16 selector is the
// first two bytes. C and Pascal string pointers (0x34, 0x35) take 4 bytes
// that are always written as zero and read as a null pointer.

// Option bit 0 of every routine here: the old form of booleans.
constexpr int32 kFlatOldForm = 0x1;
// Flag bit of UnFlattenQBStrConvert_Old that selects the old form.
constexpr int32 kFlatConvertOldFormFlag = 0x400000;

// The stream of UnFlattenRead: reads count bytes into buf, or skips count
// bytes when buf is null. Returns mgNoErr or the error that ends the reading
// (mgErrEOF at the end of the stream).
typedef MgErr (*UnFlattenReadProc)(void *buf, int32 count, File file);

extern "C" {

// The flattened size of the value at p of type td (options: kFlatOldForm).
// With p null: the size of a type whose values all flatten to the same
// number of bytes, else 0 (or, for a bounded or fixed string or array of
// fixed-size elements, the size at full capacity).
// Returns: the byte count; 0 for a type that has no flattened form (a
// connector pane) and when the count would reach 2^31.
int32 FlatSize2(ConstTDPtr td, const void *p, int32 options);
// FlatSize2 with options 0.
int32 FlatSize(ConstTDPtr td, const void *p);
// Writes the flattened value at p of type td to dst, which must have room for
// FlatSize2(td, p, options) bytes.
// Returns: the address just behind the bytes written.
UPtr FlattenData2(UPtr dst, ConstTDPtr td, const void *p, int32 options);
// FlattenData2 with options 0.
UPtr FlattenData(UPtr dst, ConstTDPtr td, const void *p);
// Sizes the AZ handle h (a new cleared one when h is null) to the flattened
// size of the value and writes the value into it.
// Returns: the handle; null when memory is full (a given handle is then
// left as it was, a new one freed).
UHandle Flatten(UHandle h, ConstTDPtr td, const void *p, int32 options);
// Makes the DS string handle str hold the int32 length word FlatSize2 and the
// flattened value after it.
// Returns: mgNoErr; mgErrArg for a null str; mgErrMemFull (str untouched).
MgErr FlattenInQBStr2(UHandle str, ConstTDPtr td, const void *p, int32 options);

// Reads the flattened value of type td that starts at byte pos of h into
// the storage at dst (null: only measures), taking at most remaining bytes.
// The elements an array adds get the defaults of the bounded and fixed
// arrays inside them: the bytes are short when those come to more than 65536
// default elements and 64 more for each byte of the value.
// Returns: the number of bytes taken; a number greater than remaining means
// the bytes are malformed or short, or memory is full.
// Side effects: on failure dst may hold a partly read value; UnFlatten
// empties it.
int32 UnFlattenData(UHandle h, int32 pos, ConstTDPtr td, UPtr dst, int32 remaining,
                    int32 options);
// UnFlattenData that empties the destination on failure (DeflateSubData: only
// its top-level handles stay, empty).
int32 UnFlatten(UHandle h, int32 pos, ConstTDPtr td, UPtr dst, int32 remaining, int32 options);
// UnFlatten of the bytes behind the int32 length word of the DS string str,
// with that length as budget (fewer bytes may be taken).
// Returns: mgNoErr; mgErrArg (1) when the bytes are malformed or short, or
// memory is full (dst emptied).
MgErr UnFlattenQBStr(UHandle str, ConstTDPtr td, UPtr dst, int32 options);
// Reads the flattened value of type td from the stream that proc reads from
// file into the storage at dst (null: the value is skipped). Long strings
// and arrays, and the defaults that the elements of arrays get (as in
// UnFlattenData), are first checked against the bytes left in the file, so
// that a corrupt length fails before anything is allocated.
// Returns: mgNoErr; mgErrArg (1) for malformed data or a type that has no
// flattened reading; mgErrMemFull (2); the stream's error; mgErrEOF (4) when
// a length reaches past the end of the file.
// Side effects: on any error dst is emptied (DeflateSubData).
MgErr UnFlattenRead(ConstTDPtr td, UPtr dst, UnFlattenReadProc proc, File file, int32 options);

// The element size when an array of elements of type td (or td itself, for a
// non-array) is flattened as one block of memory; -1 for booleans in the old
// form (packed); 0 when elements are flattened one by one.
int32 IsCompact(ConstTDPtr td, int32 options);
// 1 when the n {count, stride} pairs at countStride describe elements of
// eltSize bytes lying contiguously in row-major order, else 0.
int32 CompactSubArray(const int32 *countStride, int32 n, int32 eltSize);

// The entries of external code: the descriptor lies at byte offset tdOffset
// of the handle tdh; otherwise as the routines named.
MgErr FlattenInQBStr_Old(UHandle str, UHandle tdh, int32 tdOffset, const void *p, int32 options);
UHandle Flatten_Old(UHandle h, UHandle tdh, int32 tdOffset, const void *p);
MgErr UnFlattenQBStr_Old(UHandle str, UHandle tdh, int32 tdOffset, UPtr dst);
int32 UnFlatten_Old(UHandle h, int32 pos, UHandle tdh, int32 tdOffset, UPtr dst, int32 remaining);
// The old form when flags has kFlatConvertOldFormFlag.
MgErr UnFlattenQBStrConvert_Old(UHandle str, UHandle tdh, int32 tdOffset, UPtr dst, int32 flags);
}
