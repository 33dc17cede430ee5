// Drawing images on X windows and pixmaps: the image slot of the host table
// and IPolyDraw, the X pixmaps cached for icons and 'BMAP' pixmaps with the
// purge that bounds them, the shared copy contexts and the X copy under a
// mask and the port's clip, and the copy of a window's pixels.
#include "graphics/imagedraw.h"

#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"

#include "graphics/drawrecord.h"
#include "graphics/imageint.h"
#include "graphics/pictplay.h"
#include "graphics/region.h"
#include "graphics/imageconv.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/xdoor.h"

namespace {

static const char kDBSource[] = "image";

// Where the last purge of icon pixmaps stopped.
int32 gScanPosition = 1;

// The colours a copy context was last given and the X pixels they mapped
// to; -1 (all bits) until it is first given some.
struct ContextColours {
    int32 depth = 0;  // the drawable depth the context was made for
    DColor fore = -1, back = -1;
    unsigned long forePixel = ~0UL, backPixel = ~0UL;
};
ContextColours gCopyColours, gOneBitColours;

bool IsIconKind(int32 kind) { return kind >= kImageICON && kind <= kImageICNMask; }

// The X pixel of a colour in a drawable of the depth: a 1-bit port takes
// the low bit.
unsigned long PixelAtDepth(DColor c, int32 depth) {
    const unsigned long pixel = DColorToXColor(c);
    return depth > 0 && depth < 32 ? pixel & ((1UL << depth) - 1) : pixel;
}

// The shared context of the kind (the copy context, or the 1-bit context),
// made on drawable (of depth) when there is none or it was made for
// another depth: foreground black, background white, no graphics exposures.
GC SharedContext(ImageGC kind, unsigned long drawable, int32 depth) {
    GC &gc = reinterpret_cast<GC &>(gImageGCs[kind]);
    ContextColours &colours = kind == kImageGCCopy ? gCopyColours : gOneBitColours;
    if (gc && colours.depth == depth) return gc;
    if (gc) gXDoor.XFreeGC(gDisplay, gc);
    XGCValues v{};
    v.foreground = PixelAtDepth(0x000000, depth);
    v.background = PixelAtDepth(0xFFFFFF, depth);
    v.graphics_exposures = False;
    gc = gXDoor.XCreateGC(gDisplay, drawable, GCForeground | GCBackground | GCGraphicsExposures, &v);
    colours = ContextColours{};
    colours.depth = depth;
    return gc;
}

// Gives the context the colours, changing it only when their X pixels
// differ from the ones it has.
void SetContextColours(GC gc, ContextColours &colours, DColor fore, DColor back) {
    if (fore == colours.fore && back == colours.back) return;
    colours.fore = fore;
    colours.back = back;
    const unsigned long forePixel = PixelAtDepth(fore, colours.depth);
    const unsigned long backPixel = PixelAtDepth(back, colours.depth);
    if (forePixel == colours.forePixel && backPixel == colours.backPixel) return;
    XGCValues v{};
    v.foreground = forePixel;
    v.background = backPixel;
    gXDoor.XChangeGC(gDisplay, gc, GCForeground | GCBackground, &v);
    colours.forePixel = forePixel;
    colours.backPixel = backPixel;
}

// The context drawing into the port: the 1-bit context on 1-bit ports, else
// the copy context; null without a display.
GC PortContext(ContextColours **colours) {
    const bool oneBit = gPort.depth == 1;
    *colours = oneBit ? &gOneBitColours : &gCopyColours;
    return SharedContext(oneBit ? kImageGCMask : kImageGCCopy, gPort.drawable, gPort.depth);
}

// The port's clip region in X coordinates, for the test of how a copy meets
// it: a window's draw region during its update, else its clip region, an
// off-screen port's clip region moved by minus the origin (*moved set: the
// caller moves it back). Null when the port has none.
DRgn PortXRegion(bool *moved) {
    *moved = false;
    if (IGetType(gPort.image) == kImageWindow) {
        DRgn draw = nullptr, clip = nullptr;
        gDWindowHooks.clipRgns(gCurWind, &draw, &clip);
        return draw ? draw : clip;
    }
    if (!gPort.clipRgn) return nullptr;
    gXDoor.XOffsetRegion(gPort.clipRgn, -gPort.originH, -gPort.originV);
    *moved = true;
    return gPort.clipRgn;
}

void UnmovePortXRegion(bool moved) {
    if (moved) gXDoor.XOffsetRegion(gPort.clipRgn, gPort.originH, gPort.originV);
}

// The data of an icon or 'BMAP' pixmap from which a pixel cache is built. A
// kept resource is asked of its file again (it may have been released or
// changed there): one that no longer loads, or data too short for the kind,
// gives null with a debug line.
UHandle CacheSourceData(const ImageEntry &e, UHandle data, int32 kind) {
    if (!data) {
        DBPrintf("ILockHost: image of kind %d has no data", int(kind));
        return nullptr;
    }
    if ((e.flags & kImageRsrcKept) && RLoad(data) != mgNoErr) {
        DBPrintf("ILockHost: the resource of an image of kind %d cannot be loaded", int(kind));
        return nullptr;
    }
    if (!ILongEnough(kind, data)) {
        DBPrintf("ILockHost: the data of an image of kind %d is too short", int(kind));
        return nullptr;
    }
    return data;
}

unsigned long BuildIconCache(ImageID id, int32 depth) {
    const ImageEntry e = *IEntry(id);
    UHandle data = CacheSourceData(e, reinterpret_cast<UHandle>(e.word[0]), e.kind);
    if (!data) return 0;
    const unsigned long pixmap = CreateXHostData(*data, kIconSide, kIconSide, kIconSide, kIconSide, depth, nullptr, 0);
    if (!pixmap) return 0;
    IEntry(id)->word[1] = pixmap;
    gCurIconsCached++;
    return pixmap;
}

unsigned long BuildBMAPCache(ImageID id) {
    const ImageEntry e = *IEntry(id);
    UHandle info = reinterpret_cast<UHandle>(e.word[0]);
    UHandle data = CacheSourceData(e, reinterpret_cast<PixmapInfo *>(*info)->bmap, kImagePixmap);
    if (!data) return 0;
    const int32 height = LoadNum<be16>(*data), width = LoadNum<be16>(*data + 2);
    if (width <= 0 || height <= 0) {
        DBPrintf("ILockHost: width &/or height <= 0. Can't create hostData.");
        return 0;
    }
    const unsigned long pixmap = CreateXHostData(*data + 4, width, height, width, height, 1, nullptr, 0);
    IEntry(id)->word[1] = pixmap;
    return pixmap;
}

// Frees icon pixmaps round-robin once more than kIconCacheLimit are cached:
// from where the last purge stopped, at most kIconCachePurge of them and at
// most two passes over the table.
void PurgeIconCaches() {
    if (gCurIconsCached <= kIconCacheLimit) return;
    int32 freed = 0;
    for (int pass = 0; pass < 2; pass++) {
        for (; gScanPosition <= gNImages; gScanPosition++) {
            ImageEntry *e = IEntry(gScanPosition);
            if (!IsIconKind(e->kind) || !e->word[1]) continue;
            IDropIconCache(e);
            if (++freed == kIconCachePurge) return;
        }
        gScanPosition = 1;
    }
}

// Records one nested image while the port records a picture.
void RecordImage(ImageID id, const Rect *source, const Rect &dest, const DColorBlock &colours) {
    const Rect s = source ? *source : Rect{0, 0, 0, 0};
    const int32 args[] = {id,        s.top,       s.left,         s.bottom,       s.right,
                          dest.top,  dest.left,   dest.bottom,    dest.right,     colours.fore,
                          colours.back, colours.bwFore, colours.bwBack};
    const DRecordedOp op = {kPictOpImage, args, int32(sizeof args / sizeof args[0]), nullptr, 0};
    DRecordOp(&op);
}

// Whether a recording port should record the image as one nested image: any
// image but a picture callback that answers that it draws itself.
bool RecordsAsNested(ImageID id) {
    if (IEntry(id)->kind != kImagePicc) return true;
    PiccParams params{};
    ICallPiccCallback(id, kPiccHasData, &params);
    return params.result == 0;
}

// The parent of a sub-image (whose rectangle is in the parent's
// coordinates); 0 (an internal error) for a bad parent.
ImageID SubImageParent(ImageID id) {
    const int32 parent = IEntry(id)->sub.parent;
    if (parent < 1 || !IIsImage(parent)) {
        DBAssert(kDBSource, __LINE__, "a sub-image without a parent");
        return 0;
    }
    return parent;
}

// The member of an icon family drawn, and its mask; false (with a debug
// line) when the family lacks either.
bool FamilyMembers(ImageID family, bool colour, ImageID *icon, ImageID *mask) {
    const ImageEntry &e = *IEntry(family);
    *mask = ImageID(e.word[3]);
    *icon = colour && e.word[2] ? ImageID(e.word[2]) : ImageID(e.word[0]);
    if (!IIsImage(*mask) || !IIsImage(*icon)) {
        DBPrintf("IDraw: icon family %d has no %s", int(family), IIsImage(*mask) ? "icon to draw" : "mask");
        return false;
    }
    return true;
}

void CopyFromWindow(ImageID id, Rect source, Rect dest) {
    WindHandle window = reinterpret_cast<WindHandle>(IEntry(id)->word[0]);
    if (!window) {
        DBAssert(kDBSource, __LINE__, "a window image without a window");
        return;
    }
    Point origin{0, 0};
    if (gSaveOrigin.window == window) origin = gSaveOrigin.origin;
    else gDWindowHooks.origin(window, &origin);
    DOffsetRect(&source, -origin.h, -origin.v);
    DOffsetRect(&dest, -gPort.originH, -gPort.originV);
    const unsigned long from = gDWindowHooks.xWindow(window);
    if (!gDisplay || !from || !gPort.drawable || DEmptyRect(&source)) return;
    ContextColours *colours = nullptr;
    GC gc = PortContext(&colours);
    if (!gc) return;
    gXDoor.XSetClipMask(gDisplay, gc, None);
    const unsigned width = unsigned(source.right - source.left), height = unsigned(source.bottom - source.top);
    // A deeper window gives a 1-bit port its first plane; a window of the
    // port's depth gives its pixels as they are, whatever colours the
    // context holds.
    if (gPort.depth == 1 && gDWindowHooks.depth(window) != 1)
        gXDoor.XCopyPlane(gDisplay, from, gPort.drawable, gc, source.left, source.top, width, height, dest.left,
                          dest.top, 1);
    else
        gXDoor.XCopyArea(gDisplay, from, gPort.drawable, gc, source.left, source.top, width, height, dest.left,
                         dest.top);
}

// Plays a recorded picture into dest, the frame mapped from source when one
// is given, under the port's clip limited to dest.
void DrawPicture(ImageID id, const Rect *source, const Rect &dest) {
    Rect target = dest;
    if (source) {
        IGetRect(id, &target);
        DMapRect(&target, source, &dest);
    }
    DClipSave save{};
    gDWindowHooks.limitClip(&dest, &save);
    IDrawPicture(id, 0, &target);
    gDWindowHooks.restoreClip(&save);
}

}  // namespace

