// Run control on the user-interface thread: the Run, Run Continuously and
// Abort commands, the start of a top-level run with its priority inheritance
// and subVI reservations, the services of the end of a run, of suspension
// and of an error stop, retry and resume, and the abort with its wait.
#include <algorithm>
#include <atomic>

#include "exec/callchain.h"
#include "exec/cleanup.h"
#include "exec/dataspace.h"
#include "exec/execatomic.h"
#include "exec/exechooks.h"
#include "exec/execsys.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/runstate.h"
#include "exec/subvi.h"
#include "exec/datalogmode.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"

// Go checks a run, takes its rights through LocalGoRights and queues the data space's own element
// through CallGoProc. User events bring the outcome back: DoneService idles the VI or queues its
// next continuous run, SuspendService readies it for retry or resume, and ResetService turns an
// error stop into an abort. An abort sends its message and then waits in ResetWait; the
// reservations are given back by DoneService, not by the abort itself. These steps share the VI's
// state and continuous mode, the elements' abort flags and the data space's serial.
static const char kDBSource[] = "runcontrol";

namespace {

// Deep enough for any VI hierarchy; stops a broken (cyclic) list.
constexpr int32 kMaxHierarchyDepth = 256;

// The pointer holds only while the handle's block stays put, so code below fetches it again after
// calls that could move the block.
DataSpace *DS(UHandle dsh) { return dsh ? reinterpret_cast<DataSpace *>(*dsh) : nullptr; }

bool IsStandard(UHandle vi) { return VIGetKind(vi) == kVIKindStandard; }
bool RunsContinuously(UHandle vi) { return (VIGetExecFlags(vi) & kVIExecRunContinuously) != 0; }

bool StateIn(int32 state, std::initializer_list<int32> states) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

// The states in which a VI is already running and cannot be started.
bool RunningState(int32 state) {
    return StateIn(state, {kVIStateActive, kVIStateReserved, kVIStateActiveReserved, 8,
                           kVIStateRetrying, kVIStateActiveReservedSub});
}

// Priorities as the data space keeps them: 0..4, and 5 for a
// subroutine-priority VI.
int16 ClampPriority(int32 p) { return int16(std::clamp(p, 0, kSubroutinePriority)); }

// The run slot and the by-priority row follow the effective priority.
void ResolveSlot(DataSpace *ds) {
    // Depends on both effPriority and prefExecSystem, so it has to run again after a change to
    // either one.
    int32 eff = LoadRelaxed(ds->effPriority);
    StoreRelaxed(ds->resolvedSlot, GetESystemIndex(eff, ds->prefExecSystem));
    ds->byPriority = gESysByPriority[ESysPriorityRow(eff)];
}

// The highest effective priority among the data spaces of vi.
int32 HighestEffPriority(UHandle vi, int32 floor) {
    // floor is the least result: a VI without data spaces gives it back unchanged, which lets a
    // caller chain the maximum over several VIs.
    for (UHandle dsh = VIGetOwnDS(vi); dsh; dsh = DS(dsh)->nextClone)
        floor = std::max<int32>(floor, LoadRelaxed(DS(dsh)->effPriority));
    return floor;
}

// Works down the hierarchy and stops where nothing changed, so a subVI reached by several paths is
// passed on again only if its priority moved. A VI without callers, or a reentrant data space
// without a caller, is forced to count as changed, so its subVIs are visited even when its own
// number stays the same.
void AdjustPriorityDepth(UHandle vi, int32 depth) {
    if (!vi || !IsStandard(vi) || depth > kMaxHierarchyDepth) return;
    int16 priority = ClampPriority(VIGetPriority(vi));
    int32 system = VIGetPrefExecSystem(vi);
    bool reentrant = (VIGetFlags(vi) & kVIFlagReentrant) != 0;
    bool changed = false;
    for (UHandle dsh = VIGetOwnDS(vi); dsh; dsh = DS(dsh)->nextClone) {
        DataSpace *ds = DS(dsh);
        ds->priority = priority;
        ds->prefExecSystem = system;
        // The preferred system may be new while the effective priority is not; without this call
        // the slot would keep the old system, as the one below is skipped then.
        ResolveSlot(ds);
        int32 eff = priority;
        bool forced = false;
        if (reentrant) {
            // Each data space of a reentrant VI follows its own caller, so two of them can end
            // with different priorities.
            if (DataSpace *caller = DS(ds->callerDS))
                eff = std::max<int32>(eff, LoadRelaxed(caller->effPriority));
            else
                forced = true;
        } else if (VICallerCount(vi) == 0) {
            forced = true;
        } else {
            // The highest of its own and all its callers' priorities wins: own 1 with callers at 2
            // and 3 gives 3. It is computed afresh from its own priority, so it can also fall once
            // a caller's has fallen.
            for (int32 i = 0; i < VICallerCount(vi); i++)
                eff = HighestEffPriority(VICallerAt(vi, i), eff);
        }
        if (forced || eff != LoadRelaxed(ds->effPriority)) {
            StoreRelaxed(ds->effPriority, ClampPriority(eff));
            ResolveSlot(ds);
            changed = true;
        }
    }
    if (!changed) return;
    for (int32 i = VISubVICount(vi) - 1; i >= 0; i--) AdjustPriorityDepth(VISubVIAt(vi, i), depth + 1);
}

void ReserveDepth(UHandle vi, int32 depth) {
    if (!vi || depth > kMaxHierarchyDepth) return;
    SetVIReserved(vi, 0);
    // Just the first reservation goes on to the subVIs. A subVI reserved by two callers reaches
    // count 2, but its own subVIs are reserved once.
    if (VIGetReserveCount(vi) != 1) return;
    for (int32 i = VISubVICount(vi) - 1; i >= 0; i--) ReserveDepth(VISubVIAt(vi, i), depth + 1);
}

void UnreserveDepth(UHandle vi, int32 depth) {
    if (!vi || depth > kMaxHierarchyDepth) return;
    ClearVIReserved(vi);
    // Mirrors ReserveDepth: going from 2 to 1 leaves the subVIs reserved, and the step to 0
    // releases them. Calls must pair with Reserve for the counts below to balance.
    if (VIGetReserveCount(vi) != 0) return;
    for (int32 i = VISubVICount(vi) - 1; i >= 0; i--) UnreserveDepth(VISubVIAt(vi, i), depth + 1);
}

bool Executable(UHandle dsh) {
    DataSpace *ds = DS(dsh);
    // dsh must not be null here; a data space without a VI counts as not executable.
    return ds->viRecord && !(VIGetFlags(ds->viRecord) & kVIFlagNotExecutable);
}

// Whether a run of the data space can start: its VI is not bad (a subVI
// that cannot run makes its callers bad), it is executable (a VI loaded
// without code, or whose code was not started, is not) and its code filled
// the go slot.
bool CanStart(UHandle dsh) {
    return VIExecState(DS(dsh)->viRecord) != kVIStateBad && Executable(dsh) && DS(dsh)->procs.go;
}

// Readies qe, chosen by a retry or resume slot, and queues it.
void StartQE(QE *qe) {
    // All fields are set before the element is queued, since an execution thread may take it as
    // soon as it is on the run queue.
    qe->link = nullptr;
    qe->waitState = kQEReady;
    qe->startWords[0] = qe->startWords[1] = 0;
    qe->shortCount = 0;
    EnQRunQ(qe);
}

// The data space the VI's panel shows, or its own without a panel.
UHandle ShownDS(UHandle vi) {
    // GetFPHeap loads an absent panel heap, so asking for the shown data space can have that side
    // effect.
    UHandle panel = GetFPHeap(vi);
    UHandle shown = panel ? HeapToDS(panel) : nullptr;
    return shown ? shown : VIGetOwnDS(vi);
}

void ClearAbort(QE *qe) {
    // Atomic stores, because execution threads look at these words too.
    StoreRelaxed(qe->abortFlag, int16(0));
    StoreRelaxed(qe->waitState, int16(kQEReady));
}

// Waits for every listed abort to unwind, giving the dialog an event pass
// each time round; the dialog comes into sight once the wait has lasted
// gResettingDlgDelay milliseconds.
void ResetWait(UHandle vi) {
    uint8 text[256];
    AppString(kResetDialogTextID, "Resetting VI: ", text);
    if (vi) {
        ConstPStr name = VIGetName(vi);
        // Pascal strings hold at most 255 bytes, so a long name is cut. With the built-in 14-byte
        // text, 241 bytes are left for the name.
        int32 room = 255 - text[0];
        int32 n = std::min<int32>(room, name[0]);
        memcpy(text + 1 + text[0], name + 1, size_t(n));
        text[0] = uint8(text[0] + n);
    }
    intptr_t dialog = gEngineHooks.dlgLoad(kResetDialogID, text);
    // Parked out of sight from the start, so that a reset which ends quickly does not flash a
    // dialog.
    if (dialog) gEngineHooks.dlgMove(dialog, kResetDialogOutOfSight, kResetDialogOutOfSight);
    int32 busy = gEngineHooks.stillBusy(0);
    uint32 start = MilliSecs();
    bool shown = false;
    for (;;) {
        // One event pass each time round, with the dialog or, when there is
        // none, without: the reset may need the user-interface thread's
        // events to end.
        gEngineHooks.dlgBoxStep(dialog);
        // More than a test: each call also requeues waiting elements and drops unwound data spaces
        // from the list, so the unwinding depends on this being called repeatedly.
        if (IsResetComplete()) break;
        ThThreadSleep(1);
        gEngineHooks.stillBusy(busy);
        // The unsigned difference survives a wrap of the millisecond counter: from 0xFFFFFFF0 to
        // 0x10 is 32 ms.
        if (!shown && int32(MilliSecs() - start) >= LoadRelaxed(gResettingDlgDelay)) {
            shown = true;
            if (dialog) {
                gEngineHooks.dlgMove(dialog, kDialogCentre, kDialogCentre);
                gEngineHooks.dlgShow(dialog);
            }
        }
    }
    gEngineHooks.stillBusy(busy);
    if (dialog) gEngineHooks.dlgUnload(dialog);
    // Runs that ended during the wait have posted event 6; serving it here lets their end be
    // handled before the abort returns.
    gEngineHooks.serveQueuedUserEvents(kUEvtDone);
}

}  // namespace

