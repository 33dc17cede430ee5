// VI records made in memory (dialogs, the clipboard VI, proxies and new
// VIs), the headers of their data spaces, closing and disposing of VIs and
// their panel heaps, the filters that drop the queued events of a disposed
// data space or VI, and the update queues of data spaces. The test set and
// the keep list are in testset.cpp. User-interface thread only.
#include "exec/virecord.h"

#include <algorithm>
#include <cstring>

#include "exec/cleanup.h"
#include "exec/codeblock.h"
#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/linker.h"
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "exec/transfer.h"
#include "exec/serverhooks.h"
#include "exec/shellhooks.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "types/datamgr.h"
#include "types/lists.h"
#include "types/tdtable.h"
#include "types/typedesc.h"
#include "types/typeheap.h"

static const char kDBSource[] = "instr";

namespace {

constexpr int32 kPanelHeapInitialSize = 2000;
constexpr int32 kPanelScratchSize = 256;
constexpr int32 kIconFamilyKind = 5;
// The queue's entries are native records holding a data-space handle.
constexpr int32 kUpdateQueueEntrySize = int32(sizeof(UpdateQueueEntry));
constexpr int32 kUpdateQueueCapacity = 8;

// The type-record index of a VI whose types are not registered (yet): its
// disposal has nothing to unregister.
constexpr int32 kNoTypeRecord = -1;

// The window style and kind of a new panel: the panel style and panel flags
// words of the heap's root.
inline void SetPanelWindowKind(ObjHeapHdrExtension *ext, int16 kind, int16 style) {
    ext->panelStyle = style;
    ext->panelFlags = kind;
}

DataSpace *Header(UHandle dsh) { return dsh ? reinterpret_cast<DataSpace *>(*dsh) : nullptr; }

bool KindPublishesDS(int32 kind) {
    return kind == kVIKindStandard || kind == kVIKindGlobal || kind == kVIKindCustomControl ||
           kind == kVIKindConfiguration || kind == kVIKindProxyCaller;
}

uint32 RecordClass(int32 kind) { return kind == kVIKindCustomControl ? kRsrcKindQBCC : kRsrcKindQBIN; }

// Removes the public of that name and class only when it stands for object:
// another VI of the same name may own it (its AddPublic answered 1 for us).
void RemOwnPublic(ConstPStr name, uint32 classCode, uintptr_t object) {
    int32 row = 0;
    if (!name || !PublicPresent(name, classCode, &row) || !row) return;
    const LinkRow *r = LinkRowAt(row);
    if (r && r->object == object) RemPublicRow(row);
}

void DisposeHandleSlot(beHandleSlot &slot) {
    UHandle h = slot;
    slot = nullptr;
    if (h) AZDisposeHandle(h);
}

void DisposePathSlot(beHandleSlot &slot) {
    UHandle h = slot;
    slot = nullptr;
    if (h) FDisposePath(reinterpret_cast<FPath>(h));
}

// The panel heap of a new VI: the header with its scratch handle and owner,
// the Front Panel object, the selection List and, for a standard VI, the
// blink List.
MgErr NewVIPanelHeap(UHandle vi, int32 kind) {
    ObjHeap heap = NewObjHeap(kPanelHeapInitialSize, kPanelHeapKind, kObjHeapHdrExtSize,
                              kClassObjHeapHdrExt);
    if (!heap) return mgErrMemFull;
    UHandle panel = reinterpret_cast<UHandle>(heap);
    UHandle scratch = AZNewHClr(kPanelScratchSize);
    if (!scratch) {
        DisposeObjHeap(heap);
        return mgErrMemFull;
    }
    ObjHeapHdrExtension *ext = PanelHdrExt(panel);
    ext->installedTextPath = scratch;
    ext->vi = vi;
    VIRec(vi)->panelHeap = panel;

    int32 root = gObjectServices.newVIObject(heap, "Front Panel", kObjTypeQBCT);
    if (!root) return mgErrMemFull;
    root = gObjectServices.oInit(heap, root, nullptr, 0);
    PanelHdrExt(panel)->topObject = root;
    int32 selection = NewObject(heap, 4, kClassList);
    if (!selection) return mgErrMemFull;
    PanelHdrExt(panel)->selection = selection;
    int32 blinks = 0;
    if (kind == kVIKindStandard) {
        blinks = NewObject(heap, 4, kClassList);
        if (!blinks) return mgErrMemFull;
    }
    PanelHdrExt(panel)->blinkList = blinks;
    return mgNoErr;
}

// The datalog record of a new standard VI: no log file, the record type a
// copy of built-in descriptor 0, empty data buffer and control map.
MgErr NewVIDatalogRecord(UHandle vi) {
    UHandle rec = AZNewHClr(int32(sizeof(VIDatalogRecord)));
    if (!rec) return mgErrMemFull;
    VIRec(vi)->datalogRec = rec;
    FPath path = FNotAPath(nullptr);
    if (!path) return mgErrMemFull;
    reinterpret_cast<VIDatalogRecord *>(*rec)->logPath = reinterpret_cast<UHandle>(path);
    ConstTDPtr td = gTDTable[0];
    int32 tdSize = reinterpret_cast<const TDHeader *>(td)->size;
    UHandle type = AZNewHandle(tdSize);
    if (!type) return mgErrMemFull;
    memcpy(*type, td, size_t(tdSize));
    reinterpret_cast<VIDatalogRecord *>(*rec)->recordType = type;
    UHandle buffer = AZNewHandle(0);
    if (!buffer) return mgErrMemFull;
    reinterpret_cast<VIDatalogRecord *>(*rec)->dataBuffer = buffer;
    UHandle map = AZNewHandle(0);
    if (!map) return mgErrMemFull;
    VIDatalogRecord *log = reinterpret_cast<VIDatalogRecord *>(*rec);
    log->controlMap = map;
    log->refnum = 0u;
    return mgNoErr;
}

void DisposeVIDatalogRecord(VIRecord *rec) {
    UHandle h = rec->datalogRec;
    rec->datalogRec = nullptr;
    if (!h) return;
    VIDatalogRecord *log = reinterpret_cast<VIDatalogRecord *>(*h);
    DisposePathSlot(log->logPath);
    DisposeHandleSlot(log->recordType);
    DisposeHandleSlot(log->dataBuffer);
    DisposeHandleSlot(log->controlMap);
    AZDisposeHandle(h);
}

void DisposeVIRetrieveRecord(VIRecord *rec) {
    UHandle h = rec->retrieveRec;
    rec->retrieveRec = nullptr;
    if (!h) return;
    // The record-number display exists only in retrieve mode, which
    // ClearVIRetrieve has left by now; its text record is the display's.
    VIRetrieveRecord *r = reinterpret_cast<VIRetrieveRecord *>(*h);
    r->textID = 0;
    DisposeHandleSlot(r->deleteMarks);
    AZDisposeHandle(h);
}

// Steps 2 to 8 of a new VI; any error leaves the parts made so far in the
// record for the caller to dispose of.
MgErr BuildNewVI(UHandle vi, int32 kind, ConstPStr name, int32 iconFlag) {
    if (kind != kVIKindProxyCaller && kind != kVIKindProxyCallee) {
        if (MgErr err = NewVIPanelHeap(vi, kind)) return err;
    }
    if (iconFlag != -1)
        VIRec(vi)->icon = GetVIIcon(kind == kVIKindClipboard ? kClipboardVIIconID : kNewVIIconID);

    if (UHandle panel = VIGetPanelHeap(vi)) {
        int16 windowKind = 31, style = 60;
        switch (kind) {
            case kVIKindDialog: windowKind = 0; style = 13; break;
            case kVIKindProbe: windowKind = 0; style = 14; break;
            case kVIKindClipboard: windowKind = 3; style = 60; break;
            case kVIKindHierarchy: windowKind = 27; style = 60; break;
            default: break;  // standard, global, custom control, configuration
        }
        SetPanelWindowKind(PanelHdrExt(panel), windowKind, style);
        VIRec(vi)->windowKind = windowKind;
        gPanelServices.setHeapMenu(panel);
    }

    VIRecord *rec = VIRec(vi);
    if (kind == kVIKindDialog || kind == kVIKindProbe || kind == kVIKindHierarchy) {
        rec->stateWord = uint32(kVIStateIdle);
    } else {
        UHandle callers = AZNewHClr(8);
        if (!callers) return mgErrMemFull;
        VIRec(vi)->callers = callers;
        UHandle subVIs = AZNewHClr(8);
        if (!subVIs) return mgErrMemFull;
        VIRec(vi)->subVIs = subVIs;
        UHandle description = AZNewHClr(4);
        if (!description) return mgErrMemFull;
        VIRec(vi)->description = description;
        VIRec(vi)->prefExecSystem = -1;
        if (kind == kVIKindStandard) {
            UHandle callers2 = AZNewHClr(8);
            if (!callers2) return mgErrMemFull;
            VIRec(vi)->callers2 = callers2;
            UHandle retrieve = AZNewHClr(int32(sizeof(VIRetrieveRecord)));
            if (!retrieve) return mgErrMemFull;
            VIRec(vi)->retrieveRec = retrieve;
            if (MgErr err = NewVIDatalogRecord(vi)) return err;
        }
        rec = VIRec(vi);
        rec->execFlags = kVIExecCreated;
        rec->stateWord = uint32(kVIStateIdle);
        if (UHandle panel = VIGetPanelHeap(vi)) {
            int32 r = AddPublic(uintptr_t(panel), rec->name, nullptr, kPanelHeapKind, nullptr);
            if (r != 0 && r != 1) return mgErrMemFull;
        }
        int32 r = AddPublic(uintptr_t(vi), VIRec(vi)->name, nullptr, RecordClass(kind), nullptr);
        if (r != 0 && r != 1) return mgErrMemFull;
        if (kind != kVIKindClipboard) {
            if (!name) DBPrintf("NewVICore: name was NULL... You wanted the window opened??");
            TestSetInsert(vi);
        }
    }

    switch (kind) {
        case kVIKindDialog:
        case kVIKindClipboard:
        case kVIKindHierarchy: {
            VIRec(vi)->prefExecSystem = 0;
            if (MgErr err = NewDefaultDSandTM(vi)) return err;
            UHandle dsh = VIGetOwnDS(vi);
            InitDataSpace(dsh);
            CodeInitCodePtrsMsg(dsh);
            CodeInitMsg(dsh);
            break;
        }
        case kVIKindProxyCaller:
            VIRec(vi)->flags |= kVIFlagReentrant;
            break;
        case kVIKindProxyCallee:
            VIRec(vi)->prefExecSystem = 0;
            if (MgErr err = gServerServices.pxCalleeCompile(vi)) return err;
            break;
        default:  // probe, standard, global, custom control, configuration
            VIRec(vi)->execFlags |= kVIExecNewVIMask;
            VIRec(vi)->keepHeap = 0;
            break;
    }

    int16 hidden = 0;
    if (kind == kVIKindGlobal || kind == kVIKindCustomControl) hidden = 188;
    else if (kind == kVIKindHierarchy) hidden = 189;
    VIRec(vi)->hiddenButtons = hidden;
    return RegisterVI(vi);
}

constexpr int32 kUserEventArgs = 5;

bool AnyArgIs(const intptr_t *args, intptr_t value) {
    if (!args || !value) return false;
    for (int32 i = 0; i < kUserEventArgs; i++)
        if (args[i] == value) return true;
    return false;
}

// A VI left in memory while its aborted run unwound goes once it has.
void PurgeAfterAbort(intptr_t) { PostPurgeTSEvt(); }

}  // namespace

