// The tracking loop of open menus: MDoPopUp follows the pointer and the keys
// through a pop-up menu (or a menu pulled down from a bar) and its chain of
// open submenus, with the submenu delays and the grace band toward a
// submenu, and ends with the chosen menu id and item; MTrackPopUp and
// MTrackPopUp2 are its entries for pop-ups. Used by controls, menu bars and
// palette menus.
#include "windows/menutrack.h"

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbtime.h"
#include "windows/keys.h"
#include "windows/listmenu.h"
#include "windows/menutrack_internal.h"
#include "windows/widle.h"
#include "windows/windgeom.h"
#include "windows/wind.h"
#include "windows/wstartup.h"
#include "windows/wtrack.h"

namespace {

constexpr char kDBSource[] = "menutrack";

// Every wait gives an idle event at least this often.
constexpr int32 kWaitTimeout = 100;
// A menu entered from another stays pending this long before the submenu
// of the menu left is closed.
constexpr uint32 kPendingDelay = 400;
// The grace band toward a submenu holds while the pointer moves at least
// kGraceStep pixels every kGraceDelay milliseconds.
constexpr uint32 kGraceDelay = 100;
constexpr int32 kGraceStep = 5;
constexpr int32 kGraceMargin = 3;
// Any mouse button held.
constexpr intptr_t kButtonsHeld = kWModButton1 | kWModMiddle | kWModRight;

MenuRec *Rec(MenuHandle menu) { return *menu; }

bool Hot() { return gMGConfigSettings.hotMenus != 0; }

Point GlobalOf(const WEvent &e) { return Point{WEventPointV(e.global), WEventPointH(e.global)}; }

// Hands an event to the menu's window, or to its procedure when it has none.
void SendToWindow(MenuHandle menu, WEvent *event) {
    event->window = intptr_t(Rec(menu)->window);
    if (Rec(menu)->window) {
        WSendEvent(event);
    } else {
        MCallProcWithEvent(menu, event);
    }
}

// Sends message 22 for the global point to the menu's window: the current
// item and the keep flag (the item of the open submenu stays highlighted).
// Returns the message with the procedure's answers.
WEvent SendTrack(MenuHandle menu, Point global, int32 current, bool keep) {
    Point local = global;
    if (WindHandle window = Rec(menu)->window) WGlobalToLocal(window, &local);
    WEvent msg{};
    msg.what = kMenuMsgTrack;
    msg.where = WEventPointWord(local.v, local.h);
    msg.global = WEventPointWord(global.v, global.h);
    WEventWord(msg, 4) = current;
    WEventWord(msg, 5) = keep ? 1 : 0;
    WEventWord(msg, 7) = 1;
    SendToWindow(menu, &msg);
    return msg;
}

// Opens a pop-up beside the global anchor, placed as pop-ups are (5) within
// the anchor's screen. Returns: its window, or null.
WindHandle OpenAtAnchor(MenuHandle menu, const Rect *anchor, int32 initialItem) {
    Rect screen, rect;
    WGetScreenRect(Point{anchor->top, anchor->left}, &screen);
    PrepScrollingListMenu(menu, anchor, 5, &screen, &rect, initialItem);
    return OpenMenu(menu, &rect);
}

// A press (or a pop-up click) in the open menu's scroll bar runs the bar's
// own loop. Returns: whether the event was such a press.
bool PressInScrollBar(MenuHandle menu, const WEvent &event) {
    if ((event.what != weMouseDown && event.what != wePopupClick) || !MScrollBarVisible(menu)) return false;
    Point local = GlobalOf(event);
    if (WindHandle window = Rec(menu)->window) WGlobalToLocal(window, &local);
    Rect scroll{};
    MGetScrollRect(menu, &scroll);
    if (!DPtInRect(&local, &scroll)) return false;
    DoMenuScrollBarTrack(menu, &scroll, local, int32(event.what));
    return true;
}

// Makes message 22's answer the menu's current item: only an item can be
// chosen, a scroll zone never is.
void TakeTrackAnswer(MenuHandle menu, const WEvent &msg) {
    const int32 answer = int32(WEventWord(msg, 4));
    MenuRec *m = Rec(menu);
    m->currentItem = answer;
    m->currentSelectable = answer > 0 && WEventWord(msg, 7) != 0 ? 1 : 0;
}

// Sends a key step to the menu: the key event itself, then message 21 with
// the current item, the modifiers, the character and the vkey. Returns the
// message with the procedure's answers (word 2 a chosen menu id, word 3 the
// new current item or a kMenuTrack... result).
WEvent SendKey(MenuHandle menu, const WEvent &event) {
    WEvent key = event;
    SendToWindow(menu, &key);
    WEvent msg{};
    msg.what = kMenuMsgKey;
    WEventWord(msg, 3) = Rec(menu)->currentItem;
    WEventWord(msg, 5) = event.modifiers;
    WEventWord(msg, 6) = event.ch;
    WEventWord(msg, 7) = WEventVKeyWord(WEventVKey(event));
    SendToWindow(menu, &msg);
    return msg;
}

class PopUpTracker {
public:
    PopUpTracker(MenuHandle root, int32 kind)
        : root_(root),
          kind_(kind),
          // The bar kinds track a bar whether or not its owner flagged it:
          // its window is the window the bar lies in, never to be closed.
          barRoot_(Rec(root)->isMenuBar || kind == kMPopUpBarMouse || kind == kMPopUpBarKeys),
          savedHot_(gMGConfigSettings.hotMenus) {}
    // "hotMenus" comes back however tracking ends.
    ~PopUpTracker() { gMGConfigSettings.hotMenus = savedHot_; }

