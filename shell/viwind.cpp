// The VI window's event procedure and what it does for each event: drawing
// the panel and the fixed areas around it, mouse clicks and pop-up clicks,
// the cursor and idle region, focus, resize, move, program scrolling and
// the close of a VI. What it calls in other pieces goes through a call
// table (shell/viwind_internal.h), which the tests record.
#include <algorithm>

#include "controls/paneldraw.h"
#include "exec/shellhooks.h"
#include "exec/virecord.h"
#include "graphics/drawport.h"
#include "graphics/region.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/container.h"
#include "objects/drag.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/textentry.h"
#include "objects/track.h"
#include "objects/transact.h"
#include "controls/displayval.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "shell/appinit.h"
#include "shell/appmain.h"
#include "shell/appmenu.h"
#include "shell/appsettings.h"
#include "shell/dialog.h"
#include "shell/launch.h"
#include "shell/panelstyle.h"
#include "shell/rtmenu.h"
#include "shell/statepnl.h"
#include "shell/vikeys.h"
#include "shell/viwind_internal.h"
#include "shell/vimenus.h"
#include "windows/dragdrop.h"
#include "windows/menubar.h"
#include "windows/menukeys.h"
#include "windows/scrollbar.h"
#include "windows/tipstrip.h"
#include "windows/widle.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"
#include "windows/wtrack.h"

extern "C" void VIDrawPaletteStrip(const Rect &area) {
    if (DEmptyRect(&area)) return;
    DSelectNormPen(DColor(gQBConfigSettings.execPaletteBackground), DColor(0xFFFFFF));
    DPaintRect(&area);
    // The last pixel row of the area: with bottom 30 the line covers 29 to 30. It is painted after
    // the fill, which would otherwise cover it.
    const Rect line{int16(area.bottom - 1), area.left, area.bottom, area.right};
    DSelectNormPen(0, 0);
    DPaintRect(&line);
}

