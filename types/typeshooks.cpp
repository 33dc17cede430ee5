// The type layer's hooks into the run-time library and their defaults: plain
// list-object routines (no shrinking) and a byte-for-byte comparison of
// object-manager ids, enough for the type heap and descriptor comparison to
// work before the run-time library registers its own.
#include "types/typeshooks.h"

#include <cstring>

#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"

static const char kDBSource[] = "typeshooks";

namespace {

be32 *ListWords(ObjHeap heap, int32 list) { return reinterpret_cast<be32 *>(*reinterpret_cast<UHandle>(heap) + list); }

// The count of a list object, or -1 when it does not fit the object (a
// damaged list is never read or written beyond its object). An object too
// small for the count word is an empty list.
int32 ListCount(ObjHeap heap, int32 list) {
    int32 size = GetObjSize(heap, list);
    if (size < 4) return 0;
    int32 count = ListWords(heap, list)[0];
    if (count < 0 || count > (size - 4) / 4) return -1;
    return count;
}

MgErr DefaultObjListInsert(ObjHeap heap, int32 *list, int32 entry, int32 index) {
    int32 count = ListCount(heap, *list);
    if (count < 0) return mgErrBadHeap;
    int32 size = GetObjSize(heap, *list);
    if (size < 4 * count + 8) {
        if (MgErr err = SetObjSize(heap, list, (size + 16) & ~15)) return err;
    }
    if (index < 0) index = 0;
    if (index > count) index = count;
    be32 *w = ListWords(heap, *list);
    memmove(w + 1 + index + 1, w + 1 + index, size_t(count - index) * 4);
    w[1 + index] = entry;
    w[0] = count + 1;
    return mgNoErr;
}

int32 DefaultObjListDelete(ObjHeap heap, int32 list, int32 index) {
    int32 count = ListCount(heap, list);
    if (count <= 0) return 0;
    if (index < 0) index = 0;
    if (index > count - 1) index = count - 1;
    be32 *w = ListWords(heap, list);
    int32 entry = w[1 + index];
    memmove(w + 1 + index, w + 1 + index + 1, size_t(count - index - 1) * 4);
    w[count] = 0;
    w[0] = count - 1;
    return entry;
}

int32 DefaultObjListSearch(ObjHeap heap, int32 list, int32 value) {
    int32 count = ListCount(heap, list);
    be32 *w = ListWords(heap, list);
    for (int32 i = count - 1; i >= 0; i--)
        if (w[1 + i] == value) return i;
    return -1;
}

int32 DefaultObjListSearchDelete(ObjHeap heap, int32 list, int32 value) {
    QB_ASSERT(value != 0);
    if (value == 0) return 0;
    int32 i = DefaultObjListSearch(heap, list, value);
    if (i < 0) return 0;
    DefaultObjListDelete(heap, list, i);
    return 1;
}

int32 DefaultObjListReplace(ObjHeap heap, int32 list, int32 oldValue, int32 newValue) {
    int32 i = DefaultObjListSearch(heap, list, oldValue);
    if (i >= 0) ListWords(heap, list)[1 + i] = newValue;
    return i;
}

void DefaultCompactObjList(ObjHeap heap, int32 list) {
    QB_ASSERT(list != 0);
    if (list == 0) return;
    int32 count = ListCount(heap, list);
    be32 *w = ListWords(heap, list);
    int32 kept = 0;
    for (int32 i = 0; i < count; i++)
        if (int32 e = w[1 + i]) w[1 + kept++] = e;
    for (int32 i = kept; i < count; i++) w[1 + i] = 0;
    if (count > 0) w[0] = kept;
}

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

constexpr TypesHooks kDefaultHooks = {
    DefaultObjListInsert, DefaultObjListDelete, DefaultObjListSearch, DefaultObjListSearchDelete,
    DefaultObjListReplace, DefaultCompactObjList, DefaultOMIdCmp,     DefaultOMIdStandardize,
};

template <typename F>
void TakeIfSet(F &slot, F value) {
    if (value) slot = value;
}

}  // namespace

TypesHooks gTypesHooks = kDefaultHooks;

const TypesHooks &TypesDefaultHooks() { return kDefaultHooks; }

TypesHooks TypesSetHooks(const TypesHooks &hooks) {
    TypesHooks before = gTypesHooks;
    TakeIfSet(gTypesHooks.objListInsert, hooks.objListInsert);
    TakeIfSet(gTypesHooks.objListDelete, hooks.objListDelete);
    TakeIfSet(gTypesHooks.objListSearch, hooks.objListSearch);
    TakeIfSet(gTypesHooks.objListSearchDelete, hooks.objListSearchDelete);
    TakeIfSet(gTypesHooks.objListReplace, hooks.objListReplace);
    TakeIfSet(gTypesHooks.compactObjList, hooks.compactObjList);
    TakeIfSet(gTypesHooks.omIdCmp, hooks.omIdCmp);
    TakeIfSet(gTypesHooks.omIdStandardize, hooks.omIdStandardize);
    return before;
}

void TypesRestoreHooks(const TypesHooks &saved) { gTypesHooks = saved; }