    int32 Run(const Rect *anchor, int32 initialItem, int32 *menuId, int32 *item);

private:
    enum State {
        kShow = 1,            // redraw the open menus
        kEnter,               // a menu is entered afresh
        kWait,
        kHandle,              // act on the event
        kIntoSubMenu,         // the latest submenu becomes the tracked menu
        kOnParentItem,        // the pointer rests on the item of the open submenu
        kGraceStart,
        kGrace,               // moving through the band toward the submenu
        kKeyWait,
        kKeyIntoSubMenu,
        kKeyHandle,
        kHotStart,            // hot mode, before the pointer was moved
        kHotOnParentItem,
        kCancel,
        kDone,
    };

    void Track(MenuHandle menu);
    void Wait();
    bool InMenus(Point global) const { return PtInMenus(global, root_) != nullptr; }
    // The deepest open submenu of the chain: the global rect of the item it
    // was opened from (empty when no submenu is open), its own global rect
    // and whether it lies left of its item. The same however it was reached:
    // by opening it, or by closing the submenus below it.
    Rect ParentItemRect() const {
        MenuHandle sub = MDeepestSubMenu(root_);
        return sub ? Rec(sub)->parentItemRect : Rect{0, 0, 0, 0};
    }
    Rect SubMenuRect() const { return MOpenedRect(MDeepestSubMenu(root_)); }
    bool OpensLeftward() const {
        MenuHandle sub = MDeepestSubMenu(root_);
        return sub && Rec(sub)->opensLeftward;
    }
    bool IsMovement() const;
    void RedrawChain();
    State Handle();
    State HandleMovement();
    State HandleKey();
    State HotWait(bool onParentItem);
    State FallBack(int32 code);
    void ClosePending();
    State Choose(int32 id, int32 n) {
        id_ = id;
        item_ = n;
        return kDone;
    }
    State EndWithNothing() { return Choose(0, 0); }

