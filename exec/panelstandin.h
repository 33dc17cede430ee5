// Front panels as the engine sees them, until the panel layers are built: a
// panel heap is a real object heap of kind 'FPHP' whose root object is the
// heap-header extension (owner VI, window ...) and whose top object is the
// stand-in Front Panel object (exec/objstandin.h). The panel operations that
// run control and subVI entry ask for, and the later engine routines that
// load panels, close their windows and pick their menus, are recorded so
// that tests can see which were asked for, in which order.
#pragma once

#include "exec/execrecords.h"
#include "loader/heapload.h"
#include "types/storedrecords.h"
#include "types/typeheap.h"

extern "C" {
// The heap-header extension (root object, class 126) of a panel heap; null
// for null or a heap without one.
ObjHeapHdrExtension *PanelHdrExt(UHandle panelHeap);

// The VI's panel heap, loaded first (LoadFPHeap) when absent; null when it
// has none.
UHandle GetFPHeap(UHandle vi);
// The data space the panel shows (the Front Panel object's data-space word);
// a heap that is not a panel heap is a broken invariant (null).
UHandle HeapToDS(UHandle panel);
// Makes the panel show dsh (the Front Panel object's data-space word).
void HeapSetShownDS(UHandle panel, UHandle dsh);
// The panel's window (the header's window slot); null while it has none.
UHandle PanelWindow(UHandle panel);

// Recorded panel operations; each records its name.
void FPEndTextEdit(UHandle panel);
void FPEmptySelection(UHandle panel);
void HeapApplyWindowStyle(UHandle panel);
void FPHeapOpValueUpdate(UHandle panel);
// Copies the values of the panel's controls into the data space it shows.
void FPCopyControlValues(UHandle panel);
void FPDCOFixDSDisplayFlags(UHandle dsh, UHandle panel);
void PanelStartBlink(UHandle panel);
// Puts the panel's blinking objects back to their normal colours.
void ResetBlinkFp(UHandle panel);
void PanelUpdateWindow(UHandle panel);
void RecoverExtraData(DataSpace *ds);
// Opens the VI's panel window: a stand-in window (a small AZ handle) goes
// into the header's window slot and the shown data space's window status is
// set. Returns: 1; 0 when the VI has no panel heap or is a proxy VI.
int32 OpenFrontPanel(UHandle vi);
// Closes the panel's window (CloseVIWindow), then CloseVIHeap(panel, mode);
// nothing without a panel heap.
void CloseFrontPanel(UHandle vi, int32 mode);
void FixVIModeOnOpen(UHandle vi);
// Whether a control (an indicator) of the panel is in range error.
int32 FPHasCtrlRangeErr(UHandle panel);
int32 FPHasIndRangeErr(UHandle panel);
// Serves user event 12: records the drain.
void ProcessUpdateQueue(UHandle dsh, UHandle vi, int32 fromEvent);

// Later engine routines, recorded.
// Destroys the panel's stand-in window (recorded for any panel; one without
// a window is left alone); the shown data space's window status goes off.
void CloseVIWindow(UHandle panel, int32 unused);
void SetHeapMenu(UHandle panel);
void ClearVIRetrieve(UHandle vi);

// The record of calls: how many times name was recorded since the last
// clear, the name at a position, and the number recorded.
int32 PanelCallCount(const char *name);
const char *PanelCallAt(int32 index);
int32 PanelCallTotal(void);
void PanelClearCalls(void);
void PanelRecordCall(const char *name);

}