void IDrawFinish() {
    gScanPosition = 1;
    gCopyColours = ContextColours{};
    gOneBitColours = ContextColours{};
}

extern "C" DColor DGetColor(DColor colour, DColor bwColour) {
    return colour == kDColorNone || DIsBW() ? bwColour : colour;
}

extern "C" bool ICopyContextPixels(unsigned long drawable, int32 depth, unsigned long *fore,
                                   unsigned long *back) {
    if (!gDisplay || !fore || !back) return false;
    GC gc = reinterpret_cast<GC>(gImageGCs[kImageGCCopy]);
    if (!gc && drawable) gc = SharedContext(kImageGCCopy, drawable, depth);
    XGCValues v{};
    if (!gc || !gXDoor.XGetGCValues(gDisplay, gc, GCForeground | GCBackground, &v)) return false;
    *fore = v.foreground;
    *back = v.background;
    return true;
}

// ---- Pixel caches ----

extern "C" unsigned long ILockHostPixelCache(ImageID id, Rect *source, int32 *depth) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return 0;
    id &= 0xFFFF;
    const ImageEntry &e = *IEntry(id);
    switch (e.kind) {
        case kImageICON:
        case kImageIcl4:
        case kImageIcl8:
        case kImageICNMask: {
            const int32 d = e.kind == kImageIcl4 ? 4 : e.kind == kImageIcl8 ? 8 : 1;
            if (depth) *depth = d;
            return e.word[1] ? e.word[1] : BuildIconCache(id, d);
        }
        case kImagePixmap: {
            const PixmapInfo &info = *reinterpret_cast<PixmapInfo *>(*reinterpret_cast<UHandle>(e.word[0]));
            if (depth) *depth = info.depth;
            if (source) DOffsetRect(source, -info.rect.left, -info.rect.top);
            return e.word[1] ? e.word[1] : BuildBMAPCache(id);
        }
        default:
            return 0;
    }
}

