// Text drawing on X drawables: strings in boxes and text records line by
// line, in the text pen with the fonts' X fonts, one byte per character. The
// text manager's start-up registers it as the host table's text slots.
#include "windows/textdraw.h"
#include "windows/pstextdraw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"

#include "graphics/color.h"
#include "graphics/drawtext.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "graphics/region.h"
#include "windows/fontmgr.h"
#include "windows/fontstash.h"
#include "windows/textrec.h"
#include "windows/scrollbar.h"
#include "windows/textedit_internal.h"
#include "windows/textint.h"
#include "windows/windupdate.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/xdoor.h"

int32 gInvertBWText;

namespace {

constexpr char kDBSource[] = "textmgr";

// The grey of dimmed text on colour displays.
constexpr DColor kDimmedGrey = 0xCCCCCC;
// The font style bits that draw lines or lean out of the glyphs' cells.
constexpr int32 kClipStyles = kFontStyleStrike | kFontStyleItalic | kFontStyleUnderline;
// Drawn strings are cut to what lies within this distance of the view, so
// that X's 16-bit coordinates never wrap.
constexpr int32 kDrawMargin = 512;

const FontEntry *DrawingFont(FontId font) {
    const FontEntry *e = TFontEntry(font);
    return e ? e : TFontEntry(gMGConfigSettings.appFont);
}

XFontStruct *XFontOf(const FontEntry *e) { return e ? static_cast<XFontStruct *>(e->xfont) : nullptr; }


Rect RectOf(int64 top, int64 left, int64 bottom, int64 right) {
    return Rect{int16(TPin(top, INT16_MIN, INT16_MAX)), int16(TPin(left, INT16_MIN, INT16_MAX)),
                int16(TPin(bottom, INT16_MIN, INT16_MAX)), int16(TPin(right, INT16_MIN, INT16_MAX))};
}

// Paints the part of r inside within (when not empty) in the colour; nothing
// for a transparent colour.
void PaintIn(const Rect &r, const Rect &within, DColor colour, DColor bwColour) {
    if (colour == kDColorNone) return;
    Rect cut;
    if (!DSectRect(&r, &within, &cut) || DEmptyRect(&cut)) return;
    DSelectNormPen(colour, bwColour);
    DPaintRect(&cut);
}

// The clip in force before a narrower one, put back at the end of the scope.
class ClipScope {
public:
    ~ClipScope() {
        if (clipped_) WRestoreClip(&clip_);
    }
    void Clip(const Rect &r) {
        if (clipped_) return;
        WLimitClip(&r, &clip_);
        clipped_ = true;
    }

private:
    WClipSave clip_{};
    bool clipped_ = false;
};

// How far the glyphs of n one-byte characters reach above and below the
// baseline (at least the font's ascent and descent, which their cells'
// background spans): each character's own metrics where the font has them
// (one-byte characters are its first row), else the largest of the font, as
// for a character it does not hold (drawn as its default character).
void InkRows(const XFontStruct *xf, const char *s, int32 n, int32 *above, int32 *below) {
    *above = xf->ascent;
    *below = xf->descent;
    const bool perChar = xf->per_char && xf->min_byte1 == 0;
    for (int32 i = 0; i < n; i++) {
        const unsigned c = uint8(s[i]);
        const XCharStruct *m = &xf->max_bounds;
        if (perChar && c >= xf->min_char_or_byte2 && c <= xf->max_char_or_byte2) {
            const XCharStruct &own = xf->per_char[c - xf->min_char_or_byte2];
            if (own.width || own.ascent || own.descent || own.lbearing || own.rbearing) m = &own;
        }
        *above = std::max<int32>(*above, m->ascent);
        *below = std::max<int32>(*below, m->descent);
        if (!perChar) break;
    }
}

// Whether the port's clip keeps all that a box's text draws (the n shown
// bytes' glyphs and their cells' background, from the baseline one ascent
// below the box's top) inside the box already, so that narrowing the clip
// to the box, two clip changes, would change no pixel: the clip's bounds lie
// within the box's sides, and within its top and bottom unless the glyphs
// reach neither. Never with rules, drawn below or through the glyphs.
bool ClipKeepsInside(const Rect &box, const FontEntry *fe, const char *shown, int32 n) {
    Rect clip{};
    if (!DPortClipBounds(&clip) || clip.left < box.left || clip.right > box.right) return false;
    if (clip.top >= box.top && clip.bottom <= box.bottom) return true;
    const XFontStruct *xf = XFontOf(fe);
    if (!xf || (fe->style & (kFontStyleUnderline | kFontStyleStrike))) return false;
    const int32 baseline = box.top + fe->ascent;
    int32 above = 0, below = 0;
    InkRows(xf, shown, n, &above, &below);
    return (clip.top >= box.top || baseline - above >= box.top) &&
           (clip.bottom <= box.bottom || baseline + below <= box.bottom);
}

// The pen selection in force when drawing began, put back at the end.
class PenScope {
public:
    PenScope() { DStorePen(pen_); }
    ~PenScope() { DRestorePen(pen_); }

private:
    int32 pen_[2] = {0, 0};
};

// Both: the clip is put back before the pen is selected again.
struct DrawingScope : PenScope, ClipScope {};

// The X font last given to the text pen's GC, by the GC's X id (which a
// connection never hands out twice while it has ids left); forgotten when
// the text drawing is installed or removed. Giving it the same font again
// would only cost the call.
struct GCFontRec {
    unsigned long gc;
    unsigned long font;
};
GCFontRec gTextPenFont{};

// Selects the text pen in the colours with the block's black-and-white pair,
// the pattern (gDBlackPat for solid glyphs) and the font's X font. Returns:
// the GC to draw with; null when nothing can be drawn.
GC SelectTextPen(DColor fore, DColor back, const DColorBlock &hints, const uint8 *pattern, const FontEntry *font) {
    // Selected already in these colours and pattern, on a colour port (where
    // the black-and-white pair plays no part): setting and selecting it
    // again would change nothing but the transparency flag.
    const DPenEntry *pen = gThePen == gTextPen && !gPort.bw ? DPenEntryOf(gTextPen) : nullptr;
    const bool ready = pen && !(pen->flags & (kPenFlagRedo | kPenFlagBWSubst)) && pen->gc &&
                       pen->gcDepth == gPort.depth && fore != kDColorNone && back != kDColorNone &&
                       pen->fore == fore && pen->back == back && EqualPattern(pen->pattern, pattern);
    if (ready) {
        gTransparent = 0;
    } else {
        PenState state{};
        state.fore = fore;
        state.back = back;
        std::copy(pattern, pattern + sizeof(DPattern), state.pattern);
        DSetPenState(gTextPen, kPenFore | kPenBack | kPenPattern, &state);
        DSelectPen(gTextPen, hints.bwFore, hints.bwBack);
    }
    GC gc = reinterpret_cast<GC>(DThePenGC());
    XFontStruct *xfont = XFontOf(font);
    if (!gc || !xfont || !gDisplay || !gPort.drawable) return nullptr;
    const GCFontRec now{gXDoor.XGContextFromGC(gc), xfont->fid};
    if (now.gc != gTextPenFont.gc || now.font != gTextPenFont.font) {
        XGCValues v{};
        v.font = xfont->fid;
        gXDoor.XChangeGC(gDisplay, gc, GCFont, &v);
        gTextPenFont = now;
    }
    return gc;
}

// Width of one drawn character.
int32 CharWidth(char c, FontId font) {
    int16 size[2];
    TTextSize(&c, 1, font, size);
    return size[1];
}

// The cells that a drawing covered: [left, right) horizontally.
struct Span {
    int64 left = 0, right = 0;
};

// Where n bytes with the left edge of the first at local h are drawn:
// characters entirely outside [lo, hi) by more than a margin are left out so
// that the X coordinates stay small. width is their width when the caller
// has measured it, else negative. *first and *shown get the bytes drawn.
// Returns: the span of their cells.
Span PlaceBytes(int32 h, const char *s, int32 n, FontId font, int32 lo, int32 hi, int32 *first, int32 *shown,
                int32 width = -1) {
    if (width < 0) {
        int16 size[2];
        TTextSize(s, n, font, size);
        width = size[1];
    }
    int64 x = h, end = int64(h) + width;
    *first = 0;
    *shown = n;
    if (x >= int64(lo) - kDrawMargin && end <= int64(hi) + kDrawMargin) return Span{x, end};
    int32 i = 0;
    while (i < n && x < int64(lo) - kDrawMargin) x += CharWidth(s[i++], font);
    end = x;
    int32 k = 0;
    while (i + k < n && end < int64(hi) + kDrawMargin) end += CharWidth(s[i + k++], font);
    *first = i;
    *shown = k;
    return Span{x, end};
}

// Draws n bytes with the left edge of the first at local h on the baseline
// (placed by PlaceBytes, width as there): their cells too when withCells.
void DrawBytes(GC gc, int32 h, int32 baseline, const char *s, int32 n, bool withCells, FontId font, int32 lo,
               int32 hi, int32 width = -1) {
    int32 first = 0, shown = 0;
    const Span span = PlaceBytes(h, s, n, font, lo, hi, &first, &shown, width);
    if (shown <= 0) return;
    const int xx = int(span.left - gPort.originH), yy = int(int64(baseline) - gPort.originV);
    if (withCells) gXDoor.XDrawImageString(gDisplay, gPort.drawable, gc, xx, yy, s + first, shown);
    else gXDoor.XDrawString(gDisplay, gPort.drawable, gc, xx, yy, s + first, shown);
}

// A horizontal rule of the pen, one pixel high, from local h1 to h2
// inclusive, pinned to [lo - 1, hi]. A filled rectangle, so that the pen's
// line width and caps do not matter.
void DrawRule(GC gc, int64 h1, int64 h2, int64 v, int32 lo, int32 hi) {
    h1 = std::max<int64>(h1, lo - 1);
    h2 = std::min<int64>(h2, hi);
    if (h2 < h1) return;
    const int64 y = v - gPort.originV;
    if (y < INT16_MIN || y > INT16_MAX) return;
    gXDoor.XFillRectangle(gDisplay, gPort.drawable, gc, int(h1 - gPort.originH), int(y), unsigned(h2 - h1 + 1), 1);
}

// The drawn form of n bytes: password stars, hexadecimal digits grouped by
// two bytes counted from phase, or the bytes with tabs and NULs as spaces.
void DisplayForm(int32 mode, const uint8 *p, int32 n, int32 phase, std::vector<char> *out) {
    out->clear();
    if (mode & kTextPassword) {
        for (int32 i = 0; i < n; ++i) out->push_back(TIsLineEnd(p[i]) ? char(p[i]) : '*');
    } else if (mode & kTextHex) {
        static const char kDigits[] = "0123456789ABCDEF";
        for (int32 i = 0; i < n; ++i) {
            out->push_back(kDigits[p[i] >> 4]);
            out->push_back(kDigits[p[i] & 15]);
            if ((phase + i) & 1) out->push_back(' ');
        }
    } else {
        for (int32 i = 0; i < n; ++i) out->push_back(p[i] == '\t' || p[i] == 0 ? ' ' : char(p[i]));
    }
}

// ---- Boxes ----

// A box of another kind than 0 and 8: through a temporary record.
void DrawBoxAsRecord(const Rect *box, int32 flags, const char *text, int32 len, FontId font, const DColorBlock &c) {
    TH t = TNew(box, flags & ~kTextEditDimmed, text, len, font, c.fore, c.back);
    if (!t) return;
    TDraw(t);
    TDispose(t);
}

}  // namespace