int32 FilterDSHeaderEvents(intptr_t dsh, int32 subCode, const intptr_t *args) {
    if (!dsh) return 0;
    intptr_t header = intptr_t(*reinterpret_cast<UHandle>(dsh));
    if (!AnyArgIs(args, dsh) && !AnyArgIs(args, header)) return 0;
    DBPrintf("FilterDSHeaderEvents: Got rid of user event %d", int(subCode));
    return 1;
}

int32 FilterInstrHandleEvents(intptr_t vi, int32 subCode, const intptr_t *args) {
    if (!AnyArgIs(args, vi)) return 0;
    DBPrintf("FilterInstrHandleEvents: Got rid of user event %d", int(subCode));
    return 1;
}

void DropDSHeaderEvents(UHandle dsh) {
    if (dsh) gEngineHooks.filterUserEvents(FilterDSHeaderEvents, intptr_t(dsh));
}

void DropInstrHandleEvents(UHandle vi) {
    if (vi) gEngineHooks.filterUserEvents(FilterInstrHandleEvents, intptr_t(vi));
}

UHandle NewVICore(int32 kind, ConstPStr name, int32 iconFlag) {
    if (kind < kVIKindDialog || kind > kVIKindProxyCallee) {
        DBAssert(kDBSource, __LINE__, "NewVICore: VI kind outside 0..9");
        return nullptr;
    }
    UHandle vi = AZNewHClr(kVIRecordSize);
    if (!vi) {
        DBPrintf("NewVICore Failed");
        return nullptr;
    }
    VIRecord *rec = VIRec(vi);
    if (name) PStrCpy(rec->name, name);
    rec->kind = int16(kind);
    rec->priority = 1;
    rec->typeRecIndex = kNoTypeRecord;
    if (BuildNewVI(vi, kind, name, iconFlag) != mgNoErr) {
        DBPrintf("NewVICore Failed");
        // Whatever was made is in the record: DisposeInstrument takes it all
        // back, whether or not the VI reached the test set.
        DisposeInstrument(vi, 1);
        return nullptr;
    }
    return vi;
}

