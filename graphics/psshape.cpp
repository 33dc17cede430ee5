// The pen and shape slots of the PostScript table: pen selection written as
// colour, dash, cap and width settings (only what changed), patterns as
// operands of the prolog's fillpat, lines, polygons, rectangles, rounded
// rectangles, ovals and arcs. Every drawing slot synchronises the clip first
// and writes nothing while the colour is transparent. User-interface thread
// only.
#include <algorithm>
#include <cstdlib>

#include "platform/qbdebug.h"

#include "graphics/psdraw_internal.h"

namespace {

// Turns pen selections and shape calls into PostScript text built up in a PSLine. Selecting a pen
// writes its colour, dash, cap and width and records them in gPSPen, so a later selection writes
// just the differences; gThePen at 0 means the record cannot be relied on and forces all of them
// out. A pen with a non-solid pattern also sets gPSPatterned and prepares gPSPatternOperand, and
// the paint slots then tile the shape through fillpat, clipping to it first unless it is a
// rectangle. Lines start at the shared pen position, which moves and lines update, so the order of
// those calls matters.
static const char kDBSource[] = "postscpt";

// A polygon's text is written out once it passes this many characters,
// ending the line there.
constexpr size_t kPolyFlush = 220;

// The prolog's names of the standard patterns.
struct NamedPattern {
    const uint8 *pattern;
    const char *name;
};
const NamedPattern kNamedPatterns[] = {
    {gDGrayPat, "graypatd"},         {gDLtGrayPat, "ltgraypatd"},   {gDDkGrayPat, "dkgraypatd"},
    {gDLeftDiag4x4, "diag44patd"},   {gDLeftDiag2x2, "diag22patd"}, {gDLeftDiag5x3, "diag53patd"},
    {gDLeftDiagXor5x3, "diagX53patd"}, {gDSelectPat, "selectpatd"},
};

// Indexed by a pen's lineStyle, 0 to 4. Lengths alternate on and off in drawing units and do not
// grow with the line width: [1 3 4 3] is 1 drawn, 3 skipped, 4 drawn, 3 skipped. The trailing
// blank keeps the next operator apart.
const char *const kDashes[] = {"[] 0 setdash ", "[4 4] 0 setdash ", "[2 1] 0 setdash ", "[1 3 4 3] 0 setdash ",
                               "[1 3 1 3 4 3] 0 setdash "};

Point &Pen() { return gQBPSDrawableFuncTab.pen; }

// Point stores v before h, and both are narrowed to 16 bits.
void MovePen(int32 h, int32 v) { Pen() = Point{int16(v), int16(h)}; }

void AddColour(PSLine &line, DColor colour, bool withOperator) {
    char text[kPSColorTextMax];
    line.Bytes(text, size_t(PSColorText(colour, text, withOperator)));
}

// An [r g b] array with two fraction digits.
void AddColourArray(PSLine &line, DColor c) {
    line.Char('[').Fix(float32((c >> 16) & 0xFF) / 255.0f, 2).Char(' ');
    line.Fix(float32((c >> 8) & 0xFF) / 255.0f, 2).Char(' ').Fix(float32(c & 0xFF) / 255.0f, 2).Char(']');
}

void AddRect(PSLine &line, const Rect &r) {
    line.Int(r.left).Char(' ').Int(r.top).Char(' ').Int(r.right).Char(' ').Int(r.bottom);
}

void AddFill(PSLine &line, const Rect &r) {
    // Operand order is fixed by fillpat: the four edges, then foreground, background, background
    // flag and pattern, which gPSPatternOperand already holds. Call it only while gPSPatterned is
    // set, since the operand is empty otherwise.
    AddRect(line, r);
    line.Char(' ').Bytes(gPSPatternOperand.data(), gPSPatternOperand.size()).Str(" fillpat");
}

// Runs first in every drawing slot: the clip, then whether to draw at all.
bool Drawing() {
    // The clip is synchronised even when the colour is transparent and the caller then writes
    // nothing.
    PSSyncClip();
    return !gTransparent;
}

// Half the selected pen's line width (the normal pen's is 1).
float32 HalfWidth() { return float32(gThePen > kNormPen ? gPSPen.width : 1) / 2.0f; }

// The rectangle's centre and radii after an inset, as operands.
void AddOval(PSLine &line, const Rect &r, float32 inset) {
    // With an inset of half the line width the stroke's outer edge meets the rectangle: edges 0
    // and 10 with inset 0.5 give centre 5 and radius 4.5, and a stroke 1 wide reaches out to 5.
    const float32 left = r.left + inset, right = r.right - inset, top = r.top + inset, bottom = r.bottom - inset;
    line.Fix((left + right) / 2.0f, 2).Char(' ').Fix((top + bottom) / 2.0f, 2).Char(' ');
    line.Fix((right - left) / 2.0f, 2).Char(' ').Fix((bottom - top) / 2.0f, 2).Char(' ');
}

}  // namespace

