// Loading object heaps of VIs: the heap image and its link information read
// from the VI file and checked, the heap linked, and every object loaded
// through its class load method, with the clean-up of each stage.
#include "loader/heapload.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "loader/linkinfo.h"
#include "loader/linkinfo_internal.h"
#include "loader/loader.h"
#include "loader/loaderuihooks.h"
#include "exec/viaccess.h"
#include "loader/vifind.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "types/storedrecords.h"
#include "types/tdcompare.h"
#include "types/typedesc.h"
#include "types/typeheap.h"

namespace {

constexpr const char *kDBSource = "heapload";

constexpr uint32 kLinkInfoOwnerNameAt = 6;
constexpr int32 kTextPathSize = 256;
constexpr int32 kResizeAfterTextChange = 21;
constexpr int32 kDoitReplyKeepLayout = 0x10;

// The answer of a load method that meets a class this program lacks.
constexpr MgErr kUnknownClassErr = 74;

// Undo stages of LoadVIHeap: what the clean-up gives back.
enum : int32 {
    kStageDetached = 0,  // the detached heap handle, if any
    kStageInserted = 1,  // the heap in the list of heaps
    kStageLinked = 3,    // the heap public, its root's text-path handle
};

ObjErrorHook gErrorHook = nullptr;
int32 gRsrcCounter = 0;

// The object walk's abort record: the heap, the object whose load method
// failed and its error.
struct AbortRecord {
    ObjHeap heap = nullptr;
    int32 object = 0;
    MgErr err = 0;
} gAbort;

int32 UnknownClassOnLoad(ObjHeap, int32) {
    gQBLoadErrorCode = kLoadErrUnknownClass;
    return kUnknownClassErr;
}

ObjHeader *HeaderOf(ObjHeap heap, int32 object) {
    return reinterpret_cast<ObjHeader *>(*reinterpret_cast<UHandle>(heap) + object - kObjHeaderSize);
}

// ---- The data-space type map ----

// The element of the cluster type map that starts at typeOffset and its
// data offset (elements laid out with AlignDatum from 0). The map is a
// checked descriptor (the VI's, checked when the VI was loaded); the walk
// still stays within the handle.
bool FindElement(UHandle typeMap, int32 typeOffset, ConstTDPtr *td, int32 *dataOffset) {
    if (!typeMap || !*typeMap) return false;
    const int32 handleSize = DSGetHandleSize(typeMap);
    if (handleSize < 6 || typeOffset < 6) return false;
    const uint8 *base = *typeMap;
    int32 mapSize = DSTypeSize(base, handleSize);
    if (mapSize > handleSize) mapSize = handleSize;
    const int32 count = *reinterpret_cast<const be16 *>(base + 4);
    int32 data = 0;
    for (int32 i = 0, at = 6; i < count && at <= typeOffset; i++) {
        if (at + 4 > mapSize) return false;
        const int32 size = uint16(*reinterpret_cast<const be16 *>(base + at));
        if (size < 4 || at + size > mapSize) return false;
        ConstTDPtr e = reinterpret_cast<ConstTDPtr>(base + at);
        data = AlignDatum(e, data);
        if (at == typeOffset) {
            *td = e;
            *dataOffset = data;
            return true;
        }
        data += DataSize(e);
        at += size;
    }
    return false;
}

// ---- Checking a heap read from a file ----

struct LiveObject {
    int32 offset;
    DpID id;
};

std::vector<LiveObject> *gLiveObjects;
bool gLiveObjectsLost;

void CollectObject(ObjHeap heap, int32 offset, int32) {
    try {
        gLiveObjects->push_back({offset, HeaderOf(heap, offset)->dpID});
    } catch (const std::bad_alloc &) {
        gLiveObjectsLost = true;
    }
}

// Whether offset is 0 or a live object of class id.
bool NoneOrObjectOf(const std::vector<LiveObject> &objects, int32 offset, DpID id) {
    if (offset == 0) return true;
    for (const LiveObject &o : objects)
        if (o.offset == offset) return o.id == id;
    return false;
}

// Checks a heap image of kind beyond what ValidateObjHeap checks: a panel
// heap's root is a header extension whose top object, selection and blink
// list are objects of their classes; every object's class can live in a
// loaded heap (else the error method answers) and the object is large
// enough for its class's methods. Objects whose load method will not run
// forget their pieces. The root's VI word is set, so that the error method
// names the VI.
// Returns: mgNoErr; mgErrBadHeap for a malformed heap; mgErrMemFull; the
// error method's answer for a class this program lacks.
MgErr CheckHeapImage(ObjHeap heap, uint32 kind, UHandle vi) {
    if (uint32((*heap)->kind) != kind) return mgErrBadHeap;
    std::vector<LiveObject> objects;
    gLiveObjects = &objects;
    gLiveObjectsLost = false;
    MgErr err = BroadcastCall(heap, CollectObject);
    gLiveObjects = nullptr;
    if (err) return mgErrBadHeap;
    if (gLiveObjectsLost) return mgErrMemFull;
    const int32 root = (*heap)->root;
    if (kind == kPanelHeapKind) {
        if (!root || !NoneOrObjectOf(objects, root, kClassObjHeapHdrExt) ||
            GetObjSize(heap, root) < kObjHeapHdrExtSize)
            return mgErrBadHeap;
        ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
        if (!ext || !NoneOrObjectOf(objects, ext->topObject, kClassFrontPanel) ||
            !NoneOrObjectOf(objects, ext->selection, kClassList) ||
            !NoneOrObjectOf(objects, ext->blinkList, kClassList))
            return mgErrBadHeap;
        ext->vi = vi;
        if (MgErr err = gObjectServices.checkPanelHeap(heap)) return err;
    }
    for (const LiveObject &o : objects) {
        if (!gObjectServices.objClassLoadable(o.id)) return MgErr(ErrorMethod(heap, o.offset));
        if (GetObjSize(heap, o.offset) < gObjectServices.objClassMinSize(o.id)) return mgErrBadHeap;
        if (HeaderOf(heap, o.offset)->scratch == 0) gObjectServices.objForgetPieces(heap, o.offset);
    }
    return mgNoErr;
}

// ---- The object walk ----

int32 LoadHeapObject(ObjHeap heap, int32 object) {
    ObjHeader *hdr = HeaderOf(heap, object);
    const int32 base = hdr->scratch;
    if (base) SetRsrcCounter(base);
    hdr->scratch = object;
    if (!base) return 0;
    if (MgErr err = gObjectServices.oLoad(heap, object)) {
        gAbort = {heap, object, err};
        return kObjBroadcastStop;
    }
    return 0;
}

int32 UnloadHeapObjectOnAbort(ObjHeap heap, int32 object) {
    if (gAbort.heap != heap) DBAssert(kDBSource, __LINE__, "UnloadHeapObjectOnAbort: another heap");
    if (object <= gAbort.object || HeaderOf(heap, object)->scratch == 0) gObjectServices.oUnload(heap, object);
    return 0;
}

// ---- The VI file's date ----

// Whether the VI file's modification date is still the one recorded when
// the VI was loaded. The record keeps its recorded date and flags.
bool VerifyVIRsrcModDate(UHandle vi) {
    FPath path = VIGetPath(vi);
    if (!path) return false;
    const uint32 recorded = VIRsrcModDate(vi);
    uint8 saved[sizeof VIRec(vi)->unnamed380];
    memcpy(saved, VIRec(vi)->unnamed380, sizeof saved);
    const uint32 loadFlags = VIGetLoadFlags(vi);
    const bool read = RecordVIRsrcModDate(vi, path) == mgNoErr;
    const uint32 now = VIRsrcModDate(vi);
    memcpy(VIRec(vi)->unnamed380, saved, sizeof saved);
    VISetLoadFlags(vi, loadFlags);
    return read && now == recorded;
}

// Removes the heap's public only when it stands for the heap.
void RemHeapPublic(ConstPStr name, uint32 kind, ObjHeap heap) {
    int32 row = 0;
    if (!name || !PublicPresent(name, kind, &row) || !row) return;
    const LinkRow *r = LinkRowAt(row);
    if (r && r->object == uintptr_t(heap)) RemPublicRow(row);
}

// Releases the scratch reservation a stored heap was saved under: its
// scratch words now hold object offsets that belong to nobody.
void ReleaseStoredScratch(ObjHeap heap) {
    if ((*heap)->scratchCount <= 0) return;
    (*heap)->scratchCount = 1;
    ReleaseScratch(heap);
}

}  // namespace

