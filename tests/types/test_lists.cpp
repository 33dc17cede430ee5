// Tests of generic lists and list objects: clamped indexes, growth and the
// refused insert, cleared slots, searches from the end, the 16-byte steps of
// list objects, moving and damaged list objects. The list-object cases also
// run through the type layer's default hooks, which must agree with the
// run-time library's routines on everything but shrinking.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/bigendian.h"
#include "platform/objheap.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/lists.h"
#include "tests/platform/platformtest.h"
#include "types/typeshooks.h"

// Each test builds a small list, drives it through inserts, deletes and searches, then compares
// the elements left, the block or object size and the bytes past the last entry. Generic lists
// live in a handle or a caller's buffer; list objects live at offsets inside an object heap which
// the fixture creates and disposes of. The parameterised cases call the routines through a table
// of function pointers, so one test body runs against two sets. The shrinking cases at the end
// call the run-time routines directly.
QB_PLATFORM_TESTS(support);

namespace {

// ---- Generic lists ----

// A 6-byte element whose value shows where it came from.
struct Elt {
    // Only bytes, so there is no padding and the size is exactly 6. That lets whole elements be
    // compared with memcmp and makes list sizes that are not multiples of 4.
    uint8 bytes[6];
};
Elt E(uint8 v) { return Elt{{v, 0, 0, 0, 0, v}}; }
constexpr int32 kElt = int32(sizeof(Elt));

// Reads through the public retrieve call, so each index below the count must also report success.
// Only the first byte of an element is collected.
std::vector<uint8> Contents(GenericList list) {
    std::vector<uint8> values;
    Elt e;
    for (int32 i = 0; i < GenericListNElts(list, kElt); i++) {
        EXPECT_EQ(GenericListRetrieveElt(list, &e, kElt, i), 1);
        values.push_back(e.bytes[0]);
    }
    return values;
}

// Whether every byte of the block past the count is zero.
bool RoomIsClear(GenericList list) {
    // The elements start after a 16-byte header. The end comes from the handle's real size, so
    // bytes added by rounding are checked too: with 5 elements of 6 bytes, bytes 46 and 47 of a
    // 48-byte block.
    FixedGenericList *b = *list;
    const uint8 *p = reinterpret_cast<const uint8 *>(b);
    int32 end = DSGetHandleSize(reinterpret_cast<UHandle>(list));
    for (int32 i = 16 + b->count * b->eltSize; i < end; i++)
        if (p[i]) return false;
    return true;
}

// TearDown also runs after a failed ASSERT, so the list is released on every path, and an injected
// allocation failure does not carry over into the next test.
struct GenericLists : ::testing::Test {
    GenericList list = nullptr;
    void TearDown() override {
        GenericListDispose(list);
        MMInjectAllocFailure(0, 0);
    }
};

TEST_F(GenericLists, InsertClampsTheIndexAndGrowsByTheCallersStepWhenFull) {
    list = GenericListNew(3, kElt);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ((*list)->capacity, 3);
    EXPECT_EQ((*list)->eltSize, kElt);
    Elt e;
    // Assigning to e gives an lvalue whose address can be passed; the result of E(v) is a
    // temporary and has none. Index 100 is clamped to the count, so these inserts append.
    for (uint8 v : {1, 2, 3}) ASSERT_EQ(GenericListInsert(list, &(e = E(v)), kElt, 2, 100), mgNoErr);
    EXPECT_EQ(DSGetHandleSize(reinterpret_cast<UHandle>(list)), 16 + 3 * kElt);

    // Full: grows by 2 to 16 + 5 * 6 = 46 bytes, rounded up to 48.
    ASSERT_EQ(GenericListInsert(list, &(e = E(4)), kElt, 2, -5), mgNoErr);
    EXPECT_EQ((*list)->capacity, 5);
    EXPECT_EQ(DSGetHandleSize(reinterpret_cast<UHandle>(list)), 48);
    // The list holds 4, 1, 2, 3 here because -5 was clamped to the front. Index 2 puts the 5
    // between 1 and 2, and the fifth slot is used without growing again.
    ASSERT_EQ(GenericListInsert(list, &(e = E(5)), kElt, 2, 2), mgNoErr);
    EXPECT_EQ(Contents(list), (std::vector<uint8>{4, 1, 5, 2, 3}));
    EXPECT_TRUE(RoomIsClear(list));
}

TEST_F(GenericLists, AFullListRefusesTheInsertAndKeepsItsContents) {
    list = GenericListNew(2, kElt);
    ASSERT_NE(list, nullptr);
    Elt e;
    for (uint8 v : {1, 2}) ASSERT_EQ(GenericListInsert(list, &(e = E(v)), kElt, 0, 9), mgNoErr);
    // A growth step of 0 forbids growing, so the third insert into a capacity of 2 is refused.
    EXPECT_EQ(GenericListInsert(list, &(e = E(3)), kElt, 0, 0), mgErrMemFull);
    EXPECT_EQ(Contents(list), (std::vector<uint8>{1, 2}));

    // A list that cannot get the memory to grow stays as it was.
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(GenericListInsert(list, &(e = E(3)), kElt, 4, 0), mgErrMemFull);
    // Both refusals return the same error code. This check proves that the second one came from
    // the failed allocation and not from a zero step.
    EXPECT_TRUE(MMInjectedAllocFailureHappened());
    EXPECT_EQ((*list)->capacity, 2);
    EXPECT_EQ(Contents(list), (std::vector<uint8>{1, 2}));
}

TEST_F(GenericLists, DeleteAndRetrieveClearTheirOutputWhenThereIsNothing) {
    list = GenericListNew(4, kElt);
    ASSERT_NE(list, nullptr);
    Elt out;
    // The 0xAA fill shows that the call itself wrote the zeros, since out would otherwise keep the
    // pattern.
    memset(&out, 0xAA, sizeof out);
    EXPECT_EQ(GenericListDelete(list, &out, kElt, 0), 0);
    EXPECT_EQ(memcmp(&out, "\0\0\0\0\0\0", kElt), 0);

    Elt e;
    for (uint8 v : {1, 2, 3}) ASSERT_EQ(GenericListInsert(list, &(e = E(v)), kElt, 0, 9), mgNoErr);
    // Retrieving does not clamp, unlike inserting and deleting. With 3 elements, index 3 is the
    // first one past the end and must fail just as -1 does.
    for (int32 index : {3, -1}) {
        memset(&out, 0xAA, sizeof out);
        EXPECT_EQ(GenericListRetrieveElt(list, &out, kElt, index), 0) << index;
        EXPECT_EQ(memcmp(&out, "\0\0\0\0\0\0", kElt), 0) << index;
    }

    // Deleting clamps the index, hands the element out and clears the slot
    // that became free.
    EXPECT_EQ(GenericListDelete(list, &out, kElt, 7), 1);
    EXPECT_EQ(out.bytes[0], 3);
    // The output pointer may be null when the caller does not want the element. Index -3 clamps to
    // 0 and removes the 1, leaving only the 2.
    EXPECT_EQ(GenericListDelete(list, nullptr, kElt, -3), 1);
    EXPECT_EQ(Contents(list), (std::vector<uint8>{2}));
    EXPECT_TRUE(RoomIsClear(list));
}

TEST_F(GenericLists, SearchesFindTheLastEqualElement) {
    list = GenericListNew(4, kElt);
    ASSERT_NE(list, nullptr);
    Elt e;
    for (uint8 v : {7, 1, 7, 2}) ASSERT_EQ(GenericListInsert(list, &(e = E(v)), kElt, 0, 9), mgNoErr);
    Elt key = E(7);
    EXPECT_EQ(FixedGenericListSearch(*list, &key, kElt), 2);
    // Both end bytes still hold 7, so a comparison that looked at only part of the element would
    // wrongly match.
    key.bytes[3] = 1;  // equal means every byte
    EXPECT_EQ(FixedGenericListSearch(*list, &key, kElt), -1);
    EXPECT_EQ(GenericListSearchDelete(list, &key, kElt), 0);

    key = E(7);
    EXPECT_EQ(GenericListSearchDelete(list, &key, kElt), 1);
    EXPECT_EQ(Contents(list), (std::vector<uint8>{7, 1, 2}));
    EXPECT_TRUE(RoomIsClear(list));
}

// The list lies in a 28-byte local array: 16 bytes of header and two 6-byte elements. These
// routines take no growth step, so a full block can only refuse.
TEST(FixedGenericLists, WorkInPlaceAndNeverGrow) {
    alignas(8) uint8 block[16 + 2 * kElt] = {};
    FixedGenericList *list = reinterpret_cast<FixedGenericList *>(block);
    list->capacity = 2;
    list->eltSize = kElt;
    Elt e, out;
    EXPECT_EQ(FixedGenericListInsert(list, &(e = E(1)), kElt, 0), mgNoErr);
    EXPECT_EQ(FixedGenericListInsert(list, &(e = E(2)), kElt, 0), mgNoErr);
    EXPECT_EQ(FixedGenericListInsert(list, &(e = E(3)), kElt, 0), mgErrMemFull);
    EXPECT_EQ(list->count, 2);
    EXPECT_EQ(FixedGenericListRetrieveElt(list, &out, kElt, 0), 1);
    EXPECT_EQ(out.bytes[0], 2);
    EXPECT_EQ(FixedGenericListSearchDelete(list, &(e = E(1)), kElt), 1);
    EXPECT_EQ(FixedGenericListDelete(list, &out, kElt, 0), 1);
    EXPECT_EQ(out.bytes[0], 2);
    EXPECT_EQ(FixedGenericListDelete(list, &out, kElt, 0), 0);
    // Capacity 2 and element size 6 are still in the header, so bytes with those values are
    // accepted. A leftover 1 from a deleted element would fail.
    for (uint8 b : block) EXPECT_EQ(b, b == 2 || b == kElt ? b : 0);  // header words only
}

TEST(GenericListMisuse, IsRefusedWithoutTouchingTheList) {
    EXPECT_EQ(GenericListNew(-1, 4), nullptr);
    EXPECT_EQ(GenericListNew(4, 0), nullptr);
    // The element bytes alone, 0x7FFFFFFF times 8, do not fit in an int32, so the size must be
    // rejected before it wraps.
    EXPECT_EQ(GenericListNew(0x7FFFFFFF, 8), nullptr);

    GenericList list = GenericListNew(2, 4);
    ASSERT_NE(list, nullptr);
    int32 v = 5;
    EXPECT_EQ(GenericListInsert(list, nullptr, 4, 1, 0), mgErrArg);
    {
        ContinueAfterAssert reportsReturn;
        // The list was made for 4-byte elements. An insert that went ahead with size 8 would read
        // past the 4-byte v.
        EXPECT_EQ(GenericListInsert(list, &v, 8, 1, 0), mgErrArg);
        EXPECT_EQ(GenericListInsert(nullptr, &v, 4, 1, 0), mgErrArg);
        EXPECT_EQ(GenericListNElts(nullptr, 4), 0);
    }
    EXPECT_EQ(GenericListNElts(list, 4), 0);
    GenericListDispose(list);
}

// ---- List objects ----

constexpr DpID kListClass = 7;

// The list-object routines under test: the run-time library's or the type
// layer's defaults.
struct ListOps {
    const char *name;
    // Insert takes the offset by address because growing may move the object. The other routines
    // take it by value, so they have no way to report a move.
    MgErr (*insert)(ObjHeap, int32 *, int32, int32);
    int32 (*del)(ObjHeap, int32, int32);
    int32 (*search)(ObjHeap, int32, int32);
    int32 (*searchDelete)(ObjHeap, int32, int32);
    int32 (*replace)(ObjHeap, int32, int32, int32);
    void (*compact)(ObjHeap, int32);
};
// The order must follow the fields of ListOps. Delete, search and search-delete share one
// signature, so the compiler would not notice if two of them were swapped.
const ListOps kRuntimeOps = {"runtime",      ObjListInsert,  ObjListDelete, ObjListSearch,
                             ObjListSearchDelete, ObjListReplace, CompactObjList};
ListOps DefaultOps() {
    const TypesHooks &h = TypesDefaultHooks();
    return {"defaults", h.objListInsert, h.objListDelete, h.objListSearch,
            h.objListSearchDelete, h.objListReplace, h.compactObjList};
}

struct ListObjects : ::testing::TestWithParam<ListOps> {
    ObjHeap heap = nullptr;
    int32 list = 0;
    void SetUp() override {
        heap = NewObjHeap(2000, FourCC("LKHP"), 0, 0);
        ASSERT_NE(heap, nullptr);
        // Four bytes hold just the count word. The tests insert without setting it first, so they
        // rely on a new object reading as an empty list.
        list = NewObject(heap, 4, kListClass);
        ASSERT_NE(list, 0);
    }
    void TearDown() override { DisposeObjHeap(heap); }
    // Offsets count from the start of the heap block, which is reached through a handle. Fetch the
    // pointer again after a call that can move the block or the object.
    be32 *Words(int32 offset) { return reinterpret_cast<be32 *>(*reinterpret_cast<UHandle>(heap) + offset); }
    // Word 0 is the count and the entries follow it. The count is trusted here, so this must not
    // be used on a list whose count was damaged on purpose.
    std::vector<int32> Entries() {
        std::vector<int32> v;
        be32 *w = Words(list);
        for (int32 i = 0; i < w[0]; i++) v.push_back(w[1 + i]);
        return v;
    }
    void Fill(std::initializer_list<int32> values) {
        // The huge index is clamped to the end, so values are appended in order. A failed ASSERT
        // leaves only Fill, not the test that called it.
        for (int32 v : values) ASSERT_EQ(GetParam().insert(heap, &list, v, 0x7FFFFFFF), mgNoErr);
    }
    // Whether the bytes of the object past its entries are zero.
    bool RoomIsClear() {
        const uint8 *p = reinterpret_cast<const uint8 *>(Words(list));
        for (int32 i = 4 + 4 * Words(list)[0]; i < GetObjSize(heap, list); i++)
            if (p[i]) return false;
        return true;
    }
};

TEST_P(ListObjects, InsertClampsTheIndexAndGrowsIn16ByteSteps) {
    const ListOps &ops = GetParam();
    // Sizes after each insert: room for 3 entries in 16 bytes, 7 in 32.
    const int32 sizes[] = {16, 16, 16, 32, 32, 32, 32, 48};
    for (int32 i = 0; i < 8; i++) {
        ASSERT_EQ(ops.insert(heap, &list, 10 + i, 0x7FFFFFFF), mgNoErr);
        EXPECT_EQ(GetObjSize(heap, list), sizes[i]) << "after insert " << i;
    }
    ASSERT_EQ(ops.insert(heap, &list, 1, -5), mgNoErr);
    ASSERT_EQ(ops.insert(heap, &list, 2, 3), mgNoErr);
    EXPECT_EQ(Entries(), (std::vector<int32>{1, 10, 11, 2, 12, 13, 14, 15, 16, 17}));
    EXPECT_TRUE(RoomIsClear());
}

TEST_P(ListObjects, AListThatMustMoveToGrowReportsItsNewOffset) {
    const ListOps &ops = GetParam();
    Fill({1, 2, 3});
    // Three entries fill the 16-byte object exactly. With another object behind it, the fourth
    // entry cannot be added by extending in place.
    int32 neighbour = NewObject(heap, 8, kListClass);  // right behind the list
    ASSERT_NE(neighbour, 0);
    int32 before = list;
    ASSERT_EQ(ops.insert(heap, &list, 4, 0x7FFFFFFF), mgNoErr);
    EXPECT_NE(list, before);
    EXPECT_EQ(Entries(), (std::vector<int32>{1, 2, 3, 4}));
}

TEST_P(ListObjects, DeleteReturnsTheClampedEntryAndClearsItsSlot) {
    const ListOps &ops = GetParam();
    // An empty list returns 0, which a caller cannot tell from a stored entry of 0.
    EXPECT_EQ(ops.del(heap, list, 0), 0);
    Fill({5, 6, 7, 8});
    EXPECT_EQ(ops.del(heap, list, 99), 8);
    EXPECT_EQ(ops.del(heap, list, -1), 5);
    EXPECT_EQ(ops.del(heap, list, 1), 7);
    EXPECT_EQ(Entries(), (std::vector<int32>{6}));
    EXPECT_TRUE(RoomIsClear());
}

TEST_P(ListObjects, SearchAndReplaceTakeTheLastEqualEntry) {
    const ListOps &ops = GetParam();
    Fill({4, 9, 4, 3});
    EXPECT_EQ(ops.search(heap, list, 4), 2);
    EXPECT_EQ(ops.search(heap, list, 5), -1);
    EXPECT_EQ(ops.replace(heap, list, 4, 6), 2);
    EXPECT_EQ(ops.replace(heap, list, 5, 6), -1);
    EXPECT_EQ(Entries(), (std::vector<int32>{4, 9, 6, 3}));
    EXPECT_EQ(ops.searchDelete(heap, list, 6), 1);
    EXPECT_EQ(ops.searchDelete(heap, list, 6), 0);
    // This makes the list 4, 9, 3, 9. Removing a 9 must take the new one at the end and leave the
    // one at index 1.
    Fill({9});
    EXPECT_EQ(ops.searchDelete(heap, list, 9), 1);
    EXPECT_EQ(Entries(), (std::vector<int32>{4, 9, 3}));
}

TEST_P(ListObjects, CompactKeepsTheOrderOfTheNonZeroEntries) {
    const ListOps &ops = GetParam();
    Fill({5, 0, 7, 0});
    ops.compact(heap, list);
    EXPECT_EQ(Entries(), (std::vector<int32>{5, 7}));
    EXPECT_TRUE(RoomIsClear());
    // Now the zeros are all at the end, so no entry has to move and only the count drops back to
    // 2.
    Fill({0, 0});
    ops.compact(heap, list);
    EXPECT_EQ(Entries(), (std::vector<int32>{5, 7}));
}

TEST_P(ListObjects, ADamagedCountIsNeverFollowedBeyondTheObject) {
    const ListOps &ops = GetParam();
    Fill({1, 2});
    int32 neighbour = NewObject(heap, 16, kListClass);
    ASSERT_NE(neighbour, 0);
    // The neighbour's words equal the value searched for below. A search that believed the count
    // of 1000 would find a match there, and a replace would overwrite it.
    memset(reinterpret_cast<uint8 *>(Words(neighbour)), 0x5A, 16);
    Words(list)[0] = 1000;  // as a file might hold it
    EXPECT_EQ(ops.insert(heap, &list, 3, 0), mgErrBadHeap);
    EXPECT_EQ(ops.del(heap, list, 0), 0);
    EXPECT_EQ(ops.search(heap, list, 0x5A5A5A5A), -1);
    EXPECT_EQ(ops.replace(heap, list, 0x5A5A5A5A, 1), -1);
    ops.compact(heap, list);
    const uint8 *n = reinterpret_cast<const uint8 *>(Words(neighbour));
    for (int32 i = 0; i < 16; i++) EXPECT_EQ(n[i], 0x5A) << i;
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(BothImplementations, ListObjects, ::testing::Values(kRuntimeOps, DefaultOps()),
                         [](const ::testing::TestParamInfo<ListOps> &info) { return std::string(info.param.name); });

// Shrinking belongs to the run-time library's routines alone.
struct ListObjectShrinking : ListObjects {};

TEST_F(ListObjectShrinking, DeleteShrinksWhenMoreThan16BytesAreSpare) {
    // These are plain TEST_F cases with no parameter. Fill calls GetParam, so it cannot be used
    // here and the inserts are written out.
    for (int32 v = 1; v <= 8; v++) ASSERT_EQ(ObjListInsert(heap, &list, v, 0x7FFFFFFF), mgNoErr);
    ASSERT_EQ(GetObjSize(heap, list), 48);
    // Sizes after each delete: 4 * old count + 16 below the size shrinks by 16.
    const int32 sizes[] = {48, 32, 32, 32, 32, 16, 16, 16};
    for (int32 i = 0; i < 8; i++) {
        int32 offset = list;
        ObjListDelete(heap, list, 0);
        EXPECT_EQ(list, offset);
        EXPECT_EQ(GetObjSize(heap, list), sizes[i]) << "after delete " << i;
    }
    EXPECT_EQ(Words(list)[0], 0);
}

TEST_F(ListObjectShrinking, AnOddSizeShrinksToAMultipleOf16) {
    // Inserting grows in steps of 16 and would not leave 40 bytes, so the object is made and
    // filled by hand. The first delete has 8 + 16 = 24 below 40 and ends at 32, not at 24.
    int32 odd = NewObject(heap, 40, kListClass);
    ASSERT_NE(odd, 0);
    be32 *w = Words(odd);
    w[0] = 2;
    w[1] = 11;
    w[2] = 12;
    EXPECT_EQ(ObjListDelete(heap, odd, 0), 11);
    EXPECT_EQ(GetObjSize(heap, odd), 32);
    EXPECT_EQ(ObjListDelete(heap, odd, 0), 12);
    EXPECT_EQ(GetObjSize(heap, odd), 16);
}

TEST_F(ListObjectShrinking, CompactShrinksToTheEntriesLeft) {
    for (int32 v : {0, 3, 0, 0, 0, 0, 4, 0}) ASSERT_EQ(ObjListInsert(heap, &list, v, 0x7FFFFFFF), mgNoErr);
    ASSERT_EQ(GetObjSize(heap, list), 48);
    CompactObjList(heap, list);
    // Two entries need 12 bytes, so one call goes from 48 straight to 16, where a single delete
    // gives up at most one step.
    EXPECT_EQ(GetObjSize(heap, list), 16);
    EXPECT_EQ(Entries(), (std::vector<int32>{3, 4}));
}

}  // namespace
