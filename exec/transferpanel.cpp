// The panel's side of the front-panel transfers: the operand a controller
// shows, the report of a value the user changed, the refresh flags that say
// whether a closed or hidden control is kept up to date, the shrinking of the
// transfer records' extra slots, the marks SetVISuspended makes, and the
// property-node transfer. The panel layers and run control call these on the
// user-interface thread.
#include "exec/transfer.h"

#include <algorithm>

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/tdcheck.h"
#include "types/typeheap.h"

namespace {

constexpr const char *kDBSource = "transferpanel";

// A controller's own flags the transfers read (the head's flags word).
constexpr uint32 kCtlIndicator = 0x1;
constexpr uint32 kCtlHidden = 0x8;
constexpr uint32 kCtlIndicatorTarget = 0x10000;

// The int32 at byte at of a panel object; 0 when the object is too small or
// lies outside the heap.
int32 ObjWord(ObjHeap heap, int32 object, int32 at) {
    if (!heap || !*heap || object <= 0 || GetObjSize(heap, object) < at + 4) return 0;
    return *reinterpret_cast<const be32 *>(*reinterpret_cast<UHandle>(heap) + object + at);
}

// The data space header of a handle that holds one (magic checked); null
// otherwise. A panel's shown data may be a bare block in panels made by hand.
DataSpace *HeaderOf(UHandle dsh) {
    if (!dsh || !*dsh || DSGetHandleSize(dsh) < int32(sizeof(DataSpace))) return nullptr;
    DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
    return ds->magic == kMagicDATA ? ds : nullptr;
}

// The transfer record and operand of a table row.
DCOTransferRec *RowRecord(DataSpace *ds, const DCORow *row) {
    return reinterpret_cast<DCOTransferRec *>(reinterpret_cast<uint8 *>(ds) + row->transferOffset);
}
UPtr RowOperand(DataSpace *ds, const DCORow *row) { return reinterpret_cast<uint8 *>(ds) + row->valueOffset; }

// The transfer flags of a record, read under its mutex.
uint32 FlagsOf(const DCOTransferRec *rec) {
    DCOTransferGuard lock(rec);
    return rec->flags;
}

// Threaded: a value the diagram wrote that the display has not shown yet
// becomes the operand the controller's control draws, and the control is
// invalidated. The controller's area must be its DCO's transfer record.
// dco: the controller's DCO number when the caller knows it, else -1.
void ReadPendingValue(ObjHeap panel, int32 object, int32 dco, int32 entry) {
    DataSpace *ds = HeaderOf(HeapToDS(reinterpret_cast<UHandle>(panel)));
    if (!ds || !ds->threadedApp) return;
    if (dco < 0) dco = DCONumber(panel, object);
    if (dco < 0 || dco >= ds->nDCOs) return;
    const DCORow *row = DCOTableRow(ds, dco);
    if (!row || row->transferOffset != entry) return;
    DCOTransferRec *rec = RowRecord(ds, row);
    if (!(FlagsOf(rec) & kDCOTransferSlotUnshown)) return;
    UPtr operand = RowOperand(ds, row);
    ReadDCOTransferData(ds, dco, rec, operand, operand, row->dataLength, row->flat, kDCOToDiagram);
    gTransferServices.invalObject(panel, dco);
}

// FPDCOOpValueUpdate with the controller's DCO number, when known (else -1).
int32 OpValueUpdate(ObjHeap panel, int32 object, int32 dco, ConstTDPtr td) {
    const int32 entry = ObjWord(panel, object, kFPDCODataOffsetAt);
    if (entry <= 0) return 0;
    ReadPendingValue(panel, object, dco, entry);
    if (!td) td = PanelTypeTD(panel, ObjWord(panel, object, kDCOTypeIDAt));
    return td ? AlignDatum(td, entry + kDCOTransferHeadSize) : 0;
}

}  // namespace

