// MD5 message digest of a long string, an exported routine for external code
// and VIs.
#pragma once

#include "platform/manager.h"

extern "C" {
// Digests the bytes of input and stores the 16-byte digest as the string of
// output, an AZ handle resized to 20 bytes. Returns the resize error (output
// unchanged) or 0.
MgErr GetMD5Digest(LStrHandle input, LStrHandle output);
}