namespace {

static const char kDBSource[] = "viwind";

Point EventPoint(intptr_t word) { return Point{WEventPointV(word), WEventPointH(word)}; }
// A heap without a VI gives -1, so callers can compare the kind without a separate null test.
int32 KindOf(ObjHeap heap) {
    const UHandle vi = HeapVI(heap);
    return vi ? VIGetKind(vi) : -1;
}
uint32 HeapFlags(ObjHeap heap) { return uint32((*heap)->flags); }
void SetHeapFlag(ObjHeap heap, uint32 bit, bool on) {
    const uint32 f = HeapFlags(heap);
    (*heap)->flags = on ? f | bit : f & ~bit;
}
MenuHandle HeapMenuBar(ObjHeap heap) {
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    return ext ? reinterpret_cast<MenuHandle>(ext->menuBar.get()) : nullptr;
}
// True when the window has the area and pt lies in it. r receives the area's rectangle, which
// callers go on to use for tracking or for the idle region.
bool InArea(ObjHeap heap, int32 (*calc)(ObjHeap, Rect *), Point pt, Rect *r) {
    return calc(heap, r) && DPtInRect(&pt, r);
}
bool InIconArea(ObjHeap heap, Point pt, Rect *area) {
    Rect image{};
    // The test uses the whole area around the icon, not the image inside it; the image rectangle
    // is computed but dropped.
    return CalcVIIconBounds(heap, area, &image) && DPtInRect(&pt, area);
}
bool InPanelOrIcon(ObjHeap heap, Point pt) {
    const Rect panel = VIPanelRect(heap);
    Rect area{};
    return DPtInRect(&pt, &panel) || InIconArea(heap, pt, &area);
}
// The menu bar's rectangle where menu bars are tracked in the window.
bool TrackedMenuRect(ObjHeap heap, Point pt, Rect *r) {
    return gUseWindowMenus && InArea(heap, CalcVIMenuBounds, pt, r);
}
// The clip in force while the panel is handled. Code that widens it for an area outside the panel
// comes back here.
void ClipToPanel(ObjHeap heap) {
    const Rect panel = VIPanelRect(heap);
    WSetClipRect(&panel, nullptr);
}

// ---- Menus ----

// The command chain of a menu choice: the VI window's commands, the
// application's, and (when rtm) the run-time menu's selections, each only
// when the one before declined.
void MenuChain(ObjHeap heap, int32 menu, int32 item, int32 command, bool rtm) {
    if (DoVIMenuCommand(menu, item, heap, ListedPanelWindow(heap))) return;
    if (gVIWindCalls.menuCommand(menu, item, command)) return;
    if (rtm) RTMHandleMenuSelection(HeapVI(heap), menu, item);
}

// Tracks the window's menu bar from a press at pt and runs the choice; with
// tracking the heap's tracking bit is set meanwhile, with rtm the run-time
// menu is asked last.
void TrackMenuBar(const WEvent *event, ObjHeap heap, Point pt, const Rect &bar, bool tracking, bool rtm) {
    // Tells Draw that a tracking loop has changed the clip, so that a redraw during the loop sets
    // the panel clip itself and restores the loop's clip afterwards.
    if (tracking) SetHeapFlag(heap, kHeapFlagTracking, true);
    WClipSave save{};
    WSetClipRect(&bar, &save);
    int32 menu = 0, item = 0, command = 0;
    MTrackWMenu(HeapMenuBar(heap), &bar, pt, &menu, &item, &command);
    WRestoreClip(&save);
    if (tracking) SetHeapFlag(heap, kHeapFlagTracking, false);
    if (menu) {
        // The choice is offered to the dialog filter as an event of its own, with menu in where,
        // item in global and command in modifiers. VIWinProc unpacks weMenuSelect the same way, so
        // the two must agree.
        WEvent select = *event;
        select.what = weMenuSelect;
        select.where = menu;
        select.global = item;
        select.modifiers = command;
        // A nonzero answer means that the filter has dealt with the choice, and the command chain
        // is skipped.
        if (gVIWindCalls.dlgFilterVIEvents(&select, heap)) return;
    }
    MenuChain(heap, menu, item, command, rtm);
}

// ---- Mouse ----

void TrackFixedArea(const WEvent *event, ObjHeap heap, Point pt, int32 area) {
    // Set for the whole tracking call and cleared after the clip is back on the panel, so Draw can
    // tell that the clip is not the usual one.
    SetHeapFlag(heap, kHeapFlagTracking, true);
    if (area == kVIAreaState) {
        Rect window{};
        if (WindHandle w = ListedPanelWindow(heap)) WGetRect(w, &window);
        // The state area lies outside the panel, so the panel's clip would hide what is drawn
        // there during tracking.
        WSetClipRect(&window, nullptr);
        gVIWindCalls.trackStatePanel(heap, event);
    } else {
        gVIWindCalls.trackScrollBar(heap, pt, area == kVIAreaVScrollBar ? 1 : 0);
    }
    ClipToPanel(heap);
    SetHeapFlag(heap, kHeapFlagTracking, false);
}

// The panel and the icon get both press and release. The areas around them react to the press
// alone, because their tracking calls follow the mouse from there.
void MouseDownUp(WEvent *event, ObjHeap heap) {
    const Point pt = EventPoint(event->where);
    Rect r{};
    if (InPanelOrIcon(heap, pt)) {
        gVIWindCalls.doMouse(event, heap);
    } else if (event->what == weMouseDown) {
        // The areas are tried in turn and the first that holds the point takes the press. r then
        // has its rectangle, which the menu bar tracking needs.
        if (TrackedMenuRect(heap, pt, &r)) TrackMenuBar(event, heap, pt, r, true, true);
        else if (InArea(heap, CalcVIStateBounds, pt, &r)) TrackFixedArea(event, heap, pt, kVIAreaState);
        else if (InArea(heap, CalcVIHSBarBounds, pt, &r)) TrackFixedArea(event, heap, pt, kVIAreaHScrollBar);
        else if (InArea(heap, CalcVIVSBarBounds, pt, &r)) TrackFixedArea(event, heap, pt, kVIAreaVScrollBar);
    }
    // Runs for each release, wherever it fell, including one that doMouse has just handled.
    if (event->what == weMouseUp) WEatEventForChild(0);
}

void PopupClick(WEvent *event, ObjHeap heap) {
    const Point pt = EventPoint(event->where);
    Rect r{};
    // A dialog passes a pop-up click on wherever it falls; the tests of areas below are for the
    // other kinds.
    if (KindOf(heap) == kVIKindDialog) gVIWindCalls.doMouse(event, heap);
    else if (TrackedMenuRect(heap, pt, &r)) TrackMenuBar(event, heap, pt, r, false, false);
    else if (InPanelOrIcon(heap, pt)) gVIWindCalls.doMouse(event, heap);
    else gVIWindCalls.beep();
}

// ---- Drawing ----

void DrawBar(ObjHeap heap, const Rect &bar, bool active, int32 vertical) {
    // An inactive window shows a plain filled frame without any scroll position, which is why a
    // change of activation must redraw the bars.
    if (!active) {
        DSelectNormPen(DColor(gMGConfigSettings.scrollbarBackground), DColor(0xFFFFFF));
        DPaintRect(&bar);
        DSelectNormPen(0, 0);
        DFrameRect(&bar);
        return;
    }
    const Rect P = VIPanelRect(heap);
    // Uniting the document with the panel keeps the numbers consistent: with the panel from 100 to
    // 300 and the union from 0 to 1000, the bar gets offset 100, visible part 200 and total 1000.
    // The offset cannot be negative, as D contains P.
    const Rect D = VIDocUnitedWithPanel(heap);
    if (vertical) DrawSBar(&bar, P.top - D.top, P.bottom - P.top, D.bottom - D.top, nullptr, nullptr, 1);
    else DrawSBar(&bar, P.left - D.left, P.right - P.left, D.right - D.left, nullptr, nullptr, 0);
}

// Each area is drawn if the window has it and part of it needs drawing. The caller must have
// widened the clip to the window, since these areas lie around the panel.
void DrawFixedAreas(ObjHeap heap, WindHandle window) {
    const bool active = WIsActive(window) != 0;
    Rect r{}, image{};
    if (CalcVIIconBounds(heap, &r, &image) && WNeedsDraw(&r)) ImmedDrawConPane(heap, 0, &r, &image);
    if (CalcVIStateBounds(heap, &r) && WNeedsDraw(&r)) gVIWindCalls.drawStatePanel(heap, &r);
    if (CalcVIMenuBounds(heap, &r) && WNeedsDraw(&r)) {
        MenuHandle bar = HeapMenuBar(heap);
        // Without menus in the window the area is kept but painted as an empty strip.
        if (!gUseWindowMenus) {
            VIDrawPaletteStrip(r);
        } else if (bar) {
            MDrawWMenu(bar, &r);
        }
    }
    if (CalcVITypeBannerBounds(heap, &r) && WNeedsDraw(&r)) {
        const DColorBlock colours{DColor(gMGConfigSettings.menuForeground), DColor(gMGConfigSettings.menuBackground),
                                  0, DColor(0xFFFFFF)};
        // The banner is a Pascal string: its first byte is the length and the characters start at
        // the second.
        TBox(&r, 32, reinterpret_cast<const char *>(gTypeBanner + 1), gTypeBanner[0], gMGConfigSettings.systemFont,
             &colours);
        DSelectNormPen(0, 0);
        DFrameRect(&r);
    }
    if (CalcVIHSBarBounds(heap, &r) && WNeedsDraw(&r)) DrawBar(heap, r, active, 0);
    if (CalcVIVSBarBounds(heap, &r) && WNeedsDraw(&r)) DrawBar(heap, r, active, 1);
    if (CalcVIGrowCnrBounds(heap, &r) && WNeedsDraw(&r)) WDrawGrowIcon(&r);
}

// Draws in two passes: first the areas around the panel under a window-wide clip, when they are
// concerned, then the panel under its own clip. The second pass relies on the first putting the
// panel clip back.
void Draw(const WEvent *event, ObjHeap heap) {
    WindHandle window = ListedPanelWindow(heap);
    if (!window) return;
    Rect windowRect{};
    WGetRect(window, &windowRect);
    const Rect P = VIPanelRect(heap);
    WClipSave outer{};
    const bool tracking = (HeapFlags(heap) & kHeapFlagTracking) != 0;
    // During tracking the clip belongs to the tracking loop, so it is saved here and put back at
    // the end.
    if (tracking) WSetClipRect(&P, &outer);
    if (PanelExt(heap)->stashedText.get()) {
        QB_ASSERT(!"text stash empty at redraw");
        PanelExt(heap)->stashedText = nullptr;
    }
    // For a draw event, where holds the top left corner of the rectangle to draw and global its
    // bottom right.
    const Point from = EventPoint(event->where), to = EventPoint(event->global);
    const Rect asked{from.v, from.h, to.v, to.h};
    Rect u = asked;
    // The union equals the panel when the request lies inside it. With a panel of 0,0,200,300 a
    // request of 10,10,50,50 leaves it unchanged and the areas around are skipped; a request with
    // top -20 makes it larger.
    DUnionRect(&P, &u);
    const bool active = WIsActive(window) != 0;
    const bool stale = (HeapFlags(heap) & kHeapFlagDocStale) != 0;
    if (!DEqualRect(&u, &P) || (active && stale)) {
        if (active && stale) {
            // The rectangle itself is not used. The document extent is asked for before the scroll
            // bars are drawn, since they show the panel's place in it.
            Rect d{};
            HeapDocRect(heap, &d);
        }
        // Widened for the areas around the panel, then narrowed again at once, because the panel's
        // objects must not draw over those areas.
        WSetClipRect(&windowRect, nullptr);
        DrawFixedAreas(heap, window);
        WSetClipRect(&P, nullptr);
    }
    if (WNeedsDraw(&P)) {
        Rect part{};
        // Limits the offscreen drawing to the requested part of the panel instead of the whole of
        // it.
        DSectRect(&asked, &P, &part);
        WClipSave off{};
        const bool offscreen = gQBConfigSettings.offscreenUpdates != 0;
        if (offscreen) IDrawOffscreen(&part, &off);
        DrawWithoutBackup(heap, 0, nullptr, 0, 0);
        if (offscreen) ICopyOffscreen(&off, 1);
        // Done after the offscreen copy, so the installed text is restored on the finished
        // picture.
        RestoreHeapText(heap, InstalledTextObj(heap));
    }
    if (tracking) WRestoreClip(&outer);
}

// ---- Window events ----

void Resize(ObjHeap heap, WindHandle window) {
    // The icon and frame are invalidated twice: here at their old places, and again after the new
    // panel rectangle is set. Both calls work from the current rectangle, so the first must come
    // before the change.
    InvalIdleRgn(heap);
    InvalVIIcon(heap);
    InvalVIFrame(heap);
    Rect windowRect{}, panel{};
    WGetRect(window, &windowRect);
    CalcVIPanelBoundsFromWinRect(window, VILayoutOf(heap).style, &windowRect, &panel);
    VISetPanelRect(heap, panel);
    WPortSave save{};
    // The clip is set while the window's port is current, and WRestore then brings back the port
    // that was in use.
    WSetup(window, &save);
    WSetClipRect(&panel, nullptr);
    WRestore(&save);
    InvalVIIcon(heap);
    InvalVIFrame(heap);
    InvalVIBounds(heap);
}

// Leaves the panel rectangle as it is and stores the panel's top left corner in screen
// coordinates, vertical first, as the window's position.
void Move(ObjHeap heap, WindHandle window) {
    Rect windowRect{}, panel{};
    WGetRect(window, &windowRect);
    CalcVIPanelBoundsFromWinRect(nullptr, VILayoutOf(heap).style, &windowRect, &panel);
    Point corner{panel.top, panel.left};
    WLocalToGlobal(window, &corner);
    if (ObjHeapHdrExtension *ext = PanelExt(heap)) {
        ext->windowPos[0] = corner.v;
        ext->windowPos[1] = corner.h;
    }
}

// Gaining focus refreshes menus and cursor; losing it sets the arrow and calls emptyText. The
// default button is looked up before either and invalidated after, so that it is redrawn in the
// new focus state.
void Focus(const WEvent *event, ObjHeap heap, WindHandle window) {
    const Rect P = VIPanelRect(heap);
    WClipSave save{};
    WSetClipRect(&P, &save);
    int32 defaultButton = 0;
    // Asked for only in a panel heap outside edit mode; otherwise the button stays 0 and nothing
    // is invalidated for it.
    if (IsPanelHeap(heap) && !PanelEditMode(heap)) defaultButton = gVIWindCalls.dlgGetHotKey(heap, 0);
    if (event->what == weSetFocus) {
        const int32 kind = KindOf(heap);
        if (kind >= kVIKindStandard && kind <= kVIKindCustomControl) gVIWindCalls.sendInitMenu(window);
        ResetQBCursor(heap, nullptr, 0);
    } else {
        SetQBCursor(-1, reinterpret_cast<UHandle>(window));
        gVIWindCalls.emptyText(heap);
    }
    if (defaultButton) gVIWindCalls.dlgInvalHotCtl(heap, defaultButton);
    WRestoreClip(&save);
}

void Timer(const WEvent *event, ObjHeap heap) {
    const intptr_t id = event->where;
    // Two timer numbers are known here, one to show and one to hide the state tip; another number
    // is logged and otherwise ignored.
    if (id == kVITimerShowTip) gVIWindCalls.showStateTipStrip(heap);
    else if (id == kVITimerHideTip) gVIWindCalls.hideStateTipStrip(heap);
    else DBPrintf("a timer %lx went off for %lx", int32(id), int32(reinterpret_cast<intptr_t>(heap)));
}

void WindCreate(const WEvent *event, ObjHeap heap) {
    WindHandle window = reinterpret_cast<WindHandle>(event->window);
    ObjHeapHdrExtension *ext = PanelExt(heap);
    if (!ext || !window) return;
    // Links the panel to its window. AreaOfWindow later compares this link with the window it is
    // asked about.
    ext->window = reinterpret_cast<UHandle>(window);
    // Drags over the window reach the panel through its drag handler.
    const DragDropHandler onDrag = DoDragDropHandler;
    // The handler goes in as an integer. Assigning it first to a DragDropHandler makes the
    // compiler check its signature, which the cast alone would not.
    RegisterWindAsDropTarget(window, reinterpret_cast<intptr_t>(onDrag));
    // A saved panel rectangle is kept: the opener places the window around
    // it. A panel without one takes what the new window shows.
    if (const Rect saved = VIPanelRect(heap); !DEmptyRect(&saved)) return;
    Rect windowRect{}, panel{};
    WGetRect(window, &windowRect);
    CalcVIPanelBoundsFromWinRect(window, VILayoutOf(heap).style, &windowRect, &panel);
    VISetPanelRect(heap, panel);
}

// The menu bar's shortcuts, before the dispatch. Returns the dialog
// filter's verdict on a key that became a menu choice; 0 otherwise.
int32 MenuKeys(WEvent *event, ObjHeap heap) {
    MenuHandle bar = HeapMenuBar(heap);
    // With no bar or a locked one the key stays a key and goes on to the dispatch.
    if (!bar || IsMenuBarLocked(HeapVI(heap))) return 0;
    Rect r{};
    // The rectangle is passed when the bar really is in the window: menus kept in windows, a style
    // with a menu, and an area for it. Otherwise the key is matched without one.
    const bool useRect = gUseWindowMenus && (VILayoutOf(heap).style & kVIStyleMenu) && CalcVIMenuBounds(heap, &r);
    // MMenuKey turns the event itself into a menu selection. VIWinProc then dispatches the changed
    // event, so the key runs the same path as a choice made with the mouse.
    if (!MMenuKey(event, bar, useRect ? &r : nullptr) || event->what != weMenuSelect) return 0;
    // The filter has seen this event as a key; it is asked again now that it is a menu choice.
    return gVIWindCalls.dlgFilterVIEvents(event, heap);
}

// ---- Defaults of the calls table ----

}  // namespace

