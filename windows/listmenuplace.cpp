// Placing and scrolling open list menus: where a menu opens beside its anchor
// and which rows it shows on the screen, scrolling an open menu to an item
// (arrow rows or a scroll bar), the pointer's scroll step and the scroll
// bar's tracking, and the screen fitting of pop-ups. Used by the tracker.
#include <algorithm>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbrect.h"
#include "windows/listmenu.h"
#include "windows/listmenu_internal.h"
#include "windows/menu_internal.h"
#include "windows/menutrack.h"
#include "windows/scrollbar.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wtrack.h"

namespace {

constexpr char kDBSource[] = "listmenuplace";

// Pop-ups keep this far from the screen's right and bottom edges.
constexpr int32 kEdgeMargin = 4;
// A pop-up's anchor with this many rows or fewer below it opens the menu above.
constexpr int32 kFewRowsBelow = 5;

MenuRec *Rec(MenuHandle menu) { return *menu; }

int64 CeilDiv(int64 a, int64 b) { return a <= 0 ? 0 : (a + b - 1) / b; }

Rect32 ToRect32(const Rect &r) { return Rect32{r.top, r.left, r.bottom, r.right}; }
Rect ToRect(const Rect32 &r) { return Rect{Pin16(r.top), Pin16(r.left), Pin16(r.bottom), Pin16(r.right)}; }

void Offset(Rect32 &r, int64 dh, int64 dv) {
    r.left = int32(r.left + dh);
    r.right = int32(r.right + dh);
    r.top = int32(r.top + dv);
    r.bottom = int32(r.bottom + dv);
}

// The horizontal fit of PositionPopUpMenuLR on 32-bit coordinates.
void FitLR(Rect32 &r, const Rect32 &screen) {
    const int32 limit = screen.right - kEdgeMargin;
    if (r.right < limit) {
        if (r.left < screen.left + kEdgeMargin) Offset(r, screen.left + kEdgeMargin - r.left, 0);
        return;
    }
    // In hot mode the menu goes to the other side of its anchor; either way
    // it ends left of the margin (an anchor beyond the screen's right edge
    // puts the menu on the screen as well), but never starts left of the
    // screen.
    int64 shift = int64(r.right) - limit;
    if (gMGConfigSettings.hotMenus) shift = std::max<int64>(shift, int64(r.right) - r.left + 2);
    shift = std::min<int64>(shift, int64(r.left) - screen.left);
    Offset(r, -shift, 0);
}

// The vertical fit of PositionPopUpMenuTB on 32-bit coordinates: up to the
// bottom margin, but not above the screen's top.
void FitTB(Rect32 &r, const Rect32 &screen) {
    const int32 limit = screen.bottom - kEdgeMargin;
    if (r.bottom <= limit) return;
    const int64 shift = std::min<int64>(int64(r.bottom) - limit, std::max<int64>(0, int64(r.top) - screen.top));
    Offset(r, 0, -shift);
}

// Where a list menu opens and what it shows, worked out on 32-bit
// coordinates: the screen (never inverted), the anchor pinned into the
// screen, the row height and the menu's size.
struct Placement {
    Rect32 screen;
    int32 anchorTop, anchorBottom, anchorLeft;
    bool point;     // the anchor is a point, not a rect
    bool popUp;     // a pop-up or a bar's menu (placement bits not 0)
    int32 count;
    int32 row;
    int64 height;   // of all rows (arrow menus) or of the menu rect (scroll bar)
    int32 initial;  // 0: none
    // Results.
    int64 top = 0;
    int32 first = 1;
    int32 visible = 0;
    int64 rectHeight = 0;
};

int32 RowsIn(int64 pixels, int32 row) { return int32(std::clamp<int64>(pixels / row, 0, INT32_MAX)); }

// A menu with the scroll-bar flag: below the anchor, above it, or cut on the
// side where less of it would stick out; at least one row, on the screen.
void PlaceWithScrollBar(Placement &p) {
    const Rect32 &s = p.screen;
    int64 top = int64(p.anchorBottom) - 1, bottom;
    if (top + p.height <= s.bottom) {
        bottom = top + p.height;
    } else if (int64(p.anchorTop) - 1 - p.height >= s.top) {
        bottom = int64(p.anchorTop) - 1;
        top = bottom - p.height;
    } else {
        const int64 outBelow = top + p.height - s.bottom;
        const int64 outAbove = s.top - (int64(p.anchorTop) - 1 - p.height);
        if (outAbove < outBelow) {
            top = s.top;
            bottom = int64(p.anchorTop) - 1;
        } else {
            bottom = s.bottom;
        }
    }
    int64 h = bottom - top;
    if (p.count > 0 && h < p.row) h = p.row;
    if (h < 0) h = 0;
    // Kept on the screen (a screen lower than one row keeps the row).
    if (h > s.bottom - s.top && h > p.row) {
        top = s.top;
        h = std::max<int64>(s.bottom - s.top, p.row);
    }
    if (top + h > s.bottom) top = s.bottom - h;
    if (top < s.top) top = s.top;
    p.top = top;
    p.rectHeight = h;
    p.visible = std::min(p.count, RowsIn(h, p.row));
    if (p.count > 0 && p.visible < 1) p.visible = 1;
    p.first = std::max(1, p.initial);
    if (int64(p.first) + p.visible - 1 > p.count) p.first = std::max(1, p.count - p.visible + 1);
}

// An arrow menu without an initial item: over the anchor and down from it,
// moved up (a point's or a submenu's) or cut when it does not fit below.
void PlaceArrowsFromAnchor(Placement &p) {
    int64 below = int64(p.screen.bottom) - p.anchorBottom;
    const int64 above = int64(p.anchorTop) - p.screen.top;
    p.top = p.anchorTop;
    p.first = 1;
    p.visible = p.count;
    if (p.height <= below) return;
    const bool movesUp = p.point || !p.popUp;
    if (movesUp) {
        const int64 move = std::clamp<int64>(p.height - below, 0, above);
        p.top -= move;
        below += move;
    }
    const int32 rowsBelow = RowsIn(below, p.row), rowsAbove = RowsIn(above, p.row);
    if (movesUp || rowsBelow > kFewRowsBelow || rowsBelow > rowsAbove) {
        p.visible = std::min(p.count, rowsBelow);
    } else {
        // Too few rows below a pop-up's anchor: the menu opens above it, as
        // menus with a scroll bar do, so that no row passes the screen.
        p.visible = std::min(p.count, std::max(1, rowsAbove));
        p.top = int64(p.anchorTop) - int64(p.visible) * p.row;
    }
}

// The last item that no arrow row covers.
int64 LastUsable(int64 first, int32 visible, int32 count) {
    const int64 last = first + visible - 1;
    return last < count ? last - 1 : last;
}

// An arrow menu with an initial item: that item over the anchor, with blank
// rows above item 1 near the screen's bottom; below or above the anchor
// when it lies at the screen's top or bottom.
void PlaceArrowsOverItem(Placement &p) {
    const Rect32 &s = p.screen;
    const int64 below = int64(s.bottom) - p.anchorBottom;
    const int64 above = int64(p.anchorTop) - s.top;
    const int32 b = p.initial;
    if (b > 1 && above < p.row) {
        p.top = p.anchorBottom;
        p.visible = std::max(1, std::min(p.count, RowsIn(below, p.row)));
        p.first = b - 1;
        return;
    }
    if (b < p.count && below < p.row) {
        p.visible = std::max(1, std::min(p.count, RowsIn(above, p.row)));
        p.top = int64(p.anchorTop) - int64(p.visible) * p.row;
        p.first = int32(int64(b) - p.visible + 2);
        return;
    }
    const int64 screenHeight = int64(s.bottom) - s.top;
    int64 height = p.height;
    p.visible = p.count;
    if (screenHeight < height) {
        p.visible = std::max(1, RowsIn(screenHeight, p.row) - 1);
        height = int64(p.visible) * p.row;
    }
    int64 top = int64(p.anchorTop) - int64(b - 1) * p.row;
    p.first = 1;
    if (top < s.top) {
        const int64 moved = CeilDiv(s.top - top, p.row);
        top += moved * p.row;
        p.first = int32(1 + moved);
    } else if (top + height > s.bottom) {
        const int64 k = (top + height - s.bottom) / p.row;
        top -= (k + 1) * p.row;
        p.first = int32(-k);
    }
    if (int64(p.first) + p.visible - 1 < p.count && s.bottom - (top + int64(p.visible) * p.row) > p.row)
        ++p.visible;
    // An anchor within two rows of the screen's bottom would leave the
    // initial item under the down arrow or below it: the items move up
    // until it shows just above the arrow (the last item in the last row).
    if (p.visible >= 2 && LastUsable(p.first, p.visible, p.count) < b) {
        p.first = int32(int64(b) - p.visible + 2);
        if (int64(p.first) + p.visible - 1 > p.count) p.first = p.count - p.visible + 1;
    }
    p.top = top;
}

// Rows that pass the screen's edges are cut, the items staying where they
// are; a single row left over is moved onto the screen. At least one item
// row shows.
void FitArrowRows(Placement &p) {
    const Rect32 &s = p.screen;
    if (p.count == 0) {
        p.first = 1;
        p.visible = 0;
        p.top = std::clamp<int64>(p.top, s.top, s.bottom);
        p.rectHeight = 0;
        return;
    }
    p.visible = std::clamp(p.visible, 1, p.count);
    if (p.top < s.top) {
        const int64 cut = std::min<int64>(p.visible - 1, CeilDiv(s.top - p.top, p.row));
        p.top += cut * p.row;
        p.first = int32(p.first + cut);
        p.visible = int32(p.visible - cut);
    }
    int64 bottom = p.top + int64(p.visible) * p.row;
    if (bottom > s.bottom) {
        p.visible = int32(p.visible - std::min<int64>(p.visible - 1, CeilDiv(bottom - s.bottom, p.row)));
        bottom = p.top + int64(p.visible) * p.row;
    }
    if (bottom > s.bottom) p.top = s.bottom - int64(p.visible) * p.row;
    if (p.top < s.top) p.top = s.top;
    if (p.first > p.count) p.first = p.count;
    if (int64(p.first) + p.visible - 1 < 1) p.first = 2 - p.visible;
    p.rectHeight = int64(p.visible) * p.row;
}

}  // namespace

