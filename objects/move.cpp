// The Move methods (slot 26) of the panel classes: an object shifts, with
// everything drawn as part of it, by a pixel delta; cached images that the
// move makes stale are released. Moves change coordinates only: callers
// invalidate the old place (left in gOldPartRect) and the new one.
#include "objects/move.h"

#include <cstddef>

#include "graphics/image.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/resize.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "types/dataspace.h"
#include "windows/textrec.h"

Rect gOldPartRect;

namespace {

constexpr const char *kDBSource = "move";

// The pixel geometry in a scale's private data (native int16 fields after
// the nine float64 ones): the centre (v, h) and radius of a round scale,
// the pixel start and end of a linear one.
constexpr int32 kScaleCentreAt = 72;
constexpr int32 kScalePixStartAt = 78;
constexpr int32 kScalePixEndAt = 80;



// Moves the stored rectangle at `at` by the delta.
void OffsetStored(ObjHeap heap, int32 object, int32 at, const Point *delta) {
    Rect r = FromStoredRect(ObjField<StoredRect>(heap, object, at));
    DOffsetRect(&r, delta->h, delta->v);
    ObjField<StoredRect>(heap, object, at) = ToStoredRect(r);
}

// Moves the stored rectangle at `at` by the delta, telling the image of
// word (message 5) the new and the old rectangle.
void OffsetStoredCosm(ObjHeap heap, int32 object, int32 at, int32 word, const Point *delta) {
    Rect r = FromStoredRect(ObjField<StoredRect>(heap, object, at));
    OffsetCosm(&r, word, delta);
    ObjField<StoredRect>(heap, object, at) = ToStoredRect(r);
}

// Moves the object (0: none) by its own copy of the delta.
int32 MoveOne(ObjHeap heap, int32 object, const Point *delta) {
    if (!object) return 0;
    const Point copy = *delta;
    return oMove(heap, object, &copy);
}

// Moves every entry of the List (0: none) but skip, in list order; the
// first nonzero result stops the walk.
int32 MoveEntries(ObjHeap heap, int32 list, int32 skip, const Point *delta) {
    for (int32 i = 0; list && i < ListCount(heap, list); i++) {
        const int32 entry = ListEntry(heap, list, i);
        if (entry == skip) continue;
        if (int32 err = MoveOne(heap, entry, delta)) return err;
    }
    return 0;
}

// The parts, then the bounds: what every grouped object moves.
int32 GrouperMove(ObjHeap heap, int32 object, const Point *delta) {
    SetObjFlag(heap, object, kFPObjMoved);
    if (int32 err = MoveEntries(heap, ObjPartsList(heap, object), 0, delta)) return err;
    gOldPartRect = ObjBounds(heap, object);
    OffsetStored(heap, object, offsetof(FPObject, bounds), delta);
    return 0;
}

// The int16 fields of a scale's pixel geometry; null (reported) when the
// scale has no private data or it is too short to hold them.
int16 *ScaleGeometry(ObjHeap heap, int32 scale) {
    UPtr data = PrivateDataSpan(reinterpret_cast<UHandle>(heap), ObjField<be32>(heap, scale, kScaleValueAt),
                                kScaleDataReadSize);
    if (!data) {
        DBAssert(kDBSource, __LINE__, "a scale without private data");
        return nullptr;
    }
    return reinterpret_cast<int16 *>(data);
}

void AddTo(int16 *base, int32 at, int32 d) {
    int16 *field = reinterpret_cast<int16 *>(reinterpret_cast<uint8 *>(base) + at);
    *field = Pin16(int32(*field) + d);
}

}  // namespace

// ---- Cosmetics and labels ----

int32 CosmOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    gOldPartRect = ObjBounds(heap, object);
    OffsetStoredCosm(heap, object, offsetof(FPObject, bounds), ObjAt(heap, object)->parts, delta);
    SetObjFlag(heap, object, kFPObjMoved);
    return 0;
}

// The frame on show shares the head's image word, which the cosmetic move
// told; every other frame's image hears of the same old and new rectangle.
int32 MultiCosmOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    const Rect old = ObjBounds(heap, object);
    (void)CosmOMoveMethod(heap, object, delta);
    const int32 n = ObjRecordCount(heap, object, kMultiCosmCountAt, kMultiCosmFramesAt, kMultiFrameSize);
    const int32 current = ObjAt<MultiCosmRec>(heap, object)->current;
    for (int32 i = 0; i < n; i++) {
        const int32 word = ObjField<be32>(heap, object, kMultiCosmFramesAt + i * kMultiFrameSize);
        if (i == current || !word) continue;
        Rect copy = old;
        OffsetCosm(&copy, word, delta);
    }
    return 0;
}

