// The loader's reading steps: the VI record and its reset, the version
// check and renaming, the print and datalog records, the code, the type
// maps, the texts and the icon. A VI file is outside input: every resource
// is checked against its bytes, and a malformed one is handled as a missing
// one (its load error, or the empty value of an optional one).
#include <cstring>

#include "exec/codeblock.h"
#include "exec/exechooks.h"
#include "exec/linker.h"
#include "loader/linkinfo.h"
#include "loader/linkinfo_internal.h"
#include "loader/loader_internal.h"
#include "exec/runstate.h"
#include "loader/loadhooks.h"
#include "loader/standardize.h"
#include "vilib/vilib.h"
#include "exec/virecord.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"
#include "types/tdcheck.h"
#include "types/tdtable.h"
#include "types/typedesc.h"

namespace {

constexpr int32 kVersNewestLoaderID = 4;

constexpr int32 kRecordDateOffset = 384;
// A stored record shorter than this holds no state word.
constexpr int32 kRecordStateEnd = int32(offsetof(VIRecord, stateWord) + sizeof(VIRecord::stateWord));

// Modifications reported while loading (VIDocMod).
constexpr int32 kModRenamed = 0x10000200;
constexpr int32 kModLogCleared = 0x10001000;
constexpr int32 kModNoCode = 0x10000004;

// Datalog records of VIs saved before this version have no stored type.
constexpr uint32 kDatalogTypeVersion = 0x04502027;
constexpr int32 kDatalogRecordSize = int32(sizeof(VIDatalogRecord));
constexpr int32 kRetrieveRecordSize = int32(sizeof(VIRetrieveRecord));
constexpr int32 kVIListSize = 8;

// The alert of a log-file binding that cannot be read.
constexpr int32 kLogBindingAlert = 1;
constexpr char kLogBindingText[] = "The log file binding of \"%p\" could not be read and has been cleared.";

constexpr int32 kIconFamily = 5;

VIRecord *Rec(const LoaderRun &run) { return VIRec(run.vi); }

// The int32 at the start of a resource of at least 4 bytes.
bool FirstWord(UHandle h, int32 *value) {
    if (!h || AZGetHandleSize(h) < 4) return false;
    *value = GetALong(*h);
    return true;
}

// The owner name of a link-information resource; false when the resource
// cannot hold one.
bool LinkOwnerName(UHandle h, uint8 *name) {
    constexpr int32 kNameAt = 6;
    const int32 size = h ? AZGetHandleSize(h) : 0;
    if (size < kNameAt + 1 || kNameAt + 1 + (*h)[kNameAt] > size) return false;
    memcpy(name, *h + kNameAt, size_t((*h)[kNameAt]) + 1);
    return true;
}

// Whether td, of avail bytes, is a well-formed cluster of at least one
// element whose first element is of code firstCode (any when 0).
bool IsClusterType(const uint8 *td, int32 avail, uint8 firstCode) {
    if (TDCheck(td, avail) != mgNoErr || TDTypeCode(td) != tdCluster || TDReadI16(td, 4) < 1) return false;
    return firstCode == 0 || TDTypeCode(td + 6) == firstCode;
}

// A new handle of the built-in type descriptor index.
UHandle BuiltInTypeCopy(int32 index) {
    UHandle h = nullptr;
    AZPtrToHand(gTDTable[index], &h, TDSize(gTDTable[index]));
    return h;
}

// ---- The record ----

// The resource id: the first word of the 'RSID' named by the VI's name; the
// only 'RSID' of a file renamed since it was saved; 0 without one.
bool ReadResourceID(LoaderRun &run) {
    UHandle h = nullptr;
    MgErr err = RGetNamed(run.file, kRsrcKindRSID, run.name, &h);
    if (err == mgErrRsrcNotFound) {
        int32 count = 0;
        if (RCount(run.file, kRsrcKindRSID, &count) == mgNoErr && count == 1) err = RGetInd(run.file, kRsrcKindRSID, 1, &h);
    }
    if (err == mgErrRsrcNotFound) {
        run.id = 0;
        return true;
    }
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    if (err || !FirstWord(h, &run.id)) return LoaderFail(run, kLoadErrVIRecord);
    return true;
}

// The kinds a VI file may hold: every kind but the clipboard VI and the VI
// server's proxies, which are only ever made in memory.
bool KindLoadable(int32 kind) {
    return kind >= kVIKindDialog && kind <= kVIKindProxyCallee && kind != kVIKindClipboard &&
           kind != kVIKindProxyCaller && kind != kVIKindProxyCallee;
}

bool ReadRecord(LoaderRun &run) {
    UHandle h = nullptr;
    MgErr err = LoaderGetRsrc(run, kRsrcKindQBIN, run.id, &h, true);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    if (err) return LoaderFail(run, kLoadErrVIRecord);
    // An older, shorter record is grown with its new bytes cleared (what
    // they mean: LoadRecordStep); a longer one carries nothing more.
    run.storedSize = AZGetHandleSize(h);
    if ((err = AZSetHSzClr(h, kVIRecordSize))) {
        AZDisposeHandle(h);
        return LoaderFail(run, kLoadErrMemory, err);
    }
    run.vi = StdToVI(h);
    if (!KindLoadable(VIGetKind(run.vi))) return LoaderFail(run, kLoadErrVIRecord);
    return true;
}

// Clears every word that means something only in memory, so that the
// record holds nothing of its file's past and can be disposed of as a VI.
void ResetRunTimeWords(VIRecord *r) {
    r->testSetLink = nullptr;
    r->panelHeap = nullptr;
    r->cleared12 = 0;
    r->code = nullptr;
    r->dataSpace = nullptr;
    r->connTypeMap = nullptr;
    r->dsTypeMap = nullptr;
    r->description = nullptr;
    r->icon = 0;
    r->keepHeap = 0;
    r->callers = nullptr;
    r->subVIs = nullptr;
    r->cleared72 = 0;
    r->datalogRec = nullptr;
    r->retrieveRec = nullptr;
    r->printRec = nullptr;
    r->cleared104 = 0;
    r->helpPath = nullptr;
    r->helpTag = nullptr;
    r->curViRef = 0;
    r->viRefs = nullptr;
    r->rtMenuPath = nullptr;
    r->rtMenuInfoID = 0;
    r->callers2 = nullptr;
    r->customTitle = nullptr;
    r->cpct = nullptr;
    r->serverCallID = 0;
    r->reserveCount = 0;
    r->cleared62 = 0;
    // Not registered until RegisterVI: a load undone before then has no
    // types to unregister.
    r->typeRecIndex = -1;
}

// Whether a VI saved by version may be loaded.
bool CheckVersion(LoaderRun &run, uint32 version) {
    if (int32(version) > int32(gFileBCDVersion)) {
        UHandle h = nullptr;
        int32 oldest = 0;
        MgErr err = RGet(run.file, kRsrcKindVers, kVersNewestLoaderID, &h);
        if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
        if (err || !FirstWord(h, &oldest) || oldest > int32(gFileBCDVersion))
            return LoaderFail(run, kLoadErrTooNew);
    } else if (int32(version) < int32(gOldestCompatVers)) {
        return LoaderFail(run, kLoadErrTooOld);
    }
    return true;
}

// Renames the owner of a link-information resource of the file to the VI's
// name. A resource that cannot be renamed because it is malformed is left
// for its own step to refuse.
bool RenameLinkInfo(LoaderRun &run, uint32 type) {
    UHandle h = nullptr;
    MgErr err = LoaderGetRsrc(run, type, run.id, &h, false);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    if (err) return true;
    // The renamed copy stays loaded, so that the later read of the same
    // resource returns it.
    AZHNoPurge(h);
    err = ChangeLInfoName(h, run.name);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    return true;
}

bool RenameIfNeeded(LoaderRun &run) {
    UHandle li = nullptr;
    MgErr err = LoaderGetRsrc(run, kRsrcKindLIvi, run.id, &li, false);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    uint8 owner[256];
    bool renamed = !PStrEqual(Rec(run)->name, run.name) ||
                   (li && LinkOwnerName(li, owner) && !PStrEqual(owner, run.name));
    if (!renamed) return true;
    VIDocMod(run.vi, 0, kModRenamed);
    for (uint32 type : {kRsrcKindLIvi, kRsrcKindLIfp, kRsrcKindLIds})
        if (!RenameLinkInfo(run, type)) return false;
    PStrCpy(Rec(run)->name, run.name);
    return true;
}

}  // namespace

