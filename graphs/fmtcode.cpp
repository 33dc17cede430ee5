// The digit count of format codes, and the line width and line style menus
// (graphs/fmtcode.h).
#include "graphs/fmtcode.h"

#include "controls/operate.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "graphs/graphpens.h"
#include "objects/objmenu.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"

namespace {

bool InRange(int32 v, int32 lo, int32 hi) { return v >= lo && v <= hi; }

// ---- Line menus ----

constexpr int16 kLineItemHeight = 20;
constexpr int16 kLineItemWidth = 100;
constexpr int16 kLineWidthItems = 6;
constexpr int16 kLineStyleItems = 5;
constexpr int32 kLineInset = 5;      // the line's ends from the menu's sides
constexpr int32 kTickHalf = 4;       // the width-0 item's strokes: 9 pixels tall
constexpr int32 kTickOffset = 5;     // ... this far left and right of the middle

LineMenuData *Data(MenuHandle menu) {
    UHandle h = reinterpret_cast<UHandle>((*menu)->procData);
    return h ? reinterpret_cast<LineMenuData *>(*h) : nullptr;
}

bool IsWidthMenu(const LineMenuData &d) { return d.itemCount == kLineWidthItems; }

Rect ItemRect(const Rect &menuRect, const LineMenuData &d, int32 item) {
    const int32 top = menuRect.top + (item - 1) * d.itemHeight;
    return Rect{int16(top), menuRect.left, int16(top + d.itemHeight), menuRect.right};
}

// Selects the plot pen with the line's colours, width and style; the normal
// pen in the line colour when the application registered no plot pen.
void SelectLinePen(DColor fore, DColor back, DColor foreHint, DColor backHint, int32 width, int32 style) {
    const int32 pen = gGraphPens.plotPen();
    if (pen > kNormPen) {
        PenState st{};
        st.fore = fore;
        st.back = back;
        st.width = int16(width);
        st.lineStyle = style;
        if (DSetPenState(pen, kPenFore | kPenBack | kPenWidth | kPenLineStyle, &st) == mgNoErr) {
            DSelectPen(pen, foreHint, backHint);
            return;
        }
    }
    DSelectNormPen(fore, foreHint);
}

void DrawLineMenu(MenuHandle menu) {
    LineMenuData *d = Data(menu);
    if (!d) return;
    const LineMenuData data = *d;
    const bool widths = IsWidthMenu(data);
    const Rect all = (*menu)->rect;
    const DColor menuFore = DColor(gMGConfigSettings.menuForeground);
    const DColor menuBack = DColor(gMGConfigSettings.menuBackground);
    const DColor hiliteBack = DColor(gMGColorSettings.hiliteBackground);
    const DColor hiliteLine = DColor(gMGColorSettings.hiliteText);
    DSelectNormPen(menuBack, gMenuColorsBGHint);
    DPaintRect(&all);
    for (int32 k = 1; k <= data.itemCount; ++k) {
        Rect r = ItemRect(all, data, k);
        const bool marked = k == data.marked;
        DColor fore = menuFore, back = menuBack, foreHint = gMenuColorsFGHint, backHint = gMenuColorsBGHint;
        if (marked) {
            Rect fill = r;
            DInsetRect(&fill, 2, 2);
            DSelectNormPen(hiliteBack, gMenuColorsFGHint);
            DPaintRect(&fill);
            fore = hiliteLine;
            back = hiliteBack;
            foreHint = gMenuColorsBGHint;
            backHint = gMenuColorsFGHint;
        }
        SelectLinePen(fore, back, foreHint, backHint, widths ? k - 1 : 1, widths ? kDLineSolid : k - 1);
        const int32 y = r.top + data.itemHeight / 2;
        const int32 left = all.left + kLineInset, right = all.right - kLineInset;
        DMoveTo(left, y);
        DLineTo(right, y);
        if (widths && k == 1) {
            // Width 0 is the thinnest line the device draws: two strokes
            // tell it from width 1.
            const int32 mid = (left + right) / 2;
            DMoveTo(mid - kTickOffset, y - kTickHalf);
            DLineTo(mid - kTickOffset, y + kTickHalf);
            DMoveTo(mid + kTickOffset, y - kTickHalf);
            DLineTo(mid + kTickOffset, y + kTickHalf);
        }
    }
    // The plot pen leaves the menu at the marked width.
    const int32 pen = gGraphPens.plotPen();
    if (widths && data.marked >= 1 && pen > kNormPen) {
        PenState st{};
        st.width = int16(data.marked - 1);
        DSetPenState(pen, kPenWidth, &st);
    }
}

void FrameItem(MenuHandle menu, const LineMenuData &d, int32 item, DColor colour, DColor hint) {
    if (item < 1 || item > d.itemCount) return;
    Rect r = ItemRect((*menu)->rect, d, item);
    DInsetRect(&r, IsWidthMenu(d) ? 2 : 1, 1);
    DSelectNormPen(colour, hint);
    DFrameRect(&r);
}

// The item under the pointer (word 2) answered in word 4, which holds the
// current item; the old item's frame erased and the new one framed.
void TrackLineMenu(MenuMsg *msg, MenuHandle menu) {
    MEnsureSize(menu);
    LineMenuData *d = Data(menu);
    if (!d) return;
    const LineMenuData data = *d;
    const Rect r = (*menu)->rect;
    const int32 v = WEventPointV(msg->w[2]), h = WEventPointH(msg->w[2]);
    int32 item = 0;
    if (v >= r.top && v < r.bottom && h >= r.left && h < r.right && data.itemHeight > 0) {
        item = (v - r.top) / data.itemHeight + 1;
        if (item > data.itemCount) item = 0;
    }
    const int32 current = int32(msg->w[4]);
    if (item != current) {
        FrameItem(menu, data, current, DColor(gMGConfigSettings.menuBackground), gMenuColorsBGHint);
        FrameItem(menu, data, item, DColor(gMGColorSettings.hiliteBackground), gMenuColorsFGHint);
    }
    msg->w[4] = item;
    msg->w[7] = item ? 1 : 0;
}

int32 LineMenuProc(MenuMsg *msg, MenuHandle menu) {
    if (!msg || !menu || !Data(menu)) return 0;
    LineMenuData *d = Data(menu);
    switch (int32(msg->w[0])) {
        case kMenuMsgDraw: DrawLineMenu(menu); break;
        case kMenuMsgTrack: TrackLineMenu(msg, menu); break;
        case kMenuMsgCheckItem: {
            // Marking an item moves the mark to it; unmarking the marked
            // item leaves none. Items beyond the menu are not marked.
            const int32 item = int32(msg->w[3]);
            if (item < 0 || item > d->itemCount) break;
            if (msg->w[5]) d->marked = item;
            else if (d->marked == item) d->marked = 0;
            break;
        }
        case kMenuMsgCalcSize:
            (*menu)->rect = Rect{0, 0, int16(d->itemCount * d->itemHeight), d->itemWidth};
            break;
        default: break;
    }
    return 0;
}

MgErr NewLineMenu(int32 id, MenuHandle *menu, ConstPStr title, int16 items) {
    if (menu) *menu = nullptr;
    UHandle h = AZNewHClr(int32(sizeof(LineMenuData)));
    if (!h) return mgErrMemFull;
    LineMenuData *d = reinterpret_cast<LineMenuData *>(*h);
    d->itemCount = items;
    d->itemHeight = kLineItemHeight;
    d->itemWidth = kLineItemWidth;
    MenuHandle m = nullptr;
    if (MgErr err = MCreateCustomMenu(&m, title, id, LineMenuProc, intptr_t(h))) {
        AZDisposeHandle(h);
        return err;
    }
    (*m)->itemCount = items;
    SetMenuByID(id, m);
    if (menu) *menu = m;
    return mgNoErr;
}

}  // namespace

