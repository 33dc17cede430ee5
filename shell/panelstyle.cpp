// A panel's window follows its VI's state: the layout kind and window style
// of HeapStyleInfo applied to the window (size, place, origin, clip), and
// the menu bar chosen by VI kind and run state. Registered as the engine's
// panel services by ShellInstallPanelStyle.
#include "shell/panelstyle.h"

#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/panelstyle.h"
#include "loader/loadhooks.h"
#include "platform/qberrors.h"
#include "shell/appmenus.h"
#include "shell/rtmenu.h"
#include "shell/viwind_internal.h"
#include "shell/windplace.h"
#include "windows/menu.h"
#include "windows/menubar.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"

namespace {

// Which default menu bar a panel takes (DefaultMenuBar).
enum : int32 { kDefaultBarDialog = 0, kDefaultBarOther = 1, kDefaultBarStandard = 2 };

Rect32 ToRect32(const Rect &r) {
    Rect32 out{};
    RectToRect32(&r, &out);
    return out;
}

Rect32 Offset32(Rect32 r, int32 dh, int32 dv) {
    DOffsetRect32(&r, dh, dv);
    return r;
}

// The global rectangle of the window that shows the panel rectangle P in
// the layout kind, placed by the style's rules: kept where the panel is on
// screen, made to fill the desktop (0x40) or centred on the screen (0x20),
// and kept on the desktop. *docTopLeft gets the window's top-left in
// document coordinates (its local origin).
Rect PlaceWindow(WindHandle window, int32 kind, int32 style, Rect *P, Point *docTopLeft) {
    Rect local{}, global{};
    WGetRect(window, &local);
    WGetBounds(window, &global);
    if (WIsMaximized(window)) {
        // The window keeps its size; the panel follows inside it.
        CalcVIPanelBoundsFromWinRect(nullptr, kind, &local, P);
        *docTopLeft = Point{local.top, local.left};
        return global;
    }
    Rect wl{};
    CalcVIWindBoundsFromPanel(kind, P, &wl);
    *docTopLeft = Point{wl.top, wl.left};
    // The panel's top-left stays where it is on the screen.
    const int32 panelV = int32(global.top) + P->top - local.top;
    const int32 panelH = int32(global.left) + P->left - local.left;
    Rect32 W = Offset32(ToRect32(wl), panelH - P->left, panelV - P->top);
    const Point at{int16(global.top), int16(global.left)};
    if (kind & kVIStyleFill) {
        Rect desk{}, frame{};
        WGetDesktopRect(at, &desk);
        WGetShellRect(style, &frame);
        DSetRect32(&W, int32(desk.left) + frame.left, int32(desk.top) + frame.top,
                   int32(desk.right) - frame.right, int32(desk.bottom) - frame.bottom);
        if (W.right <= W.left) W.right = W.left + 1;
        if (W.bottom <= W.top) W.bottom = W.top + 1;
        // The panel takes the room the window has.
        const Rect32 docWind = Offset32(W, int32(wl.left) - W.left, int32(wl.top) - W.top);
        const Rect pinned = VIPinRect(docWind);
        CalcVIPanelBoundsFromWinRect(nullptr, kind, &pinned, P);
    } else if (kind & kVIStyleCentre) {
        Rect screen{};
        WGetScreenRect(at, &screen);
        const int32 width = Rect32Width(&W), height = Rect32Height(&W);
        DSetRect32(&W, (int32(screen.left) + screen.right - width) / 2, (int32(screen.top) + screen.bottom - height) / 2,
                   0, 0);
        W.right = W.left + width;
        W.bottom = W.top + height;
    }
    Rect placed = VIPinRect(W);
    PlaceOnScreen(style, &placed);
    return placed;
}

}  // namespace

