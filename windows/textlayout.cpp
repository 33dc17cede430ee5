// Text layout: a record's bytes, runs and mode become its line table (where
// each line starts, its ascent, height and width) and the destination
// rectangle takes the laid-out size. The two wrapping kinds lay out again
// only the lines about an edit and splice them into the table where they
// meet the old lines. Widths come from the font manager over the display
// form of the text (password and hexadecimal display).
#include <cstring>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "windows/textint.h"

TextMeasureProc gTextMeasure = TTextSize;

namespace {

constexpr char kDBSource[] = "fontmgr";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Classes of bytes for the word scan.
enum : uint8 { kClassLineEnd = 1, kClassBlank = 2, kClassBreakAfter = 4 };
constexpr struct CharClasses {
    uint8 c[256] = {};
    constexpr CharClasses() {
        c[uint8('\n')] = c[uint8('\r')] = kClassLineEnd;
        c[uint8(' ')] = c[uint8('\t')] = kClassBlank;
        c[uint8(',')] = c[uint8(':')] = c[uint8('/')] = c[uint8('\\')] = kClassBreakAfter;
    }
    constexpr uint8 operator[](uint8 i) const { return c[i]; }
} kCharClass;
// A piece measured in one call holds at most this many display characters,
// so that no single measure passes the 16-bit width of the font manager.
constexpr int32 kMeasureChunk = 120;

int32 MeasureChunk(const char *p, int32 n, FontId font) {
    int16 out[2] = {0, 0};
    gTextMeasure(p, n, font, out);
    return out[1];
}

// The width of n bytes at p in font, through the display form of mode.
// phase is the index of the first byte from the start of its line, for the
// grouping of hexadecimal display.
int32 MeasureBytes(const uint8 *p, int32 n, FontId font, int32 mode, int32 phase) {
    if (n <= 0) return 0;
    int32 status = gTextStatus;
    int64 sum = 0;
    char buf[kMeasureChunk + 8];
    if (mode & kTextPassword) {
        while (n > 0) {
            int32 k = n < kMeasureChunk ? n : kMeasureChunk;
            for (int32 i = 0; i < k; ++i) buf[i] = TIsLineEnd(p[i]) ? char(p[i]) : '*';
            sum += MeasureChunk(buf, k, font);
            p += k;
            n -= k;
        }
    } else if (mode & kTextHex) {
        int32 k = 0;
        for (int32 i = 0; i < n; ++i) {
            buf[k++] = kHexDigits[p[i] >> 4];
            buf[k++] = kHexDigits[p[i] & 15];
            if ((phase + i) & 1) buf[k++] = ' ';
            if (k >= kMeasureChunk - 5) {
                sum += MeasureChunk(buf, k, font);
                k = 0;
            }
        }
        if (k) sum += MeasureChunk(buf, k, font);
    } else {
        while (n > 0) {
            int32 k = n < kMeasureChunk ? n : kMeasureChunk;
            sum += MeasureChunk(reinterpret_cast<const char *>(p), k, font);
            p += k;
            n -= k;
        }
    }
    gTextStatus = status;
    return TPin(sum, INT32_MIN, INT32_MAX);
}

struct Metrics {
    int32 ascent = 0;
    int32 below = 0;  // descent + leading
    void Add(FontId font) {
        int16 a, h;
        TXFontMetrics(font, &a, &h);
        if (a > ascent) ascent = a;
        if (h - a > below) below = h - a;
    }
};

// Measures [start, start + len) as a line: run by run in each run's font,
// with the line's ascent and height (the typing font counts too when the
// line holds the whole selection of a text with runs).
int32 MeasureStretch(TH t, int32 start, int32 len, int16 *ascent, int16 *height, int32 phase = 0) {
    TextRec &r = TRecOf(t);
    const uint8 *p = TTextBytes(t);
    int32 total = TTextLen(t);
    if (start < 0) start = 0;
    if (start > total) start = total;
    if (len > total - start) len = total - start;
    if (len < 0) len = 0;
    if (r.runCount < 2) {
        FontId font = r.runCount == 1 ? r.runs[0].font : r.style.font;
        if (ascent || height) TXFontMetrics(font, ascent, height);
        return MeasureBytes(p + start, len, font, r.mode, phase);
    }
    Metrics m;
    int64 width = 0;
    int32 i = TXRunAt(r, start);
    int32 at = start, end = start + len;
    do {
        int32 next = i + 1 < r.runCount ? r.runs[i + 1].start : total;
        if (next > end) next = end;
        m.Add(r.runs[i].font);
        width += MeasureBytes(p + at, next - at, r.runs[i].font, r.mode, phase + at - start);
        at = next;
        ++i;
    } while (at < end && i < r.runCount);
    if (r.selStart >= start && r.selEnd <= end) m.Add(r.style.font);
    if (ascent) *ascent = int16(m.ascent);
    if (height) *height = int16(m.ascent + m.below);
    return TPin(width, INT32_MIN, INT32_MAX);
}

// ---- Laying out ----

// What one pass of the layout knows of the record.
struct Layout {
    TH t;
    const uint8 *p;
    int32 len;
    int32 mode;
    int32 kind;
    bool right;       // right justification
    bool password;
    bool hex;
    FontId font;      // the single font of a text with fewer than two runs, or of one font
    bool single;
    int32 fixedW;     // the fast path's character width; 0 proportional
    int16 fontAscent, fontHeight;
    int64 W;          // the destination's width
    int32 maxChars;   // a word scan stops after this many characters
    // The single font's width table, summed here when nothing else measures
    // (no display form, no measuring seam, no server measuring).
    const uint8 *widths = nullptr;

