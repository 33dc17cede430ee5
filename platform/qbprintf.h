// The system's own printf: the formatting engine SPrintfv and its front ends
// that send the text to a C buffer, a Pascal string, a handle or a long-string
// handle. Every message, debug line and composed name goes through it; the
// number formatter and the run-time's format routines share its helpers.
#pragma once

#include <cstdarg>
#include <cstring>

#include "platform/manager.h"

// The format language, in brief: ANSI conversions d u x o b f F e E g G c s,
// plus p (Pascal string pointer), P (LStr pointer), H (LStr handle), q / Q
// (Point pointer), r / R (Rect pointer), z (path), numeric types in braces ({iL}d takes
// a pointer to an int32, {fX}f a pointer to an extended, {*} takes the type
// code from an argument), positional arguments (%2$d), backslash codes in the
// literal text and decimal-point overrides (%,; selects ',' and %; the
// system's decimal point for the numeric conversions that follow).
//
// How arguments travel through the C variable-argument list on this machine:
// d u x o b c without a size and with 'l' take an int (32 bits); f e g take a
// double; s p P q Q r R take a pointer; H takes an LStrHandle (a pointer); a
// braced type takes a pointer to a value of that type; {*} takes an int (the
// type code) and then the pointer.

extern "C" {
// Formats the format bytes [fmt, fmt + fmtLen) with the arguments in args.
// With out null nothing is written and the full length is returned. With an
// output, at most outSize bytes are written (the rest is dropped) and the
// number written is returned. No terminator is written. A malformed format
// stops the formatting where the fault is found (after a report to DBAssert)
// and returns the length written so far; a format that ends before the letter
// of its last conversion writes that conversion's text as it stands; a
// positional format whose positions leave gaps returns 0. Null string,
// handle, point and rectangle arguments print as empty; a null number as 0.
// args is read from a copy (the caller still ends it with va_end).
int32 SPrintfv(char *out, int32 outSize, const char *fmt, int32 fmtLen, va_list args);

// C buffer or null, C format: no size limit (the caller's buffer must hold
// the whole text); NUL-terminates when a buffer is given, a null buffer only
// measures. Returns the length. Kept unbounded for external code, which calls
// it with this signature; the system's own code uses SNPrintf.
int32 SPrintf(char *buf, const char *fmt, ...);
// As SPrintf with a Pascal-string format.
int32 SPrintfp(char *buf, ConstPStr fmt, ...);
// Formats into a temporary block and writes it to the open file fd; returns
// the length, or -1 when the block cannot be had (nothing is written) or
// fewer bytes were written than formatted.
int32 FPrintf(struct FileRec *fd, const char *fmt, ...);
// Write at most 255 characters behind the length byte of buf and store the
// length; return it (0, nothing written, for a null buf).
int32 PPrintf(PStr buf, const char *fmt, ...);
int32 PPrintfv(PStr buf, const char *fmt, va_list args);
// As PPrintf with a Pascal-string format.
int32 PPrintfp(PStr buf, ConstPStr fmt, ...);

// Sets the DS handle h to the formatted text as an LStr, sized exactly.
// Returns: mgNoErr; the memory manager's error when h cannot be resized
// (mgErrMemFull; mgErrZone, after a report, when h is no DS handle), h then
// unchanged.
MgErr LStrPrintf(LStrHandle h, const char *fmt, ...);
// Appends the formatted text to the LStr in the AZ handle h, which is sized
// to hold exactly the old and the new text.
// Returns: mgNoErr; mgErrZone when h is no AZ handle; mgErrArg when h is
// shorter than its length word or its length is negative; mgErrMemFull when
// h cannot grow. h is unchanged on any failure.
MgErr LStrAppendPrintf(LStrHandle h, const char *fmt, ...);
// Formats into the AZ handle h as a NUL-terminated C string, resizing it to
// length + 1; with h null a new AZ handle is made. Returns the handle; h
// unchanged when it cannot be resized, null when a new one cannot be made.
UHandle HPrintf(UHandle h, const char *fmt, ...);
// Does nothing; returns 0.
int32 TPrintf(const char *fmt, ...);

// At *cursor, just behind a '%' in a format that ends at end: when the text
// is a decimal-point override (";" alone, or a punctuation character or a
// backslash code for one followed by ';'), stores the chosen character (the
// system decimal point for ";" alone) in *decPt, advances *cursor past the
// ';' and returns true. Otherwise returns false and changes nothing.
bool ScanForFormatDecPoint(const char **cursor, const char *end, char *decPt);

// True when the number of numeric type code at num (any alignment; null
// counts as short) is short enough for fixed notation within limit
// characters; the f conversion falls back to scientific notation otherwise.
bool FFmtOK(int32 code, const void *num, int32 limit);

// A bound of the integer digits of a finite nonzero x in fixed notation,
// settled by its binary exponent alone: for 2^p <= |x| < 2^(p+1),
// |log10 |x|| stays below (|p| + 1) * 78/256, and one more digit covers the
// logarithm's rounding, so the bound is never below the digits. 0 for a
// subnormal x, whose exponent settles nothing. Inline: number formatting's
// fast path asks it for every value.
inline int32 FixedDigitsBound(float64 x) {
    uint64 bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int32 e = int32((bits >> 52) & 0x7FF);
    if (e == 0) return 0;
    const int32 p = e - 1023;
    return (((p < 0 ? -p : p) + 1) * 78 >> 8) + 1;
}
}

// Bounded forms for the system's own code: write at most bufSize - 1
// characters and a NUL (nothing when bufSize <= 0) and return the number of
// characters written; with buf null nothing is written and the full length
// is returned.
int32 SNPrintf(char *buf, int32 bufSize, const char *fmt, ...);
int32 SNPrintfp(char *buf, int32 bufSize, ConstPStr fmt, ...);
