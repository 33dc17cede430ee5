// Internal helpers shared by the text record, layout, offset and edit
// sources: access to a record's text, runs and line table, and the measuring
// seam that tests replace to count what the layout measures.
#pragma once

#include "windows/textrec.h"

// Measures len bytes in a font (out[0] height, out[1] width), as TTextSize
// does; tests put a counting wrapper here.
typedef void (*TextMeasureProc)(const char *text, int32 len, FontId font, int16 out[2]);
extern TextMeasureProc gTextMeasure;

inline TextRec &TRecOf(TH t) { return **t; }
inline LStrHandle TTextOf(TH t) { return reinterpret_cast<LStrHandle>((*t)->text.get()); }
inline int32 TTextLen(TH t) {
    LStrHandle h = TTextOf(t);
    return h ? (*h)->cnt : 0;
}
inline const uint8 *TTextBytes(TH t) { return (*TTextOf(t))->str; }
inline TextLinesHandle TLinesOf(TH t) { return reinterpret_cast<TextLinesHandle>((*t)->lines.get()); }
inline int32 TKind(int32 mode) {
    int32 k = mode & kTextKindMask;
    return k > kTextKindWordWrap ? kTextKindOneLine : k;
}
inline bool TIsLineEnd(uint8 c) { return c == '\n' || c == '\r'; }
inline bool TIsBlankChar(uint8 c) { return c == ' ' || c == '\t'; }
// The index of the run that holds offset (0 without runs).
inline int32 TXRunAt(const TextRec &r, int32 offset) {
    int32 lo = 0, hi = r.runCount - 1;
    while (lo < hi) {
        int32 mid = (lo + hi + 1) / 2;
        if (r.runs[mid].start <= offset) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}
// The background drawn where a record's background is transparent but must
// be solid (an active record, the highlight): white behind dark text, black
// behind light text; transparent text counts as white.
inline DColor TXSolidBackground(DColor text, DColor background) {
    if (background != kDColorNone) return background;
    if (text == kDColorNone) text = 0xFFFFFF;
    int32 r = (text >> 16) & 0xff, g = (text >> 8) & 0xff, b = text & 0xff;
    return (r * 30 + g * 59 + b * 11) / 100 <= 126 ? 0xFFFFFF : 0x000000;
}
inline int32 TPin(int64 v, int64 lo, int64 hi) { return int32(v < lo ? lo : v > hi ? hi : v); }

// The font of the style in force at offset (the typing style's when the
// record has no runs).
FontId TXFontAt(TH t, int32 offset);
// The ascent and height of a font (descent and leading added).
void TXFontMetrics(FontId font, int16 *ascent, int16 *height);
// Redraws the record through the current drawable table, when there is one.
void TXRedraw(TH t);
// The width of [start, start + len) whose first byte lies phase bytes after
// its line's start (hexadecimal display groups bytes from the line start).
int32 TXStretchWidth(TH t, int32 start, int32 len, int32 phase);
// DoTScroll, with the scroll bars drawn after a redraw only when
// drawScrollBars is set (a bar being tracked draws its own thumb).
void TXDoScroll(TH t, int32 part, int32 redraw, int32 drawScrollBars);