    explicit Layout(TH rec) : t(rec) {
        TextRec &r = TRecOf(t);
        len = TTextLen(t);
        p = len ? TTextBytes(t) : nullptr;
        mode = r.mode;
        kind = TKind(mode);
        right = (mode & kTextJustMask) == kTextJustRight;
        password = (mode & kTextPassword) != 0;
        hex = !password && (mode & kTextHex) != 0;
        single = r.runCount < 2;
        font = r.runCount == 1 ? r.runs[0].font : r.style.font;
        // Runs that differ only in colour lay out as one font, so that a
        // colour change never moves a line break.
        if (!single) {
            bool same = r.style.font == r.runs[0].font;
            for (int32 i = 1; same && i < r.runCount; ++i) same = r.runs[i].font == r.runs[0].font;
            if (same) {
                single = true;
                font = r.runs[0].font;
            }
        }
        const FontEntry *e = TFontEntry(font);
        fixedW = single && e && !gUseNativeFontSizing ? e->fixedWidth : 0;
        TXFontMetrics(font, &fontAscent, &fontHeight);
        if (single && e && !fixedW && !gUseNativeFontSizing && (e->flags & kFontWidthTable) && e->name &&
            gTextMeasure == TTextSize && !password && !hex)
            widths = *e->name + 1 + (*e->name)[0];
        W = int64(r.dest.right) - r.dest.left;
        if (W < 0) W = 0;
        maxChars = r.view.right - r.view.left;
        if (maxChars < 1) maxChars = 1;
    }

    // Hexadecimal digits and the space share one width in the single font.
    bool EvenHex() const {
        const FontEntry *e = TFontEntry(font);
        return single && e && !gUseNativeFontSizing && (e->fixedWidth || (e->flags & kFontDigitsEven));
    }
    // The lines are counted in columns of one width.
    bool OneWidth() const { return hex ? EvenHex() : fixedW != 0; }

    int32 Width(int32 start, int32 n) const {
        if (n <= 0) return 0;
        if (widths) {
            int64 sum = 0;
            for (const uint8 *q = p + start, *end = q + n; q < end; ++q) sum += widths[*q];
            return TPin(sum, 0, INT32_MAX);
        }
        if (single) return MeasureBytes(p + start, n, font, mode, 0);
        return MeasureStretch(t, start, n, nullptr, nullptr);
    }

    // A line [start, end) with its metrics measured.
    TextLine Make(int32 start, int32 end, int64 knownWidth = -1) const {
        TextLine l{start, fontAscent, fontHeight, 0, 0};
        int64 w;
        if (single) {
            w = knownWidth >= 0 ? knownWidth : Width(start, end - start);
        } else {
            w = MeasureStretch(t, start, end - start, &l.ascent, &l.height);
        }
        l.width = int16(TPin(w, 0, kTextMaxLineWidth));
        l.trimmedWidth = l.width;
        return l;
    }