UHandle NewQBDialog(void) {
    UHandle vi = NewVICore(kVIKindDialog, nullptr, -1);
    return vi ? VIGetPanelHeap(vi) : nullptr;
}

MgErr NewDefaultDSandTM(UHandle vi) {
    // A cluster of one fixed block as large as the data-space header.
    struct DefaultTypeMap {
        be16 size;
        be16 code;
        be16 count;
        be16 blockSize;
        be16 blockCode;
        be32 blockBytes;
    };
    static_assert(sizeof(DefaultTypeMap) == 14);
    UHandle tm = DSNewHClr(int32(sizeof(DefaultTypeMap)));
    UHandle dsh = nullptr;
    if (tm) {
        DefaultTypeMap *d = reinterpret_cast<DefaultTypeMap *>(*tm);
        d->size = int16(sizeof(DefaultTypeMap));
        d->code = tdCluster;
        d->count = 1;
        d->blockSize = 8;
        d->blockCode = tdFixedBlock;
        d->blockBytes = int32(sizeof(DataSpace));
        if (NewDefaultDS(tm, &dsh) != mgNoErr) {
            DSDisposeHandle(tm);
            tm = nullptr;
        }
    }
    VIRecord *rec = VIRec(vi);
    rec->dsTypeMap = tm;
    rec->dataSpace = dsh;
    if (!dsh) return mgErrMemFull;
    Header(dsh)->viRecord = vi;
    return mgNoErr;
}