extern "C" ConstTDPtr PanelTypeTD(ObjHeap panel, int32 typeID) {
    if (!panel || typeID <= 0 || GetTypeObject(panel, typeID, 0) == 0) return nullptr;
    return TDPtrFromID(panel, typeID);
}

extern "C" void FPHeapOpValueUpdate(UHandle panel) {
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    for (int32 n = 0;; n++) {
        const int32 object = DCOObject(heap, n);
        if (!object) break;
        OpValueUpdate(heap, object, n, nullptr);
    }
}

extern "C" int32 FPDCOOpValueUpdate(ObjHeap panel, int32 object, ConstTDPtr td) {
    return OpValueUpdate(panel, object, -1, td);
}

extern "C" void FPDCOOpValueChange(ObjHeap panel, int32 object) {
    const UHandle vi = HeapVI(panel);
    if (!vi || VIGetKind(vi) == kVIKindDialog) return;
    DataSpace *ds = HeaderOf(HeapToDS(reinterpret_cast<UHandle>(panel)));
    const int32 dco = DCONumber(panel, object);
    if (!ds || dco < 0 || dco >= ds->nDCOs) return;
    CoreFPDCOOpValueChange(ds, dco);
}

extern "C" void CoreFPDCOOpValueChange(DataSpace *ds, int32 dco) {
    const DCORow *row = DCOTableRow(ds, dco);
    if (!row) return;
    DCOTransferRec *rec = RowRecord(ds, row);
    if (!ds->threadedApp) {
        SetDCOOpDataFlags(rec, kDCOTransferOperandUnread, 1);
        return;
    }
    UPtr operand = RowOperand(ds, row);
    WriteDCOTransferData(ds, dco, rec, operand, operand, row->dataLength, row->flat, kDCOToDiagram);
}

extern "C" void FPDCOFixDSDisplayFlags(UHandle dsh, UHandle panel, int32 dco) {
    DataSpace *ds = HeaderOf(dsh);
    if (!ds || !ds->threadedApp) return;
    const DCORow *row = DCOTableRow(ds, dco);
    if (!row) return;
    uint32 set = 0;
    if (panel && HeapToDS(panel) == dsh) {
        ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
        const FrontPanelObj *root = FPRootObj(panel);
        const UHandle vi = HeapVI(heap);
        const uint32 objectFlags = uint32(ObjWord(heap, DCOObject(heap, dco), 0));
        if ((root && (uint32(root->flags) & kFPRootForceDisplay)) ||
            (vi && (VIGetFlags(vi) & kVIFlagCallUpdatePanel)))
            set = kDCOTransferRefreshClosed;
        else if (objectFlags & kCtlHidden)
            set = kDCOTransferNoRefresh;
    }
    DCOTransferRec *rec = RowRecord(ds, row);
    DCOTransferGuard lock(rec);
    rec->flags = (rec->flags & ~(kDCOTransferNoRefresh | kDCOTransferRefreshClosed)) | set;
}

extern "C" void FPDSFixDisplayFlags(UHandle dsh, UHandle panel) {
    const DataSpace *ds = HeaderOf(dsh);
    const int32 n = ds ? ds->nDCOs : 0;
    for (int32 dco = 0; dco < n; dco++) FPDCOFixDSDisplayFlags(dsh, panel, dco);
}

extern "C" void AdjustDSDisplayFlags(ObjHeap panel, int32 object) {
    const UHandle dsh = HeapToDS(reinterpret_cast<UHandle>(panel));
    const DataSpace *ds = HeaderOf(dsh);
    const int32 dco = DCONumber(panel, object);
    if (ds && dco >= 0 && dco < ds->nDCOs) FPDCOFixDSDisplayFlags(dsh, reinterpret_cast<UHandle>(panel), dco);
}

