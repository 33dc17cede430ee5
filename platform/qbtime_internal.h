// Internals of the time manager shared by its source files and its tests:
// local-time conversion of time stamps, the date and time preferences as
// one record, and the text entries that take that record explicitly.
#pragma once

#include <ctime>

#include "platform/qbtime.h"

// The preferences that shape date and time texts.
struct TimeSettings {
    char timeSep;    // "timeSeparator", default ':'
    char dateSep;    // "dateSeparator", default '/'
    bool dayFirst;   // "dateDayFirst", default false
    bool yearFirst;  // "yearFirst", default false
};

// Reads the four preferences; a preference that cannot be read keeps its
// default. Every text routine reads them here and nowhere else.
TimeSettings ReadTimeSettings();

// Local time of seconds since 1904 (any int64) or of a uint32 time stamp;
// false when the C library cannot represent it.
bool LocalTimeOfSeconds(int64 secs1904, tm *out);
bool LocalTimeOfStamp(uint32 secs, tm *out);
// mktime of *fields (normalised in place) as seconds since 1904; false when
// the C library fails.
bool StampOfLocalTime(tm *fields, int64 *secs1904);
// Whole seconds (an integral double) as a uint32 time stamp, modulo 2^32.
uint32 StampFromWholeSeconds(double whole);
// Splits seconds since 1904 into whole seconds and rounded milliseconds,
// carrying a rounding up to 1000 into the seconds.
void LongTimeFromFloat64(double t, LongTimeRec *out);

// The strftime format of a time stamp's flags (at most 64 bytes with the
// NUL), with the settings' separators.
void BuildTimeStampFormat(int32 flags, const TimeSettings &settings, char *out);

// The text entries of qbtime.h with explicit settings.
int32 NumToTimeStampStrWith(const TimeSettings &settings, const void *num, int32 type,
                            int32 code, char *buf, int32 bufSize, char decPt);
int32 NumToRelTimeStrWith(const TimeSettings &settings, const void *num, int32 type,
                          int32 code, char *buf, int32 bufSize, char decPt);
bool TimeStampStrToNumWith(const TimeSettings &settings, const uint8 *text, int32 len,
                           int32 type, void *dest, int32 code, int32 baseType,
                           const void *basePtr, char decPt);
bool RelTimeStrToNumWith(const TimeSettings &settings, const uint8 *text, int32 len,
                         int32 type, void *dest, char decPt);
