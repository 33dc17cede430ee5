// Plot-area helpers shared by the graph's drawing: the scroll test, the
// grid pens and grid, and the eraser that brings plot areas back to their
// fill colour and grid (on the window or in the chart pixmap).
#include "controls/paneldraw.h"
#include "graphs/graphsup.h"

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "graphs/graph.h"
#include "graphs/graphpens.h"
#include "graphs/graphservices.h"
#include "graphs/scalesup.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "windows/windupdate.h"

namespace {

constexpr const char *kDBSource = "graphsup";

uint32 Colour(ObjHeap heap, int32 object, int32 at) { return uint32(int32(ObjField<be32>(heap, object, at))); }
uint32 FillColour(ObjHeap heap, int32 area) { return uint32(int32(ObjAt<CosmeticRec>(heap, area)->back)); }

bool IntensityKind(ObjHeap heap, int32 graph) {
    const int32 kind = int16(ObjField<be16>(heap, graph, kGraphKindAt));
    return kind == 3 || kind == 4 || (kind >= 104 && kind <= 106);
}

void SetPenColour(int32 pen, DColor colour, const DPattern *pattern) {
    if (!pen) return;
    PenState st{};
    st.fore = colour;
    uint32 mask = kPenFore;
    if (pattern) {
        for (int32 i = 0; i < 8; i++) st.pattern[i] = (*pattern)[i];
        mask |= kPenPattern;
    }
    DSetPenState(pen, mask, &st);
}

// The grid of one scale over one plot area's inside.
void GridOver(ObjHeap heap, int32 scale, int32 area, const Rect *clip, int32 flags, uint32 colour, int16 offset) {
    Rect r = ObjBounds(heap, area);
    DInsetRect(&r, 1, 1);
    if (clip && !DSectRect(&r, clip, &r)) return;
    const Point origin{0, offset};
    ScaleLoop(heap, scale, ScaleDrawGridLines, &origin, &r, flags, int32(colour), nullptr);
}

}  // namespace

extern "C" int32 IsScrolling(ObjHeap heap, int32 graph) {
    ObjHeap trackHeap = nullptr;
    int32 tracked = 0;
    GetSetCurrentTrack(nullptr, 0, &trackHeap, &tracked, 0);
    if (trackHeap != heap || !tracked || tracked != FindPart(heap, graph, kPartScrollBar, 0)) return 0;
    if (ObjAt(heap, graph)->flags & kGraphInteractiveChange) return 1;
    DBPrintf("stop the press %x %d\n", unsigned(kGraphInteractiveChange), int(kPartScrollBar));
    return 0;
}

extern "C" void SetGridPens(int32 flags, uint32 colour) {
    if (flags & kGridMajor) SetPenColour(gGraphPens.majorGridPen(), DColor(colour), nullptr);
    if (flags & kGridMinor) {
        if (gQBDrawable && DIsBW()) {
            SetPenColour(gGraphPens.minorGridPen(), DColor(0), &gDGrayPat);
        } else {
            DColor light = 0, dark = 0;
            DGetHilites(DColor(colour), &light, &dark);
            SetPenColour(gGraphPens.minorGridPen(), dark == DColor(colour) ? light : dark, &gDBlackPat);
        }
    }
}

