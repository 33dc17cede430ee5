// The line graphic: a needle-like line of width 1 or 2 whose two end points,
// kept in its picture record, its owner moves. Used through the images the
// start-up makes of the built-in graphics (private copies per cosmetic).
#include <algorithm>

#include "controls/picc.h"
#include "controls/piccgeom.h"

#include "platform/qbrect.h"

#include "graphics/drawport.h"
#include "graphics/imagehit.h"
#include "graphics/pens.h"

namespace {

// Stored panels older than this keep no points for their lines.
constexpr uint32 kFirstVersionWithLinePoints = 0x04502046;

struct Line {
    Point start, end;
};

Line LineOf(const PiccRec *rec) { return {{rec->startV, rec->startH}, {rec->endV, rec->endH}}; }

void Store(PiccRec *rec, const Line &l) {
    rec->startV = l.start.v, rec->startH = l.start.h;
    rec->endV = l.end.v, rec->endH = l.end.h;
}

// The polygons of the line and the rectangle spanned by its end points
// (right and bottom one beyond them) enlarged to the polygons.
struct Band {
    PolyList polys;
    Rect bounds;
};

Band BandOf(const Line &l, int32 forDrawing, int32 width, uint32 word) {
    Band b{};
    b.polys.count =
        MakeLinePolys(forDrawing, &l.start, &l.end, width, int32(word), b.polys.points, b.polys.entries);
    DPt2Rect(&l.start, &l.end, &b.bounds);
    b.bounds.bottom = Pin16(int64(b.bounds.bottom) + 1);
    b.bounds.right = Pin16(int64(b.bounds.right) + 1);
    BoundingRectOfPolys(&b.bounds, b.polys.count, b.polys.points, b.polys.entries);
    return b;
}

// The line's place at r, as message 0 sets it up from the orientation.
Line Initial(const Rect &r, int32 orientation) {
    const int16 lastV = int16(r.bottom - 1), lastH = int16(r.right - 1);
    if (orientation == kPiccOrientHorizontal) {
        const int16 m = int16((int32(r.top) + r.bottom - 1) >> 1);
        return {{m, r.left}, {m, lastH}};
    }
    if (orientation == kPiccOrientVertical) {
        const int16 m = int16((int32(r.left) + r.right - 1) >> 1);
        return {{r.top, m}, {lastV, m}};
    }
    if (orientation & kPiccLeft) return {{r.top, r.left}, {lastV, lastH}};
    return {{r.top, lastH}, {lastV, r.left}};
}

// Each end point follows the edge of the rectangle it is nearer to, from
// old to now.
Line Follow(Line l, const Rect &now, const Rect &old) {
    const int32 dTop = now.top - old.top, dBottom = now.bottom - old.bottom;
    const int32 dLeft = now.left - old.left, dRight = now.right - old.right;
    const bool startAbove = l.start.v < l.end.v, startLeft = l.start.h < l.end.h;
    l.start.v = Pin16(int64(l.start.v) + (startAbove ? dTop : dBottom));
    l.end.v = Pin16(int64(l.end.v) + (startAbove ? dBottom : dTop));
    l.start.h = Pin16(int64(l.start.h) + (startLeft ? dLeft : dRight));
    l.end.h = Pin16(int64(l.end.h) + (startLeft ? dRight : dLeft));
    return l;
}

void Draw(const PiccRec *rec, const PiccParams *p) {
    if (p->frameColor == kDColorNone || RefuseEmptyRect(p->rect, "PiccLine")) return;
    const int32 width = PiccVariant(rec->style);
    Line l = LineOf(rec);
    Band b = BandOf(l, 1, width, rec->style);
    // The owner may have stretched the graphic beyond the band's own bounds.
    if (!DEqualRect(&b.bounds, p->rect))
        ScalePolys(b.polys.count, b.polys.points, b.polys.entries, &b.bounds, p->rect, &l.start, &l.end);
    DSelectNormPen(p->frameColor, gBlackHint);
    if (width == 1) {
        DMoveTo(l.start.h, l.start.v);
        DLineTo(l.end.h, l.end.v);
    }
    DrawPolys(b.polys.count, b.polys.points, b.polys.entries);
}

}  // namespace

extern "C" int32 PiccLine(int32 message, uintptr_t *storage, PiccParams *p) {
    PiccRec *rec = PiccRecOf(storage);
    const int32 width = PiccVariant(rec->style);
    switch (message) {
        case kPiccInit:
            Store(rec, Initial(*p->rect, PiccOrientation(rec->style)));
            return 0;
        case kPiccDraw:
            Draw(rec, p);
            return 0;
        case kPiccPtHit: {
            const Band b = BandOf(LineOf(rec), 0, width + 2, rec->style);
            p->result = PtInPolys(&p->pt, b.polys.count, b.polys.points, b.polys.entries);
            return 0;
        }
        case kPiccDefaultBounds:
            *p->rect = BandOf(LineOf(rec), 0, width, rec->style).bounds;
            return 0;
        case kPiccBoundsChanged:
            Store(rec, Follow(LineOf(rec), *p->rect, *p->otherRect));
            *p->rect = BandOf(LineOf(rec), 0, width, rec->style).bounds;
            return 0;
        case kPiccGetShape:
            p->shape = kPiccShapeLine;
            p->result = 0;
            return 0;
        case kPiccHasData:
            p->result = p->version != 0 && p->version < kFirstVersionWithLinePoints ? 0 : 1;
            return 0;
        case kPiccSaveData:
            p->data = PiccRecSave(rec);
            return 0;
        case kPiccLoadData:
            // Data of another size leaves the record as it was; the loader
            // refuses such data before it gets here.
            PiccRecLoad(p->data, rec);
            return 0;
        case kPiccGetPoints:
            p->pts = Rect{rec->startV, rec->startH, rec->endV, rec->endH};
            return 0;
        case kPiccSetPoints:
            Store(rec, {{p->pts.top, p->pts.left}, {p->pts.bottom, p->pts.right}});
            *p->rect = BandOf(LineOf(rec), 0, width, rec->style).bounds;
            return 0;
        default:
            return PiccRectBase(message, storage, p);
    }
}
