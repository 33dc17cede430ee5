// The image table: allocation and release of entries and the queries of
// kind, depth and rectangle. Loading and creating images is in image2.cpp,
// the port and off-screen drawing in imageport.cpp.
#include <algorithm>
#include <vector>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imageint.h"
#include "graphics/pens.h"
#include "graphics/pict.h"
#include "graphics/xdoor.h"
#include "graphics/imageconv.h"

namespace {

static const char kDBSource[] = "image";

// The table grows by this many entries when it is full.
constexpr int32 kImageTableGrowth = 20;
// Every id is reduced to its low 16 bits before it indexes the table, so no entry may have an
// index above 65535.
constexpr int32 kImageTableLimit = 0xFFFF;

// The head of the free list; 0 when it is empty.
ImageID gFreeHead = 0;

// Chains entries first..last as free, last pointing at next.
void ChainFree(int32 first, int32 last, ImageID next) {
    // With first 1, last 3 and next 0 the entries read 1 -> 2 -> 3 -> 0. When last is below first
    // nothing is touched, which is how IInit copes with an empty table.
    for (int32 id = first; id <= last; id++) {
        ImageEntry *e = IEntry(id);
        *e = ImageEntry{};
        // A free entry keeps the index of its successor in word[0], the same word that holds a
        // handle or pointer in a used one. The link must therefore be written after the entry is
        // reset.
        e->word[0] = uintptr_t(id < last ? id + 1 : next);
    }
}

}  // namespace

// ---- Hooks ----

namespace imagehooks {
void disposeText(UHandle) {}
unsigned long topLevel() { return 0; }
UHandle duplicateText(UHandle) { return nullptr; }
UHandle scaleText(UHandle, const Rect *, const Rect *) { return nullptr; }
int32 stashFont(int32, uint8 *) { return 0; }
int32 unstashFont(const uint8 *, int32) { return gMGConfigSettings.appFont; }
// Unequal fonts count as different in every aspect the flags ask about; with flags 0 the result is
// 0 for any pair.
int32 compareFonts(int32 a, int32 b, uint32 flags) { return a == b ? 0 : int32(flags); }
void disposeFont(int32) {}
int32 scaleFont(int32 font, const Rect *, const Rect *) { return font; }
}  // namespace imagehooks
QB_HOOK_DEFINE_NAMED(ImageHooks, ISetImageHooks, IRestoreImageHooks, IDefaultImageHooks, QB_IMAGE_HOOKS,
                     imagehooks)

UHandle gImageTable = nullptr;
// Counts the entries of the table, free ones included, not the images in use. Valid indexes run
// from 1 to this number; 0 stands for no image.
int32 gNImages = 0;
int32 gCurIconsCached = 0;
DColor gCursorColors[4] = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
struct _XGC *gImageGCs[kImageGCCount] = {};

// ---- Handles of either zone ----

int32 IHandleSize(UHandle h) { return IsAZHandle(h) ? AZGetHandleSize(h) : DSGetHandleSize(h); }

MgErr ISetAnyHandleSize(UHandle h, int32 size) {
    return IsAZHandle(h) ? AZSetHandleSize(h, size) : DSSetHandleSize(h, size);
}

MgErr ISetAnyHandleSizeClr(UHandle h, int32 size) {
    return IsAZHandle(h) ? AZSetHSzClr(h, size) : DSSetHSzClr(h, size);
}

void IDisposeAnyHandle(UHandle h) {
    if (!h) return;
    if (IsAZHandle(h)) AZDisposeHandle(h);
    else DSDisposeHandle(h);
}

// The flag decides how the handle is given up: data the image owns is disposed of in whichever
// zone it lives, the rest goes back through RRelease. Disposing of a handle without the flag would
// pull it away from its other holder.
void IFreeData(int16 flags, UHandle h) {
    if (!h) return;
    if (flags & kImageOwnsData) IDisposeAnyHandle(h);
    else RRelease(h);
}

// ---- The table ----

