// Stand-in for the image table: a fixed table whose entries are free or
// window images, enough for the platform start-up's shared window image.
#include <new>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"

#include "graphics/imagestandin.h"

namespace {

constexpr int32 kWindowImageKind = 13;

struct ImageEntry {
    int32 kind;         // 0 free
    intptr_t window;    // the window a window image stands for
};

std::vector<ImageEntry> *gImages;

}  // namespace

void IInit(int32 n) {
    if (gImages) IFinish();
    gImages = new (std::nothrow) std::vector<ImageEntry>();
    if (!gImages || n < 0) {
        DBAssert("image", __LINE__, "the image table cannot be made");
        return;
    }
    gImages->assign(size_t(n), ImageEntry{0, 0});
}

void IFinish() {
    delete gImages;
    gImages = nullptr;
}

MgErr ICreateWindowImage(ImageID *out, intptr_t window) {
    if (!out) return mgErrArg;
    *out = 0;
    if (!gImages) return mgErrNotEnabled;
    for (size_t i = 0; i < gImages->size(); i++) {
        ImageEntry &e = (*gImages)[i];
        if (e.kind) continue;
        e.kind = kWindowImageKind;
        e.window = window;
        *out = ImageID(i + 1);
        return mgNoErr;
    }
    return mgErrMemFull;
}

bool IWindowImageWindow(ImageID id, intptr_t *window) {
    if (!gImages || id < 1 || size_t(id) > gImages->size()) return false;
    const ImageEntry &e = (*gImages)[size_t(id) - 1];
    if (e.kind != kWindowImageKind) return false;
    if (window) *window = e.window;
    return true;
}

int32 IImageTableSize() {
    return gImages ? int32(gImages->size()) : 0;
}