    // The empty last line at the text's end.
    TextLine EmptyLast() const {
        TextRec &r = TRecOf(t);
        FontId f = r.style.font;
        if (r.runCount > 0 && len > 0 && r.selStart != len) f = r.runs[r.runCount - 1].font;
        TextLine l{len, 0, 0, 0, 0};
        TXFontMetrics(f, &l.ascent, &l.height);
        return l;
    }

    bool NeedsEmptyLast() const { return len == 0 || (!hex && TIsLineEnd(p[len - 1])); }

    // The offset after the line end at e (a pair counts as one).
    int32 AfterLineEnd(int32 e) const {
        int32 n = e + 1;
        if (n < len && ((p[e] == '\n' && p[n] == '\r') || (p[e] == '\r' && p[n] == '\n'))) ++n;
        return n;
    }

    // The end of the word that begins at b, and its width (proportional) into
    // *w. The scan also stops once the word is past budget (pixels, or
    // columns in the fixed path): it cannot fit then, and where it ends does
    // not matter, so that a long word split over many lines is not scanned
    // whole for each of them.
    int32 ScanWord(int32 b, int64 budget, int64 *w) const {
        *w = 0;
        if (b >= len || TIsLineEnd(p[b])) return b;
        bool lineEndsOnly = password && !fixedW;
        int32 e = b, n = 0;
        int64 sum = 0;
        // One character at a time, the stop characters included.
        auto step = [&](int32 at) -> bool {
            uint8 k = kCharClass[p[at]];
            if (at > b && (k & kClassLineEnd)) return false;
            if (!lineEndsOnly && at > b && (k & kClassBlank)) return false;
            return true;
        };
        auto stopsAfter = [&](int32 at) {
            return !lineEndsOnly && at > b && (kCharClass[p[at]] & kClassBreakAfter);
        };
        if (widths) {
            // The hot loop of wrapping: one class look-up and one width a byte.
            sum = widths[p[b]];
            e = b + 1, n = 1;
            while (e < len && n < maxChars && sum <= budget) {
                uint8 c = p[e];
                uint8 k = kCharClass[c];
                if (k & (kClassLineEnd | kClassBlank)) break;
                sum += widths[c];
                ++e, ++n;
                if (k & kClassBreakAfter) break;
            }
            *w = sum;
            return e;
        }
        if (fixedW) {
            while (e < len && n < maxChars && step(e)) {
                bool last = stopsAfter(e);
                ++e, ++n;
                if (last || n > budget) break;
            }
            return e;
        }
        // Measured a piece at a time.
        while (e < len && n < maxChars) {
            int32 from = e;
            bool last = false;
            while (e < len && n < maxChars && e - from < 64 && step(e)) {
                last = stopsAfter(e);
                ++e, ++n;
                if (last) break;
            }
            sum += Width(from, e - from);
            if (e == from || last || sum > budget || e >= len || n >= maxChars || !step(e)) break;
        }
        *w = sum;
        return e;
    }

