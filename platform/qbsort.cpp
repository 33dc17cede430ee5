// Sorting, binary search, pointer lists in handles, the name-table string hash
// and the process-wide pseudo-random generator. Used by the thread manager,
// the file, device, resource and type managers and the VI library code.
#include "platform/qbsort.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"

static const char kDBSource[] = "sort";

namespace {

// ---------------------------------------------------------------------------
// Quicksort
//
// An introspective quicksort over elements of any size: ninther or median-of-
// three pivots, a branch-free block partition, a partition that gathers the
// keys equal to an earlier pivot in one pass, insertion sort below a cutoff,
// and heapsort for ranges whose partitions keep coming out lopsided, so every
// input takes O(n log n) compares. Pending ranges live in a fixed array.
//
// Every scan is bounded by its range, so a compare function that is not a
// consistent order (one that mishandles NaNs, say) scrambles the order but
// never reads or writes outside the array.

// Element movers with the element size built in: 4 and 8 bytes (the usual
// int32, float32, pointer and float64 keys) in one move each, any other size
// in 8-byte words and a tail. memcpy keeps the moves defined whatever the
// real alignment of the caller's array.
template <typename Unit>
struct SwapUnit {
    static constexpr size_t size = sizeof(Unit);
    void operator()(uint8 *a, uint8 *b) const {
        Unit x, y;
        memcpy(&x, a, sizeof(Unit));
        memcpy(&y, b, sizeof(Unit));
        memcpy(a, &y, sizeof(Unit));
        memcpy(b, &x, sizeof(Unit));
    }
};

template <typename Unit>
inline void SwapPart(uint8 *a, uint8 *b) {
    SwapUnit<Unit>()(a, b);
}

struct SwapAny {
    size_t size;
    void operator()(uint8 *a, uint8 *b) const {
        size_t i = 0;
        for (; i + 8 <= size; i += 8) SwapPart<uint64>(a + i, b + i);
        if (i + 4 <= size) {
            SwapPart<uint32>(a + i, b + i);
            i += 4;
        }
        if (i + 2 <= size) {
            SwapPart<uint16>(a + i, b + i);
            i += 2;
        }
        if (i < size) SwapPart<uint8>(a + i, b + i);
    }
};

// Ranges below this many elements are finished by insertion sort.
constexpr size_t kInsertionCutoff = 16;
static_assert(kInsertionCutoff > 3, "partitioned ranges need a median of three");
// Ranges above this many elements take the ninther as their pivot.
constexpr size_t kNintherThreshold = 128;
// Elements a partial insertion sort may move before it gives up.
constexpr size_t kPartialInsertionLimit = 8;
// Elements classified per block by the block partition (offsets fit a byte).
constexpr size_t kPartitionBlock = 64;

// Pending ranges: the larger part of every partition waits here while the
// smaller one is sorted, so at most log2(count) entries are ever in use.
constexpr int32 kSortStackEntries = 63;

template <typename Cmp, typename Swap>
class Sorter {
public:
    Sorter(Cmp cmp, Swap swap) : cmp_(cmp), swap_(swap), sz_(swap.size) {}

    void Sort(uint8 *base, size_t count);

private:
    uint8 *At(uint8 *p, size_t i) const { return p + i * sz_; }
    size_t Count(const uint8 *from, const uint8 *to) const { return size_t(to - from) / sz_; }
    bool Less(const uint8 *a, const uint8 *b) const { return cmp_(a, b) < 0; }
    void Order(uint8 *a, uint8 *b) const {
        if (cmp_(a, b) > 0) swap_(a, b);
    }
    // Orders three elements so that a <= b <= c.
    void Sort3(uint8 *a, uint8 *b, uint8 *c) const {
        Order(a, b);
        Order(a, c);
        Order(b, c);
    }