extern "C" DColorBlock *GetHints(DColorBlock *c) {
    if (!c) return c;
    c->bwFore = gInvertBWText ? gWhiteHint : gBlackHint;
    c->bwBack = gInvertBWText ? gBlackHint : gWhiteHint;
    return c;
}

extern "C" void TChiselBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font,
                           const DColorBlock *c) {
    if (!c) return;
    const DColorBlock copy = *c;
    TBox(box, flags, text, len, font, &copy);
}

extern "C" void TXDrawTextBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font,
                              DColorBlock *c) {
    if (!box || !c) return;
    const DColorBlock colours = *c;
    if (!text || len <= 0) {
        PaintIn(*box, *box, colours.back, colours.bwBack);
        return;
    }
    const int32 kind = flags & kTextKindMask;
    if (kind != kTextKindOneLine && kind != kTextKindBox) {
        DrawBoxAsRecord(box, flags, text, len, font, colours);
        return;
    }
    if (!TFontValid(font)) font = gMGConfigSettings.appFont;
    const FontEntry *fe = DrawingFont(font);
    if (!fe) return;

    // Text drawn as it is, unless its drawn form differs.
    const char *shown = text;
    int32 n = len;
    std::vector<char> form;
    if ((flags & (kTextPassword | kTextHex)) || std::memchr(text, '\t', size_t(len)) ||
        std::memchr(text, 0, size_t(len))) {
        DisplayForm(flags & ~kTextEditDimmed, reinterpret_cast<const uint8 *>(text), len, 0, &form);
        shown = form.data();
        n = int32(form.size());
    }
    if ((flags & kTextJustMask) == kTextJustCenter)
        while (n > 0 && TIsBlankChar(uint8(shown[n - 1]))) --n;
    int16 size[2];
    TTextSize(shown, n, font, size);
    const int32 textHeight = size[0], textWidth = size[1];
    const int32 boxWidth = box->right - box->left, boxHeight = box->bottom - box->top;
    int32 x;
    switch (flags & kTextJustMask) {
    case kTextJustRight:
        x = boxWidth - textWidth;
        break;
    case kTextJustCenter:
        x = (boxWidth - textWidth + (kind == kTextKindBox ? 1 : 0)) / 2;
        break;
    default:
        x = kind == kTextKindBox ? 1 : 0;
        break;
    }
    x += box->left;

    DrawingScope scope;
    const bool overflows = x < box->left || int64(x) + textWidth > box->right || textHeight > boxHeight;
    if ((overflows || (fe->style & kClipStyles)) && !ClipKeepsInside(*box, fe, shown, n)) scope.Clip(*box);

    const bool opaque = colours.back != kDColorNone;
    if (opaque) {
        PaintIn(RectOf(box->top, box->left, box->bottom, x), *box, colours.back, colours.bwBack);
        PaintIn(RectOf(box->top, int64(x) + textWidth, box->bottom, box->right), *box, colours.back, colours.bwBack);
        PaintIn(RectOf(int64(box->top) + textHeight, x, box->bottom, int64(x) + textWidth), *box, colours.back,
                colours.bwBack);
    }

    DColor fore = colours.fore;
    DColorBlock hints = colours;
    const uint8 *pattern = gDBlackPat;
    if (flags & kTextEditDimmed) {
        const bool sameAsBack = opaque && DColorToXColor(kDimmedGrey) == DColorToXColor(colours.back);
        if (gPort.bw || sameAsBack) {
            // Black glyphs through a grey stipple, on the background painted
            // under them.
            if (opaque) PaintIn(*box, *box, colours.back, colours.bwBack);
            fore = 0x000000;
            hints.bwFore = 0x000000;
            hints.bwBack = 0xFFFFFF;
            pattern = gDGrayPat;
        } else {
            fore = kDimmedGrey;
        }
    }
    if (fore == kDColorNone) {
        // No glyphs: the cells they stand in keep the background.
        if (opaque) PaintIn(RectOf(box->top, x, int64(box->top) + textHeight, int64(x) + textWidth), *box,
                            colours.back, colours.bwBack);
        return;
    }
    const bool stippled = pattern != gDBlackPat;
    GC gc = SelectTextPen(fore, opaque ? colours.back : 0xFFFFFF, hints, pattern, fe);
    if (gc) {
        const int32 baseline = box->top + fe->ascent;
        DrawBytes(gc, x, baseline, shown, n, opaque && !stippled, font, box->left, box->right, textWidth);
        if (fe->style & kFontStyleUnderline)
            DrawRule(gc, x, int64(x) + textWidth - 1, int64(baseline) + fe->leading + 1, box->left, box->right);
        if (fe->style & kFontStyleStrike)
            DrawRule(gc, x, int64(x) + textWidth - 1, box->top + (fe->ascent + fe->leading) / 2, box->left,
                     box->right);
    }
    if (stippled) {
        PenState black{};
        std::copy(std::begin(gDBlackPat), std::end(gDBlackPat), black.pattern);
        DSetPenState(gTextPen, kPenPattern, &black);
    }
}

