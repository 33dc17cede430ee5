// The host table's line and shape operations on X drawables, with their exact
// mapping onto X requests (the one-pixel adjustments make outlines and fills
// meet), the point buffer, gray-out, inversion and point markers. While the
// port records a picture each operation records itself instead; while the
// colour is transparent line operations only move the pen.
#include "graphics/hostshape.h"

#include <cstring>
#include <initializer_list>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

#include "graphics/pens.h"
#include "graphics/drawrecord.h"
#include "graphics/hostdraw.h"
#include "graphics/region.h"
// Xlib after the project's headers.
#include "graphics/xdoor.h"

namespace {

static const char kDBSource[] = "drawmgr";

// The pen position, shared by all host ports; it wraps at 16 bits.
Point gPenPos = {0, 0};

// The point buffer of polylines and polygons, and the points it holds.
UHandle gPointBuffer;
int32 gPointCount;

int16 Wrap16(int64 x) { return int16(uint16(uint64(x))); }

// An angle in whole degrees clockwise from 12 o'clock as X's 1/64 degrees
// counter-clockwise from 3 o'clock, kept to 16 bits.
int16 HostXStartAngle(int32 start) { return int16(uint16((90u - uint32(start)) * 64u)); }
int16 HostXSweepAngle(int32 arc) { return int16(uint16((0u - uint32(arc)) * 64u)); }

// Records an operation whose arguments are all scalars.
void Record(int32 opcode, std::initializer_list<int32> args) {
    const DRecordedOp op = {opcode, args.begin(), int32(args.size()), nullptr, 0};
    DRecordOp(&op);
}
void RecordRect(int32 opcode, const Rect *r, std::initializer_list<int32> more = {}) {
    int32 args[8] = {r->top, r->left, r->bottom, r->right};
    int32 n = 4;
    for (int32 a : more) args[n++] = a;
    const DRecordedOp op = {opcode, args, n, nullptr, 0};
    DRecordOp(&op);
}

bool NullRect(const Rect *r, int32 line) {
    if (r) return false;
    DBAssert(kDBSource, line, "null rectangle");
    return true;
}

// The start that the rectangle operations share: a null rectangle asserts
// (at the caller's line) and draws nothing; while the port records, the
// operation is recorded with its further arguments instead of drawn.
// Returns: true when the caller goes on to draw.
bool RectOpStarts(const Rect *r, int32 line, int32 opcode, std::initializer_list<int32> more = {}) {
    if (NullRect(r, line)) return false;
    if (!gPort.recording) return true;
    RecordRect(opcode, r, more);
    return false;
}

// What a host operation draws on and with: the display, the port's drawable
// and the selected pen's GC. Without any of them it draws nothing.
struct XTarget {
    Display *display;
    Drawable drawable;
    GC gc;
};
bool PenTarget(XTarget *t) {
    t->display = gDisplay;
    t->drawable = gPort.drawable;
    t->gc = reinterpret_cast<GC>(DThePenGC());
    return t->display && t->drawable && t->gc;
}

int32 XH(int32 h) { return h - gPort.originH; }
int32 XV(int32 v) { return v - gPort.originV; }

// A rectangle in X coordinates, right and bottom exclusive.
struct XRect {
    int32 left, top, right, bottom;
    int32 Width() const { return right - left; }
    int32 Height() const { return bottom - top; }
};
XRect ToX(const Rect *r) { return XRect{XH(r->left), XV(r->top), XH(r->right), XV(r->bottom)}; }

// Rectangles, round rectangles and regions are inset by half the pen width
// for a pen 2 or more pixels wide.
void InsetForPen(XRect *x) {
    const int32 w = DThePenWidth();
    if (w < 2) return;
    x->left += w / 2, x->top += w / 2, x->right -= w / 2, x->bottom -= w / 2;
}

// The point buffer holding count points: kept between calls, resized when
// the count changes, freed for 0.
// Returns: mgNoErr; mgErrMemFull (or the resize error) when the buffer
// cannot be had, after writing "XPoint memory allocation failed" to standard
// error.
MgErr PointBuffer(int64 count, XPoint **out) {
    *out = nullptr;
    if (count == gPointCount && (gPointBuffer || count == 0)) {
        if (gPointBuffer) *out = reinterpret_cast<XPoint *>(*gPointBuffer);
        return mgNoErr;
    }
    if (count == 0) {
        HostFreePointBuffer();
        return mgNoErr;
    }
    const int64 bytes = count * int64(sizeof(XPoint));
    MgErr err = mgNoErr;
    if (bytes > 0x7FFFFFFF) {
        err = mgErrMemFull;
    } else if (!gPointBuffer) {
        gPointBuffer = AZNewHandle(int32(bytes));
        if (!gPointBuffer) err = mgErrMemFull;
    } else {
        err = AZSetHandleSize(gPointBuffer, int32(bytes));
    }
    if (err) {
        DumpToScreen("XPoint memory allocation failed");
        return err;
    }
    gPointCount = int32(count);
    *out = reinterpret_cast<XPoint *>(*gPointBuffer);
    return mgNoErr;
}

// The n + 1 points of a polyline or polygon in X coordinates in the point
// buffer; null when it cannot be had.
XPoint *HostXPointsOf(const Point *points, int32 n) {
    XPoint *xp = nullptr;
    if (PointBuffer(int64(n) + 1, &xp) != mgNoErr) return nullptr;
    for (int32 i = 0; i <= n; i++) {
        xp[i].x = short(XH(points[i].h));
        xp[i].y = short(XV(points[i].v));
    }
    return xp;
}

void RecordPoints(int32 opcode, const Point *points, int32 n, std::initializer_list<int32> more) {
    int32 args[4] = {n};
    int32 nArgs = 1;
    for (int32 a : more) args[nArgs++] = a;
    const int64 bytes = (int64(n) + 1) * int64(sizeof(Point));
    const bool any = points && n >= 0 && bytes <= 0x7FFFFFFF;
    const DRecordedOp op = {opcode, args, nArgs, any ? points : nullptr, any ? int32(bytes) : 0};
    DRecordOp(&op);
}

// An X arc in 1/64 degrees.
XArc Arc(int32 x, int32 y, int32 w, int32 h, int32 angle1, int32 angle2) {
    return XArc{short(x), short(y), (unsigned short)(w), (unsigned short)(h), short(angle1 * 64),
                short(angle2 * 64)};
}

void DrawLine(const XTarget &t, Point from, Point to) {
    gXDoor.XDrawLine(t.display, t.drawable, t.gc, XH(from.h), XV(from.v), XH(to.h), XV(to.v));
}

WindHandle PortWindow() {
    WindHandle window = nullptr;
    IGetGPort(nullptr, &window);
    return window;
}

}  // namespace

