// Sorting, binary search, pointer lists in handles, the string hash and the
// random generator.
#include "platform/qbsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/platform/platformtest.h"
#include "tests/platform/allocfail.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbsupport.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"

namespace {

// The support library's start-up seeds the random generator.
QB_PLATFORM_TESTS(support);

// ---------------------------------------------------------------------------
// QSort

int32 CmpInt(const void *a, const void *b) {
    int32 x, y;
    memcpy(&x, a, 4);
    memcpy(&y, b, 4);
    // Answers of any magnitude, not only -1, 0, 1.
    return x < y ? INT32_MIN : x > y ? INT32_MAX : 0;
}

// Sorts v with QSort and checks the result against std::sort.
void ExpectSortsLikeStd(std::vector<int32> v) {
    std::vector<int32> want = v;
    std::sort(want.begin(), want.end());
    QSort(v.data(), int32(v.size()), 4, CmpInt);
    EXPECT_EQ(v, want);
}

TEST(QSort, SmallTables) {
    const std::vector<std::vector<int32>> cases = {
        {}, {7}, {2, 1}, {1, 2}, {3, 1, 2}, {1, 1}, {2, 2, 1}, {5, -3, 9, 0},
        {INT32_MAX, INT32_MIN, 0, -1, 1},
    };
    for (const auto &c : cases) ExpectSortsLikeStd(c);
}

TEST(QSort, CountBelowTwoTouchesNothing) {
    int32 one = 5;
    QSort(&one, 1, 4, CmpInt);
    EXPECT_EQ(one, 5);
    QSort(nullptr, 0, 4, CmpInt);  // never dereferenced
}

// Every arrangement of up to eight elements, with and without repeated keys,
// reaches the two-, three-element and partition paths in every order.
TEST(QSort, EveryPermutationOfSmallMultisets) {
    const std::vector<std::vector<int32>> sets = {
        {1, 2, 3}, {1, 2, 3, 4}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 2, 2, 3, 3, 3},
        {4, 4, 4, 4, 1}, {0, 0, 0, 0, 0, 0},
    };
    for (auto set : sets) {
        std::sort(set.begin(), set.end());
        const std::vector<int32> sorted = set;
        do {
            std::vector<int32> v = set;
            QSort(v.data(), int32(v.size()), 4, CmpInt);
            ASSERT_EQ(v, sorted);
        } while (std::next_permutation(set.begin(), set.end()));
    }
}

struct Counter {
    int64 calls = 0;
};
int32 CountingCmp(const void *a, const void *b, void *context) {
    static_cast<Counter *>(context)->calls++;
    return CmpInt(a, b);
}

// Sorted, reversed and constant inputs must not degrade to quadratic work.
TEST(QSort, OrderedAndConstantInputsStayFast) {
    const int32 n = 1000;
    std::vector<std::pair<const char *, std::vector<int32>>> inputs;
    std::vector<int32> v(n);
    for (int32 i = 0; i < n; i++) v[i] = i;
    inputs.push_back({"sorted", v});
    std::reverse(v.begin(), v.end());
    inputs.push_back({"reversed", v});
    inputs.push_back({"equal", std::vector<int32>(n, 42)});
    for (int32 i = 0; i < n; i++) v[i] = i < n / 2 ? i : n - i;
    inputs.push_back({"organ pipe", v});
    for (auto &[name, data] : inputs) {
        std::vector<int32> want = data;
        std::sort(want.begin(), want.end());
        Counter counter;
        QSortEx(data.data(), n, 4, CountingCmp, &counter);
        EXPECT_EQ(data, want) << name;
        EXPECT_LT(counter.calls, 40 * n) << name;  // n log2 n is about 10 n
    }
}

// McIlroy's adversary: values are fixed only as the sort compares them, so
// that every pivot turns out nearly the smallest value left and partitions
// are as uneven as the median of three allows. The sort must still finish in
// order without running out of its fixed stack of pending ranges.
struct Adversary {
    std::vector<int32> value;
    int32 gas, solid = 0, candidate = -1;
};
int32 AdversaryCmp(const void *a, const void *b, void *context) {
    Adversary &adv = *static_cast<Adversary *>(context);
    int32 x = *static_cast<const int32 *>(a), y = *static_cast<const int32 *>(b);
    auto &v = adv.value;
    if (v[size_t(x)] == adv.gas && v[size_t(y)] == adv.gas) {
        v[size_t(x == adv.candidate ? x : y)] = adv.solid++;
    }
    if (v[size_t(x)] == adv.gas) {
        adv.candidate = x;
    } else if (v[size_t(y)] == adv.gas) {
        adv.candidate = y;
    }
    return v[size_t(x)] - v[size_t(y)];
}

