// The graph's data pointer, blink and Attribute methods, and the
// registration of the layer.
#include <cstdio>
#include <cstring>

#include "controls/attr.h"
#include "controls/ddohelp.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "graphs/grafattr.h"
#include "graphs/graph.h"
#include "graphs/grafplot.h"
#include "graphs/graphcr2.h"
#include "graphs/graphcrs.h"
#include "graphs/graphservices.h"
#include "graphs/plotsupp.h"
#include "graphs/scalelimits.h"
#include "graphs/scalemouse.h"
#include "graphs/linmap.h"
#include "graphs/scale.h"
#include "graphs/scalesup.h"
#include "graphs/selabel.h"
#include "graphs/stdgraph.h"
#include "objects/blink.h"
#include "objects/dataptr.h"
#include "objects/ddopath.h"
#include "objects/editsel.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/resize.h"
#include "objects/scalemap.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/tdtable.h"
#include "windows/windupdate.h"

// The methods defined in the layer's other files.
int32 ScaleOSizeMethod(ObjHeap heap, int32 scale, const Rect *r, int32 partID);
int32 StdGraphOSizeMethod(ObjHeap heap, int32 graph, const Rect *r, int32 partID);

namespace {

constexpr const char *kDBSource = "graphs";

// Read as a signed 16-bit number. The methods here sort by it: 3 and 4 are intensity graphs, 101
// to 199 charts, and of those 104 to 106 intensity charts.
int32 GraphKind(ObjHeap heap, int32 graph) { return int16(ObjField<be16>(heap, graph, kGraphKindAt)); }

// The plot array's handle slot (the private data's first word).
UPtr PlotSlot(ObjHeap heap, int32 graph) {
    return PrivateDataSpan(reinterpret_cast<UHandle>(heap), ObjField<be32>(heap, graph, kGraphValueAt), 4);
}

// The common cluster, then the cluster of the graph's kind: intensity
// graphs, charts (one index more than the cluster counts), intensity
// charts, graphs; graphs of kind 100 and below go on to the cursors.
int32 StdGraphOAttributeMethod(ObjHeap heap, int32 graph, AttrParams *p, int32 mode) {
    // Mode 0 is accepted and does nothing. Any other mode but 1 is reported and its index set to
    // -1, which marks the request as dealt with.
    if (mode != 1) {
        if (mode != 0) {
            DBAssert(kDBSource, __LINE__, "oAttribute: a mode other than 0 and 1");
            p->index = -1;
        }
        return 0;
    }
    const int32 common = AttrClusterCount(kAttrCommon);
    if (p->index >= 0 && p->index < common) {
        const int32 reply = HandleDDOClassAttr(heap, graph, p);
        p->index = -1;
        return reply;
    }
    if (p->index < 0) return 0;
    // From here the index counts within the next cluster, so each handler sees its own numbering
    // from 0. If the common cluster had 12 entries and the chart cluster 10, index 22 would become
    // 10, which the chart handler still takes because of its extra one.
    p->index -= common;
    const int32 kind = GraphKind(heap, graph);
    int32 cluster = kAttrGraph, extra = 0;
    int32 (*handler)(ObjHeap, int32, AttrParams *) = HandleGraphClassAttr;
    // The test for 104 to 106 has to come before the one for 101 to 199, which would take those
    // kinds as well.
    if (kind == 3 || kind == 4) cluster = kAttrIGraph, handler = HandleIGraphClassAttr;
    else if (kind >= 104 && kind <= 106) cluster = kAttrIChart, handler = HandleIChartClassAttr;
    else if (kind >= 101 && kind <= 199) cluster = kAttrChart, extra = 1, handler = HandleChartClassAttr;
    const int32 n = AttrClusterCount(cluster) + extra;
    if (p->index < n) {
        const int32 reply = handler(heap, graph, p);
        p->index = -1;
        return reply;
    }
    p->index -= n;
    // The index goes back lowered by the clusters passed but not set to -1, so the caller can tell
    // that nothing here took it.
    if (kind > 100) return 0;
    if (p->index < AttrClusterCount(kAttrCursors)) {
        const int32 reply = HandleCursorsClassAttr(heap, graph, p);
        p->index = -1;
        return reply;
    }
    return 0;
}

// ---- The graph's data pointer ----

void *NoData(UHandle *out) {
    // A caller that asked for a handle gets a null one, so it can't go on with whatever the
    // variable held before.
    if (out) *out = nullptr;
    return nullptr;
}

// Finds the data of the graph or of one of its parts. For the cursor parts the reply has two
// forms: without out it is an address; with out, *out is the heap's data handle and the reply is
// an offset into it in the shape of a pointer, which must not be dereferenced.
void *StdGraphODataPtrMethod(ObjHeap heap, int32 graph, int32 part, int32 which, UHandle *out) {
    if (part == 0) return DDOODataPtrMethod(heap, graph, 0, which, out);
    const int32 id = int16(ObjAt(heap, part)->partID);
    if (id == kPartCursorMover || id == kPartCursorPalette) {
        // The cursor mover's Booleans and the cursor array, where the walk
        // of the private data's descriptor finds them.
        const int32 offset = ObjField<be32>(heap, graph, kGraphValueAt);
        ConstTDPtr td = gTDTable[kGraphPrivateTD];
        const UPtr base = offset ? PrivateDataSpan(reinterpret_cast<UHandle>(heap), offset, DataSize(td)) : nullptr;
        const UPtr elt =
            base ? IndexClustPtr(&td, base, id == kPartCursorMover ? kGraphPrivCursorMover : kGraphPrivCursors) : nullptr;
        if (!elt) return NoData(out);
        // With the private data at offset 400 and the element 36 bytes into it, the caller gets
        // 436, either as the offset itself or added to the heap's address.
        const int32 at = int32(elt - base);
        UHandle ds = HeapToDS(reinterpret_cast<UHandle>(heap));
        if (out) {
            *out = ds;
            return reinterpret_cast<void *>(intptr_t(offset + at));
        }
        // Good only until the heap's block moves; the offset form above outlasts a move.
        return *ds + offset + at;
    }
    // A digital display's data is looked up from the graph's own value by partOrd and can be given
    // only as an address, so a caller that asks for a handle gets no data.
    if (id == kPartDigDisplay && !out && which != 1) {
        UPtr value = static_cast<UPtr>(DDOODataPtrMethod(heap, graph, 0, which, nullptr));
        return GraphDigDispDataPtr(heap, graph, value, int16(ObjAt(heap, part)->partOrd));
    }
    return NoData(out);
}

// ---- Blinking ----

bool Overlapped(ObjHeap heap, int32 object) { return (ObjAt(heap, object)->flags & kFPObjOverlapped) != 0; }

// Whether a digital display (the graph's alarm part) is overlapped.
bool AlarmPartOverlapped(ObjHeap heap, int32 graph) {
    const int32 parts = ObjAt(heap, graph)->parts;
    for (int32 i = 0; i < ListCount(heap, parts); i++) {
        const int32 part = ListEntry(heap, parts, i);
        if (int16(ObjAt(heap, part)->partID) == kPartDigDisplay && Overlapped(heap, part)) return true;
    }
    return false;
}

// Redraws just the plot area, either at once or through an invalidation. Without a plot area there
// is nothing to blink, and the pixmap isn't marked stale either.
int32 StdGraphOBlinkMethod(ObjHeap heap, int32 graph, const void *value, int32 mode) {
    const int32 area = FindPart(heap, graph, kPartContent, 0);
    if (!area) return 0;
    SetObjFlag(heap, graph, kGraphPixmapStale);
    const int32 kind = GraphKind(heap, graph);
    const bool intensity = kind == 3 || kind == 4 || (kind >= 104 && kind <= 106);
    const bool overlapped = Overlapped(heap, graph) && AlarmPartOverlapped(heap, graph);
    if (intensity) {
        // Intensity kinds aren't drawn directly in blink mode: the area is invalidated, and only
        // the other modes may draw at once.
        if (mode == kBlinkModeBlink || Overlapped(heap, graph) || AlarmPartOverlapped(heap, graph))
            oInvalidate(heap, area, 0);
        else
            StdGraphImmDraw(heap, graph, value, 1, area, 2);
        return 0;
    }
    if (overlapped)
        oInvalidate(heap, area, 0);
    else
        StdGraphImmDraw(heap, graph, value, 1, area, mode == kBlinkModeBlink ? 1 : 2);
    return 0;
}

}  // namespace

