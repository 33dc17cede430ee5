// Clipping, invalidation and update of windows: the port switch behind WSetup
// and WRestore with the lazy port of background execution, clip rectangles
// and regions, the visible-rect region, invalid areas gathered in X regions
// and delivered as weWindDraw under the draw region, and the local origin.
#include "windows/windupdate.h"

#include <initializer_list>
#include <vector>

#include "graphics/color.h"
#include "graphics/pens.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "windows/embmgr.h"
#include "windows/eventq.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/xdoor.h"

int32 gWBackgroundAtRoot = 0;
ImageID gWindowImage = 0;

namespace {

constexpr const char *kDBSource = "windupdate";

int32 gSetupDepth = 0;
WindHandle gLazyWind = nullptr;

// Resolves the current and application window words; any other handle,
// null included, is taken as it is.
WindHandle Resolve(WindHandle window) {
    if (window == kWindCurrent || window == kWindApp) return WRealWind(window);
    return window;
}

// Styles that the broadcast (kWindAllVisible) passes over.
bool SkippedByBroadcast(int32 style) { return style == kWStyleEventHandler || style == kWStyleRoot; }

bool InList(WindHandle window) {
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w))
        if (w == window) return true;
    return false;
}

// The visible windows of the list that the broadcast reaches, front first.
std::vector<WindHandle> BroadcastWindows() {
    std::vector<WindHandle> windows;
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w))
        if ((*w)->visible && !SkippedByBroadcast((*w)->style)) windows.push_back(w);
    return windows;
}

Point OriginOf(const WindRec &w) { return Point{w.localRect.top, w.localRect.left}; }

// ---- X regions ----

// An X rectangle for a local one shifted by minus origin; false for an empty
// rectangle, which X would take as one near 65535 wide when reversed.
bool ToXRect(const Rect &r, Point origin, XRectangle *out) {
    if (DEmptyRect(&r)) return false;
    out->x = short(r.left - origin.h);
    out->y = short(r.top - origin.v);
    out->width = (unsigned short)RectWidth(&r);
    out->height = (unsigned short)RectHeight(&r);
    return true;
}

// Makes *region when it is missing; false (after a debug line) when X
// cannot.
bool Ensure(WXRegion *region, const char *what) {
    if (!*region) *region = gXDoor.XCreateRegion();
    if (*region) return true;
    DBPrintf("no memory for the %s region", what);
    return false;
}

// *to becomes a copy of from (made when missing).
bool CopyRgn(WXRegion from, WXRegion *to, const char *what) {
    if (!Ensure(to, what)) return false;
    // Xlib copies a region into the destination when both operands are the
    // same.
    gXDoor.XUnionRegion(from, from, *to);
    return true;
}

void DestroyRgn(WXRegion *region) {
    if (*region) gXDoor.XDestroyRegion(*region);
    *region = nullptr;
}

// The bounding box of a region, shifted by plus origin.
Rect BoxOf(WXRegion region, Point origin) {
    XRectangle box{};
    gXDoor.XClipBox(region, &box);
    Rect r;
    r.top = int16(box.y + origin.v);
    r.left = int16(box.x + origin.h);
    r.bottom = int16(r.top + box.height);
    r.right = int16(r.left + box.width);
    return r;
}

// ---- The port ----

// Whether the port's target is the window image. A current window without
// any port image (no window image exists yet) counts as one: its clip is
// kept in the record for when it becomes a port.
bool WindowImagePort() {
    if (!gCurWind) return false;
    return !gPort.image || IGetType(gPort.image) == kImageWindow;
}

// The lazy window must be the port it was left as.
void CheckLazyIsCurrent() {
    if (gLazyWind != gCurWind) DBAssert(kDBSource, __LINE__, "lazy window is not the current window");
}

// ---- Invalidation and update ----

void InvalOne(WindHandle window, const Rect *rect) {
    WindRec &w = **window;
    // A record outside the list is never updated.
    if (w.style == kWStyleOutsideList) return;
    Rect area = rect ? *rect : w.localRect;
    // X window coordinates: local coordinates minus the origin, or minus the
    // origin the window had when an image took its drawing over.
    Point origin = gSaveOrigin.window == window ? gSaveOrigin.origin : OriginOf(w);
    XRectangle xr;
    if (!ToXRect(area, origin, &xr) || !Ensure(&w.xInvalRgn, "invalid")) return;
    gXDoor.XUnionRectWithRegion(&xr, w.xInvalRgn, w.xInvalRgn);
}