MgErr LoaderGetRsrc(const LoaderRun &run, uint32 type, int32 id, UHandle *h, bool detach) {
    *h = nullptr;
    UHandle got = nullptr;
    MgErr err = detach ? RGetDetached(run.file, type, id, &got) : RGet(run.file, type, id, &got);
    // A resource that cannot be detached is not found.
    if (err) return err == mgErrMemFull ? err : mgErrRsrcNotFound;
    *h = got;
    return mgNoErr;
}

MgErr LoaderCheckLinkInfo(UHandle linkInfo, uintptr_t ownerObject, uint32 ownerClass, ConstPStr name,
                          LinkInfoContent *read) {
    // Without a caller's content, what is read is kept here and let go.
    LinkInfoContent local;
    LinkInfoContent *into = read ? read : &local;
    if (CheckLinkInfoKeepingIt(linkInfo, ownerObject, ownerClass, into) != mgNoErr) return mgErrArg;
    uint8 owner[256];
    if (!LinkOwnerName(linkInfo, owner)) return mgErrArg;
    if (PStrEqual(owner, name)) return mgNoErr;
    MgErr err = ChangeLInfoName(linkInfo, name);
    // Only the owner's name moves: what follows it keeps its even offsets.
    if (!err) PStrCpy(into->ownerName, name);
    return err == mgErrMemFull ? err : err ? mgErrArg : mgNoErr;
}