// Intensity charts, 104 to 106, count as charts too, so the draw methods fetch their history and
// reset their scales as well.
extern "C" int32 GraphIsChart(ObjHeap heap, int32 graph) {
    const int32 kind = GraphKind(heap, graph);
    return kind >= 101 && kind <= 199 ? 1 : 0;
}

// Answers the start of the plot array, or null if the handle is missing, fails its check or is too
// short for the plots it claims. The block still belongs to the handle and can move when it is
// resized, so the address shouldn't be kept.
extern "C" uint8 *GraphPlots(ObjHeap heap, int32 graph) {
    const UPtr slot = PlotSlot(heap, graph);
    if (!slot) return nullptr;
    UHandle h = LoadHandleSlot(slot);
    // The handle must pass DSCheckHandle before it is followed, and the block must have 4 bytes
    // before the count is read.
    if (!h || DSCheckHandle(h) != mgNoErr || !*h || DSGetHandleSize(h) < 4) return nullptr;
    int32 n = 0;
    std::memcpy(&n, *h, 4);
    // The size is worked out in 64 bits. With records of, say, 100 bytes, a count of 50,000,000
    // would overflow 32 bits and might pass as a small size.
    if (n < 0 || int64(PlotArrayHeader()) + int64(n) * PlotRecordSize() > DSGetHandleSize(h)) return nullptr;
    return *h;
}

// A graph describes itself as every display object does.
extern "C" int32 StdGraphOHelpMethod(ObjHeap heap, int32 graph, Point where) {
    return DDOOHelpMethod(heap, graph, where);
}

