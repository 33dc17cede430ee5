// Points and rectangles: setting, measuring, moving, combining, testing and
// mapping between frames. Used by windows, drawing, panels, graphs and the
// VI records. Arithmetic is done in 64 bits and pinned into the fields.
#include "platform/qbrect.h"

#include <algorithm>
#include <cstdint>

#include "platform/numeric.h"
#include "platform/qbsupport.h"

namespace {

int32 Pin32(int64 x) { return int32(std::clamp<int64>(x, INT32_MIN, INT32_MAX)); }

// Mapped coordinates stay well inside 16 bits.
constexpr int64 kMapLimit = 15000;

// Moves a rectangle by (dh, dv), pinning each edge.
template <typename R, typename PinFn>
void Offset(R *r, int64 dh, int64 dv, PinFn pin) {
    r->left = pin(r->left + dh);
    r->right = pin(r->right + dh);
    r->top = pin(r->top + dv);
    r->bottom = pin(r->bottom + dv);
}

template <typename R>
bool SectRect(const R *a, const R *b, R *out) {
    R s;
    s.top = std::max(a->top, b->top);
    s.left = std::max(a->left, b->left);
    s.bottom = std::min(a->bottom, b->bottom);
    s.right = std::min(a->right, b->right);
    bool nonEmpty = s.right > s.left && s.bottom > s.top;
    if (s.right < s.left) s.right = s.left;
    if (s.bottom < s.top) s.bottom = s.top;
    if (out) *out = s;
    return nonEmpty;
}

// One coordinate mapped from [fromLo, fromLo + fromSize) to [toLo, toLo +
// toSize); fromSize is not zero.
int16 MapCoord(int64 x, int64 fromLo, int64 fromSize, int64 toLo, int64 toSize) {
    int64 y = (x - fromLo) * toSize / fromSize + toLo;
    return int16(std::clamp(y, -kMapLimit, kMapLimit));
}

// The cell index of x in a grid of cells size wide starting at lo (the cell
// ending at hi); 0 for a zero size.
int16 CellIndex(int32 x, int32 lo, int32 hi, int32 size) {
    if (size == 0) return 0;
    if (x >= lo) return Pin16((x - lo) / size);
    return Pin16(-((hi - x - 1) / size));
}

}  // namespace

extern "C" Rect *DSetRect(Rect *r, int32 left, int32 top, int32 right, int32 bottom) {
    r->top = Pin16(top);
    r->left = Pin16(left);
    r->bottom = Pin16(bottom);
    r->right = Pin16(right);
    return r;
}

extern "C" Rect32 *DSetRect32(Rect32 *r, int32 left, int32 top, int32 right, int32 bottom) {
    r->top = top;
    r->left = left;
    r->bottom = bottom;
    r->right = right;
    return r;
}

extern "C" Rect *DSetRectCtr(Rect *r, int32 h, int32 v, int32 width, int32 height) {
    int64 left = int64(h) - (width >> 1);
    int64 top = int64(v) - (height >> 1);
    r->left = Pin16(left);
    r->right = Pin16(left + width);
    r->top = Pin16(top);
    r->bottom = Pin16(top + height);
    return r;
}

extern "C" int32 RectWidth(const Rect *r) { return int32(r->right) - r->left; }
extern "C" int32 RectHeight(const Rect *r) { return int32(r->bottom) - r->top; }
extern "C" int32 Rect32Width(const Rect32 *r) { return Pin32(int64(r->right) - r->left); }
extern "C" int32 Rect32Height(const Rect32 *r) { return Pin32(int64(r->bottom) - r->top); }

extern "C" Point *RectCentroid(const Rect *r, Point *out) {
    out->h = int16((int32(r->left) + r->right) >> 1);
    out->v = int16((int32(r->top) + r->bottom) >> 1);
    return out;
}

extern "C" Rect *Rect32ToRect(const Rect32 *src, Rect *dst) {
    dst->top = int16(src->top);
    dst->left = int16(src->left);
    dst->bottom = int16(src->bottom);
    dst->right = int16(src->right);
    return dst;
}

extern "C" Rect32 *RectToRect32(const Rect *src, Rect32 *dst) {
    dst->top = src->top;
    dst->left = src->left;
    dst->bottom = src->bottom;
    dst->right = src->right;
    return dst;
}

extern "C" const Point *DAddPt(const Point *a, Point *b) {
    b->v = Pin16(int32(b->v) + a->v);
    b->h = Pin16(int32(b->h) + a->h);
    return a;
}

extern "C" const Point *DSubPt(const Point *a, Point *b) {
    b->v = Pin16(int32(b->v) - a->v);
    b->h = Pin16(int32(b->h) - a->h);
    return a;
}

extern "C" Rect *DOffsetRect(Rect *r, int32 dh, int32 dv) {
    Offset(r, dh, dv, Pin16);
    return r;
}