// ---- Arrow rows (shared with drawing) ----

bool LMenuUpArrow(MenuHandle menu) {
    if (Rec(menu)->hasScrollBar) return false;
    int32 first, visible;
    LMenuVisible(menu, &first, &visible);
    return first > 1;
}

bool LMenuDownArrow(MenuHandle menu) {
    if (Rec(menu)->hasScrollBar) return false;
    int32 first, visible;
    LMenuVisible(menu, &first, &visible);
    return int64(first) + visible - 1 < Rec(menu)->itemCount;
}

// ---- Fitting pop-ups ----

extern "C" void PositionPopUpMenuLR(Rect *rect, const Rect *screen) {
    Rect32 r = ToRect32(*rect);
    FitLR(r, ToRect32(*screen));
    *rect = ToRect(r);
}

extern "C" void PositionPopUpMenuTB(int32, Rect *rect, const Rect *screen) {
    Rect32 r = ToRect32(*rect);
    FitTB(r, ToRect32(*screen));
    *rect = ToRect(r);
}

// ---- Placing ----

extern "C" void PrepScrollingListMenu(MenuHandle menu, const Rect *anchor, int32 placement, const Rect *screen,
                                      Rect *rect, int32 initialItem) {
    QB_ASSERT(menu && anchor && screen && rect);
    if (!menu || !anchor || !screen || !rect) return;
    const int32 count = std::max(0, Rec(menu)->itemCount);
    Rec(menu)->firstVisible = 1;
    Rec(menu)->visibleCount = count;
    const bool list = IsListMenu(menu);
    // A list menu is sized afresh: a size from an earlier placement may have
    // its rows cut.
    if (list)
        MCalcSize(menu);
    else
        MEnsureSize(menu);
    const Rect size = Rec(menu)->rect;
    const bool scrollBar = Rec(menu)->hasScrollBar != 0;

    Placement p{};
    p.screen = ToRect32(*screen);
    p.screen.bottom = std::max(p.screen.bottom, p.screen.top);
    p.screen.right = std::max(p.screen.right, p.screen.left);
    p.anchorTop = std::clamp<int32>(anchor->top, p.screen.top, p.screen.bottom);
    p.anchorBottom = std::clamp<int32>(anchor->bottom, p.anchorTop, p.screen.bottom);
    p.anchorLeft = anchor->left;
    p.point = anchor->top == anchor->bottom && anchor->left == anchor->right;
    p.popUp = (placement & 3) != 0;
    p.count = count;
    p.row = std::max<int32>(1, LMenuRowHeight(menu));
    p.initial = std::clamp(initialItem, 0, count);

    const int32 width = int32(size.right) - size.left;
    int64 height = int64(size.bottom) - size.top;
    Rect32 r{scrollBar ? p.anchorBottom - 1 : p.anchorTop, p.anchorLeft, 0, p.anchorLeft + width};
    r.bottom = int32(std::min<int64>(r.top + height, INT32_MAX));
    FitLR(r, p.screen);
    if (!list) {
        FitTB(r, p.screen);
        *rect = ToRect(r);
        return;
    }

    if (scrollBar) {
        p.height = height;
        PlaceWithScrollBar(p);
    } else {
        p.height = int64(count) * p.row;
        if (p.initial == 0)
            PlaceArrowsFromAnchor(p);
        else
            PlaceArrowsOverItem(p);
        FitArrowRows(p);
    }
    Rec(menu)->firstVisible = p.first;
    Rec(menu)->visibleCount = p.visible;
    // A screen lower than a row at the end of the coordinates' range cannot
    // hold the row: the rect stays within the range instead.
    p.top = std::clamp<int64>(p.top, INT16_MIN, std::max<int64>(INT16_MIN, INT16_MAX - p.rectHeight));
    r.top = int32(p.top);
    r.bottom = int32(p.top + p.rectHeight);
    if (scrollBar && p.visible < count) {
        // The scroll bar shows: the menu widens by its strip.
        MCalcSize(menu);
        r.left = p.anchorLeft;
        r.right = p.anchorLeft + (int32(Rec(menu)->rect.right) - Rec(menu)->rect.left);
        FitLR(r, p.screen);
        if (int64(r.right) - r.left > int64(p.screen.right) - p.screen.left) {
            // Wider than the screen: cut to it, the scroll bar at its right.
            r.left = p.screen.left;
            r.right = p.screen.right - 1;
            Rec(menu)->rect.right = Pin16(int64(Rec(menu)->rect.left) + r.right - r.left);
        }
    }
    Rec(menu)->rect.bottom = Pin16(Rec(menu)->rect.top + p.rectHeight);
    *rect = ToRect(r);
}

