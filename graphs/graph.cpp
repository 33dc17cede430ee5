// The graph and chart object's own data: the plot records and cursor array
// of its private data, reached only by walking their descriptors, the plot
// count, the plot areas' extent and the AllocDef method that gives a graph
// its data-space entries.
#include "graphs/graph.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "graphs/graphservices.h"
#include "objects/allocdef.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/dscompile.h"
#include "types/tdtable.h"
#include "types/typeheap.h"

namespace {

constexpr const char *kDBSource = "graph";

// The application's list of the names new plots and cursors get.
constexpr int32 kGraphNamesID = 314;

// CreateDSEntry's flag: the entry's default lives in the flattened defaults.
constexpr int32 kEntryInDefaults = 1;

int32 Word(ObjHeap heap, int32 object, int32 at) { return ObjField<be32>(heap, object, at); }
int32 Kind(ObjHeap heap, int32 graph) { return int16(ObjField<be16>(heap, graph, kGraphKindAt)); }
bool IntensityKind(int32 kind) { return kind == 3 || kind == 4 || (kind >= 104 && kind <= 106); }

// The offsets of the plot record's fields, walked once from its descriptor.
struct FieldTable {
    int32 at[kPlotFieldCount];
    int32 size;
    int32 header;
};

const FieldTable &Layout() {
    static const FieldTable layout = [] {
        FieldTable l{};
        const ConstTDPtr record = PlotRecordTD();
        int32 offset = 0;
        for (int32 i = 0; i < kPlotFieldCount; i++) {
            const ConstTDPtr field = NthTDPtr(record, i);
            offset = AlignDatum(field, offset);
            l.at[i] = offset;
            offset += DataSize(field);
        }
        l.size = DataSize(record);
        l.header = AlignDatum(record, 4);
        return l;
    }();
    return layout;
}

// The private data's size and its elements' descriptors and offsets,
// walked once from its built-in descriptor, which never changes.
struct PrivateTable {
    int32 size = 0, count = 0;
    std::vector<int32> at;
    std::vector<ConstTDPtr> td;
};

const PrivateTable &PrivateLayout() {
    static const PrivateTable table = [] {
        PrivateTable t;
        const ConstTDPtr cluster = SkipTypeDefPtr(gTDTable[kGraphPrivateTD]);
        t.size = DataSize(cluster);
        t.count = TDReadI16(cluster, 4);
        ConstTDPtr e = NthTDPtr(cluster, 0);
        for (int32 i = 0, offset = 0; i < t.count; i++, e = NextTDPtr(e)) {
            t.at.push_back(AlignDatum(e, offset));
            t.td.push_back(e);
            offset = t.at[size_t(i)] + DataSize(e);
        }
        return t;
    }();
    return table;
}

// The address of element index of the private data at privateData; null
// when it does not lie wholly inside the data space.
UPtr PrivateElement(ObjHeap heap, int32 privateData, int32 index, ConstTDPtr *td) {
    if (!privateData) return nullptr;
    const PrivateTable &t = PrivateLayout();
    if (index < 0 || index >= t.count) return nullptr;
    UPtr base = PrivateDataSpan(reinterpret_cast<UHandle>(heap), privateData, t.size);
    if (!base) return nullptr;
    if (td) *td = t.td[size_t(index)];
    return base + t.at[size_t(index)];
}

// Sets the no-shrink flag on td and, through clusters, on every element.
void SetNoShrink(TDPtr td) {
    td[2] = uint8(td[2] | (tdNoShrinkMask >> 8));
    if (TDTypeCode(td) != tdCluster) return;
    for (int32 i = 0; i < TDReadI16(td, 4); i++) SetNoShrink(NthTDPtr(td, i));
}

int32 LegendLabel(ObjHeap heap, int32 graph) { return Word(heap, graph, kGraphLegendLabelAt); }

}  // namespace

extern "C" ConstTDPtr PlotRecordTD(void) {
    return ArrayElement(NthTDPtr(gTDTable[kGraphPrivateTD], kGraphPrivPlots));
}
extern "C" int32 PlotFieldOffset(int32 field) {
    return field >= 0 && field < kPlotFieldCount ? Layout().at[field] : 0;
}
extern "C" int32 PlotRecordSize(void) { return Layout().size; }
extern "C" int32 PlotArrayHeader(void) { return Layout().header; }

extern "C" UPtr GetCursorArrayPtr(ObjHeap heap, ConstTDPtr *td, int32 privateData) {
    return PrivateElement(heap, privateData, kGraphPrivCursors, td);
}