MgErr LoadVIHeap(UHandle vi, uint32 kind, int32 id, RsrcFileRefnum rsrcFile, int32 errorBase,
                 int32 *linkResult) {
    if (linkResult) *linkResult = 0;
    if (!vi) return mgErrArg;
    const int32 codeBefore = gQBLoadErrorCode;
    gQBLoadErrorCode = 0;
    // Loads nest (a heap's links load custom controls): the outermost one
    // installs the hook.
    const bool ownHook = !ErrorMethodReserved();
    if (ownHook) ReserveErrorMethod(UnknownClassOnLoad);

    int32 stage = kStageDetached;
    UHandle heapH = nullptr, linkInfo = nullptr;
    // The link information as the check read it, added as it is while the
    // heap keeps the size it was checked against.
    LinkInfoContent linkContent;
    int32 checkedSize = -1;
    ObjHeap heap = nullptr;
    int32 linked = 0;
    bool walked = false;
    MgErr err = mgNoErr;
    do {
        UHandle r = nullptr;
        if ((err = RGet(rsrcFile, kind, id, &r))) {
            gQBLoadErrorCode = errorBase + 1;
            break;
        }
        if (!VerifyVIRsrcModDate(vi)) {
            RRelease(r);
            gQBLoadErrorCode = kLoadErrFileChanged;
            err = mgErrFileIO;
            break;
        }
        if ((err = RDetach(r))) break;
        heapH = r;
        heap = reinterpret_cast<ObjHeap>(heapH);
        if ((err = ValidateObjHeap(heap)) || (err = CheckHeapImage(heap, kind, vi))) {
            if (!gQBLoadErrorCode) gQBLoadErrorCode = errorBase + 1;
            break;
        }
        // The link information must name the heap's own class: its class says
        // what the heap is taken for.
        const uint32 linkKind = kind == kPanelHeapKind ? kRsrcKindLIfp : kind;
        if ((err = RGetDetached(rsrcFile, linkKind, id, &linkInfo)) ||
            (err = CheckLinkInfoKeepingIt(linkInfo, uintptr_t(heap), kind, &linkContent))) {
            gQBLoadErrorCode = errorBase;
            break;
        }
        checkedSize = AZGetHandleSize(heapH);
        if (!InsertObjHeap(heap)) {
            err = mgErrBadHeap;
            break;
        }
        StdToHeap(heap);
        stage = kStageInserted;
        heapH = nullptr;

        ConstPStr owner = *linkInfo + kLinkInfoOwnerNameAt;
        if (!PStrEqual(owner, VIGetName(vi))) {
            if ((err = ChangeLInfoName(linkInfo, VIGetName(vi)))) break;
            PStrCpy(linkContent.ownerName, VIGetName(vi));
        }

        int32 textStatus = 0;
        err = gLoaderUIHooks.panelFontCheck(rsrcFile, &textStatus);
        if (err == mgErrRsrcNotFound) err = mgNoErr;
        if (err) break;
        if (textStatus) (*heap)->flags |= kHeapFlagTextsNeedLayout;
        (*heap)->flags = ((*heap)->flags | kHeapFlagLoading) & ~kHeapFlagsClearedOnRead;
        if (kind == kPanelHeapKind) VISetPanelHeap(vi, reinterpret_cast<UHandle>(heap));

        ObjHeapHdrExtension *root = PanelHdrExt(reinterpret_cast<UHandle>(heap));
        root->installedTextObj = 0;
        root->installedText = nullptr;
        root->window = nullptr;
        root->dialogID = 0;
        root->loadWord = 0;
        root->vi = vi;
        root->installedTextPath = nullptr;
        gObjectServices.initBkUpState(heap);
        UHandle textPath = AZNewHClr(kTextPathSize);
        if (!textPath) {
            err = mgErrMemFull;
            break;
        }
        root = PanelHdrExt(reinterpret_cast<UHandle>(heap));
        root->installedTextPath = textPath;
        stage = kStageLinked;
        root->stashedText = nullptr;
        root->menuBar = nullptr;
        gPanelServices.setHeapMenu(reinterpret_cast<UHandle>(heap));

        linked = AZGetHandleSize(reinterpret_cast<UHandle>(heap)) == checkedSize
                     ? AddLinkInfoRead(uintptr_t(heap), &linkContent, VIGetPath(vi))
                     : AddLinkInfo(uintptr_t(heap), linkInfo, VIGetPath(vi));

        root = PanelHdrExt(reinterpret_cast<UHandle>(heap));
        root->rsrcFile = uint32(rsrcFile);
        gObjectServices.clearCustomImageIDs(heap);
        gAbort = {};
        if (BroadcastMsg(heap, LoadHeapObject) == kObjBroadcastStop) {
            if (gAbort.heap != heap || !gAbort.object || !gAbort.err)
                DBAssert(kDBSource, __LINE__, "object walk stopped without an abort record");
            DBPrintf("load aborted during broadcast, h %lx, err %lx, fence %lx", uint32(uintptr_t(heap)),
                     gAbort.err, gAbort.object);
            err = gAbort.err ? gAbort.err : mgErrArg;
            gAbort.heap = heap;
            BroadcastMsg(heap, UnloadHeapObjectOnAbort);
            gAbort = {};
        } else {
            walked = true;
        }
        ReleaseStoredScratch(heap);
        if (err) break;
        if (kind == kPanelHeapKind && VIGetKind(vi) == kVIKindStandard) gObjectServices.updateBlinkTimeRec(heap);
        if (walked) {
            PanelHdrExt(reinterpret_cast<UHandle>(heap))->rsrcFile = 0;
            (*heap)->flags &= ~kHeapFlagLoading;
        }
    } while (false);

    if (ownHook) ReleaseErrorMethod();

    if (err) {
        if (!gQBLoadErrorCode) gQBLoadErrorCode = errorBase + 1;
        if (stage == kStageDetached && heapH) AZDisposeHandle(heapH);
        if (stage == kStageLinked) {
            (*heap)->flags |= kHeapFlagDisposing;
            RemHeapPublic(VIGetName(vi), kind, heap);
            ObjHeapHdrExtension *root = PanelHdrExt(reinterpret_cast<UHandle>(heap));
            UHandle textPath = root->installedTextPath.get();
            root->installedTextPath = nullptr;
            if (textPath) AZDisposeHandle(textPath);
        }
        if (kind == kPanelHeapKind && heap && VIGetPanelHeap(vi) == reinterpret_cast<UHandle>(heap))
            VISetPanelHeap(vi, nullptr);
        if (stage >= kStageInserted) DisposeObjHeap(heap);
    } else {
        gQBLoadErrorCode = codeBefore;
    }
    if (linkInfo) AZDisposeHandle(linkInfo);
    if (linkResult) *linkResult = linked;
    return err;
}

