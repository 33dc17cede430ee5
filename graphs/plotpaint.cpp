// The painting of a graph's plot area once its data are mapped: erase (or
// the sweep band), grid, fills, plots and cursors, off-screen through the
// chart pixmap where that is used; and the strip ring of strip charts drawn
// through their pixmap.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "graphics/image.h"
#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "graphs/graphservices.h"
#include "graphs/graphsettings.h"
#include "graphs/graphsup.h"
#include "graphs/plotfields.h"
#include "graphs/plotsupp.h"
#include "objects/bounds.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "types/datamgr.h"
#include "windows/windupdate.h"

const DColorBlock gGraphColors{0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};

namespace {

constexpr DColor kSweepLineColour = 0xFF0000;

int32 Kind(ObjHeap heap, int32 graph) { return int16(ObjField<be16>(heap, graph, kGraphKindAt)); }
bool ChartKind(int32 kind) { return kind > 100 && kind < 200; }
ImageID ChartImage(ObjHeap heap, int32 graph) { return ImageID(int32(ObjField<be32>(heap, graph, kGraphImageAt))); }
int32 StripOffset(ObjHeap heap, int32 graph) { return ObjField<be32>(heap, graph, kGraphStripOffsetAt); }

Rect Inside(ObjHeap heap, int32 area) {
    Rect r = ObjBounds(heap, area);
    DInsetRect(&r, 1, 1);
    return r;
}

// The pixmap open as the drawing target for one scope (nothing without one).
class OpenImage {
public:
    OpenImage(ImageID id, bool open) : id_(open ? id : 0) {
        if (id_) IOpen(id_, &save_);
    }
    ~OpenImage() { Close(); }
    void Close() {
        if (id_) IClose(id_, &save_);
        id_ = 0;
    }
    OpenImage(const OpenImage &) = delete;
    OpenImage &operator=(const OpenImage &) = delete;

private:
    ImageID id_;
    IPortSave save_{};
};

// Adds r to the invalid area of the panel's window (the current window when
// the panel has none of its own).
void Invalidate(ObjHeap heap, const Rect &r) {
    WindHandle w = PanelWindowOf(heap);
    gOverlapHooks.invalRect(w ? w : gCurWind, &r);
}

void CopyImage(ImageID image, const Rect &source, const Rect &dest) {
    if (DEmptyRect(&source) || DEmptyRect(&dest)) return;
    IDraw(image, &source, &dest, &gGraphColors);
}

// The plot area (stripe) a plot is drawn in: its Y scale index, at most the
// last area.
int32 PlotArea(const uint8 *plot, int32 areas) {
    const int32 y = PlotI16(plot, PlotRecordLayout().yScale);
    return std::clamp(y, 0, std::max(areas - 1, 0));
}

void DrawOnePlot(ObjHeap heap, int32 graph, uint8 *plot, int32 index, Rect *stamp) {
    DrawFillPlot(plot, nullptr, nullptr, heap, graph, index);
    DrawPlot(plot, nullptr, stamp);
}

// Draws every plot, last first, each clipped to its plot area.
void DrawAllPlots(ObjHeap heap, int32 graph, UHandle plots, const Rect &plotRect, int32 areas, bool stamp) {
    const int32 n = PlotArrayCount(plots);
    if (areas > 1) {
        for (int32 k = n - 1; k >= 0; k--) {
            uint8 *plot = PlotArrayRecord(plots, k);
            if (!plot) continue;
            const int32 index = PlotArea(plot, areas);
            const int32 area = FindPart(heap, graph, kPartContent, index);
            if (!area) continue;
            Rect clip = Inside(heap, area);
            if (!DSectRect(&clip, &plotRect, &clip)) continue;
            WSetClipScope c(clip);
            DrawOnePlot(heap, graph, plot, index, stamp ? &clip : nullptr);
        }
        return;
    }
    Rect clip = plotRect;
    WSetClipScope c(clip);
    for (int32 k = n - 1; k >= 0; k--) {
        uint8 *plot = PlotArrayRecord(plots, k);
        if (plot) DrawOnePlot(heap, graph, plot, k, stamp ? &clip : nullptr);
    }
}

// The sweep band of a sweep chart: rewrites *e to the band ahead of the
// newest point and answers the column of the sweep line.
int32 SweepBand(int32 kind, const Rect &plotRect, Rect *e, bool scrolled) {
    if (kind == 104 || kind == 105) return plotRect.left + 1;
    if (e->left < e->right) {
        const int32 x = e->right + 1;
        e->left = Pin16(e->left + (scrolled ? 0 : 1));
        e->right = Pin16(e->right + 3);
        return x;
    }
    const int32 x = e->right - 1;
    const int32 left = e->right - 2, right = e->left + (scrolled ? 1 : 0);
    e->left = Pin16(left);
    e->right = Pin16(right);
    return x;
}

void DrawSweepLine(ObjHeap heap, int32 graph, int32 x, const Rect &e, const Rect &plotRect, int32 areas) {
    if (x < plotRect.left || x >= plotRect.right) return;
    DSelectNormPen(kSweepLineColour, gBlackHint);
    if (areas <= 1) {
        DMoveTo(x, e.top);
        DLineTo(x, e.bottom);
        return;
    }
    for (int32 i = 0; i < areas; i++) {
        const int32 area = FindPart(heap, graph, kPartContent, i);
        if (!area) continue;
        const Rect r = Inside(heap, area);
        DMoveTo(x, r.top);
        DLineTo(x, r.bottom - 1);
    }
}

}  // namespace