    MenuHandle root_;
    const int32 kind_;
    const bool barRoot_;
    const int32 savedHot_;
    MenuHandle tracked_ = nullptr;
    WEvent ev_{};
    bool carry_ = false;         // the event is handled again without a wait
    bool clickOutside_ = false;  // the event is a press outside the menus taken as a release
    bool subFlag_ = false;       // the current item owns a usable submenu
    MenuHandle pending_ = nullptr, left_ = nullptr;
    uint32 pendingSince_ = 0;
    bool firstMove_ = false;
    Rect grace_{};
    uint32 graceDeadline_ = 0;
    Point graceRef_{};
    Point graceStart_{};
    bool cancel_ = false;
    int32 id_ = 0, item_ = 0;
    int32 result_ = kMPopUpDone;
};

void PopUpTracker::Track(MenuHandle menu) {
    tracked_ = menu;
    // A menu with a scroll bar is used with the button up.
    if (menu && Rec(menu)->hasScrollBar) gMGConfigSettings.hotMenus = 1;
}

// Waits for the next event; a press outside the tracked menu and its open
// submenus counts as a release there.
void PopUpTracker::Wait() {
    if (carry_) {
        carry_ = false;
        return;
    }
    WGetTrackEvent(&ev_, kWaitTimeout);
    clickOutside_ = false;
    if (ev_.what == weMouseDown && !PtInMenus(GlobalOf(ev_), tracked_)) {
        Rec(tracked_)->currentSelectable = 0;
        ev_.what = weMouseUp;
        clickOutside_ = true;
    }
}

bool PopUpTracker::IsMovement() const {
    const bool scrollBar = Rec(tracked_)->hasScrollBar != 0;
    if (scrollBar && (ev_.what == weMouseDown || ev_.what == wePopupClick)) return true;
    return (!scrollBar || (ev_.modifiers & kButtonsHeld)) && (ev_.what == weMouseMove || ev_.what == weMouseIdle);
}

void PopUpTracker::RedrawChain() {
    MenuHandle m = root_;
    for (int32 depth = 0; m && depth < kLMenuMaxNesting; ++depth, m = Rec(m)->openSubMenu)
        if (m != root_ || !barRoot_) MRedrawMenuWindow(m);
}

// Closes the submenu of the pending menu: the pointer stayed out of it.
void PopUpTracker::ClosePending() {
    if (MenuHandle sub = Rec(pending_)->openSubMenu) {
        Rec(pending_)->openSubMenu = nullptr;
        CloseMenu(sub, pending_);
        RedrawChain();
    }
    pending_ = left_ = nullptr;
}

PopUpTracker::State PopUpTracker::Handle() {
    State next = kWait;
    switch (ev_.what) {
        case weMouseUp:
            if (subFlag_) {
                if (::Hot() && PtInMenus(GlobalOf(ev_), root_) == tracked_)
                    return Rec(tracked_)->currentItem ? kKeyWait : kKeyIntoSubMenu;
                return EndWithNothing();
            }
            if (Rec(tracked_)->currentSelectable || (gIgnoreDisabledStatus && Rec(tracked_)->currentItem > 0))
                return Choose(Rec(tracked_)->menuID, Rec(tracked_)->currentItem);
            if (!::Hot() || clickOutside_) return EndWithNothing();
            return kWait;
        case weTrackEnd: return EndWithNothing();
        case wePopupClick:
            if (!InMenus(GlobalOf(ev_))) return kCancel;
            if (IsMovement()) next = HandleMovement();
            break;
        case weKey: next = HandleKey(); break;
        default:
            if (IsMovement()) next = HandleMovement();
            break;
    }
    if (next == kDone) return next;
    if (pending_ && (next != kWait || MilliSecs() - pendingSince_ > kPendingDelay)) ClosePending();
    return next;
}

PopUpTracker::State PopUpTracker::HandleMovement() {
    const Point global = GlobalOf(ev_);
    MenuHandle under = PtInMenus(global, root_);
    if ((kind_ == kMPopUpBarMouse || kind_ == kMPopUpBarKeys) && under == root_) {
        gMenuPt = global;
        id_ = kMPopUpBackInBar;
        item_ = 0;
        return kDone;
    }
    if (under && under != tracked_ && !pending_) {
        left_ = tracked_;
        pendingSince_ = MilliSecs();
        pending_ = under;
        Track(under);
    } else if (pending_ && under == left_) {
        // Back in time: the pending menu shows the item of its submenu again.
        SendTrack(pending_, global, Rec(pending_)->currentItem, true);
        pending_ = nullptr;
        Track(left_);
        left_ = nullptr;
    }
    if (::Hot() && firstMove_ && (kind_ == kMPopUpAtAnchor || kind_ == kMPopUpSubMenu)) {
        firstMove_ = false;
        return kHotStart;
    }
    const bool onParentItem = MPtInRectEdges(global, ParentItemRect());
    State next = onParentItem ? kOnParentItem : kWait;
    if (PressInScrollBar(tracked_, ev_)) {
        // The scroll bar's loop may have taken the end of tracking.
        if (WTrackEndReported()) return EndWithNothing();
        return next;
    }
    const WEvent msg = SendTrack(tracked_, global, Rec(tracked_)->currentItem, onParentItem);
    subFlag_ = WEventWord(msg, 6) != 0;
    if (int32(WEventWord(msg, 4)) == kMenuTrackIntoSubMenu) {
        pending_ = left_ = nullptr;
        return kIntoSubMenu;
    }
    TakeTrackAnswer(tracked_, msg);
    return next;
}

PopUpTracker::State PopUpTracker::HandleKey() {
    if (::Hot()) {
        MenuRec *m = Rec(tracked_);
        if (m->currentItem < 1 || m->currentItem > m->itemCount) m->currentItem = 0;
        return kKeyHandle;
    }
    WEvent key = ev_;
    SendToWindow(tracked_, &key);
    return kWait;
}

// The hot states: the menus stay open with the button up until the pointer
// is moved into them.
PopUpTracker::State PopUpTracker::HotWait(bool onParentItem) {
    QB_ASSERT(::Hot());
    Wait();
    const bool scrollBar = Rec(tracked_)->hasScrollBar != 0;
    switch (ev_.what) {
        case weTrackEnd: return EndWithNothing();
        case weMouseDown:
            if (!scrollBar) ev_.what = weMouseMove;
            return kHandle;
        case weMouseUp:
            if (scrollBar && !Rec(tracked_)->currentSelectable) return kWait;
            return kHandle;
        case weMouseMove:
            if (!InMenus(GlobalOf(ev_))) return onParentItem ? kHotOnParentItem : kHotStart;
            if (onParentItem) return kOnParentItem;
            return kHandle;
        case weKey:
        case weKeyRepeat:
        case wePopupClick: return kHandle;
        default: return onParentItem ? kHotOnParentItem : kHotStart;
    }
}

// Falls back from the keyboard's -2 (to the root), -3 and -4 (one level).
PopUpTracker::State PopUpTracker::FallBack(int32 code) {
    pending_ = left_ = nullptr;
    MenuHandle target = root_;
    if (code != kMenuTrackNextMenu) {
        MenuHandle parent = nullptr, deepest = root_;
        for (int32 depth = 0; Rec(deepest)->openSubMenu && depth < kLMenuMaxNesting; ++depth) {
            parent = deepest;
            deepest = Rec(deepest)->openSubMenu;
        }
        if (!parent) return EndWithNothing();
        target = parent;
    }
    if (MenuHandle sub = Rec(target)->openSubMenu) {
        Rec(target)->openSubMenu = nullptr;
        CloseMenu(sub, target);
    }
    RedrawChain();
    Track(target);
    if (target != root_) return kKeyWait;
    if (kind_ == kMPopUpBarMouse || kind_ == kMPopUpBarKeys) {
        result_ = code;
        return EndWithNothing();
    }
    return kKeyWait;
}

int32 PopUpTracker::Run(const Rect *anchor, int32 initialItem, int32 *menuId, int32 *item) {
    State state = kShow;
    switch (kind_) {
        case kMPopUpAtAnchor: {
            QB_ASSERT(anchor);
            if (!anchor) return kMPopUpDone;
            OpenAtAnchor(root_, anchor, initialItem);
            Track(root_);
            firstMove_ = ::Hot();
            cancel_ = !::Hot();
            state = kShow;
            break;
        }
        case kMPopUpBarMouse:
        case kMPopUpSubMenu: state = kIntoSubMenu; break;
        case kMPopUpBarKeys:
            if (!Rec(root_)->openSubMenu) {
                DBAssert(kDBSource, __LINE__, "MDoPopUp: no menu to track");
                return kMPopUpDone;
            }
            Track(Rec(root_)->openSubMenu);
            state = kKeyIntoSubMenu;
            break;
        default: DBAssert(kDBSource, __LINE__, "MDoPopUp: unknown kind"); return kMPopUpDone;
    }
    WEndTrack();
    WStartTrack();
    while (state != kDone) {
        switch (state) {
            case kShow:
                RedrawChain();
                state = kEnter;
                break;
            case kEnter:
                if (!Rec(tracked_)->hasScrollBar) Rec(tracked_)->currentItem = 0;
                subFlag_ = false;
                state = kWait;
                break;
            case kWait:
                Wait();
                state = kHandle;
                break;
            case kHandle: state = Handle(); break;
            case kIntoSubMenu:
                if (!gMTrack.lastSubMenu) {
                    // The submenu could not be opened: stay where we are.
                    if (!tracked_) {
                        DBAssert(kDBSource, __LINE__, "MDoPopUp: no menu to track");
                        state = kDone;
                        break;
                    }
                    state = kWait;
                    break;
                }
                Track(gMTrack.lastSubMenu);
                state = kOnParentItem;
                break;
            case kOnParentItem: {
                Wait();
                const Point global = GlobalOf(ev_);
                if (ev_.what == weTrackEnd) {
                    state = EndWithNothing();
                } else if (ev_.what == weMouseUp) {
                    if (!::Hot() || clickOutside_) {
                        ev_.what = weMouseMove;  // nothing to drop through
                        state = EndWithNothing();
                    } else {
                        state = kHotOnParentItem;
                    }
                } else if (ev_.what == weKey && ::Hot()) {
                    state = kHandle;
                } else if (ev_.what == wePopupClick && !InMenus(global)) {
                    state = kCancel;
                } else if (MPtInRectEdges(global, SubMenuRect())) {
                    Rec(tracked_)->currentItem = 0;
                    subFlag_ = false;
                    state = kHandle;
                } else if (!MPtInRectEdges(global, ParentItemRect())) {
                    graceStart_ = global;
                    state = kGraceStart;
                }
                break;
            }
            case kGraceStart: {
                const Rect sub = SubMenuRect();
                const int32 v = graceStart_.v, h = graceStart_.h;
                grace_ = Rect{0, 0, 0, 0};
                gMTrack.graceAbove = false;
                if (v < sub.top && !barRoot_) {
                    grace_ = Rect{Pin16(v - kGraceMargin), sub.left, sub.top, sub.right};
                    gMTrack.graceAbove = true;
                } else if (v <= sub.bottom) {
                    grace_ = OpensLeftward() ? Rect{sub.top, sub.right, sub.bottom, Pin16(h + kGraceMargin)}
                                             : Rect{sub.top, Pin16(h - kGraceMargin), sub.bottom, sub.left};
                }
                graceDeadline_ = MilliSecs() + kGraceDelay;
                graceRef_ = graceStart_;
                state = kGrace;
                break;
            }
            case kGrace: {
                Wait();
                if (ev_.what != weMouseMove && ev_.what != weMouseIdle) {
                    // A press, a release, a key or the end of tracking is
                    // handled as in the tracked menu.
                    carry_ = true;
                    state = kEnter;
                    break;
                }
                const Point pt = GlobalOf(ev_);
                if (MPtInRectEdges(pt, SubMenuRect()) || !DPtInRect(&pt, &grace_)) {
                    state = kEnter;
                    break;
                }
                const uint32 now = MilliSecs();
                if (int32(now - graceDeadline_) > 0) {
                    // Points differ by up to 65535 per axis: the squares
                    // need more than 32 bits.
                    const int64 dv = int64(pt.v) - graceRef_.v, dh = int64(pt.h) - graceRef_.h;
                    if (dv * dv + dh * dh < int64(kGraceStep) * kGraceStep) {
                        state = kEnter;
                        break;
                    }
                    graceDeadline_ = now + kGraceDelay;
                    graceRef_ = pt;
                }
                if (gMTrack.graceAbove)
                    grace_.top = Pin16(pt.v - kGraceMargin);
                else if (OpensLeftward())
                    grace_.right = Pin16(pt.h + kGraceMargin);
                else
                    grace_.left = Pin16(pt.h - kGraceMargin);
                break;
            }
            case kKeyWait:
                Wait();
                state = kKeyHandle;
                break;
            case kKeyIntoSubMenu: {
                WEvent msg{};
                msg.what = kMenuMsgKey;
                WEventWord(msg, 7) = WEventVKeyWord(vkDown);
                SendToWindow(tracked_, &msg);
                const int32 answer = int32(WEventWord(msg, 3));
                Rec(tracked_)->currentItem = answer < 0 ? 0 : answer;
                state = kKeyWait;
                break;
            }
            case kKeyHandle: {
                const Point global = GlobalOf(ev_);
                state = kKeyWait;
                switch (ev_.what) {
                    case weMouseDown:
                        if (!Rec(tracked_)->hasScrollBar) ev_.what = weMouseMove;
                        state = kHandle;
                        break;
                    case weMouseUp:
                        state = kHandle;
                        break;
                    case weTrackEnd: state = EndWithNothing(); break;
                    case wePopupClick:
                        if (!InMenus(global)) state = kCancel;
                        break;
                    case weMouseMove:
                    case weMouseIdle:
                        if (!::Hot()) break;
                        firstMove_ = false;
                        if (ev_.what == weMouseMove && InMenus(global)) {
                            state = kHandle;
                        }
                        break;
                    case weKey:
                    case weKeyRepeat: {
                        const int16 vkey = WEventVKey(ev_);
                        if (vkey == vkPopupMenuBar) {
                            state = EndWithNothing();
                            break;
                        }
                        if (Rec(tracked_)->hasScrollBar && (vkey == vkLeft || vkey == vkRight)) break;
                        const WEvent msg = SendKey(tracked_, ev_);
                        const int32 answer = int32(WEventWord(msg, 3));
                        if (answer == kMenuTrackIntoSubMenu) {
                            pending_ = left_ = nullptr;
                            if (gMTrack.lastSubMenu) {
                                Track(gMTrack.lastSubMenu);
                                state = kKeyIntoSubMenu;
                            }
                        } else if (answer == kMenuTrackNextMenu || answer == kMenuTrackBack ||
                                   answer == kMenuTrackCancel) {
                            state = FallBack(answer);
                        } else if (int32 id = int32(WEventWord(msg, 2))) {
                            state = Choose(id, answer);
                        } else {
                            Rec(tracked_)->currentItem = answer;
                        }
                        break;
                    }
                    default: break;
                }
                break;
            }
            case kHotStart: state = HotWait(false); break;
            case kHotOnParentItem: state = HotWait(true); break;
            case kCancel:
                id_ = item_ = 0;
                cancel_ = true;
                state = kDone;
                break;
            case kDone: break;
        }
    }

    WEndTrack();
    MenuHandle chain = barRoot_ ? Rec(root_)->openSubMenu : root_;
    if (!InMenus(GlobalOf(ev_))) DropThroughCommand(&ev_, cancel_, clickOutside_);
    if (chain != root_) Rec(root_)->openSubMenu = nullptr;
    CloseMenu(chain, nullptr);
    if (kind_ == kMPopUpSubMenu)
        if (WindHandle doc = WActiveDocWind()) WSetFocus(doc);
    if (menuId) *menuId = id_;
    if (item) *item = item_;
    return result_;
}

}  // namespace

