// Time: millisecond tick counts, the high-resolution clock, the wall clock as
// seconds since 1904, calendar records, the fixed date and time texts of
// dialogs and logs, the strftime-driven formatter, and the time-stamp and
// relative-time notations of the number formatter. Used by threads, the crash
// log, occurrences, sorting, network connections and the number formatter.
#pragma once

#include "platform/manager.h"

// Seconds from 1904-01-01 00:00:00 to 1970-01-01 00:00:00: the difference
// between the system's time stamps and the C library's time values.
constexpr uint32 kSecsFrom1904To1970 = 2082844800u;

// A 64-bit count of nanoseconds, high word first. Its origin is arbitrary
// (the monotonic clock), so only differences are meaningful.
struct HRTime {
    int32 high;
    uint32 low;
};

// A calendar record in local time. Every field is 1-based except the clock
// fields; dst is the C library's daylight-saving flag (positive in effect,
// 0 not, negative unknown).
struct DateTimeRec {
    int32 second;     // 0-60
    int32 minute;     // 0-59
    int32 hour;       // 0-23
    int32 day;        // day of the month, 1-31
    int32 month;      // 1-12
    int32 year;       // four digits
    int32 dayOfWeek;  // 1-7, 1 = Sunday
    int32 dayOfYear;  // 1-366
    int32 dst;
};

// A time stamp with milliseconds (0-999).
struct LongTimeRec {
    uint32 secs;
    uint16 millisecs;
};

// The flags of a time-stamp format code (the code minus 512).
enum TimeStampFormatFlags : int32 {
    tsFracDigitsMask = 0x003,  // digits of fractional seconds, 0-3
    tsShowTime = 0x004,
    ts24Hour = 0x008,          // else 12-hour with the AM/PM marker
    tsShowSeconds = 0x010,
    tsShowDate = 0x020,
    tsDayFirst = 0x040,
    tsShowYear = 0x080,
    tsYearFirst = 0x100,
    tsFourDigitYear = 0x200,
};

// Buffer sizes of the fixed texts: a date or time text fits in
// kTimeTextSize bytes, ASCIITimeBuf in kDateTimeTextSize bytes, and
// LongTimeCStringBuf in kTimeTextSize + 4 bytes.
constexpr int32 kTimeTextSize = 128;
constexpr int32 kDateTimeTextSize = 256;

