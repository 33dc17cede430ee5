// The rectangles panel objects report (the GetRect methods, slot 23, of
// every class), the area a slide's moving parts sweep, and the in-place
// redraw test of cosmetic parts that sets their solid bit.
#include "objects/bounds.h"

#include <algorithm>

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "graphics/color.h"
#include "graphics/imagehit.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "types/typeheap.h"
#include "windows/windupdate.h"

namespace {

constexpr const char *kDBSource = "bounds";

// ---- Words of the classes ----

// Cosmetics and multi-frame cosmetics: their words in objects/fpobject.h.

// The owning VI's execution flag under which the show-hidden object's
// owner reports (and draws) its hidden members.
constexpr uint32 kVIExecShowHidden = 0x400000;

const uint8 *Bytes(ObjHeap heap, int32 object) { return reinterpret_cast<const uint8 *>(*heap) + object; }
int32 WordAt(ObjHeap heap, int32 object, int32 at) { return *reinterpret_cast<const be32 *>(Bytes(heap, object) + at); }
uint32 UWordAt(ObjHeap heap, int32 object, int32 at) {
    return *reinterpret_cast<const ube32 *>(Bytes(heap, object) + at);
}

Rect StoredBounds(ObjHeap heap, int32 object) { return FromStoredRect(ObjAt(heap, object)->bounds); }
int32 PartIDOf(ObjHeap heap, int32 object) { return ObjAt(heap, object)->partID; }

// The object's rectangle of the kind, through its class; a class without a
// GetRect method (which a stored panel may still name) reports the empty
// rectangle rather than reaching the error filler.
Rect RectOf(ObjHeap heap, int32 object, int32 kind) {
    Rect r{0, 0, 0, 0};
    if (DPSlotHolds(ObjDpID(heap, object), kSlotGetRect) == kDPRoleError) return r;
    (void)oGetRect(heap, object, &r, kind);
    return r;
}

// Calls fn(entry) for each entry of the List object (0: none), read afresh
// at each step.
template <typename F>
void ForEachEntry(ObjHeap heap, int32 list, F fn) {
    if (!list) return;
    for (int32 i = 0; i < ListCount(heap, list); i++) fn(ListEntry(heap, list, i));
}

void Unite(const Rect &a, Rect *into) { DUnionRect(&a, into); }

// ---- Show-hidden condition ----

// Whether the owning VI asks for hidden objects to be shown and the heap
// root's show-hidden object has container as its owner.
bool ShowsHidden(ObjHeap heap, int32 container) {
    const ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
    if (!ext) return false;
    UHandle vi = ext->vi.get();
    const int32 shown = ext->showHiddenObj;
    if (!vi || !shown || !(VIGetExecFlags(vi) & kVIExecShowHidden)) return false;
    return ObjAt(heap, shown)->owner == container;
}

// ---- Data display objects ----

// The selection rectangle: the main part and the visible selected parts
// attached to it, grown by 1.
Rect DDOSelectionRect(ObjHeap heap, int32 object, int32 skipPartID) {
    const int32 main = FindPart(heap, object, kPartNone, 0);
    if (!main) {
        // A stored panel may hold a control without parts: its own bounds
        // stand in for its main part.
        Rect r = StoredBounds(heap, object);
        DInsetRect(&r, -1, -1);
        return r;
    }
    const int32 mainID = PartIDOf(heap, main);
    Rect u{0, 0, 0, 0};
    ForEachEntry(heap, ObjAt(heap, object)->parts, [&](int32 part) {
        const FPObject *p = ObjAt(heap, part);
        if (p->flags & kFPObjHidden) return;
        if (skipPartID && p->partID == skipPartID) return;
        const bool attached = (p->flags & kFPObjSelected) && p->masterPart == mainID;
        if (part == main || attached) Unite(RectOf(heap, part, kObjRectBounds), &u);
    });
    DInsetRect(&u, -1, -1);
    return u;
}

Rect DDORect(ObjHeap heap, int32 object, int32 kind, int32 skipPartID = 0) {
    if (kind == kObjRectMainPart) {
        const int32 main = FindPart(heap, object, kPartNone, 0);
        return main ? RectOf(heap, main, kObjRectBounds) : StoredBounds(heap, object);
    }
    if (kind == kObjRectSelection) return DDOSelectionRect(heap, object, skipPartID);
    return StoredBounds(heap, object);
}

// ---- Cosmetics ----

ImageID CosmImage(ObjHeap heap, int32 object) { return ImageID(UWordAt(heap, object, kCosmImageAt) & 0xFFFF); }

// The colour key of an image test: only whether each colour is none counts.
DColorBlock ColourKey(DColor fore, DColor back) {
    return DColorBlock{fore == kDColorNone ? kDColorNone : 0, back == kDColorNone ? kDColorNone : 0, gBlackHint,
                       gBlackHint};
}

// The frames a multi-frame cosmetic holds in its block (a count that would
// run past it is cut to what is there).
int32 FrameCount(ObjHeap heap, int32 object, int32 frameSize) {
    return ObjRecordCount(heap, object, kMultiCosmCountAt, kMultiCosmFramesAt, frameSize);
}

int32 BigFrameAt(int32 i) { return kMultiCosmFramesAt + i * kBigFrameSize; }

Rect BigFrameRect(ObjHeap heap, int32 object, int32 i) {
    return FromStoredRect(*reinterpret_cast<const StoredRect *>(Bytes(heap, object) + BigFrameAt(i)));
}

// The colour key of one frame of a big multi-frame cosmetic.
DColorBlock BigMultiCosmFrameColors(ObjHeap heap, int32 object, int32 i) {
    return ColourKey(UWordAt(heap, object, BigFrameAt(i) + kBigFrameForeAt),
                     UWordAt(heap, object, BigFrameAt(i) + kBigFrameBackAt));
}

// ---- The port of image questions ----

// Makes the panel's window (the closed window when it has none) the
// current port for the image questions; false when there is neither.
bool SetUpPort(ObjHeap heap, WPortSave *save) {
    WindHandle w = ListedPanelWindow(heap);
    if (!w) w = gBoundsServices.closedWindow();
    if (!w) return false;
    WSetup(w, save);
    return true;
}

// One frame's answer: the solidity and, when not solid, the mask.
struct FrameAnswer {
    int32 solid = 0;
    UHandle mask = nullptr;
    ~FrameAnswer() {
        if (mask) AZDisposeHandle(mask);
    }
};

void AskFrame(ImageID image, const Rect &r, const DColorBlock &key, FrameAnswer *a) {
    if (!image || !IIsImage(image)) return;
    (void)IIsSolid(image, &r, &key, &a->mask, &a->solid);
}

bool SameFrames(const FrameAnswer &a, const FrameAnswer &b) {
    if (a.solid != b.solid) return false;
    if (!a.mask || !b.mask) return true;
    const int32 size = AZGetHandleSize(a.mask);
    if (AZGetHandleSize(b.mask) != size) return false;
    return BlockCmp(*a.mask, *b.mask, size) == 0;
}

// The multi-frame test: 1 when every frame can replace frame 0 in place.
// frame(i, &image, &rect, &key) describes frame i.
template <typename F>
int32 FramesInterchangeable(ObjHeap heap, int32 count, F frame) {
    WPortSave save{};
    if (!SetUpPort(heap, &save)) return 1;
    int32 result = 1;
    FrameAnswer first;
    ImageID image = 0;
    Rect r{};
    DColorBlock key{};
    frame(0, &image, &r, &key);
    AskFrame(image, r, key, &first);
    for (int32 i = 1; i < count && result; i++) {
        FrameAnswer other;
        frame(i, &image, &r, &key);
        AskFrame(image, r, key, &other);
        if (!SameFrames(first, other)) result = 0;
    }
    WRestore(&save);
    return result;
}

int32 SingleImageSolid(ObjHeap heap, int32 part) {
    const ImageID image = CosmImage(heap, part);
    const Rect r = StoredBounds(heap, part);
    const DColorBlock key = ColourKey(UWordAt(heap, part, kCosmForeAt), UWordAt(heap, part, kCosmBackAt));
    WPortSave save{};
    if (!SetUpPort(heap, &save)) return 0;
    int32 solid = 0;
    if (image && IIsImage(image) && IIsSolid(image, &r, &key, nullptr, &solid) != mgNoErr) solid = 0;
    WRestore(&save);
    return solid ? 1 : 0;
}

int32 MultiCosmImmDraw(ObjHeap heap, int32 part) {
    const int32 n = FrameCount(heap, part, kMultiFrameSize);
    if (n <= 1) return 1;
    const Rect bounds = StoredBounds(heap, part);
    const DColorBlock key = ColourKey(UWordAt(heap, part, kCosmForeAt), UWordAt(heap, part, kCosmBackAt));
    return FramesInterchangeable(heap, n, [&](int32 i, ImageID *image, Rect *r, DColorBlock *k) {
        *image = ImageID(UWordAt(heap, part, kMultiCosmFramesAt + i * kMultiFrameSize) & 0xFFFF);
        *r = bounds;
        *k = key;
    });
}

int32 BigMultiCosmImmDraw(ObjHeap heap, int32 part) {
    const int32 n = FrameCount(heap, part, kBigFrameSize);
    if (n <= 1) return 1;
    const Rect first = BigFrameRect(heap, part, 0);
    for (int32 i = 1; i < n; i++) {
        const Rect f = BigFrameRect(heap, part, i);
        if (!DEqualRect(&f, &first)) return 0;
    }
    return FramesInterchangeable(heap, n, [&](int32 i, ImageID *image, Rect *r, DColorBlock *k) {
        *image = ImageID(UWordAt(heap, part, BigFrameAt(i) + kBigFrameImageAt) & 0xFFFF);
        *r = first;
        *k = BigMultiCosmFrameColors(heap, part, i);
    });
}

bool IsCosmetic(ObjHeap heap, int32 object) { return InheritsFrom(heap, object, kClassCosmetic) != 0; }

// ---- Slides ----

bool IsKnob(ObjHeap heap, int32 object) { return ObjDpID(heap, object) == kClassKnob; }
bool IsHorizontal(ObjHeap heap, int32 slide) { return (ObjAt(heap, slide)->flags & kSlideHorizontal) != 0; }

}  // namespace