extern "C" void PaintGrid(ObjHeap heap, int32 graph, const Rect *clip, int32 count, int32 index, int16 offset) {
    const uint32 xColour = Colour(heap, graph, kGraphXGridColorAt);
    const uint32 yColour = Colour(heap, graph, kGraphYGridColorAt);
    if (xColour == kDColorNone && yColour == kDColorNone) return;
    if (count <= 0) count = CalcCRectInfo(heap, graph, nullptr);
    const int32 first = index < 0 ? 0 : index;
    const int32 last = index < 0 ? count - 1 : index;
    const bool intensity = IntensityKind(heap, graph);
    for (int32 pass = 0; pass < 2; pass++) {
        for (int32 axis = 0; axis < 2; axis++) {
            const uint32 colour = axis == 0 ? xColour : yColour;
            if (colour == kDColorNone) continue;
            const uint32 minor = axis == 0 ? kGraphXMinorGrid : kGraphYMinorGrid;
            int32 flags = kGridMajor | kScaleLoopNoPlace;
            if (pass == 0 && (ObjAt(heap, graph)->flags & minor))
                flags |= kGridMinor | kScaleLoopLimitTicks;
            SetGridPens(flags, colour);
            const int32 xScale = axis == 0 ? FindPart(heap, graph, kPartXScale, 0) : 0;
            if (axis == 0 && !xScale) {
                DBAssert(kDBSource, __LINE__, "PaintGrid: a graph without its X scale");
                return;
            }
            for (int32 j = first; j <= last; j++) {
                const int32 area = FindPart(heap, graph, kPartContent, j);
                if (!area) continue;
                const int32 scale = axis == 0 ? xScale : FindPart(heap, graph, kPartYScale, j);
                if (!scale) {
                    DBAssert(kDBSource, __LINE__, "PaintGrid: a plot area without its Y scale");
                    return;
                }
                if (pass == 1 && colour == FillColour(heap, area) && !intensity) continue;
                GridOver(heap, scale, area, clip, flags, colour, offset);
            }
        }
    }
}

extern "C" void EraseChartPixmap(ObjHeap heap, int32 graph, const Point *where, const Rect *r, int32 throughParts) {
    if (r && DEmptyRect(r)) return;
    WClipSave saved{};
    const bool clipped = r && throughParts;
    if (clipped) WSetClipRect(r, &saved);
    const int16 offset = where ? where->h : 0;
    for (int32 i = ListCount(heap, ObjAt(heap, graph)->parts) - 1; i >= 0; i--) {
        const int32 part = ListEntry(heap, ObjAt(heap, graph)->parts, i);
        const int32 id = int16(ObjAt(heap, part)->partID);
        if (id == kPartFrame && throughParts) {
            Rect inside = ObjBounds(heap, part);
            DInsetRect(&inside, 1, 1);
            if (r && !DSectRect(&inside, r, &inside)) continue;
            const DColor fill = DColor(FillColour(heap, part));
            DSelectNormPen(fill, fill);
            DPaintRect(&inside);
        } else if (id == kPartContent) {
            if (throughParts) {
                DrawObjWithoutBackup(heap, part, nullptr, 0, kDrawNormal);
            } else {
                Rect inside = ObjBounds(heap, part);
                DInsetRect(&inside, 1, 1);
                if (r && !DSectRect(&inside, r, &inside)) continue;
                const DColor fill = DColor(FillColour(heap, part));
                DSelectNormPen(fill, fill);
                DPaintRect(&inside);
            }
            PaintGrid(heap, graph, r, 0, int16(ObjAt(heap, part)->partOrd), offset);
        }
    }
    if (clipped) WRestoreClip(&saved);
}

// ---- Support operations (being built) ----

extern "C" int32 ChgChtUpdateMd(ObjHeap, int32, int32, int32, int32) { return 0; }
extern "C" int32 ShowHideGraphPalette(ObjHeap, int32, const uint8 *) { return 0; }
extern "C" int32 ResetGraphData(ObjHeap, int32, void *) { return 0; }
extern "C" int32 ClearChartHistory(ObjHeap, int32) { return 0; }
extern "C" int32 DoGraphScaleChg(ObjHeap, int32, int32, int32, const Rect *, int32, int32, int32, int32) { return 0; }
extern "C" int32 UpdateIntensity(ObjHeap, int32, const AttrParams *, int32, int32, int32) { return 0; }
extern "C" int32 ScrollGraphToShow(ObjHeap, int32, const Rect *, Point, Point *scroll, int32, GraphAutoScroll *,
                                   int32) {
    if (scroll) *scroll = Point{};
    return 0;
}
extern "C" int32 UpdateGraphAfterAttr(ObjHeap, int32, int32, int32, int32, int32) { return 0x10000; }
extern "C" int32 AdjustGraphForScale(ObjHeap, int32, int32, int32, int32, int32) { return 0; }
extern "C" void FixGraphDigDisps(ObjHeap, int32, int32, int32) {}
