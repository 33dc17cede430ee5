// The Overlap methods (slot 21) of every panel class: the walk of a panel
// front to back that marks what is overlapped or not opaque and builds the
// panel's idle region, and the idle region kept by the panel root. Invalidation
// lives in objects/invalidate.cpp, the hooks' defaults in
// objects/overlaphooks.cpp.
#include "objects/objsupport.h"
#include "objects/overlap.h"

#include "graphics/color.h"
#include "graphics/region.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "objects/overlap_internal.h"
#include "objects/parts.h"
#include "platform/qbmemory.h"
#include "windows/textrec.h"

namespace {

// The grey that stands in for a transparent plot or cell area while its
// owner's overlap is computed, so that transparency there does not count.
constexpr DColor kStandInGrey = 0xB3B3B3;

// The clip of an array element's own computation: every rectangle counts.
constexpr Rect kWholePlane = {-32767, -32767, 32767, 32767};

int32 Test(ObjHeap heap, int32 object, DRgn region, const Rect *clip, bool add) {
    Rect r;
    oGetRect(heap, object, &r, 0);
    return OverlapRectTest(&r, clip, region, add);
}

// The single-image cosmetic rule on r: covered, or a colour is none.
int32 CosmOverlapColors(ObjHeap heap, int32 object, const Rect *r, DRgn region, const Rect *clip, int32 mask) {
    int32 v = OverlapRectTest(r, clip, region, true);
    if (!v) {
        const CosmColors c = GetCosmColors(heap, object);
        v = c.fore == kDColorNone || c.back == kDColorNone;
    }
    SetObjMask(heap, object, uint32(mask), v);
    return v;
}

// The multi-frame rule on r: covered, or the frames cannot replace each
// other in place (solid bit clear).
int32 CosmOverlapSolid(ObjHeap heap, int32 object, const Rect *r, DRgn region, const Rect *clip, int32 mask,
                       bool add) {
    int32 v = OverlapRectTest(r, clip, region, add);
    if (!v) v = !(ObjAt(heap, object)->flags & kFPObjSolid);
    SetObjMask(heap, object, uint32(mask), v);
    return v;
}

// 1 when the text record of a label (0 when the object is none or not a
// label, or has none) has no background colour.
bool TextBackNone(ObjHeap heap, int32 label) {
    TH t = LabelText(heap, label);
    if (!t) return false;
    DColor fore = 0, back = 0;
    TGetColors(t, &fore, &back);
    return back == kDColorNone;
}

// For a transparent area part of a table or graph: the colours that stand
// in while the owner's rule runs, and their restoring.
struct AreaStandIn {
    ObjHeap heap;
    int32 part = 0;
    CosmColors saved{};
    AreaStandIn(ObjHeap h, int32 owner, bool fore, bool back) : heap(h) {
        const int32 p = FindPart(heap, owner, kPartContent, 0);
        if (!p || !IsCosmetic(heap, p)) return;
        part = p;
        saved = GetCosmColors(heap, p);
        CosmColors now = saved;
        if (fore && now.fore == kDColorNone) now.fore = kStandInGrey;
        if (back && now.back == kDColorNone) now.back = kStandInGrey;
        SetCosmColors(heap, p, now);
    }
    ~AreaStandIn() {
        if (part) SetCosmColors(heap, part, saved);
    }
    AreaStandIn(const AreaStandIn &) = delete;
    AreaStandIn &operator=(const AreaStandIn &) = delete;
};

// Whether a Boolean's button image shows what lies behind: a frame of a big
// multi-frame image, or the image itself, with a colour none.
bool BoolImageTransparent(ObjHeap heap, int32 image) {
    if (!IsCosmetic(heap, image)) return false;
    if (ObjDpID(heap, image) == kClassBigMultiCosmetic) {
        const int32 n = BigMultiFrameCount(heap, image);
        for (int32 i = 0; i < n; i++) {
            const CosmColors c = BigMultiFrameColors(heap, image, i);
            if (c.fore == kDColorNone || c.back == kDColorNone) return true;
        }
        return false;
    }
    const CosmColors c = GetCosmColors(heap, image);
    return c.fore == kDColorNone || c.back == kDColorNone;
}

// The members of a cluster or panel root that meet clip, front to back,
// get oOverlap with clip. A cluster's members are its own: an entry that
// names another object (a damaged panel, where it could name the cluster's
// owner) is passed over, so that the walk only ever goes down.
void OverlapMembers(ObjHeap heap, int32 object, DRgn region, const Rect *clip, int32 mask) {
    const bool ownOnly = ObjDpID(heap, object) != kClassFrontPanel;
    for (int32 i = 0; i < ListCount(heap, ObjAt<ClusterRec>(heap, object)->objects); i++) {
        const int32 member = ListEntry(heap, ObjAt<ClusterRec>(heap, object)->objects, i);
        if (ownOnly && ObjAt(heap, member)->owner != object) continue;
        Rect r;
        oGetRect(heap, member, &r, 0);
        if (DSectRect(&r, clip, nullptr)) oOverlap(heap, member, region, clip, mask);
    }
}

bool IsDynamicSlidePart(int32 id) {
    return id == kPartThumb || id == kPartFill || id == kPartScale || id == kPartSlideExtra;
}

}  // namespace

