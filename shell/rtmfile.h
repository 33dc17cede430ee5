// Run-time menu files: the check of a file's signature and version that both
// recognising such a file (when files are added to VI libraries) and reading
// a menu description start with.
#pragma once

#include "platform/manager.h"
#include "platform/qbfile.h"
#include "platform/qbpath.h"

// Errors of run-time menu files.
constexpr MgErr kRTMErrUnknownVersion = 1033;  // a version this system does not read
constexpr MgErr kRTMErrBadSignature = 1034;    // the file does not begin with the signature

// The file's signature, a Pascal string of 13 characters, and the offset of
// the flattened description behind it and the version word.
constexpr int32 kRTMSignatureLength = 13;
constexpr int32 kRTMDataOffset = 1 + kRTMSignatureLength + 4;

extern "C" {
// Opens the file at path read-only without a lock, checks the signature
// "Run-Time Menu" (exactly, case included) and reads the version word (any
// value). Each out argument but file may be null.
// Returns: mgNoErr, *file open at the first byte of the description,
// *version and *dataLength (the file's size less kRTMDataOffset);
// kRTMErrBadSignature when the signature differs; mgErrEOF for a file cut
// short; the file manager's errors.
// Side effects: on failure the file is closed and *file is null.
MgErr OpenRTMFile(FPath path, File *file, uint32 *version, int32 *dataLength);
// Whether the file at path is a run-time menu file: OpenRTMFile succeeds
// (the file is closed again).
bool IsRTMFile(FPath path);
}