void UpdateOne(WindHandle window) {
    if (!(*window)->xInvalRgn) return;
    {
        WindRec &w = **window;
        if (w.xUpdateRgn || w.xDrawRgn) {
            DBAssert(kDBSource, __LINE__, "update or draw region left over from an earlier update");
            return;
        }
        // The invalid area becomes the update area: what is invalidated while
        // the draw event runs waits for the next update.
        w.xUpdateRgn = w.xInvalRgn;
        w.xInvalRgn = nullptr;
        if (Ensure(&w.xDrawRgn, "draw")) {
            if (w.xClipRgn) gXDoor.XIntersectRegion(w.xUpdateRgn, w.xClipRgn, w.xDrawRgn);
            else gXDoor.XUnionRegion(w.xUpdateRgn, w.xUpdateRgn, w.xDrawRgn);
        }
    }
    DInvalPen(0);
    Rect box = BoxOf((*window)->xUpdateRgn, OriginOf(**window));
    WEvent event{};
    event.what = weWindDraw;
    event.window = reinterpret_cast<intptr_t>(window);
    event.where = WEventPointWord(box.top, box.left);
    event.global = WEventPointWord(box.bottom, box.right);
    gWM.updating = 1;
    WDispatchEvent(&event);
    gWM.updating = 0;
    // The record outlives the event: it is freed only by the root loop.
    DestroyRgn(&(*window)->xUpdateRgn);
    DestroyRgn(&(*window)->xDrawRgn);
    DInvalPen(0);
}

}  // namespace

// ---- The port ----

extern "C" void WSwitchPort(WindHandle window) {
    if (!window) {
        ISetGPort(0, nullptr);
        return;
    }
    if (ImageID own = (*window)->ownImage) {
        // An image opened on the window keeps the clip it was given while the
        // window stays the port.
        bool again = window == gCurWind;
        Rect clip = gPort.clipRect;
        ISetGPort(own, window);
        if (again) DSetClipRect(&clip);
        return;
    }
    if (!gWindowImage) {
        ISetGPort(0, nullptr);
        gCurWind = window;
        return;
    }
    ISetWindowImageWindow(gWindowImage, window);
    ISetGPort(gWindowImage, window);
}

extern "C" void WSetup(WindHandle window, WPortSave *save) {
    window = Resolve(window);
    WPortSave ignored;
    if (!save) save = &ignored;
    if (gWBackgroundAtRoot && window && window == gLazyWind) {
        // The lazy window is the port already.
        CheckLazyIsCurrent();
        save->previous = nullptr;
    } else {
        WGiveUpLazyPort();
        save->previous = gCurWind;
        WSwitchPort(window);
    }
    gLazyWind = nullptr;
    gSetupDepth++;
    if (window) (*window)->portUses++;
}

extern "C" void WRestore(WPortSave *save) {
    if (gCurWind) (*gCurWind)->portUses--;
    gSetupDepth--;
    WindHandle previous = save ? save->previous : nullptr;
    if (gWBackgroundAtRoot && gSetupDepth == 0 && gCurWind && !(*gCurWind)->dying) {
        // Background execution at root level: the port stays on the window.
        if (previous) DBAssert(kDBSource, __LINE__, "restore at root level with a saved window");
        gLazyWind = gCurWind;
        return;
    }
    WSwitchPort(previous);
}

extern "C" int32 WSetupDepth(void) { return gSetupDepth; }

extern "C" void WGiveUpLazyPort(void) {
    if (!gLazyWind) return;
    CheckLazyIsCurrent();
    WSwitchPort(nullptr);
    gLazyWind = nullptr;
}

extern "C" WindHandle WLazyWind(void) { return gLazyWind; }

extern "C" void WResetPort(WindHandle window) {
    window = Resolve(window);
    if (window && window == gCurWind) WSwitchPort(window);
}

// ---- Clipping ----

extern "C" void WSetClipRect(const Rect *rect, WClipSave *save) {
    if (WindowImagePort()) {
        WindRec &w = **gCurWind;
        if (save) *save = WClipSave{w.clipRect, w.clipFlag};
        if (rect) w.clipRect = *rect;
        w.clipFlag = rect ? 1 : 0;
        WRebuildVisRgn(gCurWind);
        ISetGPortClipping();
        return;
    }
    if (!gPort.image) {
        if (save) *save = WClipSave{Rect{0, 0, 0, 0}, 0};
        return;
    }
    if (save) *save = WClipSave{gPort.clipRect, 1};
    DSetClipRect(rect);
}