extern "C" void RecoverExtraData(DataSpace *ds) {
    if (!ds || !ds->typeMap || !*ds->typeMap) return;
    for (int32 dco = 0; dco < ds->nDCOs; dco++) {
        const DCORow *row = DCOTableRow(ds, dco);
        if (!row || row->flat) continue;
        // The type's no-shrink flag keeps the value whole after a subVI call;
        // the shrink of this one slot ignores it (the shared type map is
        // never written: other threads read it).
        ConstTDPtr td = *ds->typeMap + row->typeOffset;
        UPtr extra = RowOperand(ds, row) + 2 * int64_t(row->dataLength);
        if (ForceShrinkData(td, extra, extra + row->dataLength) != 0)
            SetDCOOpDataFlags(RowRecord(ds, row), kDCOTransferOperandUnread, 1);
    }
}

extern "C" void MarkControlIndicatorsChanged(UHandle vi) {
    const UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
    DataSpace *ds = HeaderOf(panel ? HeapToDS(panel) : nullptr);
    if (!ds) return;
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    constexpr uint32 kBoth = kCtlIndicator | kCtlIndicatorTarget;
    for (int32 dco = 0; dco < ds->nDCOs; dco++) {
        const uint32 flags = uint32(ObjWord(heap, DCOObject(heap, dco), 0));
        if ((flags & kBoth) != kBoth) continue;
        if (const DCORow *row = DCOTableRow(ds, dco)) SetDCOOpDataFlags(RowRecord(ds, row), kDCOTransferOperandUnread, 1);
    }
}

// ---- Property nodes ----

// The block's type offset names the cluster descriptor of the values, one
// element per code; the data pointer is that cluster's value. Both come
// from compiled code: the cluster is checked before it is walked, the codes
// are bounded by its element count, and each element's data lies inside the
// cluster's value.
extern "C" int32 AttributeNodeTransfer(AttrNodeArgs *args, QE *qe) {
    if (!gTransferServices.onUIThread()) {
        DBAssert(kDBSource, __LINE__, "AttributeNodeTransfer on the user-interface thread");
        return 1;
    }
    if (!args) return 1;
    const UHandle panel = args->panel;
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    UHandle dsh = panel ? HeapToDS(panel) : nullptr;
    if (!dsh && qe && qe->ds) dsh = qe->ds->self;
    if (dsh) ProcessUpdateQueue(dsh, HeapVI(heap), 0);

    const UHandle typeMap = args->typeMap;
    if (!typeMap || !*typeMap) return 1;
    const int64_t mapSize = DSGetHandleSize(typeMap);
    const int64_t clusterAt = args->typeOffset;
    if (clusterAt < 0 || clusterAt >= mapSize) return 1;
    ConstTDPtr cluster = *typeMap + clusterAt;
    if (TDCheck(cluster, int32(mapSize - clusterAt)) != mgNoErr || TDTypeCode(cluster) != tdCluster) return 1;
    const int64_t clusterSize = DataSize(cluster);
    const int64_t count = std::min<int64_t>(args->count, TDReadI16(cluster, 4));
    const int32 *codes = &args->codes[0];
    int64_t dataOffset = 0;
    for (int32 i = 0; i < count; i++) {
        // Offsets, not addresses: the property access may move the type map.
        const int32 eltAt = NthTD(typeMap, int32(clusterAt), i);
        if (eltAt < 0) break;
        ConstTDPtr td = *typeMap + eltAt;
        dataOffset = AlignDatum(td, int32(dataOffset));
        const int64_t size = DataSize(td);
        if (dataOffset + size > clusterSize) break;
        const int32 code = codes[i];
        const int32 write = code < 0 ? 1 : 0;
        const int32 attribute = int32(uint32(code) & 0x7FFFFFFFu);
        // An access that fails leaves the others to run.
        gTransferServices.doDDOAttrCall(heap, int32(args->object), typeMap, eltAt, write, i == count - 1 ? 1 : 0,
                                        attribute, static_cast<uint8 *>(args->data) + dataOffset);
        dataOffset += size;
    }
    return 1;
}