extern "C" Rect32 *DOffsetRect32(Rect32 *r, int32 dh, int32 dv) {
    Offset(r, dh, dv, Pin32);
    return r;
}

extern "C" Rect *DInsetRect(Rect *r, int32 dh, int32 dv) {
    r->left = Pin16(int64(r->left) + dh);
    r->right = Pin16(int64(r->right) - dh);
    r->top = Pin16(int64(r->top) + dv);
    r->bottom = Pin16(int64(r->bottom) - dv);
    return r;
}

extern "C" const Rect *DAddRect(const Rect *a, Rect *b) {
    b->top = Pin16(int32(b->top) + a->top);
    b->left = Pin16(int32(b->left) + a->left);
    b->bottom = Pin16(int32(b->bottom) + a->bottom);
    b->right = Pin16(int32(b->right) + a->right);
    return a;
}

extern "C" const Rect *DSubRect(const Rect *a, Rect *b) {
    b->top = Pin16(int32(b->top) - a->top);
    b->left = Pin16(int32(b->left) - a->left);
    b->bottom = Pin16(int32(b->bottom) - a->bottom);
    b->right = Pin16(int32(b->right) - a->right);
    return a;
}

extern "C" const Rect *ScaleRect(const Rect *oldR, const Rect *newR, Rect *r) {
    r->top = Pin16(int32(r->top) + newR->top - oldR->top);
    r->left = Pin16(int32(r->left) + newR->left - oldR->left);
    r->bottom = Pin16(int32(r->bottom) + newR->bottom - oldR->bottom);
    r->right = Pin16(int32(r->right) + newR->right - oldR->right);
    return oldR;
}

extern "C" const Rect *DUnionRect(const Rect *a, Rect *b) {
    if (DEmptyRect(a)) return a;
    if (DEmptyRect(b)) {
        *b = *a;
        return a;
    }
    b->top = std::min(a->top, b->top);
    b->left = std::min(a->left, b->left);
    b->bottom = std::max(a->bottom, b->bottom);
    b->right = std::max(a->right, b->right);
    return a;
}

extern "C" const Point *DPtAndRect(const Point *pt, Rect *r) {
    if (pt->h < r->left) {
        r->left = pt->h;
    } else if (pt->h > r->right) {
        r->right = pt->h;
    }
    if (pt->v < r->top) {
        r->top = pt->v;
    } else if (pt->v > r->bottom) {
        r->bottom = pt->v;
    }
    return pt;
}

extern "C" const Point *DPt2Rect(const Point *a, const Point *b, Rect *out) {
    out->top = std::min(a->v, b->v);
    out->bottom = std::max(a->v, b->v);
    out->left = std::min(a->h, b->h);
    out->right = std::max(a->h, b->h);
    return a;
}

/*
 * PinRectInRect --
 *     Moves r horizontally, then vertically, without resizing it, so that it
 *     lies inside the container. A rectangle that fits needs at most one
 *     move per direction. One wider or taller than the container is first
 *     pulled back over the right or bottom edge and then pushed to the left
 *     or top edge, so it always ends aligned to the left or top edge. The
 *     moves are summed before they are applied, so an edge that passes
 *     beyond the 16-bit range in between is not cut.
 */
extern "C" const Rect *PinRectInRect(const Rect *container, Rect *r) {
    int64 dh = 0, dv = 0;
    if (r->right > container->right) dh = int64(container->right) - r->right;
    if (r->left + dh < container->left) dh = int64(container->left) - r->left;
    if (r->bottom > container->bottom) dv = int64(container->bottom) - r->bottom;
    if (r->top + dv < container->top) dv = int64(container->top) - r->top;
    Offset(r, dh, dv, Pin16);
    return container;
}

extern "C" Rect *CenterRect(Rect *r) {
    int32 cv = r->top + RectHeight(r) / 2;
    int32 ch = r->left + RectWidth(r) / 2;
    Offset(r, -int64(ch), -int64(cv), Pin16);
    return r;
}

extern "C" bool DSectRect(const Rect *a, const Rect *b, Rect *out) { return SectRect(a, b, out); }

extern "C" bool DSectRect32(const Rect32 *a, const Rect32 *b, Rect32 *out) {
    return SectRect(a, b, out);
}

extern "C" bool DEqualRect(const Rect *a, const Rect *b) {
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom &&
           a->right == b->right;
}

extern "C" bool DEqualRect32(const Rect32 *a, const Rect32 *b) {
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom &&
           a->right == b->right;
}

extern "C" bool DEmptyRect(const Rect *r) { return r->right <= r->left || r->bottom <= r->top; }

extern "C" bool DEmptyRect32(const Rect32 *r) {
    return r->right <= r->left || r->bottom <= r->top;
}

