// The ways into the loader: the shared routine that finds a VI's file and
// loads it (for the VI link classes and top-level opens), the VI of a name
// under the load progress, and opening a VI by path to run or print it
// (with the reason when it fails, for documents the user named).
#include "exec/cleanup.h"
#include "exec/exechooks.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "loader/heapload.h"
#include "exec/linker.h"
#include "loader/linkinfo.h"
#include "loader/loader.h"
#include "loader/loader_internal.h"
#include "exec/runcontrol.h"
#include "loader/loadhooks.h"
#include "loader/loadprogress.h"
#include "loader/vifind.h"
#include "loader/vititle.h"
#include "vilib/vilib.h"
#include "exec/virecord.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbstring.h"

namespace {

// The VI published under name as a VI or a custom control; null when none.
UHandle PublishedVI(ConstPStr name) {
    int32 row = 0;
    if (PublicPresent(name, kRsrcKindQBIN, &row) || PublicPresent(name, kRsrcKindQBCC, &row))
        return reinterpret_cast<UHandle>(LinkRowAt(row)->object);
    return nullptr;
}

// Clean-up procedures of a VI opened to run: the name kept for the run
// becomes purgeable again; the shell is asked to close the panel.
void PurgeWhenDone(intptr_t vi) { SetPurgeability(VIGetName(reinterpret_cast<UHandle>(vi)), 1); }
void ClosePanelWhenDone(intptr_t vi) { gLoaderShellServices.closePanelWhenDone(reinterpret_cast<UHandle>(vi)); }

void RunOpenedVI(UHandle vi, int32 flags) {
    uint8 name[256];
    PStrCpy(name, VIGetName(vi));
    const bool windowless = !PanelWindow(VIGetPanelHeap(vi));
    if (windowless) SetPurgeability(name, 0);
    if (DoRunCommand(vi, 0) != mgNoErr) {
        // No run started, so no end of one will give the VI back.
        if (windowless) SetPurgeability(name, 1);
        return;
    }
    if (windowless)
        ExtRTSetCleanupProc(name, PurgeWhenDone, intptr_t(vi), kCleanupOnStop);
    else if (flags & kOpenCloseWhenDone)
        ExtRTSetCleanupProc(name, ClosePanelWhenDone, intptr_t(vi), kCleanupOnStop);
}

}  // namespace

int32 LoadVIByName(ConstPStr name, FPath callerPath, uint32 kind, FPath linkPath, uint32 ownerClass,
                   int32 flags) {
    // The name may lie in a heap that the load moves.
    uint8 viName[256];
    PStrCpy(viName, name);
    FPath path = nullptr;
    if (BuildPathForLinker(linkPath, callerPath, viName, &path) != mgNoErr) return kLoadNotFound;
    const int32 progress = LoadProgress(viName, path, ownerClass == kRsrcKindQBCC ? kRsrcKindQBCC : kRsrcKindQBIN);
    if (progress == kLoadStop || progress == kLoadOpenWithout) {
        FDisposePath(path);
        return progress;
    }
    RsrcFileRefnum file = kNoRsrcFile;
    bool fromLibrary = false;
    const int32 found = FindVIFile(path, viName, kind, kRsrcOpenReadOnly, &file, &fromLibrary);
    if ((found != kLoadFoundElsewhere && found != kLoadFoundAsRecorded) || file == kNoRsrcFile) {
        if (file != kNoRsrcFile) RCloseFile(file);
        FDisposePath(path);
        return found;
    }
    gCurrentVIRf = file;
    gCurrentVIPath = path;
    const int32 loaded = LoadInstrument(path, flags, viName, file, nullptr, fromLibrary);
    gCurrentVIRf = kNoRsrcFile;
    gCurrentVIPath = nullptr;
    return loaded == kLoadFoundElsewhere || loaded == kLoadFoundAsRecorded ? found : loaded;
}

