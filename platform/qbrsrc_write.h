// What the resource manager's writing side shares between its source files
// (qbrsrc_write.cpp, qbrsrc_write_file.cpp) and its tests: the id counter and
// the seam that fails or stops a file update at a chosen step.
#pragma once

#include "platform/qbfile.h"
#include "platform/qbrsrc.h"


// The counter of RUniqueID, shared by all files and types. The caller holds
// the resource mutex (tests set it to reach the cases they check).
int32 RsrcGetUniqueIDCounter(void);
void RsrcSetUniqueIDCounter(int32 value);

// Test seam of the file writer: when set, the hook is called before every
// write into a new file image and once more before that image is put in
// place, with the number of the step (from 0). A non-zero result fails the
// update at that step as a failed write would. Null removes it.
typedef MgErr (*RsrcUpdateStepHook)(int32 step);
void RsrcSetUpdateStepHook(RsrcUpdateStepHook hook);
