// LoadInstrument: the fixed order in which a VI file's resources become a
// VI in memory, the undo stages that give everything back when a step
// fails, and the report of the failure; also the closing of the VI file
// and the program's versions.
#include <cstring>

#include "exec/codeblock.h"
#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "loader/heapload.h"
#include "exec/linker.h"
#include "loader/linkinfo.h"
#include "loader/linkinfo_internal.h"
#include "loader/loader_internal.h"
#include "loader/loadhooks.h"
#include "loader/reentrant.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "exec/transfer.h"
#include "exec/virecord.h"
#include "loader/vititle.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"
#include "types/dataspace.h"
#include "types/datamgr.h"
#include "types/typeheap.h"

int32 gQBLoadErrorCode = 0;
int32 gQBLoadSilentExit = 0;
uint32 gFileBCDVersion = kProgramBCDVersion;
uint32 gOldestCompatVers = kOldestCompatBCDVersion;

namespace {

// The data-space counts of VIs saved before this version are not kept.
constexpr uint32 kDCOCountVersion = 0x05008007;
// The root's action once a loaded panel is in place.
constexpr int32 kPanelLoadedAction = 55;

// The class under which the VI is published.
uint32 RecordClass(UHandle vi) { return VIGetKind(vi) == kVIKindCustomControl ? kRsrcKindQBCC : kRsrcKindQBIN; }

// Removes the 'VIDS' public of the VI's name when it is the VI's own data
// space (a public of another VI of that name stays).
void RemoveOwnDSPublic(UHandle vi, UHandle dsh) {
    uint8 name[256];
    PStrCpy(name, VIGetName(vi));
    int32 row = 0;
    if (PublicPresent(name, kRsrcKindVIDS, &row) && LinkRowAt(row)->object == uintptr_t(dsh)) RemPublicRow(row);
}

// ---- The data space and its link information ----

bool BuildDataSpace(LoaderRun &run) {
    UHandle typeMap = VIGetDSTypeMap(run.vi);
    if (!typeMap) return true;
    UHandle defaults = nullptr;
    MgErr err = LoaderGetRsrc(run, kRsrcKindDFDS, run.id, &defaults, false);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    if (err) return LoaderFail(run, kLoadErrDefaults);
    // The header block leads the type (checked when it was read): a stored
    // size other than this build's header is repaired, and the code is then
    // not started.
    constexpr int32 kHeaderSizeAt = 10;
    constexpr int32 kHeaderSize = int32(sizeof(DataSpace));
    if (GetALong(*typeMap + kHeaderSizeAt) != kHeaderSize) {
        SetALong(*typeMap + kHeaderSizeAt, kHeaderSize);
        run.headerRepaired = true;
    }
    UHandle dsh = BuildVIDataSpace(run.vi, defaults, 0);
    RRelease(defaults);
    if (!dsh) return LoaderFail(run, kLoadErrDefaults);
    VISetOwnDS(run.vi, dsh);
    DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
    ds->headerRepaired = run.headerRepaired ? 1 : 0;
    if (int32(VIGetVersion(run.vi)) < int32(kDCOCountVersion)) ds->nDCOs = 0;
    // The DCO table comes from the file: a table that points outside the
    // data or its types refuses the load (the undo disposes of the data
    // space) before any transfer can index through it.
    if (CheckDCOTable(dsh) != mgNoErr) return LoaderFail(run, kLoadErrDefaults);
    return true;
}

bool LinkDataSpace(LoaderRun &run) {
    gEngineHooks.stillBusy(1);
    UHandle dsh = VIGetOwnDS(run.vi);
    if (!dsh) return true;
    UHandle li = nullptr;
    MgErr err = LoaderGetRsrc(run, kRsrcKindLIds, run.id, &li, true);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    if (err) return LoaderFail(run, kLoadErrDSLinkInfo);
    gEngineHooks.stillBusy(1);
    reinterpret_cast<DataSpace *>(*dsh)->viRecord = run.vi;
    uint8 name[256];
    PStrCpy(name, VIGetName(run.vi));
    // The resource is read once: as it was checked, it is added.
    LinkInfoContent read;
    err = LoaderCheckLinkInfo(li, uintptr_t(dsh), kRsrcKindVIDS, name, &read);
    // Another VI of this name holds the name's data space.
    if (!err && PublicPresent(name, kRsrcKindVIDS, nullptr)) err = mgErrArg;
    if (err) {
        AZDisposeHandle(li);
        return err == mgErrMemFull ? LoaderFail(run, kLoadErrMemory, err) : LoaderFail(run, kLoadErrDSLinkInfo);
    }
    const FPath path = VIGetPath(run.vi);
    if (VIGetCode(run.vi)) {
        gQBSBMissing = false;
        const int32 linked = AddLinkInfoRead(uintptr_t(dsh), &read, path);
        if (linked == kLoadStop || linked == kLoadOpenWithout) run.result = linked;
    } else {
        AddPublic(uintptr_t(dsh), name, nullptr, kRsrcKindVIDS, path);
    }
    AZDisposeHandle(li);
    int32 row = 0;
    if (!PublicPresent(name, kRsrcKindVIDS, &row) || LinkRowAt(row)->object != uintptr_t(dsh))
        return LoaderFail(run, kLoadErrMemory, mgErrMemFull);
    run.stage = kUndoLinked;
    if (VIGetCode(run.vi) && gQBSBMissing) return LoaderFail(run, kLoadErrExternal);
    return true;
}

// ---- Types, panel, link information ----

bool RegisterTypes(LoaderRun &run) {
    gEngineHooks.stillBusy(1);
    MgErr err = RegisterVI(run.vi);
    if (err) {
        DBPrintf("error calling RegisterVI in LoadInstrument");
        return LoaderFail(run, err == mgErrMemFull ? kLoadErrMemory : kLoadErrTypes, err);
    }
    if ((err = LoadVIDataTypes(run.vi, run.id, run.file, nullptr))) {
        DBPrintf("error loading VI's data types in LoadInstrument");
        // A malformed type heap is reported by its load error alone.
        return err == mgErrMemFull ? LoaderFail(run, kLoadErrMemory, err) : LoaderFail(run, kLoadErrTypes);
    }
    return true;
}

bool PanelWanted(const LoaderRun &run) {
    const uint32 flags = VIGetFlags(run.vi);
    return (run.flags & kLoadOpenPanel) || (flags & (kVIFlagOpenWhenLoaded | kVIFlagKeepPanelHeap)) ||
           (VIGetExecFlags(run.vi) & kVIExecNeedPanelMask) || VIExecState(run.vi) == kVIStateBad;
}

bool LoadPanel(LoaderRun &run) {
    if (!PanelWanted(run)) return true;
    int32 linked = 0;
    MgErr err = LoadVIHeap(run.vi, kPanelHeapKind, run.id, run.file, kLoadErrPanelLinkInfo, &linked);
    if (err) {
        DBPrintf("error calling LoadVIHeap(1) in LoadInstrument");
        // A missing or malformed panel is reported by its load error alone.
        return LoaderFail(run, gQBLoadErrorCode ? gQBLoadErrorCode : kLoadErrPanel, err == mgErrMemFull ? err : 0);
    }
    if (linked == kLoadStop || linked == kLoadOpenWithout) run.result = linked;
    return true;
}

// The custom title: a Pascal string; none when it runs past its bytes.
bool ReadTitle(LoaderRun &run) {
    UHandle title = nullptr;
    MgErr err = LoaderGetRsrc(run, kRsrcKindTITL, 0, &title, true);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    if (title && (AZGetHandleSize(title) < 1 || 1 + (*title)[0] > AZGetHandleSize(title))) {
        AZDisposeHandle(title);
        title = nullptr;
    }
    VIRec(run.vi)->customTitle = title;
    return true;
}

// Closes the file, so that subVIs can open theirs, and links the VI's own
// references, loading what is missing.
bool LinkVI(LoaderRun &run) {
    gEngineHooks.stillBusy(1);
    gEngineHooks.stillBusy(1);
    UHandle li = nullptr;
    MgErr err = LoaderGetRsrc(run, kRsrcKindLIvi, run.id, &li, true);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    if (err) return LoaderFail(run, kLoadErrVILinkInfo);
    uint8 name[256];
    PStrCpy(name, VIGetName(run.vi));
    const uint32 cls = RecordClass(run.vi);
    LinkInfoContent read;
    err = LoaderCheckLinkInfo(li, uintptr_t(run.vi), cls, name, &read);
    // The name is taken by another VI in memory.
    if (!err && PublicPresent(name, cls, nullptr)) err = mgErrArg;
    if (err) {
        AZDisposeHandle(li);
        return err == mgErrMemFull ? LoaderFail(run, kLoadErrMemory, err) : LoaderFail(run, kLoadErrVILinkInfo);
    }
    gEngineHooks.stillBusy(1);
    if (!ReadTitle(run)) {
        AZDisposeHandle(li);
        return false;
    }
    gEngineHooks.stillBusy(1);
    CloseVIRF(run.vi, run.file);
    run.file = kNoRsrcFile;
    const int32 linked = AddLinkInfoRead(uintptr_t(run.vi), &read, VIGetPath(run.vi));
    if (linked == kLoadStop || linked == kLoadOpenWithout) run.result = linked;
    AZDisposeHandle(li);
    int32 row = 0;
    if (!PublicPresent(name, cls, &row) || LinkRowAt(row)->object != uintptr_t(run.vi))
        return LoaderFail(run, kLoadErrMemory, mgErrMemFull);
    return true;
}

// ---- Starting the VI ----

bool StartCode(LoaderRun &run) {
    UHandle vi = run.vi;
    if (!(VIGetFlags(vi) & kVIFlagErrorMaskAll) && (VIGetExecFlags(vi) & kVIExecModifyOnIdle))
        VISetExecFlags(vi, VIGetExecFlags(vi) | kVIExecDocModified);
    UHandle dsh = VIGetOwnDS(vi);
    if (dsh) {
        InitDataSpace(dsh);
        UHandle code = VIGetCode(vi);
        if (code && !run.headerRepaired) {
            InitCode(code, dsh);
            CodeInitCodePtrsMsg(dsh);
            // Code that left a slot the engine calls empty cannot run: it is
            // marked not executable as a failed patch is, so the messages
            // below and every later one pass it by and the VI loads bad, as
            // a VI without code does.
            if (!CodeInstalledWhole(dsh)) VISetFlags(vi, VIGetFlags(vi) | kVIFlagNotExecutable);
            CodeInitMsg(dsh);
            UHandle panel = VIGetPanelHeap(vi);
            const bool shown = panel || (VIGetFlags(vi) & kVIFlagPanelWithoutHeap);
            SetDataSpaceFPHeapStatus(dsh, panel, shown ? 1 : 0);
            CodeLoadMsg(dsh);
        } else {
            // Code that was not started (a repaired header) cannot run.
            VISetExecFlags(vi, VIGetExecFlags(vi) | kVIExecCodeNotStarted);
            VISetFlags(vi, VIGetFlags(vi) | kVIFlagNotExecutable);
        }
    } else {
        // Code runs in its data space: a VI without one cannot run.
        VISetFlags(vi, VIGetFlags(vi) | kVIFlagNotExecutable);
    }
    run.stage = kUndoStarted;
    return true;
}

// Tells the panel's root object that its panel is loaded (the object layer
// sends the action along the root's path).
void TellPanelLoaded(UHandle panel) {
    const ObjHeapHdrExtension *hdr = PanelHdrExt(panel);
    const int32 root = hdr ? int32(hdr->topObject) : 0;
    if (root) gObjectServices.oDoit(reinterpret_cast<ObjHeap>(panel), root, kPanelLoadedAction, nullptr);
}

bool FinishVI(LoaderRun &run) {
    UHandle vi = run.vi;
    if (VIExecState(vi) != kVIStateBad && (VIGetFlags(vi) & kVIFlagErrorMaskAll)) ChgVIState(vi, 1);
    if (UHandle panel = VIGetPanelHeap(vi)) {
        if (UpdateTextIfNeeded(panel) != 0) return LoaderFail(run, kLoadErrTypes);
    }
    if (run.result == kLoadStop) {
        gQBLoadSilentExit = 1;
        return LoaderFail(run, kLoadErrMemory);
    }
    if (run.reentrant) ChangeVIReentrancy(vi, 1);
    gEngineHooks.stillBusy(1);
    TestSetInsert(vi);
    VISetFlags(vi, VIGetFlags(vi) & ~kVIFlagLoading);

    if ((run.flags & kLoadOpenPanel) || (VIGetFlags(vi) & kVIFlagOpenWhenLoaded)) {
        int32 style = 0;
        if ((run.flags & kLoadOpenPanel) && (VIGetFlags(vi) & kVIFlagRunWhenOpened))
            style = 1;
        else if (run.flags & kLoadToRun)
            style = 2;
        const int32 saved = style ? gLoaderShellServices.setRunTimeWindowStyle(style) : 0;
        gPanelServices.openFrontPanel(vi);
        if (style) gLoaderShellServices.setRunTimeWindowStyle(saved);
    }
    if (UHandle panel = VIGetPanelHeap(vi)) TellPanelLoaded(panel);
    if (VIGetExecFlags(vi) & kVIExecLogAtCompletion) VISetFlags(vi, VIGetFlags(vi) | kVIFlagPanelWithoutHeap);
    if (VIGetKind(vi) == kVIKindStandard) gLoaderShellServices.updateNumLogs(vi);
    return true;
}

// ---- Failure ----

// Gives back what the load made, by its undo stage.
void Undo(LoaderRun &run) {
    UHandle vi = run.vi;
    if (vi && run.stage >= kUndoFields) {
        if (UHandle panel = VIGetPanelHeap(vi)) gPanelServices.closeVIWindow(panel, 0);
    }
    if (!vi || run.stage == kUndoRecord) {
        if (vi) AZDisposeHandle(vi);
        if (run.path) FDisposePath(run.path);
        run.path = nullptr;
        if (run.file != kNoRsrcFile) CloseVIRF(nullptr, run.file);
        run.file = kNoRsrcFile;
        return;
    }
    if (run.stage == kUndoStarted) {
        DisposeInstrument(vi, 1);
        return;
    }
    UHandle dsh = VIGetOwnDS(vi);
    // The types registered at this stage are unregistered by
    // DisposeInstrument below.
    if (run.stage == kUndoLinked) {
        if (UHandle panel = VIGetPanelHeap(vi)) DisposeVIHeap(panel);
        if (dsh) RemoveOwnDSPublic(vi, dsh);
    }
    if (dsh) {
        // Not yet initialised: its data is released against its type.
        UHandle typeMap = VIGetDSTypeMap(vi);
        if (typeMap) DeflateData(*typeMap, *dsh, *dsh + DSGetHandleSize(dsh));
        DSDisposeHandle(dsh);
        VISetOwnDS(vi, nullptr);
    }
    if (run.file != kNoRsrcFile) CloseVIRF(vi, run.file);
    run.file = kNoRsrcFile;
    DisposeInstrument(vi, 0);
}

LoadFailure gLastLoadFailure;

void ReportFailure(const LoaderRun &run) {
    gLastLoadFailure = LoadFailure{gQBLoadErrorCode, run.err};
    DBPrintf("can't load vi:%p, gQBLoadErrorCode = 0x%lx", run.name, long(gQBLoadErrorCode));
    if (!gQBLoadSilentExit)
        SaveLoadErrorAlert(run.name, kLoadErrorStrID, kLoadErrorsListID, run.err, gQBLoadErrorCode, 0);
}

// A run state other than bad becomes idle; from here on the types and the
// data space's public are undone too.
bool SettleRunState(LoaderRun &run) {
    if (VIExecState(run.vi) != kVIStateBad) VISetStateWord(run.vi, kVIStateIdle);
    run.stage = kUndoLinked;
    return true;
}

bool RunSteps(LoaderRun &run) {
    return LoadRecordStep(run) && LoadDatalogStep(run) && LoadCodeAndMapsStep(run) &&
           LoadTextsAndIconStep(run) && BuildDataSpace(run) && LinkDataSpace(run) && SettleRunState(run) &&
           RegisterTypes(run) && LoadPanel(run) && LinkVI(run) && StartCode(run) && FinishVI(run);
}

}  // namespace