extern "C" UPtr GetFirstCursorPtr(ObjHeap heap, int32 privateData, int32 *count) {
    if (count) *count = 0;
    ConstTDPtr td = nullptr;
    UPtr slot = GetCursorArrayPtr(heap, &td, privateData);
    if (!slot) return nullptr;
    UHandle h = LoadHandleSlot(slot);
    if (!h || DSCheckHandle(h) != mgNoErr || !*h || DSGetHandleSize(h) < 4) return nullptr;
    const ConstTDPtr record = ArrayElement(td);
    const int32 n = LoadI32(*h);
    const int32 first = AlignDatum(record, 4);
    if (n <= 0 || int64(first) + int64(n) * DataSize(record) > DSGetHandleSize(h)) return nullptr;
    if (count) *count = n;
    return *h + first;
}

extern "C" UPtr GraphPrivateElement(ObjHeap heap, int32 graph, int32 index) {
    return PrivateElement(heap, Word(heap, graph, kGraphValueAt), index, nullptr);
}

extern "C" int32 CalcCRectInfo(ObjHeap heap, int32 graph, Rect *out) {
    int32 n = 0;
    Rect all{};
    const int32 parts = ObjAt(heap, graph)->parts;
    for (int32 i = 0; i < ListCount(heap, parts); i++) {
        const int32 part = ListEntry(heap, parts, i);
        if (int16(ObjAt(heap, part)->partID) != kPartContent || ObjHidden(heap, part)) continue;
        const int32 ord = int16(ObjAt(heap, part)->partOrd);
        if (ord + 1 > n) n = ord + 1;
        const Rect r = ObjBounds(heap, part);
        if (DEmptyRect(&all)) all = r;
        else DUnionRect(&r, &all);
    }
    if (out) *out = all;
    return n;
}

extern "C" int32 StdGraphOAllocDefMethod(ObjHeap heap, int32 graph) {
    AppendDSEntry(heap, graph, gTDTable[kGraphPrivateTD], kEntryInDefaults, kGraphValueAt, kGraphTypeAt, 0);
    if (IntensityKind(Kind(heap, graph)))
        AppendDSEntry(heap, graph, gTDTable[kGraphIntensityTD], kEntryInDefaults, kGraphSecondValueAt,
                      kGraphSecondTypeAt, 0);
    if (Kind(heap, graph) > 100 && Word(heap, graph, kGraphThirdValueAt) == 0) {
        const ConstTDPtr history = AllocDefTypeTD(heap, Word(heap, graph, kGraphHistoryTypeIDAt));
        const int16 failedBefore = int16(gCompile.flags & kDSCompileGrowFailed);
        if (AppendDSEntry(heap, graph, history, 0, kGraphThirdValueAt, kGraphThirdTypeAt, 0) && !failedBefore &&
            !(gCompile.flags & kDSCompileGrowFailed) && gCompile.dsType) {
            // Accumulation keeps the ring's capacity: the data manager must
            // never trim it.
            const int32 at = Word(heap, graph, kGraphThirdTypeAt);
            SetNoShrink(reinterpret_cast<TDPtr>(*reinterpret_cast<UHandle>(gCompile.dsType) + at));
        }
    }
    // Read the list afresh at each step: a part's method may move the heap.
    for (int32 i = 0; i < ListCount(heap, ObjAt(heap, graph)->parts); i++) {
        const int32 part = ListEntry(heap, ObjAt(heap, graph)->parts, i);
        if (part) oAllocDef(heap, part);
    }
    return 0;
}

void GraphObjectInstallServices(void) {
    const DPMethodEntry methods[] = {
        DPEntry<kSlotAllocDef>(kClassGraph, StdGraphOAllocDefMethod),
    };
    if (DPRegisterMethods(methods, 1) != mgNoErr)
        DBAssert(kDBSource, __LINE__, "the graph's AllocDef slot is not the graphs layer's");
    OverlapHooks overlap{};
    overlap.legendLabel = LegendLabel;
    OverlapSetHooks(overlap);
}

std::string GraphNameFormat(int32 item, const char *fallback) {
    uint8 format[256] = {0};
    AppIndString(kGraphNamesID, item, fallback, format);
    return std::string(reinterpret_cast<const char *>(format + 1), format[0]);
}

std::string GraphNumberedName(const std::string &format, int32 number) {
    std::string name = format;
    const size_t at = name.find("%ld");
    if (at != std::string::npos) name.replace(at, 3, std::to_string(number));
    return name;
}
