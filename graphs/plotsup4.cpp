// Fill styles of plots and the drawing of fills and bars: to a baseline of
// a scale (zero, plus or minus infinity) or to another plot.
#include "graphs/plotsup4.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "graphs/graphpens.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/plotfields.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "types/dataspace.h"
#include "types/datamgr.h"
#include "types/typedesc.h"
#include "windows/windupdate.h"

namespace {

constexpr const char *kDBSource = "plotsup4";
constexpr uint32 kGraphStacked = 0x80000;  // one plot area and Y scale per plot
constexpr int32 kPolyPoints = 500;       // points of one fill polygon

bool ValidBaseline(int32 b) {
    return b == kFillBaselineZero || b == kFillBaselinePlusInf || b == kFillBaselineMinusInf;
}

int32 Kind(ObjHeap heap, int32 graph) { return int16(ObjField<be16>(heap, graph, kGraphKindAt)); }
bool IsChartKind(int32 kind) { return kind >= 101 && kind <= 199; }

// The points a fill is drawn from: the plot's mapped pixels or a legend
// sample's zigzag.
struct Pts {
    std::vector<int16> x, y;
    int32 Count() const { return int32(x.size()); }
    bool Present(int32 i) const { return x[size_t(i)] != kNoPixel && y[size_t(i)] != kNoPixel; }
};

Pts MappedPoints(const uint8 *plot) {
    Pts p;
    const int16 *x, *y;
    int32 n = 0;
    if (!PlotPixels(plot, &x, &y, &n)) return p;
    p.x.assign(x, x + n);
    p.y.assign(y, y + n);
    return p;
}

// The legend sample's zigzag inside r, which is reduced as the line sample
// reduces it.
Pts LegendPoints(const uint8 *plot, Rect *r) {
    Pts p;
    int32 width = PlotI16(plot, PlotRecordLayout().lineWidth);
    if (width < 0) width = 0;
    const int32 step = 2 * width + 8;
    const int32 n = (r->right - r->left) / step + 2;
    r->top = int16(r->top + 2);
    r->left = int16(r->left + 2);
    r->bottom = int16(r->bottom - 2 - 3);
    r->right = int16(r->right - 2 - 2);
    for (int32 k = 0; k < n; k++) {
        p.x.push_back(int16(r->left + k * step));
        p.y.push_back(int16(k % 2 == 0 ? r->bottom - 1 : r->top + 1));
    }
    return p;
}

// The scale a baseline lies on: the first X scale for horizontal bars, else
// the first Y scale, or on stacked plots the Y scale of the plot's area.
int32 BaselineScale(ObjHeap heap, int32 graph, bool horizontal, int32 index) {
    if (horizontal) return FindPart(heap, graph, kPartXScale, 0);
    if (ObjAt(heap, graph)->flags & kGraphStacked) {
        // At most the last plot area shown.
        int32 top = 0;
        const int32 parts = ObjAt(heap, graph)->parts;
        for (int32 i = 0; i < ListCount(heap, parts); i++) {
            const int32 part = ListEntry(heap, parts, i);
            if (int16(ObjAt(heap, part)->partID) == kPartContent && !ObjHidden(heap, part))
                top = std::max<int32>(top, int16(ObjAt(heap, part)->partOrd));
        }
        const int32 scale = FindPart(heap, graph, kPartYScale, index < top ? index : top);
        if (scale) return scale;
    }
    return FindPart(heap, graph, kPartYScale, 0);
}

// The baseline's pixel on the scale. Returns false without the scale.
bool BaselinePixel(ObjHeap heap, int32 scale, int32 baseline, int16 *pixel) {
    ScaleData s;
    if (!scale || !GetScaleData(heap, ScaleDataRef(heap, scale), &s)) return false;
    const bool rising = s.min < s.max;
    if (baseline == kFillBaselineZero) {
        const int32 zero = 0;
        ScaleDataMap(s, tdInt32, &zero, 4, 1, pixel, 2);
    } else if (baseline == kFillBaselinePlusInf) {
        *pixel = rising ? s.pixEnd : s.pixStart;
    } else {
        *pixel = rising ? s.pixStart : s.pixEnd;
    }
    return true;
}

void SelectFillPen(DColor colour) {
    const int32 pen = gGraphPens.plotPen();
    if (pen > kNormPen) {
        PenState st{};
        st.fore = colour;
        st.width = 1;
        st.lineStyle = kDLineSolid;
        st.fillRule = 1;
        if (DSetPenState(pen, kPenFore | kPenWidth | kPenLineStyle | kPenFillRule, &st) == mgNoErr) {
            DSelectPen(pen, colour, colour);
            return;
        }
    }
    DSelectNormPen(colour, colour);
}

void Line(int32 h0, int32 v0, int32 h1, int32 v1) {
    DMoveTo(h0, v0);
    DLineTo(h1, v1);
}
// Paints the rectangle of columns h0..h1 and rows v0..v1, all inclusive,
// in any order.
void Block(int32 h0, int32 h1, int32 v0, int32 v1) {
    if (h0 > h1) std::swap(h0, h1);
    if (v0 > v1) std::swap(v0, v1);
    const Rect r{int16(v0), int16(h0), int16(v1 + 1), int16(h1 + 1)};
    DPaintRect(&r);
}
// Fills the closed outline (the first point is appended to close it).
void Poly(std::vector<Point> pts, int32 shape) {
    if (pts.size() < 3) return;
    pts.push_back(pts.front());
    DPaintPoly(pts.data(), int32(pts.size()) - 1, shape);
}
Point P(int32 h, int32 v) { return Point{int16(v), int16(h)}; }

// Narrow bars keep four fifths of the spacing, at least one pixel less.
int32 Narrowed(int32 t, int32 variant) {
    if (t < 1) t = 1;
    if (variant == 2) {
        const int32 n = 4 * t / 5 < t - 1 ? 4 * t / 5 : t - 1;
        t = n < 1 ? 1 : n;
    }
    return t;
}

void VerticalBar(int32 x, int32 y, int32 base, int32 t) {
    const int32 left = x - (t - 1) / 2;
    Block(left, left + t, y, base);
}
void HorizontalBar(int32 x, int32 y, int32 base, int32 t) {
    const int32 top = y + t / 2 - t;
    Block(x, base, top, y + t / 2);
}

// Bars of an XY graph, each as thick as the spacing to its neighbours.
void SpacedBars(const Pts &p, bool vertical, int32 base, int32 variant) {
    const std::vector<int16> &c = vertical ? p.x : p.y;
    const int32 n = p.Count();
    int32 prev = -1;  // the last earlier point whose coordinate is present
    for (int32 i = 0; i < n; i++) {
        if (c[size_t(i)] == kNoPixel) continue;
        const int32 own = c[size_t(i)];
        const bool next = i + 1 < n && c[size_t(i + 1)] != kNoPixel;
        int32 t = 1;
        if (prev < 0) {
            if (next) t = std::abs(own - c[size_t(i + 1)]);
        } else if (i == n - 1) {
            if (c[size_t(i - 1)] != kNoPixel) t = std::abs(own - c[size_t(i - 1)]);
        } else {
            t = std::abs(own - c[size_t(prev)]);
            if (next && std::abs(own - c[size_t(i + 1)]) < t) t = std::abs(own - c[size_t(i + 1)]);
        }
        prev = i;
        if (!p.Present(i)) continue;
        t = Narrowed(t, variant);
        if (vertical) VerticalBar(p.x[size_t(i)], p.y[size_t(i)], base, t);
        else HorizontalBar(p.x[size_t(i)], p.y[size_t(i)], base, t);
    }
}

// Bars of one thickness, from the spacing of the first two points.
void EvenBars(const Pts &p, bool vertical, int32 base, int32 variant, int32 kind, int16 fillStyle) {
    const std::vector<int16> &c = vertical ? p.x : p.y;
    const int32 n = p.Count();
    int32 t = 1;
    if (variant != 1 && n >= 2) t = Narrowed(std::abs(c[0] - c[1]), variant);
    DBPrintf("plotype = %d, fillStyle = %d", int(kind), int(fillStyle));
    WClipSave clip{};
    bool clipped = false;
    if (IsChartKind(kind) && t >= 2 && n > 0) {
        // Only the side of the first point toward which the data run.
        int32 k = 1;
        while (k < n && p.x[size_t(k)] == p.x[0]) k++;
        const int32 x0 = p.x[0];
        const bool right = k >= n || p.x[size_t(k)] > x0;
        const Rect side = right ? Rect{-32000, int16(x0), 32000, 32000} : Rect{-32000, -32000, 32000, int16(x0 + 1)};
        WLimitClip(&side, &clip);
        clipped = true;
    }
    for (int32 i = 0; i < n; i++) {
        if (!p.Present(i)) continue;
        const int32 x = p.x[size_t(i)], y = p.y[size_t(i)];
        if (!vertical) Line(x, y, base, y);
        else if (t == 1) Line(x, y, x, base);
        else VerticalBar(x, y, base, t);
    }
    if (clipped) WRestoreClip(&clip);
}

// The outline from point a to point b of a plot: a step (verticalFirst or
// horizontal first) or a straight segment; b itself is appended.
void StepTo(std::vector<Point> &out, const Pts &p, int32 a, int32 b, int32 interp) {
    if (interp == 1) out.push_back(P(p.x[size_t(a)], p.y[size_t(b)]));
    else if (interp == 3) out.push_back(P(p.x[size_t(b)], p.y[size_t(a)]));
    out.push_back(P(p.x[size_t(b)], p.y[size_t(b)]));
}

// Fill between an XY graph's points and the baseline, piece by piece.
void FillPiecesToBaseline(const Pts &p, int32 base, int32 interp) {
    const int32 n = p.Count();
    for (int32 k = 0; k < n; k++) {
        if (!p.Present(k)) continue;
        const int32 x = p.x[size_t(k)], y = p.y[size_t(k)];
        if (interp == 0) {
            Line(x, y, x, base);
            continue;
        }
        if (k == 0 || !p.Present(k - 1)) continue;
        const int32 px = p.x[size_t(k - 1)], py = p.y[size_t(k - 1)];
        const int32 top = interp == 1 ? y : py;
        if (interp == 1 || interp == 3)
            Poly({P(px, base), P(px, top), P(x, top), P(x, base)}, 0);
        else if (interp == 2)
            Poly({P(px, base), P(px, py), P(x, y), P(x, base)}, 0);
    }
}

// Fill between the points and the baseline as polygons of at most 500
// points, each starting at the last point of the one before.
void FillOutlineToBaseline(const Pts &all, int32 base, int32 interp) {
    if (interp == 0) {
        FillPiecesToBaseline(all, base, 0);
        return;
    }
    if (interp < 1 || interp > 3) return;
    Pts p;  // the points with a position
    for (int32 i = 0; i < all.Count(); i++)
        if (all.Present(i)) p.x.push_back(all.x[size_t(i)]), p.y.push_back(all.y[size_t(i)]);
    const int32 n = p.Count();
    if (n == 0) return;
    const int32 full = (n - 1) / (kPolyPoints - 1);
    for (int32 c = 0; c <= full; c++) {
        const int32 first = c * (kPolyPoints - 1);
        const int32 last = c < full ? first + kPolyPoints - 1 : n - 1;
        if (c == full && last == first && full > 0) break;
        std::vector<Point> out{P(p.x[size_t(first)], base), P(p.x[size_t(first)], p.y[size_t(first)])};
        for (int32 k = first + 1; k <= last; k++) StepTo(out, p, k - 1, k, interp);
        out.push_back(P(p.x[size_t(last)], base));
        Poly(out, 1);
    }
}

// The outline of points from..to of a plot (forward), drawn as its
// interpolation draws it; missing points are left out.
std::vector<Point> Outline(const Pts &p, int32 from, int32 to, int32 interp) {
    std::vector<Point> out;
    int32 prev = -1;
    for (int32 k = from; k <= to; k++) {
        if (!p.Present(k)) continue;
        if (prev < 0) out.push_back(P(p.x[size_t(k)], p.y[size_t(k)]));
        else StepTo(out, p, prev, k, interp);
        prev = k;
    }
    return out;
}

// Fill between two plots: paired pieces of up to 500 points a side, then
// the longer plot's rest fanned from the shorter plot's last point.
void FillBetween(const Pts &own, int32 ownInterp, const Pts &target, int32 targetInterp) {
    const int32 m = own.Count() < target.Count() ? own.Count() : target.Count();
    if (m == 0) return;
    const int32 step = kPolyPoints - 1;
    for (int32 first = 0; first < m - 1; first += step) {
        const int32 last = first + step < m - 1 ? first + step : m - 1;
        std::vector<Point> out = Outline(own, first, last, ownInterp);
        std::vector<Point> back = Outline(target, first, last, targetInterp);
        out.insert(out.end(), back.rbegin(), back.rend());
        Poly(out, 1);
    }
    const Pts &longer = own.Count() > target.Count() ? own : target;
    const Pts &shorter = own.Count() > target.Count() ? target : own;
    const int32 interp = own.Count() > target.Count() ? ownInterp : targetInterp;
    if (!shorter.Present(m - 1)) return;
    const Point apex = P(shorter.x[size_t(m - 1)], shorter.y[size_t(m - 1)]);
    for (int32 j = m; j < longer.Count(); j++) {
        if (!longer.Present(j - 1) || !longer.Present(j)) continue;
        std::vector<Point> out{apex, P(longer.x[size_t(j - 1)], longer.y[size_t(j - 1)])};
        StepTo(out, longer, j - 1, j, interp);
        Poly(out, 1);
    }
}

}  // namespace