// ---- The services of the layers above ----

WindHandle ListedPanelWindow(ObjHeap heap) {
    UHandle w = PanelWindow(reinterpret_cast<UHandle>(heap));
    if (!w) return nullptr;
    for (WindHandle at = WFirstSubWindow(0); at; at = WNextSubWindow(at))
        if (reinterpret_cast<UHandle>(at) == w) return at;
    return nullptr;
}

void RedrawPanel(ObjHeap heap) {
    if (WindHandle w = ListedPanelWindow(heap)) WUpdate(w);
}

namespace bounds_defaults {

WindHandle closedWindow(void) { return nullptr; }

int32 getLScaleLimits(ObjHeap heap, int32 control, float64 *minimum, float64 *maximum, int32 *pixStart,
                      int32 *pixEnd) {
    if (minimum) *minimum = 0;
    if (maximum) *maximum = 1;
    const int32 scale = FindPart(heap, control, kPartScale, 0);
    const Rect r = scale ? RectOf(heap, scale, kObjRectBounds) : StoredBounds(heap, control);
    const bool horizontal = IsHorizontal(heap, control);
    if (pixStart) *pixStart = horizontal ? r.left : r.bottom;
    if (pixEnd) *pixEnd = horizontal ? r.right : r.top;
    return 1;
}

}  // namespace bounds_defaults

