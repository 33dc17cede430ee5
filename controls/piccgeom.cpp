// Geometry of the built-in panel graphics: triangles, ovals, convex polygons,
// line bands and the parts of the process symbols. Used by the graphic
// procedures and their renderers.
#include "controls/piccgeom.h"

#include <algorithm>
#include <cstring>

#include "platform/qbdebug.h"

#include "graphics/drawport.h"

namespace {

static const char kDBSource[] = "piccgeom";

int64 Cross(const Point &a, const Point &b, const Point &p) {
    return int64(b.h - a.h) * (p.v - a.v) - int64(b.v - a.v) * (p.h - a.h);
}

// The parts of the symbols are laid out on a 16 x 16 grid over the
// rectangle: x runs along the symbol, y from the side it faces (y = 0) to
// the opposite side. The layout turns and mirrors the grid into the
// rectangle for each orientation.
struct SymbolGrid {
    Rect r;
    bool transpose = false;  // x runs down and y across (left and right)
    bool flipX = false;      // x runs from the far edge back
    bool flipY = false;      // y runs from the far edge back

    // The edge coordinate (h, v) of grid point (x, y).
    Point Edge(int32 x, int32 y) const {
        const int32 w = RectWidth(&r), ht = RectHeight(&r);
        const int32 alongLen = transpose ? ht : w, acrossLen = transpose ? w : ht;
        int32 a = x * alongLen / 16, c = y * acrossLen / 16;
        if (flipX) a = alongLen - a;
        if (flipY) c = acrossLen - c;
        return transpose ? Point{int16(r.top + a), int16(r.left + c)} : Point{int16(r.top + c), int16(r.left + a)};
    }
    // The pixel nearest grid point (x, y).
    Point Pixel(int32 x, int32 y) const {
        Point p = Edge(x, y);
        p.h = int16(std::min<int32>(p.h, r.right - 1));
        p.v = int16(std::min<int32>(p.v, r.bottom - 1));
        return p;
    }
    Rect Box(int32 x0, int32 y0, int32 x1, int32 y1) const {
        const Point a = Edge(x0, y0), b = Edge(x1, y1);
        Rect out;
        DPt2Rect(&a, &b, &out);
        return out;
    }
    void AddRect(SymbolParts *p, int32 x0, int32 y0, int32 x1, int32 y1) const {
        if (p->nRects < kSymbolMaxRects) p->rects[p->nRects++] = Box(x0, y0, x1, y1);
    }
    void AddOval(SymbolParts *p, int32 x0, int32 y0, int32 x1, int32 y1) const {
        if (p->nOvals < kSymbolMaxOvals) p->ovals[p->nOvals++] = Box(x0, y0, x1, y1);
    }
    // A polygon of grid points given as x, y pairs.
    void AddPoly(SymbolParts *p, std::initializer_list<int32> xy) const {
        if (p->nPolys >= kSymbolMaxPolys) return;
        const int32 n = std::min<int32>(int32(xy.size() / 2), kSymbolPolyPoints);
        const int32 *v = xy.begin();
        for (int32 i = 0; i < n; i++) p->polys[p->nPolys][i] = Pixel(v[2 * i], v[2 * i + 1]);
        p->polyCounts[p->nPolys++] = n;
    }
};

// A grid facing the orientation: up (and none) as drawn, down mirrored
// top to bottom, left and right turned so that y runs from that edge.
SymbolGrid FacingGrid(const Rect *r, int32 orientation) {
    SymbolGrid g;
    g.r = *r;
    if (orientation & kPiccOrientUp) return g;
    if (orientation & kPiccOrientDown) {
        g.flipY = true;
    } else if (orientation & kPiccOrientLeft) {
        g.transpose = true;
    } else if (orientation & kPiccOrientRight) {
        g.transpose = true;
        g.flipY = true;
    }
    return g;
}

// Starts a builder: empties parts; false (with the debug line) for an empty r.
bool StartParts(const Rect *r, SymbolParts *parts, const char *who) {
    std::memset(parts, 0, sizeof *parts);
    return !RefuseEmptyRect(r, who);
}

}  // namespace