bool LoadRecordStep(LoaderRun &run) {
    if (!ReadResourceID(run) || !ReadRecord(run)) return false;

    // Where it was loaded from.
    uint32 loadFlags = VIGetLoadFlags(run.vi) & ~kVILoadClearedOnRead;
    loadFlags = run.fromLibrary ? loadFlags | kVILoadFromLibrary : loadFlags & ~kVILoadFromLibrary;
    VISetLoadFlags(run.vi, loadFlags);
    Rec(run)->rsrcFile = run.file;
    if (RecordVIRsrcModDate(run.vi, run.path)) return LoaderFail(run, kLoadErrVIRecord);

    // The record's run-time words; from here on the record is a VI that
    // DisposeInstrument can take apart.
    VIRecord *r = Rec(run);
    run.hadCode = r->code.value() != 0;
    run.hadDSTypeMap = r->dsTypeMap.value() != 0;
    ResetRunTimeWords(r);
    r->path = reinterpret_cast<UHandle>(run.path);
    run.path = nullptr;
    r->rsrcID = run.id;
    r->flags = r->flags | kVIFlagLoaderMark;
    run.stage = kUndoFields;

    // Priority and execution system: a subroutine runs at its caller's.
    uint32 flags = VIGetFlags(run.vi);
    if (flags & kVIFlagSubroutine) {
        r->priority = 5;
        r->prefExecSystem = -1;
    } else {
        const int16 priority = r->priority;
        if (priority > 4) r->priority = 4;
        if (priority < 0) r->priority = 0;
        const int32 system = r->prefExecSystem;
        if (system < -1 || system > 5) r->prefExecSystem = -1;
    }
    run.reentrant = (flags & kVIFlagReentrant) != 0;
    flags &= ~kVIFlagReentrant;
    for (be32 &w : r->cleared112) w = 0;
    if (flags & kVIFlagSubVIMarks) {
        flags &= ~kVIFlagSubVIMarks;
        if (!(flags & kVIFlagErrorMaskAll)) r->stateWord = kVIStateIdle;
    }
    // The words a grown record did not hold are cleared: no name (the VI
    // takes the one it is loaded under, below), no load flags, the
    // user-interface execution system, and no state. A VI whose record
    // holds no state word is not thereby bad: its flags say whether it is.
    if (run.storedSize < kRecordStateEnd)
        r->stateWord = (flags & kVIFlagErrorMaskAll) ? kVIStateBad : kVIStateIdle;
    VISetFlags(run.vi, flags & kVIFlagKeptOnRead);
    VISetLoadFlags(run.vi, VIGetLoadFlags(run.vi) & ~kVILoadClearedOnReset);
    VISetExecFlags(run.vi, (VIGetExecFlags(run.vi) & kVIExecKeptOnRead) | kVIExecHeapDisposable);

    if (!CheckVersion(run, VIGetVersion(run.vi))) return false;
    VISetFlags(run.vi, (VIGetFlags(run.vi) | kVIFlagSetOnRead) & ~kVIFlagClearedAfterVersion);
    VISetExecFlags(run.vi, VIGetExecFlags(run.vi) & ~kVIExecTransientPanel);
    return RenameIfNeeded(run);
}

// ---- Print and datalog records ----

