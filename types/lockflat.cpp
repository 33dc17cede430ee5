// Locking a value for external code and unlocking it afterwards: the walk
// that lays a value out with 8-byte pointers in a copy area, remembers its
// handles in the saved-handle list, and copies the results back.
#include "types/lockflat.h"

#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"

static const char kDBSource[] = "lockflat";

namespace {

// What handle words a type holds, outside wrappers and sub-arrays (whose
// data is copied as it is): words that become pointers, and words that have
// no pointer form.
enum : int32 { kPointerWords = 1, kUnsupportedWords = 2 };

int32 HandleWordKinds(ConstTDPtr td) {
    td = SkipTypeDefPtr(td);
    switch (TDTypeCode(td)) {
    case tdString:
    case tdStringKind37:
    case tdArray:
        return kPointerWords;
    case tdHandle:
    case tdPath:
    case tdStringKind33:
        return kUnsupportedWords;
    case tdCluster:
    case tdUnion: {
        if (DataShape(td) == 0) return 0;
        int32 n = TDReadI16(td, 4), kinds = 0;
        ConstTDPtr e = td + 6;
        for (int32 i = 0; i < n; i++, e = NextTDPtr(e)) kinds |= HandleWordKinds(e);
        return kinds;
    }
    default:
        return 0;
    }
}

bool HasPointerWords(ConstTDPtr td) { return (HandleWordKinds(td) & kPointerWords) != 0; }

constexpr int32 kPointerSize = 8;

int32 AlignPointer(int32 offset) {
    int32 align = gCompile.alignLimit < kPointerSize ? gCompile.alignLimit : kPointerSize;
    if (align < 2) return offset;
    return (offset + align - 1) / align * align;
}

void StorePointer(UPtr at, const void *p) {
    uint64 v = reinterpret_cast<uintptr_t>(p);
    memcpy(at, &v, sizeof v);
}

int16 LoadSelector(const void *p) {
    int16 s;
    memcpy(&s, p, sizeof s);
    return s;
}

// The block that holds the elements of an array in the external layout:
// this header, then the dimension sizes, then the elements from the
// dimension block's end rounded up to their external alignment. The header
// size keeps that alignment, since handle data is 16-aligned.
struct ArrayCopyHeader {
    uint32 magic;         // kArrayCopyMagic
    HandleSlot array;     // the array whose elements it lays out
    HandleSlot previous;  // the block made before it by the same LockFlat
    int32 count;          // elements laid out
};
constexpr uint32 kArrayCopyMagic = 0x4C6B4172u;  // 'LkAr'
constexpr int32 kArrayCopyHeaderSize = sizeof(ArrayCopyHeader);
static_assert(kArrayCopyHeaderSize % kPointerSize == 0);

// The saved-handle list and, while locking, the chain of array blocks made.
// A dry run lays the value out with null pointers and touches nothing else.
struct ListRun {
    UHandle list = nullptr;
    int32 capacity = 0;       // entries the list has room for
    UHandle lastArrayCopy = nullptr;
    bool dry = false;
};

ListRun OpenList(UHandle list) {
    ListRun run;
    if (list && *list) {
        int32 size = DSGetHandleSize(list);
        if (size >= 4) {
            run.list = list;
            run.capacity = (size - 4) / 4;
        }
    }
    return run;
}

int32 ListCount(const ListRun &run) { return run.list ? LoadI32(*run.list) : 0; }

MgErr Remember(ListRun &run, UHandle h) {
    int32 count = ListCount(run);
    if (!run.list || count < 0 || count >= run.capacity) return mgErrArg;
    StoreHandleSlot(*run.list + 4 + 4 * count, h);
    StoreI32(*run.list, count + 1);
    return mgNoErr;
}

// The entry at the cursor, which then advances; null when none is left.
UHandle TakeEntry(ListRun &run, int32 *index) {
    int32 count = ListCount(run);
    *index = -1;
    if (!run.list || count < 0 || count >= run.capacity) return nullptr;
    *index = count;
    StoreI32(*run.list, count + 1);
    return LoadHandleSlot(*run.list + 4 + 4 * count);
}

ArrayCopyHeader *ArrayCopyHeaderOf(UHandle copy) { return reinterpret_cast<ArrayCopyHeader *>(*copy); }

// The element count of the array in h with dims dimensions; 0 for null.
int32 ArrayCount(UHandle h, int32 dims) {
    if (!h || !*h) return 0;
    int32 n = NArrayElts(dims, reinterpret_cast<const int32 *>(*h));
    return n > 0 ? n : 0;
}

MgErr LockValue(ConstTDPtr td, const uint8 *value, UPtr copy, ListRun &run);

MgErr LockArray(ConstTDPtr td, const uint8 *value, UPtr copy, ListRun &run) {
    int32 dims = TDReadI16(td, 4);
    ConstTDPtr elt = ArrayElement(td);
    UHandle h = LoadHandleSlot(value);
    int32 n = ArrayCount(h, dims);
    if (run.dry) {
        StorePointer(copy, nullptr);
        return mgNoErr;
    }
    if (n == 0 || HandleWordKinds(elt) == 0) {
        StorePointer(copy, n ? *h + AlignDatum(elt, 4 * dims) : nullptr);
        return Remember(run, h);
    }
    int32 extFirst = ExtCodeAlignDatum(elt, 4 * dims);
    int32 extStride = ExtCodeDataSize(elt);
    int64 size = int64(kArrayCopyHeaderSize) + extFirst + int64(n) * extStride;
    if (size >= kArrayByteLimit) return mgErrMemFull;
    UHandle block = DSNewHClr(int32(size));
    if (!block) return mgErrMemFull;
    ArrayCopyHeader *header = ArrayCopyHeaderOf(block);
    header->magic = kArrayCopyMagic;
    header->array = h;
    header->previous = run.lastArrayCopy;
    header->count = n;
    run.lastArrayCopy = block;
    memcpy(*block + kArrayCopyHeaderSize, *h, size_t(4 * dims));
    UPtr dst = *block + kArrayCopyHeaderSize + extFirst;
    StorePointer(copy, dst);
    if (MgErr err = Remember(run, block)) return err;
    const uint8 *src = *h + AlignDatum(elt, 4 * dims);
    int32 stride = DataSize(elt);
    for (int32 i = 0; i < n; i++, src += stride, dst += extStride)
        if (MgErr err = LockValue(elt, src, dst, run)) return err;
    return mgNoErr;
}

// The elements of a cluster, or of a union's member, with both layouts.
template <typename Visit>
MgErr WalkClusterElements(ConstTDPtr td, Visit &&visit) {
    int32 n = TDReadI16(td, 4), offset = 0, extOffset = 0;
    ConstTDPtr e = td + 6;
    for (int32 i = 0; i < n; i++, e = NextTDPtr(e)) {
        offset = AlignDatum(e, offset);
        extOffset = ExtCodeAlignDatum(e, extOffset);
        if (MgErr err = visit(e, offset, extOffset)) return err;
        offset += DataSize(e);
        extOffset += ExtCodeDataSize(e);
    }
    return mgNoErr;
}

// The member a union's selector names; null when it is out of range.
ConstTDPtr SelectedMember(ConstTDPtr td, const uint8 *value) {
    int16 selector = LoadSelector(value);
    if (selector < 0 || selector >= TDReadI16(td, 4)) return nullptr;
    return NthTDPtr(td, selector);
}

MgErr LockValue(ConstTDPtr td, const uint8 *value, UPtr copy, ListRun &run) {
    td = SkipTypeDefPtr(td);
    if (HandleWordKinds(td) == 0) {
        memmove(copy, value, size_t(DataSize(td)));
        return mgNoErr;
    }
    switch (TDTypeCode(td)) {
    case tdString:
    case tdStringKind37: {
        UHandle h = LoadHandleSlot(value);
        if (run.dry) {
            StorePointer(copy, nullptr);
            return mgNoErr;
        }
        StorePointer(copy, h && *h && LoadI32(*h) > 0 ? *h + 4 : nullptr);
        return Remember(run, h);
    }
    case tdArray:
        return LockArray(td, value, copy, run);
    case tdCluster:
        return WalkClusterElements(td, [&](ConstTDPtr e, int32 offset, int32 extOffset) {
            return LockValue(e, value + offset, copy + extOffset, run);
        });
    case tdUnion: {
        ConstTDPtr member = SelectedMember(td, value);
        return member ? LockValue(member, value, copy, run) : mgNoErr;
    }
    default:
        if (run.dry) {
            memset(copy, 0, size_t(ExtCodeDataSize(td)));
            return mgNoErr;
        }
        DBPrintf("LockFlat: paths and handles have no form for external code");
        return mgErrNotSupported;
    }
}

// Takes back what a failed LockFlat did: frees its array blocks, clears the
// entries it appended and puts the count back, and lays the value out again
// with null pointers.
void UndoLock(ConstTDPtr td, const uint8 *value, UPtr copy, ListRun &run, int32 startCount) {
    while (UHandle block = run.lastArrayCopy) {
        run.lastArrayCopy = ArrayCopyHeaderOf(block)->previous;
        DSDisposeHandle(block);
    }
    if (run.list) {
        int32 count = ListCount(run);
        for (int32 i = startCount; i < count && i < run.capacity; i++)
            StoreHandleSlot(*run.list + 4 + 4 * i, nullptr);
        StoreI32(*run.list, startCount);
    }
    run.dry = true;
    LockValue(td, value, copy, run);
}

void StoreHandleWord(UPtr at, UHandle h) { StorePointer(at, h); }

void UnlockValue(ConstTDPtr td, UPtr value, UPtr copy, ListRun &run);

// The array block an entry names, when it is the one LockFlat made for the
// array h of n elements; null otherwise.
UHandle CheckedArrayCopy(UHandle block, UHandle h, int32 n, int64 minSize) {
    if (!block || DSCheckHandle(block) != mgNoErr || DSGetHandleSize(block) < minSize) return nullptr;
    const ArrayCopyHeader *header = ArrayCopyHeaderOf(block);
    if (header->magic != kArrayCopyMagic || header->array.get() != h || header->count != n) return nullptr;
    return block;
}

void UnlockArray(ConstTDPtr td, UPtr value, UPtr copy, ListRun &run) {
    int32 dims = TDReadI16(td, 4);
    ConstTDPtr elt = ArrayElement(td);
    UHandle h = LoadHandleSlot(value);
    int32 n = ArrayCount(h, dims);
    int32 index;
    UHandle entry = TakeEntry(run, &index);
    StoreHandleWord(copy, h);
    if (n == 0 || HandleWordKinds(elt) == 0) return;
    int32 extFirst = ExtCodeAlignDatum(elt, 4 * dims);
    int32 extStride = ExtCodeDataSize(elt);
    int64 minSize = int64(kArrayCopyHeaderSize) + extFirst + int64(n) * extStride;
    UHandle block = CheckedArrayCopy(entry, h, n, minSize);
    // A null entry is what a failed LockFlat leaves: nothing was laid out.
    if (!block) {
        QB_ASSERT(!entry && "UnlockUnflat: the list does not name this array's block");
        return;
    }
    UPtr src = *block + kArrayCopyHeaderSize + extFirst;
    UPtr dst = *h + AlignDatum(elt, 4 * dims);
    int32 stride = DataSize(elt);
    for (int32 i = 0; i < n; i++, src += extStride, dst += stride) UnlockValue(elt, dst, src, run);
    StoreHandleSlot(*run.list + 4 + 4 * index, nullptr);
    DSDisposeHandle(block);
}

void UnlockValue(ConstTDPtr td, UPtr value, UPtr copy, ListRun &run) {
    td = SkipTypeDefPtr(td);
    if (HandleWordKinds(td) == 0) {
        memmove(value, copy, size_t(DataSize(td)));
        return;
    }
    switch (TDTypeCode(td)) {
    case tdString:
    case tdStringKind37: {
        int32 index;
        TakeEntry(run, &index);
        StoreHandleWord(copy, LoadHandleSlot(value));
        return;
    }
    case tdArray:
        UnlockArray(td, value, copy, run);
        return;
    case tdCluster:
        WalkClusterElements(td, [&](ConstTDPtr e, int32 offset, int32 extOffset) {
            UnlockValue(e, value + offset, copy + extOffset, run);
            return mgNoErr;
        });
        return;
    case tdUnion: {
        // The selector says which member's handles the value holds, so
        // external code cannot change it.
        ConstTDPtr member = SelectedMember(td, value);
        if (!member) return;
        int16 selector = LoadSelector(value);
        UnlockValue(member, value, copy, run);
        memcpy(value, &selector, sizeof selector);
        return;
    }
    default:
        // Paths and handles were never locked.
        return;
    }
}

ConstTDPtr TDOf(UHandle tdh, int32 tdOffset) {
    if (!tdh || !*tdh || tdOffset < 0) return nullptr;
    return *tdh + tdOffset;
}

}  // namespace