void IInit(int32 n) {
    // A second call starts over: images still in the old table are released first, and their ids
    // mean nothing afterwards.
    if (gImageTable) IFinish();
    gCursorColors[0] = 0x000000;
    gCursorColors[1] = 0xFFFFFF;
    gCursorColors[2] = gBlackHint;
    gCursorColors[3] = gWhiteHint;
    // On failure here or below the table stays null. AllocateImage then returns 0 and IIsImage is
    // false for every id, so callers need no separate check.
    if (n < 0 || n > kImageTableLimit) {
        DBAssert(kDBSource, __LINE__, "the image table cannot be made");
        return;
    }
    gImageTable = AZNewHClr(int32(size_t(n) * sizeof(ImageEntry)));
    if (!gImageTable) {
        DBAssert(kDBSource, __LINE__, "the image table cannot be made");
        return;
    }
    gNImages = n;
    ChainFree(1, n, 0);
    // With n 0 the list starts empty and the first AllocateImage grows the table.
    gFreeHead = n > 0 ? 1 : 0;
    // Drawing into a picture records from now on.
    DRecordSetHooks(DRecordHooks{IRecord});
}

void IFinish() {
    if (!gImageTable) return;
    // A family's members are entries of their own, released in their turn.
    for (int32 id = 1; id <= gNImages; id++) {
        ImageEntry *e = IEntry(id);
        // Without this, IRelease on a family would also release its members, and the loop below
        // would have freed some of them already, so they would assert as bad ids.
        if (e->kind == kImageFamily) std::fill(std::begin(e->word), std::end(e->word), uintptr_t(0));
    }
    // Releasing a picture may release the nested images it owns, of any id.
    for (int32 id = 1; id <= gNImages; id++)
        if (IEntry(id)->kind != kImageFree) IRelease(id);
    // Only now may the table go: IRelease looks up entries in it, for nested images too.
    AZDisposeHandle(gImageTable);
    gImageTable = nullptr;
    gNImages = 0;
    gFreeHead = 0;
    IPortForget();
    IPictObjectsFinish();
    IConvFinish();
    IDrawFinish();
    // The loop variable is a reference so that the array slot itself is cleared; a copy would
    // leave a freed GC behind for the next use.
    for (struct _XGC *&gc : gImageGCs) {
        if (gc && gDisplay) gXDoor.XFreeGC(gDisplay, gc);
        gc = nullptr;
    }
}

// Returns the index of an entry that is off the free list but has no kind yet, or 0 on failure.
// The caller must set the kind, since IIsImage rejects the entry until then. Growing may move the
// table, so an ImageEntry pointer fetched before this call must be fetched again.
ImageID AllocateImage() {
    if (!gImageTable) return 0;
    if (gFreeHead) {
        ImageID id = gFreeHead;
        gFreeHead = ImageID(IEntry(id)->word[0]);
        IEntry(id)->word[0] = 0;
        return id;
    }
    const int32 n = gNImages;
    // Growth is by a full step or not at all: 65515 entries can still become 65535, but 65516
    // cannot grow.
    if (n + kImageTableGrowth > kImageTableLimit) {
        DBAssert(kDBSource, __LINE__, "the image table cannot grow past 65535 entries");
        return 0;
    }
    if (AZSetHSzClr(gImageTable, int32(size_t(n + kImageTableGrowth) * sizeof(ImageEntry))) != mgNoErr)
        return 0;
    gNImages = n + kImageTableGrowth;
    ChainFree(n + 1, gNImages, 0);
    // The first new entry goes to the caller and the rest stay free. Growing from 20 to 40 chains
    // 21 to 40, returns 21 and leaves 22 as the head.
    gFreeHead = n + 2;
    IEntry(n + 1)->word[0] = 0;
    return n + 1;
}

// Only resets the entry and puts it at the head of the free list, so the index freed last is
// handed out first. Whatever the entry refers to must be released beforehand, as IRelease does.
void DeallocateImage(ImageID id) {
    ImageEntry *e = IEntry(id);
    *e = ImageEntry{};
    e->word[0] = uintptr_t(gFreeHead);
    gFreeHead = id & 0xFFFF;
}

