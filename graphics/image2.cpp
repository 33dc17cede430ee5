// Getting, storing and creating images: the loader of image resources with
// its size checks and ownership modes, the mask computed for an icon family
// without one, storing icons back, the creation of every kind without a
// resource form, copies, stored 'DSIM' pictures and the bitmap read back out
// of a picture.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "exec/virecbits.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imageint.h"
#include "graphics/pict.h"
#include "graphics/xerror.h"
#include "graphics/imageconv.h"

namespace {

static const char kDBSource[] = "image2";

// How a loaded resource's handle belongs to its image.
enum LoadMode : int32 {
    kModeCopy = 0,    // the loader's own copy
    kModeDetach = 1,  // detached from its file, the image's
    kModeKept = 2,    // the resource manager's
};

// The resource type of a kind; 0 for a kind without one.
uint32 RsrcTypeOf(int32 kind) {
    switch (kind) {
        case kImageICON: return kRsrcKindICON;
        case kImageIcl4: return kRsrcKindIcl4;
        case kImageIcl8: return kRsrcKindIcl8;
        case kImageICNMask: return kRsrcKindICNList;
        case kImagePixmap: return kImageRsrcBMAP;
        case kImagePICT: return kImageRsrcPICT;
        case kImagePicture: return kImageRsrcDSIM;
        case kImagePicc: return kImageRsrcPICC;
        case kImageCursor: return kImageRsrcCURS;
        case kImageWDIB: return kImageRsrcWDIB;
        case kImageWEMF: return kImageRsrcWEMF;
        default: return 0;
    }
}

// Whether an entry keeps h as a resource handle the resource manager owns.
bool KeptByAnImage(UHandle h) {
    for (ImageID id = 1; id <= gNImages; id++) {
        const ImageEntry &e = *IEntry(id);
        if (!(e.flags & kImageRsrcKept)) continue;
        if (e.kind == kImagePixmap) {
            UHandle info = reinterpret_cast<UHandle>(e.word[0]);
            if (info && reinterpret_cast<PixmapInfo *>(*info)->bmap == h) return true;
        } else if (e.word[0] == reinterpret_cast<uintptr_t>(h)) {
            return true;
        }
    }
    return false;
}

// Whether a resource was changed in its file and not yet written: the file
// must keep it until it is.
bool Unwritten(UHandle h) {
    uint32 attrs = 0;
    return RGetAttrs(h, &attrs) == mgNoErr && (attrs & kRsrcAttrChanged);
}

// Gives a looked-up resource back to its file, unless an image keeps it or
// it is not written yet.
void GiveBack(UHandle h) {
    if (h && !KeptByAnImage(h) && !Unwritten(h)) RRelease(h);
}

MgErr LookUp(RsrcFileRefnum file, uint32 type, int32 id, ConstPStr name, UHandle *h) {
    return name ? RGetNamed(file, type, name, h) : RGet(file, type, id, h);
}

// The 'DSIM' conversion: a new picture data handle holding the record
// stream behind its byte count, and the picture info from the header.
MgErr ConvertDSIM(ImageID id, UHandle rsrc) {
    const int32 s = AZGetHandleSize(rsrc);
    const bool old = s > kDSIMOldHeaderSize - 1 && int32(LoadNum<be32>(*rsrc + 14)) == 0;
    const int32 header = old ? kDSIMOldHeaderSize : kDSIMHeaderSize;
    UHandle info = AZNewHClr(int32(sizeof(PictInfo)));
    if (!info) return mgErrImageMemory;
    UHandle data = AZNewHandle(4 + s - header);
    if (!data) {
        AZDisposeHandle(info);
        return mgErrImageMemory;
    }
    memcpy(*data + 4, *rsrc + header, size_t(s - header));
    StoreNum(*data, ube32(uint32(s - header)));
    const DSIMHeader &h = *reinterpret_cast<const DSIMHeader *>(*rsrc);
    PictInfo *pi = reinterpret_cast<PictInfo *>(*info);
    pi->frame = Rect{h.top, h.left, h.bottom, h.right};
    pi->depth = int16(h.depth);
    pi->defs = old ? 0 : uintptr_t(int32(int16(h.defs)));
    ImageEntry *e = IEntry(id);
    // The new data handle is the image's; the resource is given back.
    e->flags = kImageOwnsData;
    e->word[0] = reinterpret_cast<uintptr_t>(data);
    e->word[1] = reinterpret_cast<uintptr_t>(info);
    e->word[2] = 0;
    return mgNoErr;
}

// Makes an entry of the kind from a resource handle, in the mode. The
// resource has been checked against its kind's size.
// Returns: mgNoErr or, after a detach refused with 15, 15 with the image
// made; mgErrMemFull, mgErrImageMemory. On failure the handle is given back
// (or disposed when it is the loader's copy) and *out is 0.
MgErr Convert(int32 kind, UHandle h, LoadMode mode, ImageID *out) {
    *out = 0;
    auto drop = [&]() {
        if (mode == kModeCopy) AZDisposeHandle(h);
        else GiveBack(h);
    };
    // A resource that another image keeps stays with it, and one not yet
    // written stays with its file: this image takes a copy, so that
    // releasing either does not free the other's data.
    if (mode != kModeCopy && kind != kImagePicture && (KeptByAnImage(h) || Unwritten(h))) {
        if (AZHandToHand(&h) != mgNoErr) return mgErrImageMemory;
        mode = kModeCopy;
    }
    const ImageID id = AllocateImage();
    if (!id) {
        drop();
        return mgErrMemFull;
    }
    MgErr result = mgNoErr;
    if (kind == kImagePicture) {
        MgErr err = ConvertDSIM(id, h);
        if (mode == kModeCopy) AZDisposeHandle(h);
        else GiveBack(h);
        if (err) {
            DeallocateImage(id);
            return err;
        }
        IEntry(id)->kind = kImagePicture;
        *out = id;
        return mgNoErr;
    }
    uintptr_t word2 = 0;
    UHandle info = nullptr;
    if (kind == kImagePixmap) {
        info = AZNewHClr(int32(sizeof(PixmapInfo)));
        if (!info) {
            DeallocateImage(id);
            drop();
            return mgErrImageMemory;
        }
        PixmapInfo *pi = reinterpret_cast<PixmapInfo *>(*info);
        pi->bmap = h;
        pi->rect = Rect{0, 0, LoadNum<be16>(*h), LoadNum<be16>(*h + 2)};
        pi->depth = 1;
    } else if (kind == kImageCursor) {
        word2 = IMakeXCursor(*h);
    }
    if (mode == kModeDetach) {
        AZHNoPurge(h);
        MgErr err = RDetach(h);
        if (err == mgErrRsrcNotFound) result = err;
        else if (err) DBAssert(kDBSource, __LINE__, "a resource could not be detached");
    }
    ImageEntry *e = IEntry(id);
    e->flags = mode == kModeKept ? kImageRsrcKept : kImageOwnsData;
    e->kind = int16(kind);
    e->word[0] = info ? reinterpret_cast<uintptr_t>(info) : reinterpret_cast<uintptr_t>(h);
    e->word[1] = word2;
    *out = id;
    return result;
}

// Loads kind 1 or 4: a 128-byte copy of the 'ICON' (kind 1) or of the mask
// half of the 'ICN#' (kind 4). A family's ICON needs no 'ICN#' (needICN
// false): the family computes its mask when it has none.
MgErr LoadIcon(RsrcFileRefnum file, int32 kind, int32 id, ConstPStr name, bool needICN, ImageID *out) {
    UHandle icn = nullptr, icon = nullptr;
    if (kind == kImageICNMask || needICN)
        if (MgErr err = LookUp(file, kRsrcKindICNList, id, name, &icn)) return err;
    if (kind == kImageICON) {
        if (MgErr err = LookUp(file, kRsrcKindICON, id, name, &icon)) {
            GiveBack(icn);
            return err;
        }
    }
    const bool fits = kind == kImageICON ? AZGetHandleSize(icon) >= kIconDataSize
                                         : AZGetHandleSize(icn) >= kICNDataSize;
    UHandle copy = fits ? AZNewHandle(kIconDataSize) : nullptr;
    if (copy) {
        if (kind == kImageICON) memcpy(*copy, *icon, kIconDataSize);
        else memcpy(*copy, *icn + kIconDataSize, kIconDataSize);
    }
    GiveBack(icn);
    GiveBack(icon);
    if (!fits) return mgErrArg;
    if (!copy) return mgErrMemFull;
    return Convert(kind, copy, kModeCopy, out);
}

MgErr LoadOne(RsrcFileRefnum file, int32 kind, int32 id, ConstPStr name, int32 detach, bool familyMember,
              ImageID *out);

// ---- The computed mask ----

// The pixels of a family's icons, and its mask as the fill clears it.
struct MaskFill {
    const uint8 *icon = nullptr;  // 'ICON' rows of 4 bytes, or null
    const uint8 *icl4 = nullptr;  // rows of 16 bytes, or null
    const uint8 *icl8 = nullptr;  // rows of 32 bytes, or null
    uint8 *mask = nullptr;        // rows of 4 bytes; 1 = opaque