QB_HOOK_DEFINE(BoundsServices, Bounds, QB_BOUNDS_SERVICES, bounds_defaults)

// ---- GetRect methods ----

int32 GrouperOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32) {
    *r = StoredBounds(heap, object);
    return 0;
}

int32 DDOOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind) {
    *r = DDORect(heap, object, kind);
    return 0;
}

int32 StdBoolOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind) {
    *r = DDORect(heap, object, kind);
    if (kind != kObjRectSelection) return 0;
    const int32 text = FindPart(heap, object, kPartBoolText, 0);
    if (text && !ObjHidden(heap, text)) {
        Rect t = RectOf(heap, text, kObjRectBounds);
        DInsetRect(&t, -1, -1);
        Unite(t, r);
    }
    return 0;
}

int32 StdKnobOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind) {
    *r = DDORect(heap, object, kind, kind == kObjRectSelection ? kPartThumb : 0);
    return 0;
}

int32 StdRampOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind) {
    *r = DDORect(heap, object, kind);
    if (kind != kObjRectSelection) return 0;
    ForEachEntry(heap, ObjAt(heap, object)->parts, [&](int32 part) {
        const FPObject *p = ObjAt(heap, part);
        if ((p->flags & kFPObjHidden) || !(p->flags & kFPObjSelected)) return;
        const int32 id = p->partID;
        if (id == kPartScale || id == kPartRampLow || id == kPartRampHigh) Unite(RectOf(heap, part, kObjRectBounds), r);
    });
    return 0;
}

