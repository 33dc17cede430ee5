// Scroll bars: layout, drawing, redrawing for new numbers and mouse
// tracking, through the current port with the drawing manager's pens. The
// arithmetic runs in 64 bits so that no count of a caller's numbers can
// overflow it.
#include "windows/scrollbar.h"

#include <algorithm>

#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "platform/mgconfig.h"
#include "platform/qberrors.h"
#include "windows/eventq.h"
#include "windows/scrollbar_internal.h"
#include "windows/textedit.h"
#include "windows/wglyphs.h"
#include "windows/wtrack.h"

namespace {

// The part of a track that drags the thumb.
constexpr int32 kSBarDragThumb = 10;

// The numbers a bar shows: an inactive bar as {0, 1, 2}, the value clamped
// to 0 .. total - visible.
struct SBarNumbers {
    int32 value, visible, total;
    bool active;
};

SBarNumbers Normalise(int32 value, int32 visible, int32 total) {
    if (visible < 1 || visible >= total) return SBarNumbers{0, 1, 2, false};
    const int64 range = int64(total) - visible;
    return SBarNumbers{int32(std::clamp<int64>(value, 0, range)), visible, total, true};
}

int64 Range(const SBarNumbers &n) { return int64(n.total) - n.visible; }

struct SBarColours {
    DColor button, bar, glyph, light, dark;
};

SBarColours Colours(const DColor *glyphColour, const DColor *barColour) {
    SBarColours c{};
    if (barColour) {
        c.button = c.bar = *barColour;
    } else {
        c.button = gMGConfigSettings.scrollbarForeground;
        c.bar = gMGConfigSettings.scrollbarBackground;
    }
    c.glyph = glyphColour ? *glyphColour : gMGColorSettings.scrollArrow;
    DGetHilites(c.bar, &c.light, &c.dark);
    return c;
}

// ---- Positions along the bar's long axis ----

int32 AxisStart(const Rect &r, int32 vertical) { return vertical ? r.top : r.left; }
int32 AxisEnd(const Rect &r, int32 vertical) { return vertical ? r.bottom : r.right; }
int32 Axis(Point p, int32 vertical) { return vertical ? p.v : p.h; }

// The box from a0 to a1 along the axis over the cross span c0 .. c1.
Rect Box(int32 vertical, int64 a0, int64 a1, int32 c0, int32 c1) {
    return vertical ? Rect{int16(a0), int16(c0), int16(a1), int16(c1)} : Rect{int16(c0), int16(a0), int16(c1), int16(a1)};
}

// Moves the thumb to start at a along the axis, keeping its length.
void PlaceThumb(Rect *thumb, int32 vertical, int16 a) {
    const int32 d = a - AxisStart(*thumb, vertical);
    DOffsetRect(thumb, vertical ? 0 : d, vertical ? d : 0);
}

// The thumb's start for value: shaft start + travel x value / range, kept
// to 16 bits.
int16 ThumbStart(const SBarLayout &l, int32 vertical, int64 value, int64 range) {
    const int64 shaftLength = AxisEnd(l.shaft, vertical) - AxisStart(l.shaft, vertical);
    const int64 thumbLength = AxisEnd(l.thumb, vertical) - AxisStart(l.thumb, vertical);
    return int16(AxisStart(l.shaft, vertical) + (shaftLength - thumbLength) * value / range);
}

// A rectangle with a negative size made empty where it starts: the drawing
// operations take reversed rectangles for a fault of their caller.
Rect Unreversed(Rect r) {
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// Inset, but never reversed.
Rect Inset(Rect r, int32 dh, int32 dv) {
    DInsetRect(&r, dh, dv);
    return Unreversed(r);
}

// Insets across the bar: horizontally for a vertical bar.
Rect InsetAcross(const Rect &r, int32 vertical) { return Inset(r, vertical ? 1 : 0, vertical ? 0 : 1); }

ImageID FirstGlyph(int32 vertical) { return gScrollArrows[vertical ? kScrollArrowUp : kScrollArrowLeft]; }
ImageID SecondGlyph(int32 vertical) { return gScrollArrows[vertical ? kScrollArrowDown : kScrollArrowRight]; }

// ---- Drawing ----

// A button: filled, bevelled with the first shade along its top and left
// edges and the second along its bottom and right ones, and with the glyph
// centred when one is given that fits.
void SBDrawButton(const Rect *r, DColor first, DColor second, DColor hint, ImageID glyph, DColor glyphColour,
                  DColor fill) {
    if (DEmptyRect(r)) return;
    DSelectNormPen(fill, hint);
    DPaintRect(r);
    DSelectNormPen(first, gBlackHint);
    DMoveTo(r->left, r->bottom - 2);
    DLineTo(r->left, r->top);
    DLineTo(r->right - 2, r->top);
    DSelectNormPen(second, gBlackHint);
    DMoveTo(r->left, r->bottom - 1);
    DLineTo(r->right - 1, r->bottom - 1);
    DLineTo(r->right - 1, r->top);
    if (!glyph) return;
    Rect g{};
    IGetRect(glyph, &g);
    if (RectWidth(&g) > RectWidth(r) || RectHeight(&g) > RectHeight(r)) return;
    Rect dest = g;
    DOffsetRect(&dest, int32((int64(r->left) + r->right - g.left - g.right) / 2),
                int32((int64(r->top) + r->bottom - g.top - g.bottom) / 2));
    const DColorBlock colours = {glyphColour, fill, gBlackHint, hint};
    IDraw(glyph, &g, &dest, &colours);
}

void DrawRaised(const Rect *r, const SBarColours &c, ImageID glyph) {
    SBDrawButton(r, c.light, c.dark, gWhiteHint, glyph, c.glyph, c.button);
}

// An arrow box of a laid-out bar drawn pressed or raised, inside its frame.
void DrawArrow(const Rect &arrow, const SBarColours &c, ImageID glyph, bool pressed) {
    const Rect box = Inset(arrow, 1, 1);
    if (pressed)
        SBDrawButton(&box, c.dark, c.light, gWhiteHint, glyph, c.glyph, c.button);
    else
        DrawRaised(&box, c, glyph);
}

// The shaft in the scroll pen's pattern over the bar colour, and the thumb
// on it, both inside the bar's side frames.
void SBDrawShaft(const SBarLayout &l, int32 vertical, const SBarColours &c) {
    if (c.bar != kDColorNone) {
        const Rect shaft = InsetAcross(l.shaft, vertical);
        PenState back{};
        back.back = c.bar;
        if (gScrollPen && DSetPenState(gScrollPen, kPenBack, &back) == mgNoErr)
            DSelectPen(gScrollPen, gBlackHint, gWhiteHint);
        else
            DSelectNormPen(c.bar, gWhiteHint);
        DPaintRect(&shaft);
    }
    const Rect thumb = InsetAcross(l.thumb, vertical);
    SBDrawButton(&thumb, c.light, c.dark, gWhiteHint, 0, c.glyph, c.bar);
}

// ---- Tracking ----

struct SBarTrack {
    int32 part;   // 0 none, an arrow or page part, or kSBarDragThumb
    Rect rect;    // the caller's rectangle the boxes belong to
    SBarLayout layout;
    int32 vertical;
    Point grab;   // the pointer within the thumb at the press
};

SBarTrack gSBarTrack;       // TrackSBar's
SBarTrack gSBarEventTrack;  // TrackSBarEvent's

bool IsArrow(int32 part) { return part >= kSBarUpArrow && part <= kSBarRightArrow; }
bool IsFirstArrow(int32 part) { return part == kSBarUpArrow || part == kSBarLeftArrow; }
bool IsPage(int32 part) { return part >= kSBarPageUp && part <= kSBarPageRight; }
bool IsPageBefore(int32 part) { return part == kSBarPageUp || part == kSBarPageLeft; }

void DrawTrackedArrow(const SBarTrack &s, const SBarColours &c, bool pressed) {
    const bool first = IsFirstArrow(s.part);
    DrawArrow(first ? s.layout.first : s.layout.second, c,
              first ? FirstGlyph(s.vertical) : SecondGlyph(s.vertical), pressed);
}

// The press: hit-tests along the axis and starts the part found.
int32 Press(SBarTrack &s, const Rect *rect, Point point, const SBarNumbers &n, const SBarColours &c,
            int32 vertical) {
    s.rect = *rect;
    s.vertical = vertical;
    SBLayout(rect, n.value, n.visible, n.total, vertical, &s.layout);
    const SBarLayout &l = s.layout;
    const int32 a = Axis(point, vertical);
    if (a < AxisEnd(l.first, vertical)) {
        s.part = vertical ? kSBarUpArrow : kSBarLeftArrow;
    } else if (a >= AxisStart(l.second, vertical)) {
        s.part = vertical ? kSBarDownArrow : kSBarRightArrow;
    } else if (a < AxisStart(l.thumb, vertical)) {
        return s.part = vertical ? kSBarPageUp : kSBarPageLeft;
    } else if (a >= AxisEnd(l.thumb, vertical)) {
        return s.part = vertical ? kSBarPageDown : kSBarPageRight;
    } else {
        s.part = kSBarDragThumb;
        s.grab = Point{int16(point.v - l.thumb.top), int16(point.h - l.thumb.left)};
        return kSBarTracking;
    }
    DrawTrackedArrow(s, c, true);
    return s.part;
}

// The pointer moved (or rests) while the thumb is dragged: the thumb follows
// it inside the shaft, snapped to the value it stands for.
int32 Drag(SBarTrack &s, Point point, const SBarNumbers &n, const SBarColours &c) {
    const int32 vertical = s.vertical;
    SBarLayout &l = s.layout;
    const int64 shaftStart = AxisStart(l.shaft, vertical), shaftEnd = AxisEnd(l.shaft, vertical);
    const int64 thumbLength = AxisEnd(l.thumb, vertical) - AxisStart(l.thumb, vertical);
    const int64 travel = shaftEnd - shaftStart - thumbLength;
    const int64 range = Range(n);
    const int64 wanted = int64(Axis(point, vertical)) - Axis(s.grab, vertical);
    int64 value = n.value;
    int16 start = int16(AxisStart(l.thumb, vertical));
    // A thumb that fills its shaft (an empty or tiny bar) cannot travel: the
    // value stays.
    if (travel > 0) {
        const int64 at = std::clamp(wanted, shaftStart, shaftEnd - thumbLength);
        value = std::min(((at - shaftStart) * range + travel / 2) / travel, range);
        if (wanted < shaftStart) value = 0;
        start = int16(shaftStart + value * travel / range);
    }
    const bool moved = start != AxisStart(l.thumb, vertical);
    if (moved) {
        PlaceThumb(&l.thumb, vertical, start);
        SBDrawShaft(l, vertical, c);
    }
    if (!moved && value == n.value) return kSBarTracking;
    return int32((vertical ? kSBarVThumb : kSBarHThumb) + uint32(value));
}

int32 SBTrack(const Rect *rect, Point point, int32 eventCode, int32 value, int32 visible, int32 total,
              SBarTrack &s, const DColor *glyphColour, const DColor *barColour, int32 vertical) {
    const SBarNumbers n = Normalise(value, visible, total);
    if (!n.active) {
        s.part = 0;
        return kSBarDone;
    }
    const SBarColours c = Colours(glyphColour, barColour);
    if (!s.part) return Press(s, rect, point, n, c, vertical);

    SBarLayout &l = s.layout;
    if (!DEqualRect(rect, &s.rect)) {
        const int32 dh = rect->right - s.rect.right, dv = rect->top - s.rect.top;
        for (Rect *r : {&s.rect, &l.first, &l.second, &l.shaft, &l.thumb}) DOffsetRect(r, dh, dv);
    }
    // The caller may have scrolled: the thumb follows its value.
    if (s.part != kSBarDragThumb) {
        const int16 start = ThumbStart(l, s.vertical, n.value, Range(n));
        if (start != AxisStart(l.thumb, s.vertical)) {
            PlaceThumb(&l.thumb, s.vertical, start);
            SBDrawShaft(l, s.vertical, c);
        }
    }

    switch (eventCode) {
    case weMouseDown:
    case weMouseMove:
    case weMouseIdle:
    case weMouseLeave:
        if (IsArrow(s.part)) {
            const bool inside = DPtInRect(&point, IsFirstArrow(s.part) ? &l.first : &l.second);
            // A horizontal bar's arrow keeps the look of the press.
            if (s.vertical) DrawTrackedArrow(s, c, inside);
            return inside ? s.part : kSBarTracking;
        }
        if (IsPage(s.part)) {
            const int32 a = Axis(point, s.vertical);
            const bool side = IsPageBefore(s.part) ? a < AxisStart(l.thumb, s.vertical)
                                                   : a >= AxisEnd(l.thumb, s.vertical);
            return DPtInRect(&point, &l.shaft) && side ? s.part : kSBarTracking;
        }
        return Drag(s, point, n, c);
    case weKey:
    case weKeyRepeat:
        return kSBarTracking;
    default:
        if (s.part == kSBarDragThumb) SBDrawShaft(l, s.vertical, c);
        if (IsArrow(s.part)) DrawTrackedArrow(s, c, false);
        s.part = 0;
        return kSBarDone;
    }
}

}  // namespace

extern "C" void SBLayout(const Rect *rect, int32 value, int32 visible, int32 total, int32 vertical,
                         SBarLayout *out) {
    const int32 start = AxisStart(*rect, vertical);
    const int32 c0 = vertical ? rect->left : rect->top;
    const int64 length = std::max<int64>(0, int64(AxisEnd(*rect, vertical)) - start);
    const int64 thickness = std::max<int64>(0, int64(vertical ? rect->right : rect->bottom) - c0);
    const int32 c1 = int32(c0 + thickness);
    const int64 arrow = std::min(thickness, length / 4);
    const int64 shaftLength = length - 2 * arrow;
    int64 thumbLength = total > 0 ? shaftLength * visible / total : 0;
    if (thumbLength < thickness) thumbLength = shaftLength > thickness ? thickness : shaftLength / 2;
    const int64 shaftStart = start + arrow, shaftEnd = start + length - arrow;
    out->first = Box(vertical, start, shaftStart, c0, c1);
    out->second = Box(vertical, shaftEnd, start + length, c0, c1);
    out->shaft = Box(vertical, shaftStart, shaftEnd, c0, c1);
    const int64 range = std::max<int64>(1, int64(total) - visible);
    const int16 thumbStart = int16(shaftStart + (shaftLength - thumbLength) * value / range);
    out->thumb = Box(vertical, thumbStart, thumbStart + thumbLength, c0, c1);
}

extern "C" int32 DrawSBar(const Rect *rect, int32 value, int32 visible, int32 total, const DColor *glyphColour,
                          const DColor *barColour, int32 vertical) {
    const SBarColours c = Colours(glyphColour, barColour);
    const SBarNumbers n = Normalise(value, visible, total);
    SBarLayout l{};
    SBLayout(rect, n.value, n.visible, n.total, vertical, &l);
    if (c.bar != kDColorNone) {
        const Rect whole = Unreversed(*rect);
        DSelectNormPen(c.bar, gWhiteHint);
        DPaintRect(&whole);
        DSelectNormPen(0x000000, gBlackHint);
        DFrameRect(&whole);
        DFrameRect(&l.first);
        DFrameRect(&l.second);
    }
    if (!n.active) return vertical;
    SBDrawShaft(l, vertical, c);
    DrawArrow(l.second, c, SecondGlyph(vertical), false);
    DrawArrow(l.first, c, FirstGlyph(vertical), false);
    return vertical;
}

extern "C" void UpdateSBar(const Rect *rect, int32 value, int32 visible, int32 total, int32 oldValue,
                           int32 oldVisible, int32 oldTotal, const DColor *glyphColour, const DColor *barColour,
                           int32 vertical) {
    const SBarNumbers now = Normalise(value, visible, total);
    const SBarNumbers was = Normalise(oldValue, oldVisible, oldTotal);
    if (now.value == was.value && now.visible == was.visible && now.total == was.total && now.active == was.active)
        return;
    const SBarColours c = Colours(glyphColour, barColour);
    DSelectNormPen(c.button, gWhiteHint);
    SBarLayout l{};
    SBLayout(rect, now.value, now.visible, now.total, vertical, &l);
    if (!now.active) {
        // Was active: the buttons lose their bevels and glyphs, the shaft
        // its pattern and thumb.
        const Rect first = Inset(l.first, 1, 1), second = Inset(l.second, 1, 1);
        DPaintRect(&first);
        DPaintRect(&second);
        const Rect shaft = InsetAcross(l.shaft, vertical);
        DSelectNormPen(c.bar, gWhiteHint);
        DPaintRect(&shaft);
        return;
    }
    if (!was.active) {
        DrawArrow(l.first, c, FirstGlyph(vertical), false);
        DrawArrow(l.second, c, SecondGlyph(vertical), false);
        // An inactive shaft is bare: it gets its pattern and thumb even
        // where the new boxes equal those laid out for the inactive numbers.
        SBDrawShaft(l, vertical, c);
        return;
    }
    SBarLayout old{};
    SBLayout(rect, was.value, was.visible, was.total, vertical, &old);
    if (!DEqualRect(&l.first, &old.first) || !DEqualRect(&l.second, &old.second) ||
        !DEqualRect(&l.shaft, &old.shaft) || !DEqualRect(&l.thumb, &old.thumb))
        SBDrawShaft(l, vertical, c);
}

extern "C" int32 TrackSBar(const Rect *rect, Point point, int32 value, int32 visible, int32 total,
                           const DColor *glyphColour, const DColor *barColour, int32 vertical) {
    int32 code = weMouseDown;
    if (!gSBarTrack.part) {
        if (!Normalise(value, visible, total).active) return kSBarDone;
        WStartTrack();
    } else {
        WEvent e{};
        WGetTrackEvent(&e, TrackTimeout());
        code = int32(e.what);
        point = Point{WEventPointV(e.where), WEventPointH(e.where)};
    }
    const int32 result =
        SBTrack(rect, point, code, value, visible, total, gSBarTrack, glyphColour, barColour, vertical);
    if (result == kSBarDone) WEndTrack();
    return result;
}

extern "C" int32 TrackSBarEvent(const Rect *rect, Point point, int32 eventCode, int32 value, int32 visible,
                                int32 total, const DColor *glyphColour, const DColor *barColour, int32 vertical) {
    if (eventCode == weMouseDown) gSBarEventTrack.part = 0;
    return SBTrack(rect, point, eventCode, value, visible, total, gSBarEventTrack, glyphColour, barColour,
                   vertical);
}

extern "C" void Draw3DBorder(const Rect *, int32) {}