    static bool Bit(const uint8 *rows, int x, int y) { return rows[y * 4 + x / 8] & (0x80 >> (x % 8)); }
    // White, not yet cleared, and index 0 in each colour icon.
    bool Background(int x, int y) const {
        if (!Bit(mask, x, y)) return false;
        if (icon && Bit(icon, x, y)) return false;
        if (icl4 && ((icl4[y * 16 + x / 2] >> (x % 2 ? 0 : 4)) & 0xF)) return false;
        if (icl8 && icl8[y * 32 + x]) return false;
        return true;
    }
    void Clear(int x, int y) { mask[y * 4 + x / 8] &= uint8(~(0x80 >> (x % 8))); }

    // A 4-connected scan-line seed fill from (x, y) over the background.
    void Fill(int x, int y) {
        struct Segment {
            int y, xl, xr, dy;
        };
        constexpr int kStack = 256, kMax = kIconSide - 1;
        Segment stack[kStack];
        int sp = 0;
        auto push = [&](int py, int xl, int xr, int dy) {
            if (sp < kStack && py + dy >= 0 && py + dy <= kMax) stack[sp++] = Segment{py, xl, xr, dy};
        };
        if (!Background(x, y)) return;
        push(y, x, x, 1);
        push(y + 1, x, x, -1);
        while (sp > 0) {
            const Segment s = stack[--sp];
            const int dy = s.dy, x1 = s.xl, x2 = s.xr;
            y = s.y + dy;
            int l;
            for (x = x1; x >= 0 && Background(x, y); x--) Clear(x, y);
            bool skip = x >= x1;
            if (!skip) {
                l = x + 1;
                if (l < x1) push(y, l, x1 - 1, -dy);
                x = x1 + 1;
            } else {
                l = x1;
            }
            do {
                if (!skip) {
                    for (; x <= kMax && Background(x, y); x++) Clear(x, y);
                    push(y, l, x - 1, dy);
                    if (x > x2 + 1) push(y, x2 + 1, x - 1, -dy);
                }
                skip = false;
                for (x++; x <= x2 && !Background(x, y); x++) {
                }
                l = x;
            } while (x <= x2);
        }
    }
};

// Makes the mask of a family without one: opaque except the background
// connected to the border. Returns the new kind-4 image, 0 when memory or
// the table runs out. The family is named by id: making the mask's entry
// may move the table.
ImageID ComputeMask(ImageID family) {
    const ImageID id = AllocateImage();
    if (!id) return 0;
    UHandle mask = AZNewHandle(kIconDataSize);
    if (!mask) {
        DeallocateImage(id);
        return 0;
    }
    memset(*mask, 0xFF, kIconDataSize);
    MaskFill fill;
    auto data = [&](int word) -> const uint8 * {
        ImageID member = ImageID(IEntry(family)->word[word]);
        return member ? *reinterpret_cast<UHandle>(IEntry(member)->word[0]) : nullptr;
    };
    fill.icon = data(0);
    fill.icl4 = data(1);
    fill.icl8 = data(2);
    fill.mask = *mask;
    for (int i = 0; i < kIconSide; i++) {
        fill.Fill(0, i);
        fill.Fill(kIconSide - 1, i);
    }
    for (int i = 1; i < kIconSide - 1; i++) {
        fill.Fill(i, 0);
        fill.Fill(i, kIconSide - 1);
    }
    ImageEntry *e = IEntry(id);
    e->flags = kImageOwnsData;
    e->kind = kImageICNMask;
    e->word[0] = reinterpret_cast<uintptr_t>(mask);
    e->word[1] = 0;
    return id;
}

MgErr LoadFamily(RsrcFileRefnum file, int32 id, ConstPStr name, int32 detach, ImageID *out) {
    const ImageID family = AllocateImage();
    if (!family) return mgErrMemFull;
    IEntry(family)->kind = kImageFamily;
    IEntry(family)->flags = 0;
    uintptr_t words[4] = {};
    const int32 members[] = {kImageICON, kImageIcl4, kImageIcl8};
    for (int i = 0; i < 3; i++) {
        ImageID member = 0;
        LoadOne(file, members[i], id, name, detach, true, &member);
        words[i] = uintptr_t(member);
    }
    if (!words[0] && !words[1] && !words[2]) {
        DeallocateImage(family);
        return mgErrImageNotFound;
    }
    for (int i = 0; i < 3; i++) IEntry(family)->word[i] = words[i];
    ImageID mask = 0;
    LoadOne(file, kImageICNMask, id, name, detach, true, &mask);
    if (!mask && words[0]) mask = ComputeMask(family);
    IEntry(family)->word[3] = uintptr_t(mask);
    *out = family;
    return mgNoErr;
}

MgErr LoadOne(RsrcFileRefnum file, int32 kind, int32 id, ConstPStr name, int32 detach, bool familyMember,
              ImageID *out) {
    *out = 0;
    if (kind == kImageFamily) return LoadFamily(file, id, name, detach, out);
    if (kind == kImageICON || kind == kImageICNMask) return LoadIcon(file, kind, id, name, !familyMember, out);
    const uint32 type = RsrcTypeOf(kind);
    if (!type) return mgErrImageNotFound;
    if (kind == kImagePicc) {
        DBAssert(kDBSource, __LINE__, "picture callbacks are made only by ICreatePicc");
        return mgErrArg;
    }
    UHandle h = nullptr;
    if (MgErr err = LookUp(file, type, id, name, &h)) return err;
    // Nothing reads the data of these kinds on this platform.
    if (kind == kImagePICT || kind == kImageWDIB || kind == kImageWEMF) {
        GiveBack(h);
        return mgErrImageNotFound;
    }
    if (!ILongEnough(kind, h)) {
        GiveBack(h);
        return mgErrArg;
    }
    return Convert(kind, h, detach ? kModeDetach : kModeKept, out);
}

}  // namespace