extern "C" void HeapUpdateWindowStyle(UHandle panelHeap) {
    ObjHeapHdrExtension *ext = PanelHdrExt(panelHeap);
    WindHandle window = ext ? reinterpret_cast<WindHandle>(ext->window.get()) : nullptr;
    if (!window || WIsIconic(window)) return;
    int32 kind = 0, style = 0;
    HeapStyleInfo(panelHeap, &kind, &style);
    Rect P = FromStoredRect(PanelHdrExt(panelHeap)->visRect);
    Point docTopLeft{};
    const Rect W = PlaceWindow(window, kind, style, &P, &docTopLeft);

    if (WGetStyle(window) != style) WSetStyle(window, style);
    Rect oldGlobal{}, oldLocal{};
    WGetBounds(window, &oldGlobal);
    WGetRect(window, &oldLocal);
    const bool resized = (oldGlobal.bottom - oldGlobal.top != W.bottom - W.top) ||
                         (oldGlobal.right - oldGlobal.left != W.right - W.left);
    if (!DEqualRect(&oldGlobal, &W)) WSize(window, &W);
    if (oldLocal.top != docTopLeft.v || oldLocal.left != docTopLeft.h) WSetOrigin(window, docTopLeft);

    // The panel rectangle the window now shows, its place on the screen,
    // and drawing clipped to it.
    Rect local{};
    WGetRect(window, &local);
    CalcVIPanelBoundsFromWinRect(window, kind, &local, &P);
    ext = PanelHdrExt(panelHeap);
    ext->visRect = ToStoredRect(P);
    Point corner{P.top, P.left};
    WLocalToGlobal(window, &corner);
    ext->windowPos[0] = corner.v;
    ext->windowPos[1] = corner.h;
    WPortSave save{};
    WSetup(window, &save);
    WSetClipRect(&P, nullptr);
    WRestore(&save);
    if (resized || oldLocal.top != local.top || oldLocal.left != local.left) WInvalRect(window, nullptr);
    InvalVIBounds(reinterpret_cast<ObjHeap>(panelHeap));
    SetHeapMenu(panelHeap);
    InvalIdleRgn(reinterpret_cast<ObjHeap>(panelHeap));
}

extern "C" void SetHeapMenu(UHandle panelHeap) {
    ObjHeapHdrExtension *ext = PanelHdrExt(panelHeap);
    UHandle vi = ext ? ext->vi.get() : nullptr;
    if (!vi) return;
    const int32 viKind = VIGetKind(vi);
    MenuHandle bar = nullptr;
    if (viKind == kVIKindStandard && IsPanelHeap(reinterpret_cast<ObjHeap>(panelHeap)) &&
        VIInRunLookState(vi))
        if (LoadRTMenu(vi, &bar) != mgNoErr) bar = nullptr;
    if (!bar) {
        const FrontPanelObj *root = FPRootObj(panelHeap);
        int32 which = kDefaultBarStandard;
        if (viKind == kVIKindDialog)
            which = kDefaultBarDialog;
        else if (viKind != kVIKindStandard || (root && (root->flags & kFPRootNoRunMenu)))
            which = kDefaultBarOther;
        bar = DefaultMenuBar(which);
    }
    ext = PanelHdrExt(panelHeap);
    if (reinterpret_cast<MenuHandle>(ext->menuBar.get()) == bar) return;
    ext->menuBar = reinterpret_cast<UHandle>(bar);
    WindHandle window = reinterpret_cast<WindHandle>(ext->window.get());
    if (window && window == WActiveDocWind()) MSetMenuBar(bar);
    InvalidateMenuBar(panelHeap);
}

extern "C" void InvalidateMenuBar(UHandle panelHeap) {
    WindHandle window = reinterpret_cast<WindHandle>(PanelWindow(panelHeap));
    if (!window) return;
    if (WIsActive(window)) MSendInitMenu(window);
    Rect r{};
    if (CalcVIMenuBounds(reinterpret_cast<ObjHeap>(panelHeap), &r)) WInvalRect(window, &r);
}

extern "C" int32 SetRunTimeWindowStyle(int32 style) {
    const int32 before = gFakeRTWinStyle;
    gFakeRTWinStyle = style;
    return before;
}

extern "C" int32 RunTimeWindowStyle(void) { return gFakeRTWinStyle; }

extern "C" void ShellInstallPanelStyle(void) {
    PanelServices panels{};
    panels.heapApplyWindowStyle = HeapUpdateWindowStyle;
    panels.setHeapMenu = SetHeapMenu;
    PanelSetHooks(panels);
    LoaderShellServices loader{};
    loader.setRunTimeWindowStyle = SetRunTimeWindowStyle;
    LoaderShellSetHooks(loader);
}
