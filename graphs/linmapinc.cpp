// Round tick increments of a scale and the tolerant comparisons of scale
// values: the search over decimal, radix and time candidates for linear
// scales, and over factors for logarithmic ones. Used by the spacing of
// ticks and labels and by the setting of scale limits.
#include <cmath>

#include "graphs/linmap.h"
#include "graphs/linmap_internal.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"

namespace {

constexpr float64 kSloppy = 1e-13;

// Candidates of the linear search, each multiplied by a power of the row's
// base (rows 0-3 and 9) or taken as seconds (rows 4-8).
constexpr float64 kIncrements[10][8] = {
    {1, 2, 2.5, 5, 10, 20, 25, 50},
    {1, 2, 4, 8, 16, 32, 40, 48},
    {1, 2, 4, 8, 16, 24, 32, 40},
    {1, 2, 4, 6, 8, 16, 24, 32},
    {1, 2, 3, 5, 10, 15, 20, 30},
    {60, 120, 180, 300, 600, 900, 1200, 1800},
    {3600, 7200, 10800, 14400, 21600, 43200, 43200, 43200},
    {86400, 172800, 259200, 432000, 604800, 864000, 1296000, 1296000},
    {2592000, 5184000, 7776000, 10368000, 15552000, 31536000, 31536000, 31536000},
    {1, 2, 2.5, 5, 10, 20, 25, 50},
};
constexpr int32 kYearsOrHoursRow = 9;

// Factors between major ticks of logarithmic scales.
constexpr float64 kLogIncrements[7][3] = {
    {1, 10, 100}, {1, 16, 256}, {1, 8, 64}, {1, 2, 4}, {1, 60, 3600}, {60, 3600, 216000}, {1, 10, 100},
};

constexpr float64 kSecondsPerYear = 31536000;
constexpr float64 kSecondsPerHour = 3600;

bool RelativeTime(int32 format) { return format >= 200 && format <= 299; }
bool AbsoluteTime(int32 format) { return format >= 512 && format <= 1536; }

// The radix of a format and its candidate row.
float64 FmtRadix(int32 format, int32 *row) {
    switch (format) {
        case 66: *row = 1; return 16;
        case 67: *row = 2; return 8;
        case 68: *row = 3; return 2;
        default: *row = 0; return 10;
    }
}

float64 LogInBase(float64 x, float64 b) { return std::log10(x) / std::log10(b); }

// floor of x as an int32, saturated (a NaN as the largest).
int32 Floor32(float64 x) { return TruncToInt<int32>(std::floor(x)); }

// b^n by repeated multiplication (division for negative n), from 1; stops
// once the result can change no more (0 or infinite).
float64 IntPower(float64 b, int32 n) {
    float64 r = 1;
    if (n > 0) {
        for (int32 i = 0; i < n && r != HUGE_VAL; i++) r *= b;
    } else {
        for (int32 i = 0; i > n && r != 0; i--) r /= b;
    }
    return r;
}

// The power of b at or below x, no finer than digits decimal places and at
// most 14 orders below y; *exponent receives its exponent.
float64 IncrementPower(float64 b, float64 x, float64 y, int32 digits, int32 *exponent) {
    int32 e = Floor32(LogInBase(x, b));
    if (digits >= 0 && e < -digits) e = -digits;
    const int32 ey = y == 0 ? e : Floor32(LogInBase(std::fabs(y), b));
    if (int64(e) < int64(ey) - 14) e = ey - 14;
    *exponent = e;
    float64 r = IntPower(b, e);
    if (r == 0) r = x;
    return r;
}

// x made an integer when it lies within the tolerance above one.
float64 Snap(float64 x) {
    if (x >= kSloppy) {
        const float64 whole = std::trunc(x);
        if (x - whole < kSloppy) return whole;
    }
    return x;
}

// The first candidate of row (times m) needing fewer than n intervals over
// r, or the first of them to fit r exactly; 0 when none needs fewer.
float64 PickIncrement(int32 row, float64 m, float64 r, int32 n, bool allowTwoAndAHalf) {
    float64 remembered = 0;
    for (int32 i = 0; i < 8; i++) {
        if (i == 2 && !allowTwoAndAHalf) continue;
        const float64 v = kIncrements[row][i] * m;
        const float64 k = std::floor(r / v + 0.5);
        if (k < n) {
            if (SloppyIsEQ(k * v, r)) return Snap(v);
            if (remembered == 0) remembered = v;
        }
    }
    return remembered;
}

float64 PickLogIncrement(int32 row, float64 m, float64 b, float64 d, int32 n) {
    float64 remembered = 0;
    for (int32 i = 0; i < 3; i++) {
        const float64 f = kLogIncrements[row][i] * m;
        const float64 l = LogInBase(f, b);
        const float64 k = l == 0 ? float64(n) : std::floor(d / l + 0.5);
        if (k < n) {
            if (SloppyIsEQ(k * l, d)) return Snap(f);
            if (remembered == 0) remembered = f;
        }
    }
    return remembered;
}

// The first time row searched: sub-second steps when the format shows
// fractions of a second, else seconds, minutes or days by what it shows.
int32 TimeIncrementRow(int32 format, int32 digits) {
    if (RelativeTime(format)) return digits != 0 ? 0 : 4;
    const int32 t = format - 512;
    if (!(t & 4)) return 7;
    if (t & 3) return 0;
    if (!(t & 0x10)) return 5;
    return 4;
}

// lo < hi, both finite.
float64 ChooseIncrement(float64 lo, float64 hi, int32 n, int32 digits, int32 format) {
    const float64 r = hi - lo;
    if (n <= 2) return r;
    float64 step = r / (n - 1);
    if (step == 0) step = r;
    int32 e = 0;
    if (!RelativeTime(format) && !AbsoluteTime(format)) {
        int32 row;
        const float64 b = FmtRadix(format, &row);
        const float64 m = IncrementPower(b, step, hi, digits, &e);
        const bool allow = b != 10 || digits < 0 || digits > -e;
        const float64 i = PickIncrement(row, m, r, n, allow);
        return i != 0 ? i : r;
    }
    const bool relative = RelativeTime(format);
    float64 best = 0;
    for (int32 row = TimeIncrementRow(format, digits);;) {
        float64 m = 1;
        int32 candidates = row;
        bool allow = true;
        if (row == 0) {
            m = IncrementPower(10, step, hi, digits, &e);
            if (m > 1) m = 1;
            allow = digits < 0 || digits > -e;
        } else if (row == 6 && relative) {
            m = IncrementPower(kSecondsPerHour, step, hi, 0, &e);
            candidates = kYearsOrHoursRow;
        } else if (row == kYearsOrHoursRow) {
            m = IncrementPower(kSecondsPerYear, step, hi, 0, &e);
        }
        const float64 i = PickIncrement(candidates, m, r, n, allow);
        if (i != 0 && (best == 0 || i < best)) best = i;
        if (relative ? row >= 6 : row >= kYearsOrHoursRow) break;
        row = row == 0 ? 5 : row + 1;
    }
    return best != 0 ? best : r;
}

}  // namespace

