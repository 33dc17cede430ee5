// The nested objects of recorded pictures: the registry whose 32-bit ids name
// the text records and regions a picture owns, the release of what a picture
// owns, and the duplicates that a copy of a picture, or a picture recording
// an image it must own, is given.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/cookie.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/numeric.h"

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imageint.h"
#include "graphics/region.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/imageconv.h"
#include "graphics/xerror.h"

namespace {

// A registry entry: what the object is and where it lives.
struct PictObject {
    int32 kind;
    void *object;
};

// The registry; made on first use, freed by IFinish.
MagicCookieJar gPictObjects = nullptr;

// The words of the nested objects a picture owns, from its word 3.
std::vector<uint32> OwnedWords(const ImageEntry &e) {
    std::vector<uint32> owned;
    UHandle h = reinterpret_cast<UHandle>(e.word[2]);
    if (!h) return owned;
    const int32 n = AZGetHandleSize(h) / int32(sizeof(uint32));
    if (n <= 0) return owned;
    owned.resize(size_t(n));
    memcpy(owned.data(), *h, size_t(n) * sizeof(uint32));
    return owned;
}

// What a record naming a nested object names, by its opcode; 0 for none.
int32 NestedClass(int16 opcode) {
    switch (opcode) {
        case kPictOpTextObject: return kPictObjectText;
        case kDOpFrameRgn:
        case kDOpPaintRgn: return kPictObjectRegion;
        case kPictOpImage: return 3;
        default: return 0;
    }
}
constexpr int32 kNestedImage = 3;

// Releases the registered object of an id and forgets the id.
void ReleaseObject(uint32 id, int32 kind) {
    void *object = IPictObjectOf(id, kind);
    if (!object) return;
    IPictForgetObjectId(id);
    if (kind == kPictObjectText) gImageHooks.disposeText(static_cast<UHandle>(object));
    else DDestroyRgn(static_cast<DRgn>(object));
}

// A copy of a region; null when X cannot make one.
DRgn CopyRegion(DRgn rgn) {
    DRgn copy = DRectRgn(nullptr);
    if (copy) DCombineRgn(copy, rgn, nullptr, kDRgnCopy);
    return copy;
}

// A new pixmap image holding a copy of a pixmap image's pixels (or of its
// 'BMAP' data while it has no X pixmap yet).
MgErr DuplicatePixmap(ImageID source, ImageID *out) {
    const ImageEntry src = *IEntry(source);
    const PixmapInfo info = *reinterpret_cast<PixmapInfo *>(*reinterpret_cast<UHandle>(src.word[0]));
    UHandle bmap = info.bmap;
    if (bmap && AZHandToHand(&bmap) != mgNoErr) return mgErrMemFull;
    Pixmap pixmap = 0;
    if (src.word[1]) {
        const int32 width = RectWidth(&info.rect), height = RectHeight(&info.rect);
        if (!gDisplay || width < 1 || height < 1) {
            if (bmap) AZDisposeHandle(bmap);
            return mgErrImageMemory;
        }
        XErrorTrap trap;
        const unsigned long on = gImageHooks.topLevel()
                                     ? gImageHooks.topLevel()
                                     : gXDoor.XRootWindow(gDisplay, gXDoor.XDefaultScreen(gDisplay));
        pixmap = gXDoor.XCreatePixmap(gDisplay, on, unsigned(width), unsigned(height), unsigned(info.depth));
        if (pixmap) {
            if (GC gc = gXDoor.XCreateGC(gDisplay, pixmap, 0, nullptr)) {
                gXDoor.XCopyArea(gDisplay, Pixmap(src.word[1]), pixmap, gc, 0, 0, unsigned(width),
                                 unsigned(height), 0, 0);
                gXDoor.XFreeGC(gDisplay, gc);
            }
        }
        if (trap.Sync() != Success || !pixmap) {
            if (pixmap) {
                XErrorTrap freeing;
                gXDoor.XFreePixmap(gDisplay, pixmap);
            }
            if (bmap) AZDisposeHandle(bmap);
            return mgErrImageMemory;
        }
    }
    auto undo = [&] {
        FreeHostData(pixmap);
        if (bmap) AZDisposeHandle(bmap);
    };
    const ImageID id = AllocateImage();
    if (!id) {
        undo();
        return mgErrMemFull;
    }
    UHandle copyInfo = AZNewHandle(int32(sizeof(PixmapInfo)));
    if (!copyInfo) {
        DeallocateImage(id);
        undo();
        return mgErrImageMemory;
    }
    PixmapInfo *pi = reinterpret_cast<PixmapInfo *>(*copyInfo);
    *pi = info;
    pi->bmap = bmap;
    ImageEntry *e = IEntry(id);
    e->flags = kImageOwnsData;
    e->kind = kImagePixmap;
    e->word[0] = reinterpret_cast<uintptr_t>(copyInfo);
    e->word[1] = pixmap;
    e->word[2] = e->word[3] = 0;
    *out = id;
    return mgNoErr;
}

// One record of a picture's data that names a nested object.
struct NestedRecord {
    int32 at;      // offset of its payload in the data handle
    int32 cls;     // kPictObjectText, kPictObjectRegion or kNestedImage
    uint32 word;
};

}  // namespace