// ---- Records ----

namespace {

// What the lines of one drawing share.
struct LineDrawing {
    TH t;
    Rect view;
    int64 destLeft, destRight;
    int32 mode;
    DColor back;        // the lines' background; meaningless when glyphsOnly
    bool glyphsOnly;    // a transparent inactive record: no background at all
    DColorBlock hints;
    std::vector<char> shown;
    // The lines' backgrounds, painted together before any glyph (X
    // coordinates).
    std::vector<XRectangle> backgrounds;
};

// One line in view.
struct LinePlace {
    TextLine line;
    int32 start, end;  // its bytes
    int64 top;
    Rect rect;         // the view's width over the line's height, pinned to the view
    int64 x;           // where its first piece starts
};

LinePlace PlaceLine(const LineDrawing &d, int32 n, int64 top) {
    TextLinesHandle lines = TLinesOf(d.t);
    const int32 count = (*lines)->h.count;
    const int32 total = TTextLen(d.t);
    LinePlace p;
    p.line = (*lines)->line[n];
    p.start = std::clamp(p.line.start, 0, total);
    p.end = n + 1 < count ? std::clamp((*lines)->line[n + 1].start, p.start, total) : total;
    p.top = top;
    const Rect &view = d.view;
    p.rect = RectOf(std::max<int64>(top, view.top), view.left, std::min<int64>(top + p.line.height, view.bottom),
                    view.right);
    p.x = d.destLeft;
    if ((d.mode & kTextJustMask) == kTextJustRight) p.x = d.destRight - p.line.width;
    else if ((d.mode & kTextJustMask) == kTextJustCenter)
        p.x = d.destLeft + (d.destRight - d.destLeft - p.line.trimmedWidth) / 2;
    return p;
}

// A piece of a line: the bytes of one run, their drawn form in d.shown.
struct Piece {
    int32 end;       // where the next piece starts
    bool last;
    int32 width;     // the X width it advances by
    int32 shownLen;  // the bytes of d.shown drawn
    TextRun run;
};

Piece ShapePiece(LineDrawing &d, const LinePlace &place, int32 at) {
    const TextRec &r = TRecOf(d.t);
    const int32 runIndex = r.runCount > 0 ? TXRunAt(r, at) : -1;
    Piece piece;
    piece.run = runIndex >= 0 ? r.runs[runIndex] : r.style;
    if (!TFontValid(piece.run.font)) piece.run.font = gMGConfigSettings.appFont;
    int32 end = runIndex >= 0 && runIndex + 1 < r.runCount ? r.runs[runIndex + 1].start : place.end;
    end = std::clamp(end, at, place.end);
    if (end == at) end = place.end;
    piece.end = end;
    piece.last = end >= place.end;
    const int32 phase = at - place.start;
    // The line end that closes a piece is neither drawn nor measured
    // (hexadecimal display shows it as digits).
    const bool hex = (d.mode & kTextHex) && !(d.mode & kTextPassword);
    const uint8 *p = TTextBytes(d.t);
    int32 drawEnd = end;
    if (!hex)
        while (drawEnd > at && TIsLineEnd(p[drawEnd - 1])) --drawEnd;
    piece.width = TXStretchWidth(d.t, at, drawEnd - at, phase);
    DisplayForm(d.mode, p + at, drawEnd - at, phase, &d.shown);
    piece.shownLen = int32(d.shown.size());
    // Trailing blanks of the line are left to the painted background.
    if (piece.last)
        while (piece.shownLen > 0 && TIsBlankChar(uint8(d.shown[size_t(piece.shownLen - 1)]))) --piece.shownLen;
    return piece;
}

// Adds the part of r between left and right to the backgrounds.
void AddBackground(LineDrawing &d, const Rect &r, int64 left, int64 right) {
    left = std::max<int64>(left, r.left);
    right = std::min<int64>(right, r.right);
    if (left >= right || r.top >= r.bottom) return;
    d.backgrounds.push_back(XRectangle{short(left - gPort.originH), short(int64(r.top) - gPort.originV),
                                       static_cast<unsigned short>(right - left),
                                       static_cast<unsigned short>(r.bottom - r.top)});
}

// The background of a line: its rectangle, less the cells that its glyphs
// paint themselves when a line of one plain font is drawn with them, whose
// cells then fill the line's height exactly.
void LineBackground(LineDrawing &d, int32 n, int64 top) {
    const LinePlace place = PlaceLine(d, n, top);
    const TextRec &r = TRecOf(d.t);
    const FontId font = r.runCount == 1 ? r.runs[0].font : r.style.font;
    const FontEntry *fe = TFontValid(font) ? DrawingFont(font) : nullptr;
    const DColor colour = r.runCount == 1 ? r.runs[0].colour : r.style.colour;
    const XFontStruct *xf = XFontOf(fe);
    const bool cellsFill = r.runCount <= 1 && xf && colour != kDColorNone && !(fe->style & kFontStyleTextMask) &&
                           place.line.ascent == xf->ascent && place.line.height == xf->ascent + xf->descent;
    if (!cellsFill) {
        AddBackground(d, place.rect, place.rect.left, place.rect.right);
        return;
    }
    const Piece piece = ShapePiece(d, place, place.start);
    int32 first = 0, shown = 0;
    const Span cells = PlaceBytes(int32(TPin(place.x, INT32_MIN, INT32_MAX)), d.shown.data(), piece.shownLen, font,
                                  d.view.left, d.view.right, &first, &shown);
    if (shown <= 0) {
        AddBackground(d, place.rect, place.rect.left, place.rect.right);
        return;
    }
    AddBackground(d, place.rect, place.rect.left, cells.left);
    AddBackground(d, place.rect, cells.right, place.rect.right);
}

// Paints the backgrounds gathered, in one request.
void PaintBackgrounds(LineDrawing &d) {
    if (d.backgrounds.empty()) return;
    DSelectNormPen(d.back, d.hints.bwBack);
    GC gc = reinterpret_cast<GC>(DThePenGC());
    if (!gTransparent && gc && gDisplay && gPort.drawable)
        gXDoor.XFillRectangles(gDisplay, gPort.drawable, gc, d.backgrounds.data(), int(d.backgrounds.size()));
    d.backgrounds.clear();
}

// Whether a font of the runs over [start, end) has one of the style bits.
bool AnyRunStyle(const TextRec &r, int32 start, int32 end, int32 bits) {
    if (r.runCount <= 0) {
        const FontEntry *e = DrawingFont(r.style.font);
        return e && (e->style & bits);
    }
    const int32 first = TXRunAt(r, start);
    for (int32 i = first; i < r.runCount && (i == first || r.runs[i].start < end); ++i) {
        const FontEntry *e = DrawingFont(r.runs[i].font);
        if (e && (e->style & bits)) return true;
    }
    return false;
}

// Draws the glyphs, underlines and strike-outs of a line whose background
// is painted.
void DrawLine(LineDrawing &d, int32 n, int64 top) {
    const LinePlace place = PlaceLine(d, n, top);
    const Rect &view = d.view;
    int64 x = place.x;
    const bool pinned = top < view.top || top + place.line.height > view.bottom;
    const bool clip = pinned || place.line.width > view.right - view.left || x < view.left ||
                      x + place.line.width > view.right ||
                      AnyRunStyle(TRecOf(d.t), place.start, place.end, kFontStyleItalic | kFontStyleUnderline);
    ClipScope scope;
    if (clip) scope.Clip(place.rect);

    const int64 baseline = top + place.line.ascent;
    int32 at = place.start;
    do {
        const Piece piece = ShapePiece(d, place, at);
        const FontEntry *fe = DrawingFont(piece.run.font);
        if (fe && piece.run.colour != kDColorNone) {
            GC gc = SelectTextPen(piece.run.colour, d.glyphsOnly ? 0xFFFFFF : d.back, d.hints, gDBlackPat, fe);
            if (gc) {
                if (piece.shownLen > 0)
                    DrawBytes(gc, int32(TPin(x, INT32_MIN, INT32_MAX)), int32(TPin(baseline, INT32_MIN, INT32_MAX)),
                              d.shown.data(), piece.shownLen, !d.glyphsOnly, piece.run.font, view.left, view.right);
                const int64 ruleEnd = x + piece.width - 2;
                const int64 pinnedEnd = piece.last ? std::min<int64>(ruleEnd, view.right) : ruleEnd;
                if (fe->style & kFontStyleUnderline)
                    DrawRule(gc, x, pinnedEnd, top + fe->ascent + fe->leading + 1, view.left, view.right);
                if (fe->style & kFontStyleStrike)
                    DrawRule(gc, x, pinnedEnd, top + place.line.height / 2, view.left, view.right);
            }
        }
        x += piece.width;
        at = piece.end;
    } while (at < place.end && x <= view.right);
}

}  // namespace

