// Menu bars drawn by their windows in a strip of the content: the titles'
// cells, drawing the bar and its titles, the bar loop that pulls the titles'
// menus down with the mouse or the keyboard (the tracker follows each menu),
// the keyboard walk of vkPopupMenuBar and the command of a choice. Used by
// the windows that have menus, the menu keys and the main loop.
#include "windows/menubar.h"

#include <algorithm>
#include <vector>

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "platform/mgconfig.h"
#include "windows/keys.h"
#include "windows/listmenu.h"
#include "windows/listmenu_internal.h"
#include "windows/menukeys.h"
#include "windows/menutrack.h"
#include "windows/widle.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"
#include "windows/wtrack.h"

namespace {

// How long a wait of the bar asks for an event: idle events at least this
// often, as the tracker's waits have them.
constexpr int32 kBarWaitMs = 100;
// Justification of a title in its cell: one line, centred.
constexpr int32 kTitleBoxFlags = 32;

MenuRec *Rec(MenuHandle menu) { return *menu; }

// The title's name and what the bar knows of its item.
struct Title {
    uint8 name[256];
    MenuItemInfo info;
};

void GetTitle(MenuHandle bar, int32 n, Title *title) {
    MGetItemName(bar, n, title->name);
    MGetItemInfo(bar, n, &title->info);
}

// The cells of the first titles (at most limit), laid out from the bar's
// left edge between top and bottom: each as wide as its title in the bar's
// font plus the larger of the width of "W" and 6 pixels.
std::vector<Rect> LayOutTitles(MenuHandle bar, const Rect &rect, int32 top, int32 bottom, int32 limit) {
    std::vector<Rect> cells;
    const int32 count = std::min(MCountItems(bar), limit);
    if (count <= 0) return cells;
    cells.reserve(size_t(count));
    const FontId font = Rec(bar)->font;
    int16 size[2];
    TTextSize("W", 1, font, size);
    const int32 pad = std::max<int32>(size[1], 6);
    int32 left = rect.left;
    for (int32 n = 1; n <= count; ++n) {
        uint8 name[256];
        MGetItemName(bar, n, name);
        TTextSize(reinterpret_cast<const char *>(name + 1), name[0], font, size);
        const int32 right = left + size[1] + pad;
        cells.push_back(Rect{Pin16(top), Pin16(left), Pin16(bottom), Pin16(right)});
        left = right;
    }
    return cells;
}

// The cells of the titles that tracking looks at, in the bar's rect with its
// bottom line taken away: they start twice the row spacing below its top.
std::vector<Rect> TrackedCells(MenuHandle bar, const Rect &rect) {
    return LayOutTitles(bar, rect, rect.top + 2 * gMGSystemSizeSettings.menuRowSpacing, rect.bottom,
                        kMBarMaxTitles);
}

// The title under the local point: none outside the bar or without titles;
// title 1 up to its right edge (so also left of it); else the first title
// whose right edge is at or beyond the point; none beyond the last.
int32 TitleAt(const Rect &bar, const std::vector<Rect> &cells, Point pt) {
    if (cells.empty() || !DPtInRect(&pt, &bar)) return 0;
    for (size_t i = 0; i < cells.size(); ++i)
        if (pt.h <= cells[i].right) return int32(i) + 1;
    return 0;
}

// Narrows the clip of the current port to a rectangle for a scope: through
// the current window's clip when there is one, else the port's own.
class BarClip {
public:
    explicit BarClip(const Rect &r) {
        if (gCurWind)
            WLimitClip(&r, &save_);
        else
            WSetClipRect(&r, &save_);
    }
    ~BarClip() { WRestoreClip(&save_); }
    BarClip(const BarClip &) = delete;
    BarClip &operator=(const BarClip &) = delete;

private:
    WClipSave save_{};
};

// Draws title n of the bar in its cell of the current port, highlighted or
// not; a disabled title in grey, or stippled where grey cannot be seen.
void DrawTitle(MenuHandle bar, int32 n, const Rect &cell, bool highlighted) {
    Title title;
    GetTitle(bar, n, &title);
    DColorBlock c{DColor(gMGConfigSettings.menubarForeground), DColor(gMGConfigSettings.menubarBackground),
                  gMenuBarColorsFGHint, gMenuBarColorsBGHint};
    if (highlighted)
        c = DColorBlock{DColor(gMGColorSettings.hiliteText), DColor(gMGColorSettings.hiliteBackground),
                        gMenuBarColorsBGHint, gMenuBarColorsFGHint};
    const DColor barBackground = DColor(gMGConfigSettings.menubarBackground);
    const bool dimmed = !title.info.enabled;
    const bool stipple = dimmed && LMenuGreyIndistinct(barBackground);
    DColor text = c.fore;
    if (dimmed) text = stipple ? c.bwFore : kLMenuDimmedGrey;

    DSelectNormPen(c.back, c.bwBack);
    DPaintRect(&cell);
    const DColorBlock textColours{text, kDColorNone, c.bwFore, kDColorNone};
    TBox(&cell, kTitleBoxFlags, reinterpret_cast<const char *>(title.name + 1), title.name[0], Rec(bar)->font,
         &textColours);
    if (stipple) DGrayOutRect(&cell, barBackground);
}

// Searches menu and, depth first, the submenus of its items (of list menus)
// for the menu with the id. Menus already searched are not searched again,
// and the search goes no deeper than the list menus' nesting limit, so a
// menu among its own submenus ends it.
MenuHandle FindMenu(MenuHandle menu, int32 menuId, int32 depth, std::vector<MenuHandle> *seen) {
    if (!menu || depth > kLMenuMaxNesting) return nullptr;
    if (std::find(seen->begin(), seen->end(), menu) != seen->end()) return nullptr;
    seen->push_back(menu);
    if (MGetMenuID(menu) == menuId) return menu;
    if (!IsListMenu(menu)) return nullptr;
    const int32 count = MCountItems(menu);
    for (int32 n = 1; n <= count; ++n) {
        MenuItemInfo info;
        MGetItemInfo(menu, n, &info);
        if (MenuHandle found = FindMenu(info.subMenu, menuId, depth + 1, seen)) return found;
    }
    return nullptr;
}

// The title before (step -1) or after (step 1) title n of count, the
// first and the last one wrapping round to each other.
int32 NeighbourTitle(int32 n, int32 step, int32 count) {
    if (step < 0) return n > 1 ? n - 1 : count;
    return n < count ? n + 1 : 1;
}

// Starts a wait of the bar's own on tracking events.
struct BarTracking {
    BarTracking() {
        WEndTrack();
        WStartTrack();
    }
    ~BarTracking() { WEndTrack(); }
    BarTracking(const BarTracking &) = delete;
    BarTracking &operator=(const BarTracking &) = delete;
};

// The local point of a pointer event in the window.
Point LocalPoint(const WEvent &e, WindHandle window) {
    Point p{WEventPointV(e.global), WEventPointH(e.global)};
    WGlobalToLocal(window, &p);
    return p;
}

bool IsPointerEvent(intptr_t what) { return what == weMouseMove || what == weMouseIdle; }

enum BarMode : int32 { kBarMouse = 1, kBarKeys = 2 };

// One run of the bar loop over a bar in the current window.
class BarLoop {
public:
    BarLoop(MenuHandle bar, const Rect &barRect) : bar_(bar), window_(gCurWind) {
        rect_ = barRect;
        rect_.bottom = Pin16(rect_.bottom - 1);
        savedWindow_ = Rec(bar)->window;
        Rec(bar)->rect = rect_;
        Rec(bar)->window = window_;
        cells_ = TrackedCells(bar, rect_);
    }
    ~BarLoop() {
        // The bar keeps no open menu and no window that may go away; its
        // rect stays the strip it was tracked in.
        Rec(bar_)->openSubMenu = nullptr;
        Rec(bar_)->window = savedWindow_;
    }
    BarLoop(const BarLoop &) = delete;
    BarLoop &operator=(const BarLoop &) = delete;