MgErr NewDefaultDS(UHandle typeMap, UHandle *dsh) {
    *dsh = nullptr;
    if (!typeMap || !*typeMap) return mgErrArg;
    ConstTDPtr td = reinterpret_cast<ConstTDPtr>(*typeMap);
    int32 size = DataSize(td);
    // The header lies at the front of every data space.
    if (size < int32(sizeof(DataSpace))) return mgErrArg;
    UHandle h = DSNewHClr(size);
    if (!h) return mgErrMemFull;
    td = reinterpret_cast<ConstTDPtr>(*typeMap);
    if (InflateDefData(td, *h) != mgNoErr) {
        DeflateData(td, *h, *h + size);
        DSDisposeHandle(h);
        return mgErrMemFull;
    }
    Header(h)->size = size;
    Header(h)->typeMap = typeMap;
    *dsh = h;
    return mgNoErr;
}

UHandle InitDataSpace(UHandle dsh) {
    DataSpace *ds = Header(dsh);
    UHandle vi = ds ? ds->viRecord : nullptr;
    if (!ds || !vi) {
        DBAssert(kDBSource, __LINE__, "InitDataSpace: no data space or no owner");
        return dsh;
    }
    ds->threadedApp = gThreadedApp;
    uint32 flags = VIGetFlags(vi);
    UHandle own = VIGetOwnDS(vi);
    if (own == dsh) {
        ds->ownPanelUpdate[1] = (flags & kVIFlagCallOpenPanel) ? 1 : 0;
        ds->ownPanelUpdate[0] =
            (flags & kVIFlagCallUpdatePanel) ? int16(kVIFlagCallUpdatePanel | (flags & kVIFlagCallShowPanel)) : 0;
        if (UHandle panel = VIGetPanelHeap(vi)) {
            HeapSetShownDS(panel, dsh);
            ds = Header(dsh);
            ds->panelHeap = panel;
            ds->panelHeapStatus = 1;
            ds->panelWindowOpen = PanelWindow(panel) ? 1 : 0;
        } else {
            ds->panelHeap = nullptr;
            ds->panelHeapStatus = (flags & kVIFlagPanelWithoutHeap) ? 1 : 0;
            ds->panelWindowOpen = 0;
        }
        if (!ds->updateQueue && gThreadedApp) ds->updateQueue = NewUpdateQueue(kUpdateQueueCapacity);
    } else if (DataSpace *ownDS = Header(own)) {
        ds->nextClone = ownDS->nextClone;
        ownDS->nextClone = dsh;
        ds->panelHeapStatus = 0;
        ds->ownPanelUpdate[1] = 0;
        ds->panelWindowOpen = 0;
        ds->updateQueue = ownDS->updateQueue;
        ds->byPriority = ownDS->byPriority;
    } else {
        DBAssert(kDBSource, __LINE__, "InitDataSpace: a clone of a VI without its own data space");
    }

    ds->ownQE.ds = ds;
    ds->ownQE.magic = kMagicQELM;
    ds->self = dsh;
    ds->priority = VIGetPriority(vi);
    if (!ds->effPriority) ds->effPriority = ds->priority;
    ds->prefExecSystem = VIGetPrefExecSystem(vi);
    ds->path = reinterpret_cast<UHandle>(VIGetPath(vi));
    ds->rtTable = gAppRTTable;
    for (int16 &w : ds->fpUpdate) w = 0;
    ds->inUse = 0;
    ds->code14 = 0;
    uint32 execFlags = VIGetExecFlags(vi);
    ds->completionFlags = int16(((execFlags & kVIExecLogAtCompletion) ? 1 : 0) +
                                ((execFlags & kVIExecPrintAtCompletion) ? 2 : 0));
    ds->shrinkState = -1;

    bool subroutine = (flags & kVIFlagSubroutine) != 0;
    bool queuesMade = InitVIEntry(&ds->entry, 0, subroutine ? 1 : 0) == mgNoErr;
    if (!subroutine && InitExecQ(&ds->restingQ, 1) != mgNoErr) queuesMade = false;
    if (!queuesMade) VISetFlags(vi, VIGetFlags(vi) | kVIFlagNotExecutable);
    ds->magic = kMagicDATA;
    return dsh;
}