// ---- Commands ----

MgErr DoRunCommand(UHandle vi, int32 resumeAllowed) {
    if (!vi) return mgErrArg;
    int32 state = VIExecState(vi);
    // Refused before the panel is touched, so a refused command neither loads a panel heap nor
    // ends a text edit.
    if (StateIn(state, {2, 4, 6, 8, 9, 14})) {
        DBPrintf("DoRunCommand: \"%p\" can not be run. eState=0x%lx", VIGetName(vi), state);
        return kRunErrCannotRun;
    }
    UHandle panel = GetFPHeap(vi);
    if (!panel) {
        DBPrintf("DoRunCommand: \"%p\" can not be run. fpHeap not open", VIGetName(vi));
        return kRunErrNoPanel;
    }
    // The edit is ended before the range check, so that the check does not run with an edit still
    // open.
    gPanelServices.fpEndTextEdit(panel);
    if (FPHasCtrlRangeErr(panel)) {
        DBPrintf("DoRunCommand: \"%p\" can not be run. fp control error", VIGetName(vi));
        return kRunErrControlRange;
    }
    switch (state) {
        case kVIStateBad:
            gPanelServices.heapApplyWindowStyle(panel);
            gEngineHooks.showVIRunOnlyErrs(vi);
            return kRunErrBadVI;
        case kVIStateIdle:
        case kVIStateIdleReserved:
        case kVIStateIdleReservedSub: {
            // A VI of another kind gets 0 here without a run being started.
            if (!IsStandard(vi)) return 0;
            UHandle dsh = VIGetOwnDS(vi);
            if (!dsh) return kRunErrBadVI;
            // Only kRunErrBadVI passes through; other failures become kRunErrCannotRun, such as
            // Go's 1 for an unusable log path, which would otherwise reach the caller as a result
            // it has no text for.
            if (MgErr err = Go(dsh)) return err == kRunErrBadVI ? err : kRunErrCannotRun;
            return 0;
        }
        case kVIStateSuspended: {
            if (!resumeAllowed) return kRunErrCannotRun;
            // The state changes and the control values are copied before RetryCore queues an
            // element, so the retried run finds both in place.
            SetVIRetrying(vi);
            UHandle shown = ShownDS(vi);
            gPanelServices.fpCopyControlValues(panel);
            if (!gRemoteExecEngine) RetryCore(shown);
            return 0;
        }
        default:
            DBPrintf("DoRunCommand: \"%p\" unknown eState=0x%lx", VIGetName(vi), state);
            return kRunErrCannotRun;
    }
}

