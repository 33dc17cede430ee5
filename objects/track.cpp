// The tracking loop of a panel operation that follows the mouse (DoTrack)
// and the cursor and idle region of a hovering mouse (DoIdle), both after
// DoMouse's hit test; scrolling the panel's window, by program and while a
// drag passes its edge; the drag handler of VI windows and its drop-target
// highlight.
#include "objects/track.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/callchain.h"
#include "exec/virecbits.h"
#include "graphics/drawport.h"
#include "graphics/region.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/drag.h"
#include "objects/init.h"
#include "objects/overlap.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "platform/qbtime.h"
#include "windows/windgeom.h"
#include "windows/widle.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"
#include "windows/wtrack.h"

namespace {

constexpr const char *kDBSource = "track";
// The standard arrow of SetQBCursor.
constexpr int32 kArrowCursor = -1;

}  // namespace

extern "C" void DoTrack(ObjHeap heap, ActionRec *rec) {
    if (!rec || !rec->trackObj) {
        DBPrintf("gLastPathSeg %lx", long(reinterpret_cast<uintptr_t>(gLastPathSeg)));
        DBAssert(kDBSource, __LINE__, "DoTrack: no track object");
        return;
    }
    if (const int32 installed = InstalledTextObj(heap); installed && installed != rec->trackObj) EnterText(heap);
    PathSeg *path = gLastPathSeg;
    WStartTrack();
    int32 reply = DoTransaction(heap, path, kActTrack, rec);
    while (reply & kReplyHandled) {
        gTextEntryServices.dlgPostDoitFilter(heap, path, reply, rec, kActTrack);
        RedrawPanel(heap);
        // A step whose own loop took the end of tracking (a scroll bar's)
        // leaves nothing to wait for.
        if (rec->event.what == weTrackEnd || WTrackEndReported()) break;
        WGetTrackEvent(&rec->event, TrackTimeout());
        reply = ContinueTransaction(heap, path, kActTrack, rec);
    }
    GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
    GetSetCurrentTrackState(0, nullptr, 1);
    WEndTrack();
    gTextEntryServices.dlgPostDoitFilter(heap, path, reply, rec, kActTrack);
    RedrawPanel(heap);
}

extern "C" void DoIdle(ObjHeap heap, ActionRec *rec) {
    WindHandle window = ListedPanelWindow(heap);
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    if (window && ext) {
        if (rec->cursor.region) {
            WSetIdleRgn(window, rec->cursor.region, 1);
        } else {
            const Rect vis = FromStoredRect(ext->visRect);
            Rect hot;
            if (DSectRect(&rec->cursor.rect, &vis, &hot)) {
                if (DRgn rgn = DRectRgn(&hot)) {
                    WSetIdleRgn(window, rgn, 0);
                    DDestroyRgn(rgn);
                }
            }
        }
    }
    StillBusy(0);
    if (!window) return;
    // A dialog outside edit mode shows the arrow where its part asked for no
    // cursor of its own.
    UHandle vi = HeapVI(heap);
    const bool dialog = vi && VIGetKind(vi) == kVIKindDialog;
    const bool editMode = PanelEditMode(heap);
    const int32 cursor = rec->cursor.cursorID;
    SetQBCursor(!dialog || cursor != kCursorTool || editMode ? cursor : kArrowCursor,
                reinterpret_cast<UHandle>(window));
}

// ---- Scrolling ----