void DisposeDataSpace(UHandle dsh, int32 unpublish) {
    DataSpace *ds = Header(dsh);
    if (!ds) return;
    DropDSHeaderEvents(dsh);
    ResetDSRemove(dsh);
    WaitExecutionCompleted(dsh);
    CodeDisposeMsg(dsh);
    ds = Header(dsh);
    if (!ds->typeMap) DBAssert(kDBSource, __LINE__, "DisposeDataSpace: data space without type map");

    UHandle vi = ds->viRecord;
    UHandle own = vi ? VIGetOwnDS(vi) : nullptr;
    bool clone = vi && own != dsh;
    if (clone) {
        for (UHandle h = own; h; h = Header(h)->nextClone) {
            if (Header(h)->nextClone == dsh) {
                Header(h)->nextClone = ds->nextClone;
                break;
            }
        }
        ds->nextClone = nullptr;
        ds->updateQueue = nullptr;
        UHandle panel = VIGetPanelHeap(vi);
        if (panel && own && HeapToDS(panel) == dsh) ChangeHeapCurDS(panel, dsh, own);
    } else if (vi) {
        // The panel must not go on naming a data space that is gone.
        UHandle panel = VIGetPanelHeap(vi);
        if (panel && HeapToDS(panel) == dsh) HeapSetShownDS(panel, nullptr);
    }
    // Whatever the VI's kind: a VI file may have published the data space of
    // a kind that never publishes one when made in memory.
    if (unpublish && vi) RemOwnPublic(VIGetName(vi), kRsrcKindVIDS, uintptr_t(dsh));

    ds = Header(dsh);
    if (ds->typeMap && *ds->typeMap) {
        int32 size = std::min(DSGetHandleSize(dsh), ds->size > 0 ? ds->size : DSGetHandleSize(dsh));
        DeflateData(reinterpret_cast<ConstTDPtr>(*ds->typeMap), *dsh, *dsh + size);
        ds = Header(dsh);
    }
    DisposeVIEntry(&ds->entry);
    if (ds->restingQ) DisposeExecQ(ds->restingQ);
    ds->restingQ = nullptr;

    if (vi && !clone) {
        if (ds->nextClone) DBAssert(kDBSource, __LINE__, "DisposeDataSpace: clones left");
        VISetOwnDS(vi, nullptr);
        DisposeUpdateQueue(static_cast<UpdateQueue *>(ds->updateQueue));
        ds->updateQueue = nullptr;
    }
    ds->magic = 0;
    DSDisposeHandle(dsh);
}

