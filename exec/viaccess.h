// The VI record's fields, through accessors. A VI handle is an AZ handle
// whose block is the 452-byte big-endian VIRecord (types/storedrecords.h),
// the same image as a VI file's 'QBIN' resource; handle words are 4-byte
// handle slots, and every other word is read and written through the
// big-endian field types. The callers and subVI lists are AZ handles
// {int32 count, 4-byte VI handle slots} in native order. The kinds and the
// bits of the words are named in exec/virecbits.h.
#pragma once

#include "exec/virecbits.h"
#include "platform/manager.h"
#include "platform/qbpath.h"
#include "types/storedrecords.h"

extern "C" {
// The record of a VI handle; null for null.
inline VIRecord *VIRec(UHandle vi) { return vi ? reinterpret_cast<VIRecord *>(*vi) : nullptr; }

int32 VIGetKind(UHandle vi);
uint32 VIGetFlags(UHandle vi);
void VISetFlags(UHandle vi, uint32 flags);
uint32 VIGetExecFlags(UHandle vi);
void VISetExecFlags(UHandle vi, uint32 flags);
uint32 VIGetLoadFlags(UHandle vi);
void VISetLoadFlags(UHandle vi, uint32 flags);
uint32 VIGetVersion(UHandle vi);
int16 VIGetPriority(UHandle vi);
void VISetPriority(UHandle vi, int16 priority);
int32 VIGetPrefExecSystem(UHandle vi);
ConstPStr VIGetName(UHandle vi);
FPath VIGetPath(UHandle vi);

// The compiled code block (an AZ handle of the stored block) and its
// executable copy (null while it has none).
UHandle VIGetCode(UHandle vi);
const uint8 *VIGetCodeBlock(UHandle vi);
// The VI's own data space (DS handle) and its data-space type map.
UHandle VIGetOwnDS(UHandle vi);
void VISetOwnDS(UHandle vi, UHandle dsh);
UHandle VIGetDSTypeMap(UHandle vi);
// The front-panel heap (an ObjHeap of kind 'FPHP'); null while not loaded.
UHandle VIGetPanelHeap(UHandle vi);
void VISetPanelHeap(UHandle vi, UHandle heap);

// The run state (bits 0..3 of the state word) and the whole state word.
int32 VIExecState(UHandle vi);
uint32 VIGetStateWord(UHandle vi);
void VISetStateWord(UHandle vi, uint32 word);
int16 VIGetReserveCount(UHandle vi);
void VISetReserveCount(UHandle vi, int16 count);

// VI lists: AZ handles {int32 count, VI handle slots}; a null list is empty.
int32 VIListCount(UHandle list);
UHandle VIListAt(UHandle list, int32 index);
// The index of vi in the list; -1 when absent.
int32 VIListIndex(UHandle list, UHandle vi);
// Appends vi unless it is listed; *list is made when null.
// Returns: mgNoErr; mgErrMemFull (the list as it was).
MgErr VIListAppend(UHandle *list, UHandle vi);
// Removes vi; 1 when it was listed, else 0. The handle keeps its room.
int32 VIListRemove(UHandle list, UHandle vi);

// The callers and subVI lists of the record.
int32 VICallerCount(UHandle vi);
UHandle VICallerAt(UHandle vi, int32 index);
int32 VISubVICount(UHandle vi);
UHandle VISubVIAt(UHandle vi, int32 index);
// Takes vi out of its subVIs' callers and second callers lists and out of
// its callers' subVI lists, so that no record names vi once it is disposed
// of. vi's own lists are left as they are.
void VIForgetRelations(UHandle vi);
}
