// The VI window's layout: where the menu bar, state panel, icon, scroll
// bars, type banner and grow corner lie around the panel rectangle, the
// window rectangle that holds them, the document rectangle and the
// invalidation of the fixed areas. All arithmetic is done in 32 bits and
// pinned into the int16 range when stored, so that panels stored near the
// coordinate limits never wrap.
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/overlap.h"
#include "platform/mgconfig.h"
#include "shell/appinit.h"
#include "shell/viwind_internal.h"
#include "windows/menu.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"

namespace {

// The state panel's height, with its separator row not counted.
int32 StateHeight(int32 s) { return (s & kVIStyleIcon) && !(s & kVIStyleMenu) ? 34 : 21; }
// MenuHeight is asked only when the style has the menu bar, so StateHeight is 21 here and a menu
// line not drawn in the window is 34 - 21 = 13 high.
int32 MenuHeight(const VILayoutParams &p) { return p.menuOn ? p.menuHeight : 34 - StateHeight(p.style); }
// The right end of the two top rows: left of the icon, over the vertical bar.
int32 TopRowsRight(const VILayoutParams &p) {
    // The bar's width counts as vb - 1, as in VIWindFromPanel, so without an icon the rows end
    // exactly at the window's right edge.
    return p.panel.right + ((p.style & kVIStyleVScroll) ? p.vb - 1 : 0) - ((p.style & kVIStyleIcon) ? kVIIconAreaWidth : 0);
}
// Height of the rows above the panel: menu bar and state panel.
int32 TopRowsHeight(const VILayoutParams &p) {
    // The extra 1 is the state panel's separator row. With both rows and no menus in the window
    // this is 13 + 21 + 1 = 35, which is also the icon area's width.
    return ((p.style & kVIStyleMenu) ? MenuHeight(p) : 0) + ((p.style & kVIStyleState) ? StateHeight(p.style) + 1 : 0);
}
// The banner begins one column left of the panel, so it is bannerLen + 1 wide. *r may be filled
// even when the result is false, so callers must test the result first.
bool Banner(const VILayoutParams &p, Rect32 *r) {
    if (!(p.style & kVIStyleHScroll) || p.bannerLen <= 0) return false;
    *r = Rect32{p.panel.bottom, p.panel.left - 1, p.panel.bottom + p.hb, p.panel.left + p.bannerLen};
    return r->right > r->left && r->bottom > r->top;
}

// Works in unpinned 32-bit coordinates. *r counts only when the result is true, and *image is
// written only for the icon area.
bool Area(const VILayoutParams &p, int32 area, Rect32 *r, Rect32 *image) {
    const int32 s = p.style;
    const Rect32 &P = p.panel;
    switch (area) {
        case kVIAreaMenuBar: {
            if (!(s & kVIStyleMenu)) return false;
            // The menu bar sits on top of the state panel, or directly on the panel when the style
            // has no state panel.
            const int32 bottom = P.top - ((s & kVIStyleState) ? StateHeight(s) + 1 : 0);
            *r = Rect32{bottom - MenuHeight(p), P.left, bottom, TopRowsRight(p)};
            return true;
        }
        case kVIAreaState:
            if (!(s & kVIStyleState)) return false;
            *r = Rect32{P.top - StateHeight(s) - 1, P.left, P.top, TopRowsRight(p)};
            return true;
        case kVIAreaIcon: {
            if (!(s & kVIStyleIcon)) return false;
            // The icon area is as high as the top rows, but rows too low for the icon give 35
            // instead: a menu line of 13 alone, or no rows at all, yields c = 35.
            int32 c = TopRowsHeight(p);
            if (c < 34) c = 35;
            const int32 right = P.right + ((s & kVIStyleVScroll) ? p.vb - 1 : 0);
            // For an empty panel the icon area reaches down to one row below the panel's bottom
            // instead of ending at the panel's top.
            const bool empty = P.right <= P.left || P.bottom <= P.top;
            *r = Rect32{P.top - c, right - kVIIconAreaWidth, empty ? P.bottom + 1 : P.top, right};
            // Centres the icon vertically in the area: c = 35 puts it 1 row down, c = 42 puts it 4
            // rows down. Horizontally it leaves 2 columns at the left and 1 at the right of the
            // 35.
            const int32 top = r->top + (c - 33) / 2, left = r->left + 2;
            *image = Rect32{top, left, top + kVIIconSize, left + kVIIconSize};
            return true;
        }
        // The bar's area reaches one row above and one row below the panel, so it overlaps the
        // bottom row of the areas above. The invalidating code skips that upper row with top++.
        case kVIAreaVScrollBar:
            if (!(s & kVIStyleVScroll)) return false;
            *r = Rect32{P.top - 1, P.right, P.bottom + 1, P.right + p.vb};
            return true;
        case kVIAreaTypeBanner: return Banner(p, r);
        case kVIAreaHScrollBar: {
            if (!(s & kVIStyleHScroll)) return false;
            Rect32 banner{};
            // The bar starts on the banner's last column, so the two share it. A banner at least
            // two pixels longer than the panel is wide leaves no room, and the bar is then
            // reported as absent.
            if (Banner(p, &banner)) *r = Rect32{banner.top, banner.right - 1, banner.bottom, P.right + 1};
            else *r = Rect32{P.bottom, P.left - 1, P.bottom + p.hb, P.right + 1};
            return r->left < r->right && r->top < r->bottom;
        }
        case kVIAreaGrowCorner:
            // Either scroll bar brings the corner with it, even in a window that can't be resized.
            if (!(p.windStyle & kWStyleResizable) && !(s & (kVIStyleHScroll | kVIStyleVScroll))) return false;
            *r = Rect32{P.bottom, P.right, P.bottom + p.hb, P.right + p.vb};
            return true;
        default: return false;
    }
}

int32 HeapArea(ObjHeap heap, int32 area, Rect *r) {
    const VILayoutParams p = VILayoutOf(heap);
    return VIAreaBounds(p, area, r, nullptr);
}

// The panel's objects grown into the scrolling bounds.
Rect32 NewDocRect(ObjHeap heap) {
    const VILayoutParams p = VILayoutOf(heap);
    const int32 root = PanelRoot(heap);
    Rect bounds{0, 0, 0, 0};
    if (root) oGetRect(heap, root, &bounds, kObjRectBounds);
    // A panel without a root or with empty bounds has nothing to scroll to, so its document is
    // just the panel rectangle.
    if (DEmptyRect(&bounds)) return p.panel;
    const UHandle vi = HeapVI(heap);
    const int32 kind = vi ? VIGetKind(vi) : kVIKindStandard;
    int32 dh, dv;
    // The margin around the objects: with a scroll bar it is a quarter of the visible panel, so a
    // panel 400 wide gets 100 pixels on each side, except for a hierarchy VI's fixed 10. Without
    // bars it is 10, or 4 for a probe.
    if (p.style & (kVIStyleHScroll | kVIStyleVScroll)) {
        if (kind == kVIKindHierarchy) dh = dv = 10;
        else {
            dh = (p.panel.right - p.panel.left) / 4;
            dv = (p.panel.bottom - p.panel.top) / 4;
        }
    } else {
        dh = dv = kind == kVIKindProbe ? 4 : 10;
    }
    return Rect32{bounds.top - dv, bounds.left - dh, bounds.bottom + dv, bounds.right + dh};
}

}  // namespace

