// The program's report of the steps of its start-up and shut-down, part of
// its trace: printed only when the user asks for debugging output.
#pragma once

#include "platform/qbstartup.h"

// A PlatformStepReport (arg is not used). A step done is printed as
// "NAME: done" on standard output only with the preference "debugging" on;
// a step that failed is printed whatever the preference says, as
// "NAME: failed" and "  error N". The steps done before the preference is
// read (those up to InitDBG) are held until it is, then printed with the
// rest when it is on.
void PrintStep(const char *routine, MgErr err, void *arg);