extern "C" void TXDrawText(TH t) {
    if (!t) {
        DBAssert(kDBSource, __LINE__, "drawing a null text record");
        return;
    }
    {
        const TextRec &r = TRecOf(t);
        const int32 kind = r.mode & kTextKindMask;
        const bool active = (r.state & kTextStateActive) != 0;
        const bool keep = (r.mode & kTextKeepHilite) != 0;
        if (!(kind == kTextKindOneLine && r.runCount <= 1 && !active && !keep)) Recalc(t);
    }
    const TextRec &r = TRecOf(t);
    const Rect view = r.view;
    DColorBlock hints{};
    GetHints(&hints);
    if (r.state & kTextStateHidden) {
        if (!DEmptyRect(&view)) PaintIn(view, view, r.background, hints.bwBack);
        return;
    }
    const int32 kind = r.mode & kTextKindMask;
    const bool active = (r.state & kTextStateActive) != 0;
    TextLinesHandle lines = TLinesOf(t);
    const int32 count = lines ? (*lines)->h.count : 0;
    const bool simple = (kind == kTextKindOneLine || (count == 1 && kind != kTextKindSized)) && !active &&
                        !(r.mode & kTextKeepHilite) && r.runCount <= 1 && r.dest.left == int64(view.left) + 1 &&
                        r.dest.top == view.top;
    if (!lines || simple) {
        DColorBlock colours = {r.style.colour, r.background, hints.bwFore, hints.bwBack};
        const FontId font = r.runCount == 1 ? r.runs[0].font : r.style.font;
        // The mode's bits that only records have are not the box's.
        const int32 mode = (r.mode & ~(kTextKindMask | 0xC0)) | kTextKindBox;
        const int32 len = TTextLen(t);
        TBox(&view, mode, len ? reinterpret_cast<const char *>(TTextBytes(t)) : nullptr, len, font, &colours);
        DrawScroll(t);
        return;
    }

    LineDrawing d{t, view, r.dest.left, r.dest.right, r.mode, r.background, false, hints, {}, {}};
    if (d.back == kDColorNone) {
        if (active) d.back = TXSolidBackground(r.style.colour, kDColorNone);
        else d.glyphsOnly = true;
    }
    // The lines in view: from the first whose bottom passes the view's top
    // to the last whose top is above its bottom.
    int32 first = 0;
    int64 firstTop = r.dest.top;
    for (; first < count; ++first) {
        const int32 height = (*TLinesOf(t))->line[first].height;
        if (firstTop + height > view.top || firstTop >= view.bottom) break;
        firstTop += height;
    }
    int32 end = first;
    int64 top = firstTop;
    for (; end < count && top < view.bottom; ++end) top += (*TLinesOf(t))->line[end].height;

    PenScope pen;
    // Every background before any glyph: the lines share one colour.
    if (!d.glyphsOnly) {
        int64 lineTop = firstTop;
        for (int32 n = first; n < end; ++n) {
            LineBackground(d, n, lineTop);
            lineTop += (*TLinesOf(t))->line[n].height;
        }
        PaintBackgrounds(d);
    }
    for (int64 lineTop = firstTop; first < end; ++first) {
        DrawLine(d, first, lineTop);
        lineTop += (*TLinesOf(t))->line[first].height;
    }
    if (top < view.bottom && (active || r.background != kDColorNone)) {
        const DColor back = TXSolidBackground(r.style.colour, r.background);
        PaintIn(RectOf(std::max<int64>(top, view.top), view.left, view.bottom, view.right), view, back, hints.bwBack);
    }
    if ((*t)->state & kTextStateHilited) {
        // The glyphs covered the highlight: it goes back on, still drawn.
        (*t)->state &= ~kTextStateHilited;
        TXToggleHilite(t);
    }
    DrawScroll(t);
}

