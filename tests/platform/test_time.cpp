// Tests of the time manager: clocks and tick counts, calendar conversion in
// fixed time zones (UTC and one with daylight saving), the fixed texts, the
// strftime formatter and the time-stamp and relative-time number notations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "tests/platform/platformtest.h"
#include "tests/platform/allocfail.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "platform/qbtime_internal.h"

namespace {

// Checks the time functions against values worked out by hand or through the C library's timegm,
// so the expected results do not depend on the conversions being tested. Time values are seconds
// since 1904: Utc gives them as a double and UtcStamp cuts them to 32 bits. Calendar, text and
// parsing results depend on the process-wide TZ, so these tests run under a ZoneGuard, either the
// UTC one in the TimeTest fixture or one of their own, and guards may nest. The tests are largely
// tables run through a loop, with the input added to the failure message. A test that replaces the
// tick source or sets gDBContinue has to put it back before it ends, because later tests share
// that state.
QB_PLATFORM_TESTS(memory);

// New York's rules, written out so that no zone database is needed.
const char kNewYork[] = "EST5EDT,M3.2.0,M11.1.0";

// Seconds since 1904 of a UTC date and time, computed without the code
// under test.
double Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    // A tm counts years from 1900 and months from 0, hence the two subtractions below. The zero
    // initialisation also leaves tm_isdst at 0, so no daylight shift is asked for.
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm ignores TZ, so the result is the same inside a New York guard. Dates before 1970 come
    // out negative and the offset lifts them: 1904-01-01 is -2082844800 + 2082844800 = 0.
    return double(timegm(&t)) + double(kSecsFrom1904To1970);
}

// Usable from 1904-01-01 to 2040-02-06 06:28:15 UTC, which is 0xFFFFFFFF. Converting a double
// outside the uint32 range is undefined in C++, so tests with later dates call Utc instead.
uint32 UtcStamp(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return uint32(Utc(year, month, day, hour, minute, second));
}