int32 StdClustOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind) {
    *r = DDORect(heap, object, kind);
    if (!ShowsHidden(heap, object)) return 0;
    ForEachEntry(heap, ObjAt<ClusterRec>(heap, object)->objects, [&](int32 member) {
        if (member != object) Unite(RectOf(heap, member, kObjRectBounds), r);
    });
    return 0;
}

int32 SupCOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32) {
    const bool all = ShowsHidden(heap, object);
    Rect u{0, 0, 0, 0};
    ForEachEntry(heap, ObjAt<FrontPanelObj>(heap, object)->objects, [&](int32 member) {
        if (!all) {
            int32 shown = member;
            if (ObjDpID(heap, member) == kClassFPDCO) shown = ObjAt<FPDCORec>(heap, member)->ddo;
            if (!shown || ObjHidden(heap, shown)) return;
        }
        Unite(RectOf(heap, member, kObjRectBounds), &u);
    });
    *r = u;
    return 0;
}

int32 FPDCOOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind) {
    const int32 ddo = ObjAt<FPDCORec>(heap, object)->ddo;
    *r = ddo ? RectOf(heap, ddo, kind) : Rect{0, 0, 0, 0};
    return 0;
}

int32 CosmOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32) {
    const Rect stored = StoredBounds(heap, object);
    const ImageID image = CosmImage(heap, object);
    Rect icon{};
    if (image && IIsImage(image) && IGetIconRect(image, &stored, &icon) == mgNoErr)
        *r = icon;
    else
        *r = stored;
    return 0;
}

// Kind 1 (the layout rectangle) is the stored bounds; every other kind the
// union of the frames' rectangles, the inverted rectangle when there is no
// frame. Frames that would lie past the object are not read.
int32 BigMultiCosmOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind) {
    if (kind == kObjRectLayout) {
        *r = StoredBounds(heap, object);
        return 0;
    }
    Rect u{32767, 32767, -32767, -32767};
    const int32 n = FrameCount(heap, object, kBigFrameSize);
    for (int32 i = 0; i < n; i++) {
        const Rect f = BigFrameRect(heap, object, i);
        u.top = std::min(u.top, f.top);
        u.left = std::min(u.left, f.left);
        u.bottom = std::max(u.bottom, f.bottom);
        u.right = std::max(u.right, f.right);
    }
    *r = u;
    return 0;
}

int32 ScaleOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind) {
    *r = StoredBounds(heap, object);
    if (kind == kObjRectSelection) DInsetRect(r, -1, -1);
    return 0;
}

int32 AnnexOGetRectMethod(ObjHeap, int32, Rect *r, int32) {
    *r = Rect{0, 0, 0, 0};
    return 0;
}

// ---- Slides ----

// ---- The swept area of slides ----

extern "C" void SlideScaleRange(ObjHeap heap, int32 slide, int32 *lo, int32 *hi) {
    int32 start = 0, end = 0;
    (void)gBoundsServices.getLScaleLimits(heap, slide, nullptr, nullptr, &start, &end);
    *lo = std::min(start, end);
    *hi = std::max(start, end);
}

// A thumb's rectangle stretched along the slide's axis over lo..hi, by half
// its own extent beyond each end.
extern "C" Rect SlideThumbSweepRect(ObjHeap heap, int32 slide, int32 thumb, int32 lo, int32 hi) {
    Rect r = RectOf(heap, thumb, kObjRectBounds);
    if (IsKnob(heap, slide)) return r;
    if (IsHorizontal(heap, slide)) {
        const int32 e = (r.right - r.left + 1) >> 1;
        r.left = int16(lo - e);
        r.right = int16(hi + e);
    } else {
        const int32 e = (r.bottom - r.top + 1) >> 1;
        r.top = int16(lo - e);
        r.bottom = int16(hi + e);
    }
    return r;
}

// A fill's rectangle stretched along the slide's axis over lo..hi.
extern "C" Rect SlideFillSweepRect(ObjHeap heap, int32 slide, int32 fill, int32 lo, int32 hi) {
    Rect r = RectOf(heap, fill, kObjRectBounds);
    if (IsKnob(heap, slide)) return r;
    if (IsHorizontal(heap, slide)) {
        r.left = int16(lo);
        r.right = int16(hi);
    } else {
        r.top = int16(lo);
        r.bottom = int16(hi);
    }
    return r;
}

