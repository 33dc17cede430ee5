// Offsets and points of a laid-out text record, and scrolling: the caret's
// point for a byte offset, the offset nearest a point, and the moves of the
// destination rectangle against the view that scroll bars, keys and mouse
// tracking ask for. Scrolling never moves pixels: it redraws the record.
#include "platform/qbdebug.h"
#include "windows/textint.h"
#include "windows/windupdate.h"

namespace {

constexpr char kDBSource[] = "textmgr";

// A record without a line table counts as having no lines, so the loops and clamps built on this
// need no null test of their own.
int32 Count(TH t) {
    TextLinesHandle l = TLinesOf(t);
    return l ? (*l)->h.count : 0;
}

// The line comes back by value, so the caller's copy stays usable while later calls work through
// the handle. n must lie below Count, which also rules out a missing table.
TextLine LineAt(TH t, int32 n) { return (*TLinesOf(t))->line[n]; }

// The difference is taken in 64 bits and then pinned, because two far-apart int32 coordinates
// could overflow a 32-bit subtraction.
int32 DestWidth(const TextRec &r) { return TPin(int64(r.dest.right) - r.dest.left, INT32_MIN, INT32_MAX); }
int32 DestHeight(const TextRec &r) { return TPin(int64(r.dest.bottom) - r.dest.top, INT32_MIN, INT32_MAX); }

// What justification adds to a point of the line.
int32 JustShift(const TextRec &r, const TextLine &l) {
    switch (r.mode & kTextJustMask) {
    case kTextJustRight:
        return DestWidth(r) - l.width;
    case kTextJustCenter:
        // Centring goes by trimmedWidth where right justification goes by the full width. In a
        // destination 200 wide, a trimmedWidth of 140 gives a shift of 30. The shift is negative
        // for a line wider than the destination.
        return (DestWidth(r) - l.trimmedWidth) / 2;
    default:
        return 0;
    }
}

// The end of the line's text without its line end (a return or line feed,
// and the other one of a pair before it).
int32 UsableEnd(TH t, int32 n) {
    int32 len = TTextLen(t);
    int32 start = LineAt(t, n).start;
    int32 end = n + 1 < Count(t) ? LineAt(t, n + 1).start : len;
    if (end > len) end = len;
    // Plain hex mode keeps the line end bytes as part of the usable text; password mode overrides
    // this.
    if ((TRecOf(t).mode & kTextHex) && !(TRecOf(t).mode & kTextPassword)) return end;
    const uint8 *p = TTextBytes(t);
    if (end > start && TIsLineEnd(p[end - 1])) {
        --end;
        // Only two different line end bytes count as a pair. For "ab\r\n" the end goes from 4 to 3
        // and then to 2, while of two equal bytes only the last is taken off.
        if (end > start && TIsLineEnd(p[end - 1]) && p[end - 1] != p[end]) --end;
    }
    return end;
}

// The width of an "M" in the typing font is the horizontal step for keys and tracking. gTextStatus
// is put back afterwards, so measuring leaves no trace in the caller's status.
int32 MWidth(TH t) {
    int16 out[2] = {0, 0};
    int32 status = gTextStatus;
    TTextSize("M", 1, (*t)->style.font, out);
    gTextStatus = status;
    return out[1];
}

// Tops of lines relative to the destination's top.
int32 RelTop(TH t, int32 n) { return TXLineTop(t, n) - (*t)->dest.top; }

// The line whose extent holds y (relative to the destination's top), or
// the count when y lies below them all.
int32 LineHolding(TH t, int32 y) {
    int32 count = Count(t);
    int64 top = 0;
    for (int32 n = 0; n < count; ++n) {
        int64 bottom = top + LineAt(t, n).height;
        if (y < bottom) return n;
        top = bottom;
    }
    return count;
}

// The first line whose top is at or below y.
int32 FirstAtOrBelow(TH t, int32 y) {
    int32 count = Count(t);
    int64 top = 0;
    for (int32 n = 0; n < count; ++n) {
        if (top >= y) return n;
        top += LineAt(t, n).height;
    }
    return count;
}

// Scroll steps, as distances to move the destination (down positive).
int32 LineUpStep(TH t) {
    const TextRec &r = TRecOf(t);
    int32 s = r.view.top - r.dest.top;
    int32 n = LineHolding(t, s);
    if (n < Count(t) && RelTop(t, n) == s) --n;
    if (n >= Count(t)) n = Count(t) - 1;
    if (n < 0) return 0;
    return s - RelTop(t, n);
}

int32 LineDownStep(TH t) {
    const TextRec &r = TRecOf(t);
    int32 s = r.view.top - r.dest.top;
    int32 n = FirstAtOrBelow(t, s);
    return -(RelTop(t, n + 1 <= Count(t) ? n + 1 : Count(t)) - s);
}

int32 PageDownMove(TH t) {
    const TextRec &r = TRecOf(t);
    int32 s = r.view.top - r.dest.top;
    int32 b = r.view.bottom - r.dest.top;
    // Line m - 1 ends at or above the view's bottom, and it becomes the new top line so that the
    // reader keeps one line of context. With lines of height 10, s = 0 and a view 35 high, m is 3
    // and the move is -20.
    int32 m = LineHolding(t, b);
    int32 dv = m >= 1 ? -(RelTop(t, m - 1) - s) : 0;
    // A view shorter than a line still moves down by a line.
    if (dv >= 0) dv = LineDownStep(t);
    return dv;
}

// Only the destination moves; the view and the line table stay as they are. The vertical distance
// comes first here but second in DOffsetRect32.
void MoveDest(TH t, int32 dv, int32 dh) { DOffsetRect32(&(*t)->dest, dh, dv); }

// Draws what the current window still has pending. TXDoScroll calls this before it moves the
// destination, so the pending area is drawn with the text at its old place.
void UpdateCurrentWindowFirst() {
    Rect pending;
    if (gCurWind && WGetInvalBounds(gCurWind, &pending)) {
        DBPrintf("updating gCurWind");
        WUpdate(gCurWind);
    }
}

}  // namespace