// ---- Shared with the invalidation ----

bool IsCosmetic(ObjHeap heap, int32 object) { return object && InheritsFrom(heap, object, kClassCosmetic); }

CosmColors GetCosmColors(ObjHeap heap, int32 object) {
    const CosmeticRec *c = ObjAt<CosmeticRec>(heap, object);
    return CosmColors{c->fore, c->back};
}

void SetCosmColors(ObjHeap heap, int32 object, CosmColors colors) {
    CosmeticRec *c = ObjAt<CosmeticRec>(heap, object);
    c->fore = colors.fore;
    c->back = colors.back;
}

int32 BigMultiFrameCount(ObjHeap heap, int32 object) {
    const int32 n = ObjAt<MultiCosmRec>(heap, object)->count;
    const int32 room = (GetObjSize(heap, object) - int32(sizeof(MultiCosmRec))) / int32(sizeof(BigMultiFrame));
    return n < 0 ? 0 : n < room ? n : room;
}

CosmColors BigMultiFrameColors(ObjHeap heap, int32 object, int32 i) {
    const BigMultiFrame *f = BigMultiFrameAt(heap, object, i);
    return CosmColors{f->fore, f->back};
}

void SetObjMask(ObjHeap heap, int32 object, uint32 mask, int32 on) {
    FPObject *o = ObjAt(heap, object);
    o->flags = on ? (o->flags | mask) : (o->flags & ~mask);
}

void SetTextOverlap(ObjHeap heap, int32 label, int32 mask, int32 on) {
    if (!label) return;
    SetObjMask(heap, label, uint32(mask), on);
    TH t = LabelText(heap, label);
    if (!t) return;
    const int32 mode = TGetMode(t);
    const int32 want = on ? (mode | kTextInvalOnDeactivate) : (mode & ~kTextInvalOnDeactivate);
    if (want != mode) TSetMode(t, want, 0);
}

int32 OverlapRectTest(const Rect *r, const Rect *clip, DRgn region, bool add) {
    if (!region) return 0;
    Rect s = *r;
    if (clip && !DSectRect(r, clip, &s)) return 0;
    if (!clip && DEmptyRect(&s)) return 0;
    const int32 in = DRectInRgn(&s, region);
    if (add) DUnionRectRgn(region, &s);
    return in;
}

int32 GrouperOverlapParts(ObjHeap heap, int32 object, DRgn region, const Rect *clip, int32 mask, int32 skip) {
    if (ObjHidden(heap, object)) return 0;
    const int32 own = Test(heap, object, region, clip, false);
    int32 result = 0;
    for (int32 i = 0; i < ListCount(heap, ObjPartsList(heap, object)); i++) {
        const int32 part = ListEntry(heap, ObjPartsList(heap, object), i);
        if (skip && ObjAt(heap, part)->partID == skip) continue;
        if (oOverlap(heap, part, region, clip, mask)) result = 1;
    }
    SetObjMask(heap, object, uint32(mask), own && result);
    return result;
}

// ---- The idle region ----

