// The Help window and idle help: the window's state, its creation, drawing,
// scrolling and events, the idle object's timer, the posting of description
// pictures and the run-time routines that show, hide and move the window.
// Registered by HelpInstallServices at start-up.
#include "shell/helpwind.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "controls/ddohelp.h"
#include "controls/structmouse.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/shellhooks.h"
#include "exec/virecbits.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "objects/dispatch.h"
#include "objects/objmenu.h"
#include "objects/objsupport.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbrsrc.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/appmenu.h"
#include "shell/appsettings.h"
#include "shell/dialog.h"
#include "shell/rtmenu_internal.h"
#include "shell/viwind.h"
#include "shell/windplace.h"
#include "windows/scrollbar.h"
#include "windows/tipstrip.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"
#include "windows/wtimers.h"
#include "windows/wtrack.h"

// Turns pointer movement over panel objects into descriptions drawn in a floating window.
// NewIdleHelpObj notes the object under the mouse and starts the idle timer. UpdateHelp makes that
// object the shown one and calls its help method, which answers through PostHelp. PostHelp stores
// the picture in gHS, fits and redraws the window, and clears pending. A pending flag still set
// after the method returns therefore means that nothing was posted. The drawing code leaves the
// scroll bar values in gHS, and the tracking code reads them from there, so a draw has to come
// before a scroll.
HelpRec gHelp = {};

namespace helplinks_defaults {
int32 hasOnlineHelp(ObjHeap, int32) { return 0; }
void jumpToHelpFile(ObjHeap, int32) {}
}  // namespace helplinks_defaults

QB_HOOK_DEFINE(HelpWindowLinks, HelpLinks, QB_HELP_WINDOW_LINKS, helplinks_defaults)