void DisposeInstrument(UHandle vi, int32 unpublish) {
    if (!vi) return;
    DropInstrHandleEvents(vi);
    if (UHandle panel = VIGetPanelHeap(vi)) DisposeVIHeap(panel);
    if (UHandle dsh = VIGetOwnDS(vi)) DisposeDataSpace(dsh, 1);
    int32 kind = VIGetKind(vi);
    // Whatever the kind, so that no VI on the test set is freed.
    TestSetRemove(vi);
    if (int32(VIRec(vi)->typeRecIndex) != kNoTypeRecord) UnregisterVI(vi);

    VIRecord *rec = VIRec(vi);
    if (int32 icon = rec->icon) {
        rec->icon = 0;
        gEngineHooks.iRelease(icon);
        gShellServices.clearHelp(nullptr, 0);
        rec = VIRec(vi);
    }
    DisposeHandleSlot(rec->connTypeMap);
    DisposeHandleSlot(rec->description);
    if (kind != kVIKindProxyCaller && kind != kVIKindProxyCallee) {
        UHandle code = rec->code;
        rec->code = nullptr;
        if (code) {
            CodeBlockRelease(code);
            AZDisposeHandle(code);
        }
    }
    if (kind != kVIKindProxyCaller) {
        UHandle tm = rec->dsTypeMap;
        rec->dsTypeMap = nullptr;
        if (tm) DSDisposeHandle(tm);
    }
    UHandle print = rec->printRec;
    rec->printRec = nullptr;
    gShellServices.pDispose(print);
    if (unpublish) {
        VISetLoadFlags(vi, VIGetLoadFlags(vi) | kVILoadUnpublished);
        RemOwnPublic(VIGetName(vi), RecordClass(kind), uintptr_t(vi));
    }
    VIForgetRelations(vi);
    rec = VIRec(vi);
    DisposeHandleSlot(rec->callers);
    DisposeHandleSlot(rec->subVIs);
    DisposeHandleSlot(rec->callers2);
    DisposeVIRetrieveRecord(rec);
    DisposeVIDatalogRecord(rec);
    DisposePathSlot(rec->path);
    DisposePathSlot(rec->helpPath);
    DisposeHandleSlot(rec->helpTag);
    gServerServices.disposeVIRefList(vi);
    rec = VIRec(vi);
    DisposePathSlot(rec->rtMenuPath);
    gShellServices.clearRTMInfo(vi);
    rec = VIRec(vi);
    DisposeHandleSlot(rec->customTitle);
    // The record owns the connector pane's 'CPCT' copy as well.
    DisposeHandleSlot(rec->cpct);
    AZDisposeHandle(vi);
    AZCompactSoon();
}