LoadFailure LastLoadFailure() { return gLastLoadFailure; }

void ForgetLoadFailure() { gLastLoadFailure = LoadFailure{}; }

bool LoaderFail(LoaderRun &run, int32 code, MgErr err) {
    gQBLoadErrorCode = code ? code : kLoadErrMemory;
    run.err = err;
    return false;
}

MgErr ReadProgramVersions(RsrcFileRefnum appRsrcFile) {
    uint32 versions[2] = {gFileBCDVersion, gOldestCompatVers};
    const int32 ids[2] = {1, 4};
    for (int32 i = 0; i < 2; i++) {
        UHandle h = nullptr;
        if (MgErr err = RGet(appRsrcFile, kRsrcKindVers, ids[i], &h)) return err;
        if (AZGetHandleSize(h) < 4) return mgErrArg;
        versions[i] = uint32(GetALong(*h));
    }
    gFileBCDVersion = versions[0];
    gOldestCompatVers = versions[1];
    return mgNoErr;
}

void CloseVIRF(UHandle vi, RsrcFileRefnum rsrcFile) {
    if (rsrcFile != kNoRsrcFile) RCloseFile(rsrcFile);
    if (vi) VIRec(vi)->rsrcFile = 0;
    gCurrentVIRf = kNoRsrcFile;
    gCurrentVIPath = nullptr;
}

int32 LoadInstrument(FPath path, int32 flags, ConstPStr name, RsrcFileRefnum rsrcFile, UHandle *vi,
                     bool fromLibrary) {
    const int32 savedCode = gQBLoadErrorCode;
    const int32 savedSilent = gQBLoadSilentExit;
    AZCompactSoon();
    const int32 busy = gEngineHooks.stillBusy(1);
    gQBLoadErrorCode = 0;

    LoaderRun run;
    run.path = path;
    run.flags = flags;
    PStrCpy(run.name, name);
    run.file = rsrcFile;
    run.fromLibrary = fromLibrary;

    if (!RunSteps(run) || gQBLoadErrorCode) {
        if (!gQBLoadErrorCode) gQBLoadErrorCode = kLoadErrMemory;
        ReportFailure(run);
        Undo(run);
        run.vi = nullptr;
        run.result = run.result == kLoadStop ? kLoadStop : kLoadNotFound;
    }

    gQBLoadErrorCode = savedCode;
    gQBLoadSilentExit = savedSilent;
    gEngineHooks.stillBusy(busy);
    if (vi) *vi = run.vi;
    return run.result;
}