// ---- Scrolling ----

namespace {

// A menu with the scroll-bar flag: the view moves to show item, every row
// and the bar redrawn when it moved.
int32 ScrollWithBar(MenuHandle menu, int32 item, int32 highlight) {
    const int32 count = Rec(menu)->itemCount;
    if (item < 0 || item > count) return 0;
    int32 first, visible;
    LMenuVisible(menu, &first, &visible);
    int32 wanted = first;
    if (item == 0)
        wanted = 1;
    else if (item < first)
        wanted = item;
    else if (int64(item) > int64(first) + visible - 1)
        wanted = item - visible + 1;
    wanted = std::clamp(wanted, 1, std::max(1, count - visible + 1));
    const int32 old = Rec(menu)->currentItem;
    if (wanted != first && Rec(menu)->visibleCount > 0) {
        Rec(menu)->firstVisible = wanted;
        if (highlight) Rec(menu)->currentItem = item;
        LMenuDrawRows(menu, 0, visible - 1);
        LMenuDrawScrollBar(menu);
        return 0;
    }
    if (highlight) {
        if (old != item) LMenuDrawRowIfShown(menu, old, false);
        Rec(menu)->currentItem = item;
    }
    LMenuDrawRowIfShown(menu, Rec(menu)->currentItem, true);
    return 0;
}

// A menu with arrow rows: the rows move so that item lands next to the
// arrow on its side (item 1 and the last item in the end rows).
int32 ScrollWithArrows(MenuHandle menu, int32 item) {
    const int32 count = Rec(menu)->itemCount;
    if (item < 1 || item > count) return 0;
    int32 first, visible;
    LMenuVisible(menu, &first, &visible);
    const int64 firstUsable = int64(first) + (LMenuUpArrow(menu) ? 1 : 0);
    const int64 lastUsable = int64(first) + visible - 1 - (LMenuDownArrow(menu) ? 1 : 0);
    int64 wanted = first;
    if (item < firstUsable)
        wanted = item - (item != 1 ? 1 : 0);
    else if (item > lastUsable)
        wanted = int64(item) - visible + 1 + (item != count ? 1 : 0);
    if (wanted == first || Rec(menu)->visibleCount <= 0) return 1;
    const int64 rows = wanted - first;
    Rec(menu)->firstVisible = int32(wanted);
    // The rows between the end rows keep their pixels where they stay in
    // view; those that come into view and both end rows (an arrow may come
    // or go, a blank row may become an item) are drawn afresh.
    const int32 inner = visible - 2;
    if (inner > 0 && (rows < inner && -rows < inner)) {
        LMenuMoveRows(menu, 1, visible - 2, int32(rows));
        if (rows > 0)
            LMenuDrawRows(menu, int32(visible - 1 - rows), visible - 2);
        else
            LMenuDrawRows(menu, 1, int32(-rows));
        LMenuDrawRows(menu, 0, 0);
        LMenuDrawRows(menu, visible - 1, visible - 1);
    } else {
        LMenuDrawRows(menu, 0, visible - 1);
    }
    return 1;
}

}  // namespace

