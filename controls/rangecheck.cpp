// The range-state comparison, and the range checks and displays as
// stand-ins that find every value in range.
#include "controls/rangecheck.h"

#include "objects/checkreply.h"
#include "objects/fpobject.h"

namespace {

bool OutOfRange(uint32 status) { return (status & kRangeStateMask) == kRangeStateOut; }

// Stores the in-range state in a data display object's status.
void ClearRangeState(ObjHeap heap, int32 control) {
    DDORec *d = ObjAt<DDORec>(heap, control);
    d->status = uint32(d->status) & ~kRangeStateMask;
}

}  // namespace

int32 RngStatusChange(uint32 oldStatus, uint32 newStatus) {
    const bool was = OutOfRange(oldStatus), is = OutOfRange(newStatus);
    if (was == is) return kRngUnchanged;
    return is ? kRngBecameOut : kRngCameBackIn;
}

int32 DDORngCheck(ObjHeap heap, int32 control, const void *) {
    ClearRangeState(heap, control);
    return 0;
}

int32 DDORngDisplay(ObjHeap heap, int32 control, const void *value) {
    (void)DDORngCheck(heap, control, value);
    return 0;
}

void DigDispRngCheck(ObjHeap heap, int32 numeric) { ClearRangeState(heap, numeric); }

void SupCRngCheck(ObjHeap, int32, int32) {}

int32 SupCRngDisplay(ObjHeap, int32, int32, int32 reply) { return reply; }

int32 AggieRngDisplay(ObjHeap, int32, const void *, int32 reply) { return reply; }

int32 TypeDefRngDisplay(ObjHeap, int32, int32) { return 0; }

void CtlInstallRangeServices(void) {
    CheckReplyHooks hooks{};
    hooks.supCRngDisplay = SupCRngDisplay;
    hooks.aggieRngDisplay = AggieRngDisplay;
    hooks.digDispRngCheck = DigDispRngCheck;
    CheckReplySetHooks(hooks);
}