namespace viwindcalls {

// The defaults behind gVIWindCalls, under the names its members are called by. Plain aliases serve
// where the signatures agree; the functions among them reorder arguments, add fixed ones or work
// out the state area.
constexpr auto doMouse = DoMouse;
constexpr auto getTrackEvent = WGetTrackEvent;
int32 closeInstrument(UHandle vi, int32 closeData) { return CloseInstrument(vi, closeData, 0, 0); }
void purgeTestSet() { PurgeTestSet(0); }
constexpr auto checkEmptyTestSet = CheckEmptyTestSet;
constexpr auto updateWindowStyle = HeapUpdateWindowStyle;
constexpr auto menuCommand = QBMenuCommand;
constexpr auto sendInitMenu = MSendInitMenu;
constexpr auto emptyText = EmptyText;
constexpr auto trackScrollBar = TrackVIScrollBar;
constexpr auto hideTipStrip = HideTipStrip;
constexpr auto beep = WBeep;
void drawStatePanel(ObjHeap heap, const Rect *area) { DrawStatePanel(area, heap); }
// The area is computed at the time of the call, so a layout changed since the press was tested is
// respected. Without a state area nothing is tracked and the result is 0.
int32 trackStatePanel(ObjHeap heap, const WEvent *event) {
    Rect r{};
    return CalcVIStateBounds(heap, &r) ? TrackStatePanel(&r, event, heap) : 0;
}
void statePanelIdle(ObjHeap heap, const WEvent *event) {
    Rect r{};
    if (CalcVIStateBounds(heap, &r)) StatePanelIdle(&r, event, heap);
}
constexpr auto showStateTipStrip = ShowStateTipStrip;
constexpr auto hideStateTipStrip = HideStateTipStrip;
constexpr auto getTool = GetTool;
constexpr auto showAboutBox = ShowAboutBox;
int32 dlgFilterVIEvents(WEvent *event, ObjHeap heap) { return DlgFilterVIEvents(event, heap); }
constexpr auto dlgGetHotKey = DlgHotKeyControl;
void dlgInvalHotCtl(ObjHeap heap, int32 control) { DlgInvalHotCtl(heap, control); }

}  // namespace viwindcalls