    void InsertionSort(uint8 *lo, size_t n) const;
    bool PartialInsertionSort(uint8 *lo, size_t n) const;
    void HeapSort(uint8 *lo, size_t n) const;
    void SiftDown(uint8 *lo, size_t root, size_t n) const;
    uint8 *PartitionRight(uint8 *lo, size_t n, bool *alreadyPartitioned) const;
    uint8 *PartitionLeft(uint8 *lo, size_t n) const;
    void BreakPatterns(uint8 *lo, size_t n) const;

    Cmp cmp_;
    Swap swap_;
    size_t sz_;
};

template <typename Cmp, typename Swap>
void Sorter<Cmp, Swap>::InsertionSort(uint8 *lo, size_t n) const {
    uint8 *end = At(lo, n);
    for (uint8 *cur = lo + sz_; cur < end; cur += sz_) {
        for (uint8 *p = cur; p > lo && Less(p, p - sz_); p -= sz_) swap_(p, p - sz_);
    }
}

// Insertion sort that gives up once it has moved elements more than
// kPartialInsertionLimit places in all. Returns true when the range is sorted.
template <typename Cmp, typename Swap>
bool Sorter<Cmp, Swap>::PartialInsertionSort(uint8 *lo, size_t n) const {
    uint8 *end = At(lo, n);
    size_t moved = 0;
    for (uint8 *cur = lo + sz_; cur < end; cur += sz_) {
        uint8 *p = cur;
        for (; p > lo && Less(p, p - sz_); p -= sz_) swap_(p, p - sz_);
        moved += Count(p, cur);
        if (moved > kPartialInsertionLimit) return false;
    }
    return true;
}

template <typename Cmp, typename Swap>
void Sorter<Cmp, Swap>::SiftDown(uint8 *lo, size_t root, size_t n) const {
    for (;;) {
        size_t child = 2 * root + 1;
        if (child >= n) return;
        if (child + 1 < n && Less(At(lo, child), At(lo, child + 1))) child++;
        if (!Less(At(lo, root), At(lo, child))) return;
        swap_(At(lo, root), At(lo, child));
        root = child;
    }
}

template <typename Cmp, typename Swap>
void Sorter<Cmp, Swap>::HeapSort(uint8 *lo, size_t n) const {
    for (size_t i = n / 2; i-- > 0;) SiftDown(lo, i, n);
    for (size_t end = n; end-- > 1;) {
        swap_(lo, At(lo, end));
        SiftDown(lo, 0, end);
    }
}

/*
 * PartitionRight --
 *     Partitions n elements around the pivot at lo: the elements less than
 *     the pivot come first, then the pivot, then those not less. Elements are
 *     classified a block at a time into offset tables, without a branch on
 *     the outcome of a compare, and the misplaced ones are then swapped in
 *     pairs.
 * Returns: the pivot's final place; *alreadyPartitioned is set when no
 *     element had to move.
 */
template <typename Cmp, typename Swap>
uint8 *Sorter<Cmp, Swap>::PartitionRight(uint8 *lo, size_t n, bool *alreadyPartitioned) const {
    uint8 *const pivot = lo;
    uint8 *const end = At(lo, n);
    uint8 *first = lo;
    uint8 *last = end;

    // The first element not less than the pivot, and the last one less.
    do first += sz_;
    while (first < end && Less(first, pivot));
    do last -= sz_;
    while (last > first && !Less(last, pivot));

    *alreadyPartitioned = first >= last;
    if (first < last) {
        swap_(first, last);
        first += sz_;

        // [first, last) is unclassified. The left table lists misplaced
        // elements counted from leftBase, the right table those counted back
        // from rightBase; both tables are used up from their start index.
        uint8 leftOffsets[kPartitionBlock], rightOffsets[kPartitionBlock];
        uint8 *leftBase = first, *rightBase = last;
        size_t numLeft = 0, numRight = 0, startLeft = 0, startRight = 0;
        while (first < last) {
            size_t unknown = Count(first, last);
            size_t leftSplit = numLeft == 0 ? (numRight == 0 ? unknown / 2 : unknown) : 0;
            size_t rightSplit = numRight == 0 ? unknown - leftSplit : 0;
            if (leftSplit > kPartitionBlock) leftSplit = kPartitionBlock;
            if (rightSplit > kPartitionBlock) rightSplit = kPartitionBlock;

            for (size_t i = 0; i < leftSplit; i++) {
                leftOffsets[numLeft] = uint8(i);
                numLeft += !Less(first, pivot);
                first += sz_;
            }
            for (size_t i = 0; i < rightSplit; i++) {
                last -= sz_;
                rightOffsets[numRight] = uint8(i + 1);
                numRight += Less(last, pivot);
            }

            size_t num = numLeft < numRight ? numLeft : numRight;
            for (size_t i = 0; i < num; i++) {
                swap_(At(leftBase, leftOffsets[startLeft + i]),
                      rightBase - rightOffsets[startRight + i] * sz_);
            }
            numLeft -= num;
            numRight -= num;
            startLeft += num;
            startRight += num;
            if (numLeft == 0) {
                startLeft = 0;
                leftBase = first;
            }
            if (numRight == 0) {
                startRight = 0;
                rightBase = last;
            }
        }

        // One side may still list misplaced elements: move them to the
        // boundary, nearest last, so each lands at its side's inner end.
        if (numLeft) {
            while (numLeft--) {
                last -= sz_;
                swap_(At(leftBase, leftOffsets[startLeft + numLeft]), last);
            }
            first = last;
        }
        if (numRight) {
            while (numRight--) {
                swap_(rightBase - rightOffsets[startRight + numRight] * sz_, first);
                first += sz_;
            }
        }
    }

    uint8 *place = first - sz_;
    if (place != pivot) swap_(pivot, place);
    return place;
}

/*
 * PartitionLeft --
 *     Partitions n elements around the pivot at lo with the elements equal to
 *     the pivot on its left. Used when the element before lo (no greater than
 *     any in the range) equals the pivot: the pivot is then the least key, so
 *     everything up to its final place is equal to it and is finished.
 * Returns: the pivot's final place.
 */
template <typename Cmp, typename Swap>
uint8 *Sorter<Cmp, Swap>::PartitionLeft(uint8 *lo, size_t n) const {
    uint8 *const pivot = lo;
    uint8 *const end = At(lo, n);
    uint8 *first = lo;
    uint8 *last = end;

    do last -= sz_;
    while (last > lo && Less(pivot, last));
    do first += sz_;
    while (first < last && !Less(pivot, first));
    while (first < last) {
        swap_(first, last);
        do last -= sz_;
        while (last > lo && Less(pivot, last));
        do first += sz_;
        while (first < last && !Less(pivot, first));
    }
    if (last != pivot) swap_(pivot, last);
    return last;
}

// After a lopsided partition, swaps a few elements of a part of n elements
// at lo so that its next pivot is unlikely to be as poor.
template <typename Cmp, typename Swap>
void Sorter<Cmp, Swap>::BreakPatterns(uint8 *lo, size_t n) const {
    if (n < kInsertionCutoff) return;
    size_t quarter = n / 4;
    uint8 *last = At(lo, n - 1);
    swap_(lo, At(lo, quarter));
    swap_(last, last - quarter * sz_);
    if (n > kNintherThreshold) {
        swap_(At(lo, 1), At(lo, quarter + 1));
        swap_(At(lo, 2), At(lo, quarter + 2));
        swap_(last - sz_, last - (quarter + 1) * sz_);
        swap_(last - 2 * sz_, last - (quarter + 2) * sz_);
    }
}

/*
 * Sort --
 *     Sorts count elements at base. Ranges of two and three elements are
 *     ordered by compare-and-swap, so equal keys among them may change order.
 */
template <typename Cmp, typename Swap>
void Sorter<Cmp, Swap>::Sort(uint8 *base, size_t count) {
    struct Pending {
        uint8 *lo;
        size_t n;
        int32 badAllowed;
        bool leftmost;
    };
    Pending stack[kSortStackEntries];
    int32 sp = 0;

    uint8 *lo = base;
    size_t n = count;
    int32 badAllowed = 0;  // lopsided partitions left before heapsort
    for (size_t c = count; c > 1; c >>= 1) badAllowed++;
    bool leftmost = true;  // no element before lo is known to bound the range

    for (;;) {
        if (n < kInsertionCutoff) {
            if (n == 2) {
                Order(lo, lo + sz_);
            } else if (n == 3) {
                Sort3(lo, lo + sz_, lo + 2 * sz_);
            } else if (n > 3) {
                InsertionSort(lo, n);
            }
        } else {
            // The pivot goes to lo: the ninther of nine spread elements for
            // large ranges, else the median of the first, middle and last.
            uint8 *mid = At(lo, n / 2);
            uint8 *last = At(lo, n - 1);
            if (n > kNintherThreshold) {
                Sort3(lo, mid, last);
                Sort3(lo + sz_, mid - sz_, last - sz_);
                Sort3(lo + 2 * sz_, mid + sz_, last - 2 * sz_);
                Sort3(mid - sz_, mid, mid + sz_);
                swap_(lo, mid);
            } else {
                Sort3(mid, lo, last);
            }

            // A pivot equal to the element before the range is its least key:
            // gather every copy of it in one pass and go on with the rest.
            if (!leftmost && !Less(lo - sz_, lo)) {
                uint8 *place = PartitionLeft(lo, n);
                n -= Count(lo, place) + 1;
                lo = place + sz_;
                continue;
            }

            bool alreadyPartitioned;
            uint8 *place = PartitionRight(lo, n, &alreadyPartitioned);
            size_t below = Count(lo, place);
            size_t above = n - below - 1;
            bool done = false;
            if (below < n / 8 || above < n / 8) {
                if (--badAllowed == 0) {
                    HeapSort(lo, n);
                    done = true;
                } else {
                    BreakPatterns(lo, below);
                    BreakPatterns(place + sz_, above);
                }
            } else if (alreadyPartitioned) {
                // Perhaps the input was (nearly) in order already.
                done = PartialInsertionSort(lo, below) && PartialInsertionSort(place + sz_, above);
            }

            if (!done) {
                // The smaller part goes next; the larger one waits.
                Pending larger;
                if (below < above) {
                    larger = {place + sz_, above, badAllowed, false};
                    n = below;
                } else {
                    larger = {lo, below, badAllowed, leftmost};
                    lo = place + sz_;
                    n = above;
                    leftmost = false;
                }
                if (larger.n > 1) {
                    if (sp < kSortStackEntries) {
                        stack[sp++] = larger;
                    } else {
                        HeapSort(larger.lo, larger.n);  // cannot happen: depth <= log2(count)
                    }
                }
                continue;
            }
        }

        if (sp == 0) break;
        const Pending &next = stack[--sp];
        lo = next.lo;
        n = next.n;
        badAllowed = next.badAllowed;
        leftmost = next.leftmost;
    }
}

// Sorts with the element mover that suits size.
template <typename Cmp>
void SortRange(void *base, int32 count, int32 size, Cmp cmp) {
    if (count < 2 || size <= 0) return;
    uint8 *p = static_cast<uint8 *>(base);
    switch (size) {
    case 4: Sorter(cmp, SwapUnit<uint32>()).Sort(p, size_t(count)); break;
    case 8: Sorter(cmp, SwapUnit<uint64>()).Sort(p, size_t(count)); break;
    default: Sorter(cmp, SwapAny{size_t(size)}).Sort(p, size_t(count)); break;
    }
}

// ---------------------------------------------------------------------------
// Pointer lists

constexpr int32 kListHeader = int32(offsetof(ObjList, items));
constexpr int32 kItemSize = int32(sizeof(void *));
constexpr int32 kListStep = 16;

// Bytes a list of count items needs.
int32 ListBytes(int32 count) { return kListHeader + count * kItemSize; }

int32 RoundUpStep(int32 n) { return (n + kListStep - 1) & ~(kListStep - 1); }

// The items of a list: the array runs past its declared length.
void **ItemsOf(HObjList list) { return (*list)->items; }

int32 LastIndexOf(HObjList list, const void *item) {
    void **items = ItemsOf(list);
    for (int32 i = (*list)->count - 1; i >= 0; i--) {
        if (items[i] == item) return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Random generator

struct RandomSeeds {
    int32 s1, s2, s3;
    ThMutex mutex;
};
RandomSeeds gRandomSeeds;

}  // namespace

extern "C" void QSort(void *base, int32 count, int32 size, CompareProc compare) {
    SortRange(base, count, size, [compare](const void *a, const void *b) { return compare(a, b); });
}

extern "C" void QSortEx(void *base, int32 count, int32 size, CompareExProc compare, void *context) {
    SortRange(base, count, size, [compare, context](const void *a, const void *b) {
        return compare(a, b, context);
    });
}

extern "C" int32 BinSearch(const void *base, int32 count, int32 size, const void *key,
                           CompareProc compare) {
    const uint8 *elts = static_cast<const uint8 *>(base);
    int32 lo = 0, hi = count - 1, mid = 0;
    int32 last = -1;
    while (lo <= hi) {
        mid = lo + (hi - lo) / 2;
        last = compare(key, elts + size_t(mid) * size_t(size));
        if (last < 0) {
            hi = mid - 1;
        } else if (last > 0) {
            lo = mid + 1;
        } else {
            return mid;
        }
    }
    return last > 0 ? -2 - mid : -1 - mid;
}

// Answers the sign of the difference: the difference itself would overflow
// for operands of opposite sign far apart and then order them wrongly.
extern "C" int32 CmpInt32(const void *a, const void *b) {
    int32 x, y;
    memcpy(&x, a, sizeof x);
    memcpy(&y, b, sizeof y);
    return (x > y) - (x < y);
}

extern "C" MgErr HObjListInsert(HObjList list, void *item, int32 index) {
    if (!list) {
        DBAssert(kDBSource, __LINE__, "null list");
        return mgErrArg;
    }
    int32 count = (*list)->count;
    if (index < 0) index = 0;
    if (index > count) index = count;
    int32 need = ListBytes(count + 1);
    if (AZGetHandleSize(reinterpret_cast<UHandle>(list)) < need) {
        MgErr err = AZSetHandleSize(reinterpret_cast<UHandle>(list), RoundUpStep(need));
        if (err) return err;
    }
    void **items = ItemsOf(list);
    memmove(items + index + 1, items + index, size_t(count - index) * sizeof(void *));
    items[index] = item;
    (*list)->count = count + 1;
    return mgNoErr;
}

extern "C" void *HObjListDelete(HObjList list, int32 index) {
    if (!list) {
        DBAssert(kDBSource, __LINE__, "null list");
        return nullptr;
    }
    int32 count = (*list)->count;
    if (count <= 0) return nullptr;
    if (index < 0) index = 0;
    if (index > count - 1) index = count - 1;
    void **items = ItemsOf(list);
    void *item = items[index];
    memmove(items + index, items + index + 1, size_t(count - 1 - index) * sizeof(void *));
    items[count - 1] = nullptr;
    (*list)->count = --count;

    UHandle h = reinterpret_cast<UHandle>(list);
    int32 size = AZGetHandleSize(h);
    if (size > ListBytes(count) + kListStep) {
        int32 smaller = (size % kListStep) ? size & ~(kListStep - 1) : size - kListStep;
        AZSetHandleSize(h, smaller);  // shrinking in place cannot lose the items
    }
    return item;
}

extern "C" int32 HObjListSearch(HObjList list, const void *item) {
    if (!list) {
        DBAssert(kDBSource, __LINE__, "null list");
        return -1;
    }
    return LastIndexOf(list, item);
}

extern "C" bool HObjListSearchDelete(HObjList list, const void *item) {
    if (!list) {
        DBAssert(kDBSource, __LINE__, "null list");
        return false;
    }
    int32 i = LastIndexOf(list, item);
    if (i < 0) return false;
    HObjListDelete(list, i);
    return true;
}

extern "C" bool HObjListBringToFront(HObjList list, const void *item) {
    if (!list) {
        DBAssert(kDBSource, __LINE__, "null list");
        return false;
    }
    int32 i = LastIndexOf(list, item);
    if (i < 0) {
        DBPrintf("HObjListBringToFront: object not found!!!");
        return false;
    }
    if (i == 0) return false;
    void **items = ItemsOf(list);
    void *moved = items[i];
    memmove(items + 1, items, size_t(i) * sizeof(void *));
    items[0] = moved;
    return true;
}

extern "C" void HCompactObjList(HObjList list) {
    if (!list) {
        DBAssert(kDBSource, __LINE__, "null list");
        return;
    }
    int32 count = (*list)->count;
    void **items = ItemsOf(list);
    int32 kept = 0;
    for (int32 i = 0; i < count; i++) {
        if (items[i]) items[kept++] = items[i];
    }
    for (int32 i = kept; i < count; i++) items[i] = nullptr;
    (*list)->count = kept;

    UHandle h = reinterpret_cast<UHandle>(list);
    int32 want = RoundUpStep(ListBytes(kept));
    if (want < AZGetHandleSize(h)) AZSetHandleSize(h, want);
}

extern "C" uint32 Hash32(ConstPStr s, bool upperCase) {
    int32 len = PStrLen(s);
    if (len == 0) return 0;
    uint8 upper[255];
    const uint8 *text = PStrBuf(s);
    if (upperCase) {
        memcpy(upper, text, size_t(len));
        TextToUpper(upper, len);
        text = upper;
    }
    uint32 h = 0;
    for (int32 i = 0; i < len; i++) {
        h = (h << 4) + text[i];
        uint32 g = h & 0xF0000000u;
        if (g) {
            h ^= g >> 24;
            h &= 0x0FFFFFFFu;
        }
    }
    return h;
}

/*
 * RandomGen --
 *     Wichmann-Hill: three multiplicative congruential generators whose
 *     scaled sum, taken modulo 1, is the result. Only the seed update holds
 *     the mutex; the sum is formed from the copies taken under it.
 */
extern "C" void RandomGen(float64 *x) {
    int32 s1, s2, s3;
    {
        ThMutexGuard lock(gRandomSeeds.mutex);
        s1 = gRandomSeeds.s1 = 171 * gRandomSeeds.s1 % 30269;
        s2 = gRandomSeeds.s2 = 172 * gRandomSeeds.s2 % 30307;
        s3 = gRandomSeeds.s3 = 170 * gRandomSeeds.s3 % 30323;
    }

    float64 sum = s1 * (1 / 30269.0) + s2 * (1 / 30307.0) + s3 * (1 / 30323.0);
    float64 r = sum - std::floor(sum);
    QB_ASSERT(r >= 0);
    *x = r;
}

// Each start of the program draws a different sequence: the seeds come from
// the millisecond clock.
extern "C" MgErr SeedRandomGen(void) {
    int32 s1 = int32(MilliSecs() & 0xFFFF);
    if (s1 == 0) s1 = 1234;
    int32 s2 = (s1 * 8191) & 0xFFFF;
    int32 s3 = (s2 * 8191) & 0xFFFF;
    {
        ThMutexGuard lock(gRandomSeeds.mutex);
        gRandomSeeds.s1 = s1;
        gRandomSeeds.s2 = s2;
        gRandomSeeds.s3 = s3;
    }
    if (gRandomSeeds.mutex) return mgNoErr;
    return ThMutexCreate(&gRandomSeeds.mutex, nullptr);
}

extern "C" MgErr DisposeRandomGen(void) {
    ThMutex m = gRandomSeeds.mutex;
    gRandomSeeds.mutex = nullptr;
    return ThMutexDestroy(m);
}
