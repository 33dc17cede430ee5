// The string layer: Pascal, long and C strings, counted lists of Pascal
// strings (CPStr) and of long strings (CLStr), the 'STR#' item list, and the
// operations every manager and the run-time share on them: conversion,
// comparison, copying, list editing in handles, line-end conversion of text
// handles, wildcard matching, backslash codes and version text.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/manager.h"

// A list of Pascal strings: a native int32 count, then that many Pascal
// strings back to back with no padding. Usually held in an AZ handle.
struct CPStr {
    int32 cnt;
    uint8 str[1];
};
typedef CPStr *CPStrPtr;
typedef CPStr **CPStrHandle;

// A list of long strings: a native int32 count, then that many LStrs, each
// occupying 4 + (its length rounded up to a multiple of 4) bytes.
struct CLStr {
    int32 cnt;
    uint8 str[1];
};
typedef CLStr *CLStrPtr;
typedef CLStr **CLStrHandle;

// Compares n bytes of two literal runs; negative, 0 or positive.
typedef int32 (*WildCardCompareProc)(const char *a, const char *b, int32 n);

extern "C" {
// Conversions. The destination is a caller buffer large enough for the
// result; source and destination may be the same buffer. Pascal results are
// cut to 255 characters.
int32 PToCStr(ConstPStr p, CStr c);
int32 CToPStr(ConstCStr c, PStr p);
int32 LToPStr(const LStr *l, PStr p);
void PToLStr(ConstPStr p, LStrPtr l);
void LToCStr(const LStr *l, CStr c);
// CToPStr into one static 256-byte buffer that the next call overwrites.
PStr TempCToPStr(ConstCStr c);

// Copying and concatenation.
// Copy src (PStrNCpy: at most n bytes, length byte included, storing the
// length copied) into dst and return dst.
PStr PStrCpy(PStr dst, ConstPStr src);
PStr PStrNCpy(PStr dst, ConstPStr src, int32 n);
// Appends src to dst, cut so that dst stays within 255 characters; returns
// the new length.
int32 PStrCat(PStr dst, ConstPStr src);
// Append src (which may lie in h's own block) to the LStr in the AZ handle
// h. LStrCatEfficient grows h only when it is too small and never shrinks
// it; LStrCat then sets h to exactly the string's size.
// Returns: mgNoErr; mgErrArg for a null h, block or src (reported);
// mgErrMemFull when the joined string passes INT32_MAX bytes or h cannot
// grow, the string and h's size then as they were.
MgErr LStrCatEfficient(LStrHandle h, const LStr *src);
MgErr LStrCat(LStrHandle h, const LStr *src);

// Comparison: negative, 0 or positive; bytes compare unsigned.
int32 PStrCmp(ConstPStr a, ConstPStr b);
int32 PStrCaseCmp(ConstPStr a, ConstPStr b);
bool PStrEqual(ConstPStr a, ConstPStr b);
bool PStrCaseEqual(ConstPStr a, ConstPStr b);
// a and b each point to a PStr pointer (the shape of a sort compare function).
int32 PPStrCmp(const void *a, const void *b);
int32 PPStrCaseCmp(const void *a, const void *b);
int32 LStrCmp(const LStr *a, const LStr *b);
int32 LStrCaseCmp(const LStr *a, const LStr *b);
int32 StrNCaseCmp(ConstCStr a, ConstCStr b, int32 n);
bool StrNCaseEqual(ConstCStr a, ConstCStr b, int32 n);
int32 BlockCmp(const void *a, const void *b, int32 n);
int32 CPStrCmp(const CPStr *a, const CPStr *b);
bool CPStrEqual(const CPStr *a, const CPStr *b);

// Case and cleaning.
void TextToUpper(uint8 *bytes, int32 n);
void TextToLower(uint8 *bytes, int32 n);
void RTToUpper(LStrHandle h);
void RTToLower(LStrHandle h);
PStr CleanPStr(PStr p);
bool PStrEndsWith(ConstPStr p, ConstCStr lowerSuffix);
// Item i (0-based) of a stored 'STR#' body (big-endian int16 count, then the
// Pascal strings), or null when i is outside 0..count-1.
ConstPStr StrPoundIndex(const void *body, int32 i);

// Lists of Pascal strings in AZ handles. A null handle, block or string is a
// broken invariant: reported, and the routine changes nothing (mgErrArg
// where it returns an MgErr).
// The list's size in bytes: 4 plus each element's length + 1; INT32_MAX
// when that sum passes it (no handle holds such a list).
int32 CPStrSize(const CPStr *list);
// Element i, clamped to 0..count - 1.
PStr CPStrIndex(CPStrHandle h, int32 i);
// Inserts a copy of s (which may be an element of the list) before element
// i, clamped to 0..count. CPStrInsert and CPStrInsertEfficient with exact
// set the handle to exactly the new size; otherwise it grows only when too
// small and keeps any spare room.
// Returns: mgNoErr; mgErrArg; mgErrMemFull when the handle cannot grow or
// the list would pass INT32_MAX bytes, the list then unchanged.
MgErr CPStrInsert(CPStrHandle h, ConstPStr s, int32 i);
MgErr CPStrInsertEfficient(CPStrHandle h, ConstPStr s, int32 i, int32 exact);
// Removes element i (clamped) and sets the handle to exactly the new size;
// returns h. An empty list is a broken invariant and stays as it is.
CPStrHandle CPStrRemove(CPStrHandle h, int32 i);
// Replaces element i (clamped) with a copy of s, which may be an element of
// the list. Returns: mgNoErr; mgErrArg (an empty list too); mgErrMemFull
// when a longer string cannot grow the handle, the list then unchanged.
MgErr CPStrReplace(CPStrHandle h, ConstPStr s, int32 i);
// Makes the list one empty string (5 bytes) and returns h. An empty 4-byte
// list that cannot grow stays as it was.
CPStrHandle CPStrClear(CPStrHandle h);
// Element i of a native CLStr, clamped to 0..count - 1; null (reported) for
// a null list.
LStrPtr CLStrIndex(const CLStr *list, int32 i);
// Turns a CLStr in its stored (big-endian) form, held in an AZ handle, into
// the native form in place. Returns the handle, or null (the handle left
// untouched) when the stored count or a length does not fit in the handle.
UHandle StdToCLStr(UHandle h);

// Line ends of text handles (AZ when isAZ is non-zero, else DS): from offset
// to the end of the block, each CR, LF, CR LF and LF CR becomes one LF; the
// handle is then shrunk to the new size (callers holding an LStr pass offset
// 4 and set its length afterwards).
// Returns: mgNoErr; mgErrArg for a null handle or block or an offset outside
// the block (reported), nothing changed.
MgErr StrHConvertToNative(UHandle h, int32 offset, int32 isAZ);
MgErr StrHConvertFromNative(UHandle h, int32 offset, int32 isAZ);

// Wildcard matching: true when the whole text matches the whole pattern
// ('?' one character, '*' any run, "**" any run that may hold the excluded
// character, which '?' and '*' never match; the escape character makes the
// next one literal). compare null selects StrNCmp, escape 0 selects the
// backslash, excluded 0 means none. The time taken is at most proportional to
// the pattern's length times the text's; a text longer than 4096 characters
// needs a block of memory, and without one the answer is false.
// FindWildCardMatchCh advances *index to the next '*', '?' or escape
// character and answers whether there is one.
bool MatchWildCardPattern(const uint8 *pattern, const uint8 *text, int32 patternLength,
                          int32 textLength, WildCardCompareProc compare, uint8 escape,
                          uint8 excluded);
bool FindWildCardMatchCh(const uint8 *pattern, int32 *index, int32 length, uint8 escape);

// Backslash codes.
// Decodes one character at *cursor (before end) and advances past it: \b \f
// \n \r \s \t, one or two upper-case hex digits, or the character itself.
int32 ScanForBackslash(const char **cursor, const char *end);
// Writes c in backslash form at *cursor and advances it (with a null cursor
// only counts); returns the bytes written, 1 to 3.
int32 ExpandToBackslash(char **cursor, int32 c);
char HexChar(int32 n);

// Version text of a packed version number; returns the number.
uint32 BuildVersStr(uint32 version, PStr text);
}

// A Pascal string's text ("" for a null one).
inline std::string PStrToString(ConstPStr p) {
    return p ? std::string(reinterpret_cast<const char *>(p + 1), p[0]) : std::string();
}
// text as a Pascal string in out (a 256-byte buffer), cut to 255 bytes.
inline void StringToPStr(std::string_view text, PStr out) {
    const size_t n = std::min<size_t>(text.size(), 255);
    out[0] = uint8(n);
    if (n) std::memcpy(out + 1, text.data(), n);
}
