// The graph's Mouse, Doit and PopUp methods (graphs/stdgraph.h): the plot
// area's palette tools (pan, the zoom rubber bands, zoom at a point), the
// palette buttons, the chart scroll bar, the cursor and cursor-palette
// targets handed to the cursor code, and the graph's items of the object
// pop-up menu; the zoom and pan of the scales.
#include "graphs/stdgraph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "controls/attr.h"
#include "controls/colormenu.h"
#include "controls/popup.h"
#include "exec/exechooks.h"
#include "controls/structmouse.h"
#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "exec/virecbits.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "graphs/graphpens.h"
#include "graphs/graphservices.h"
#include "graphs/graphsettings.h"
#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/markers.h"
#include "graphs/plotfields.h"
#include "graphs/plotsup3.h"
#include "graphs/plotsup4.h"
#include "graphs/plotsupp.h"
#include "graphs/scale.h"
#include "graphs/plotsup2.h"
#include "graphs/scalelimits.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmenu.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/resize.h"
#include "objects/scalemap.h"
#include "objects/unitlabel.h"
#include "objects/blink.h"
#include "objects/dataptr.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "objects/uicontext.h"
#include "platform/qbdebug.h"
#include "platform/numeric.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "types/datamgr.h"
#include "windows/listmenu.h"
#include "windows/menu.h"
#include "windows/menutrack.h"
#include "windows/scrollbar.h"
#include "windows/textrec.h"
#include "windows/windupdate.h"
#include "windows/wtrack.h"

namespace {

constexpr const char *kDBSource = "stdgraph";

// Parts of a graph named here besides those of objects/parts.h.
enum : int32 {
    // The values of the autoscale, scroll bar, unit label, tool and format parts matter as a
    // range: DoitFollowUp tests part >= kPartAutoX and part <= kPartFormatY, that is 34 to 78, to
    // find the buttons to repaint on release, and leaves out the two locks by name. A new button
    // needs a number inside that range to be repainted the same way.
    kPartPalette = 33,
    kPartAutoX = 34,        // autoscale once
    kPartAutoY = 35,
    kPartLockX = 36,        // autoscale on and off
    kPartLockY = 37,
    kPartScrollBar = 38,
    kPartUnitX = 71,
    kPartUnitY = 72,
    kPartUnitZ = 73,
    kPartPanButton = 74,
    kPartZoomButton = 75,
    kPartCursorButton = 76,
    kPartFormatX = 77,
    kPartFormatY = 78,
    kPartCursorMover = 8011,
    kPartCursorPalette = 8014,
    kPartScaleLegend = 8015,
};

// Graph flags read and changed here besides those of the graphs' headers.
constexpr uint32 kGraphSmoothUpdates = 0x10000;
// Colour-scale flags.
constexpr uint32 kScaleNoInterpolation = 0x80000;
// With this flag set on the colour scale, a change of its limits or markers and the interpolation
// item leave the colour table alone. Clearing it from the pop-up menu takes the limits from the
// scale's markers and builds the table again.
constexpr uint32 kScaleIgnoreColourArray = 0x100000;

// Program cursors over the plot area.
enum : int32 {
    kCursorPan = 42,
    kCursorPanning = 43,
    kCursorHairV = 46,
    kCursorHairH = 47,
    kCursorOnPoint = 51,
    kCursorNoCursor = 52,
    kCursorZoomRect = 53,
    kCursorZoomX = 54,
    kCursorZoomY = 55,
    kCursorZoomIn = 56,
    kCursorZoomOut = 57,
};
// The hit flags of GCHitTest: the cursor was grabbed by a hair.
constexpr uint32 kHitHorizontalHair = 0x100;
// StdGraphOMouseMethod tests this bit before the horizontal one, so a hit that carries both flags
// shows the cursor of the vertical hair.
constexpr uint32 kHitVerticalHair = 0x200;

// The menus the graph pops up or attaches.
enum : int32 {
    kMenuUpdateMode = 43,
    kMenuShow = 82,
    kMenuZoom = 91,
};
// The other items of the zoom menu stand for the palette tool one above their number, so item 1
// selects tool 2. This item is an action instead, and ToolButton has to test for it before it
// turns an item number into a tool.
constexpr int32 kZoomItemUndo = 4;

// How far outside the plot area a zoom band still follows the mouse.
constexpr int16 kZoomBandSlack = 16;
// The part of each side's distance a zoom at a point moves it.
constexpr float64 kZoomAtPointStep = 0.1;

// The document change a pop-up item makes.
constexpr int32 kModGraphItems = int32(0x80000100);

// The pan's axis lock: -1 free, 0 undecided (Shift), 1 horizontal only,
// 2 vertical only.
int16 gPanLock = -1;

// This and the helpers below look the object up by its number on each call, so none of them keeps
// a pointer into the heap while other code runs. The object number must be a real one; unlike
// Invalidate they make no test for 0.
uint32 FlagsOf(ObjHeap heap, int32 object) { return ObjAt(heap, object)->flags; }
void SetFlags(ObjHeap heap, int32 object, uint32 flags) { ObjAt(heap, object)->flags = flags; }
// The flags word is read again at the moment of the change, so bits set by an earlier call in the
// same routine survive; just the bits in flag are set or cleared.
void SetFlag(ObjHeap heap, int32 object, uint32 flag, bool on) {
    SetFlags(heap, object, on ? FlagsOf(heap, object) | flag : FlagsOf(heap, object) & ~flag);
}
// The cast to int16 comes before the widening, so a stored value with its top bit set comes out
// negative instead of as a large positive kind. ToolOf reads the palette tool in the same way.
int32 KindOf(ObjHeap heap, int32 graph) { return int16(ObjField<be16>(heap, graph, kGraphKindAt)); }
// Both ends are excluded: 101 to 199 are charts, 100 and 200 are not. Kinds 104 to 106 satisfy
// IsIntensity as well, and BuildPopUp relies on that overlap: such a chart gets the scroll bar
// item but neither the legend nor the digital display item.
bool IsChart(int32 kind) { return kind > 100 && kind < 200; }
bool IsIntensity(int32 kind) { return kind == 3 || kind == 4 || (kind >= 104 && kind <= 106); }
int32 ToolOf(ObjHeap heap, int32 graph) { return int16(ObjField<be16>(heap, graph, kGraphPaletteModeAt)); }
void SetTool(ObjHeap heap, int32 graph, int32 tool) { ObjField<be16>(heap, graph, kGraphPaletteModeAt) = int16(tool); }
int32 Hidden(ObjHeap heap, int32 graph) { return (FlagsOf(heap, graph) & kFPObjHidden) ? 1 : 0; }
int32 Greyed(ObjHeap heap, int32 graph) { return (FlagsOf(heap, graph) & kFPObjGreyed) ? 1 : 0; }

// Object 0 is ignored, so the result of FindPart can be handed straight in even when the graph
// lacks the part.
void Invalidate(ObjHeap heap, int32 object) {
    if (object) oInvalidate(heap, object, 0);
}
void InvalidatePart(ObjHeap heap, int32 graph, int32 id) { Invalidate(heap, FindPart(heap, graph, id, 0)); }

// An item of 0 is skipped here and in Enable, which lets BuildPopUp pass on the result of Insert
// without a test of its own.
void Check(MenuHandle menu, int32 item, bool on) {
    if (item) MCheckItem(menu, item, on ? 1 : 0);
}
void Enable(MenuHandle menu, int32 item, bool on) {
    if (!item) return;
    if (on)
        MEnableItem(menu, item);
    else
        MDisableItem(menu, item);
}

// The part at index of the graph's parts list (0 outside it), and the
// index of a part.
int32 PartAt(ObjHeap heap, int32 graph, int32 index) {
    const int32 list = ObjPartsList(heap, graph);
    return index >= 0 && index < ListCount(heap, list) ? ListEntry(heap, list, index) : 0;
}
// A part that is not in the list gives 0 as well, the same answer as for the first entry, so the
// caller should already know that the part belongs to this graph. The index goes into path
// segments, and PartAt turns it back into the part.
int32 PartListIndex(ObjHeap heap, int32 graph, int32 part) {
    const int32 list = ObjPartsList(heap, graph);
    for (int32 i = 0; i < ListCount(heap, list); i++)
        if (ListEntry(heap, list, i) == part) return i;
    return 0;
}

// The result is null when the heap is not a panel's, so callers test it before they invalidate or
// update. ShowCursor hands it on untested.
WindHandle WindowOf(ObjHeap heap) { return IsPanelHeap(heap) ? ListedPanelWindow(heap) : nullptr; }
void ShowCursor(ObjHeap heap, int32 id) { SetQBCursor(id, reinterpret_cast<UHandle>(WindowOf(heap))); }

// ---- Scales ----

bool ScaleDataOf(ObjHeap heap, int32 scale, ScaleData *s) {
    // Testing scale first means that a missing part (0 from FindPart) simply fails here. Callers
    // may use *s after a true result and not otherwise.
    return scale && GetScaleData(heap, ScaleDataRef(heap, scale), s);
}
// The scale's pixel range, low to high.
bool PixelRange(ObjHeap heap, int32 scale, int32 *lo, int32 *hi) {
    // A scale may run against the pixel direction, as when a Y scale starts at the bottom:
    // pixStart 200 and pixEnd 20 come out as 20 and 200. The order of the values is lost here, so
    // whoever needs direction reads ScaleData itself, as PanScales does. On failure *lo and *hi
    // keep what they held.
    ScaleData s;
    if (!ScaleDataOf(heap, scale, &s)) return false;
    *lo = std::min(s.pixStart, s.pixEnd);
    *hi = std::max(s.pixStart, s.pixEnd);
    return true;
}
float64 ValueAt(ObjHeap heap, int32 scale, int32 pixel) {
    // InvMap is given the pixel as an int16, and zooming out asks for pixels beyond the scale's
    // ends. Without the clamp a pixel such as 40000 would wrap to -25536 and yield a value from
    // the wrong side of the scale; clamped, it becomes 32767.
    const int16 p = int16(std::clamp<int32>(pixel, -32768, 32767));
    float64 v = 0;
    InvMap(heap, ScaleDataRef(heap, scale), numFloat64, &p, 1, 1, &v, 8);
    return v;
}
// The two limits may come in either order, because fmin and fmax sort them; this is what lets
// callers work in pixels on scales that run upwards. After the limits are set, the graph is
// adjusted for the scale's own part and ordinal. The first error ends the work and is returned,
// and 0 means success.
int32 SetLimits(ObjHeap heap, int32 graph, int32 scale, float64 a, float64 b) {
    const int32 err = SetScaleLimits(heap, scale, std::fmin(a, b), std::fmax(a, b), 1, 0, nullptr);
    if (err) return err;
    return AdjustGraphForScale(heap, graph, int16(ObjAt(heap, scale)->partID), int16(ObjAt(heap, scale)->partOrd), 0,
                               3);
}

// Calls fn(scale) for each X scale, or for the Y scales of plot area area
// (-1: every Y scale); stops at the first error and returns it.
template <typename Fn>
int32 ForScales(ObjHeap heap, int32 graph, int32 id, int32 area, Fn fn) {
    // One Y scale is picked when an area is named, its ordinal being that of the plot area, and a
    // missing one counts as success. For X scales the area is ignored. Otherwise ordinals are
    // walked from 0 until FindPart finds none, so they must be without gaps: with Y scales 0, 1
    // and 2, fn runs three times and the search ends at 3.
    if (id == kPartYScale && area >= 0) {
        const int32 scale = FindPart(heap, graph, id, area);
        return scale ? fn(scale) : 0;
    }
    for (int32 ord = 0;; ord++) {
        const int32 scale = FindPart(heap, graph, id, ord);
        if (!scale) return 0;
        if (const int32 err = fn(scale)) return err;
    }
}

// The drag steps and zooms at a point pass 0 for endInteractive, as more of them may follow;
// UndoZoom, a single finished change, passes 1.
int32 RedrawAfterZoom(ObjHeap heap, int32 graph, int32 endInteractive) {
    return DoGraphScaleChg(heap, graph, 0, 0, nullptr, 1, endInteractive, 0, 0);
}

// The plot area of a pan or zoom: the one under the mouse with stacked
// plots, else all (-1).
int32 AreaArg(ObjHeap heap, int32 graph, int32 area) {
    // The -1 returned here has a meaning for ForScales alone. Where one particular area or Y scale
    // is needed, the callers use the area itself, raised to 0 when negative.
    return (FlagsOf(heap, graph) & kGraphStackedPlots) ? area : -1;
}

Rect AreaRect(ObjHeap heap, int32 graph, int32 area) {
    // A negative area is read as plot area 0. When the part is missing the empty rect contains no
    // point, so ZoomAtPoint then does nothing.
    const int32 part = FindPart(heap, graph, kPartContent, std::max(area, 0));
    return part ? ObjBounds(heap, part) : Rect{};
}

// ---- The drag record, the current track state ----

// The record of a pan or zoom drag, in a data-space handle whose 32-bit
// value is the track state word.
ZoomBandState *DragRecord() {
    // The track state word is shared: a drag keeps a handle in it, an autoscale-once button keeps
    // the graph's flags there. The handle is therefore checked, and its size compared with the
    // record's, before it is used. The returned pointer is into a data-space handle, so fetch it
    // again after a call that may allocate; PanStep does so after PanScales.
    int32 state = 0;
    GetSetCurrentTrackState(0, &state, 0);
    if (!state) return nullptr;
    UHandle h = HandleSlot::SlotValueToHandle(uint32(state));
    if (DSCheckHandle(h) != mgNoErr || DSGetHandleSize(h) != int32(sizeof(ZoomBandState))) return nullptr;
    return reinterpret_cast<ZoomBandState *>(*h);
}

// Begins a pan or rubber band with the graph as the current track. The record is allocated before
// anything is set, so a false result (no memory) leaves the track and its state word as they were.
// In these calls a last argument of 1 stores and 0 just reads.
bool StartDrag(ObjHeap heap, int32 graph, Point at) {
    ObjHeap oldHeap = nullptr;
    int32 old = 0;
    GetSetCurrentTrack(nullptr, 0, &oldHeap, &old, 0);
    if (old) DBAssert(kDBSource, __LINE__, "a graph drag starts while another track is current");
    UHandle h = DSNewHClr(int32(sizeof(ZoomBandState)));
    if (!h) return false;
    // Start and corner are both the pressed point, vertical before horizontal, so the first move
    // of a pan measures from the press and the first band to be taken away has no extent.
    const ZoomBandState z{at.v, at.h, at.v, at.h};
    std::memcpy(*h, &z, sizeof z);
    GetSetCurrentTrack(heap, graph, nullptr, nullptr, 1);
    GetSetCurrentTrackState(int32(HandleSlot::HandleToSlotValue(h)), nullptr, 1);
    return true;
}

// The record must be freed before the state word is cleared, since DragRecord finds it through
// that word. With no drag record the dispose is skipped and the rest merely clears the state and
// the track, so a tool that never called StartDrag may end this way too.
void EndDrag() {
    int32 state = 0;
    GetSetCurrentTrackState(0, &state, 0);
    if (DragRecord()) DSDisposeHandle(HandleSlot::SlotValueToHandle(uint32(state)));
    GetSetCurrentTrackState(0, nullptr, 1);
    GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
}

// This drops the current track but frees no drag record; a drag still has to go through EndDrag.
void ClearTrack() { GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1); }

