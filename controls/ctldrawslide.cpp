// The drawing of slides and knobs: their Draw method, the immediate redraw
// from a given part on (used by the thumbs' moves as well), the drawing of
// one part, and the clip to the housing. A slide keeps an off-screen copy of
// its housing, scale and extra part at the port's depth, from which moving
// thumbs repaint what they uncover.
#include <cstring>

#include "controls/ctldraw.h"
#include "controls/ctldraw_internal.h"
#include "controls/ctldrawhooks.h"
#include "controls/drawglobals.h"
#include "controls/paneldraw.h"
#include "exec/transfer.h"
#include "graphics/color.h"
#include "graphics/pens.h"
#include "platform/qberrors.h"
#include "graphics/image.h"
#include "objects/dispatch.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "types/dataspace.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/windupdate.h"

namespace {

ImageID BackImage(ObjHeap heap, int32 slide) { return ImageID(int32(ObjField<be32>(heap, slide, kSlideImageAt))); }

void SetStale(ObjHeap heap, int32 slide, bool stale) {
    FPObject *o = ObjAt(heap, slide);
    o->flags = stale ? (o->flags | kSlideBackgroundStale) : (o->flags & ~kSlideBackgroundStale);
}

bool IsBackgroundPart(int32 id) { return id == kPartScale || id == kPartHousing || id == kPartSlideExtra; }

// Whether part id stands for the first part asked for: thumbs and fills
// stand for each other.
bool MatchesFirst(int32 id, int32 first) {
    if (id == first) return true;
    return (first == kPartThumb && id == kPartFill) || (first == kPartFill && id == kPartThumb);
}

}  // namespace

extern "C" int32 ClipToHousing(ObjHeap heap, int32 slide, int32 *housing, Rect *r) {
    // The rule is the panel-object layer's, which its overlap code asks too.
    const int32 clipped = gOverlapHooks.clipToHousing(heap, slide, housing);
    if (r) *r = *housing ? ObjBounds(heap, *housing) : Rect{0, 0, 0, 0};
    return clipped;
}

extern "C" void SlideDrawPart(ObjHeap heap, int32 slide, int32 part, const void *value, const Rect *clip,
                              int32 mode, int32 fullDraw) {
    if (ObjHidden(heap, part)) return;
    const int32 id = ObjAt(heap, part)->partID;
    const bool inList = IfPartInAlarmList(heap, slide, id) && IfSlidePartBlinks(heap, slide, part);
    bool clipped = false;
    int16 small = 0;
    const void *data = nullptr;
    switch (id) {
        case kPartSlideArrowLo:
        case kPartSlideArrowHi:
            small = CtlPressedLook(heap, part);
            data = &small;
            break;
        case kPartScale:
            data = gCtlDrawHooks.scalePtr(heap, part);
            clipped = true;
            break;
        case kPartRangeIndicator:
            small = CtlRangeState(heap, slide, value);
            data = &small;
            break;
        case kPartThumb:
            small = int16(gCtlDrawHooks.slideThumbIndex(heap, slide, part));
            data = &small;
            clipped = true;
            break;
        case kPartDigDisplay:
            if (value) {
                ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, slide)->typeID);
                const UPtr element =
                    td ? IndexClustPtr(&td, const_cast<UPtr>(static_cast<const uint8 *>(value)),
                                       ObjAt(heap, part)->partOrd)
                       : nullptr;
                // A slide of one thumb holds a number, not a cluster.
                data = element ? element : value;
                if (td && TDTypeCode(td) == tdCluster && !element) data = nullptr;
            }
            break;
        default: break;
    }
    if (clipped && clip) {
        WClipSave save;
        WLimitClip(clip, &save);
        DrawPartByRule(heap, part, data, inList, mode, fullDraw);
        WRestoreClip(&save);
    } else {
        DrawPartByRule(heap, part, data, inList, mode, fullDraw);
    }
}

extern "C" int32 SlideImmDraw(ObjHeap heap, int32 slide, const void *value, int32 firstPart, int32 mode,
                              int32 fullDraw) {
    int32 housing = 0;
    Rect housingRect;
    const bool clipped = ClipToHousing(heap, slide, &housing, &housingRect) != 0;

    ImageID copy = BackImage(heap, slide);
    if (copy && IGetDepth(copy) != DGetDepth()) {
        IAdaptToWind(copy, gCurWind, &housingRect, 0, 0);
        SetStale(heap, slide, true);
    }
    const bool useCopy = housing && !(ObjAt(heap, housing)->flags & kFPObjOverlapped) && DIsBitmap();
    bool refresh = useCopy && (ObjAt(heap, slide)->flags & kSlideBackgroundStale);
    if (useCopy && !copy) {
        // A pixmap may be refused (no display behind a closed panel kept up
        // to date, or no memory for it): the slide is then drawn whole
        // without the copy, which its next drawing tries again.
        if (ICreatePixmap(gCurWind, &housingRect, 0, &copy) != mgNoErr) {
            DBPrintf("SlideImmDraw: no background copy");
            copy = 0;
        }
        ObjField<be32>(heap, slide, kSlideImageAt) = int32(copy);
        refresh = copy != 0;
    }

    bool started = firstPart == 0;
    bool fromHousing = false;
    const int32 list = ObjPartsList(heap, slide);
    for (int32 i = ListCount(heap, list) - 1; i >= 0; i--) {
        if (i >= ListCount(heap, list)) continue;
        const int32 part = ListEntry(heap, list, i);
        const int32 id = ObjAt(heap, part)->partID;
        if (part == housing) fromHousing = true;
        if (!started && MatchesFirst(id, firstPart)) started = true;
        if (!started) continue;
        if (refresh && fromHousing && IsBackgroundPart(id) && !ObjHidden(heap, part)) {
            IPortSave save;
            IOpen(copy, &save);
            SlideDrawPart(heap, slide, part, value, nullptr, mode, fullDraw);
            IClose(copy, &save);
        }
        SlideDrawPart(heap, slide, part, value, clipped ? &housingRect : nullptr, mode, fullDraw);
    }
    SetStale(heap, slide, false);
    return 0;
}

extern "C" int32 StdSlideODrawMethod(ObjHeap heap, int32 object, const void *value, int32 word, int32 mode) {
    const Rect bounds = ObjBounds(heap, object);
    if (!WNeedsDraw(&bounds)) return 0;
    gCtlDrawHooks.slideMoveThumbs(heap, object, nullptr, value, 0);
    SlideImmDraw(heap, object, value, 0, gCtlDrawHooks.findHowToDraw(heap, object, mode), kAlarmFullDraw);
    DDOODrawMethod(heap, object, value, word, mode);
    // A hidden digital display with the focus: the slide shows the frame.
    const int32 display = FindPart(heap, object, kPartDigDisplay, int32(ObjField<be32>(heap, object, kSlideActiveThumbAt)));
    ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
    if (display && ext && int32(ext->installedTextObj) == display && ObjHidden(heap, display) && gDrawTabSel) {
        DSelectNormPen(0, gBlackHint);
        const Point origin{0, 0};
        oDrawSelection(heap, object, &origin, 16);
    }
    return 0;
}

