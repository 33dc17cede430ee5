// The DCO table of a data space and the transfers compiled code makes
// through each front-panel item's transfer record; the update queue that
// carries the display work to the user-interface thread; the defaults of
// TransferServices. Compiled code, the loader, the panel layers and the
// shell's user event 12 use it.
#include "exec/transfer.h"

#include <atomic>
#include <cstring>

#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/execsys.h"
#include "exec/panelrecords.h"
#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/lists.h"
#include "types/tdcheck.h"

namespace {
constexpr const char *kDBSource = "transfer";
}  // namespace

namespace transfer_defaults {

MgErr updateDCODisplay(ObjHeap, int32, const void *, const void *) { return mgNoErr; }
int32 isBoolTracking(ObjHeap, int32) { return 0; }
void invalObject(ObjHeap, int32) {}
void clearProbeFrame(ObjHeap, int32) {}
// No property access is built below the panel layers: every property is
// one the object does not support.
MgErr doDDOAttrCall(ObjHeap, int32, UHandle, int32, int32, int32, int32, void *) { return mgErrNotSupported; }
// The engine's user-interface context: context 0 serves the thread that
// started the engine (and every thread of an unthreaded engine).
int32 onUIThread(void) {
    const EC *ec = GetCurrentEC();
    return ec && ec->slot == 0 ? 1 : 0;
}

}  // namespace transfer_defaults

QB_HOOK_DEFINE(TransferServices, Transfer, QB_TRANSFER_SERVICES, transfer_defaults)

// ---- The DCO table ----

extern "C" const DCORow *DCOTableRow(const DataSpace *ds, int32 dco) {
    if (!ds || dco < 0 || dco >= ds->nDCOs) {
        DBAssert(kDBSource, __LINE__, "DCO number inside the table");
        return nullptr;
    }
    const DCORow *row = reinterpret_cast<const DCORow *>(reinterpret_cast<const uint8 *>(ds) +
                                                         ds->dcoTableOffset + int64_t(dco) * int64_t(sizeof(DCORow)));
    if (row->number != dco) {
        DBAssert(kDBSource, __LINE__, "DCO row's number equals its index");
        return nullptr;
    }
    return row;
}

namespace {

// The panel root's element list, checked to lie inside the heap: {count,
// entries...} as stored. Null when the panel has none.
const be32 *ElementList(ObjHeap panel, int32 *count) {
    *count = 0;
    if (!panel || !*panel) return nullptr;
    const FrontPanelObj *root = FPRootObj(reinterpret_cast<UHandle>(panel));
    if (!root) return nullptr;
    const int64_t list = int32(root->elements);
    const int64_t last = int64_t(int32((*panel)->lastByte));
    if (list <= 0 || list + 4 > last + 1) return nullptr;
    const be32 *words = reinterpret_cast<const be32 *>(reinterpret_cast<const uint8 *>(*panel) + list);
    const int64_t n = int32(words[0]);
    if (n <= 0 || list + 4 + n * 4 > last + 1) return nullptr;
    *count = int32(n);
    return words + 1;
}

}  // namespace

extern "C" int32 DCOObject(ObjHeap panel, int32 dco) {
    int32 count = 0;
    const be32 *entries = ElementList(panel, &count);
    if (!entries || dco < 0 || dco >= count) return 0;
    return int32(entries[dco]);
}

extern "C" int32 DCONumber(ObjHeap panel, int32 object) {
    int32 count = 0;
    const be32 *entries = ElementList(panel, &count);
    if (!entries || object == 0) return -1;
    for (int32 i = 0; i < count; i++)
        if (int32(entries[i]) == object) return i;
    return -1;
}

