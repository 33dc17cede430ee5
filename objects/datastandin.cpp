// A stand-in for the data manager's copy records and its value carrying:
// records which control each copied control came from, and at PreserveData
// copies the operate value of every recorded control that a controller of
// the VI's panel drives, converted to the copy's type where the types fit.
// Values of controls inside aggregates travel with their aggregate's value.
#include "objects/datastandin.h"

#include <vector>

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "platform/qberrors.h"
#include "types/datamgr.h"
#include "types/tdcompare.h"
#include "types/typeheap.h"
#include "types/typeshooks.h"

namespace {

struct CopyRecord {
    ObjHeap heap;
    int32 object;
    ObjHeap srcHeap;
    int32 srcObject;
};

std::vector<CopyRecord> &Records() {
    static std::vector<CopyRecord> records;
    return records;
}

constexpr int32 kTypesDoNotFit = 0x7fc0;

// The records are one table for one destination at a time: a copy into
// another panel starts a new one, so that records nobody asked for do not
// pile up.
MgErr Record(ObjHeap heap, int32 object, ObjHeap srcHeap, int32 srcObject, int32) {
    if (!Records().empty() && Records().front().heap != heap) Records().clear();
    Records().push_back({heap, object, srcHeap, srcObject});
    return mgNoErr;
}

// The operate value of a control that a controller drives; null otherwise.
void *OperateValue(ObjHeap heap, int32 control, ConstTDPtr *td) {
    const int32 owner = ObjAt(heap, control)->owner;
    if (!owner || ObjDpID(heap, owner) != kClassFPDCO) return nullptr;
    *td = TDPtrFromID(heap, ObjAt<DDORec>(heap, control)->typeID);
    return *td ? oDataPtr(heap, owner, control, 0, nullptr) : nullptr;
}

MgErr Preserve(UHandle vi) {
    ObjHeap heap = vi ? reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi)) : nullptr;
    std::vector<CopyRecord> mine, others;
    for (const CopyRecord &r : Records()) (r.heap == heap ? mine : others).push_back(r);
    Records().swap(others);
    MgErr result = mgNoErr;
    for (const CopyRecord &r : mine) {
        if (!ClassInheritsFrom(ObjDpID(r.heap, r.object), kClassDDO)) continue;
        ConstTDPtr toTD = nullptr, fromTD = nullptr;
        void *to = OperateValue(r.heap, r.object, &toTD);
        const void *from = to ? OperateValue(r.srcHeap, r.srcObject, &fromTD) : nullptr;
        if (!from || (CompareTD(fromTD, toTD) & kTypesDoNotFit)) continue;
        if (MgErr err = CopyDataConvert(fromTD, toTD, from, to)) result = err;
    }
    return result;
}

}  // namespace

extern "C" void ObjInstallDataStandIn(void) {
    TypesHooks hooks{};
    hooks.transactInfo = Record;
    hooks.preserveData = Preserve;
    TypesSetHooks(hooks);
}

extern "C" int32 ObjDataStandInRecords(void) { return int32(Records().size()); }
