// Text on PostScript pages: text boxes and whole text records laid out as
// on the screen and written as calls of the page prolog's drawText, each
// text stretched to the width its X font gives it, in the PostScript font
// the page writer chooses for the font. Registered with the host text
// drawing (TXInstallTextDrawing). User-interface thread only.
#include <algorithm>

#include "graphics/psdraw.h"
#include "platform/mgconfig.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "windows/pstextdraw.h"
#include "windows/textdraw.h"
#include "windows/textint.h"

namespace {

// Both entry points end in WriteText, which sends the shown bytes, the measured width and the
// font's metrics to the page writer. TXPageTextBox calls it once for a simple box and hands other
// kinds to a temporary record. TXPageText either walks a record's lines and runs in DrawLines or
// passes a copy of its text to TBox. The callers keep one order throughout: clip if needed, paint
// the background, select the text pen, then write the text. Record data is copied or fetched again
// around calls that may move it.
constexpr DColor kPageDimmedGrey = 0xCCCCCC;
// Styles that draw outside the glyphs' cells: italic, underline.
constexpr int32 kLineClipStyles = kFontStyleItalic | kFontStyleUnderline;

// The font entry of a font, the application font standing in for an
// invalid one.
const FontEntry *EntryOf(FontId *font) {
    if (!TFontValid(*font)) *font = gMGConfigSettings.appFont;
    return TFontEntry(*font);
}

// Chooses and assigns the PostScript font of a font entry: the standard
// names "0", "1" and "2" stand for the family of the application, system
// and dialog fonts.
void AssignFont(FontId font, const FontEntry &e) {
    uint8 name[256];
    const uint8 *stored = reinterpret_cast<const uint8 *>(*e.name);
    // The stored name starts with its length byte, so a standard name is the two bytes 1 and a
    // digit: 1, '2' takes standard[2], the dialog font.
    if (stored[0] == 1 && stored[1] >= '0' && stored[1] <= '2') {
        const int32 standard[] = {gMGConfigSettings.appFont, gMGConfigSettings.systemFont,
                                  gMGConfigSettings.dialogFont};
        TGetRealFontName(standard[stored[1] - '0'], name);
    } else {
        memcpy(name, stored, size_t(stored[0]) + 1);
    }
    (void)font;
    const PSFontDesc desc = {name, e.size, e.style, e.weight, e.flags};
    PSAssignFont(&desc);
}

// Leaves another pen selected whenever it paints, so callers select the text colour after it.
void PaintIn(const Rect &r, DColor colour, DColor bwColour) {
    if (colour == kDColorNone || DEmptyRect(&r)) return;
    DSelectNormPen(colour, bwColour);
    DPaintRect(&r);
}

// Writes the drawText call for n bytes of shown text in the font.
void WriteText(const char *text, int32 n, FontId font, const FontEntry &e, int32 width, int32 extra,
               const Rect &r, int32 doClip, int32 justify) {
    const int32 size = e.size > 0 ? e.size : 1;
    // The width travels as a product with the size, the next number in the call: width 120 at size
    // 12 gives 1440. A text without width or bytes writes nothing.
    const int64 factor = int64(width + extra) * size;
    if (factor <= 0 || n <= 0) return;
    // The escaped text can differ in length, so len, not n, goes with it to the page writer.
    int32 len = n;
    UPtr escaped = PSEscapeText(text, &len);
    if (!escaped) return;
    AssignFont(font, e);
    // The order is positional, and left comes before top here, unlike in a Rect initialiser. The
    // factor is capped to fit 32 bits.
    const int32 numbers[12] = {int32(std::min<int64>(factor, INT32_MAX)),
                               size,
                               e.ascent + e.descent,
                               e.ascent + e.descent + e.leading,
                               e.ascent,
                               r.left,
                               r.top,
                               r.right,
                               r.bottom,
                               doClip,
                               e.style & kFontStyleTextMask,
                               justify};
    PSWriteDrawText(reinterpret_cast<const char *>(escaped), len, numbers);
    DSDisposePtr(escaped);
}

// The shown form of text (password, hexadecimal) in *shown, or the text
// itself; the caller frees *owned.
const char *ShownForm(int32 mode, const char *text, int32 *len, FontId font, UPtr *owned) {
    *owned = TXSpecialString(mode, text, len, font);
    // The result may be the caller's own text or the new block, so *owned must outlive every use
    // of it.
    return *owned ? reinterpret_cast<const char *>(*owned) : text;
}

}  // namespace

