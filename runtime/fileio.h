// Reading and writing files of file refnums: the checks the readers of typed
// data make before they allocate. Used by the run-time file routines and,
// through the type layer's hooks, by the reader of flattened data.
#pragma once

#include "platform/manager.h"
#include "platform/qbfile.h"

extern "C" {
// Checks that at least n bytes remain after the file's position.
// Returns: mgNoErr when they do; mgErrEOF when they do not (the position is
// then moved to the end of the file); the error of reading the position or
// the size.
MgErr CheckEnoughBytesLeft(File file, int32 n);
}