extern "C" void IUnlockHostPixelCache(ImageID) {}

// ---- The copy ----

extern "C" void ICopyImage(unsigned long pixmap, const Rect *source, const Rect *dest, DColor fore, DColor back,
                           ImageID mask, int32 sourceDepth) {
    if (!gDisplay || !pixmap || !gPort.drawable || !gPort.image || DEmptyRect(source)) return;
    ContextColours *colours = nullptr;
    GC gc = PortContext(&colours);
    if (!gc) return;
    SetContextColours(gc, *colours, fore, back);
    unsigned long maskPixmap = 0;
    Rect maskRect = {0, 0, 0, 0};
    if (mask) {
        maskPixmap = ILockHostPixelCache(mask, nullptr, nullptr);
        if (!maskPixmap) return;
        IGetRect(mask, &maskRect);
    }
    const int32 sl = source->left, st = source->top, dl = dest->left, dt = dest->top;
    const unsigned width = unsigned(source->right - source->left), height = unsigned(source->bottom - source->top);

    bool moved = false;
    DRgn region = PortXRegion(&moved);
    // A region that holds the whole copy clips nothing; one that misses it
    // leaves nothing to copy.
    if (region) {
        switch (gXDoor.XRectInRegion(region, dl, dt, width, height)) {
            case RectangleIn:
                region = nullptr;
                if (!mask) gXDoor.XSetClipMask(gDisplay, gc, None);
                break;
            case RectangleOut:
                UnmovePortXRegion(moved);
                return;
            default:
                break;
        }
    } else if (!mask) {
        gXDoor.XSetClipMask(gDisplay, gc, None);
    }

    Pixmap clipped = 0;
    if (mask && region) {
        // The mask cut by the region, in the mask's coordinates.
        const unsigned mw = unsigned(maskRect.right - maskRect.left), mh = unsigned(maskRect.bottom - maskRect.top);
        std::vector<char> zeros(size_t((mw + 7) / 8) * mh, 0);
        clipped = gXDoor.XCreateBitmapFromData(gDisplay, gPort.drawable, zeros.data(), mw, mh);
        GC oneBit = clipped ? SharedContext(kImageGCMask, clipped, 1) : nullptr;
        if (!oneBit) {
            if (clipped) gXDoor.XFreePixmap(gDisplay, clipped);
            UnmovePortXRegion(moved);
            return;
        }
        gXDoor.XSetRegion(gDisplay, oneBit, region);
        gXDoor.XSetClipOrigin(gDisplay, oneBit, sl - dl, st - dt);
        gXDoor.XCopyArea(gDisplay, maskPixmap, clipped, oneBit, 0, 0, mw, mh, 0, 0);
        gXDoor.XSetClipMask(gDisplay, oneBit, None);
        gXDoor.XSetClipOrigin(gDisplay, oneBit, 0, 0);
        gXDoor.XSetClipMask(gDisplay, gc, clipped);
        gXDoor.XSetClipOrigin(gDisplay, gc, dl - sl, dt - st);
    } else if (mask) {
        gXDoor.XSetClipMask(gDisplay, gc, maskPixmap);
        gXDoor.XSetClipOrigin(gDisplay, gc, dl - sl, dt - st);
    } else if (region) {
        gXDoor.XSetClipOrigin(gDisplay, gc, 0, 0);
        gXDoor.XSetRegion(gDisplay, gc, region);
    }
    UnmovePortXRegion(moved);

    if (gPort.depth == 1 || sourceDepth == 1)
        gXDoor.XCopyPlane(gDisplay, pixmap, gPort.drawable, gc, sl, st, width, height, dl, dt, 1);
    else
        gXDoor.XCopyArea(gDisplay, pixmap, gPort.drawable, gc, sl, st, width, height, dl, dt);

    // The context keeps its clip: every copy sets its own first, and the
    // server keeps a freed clip mask for as long as the context holds it.
    if (clipped) gXDoor.XFreePixmap(gDisplay, clipped);
}