extern "C" void TXPageTextBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font,
                              DColorBlock *c) {
    if (!box || !c) return;
    const DColorBlock colours = *c;
    // A single zero byte counts as empty text; such a box still gets its background.
    if (!text || len <= 0 || (len == 1 && text[0] == 0)) {
        PaintIn(*box, colours.back, colours.bwBack);
        return;
    }
    const int32 kind = flags & kTextKindMask;
    if (kind != kTextKindOneLine && kind != kTextKindBox) {
        // The record gets neither the dimmed flag nor the black-and-white hints, and its text is
        // drawn in the plain fore colour.
        TH t = TNew(box, flags & ~kTextEditDimmed, text, len, font, colours.fore, colours.back);
        if (!t) return;
        TDraw(t);
        TDispose(t);
        return;
    }
    // EntryOf may replace font, and the measuring and writing below must use the same replacement.
    const FontEntry *fe = EntryOf(&font);
    if (!fe) return;
    const FontEntry e = *fe;
    PaintIn(*box, colours.back, colours.bwBack);
    DColor fore = colours.fore;
    // Dimmed text is grey only where grey shows: on a 0xFFFFFF background it becomes 0xCCCCCC, but
    // on a 0xCCCCCC background, without a background or at depth 1 it is black.
    if ((flags & kTextEditMask) == kTextEditDimmed) {
        if (DGetDepth() != 1 && colours.back != kDColorNone)
            fore = colours.back == kPageDimmedGrey ? 0x000000 : kPageDimmedGrey;
        else
            fore = 0x000000;
    }
    DSelectNormPen(fore, colours.bwFore);
    if (fore == kDColorNone) return;
    UPtr owned = nullptr;
    int32 n = len;
    const char *shown = ShownForm(flags & ~kTextEditDimmed, text, &n, font, &owned);
    int16 size[2];
    TTextSize(shown, n, font, size);
    const int32 width = size[1];
    const int32 justify = flags & kTextJustMask;
    // One unit more stretch for a box that is not right-justified: width 80 at size 10 gives a
    // factor of 810 instead of 800.
    const int32 extra = kind == kTextKindBox && justify != kTextJustRight ? 1 : 0;
    // Clipping is asked for when the text can leave the box: a line of 9 + 3 + 2 = 14 in a box 12
    // high, a text wider than the box, or one of the listed styles.
    const int32 doClip = e.ascent + e.descent + e.leading > box->bottom - box->top || width > box->right - box->left ||
                         (e.style & (kFontStyleStrike | kFontStyleItalic | kFontStyleUnderline));
    WriteText(shown, n, font, e, width, extra, *box, doClip ? 1 : 0, justify);
    if (owned) AZDisposePtr(owned);
}