extern "C" Point32 TXGetPoint(TextRec **t, int32 offset, int32 atLineStart, int32 *lineOut) {
    Point32 pt{0, 0};
    if (lineOut) *lineOut = 0;
    if (!t) return pt;
    Recalc(t);
    const TextRec &r = TRecOf(t);
    if ((r.state & kTextStateHidden) || Count(t) <= 0) return Point32{r.dest.top, r.dest.left};
    int32 len = TTextLen(t);
    offset = TPin(offset, 0, len);
    int32 n = TXLineOf(t, offset);
    TextLine l = LineAt(t, n);
    bool hex = (r.mode & kTextHex) && !(r.mode & kTextPassword);
    int64 h;
    if (!atLineStart && offset > 0 && n > 0 && offset == l.start && !hex && !TIsLineEnd(TTextBytes(t)[offset - 1])) {
        --n;
        l = LineAt(t, n);
        h = int64(r.dest.left) + l.width;
    } else {
        int32 from = l.start < offset ? l.start : offset;
        h = int64(r.dest.left) + TXStretchWidth(t, from, offset - from, 0);
    }
    h += JustShift(TRecOf(t), l);
    pt.h = TPin(h, INT32_MIN, INT32_MAX);
    pt.v = TPin(int64(TXLineTop(t, n)) + l.ascent, INT32_MIN, INT32_MAX);
    if (lineOut) *lineOut = n;
    return pt;
}