bool GetInstHandle(ConstPStr name, FPath path, UHandle *vi, int32 flags) {
    if (vi) *vi = nullptr;
    uint8 viName[256];
    PStrCpy(viName, name);
    const bool installed = gLoaderShellServices.installLoadProgress();
    if (!installed) {
        const int32 decision = SearchProgress(nullptr, nullptr, 0);
        if (decision == kLoadStop || decision == kLoadOpenWithout) return false;
    }
    StartArcCaching();
    gCurrentVIRf = kNoRsrcFile;
    gCurrentVIPath = nullptr;
    if (!gTopLevelVIPath) gTopLevelVIPath = FEmptyPath(nullptr);
    if (gTopLevelVIPath && path) FDirName(path, gTopLevelVIPath);

    int32 result = kLoadFoundAsRecorded;
    UHandle found = PublishedVI(viName);
    if (found) {
        if (flags & kLoadOpenPanel) {
            gPanelServices.fixVIModeOnOpen(found);
            gPanelServices.openFrontPanel(found);
        }
    } else {
        EmptyFoundVIPathList();
        result = LoadVIByName(viName, nullptr, kVIAnyKind, path, kRsrcKindNONE, flags);
        if (result != kLoadNotFound) found = PublishedVI(viName);
        EmptyFoundVIPathList();
    }
    gLoaderShellServices.uninstallLoadProgress(installed);
    StopArcCaching();

    if (result == kLoadStop) {
        if (found) {
            if (UHandle panel = VIGetPanelHeap(found)) gPanelServices.closeVIWindow(panel, 0);
            DisposeInstrument(found, 1);
            found = nullptr;
        }
        PurgeTestSet(1);
    }
    if (found) AdjustPriority(found);
    if (vi) *vi = found;
    return found != nullptr;
}

namespace {

// Why a load at path that reported no failure of its own gave no VI: the
// error of opening the file as a resource file; mgErrFileNotFound when it
// opens (its VI was looked for elsewhere, in vain) or is no plain file.
MgErr UnreportedLoadError(FPath path) {
    if (FExists(path) != 1) return mgErrFileNotFound;
    RsrcFileRefnum ref = kNoRsrcFile;
    MgErr err = ROpenFile(path, kRsrcOpenReadOnly, &ref, nullptr, nullptr);
    if (!err) RCloseFile(ref);
    return err ? err : mgErrFileNotFound;
}

// OpenInstrument's work on a path (null: the user is asked), the path taken
// over; *why (may be null) and whyText (may be null) as OpenVIDocument.
UHandle OpenAt(FPath path, int32 flags, MgErr *why, PStr whyText) {
    const bool installed = (flags & kOpenProgress) && gLoaderShellServices.installLoadProgress();
    MgErr err = mgNoErr;
    if (path) {
        err = CheckVIPath(path, kRsrcKindQBIN);
    } else if ((path = FNotAPath(nullptr))) {
        err = GetVerifiedVIFile(path, kRsrcKindQBIN, nullptr) == kLoadFoundElsewhere ? mgNoErr : mgErrCancelled;
    } else {
        err = mgErrMemFull;
    }
    UHandle opened = nullptr;
    uint8 name[256];
    if (!err) err = FNamePtr(path, name);
    if (!err) {
        ForgetLoadFailure();
        // Why the load gave nothing is found out for a caller who asks.
        if (!GetInstHandle(name, path, &opened, flags) && why) {
            const LoadFailure failed = LastLoadFailure();
            if (failed.code == kLoadErrNone) {
                err = UnreportedLoadError(path);
            } else {
                err = failed.err ? failed.err : mgErrFileNotFound;
                if (whyText) AppIndString(kLoadErrorsListID, failed.code, "", whyText);
            }
        }
    }

    // The panel's load is no load of the VI: its error code is not kept.
    const int32 savedCode = gQBLoadErrorCode;
    const bool panelLoaded = opened && LoadFPHeap(opened) == mgNoErr;
    gQBLoadErrorCode = savedCode;
    if (panelLoaded) {
        const bool runMarked = !(flags & kOpenPrint) && (VIGetFlags(opened) & kVIFlagRunWhenOpened);
        if (runMarked || (flags & kOpenRun)) RunOpenedVI(opened, flags);
        if ((flags & kOpenPrint) && PanelWindow(VIGetPanelHeap(opened))) gEngineHooks.viDataPrint(opened);
    }
    if (path) FDisposePath(path);
    gLoaderShellServices.uninstallLoadProgress(installed);
    if (why) *why = err;
    return opened;
}

}  // namespace

int32 OpenInstrument(FPath path, UHandle *vi, int32 flags) {
    UHandle opened = OpenAt(path, flags, nullptr, nullptr);
    if (vi) *vi = opened;
    return opened ? 0 : kOpenNoVI;
}

MgErr OpenVIDocument(FPath path, UHandle *vi, int32 flags, PStr why) {
    if (why) why[0] = 0;
    MgErr err = mgNoErr;
    UHandle opened = OpenAt(path, flags, &err, why);
    if (vi) *vi = opened;
    if (opened) return mgNoErr;
    return err ? err : mgErrFileNotFound;
}