void DoFreeRunCommand(UHandle vi) {
    if (!vi) return;
    int32 state = VIExecState(vi);
    UHandle panel = GetFPHeap(vi);
    if (state == kVIStateReserved || state == kVIStateBad) return;
    if (state == kVIStateSuspended && FPHasIndRangeErr(panel)) return;
    // A control in range error blocks a new continuous run, but a VI already in that mode can
    // still be switched out of it.
    if (FPHasCtrlRangeErr(panel) && state != kVIStateSuspended && !RunsContinuously(vi)) return;
    switch (state) {
        case kVIStateIdle:
        case kVIStateIdleReserved:
        case kVIStateIdleReservedSub:
            if (!VIGetOwnDS(vi)) break;
            // The mode is set ahead of the start and taken back if Go fails, so that a VI that did
            // not start is not left marked as continuous.
            SetVIFreeRun(vi);
            if (Go(VIGetOwnDS(vi))) SetVINoFreeRun(vi);
            break;
        case kVIStateActive:
        case kVIStateActiveReserved:
        case kVIStateActiveReservedSub:
            // The current run is not disturbed; DoneService reads the mode when that run ends and
            // then either starts the next one or goes idle.
            if (RunsContinuously(vi))
                SetVINoFreeRun(vi);
            else
                SetVIFreeRun(vi);
            break;
        case kVIStateSuspended:
            // With the mode off first, the resumed run is the last one.
            SetVINoFreeRun(vi);
            Resume(vi);
            break;
        case kVIStateRetrying:
            SetVINoFreeRun(vi);
            ResetVI(ShownDS(vi));
            break;
        default:
            if (RunsContinuously(vi)) SetVINoFreeRun(vi);
            break;
    }
}

