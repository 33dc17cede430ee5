// Regions over X Regions, the shared empty region, the port's clip region and
// its installation on graphics contexts, and framing and painting regions
// with the current pen.
#include "graphics/region.h"

#include <cstdint>
#include <initializer_list>

#include "platform/qbdebug.h"

#include "graphics/pens.h"
#include "graphics/drawrecord.h"
#include "graphics/image.h"
#include "graphics/xdoor.h"

namespace {

static const char kDBSource[] = "drawmgr";

// The region every emptying intersects with.
DRgn gEmptyRgn;

bool Present(DRgn rgn, int32 line) {
    if (rgn) return true;
    DBAssert(kDBSource, line, "null region");
    return false;
}

// Calls use(clip) with the port's clip in X coordinates: for a window port
// the window's draw region during an update, else its clip region (null when
// it has neither: nothing clips); for any other port the port's clip region,
// moved by minus the origin for the call. False after an internal error when
// there is no port window, image or clip region.
template <typename Use>
bool WithPortClip(int32 line, Use use) {
    WindHandle window = nullptr;
    IGetGPort(nullptr, &window);
    if (!window || !gPort.image) {
        DBAssert(kDBSource, line, "no port window or image");
        return false;
    }
    if (IGetType(gPort.image) == kImageWindow) {
        DRgn draw = nullptr, clip = nullptr;
        gDWindowHooks.clipRgns(window, &draw, &clip);
        use(draw ? draw : clip);
        return true;
    }
    if (!Present(gPort.clipRgn, line)) return false;
    gXDoor.XOffsetRegion(gPort.clipRgn, -gPort.originH, -gPort.originV);
    use(gPort.clipRgn);
    gXDoor.XOffsetRegion(gPort.clipRgn, gPort.originH, gPort.originV);
    return true;
}

// Unites the rectangle into rgn; an empty (or reversed) one adds nothing,
// where X would take a reversed one's size as near 65535.
void UniteRect(DRgn rgn, const Rect *r) {
    if (!r || DEmptyRect(r)) return;
    XRectangle xr = {r->left, r->top, uint16(r->right - r->left), uint16(r->bottom - r->top)};
    gXDoor.XUnionRectWithRegion(&xr, rgn, rgn);
}

// While the port records, a region operation goes to the picture with the
// region itself as its variable part.
void RecordRgnOp(int32 opcode, DRgn rgn) {
    const DRecordedOp op = {opcode, nullptr, 0, &rgn, int32(sizeof rgn)};
    DRecordOp(&op);
}

// The start that the region drawing operations share: a missing region
// asserts (at the caller's line) and draws nothing; while the port records,
// the operation is recorded instead of drawn.
// Returns: true when the caller goes on to draw.
bool RgnOpStarts(DRgn rgn, int32 line, int32 opcode) {
    if (!Present(rgn, line)) return false;
    if (!gPort.recording) return true;
    RecordRgnOp(opcode, rgn);
    return false;
}

}  // namespace

// ---- Start-up ----

extern "C" void DInitRegions(void) {
    if (!gEmptyRgn) gEmptyRgn = gXDoor.XCreateRegion();
    if (!gPort.clipRgn) gPort.clipRgn = gXDoor.XCreateRegion();
    if (!gEmptyRgn || !gPort.clipRgn) DBAssert(kDBSource, __LINE__, "the shared regions cannot be made");
}

extern "C" void DFinishRegions(void) {
    for (DRgn *rgn : {&gEmptyRgn, &gPort.clipRgn}) {
        if (*rgn) gXDoor.XDestroyRegion(*rgn);
        *rgn = nullptr;
    }
}


// ---- Making and changing regions ----

extern "C" DRgn DRectRgn(const Rect *r) {
    DRgn rgn = gXDoor.XCreateRegion();
    if (rgn) UniteRect(rgn, r);
    return rgn;
}

extern "C" DRgn DOvalRgn(const Rect *r) { return DRectRgn(r); }
extern "C" DRgn DRoundRectRgn(const Rect *r) { return DRectRgn(r); }

extern "C" void DSetEmptyRgn(DRgn rgn) {
    if (!Present(rgn, __LINE__) || !Present(gEmptyRgn, __LINE__)) return;
    gXDoor.XIntersectRegion(rgn, gEmptyRgn, rgn);
}

extern "C" void DSetRectRgn(DRgn rgn, const Rect *r) {
    if (!Present(rgn, __LINE__)) return;
    DSetEmptyRgn(rgn);
    UniteRect(rgn, r);
}

extern "C" void DUnionRectRgn(DRgn rgn, const Rect *r) {
    if (Present(rgn, __LINE__)) UniteRect(rgn, r);
}

extern "C" void DDestroyRgn(DRgn rgn) {
    if (Present(rgn, __LINE__)) gXDoor.XDestroyRegion(rgn);
}

extern "C" void DCombineRgn(DRgn dst, DRgn a, DRgn b, int32 op) {
    if (!Present(dst, __LINE__) || !Present(a, __LINE__)) return;
    if (op == kDRgnCopy) {
        // Xlib copies a region into dst when both operands are the same.
        gXDoor.XUnionRegion(a, a, dst);
        return;
    }
    if (!Present(b, __LINE__)) return;
    switch (op) {
        case kDRgnSect:
            gXDoor.XIntersectRegion(a, b, dst);
            break;
        case kDRgnDiff:
            gXDoor.XSubtractRegion(a, b, dst);
            break;
        case kDRgnUnion:
            gXDoor.XUnionRegion(a, b, dst);
            break;
        default:
            gXDoor.XXorRegion(a, b, dst);
            break;
    }
}

