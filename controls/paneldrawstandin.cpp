// Stand-ins of the panel drawing for routines of neighbouring subsystems:
// the element data of clusters and arrays, the range check and the
// backslash-code expansion of labels (paneldrawint.h).
#include "controls/paneldrawint.h"

#include "objects/fpobject.h"
#include "types/dataspace.h"
#include "types/typeheap.h"
#include "windows/textrec.h"

const void *PDClustEltDataPtr(ObjHeap heap, int32 cluster, int32 element, const void *value) {
    if (!value) return nullptr;
    const int32 list = ObjAt<ClusterRec>(heap, cluster)->elements;
    const int32 n = ListCount(heap, list);
    for (int32 i = 0; i < n; i++) {
        if (ListEntry(heap, list, i) != element) continue;
        ConstTDPtr td = TDPtrFromID(heap, ObjAt<DDORec>(heap, cluster)->typeID);
        if (!td) return nullptr;
        return IndexClustPtr(&td, static_cast<UPtr>(const_cast<void *>(value)), i);
    }
    return nullptr;
}

const void *PDEltDataPtr(ObjHeap, int32, UHandle) { return nullptr; }

int32 PDRngCheck(ObjHeap, int32, const void *) { return 0; }

MgErr PDExpandSlashCodes(const LStr *text, TH record) {
    return TReplaceText(record, reinterpret_cast<const char *>(text->str), text->cnt < 0 ? 0 : text->cnt);
}
