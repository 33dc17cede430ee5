// MD5 message digest of a long string, an exported routine for external code
// and VIs.
#pragma once

#include "platform/manager.h"

extern "C" {
// Digests the bytes of the long string input (a null input digests as the
// empty string) and stores the 16-byte digest as the string of output, an AZ
// handle resized to 20 bytes. input and output may be one handle.
// Returns: mgNoErr; mgErrMemFull when output cannot be resized, mgErrZone
// (after a report) when it is no AZ handle; output is then unchanged.
MgErr GetMD5Digest(LStrHandle input, LStrHandle output);
}
