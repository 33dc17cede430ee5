// Geometry of the built-in panel graphics: bounded insets, triangles, the
// oval, pie and convex-polygon hit tests and the polygon lists of the line
// graphic. Used by the graphic procedures and their renderers.
#include "controls/piccgeom.h"

#include <algorithm>
#include <cmath>

#include "platform/numeric.h"
#include "platform/qbchar.h"
#include "platform/qbdebug.h"

#include "graphics/drawport.h"

namespace {

// Turns rectangles and line ends into corner points, and answers whether a pixel or rectangle
// touches the resulting shape. A polygon list is two parallel arrays kept by the caller: points
// run on without separators, and an entry's edge count plus one closing point gives the start of
// the next polygon. The line builder fills such a list; measuring, scaling, painting and
// hit-testing then walk it with that same step. The hit test accepts convex polygons only, so
// lists meant for it must be built with forDrawing zero. No state is kept between calls.
static const char kDBSource[] = "piccgeom";

// Takes 64-bit values so that sums of coordinates and offsets are complete before Pin16 brings
// them to 16 bits.
Point Pt(int64 v, int64 h) { return Point{Pin16(v), Pin16(h)}; }

// A polygon list being filled: each polygon's corners followed by a copy of
// the first.
struct ListWriter {
    Point *points;
    PolyListEntry *entries;
    int32 count = 0, used = 0;
    // The caller's arrays must have room for the corners plus the closing copy. The entry records
    // the corner count without that copy, which is why readers step by edges + 1.
    void Add(std::initializer_list<Point> corners, int32 shape) {
        const int32 first = used;
        for (const Point &p : corners) points[used++] = p;
        points[used++] = points[first];
        entries[count++] = PolyListEntry{int32(corners.size()), shape};
    }
};

}  // namespace

