// Slide thumbs, knob needles and fills placed from values
// (objects/thumbs.h).
#include "objects/thumbs.h"

#include <cmath>
#include <cstring>

#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/imagehit.h"
#include "graphics/pens.h"
#include "objects/bounds.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/move.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "types/dataspace.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/windupdate.h"

namespace thumb_defaults {

// Moves the thumbs, needle and fills of a slide or knob to where a new value puts them, and
// repaints what they uncovered. SlideMoveThumbs drives the work: for a plain value or for each
// cluster element, PlaceThumb asks the scale for the position and moves the part, handing knobs to
// PlaceNeedle; SlideMoveFills then stretches the fills. These steps collect the areas left and
// reached in one Moves record, and Redraw finally uses it to draw at once or to invalidate the
// window. Parts must be placed before Redraw runs, since it draws them from their new bounds.
int32 slideImmDraw(ObjHeap heap, int32 slide, const void *, int32, int32, int32) {
    const int32 housing = FindPart(heap, slide, kPartHousing, 0);
    oInvalidate(heap, housing ? housing : slide, 0);
    return 0;
}
// The default keeps the mode it is asked about, so the 4 passed by SlideMoveThumbs comes back as
// 4.
int32 findHowToDraw(ObjHeap, int32, int32 mode) { return mode; }

}  // namespace thumb_defaults

QB_HOOK_DEFINE(ThumbServices, Thumb, QB_THUMB_SERVICES, thumb_defaults)

namespace {

constexpr const char *kDBSource = "thumbs";
constexpr int32 kKnobR1At = 64;  // the knob's two radii (int32 each), after its needle length
constexpr int32 kKnobR2At = 68;

// A function rather than a constant, because the two hints are globals that must be read at the
// time of drawing.
DColorBlock kImageColours() { return DColorBlock{0x000000, 0xFFFFFF, gBlackHint, gWhiteHint}; }

bool IsKnob(ObjHeap heap, int32 slide) { return ObjDpID(heap, slide) == kClassKnob; }
bool Horizontal(ObjHeap heap, int32 slide) { return (ObjAt(heap, slide)->flags & kSlideHorizontal) != 0; }
bool InAnArray(ObjHeap heap, int32 slide) { return gTextEntryServices.inArray(heap, slide) != 0; }

// Empty rectangles are skipped, so a part without extent cannot stretch the collected area.
void AddRect(const Rect &r, Rect *acc) {
    if (!DEmptyRect(&r)) DUnionRect(&r, acc);
}

// The slide's value descriptor (its type definition's content).
ConstTDPtr ValueTD(ObjHeap heap, int32 slide) {
    // Null when the panel has no type for the slide; callers must test for it before reading a
    // type code.
    ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, slide)->typeID);
    return td ? SkipTypeDefPtr(td) : nullptr;
}

// Gives the thumb its look k: a multi-frame cosmetic shows frame k (pinned
// to its frames); a big one takes the frame's bounds and colours too.
void GiveLook(ObjHeap heap, int32 thumb, int32 k) {
    const DpID cls = ObjDpID(heap, thumb);
    if (cls == kClassMultiCosmetic) {
        const int32 n = ObjRecordCount(heap, thumb, kMultiCosmCountAt, kMultiCosmFramesAt, kMultiFrameSize);
        if (n <= 0) return;
        // Look 1 on a cosmetic with a single frame therefore shows frame 0 instead of reading past
        // the frames.
        k = k < 0 ? 0 : k >= n ? n - 1 : k;
        // The frame number and the image in parts change together; setting one alone would leave
        // the thumb showing another frame than it names.
        ObjAt<MultiCosmRec>(heap, thumb)->current = int16(k);
        ObjAt(heap, thumb)->parts = int32(ObjField<be32>(heap, thumb, kMultiCosmFramesAt + k * kMultiFrameSize));
    } else if (cls == kClassBigMultiCosmetic) {
        const int32 n = ObjRecordCount(heap, thumb, kMultiCosmCountAt, kMultiCosmFramesAt, kBigFrameSize);
        if (n <= 0) return;
        k = k < 0 ? 0 : k >= n ? n - 1 : k;
        const int32 at = kMultiCosmFramesAt + k * kBigFrameSize;
        ObjAt<MultiCosmRec>(heap, thumb)->current = int16(k);
        ObjAt(heap, thumb)->bounds = ObjField<StoredRect>(heap, thumb, at);
        ObjAt<CosmeticRec>(heap, thumb)->fore = int32(ObjField<be32>(heap, thumb, at + kBigFrameForeAt));
        ObjAt<CosmeticRec>(heap, thumb)->back = int32(ObjField<be32>(heap, thumb, at + kBigFrameBackAt));
        ObjAt(heap, thumb)->parts = int32(ObjField<be32>(heap, thumb, at + kBigFrameImageAt));
    }
}

