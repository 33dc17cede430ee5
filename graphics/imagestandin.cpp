// Stand-in for the image table: a fixed table of entries that record each
// image's kind, rectangle, depth, window and X drawable, enough for the
// shared window image, for ports on windows, pixmaps, pictures and
// PostScript pages, and for the queries of the drawable tables.
#include <new>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"

#include "graphics/color.h"
#include "graphics/pens.h"
#include "graphics/drawport.h"
#include "graphics/imagestandin.h"

// Keeps a vector of image entries addressed by one-based ids and turns one of them, together with
// a window, into the current drawing port. The create calls fill the first free entry, the queries
// resolve an id through IIsImage, and ISetGPort copies what the entry and the window hooks report
// into gPort before it reapplies the clip and invalidates the pen. IInit has to run before an
// image can be made, and IFinish makes all ids invalid. gNImages mirrors the vector's size and
// bounds the id check, so the two have to change together.
int32 gNImages = 0;
ISaveOriginRec gSaveOrigin = {nullptr, {0, 0}};

namespace {

static const char kDBSource[] = "image";

struct ImageEntry {
    int16 kind;              // 0 free
    Rect rect;               // pixmaps, pictures and the like
    int32 depth;
    WindHandle window;       // a window image's window
    unsigned long drawable;  // a pixmap's X pixmap
};

std::vector<ImageEntry> *gImages;

// The entry of id, or null after an assertion when the low 16 bits of id
// name no used entry.
ImageEntry *Entry(ImageID id, int32 line) {
    if (IIsImage(id)) return &(*gImages)[size_t(id & 0xFFFF) - 1];
    DBAssert(kDBSource, line, "bad image id");
    return nullptr;
}

// Takes the lowest free slot and returns its position plus one, so that 0 can mean no image: slot
// 0 gives id 1. A freed slot is handed out again, so an id kept too long may name a different
// image.
MgErr NewEntry(const ImageEntry &e, ImageID *out) {
    if (!out) return mgErrArg;
    *out = 0;
    if (!gImages) return mgErrNotEnabled;
    for (size_t i = 0; i < gImages->size(); i++) {
        if ((*gImages)[i].kind) continue;
        (*gImages)[i] = e;
        *out = ImageID(i + 1);
        return mgNoErr;
    }
    return mgErrMemFull;
}

}  // namespace

void IInit(int32 n) {
    if (gImages) IFinish();
    gImages = new (std::nothrow) std::vector<ImageEntry>();
    // An id carries its position in 16 bits, so 0xFFFF entries are the limit. On failure the
    // vector is dropped and gNImages keeps the 0 it has at this point.
    if (!gImages || n < 0 || n > 0xFFFF) {
        DBAssert(kDBSource, __LINE__, "the image table cannot be made");
        delete gImages;
        gImages = nullptr;
        return;
    }
    gImages->assign(size_t(n), ImageEntry{});
    gNImages = n;
}

void IFinish() {
    delete gImages;
    gImages = nullptr;
    gNImages = 0;
}

MgErr ICreateWindowImage(ImageID *out, intptr_t window) {
    return NewEntry(ImageEntry{kImageWindow, {}, 0, reinterpret_cast<WindHandle>(window), 0}, out);
}

bool IWindowImageWindow(ImageID id, intptr_t *window) {
    if (!IIsImage(id)) return false;
    const ImageEntry &e = (*gImages)[size_t(id & 0xFFFF) - 1];
    if (e.kind != kImageWindow) return false;
    if (window) *window = reinterpret_cast<intptr_t>(e.window);
    return true;
}

void ISetWindowImageWindow(ImageID id, WindHandle window) {
    ImageEntry *e = Entry(id, __LINE__);
    if (!e) return;
    if (e->kind != kImageWindow) {
        DBAssert(kDBSource, __LINE__, "not a window image");
        return;
    }
    e->window = window;
}

int32 IImageTableSize() { return gNImages; }

