// The port and drawing off screen: the current image and window that drawing
// goes to (ISetGPort), images opened on a window in place of it (IOpen,
// IClose), the one shared pixmap of double-buffered drawing, and pixmaps kept
// the size of their window (IAdaptToWind). Used by the window layer's port
// switch, printing, graphs and everything that draws off screen.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imageint.h"
#include "graphics/pens.h"
#include "graphics/pict.h"
#include "graphics/psdraw.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/imageconv.h"
#include "graphics/xdoor.h"

ISaveOriginRec gSaveOrigin = {nullptr, {0, 0}};

namespace {

static const char kDBSource[] = "image";

// The shared pixmap of double-buffered drawing (0 until first made), the
// port its IOpen saved, and the nesting of IDrawOffscreen.
ImageID gOffscreen = 0;
IPortSave gOffscreenSave;
int16 gDepth = 0;

// The pictures opened and not yet closed: one of them opened again would
// record into itself.
std::vector<ImageID> gOpenPictures;

PixmapInfo &InfoOf(ImageID id) {
    return *reinterpret_cast<PixmapInfo *>(*reinterpret_cast<UHandle>(IEntry(id)->word[0]));
}

bool Openable(int16 kind) { return kind == kImagePixmap || kind == kImagePicture || kind == PostScriptImage; }

// Moves the window's update, clip and draw regions (those it has) by (dh,
// dv): X window coordinates follow the window's origin into a pixmap and
// back.
void MoveWindowRgns(WindHandle window, int32 dh, int32 dv) {
    if (!dh && !dv) return;
    struct _XRegion *draw = nullptr, *clip = nullptr;
    gDWindowHooks.clipRgns(window, &draw, &clip);
    for (struct _XRegion *rgn : {gDWindowHooks.updateRgn(window), clip, draw})
        if (rgn) gXDoor.XOffsetRegion(rgn, dh, dv);
}

// Empties a picture about to record: its nested objects go (the records
// naming them go with the data), the data keeps only its byte count 0 and
// the pen and font count is 0.
void EmptyPicture(ImageID id) {
    const ImageEntry e = *IEntry(id);
    if (!(e.flags & kImagePictCallerData) || (e.flags & kImagePictOwnedCopy)) IReleaseNested(e);
    if (UHandle owned = reinterpret_cast<UHandle>(e.word[2])) {
        AZDisposeHandle(owned);
        IEntry(id)->word[2] = 0;
    }
    if (UHandle data = reinterpret_cast<UHandle>(e.word[0])) {
        // Shrinking never fails.
        if (IsAZHandle(data)) AZSetHandleSize(data, 4);
        else DSSetHandleSize(data, 4);
        StoreNum(*data, ube32(0));
    }
    IPictDropDictionary(id);
    reinterpret_cast<PictInfo *>(*reinterpret_cast<UHandle>(e.word[1]))->defs = 0;
}

// A picture's recorder dictionary (an AZ handle whose first int32 is the
// number of its pen and font records) becomes that number.
void EndRecording(ImageID id) {
    std::erase(gOpenPictures, id);
    IPictEndRecording(id);
}

}  // namespace

void IPortForget() {
    gOffscreen = 0;
    gDepth = 0;
    gOpenPictures.clear();
}

// ---- The port ----

extern "C" void ISetGPort(ImageID id, WindHandle window) {
    if ((id == 0) != (window == nullptr)) {
        DBAssert(kDBSource, __LINE__, "a port needs both an image and a window");
        return;
    }
    if (gCurWind) {
        // Only a port with an image selected a drawing table. A window made
        // the port alone (there is no window image to draw it through) left
        // the table in force as it was, and leaving it does too: drawing
        // without a display goes where its caller sent it however the port
        // moves between such windows, nested set-ups of one included.
        if (gPort.image) DSetQBDrawable(0);
        gPort.drawable = 0;
        gCurWind = nullptr;
        gPort.image = 0;
        gPort.recording = gPort.unlisted = gPort.bw = 0;
        gPort.originH = gPort.originV = 0;
        gPort.depth = 0;
    }
    if (!id) return;
    if (!ICheckImage(id, kDBSource, __LINE__)) return;
    const ImageEntry entry = *IEntry(id);

    gCurWind = window;
    gPort.depth = IGetDepth(id);
    gPort.bw = gPort.depth == 1 || gCfgUseBWColors ? 1 : 0;
    gPort.image = id;
    DSetQBDrawable(id);
    switch (entry.kind) {
        case kImagePixmap: {
            // Window coordinates address the pixmap: its rectangle's top-left
            // is pixel (0, 0).
            gPort.drawable = entry.word[1];
            const Rect rect = reinterpret_cast<PixmapInfo *>(*reinterpret_cast<UHandle>(entry.word[0]))->rect;
            Point origin = {rect.top, rect.left};
            gDWindowHooks.setOrigin(window, origin);
            DSetOrigin(&origin);
            break;
        }
        case kImagePicture:
            gPort.recording = 1;
            break;
        case kImageWindow:
            gPort.unlisted = gDWindowHooks.style(window) == kDStyleOutsideList ? 1 : 0;
            gPort.drawable = gDWindowHooks.xWindow(window);
            // A dying window's record no longer says where it draws.
            if (!gDWindowHooks.dying(window)) {
                Point origin;
                gDWindowHooks.origin(window, &origin);
                DSetOrigin(&origin);
            }
            break;
        default:
            break;
    }
    ISetGPortClipping();
    // The next selection installs its X state for the new port.
    DInvalPen(0);
}

