// The host drawable table: small forwarding slots that call the host drawing
// operations (those given a colour block hand on their own copy of it), and
// the host operations that answer about the port and flush the display.
// Pens are selected in hostpen.cpp, lines and shapes drawn in hostshape.cpp.
// The image slot's operation is in imagedraw.cpp, the text slots' in
// drawtext.cpp, scrolling in hostscroll.cpp; that of bits draws nothing yet.
#include "graphics/hostdraw.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/qbdebug.h"

#include "graphics/pens.h"
#include "graphics/drawrecord.h"
#include "graphics/pict.h"
#include "graphics/region.h"
#include "graphics/imageconv.h"
#include "graphics/xdoor.h"
#include "graphics/pens_internal.h"

namespace {

// The host table's checks are the drawable manager's.
static const char kDBSource[] = "drawmgr2";

WindHandle PortWindow() {
    WindHandle window = nullptr;
    IGetGPort(nullptr, &window);
    return window;
}

// ---- Forwarding slots ----

void SlotDrawImage(ImageID id, const Rect *source, const Rect *dest, DColorBlock colours) {
    HostDrawImage(id, source, dest, &colours);
}
void SlotDrawTextBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font,
                     DColorBlock colours) {
    QBHostDrawable_DrawTextBox(box, flags, text, len, font, &colours);
}
void SlotHiliteRect(const Rect *r, DColorBlock colours, int32) { HostHiliteRect(r, &colours); }
void SlotInitDrawable(ImageID target) {
    QBDrawable_InitDrawable(target);
    gQBHostDrawableFuncTab.pen = Point{0, 0};
}

constexpr QBDrawableProcs kHostProcs = {
    .getPixelDepth = HostGetPixelDepth,
    .isBW = HostIsBW,
    .isBitmap = HostIsBitmap,
    .selectNormPen = HostSelectNormPen,
    .selectPen = HostSelectPen,
    .setPixel = HostSetPixel,
    .move = HostMove,
    .moveTo = HostMoveTo,
    .line = HostLine,
    .lineTo = HostLineTo,
    .mhLine = HostMHLine,
    .mhLineTo = HostMHLineTo,
    .polyLine = HostPolyLineTo,
    .paintPoly = HostPaintPoly,
    .frameRect = HostFrameRect,
    .paintRect = HostPaintRect,
    .frameRoundRect = HostFrameRoundRect,
    .paintRoundRect = HostPaintRoundRect,
    .frameOval = HostFrameOval,
    .paintOval = HostPaintOval,
    .frameArc = HostFrameArc,
    .paintArc = HostPaintArc,
    .grayOutRect = HostGrayOutRect,
    .setClipRect = HostSetClipRect,
    .drawImage = SlotDrawImage,
    .drawBits = HostDrawBits,
    .drawTextBox = SlotDrawTextBox,
    .drawText = QBHostDrawable_DrawText,
    .hiliteRect = SlotHiliteRect,
    .scrollRect = HostScrollRect,
    .flush = HostFlush,
    .initDrawable = SlotInitDrawable,
    .getRect = QBDrawable_GetRect,
};

}  // namespace

QBDrawable gQBHostDrawableFuncTab = {kHostProcs, 0, {0, 0}, {}};

// ---- The port ----

extern "C" int32 HostGetPixelDepth(void) {
    if (!gPort.image) {
        DBAssert(kDBSource, __LINE__, "no port image");
        return 0;
    }
    return IGetDepth(gPort.image);
}

extern "C" int32 HostIsBW(void) {
    if (!PortWindow()) DBAssert(kDBSource, __LINE__, "no current window");
    return gPort.bw;
}

extern "C" int32 HostIsBitmap(void) {
    if (!gPort.image) {
        DBAssert(kDBSource, __LINE__, "no port image");
        return 0;
    }
    switch (IGetType(gPort.image)) {
        case kImageWindow: {
            WindHandle window = PortWindow();
            return window && gDWindowHooks.style(window) == kDStyleOutsideList ? 0 : 1;
        }
        case kImagePixmap:
            return 1;
        default:
            return 0;
    }
}

