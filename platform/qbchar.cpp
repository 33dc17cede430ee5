// Character, C-string and math helpers exported under the system's names,
// and the named mathematical constants. Plain functions without state.
#include "platform/qbchar.h"

#include <cctype>

#include "platform/qbdebug.h"

namespace {

// Polar to rectangular. An infinite magnitude times a sine or cosine of
// exactly 0 would give NaN; that part is +0 instead.
template <typename F>
void PolarToRect(F *r, F *angle, F s, F c) {
    if (__builtin_isinf(*r)) {
        if (c == 0) {
            *angle = s < 0 ? -*r : *r;
            *r = 0;
            return;
        }
        if (s == 0) {
            if (c < 0) {
                *r = -*r;
                *angle = 0;
            }
            return;  // c > 0: (r, angle) is already (r, 0)
        }
    }
    F mag = *r;
    *r = mag * c;
    *angle = mag * s;
}

}  // namespace

extern "C" {

// Constant-initialised, so that they hold their values before any code runs.
constinit const float64 DPi = 0x1.921fb54442d18p+1;
constinit const float64 DHalfPi = 0x1.921fb54442d18p+0;
constinit const float64 DTwoPi = 0x1.921fb54442d18p+2;
constinit const float64 DRad2Deg = 0x1.ca5dc1a63c1f8p+5;  // 180 / pi = 57.2957795...
constinit const floatExt EPi = ExtFromBits(0x4000921FB54442D1ull, 0x8469898CC51701B8ull);
constinit const floatExt EHalfPi = ExtFromBits(0x3FFF921FB54442D1ull, 0x8469898CC51701B8ull);
constinit const floatExt ETwoPi = ExtFromBits(0x4001921FB54442D1ull, 0x8469898CC51701B8ull);
constinit const floatExt EZero = ExtFromBits(0, 0);
constinit const floatExt EOne = ExtFromBits(0x3FFF000000000000ull, 0);
constinit const floatExt Eln10 = ExtFromBits(0x400026BB1BBB5551ull, 0x582DD4ADAC5705A6ull);

int32 Abs(int32 a) {
    // Negated in unsigned arithmetic, so that the most negative value maps to
    // itself instead of overflowing.
    return a < 0 ? static_cast<int32>(0u - static_cast<uint32>(a)) : a;
}

int32 Mod(int32 a, int32 b) {
    // 64-bit arithmetic: INT32_MIN % -1 and |INT32_MIN| are defined there.
    if (b == 0) return 0;
    int64 r = int64(a) % int64(b);
    if (r < 0) r += b < 0 ? -int64(b) : int64(b);
    return static_cast<int32>(r);
}

int32 Min(int32 a, int32 b) { return a < b ? a : b; }
int32 Max(int32 a, int32 b) { return a > b ? a : b; }

int32 IsDigit(int32 c) { return isdigit(static_cast<uint8>(c)); }
int32 IsAlpha(int32 c) { return isalpha(static_cast<uint8>(c)); }
int32 IsPunct(int32 c) { return ispunct(static_cast<uint8>(c)); }
int32 IsLower(int32 c) { return islower(static_cast<uint8>(c)); }
int32 IsUpper(int32 c) { return isupper(static_cast<uint8>(c)); }
int32 ToLower(int32 c) { return tolower(static_cast<uint8>(c)); }
int32 ToUpper(int32 c) { return toupper(static_cast<uint8>(c)); }

int32 StrLen(ConstCStr s) {
    int32 n = 0;
    while (s[n]) n++;
    return n;
}

CStr StrCpy(CStr dst, ConstCStr src) {
    int32 i = 0;
    while ((dst[i] = src[i]) != 0) i++;
    return dst;
}

CStr StrNCpy(CStr dst, ConstCStr src, int32 n) {
    int32 i = 0;
    for (; i < n && src[i]; i++) dst[i] = src[i];
    for (; i < n; i++) dst[i] = 0;
    return dst;
}

int32 StrCat(CStr dst, ConstCStr src) {
    int32 n = StrLen(dst);
    for (int32 i = 0;; i++, n++) {
        dst[n] = src[i];
        if (!src[i]) return n;
    }
}

// Compares at most n bytes (n < 0: no limit) by the rules of StrCmp.
static int32 CompareCStrings(ConstCStr left, ConstCStr right, int64 n) {
    const uint8 *l = reinterpret_cast<const uint8 *>(left);
    const uint8 *r = reinterpret_cast<const uint8 *>(right);
    for (int64 i = 0; n < 0 || i < n; i++) {
        if (!l[i]) return -int32(r[i]);
        if (!r[i]) return 1;
        if (l[i] != r[i]) return int32(l[i]) - int32(r[i]);
    }
    return 0;
}

int32 StrCmp(ConstCStr left, ConstCStr right) { return CompareCStrings(left, right, -1); }
bool StrEqual(ConstCStr left, ConstCStr right) { return StrCmp(left, right) == 0; }

int32 StrNCmp(ConstCStr left, ConstCStr right, int32 n) {
    return n <= 0 ? 0 : CompareCStrings(left, right, n);
}
bool StrNEqual(ConstCStr left, ConstCStr right, int32 n) { return StrNCmp(left, right, n) == 0; }

float64 mantexp(float64 x, float64 *e) {
    uint64 bits;
    memcpy(&bits, &x, sizeof bits);
    int32 biased = static_cast<int32>((bits >> 52) & 0x7FF);
    if (x == 0) {
        *e = 0;
        return 0.0;
    }
    if (biased == 0x7FF) {  // an infinity or a NaN
        *e = x != x ? x : __builtin_inf();
        return x;
    }
    int32 exponent;
    if (biased == 0) {
        // Subnormal: scaling by 2^54 makes it normal and shows its exponent.
        float64 scaled = x * 0x1p54;
        memcpy(&bits, &scaled, sizeof bits);
        exponent = static_cast<int32>((bits >> 52) & 0x7FF) - 1077;
    } else {
        exponent = biased - 1023;
    }
    *e = exponent;
    return scalbn(x, -exponent);
}

floatExt mantexpl(floatExt x, floatExt *e) {
    if (x == 0) {
        *e = 0;
        return EZero;
    }
    if (__builtin_isnan(x)) {
        *e = x;
        return x;
    }
    if (__builtin_isinf(x)) {
        *e = __builtin_inff128();
        return x;
    }
    int exponent = ilogbf128(x);  // exact for subnormals too
    *e = exponent;
    return scalbnf128(x, -exponent);
}

void ComplexPToR(float64 *r, float64 *angle) {
    PolarToRect(r, angle, sin(*angle), cos(*angle));
}

void ComplexPToRl(floatExt *r, floatExt *angle) {
    PolarToRect(r, angle, sinf128(*angle), cosf128(*angle));
}

int32 matherr(MathExceptionRec *e) {
    if (!e || e->type != mathErrDomain || !e->name || !StrEqual(e->name, "pow")) return 1;
    if (e->arg1 == 0 && e->arg2 == 0 && e->retval != 1) {
        DBPrintf("Correcting pow(0, 0) result.");
        e->retval = 1;
    } else if (e->arg1 == 0 && e->arg2 < 0) {
        DBPrintf("Correcting pow(0, -1) result.");
        e->retval = __builtin_inf();
    }
    return 1;
}

float64 aint(float64 x) { return trunc(x); }
floatExt aintl(floatExt x) { return truncf128(x); }
floatExt fmodExt(floatExt x, floatExt y) { return fmodf128(x, y); }
floatExt remainderExt(floatExt x, floatExt y) { return remainderf128(x, y); }
floatExt ldexpExt(floatExt x, int32 n) { return scalbnf128(x, n); }

}  // extern "C"

floatExt frexpl(floatExt x, int32 *e) {
    int exponent = 0;
    floatExt m = frexpf128(x, &exponent);
    *e = exponent;
    return m;
}

floatExt modfl(floatExt x, floatExt *intPart) { return modff128(x, intPart); }
