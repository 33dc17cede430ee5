// Generic lists in DS handles: insertion with clamped indexes, deletion that
// clears the freed slot, searches from the end. The list objects of object
// heaps live in the type layer (types/objlist.cpp).
#include "types/lists.h"

#include <cstring>

#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

// Keeps fixed-size elements packed behind a 16-byte header, either in a resizable DS handle or in
// a block used in place. Calls that read or change a list first pass it through Checked, and the
// shared helpers PutAt, TakeAt and SearchFromEnd then rely on that check and test neither element
// size nor counts again. The handle forms of delete, retrieve and search-delete unwrap the handle
// with Block and run the in-place form. Insertion differs, because growing needs the handle itself
// and can move the block.
static const char kDBSource[] = "lists";

namespace {

constexpr int64 kHeaderSize = int64(sizeof(FixedGenericList));

// Needs lo <= hi: with an empty list's range 0..-1, an index of 0 would come out as -1.
int32 Clamp(int32 v, int32 lo, int32 hi) { return v < lo ? lo : v > hi ? hi : v; }

uint8 *Elements(FixedGenericList *list) { return reinterpret_cast<uint8 *>(list) + kHeaderSize; }
// The product is taken in 64 bits, so a large index times a large element size cannot overflow
// int32.
uint8 *Slot(FixedGenericList *list, int32 i) { return Elements(list) + int64(i) * list->eltSize; }

// The block of a list that the caller names with eltSize, or null (reported)
// when the list is missing, of another element size or inconsistent.
FixedGenericList *Checked(FixedGenericList *list, int32 eltSize) {
    // The null test must come first, since the others read the header.
    bool listMatchesCall = list && list->eltSize == eltSize && eltSize > 0;
    QB_ASSERT(listMatchesCall);
    if (!listMatchesCall) return nullptr;
    bool countWithinCapacity = list->count >= 0 && list->count <= list->capacity;
    QB_ASSERT(countWithinCapacity);
    return countWithinCapacity ? list : nullptr;
}

// The pointer holds only until the handle is resized; fetch it again after that.
FixedGenericList *Block(GenericList list) { return list ? *list : nullptr; }

void ClearOut(void *out, int32 eltSize) {
    // The size may be a caller's rejected one; a negative value cast to size_t would clear a huge
    // range.
    if (out && eltSize > 0) memset(out, 0, size_t(eltSize));
}

// Makes room at index (already clamped) and copies the element in; the block
// has room for one more.
void PutAt(FixedGenericList *list, const void *element, int32 index) {
    int32 size = list->eltSize;
    // The ranges overlap, hence memmove. With count 3 and index 1, elements 1 and 2 move to 2 and
    // 3; at index == count nothing moves.
    memmove(Slot(list, index + 1), Slot(list, index), size_t(int64(list->count - index) * size));
    memcpy(Slot(list, index), element, size_t(size));
    list->count++;
}

int32 TakeAt(FixedGenericList *list, void *out, int32 index) {
    int32 size = list->eltSize;
    // Must precede the clamp, which has no valid range when count is 0.
    if (list->count == 0) {
        ClearOut(out, size);
        return 0;
    }
    index = Clamp(index, 0, list->count - 1);
    if (out) memcpy(out, Slot(list, index), size_t(size));
    // With count 4 and index 1, elements 2 and 3 move down to 1 and 2, count becomes 3 and slot 3
    // is zeroed.
    memmove(Slot(list, index), Slot(list, index + 1), size_t(int64(list->count - index - 1) * size));
    list->count--;
    memset(Slot(list, list->count), 0, size_t(size));
    return 1;
}

int32 SearchFromEnd(FixedGenericList *list, const void *key) {
    for (int32 i = list->count - 1; i >= 0; i--)
        if (memcmp(Slot(list, i), key, size_t(list->eltSize)) == 0) return i;
    return -1;
}

}  // namespace

