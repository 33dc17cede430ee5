// A scale's marker list (graphs/markers.h).
#include "graphs/markers.h"

#include <cmath>
#include <cstring>

#include "objects/fpobject.h"
#include "objects/scalemap.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"

namespace {

constexpr const char *kDBSource = "markers";
constexpr int32 kValueBytes = 8;

UHandle ListOf(UPtr rec) { return rec ? LoadHandleSlot(rec + kScaleMarkersAt) : nullptr; }

UPtr Entry(UHandle list, int32 i) { return *list + kScaleMarkersFirstAt + i * kScaleMarkerSize; }

float64 ValueAt(UHandle list, int32 i) {
    float64 v;
    std::memcpy(&v, Entry(list, i), kValueBytes);
    return v;
}

void SetValueAt(UHandle list, int32 i, float64 v) { std::memcpy(Entry(list, i), &v, kValueBytes); }

void Swap(UHandle list, int32 i, int32 j) {
    uint8 t[kScaleMarkerSize];
    std::memcpy(t, Entry(list, i), kScaleMarkerSize);
    std::memcpy(Entry(list, i), Entry(list, j), kScaleMarkerSize);
    std::memcpy(Entry(list, j), t, kScaleMarkerSize);
}

// The scale record of a scale part; a part without one is a broken
// invariant of the panel.
UPtr RecordOf(ObjHeap heap, int32 scale) {
    const UPtr rec = ScaleRecord(heap, scale);
    if (!rec) DBAssert(kDBSource, __LINE__, "a scale part without its scale record");
    return rec;
}

// The entry a label index names in a list of n entries; -1 for none.
int32 EntryOfLabel(int32 labelIndex, int32 n) {
    const int32 i = labelIndex == kLabelAtMax ? n - 1 : labelIndex == kLabelAtMin ? 0 : labelIndex - kFirstInnerLabel;
    return i >= 0 && i < n ? i : -1;
}

}  // namespace

int32 MarkerListCount(UPtr rec) {
    UHandle list = ListOf(rec);
    if (!list || DSCheckHandle(list) != mgNoErr || !*list) return 0;
    const int32 size = DSGetHandleSize(list);
    if (size < 4) return 0;
    const int32 room = size < kScaleMarkersFirstAt ? 0 : (size - kScaleMarkersFirstAt) / kScaleMarkerSize;
    const int32 n = LoadI32(*list);
    if (n >= 0 && n <= room) return n;
    const int32 cut = n < 0 ? 0 : room;
    DBPrintf("marker list count %ld cut to %ld", long(n), long(cut));
    StoreI32(*list, cut);
    return cut;
}

UPtr GetScaleMarkerData(ObjHeap heap, int32 scale, int32 labelIndex) {
    const UPtr rec = RecordOf(heap, scale);
    if (!rec) return nullptr;
    if (labelIndex == kLabelAtMax || labelIndex == kLabelAtMin) {
        DBPrintf("asking for data for min or max(%ld)", long(labelIndex));
        // Only a colour scale keeps its limits in the list.
        if (!(ObjAt(heap, scale)->flags & kScaleColourScale)) return nullptr;
    }
    const int32 i = EntryOfLabel(labelIndex, MarkerListCount(rec));
    return i < 0 ? nullptr : Entry(ListOf(rec), i);
}

MgErr ResizeMarkerList(UPtr rec, int32 count) {
    if (!rec || count < 0) return mgErrArg;
    // The entries own nothing: the list is a flat array in the layout the
    // scale's readers use, whatever the data space's alignment.
    if (MgErr err = FlatHandleResize(rec + kScaleMarkersAt, kScaleMarkerSize, kScaleMarkersFirstAt, count)) return err;
    if (UHandle list = ListOf(rec)) StoreI32(*list, count);
    return mgNoErr;
}

int32 AdjustMarkerListOrder(UPtr rec, int32 labelIndex) {
    const int32 n = MarkerListCount(rec);
    int32 i = labelIndex - kFirstInnerLabel;
    if (n < 2 || i < 0 || i >= n) return labelIndex;
    UHandle list = ListOf(rec);
    while (i < n - 1 && ValueAt(list, i) > ValueAt(list, i + 1)) {
        Swap(list, i, i + 1);
        ++i;
    }
    if (i <= 0) return i + kFirstInnerLabel;
    while (i > 0 && ValueAt(list, i) < ValueAt(list, i - 1)) {
        Swap(list, i, i - 1);
        --i;
    }
    return i + kFirstInnerLabel;
}

int32 FitMarkerListToScale(ObjHeap heap, int32 scale) {
    const UPtr rec = RecordOf(heap, scale);
    const int32 n = MarkerListCount(rec);
    if (n == 0) return 0;
    const float64 a = ScaleF64(rec, kScaleMinAt), b = ScaleF64(rec, kScaleMaxAt);
    const float64 lower = a < b ? a : b, upper = a < b ? b : a;
    const float64 range = upper - lower;
    if (!std::isfinite(lower) || !std::isfinite(upper) || !std::isfinite(range)) return 0;
    UHandle list = ListOf(rec);
    const float64 first = ValueAt(list, 0);
    const float64 span = ValueAt(list, n - 1) - first;
    if (n < 2 || span == 0 || !std::isfinite(span)) {
        // Nothing to stretch: the entries are spread evenly over the scale.
        if (n == 1) {
            SetValueAt(list, 0, lower);
            return 0;
        }
        for (int32 i = 0; i < n; i++) SetValueAt(list, i, i == n - 1 ? upper : lower + range * i / (n - 1));
        return 0;
    }
    if (first == lower && span == range) return 0;
    // The fraction first: (v - first) * range could overflow where the
    // result does not.
    for (int32 i = 0; i < n; i++) SetValueAt(list, i, (ValueAt(list, i) - first) / span * range + lower);
    return 0;
}

int32 DuplicateMarkerListElement(ObjHeap heap, int32 scale, int32 labelIndex) {
    const UPtr rec = RecordOf(heap, scale);
    if (!rec) return kMarkerNotDuplicated;
    const int32 n = MarkerListCount(rec);
    const int32 i = EntryOfLabel(labelIndex, n);
    if (i < 0 || ResizeMarkerList(rec, n + 1) != mgNoErr) return kMarkerNotDuplicated;
    UHandle list = ListOf(rec);
    if (labelIndex == kLabelAtMax) {
        std::memcpy(Entry(list, n), Entry(list, n - 1), kScaleMarkerSize);
        return n + 2;
    }
    // Entries i .. n - 1 move up one place: entry i is doubled.
    std::memmove(Entry(list, i + 1), Entry(list, i), size_t(n - i) * kScaleMarkerSize);
    return i + kFirstInnerLabel;
}