bool ILongEnough(int32 kind, UHandle h) {
    const int32 size = IHandleSize(h);
    switch (kind) {
        case kImageICON:
        case kImageICNMask: return size >= kIconDataSize;
        case kImageIcl4: return size >= kIcl4DataSize;
        case kImageIcl8: return size >= kIcl8DataSize;
        case kImageCursor: return size >= kCursDataSize;
        case kImagePicture: return size >= kDSIMHeaderSize;
        case kImagePixmap: {
            if (size < 4) return false;
            const int32 height = LoadNum<be16>(*h), width = LoadNum<be16>(*h + 2);
            if (height < 0 || width < 0) return false;
            const int64 rowBytes = (int64(width) + 15) / 16 * 2;
            return rowBytes * height <= int64(size) - 4;
        }
        default: return true;
    }
}

// ---- Getting and storing ----

extern "C" MgErr IGet(RsrcFileRefnum file, int32 kind, int32 id, ImageID *out, int32 detach) {
    if (!out) return mgErrArg;
    return LoadOne(file, kind & 0xFF, id, nullptr, detach, false, out);
}

extern "C" MgErr IGetNamed(RsrcFileRefnum file, int32 kind, ConstPStr name, ImageID *out, int32 detach) {
    if (!out) return mgErrArg;
    if (!name) {
        *out = 0;
        return mgErrArg;
    }
    return LoadOne(file, kind & 0xFF, 0, name, detach, false, out);
}

