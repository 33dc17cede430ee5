// Front panels in VI windows: opening a panel's window where its saved
// rectangle or the cascade puts it, bringing it to the front, closing it and
// the panel heap, the VI's window title, drawing the window again whole, and
// asking it to close when a run opened to close is done.
#include "shell/fpwind.h"

#include <algorithm>
#include <cstring>

#include "controls/rangecheck.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/panelstyle.h"
#include "exec/runcontrol.h"
#include "exec/subvi.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/loadhooks.h"
#include "loader/vititle.h"
#include "objects/clipboard.h"
#include "objects/overlap.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "shell/appmain.h"
#include "shell/panelstyle.h"
#include "shell/viwind.h"
#include "shell/windplace.h"
#include "windows/eventq.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"

namespace {

DataSpace *DS(UHandle dsh) { return dsh ? reinterpret_cast<DataSpace *>(*dsh) : nullptr; }

bool IsProxy(int32 kind) { return kind == kVIKindProxyCaller || kind == kVIKindProxyCallee; }

bool IsFrontPanel(UHandle panel) { return IsPanelHeap(reinterpret_cast<ObjHeap>(panel)); }

// The run states in which the panel shows its VI as running: reserved,
// active and reserved, or running.
bool ShowsRunning(int32 state) {
    switch (state) {
        case kVIStateReserved:
        case kVIStateIdleReserved:
        case kVIStateActiveReserved:
        case kVIStateBitRunning:
        case kVIStateResuming:
        case kVIStateIdleReservedSub:
        case kVIStateActiveReservedSub:
            return true;
        default:
            return false;
    }
}

// r moved by dh, dv, the move cut short so that the rectangle stays inside
// the range of a coordinate: a stored panel can lie near its limits.
void OffsetRectPinned(Rect *r, int32 dh, int32 dv) {
    dh = std::clamp(dh, INT16_MIN - int32(std::min(r->left, r->right)), INT16_MAX - int32(std::max(r->left, r->right)));
    dv = std::clamp(dv, INT16_MIN - int32(std::min(r->top, r->bottom)), INT16_MAX - int32(std::max(r->top, r->bottom)));
    DOffsetRect(r, dh, dv);
}

// The VI's custom title as it is stored, never read past its handle's end;
// false when it has none.
bool StoredTitle(UHandle vi, uint8 out[256]) {
    UHandle h = VIRec(vi)->customTitle.get();
    if (!h) return false;
    const int32 size = AZGetHandleSize(h);
    const int32 n = size < 1 ? 0 : std::min<int32>((*h)[0], size - 1);
    out[0] = uint8(n);
    if (n) memcpy(out + 1, *h + 1, size_t(n));
    return true;
}

}  // namespace

extern "C" int32 OpenFrontPanel(UHandle vi) {
    if (!vi) return 0;
    if (IsProxy(VIGetKind(vi))) {
        DBPrintf("OpenFrontPanel on proxy \"%p\"; don't do that!\n", VIGetName(vi));
        return 0;
    }
    UHandle panel = GetFPHeap(vi);
    if (!panel) return 0;
    UHandle dsh = HeapToDS(panel);
    if (DataSpace *ds = DS(dsh); ds && ds->procs.rngChk)
        SupCRngCheck(reinterpret_cast<ObjHeap>(panel), PanelRoot(reinterpret_cast<ObjHeap>(panel)), 1);
    if (UHandle window = PanelWindow(panel)) {
        WBringToFront(reinterpret_cast<WindHandle>(window));
    } else {
        WindHandle made = OpenIWindow(vi, panel, 1, 0, 0, 0);
        if (!made) {
            SetDataSpaceWindowStatus(panel, 0);
            return 0;
        }
        SetDataSpaceWindowStatus(panel, 1);
    }
    if (dsh) {
        SetDataSpaceFPHeapStatus(dsh, panel, 1);
        gPanelServices.fpHeapOpValueUpdate(panel);
    }
    if (ShowsRunning(VIExecState(vi))) SetVIRunningState(vi);
    return 1;
}