// Finds the line from v and then walks its characters to the boundary nearest h. Bit 1 of flags
// pulls points above or below the view to the line's edges. Bit 0 stores, in the state bits that
// flags also carries, whether the offset belongs to the start of what follows it; TScrollToOffset
// reads the caret's bit back when it asks for the caret's point.
extern "C" int32 TXGetOffset(TextRec **t, const Point *ptIn, uint32 flags) {
    if (!t || !ptIn) return 0;
    Recalc(t);
    const TextRec &r = TRecOf(t);
    if ((r.state & kTextStateHidden) || Count(t) <= 0) return 0;
    int32 len = TTextLen(t);
    int32 v = ptIn->v, h = ptIn->h;
    int32 result = 0;
    bool atStart = false;
    if (v < r.dest.top) {
        result = 0;
        atStart = true;
    } else if (v >= r.dest.bottom) {
        result = len;
    } else {
        if (h < r.dest.left) h = r.dest.left;
        if (h > r.dest.right) h = r.dest.right;
        // Past the view's top or bottom, the whole line is taken: its start above the view, its
        // usable end below it.
        if (flags & 2) {
            if (v < r.view.top) h = r.dest.left;
            else if (v >= r.view.bottom) h = r.dest.right;
        }
        int32 n = LineHolding(t, v - r.dest.top);
        // Space under the last line but inside the destination counts as the last line.
        if (n >= Count(t)) n = Count(t) - 1;
        TextLine l = LineAt(t, n);
        int32 usable = UsableEnd(t, n);
        // x is measured from the line's own left edge, so the shift that TXGetPoint adds is taken
        // off here.
        int64 x = int64(h) - TRecOf(t).dest.left - JustShift(TRecOf(t), l);
        if (usable <= l.start) {
            result = l.start;
            atStart = true;
        } else if (h >= TRecOf(t).dest.right) {
            result = usable;
        } else {
            const uint8 *p = TTextBytes(t);
            FontId font = TXFontAt(t, l.start);
            int32 left = l.start;
            int64 wl = 0;
            int32 right = TNextChar(p, left, font);
            int64 wr = TXStretchWidth(t, left, right - left, 0);
            // Throughout the walk wl is the width up to left and wr the width up to right, so the
            // loop stops at the first character whose right edge reaches x.
            while (right <= usable && wr < x) {
                left = right;
                wl = wr;
                right = TNextChar(p, left, font);
                wr = wl + TXStretchWidth(t, left, right - left, left - l.start);
            }
            // With characters 8 wide and x = 11, the walk stops at wl = 8 and wr = 16; 3 is less
            // than 5, so the left boundary wins. An exact middle goes to the right boundary.
            if (right > usable || x - wl < wr - x) result = left;
            else result = right;
            atStart = x - wl <= wr - x;
        }
    }
    if (flags & 1) {
        int32 bits = int32(flags & (kTextStateAnchorNext | kTextStateCaretNext));
        if (atStart) (*t)->state |= bits;
        else (*t)->state &= ~bits;
    }
    return result;
}

// Steps by whole characters of the typing font, so a multibyte character is not split. Offsets
// outside the text are pinned to its ends without a step, which also keeps the null p of an empty
// text from being used. A direction of 0 counts as forward.
extern "C" int32 TXPrevNextChar(TextRec **t, int32 offset, int32 direction) {
    int32 len = TTextLen(t);
    const uint8 *p = len ? TTextBytes(t) : nullptr;
    FontId font = (*t)->style.font;
    if (direction < 0) {
        if (offset <= 0) return 0;
        if (offset > len) return len;
        return TPrevChar(p, offset, font);
    }
    if (offset >= len) return len;
    if (offset < 0) return 0;
    int32 next = TNextChar(p, offset, font);
    return next > len ? len : next;
}

// delta[0] is the vertical move and delta[1] the horizontal one, positive meaning down and right.
// The destination moves even when the record is hidden; only the drawing is left out.
extern "C" void TXScroll(TH t, const int32 delta[2], int32 drawScrollBars) {
    QB_ASSERT(t && delta);
    if (!t || !delta || (delta[0] == 0 && delta[1] == 0)) return;
    MoveDest(t, delta[0], delta[1]);
    const TextRec &r = TRecOf(t);
    if (r.state & kTextStateHidden) return;
    // An inactive record in this mode is drawn through its window: the rectangle with its scroll
    // bars is invalidated and updated, so neither TXRedraw nor the drawScrollBars service is
    // called.
    if ((r.mode & kTextInvalOnDeactivate) && !(r.state & kTextStateActive)) {
        if (gCurWind) {
            Rect outer;
            TXOuterRect(t, &outer);
            WInvalRect(gCurWind, &outer);
            WUpdate(gCurWind);
        }
        return;
    }
    TXRedraw(t);
    if (drawScrollBars) gTextEditServices.drawScrollBars(t);
}

