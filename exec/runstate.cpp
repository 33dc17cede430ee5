// VI run states over the VI record: the transitions that run control and
// subVI entry call, the bad and not-reservable marks carried up and down the
// hierarchy, and the state buttons that follow them. Panel, menu and window
// work that the transitions ask for goes to the panel layer's and the
// shell's services (exec/panelhooks.h, exec/shellhooks.h).
#include "exec/runstate.h"

#include "exec/cleanup.h"
#include "exec/execatomic.h"
#include "exec/exechooks.h"
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/runcontrol.h"
#include "exec/shellhooks.h"
#include "exec/transfer.h"
#include "exec/virecord.h"
#include "platform/qbdebug.h"

// Moves a VI from one run state to another by rewriting the low four bits of its state word, and
// keeps the panel, the system busy mark and the VI's callers in step. Some transitions combine
// bits with the old state, so reserved or running survives a start or a stop, while others
// overwrite all four. The hierarchy walks record their findings in VI flags and change states
// through SetVIBad and SetVIIdle. SetVIActive marks the system busy, and SetVIIdle can lead to
// CheckSetSystemIdle, which takes that mark off after a scan of the VIs in memory.
static const char kDBSource[] = "runstate";

namespace {

// Deepest walk up or down a hierarchy; deeper is a cycle the linker let in.
constexpr int32 kMaxHierarchyDepth = 256;

// Whether a walk has gone past the deepest hierarchy (a broken invariant).
bool TooDeep(int32 depth) {
    if (depth <= kMaxHierarchyDepth) return false;
    DBAssert(kDBSource, __LINE__, "a VI hierarchy without cycles");
    return true;
}

uint32 State(UHandle vi) { return VIGetStateWord(vi) & kVIStateMask; }
// Leaves the rest of the state word alone, unlike the direct VISetStateWord calls in SetVIReserved
// and ClearVIReserved, which drop the higher bits.
void SetState(UHandle vi, uint32 state) {
    VISetStateWord(vi, (VIGetStateWord(vi) & ~kVIStateMask) | (state & kVIStateMask));
}
void SetFlagBits(UHandle vi, uint32 bits, bool on) {
    VISetFlags(vi, on ? VIGetFlags(vi) | bits : VIGetFlags(vi) & ~bits);
}
void SetExecBits(UHandle vi, uint32 bits, bool on) {
    VISetExecFlags(vi, on ? VIGetExecFlags(vi) | bits : VIGetExecFlags(vi) & ~bits);
}

// Whether the VI's own data space or one of its clones is in use.
bool AnyDataSpaceInUse(UHandle vi) {
    // Clones are chained from the own data space, so a VI without one gives false. The relaxed
    // reads make the answer a snapshot that orders no other memory access.
    for (UHandle dsh = VIGetOwnDS(vi); dsh;) {
        DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
        if (LoadRelaxed(ds->inUse)) return true;
        dsh = ds->nextClone;
    }
    return false;
}

bool IsStandard(UHandle vi) { return VIGetKind(vi) == kVIKindStandard; }

// The VI's panel heap when it is loaded; run states never load one.
UHandle Panel(UHandle vi) { return VIGetPanelHeap(vi); }

// Sends every object of the VI's panel the reserve message.
void ReservePanel(UHandle vi, int32 reserved) {
    if (UHandle panel = Panel(vi)) gObjectServices.broadcastReserve(reinterpret_cast<ObjHeap>(panel), reserved);
}

// Every transition ends here: the state area of an open panel window shows
// the new state.
void RedrawStateButtons(UHandle vi) {
    UHandle panel = Panel(vi);
    if (panel && PanelWindow(panel)) gPanelServices.drawStateButtons(panel);
}

// A reservation change: editing ends, the run-time menu is renewed when
// reserving, and the window style applied.
void DrawSetVIReserved(UHandle vi, int32 mode) {
    UHandle panel = Panel(vi);
    if (!panel) return;
    gPanelServices.fpEndTextEdit(panel);
    if (mode == 0) gShellServices.initRTMInfo(vi);
    gPanelServices.heapApplyWindowStyle(panel);
}

// Leaves at the first subVI that stands in the way, so vi keeps its mark and its callers are not
// tried. Only the exact state 2 blocks here; an active subVI that is also reserved, state 6, does
// not.
void SubVIReservableAt(UHandle vi, int32 depth) {
    if (TooDeep(depth)) return;
    for (int32 i = 0; i < VISubVICount(vi); i++) {
        UHandle sub = VISubVIAt(vi, i);
        if ((VIGetFlags(sub) & kVIFlagNotReservable) || State(sub) == kVIStateActive ||
            (VIGetExecFlags(sub) & (kVIExecRetrieveMode | kVIExecNotReservableMode)))
            return;
    }
    SetFlagBits(vi, kVIFlagNotReservable, false);
    // The mark just cleared, 0x10, is itself part of the mask 0x41001F, so testing before clearing
    // would never let a marked VI go idle.
    if (!(VIGetFlags(vi) & kVIFlagErrorMaskAll)) SetVIIdle(vi);
    for (int32 i = 0; i < VICallerCount(vi); i++) SubVIReservableAt(VICallerAt(vi, i), depth + 1);
}

void NotReservableUpward(UHandle vi, int32 depth) {
    if (TooDeep(depth)) return;
    for (int32 i = 0; i < VICallerCount(vi); i++) {
        UHandle caller = VICallerAt(vi, i);
        // Skipping a caller that is already marked and bad keeps one shared by two branches from
        // being walked twice.
        if ((VIGetFlags(caller) & kVIFlagNotReservable) && State(caller) == kVIStateBad) continue;
        SetFlagBits(caller, kVIFlagNotReservable, true);
        if (State(caller) != kVIStateBad) SetVIBad(caller);
        NotReservableUpward(caller, depth + 1);
    }
}

// The mark is set before going up and doubles as the visited test: a caller reached through two
// subVIs is walked once, and a loop ends at the first VI met again.
void SubVIBadAt(UHandle vi, int32 depth) {
    if (VIGetFlags(vi) & kVIFlagSubVIBad) return;
    if (TooDeep(depth)) return;
    SetFlagBits(vi, kVIFlagSubVIBad, true);
    if (State(vi) != kVIStateBad) SetVIBad(vi);
    for (int32 i = 0; i < VICallerCount(vi); i++) SubVIBadAt(VICallerAt(vi, i), depth + 1);
}

void SubVIGoodAt(UHandle vi, int32 depth) {
    if (TooDeep(depth)) return;
    for (int32 i = 0; i < VISubVICount(vi); i++)
        if (VIGetFlags(VISubVIAt(vi, i)) & kVIFlagErrorMask) return;
    // Flag 0x8 lies in both error masks, so it has to go first: the next test would otherwise stop
    // here, and the callers, which test vi in their own loop above, would still find it bad.
    SetFlagBits(vi, kVIFlagSubVIBad, false);
    if (VIGetFlags(vi) & kVIFlagErrorMaskAll) return;
    SetVIIdle(vi);
    for (int32 i = 0; i < VICallerCount(vi); i++) SubVIGoodAt(VICallerAt(vi, i), depth + 1);
}

}  // namespace