extern "C" int16 ZoomOpenFrontPanel(int32, UHandle vi) {
    if (!vi || !OnTestSet(vi)) return 0;
    UHandle panel = GetFPHeap(vi);
    if (!panel) return 0;
    if (!PanelWindow(panel)) gPanelServices.fixVIModeOnOpen(vi);
    return int16(OpenFrontPanel(vi));
}

extern "C" WindHandle OpenIWindow(UHandle vi, UHandle panel, int32 show, int32, int32, int32) {
    ObjHeapHdrExtension *ext = PanelHdrExt(panel);
    if (!vi || !ext) return nullptr;
    CloseLaunchQuitWinds();
    int32 kind = 0, style = 0;
    HeapStyleInfo(panel, &kind, &style);
    ext = PanelHdrExt(panel);
    Rect rect{}, saved = FromStoredRect(ext->visRect);
    Point origin{0, 0};
    if (DEmptyRect(&saved)) {
        NextCascadeRect(&rect);
        ext = PanelHdrExt(panel);
        ext->windowPos[0] = rect.top;
        ext->windowPos[1] = rect.left;
        // A panel never shown starts at its document's top-left: the window
        // takes the cascade rectangle, and its origin puts the rows above
        // the panel (menu bar, state panel) in front of the document instead
        // of over its first rows.
        const Rect atZero{0, 0, 0, 0};
        Rect around{};
        CalcVIWindBoundsFromPanel(kind, &atZero, &around);
        origin = Point{around.top, around.left};
    } else {
        CalcVIWindBoundsFromPanel(kind, &saved, &rect);
        origin = Point{rect.top, rect.left};
        OffsetRectPinned(&rect, int32(ext->windowPos[1]) - saved.left, int32(ext->windowPos[0]) - saved.top);
    }
    uint8 title[256] = {0};
    if (IsFrontPanel(panel) && VIGetKind(vi) != kVIKindCustomControl) BuildVIWindowTitle(vi, 0, title, 1);
    PlaceOnScreen(style, &rect);
    WindHandle window = WCreate(style, title, VIWinProc, &rect, 0, 0, reinterpret_cast<intptr_t>(panel));
    if (!window) return nullptr;
    // The window's creation event put it in the header. With its origin
    // set, the panel rectangle is the part of the window the fixed areas
    // leave; applying the style then places the window around it.
    WSetOrigin(window, origin);
    Rect local{}, shown{};
    WGetRect(window, &local);
    CalcVIPanelBoundsFromWinRect(window, kind, &local, &shown);
    PanelHdrExt(panel)->visRect = ToStoredRect(shown);
    HeapUpdateWindowStyle(panel);
    if (show) WShow(window);
    return window;
}

extern "C" void CloseFrontPanel(UHandle vi, int32 mode) {
    UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
    if (!panel) return;
    CloseVIWindow(panel, 0);
    CloseVIHeap(panel, mode);
}

extern "C" void CloseVIWindow(UHandle panel, int32) {
    UHandle window = PanelWindow(panel);
    if (!window) return;
    gPanelServices.emptySelection(panel);
    gPanelServices.emptyText(panel);
    WDestroy(reinterpret_cast<WindHandle>(window));
    PanelHdrExt(panel)->window = nullptr;
    if (!IsFrontPanel(panel)) return;
    SetDataSpaceWindowStatus(panel, 0);
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    if (const int32 root = PanelRoot(heap)) DisposeSupCIdleRgn(heap, root);
}

