// The caller chain of running data spaces, the debug state of the abort
// button, highlight rectangles of panel objects, the diagram breakpoint
// entries of compiled code, and the application's permanent start-up
// allocations.
#include "exec/callchain.h"

#include "exec/execatomic.h"
#include "exec/exechooks.h"
#include "exec/linker.h"
#include "exec/objhooks.h"
#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "exec/shellhooks.h"
#include "platform/objheap.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbprintf.h"
#include "platform/qbrsrc.h"
#include "platform/qbthread.h"

// Answers questions about running data spaces by following entry.owner, the queue element that
// holds a data space's entry: its ds is the caller, and a data space held by its own ownQE is a
// top-level run. GetCaller and SafeGetCallerDS take one step along that chain, while
// GetTopLevelExecVIDS repeats it to the end. The tip strip and button style build on this and on
// CanReset, which judges from a VI's execution state and the data space its panel shows.
// Highlighting is separate and picks a rectangle by object class. The start-up part hands
// AppAZPermAlloc to the platform as a hook.
static const char kDBSource[] = "callchain";

namespace {

// Class ids of the panel objects that highlight by a part of their own.
constexpr int32 kClassArray = 82;
constexpr int32 kClassCluster = 83;
constexpr int32 kClassRefNum = 85;
constexpr int32 kClassConnectorPane = 127;
constexpr int32 kPartArrayFrame = 28;
constexpr int32 kPartRefNumFrame = 9;

// Deepest caller chain walked; a longer one is a broken invariant (a cycle).
constexpr int32 kMaxChainDepth = 4096;

DataSpace *Header(UHandle dsh) { return dsh ? reinterpret_cast<DataSpace *>(*dsh) : nullptr; }

// The caller VI of ds, null when ds is not called; ds's "dsRights" held.
UHandle CallerOf(DataSpace *ds) {
    // One load into a local keeps the tests and the dereference below on the same element, even if
    // the field changes meanwhile.
    QE *owner = LoadRelaxed(ds->entry.owner);
    if (!owner || owner == &ds->ownQE || !owner->ds) return nullptr;
    return owner->ds->viRecord;
}

bool InUse(DataSpace *ds) { return LoadRelaxed(ds->inUse) != 0; }

// The class id of a live object of the heap; 0 when offset names none.
int32 ObjectClass(ObjHeap heap, int32 object) {
    const ObjHeapHdr *hdr = *heap;
    // An object's offset points just past its ObjHeader, so the smallest one accepted is the heap
    // header plus one object header; anything lower would put obj inside the heap header. Only the
    // range is checked, not that an object starts there.
    if (object < kObjHeapHdrSize + kObjHeaderSize || object > int32(hdr->lastByte)) return 0;
    const auto *obj = reinterpret_cast<const ObjHeader *>(reinterpret_cast<const uint8 *>(hdr) +
                                                          object - kObjHeaderSize);
    return obj->dpID;
}

}  // namespace

int32 GetCaller(DataSpace *ds, UHandle *outVI, intptr_t *outSecond) {
    if (outSecond) *outSecond = 0;
    UHandle caller = nullptr;
    if (ds) {
        ThMutexGuard rights(ds->entry.dsRights);
        caller = CallerOf(ds);
    }
    // Written even when ds is null, so the output never keeps a stale handle.
    if (outVI) *outVI = caller;
    return caller ? 1 : 0;
}

int32 SafeGetCaller(DataSpace *ds, UHandle *outVI) { return GetCaller(ds, outVI, nullptr); }

DataSpace *SafeGetCallerDS(DataSpace *ds) {
    if (!ds) return nullptr;
    ThMutexGuard rights(ds->entry.dsRights);
    QE *owner = LoadRelaxed(ds->entry.owner);
    // Unlike GetCaller, this does not look at the caller's viRecord, so a caller without a VI is
    // still returned here while GetCaller reports 0.
    if (!owner || owner == &ds->ownQE) return nullptr;
    return owner->ds;
}

UHandle GetTopLevelExecVIDS(UHandle dsh, int32 stopAtRetrying) {
    DataSpace *ds = Header(dsh);
    if (!ds) return nullptr;
    ThMutexGuard rights(ds->entry.dsRights);
    if (!InUse(ds)) return nullptr;
    for (int32 depth = 0; depth < kMaxChainDepth; depth++) {
        // Tested before the owner is followed, so dsh itself is returned when its own VI is
        // retrying.
        if (stopAtRetrying && ds->viRecord && VIExecState(ds->viRecord) == kVIStateRetrying)
            return ds->self;
        // If A calls B and B calls C, a walk from C goes to B through C's owner, then to A through
        // B's, and stops there because A's owner is its own ownQE.
        QE *owner = LoadRelaxed(ds->entry.owner);
        if (!owner || owner == &ds->ownQE || !owner->ds) return ds->self;
        ds = owner->ds;
    }
    // Reached only after 4096 steps without finding an end; the bound keeps a cycle from looping
    // forever with the lock held.
    DBAssert(kDBSource, __LINE__, "caller chain ends at a top-level run");
    return ds->self;
}