namespace {

// The root's idle region: an AZ handle in its idle-region word that holds
// the region, since a 4-byte word cannot hold the region itself.
DRgn *IdleRgnSlot(ObjHeap heap, int32 root) {
    UHandle h = ObjAt<FrontPanelObj>(heap, root)->idleHelpRgn.get();
    return h ? reinterpret_cast<DRgn *>(*h) : nullptr;
}

// The root's idle region, emptied, or a new empty one stored in the root;
// null when none can be made.
DRgn EmptiedIdleRgn(ObjHeap heap, int32 root) {
    if (DRgn *slot = IdleRgnSlot(heap, root)) {
        DSetEmptyRgn(*slot);
        return *slot;
    }
    DRgn rgn = DRectRgn(nullptr);
    if (!rgn) return nullptr;
    UHandle h = AZNewHandle(int32(sizeof(DRgn)));
    if (!h) {
        DDestroyRgn(rgn);
        return nullptr;
    }
    *reinterpret_cast<DRgn *>(*h) = rgn;
    ObjAt<FrontPanelObj>(heap, root)->idleHelpRgn = h;
    return rgn;
}

}  // namespace

extern "C" DRgn GetSupCIdleRgn(ObjHeap heap, int32 root) {
    if (!IdleRgnSlot(heap, root) || (ObjAt(heap, root)->flags & kFPObjRedoOverlap)) oOverlap(heap, root, nullptr, nullptr, 0);
    DRgn *slot = IdleRgnSlot(heap, root);
    return slot ? *slot : nullptr;
}

extern "C" void DisposeSupCIdleRgn(ObjHeap heap, int32 root) {
    beHandleSlot &word = ObjAt<FrontPanelObj>(heap, root)->idleHelpRgn;
    UHandle h = word.get();
    word = nullptr;
    if (!h) return;
    if (DRgn rgn = *reinterpret_cast<DRgn *>(*h)) DDestroyRgn(rgn);
    AZDisposeHandle(h);
}

// ---- The methods ----

int32 SupCOOverlapMethod(ObjHeap heap, int32 root, void *, const Rect *, int32) {
    ObjAt(heap, root)->flags = ObjAt(heap, root)->flags & ~(kFPObjRedoOverlap | kFPRootTransparentNew);
    ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
    const Rect vis = FromStoredRect(ext->visRect);
    DRgn idle = EmptiedIdleRgn(heap, root);
    OverlapMembers(heap, root, idle, &vis, kFPObjOverlapped);
    WindHandle window = PanelWindowOf(heap);
    if (window && idle) {
        for (int32 area = 0; area < kVIAreaCount; area++) {
            Rect r;
            if (gOverlapHooks.viAreaBounds(window, area, &r)) DUnionRectRgn(idle, &r);
        }
        gOverlapHooks.setIdleRgn(window, idle);
    }
    return 0;
}

int32 CosmOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    if (ObjHidden(heap, object)) return 0;
    Rect r;
    oGetRect(heap, object, &r, 0);
    return CosmOverlapColors(heap, object, &r, static_cast<DRgn>(region), clip, mask);
}

int32 MultiCosmOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    if (ObjHidden(heap, object)) return 0;
    Rect r;
    oGetRect(heap, object, &r, 0);
    return CosmOverlapSolid(heap, object, &r, static_cast<DRgn>(region), clip, mask, true);
}

// Kind 0 of a big multi-frame cosmetic is the union of its frames.
int32 BigMultiCosmOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    return MultiCosmOOverlapMethod(heap, object, region, clip, mask);
}

int32 LabelOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    if (ObjHidden(heap, object)) return 0;
    int32 v = Test(heap, object, static_cast<DRgn>(region), clip, true);
    if (!v) v = GetCosmColors(heap, object).back == kDColorNone || TextBackNone(heap, object);
    if (bool(ObjAt(heap, object)->flags & uint32(mask)) != bool(v)) SetTextOverlap(heap, object, mask, v);
    return v;
}