// Describes the pen selected last; while it is set, gPSPatternOperand holds the last four operands
// of fillpat.
bool gPSPatterned = false;
PSLine gPSPatternOperand;
// What the page's graphics state was last given. It counts only while gThePen is not 0.
PSPenWritten gPSPen = {};

// Writes the colour as PostScript operands into out, which must hold kPSColorTextMax bytes, and
// returns the length without the closing zero. Longer text is cut to fit.
extern "C" int32 PSColorText(DColor colour, char *out, int32 withOperator) {
    PSLine line;
    // Black and white shrink to a single setgray operand, so without the operator a caller gets
    // one number for these two and three for other colours.
    if (colour == 0 || colour == 0xFFFFFF) {
        line.Str(colour ? "1 " : "0 ");
        if (withOperator) line.Str("setgray ");
    } else {
        line.Fix(float32((colour >> 16) & 0xFF) / 255.0f, 4).Char(' ');
        line.Fix(float32((colour >> 8) & 0xFF) / 255.0f, 4).Char(' ');
        line.Fix(float32(colour & 0xFF) / 255.0f, 4).Char(' ');
        if (withOperator) line.Str("setrgbcolor ");
    }
    const size_t n = std::min(line.size(), size_t(kPSColorTextMax - 1));
    memcpy(out, line.data(), n);
    out[n] = 0;
    return int32(n);
}

// ---- Pens ----

void PSSelectNormPen(DColor colour, DColor bwColour) {
    if (colour == kDColorNone) {
        gTransparent = 1;
        return;
    }
    gTransparent = 0;
    // On a one-bit page the black-and-white colour replaces the requested one, with black standing
    // in when none is given.
    if (PSDepth() == 1) colour = bwColour == kDColorNone ? 0 : bwColour;
    const bool none = gThePen == 0;
    // Nothing to write, but gTransparent had to be cleared before this return, as a transparent
    // selection leaves gThePen and gPSPen untouched.
    if (gThePen == kNormPen && gPSPen.colour == colour) return;
    PSLine line;
    if (none || gPSPen.colour != colour) AddColour(line, colour, true);
    if (none || gPSPen.lineStyle != 0) line.Str(kDashes[0]).Str("1 setlinecap ");
    if (none || gPSPen.width != 1) line.Str("1 setlinewidth ");
    if (line.size()) line.Char('\n').Write();
    gThePen = kNormPen;
    gPSPen = PSPenWritten{colour, 0, 1};
    // Kept in the pen as the host keeps it, for DStorePen.
    if (DPenEntry *norm = DPenEntryOf(kNormPen)) norm->fore = colour;
    gPSPatterned = false;
}

