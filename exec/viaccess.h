// The VI record's fields that the engine reads, through accessors. Until VI
// records are built these read a small native stand-in record (VIRunInfo)
// in the handle's block, which tests fill.
#pragma once

#include "platform/manager.h"

// VI kinds.
enum : int32 {
    kVIKindDialog = 0,
    kVIKindProbe = 1,
    kVIKindStandard = 2,
    kVIKindClipboard = 3,
    kVIKindGlobal = 4,
    kVIKindHierarchy = 5,
    kVIKindCustomControl = 6,
    kVIKindConfiguration = 7,
    kVIKindProxyCaller = 8,
    kVIKindProxyCallee = 9,
};

// VI record flags the engine reads.
constexpr uint32 kVIFlagReentrant = 0x20;
constexpr uint32 kVIFlagNotExecutable = 0x10000;
constexpr uint32 kVIFlagSubroutine = 0x20000;
constexpr uint32 kVIFlagPatchFailed = 0x80000;

// The stand-in record: the block of a VI handle.
struct VIRunInfo {
    int32 kind;
    uint32 flags;
    uint32 execFlags;
    uint32 version;          // the version that saved the VI
    int16 priority;          // 0..4
    int32 prefExecSystem;    // 0..5; -1 for none
    const uint8 *codeBlock;  // compiled code block: big-endian word 0 = offset of the init-code-pointers routine
    UHandle ownDS;           // the VI's own data space
    UHandle dsType;          // the data-space type (DS handle of a cluster descriptor)
    uint8 name[256];         // Pascal string
    // Run control's fields (exec/vistandin.h).
    uint32 stateWord;        // run state in bits 0..3
    int16 reserveCount;      // running hierarchies that use the VI as a subVI
    UHandle callers;         // AZ handle {int32 count, VI handles}; null when empty
    UHandle subVIs;          // AZ handle {int32 count, VI handles}; null when empty
    UHandle panelHeap;       // the panel heap (exec/panelstandin.h); null when none
    int32 cleanupCalls;      // clean-up procedures called when the VI stopped
    int32 resetCleanupCalls; // clean-up procedures called when the VI was reset
};

extern "C" {
// A new VI handle (AZ) holding a cleared stand-in record with the given kind
// and name (a Pascal string, may be null), idle, counted among the VIs in
// memory; null when memory fails. Disposing it frees its lists and panel.
UHandle VINewStandIn(int32 kind, ConstPStr name);
void VIDisposeStandIn(UHandle vi);
// Adds (add true) or removes the VI from the set of VIs in memory.
// Returns: mgNoErr; mgErrMemFull when the set cannot grow.
MgErr VIRegisterInMemory(UHandle vi, bool add);
// The stand-in record of a VI handle; null for null.
VIRunInfo *VIInfo(UHandle vi);

int32 VIGetKind(UHandle vi);
uint32 VIGetFlags(UHandle vi);
void VISetFlags(UHandle vi, uint32 flags);
uint32 VIGetExecFlags(UHandle vi);
uint32 VIGetVersion(UHandle vi);
int16 VIGetPriority(UHandle vi);
int32 VIGetPrefExecSystem(UHandle vi);
const uint8 *VIGetCodeBlock(UHandle vi);
UHandle VIGetOwnDS(UHandle vi);
ConstPStr VIGetName(UHandle vi);
}