extern "C" void ScrollPanelBy(ObjHeap heap, int32 dh, int32 dv) {
    if (!heap) {
        DBAssert(kDBSource, __LINE__, "ScrollPanelBy: no panel");
        return;
    }
    ObjHeapHdrExtension *ext = PanelExt(heap);
    if ((dh == 0 && dv == 0) || !ext) return;
    Rect V = FromStoredRect(ext->visRect);
    WindHandle window = ListedPanelWindow(heap);
    if (!window) {
        DOffsetRect(&V, dh, dv);
        ext->visRect = ToStoredRect(V);
        return;
    }
    Rect W{};
    WGetRect(window, &W);
    WPortSave save{};
    WSetup(window, &save);
    WSetOrigin(window, Point{W.top, W.left});
    WSetClipRect(&V, nullptr);
    DScrollRect(&V, -dh, -dv, 1, kDColorNone, kDColorNone);
    DOffsetRect(&W, dh, dv);
    DOffsetRect(&V, dh, dv);
    ext->visRect = ToStoredRect(V);
    WSetOrigin(window, Point{W.top, W.left});
    WSetClipRect(&W, nullptr);
    // The scroll bars are laid out around the moved visible rectangle and
    // their range follows the document rectangle.
    Rect doc{};
    gObjInitServices.heapDocRect(heap, &doc);
    Rect bar{};
    if (dv && gOverlapHooks.viAreaBounds(window, kVIAreaVScrollBar, &bar)) WInvalRect(window, &bar);
    if (dh && gOverlapHooks.viAreaBounds(window, kVIAreaHScrollBar, &bar)) WInvalRect(window, &bar);
    WRestore(&save);
    WUpdate(window);
    WSetup(window, &save);
    WSetClipRect(&V, nullptr);
    WRestore(&save);
}

extern "C" int32 ShouldScroll(Point pt, const Rect *vis, AutoScrollState *state) {
    // In 32 bits: the band may reach past the int16 range.
    const int32 v = pt.v, h = pt.h;
    const bool inVis = v >= vis->top && v < vis->bottom && h >= vis->left && h < vis->right;
    const bool inGrown = v >= vis->top - kAutoScrollBand && v < vis->bottom + kAutoScrollBand &&
                         h >= vis->left - kAutoScrollBand && h < vis->right + kAutoScrollBand;
    if (!inGrown || inVis) {
        *state = AutoScrollState{};
        return 0;
    }
    const uint32 now = MilliSecs();
    const uint32 timeout = uint32(TrackTimeout());
    if (!state->active) {
        state->active = 1;
        state->next = int32(now + 3 * timeout);
        return 0;
    }
    // Signed difference of the tick counts: right across their wrap.
    if (int32(now - (uint32(state->next) + timeout)) > 0) {
        state->next = int32(now);
        return 1;
    }
    return 0;
}

namespace {

// The part of a step of want pixels that keeps the span [low, high] inside
// the int16 range.
int32 StepWithinRange(int32 want, int32 low, int32 high) {
    if (want < 0) return std::min(0, std::max(want, int32(INT16_MIN) - low));
    if (want > 0) return std::max(0, std::min(want, int32(INT16_MAX) - high));
    return 0;
}

}  // namespace

extern "C" int32 DragScrollPanel(ObjHeap heap, WEvent *event) {
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    if (!ext || !event) return 0;
    const Rect V = FromStoredRect(ext->visRect);
    // The window's rectangle holds the visible one and its scroll bars; it
    // moves with it and keeps to the same range.
    Rect span = V;
    if (WindHandle window = ListedPanelWindow(heap)) {
        Rect W{};
        WGetRect(window, &W);
        DUnionRect(&W, &span);
    }
    const int32 step = (uint32(event->modifiers) & kDragFastScroll) ? kAutoScrollFastStep : kAutoScrollStep;
    const Point pt{WEventPointV(event->where), WEventPointH(event->where)};
    const int32 wantH = pt.h < V.left ? -step : pt.h > V.right ? step : 0;
    const int32 wantV = pt.v < V.top ? -step : pt.v > V.bottom ? step : 0;
    const int32 dh = StepWithinRange(wantH, span.left, span.right);
    const int32 dv = StepWithinRange(wantV, span.top, span.bottom);
    if (!dh && !dv) return 0;
    ScrollPanelBy(heap, dh, dv);
    if (const int32 root = PanelRoot(heap)) DisposeSupCIdleRgn(heap, root);
    event->where = WEventPointWord(int16(pt.v + dv), int16(pt.h + dh));
    return 1;
}

