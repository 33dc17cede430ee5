// Time stamps and relative times as number text, both ways: the notations
// of format codes 512..1536 and 200..299, which the number formatter and
// parser hand over to these routines.
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qbsupport.h"
#include "platform/qbtime.h"
#include "platform/qbtime_internal.h"

static const char kDBSource[] = "timenum";

namespace {

int32 BaseNumType(int32 type) { return type & 0xF; }

bool IsComplexNumType(int32 t) { return t >= numComplex64 && t <= numComplexExt; }

void StoreDouble(double x, int32 t, void *dest) {
    if (t == numInt64) {
        int64 v = RoundToInt<int64>(x);
        memcpy(dest, &v, sizeof(v));
    } else if (t == numUInt64) {
        uint64 v = RoundToInt<uint64>(x);
        memcpy(dest, &v, sizeof(v));
    } else {
        ConvertNum(numFloat64, &x, t, dest);
    }
}

// bufSize - 1 '#' characters: the text of a value that does not fit.
int32 FillHashes(char *buf, int32 bufSize) {
    memset(buf, '#', size_t(bufSize - 1));
    buf[bufSize - 1] = 0;
    return bufSize - 1;
}

// Copies text (len bytes) into buf when it fits with its NUL, else fills
// buf with '#'. Returns the length written.
int32 PutText(char *buf, int32 bufSize, const char *text, size_t len) {
    if (len + 1 > size_t(bufSize)) return FillHashes(buf, bufSize);
    memcpy(buf, text, len);
    buf[len] = 0;
    return int32(len);
}

// Fixed notation with digits digits behind decPt (x finite, not negative).
// Returns the length of the text in out (512 bytes suffice for any double).
size_t FormatFixed(double x, int32 digits, char decPt, char *out, size_t size) {
    int n = snprintf(out, size, "%.*f", int(digits), x);
    if (n < 0) n = 0;
    if (size_t(n) >= size) n = int(size - 1);
    // The only character that is not a digit is the C library's point.
    for (int i = 0; i < n; i++)
        if (out[i] < '0' || out[i] > '9') out[i] = decPt;
    return size_t(n);
}

// Blanks of time text include line ends: the time-stamp notation puts the
// date on a line of its own, and that text must read back.
bool IsBlank(uint8 c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsDigit(uint8 c) { return c >= '0' && c <= '9'; }

uint8 ToLower(uint8 c) { return c >= 'A' && c <= 'Z' ? uint8(c - 'A' + 'a') : c; }

// True when [p, end) is the lower-case word, case ignored.
bool EqualsNoCase(const uint8 *p, const uint8 *end, const char *word) {
    size_t n = strlen(word);
    if (size_t(end - p) != n) return false;
    for (size_t i = 0; i < n; i++)
        if (ToLower(p[i]) != uint8(word[i])) return false;
    return true;
}

// The value of a text of digits with at most one '.', read with the "C"
// locale whatever the process's numeric locale is; overflow gives infinity.
double ValueOfDecimalText(const std::string &text) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// Reads decimal digits at *p (before end) into *value, saturating at
// INT32_MAX; false without a digit.
bool ReadDigits(const uint8 **p, const uint8 *end, int32 *value) {
    const uint8 *q = *p;
    int64 v = 0;
    while (q < end && IsDigit(*q)) {
        v = v * 10 + (*q++ - '0');
        if (v > INT32_MAX) v = INT32_MAX;
    }
    if (q == *p) return false;
    *p = q;
    *value = int32(v);
    return true;
}

// The value of digits [p, end) read as the fraction behind a decimal point.
double FractionOfDigits(const uint8 *p, const uint8 *end) {
    std::string text = "0.";
    text.append(reinterpret_cast<const char *>(p), size_t(end - p));
    return ValueOfDecimalText(text);
}

struct Span {
    const uint8 *p;
    const uint8 *end;
};

void SkipBlanks(Span *s) {
    while (s->p < s->end && IsBlank(*s->p)) s->p++;
}

// The characters up to the next blank; advances s behind them.
Span TakeToken(Span *s) {
    Span token{s->p, s->p};
    while (token.end < s->end && !IsBlank(*token.end)) token.end++;
    s->p = token.end;
    return token;
}

bool Contains(Span s, char c) { return memchr(s.p, uint8(c), size_t(s.end - s.p)) != nullptr; }

// Takes the morning or afternoon marker at s when a whole token is one
// (case ignored); returns 1 for the morning, 2 for the afternoon, 0 (s
// unchanged) for none.
int32 TakeMarker(Span *s) {
    Span rest = *s;
    Span token = TakeToken(&rest);
    const char *markers[2] = {gLocaleTime.amMarker, gLocaleTime.pmMarker};
    for (int32 i = 0; i < 2; i++) {
        size_t n = strnlen(markers[i], sizeof(gLocaleTime.amMarker));
        if (n == 0 || size_t(token.end - token.p) != n) continue;
        size_t k = 0;
        while (k < n && ToLower(token.p[k]) == ToLower(uint8(markers[i][k]))) k++;
        if (k == n) {
            *s = rest;
            return i + 1;
        }
    }
    return 0;
}

struct ClockTime {
    int32 hour, minute, second;
    double fraction;
};

// A time at s: blanks, "h<sep>mm[<sep>ss[<point>fff]]", blanks and an
// optional marker. Advances s behind what was read.
bool ReadTime(Span *s, char timeSep, char decPt, ClockTime *t) {
    SkipBlanks(s);
    Span token = TakeToken(s);
    const uint8 *p = token.p;
    t->second = 0;
    t->fraction = 0;
    if (!ReadDigits(&p, token.end, &t->hour)) return false;
    if (p == token.end || *p++ != uint8(timeSep)) return false;
    if (!ReadDigits(&p, token.end, &t->minute) || t->minute > 59) return false;
    if (p < token.end && *p == uint8(timeSep)) {
        p++;
        if (!ReadDigits(&p, token.end, &t->second) || t->second > 59) return false;
        if (p < token.end && *p == uint8(decPt)) {
            const uint8 *digits = ++p;
            while (p < token.end && IsDigit(*p)) p++;
            if (p == digits) return false;
            t->fraction = FractionOfDigits(digits, p);
        }
    }
    if (p != token.end) return false;
    SkipBlanks(s);
    switch (TakeMarker(s)) {
    case 0:
        return t->hour <= 23;
    case 1:
        if (t->hour < 1 || t->hour > 12) return false;
        t->hour %= 12;
        return true;
    default:
        if (t->hour < 1 || t->hour > 12) return false;
        t->hour = t->hour % 12 + 12;
        return true;
    }
}

struct CalendarDate {
    int32 day, month, year;
    bool hasYear;
};

// A date at s: blanks and two or three numbers separated by dateSep, in the
// order that yearFirst and dayFirst give. Advances s behind the token.
bool ReadDate(Span *s, char dateSep, bool yearFirst, bool dayFirst, CalendarDate *d) {
    SkipBlanks(s);
    Span token = TakeToken(s);
    const uint8 *p = token.p;
    int32 n[3];
    int32 count = 0;
    while (true) {
        if (!ReadDigits(&p, token.end, &n[count])) return false;
        count++;
        if (p == token.end) break;
        if (count == 3 || *p++ != uint8(dateSep)) return false;
    }
    if (count < 2) return false;
    d->hasYear = count == 3;
    const int32 *dm = n;
    if (d->hasYear) {
        d->year = yearFirst ? n[0] : n[2];
        if (yearFirst) dm = n + 1;
        if (d->year < 38)
            d->year += 2000;
        else if (d->year < 100)
            d->year += 1900;
    }
    d->day = dayFirst ? dm[0] : dm[1];
    d->month = dayFirst ? dm[1] : dm[0];
    return d->month >= 1 && d->month <= 12 && d->day >= 1 && d->day <= 31;
}

// Seconds since 1904 of a base time at basePtr (null, not finite or beyond
// the int64 range: 0).
double BaseSeconds(int32 baseType, const void *basePtr) {
    if (!basePtr) return 0;
    int32 t = BaseNumType(baseType);
    double x = IsComplexNumType(t) ? 0 : NumToDouble(t, basePtr);
    return std::fabs(x) < 9.0e18 ? x : 0;
}

}  // namespace

// ---- Time stamps ----

int32 NumToTimeStampStrWith(const TimeSettings &settings, const void *num, int32 type,
                            int32 code, char *buf, int32 bufSize, char decPt) {
    if (!buf || bufSize <= 0) return 0;
    int32 t = BaseNumType(type);
    if (IsComplexNumType(t) || code < 512 || code > 1536) {
        QB_ASSERT(!"time stamp of a real number, code 512..1536");
        buf[0] = 0;
        return 0;
    }
    double x = NumToDouble(t, num);
    const char *special = std::isnan(x) ? "NaN" : x < 0 ? "Neg" : std::isinf(x) ? "Inf" : nullptr;
    if (special) return PutText(buf, bufSize, special, 3);

    int32 flags = code - 512;
    int32 digits = flags & tsFracDigitsMask;
    bool showFraction = digits && (flags & tsShowTime) && (flags & tsShowSeconds);
    double whole = std::floor(x);
    char fraction[8] = "";
    size_t fractionLen = 0;
    if (showFraction) {
        // The fraction is rounded on its own; when it rounds up to a whole
        // second (12.9996 to 3 digits), the second is carried so that the
        // text reads 13.000 and never 12.000.
        char text[16];
        size_t n = FormatFixed(x - whole, digits, decPt, text, sizeof(text));
        if (text[0] == '1') whole += 1;
        fractionLen = n - 1;
        memcpy(fraction, text + 1, fractionLen);
    } else if (!digits) {
        whole = std::round(x);
    }

    tm local;
    if (!(whole < 9.0e18) || !LocalTimeOfSeconds(int64(whole), &local))
        return FillHashes(buf, bufSize);
    char format[64];
    BuildTimeStampFormat(flags, settings, format);
    char text[256 + sizeof(fraction)];
    size_t len = strftime(text, 256, format, &local);
    if (fractionLen) {
        size_t at = 0;
        while (at < len && !isspace(uint8(text[at]))) at++;
        memmove(text + at + fractionLen, text + at, len - at);
        memcpy(text + at, fraction, fractionLen);
        len += fractionLen;
    }
    return PutText(buf, bufSize, text, len);
}

extern "C" int32 NumToTimeStampStr(const void *num, int32 type, int32 code, char *buf,
                                   int32 bufSize, char decPt) {
    return NumToTimeStampStrWith(ReadTimeSettings(), num, type, code, buf, bufSize, decPt);
}

/*
 * TimeStampStrToNumWith: reads a time and/or a date (either first, the
 * second only when its separator occurs in the rest of the text) onto the
 * local date of the base time at 00:00:00, and stores the time stamp with
 * its fraction at dest. The order of the date fields comes from the code's
 * flags when they show a date, else from the settings. Returns false, dest
 * untouched, for text that is not a time stamp or that leaves anything but
 * blanks unread.
 */
bool TimeStampStrToNumWith(const TimeSettings &settings, const uint8 *text, int32 len,
                           int32 type, void *dest, int32 code, int32 baseType,
                           const void *basePtr, char decPt) {
    int32 t = BaseNumType(type);
    if (IsComplexNumType(t)) {
        QB_ASSERT(!"time stamp parsed into a real type");
        return false;
    }
    if (!text || len < 0) len = 0;
    Span s{text, text + len};
    if (EqualsNoCase(s.p, s.end, "inf")) {
        StoreDouble(HUGE_VAL, t, dest);
        return true;
    }
    if (EqualsNoCase(s.p, s.end, "nan")) {
        StoreDouble(NAN, t, dest);
        return true;
    }

    int32 flags = code >= 512 && code <= 1536 ? code - 512 : 0;
    bool yearFirst = settings.yearFirst, dayFirst = settings.dayFirst;
    if (flags & tsShowDate) {
        yearFirst = flags & tsYearFirst;
        dayFirst = flags & tsDayFirst;
    }

    const void *timeSep = memchr(s.p, uint8(settings.timeSep), size_t(len));
    const void *dateSep = memchr(s.p, uint8(settings.dateSep), size_t(len));
    if (!timeSep && !dateSep) return false;
    bool timeFirst = timeSep && (!dateSep || timeSep <= dateSep);

    ClockTime clock{0, 0, 0, 0};
    CalendarDate date{0, 0, 0, false};
    bool hasTime = false, hasDate = false;
    for (int32 part = 0; part < 2; part++) {
        bool readTime = (part == 0) == timeFirst;
        if (part == 1 && !Contains(s, readTime ? settings.timeSep : settings.dateSep)) break;
        if (readTime) {
            if (!ReadTime(&s, settings.timeSep, decPt, &clock)) return false;
            hasTime = true;
        } else {
            if (!ReadDate(&s, settings.dateSep, yearFirst, dayFirst, &date)) return false;
            hasDate = true;
        }
    }
    SkipBlanks(&s);
    if (s.p != s.end) return false;

    tm fields;
    if (!LocalTimeOfSeconds(int64(std::floor(BaseSeconds(baseType, basePtr))), &fields))
        return false;
    fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
    if (hasTime) {
        fields.tm_hour = clock.hour;
        fields.tm_min = clock.minute;
        fields.tm_sec = clock.second;
    }
    if (hasDate) {
        fields.tm_mday = date.day;
        fields.tm_mon = date.month - 1;
        if (date.hasYear) fields.tm_year = date.year - 1900;
    }
    fields.tm_isdst = -1;
    int64 secs;
    if (!StampOfLocalTime(&fields, &secs)) return false;
    StoreDouble(double(secs) + clock.fraction, t, dest);
    return true;
}

extern "C" bool TimeStampStrToNum(const uint8 *text, int32 len, int32 type, void *dest,
                                  int32 code, int32 baseType, const void *basePtr,
                                  char decPt) {
    return TimeStampStrToNumWith(ReadTimeSettings(), text, len, type, dest, code, baseType,
                                 basePtr, decPt);
}

// ---- Relative times ----

/*
 * NumToRelTimeStrWith: [h<sep>]mm<sep>ss.fff with code - 200 digits of
 * fractional seconds; the hours appear when non-zero, the minutes when
 * either is. Seconds that round up to 60 carry into the minutes, and 60
 * minutes into the hours.
 */
int32 NumToRelTimeStrWith(const TimeSettings &settings, const void *num, int32 type,
                          int32 code, char *buf, int32 bufSize, char decPt) {
    if (!buf || bufSize <= 0) return 0;
    int32 t = BaseNumType(type);
    if (IsComplexNumType(t) || code < 200 || code > 299) {
        QB_ASSERT(!"relative time of a real number, code 200..299");
        buf[0] = 0;
        return 0;
    }
    int32 digits = code - 200;
    double x = NumToDouble(t, num);
    if (std::isnan(x)) return PutText(buf, bufSize, "NaN", 3);

    // Hours of a double need up to 305 digits, seconds up to 2 + 1 + 99.
    char text[512];
    size_t len = 0;
    if (x < 0) {
        text[len++] = '-';
        x = -x;
    }
    if (std::isinf(x)) {
        memcpy(text + len, "Inf", 3);
        return PutText(buf, bufSize, text, len + 3);
    }

    // fmod is exact, so the rest stays within [0, 3600) for any magnitude.
    double rest = std::fmod(x, 3600.0);
    double hours = std::round((x - rest) / 3600.0);
    int32 minutes = int32(rest / 60);
    double seconds = std::fabs(rest - minutes * 60.0);

    char secText[128];
    size_t secLen = FormatFixed(seconds, digits, decPt, secText, sizeof(secText));
    if (secLen >= 2 && secText[0] == '6' && secText[1] == '0') {
        secText[0] = '0';
        if (++minutes == 60) {
            minutes = 0;
            hours += 1;
        }
    }

    bool showHours = hours != 0;
    if (showHours) {
        len += FormatFixed(hours, 0, decPt, text + len, sizeof(text) - 128 - len);
        text[len++] = settings.timeSep;
    }
    bool showMinutes = showHours || minutes != 0;
    if (showMinutes) {
        if (showHours || minutes >= 10) text[len++] = char('0' + minutes / 10);
        text[len++] = char('0' + minutes % 10);
        text[len++] = settings.timeSep;
        if (secLen < 2 || !IsDigit(uint8(secText[1]))) text[len++] = '0';
    }
    memcpy(text + len, secText, secLen);
    len += secLen;
    return PutText(buf, bufSize, text, len);
}

extern "C" int32 NumToRelTimeStr(const void *num, int32 type, int32 code, char *buf,
                                 int32 bufSize, char decPt) {
    return NumToRelTimeStrWith(ReadTimeSettings(), num, type, code, buf, bufSize, decPt);
}

/*
 * RelTimeStrToNumWith: reads "[-]inf", "nan" or "[-][[h:]m:]s[.fff]" with
 * blanks around it. With hours the minutes must be 0-59; with minutes the
 * seconds must be below 60. Every field needs a digit. Stores the seconds
 * at dest and returns true; false (dest untouched) otherwise.
 */
bool RelTimeStrToNumWith(const TimeSettings &settings, const uint8 *text, int32 len,
                         int32 type, void *dest, char decPt) {
    int32 t = BaseNumType(type);
    if (IsComplexNumType(t)) {
        QB_ASSERT(!"relative time parsed into a real type");
        return false;
    }
    if (!text || len < 0) len = 0;
    Span s{text, text + len};
    SkipBlanks(&s);
    while (s.end > s.p && IsBlank(s.end[-1])) s.end--;
    bool negative = s.p < s.end && *s.p == '-';
    if (negative) s.p++;
    if (EqualsNoCase(s.p, s.end, "inf")) {
        StoreDouble(negative ? -HUGE_VAL : HUGE_VAL, t, dest);
        return true;
    }
    if (!negative && EqualsNoCase(s.p, s.end, "nan")) {
        StoreDouble(NAN, t, dest);
        return true;
    }

    // Split at the separators: fields[0..count] hold [start, end) of each.
    const uint8 *fieldStart[3] = {s.p, nullptr, nullptr};
    int32 separators = 0;
    bool point = false;
    for (const uint8 *p = s.p; p < s.end; p++) {
        if (*p == uint8(settings.timeSep)) {
            if (point || separators == 2) return false;
            fieldStart[++separators] = p + 1;
        } else if (*p == uint8(decPt)) {
            if (point) return false;
            point = true;
        } else if (!IsDigit(*p)) {
            return false;
        }
    }
    int32 values[2] = {0, 0};  // hours and minutes, as present
    for (int32 i = 0; i < separators; i++) {
        const uint8 *p = fieldStart[i];
        if (!ReadDigits(&p, fieldStart[i + 1] - 1, &values[i]) || p != fieldStart[i + 1] - 1)
            return false;
    }
    // The seconds: digits with at most one point, at least one digit.
    const uint8 *secStart = fieldStart[separators];
    std::string secText;
    bool secDigit = false;
    for (const uint8 *p = secStart; p < s.end; p++) {
        secDigit = secDigit || IsDigit(*p);
        secText += IsDigit(*p) ? char(*p) : '.';
    }
    if (!secDigit) return false;
    double seconds = ValueOfDecimalText(secText);

    double hours = separators == 2 ? values[0] : 0;
    double minutes = separators == 2 ? values[1] : separators == 1 ? values[0] : 0;
    if (separators == 2 && minutes > 59) return false;
    if (separators >= 1 && !(seconds < 60)) return false;
    double value = hours * 3600 + minutes * 60 + seconds;
    StoreDouble(negative ? -value : value, t, dest);
    return true;
}

extern "C" bool RelTimeStrToNum(const uint8 *text, int32 len, int32 type, void *dest,
                                char decPt) {
    return RelTimeStrToNumWith(ReadTimeSettings(), text, len, type, dest, decPt);
}
