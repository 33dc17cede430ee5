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

typedef void (*SwapProc)(uint8 *a, uint8 *b, size_t size);

void SwapBytes(uint8 *a, uint8 *b, size_t size) {
    for (size_t i = 0; i < size; i++) {
        uint8 t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// Elements are moved in units of their alignment; memcpy keeps the moves
// defined whatever the real alignment of the caller's array.
template <typename Unit>
void SwapUnits(uint8 *a, uint8 *b, size_t size) {
    for (size_t i = 0; i < size; i += sizeof(Unit)) {
        Unit x, y;
        memcpy(&x, a + i, sizeof(Unit));
        memcpy(&y, b + i, sizeof(Unit));
        memcpy(a + i, &y, sizeof(Unit));
        memcpy(b + i, &x, sizeof(Unit));
    }
}

SwapProc ChooseSwap(int32 size) {
    if (size & 1) return SwapBytes;
    if (size & 2) return SwapUnits<uint16>;
    return SwapUnits<uint32>;
}

// Pending ranges: the larger part of every partition waits here while the
// smaller one is sorted, so at most log2(count) entries are ever in use.
constexpr int32 kSortStackPairs = 63;

/*
 * SortRange --
 *     The non-recursive quicksort shared by QSort and QSortEx; cmp(a, b)
 *     compares two elements. Median-of-three pivot; ranges of two and three
 *     elements are ordered directly.
 */
template <typename Cmp>
void SortRange(void *base, int32 count, int32 size, Cmp cmp) {
    if (count < 2 || size <= 0) return;
    const SwapProc swap = ChooseSwap(size);
    const size_t sz = size_t(size);
    auto order = [&](uint8 *a, uint8 *b) {
        if (cmp(a, b) > 0) swap(a, b, sz);
    };

    uint8 *stack[2 * kSortStackPairs];
    int32 sp = 0;
    uint8 *lo = static_cast<uint8 *>(base);
    uint8 *hi = lo + (size_t(count) - 1) * sz;

    for (;;) {
        if (hi <= lo) {
            if (sp == 0) break;
            hi = stack[--sp];
            lo = stack[--sp];
            continue;
        }
        size_t n = size_t(hi - lo) / sz + 1;
        if (n == 2) {
            order(lo, hi);
            hi = lo;
            continue;
        }
        uint8 *mid = lo + sz * ((n - 1) / 2);
        order(lo, mid);
        order(lo, hi);
        order(mid, hi);
        if (n == 3) {
            hi = lo;
            continue;
        }

        // Partition around the median, parked just before hi. The element at
        // lo is no greater and the one at hi no smaller than the pivot, so
        // neither scan runs off the range.
        uint8 *place = hi - sz;
        if (mid != place) swap(mid, place, sz);
        uint8 *i = lo;
        uint8 *j = place;
        for (;;) {
            do i += sz;
            while (i < place && cmp(i, place) < 0);
            do j -= sz;
            while (j > lo && cmp(j, place) > 0);
            if (i >= j) break;
            swap(i, j, sz);
        }
        if (i != place) swap(i, place, sz);

        // The smaller part goes next, with the pivot at its end; the larger
        // part waits unless it is a single element.
        size_t below = size_t(i - lo) / sz;
        size_t above = size_t(hi - i) / sz;
        uint8 *pendLo, *pendHi;
        if (below <= above) {
            pendLo = i + sz;
            pendHi = hi;
            hi = i;
        } else {
            pendLo = lo;
            pendHi = i - sz;
            lo = i;
        }
        if (pendHi > pendLo) {
            if (sp >= 2 * kSortStackPairs) {
                DBAssert(kDBSource, __LINE__, "sort stack overflow");
                return;
            }
            stack[sp++] = pendLo;
            stack[sp++] = pendHi;
        }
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
