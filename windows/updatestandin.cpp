// Stand-ins for the update machinery: WSetup and WRestore switch and count
// the current port (with the lazy port of background execution), WInvalRect
// gathers invalid areas in X regions, WUpdate delivers them as weWindDraw.
#include "windows/updatestandin.h"

#include <vector>

#include "platform/qbdebug.h"
#include "windows/eventq.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/xdoor.h"

int32 gWBackgroundAtRoot = 0;

namespace {

constexpr const char *kDBSource = "updatestandin";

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

void InvalOne(WindHandle window, const Rect *rect) {
    WindRec &w = **window;
    // A record outside the list has no X regions.
    if (w.style == kWStyleOutsideList) return;
    Rect area = rect ? *rect : w.localRect;
    if (DEmptyRect(&area)) return;
    // X window coordinates: local coordinates minus the origin.
    int32 top = area.top - w.localRect.top, left = area.left - w.localRect.left;
    XRectangle xr;
    xr.x = short(left);
    xr.y = short(top);
    xr.width = (unsigned short)(RectWidth(&area));
    xr.height = (unsigned short)(RectHeight(&area));
    if (!w.xInvalRgn) {
        w.xInvalRgn = gXDoor.XCreateRegion();
        if (!w.xInvalRgn) {
            DBPrintf("WInvalRect: no memory for an invalid region");
            return;
        }
    }
    gXDoor.XUnionRectWithRegion(&xr, w.xInvalRgn, w.xInvalRgn);
}

// The bounding box of an X region of the window, in local coordinates.
Rect LocalBox(const WindRec &w, WXRegion region) {
    XRectangle box{};
    gXDoor.XClipBox(region, &box);
    Rect r;
    r.top = int16(box.y + w.localRect.top);
    r.left = int16(box.x + w.localRect.left);
    r.bottom = int16(r.top + box.height);
    r.right = int16(r.left + box.width);
    return r;
}

void UpdateOne(WindHandle window) {
    if (!(*window)->xInvalRgn) return;
    WindRec &w = **window;
    if (w.xUpdateRgn || w.xDrawRgn) {
        DBAssert(kDBSource, __LINE__, "update or draw region left over from an earlier update");
        return;
    }
    // The invalid area becomes the update area: what is invalidated while the
    // draw event runs waits for the next update.
    w.xUpdateRgn = w.xInvalRgn;
    w.xInvalRgn = nullptr;
    Rect box = LocalBox(w, w.xUpdateRgn);
    WEvent event{};
    event.what = weWindDraw;
    event.window = reinterpret_cast<intptr_t>(window);
    event.where = WEventPointWord(box.top, box.left);
    event.global = WEventPointWord(box.bottom, box.right);
    gWM.updating = 1;
    WDispatchEvent(&event);
    gWM.updating = 0;
    // The record outlives the event: it is freed only by the root loop.
    WindRec &after = **window;
    if (after.xUpdateRgn) gXDoor.XDestroyRegion(after.xUpdateRgn);
    after.xUpdateRgn = nullptr;
}

}  // namespace

extern "C" void WSetup(WindHandle window, WPortSave *save) {
    window = Resolve(window);
    WPortSave ignored;
    if (!save) save = &ignored;
    if (gWBackgroundAtRoot && window && window == gLazyWind) {
        // The lazy window is the port already.
        if (gLazyWind != gCurWind) DBAssert(kDBSource, __LINE__, "lazy window is not the current window");
        save->previous = nullptr;
    } else {
        WGiveUpLazyPort();
        save->previous = gCurWind;
        gCurWind = window;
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
    gCurWind = previous;
}

extern "C" int32 WSetupDepth(void) { return gSetupDepth; }

extern "C" void WGiveUpLazyPort(void) {
    if (!gLazyWind) return;
    if (gLazyWind != gCurWind) DBAssert(kDBSource, __LINE__, "lazy window is not the current window");
    gCurWind = nullptr;
    gLazyWind = nullptr;
}

extern "C" WindHandle WLazyWind(void) { return gLazyWind; }

extern "C" void WInvalRect(WindHandle window, const Rect *rect) {
    if (window == kWindAllVisible) {
        for (WindHandle w : BroadcastWindows()) InvalOne(w, rect);
        return;
    }
    window = Resolve(window);
    if (window) InvalOne(window, rect);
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
    if (bounds) *bounds = has ? LocalBox(**window, (*window)->xInvalRgn) : none;
    return has;
}

extern "C" void WDisposeXRegions(WindHandle window) {
    window = Resolve(window);
    if (!window) return;
    WindRec &w = **window;
    for (WXRegion *region : {&w.xInvalRgn, &w.xUpdateRgn, &w.xClipRgn, &w.xDrawRgn}) {
        if (*region) gXDoor.XDestroyRegion(*region);
        *region = nullptr;
    }
}

extern "C" void WRebuildVisRgn(WindHandle window) {
    window = Resolve(window);
    if (!window) return;
    WindRec &w = **window;
    w.visRgn = w.localRect;
    if (w.clipFlag && !DSectRect(&w.localRect, &w.clipRect, &w.visRgn)) w.visRgn = Rect{0, 0, 0, 0};
}
