// What the resource manager's writing side shares between its source files
// (qbrsrc_write.cpp, qbrsrc_write_file.cpp, qbrsrc_write_os.cpp) and its tests: the
// failure value of RUniqueID, the id counter, the seam that fails or stops a
// file update at a chosen step, and the file-system steps of replacing a
// resource file with its new image.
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

// ---- Replacing a file (qbrsrc_write_os.cpp) ----

// A new image of an open file, written beside it under an unpredictable name
// until it is renamed over the old one.
struct RsrcReplacement {
    File file = nullptr;            // the new file, open for reading and writing
    char target[kFMaxPathText];     // the name of the file it replaces
    char temp[kFMaxPathText];       // its own name until it is put in place
};

// Finds the name under which old is open (it must still name that very
// file), creates an empty new file exclusively in the same folder with the
// old file's permission bits (and, where allowed, its owner and group), and
// opens it. Returns 0; 7 when old no longer has a name that leads to it; else
// the translated system error. Nothing is left behind on failure.
MgErr RsrcBeginReplace(File old, RsrcReplacement *r);
// Makes the new file durable and renames it over the old one. Returns 0 or
// the translated error of the step that failed; the old file is then intact
// and the replacement still has to be abandoned.
MgErr RsrcCommitReplace(RsrcReplacement *r);
// Closes and deletes a replacement that is not going to be committed.
void RsrcAbandonReplace(RsrcReplacement *r);