extern "C" MgErr CheckDCOTable(UHandle dsh) {
    if (!dsh || !*dsh) return mgErrArg;
    const DataSpace *ds = reinterpret_cast<const DataSpace *>(*dsh);
    const int64_t n = ds->nDCOs;
    if (n == 0) return mgNoErr;
    constexpr int64_t kHeader = int64_t(sizeof(DataSpace));
    const int64_t dsSize = DSGetHandleSize(dsh);
    const int64_t table = ds->dcoTableOffset;
    // The rows and the transfer records are read as native records: their
    // offsets must keep them aligned.
    constexpr int64_t kRowAlign = alignof(DCORow), kRecAlign = alignof(DCOTransferRec);
    if (n < 0 || table < kHeader || table % kRowAlign != 0 || table + n * int64_t(sizeof(DCORow)) > dsSize)
        return mgErrArg;
    UHandle typeMap = ds->typeMap;
    if (!typeMap || !*typeMap) return mgErrArg;
    const int64_t tmSize = DSGetHandleSize(typeMap);
    for (int64_t i = 0; i < n; i++) {
        DCORow row;
        memcpy(&row, *dsh + table + i * int64_t(sizeof(DCORow)), sizeof row);
        if (row.number != int32(i) || (row.flat != 0 && row.flat != 1)) return mgErrArg;
        const int64_t rec = row.transferOffset;
        if (rec < kHeader || rec % kRecAlign != 0 || rec + kDCOTransferHeadSize > dsSize) return mgErrArg;
        if (row.typeOffset < 0 || int64_t(row.typeOffset) >= tmSize) return mgErrArg;
        ConstTDPtr td = reinterpret_cast<ConstTDPtr>(*typeMap + row.typeOffset);
        if (TDCheck(td, int32(tmSize - row.typeOffset)) != mgNoErr) return mgErrArg;
        if (DataSize(td) != row.dataLength || row.dataLength < 0) return mgErrArg;
        // A byte copy of a value holding handles would leave two owners.
        if (row.flat && DataShape(td) != 0) return mgErrArg;
        if (row.valueOffset != AlignDatum(td, row.transferOffset + kDCOTransferHeadSize)) return mgErrArg;
        if (int64_t(row.valueOffset) + 5 * int64_t(row.dataLength) > dsSize) return mgErrArg;
    }
    return mgNoErr;
}

// ---- Transfers ----

namespace {

inline uint8 *Slot(void *operand, int32 length, int32 k) {
    return static_cast<uint8 *>(operand) + int64_t(k) * length;
}

inline bool Threaded(const DataSpace *ds) { return ds->threadedApp != 0; }

// Copies one value of the DCO: bytes, or the code's typed copy.
MgErr CopyValue(DataSpace *ds, int32 dco, int32 flat, const void *from, void *to, int32 length) {
    if (from == to) return mgNoErr;
    if (flat) {
        memmove(to, from, size_t(length));
        return mgNoErr;
    }
    return CodeDCOCopyMsg(ds->self, dco, const_cast<void *>(from), to);
}

// A probe's panel clears the frame's part flag before it shows a value.
void PrepareDisplay(const DataSpace *ds, UHandle panel, int32 dco) {
    if (ds->viRecord && VIGetKind(ds->viRecord) == kVIKindProbe)
        gTransferServices.clearProbeFrame(reinterpret_cast<ObjHeap>(panel), dco);
}

// Whether a refresh of the display is wanted after a copy into the
// transfer slot: the window refreshes while closed (0x20), or it is open and
// the DCO is not kept from refreshing (0x10).
inline bool WantsRefresh(const DataSpace *ds, uint32 flags) {
    return ds->panelHeap &&
           ((flags & kDCOTransferRefreshClosed) || (ds->panelWindowOpen && !(flags & kDCOTransferNoRefresh)));
}

// After a write: shown at once on the user-interface thread when the
// options ask for it; else, when the write made the transfer slot unshown
// (queue: flag 0x4 went from clear to set under the record's mutex), a
// refresh is queued if one is wanted. While the slot stays unshown the
// refresh already asked for shows the latest value (RefreshDCOFromTransfer
// clears the flag under the same mutex), so further writes queue nothing.
void RequestRefresh(DataSpace *ds, int32 dco, const DCOTransferRec *rec, uint32 flags, bool queue) {
    if ((rec->execOnlyFlags & kDCOOptionRefreshAtOnce) && ds->panelHeap && gTransferServices.onUIThread()) {
        RefreshDCOFromTransfer(ds, dco, ds->panelHeap);
        return;
    }
    if (queue && WantsRefresh(ds, flags)) QueueUpdate(ds, dco, 0, kUQRefresh);
}

}  // namespace