// Where a value sits along the slide's axis: the scale's pixel, pinned to
// its range; zero for no value.
int16 PixelOf(ObjHeap heap, int32 scale, int32 code, const void *value) {
    alignas(16) const uint8 zero[16] = {};
    int16 p = 0;
    gScaleServices.mapInRange(heap, scale, code, value ? value : zero, &p);
    return p;
}

// A rectangle of r's extent centred on p along the slide's axis.
Rect CentredOn(const Rect &r, int16 p, bool horizontal) {
    Rect out = r;
    if (horizontal) {
        // The far edge is computed from the near one, so the extent survives rounding: extent 7
        // centred on 50 gives 47..54.
        const int32 extent = r.right - r.left;
        out.left = int16(p - int32(std::floor(extent / 2.0)));
        out.right = int16(out.left + extent);
    } else {
        const int32 extent = r.bottom - r.top;
        out.top = int16(p - int32(std::floor(extent / 2.0)));
        out.bottom = int16(out.top + extent);
    }
    return out;
}

// One record is shared by all thumbs and fills of a SlideMoveThumbs call, so the areas grow into
// two unions and a single redraw covers them.
struct Moves {
    Rect left{0, 0, 0, 0};     // areas the thumbs leave (A)
    Rect reached{0, 0, 0, 0};  // areas they reach (B)
    bool moved = false;
};

