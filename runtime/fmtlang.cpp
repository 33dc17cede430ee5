// The walk over one element of the format-string language: backslash codes,
// decimal-point overrides, conversions and scan sets, and the fields and
// integers of the integer conversions. The format check, the formatting
// engine and the scanning engine read formats through it.
#include "runtime/fmtlang.h"

#include <atomic>
#include <cstring>

#include "platform/qbprintf.h"
#include "platform/qbstring.h"

namespace {

const char *AsChars(const uint8 *p) { return reinterpret_cast<const char *>(p); }

// Reads decimal digits at format[*pos], saturated at kFmtMaxField.
int32 ReadDigits(const uint8 *format, int32 length, int32 *pos) {
    int64 n = 0;
    while (*pos < length && format[*pos] >= '0' && format[*pos] <= '9') {
        n = n * 10 + (format[*pos] - '0');
        if (n > kFmtMaxField) n = kFmtMaxField;
        ++*pos;
    }
    return int32(n);
}

}  // namespace

uint8 FmtBackslash(const uint8 *format, int32 length, int32 *pos) {
    const char *p = AsChars(format) + *pos;
    int32 c = ScanForBackslash(&p, AsChars(format) + length);
    *pos = int32(p - AsChars(format));
    return uint8(c);
}

bool FmtDecPointOverride(const uint8 *format, int32 length, int32 *pos, char *decPt) {
    // Most conversions begin with a letter or digit, which no override does;
    // a plain character must be followed by the ';'.
    if (*pos >= length) return false;
    uint8 c = format[*pos];
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return false;
    if (c != ';' && c != '\\' && (*pos + 1 >= length || format[*pos + 1] != ';')) return false;
    const char *p = AsChars(format) + *pos;
    if (!ScanForFormatDecPoint(&p, AsChars(format) + length, decPt)) return false;
    *pos = int32(p - AsChars(format));
    return true;
}

void FmtParseConversion(const uint8 *format, int32 length, int32 pos, FmtConversion *conv) {
    *conv = FmtConversion();
    for (; pos < length; ++pos) {
        uint8 c = format[pos];
        if (c == '-') conv->left = true;
        else if (c == '+') conv->plus = true;
        else if (c == '0') conv->zero = true;
        else if (c == '^') conv->eng = true;
        else break;
    }
    conv->width = ReadDigits(format, length, &pos);
    if (pos < length && format[pos] == '.') {
        ++pos;
        conv->precision = ReadDigits(format, length, &pos);
    }
    if (pos < length && format[pos] == '{') {
        int32 close = pos + 1;
        while (close < length && format[close] != '}') ++close;
        if (close >= length) {
            conv->end = length;
            return;
        }
        conv->hasUnit = true;
        conv->unitStart = pos + 1;
        conv->unitLength = close - pos - 1;
        pos = close + 1;
    }
    if (pos < length && (format[pos] == 'l' || format[pos] == 'L' || format[pos] == 'h')) {
        conv->size = format[pos++];
    }
    if (pos >= length) {
        conv->end = length;
        return;
    }
    if (format[pos] != '[') {
        conv->letter = format[pos];
        conv->end = pos + 1;
        return;
    }
    // A scan set: '^', then the members up to the closing ']'; a ']' first
    // is a member, and a backslash code never closes the set.
    int32 p = pos + 1;
    if (p < length && format[p] == '^') {
        conv->negated = true;
        ++p;
    }
    int32 start = p;
    if (p < length && format[p] == ']') ++p;
    while (p < length && format[p] != ']') {
        if (format[p] == '\\') FmtBackslash(format, length, &p);
        else ++p;
    }
    if (p >= length) {
        conv->end = length;
        return;
    }
    conv->letter = '[';
    conv->setStart = start;
    conv->setLength = p - start;
    conv->end = p + 1;
}

void FmtBuildScanSet(const uint8 *format, const FmtConversion &conv, FmtScanSet *set) {
    *set = FmtScanSet();
    int32 end = conv.setStart + conv.setLength;
    int32 p = conv.setStart;
    while (p < end) {
        uint8 first = format[p] == '\\' ? FmtBackslash(format, end, &p) : format[p++];
        // A '-' between two members joins them into a range; a '-' first,
        // last or before the ']' is a member itself.
        if (p + 1 < end && format[p] == '-') {
            int32 q = p + 1;
            uint8 last = format[q] == '\\' ? FmtBackslash(format, end, &q) : format[q++];
            for (int32 c = first; c <= last; ++c) set->Add(uint8(c));
            p = q;
            continue;
        }
        set->Add(first);
    }
    if (conv.negated) {
        for (uint32 &word : set->bits) word = ~word;
    }
}

int32 FmtPlaceNumber(const FmtConversion &conv, const char *text, int32 n, uint8 *out) {
    bool plus = conv.plus && (n == 0 || text[0] != '-');
    int32 pad = conv.width - n - (plus ? 1 : 0);
    if (pad < 0) pad = 0;
    uint8 *p = out;
    if (conv.left) {
        if (plus) *p++ = '+';
        memcpy(p, text, size_t(n));
        p += n;
        memset(p, ' ', size_t(pad));
        p += pad;
    } else if (conv.zero) {
        if (n > 0 && text[0] == '-') {
            *p++ = '-';
            ++text;
            --n;
        } else if (plus) {
            *p++ = '+';
        }
        memset(p, '0', size_t(pad));
        p += pad;
        memcpy(p, text, size_t(n));
        p += n;
    } else {
        memset(p, ' ', size_t(pad));
        p += pad;
        if (plus) *p++ = '+';
        memcpy(p, text, size_t(n));
        p += n;
    }
    return int32(p - out);
}

int32 FmtReadDecimal32(const uint8 *text, int32 n, bool signedDest, void *dest) {
    const uint8 *p = text, *end = text + n;
    while (p < end && (*p == ' ' || *p == '\t')) p++;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const uint8 *first = p;
    // Nine digits fit 32 bits; past 32 bits the value is past every limit
    // and stops growing, while further digits are still read.
    const uint8 *unchecked = end - p > 9 ? p + 9 : end;
    uint32 low = 0;
    for (uint32 d; p < unchecked && (d = uint32(*p - '0')) < 10; p++) low = low * 10 + d;
    if (p == first) return 0;
    uint64 m = low;
    if (p == unchecked)
        for (uint32 d; p < end && (d = uint32(*p - '0')) < 10; p++)
            if (m <= 0xFFFFFFFFu) m = m * 10 + d;
    uint32 v;
    if (signedDest) {
        constexpr uint64 kMax = 0x7FFFFFFF;
        v = negative ? (m > kMax ? 0x80000000u : 0u - uint32(m)) : (m > kMax ? uint32(kMax) : uint32(m));
    } else {
        v = negative ? 0 : m > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32(m);
    }
    memcpy(dest, &v, sizeof v);
    return int32(p - text);
}

namespace {
std::atomic<bool> gFastPaths{true};
}  // namespace

bool FmtFastPaths() { return gFastPaths.load(std::memory_order_relaxed); }
void SetFmtFastPaths(bool on) { gFastPaths.store(on, std::memory_order_relaxed); }
