// Internal to the transaction and mouse code (transact.cpp, mouse.cpp): the
// panel heap's root record, panel root and VI.
#pragma once

#include "exec/panelrecords.h"
#include "platform/objheap.h"
#include "types/storedrecords.h"

// The heap's root record; null for a null heap or one without it.
inline ObjHeapHdrExtension *XactRootExt(ObjHeap heap) {
    return heap ? PanelHdrExt(reinterpret_cast<UHandle>(heap)) : nullptr;
}
// The panel root (the root record's top object); 0 without a root record.
inline int32 PanelRoot(ObjHeap heap) {
    const ObjHeapHdrExtension *ext = XactRootExt(heap);
    return ext ? int32(ext->topObject) : 0;
}
// The heap's VI; null without a root record.
inline UHandle HeapVI(ObjHeap heap) {
    const ObjHeapHdrExtension *ext = XactRootExt(heap);
    return ext ? ext->vi.get() : nullptr;
}