extern "C" void TXScrollBarOf(TH t, int32 vertical, int32 thickness, Rect *bar, int32 *value, int32 *visible,
                              int32 *total) {
    const TextRec &r = TRecOf(t);
    const Rect view = r.view;
    const Rect32 dest = r.dest;
    if (vertical) {
        *bar = RectOf(view.top, view.right, view.bottom, int64(view.right) + thickness);
        *value = TPin(int64(view.top) - dest.top, INT32_MIN, INT32_MAX);
        *visible = view.bottom - view.top;
        *total = TPin(int64(dest.bottom) - dest.top, INT32_MIN, INT32_MAX);
    } else {
        *bar = RectOf(view.bottom, view.left, int64(view.bottom) + thickness, view.right);
        *value = TPin(int64(view.left) - dest.left + 1, INT32_MIN, INT32_MAX);
        *visible = view.right - view.left;
        *total = TPin(int64(dest.right) - dest.left + 1, INT32_MIN, INT32_MAX);
    }
}

extern "C" void DrawScroll(TH t) {
    if (!t) return;
    const TextRec &r = TRecOf(t);
    if ((r.state & kTextStateHidden) || !(r.mode & (kTextVScroll | kTextHScroll))) return;
    const bool scaled = (r.state & kTextStateScaled) != 0;
    Rect bar;
    int32 value, visible, total;
    if (r.mode & kTextVScroll) {
        TXScrollBarOf(t, 1, scaled ? r.selStart : TXVBarWidth(t), &bar, &value, &visible, &total);
        DrawSBar(&bar, value, visible, total, nullptr, nullptr, 1);
    }
    if (r.mode & kTextHScroll) {
        TXScrollBarOf(t, 0, scaled ? r.selEnd : TXHBarHeight(t), &bar, &value, &visible, &total);
        DrawSBar(&bar, value, visible, total, nullptr, nullptr, 0);
    }
}

