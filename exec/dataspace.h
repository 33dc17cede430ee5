// The data-space header's procedure slots: their defaults, the messages the
// engine sends to a data space's code through them, the entry lock of a
// non-reentrant VI, and the table of a data space's clump queue elements.
#pragma once

#include "exec/execrecords.h"

// The clump count of a data space whose code gave InitQETable a table that
// cannot hold its clump chain.
constexpr int32 kBrokenClumpTable = -1;

extern "C" {
// Installs the default procedure slots (flag 0) or only go, error stop and
// the C routine (flag non-zero).
void VINormalInitCProcsHelper(DataSpace *ds, int32 flag);

// The default procedures.
void NormalVIGoProc(DataSpace *ds);
QE *EmptyVIRetryProc(DataSpace *ds);
QE *EmptyVIResumeProc(DataSpace *ds);
QBCodeAddr ResetDSProc(DataSpace *ds, QE *qe);
int32 NormalVIErrorStopProc(DataSpace *ds, int32 code, int32 source, intptr_t object);

// Messages to the code of a data space (dsh: the data space's handle). Code
// marked not executable never has its slots called.
void CodeInitCodePtrsMsg(UHandle dsh);
MgErr CodeInitMsg(UHandle dsh);
QBCodeAddr CodeResetMsg(UHandle dsh, QE *qe);
MgErr CodeLoadMsg(UHandle dsh);
void CodeDisposeMsg(UHandle dsh);
int32 CodeRngChkMsg(UHandle dsh, intptr_t a, intptr_t b, intptr_t value);
MgErr CodeSetAllDfltMsg(UHandle dsh, int32 mode);
MgErr CodeDCOCopyMsg(UHandle dsh, int32 dco, void *from, void *to);
MgErr CodeDCOCopyToOpMsg(UHandle dsh, int32 dco, void *to);
MgErr CodeDCOCopyFrOpMsg(UHandle dsh, int32 dco, void *from);
MgErr CodeErrorStopMsg(UHandle dsh, int32 code, int32 source, intptr_t object);
// After CodeInitCodePtrsMsg: whether the engine may go on to call the data
// space's code. That is so when the code filled every slot the engine calls
// without looking (go, retry, resume, reset, init, load, error stop, set all
// defaults, code entry and C routine) and kept its clump table whole
// (InitQETable); and for code marked not executable, which is never called.
// Returns false otherwise, after a debug line that names the VI and the
// first empty slot or the broken table; the caller refuses the code.
bool CodeInstalledWhole(UHandle dsh);
// Whether CodeInitMsg must restore the no-shrink flags of the front-panel
// data items of a VI saved by this version (above 0x05008008, up to 0x05018000).
bool VIVersionNeedsNoShrinkRepair(uint32 version);

// Makes the entry lock of a data space.
// Returns: mgNoErr; mgErrMemFull or a mutex's error, nothing then left made.
MgErr InitVIEntry(VIEntry *entry, int32 messageLock, int32 subroutine);
void DisposeVIEntry(VIEntry *entry);
// Records the clump table and numbers the clump chain that starts at the own
// queue element (called by compiled code). A chain longer than the table, an
// element without its magic, no table or a count below 0 leaves the data
// space without a clump table (count kBrokenClumpTable, no table), which
// CodeInstalledWhole refuses; the table is never written past its count.
void InitQETable(DataSpace *ds, QE **table, int32 count);
// Tells the type layer's data-space builders the header's derived layout,
// where a VI record keeps its data-space type and data space, and which
// data space a panel heap shows (types/dataspace.h). Run at start-up.
void ExecInstallDSHost(void);
// After the data space's block has moved (it grew while the VI was idle):
// points the header's pointers into its own block (the own and the entry
// queue element, the clump chains and the clump table, the run-flags
// pointers) into the new block, where the own queue element's data-space
// pointer names the old one. Nothing when the block has not moved.
void DSHeaderRelocated(UHandle dsh);
}