    int32 TitleUnder(Point pt) const { return TitleAt(rect_, cells_, pt); }
    bool InBar(Point pt) const { return DPtInRect(&pt, &rect_); }
    int32 Titles() const { return int32(cells_.size()); }
    WindHandle Window() const { return window_; }

    // Highlights title n (1..Titles()) or draws it plain, in the bar's
    // window and clipped to the bar.
    void Hilite(int32 n, bool on) {
        if (n < 1 || n > Titles() || !window_) return;
        WPortSave save;
        WSetup(window_, &save);
        {
            BarClip clip(rect_);
            DrawTitle(bar_, n, cells_[size_t(n - 1)], on);
        }
        DFlush();
        WRestore(&save);
    }

    // Runs the loop from title (0: none) in the mode; *menuId and *item get
    // the choice, 0 and 0 for none.
    void Run(int32 mode, int32 title, Point last, int32 *menuId, int32 *item) {
        *item = 0;
        *menuId = -1;
        while (*menuId < 0) {
            int32 answer = kMPopUpDone;
            if (title > 0 && title <= Titles()) {
                Title t;
                GetTitle(bar_, title, &t);
                Hilite(title, true);
                if (t.info.subMenu && MCountItems(t.info.subMenu) > 0)
                    answer = PullDown(mode, title, t, &last, menuId, item);
                else
                    answer = WaitOnTitle(mode, title, &last, menuId, item);
                Hilite(title, false);
            }
            if (*menuId >= 0) break;
            switch (answer) {
                case kMPopUpCancel: *menuId = *item = 0; break;
                // The arrows move along the bar by keyboard only; with the
                // mouse the same title's menu opens again.
                case kMPopUpPrevTitle:
                    if (mode == kBarKeys) title = NeighbourTitle(title, -1, Titles());
                    break;
                case kMPopUpNextTitle:
                    if (mode == kBarKeys) title = NeighbourTitle(title, 1, Titles());
                    break;
                default:
                    // The pointer went back into the bar (or, with the
                    // mouse, off a title without a menu): the title under
                    // it opens. Over none, the mouse waits for one, and the
                    // keyboard keeps its title.
                    if (const int32 under = TitleUnder(last))
                        title = under;
                    else if (mode == kBarMouse)
                        title = WaitForTitle(&last, menuId, item);
                    break;
            }
        }
    }

private:
    // Opens the title's menu below its cell and tracks it; the tracker
    // closes it and leaves the bar without an open submenu. Returns the
    // tracker's answer; *last becomes the point where the pointer went back
    // into the bar.
    int32 PullDown(int32 mode, int32 title, const Title &t, Point *last, int32 *menuId, int32 *item) {
        Rect cell = cells_[size_t(title - 1)];
        WLocalToGlobalRect(window_, &cell);
        // A disabled title's menu opens with every item disabled.
        const bool allDisabled = !t.info.enabled;
        if (allDisabled) MSetAllDisabled(1);
        MLaunchSubMenu(bar_, &cell, t.info.subMenu, 1);
        const int32 answer = MDoPopUp(bar_, &cell, 0, menuId, item, mode == kBarKeys ? kMPopUpBarKeys : kMPopUpBarMouse,
                                      0, 0);
        // The keyboard's way out of a menu is no choice: the loop goes on by
        // the answer, whatever the tracker left in the results.
        if (answer == kMPopUpNextTitle || answer == kMPopUpPrevTitle || answer == kMPopUpCancel) {
            *menuId = -1;
            *item = 0;
        }
        if (allDisabled) {
            MSetAllDisabled(0);
            *item = 0;
        }
        Point p = gMenuPt;
        WGlobalToLocal(window_, &p);
        *last = p;
        return answer;
    }