bool IIsImage(ImageID id) {
    // Higher bits of an id are ignored: 0x10005 names entry 5.
    int32 index = id & 0xFFFF;
    return gImageTable && index >= 1 && index <= gNImages && IEntry(index)->kind != kImageFree;
}

// Takes the caller's source and line so that the assertion points at the place where the bad id
// was used.
bool ICheckImage(ImageID id, const char *source, int32 line) {
    if (IIsImage(id)) return true;
    DBAssert(source, line, "bad image id");
    return false;
}

// ---- Release ----

extern "C" MgErr IRelease(ImageID id) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return mgErrArg;
    id &= 0xFFFF;
    // A copy, because the releases below can change the table while these words are still needed.
    const ImageEntry e = *IEntry(id);
    MgErr result = mgNoErr;
    switch (e.kind) {
        case kImageICON:
        case kImageIcl4:
        case kImageIcl8:
        case kImageICNMask:
            IDropIconCache(IEntry(id));
            IFreeData(e.flags, reinterpret_cast<UHandle>(e.word[0]));
            break;
        case kImageFamily: {
            // The mask first, then the ICON, icl4 and icl8.
            const int order[] = {3, 0, 1, 2};
            for (int i : order) {
                if (!e.word[i]) continue;
                // A failing member does not stop the others; the first error is the one returned.
                MgErr err = IRelease(ImageID(e.word[i]));
                if (!result) result = err;
            }
            break;
        }
        case kImagePixmap: {
            FreeHostData(e.word[1]);
            UHandle info = reinterpret_cast<UHandle>(e.word[0]);
            if (info) {
                // The bitmap handle is stored inside the info block, so it must be read and freed
                // before the block is disposed of.
                IFreeData(e.flags, reinterpret_cast<PixmapInfo *>(*info)->bmap);
                AZDisposeHandle(info);
            }
            break;
        }
        case kImagePicture: {
            UHandle data = reinterpret_cast<UHandle>(e.word[0]);
            // An owned copy is disposed of whatever the ownership flag says. Data that belongs to
            // the caller is left alone together with its nested images; anything else follows the
            // flag. Nested images go first, while the picture data still exists.
            if (e.flags & kImagePictOwnedCopy) {
                IReleaseNested(e);
                IDisposeAnyHandle(data);
            } else if (!(e.flags & kImagePictCallerData)) {
                IReleaseNested(e);
                IFreeData(e.flags, data);
            }
            if (UHandle info = reinterpret_cast<UHandle>(e.word[1])) {
                // Must come before the info handle is disposed of and while the id still names
                // this entry.
                IPictDropDictionary(id);
                AZDisposeHandle(info);
            }
            if (UHandle owned = reinterpret_cast<UHandle>(e.word[2])) AZDisposeHandle(owned);
            break;
        }
        case kImageCursor:
            IFreeData(e.flags, reinterpret_cast<UHandle>(e.word[0]));
            if (e.word[1] && gDisplay) gXDoor.XFreeCursor(gDisplay, Cursor(e.word[1]));
            break;
        case PostScriptImage:
            if (UHandle info = reinterpret_cast<UHandle>(e.word[0])) AZDisposeHandle(info);
            break;
        default:
            break;
    }
    // The entry is freed even when a member failed, so a second release of the same id asserts.
    DeallocateImage(id);
    return result;
}

// ---- Queries ----

extern "C" int16 IGetType(ImageID id) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return 0;
    return IEntry(id)->kind;
}

namespace {

// The print record's page rectangle into *r; nothing when the record is too
// short to hold one.
void PrintRecordRect(UHandle record, Rect *r) {
    // The 8 bytes are four big-endian 16-bit numbers: top, left, bottom, right.
    if (!record || AZGetHandleSize(record) < kPrintRecordPageRect + 8) return;
    const uint8 *p = *record + kPrintRecordPageRect;
    *r = Rect{LoadNum<be16>(p), LoadNum<be16>(p + 2), LoadNum<be16>(p + 4), LoadNum<be16>(p + 6)};
}

}  // namespace