QB_HOOK_DEFINE(VIWindCalls, VIWindCalls, QB_VIWIND_CALLS, viwindcalls)

// ---- Program scrolling ----

extern "C" void ScrollPanel(ObjHeap heap, int32 dh, int32 dv) {
    // Returns before any invalidation when there is nothing to move, so a scroll by 0 causes no
    // redraw.
    if ((dh == 0 && dv == 0) || !PanelExt(heap)) return;
    const VILayoutParams p = VILayoutOf(heap);
    // The move is cut so that the window rectangle around the moved panel
    // stays inside the coordinate range: amounts come from peers and stored
    // panels may lie near the limits. A window already past a limit is not
    // pulled back: the bounds always admit 0, so an axis nobody asked to
    // move stays put.
    const Rect32 W = VIWindFromPanel(p, p.panel);
    // With the window's bottom at 32700, a move of 100 is cut to 32767 - 32700 = 67. With it at
    // 32800 the upper bound is 0, so it can move back but no further out. The 64-bit arithmetic
    // keeps the subtraction from overflowing.
    const auto cut = [](int32 amount, int32 low, int32 high) {
        return std::clamp<int64>(amount, std::min<int64>(0, int64(INT16_MIN) - low),
                                 std::max<int64>(0, int64(INT16_MAX) - high));
    };
    const int64 h = cut(dh, W.left, W.right);
    const int64 v = cut(dv, W.top, W.bottom);
    Rect32 moved = p.panel;
    DOffsetRect32(&moved, int32(h), int32(v));
    // The move is done in 32 bits and narrowed to the 16-bit rectangle after the cut has been
    // applied.
    const Rect panel = VIPinRect(moved);
    VISetPanelRect(heap, panel);
    WindHandle window = ListedPanelWindow(heap);
    if (window) {
        Rect windowRect{};
        CalcVIWindBoundsFromPanel(p.style, &panel, &windowRect);
        // The window stays where it is on the screen; its coordinate origin moves with the panel
        // rectangle, which brings another part of the document into view.
        WSetOrigin(window, Point{windowRect.top, windowRect.left});
    }
    InvalIdleRgn(heap);
    InvalVIFrame(heap);
    InvalVIBounds(heap);
    if (window) {
        // The panel is redrawn whole; no pixels are moved.
        WInvalRect(window, &panel);
        WPortSave save{};
        WSetup(window, &save);
        WSetClipRect(&panel, nullptr);
        WRestore(&save);
    }
}

