// Clocks and calendar: tick counts and the high-resolution clock from the
// monotonic clock, the wall clock as seconds since 1904, conversion between
// time stamps and local calendar records, and the fixed date and time texts.
#include "platform/qbtime.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/qbdebug.h"
#include "platform/qbsupport.h"
#include "platform/qbtime_internal.h"

static const char kDBSource[] = "time";

namespace {

std::atomic<MilliSecsSource> gMilliSecsSource{nullptr};

uint64 MonotonicNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64(ts.tv_sec) * 1000000000u + uint64(ts.tv_nsec);
}

uint64 HRTimeBits(const HRTime *t) { return (uint64(uint32(t->high)) << 32) | t->low; }

void SetHRTimeBits(HRTime *t, uint64 bits) {
    t->high = static_cast<int32>(static_cast<uint32>(bits >> 32));
    t->low = static_cast<uint32>(bits);
}

// strftime into buf (size bytes) of the local time of secs; an empty text
// when it does not fit.
void FormatLocal(uint32 secs, const char *format, char *buf, size_t size) {
    tm local;
    if (!LocalTimeOfStamp(secs, &local) || strftime(buf, size, format, &local) == 0) buf[0] = 0;
}

}  // namespace

// ---- Clocks ----

extern "C" uint32 MilliSecs(void) {
    MilliSecsSource source = gMilliSecsSource.load(std::memory_order_relaxed);
    if (source) return source();
    return static_cast<uint32>(MonotonicNanoseconds() / 1000000u);
}

MilliSecsSource SetMilliSecsSource(MilliSecsSource source) {
    return gMilliSecsSource.exchange(source, std::memory_order_relaxed);
}

extern "C" int32 MillisecCmp(uint32 a, uint32 b) {
    return static_cast<int32>(a - b);
}

extern "C" HRTime *HRWallClockTime(HRTime *t) {
    SetHRTimeBits(t, MonotonicNanoseconds());
    return t;
}

extern "C" void HRTimeZero(HRTime *t) {
    t->high = 0;
    t->low = 0;
}

extern "C" void HRTimeAdd(const HRTime *a, const HRTime *b, HRTime *out) {
    SetHRTimeBits(out, HRTimeBits(a) + HRTimeBits(b));
}

extern "C" void HRTimeSubtract(const HRTime *a, const HRTime *b, HRTime *out) {
    SetHRTimeBits(out, HRTimeBits(a) - HRTimeBits(b));
}

extern "C" int32 HRTimeCompare(const HRTime *a, const HRTime *b) {
    int64 x = static_cast<int64>(HRTimeBits(a));
    int64 y = static_cast<int64>(HRTimeBits(b));
    return x < y ? -1 : x > y ? 1 : 0;
}

extern "C" double HRTimeToSeconds(const HRTime *t) {
    return (double(t->high) * 4294967296.0 + double(t->low)) / 1e9;
}

// ---- Wall clock ----

extern "C" void GetFloat64Time(double *t) {
    timespec ts;
    double now = 0;
    if (clock_gettime(CLOCK_REALTIME, &ts) == 0) now = double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    *t = now + double(kSecsFrom1904To1970);
}

// A time stamp as a uint32: the whole seconds modulo 2^32, so that the
// count wraps in 2040 as the 32-bit form must.
uint32 StampFromWholeSeconds(double whole) {
    if (!(whole >= -9.0e18 && whole <= 9.0e18)) return 0;
    return static_cast<uint32>(static_cast<uint64>(static_cast<int64>(whole)));
}

extern "C" uint32 TimeInSecs(void) {
    double now;
    GetFloat64Time(&now);
    return StampFromWholeSeconds(std::round(now));
}

void LongTimeFromFloat64(double t, LongTimeRec *out) {
    double whole = std::floor(t);
    double ms = std::round((t - whole) * 1000.0);
    // A fraction of .9995 or more rounds to a full second.
    if (ms >= 1000.0) {
        whole += 1.0;
        ms = 0;
    }
    out->secs = StampFromWholeSeconds(whole);
    out->millisecs = static_cast<uint16>(ms);
}

extern "C" void GetLongTime(LongTimeRec *t) {
    double now;
    GetFloat64Time(&now);
    LongTimeFromFloat64(now, t);
}

extern "C" void StdToT(uint32 *t) { *t -= kSecsFrom1904To1970; }