extern "C" void SetUpFillStyles(uint8 *plot, int32 item, int32 selector) {
    if (!plot) return;
    const PlotLayout &l = PlotRecordLayout();
    int32 fill = PlotI16(plot, l.fillStyle);
    if (selector != kFillMenuCommonPlots && fill >= kFillToPlot) fill = 0;
    switch (selector) {
    case kFillMenuCommonPlots:
        SetPlotI16(plot, l.lineWidth, 1);
        SetPlotI16(plot, l.pointStyle, 0);
        SetPlotI16(plot, l.interp, 0);
        SetPlotI16(plot, l.lineStyle, 0);
        fill = 0;
        switch (item) {
        case 0: SetPlotI16(plot, l.interp, kInterpLines); break;
        case 1: SetPlotI16(plot, l.pointStyle, kPointStyleSquare); break;
        case 2:
            SetPlotI16(plot, l.pointStyle, kPointStyleSquare);
            SetPlotI16(plot, l.interp, kInterpLines);
            break;
        case 3:
            SetPlotI16(plot, l.interp, kInterpLines);
            fill = kFillBaselineZero;
            break;
        case 4: fill = kFillBaselineZero | kFillBarsVertical | 1; break;
        case 5: fill = kFillBaselineZero | kFillBarsVertical | 3; break;
        default: break;
        }
        break;
    case kFillMenuBarPlots:
        if (item < 0 || item > 6) {
            DBAssert(kDBSource, __LINE__, "a bar plot item outside the menu");
            return;
        }
        fill &= ~(kFillBarsMask | kFillBarVariantMask);
        if (item >= 1 && item <= 3) fill |= kFillBarsVertical | item;
        else if (item >= 4) fill |= kFillBarsHorizontal | (item - 3);
        if (!(fill & kFillBaselineMask)) fill |= kFillBaselineZero;
        break;
    case kFillMenuBaseline:
        if (item <= 0) fill = 0;
        else if (item == 1) fill = (fill & ~kFillBaselineMask) | kFillBaselineZero;
        else if (item == 2) fill = (fill & ~kFillBaselineMask) | kFillBaselineMinusInf;
        else if (item == 3) fill = (fill & ~kFillBaselineMask) | kFillBaselinePlusInf;
        else fill = item + 251;
        break;
    default:
        DBAssert(kDBSource, __LINE__, "a fill style menu that does not exist");
        return;
    }
    SetPlotI16(plot, l.fillStyle, int16(fill));
    if (fill < kFillToPlot && ((fill & kFillBarsMask) == kFillBarsMask ||
                               ((fill & kFillBaselineMask) && !ValidBaseline(fill & kFillBaselineMask))))
        DBPrintf("fill style %d mixes bars or baselines", int(fill));
}

