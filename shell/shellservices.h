// What the platform managers use of the application shell before it exists:
// the program's version text and the temporary folder.
#pragma once

#include "manager.h"

extern "C" {
// The program's version as a Pascal string; assertion messages print it.
extern uint8 gAppVersString[256];

// The temporary folder as a C string in buf (bufSize bytes with the
// terminator): $TMPDIR when set and not empty, else "/tmp". Returns
// mgErrArg (buf empty) when it does not fit. Stands in for FTmpDir until
// paths exist.
MgErr FTmpDirText(char *buf, int32 bufSize);
}