extern "C" MgErr IAdd(ImageID id, RsrcFileRefnum file, ConstPStr name, int32 rsrcId) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return mgErrArg;
    const ImageEntry e = *IEntry(id);
    switch (e.kind) {
        case kImageICON:
        case kImageIcl4:
        case kImageIcl8:
        case kImageICNMask: {
            UHandle copy = reinterpret_cast<UHandle>(e.word[0]);
            if (MgErr err = AZHandToHand(&copy)) return err;
            // A mask alone is stored as a whole 'ICN#' (its icon half the
            // mask too), so that it loads again.
            if (e.kind == kImageICNMask) {
                if (MgErr err = AZSetHandleSize(copy, kICNDataSize)) {
                    AZDisposeHandle(copy);
                    return err;
                }
                memcpy(*copy + kIconDataSize, *copy, kIconDataSize);
            }
            MgErr err = RAdd(copy, file, RsrcTypeOf(e.kind), rsrcId, name);
            if (err) {
                DBPrintf("error adding resource! err = %ld", long(err));
                AZDisposeHandle(copy);
            }
            return err;
        }
        case kImageFamily:
            for (int i = 0; i < 3; i++) {
                if (!e.word[i]) continue;
                if (MgErr err = IAdd(ImageID(e.word[i]), file, name, rsrcId)) {
                    DBPrintf(i == 0 ? "error calling IAdd (2)! err = %ld" : "error calling IAdd (3)! err = %ld",
                             long(err));
                    return err;
                }
            }
            return mgNoErr;
        default:
            return mgNoErr;
    }
}