extern "C" int32 EraseAndDrawData(ObjHeap heap, int32 graph, Rect *plotRect, Rect *eraseRect, int32 flags,
                                  UPtr privateData, int32 areaCount) {
    const Rect savedPlotRect = *plotRect;
    DInsetRect(plotRect, 1, 1);
    const Rect plot = *plotRect;
    const int32 kind = Kind(heap, graph);
    const bool chart = ChartKind(kind);
    const ImageID image = ChartImage(heap, graph);
    const bool smooth = (ObjAt(heap, graph)->flags & kGraphSmoothUpdates) || gGraphSettings.offscreenUpdates();
    const bool offscreen = image && DIsBitmap() && !chart && !gPlotBlink && smooth;
    const bool update = (flags & kEDUpdate) != 0;
    const bool invalidates = EraseInvalidates(flags);
    int32 reply = 0;

    UHandle plots = nullptr;
    int32 options = 0;
    if (privateData) {
        plots = LoadHandleSlot(privateData + GraphPrivateField(kGraphPrivPlots));
        std::memcpy(&options, privateData + GraphPrivateField(kGraphPrivOptions), 4);
    } else {
        plots = GraphPlotArray(heap, graph);
    }

    if (flags & kEDErase) {
        const bool sweep = kind == 101 || kind == 104 ||
                           ((kind == 102 || kind == 105) && (flags & kEDCovered) && !(flags & kEDScrolled));
        if (sweep) {
            const int32 x = SweepBand(kind, plot, eraseRect, (flags & kEDScrolled) != 0);
            if (invalidates) {
                Invalidate(heap, *eraseRect);
                reply = kEDInvalidated;
            } else {
                Rect clip{};
                DSectRect(eraseRect, &plot, &clip);
                WSetClipScope c(clip);
                if ((flags & (kEDDrawPlots | kEDScrolled)) && !DEmptyRect(eraseRect))
                    EraseChartPixmap(heap, graph, nullptr, eraseRect, 0);
                DrawSweepLine(heap, graph, x, *eraseRect, plot, areaCount);
            }
        } else if (invalidates) {
            Invalidate(heap, *eraseRect);
            reply = kEDInvalidated;
        } else {
            OpenImage open(image, offscreen);
            EraseChartPixmap(heap, graph, nullptr, eraseRect, 0);
        }
    } else if (update) {
        OpenImage open(image, offscreen);
        PaintGrid(heap, graph, eraseRect, 0, -1, 0);
    }

    if (flags & kEDDrawPlots) {
        if ((flags & kEDStripCopy) && image) {
            const int32 f = StripOffset(heap, graph);
            if (f) {
                CopyImage(image, Rect{plot.top, Pin16(plot.left + f), plot.bottom, plot.right},
                          Rect{plot.top, plot.left, plot.bottom, Pin16(plot.right - f)});
                CopyImage(image, Rect{plot.top, plot.left, plot.bottom, Pin16(plot.left + f)},
                          Rect{plot.top, Pin16(plot.right - f), plot.bottom, plot.right});
            } else {
                CopyImage(image, plot, plot);
            }
        } else {
            OpenImage open(image, offscreen);
            DrawAllPlots(heap, graph, plots, plot, areaCount, (options & kGraphStampMarkers) != 0);
            if (!chart) DrawGraphCursors(heap, graph, kCrsDrawFixed);
            open.Close();
            if (offscreen) CopyImage(image, plot, plot);
        }
    } else if (offscreen) {
        CopyImage(image, plot, plot);
    }

    if (!chart) DrawGraphCursors(heap, graph, kCrsDrawMovable);
    *plotRect = savedPlotRect;
    return reply;
}

