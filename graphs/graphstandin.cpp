// The methods of scales and graphs until their own layout and drawing
// exist: Size moves the object to the rectangle it is given, keeping its
// size, and a re-layout without a rectangle changes nothing; Draw draws its
// parts and DisplayVal leaves a value to the next update (the controls
// layer's stand-ins). Registered by GraphInstallServices.
#include "graphs/graphservices.h"

#include "controls/drawstandin.h"

#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"

namespace {

constexpr const char *kDBSource = "graphs";

// Moves the object by the difference of the top-left corners of its
// bounds and r; nothing without r. Returns the move's result.
int32 MoveToRectSizeMethod(ObjHeap heap, int32 object, const Rect *r, int32) {
    if (!r) return 0;
    const Rect b = ObjBounds(heap, object);
    const Point delta{Pin16(r->top - b.top), Pin16(r->left - b.left)};
    return oMove(heap, object, &delta);
}

}  // namespace

void GraphInstallServices(void) {
    const DPMethodEntry methods[] = {
        DPEntry<kSlotSize>(kClassScale, MoveToRectSizeMethod),
        DPEntry<kSlotSize>(kClassGraph, MoveToRectSizeMethod),
        DPEntry<kSlotDraw>(kClassScale, StandInODrawMethod),
        DPEntry<kSlotDraw>(kClassGraph, StandInODrawMethod),
        DPEntry<kSlotDisplayVal>(kClassGraph, StandInODisplayValMethod),
    };
    if (DPRegisterMethods(methods, int32(sizeof methods / sizeof methods[0])) != mgNoErr)
        DBAssert(kDBSource, __LINE__, "a graph method names a slot the class tree does not give it");
}