namespace {

void AlertLogBinding(ConstPStr viName) {
    uint8 format[256], message[256];
    AppIndString(kLoadAlertsID, kLogBindingAlert, kLogBindingText, format);
    PPrintfp(message, format, viName);
    gLoaderShellServices.oneButtonAlert(kAlertPStr, message, nullptr, kAlertCentre, kAlertCentre);
}

// The log file the record is bound to: the stored path, made absolute
// against the VI's path; the not-a-path value when unbound, and after the
// alert when the binding cannot be read.
bool ReadLogPath(LoaderRun &run, bool bound, FPath *out) {
    FPath path = nullptr;
    if (bound) {
        UHandle flat = nullptr;
        MgErr err = RGet(run.file, kRsrcKindDLLP, run.id, &flat);
        if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
        if (!err) {
            const int32 size = AZGetHandleSize(flat);
            if (FUnFlattenPath2(*flat, &path, size) > size) path = nullptr;
            RRelease(flat);
        }
        if (!path) {
            AlertLogBinding(run.name);
            VIDocMod(run.vi, 0, kModLogCleared);
        }
    }
    if (!path && !(path = FNotAPath(nullptr))) return LoaderFail(run, kLoadErrMemory, mgErrMemFull);
    int32 type = kPathNotAPath;
    FGetPathType(path, &type);
    if (type == kPathRel) {
        MgErr err = FAddPath(VIGetPath(run.vi), path, path);
        if (err) {
            FDisposePath(path);
            return LoaderFail(run, kLoadErrMemory, err == mgErrMemFull ? err : 0);
        }
    }
    *out = path;
    return true;
}

// The record's type, data buffer and control map.
bool ReadLogRecordParts(LoaderRun &run, UHandle dlr) {
    VIDatalogRecord *log = reinterpret_cast<VIDatalogRecord *>(*dlr);
    if (int32(VIGetVersion(run.vi)) < int32(kDatalogTypeVersion)) {
        UHandle type = BuiltInTypeCopy(0);
        log->recordType = type;
        UHandle buffer = AZNewHandle(0);
        log->dataBuffer = buffer;
        UHandle map = AZNewHandle(0);
        log->controlMap = map;
        if (!type || !buffer || !map) return LoaderFail(run, kLoadErrMemory, mgErrMemFull);
        return true;
    }
    UHandle type = nullptr;
    MgErr err = LoaderGetRsrc(run, kRsrcKindFPTD, run.id, &type, true);
    if (err) return LoaderFail(run, kLoadErrMemory, err == mgErrMemFull ? err : 0);
    log->recordType = type;
    // The record's data is a value of the type's first element.
    if (!IsClusterType(*type, AZGetHandleSize(type), 0)) return LoaderFail(run, kLoadErrMemory);
    TDStandardizeMutate(*type, 0);
    UHandle buffer = AZNewHClr(DataSize(*type + 6));
    log->dataBuffer = buffer;
    if (!buffer) return LoaderFail(run, kLoadErrMemory, mgErrMemFull);
    UHandle map = nullptr;
    err = LoaderGetRsrc(run, kRsrcKindCPMp, run.id, &map, true);
    log->controlMap = map;
    if (err) return LoaderFail(run, kLoadErrMemory, err == mgErrMemFull ? err : 0);
    return true;
}

}  // namespace

bool LoadDatalogStep(LoaderRun &run) {
    UHandle print = gLoaderShellServices.pLoadInfo(run.file, run.id, VIGetVersion(run.vi));
    Rec(run)->printRec = print;
    if (VIGetKind(run.vi) != kVIKindStandard) return true;

    UHandle callers2 = AZNewHClr(kVIListSize);
    Rec(run)->callers2 = callers2;
    UHandle retrieve = AZNewHClr(kRetrieveRecordSize);
    Rec(run)->retrieveRec = retrieve;
    if (!callers2 || !retrieve) return LoaderFail(run, kLoadErrMemory, mgErrMemFull);

    UHandle dlr = nullptr;
    MgErr err = LoaderGetRsrc(run, kRsrcKindDLDR, run.id, &dlr, true);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    bool bound = false;
    if (dlr) {
        if (AZGetHandleSize(dlr) < kDatalogRecordSize) {
            AZDisposeHandle(dlr);
            return LoaderFail(run, kLoadErrMemory);
        }
        AZSetHandleSize(dlr, kDatalogRecordSize);
        // The handle words of the stored record mean nothing here.
        VIDatalogRecord *log = reinterpret_cast<VIDatalogRecord *>(*dlr);
        bound = log->logPath.value() != 0;
        log->logPath = nullptr;
        log->recordType = nullptr;
        log->dataBuffer = nullptr;
        log->controlMap = nullptr;
        // A refnum is only ever the open file of this run.
        log->refnum = 0u;
        dlr = StdToDLRec(dlr);
    } else if (!(dlr = AZNewHClr(kDatalogRecordSize))) {
        return LoaderFail(run, kLoadErrMemory, mgErrMemFull);
    }
    Rec(run)->datalogRec = dlr;

    FPath logPath = nullptr;
    if (!ReadLogPath(run, bound, &logPath)) return false;
    reinterpret_cast<VIDatalogRecord *>(*dlr)->logPath = reinterpret_cast<UHandle>(logPath);
    return ReadLogRecordParts(run, dlr);
}