void UpdateFPStateButton(UHandle panelHeap, int32 button, int32 style) {
    if (panelHeap && PanelWindow(panelHeap)) gPanelServices.updateStateButton(panelHeap, button, style);
}

void UpdateVIStateButton(UHandle vi, int32 button, int32 style) {
    if (vi) UpdateFPStateButton(Panel(vi), button, style);
}

void SetVIActive(UHandle vi) {
    gEngineHooks.setSystemBusy(1);
    // The reserved and running bits are kept: 1 becomes 2, 4 becomes 6 and 12 becomes 14.
    SetState(vi, (State(vi) & (kVIStateMask & ~kVIStateBitIdle)) | kVIStateBitActive);
    if (IsStandard(vi)) {
        if (UHandle panel = Panel(vi)) {
            gPanelServices.fpEndTextEdit(panel);
            gShellServices.initRTMInfo(vi);
            gPanelServices.heapApplyWindowStyle(panel);
        }
        ReservePanel(vi, 1);
    }
    RedrawStateButtons(vi);
}

bool VIRunsAtTopLevel(UHandle vi) {
    const int32 state = VIExecState(vi);
    return state == kVIStateActive || state == kVIStateActiveReserved || state == kVIStateActiveReservedSub;
}

void SetVIIdle(UHandle vi) {
    if (UHandle dsh = VIGetOwnDS(vi)) gPanelServices.recoverExtraData(reinterpret_cast<DataSpace *>(*dsh));
    // The old state is saved because the clean-up below depends on whether a run has just ended,
    // which the new one no longer tells: 2 becomes 1, 6 becomes 5 and 14 becomes 13.
    const uint32 old = State(vi);
    SetState(vi, (old & (kVIStateMask & ~kVIStateBitActive)) | kVIStateBitIdle);
    if (VIGetExecFlags(vi) & kVIExecModifyOnIdle) SetExecBits(vi, kVIExecDocModified, true);
    UHandle panel = Panel(vi);
    if (gShellServices.isLocked(vi) || (VIGetExecFlags(vi) & kVIExecHeapDisposable) ||
        VIGetReserveCount(vi) > 0) {
        if (panel) gPanelServices.heapApplyWindowStyle(panel);
    }
    SetExecBits(vi, kVIExecRunContinuously, false);
    if (old == kVIStateActive || old == kVIStateActiveReserved ||
        old == kVIStateActiveReservedSub) {
        CallCleanupProcs(VIGetOwnDS(vi));
        if (panel && gPanelServices.isVIBlinking(vi)) gPanelServices.resetBlinkFp(panel);
        // The new state is already stored, so the scan for VIs in state 2 does not count this one.
        CheckSetSystemIdle();
    }
    ReservePanel(vi, 0);
    if (VIRec(vi)->rtMenuInfoID != 0u)
        gEngineHooks.postUserEvent(kRootWindow, kUEvtRTMenuCleared, reinterpret_cast<intptr_t>(vi),
                                   0, 0, 0, 0, 0, 0);
    if (IsStandard(vi) && gShellServices.logFileOpen(vi)) gShellServices.closeLogFile(vi);
    RedrawStateButtons(vi);
}

