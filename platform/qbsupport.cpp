// The support library's start-up and shut-down, the process-wide values it
// makes once (locale, decimal point, shared strings, infinities and NaNs),
// the numeric constants by index, big-endian word access and byte swaps.
#include "platform/qbsupport.h"

#include <bit>
#include <cfenv>
#include <clocale>
#include <cstring>
#include <unistd.h>

#include "platform/qbchar.h"
#include "platform/qbconfig.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbsort.h"

int32 gPid;
LStrHandle gCrgRtnChar;
LStrHandle gLnFeedChar;
LStrHandle gEOLChar;
LStrHandle gTabChar;
LStrHandle gEmptyStrChar;

float32 SInfinity, SNegInfinity;
float64 DInfinity, DNegInfinity, DNaN;
floatExt EInfinity, ENegInfinity, ENaN;

char gDecimalPt = '.';
LocaleTimeRec gLocaleTime = {"AM", "PM", 0, 0};

namespace {

// A new AZ handle holding a string of len (0 or 1) copies of c.
LStrHandle NewCharString(int32 len, uint8 c) {
    LStrHandle h = reinterpret_cast<LStrHandle>(AZNewHandle(int32(sizeof(int32)) + len));
    if (!h) return nullptr;
    (*h)->cnt = len;
    if (len) (*h)->str[0] = c;
    return h;
}

}  // namespace

/*
 * InitSupport --
 *     Start-up of the support library; runs after the memory and thread
 *     managers. Takes the locale from the environment, masks the
 *     floating-point exceptions, makes the shared strings, the infinities
 *     and NaNs, fixes the decimal point from the "useLocaleDecimalPt"
 *     preference and, last, seeds the random generator.
 * Returns mgNoErr, or mgErrMemFull when the locale record, a handle or the
 * random generator's mutex cannot be made; the globals made before the
 * failure stay in place, and a later call makes only those still missing.
 */
extern "C" MgErr InitSupport(void) {
    setlocale(LC_ALL, "");
    gPid = int32(getpid());
    if (!localeconv()) return mgErrMemFull;

    // Invalid operations, overflow and division by zero must yield their IEEE
    // results, never a signal. Linux starts with every floating-point
    // exception masked; mask them all here anyway in case a library that was
    // loaded earlier enabled traps.
    fedisableexcept(FE_ALL_EXCEPT);

    gLocaleTime.amMarkerLen = int32(strlen(gLocaleTime.amMarker));
    gLocaleTime.pmMarkerLen = int32(strlen(gLocaleTime.pmMarker));

    // Only the values still missing are made, so that a start-up retried
    // after a failure (or run twice) makes no second copy of any.
    if (!gCrgRtnChar && !(gCrgRtnChar = NewCharString(1, '\r'))) return mgErrMemFull;
    if (!gLnFeedChar && !(gLnFeedChar = NewCharString(1, '\n'))) return mgErrMemFull;
    if (!gEOLChar && !(gEOLChar = NewCharString(1, '\n'))) return mgErrMemFull;
    if (!gTabChar && !(gTabChar = NewCharString(1, '\t'))) return mgErrMemFull;
    if (!gEmptyStrChar && !(gEmptyStrChar = NewCharString(0, 0))) return mgErrMemFull;

    if (!gEmptyPath && !(gEmptyPath = FEmptyPath(nullptr))) return mgErrMemFull;
    if (!gNotAPath && !(gNotAPath = FNotAPath(nullptr))) return mgErrMemFull;

    SInfinity = std::bit_cast<float32>(uint32(0x7F800000));
    SNegInfinity = std::bit_cast<float32>(uint32(0xFF800000));
    DInfinity = std::bit_cast<float64>(uint64(0x7FF0000000000000));
    DNegInfinity = std::bit_cast<float64>(uint64(0xFFF0000000000000));
    EInfinity = floatExt(DInfinity);
    ENegInfinity = floatExt(DNegInfinity);
    // A quiet NaN: the most significant 32 bits 0x7FFFFFFF, the rest 0.
    ENaN = std::bit_cast<floatExt>((unsigned __int128)0x7FFFFFFF << 96);
    DNaN = float64(ENaN);

    int32 useLocaleDecimalPt = 0;
    CfgGetDefault(cfgTypeBool, "useLocaleDecimalPt"_ps, &useLocaleDecimalPt);
    SetUpDecimalPt(useLocaleDecimalPt);
    return SeedRandomGen();
}

// The globals made by InitSupport live until the process ends; only the
// random generator's mutex is destroyed.
extern "C" MgErr SupportFinish(void) { return DisposeRandomGen(); }

extern "C" void SetUpDecimalPt(int32 useLocale) {
    if (useLocale) {
        setlocale(LC_NUMERIC, "");
        const lconv *lc = localeconv();
        gDecimalPt = lc ? lc->decimal_point[0] : '.';
    } else {
        setlocale(LC_NUMERIC, "C");
        gDecimalPt = '.';
    }
}

extern "C" int32 GetConstant(void *out, int32 index, int32 type) {
    static const float64 *const kDouble[] = {&DNaN, &DInfinity, &DNegInfinity,
                                             &DPi, &DHalfPi, &DTwoPi};
    static const floatExt *const kExt[] = {&ENaN, &EInfinity, &ENegInfinity,
                                           &EPi, &EHalfPi, &ETwoPi};
    if (index < 0 || index > 5) return 1;
    if (type == 10) {
        memcpy(out, kDouble[index], sizeof(float64));
    } else if (type == 11) {
        StoreExt(out, *kExt[index]);
    } else {
        return 1;
    }
    return 0;
}

extern "C" int16 GetAWord(const void *p) {
    const uint8 *b = static_cast<const uint8 *>(p);
    return int16(uint16((b[0] << 8) | b[1]));
}

extern "C" int16 SetAWord(void *p, int16 v) {
    uint8 *b = static_cast<uint8 *>(p);
    b[0] = uint8(uint16(v) >> 8);
    b[1] = uint8(v);
    return v;
}

extern "C" int32 GetALong(const void *p) {
    const uint8 *b = static_cast<const uint8 *>(p);
    return int32((uint32(b[0]) << 24) | (uint32(b[1]) << 16) | (uint32(b[2]) << 8) | b[3]);
}

extern "C" int32 SetALong(void *p, int32 v) {
    uint8 *b = static_cast<uint8 *>(p);
    uint32 u = uint32(v);
    b[0] = uint8(u >> 24);
    b[1] = uint8(u >> 16);
    b[2] = uint8(u >> 8);
    b[3] = uint8(u);
    return v;
}

extern "C" void SwapWL(void *p) {
    uint8 *b = static_cast<uint8 *>(p);
    uint8 t[2] = {b[0], b[1]};
    b[0] = b[2];
    b[1] = b[3];
    b[2] = t[0];
    b[3] = t[1];
}

extern "C" void SwapBW(void *p) {
    uint8 *b = static_cast<uint8 *>(p);
    uint8 t = b[0];
    b[0] = b[1];
    b[1] = t;
}

extern "C" void RevBL(void *p) {
    uint32 v;
    memcpy(&v, p, sizeof v);
    v = __builtin_bswap32(v);
    memcpy(p, &v, sizeof v);
}

extern "C" void RevBQ(void *p) {
    uint64 v;
    memcpy(&v, p, sizeof v);
    v = __builtin_bswap64(v);
    memcpy(p, &v, sizeof v);
}

extern "C" int32 Pin(int32 x, int32 low, int32 high) {
    if (high <= low || x < low) return low;
    if (x > high) return high;
    return x;
}

extern "C" void *FlushCaches(void *address, int32) { return address; }