// ---- Code and type maps ----

bool LoadCodeAndMapsStep(LoaderRun &run) {
    gEngineHooks.stillBusy(1);
    UHandle code = nullptr;
    if (run.hadCode) {
        MgErr err = LoaderGetRsrc(run, kRsrcKindVICD, run.id, &code, false);
        if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
        if (code) {
            if (CodeBlockCheckPlatform(code) != 0) return LoaderFail(run, kLoadErrPlatform);
            if ((err = RDetach(code))) return LoaderFail(run, kLoadErrPlatform);
            AZHLock(code);
            Rec(run)->code = code;
        }
    }
    if (!code) {
        VIDocMod(run.vi, 0, kModNoCode);
        // This program cannot make code, so a VI without code cannot run,
        // whatever its execution flags say of the code to come: it loads not
        // executable, which makes it (and so its callers) bad.
        VISetFlags(run.vi, VIGetFlags(run.vi) | kVIFlagNotExecutable);
    }

    gEngineHooks.stillBusy(1);
    UHandle h = nullptr;
    MgErr err = LoaderGetRsrc(run, kRsrcKindCPCT, run.id, &h, true);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    Rec(run)->cpct = h ? StdToTM(h) : nullptr;

    err = LoaderGetRsrc(run, kRsrcKindCPTM, run.id, &h, true);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    if (err) return LoaderFail(run, kLoadErrConnector);
    Rec(run)->connTypeMap = StdToTM(h);
    const int32 size = AZGetHandleSize(h);
    if (TDCheck(*h, size) != mgNoErr) return LoaderFail(run, kLoadErrConnector);
    if (VIGetKind(run.vi) == kVIKindCustomControl && (VIGetFlags(run.vi) & kVIFlagCustomCtlTypeDef)) {
        if (size < 8) return LoaderFail(run, kLoadErrConnector);
        Rec(run)->cleared112[1] = GetALong(*h + 4);
    }

    if (!run.hadDSTypeMap) return true;
    gEngineHooks.stillBusy(1);
    err = LoaderGetRsrc(run, kRsrcKindDSTM, run.id, &h, true);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    if (err) return LoaderFail(run, kLoadErrDSTypeMap);
    // A data-space type is led by the fixed block of the data-space header,
    // and it alone may be longer than other descriptors.
    const int32 mapSize = AZGetHandleSize(h);
    if (TDCheckDSType(*h, mapSize) != mgNoErr || TDReadI16(*h, 4) < 1 || TDTypeCode(*h + 6) != tdFixedBlock) {
        AZDisposeHandle(h);
        return LoaderFail(run, kLoadErrDSTypeMap);
    }
    h = StdToTM(h);
    if ((err = AZToDSHandle(&h))) {
        AZDisposeHandle(h);
        return LoaderFail(run, kLoadErrMemory, err);
    }
    Rec(run)->dsTypeMap = h;
    return true;
}

// ---- Texts, paths and the icon ----

