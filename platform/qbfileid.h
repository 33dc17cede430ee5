// The identity of a file or folder on its file system (device and inode),
// for walks that must not enter the same folder twice through links.
#pragma once

#include "platform/qbpath.h"

extern "C" {
// The device and inode of what path names, links followed.
// Returns: mgNoErr with both set; mgErrArg for a bad path; else the
// translated error (both then 0).
MgErr FFileIdentity(FPath path, uint64 *device, uint64 *inode);
}