// Frames the band from start to old corner (which takes it away) and then
// to the new corner with the drag pen.
void DrawZoomFrames(Point start, Point oldCorner, Point newCorner) {
    // The old band disappears because its frame is drawn a second time with the drag pen, so the
    // old corner must be exactly the one drawn last. BandCorner keeps it in the record and
    // overwrites it after this call.
    if (const int32 pen = gGraphPens.dragPen())
        DSelectPen(pen, gBlackHint, gWhiteHint);
    else
        DSelectNormPen(DColor(0x000000), gBlackHint);
    Rect r;
    DPt2Rect(&start, &oldCorner, &r);
    DFrameRect(&r);
    DPt2Rect(&start, &newCorner, &r);
    DFrameRect(&r);
}

// ---- The plot area with a palette tool ----

int32 ZoomCursor(int32 tool, int32 modifiers) {
    // Shift turns the zoom-in tool into zoom-out and the reverse. ZoomAtPoint takes its direction
    // from the cursor chosen here, so what the user sees and what the zoom does cannot differ.
    const bool shift = (modifiers & kWModShift) != 0;
    if (tool == kGraphZoomInTool) return shift ? kCursorZoomOut : kCursorZoomIn;
    return shift ? kCursorZoomIn : kCursorZoomOut;
}

// The cursor tool must be dealt with before this is called, as StdGraphOMouseMethod does; it has
// no case here and would run into the assertion. Shift matters for the two point zooms and no
// other tool.
int32 ToolCursor(int32 tool, int32 modifiers) {
    switch (tool) {
        case kGraphPanTool: return kCursorPan;
        case kGraphZoomRectTool: return kCursorZoomRect;
        case kGraphZoomXTool: return kCursorZoomX;
        case kGraphZoomYTool: return kCursorZoomY;
        case kGraphZoomInTool:
        case kGraphZoomOutTool: return ZoomCursor(tool, modifiers);
        default:
            DBAssert(kDBSource, __LINE__, "an unknown graph palette tool");
            return kCursorNoCursor;
    }
}

// Runs one event of a pan. The record's corner is the position up to which the scales have already
// been moved, so each move pans by the difference: pressed at 100, a move to 110 pans by 10 and
// stores 110, and a move back to 107 then pans by -3.
int32 PanStep(ObjHeap heap, int32 graph, int32 area, int32 phase, Point p, int32 modifiers) {
    switch (phase) {
        case weMouseDown:
            // The record is obtained first, so when memory is short the limits kept for the undo
            // item are not overwritten by a pan that never starts.
            if (!StartDrag(heap, graph, p)) return kReplyMemFull;
            // Shift is looked at when the button goes down and not again: it leaves the lock
            // undecided until the first real movement picks an axis, which then holds for the rest
            // of the drag. Without Shift both axes stay free.
            gPanLock = (modifiers & kWModShift) ? 0 : -1;
            SaveZoomLimits(heap, graph, area);
            if (GraphIsChart(heap, graph)) SetFlag(heap, graph, kGraphInteractiveChange, true);
            ShowCursor(heap, kCursorPanning);
            return kReplyHandled;
        case weMouseMove: {
            ZoomBandState *z = DragRecord();
            if (!z) return kReplyHandled;
            const Rect r = AreaRect(heap, graph, area);
            // Leaving the plot area takes the view back to where the drag began.
            const Point at = DPtInRect(&p, &r) ? p : Point{z->startV, z->startH};
            // When the mouse has left the plot area, at is the starting point, so the differences
            // undo the whole pan: started at 100 and now at 130, dh becomes -30. A return into the
            // area pans forward again from there.
            int32 dh = at.h - z->cornerH, dv = at.v - z->cornerV;
            // Horizontal movement is tested first, so a diagonal first step locks to horizontal
            // even if it is mostly vertical: dh 2 and dv 5 give lock 1, and dv is then dropped. A
            // move of zero in both directions decides nothing.
            if (gPanLock == 0) {
                if (dh)
                    gPanLock = 1;
                else if (dv)
                    gPanLock = 2;
            }
            if (gPanLock == 1) dv = 0;
            if (gPanLock == 2) dh = 0;
            if (PanScales(heap, graph, dh, dv, AreaArg(heap, graph, area))) return kReplyMemFull;
            // PanScales changes limits and redraws, so the record is looked up anew instead of
            // trusting the earlier pointer. The corner advances by what was really panned;
            // movement along a locked axis is not counted.
            if ((z = DragRecord())) {
                z->cornerH = int16(z->cornerH + dh);
                z->cornerV = int16(z->cornerV + dv);
            }
            return kReplyHandled;
        }
        case weMouseUp:
            EndDrag();
            SetFlag(heap, graph, kGraphInteractiveChange, false);
            ShowCursor(heap, kCursorPan);
            return 0;
        default: return kReplyHandled;
    }
}

// The band's new corner for point p (tools 2..4), its start moved for the
// X and Y zooms to span the plot area.
void BandCorner(ObjHeap heap, int32 graph, int32 area, int32 tool, Point p, ZoomBandState *z) {
    const Rect r = AreaRect(heap, graph, area);
    Rect slack = r;
    // Insetting by a negative amount widens the rect by 16 pixels on each side. Inside that margin
    // the band goes on following the mouse with its corner pinned to the plot area; beyond it the
    // corner keeps its initial value, the start, and the band collapses.
    DInsetRect(&slack, -kZoomBandSlack, -kZoomBandSlack);
    Point corner{z->startV, z->startH};
    if (DPtInRect(&p, &slack)) {
        corner = p;
        if (tool == kGraphZoomXTool) {
            // An X zoom spans the full height, so the start goes to just inside the top and the
            // corner to just inside the bottom, whatever the mouse's vertical position. A Y zoom
            // does the same with the left and right edges.
            z->startV = int16(r.top + 1);
            corner.v = int16(r.bottom - 1);
        } else if (tool == kGraphZoomYTool) {
            z->startH = int16(r.left + 1);
            corner.h = int16(r.right - 1);
        }
        // The corner is kept off the frame of the area: with left 50 and right 300, a mouse at 40
        // is pinned to 51 and one at 310 to 299.
        if (!DPtInRect(&corner, &r)) PinPointToRect(&corner, &r, &corner, 1);
    }
    // The frames must be drawn before the record takes the new corner, because the old corner in
    // it is what locates the band to remove.
    DrawZoomFrames(Point{z->startV, z->startH}, Point{z->cornerV, z->cornerH}, corner);
    z->cornerV = corner.v;
    z->cornerH = corner.h;
}

// Runs one event of a zoom tool. The rect, X and Y tools draw a band while the mouse moves and
// change the scales on release; the two point tools zoom on the press and go on zooming while the
// button is held. A failure on any path is reported as kReplyMemFull.
int32 ZoomStep(ObjHeap heap, int32 graph, int32 area, int32 tool, int32 phase, Point p, int32 modifiers) {
    const bool band = tool == kGraphZoomRectTool || tool == kGraphZoomXTool || tool == kGraphZoomYTool;
    const bool atPoint = tool == kGraphZoomInTool || tool == kGraphZoomOutTool;
    switch (phase) {
        case weMouseDown:
            // Saving on the press gives the undo item one step back to the view before the whole
            // gesture, however many point zooms the held button then makes.
            SaveZoomLimits(heap, graph, area);
            if (atPoint) {
                EnoughTimeElapsed(MilliSecs(), 0);
                if (ZoomAtPoint(heap, graph, p, modifiers, area)) return kReplyMemFull;
            } else if (band && !StartDrag(heap, graph, p)) {
                return kReplyMemFull;
            }
            return kReplyHandled;
        case weMouseMove:
        case weMouseIdle:
            // A band changes when the mouse moves and ignores idle events. The point zooms use
            // both, because they have to repeat under a mouse that is held still;
            // EnoughTimeElapsed with the track timeout keeps the repeats from running as fast as
            // events arrive.
            if (band && phase == weMouseMove) {
                if (ZoomBandState *z = DragRecord()) BandCorner(heap, graph, area, tool, p, z);
            } else if (atPoint && EnoughTimeElapsed(0, uint32(TrackTimeout()))) {
                if (ZoomAtPoint(heap, graph, p, modifiers, area)) return kReplyMemFull;
            }
            return kReplyHandled;
        case weMouseUp: {
            int32 err = 0;
            if (band) {
                if (ZoomBandState *z = DragRecord()) {
                    // The corners are copied out of the record at once, so the zoom and its redraw
                    // do not depend on a pointer into the handle.
                    Point a{z->startV, z->startH}, b{z->cornerV, z->cornerH};
                    int32 lo = 0, hi = 0;
                    // For an X zoom the vertical corners are replaced with the Y scale's own pixel
                    // range. ZoomToPixelRect passes over a scale whose range already equals the
                    // one asked for, so a release inside the area changes the X scales and leaves
                    // that Y scale alone. The Y zoom does the same the other way round with X
                    // scale 0.
                    if (tool == kGraphZoomXTool &&
                        PixelRange(heap, FindPart(heap, graph, kPartYScale, std::max(area, 0)), &lo, &hi)) {
                        a.v = int16(lo);
                        b.v = int16(hi);
                    } else if (tool == kGraphZoomYTool &&
                               PixelRange(heap, FindPart(heap, graph, kPartXScale, 0), &lo, &hi)) {
                        a.h = int16(lo);
                        b.h = int16(hi);
                    }
                    Rect inner = AreaRect(heap, graph, area);
                    DInsetRect(&inner, 1, 1);
                    // When the button was released outside the area, less one pixel on each side,
                    // both corners are pinned into it first, so the new limits come from pixels
                    // that belong to the plot.
                    if (!DPtInRect(&p, &inner)) {
                        PinPointToRect(&a, &inner, &a, 0);
                        PinPointToRect(&b, &inner, &b, 0);
                    }
                    ClearTrack();
                    err = ZoomToPixelRect(heap, graph, a, b, AreaArg(heap, graph, area));
                }
            }
            ClearTrack();
            SetFlag(heap, graph, kGraphInteractiveChange, false);
            // The point tools come through here as well; having made no record, they need just the
            // clearing part of EndDrag.
            EndDrag();
            return err ? kReplyMemFull : 0;
        }
        default: return kReplyHandled;
    }
}

