// The shell's side of the datalog modes the engine drives: the log path of a
// VI that logs at completion checked before a run, with the alert that
// names the VI and its log file. Registered as the engine's prepareLogPath
// (exec/shellhooks.h). User-interface thread only.
#pragma once

#include "platform/manager.h"

// The alerts of logging front-panel data.
constexpr int32 kDatalogLoggingStringsID = 701;

extern "C" {
// Makes sure the VI has a usable log path (the datalog's CheckDatalogPath,
// asking the user when interactive is set). Returns 0 when it has one;
// else 1, after an alert (interactive only) naming the VI and its log file
// or saying it has none.
int32 ShellPrepareLogPath(UHandle vi, int32 interactive);
// Registers ShellPrepareLogPath with the engine.
void ShellInstallDatalogModes(void);
}