namespace {

// One range of pixmap columns to repaint or of grid positions to draw.
struct Span {
    int32 from, to, shift;
};

// What one scroll of one stripe paints: the exposed columns, the grid
// ranges with their shifts, and the shifts the plots are drawn with.
struct StripePlan {
    std::vector<Span> paint, grid;
    std::vector<int32> plotShifts;
    int32 c;  // the wrap column's offset the new strip offset starts from
};

StripePlan PlanStripe(const Rect &r, int32 c, int32 a) {
    const int32 e = r.right - r.left, w = r.left + c;
    StripePlan p;
    p.c = c;
    if (a > e || a < -e) {
        p.paint = {{r.left, r.right, 0}};
        p.grid = {{r.left, r.right, 0}};
        p.plotShifts = {-a};
        p.c = -a;
    } else if (w + a > r.right) {
        const int32 l = c + a - e;
        if (w != r.right) p.paint.push_back({w, r.right, 0});
        p.paint.push_back({r.left, r.left + l, 0});
        p.grid = {{w - l - 1, r.right - l, l}, {r.right - l - 1, r.right, l - e}};
        p.plotShifts = {c - e, c - 2 * e};
    } else if (w + a < r.left) {
        const int32 l = -(c + a);
        p.paint = {{r.left, w, 0}, {w + a + e, r.right, 0}};
        p.grid = {{r.left + l, r.left + l - a, -l}, {r.left, r.left + l, e - l}};
        p.plotShifts = {c, c + e};
    } else if (w == r.right && a < 0) {
        // The grid follows the rule of the other cases (its shift is the
        // plot's shift plus the scroll), so the new strip gets its lines:
        // those at the left of the window land in the strip at the right
        // of the ring. The piece at shift a lies wholly left of the stripe.
        p.paint = {{r.right + a, r.right, 0}};
        p.grid = {{r.left, r.left - a, e + a}};
        p.plotShifts = {0, e};
    } else if (a > 0) {
        p.paint = {{w, w + a, 0}};
        p.grid = {{r.right - a - 1, r.right, c + a - e}};
        p.plotShifts = {c - e};
    } else if (a < 0) {
        p.paint = {{w + a, w, 0}};
        p.grid = {{r.left, r.left - a + 1, c + a}};
        p.plotShifts = {c};
    } else {
        p.plotShifts = {c - e};
    }
    return p;
}

// The plot's X pixels moved by shift for one scope; the saved copy comes
// back exactly, whatever the shift did at the int16 limits.
class ShiftedX {
public:
    ShiftedX(uint8 *plot, int32 shift) {
        const int16 *x = nullptr, *y = nullptr;
        int32 n = 0;
        if (!shift || !PlotPixels(plot, &x, &y, &n) || n <= 0) return;
        xs_ = const_cast<int16 *>(x);
        saved_.assign(x, x + n);
        for (int32 i = 0; i < n; i++)
            if (xs_[i] != kNoPixel) xs_[i] = int16(std::clamp(xs_[i] + shift, -32000, 32000));
    }
    ~ShiftedX() {
        if (xs_) std::copy(saved_.begin(), saved_.end(), xs_);
    }
    ShiftedX(const ShiftedX &) = delete;
    ShiftedX &operator=(const ShiftedX &) = delete;

private:
    int16 *xs_ = nullptr;
    std::vector<int16> saved_;
};

void PaintSpans(ObjHeap heap, int32 graph, int32 stripe, int32 stripes, int32 area, const Rect &r,
                const StripePlan &plan) {
    const DColor fill = DColor(uint32(int32(ObjAt<CosmeticRec>(heap, area)->back)));
    DSelectNormPen(fill, gWhiteHint);
    for (const Span &s : plan.paint) {
        const Rect cols{r.top, Pin16(std::max(s.from, int32(r.left))), r.bottom, Pin16(std::min(s.to, int32(r.right)))};
        if (!DEmptyRect(&cols)) DPaintRect(&cols);
    }
    for (const Span &g : plan.grid) {
        const Rect range{r.top, Pin16(g.from), r.bottom, Pin16(g.to)};
        if (!DEmptyRect(&range)) PaintGrid(heap, graph, &range, stripes, stripe, int16(g.shift));
    }
}

}  // namespace

