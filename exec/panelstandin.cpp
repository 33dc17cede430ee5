// Front panels over the real 'FPHP' heap with a stand-in Front Panel object,
// and the update queue. Each panel operation records its name, in order,
// for the tests.
#include "exec/panelstandin.h"

#include <mutex>
#include <string>
#include <vector>

#include "exec/objstandin.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "platform/objheap.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

// Stands in for the panel services in tests: many just log their name, while opening and closing
// also keep the window slot and the data space's panelWindowOpen flag in step. OpenFrontPanel gets
// the heap through GetFPHeap, loading it if needed, and stores a small handle as the window.
// CloseVIWindow takes that handle away, and CloseFrontPanel runs it before closing the heap. The
// log is one shared list, and its mutex is taken for recording and querying alike.
std::mutex gCallsLock;
std::vector<std::string> gCalls;

constexpr const char *kDBSource = "panelstandin";

DataSpace *DS(UHandle dsh) { return dsh ? reinterpret_cast<DataSpace *>(*dsh) : nullptr; }

}  // namespace

void PanelRecordCall(const char *name) {
    std::lock_guard<std::mutex> lock(gCallsLock);
    try {
        // If memory runs out, the entry is dropped and the panel operation carries on.
        gCalls.emplace_back(name);
    } catch (const std::bad_alloc &) {
    }
}

int32 PanelCallCount(const char *name) {
    std::lock_guard<std::mutex> lock(gCallsLock);
    int32 n = 0;
    // Adds 1 for each exact match, so "oReserve 1" and "oReserve 0" are counted apart.
    for (const std::string &call : gCalls) n += call == name;
    return n;
}

const char *PanelCallAt(int32 index) {
    std::lock_guard<std::mutex> lock(gCallsLock);
    if (index < 0 || index >= int32(gCalls.size())) return nullptr;
    // The pointer refers to text the list owns and outlives the lock, so use it before another
    // call is recorded or the list is cleared.
    return gCalls[size_t(index)].c_str();
}

int32 PanelCallTotal(void) {
    std::lock_guard<std::mutex> lock(gCallsLock);
    return int32(gCalls.size());
}

void PanelClearCalls(void) {
    std::lock_guard<std::mutex> lock(gCallsLock);
    gCalls.clear();
}

ObjHeapHdrExtension *PanelHdrExt(UHandle panelHeap) {
    if (!panelHeap || !*panelHeap) return nullptr;
    const ObjHeapHdr *hdr = reinterpret_cast<const ObjHeapHdr *>(*panelHeap);
    const int32 root = hdr->root;
    if (root <= 0 || root > AZGetHandleSize(panelHeap) - kObjHeapHdrExtSize) return nullptr;
    return reinterpret_cast<ObjHeapHdrExtension *>(*panelHeap + root);
}

UHandle GetFPHeap(UHandle vi) {
    if (!vi) return nullptr;
    if (!VIGetPanelHeap(vi) && LoadFPHeap(vi) != mgNoErr) return nullptr;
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

void FPEndTextEdit(UHandle) { PanelRecordCall("FPEndTextEdit"); }
void FPEmptySelection(UHandle) { PanelRecordCall("FPEmptySelection"); }
void HeapApplyWindowStyle(UHandle) { PanelRecordCall("HeapApplyWindowStyle"); }
void FPHeapOpValueUpdate(UHandle) { PanelRecordCall("FPHeapOpValueUpdate"); }
void FPCopyControlValues(UHandle) { PanelRecordCall("FPCopyControlValues"); }
void FPDCOFixDSDisplayFlags(UHandle, UHandle) { PanelRecordCall("FPDCOFixDSDisplayFlags"); }
void PanelStartBlink(UHandle) { PanelRecordCall("PanelStartBlink"); }
void ResetBlinkFp(UHandle) { PanelRecordCall("ResetBlinkFp"); }
void PanelUpdateWindow(UHandle) { PanelRecordCall("PanelUpdateWindow"); }
void RecoverExtraData(DataSpace *) { PanelRecordCall("RecoverExtraData"); }
void FixVIModeOnOpen(UHandle) {}

int32 OpenFrontPanel(UHandle vi) {
    if (!vi) return 0;
    const int32 kind = VIGetKind(vi);
    if (kind == kVIKindProxyCaller || kind == kVIKindProxyCallee) return 0;
    UHandle panel = GetFPHeap(vi);
    if (!panel) return 0;
    // Logged after the refusals, so a null VI, a proxy or a VI without a panel leaves no
    // OpenFrontPanel entry.
    PanelRecordCall("OpenFrontPanel");
    if (!PanelWindow(panel)) {
        // The stand-in window: a handle that marks the panel as shown.
        UHandle window = AZNewHClr(4);
        // Fetched after the allocation, so no pointer into the heap is held across a call that
        // could move it.
        ObjHeapHdrExtension *ext = PanelHdrExt(panel);
        if (!window || !ext) {
            if (window) AZDisposeHandle(window);
            if (DataSpace *ds = DS(HeapToDS(panel))) ds->panelWindowOpen = 0;
            return 0;
        }
        ext->window = window;
    }
    // Also reached when a window was already there: a repeated open sets the flag again but makes
    // no second window.
    if (DataSpace *ds = DS(HeapToDS(panel))) ds->panelWindowOpen = 1;
    return 1;
}

void CloseFrontPanel(UHandle vi, int32 mode) {
    UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
    if (!panel) return;
    PanelRecordCall("CloseFrontPanel");
    // Closing the window reads the window slot, data-space word and help region from the panel
    // heap, so it must come before the heap closes.
    CloseVIWindow(panel, 0);
    CloseVIHeap(panel, mode);
}

int32 FPHasCtrlRangeErr(UHandle panel) {
    const FrontPanelObj *root = FPRootObj(panel);
    return root ? int32(root->ctrlRangeErr) : 0;
}
int32 FPHasIndRangeErr(UHandle panel) {
    const FrontPanelObj *root = FPRootObj(panel);
    return root ? int32(root->indRangeErr) : 0;
}

void CloseVIWindow(UHandle panel, int32) {
    if (!panel) return;
    // Logged even when the panel has no window, so a second close adds an entry and changes
    // nothing else.
    PanelRecordCall("CloseVIWindow");
    ObjHeapHdrExtension *ext = PanelHdrExt(panel);
    if (!ext || !ext->window.get()) return;
    EmptySelection(panel);
    EmptyText(panel);
    // The header is looked up anew after the two calls above, and the slot is emptied before the
    // handle is freed.
    UHandle window = PanelHdrExt(panel)->window;
    PanelHdrExt(panel)->window = nullptr;
    AZDisposeHandle(window);
    if (DataSpace *ds = DS(HeapToDS(panel))) ds->panelWindowOpen = 0;
    if (FrontPanelObj *root = FPRootObj(panel)) {
        if (UHandle rgn = root->idleHelpRgn.get()) {
            // Clearing the word first keeps a later close from freeing the region twice.
            root->idleHelpRgn = nullptr;
            AZDisposeHandle(rgn);
        }
    }
}

void SetHeapMenu(UHandle) { PanelRecordCall("SetHeapMenu"); }
void ClearVIRetrieve(UHandle) { PanelRecordCall("ClearVIRetrieve"); }

void ProcessUpdateQueue(UHandle, UHandle, int32) { PanelRecordCall("ProcessUpdateQueue"); }