void SetVIRunning(UHandle vi) {
    if (AnyDataSpaceInUse(vi)) SetState(vi, State(vi) | kVIStateBitRunning);
    RedrawStateButtons(vi);
}

void SetVISuspended(UHandle vi) {
    // What the run left in the controls is checked before the user may
    // change it and resume.
    if (UHandle panel = Panel(vi)) gPanelServices.supCRngCheck(panel);
    // The value 7 holds the idle, active and reserved bits together, so a single-bit test such as
    // the one in ClearVIReserved is true for a suspended VI as well.
    SetState(vi, kVIStateSuspended);
    RedrawStateButtons(vi);
    // The values of controls that the diagram also writes are read again
    // when the run resumes.
    MarkControlIndicatorsChanged(vi);
}

void SetVIRetrying(UHandle vi) {
    SetState(vi, kVIStateRetrying);
    RedrawStateButtons(vi);
}

void SetVIResuming(UHandle vi) {
    SetState(vi, kVIStateResuming);
    RedrawStateButtons(vi);
}

void SetVIReserved(UHandle vi, int32 mode) {
    uint32 state = State(vi);
    const bool reentrant = (VIGetFlags(vi) & kVIFlagReentrant) != 0;
    if (mode == 0) {
        if (UHandle panel = Panel(vi)) gPanelServices.fpEndTextEdit(panel);
        // An idle VI goes from 1 to 4, a reentrant one from 1 to 5. A suspended VI has to keep bit
        // 0x1, or its 7 would turn into 6, the value of an active reserved VI.
        if (state == kVIStateSuspended || state == kVIStateRetrying || reentrant)
            state |= kVIStateBitReserved;
        else
            state = (state | kVIStateBitReserved) & ~kVIStateBitIdle;
        VISetReserveCount(vi, int16(VIGetReserveCount(vi) + 1));
    } else {
        const bool inUse = AnyDataSpaceInUse(vi);
        if (VIGetFlags(vi) & kVIFlagSubroutine) {
            if (!inUse)
                VISetStateWord(vi, VIGetStateWord(vi) & (kVIStateBitIdle | kVIStateBitActive | kVIStateBitReserved));
            return;
        }
        // The order matters: a suspended VI first becomes 12, and with no data space in use the
        // next line takes off 0x8 and leaves 4.
        if (state == kVIStateSuspended && !reentrant) state = kVIStateResuming;
        if (!inUse) state &= ~kVIStateBitRunning;
    }
    VISetStateWord(vi, state & kVIStateMask);
    DrawSetVIReserved(vi, mode);
    ReservePanel(vi, 1);
    RedrawStateButtons(vi);
}

void ClearVIReserved(UHandle vi) {
    if (VIGetReserveCount(vi) > 0) VISetReserveCount(vi, int16(VIGetReserveCount(vi) - 1));
    if (VIGetReserveCount(vi) != 0) return;
    if (!(State(vi) & kVIStateBitActive)) SetVIIdle(vi);
    // The reserved bit goes last because SetVIIdle keeps it: 4 becomes 5 there and 1 here, while
    // an active 6 skips that call and becomes 2.
    VISetStateWord(vi, VIGetStateWord(vi) & (kVIStateBitIdle | kVIStateBitActive));
}