extern "C" MgErr ChangeInstrumentTitle(UHandle vi, ConstPStr title, int32 *changed) {
    if (changed) *changed = 0;
    if (!vi) return mgNoErr;
    uint8 current[256];
    const bool has = StoredTitle(vi, current);
    if (!title && !has) return mgNoErr;
    if (title && has && PStrEqual(title, current)) return mgNoErr;
    UHandle h = VIRec(vi)->customTitle.get();
    if (title) {
        // The new title may lie inside the handle that is about to move.
        uint8 copy[256];
        memcpy(copy, title, size_t(title[0]) + 1);
        const int32 size = copy[0] + 1;
        if (!h) {
            h = AZNewHandle(size);
            if (!h) return mgErrMemFull;
            VIRec(vi)->customTitle = h;
        } else if (MgErr err = AZSetHandleSize(h, size)) {
            return err;
        }
        memcpy(*h, copy, size_t(size));
    } else {
        VIRec(vi)->customTitle = nullptr;
        AZDisposeHandle(h);
    }
    SetTitles(vi);
    if (changed) *changed = 1;
    return mgNoErr;
}

extern "C" void SetVIWindowTitle(UHandle window, ConstPStr title) {
    if (window) WSetTitle(reinterpret_cast<WindHandle>(window), title);
}

extern "C" void UpdatePanelWindow(UHandle panel) {
    WindHandle window = panel ? reinterpret_cast<WindHandle>(PanelWindow(panel)) : nullptr;
    if (!window) return;
    WInvalRect(window, nullptr);
    WUpdate(window);
}

extern "C" void ClosePanelWhenDone(UHandle vi) {
    UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
    WindHandle window = panel ? reinterpret_cast<WindHandle>(PanelWindow(panel)) : nullptr;
    if (!window) return;
    WEvent event{};
    event.what = weCloseRequest;
    event.window = reinterpret_cast<intptr_t>(window);
    if (MgErr err = WPostEvent(&event, 1, kWPostAnyLoop))
        DBPrintf("ClosePanelWhenDone: the close request of \"%p\" is lost, error %ld", VIGetName(vi), err);
}

namespace {

// The clipboard VI's window: brought to the front, or opened, then shown and
// drawn afresh.
void ShowClipWindow(UHandle vi, int32 open) {
    UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
    if (!panel) return;
    WindHandle window = reinterpret_cast<WindHandle>(PanelWindow(panel));
    if (window && !open) WBringToFront(window);
    if (!window && open) window = OpenIWindow(vi, panel, 0, 0, 0, 0);
    if (!window) return;
    WShow(window);
    WInvalRect(window, nullptr);
}

// The clipboard window after new content: origin (0, 0), its panel
// rectangle what the window shows, everything drawn afresh.
void ResetClipWindow(ObjHeap heap) {
    UHandle panel = reinterpret_cast<UHandle>(heap);
    WindHandle window = reinterpret_cast<WindHandle>(PanelWindow(panel));
    if (!window) return;
    WSetOrigin(window, Point{0, 0});
    int32 kind = 0, style = 0;
    HeapStyleInfo(panel, &kind, &style);
    Rect local{}, shown{};
    WGetRect(window, &local);
    CalcVIPanelBoundsFromWinRect(window, kind, &local, &shown);
    PanelHdrExt(panel)->visRect = ToStoredRect(shown);
    WInvalRect(window, nullptr);
}

}  // namespace

extern "C" void FPWindInstallServices(void) {
    PanelServices panels{};
    panels.openFrontPanel = OpenFrontPanel;
    panels.closeFrontPanel = CloseFrontPanel;
    panels.closeVIWindow = CloseVIWindow;
    panels.panelUpdateWindow = UpdatePanelWindow;
    PanelSetHooks(panels);
    LoaderShellServices loader{};
    loader.setWindowTitle = SetVIWindowTitle;
    loader.closePanelWhenDone = ClosePanelWhenDone;
    LoaderShellSetHooks(loader);
    ClipboardServices clip{};
    clip.docRect = HeapDocRect;
    clip.showClipWindow = ShowClipWindow;
    clip.resetClipWindow = ResetClipWindow;
    ClipboardSetHooks(clip);
}