    // A title without a menu: released over it, it is chosen itself; the
    // end of tracking or a release elsewhere chooses nothing; with the
    // mouse a move off it ends the wait (the loop then takes the title
    // under the pointer). By keyboard, Enter chooses it, Escape and the
    // bar's key cancel and the arrows go to the neighbouring titles.
    int32 WaitOnTitle(int32 mode, int32 title, Point *last, int32 *menuId, int32 *item) {
        BarTracking tracking;
        for (;;) {
            WEvent e{};
            WGetTrackEvent(&e, kBarWaitMs);
            if (e.what == weTrackEnd) {
                *menuId = 0;
                return kMPopUpDone;
            }
            if (e.what == weMouseUp) {
                const Point p = LocalPoint(e, window_);
                *last = p;
                if (TitleUnder(p) == title) {
                    *menuId = MGetMenuID(bar_);
                    *item = title;
                } else {
                    *menuId = 0;
                }
                return kMPopUpDone;
            }
            if (mode == kBarMouse && IsPointerEvent(e.what)) {
                const Point p = LocalPoint(e, window_);
                if (TitleUnder(p) != title) {
                    *last = p;
                    return kMPopUpDone;
                }
            }
            if (mode == kBarKeys && (e.what == weKey || e.what == weKeyRepeat)) {
                switch (WEventVKey(e)) {
                    case vkEnter:
                        *menuId = MGetMenuID(bar_);
                        *item = title;
                        return kMPopUpDone;
                    case vkLeft: return kMPopUpPrevTitle;
                    case vkRight: return kMPopUpNextTitle;
                    case vkPopupMenuBar: return kMPopUpCancel;
                    case vkAscii:
                        if (e.ch == 27) return kMPopUpCancel;
                        break;
                    default: break;
                }
            }
        }
    }