namespace {

// The description: a counted text; an empty one when it is missing or its
// count runs past its bytes.
bool ReadDescription(LoaderRun &run) {
    UHandle h = nullptr;
    MgErr err = LoaderGetRsrc(run, kRsrcKindSTRG, run.id, &h, true);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    if (h) {
        const int32 size = AZGetHandleSize(h);
        int32 length = -1;
        if (!FirstWord(h, &length) || length < 0 || length > size - 4) {
            AZDisposeHandle(h);
            h = nullptr;
        }
    }
    if (!h) h = AZNewHClr(4);
    Rec(run)->description = h;
    return h || LoaderFail(run, kLoadErrMemory, mgErrMemFull);
}

// An optional path resource; none when it is missing or malformed.
bool ReadOptionalPath(LoaderRun &run, uint32 type, FPath *path) {
    *path = nullptr;
    MgErr err = RGetPath(run.file, type, run.id, path);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    if (err) *path = nullptr;
    return true;
}

bool ReadMenuPath(LoaderRun &run) {
    FPath menu = nullptr;
    if (!ReadOptionalPath(run, kRsrcKindRTMP, &menu)) return false;
    if (!menu) return true;
    Rec(run)->rtMenuPath = reinterpret_cast<UHandle>(menu);
    FPath folder = FEmptyPath(nullptr);
    if (!folder) return LoaderFail(run, kLoadErrMenuPath, mgErrMemFull);
    MgErr err = FDirName(VIGetPath(run.vi), folder);
    int32 type = kPathNotAPath;
    FGetPathType(menu, &type);
    if (!err && type == kPathRel) err = FAddPath(folder, menu, menu);
    FDisposePath(folder);
    return !err || LoaderFail(run, kLoadErrMenuPath, err == mgErrMemFull ? err : 0);
}

bool ReadIcon(LoaderRun &run) {
    int32 image = 0;
    // An image layer that holds no images answers none without an error.
    const MgErr err = gEngineHooks.iGet(run.file, kIconFamily, run.id, &image, 1);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    if (err) {
        image = GetVIIcon(kDefaultVIIconID);
        if (!image) return LoaderFail(run, kLoadErrIcon);
    }
    Rec(run)->icon = image;
    return true;
}

}  // namespace

bool LoadTextsAndIconStep(LoaderRun &run) {
    gEngineHooks.stillBusy(1);
    if (!ReadDescription(run)) return false;
    FPath help = nullptr;
    if (!ReadOptionalPath(run, kRsrcKindHLPP, &help)) return false;
    Rec(run)->helpPath = reinterpret_cast<UHandle>(help);
    UHandle tag = nullptr;
    MgErr err = LoaderGetRsrc(run, kRsrcKindHLPT, run.id, &tag, true);
    if (err == mgErrMemFull) return LoaderFail(run, kLoadErrMemory, err);
    Rec(run)->helpTag = tag;
    if (!ReadMenuPath(run) || !ReadIcon(run)) return false;

    gEngineHooks.stillBusy(1);
    UHandle callers = AZNewHClr(kVIListSize);
    Rec(run)->callers = callers;
    UHandle subVIs = AZNewHClr(kVIListSize);
    Rec(run)->subVIs = subVIs;
    if (!callers || !subVIs) return LoaderFail(run, kLoadErrMemory, mgErrMemFull);
    return true;
}

UHandle StdToVI(UHandle vi) { return vi; }
UHandle StdToTM(UHandle typeMap) { return typeMap; }
UHandle StdToDLRec(UHandle datalogRecord) { return datalogRecord; }

uint32 VIRsrcModDate(UHandle vi) {
    return vi ? uint32(GetALong(reinterpret_cast<const uint8 *>(VIRec(vi)) + kRecordDateOffset)) : 0;
}

MgErr RecordVIRsrcModDate(UHandle vi, FPath path) {
    if (!path || !vi) return mgNoErr;
    uint32 date = 0;
    int32 readOnly = 0;
    if (VIGetLoadFlags(vi) & kVILoadFromLibrary) {
        int32 info[4] = {};
        if (MgErr err = ArcGetInfo(path, info)) return err;
        date = uint32(info[3]);
        FPath library = FEmptyPath(nullptr);
        if (!library) return mgErrMemFull;
        uint32 libraryDate = 0;
        MgErr err = FDirName(path, library);
        if (!err) err = FMGetModDate(library, nullptr, &libraryDate, &readOnly);
        FDisposePath(library);
        if (err) return err;
    } else {
        // A file read whole at its open gives every resource from that
        // copy, so its date is the one of that moment.
        const RsrcFileRefnum file = VIRec(vi)->rsrcFile;
        if (MgErr err = RGetHeldModDate(path, file, &date, &readOnly)) return err;
    }
    SetALong(reinterpret_cast<uint8 *>(VIRec(vi)) + kRecordDateOffset, int32(date));
    const uint32 loadFlags = VIGetLoadFlags(vi);
    VISetLoadFlags(vi, readOnly ? loadFlags | kVILoadWriteProtected : loadFlags & ~kVILoadWriteProtected);
    return mgNoErr;
}
