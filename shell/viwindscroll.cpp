// Scrolling a VI window by its scroll bars: the tracking loop that feeds
// mouse events to the bar's tracker, moves the panel's pixels by arrow
// steps, pages and thumb drags, and redraws the strips uncovered. Held
// arrows repeat at the "trackTimeout" interval of the millisecond clock.
// The amounts are worked out in 32 bits and never take the panel past the
// document's ends.
#include <algorithm>

#include "graphics/drawport.h"
#include "objects/bounds.h"
#include "objects/objsupport.h"
#include "platform/qbtime.h"
#include "shell/appsettings.h"
#include "shell/viwind_internal.h"
#include "windows/scrollbar.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wtrack.h"

namespace {

// The bar's numbers along its axis.
struct BarNumbers {
    int32 value, visible, total;
};
BarNumbers Numbers(const Rect &P, const Rect &D, int32 vertical) {
    if (vertical) return BarNumbers{P.top - D.top, P.bottom - P.top, D.bottom - D.top};
    return BarNumbers{P.left - D.left, P.right - P.left, D.right - D.left};
}
Rect DocUnitedWithPanel(ObjHeap heap) {
    const Rect P = VIPanelRect(heap);
    Rect D{};
    HeapDocRect(heap, &D);
    DUnionRect(&P, &D);
    return D;
}

// The scroll amount of one tracker result, in *dh or *dv.
void Amount(int32 code, const BarNumbers &n, int32 *dh, int32 *dv) {
    const int32 max = n.total - n.visible;
    const int32 towardStart = -std::max(0, std::min(n.value, kVIArrowStep));
    const int32 towardEnd = std::max(0, std::min(max - n.value, kVIArrowStep));
    const int32 pageStart = -std::max(0, std::min(n.value, n.visible));
    const int32 pageEnd = std::max(0, std::min(max - n.value, n.visible));
    if (code < 0) {
        const int32 now = int32(uint32(code) & 0x3FFFFFFFu);
        (uint32(code) & 0x40000000u ? *dh : *dv) = now - n.value;
        return;
    }
    switch (code) {
        case kSBarUpArrow: *dv = towardStart; break;
        case kSBarDownArrow: *dv = towardEnd; break;
        case kSBarLeftArrow: *dh = towardStart; break;
        case kSBarRightArrow: *dh = towardEnd; break;
        case kSBarPageUp: *dv = pageStart; break;
        case kSBarPageDown: *dv = pageEnd; break;
        case kSBarPageLeft: *dh = pageStart; break;
        case kSBarPageRight: *dh = pageEnd; break;
        default: break;
    }
}

}  // namespace

extern "C" void TrackVIScrollBar(ObjHeap heap, Point where, int32 vertical) {
    WindHandle window = ListedPanelWindow(heap);
    if (!window || !PanelExt(heap)) return;
    Rect P = VIPanelRect(heap);
    const Rect D = DocUnitedWithPanel(heap);
    Rect windowRect{};
    WGetRect(window, &windowRect);
    WSetClipRect(&windowRect, nullptr);
    BarNumbers n = Numbers(P, D, vertical);
    Rect bar{};
    if (!(vertical ? CalcVIVSBarBounds(heap, &bar) : CalcVIHSBarBounds(heap, &bar))) return;
    const Rect startWindow = windowRect;
    const Point startOrigin{windowRect.top, windowRect.left};
    // Scrolled origins stay inside the coordinate range: the panel
    // rectangle they follow is itself pinned.
    Point origin = startOrigin;
    const uint32 interval = uint32(std::max(1, TrackTimeout()));

    WStartTrack();
    EnoughTimeElapsed(std::max<uint32>(1, MilliSecs()), interval);
    WEvent event{};
    event.what = weMouseDown;
    event.where = WEventPointWord(where.v, where.h);
    Point pt = where;
    bool feed = true;
    int32 code = kSBarTracking;
    for (;;) {
        int32 dh = 0, dv = 0;
        if (feed) {
            code = TrackSBarEvent(&bar, pt, int32(event.what), n.value, n.visible, n.total, nullptr, nullptr,
                                  vertical);
            Amount(code, n, &dh, &dv);
        }
        if (dh || dv) {
            WSetOrigin(window, origin);
            WSetClipRect(&P, nullptr);
            n.value += vertical ? dv : dh;
            origin.h = Pin16(int32(origin.h) + dh);
            origin.v = Pin16(int32(origin.v) + dv);
            DScrollRect(&P, -dh, -dv, 1, kDColorNone, kDColorNone);
            DOffsetRect(&windowRect, dh, dv);
            DOffsetRect(&P, dh, dv);
            VISetPanelRect(heap, P);
        }
        WSetOrigin(window, origin);
        WSetClipRect(&P, nullptr);
        WUpdate(window);
        if (feed && code == kSBarDone) break;
        gVIWindCalls.getTrackEvent(&event, TrackTimeout());
        // The bar keeps the coordinates it had when the press began.
        WSetOriginInternal(window, startOrigin, 0);
        WSetClipRect(&startWindow, nullptr);
        pt = Point{WEventPointV(event.global), WEventPointH(event.global)};
        WGlobalToLocal(window, &pt);
        feed = (event.what != weMouseMove && event.what != weMouseIdle) || EnoughTimeElapsed(0, interval);
    }
    WEndTrack();
    if (gQBConfigSettings.showTipStrings) gVIWindCalls.hideTipStrip();
    WSetOrigin(window, origin);
    WSetClipRect(&windowRect, nullptr);
    const Rect after = DocUnitedWithPanel(heap);
    const int32 oldTotal = vertical ? D.bottom - D.top : D.right - D.left;
    const int32 newTotal = vertical ? after.bottom - after.top : after.right - after.left;
    if (oldTotal != newTotal) {
        DOffsetRect(&bar, origin.h - startOrigin.h, origin.v - startOrigin.v);
        WInvalRect(window, &bar);
    }
    InvalIdleRgn(heap);
}
