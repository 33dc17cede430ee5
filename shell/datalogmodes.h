// The shell's side of the datalog modes the engine drives: the log path of a
// VI that logs at completion checked before a run, with the alert that
// names the VI and its log file. Registered as the engine's prepareLogPath
// (exec/shellhooks.h). User-interface thread only.
#pragma once

#include "platform/manager.h"

// The alerts of logging front-panel data.
constexpr int32 kDatalogLoggingStringsID = 701;
// The alerts of retrieving logged data.
constexpr int32 kDatalogRetrieveStringsID = 700;

extern "C" {
// Makes sure the VI has a usable log path (the datalog's CheckDatalogPath,
// asking the user when interactive is set). Returns 0 when it has one;
// else 1, after an alert (interactive only) naming the VI and its log file
// or saying it has none.
int32 ShellPrepareLogPath(UHandle vi, int32 interactive);
// Enters interactive retrieval of the VI's log file: opens it, marks the
// VI in retrieve mode (execution flag 0x800, panel kind 8), makes the
// record-number display and one zeroed delete mark per record, marks the
// callers not reservable and shows the current record. Refused with an
// alert when the log file cannot be opened or holds no records; nothing
// when the VI has no panel or is already in retrieve mode.
void SetVIRetrieve(UHandle vi);
// Leaves retrieval: asks before deleting the records marked for deletion,
// then undoes what SetVIRetrieve did (display removed, log file closed,
// marks freed, panel kind, style and menu restored) and lets the VI's
// callers reserve it again. Nothing outside retrieve mode.
void ClearVIRetrieve(UHandle vi);
// Takes the log path the user chose: an unusable one prints a debug line and
// the old path stays. In retrieve mode the log file is reopened at the same
// record and the delete marks renewed (an empty file alerts and leaves
// retrieval; one that cannot be opened alerts and the old path is put back
// and reopened). Outside retrieve mode the record count is refreshed.
void BindLogFile(UHandle vi);
// Shows record n, pinned to 0 .. count - 1, and redraws the state panel.
void RefreshRetrievePanel(UHandle vi, int32 n);
// Registers ShellPrepareLogPath and ClearVIRetrieve with the engine.
void ShellInstallDatalogModes(void);
}