MgErr Go(UHandle dsh) {
    DataSpace *ds = DS(dsh);
    if (!ds || ds->magic != kMagicDATA) {
        DBAssert(kDBSource, __LINE__, "data space magic");
        return mgErrArg;
    }
    UHandle vi = ds->viRecord;
    // Tested before anything is changed, so a refusal needs no undoing.
    if (!CanStart(dsh)) {
        DBPrintf("Go: \"%p\" can not be run. bad or without executable code", VIGetName(vi));
        return kRunErrBadVI;
    }
    UHandle panel = IsStandard(vi) ? GetFPHeap(vi) : nullptr;
    if (panel) {
        gPanelServices.fpEmptySelection(panel);
        UHandle shown = HeapToDS(panel);
        // ChangeHeapCurDS updates the operate values itself, so the separate update is for a panel
        // that already shows this data space and has no window.
        if (shown != dsh)
            ChangeHeapCurDS(panel, shown, dsh);
        else if (!PanelWindow(panel))
            gPanelServices.fpHeapOpValueUpdate(panel);
    }
    // Comes before the rights are taken: a failure here leaves no active state or reservation
    // behind.
    if (PrepareAllLogPathsForRun(vi, 1) != 0) return 1;
    if (!gRemoteExecEngine) {
        if (MgErr err = LocalGoRights(vi, DS(dsh))) return err;
    }
    if (panel && gPanelServices.isVIBlinking(vi)) gPanelServices.panelStartBlink(panel);
    // The values must be in the data space before the element is queued, as the run may read them
    // at once.
    if (panel) gPanelServices.fpCopyControlValues(panel);
    CallGoProcSelect(dsh, VIGetPriority(vi));
    return 0;
}

MgErr LocalGoRights(UHandle vi, DataSpace *ds) {
    bool standard = IsStandard(vi);
    int32 state = VIExecState(vi);
    if (standard && RunningState(state)) {
        DBPrintf("LocalGoRights: \"%p\" can not be run. eState=0x%lx", VIGetName(vi), state);
        return kRunErrCannotRun;
    }
    // DoneService undoes these steps when the run ends: idle state, subVIs unreserved, VI
    // reservable again. A VI that is not standard takes only the active state.
    SetVIActive(vi);
    if (!standard) return 0;
    if (ds->runFlags) StoreRelaxed(ds->runFlags[kRunFlagsCallerWord], int32(0));
    ds->prefExecSystem = VIGetPrefExecSystem(vi);
    ds->priority = ClampPriority(VIGetPriority(vi));
    AdjustPriority(vi);
    VINotReservable(vi);
    for (int32 i = VISubVICount(vi) - 1; i >= 0; i--) Reserve(VISubVIAt(vi, i));
    return 0;
}