namespace {

// What recorded pictures ask of the text manager: text records copied for a
// picture to own and scaled for its playback, and fonts stored in its
// definitions and made again from them.
UHandle PictDuplicateText(UHandle text) {
    return reinterpret_cast<UHandle>(TDuplicate(reinterpret_cast<TH>(text), nullptr));
}
UHandle PictScaleText(UHandle text, const Rect *from, const Rect *to) {
    return reinterpret_cast<UHandle>(TScaleText(reinterpret_cast<TH>(text), from, to));
}
int32 PictStashFont(int32 font, uint8 *out) {
    FontStash stash;
    TStashFont(font, &stash);
    memcpy(out, &stash, stash.length);
    return stash.length;
}
int32 PictUnstashFont(const uint8 *stash, int32 size) { return TUnstashFontIn(stash, size); }

// The members the text manager registers, and their defaults.
ImageHooks PictureTextHooks(const ImageHooks &from) {
    ImageHooks hooks{};
    hooks.duplicateText = from.duplicateText;
    hooks.scaleText = from.scaleText;
    hooks.stashFont = from.stashFont;
    hooks.unstashFont = from.unstashFont;
    hooks.compareFonts = from.compareFonts;
    hooks.disposeFont = from.disposeFont;
    hooks.scaleFont = from.scaleFont;
    return hooks;
}

}  // namespace

