// Stand-ins of the Draw and DisplayVal methods of the classes whose own
// drawing comes later (controls/drawstandin.h).
#include "controls/drawstandin.h"

#include "controls/displayval.h"
#include "controls/paneldraw.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "windows/windupdate.h"

// The value reaches only the final DDOODrawMethod call; the parts get null and draw from what they
// hold themselves.
int32 StandInODrawMethod(ObjHeap heap, int32 object, const void *value, int32 word, int32 mode) {
    const Rect bounds = ObjBounds(heap, object);
    if (ObjHidden(heap, object) || !WNeedsDraw(&bounds)) return 0;
    ForVisiblePartsBackToFront(heap, object, [&](int32 part) { oDraw(heap, part, nullptr, 0, kDrawNormal); });
    // This must come after the parts, or they would paint over the focus frame and the greyed
    // veil.
    if (InheritsFrom(heap, object, kClassDDO)) DDOODrawMethod(heap, object, value, word, mode);
    return 0;
}

// Neither value is looked at, so even an unchanged value invalidates. Scope 1 is kInvalData.
int32 StandInODisplayValMethod(ObjHeap heap, int32 object, const void *, const void *) {
    if (ObjHidden(heap, object)) return 0;
    oInvalidate(heap, object, 1);
    return kReplyInvalidated;
}

CtlMethodTable DrawStandInMethods(void) {
    // The array is static because the returned table still refers to it after the call.
    static const DPMethodEntry kMethods[] = {
        DPEntry<kSlotDraw>(kClassTable, StandInODrawMethod),
        DPEntry<kSlotDisplayVal>(kClassTable, StandInODisplayValMethod),
    };
    return {kMethods, int32(sizeof kMethods / sizeof kMethods[0])};
}