int32 BigMultiCosmOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    (void)CosmOMoveMethod(heap, object, delta);
    const int32 n = ObjRecordCount(heap, object, kMultiCosmCountAt, kMultiCosmFramesAt, kBigFrameSize);
    const int32 current = ObjAt<MultiCosmRec>(heap, object)->current;
    const bool onlyCurrent = (ObjAt(heap, object)->flags & kBigMultiCosmMoveCurrent) != 0;
    for (int32 i = 0; i < n; i++) {
        const int32 at = kMultiCosmFramesAt + i * kBigFrameSize;
        if (i == current)
            OffsetStored(heap, object, at, delta);
        else if (!onlyCurrent)
            OffsetStoredCosm(heap, object, at, ObjField<be32>(heap, object, at + kBigFrameImageAt), delta);
    }
    if (onlyCurrent) ObjAt(heap, object)->flags = (ObjAt(heap, object)->flags & ~kFPObjSolid) | kFPObjOverlapped;
    return 0;
}

int32 LabelOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    if (TH text = reinterpret_cast<TH>(ObjAt<LabelRec>(heap, object)->text.get())) TOffsetRect(text, *delta);
    return CosmOMoveMethod(heap, object, delta);
}

int32 BigMultiLabelOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    const int32 n =
        ObjRecordCount(heap, object, kBigMultiLabelCountAt, kBigMultiLabelLinesAt, kBigMultiLabelLineSize);
    for (int32 i = 0; i < n; i++) OffsetStored(heap, object, kBigMultiLabelLinesAt + i * kBigMultiLabelLineSize, delta);
    return LabelOMoveMethod(heap, object, delta);
}

// ---- Scales ----

int32 ScaleOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    const uint32 flags = ObjAt(heap, object)->flags;
    if (int16 *g = ScaleGeometry(heap, object)) {
        if (flags & kScaleRound) {
            AddTo(g, kScaleCentreAt, delta->v);
            AddTo(g, kScaleCentreAt + 2, delta->h);
        } else {
            const int32 d = (flags & kScaleHorizontal) ? delta->h : delta->v;
            AddTo(g, kScalePixStartAt, d);
            AddTo(g, kScalePixEndAt, d);
        }
    }
    if (int32 err = GrouperMove(heap, object, delta)) return err;
    OffsetStored(heap, object, kScaleLabelBoundsAt, delta);
    return 0;
}

// ---- Data display objects ----

int32 GrouperOMoveMethod(ObjHeap heap, int32 object, const Point *delta) { return GrouperMove(heap, object, delta); }


int32 StdClustOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    if (int32 err = GrouperMove(heap, object, delta)) return err;
    return MoveEntries(heap, ObjAt<ClusterRec>(heap, object)->objects, object, delta);
}

int32 IndArrOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    if (int32 err = GrouperMove(heap, object, delta)) return err;
    const int32 element = ObjAt<ArrayRec>(heap, object)->element;
    return element == object ? 0 : MoveOne(heap, element, delta);
}

int32 StdRefNumOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    if (int32 err = GrouperMove(heap, object, delta)) return err;
    const int32 inner = ObjAt<RefNumRec>(heap, object)->inner;
    return inner == object ? 0 : MoveOne(heap, inner, delta);
}

int32 StdSlideOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    if (int32 err = GrouperMove(heap, object, delta)) return err;
    if (ReleaseObjImage(heap, object, kSlideImageAt)) SetObjFlag(heap, object, kSlideBackgroundStale);
    return 0;
}

int32 StdGraphOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    if (int32 err = GrouperMove(heap, object, delta)) return err;
    if (ReleaseObjImage(heap, object, kGraphImageAt)) SetObjFlag(heap, object, kGraphPlotImageStale);
    return gGeomServices.remapGraphCursors(heap, object);
}

int32 StdPictOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    if (int32 err = GrouperMove(heap, object, delta)) return err;
    (void)ReleaseObjImage(heap, object, kPictImageAt);
    return 0;
}

int32 StdListboxOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    if (int32 err = GrouperMove(heap, object, delta)) return err;
    const int32 label = ObjField<be32>(heap, object, kListboxTextPartAt);
    return label == object ? 0 : MoveOne(heap, label, delta);
}

int32 FPDCOOMoveMethod(ObjHeap heap, int32 object, const Point *delta) {
    const int32 ddo = ObjAt<FPDCORec>(heap, object)->ddo;
    return ddo == object ? 0 : MoveOne(heap, ddo, delta);
}

bool ReleaseObjImage(ObjHeap heap, int32 object, int32 at) {
    const int32 image = ObjField<be32>(heap, object, at);
    if (!image) return false;
    ObjField<be32>(heap, object, at) = 0;
    IRelease(image);
    return true;
}