// ---- The registry ----

uint32 IPictNewObjectId(int32 kind, void *object) {
    if (!object) return 0;
    if (!gPictObjects && !(gPictObjects = MCNewBigJar(int32(sizeof(PictObject))))) return 0;
    const PictObject entry = {kind, object};
    return MCNewCookie(gPictObjects, &entry);
}

void *IPictObjectOf(uint32 id, int32 kind) {
    PictObject entry{};
    if (!id || !gPictObjects || MCGetCookieInfo(gPictObjects, id, &entry) != mgNoErr) return nullptr;
    return entry.kind == kind ? entry.object : nullptr;
}

void IPictForgetObjectId(uint32 id) {
    if (id && gPictObjects && MCIsACookie(gPictObjects, id)) MCDisposeCookie(gPictObjects, id, nullptr);
}

void IPictObjectsFinish() {
    MCDisposeJar(gPictObjects);
    gPictObjects = nullptr;
}

// ---- Ownership ----

bool IPictOwns(const ImageEntry &e, uint32 word) {
    UHandle h = reinterpret_cast<UHandle>(e.word[2]);
    if (!h) return false;
    const int32 n = AZGetHandleSize(h) / int32(sizeof(uint32));
    for (int32 i = 0; i < n; i++) {
        uint32 w;
        memcpy(&w, *h + size_t(i) * sizeof w, sizeof w);
        if (w == word) return true;
    }
    return false;
}

MgErr IReleaseNested(const ImageEntry &e) {
    std::vector<uint32> owned = OwnedWords(e);
    UHandle data = reinterpret_cast<UHandle>(e.word[0]);
    if (owned.empty() || !data) return mgNoErr;
    std::vector<std::pair<int32, uint32>> found;
    PictWalk(data, [&](int16 opcode, const uint8 *payload, int32 length) {
        const int32 cls = NestedClass(opcode);
        if (!cls || length < 4) return true;
        const uint32 word = LoadNum<ube32>(payload);
        auto it = std::find(owned.begin(), owned.end(), word);
        if (it == owned.end()) return true;
        owned.erase(it);
        found.emplace_back(cls, word);
        return true;
    });
    for (const auto &[cls, word] : found) {
        if (cls != kNestedImage) {
            ReleaseObject(word, cls);
            continue;
        }
        const ImageID nested = ImageID(word);
        if (IIsImage(nested) && (IEntry(nested)->flags & kImagePictOwnedCopy)) IRelease(nested);
    }
    return mgNoErr;
}