// ---- Parameters and pure layout ----

extern "C" VILayoutParams VILayoutOf(ObjHeap heap) {
    // Without a panel extension the styles and the panel stay zero, but the banner and the system
    // sizes below are still filled in. The two window rectangle routines rely on this when they
    // pass a null heap.
    VILayoutParams p{};
    if (const ObjHeapHdrExtension *ext = PanelExt(heap)) {
        // The uint16 step keeps the sign from spreading: a stored 0x8000 becomes 0x8000 and not
        // 0xFFFF8000, so no style bit above the low 16 is ever set.
        p.style = uint16(int16(ext->panelFlags));
        p.windStyle = uint16(int16(ext->panelStyle));
        const Rect r = FromStoredRect(ext->visRect);
        RectToRect32(&r, &p.panel);
    }
    // A zero length is how an absent banner is passed on; Banner then returns false and the
    // horizontal bar starts at the panel's left edge.
    p.bannerLen = gTypeBanner[0] ? gBannerLen : 0;
    p.menuOn = gUseWindowMenus;
    p.menuHeight = MGetMenuHeight();
    p.hb = gMGSystemSizeSettings.hScrollHeight;
    p.vb = gMGSystemSizeSettings.vScrollWidth;
    return p;
}

// Each edge is pinned on its own, so a rectangle wholly past the limit collapses: left 32770 and
// right 32790 both become 32767.
extern "C" Rect VIPinRect(const Rect32 &r) { return Rect{Pin16(r.top), Pin16(r.left), Pin16(r.bottom), Pin16(r.right)}; }