namespace {

constexpr const char kDBSource[] = "helpwind";
constexpr int32 kWindowTitles = 301;
constexpr int32 kHelpTitleIndex = 10;
constexpr int32 kTipStrings = 11116;
constexpr int32 kOnlineHelpTipIndex = 5;
constexpr int32 kButtonOnlineHelp = 7018;
constexpr int32 kButtonNoOnlineHelp = 7019;
// The picture's inset from the window's top-left, the arrows' step, and
// the band of sizes within which a new picture leaves the window as it is.
constexpr int32 kPictInset = 8;
constexpr int32 kArrowStep = 32;
constexpr int32 kMinPict = 100;
constexpr int32 kSlackNear = 25;
constexpr int32 kSlackFar = 75;
// The window's size around a picture: the scroll bar and the insets.
constexpr int32 kExtraWidth = 41;
constexpr int32 kExtraHeight = 33;

HelpWindowState gHS = {};
const DColorBlock kBlackOnWhite{0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
HelpDesktopProc gDesktop = WGetDesktopRect;

bool SameObj(ObjHeap h1, int32 o1, ObjHeap h2, int32 o2) { return h1 == h2 && o1 == o2; }
bool AnyShown() { return gHS.shownHeap || gHS.shownObject; }
bool AnyIdle() { return gHS.idleHeap || gHS.idleObject; }

// Whether the object is a panel object of a dialog.
bool InDialog(ObjHeap heap, int32 object) {
    // The object test must come before HeapVI: for a palette menu item the object is negative and
    // the heap is really a menu handle, which has no VI to ask for.
    if (!heap || object <= 0) return false;
    const UHandle vi = HeapVI(heap);
    return vi && VIGetKind(vi) == kVIKindDialog;
}

void StopIdleTimer() {
    if (gAppWind) WKillTimer(gAppWind, kHelpIdleTimer);
}

void RestartIdleTimer() {
    if (!gAppWind) return;
    // Killing the running timer first makes the 600 ms count anew from the latest object, so a
    // pointer sweeping over many objects describes only the one it settles on.
    WKillTimer(gAppWind, kHelpIdleTimer);
    WStartTimer(gAppWind, kHelpIdleMs, kHelpIdleTimer);
}

// The window's local rectangle and its areas.
struct Areas {
    Rect window, picture, vBar, hBar, button, grow;
};
// Cuts a 17-pixel strip off the right and the bottom. In a local rectangle 130 high and 240 wide
// the picture gets 113 by 223, the vertical bar columns 223 to 240, and the bottom strip holds the
// button (0 to 17), the horizontal bar (17 to 223) and the grow box (223 to 240).
Areas AreasOf(WindHandle window) {
    Areas a{};
    WGetRect(window, &a.window);
    const Rect &w = a.window;
    const int16 b = int16(kHelpBarSize);
    a.picture = Rect{w.top, w.left, int16(w.bottom - b), int16(w.right - b)};
    a.vBar = Rect{w.top, int16(w.right - b), int16(w.bottom - b), w.right};
    a.button = Rect{int16(w.bottom - b), w.left, w.bottom, int16(w.left + b)};
    a.hBar = Rect{int16(w.bottom - b), int16(w.left + b), w.bottom, int16(w.right - b)};
    a.grow = Rect{int16(w.bottom - b), int16(w.right - b), w.bottom, w.right};
    return a;
}

// Calls the object's help method with the Help window as the port. A
// palette menu item (object below 0) has no description: nothing is
// posted.
void DescribeShown() {
    if (gHS.shownObject <= 0 || !gHS.shownHeap) return;
    oHelp(gHS.shownHeap, gHS.shownObject, gHS.shownPoint);
}

class HelpPort {
public:
    // Saves the current port for the object's lifetime, and the destructor puts it back on every
    // way out of the scope. Copying is deleted because two copies would restore the same saved
    // port twice.
    explicit HelpPort(WindHandle window) { WSetup(window, &save_); }
    ~HelpPort() { WRestore(&save_); }
    HelpPort(const HelpPort &) = delete;
    HelpPort &operator=(const HelpPort &) = delete;

private:
    WPortSave save_{};
};

// The default description picture of the application resource file, for
// the window's depth; 0 when it cannot be had.
ImageID DefaultPicture(WindHandle window) {
    const int32 id = WGetDepth(window) == 1 ? kHelpDefaultPictureBW : kHelpDefaultPicture;
    ImageID picture = 0;
    const RsrcFileRefnum file = RsrcFileRefnum(gEngineHooks.appResFile());
    if (IGet(file, kImagePicture, id, &picture, 1) != mgNoErr) {
        // A failed IGet may still have filled in picture, so it is released here before the caller
        // is told there is none.
        if (picture) IRelease(picture);
        return 0;
    }
    return picture;
}

// Releases only a picture the window owns; a borrowed one stays with whoever posted it. Clearing
// both fields makes a second call harmless, which ClearHelp relies on when it calls PostHelp
// straight afterwards.
void ReleasePicture() {
    if (gHS.picture && gHS.owned) IRelease(gHS.picture);
    gHS.picture = 0;
    gHS.owned = false;
}

void CreateWindow(int32 show) {
    Rect desk{};
    gDesktop(Point{0, 0}, &desk);
    // Zero means the caps were not measured yet. HelpDisposeWindow zeroes them with the rest of
    // the state, so the next window measures the desktop again.
    if (!gHS.maxPictW) {
        // Without a desktop (no display) nothing caps the pictures.
        const bool none = desk.bottom <= desk.top || desk.right <= desk.left;
        gHS.maxPictH = none ? INT16_MAX : int16((desk.bottom - desk.top) / 3);
        gHS.maxPictW = none ? INT16_MAX : int16((desk.right - desk.left) / 3);
    }
    const int32 width = 240, height = 130;
    const int32 widest = gHS.maxPictW == INT16_MAX ? width : gHS.maxPictW;
    // Leaves room to grow rightwards to the widest picture. On a desktop 1920 wide the cap is 640,
    // so left is 1920 - 640 - 60 = 1220, and a window grown to 640 + 41 ends at 1901, still on the
    // desktop.
    const int32 left = desk.right - std::max<int32>(width, widest) - 60;
    Rect r{50, int16(left), int16(50 + height), int16(left + width)};
    PlaceOnScreen(kHelpWindowStyle, &r);
    uint8 title[256];
    AppIndString(kWindowTitles, kHelpTitleIndex, "Help", title);
    gHelp.window = WCreate(kHelpWindowStyle, title, HelpWindowProc, &r, 0, show, 0);
    if (!gHelp.window) {
        DBAssert(kDBSource, __LINE__, "the Help window cannot be made");
        return;
    }
    const Point minimum{100, 100};
    WSetMinMaxSize(gHelp.window, &minimum, nullptr);
}

// A position request makes the window (hidden) without turning help on.
void EnsureWindow() {
    if (!gHelp.window) CreateWindow(0);
}

// The scroll amount of one tracker result along the bar's axis.
int32 TrackAmount(int32 code, int32 value, int32 visible, int32 total) {
    const int32 max = std::max(0, total - visible);
    // A negative code carries the new position in its low 30 bits, so subtracting the old value
    // leaves the distance to move: position 70 with value 50 gives 20. This distance is not
    // clamped here.
    if (code < 0) return int32(uint32(code) & 0x3FFFFFFFu) - value;
    const int32 back = -std::max(0, std::min(value, kArrowStep));
    const int32 on = std::max(0, std::min(max - value, kArrowStep));
    const int32 pageBack = -std::max(0, std::min(value, visible));
    const int32 pageOn = std::max(0, std::min(max - value, visible));
    switch (code) {
        case kSBarUpArrow:
        case kSBarLeftArrow: return back;
        case kSBarDownArrow:
        case kSBarRightArrow: return on;
        case kSBarPageUp:
        case kSBarPageLeft: return pageBack;
        case kSBarPageDown:
        case kSBarPageRight: return pageOn;
        default: return 0;
    }
}

// The tip strip of the online-help button.
bool gTipShown = false;
// Kills both timers, so a tip still waiting to appear is cancelled too. HideTipStrip is called
// only when this window raised the strip, which leaves a strip shown by other code alone.
void HideTip(WindHandle window) {
    WKillTimer(window, kHelpTipTimer);
    WKillTimer(window, kHelpTipWatchTimer);
    if (gTipShown) HideTipStrip();
    gTipShown = false;
}

Point LocalPoint(const WEvent *event) { return Point{WEventPointV(event->where), WEventPointH(event->where)}; }

// These adapters give the help routines the signatures the hook tables expect. They convert handle
// types or drop an unused argument and add no logic of their own.
void IdleHelpFromStructMouse(ObjHeap heap, int32 object, Point where) { NewIdleHelpObj(heap, object, where); }
void ClearHelpService(void *heap, int32 object) { ClearHelp(reinterpret_cast<ObjHeap>(heap), object); }
void CancelIdleService(UHandle heap, int32 object) { CancelIdleHelpObj(reinterpret_cast<ObjHeap>(heap), object); }
WindHandle HelpWindowService() { return gHelp.window; }
void ShowHelpService(int32 flag) { ShowHelp(flag); }
void HideHelpService(int32) { HideHelp(); }

}  // namespace

const HelpWindowState &HelpState() { return gHS; }

// Passing null goes back to WGetDesktopRect. The new source is consulted only when a window is
// created, so it has no effect on one that already exists.
HelpDesktopProc HelpSetDesktopProc(HelpDesktopProc proc) {
    const HelpDesktopProc before = gDesktop;
    gDesktop = proc ? proc : WGetDesktopRect;
    return before;
}

extern "C" void ShowHelp(int32 show) {
    if (!gHelp.window) {
        CreateWindow(show);
        if (!gHelp.window) return;
    } else if (show) {
        WShow(gHelp.window);
        WBringToFront(gHelp.window);
    }
    // Set before UpdateHelp, which ignores the Help window while help is off. An object noted
    // while the window was hidden is still pending here and is described at once, without waiting
    // for the timer. If the window could not be created, help stays off.
    gHS.active = true;
    if (gHS.pending) UpdateHelp();
    WUpdate(gHelp.window);
}

// Keeps the window, its picture and the idle and shown objects, so a later ShowHelp resumes from
// them.
extern "C" void HideHelp(void) {
    if (gHelp.window) WHide(gHelp.window);
    gHS.active = false;
}

extern "C" void PostHelp(ImageID picture, int32, int32 owned) {
    ReleasePicture();
    WindHandle window = gHelp.window;
    ImageID p = picture;
    // The default picture depends on the window's depth, so it is loaded only when a window
    // exists. Without one, posting 0 just leaves no picture, and DrawHelpWindow loads the default
    // when it first draws.
    if (!p && window) p = DefaultPicture(window);
    gHS.picture = p;
    gHS.owned = p && owned;
    if (window && p) {
        Rect local{};
        WGetRect(window, &local);
        const int32 W = local.right - local.left, H = local.bottom - local.top;
        Rect frame{};
        IGetRect(p, &frame);
        // The cap is applied before the floor: with a cap of 640, a picture 800 wide counts as
        // 640, and one 60 wide counts as 100.
        int32 w = std::min<int32>(frame.right - frame.left, gHS.maxPictW);
        int32 h = std::min<int32>(frame.bottom - frame.top, gHS.maxPictH);
        w = std::max(w, kMinPict);
        h = std::max(h, kMinPict);
        // In a window 240 wide and 130 high, a picture 180 by 100 stays in the band, since 165 to
        // 215 is accepted across and up to 105 down. One 120 by 100 is too narrow and asks for a
        // resize. The halving tests are the stricter lower limit only for sides under about 125
        // pixels.
        const bool outOfBand = w > W - kSlackNear || h > H - kSlackNear || w < (W - kSlackNear) / 2 ||
                               h < (H - kSlackNear) / 2 || w < W - kSlackFar || h < H - kSlackFar;
        // Only a change of object, or RepostHelp, which sets pending itself, may resize the
        // window. Otherwise the size the user chose is kept.
        if (gHS.pending && outOfBand) {
            Rect global{};
            WGetBounds(window, &global);
            // Continuing the 120 by 100 case, the window becomes 161 by 133. Its band then accepts
            // widths of 86 to 136 and heights up to 108, so the same picture does not trigger
            // another resize.
            global.right = int16(global.left + w + kExtraWidth);
            global.bottom = int16(global.top + h + kExtraHeight);
            PlaceOnScreen(kHelpWindowStyle, &global);
            WSize(window, &global);
        }
        if (WIsVisible(window)) {
            WInvalRect(window, nullptr);
            WUpdate(window);
        }
    }
    // Tells UpdateHelp that the help method did post something; if this were left set, UpdateHelp
    // would put the previous shown object back.
    gHS.pending = 0;
}

extern "C" void ClearHelp(ObjHeap heap, int32 object) {
    const bool nulls = !heap && !object;
    // An object of 0 with a heap fails both tests, because only a null heap with object 0 means
    // "whatever is there".
    if ((nulls && AnyShown()) || (object && SameObj(heap, object, gHS.shownHeap, gHS.shownObject))) {
        NewIdleHelpObj(nullptr, 0, Point{0, 0});
        gHS.idleHeap = gHS.shownHeap = nullptr;
        gHS.idleObject = gHS.shownObject = 0;
        ReleasePicture();
        // The last argument makes the window own the default picture that PostHelp loads, so that
        // the next ReleasePicture frees it.
        PostHelp(0, 0, 1);
        if (heap) ResetQBCursor(heap, nullptr, 0);
    } else if ((nulls && AnyIdle()) || (object && SameObj(heap, object, gHS.idleHeap, gHS.idleObject))) {
        // The idle timer is not stopped here. If it fires with no new object noted, UpdateHelp
        // finds nothing idle and returns without effect.
        gHS.idleHeap = nullptr;
        gHS.idleObject = 0;
        gHS.pending = 0;
    }
}

extern "C" void CancelIdleHelpObj(ObjHeap heap, int32 object) {
    // A null heap would match the empty idle and shown fields and reset a window that has nothing
    // to forget.
    if (!heap) return;
    const auto ofHeap = [&](ObjHeap h, int32 o) { return h == heap && (object == 0 || o == object); };
    if (ofHeap(gHS.idleHeap, gHS.idleObject)) {
        StopIdleTimer();
        gHS.idleHeap = nullptr;
        gHS.idleObject = 0;
        gHS.pending = 0;
    }
    if (ofHeap(gHS.shownHeap, gHS.shownObject)) {
        // The shown object is cleared before posting, because the redraw inside PostHelp would
        // otherwise ask hasOnlineHelp about an object in a heap that is going away.
        gHS.shownHeap = nullptr;
        gHS.shownObject = 0;
        ReleasePicture();
        PostHelp(0, 0, 1);
    }
}

extern "C" void RepostHelp(void) {
    WindHandle window = gHelp.window;
    if (!window || !gHS.active) return;
    HelpPort port(window);
    if (AnyShown()) {
        // Setting pending lets PostHelp refit the window to the new picture. The lock is lifted
        // only while the help method runs and gets its earlier value back afterwards.
        gHS.pending = 1;
        const int32 locked = gHelp.locked;
        gHelp.locked = 0;
        DescribeShown();
        gHelp.locked = locked;
        // A method that posted nothing leaves the window as it was.
        gHS.pending = 0;
    } else if (!gHS.picture) {
        DrawHelpWindow();
    }
}

extern "C" int32 InvalIdleHelpObj(ObjHeap heap, int32 object) {
    if (!gHS.active || !SameObj(heap, object, gHS.shownHeap, gHS.shownObject)) return 0;
    RepostHelp();
    return 1;
}

extern "C" int32 InvalIdleDDOHelp(ObjHeap heap, int32 object) {
    // With nothing shown, (null, 0) would match the empty shown fields in InvalIdleHelpObj and
    // report a repost, so that case is turned away here.
    if (!AnyShown()) return 0;
    return InvalIdleHelpObj(heap, object);
}

extern "C" void NewIdleHelpObj(ObjHeap heap, int32 object, Point where) {
    // Movement inside the same object neither restarts the timer nor updates the noted point.
    // Leaving all objects takes two (null, 0) calls to clear fully: the first notes the empty
    // object and marks it pending, the second clears pending and stops the timer.
    if (SameObj(heap, object, gHS.idleHeap, gHS.idleObject)) {
        if (!heap && !object) {
            gHS.pending = 0;
            gHS.idlePoint = Point{0, 0};
            StopIdleTimer();
        }
        return;
    }
    // With the window hidden and an object outside any dialog, the timer is left alone, but the
    // object is still noted as pending so that ShowHelp can describe it when the window opens.
    const bool visible = gHelp.window && WIsVisible(gHelp.window);
    if (visible || InDialog(heap, object)) {
        if (heap && object && !gHelp.locked)
            RestartIdleTimer();
        else
            StopIdleTimer();
    }
    gHS.pending = 1;
    gHS.idleHeap = heap;
    gHS.idleObject = object;
    gHS.idlePoint = where;
}

extern "C" void UpdateHelp(void) {
    WindHandle window = gHelp.window;
    if (window && gHS.active && AnyIdle()) {
        if (SameObj(gHS.idleHeap, gHS.idleObject, gHS.shownHeap, gHS.shownObject)) return;
        // Kept for the rollback below. The shown fields must change before the help method is
        // called, since DescribeShown reads them and the redraw caused by PostHelp uses them for
        // the online-help button.
        const ObjHeap prevHeap = gHS.shownHeap;
        const int32 prevObject = gHS.shownObject;
        const Point prevPoint = gHS.shownPoint;
        {
            HelpPort port(window);
            gHS.shownHeap = gHS.idleHeap;
            gHS.shownObject = gHS.idleObject;
            gHS.shownPoint = gHS.idlePoint;
            gHS.scrollV = gHS.scrollH = 0;
            DescribeShown();
        }
        // Still set when the method posted nothing. A pending palette menu item ends here too, as
        // DescribeShown skips it, so the previous object remains the shown one.
        if (gHS.pending) {
            gHS.shownHeap = prevHeap;
            gHS.shownObject = prevObject;
            gHS.shownPoint = prevPoint;
            gHS.pending = 0;
        }
    } else if (InDialog(gHS.idleHeap, gHS.idleObject)) {
        // Reached when the Help window is missing or help is off: the dialog's own help area takes
        // the description, and the shown object is not changed.
        gHS.scrollV = gHS.scrollH = 0;
        DlgPostHelp(gHS.idleHeap, gHS.idleObject, gHS.idlePoint);
    }
}

extern "C" void DrawHelpWindow(void) {
    WindHandle window = gHelp.window;
    if (!window) return;
    const Areas a = AreasOf(window);
    WClipSave offscreen{};
    const bool off = gQBConfigSettings.offscreenUpdates != 0;
    if (off) IDrawOffscreen(&a.picture, &offscreen);
    DSelectNormPen(DColor(0xFFFFFF), DColor(0xFFFFFF));
    DPaintRect(&a.picture);
    // A window drawn before anything was posted gets the default picture, owned so that the next
    // post releases it.
    if (!gHS.picture) {
        gHS.picture = DefaultPicture(window);
        gHS.owned = gHS.picture != 0;
    }
    if (gHS.picture) {
        Rect frame{};
        IGetRect(gHS.picture, &frame);
        Rect dest = frame;
        // Subtracting the frame's own origin puts any picture at the 8-pixel inset plus the scroll
        // offset. A scrollV of -32 draws its top at 8 - 32 = -24, and the clip set below keeps it
        // off the scroll bars.
        DOffsetRect(&dest, a.picture.left + kPictInset + gHS.scrollH - frame.left,
                    a.picture.top + kPictInset + gHS.scrollV - frame.top);
        WClipSave clip{};
        WLimitClip(&a.picture, &clip);
        IDraw(gHS.picture, &frame, &dest, &kBlackOnWhite);
        WRestoreClip(&clip);
    }
    if (off) ICopyOffscreen(&offscreen, 1);
    if (gHS.picture) {
        // The picture's extent in window coordinates, as drawn.
        Rect p{};
        IGetRect(gHS.picture, &p);
        DOffsetRect(&p, a.picture.left + kPictInset + gHS.scrollH - p.left,
                    a.picture.top + kPictInset + gHS.scrollV - p.top);
        const Rect &A = a.picture;
        // For a picture 200 high in an area 113 high, the unscrolled values are 0, 113 and 208.
        // With scrollV at -32 the picture runs from -24 to 176, giving value 32 and the same
        // total, 184 + 24 = 208. A picture 50 high gives total 105, less than the visible 113, so
        // there is nowhere to scroll.
        gHS.vValue = A.top - std::min(p.top - kPictInset, int32(A.top));
        gHS.vVisible = A.bottom - A.top;
        gHS.vTotal = std::max(p.bottom + kPictInset, int32(A.bottom)) - p.top;
        gHS.hValue = A.left - std::min(p.left - kPictInset, int32(A.left));
        gHS.hVisible = A.right - A.left;
        gHS.hTotal = std::max(p.right + kPictInset, int32(A.right)) - p.left;
        DrawSBar(&a.vBar, gHS.vValue, gHS.vVisible, gHS.vTotal, nullptr, nullptr, 1);
        DrawSBar(&a.hBar, gHS.hValue, gHS.hVisible, gHS.hTotal, nullptr, nullptr, 0);
        WDrawGrowIcon(&a.grow);
        DSelectNormPen(DColor(0xFFFFFF), DColor(0xFFFFFF));
        DPaintRect(&a.button);
        DSelectNormPen(0, 0);
        DFrameRect(&a.button);
        const bool online = AnyShown() && gHelpWindowLinks.hasOnlineHelp(gHS.shownHeap, gHS.shownObject);
        if (const ImageID icon = IndexFPImagesTable(online ? kButtonOnlineHelp : kButtonNoOnlineHelp)) {
            Rect r{};
            IGetRect(icon, &r);
            Rect dest = r;
            DOffsetRect(&dest, a.button.left + ((a.button.right - a.button.left) - (r.right - r.left)) / 2 - r.left,
                        a.button.top + ((a.button.bottom - a.button.top) - (r.bottom - r.top)) / 2 - r.top);
            IDraw(icon, &r, &dest, &kBlackOnWhite);
        }
    }
    DFlush();
}

extern "C" void TrackHelpScrollBar(const Rect *windowRect, Point where, const Rect *bar, int32 vertical) {
    WindHandle window = gHelp.window;
    if (!window || !windowRect || !bar) return;
    // Leaves out both bars and the grow box, so that DScrollRect moves only the picture's pixels.
    const Rect area{windowRect->top, windowRect->left, int16(windowRect->bottom - kHelpBarSize),
                    int16(windowRect->right - kHelpBarSize)};
    int32 &value = vertical ? gHS.vValue : gHS.hValue;
    const int32 visible = vertical ? gHS.vVisible : gHS.hVisible;
    const int32 total = vertical ? gHS.vTotal : gHS.hTotal;
    WStartTrack();
    WEvent event{};
    // The press has already been taken from the queue, so the first pass of the loop is handed a
    // made-up mouse-down at the same point; later passes use real tracking events.
    event.what = weMouseDown;
    Point pt = where;
    for (;;) {
        const int32 code = TrackSBarEvent(bar, pt, int32(event.what), value, visible, total, nullptr, nullptr,
                                          vertical);
        const int32 move = code == kSBarDone ? 0 : TrackAmount(code, value, visible, total);
        if (move) {
            int16 &offset = vertical ? gHS.scrollV : gHS.scrollH;
            // Offsets run opposite to the bar: moving 32 down the bar lowers the offset by 32 and
            // shifts the pixels 32 up.
            offset = int16(offset - move);
            DScrollRect(&area, vertical ? 0 : -move, vertical ? -move : 0, 1, DColor(0xFFFFFF), DColor(0xFFFFFF));
            WUpdate(window);
            value += move;
        }
        // Tested after the move, so a step reported together with the end of tracking is still
        // carried out.
        if (code == kSBarDone || WTrackEndReported()) break;
        WGetTrackEvent(&event, TrackTimeout());
        if (event.what == weTrackEnd) break;
        pt = Point{WEventPointV(event.global), WEventPointH(event.global)};
        // Tracking events are read by their global point, while the bar's rectangle is
        // window-local, so each point is converted before the next pass.
        WGlobalToLocal(window, &pt);
    }
    WEndTrack();
    DrawSBar(bar, value, visible, total, nullptr, nullptr, vertical);
}

extern "C" int32 HelpWindowProc(WEvent *event, intptr_t) {
    if (!event) return 0;
    WindHandle window = gHelp.window;
    // gHelp.window is assigned only when WCreate returns, so an event sent during creation is
    // answered as not handled.
    if (!window) return 0;
    switch (event->what) {
        case weMouseDown: {
            HelpPort port(window);
            const Areas a = AreasOf(window);
            const Point pt = LocalPoint(event);
            if (DPtInRect(&pt, &a.vBar))
                TrackHelpScrollBar(&a.window, pt, &a.vBar, 1);
            else if (DPtInRect(&pt, &a.hBar))
                TrackHelpScrollBar(&a.window, pt, &a.hBar, 0);
            else if (DPtInRect(&pt, &a.button) && AnyShown())
                gHelpWindowLinks.jumpToHelpFile(gHS.shownHeap, gHS.shownObject);
            HideTip(window);
            return 1;
        }
        case weMouseMove: {
            // Every move takes the tip down and cancels its timer, so the strip appears only after
            // the pointer has rested on the button for 800 ms.
            HideTip(window);
            const Areas a = AreasOf(window);
            const Point pt = LocalPoint(event);
            if (DPtInRect(&pt, &a.button)) WStartTimer(window, kHelpTipMs, kHelpTipTimer);
            gHS.lastMouse = pt;
            return 1;
        }
        case weKey: {
            WindHandle doc = WActiveDocWind();
            if (!doc) return 0;
            // The Help window takes no typing; keys go to the active document window. The event is
            // copied so that the caller's own keeps its window.
            WEvent copy = *event;
            copy.window = reinterpret_cast<intptr_t>(doc);
            return WSendEvent(&copy);
        }
        case weWindDeactivate:
        case weMouseLeave:
            HideTip(window);
            return 1;
        case weWindSize:
            WInvalRect(window, nullptr);
            // Lets the object describe itself again for the new size. When no change is pending,
            // PostHelp replaces the picture without resizing, so the user's size stands.
            if (AnyShown()) {
                HelpPort port(window);
                DescribeShown();
            }
            return 1;
        case weWindDraw: {
            HelpPort port(window);
            DrawHelpWindow();
            return 1;
        }
        case weCloseRequest:
            HideHelp();
            return 1;
        case weTimer: {
            const Areas a = AreasOf(window);
            if (event->where == kHelpTipTimer) {
                if (DPtInRect(&gHS.lastMouse, &a.button)) {
                    uint8 tip[256];
                    AppIndString(kTipStrings, kOnlineHelpTipIndex, "Online Help", tip);
                    Rect global = a.button;
                    WLocalToGlobalRect(window, &global);
                    ShowTipStrip(tip, &global);
                    gTipShown = true;
                    WStartTimer(window, kHelpTipWatchMs, kHelpTipWatchTimer);
                }
            } else if (event->where == kHelpTipWatchTimer && gTipShown) {
                // The mouse stays where the tip appeared: keep watching.
                if (DPtInRect(&gHS.lastMouse, &a.button))
                    WStartTimer(window, kHelpTipWatchMs, kHelpTipWatchTimer);
                else
                    HideTip(window);
            }
            return 1;
        }
        default:
            return 0;
    }
}

// ---- Run-time routines ----

extern "C" MgErr ControlHelpWindow(const int16 *position, const uint8 *show) {
    int16 v = 0, h = 0;
    if (position) {
        v = position[0];
        h = position[1];
    }
    const bool hasPosition = position != nullptr, hasShow = show != nullptr;
    const bool on = hasShow && *show;
    // The lambda captures locals by reference, so this relies on RunOnUIThread returning only
    // after the work is done. Showing comes before moving, so a request for both places the window
    // ShowHelp has just made. The array holds v then h, while WMove takes h first.
    RunOnUIThread([&]() -> int32 {
        if (hasShow) {
            if (on)
                ShowHelp(1);
            else
                HideHelp();
        }
        if (hasPosition) {
            EnsureWindow();
            if (gHelp.window) WMove(gHelp.window, h, v);
        }
        return 0;
    });
    return mgNoErr;
}

extern "C" MgErr GetHelpWindowStatus(int16 *position, uint8 *visible) {
    int16 v = 0, h = 0;
    uint8 on = 0;
    const bool wantPosition = position != nullptr;
    RunOnUIThread([&]() -> int32 {
        // Reports that help is on, not that the window can be seen: after ShowHelp(0) creates a
        // hidden window this is 1.
        on = gHelp.window && gHS.active ? 1 : 0;
        if (wantPosition) {
            // Even asking for the position creates the window, hidden, when there is none. If that
            // fails, the position returned is 0, 0.
            EnsureWindow();
            if (gHelp.window) {
                Rect r{};
                WGetBounds(gHelp.window, &r);
                v = r.top;
                h = r.left;
            }
        }
        return 0;
    });
    if (visible) *visible = on;
    if (position) {
        position[0] = v;
        position[1] = h;
    }
    return mgNoErr;
}

extern "C" MgErr BuildHistoryString(void) { return mgErrNotSupported; }

// ---- Registration ----

void HelpDisposeWindow(void) {
    if (gHelp.window) {
        HideTip(gHelp.window);
        WDestroy(gHelp.window);
    }
    // Must precede the reset of gHS, which holds the window's reference to an owned picture;
    // zeroing it first would lose that reference.
    ReleasePicture();
    StopIdleTimer();
    gHelp = HelpRec{};
    gHS = HelpWindowState{};
}

void HelpInstallServices(void) {
    AppManagers managers{};
    // The idle timer set on the application window reaches UpdateHelp through this hook; the Help
    // window's own procedure handles only the two tip timers.
    managers.updateHelp = UpdateHelp;
    AppManagersSetHooks(managers);
    AppMenuServices menus{};
    menus.helpWindow = HelpWindowService;
    menus.showHelp = ShowHelpService;
    menus.hideHelp = HideHelpService;
    AppMenuSetHooks(menus);
    ShellServices shell{};
    shell.clearHelp = ClearHelpService;
    shell.cancelIdleHelpObj = CancelIdleService;
    ShellSetHooks(shell);
    StructMouseServices mouse{};
    mouse.newIdleHelpObj = IdleHelpFromStructMouse;
    StructMouseSetHooks(mouse);
    ObjHelpServices help{};
    // This is how an object's help method, called from DescribeShown, hands its picture back to
    // the window.
    help.postHelp = PostHelp;
    help.invalIdleDDOHelp = InvalIdleDDOHelp;
    ObjHelpSetHooks(help);
}
