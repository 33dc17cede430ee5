// What the move and re-size tests share: picture-callback images that
// record the bounds changes they are told of (message 5), a two-frame big
// cosmetic, and a data space holding a scale's private data.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "exec/panelrecords.h"
#include "graphics/image.h"
#include "objects/fpobject.h"
#include "platform/qbmemory.h"
#include "types/dataspace.h"
#include "tests/objects/panelbuild.h"

// One message 5 an image heard: which image (its refcon), the new and the
// old rectangle.
struct BoundsTold {
    int32 refcon;
    Rect now, old;
};
inline std::vector<BoundsTold> gBoundsTold;
// How much a recording image widens every rectangle it is told of (its
// adjustment of the new rectangle).
inline int32 gImageWidens = 0;

inline int32 RecordingPicc(int32 message, uintptr_t *storage, PiccParams *params) {
    if (message == kPiccBoundsChanged) {
        gBoundsTold.push_back({int32(storage[0]), *params->rect, *params->otherRect});
        params->rect->right = int16(params->rect->right + gImageWidens);
    }
    return 0;
}

// The image manager with recording images made on demand, all released at
// the end.
struct RecordingImages {
    RecordingImages() {
        IInit(64);
        gBoundsTold.clear();
        gImageWidens = 0;
    }
    ~RecordingImages() {
        for (ImageID id : made)
            if (IIsImage(id)) IRelease(id);
    }
    // A new image whose calls carry refcon.
    ImageID Make(int32 refcon) {
        ImageID id = 0;
        EXPECT_EQ(ICreatePicc(RecordingPicc, refcon, &id), mgNoErr);
        made.push_back(id);
        return id;
    }
    std::vector<int32> ToldRefcons() const {
        std::vector<int32> out;
        for (const BoundsTold &b : gBoundsTold) out.push_back(b.refcon);
        return out;
    }
    std::vector<ImageID> made;
};

// The frames of a big multi-frame cosmetic of two: frame 0 (0,0,10,10) with
// image 7, frame 1 (0,0,20,20) without image and on show; the object is
// solid, with the flags given, over frame 1.
constexpr int32 kBigFrame0 = kMultiCosmFramesAt, kBigFrame1 = kMultiCosmFramesAt + kBigFrameSize;
inline int32 NewTwoFrameBigCosmetic(PanelBuild &p, RecordingImages &images, uint32 flags) {
    const int32 cosm = p.New(kClassBigMultiCosmetic, kMultiCosmFramesAt + 2 * kBigFrameSize);
    p.SetHalf(cosm, kMultiCosmCountAt, 2);
    p.SetHalf(cosm, kMultiCosmCurrentAt, 1);
    p.SetRectAt(cosm, kBigFrame0, Rect{0, 0, 10, 10});
    p.SetRectAt(cosm, kBigFrame1, Rect{0, 0, 20, 20});
    p.SetWord(cosm, kBigFrame0 + kBigFrameImageAt, images.Make(7));
    p.SetBounds(cosm, 0, 0, 20, 20);
    p.SetFlags(cosm, kFPObjSolid | flags);
    return cosm;
}

// A data space of the built panel with a scale's private data at
// kScaleDataAt.
struct ScaleDataSpace : PanelDataSpace {
    static constexpr int32 kScaleDataAt = 600;
    // The pixel geometry of a scale's private data: centre v, h, radius,
    // pixel start and end (int16 each, from byte 72 of the record).
    static constexpr int32 kCentreAt = 72, kPixStartAt = 78, kPixEndAt = 80;
    explicit ScaleDataSpace(PanelBuild &built) : PanelDataSpace(built, 1024) {}
    int16 Get(int32 field) {
        int16 v;
        memcpy(&v, *ds + kScaleDataAt + field, 2);
        return v;
    }
    void Set(int32 field, int16 v) { memcpy(*ds + kScaleDataAt + field, &v, 2); }
};