TEST(QSort, AdversarialInputKeepsTheStackBounded) {
    int32 saved = gDBContinue;
    gDBContinue = 1;  // a stack overflow must fail the test, not end it
    const int32 n = 3000;
    Adversary adv;
    adv.gas = n;
    adv.value.assign(size_t(n), n);
    std::vector<int32> items(static_cast<size_t>(n));
    for (int32 i = 0; i < n; i++) items[size_t(i)] = i;
    QSortEx(items.data(), n, 4, AdversaryCmp, &adv);
    gDBContinue = saved;
    for (int32 i = 1; i < n; i++) {
        ASSERT_LE(adv.value[size_t(items[size_t(i - 1)])], adv.value[size_t(items[size_t(i)])]) << i;
    }
}

// McIlroy's adversary again, on a larger array: the compares must stay within
// a small multiple of n log2 n (a quadratic sort would need millions here).
TEST(QSort, AdversarialInputStaysNLogN) {
    const int32 n = 20000;
    Adversary adv;
    adv.gas = n;
    adv.value.assign(size_t(n), n);
    std::vector<int32> items(static_cast<size_t>(n));
    for (int32 i = 0; i < n; i++) items[size_t(i)] = i;
    Counter counter;
    struct Both {
        Adversary *adv;
        Counter *counter;
    } both = {&adv, &counter};
    QSortEx(items.data(), n, 4,
            [](const void *a, const void *b, void *context) -> int32 {
                auto *both = static_cast<Both *>(context);
                both->counter->calls++;
                return AdversaryCmp(a, b, both->adv);
            },
            &both);
    for (int32 i = 1; i < n; i++) {
        ASSERT_LE(adv.value[size_t(items[size_t(i - 1)])], adv.value[size_t(items[size_t(i)])]) << i;
    }
    EXPECT_LT(counter.calls, 5 * int64(n) * 15);  // log2 20000 is about 14.3
}

// Sizes around the insertion-sort cutoff and the ninther threshold, and large
// arrays, in arrangements that reach every branch of the partitioning: runs
// already in order (the early finish), reversed runs, few distinct keys (the
// pass that gathers keys equal to an earlier pivot), patterns that defeat a
// median of three, and an element out of place at either end. Each must sort
// like std::sort in O(n log n) compares.
TEST(QSort, ArrangementsAroundEveryThreshold) {
    std::mt19937 rng(777);
    struct Arrangement {
        const char *name;
        int32 (*value)(int32 i, int32 n, std::mt19937 &rng);
    };
    const Arrangement arrangements[] = {
        {"random", [](int32, int32, std::mt19937 &r) { return int32(r()); }},
        {"sorted", [](int32 i, int32, std::mt19937 &) { return i; }},
        {"reversed", [](int32 i, int32 n, std::mt19937 &) { return n - i; }},
        {"equal", [](int32, int32, std::mt19937 &) { return 7; }},
        {"two keys", [](int32, int32, std::mt19937 &r) { return int32(r() & 1); }},
        {"16 keys", [](int32, int32, std::mt19937 &r) { return int32(r() % 16); }},
        {"organ pipe", [](int32 i, int32 n, std::mt19937 &) { return i < n / 2 ? i : n - i; }},
        {"sawtooth", [](int32 i, int32, std::mt19937 &) { return i % 37; }},
        {"median-of-3 killer",  // odd positions low, even ones rising
         [](int32 i, int32 n, std::mt19937 &) { return i % 2 ? i : n + i / 2; }},
        {"last out of place", [](int32 i, int32 n, std::mt19937 &) { return i == n - 1 ? -1 : i; }},
        {"first out of place", [](int32 i, int32 n, std::mt19937 &) { return i == 0 ? n : i; }},
        {"nearly sorted", [](int32 i, int32, std::mt19937 &r) { return r() % 64 ? i : int32(r() % 1000); }},
    };
    for (int32 n : {4, 15, 16, 17, 127, 128, 129, 130, 200, 1000, 65536}) {
        for (const Arrangement &a : arrangements) {
            SCOPED_TRACE(testing::Message() << a.name << ", n " << n);
            std::vector<int32> v(static_cast<size_t>(n));
            for (int32 i = 0; i < n; i++) v[size_t(i)] = a.value(i, n, rng);
            std::vector<int32> want = v;
            std::sort(want.begin(), want.end());
            Counter counter;
            QSortEx(v.data(), n, 4, CountingCmp, &counter);
            ASSERT_EQ(v, want);
            int64 log2n = 1;
            while ((int64(1) << log2n) < n) log2n++;
            EXPECT_LT(counter.calls, 3 * int64(n) * log2n + 64);
        }
    }
}

