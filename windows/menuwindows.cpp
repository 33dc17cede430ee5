// Open menus as windows: opening and closing a menu's window, the chain of
// open submenus and where a point lies in it, launching a submenu beside
// its item, and handing a click that closed the menus on to the document
// window under it. Used by the tracking loop (menutrack.cpp), the list
// menus' key and pointer steps, menu bars and palette menus.
#include <cstring>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbrect.h"
#include "windows/listmenu.h"
#include "windows/menutrack.h"
#include "windows/menutrack_internal.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wind.h"
#include "windows/wstartup.h"

namespace {

constexpr char kDBSource[] = "menutrack";

// A submenu overlaps its item by this much, and keeps this far from the
// screen's edges.
constexpr int32 kSubMenuOverlap = 5;
constexpr int32 kScreenMargin = 4;

const uint8 kEmptyTitle[] = {0};

MenuRec *Rec(MenuHandle menu) { return *menu; }

// The menu window's event procedure: the window's events reach the menu's
// procedure as menu messages.
int32 MenuWindProc(WEvent *event, intptr_t refCon) {
    return MCallProcWithEvent(reinterpret_cast<MenuHandle>(refCon), event);
}

bool InMenuRect(MenuHandle menu, Point global) {
    WindHandle window = Rec(menu)->window;
    if (!window) return false;
    Point local = global;
    WGlobalToLocal(window, &local);
    return MPtInRectEdges(local, Rec(menu)->rect);
}

bool IsListedWindow(WindHandle window) {
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w))
        if (w == window) return true;
    return false;
}

}  // namespace

MTrackState gMTrack;

int32 MCallProcWithEvent(MenuHandle menu, WEvent *event) {
    if (!menu || !event) return 0;
    MenuMsg msg;
    static_assert(sizeof msg == sizeof *event);
    std::memcpy(&msg, event, sizeof msg);
    const int32 result = MCallProc(menu, &msg);
    std::memcpy(event, &msg, sizeof msg);
    return result;
}

bool MPtInRectEdges(Point pt, const Rect &r) {
    if (DEmptyRect(&r)) return false;
    return pt.v >= r.top && pt.v <= r.bottom && pt.h >= r.left && pt.h <= r.right;
}

void MRedrawMenuWindow(MenuHandle menu) {
    WindHandle window = menu ? Rec(menu)->window : nullptr;
    if (!window) return;
    WInvalRect(window, nullptr);
    WUpdate(window);
}

extern "C" WindHandle OpenMenu(MenuHandle menu, const Rect *rect) {
    QB_ASSERT(menu && rect);
    if (!menu || !rect) return nullptr;
    Rect bounds = *rect;
    DOffsetRect(&bounds, 1, 1);
    WindHandle window = WCreate(kWStyleMenu, kEmptyTitle, MenuWindProc, &bounds, 0, 1, intptr_t(menu));
    if (!window) return nullptr;
    MenuRec *m = Rec(menu);
    m->currentItem = 0;
    m->currentSelectable = 0;
    m->window = window;
    gWM.openMenu = intptr_t(window);
    return window;
}

extern "C" void CloseMenu(MenuHandle menu, MenuHandle parent) {
    if (menu) {
        if (MenuHandle sub = Rec(menu)->openSubMenu) {
            Rec(menu)->openSubMenu = nullptr;
            // A menu is never its own submenu in an open chain (launching
            // refuses it), but a cut chain must not close it twice.
            if (sub != menu) CloseMenu(sub, menu);
        }
        if (WindHandle window = Rec(menu)->window) {
            Rec(menu)->window = nullptr;
            WDestroy(window);  // hides it first
        }
        // Rows were fitted to a screen: the next opening measures anew.
        if (Rec(menu)->visibleCount != Rec(menu)->itemCount) MInvalSize(menu);
        Rec(menu)->openSubMenu = nullptr;
        // The menu is nobody's open submenu any more: its old item must not
        // count as part of the menus when it is opened as a root later.
        Rec(menu)->parentItemRect = Rect{0, 0, 0, 0};
        if (gMTrack.lastSubMenu == menu) gMTrack.lastSubMenu = nullptr;
    }
    gWM.openMenu = parent ? intptr_t(Rec(parent)->window) : 0;
}

MenuHandle MDeepestSubMenu(MenuHandle root) {
    MenuHandle deepest = nullptr;
    // The chain is short; the bound only guards against a cycle.
    for (int32 depth = 0; root && Rec(root)->openSubMenu && depth < kLMenuMaxNesting; ++depth)
        deepest = root = Rec(root)->openSubMenu;
    return deepest;
}

