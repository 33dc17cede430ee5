// VI run states over the stand-in VI record: the state word and reservation
// count, the callers and subVI lists, the set of VIs in memory, and the
// transitions that run control and subVI entry call. Panel work that the
// transitions ask for goes to the panel stand-in, which records it.
#include "exec/vistandin.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "exec/exechooks.h"
#include "exec/panelstandin.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

// The set of VIs in memory. VIs are made and disposed on the user-interface
// thread, but tests make them on others too.
std::mutex gVIsLock;
// Guarded by gVIsLock and kept in order of registration. A VI appears at most once, because
// VIRegisterInMemory looks for it before adding.
std::vector<UHandle> gVIsInMemory;

// The block behind a list handle: a count, then that many slots. The one-element array only marks
// where the slots start.
struct VIList {
    int32 count;
    HandleSlot vi[1];
};
constexpr int32 kVIListHeader = int32(offsetof(VIList, vi));

// A null handle is an empty list, so a VI without callers or subVIs needs no block.
int32 ListCount(UHandle list) {
    return list ? reinterpret_cast<VIList *>(*list)->count : 0;
}
UHandle ListAt(UHandle list, int32 index) {
    if (index < 0 || index >= ListCount(list)) return nullptr;
    return reinterpret_cast<VIList *>(*list)->vi[index].get();
}
// Grows the list by one slot: with 2 entries, the new size is the header plus 3 slots. The count
// goes up only after the memory is there, so a failure leaves the old list intact. Duplicates are
// not looked for.
MgErr ListAppend(UHandle *list, UHandle vi) {
    int32 count = ListCount(*list);
    int32 size = kVIListHeader + (count + 1) * int32(sizeof(HandleSlot));
    if (!*list) {
        *list = AZNewHClr(size);
        if (!*list) return mgErrMemFull;
    } else if (MgErr err = AZSetHandleSize(*list, size)) {
        return err;
    }
    // Fetched only after the resize, since resizing a handle can move its block.
    VIList *l = reinterpret_cast<VIList *>(**list);
    l->vi[count] = vi;
    l->count = count + 1;
    return mgNoErr;
}

uint32 State(UHandle vi) { return VIInfo(vi)->stateWord & kVIStateMask; }
// Replaces the low four bits and keeps the rest of the state word.
void SetState(UHandle vi, uint32 state) {
    VIRunInfo *info = VIInfo(vi);
    info->stateWord = (info->stateWord & ~kVIStateMask) | (state & kVIStateMask);
}

// Whether the VI's own data space or one of its clones is in use.
bool AnyDataSpaceInUse(UHandle vi) {
    // Walks from the VI's own data space along the nextClone chain and stops at the first one in
    // use. The relaxed load reads the counter alone and orders no other memory.
    for (UHandle dsh = VIGetOwnDS(vi); dsh;) {
        DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
        if (std::atomic_ref<int16>(ds->inUse).load(std::memory_order_relaxed)) return true;
        dsh = ds->nextClone;
    }
    return false;
}

bool IsStandard(UHandle vi) { return VIGetKind(vi) == kVIKindStandard; }

// Redraws the run-state buttons of the VI's panel when it has a window.
void DrawStateButtons(UHandle vi) {
    UHandle panel = GetFPHeap(vi);
    if (panel && PanelInfo(panel)->windowOpen) PanelRecordCall("DrawStateButtons");
}

// A caller of a VI that ends its top-level run becomes reservable again
// unless one of its subVIs still keeps it from being one.
void SubVIReservable(UHandle vi, int32 depth) {
    // Bounds the climb, so a loop in the callers lists cannot recurse without end.
    if (depth > 256) return;
    for (int32 i = 0; i < VISubVICount(vi); i++) {
        UHandle sub = VISubVIAt(vi, i);
        if ((VIGetFlags(sub) & kVIFlagNotReservable) || State(sub) == kVIStateActive ||
            (VIGetExecFlags(sub) & (kVIExecRetrieveMode | kVIExecNotReservableMode)))
            return;
    }
    // The flag must go before the test below: kVIFlagErrorMaskAll contains 0x10, so a flag still
    // set would keep the VI from being set idle. The callers are tried even when another error bit
    // remains.
    VISetFlags(vi, VIGetFlags(vi) & ~kVIFlagNotReservable);
    if (!(VIGetFlags(vi) & kVIFlagErrorMaskAll)) SetVIIdle(vi);
    for (int32 i = 0; i < VICallerCount(vi); i++) SubVIReservable(VICallerAt(vi, i), depth + 1);
}