// Places a knob's needle for the new value.
void PlaceNeedle(ObjHeap heap, int32 slide, int32 needle, int32 scale, int32 code, const void *oldV,
                 const void *newV, int32 flags, Moves *m) {
    // Without scale data no angle can be mapped, so the needle stays where it is and is not
    // counted as moved.
    if (!ScaleRecord(heap, scale)) {
        DBPrintf("a knob whose scale has no data");
        return;
    }
    alignas(16) const uint8 zero[16] = {};
    const void *nv = newV ? newV : zero;
    const int32 r1 = ObjField<be32>(heap, slide, kKnobR1At), r2 = ObjField<be32>(heap, slide, kKnobR2At);
    const ImageID image = ImageID(ImageRefID(ObjAt(heap, needle)->parts));
    const bool inArray = InAnArray(heap, slide);
    Point n1{}, n2{};
    gScaleServices.rMap(heap, scale, code, r1, nv, &n1);
    gScaleServices.rMap(heap, scale, code, r2, nv, &n2);
    Rect oldArea;
    bool unchanged = false;
    // A line needle is re-aimed by setting its two end points; a needle of any other shape keeps
    // its size and is centred on the point at radius r1.
    const bool line = image && IGetShape(image, nullptr, nullptr) == kPiccShapeLine;
    if (line) {
        Point o1{};
        if (oldV) {
            Point o2{};
            gScaleServices.rMap(heap, scale, code, r1, oldV, &o1);
            gScaleServices.rMap(heap, scale, code, r2, oldV, &o2);
            // This rectangle carries two points, not an area: top and left hold the r2 end, bottom
            // and right the r1 end. Setting the image back to the old value's line yields the
            // bounds of the needle as it stood for that value.
            const Rect pts{o2.v, o2.h, o1.v, o1.h};
            Rect b{};
            ISetPoints(image, &pts, &b);
            SetObjBounds(heap, needle, b);
        } else {
            Rect pts{};
            IGetPoints(image, &pts);
            // Without an old value the image's present r1 end is used, read from bottom and right,
            // where it is stored when the needle is placed.
            o1 = Point{pts.bottom, pts.right};
        }
        oldArea = ObjBounds(heap, needle);
        // Comparing the r1 ends is enough, because both ends follow from the same value.
        unchanged = o1.v == n1.v && o1.h == n1.h;
    } else {
        const Rect b = ObjBounds(heap, needle);
        const int32 w = b.right - b.left, h = b.bottom - b.top;
        auto centred = [&](Point c) {
            Rect r;
            r.left = int16(c.h - w / 2);
            r.top = int16(c.v - h / 2);
            r.right = int16(r.left + w);
            r.bottom = int16(r.top + h);
            return r;
        };
        if (oldV) {
            Point o1{};
            gScaleServices.rMap(heap, scale, code, r1, oldV, &o1);
            oldArea = centred(o1);
        } else {
            oldArea = b;
        }
        const Rect nr = centred(n1);
        unchanged = DEqualRect(&oldArea, &nr);
    }
    // In an array an unmoved needle goes on as well, so it still gets redrawn.
    if (unchanged && !inArray) return;

    bool invalidated = false;
    // The old area is dealt with before the bounds change. It is either invalidated, painted over
    // with the background image right here, or added to the areas left for Redraw to repair.
    if (flags & kThumbsRedraw) {
        int32 housing = 0;
        const int32 clipped = gOverlapHooks.clipToHousing(heap, slide, &housing);
        const Rect hr = housing ? ObjBounds(heap, housing) : Rect{0, 0, 0, 0};
        Rect area = oldArea;
        if (clipped && housing) {
            Rect s{};
            if (!DSectRect(&area, &hr, &s)) s = Rect{0, 0, 0, 0};
            area = s;
        }
        // Painting directly is possible only inside a housing that nothing overlaps; otherwise the
        // window must redraw the area with everything that lies there.
        if (!housing || (ObjAt(heap, housing)->flags & kFPObjOverlapped) ||
            (!DEmptyRect(&area) && !DRectInRect(&area, &hr))) {
            if (WindHandle w = PanelWindowOf(heap)) WInvalRect(w, &area);
            invalidated = true;
        }
        const ImageID back = ImageID(int32(ObjField<be32>(heap, slide, kSlideImageAt)));
        if (!invalidated && back && gCurWind && !(ObjAt(heap, slide)->flags & kSlideBackgroundStale)) {
            const DColorBlock colours = kImageColours();
            // Source and destination are the same rectangle, because the background image uses the
            // panel's coordinates. Once painted, the area is not added to the areas left.
            IDraw(back, &area, &area, &colours);
        } else if (!invalidated) {
            AddRect(oldArea, &m->left);
        }
    } else {
        AddRect(oldArea, &m->left);
    }
    if (line) {
        // The points keep the order used above, r2 end first, so that the next call can read the
        // r1 end back from bottom and right.
        const Rect pts{n2.v, n2.h, n1.v, n1.h};
        Rect b{};
        ISetPoints(image, &pts, &b);
        SetObjBounds(heap, needle, b);
        oSize(heap, needle, nullptr, 0);
    } else {
        const Rect b = ObjBounds(heap, needle);
        const int32 w = b.right - b.left, h = b.bottom - b.top;
        Rect r;
        r.left = int16(n1.h - w / 2);
        r.top = int16(n1.v - h / 2);
        r.right = int16(r.left + w);
        r.bottom = int16(r.top + h);
        SizeWithoutBackup(heap, needle, &r, 0);
    }
    // Read back from the object after sizing, so the area is that of the needle as now placed.
    AddRect(ObjBounds(heap, needle), &m->reached);
    m->moved = true;
}

// Places thumb i for the new value.
void PlaceThumb(ObjHeap heap, int32 slide, int32 i, int32 scale, int32 code, const void *oldV, const void *newV,
                int32 flags, Moves *m) {
    const int32 thumb = FindPart(heap, slide, kPartThumb, i);
    if (!thumb) return;
    // The look comes before the bounds are read: a big multi-frame cosmetic takes over its frame's
    // bounds, and the rectangles below must have that size.
    GiveLook(heap, thumb, SlideThumbIndex(heap, slide, thumb));
    if (IsKnob(heap, slide)) {
        PlaceNeedle(heap, slide, thumb, scale, code, oldV, newV, flags, m);
        return;
    }
    const bool horizontal = Horizontal(heap, slide);
    const Rect current = ObjBounds(heap, thumb);
    const Rect next = CentredOn(current, PixelOf(heap, scale, code, newV), horizontal);
    int16 centre;
    if (oldV) {
        centre = PixelOf(heap, scale, code, oldV);
    } else {
        // CentredOn undoes this halving exactly: a thumb at 40..47 gives centre 43, and centring
        // extent 7 on 43 gives 40..47 again. Without an old value, old therefore equals the
        // present bounds.
        centre = horizontal ? int16(current.left + (current.right - current.left) / 2)
                            : int16(current.top + (current.bottom - current.top) / 2);
    }
    const Rect old = CentredOn(current, centre, horizontal);
    if (DEqualRect(&next, &old) && !InAnArray(heap, slide)) return;
    AddRect(old, &m->left);
    AddRect(next, &m->reached);
    const Rect &from = current;
    if (from.right - from.left != next.right - next.left || from.bottom - from.top != next.bottom - next.top) {
        DBAssert(kDBSource, __LINE__, "a thumb whose size is not its new rectangle's");
        return;
    }
    // The step is measured from the thumb's real bounds, not from the old value's place, so the
    // thumb lands correctly even if the two differ.
    const Point delta{int16(next.top - from.top), int16(next.left - from.left)};
    if (delta.v || delta.h) MoveWithoutBackup(heap, thumb, &delta);
    // Set even for a zero step: in an array, or when the thumb already stood at the new place, it
    // still has to be redrawn.
    m->moved = true;
}

