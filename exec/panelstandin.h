// Front panels, the panel update queue and the caller chain, until they are
// built: a panel heap is a small stand-in record in an AZ handle, and every
// panel operation that run control and subVI entry ask for is recorded so
// that tests can see which were asked for, in which order.
#pragma once

#include "exec/execrecords.h"

// The stand-in panel heap: the block of a panel heap handle.
struct PanelStandIn {
    UHandle vi;           // the owning VI
    UHandle shownDS;      // the data space the panel shows
    int32 windowOpen;     // the panel has a window
    int32 ctrlRangeErr;   // a control is in range error
    int32 indRangeErr;    // an indicator is in range error
    int32 blinks;         // a panel object blinks
};

extern "C" {
// Makes the VI's panel heap, showing the VI's own data space, without a
// window; null when memory fails. PanelDisposeStandIn forgets it in the VI.
UHandle PanelNewStandIn(UHandle vi);
void PanelDisposeStandIn(UHandle panel);
PanelStandIn *PanelInfo(UHandle panel);

// The VI's panel heap, or null when it has none.
UHandle GetFPHeap(UHandle vi);
// The data space the panel shows.
UHandle HeapToDS(UHandle panel);

// Recorded panel operations; each records its name.
void FPEndTextEdit(UHandle panel);
void FPEmptySelection(UHandle panel);
void HeapApplyWindowStyle(UHandle panel);
void FPHeapOpValueUpdate(UHandle panel);
// Copies the values of the panel's controls into the data space it shows.
void FPCopyControlValues(UHandle panel);
void FPDCOFixDSDisplayFlags(UHandle dsh, UHandle panel);
void PanelStartBlink(UHandle panel);
void PanelUpdateWindow(UHandle panel);
void RecoverExtraData(DataSpace *ds);
// Opens the VI's panel window (1) or gives 0 when it has no panel heap.
int32 OpenFrontPanel(UHandle vi);
void CloseFrontPanel(UHandle vi, int32 mode);
void FixVIModeOnOpen(UHandle vi);
// Whether a control (an indicator) of the panel is in range error.
int32 FPHasCtrlRangeErr(UHandle panel);
int32 FPHasIndRangeErr(UHandle panel);
// Serves user event 12: records the drain.
void ProcessUpdateQueue(UHandle dsh, UHandle vi, int32 fromEvent);

// The record of calls: how many times name was recorded since the last
// clear, the name at a position, and the number recorded.
int32 PanelCallCount(const char *name);
const char *PanelCallAt(int32 index);
int32 PanelCallTotal(void);
void PanelClearCalls(void);
void PanelRecordCall(const char *name);

// The top-level data space that runs dsh: null when dsh is not in use;
// else the owners of the entry locks are followed up to the top-level run,
// stopping early, when stopAtRetrying is set, at the first data space whose
// VI is retrying.
UHandle GetTopLevelExecVIDS(UHandle dsh, int32 stopAtRetrying);
}
