// The type layer's hooks and their defaults: the layer's own list-object
// routines and a byte-for-byte comparison of object-manager ids, enough for
// the type heap and descriptor comparison to work before the run-time
// library registers its own id routines.
#include "types/typeshooks.h"

#include <cstring>

#include "platform/bigendian.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "types/objlist.h"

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

int32 DefaultOMIdCmp(const uint8 *left, const uint8 *right) {
    if (reinterpret_cast<const be16 *>(left)[0] != reinterpret_cast<const be16 *>(right)[0]) return 0x4000;
    int32 n = OMIdLength(left);
    if (n != OMIdLength(right) || memcmp(left, right, size_t(n)) != 0) return 64;
    return 0;
}

MgErr DefaultOMIdStandardize(uint8 *, int32) { return mgNoErr; }

MgErr DefaultCheckEnoughBytesLeft(File, int32) { return mgNoErr; }

constexpr TypesHooks kDefaultHooks = {
    ObjListInsert,  ObjListDelete,  ObjListSearch,   ObjListSearchDelete,
    ObjListReplace, CompactObjList, DefaultOMIdCmp, DefaultOMIdStandardize,
    DefaultCheckEnoughBytesLeft,
};

}  // namespace

TypesHooks gTypesHooks = kDefaultHooks;

const TypesHooks &TypesDefaultHooks() { return kDefaultHooks; }

TypesHooks TypesSetHooks(const TypesHooks &hooks) {
    TypesHooks before = gTypesHooks;
    HookTakeIfSet(gTypesHooks, hooks, &TypesHooks::objListInsert, &TypesHooks::objListDelete,
                  &TypesHooks::objListSearch, &TypesHooks::objListSearchDelete,
                  &TypesHooks::objListReplace, &TypesHooks::compactObjList, &TypesHooks::omIdCmp,
                  &TypesHooks::omIdStandardize, &TypesHooks::checkEnoughBytesLeft);
    return before;
}

void TypesRestoreHooks(const TypesHooks &saved) { gTypesHooks = saved; }