extern "C" int32 MScrollToItem(MenuHandle menu, int32 item, int32 highlight) {
    QB_ASSERT(menu);
    if (!menu) return 0;
    if (Rec(menu)->hasScrollBar) return ScrollWithBar(menu, item, highlight);
    return ScrollWithArrows(menu, item);
}

extern "C" int32 MScrollBarVisible(MenuHandle menu) {
    QB_ASSERT(menu);
    return menu && LMenuScrollBarVisible(menu) ? 1 : 0;
}

void LMenuScrollStep(MenuHandle menu, int32 zone, Point pt) {
    int32 first, visible;
    LMenuVisible(menu, &first, &visible);
    const bool down = zone == kMenuTrackScrollDown;
    int64 target = down ? int64(first) + visible - 1 : first;
    if (LMenuScrollBarVisible(menu)) {
        // Beyond the menu's edge the speed grows with the distance.
        const Rect r = Rec(menu)->rect;
        const int32 line = std::max<int32>(1, Rec(menu)->lineHeight);
        const int64 distance = down ? int64(pt.v) - r.bottom : int64(r.top) - pt.v;
        const int64 step = 1 + 2 * std::max<int64>(0, distance) / line;
        target = down ? target + step : target - step;
        target = std::clamp<int64>(target, 1, std::max(1, Rec(menu)->itemCount));
    }
    MScrollToItem(menu, int32(target), 0);
}