void SetVIBad(UHandle vi) {
    SetState(vi, kVIStateBad);
    if ((VIGetExecFlags(vi) & kVIExecRunContinuously) &&
        !(VIGetExecFlags(vi) & kVIExecKeepContinuous))
        SetExecBits(vi, kVIExecRunContinuously, false);
    RedrawStateButtons(vi);
}

// Changes states but not vi's own error flags. SubVIGood reads those flags when it checks each
// caller's subVIs, so they must be up to date before a call with bad at 0; an error bit still set
// leaves the callers marked.
void ChgVIState(UHandle vi, int32 bad) {
    if (!VIRec(vi)->callers.get() && VIGetKind(vi) != kVIKindProbe)
        DBAssert(kDBSource, __LINE__, "ChgVIState: a VI with a callers list");
    if (bad) {
        SetVIBad(vi);
        for (int32 i = 0; i < VICallerCount(vi); i++) SubVIBad(VICallerAt(vi, i));
    } else {
        SetVIIdle(vi);
        for (int32 i = 0; i < VICallerCount(vi); i++) SubVIGood(VICallerAt(vi, i));
    }
}

void SubVIBad(UHandle vi) { SubVIBadAt(vi, 0); }
void SubVIGood(UHandle vi) { SubVIGoodAt(vi, 0); }

void VINotReservable(UHandle vi) {
    if (VIGetFlags(vi) & kVIFlagReentrant) return;
    NotReservableUpward(vi, 0);
}

void VIReservable(UHandle vi) {
    if (VIGetFlags(vi) & kVIFlagReentrant) return;
    // Each caller looks at vi again as one of its subVIs, so vi's own blocking flags and modes
    // have to be off before this call.
    for (int32 i = 0; i < VICallerCount(vi); i++) SubVIReservable(VICallerAt(vi, i));
}

void SubVIReservable(UHandle vi) { SubVIReservableAt(vi, 0); }

void SetVIFreeRun(UHandle vi) {
    SetExecBits(vi, kVIExecRunContinuously, true);
    RedrawStateButtons(vi);
}

void SetVINoFreeRun(UHandle vi) {
    SetExecBits(vi, kVIExecRunContinuously, false);
    // The run-continuously flag is cleared either way; a VI that is kept continuous only misses
    // the redraw.
    if (!(VIGetExecFlags(vi) & kVIExecKeepContinuous)) RedrawStateButtons(vi);
}

void SetVIOn(UHandle vi) {
    const bool stepping = (VIGetExecFlags(vi) & kVIExecStepping) != 0;
    SetExecBits(vi, kVIExecPaused, false);
    if (stepping) StopStep();
    RedrawStateButtons(vi);
}

void SetVIPaused(UHandle) {}

void ClearVIEdit(UHandle vi, int32 closeHeap, int32) {
    UHandle panel = Panel(vi);
    if (!panel) return;
    // An open window takes precedence over closeHeap: the selection is emptied and the heap stays
    // loaded.
    if (PanelWindow(panel)) {
        gPanelServices.emptySelection(panel);
        return;
    }
    if (closeHeap && VIRec(vi)->keepHeap == 0u) CloseVIHeap(panel, 0);
}

void CheckSetSystemIdle(void) {
    // One VI in state 2 ends the function before anything is changed, so the busy mark and the
    // panel styles are touched only after the whole scan finds none.
    for (UHandle vi = VINextInMemory(nullptr); vi; vi = VINextInMemory(vi))
        if (State(vi) == kVIStateActive) return;
    gEngineHooks.setSystemBusy(0);
    for (UHandle vi = VINextInMemory(nullptr); vi; vi = VINextInMemory(vi)) {
        UHandle panel = Panel(vi);
        FrontPanelObj *root = panel ? FPRootObj(panel) : nullptr;
        if (!root || !(root->flags & kFPRootRunStyle)) continue;
        root->flags = root->flags & ~kFPRootRunStyle;
        gPanelServices.heapApplyWindowStyle(panel);
    }
}

void VIDocMod(UHandle vi, intptr_t h, int32 mask) {
    DBPrintf("Doc Mod in RT!!!!! vi %lx  h %lx  modMask %lx", uint32(uintptr_t(vi)),
             uint32(uintptr_t(h)), mask);
}
