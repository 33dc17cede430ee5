// Shapes and hit tests of images: the queries a picture callback answers
// through its procedure, hit tests against icon masks and rectangles, the
// rectangle an icon's mask covers, and the test whether an image covers its
// rectangle completely. Used by the panel objects through graphics/imagehit.h.
#include "graphics/imagehit.h"

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

#include "graphics/image.h"
#include "graphics/imageint.h"

namespace {

static const char kDBSource[] = "imagehit";

// The 32 rows of 4 bytes of a family's mask (1 = opaque), or null when the
// family has none or its data is not whole.
const uint8 *FamilyMaskRows(const ImageEntry &family) {
    const ImageID mask = ImageID(family.word[3]);
    if (!mask || !IIsImage(mask)) return nullptr;
    const ImageEntry &m = *IEntry(mask);
    if (m.kind != kImageICNMask) return nullptr;
    UHandle data = reinterpret_cast<UHandle>(m.word[0]);
    if (!data || !*data || IHandleSize(data) < kIconDataSize) return nullptr;
    return *data;
}

bool MaskBit(const uint8 *rows, int32 h, int32 v) { return rows[v * 4 + h / 8] & (0x80 >> (h % 8)); }

// n x 32 / side, rounded towards minus infinity so that a point left of or
// above the drawn icon never lands in its first column or row.
int32 ScaleToIcon(int32 n, int32 side) {
    const int32 scaled = n * kIconSide;
    int32 q = scaled / side;
    if ((scaled % side != 0) && ((scaled < 0) != (side < 0))) q--;
    return q;
}

int16 Pin16(int32 n) { return int16(n < -32768 ? -32768 : n > 32767 ? 32767 : n); }

}  // namespace

extern "C" int32 IGetShape(ImageID id, int32 *opaque, const DColorBlock *colours) {
    PiccParams params{};
    params.rect = nullptr;
    params.frameColor = colours ? colours->fore : 0;
    params.fillColor = colours ? colours->back : 0;
    if (ISendPicc(id, kPiccGetShape, &params, nullptr) != mgNoErr) return 0;
    if (opaque) *opaque = params.result;
    return params.shape;
}

extern "C" int32 IGetPoints(ImageID id, Rect *points) {
    PiccParams params{};
    int32 answer = 0;
    if (MgErr err = ISendPicc(id, kPiccGetPoints, &params, &answer)) return err;
    *points = params.pts;
    return answer;
}

extern "C" int32 ISetPoints(ImageID id, const Rect *points, Rect *bounds) {
    PiccParams params{};
    params.rect = bounds;
    params.pts = *points;
    int32 answer = 0;
    if (MgErr err = ISendPicc(id, kPiccSetPoints, &params, &answer)) return err;
    return answer;
}

extern "C" int32 IPtInImage(Point *pt, ImageID id, const Rect *r) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return 0;
    const ImageEntry &e = *IEntry(id);
    if (e.kind == kImageFamily) {
        if (const uint8 *rows = FamilyMaskRows(e)) {
            int32 h = pt->h, v = pt->v;
            if (r) {
                h -= r->left;
                v -= r->top;
                const int32 width = RectWidth(r), height = RectHeight(r);
                if (width != kIconSide && width != 0) h = ScaleToIcon(h, width);
                if (height != kIconSide && height != 0) v = ScaleToIcon(v, height);
                pt->h = Pin16(h);
                pt->v = Pin16(v);
            }
            return h >= 0 && h < kIconSide && v >= 0 && v < kIconSide && MaskBit(rows, h, v) ? 1 : 0;
        }
    } else if (e.kind == kImagePicc) {
        if (!r) return 0;
        Rect at = *r;
        PiccParams params{};
        params.rect = &at;
        params.pt = *pt;
        ISendPicc(id, kPiccPtHit, &params, nullptr);
        return params.result;
    }
    if (r) return DPtInRect(pt, r) ? 1 : 0;
    Rect own = {0, 0, 0, 0};
    IGetRect(id, &own);
    return DPtInRect(pt, &own) ? 1 : 0;
}

extern "C" MgErr IGetIconRect(ImageID id, const Rect *drawnAt, Rect *out) {
    if (!ICheckImage(id, kDBSource, __LINE__) || IEntry(id)->kind != kImageFamily) return mgErrGeneric;
    if (!out) return mgNoErr;
    int32 top = 0, left = 0, bottom = kIconSide, right = kIconSide;
    if (const uint8 *rows = FamilyMaskRows(*IEntry(id))) {
        auto rowEmpty = [&](int32 v) {
            for (int32 i = 0; i < 4; i++)
                if (rows[v * 4 + i]) return false;
            return true;
        };
        auto columnEmpty = [&](int32 h) {
            for (int32 v = top; v < bottom; v++)
                if (MaskBit(rows, h, v)) return false;
            return true;
        };
        while (top < bottom && rowEmpty(top)) top++;
        while (top < bottom && rowEmpty(bottom - 1)) bottom--;
        // An empty mask leaves top = bottom = 32 and no rows to look at, so
        // every column reads empty and left meets right at 32.
        while (left < right && columnEmpty(left)) left++;
        while (left < right && columnEmpty(right - 1)) right--;
    }
    if (drawnAt) {
        const int32 height = RectHeight(drawnAt), width = RectWidth(drawnAt);
        if (height != 0 && height != kIconSide) {
            top = (top * height) >> 5;
            bottom = (bottom * height) >> 5;
        }
        if (width != 0 && width != kIconSide) {
            left = (left * width) >> 5;
            right = (right * width) >> 5;
        }
        top += drawnAt->top;
        bottom += drawnAt->top;
        left += drawnAt->left;
        right += drawnAt->left;
    }
    *out = Rect{Pin16(top), Pin16(left), Pin16(bottom), Pin16(right)};
    return mgNoErr;
}
