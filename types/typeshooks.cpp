// The type layer's hooks and their defaults: the layer's own list-object
// routines and a byte-for-byte comparison of object-manager ids, enough for
// the type heap and descriptor comparison to work before the run-time
// library registers its own id routines.
#include "types/typeshooks.h"

#include <cstring>

#include "platform/bigendian.h"
#include "platform/qberrors.h"
#include "types/objlist.h"
#include "types/typedesc.h"

namespace {

// The number of bytes of an object-manager id that its kind gives it.
int32 OMIdLength(const uint8 *id) {
    int32 kind = reinterpret_cast<const be16 *>(id)[0];
    switch (kind) {
    case 1: return 2 + uint16(reinterpret_cast<const be16 *>(id + 2)[0]);
    case 6:
    case 7:
    case 10: return 3 + id[2];
    case 8:
        if (reinterpret_cast<const be16 *>(id + 2)[0] == 2) return 4 + uint16(reinterpret_cast<const be16 *>(id + 4)[0]);
        return 4;
    default: return 2;
    }
}

}  // namespace

namespace types_defaults {

constexpr auto objListInsert = ObjListInsert;
constexpr auto objListDelete = ObjListDelete;
constexpr auto objListSearch = ObjListSearch;
constexpr auto objListSearchDelete = ObjListSearchDelete;
constexpr auto objListReplace = ObjListReplace;
constexpr auto compactObjList = CompactObjList;

int32 omIdCmp(const uint8 *left, const uint8 *right) {
    if (reinterpret_cast<const be16 *>(left)[0] != reinterpret_cast<const be16 *>(right)[0]) return 0x4000;
    int32 n = OMIdLength(left);
    if (n != OMIdLength(right) || memcmp(left, right, size_t(n)) != 0) return 64;
    return 0;
}

MgErr omIdStandardize(uint8 *, int32) { return mgNoErr; }

MgErr checkEnoughBytesLeft(File, int32) { return mgNoErr; }

void redrawTagControls() {}

MgErr initUnitManager() {
    gTotalUnitBases = kUnitBaseCount;
    gCompile.alignLimit = kDataSpaceAlignLimit;
    return mgNoErr;
}

void disposeUnitManager() {}

MgErr transactInfo(ObjHeap, int32, ObjHeap, int32, int32) { return mgNoErr; }
MgErr preserveData(UHandle) { return mgNoErr; }

}  // namespace types_defaults

QB_HOOK_DEFINE(TypesHooks, Types, QB_TYPES_HOOKS, types_defaults)