// Draws the moved parts at once and returns 0, or invalidates their areas and returns
// kReplyInvalidated. Drawing at once needs a current port and a housing that is not overlapped and
// contains both areas.
int32 Redraw(ObjHeap heap, int32 slide, const void *value, const Moves &m, int32 mode) {
    int32 housing = 0;
    const int32 clipped = gOverlapHooks.clipToHousing(heap, slide, &housing);
    Rect a = m.left, b = m.reached;
    const Rect hr = housing ? ObjBounds(heap, housing) : Rect{0, 0, 0, 0};
    if (clipped && housing) {
        Rect s{};
        a = DSectRect(&a, &hr, &s) ? s : Rect{0, 0, 0, 0};
        b = DSectRect(&b, &hr, &s) ? s : Rect{0, 0, 0, 0};
    }
    // An empty area never counts as outside, so a thumb clipped away completely does not force an
    // invalidation.
    auto outside = [&](const Rect &r) { return !DEmptyRect(&r) && !DRectInRect(&r, &hr); };
    // Without a port (a closed panel with no window of its own) nothing is
    // drawn now.
    if (!gCurWind || !housing || (ObjAt(heap, housing)->flags & kFPObjOverlapped) || outside(a) || outside(b)) {
        if (WindHandle w = PanelWindowOf(heap)) {
            if (!DEmptyRect(&a)) WInvalRect(w, &a);
            if (!DEmptyRect(&b)) WInvalRect(w, &b);
        }
        return kReplyInvalidated;
    }
    WClipSave save;
    WLimitClip(&hr, &save);
    const ImageID back = ImageID(int32(ObjField<be32>(heap, slide, kSlideImageAt)));
    // Without an up-to-date background image the uncovered area cannot be restored by itself, so
    // the housing is drawn; with one, the image repairs area a and the thumb part is drawn over
    // it.
    if (!back || (ObjAt(heap, slide)->flags & kSlideBackgroundStale)) {
        gThumbServices.slideImmDraw(heap, slide, value, kPartHousing, mode, 1);
    } else {
        if (!DEmptyRect(&a)) {
            const DColorBlock colours = kImageColours();
            IDraw(back, &a, &a, &colours);
        }
        gThumbServices.slideImmDraw(heap, slide, value, kPartThumb, mode, 1);
    }
    WRestoreClip(&save);
    return 0;
}

}  // namespace

// Chooses the look that GiveLook applies. In a cluster slide the active thumb gets 0 and the
// others 1: with active thumb 2, the thumb of order 2 gets 0 and that of order 0 gets 1. A plain
// value or a one-look slide gives 0, or 1 for a knob.
int32 SlideThumbIndex(ObjHeap heap, int32 slide, int32 thumb) {
    ConstTDPtr td = ValueTD(heap, slide);
    if (!td || TDTypeCode(td) != tdCluster || (ObjAt(heap, slide)->flags & kSlideOneLook))
        return IsKnob(heap, slide) ? 1 : 0;
    return ObjAt(heap, thumb)->partOrd == int32(ObjField<be32>(heap, slide, kSlideActiveThumbAt)) ? 0 : 1;
}