// ---- Cursor ----

extern "C" void ResetQBCursor(ObjHeap heap, const Point *where, int32 modifiers) {
    const UHandle vi = HeapVI(heap);
    // The VI in gClipVI gets no cursor handling here, nor does a heap without a panel extension.
    if (!PanelExt(heap) || (vi && vi == gClipVI)) return;
    WindHandle window = ListedPanelWindow(heap);
    const UHandle w = reinterpret_cast<UHandle>(window);
    // Without a position the cursor is set for the window as a whole: the arrow (-1) for a dialog
    // outside edit mode, else the current tool.
    if (!where) {
        const bool arrow = KindOf(heap) == kVIKindDialog && !PanelEditMode(heap);
        const int32 cursor = arrow ? -1 : gVIWindCalls.getTool();
        if (window) SetQBCursor(cursor, w);
        return;
    }
    const Point pt = *where;
    if (InPanelOrIcon(heap, pt)) {
        // Over the panel or icon the choice is left to doMouse, which gets an idle event made up
        // from the position and modifiers.
        WEvent idle{};
        idle.what = weMouseIdle;
        idle.window = reinterpret_cast<intptr_t>(window);
        idle.where = WEventPointWord(pt.v, pt.h);
        idle.modifiers = modifiers;
        gVIWindCalls.doMouse(&idle, heap);
        return;
    }
    Rect r{};
    // The tests stop at the first area that holds the point, so r keeps that area's rectangle for
    // the idle region below.
    const bool fixed = InArea(heap, CalcVIMenuBounds, pt, &r) || InArea(heap, CalcVIHSBarBounds, pt, &r) ||
                       InArea(heap, CalcVIVSBarBounds, pt, &r) || InArea(heap, CalcVIGrowCnrBounds, pt, &r);
    const bool state = !fixed && InArea(heap, CalcVIStateBounds, pt, &r);
    if ((!fixed && !state) || !window) return;
    SetQBCursor(-1, w);
    // In the state area the region shrinks to the pixel under the mouse: a point at 12,40 gives
    // 12,40,13,41, so the next movement leaves it. The other areas keep the arrow throughout, so
    // their whole rectangle serves.
    if (state) r = Rect{pt.v, pt.h, int16(pt.v + 1), int16(pt.h + 1)};
    DRgn region = DRectRgn(&r);
    WSetIdleRgn(window, region, 0);
    if (region) DDestroyRgn(region);
}