    // The pointer is over no title: waits for a release or the end of
    // tracking (nothing chosen) or a move onto a title. Returns that title,
    // or 0 with *menuId 0.
    int32 WaitForTitle(Point *last, int32 *menuId, int32 *item) {
        BarTracking tracking;
        for (;;) {
            WEvent e{};
            WGetTrackEvent(&e, kBarWaitMs);
            if (e.what == weTrackEnd || e.what == weMouseUp) {
                *menuId = *item = 0;
                return 0;
            }
            if (IsPointerEvent(e.what)) {
                *last = LocalPoint(e, window_);
                if (int32 title = TitleUnder(*last)) return title;
            }
        }
    }

    MenuHandle bar_;
    WindHandle window_;
    Rect rect_{};
    WindHandle savedWindow_ = nullptr;
    std::vector<Rect> cells_;
};

// Both nonzero, or all three results 0; the command looked up for a choice.
int32 FinishChoice(MenuHandle bar, int32 *menuId, int32 *item, int32 *command) {
    if (!*menuId || !*item) {
        *menuId = *item = *command = 0;
        return 0;
    }
    *command = MBarItemCommand(bar, *menuId, *item);
    return 1;
}

// The bar's keyboard walk before a menu opens: how it ended.
enum WalkEnd : int32 { kWalkCancel, kWalkOpen, kWalkMouse };

}  // namespace

extern "C" MenuHandle MDrawWMenu(MenuHandle bar, const Rect *rect) {
    if (!bar) bar = gMenuBar;
    if (!rect) return bar;
    const Rect r = *rect;
    BarClip clip(r);
    DSelectNormPen(DColor(gMGConfigSettings.menubarBackground), gMenuBarColorsBGHint);
    DPaintRect(&r);
    DSelectNormPen(0x000000, gBlackHint);
    DMoveTo(r.left, r.bottom - 1);
    DLineTo(r.right - 1, r.bottom - 1);
    if (bar) {
        const std::vector<Rect> cells = LayOutTitles(bar, r, r.top, r.bottom - 1, INT32_MAX);
        for (size_t i = 0; i < cells.size(); ++i) DrawTitle(bar, int32(i) + 1, cells[i], false);
    }
    return bar;
}

extern "C" int32 MTrackWMenu(MenuHandle bar, const Rect *rect, Point point, int32 *menuId, int32 *item,
                             int32 *command) {
    int32 id = 0, n = 0, cmd = 0;
    const int32 cursor = WSetRootCursor(-1);
    if (bar && rect && gCurWind) {
        if (MSendInitMenu(kWindCurrent) == 0) {
            WBeep();
        } else {
            BarLoop loop(bar, *rect);
            loop.Run(kBarMouse, loop.TitleUnder(point), point, &id, &n);
        }
    }
    WSetRootCursor(cursor);
    const int32 chosen = bar ? FinishChoice(bar, &id, &n, &cmd) : 0;
    if (menuId) *menuId = chosen ? id : 0;
    if (item) *item = chosen ? n : 0;
    if (command) *command = chosen ? cmd : 0;
    return chosen;
}

