// The accessors of a panel heap's root and Front Panel object, and the Front
// Panel class's load and unload methods.
#include "exec/panelrecords.h"

#include "exec/loaderhooks.h"
#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

// Reads and updates the words that tie a panel heap to its VI, data space and window. Lookups go
// from the heap header to the root extension, then to the top object, and a failed step gives the
// caller null or 0. The load method links the panel with the owner VI's data space; the unload
// method updates that data space's status and frees the idle-help region.
constexpr const char *kDBSource = "panelrecords";

// Checks nothing: the heap must be non-null and the offset must be that of a Front Panel object.
FrontPanelObj *FPObject(ObjHeap heap, int32 object) {
    return reinterpret_cast<FrontPanelObj *>(*reinterpret_cast<UHandle>(heap) + object);
}

}  // namespace

ObjHeapHdrExtension *PanelHdrExt(UHandle panelHeap) {
    if (!panelHeap || !*panelHeap) return nullptr;
    const ObjHeapHdr *hdr = reinterpret_cast<const ObjHeapHdr *>(*panelHeap);
    const int32 root = hdr->root;
    if (root <= 0 || root > AZGetHandleSize(panelHeap) - kObjHeapHdrExtSize) return nullptr;
    return reinterpret_cast<ObjHeapHdrExtension *>(*panelHeap + root);
}

FrontPanelObj *FPRootObj(UHandle panelHeap) {
    const ObjHeapHdrExtension *ext = PanelHdrExt(panelHeap);
    if (!ext) return nullptr;
    const int32 top = ext->topObject;
    // The 76-byte object must fit whole: in a 200-byte handle, 124 is the last offset accepted and
    // 125 gives null.
    if (top <= 0 || top > AZGetHandleSize(panelHeap) - int32(sizeof(FrontPanelObj))) return nullptr;
    return reinterpret_cast<FrontPanelObj *>(*panelHeap + top);
}

UHandle GetFPHeap(UHandle vi) {
    if (!vi) return nullptr;
    // A load is tried only when the slot is empty. It reports an error code, not the heap, so the
    // slot is read again afterwards.
    if (!VIGetPanelHeap(vi) && gLoaderServices.loadPanelHeap(vi) != mgNoErr) return nullptr;
    return VIGetPanelHeap(vi);
}

UHandle HeapToDS(UHandle panel) {
    if (!panel) return nullptr;
    if (uint32(reinterpret_cast<const ObjHeapHdr *>(*panel)->kind) != kPanelHeapKind) {
        DBAssert(kDBSource, __LINE__, "HeapToDS of a heap that is not a panel");
        return nullptr;
    }
    const FrontPanelObj *root = FPRootObj(panel);
    return root ? root->dataSpace.get() : nullptr;
}

void HeapSetShownDS(UHandle panel, UHandle dsh) {
    if (FrontPanelObj *root = FPRootObj(panel)) root->dataSpace = dsh;
}

UHandle PanelWindow(UHandle panel) {
    const ObjHeapHdrExtension *ext = PanelHdrExt(panel);
    return ext ? ext->window.get() : nullptr;
}

int32 FPHasCtrlRangeErr(UHandle panel) {
    const FrontPanelObj *root = FPRootObj(panel);
    return root ? int32(root->ctrlRangeErr) : 0;
}

int32 FPHasIndRangeErr(UHandle panel) {
    const FrontPanelObj *root = FPRootObj(panel);
    return root ? int32(root->indRangeErr) : 0;
}

MgErr FPRootLoad(ObjHeap heap, int32 object) {
    UHandle panel = reinterpret_cast<UHandle>(heap);
    const ObjHeapHdrExtension *ext = PanelHdrExt(panel);
    UHandle vi = ext ? ext->vi.get() : nullptr;
    UHandle dsh = vi ? VIGetOwnDS(vi) : nullptr;
    FPObject(heap, object)->dataSpace = dsh;
    FPObject(heap, object)->idleHelpRgn = nullptr;
    SetDataSpaceFPHeapStatus(dsh, panel, 1);
    SetDataSpaceWindowStatus(panel, PanelWindow(panel) ? 1 : 0);
    return mgNoErr;
}

int32 FPRootUnload(ObjHeap heap, int32 object) {
    UHandle panel = reinterpret_cast<UHandle>(heap);
    if (UHandle dsh = FPObject(heap, object)->dataSpace.get()) {
        SetDataSpaceWindowStatus(panel, 0);
        const ObjHeapHdrExtension *ext = PanelHdrExt(panel);
        UHandle vi = ext ? ext->vi.get() : nullptr;
        // The condition groups as (vi && flag) ? 1 : 0, so a heap with no owner VI passes 0.
        SetDataSpaceFPHeapStatus(dsh, nullptr, vi && (VIGetFlags(vi) & kVIFlagPanelWithoutHeap) ? 1 : 0);
    }
    beHandleSlot &region = FPObject(heap, object)->idleHelpRgn;
    UHandle rgn = region.get();
    // The slot is cleared before the handle is freed, so a second unload finds no region to free.
    region = nullptr;
    if (rgn) AZDisposeHandle(rgn);
    return 0;
}

void FPRootForget(ObjHeap heap, int32 object) {
    // Drops the handles without freeing them. With this word null, a later FPRootUnload skips its
    // status calls too.
    FPObject(heap, object)->dataSpace = nullptr;
    FPObject(heap, object)->idleHelpRgn = nullptr;
}