MgErr ICreateStandInImage(ImageType kind, const Rect *rect, int32 depth, unsigned long drawable,
                          ImageID *out) {
    // Admits 1 to 12, 14 and 16. Window images come from ICreateWindowImage, which fills the
    // window field instead.
    bool made = kind >= kImageICON && kind <= kImageWEMF && kind != kImageWindow && kind != 15;
    if (!made) {
        if (out) *out = 0;
        return mgErrArg;
    }
    return NewEntry(ImageEntry{kind, rect ? *rect : Rect{0, 0, 0, 0}, depth, nullptr, drawable}, out);
}

void IFreeStandInImage(ImageID id) {
    // A value-initialised entry has kind 0, which makes the slot free again. The port is not
    // touched, so take it off an image before freeing that image.
    if (ImageEntry *e = Entry(id, __LINE__)) *e = ImageEntry{};
}

bool IIsImage(ImageID id) {
    // High bits are dropped before the test: 0x10003 is looked up as 3, while 0x10000 becomes 0
    // and is rejected.
    int32 index = id & 0xFFFF;
    return gImages && index >= 1 && index <= gNImages && (*gImages)[size_t(index) - 1].kind != kImageFree;
}

extern "C" int16 IGetType(ImageID id) {
    const ImageEntry *e = Entry(id, __LINE__);
    return e ? e->kind : int16(0);
}

extern "C" int32 IGetDepth(ImageID id) {
    const ImageEntry *e = Entry(id, __LINE__);
    if (!e) return 0;
    switch (e->kind) {
        case kImageICON:
        case kImageICNMask:
            return 1;
        case kImageIcl4:
            return 4;
        case kImageIcl8:
            return 8;
        case kImageWindow:
            return gDWindowHooks.depth(e->window);
        case kImagePixmap:
        case kImagePICT:
        case kImagePicture:
        case kImageWEMF:
        case PostScriptImage:
            return e->depth;
        default:
            return 0;
    }
}

extern "C" void IGetRect(ImageID id, Rect *r) {
    const ImageEntry *e = Entry(id, __LINE__);
    if (!e) return;
    switch (e->kind) {
        case kImageICON:
        case kImageIcl4:
        case kImageIcl8:
        case kImageICNMask:
        case kImageFamily:
            *r = Rect{0, 0, 32, 32};
            break;
        case kImageWindow:
            if (e->window) gDWindowHooks.bounds(e->window, r);
            else *r = Rect{0, 0, 0, 0};
            break;
        case kImageCursor:
        case kImageWDIB:
            break;
        default:
            *r = e->rect;
            break;
    }
}

// ---- The port ----

extern "C" void ISetGPort(ImageID id, WindHandle window) {
    if ((id == 0) != (window == nullptr)) {
        DBAssert(kDBSource, __LINE__, "a port needs both an image and a window");
        return;
    }
    // The old port is torn down before id is looked up, so a bad id leaves no port rather than the
    // previous one.
    if (gCurWind) {
        DSetQBDrawable(0);
        gPort.drawable = 0;
        gCurWind = nullptr;
        gPort.image = 0;
        gPort.recording = gPort.unlisted = gPort.bw = 0;
        gPort.originH = gPort.originV = 0;
        gPort.depth = 0;
    }
    if (!id) return;
    const ImageEntry *e = Entry(id, __LINE__);
    if (!e) return;
    // A copy, so the hooks and setters called below cannot change the values this function still
    // reads.
    const ImageEntry entry = *e;

    gCurWind = window;
    // For a window image this depth comes from the window stored in the entry, but the drawable
    // and origin below come from the argument. Call ISetWindowImageWindow first so that they
    // agree.
    gPort.depth = IGetDepth(id);
    gPort.bw = gPort.depth == 1 || gCfgUseBWColors ? 1 : 0;
    gPort.image = id;
    DSetQBDrawable(id);
    switch (entry.kind) {
        case kImagePixmap: {
            // Window coordinates address the pixmap: its rectangle's top-left
            // is pixel (0, 0).
            gPort.drawable = entry.drawable;
            // Point takes the vertical value first. With left 10 and top 20, the local point h 15,
            // v 26 lands on pixel h 5, v 6.
            Point origin = {entry.rect.top, entry.rect.left};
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
    // IGetRect leaves r alone for cursors and kind 12, so the zeros here give those an empty clip.
    Rect r = {0, 0, 0, 0};
    IGetRect(gPort.image, &r);
    DSetClipRect(&r);
}