// Resizes each visible fill to run from its base to its value and adds the changed areas to left
// and reached. Returns 1 when at least one fill was resized, or in an array even when the size
// stayed the same.
int32 SlideMoveFills(ObjHeap heap, int32 slide, int32 scale, Rect *left, Rect *reached, const void *value) {
    if (IsKnob(heap, slide)) return 0;
    const UPtr srec = ScaleRecord(heap, scale);
    if (!srec) {
        DBPrintf("a slide whose scale has no data");
        return 0;
    }
    const float64 s0 = ScaleF64(srec, kScaleMinAt), s1 = ScaleF64(srec, kScaleMaxAt);
    // A scale may run from high to low, so the ends are sorted before values are pinned between
    // them.
    const float64 maxV = s0 > s1 ? s0 : s1, minV = s0 > s1 ? s1 : s0;
    ConstTDPtr td = ValueTD(heap, slide);
    if (!td) return 0;
    const bool cluster = TDTypeCode(td) == tdCluster;
    const bool horizontal = Horizontal(heap, slide);
    const bool inArray = InAnArray(heap, slide);
    // The value of element k as float64 (0 without a value).
    auto elementValue = [&](int32 k) -> float64 {
        if (!value) return 0;
        ConstTDPtr etd = td;
        UPtr at = const_cast<UPtr>(static_cast<const uint8 *>(value));
        if (cluster) {
            // IndexClustPtr moves etd on to the element's descriptor, which is why a copy is
            // passed and td stays at the cluster.
            at = IndexClustPtr(&etd, at, k);
            if (!at) return 0;
            etd = SkipTypeDefPtr(etd);
        }
        // Bit 0x10 is masked out so that codes with and without it read alike; an element whose
        // code is outside the numeric range counts as 0.
        const int32 code = TDTypeCode(etd) & ~0x10;
        return code >= numInt8 && code <= numFloatExt ? NumToDouble(code, at) : 0.0;
    };
    int32 result = 0;
    const int32 list = ObjPartsList(heap, slide);
    for (int32 i = 0; i < ListCount(heap, list); i++) {
        const int32 fill = ListEntry(heap, list, i);
        if (ObjAt(heap, fill)->partID != kPartFill || ObjHidden(heap, fill)) continue;
        const int32 ord = ObjAt(heap, fill)->partOrd;
        float64 v = elementValue(cluster ? ord : 0);
        if (v > maxV) v = maxV;
        if (v < minV) v = minV;
        const uint32 fflags = ObjAt(heap, fill)->flags;
        const bool toMax = (fflags & kFillToMax) != 0;
        float64 base = toMax ? maxV : minV;
        // The base moves from the scale's end to the nearest other thumb on that side. On a scale
        // 0..10 with values 3, 5 and 8, the fill of 8 starts with base 0, moves to 3 and then to
        // 5, and covers 5..8. A thumb at exactly the same value is passed over.
        if ((fflags & kFillToNextThumb) && cluster) {
            for (int32 j = 0; j < ListCount(heap, list); j++) {
                const int32 part = ListEntry(heap, list, j);
                if (ObjAt(heap, part)->partID != kPartThumb || ObjAt(heap, part)->partOrd == ord) continue;
                const float64 w = elementValue(ObjAt(heap, part)->partOrd);
                if (!toMax && v > w && w > base) base = w;
                if (toMax && v < w && w < base) base = w;
            }
        }
        int16 pv = 0, pb = 0;
        gScaleServices.map(heap, scale, numFloat64, &v, 0, 1, &pv, 0);
        gScaleServices.map(heap, scale, numFloat64, &base, 0, 1, &pb, 0);
        const Rect old = ObjBounds(heap, fill);
        Rect next = old;
        // The pixels are sorted because a larger value may map to a smaller one. The 1 is added
        // because the far edge is exclusive: pixels 20 and 80 give 20..81.
        const int16 lo = pb < pv ? pb : pv, hi = int16((pb < pv ? pv : pb) + 1);
        if (horizontal) {
            next.left = lo;
            next.right = hi;
        } else {
            next.top = lo;
            next.bottom = hi;
        }
        if (!DEqualRect(&old, &next) || inArray) {
            result = 1;
            SizeWithoutBackup(heap, fill, &next, 0);
            if (fflags & kFillStrips) {
                // Edge by edge: the strips given up and the strips taken.
                auto strip = [&](int16 a, int16 b, Rect *into) {
                    if (a == b) return;
                    Rect r = next;
                    if (horizontal) {
                        r.left = a < b ? a : b;
                        r.right = a < b ? b : a;
                    } else {
                        r.top = a < b ? a : b;
                        r.bottom = a < b ? b : a;
                    }
                    AddRect(r, into);
                };
                const int16 oLo = horizontal ? old.left : old.top, oHi = horizontal ? old.right : old.bottom;
                // Going from 20..81 to 20..61 adds 61..81 to the areas left and nothing to those
                // reached, so the part of the fill that stays is not repainted.
                if (lo > oLo) strip(oLo, lo, left);
                if (lo < oLo) strip(lo, oLo, reached);
                if (hi < oHi) strip(hi, oHi, left);
                if (hi > oHi) strip(oHi, hi, reached);
            } else {
                AddRect(old, left);
                AddRect(next, reached);
            }
        }
        // A plain value places the first visible fill and stops.
        if (!cluster) break;
    }
    return result;
}