extern "C" int32 VIAreaBounds(const VILayoutParams &p, int32 area, Rect *r, Rect *image) {
    Rect32 a{}, icon{};
    // Area may leave a partly meaningful rectangle behind when it returns false, so the result
    // alone decides whether it is passed on or zeros are stored.
    const bool has = Area(p, area, &a, &icon);
    if (r) *r = has ? VIPinRect(a) : Rect{0, 0, 0, 0};
    if (image) *image = has ? VIPinRect(icon) : Rect{0, 0, 0, 0};
    return has ? 1 : 0;
}

// Each bar adds one pixel less than its thickness: with hb = 16 the window ends 15 rows below the
// panel, and the bar's last row falls outside it.
extern "C" Rect32 VIWindFromPanel(const VILayoutParams &p, const Rect32 &P) {
    return Rect32{P.top - TopRowsHeight(p), P.left, P.bottom + ((p.style & kVIStyleHScroll) ? p.hb - 1 : 0),
                  P.right + ((p.style & kVIStyleVScroll) ? p.vb - 1 : 0)};
}

// Takes off exactly what VIWindFromPanel adds, so the two must be changed together. They undo each
// other for the same parameters as long as no edge is pinned in between.
extern "C" Rect32 VIPanelFromWind(const VILayoutParams &p, const Rect32 &W) {
    return Rect32{W.top + TopRowsHeight(p), W.left, W.bottom - ((p.style & kVIStyleHScroll) ? p.hb - 1 : 0),
                  W.right - ((p.style & kVIStyleVScroll) ? p.vb - 1 : 0)};
}

extern "C" Rect VIPanelRect(ObjHeap heap) {
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    return ext ? FromStoredRect(ext->visRect) : Rect{0, 0, 0, 0};
}

// Only stores the rectangle: it neither invalidates anything nor marks the document rectangle
// stale, though that rectangle's margins depend on the panel's size.
extern "C" void VISetPanelRect(ObjHeap heap, const Rect &panel) {
    if (ObjHeapHdrExtension *ext = PanelExt(heap)) ext->visRect = ToStoredRect(panel);
}

// ---- The area routines ----

extern "C" int32 CalcVIStateBounds(ObjHeap heap, Rect *r) { return HeapArea(heap, kVIAreaState, r); }
extern "C" int32 CalcVIMenuBounds(ObjHeap heap, Rect *r) { return HeapArea(heap, kVIAreaMenuBar, r); }
extern "C" int32 CalcVITypeBannerBounds(ObjHeap heap, Rect *r) { return HeapArea(heap, kVIAreaTypeBanner, r); }
extern "C" int32 CalcVIHSBarBounds(ObjHeap heap, Rect *r) { return HeapArea(heap, kVIAreaHScrollBar, r); }
extern "C" int32 CalcVIVSBarBounds(ObjHeap heap, Rect *r) { return HeapArea(heap, kVIAreaVScrollBar, r); }
extern "C" int32 CalcVIGrowCnrBounds(ObjHeap heap, Rect *r) { return HeapArea(heap, kVIAreaGrowCorner, r); }

extern "C" int32 CalcVIIconBounds(ObjHeap heap, Rect *area, Rect *image) {
    const VILayoutParams p = VILayoutOf(heap);
    return VIAreaBounds(p, kVIAreaIcon, area, image);
}