// ---- Close ----

extern "C" MgErr VIClose(ObjHeap heap, int32 closeData) {
    const UHandle vi = HeapVI(heap);
    // This VI's window is merely hidden; its instrument is not closed and the test set is left
    // alone.
    if (vi && vi == gClipVI) {
        if (WindHandle window = ListedPanelWindow(heap)) WHide(window);
        return mgNoErr;
    }
    if (!IsPanelHeap(heap) || !vi) return mgNoErr;
    // If the instrument does not close, its error goes back to the caller and the test set is not
    // purged.
    if (const int32 err = gVIWindCalls.closeInstrument(vi, closeData)) return MgErr(err);
    gVIWindCalls.purgeTestSet();
    gVIWindCalls.checkEmptyTestSet();
    return mgNoErr;
}

// ---- The event procedure ----

extern "C" int32 VIWinProc(WEvent *event, intptr_t refCon) {
    ObjHeap heap = reinterpret_cast<ObjHeap>(refCon);
    if (!event || !PanelExt(heap)) return 0;
    // The dialog filter comes first and can end the handling of an event with a nonzero verdict,
    // which becomes the window procedure's result.
    if (const int32 verdict = gVIWindCalls.dlgFilterVIEvents(event, heap)) return verdict;
    VIEnterKeyRule(event, heap);
    if (const int32 verdict = MenuKeys(event, heap)) return verdict;
    WindHandle window = ListedPanelWindow(heap);
    const int32 kind = KindOf(heap);
    // The event type is read here and not earlier, because MenuKeys may have changed a key into a
    // menu selection.
    switch (int32(event->what)) {
        case weMouseDown:
        case weMouseUp: MouseDownUp(event, heap); break;
        case weMouseMove:
        case weMouseIdle: {
            const Point pt = EventPoint(event->where);
            // The cursor is reset first; the state panel then gets its idle call if the mouse is
            // over it.
            ResetQBCursor(heap, &pt, int32(event->modifiers));
            Rect r{};
            if (InArea(heap, CalcVIStateBounds, pt, &r))
                gVIWindCalls.statePanelIdle(heap, event);
            break;
        }
        case weKey:
        case weKeyRepeat: return VIKeyEvent(event, heap);
        case weWindActivate:
        case weWindDeactivate:
            // The frame includes the scroll bars, which look different in active and inactive
            // windows.
            InvalVIFrame(heap);
            ResetQBCursor(heap, nullptr, 0);
            break;
        case weWindSize:
            if (window) Resize(heap, window);
            break;
        case weWindMove:
            if (window) Move(heap, window);
            break;
        case weWindDraw: Draw(event, heap); break;
        case weCloseRequest:
            // A dialog's close request is not carried out here. For other kinds the event's where
            // field carries the close data.
            if (kind != kVIKindDialog) VIClose(heap, int32(event->where));
            break;
        case wePopupClick: PopupClick(event, heap); break;
        case weMenuSelect:
            if (kind >= kVIKindDialog && kind <= kVIKindCustomControl)
                MenuChain(heap, int32(event->where), int32(event->global), int32(event->modifiers), true);
            break;
        case kVIEvAboutBox: gVIWindCalls.showAboutBox(); break;
        case weTimer: Timer(event, heap); break;
        case weKillFocus:
        case weSetFocus:
            if (window) Focus(event, heap, window);
            break;
        case weMouseLeave: gVIWindCalls.hideTipStrip(); break;
        case kVIEvStyleChange: gVIWindCalls.updateWindowStyle(reinterpret_cast<UHandle>(heap)); break;
        case weWindCreate: WindCreate(event, heap); break;
        case weMenuInit: return VIUpdateMenus(heap);
        case kVIEvMenuInitBar: {
            // The menus are brought up to date before the bar is installed, and the update's
            // result is returned afterwards.
            const int32 result = VIUpdateMenus(heap);
            MSetMenuBar(HeapMenuBar(heap));
            return result;
        }
        case kVIEvMenuBarNone: MSetMenuBar(nullptr); break;
        default: break;
    }
    return 0;
}