extern "C" int32 MDoPopUp(MenuHandle menu, const Rect *anchor, int32, int32 *menuId, int32 *item, int32 kind,
                          int32 initialItem, int32) {
    if (menuId) *menuId = 0;
    if (item) *item = 0;
    QB_ASSERT(menu);
    if (!menu) return kMPopUpDone;
    if (initialItem < 0) initialItem = 0;
    if (initialItem > Rec(menu)->itemCount) initialItem = Rec(menu)->itemCount;
    PopUpTracker tracker(menu, kind);
    return tracker.Run(anchor, initialItem, menuId, item);
}

namespace menu_track_door_defaults {

void popUp(MenuHandle menu, const Rect *global, int32 *menuId, int32 *item, int32 initialItem) {
    MDoPopUp(menu, global, 0, menuId, item, kMPopUpAtAnchor, initialItem, 0);
}

}  // namespace menu_track_door_defaults

QB_HOOK_DEFINE(MenuTrackDoor, MenuTrackDoor, QB_MENU_TRACK_DOOR, menu_track_door_defaults)

extern "C" int32 MTrackPopUp2(MenuHandle menu, const Rect *rect, int32 *menuId, int32 *item, int32,
                              int32 initialItem, int32) {
    if (menuId) *menuId = 0;
    if (item) *item = 0;
    QB_ASSERT(menu && rect);
    if (!menu || !rect) return 0;
    const int32 count = Rec(menu)->itemCount;
    if (initialItem < 0) initialItem = 0;
    if (initialItem > count) initialItem = count;
    Rect global = *rect;
    WLocalToGlobalRect(kWindCurrent, &global);
    const int32 savedCursor = WSetRootCursor(-1);
    int32 id = 0, n = 0;
    gMenuTrackDoor.popUp(menu, &global, &id, &n, initialItem);
    WSetRootCursor(savedCursor);
    if (!id || !n) return 0;
    if (menuId) *menuId = id;
    if (item) *item = n;
    return 1;
}

