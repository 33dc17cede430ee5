// The host drawable table: small forwarding slots that call the host drawing
// operations (those given a colour block hand on their own copy of it), and
// the host operations that answer about the port and flush the display.
// Pens are selected in hostpen.cpp, lines and shapes drawn in hostshape.cpp.
// The image slot's operation is in imagedraw.cpp, the text slots' in
// drawtext.cpp, scrolling in hostscroll.cpp; that of bits draws nothing yet.
#include "graphics/hostdraw.h"

#include "platform/qbdebug.h"

#include "graphics/pens.h"
#include "graphics/drawrecord.h"
#include "graphics/region.h"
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

extern "C" void HostDrawBits(const DBitsRec *, const DBitsColor *, const void *) {}