extern "C" MgErr IGetFile(void *, void *, void *, void *) { return mgErrImageNotFound; }

// ---- Creating ----

namespace {

// Allocates an entry and a cleared info record of size bytes.
// Returns: mgNoErr; mgErrMemFull when no entry is free; mgErrImageMemory
// when the record cannot be made (the entry is freed again).
MgErr NewEntryWithInfo(int32 size, ImageID *id, UHandle *info) {
    *id = AllocateImage();
    if (!*id) return mgErrMemFull;
    *info = AZNewHClr(size);
    if (!*info) {
        DeallocateImage(*id);
        *id = 0;
        return mgErrImageMemory;
    }
    return mgNoErr;
}

}  // namespace

extern "C" MgErr ICreatePostScript(WindHandle window, int32 depth, File file, ImageID *out, UHandle printRecord) {
    if (!out) return mgErrArg;
    *out = 0;
    ImageID id = 0;
    UHandle info = nullptr;
    if (MgErr err = NewEntryWithInfo(int32(sizeof(PostScriptInfo)), &id, &info)) return err;
    PostScriptInfo *pi = reinterpret_cast<PostScriptInfo *>(*info);
    pi->depth = depth ? depth : gDWindowHooks.depth(window);
    pi->file = file;
    pi->printRecord = printRecord;
    ImageEntry *e = IEntry(id);
    e->flags = 0;
    e->kind = PostScriptImage;
    e->word[0] = reinterpret_cast<uintptr_t>(info);
    *out = id;
    return mgNoErr;
}

