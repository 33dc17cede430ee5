// DoMouse, the mouse entry of a panel window: the window event becomes the
// panel event, the panel root hit-tests it, and the tracking code it answers
// decides what follows (text entry, cursor, object pop-up menu, colours,
// tracking, a value menu), each change through transactions.
#include <cstring>

#include "exec/panelrecords.h"
#include "exec/virecbits.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "objects/actionrec.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/objpath.h"
#include "objects/selection.h"
#include "objects/textentry.h"
#include "objects/track.h"
#include "objects/transact.h"
#include "objects/uicontext.h"
#include "platform/qbdebug.h"
#include "types/typeheap.h"
#include "windows/menu.h"
#include "windows/menutrack.h"
#include "windows/textedit.h"
#include "windows/textkeys.h"
#include "windows/textrec.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"
#include "windows/wtrack.h"

namespace {

constexpr const char kDBSource[] = "mouse";

// The editing tool in use: always the operate tool in this system.
constexpr int32 kToolOperate = 0;
// The object pop-up menus.
constexpr int32 kMenuObjEdit = 64;
constexpr int32 kMenuObjOperate = 72;
constexpr int32 kMenuObjThird = 82;
// The root record's panel flag that turns pop-up requests into cursor
// queries.
constexpr uint16 kPanelNoPopUp = 0x80;

// Keeps gEvent for the call and puts it back afterwards, so that DoMouse
// may nest.
class PanelEventScope {
public:
    PanelEventScope() : saved_(gEvent) {}
    ~PanelEventScope() { gEvent = saved_; }
    PanelEventScope(const PanelEventScope &) = delete;
    PanelEventScope &operator=(const PanelEventScope &) = delete;

private:
    PanelEvent saved_;
};

void PostDoit(ObjHeap heap, PathSeg *path, int32 reply, ActionRec *rec, int32 action) {
    gTextEntryServices.dlgPostDoitFilter(heap, path, reply, rec, action);
}

void CheckNoStash(ObjHeap heap) {
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    if (ext && ext->stashedText.get()) DBAssert(kDBSource, __LINE__, "a stashed text edit left over");
}

// A cursor query's starting answer: the tool's cursor over one pixel.
void StartCursorQuery(ActionRec &rec, Point pt) {
    rec.cursor.rect = Rect{pt.v, pt.h, int16(pt.v + 1), int16(pt.h + 1)};
    rec.cursor.region = nullptr;
    rec.cursor.cursorID = kToolOperate;
    rec.popUp.menuID = 0;
    rec.popUp.item = -1;
    rec.popUp.phase = 0;
}

// Tracking code 4: the object pop-up menu that the Mouse methods built.
int32 ObjectPopUp(ObjHeap heap, PathSeg *path, ActionRec &rec) {
    const bool operate = rec.popUp.phase == kPopUpBuildOperate;
    MenuHandle menu = gTransactServices.objMenu(operate ? kMenuObjOperate : kMenuObjEdit);
    if (menu) gTransactServices.cleanUpMenu(menu);
    if (!menu || MCountItems(menu) == 0) {
        WBeep();
        return 0;
    }
    int32 menuID = 0, item = 0;
    MTrackPopUp(menu, rec.where, &menuID, &item, 0, 0, 0);
    rec.popUp.menuID = menuID;
    rec.popUp.item = item;
    gTransactServices.mapObjMenuIds(&rec);
    gTransactServices.clearObjMenuList();
    if (!rec.popUp.menuID || !rec.popUp.item) return 0;
    rec.popUp.editMenu = nullptr;
    rec.popUp.operateMenu = nullptr;
    rec.popUp.thirdMenu = nullptr;
    rec.popUp.inner = 0;
    rec.popUp.phase = operate ? kPopUpPerformOperate : kPopUpPerformEdit;
    rec.popUp.level = -rec.popUp.level;
    int32 reply = DoTransaction(heap, path, kActPopUp, &rec);
    if (reply & (kReplyBoundsChanged | kReplyObjectsCopied)) gCheckReplyHooks.invalVIBounds(heap);
    PostDoit(heap, path, reply, &rec, kActPopUp);
    if (reply & kReplyHandled) {
        reply = ContinueTransaction(heap, path, kActText, &rec);
        PostDoit(heap, path, reply, &rec, kActText);
    }
    return reply;
}

// Tracking code 6: a colour change, through the colour pop-up or with the
// colouring tool's colours.
int32 ColorChange(ObjHeap heap, PathSeg *path, ActionRec &rec, bool popUp) {
    ActionColor &c = rec.color;
    const uint32 flags = c.flags;
    if (popUp) {
        c.flags = flags | kColorReport;
        DoTransaction(heap, path, kActColor, &rec);
        c.flags = flags;
        // The colours the object reported are what the user starts from.
        const DColor fore = c.fore, back = c.back;
        const int32 chosen = gTransactServices.popupColor(heap, path, &rec);
        if (c.fore == fore && c.back == back) return chosen;
        c.flags = flags | kColorApply;
        const int32 reply = ContinueTransaction(heap, path, kActColor, &rec);
        c.flags = flags;
        return reply;
    }
    uint32 fg = 0, bg = 0;
    gTransactServices.toolColors(&fg, &bg);
    if (c.fore == DColor(fg) && c.back == DColor(bg)) return 0;
    c.fore = fg;
    c.back = bg;
    c.flags = flags | kColorApply;
    const int32 reply = DoTransaction(heap, path, kActColor, &rec);
    PostDoit(heap, path, reply, &rec, kActColor);
    return reply;
}

// Tracking code 15: text entry in the record's text object, with the
// selection following the mouse while the button is held.
int32 TextEntry(ObjHeap heap, PathSeg *path, ActionRec &rec) {
    if (rec.event.what != weMouseDown || !rec.textObj) return 0;
    rec.selStart = 0;
    rec.selEnd = 0;
    if (!rec.text) {
        const int32 reply = DoTransaction(heap, path, kActText, &rec);
        PostDoit(heap, path, reply, &rec, kActText);
        return reply;
    }
    Rect view{};
    TGetRect(rec.text, &view, nullptr);
    Point pt = ActionEventPoint(rec);
    DPinRect(&pt, &view, nullptr);
    rec.event.where = WEventPointWord(pt.v, pt.h);
    if ((HeapExecFlags(heap) & kVIExecRetrieveMode) && !InstalledTextObj(heap)) EmptyText(heap);
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    if (ext->installedTextObj && ext->installedTextObj != rec.textObj && TIdle(rec.text, &pt) == kTIdleEditText)
        EmptyText(heap);
    // The text follows the pointer in the panel's window; a panel without
    // one (kept up to date while closed) takes the click as complete.
    const int32 setup =
        PanelWindowOf(heap) ? TTrackSetup(rec.text, &pt, int32(rec.event.modifiers)) : int32(kTTrackSelected);
    if (setup == kTTrackContinue)
        rec.textTrack |= kTextTrackGoesOn;
    else if (setup != kTTrackSelected)
        return 0;
    TGetSelection(rec.text, &rec.selStart, &rec.selEnd);
    int32 reply = DoTransaction(heap, path, kActText, &rec);
    if (rec.textTrack & kTextTrackGoesOn) {
        const int32 timeout = TrackTimeout();
        WStartTrack();
        while ((reply & kReplyHandled) && (rec.textTrack & kTextTrackGoesOn)) {
            PostDoit(heap, path, reply, &rec, kActText);
            RedrawPanel(heap);
            WGetTrackEvent(&rec.event, timeout);
            ext = PanelExt(heap);
            if (rec.event.what == weTrackEnd || ext->installedTextObj != rec.textObj) {
                reply &= ~kReplyHandled;
                break;
            }
            reply = DoTransaction(heap, path, kActText, &rec);
        }
        WEndTrack();
    }
    PostDoit(heap, path, reply, &rec, kActText);
    RedrawPanel(heap);
    return reply;
}

// Step 8 of DoMouse: what the tracking code asks for.
void FollowTrackCode(ObjHeap heap, PathSeg *path, int32 code, const WEvent *event, ActionRec &rec) {
    switch (code) {
        case kTrackMiss: DBAssert(kDBSource, __LINE__, "the panel root missed a point"); break;
        case kTrackHit:
            if (PanelIsCursorQuery(gEvent.kind))
                DBAssert(kDBSource, __LINE__, "a cursor query answered as a hit");
            else if (gEvent.kind == kPanelClick)
                EnterText(heap);
            break;
        case kTrackCursor: DoIdle(heap, &rec); break;
        case kTrackPopUp: ObjectPopUp(heap, path, rec); break;
        case kTrackColor:
            EmptyText(heap);
            ColorChange(heap, path, rec, rec.color.openPopUp != 0 || event->what == wePopupClick);
            break;
        case kTrackMouse:
            rec.event = *event;
            DoTrack(heap, &rec);
            break;
        case kTrackText:
            rec.event = *event;
            TextEntry(heap, path, rec);
            break;
        case kTrackValueMenu: {
            const int32 reply = DoTransaction(heap, path, kActValueMenu, &rec);
            if (reply & (kReplyBoundsChanged | kReplyObjectsCopied)) gCheckReplyHooks.invalVIBounds(heap);
            break;
        }
        default: break;
    }
}

}  // namespace