void NotReservableUpward(UHandle vi, int32 depth) {
    if (depth > 256) return;
    for (int32 i = 0; i < VICallerCount(vi); i++) {
        UHandle caller = VICallerAt(vi, i);
        // A caller that already has both the flag and state 0 ends the climb on this path. This
        // also stops a loop of callers, since each one is marked before its own callers are
        // visited.
        if ((VIGetFlags(caller) & kVIFlagNotReservable) && State(caller) == kVIStateBad) continue;
        VISetFlags(caller, VIGetFlags(caller) | kVIFlagNotReservable);
        if (State(caller) != kVIStateBad) SetState(caller, kVIStateBad);
        NotReservableUpward(caller, depth + 1);
    }
}

}  // namespace

// Adding a VI twice or removing one that is absent changes nothing and returns mgNoErr.
MgErr VIRegisterInMemory(UHandle vi, bool add) {
    std::lock_guard<std::mutex> lock(gVIsLock);
    auto at = std::find(gVIsInMemory.begin(), gVIsInMemory.end(), vi);
    if (!add) {
        if (at != gVIsInMemory.end()) gVIsInMemory.erase(at);
        return mgNoErr;
    }
    if (at != gVIsInMemory.end()) return mgNoErr;
    try {
        gVIsInMemory.push_back(vi);
    } catch (const std::bad_alloc &) {
        return mgErrMemFull;
    }
    return mgNoErr;
}

int32 VIsInMemoryCount(void) {
    std::lock_guard<std::mutex> lock(gVIsLock);
    return int32(gVIsInMemory.size());
}

// The lock covers one call only, so an index can go stale between calls. One past the end gives
// null, which a walking caller has to expect.
UHandle VIInMemoryAt(int32 index) {
    std::lock_guard<std::mutex> lock(gVIsLock);
    if (index < 0 || index >= int32(gVIsInMemory.size())) return nullptr;
    return gVIsInMemory[size_t(index)];
}

int32 VIExecState(UHandle vi) { return int32(State(vi)); }
uint32 VIGetStateWord(UHandle vi) { return VIInfo(vi)->stateWord; }
void VISetStateWord(UHandle vi, uint32 word) { VIInfo(vi)->stateWord = word; }
void VISetExecFlags(UHandle vi, uint32 flags) { VIInfo(vi)->execFlags = flags; }
int16 VIGetReserveCount(UHandle vi) { return VIInfo(vi)->reserveCount; }
void VISetPriority(UHandle vi, int16 priority) { VIInfo(vi)->priority = priority; }

int32 VICallerCount(UHandle vi) { return ListCount(VIInfo(vi)->callers); }
UHandle VICallerAt(UHandle vi, int32 index) { return ListAt(VIInfo(vi)->callers, index); }
int32 VISubVICount(UHandle vi) { return ListCount(VIInfo(vi)->subVIs); }
UHandle VISubVIAt(UHandle vi, int32 index) { return ListAt(VIInfo(vi)->subVIs, index); }

MgErr VIAddSubVI(UHandle vi, UHandle sub) {
    if (!vi || !sub) return mgErrArg;
    UHandle subs = VIInfo(vi)->subVIs;
    MgErr err = ListAppend(&subs, sub);
    // Stored back even on error, because the first append makes the handle and a failed one leaves
    // it as it was.
    VIInfo(vi)->subVIs = subs;
    if (err) return err;
    UHandle callers = VIInfo(sub)->callers;
    err = ListAppend(&callers, vi);
    VIInfo(sub)->callers = callers;
    // Takes the new entry off again so that the two lists stay in step. The block keeps its spare
    // slot, and the next append works out its size from the count.
    if (err) reinterpret_cast<VIList *>(*subs)->count--;
    return err;
}

void SetVIActive(UHandle vi) {
    gEngineHooks.setSystemBusy(1);
    // Drops the idle bit and keeps the reserved and running bits: 1 becomes 2, 5 becomes 6, 13
    // becomes 14.
    SetState(vi, (State(vi) & 0xE) | kVIStateBitActive);
    if (IsStandard(vi)) {
        if (UHandle panel = GetFPHeap(vi)) {
            FPEndTextEdit(panel);
            HeapApplyWindowStyle(panel);
        }
    }
    DrawStateButtons(vi);
}

void SetVIIdle(UHandle vi) {
    if (UHandle dsh = VIGetOwnDS(vi)) RecoverExtraData(reinterpret_cast<DataSpace *>(*dsh));
    // Read before the change, because the clean-up test at the end depends on the state being
    // left. The new state drops the active bit: 6 becomes 5, 14 becomes 13.
    uint32 old = State(vi);
    SetState(vi, (old & 0xD) | kVIStateBitIdle);
    VIRunInfo *info = VIInfo(vi);
    if (info->execFlags & 0x40000) info->execFlags |= 0x2000;
    info->execFlags &= ~kVIExecRunContinuously;
    DrawStateButtons(vi);
    if (old == kVIStateActive || old == kVIStateActiveReserved ||
        old == kVIStateActiveReservedSub) {
        CallCleanupProcs(VIGetOwnDS(vi));
        // Comes after the state change, so this VI no longer counts as active in the search.
        CheckSetSystemIdle();
    }
}