extern "C" void TToStd(uint32 *t) { *t += kSecsFrom1904To1970; }

// ---- Calendar ----

bool LocalTimeOfSeconds(int64 secs1904, tm *out) {
    time_t t = static_cast<time_t>(secs1904 - int64(kSecsFrom1904To1970));
    return localtime_r(&t, out) != nullptr;
}

bool LocalTimeOfStamp(uint32 secs, tm *out) { return LocalTimeOfSeconds(int64(secs), out); }

bool StampOfLocalTime(tm *fields, int64 *secs1904) {
    // mktime's -1 is also a valid time; an untouched tm_wday tells failure.
    fields->tm_wday = -1;
    time_t t = mktime(fields);
    if (t == time_t(-1) && fields->tm_wday == -1) return false;
    *secs1904 = int64(t) + int64(kSecsFrom1904To1970);
    return true;
}

extern "C" void SecsToDate(uint32 secs, DateTimeRec *d) {
    tm local;
    if (!LocalTimeOfStamp(secs, &local)) {
        memset(d, 0, sizeof(*d));
        return;
    }
    d->second = local.tm_sec;
    d->minute = local.tm_min;
    d->hour = local.tm_hour;
    d->day = local.tm_mday;
    d->month = local.tm_mon + 1;
    d->year = local.tm_year + 1900;
    d->dayOfWeek = local.tm_wday + 1;
    d->dayOfYear = local.tm_yday + 1;
    d->dst = local.tm_isdst;
}

extern "C" uint32 DateToSecs(const DateTimeRec *d) {
    // The month and year are shifted in 64 bits: the fields may hold any
    // int32, and only a year that fits the C library's int can be passed.
    int64 year = int64(d->year) - 1900;
    int64 month = int64(d->month) - 1;
    int64 secs = -1 + int64(kSecsFrom1904To1970);
    if (year >= INT32_MIN && year <= INT32_MAX && month >= INT32_MIN) {
        tm fields{};
        fields.tm_sec = d->second;
        fields.tm_min = d->minute;
        fields.tm_hour = d->hour;
        fields.tm_mday = d->day;
        fields.tm_mon = static_cast<int>(month);
        fields.tm_year = static_cast<int>(year);
        fields.tm_isdst = d->dst;
        if (!StampOfLocalTime(&fields, &secs)) secs = -1 + int64(kSecsFrom1904To1970);
    }
    return static_cast<uint32>(static_cast<uint64>(secs));
}

// ---- Fixed texts ----

extern "C" char *DateCStringBuf(uint32 secs, int32 style, char *buf) {
    static const char *const kDateFormats[] = {"%D", "%A, %B %d, %Y", "%a, %b %d, %Y",
                                               "%m/%d/%Y"};
    if (style < 0 || style > 3) {
        QB_ASSERT(!"date style 0..3");
        buf[0] = 0;
        return buf;
    }
    FormatLocal(secs, kDateFormats[style], buf, kTimeTextSize);
    return buf;
}

extern "C" char *TimeCStringBuf(uint32 secs, int32 style, char *buf) {
    FormatLocal(secs, style == 0 ? "%I:%M %p" : "%r", buf, kTimeTextSize);
    return buf;
}

extern "C" char *ASCIITimeBuf(uint32 secs, char *buf) {
    DateCStringBuf(secs, 2, buf);
    size_t n = strlen(buf);
    buf[n++] = ' ';
    TimeCStringBuf(secs, 1, buf + n);
    return buf;
}

extern "C" char *LongTimeCStringBuf(const LongTimeRec *t, char *buf) {
    uint32 secs = t->secs + t->millisecs / 1000u;
    TimeCStringBuf(secs, 1, buf);
    size_t n = strlen(buf);
    snprintf(buf + n, 5, ".%03u", unsigned(t->millisecs % 1000u));
    return buf;
}

extern "C" char *DateCString(uint32 secs, int32 style) {
    static char buf[kDateTimeTextSize];
    return DateCStringBuf(secs, Pin(style, 0, 2), buf);
}

extern "C" char *TimeCString(uint32 secs, int32 style) {
    static char buf[kTimeTextSize];
    return TimeCStringBuf(secs, style, buf);
}

extern "C" char *ASCIITime(uint32 secs) {
    static char buf[kDateTimeTextSize];
    return ASCIITimeBuf(secs, buf);
}