// A compare that is not a consistent order (a float compare that meets NaNs,
// or one that answers at random) may leave any order, but the sort must end,
// stay inside the array and keep every element.
TEST(QSort, InconsistentCompareKeepsTheElements) {
    struct Case {
        const char *name;
        CompareExProc compare;
    };
    const Case cases[] = {
        {"random answers",
         [](const void *, const void *, void *context) -> int32 {
             return int32((*static_cast<std::mt19937 *>(context))() % 3) - 1;
         }},
        {"NaN-blind float compare",
         [](const void *a, const void *b, void *) -> int32 {
             float32 x, y;
             memcpy(&x, a, 4);
             memcpy(&y, b, 4);
             return x < y ? -1 : x > y ? 1 : 0;
         }},
    };
    for (const Case &c : cases) {
        for (int32 n : {3, 20, 300, 20000}) {
            SCOPED_TRACE(testing::Message() << c.name << ", n " << n);
            std::mt19937 rng{uint32(n)};
            std::vector<float32> v(static_cast<size_t>(n));
            for (auto &x : v) x = rng() % 4 ? float32(rng() % 1000) : std::nanf("");
            // Sorted exactly by bit pattern, to compare the multisets.
            auto bits = [](const std::vector<float32> &f) {
                std::vector<uint32> b(f.size());
                memcpy(b.data(), f.data(), f.size() * 4);
                std::sort(b.begin(), b.end());
                return b;
            };
            std::vector<uint32> want = bits(v);
            QSortEx(v.data(), n, 4, c.compare, &rng);
            EXPECT_EQ(bits(v), want);
        }
    }
}

TEST(QSort, LargeRandomMatchesStdSort) {
    std::mt19937 rng(12345);
    for (int32 n : {17, 1000, 100000}) {
        for (int32 range : {4, 1000, INT32_MAX}) {
            std::uniform_int_distribution<int32> dist(-range, range);
            std::vector<int32> v(static_cast<size_t>(n));
            for (auto &x : v) x = dist(rng);
            SCOPED_TRACE(testing::Message() << "n " << n << " range " << range);
            ExpectSortsLikeStd(v);
        }
    }
}

// Records of every swap width (bytes, 16-bit and 32-bit units) at an odd
// address: byte 0 is the key, byte 1 the record's id and the rest a pattern
// of the id, so a record torn by a swap shows.
TEST(QSort, RecordsOfEverySizeMoveWhole) {
    for (int32 size : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 15, 16, 17, 24, 32}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        const int32 n = 200;
        std::vector<uint8> buf(static_cast<size_t>(n * size) + 1);
        uint8 *base = buf.data() + 1;
        std::mt19937 rng(static_cast<uint32>(size));
        std::vector<std::pair<uint8, uint8>> want;
        for (int32 i = 0; i < n; i++) {
            uint8 *r = base + i * size;
            r[0] = uint8(rng() % 16);
            if (size > 1) r[1] = uint8(i);
            for (int32 j = 2; j < size; j++) r[j] = uint8(i * 13 + j);
            want.push_back({r[0], size > 1 ? uint8(i) : uint8(0)});
        }
        QSort(base, n, size, [](const void *a, const void *b) -> int32 {
            return int32(*static_cast<const uint8 *>(a)) - *static_cast<const uint8 *>(b);
        });
        std::vector<std::pair<uint8, uint8>> got;
        for (int32 i = 0; i < n; i++) {
            const uint8 *r = base + i * size;
            if (i > 0) {
                ASSERT_LE(r[-size], r[0]);
            }
            uint8 id = size > 1 ? r[1] : 0;
            for (int32 j = 2; j < size; j++) ASSERT_EQ(r[j], uint8(id * 13 + j));
            got.push_back({r[0], id});
        }
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(buf[0], 0);  // nothing written in front of the array
    }
}