// Selects pen n, or with -2 selects the current pen again so that changes to its entry reach the
// page. For the normal pen, -2 repeats the recorded colour and keeps a transparent state
// transparent.
void PSSelectPen(int32 n, DColor bwFore, DColor bwBack) {
    if (n == -2) {
        if (gThePen == kNormPen) {
            PSSelectNormPen(gTransparent ? kDColorNone : gPSPen.colour, gPSPen.colour);
            return;
        }
        n = gThePen;
    }
    gTransparent = 0;
    DPenEntry *pen = n > kNormPen ? DPenEntryOf(n) : nullptr;
    if (!pen || !(pen->flags & kPenFlagInUse)) {
        DBAssert(kDBSource, __LINE__, "selecting a pen that does not exist");
        // With no pen recorded, the next valid selection writes every setting again.
        gThePen = 0;
        return;
    }
    // A substitution changes the entry behind an unchanged pen number, so the redo flag is needed
    // to get the pattern operand rebuilt below.
    if (DPenSubstituteBW(pen, PSDepth() == 1, bwFore, bwBack)) pen->flags |= kPenFlagRedo;
    if (n != gThePen || (pen->flags & kPenFlagRedo)) {
        pen->flags &= int16(~kPenFlagRedo);
        gPSPatterned = !EqualPattern(pen->pattern, gDBlackPat);
        gPSPatternOperand.Clear();
        if (gPSPatterned) {
            AddColourArray(gPSPatternOperand, pen->fore);
            gPSPatternOperand.Char(' ');
            AddColourArray(gPSPatternOperand, pen->back);
            // This is fillpat's doBG operand: in copy mode the background colour is painted under
            // the pattern, in other modes the gaps keep what is already on the page.
            gPSPatternOperand.Str(pen->mode != kDModeCopy ? " false " : " true ");
            const char *name = nullptr;
            for (const NamedPattern &p : kNamedPatterns)
                if (EqualPattern(pen->pattern, p.pattern)) name = p.name;
            // Patterns without a name in the prolog go out as a PostScript hex string.
            if (name) gPSPatternOperand.Str(name);
            else gPSPatternOperand.Char('<').Hex(pen->pattern, sizeof(DPattern)).Char('>');
        }
    }
    const bool none = gThePen == 0;
    const int32 style = pen->lineStyle >= 0 && pen->lineStyle <= 4 ? pen->lineStyle : 0;
    PSLine line;
    if (none || gPSPen.colour != pen->fore) AddColour(line, pen->fore, true);
    // Dashed styles use butt caps, because round caps would extend each dash into the gaps; solid
    // lines get round ones.
    if (none || gPSPen.lineStyle != style) line.Str(kDashes[style]).Str(style ? "0 setlinecap " : "1 setlinecap ");
    if (none || gPSPen.width != pen->width) {
        // PostScript takes width 0 as the thinnest line the device can draw, which varies by
        // printer, so a fixed thin width is written. gPSPen still records 0.
        if (pen->width == 0) line.Str(".2 setlinewidth ");
        else line.Int(pen->width).Str(" setlinewidth ");
    }
    if (line.size()) line.Char('\n').Write();
    gThePen = n;
    gPSPen = PSPenWritten{pen->fore, style, pen->width};
}

// ---- Points and lines ----

void PSSetPixel(int32 h, int32 v) {
    MovePen(h, v);
    if (!Drawing()) return;
    PSLine line;
    // The pixel is a tiny square around its centre, inked by the stroke: h = 10 gives edges 10.48
    // and 10.52, which a pen 1 wide covers from 9.98 to 11.02.
    line.Fix(float32(h) + 0.48f, 2).Char(' ').Fix(float32(v) + 0.48f, 2).Char(' ');
    line.Fix(float32(h) + 0.52f, 2).Char(' ').Fix(float32(v) + 0.52f, 2).Str(" rect stroke  %SetPixel\n").Write();
}

void PSMove(int32 dh, int32 dv) { MovePen(Pen().h + dh, Pen().v + dv); }
void PSMoveTo(int32 h, int32 v) { MovePen(h, v); }