int32 ExtCodeAlignDatum(ConstTDPtr td, int32 offset) {
    td = SkipTypeDefPtr(td);
    switch (TDTypeCode(td)) {
    case tdString:
    case tdStringKind37:
    case tdArray:
        return AlignPointer(offset);
    case tdCluster:
    case tdUnion: {
        if (!HasPointerWords(td)) return AlignDatum(td, offset);
        int32 n = TDReadI16(td, 4), result = offset;
        ConstTDPtr e = td + 6;
        for (int32 i = 0; i < n; i++, e = NextTDPtr(e)) {
            int32 aligned = ExtCodeAlignDatum(e, offset);
            if (aligned > result) result = aligned;
        }
        return result;
    }
    default:
        return AlignDatum(td, offset);
    }
}

int32 ExtCodeDataSize(ConstTDPtr td) {
    td = SkipTypeDefPtr(td);
    switch (TDTypeCode(td)) {
    case tdString:
    case tdStringKind37:
    case tdArray:
        return kPointerSize;
    case tdCluster: {
        if (!HasPointerWords(td)) return DataSize(td);
        int32 end = 0;
        WalkClusterElements(td, [&](ConstTDPtr e, int32, int32 extOffset) {
            end = extOffset + ExtCodeDataSize(e);
            return mgNoErr;
        });
        return ExtCodeAlignDatum(td, end);
    }
    case tdUnion: {
        if (!HasPointerWords(td)) return DataSize(td);
        int32 n = TDReadI16(td, 4), largest = 0;
        ConstTDPtr e = td + 6;
        for (int32 i = 0; i < n; i++, e = NextTDPtr(e)) {
            int32 size = ExtCodeDataSize(e);
            if (size > largest) largest = size;
        }
        return largest;
    }
    default:
        return DataSize(td);
    }
}

MgErr LockFlat(UPtr value, UPtr copy, UHandle tdh, int32 tdOffset, UHandle list) {
    ConstTDPtr td = TDOf(tdh, tdOffset);
    if (!value || !td) return mgErrArg;
    // The value's handle words cannot hold pointers: without a copy there is
    // nowhere to put them.
    if (!copy) return HandleWordKinds(td) ? mgErrArg : mgNoErr;
    ListRun run = OpenList(list);
    int32 startCount = ListCount(run);
    MgErr err = LockValue(td, value, copy, run);
    if (err) UndoLock(td, value, copy, run, startCount);
    return err;
}

MgErr UnlockUnflat(UPtr value, UPtr copy, UHandle tdh, int32 tdOffset, UHandle list) {
    ConstTDPtr td = TDOf(tdh, tdOffset);
    if (!value || !td) return mgErrArg;
    if (!copy) return HandleWordKinds(td) ? mgErrArg : mgNoErr;
    ListRun run = OpenList(list);
    UnlockValue(td, value, copy, run);
    return mgNoErr;
}