void CallGoProcSelect(UHandle dsh, int32 priority) {
    if (!gRemoteExecEngine) CallGoProc(dsh, priority);
}

void CallGoProc(UHandle dsh, int32 priority) {
    DataSpace *ds = DS(dsh);
    QE *qe = &ds->ownQE;
    // Clamped to 0..5, so 7 is queued as 5 and -1 as 0.
    qe->qPriority = ClampPriority(priority);
    qe->link = nullptr;
    qe->waitState = kQEReady;
    qe->startWords[0] = qe->startWords[1] = 0;
    qe->shortCount = 0;
    qe->runFlags = ds->runFlags;
    if (!ds->procs.go || !Executable(dsh)) {
        DBAssert(kDBSource, __LINE__, "go procedure of executable code");
        return;
    }
    // The go procedure gets the data space with its own element already reset, and has to return
    // before the element is queued and can run.
    ds->procs.go(ds);
    EnQRunQ(qe);
}

void Reserve(UHandle vi) { ReserveDepth(vi, 0); }
void Unreserve(UHandle vi) { UnreserveDepth(vi, 0); }
void AdjustPriority(UHandle vi) { AdjustPriorityDepth(vi, 0); }

// ---- The end of a run ----

void DoneService(UHandle dsh) {
    DataSpace *ds = DS(dsh);
    if (!ds || ds->magic != kMagicDATA) {
        DBAssert(kDBSource, __LINE__, "data space magic");
        return;
    }
    UHandle vi = ds->viRecord;
    // Read up front, because ClearAbort below wipes the flag that the later branches depend on.
    bool aborted = LoadRelaxed(ds->ownQE.abortFlag) == 1;
    if (VIGetKind(vi) == kVIKindProxyCaller) {
        gEngineHooks.pxCallerDone(dsh, aborted ? 1 : 0);
        if (aborted) {
            CallResetCleanupProcs(dsh);
            // Fetched through the handle again after the cleanup procedures, which might have
            // moved the block.
            ClearAbort(&DS(dsh)->ownQE);
            ClearAbort(&DS(dsh)->entry.entryQE);
        }
        return;
    }
    // A top-level run has no entry element for user event 11 to requeue: the
    // panel is logged and printed at completion here, once each run that was
    // not aborted ends (continuous runs included).
    if (!aborted) RunCompletionService(ds);
    UHandle panel = GetFPHeap(vi);
    // A continuous run also ends when a control has gone out of range, since the next round would
    // start with a bad value.
    if (aborted || !RunsContinuously(vi) || FPHasCtrlRangeErr(panel)) {
        SetVINoFreeRun(vi);
        if (aborted) {
            CallResetCleanupProcs(dsh);
            ClearAbort(&DS(dsh)->ownQE);
        }
        // A run that was suspended and then retried or resumed ends as the
        // active run it was.
        int32 state = VIExecState(vi);
        if (state == kVIStateRetrying || state == kVIStateResuming)
            VISetStateWord(vi, (VIGetStateWord(vi) & ~kVIStateMask) | kVIStateActive);
        SetVIIdle(vi);
        // Matches the Reserve calls of LocalGoRights one for one. The rounds of a continuous run
        // skip this, so their reservations last until the final one.
        for (int32 i = VISubVICount(vi) - 1; i >= 0; i--) Unreserve(VISubVIAt(vi, i));
        VIReservable(vi);
        return;
    }
    if (IsStandard(vi) && panel) gPanelServices.fpCopyControlValues(panel);
    // The next round starts from CallGoProc and not Go: the VI stays active and keeps its rights,
    // so only the cleanup and fresh control values are needed.
    CallCleanupProcs(dsh);
    CallGoProc(dsh, VIGetPriority(vi));
}

// ---- Suspension, retry and resume ----