extern "C" void CalcVIWindBoundsFromPanel(int32 style, const Rect *panel, Rect *wind) {
    // The heap is null because only the menu, banner and bar sizes are wanted from it; the style
    // and the rectangle come from the caller.
    VILayoutParams p = VILayoutOf(nullptr);
    p.style = style;
    Rect32 P{};
    RectToRect32(panel, &P);
    *wind = VIPinRect(VIWindFromPanel(p, P));
}

extern "C" void CalcVIPanelBoundsFromWinRect(WindHandle window, int32 style, const Rect *wind, Rect *panel) {
    VILayoutParams p = VILayoutOf(nullptr);
    p.style = style;
    Rect32 W{};
    RectToRect32(wind, &W);
    *panel = VIPinRect(VIPanelFromWind(p, W));
    if (window) WSetAppBnds(window, panel);
}

// ---- Document rectangle ----

extern "C" void HeapDocRect(ObjHeap heap, Rect *docRect) {
    ObjHeapHdrExtension *ext = PanelExt(heap);
    if (!ext) {
        *docRect = Rect{0, 0, 0, 0};
        return;
    }
    // The bit is cleared before the computation, so an InvalVIBounds that arrives while it runs
    // sets it again and the next call recomputes.
    if (uint32((*heap)->flags) & kHeapFlagDocStale) {
        (*heap)->flags = uint32((*heap)->flags) & ~kHeapFlagDocStale;
        const Rect fresh = VIPinRect(NewDocRect(heap));
        // The extension is fetched again after NewDocRect, and once more for the store below, so
        // that no pointer is kept across calls that work on the heap.
        ext = PanelExt(heap);
        const Rect old = FromStoredRect(ext->docRect);
        if (WindHandle window = ListedPanelWindow(heap)) {
            Rect bar{};
            // A bar shows the range of one direction only, so a change in left or right concerns
            // the horizontal bar and a change in top or bottom the vertical one.
            if ((fresh.left != old.left || fresh.right != old.right) && CalcVIHSBarBounds(heap, &bar))
                WInvalRect(window, &bar);
            if ((fresh.top != old.top || fresh.bottom != old.bottom) && CalcVIVSBarBounds(heap, &bar)) {
                bar.top++;
                WInvalRect(window, &bar);
            }
        }
        PanelExt(heap)->docRect = ToStoredRect(fresh);
    }
    *docRect = FromStoredRect(PanelExt(heap)->docRect);
}

extern "C" void InvalVIBounds(ObjHeap heap) {
    // Repeated calls cost only one recomputation, at the next HeapDocRect. A heap without a panel
    // extension is left alone.
    if (PanelExt(heap)) (*heap)->flags = uint32((*heap)->flags) | kHeapFlagDocStale;
}

// ---- Invalidation ----

extern "C" void InvalIdleRgn(ObjHeap heap) {
    if (!IsPanelHeap(heap)) return;
    if (const int32 root = PanelRoot(heap)) DisposeSupCIdleRgn(heap, root);
}

extern "C" void InvalVIIcon(ObjHeap heap) {
    WindHandle window = ListedPanelWindow(heap);
    Rect area{}, image{};
    if (!window || !CalcVIIconBounds(heap, &area, &image) || DEmptyRect(&area)) return;
    // With a non-empty panel this leaves out the row just above the panel, where the state panel
    // has its separator.
    area.bottom--;
    WInvalRect(window, &area);
}

// Covers only the areas below and to the right of the panel; the menu bar, state panel and icon
// are not touched. An area missing from the style returns 0 and is skipped.
extern "C" void InvalVIFrame(ObjHeap heap) {
    WindHandle window = ListedPanelWindow(heap);
    if (!window) return;
    Rect r{};
    if (CalcVITypeBannerBounds(heap, &r)) WInvalRect(window, &r);
    if (CalcVIHSBarBounds(heap, &r)) WInvalRect(window, &r);
    if (CalcVIVSBarBounds(heap, &r)) {
        r.top++;
        WInvalRect(window, &r);
    }
    if (CalcVIGrowCnrBounds(heap, &r)) WInvalRect(window, &r);
}