extern "C" bool DPtInRect(const Point *pt, const Rect *r) {
    return pt->h >= r->left && pt->h < r->right && pt->v >= r->top && pt->v < r->bottom;
}

extern "C" bool DRectInRect(const Rect *a, const Rect *b) {
    return a->left >= b->left && a->right <= b->right && a->top >= b->top &&
           a->bottom <= b->bottom;
}

extern "C" Point *DPinRect(Point *pt, const Rect *r, Point *out) {
    pt->h = int16(Pin(pt->h, r->left, int32(r->right) - 1));
    pt->v = int16(Pin(pt->v, r->top, int32(r->bottom) - 1));
    if (out) *out = *pt;
    return pt;
}

extern "C" int32 DCmnCnrOfRect(const Rect *a, const Rect *b) {
    if (!a || !b) return -1;
    bool top = a->top == b->top, left = a->left == b->left;
    bool bottom = a->bottom == b->bottom, right = a->right == b->right;
    if (top && left) return 0;
    if (bottom && left) return 3;
    if (bottom && right) return 2;
    if (top && right) return 1;
    return -1;
}

extern "C" int32 XYDist(const Point *pt, const Rect *r) {
    int32 dh = 0, dv = 0;
    if (pt->h >= r->right) {
        dh = int32(pt->h) - r->right + 1;
    } else if (pt->h < r->left) {
        dh = int32(r->left) - pt->h;
    }
    if (pt->v >= r->bottom) {
        dv = int32(pt->v) - r->bottom + 1;
    } else if (pt->v < r->top) {
        dv = int32(r->top) - pt->v;
    }
    return dh + dv;
}

extern "C" Point *RCShift(const Point *pt, const Rect *cell, Point *out) {
    int16 column = CellIndex(pt->h, cell->left, cell->right, RectWidth(cell));
    int16 row = CellIndex(pt->v, cell->top, cell->bottom, RectHeight(cell));
    out->v = row;
    out->h = column;
    return out;
}

// A frame of zero width or height would divide by zero; the point is left
// where it is then.
extern "C" void DMapPt(Point *pt, const Rect *from, const Rect *to) {
    if (!to) return;
    int32 fromW = RectWidth(from), fromH = RectHeight(from);
    if (fromW == 0 || fromH == 0) return;
    pt->v = MapCoord(pt->v, from->top, fromH, to->top, RectHeight(to));
    pt->h = MapCoord(pt->h, from->left, fromW, to->left, RectWidth(to));
}

extern "C" void DMapRect(Rect *r, const Rect *from, const Rect *to) {
    int32 oldW = RectWidth(r), oldH = RectHeight(r);
    Point topLeft = {r->top, r->left};
    Point botRight = {r->bottom, r->right};
    DMapPt(&topLeft, from, to);
    DMapPt(&botRight, from, to);
    r->top = topLeft.v;
    r->left = topLeft.h;
    r->bottom = botRight.v;
    r->right = botRight.h;
    // Mapped corners lie within +-15000, so one more still fits.
    if (oldH != 0 && r->bottom == r->top) r->bottom = int16(r->top + 1);
    if (oldW != 0 && r->right == r->left) r->right = int16(r->left + 1);
}

/*
 * PropScaleRect --
 *     Fits the source's size into the container keeping its proportions,
 *     centred on the container's centroid; a source that fits keeps its
 *     size. When both dimensions are too large, the one with the larger
 *     ratio of source to container decides, so that the result fits in both.
 *     Each dimension of the result is at least 2.
 */
extern "C" void PropScaleRect(const Rect *source, const Rect *container, Rect *out) {
    int32 w = RectWidth(source), h = RectHeight(source);
    int32 cw = RectWidth(container), ch = RectHeight(container);
    Point centre;
    RectCentroid(container, &centre);
    DSetRectCtr(out, centre.h, centre.v, w, h);

    int32 ew = w - cw, eh = h - ch;
    if (ew <= 0 && eh <= 0) return;
    // An empty source can only be "too large" for an empty container; it has
    // no proportions to keep.
    if (w <= 0 || h <= 0) return;

    bool byWidth;
    if (ew > 0 && eh > 0 && cw > 0 && ch > 0) {
        byWidth = int64(w) * ch > int64(h) * cw;
    } else {
        byWidth = ew > eh;
    }
    int32 nw, nh;
    if (byWidth) {
        nw = w - ew;
        nh = TruncToInt<int32>(float64(h) - float64(ew) * h / w);
    } else {
        nh = h - eh;
        nw = TruncToInt<int32>(float64(w) - float64(eh) / (float64(h) / w));
    }
    nw = std::max(nw, 2);
    nh = std::max(nh, 2);
    DSetRectCtr(out, centre.h, centre.v, nw, nh);
}