extern "C" void DOffsetRgn(DRgn rgn, int32 dh, int32 dv) {
    if (Present(rgn, __LINE__)) gXDoor.XOffsetRegion(rgn, dh, dv);
}

extern "C" void DInsetRgn(DRgn rgn, int32 dh, int32 dv) {
    if (Present(rgn, __LINE__)) gXDoor.XShrinkRegion(rgn, dh, dv);
}

// ---- Questions ----

extern "C" int32 DPtInRgn(const Point *p, DRgn rgn) {
    if (!rgn || !p) return 0;
    return gXDoor.XPointInRegion(rgn, p->h, p->v) ? 1 : 0;
}

extern "C" int32 DRectInRgn(const Rect *r, DRgn rgn) {
    if (!rgn || !r || DEmptyRect(r)) return 0;
    int in = gXDoor.XRectInRegion(rgn, r->left, r->top, unsigned(r->right - r->left),
                                  unsigned(r->bottom - r->top));
    return in == RectangleIn || in == RectanglePart ? 1 : 0;
}

extern "C" int32 DEmptyRgn(DRgn rgn) {
    if (!Present(rgn, __LINE__)) return 0;
    return gXDoor.XEmptyRegion(rgn) ? 1 : 0;
}

extern "C" void DGetRegionBounds(DRgn rgn, Rect *out) {
    if (!Present(rgn, __LINE__)) return;
    XRectangle box = {};
    gXDoor.XClipBox(rgn, &box);
    *out = Rect{box.y, box.x, int16(box.y + box.height), int16(box.x + box.width)};
}

// ---- Drawing ----

extern "C" void DPaintRgn(DRgn rgn) {
    if (!RgnOpStarts(rgn, __LINE__, kDOpPaintRgn) || gTransparent) return;
    DXGC gc = DThePenGC();
    if (!gc || !gDisplay || !gPort.drawable) return;

    XRectangle box = {};
    gXDoor.XClipBox(rgn, &box);
    int32 half = DThePenWidth() / 2;
    int32 x = box.x - gPort.originH + half, y = box.y - gPort.originV + half;
    int32 width = int32(box.width) - 2 * half, height = int32(box.height) - 2 * half;
    // An empty region, or one the pen width insets away, draws nothing.
    if (width <= 0 || height <= 0) return;

    // The region in X coordinates, cut to the port's clip, clips the fill.
    DRgn clip = gXDoor.XCreateRegion();
    if (!clip) return;
    gXDoor.XUnionRegion(rgn, rgn, clip);
    gXDoor.XOffsetRegion(clip, -gPort.originH, -gPort.originV);
    bool cut = WithPortClip(__LINE__, [&](DRgn portClip) {
        if (portClip) gXDoor.XIntersectRegion(clip, portClip, clip);
    });
    if (cut) {
        gXDoor.XSetRegion(gDisplay, gc, clip);
        gXDoor.XFillRectangle(gDisplay, gPort.drawable, gc, x, y, unsigned(width), unsigned(height));
        SetClipRegion(gDisplay, gc);
    }
    gXDoor.XDestroyRegion(clip);
}

extern "C" void DFrameRgn(DRgn rgn) {
    if (!RgnOpStarts(rgn, __LINE__, kDOpFrameRgn) || gTransparent) return;
    // The border is the region less the region shrunk by one pixel.
    DRgn inner = DRectRgn(nullptr);
    if (!inner) return;
    DCombineRgn(inner, rgn, nullptr, kDRgnCopy);
    DInsetRgn(inner, 1, 1);
    DCombineRgn(inner, rgn, inner, kDRgnDiff);
    DPaintRgn(inner);
    DDestroyRgn(inner);
}

// ---- The port's clip on graphics contexts ----

extern "C" int32 DPortClipBounds(Rect *out) {
    WindHandle window = nullptr;
    IGetGPort(nullptr, &window);
    if (!window || !gPort.image || (IGetType(gPort.image) != kImageWindow && !gPort.clipRgn)) return 0;
    bool clipped = false;
    WithPortClip(__LINE__, [&](DRgn clip) {
        if (!clip) return;
        XRectangle box = {};
        gXDoor.XClipBox(clip, &box);
        const int64 h = int64(box.x) + gPort.originH, v = int64(box.y) + gPort.originV;
        // Bounds that local coordinates cannot hold are none.
        if (h < INT16_MIN || v < INT16_MIN || h + box.width > INT16_MAX || v + box.height > INT16_MAX) return;
        *out = Rect{int16(v), int16(h), int16(v + box.height), int16(h + box.width)};
        clipped = true;
    });
    return clipped ? 1 : 0;
}

extern "C" void SetClipRegion(Display *display, GC gc) {
    WithPortClip(__LINE__, [&](DRgn clip) {
        if (clip) gXDoor.XSetRegion(display, gc, clip);
        else gXDoor.XSetClipMask(display, gc, None);
    });
}