extern "C" {

GenericList GenericListNew(int32 capacity, int32 eltSize) {
    if (capacity < 0 || eltSize < 1) return nullptr;
    int64 bytes = kHeaderSize + int64(capacity) * eltSize;
    if (bytes > INT32_MAX) return nullptr;
    GenericList list = reinterpret_cast<GenericList>(DSNewHClr(int32(bytes)));
    if (!list) return nullptr;
    (*list)->capacity = capacity;
    (*list)->eltSize = eltSize;
    return list;
}

void GenericListDispose(GenericList list) {
    if (list) DSDisposeHandle(reinterpret_cast<UHandle>(list));
}

MgErr GenericListInsert(GenericList list, const void *element, int32 eltSize, int32 growBy, int32 index) {
    FixedGenericList *b = Checked(Block(list), eltSize);
    if (!b || !element) return mgErrArg;
    if (b->count == b->capacity) {
        if (growBy <= 0) return mgErrMemFull;
        int64 capacity = int64(b->capacity) + growBy;
        // Rounds the block up to 8 bytes: 5 elements of 4 bytes need 36, so 40 are requested. The
        // padding is not counted in capacity.
        int64 bytes = (kHeaderSize + capacity * eltSize + 7) & ~int64(7);
        if (bytes > INT32_MAX) return mgErrMemFull;
        // Capacity is updated only after the resize succeeds, so an error leaves the header
        // describing the old block.
        if (MgErr err = DSSetHSzClr(reinterpret_cast<UHandle>(list), int32(bytes))) return err;
        // Resizing may have moved the block, so the earlier pointer is stale.
        b = *list;
        b->capacity = int32(capacity);
    }
    PutAt(b, element, Clamp(index, 0, b->count));
    return mgNoErr;
}

MgErr FixedGenericListInsert(FixedGenericList *list, const void *element, int32 eltSize, int32 index) {
    FixedGenericList *b = Checked(list, eltSize);
    if (!b || !element) return mgErrArg;
    if (b->count == b->capacity) return mgErrMemFull;
    PutAt(b, element, Clamp(index, 0, b->count));
    return mgNoErr;
}

int32 GenericListDelete(GenericList list, void *out, int32 eltSize, int32 index) {
    return FixedGenericListDelete(Block(list), out, eltSize, index);
}

int32 FixedGenericListDelete(FixedGenericList *list, void *out, int32 eltSize, int32 index) {
    FixedGenericList *b = Checked(list, eltSize);
    if (!b) {
        ClearOut(out, eltSize);
        return 0;
    }
    return TakeAt(b, out, index);
}

int32 GenericListNElts(GenericList list, int32 eltSize) {
    FixedGenericList *b = Checked(Block(list), eltSize);
    return b ? b->count : 0;
}

int32 GenericListRetrieveElt(GenericList list, void *out, int32 eltSize, int32 index) {
    return FixedGenericListRetrieveElt(Block(list), out, eltSize, index);
}

int32 FixedGenericListRetrieveElt(FixedGenericList *list, void *out, int32 eltSize, int32 index) {
    FixedGenericList *b = Checked(list, eltSize);
    // Unlike deletion, an index out of range is refused here, not clamped.
    if (!b || index < 0 || index >= b->count) {
        ClearOut(out, eltSize);
        return 0;
    }
    if (out) memcpy(out, Slot(b, index), size_t(eltSize));
    return 1;
}

int32 FixedGenericListSearch(FixedGenericList *list, const void *key, int32 eltSize) {
    FixedGenericList *b = Checked(list, eltSize);
    if (!b || !key) return -1;
    return SearchFromEnd(b, key);
}

int32 GenericListSearchDelete(GenericList list, const void *key, int32 eltSize) {
    return FixedGenericListSearchDelete(Block(list), key, eltSize);
}

int32 FixedGenericListSearchDelete(FixedGenericList *list, const void *key, int32 eltSize) {
    int32 i = FixedGenericListSearch(list, key, eltSize);
    if (i < 0) return 0;
    // The search has already validated the list and found i within 0..count-1, so TakeAt's clamp
    // leaves it unchanged and the result is 1.
    return TakeAt(list, nullptr, i);
}

}  // extern "C"
