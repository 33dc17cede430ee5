// The support library's start-up and the process-wide values it makes once:
// process id, decimal point, shared one-character strings, float infinities
// and NaNs, the numeric constants by index; big-endian access to unaligned
// words, in-place byte swaps and clamping. Used by every manager.
#pragma once

#include "platform/extended.h"
#include "platform/manager.h"

// The morning and afternoon markers that time parsing accepts, each followed
// by its length, which InitSupport computes.
struct LocaleTimeRec {
    char amMarker[5];
    char pmMarker[5];
    int32 amMarkerLen;
    int32 pmMarkerLen;
};

extern "C" {
extern int32 gPid;
// One-character strings shared by every manager (AZ handles, never freed).
extern LStrHandle gCrgRtnChar;    // carriage return
extern LStrHandle gLnFeedChar;    // line feed
extern LStrHandle gEOLChar;       // this platform's end of line: line feed
extern LStrHandle gTabChar;       // tab
extern LStrHandle gEmptyStrChar;  // the empty string
// The shared root path and not-a-path value (FPath handles, qbpath.h), made
// at start-up and never changed or freed.
extern struct PathRec **gEmptyPath;
extern struct PathRec **gNotAPath;

extern float32 SInfinity, SNegInfinity;
extern float64 DInfinity, DNegInfinity, DNaN;
extern floatExt EInfinity, ENegInfinity, ENaN;

// The decimal point of number formatting and parsing; the C library's own
// number formatting writes the same character.
extern char gDecimalPt;
extern LocaleTimeRec gLocaleTime;

// Start-up, after the memory and thread managers: sets the program's locale
// from the environment (the numeric part then follows "useLocaleDecimalPt",
// see SetUpDecimalPt), masks the floating-point exceptions, makes the
// globals above and seeds the random generator.
// Returns: mgNoErr; mgErrMemFull when the locale record, a handle, a path or
// the random generator's mutex cannot be made.
// Side effects: the globals are never freed; those made before a failure
// stay, and a later call makes only those still missing.
MgErr InitSupport(void);
// Destroys the random generator's mutex; the globals stay until the process
// ends. Returns: mgNoErr.
MgErr SupportFinish(void);

// Sets gDecimalPt and the C library's numeric locale: with useLocale the
// environment's decimal point and numeric locale, else '.' and the "C"
// numeric locale. InitSupport calls it with the "useLocaleDecimalPt"
// preference; the decimal point is meant to stay fixed after start-up.
void SetUpDecimalPt(int32 useLocale);

// Copies constant index (0 NaN, 1 +infinity, 2 -infinity, 3 pi, 4 pi/2,
// 5 2*pi) to out as a float64 (type 10) or an extended (type 11). Returns 0,
// or 1 without writing for any other index or type.
int32 GetConstant(void *out, int32 index, int32 type);

// Big-endian words at any address, moved a byte at a time.
int16 GetAWord(const void *p);
int16 SetAWord(void *p, int16 v);
int32 GetALong(const void *p);
int32 SetALong(void *p, int32 v);

// In-place swaps at any address: the two 16-bit halves of a 32-bit word, the
// two bytes of a 16-bit word, the four bytes of a 32-bit word, the eight
// bytes of a 64-bit word.
void SwapWL(void *p);
void SwapBW(void *p);
void RevBL(void *p);
void RevBQ(void *p);

// x clamped into [low, high]; low whenever high <= low.
int32 Pin(int32 x, int32 low, int32 high);

// Called after code has been patched; this processor keeps its instruction
// cache coherent, so nothing is flushed. Returns address.
void *FlushCaches(void *address, int32 length);
}
