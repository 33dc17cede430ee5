// The format node, the single-value format step and the format check that
// compiled code calls through the run-time routine table (and external code
// by name). The format errors are those of runtime/fmtengine.h.
#pragma once

#include "runtime/rtrecords.h"

extern "C" {

// Checks the format against the types of the count values of args (the
// first argument is not read). args->errIndex is cleared, then set to the
// number of the conversion at fault for kFmtErrType and kFmtErrConversion.
// With keepGoing 0 the check stops at the first unknown conversion; else it
// goes on past unknown conversions (a type mismatch always stops it).
// Returns: 0; kFmtErrType, kFmtErrConversion, kFmtErrTooFewConvs or
// kFmtErrTooManyConvs (an empty or null format suits count 0 only).
int32 CheckFormatString(void *ignored, LStrHandle format, int32 count, FormatArgList *args, int32 keepGoing);

// Sets result (a DS string handle, resized to exactly the text) to the
// initial string (null or empty allowed) followed by the values of args
// formatted by the format; a null or empty format is replaced by the default
// format of the values. A non-empty format is checked first. The first
// argument is not read.
// Returns: 0; a check error negated (-81 .. -84), result then empty (also
// -81 with args->errIndex naming the value, when a value of an empty
// format's list has no default format); mgErrMemFull when memory ran out,
// result then empty; mgErrArg for a null result.
int32 DoPrintfNode(void *ignored, LStrHandle format, LStrHandle initial, LStrHandle result, int32 count,
                   FormatArgList *args);

// Sets out (a DS string handle, resized to exactly the text) to the
// prefixLength bytes at prefix (which may lie in out itself) followed by the
// one value of type td at value formatted by the format (unchecked). A null
// format or a zero length selects "%s" for strings and "%g" for every other
// type.
// A negative prefix length counts as 0.
// Returns: 0; mgErrMemFull when memory ran out (out then empty); mgErrArg
// for a null out.
MgErr FormatConcat(int32 prefixLength, const uint8 *prefix, const uint8 *td, void *value, int32 formatLength,
                   const uint8 *format, LStrHandle out);
}
