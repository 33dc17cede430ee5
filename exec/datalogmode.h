// The datalog modes the engine drives: logging and printing a VI's panel at
// the completion of each run, the log paths checked before a run, the log
// file forgotten, and the records marked for deletion during retrieval. The
// datalog itself (files, records, alerts) is the shell's, reached through
// exec/shellhooks.h. User-interface thread only.
#pragma once

#include "platform/manager.h"

extern "C" {
// Toggles logging (execution flag 0x20) or printing (0x8000) at completion,
// and the matching completion flag of the VI's own data space (1 log, 2
// print). Logging also evaluates the panel's cluster range conditions again.
// A VI that is not internal (no kVIFlagLoaded) reports the change with
// VIDocMod.
void ToggleVILogging(UHandle vi);
void ToggleVIPrinting(UHandle vi);
// Before a run: every VI of the hierarchy that logs at completion and is not
// reserved must have a usable log path (the shell's prepareLogPath, which
// alerts when interactive is set). Returns 0 when all have one, else 1.
int32 PrepareAllLogPathsForRun(UHandle vi, int32 interactive);
// Forgets the VI's log file: its log path becomes the not-a-path value, the
// change is reported with VIDocMod and the record count refreshed. Nothing
// for a VI without a datalog record.
void UnbindLogFile(UHandle vi);
// 1 when any record of the VI's log file is marked for deletion (the marks
// exist during retrieval); 0 otherwise.
int32 AnyRunsToDelete(UHandle vi);
}