extern "C" void PaintStripes(ObjHeap heap, int32 graph, UHandle plots, int32 scroll, int32 stripes) {
    // Any scroll past a stripe's width repaints it all; beyond the pixel
    // range it only moves the old points further out of sight.
    scroll = std::clamp(scroll, -32000, 32000);
    const ImageID image = ChartImage(heap, graph);
    OpenImage open(image, image != 0);
    const int32 n = PlotArrayCount(plots);
    int32 offset = StripOffset(heap, graph);
    bool any = false;
    int32 lastC = 0, lastE = 0;
    for (int32 i = 0; i < std::max(stripes, 1); i++) {
        const int32 area = FindPart(heap, graph, kPartContent, i);
        if (!area) continue;
        const Rect r = Inside(heap, area);
        const int32 e = r.right - r.left;
        if (e <= 0) continue;
        // An offset from outside the stripe's width counts modulo it.
        const int32 f = (offset % e + e) % e;
        const StripePlan plan = PlanStripe(r, f ? f : e, scroll);
        any = true;
        lastC = plan.c;
        lastE = e;
        std::optional<WSetClipScope> clip;
        if (stripes >= 2) clip.emplace(r);
        // The exposed columns are painted even for a stripe without plots,
        // so that no stale column of the ring comes into view.
        PaintSpans(heap, graph, i, stripes, area, r, plan);
        if (stripes < 2) {
            for (int32 shift : plan.plotShifts) {
                for (int32 k = n - 1; k >= 0; k--) {
                    uint8 *plot = PlotArrayRecord(plots, k);
                    if (!plot) continue;
                    ShiftedX moved(plot, shift);
                    DrawFillPlot(plot, nullptr, nullptr, heap, graph, k);
                    DrawPlot(plot, nullptr, nullptr);
                }
            }
            continue;
        }
        for (int32 k = 0; k < n; k++) {
            uint8 *plot = PlotArrayRecord(plots, k);
            if (!plot || PlotArea(plot, stripes) != i) continue;
            for (int32 shift : plan.plotShifts) {
                ShiftedX moved(plot, shift);
                DrawFillPlot(plot, nullptr, nullptr, heap, graph, i);
                DrawPlot(plot, nullptr, nullptr);
            }
        }
    }
    open.Close();
    if (!any) return;
    int32 next = (lastC + scroll) % lastE;
    if (next < 0) next += lastE;
    ObjField<be32>(heap, graph, kGraphStripOffsetAt) = next;
}