int32 HandleRetryReset(DataSpace *ds) {
    // RemQEVIEntry sets these flags under the same lock, so an abort cannot slip in between the
    // reading and the decision.
    ThMutexGuard rights(ds->entry.dsRights);
    QE *entryQE = &ds->entry.entryQE;
    // Starts behind the entry element, whose own flag must survive to tell whether an abort is
    // under way.
    for (QE *e = entryQE->clumpNext; e; e = e->clumpNext) StoreRelaxed(e->abortFlag, int16(0));
    if (LoadRelaxed(entryQE->abortFlag) == 1) {
        // A whole-hierarchy reset with no element leaves hierarchyReset at 1, and the run may be
        // retried. With 0 the entry element goes back to waiting and no retry is offered.
        if (ds->hierarchyReset) {
            StoreRelaxed(entryQE->waitState, int16(kQEReady));
            ds->retryPending = 1;
            return ds->hierarchyReset;
        }
        StoreRelaxed(entryQE->waitState, int16(kQEWaiting));
        return 0;
    }
    ds->retryPending = 1;
    return 1;
}

void SuspendService(DataSpace *ds) {
    if (!ds || ds->magic != kMagicDATA) {
        DBAssert(kDBSource, __LINE__, "data space magic");
        return;
    }
    UHandle vi = ds->viRecord;
    if (HandleRetryReset(ds)) {
        SetVISuspended(vi);
        // Error stops posted before the suspension carry the old serial and are dropped by
        // ResetService: one posted with 4 no longer matches 5.
        std::atomic_ref<int32>(ds->serial).fetch_add(1, std::memory_order_relaxed);
        StoreRelaxed(ds->entry.entryQE.abortFlag, int16(0));
    } else {
        // Part of the hierarchy is still unwinding, so the VI goes on to resuming and is not
        // offered for a retry.
        SetVIResuming(vi);
    }
}

void RetryCore(UHandle dsh) {
    DataSpace *ds = DS(dsh);
    if (!ds || !ds->procs.retry || !Executable(dsh)) {
        DBAssert(kDBSource, __LINE__, "retry procedure of executable code");
        return;
    }
    // The procedure chooses the element to run; a null result queues nothing.
    if (QE *qe = ds->procs.retry(ds)) StartQE(qe);
}

void ResumeCore(UHandle dsh) {
    DataSpace *ds = DS(dsh);
    if (!ds || !ds->procs.resume || !Executable(dsh)) {
        DBAssert(kDBSource, __LINE__, "resume procedure of executable code");
        return;
    }
    gPanelServices.recoverExtraData(ds);
    // The panel service may have moved the data space, so the earlier pointer is not used again.
    ds = DS(dsh);
    if (QE *qe = ds->procs.resume(ds)) StartQE(qe);
}

void Resume(UHandle vi) {
    if (!vi) return;
    SetVIResuming(vi);
    if (!gRemoteExecEngine) ResumeCore(ShownDS(vi));
}

// ---- Abort ----

void DoResetCommand(UHandle vi) {
    if (!vi || gRemoteExecEngine) return;
    UHandle shown = ShownDS(vi);
    // Aborting from a subVI's panel ends the top-level run that the shown data space belongs to,
    // not just that subVI.
    UHandle top = GetTopLevelExecVIDS(shown, 0);
    // Covers a continuous VI for which no top level was found, and only while its panel shows its
    // own data space.
    if (!top && RunsContinuously(vi) && shown == VIGetOwnDS(vi)) top = shown;
    if (top) ResetVI(top);
}

MgErr ResetVI(UHandle dsh) {
    DataSpace *ds = DS(dsh);
    if (!ds) return mgErrArg;
    UHandle vi = ds->viRecord;
    if (!StateIn(VIExecState(vi), {2, 6, 9, 14})) return kRunErrCannotRun;
    if (VIGetKind(vi) == kVIKindProxyCaller)
        gEngineHooks.resetPxCaller(dsh);
    else
        Reset(dsh);
    return 0;
}

void Reset(UHandle dsh) {
    DataSpace *ds = DS(dsh);
    if (!ds) return;
    UHandle vi = ds->viRecord;
    int32 state = VIExecState(vi);
    QE *qe = nullptr;
    if (StateIn(state, {2, 6, 14})) {
        qe = &ds->ownQE;
    } else if (state != kVIStateRetrying) {
        DBAssert(kDBSource, __LINE__, "reset of a running or retrying VI");
        return;
    }
    int32 expected = 0;
    // Only the first reset waits. A second one, which can arrive through the event passes of
    // ResetWait, still sends its abort but returns at once; the outer wait covers it, because it
    // ends only when the whole list is empty.
    bool mine = std::atomic_ref<int32>(gResetInProgress).compare_exchange_strong(expected, 1);
    CodeResetMsg(dsh, qe);
    if (!mine) return;
    ResetWait(vi);
    StoreRelaxed(gResetInProgress, int32(0));
}