MgErr IPictOwnNested(ImageID picture, uint32 word) {
    if (!ICheckImage(picture, "image", __LINE__)) return mgErrArg;
    ImageEntry *e = IEntry(picture);
    if (e->kind != kImagePicture) return mgErrArg;
    UHandle owned = reinterpret_cast<UHandle>(e->word[2]);
    if (!owned) {
        owned = AZNewHandle(0);
        if (!owned) return mgErrMemFull;
        IEntry(picture)->word[2] = reinterpret_cast<uintptr_t>(owned);
    }
    return AZPtrAndHand(&word, owned, int32(sizeof word));
}

// ---- Duplicates ----

MgErr IDuplicateNestedImage(ImageID source, ImageID *out) {
    *out = 0;
    if (!IIsImage(source)) return mgErrArg;
    ImageID copy = 0;
    switch (IEntry(source)->kind) {
        case kImagePicture:
        case kImagePicc:
            if (MgErr err = IImageToImage(source, &copy)) return err;
            break;
        case kImagePixmap:
            if (MgErr err = DuplicatePixmap(source, &copy)) return err;
            break;
        default:
            return mgErrArg;
    }
    ImageEntry *e = IEntry(copy);
    e->flags = int16((e->flags | kImagePictOwnedCopy) & ~kImagePictCallerData);
    *out = copy;
    return mgNoErr;
}

MgErr IDuplicateNested(ImageID source, ImageID copy) {
    const ImageEntry src = *IEntry(source);
    const std::vector<uint32> owned = OwnedWords(src);
    UHandle data = reinterpret_cast<UHandle>(IEntry(copy)->word[0]);
    if (owned.empty() || !data) return mgNoErr;
    std::vector<NestedRecord> records;
    PictWalk(data, [&](int16 opcode, const uint8 *payload, int32 length) {
        const int32 cls = NestedClass(opcode);
        if (!cls || length < 4) return true;
        const uint32 word = LoadNum<ube32>(payload);
        if (std::find(owned.begin(), owned.end(), word) != owned.end())
            records.push_back(NestedRecord{int32(payload - *data), cls, word});
        return true;
    });
    // Each object once, however many records name it.
    std::vector<std::pair<std::pair<int32, uint32>, uint32>> made;
    for (const NestedRecord &r : records) {
        uint32 replacement = 0;
        bool known = false;
        for (const auto &[key, value] : made)
            if (key.first == r.cls && key.second == r.word) replacement = value, known = true;
        if (!known) {
            if (r.cls == kNestedImage) {
                const ImageID nested = ImageID(r.word);
                // Images the source names without owning a copy stay shared.
                if (!IIsImage(nested) || !(IEntry(nested)->flags & kImagePictOwnedCopy)) continue;
                ImageID dup = 0;
                if (MgErr err = IDuplicateNestedImage(nested, &dup)) {
                    // A kind that has no copies stays shared.
                    if (err == mgErrArg) continue;
                    return err;
                }
                if (IPictOwnNested(copy, uint32(dup)) != mgNoErr) {
                    IRelease(dup);
                    return mgErrMemFull;
                }
                replacement = uint32(dup);
            } else {
                void *object = IPictObjectOf(r.word, r.cls);
                if (!object) continue;
                void *dup = r.cls == kPictObjectText
                                ? static_cast<void *>(gImageHooks.duplicateText(static_cast<UHandle>(object)))
                                : static_cast<void *>(CopyRegion(static_cast<DRgn>(object)));
                const uint32 id = IPictNewObjectId(r.cls, dup);
                if (!id || IPictOwnNested(copy, id) != mgNoErr) {
                    IPictForgetObjectId(id);
                    if (dup && r.cls == kPictObjectText) gImageHooks.disposeText(static_cast<UHandle>(dup));
                    else if (dup) DDestroyRgn(static_cast<DRgn>(dup));
                    return mgErrMemFull;
                }
                replacement = id;
            }
            made.push_back({{r.cls, r.word}, replacement});
        }
        // The copy's data has not moved: only images were made since.
        data = reinterpret_cast<UHandle>(IEntry(copy)->word[0]);
        StoreNum(*data + r.at, ube32(replacement));
    }
    return mgNoErr;
}