extern "C" Point HostPenPosition(void) { return gPenPos; }

extern "C" void HostFreePointBuffer(void) {
    if (gPointBuffer) AZDisposeHandle(gPointBuffer);
    gPointBuffer = nullptr;
    gPointCount = 0;
}

// ---- Points and lines ----

extern "C" void HostSetPixel(int32 h, int32 v) {
    if (gPort.recording) return Record(kDOpSetPixel, {h, v});
    if (gTransparent) return DMoveTo(h, v);
    gPenPos = Point{Wrap16(v), Wrap16(h)};
    XTarget t;
    if (PenTarget(&t)) gXDoor.XDrawPoint(t.display, t.drawable, t.gc, XH(gPenPos.h), XV(gPenPos.v));
}

extern "C" void HostMove(int32 dh, int32 dv) {
    if (gPort.recording) return Record(kDOpMove, {dh, dv});
    gPenPos = Point{Wrap16(int64(gPenPos.v) + dv), Wrap16(int64(gPenPos.h) + dh)};
}

extern "C" void HostMoveTo(int32 h, int32 v) {
    if (gPort.recording) return Record(kDOpMoveTo, {h, v});
    gPenPos = Point{Wrap16(v), Wrap16(h)};
}

extern "C" void HostLine(int32 dh, int32 dv) {
    if (gPort.recording) return Record(kDOpLine, {dh, dv});
    if (gTransparent) return DMove(dh, dv);
    const Point from = gPenPos;
    gPenPos = Point{Wrap16(int64(from.v) + dv), Wrap16(int64(from.h) + dh)};
    XTarget t;
    if (PenTarget(&t)) DrawLine(t, from, gPenPos);
}

extern "C" void HostLineTo(int32 h, int32 v) {
    if (gPort.recording) return Record(kDOpLineTo, {h, v});
    if (gTransparent) return DMoveTo(h, v);
    const Point from = gPenPos;
    gPenPos = Point{Wrap16(v), Wrap16(h)};
    XTarget t;
    if (PenTarget(&t)) DrawLine(t, from, gPenPos);
}

// Recording and transparency are DMHLineTo's business.
extern "C" void HostMHLine(int32 dh, int32 dv, int32 verticalFirst) {
    DMHLineTo(Wrap16(int64(gPenPos.h) + dh), Wrap16(int64(gPenPos.v) + dv), verticalFirst);
}

