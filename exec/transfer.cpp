// The DCO table of a data space and the transfers compiled code makes
// through each front-panel item's transfer record; the update queue that
// carries the display work to the user-interface thread; the defaults of
// TransferServices. Compiled code, the loader, the panel layers and the
// shell's user event 12 use it.
#include "exec/transfer.h"

#include "exec/execsys.h"
#include "exec/panelrecords.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"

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