extern "C" void IGetGPort(ImageID *id, WindHandle *window) {
    if (id) *id = gPort.image;
    if (window) *window = gCurWind;
}

extern "C" void ISetGPortClipping(void) {
    if (!gPort.image || !gCurWind) return;
    if (IGetType(gPort.image) == kImageWindow) {
        // The window layer keeps the window's clip in its own regions.
        gDWindowHooks.setClipToVisible(gCurWind);
        return;
    }
    Rect r = {0, 0, 0, 0};
    IGetRect(gPort.image, &r);
    DSetClipRect(&r);
}

// ---- Opening an image on the window ----

extern "C" void IOpen(ImageID id, IPortSave *save) {
    WindHandle window = gCurWind;
    if (!window || !gPort.image || !save) {
        DBAssert(kDBSource, __LINE__, "opening an image needs a current window, a port image and a save record");
        return;
    }
    if (!ICheckImage(id, kDBSource, __LINE__)) return;
    const int16 kind = IEntry(id)->kind;
    if (!Openable(kind)) {
        DBAssert(kDBSource, __LINE__, "only pixmaps, pictures and PostScript pages can be opened");
        return;
    }
    if (kind == kImagePicture && std::ranges::find(gOpenPictures, id) != gOpenPictures.end()) {
        DBAssert(kDBSource, __LINE__, "the picture is recording already");
        return;
    }
    Point origin;
    gDWindowHooks.origin(window, &origin);
    if (IGetType(gPort.image) == kImageWindow) gSaveOrigin = ISaveOriginRec{window, origin};

    *save = IPortSave{gPort.drawable, gPort.originH,     gPort.originV, gPort.image,
                      int16(gPort.depth), int16(gPort.bw), WClipSave{}};
    gDWindowHooks.setClipRect(nullptr, &save->clip);
    gDWindowHooks.setOwnImage(window, id);
    if (kind == kImagePixmap) {
        const Rect r = InfoOf(id).rect;
        MoveWindowRgns(window, origin.h - r.left, origin.v - r.top);
    } else if (kind == kImagePicture) {
        EmptyPicture(id);
        gOpenPictures.push_back(id);
    }
    ISetGPort(id, window);
    if (kind == PostScriptImage) PSOpen(id);
}

extern "C" void IClose(ImageID id, IPortSave *save) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return;
    WindHandle window = gCurWind;
    const int16 kind = IEntry(id)->kind;
    if (!window || !save || !Openable(kind)) {
        DBAssert(kDBSource, __LINE__, "closing an image needs a current window, a save record and an open kind");
        return;
    }
    const IPortSave saved = *save;
    ISetGPort(0, nullptr);
    if (kind == kImagePixmap) {
        const Rect r = InfoOf(id).rect;
        MoveWindowRgns(window, r.left - saved.originH, r.top - saved.originV);
        gDWindowHooks.setOrigin(window, Point{int16(saved.originV), int16(saved.originH)});
    } else if (kind == kImagePicture) {
        EndRecording(id);
    } else {
        PSClose(id);
    }
    // The shared window image may have been pointed at another window since.
    const bool windowImage = IGetType(saved.image) == kImageWindow;
    if (windowImage) ISetWindowImageWindow(saved.image, window);
    ISetGPort(saved.image, window);
    gPort.bw = saved.bw;
    gDWindowHooks.setOwnImage(window, windowImage ? 0 : saved.image);
    gDWindowHooks.restoreClip(&saved.clip);
    if (windowImage) gSaveOrigin.window = nullptr;
    DInvalPen(0);
}

// ---- Double buffering ----