extern "C" void TXInstallTextDrawing(void) {
    gTextPenFont = GCFontRec{};
    DTextHooks hooks{};
    hooks.drawTextBox = TXDrawTextBox;
    hooks.drawText = TXDrawText;
    hooks.psDrawTextBox = TXPageTextBox;
    hooks.psDrawText = TXPageText;
    DTextSetHooks(hooks);
    TextEditServices services{};
    services.drawScrollBars = DrawScroll;
    TextEditSetHooks(services);
    ImageHooks pictures{};
    pictures.duplicateText = PictDuplicateText;
    pictures.scaleText = PictScaleText;
    pictures.stashFont = PictStashFont;
    pictures.unstashFont = PictUnstashFont;
    pictures.compareFonts = TFontCompare;
    pictures.disposeFont = TDisposeFont;
    pictures.scaleFont = TScaleFont;
    ISetImageHooks(PictureTextHooks(pictures));
}

extern "C" void TXRemoveTextDrawing(void) {
    gTextPenFont = GCFontRec{};
    DTextRestoreHooks(DTextDefaultHooks());
    TextEditServices services{};
    services.drawScrollBars = TextEditDefaultHooks().drawScrollBars;
    TextEditSetHooks(services);
    ISetImageHooks(PictureTextHooks(IDefaultImageHooks()));
}
