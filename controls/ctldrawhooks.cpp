// The defaults of what the drawing of controls asks of subsystems still to
// come (gCtlDrawHooks): no blinking, no thumb placing, values shown without
// units, the ramp colour part's own colour, the transparent symbol as a
// black cross, labels that keep their size, scales that draw what
// they hold, colour scales without an owner's colour table, tags offering
// nothing and named by the tag list, the range check of the controls layer.
#include "controls/ctldrawhooks.h"

#include "controls/ctldraw.h"
#include "controls/ctldraw_internal.h"
#include "controls/tagctl.h"
#include "graphics/color.h"
#include "graphics/pens.h"
#include "platform/qberrors.h"
#include "windows/textrec.h"

namespace ctldraw_defaults {

int32 findHowToDraw(ObjHeap, int32, int32 mode) { return mode; }
void slideMoveThumbs(ObjHeap, int32, const void *, const void *, int32) {}
int32 slideThumbIndex(ObjHeap heap, int32 slide, int32 thumb) { return IfSlidePartBlinks(heap, slide, thumb) ? 0 : 1; }
int32 unitConversion(ObjHeap, int32, const void *, double *) { return 0; }
DColor colorForRamp(ObjHeap heap, int32, int32 colourPart, double) {
    return DColor(uint32(ObjAt<CosmeticRec>(heap, colourPart)->back));
}

void drawClear(const Rect *r, int32) {
    DSelectNormPen(0, gBlackHint);
    DMoveTo(r->left, r->top);
    DLineTo(r->right - 1, r->bottom - 1);
    DMoveTo(r->right - 1, r->top);
    DLineTo(r->left, r->bottom - 1);
}

int32 labelUpdate(ObjHeap heap, int32 label, const uint8 *text, int32 length) {
    TH t = reinterpret_cast<TH>(ObjAt<LabelRec>(heap, label)->text.get());
    if (!t) return 0;
    return TReplaceText(t, reinterpret_cast<const char *>(text), length) == mgNoErr ? 0 : 16;
}

const void *scalePtr(ObjHeap, int32) { return nullptr; }
const uint32 *ownerColorTable(ObjHeap, int32) { return nullptr; }
int32 sLabOwnerNumItems(ObjHeap, int32) { return 0; }
int32 isValidTag(const void *lstr) { return TagNameIsValid(static_cast<const LStr *>(lstr)); }

}  // namespace ctldraw_defaults

QB_HOOK_DEFINE(CtlDrawHooks, CtlDraw, QB_CTLDRAW_HOOKS, ctldraw_defaults)
