// Text drawing on X drawables: strings in boxes and text records line by
// line, in the text pen with the fonts' X fonts, one byte per character. The
// text manager's start-up registers it as the host table's text slots.
#include "windows/textdraw.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"

#include "graphics/color.h"
#include "graphics/drawtext.h"
#include "graphics/pens.h"
#include "windows/fontmgr.h"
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

bool Empty(const Rect &r) { return r.left >= r.right || r.top >= r.bottom; }

Rect RectOf(int64 top, int64 left, int64 bottom, int64 right) {
    return Rect{int16(TPin(top, INT16_MIN, INT16_MAX)), int16(TPin(left, INT16_MIN, INT16_MAX)),
                int16(TPin(bottom, INT16_MIN, INT16_MAX)), int16(TPin(right, INT16_MIN, INT16_MAX))};
}

// Paints the part of r inside within (when not empty) in the colour; nothing
// for a transparent colour.
void PaintIn(const Rect &r, const Rect &within, DColor colour, DColor bwColour) {
    if (colour == kDColorNone) return;
    Rect cut;
    if (!DSectRect(&r, &within, &cut) || Empty(cut)) return;
    DSelectNormPen(colour, bwColour);
    DPaintRect(&cut);
}

// The pen selection and the clip in force when drawing began, put back at the
// end.
class DrawingScope {
public:
    DrawingScope() { DStorePen(pen_); }
    ~DrawingScope() {
        if (clipped_) WRestoreClip(&clip_);
        DRestorePen(pen_);
    }
    void Clip(const Rect &r) {
        if (clipped_) return;
        WLimitClip(&r, &clip_);
        clipped_ = true;
    }

private:
    int32 pen_[2] = {0, 0};
    WClipSave clip_{};
    bool clipped_ = false;
};

// Selects the text pen in the colours with the block's black-and-white pair,
// the pattern (gDBlackPat for solid glyphs) and the font's X font. Returns:
// the GC to draw with; null when nothing can be drawn.
GC SelectTextPen(DColor fore, DColor back, const DColorBlock &hints, const uint8 *pattern, const FontEntry *font) {
    PenState state{};
    state.fore = fore;
    state.back = back;
    std::copy(pattern, pattern + sizeof(DPattern), state.pattern);
    DSetPenState(gTextPen, kPenFore | kPenBack | kPenPattern, &state);
    DSelectPen(gTextPen, hints.bwFore, hints.bwBack);
    GC gc = reinterpret_cast<GC>(DThePenGC());
    XFontStruct *xfont = XFontOf(font);
    if (!gc || !xfont || !gDisplay || !gPort.drawable) return nullptr;
    XGCValues v{};
    v.font = xfont->fid;
    gXDoor.XChangeGC(gDisplay, gc, GCFont, &v);
    return gc;
}

// Width of one drawn character.
int32 CharWidth(char c, FontId font) {
    int16 size[2];
    TTextSize(&c, 1, font, size);
    return size[1];
}

// Draws n bytes with the left edge of the first at local h on the baseline:
// their cells too when withCells. Characters entirely outside [lo, hi) are
// left out so that the X coordinates stay small.
void DrawBytes(GC gc, int32 h, int32 baseline, const char *s, int32 n, bool withCells, FontId font, int32 lo,
               int32 hi) {
    int64 x = h;
    while (n > 0 && x < int64(lo) - kDrawMargin) {
        x += CharWidth(*s, font);
        ++s;
        --n;
    }
    int64 end = x;
    int32 shown = 0;
    while (shown < n && end < int64(hi) + kDrawMargin) end += CharWidth(s[shown++], font);
    if (shown <= 0) return;
    const int xx = int(x - gPort.originH), yy = int(int64(baseline) - gPort.originV);
    if (withCells) gXDoor.XDrawImageString(gDisplay, gPort.drawable, gc, xx, yy, s, shown);
    else gXDoor.XDrawString(gDisplay, gPort.drawable, gc, xx, yy, s, shown);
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

    std::vector<char> shown;
    DisplayForm(flags & ~kTextEditDimmed, reinterpret_cast<const uint8 *>(text), len, 0, &shown);
    int32 n = int32(shown.size());
    if ((flags & kTextJustMask) == kTextJustCenter)
        while (n > 0 && TIsBlankChar(uint8(shown[size_t(n - 1)]))) --n;
    int16 size[2];
    TTextSize(shown.data(), n, font, size);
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
    if (textWidth > boxWidth || textHeight > boxHeight || (fe->style & kClipStyles)) scope.Clip(*box);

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
        DrawBytes(gc, x, baseline, shown.data(), n, opaque && !stippled, font, box->left, box->right);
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
};

// Whether a font of the runs over [start, end) has one of the style bits.
bool AnyRunStyle(const TextRec &r, int32 start, int32 end, int32 bits) {
    if (r.runCount <= 0) {
        const FontEntry *e = DrawingFont(r.style.font);
        return e && (e->style & bits);
    }
    for (int32 i = TXRunAt(r, start); i < r.runCount && (i == TXRunAt(r, start) || r.runs[i].start < end); ++i) {
        const FontEntry *e = DrawingFont(r.runs[i].font);
        if (e && (e->style & bits)) return true;
    }
    return false;
}