// Moves all parts of the slide from oldValue to newValue, either of which may be null: no old
// value means the parts' present places, no new value counts as zero. Drawing happens only with
// kThumbsRedraw. Returns reply bits from the digital displays and from Redraw.
int32 SlideMoveThumbs(ObjHeap heap, int32 slide, const void *oldValue, const void *newValue, int32 flags) {
    if (flags & ~(kThumbsRedraw | kThumbsDigDisplays | kThumbsSetPort)) {
        DBAssert(kDBSource, __LINE__, "SlideMoveThumbs: unknown flags");
        return 0;
    }
    WPortSave port{};
    bool portSet = false;
    // Without this flag the caller must have set the port itself, or Redraw finds no current
    // window and invalidates instead of drawing.
    if (flags & kThumbsSetPort) {
        WindHandle w = PanelWindowOf(heap);
        if (!w) w = gBoundsServices.closedWindow();
        if (w) {
            WSetup(w, &port);
            portSet = true;
        }
    }
    // Saved and put back because this global belongs to whoever resized a part before the call,
    // and moving parts here may overwrite it.
    const Rect savedOld = gOldPartRect;
    Moves m;
    int32 reply = 0;
    const int32 scale = FindPart(heap, slide, kPartScale, 0);
    ConstTDPtr td = ValueTD(heap, slide);
    if (scale && td) {
        if (TDTypeCode(td) == tdCluster) {
            const int32 n = TDReadI16(td, 4);
            const bool inArray = InAnArray(heap, slide);
            for (int32 i = 0; i < n; i++) {
                // Each round starts again from the cluster's descriptor, since IndexClustPtr
                // changes the pointer it is given.
                ConstTDPtr etd = td;
                const UPtr nv = newValue ? IndexClustPtr(&etd, const_cast<UPtr>(static_cast<const uint8 *>(newValue)), i)
                                         : nullptr;
                ConstTDPtr otd = td;
                const UPtr ov = oldValue ? IndexClustPtr(&otd, const_cast<UPtr>(static_cast<const uint8 *>(oldValue)), i)
                                         : nullptr;
                if ((newValue && !nv) || (oldValue && !ov)) break;
                const ConstTDPtr element = SkipTypeDefPtr(nv ? etd : otd);
                const int32 code = TDTypeCode(element) & ~0x10;
                // Elements whose bytes are equal are skipped, so changing one of three values
                // moves one thumb. In an array they are all placed again.
                if (nv && ov && !inArray && BlockCmp(nv, ov, DataSize(element)) == 0) continue;
                if (nv && (flags & kThumbsDigDisplays))
                    if (const int32 display = FindPart(heap, slide, kPartDigDisplay, i))
                        reply |= DisplayValWithoutBackup(heap, display, ov, nv);
                PlaceThumb(heap, slide, i, scale, code, ov, nv, flags, &m);
            }
        } else {
            const int32 code = TDTypeCode(td) & ~0x10;
            if (newValue && (flags & kThumbsDigDisplays))
                if (const int32 display = FindPart(heap, slide, kPartDigDisplay, 0))
                    reply |= DisplayValWithoutBackup(heap, display, oldValue, newValue);
            PlaceThumb(heap, slide, 0, scale, code, oldValue, newValue, flags, &m);
        }
        // Fills come after the thumbs and are all checked, because a fill that ends at a
        // neighbouring thumb changes when that neighbour's value does, even if its own stays.
        if (SlideMoveFills(heap, slide, scale, &m.left, &m.reached, newValue)) m.moved = true;
        int32 mode = gThumbServices.findHowToDraw(heap, slide, 4);
        if ((flags & kThumbsDigDisplays) && mode == 1) mode = 2;
        // One redraw serves all the moves; it is left out when nothing moved.
        if ((flags & kThumbsRedraw) && m.moved) reply |= Redraw(heap, slide, newValue, m, mode);
    }
    // Both globals, the old rectangle and the port, are restored after the redraw, which still
    // needs the port.
    gOldPartRect = savedOld;
    if (portSet) WRestore(&port);
    return reply;
}