// ---- Registration ----

namespace {

void DocRectHook(ObjHeap heap, Rect *r) { HeapDocRect(heap, r); }
// Adapts the call from a VI to its panel heap; a null VI or one without a panel is ignored.
void InvalVIBoundsOfVI(UHandle vi) {
    if (UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr) InvalVIBounds(reinterpret_cast<ObjHeap>(panel));
}
int32 AreaOfWindow(WindHandle window, int32 area, Rect *out) {
    // Only a VI window's reference value is a panel heap.
    ObjHeap heap = window && (*window)->proc == VIWinProc ? reinterpret_cast<ObjHeap>((*window)->refCon) : nullptr;
    // The panel must also name this window as its own. If not, the caller gets an empty rectangle
    // and 0 instead of areas computed for another window.
    if (!heap || !PanelExt(heap) || reinterpret_cast<WindHandle>(PanelExt(heap)->window.get()) != window) {
        *out = Rect{0, 0, 0, 0};
        return 0;
    }
    return VIAreaBounds(VILayoutOf(heap), area, out, nullptr);
}
void IconOfPanel(UHandle panel, Rect *bounds) {
    Rect area{};
    // The caller wants the icon's image rectangle, the third argument; the surrounding area is
    // dropped.
    CalcVIIconBounds(reinterpret_cast<ObjHeap>(panel), &area, bounds);
}

}  // namespace

// Hands this window's functions to the drawing, object and execution code through their hook
// tables, so that those layers can call back into the shell. Each table starts zeroed and gets one
// entry.
void ShellInstallVIWindow() {
    PanelDrawServices draw{};
    draw.heapDocRect = DocRectHook;
    PanelDrawSetHooks(draw);
    CheckReplyHooks reply{};
    reply.invalVIBounds = InvalVIBounds;
    CheckReplySetHooks(reply);
    DisplayServices display{};
    display.invalVIBounds = InvalVIBoundsOfVI;
    DisplaySetHooks(display);
    OverlapHooks overlap{};
    overlap.viAreaBounds = AreaOfWindow;
    OverlapSetHooks(overlap);
    ShellServices shell{};
    shell.calcVIIconBounds = IconOfPanel;
    ShellSetHooks(shell);
    DragServices drag{};
    // A function rather than a value, so the pen is read when a drop is highlighted and not fixed
    // at the time of registration.
    drag.dropHilitePen = [] { return gNewDragPen; };
    DragSetHooks(drag);
}
