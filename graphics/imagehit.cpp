// Shapes and hit tests of images: the queries a picture callback answers
// through its procedure, hit tests against icon masks and rectangles, the
// rectangle an icon's mask covers, and the test whether an image covers its
// rectangle completely. Used by the panel objects through graphics/imagehit.h.
#include "graphics/imagehit.h"

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imageconv.h"
#include "graphics/imagedraw.h"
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
    if (!data || !*data || !ILongEnough(kImageICNMask, data)) return nullptr;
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

constexpr DColor kBlack = 0x000000;
constexpr DColor kWhite = 0xFFFFFF;

// The one-bit rows of IIsSolid's passes (1 = black, rows of whole 16-bit
// words, most significant byte first) and the temporary pixmap they are
// drawn in; everything not handed out is freed on return.
struct SolidPasses {
    ImageID pixmap = 0;
    UHandle white = nullptr;  // the image over white
    UHandle black = nullptr;  // the image over black
    ~SolidPasses() {
        if (white) AZDisposeHandle(white);
        if (black) AZDisposeHandle(black);
        if (pixmap) IRelease(pixmap);
    }
};

uint16 WordAt(const uint8 *p) { return uint16((p[0] << 8) | p[1]); }
void SetWord(uint8 *p, uint16 w) {
    p[0] = uint8(w >> 8);
    p[1] = uint8(w);
}

// Sets the bits past the width in each row's last word, so that padding
// reads as covered. A width of whole words has none.
void FillPadding(uint8 *rows, int32 width, int32 height, int32 rowBytes) {
    if (width % 16 == 0) return;
    const uint16 pad = uint16(0xFFFF >> (width % 16));
    for (int32 v = 0; v < height; v++) {
        uint8 *word = rows + int64(v) * rowBytes + (width / 16) * 2;
        SetWord(word, WordAt(word) | pad);
    }
}

// Draws the image at r over ground into the pixmap and reads the pixmap
// back into rows.
MgErr DrawPass(ImageID id, const Rect &r, const DColorBlock *colours, ImageID pixmap, DColor ground,
               int32 rowBytes, int32 size, UHandle rows) {
    IPortSave save{};
    IOpen(pixmap, &save);
    DSelectNormPen(ground, ground);
    DPaintRect(&r);
    IDraw(id, nullptr, &r, colours);
    IClose(pixmap, &save);
    int32 depth = 1;
    Rect area = r;
    return IGetHostBits(pixmap, 0, &depth, &area, &rowBytes, &size, *rows, nullptr) ? mgErrArg : mgNoErr;
}

MgErr IsSolidFailed(MgErr err) {
    DBPrintf("IIsSolid ERROR!!!!!!!!!!:%ld", int32(err));
    return err;
}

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

extern "C" MgErr IGetFillColor(ImageID id, DColorBlock *colours) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return mgErrArg;
    const DColor back = DGetColor(colours->back, colours->bwBack);
    if (IEntry(id)->kind != kImagePicc) {
        colours->back = back;
        return mgNoErr;
    }
    PiccParams params{};
    params.frameColor = DGetColor(colours->fore, colours->bwFore);
    params.fillColor = back;
    ISendPicc(id, kPiccFillColor, &params, nullptr);
    colours->back = params.fillColor;
    return mgNoErr;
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
    DSetRect(out, left, top, right, bottom);
    return mgNoErr;
}

extern "C" MgErr IIsSolid(ImageID id, const Rect *r, const DColorBlock *colours, UHandle *mask, int32 *solid) {
    *solid = 0;
    if (mask) *mask = nullptr;
    if (!gCurWind) {
        DBAssert(kDBSource, __LINE__, "IIsSolid without a current window");
        return IsSolidFailed(mgErrArg);
    }
    if (!(id & 0xFFFF) || DEmptyRect(r)) return mgNoErr;
    if (!ICheckImage(id, kDBSource, __LINE__)) return IsSolidFailed(mgErrArg);
    const int16 kind = IEntry(id)->kind;
    if (kind == kImagePicc) {
        // Only a rectangle that its procedure paints opaquely is solid
        // without drawing it.
        int32 opaque = 0;
        if (IGetShape(id, &opaque, colours) != kPiccShapeRect) opaque = 0;
        if (opaque) {
            *solid = opaque;
            return mgNoErr;
        }
        if (!mask) return mgNoErr;
    } else if (!mask && colours->fore == kDColorNone && colours->back == kDColorNone) {
        return mgNoErr;
    }
    *solid = 1;
    if (kind == kImagePixmap) return mgNoErr;

    SolidPasses passes;
    if (MgErr err = ICreatePixmap(gCurWind, r, 1, &passes.pixmap)) {
        *solid = 0;
        return IsSolidFailed(err);
    }
    const int32 width = RectWidth(r), height = RectHeight(r);
    int32 depth = 1, rowBytes = 0, size = 0;
    Rect area = *r;
    if (IGetHostBits(passes.pixmap, 0, &depth, &area, &rowBytes, &size, nullptr, nullptr)) {
        *solid = 0;
        return IsSolidFailed(mgErrArg);
    }
    if (int64(rowBytes) * height != size) {
        DBAssert(kDBSource, __LINE__, "the rows of a one-bit pixmap do not make its size");
        *solid = 0;
        return IsSolidFailed(mgErrArg);
    }
    const int32 words = size / 2;

    // Over white: every pixel black means the image covered all of r.
    passes.white = AZNewHandle(size);
    if (!passes.white) {
        *solid = 0;
        return IsSolidFailed(mgErrMemFull);
    }
    if (MgErr err = DrawPass(id, *r, colours, passes.pixmap, kWhite, rowBytes, size, passes.white)) {
        *solid = 0;
        return IsSolidFailed(err);
    }
    uint8 *w = *passes.white;
    FillPadding(w, width, height, rowBytes);
    for (int32 i = 0; i < words; i++)
        if (WordAt(w + 2 * i) != 0xFFFF) {
            *solid = 0;
            break;
        }

    if (!*solid) {
        // Over black: a pixel the image left white there covered it too. A
        // pixel that followed the ground in both passes is uncovered.
        passes.black = AZNewHandle(size);
        if (!passes.black) return IsSolidFailed(mgErrMemFull);
        if (MgErr err = DrawPass(id, *r, colours, passes.pixmap, kBlack, rowBytes, size, passes.black))
            return IsSolidFailed(err);
        w = *passes.white;
        const uint8 *k = *passes.black;
        FillPadding(*passes.black, width, height, rowBytes);
        *solid = 1;
        for (int32 i = 0; i < words; i++) {
            const uint16 white = WordAt(w + 2 * i);
            if (white == 0xFFFF) continue;
            const uint16 covered = uint16(white | uint16(~WordAt(k + 2 * i)));
            SetWord(w + 2 * i, covered);
            if (covered != 0xFFFF) {
                *solid = 0;
                if (!mask) break;
            }
        }
    }
    if (mask && !*solid) {
        *mask = passes.white;
        passes.white = nullptr;
    }
    return mgNoErr;
}