    // One wrapped line from start (kinds 1 and 4); *next the next line's
    // start.
    TextLine WrapLine(int32 start, int32 *next) const {
        if (hex) return HexLine(start, next);
        if (widths) {
            // A paragraph that fits whole is one line, whatever its words.
            int64 sum = 0;
            int32 x = start;
            while (x < len && sum <= W) {
                uint8 c = p[x];
                if (kCharClass[c] & kClassLineEnd) break;
                sum += widths[c];
                ++x;
            }
            if (sum <= W && (x >= len || TIsLineEnd(p[x]))) {
                *next = x < len ? AfterLineEnd(x) : len;
                return Make(start, x, sum);
            }
        }
        int32 lineStart = start, origStart = start;
        int32 pos = start;
        int64 width = 0;        // proportional: of [lineStart, pos) as it counts
        int64 cols = 0;         // fixed: counted columns
        int64 limit = fixedW ? (W / fixedW > 0 ? W / fixedW : 1) : 0;
        bool any = false;
        bool moved = false;
        for (;;) {
            int32 b = pos;
            int64 blankW = 0;
            if (!password)
                while (b < len && TIsBlankChar(p[b])) {
                    if (widths) blankW += widths[p[b]];
                    ++b;
                }
            int64 blankCols = b - pos;
            if (!any && right) {
                // Blanks at a line's start do not count toward the limit; in a
                // proportional font they belong to no line.
                blankCols = 0;
                if (!fixedW && b > pos) {
                    lineStart = b;
                    moved = true;
                }
                pos = b;
                blankW = 0;
            } else if (!fixedW && !widths) {
                blankW = Width(pos, b - pos);
            }
            if (b >= len || TIsLineEnd(p[b])) {
                *next = b < len ? AfterLineEnd(b) : len;
                if (moved) lineStart = origStart;
                return Make(lineStart, b, (moved || fixedW) ? -1 : width + blankW);
            }
            int64 wordW = 0;
            int32 e = ScanWord(b, fixedW ? limit - cols - blankCols : W - width - blankW, &wordW);
            bool fits;
            if (fixedW) fits = cols + blankCols + (e - b) <= limit;
            else fits = width + blankW + wordW <= W;
            if (fits) {
                width += blankW + wordW;
                cols += blankCols + (e - b);
                pos = e;
                any = true;
                continue;
            }
            if (kind == kTextKindWordWrap && any) {
                int32 end = pos;
                if (!right) {
                    end = b;
                    width += blankW;
                }
                *next = end;
                return Make(lineStart, end, fixedW ? -1 : width);
            }
            // Filled character by character: the word is split.
            int32 x = pos;
            if (fixedW) {
                while (x < e && cols + 1 <= limit) {
                    x = TNextChar(p, x, font);
                    ++cols;
                }
            } else {
                while (x < e) {
                    int32 c = TNextChar(p, x, font);
                    int64 cw = Width(x, c - x);
                    if (width + cw > W) break;
                    width += cw;
                    x = c;
                }
            }
            if (x <= lineStart) {
                x = TNextChar(p, lineStart, font);
                width = -1;
            }
            *next = x;
            return Make(lineStart, x, fixedW ? -1 : width);
        }
    }

    // One line of hexadecimal display in the wrapping kinds.
    TextLine HexLine(int32 start, int32 *next) const {
        int32 rest = len - start;
        bool even = EvenHex();
        if (even) {
            int32 cw = MeasureBytes(reinterpret_cast<const uint8 *>(" "), 1, font, 0, 0);
            if (cw < 1) cw = 1;
            int64 n = (2 * W) / (5 * int64(cw));
            n &= ~int64(1);
            if (n < 1) n = 1;
            if (n + 1 == rest && W >= (n * 5 / 2 + 2) * cw) ++n;
            if (rest <= n) {
                *next = len;
                return Make(start, len);
            }
            *next = start + int32(n);
            int64 w = (n & 1) ? ((n - 1) / 2 * 5 + 2) * cw : n / 2 * 5 * cw;
            TextLine l{start, fontAscent, fontHeight, 0, 0};
            l.width = l.trimmedWidth = int16(TPin(w, 0, kTextMaxLineWidth));
            return l;
        }
        // The largest count, in steps of two bytes, whose display fits.
        // Each byte's digits (and the space after every second) add to the
        // width, so the count grows pair by pair without measuring again.
        int32 n = rest < 2 ? rest : 2;
        int64 w = MeasureStretch(t, start, n, nullptr, nullptr, 0);
        if (w > W) n = 1;
        else
            while (n < rest) {
                int32 more = n + 2 <= rest ? n + 2 : rest;
                w += MeasureStretch(t, start + n, more - n, nullptr, nullptr, n);
                if (w > W) break;
                n = more;
            }
        *next = start + n;
        return Make(start, start + n);
    }