struct Keyed {
    int32 key;
    char tag;
};
int32 CmpKeyed(const void *a, const void *b) {
    return static_cast<const Keyed *>(a)->key - static_cast<const Keyed *>(b)->key;
}

// The sort is not stable: equal keys can change their order.
TEST(QSort, IsNotStable) {
    Keyed v[] = {{1, 'a'}, {1, 'b'}, {0, 'c'}};
    QSort(v, 3, sizeof(Keyed), CmpKeyed);
    EXPECT_EQ(v[0].tag, 'c');
    EXPECT_EQ(v[1].tag, 'b');
    EXPECT_EQ(v[2].tag, 'a');
}

// QSortEx passes its context through: here an index array is sorted by the
// names it points at.
TEST(QSort, ExSortsIndicesThroughTheContext) {
    const std::vector<std::string> names = {"pear", "apple", "fig", "kiwi", "banana"};
    std::vector<int32> index = {0, 1, 2, 3, 4};
    QSortEx(index.data(), 5, 4,
            [](const void *a, const void *b, void *context) -> int32 {
                const auto &n = *static_cast<const std::vector<std::string> *>(context);
                return n[size_t(*static_cast<const int32 *>(a))].compare(
                    n[size_t(*static_cast<const int32 *>(b))]);
            },
            const_cast<std::vector<std::string> *>(&names));
    EXPECT_EQ(index, (std::vector<int32>{1, 4, 2, 3, 0}));
}