extern "C" void HostFlush(void) {
    if (gDisplay) gXDoor.XFlush(gDisplay);
}

// ---- Clipping ----

// DSetClipRect has stored the rectangle as the port's clip: a recorded
// picture records it; on off-screen images the selected pen's GC takes the
// new clip at once; windows clip through the window layer's regions, which
// pens install when they are activated.
extern "C" void HostSetClipRect(const Rect *) {
    if (!gPort.image) return;
    switch (IGetType(gPort.image)) {
        case kImagePicture: {
            const Rect &clip = gPort.clipRect;
            const int32 args[4] = {clip.top, clip.left, clip.bottom, clip.right};
            const DRecordedOp op = {kDOpClipRect, args, 4, nullptr, 0};
            DRecordOp(&op);
            break;
        }
        case kImagePixmap:
        case kImagePICT:
        case kImageWEMF:
            if (DXGC gc = DThePenGC()) {
                SetClipRegion(gDisplay, gc);
                // A GC stamped with an earlier clip may be this one.
                DClipStampsStale();
            }
            break;
        default:
            break;
    }
}

// ---- Images and pixels ----

extern "C" void HostDrawBits(const DBitsRec *bits, const DBitsColor *table, const void *pixels) {
    if (!bits || gPort.recording) return;
    if (bits->fore == kDColorNone && bits->back == kDColorNone) return;
    const DColor fore = DGetColor(bits->fore, gBlackHint);
    const DColor back = DGetColor(bits->back, gWhiteHint);
    const int32 width = RectWidth(&bits->source), height = RectHeight(&bits->source);
    int32 depth = bits->depth;
    int32 count = table ? std::clamp<int32>(bits->colorCount, 0, 256) : 0;
    if (!IPictBitsDrawable(pixels, depth, width, height, bits->length)) return;
    std::vector<uint8> repacked;
    const uint8 *rows = IPictBitsRows(pixels, depth, width, height, &repacked);
    if (!rows) return;
    // Deeper bits on a one-bit drawable are dithered to black and white.
    std::vector<uint8> dithered;
    if (depth > 1 && DGetDepth() == 1) {
        try {
            dithered.assign(size_t(IConvRowBytes(1, width) * height), 0);
            DColor colours[256];
            int32 n = count;
            if (n) {
                ConvertMacCTToDColor(table, n, colours);
            } else if (depth <= 8) {
                // Without a table the indexes are the system palette's.
                n = depth == 4 ? 16 : 256;
                for (int32 i = 0; i < n; i++) colours[i] = MIndexToDColor(i, depth);
            }
            DitherColorToBW(depth, rows, dithered.data(), width, height, colours, n);
            rows = dithered.data();
            depth = 1;
            table = nullptr;
            count = 0;
        } catch (const std::bad_alloc &) {
            // The colour data is drawn as it is.
        }
    }
    const Rect &dest = bits->dest;
    if (RectWidth(&dest) <= 0 || RectHeight(&dest) <= 0) {
        DBPrintf("DDrawBits: width &/or height <= 0. Can't create hostData.");
        return;
    }
    // Only the part of the destination inside the clip is made.
    Rect part;
    if (!DSectRect(&dest, &gPort.clipRect, &part)) return;
    std::vector<uint8> scaled;
    if (!IPictScaleRows(rows, depth, width, height, dest, part, &scaled)) return;
    const int32 partWidth = RectWidth(&part), partHeight = RectHeight(&part);
    const unsigned long pixmap = CreateXHostData(scaled.data(), partWidth, partHeight, partWidth, partHeight, depth,
                                                 count ? table : nullptr, count);
    if (!pixmap) return;
    const Rect source = {0, 0, int16(partHeight), int16(partWidth)};
    Rect x = part;
    DOffsetRect(&x, -gPort.originH, -gPort.originV);
    ICopyImage(pixmap, &source, &x, fore, back, 0, depth == 1 ? 1 : gPort.depth);
    FreeHostData(pixmap);
}
