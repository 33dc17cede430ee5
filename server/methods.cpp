// ThisApp's method procedures (slots 6 and 9): what every VI method does
// around its selector (the VI kinds a row allows, the panel a row needs,
// the reference's mark on its VI), and the methods that run but those of
// control values (server/methodvalues.cpp): "Run VI" with the operation a
// caller may wait on and its two cleanup procedures, "Abort VI",
// "Reinitialize All To Default", the import of VI strings, the panel image,
// panel printing, the lock state and "Convert Type and Data".
#include "server/methods.h"

#include <cstring>

#include "exec/cleanup.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "objects/actionrec.h"
#include "objects/transact.h"
#include "server/access.h"
#include "server/asyncref.h"
#include "server/classtable.h"
#include "server/methods_internal.h"
#include "server/propvalue.h"
#include "shell/appmanagers.h"
#include "types/datamgr.h"
#include "types/oldform.h"
#include "windows/wstartup.h"

namespace {

constexpr const char kDBSource[] = "methods";

// The run flags that keep a VI from being reinitialised or imported into:
// running continuously, retrieving datalog records, not reservable.
constexpr uint32 kBusyExecFlags = kVIExecRunContinuously | kVIExecRetrieveMode | kVIExecNotReservableMode;

// The reply bit of a transaction that ran out of memory.
constexpr int32 kReplyOutOfMemory = 0x10;

// Aborts the VI's top-level run, when it has one, and waits until it has
// unwound.
void AbortTopLevelRun(UHandle vi) {
    if (!VIRunsAtTopLevel(vi)) return;
    if (UHandle dsh = VIGetOwnDS(vi)) Reset(dsh);
}

// ---- "Run VI" ----

void RunVIEnded(intptr_t cookie);
void RunVIAborted(intptr_t cookie);

// Removes both cleanup procedures of the operation.
void RemoveRunVICleanups(uint32 cookie) {
    CoreRTSetCleanupProc(nullptr, nullptr, RunVIEnded, intptr_t(cookie), kCleanupRemove);
    CoreRTSetCleanupProc(nullptr, nullptr, RunVIAborted, intptr_t(cookie), kCleanupRemove);
}

// The end of a waited-for run: the other procedure goes, the operation
// leaves its application's list, its completion runs with err and text (a
// C string or null), and the operation is freed. The procedures run on the
// user-interface thread when the run ends (mode 2) or is aborted (mode 3);
// they are registered with the operation's cookie, so that one whose
// operation has gone does nothing.
void FinishRunVI(uint32 cookie, MgErr err, const char *text) {
    RemoveRunVICleanups(cookie);
    AsyncRef *op = ResolveAsyncRef(cookie);
    if (!op) return;
    if (op->app) UnlinkAsyncRef(&op->app->asyncList, op);
    uint8 errText[256];
    op->error = err;
    if (text) {
        errText[0] = uint8(strlen(text));
        memcpy(errText + 1, text, errText[0]);
        op->errText = errText;
    }
    if (op->completion) op->completion(op);
    op->errText = nullptr;
    DisposeAsyncRef(op);
}

void RunVIEnded(intptr_t cookie) { FinishRunVI(uint32(cookie), mgNoErr, nullptr); }
void RunVIAborted(intptr_t cookie) { FinishRunVI(uint32(cookie), kVIErrAborted, "VI was aborted"); }

// Starts the VI; with the boolean true (or absent) the caller waits on an
// operation that completes when the run ends.
// Returns: DoRunCommand's error; mgNoErr for a run nobody waits on;
// mgErrNetInProgress and *a.outOp; mgErrArg without a completion or a place
// for the operation; mgErrMemFull when the operation or its cleanup
// procedures cannot be made, the run then aborted and nothing of the
// operation left.
MgErr RunVIMethod(AppOpArgs &a) {
    if (!a.completion || !a.outOp) return mgErrArg;
    UHandle vi = a.viro->vi;
    if (MgErr err = DoRunCommand(vi, 0)) return err;
    if (MethParam(a, 1) && !GetBool(MethParam(a, 1))) return mgNoErr;
    AsyncRef *op = NewAsyncRef(a.completion, kAsyncVIDoMethodOp, a.viro->app, a.viro, nullptr, 0);
    bool made = op != nullptr;
    if (made) {
        op->value1 = kVIMethodRunVI;
        op->value2 = a.count;
        op->value3 = reinterpret_cast<intptr_t>(a.vector);
        made = CoreRTSetCleanupProc(vi, nullptr, RunVIEnded, intptr_t(op->cookie), kCleanupOnStop) &&
               CoreRTSetCleanupProc(vi, nullptr, RunVIAborted, intptr_t(op->cookie), kCleanupOnReset);
    }
    if (!made) {
        // Neither procedure may outlive the operation: one left behind would
        // run at a later end of this VI's run.
        if (op) {
            RemoveRunVICleanups(op->cookie);
            DisposeAsyncRef(op);
        }
        AbortTopLevelRun(vi);
        return mgErrMemFull;
    }
    LinkAsyncRef(&a.viro->app->asyncList, op);
    *a.outOp = op;
    return mgErrNetInProgress;
}

// ---- Other VI methods ----

MgErr AbortVIMethod(AppOpArgs &a) {
    UHandle vi = a.viro->vi;
    if (!VIRunsAtTopLevel(vi)) return mgErrArg;
    AbortTopLevelRun(vi);
    return mgNoErr;
}

MgErr ReinitToDefaultMethod(AppOpArgs &a) {
    UHandle vi = a.viro->vi;
    if (VIGetExecFlags(vi) & kBusyExecFlags) return kVIErrNotIdle;
    const int32 reply = DoTransaction(reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi)), nullptr, kActResetDefaults, nullptr);
    if (reply & kReplyOutOfMemory) return mgErrMemFull;
    if (reply) DBPrintf("DoTransaction of %s returned 0x%lx", MethSelectorStr(a.selector), long(reply));
    return mgNoErr;
}