WEvent *DoMouse(WEvent *event, ObjHeap heap) {
    if (!event || !heap || !PanelRoot(heap)) return event;
    PanelEventScope keepEvent;
    const Point pt{WEventPointV(event->where), WEventPointH(event->where)};
    gEvent.where = pt;
    gEvent.modifiers = int32(event->modifiers);
    int32 kind = kPanelClick;
    switch (event->what) {
        case weMouseDown: break;
        case weMouseMove:
        case weMouseIdle: kind |= 1; break;
        case wePopupClick: kind = kPanelPopUp; break;
        default: kind = kPanelCursor; break;
    }
    gEvent.kind = kind;

    ActionRec rec;
    rec.where = pt;
    rec.partID = 0;
    rec.partOrd = 0;

    UHandle vi = HeapVI(heap);
    if (vi && vi == gClipVI) {
        // The clipboard's panel shows the text cursor over its whole window.
        StartCursorQuery(rec, pt);
        rec.cursor.cursorID = kCursorText;
        if (WindHandle window = PanelWindowOf(heap)) WGetRect(window, &rec.cursor.rect);
        DoIdle(heap, &rec);
        return event;
    }
    if (gEvent.kind == kPanelPopUp) {
        gTransactServices.clearObjMenuList();
        rec.popUp.editMenu = gTransactServices.objMenu(kMenuObjEdit);
        rec.popUp.operateMenu = gTransactServices.objMenu(kMenuObjOperate);
        rec.popUp.thirdMenu = gTransactServices.objMenu(kMenuObjThird);
        rec.popUp.level = 0;
        rec.popUp.inner = 0;
        const ObjHeapHdrExtension *ext = PanelExt(heap);
        if (IsPanelHeap(heap) && (ext->panelFlags & kPanelNoPopUp)) {
            gEvent.kind = kPanelCursor;
        } else {
            rec.popUp.phase = kPopUpBuildOperate;
            EmptyText(heap);
            EmptySelection(heap);
        }
    }
    if (PanelIsCursorQuery(gEvent.kind)) StartCursorQuery(rec, pt);

    PathScope path;
    if (!path.ok()) return event;
    const int32 code = oMouse(heap, PanelRoot(heap), &gEvent, path.seg(), &rec);
    CheckNoStash(heap);
    if (!gTransactServices.dlgPostMouseFilter(heap, path.seg(), code, event, &rec))
        FollowTrackCode(heap, path.seg(), code, event, rec);
    CheckNoStash(heap);
    return event;
}