void ResetService(UHandle dsh, intptr_t object, int32 code, int32 source, int32 serial) {
    DataSpace *ds = DS(dsh);
    if (!ds || ds->magic != kMagicDATA) return;
    // The run that reported the error has since been aborted or suspended, so a late event must
    // not stop the present one.
    if (serial != LoadRelaxed(ds->serial)) return;
    UHandle vi = ds->viRecord;
    VIErrorNotify(vi, dsh, reinterpret_cast<UHandle>(object), source, code);
    if (VIGetKind(vi) != kVIKindProxyCaller) Reset(dsh);
}

void VIErrorNotify(UHandle vi, UHandle dsh, UHandle subVI, int32 index, MgErr code) {
    if (!vi) return;
    if (VIGetKind(vi) == kVIKindProxyCaller) {
        gEngineHooks.pxCallerErrorNotify(vi, dsh, code);
        return;
    }
    // Only the message is left out; ResetService still aborts the run.
    if (code == mgErrCancelled) return;
    uint8 format[256], kind[256], label[256];
    label[0] = 0;
    AppIndString(kErrorStopStringsID, 3,
                 "VI \"%p\" was stopped at %p %p 0x%lx of subVI \"%p\"", format);
    // The sign of index tells the two apart: -3 is reported as control 3, and 3 as node 3.
    if (index < 0)
        AppIndString(kErrorStopStringsID, 1, "control", kind);
    else
        AppIndString(kErrorStopStringsID, 2, "node", kind);
    uint8 message[256];
    PPrintfp(message, format, VIGetName(vi), kind, label, index < 0 ? -index : index,
             subVI ? VIGetName(subVI) : label);
    gEngineHooks.errDialog(code, message);
}

int32 StopStep(void) { return 0; }

// ---- Panels and data spaces ----

void SetDataSpaceFPHeapStatus(UHandle dsh, UHandle panelHeap, int16 status) {
    DataSpace *ds = DS(dsh);
    if (!ds) return;
    gPanelServices.fpDCOFixDSDisplayFlags(dsh, panelHeap);
    ds = DS(dsh);
    ds->panelHeap = panelHeap;
    ds->panelUpdate = status;
    ds->panelHeapStatus = status;
}

void SetDataSpaceWindowStatus(UHandle panelHeap, int32 open) {
    // A panel that shows no data space is passed over.
    if (DataSpace *ds = DS(HeapToDS(panelHeap))) StoreRelaxed(ds->panelWindowOpen, open);
}

void ChangeHeapCurDS(UHandle panelHeap, UHandle oldDsh, UHandle newDsh) {
    const ObjHeapHdrExtension *ext = PanelHdrExt(panelHeap);
    if (!ext) return;
    // The old data space is marked first, while it is still at hand; SetDataSpaceWindowStatus
    // below reaches only the one now shown.
    if (DataSpace *old = DS(oldDsh)) StoreRelaxed(old->panelWindowOpen, int32(0));
    // Has to precede SetDataSpaceWindowStatus, which finds its data space through HeapToDS and
    // would otherwise mark the old one.
    HeapSetShownDS(panelHeap, newDsh);
    SetDataSpaceFPHeapStatus(newDsh, panelHeap, 1);
    SetDataSpaceWindowStatus(panelHeap, PanelWindow(panelHeap) ? 1 : 0);
    if (oldDsh) {
        UHandle vi = PanelHdrExt(panelHeap)->vi;
        int16 status = vi && (VIGetFlags(vi) & kVIFlagPanelWithoutHeap) ? 1 : 0;
        SetDataSpaceFPHeapStatus(oldDsh, panelHeap, status);
        // The call above has just stored the panel heap in the old data space; it stays there only
        // if the VI has kVIFlagPanelWithoutHeap, and is cleared otherwise.
        DS(oldDsh)->panelHeap = status ? panelHeap : nullptr;
    }
    gPanelServices.fpHeapOpValueUpdate(panelHeap);
    if (PanelWindow(panelHeap)) gPanelServices.panelUpdateWindow(panelHeap);
}