// Whether VI strings may be imported into the reference's VI now: the
// reference holds it for editing, or the VI is idle, in no busy mode, and
// no other reference holds it for editing or calling.
bool MayImportStrings(VIRefObj *viro) {
    UHandle vi = viro->vi;
    int32 reservation;
    {
        ThMutexGuard guard(gVIRefMutex);
        reservation = viro->reservation;
    }
    if (reservation == kVIRefReservedForEditing) return true;
    const int32 state = VIExecState(vi);
    return !(VIGetExecFlags(vi) & kBusyExecFlags) && (state == kVIStateBad || state == kVIStateIdle) &&
           !VIHasRefsInXReservation(vi, kVIRefReservedForEditing) &&
           !VIHasRefsInXReservation(vi, kVIRefReservedForCalling);
}

MgErr ImportStringsMethod(AppOpArgs &a) {
    if (!MayImportStrings(a.viro)) return kVIErrNotIdle;
    FPath strings = MethParam(a, 1) ? GetPath(MethParam(a, 1)) : nullptr;
    if (!strings || !FIsAPath(strings)) return kVIErrMissingParam;
    FPath report = MethParam(a, 3) ? GetPath(MethParam(a, 3)) : nullptr;
    if (report && !FIsAPath(report)) report = nullptr;
    // Another program names no file of this machine to write: its report
    // path is refused. It reads only a strings file that the exported-VI
    // list lets it reach, and raises no alert on this machine's screen.
    const bool remote = IsRemoteCall(a.viro->app, a.flags);
    if (report && remote) {
        DBPrintf("A remote app tried to import VI strings with a report file (which is forbidden)!!");
        return kVIErrAccessDenied;
    }
    if (remote) {
        uint8 name[256] = {0};
        FNamePtr(strings, name);
        if (!QBSViAccessAllowed(name, strings)) return kVIErrAccessDenied;
    }
    // Only a regular file is read: a FIFO or a device could hold the
    // user-interface thread.
    File fd = nullptr;
    if (MgErr err = FMOpenRegular(&fd, strings, denyNeither)) return err;
    FMClose(fd);
    const uint8 showAlerts = !remote && MethParam(a, 2) && GetBool(MethParam(a, 2)) ? 1 : 0;
    return MgErr(gAppManagers.importVIStrings(a.viro->vi, strings, showAlerts, report));
}

MgErr GetPanelImageMethod(AppOpArgs &a) {
    int32 depth = MethParam(a, 2) ? GetI32(MethParam(a, 2)) : 8;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) depth = 8;
    const bool visibleOnly = !MethParam(a, 1) || GetBool(MethParam(a, 1));
    void *pixelsSlot = MethParam(a, 3), *colorsSlot = MethParam(a, 4), *boundsOut = MethParam(a, 5);
    UHandle pixels = pixelsSlot ? LoadHandleSlot(pixelsSlot) : nullptr;
    UHandle colors = colorsSlot ? LoadHandleSlot(colorsSlot) : nullptr;
    Rect bounds{};
    const MgErr err = gAppManagers.viGetPanelImage(a.viro->vi, &depth, visibleOnly ? 0 : 1, &pixels,
                                                   colorsSlot ? &colors : nullptr, &bounds);
    // The arrays go where the caller asked for them; one it gave no place
    // for is freed.
    if (pixelsSlot)
        StoreHandleSlot(pixelsSlot, pixels);
    else if (pixels)
        DSDisposeHandle(pixels);
    if (colorsSlot) StoreHandleSlot(colorsSlot, colors);
    if (!err && boundsOut) PutRect(boundsOut, bounds);
    return err;
}

MgErr PrintPanelMethod(AppOpArgs &a) {
    const int32 entirePanel = MethParam(a, 1) && GetBool(MethParam(a, 1)) ? 1 : 0;
    return gAppManagers.viPrintPanel(a.viro->vi, entirePanel);
}

MgErr GetLockStateMethod(AppOpArgs &a) {
    if (void *state = MethParam(a, 0)) PutI32(state, 2);  // "Locked (No Password)"
    if (void *password = MethParam(a, 1)) PutBool(password, false);
    return mgNoErr;
}

