// The formatting and scanning engines over the format-string language, shared
// by the format and scan nodes, the single-value format and scan routines and
// the spreadsheet conversions. Internal to the run-time library.
#pragma once

#include "runtime/rtrecords.h"
#include "types/datamgr.h"

// The longest text the engines write: a string handle, length word included,
// stays within the array byte limit.
constexpr int32 kFmtMaxText = kArrayByteLimit - int32(sizeof(int32));

// The format errors; the nodes return them negated.
constexpr int32 kFmtErrType = 81;          // a conversion does not suit its value's type
constexpr int32 kFmtErrConversion = 82;    // unknown conversion character
constexpr int32 kFmtErrTooFewConvs = 83;   // fewer conversions than values
constexpr int32 kFmtErrTooManyConvs = 84;  // more conversions than values
constexpr int32 kFmtErrNoMatch = 85;       // the scan did not match

// The values of one engine run: a list of count values (count > 0), or in
// single-value mode (count 0) one value given by its descriptor and data, of
// which only the format's first conversion makes use. memFull (when not
// null) is set to true by the scanning engine when a value could not be
// stored, or set to its default, for want of memory.
struct FmtValues {
    FormatArgList *args = nullptr;
    int32 count = 0;
    const uint8 *td = nullptr;
    void *value = nullptr;
    bool *memFull = nullptr;
};

// Where the formatting engine writes: the text goes into the DS string
// handle *h from text byte `used` on (the handle's length word is not kept
// up to date while it writes); the handle grows when the text outgrows the
// room it has.
struct FormatOut {
    LStrHandle *h;
    int32 used;
};

// An upper bound of the number of bytes FormatText writes for the same
// format and values (the caller sizes its output by it), summed in 64 bits.
// Returns: the bound; -1 when it passes kFmtMaxText (a field or a total too
// long for any string), found before anything is allocated.
int32 FormatMeasure(const uint8 *format, int32 length, const FmtValues &values);

// Writes the text of the format with the values formatted into out, starting
// with the program's decimal point.
// Returns: mgNoErr; mgErrMemFull when the handle cannot grow (past
// kFmtMaxText it never does) or a path's text cannot be had (out->used then tells how far it got).
MgErr FormatText(const uint8 *format, int32 length, const FmtValues &values, FormatOut *out);

// The default format of a list of values ("%d " for integers, "%f " for
// floating-point and complex numbers, "%s " for enumerations, Booleans,
// strings and paths, the last blank dropped, at most 255 bytes) into format.
// Returns: its length; -1 for a value type that has no default format
// (args->errIndex then holds that value's 1-based number).
int32 MakeDefaultFormat(FormatArgList *args, int32 count, uint8 format[256]);

// Scans the input with the format into the values, starting with the
// program's decimal point. defaults: in list mode null or one pointer per
// value (null: no default); in single-value mode null or the address of the
// one default pointer. In list mode a failed scan sets args->errIndex; a
// value that memory ran out for sets *values.memFull.
// Returns: the number of input bytes left unscanned.
int32 ScanText(const uint8 *format, int32 length, const uint8 *input, int32 inputLength,
               const FmtValues &values, void *const *defaults);