extern "C" {

// ---- Clocks ----

// Milliseconds of the monotonic clock (nanoseconds / 1,000,000, truncated),
// wrapping at 2^32 (about every 49.7 days); a test's clock while one is set
// (SetMilliSecsSource).
uint32 MilliSecs(void);
// The signed difference a - b of two tick counts, valid across the wrap:
// positive when a is later than b by less than 2^31 milliseconds.
int32 MillisecCmp(uint32 a, uint32 b);
// Stores the high-resolution clock (nanoseconds) in *t and returns t.
HRTime *HRWallClockTime(HRTime *t);
void HRTimeZero(HRTime *t);
// *out = a + b and *out = a - b in 64 bits (out may be a or b).
void HRTimeAdd(const HRTime *a, const HRTime *b, HRTime *out);
void HRTimeSubtract(const HRTime *a, const HRTime *b, HRTime *out);
// -1, 0 or 1 as a is below, equal to or above b (signed 64-bit).
int32 HRTimeCompare(const HRTime *a, const HRTime *b);
double HRTimeToSeconds(const HRTime *t);

// The wall clock as seconds since 1904 with a fraction (only the 1904 origin
// when the clock cannot be read).
void GetFloat64Time(double *t);
// The wall clock rounded to the nearest second, as a uint32 time stamp
// (wrapping on 2040-02-06 06:28:16 UTC, 2^32 seconds after 1904).
uint32 TimeInSecs(void);
// The wall clock as whole seconds and milliseconds; the milliseconds are
// rounded and a rounding up to 1000 carries into the seconds.
void GetLongTime(LongTimeRec *t);
// Converts a time stamp in place between the 1904 origin and the C
// library's 1970 origin (modulo 2^32).
void StdToT(uint32 *t);
void TToStd(uint32 *t);

// ---- Calendar (local time) ----

// Fills *d with the local date and time of secs.
void SecsToDate(uint32 secs, DateTimeRec *d);
// The time stamp of the local date and time in *d. Out-of-range fields are
// normalised (month 13 is January of the next year, and so on); d->dst is
// passed to the C library as its daylight-saving flag. Dates outside the
// uint32 range wrap modulo 2^32; dates the C library cannot represent give
// the time stamp of its failure value -1 (2082844799).
uint32 DateToSecs(const DateTimeRec *d);

// ---- Fixed texts (local time) ----

// The date of secs in buf (kTimeTextSize bytes); returns buf. Styles: 0
// "03/05/26", 1 "Thursday, March 05, 2026", 2 "Thu, Mar 05, 2026", 3
// "03/05/2026". Any other style is a broken invariant (buf then empty).
char *DateCStringBuf(uint32 secs, int32 style, char *buf);
// The time of secs in buf (kTimeTextSize bytes); returns buf. Style 0
// "01:05 PM", any other style with seconds "01:05:07 PM".
char *TimeCStringBuf(uint32 secs, int32 style, char *buf);
// Date style 2, a blank and time style 1 in buf (kDateTimeTextSize bytes):
// the time stamp of the crash log and of other logs. Returns buf.
char *ASCIITimeBuf(uint32 secs, char *buf);
// Time style 1 of t->secs followed by '.' and three digits of milliseconds,
// in buf (kTimeTextSize + 4 bytes). Milliseconds of 1000 or more carry into
// the seconds. Returns buf.
char *LongTimeCStringBuf(const LongTimeRec *t, char *buf);
// The same texts in static buffers that the next call overwrites (not for
// use from several threads). DateCString limits the style to 0..2.
char *DateCString(uint32 secs, int32 style);
char *TimeCString(uint32 secs, int32 style);
char *ASCIITime(uint32 secs);

// ---- Formatter ----

// Formats the local time of secs with the strftime format in the LStr handle
// format (null, or a handle without a block, means "%c") into the DS handle
// out as an LStr. A '%' before an unknown letter is dropped; "%#x" removes
// the leading zeros of the numbers that x writes ("%#d/%m" gives 5/3).
// Returns: mgNoErr; mgErrMemFull when a work buffer cannot be allocated;
// mgErrArg for a null out; else the error of resizing out (out then
// unchanged).
MgErr FormatDateTimeString(LStrHandle format, uint32 secs, LStrHandle out);

// ---- Number formatter and parser entries ----
// The number formatter hands time stamp codes (512..1536) and relative time
// codes (200..299) to these. Complex types are a broken invariant here.

// Formats the number of numeric type `type` at num as a time stamp in local
// time, code 512..1536 (flags code - 512), into buf (bufSize bytes,
// NUL-terminated) with decPt before fractional seconds; returns the length.
// NaN gives "NaN", negative values "Neg", +infinity "Inf"; a text that does
// not fit is replaced by bufSize - 1 '#' characters.
int32 NumToTimeStampStr(const void *num, int32 type, int32 code, char *buf, int32 bufSize,
                        char decPt);
// Formats the number as a relative time with code - 200 digits of fractional
// seconds: [h:]mm:ss.fff with the time separator, leading fields only when
// non-zero (65 s is 1:05, 5.25 s is 5.25, -90.5 s is -1:30.5). Overflow
// fills the buffer with '#' as above. Returns the length.
int32 NumToRelTimeStr(const void *num, int32 type, int32 code, char *buf, int32 bufSize,
                      char decPt);
// Reads len bytes of text (nothing beyond) as a time and/or date in local
// time: "inf" or "nan"; or a time "h:mm[:ss[.fff]] [AM|PM]" and a date of
// two or three numbers ("m/d[/y]", the order from the code's date flags when
// tsShowDate is set, else from the preferences), either first. Missing parts
// come from the local date of the base time (baseType/basePtr, null meaning
// time stamp 0) at 00:00:00. Stores the time stamp at dest as `type`; true
// when a date and/or time was read and only blanks remain.
bool TimeStampStrToNum(const uint8 *text, int32 len, int32 type, void *dest, int32 code,
                       int32 baseType, const void *basePtr, char decPt);
// Reads len bytes of text as a relative time "[-][[h:]m:]s[.fff]", "inf",
// "-inf" or "nan" (blanks around it ignored) and stores the seconds at dest
// as `type`; true when a relative time was read.
bool RelTimeStrToNum(const uint8 *text, int32 len, int32 type, void *dest, char decPt);
}

// Test seam: replaces the clock behind MilliSecs (null restores the monotonic
// clock) and returns the previous replacement. For tests of the layers that
// wait on tick counts. A thread already blocked in a timed wait does not
// notice that the clock moved until it is woken (ThTmoEventRecheck).
typedef uint32 (*MilliSecsSource)(void);
MilliSecsSource SetMilliSecsSource(MilliSecsSource source);
