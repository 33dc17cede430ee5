// Front panels, the update queue and the caller chain over a stand-in panel
// record. Each panel operation records its name, in order, for the tests;
// the caller chain is walked for real over the data spaces' entry locks.
#include "exec/panelstandin.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "exec/viaccess.h"
#include "exec/vistandin.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"

namespace {

std::mutex gCallsLock;
std::vector<std::string> gCalls;

DataSpace *DS(UHandle dsh) { return reinterpret_cast<DataSpace *>(*dsh); }

}  // namespace

void PanelRecordCall(const char *name) {
    std::lock_guard<std::mutex> lock(gCallsLock);
    try {
        gCalls.emplace_back(name);
    } catch (const std::bad_alloc &) {
    }
}

int32 PanelCallCount(const char *name) {
    std::lock_guard<std::mutex> lock(gCallsLock);
    int32 n = 0;
    for (const std::string &call : gCalls) n += call == name;
    return n;
}

const char *PanelCallAt(int32 index) {
    std::lock_guard<std::mutex> lock(gCallsLock);
    if (index < 0 || index >= int32(gCalls.size())) return nullptr;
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

UHandle PanelNewStandIn(UHandle vi) {
    if (!vi) return nullptr;
    UHandle panel = AZNewHClr(sizeof(PanelStandIn));
    if (!panel) return nullptr;
    PanelInfo(panel)->vi = vi;
    PanelInfo(panel)->shownDS = VIGetOwnDS(vi);
    VIInfo(vi)->panelHeap = panel;
    if (UHandle dsh = VIGetOwnDS(vi)) {
        DS(dsh)->panelHeap = panel;
        DS(dsh)->panelHeapStatus = 1;
    }
    return panel;
}

void PanelDisposeStandIn(UHandle panel) {
    if (!panel) return;
    UHandle vi = PanelInfo(panel)->vi;
    if (vi && VIInfo(vi)->panelHeap == panel) VIInfo(vi)->panelHeap = nullptr;
    AZDisposeHandle(panel);
}

PanelStandIn *PanelInfo(UHandle panel) {
    return panel ? reinterpret_cast<PanelStandIn *>(*panel) : nullptr;
}

UHandle GetFPHeap(UHandle vi) { return vi ? VIInfo(vi)->panelHeap : nullptr; }
UHandle HeapToDS(UHandle panel) { return panel ? PanelInfo(panel)->shownDS : nullptr; }

void FPEndTextEdit(UHandle) { PanelRecordCall("FPEndTextEdit"); }
void FPEmptySelection(UHandle) { PanelRecordCall("FPEmptySelection"); }
void HeapApplyWindowStyle(UHandle) { PanelRecordCall("HeapApplyWindowStyle"); }
void FPHeapOpValueUpdate(UHandle) { PanelRecordCall("FPHeapOpValueUpdate"); }
void FPCopyControlValues(UHandle) { PanelRecordCall("FPCopyControlValues"); }
void FPDCOFixDSDisplayFlags(UHandle, UHandle) { PanelRecordCall("FPDCOFixDSDisplayFlags"); }
void PanelStartBlink(UHandle) { PanelRecordCall("PanelStartBlink"); }
void PanelUpdateWindow(UHandle) { PanelRecordCall("PanelUpdateWindow"); }
void RecoverExtraData(DataSpace *) { PanelRecordCall("RecoverExtraData"); }
void FixVIModeOnOpen(UHandle) {}

int32 OpenFrontPanel(UHandle vi) {
    UHandle panel = GetFPHeap(vi);
    if (!panel) return 0;
    PanelRecordCall("OpenFrontPanel");
    PanelInfo(panel)->windowOpen = 1;
    if (UHandle dsh = HeapToDS(panel)) DS(dsh)->panelWindowOpen = 1;
    return 1;
}

void CloseFrontPanel(UHandle vi, int32) {
    UHandle panel = GetFPHeap(vi);
    if (!panel) return;
    PanelRecordCall("CloseFrontPanel");
    PanelInfo(panel)->windowOpen = 0;
    if (UHandle dsh = HeapToDS(panel)) DS(dsh)->panelWindowOpen = 0;
}

int32 FPHasCtrlRangeErr(UHandle panel) { return panel ? PanelInfo(panel)->ctrlRangeErr : 0; }
int32 FPHasIndRangeErr(UHandle panel) { return panel ? PanelInfo(panel)->indRangeErr : 0; }

void ProcessUpdateQueue(UHandle, UHandle, int32) { PanelRecordCall("ProcessUpdateQueue"); }

UHandle GetTopLevelExecVIDS(UHandle dsh, int32 stopAtRetrying) {
    if (!dsh) return nullptr;
    DataSpace *ds = DS(dsh);
    ThMutexGuard rights(ds->entry.dsRights);
    if (!std::atomic_ref<int16>(ds->inUse).load(std::memory_order_relaxed)) return nullptr;
    // A caller cannot leave while its callee is entered: the owners above are
    // stable for the walk.
    for (int32 depth = 0; depth < 4096; depth++) {
        if (stopAtRetrying && ds->viRecord && VIExecState(ds->viRecord) == kVIStateRetrying)
            return ds->self;
        QE *owner = std::atomic_ref<QE *>(ds->entry.owner).load(std::memory_order_relaxed);
        if (!owner || owner == &ds->ownQE || !owner->ds) return ds->self;
        ds = owner->ds;
    }
    return ds->self;
}