TEST(CmpInt32, OrdersTheWholeRange) {
    struct Case {
        int32 a, b, sign;
    } cases[] = {
        {1, 2, -1}, {2, 1, 1}, {5, 5, 0}, {INT32_MIN, 1, -1}, {INT32_MAX, -1, 1},
        {INT32_MIN, INT32_MAX, -1}, {INT32_MAX, INT32_MIN, 1},
    };
    for (const Case &c : cases) {
        int32 r = CmpInt32(&c.a, &c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
    std::vector<int32> v = {INT32_MAX, 3, INT32_MIN, -2, 0};
    QSort(v.data(), 5, 4, CmpInt32);
    EXPECT_EQ(v, (std::vector<int32>{INT32_MIN, -2, 0, 3, INT32_MAX}));
}

// ---------------------------------------------------------------------------
// BinSearch

int32 Search(const std::vector<int32> &v, int32 key) {
    return BinSearch(v.data(), int32(v.size()), 4, &key, CmpInt32);
}

TEST(BinSearch, HitsAndInsertionPoints) {
    const std::vector<int32> v = {1, 3, 7};
    struct Case {
        int32 key, result;
    } cases[] = {{1, 0}, {3, 1}, {7, 2}, {0, -1}, {2, -2}, {5, -3}, {8, -4}};
    for (const Case &c : cases) EXPECT_EQ(Search(v, c.key), c.result) << c.key;
    EXPECT_EQ(Search({}, 3), -1);
}

// Arrays of 0..12 even numbers: every even key is found at its place, every
// odd key reports its insertion point.
TEST(BinSearch, EveryKeyOfSmallArrays) {
    for (int32 n = 0; n <= 12; n++) {
        std::vector<int32> v;
        for (int32 i = 0; i < n; i++) v.push_back(2 * i);
        for (int32 key = -1; key <= 2 * n; key++) {
            int32 below = std::clamp((key + 1) / 2, 0, n);  // elements less than key
            int32 want = key % 2 == 0 && key >= 0 && key < 2 * n ? key / 2 : -1 - below;
            ASSERT_EQ(Search(v, key), want) << "n " << n << " key " << key;
        }
    }
}

TEST(BinSearch, FindsOneOfRepeatedKeys) {
    const std::vector<int32> v = {1, 4, 4, 4, 4, 9};
    int32 i = Search(v, 4);
    ASSERT_GE(i, 1);
    EXPECT_LE(i, 4);
}

// ---------------------------------------------------------------------------
// Pointer lists

constexpr int32 kHeader = int32(offsetof(ObjList, items));

class ObjListTest : public ::testing::Test {
protected:
    // An empty list as callers make it: a cleared handle just holding the
    // count.
    void SetUp() override {
        list = reinterpret_cast<HObjList>(AZNewHClr(kHeader));
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override { AZDisposeHandle(reinterpret_cast<UHandle>(list)); }

    int32 Size() const { return AZGetHandleSize(reinterpret_cast<UHandle>(list)); }
    std::vector<void *> Items() const {
        return std::vector<void *>((*list)->items, (*list)->items + (*list)->count);
    }
    static void *P(intptr_t n) { return reinterpret_cast<void *>(n); }
    // The slots from..to - 1 behind the items, as far as the handle still
    // holds them, are zero.
    void ExpectFreedSlotsClear(int32 from, int32 to) const {
        int32 slots = (Size() - kHeader) / int32(sizeof(void *));
        for (int32 i = from; i < to && i < slots; i++) EXPECT_EQ((*list)->items[i], nullptr) << i;
    }
    void Fill(std::initializer_list<intptr_t> values) {
        for (intptr_t v : values) ASSERT_EQ(HObjListInsert(list, P(v), INT32_MAX), 0);
    }

    HObjList list = nullptr;
};

TEST_F(ObjListTest, InsertLimitsTheIndex) {
    Fill({1, 2});
    ASSERT_EQ(HObjListInsert(list, P(3), 100), 0);  // appends
    ASSERT_EQ(HObjListInsert(list, P(4), -5), 0);   // front
    ASSERT_EQ(HObjListInsert(list, P(5), 2), 0);
    EXPECT_EQ(Items(), (std::vector<void *>{P(4), P(1), P(5), P(2), P(3)}));
}

TEST_F(ObjListTest, GrowsAndShrinksInSixteenByteSteps) {
    for (intptr_t i = 1; i <= 100; i++) {
        ASSERT_EQ(HObjListInsert(list, P(i), 0), 0);
        ASSERT_GE(Size(), kHeader + int32(i) * int32(sizeof(void *)));
        ASSERT_EQ(Size() % 16, 0);
    }
    int32 grown = Size();
    for (intptr_t i = 100; i >= 1; i--) {
        ASSERT_EQ(HObjListDelete(list, 0), P(i));
        int32 count = (*list)->count;
        ASSERT_GE(Size(), kHeader + count * int32(sizeof(void *)));
        ASSERT_LE(Size(), grown);
    }
    EXPECT_EQ((*list)->count, 0);
    EXPECT_LE(Size(), kHeader + 16);  // the spare room went with the items
    EXPECT_EQ(HObjListDelete(list, 0), nullptr);
}

TEST_F(ObjListTest, DeleteLimitsTheIndexAndClearsTheFreedSlot) {
    Fill({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(HObjListDelete(list, 99), P(6));
    ExpectFreedSlotsClear(5, 6);
    EXPECT_EQ(HObjListDelete(list, -1), P(1));
    ExpectFreedSlotsClear(4, 6);
    EXPECT_EQ(HObjListDelete(list, 1), P(3));
    ExpectFreedSlotsClear(3, 6);
    EXPECT_EQ(Items(), (std::vector<void *>{P(2), P(4), P(5)}));
}

TEST_F(ObjListTest, SearchFindsTheLastOccurrence) {
    Fill({1, 2, 1, 3});
    EXPECT_EQ(HObjListSearch(list, P(1)), 2);
    EXPECT_EQ(HObjListSearch(list, P(3)), 3);
    EXPECT_EQ(HObjListSearch(list, P(9)), -1);

    EXPECT_TRUE(HObjListSearchDelete(list, P(1)));
    EXPECT_EQ(Items(), (std::vector<void *>{P(1), P(2), P(3)}));
    EXPECT_FALSE(HObjListSearchDelete(list, P(9)));
    EXPECT_EQ(Items(), (std::vector<void *>{P(1), P(2), P(3)}));
}

TEST_F(ObjListTest, BringToFront) {
    Fill({1, 2, 3, 2});
    EXPECT_TRUE(HObjListBringToFront(list, P(2)));  // its last occurrence moves
    EXPECT_EQ(Items(), (std::vector<void *>{P(2), P(1), P(2), P(3)}));
    EXPECT_TRUE(HObjListBringToFront(list, P(2)));  // again the last one, index 2
    EXPECT_EQ(Items(), (std::vector<void *>{P(2), P(2), P(1), P(3)}));
    EXPECT_TRUE(HObjListBringToFront(list, P(3)));
    EXPECT_EQ(Items(), (std::vector<void *>{P(3), P(2), P(2), P(1)}));

    HObjList single = reinterpret_cast<HObjList>(AZNewHClr(kHeader));
    ASSERT_EQ(HObjListInsert(single, P(7), 0), 0);
    EXPECT_FALSE(HObjListBringToFront(single, P(7)));  // already first
    AZDisposeHandle(reinterpret_cast<UHandle>(single));
}

TEST_F(ObjListTest, BringToFrontOfAnAbsentItemSaysSo) {
    Fill({1, 2});
    int32 saved = gDebugging;
    gDebugging = 1;
    testing::internal::CaptureStderr();
    bool moved = HObjListBringToFront(list, P(9));
    std::string err = testing::internal::GetCapturedStderr();
    gDebugging = saved;
    EXPECT_FALSE(moved);
    EXPECT_NE(err.find("HObjListBringToFront: object not found!!!"), std::string::npos) << err;
    EXPECT_EQ(Items(), (std::vector<void *>{P(1), P(2)}));
}

TEST_F(ObjListTest, CompactDropsNullsAndShrinks) {
    Fill({0, 1, 0, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(Size(), 128);
    HCompactObjList(list);
    EXPECT_EQ(Items(), (std::vector<void *>{P(1), P(2), P(3)}));
    int32 want = (kHeader + 3 * int32(sizeof(void *)) + 15) & ~15;
    EXPECT_EQ(Size(), want);

    HCompactObjList(list);  // nothing to drop: unchanged
    EXPECT_EQ(Items(), (std::vector<void *>{P(1), P(2), P(3)}));
    EXPECT_EQ(Size(), want);
}

TEST_F(ObjListTest, CompactClearsTheSlotsItFreed) {
    Fill({0, 1, 2});  // 32 bytes, which two items still need after rounding
    int32 size = Size();
    HCompactObjList(list);
    EXPECT_EQ(Items(), (std::vector<void *>{P(1), P(2)}));
    ASSERT_EQ(Size(), size);
    EXPECT_EQ((*list)->items[2], nullptr);
}

// An insert that cannot grow the handle returns the error and leaves the
// items, the count and the handle as they were; the list stays usable.
TEST_F(ObjListTest, InsertThatCannotGrowChangesNothing) {
    ExpectAllocFailuresHandled("HObjListInsert", [](AllocFailureRun &run) {
        HObjList l = reinterpret_cast<HObjList>(AZNewHClr(kHeader));
        std::vector<void *> expect;
        MgErr err = mgNoErr;
        run.Arm();
        for (intptr_t i = 1; i <= 20 && !err; i++) {
            int32 size = AZGetHandleSize(reinterpret_cast<UHandle>(l));
            err = HObjListInsert(l, P(i), 0);
            if (err) {
                EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(l)), size);
            } else {
                expect.insert(expect.begin(), P(i));
            }
        }
        run.Disarm();
        EXPECT_EQ(std::vector<void *>((*l)->items, (*l)->items + (*l)->count), expect);
        if (err) {
            EXPECT_EQ(HObjListInsert(l, P(99), INT32_MAX), mgNoErr);
            EXPECT_EQ(HObjListSearch(l, P(99)), int32(expect.size()));
        }
        AZDisposeHandle(reinterpret_cast<UHandle>(l));
        return err;
    });
}

// ---------------------------------------------------------------------------
// Hash32

TEST(Hash32, KnownValues) {
    struct Case {
        const char *text;
        uint32 hash;
    } cases[] = {
        {"abc", 26499},
        {"printf", 0x077905A6},
        {"VI Server Refnum", 206025389},
    };
    for (const Case &c : cases) {
        std::vector<uint8> p(1, uint8(strlen(c.text)));
        p.insert(p.end(), c.text, c.text + strlen(c.text));
        EXPECT_EQ(Hash32(p.data(), false), c.hash) << c.text;
    }
    std::vector<uint8> longest(256, 0xFF);
    longest[0] = 255;
    EXPECT_EQ(Hash32(longest.data(), false), 69615u);
    EXPECT_EQ(Hash32(nullptr, false), 0u);
    EXPECT_EQ(Hash32(""_ps, true), 0u);
}

TEST(Hash32, UpperCaseFlagHashesTheUpperCasedCopy) {
    uint8 abc[] = {3, 'a', 'b', 'c'};
    EXPECT_EQ(Hash32(abc, true), Hash32("ABC"_ps, false));
    EXPECT_NE(Hash32(abc, true), Hash32(abc, false));
    EXPECT_EQ(abc[1], 'a');  // the caller's string is left alone
    EXPECT_EQ(Hash32("MiXeD 1"_ps, true), Hash32("MIXED 1"_ps, true));
}

TEST(Hash32, StaysWithinTwentyEightBits) {
    std::mt19937 rng(7);
    for (int32 i = 0; i < 1000; i++) {
        std::vector<uint8> p(1 + rng() % 256);
        p[0] = uint8(p.size() - 1);
        for (size_t j = 1; j < p.size(); j++) p[j] = uint8(rng());
        ASSERT_LT(Hash32(p.data(), false), 1u << 28);
    }
}

// ---------------------------------------------------------------------------
// Random numbers

std::atomic<uint32> gFixedMillis{0};
uint32 FixedMillis() { return gFixedMillis.load(); }

// Seeds the generator as if the clock read millis.
void SeedAt(uint32 millis) {
    gFixedMillis = millis;
    MilliSecsSource saved = SetMilliSecsSource(FixedMillis);
    ASSERT_EQ(SeedRandomGen(), 0);
    SetMilliSecsSource(saved);
}

std::vector<float64> Draw(int32 n) {
    std::vector<float64> v(static_cast<size_t>(n));
    for (auto &x : v) RandomGen(&x);
    return v;
}

TEST(RandomGen, SequenceIsFixedByTheSeeds) {
    SeedAt(0x12345);  // the seeds come from the low 16 bits of the clock
    EXPECT_EQ(Draw(5), (std::vector<float64>{0x1.9eb900d11ff6cp-2, 0x1.2a9a8da389488p-2,
                                             0x1.c78566be4edfcp-2, 0x1.f5e6e3db738b8p-3,
                                             0x1.676a056125c14p-1}));
    // A clock reading of 0 in its low 16 bits seeds with 1234.
    SeedAt(0x10000);
    const std::vector<float64> fromZero = Draw(5);
    EXPECT_EQ(fromZero, (std::vector<float64>{0x1.276fd53c6f890p-1, 0x1.a731b9d98c880p-6,
                                              0x1.4c2adda3953e8p-1, 0x1.0d14264a2f33cp-1,
                                              0x1.6445c497de0c8p-2}));
    SeedAt(1234);
    EXPECT_EQ(Draw(5), fromZero);
}

TEST(RandomGen, ValuesLieInTheUnitIntervalAndMove) {
    SeedAt(777);
    float64 previous = -1;
    for (int32 i = 0; i < 200000; i++) {
        float64 x;
        RandomGen(&x);
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        ASSERT_NE(x, previous);
        previous = x;
    }
}

// Concurrent draws lose no step of the generator: after threads drew n values
// in all, the next value is the (n + 1)th of the sequence.
TEST(RandomGen, ConcurrentDrawsKeepTheSequence) {
    const int32 kThreads = 4, kEach = 5000;
    SeedAt(4321);
    const float64 want = Draw(kThreads * kEach + 1).back();

    SeedAt(4321);
    std::vector<std::thread> threads;
    for (int32 t = 0; t < kThreads; t++) {
        threads.emplace_back([] {
            for (int32 i = 0; i < kEach; i++) {
                float64 x;
                RandomGen(&x);
            }
        });
    }
    for (auto &t : threads) t.join();
    float64 next;
    RandomGen(&next);
    EXPECT_EQ(next, want);
}

}  // namespace