int32 CloseInstrument(UHandle vi, int32, int32, int32 force) {
    if (!vi) return 0;
    if (VIGetExecFlags(vi) & kVIExecRetrieveMode) gPanelServices.clearVIRetrieve(vi);
    if (UHandle panel = VIGetPanelHeap(vi)) {
        gPanelServices.enterText(panel);
        gPanelServices.closeVIWindow(panel, 0);
    }
    if (VIRunsAtTopLevel(vi) && !gServerServices.viHasReferences(vi, nullptr)) {
        if (force || GetPurgeability(VIGetName(vi))) {
            if (UHandle dsh = VIGetOwnDS(vi)) Reset(dsh);
            // The reset serves events while the run unwinds; a close served
            // there may have disposed of the VI already.
            if (!OnTestSet(vi)) return 0;
        }
    }
    if (IsPurgeable(vi) && VIRunsAtTopLevel(vi)) {
        // Its reset was asked for while another reset is waited out, and
        // returned before the run unwound: the record stays while its code
        // may still run, and goes with the purge that follows the abort.
        CoreRTSetCleanupProc(vi, nullptr, PurgeAfterAbort, 0, kCleanupOnReset);
    } else if (IsPurgeable(vi)) {
        DisposeInstrument(vi, 1);
    } else if (!(VIGetFlags(vi) & kVIFlagOwnErrorMask)) {
        VISetExecFlags(vi, VIGetExecFlags(vi) | kVIExecHeapDisposable);
        ClearVIEdit(vi, 1, 1);
    }
    return 0;
}

int32 GetVIIcon(int32 rsrcID) {
    uint32 file = gEngineHooks.appResFile();
    if (!file) return 0;
    int32 image = 0;
    if (gEngineHooks.iGet(file, kIconFamilyKind, rsrcID, &image, 0) != mgNoErr) return 0;
    return image;
}

bool InExec(void) {
    EC *ec = GetCurrentEC();
    if (!ec) return false;
    if (ec->slot != 0) return true;
    return gInExec != 0;
}