// Tracking is the one action handled, with the event's phase in rec->event.what. The zoom tools
// are recognised as the range from kGraphZoomRectTool to kGraphZoomOutTool, so their numbers must
// stay together. The area is the one StdGraphOMouseMethod stored as the index of the tool segment
// on the click.
int32 ToolDoit(ObjHeap heap, int32 graph, int32 area, int32 action, ActionRec *rec) {
    if (action != kActTrack) return 0;
    const int32 tool = ToolOf(heap, graph);
    const int32 phase = int32(rec->event.what);
    const Point p = ActionEventPoint(*rec);
    const int32 modifiers = int32(rec->event.modifiers);
    if (tool == kGraphPanTool) return PanStep(heap, graph, area, phase, p, modifiers);
    if (tool >= kGraphZoomRectTool && tool <= kGraphZoomOutTool) return ZoomStep(heap, graph, area, tool, phase, p, modifiers);
    return 0;
}

// ---- The legend's plot menu ----

// The menus of the plot menu (gMenus[71]) and its items.
enum : int32 {
    kMenuPlot = 71,
    kMenuPointStyle = 47,
    kMenuLineStyle = 48,
    kMenuInterpolation = 58,
    kMenuLineWidth = 93,
    kMenuCommonPlots = 94,
    kMenuBarPlots = 95,
    kMenuFillBaseline = 96,
    kMenuXScaleList = 117,
    kMenuYScaleList = 118,
};
enum : int32 {
    kPlotItemFillBaseline = 6,
    kPlotItemXScale = 9,
    kPlotItemYScale = 10,
};
// The first fill-baseline item naming a plot, after the four baselines and
// a separator.
constexpr int32 kFillItemFirstPlot = 6;
// The colour pop-up's flags for a plot: both colours.
constexpr uint32 kPlotColourFlags = 0x700;
// Interpolation none and the marker a plot without lines then gets.
constexpr int16 kInterpolationNone = 0;
constexpr int16 kPointStyleDot = 13;
constexpr int32 kLegendRowPad = 6;
// A menu name starts with a length byte, whose limit is 255; the two underscores LiteralName puts
// in front leave 253 for the text.
constexpr int32 kMaxMenuName = 253;

// The result points into the plot array and may be null, as LegendDoit expects. LegendMenu fetches
// it again after the menu has been tracked, since anything may have happened to the array in the
// meantime.
uint8 *PlotRecord(ObjHeap heap, int32 graph, int32 row) {
    return PlotArrayRecord(GraphPlotArray(heap, graph), row);
}
// A negative count is turned into 0, so loops over the plots do not run and LegendMenu gives up
// before it clamps a row.
int32 PlotCount(ObjHeap heap, int32 graph) { return std::max(0, PlotArrayCount(GraphPlotArray(heap, graph))); }
int16 Field16(const uint8 *plot, int32 field) { return PlotI16(plot, PlotFieldOffset(field)); }
void SetField16(uint8 *plot, int32 field, int32 v) { SetPlotI16(plot, PlotFieldOffset(field), int16(v)); }
uint32 Field32(const uint8 *plot, int32 field) { return PlotU32(plot, PlotFieldOffset(field)); }
void SetField32(uint8 *plot, int32 field, uint32 v) { std::memcpy(plot + PlotFieldOffset(field), &v, 4); }

// A menu item name taken literally: "__" before at most 253 characters.
void LiteralName(const uint8 *text, int32 length, uint8 out[256]) {
    // The clamp also covers a negative length, and it keeps the copy within the buffer: one length
    // byte, two underscores and 253 characters fill the 256 bytes exactly. A caption of four
    // characters gets the length byte 6.
    const int32 n = std::clamp(length, 0, kMaxMenuName);
    out[0] = uint8(n + 2);
    out[1] = out[2] = '_';
    std::memcpy(out + 3, text, size_t(n));
}
// Used for a scale or a plot without a usable name; the number is the zero-based ordinal, so the
// first nameless one reads (0), with a length byte of 3.
void NumberName(int32 n, uint8 out[256]) {
    char text[32];
    const int32 len = std::snprintf(text, sizeof text, "(%d)", n);
    out[0] = uint8(len);
    std::memcpy(out + 1, text, size_t(len));
}
void AppendItem(MenuHandle menu, const uint8 *name) {
    MInsertLItem(menu, name, nullptr, 0, nullptr, 0, -1, MCountItems(menu) + 1);
}

// The scale list of partID: one item per scale, its caption or "(n)"; the
// current scale checked; attached to item of the plot menu.
void BuildScaleListMenu(ObjHeap heap, int32 graph, int32 partID, MenuHandle menu, MenuHandle plotMenu, int32 item,
                        int32 current) {
    if (!menu) return;
    MEmptyMenu(menu);
    // Ordinals run without gaps from 0, so the scale of ordinal ord sits at item ord + 1.
    // LegendDoit counts on this when it stores the chosen item less one in the plot.
    for (int32 ord = 0;; ord++) {
        const int32 scale = FindPart(heap, graph, partID, ord);
        if (!scale) break;
        uint8 name[256];
        // The caption is the text of the scale's own label part. A missing label, no text handle
        // and an empty caption all end in the number instead, so no item is left blank.
        const int32 label = FindPart(heap, scale, kPartLabel, 0);
        const TH text = label ? LabelText(heap, label) : nullptr;
        const LStrHandle caption = text ? TGetText(text) : nullptr;
        if (caption && *caption && (*caption)->cnt > 0)
            LiteralName((*caption)->str, (*caption)->cnt, name);
        else
            NumberName(ord, name);
        AppendItem(menu, name);
        if (ord == current) MCheckItem(menu, ord + 1, 1);
    }
    AddObjHMenu(2, menu, plotMenu, item);
}

// The fill-baseline menu: the four baselines of STR# 96 and, unless the
// plots are stacked, every plot but the row's own. Null when the list
// cannot be loaded.
MenuHandle FillBaselineMenu(ObjHeap heap, int32 graph, int32 row, int16 fill) {
    MenuHandle menu = nullptr;
    // The list is loaded anew for each menu because the plots' names are appended to it. The menu
    // belongs to the caller, and LegendMenu disposes of it on each way out after it was built.
    const uint32 file = gEngineHooks.appResFile();
    if (!file || MLoadListMenu(RsrcFileRefnum(file), kMenuFillBaseline, kMenuFillBaseline, &menu) != mgNoErr)
        return nullptr;
    if (!(FlagsOf(heap, graph) & kGraphStackedPlots)) {
        // The separator takes item 5, so plot k stands at item k + 6.
        MInsertLSeparator(menu, nullptr, -1, 0);
        for (int32 k = 0; k < PlotCount(heap, graph); k++) {
            uint8 name[256];
            UHandle text = LoadHandleSlot(PlotRecord(heap, graph, k) + PlotFieldOffset(kPlotName));
            // The name's handle holds a 4-byte count followed by the characters. The count is
            // believed when it is positive and fits in the handle; otherwise the plot is listed by
            // number. A null handle gives a count of 0, so its size is not asked for in the test
            // that follows.
            const int32 n = text && DSGetHandleSize(text) >= 4 ? LoadI32(*text) : 0;
            if (n > 0 && n <= DSGetHandleSize(text) - 4)
                LiteralName(*text + 4, n, name);
            else
                NumberName(k, name);
            AppendItem(menu, name);
            // The row's own plot cannot serve as its baseline. The item is disabled instead of
            // left out, so the items after it keep the positions that LegendDoit translates back
            // into plots.
            if (k == row) MDisableItem(menu, MCountItems(menu));
        }
    }
    // Indexes 0 to 3 are the fixed baselines at items 1 to 4; from index 4 on the item is the
    // index plus 2, stepping over the separator. Plot 0 has index 4 and item 6, and LegendDoit
    // goes back from item 6 with i - 2 to 4. The two formulas have to be changed together.
    const int32 index = ConvertFillToIndex(fill, 110);
    MCheckItem(menu, index <= 3 ? index + 1 : kFillItemFirstPlot + index - 4, 1);
    return menu;
}

void CheckPlotMenus(ObjHeap heap, int32 graph, const uint8 *plot, bool on) {
    // These menus are found by id and shared, so the marks set before tracking must be taken off
    // again with on false for the same plot values; LegendMenu does so on its failure paths too. A
    // field value v belongs to item v + 1, and a value outside the menu is left unmarked.
    const int32 marks[][2] = {{kMenuPointStyle, Field16(plot, kPlotPointStyle) + 1},
                              {kMenuLineStyle, Field16(plot, kPlotLineStyle) + 1},
                              {kMenuLineWidth, Field16(plot, kPlotLineWidth) + 1},
                              {kMenuInterpolation, Field16(plot, kPlotInterpolation) + 1}};
    for (const auto &m : marks)
        if (MenuHandle menu = GetMenuByID(m[0]); menu && m[1] >= 1 && m[1] <= MCountItems(menu))
            MCheckItem(menu, m[1], on ? 1 : 0);
    if (MenuHandle bars = GetMenuByID(kMenuBarPlots)) {
        const int32 kind = KindOf(heap, graph);
        // Items 7 to 9 of the bar menu are available on graphs of kind 0 alone. They are set on
        // each call, as the shared menu may last have served a graph of another kind.
        for (int32 k = 7; k <= 9 && k <= MCountItems(bars); k++) {
            if (kind == 0)
                MEnableItem(bars, k);
            else
                MDisableItem(bars, k);
        }
        // Index 0 is item 1, and index k from 1 on is item k + 3, so index 2 is marked at item 5.
        // LegendDoit reverses this with max(0, i - 3), which also takes items 2 and 3 to index 0.
        const int32 index = ConvertFillToIndex(Field16(plot, kPlotFillStyle), 109);
        const int32 item = index ? index + 3 : 1;
        if (item <= MCountItems(bars)) MCheckItem(bars, item, on ? 1 : 0);
    }
}