extern "C" int32 WriteDCOTransferData(DataSpace *ds, int32 dco, DCOTransferRec *rec, void *operand, const void *value,
                                      int32 length, int32 flat, int32 kind) {
    const bool update = ds->panelUpdate != 0;
    const bool applies = update || kind == kDCOToDiagram || kind == kDCOToDisplayIfShown;
    if (kind == kDCOToDisplayIfShown) kind = update ? kDCOUnconditional : kDCOToDisplay;
    MgErr err = mgNoErr;
    if (Threaded(ds)) {
        if (!applies && kind != kDCOUnconditional) return mgNoErr;
        bool copied = false;
        uint32 before, flags;
        {
            DCOTransferGuard guard(rec);
            before = rec->flags;
            uint8 *txd = Slot(operand, length, 3);
            if (!flat) {
                err = CodeDCOCopyMsg(ds->self, dco, const_cast<void *>(value), txd);
                copied = err == mgNoErr;
            } else if (kind == kDCOToDiagram || (rec->flags & kDCOTransferSlotUnshown) ||
                       (rec->execOnlyFlags & kDCOOptionCopyUnchanged) || memcmp(value, txd, size_t(length)) != 0) {
                memmove(txd, value, size_t(length));
                copied = true;
            }
            if (copied) {
                if (kind == kDCOToDisplay) rec->flags |= kDCOTransferSlotUnshown;
                else if (kind == kDCOToDiagram)
                    rec->flags = (rec->flags & ~kDCOTransferSlotUnshown) | kDCOTransferOperandUnread;
                else
                    rec->flags |= kDCOTransferOperandUnread | kDCOTransferSlotUnshown;
            } else if (kind == kDCOUnconditional) {
                rec->flags |= kDCOTransferOperandUnread;
            }
            flags = rec->flags;
        }
        const bool nowUnshown = !(before & kDCOTransferSlotUnshown) && (flags & kDCOTransferSlotUnshown);
        RequestRefresh(ds, dco, rec, flags, copied && kind != kDCOToDiagram && nowUnshown);
        return err;
    }
    const bool differ = value != operand;
    MgErr shown = mgNoErr;
    if (UHandle panel = ds->panelHeap) {
        PrepareDisplay(ds, panel, dco);
        shown = gTransferServices.updateDCODisplay(reinterpret_cast<ObjHeap>(panel), dco, differ ? operand : nullptr,
                                                   value);
    }
    if ((applies || kind == kDCOUnconditional) && differ && shown == mgNoErr)
        err = CopyValue(ds, dco, flat, value, operand, length);
    if (kind != kDCOToDisplay) SetDCOOpDataFlags(rec, kDCOTransferOperandUnread, 1);
    return err;
}

extern "C" int32 ReadDCOTransferData(DataSpace *ds, int32 dco, DCOTransferRec *rec, void *operand, void *destination,
                                     int32 length, int32 flat, int32 kind) {
    if (Threaded(ds)) {
        DCOTransferGuard guard(rec);
        const uint32 flags = rec->flags;
        const bool give = kind == kDCOUnconditional || (kind == kDCOToDisplay && (flags & kDCOTransferOperandUnread)) ||
                          (kind == kDCOToDiagram && (flags & kDCOTransferSlotUnshown));
        if (!give) return mgNoErr;
        const MgErr err = CopyValue(ds, dco, flat, Slot(operand, length, 3), destination, length);
        if (kind == kDCOToDisplay) rec->flags &= ~kDCOTransferOperandUnread;
        else if (kind == kDCOToDiagram) rec->flags &= ~kDCOTransferSlotUnshown;
        return err;
    }
    if (kind == kDCOToDisplay && !(rec->flags & kDCOTransferOperandUnread)) return mgNoErr;
    const MgErr err = CopyValue(ds, dco, flat, operand, destination, length);
    if (kind == kDCOToDisplay) rec->flags &= ~kDCOTransferOperandUnread;
    return err;
}