int32 ScaleOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    if (ObjHidden(heap, object)) return 0;
    const int32 markers = FindPart(heap, object, kPartScaleMarkers, 0);
    int32 v = Test(heap, object, static_cast<DRgn>(region), clip, true);
    if (!v) v = TextBackNone(heap, markers);
    if (bool(ObjAt(heap, object)->flags & uint32(mask)) != bool(v)) SetTextOverlap(heap, markers, mask, v);
    SetObjMask(heap, object, uint32(mask), v);
    return v;
}

int32 FPDCOOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    if (const int32 ddo = ObjAt<FPDCORec>(heap, object)->ddo) oOverlap(heap, ddo, region, clip, mask);
    return 0;
}

int32 GrouperOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    return GrouperOverlapParts(heap, object, static_cast<DRgn>(region), clip, mask, 0);
}

int32 StdClustOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    if (ObjHidden(heap, object)) return 0;
    DRgn rgn = static_cast<DRgn>(region);
    int32 result = 0;
    if (ListCount(heap, ObjPartsList(heap, object)) == 0) {
        result = Test(heap, object, rgn, clip, true);
    } else {
        for (int32 i = 0; i < ListCount(heap, ObjPartsList(heap, object)); i++) {
            const int32 part = ListEntry(heap, ObjPartsList(heap, object), i);
            if (ObjAt(heap, part)->partID == kPartContent && ListCount(heap, ObjAt<ClusterRec>(heap, object)->objects)) {
                Rect content, memberClip = {0, 0, 0, 0};
                oGetRect(heap, FindPart(heap, object, kPartContent, 0), &content, 0);
                if (!clip || DSectRect(&content, clip, &memberClip)) {
                    if (!clip) memberClip = content;
                    OverlapMembers(heap, object, rgn, &memberClip, mask);
                }
            }
            if (oOverlap(heap, part, region, clip, mask)) result = 1;
        }
    }
    SetObjMask(heap, object, uint32(mask), result);
    return result;
}

int32 IndArrOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    if (ObjHidden(heap, object)) return 0;
    // The element display is the array's own (see OverlapMembers).
    const int32 element = ObjAt<ArrayRec>(heap, object)->element;
    if (element && ObjAt(heap, element)->owner == object) {
        if (DRgn own = DRectRgn(nullptr)) {
            oOverlap(heap, element, own, &kWholePlane, mask);
            DDestroyRgn(own);
        }
    }
    return GrouperOverlapParts(heap, object, static_cast<DRgn>(region), clip, mask, 0);
}

int32 StdTableOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    if (ObjHidden(heap, object)) return 0;
    int32 result;
    {
        AreaStandIn cells(heap, object, true, false);
        result = GrouperOverlapParts(heap, object, static_cast<DRgn>(region), clip, mask, 0);
    }
    SetTextOverlap(heap, gOverlapHooks.tableCellLabel(heap, object), mask,
                   (ObjAt(heap, object)->flags & uint32(mask)) != 0);
    return result;
}

int32 StdGraphOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    if (ObjHidden(heap, object)) return 0;
    int32 result;
    {
        AreaStandIn plot(heap, object, true, true);
        result = GrouperOverlapParts(heap, object, static_cast<DRgn>(region), clip, mask, 0);
    }
    const int32 legend = FindPart(heap, object, kPartLegend, 0);
    const int32 label = legend ? gOverlapHooks.legendLabel(heap, object) : 0;
    if (label) SetTextOverlap(heap, label, mask, (ObjAt(heap, legend)->flags & uint32(mask)) != 0);
    return result;
}

int32 StdBoolOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    DRgn rgn = static_cast<DRgn>(region);
    const int32 text = FindPart(heap, object, kPartBoolText, 0);
    const int32 image = FindPart(heap, object, kPartBoolImage, 0);
    if (!text || !image || ObjHidden(heap, object)) return GrouperOverlapParts(heap, object, rgn, clip, mask, 0);
    Rect textRect, imageRect;
    oGetRect(heap, text, &textRect, 0);
    oGetRect(heap, image, &imageRect, 0);
    if (!DRectInRect(&textRect, &imageRect)) return GrouperOverlapParts(heap, object, rgn, clip, mask, 0);
    const int32 result = GrouperOverlapParts(heap, object, rgn, clip, mask, kPartBoolText);
    const bool textOver = (ObjAt(heap, image)->flags & uint32(mask)) ||
                          (IsCosmetic(heap, text) && GetCosmColors(heap, text).back == kDColorNone &&
                           BoolImageTransparent(heap, image));
    SetObjMask(heap, text, uint32(mask), textOver);
    return result;
}

