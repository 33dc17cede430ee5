// Accessors of the VI record: the stored big-endian VIRecord in the VI's AZ
// handle, read and written field by field, and the callers and subVI lists
// it holds. Every part of the engine reaches the record through these.
#include "exec/viaccess.h"

#include "exec/codeblock.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

// A VI list in its AZ handle: a count and that many handle slots.
struct VIList {
    int32 count;
    // Declared with one slot, but the block holds as many as were allocated; only slots 0 to count
    // - 1 are valid, and a list that has shrunk keeps spare room behind them.
    HandleSlot vi[1];
};
constexpr int32 kVIListHeader = int32(offsetof(VIList, vi));

// The list must be non-null with a live block, and the pointer must be fetched again after the
// handle is resized, since the block may move.
VIList *List(UHandle list) { return reinterpret_cast<VIList *>(*list); }

}  // namespace

// The plain field accessors need a non-null vi: VIRec returns null for a null handle, and its
// result is dereferenced unchecked.
int32 VIGetKind(UHandle vi) { return VIRec(vi)->kind; }
uint32 VIGetFlags(UHandle vi) { return VIRec(vi)->flags; }
void VISetFlags(UHandle vi, uint32 flags) { VIRec(vi)->flags = flags; }
uint32 VIGetExecFlags(UHandle vi) { return VIRec(vi)->execFlags; }
void VISetExecFlags(UHandle vi, uint32 flags) { VIRec(vi)->execFlags = flags; }
uint32 VIGetLoadFlags(UHandle vi) { return VIRec(vi)->loadFlags; }
void VISetLoadFlags(UHandle vi, uint32 flags) { VIRec(vi)->loadFlags = flags; }
uint32 VIGetVersion(UHandle vi) { return VIRec(vi)->version; }
int16 VIGetPriority(UHandle vi) { return VIRec(vi)->priority; }
void VISetPriority(UHandle vi, int16 priority) { VIRec(vi)->priority = priority; }
int32 VIGetPrefExecSystem(UHandle vi) { return VIRec(vi)->prefExecSystem; }
ConstPStr VIGetName(UHandle vi) { return VIRec(vi)->name; }
FPath VIGetPath(UHandle vi) { return reinterpret_cast<FPath>(VIRec(vi)->path.get()); }

UHandle VIGetCode(UHandle vi) { return VIRec(vi)->code; }
const uint8 *VIGetCodeBlock(UHandle vi) {
    UHandle code = VIGetCode(vi);
    return code ? CodeBlockCopy(code) : nullptr;
}
UHandle VIGetOwnDS(UHandle vi) { return VIRec(vi)->dataSpace; }
void VISetOwnDS(UHandle vi, UHandle dsh) { VIRec(vi)->dataSpace = dsh; }
UHandle VIGetDSTypeMap(UHandle vi) { return VIRec(vi)->dsTypeMap; }
UHandle VIGetPanelHeap(UHandle vi) { return VIRec(vi)->panelHeap; }
void VISetPanelHeap(UHandle vi, UHandle heap) { VIRec(vi)->panelHeap = heap; }

int32 VIExecState(UHandle vi) { return int32(VIGetStateWord(vi) & kVIStateMask); }
uint32 VIGetStateWord(UHandle vi) { return VIRec(vi)->stateWord; }
void VISetStateWord(UHandle vi, uint32 word) { VIRec(vi)->stateWord = word; }
int16 VIGetReserveCount(UHandle vi) { return VIRec(vi)->reserveCount; }
void VISetReserveCount(UHandle vi, int16 count) { VIRec(vi)->reserveCount = count; }

// Counting a null or empty handle as 0 lets the lookup, append and remove routines below take a
// list that was not made yet.
int32 VIListCount(UHandle list) { return list && *list ? List(list)->count : 0; }

UHandle VIListAt(UHandle list, int32 index) {
    if (index < 0 || index >= VIListCount(list)) return nullptr;
    return List(list)->vi[index].get();
}

int32 VIListIndex(UHandle list, UHandle vi) {
    for (int32 i = 0, n = VIListCount(list); i < n; i++)
        if (List(list)->vi[i].get() == vi) return i;
    return -1;
}

MgErr VIListAppend(UHandle *list, UHandle vi) {
    // A VI already listed counts as success and changes nothing, so one removal is enough to take
    // it out again.
    if (VIListIndex(*list, vi) >= 0) return mgNoErr;
    const int32 count = VIListCount(*list);
    // With 4-byte slots, a list of two needs 4 + 3 * 4 = 16 bytes to take a third entry.
    const int32 size = kVIListHeader + (count + 1) * int32(sizeof(HandleSlot));
    if (!*list) {
        *list = AZNewHClr(size);
        if (!*list) return mgErrMemFull;
    } else if (AZGetHandleSize(*list) < size) {
        // Grows only when no room is left over from earlier removals; on failure the count is
        // still the old one, so the list stays valid.
        if (MgErr err = AZSetHandleSize(*list, size)) return err;
    }
    // Fetched only now because the resize above may have moved the block.
    VIList *l = List(*list);
    l->vi[count] = vi;
    l->count = count + 1;
    return mgNoErr;
}

int32 VIListRemove(UHandle list, UHandle vi) {
    const int32 at = VIListIndex(list, vi);
    if (at < 0) return 0;
    VIList *l = List(list);
    // Closes the gap and keeps the order: removing B from A, B, C moves C to index 1 and leaves a
    // count of 2.
    for (int32 i = at + 1; i < l->count; i++) l->vi[i - 1] = l->vi[i];
    l->count--;
    return 1;
}

int32 VICallerCount(UHandle vi) { return VIListCount(VIRec(vi)->callers); }
UHandle VICallerAt(UHandle vi, int32 index) { return VIListAt(VIRec(vi)->callers, index); }
int32 VISubVICount(UHandle vi) { return VIListCount(VIRec(vi)->subVIs); }
UHandle VISubVIAt(UHandle vi, int32 index) { return VIListAt(VIRec(vi)->subVIs, index); }

void VIForgetRelations(UHandle vi) {
    if (!vi) return;
    for (int32 i = 0, n = VISubVICount(vi); i < n; i++) {
        UHandle sub = VISubVIAt(vi, i);
        // Skipping vi itself, as when it calls itself, keeps its own callers list whole for the
        // second loop.
        if (!sub || sub == vi) continue;
        VIListRemove(VIRec(sub)->callers, vi);
        VIListRemove(VIRec(sub)->callers2, vi);
    }
    // The count can be read once because the loop edits only other VIs' subVI lists, not the
    // callers list it walks.
    for (int32 i = 0, n = VICallerCount(vi); i < n; i++) {
        UHandle caller = VICallerAt(vi, i);
        if (caller && caller != vi) VIListRemove(VIRec(caller)->subVIs, vi);
    }
}