MgErr LoadFPHeap(UHandle vi) {
    if (!vi) return mgErrArg;
    if (VIGetPanelHeap(vi)) return mgNoErr;
    return LoadQBHeap(vi, kPanelHeapKind, kLoadErrPanelLinkInfo);
}

MgErr LoadQBHeap(UHandle vi, uint32 kind, int32 errorBase) {
    if (!vi) return MgErr(errorBase);
    RsrcFileRefnum file = RsrcFileRefnum(uint32(VIRec(vi)->rsrcFile));
    FPath found = nullptr;
    if (file == kNoRsrcFile) {
        // The VI's file was closed after its load: find it again.
        FPath path = VIGetPath(vi);
        if (!path) return MgErr(errorBase);
        found = path;
        if (FPathToPath(&found) != mgNoErr) return MgErr(errorBase);
        const uint32 fileKind = VIGetKind(vi) == kVIKindCustomControl ? kRsrcKindQBCC : kRsrcKindQBIN;
        bool fromLibrary = false;
        FindVIFile(found, VIGetName(vi), fileKind, kRsrcOpenReadOnly, &file, &fromLibrary);
        if (file == kNoRsrcFile) {
            FDisposePath(found);
            return MgErr(errorBase);
        }
    }
    const RsrcFileRefnum savedFile = gCurrentVIRf;
    const FPath savedPath = gCurrentVIPath;
    gCurrentVIRf = file;
    gCurrentVIPath = found ? found : VIGetPath(vi);
    MgErr err = LoadVIHeap(vi, kind, VIRec(vi)->rsrcID, file, errorBase, nullptr);
    gCurrentVIRf = savedFile;
    gCurrentVIPath = savedPath;
    if (found) {
        RCloseFile(file);
        FDisposePath(found);
    }
    if (!err) {
        if (kind == kPanelHeapKind)
            UpdateTextIfNeeded(VIGetPanelHeap(vi));
        else
            DBAssert(kDBSource, __LINE__, "LoadQBHeap of a heap that is not a panel");
    }
    return err;
}

