// The Invalidate methods (slot 22) of every panel class, which add an
// object's area to its panel window's invalid region in one of three scopes
// (0 the whole object, 1 the parts that show data, 2 the highlight ring),
// and the rectangle routines every invalidation of the panel layer uses.
#include "exec/panelrecords.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "objects/overlap.h"
#include "objects/overlap_internal.h"
#include "objects/parts.h"
#include "types/typeheap.h"
#include "windows/windgeom.h"

namespace {

enum : int32 {
    kScopeWhole = 0,
    kScopeData = 1,
    kScopeRing = 2,
};

// The one-pixel ring just outside the selection rectangle or bounds.
constexpr int32 kRingWidth = 1;
// How much further right and down a moved cosmetic's first invalidation
// reaches.
constexpr int32 kMovedSlop = 4;
// Bit of the panel flags (heap root record) that allows the default-button
// ring round any Boolean.
constexpr uint32 kPanelFlagDefaultRing = 0x100;

// The part ids whose parts show a data display object's data.
bool ShowsData(int32 id) {
    switch (id) {
        case 8: case 10: case 11: case 12: case 13: case 14: case 20: case 21: case 22: case 23:
        case 26: case 28: case 31: case 38: case 41: case 8001: case 8010: return true;
        default: return false;
    }
}

// Nothing is invalidated for a panel without a window or a hidden object.
bool Skipped(ObjHeap heap, int32 object) {
    return !PanelWindowOf(heap) || (ObjAt(heap, object)->flags & kFPObjHidden);
}

void ClearMoved(ObjHeap heap, int32 object) { SetObjMask(heap, object, kFPObjMoved, 0); }

// The ring one pixel outside r.
void InvalRing(ObjHeap heap, Rect r) { InvalStrips(heap, &r, kRingWidth); }

// The data display rule; allParts passes scope 1 to every part.
void InvalDDO(ObjHeap heap, int32 object, int32 scope, bool allParts) {
    if (Skipped(heap, object)) return;
    ClearMoved(heap, object);
    if (scope == kScopeRing) {
        Rect r;
        oGetRect(heap, object, &r, 3);
        InvalRing(heap, r);
        return;
    }
    if (scope != kScopeWhole && scope != kScopeData) return;
    for (int32 i = 0; i < ListCount(heap, ObjPartsList(heap, object)); i++) {
        const int32 part = ListEntry(heap, ObjPartsList(heap, object), i);
        if (scope == kScopeWhole || allParts || ShowsData(ObjAt(heap, part)->partID))
            oInvalidate(heap, part, scope);
    }
}

// The cosmetic rule, with the rectangle of scope 1 given.
void InvalCosm(ObjHeap heap, int32 object, int32 scope, const Rect *dataRect) {
    if (Skipped(heap, object)) return;
    Rect r;
    if (scope == kScopeRing) {
        oGetRect(heap, object, &r, 0);
        DInsetRect(&r, -1, -1);
        InvalStrips(heap, &r, kRingWidth);
        return;
    }
    if (scope == kScopeData && dataRect)
        r = *dataRect;
    else
        oGetRect(heap, object, &r, 0);
    if (ObjAt(heap, object)->flags & kFPObjMoved) {
        ClearMoved(heap, object);
        r.right = int16(r.right + kMovedSlop);
        r.bottom = int16(r.bottom + kMovedSlop);
    }
    gOverlapHooks.invalRect(PanelWindowOf(heap), &r);
}

}  // namespace

// ---- Rectangles ----

extern "C" void HeapInvalRect(ObjHeap heap, const Rect *rect) {
    WindHandle window = PanelWindowOf(heap);
    if (!window || !rect) return;
    const Rect vis = FromStoredRect(PanelHdrExt(reinterpret_cast<UHandle>(heap))->visRect);
    Rect r;
    if (DSectRect(rect, &vis, &r)) gOverlapHooks.invalRect(window, &r);
}