// Moves the destination just far enough to show the line of the offset and, for unwrapped wide
// text, the characters on both sides of it. Returns 1 when a move was made and 0 when none was
// needed or possible.
extern "C" int32 TScrollToOffset(TH t, int32 offset, int32 redraw) {
    QB_ASSERT(t);
    Recalc(t);
    const TextRec &r = TRecOf(t);
    if ((r.state & kTextStateHidden) || Count(t) <= 0) return 0;
    int32 viewW = r.view.right - r.view.left;
    bool horizontal = TKind(r.mode) == kTextKindLineEnds && DestWidth(r) >= viewW;
    int32 n = 0;
    TXGetPoint(t, offset, (r.state & kTextStateCaretNext) != 0, &n);
    const TextRec &q = TRecOf(t);
    int64 top = TXLineTop(t, n), bottom = top + LineAt(t, n).height;
    int64 dv = 0, dh = 0;
    if (bottom > q.view.bottom) dv = q.view.bottom - bottom;
    // The top wins when the line is taller than the view. With a view of 0 to 100 and a line from
    // 50 to 200, the first test gives -100, and this one changes it to -50, which puts the line's
    // top at the view's top.
    if (top + dv < q.view.top) dv = q.view.top - top;
    if (horizontal) {
        int64 left = TXGetPoint(t, TXPrevNextChar(t, offset, -1), 1, nullptr).h;
        int64 right = TXGetPoint(t, TXPrevNextChar(t, offset, 1), 1, nullptr).h;
        const TextRec &s = TRecOf(t);
        if (right > s.view.right) dh = s.view.right - right;
        else if (left < s.view.left + 1) dh = s.view.left - left;
        else if (right - s.dest.left <= viewW) dh = s.view.left - s.dest.left + 1;
    }
    if (dv == 0 && dh == 0) return 0;
    int32 d[2] = {TPin(dv, INT32_MIN, INT32_MAX), TPin(dh, INT32_MIN, INT32_MAX)};
    if (redraw) TXScroll(t, d, 1);
    else MoveDest(t, d[0], d[1]);
    return 1;
}

// A part of 2 to 9 is a step: line up and down, column left and right, page up and down, page left
// and right. A negative part is an absolute position in its low 30 bits, horizontal when bit
// 0x40000000 is set and vertical otherwise.
void TXDoScroll(TH t, int32 part, int32 redraw, int32 drawScrollBars) {
    QB_ASSERT(t);
    Recalc(t);
    const TextRec &r = TRecOf(t);
    if (r.state & kTextStateHidden) return;
    if (part >= 0 && part > 9) {
        QB_ASSERT(part <= 9);
        return;
    }
    int32 viewW = r.view.right - r.view.left, viewH = r.view.bottom - r.view.top;
    int64 vRange = int64(DestHeight(r)) - viewH;
    // The extra 1 is the margin left of the text. A destination 300 wide in a view 200 wide can
    // move over 101 pixels.
    int64 hRange = int64(DestWidth(r)) + 1 - viewW;
    int64 s = int64(r.view.top) - r.dest.top;
    int64 toLeft = int64(r.view.left) - r.dest.left + 1;  // back to the text's start
    int64 toBottom = int64(r.view.bottom) - r.dest.bottom;
    int64 toRight = int64(r.view.right) - r.dest.right;
    int64 dv = 0, dh = 0;
    auto lower = [](int64 a, int64 b) { return a < b ? a : b; };
    auto upper = [](int64 a, int64 b) { return a > b ? a : b; };
    if (part < 0) {
        if (part & 0x40000000) {
            int64 pos = part & 0x3fffffff;
            if (pos > hRange) pos = hRange;
            if (pos < 0) pos = 0;
            dh = toLeft - pos;
        } else {
            int64 pos = part & 0x3fffffff;
            if (pos > vRange) pos = vRange;
            if (pos < 0) pos = 0;
            // With the text scrolled by s = 50 and a wanted position of 20, the destination moves
            // down by 30.
            dv = s - pos;
        }
    } else {
        switch (part) {
        // Moves towards the start are positive and capped by the distance left to the start; moves
        // towards the end are negative and held at toBottom or toRight. Neither can run past the
        // text.
        case 2: dv = lower(LineUpStep(t), s); break;
        case 3: dv = upper(LineDownStep(t), toBottom); break;
        case 4: dh = lower(MWidth(t), toLeft); break;
        case 5: dh = upper(-MWidth(t), toRight); break;
        // A page up is the view's height less a line step, so the old top line stays in sight.
        // With lines of height 10, s = 50 and a view 35 high, the move is 25.
        case 6: dv = lower(viewH + LineDownStep(t), s); break;
        case 7: dv = upper(PageDownMove(t), toBottom); break;
        case 8: dh = lower(viewW, toLeft); break;
        case 9: dh = upper(-viewW, toRight); break;
        default: break;
        }
    }
    // Text that is smaller than the view in one direction does not scroll that way.
    if (vRange < 0) dv = 0;
    if (hRange < 0) dh = 0;
    if (dv == 0 && dh == 0) return;
    UpdateCurrentWindowFirst();
    int32 d[2] = {TPin(dv, INT32_MIN, INT32_MAX), TPin(dh, INT32_MIN, INT32_MAX)};
    if (redraw) TXScroll(t, d, drawScrollBars);
    else MoveDest(t, d[0], d[1]);
    if (dh) TXForgetGoal(t);
}