int32 CanReset(UHandle vi) {
    if (!vi) return 0;
    // These states settle the answer without the panel, so a VI with no panel heap can still be
    // reset.
    switch (VIExecState(vi)) {
    case kVIStateActive:
    case kVIStateSuspended:
    case kVIStateRetrying:
    case kVIStateResuming:
        return 1;
    default:
        break;
    }
    UHandle panel = VIGetPanelHeap(vi);
    UHandle shown = panel ? HeapToDS(panel) : nullptr;
    // The shown data space need not be the VI's own here, so this test must come before the
    // comparison with VIGetOwnDS.
    if (VIGetFlags(vi) & kVIFlagReentrant) return shown && InUse(Header(shown)) ? 1 : 0;
    if (!shown || shown != VIGetOwnDS(vi)) return 0;
    switch (VIExecState(vi)) {
    case kVIStateIdle:
    case kVIStateIdleReserved:
    case kVIStateIdleReservedSub:
        return (VIGetExecFlags(vi) & kVIExecRunContinuously) ? 1 : 0;
    default:
        return 0;
    }
}

int32 GetDebugButtonTipStrip(UHandle panelHeap, int32 part, PStr text) {
    if (!panelHeap || !text || part != kAbortButtonPart) return 0;
    ObjHeapHdrExtension *ext = PanelHdrExt(panelHeap);
    UHandle vi = ext ? ext->vi.get() : nullptr;
    if (!vi || !CanReset(vi)) return 0;
    // With stopAtRetrying set, the tip names a retrying VI in the chain rather than the one at its
    // top.
    UHandle top = GetTopLevelExecVIDS(HeapToDS(panelHeap), 1);
    UHandle topVI = top ? Header(top)->viRecord : nullptr;
    if (!topVI) return 0;
    // Without the list (the resource file of this build has none) there is
    // no text to show.
    uint8 format[256];
    RsrcFileRefnum ref = gEngineHooks.appResFile();
    if (ref == kNoRsrcFile ||
        RGetIndString(ref, format, kDebugTipStringsID, kDebugTipAbortItem) != mgNoErr)
        return 0;
    PPrintfp(text, format, VIGetName(topVI));
    return 1;
}

int32 GetDebugStateButtonStyle(UHandle vi, int32 button) {
    if (!vi) return 0;
    if (button == kStateButtonRun && VIExecState(vi) == kVIStateSuspended &&
        FPHasIndRangeErr(VIGetPanelHeap(vi)))
        return kStateButtonDimmed;
    if (button == kStateButtonAbort && !CanReset(vi)) return kStateButtonDimmed;
    return 0;
}

int32 GetObjHiliteRect(UHandle panelHeap, int32 object, Rect *rect, int32 *exact) {
    if (exact) *exact = 0;
    if (!panelHeap || !object || !PanelWindow(panelHeap)) return 0;
    ObjHeap heap = reinterpret_cast<ObjHeap>(panelHeap);
    // Returns before rect is written, so the caller's rectangle keeps its old contents and exact
    // stays 0.
    if (uint32((*heap)->kind) != kPanelHeapKind) return 1;
    // Starts as all zeros, which is what the caller gets for a front panel without a header
    // extension.
    Rect r{};
    int32 isExact = 1;
    switch (ObjectClass(heap, object)) {
    case kClassFrontPanel:
        if (ObjHeapHdrExtension *ext = PanelHdrExt(panelHeap)) r = FromStoredRect(ext->visRect);
        break;
    case kClassArray:
    case kClassCluster:
        gObjectServices.objPartBounds(heap, gObjectServices.findPart(heap, object, kPartArrayFrame, 0), &r);
        break;
    case kClassRefNum:
        gObjectServices.objPartBounds(heap, gObjectServices.findPart(heap, object, kPartRefNumFrame, 0), &r);
        break;
    case kClassConnectorPane:
        gShellServices.calcVIIconBounds(panelHeap, &r);
        break;
    default:
        gObjectServices.objPartBounds(heap, object, &r);
        // These bounds cover the whole object rather than a chosen part, so they are not reported
        // as its own shape.
        isExact = 0;
        break;
    }
    if (rect) *rect = r;
    if (exact) *exact = isExact;
    return 1;
}

intptr_t PrimeDiagNodes(intptr_t arg) { return arg; }
intptr_t SetNodeTmpBreak(intptr_t arg) { return arg; }

void AppAZPermAlloc(void) {
    if (LinkerPermAlloc() != mgNoErr)
        DBAssert(kDBSource, __LINE__, "the linker's permanent tables allocated");
    gEngineHooks.appPermAlloc();
}

void ExecInstallPlatformHooks(void) {
    PlatformHooks hooks{};
    hooks.appAZPermAlloc = AppAZPermAlloc;
    PlatformSetHooks(hooks);
}