extern "C" MgErr ICreatePicc(PiccProc proc, int32 refcon, ImageID *out) {
    if (!out) return mgErrArg;
    *out = AllocateImage();
    if (!*out) return mgErrMemFull;
    ImageEntry *e = IEntry(*out);
    e->flags = 0;
    e->kind = kImagePicc;
    e->word[0] = reinterpret_cast<uintptr_t>(proc);
    e->word[1] = uintptr_t(intptr_t(refcon));
    e->word[2] = e->word[3] = 0;
    return mgNoErr;
}

MgErr ISendPicc(ImageID id, int32 message, PiccParams *params, int32 *answer) {
    // Id 0 is the answer of a built-in graphic that could not be made: it is
    // refused before any check.
    if (!(id & 0xFFFF) || !ICheckImage(id, kDBSource, __LINE__)) return mgErrNotSupported;
    ImageEntry *e = IEntry(id);
    if (e->kind != kImagePicc) return mgErrNotSupported;
    const int32 got = reinterpret_cast<PiccProc>(e->word[0])(message, &e->word[1], params);
    if (answer) *answer = got;
    return mgNoErr;
}

extern "C" MgErr ICallPiccCallback(ImageID id, int32 message, PiccParams *params) {
    return ISendPicc(id, message, params, nullptr);
}

extern "C" MgErr ICreatePict(WindHandle window, const Rect *frame, int32 depth, UHandle data, int32 flags,
                             ImageID *out) {
    if (!out) return mgErrArg;
    *out = 0;
    int32 size = 0;
    if (data) {
        size = (flags & kImagePictAZData) ? AZGetHandleSize(data) : DSGetHandleSize(data);
        if (size < 4) return mgErrArg;
    }
    ImageID id = 0;
    UHandle info = nullptr;
    if (MgErr err = NewEntryWithInfo(int32(sizeof(PictInfo)), &id, &info)) return err;
    int32 defs = 0;
    if (data) {
        // Count the pen and font records, up to the first record whose
        // length is negative or runs past the data.
        int32 remaining = size - 4;
        const uint8 *p = *data + 4;
        while (remaining > 0) {
            if (remaining < kPictRecordHeader) {
                DBPrintf("ICreatePict: pictDataSize<0...  opcode=%d dataSize=%d(+6)\t pictSize=%d", 0, 0,
                         int(int16(remaining - kPictRecordHeader)));
                break;
            }
            int16 opcode = LoadNum<be16>(p);
            int32 length = int32(LoadNum<be32>(p + 2));
            if (length < 0 || length > remaining - kPictRecordHeader) {
                DBPrintf("ICreatePict: pictDataSize<0...  opcode=%d dataSize=%d(+6)\t pictSize=%d", int(opcode),
                         int(int16(length)), int(int16(int64(remaining) - kPictRecordHeader - length)));
                break;
            }
            if (opcode == kPictOpPenDef || opcode == kPictOpFontDef) defs++;
            p += kPictRecordHeader + length;
            remaining -= kPictRecordHeader + length;
        }
        StoreNum(*data, ube32(uint32(size - 4)));
    } else {
        data = AZNewHClr(4);
        if (!data) {
            AZDisposeHandle(info);
            DeallocateImage(id);
            return mgErrImageMemory;
        }
    }
    PictInfo *pi = reinterpret_cast<PictInfo *>(*info);
    pi->frame = frame ? *frame : Rect{0, 0, 0, 0};
    pi->depth = depth ? depth : gDWindowHooks.depth(window);
    pi->defs = uintptr_t(defs);
    ImageEntry *e = IEntry(id);
    e->flags = int16((flags & ~kImagePictAZData) | kImageOwnsData);
    e->kind = kImagePicture;
    e->word[0] = reinterpret_cast<uintptr_t>(data);
    e->word[1] = reinterpret_cast<uintptr_t>(info);
    e->word[2] = e->word[3] = 0;
    *out = id;
    return mgNoErr;
}

