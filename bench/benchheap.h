// Shared by the benchmarks that map through scales of their own: a panel
// heap whose front panel's data space is a zeroed handle, served to the data
// manager as the heap's.
#pragma once

#include <cstdlib>

#include "bench/benchstart.h"
#include "exec/panelrecords.h"
#include "loader/heapload.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/panelheap.h"
#include "platform/qbmemory.h"
#include "types/dataspace.h"

// Starts the platform, makes a panel heap with a front panel of dsBytes of
// zeroed data space (*ds) and makes the data manager find it through the
// heap. Returns the heap; aborts the benchmark program when a step fails.
inline ObjHeap NewBenchPanelHeap(int32 dsBytes, UHandle *ds) {
    EnsurePlatform(PlatformLevel::support);
    ObjHeap heap = NewObjHeap(1 << 12, kPanelHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
    if (!heap) abort();
    const int32 root = NewVIObjectC(heap, "Front Panel", 0);
    if (!root) abort();
    ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root)->topObject = root;
    *ds = DSNewHClr(dsBytes);
    if (!*ds) abort();
    ObjAt<FrontPanelObj>(heap, root)->dataSpace = *ds;
    DSHost host{};
    host.heapToDS = HeapToDS;
    DSSetHost(host);
    return heap;
}