namespace {

bool AnyRunStyle(const TextRec &r, int32 start, int32 end, int32 bits) {
    if (r.runCount == 0) {
        const FontEntry *e = TFontEntry(r.style.font);
        return e && (e->style & bits);
    }
    // The run holding start is tested even for an empty line. With runs at 0, 10 and 20, a line
    // from 12 to 20 tests only the second.
    for (int32 i = TXRunAt(r, start); i < r.runCount && (i == TXRunAt(r, start) || r.runs[i].start < end); i++) {
        const FontEntry *e = TFontEntry(r.runs[i].font);
        if (e && (e->style & bits)) return true;
    }
    return false;
}

// The background painted under lines: none for a transparent inactive
// record, a solid one for an active transparent record.
DColor LineBackground(const TextRec &r) {
    if (r.background != kDColorNone) return r.background;
    if (r.state & kTextStateActive) return TXSolidBackground(r.style.colour, r.background);
    return kDColorNone;
}

void DrawLines(TH t) {
    const TextRec head = **t;
    TextLinesHandle lines = TLinesOf(t);
    const Rect view = head.view;
    const int32 total = TTextLen(t);
    const int32 count = (*lines)->h.count;
    const DColor back = LineBackground(head);
    // One pair of hints serves all runs, although each run brings its own colour.
    DColorBlock hints = {head.style.colour, back, 0, 0};
    GetHints(&hints);
    int64 top = head.dest.top;
    for (int32 n = 0; n < count; n++) {
        const TextLine line = (*lines)->line[n];
        const int64 lineTop = top;
        top += line.height;
        // top has already moved on, so skipped lines still push later ones down. With a view from
        // 100, a line from 90 to 100 is skipped.
        if (lineTop >= view.bottom || lineTop + line.height <= view.top) continue;
        const int32 start = std::clamp(line.start, 0, total);
        const int32 end = n + 1 < count ? std::clamp((*lines)->line[n + 1].start, start, total) : total;
        int64 h = head.dest.left;
        const int32 just = head.mode & kTextJustMask;
        // Negative for a line wider than the view; centring then starts it left of dest.left, and
        // the clip test below catches what sticks out.
        const int64 free = int64(view.right - view.left) - line.width;
        if (just == kTextJustRight) h = view.right - line.width;
        else if (just == kTextJustCenter) h = head.dest.left + free / 2;
        const Rect rect = {Pin16(std::max<int64>(lineTop, view.top)), view.left,
                           Pin16(std::min<int64>(lineTop + line.height, view.bottom)), view.right};
        const bool clip = lineTop < view.top || lineTop + line.height > view.bottom || line.width > view.right - view.left ||
                          h < view.left || h + line.width > view.right ||
                          AnyRunStyle(**t, start, end, kLineClipStyles);
        // The clip encloses the background and all runs of the line, which is why WriteText is
        // called with doClip 0 below.
        if (clip) {
            char text[96];
            SNPrintf(text, int32(sizeof text), "gsave %ld %ld %ld %ld rect clip\n", int(rect.left), int(rect.top),
                     int(rect.right), int(rect.bottom));
            PSWriteText(text);
        }
        PaintIn(rect, back, hints.bwBack);
        const int64 baseline = lineTop + line.ascent;
        for (int32 at = start; at < end && h <= view.right;) {
            const TextRec &r = **t;
            const int32 run = TXRunAt(r, at);
            const TextRun style = r.runCount ? r.runs[run] : r.style;
            int32 runEnd = r.runCount && run + 1 < r.runCount ? std::min(end, r.runs[run + 1].start) : end;
            // Guarantees progress: a run boundary at or before the current position would
            // otherwise loop forever.
            if (runEnd <= at) runEnd = end;
            // Trailing line-end bytes are neither measured nor written, yet at still moves to
            // runEnd: three letters and one line end write 3 bytes and advance 4.
            int32 bytes = runEnd - at;
            const uint8 *p = TTextBytes(t) + at;
            while (bytes > 0 && TIsLineEnd(p[bytes - 1])) bytes--;
            const int32 width = bytes > 0 ? TXRangeWidth(t, at, bytes) : 0;
            FontId font = style.font;
            const FontEntry *fe = EntryOf(&font);
            if (bytes > 0 && fe) {
                const FontEntry e = *fe;
                DSelectNormPen(style.colour, hints.bwFore);
                // The bytes as they are shown, copied: the layout may move
                // the record's text.
                UPtr copy = DSNewPtr(bytes);
                if (copy) {
                    // The text address is fetched again, not taken from p, because the calls since
                    // then may have moved the text.
                    memcpy(copy, TTextBytes(t) + at, size_t(bytes));
                    UPtr owned = nullptr;
                    int32 n2 = bytes;
                    const char *shown = ShownForm(head.mode, reinterpret_cast<const char *>(copy), &n2, font, &owned);
                    // Runs of different sizes share the baseline: with the line at 50 and a line
                    // ascent of 20 it lies at 70, so a font of ascent 12 starts at 58.
                    const Rect r2 = {Pin16(baseline - e.ascent), Pin16(h), view.bottom, view.right};
                    if (style.colour != kDColorNone) WriteText(shown, n2, font, e, width, 0, r2, 0, 0);
                    if (owned) AZDisposePtr(owned);
                    DSDisposePtr(copy);
                }
            }
            // Advances even when nothing was written, so later runs keep their places.
            h += width;
            at = runEnd;
        }
        if (clip) {
            PSWriteText("grestore\n");
            // grestore also undoes the colour set since gsave, so the remembered pen no longer
            // matches the page.
            PSForgetPen();
        }
    }
    if (top < view.bottom) {
        const Rect below = {Pin16(std::max<int64>(top, view.top)), view.left, view.bottom, view.right};
        PaintIn(below, back, hints.bwBack);
    }
}

}  // namespace

extern "C" void TXPageText(TH t) {
    if (!t) return;
    const TextRec &r = **t;
    const int32 kind = r.mode & kTextKindMask;
    if (kind != kTextKindOneLine || r.runCount > 1 || (r.mode & kTextKeepHilite) || (r.state & kTextStateActive))
        Recalc(t);
    // Copied only now, since the layout above may have changed the record.
    const TextRec head = **t;
    TextLinesHandle lines = TLinesOf(t);
    const int32 count = lines ? (*lines)->h.count : 0;
    // Unscrolled means dest.top equals view.top and dest.left is one right of view.left, such as
    // 21 for 20; anything else needs the line path. Without lines the box path is taken.
    const bool byLines =
        lines && ((kind != kTextKindOneLine && count != 1) || kind == kTextKindSized ||
                  (head.state & kTextStateActive) || (head.mode & kTextKeepHilite) || head.runCount > 1 ||
                  head.dest.top != head.view.top || head.dest.left != head.view.left + 1);
    if (byLines) {
        DrawLines(t);
    } else {
        DColorBlock colours = {head.style.colour, head.background, 0, 0};
        GetHints(&colours);
        const int32 len = TTextLen(t);
        // At least one byte is requested, so an empty record still reaches TBox.
        UPtr copy = DSNewPtr(len ? len : 1);
        if (copy) {
            if (len) memcpy(copy, TTextBytes(t), size_t(len));
            TBox(&head.view, (head.mode & ~(kTextKindMask | 0xC0)) | kTextKindBox, reinterpret_cast<const char *>(copy), len,
                 head.style.font, &colours);
            DSDisposePtr(copy);
        }
    }
    DrawScroll(t);
}