extern "C" {

bool RefuseEmptyRect(const Rect *r, const char *who) {
    if (r && !DEmptyRect(r)) return false;
    DBPrintf("%s empty rect", who);
    return true;
}

int32 MyInsetRect(Rect *r, int32 n) {
    if (n > 0) {
        const int32 m = std::min(RectWidth(r), RectHeight(r));
        if (m - 2 <= 1) return 0;
        // Rounding down to even lets both sides give up the same amount and leaves 2 or 3 pixels
        // of the smaller side. For a 10 x 20 rectangle and n = 6, k is 8, n becomes 4 and 2 x 12
        // remains.
        const int32 k = (m - 2) & ~1;
        n = std::min(n, k / 2);
    }
    DInsetRect(r, n, n);
    return n;
}

void InsetRBOfRect(Rect *r, int32 dh, int32 dv) {
    // Subtracting in 64 bits keeps an extreme dh from overflowing before the result is pinned.
    r->right = Pin16(int64(r->right) - dh);
    r->bottom = Pin16(int64(r->bottom) - dv);
    QB_ASSERT(!DEmptyRect(r));
}

void OutsetRBOfRect(Rect *r, int32 dh, int32 dv) {
    r->right = Pin16(int64(r->right) + dh);
    r->bottom = Pin16(int64(r->bottom) + dv);
    QB_ASSERT(!DEmptyRect(r));
}

int32 MakeTri(const Rect *r, int32 orientation, Point out[4]) {
    if (RefuseEmptyRect(r, "MakeTri")) return 0;
    // Corners are pixels, so the exclusive bottom and right edges step back by one. The midpoints
    // use the full size: for left 0 and right 10, rt is 9 and hm is 5.
    const int32 t = r->top, l = r->left, b = r->bottom - 1, rt = r->right - 1;
    const int32 hm = l + ((r->right - l) >> 1), vm = t + ((r->bottom - t) >> 1);
    if (orientation & kPiccUp) {
        out[0] = Pt(b, l), out[1] = Pt(t, hm), out[2] = Pt(b, rt);
    } else if (orientation & kPiccDown) {
        out[0] = Pt(b, hm), out[1] = Pt(t, l), out[2] = Pt(t, rt);
    } else if (orientation & kPiccLeft) {
        out[0] = Pt(t, rt), out[1] = Pt(b, rt), out[2] = Pt(vm, l);
    } else {
        out[0] = Pt(b, l), out[1] = Pt(t, l), out[2] = Pt(vm, rt);
    }
    return 1;
}

int32 MakeRightTri(const Rect *r, int32 orientation, Point out[4]) {
    if (RefuseEmptyRect(r, "MakeRightTri")) return 0;
    const int32 t = r->top, l = r->left, b = r->bottom - 1, rt = r->right - 1;
    // The right angle sits at out[1] for up and down, at out[0] for left and at out[2] otherwise,
    // so callers can't rely on one index for it.
    if (orientation & kPiccUp) {
        out[0] = Pt(b, l), out[1] = Pt(t, l), out[2] = Pt(t, rt);
    } else if (orientation & kPiccDown) {
        out[0] = Pt(t, rt), out[1] = Pt(b, rt), out[2] = Pt(b, l);
    } else if (orientation & kPiccLeft) {
        out[0] = Pt(b, l), out[1] = Pt(t, l), out[2] = Pt(b, rt);
    } else {
        out[0] = Pt(b, rt), out[1] = Pt(t, l), out[2] = Pt(t, rt);
    }
    return 1;
}

int32 PtInOval(const Point *pt, const Rect *r) {
    if (!pt || !r || !DPtInRect(pt, r)) return 0;
    // Integral half-axes and centre: an oval less than two pixels across
    // has a zero half-axis and holds no pixel.
    const int64 a = (int64(r->right) - r->left) >> 1, b = (int64(r->bottom) - r->top) >> 1;
    if (a == 0 || b == 0) return 0;
    const int64 dx = pt->h - ((int64(r->left) + r->right) >> 1);
    const int64 dy = pt->v - ((int64(r->top) + r->bottom) >> 1);
    // The ellipse equation multiplied out to avoid division; with 16-bit coordinates the products
    // reach about 2^60, hence int64. In a 10 x 10 oval at the origin, pixel (0, 5) gives 625 <=
    // 625 and hits, while (9, 9) gives 800 and misses.
    return dx * dx * b * b + dy * dy * a * a <= a * a * b * b;
}

int32 RectInOval(const Rect *sel, const Rect *r) {
    if (!sel || !r) return 0;
    // Doubled coordinates, so that the centre is exact.
    const int64 cx = int64(r->left) + r->right, cy = int64(r->top) + r->bottom;
    // When sel spans the centre column, the oval reaches its full height there, so overlap in v
    // alone decides. The next test does the same for the centre row.
    if (2 * int64(sel->left) <= cx && cx <= 2 * int64(sel->right))
        return sel->bottom > r->top && sel->top < r->bottom;
    if (2 * int64(sel->top) <= cy && cy <= 2 * int64(sel->bottom))
        return sel->right > r->left && sel->left < r->right;
    // One quadrant: the corner of sel nearest the centre.
    const int64 x = 2 * int64(sel->left) > cx ? sel->left : sel->right;
    const int64 y = 2 * int64(sel->top) > cy ? sel->top : sel->bottom;
    const double dx = double(2 * x - cx), dy = double(2 * y - cy);
    // In doubled coordinates the half-axes equal the full width and height. Doubles are used
    // because w * w * h * h can exceed 64 bits.
    const double w = RectWidth(r), h = RectHeight(r);
    return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

int32 PtInPoly(const Point *pt, int32 n, const Point *corners) {
    if (!pt || !corners || n < 3) return 0;
    // The sign of each edge's cross product with the point: the first
    // non-zero one fixes it, an opposite one rejects, zero never does.
    const int64 xp = pt->h, yp = pt->v;
    int32 sign = 0;
    for (int32 i = 0; i < n; i++) {
        // The edge into corner 0 comes from corner n - 1, so the closing copy in a list is not
        // read.
        const Point &a = corners[i == 0 ? n - 1 : i - 1], &b = corners[i];
        const int64 x1 = a.h, y1 = a.v, x2 = b.h, y2 = b.v;
        const int64 s = x1 * yp + xp * y2 + x2 * y1 - yp * x2 - y2 * x1 - y1 * xp;
        const int32 si = s > 0 ? 1 : s < 0 ? -1 : 0;
        if (!si) continue;
        if (!sign) sign = si;
        else if (si != sign) return 0;
    }
    return 1;
}

int32 PtInPie(const Point *pt, const SymbolPie *pie) {
    // Also rejects a null pt before it is dereferenced below; pie itself must not be null.
    if (!PtInOval(pt, &pie->oval)) return 0;
    if (pie->extent >= 360 || pie->extent <= -360) return 1;
    const int32 dx = pt->h - ((pie->oval.left + pie->oval.right) >> 1);
    const int32 dy = pt->v - ((pie->oval.top + pie->oval.bottom) >> 1);
    // The centre has no direction, yet belongs to every pie.
    if (!dx && !dy) return 1;
    // Degrees clockwise from 12 o'clock, as the drawing layer's arcs.
    double angle = std::atan2(double(dx), double(-dy)) * DRad2Deg;
    if (angle < 0) angle += 360;
    // A negative extent runs anticlockwise, so the sweep is restated clockwise from its other end.
    // Start 30 with extent -90 becomes -60, then 300; a pixel at 10 degrees has offset -290,
    // wrapped to 70, and hits.
    const int32 start = pie->extent >= 0 ? pie->start : pie->start + pie->extent;
    double from = std::fmod(double(start), 360.0);
    if (from < 0) from += 360;
    double offset = angle - from;
    if (offset < 0) offset += 360;
    return offset <= std::abs(pie->extent);
}

int32 MakeLinePolys(int32 forDrawing, const Point *p1, const Point *p2, int32 width, int32 style, Point *points,
                    PolyListEntry *entries) {
    const int32 dv = p2->v - p1->v, dh = p2->h - p1->h;
    // The line's angle from the +v axis towards +h.
    const double theta = width > 1 || (style & 0x100) ? std::atan2(double(dh), double(dv)) : 0.0;
    ListWriter list{points, entries};
    if (width > 1) {
        const int64 c = TruncToInt<int32>(width * std::cos(theta)), s = TruncToInt<int32>(width * std::sin(theta));
        // Steps width pixels to either side of the line, at right angles to it. From v 10, h 10 to
        // v 10, h 50 with width 4, the corners lie at v 14 and v 6.
        list.Add({Pt(p1->v + s, p1->h - c), Pt(p1->v - s, p1->h + c), Pt(p2->v - s, p2->h + c),
                  Pt(p2->v + s, p2->h - c)},
                 0);
    }
    if (!(style & 0x100)) return list.count;
    struct Offset {
        int64 v, h;
    };
    auto offset = [&](double length, double angle) {
        return Offset{TruncToInt<int32>(length * std::cos(angle)), TruncToInt<int32>(length * std::sin(angle))};
    };
    // A notch makes the polygon non-convex, which PtInPoly can't test, so hit tests get the plain
    // triangle.
    const bool notched = (style & 0x800) && forDrawing;
    if (style & 0x400) {
        const double beta = 22.5 / DRad2Deg;
        // The barbs lie 17 pixels from the tip, 22.5 degrees either side of the line, and the
        // notch 11 pixels back along it. For a line running right to h 50, the barbs are at h 35
        // and the notch at h 39.
        const Offset o1 = offset(17, theta + beta), o2 = offset(17, theta - beta), back = offset(17 * 0.65, theta);
        auto head = [&](const Point &p, int64 sign) {
            const Point a = Pt(p.v - sign * o1.v, p.h - sign * o1.h), b = Pt(p.v - sign * o2.v, p.h - sign * o2.h);
            if (notched) list.Add({p, a, Pt(p.v - sign * back.v, p.h - sign * back.h), b}, 1);
            else list.Add({p, a, b}, 0);
        };
        head(*p2, 1);
        // The sign -1 reverses the offsets, so this head points away from p2.
        if (style & 0x200) head(*p1, -1);
        return list.count;
    }
    // A wedge from a base at p1 to its point at p2.
    const double beta = ((style & 0x800) ? 60.0 : 90.0) / DRad2Deg;
    const double length = (style & 0x800) ? 9 : 8;
    Offset o1 = offset(length, theta + beta), o2 = offset(length, theta - beta);
    // Adding the whole line moves the base from p2 back to p1. At 90 degrees it crosses p1
    // squarely; at 60 its corners fall behind p1, which leaves p1 as the notch point.
    o1.v += dv, o1.h += dh, o2.v += dv, o2.h += dh;
    const Point a = Pt(p2->v - o1.v, p2->h - o1.h), b = Pt(p2->v - o2.v, p2->h - o2.h);
    if (notched) list.Add({*p2, a, Pt(int64(p2->v) - dv, int64(p2->h) - dh), b}, 1);
    else list.Add({*p2, a, b}, 0);
    return list.count;
}

int32 PolyListPointCount(int32 count, const PolyListEntry *entries) {
    int32 n = 0;
    for (int32 i = 0; i < count; i++) n += entries[i].edges + 1;
    return n;
}

void BoundingRectOfPolys(Rect *r, int32 count, const Point *points, const PolyListEntry *entries) {
    int32 minV = 15000, minH = 15000, maxV = -15000, maxH = -15000;
    // A non-empty r takes part through its last pixels, because the final step adds one to the
    // maxima again.
    if (!DEmptyRect(r)) minV = r->top, minH = r->left, maxV = r->bottom - 1, maxH = r->right - 1;
    const int32 n = PolyListPointCount(count, entries);
    for (int32 i = 0; i < n; i++) {
        minV = std::min<int32>(minV, points[i].v), maxV = std::max<int32>(maxV, points[i].v);
        minH = std::min<int32>(minH, points[i].h), maxH = std::max<int32>(maxH, points[i].h);
    }
    *r = Rect{Pin16(minV), Pin16(minH), Pin16(int64(maxV) + 1), Pin16(int64(maxH) + 1)};
}

void ScalePolys(int32 count, Point *points, const PolyListEntry *entries, const Rect *from, const Rect *to, Point *a,
                Point *b) {
    if (DEmptyRect(from)) return;
    // The offset makes from's left edge land on to's: mapping 0..10 onto 20..40 gives scale 2 and
    // offset 20, so 5 becomes 30.
    const double sx = double(RectWidth(to)) / RectWidth(from), oh = to->left - from->left * sx;
    const double sv = double(RectHeight(to)) / RectHeight(from), ov = to->top - from->top * sv;
    auto map = [&](Point *p) {
        p->h = TruncToInt<int16>(p->h * sx + oh);
        p->v = TruncToInt<int16>(p->v * sv + ov);
    };
    const int32 n = PolyListPointCount(count, entries);
    // Closing copies are mapped as well, so each polygon stays closed. Neither a nor b may point
    // into points, or that point would be scaled twice.
    for (int32 i = 0; i < n; i++) map(&points[i]);
    if (a) map(a);
    if (b) map(b);
}

int32 PtInPolys(const Point *pt, int32 count, const Point *points, const PolyListEntry *entries) {
    // The step reads entry i before advancing i: after a polygon of 4 edges, the next starts at
    // point 5.
    for (int32 i = 0, first = 0; i < count; first += entries[i++].edges + 1)
        if (PtInPoly(pt, entries[i].edges, points + first)) return 1;
    return 0;
}

void DrawPolys(int32 count, const Point *points, const PolyListEntry *entries) {
    for (int32 i = 0, first = 0; i < count; first += entries[i++].edges + 1)
        DPaintPoly(points + first, entries[i].edges, entries[i].shape);
}

}  // extern "C"