extern "C" int32 MTrackPopUp(MenuHandle menu, Point point, int32 *menuId, int32 *item, int32 unused,
                             int32 initialItem, int32 unused2) {
    const Rect rect{point.v, point.h, point.v, point.h};
    return MTrackPopUp2(menu, &rect, menuId, item, unused, initialItem, unused2);
}

extern "C" WindHandle MOpenPopUp(MenuHandle menu, const Rect *anchor, int32 initialItem) {
    QB_ASSERT(menu && anchor);
    if (!menu || !anchor) return nullptr;
    initialItem = initialItem < 0 ? 0 : initialItem > Rec(menu)->itemCount ? Rec(menu)->itemCount : initialItem;
    WindHandle window = OpenAtAnchor(menu, anchor, initialItem);
    if (initialItem > 0) MScrollToItem(menu, initialItem, 1);
    return window;
}

extern "C" int32 MTrackMenuPointer(MenuHandle menu, const WEvent *event) {
    QB_ASSERT(menu && event);
    if (!menu || !event) return 0;
    if (!PressInScrollBar(menu, *event)) {
        const WEvent msg = SendTrack(menu, GlobalOf(*event), Rec(menu)->currentItem, false);
        // A submenu opened from the item is not followed: the menus owners
        // track themselves have none.
        if (int32(WEventWord(msg, 4)) != kMenuTrackIntoSubMenu) TakeTrackAnswer(menu, msg);
    }
    return Rec(menu)->currentSelectable;
}

extern "C" int32 MTrackMenuKey(MenuHandle menu, const WEvent *event) {
    QB_ASSERT(menu && event);
    if (!menu || !event) return 0;
    const WEvent msg = SendKey(menu, *event);
    const int32 answer = int32(WEventWord(msg, 3));
    if (answer > 0) Rec(menu)->currentItem = answer;
    return Rec(menu)->currentItem > 0 ? Rec(menu)->currentItem : 0;
}