int32 StdRingOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    DRgn rgn = static_cast<DRgn>(region);
    const int32 pict = FindPart(heap, object, kPartRingPicts, 0);
    const int32 display = FindPart(heap, object, kPartContent, 0);
    if (!pict || !display || ObjHidden(heap, object)) return GrouperOverlapParts(heap, object, rgn, clip, mask, 0);
    Rect d, p;
    oGetRect(heap, display, &d, 0);
    DInsetRect(&d, 1, 1);
    oGetRect(heap, pict, &p, 0);
    if (!ObjHidden(heap, pict)) CosmOverlapSolid(heap, pict, DRectInRect(&p, &d) ? &p : &d, rgn, clip, mask, false);
    return GrouperOverlapParts(heap, object, rgn, clip, mask, kPartRingPicts);
}

int32 StdSlideOOverlapMethod(ObjHeap heap, int32 object, void *region, const Rect *clip, int32 mask) {
    if (ObjHidden(heap, object)) return 0;
    DRgn rgn = static_cast<DRgn>(region);
    int32 housing = 0;
    const bool clipped = gOverlapHooks.clipToHousing(heap, object, &housing) != 0;
    const bool housingWasMasked = housing && (ObjAt(heap, housing)->flags & uint32(mask));
    const int32 own = Test(heap, object, rgn, clip, false);
    int32 result = 0;

    // Front to back up to the housing: what lies in front of it, but the
    // parts that move with the value.
    for (int32 i = 0; i < ListCount(heap, ObjPartsList(heap, object)); i++) {
        const int32 part = ListEntry(heap, ObjPartsList(heap, object), i);
        if (part == housing) {
            if (oOverlap(heap, part, region, clip, mask) || !(ObjAt(heap, part)->flags & kFPObjSolid)) {
                SetObjMask(heap, part, uint32(mask), 1);
                result = 1;
            }
            break;
        }
        if (IsDynamicSlidePart(ObjAt(heap, part)->partID)) continue;
        if (oOverlap(heap, part, region, clip, mask)) result = 1;
    }

    // Every part again: the moving parts over the whole range they sweep,
    // each then overlapped exactly when the housing is; what lies behind
    // the first of them counts.
    int32 lo, hi;
    SlideScaleRange(heap, object, &lo, &hi);
    bool behindDynamic = false;
    for (int32 i = 0; i < ListCount(heap, ObjPartsList(heap, object)); i++) {
        const int32 part = ListEntry(heap, ObjPartsList(heap, object), i);
        if (part == housing) continue;
        const int32 id = ObjAt(heap, part)->partID;
        if (!IsDynamicSlidePart(id)) {
            if (behindDynamic && oOverlap(heap, part, region, clip, mask)) result = 1;
            continue;
        }
        behindDynamic = true;
        if (!ObjHidden(heap, part)) {
            if (id == kPartFill && !clipped) {
                const Rect sweep = SlideFillSweepRect(heap, object, part, lo, hi);
                CosmOverlapSolid(heap, part, &sweep, rgn, clip, mask, true);
            } else if (id == kPartThumb) {
                const Rect sweep = SlideThumbSweepRect(heap, object, part, lo, hi);
                CosmOverlapColors(heap, part, &sweep, rgn, clip, mask);
            } else if (id == kPartScale || id == kPartSlideExtra) {
                oOverlap(heap, part, region, clip, mask);
            }
        }
        SetObjMask(heap, part, uint32(mask), housing && (ObjAt(heap, housing)->flags & uint32(mask)));
    }

    SetObjMask(heap, object, uint32(mask), result && own);
    if (housingWasMasked && !(ObjAt(heap, housing)->flags & uint32(mask)))
        ObjAt(heap, object)->flags = ObjAt(heap, object)->flags | kSlideBackgroundStale;
    return result;
}
