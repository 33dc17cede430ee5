// Scrolling on X drawables: the host table's scroll operation, which copies
// pixels inside the server with the shared scroll GC and marks or paints the
// strip the move uncovers, and the queue of scroll offsets whose expose
// events are still to come (exposequeue.h), read by the main loop.
#include <cstdlib>
#include <deque>

#include "platform/qbdebug.h"

#include "graphics/exposequeue.h"
#include "graphics/hostdraw.h"
#include "graphics/pens.h"
#include "graphics/region.h"
// Xlib after the project's headers.
#include "graphics/xdoor.h"

namespace {

static const char kDBSource[] = "drawmgr";

// ---- The expose queue ----

// The pending offsets, oldest first, and the 16-bit sum of all of them: the
// sum of those after the oldest is then the total less the oldest.
std::deque<Point> gPending;
Point gPendingTotal = {0, 0};

int16 Add16(int32 a, int32 b) { return int16(uint16(uint32(a) + uint32(b))); }

// ---- Scrolling ----

// Adds the local rectangle to the current window's invalid area; without a
// current window that is an internal error.
void Invalidate(const Rect &r, int32 line) {
    if (!gCurWind) {
        DBAssert(kDBSource, line, "invalidating with no current window");
        return;
    }
    gDWindowHooks.invalRect(gCurWind, &r);
}

// Paints the rectangles (null ones skipped) with the normal pen in fill, its
// black-and-white colour bwFill; the pen selection is put back afterwards.
// While the port records, the selection and painting are recorded.
void PaintStrips(DColor fill, DColor bwFill, const Rect *a, const Rect *b = nullptr) {
    int32 saved[2] = {0, 0};
    DStorePen(saved);
    DSelectNormPen(fill, bwFill);
    if (a) DPaintRect(a);
    if (b) DPaintRect(b);
    DRestorePen(saved);
}

// Copies the part of r that stays visible by (dh, dv) within the port's X
// drawable; false when the port has no drawable (a recorded picture) and
// nothing was copied. Both distances are below r's size.
bool CopyWithin(const Rect &r, int32 dh, int32 dv) {
    if (gPort.recording || !gPort.drawable || !gDisplay) return false;
    GC gc = reinterpret_cast<GC>(DScrollGC());
    if (!gc) return false;
    const int32 left = r.left - gPort.originH, top = r.top - gPort.originV;
    const int32 width = r.right - r.left - std::abs(dh), height = r.bottom - r.top - std::abs(dv);
    const int32 fromX = dh >= 0 ? left : left - dh, toX = dh >= 0 ? left + dh : left;
    const int32 fromY = dv >= 0 ? top : top - dv, toY = dv >= 0 ? top + dv : top;
    // The window's (or image's) clip limits where the pixels may land.
    SetClipRegion(gDisplay, gc);
    gXDoor.XCopyArea(gDisplay, gPort.drawable, gPort.drawable, gc, fromX, fromY, unsigned(width),
                     unsigned(height), toX, toY);
    return true;
}

}  // namespace

extern "C" void XEnqGraphicsExpose(Point offset) {
    gPending.push_back(offset);
    gPendingTotal = Point{Add16(gPendingTotal.v, offset.v), Add16(gPendingTotal.h, offset.h)};
}

extern "C" int32 XDeqGraphicsExpose(Point *sum, int32 remove) {
    if (gPending.empty()) {
        DBPrintf("queue already empty");
        return 0;
    }
    const Point oldest = gPending.front();
    const Point after = {Add16(gPendingTotal.v, -oldest.v), Add16(gPendingTotal.h, -oldest.h)};
    if (sum) *sum = after;
    if (remove) {
        gPending.pop_front();
        gPendingTotal = after;
    }
    return 1;
}

extern "C" int32 XGraphicsExposePending(void) { return int32(gPending.size()); }

extern "C" void XResetGraphicsExpose(void) {
    gPending.clear();
    gPending.shrink_to_fit();
    gPendingTotal = Point{0, 0};
}

extern "C" void HostScrollRect(const Rect *r, int32 dh, int32 dv, int32 invalidate, DColor fill, DColor bwFill) {
    if (!r) {
        DBAssert(kDBSource, __LINE__, "null rectangle");
        return;
    }
    const int64 width = int64(r->right) - r->left, height = int64(r->bottom) - r->top;
    const int64 absH = std::llabs(int64(dh)), absV = std::llabs(int64(dv));
    if (absH >= width || absV >= height) {
        // Everything moves out: nothing is left to copy.
        if (invalidate) Invalidate(*r, __LINE__);
        if (fill != kDColorNone) PaintStrips(fill, bwFill, r);
        return;
    }
    // Here |dh| and |dv| are below the rectangle's size, so every strip lies
    // inside r and fits its 16-bit fields.
    if (CopyWithin(*r, dh, dv)) {
        XEnqGraphicsExpose(Point{int16(dv), int16(dh)});
        // What was waiting to be redrawn moved with the pixels: the window's
        // invalid area follows the copy, or a second scroll before the update
        // would carry stale pixels out of the area that gets redrawn.
        if (gCurWind && gPort.drawable == gDWindowHooks.xWindow(gCurWind))
            gDWindowHooks.scrollInval(gCurWind, r, dh, dv);
    }

    Rect vertical = *r, horizontal = *r;
    if (dh > 0) vertical.right = int16(r->left + dh);
    if (dh < 0) vertical.left = int16(r->right + dh);
    if (dv > 0) horizontal.bottom = int16(r->top + dv);
    if (dv < 0) horizontal.top = int16(r->bottom + dv);
    if (invalidate) {
        if (dh != 0) Invalidate(vertical, __LINE__);
        if (dv != 0) Invalidate(horizontal, __LINE__);
    }
    if (fill != kDColorNone && (dh != 0 || dv != 0)) {
        // The horizontal strip takes the full width; the vertical one only
        // what is left beside it, so the corner is painted once.
        if (dv > 0) vertical.top = horizontal.bottom;
        if (dv < 0) vertical.bottom = horizontal.top;
        PaintStrips(fill, bwFill, dv != 0 ? &horizontal : nullptr, dh != 0 ? &vertical : nullptr);
    }
}
