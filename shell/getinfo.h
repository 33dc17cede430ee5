// The VI Information dialog of a VI window (Show VI Info): the VI's name,
// path, description and memory use, shown and closed without changing the
// VI; beside it the VI's lock state and the question before the lock state
// of a read-only VI file changes. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "shell/dialog.h"

// The dialog's resource and its items.
constexpr int32 kGetInfoDialogID = 3700;
enum : int32 {
    kInfoOK = 1,
    kInfoCancel = 2,
    kInfoExplain = 3,
    kInfoDescription = 4,
    kInfoUnlocked = 5,
    kInfoLocked = 6,
    kInfoPassword = 7,
    kInfoChangePassword = 8,
    kInfoPath = 9,
    kInfoResources = 10,
    kInfoFileData = 11,
    kInfoFileTotal = 12,
    kInfoPanel = 13,
    kInfoDiagram = 14,
    kInfoCode = 15,
    kInfoData = 16,
    kInfoTotal = 17,
    kInfoName = 18,
    kInfoRevision = 19,
    kInfoReadOnlyNote = 20,
};
// The texts of a VI without a file (by kind) and of the lock question.
constexpr int32 kNotSavedStrings = 319;
constexpr int32 kLockChangeStrings = 14538;

extern "C" {
// Runs the dialog for vi as the VI's transaction (the VI marked busy
// around it). Returns: 0.
int32 DoVIGetInfoBox(UHandle vi, int32 focus);
// The dialog itself: commits the panel's text entry, shows the VI's facts
// and runs the dialog modally until OK or the close box; with focus 0 the
// description gets the key focus. Nothing is read back. Returns: 0.
int32 VIGetInfoBox(UHandle vi, int32 focus);
// The dialog's item callback: the cancel event quits with 0, a pressed OK
// with 1 and Cancel with 0. Returns: 0.
int32 VIGetInfoItemProc(WEvent *event, Dlg dlg, intptr_t refcon);
// The bytes of the VI's data space in flattened form, by its type map;
// 0 without a data space or type map.
int32 DataSpaceSizes(UHandle vi);
// The VI's lock state: 2 for an internal VI (kVIFlagLoaded), 1 for a VI
// whose file is read-only while the "readOnlyLock" preference is on, else 0.
int32 IsLocked(UHandle vi);
// Before the lock state of vi changes: with "readOnlyLock" on and the VI's
// file read-only, asks whether to go on. Returns: 1 to go on; 0 when the
// user declined, after setting Boolean item itemA of dlg to false and
// itemB to true.
int32 ConfirmLockChange(UHandle vi, int32 itemA, Dlg dlg, int32 itemB);
}

// Registers the dialog as the transactions' Get Info and IsLocked as the
// engine's lock state. ShellInstallEngineHooks calls it.
void ShellInstallGetInfo();
