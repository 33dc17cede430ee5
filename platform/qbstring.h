// The string layer: Pascal, long and C strings, counted lists of Pascal
// strings (CPStr) and of long strings (CLStr), the 'STR#' item list, and the
// operations every manager and the run-time share on them: conversion,
// comparison, copying, list editing in handles, line-end conversion of text
// handles, wildcard matching, backslash codes and version text.
#pragma once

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
PStr PStrCpy(PStr dst, ConstPStr src);
PStr PStrNCpy(PStr dst, ConstPStr src, int32 n);
int32 PStrCat(PStr dst, ConstPStr src);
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

// Lists of Pascal strings in AZ handles.
int32 CPStrSize(const CPStr *list);
PStr CPStrIndex(CPStrHandle h, int32 i);
MgErr CPStrInsert(CPStrHandle h, ConstPStr s, int32 i);
MgErr CPStrInsertEfficient(CPStrHandle h, ConstPStr s, int32 i, int32 exact);
CPStrHandle CPStrRemove(CPStrHandle h, int32 i);
MgErr CPStrReplace(CPStrHandle h, ConstPStr s, int32 i);
CPStrHandle CPStrClear(CPStrHandle h);
LStrPtr CLStrIndex(const CLStr *list, int32 i);
// Turns a CLStr in its stored (big-endian) form, held in an AZ handle, into
// the native form in place. Returns the handle, or null (the handle left
// untouched) when the stored count or a length does not fit in the handle.
UHandle StdToCLStr(UHandle h);

// Line ends of text handles (AZ when isAZ is non-zero, else DS).
MgErr StrHConvertToNative(UHandle h, int32 offset, int32 isAZ);
MgErr StrHConvertFromNative(UHandle h, int32 offset, int32 isAZ);

// Wildcard matching. compare null selects StrNCmp, escape 0 selects the
// backslash, excluded 0 means none.
bool MatchWildCardPattern(const uint8 *pattern, const uint8 *text, int32 patternLength,
                          int32 textLength, WildCardCompareProc compare, uint8 escape,
                          uint8 excluded);
bool FindWildCardMatchCh(const uint8 *pattern, int32 *index, int32 length, uint8 escape);

// Backslash codes.
int32 ScanForBackslash(const char **cursor, const char *end);
int32 ExpandToBackslash(char **cursor, int32 c);
char HexChar(int32 n);

// Version text of a packed version number; returns the number.
uint32 BuildVersStr(uint32 version, PStr text);
}