int32 FmtToDigits(int32 code) {
    if (InRange(code, -64, 0)) return -code;
    if (InRange(code, 1, 63)) return code - 1;
    if (InRange(code, kNumFmtDecimal, kNumFmtBinary)) return 0;
    if (InRange(code, 100, 162)) return code - 100;
    if (InRange(code, kNumFmtRelTimeFirst, kNumFmtRelTimeLast)) return code - kNumFmtRelTimeFirst;
    if (InRange(code, kNumFmtAbsTimeFirst, kNumFmtAbsTimeLast)) return code & kAbsTimeFraction;
    // A format code comes with a loaded panel: one of no kind shows no
    // digits rather than stopping the program.
    DBPrintf("FmtToDigits: bad format code %ld", long(code));
    return 0;
}

MgErr NewLineWidthMenu(int32 id, MenuHandle *menu) {
    return NewLineMenu(id, menu, reinterpret_cast<ConstPStr>("\x09LineWidth"), kLineWidthItems);
}

MgErr NewLineStyleMenu(int32 id, MenuHandle *menu) {
    return NewLineMenu(id, menu, reinterpret_cast<ConstPStr>("\x0aLinestyles"), kLineStyleItems);
}

void DisposeLineMenu(MenuHandle menu) {
    if (!menu) return;
    const int32 id = (*menu)->menuID;
    if (GetMenuByID(id) == menu) SetMenuByID(id, nullptr);
    UHandle data = reinterpret_cast<UHandle>((*menu)->procData);
    MDispose(menu);
    if (data) AZDisposeHandle(data);
}