void PSLineTo(int32 h, int32 v) {
    // The start must be read before MovePen overwrites it. The pen moves even when nothing is
    // drawn, so that following relative calls start from the right place.
    const Point from = Pen();
    MovePen(h, v);
    if (!Drawing()) return;
    PSLine line;
    if (gPSPatterned) {
        line.Int(from.h).Char(' ').Int(from.v).Char(' ').Int(h).Char(' ').Int(v).Char(' ');
        line.Bytes(gPSPatternOperand.data(), gPSPatternOperand.size()).Str(" fillpat\n");
    } else {
        line.Str("newpath ").Int(from.h).Char(' ').Int(from.v).Str(" moveto ").Int(h).Char(' ').Int(v);
        line.Str(" lineto stroke\n");
    }
    line.Write();
}

void PSLine_(int32 dh, int32 dv) { PSLineTo(Pen().h + dh, Pen().v + dv); }

void PSMHLineTo(int32 h, int32 v, int32 verticalFirst) {
    const Point from = Pen();
    // A corner is needed only when both coordinates differ. The first PSLineTo leaves the pen
    // there, and the second continues from it.
    if (from.h != h && from.v != v) {
        if (verticalFirst) PSLineTo(from.h, v);
        else PSLineTo(h, from.v);
    }
    PSLineTo(h, v);
}

void PSMHLine(int32 dh, int32 dv, int32 verticalFirst) {
    PSMHLineTo(Pen().h + dh, Pen().v + dv, verticalFirst);
}

// ---- Polygons ----

namespace {

// Whether point i lies on a straight horizontal or vertical run between its
// neighbours.
bool OnRun(const Point *p, int32 i) {
    // Reads both neighbours, so i must lie strictly between the first and last index. The range
    // test keeps a point where the line doubles back: h values 0, 10, 5 keep the 10, while 0, 5,
    // 10 drop the 5.
    const Point &a = p[i - 1], &m = p[i], &b = p[i + 1];
    if (a.v == m.v && m.v == b.v) return m.h >= std::min(a.h, b.h) && m.h <= std::max(a.h, b.h);
    if (a.h == m.h && m.h == b.h) return m.v >= std::min(a.v, b.v) && m.v <= std::max(a.v, b.v);
    return false;
}

// Writes the polygon text of n + 1 points (n > 1) ahead of what line holds
// after it; long texts are written in lines.
void WritePolygon(const Point *p, int32 n, PSLine &line) {
    // The first point stands before the array because polyPath uses it for moveto. Points (0,0),
    // (5,0), (10,0), (10,10) become "0 0[[10 0][10 10]]".
    line.Int(p[0].h).Char(' ').Int(p[0].v).Char('[');
    for (int32 i = 1; i <= n; i++) {
        // The last point is written without the test, which would read past the end of the array.
        if (i < n && OnRun(p, i)) continue;
        line.Char('[').Int(p[i].h).Char(' ').Int(p[i].v).Char(']');
        // No break after the last point, so the closing bracket and the caller's operator still
        // follow in line.
        if (line.size() > kPolyFlush && i < n) {
            line.Char('\n');
            line.Write();
        }
    }
    line.Char(']');
}

Rect Bounds(const Point *p, int32 n) {
    Rect r = {p[0].v, p[0].h, p[0].v, p[0].h};
    for (int32 i = 1; i <= n; i++) {
        r.top = std::min(r.top, p[i].v), r.bottom = std::max(r.bottom, p[i].v);
        r.left = std::min(r.left, p[i].h), r.right = std::max(r.right, p[i].h);
    }
    return r;
}

}  // namespace

void PSPolyLine(const Point *points, int32 n) {
    // n counts segments, so points must hold n + 1 entries.
    if (!points || n <= 0) return;
    if (n == 1) {
        PSMoveTo(points[0].h, points[0].v);
        PSLineTo(points[1].h, points[1].v);
        return;
    }
    MovePen(points[n].h, points[n].v);
    if (!Drawing()) return;
    PSLine line;
    WritePolygon(points, n, line);
    line.Str(" polyLine\n").Write();
}