// The plot menu of a legend row: the path marked for the colour pop-up and
// the choice. Returns: kTrackValueMenu with the choice in the path;
// kTrackHit when nothing was chosen; 0 when the menus cannot be had.
int32 LegendMenu(ObjHeap heap, int32 graph, PanelEvent *ev, PathSeg *seg, ActionRec *rec) {
    const int32 legend = FindPart(heap, graph, kPartLegend, 0);
    const int32 plots = PlotCount(heap, graph);
    MenuHandle plotMenu = GetMenuByID(kMenuPlot);
    if (!legend || plots <= 0 || !plotMenu) return kTrackHit;
    Rect first{};
    CalcLegendRects(heap, graph, 0, &first, nullptr);
    // Rows are taken to be evenly spaced, the height of the first one plus 6 pixels. With a height
    // of 14 the pitch is 20, so a click 45 pixels below the legend's top falls in row 2. The clamp
    // brings clicks above the first or below the last row to the nearest plot, and the floor of 1
    // prevents a division by zero.
    const int32 pitch = (first.bottom - first.top) + kLegendRowPad;
    const int32 row = std::clamp((ev->where.v - ObjBounds(heap, legend).top) / std::max(pitch, 1), 0, plots - 1);
    // Text editing is ended before the menu comes up, and the list of attached menus is emptied so
    // that ids left from an earlier menu are not mapped to this one's items.
    if (InstalledTextObj(heap)) EmptyText(heap);
    ClearObjMenuList();
    uint8 *plot = PlotRecord(heap, graph, row);
    CheckPlotMenus(heap, graph, plot, true);
    MenuHandle fill = FillBaselineMenu(heap, graph, row, Field16(plot, kPlotFillStyle));
    if (!fill) {
        DBPrintf("Couldn't load mFillTo");
        DBAssert(kDBSource, __LINE__, "the fill baseline menu cannot be loaded");
        CheckPlotMenus(heap, graph, plot, false);
        return 0;
    }
    AddObjHMenu(2, fill, plotMenu, kPlotItemFillBaseline);
    if (gGraphSettings.multiScales())
        BuildScaleListMenu(heap, graph, kPartXScale, GetMenuByID(kMenuXScaleList), plotMenu, kPlotItemXScale,
                           Field16(plot, kPlotXScale));
    else
        MDisableItem(plotMenu, kPlotItemXScale);
    BuildScaleListMenu(heap, graph, kPartYScale, GetMenuByID(kMenuYScaleList), plotMenu, kPlotItemYScale,
                       Field16(plot, kPlotYScale));
    // Two segments are written: the first names the legend by its index in the parts list, the
    // second, which own points at, carries the legend kind and the row. StdGraphODoitMethod
    // recognises the pair and hands the second to LegendDoit. The path is laid before tracking
    // because the colour pop-up is prepared with it.
    PathSeg *own = PutPathSeg(seg, graph, kDPGroupDDO, kPathPart, PartListIndex(heap, graph, legend));
    if (!own || !PutPathSeg(own, legend, uint32(kGraphSegLegend), kPathSelf, row)) {
        CheckPlotMenus(heap, graph, plot, false);
        MDispose(fill);
        return kTrackHit;
    }
    // The colour pop-up starts from the plot's present line and fill colours, with the line colour
    // as foreground and the fill as background. LegendDoit reads them back in the same roles.
    rec->color.fore = DColor(Field32(plot, kPlotLineColor));
    rec->color.back = DColor(Field32(plot, kPlotFillColor));
    rec->color.flags = kPlotColourFlags;
    ColorMenuRefcon refcon{};
    PopupColorPrepare(heap, seg, rec, &refcon);
    int32 menuID = 0, item = 0;
    MTrackPopUp(plotMenu, ev->where, &menuID, &item, 0, 0, 0);
    // MapObjMenuIds overwrites both numbers, while FinishColorMenu needs them as the menu returned
    // them, so copies are kept first.
    const int32 chosenMenu = menuID, chosenItem = item;
    int32 object = 0;
    MapObjMenuIds(&object, &menuID, &item);
    FinishColorMenu(chosenMenu, chosenItem);
    if ((plot = PlotRecord(heap, graph, row))) CheckPlotMenus(heap, graph, plot, false);
    ClearObjMenuList();
    MDispose(fill);
    if (!menuID || !item) return kTrackHit;
    // The choice travels in the segment's mode, the menu id in the low 16 bits and the item in the
    // high 16: item 3 of menu 47 is stored as 0x0003002F. LegendDoit takes it apart in the same
    // way. This replaces the kPathSelf written above, so it has to wait until tracking is over.
    own->mode = int32(uint32(uint16(menuID)) | (uint32(uint16(item)) << 16));
    rec->partID = kPartLegend;
    rec->partOrd = 0;
    return kTrackValueMenu;
}

// The legend sample of the row drawn at once in the plot's new colours.
int32 DrawLegendSample(ObjHeap heap, int32 graph, int32 row) {
    Rect sample{};
    CalcLegendRects(heap, graph, row, &sample, nullptr);
    sample.left = int16(sample.left + 2);
    const int32 area = FindPart(heap, graph, kPartContent, 0);
    // The sample is drawn on the plot area's background. When that is transparent, or there is no
    // plot area, there is no colour to wipe the old sample with, so the rect is invalidated for
    // the window to redraw from what lies behind, and the reply says so.
    const uint32 back = area ? uint32(ObjAt<CosmeticRec>(heap, area)->back) : kDColorNone;
    if (back == kDColorNone) {
        if (WindHandle w = WindowOf(heap)) WInvalRect(w, &sample);
        return kReplyInvalidated;
    }
    // Drawing stays limited to the sample until the function returns, so a thick line or large
    // marker cannot spill into the neighbouring rows.
    WLimitClipScope clip(sample);
    DSelectNormPen(DColor(back), gWhiteHint);
    DPaintRect(&sample);
    if (const uint8 *plot = PlotRecord(heap, graph, row)) {
        // Each drawing call gets its own fresh copy of the rect, so a change made to it by the
        // fill cannot shift the plot drawn afterwards.
        Rect r = sample;
        DrawFillPlot(plot, &r, nullptr, heap, graph, row);
        r = sample;
        DrawPlot(plot, &r, nullptr);
    }
    return 0;
}

// Applies what LegendMenu put into the path. A colour action comes with the colours in the record
// and may arrive repeatedly while the user tries colours; a value-menu action brings the packed
// menu and item. In both cases own->index is the plot's row, and a row without a record changes
// nothing.
int32 LegendDoit(ObjHeap heap, int32 graph, PathSeg *own, int32 action, ActionRec *rec) {
    const int32 row = own->index;
    uint8 *plot = PlotRecord(heap, graph, row);
    if (!plot) return 0;
    if (action == kActColor) {
        const uint32 line = uint32(rec->color.fore), fillColour = uint32(rec->color.back);
        const bool final = (rec->color.flags & kColorMenuFinal) != 0;
        // An unchanged pair of colours is ignored while the user is still choosing. The final call
        // goes through even when nothing differs, because it is the one that has the whole graph
        // redrawn.
        if (line == Field32(plot, kPlotLineColor) && fillColour == Field32(plot, kPlotFillColor) && !final)
            return 0;
        SetField32(plot, kPlotLineColor, line);
        SetField32(plot, kPlotFillColor, fillColour);
        int32 reply = kReplyVIModified | DrawLegendSample(heap, graph, row);
        // Until the choice is final just the legend sample follows the colours; redrawing all
        // plots is left to this last call.
        if (final) {
            Invalidate(heap, graph);
            SetFlag(heap, graph, kGraphRedrawAll, true);
        }
        return reply;
    }
    if (action != kActValueMenu) return 0;
    const int32 menuID = int32(uint16(uint32(own->mode)));
    const int32 i = int32(uint16(uint32(own->mode) >> 16));
    switch (menuID) {
        // The style menus list their values from 0, so the stored value is the item less one, the
        // opposite of the + 1 in CheckPlotMenus.
        case kMenuPointStyle: SetField16(plot, kPlotPointStyle, i - 1); break;
        case kMenuLineStyle: SetField16(plot, kPlotLineStyle, i - 1); break;
        case kMenuInterpolation:
            SetField16(plot, kPlotInterpolation, i - 1);
            // A plot without lines and without markers would vanish.
            if (i - 1 == kInterpolationNone && Field16(plot, kPlotPointStyle) == 0)
                SetField16(plot, kPlotPointStyle, kPointStyleDot);
            break;
        case kColorMenuID:
            SetField32(plot, kPlotLineColor, uint32(rec->color.fore));
            SetField32(plot, kPlotFillColor, uint32(rec->color.back));
            break;
        case kMenuLineWidth: SetField16(plot, kPlotLineWidth, i - 1); break;
        case kMenuCommonPlots: SetUpFillStyles(plot, i - 1, 108); break;
        case kMenuBarPlots: SetUpFillStyles(plot, std::max(0, i - 3), 109); break;
        // Items 1 to 4 are the fixed baselines with indexes 0 to 3. Plots start at item 6 after
        // the separator, and i - 2 gives them indexes from 4 on, so item 7 is index 5, plot 1.
        case kMenuFillBaseline: SetUpFillStyles(plot, i <= 4 ? i - 1 : i - 2, 110); break;
        case kMenuXScaleList: SetField16(plot, kPlotXScale, i - 1); break;
        case kMenuYScaleList: SetField16(plot, kPlotYScale, i - 1); break;
        default: return 0;
    }
    Rect sample{};
    CalcLegendRects(heap, graph, row, &sample, nullptr);
    if (WindHandle w = WindowOf(heap)) WInvalRect(w, &sample);
    // A colour from the menu repaints the sample here and no more; the final colour action above
    // is what invalidates the graph for new colours. The other choices can change how the plot
    // itself looks, so they redraw everything.
    if (menuID != kColorMenuID) {
        Invalidate(heap, graph);
        SetFlag(heap, graph, kGraphRedrawAll, true);
    }
    return kReplyRedrawObject;
}

// ---- The palette buttons and the chart scroll bar ----

void RedrawPlotArea(ObjHeap heap, int32 graph) {
    const int32 area = FindPart(heap, graph, kPartContent, 0);
    if (!area) return;
    // Draws plot area 0 immediately from the graph's current data. If the drawing chose to
    // invalidate instead, the window is updated at once, so the result of a button press shows
    // without waiting for the next update.
    const void *value = oDataPtr(heap, graph, 0, 0, nullptr);
    if (StdGraphImmDraw(heap, graph, value, 0, area, FindHowToDraw(heap, graph, 4)) & kReplyInvalidated)
        if (WindHandle w = WindowOf(heap)) WUpdate(w);
}

// The track state word of an autoscale-once button: the flags it saved.
void SaveFlagsAsState(uint32 flags) { GetSetCurrentTrackState(int32(flags), nullptr, 1); }
uint32 SavedFlags() {
    int32 state = 0;
    GetSetCurrentTrackState(0, &state, 0);
    return uint32(state);
}

void InvalidateCurrentTrack() {
    ObjHeap heap = nullptr;
    int32 object = 0;
    GetSetCurrentTrack(nullptr, 0, &heap, &object, 0);
    if (heap && object) oInvalidate(heap, object, 0);
}

// The press saves the graph's flags, turns the axis' autoscale bit on and draws once so the scale
// fits the data; the release puts the saved word back. An axis without autoscale thus has it for
// the duration of the press, and one that already had it keeps it. The whole word is restored, so
// other flags changed while the button is down do not last.
void AutoscaleOnce(ObjHeap heap, int32 graph, int32 part, int32 phase) {
    const uint32 bit = part == kPartAutoX ? kGraphAutoscaleX : kGraphAutoscaleY;
    if (phase == weMouseDown) {
        ObjHeap h = nullptr;
        int32 tracked = 0;
        GetSetCurrentTrack(nullptr, 0, &h, &tracked, 0);
        if (!tracked) DBAssert(kDBSource, __LINE__, "an autoscale button without its track");
        InvalidateCurrentTrack();
        const uint32 saved = FlagsOf(heap, graph);
        // The interactive flag is on for the immediate drawing and is taken off again right after
        // it, while the autoscale bit stays.
        SetFlags(heap, graph, saved | bit | kGraphInteractiveChange);
        RedrawPlotArea(heap, graph);
        // The button shows pressed until the mouse goes up.
        SetFlags(heap, graph, saved | bit);
        SaveFlagsAsState(saved);
    } else if (phase == weMouseUp) {
        InvalidateCurrentTrack();
        SetFlags(heap, graph, SavedFlags());
    }
}

void AutoscaleLock(ObjHeap heap, int32 graph, int32 part) {
    const bool x = part == kPartLockX;
    const uint32 bit = x ? kGraphAutoscaleX : kGraphAutoscaleY;
    // The autoscale-once button is repainted because it shows the same bit that the lock toggles.
    // Turning the bit off needs no drawing, as the scale keeps its limits; turning it on redraws
    // the plot area so that the axis fits the data at once. For Y the drawing runs with the
    // interactive flag set.
    InvalidatePart(heap, graph, x ? kPartAutoX : kPartAutoY);
    SetFlag(heap, graph, bit, !(FlagsOf(heap, graph) & bit));
    if (!(FlagsOf(heap, graph) & bit)) return;
    if (!x) SetFlag(heap, graph, kGraphInteractiveChange, true);
    RedrawPlotArea(heap, graph);
    if (!x) SetFlag(heap, graph, kGraphInteractiveChange, false);
}