    // Lines at line ends (kinds 2 and 3): one line from start.
    TextLine BreakLine(int32 start, int32 *next, int64 *fullWidth) const {
        int32 e = start;
        if (hex) {
            e = len;
        } else {
            while (e < len && !TIsLineEnd(p[e])) ++e;
        }
        *next = e < len ? AfterLineEnd(e) : len;
        TextLine l{start, fontAscent, fontHeight, 0, 0};
        int64 w = single ? Width(start, e - start) : MeasureStretch(t, start, e - start, &l.ascent, &l.height);
        int32 b = e;
        while (b > start && TIsBlankChar(p[b - 1]) && !hex) --b;
        int64 trimmed = w - (b < e ? Width(b, e - b) : 0);
        *fullWidth = w;
        l.width = int16(TPin(w, 0, kTextMaxLineWidth));
        l.trimmedWidth = int16(TPin(trimmed, 0, kTextMaxLineWidth));
        return l;
    }
};

// Makes sure the record has a line table; false when memory is short.
bool EnsureTable(TH t) {
    if (TLinesOf(t)) return true;
    UHandle h = AZNewHClr(int32(sizeof(TextLinesHeader)) + kTextLinesStep * int32(sizeof(TextLine)));
    if (!h) return false;
    auto l = reinterpret_cast<TextLinesHandle>(h);
    (*l)->h.goalColumn = kTextNoGoalColumn;
    (*l)->h.flags = kTextLinesStale;
    (*l)->h.changeStart = -1;
    (*t)->lines = h;
    return true;
}

// The table's room, in lines, for count lines (in steps of kTextLinesStep).
int32 RoomFor(int32 count) { return (count + kTextLinesStep - 1) / kTextLinesStep * kTextLinesStep; }

bool SizeTable(TextLinesHandle l, int32 count) {
    int32 room = RoomFor(count > 0 ? count : 1);
    int32 want = int32(sizeof(TextLinesHeader)) + room * int32(sizeof(TextLine));
    if (AZGetHandleSize(reinterpret_cast<UHandle>(l)) != want &&
        AZSetHandleSize(reinterpret_cast<UHandle>(l), want) != mgNoErr)
        return count * int32(sizeof(TextLine)) + int32(sizeof(TextLinesHeader)) <=
               AZGetHandleSize(reinterpret_cast<UHandle>(l));
    return true;
}

bool StoreAll(TH t, const std::vector<TextLine> &lines) {
    TextLinesHandle l = TLinesOf(t);
    if (!SizeTable(l, int32(lines.size()))) return false;
    memcpy((*l)->line, lines.data(), lines.size() * sizeof(TextLine));
    (*l)->h.count = int32(lines.size());
    return true;
}

int64 SumHeights(const std::vector<TextLine> &lines) {
    int64 h = 0;
    for (const TextLine &l : lines) h += l.height;
    return h;
}

// Wrapping kinds, everything.
void WrapAll(const Layout &L, std::vector<TextLine> *out) {
    int32 s = 0;
    while (s < L.len) {
        int32 next = s;
        out->push_back(L.WrapLine(s, &next));
        if (next <= s) next = s + 1;
        s = next;
    }
    if (L.NeedsEmptyLast()) out->push_back(L.EmptyLast());
}

// Lines at line ends; returns the widest line's width.
int64 BreakAll(const Layout &L, std::vector<TextLine> *out) {
    int64 widest = 0;
    int32 s = 0;
    while (s < L.len) {
        int32 next = s;
        int64 w = 0;
        out->push_back(L.BreakLine(s, &next, &w));
        if (w > widest) widest = w;
        if (next <= s) next = s + 1;
        s = next;
    }
    if (L.NeedsEmptyLast()) out->push_back(L.EmptyLast());
    return widest;
}

void KeepInView(TextRec &r) {
    if (r.dest.right < r.view.right) DOffsetRect32(&r.dest, r.view.right - r.dest.right, 0);
    if (r.dest.bottom < r.view.bottom) DOffsetRect32(&r.dest, 0, r.view.bottom - r.dest.bottom);
    if (r.dest.left > r.view.left + 1) DOffsetRect32(&r.dest, r.view.left + 1 - r.dest.left, 0);
    if (r.dest.top > r.view.top) DOffsetRect32(&r.dest, 0, r.view.top - r.dest.top);
}

// A full layout of the record. Returns false when memory is short (the old
// table stays).
bool LayoutAll(TH t) {
    Layout L(t);
    std::vector<TextLine> lines;
    TextRec &r = TRecOf(t);
    switch (L.kind) {
    case kTextKindCharWrap:
    case kTextKindWordWrap: {
        WrapAll(L, &lines);
        if (!StoreAll(t, lines)) return false;
        TextRec &q = TRecOf(t);
        q.dest.bottom = TPin(int64(q.dest.top) + SumHeights(lines), INT32_MIN, INT32_MAX);
        break;
    }
    case kTextKindLineEnds: {
        int64 widest = BreakAll(L, &lines);
        if (!StoreAll(t, lines)) return false;
        TextRec &q = TRecOf(t);
        q.dest.bottom = TPin(int64(q.dest.top) + SumHeights(lines), INT32_MIN, INT32_MAX);
        q.dest.right = TPin(int64(q.dest.left) + widest, INT32_MIN, INT32_MAX);
        int32 viewW = q.view.right - q.view.left;
        if (int64(q.dest.right) - q.dest.left < viewW - 1) q.dest.right = q.dest.left + viewW - 1;
        break;
    }
    case kTextKindSized: {
        r.dest = Rect32{r.view.top, r.view.left + 1, r.view.top, r.view.left + 1};
        int64 widest = BreakAll(L, &lines);
        if (!StoreAll(t, lines)) return false;
        TextRec &q = TRecOf(t);
        q.dest.bottom = TPin(int64(q.dest.top) + SumHeights(lines), INT16_MIN, INT16_MAX);
        // The view takes the text's width and the pixel before it, and keeps
        // its left edge, right edge or centre by the justification, so that
        // laying out again leaves it where it is. The destination follows it.
        int64 width = widest + 1;
        int64 left = q.view.left;
        if ((q.mode & kTextJustMask) == kTextJustRight) left = int64(q.view.right) - width;
        else if ((q.mode & kTextJustMask) == kTextJustCenter) left = (int64(q.view.left) + q.view.right - width) / 2;
        Rect outer{int16(TPin(q.dest.top, INT16_MIN, INT16_MAX)), int16(TPin(left, INT16_MIN, INT16_MAX)),
                   int16(TPin(q.dest.bottom, INT16_MIN, INT16_MAX)), int16(TPin(left + width, INT16_MIN, INT16_MAX))};
        TSetRect(t, &outer);
        break;
    }
    default: {
        TextLine l = L.Make(0, L.len);
        lines.push_back(l);
        if (!StoreAll(t, lines)) return false;
        TextRec &q = TRecOf(t);
        q.dest = Rect32{q.view.top, q.view.left + 1, q.view.top + l.height, q.view.right + 1};
        break;
    }
    }
    KeepInView(TRecOf(t));
    return true;
}

// The wrapping kinds after a change: only the lines from two before the
// change to the first old line that starts where a new one would are laid
// out again. Returns false when memory is short (the old table stays).
bool LayoutChange(TH t) {
    Layout L(t);
    TextLinesHandle lh = TLinesOf(t);
    TextLinesHeader hd = (*lh)->h;
    int32 count = hd.count;
    if (count <= 0) return LayoutAll(t);
    const TextLine *old = (*lh)->line;
    int32 cs = hd.changeStart;
    int32 oldEnd = cs + hd.changeLength - hd.delta;
    // i: the first line that starts after the change; j: the first from i
    // that starts after the changed stretch in the old text.
    int32 lo = 0, hi = count;
    while (lo < hi) {
        int32 mid = (lo + hi) / 2;
        if (old[mid].start > cs) hi = mid;
        else lo = mid + 1;
    }
    int32 i = lo;
    lo = i, hi = count;
    while (lo < hi) {
        int32 mid = (lo + hi) / 2;
        if (old[mid].start > oldEnd) hi = mid;
        else lo = mid + 1;
    }
    int32 j = lo;
    // Hexadecimal display of one byte a line takes a second byte on the line
    // before the last: a deletion at the end reaches one line further back.
    int32 back = L.hex ? 3 : 2;
    int32 k = i - back > 0 ? i - back : 0;
    // A word wrapped at words but too long for a line is split over lines:
    // when the change's line continues such a word, the word begins on an
    // earlier line and may now move back onto the line before that one.
    if (L.kind == kTextKindWordWrap && !L.hex && !L.password) {
        int32 c = i - 1;
        constexpr uint8 kEndsWord = kClassLineEnd | kClassBlank | kClassBreakAfter;
        // (A line that starts at a blank kept its blanks: it begins no word.
        // Where the change itself begins the line, its old first byte is
        // gone: it may have been inside the word.)
        while (c > 0 && c <= k + 1 && old[c].start > 0 && old[c].start <= L.len &&
               !(kCharClass[L.p[old[c].start - 1]] & kEndsWord) &&
               (old[c].start >= cs || !(kCharClass[L.p[old[c].start]] & (kClassLineEnd | kClassBlank)))) {
            --c;
            if (c - 1 < k) k = c - 1 > 0 ? c - 1 : 0;
        }
    }
    // The first line starts at 0 even when its stored start lies past
    // leading blanks that belong to no line.
    int32 from = k == 0 ? 0 : old[k].start;
    if (from > L.len) from = L.len;
    // A right-justified line stored past blanks was moved there because it
    // wrapped; should it now end at a line end or the text's end it keeps
    // its blanks, and only the line before knows where they begin: the
    // relayout then begins a line earlier.
    if (L.right && !L.fixedW && !L.password && !L.hex) {
        while (k > 0 && from > 0 && from < L.len && TIsBlankChar(L.p[from - 1])) {
            int32 after = from;
            L.WrapLine(from, &after);
            if (after < L.len && !TIsLineEnd(L.p[after - 1])) break;
            --k;
            from = k == 0 ? 0 : (*lh)->line[k].start;
        }
        old = (*lh)->line;
    }
    int64 heightChange = 0;
    for (int32 n = k; n < j; ++n) heightChange -= old[n].height;

    std::vector<TextLine> fresh;
    int32 m = j;       // the next old line not yet dropped
    bool met = false;  // an old line starts where the next new one would
    int32 s = from;
    while (s < L.len) {
        int32 next = s;
        TextLine l = L.WrapLine(s, &next);
        if (next <= s) next = s + 1;
        fresh.push_back(l);
        heightChange += l.height;
        s = next;
        old = (*lh)->line;
        while (m < count && old[m].start + hd.delta < s) heightChange -= old[m++].height;
        // Right-justified proportional lines that wrapped start past their
        // leading blanks: an old line there starts where the new one would,
        // unless it ended at a line end or the text's end, where it would
        // have kept its blanks. The next old line may itself start past
        // blanks that follow that line end, so the old line's end is looked
        // for before them.
        int32 past = s;
        if (L.right && !L.fixedW && !L.password && !L.hex)
            while (past < L.len && TIsBlankChar(L.p[past])) ++past;
        if (m < count && s < L.len && old[m].start + hd.delta == s) {
            met = true;
            break;
        }
        if (m < count && past > s && past < L.len && old[m].start + hd.delta == past) {
            int32 end = m + 1 < count ? old[m + 1].start + hd.delta : L.len;
            int32 last = end;
            while (last > past && TIsBlankChar(L.p[last - 1])) --last;
            if (end < L.len && !TIsLineEnd(L.p[last - 1])) {
                met = true;
                break;
            }
        }
    }
    if (!met) {
        old = (*lh)->line;
        while (m < count) heightChange -= old[m++].height;
        if (L.NeedsEmptyLast()) {
            TextLine l = L.EmptyLast();
            fresh.push_back(l);
            heightChange += l.height;
        }
    }
    // Splice: old lines [k, m) give way to the fresh ones; the lines from m
    // on move by the change's delta.
    int32 tail = count - m;
    int32 newCount = k + int32(fresh.size()) + tail;
    if (int32(fresh.size()) > m - k && !SizeTable(lh, newCount)) return false;
    TextLine *line = (*lh)->line;
    memmove(line + k + fresh.size(), line + m, size_t(tail) * sizeof(TextLine));
    for (int32 n = 0; n < tail; ++n) line[k + int32(fresh.size()) + n].start += hd.delta;
    if (!fresh.empty()) memcpy(line + k, fresh.data(), fresh.size() * sizeof(TextLine));
    (*lh)->h.count = newCount;
    if (int32(fresh.size()) < m - k) SizeTable(lh, newCount);
    TextRec &q = TRecOf(t);
    q.dest.bottom = TPin(int64(q.dest.bottom) + heightChange, INT32_MIN, INT32_MAX);
    KeepInView(q);
    return true;
}

}  // namespace