extern "C" int32 ConvertFillToIndex(int16 fillStyle, int32 selector) {
    if (selector == kFillMenuBarPlots) {
        if (fillStyle >= kFillToPlot) return 0;
        const int32 bars = fillStyle & kFillBarsMask, variant = fillStyle & kFillBarVariantMask;
        if (bars == kFillBarsVertical) return variant;
        if (bars == kFillBarsHorizontal) return variant + 3;
        return 0;
    }
    if (selector == kFillMenuBaseline) {
        if (fillStyle >= kFillToPlot) return fillStyle - 251;
        switch (fillStyle & kFillBaselineMask) {
        case kFillBaselineZero: return 1;
        case kFillBaselineMinusInf: return 2;
        case kFillBaselinePlusInf: return 3;
        default: return 0;
        }
    }
    DBAssert(kDBSource, __LINE__, "a fill style menu that does not exist");
    return 0;
}

extern "C" void DrawFillPlot(const uint8 *plot, const Rect *legend, void *, ObjHeap heap, int32 graph,
                             int32 index) {
    if (!plot) return;
    const PlotLayout &l = PlotRecordLayout();
    const int16 fill = PlotI16(plot, l.fillStyle);
    const DColor colour = DColor(PlotU32(plot, l.fillColor));
    if (fill <= 0 || colour == kDColorNone) return;
    // Only the combinations the menus make are drawn: bars need a baseline,
    // and a stored style of mixed or missing bits has none to draw to.
    const int32 bars = fill & kFillBarsMask, baseline = fill & kFillBaselineMask;
    if (fill < kFillToPlot && (bars == kFillBarsMask || !ValidBaseline(baseline))) return;
    if (fill >= kFillToPlot && legend) return;

    Rect r{};
    Pts pts;
    if (legend) {
        r = *legend;
        pts = LegendPoints(plot, &r);
    } else {
        pts = MappedPoints(plot);
    }
    if (pts.Count() == 0) return;

    const int32 kind = Kind(heap, graph);
    const int32 interp = PlotI16(plot, l.interp);
    WClipSave clip{};
    if (legend) WLimitClip(legend, &clip);
    SelectFillPen(colour);

    if (fill >= kFillToPlot) {
        const UHandle plots = GraphPlotArray(heap, graph);
        const uint8 *target = PlotArrayRecord(plots, fill - kFillToPlot);
        if (target) FillBetween(pts, interp, MappedPoints(target), PlotI16(target, l.interp));
    } else {
        const bool horizontal = bars == kFillBarsHorizontal;
        int16 base = 0;
        bool have = true;
        if (legend) base = baseline == kFillBaselineZero ? int16((r.top + r.bottom) / 2)
                           : baseline == kFillBaselinePlusInf ? r.top
                                                              : r.bottom;
        else have = BaselinePixel(heap, BaselineScale(heap, graph, horizontal, index), baseline, &base);
        const int32 variant = fill & kFillBarVariantMask;
        if (!have) {
        } else if (bars && kind == 0 && (variant == 2 || variant == 3)) {
            SpacedBars(pts, !horizontal, base, variant);
        } else if (bars == kFillBarsVertical || (horizontal && kind == 0)) {
            EvenBars(pts, !horizontal, base, variant, kind, fill);
        } else if (bars) {
            // Horizontal bars stand only on an XY graph's X baseline.
        } else if (kind == 0) {
            FillPiecesToBaseline(pts, base, interp);
        } else {
            FillOutlineToBaseline(pts, base, interp);
        }
    }
    if (legend) WRestoreClip(&clip);
}
