// The plot record's and private data's fields by descriptor walk.
#include "graphs/plotfields.h"

#include <cstring>

#include "graphs/graph.h"
#include "objects/fpobject.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/tdtable.h"
#include "types/typedesc.h"

namespace {

// Adds up the sizes of the elements before n, aligning each one first. For an int16 followed by an
// element aligned to 4, n = 1 gives 2, rounded up to 4. The cluster must have an element n, since
// the walk has no end check.
int32 FieldOffset(ConstTDPtr cluster, int32 n) {
    int32 offset = 0;
    ConstTDPtr e = NthTDPtr(cluster, 0);
    for (int32 i = 0; i < n; i++, e = NextTDPtr(e)) offset = AlignDatum(e, offset) + DataSize(e);
    // The loop stops at the end of element n - 1, so the padding before element n is still to be
    // added.
    return AlignDatum(e, offset);
}

// Where record 0 starts in a plot array's handle.
int32 FirstRecordAt() { return PlotArrayHeader(); }

}  // namespace

int32 GraphPrivateField(int32 n) { return FieldOffset(gTDTable[kGraphPrivateTD], n); }

int32 PlotArrayCount(UHandle h) {
    if (!h || !*h || DSGetHandleSize(h) < 4) return 0;
    int32 n = 0;
    std::memcpy(&n, *h, 4);
    // The product is taken in 64 bits so that a huge stored count can't wrap and pass the size
    // check. A negative count also gives -1.
    if (n < 0 || int64(FirstRecordAt()) + int64(n) * PlotRecordLayout().size > DSGetHandleSize(h)) return -1;
    return n;
}

uint8 *PlotArrayRecord(UHandle h, int32 k) {
    const int32 n = PlotArrayCount(h);
    // A count of -1 fails this test for every k, so a malformed array yields no records.
    if (k < 0 || k >= n) return nullptr;
    return *h + FirstRecordAt() + k * PlotRecordLayout().size;
}

UHandle GraphPlotArray(ObjHeap heap, int32 graph) {
    const UPtr slot = PrivateDataSpan(reinterpret_cast<UHandle>(heap),
                                      int32(ObjField<be32>(heap, graph, kGraphValueAt)) + GraphPrivateField(0), 4);
    return slot ? LoadHandleSlot(slot) : nullptr;
}

int16 PlotI16(const uint8 *rec, int32 at) {
    int16 v;
    std::memcpy(&v, rec + at, 2);
    return v;
}
void SetPlotI16(uint8 *rec, int32 at, int16 v) { std::memcpy(rec + at, &v, 2); }
int32 PlotI32(const uint8 *rec, int32 at) {
    int32 v;
    std::memcpy(&v, rec + at, 4);
    return v;
}
uint32 PlotU32(const uint8 *rec, int32 at) { return uint32(PlotI32(rec, at)); }

namespace {
// A 1-D int16 array handle: its elements and how many it really holds.
const int16 *Int16Array(UHandle h, int32 *count) {
    *count = 0;
    if (!h || !*h || DSGetHandleSize(h) < 4) return nullptr;
    int32 n = 0;
    std::memcpy(&n, *h, 4);
    // A 10-byte handle has room for (10 - 4) / 2 = 3 elements, so a stored count of 5 is cut to 3.
    const int32 room = (DSGetHandleSize(h) - 4) / 2;
    *count = n < 0 ? 0 : (n > room ? room : n);
    return reinterpret_cast<const int16 *>(*h + 4);
}
}  // namespace

bool PlotPixels(const uint8 *rec, const int16 **x, const int16 **y, int32 *count) {
    const PlotLayout &l = PlotRecordLayout();
    int32 nx = 0, ny = 0;
    *x = Int16Array(LoadHandleSlot(rec + l.xPixels), &nx);
    *y = Int16Array(LoadHandleSlot(rec + l.yPixels), &ny);
    // A missing array counts as 0 points, which brings the result down to 0 too.
    int32 n = PlotI32(rec, l.mapped);
    if (n < 0) n = 0;
    if (n > nx) n = nx;
    if (n > ny) n = ny;
    *count = n;
    return *x && *y;
}