bool SavedLimitsEmpty(ObjHeap heap, int32 graph) {
    // The limits lie in the order SaveZoomLimits writes them: X low, X high, Y low, Y high.
    // Elements that cannot be had stay 0, so a graph never zoomed with none of them available
    // counts as empty. Equal ends on either axis are enough to disable the undo item, as no scale
    // can span them.
    float64 v[4] = {0, 0, 0, 0};
    for (int32 i = 0; i < 4; i++)
        if (const UPtr at = GraphPrivateElement(heap, graph, kGraphPrivSavedXMin + i)) std::memcpy(&v[i], at, 8);
    return v[0] == v[1] || v[2] == v[3];
}

int32 ToolButton(ObjHeap heap, int32 graph, int32 part) {
    int32 reply = 0;
    // Pan and cursor are chosen by the press itself, while the zoom button opens a menu below its
    // lower left corner. Item k corresponds to tool k + 1, both in the check marks and in the
    // choice, except for the undo item, which changes the view and keeps the tool. A dismissed
    // menu changes nothing.
    if (part == kPartPanButton || part == kPartCursorButton) {
        SetTool(heap, graph, part == kPartPanButton ? kGraphPanTool : kGraphCursorTool);
    } else if (MenuHandle menu = GetMenuByID(kMenuZoom)) {
        const int32 button = FindPart(heap, graph, kPartZoomButton, 0);
        const Rect b = button ? ObjBounds(heap, button) : Rect{};
        const int32 tool = ToolOf(heap, graph);
        for (int32 k = 1; k <= MCountItems(menu); k++) MCheckItem(menu, k, tool == k + 1 ? 1 : 0);
        if (SavedLimitsEmpty(heap, graph))
            MDisableItem(menu, kZoomItemUndo);
        else
            MEnableItem(menu, kZoomItemUndo);
        int32 menuID = 0, item = 0;
        if (MTrackPopUp(menu, Point{b.bottom, b.left}, &menuID, &item, 0, 0, 0) && item) {
            if (item == kZoomItemUndo) {
                if (UndoZoom(heap, graph)) reply = kReplyMemFull;
            } else {
                SetTool(heap, graph, item + 1);
            }
        }
    }
    // The button's work is complete on the press, so its track ends here. All three buttons are
    // repainted because selecting one releases another.
    ClearTrack();
    for (int32 id : {kPartZoomButton, kPartPanButton, kPartCursorButton}) InvalidatePart(heap, graph, id);
    return reply;
}

// The format menu of a scale format button (77: the X scale, 78: the Y
// scale): the display format, the precision and the mapping.
enum : int32 {
    kMenuScaleFormat = 70,
    kMenuFormatKinds = 76,
    kMenuPrecision = 75,
    kMenuMapping = 59,
};
constexpr int32 kFormatItemMapping = 3;
// The format menu's kinds in item order: decimal, scientific, engineering,
// relative and absolute time.
constexpr int16 kFormatItemKinds[] = {0, 1, 2, 6, 7};

// The menu's order is not the numeric order: kind 6 is found at index 3 and gives item 4. A kind
// that the menu does not offer gives 0, with which CheckOnly removes all marks.
int32 FormatKindItem(int16 kind) {
    for (int32 i = 0; i < int32(std::size(kFormatItemKinds)); i++)
        if (kFormatItemKinds[i] == kind) return i + 1;
    return 0;
}

// A null menu is tolerated, and an item outside the menu, such as 0, leaves it without a mark.
void CheckOnly(MenuHandle menu, int32 item) {
    for (int32 k = 1; menu && k <= MCountItems(menu); k++) MCheckItem(menu, k, k == item ? 1 : 0);
}

// Gives the scale the format code (and the mapping when mapping is 0 or
// more), relabelled and laid out again.
void Reformat(ObjHeap heap, int32 scale, int16 code, int32 mapping) {
    // The scale is invalidated both before and after: new labels can change its bounding box, and
    // the old extent has to be erased as well as the new one drawn. The labels are computed before
    // the box, which depends on them. A negative mapping leaves the scale's mapping untouched.
    Invalidate(heap, scale);
    ObjField<be16>(heap, scale, kScaleFormatAt) = code;
    ScaleData s;
    if (mapping >= 0 && ScaleDataOf(heap, scale, &s)) {
        s.mapping = int16(mapping);
        PutScaleData(heap, ScaleDataRef(heap, scale), s);
    }
    LabelCalc(heap, scale, -2, 0, nullptr);
    ScaleCalcBBox(heap, scale);
    Invalidate(heap, scale);
}

int32 FormatButton(ObjHeap heap, int32 graph, int32 part) {
    const bool x = part == kPartFormatX;
    const int32 scaleID = x ? kPartXScale : kPartYScale;
    const int32 scale = FindPart(heap, graph, scaleID, 0);
    const int32 button = FindPart(heap, graph, part, 0);
    MenuHandle menu = GetMenuByID(kMenuScaleFormat);
    ScaleData s;
    int32 reply = 0;
    if (scale && button && menu && ScaleDataOf(heap, scale, &s)) {
        const int16 code = int16(ObjField<be16>(heap, scale, kScaleFormatAt));
        // The current code is split into a kind and a number of digits to mark the menus. The
        // digits are also kept for a later change of kind, so going from decimal to scientific
        // preserves the precision.
        int16 kind = 0, digits = 0;
        if (!ToFormatAndDigits(code, &kind, &digits)) DBAssert(kDBSource, __LINE__, "a scale of no format kind");
        CheckOnly(GetMenuByID(kMenuFormatKinds), FormatKindItem(kind));
        CheckOnly(GetMenuByID(kMenuPrecision), digits + 1);
        const bool logOK = LogMappingIsValid(heap, scale) != 0;
        Enable(menu, kFormatItemMapping, logOK);
        if (logOK) CheckOnly(GetMenuByID(kMenuMapping), s.mapping + 1);
        const Rect b = ObjBounds(heap, button);
        int32 menuID = 0, item = 0;
        // The old code and a mapping of -1 stand for no change, so a dismissed menu, or the same
        // choice made again, skips the relayout below.
        int16 newCode = code;
        int32 mapping = -1;
        if (MTrackPopUp(menu, Point{b.bottom, b.left}, &menuID, &item, 0, 0, 0)) {
            if (menuID == kMenuPrecision) {
                // The precision menu starts at no digits, so item 3 asks for two. FmtWithDigits
                // keeps the kind within which the code lies.
                newCode = int16(FmtWithDigits(item - 1, code));
            } else if (menuID == kMenuFormatKinds && item >= 1 && item <= int32(std::size(kFormatItemKinds))) {
                if (!FromFormatAndDigits(&newCode, kFormatItemKinds[item - 1], digits))
                    DBAssert(kDBSource, __LINE__, "a format kind that takes no digits");
            } else if (menuID == kMenuMapping && item - 1 != s.mapping) {
                mapping = item - 1;
            }
        }
        if (newCode != code || mapping >= 0) {
            Reformat(heap, scale, newCode, mapping);
            // The Y scales of stacked plot areas keep one format.
            for (int32 ord = 1; !x; ord++) {
                const int32 other = FindPart(heap, graph, kPartYScale, ord);
                if (!other) break;
                Reformat(heap, other, newCode, mapping);
            }
            bool grid = false;
            // A Y format change always goes on to the scale change. For X it is needed when the
            // mapping changed or a vertical grid is drawn, since otherwise new label text alone
            // leaves the plot as it is.
            if (x) grid = uint32(ObjField<be32>(heap, graph, kGraphXGridColorAt)) != kDColorNone;
            if (!x || grid || mapping >= 0)
                if (DoGraphScaleChg(heap, graph, scaleID, 0, &b, 0, 1, Hidden(heap, graph), Greyed(heap, graph)))
                    reply = kReplyMemFull;
        }
    }
    ClearTrack();
    InvalidatePart(heap, graph, part);
    return reply;
}

// The chart's scroll bar: the position moved by the tracker's answer.
int32 ScrollBarStep(ObjHeap heap, int32 graph, int32 phase, ActionRec *rec) {
    if (!GraphIsChart(heap, graph)) {
        DBAssert(kDBSource, __LINE__, "a scroll bar on a graph that is no chart");
        return 0;
    }
    // The press is handled at once and starts the timing. Later move and idle events are dropped
    // until the track timeout has passed, which sets the speed at which a held arrow or page area
    // repeats.
    if (phase == weMouseDown) {
        SetFlag(heap, graph, kGraphInteractiveChange, true);
        EnoughTimeElapsed(MilliSecs(), 0);
    } else if ((phase == weMouseMove || phase == weMouseIdle) && !EnoughTimeElapsed(0, uint32(TrackTimeout()))) {
        return 0;
    }
    const int32 bar = FindPart(heap, graph, kPartScrollBar, 0);
    const int32 xScale = FindPart(heap, graph, kPartXScale, 0);
    ScaleData s;
    if (!bar || !ScaleDataOf(heap, xScale, &s)) return 0;
    int32 p = 0, w = 0, capacity = 0;
    // The scroll position is p, the visible width is w, and capacity bounds the history;
    // TrackSBarEvent answers in these same units.
    if (!ChartScrollNumbers(heap, graph, &p, &w, &capacity)) return 0;
    const Rect r = ObjBounds(heap, bar);
    const DColor fore = DColor(uint32(int32(ObjAt<CosmeticRec>(heap, bar)->fore)));
    const DColor back = DColor(uint32(int32(ObjAt<CosmeticRec>(heap, bar)->back)));
    const int32 result = TrackSBarEvent(&r, ActionEventPoint(*rec), phase, p, w, capacity, &fore, &back, 0);
    const bool shift = (rec->event.modifiers & kWModShift) != 0;
    // Shift speeds up the arrows to an eighth of the visible width: with w 80 a step is 10. Below
    // a width of 8 the division gives 0, so the step stays 1.
    const int32 step = shift && w / 8 > 0 ? w / 8 : 1;
    int32 to = p;
    switch (result) {
        case kSBarDone:
        case kSBarTracking: break;
        case kSBarUpArrow:
        case kSBarLeftArrow: to = p - step; break;
        case kSBarDownArrow:
        case kSBarRightArrow: to = p + step; break;
        case kSBarPageUp:
        case kSBarPageLeft: to = p - std::max(w, 2) - 1; break;
        case kSBarPageDown:
        case kSBarPageRight: to = p + std::max(w, 2) - 1; break;
        default:
            // Other answers with the top bit set carry a new position in their low 30 bits, so
            // 0x80000064 means position 100. The named answers are tested first.
            if (uint32(result) & 0x80000000u)
                to = result & 0x3FFFFFFF;
            else
                DBAssert(kDBSource, __LINE__, "an unknown scroll bar answer");
            break;
    }
    // The position is stopped at 0 here, so an arrow at the start of the history changes nothing
    // and causes no redraw.
    to = std::max(to, 0);
    int32 reply = 0;
    if (to != p) {
        // Both limits move by the same amount, which keeps the visible width: going from position
        // 100 to 90 makes shiftBy 10, and limits of 100 and 150 become 90 and 140.
        const float64 shiftBy = float64(p - to);
        ScaleCalcBBox(heap, xScale);
        if (SetScaleLimits(heap, xScale, s.min - shiftBy, s.max - shiftBy, 1, 0, nullptr) ||
            DoGraphScaleChg(heap, graph, kPartXScale, 0, &r, 0, 0, Hidden(heap, graph), Greyed(heap, graph)))
            reply = kReplyMemFull;
    }
    if (result == kSBarDone) SetFlag(heap, graph, kGraphInteractiveChange, false);
    return reply;
}

// ---- Doit ----

// The legend label's text style draws the plot names over the legend: a
// colour given to the legend goes to the whole label text too, the
// foreground as text colour and the background as the text's background,
// each only when the change set it.
void ColourLegendLabel(ObjHeap heap, int32 graph, const ActionColor &colour) {
    const int32 label = ObjField<be32>(heap, graph, kGraphLegendLabelAt);
    TH t = label ? LabelText(heap, label) : nullptr;
    if (!t || !(colour.flags & (kColorForeground | kColorBackground))) return;
    // TSetColors works on the selection, so the whole text is selected for the change and the
    // user's own selection put back afterwards. A null pointer stands for a colour that is not to
    // change.
    int32 start = 0, end = 0;
    TGetSelection(t, &start, &end);
    TSelectText(t, 0, kSelAll);
    TSetColors(t, (colour.flags & kColorForeground) ? &colour.fore : nullptr,
               (colour.flags & kColorBackground) ? &colour.back : nullptr, 0);
    TSelectText(t, start, end);
}