namespace {

bool ValidPixmapDepth(int32 depth) {
    for (int i = 0; i < gXPixmapFormatCount; i++)
        if (gXPixmapFormats[i].depth == depth) return true;
    return false;
}

// An X pixmap of width x height at depth on the screen of drawable; 0 when
// the server refuses it or memory runs out.
Pixmap NewXPixmap(Drawable drawable, int32 width, int32 height, int32 depth) {
    XErrorTrap trap;
    Pixmap pixmap = 0;
    if (depth == 1) {
        // A cleared bitmap in rows of whole 16-bit words.
        const int64 bytes = IConvRowBytes(1, width) * height;
        if (bytes > INT32_MAX) return 0;
        std::vector<uint8> bits;
        try {
            bits.assign(size_t(bytes), 0);
        } catch (const std::bad_alloc &) {
            return 0;
        }
        pixmap = OurXCreatePixmapFromData(gDisplay, drawable, bits.data(), width, height, 1, 16);
    } else {
        pixmap = gXDoor.XCreatePixmap(gDisplay, drawable, unsigned(width), unsigned(height), unsigned(depth));
    }
    if (trap.Sync() != Success) {
        // The request failed: no pixmap exists under the id.
        return 0;
    }
    return pixmap;
}

}  // namespace

extern "C" MgErr ICreatePixmap(WindHandle window, const Rect *r, int32 depth, ImageID *out) {
    if (!out || !r) return mgErrArg;
    *out = 0;
    if (!window) window = gCurWind;
    if (!depth) depth = gDWindowHooks.depth(window);
    else if (depth != 1 && !ValidPixmapDepth(depth)) depth = gDWindowHooks.depth(window);
    const int32 width = int32(r->right) - r->left, height = int32(r->bottom) - r->top;
    ImageID id = 0;
    UHandle info = nullptr;
    if (MgErr err = NewEntryWithInfo(int32(sizeof(PixmapInfo)), &id, &info)) return err;
    Pixmap pixmap = 0;
    // An empty pixmap is an X error that would end the program.
    if (width >= 1 && height >= 1 && depth >= 1 && gDisplay) {
        Drawable on = window ? gDWindowHooks.xWindow(window) : 0;
        if (!on) on = gImageHooks.topLevel();
        if (!on) on = gXDoor.XRootWindow(gDisplay, gXDoor.XDefaultScreen(gDisplay));
        pixmap = NewXPixmap(on, width, height, depth);
    }
    if (!pixmap) {
        AZDisposeHandle(info);
        DeallocateImage(id);
        return mgErrImageMemory;
    }
    PixmapInfo *pi = reinterpret_cast<PixmapInfo *>(*info);
    pi->bmap = nullptr;
    pi->rect = *r;
    pi->depth = depth;
    ImageEntry *e = IEntry(id);
    e->flags = kImageOwnsData;
    e->kind = kImagePixmap;
    e->word[0] = reinterpret_cast<uintptr_t>(info);
    e->word[1] = uintptr_t(pixmap);
    *out = id;
    return mgNoErr;
}

extern "C" MgErr ICreateSubImage(ImageID parent, const Rect *r, ImageID *out) {
    if (!out || !r) return mgErrArg;
    *out = 0;
    if (!ICheckImage(parent, kDBSource, __LINE__)) return mgErrArg;
    const int32 width = int32(r->right) - r->left, height = int32(r->bottom) - r->top;
    // The entry holds the size in signed bytes.
    if (width < 0 || height < 0 || width > 127 || height > 127) return mgErrArg;
    const ImageID id = AllocateImage();
    if (!id) return mgErrMemFull;
    ImageEntry *e = IEntry(id);
    e->flags = 0;
    e->kind = kImageSubImage;
    e->word[0] = e->word[1] = e->word[2] = e->word[3] = 0;
    e->sub = ImageSubRect{int16(parent & 0xFFFF), r->left, r->top, int8(width), int8(height)};
    *out = id;
    return mgNoErr;
}

extern "C" MgErr ICreateWindowImage(ImageID *out, WindHandle window) {
    if (!out) return mgErrArg;
    *out = AllocateImage();
    if (!*out) return mgErrMemFull;
    ImageEntry *e = IEntry(*out);
    e->flags = 0;
    e->kind = kImageWindow;
    e->word[0] = reinterpret_cast<uintptr_t>(window);
    return mgNoErr;
}