// Links the graph layer to the method dispatcher and to the hook tables of other layers, then runs
// the installers of its own modules. The graph and scale methods listed here are registered only
// by this call.
void GraphInstallServices(void) {
    SelLabelInstallServices();
    const DPMethodEntry methods[] = {
        DPEntry<kSlotHelp>(kClassGraph, StdGraphOHelpMethod),
        DPEntry<kSlotSize>(kClassScale, ScaleOSizeMethod),
        DPEntry<kSlotSize>(kClassGraph, StdGraphOSizeMethod),
        DPEntry<kSlotDraw>(kClassScale, ScaleODrawMethod),
        DPEntry<kSlotDoit>(kClassScale, ScaleODoitMethod),
        DPEntry<kSlotMouse>(kClassScale, ScaleOMouseMethod),
        DPEntry<kSlotDataPtr>(kClassScale, ScaleODataPtrMethod),
        DPEntry<kSlotDraw>(kClassGraph, StdGraphODrawMethod),
        DPEntry<kSlotDisplayVal>(kClassGraph, StdGraphODisplayValMethod),
        DPEntry<kSlotDataPtr>(kClassGraph, StdGraphODataPtrMethod),
        DPEntry<kSlotBlink>(kClassGraph, StdGraphOBlinkMethod),
        DPEntry<kSlotAttribute>(kClassGraph, StdGraphOAttributeMethod),
    };
    // A failed registration is only reported; the hooks below are set all the same.
    if (DPRegisterMethods(methods, int32(sizeof methods / sizeof methods[0])) != mgNoErr)
        DBAssert(kDBSource, __LINE__, "a graph method names a slot the class tree does not give it");
    ScaleServices scale{};
    scale.labelCalc = [](ObjHeap heap, int32 scale, int32 mode) { LabelCalc(heap, scale, mode, 0, nullptr); };
    scale.calcBBox = ScaleCalcBBox;
    ScaleSetHooks(scale);
    OverlapHooks overlap{};
    overlap.scaleTickRect = [](ObjHeap heap, int32 scale, Rect *out) { ScaleTickRect(heap, scale, out, 0, 1); };
    OverlapSetHooks(overlap);
    DDOPathServices path{};
    // Widened through int16, so a stored 0xFFFF comes out as -1 and not as 65535.
    path.scaleMarker = [](ObjHeap heap, int32 scale) { return int32(int16(ObjField<be16>(heap, scale, kScaleEditLabelAt))); };
    DDOPathSetHooks(path);
    GeomServices geom{};
    geom.fitRoundScaleToRect = FitRoundScaleToRect;
    GeomSetHooks(geom);
    EditSelHooks edit{};
    edit.graphLegendLabel = [](ObjHeap heap, int32 graph) {
        return int32(ObjField<be32>(heap, graph, kGraphLegendLabelAt));
    };
    edit.calcLegendLen = CalcLegendLen;
    edit.visGraphPriv = VISWriteParseStdGraphPrivData;
    // Asks for the row's name rectangle only; the null stands where the sample rectangle would go.
    edit.calcLegendRects = [](ObjHeap heap, int32 graph, int32 row, Rect *r) {
        CalcLegendRects(heap, graph, row, nullptr, r);
        return true;
    };
    EditSelSetHooks(edit);
    ScaleServices scales{};
    // The hooks name a scale by its object, while the mapping functions take its data reference,
    // so each wrapper from here to invRMapAngle looks that up with ScaleDataRef at every call.
    scales.map = [](ObjHeap heap, int32 scale, int32 code, const void *values, int32 stride, int32 count,
                    int16 *pixels, int32 pixStride) {
        Map(heap, ScaleDataRef(heap, scale), code, values, stride, count, pixels, pixStride);
    };
    scales.invMap = [](ObjHeap heap, int32 scale, int32 code, const int16 *pixels, int32 pixStride, int32 count,
                       void *values, int32 stride) {
        InvMap(heap, ScaleDataRef(heap, scale), code, pixels, pixStride, count, values, stride);
    };
    scales.mapInRange = [](ObjHeap heap, int32 scale, int32 code, const void *value, int16 *pixel) {
        MapInRange(heap, ScaleDataRef(heap, scale), code, value, pixel);
    };
    scales.rMap = [](ObjHeap heap, int32 scale, int32 code, int32 radius, const void *value, Point *point) {
        RMap(heap, ScaleDataRef(heap, scale), code, radius, value, point);
    };
    scales.invRMapPoint = [](ObjHeap heap, int32 scale, const Point *point) {
        float64 angle = 0;
        InvRMapPoint(heap, ScaleDataRef(heap, scale), point, &angle);
        return angle;
    };
    scales.invRMapAngle = [](ObjHeap heap, int32 scale, int32 code, float64 angle, void *value) {
        InvRMapAngle(heap, ScaleDataRef(heap, scale), code, angle, value);
    };
    ScaleSetHooks(scales);
    GraphObjectInstallServices();
    ScaleLimitsInstallServices();
    GrafAttrInstallServices();
    ScaleMouseInstallMethods();
    GraphCursorInstallServices();
    StdGraphInstallMethods();
}
