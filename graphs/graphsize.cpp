// The Size methods (slot 25) of scales and graphs: a scale keeps its pixel
// range on the edges of what it measures and its labels and ticks on its
// outer side; a graph shares a height change among its stacked plot areas
// and keeps its scales beside them. And FitRoundScaleToRect, which refits a
// round scale (knobs too).
#include <cmath>
#include <cstring>

#include "graphics/image.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/move.h"
#include "objects/parts.h"
#include "objects/resize.h"
#include "objects/scalemap.h"
#include "platform/qbdebug.h"

namespace {

// When this flag is set, Relayout computes the scale's labels again before measuring its bounds.
constexpr uint32 kScaleRelabels = 0x400000;
constexpr int32 kPartTickArea = 40, kPartTickImage = 45, kPartRampStrip = 69;
// Floor for the proportional sharing in SharePlots, so that a shrinking frame never squeezes a
// plot area to nothing.
constexpr int32 kMinPlotHeight = 5;

int16 I16(UPtr rec, int32 at) { return ScaleI16(rec, at); }
void SetI16(UPtr rec, int32 at, int16 v) { std::memcpy(rec + at, &v, 2); }

// The data display rule of every control (the parent class's Size).
int32 DataDisplayRule(ObjHeap heap, int32 object, const Rect *r, int32 partID) {
    // Takes the size slot straight from the kClassDDO descriptor instead of going through oSize,
    // so the object's own Size method is not entered again.
    return DPDescriptor(kClassDDO)->slots.size(heap, object, r, partID);
}

// The labels come first, because ScaleCalcBBox counts and measures them; in the other order the
// bounds would describe the old labels.
void Relayout(ObjHeap heap, int32 scale) {
    if (ObjAt(heap, scale)->flags & kScaleRelabels) LabelCalc(heap, scale, -2, 0, nullptr);
    ScaleCalcBBox(heap, scale);
}

// An absent part (0) or a zero shift counts as success, so callers pass FindPart's result
// unchecked. The vertical shift comes first, as in Point.
int32 MoveBy(ObjHeap heap, int32 part, int32 dv, int32 dh) {
    if (!part || (!dv && !dh)) return 0;
    const Point delta{Pin16(dv), Pin16(dh)};
    return oMove(heap, part, &delta);
}

int32 SizeTo(ObjHeap heap, int32 part, const Rect &r) { return part ? oSize(heap, part, &r, 0) : 0; }

// The scale's pixel range set to lo..hi in its own direction (start < end:
// increasing). Returns true when it changed.
bool SetRange(UPtr rec, int32 lo, int32 hi) {
    // The direction is read from the old values, and equal ends count as decreasing. A range of
    // 100..20 set to lo 10, hi 90 becomes start 90, end 10.
    const int16 start = I16(rec, kScalePixStartAt), end = I16(rec, kScalePixEndAt);
    const bool increasing = start < end;
    const int16 s = Pin16(increasing ? lo : hi), e = Pin16(increasing ? hi : lo);
    if (s == start && e == end) return false;
    SetI16(rec, kScalePixStartAt, s);
    SetI16(rec, kScalePixEndAt, e);
    return true;
}

Point Centre(const Rect &r) { return Point{int16((r.top + r.bottom) / 2), int16((r.left + r.right) / 2)}; }

// Works from the shift of each edge between the old bounds B and the wanted rectangle N. N is not
// stored: the parts and the pixel range are moved, then Relayout derives the bounds from them. A
// non-zero reply from a part stops the work before that.
int32 SizeWithRect(ObjHeap heap, int32 scale, const Rect &N) {
    const Rect B = ObjBounds(heap, scale);
    const uint32 flags = ObjAt(heap, scale)->flags;
    if (flags & kScaleRound) return FitRoundScaleToRect(heap, scale, &B, &N);
    const int32 markers = FindPart(heap, scale, kPartScaleMarkers, 0), ticks = FindPart(heap, scale, kPartTickArea, 0),
                image = FindPart(heap, scale, kPartTickImage, 0), strip = FindPart(heap, scale, kPartRampStrip, 0),
                low = FindPart(heap, scale, kPartRampLow, 0), high = FindPart(heap, scale, kPartRampHigh, 0);
    const int32 dt = N.top - B.top, dl = N.left - B.left, db = N.bottom - B.bottom, dr = N.right - B.right;
    UPtr rec = ScaleRecord(heap, scale);
    if (!rec) DBPrintf("a scale without its record");
    const bool increasing = rec && I16(rec, kScalePixStartAt) < I16(rec, kScalePixEndAt);
    if (flags & kScaleHorizontal) {
        if (rec) {
            // Each end of the range follows the edge it lies nearest to, so the margins stay. With
            // B 10..110 and N 20..150, dl is 10 and dr is 40, and an increasing range 15..105
            // becomes 25..145.
            SetI16(rec, kScalePixStartAt, Pin16(I16(rec, kScalePixStartAt) + (increasing ? dl : dr)));
            SetI16(rec, kScalePixEndAt, Pin16(I16(rec, kScalePixEndAt) + (increasing ? dr : dl)));
        }
        // The side away from the labels is the one that faces the plot. With labels above the
        // ticks, the parts therefore follow the bottom edge, otherwise the top edge.
        const bool labelsAbove =
            markers && ticks && ObjBounds(heap, markers).top < ObjBounds(heap, ticks).top;
        const int32 dv = labelsAbove ? db : dt;
        if (dv)
            for (int32 part : {markers, ticks, image, strip, low, high})
                if (int32 r = MoveBy(heap, part, dv, 0)) return r;
    } else {
        if (rec) {
            SetI16(rec, kScalePixStartAt, Pin16(I16(rec, kScalePixStartAt) + (increasing ? dt : db)));
            SetI16(rec, kScalePixEndAt, Pin16(I16(rec, kScalePixEndAt) + (increasing ? db : dt)));
        }
        // The side is judged by comparing centres; if markers or ticks are missing, the labels
        // count as being on the right. The ramp parts then follow the inner edge and the markers
        // the outer one.
        const bool labelsLeft = markers && ticks && Centre(ObjBounds(heap, markers)).h < Centre(ObjBounds(heap, ticks)).h;
        const int32 inner = labelsLeft ? dr : dl, outer = labelsLeft ? dl : dr;
        if (int32 r = MoveBy(heap, high, dt, inner)) return r;
        if (int32 r = MoveBy(heap, low, db, inner)) return r;
        // The strip takes dt at its top and db at its bottom, the same shifts as the high and low
        // parts, so it stretches and stays between them.
        if (strip) {
            Rect s = ObjBounds(heap, strip);
            s = Rect{Pin16(s.top + dt), Pin16(s.left + inner), Pin16(s.bottom + db), Pin16(s.right + inner)};
            if (int32 r = SizeTo(heap, strip, s)) return r;
        }
        if (int32 r = MoveBy(heap, markers, 0, outer)) return r;
        // Shifting by outer and then widening by dw makes the inner edge of the ticks follow the
        // scale's inner edge, since outer + dw equals dr when the labels are left. With dl 0 and
        // dr 10, ticks at 30..40 become 30..50. At least one pixel of width is kept.
        const int32 dw = (N.right - N.left) - (B.right - B.left);
        if (outer || dw) {
            for (int32 part : {ticks, image}) {
                if (!part) continue;
                Rect t = ObjBounds(heap, part);
                t.left = Pin16(t.left + outer);
                t.right = Pin16(t.right + outer);
                if (labelsLeft) {
                    t.right = Pin16(t.right + dw);
                    if (t.right <= t.left) t.right = Pin16(t.left + 1);
                } else {
                    t.left = Pin16(t.left - dw);
                    if (t.left >= t.right) t.left = Pin16(t.right - 1);
                }
                if (int32 r = SizeTo(heap, part, t)) return r;
            }
        }
    }
    Relayout(heap, scale);
    return 0;
}

// Used when a part has changed rather than the whole scale. Only the ramp strip alters the pixel
// range, which is set one pixel inside the strip at both ends: a strip 10..30 gives 11..29. Round
// scales skip straight to the new bounds.
int32 SizeAroundPart(ObjHeap heap, int32 scale, int32 partID) {
    const int32 part = partID ? FindPart(heap, scale, partID, 0) : 0;
    if (!(ObjAt(heap, scale)->flags & kScaleRound) && part) {
        if (partID == kPartRampStrip)
            if (UPtr rec = ScaleRecord(heap, scale)) {
                const Rect n = ObjBounds(heap, part);
                if (ObjAt(heap, scale)->flags & kScaleHorizontal)
                    SetRange(rec, n.left + 1, n.right - 1);
                else
                    SetRange(rec, n.top + 1, n.bottom - 1);
            }
        if (int32 r = DataDisplayRule(heap, scale, nullptr, partID)) return r;
    }
    // Must precede ScaleCalcBBox, which replaces the bounds saved here. StdGraphOSizeMethod reads
    // the same global as the old rectangle.
    gOldPartRect = ObjBounds(heap, scale);
    ScaleCalcBBox(heap, scale);
    return 0;
}

// ---- Graphs ----

struct FoundPlot {
    // An index or corner of -1 means that no plot area matched the old rectangle.
    int32 index = -1;
    Rect rect{};
    int32 corner = -1;
};

Rect PlotRect(ObjHeap heap, int32 graph, int32 i) {
    const int32 area = FindPart(heap, graph, kPartContent, i);
    return area ? ObjBounds(heap, area) : Rect{};
}

// Invalidates before and after the move, so that both the place left and the place taken are
// redrawn.
void InvalMove(ObjHeap heap, int32 part, int32 dv, int32 dh) {
    if (!part || (!dv && !dh)) return;
    oInvalidate(heap, part, 0);
    MoveBy(heap, part, dv, dh);
    oInvalidate(heap, part, 0);
}

void SharePlots(ObjHeap heap, int32 graph, int32 count, const Rect &oldFrame) {
    const int32 frame = FindPart(heap, graph, kPartFrame, 0);
    if (!frame) return;
    const Rect nf = ObjBounds(heap, frame);
    const int32 topMove = nf.top - oldFrame.top;
    const int32 t = (nf.bottom - nf.top) - (oldFrame.bottom - oldFrame.top);
    int32 total = 0;
    if (gGrowProg == -1) {
        // u is the height change still to give out and s the height of the areas not yet visited.
        // Heights 10, 10, 10 with a change of 10 become 13, 13 and 14: the last area has h equal
        // to s and takes the whole remainder, so rounding loses nothing.
        int32 u = t, s = 0;
        for (int32 i = 0; i < count; i++)
            if (FindPart(heap, graph, kPartContent, i)) s += PlotRect(heap, graph, i).bottom - PlotRect(heap, graph, i).top;
        for (int32 i = 0; i < count; i++) {
            const int32 area = FindPart(heap, graph, kPartContent, i);
            if (!area) continue;
            const Rect r = ObjBounds(heap, area);
            const int32 h = r.bottom - r.top;
            int32 nh = s ? h + (h * u) / s : h;
            // What the floor withholds stays in u, so the areas after this one absorb it as far as
            // their own floor allows.
            if (nh < kMinPlotHeight) nh = kMinPlotHeight;
            // total is the growth of the areas already handled, so each area moves by the frame's
            // top shift plus the growth above it.
            const int16 top = Pin16(r.top + topMove + total);
            const Rect to{top, r.left, Pin16(top + nh), r.right};
            MoveOrSizeToRect(heap, area, &r, &to, 0);
            total += nh - h;
            u -= nh - h;
            s -= h;
        }
        InvalMove(heap, FindPart(heap, graph, kPartXScale, 0), topMove + total, 0);
        return;
    }
    const int32 g = gGrowProg;
    if (g < 0) {
        DBAssert("graphs", __LINE__, "a negative plot index to grow");
        return;
    }
    // Areas before g stay, g alone takes the whole height change at its bottom edge, and the later
    // ones slide by the same amount.
    for (int32 i = 0; i < count; i++) {
        const int32 area = FindPart(heap, graph, kPartContent, i);
        if (!area || i < g) continue;
        const Rect r = ObjBounds(heap, area);
        Rect to = r;
        if (i > g) to = Rect{Pin16(r.top + t), r.left, Pin16(r.bottom + t), r.right};
        else to.bottom = Pin16(r.bottom + t);
        MoveOrSizeToRect(heap, area, &r, &to, 0);
    }
    InvalMove(heap, FindPart(heap, graph, kPartXScale, 0), t, 0);
}

// Sets the graph's bounds to the union of its visible parts. In a framed graph the scales do not
// count. With no visible part the bounds stay as they were.
void GraphBounds(ObjHeap heap, int32 graph) {
    const bool framed = FindPart(heap, graph, kPartFrame, 0) != 0;
    Rect u{};
    bool any = false;
    const int32 parts = ObjAt(heap, graph)->parts;
    for (int32 i = 0; i < ListCount(heap, parts); i++) {
        const int32 part = ListEntry(heap, parts, i);
        if (ObjHidden(heap, part)) continue;
        const int32 id = int16(ObjAt(heap, part)->partID);
        if (framed && (id == kPartXScale || id == kPartYScale)) continue;
        const Rect b = ObjBounds(heap, part);
        // The first part replaces u outright, so the zero rectangle u starts with never enters the
        // union.
        if (!any) u = b;
        else DUnionRect(&b, &u);
        any = true;
    }
    if (any) SetObjBounds(heap, graph, u);
}

}  // namespace