extern "C" MgErr IDrawOffscreen(const Rect *r, WClipSave *save) {
    if (!r || !save) {
        DBAssert(kDBSource, __LINE__, "drawing off screen needs a rectangle and a save record");
        return mgErrArg;
    }
    MgErr err = mgNoErr;
    if (gDepth == 0) {
        if (gOffscreen) err = IAdaptToWind(gOffscreen, gCurWind, r, 0, 0);
        else err = ICreatePixmap(gCurWind, r, 0, &gOffscreen);
        if (err) {
            if (gOffscreen) IRelease(gOffscreen);
            gOffscreen = 0;
            // Drawing goes to the window instead: nobody is to hear of it.
            if (err == mgErrImageMemory || err == mgErrMemFull) MMClearMemFullInfo();
        }
        if (gOffscreen) IOpen(gOffscreen, &gOffscreenSave);
    }
    gDWindowHooks.limitClip(r, save);
    gDepth++;
    return err;
}

extern "C" void ICopyOffscreen(const WClipSave *save, int32 copy) {
    if (gDepth <= 0) {
        DBAssert(kDBSource, __LINE__, "off-screen drawing ended more often than begun");
        return;
    }
    if (save) gDWindowHooks.restoreClip(save);
    if (--gDepth > 0 || !gOffscreen) return;
    IClose(gOffscreen, &gOffscreenSave);
    if (!copy) return;
    Rect r = InfoOf(gOffscreen).rect;
    const DColorBlock colours = {0x000000, 0xFFFFFF, gBlackHint, gWhiteHint};
    IDraw(gOffscreen, nullptr, &r, &colours);
}

extern "C" int32 IIsOffscreenBuffer(ImageID id) { return id && id == gOffscreen && gDepth > 0 ? 1 : 0; }

// ---- Pixmaps the size of their window ----

extern "C" MgErr IAdaptToWind(ImageID id, WindHandle window, const Rect *r, int32 depth, int32 keep) {
    if (!ICheckImage(id, kDBSource, __LINE__) || !r) return mgErrArg;
    if (IEntry(id)->kind != kImagePixmap) return mgErrArg;
    if (!window) return mgErrNullWindow;
    const PixmapInfo old = InfoOf(id);
    if (depth == 0) depth = gDWindowHooks.depth(window);
    else if (depth == -1) depth = old.depth;
    const unsigned long oldPixmap = IEntry(id)->word[1];
    if (oldPixmap && depth == old.depth && DEqualRect(r, &old.rect)) return mgNoErr;
    const int32 width = int32(r->right) - r->left, height = int32(r->bottom) - r->top;
    // Without pixels to keep, a pixmap of the same size and depth serves as
    // well as a new one (whose pixels are undefined too): only the rectangle
    // moves. Strips uncovered by scrolling ask for that again and again.
    if (!keep && oldPixmap && depth == old.depth && width == RectWidth(&old.rect) &&
        height == RectHeight(&old.rect)) {
        InfoOf(id).rect = *r;
        return mgNoErr;
    }

    // The pixels of the old rectangle that lie inside the new one, read at
    // the new depth while the old pixmap is still the image's.
    MgErr keepErr = mgNoErr;
    Rect kept = {0, 0, 0, 0};
    int32 rowBytes = 0, size = 0;
    std::unique_ptr<uint8[]> pixels;
    if (keep && oldPixmap && DSectRect(&old.rect, r, &kept)) {
        int32 readDepth = depth;
        if (IGetHostBits(id, 0, &readDepth, &kept, &rowBytes, &size, nullptr, nullptr) != 0) {
            keepErr = mgErrImageMemory;
        } else if (!(pixels.reset(new (std::nothrow) uint8[size_t(size)]), pixels)) {
            keepErr = mgErrMemFull;
        } else if (IGetHostBits(id, 0, &readDepth, &kept, &rowBytes, &size, pixels.get(), nullptr) != 0) {
            keepErr = mgErrImageMemory;
            pixels.reset();
        }
    }

    FreeHostData(oldPixmap);
    IEntry(id)->word[1] = 0;
    const unsigned long pixmap = CreateXHostData(nullptr, width, height, width, height, depth, nullptr, 0);
    if (!pixmap) return mgErrImageMemory;
    IEntry(id)->word[1] = pixmap;
    PixmapInfo &info = InfoOf(id);
    info.rect = *r;
    info.depth = depth;
    if (pixels && IPutHostBits(id, 0, depth, &kept, rowBytes, pixels.get(), 0) != 0) keepErr = mgErrImageMemory;
    return keepErr;
}