extern "C" void MWalkMenuBarByKeys(MenuHandle bar, const Rect *barRect, const WEvent *event, int32 *menuId,
                                   int32 *item, int32 *command) {
    *menuId = *item = *command = 0;
    if (!bar || !barRect || !event || !gCurWind) return;
    int32 title = 0;
    WalkEnd end = kWalkCancel;
    Point mouse{};
    {
        BarLoop loop(bar, *barRect);
        if (loop.Titles() == 0) return;
        const int32 mnemonic = event->ch ? MCharToItem(bar, int32(event->ch)) : 0;
        if (mnemonic > 0 && mnemonic <= loop.Titles()) {
            title = mnemonic;
            end = kWalkOpen;
        } else if (event->ch) {
            WBeep();
            return;
        } else {
            title = 1;
            BarTracking tracking;
            bool waiting = true;
            loop.Hilite(title, true);
            while (waiting) {
                WEvent e{};
                WGetTrackEvent(&e, kBarWaitMs);
                int32 next = title;
                switch (e.what) {
                    case weTrackEnd: waiting = false; break;
                    case weMouseDown:
                    case wePopupClick:
                        mouse = LocalPoint(e, loop.Window());
                        if (loop.InBar(mouse)) end = kWalkMouse;
                        waiting = false;
                        break;
                    case weKey:
                    case weKeyRepeat:
                        switch (WEventVKey(e)) {
                            case vkLeft: next = NeighbourTitle(title, -1, loop.Titles()); break;
                            case vkRight: next = NeighbourTitle(title, 1, loop.Titles()); break;
                            case vkEnter:
                            case vkUp:
                            case vkDown:
                                end = kWalkOpen;
                                waiting = false;
                                break;
                            case vkPopupMenuBar: waiting = false; break;
                            case vkAscii: {
                                if (e.ch == 27) {
                                    waiting = false;
                                    break;
                                }
                                const int32 m = MCharToItem(bar, int32(e.ch));
                                if (m > 0 && m <= loop.Titles()) {
                                    next = m;
                                    end = kWalkOpen;
                                    waiting = false;
                                } else {
                                    WBeep();
                                }
                                break;
                            }
                            default: break;
                        }
                        break;
                    default: break;
                }
                // The title left, or the walk ended other than by opening it,
                // is drawn plain again.
                if (next != title || (!waiting && end != kWalkOpen)) loop.Hilite(title, false);
                if (next != title && waiting) loop.Hilite(next, true);
                title = next;
            }
        }
        if (end == kWalkOpen) {
            loop.Run(kBarKeys, title, Point{}, menuId, item);
            FinishChoice(bar, menuId, item, command);
        }
    }
    if (end == kWalkMouse) MTrackWMenu(bar, barRect, mouse, menuId, item, command);
}

extern "C" int32 MBarTitleAt(MenuHandle bar, const Rect *barRect, Point point) {
    if (!bar || !barRect) return 0;
    Rect rect = *barRect;
    rect.bottom = Pin16(rect.bottom - 1);
    return TitleAt(rect, TrackedCells(bar, rect), point);
}

extern "C" int32 MBarItemCommand(MenuHandle bar, int32 menuId, int32 item) {
    if (!bar) return 0;
    std::vector<MenuHandle> seen;
    // The bar itself is no title menu: a title chosen itself has no command.
    seen.push_back(bar);
    const int32 count = MCountItems(bar);
    for (int32 n = 1; n <= count; ++n) {
        MenuItemInfo info;
        MGetItemInfo(bar, n, &info);
        if (MenuHandle menu = FindMenu(info.subMenu, menuId, 1, &seen)) {
            MenuItemInfo chosen;
            MGetItemInfo(menu, item, &chosen);
            return chosen.command;
        }
    }
    return 0;
}

extern "C" MenuHandle MSetMenuBar(MenuHandle menu) { return menu; }

extern "C" intptr_t MUpdateBar(intptr_t value) {
    gMenuBarStale = 0;
    return value;
}