extern "C" MgErr IImageToImage(ImageID source, ImageID *out) {
    if (!out) return mgErrArg;
    *out = 0;
    const ImageID id = AllocateImage();
    if (!id) return mgErrMemFull;
    if (!ICheckImage(source, kDBSource, __LINE__)) {
        DeallocateImage(id);
        return mgErrArg;
    }
    const ImageEntry src = *IEntry(source);
    if (src.kind == kImagePicture) {
        UHandle info = reinterpret_cast<UHandle>(src.word[1]);
        UHandle data = reinterpret_cast<UHandle>(src.word[0]);
        MgErr err = AZHandToHand(&info);
        if (!err) {
            err = IsAZHandle(data) ? AZHandToHand(&data) : DSHandToHand(&data);
            if (err) AZDisposeHandle(info);
        }
        if (err) {
            DeallocateImage(id);
            return err;
        }
        // A picture that records keeps its dictionary in the defs word: the
        // copy takes its count.
        PictInfo *pi = reinterpret_cast<PictInfo *>(*info);
        pi->defs = uintptr_t(IPictDefCount(source));
        ImageEntry *e = IEntry(id);
        // The copy owns its data, and duplicates of the nested objects below.
        e->flags = int16(src.flags & (kImageOwnsData | kImagePictRawPens));
        e->kind = kImagePicture;
        e->word[0] = reinterpret_cast<uintptr_t>(data);
        e->word[1] = reinterpret_cast<uintptr_t>(info);
        e->word[2] = e->word[3] = 0;
        if (MgErr dupErr = IDuplicateNested(source, id)) {
            IRelease(id);
            return dupErr;
        }
    } else if (src.kind == kImagePicc) {
        *IEntry(id) = src;
    } else {
        DeallocateImage(id);
        DBAssert(kDBSource, __LINE__, "only pictures and picture callbacks are copied");
        return mgErrArg;
    }
    *out = id;
    return mgNoErr;
}

// ---- The bitmap of a picture ----

extern "C" void IGetQBPictBits(ImageID id, UHandle out) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return;
    const ImageEntry e = *IEntry(id);
    UHandle data = reinterpret_cast<UHandle>(e.word[0]);
    if (e.kind != kImagePicture || !data || !out) return;
    int32 rows = 0, rowBytes = 0, length = -1, pixels = 0, at = -1;
    PictWalk(data, [&](int16 opcode, const uint8 *payload, int32 size) {
        if (opcode != kPictOpBits) return true;
        // The bits record: pixel-data length, bounds, depth, colours, colour
        // count and table; every field has to lie inside the record.
        if (size < 24) return false;
        const int32 n = LoadNum<be16>(payload + 22);
        const int32 start = n ? 26 + (n + 1) * 8 : 24;
        const int32 len = int32(LoadNum<be32>(payload));
        const int32 top = LoadNum<be16>(payload + 4), left = LoadNum<be16>(payload + 6);
        const int32 bottom = LoadNum<be16>(payload + 8), right = LoadNum<be16>(payload + 10);
        const int32 depth = LoadNum<be16>(payload + 12);
        const int64 h = int64(bottom) - top, w = int64(right) - left;
        if (n < 0 || len < 0 || start > size || len > size - start || h < 0 || w < 0 || depth < 1 || depth > 32)
            return false;
        const int64 rb = (w * depth + 15) / 16 * 2;
        if (rb * h > len) return false;
        rows = int32(h);
        rowBytes = int32(rb);
        length = len;
        pixels = start;
        at = int32(payload - *data);
        return false;
    });
    if (length < 0 || int64(length) + 8 > INT32_MAX) return;
    if (DSSetHandleSize(out, length + 8) != mgNoErr) return;
    memcpy(*out, &rows, 4);
    memcpy(*out + 4, &rowBytes, 4);
    memcpy(*out + 8, *data + at + pixels, size_t(length));
}