int32 DoitFollowUp(ObjHeap heap, int32 graph, PathSeg *seg, int32 action, ActionRec *rec, int32 reply, const Rect *scaleRect,
                   bool haveScaleRect) {
    // Finishes the parent's Doit for the part that it left in the record. Button presses act
    // first, then cursor palette parts go off to GCPDoit, and after that scales, plot area and
    // legend pass their change on to whatever is drawn from them. The parent must have run before,
    // because both partID and reply come from it.
    const int32 part = rec->partID;
    const int32 phase = int32(rec->event.what);
    if (action == kActTrack) {
        if (phase == weMouseUp) reply &= ~kReplyHandled;
        if (phase == weMouseDown) {
            if (part == kPartAutoX || part == kPartAutoY)
                AutoscaleOnce(heap, graph, part, phase);
            else if (part == kPartLockX || part == kPartLockY)
                AutoscaleLock(heap, graph, part);
            else if (part == kPartPanButton || part == kPartZoomButton || part == kPartCursorButton)
                reply |= ToolButton(heap, graph, part);
            else if (part == kPartFormatX || part == kPartFormatY)
                reply |= FormatButton(heap, graph, part);
        }
        if (part == kPartScrollBar && phase != weMouseUp) reply |= ScrollBarStep(heap, graph, phase, rec);
        if (part == kPartCursorMover) reply |= kReplyValueChanged;
        // On release the pressed button is repainted as unpressed. The locks are left out because
        // they change state on the press and stay that way. An autoscale-once button also gets
        // back the flags that AutoscaleOnce saved.
        if (phase == weMouseUp && part >= kPartAutoX && part <= kPartFormatY && part != kPartLockX &&
            part != kPartLockY) {
            InvalidateCurrentTrack();
            if (part == kPartAutoX || part == kPartAutoY) SetFlags(heap, graph, SavedFlags());
        }
    }
    if (part == kPartCursorPalette || part == kPartCursorMover) return GCPDoit(heap, graph, seg, action, rec, reply);
    if (part == kPartColourScale && (reply & kReplyRedisplay) && !(reply & kReplyHandled)) {
        // A colour scale's new limits or markers recolour the plot area.
        const int32 scale = FindPart(heap, graph, kPartColourScale, rec->partOrd);
        // The table is rebuilt before the plot area is redrawn, since the redraw takes its colours
        // from it. If it cannot be built, the redraw is skipped and the memory error added to the
        // reply.
        if (scale && !(FlagsOf(heap, scale) & kScaleIgnoreColourArray) && BuildColorTable(heap, graph))
            return reply | kReplyMemFull;
        if (DoGraphScaleChg(heap, graph, kPartColourScale, rec->partOrd, nullptr, 1, 1, Hidden(heap, graph),
                            Greyed(heap, graph)))
            reply |= kReplyMemFull;
    }
    // When several properties are written to a scale in one go, the graph is laid out again after
    // the last of them and not once for each. Other actions are followed up at once, unless the
    // reply already reports a lack of memory.
    if ((part == kPartXScale || part == kPartYScale) && (reply & kReplyMemFull) == 0 &&
        (action != kActWriteProperty || (rec->attr && rec->attr->last))) {
        bool grid = false;
        // A scale that merely changed its bounds needs no redraw of the plots unless grid lines
        // are drawn at its markers; a grid colour of kDColorNone means there are none.
        if (reply & kReplyBoundsChanged) {
            const int32 at = part == kPartXScale ? kGraphXGridColorAt : kGraphYGridColorAt;
            grid = uint32(ObjField<be32>(heap, graph, at)) != kDColorNone;
        }
        if ((reply & kReplyRedisplay) || grid) {
            const bool useRect = gGraphSettings.autoAdjustScales() != 0;
            if (useRect && !haveScaleRect) {
                DBPrintf("about to use scaleR when it wasn't initialized");
                DBAssert(kDBSource, __LINE__, "a scale's rect was not remembered");
            }
            if (DoGraphScaleChg(heap, graph, part, rec->partOrd, useRect && haveScaleRect ? scaleRect : nullptr, 1,
                                1, Hidden(heap, graph), Greyed(heap, graph)))
                reply |= kReplyMemFull;
        }
    }
    // A changed plot property shows in the legend and the cursor palette too. In the legend the
    // rect skips the names at the left, whose width the graph stores, so that just the samples are
    // redrawn; hidden parts are passed over.
    if (part == kPartContent && (reply & kReplyVIModified)) {
        SetFlag(heap, graph, kGraphRedrawAll, true);
        const int32 legend = FindPart(heap, graph, kPartLegend, 0);
        if (legend && !ObjHidden(heap, legend)) {
            Rect r = ObjBounds(heap, legend);
            DInsetRect(&r, 2, 2);
            r.left = int16(r.left + ObjField<be32>(heap, graph, kGraphNameWidthAt));
            if (WindHandle w = WindowOf(heap)) WInvalRect(w, &r);
        }
        const int32 palette = FindPart(heap, graph, kPartCursorPalette, 0);
        if (palette && !ObjHidden(heap, palette)) GCPInvalStyles(heap, graph);
    }
    // Only a colour change carries the colours in the record.
    if (part == kPartLegend && action == kActColor && (reply & kReplyVIModified))
        ColourLegendLabel(heap, graph, rec->color);
    return reply;
}

// ---- The pop-up menu ----

// The values of a colour scale's first and last marker.
bool MarkerEnds(ObjHeap heap, int32 scale, float64 *first, float64 *last) {
    const UPtr rec = ScaleRecord(heap, scale);
    // The last marker is found by counting from the first inner label, so three markers are read
    // at offsets 0 and 2. With a single marker both ends are the same value, and without markers
    // the result is false and the outputs stay as they were.
    const int32 n = rec ? MarkerListCount(rec) : 0;
    const UPtr a = n > 0 ? GetScaleMarkerData(heap, scale, kFirstInnerLabel) : nullptr;
    const UPtr b = n > 0 ? GetScaleMarkerData(heap, scale, kFirstInnerLabel + n - 1) : nullptr;
    if (!a || !b) return false;
    std::memcpy(first, a, 8);
    std::memcpy(last, b, 8);
    return true;
}

ActionPopUp &PopUpOf(void *state) { return static_cast<ActionRec *>(state)->popUp; }

int32 Insert(int32 level, MenuHandle menu, int32 code) {
    uint8 text[256];
    GetPopUpString(code, text);
    return InsertObjMenuItem(level, menu, text, code, -1);
}
// A part that does not exist counts as not shown, so its item gets no check mark; Exists tells the
// two cases apart where the item should be disabled.
bool Shown(ObjHeap heap, int32 graph, int32 id) {
    const int32 part = FindPart(heap, graph, id, 0);
    return part && !ObjHidden(heap, part);
}
bool Exists(ObjHeap heap, int32 graph, int32 id) { return FindPart(heap, graph, id, 0) != 0; }

// The update-mode item of a chart kind: 1 strip, 2 scope, 3 sweep.
int32 UpdateModeItem(int32 kind) {
    // Plain and intensity charts share the three items. Any other kind gives 0, which matches no
    // item, so BuildPopUp would leave the menu unmarked.
    switch (kind) {
        case kStripChart:
        case kStripIntensityChart: return 1;
        case kScopeChart:
        case kScopeIntensityChart: return 2;
        case kSweepChart:
        case kSweepIntensityChart: return 3;
        default: return 0;
    }
}

void BuildPopUp(ObjHeap heap, int32 graph, int32 level, ActionPopUp &p) {
    // Adds the graph's items to a menu that the parent classes have already started. The check
    // marks are read from the flags and parts at this moment, so the menu has to be built anew
    // each time it opens. Items for things to show go to the second menu, show.
    MenuHandle menu = p.operateMenu;
    if (!menu) return;
    const int32 kind = KindOf(heap, graph);
    const bool chart = IsChart(kind), intensity = IsIntensity(kind);
    const uint32 flags = FlagsOf(heap, graph);
    const int32 colourScale = FindPart(heap, graph, kPartColourScale, 0);
    const uint32 colourFlags = colourScale ? FlagsOf(heap, colourScale) : 0;
    MenuHandle show = nullptr;
    InsertObjMenuItem(level, menu, nullptr, 0, -1);
    // For the operate menu the graph supplies its own list: it is emptied of the last use and
    // attached to a new item. From then on the handle returned by AddObjHMenu is the one to fill.
    // In the edit phase the list already present under the id is extended instead.
    if (p.phase == kPopUpBuildOperate) {
        if ((show = FixedMenu(kMenuShow))) MEmptyMenu(show);
        if (const int32 item = Insert(level, menu, kPopUpShow); item && show) show = AddObjHMenu(level, show, menu, item);
    } else {
        show = GetMenuByID(kMenuShow);
    }
    if (!chart)
        Enable(menu, Insert(level, menu, kPopUpClearGraph), !(HeapExecFlags(heap) & kVIExecRetrieveMode));
    else
        Insert(level, menu, kPopUpClearChart);
    Check(menu, Insert(level, menu, kPopUpAutoScaleX), flags & kGraphAutoscaleX);
    Check(menu, Insert(level, menu, kPopUpAutoScaleY), flags & kGraphAutoscaleY);
    if (intensity) {
        Check(menu, Insert(level, menu, kPopUpAutoScaleZ), flags & kGraphAutoscaleZ);
        Check(menu, Insert(level, menu, kPopUpIgnoreColorArray), colourFlags & kScaleIgnoreColourArray);
        // The flag means no interpolation, so the mark is the inverse of the bit, and PerformPopUp
        // toggles the same bit.
        Check(menu, Insert(level, menu, kPopUpInterpolateColor), !(colourFlags & kScaleNoInterpolation));
    }
    if (chart) {
        const int32 item = Insert(level, menu, kPopUpUpdateMode);
        if (MenuHandle modes = GetMenuByID(kMenuUpdateMode); modes && item) {
            const int32 current = UpdateModeItem(kind);
            for (int32 k = 1; k <= MCountItems(modes); k++) MCheckItem(modes, k, k == current ? 1 : 0);
            AddObjHMenu(level, modes, menu, item);
        }
    } else {
        Check(menu, Insert(level, menu, kPopUpSmoothUpdates), flags & kGraphSmoothUpdates);
    }
    // Without a show menu the items above still stand; the rest has nowhere to go.
    if (!show) return;
    if (!intensity) Check(show, Insert(level, show, kPopUpLegend), Shown(heap, graph, kPartLegend));
    if (gGraphSettings.multiScales())
        Check(show, Insert(level, show, kPopUpScaleLegend), Shown(heap, graph, kPartScaleLegend));
    Check(show, Insert(level, show, kPopUpPalette), Shown(heap, graph, kPartPalette));
    if (chart && !intensity) {
        const int32 item = Insert(level, show, kPopUpDigitalDisplay);
        Check(show, item, Shown(heap, graph, kPartDigDisplay));
        Enable(show, item, Exists(heap, graph, kPartDigDisplay));
    }
    if (chart) Check(show, Insert(level, show, kPopUpScrollbar), Shown(heap, graph, kPartScrollBar));
    if (!chart) {
        const int32 item = Insert(level, show, kPopUpCursorDisplay);
        Check(show, item, Shown(heap, graph, kPartCursorPalette));
        // A missing cursor palette disables the item in the operate menu alone; in the edit menu
        // it stays available, and PerformPopUp answers a choice it cannot carry out with
        // kReplyMemFull.
        if (p.phase == kPopUpBuildOperate) Enable(show, item, Exists(heap, graph, kPartCursorPalette));
    }
    if (Exists(heap, graph, kPartXScale)) Check(show, Insert(level, show, kPopUpXScale), Shown(heap, graph, kPartXScale));
    if (Exists(heap, graph, kPartYScale)) Check(show, Insert(level, show, kPopUpYScale), Shown(heap, graph, kPartYScale));
    if (colourScale) Check(show, Insert(level, show, kPopUpZScale), !ObjHidden(heap, colourScale));
    const int32 unit = Insert(level, show, kPopUpUnitLabel);
    // One item serves three labels: it is checked if at least one is shown and enabled if at least
    // one exists.
    bool anyUnit = false, anyShown = false;
    for (int32 id : {kPartUnitX, kPartUnitY, kPartUnitZ}) {
        anyUnit = anyUnit || Exists(heap, graph, id);
        anyShown = anyShown || Shown(heap, graph, id);
    }
    Check(show, unit, anyShown);
    Enable(show, unit, anyUnit);
}

