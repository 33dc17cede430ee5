// The number-to-text routines that render one number in a fixed radix or
// notation with a minimum width, and the spreadsheet-string pair that turns
// an array of numbers or strings into delimited lines of text and back.
// Compiled code calls them through the run-time routine table.
#pragma once

#include "platform/manager.h"
#include "platform/qberrors.h"
#include "runtime/rtrecords.h"

extern "C" {

// Each routine writes its text into the string handle whose 4-byte slot is
// at out (any alignment), creating the handle when the slot is null.
// Returns: mgNoErr; mgErrMemFull when the handle cannot be had (the slot is
// then as it was).

// Upper-case hexadecimal (octal) digits of the value, of its low 8 bits for
// size 1 and its low 16 bits for size 2, padded with '0' on the left to width.
MgErr RTMakeHexStr(int16 width, uint32 value, void *out, int16 size);
MgErr RTMakeOctStr(int16 width, uint32 value, void *out, int16 size);
// Signed (unsigned) decimal, padded with spaces on the left to width.
MgErr RTMakeDecStr(int16 width, int32 value, void *out);
MgErr RTMakeUDecStr(int16 width, uint32 value, void *out);
// The number of numeric type numericType at value in scientific, fixed or
// engineering notation with precision fraction digits (a negative precision
// gives none; at most 62, 63 and 62), padded with spaces on the left to
// width. The decimal point is gDecimalPt when useSystemDecimalPoint is
// non-zero, else '.'.
MgErr RTMakeExpStr(int16 width, int16 precision, uint8 useSystemDecimalPoint, void *out,
                   int32 numericType, const void *value);
MgErr RTMakeFraStr(int16 width, int16 precision, uint8 useSystemDecimalPoint, void *out,
                   int32 numericType, const void *value);
MgErr RTMakeEngStr(int16 width, int16 precision, uint8 useSystemDecimalPoint, void *out,
                   int32 numericType, const void *value);

// Writes the spreadsheet text of the array the view shows (arrayType its
// array descriptor, elements strings or numbers) into the string handle
// whose slot is at out: each element formatted by the element format (null
// or empty: "%s" for strings, "%g" for numbers), the delimiter (null or
// empty: a tab) between the elements of a row and the end-of-line character
// after each row; an array of three or more dimensions writes each page
// behind a header line of its indices ("[1, 0, 0]") and ends it with a
// blank line. An empty array gives the empty string.
// Returns: mgNoErr; mgErrArg when arrayType is no array; mgErrMemFull when
// the view's element count does not fit an int32, the text cannot be had or
// would be longer than any string (the string is then empty).
MgErr ArrayToTable(ArrayView *view, const uint8 *arrayType, int32 formatLength,
                   const uint8 *format, void *out, int32 delimiterLength, const uint8 *delimiter);

// Reads the spreadsheet text (length bytes) into the array handle whose slot
// is at out, of array type arrayType: rows end at a carriage return, a line
// feed or both, cells end at the delimiter (null or empty: a tab) and are
// scanned by the element format (null or empty: "%s" for strings, "%g" for
// numbers); a cell that does not scan gives 0 or the empty string. The
// array takes the shape of the text: columns of the widest row, pages of
// three or more dimensions after their header lines (a header that does not
// account for the pages read gives way to the counted shape). A
// one-dimensional array takes the cells of the first line; when its
// delimiter begins with a line end, the whole text is that line (a line end
// that closes the text excepted) and its line ends separate cells too.
// Returns: mgNoErr; mgErrArg when arrayType is no array; mgErrMemFull when
// the array, a copy of an input it holds or a string cell cannot be had (the
// cells from there on are left empty).
MgErr TableToArray(int32 length, const uint8 *text, int32 formatLength, const uint8 *format,
                   const uint8 *arrayType, void *out, int32 delimiterLength,
                   const uint8 *delimiter);
}