extern "C" void DoMenuScrollBarTrack(MenuHandle menu, const Rect *scrollRect, Point point, int32 eventCode) {
    QB_ASSERT(menu && scrollRect);
    if (!menu || !scrollRect || !MMenuWindowShown(menu) || !LMenuScrollBarVisible(menu)) return;
    const WindHandle window = Rec(menu)->window;
    const int32 timeout = TrackTimeout();
    WPortSave save;
    for (;;) {
        WSetup(window, &save);
        const int32 count = Rec(menu)->itemCount;
        int32 first, visible;
        LMenuVisible(menu, &first, &visible);
        const int32 answer = TrackSBarEvent(scrollRect, point, eventCode, first - 1, visible, count, nullptr, nullptr, 1);
        if (answer == kSBarDone) break;
        int64 wanted = first;
        if (answer == kSBarUpArrow)
            wanted = int64(first) - 1;
        else if (answer == kSBarDownArrow)
            wanted = int64(first) + 1;
        else if (answer == kSBarPageUp)
            wanted = int64(first) - visible;
        else if (answer == kSBarPageDown)
            wanted = int64(first) + visible;
        else if ((uint32(answer) & kSBarHThumb) == kSBarVThumb)
            wanted = int64(uint32(answer) - kSBarVThumb) + 1;
        wanted = std::clamp<int64>(wanted, 1, std::max(1, count - visible + 1));
        if (wanted != first) {
            Rec(menu)->firstVisible = int32(wanted);
            LMenuDrawRows(menu, 0, visible - 1);
        }
        WRestore(&save);
        WEvent e{};
        WGetTrackEvent(&e, timeout);
        point = Point{WEventPointV(e.global), WEventPointH(e.global)};
        if (window) WGlobalToLocal(window, &point);
        eventCode = int32(e.what);
    }
    WRestore(&save);
}