extern "C" int32 LatchedBoolTxDataHasBeenRead(DataSpace *ds, int32 dco, DCOTransferRec *rec, uint8 *values,
                                              int32 length, int32 object, int32 position, int32 bits,
                                              int32 tracking) {
    const int32 now = bits & 1, before = (bits >> 1) & 1;
    if (now == before) return 0;
    if (position < 0 || position >= length) {
        DBAssert(kDBSource, __LINE__, "latched Boolean inside its value");
        return 0;
    }
    ObjHeap panel = reinterpret_cast<ObjHeap>(ds->panelHeap);
    const bool held = tracking && panel && gTransferServices.isBoolTracking(panel, object);
    if (held) {
        SetDCOOpDataFlags(rec, kDCOTransferOperandUnread, 1);
        return 0;
    }
    if (Threaded(ds)) {
        bool wasShown;
        {
            DCOTransferGuard guard(rec);
            Slot(values, length, 3)[position] = uint8(before);
            wasShown = !(rec->flags & kDCOTransferSlotUnshown);
            rec->flags |= kDCOTransferOperandUnread | kDCOTransferSlotUnshown;
        }
        if (wasShown) QueueUpdate(ds, dco, 0, kUQRefresh);
        return 0;
    }
    values[position] = uint8(before);
    if (panel) {
        PrepareDisplay(ds, ds->panelHeap, dco);
        gTransferServices.updateDCODisplay(panel, dco, nullptr, values);
    }
    SetDCOOpDataFlags(rec, kDCOTransferOperandUnread, 1);
    return 0;
}

namespace {

// Whether a flattened value can go straight to its destination: nobody is
// going to show it (no panel, a closed window, or the DCO not refreshed),
// and it is not to be shown while the window is closed.
inline bool FlatGoesStraight(const DataSpace *ds, uint32 flags) {
    return !(flags & kDCOTransferRefreshClosed) &&
           (!ds->panelHeap || !ds->panelWindowOpen || (flags & kDCOTransferNoRefresh));
}

}  // namespace

extern "C" int32 WriteFlatTransferData(DataSpace *ds, int32 dco, DCOTransferRec *rec, void *operand,
                                       void *destination, const void *value, int32 length) {
    {
        DCOTransferGuard guard(rec);
        if (FlatGoesStraight(ds, rec->flags)) {
            if (destination != value) memmove(destination, value, size_t(length));
            rec->flags |= kDCOTransferOperandUnread | kDCOTransferSlotUnshown;
            return mgNoErr;
        }
    }
    return WriteDCOTransferData(ds, dco, rec, operand, value, length, 1, kDCOUnconditional);
}

namespace {

// *destination (made when null) becomes a copy of source's bytes.
MgErr CopyHandleBytes(UHandle source, UHandle *destination) {
    const int32 size = source ? DSGetHandleSize(source) : 0;
    if (!*destination) {
        *destination = DSNewHandle(size);
        if (!*destination) return mgErrMemFull;
    } else if (*destination != source && DSSetHandleSize(*destination, size) != mgNoErr) {
        return mgErrMemFull;
    }
    if (size > 0 && *destination != source) memmove(**destination, *source, size_t(size));
    return mgNoErr;
}

}  // namespace