void CloseVIHeap(UHandle panelHeap, int32) {
    if (!panelHeap) {
        DBAssert(kDBSource, __LINE__, "CloseVIHeap: no panel heap");
        return;
    }
    const ObjHeapHdrExtension *ext = PanelHdrExt(panelHeap);
    UHandle vi = ext ? ext->vi.get() : nullptr;
    if (!vi) return;
    const VIRecord *rec = VIRec(vi);
    if (!rec->path.get() || rec->keepHeap != 0u) return;
    uint32 execFlags = rec->execFlags;
    if (!(execFlags & kVIExecHeapDisposable) || (execFlags & kVIExecKeepPanelHeapMask)) return;
    uint32 heapKind = (*reinterpret_cast<ObjHeap>(panelHeap))->kind;
    if (heapKind == kPanelHeapKind) {
        if ((rec->flags & kVIFlagKeepPanelHeap) || (execFlags & kVIExecPrintAtCompletion)) return;
        if (!GetPurgeability(rec->name)) return;
    }
    if (VIGetLoadFlags(vi) & kVILoadKeepHeapForRef) return;
    DisposeVIHeap(panelHeap);
}

void DisposeVIHeap(UHandle panelHeap) {
    if (!panelHeap) return;
    ObjHeap heap = reinterpret_cast<ObjHeap>(panelHeap);
    BroadcastMsg(heap, gObjectServices.oUnload);
    ObjHeapHdrExtension *ext = PanelHdrExt(panelHeap);
    UHandle vi = ext ? ext->vi.get() : nullptr;
    if (vi) {
        // Every kind whose heap NewVICore published loses the public, the
        // clipboard VI's too, so that no public names a heap that is gone.
        if (KindPublishesDS(VIGetKind(vi))) (*heap)->flags |= kHeapFlagDisposing;
        RemOwnPublic(VIGetName(vi), (*heap)->kind, uintptr_t(panelHeap));
    }
    if (PanelWindow(panelHeap)) DBAssert(kDBSource, __LINE__, "DisposeVIHeap: panel still has a window");
    gShellServices.cancelIdleHelpObj(panelHeap, 0);
    if (vi) {
        if (VIGetPanelHeap(vi) == panelHeap) VISetPanelHeap(vi, nullptr);
        // The data spaces must not go on naming the heap.
        for (UHandle dsh = VIGetOwnDS(vi); dsh; dsh = Header(dsh)->nextClone) {
            if (Header(dsh)->panelHeap == panelHeap) {
                Header(dsh)->panelHeap = nullptr;
                Header(dsh)->panelHeapStatus = 0;
                Header(dsh)->panelWindowOpen = 0;
            }
        }
    }
    ext = PanelHdrExt(panelHeap);
    if (ext) DisposeHandleSlot(ext->installedTextPath);
    DisposeObjHeap(heap);
}

UpdateQueue *NewUpdateQueue(int32 capacity) {
    UpdateQueue *q = reinterpret_cast<UpdateQueue *>(DSNewPClr(int32(sizeof(UpdateQueue))));
    if (!q) return nullptr;
    q->magic = kMagicUDQU;
    if (gThreadedApp && ThMutexCreate(&q->rights, "heapUpdateQueue") != mgNoErr) {
        DSDisposePtr(reinterpret_cast<UPtr>(q));
        return nullptr;
    }
    q->list = reinterpret_cast<UHandle>(GenericListNew(capacity, kUpdateQueueEntrySize));
    if (!q->list) {
        ThMutexDestroy(q->rights);
        DSDisposePtr(reinterpret_cast<UPtr>(q));
        return nullptr;
    }
    return q;
}

void DisposeUpdateQueue(UpdateQueue *queue) {
    if (!queue) return;
    if (queue->magic != kMagicUDQU) {
        DBAssert(kDBSource, __LINE__, "DisposeUpdateQueue: not an update queue");
        return;
    }
    ThMutexDestroy(queue->rights);
    if (queue->list) GenericListDispose(reinterpret_cast<GenericList>(queue->list));
    queue->magic = 0;
    DSDisposePtr(reinterpret_cast<UPtr>(queue));
}
