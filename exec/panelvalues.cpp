// The stand-ins for front-panel values: the operate value's offset as the
// controller's entry lies, and the count of reported value changes.
#include "exec/panelvalues.h"

#include "exec/dcotransfer.h"
#include "platform/bigendian.h"
#include "types/typeheap.h"

namespace {

// Finds where a control's operate value lies from two words of its stored object, and keeps one
// shared record in which each reported change adds to the count but overwrites the previous
// arguments.
FPValueChangeRecord gChanges{};

int32 Word(ObjHeap heap, int32 object, int32 at) {
    // The handle is dereferenced on each read, so no pointer into the heap is kept.
    return *reinterpret_cast<const be32 *>(*reinterpret_cast<UHandle>(heap) + object + at);
}

}  // namespace

extern "C" ConstTDPtr PanelTypeTD(ObjHeap panel, int32 typeID) {
    if (!panel || typeID <= 0 || GetTypeObject(panel, typeID, 0) == 0) return nullptr;
    return TDPtrFromID(panel, typeID);
}

extern "C" int32 FPDCOOpValueUpdate(ObjHeap panel, int32 dco, ConstTDPtr td) {
    const int32 entry = Word(panel, dco, kFPDCODataOffsetAt);
    if (!td) td = PanelTypeTD(panel, Word(panel, dco, kDCOTypeIDAt));
    if (entry <= 0 || !td) return 0;
    // An entry at 100 is aligned from 112 on, past the transfer head.
    return AlignDatum(td, entry + kDCOTransferHeadSize);
}

extern "C" void FPDCOOpValueChange(ObjHeap panel, int32 dco) {
    gChanges.count++;
    gChanges.panel = panel;
    gChanges.dco = dco;
}

FPValueChangeRecord FPDCOOpValueChanges(void) { return gChanges; }

void FPDCOOpValueChangesClear(void) { gChanges = FPValueChangeRecord{}; }