// ---- The drop-target highlight ----

namespace {

constexpr int32 kHiliteWidth = 2;
constexpr DColor kHiliteFore = 0x000000;
constexpr DColor kHiliteBack = 0xFFFFFF;

}  // namespace

extern "C" void DrawDropHilite(ObjHeap heap, int32 object) {
    Rect r{};
    int32 exact = 0;
    if (!object || !GetObjHiliteRect(reinterpret_cast<UHandle>(heap), object, &r, &exact)) return;
    WindHandle window = ListedPanelWindow(heap);
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    if (!window || !ext) return;
    const Rect V = FromStoredRect(ext->visRect);
    Rect clip{};
    if (!DSectRect(&r, &V, &clip)) return;
    WPortSave save{};
    WSetup(window, &save);
    WClipSave savedClip{};
    WSetClipRect(&clip, &savedClip);
    if (const int32 pen = gDragServices.dropHilitePen())
        DSelectPen(pen, kHiliteFore, kHiliteBack);
    else
        DSelectNormPen(kHiliteFore, kHiliteFore);
    const int16 w = int16(kHiliteWidth);
    const Rect bars[] = {
        {r.top, r.left, r.bottom, int16(r.left + w)},
        {r.top, int16(r.right - w), r.bottom, r.right},
        {r.top, int16(r.left + w), int16(r.top + w), int16(r.right - w)},
        {int16(r.bottom - w), int16(r.left + w), r.bottom, int16(r.right - w)},
    };
    for (const Rect &bar : bars)
        if (!DEmptyRect(&bar)) DPaintRect(&bar);
    WRestoreClip(&savedClip);
    WRestore(&save);
}

extern "C" void EraseDropHilite(ObjHeap heap, int32 object) {
    Rect r{};
    int32 exact = 0;
    if (!object || !GetObjHiliteRect(reinterpret_cast<UHandle>(heap), object, &r, &exact)) return;
    if (ObjDpID(heap, object) == kClassConPane)
        HeapInvalRect(heap, &r);
    else
        InvalStrips(heap, &r, kHiliteWidth);
    RedrawPanel(heap);
}

// ---- Drags over a VI window ----

namespace {

// The drag under way, one for the program: the panel dragged over, the
// object highlighted as the drop socket, the reply of the last drag
// transaction, the tracking code of the last pass, the path its hit test
// left for the transactions that follow, and the automatic scrolling.
struct DragState {
    ObjHeap heap = nullptr;
    int32 socket = 0;
    int32 reply = 0;
    int32 code = 0;
    std::vector<PathSeg> path;
    AutoScrollState scroll;
};
DragState gDrag;

// A label's caret may answer a pass with another acceptance at most this
// often before the handler waits for the next event.
constexpr int32 kMaxPasses = 4;

// Writes the kept path into a path scope; null when there is no room.
PathSeg *ReplayPath(const PathScope &scope) {
    PathSeg *seg = scope.seg();
    if (!seg) return nullptr;
    for (const PathSeg &s : gDrag.path) {
        seg = PutPathSeg(seg, s.object, s.kind, s.mode, s.index);
        if (!seg) return nullptr;
    }
    return scope.seg();
}

void KeepPath(const PathSeg *seg) {
    gDrag.path.clear();
    for (; seg && seg->kind; seg++) gDrag.path.push_back(*seg);
}

void ClearDragState(bool keepPanel) {
    ObjHeap heap = gDrag.heap;
    gDrag = DragState{};
    if (keepPanel) gDrag.heap = heap;
}

// The drop (or the end of a drag over text when socket is 0) sent along
// the kept path.
int32 SendDrop(ObjHeap heap, Point where, const DragDesc &drag, int32 socket) {
    ActionRec rec;
    rec.where = where;
    rec.drag = drag;
    rec.drop.drag = drag;
    rec.drop.acceptor = socket;
    const ObjHeap source = FDGetOHeap(&drag);
    if (source && source != heap) rec.drop.dropFlags = kDropIntoTarget;
    PathScope scope;
    PathSeg *path = ReplayPath(scope);
    return path ? DoTransaction(heap, path, kActDrop, &rec) : 0;
}

}  // namespace