extern "C" void HostMHLineTo(int32 h, int32 v, int32 verticalFirst) {
    if (gPort.recording) return Record(kDOpMHLineTo, {h, v, verticalFirst});
    if (gTransparent) return DMoveTo(h, v);
    const Point from = gPenPos, to = {Wrap16(v), Wrap16(h)};
    gPenPos = to;
    XTarget t;
    if (!PenTarget(&t)) return;
    if (from.h != to.h && from.v != to.v) {
        const Point corner = verticalFirst ? Point{to.v, from.h} : Point{from.v, to.h};
        DrawLine(t, from, corner);
        DrawLine(t, corner, to);
    } else {
        DrawLine(t, from, to);
    }
}

extern "C" void HostPolyLineTo(const Point *points, int32 n) {
    if (gPort.recording) return RecordPoints(kDOpPolyLine, points, n, {});
    if (n < 1) return;
    if (!points) {
        DBAssert(kDBSource, __LINE__, "null point list");
        return;
    }
    if (gTransparent) return DMoveTo(points[n].h, points[n].v);
    gPenPos = points[n];
    XTarget t;
    if (!PenTarget(&t)) return;
    if (XPoint *xp = HostXPointsOf(points, n))
        gXDoor.XDrawLines(t.display, t.drawable, t.gc, xp, n + 1, CoordModeOrigin);
}

extern "C" void HostPaintPoly(const Point *points, int32 n, int32 shape) {
    if (gPort.recording) return RecordPoints(kDOpPaintPoly, points, n, {shape});
    if (gTransparent || n < 1) return;
    if (!points) {
        DBAssert(kDBSource, __LINE__, "null point list");
        return;
    }
    XTarget t;
    if (!PenTarget(&t)) return;
    const int xShape = shape == 0 ? Convex : shape == 1 ? Nonconvex : Complex;
    if (XPoint *xp = HostXPointsOf(points, n))
        gXDoor.XFillPolygon(t.display, t.drawable, t.gc, xp, n + 1, xShape, CoordModeOrigin);
}

// ---- Rectangles ----

extern "C" void HostFrameRect(const Rect *r) {
    if (!RectOpStarts(r, __LINE__, kDOpFrameRect)) return;
    if (gTransparent || DEmptyRect(r)) return;
    XTarget t;
    if (!PenTarget(&t)) return;
    XRect x = ToX(r);
    InsetForPen(&x);
    // A pen wider than the rectangle leaves nothing to frame.
    if (x.Width() < 1 || x.Height() < 1) return;
    gXDoor.XDrawRectangle(t.display, t.drawable, t.gc, x.left, x.top, unsigned(x.Width() - 1),
                          unsigned(x.Height() - 1));
}

extern "C" void HostPaintRect(const Rect *r) {
    if (!RectOpStarts(r, __LINE__, kDOpPaintRect) || gTransparent) return;
    if (r->right < r->left || r->bottom < r->top) {
        DBAssert(kDBSource, __LINE__, "reversed rectangle");
        return;
    }
    XTarget t;
    if (!PenTarget(&t)) return;
    XRect x = ToX(r);
    InsetForPen(&x);
    if (x.Width() < 0 || x.Height() < 0) return;
    gXDoor.XFillRectangle(t.display, t.drawable, t.gc, x.left, x.top, unsigned(x.Width()), unsigned(x.Height()));
}

// ---- Round rectangles ----

// Four segments joined by four arcs, in two requests; r's right and bottom
// are taken inclusive.
extern "C" void HostFrameRoundRect(const Rect *r, int32 ow, int32 oh) {
    if (!RectOpStarts(r, __LINE__, kDOpFrameRoundRect, {ow, oh}) || gTransparent) return;
    XTarget t;
    if (!PenTarget(&t)) return;
    XRect x = ToX(r);
    InsetForPen(&x);
    const int32 left = x.left, top = x.top, right = x.right - 1, bottom = x.bottom - 1;
    if (right < left || bottom < top || ow < 0 || oh < 0) return;
    XSegment segments[4] = {
        {short(left + ow / 2), short(top), short(right - ow / 2), short(top)},
        {short(right), short(top + oh / 2), short(right), short(bottom - oh / 2)},
        {short(right - ow / 2), short(bottom), short(left + ow / 2), short(bottom)},
        {short(left), short(bottom - oh / 2), short(left), short(top + oh / 2)},
    };
    XArc arcs[4] = {
        Arc(left + 1, top + 1, ow, oh, 90, 90),
        Arc(right - ow - 1, top + 1, ow, oh, 90, -90),
        Arc(left + 1, bottom - oh - 1, ow, oh, -180, 90),
        Arc(right - ow - 1, bottom - oh - 1, ow, oh, -90, 90),
    };
    gXDoor.XDrawSegments(t.display, t.drawable, t.gc, segments, 4);
    gXDoor.XDrawArcs(t.display, t.drawable, t.gc, arcs, 4);
}