// ---- Drawing ----

extern "C" void HostDrawImage(ImageID id, const Rect *source, const Rect *dest, DColorBlock *colours) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return;
    id &= 0xFFFF;
    if (colours->fore == kDColorNone && colours->back == kDColorNone) return;
    if (gPort.recording && RecordsAsNested(id)) {
        RecordImage(id, source, *dest, *colours);
        return;
    }
    const DColor fore = DGetColor(colours->fore, colours->bwFore);
    const DColor back = DGetColor(colours->back, colours->bwBack);
    Rect src = {0, 0, 0, 0};
    if (source) src = *source;
    else IGetRect(id, &src);
    if (DEmptyRect(&src) || DEmptyRect(dest)) return;

    ImageID drawn = id;
    if (IEntry(id)->kind == kImageSubImage && !(drawn = SubImageParent(id))) return;
    ImageID mask = 0;
    switch (IEntry(drawn)->kind) {
        case kImageICON:
        case kImageIcl4:
        case kImageIcl8:
        case kImageICNMask:
        case kImagePixmap:
            break;
        case kImageFamily:
            if (!FamilyMembers(drawn, !DIsBW() && DGetDepth() >= 8, &drawn, &mask)) return;
            break;
        case kImagePicture:
            DrawPicture(drawn, source || drawn != id ? &src : nullptr, *dest);
            return;
        case kImagePicc: {
            Rect target = *dest;
            PiccParams params{};
            params.rect = &target;
            params.frameColor = colours->fore == kDColorNone ? kDColorNone : fore;
            params.fillColor = colours->back == kDColorNone ? kDColorNone : back;
            ICallPiccCallback(drawn, kPiccDraw, &params);
            return;
        }
        case kImageWindow:
            CopyFromWindow(drawn, src, *dest);
            return;
        default:
            return;
    }
    int32 depth = 0;
    if (const unsigned long pixmap = ILockHostPixelCache(drawn, &src, &depth)) {
        Rect x = *dest;
        DOffsetRect(&x, -gPort.originH, -gPort.originV);
        // A one-bit image on no background (a menu's check mark over its
        // row) draws its set bits alone: the image is its own mask, and the
        // background colour, never shown, is the foreground's.
        DColor shownBack = back;
        if (back == kDColorNone && fore != kDColorNone && depth == 1 && !mask) {
            mask = drawn;
            shownBack = fore;
        }
        ICopyImage(pixmap, &src, &x, fore, shownBack, mask, depth);
    }
    PurgeIconCaches();
}