extern "C" void WLimitClip(const Rect *rect, WClipSave *save) {
    if (!rect || !gCurWind) {
        DBAssert(kDBSource, __LINE__, "limiting the clip needs a rectangle and a current window");
        return;
    }
    Rect limited = *rect;
    if (!WindowImagePort()) DSectRect(&gPort.clipRect, rect, &limited);
    else if ((*gCurWind)->clipFlag) DSectRect(&(*gCurWind)->clipRect, rect, &limited);
    WSetClipRect(&limited, save);
}

extern "C" void WRestoreClip(const WClipSave *save) {
    if (!save) return;
    WClipSave saved = *save;
    WSetClipRect(saved.flag ? &saved.rect : nullptr, nullptr);
}

extern "C" void WSetClipRgn(WXRegion region) {
    if (!region) {
        DBAssert(kDBSource, __LINE__, "null clip region");
        return;
    }
    gPort.clipRect = BoxOf(region, Point{0, 0});
    if (gPort.clipRgn) gXDoor.XUnionRegion(region, region, gPort.clipRgn);
    if (WindHandle window = gCurWind) {
        WindRec &w = **window;
        if (CopyRgn(region, &w.xClipRgn, "clip")) {
            gXDoor.XOffsetRegion(w.xClipRgn, -w.localRect.left, -w.localRect.top);
            // During the window's update drawing stays inside what is drawn.
            if (w.xUpdateRgn && Ensure(&w.xDrawRgn, "draw"))
                gXDoor.XIntersectRegion(w.xClipRgn, w.xUpdateRgn, w.xDrawRgn);
        }
    }
    DInvalPen(0);
}

extern "C" int32 WNeedsDraw(const Rect *rect) {
    if (!gCurWind) {
        DBMgErr(kDBSource, __LINE__, mgErrNullWindow, "Window is null.");
        return 0;
    }
    if (!rect || !DSectRect(rect, &gPort.clipRect, nullptr)) return 0;
    // Another image than the window's own is drawn whole, except the
    // double buffer of an update: only what the draw region lets through is
    // copied from it to the window.
    if (!WindowImagePort() && !IIsOffscreenBuffer(gPort.image)) return 1;
    const WindRec &w = **gCurWind;
    WXRegion area = w.xDrawRgn ? w.xDrawRgn : w.xClipRgn;
    // Without a clip region the window has not been clipped yet: nothing
    // tells that the rectangle can be skipped.
    if (!area) return 1;
    XRectangle xr;
    if (!ToXRect(*rect, Point{int16(gPort.originV), int16(gPort.originH)}, &xr)) return 0;
    switch (gXDoor.XRectInRegion(area, xr.x, xr.y, xr.width, xr.height)) {
        case RectangleIn:
            return 1;
        case RectanglePart:
            return 2;
        default:
            return 0;
    }
}

// ---- Invalidation and update ----

extern "C" void WInvalRect(WindHandle window, const Rect *rect) {
    if (window == kWindAllVisible) {
        for (WindHandle w : BroadcastWindows()) InvalOne(w, rect);
        return;
    }
    window = Resolve(window);
    if (window) InvalOne(window, rect);
}

extern "C" void WScrollInvalid(WindHandle window, const Rect *rect, int32 dh, int32 dv) {
    window = Resolve(window);
    if (!window || !rect || (*window)->style == kWStyleOutsideList || !(*window)->xInvalRgn) return;
    WindRec &w = **window;
    const Point origin = gSaveOrigin.window == window ? gSaveOrigin.origin : OriginOf(w);
    XRectangle xr;
    if (!ToXRect(*rect, origin, &xr)) return;
    WXRegion area = gXDoor.XCreateRegion(), moved = gXDoor.XCreateRegion();
    if (area && moved) {
        gXDoor.XUnionRectWithRegion(&xr, area, area);
        gXDoor.XIntersectRegion(w.xInvalRgn, area, moved);
        gXDoor.XOffsetRegion(moved, dh, dv);
        gXDoor.XIntersectRegion(moved, area, moved);
        gXDoor.XSubtractRegion(w.xInvalRgn, area, w.xInvalRgn);
        gXDoor.XUnionRegion(w.xInvalRgn, moved, w.xInvalRgn);
    } else {
        DBPrintf("no memory for the scrolled %s region", "invalid");
    }
    if (area) gXDoor.XDestroyRegion(area);
    if (moved) gXDoor.XDestroyRegion(moved);
    if (gXDoor.XEmptyRegion(w.xInvalRgn)) {
        gXDoor.XDestroyRegion(w.xInvalRgn);
        w.xInvalRgn = nullptr;
    }
}

