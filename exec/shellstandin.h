// The application shell's services that VI records, the linker and run
// states ask for, until the shell is built: the busy cursor goes through the
// engine's hook, the event filters through the window layer's filter hook,
// FindVIByName walks the test set, and the help window, print records,
// run-time menus and special folders are recorded stand-ins (PanelCallCount).
#pragma once

#include "exec/execrecords.h"
#include "platform/qbpath.h"
#include "platform/qbrect.h"

extern "C" {
// Keeps the busy cursor going (the engine's stillBusy hook); returns the
// state to restore it with.
int32 StillBusy(int32 state);
// The help window: clears its current object; forgets its idle object when
// it belongs to the panel. Recorded.
void ClearHelp(void *unused, int32 flag);
void CancelIdleHelpObj(UHandle panelHeap, int32 flag);
// Disposes of a VI's print record (nothing beyond the handle); null does
// nothing.
void PDispose(UHandle printRec);
// Frees the VI's run-time menu information. Run-time menus are not built:
// recorded, and the record's information word cleared.
void ClearRTMInfo(UHandle vi);
// Renews the VI's run-time menu record for a run. Recorded.
void InitRTMInfo(UHandle vi);
// Replaces the first component of an absolute path that names a special
// folder ("<vilib>", "<topvi>" ..., letter case ignored) by the folder set
// with SetSpecialFolder (exec/loadshell.h). Returns: true when converted;
// false (path unchanged) for any other path or when memory fails. Recorded.
bool PseudoPathToPath(FPath path, int32 unused);
// The first VI of the test set whose name equals name byte for byte; null
// when there is none (or for a null name).
UHandle FindVIByName(ConstPStr name);

// The rectangle of the VI icon in the panel's state area. No state area
// is drawn yet: recorded, an empty rectangle.
void CalcVIIconBounds(UHandle panelHeap, Rect *bounds);

// Event filters: match (non-zero) a user event that names the data space
// (arg: its handle; an argument word equal to the handle or its header) or
// the VI (arg: its handle), each printing a debug line.
int32 FilterDSHeaderEvents(intptr_t dsh, int32 subCode, const intptr_t *args);
int32 FilterInstrHandleEvents(intptr_t vi, int32 subCode, const intptr_t *args);
// Neutralises the queued user events that name the data space, or the VI,
// through the window layer's filter hook.
void DropDSHeaderEvents(UHandle dsh);
void DropInstrHandleEvents(UHandle vi);
}
