// The images of cosmetic parts: the loading of stored image words with the
// 'PICC' data of built-in graphics and the sharing of custom images through
// the custom image table, their copies and releases, the images of objects
// made from scripts, and the moving of an image's rectangle.
#include "objects/cosmimage.h"

#include <cstring>

#include "exec/exechooks.h"
#include "graphics/image.h"
#include "loader/heapload.h"
#include "objects/objsupport.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

constexpr const char kDBSource[] = "cosmimage";

constexpr int32 kEntrySize = int32(sizeof(CustomPict));
static_assert(kEntrySize == 6, "the table's entries are three int16");

CustomPict *Entries() { return reinterpret_cast<CustomPict *>(*gCustomPicts); }

// The index of the entry whose field matches, or -1.
int32 FindByImage(int32 image) {
    for (int32 i = 0; i < gNumCustomPicts; i++)
        if (uint16(Entries()[i].imageID) == uint16(image)) return i;
    return -1;
}
int32 FindByRsrc(int32 rsrcID) {
    for (int32 i = 0; i < gNumCustomPicts; i++)
        if (Entries()[i].rsrcID == rsrcID) return i;
    return -1;
}

// One more user of entry i; false when its count is at its limit (a panel
// with more users of one image than the count holds is refused rather than
// have the count wrap and the image released under its users).
bool AddUser(int32 i) {
    if (Entries()[i].useCount == INT16_MAX) return false;
    Entries()[i].useCount = int16(Entries()[i].useCount + 1);
    return true;
}

int32 CustomWord(int32 image) { return kImageRefCustom | ImageRefID(image); }

// The word of built-in graphic n, or 0 when n names no image of the tables
// (a number outside them, or before they are made). A graphic with data
// gets a private copy; when that copy cannot be made the table's own image
// must not become the object's (its release would free the table's), so
// *err says memory full.
int32 BuiltInWord(int32 n, MgErr *err) {
    *err = mgNoErr;
    const int32 word = GetBuiltInImage(n);
    if (ImageRefID(word) == 0) return 0;
    if (!InternalImageHasData(word, 0)) return word;
    const int32 shared = IndexFPImagesTable(-ImageRefHigh(word));
    if (ImageRefID(shared) == ImageRefID(word)) {
        *err = mgErrMemFull;
        return 0;
    }
    return word;
}

// Sends message to the picture-callback image of word with the block.
MgErr SendPicc(int32 word, int32 message, PiccParams *params) { return ICallPiccCallback(word, message, params); }

// The built-in part of QBLoadImage: graphic number n into *word.
MgErr LoadBuiltIn(RsrcFileRefnum file, int32 n, int32 *word, Rect *bounds, int32 version) {
    MgErr err = mgNoErr;
    *word = BuiltInWord(n, &err);
    if (err) return err;
    if (!*word) {
        DBPrintf("QBLoadImage: no built-in image %ld", n);
        return mgErrArg;
    }
    if (InternalImageHasData(*word, version)) {
        UHandle data = nullptr;
        if (MgErr e = LoadHandle(file, kImageRsrcPICC, &data)) return e;
        if (AZGetHandleSize(data) != kStoredPiccSize) {
            DBPrintf("QBLoadImage: 'PICC' data of %ld bytes", AZGetHandleSize(data));
            AZDisposeHandle(data);
            return mgErrArg;
        }
        PiccParams params{};
        params.data = data;
        params.version = uint32(version);
        err = SendPicc(*word, kPiccLoadData, &params);
        AZDisposeHandle(data);
        return err;
    }
    if (InternalImageHasData(*word, 0)) {
        PiccParams params{};
        Rect none{};
        params.rect = bounds ? bounds : &none;
        return SendPicc(*word, kPiccInit, &params);
    }
    return mgNoErr;
}

// The custom part of QBLoadImage: resource r into *word.
MgErr LoadCustom(RsrcFileRefnum file, int32 r, int32 *word) {
    *word = 0;
    if (const int32 i = FindByRsrc(r); i >= 0) {
        if (!AddUser(i)) return mgErrArg;
        *word = CustomWord(Entries()[i].imageID);
        return mgNoErr;
    }
    // A sound panel numbers its resources in load order: the first use of
    // an image carries the next id. One that does not is damaged.
    if (const int32 next = GetRsrcCounter(); next != r) {
        DBPrintf("QBLoadImage: custom image %ld where the counter is at %ld", r, next);
        return mgErrArg;
    }
    ImageID image = 0;
    MgErr err = mgNoErr;
    for (int32 kind : {kImageWDIB, kImagePicture, kImageFamily}) {
        image = 0;
        err = IGet(file, kind, r, &image, 1);
        if (!err) break;
        // A detach that failed leaves an image made: it is not kept.
        if (image) IRelease(image);
        image = 0;
    }
    if (err) return err;
    *word = image;
    return QBAddImage(word, int16(r));
}

}  // namespace

UHandle gCustomPicts = nullptr;
int32 gNumCustomPicts = 0;
int32 gClipImage = 0;
Rect gClipBounds = {};

void InitCustomPicts(void) {
    if (!gCustomPicts) gCustomPicts = AZNewHandle(0);
}