// The handle's bytes are the value: they always go to the destination
// handle (a byte copy of the handle word itself would leave two owners),
// and the display is refreshed as an unconditional write would refresh it.
extern "C" int32 WriteFlatHandleTransferData(DataSpace *ds, int32 dco, DCOTransferRec *rec, void *,
                                             UHandle *destination, UHandle value) {
    if (!destination) return mgErrArg;
    uint32 flags;
    bool straight, nowUnshown;
    {
        DCOTransferGuard guard(rec);
        straight = FlatGoesStraight(ds, rec->flags);
        if (MgErr err = CopyHandleBytes(value, destination)) return err;
        nowUnshown = !(rec->flags & kDCOTransferSlotUnshown);
        rec->flags |= kDCOTransferOperandUnread | kDCOTransferSlotUnshown;
        flags = rec->flags;
    }
    if (!straight) RequestRefresh(ds, dco, rec, flags, nowUnshown);
    return mgNoErr;
}

extern "C" int32 ReadFlatTransferData(DCOTransferRec *rec, const void *source, void *destination, int32 length) {
    DCOTransferGuard guard(rec);
    if (source != destination && length > 0) memmove(destination, source, size_t(length));
    return mgNoErr;
}

extern "C" int32 ReadFlatHandleTransferData(DCOTransferRec *rec, UHandle source, UHandle *destination) {
    if (!destination) return mgErrArg;
    DCOTransferGuard guard(rec);
    return CopyHandleBytes(source, destination);
}

// ---- The update queue ----

namespace {

// Clump clump of the data space goes back on the run queue of the context
// that last ran it (the data space's own queue when none has yet).
void RequeueClump(DataSpace *ds, int32 clump) {
    if (clump < 1 || clump >= ds->nClumpQEs || !ds->clumpQEs || !ds->clumpQEs[clump]) {
        DBAssert(kDBSource, __LINE__, "clump number 1 .. clump count - 1");
        return;
    }
    QE *qe = ds->clumpQEs[clump];
    EC *ec = qe->ec;
    if (ec && ec->runQueue) EnqPrEQ(ec->runQueue, qe);
    else EnQRunQ(qe);
}

// Whether dsh is the VI's own data space or one of its clones.
bool IsVIDataSpace(UHandle vi, UHandle dsh) {
    if (!vi || !dsh) return false;
    for (UHandle h = VIGetOwnDS(vi); h; h = reinterpret_cast<DataSpace *>(*h)->nextClone)
        if (h == dsh) return true;
    return false;
}

// Takes the front entry under the queue's lock. *count, when not null,
// receives the number of entries before the take.
bool TakeEntry(UpdateQueue *q, UpdateQueueEntry *entry, int32 *count) {
    ThMutexGuard lock(q->rights);
    GenericList list = reinterpret_cast<GenericList>(q->list);
    if (count) *count = GenericListNElts(list, int32(sizeof(UpdateQueueEntry)));
    return GenericListDelete(list, entry, int32(sizeof(UpdateQueueEntry)), 0) != 0;
}

// Whether a refresh of the same DCO of the same data space waits in the
// list (called under the queue's lock). The panel may show a pending value
// while drawing (FPDCOOpValueUpdate), which lets the next write queue again
// although the first refresh has not run: one waiting refresh is enough.
bool RefreshWaits(GenericList list, const UpdateQueueEntry &entry) {
    constexpr int32 kSize = int32(sizeof(UpdateQueueEntry));
    const int32 n = GenericListNElts(list, kSize);
    for (int32 i = 0; i < n; i++) {
        UpdateQueueEntry e;
        if (GenericListRetrieveElt(list, &e, kSize, i) && e.op == kUQRefresh && e.dsh == entry.dsh &&
            e.dco == entry.dco)
            return true;
    }
    return false;
}

}  // namespace