extern "C" {

bool RefuseEmptyRect(const Rect *r, const char *who) {
    if (r && !DEmptyRect(r)) return false;
    DBPrintf("%s empty rect", who);
    return true;
}

int32 MakeTri(const Rect *r, int32 orientation, Point pts[3]) {
    if (RefuseEmptyRect(r, "MakeTri")) return 0;
    const int16 t = r->top, l = r->left, b = int16(r->bottom - 1), rt = int16(r->right - 1);
    const int16 mh = int16((l + rt) >> 1), mv = int16((t + b) >> 1);
    if (orientation & kPiccOrientUp) {
        pts[0] = {t, mh}, pts[1] = {b, rt}, pts[2] = {b, l};
    } else if (orientation & kPiccOrientDown) {
        pts[0] = {b, mh}, pts[1] = {t, l}, pts[2] = {t, rt};
    } else if (orientation & kPiccOrientLeft) {
        pts[0] = {mv, l}, pts[1] = {t, rt}, pts[2] = {b, rt};
    } else {
        pts[0] = {mv, rt}, pts[1] = {b, l}, pts[2] = {t, l};
    }
    return 1;
}

int32 MakeRightTri(const Rect *r, int32 orientation, Point pts[3]) {
    if (RefuseEmptyRect(r, "MakeRightTri")) return 0;
    const int16 t = r->top, l = r->left, b = int16(r->bottom - 1), rt = int16(r->right - 1);
    if (orientation & kPiccOrientUp) {
        pts[0] = {b, rt}, pts[1] = {b, l}, pts[2] = {t, rt};
    } else if (orientation & kPiccOrientDown) {
        pts[0] = {t, l}, pts[1] = {t, rt}, pts[2] = {b, l};
    } else if (orientation & kPiccOrientLeft) {
        pts[0] = {t, rt}, pts[1] = {b, rt}, pts[2] = {t, l};
    } else {
        pts[0] = {b, l}, pts[1] = {t, l}, pts[2] = {b, rt};
    }
    return 1;
}

bool PtInOval(const Point *pt, const Rect *r) {
    if (!pt || !r || DEmptyRect(r)) return false;
    if (!DPtInRect(pt, r)) return false;
    // Pixel centres against the ellipse, in doubled coordinates so that
    // everything stays integral.
    const int64 w = RectWidth(r), h = RectHeight(r);
    const int64 dx = 2 * int64(pt->h) + 1 - (int64(r->left) + r->right);
    const int64 dy = 2 * int64(pt->v) + 1 - (int64(r->top) + r->bottom);
    return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

bool RectInOval(const Rect *r, const Rect *oval) {
    Rect common;
    if (!r || !oval || !DSectRect(r, oval, &common)) return false;
    // The pixel of the common part nearest the oval's centre: the ellipse's
    // metric is separable, so each coordinate is pinned on its own.
    const Point centre = {int16((oval->top + oval->bottom - 1) >> 1), int16((oval->left + oval->right - 1) >> 1)};
    const Point nearest = {int16(std::clamp<int32>(centre.v, common.top, common.bottom - 1)),
                           int16(std::clamp<int32>(centre.h, common.left, common.right - 1))};
    return PtInOval(&nearest, oval);
}

bool PtInPoly(const Point *pt, int32 n, const Point *pts) {
    if (!pt || !pts || n < 1) return false;
    int32 minV = pts[0].v, maxV = pts[0].v, minH = pts[0].h, maxH = pts[0].h;
    for (int32 i = 1; i < n; i++) {
        minV = std::min<int32>(minV, pts[i].v), maxV = std::max<int32>(maxV, pts[i].v);
        minH = std::min<int32>(minH, pts[i].h), maxH = std::max<int32>(maxH, pts[i].h);
    }
    if (pt->v < minV || pt->v > maxV || pt->h < minH || pt->h > maxH) return false;
    bool negative = false, positive = false;
    for (int32 i = 0; i < n; i++) {
        const int64 c = Cross(pts[i], pts[(i + 1) % n], *pt);
        negative |= c < 0;
        positive |= c > 0;
        if (negative && positive) return false;
    }
    return true;
}

void MyInsetRect(Rect *r, int32 n) {
    if (n > 0) {
        const int32 m = std::min(RectWidth(r), RectHeight(r));
        if (m - 2 <= 1) return;
        n = std::min(n, (m - (m & 1) - 2) / 2);
    }
    DInsetRect(r, n, n);
}

void InsetRBOfRect(Rect *r, int32 dh, int32 dv) {
    r->right = Pin16(int64(r->right) - dh);
    r->bottom = Pin16(int64(r->bottom) - dv);
    QB_ASSERT(!DEmptyRect(r));
}

int32 MakeLinePolys(int32, Point start, Point end, int32 width, uint32, Point *polys, int32 *counts) {
    if (width < 1) return 0;
    // Across the steeper axis: a mostly horizontal segment is thickened
    // vertically and a mostly vertical one horizontally, the extra pixels
    // split with the odd one after the segment.
    const int32 before = (width - 1) / 2, after = width - 1 - before;
    const bool horizontal = std::abs(end.h - start.h) >= std::abs(end.v - start.v);
    auto shifted = [&](Point p, int32 d) {
        return horizontal ? Point{Pin16(int64(p.v) + d), p.h} : Point{p.v, Pin16(int64(p.h) + d)};
    };
    polys[0] = shifted(start, -before);
    polys[1] = shifted(end, -before);
    polys[2] = shifted(end, after);
    polys[3] = shifted(start, after);
    counts[0] = kLinePolyPoints;
    return 1;
}

void BoundingRectOfPolys(Rect *r, int32 n, const Point *polys, const int32 *counts) {
    for (int32 i = 0, k = 0; i < n; k += counts[i++]) {
        for (int32 j = 0; j < counts[i]; j++) {
            const Point &p = polys[k + j];
            const Rect pixel = {p.v, p.h, Pin16(int64(p.v) + 1), Pin16(int64(p.h) + 1)};
            DUnionRect(&pixel, r);
        }
    }
}

void ScalePolys(int32 n, Point *polys, const int32 *counts, const Rect *from, const Rect *to, Point *a, Point *b) {
    for (int32 i = 0, k = 0; i < n; k += counts[i++])
        for (int32 j = 0; j < counts[i]; j++) DMapPt(&polys[k + j], from, to);
    if (a) DMapPt(a, from, to);
    if (b) DMapPt(b, from, to);
}

bool PtInPolys(const Point *pt, int32 n, const Point *polys, const int32 *counts) {
    for (int32 i = 0, k = 0; i < n; k += counts[i++])
        if (PtInPoly(pt, counts[i], polys + k)) return true;
    return false;
}

void DrawPolys(int32 n, const int32 *counts, const Point *polys) {
    // Filling covers the inside; the outline adds the pixels on the edges,
    // so the paint matches PtInPoly.
    Point closed[kSymbolPolyPoints + 1];
    for (int32 i = 0, k = 0; i < n; k += counts[i++]) {
        const int32 c = std::min(counts[i], kSymbolPolyPoints);
        if (c < 1) continue;
        std::memcpy(closed, polys + k, size_t(c) * sizeof(Point));
        closed[c] = closed[0];
        DPaintPoly(closed, c - 1, 0);
        DPolyLine(closed, c);
    }
}

int32 MakeValvePoly(const Rect *r, int32 orientation, int32 kind, SymbolParts *parts) {
    if (!StartParts(r, parts, "MakeValvePoly")) return 0;
    const SymbolGrid g = FacingGrid(r, orientation);
    g.AddPoly(parts, {0, 6, 8, 11, 0, 16});
    g.AddPoly(parts, {16, 6, 8, 11, 16, 16});
    if (kind == kValveRound) {
        g.AddRect(parts, 7, 5, 9, 11);
        g.AddOval(parts, 4, 0, 12, 6);
    } else {
        g.AddRect(parts, 7, 2, 9, 11);
        g.AddRect(parts, 3, 0, 13, 3);
    }
    return 1;
}

int32 MakeTeePoly(const Rect *r, int32 orientation, SymbolParts *parts) {
    if (!StartParts(r, parts, "MakeTeePoly")) return 0;
    const SymbolGrid g = FacingGrid(r, orientation);
    g.AddRect(parts, 0, 8, 5, 14);
    g.AddRect(parts, 11, 8, 16, 14);
    g.AddRect(parts, 5, 0, 11, 8);
    g.AddPoly(parts, {5, 8, 11, 8, 11, 14, 5, 14});
    return 1;
}

int32 MakePipePoly(const Rect *r, int32 orientation, SymbolParts *parts) {
    if (!StartParts(r, parts, "MakePipePoly")) return 0;
    SymbolGrid g;
    g.r = *r;
    g.transpose = (orientation & kPiccOrientVertical) != 0;
    g.AddRect(parts, 0, 4, 16, 12);
    g.AddRect(parts, 0, 2, 2, 14);
    g.AddRect(parts, 14, 2, 16, 14);
    return 1;
}

int32 MakeElbowPoly(const Rect *r, int32 orientation, SymbolParts *parts) {
    if (!StartParts(r, parts, "MakeElbowPoly")) return 0;
    const SymbolGrid g = FacingGrid(r, orientation);
    g.AddRect(parts, 5, 0, 11, 8);
    g.AddRect(parts, 8, 5, 16, 11);
    g.AddOval(parts, 5, 5, 11, 11);
    g.AddPoly(parts, {5, 8, 8, 11, 5, 11});
    return 1;
}

int32 MakePumpPoly(const Rect *r, int32 orientation, SymbolParts *parts) {
    if (!StartParts(r, parts, "MakePumpPoly")) return 0;
    SymbolGrid g;
    g.r = *r;
    g.flipX = (orientation & kPiccOrientLeft) != 0;
    g.AddOval(parts, 2, 2, 12, 14);
    g.AddRect(parts, 7, 2, 16, 6);
    g.AddPoly(parts, {3, 16, 7, 10, 11, 16});
    return 1;
}

int32 MakeMotorPoly(const Rect *r, SymbolParts *parts) {
    if (!StartParts(r, parts, "MakeMotorPoly")) return 0;
    SymbolGrid g;
    g.r = *r;
    g.AddRect(parts, 3, 3, 13, 12);
    g.AddOval(parts, 1, 3, 5, 12);
    g.AddOval(parts, 11, 3, 15, 12);
    g.AddPoly(parts, {3, 16, 5, 12, 7, 16});
    g.AddPoly(parts, {9, 16, 11, 12, 13, 16});
    return 1;
}

int32 MakeHopperPoly(const Rect *r, SymbolParts *parts) {
    if (!StartParts(r, parts, "MakeHopperPoly")) return 0;
    SymbolGrid g;
    g.r = *r;
    g.AddRect(parts, 0, 0, 16, 8);
    g.AddPoly(parts, {0, 8, 8, 8, 8, 16});
    g.AddPoly(parts, {16, 8, 8, 8, 8, 16});
    return 1;
}

int32 MakeBinPoly(const Rect *r, SymbolParts *parts) {
    if (!StartParts(r, parts, "MakeBinPoly")) return 0;
    SymbolGrid g;
    g.r = *r;
    g.AddRect(parts, 0, 0, 16, 2);
    g.AddRect(parts, 1, 2, 15, 12);
    g.AddPoly(parts, {1, 12, 8, 12, 8, 16, 5, 16, 2, 15, 1, 13});
    g.AddPoly(parts, {15, 12, 8, 12, 8, 16, 11, 16, 14, 15, 15, 13});
    return 1;
}

int32 MakeOpenTankPoly(const Rect *r, Point pts[8]) {
    if (RefuseEmptyRect(r, "MakeOpenTankPoly")) return 0;
    const int16 t = r->top, l = r->left, b = int16(r->bottom - 1), rt = int16(r->right - 1);
    const int16 c = int16(std::max(1, std::min(RectWidth(r), RectHeight(r)) >> 3));
    pts[0] = {t, int16(l + c)}, pts[1] = {t, int16(rt - c)};
    pts[2] = {int16(t + c), rt}, pts[3] = {int16(b - c), rt};
    pts[4] = {b, int16(rt - c)}, pts[5] = {b, int16(l + c)};
    pts[6] = {int16(b - c), l}, pts[7] = {int16(t + c), l};
    return 8;
}

bool SymbolPartsHit(const Point *pt, const SymbolParts *parts) {
    for (int32 i = 0; i < parts->nRects; i++)
        if (DPtInRect(pt, &parts->rects[i])) return true;
    for (int32 i = 0; i < parts->nOvals; i++)
        if (PtInOval(pt, &parts->ovals[i])) return true;
    for (int32 i = 0; i < parts->nPolys; i++)
        if (PtInPoly(pt, parts->polyCounts[i], parts->polys[i])) return true;
    return false;
}

}  // extern "C"