extern "C" void DoTScroll(TH t, int32 part, int32 redraw) { TXDoScroll(t, part, redraw, 1); }

extern "C" void TScroll(TH t, int32 part) { DoTScroll(t, part, 1); }

// Makes one line step and one "M" step at most per call, towards a point outside the view, within
// the same limits as TXDoScroll. Returns 1 for any such point, even if the text could not move,
// and 0 for a point inside the view or a hidden record.
extern "C" int32 ScrollToPoint(TH t, const Point *pt) {
    QB_ASSERT(t && pt);
    Recalc(t);
    const TextRec &r = TRecOf(t);
    if ((r.state & kTextStateHidden) || !pt) return 0;
    if (DPtInRect(pt, &r.view)) return 0;
    int32 viewW = r.view.right - r.view.left, viewH = r.view.bottom - r.view.top;
    int64 dv = 0, dh = 0;
    if (DestHeight(r) > viewH) {
        int64 s = int64(r.view.top) - r.dest.top;
        if (pt->v <= r.view.top) {
            dv = LineUpStep(t);
            if (dv > s) dv = s;
        } else if (pt->v >= r.view.bottom) {
            dv = LineDownStep(t);
            int64 toBottom = int64(r.view.bottom) - r.dest.bottom;
            if (dv < toBottom) dv = toBottom;
        }
    }
    if (DestWidth(r) > viewW) {
        int32 m = MWidth(t);
        if (pt->h < r.view.left + 1) {
            dh = m;
            int64 toLeft = int64(r.view.left) - r.dest.left + 1;
            if (dh > toLeft) dh = toLeft;
        } else if (pt->h >= r.view.right) {
            dh = -m;
            int64 toRight = int64(r.view.right) - r.dest.right;
            if (dh < toRight) dh = toRight;
        }
    }
    int32 d[2] = {TPin(dv, INT32_MIN, INT32_MAX), TPin(dh, INT32_MIN, INT32_MAX)};
    if (d[0] || d[1]) TXScroll(t, d, 1);
    return 1;
}

// how = 1 lines up at the view's top, 2 at its bottom, and 3 picks one of them only if the line is
// not yet in view. Returns the distance the destination moved, negative for up. Text no taller
// than the view stays put.
extern "C" int32 TScrollLineTo(TH t, int32 n, int32 how, int32 redraw) {
    QB_ASSERT(t);
    Recalc(t);
    const TextRec &r = TRecOf(t);
    int32 count = Count(t);
    if ((r.state & kTextStateHidden) || count <= 0) return 0;
    n = TPin(n, 0, count);
    int64 top = TXLineTop(t, n);
    int64 bottom = top + LineAt(t, n > 0 ? n - 1 : 0).height;
    if (how == 3) {
        if (top >= r.view.top && bottom <= r.view.bottom) return 0;
        how = bottom < r.view.bottom ? 1 : 2;
    }
    if (DestHeight(r) <= r.view.bottom - r.view.top) return 0;
    int64 dv;
    if (how == 1) {
        dv = int64(r.view.top) - top;
        int64 limit = int64(r.view.bottom) - r.dest.bottom;
        // The limits keep the destination's bottom from rising above the view's bottom, and below,
        // its top from sinking under the view's top.
        if (dv < limit) dv = limit;
    } else if (how == 2) {
        dv = int64(r.view.bottom) - bottom;
        int64 limit = int64(r.view.top) - r.dest.top;
        if (dv > limit) dv = limit;
    } else {
        return 0;
    }
    int32 d = TPin(dv, INT32_MIN, INT32_MAX);
    MoveDest(t, d, 0);
    if (redraw && d) TXRedraw(t);
    return d;
}

extern "C" int32 TGetTopLine(TH t, int32 *line) {
    QB_ASSERT(t);
    if (line) *line = 0;
    Recalc(t);
    const TextRec &r = TRecOf(t);
    int32 count = Count(t);
    if ((r.state & kTextStateHidden) || count <= 0) return 0;
    int64 bottom = r.dest.top;
    for (int32 n = 0; n < count; ++n) {
        bottom += LineAt(t, n).height;
        if (bottom > r.view.top) {
            if (line) *line = n;
            return TPin(int64(r.view.top) - bottom, INT32_MIN, 0);
        }
    }
    if (line) *line = count - 1;
    return 0;
}