extern "C" TH Recalc(TH t) {
    QB_ASSERT(t);
    if (!t || ((*t)->state & kTextStateHidden)) return t;
    TextLinesHandle l = TLinesOf(t);
    if (l && !((*l)->h.flags & kTextLinesStale)) return t;
    int32 status = gTextStatus;
    bool fresh = !l;
    if (!EnsureTable(t)) return t;
    l = TLinesOf(t);
    TextLinesHeader hd = (*l)->h;
    int32 kind = TKind((*t)->mode);
    // An edit that changes whether the text is counted in columns of one
    // width (a run of another font coming or going) moves lines anywhere;
    // one that leaves a text of several fonts measured in one font would keep
    // the typing font in the height of a line it did not reach.
    const Layout probe(t);
    bool oneWidth = probe.OneWidth();
    bool oneFont = probe.single;
    bool samePath = ((hd.flags & kTextLinesOneWidth) != 0) == oneWidth &&
                    !(oneFont && !(hd.flags & kTextLinesOneFont));
    bool incremental = !fresh && (kind == kTextKindCharWrap || kind == kTextKindWordWrap) && hd.changeStart >= 0 &&
                       !(hd.changeStart == 0 && hd.changeLength >= TTextLen(t)) && hd.count > 0 && samePath;
    bool done = incremental ? LayoutChange(t) : LayoutAll(t);
    if (done) {
        l = TLinesOf(t);
        (*l)->h.flags &= ~(kTextLinesOneWidth | kTextLinesOneFont);
        if (oneWidth) (*l)->h.flags |= kTextLinesOneWidth;
        if (oneFont) (*l)->h.flags |= kTextLinesOneFont;
        (*l)->h.flags &= ~kTextLinesStale;
        (*l)->h.changeStart = 0;
        (*l)->h.changeLength = 0;
        (*l)->h.delta = 0;
    }
    gTextStatus = status;
    return t;
}

