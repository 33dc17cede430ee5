// Reading and storing the DS string handles of typed data inside the run-time
// library: the string primitives, the pattern matcher, the tokenizer, the
// error cluster and the scanning nodes all store their string results here.
#pragma once

#include "platform/manager.h"

// A byte range one piece of a string comes from.
struct StrPiece {
    const uint8 *p = nullptr;
    int32 n = 0;
};

// n bytes at p; the empty piece for a null p or n <= 0.
inline StrPiece PieceOf(const uint8 *p, int32 n) { return p && n > 0 ? StrPiece{p, n} : StrPiece{}; }

// The bytes of the DS string handle h, bounded by its block: the empty piece
// for a null handle, a block too small for the length word or a negative
// length.
StrPiece LStrPiece(UHandle h);

// The element count of the 1-D string array list (a DS handle {int32 count,
// 4-byte string handle slots}), cut to the slots its block holds; 0 for a
// null handle or a block too small for the count.
int32 StrArrayCount(UHandle list);
// The string handle of element i of list, 0 <= i < StrArrayCount(list).
UHandle StrArrayElement(UHandle list, int32 i);

// Makes the DS string handle h hold a followed by b. Either piece may lie
// inside h's own block: a piece already in place stays, other pieces of the
// block move before a shrinking resize or after a growing one. The block is
// resized only when its size is not 4 + the new length.
// Returns: mgNoErr; mgErrArg for a null handle; mgErrMemFull when the block
// cannot grow or the length passes int32 (h keeps its old length and bytes).
MgErr SetLStrPieces(UHandle h, StrPiece a, StrPiece b = {});

// The same for the string handle in the 4-byte slot at slot (any alignment),
// made with the new text when the slot holds null; the slot's neighbours are
// never touched.
// Returns: as SetLStrPieces; mgErrArg for a null slot address; mgErrMemFull
// when a handle cannot be made (the slot then stays null).
MgErr SetLStrSlot(void *slot, StrPiece a, StrPiece b = {});

// Makes the non-null DS handle list a 1-D array of count string handle slots
// and stores the count; elements dropped are freed, added ones are null.
// Returns: mgNoErr; mgErrArg for a null handle; mgErrMemFull (the array is
// then unchanged).
MgErr StrArrayResize(UHandle list, int32 count);
// The store of element i (0 <= i < StrArrayCount(list)) of the string array
// list: its handle is resized, or made when the slot holds null.
// Returns: as SetLStrSlot.
MgErr StrArraySet(UHandle list, int32 i, StrPiece text);

// Copies the DS string handle s into the Pascal buffer out (256 bytes), cut
// to 255 bytes; a null handle gives the empty string.
// Returns: mgNoErr; mgErrArg for a negative length (out then empty).
MgErr LStrToPascal(UHandle s, PStr out);