// The selectors of slot 6.
MgErr RunVIMethodOf(AppOpArgs &a) {
    switch (a.selector) {
        case kVIMethodImportStrings: return ImportStringsMethod(a);
        case kVIMethodRunVI: return RunVIMethod(a);
        case kVIMethodAbortVI: return AbortVIMethod(a);
        case kVIMethodSetControlValue: return SetControlValueMethod(a);
        case kVIMethodGetControlValue: return GetControlValueMethod(a);
        case kVIMethodReinitToDefault: return ReinitToDefaultMethod(a);
        case kVIMethodGetPanelImage: return GetPanelImageMethod(a);
        case kVIMethodPrintPanel: return PrintPanelMethod(a);
        case kVIMethodGetAllControlValues: return GetAllControlValuesMethod(a);
        case kVIMethodGetLockState: return GetLockStateMethod(a);
        case 1000: case 1002: case 1005: case 1006: case 1007: case 1008: case 1011: case 1018: case 1022:
            return kVIErrUnsupported;
        default:  // the empty rows 1013-1015, 1017 and numbers outside the table
            DBPrintf("ThisApp_VIDoMethod: bad selector: %ld", long(a.selector));
            return kVIErrBadMethod;
    }
}

// ---- Application methods ----

MgErr ConvertTypeAndDataMethod(AppOpArgs &a) {
    void *toOld = MethParam(a, 1), *typeIn = MethParam(a, 2), *dataIn = MethParam(a, 3);
    if (!toOld || !typeIn || !dataIn) return mgErrArg;
    UHandle typeOut = MethParam(a, 4) ? LoadHandleSlot(MethParam(a, 4)) : nullptr;
    UHandle dataOut = MethParam(a, 5) ? LoadHandleSlot(MethParam(a, 5)) : nullptr;
    if (!typeOut && !dataOut) return mgNoErr;
    return ConvertTDAndData(LoadHandleSlot(typeIn), typeOut, LoadHandleSlot(dataIn), dataOut,
                            GetBool(toOld) ? 1 : 0);
}

}  // namespace

extern "C" const char *MethSelectorStr(int32 selector) {
    for (int32 cls : {kQBClassApp, kQBClassVI})
        if (const QBMethRow *row = QBMethPtr(cls, selector); row && row->name) return row->name;
    return "unknown method selector";
}

MgErr ThisAppVIDoMethod(AppOpArgs &a) {
    VIRefObj *viro = a.viro;
    UHandle vi = viro->vi;
    const QBMethRow *row = QBMethPtr(kQBClassVI, a.selector);
    const int32 flags = row ? row->flags : 0;
    const int32 kind = VIGetKind(vi);
    if ((kind == kVIKindCustomControl && !(flags & kQBFlagControlVI)) ||
        (kind == kVIKindGlobal && !(flags & kQBFlagGlobalVI)))
        return kVIErrWrongVIType;
    if (flags & kQBFlagNeedsPanel)
        if (MgErr err = VIRefHoldPanel(viro)) return err;
    const uint32 before = VIGetLoadFlags(vi);
    if (!(viro->flags & kVIRefOptNoServerMark)) VISetLoadFlags(vi, before | kVIRefFlagServerOp);
    if (VIRef current = VICurrentRef(vi))
        DBPrintf("YIKES!!! ThisApp_DoVIMethod: already has curRef set to 0x%08lx!!!", long(current));
    VISetCurrentRef(vi, viro->cookie);
    const MgErr err = RunVIMethodOf(a);
    // The method may have closed nothing but may have run a nested loop:
    // the VI is still in memory, its reference holds it.
    VISetCurrentRef(vi, 0);
    if (!(before & kVIRefFlagServerOp)) VISetLoadFlags(vi, VIGetLoadFlags(vi) & ~kVIRefFlagServerOp);
    return err;
}

MgErr ThisAppAppDoMethod(AppOpArgs &a) {
    switch (a.selector) {
        case kAppMethodBringToFront:
            WActivateApp(0);
            return mgNoErr;
        case kAppMethodConvertTypeAndData:
            return ConvertTypeAndDataMethod(a);
        default:
            return kVIErrBadMethod;
    }
}

MgErr ThisAppKillRunVIWait(QBAppObj *app, AsyncRef *op) {
    if (op->value1 != kVIMethodRunVI) {
        DBAssert(kDBSource, __LINE__, "ThisApp_KillAsyncRef: kAsyncVIDoMethodOp without Run VI");
        op->completion = nullptr;
        return mgErrGeneric;
    }
    VIRefObj *viro = ResolveVIRef(op->viRef);
    op->completion = nullptr;
    if (!viro) return mgNoErr;
    // Nobody waits any more: the operation and its procedures go before the
    // run is aborted, so that the abort completes nothing.
    UHandle vi = viro->vi;
    UnlinkAsyncRef(&app->asyncList, op);
    RemoveRunVICleanups(op->cookie);
    DisposeAsyncRef(op);
    AbortTopLevelRun(vi);
    return mgNoErr;
}