extern "C" int32 SloppyIsEQ(float64 a, float64 b) {
    const float64 x = b == 0 ? a : a / b - 1;
    return -kSloppy < x && x < kSloppy;
}

extern "C" int32 SloppyIsGT(float64 a, float64 b) {
    if (b == 0) return a > 0;
    if (a == 0) return 0 > b;
    const float64 q = a / b;
    if (q <= 0) return a > b;
    return b > 0 ? q - 1 >= kSloppy : q - 1 <= -kSloppy;
}

extern "C" int32 SloppyIsGE(float64 a, float64 b) {
    if (b == 0) return a >= 0;
    if (a == 0) return b <= 0;
    const float64 q = a / b;
    if (q <= 0) return a > b;
    return b > 0 ? q - 1 > -kSloppy : q - 1 < kSloppy;
}

extern "C" float64 NiceIncrement(float64 a, float64 b, int32 maxCount, int16 digits, int32 format) {
    const float64 lo = a < b ? a : b, hi = a < b ? b : a;
    // Equal or unbounded limits have no round increment; the walks over the
    // ticks need a positive one all the same.
    if (!(hi > lo) || !std::isfinite(hi - lo)) {
        DBPrintf("no increment for the span %{fD}f .. %{fD}f", &lo, &hi);
        return 1;
    }
    const float64 i = ChooseIncrement(lo, hi, maxCount, digits, format);
    return lo + i == lo ? hi - lo : i;
}

extern "C" float64 LogNiceIncrement(float64 a, float64 b, int32 maxCount, int32 format) {
    const float64 lo = a < b ? a : b, hi = a < b ? b : a;
    const float64 ratio = hi / lo;
    if (!(lo > 0) || !(ratio > 1) || !std::isfinite(ratio)) {
        DBPrintf("no log increment for the span %{fD}f .. %{fD}f", &lo, &hi);
        return 10;
    }
    if (maxCount <= 2) return ratio;
    if (!RelativeTime(format)) {
        int32 row;
        const float64 base = FmtRadix(format, &row);
        const float64 d = LogInBase(ratio, base);
        const float64 m = IntPower(base, Floor32(d / (maxCount - 1)));
        const float64 f = PickLogIncrement(row, m, base, d, maxCount);
        return f != 0 ? f : ratio;
    }
    float64 best = 0;
    for (int32 row = TimeIncrementRow(format, ScaleFormatDigits(format)); row <= 6; row = row == 0 ? 4 : row + 1) {
        float64 base, m, d;
        if (row == 0) {
            base = 10;
            d = std::log10(ratio);
            m = IntPower(10, Floor32(d / (maxCount - 1)));
            if (m > 1) m = 1;
        } else if (row == 6) {
            base = kSecondsPerHour;
            d = LogInBase(ratio, base);
            m = kSecondsPerHour * IntPower(base, Floor32(d / (maxCount - 1)));
        } else {
            base = 60;
            d = LogInBase(ratio, base);
            m = 1;
        }
        const float64 f = PickLogIncrement(row, m, base, d, maxCount);
        if (f != 0 && (best == 0 || f < best)) best = f;
    }
    return best != 0 ? best : ratio;
}