extern "C" MgErr QueueUpdate(DataSpace *ds, int32 dco, int32 clump, int32 op) {
    auto *q = static_cast<UpdateQueue *>(ds->updateQueue);
    if (!q) {
        if (op == kUQRequeueClump) RequeueClump(ds, clump);
        return mgNoErr;
    }
    const UpdateQueueEntry entry = {ds->self, dco, clump, op};
    MgErr err;
    {
        ThMutexGuard lock(q->rights);
        GenericList list = reinterpret_cast<GenericList>(q->list);
        if (!list) err = mgErrMemFull;
        // Every entry in the list has its drain event pending already.
        else if (op == kUQRefresh && RefreshWaits(list, entry)) return mgNoErr;
        else err = GenericListInsert(list, &entry, int32(sizeof entry), 16, INT32_MAX);
    }
    if (err) return err;
    // The event names the queue's owner, the VI's own data space, whichever
    // data space wrote: a clone may be disposed of (and its events dropped)
    // before the drain, which would leave the posted flag set for good.
    if (std::atomic_ref<int32>(q->posted).exchange(1) == 0) {
        UHandle owner = ds->viRecord ? VIGetOwnDS(ds->viRecord) : nullptr;
        if (!owner) owner = ds->self;
        gEngineHooks.postUserEvent(kRootWindow, kUEvtUpdateQueueDrain, reinterpret_cast<intptr_t>(owner),
                                   reinterpret_cast<intptr_t>(ds->viRecord), 0, 0, 0, 0, 0);
    }
    return mgNoErr;
}

extern "C" void ProcessUpdateQueue(UHandle dsh, UHandle vi, int32 fromEvent) {
    // The event names the VI's own data space, whose disposal drops the
    // event with the queue; a data space no longer the VI's is not looked at.
    if (!IsVIDataSpace(vi, dsh)) return;
    auto *q = static_cast<UpdateQueue *>(reinterpret_cast<DataSpace *>(*dsh)->updateQueue);
    if (!q) return;
    // Cleared before anything is taken, so that a write racing with this
    // drain posts the next event.
    if (fromEvent) std::atomic_ref<int32>(q->posted).store(0);
    int32 count = 0;
    UpdateQueueEntry entry;
    bool taken = TakeEntry(q, &entry, &count);
    for (int32 i = 0; i < count; i++) {
        if (i > 0) taken = TakeEntry(q, &entry, nullptr);
        // The entry's data space may have gone (a clone disposed of since):
        // it is looked at only while it is still one of the VI's.
        int32 op = taken && IsVIDataSpace(vi, entry.dsh) ? entry.op : kUQNoop;
        DataSpace *eds = op != kUQNoop ? reinterpret_cast<DataSpace *>(*entry.dsh) : nullptr;
        switch (op) {
            case kUQNoop:
                DBPrintf("kUQNoop!!!");
                break;
            case kUQRefresh:
                RefreshDCOFromTransfer(eds, entry.dco, eds->panelHeap);
                break;
            case kUQRequeueClump:
                RequeueClump(eds, entry.clump);
                break;
            default:
                DBAssert(kDBSource, __LINE__, "known update-queue operation");
                break;
        }
    }
}

extern "C" void RefreshDCOFromTransfer(DataSpace *ds, int32 dco, UHandle panel) {
    const DCORow *row = DCOTableRow(ds, dco);
    if (!row) return;
    const int32 length = row->dataLength, flat = row->flat;
    auto *rec = reinterpret_cast<DCOTransferRec *>(reinterpret_cast<uint8 *>(ds) + row->transferOffset);
    uint8 *operand = reinterpret_cast<uint8 *>(ds) + row->valueOffset;
    uint8 *old = Slot(operand, length, 4);
    const bool keepOld = gUseOldData && (flat || gUseOldDataOnArrays);
    if (keepOld) CopyValue(ds, dco, flat, operand, old, length);
    {
        DCOTransferGuard guard(rec);
        CopyValue(ds, dco, flat, Slot(operand, length, 3), operand, length);
        rec->flags &= ~kDCOTransferSlotUnshown;
    }
    if (panel) {
        PrepareDisplay(ds, panel, dco);
        gTransferServices.updateDCODisplay(reinterpret_cast<ObjHeap>(panel), dco, keepOld ? old : nullptr, operand);
    }
    if (keepOld && !flat && ds->typeMap) {
        ConstTDPtr td = reinterpret_cast<ConstTDPtr>(*ds->typeMap + row->typeOffset);
        DeflateSubData(td, old, old + length);
    }
}
