// The GetRect methods (slot 23) of the cosmetic classes: the rectangle an
// object reports, in panel coordinates, for every rectangle kind.
#include <algorithm>

#include "objects/fpobject.h"
#include "objects/objmethods.h"

namespace {

Rect FromStored(const StoredRect &s) { return Rect{s.top, s.left, s.bottom, s.right}; }

// A big multi-frame cosmetic: int16 frame count at 36, frames of 20 bytes
// from 40, each starting with its stored rectangle.
constexpr int32 kFrameCountAt = 36;
constexpr int32 kFramesAt = 40;
constexpr int32 kFrameSize = 20;

}  // namespace

// Images are not built, so no cosmetic has an icon whose rectangle would
// stand in for its bounds: every kind is the stored bounds.
int32 CosmOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32) {
    *r = FromStored(ObjAt(heap, object)->bounds);
    return 0;
}

// Kind 1 (the layout rectangle) is the stored bounds; every other kind the
// union of the frames' rectangles, the inverted rectangle when there is no
// frame. Frames that would lie past the object are not read.
int32 BigMultiCosmOGetRectMethod(ObjHeap heap, int32 object, Rect *r, int32 kind) {
    if (kind == 1) return CosmOGetRectMethod(heap, object, r, kind);
    Rect u{32767, 32767, -32767, -32767};
    const int32 size = GetObjSize(heap, object);
    const uint8 *base = reinterpret_cast<const uint8 *>(ObjAt(heap, object));
    const int32 stored = size >= kFrameCountAt + 2 ? int32(*reinterpret_cast<const be16 *>(base + kFrameCountAt)) : 0;
    const int32 n = stored > 0 ? std::min(stored, (size - kFramesAt) / kFrameSize) : 0;
    for (int32 i = 0; i < n; i++) {
        const Rect f = FromStored(*reinterpret_cast<const StoredRect *>(base + kFramesAt + i * kFrameSize));
        u.top = std::min(u.top, f.top);
        u.left = std::min(u.left, f.left);
        u.bottom = std::max(u.bottom, f.bottom);
        u.right = std::max(u.right, f.right);
    }
    *r = u;
    return 0;
}
