// Front-panel values between a control's data-space entry and its panel, as
// the panel-object layer asks for them: the operate value's offset in the
// data space and the report of a value the user changed. Stand-ins until the
// panel's update queue is built: the offset is taken as the entry lies, and
// value changes are only counted.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "types/typedesc.h"

// Words of a front-panel data controller that these routines read (the
// panel-object layer checks them against its record).
constexpr int32 kDCOTypeIDAt = 12;       // int32 type ID of the control's data
constexpr int32 kFPDCODataOffsetAt = 24; // int32 data-space offset of its entry

extern "C" {
// The descriptor of a type ID of the VI that owns the panel; null for an ID
// the VI does not use (a stored object may name any number).
ConstTDPtr PanelTypeTD(ObjHeap panel, int32 typeID);
// The byte offset, in the data space the panel shows, of the controller's
// operate value: AlignDatum(td, entry offset + 12), td being the control's
// type when null. Returns: the offset; 0 when the controller has no entry or
// no type.
int32 FPDCOOpValueUpdate(ObjHeap panel, int32 dco, ConstTDPtr td);
// Reports that the user changed the controller's value. Until the panel's
// update queue is built this only counts the call and keeps its arguments.
void FPDCOOpValueChange(ObjHeap panel, int32 dco);
}

// The calls FPDCOOpValueChange has counted since the record was last
// cleared, and the arguments of the latest.
struct FPValueChangeRecord {
    int32 count;
    ObjHeap panel;
    int32 dco;
};
FPValueChangeRecord FPDCOOpValueChanges(void);
void FPDCOOpValueChangesClear(void);