int32 UpdateTextIfNeeded(UHandle panel) {
    if (!panel) return 0;
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    const uint32 flags = (*heap)->flags;
    if (!(flags & (kHeapFlagTextsNeedLayout | kHeapFlagTextsResizing))) return 0;
    ObjHeapHdrExtension *root = PanelHdrExt(panel);
    UHandle vi = root ? root->vi.get() : nullptr;
    if (!vi) return 0;
    if (flags & kHeapFlagTextsResizing) {
        DBAssert(kDBSource, __LINE__, "UpdateTextIfNeeded of a panel being resized");
        return 0;
    }
    const uint32 savedKeep = VIRec(vi)->keepHeap;
    const uint32 savedLocked = root->lockedDataID;
    const uint32 viFlags = VIGetFlags(vi);
    VISetFlags(vi, viFlags | kVIFlagLoaderMark);
    gPanelServices.emptySelection(panel);
    int32 result = 0;
    // The object layer names the root by its path and hands it a cleared
    // action record. The resizing mark keeps a re-layout from starting again
    // while this one runs; the heap may move meanwhile, so its flags are
    // read afresh afterwards.
    const int32 top = root->topObject;
    (*heap)->flags |= kHeapFlagTextsResizing;
    const int32 reply = top ? gObjectServices.oDoit(heap, top, kResizeAfterTextChange, nullptr) : kDoitNotDone;
    (*heap)->flags &= ~kHeapFlagTextsResizing;
    // A root with no re-layout to carry out (no panel class has the edit
    // walk yet) leaves the texts as they were measured: the mark stays, so
    // that a later call lays them out, and the panel loads all the same.
    if (reply & kDoitNotDone)
        result = 0;
    else if (reply & kDoitReplyKeepLayout)
        result = 2;
    else
        (*heap)->flags &= ~kHeapFlagTextsNeedLayout;
    VIRec(vi)->keepHeap = savedKeep;
    PanelHdrExt(panel)->lockedDataID = savedLocked;
    if (!(viFlags & kVIFlagLoaderMark)) VISetFlags(vi, VIGetFlags(vi) & ~kVIFlagLoaderMark);
    return result;
}