extern "C" int32 FitRoundScaleToRect(ObjHeap heap, int32 scale, const Rect *O, const Rect *N) {
    UPtr rec = ScaleRecord(heap, scale);
    if (rec && O && N) {
        const int32 oh = O->bottom - O->top;
        // The height ratio serves both axes, which keeps the dial round; an old height of zero
        // leaves the size alone.
        const double ratio = oh ? double(N->bottom - N->top) / double(oh) : 1.0;
        const int16 cv = I16(rec, kScaleCentreVAt), ch = I16(rec, kScaleCentreVAt + 2),
                    radius = I16(rec, kScaleRadiusAt);
        const int16 nr = Pin16(int64(std::trunc(radius * ratio + 0.5)));
        auto place = [&](int32 c, int32 lo, int32 hi, int32 nlo, int32 nhi) -> int16 {
            // One pixel of tolerance allows for the halving. At ratio 1.5, from 0..100 to 0..150,
            // a centre at 50 goes to 75 as the new middle, while one at 20 keeps its scaled
            // distance from the low edge and goes to 30.
            if (std::abs(c - ((lo + hi) >> 1)) <= 1) return Pin16((nlo + nhi) >> 1);
            return Pin16(int64(std::trunc((c - lo) * ratio + nlo)));
        };
        const int16 nh = place(ch, O->left, O->right, N->left, N->right);
        const int16 nv = place(cv, O->top, O->bottom, N->top, N->bottom);
        if (nh != ch || nv != cv || nr != radius) {
            SetI16(rec, kScaleCentreVAt, nv);
            SetI16(rec, kScaleCentreVAt + 2, nh);
            SetI16(rec, kScaleRadiusAt, nr);
        }
    } else if (!rec) {
        DBPrintf("a round scale without its record");
    }
    Relayout(heap, scale);
    return 0;
}