// Up to three rectangles (the strips between the corners and the band
// between the top and bottom corners) and four pie arcs, in two requests.
extern "C" void HostPaintRoundRect(const Rect *r, int32 ow, int32 oh) {
    if (!RectOpStarts(r, __LINE__, kDOpPaintRoundRect, {ow, oh}) || gTransparent) return;
    XTarget t;
    if (!PenTarget(&t)) return;
    XRect x = ToX(r);
    InsetForPen(&x);
    const int32 left = x.left, top = x.top, right = x.right, bottom = x.bottom;
    if (right < left || bottom < top || ow < 0 || oh < 0) return;
    const int32 midWidth = right - left - ow, midHeight = bottom - top - oh;
    XRectangle rects[3];
    int n = 0;
    auto add = [&](int32 rx, int32 ry, int32 rw, int32 rh) {
        if (rw >= 0 && rh >= 0) rects[n++] = XRectangle{short(rx), short(ry), (unsigned short)rw, (unsigned short)rh};
    };
    if (midWidth > 0) add(left + ow / 2, top, midWidth, oh / 2);
    if (midHeight > 0) add(left, top + oh / 2, right - left, midHeight);
    if (midWidth > 0) {
        const int32 lowTop = top + midHeight + oh / 2;
        add(left + ow / 2, lowTop, midWidth, bottom - lowTop);
    }
    XArc arcs[4] = {
        Arc(left - 1, top - 1, ow + 1, oh + 1, 90, 90),
        Arc(right - ow - 1, top - 1, ow + 1, oh + 1, 90, -90),
        Arc(left - 1, bottom - oh - 1, ow + 1, oh + 1, -180, 90),
        Arc(right - ow - 1, bottom - oh - 1, ow + 1, oh + 1, -90, 90),
    };
    if (n) gXDoor.XFillRectangles(t.display, t.drawable, t.gc, rects, n);
    gXDoor.XFillArcs(t.display, t.drawable, t.gc, arcs, 4);
}

// ---- Ovals and arcs ----

// An oval is an arc of 360 degrees drawn through the drawable table; it
// records as an oval because recording is checked first.
extern "C" void HostFrameOval(const Rect *r) {
    if (!RectOpStarts(r, __LINE__, kDOpFrameOval) || gTransparent) return;
    DFrameArc(r, 0, 360);
}

extern "C" void HostPaintOval(const Rect *r) {
    if (!RectOpStarts(r, __LINE__, kDOpPaintOval) || gTransparent) return;
    DPaintArc(r, 0, 360);
}

extern "C" void HostFrameArc(const Rect *r, int32 start, int32 arc) {
    if (!RectOpStarts(r, __LINE__, kDOpFrameArc, {start, arc}) || gTransparent) return;
    XTarget t;
    if (!PenTarget(&t)) return;
    const XRect x = ToX(r);
    if (x.Width() < 1 || x.Height() < 1) return;
    gXDoor.XDrawArc(t.display, t.drawable, t.gc, x.left, x.top, unsigned(x.Width() - 1), unsigned(x.Height() - 1),
                    HostXStartAngle(start), HostXSweepAngle(arc));
}

// Painted arcs lie one pixel inside the framed ones on every side.
extern "C" void HostPaintArc(const Rect *r, int32 start, int32 arc) {
    if (!RectOpStarts(r, __LINE__, kDOpPaintArc, {start, arc}) || gTransparent) return;
    XTarget t;
    if (!PenTarget(&t)) return;
    XRect x = ToX(r);
    x.left += 1, x.top += 1, x.right -= 1, x.bottom -= 1;
    if (x.Width() < 0 || x.Height() < 0) return;
    gXDoor.XFillArc(t.display, t.drawable, t.gc, x.left, x.top, unsigned(x.Width()), unsigned(x.Height()),
                    HostXStartAngle(start), HostXSweepAngle(arc));
}

// ---- Gray-out and inversion ----