MgErr QBLoadImage(RsrcFileRefnum file, int32 *word, Rect *bounds, int32 version) {
    const int32 stored = *word;
    if (stored == 0) return mgNoErr;
    const int32 high = ImageRefHigh(stored);
    MgErr err = mgNoErr;
    if (high < 0) {
        err = LoadBuiltIn(file, -high, word, bounds, version);
    } else if (high == 0) {
        DBPrintf("QBLoadImage: bare image id %lx", uint32(stored));
        *word = 0;
        err = mgErrArg;
    } else {
        err = LoadCustom(file, high, word);
    }
    if (err && *word) {
        // A built-in graphic's image is the object's own only when it has
        // data; a custom image is not in the table yet.
        if (ImageRefHigh(*word) >= 0 || InternalImageHasData(*word, 0)) IRelease(*word);
        *word = 0;
    }
    return err;
}

MgErr QBAddImage(int32 *word, int16 rsrcID) {
    const int32 w = *word;
    if (w == 0 || ImageRefHigh(w) < 0) return mgNoErr;
    if (const int32 i = FindByImage(w); i >= 0) {
        if (!AddUser(i)) return mgErrArg;
        *word = CustomWord(w);
        return mgNoErr;
    }
    InitCustomPicts();
    if (!gCustomPicts) return mgErrMemFull;
    if (MgErr err = AZSetHandleSize(gCustomPicts, (gNumCustomPicts + 1) * kEntrySize)) return err;
    Entries()[gNumCustomPicts] = CustomPict{rsrcID, 1, int16(ImageRefID(w))};
    gNumCustomPicts++;
    *word = CustomWord(w);
    return mgNoErr;
}

MgErr QBCopyImage(int32 *word) {
    const int32 w = *word;
    if (w == 0) return mgNoErr;
    const int32 high = ImageRefHigh(w);
    if (high == 0) {
        DBAssert(kDBSource, __LINE__, "QBCopyImage of a bare image id");
        return mgErrArg;
    }
    if (high > 0) {
        const int32 i = FindByImage(w);
        if (i < 0) {
            DBAssert(kDBSource, __LINE__, "QBCopyImage of an unknown custom image");
            return mgErrArg;
        }
        return AddUser(i) ? mgNoErr : mgErrArg;
    }
    if (!InternalImageHasData(w, 0)) return mgNoErr;
    ImageID copy = 0;
    if (MgErr err = IImageToImage(w, &copy)) return err;
    *word = int32((uint32(w) & 0xFFFF0000u) | uint32(ImageRefID(copy)));
    return mgNoErr;
}

MgErr QBDisposeImage(int32 word) {
    if (word == 0) return mgNoErr;
    const int32 high = ImageRefHigh(word);
    if (high < 0) {
        if (InternalImageHasData(word, 0)) IRelease(word);
        return mgNoErr;
    }
    if (high == 0) {
        DBAssert(kDBSource, __LINE__, "QBDisposeImage of a bare image id");
        return mgNoErr;
    }
    const int32 i = FindByImage(word);
    if (i < 0) {
        DBAssert(kDBSource, __LINE__, "QBDisposeImage of an unknown custom image");
        return mgNoErr;
    }
    Entries()[i].useCount = int16(Entries()[i].useCount - 1);
    if (Entries()[i].useCount > 0) return mgNoErr;
    const int32 image = Entries()[i].imageID;
    memmove(Entries() + i, Entries() + i + 1, size_t(gNumCustomPicts - i - 1) * sizeof(CustomPict));
    gNumCustomPicts--;
    // Shrinking cannot fail in a way that loses an entry.
    (void)AZSetHandleSize(gCustomPicts, gNumCustomPicts * kEntrySize);
    IRelease(image);
    return mgNoErr;
}

MgErr QBLoadConfigImage(int32 kind, int32 number, int32 *word, Rect *rect) {
    switch (kind) {
        case kConfigImageBuiltIn: {
            MgErr err = mgNoErr;
            *word = BuiltInWord(number, &err);
            PiccParams params{};
            params.rect = rect;
            if (*word) (void)SendPicc(*word, kPiccInit, &params);
            return mgNoErr;
        }
        case kConfigImageClip: {
            *word = gClipImage;
            const MgErr err = ImageRefHigh(*word) == 0 ? QBAddImage(word, kCustomPictNoRsrc) : QBCopyImage(word);
            if (err) DBPrintf("QBLoadConfigImage: the clipboard image, error %ld", err);
            *rect = gClipBounds;
            return err;
        }
        case kConfigImageRsrc: {
            ClearCustomImageIDs();
            *word = int32(uint32(number) << 16);
            const int32 saved = GetRsrcCounter() - 1;
            SetRsrcCounter(number - 1);
            const MgErr err = QBLoadImage(RsrcFileRefnum(gEngineHooks.appResFile()), word, rect, 0);
            if (err) DBPrintf("QBLoadConfigImage: custom image %ld, error %ld", number, err);
            SetRsrcCounter(saved);
            return err;
        }
        default:
            DBAssert(kDBSource, __LINE__, "QBLoadConfigImage: unknown image kind");
            return mgErrArg;
    }
}

void ClearCustomImageIDs(void) {
    for (int32 i = 0; i < gNumCustomPicts; i++) Entries()[i].rsrcID = kCustomPictNoRsrc;
}

void OffsetCosm(Rect *r, int32 word, const Point *delta) {
    const Rect old = *r;
    DOffsetRect(r, delta->h, delta->v);
    if (!word) return;
    PiccParams params{};
    params.rect = r;
    params.otherRect = const_cast<Rect *>(&old);
    (void)SendPicc(word, kPiccBoundsChanged, &params);
}
