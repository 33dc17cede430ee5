// Number and text conversion: formatting every numeric type in the integer,
// fixed, scientific, engineering and complex notations (time notations are
// handed to the time manager), and parsing number text back, with a
// decimal-point character per call. Used by the formatter, the time manager,
// preferences and the panels' numeric displays.
#pragma once

#include "platform/extended.h"
#include "platform/manager.h"

// Numeric format codes shared by formatting and parsing.
enum NumFormatCode : int32 {
    numFmtFixedMin = -63,  // -63 .. 0: fixed, -code digits after the point
    numFmtFixedMax = 0,
    numFmtSciMin = 1,      // 1 .. 63: scientific, code significant digits
    numFmtSciMax = 63,
    numFmtDecimal = 64,    // signed decimal (unsigned types print unsigned)
    numFmtUDecimal = 65,
    numFmtHex = 66,        // upper-case digits
    numFmtOctal = 67,
    numFmtBinary = 68,
    numFmtEngMin = 100,    // 100 .. 162: engineering, code - 100 digits
    numFmtEngMax = 162,
    numFmtRelTimeMin = 200,  // 200 .. 299: relative time
    numFmtRelTimeMax = 299,
    numFmtTimeStampMin = 512,  // 512 .. 1536: time stamp, flags code - 512
    numFmtTimeStampMax = 1536,
};

extern "C" {

// ---- Formatting ----

// Formats the number of numeric type `type` at num (any alignment) in
// notation `format` into buf (bufSize bytes, NUL-terminated) with decPt as
// the decimal point; returns the text length. A null num gives "0", or
// "0 + 0i" for a complex type outside the integer notations.
// Integers of every width, 64-bit included, print in full in the integer
// notations; 64-bit integers print exactly in the float notations too.
// Non-finite floats print "NaN", "Inf" or "-Inf". A text that does not fit,
// an unknown format code or an unknown type is a broken invariant: the
// buffer then holds an empty or cut text.
int32 NumToTextExt(const void *num, int32 type, int32 format, CStr buf, int32 bufSize,
                   char decPt);
// NumToTextExt with the system decimal point gDecimalPt.
int32 NumToText(const void *num, int32 type, int32 format, CStr buf, int32 bufSize);
// Engineering notation with `digits` (0 .. 62) digits after the point: the
// exponent a multiple of 3 and 1 to 3 integer digits (12346, 2 digits:
// 12.35E+3); a null num formats 0. Returns the text length; digits out of
// range or a bad type is a broken invariant, giving the empty text.
int32 NumToEngStr(const void *num, int32 type, int32 digits, CStr buf, int32 bufSize,
                  char decPt);

// 32-bit integer texts without padding; each returns the length and
// NUL-terminates. Buffers: NumToDecStr, NumToUDecStr and NumToOctStr at
// least 13 bytes, NumToHexStr 9, NumToBinStr 33.
int32 NumToDecStr(int32 n, CStr buf);
int32 NumToUDecStr(uint32 n, CStr buf);
int32 NumToHexStr(uint32 n, CStr buf);
int32 NumToOctStr(uint32 n, CStr buf);
int32 NumToBinStr(uint32 n, CStr buf);

// The number at num as int32 (NumToLong) or uint32 (NumToULong): 8- and
// 16-bit integers extended by their signedness, 64-bit integers by their low
// word, floats rounded to nearest and saturated as ConvertNum does. 0 for a
// null pointer.
int32 NumToLong(int32 type, const void *num);
uint32 NumToULong(int32 type, const void *num);

// ---- Parsing ----
// Blanks are spaces and tabs. Texts are counted: nothing at or beyond
// text + len is read.

// Parses text as a number of numeric type `type` in notation `format` and
// stores it at dest (any alignment). True when a number was found and only
// blanks follow it. A missing number leaves an integer destination
// unchanged, stores 0 into a float one and NaN into both parts of a complex
// one. baseType/basePtr give the base time of the time-stamp codes (basePtr
// null: none).
bool TextToNumExt(const uint8 *text, int32 len, int32 type, void *dest, int32 format,
                  int32 baseType, const void *basePtr, char decPt);
// TextToNumExt with gDecimalPt.
bool TextToNum(const uint8 *text, int32 len, int32 type, void *dest, int32 format,
               int32 baseType, const void *basePtr);

// Returns the address just behind the number that starts text (after
// blanks), or text itself when none starts there. Accepted: an optional sign
// and blanks; then "inf", "nan" (unsigned only, case ignored), or digits
// with at most one decimal point (at least one digit), optionally followed
// by an exponent: 'e' or 'E', blanks, a sign, blanks and at least one digit.
const uint8 *ScanNumExt(const uint8 *text, int32 len, char decPt);
const uint8 *ScanNum(const uint8 *text, int32 len);

// The value of len bytes of number text as ScanNumExt accepts it (blanks
// before the first digit ignored), read with decPt as the decimal point and
// rounded to nearest. Text that is not a number, or a buffer that cannot be
// allocated, gives 0.
floatExt TextToExtended(const uint8 *text, int32 len, char decPt);

// Cursor parsers for 32-bit results: skip blanks at *cursor, read digits of
// their base and advance *cursor just behind them; with no digit the cursor
// stays and 0 is returned. `type` is the destination's numeric type. Digits
// that overflow 32 bits are consumed but saturate the value: decimal text at
// the int32 limits for signed and float destinations, else at 4294967295
// (UDecStrToNum into a float destination too), a negative number giving 0
// for unsigned destinations; hexadecimal, octal and binary text, read as the
// bit pattern of the destination's width, at 2147483647 for signed
// destinations, else 4294967295, and a '-' negates the pattern. 8- and
// 16-bit types are then limited by CheckForSmallerInts. DecStrToNum,
// HexStrToNum, OctStrToNum and BinStrToNum accept a leading '-' or '+',
// UDecStrToNum no sign.
int32 DecStrToNum(const uint8 **cursor, int32 len, int32 type);
int32 UDecStrToNum(const uint8 **cursor, int32 len, int32 type);
int32 HexStrToNum(const uint8 **cursor, int32 len, int32 type);
int32 OctStrToNum(const uint8 **cursor, int32 len, int32 type);
int32 BinStrToNum(const uint8 **cursor, int32 len, int32 type);

// Reads an integer in radix notation `format` (64..68; anything else is
// decimal) into dest as numeric type `type`. 64-bit destinations are read
// in full 64 bits. True when at least one digit was read and only blanks
// follow; without a digit nothing is stored.
bool IntStrToNum(const uint8 *text, int32 len, int32 type, void *dest, int32 format);

// Finds a number at *cursor with the scanner, stores its value at dest as
// `type` (0 when there is none) and advances *cursor behind it. True when a
// number was found. RTSciStrToNum uses gDecimalPt when useSystemPt is
// non-zero, else '.'.
bool SciStrToNum(const uint8 **cursor, int32 len, int32 type, void *dest, char decPt);
bool RTSciStrToNum(const uint8 **cursor, int32 len, int32 useSystemPt, int32 type,
                   void *dest);

// Limits a 32-bit parse result to an 8- or 16-bit type. Decimal values
// (bitPattern 0) are clamped to a signed type's range, and to an unsigned
// type's range when clampNegative is set (else only values above it, as
// unsigned, give its maximum). Bit patterns keep 0..255 (0..65535) as the
// type's bits and give the signed maximum (int8 127, int16 32767) otherwise;
// unsigned types as decimal without clampNegative. Other types unchanged.
int32 CheckForSmallerInts(int32 value, int32 type, int32 bitPattern, int32 clampNegative);
}