// Paints r with the gray-out pen in the colour: only the 1-bits of its gray
// stipple take the colour, so every other pixel does. The selection is
// restored afterwards.
extern "C" void HostGrayOutRect(const Rect *r, DColor colour) {
    if (!RectOpStarts(r, __LINE__, kDOpGrayOutRect, {colour})) return;
    if (!gPenTable || !PortWindow()) {
        DBAssert(kDBSource, __LINE__, "graying out with no pen table or window");
        return;
    }
    if (gTransparent) return;
    int32 save[2];
    DStorePen(save);
    PenState state{};
    state.fore = colour;
    state.back = 0;
    DSetPenState(gGrayOutPen, kPenFore | kPenBack, &state);
    DSelectPen(gGrayOutPen, gWhiteHint, gBlackHint);
    DPaintRect(r);
    DRestorePen(save);
}

extern "C" void DInvertRect(const Rect *r, const DColorBlock *colours) {
    if (NullRect(r, __LINE__)) return;
    if (!colours) {
        DBAssert(kDBSource, __LINE__, "null colour block");
        return;
    }
    if (!PortWindow() || !gPort.drawable) {
        DBAssert(kDBSource, __LINE__, "inverting with no window or drawable");
        return;
    }
    GC gc = reinterpret_cast<GC>(DInvertGC());
    if (!gDisplay || !gc) return;
    const bool bw = DIsBW() != 0;
    const unsigned long a = DColorToXColor(bw ? colours->bwFore : colours->fore);
    const unsigned long b = DColorToXColor(bw ? colours->bwBack : colours->back);
    const XRect x = ToX(r);
    if (x.Width() < 0 || x.Height() < 0) return;
    SetClipRegion(gDisplay, gc);
    XGCValues values{};
    values.foreground = a ^ b;
    values.background = b;
    gXDoor.XChangeGC(gDisplay, gc, GCForeground | GCBackground, &values);
    gXDoor.XFillRectangle(gDisplay, gPort.drawable, gc, x.left, x.top, unsigned(x.Width()), unsigned(x.Height()));
}

// Hilites are not recorded: a picture has no pixels to exchange.
extern "C" void HostHiliteRect(const Rect *r, DColorBlock *colours) {
    if (gPort.recording) return;
    DInvertRect(r, colours);
}

// ---- Point markers ----

extern "C" void DPolyPatt(const uint8 *brush, int32 n, const int16 *h, const int16 *v, const Rect *bounds) {
    // No points: nothing to plot and no last point to move to.
    if (n < 1) return;
    if (!h || !v) {
        DBAssert(kDBSource, __LINE__, "null point list");
        return;
    }
    if (gPort.recording) {
        int32 args[10] = {n};
        if (bounds) args[1] = bounds->top, args[2] = bounds->left, args[3] = bounds->bottom, args[4] = bounds->right;
        for (int32 i = 0; i < 5; i++) args[5 + i] = brush ? brush[i] : 0;
        // Both coordinate arrays, h first, as one block.
        const int64 half = int64(n) * int64(sizeof(int16));
        UPtr data = half * 2 <= 0x7FFFFFFF ? AZNewPtr(int32(half * 2)) : nullptr;
        if (data) {
            memcpy(data, h, size_t(half));
            memcpy(data + half, v, size_t(half));
        }
        const DRecordedOp op = {kDOpPolyPatt, args, 10, data, data ? int32(half * 2) : 0};
        DRecordOp(&op);
        if (data) AZDisposePtr(data);
        return;
    }
    if (gTransparent) return DMoveTo(h[n - 1], v[n - 1]);
    if (!brush || !bounds) {
        DBAssert(kDBSource, __LINE__, "point markers without brush or bounds");
    } else {
        DBPrintf("onscreen pattern");
        XTarget t;
        XPoint *points = nullptr;
        bool failed = !PenTarget(&t);
        for (int32 i = 0; i < 5 && !failed; i++) {
            for (int32 j = 0; j < 5 && !failed; j++) {
                if (!(brush[i] & (0x80 >> j))) continue;
                if (!points) {
                    const int64 bytes = int64(n) * int64(sizeof(XPoint));
                    points = bytes <= 0x7FFFFFFF ? reinterpret_cast<XPoint *>(AZNewPtr(int32(bytes))) : nullptr;
                    if (!points) {
                        DBAssert(kDBSource, __LINE__, "no memory for the point markers");
                        failed = true;
                        break;
                    }
                }
                for (int32 k = 0; k < n; k++) {
                    points[k].x = short(XH(h[k] + i - 2));
                    points[k].y = short(XV(v[k] + j - 2));
                }
                gXDoor.XDrawPoints(t.display, t.drawable, t.gc, points, n, CoordModeOrigin);
            }
        }
        if (points) AZDisposePtr(reinterpret_cast<UPtr>(points));
    }
    gPenPos = Point{v[n - 1], h[n - 1]};
}
