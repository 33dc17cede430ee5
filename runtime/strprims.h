// The string primitives that compiled code calls through the run-time table
// (and external code by name): substrings, splitting, the concatenate and
// strip families, character classes, and moving strings between the long
// form of VIs and the Pascal and C forms of the managers.
#pragma once

#include "platform/manager.h"
#include "runtime/rtrecords.h"

// The character classes of LexClass.
enum : int16 {
    kLexHighBit = 0,     // 0x80 and above
    kLexControl = 1,
    kLexSpace = 2,
    kLexDigit = 3,
    kLexUpper = 4,
    kLexLower = 5,
    kLexPunct = 6
};

// Flags of LStrToXStr and XStrToLStr.
constexpr int32 kXStrPascal = 0x1;  // a Pascal string, else a C string
constexpr int32 kXStrDirect = 0x2;  // the caller's own buffer, else an AZ handle

extern "C" {
// String outputs are DS handles resized to exactly their length (only when
// the length changes) with the length word set; an input handle may also be
// the output. Out-of-range offsets, lengths, indexes and line numbers give
// the clamped or empty results, never an error. Unless said otherwise each
// returns mgNoErr; mgErrMemFull when a handle cannot be made or resized (the
// output's length word is then left as it was); mgErrArg for a null output
// handle that cannot be allocated here.

// out = length bytes of s from offset (a negative offset counts as 0, the
// length is cut to what s holds after the offset; what is left negative gives
// the empty string).
MgErr SubString(LStrHandle s, int32 offset, int32 length, LStrHandle out);
// Splits s at the first byte, from offset on, equal to the first byte of
// search; with a null or empty search at offset itself (a negative offset
// counts as 0). before gets the bytes ahead of the split, after the rest;
// *position the split's offset, or -1 when it lies outside s (before then
// gets all of s). before, after and position may each be null.
MgErr SplitString(LStrHandle s, int32 offset, LStrHandle search, LStrHandle before, LStrHandle after,
                  int32 *position);
// out = s followed by element index of list, a 1-D array of strings (a DS
// handle {int32 count, 4-byte string handle slots}); an index outside the
// list appends nothing. Null handles count as empty.
MgErr IndexConcat(LStrHandle s, int32 index, UHandle list, LStrHandle out);
// out = s followed by trueString when select is non-zero, else falseString.
// Null handles count as empty.
MgErr SelectConcat(LStrHandle s, int32 select, LStrHandle trueString, LStrHandle falseString,
                   LStrHandle out);
// out = the prefix bytes followed by line number `line` (from 0) of text,
// without its line end. A line ends at CR, LF or the pair CR LF. A line
// number below 0 or past the last line appends nothing. The byte ranges may
// lie inside out's own block.
MgErr IndexLineConcat(int32 prefixLength, const uint8 *prefix, int32 line, int32 textLength,
                      const uint8 *text, LStrHandle out);
// Finds the first element of list whose bytes begin text (an empty element
// begins every text); the list's elements are 4-byte string handle slots
// `stride` bytes apart from list->first. *index gets its number or -1, and
// the string in the 4-byte handle slot at rest (made when the slot holds
// null) the text after it, or all of it. index and rest may be null.
MgErr IndexStrip(int32 length, const uint8 *text, const StridedStrList *list, int32 *index, void *rest);
// When text begins with the true text: *selected 1 and that prefix removed;
// else when it begins with the false text: *selected 0 and that prefix
// removed; else *selected 0 and nothing removed. The string in the 4-byte
// handle slot at rest (made when the slot holds null) gets what remains.
// selected and rest may be null.
MgErr SelectStrip(int32 length, const uint8 *text, int32 trueLength, const uint8 *trueText,
                  int32 falseLength, const uint8 *falseText, uint8 *selected, void *rest);
// The class of the low byte of c: kLexHighBit .. kLexPunct.
int16 LexClass(int16 c);
// Copies s (null: empty) into a Pascal string (kXStrPascal; cut to 255
// bytes) or a NUL-terminated C string. With kXStrDirect dest is the caller's
// buffer, large enough; else dest is the address of a 4-byte slot holding
// an AZ handle, made when the slot holds null, else resized to the string's
// length + 1.
// Returns: mgNoErr; mgErrMemFull when the handle cannot be made or resized
// (nothing is written); mgErrArg for a null dest.
MgErr LStrToXStr(LStrHandle s, void *dest, int32 flags);
// Copies a Pascal string (kXStrPascal) or a C string into the DS string
// handle in the 4-byte slot at out, made when the slot holds null. With kXStrDirect source is the string's
// address; else it is a handle (either zone) holding the string, and the
// walk stays inside its block. A null source gives the empty string.
// Returns: mgNoErr; mgErrMemFull (the length word left as it was); mgErrArg
// for a null out.
MgErr XStrToLStr(const void *source, void *out, int32 flags);
}

// Stores len bytes at p into the DS string handle in the 4-byte slot at
// slot: made when the slot holds null, resized when its size differs; the
// bytes may lie inside that handle's block.
// Returns: mgNoErr; mgErrArg for a null slot address; mgErrMemFull (the
// handle's length word as it was, a null slot left null).
MgErr StoreStrBytes(void *slot, const uint8 *p, int32 len);