void PSPaintPoly(const Point *points, int32 n, int32) {
    if (!points || n <= 0) return;
    if (n == 1) {
        PSMoveTo(points[0].h, points[0].v);
        PSLineTo(points[1].h, points[1].v);
        return;
    }
    if (!Drawing()) return;
    PSLine line;
    // clipPoly narrows the clip, so the pattern fill is bracketed by gsave and grestore to bring
    // the page's clip back.
    if (gPSPatterned) line.Str("gsave ");
    WritePolygon(points, n, line);
    if (gPSPatterned) {
        line.Str(" clipPoly\n");
        AddFill(line, Bounds(points, n));
        line.Str(" grestore\n");
    } else {
        line.Str(" paintPoly\n");
    }
    line.Write();
}

// ---- Rectangles ----

void PSFrameRect(const Rect *r) {
    if (!r || !Drawing()) return;
    // The path is drawn half a line width inside, keeping the ink within the rectangle: edges 0
    // and 10 with a pen 2 wide give a path from 1 to 9.
    const float32 half = HalfWidth();
    PSLine line;
    line.Fix(r->left + half, 2).Char(' ').Fix(r->top + half, 2).Char(' ');
    line.Fix(r->right - half, 2).Char(' ').Fix(r->bottom - half, 2).Str(" rect stroke\n").Write();
}

void PSPaintRect(const Rect *r) {
    if (!r || !Drawing()) return;
    PSLine line;
    if (gPSPatterned) {
        AddFill(line, *r);
        line.Char('\n');
    } else {
        AddRect(line, *r);
        line.Str(" rect fill\n");
    }
    line.Write();
}

namespace {

// The path of a rounded rectangle in four lines, after newpath; the last
// line is left open for the caller's ending.
void AddRoundRect(PSLine &line, const Rect &r, float32 inset, int32 ovalWidth, int32 ovalHeight) {
    const float32 L = r.left + inset, T = r.top + inset, R = r.right - inset, B = r.bottom - inset;
    // Corner ovals are limited to the inset rectangle, so oversized ones meet without a straight
    // side between them. With ovalWidth 10 a corner's curve ends 5 from the corner and its control
    // point lies 2 from it.
    const float32 cw = std::min(float32(ovalWidth), R - L), ch = std::min(float32(ovalHeight), B - T);
    const float32 rx = cw / 2.0f, ry = ch / 2.0f, cx = cw / 5.0f, cy = ch / 5.0f;
    auto pt = [&line](float32 h, float32 v) { line.Fix(h, 2).Char(' ').Fix(v, 2).Char(' '); };
    line.Str("newpath ");
    pt(L, T + ry);
    line.Str("moveto ");
    pt(L, T + cy), pt(L + cx, T), pt(L + rx, T);
    line.Str("curveto ");
    pt(R - rx, T);
    line.Str("lineto\n");
    pt(R - cx, T), pt(R, T + cy), pt(R, T + ry);
    line.Str("curveto ");
    pt(R, B - ry);
    line.Str("lineto\n");
    pt(R, B - cy), pt(R - cx, B), pt(R - rx, B);
    line.Str("curveto ");
    pt(L + rx, B);
    line.Str("lineto\n");
    // The left side is not drawn here; the caller's closepath adds it.
    pt(L + cx, B), pt(L, B - cy), pt(L, B - ry);
    line.Str("curveto ");
}

}  // namespace

void PSFrameRoundRect(const Rect *r, int32 ovalWidth, int32 ovalHeight) {
    if (!r || !Drawing()) return;
    PSLine line;
    AddRoundRect(line, *r, HalfWidth(), ovalWidth, ovalHeight);
    line.Str("closepath stroke\n").Write();
}

