// The number-to-text routines of compiled code: one number in hexadecimal,
// octal, decimal, scientific, fixed or engineering notation, padded on the
// left to a minimum width, into a string handle of the caller's data.
#include <algorithm>
#include <cstring>

#include "platform/numtext.h"
#include "platform/qbsupport.h"
#include "runtime/sheet.h"
#include "types/datamgr.h"

namespace {

// The conversion text is built here; fixed notation that would not fit
// falls back to scientific inside the converter.
constexpr int32 kNumTextBuf = 256;

// The most fraction digits of each notation.
constexpr int32 kMaxSciDigits = 62;
constexpr int32 kMaxFixedDigits = 63;
constexpr int32 kMaxEngDigits = 62;

// Stores text, padded on the left with pad up to width (a width below the
// text's length adds nothing), into the string handle in slot.
MgErr PutPadded(void *slot, const char *text, int32 length, int32 width, char pad) {
    int32 padding = std::max(0, width - length);
    if (MgErr err = LStrResize(slot, padding + length)) return err;
    UPtr bytes = *LoadHandleSlot(slot) + sizeof(int32);
    memset(bytes, pad, size_t(padding));
    memcpy(bytes + padding, text, size_t(length));
    return mgNoErr;
}

// The value cut to the integer width that size names (1: 8 bits, 2: 16 bits,
// anything else: 32 bits).
uint32 CutToSize(uint32 value, int16 size) {
    if (size == 1) return value & 0xFFu;
    if (size == 2) return value & 0xFFFFu;
    return value;
}

// The precision limited to 0..most digits.
int32 Digits(int16 precision, int32 most) { return std::clamp<int32>(precision, 0, most); }

MgErr PutNumber(int16 width, uint8 useSystemDecimalPoint, void *out, int32 numericType,
                const void *value, int32 formatCode) {
    char text[kNumTextBuf];
    int32 n = NumToTextExt(value, numericType, formatCode, text, kNumTextBuf,
                           useSystemDecimalPoint ? gDecimalPt : '.');
    return PutPadded(out, text, n, width, ' ');
}

}  // namespace

extern "C" {

MgErr RTMakeHexStr(int16 width, uint32 value, void *out, int16 size) {
    char text[16];
    int32 n = NumToHexStr(CutToSize(value, size), text);
    return PutPadded(out, text, n, width, '0');
}

MgErr RTMakeOctStr(int16 width, uint32 value, void *out, int16 size) {
    char text[16];
    int32 n = NumToOctStr(CutToSize(value, size), text);
    return PutPadded(out, text, n, width, '0');
}

MgErr RTMakeDecStr(int16 width, int32 value, void *out) {
    char text[16];
    int32 n = NumToDecStr(value, text);
    return PutPadded(out, text, n, width, ' ');
}

MgErr RTMakeUDecStr(int16 width, uint32 value, void *out) {
    char text[16];
    int32 n = NumToUDecStr(value, text);
    return PutPadded(out, text, n, width, ' ');
}

MgErr RTMakeExpStr(int16 width, int16 precision, uint8 useSystemDecimalPoint, void *out,
                   int32 numericType, const void *value) {
    return PutNumber(width, useSystemDecimalPoint, out, numericType, value,
                     numFmtSciMin + Digits(precision, kMaxSciDigits));
}

MgErr RTMakeFraStr(int16 width, int16 precision, uint8 useSystemDecimalPoint, void *out,
                   int32 numericType, const void *value) {
    return PutNumber(width, useSystemDecimalPoint, out, numericType, value,
                     -Digits(precision, kMaxFixedDigits));
}

MgErr RTMakeEngStr(int16 width, int16 precision, uint8 useSystemDecimalPoint, void *out,
                   int32 numericType, const void *value) {
    return PutNumber(width, useSystemDecimalPoint, out, numericType, value,
                     numFmtEngMin + Digits(precision, kMaxEngDigits));
}

}  // extern "C"
