// The unit manager's conversions of values to and from base units, and the
// text forms of a unit descriptor's terms. Used by the format and scan
// engines, the data manager and the panels' unit labels.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/numeric.h"
#include "runtime/units.h"
#include "runtime/units_internal.h"

namespace {

constexpr const char kGram[] = "g";

// Kilograms with a prefix are written as grams: the index of the prefix that
// names the same mass in grams, three powers of ten above the kilogram's
// (0: plain grams), or -1 when the table has none and the term stays on the
// kilogram.
int32 GramPrefix(int32 prefix) {
    const int32 power = gUnitPrefixes[prefix].power + 3;
    for (int32 i = 0; i < kUnitPrefixCount; i++)
        if (gUnitPrefixes[i].power == power) return i;
    return -1;
}

// Writes one term into out (room for 32 bytes); returns its length.
int32 FormatTerm(int32 base, int32 exponent, char *out) {
    int32 n = 0;
    if (base >= -1022 && base <= -1) {
        n = snprintf(out, 32, "$%d", int(-base));
    } else {
        const int32 index = base & 0x3FF;
        const int32 prefix = (base >> 10) & 0x1F;
        if (prefix > kUnitMaxPrefix || index >= kUnitBaseCount) {
            n = snprintf(out, 32, "??");
        } else if (const int32 gram = index == kUnitKilogram && prefix != 0 ? GramPrefix(prefix) : -1; gram >= 0) {
            n = snprintf(out, 32, "%s%s", gUnitPrefixes[gram].text, kGram);
        } else {
            n = snprintf(out, 32, "%s%s", gUnitPrefixes[prefix].text, gUnitTable[index].abbreviation);
        }
    }
    if (exponent != 1) n += snprintf(out + n, size_t(32 - n), "^%d", int(exponent));
    return n;
}

// Copies n bytes of text to buf + at when buf is not null.
void Put(char *buf, int32 at, const char *text, int32 n) {
    if (buf) memcpy(buf + at, text, size_t(n));
}

}  // namespace

extern "C" int32 TDToUnitString(const uint8 *content, char *buf) {
    const int32 count = TDReadI16(content, 0);
    int32 length = 0;
    for (int32 i = 0; i < count; i++) {
        char term[32];
        int32 n = FormatTerm(TDReadI16(content, 2 + 4 * i), TDReadI16(content, 4 + 4 * i), term);
        if (i) Put(buf, length++, " ", 1);
        Put(buf, length, term, n);
        length += n;
    }
    if (buf) buf[length] = '\0';
    return length;
}

extern "C" int32 TDToBetterUnitString(const uint8 *content, char *buf) {
    for (int32 row = kUnitBaseCount; row < gUnitTableRows; row++) {
        const UnitRec *rec = UnitRowRecord(row);
        if (!rec || rec->offset != 0 || rec->factor != 1 || !UnitContentEquals(rec, content)) continue;
        const char *abbreviation = gUnitTable[row].abbreviation;
        const int32 n = int32(strlen(abbreviation));
        Put(buf, 0, abbreviation, n + 1);
        return n;
    }
    return TDToUnitString(content, buf);
}

extern "C" void UnitConv2(const void *src, int32 toBase, void *dst, int32 code, float64 offset, float64 factor) {
    auto convert = [&](float64 x) { return toBase ? (x + offset) * factor : x / factor - offset; };
    code &= ~0x10;
    // Only the types ConvertNum takes to and from float64 have a value to
    // convert: none, the 64-bit integers and codes beyond the complex ones
    // leave the destination as it is.
    const bool convertible = code >= numInt8 && code <= numComplexExt && code != numInt64 && code != numUInt64;
    if (!convertible) return;
    if (code == numFloat64) {
        float64 x = 0;
        memcpy(&x, src, sizeof x);
        x = convert(x);
        memcpy(dst, &x, sizeof x);
    } else if (NumClass(code) == numClassComplex) {
        cmplx128 z{};
        ConvertNum(code, src, numComplex128, &z);
        z.re = convert(z.re);
        z.im = convert(z.im);
        ConvertNum(numComplex128, &z, code, dst);
    } else {
        float64 x = 0;
        ConvertNum(code, src, numFloat64, &x);
        x = convert(x);
        ConvertNum(numFloat64, &x, code, dst);
    }
}