Rect MOpenedRect(MenuHandle menu) {
    Rect r{0, 0, 0, 0};
    if (!menu || !Rec(menu)->window) return r;
    WGetBounds(Rec(menu)->window, &r);
    DOffsetRect(&r, -1, -1);  // OpenMenu moved the bounds by a pixel
    return r;
}

extern "C" MenuHandle PtInMenus(Point global, MenuHandle menu) {
    MenuHandle found = nullptr;
    // The chain is short; the bound only guards against a cycle.
    for (int32 depth = 0; menu && depth < kLMenuMaxNesting; ++depth, menu = Rec(menu)->openSubMenu)
        if (InMenuRect(menu, global) || MPtInRectEdges(global, Rec(menu)->parentItemRect)) found = menu;
    return found;
}

extern "C" int32 MLaunchSubMenu(MenuHandle parent, const Rect *itemRect, MenuHandle submenu, int32 fromBar) {
    QB_ASSERT(parent && itemRect && submenu);
    if (!parent || !itemRect || !submenu) return itemRect ? itemRect->left : 0;
    const Rect item = *itemRect;
    if (MenuHandle old = Rec(parent)->openSubMenu) {
        Rec(parent)->openSubMenu = nullptr;
        CloseMenu(old, parent);
    }
    // A menu that is open already (the parent itself, or a menu higher in
    // the chain that is among its own submenus) cannot open a second time.
    if (submenu == parent || Rec(submenu)->window) {
        gMTrack.lastSubMenu = nullptr;
        return item.left;
    }
    Rec(parent)->openSubMenu = submenu;
    Rec(submenu)->currentItem = 0;

    Rect screen;
    WGetScreenRect(Point{item.top, item.left}, &screen);
    Rect placed;
    PrepScrollingListMenu(submenu, &item, fromBar ? 5 : 8, &screen, &placed, 0);
    const Rect size = Rec(submenu)->rect;
    QB_ASSERT(size.top == 0 && size.left == 0);
    const int32 width = RectWidth(&size), height = RectHeight(&size);

    int32 left, top;
    bool leftward = false;
    if (fromBar) {
        left = item.left;
        top = item.bottom;
        if (top + height > screen.bottom && item.top - screen.top > height + kScreenMargin) top = item.top - height;
    } else {
        if (Rec(parent)->opensLeftward)
            leftward = item.left - width + kSubMenuOverlap > screen.left;
        else
            leftward = item.right - kSubMenuOverlap + width > screen.right;
        left = leftward ? item.left - width + kSubMenuOverlap : item.right - kSubMenuOverlap;
        MenuMsg msg = MMakeMsg(kMenuMsgLaunchSubMenu);
        MCallProc(parent, &msg);
        const int32 offset = int16(uint16(uint32(msg.w[7])));
        top = item.top + offset;
        if (top + height > screen.bottom - kScreenMargin) top = screen.bottom - kScreenMargin - height;
    }
    // Inside the screen, the top-left edges winning over the others.
    if (left + width > screen.right - kScreenMargin) left = screen.right - kScreenMargin - width;
    if (top + height > screen.bottom) top = screen.bottom - height;
    if (left < screen.left + kScreenMargin) left = screen.left + kScreenMargin;
    if (top < screen.top + kScreenMargin) top = screen.top + kScreenMargin;
    const Rect rect{Pin16(top), Pin16(left), Pin16(top + height), Pin16(left + width)};

    OpenMenu(submenu, &rect);
    MRedrawMenuWindow(submenu);
    Rec(submenu)->parentItemRect = item;
    Rec(submenu)->opensLeftward = leftward ? 1 : 0;
    Rec(submenu)->openSubMenu = nullptr;
    gMTrack.lastSubMenu = submenu;
    return rect.left;
}

extern "C" void DropThroughCommand(const WEvent *event, int32 cancel, int32 click) {
    if (!event || !gMGConfigSettings.dropThroughClicks) return;
    if (gNestingLevel.load(std::memory_order_relaxed) != 1) return;
    const intptr_t what = event->what;
    if (what != weMouseDown && what != weMouseUp && what != wePopupClick) return;
    WindHandle window = reinterpret_cast<WindHandle>(event->window);
    // The event may name a window that has gone since, or none.
    if (!window || !IsListedWindow(window)) return;
    if (((*window)->style & kWStyleDocWindow) != kWStyleDocWindow) return;
    WEvent post = *event;
    Point local{WEventPointV(post.global), WEventPointH(post.global)};
    WGlobalToLocal(window, &local);
    post.where = WEventPointWord(local.v, local.h);
    if (what == weMouseUp) {
        if (!click || cancel) return;
        post.what = weMouseDown;
    }
    WPostEvent(&post, 0, kWPostAnyLoop);
}