void PSPaintRoundRect(const Rect *r, int32 ovalWidth, int32 ovalHeight) {
    if (!r || !Drawing()) return;
    PSLine line;
    if (gPSPatterned) line.Str("gsave ");
    AddRoundRect(line, *r, 0.5f, ovalWidth, ovalHeight);
    if (gPSPatterned) {
        line.Str("closepath clip ");
        AddFill(line, *r);
        line.Str(" grestore\n");
    } else {
        line.Str("closepath fill\n");
    }
    line.Write();
}

// ---- Ovals and arcs ----

void PSFrameOval(const Rect *r) {
    if (!r || !Drawing()) return;
    PSLine line;
    AddOval(line, *r, HalfWidth());
    line.Str("0 360 arcStroke\n").Write();
}

void PSPaintOval(const Rect *r) {
    if (!r || !Drawing()) return;
    PSLine line;
    if (gPSPatterned) line.Str("gsave ");
    AddOval(line, *r, 0.0f);
    if (gPSPatterned) {
        line.Str("0 360 ovalClip\n");
        AddFill(line, *r);
        line.Str(" grestore\n");
    } else {
        line.Str("0 360 ovalFill\n");
    }
    line.Write();
}

void PSFrameArc(const Rect *r, int32 start, int32 arc) {
    if (!r || !Drawing()) return;
    // Angle 0 is at the top and positive arcs run clockwise on the page, since v grows downward
    // while PostScript measures from the right. Start 0 with arc 90 becomes -90 to 0, from top to
    // right. Negative arcs need the arcn variants to run the other way.
    const int32 from = start - 90, to = from + arc;
    const bool negative = arc < 0;
    const float32 half = HalfWidth();
    PSLine line;
    if (gPSPatterned) line.Str("gsave ");
    AddOval(line, *r, half);
    line.Int(from).Char(' ').Int(to).Char(' ');
    if (gPSPatterned) {
        // The ring is widened and narrowed by half around the inset radii, so its outer edge lies
        // on the rectangle's oval.
        line.Fix(half, 2).Str(negative ? " true arcStrokeClip\n" : " false arcStrokeClip\n");
        AddFill(line, *r);
        line.Str("\ngrestore\n");
    } else {
        line.Str(negative ? "arcnStroke\n" : "arcStroke\n");
    }
    line.Write();
}

void PSPaintArc(const Rect *r, int32 start, int32 arc) {
    if (!r || !Drawing()) return;
    const int32 from = start - 90, to = from + arc;
    const bool negative = arc < 0;
    const float32 L = r->left, T = r->top, R = r->right, B = r->bottom;
    PSLine line;
    if (gPSPatterned) line.Str("gsave ");
    // The duplicated centre stays on the stack under the arc's operands, and arcPath's lineto then
    // uses it to close the wedge.
    line.Fix((L + R) / 2.0f, 2).Char(' ').Fix((T + B) / 2.0f, 2).Str(" 2 copy ");
    line.Fix((R - L) / 2.0f, 2).Char(' ').Fix((B - T) / 2.0f, 2).Char(' ').Int(from).Char(' ').Int(to).Char(' ');
    if (gPSPatterned) {
        line.Str(negative ? "arcnFillClip\n" : "arcFillClip\n");
        AddFill(line, *r);
        line.Str("\ngrestore\n");
    } else {
        line.Str(negative ? "arcnFill\n" : "arcFill\n");
    }
    line.Write();
}

void PSGrayOutRect(const Rect *r, DColor colour) {
    if (!r) return;
    PSSyncClip();
    PSWrite("%GrayOutRect\n");
    DPenEntry *gray = DPenEntryOf(gGrayOutPen);
    if (!gray || !(gray->flags & kPenFlagInUse)) return;
    int32 saved[2];
    DStorePen(saved);
    gray->fore = colour == kDColorNone ? 0 : colour;
    gray->back = 0;
    // Without the redo flag, PSSelectPen would keep the old pattern operand if this pen were
    // already selected.
    gray->flags |= kPenFlagRedo;
    PSSelectPen(gGrayOutPen, gray->fore, 0);
    PSPaintRect(r);
    DRestorePen(saved);
}