extern "C" void InvalStrips(ObjHeap heap, const Rect *rect, int32 width) {
    const Rect &r = *rect;
    Rect strip;
    HeapInvalRect(heap, DSetRect(&strip, r.left, r.top, r.right, r.top + width));
    HeapInvalRect(heap, DSetRect(&strip, r.left, r.bottom - width, r.right, r.bottom));
    HeapInvalRect(heap, DSetRect(&strip, r.left, r.top, r.left + width, r.bottom));
    HeapInvalRect(heap, DSetRect(&strip, r.right - width, r.top, r.right, r.bottom));
}

extern "C" WindHandle InvalOSWindow(WindHandle window) { return window; }

// ---- The methods ----

int32 DDOOInvalidateMethod(ObjHeap heap, int32 object, int32 scope) {
    InvalDDO(heap, object, scope, false);
    return 0;
}

int32 GrouperOInvalidateMethod(ObjHeap heap, int32 object, int32 scope) {
    InvalDDO(heap, object, scope, true);
    return 0;
}

int32 StdNumOInvalidateMethod(ObjHeap heap, int32 object, int32 scope) {
    return DDOOInvalidateMethod(heap, object, scope);
}

int32 StdStringOInvalidateMethod(ObjHeap heap, int32 object, int32 scope) {
    return DDOOInvalidateMethod(heap, object, scope);
}

int32 StdListboxOInvalidateMethod(ObjHeap heap, int32 object, int32 scope) {
    return DDOOInvalidateMethod(heap, object, scope);
}

int32 CosmOInvalidateMethod(ObjHeap heap, int32 object, int32 scope) {
    InvalCosm(heap, object, scope, nullptr);
    return 0;
}

int32 ScaleOInvalidateMethod(ObjHeap heap, int32 object, int32 scope) {
    Rect ticks;
    if (scope == kScopeData) gOverlapHooks.scaleTickRect(heap, object, &ticks);
    InvalCosm(heap, object, scope, &ticks);
    return 0;
}

int32 StdSlideOInvalidateMethod(ObjHeap heap, int32 object, int32 scope) {
    StdNumOInvalidateMethod(heap, object, scope);
    if (Skipped(heap, object) || (scope != kScopeWhole && scope != kScopeData)) return 0;
    Rect dynamic;
    SlideDynamicRect(heap, object, &dynamic);
    if (!DEmptyRect(&dynamic)) gOverlapHooks.invalRect(PanelWindowOf(heap), &dynamic);
    return 0;
}

int32 StdBoolOInvalidateMethod(ObjHeap heap, int32 object, int32 scope) {
    ClearMoved(heap, object);
    DDOOInvalidateMethod(heap, object, scope);
    if (Skipped(heap, object) || !IsPanelHeap(heap)) return 0;
    WindHandle window = PanelWindowOf(heap);
    if (WGetFocus() != window || gOverlapHooks.defaultButton(heap) != object) return 0;
    const uint32 panelFlags = uint16(PanelHdrExt(reinterpret_cast<UHandle>(heap))->panelFlags);
    // The data display rule itself: oInvalidate would come back here.
    if (gOverlapHooks.platformSpecificBool(heap, object) || (panelFlags & kPanelFlagDefaultRing))
        DDOOInvalidateMethod(heap, object, kScopeRing);
    return 0;
}

int32 FPDCOOInvalidateMethod(ObjHeap heap, int32 object, int32 scope) {
    if (const int32 ddo = ObjAt<FPDCORec>(heap, object)->ddo) oInvalidate(heap, ddo, scope);
    return 0;
}

int32 ListOInvalidateMethod(ObjHeap heap, int32 list, int32 scope) {
    for (int32 i = 0; i < ListCount(heap, list); i++) {
        const int32 entry = ListEntry(heap, list, i);
        // A stored list may name an object of a class that is never
        // invalidated: it has nothing on show to invalidate.
        if (DPSlotHolds(ObjDpID(heap, entry), kSlotInvalidate) == kDPRoleMethod) oInvalidate(heap, entry, scope);
    }
    return 0;
}

int32 CrossListOInvalidateMethod(ObjHeap, int32, int32) { return 0; }