extern "C" void IPolyDraw(ImageID id, const Rect *source, const Rect *dest, const DColorBlock *colours, int32 count,
                          const int16 *dh, const int16 *dv) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return;
    id &= 0xFFFF;
    if (colours->fore == kDColorNone && colours->back == kDColorNone) return;
    auto moved = [&](int32 i) {
        Rect r = *dest;
        DOffsetRect(&r, dh[i], dv[i]);
        return r;
    };
    if (gPort.recording) {
        for (int32 i = 0; i < count; i++) RecordImage(id, source, moved(i), *colours);
        return;
    }
    Rect src = {0, 0, 0, 0};
    if (source) src = *source;
    else if (IEntry(id)->kind != kImagePicc) IGetRect(id, &src);
    ImageID drawn = id;
    if (IEntry(id)->kind == kImageSubImage && !(drawn = SubImageParent(id))) return;
    ImageID mask = 0;
    switch (IEntry(drawn)->kind) {
        case kImagePICT:
        case kImagePicture:
        case kImagePicc:
        case kImageWEMF:
            for (int32 i = 0; i < count; i++) {
                const Rect r = moved(i);
                IDraw(drawn, source || drawn != id ? &src : nullptr, &r, colours);
            }
            return;
        case kImageFamily:
            if (!FamilyMembers(drawn, DGetDepth() >= 8, &drawn, &mask)) return;
            break;
        case kImageICON:
        case kImageIcl4:
        case kImageIcl8:
        case kImageICNMask:
        case kImagePixmap:
            break;
        default:
            return;
    }
    const DColor fore = DGetColor(colours->fore, colours->bwFore);
    const DColor back = DGetColor(colours->back, colours->bwBack);
    int32 depth = 0;
    if (const unsigned long pixmap = ILockHostPixelCache(drawn, &src, &depth)) {
        Rect x = *dest;
        DOffsetRect(&x, -gPort.originH, -gPort.originV);
        for (int32 i = 0; i < count; i++) {
            Rect at = x;
            DOffsetRect(&at, dh[i], dv[i]);
            ICopyImage(pixmap, &src, &at, fore, back, mask, depth);
        }
    }
    PurgeIconCaches();
}