extern "C" int32 DoDragDropHandler(WEvent *event, ObjHeap heap) {
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    const int32 root = ext ? PanelRoot(heap) : 0;
    if (!event || !root) return 0;
    DragDesc drag;
    FDInitExternal(event->ch, kDropTypesWanted, &drag);
    const int32 what = int32(event->what);

    if (what == kDragLeave) {
        if (heap != gDrag.heap) return 0;
        if (gDrag.reply & kReplyHandled) {
            FDSetSkt(&drag, 0);
            SendDrop(heap, Point{WEventPointV(event->where), WEventPointH(event->where)}, drag, gDrag.socket);
        }
        EraseDropHilite(heap, gDrag.socket);
        ClearDragState(false);
        return 0;
    }
    if (what == kDragEnter) {
        // A previous drag over this panel that never left: its highlight
        // goes. One over another panel was ended by its leave.
        if (gDrag.heap == heap) EraseDropHilite(heap, gDrag.socket);
        ClearDragState(false);
        gDrag.heap = heap;
    }
    if (gDrag.heap != heap) {
        // A move without an entry: this panel takes the drag over.
        ClearDragState(false);
        gDrag.heap = heap;
    }

    int32 answer = 0;
    for (int32 pass = 0; pass < kMaxPasses; pass++) {
        const Rect V = FromStoredRect(PanelExt(heap)->visRect);
        Point pt{WEventPointV(event->where), WEventPointH(event->where)};
        if (ShouldScroll(pt, &V, &gDrag.scroll)) {
            EraseDropHilite(heap, gDrag.socket);
            if (DragScrollPanel(heap, event)) {
                pt = Point{WEventPointV(event->where), WEventPointH(event->where)};
                DrawDropHilite(heap, gDrag.socket);
            }
        }
        if ((gDrag.reply & kReplyHandled) || gDrag.code == kTrackAcceptText) {
            ActionRec rec;
            rec.where = pt;
            FDSetSkt(&drag, gDrag.socket);
            rec.drag = drag;
            rec.drop.drag = drag;
            rec.drop.acceptor = gDrag.socket;
            PathScope scope;
            PathSeg *path = ReplayPath(scope);
            gDrag.reply = path ? DoTransaction(heap, path, kActDragOver, &rec) : 0;
            drag = rec.drop.drag;
            gDrag.code = kTrackCursor;
        }
        if (!(gDrag.reply & kReplyHandled)) {
            FDSetHeapSel(&drag, int32(PanelExt(heap)->selection));
            FDSetSkt(&drag, 0);
            PanelEvent ev{kPanelDrag, pt, int32(event->modifiers)};
            ActionRec hit;
            hit.where = pt;
            hit.drag = drag;
            PathScope scope;
            if (!scope.ok()) return 0;
            const int32 code = oMouse(heap, root, &ev, scope.seg(), &hit);
            KeepPath(scope.seg());
            event->where = WEventPointWord(ev.where.v, ev.where.h);
            drag = hit.drag;
            const int32 socket = FDGetSkt(&drag);
            if (socket != gDrag.socket) {
                EraseDropHilite(heap, gDrag.socket);
                DrawDropHilite(heap, socket);
            }
            gDrag.socket = socket;
            gDrag.code = code;
            answer = code == kTrackHit ? kDragRefused : 0;
        }
        if (gDrag.code != kTrackAcceptText) break;
    }
    if (what != kDragDrop) return answer;
    if (gDrag.code == kTrackHit) {
        WBeep();
        return kDragRefused;
    }
    EraseDropHilite(heap, gDrag.socket);
    FDSetSkt(&drag, gDrag.socket);
    SendDrop(heap, Point{WEventPointV(event->where), WEventPointH(event->where)}, drag, gDrag.socket);
    ClearDragState(true);
    return 0;
}
