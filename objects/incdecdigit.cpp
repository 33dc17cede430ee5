// The step of the digit under a numeric's text cursor (DigitStepAtCursor,
// objects/incdec.h): the place of a plain number's digit, the hours,
// minutes or seconds of a relative time, and the fields of a time stamp,
// whose month and year steps go through the C library's local time.
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "objects/incdec.h"
#include "platform/mgconfig.h"
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbsupport.h"

namespace {

// Seconds from the system's epoch (1 January 1904) to the C library's.
constexpr float64 kEpochTo1970 = 2082844800.0;

bool Digit(uint8 c) { return c >= '0' && c <= '9'; }
bool HexDigit(uint8 c) { return Digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The position of the chosen digit: the one before the cursor, else the one
// after it; -1 when neither is a digit.
int32 ChosenDigit(const uint8 *text, int32 len, int32 cursor, bool (*isDigit)(uint8)) {
    if (cursor >= 1 && cursor - 1 < len && isDigit(text[cursor - 1])) return cursor - 1;
    if (cursor >= 0 && cursor < len && isDigit(text[cursor])) return cursor;
    return -1;
}

int32 DaysInMonth(int32 year, int32 month) {
    static const int32 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 1 && leap ? 29 : kDays[month];
}

// The seconds between value (system seconds) and the same local time one
// month (years 0) or one year later, or earlier when down. The day of the
// month is pinned to the target month's length, so that 31 January and one
// month is the last day of February, not a day of March.
float64 CalendarStep(float64 value, bool year, bool up) {
    if (!std::isfinite(value)) return 0;
    const float64 since1970 = std::floor(value - kEpochTo1970);
    if (since1970 < -9.0e15 || since1970 > 9.0e15) return 0;
    const time_t t = time_t(since1970);
    struct tm tm {};
    if (!localtime_r(&t, &tm)) return 0;
    const int32 dir = up ? 1 : -1;
    int32 month = tm.tm_mon, yearNo = tm.tm_year;
    if (year) {
        yearNo += dir;
    } else {
        month += dir;
        if (month < 0) {
            month = 11;
            yearNo--;
        } else if (month > 11) {
            month = 0;
            yearNo++;
        }
    }
    const int32 days = DaysInMonth(yearNo + 1900, month);
    tm.tm_mon = month;
    tm.tm_year = yearNo;
    if (tm.tm_mday > days) tm.tm_mday = days;
    tm.tm_isdst = -1;
    const time_t moved = mktime(&tm);
    if (moved == time_t(-1)) return 0;
    const float64 d = float64(moved) - float64(t);
    return d < 0 ? -d : d;
}

float64 RelativeTimeStep(const uint8 *text, int32 len, int32 cursor) {
    const int32 p = ChosenDigit(text, len, cursor, Digit);
    if (p < 0) return 1;
    const uint8 sep = uint8(gMGConfigSettings.timeSeparator ? gMGConfigSettings.timeSeparator : ':');
    int32 total = 0, before = 0;
    for (int32 i = 0; i < len; i++)
        if (text[i] == sep) {
            total++;
            if (i < p) before++;
        }
    // The digit's field: from the separator before it to the next one.
    int32 start = p, end = p;
    while (start > 0 && text[start - 1] != sep) start--;
    while (end < len && text[end] != sep) end++;
    int32 point = -1;
    for (int32 i = start; i < end; i++)
        if (text[i] == uint8(gDecimalPt) || text[i] == '.') {
            point = i;
            break;
        }
    float64 weight = 1;
    if (point < 0 || p < point) {
        for (int32 i = p + 1; i < (point < 0 ? end : point); i++)
            if (Digit(text[i])) weight *= 10;
    } else {
        for (int32 i = point + 1; i <= p; i++)
            if (Digit(text[i])) weight *= 0.1;
    }
    switch (before - total + 2) {
        case 0: return weight * 3600;
        case 1: return weight * 60;
        case 2: return weight;
        default: return 0;
    }
}

float64 TimeStampStep(const uint8 *text, int32 len, int32 cursor, int32 options, float64 value, bool up) {
    const int32 p = ChosenDigit(text, len, cursor, Digit);
    if (p < 0) return 1;
    auto inField = [&](int32 i) { return Digit(text[i]) || text[i] == uint8(gDecimalPt) || text[i] == '.'; };
    int32 field = 0;
    bool inside = false;
    float64 weight = 100;
    for (int32 i = 0; i <= p; i++) {
        if (!inField(i)) {
            if (inside) field++;
            inside = false;
            continue;
        }
        if (!inside) weight = 100;
        inside = true;
        if (Digit(text[i])) weight /= 10;
    }
    int32 unit = field;
    if (!(options & 0x4)) unit += 3;
    else if (unit > 1 && !(options & 0x10)) unit += 1;
    if ((options & 0x20) && (options & 0x80) && (options & 0x100)) {
        if (unit == 3) unit = 5;
        else if (unit > 3) unit--;
    } else if (options & 0x40) {
        if (unit == 3) unit = 4;
        else if (unit == 4) unit = 3;
    }
    switch (unit) {
        case 0: return 3600;
        case 1: return weight * 60;
        case 2: return weight;
        case 4: return 86400;
        case 3: return CalendarStep(value, false, up);
        case 5: return CalendarStep(value, true, up);
        default: return 0;
    }
}

// A radix format's digit: one unit of its place among the digits after it.
float64 RadixStep(const uint8 *text, int32 len, int32 cursor, int32 radix) {
    const int32 p = ChosenDigit(text, len, cursor, HexDigit);
    if (p < 0) return 1;
    float64 step = 1;
    for (int32 i = p + 1; i < len && HexDigit(text[i]); i++) step *= radix;
    return step;
}

float64 PlainStep(const uint8 *text, int32 len, int32 cursor, int32 repr) {
    std::string s(reinterpret_cast<const char *>(text), size_t(len));
    int32 mark = -1;
    for (int32 i = 0; i < len; i++) {
        if (s[size_t(i)] == 'e' || s[size_t(i)] == 'E') {
            s[size_t(i)] = 'E';
            mark = i;
            break;
        }
        if (Digit(uint8(s[size_t(i)]))) s[size_t(i)] = '0';
    }
    if (len > 0 && s[0] == '-') s[0] = '0';
    int32 at;
    if (cursor == 0) {
        if (len == 0 || s[0] == 'E') return 1;
        at = 0;
    } else if (mark >= 0 && cursor >= mark) {
        if (mark == 0) return 1;
        at = mark - 1;
    } else {
        at = cursor - 1;
        if (at >= len) at = len - 1;
        if (at >= 0 && s[size_t(at)] == gDecimalPt) at = cursor < len ? cursor : -1;
    }
    if (at < 0) return 1;
    s[size_t(at)] = '1';
    alignas(16) uint8 parsed[16] = {};
    if (!TextToNum(reinterpret_cast<const uint8 *>(s.data()), int32(s.size()), repr, parsed, 0, 0, nullptr))
        return 1;
    const float64 d = NumToDouble(repr, parsed);
    return d == 0 ? 1 : d;
}

}  // namespace

float64 DigitStepAtCursor(const uint8 *text, int32 len, int32 cursor, int32 fmt, int32 repr, float64 value,
                          int32 up) {
    if (!text || len <= 0 || cursor < 0) return 1;
    if (cursor > len) cursor = len;
    if (fmt >= 512 && fmt <= 1536) return TimeStampStep(text, len, cursor, fmt - 512, value, up != 0);
    if (fmt >= 200 && fmt <= 299) return RelativeTimeStep(text, len, cursor);
    if (fmt == 66) return RadixStep(text, len, cursor, 16);
    if (fmt == 67) return RadixStep(text, len, cursor, 8);
    if (fmt == 68) return RadixStep(text, len, cursor, 2);
    return PlainStep(text, len, cursor, repr);
}
