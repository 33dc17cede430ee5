// List objects of an object heap: insertion with clamped indexes and
// 16-byte growth, deletion that clears the freed slot and shrinks in place,
// searches from the end.
#include "types/objlist.h"

#include <cstring>

#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"

static const char kDBSource[] = "objlist";

namespace {

int32 Clamp(int32 v, int32 lo, int32 hi) { return v < lo ? lo : v > hi ? hi : v; }

be32 *Words(ObjHeap heap, int32 list) { return reinterpret_cast<be32 *>(*reinterpret_cast<UHandle>(heap) + list); }

// The count of a list object, or -1 when it does not fit the object's size
// (a damaged list, perhaps from a file). An object too small for the count
// word is an empty list.
int32 ObjListCount(ObjHeap heap, int32 list, int32 *size) {
    *size = GetObjSize(heap, list);
    if (*size < 4) return 0;
    int32 count = Words(heap, list)[0];
    if (count < 0 || count > (*size - 4) / 4) return -1;
    return count;
}

int32 RoundUp16(int32 n) { return (n + 15) & ~15; }

// Shrinks a list object in place; the object area keeps its offset.
void ShrinkObjList(ObjHeap heap, int32 list, int32 newSize) {
    int32 offset = list;
    SetObjSize(heap, &offset, newSize);
    QB_ASSERT(offset == list);
}

}  // namespace

extern "C" {

MgErr ObjListInsert(ObjHeap heap, int32 *list, int32 entry, int32 index) {
    int32 size;
    int32 count = ObjListCount(heap, *list, &size);
    if (count < 0) return mgErrBadHeap;
    if (size < 4 * count + 8) {
        int32 offset = *list;
        if (MgErr err = SetObjSize(heap, &offset, (size + 16) & ~15)) return err;
        *list = offset;
    }
    index = Clamp(index, 0, count);
    be32 *w = Words(heap, *list);
    memmove(w + 2 + index, w + 1 + index, size_t(count - index) * 4);
    w[1 + index] = entry;
    w[0] = count + 1;
    return mgNoErr;
}

int32 ObjListDelete(ObjHeap heap, int32 list, int32 index) {
    int32 size;
    int32 count = ObjListCount(heap, list, &size);
    if (count <= 0) return 0;
    index = Clamp(index, 0, count - 1);
    be32 *w = Words(heap, list);
    int32 entry = w[1 + index];
    memmove(w + 1 + index, w + 2 + index, size_t(count - index - 1) * 4);
    w[count] = 0;
    w[0] = count - 1;
    if (4 * count + 16 < size) ShrinkObjList(heap, list, (size & 15) ? (size & ~15) : size - 16);
    return entry;
}

int32 ObjListSearch(ObjHeap heap, int32 list, int32 value) {
    int32 size;
    int32 count = ObjListCount(heap, list, &size);
    be32 *w = Words(heap, list);
    for (int32 i = count - 1; i >= 0; i--)
        if (w[1 + i] == value) return i;
    return -1;
}

int32 ObjListSearchDelete(ObjHeap heap, int32 list, int32 value) {
    QB_ASSERT(value != 0);
    if (value == 0) return 0;
    int32 i = ObjListSearch(heap, list, value);
    if (i < 0) return 0;
    ObjListDelete(heap, list, i);
    return 1;
}

int32 ObjListReplace(ObjHeap heap, int32 list, int32 oldValue, int32 newValue) {
    int32 i = ObjListSearch(heap, list, oldValue);
    if (i >= 0) Words(heap, list)[1 + i] = newValue;
    return i;
}

void CompactObjList(ObjHeap heap, int32 list) {
    QB_ASSERT(list != 0);
    if (list == 0) return;
    int32 size;
    int32 count = ObjListCount(heap, list, &size);
    if (count < 0 || size < 4) return;
    be32 *w = Words(heap, list);
    int32 kept = 0;
    for (int32 i = 0; i < count; i++)
        if (int32 e = w[1 + i]) w[1 + kept++] = e;
    for (int32 i = kept; i < count; i++) w[1 + i] = 0;
    w[0] = kept;
    int32 fit = RoundUp16(4 * kept + 4);
    if (fit < size) ShrinkObjList(heap, list, fit);
}

}  // extern "C"
