// The defaults of what overlap and invalidation ask of the layers above
// (gOverlapHooks): the window layer's invalidation and idle region for real
// windows only, no VI window areas, no default button or cell and legend
// labels, and the scale geometry of a slide read from its parts' bounds.
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "objects/overlap_internal.h"
#include "objects/parts.h"
#include "windows/widle.h"
#include "windows/windupdate.h"

namespace {

// Whether window is a window of the window list: a panel whose window is
// a stand-in keeps a handle there that the window layer must not be given.
bool IsListedWindow(WindHandle window) {
    if (!window) return false;
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w))
        if (w == window) return true;
    return false;
}

}  // namespace

namespace overlap_defaults {

void invalRect(WindHandle window, const Rect *rect) {
    if (IsListedWindow(window)) WInvalRect(window, rect);
}

void setIdleRgn(WindHandle window, DRgn region) {
    if (IsListedWindow(window)) WSetIdleRgn(window, region, 1);
}

int32 viAreaBounds(WindHandle, int32, Rect *) { return 0; }
int32 defaultButton(ObjHeap) { return 0; }
int32 platformSpecificBool(ObjHeap, int32) { return 0; }

void scaleTickRect(ObjHeap heap, int32 scale, Rect *out) { *out = FromStoredRect(ObjAt(heap, scale)->bounds); }

int32 clipToHousing(ObjHeap heap, int32 slide, int32 *housing) {
    *housing = FindPart(heap, slide, kPartHousing, 0);
    const int32 scale = FindPart(heap, slide, kPartScale, 0);
    if (!*housing || !scale) return 0;
    // Behind: later in the parts list, which runs front to back.
    int32 housingAt = -1, scaleAt = -1;
    const int32 list = ObjPartsList(heap, slide);
    for (int32 i = 0; i < ListCount(heap, list); i++) {
        const int32 part = ListEntry(heap, list, i);
        if (part == *housing) housingAt = i;
        if (part == scale) scaleAt = i;
    }
    if (housingAt < scaleAt) return 0;
    Rect ticks;
    gOverlapHooks.scaleTickRect(heap, scale, &ticks);
    const Rect h = FromStoredRect(ObjAt(heap, *housing)->bounds);
    return DRectInRect(&ticks, &h) ? 1 : 0;
}

int32 tableCellLabel(ObjHeap, int32) { return 0; }
int32 legendLabel(ObjHeap, int32) { return 0; }

}  // namespace overlap_defaults

QB_HOOK_DEFINE(OverlapHooks, Overlap, QB_OVERLAP_HOOKS, overlap_defaults)