void SetRsrcCounter(int32 base) { gRsrcCounter = base; }
int32 GetRsrcCounter(void) { return ++gRsrcCounter; }

void ReserveErrorMethod(ObjErrorHook hook) {
    if (gErrorHook) DBAssert(kDBSource, __LINE__, "ReserveErrorMethod: a hook is installed");
    gErrorHook = hook;
}

void ReleaseErrorMethod(void) {
    if (!gErrorHook) DBAssert(kDBSource, __LINE__, "ReleaseErrorMethod: no hook is installed");
    gErrorHook = nullptr;
}

bool ErrorMethodReserved(void) { return gErrorHook != nullptr; }

int32 ErrorMethod(ObjHeap heap, int32 object) {
    const char *name = heap && object ? gObjectServices.objClassName(HeaderOf(heap, object)->dpID) : nullptr;
    const uint8 kUnknownVI[] = "\002??";
    ConstPStr viName = kUnknownVI;
    if (heap && uint32((*heap)->kind) == kPanelHeapKind)
        if (const ObjHeapHdrExtension *root = PanelHdrExt(reinterpret_cast<UHandle>(heap)))
            if (UHandle vi = root->vi.get()) viName = VIGetName(vi);
    DBPrintf("ErrorMethod: \"%s\" in \"%p\" %4c+%lx", name ? name : "BadProc", viName,
             heap ? uint32((*heap)->kind) : 0u, object);
    if (gErrorHook) return gErrorHook(heap, object);
    DBAssert(kDBSource, __LINE__, "ErrorMethod");
    return 0;
}