// Sets TZ for the test and restores the previous zone afterwards.
class ZoneGuard {
public:
    // The old value is copied into a string before setenv, because the pointer from getenv may no
    // longer be valid once the variable changes. tzset makes the C library take up the new zone at
    // once; not every conversion function is bound to look at TZ again by itself.
    explicit ZoneGuard(const char *zone) {
        const char *old = getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // A variable that was not set before is removed again rather than given some text, so the
    // system's default zone returns. Nested guards are destroyed in reverse order, and each one
    // hands back the zone of the guard around it.
    ~ZoneGuard() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from one that had a value; old_ has a meaning only when this is true.
    bool hadOld_;
    std::string old_;
};

// Fixture that holds UTC for the length of a test. GoogleTest builds a new object for each test,
// so the zone is set before the body runs and restored after it, even when an assertion fails.
class TimeTest : public ::testing::Test {
protected:
    ZoneGuard zone_{"UTC0"};
    // In order: the time separator, the date separator, day before month, year first. These are
    // passed to the functions ending in With, which keeps those tests independent of the
    // preferences.
    TimeSettings settings_{':', '/', false, false};
};

// ---- Clocks ----

TEST(TimeClock, MillisecCmpIsSignedAcrossTheWrap) {
    // The difference is taken modulo 2^32 and read as signed. From 0xFFFFFFFB the count needs 5
    // ticks to reach 0 and 5 more to reach 5, hence 10. The order is therefore right only for
    // ticks less than 2^31 ms apart, about 24.8 days.
    struct Case {
        uint32 a, b;
        int32 diff;
    } cases[] = {
        {5, 0xFFFFFFFBu, 10},
        {0xFFFFFFFBu, 5, -10},
        {1000, 1000, 0},
        {0x7FFFFFFFu, 0, 0x7FFFFFFF},
        {0x80000000u, 0, INT32_MIN},  // half the cycle apart reads as earlier
    };
    for (const Case &c : cases)
        EXPECT_EQ(MillisecCmp(c.a, c.b), c.diff) << c.a << " - " << c.b;
}

TEST(TimeClock, TickCountsFollowTheMonotonicClock) {
    // The two tick readings are taken between two high-resolution readings; this order is what
    // makes the comparisons below valid.
    HRTime before, after;
    HRWallClockTime(&before);
    uint32 first = MilliSecs();
    uint32 second = MilliSecs();
    HRWallClockTime(&after);
    EXPECT_GE(MillisecCmp(second, first), 0);
    EXPECT_LE(HRTimeCompare(&before, &after), 0);
    // The tick count is the high-resolution clock in milliseconds.
    uint64 ns = (uint64(uint32(after.high)) << 32) | after.low;
    // The later clock reading, cut to 32 bits like the tick count, may not lie behind the second
    // tick. MillisecCmp keeps this right if the count wraps between the two.
    EXPECT_LE(MillisecCmp(second, uint32(ns / 1000000u)), 0);
    // The tick may be up to a second older, which leaves room for a slow or interrupted run.
    EXPECT_GE(MillisecCmp(second, uint32(ns / 1000000u)), -1000);
}

// A tick 16 ms short of the wrap, a value the real clock is very unlikely to show when the test
// asks for it.
uint32 FixedTick() { return 0xFFFFFFF0u; }

TEST(TimeClock, MilliSecsSourceCanBeReplaced) {
    // The call returns the source that was installed before, and null stands for the built-in
    // clock.
    EXPECT_EQ(SetMilliSecsSource(FixedTick), nullptr);
    EXPECT_EQ(MilliSecs(), 0xFFFFFFF0u);
    // Passing null brings the built-in clock back. Without this step MilliSecs would stay frozen
    // at the fixed value for the tests that follow.
    EXPECT_EQ(SetMilliSecsSource(nullptr), &FixedTick);
    EXPECT_NE(MilliSecs(), 0xFFFFFFF0u);
}

TEST(TimeClock, HRTimeArithmeticCarriesAndComparesSigned) {
    // An HRTime is a 64-bit count of nanoseconds split into a signed high and an unsigned low
    // word. Adding 1 to a full low word must carry into the high word, and subtracting it again
    // must borrow.
    HRTime a{0, 0xFFFFFFFFu}, one{0, 1}, sum, back;
    HRTimeAdd(&a, &one, &sum);
    EXPECT_EQ(sum.high, 1);
    EXPECT_EQ(sum.low, 0u);
    HRTimeSubtract(&sum, &one, &back);
    EXPECT_EQ(back.high, 0);
    EXPECT_EQ(back.low, 0xFFFFFFFFu);

    HRTime zero, minusOne;
    HRTimeZero(&zero);
    // 0 - 1 borrows from the high word and gives -1 in two's complement: high -1, low 0xFFFFFFFF.
    HRTimeSubtract(&zero, &one, &minusOne);
    EXPECT_EQ(minusOne.high, -1);
    EXPECT_EQ(minusOne.low, 0xFFFFFFFFu);
    EXPECT_EQ(HRTimeCompare(&minusOne, &zero), -1);  // signed, not unsigned
    EXPECT_EQ(HRTimeCompare(&sum, &a), 1);
    EXPECT_EQ(HRTimeCompare(&a, &a), 0);

    // 1 * 4294967296 + 705032704 = 5000000000, so both words have to contribute to the seconds.
    HRTime fiveSeconds{1, 705032704u};  // 5e9 ns
    EXPECT_DOUBLE_EQ(HRTimeToSeconds(&fiveSeconds), 5.0);
    EXPECT_DOUBLE_EQ(HRTimeToSeconds(&minusOne), -1e-9);
}

TEST(TimeClock, WallClockCountsFrom1904) {
    double now;
    GetFloat64Time(&now);
    // The C library's clock is read after the first call and before the other two, so the 5 second
    // tolerance has to cover the delay between the calls in either direction as well as
    // whole-second rounding.
    double expected = double(time(nullptr)) + double(kSecsFrom1904To1970);
    EXPECT_NEAR(now, expected, 5);
    EXPECT_NEAR(double(TimeInSecs()), expected, 5);
    LongTimeRec lt;
    GetLongTime(&lt);
    EXPECT_LT(lt.millisecs, 1000);
    EXPECT_NEAR(double(lt.secs), expected, 5);
}

TEST(TimeClock, MillisecondsNeverReadAThousand) {
    // The fraction is rounded to the nearest millisecond: .9994 gives 999, while .9996 gives 1000,
    // which must become one more second and 0. In the last case that extra second takes 4294967295
    // to 2^32, which is 0 in 32 bits.
    struct Case {
        double t;
        uint32 secs;
        uint16 ms;
    } cases[] = {
        {100.9996, 101, 0},  // rounds up to a whole second: carried
        {100.9994, 100, 999},
        {100.5, 100, 500},
        {100.0, 100, 0},
        {4294967295.9999, 0, 0},  // the carry wraps the 32-bit count
    };
    for (const Case &c : cases) {
        LongTimeRec lt;
        LongTimeFromFloat64(c.t, &lt);
        EXPECT_EQ(lt.secs, c.secs) << c.t;
        EXPECT_EQ(lt.millisecs, c.ms) << c.t;
    }
}

TEST(TimeClock, StdToTMovesTheOrigin) {
    // 1904 to 1969 are 66 years with 17 leap days: 24107 days of 86400 seconds, or 2082844800.
    // Both functions change the value in place.
    uint32 t = 2082844800u;
    StdToT(&t);
    EXPECT_EQ(t, 0u);
    TToStd(&t);
    EXPECT_EQ(t, 2082844800u);
    t = 0;  // 1904 lies before 1970: modulo 2^32
    StdToT(&t);
    EXPECT_EQ(t, 0u - 2082844800u);
}

// ---- Calendar ----

struct DateCase {
    // Becomes TZ while the case runs.
    const char *zone;
    uint32 secs;
    DateTimeRec date;  // second, minute, hour, day, month, year, wday, yday, dst
};

// Uses no fixture because each case brings its own zone. Months, weekdays and days of the year
// count from 1, with Sunday as weekday 1: 1904-01-01, a Friday, has weekday 6 and day of year 1.
TEST(TimeCalendar, SecsToDateAndBack) {
    const DateCase cases[] = {
        {"UTC0", 0, {0, 0, 0, 1, 1, 1904, 6, 1, 0}},  // a Friday
        {"UTC0", 59 * 86400, {0, 0, 0, 29, 2, 1904, 2, 60, 0}},
        {"UTC0", 60 * 86400, {0, 0, 0, 1, 3, 1904, 3, 61, 0}},
        {"UTC0", UtcStamp(2000, 2, 29, 23, 59, 59), {59, 59, 23, 29, 2, 2000, 3, 60, 0}},
        {"UTC0", UtcStamp(1970, 1, 1), {0, 0, 0, 1, 1, 1970, 5, 1, 0}},
        {"UTC0", UtcStamp(2038, 1, 19, 3, 14, 8), {8, 14, 3, 19, 1, 2038, 3, 19, 0}},
        {"UTC0", 0xFFFFFFFFu, {15, 28, 6, 6, 2, 2040, 2, 37, 0}},
        // 1904 and 2026 in New York: standard time in winter, daylight in
        // summer, the 1904 origin five hours into the previous local year.
        {kNewYork, 0, {0, 0, 19, 31, 12, 1903, 5, 365, 0}},
        {kNewYork, UtcStamp(2026, 1, 15, 17), {0, 0, 12, 15, 1, 2026, 5, 15, 0}},
        {kNewYork, UtcStamp(2026, 7, 1, 16), {0, 0, 12, 1, 7, 2026, 4, 182, 1}},
    };
    for (const DateCase &c : cases) {
        // Has to live to the end of the pass, since both directions of the conversion read the
        // zone.
        ZoneGuard zone(c.zone);
        DateTimeRec d;
        SecsToDate(c.secs, &d);
        // The whole record is compared byte by byte, so SecsToDate has to fill in all of its
        // fields; d is not initialised here, and a field left out would show up as a difference.
        EXPECT_EQ(0, memcmp(&d, &c.date, sizeof(d)))
            << c.zone << " " << c.secs << ": " << d.year << "-" << d.month << "-" << d.day << " "
            << d.hour << ":" << d.minute << ":" << d.second << " wday " << d.dayOfWeek
            << " yday " << d.dayOfYear << " dst " << d.dst;
        // The record goes back with the dst value it was given, so the July case must return the
        // stamp of 16:00 UTC from 12:00 local daylight time.
        EXPECT_EQ(DateToSecs(&d), c.secs) << c.zone << " " << c.secs;
    }
}

TEST_F(TimeTest, DateToSecsNormalisesAndWraps) {
    // Weekday and day of year are left at 0 and do not match the dates, so the result has to come
    // from the other fields. Out-of-range fields roll over: month 13 of 2025 is January 2026, and
    // 90 seconds are 1 minute 30. One second before 1904 wraps to 0xFFFFFFFF.
    struct Case {
        DateTimeRec date;
        uint32 secs;
    } cases[] = {
        {{0, 0, 0, 30, 2, 1904, 0, 0, 0}, UtcStamp(1904, 3, 1)},    // 1904 is leap
        {{0, 0, 0, 29, 2, 1905, 0, 0, 0}, UtcStamp(1905, 3, 1)},    // 1905 is not
        {{0, 0, 0, 1, 13, 2025, 0, 0, 0}, UtcStamp(2026, 1, 1)},    // month 13
        {{90, 0, 0, 1, 1, 2026, 0, 0, 0}, UtcStamp(2026, 1, 1, 0, 1, 30)},
        {{15, 28, 6, 6, 2, 2040, 0, 0, 0}, 0xFFFFFFFFu},  // the last 32-bit second
        {{16, 28, 6, 6, 2, 2040, 0, 0, 0}, 0u},           // and the wrap after it
        {{59, 59, 23, 31, 12, 1903, 0, 0, 0}, 0xFFFFFFFFu},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateToSecs(&c.date), c.secs) << c.date.year << "-" << c.date.month;

    // Fields far out of range are refused by the C library, never undefined.
    DateTimeRec extreme{0, 0, 0, 1, INT32_MIN, INT32_MIN, 0, 0, 0};
    // The C library reports failure as -1; moved to the 1904 origin, that is 2082844800 - 1.
    EXPECT_EQ(DateToSecs(&extreme), 2082844799u);
}

// ---- Fixed texts ----

TEST_F(TimeTest, FixedDateAndTimeTexts) {
    // An afternoon time with single-digit day, minute and second, so the texts show both the
    // 12-hour conversion and the leading zeros.
    uint32 secs = UtcStamp(2026, 3, 5, 13, 5, 7);
    char buf[kDateTimeTextSize];
    const char *dates[] = {"03/05/26", "Thursday, March 05, 2026", "Thu, Mar 05, 2026",
                           "03/05/2026"};
    for (int32 style = 0; style < 4; style++)
        EXPECT_STREQ(DateCStringBuf(secs, style, buf), dates[style]) << style;
    EXPECT_STREQ(TimeCStringBuf(secs, 0, buf), "01:05 PM");
    EXPECT_STREQ(TimeCStringBuf(secs, 1, buf), "01:05:07 PM");
    // Style 7 gives the same text as style 1: seconds appear for a style other than 0 instead of
    // the number being refused.
    EXPECT_STREQ(TimeCStringBuf(secs, 7, buf), "01:05:07 PM");
    EXPECT_STREQ(ASCIITimeBuf(secs, buf), "Thu, Mar 05, 2026 01:05:07 PM");
    EXPECT_STREQ(ASCIITime(secs), "Thu, Mar 05, 2026 01:05:07 PM");
    // DateCString pulls an out-of-range style to a valid one, 9 to 2 and -1 to 0. DateCStringBuf
    // treats an unknown style differently, as the next test shows.
    EXPECT_STREQ(DateCString(secs, 9), "Thu, Mar 05, 2026");  // pinned to 2
    EXPECT_STREQ(DateCString(secs, -1), "03/05/26");
    EXPECT_STREQ(TimeCString(secs, 0), "01:05 PM");

    LongTimeRec lt{secs, 250};
    EXPECT_STREQ(LongTimeCStringBuf(&lt, buf), "01:05:07 PM.250");
    lt.millisecs = 1000;  // carried, never ".1000"
    EXPECT_STREQ(LongTimeCStringBuf(&lt, buf), "01:05:08 PM.000");
}

TEST_F(TimeTest, UnknownDateStyleIsAReportedInvariant) {
    // Set just around the one call that is expected to report, and cleared right after it so that
    // the other tests run with 0.
    gDBContinue = 1;
    // Starts as a non-empty text, so the empty result below must have been written by the call.
    char buf[kTimeTextSize] = "x";
    EXPECT_STREQ(DateCStringBuf(0, 4, buf), "");
    gDBContinue = 0;
}

// ---- FormatDateTimeString ----

// A DS handle holding text as an LStr; null for a null text.
LStrHandle NewLStr(const char *text) {
    // The block is a 4-byte count followed by the characters, with no terminator. The caller owns
    // the handle and has to dispose of it. The allocation is expected to succeed, so call this
    // before allocation failures are armed.
    if (!text) return nullptr;
    int32 n = int32(strlen(text));
    LStrHandle h = reinterpret_cast<LStrHandle>(DSNewHandle(4 + n));
    (*h)->cnt = n;
    memcpy((*h)->str, text, size_t(n));
    return h;
}

// Runs the formatter once and returns the output as a string. A null format is passed on as a null
// handle. The output handle starts with other text, which shows that the formatter replaces the
// contents and does not append to them.
std::string Formatted(const char *format, uint32 secs, MgErr *err = nullptr) {
    LStrHandle fmt = NewLStr(format);
    LStrHandle out = NewLStr("old contents");
    MgErr e = FormatDateTimeString(fmt, secs, out);
    if (err) *err = e;
    // The length comes from the count, because the text has no terminator; the copy must be made
    // before the handle is disposed of.
    std::string text(reinterpret_cast<char *>((*out)->str), size_t((*out)->cnt));
    DSDisposeHandle(reinterpret_cast<UHandle>(out));
    if (fmt) DSDisposeHandle(reinterpret_cast<UHandle>(fmt));
    return text;
}

TEST_F(TimeTest, FormatDateTimeStringConversions) {
    uint32 secs = UtcStamp(2026, 3, 5, 9, 5, 7);
    // "%#" removes leading zeros, and not just from its own number: "%#d/%m" gives 5/3 and the
    // second %j in its piece loses its zero too. Minutes after a ':' keep theirs, so "%#H:%M"
    // gives 9:05. March 5 is day 31 + 28 + 5 = 64. The letter %w counts from Sunday as 0 and makes
    // Thursday 4, whereas dayOfWeek in a DateTimeRec makes it 5.
    struct Case {
        const char *format, *text;
    } cases[] = {
        {"%q%%", "q%"},  // unknown letter loses its '%'
        {"", ""},
        {"%Y-%m-%d %H:%M:%S", "2026-03-05 09:05:07"},
        {"%#d/%m", "5/3"},
        {"%#H:%M", "9:05"},
        {"%#j and %j", "64 and 64"},  // the whole piece up to the next "%#"
        {"%#m.%#d.%y", "3.5.26"},
        {"%#H%M", "905"},  // a number that follows a digit keeps its zeros
        {"ab%", "ab"},     // '%' at the end is dropped
        {"ab%#", "ab"},
        {"%#q", "q"},
        {"%#%d", "%d"},  // stays literal, never a conversion
        {"%A %B %a %b %p %w %U %W %Z", "Thursday March Thu Mar AM 4 09 09 UTC"},
        {"%x|%X", "03/05/26|09:05:07"},
    };
    for (const Case &c : cases) {
        MgErr err;
        EXPECT_EQ(Formatted(c.format, secs, &err), c.text) << c.format;
        EXPECT_EQ(err, 0);
    }
    // Without a format the text is that of "%c", which pads the day with a blank instead of a
    // zero.
    EXPECT_EQ(Formatted(nullptr, secs), "Thu Mar  5 09:05:07 2026");

    // A handle without a block formats as "%c" too.
    LStr *noBlock = nullptr;
    LStrHandle out = NewLStr("");
    EXPECT_EQ(FormatDateTimeString(&noBlock, secs, out), 0);
    // The length of "Thu Mar  5 09:05:07 2026", the two blanks before the day included.
    EXPECT_EQ((*out)->cnt, 24);
    DSDisposeHandle(reinterpret_cast<UHandle>(out));
    // A missing output handle is an argument error, unlike a missing format.
    EXPECT_EQ(FormatDateTimeString(nullptr, secs, nullptr), mgErrArg);
}

TEST_F(TimeTest, FormatDateTimeStringLongFormatsAndNames) {
    uint32 secs = UtcStamp(2026, 3, 5, 9, 5, 7);
    // Beyond the 4096-byte stack buffers.
    std::string format, expected;
    // 2000 rounds make a format of 14000 bytes and a text of 22000, so both the input and the
    // output side outgrow their buffers.
    for (int i = 0; i < 2000; i++) {
        format += "%A;%#d ";
        expected += "Thursday;5 ";
    }
    EXPECT_EQ(Formatted(format.c_str(), secs), expected);

    // A zone name longer than the formatter's estimate for %Z grows the
    // output instead of losing it.
    ZoneGuard zone("ABCDEFGHIJKLMNOPQRSTUVWXYZ0");
    // The final 0 in the zone string is the offset from UTC and not part of the name, so %Z yields
    // 26 letters and the clock stays on UTC.
    EXPECT_EQ(Formatted("%Z", secs), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The number after the long name has to survive the growth of the output, and the "%#" behind
    // it must still take effect.
    EXPECT_EQ(Formatted("[%Z|%#d]", secs), "[ABCDEFGHIJKLMNOPQRSTUVWXYZ|5]");
}

// Short and long texts (the long ones need blocks beyond the stack
// buffers): a failed allocation gives the error and leaves the output as it
// was.
TEST_F(TimeTest, FormatDateTimeStringAllocationFailures) {
    uint32 secs = UtcStamp(2026, 3, 5, 9, 5, 7);
    std::string longFormat, longText;
    // 7000 bytes of format and 11000 of text, again past the stack buffers.
    for (int i = 0; i < 1000; i++) {
        longFormat += "%A;%#d ";
        longText += "Thursday;5 ";
    }
    struct Case {
        const char *what;
        std::string format, text;
    } cases[] = {
        {"short", "%Y-%m-%d %H:%M:%S", "2026-03-05 09:05:07"},
        {"long", longFormat, longText},
    };
    for (const Case &c : cases) {
        // The lambda builds its handles afresh on each call, so one failed run cannot affect the
        // next. It returns the formatter's error to the helper.
        ExpectAllocFailuresHandled(c.what, [&c, secs](AllocFailureRun &run) {
            LStrHandle fmt = NewLStr(c.format.c_str());
            LStrHandle out = NewLStr("old");
            // Failures are armed for the formatter call alone. The handles above must exist first,
            // and the string built for the check below needs memory as well.
            run.Arm();
            MgErr err = FormatDateTimeString(fmt, secs, out);
            run.Disarm();
            EXPECT_EQ(std::string(reinterpret_cast<char *>((*out)->str), size_t((*out)->cnt)),
                      err ? "old" : c.text);
            if (err) {
                // 4 bytes of count and the 3 of "old": on an error the block must keep its size
                // too, not just its text.
                EXPECT_EQ(DSGetHandleSize(reinterpret_cast<UHandle>(out)), 4 + 3);
            }
            DSDisposeHandle(reinterpret_cast<UHandle>(out));
            DSDisposeHandle(reinterpret_cast<UHandle>(fmt));
            return err;
        });
    }
}

// ---- Time-stamp format ----

TEST_F(TimeTest, BuildTimeStampFormat) {
    // The result is a strftime format with the time before the date and a line break between them
    // if both are shown. Day and year order come from the flags here; the settings supply the
    // separators. A '%' as separator has to be doubled, or the following "%M" would be misread.
    struct Case {
        int32 flags;
        TimeSettings settings;
        const char *format;
    } cases[] = {
        {tsShowTime | ts24Hour | tsShowSeconds | tsShowDate | tsShowYear | tsFourDigitYear,
         {':', '/', false, false},
         "%H:%M:%S\n%m/%d/%Y"},
        {tsShowTime, {':', '/', false, false}, "%I:%M %p"},
        {tsShowDate | tsShowYear | tsYearFirst | tsDayFirst, {'.', '-', false, false},
         "%y-%d-%m"},
        {tsShowDate | tsDayFirst, {':', '.', false, false}, "%d.%m"},
        {tsShowTime | ts24Hour, {'%', '/', false, false}, "%H%%%M"},  // literal '%'
        {0, {':', '/', false, false}, ""},
    };
    for (const Case &c : cases) {
        char format[64];
        BuildTimeStampFormat(c.flags, c.settings, format);
        EXPECT_STREQ(format, c.format) << c.flags;
    }
}

struct StampCase {
    double value;
    int32 flags;
    // Null means that the value cannot be shown and the buffer is expected to be full of '#'.
    const char *text;
};

TEST_F(TimeTest, NumToTimeStampStr) {
    // Fractions are added to a midnight so that carries are easy to follow: 59.9996 at three
    // digits rounds to 60.000 and must turn into 00:01:00.000. Rounding therefore has to come
    // before the split into hours, minutes and seconds.
    double midnight = Utc(2026, 3, 5);
    double afternoon = Utc(2026, 3, 5, 13, 5, 7);
    const int32 clock24 = tsShowTime | ts24Hour | tsShowSeconds;
    const int32 date = tsShowDate | tsShowYear | tsFourDigitYear;
    // The low bits of the flags carry the number of decimals, and they count only if seconds are
    // shown. With seconds the value is rounded, so 12.75 without decimals reads 13; with hours and
    // minutes alone it is cut and stays 00:00.
    const StampCase cases[] = {
        {midnight + 12.5, clock24 | 2, "00:00:12.50"},
        {midnight + 12.9996, clock24 | 3, "00:00:13.000"},  // carried, not 12.000
        {midnight + 59.9996, clock24 | 3, "00:01:00.000"},
        {midnight + 12.75, clock24, "00:00:13"},            // rounded
        {midnight + 12.75, tsShowTime | ts24Hour | 1, "00:00"},
        {midnight + 12.75, tsShowTime | ts24Hour | 2, "00:00"},  // truncated, no fraction
        {afternoon, tsShowTime | tsShowSeconds, "01:05:07 PM"},
        {afternoon + 0.25, tsShowTime | tsShowSeconds | 2, "01:05:07.25 PM"},
        {afternoon, clock24 | date, "13:05:07\n03/05/2026"},
        {afternoon + 0.5, clock24 | date | 1, "13:05:07.5\n03/05/2026"},
        {afternoon, date, "03/05/2026"},
        {afternoon, tsShowDate | tsShowYear, "03/05/26"},
        {afternoon, date | tsDayFirst | tsYearFirst, "2026/05/03"},
        {afternoon, tsShowDate, "03/05"},
        {Utc(1904, 2, 29), date, "02/29/1904"},
        {Utc(2100, 2, 28) + 86400, date, "03/01/2100"},  // 2100 is not leap
        {Utc(2040, 2, 6, 6, 28, 16), clock24 | date, "06:28:16\n02/06/2040"},  // past 32 bits
        {NAN, clock24, "NaN"},
        {-1, clock24, "Neg"},
        {-INFINITY, clock24, "Neg"},
        {INFINITY, clock24, "Inf"},
        {1e300, clock24, nullptr},  // no calendar year: all '#'
    };
    for (const StampCase &c : cases) {
        char buf[32];
        int32 len = NumToTimeStampStrWith(settings_, &c.value, numFloat64, 512 + c.flags, buf,
                                          sizeof(buf), '.');
        // The buffer holds size - 1 characters before the terminator, so 32 bytes give 31 '#'.
        std::string text = c.text ? c.text : std::string(sizeof(buf) - 1, '#');
        EXPECT_EQ(buf, text) << c.flags << " " << c.value;
        EXPECT_EQ(len, int32(text.size()));
    }
}

TEST_F(TimeTest, NumToTimeStampStrTypesBuffersAndSettings) {
    double x = Utc(2026, 3, 5) + 12.5;
    char buf[32];
    // Contains no date flags. The call to the public entry below adds them with +, which equals |
    // only because those bits are still clear.
    const int32 code = 512 + (tsShowTime | ts24Hour | tsShowSeconds | 2);
    NumToTimeStampStrWith(settings_, &x, numFloat64, code, buf, sizeof(buf), ',');
    EXPECT_STREQ(buf, "00:00:12,50");
    // The time separator comes from the settings and the decimal point from the last argument, so
    // the two can differ within one text: 00.00.12,50.
    TimeSettings dots{'.', '-', false, false};
    NumToTimeStampStrWith(dots, &x, numFloat64, code, buf, sizeof(buf), ',');
    EXPECT_STREQ(buf, "00.00.12,50");
    // The public entry reads the preferences; unset, they are ':' and '/'.
    NumToTimeStampStr(&x, numFloat64, code + tsShowDate + tsShowYear, buf, sizeof(buf), '.');
    EXPECT_STREQ(buf, "00:00:12.50\n03/05/26");

    // Integer types, 64-bit included.
    uint32 u = UtcStamp(2026, 3, 5, 1, 2, 3);
    // The same stamp in a 64-bit integer must give the same text; the two decimals are printed as
    // zeros for integers too.
    int64 i = int64(u);
    NumToTimeStampStrWith(settings_, &u, numUInt32, code, buf, sizeof(buf), '.');
    EXPECT_STREQ(buf, "01:02:03.00");
    NumToTimeStampStrWith(settings_, &i, numInt64, code, buf, sizeof(buf), '.');
    EXPECT_STREQ(buf, "01:02:03.00");

    // Texts that do not fit: size - 1 '#'.
    EXPECT_EQ(NumToTimeStampStrWith(settings_, &x, numFloat64, code, buf, 11, '.'), 10);
    EXPECT_STREQ(buf, "##########");
    // "00:00:12.50" has 11 characters and needs 12 bytes with its terminator. One byte less, as
    // above, gives 10 '#'.
    EXPECT_EQ(NumToTimeStampStrWith(settings_, &x, numFloat64, code, buf, 12, '.'), 11);
    double nan = NAN;
    // The special texts follow the same size rule: "NaN" needs 4 bytes.
    EXPECT_EQ(NumToTimeStampStrWith(settings_, &nan, numFloat64, code, buf, 3, '.'), 2);
    EXPECT_STREQ(buf, "##");
}

TEST(TimeZones, TimeStampTextIsLocal) {
    ZoneGuard zone(kNewYork);
    TimeSettings settings{':', '/', false, false};
    // Seconds are not shown, so the values below are whole minutes; otherwise the text could not
    // read back as the same number.
    const int32 code = 512 + (tsShowTime | ts24Hour | tsShowDate | tsShowYear | tsFourDigitYear);
    struct Case {
        double value;
        const char *text;
    } cases[] = {
        {Utc(2026, 1, 15, 17), "12:00\n01/15/2026"},
        {Utc(2026, 7, 1, 16), "12:00\n07/01/2026"},
        {Utc(2026, 3, 8, 7), "03:00\n03/08/2026"},  // clocks spring forward
        {0, "19:00\n12/31/1903"},
    };
    // 07:00 UTC on March 8 is the moment the offset changes from -5 to -4 hours, so the text reads
    // 03:00. The code passed to both directions is the same, which gives the parser the field
    // order the text was written in. No base is needed because each text has its full date.
    for (const Case &c : cases) {
        char buf[32];
        NumToTimeStampStrWith(settings, &c.value, numFloat64, code, buf, sizeof(buf), '.');
        EXPECT_STREQ(buf, c.text);
        // And the text reads back as the same time stamp.
        double back = -1;
        EXPECT_TRUE(TimeStampStrToNumWith(settings, reinterpret_cast<const uint8 *>(buf),
                                          int32(strlen(buf)), numFloat64, &back, code,
                                          numFloat64, nullptr, '.'))
            << buf;
        EXPECT_EQ(back, c.value) << buf;
    }
}

// ---- Relative times ----

TEST_F(TimeTest, NumToRelTimeStr) {
    // Hours and minutes appear only when needed: the leading part has no padding, while the parts
    // after it have two digits. Halves that are exact in binary go to the even digit, so 605.5
    // becomes 606 seconds, or 10:06, and -0.25 becomes -0.2.
    struct Case {
        double value;
        int32 digits;
        const char *text;
    } cases[] = {
        {5.25, 2, "5.25"},
        {65, 0, "1:05"},
        {3600, 0, "1:00:00"},
        {-90.5, 1, "-1:30.5"},
        {59.9996, 3, "1:00.000"},     // the seconds carry into the minutes
        {3599.9996, 3, "1:00:00.000"},  // and 60 minutes into the hours
        {0, 0, "0"},
        {0, 2, "0.00"},
        {600, 0, "10:00"},
        {605.5, 0, "10:06"},
        {36605, 0, "10:10:05"},
        {360000, 0, "100:00:00"},
        {-0.25, 1, "-0.2"},
        {NAN, 2, "NaN"},
        {INFINITY, 2, "Inf"},
        {-INFINITY, 2, "-Inf"},
        {1e50, 0, nullptr},  // does not fit: all '#'
    };
    for (const Case &c : cases) {
        char buf[47];
        // The decimals are added to 200 to form the code, in place of the 512 plus flags used for
        // time stamps.
        int32 len = NumToRelTimeStrWith(settings_, &c.value, numFloat64, 200 + c.digits, buf,
                                        sizeof(buf), '.');
        std::string text = c.text ? c.text : std::string(sizeof(buf) - 1, '#');
        EXPECT_EQ(buf, text) << c.value << " " << c.digits;
        EXPECT_EQ(len, int32(text.size()));
    }
    double x = 1e20;
    char big[64];
    NumToRelTimeStrWith(settings_, &x, numFloat64, 200, big, sizeof(big), '.');
    // The seconds and minutes are exact (2800 s past a whole hour); the
    // hours are the nearest double to 27777777777777777.
    EXPECT_STREQ(big, "27777777777777776:46:40");

    // 3600 + 2 * 60 + 3.5, with the sign written once in front of the hours.
    x = -3723.5;
    TimeSettings dots{'.', '/', false, false};
    NumToRelTimeStrWith(dots, &x, numFloat64, 201, big, sizeof(big), ',');
    EXPECT_STREQ(big, "-1.02.03,5");
    int32 i = 65;
    NumToRelTimeStr(&i, numInt32, 200, big, sizeof(big), '.');
    EXPECT_STREQ(big, "1:05");
}

TEST_F(TimeTest, RelTimeStrToNum) {
    // Fields are read as hours, minutes and seconds from the right. The leading field may exceed
    // 59, so "75:00" is 4500, but a field behind a larger unit may not, so "1:75" fails. A
    // fraction is accepted in the seconds alone. The huge hour count stops at 2147483647 instead
    // of wrapping.
    struct Case {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"1:30", true, 90},
        {"1:75", false, 0},
        {"75", true, 75},
        {"-0:30", true, -30},
        {"1:00:00", true, 3600},
        {"1:59:59.5", true, 7199.5},
        {"75:00", true, 4500},  // minutes without hours are not limited
        {"1:60:00", false, 0},
        {"  2.5\t", true, 2.5},
        {".5", true, 0.5},
        {"1:30.", true, 90},
        {"-inf", true, -INFINITY},
        {"INF", true, INFINITY},
        {"-nan", false, 0},
        {"1:2:3:4", false, 0},
        {"1.5:30", false, 0},
        {"1:30.5.5", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {":30", false, 0},
        {"1:", false, 0},
        {".", false, 0},
        {"1 30", false, 0},
        {"+30", false, 0},
        {"9999999999:00:00", true, 2147483647.0 * 3600},  // hours saturate
    };
    for (const Case &c : cases) {
        // A value no case produces: a failed parse must leave the destination as it was.
        double value = 12345;
        bool ok = RelTimeStrToNumWith(settings_, reinterpret_cast<const uint8 *>(c.text),
                                      int32(strlen(c.text)), numFloat64, &value, '.');
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text;
    }
    double value = 0;
    // Tested apart from the table because a NaN is not equal to itself.
    EXPECT_TRUE(RelTimeStrToNumWith(settings_, reinterpret_cast<const uint8 *>("nan"), 3,
                                    numFloat64, &value, '.'));
    EXPECT_TRUE(std::isnan(value));

    // Counted text: nothing beyond len is read.
    const char text[] = "1:30:99";
    // Four characters are "1:30". Reading on would meet 99 seconds and fail.
    EXPECT_TRUE(RelTimeStrToNumWith(settings_, reinterpret_cast<const uint8 *>(text), 4,
                                    numFloat64, &value, '.'));
    EXPECT_EQ(value, 90);
    int32 whole = 0;
    EXPECT_TRUE(RelTimeStrToNum(reinterpret_cast<const uint8 *>("1:30,5"), 6, numInt32, &whole,
                                ','));
    EXPECT_EQ(whole, 90);  // 90.5 rounded to even
}

// ---- Time-stamp parsing ----

struct ParseCase {
    const char *text;
    bool ok;
    // Checked only when ok is true; failing cases put 0 here as a filler.
    double value;
};

// Parses each text into a double and compares result and value. The base is the time stamp that
// supplies a date, or a year, missing from the text. The decimal point is fixed to '.', so texts
// with a comma need their own call.
void ExpectParses(const TimeSettings &settings, const ParseCase *cases, size_t n, int32 code,
                  double base) {
    for (size_t i = 0; i < n; i++) {
        const ParseCase &c = cases[i];
        // A failed parse must leave this -1 in place; the expected stamps are not negative.
        double value = -1;
        bool ok = TimeStampStrToNumWith(settings, reinterpret_cast<const uint8 *>(c.text),
                                        int32(strlen(c.text)), numFloat64, &value, code,
                                        numFloat64, &base, '.');
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -1) << c.text;
    }
}

TEST_F(TimeTest, TimeStampStrToNumTimesAndDates) {
    double base = Utc(2026, 3, 5, 17, 45);  // only its date counts
    double day = Utc(2026, 3, 5);
    // With AM or PM the hour must be 1 to 12, and 12 counts as 0: 12:30 AM is half an hour after
    // midnight. Two-digit years up to 37 belong to the 2000s and those from 38 to the 1900s. A day
    // is refused above 31, but February 29 of a common year rolls on to March 1.
    const ParseCase cases[] = {
        {"12:30 PM", true, day + 12.5 * 3600},
        {"12:30 AM", true, day + 0.5 * 3600},
        {"12:30 am", true, day + 0.5 * 3600},
        {"13:30 PM", false, 0},
        {"0:30 AM", false, 0},
        {"13:30", true, day + 13.5 * 3600},
        {"  7:05:09.25  ", true, day + 7 * 3600 + 5 * 60 + 9.25},
        {"24:00", false, 0},
        {"12:60", false, 0},
        {"12:30:60", false, 0},
        {"12:30:15.", false, 0},
        {"12:", false, 0},
        {"12:30x", false, 0},
        {"12:30 x", false, 0},  // nothing but blanks may remain
        {"3/5", true, day},
        {"3/5/26", true, day},
        {"3/5/40", true, Utc(1940, 3, 5)},
        {"3/5/1999", true, Utc(1999, 3, 5)},
        {"3/5/0", true, Utc(2000, 3, 5)},
        {"3/5/37", true, Utc(2037, 3, 5)},
        {"3/5/38", true, Utc(1938, 3, 5)},
        {"2/29/1904", true, Utc(1904, 2, 29)},
        {"2/29/2000", true, Utc(2000, 2, 29)},
        {"2/29/2100", true, Utc(2100, 3, 1)},  // 2100 is not leap
        {"13/5", false, 0},
        {"3/32", false, 0},
        {"0/5", false, 0},
        {"3/5/26/1", false, 0},
        {"3//26", false, 0},
        {"3/5 13:30", true, day + 13.5 * 3600},
        {"13:30 3/6/2026", true, Utc(2026, 3, 6, 13, 30)},
        {"1:30 PM 3/6/2026", true, Utc(2026, 3, 6, 13, 30)},
        {"3/6/2026 1:30:00 PM", true, Utc(2026, 3, 6, 13, 30)},
        {"13:30\n3/6", true, Utc(2026, 3, 6, 13, 30)},  // as the notation writes it
        {"1330", false, 0},
        {"", false, 0},
    };
    // 512 carries no date flags, so the order of the fields is taken from the settings.
    ExpectParses(settings_, cases, std::size(cases), 512, base);

    // inf and nan are exactly three characters.
    double value = 0;
    EXPECT_TRUE(TimeStampStrToNumWith(settings_, reinterpret_cast<const uint8 *>("Inf"), 3,
                                      numFloat64, &value, 512, numFloat64, nullptr, '.'));
    EXPECT_EQ(value, INFINITY);
    EXPECT_TRUE(TimeStampStrToNumWith(settings_, reinterpret_cast<const uint8 *>("nAn"), 3,
                                      numFloat64, &value, 512, numFloat64, nullptr, '.'));
    EXPECT_TRUE(std::isnan(value));
    // A leading blank is refused here, although times and dates may have blanks around them.
    EXPECT_FALSE(TimeStampStrToNumWith(settings_, reinterpret_cast<const uint8 *>(" inf"), 4,
                                       numFloat64, &value, 512, numFloat64, nullptr, '.'));
}

TEST_F(TimeTest, TimeStampStrToNumFieldOrder) {
    double base = Utc(2026, 3, 5);
    // "13/3" can only be read with the day in front; month first would make it month 13.
    const ParseCase dayFirst[] = {
        {"5/3", true, Utc(2026, 3, 5)},
        {"5/3/26", true, Utc(2026, 3, 5)},
        {"13/3", true, Utc(2026, 3, 13)},
    };
    ExpectParses({':', '/', true, false}, dayFirst, std::size(dayFirst), 512, base);
    // 99 in front is expanded to 1999 just as a trailing two-digit year would be.
    const ParseCase yearFirst[] = {
        {"2026-3-5", true, Utc(2026, 3, 5)},
        {"99-12-31", true, Utc(1999, 12, 31)},
        {"3-5", true, Utc(2026, 3, 5)},  // without a year, only month and day
    };
    ExpectParses({':', '-', false, true}, yearFirst, std::size(yearFirst), 512, base);
    // A code that shows the date orders the fields itself, whatever the
    // preferences say.
    const ParseCase byCode[] = {
        {"2026/5/3", true, Utc(2026, 3, 5)},
        {"3/5/2026", false, 0},
    };
    // The settings ask for month first, yet the flags win. "3/5/2026" is then read as year 3, day
    // 5 and month 2026, and fails.
    ExpectParses({':', '/', false, false}, byCode, std::size(byCode),
                 512 + (tsShowDate | tsDayFirst | tsYearFirst), base);
    // Other separators and decimal points.
    const ParseCase dots[] = {
        {"13.30.15,5 5-3", true, Utc(2026, 5, 3, 13, 30, 15) + 0.5},
    };
    // Separate from ExpectParses because of the decimal comma. With '.' between the time fields,
    // the comma is what marks the fraction, and '-' tells the date "5-3", May 3, from the time.
    for (const ParseCase &c : dots) {
        double value = 0;
        EXPECT_TRUE(TimeStampStrToNumWith({'.', '-', false, false},
                                          reinterpret_cast<const uint8 *>(c.text),
                                          int32(strlen(c.text)), numFloat64, &value, 512,
                                          numFloat64, &base, ','));
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(TimeTest, TimeStampStrToNumBaseTypesAndBounds) {
    // A null base is the time stamp 0: 1904-01-01.
    double value = 0;
    EXPECT_TRUE(TimeStampStrToNumWith(settings_, reinterpret_cast<const uint8 *>("1:00"), 4,
                                      numFloat64, &value, 512, numFloat64, nullptr, '.'));
    EXPECT_EQ(value, 3600);

    // An integer destination gets the rounded time stamp, a uint32 base works.
    uint32 base = UtcStamp(2026, 3, 5, 8);
    // The types of destination and base are given separately and may differ, as in the 64-bit case
    // below. 30.75 seconds round up to 31.
    uint32 stamp = 0;
    EXPECT_TRUE(TimeStampStrToNumWith(settings_, reinterpret_cast<const uint8 *>("9:15:30.75"),
                                      10, numUInt32, &stamp, 512, numUInt32, &base, '.'));
    EXPECT_EQ(stamp, UtcStamp(2026, 3, 5, 9, 15, 31));
    int64 wide = 0;
    EXPECT_TRUE(TimeStampStrToNumWith(settings_, reinterpret_cast<const uint8 *>("9:15"), 4,
                                      numInt64, &wide, 512, numUInt32, &base, '.'));
    EXPECT_EQ(wide, int64(UtcStamp(2026, 3, 5, 9, 15)));

    // Counted text: "12:30 PM" cut after "12:30" reads the morning.
    const char text[] = "12:30 PM";
    // Five characters leave out the marker, so the hour is taken from the 24-hour clock and gives
    // 12.5 hours after the 1904 origin.
    EXPECT_TRUE(TimeStampStrToNumWith(settings_, reinterpret_cast<const uint8 *>(text), 5,
                                      numFloat64, &value, 512, numFloat64, nullptr, '.'));
    EXPECT_EQ(value, 12.5 * 3600);
    // A separator behind len is not seen; nor is one in a cut marker.
    EXPECT_FALSE(TimeStampStrToNumWith(settings_, reinterpret_cast<const uint8 *>("12:30"), 2,
                                       numFloat64, &value, 512, numFloat64, nullptr, '.'));
    EXPECT_FALSE(TimeStampStrToNumWith(settings_, reinterpret_cast<const uint8 *>(text), 7,
                                       numFloat64, &value, 512, numFloat64, nullptr, '.'));

    // The public entry reads the preferences: ':' and '/', month first.
    EXPECT_TRUE(TimeStampStrToNum(reinterpret_cast<const uint8 *>("3/5/26 1:00"), 11,
                                  numFloat64, &value, 512, numFloat64, nullptr, '.'));
    EXPECT_EQ(value, Utc(2026, 3, 5, 1));
}

TEST(TimeZones, TimeStampTextAcrossDaylightSaving) {
    ZoneGuard zone(kNewYork);
    TimeSettings settings{':', '/', false, false};
    // Noon UTC is 08:00 in New York, already daylight time. A missing date is the base's local
    // date, but its offset must not be reused: 1:30 on that day is still standard time and lies 5
    // hours behind UTC, whereas 3:30 lies 4 hours behind.
    double base = Utc(2026, 3, 8, 12);  // the day the clocks go forward
    const ParseCase cases[] = {
        {"1:30", true, Utc(2026, 3, 8, 6, 30)},   // EST
        {"3:30", true, Utc(2026, 3, 8, 7, 30)},   // EDT
        {"7/1/2026 12:00", true, Utc(2026, 7, 1, 16)},
        {"1/15/2026 12:00", true, Utc(2026, 1, 15, 17)},
    };
    // 1:30 and 3:30 differ by two hours on the clock but by one in the expected stamps, because
    // the hour from 2:00 to 3:00 does not exist on that day.
    ExpectParses(settings, cases, std::size(cases), 512, base);
}

}  // namespace