extern "C" void SlideDynamicRect(ObjHeap heap, int32 slide, Rect *r) {
    *r = Rect{0, 0, 0, 0};
    if (IsKnob(heap, slide)) return;
    int32 lo, hi;
    SlideScaleRange(heap, slide, &lo, &hi);
    ForEachEntry(heap, ObjAt(heap, slide)->parts, [&](int32 part) {
        if (ObjHidden(heap, part)) return;
        const int32 id = PartIDOf(heap, part);
        if (id == kPartThumb)
            Unite(SlideThumbSweepRect(heap, slide, part, lo, hi), r);
        else if (id == kPartFill)
            Unite(SlideFillSweepRect(heap, slide, part, lo, hi), r);
    });
}

// ---- In-place redraw ----

extern "C" int32 CalcImmDraw(ObjHeap heap, int32 part) {
    if (!IsCosmetic(heap, part)) {
        DBAssert(kDBSource, __LINE__, "CalcImmDraw: not a cosmetic");
        return 0;
    }
    int32 result;
    switch (ObjDpID(heap, part)) {
        case kClassMultiCosmetic: result = MultiCosmImmDraw(heap, part); break;
        case kClassBigMultiCosmetic: result = BigMultiCosmImmDraw(heap, part); break;
        default: result = SingleImageSolid(heap, part); break;
    }
    FPObject *p = ObjAt(heap, part);
    const bool solid = (p->flags & kFPObjSolid) != 0;
    if (solid != (result != 0)) {
        p->flags = p->flags ^ kFPObjSolid;
        if (uint32((*heap)->kind) == kPanelHeapKind) {
            if (FrontPanelObj *root = FPRootObj(reinterpret_cast<UHandle>(heap)))
                root->flags = root->flags | kFPObjRedoOverlap;
        }
    }
    return result;
}

extern "C" int32 CalcImmDrawMaybe(ObjHeap heap, int32 owner, int32 part) {
    const DpID id = ObjDpID(heap, part);
    if (id == kClassMultiCosmetic || id == kClassBigMultiCosmetic) return CalcImmDraw(heap, part);
    const int32 partID = PartIDOf(heap, part);
    const bool slide = owner && InheritsFrom(heap, owner, kClassSlide);
    if (!slide) {
        const bool plotArea = owner && ObjDpID(heap, owner) == kClassPicture && partID == kPartContent;
        if (!plotArea) return 1;
        return IsCosmetic(heap, part) ? CalcImmDraw(heap, part) : 0;
    }
    if (partID != kPartFill && partID != kPartHousing) return 1;
    if (!IsCosmetic(heap, part)) return 0;
    if (partID == kPartFill) {
        const StoredRect saved = ObjAt(heap, part)->bounds;
        StoredRect tested = saved;
        if (tested.bottom - tested.top < 5) tested.bottom = int16(tested.bottom + 5);
        if (tested.right - tested.left < 5) tested.right = int16(tested.right + 5);
        ObjAt(heap, part)->bounds = tested;
        const int32 result = CalcImmDraw(heap, part);
        ObjAt(heap, part)->bounds = saved;
        return result;
    }
    const int32 result = CalcImmDraw(heap, part);
    if (result || !IsKnob(heap, owner)) return result;
    const DColor fore = UWordAt(heap, part, kCosmForeAt), back = UWordAt(heap, part, kCosmBackAt);
    if (fore == kDColorNone || back == kDColorNone) return result;
    const Rect housing = StoredBounds(heap, part);
    const int32 needle = GetObjSize(heap, owner) >= kKnobNeedleAt + 4 ? WordAt(heap, owner, kKnobNeedleAt) : 0;
    if (needle >= (RectWidth(&housing) >> 1)) return result;
    const ImageID image = CosmImage(heap, part);
    if (!image || !IIsImage(image) || IGetShape(image, nullptr, nullptr) != kPiccShapeOval) return result;
    ObjAt(heap, part)->flags = ObjAt(heap, part)->flags | kFPObjSolid;
    return 1;
}

extern "C" int32 OwnerShowsHidden(ObjHeap heap, int32 owner) { return ShowsHidden(heap, owner) ? 1 : 0; }
