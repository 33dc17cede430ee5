// The selection of a panel heap and the DrawSelection methods (slot 30)
// that frame a control's selection rectangle, the keyboard-focus frame the
// panel's drawing asks for.
#include "objects/selection.h"

#include "exec/panelrecords.h"
#include "graphics/drawport.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "types/objlist.h"

namespace {

// The reply bit of a request that ran out of memory.
constexpr int32 kReplyMemFull = 0x10;
// The DrawSelection flag that asks for the frame.
constexpr int32 kDrawSelFrame = 0x10;

// The list's offset is looked up afresh through the panel header extension at each call. One
// answer, 0, stands for a null heap, a heap without the extension and a heap without a list, so
// the callers test a single value.
int32 SelectionList(ObjHeap heap) {
    const ObjHeapHdrExtension *ext = heap ? PanelHdrExt(reinterpret_cast<UHandle>(heap)) : nullptr;
    return ext ? int32(ext->selection) : 0;
}

}  // namespace

extern "C" void EmptySelection(ObjHeap heap) {
    const int32 list = SelectionList(heap);
    if (!list) return;
    ObjListRec *l = ObjAt<ObjListRec>(heap, list);
    if (l->count > 0) l->count = 0;
}

extern "C" int32 AppendToSelection(ObjHeap heap, int32 object) {
    int32 list = SelectionList(heap);
    if (!list) return kReplyMemFull;
    // The old selection goes before the insert is tried, so a failed insert leaves an empty list,
    // not the previous object.
    ObjAt<ObjListRec>(heap, list)->count = 0;
    const MgErr err = ObjListInsert(heap, &list, object, 0x7fffffff);
    // The insert can move the list and the heap, so the extension is fetched again and the list's
    // place is stored before the error is looked at. A pointer kept from before the insert could
    // be stale here.
    PanelHdrExt(reinterpret_cast<UHandle>(heap))->selection = list;
    return err ? kReplyMemFull : 0;
}

extern "C" int32 IsSelected(ObjHeap heap, int32 object) {
    const int32 list = SelectionList(heap);
    // The search answers an index, and 0 is a valid one (the first entry), hence the test for 0 or
    // more.
    return list && ObjListSearch(heap, list, object) >= 0 ? 1 : 0;
}

// ---- DrawSelection methods ----

int32 DDOODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags) {
    if (!(flags & kDrawSelFrame)) return 0;
    Rect r{0, 0, 0, 0};
    (void)oGetRect(heap, object, &r, kObjRectSelection);
    // The rectangle moves by the point: a left of 10 and a top of 20 with where at h 100, v 50 are
    // framed from left 110, top 70.
    DOffsetRect(&r, where->h, where->v);
    DFrameRect(&r);
    return 0;
}

// The point is read before the shared method tests the flag, so where must be valid even in a call
// that asks for no frame.
int32 StdBoolODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags) {
    const Point at = *where;
    return DDOODrawSelectionMethod(heap, object, &at, flags);
}

int32 StdNumODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags) {
    const Point at = *where;
    return DDOODrawSelectionMethod(heap, object, &at, flags);
}

int32 StdStringODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags) {
    const Point at = *where;
    return DDOODrawSelectionMethod(heap, object, &at, flags);
}

int32 StdGraphODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags) {
    // With the flag clear this returns without touching where.
    if (!(flags & kDrawSelFrame)) return 0;
    return DDOODrawSelectionMethod(heap, object, where, flags);
}

int32 StdListboxODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags) {
    const Point at = *where;
    return DDOODrawSelectionMethod(heap, object, &at, flags);
}

int32 FPDCOODrawSelectionMethod(ObjHeap heap, int32 object, const Point *where, int32 flags) {
    // A data connection object has no frame of its own: the request goes through the dispatcher to
    // the control it names, whose class decides what is drawn. Without a control nothing is drawn.
    const int32 ddo = ObjAt<FPDCORec>(heap, object)->ddo;
    if (!ddo) return 0;
    const Point at = *where;
    return oDrawSelection(heap, ddo, &at, flags);
}

// These four classes ignore the frame flag and answer 0, so a request sent to them draws nothing.
int32 CosmODrawSelectionMethod(ObjHeap, int32, const Point *, int32) { return 0; }
int32 ScaleODrawSelectionMethod(ObjHeap, int32, const Point *, int32) { return 0; }
int32 GrouperODrawSelectionMethod(ObjHeap, int32, const Point *, int32) { return 0; }
int32 ConPaneODrawSelectionMethod(ObjHeap, int32, const Point *, int32) { return 0; }