int32 ScaleOSizeMethod(ObjHeap heap, int32 scale, const Rect *r, int32 partID) {
    return r ? SizeWithRect(heap, scale, *r) : SizeAroundPart(heap, scale, partID);
}

int32 StdGraphOSizeMethod(ObjHeap heap, int32 graph, const Rect *r, int32 partID) {
    const int32 count = CalcCRectInfo(heap, graph, nullptr);
    const bool stacked = count >= 2;
    // Copied before any sizing call, because a scale's Size can overwrite the global.
    const Rect O = gOldPartRect;
    FoundPlot found;
    Rect oldFrame{};
    const int32 asked = partID;
    if (stacked) {
        if (partID == kPartContent) {
            for (int32 i = 0; i < count; i++) {
                if (!FindPart(heap, graph, kPartContent, i)) continue;
                const Rect p = PlotRect(heap, graph, i);
                // The resized plot area is recognised by a corner it still shares with its old
                // rectangle; if several match, the last one wins.
                const int32 corner = DCmnCnrOfRect(&p, &O);
                if (corner >= 0) found = FoundPlot{i, p, corner};
            }
            partID = 0;
        } else if (partID == kPartFrame) {
            oldFrame = O;
        }
    }
    if (int32 reply = DataDisplayRule(heap, graph, r, partID)) return reply;
    if (stacked) {
        if (asked == kPartFrame) SharePlots(heap, graph, count, oldFrame);
        // Read after the parent's rule and SharePlots have run. The other plot areas take this
        // one's left and right edges, so the stack keeps a common width.
        const Rect ref = PlotRect(heap, graph, found.index >= 0 ? found.index : 0);
        for (int32 i = 0; i < count; i++) {
            const int32 area = FindPart(heap, graph, kPartContent, i);
            if (!area) continue;
            const Rect p = ObjBounds(heap, area);
            if (p.left == ref.left && p.right == ref.right) continue;
            const Rect to{p.top, ref.left, p.bottom, ref.right};
            MoveOrSizeToRect(heap, area, &p, &to, 0);
        }
        for (int32 i = 0; i < count; i++) {
            const int32 y = FindPart(heap, graph, kPartYScale, i);
            const int32 area = FindPart(heap, graph, kPartContent, i);
            if (!y) continue;
            UPtr rec = ScaleRecord(heap, y);
            if (!area || !rec) {
                DBPrintf("a graph's y scale without its plot area or record");
                continue;
            }
            bool moved = false;
            if (found.corner == 1 || found.corner == 2) {
                const int32 dh = found.rect.left - O.left;
                InvalMove(heap, y, 0, dh);
                moved = dh != 0;
            }
            rec = ScaleRecord(heap, y);
            const Rect p = ObjBounds(heap, area);
            // SetRange stands first in the condition so that it runs even when the scale has
            // moved. A plot area from 10 to 110 gives 11..108.
            if (SetRange(rec, p.top + 1, p.bottom - 2) || moved) Relayout(heap, y);
        }
        if (const int32 x = FindPart(heap, graph, kPartXScale, 0)) {
            bool moved = false;
            // Only a change of the last plot area shifts the X scale, by the distance its bottom
            // edge moved.
            if (found.index == count - 1 && (found.corner == 0 || found.corner == 1)) {
                const int32 dv = found.rect.bottom - O.bottom;
                InvalMove(heap, x, dv, 0);
                moved = dv != 0;
            }
            UPtr rec = ScaleRecord(heap, x);
            if (rec && (SetRange(rec, ref.left + 1, ref.right - 2) || moved)) Relayout(heap, x);
        }
        // Runs once the plot areas and scale ranges are final, since cursor positions depend on
        // them.
        if (int32 reply = gGeomServices.remapGraphCursors(heap, graph)) return reply;
    }
    GraphBounds(heap, graph);
    const int32 image = ObjField<be32>(heap, graph, kGraphImageAt);
    // The field is cleared along with the release, so the old image cannot be used or released
    // again, and the flag asks for a new pixmap.
    if (image) IRelease(image);
    ObjField<be32>(heap, graph, kGraphImageAt) = 0;
    SetObjFlag(heap, graph, kGraphPixmapStale);
    return 0;
}