MgErr LoadHandle(RsrcFileRefnum rsrcFile, uint32 type, UHandle *h) {
    *h = nullptr;
    UHandle r = nullptr;
    if (MgErr err = RGetDetached(rsrcFile, type, GetRsrcCounter(), &r)) return err;
    *h = r;
    return mgNoErr;
}

int32 TDToDSOffset(UHandle typeMap, int32 typeOffset) {
    ConstTDPtr td = nullptr;
    int32 offset = 0;
    return FindElement(typeMap, typeOffset, &td, &offset) ? offset : -1;
}

int32 DCODataOffset(UHandle vi, int32 typeOffset, int32 storedOffset) {
    if (VIGetCode(vi)) return storedOffset;
    return TDToDSOffset(VIGetDSTypeMap(vi), typeOffset);
}

MgErr DCOCheckedEntry(UHandle vi, int32 typeOffset, int32 storedOffset, int32 *offset, ConstTDPtr *entryTD) {
    *offset = 0;
    *entryTD = nullptr;
    UHandle dsh = vi ? VIGetOwnDS(vi) : nullptr;
    ConstTDPtr td = nullptr;
    int32 computed = 0;
    if (!dsh || !FindElement(VIGetDSTypeMap(vi), typeOffset, &td, &computed)) return mgErrArg;
    const int32 value = VIGetCode(vi) ? storedOffset : computed;
    const DataSpace *ds = reinterpret_cast<const DataSpace *>(*dsh);
    const int64 end = std::min<int64>(ds->size, DSGetHandleSize(dsh));
    if (value < int32(sizeof(DataSpace)) || value + int64(DataSize(td)) > end) return mgErrArg;
    *offset = value;
    *entryTD = td;
    return mgNoErr;
}

MgErr DCOCheckedDataOffset(UHandle vi, int32 typeOffset, int32 storedOffset, int32 *offset) {
    ConstTDPtr td = nullptr;
    return DCOCheckedEntry(vi, typeOffset, storedOffset, offset, &td);
}

bool SameValueLayout(ConstTDPtr a, ConstTDPtr b) {
    if (!a || !b) return false;
    try {
        std::vector<uint8> bareA(size_t(RemoveTypeNames(a, nullptr))), bareB(size_t(RemoveTypeNames(b, nullptr)));
        RemoveTypeNames(a, bareA.data());
        RemoveTypeNames(b, bareB.data());
        return CompareTD(bareA.data(), bareB.data()) == 0;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool EntryHoldsValueAt(ConstTDPtr entryTD, int32 entryOffset, int32 valueOffset, ConstTDPtr valueTD) {
    if (!entryTD || !valueTD) return false;
    ConstTDPtr cluster = SkipTypeDefPtr(entryTD);
    if (TDTypeCode(cluster) != tdCluster) return false;
    const int64 wanted = int64(valueOffset) - entryOffset;
    const int32 n = TDReadI16(cluster, 4);
    ConstTDPtr e = cluster + 6;
    // Elements lie as the type lays them out from the entry's start; an
    // empty element may share its offset with the next one.
    for (int32 i = 0, at = 0; i < n && at <= wanted; i++, e = NextTDPtr(e)) {
        at = AlignDatum(e, at);
        if (at == wanted && SameValueLayout(e, valueTD)) return true;
        at += DataSize(e);
    }
    return false;
}