extern "C" void WUpdate(WindHandle window) {
    if (gWM.updating) return;
    if (window == kWindAllVisible) {
        // A draw event may destroy windows: each is looked up again first.
        for (WindHandle w : BroadcastWindows())
            if (InList(w) && (*w)->visible) UpdateOne(w);
        return;
    }
    window = Resolve(window);
    if (window) UpdateOne(window);
}

extern "C" int32 WUpdateInvalid(void) {
    if (gWM.updating) return 0;
    std::vector<WindHandle> pending;
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w))
        if ((*w)->visible && (*w)->xInvalRgn) pending.push_back(w);
    int32 drawn = 0;
    for (WindHandle w : pending) {
        if (!InList(w) || !(*w)->visible || !(*w)->xInvalRgn) continue;
        UpdateOne(w);
        drawn++;
    }
    return drawn;
}

extern "C" int32 WAnyInvalid(void) {
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w))
        if ((*w)->visible && (*w)->xInvalRgn) return 1;
    return 0;
}

extern "C" bool WGetInvalBounds(WindHandle window, Rect *bounds) {
    Rect none{0, 0, 0, 0};
    window = Resolve(window);
    bool has = window && (*window)->xInvalRgn;
    if (bounds) *bounds = has ? BoxOf((*window)->xInvalRgn, OriginOf(**window)) : none;
    return has;
}

// ---- Origin ----

extern "C" void WSetOrigin(WindHandle window, Point origin) { WSetOriginInternal(window, origin, 1); }

extern "C" void WSetOriginInternal(WindHandle window, Point origin, int32 notify) {
    window = WRealWind(window);
    if (!window) return;
    if (notify) EMOleWindOriginChg(reinterpret_cast<intptr_t>(window), origin);
    WindRec &w = **window;
    if (gPort.image) {
        if (IGetType(gPort.image) == kImageWindow) w.trueOrigin = Rect{0, 0, 0, 0};
        else if (DEmptyRect(&w.trueOrigin)) w.trueOrigin = w.localRect;
    }
    int32 dh = origin.h - w.localRect.left, dv = origin.v - w.localRect.top;
    if (w.clipFlag) DOffsetRect(&w.clipRect, dh, dv);
    DOffsetRect(&w.localRect, dh, dv);
    if (window == gCurWind) DSetOrigin(&origin);
    WRebuildVisRgn(window);
    // The port's clip rectangle is in local coordinates: it moves too.
    if (window == gCurWind && gPort.image && IGetType(gPort.image) == kImageWindow) ISetGPortClipping();
}

extern "C" void WGetOrigin(WindHandle window, Point *out) {
    window = WRealWind(window);
    if (window && out) *out = OriginOf(**window);
}

extern "C" void WGetTrueOrigin(WindHandle window, Point *out) {
    window = WRealWind(window);
    if (!window || !out) return;
    const WindRec &w = **window;
    bool offscreen = gPort.image && IGetType(gPort.image) != kImageWindow;
    *out = offscreen ? Point{w.trueOrigin.top, w.trueOrigin.left} : OriginOf(w);
}

extern "C" void WDrawGrowIcon(const Rect *rect) {
    if (!rect) return;
    DSelectNormPen(0xB3B3B3, gWhiteHint);
    DPaintRect(rect);
    DSelectNormPen(0x000000, gBlackHint);
    DFrameRect(rect);
}

// ---- Records ----

extern "C" void WDisposeXRegions(WindHandle window) {
    window = Resolve(window);
    if (!window) return;
    WindRec &w = **window;
    for (WXRegion *region : {&w.visRgn, &w.xInvalRgn, &w.xUpdateRgn, &w.xClipRgn, &w.xDrawRgn})
        DestroyRgn(region);
    WindHandle imageWindow = nullptr;
    if (gWindowImage && IWindowImageWindow(gWindowImage, &imageWindow) && imageWindow == window)
        ISetWindowImageWindow(gWindowImage, nullptr);
    if (gSaveOrigin.window == window) gSaveOrigin.window = nullptr;
}

extern "C" void WRebuildVisRgn(WindHandle window) {
    window = Resolve(window);
    if (!window) return;
    WindRec &w = **window;
    Rect visible = w.localRect;
    if (w.clipFlag) DSectRect(&w.localRect, &w.clipRect, &visible);
    // A new region replaces the old one, which stays when X cannot make it.
    WXRegion region = gXDoor.XCreateRegion();
    if (!region) {
        DBPrintf("no memory for the visible-rect region");
        return;
    }
    XRectangle xr;
    if (ToXRect(visible, Point{0, 0}, &xr)) gXDoor.XUnionRectWithRegion(&xr, region, region);
    DestroyRgn(&w.visRgn);
    w.visRgn = region;
}