extern "C" UPtr TXSpecialString(int32 mode, const char *text, int32 *len, FontId font) {
    (void)font;
    if (!len) return nullptr;
    QB_ASSERT(*len >= 0);
    if (*len < 0) return nullptr;
    int32 n = *len;
    const auto *p = reinterpret_cast<const uint8 *>(text);
    if (mode & kTextPassword) {
        UPtr out = AZNewPtr(n > 0 ? n : 1);
        if (!out) return nullptr;
        for (int32 i = 0; i < n; ++i) out[i] = TIsLineEnd(p[i]) ? p[i] : '*';
        return out;
    }
    if (mode & kTextHex) {
        int32 chars = int32((5 * int64(n) - (n & 1)) / 2);
        UPtr out = AZNewPtr(chars + 10);
        if (!out) return nullptr;
        int32 k = 0;
        for (int32 i = 0; i < n; ++i) {
            out[k++] = uint8(kHexDigits[p[i] >> 4]);
            out[k++] = uint8(kHexDigits[p[i] & 15]);
            if (i & 1) out[k++] = ' ';
        }
        *len = chars;
        return out;
    }
    return nullptr;
}

extern "C" int32 TXRangeWidth(TH t, int32 start, int32 len) {
    if (len <= 0) return 0;
    if (start < 0) start = 0;
    int32 total = TTextLen(t);
    if (start >= total) return 0;
    if (len > total - start) len = total - start;
    return MeasureStretch(t, start, len, nullptr, nullptr);
}

int32 TXStretchWidth(TH t, int32 start, int32 len, int32 phase) {
    if (len <= 0) return 0;
    return MeasureStretch(t, start, len, nullptr, nullptr, phase);
}

extern "C" int32 TXMeasureLine(TH t, int32 start, int32 len, int16 *ascent, int16 *height) {
    return MeasureStretch(t, start, len, ascent, height);
}

extern "C" int32 TXLineTop(TH t, int32 n) {
    int64 top = (*t)->dest.top;
    TextLinesHandle l = TLinesOf(t);
    if (!l) return int32(top);
    int32 count = (*l)->h.count;
    if (n > count) n = count;
    for (int32 i = 0; i < n; ++i) top += (*l)->line[i].height;
    return TPin(top, INT32_MIN, INT32_MAX);
}

extern "C" int32 TXLineOf(TH t, int32 offset) {
    TextLinesHandle l = TLinesOf(t);
    if (!l || (*l)->h.count <= 0) return 0;
    const TextLine *line = (*l)->line;
    int32 lo = 0, hi = (*l)->h.count - 1;
    while (lo < hi) {
        int32 mid = (lo + hi + 1) / 2;
        if (line[mid].start <= offset) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}
