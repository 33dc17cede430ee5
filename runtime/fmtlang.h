// The pieces of the format-string language that the format check, the
// formatting engine and the scanning engine read alike: backslash codes,
// decimal-point overrides, conversions (flags, width, precision, unit, size
// modifier, letter) and scan sets. Internal to the run-time library.
#pragma once

#include "platform/manager.h"
#include "types/datamgr.h"

// Widths and precisions are read saturated at the largest string there can
// be, so a format's digits never overflow the sums made from them, and a
// width past what a string can hold is still seen as one.
constexpr int32 kFmtMaxField = kArrayByteLimit;

// One conversion as written after its '%'.
struct FmtConversion {
    bool left = false;    // '-'
    bool plus = false;    // '+'
    bool zero = false;    // '0'
    bool eng = false;     // '^'
    int32 width = 0;      // 0 when none
    int32 precision = -1; // -1 when none; "." alone gives 0
    bool hasUnit = false;
    int32 unitStart = 0;  // the unit text between the braces: format offset and length
    int32 unitLength = 0;
    uint8 size = 0;       // the size modifier skipped: 'l', 'L', 'h' or 0
    // The conversion character as written ('[' for a scan set), or 0 when the
    // format ends before it (or inside the unit or the scan set).
    uint8 letter = 0;
    bool negated = false; // scan set: '^' after the '['
    int32 setStart = 0;   // scan set members: format offset and length (up to the ']')
    int32 setLength = 0;
    int32 end = 0;        // format offset just after the conversion
};

// The 256 bytes a scan set admits.
struct FmtScanSet {
    uint32 bits[8] = {};
    bool Has(uint8 c) const { return (bits[c >> 5] >> (c & 31)) & 1u; }
    void Add(uint8 c) { bits[c >> 5] |= 1u << (c & 31); }
};

// Decodes the backslash code at format[*pos] (a backslash, *pos < length)
// and advances *pos past it; returns the byte it stands for.
uint8 FmtBackslash(const uint8 *format, int32 length, int32 *pos);

// At format[*pos], just behind a '%': when a decimal-point override follows
// (";" alone, or a punctuation character or a backslash code for one, then
// ';'), stores the chosen point in *decPt (gDecimalPt for ";" alone),
// advances *pos past the ';' and returns true; else returns false.
bool FmtDecPointOverride(const uint8 *format, int32 length, int32 *pos, char *decPt);

// Reads the conversion that starts at format[pos], just behind its '%':
// flags, width, precision, unit, one size modifier ('l', 'L' or 'h'), then
// the letter or scan set. Never reads past length. conv->letter is 0 when
// the format ends first (conv->end is then length).
void FmtParseConversion(const uint8 *format, int32 length, int32 pos, FmtConversion *conv);

// The bytes the scan set of conv admits (its '^' applied).
void FmtBuildScanSet(const uint8 *format, const FmtConversion &conv, FmtScanSet *set);

// What a format's blank skips in the scanned input.
inline bool FmtIsWhite(uint8 c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n'; }

// Lays the n bytes of a number's text (a '-' first when negative) in the
// field of conv at out: the sign, zeros or spaces as the flags ask. out has
// room for n bytes, the width and a sign.
// Returns: the bytes laid.
int32 FmtPlaceNumber(const FmtConversion &conv, const char *text, int32 n, uint8 *out);

// Reads a signed decimal integer at p (n bytes: blanks, a sign, digits) into
// an int32 (signedDest) or uint32 at dest, saturated at the type's limits,
// a negative number giving 0 for a uint32: what the integer conversion "%d"
// reads for these types.
// Returns: the bytes read; 0 when no digit follows (dest untouched).
int32 FmtReadDecimal32(const uint8 *p, int32 n, bool signedDest, void *dest);

// Whether the format and scan nodes take their shortcuts for formats of
// one integer conversion and integers read by "%d" (on unless a test turns
// them off to compare them with the general path).
bool FmtFastPaths();
void SetFmtFastPaths(bool on);

// The lower-case form of an ASCII letter.
inline uint8 FmtLower(uint8 c) { return (c >= 'A' && c <= 'Z') ? uint8(c + ('a' - 'A')) : c; }
