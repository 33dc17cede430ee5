// The image stand-in: a small table of icon families held as raw copies of
// their resources, for VI libraries, which store the palette icons of the
// application resource file in every library they create.
#include "shell/iconstandin.h"

#include <cstring>
#include <mutex>

#include "exec/virecbits.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

static const char kDBSource[] = "iconstandin";

namespace {

// The resources of an icon family, in the order they are stored.
constexpr uint32 kIconFamilyTypes[] = {kRsrcKindICON, kRsrcKindIcl4, kRsrcKindIcl8, kRsrcKindICNList};
constexpr int32 kIconFamilyParts = int32(sizeof kIconFamilyTypes / sizeof kIconFamilyTypes[0]);

struct Image {
    int32 refs;          // 0: the slot is free
    RsrcFileRefnum file;
    int32 kind;
    int32 id;
    UHandle parts[kIconFamilyParts];  // copies; null where the file has none
};

std::mutex gImageLock;
Image gImages[kImageTableSlots];

// The slot of an image id, or null when it is not held. Caller holds the lock.
Image *Held(int32 image) {
    if (image < 1 || image > kImageTableSlots) return nullptr;
    Image *im = &gImages[image - 1];
    return im->refs > 0 ? im : nullptr;
}

void FreeImage(Image *im) {
    for (UHandle &h : im->parts) {
        if (h) AZDisposeHandle(h);
        h = nullptr;
    }
    im->refs = 0;
}

// A copy of a handle's bytes in a new AZ handle, or null.
UHandle CopyOf(UHandle h) {
    UHandle copy = h;
    return AZHandToHand(&copy) == mgNoErr ? copy : nullptr;
}

}  // namespace

extern "C" MgErr IGet(RsrcFileRefnum ref, int32 kind, int32 id, int32 *image, int32) {
    if (!image) return mgErrArg;
    *image = 0;
    if (kind != kImageKindIconFamily) return mgErrArg;
    std::lock_guard<std::mutex> lock(gImageLock);
    Image *free = nullptr;
    for (int32 i = 0; i < kImageTableSlots; i++) {
        Image &im = gImages[i];
        if (im.refs > 0 && im.file == ref && im.kind == kind && im.id == id) {
            im.refs++;
            *image = i + 1;
            return mgNoErr;
        }
        if (!free && im.refs == 0) free = &im;
    }
    if (!free) return mgErrMemFull;
    Image fresh{1, ref, kind, id, {}};
    bool any = false;
    for (int32 p = 0; p < kIconFamilyParts; p++) {
        UHandle h = nullptr;
        MgErr err = RGet(ref, kIconFamilyTypes[p], id, &h);
        if (err == mgErrRsrcNotFound) continue;
        if (!err && !(fresh.parts[p] = CopyOf(h))) err = mgErrMemFull;
        if (err) {
            FreeImage(&fresh);
            return err;
        }
        any = true;
    }
    if (!any) return mgErrImageNotFound;
    *free = fresh;
    *image = int32(free - gImages) + 1;
    return mgNoErr;
}

extern "C" MgErr IAdd(int32 image, RsrcFileRefnum ref, ConstPStr name, int32 id) {
    std::lock_guard<std::mutex> lock(gImageLock);
    Image *im = Held(image);
    if (!im) {
        DBAssert(kDBSource, __LINE__, "IAdd: not an image");
        return mgErrArg;
    }
    for (int32 p = 0; p < kIconFamilyParts; p++) {
        if (!im->parts[p]) continue;
        UHandle copy = CopyOf(im->parts[p]);
        MgErr err = copy ? RAdd(copy, ref, kIconFamilyTypes[p], id, name) : mgErrMemFull;
        if (err) {
            if (copy) AZDisposeHandle(copy);
            DBPrintf("IAdd: adding image %ld as id %ld failed, error %ld", image, id, err);
            return err;
        }
    }
    return mgNoErr;
}

extern "C" void IRelease(int32 image) {
    std::lock_guard<std::mutex> lock(gImageLock);
    Image *im = Held(image);
    if (!im) {
        DBAssert(kDBSource, __LINE__, "IRelease: not an image");
        return;
    }
    if (--im->refs == 0) FreeImage(im);
}

extern "C" int32 IRefCount(int32 image) {
    std::lock_guard<std::mutex> lock(gImageLock);
    Image *im = Held(image);
    return im ? im->refs : 0;
}