// Toggles the visibility of the part; a visibility change asks for a
// re-size and forgets the clicked part.
int32 TogglePart(ObjHeap heap, int32 graph, int32 id, ActionRec &rec) {
    // IsHidden supplies the new visibility directly: a hidden part gives a nonzero value and is
    // shown, a visible one gives 0 and is hidden. The kReplyBoundsChanged returned also keeps
    // StdGraphOPopUpMethod from updating the window early.
    ShowHidePart(heap, graph, id, IsHidden(heap, graph, id));
    rec.partID = 0;
    rec.partOrd = 0;
    return kReplyBoundsChanged;
}

int32 ToggleAutoscale(ObjHeap heap, int32 graph, uint32 bit, int32 once, int32 lock, const void *value) {
    // Both palette buttons of the axis are repainted, as each of them reflects the bit. Switching
    // it off ends there; switching it on draws at once, so the limits fit the data, and the
    // drawing's reply goes back to the caller.
    SetFlag(heap, graph, bit, !(FlagsOf(heap, graph) & bit));
    InvalidatePart(heap, graph, once);
    InvalidatePart(heap, graph, lock);
    if (!(FlagsOf(heap, graph) & bit)) return 0;
    const int32 area = FindPart(heap, graph, kPartContent, 0);
    return area ? StdGraphImmDraw(heap, graph, value, 0, area, FindHowToDraw(heap, graph, 4)) : 0;
}

int32 PerformPopUp(ObjHeap heap, int32 graph, ActionRec &rec) {
    const ActionPopUp &p = rec.popUp;
    const void *value = oDataPtr(heap, graph, 0, 2, nullptr);
    // This has to come before the switch: the update-mode menu numbers its items from 1, whereas
    // the cases below are item codes, and the two could be mistaken for each other.
    if (p.menuID == kMenuUpdateMode)
        return ChgChtUpdateMd(heap, graph, p.item, Hidden(heap, graph), Greyed(heap, graph));
    const int32 colourScale = FindPart(heap, graph, kPartColourScale, 0);
    const int32 area = FindPart(heap, graph, kPartContent, 0);
    switch (p.item) {
        case kPopUpScrollbar: return TogglePart(heap, graph, kPartScrollBar, rec);
        case kPopUpLegend: return TogglePart(heap, graph, kPartLegend, rec);
        case kPopUpScaleLegend: return TogglePart(heap, graph, kPartScaleLegend, rec);
        case kPopUpXScale: return TogglePart(heap, graph, kPartXScale, rec);
        case kPopUpYScale: return TogglePart(heap, graph, kPartYScale, rec);
        case kPopUpZScale: return TogglePart(heap, graph, kPartColourScale, rec);
        case kPopUpDigitalDisplay:
            // The digital displays are brought into line with the plots before they appear;
            // nothing is needed when they are about to be hidden.
            if (IsHidden(heap, graph, kPartDigDisplay)) FixGraphDigDisps(heap, graph, 0, 0);
            return TogglePart(heap, graph, kPartDigDisplay, rec);
        case kPopUpPalette: {
            const uint8 visible = IsHidden(heap, graph, kPartPalette) ? 1 : 0;
            return ShowHideGraphPalette(heap, graph, &visible);
        }
        case kPopUpAutoScaleX: return ToggleAutoscale(heap, graph, kGraphAutoscaleX, kPartAutoX, kPartLockX, value);
        case kPopUpAutoScaleY: return ToggleAutoscale(heap, graph, kGraphAutoscaleY, kPartAutoY, kPartLockY, value);
        case kPopUpAutoScaleZ:
            SetFlag(heap, graph, kGraphAutoscaleZ, !(FlagsOf(heap, graph) & kGraphAutoscaleZ));
            if (!(FlagsOf(heap, graph) & kGraphAutoscaleZ) || !area) return 0;
            return StdGraphImmDraw(heap, graph, value, 0, area, FindHowToDraw(heap, graph, 4));
        case kPopUpClearGraph:
        case kPopUpClearChart:
            return ResetGraphData(heap, graph, const_cast<void *>(value)) ? kReplyMemFull : 0;
        case kPopUpSmoothUpdates:
            SetFlag(heap, graph, kGraphSmoothUpdates, !(FlagsOf(heap, graph) & kGraphSmoothUpdates));
            return 0;
        case kPopUpUnitLabel: {
            // The labels are switched as a group: if one is visible, all existing ones are hidden,
            // and they are shown when all three are hidden. With X shown and Y hidden, the first
            // choice hides X and the next shows both.
            const bool allHidden = IsHidden(heap, graph, kPartUnitX) && IsHidden(heap, graph, kPartUnitY) &&
                                   IsHidden(heap, graph, kPartUnitZ);
            for (int32 id : {kPartUnitX, kPartUnitY, kPartUnitZ})
                if (Exists(heap, graph, id)) ShowHidePart(heap, graph, id, allHidden ? 1 : 0);
            rec.partID = 0;
            rec.partOrd = 0;
            return kReplyBoundsChanged;
        }
        case kPopUpInterpolateColor: {
            if (!colourScale) return kReplyMemFull;
            SetFlag(heap, colourScale, kScaleNoInterpolation, !(FlagsOf(heap, colourScale) & kScaleNoInterpolation));
            SetFlag(heap, graph, kGraphRedrawAll, true);
            Invalidate(heap, FindPart(heap, colourScale, kPartScaleRamp, 0));
            int32 reply = 0;
            if (!(FlagsOf(heap, colourScale) & kScaleIgnoreColourArray) && BuildColorTable(heap, graph))
                reply = kReplyMemFull;
            if (area) reply |= StdGraphImmDraw(heap, graph, value, 0, area, FindHowToDraw(heap, graph, 4));
            return reply;
        }
        case kPopUpCursorDisplay:
            if (IsHidden(heap, graph, kPartCursorPalette) && !Exists(heap, graph, kPartCursorPalette))
                return kReplyMemFull;
            // The mover and the palette are toggled by one item, so they appear and disappear
            // together.
            TogglePart(heap, graph, kPartCursorMover, rec);
            return TogglePart(heap, graph, kPartCursorPalette, rec);
        case kPopUpIgnoreColorArray: {
            if (!colourScale) return kReplyMemFull;
            SetFlag(heap, colourScale, kScaleIgnoreColourArray,
                    !(FlagsOf(heap, colourScale) & kScaleIgnoreColourArray));
            SetFlag(heap, graph, kGraphRedrawAll, true);
            int32 reply = 0;
            if (!(FlagsOf(heap, colourScale) & kScaleIgnoreColourArray)) {
                float64 first = 0, last = 0;
                // The order counts: the scale first takes its limits from its first and last
                // marker, and the colour table is then built over those limits. If a step fails,
                // the later ones are not tried and the reply reports it.
                if (!MarkerEnds(heap, colourScale, &first, &last) ||
                    SetScaleLimits(heap, colourScale, first, last, 1, 0, nullptr) || BuildColorTable(heap, graph))
                    reply = kReplyMemFull;
            }
            Invalidate(heap, colourScale);
            if (area) reply |= StdGraphImmDraw(heap, graph, value, 0, area, FindHowToDraw(heap, graph, 4));
            return reply;
        }
        default: return 0;
    }
}

}  // namespace

// ---- Public routines ----

extern "C" void PinPointToRect(const Point *in, const Rect *r, Point *out, int32 inside) {
    // The right and bottom edges lie outside the rect, so a point at or beyond right 300 becomes
    // 299 in either mode; inside affects just the top and left, moving them one further in.
    // Working on a copy lets in and out be the same point, as the callers use it. The rect must
    // not be empty.
    Point p = *in;
    if (p.v < r->top)
        p.v = int16(r->top + (inside ? 1 : 0));
    else if (p.v >= r->bottom)
        p.v = int16(r->bottom - 1);
    if (p.h < r->left)
        p.h = int16(r->left + (inside ? 1 : 0));
    else if (p.h >= r->right)
        p.h = int16(r->right - 1);
    *out = p;
}

// Each range of codes is one kind of format, and the result stays in the range of the old code: -3
// with 5 digits becomes -5, 4 with 2 digits becomes 3, and 102 with 5 becomes 105. Codes 64 to 68
// take no precision and return unchanged. From 512 on the digits occupy the low two bits and stop
// at 3, so 600 with 7 digits gives 603.
extern "C" int32 FmtWithDigits(int32 digits, int32 code) {
    if (code >= -64 && code <= 0) return -digits;
    if (code >= 1 && code <= 63) return digits + 1;
    if (code >= 64 && code <= 68) return code;
    if (code >= 100 && code <= 162) return digits + 100;
    if (code >= 200 && code <= 299) return digits + 200;
    if (code >= 512 && code <= 1536) return (code & ~3) | std::min(digits, 3);
    DBAssert(kDBSource, __LINE__, "an unknown format code");
    return 0;
}

extern "C" int32 ZoomToPixelRect(ObjHeap heap, int32 graph, Point c1, Point c2, int32 area) {
    // A press without movement leaves a band of no width or height, which would make both limits
    // of a scale equal, so nothing is zoomed.
    if (c1.h == c2.h || c1.v == c2.v) return 0;
    auto zoom = [&](int32 lo, int32 hi) {
        return [=](int32 scale) {
            int32 from = 0, to = 0;
            // A scale that already covers exactly these pixels is passed over; the X and Y tools
            // depend on this to leave the other axis alone. Both values are computed before
            // SetLimits runs, since they are read through the old limits. The corners may be any
            // two opposite ones, as low and high are sorted by the caller below.
            if (!PixelRange(heap, scale, &from, &to) || (from == lo && to == hi)) return 0;
            Invalidate(heap, scale);
            return SetLimits(heap, graph, scale, ValueAt(heap, scale, lo), ValueAt(heap, scale, hi));
        };
    };
    if (const int32 err = ForScales(heap, graph, kPartXScale, -1, zoom(std::min(c1.h, c2.h), std::max(c1.h, c2.h))))
        return err;
    if (const int32 err = ForScales(heap, graph, kPartYScale, area, zoom(std::min(c1.v, c2.v), std::max(c1.v, c2.v))))
        return err;
    return RedrawAfterZoom(heap, graph, 0);
}

extern "C" int32 ZoomAtPoint(ObjHeap heap, int32 graph, Point p, int32 modifiers, int32 area) {
    const Rect r = AreaRect(heap, graph, area);
    if (!DPtInRect(&p, &r)) return 0;
    int32 left = 0, right = 0, top = 0, bottom = 0;
    if (!PixelRange(heap, FindPart(heap, graph, kPartXScale, 0), &left, &right) ||
        !PixelRange(heap, FindPart(heap, graph, kPartYScale, std::max(area, 0)), &top, &bottom))
        return 0;
    // Each side moves by a tenth of its own distance from the point, which therefore keeps its
    // place on the screen. For a scale over pixels 100 to 300 and a point at 150, the sides move 5
    // and 15: zooming in selects 105 to 285, zooming out 95 to 315. A side less than 10 pixels
    // away does not move, as the fraction is cut off.
    int32 dTop = int32((p.v - top) * kZoomAtPointStep), dBottom = int32((bottom - p.v) * kZoomAtPointStep);
    int32 dLeft = int32((p.h - left) * kZoomAtPointStep), dRight = int32((right - p.h) * kZoomAtPointStep);
    const int32 cursor = ZoomCursor(ToolOf(heap, graph), modifiers);
    ShowCursor(heap, cursor);
    if (cursor == kCursorZoomOut) {
        dTop = -dTop;
        dBottom = -dBottom;
        dLeft = -dLeft;
        dRight = -dRight;
    }
    return ZoomToPixelRect(heap, graph, Point{int16(top + dTop), int16(left + dLeft)},
                           Point{int16(bottom - dBottom), int16(right - dRight)}, AreaArg(heap, graph, area));
}