void DrawLine(LineDrawing &d, int32 n, int64 top) {
    TH t = d.t;
    TextLinesHandle lines = TLinesOf(t);
    const int32 count = (*lines)->h.count;
    const TextLine line = (*lines)->line[n];
    const int32 total = TTextLen(t);
    const int32 start = std::clamp(line.start, 0, total);
    const int32 end = n + 1 < count ? std::clamp((*lines)->line[n + 1].start, start, total) : total;
    const Rect &view = d.view;

    const int64 bottom = top + line.height;
    const Rect lineRect = RectOf(std::max<int64>(top, view.top), view.left, std::min<int64>(bottom, view.bottom),
                                 view.right);
    int64 x = d.destLeft;
    switch (d.mode & kTextJustMask) {
    case kTextJustRight:
        x = d.destRight - line.width;
        break;
    case kTextJustCenter:
        x = d.destLeft + (d.destRight - d.destLeft - line.trimmedWidth) / 2;
        break;
    default:
        break;
    }
    const bool pinned = top < view.top || bottom > view.bottom;
    const bool clip = pinned || line.width > view.right - view.left || x < view.left ||
                      x + line.width > view.right ||
                      AnyRunStyle(TRecOf(t), start, end, kFontStyleItalic | kFontStyleUnderline);

    DrawingScope scope;
    if (clip) scope.Clip(lineRect);
    if (!d.glyphsOnly) PaintIn(lineRect, lineRect, d.back, d.hints.bwBack);

    const bool hex = (d.mode & kTextHex) && !(d.mode & kTextPassword);
    const int64 baseline = top + line.ascent;
    int32 at = start;
    do {
        const TextRec &r = TRecOf(t);
        int32 runIndex = r.runCount > 0 ? TXRunAt(r, at) : -1;
        const TextRun run = runIndex >= 0 ? r.runs[runIndex] : r.style;
        int32 pieceEnd = runIndex >= 0 && runIndex + 1 < r.runCount ? r.runs[runIndex + 1].start : end;
        pieceEnd = std::clamp(pieceEnd, at, end);
        if (pieceEnd == at) pieceEnd = end;
        const bool last = pieceEnd >= end;
        const int32 phase = at - start;
        // The line end that closes a piece is neither drawn nor measured
        // (hexadecimal display shows it as digits).
        int32 drawEnd = pieceEnd;
        const uint8 *p = TTextBytes(t);
        if (!hex)
            while (drawEnd > at && TIsLineEnd(p[drawEnd - 1])) --drawEnd;
        const int32 width = TXStretchWidth(t, at, drawEnd - at, phase);
        DisplayForm(d.mode, p + at, drawEnd - at, phase, &d.shown);
        int32 shownLen = int32(d.shown.size());
        if (last)
            while (shownLen > 0 && TIsBlankChar(uint8(d.shown[size_t(shownLen - 1)]))) --shownLen;

        const FontId font = TFontValid(run.font) ? run.font : gMGConfigSettings.appFont;
        const FontEntry *fe = DrawingFont(font);
        if (fe && run.colour != kDColorNone) {
            GC gc = SelectTextPen(run.colour, d.glyphsOnly ? 0xFFFFFF : d.back, d.hints, gDBlackPat, fe);
            if (gc) {
                if (shownLen > 0)
                    DrawBytes(gc, int32(TPin(x, INT32_MIN, INT32_MAX)), int32(TPin(baseline, INT32_MIN, INT32_MAX)),
                              d.shown.data(), shownLen, !d.glyphsOnly, font, view.left, view.right);
                const int64 ruleEnd = last ? std::min<int64>(x + width - 2, view.right) : x + width - 2;
                if (fe->style & kFontStyleUnderline)
                    DrawRule(gc, x, ruleEnd, top + fe->ascent + fe->leading + 1, view.left, view.right);
                if (fe->style & kFontStyleStrike)
                    DrawRule(gc, x, ruleEnd, top + line.height / 2, view.left, view.right);
            }
        }
        x += width;
        at = pieceEnd;
    } while (at < end && x <= view.right);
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
        if (!Empty(view)) PaintIn(view, view, r.background, hints.bwBack);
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

    LineDrawing d{t, view, r.dest.left, r.dest.right, r.mode, r.background, false, hints, {}};
    if (d.back == kDColorNone) {
        if (active) d.back = TXSolidBackground(r.style.colour, kDColorNone);
        else d.glyphsOnly = true;
    }
    int64 top = r.dest.top;
    for (int32 n = 0; n < count && top < view.bottom; ++n) {
        const int32 height = (*TLinesOf(t))->line[n].height;
        if (top + height > view.top) DrawLine(d, n, top);
        top += height;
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

extern "C" void DrawScroll(TH t) {
    (void)t;
}

extern "C" void TXInstallTextDrawing(void) {
    DTextHooks hooks{};
    hooks.drawTextBox = TXDrawTextBox;
    hooks.drawText = TXDrawText;
    DTextSetHooks(hooks);
}