// Gives 0 for a bad id and also for kinds without a depth of their own, such as families and
// cursors.
extern "C" int32 IGetDepth(ImageID id) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return 0;
    const ImageEntry &e = *IEntry(id);
    switch (e.kind) {
        case kImageICON:
        case kImageICNMask:
            return 1;
        case kImageIcl4:
            return 4;
        case kImageIcl8:
            return 8;
        case kImagePixmap:
            return reinterpret_cast<PixmapInfo *>(*reinterpret_cast<UHandle>(e.word[0]))->depth;
        case kImagePICT:
        case kImagePicture:
        case kImageWEMF:
            return reinterpret_cast<PictInfo *>(*reinterpret_cast<UHandle>(e.word[1]))->depth;
        case kImageWindow:
            return gDWindowHooks.depth(reinterpret_cast<WindHandle>(e.word[0]));
        case PostScriptImage:
            return reinterpret_cast<PostScriptInfo *>(*reinterpret_cast<UHandle>(e.word[0]))->depth;
        default:
            return 0;
    }
}

// A bad id or a kind without a rectangle, such as a cursor, leaves *r as it was, so callers should
// set it beforehand.
extern "C" void IGetRect(ImageID id, Rect *r) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return;
    const ImageEntry e = *IEntry(id);
    switch (e.kind) {
        case kImageICON:
        case kImageIcl4:
        case kImageIcl8:
        case kImageICNMask:
        case kImageFamily:
            *r = Rect{0, 0, kIconSide, kIconSide};
            break;
        case kImagePixmap:
            *r = reinterpret_cast<PixmapInfo *>(*reinterpret_cast<UHandle>(e.word[0]))->rect;
            break;
        // The entry stores a corner and a size: top 10 with height 20 gives bottom 30.
        case kImageSubImage:
            *r = Rect{e.sub.top, e.sub.left, int16(e.sub.top + e.sub.height), int16(e.sub.left + e.sub.width)};
            break;
        case kImagePICT:
        case kImagePicture:
        case kImageWEMF:
            *r = reinterpret_cast<PictInfo *>(*reinterpret_cast<UHandle>(e.word[1]))->frame;
            break;
        case kImagePicc: {
            PiccParams params{};
            params.rect = r;
            // The procedure gets the address of word[1] in the table, not in the local copy, so
            // what it stores there lasts between calls.
            reinterpret_cast<PiccProc>(e.word[0])(kPiccDefaultBounds, &IEntry(id)->word[1], &params);
            break;
        }
        case kImageWindow:
            if (e.word[0]) gDWindowHooks.bounds(reinterpret_cast<WindHandle>(e.word[0]), r);
            else *r = Rect{0, 0, 0, 0};
            break;
        case PostScriptImage:
            PrintRecordRect(reinterpret_cast<PostScriptInfo *>(*reinterpret_cast<UHandle>(e.word[0]))->printRecord,
                            r);
            break;
        default:
            break;
    }
}

// ---- Window images ----

bool IWindowImageWindow(ImageID id, WindHandle *window) {
    // Asks without asserting: a bad id simply counts as not being a window image. A null window
    // pointer is allowed when only the answer matters.
    if (!IIsImage(id)) return false;
    const ImageEntry &e = *IEntry(id);
    if (e.kind != kImageWindow) return false;
    if (window) *window = reinterpret_cast<WindHandle>(e.word[0]);
    return true;
}

void ISetWindowImageWindow(ImageID id, WindHandle window) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return;
    ImageEntry *e = IEntry(id);
    if (e->kind != kImageWindow) {
        DBAssert(kDBSource, __LINE__, "not a window image");
        return;
    }
    // A null window is accepted; IGetRect then reports an empty rectangle.
    e->word[0] = reinterpret_cast<uintptr_t>(window);
}