extern "C" int32 PanScales(ObjHeap heap, int32 graph, int32 dh, int32 dv, int32 area) {
    if (!dh && !dv) return 0;
    auto pan = [&](int32 d) {
        return [=](int32 scale) {
            ScaleData s;
            if (!ScaleDataOf(heap, scale, &s)) return 0;
            Invalidate(heap, scale);
            // Moving by d pixels gives the ends the values now found d pixels before them, so the
            // data follows the mouse. A linear scale from 0 to 100 over pixels 100 to 300, panned
            // by 20, reads at 80 and 280 and becomes -10 to 90. Going through pixels makes the
            // same step serve a logarithmic mapping.
            return SetLimits(heap, graph, scale, ValueAt(heap, scale, s.pixStart - d), ValueAt(heap, scale, s.pixEnd - d));
        };
    };
    if (dh)
        if (const int32 err = ForScales(heap, graph, kPartXScale, -1, pan(dh))) return err;
    if (dv)
        if (const int32 err = ForScales(heap, graph, kPartYScale, area, pan(dv))) return err;
    return RedrawAfterZoom(heap, graph, 0);
}

extern "C" int32 SaveZoomLimits(ObjHeap heap, int32 graph, int32 area) {
    ScaleData x, y;
    // If either scale is missing, nothing is written, the earlier limits stay and the result is
    // still 0, so a gesture goes on without a new undo step. There is one set of limits per graph,
    // and each new pan or zoom overwrites it.
    if (!ScaleDataOf(heap, FindPart(heap, graph, kPartXScale, 0), &x) ||
        !ScaleDataOf(heap, FindPart(heap, graph, kPartYScale, std::max(area, 0)), &y))
        return 0;
    const float64 v[4] = {x.min, x.max, y.min, y.max};
    for (int32 i = 0; i < 4; i++)
        if (const UPtr at = GraphPrivateElement(heap, graph, kGraphPrivSavedXMin + i)) std::memcpy(at, &v[i], 8);
    // The area is stored beside the limits so that UndoZoom gives the Y values back to the scale
    // they came from, even if another plot area is used later.
    if (const UPtr at = GraphPrivateElement(heap, graph, kGraphPrivZoomArea)) {
        const int32 a = std::max(area, 0);
        std::memcpy(at, &a, 4);
    }
    return 0;
}

extern "C" int32 UndoZoom(ObjHeap heap, int32 graph) {
    // The same five elements are read in the order SaveZoomLimits wrote them. Elements that cannot
    // be had leave zeros, so the caller should first make sure there is something to undo, as
    // ToolButton does by disabling the item. One X and one Y scale are restored.
    float64 v[4] = {0, 0, 0, 0};
    int32 area = 0;
    for (int32 i = 0; i < 4; i++)
        if (const UPtr at = GraphPrivateElement(heap, graph, kGraphPrivSavedXMin + i)) std::memcpy(&v[i], at, 8);
    if (const UPtr at = GraphPrivateElement(heap, graph, kGraphPrivZoomArea)) std::memcpy(&area, at, 4);
    if (const int32 x = FindPart(heap, graph, kPartXScale, 0))
        if (const int32 err = SetLimits(heap, graph, x, v[0], v[1])) return err;
    if (const int32 y = FindPart(heap, graph, kPartYScale, area))
        if (const int32 err = SetLimits(heap, graph, y, v[2], v[3])) return err;
    return RedrawAfterZoom(heap, graph, 1);
}

extern "C" int32 StdGraphOMouseMethod(ObjHeap heap, int32 graph, PanelEvent *ev, PathSeg *seg, ActionRec *rec) {
    // The parent's method finds the part hit and leaves it in the record, so all decisions below
    // come after it. They refine its answer for the legend, the unit labels and the plot area;
    // whenever none applies, or no path can be laid, the parent's code is returned.
    const int32 code = DDOOMouseMethod(heap, graph, ev, seg, rec);
    if (code == kTrackMiss) return code;
    const int32 part = rec->partID;
    if (part == kPartLegend && (ev->kind == kPanelClick || ev->kind == kPanelPopUp) && !PanelEditMode(heap))
        return LegendMenu(heap, graph, ev, seg, rec);
    if ((part == kPartUnitX || part == kPartUnitY || part == kPartUnitZ) && code == kTrackText) {
        // The old unit text is kept aside before editing begins; StdGraphODoitMethod disposes of
        // the copy once a changed text has been dealt with.
        CopyUnitTextToGlobalHandle(heap, FindPart(heap, graph, part, rec->partOrd));
        return code;
    }
    if (part != kPartContent || PanelEditMode(heap)) return code;
    const int32 area = rec->partOrd;
    const int32 areaPart = FindPart(heap, graph, kPartContent, area);
    const int32 tool = ToolOf(heap, graph);
    if (ev->kind == kPanelClick) {
        const int32 listIndex = PartListIndex(heap, graph, areaPart);
        // With the cursor tool a click counts when it hits a cursor, whose index goes into the
        // path; a click beside one leaves the parent's answer. With the other tools each click in
        // the area starts a track, and the index is the plot area instead.
        if (tool == kGraphCursorTool) {
            const int32 hit = GCHitTest(heap, graph, ev->where, 0, nullptr);
            if (hit < 0) return code;
            PathSeg *next = PutPathSeg(seg, graph, kDPGroupDDO, kPathPart, listIndex);
            if (!next || !PutPathSeg(next, areaPart, uint32(kGraphSegCursor), kPathSelf, hit)) return code;
        } else {
            PathSeg *next = PutPathSeg(seg, graph, kDPGroupDDO, kPathPart, listIndex);
            if (!next || !PutPathSeg(next, areaPart, uint32(kGraphSegTool), kPathSelf, area)) return code;
        }
        // Tracking is claimed for the graph itself and not for the plot area part, so the
        // following events come to this graph's Doit with the path just laid.
        rec->trackObj = graph;
        return kTrackMouse;
    }
    if (!PanelIsCursorQuery(ev->kind)) return code;
    int32 cursor = kCursorNoCursor;
    if (tool == kGraphCursorTool) {
        uint32 flags = 0;
        if (GCHitTest(heap, graph, ev->where, 0, &flags) >= 0)
            cursor = (flags & kHitVerticalHair) ? kCursorHairV : (flags & kHitHorizontalHair) ? kCursorHairH : kCursorOnPoint;
    } else {
        cursor = ToolCursor(tool, ev->modifiers);
    }
    rec->cursor.cursorID = cursor;
    rec->cursor.region = nullptr;
    // The answer holds for the single pixel under the mouse, because the next one may already
    // belong to a hair or a point and need a different cursor.
    rec->cursor.rect = Rect{ev->where.v, ev->where.h, int16(ev->where.v + 1), int16(ev->where.h + 1)};
    return kTrackCursor;
}

extern "C" int32 StdGraphODoitMethod(ObjHeap heap, int32 graph, PathSeg *seg, int32 action, ActionRec *rec) {
    // A part segment followed by one of negative kind is a path laid by the graph's own mouse
    // code. It is answered here and does not reach the parent, whose parts know nothing of these
    // kinds.
    if (seg && seg->mode == kPathPart && int32(seg[1].kind) < 0) {
        PathSeg *own = seg + 1;
        switch (int32(own->kind)) {
            case kGraphSegCursorColour:
                if (action != kActColor) return 0;
                if (rec->color.flags & kColorForeground) {
                    // While colours are being tried the cursor's colour alone is set; the final
                    // call also marks the whole graph for redrawing.
                    const bool final = (rec->color.flags & 0x10000) != 0;
                    GCPSetColor(heap, graph, uint32(rec->color.fore), final ? 1 : 0);
                    if (final) SetFlag(heap, graph, kGraphRedrawAll, true);
                }
                return kReplyVIModified;
            case kGraphSegLegend: return LegendDoit(heap, graph, own, action, rec);
            case kGraphSegCursor: return GCDoit(heap, graph, own, action, rec, 0);
            case kGraphSegTool: return ToolDoit(heap, graph, own->index, action, rec);
            default: return 0;
        }
    }
    Rect scaleRect{};
    bool haveScaleRect = false;
    if (seg && seg->mode == kPathPart) {
        const int32 part = PartAt(heap, graph, seg->index);
        if (part && ObjDpID(heap, part) == kClassScale && ObjAt(heap, part)->partID != 0) {
            // The scale's bounds have to be taken before the parent's Doit, which may give it new
            // limits or labels and so a new size. DoitFollowUp needs the former rect for
            // DoGraphScaleChg.
            scaleRect = ObjBounds(heap, part);
            haveScaleRect = true;
        }
    }
    int32 reply = DDOODoitMethod(heap, graph, seg, action, rec);
    const int32 part = rec->partID;
    // An edited unit label is made visible, and the scale it belongs to is measured again, with
    // its old and new extents both invalidated. Sizing the graph to its own present bounds then
    // lays out the parts around the changed scale.
    if ((part == kPartUnitX || part == kPartUnitY || part == kPartUnitZ) && (reply & kReplyTextChanged)) {
        DisposeOldUnitTextHandle();
        ShowHidePart(heap, graph, part, 1);
        const int32 scaleID = part == kPartUnitX ? kPartXScale : part == kPartUnitY ? kPartYScale : kPartColourScale;
        if (const int32 scale = FindPart(heap, graph, scaleID, rec->partOrd)) {
            Invalidate(heap, scale);
            ScaleCalcBBox(heap, scale);
            Invalidate(heap, scale);
        }
        const Rect b = ObjBounds(heap, graph);
        oSize(heap, graph, &b, 0);
        reply |= kReplyBoundsChanged;
    }
    return DoitFollowUp(heap, graph, seg, action, rec, reply, &scaleRect, haveScaleRect);
}

extern "C" int32 StdGraphOPopUpMethod(ObjHeap heap, int32 graph, void *state) {
    // A nonzero reply means a parent class has already carried out the choice, so the graph leaves
    // it alone.
    const int32 parent = DDOOPopUpMethod(heap, graph, state);
    if (parent) return parent;
    ActionRec &rec = *static_cast<ActionRec *>(state);
    ActionPopUp &p = PopUpOf(state);
    // The level counts the classes passed so far and is raised before any early return, so that
    // numbering stays the same when building and when performing. Items are inserted under this
    // class' level, and a level of 0 while performing means that the choice is the graph's own.
    const int32 level = ++p.level;
    if (gInStrictTypeDef || (FlagsOf(heap, graph) & kFPObjNoPopUp)) return 0;
    if (p.phase == kPopUpBuildEdit || p.phase == kPopUpBuildOperate) {
        BuildPopUp(heap, graph, level, p);
        return 0;
    }
    if (level != 0) return 0;
    const int32 reply = PerformPopUp(heap, graph, rec);
    // Choices made in the operate phase do not mark the document as changed; the same ones from
    // the edit menu do.
    if (p.phase != kPopUpPerformOperate)
        if (const UHandle vi = HeapVI(heap)) VIDocMod(vi, 0, kModGraphItems);
    // An invalidated plot area is updated at once, unless the bounds changed as well: then the
    // graph is still to be sized again, and updating now would draw a layout about to be replaced.
    if ((reply & kReplyInvalidated) && !(reply & kReplyBoundsChanged)) if (WindHandle w = WindowOf(heap)) WUpdate(w);
    return reply;
}

void StdGraphInstallMethods(void) {
    // The three methods are tied to the graph class here and must be registered before a graph is
    // dispatched to. A refused registration is reported through the assertion.
    const DPMethodEntry methods[] = {
        DPEntry<kSlotMouse>(kClassGraph, StdGraphOMouseMethod),
        DPEntry<kSlotDoit>(kClassGraph, StdGraphODoitMethod),
        DPEntry<kSlotPopUp>(kClassGraph, StdGraphOPopUpMethod),
    };
    if (DPRegisterMethods(methods, int32(sizeof methods / sizeof methods[0])) != mgNoErr)
        DBAssert(kDBSource, __LINE__, "a graph method names a slot the class tree does not give it");
}