void SetVIRunning(UHandle vi) {
    if (AnyDataSpaceInUse(vi)) SetState(vi, State(vi) | kVIStateBitRunning);
    DrawStateButtons(vi);
}

void SetVISuspended(UHandle vi) {
    SetState(vi, kVIStateSuspended);
    DrawStateButtons(vi);
}

void SetVIRetrying(UHandle vi) { SetState(vi, kVIStateRetrying); }
void SetVIResuming(UHandle vi) { SetState(vi, kVIStateResuming); }

void SetVIReserved(UHandle vi, int32 mode) {
    uint32 state = State(vi);
    bool reentrant = (VIGetFlags(vi) & kVIFlagReentrant) != 0;
    if (mode == 0) {
        if (UHandle panel = GetFPHeap(vi)) FPEndTextEdit(panel);
        if (state == kVIStateSuspended || state == kVIStateRetrying)
            state |= kVIStateBitReserved;
        else if (reentrant)
            state |= kVIStateBitReserved;
        else
            state = (state | kVIStateBitReserved) & ~kVIStateBitIdle;
        // Each mode 0 call needs its own ClearVIReserved, even when the state bits do not change.
        VIInfo(vi)->reserveCount++;
    } else {
        bool inUse = AnyDataSpaceInUse(vi);
        if (VIGetFlags(vi) & kVIFlagSubroutine) {
            // Leaves without a redraw. For example, 12 becomes 4 when no data space is in use.
            if (!inUse) VIInfo(vi)->stateWord &= 0x7;
            return;
        }
        // Done before the running bit is tested, so a suspended VI with no data space in use goes
        // from 7 through 12 to 4.
        if (state == kVIStateSuspended && !reentrant) state = kVIStateResuming;
        if (!inUse) state &= ~kVIStateBitRunning;
    }
    VIInfo(vi)->stateWord = state & kVIStateMask;
    DrawStateButtons(vi);
}

// Earlier calls only lower the count; the state changes once it reaches 0. A VI in state 4 is then
// set idle, giving 5, and the final mask leaves 1.
void ClearVIReserved(UHandle vi) {
    VIRunInfo *info = VIInfo(vi);
    if (info->reserveCount > 0) info->reserveCount--;
    if (info->reserveCount != 0) return;
    if (!(State(vi) & kVIStateBitActive)) SetVIIdle(vi);
    VIInfo(vi)->stateWord &= 0x3;
}

void VINotReservable(UHandle vi) {
    if (VIGetFlags(vi) & kVIFlagReentrant) return;
    NotReservableUpward(vi, 0);
}

// SubVIReservable checks this VI too, as a subVI of each caller, so whatever made it not
// reservable must be cleared before the call.
void VIReservable(UHandle vi) {
    if (VIGetFlags(vi) & kVIFlagReentrant) return;
    for (int32 i = 0; i < VICallerCount(vi); i++) SubVIReservable(VICallerAt(vi, i), 0);
}

void SetVIFreeRun(UHandle vi) {
    VIInfo(vi)->execFlags |= kVIExecRunContinuously;
    DrawStateButtons(vi);
}

void SetVINoFreeRun(UHandle vi) {
    VIInfo(vi)->execFlags &= ~kVIExecRunContinuously;
    // The buttons are not redrawn while kVIExecKeepContinuous is set.
    if (!(VIGetExecFlags(vi) & kVIExecKeepContinuous)) DrawStateButtons(vi);
}

void CheckSetSystemIdle(void) {
    for (int32 i = 0, n = VIsInMemoryCount(); i < n; i++) {
        UHandle vi = VIInMemoryAt(i);
        // Only the exact state 2 keeps the system busy; 6 and 14 do not. The null test covers a VI
        // removed since the count was taken.
        if (vi && State(vi) == kVIStateActive) return;
    }
    gEngineHooks.setSystemBusy(0);
}

// A null handle, or a data space that names no VI, counts nothing.
void CallCleanupProcs(UHandle dsh) {
    if (!dsh) return;
    if (UHandle vi = reinterpret_cast<DataSpace *>(*dsh)->viRecord) VIInfo(vi)->cleanupCalls++;
}

void CallResetCleanupProcs(UHandle dsh) {
    if (!dsh) return;
    if (UHandle vi = reinterpret_cast<DataSpace *>(*dsh)->viRecord)
        VIInfo(vi)->resetCleanupCalls++;
}

int32 VICleanupCallCount(UHandle vi) { return VIInfo(vi)->cleanupCalls; }
int32 VIResetCleanupCallCount(UHandle vi) { return VIInfo(vi)->resetCleanupCalls; }

int32 PrepareAllLogPathsForRun(UHandle, int32) { return 0; }

// Records the call's name only; the handle is ignored.
void UnbindLogFile(UHandle) { PanelRecordCall("UnbindLogFile"); }
void ShrinkDataSpace(UHandle) { PanelRecordCall("ShrinkDataSpace"); }
