// Tests of values handed to external code: the external layout's sizes,
// LockFlat laying values out with 8-byte pointers, the "external code" (C
// structs over the copy area, as a module compiled against the extcode
// header sees it) writing results, and UnlockUnflat bringing them back;
// refusals and failures leave nothing locked and nothing leaked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "tests/platform/allocfail.h"
#include "tests/types/datatest.h"
#include "types/dataspace.h"
#include "types/lockflat.h"

QB_DATA_TESTS();

namespace {

// A saved-handle list of a given number of entries, freed with the scope.
struct SavedList {
    UHandle h = nullptr;
    // The block is a 4-byte count followed by one 4-byte handle word per entry, so 3 entries take
    // 16 bytes. It starts zeroed: the count is 0 and unused entries read as null, which the
    // failure checks depend on.
    explicit SavedList(int32 entries) {
        h = DSNewHClr(4 + 4 * entries);
        EXPECT_NE(h, nullptr);
    }
    // Frees only the list's own block; the handles named in it belong to the values that were
    // locked.
    ~SavedList() { DSDisposeHandle(h); }
    SavedList(const SavedList &) = delete;
    SavedList &operator=(const SavedList &) = delete;
    int32 count() const { return LoadI32(*h); }
    // Sets the count to 0 and leaves the entries in place, so that unlocking can read them again
    // from the first. It can be const because it writes to the handle's block, not to the member.
    void rewind() const { StoreI32(*h, 0); }
    // Reads any entry within the block, including those past the count; i is not checked against
    // the capacity.
    UHandle entry(int32 i) const { return LoadHandleSlot(*h + 4 + 4 * i); }
};

// A copy area for a value of type td, 8-aligned after misalign bytes.
struct CopyArea {
    // Must stay declared before p, whose initializer takes the address of this vector's storage.
    std::vector<uint64_t> store;
    UPtr p;
    // The division rounds down, so two words are added to cover the remainder with room to spare:
    // a 56-byte layout gives 56 / 8 + 2 = 9 words, or 72 bytes. The fill is nonzero, so a null
    // pointer seen in the copy must have been written there by LockFlat.
    explicit CopyArea(ConstTDPtr td, int32 misalign = 0)
        : store(size_t(ExtCodeDataSize(td) + misalign) / 8 + 2, 0xA5A5A5A5A5A5A5A5u),
          p(reinterpret_cast<UPtr>(store.data()) + misalign) {}
    template <typename T>
    T *as() const {
        return reinterpret_cast<T *>(p);
    }
};

// The value of type notation with its descriptor in a handle, as compiled
// code passes it, and a list sized by CountDSHandles.
struct Locked {
    TDInHandle type;
    DataValue value;
    // misalign shifts only the value's address; the copy area has an offset of its own.
    explicit Locked(const char *notation, int32 misalign = 0)
        : type(notation), value(notation, DataValue::kInflated, misalign) {}
    // The result depends on the value's present contents, as array elements with handles count
    // too, so call it after the arrays have been sized. A []string of 3 elements gives 4: the
    // array and its strings.
    int32 Count() const {
        int32 n = 0;
        CountDSHandles(type.td(), value.p(), &n);
        return n;
    }
    MgErr Lock(UPtr copy, UHandle list) const { return LockFlat(value.p(), copy, type.h, type.offset, list); }
    // Rewinds before unlocking, which suits a list holding one value. Where several values share a
    // list, a rewind before the second would hand it the first one's entries, so such tests call
    // UnlockUnflat directly.
    MgErr Unlock(UPtr copy, const SavedList &list) const {
        list.rewind();
        return UnlockUnflat(value.p(), copy, type.h, type.offset, list.h);
    }
};

// The characters carry no terminator to rely on; their length is the int32 stored in the 4 bytes
// just before them. A null pointer gives "<null>", which keeps it distinct from an empty string.
std::string CString(const char *chars) {
    if (!chars) return "<null>";
    int32 n;
    memcpy(&n, chars - 4, sizeof n);
    return std::string(chars, size_t(n));
}

TEST(ExtCodeLayout, StringsAndArraysArePointers) {
    struct Case {
        const char *td;
        int32 size, align;  // align: where a value placed at offset 1 starts
    } cases[] = {
        {"string", 8, 8},
        {"string(0x37)", 8, 8},
        {"[]dbl", 8, 8},
        {"[,]string", 8, 8},
        {"typedef(0, \"t\", string)", 8, 8},
        {"{i32, string}", 16, 8},
        {"{string, i16}", 16, 8},
        {"{i8, {i8, string}, i8}", 32, 8},
        {"union{{i16, string}, {i16, i32}}", 16, 8},
        // Without strings and arrays the layout is the data-space layout.
        {"{i8, i16}", 4, 2},
        {"{dbl, i32}", 16, 8},
        {"path", 4, 4},
        {"variant(1)", 16, 8},
        {"sub[]i32", 12, 4},
    };
    for (const Case &c : cases) {
        Bytes td = CheckedTD(c.td);
        // In {i8, {i8, string}, i8} the inner cluster starts at 8 and its pointer at 16, the last
        // i8 lies at 24, and the total of 25 rounds up to 32.
        EXPECT_EQ(ExtCodeDataSize(td.data()), c.size) << c.td;
        // Starting from offset 1 exposes the alignment directly: 1 moves up to 8 for a type
        // holding a pointer, but only to 2 for {i8, i16}.
        EXPECT_EQ(ExtCodeAlignDatum(td.data(), 1), c.align) << c.td;
    }
}

TEST(ExtCodeLayout, PointersFollowTheAlignmentLimit) {
    Bytes td = CheckedTD("{i8, string}");
    {
        ScopedAlignLimit limit(4);
        // With alignment capped at 4 the pointer follows the i8 at offset 4 and ends at 12,
        // instead of starting at 8.
        EXPECT_EQ(ExtCodeDataSize(td.data()), 12);
    }
    // A limit of 0 packs the fields without padding: 1 byte for the i8 and 8 for the pointer make
    // 9.
    ScopedAlignLimit none(0);
    EXPECT_EQ(ExtCodeDataSize(td.data()), 9);
}

// A cluster of flat data and strings, as external code declares it.
struct ExtMixed {
    int32_t n;
    const char *name;
    double x;
    uint8_t flag;
    struct {
        int8_t k;
        char *note;
    } inner;
    int16_t tail;
};

TEST(LockFlat, ClusterOfFlatDataAndStringsRoundTrips) {
    const char *notation = "{i32, string, dbl, bool, {i8, string}, i16}";
    // Offset 3 puts the value at an address that suits none of its wider fields, while the copy
    // area stays 8-aligned for the C struct.
    for (int32 misalign : {0, 3}) {
        SCOPED_TRACE(misalign);
        Locked v(notation, misalign);
        // Stops here if the computed layout and the compiler's struct differ in size, since
        // everything below reads the copy through ExtMixed.
        ASSERT_EQ(ExtCodeDataSize(v.type.td()), int32(sizeof(ExtMixed)));
        StoreI32(v.value.elt(0), 7);
        SetString(v.value.elt(1), "hello");
        double x = 1.5;
        // Copied bytewise because the slot may be misaligned in the value.
        memcpy(v.value.elt(2), &x, sizeof x);
        *v.value.elt(3) = 1;
        // The nested string is reached in two steps: the inner cluster's address, then the offset
        // of its element 1 in the data-space layout.
        UPtr noteSlot = v.value.elt(4) + ClusterEltOffset(v.value.eltTD(4), 1);
        SetString(noteSlot, "note");
        int16 tail = -3;
        memcpy(v.value.elt(5), &tail, sizeof tail);

        // Snapshot of the value's own bytes, to show that locking writes to the copy and not to
        // the value.
        std::vector<uint8> before(v.value.p(), v.value.end());
        SavedList list(v.Count());
        // Taken after the list is allocated, so the list's own handle is part of the baseline.
        LiveHandleCounts handles = CountLiveHandles();
        CopyArea copy(v.type.td());
        ASSERT_EQ(v.Lock(copy.p, list.h), mgNoErr);
        // Only the two strings take entries, in the order of the fields; the numbers and the
        // boolean take none.
        EXPECT_EQ(list.count(), 2);
        EXPECT_EQ(list.entry(0), LoadHandleSlot(v.value.elt(1)));
        EXPECT_EQ(list.entry(1), LoadHandleSlot(noteSlot));
        EXPECT_EQ(std::vector<uint8>(v.value.p(), v.value.end()), before) << "the value is left alone";

        // The external code reads its arguments and writes results.
        ExtMixed *ext = copy.as<ExtMixed>();
        EXPECT_EQ(ext->n, 7);
        EXPECT_EQ(CString(ext->name), "hello");
        EXPECT_EQ(ext->x, 1.5);
        EXPECT_EQ(ext->flag, 1);
        EXPECT_EQ(CString(ext->inner.note), "note");
        EXPECT_EQ(ext->tail, -3);
        ext->n = 42;
        ext->x = -2.25;
        ext->inner.k = 9;
        // This pointer leads into the string's own block, so the change needs no copying back. The
        // writes to n, x, k and tail land in the copy and reach the value only through the unlock.
        ext->inner.note[0] = 'N';
        ext->tail = 100;

        ASSERT_EQ(v.Unlock(copy.p, list), mgNoErr);
        EXPECT_EQ(LoadI32(v.value.elt(0)), 42);
        memcpy(&x, v.value.elt(2), sizeof x);
        EXPECT_EQ(x, -2.25);
        EXPECT_EQ(int8(*v.value.elt(4)), 9);
        EXPECT_EQ(GetString(v.value.elt(1)), "hello");
        EXPECT_EQ(GetString(noteSlot), "Note");
        memcpy(&tail, v.value.elt(5), sizeof tail);
        EXPECT_EQ(tail, 100);
        // The copy's pointer words hold their handles again.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ext->name), reinterpret_cast<uintptr_t>(LoadHandleSlot(v.value.elt(1))));
        // Unlocking has counted up from 0 again past both entries, ending where locking left off.
        EXPECT_EQ(list.count(), 2);
        EXPECT_EQ(CountLiveHandles(), handles);
    }
}

TEST(LockFlat, EmptyAndMissingHandlesGiveNullPointers) {
    Locked v("{string, string(0x37), []i32, []string}");
    DSDisposeHandle(LoadHandleSlot(v.value.elt(0)));  // a string with no handle
    // The slot is cleared after the dispose so that it no longer names a freed handle.
    StoreHandleSlot(v.value.elt(0), nullptr);
    SetString(v.value.elt(1), "");
    SavedList list(v.Count());
    CopyArea copy(v.type.td());
    ASSERT_EQ(v.Lock(copy.p, list.h), mgNoErr);
    void *const *ext = copy.as<void *>();
    for (int32 i = 0; i < 4; i++) EXPECT_EQ(ext[i], nullptr) << i;
    // A null handle still uses up an entry. That keeps entries and slots in step when the unlock
    // walks the type a second time.
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.entry(0), nullptr);
    // An empty array may have a real handle although external code sees null; the entry keeps that
    // handle so the unlock can restore it.
    EXPECT_EQ(list.entry(2), LoadHandleSlot(v.value.elt(2)));
    EXPECT_EQ(list.entry(3), LoadHandleSlot(v.value.elt(3)));
    ASSERT_EQ(v.Unlock(copy.p, list), mgNoErr);
    // The slot that had no handle comes back as null, while the empty array's word below holds its
    // handle again.
    EXPECT_EQ(ext[0], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ext[2]), reinterpret_cast<uintptr_t>(LoadHandleSlot(v.value.elt(2))));
}

TEST(LockFlat, ArraysOfNumbersAreReachedInPlace) {
    Locked v("{[]i32, [,]dbl}");
    ConstTDPtr ints = v.value.eltTD(0), reals = v.value.eltTD(1);
    SetArray<int32>(ints, v.value.elt(0), {3}, {1, 2, 3});
    SetArray<double>(reals, v.value.elt(1), {2, 2}, {1, 2, 3, 4});
    SavedList list(v.Count());
    CopyArea copy(v.type.td());
    ASSERT_EQ(v.Lock(copy.p, list.h), mgNoErr);
    struct Ext {
        int32_t *ints;
        double *reals;
    } *ext = copy.as<Ext>();
    // The dimension sizes lie at the dimension block's end rounded up to the
    // element's alignment before element 0.
    EXPECT_EQ(reinterpret_cast<int32_t *>(ext->ints)[-1], 3);
    // Two dimension sizes fill 8 bytes, so the first double follows with no padding and the sizes
    // are the two int32 words before it.
    EXPECT_EQ(reinterpret_cast<int32_t *>(ext->reals)[-2], 2);
    EXPECT_EQ(reinterpret_cast<int32_t *>(ext->reals)[-1], 2);
    EXPECT_EQ(ext->ints[2], 3);
    EXPECT_EQ(ext->reals[3], 4.0);
    ext->ints[0] = -1;
    ext->reals[1] = 0.5;
    // Checked before the unlock: the pointer leads into the array's own block, so the value
    // already shows the write.
    EXPECT_EQ(GetArray<int32>(ints, v.value.elt(0)), (std::vector<int32>{-1, 2, 3})) << "written in place";
    ASSERT_EQ(v.Unlock(copy.p, list), mgNoErr);
    EXPECT_EQ(GetArray<double>(reals, v.value.elt(1)), (std::vector<double>{1, 0.5, 3, 4}));
}

// Makes the 1-D array in slot (of type arrayTD) hold n default elements.
void SizeArray(ConstTDPtr arrayTD, UPtr slot, int32 n) {
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayEltTD(arrayTD), 1, slot, n), mgNoErr);
    StoreI32(*LoadHandleSlot(slot), n);
}

TEST(LockFlat, ArraysOfStringsAreLaidOutWithPointers) {
    Locked v("[]string");
    SizeArray(v.value.td(), v.value.p(), 3);
    const char *texts[] = {"alpha", "", "gamma"};
    for (int32 i = 0; i < 3; i++) SetString(ArrayElt(v.value.td(), v.value.p(), i), texts[i]);
    SavedList list(v.Count());
    LiveHandleCounts handles = CountLiveHandles();
    // One entry for the array and one for each of its 3 strings, the empty one included.
    ASSERT_EQ(v.Count(), 4);
    CopyArea copy(v.type.td());
    ASSERT_EQ(v.Lock(copy.p, list.h), mgNoErr);
    EXPECT_EQ(list.count(), 4);
    // The array's 4-byte handle words cannot hold 8-byte pointers, so its elements are laid out in
    // a second block, and that block's handle is saved in the list for the unlock to free.
    EXPECT_NE(list.entry(0), LoadHandleSlot(v.value.p())) << "the laid-out block takes the array's entry";
    for (int32 i = 0; i < 3; i++)
        EXPECT_EQ(list.entry(1 + i), LoadHandleSlot(ArrayElt(v.value.td(), v.value.p(), i))) << i;

    // The copy area holds a single pointer, and following it gives element 0 of the laid-out
    // block.
    char **strings = *copy.as<char **>();
    // The single size takes 4 bytes and element 0 is aligned to 8, so 4 bytes of padding lie
    // between them and the size is at [-2], not [-1].
    EXPECT_EQ(reinterpret_cast<int32_t *>(strings)[-2], 3);
    EXPECT_EQ(CString(strings[0]), "alpha");
    EXPECT_EQ(strings[1], nullptr);
    EXPECT_EQ(CString(strings[2]), "gamma");
    strings[2][0] = 'G';

    ASSERT_EQ(v.Unlock(copy.p, list), mgNoErr);
    EXPECT_EQ(GetString(ArrayElt(v.value.td(), v.value.p(), 2)), "Gamma");
    EXPECT_EQ(list.entry(0), nullptr) << "the freed block is not left named";
    // The baseline predates the lock, so a laid-out block that was not freed would show as an
    // extra handle.
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST(LockFlat, NestedArraysAndClustersInsideArraysRoundTrip) {
    // Each element: a number, a string and an array of numbers, stride 24
    // in the external layout against 12 in the value.
    Locked v("{i16, []{i32, string, []i32}}");
    ConstTDPtr arrayTD = v.value.eltTD(1);
    ConstTDPtr eltTD = ArrayEltTD(arrayTD);
    // The number sits at 0 and the two pointers at 8 and 16. The 4 bytes after the number are
    // padding.
    ASSERT_EQ(ExtCodeDataSize(eltTD), 24);
    UPtr arraySlot = v.value.elt(1);
    SizeArray(arrayTD, arraySlot, 2);
    for (int32 i = 0; i < 2; i++) {
        UPtr e = ArrayElt(arrayTD, arraySlot, i);
        StoreI32(e, 10 + i);
        SetString(e + ClusterEltOffset(eltTD, 1), i ? "two" : "one");
        // Row i holds i + 1 numbers, {4} and then {5, 6}, so mixing up the elements would show in
        // both sizes and contents.
        SetArray<int32>(NthTDPtr(eltTD, 2), e + ClusterEltOffset(eltTD, 2), {i + 1},
                        i ? std::vector<int32>{5, 6} : std::vector<int32>{4});
    }
    SavedList list(v.Count());
    LiveHandleCounts handles = CountLiveHandles();
    // One for the outer array, plus a string and a number array for each of its 2 elements: 1 + 2
    // * 2 = 5.
    ASSERT_EQ(v.Count(), 5);
    CopyArea copy(v.type.td());
    ASSERT_EQ(v.Lock(copy.p, list.h), mgNoErr);
    EXPECT_EQ(list.count(), 5);

    struct ExtElt {
        int32_t n;
        char *s;
        int32_t *values;
    };
    struct Ext {
        int16_t k;
        ExtElt *elts;
    } *ext = copy.as<Ext>();
    // The C element must have the stride checked above, or indexing elts[1] would land inside the
    // wrong element.
    static_assert(sizeof(ExtElt) == 24);
    EXPECT_EQ(ext->elts[0].n, 10);
    EXPECT_EQ(ext->elts[1].n, 11);
    EXPECT_EQ(CString(ext->elts[1].s), "two");
    EXPECT_EQ(ext->elts[1].values[-1], 2);
    EXPECT_EQ(ext->elts[1].values[1], 6);
    ext->k = 77;
    // The numbers live in the laid-out block, so the unlock has to copy them back from stride 24
    // to stride 12. The string and the inner array are changed in their own blocks.
    ext->elts[0].n = -10;
    ext->elts[1].n = -11;
    ext->elts[0].s[0] = 'O';
    ext->elts[1].values[0] = 50;

    ASSERT_EQ(v.Unlock(copy.p, list), mgNoErr);
    int16 k;
    memcpy(&k, v.value.elt(0), sizeof k);
    EXPECT_EQ(k, 77);
    for (int32 i = 0; i < 2; i++) EXPECT_EQ(LoadI32(ArrayElt(arrayTD, arraySlot, i)), -10 - i);
    UPtr e0 = ArrayElt(arrayTD, arraySlot, 0), e1 = ArrayElt(arrayTD, arraySlot, 1);
    EXPECT_EQ(GetString(e0 + ClusterEltOffset(eltTD, 1)), "One");
    EXPECT_EQ(GetArray<int32>(NthTDPtr(eltTD, 2), e1 + ClusterEltOffset(eltTD, 2)), (std::vector<int32>{50, 6}));
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST(LockFlat, ArraysOfArraysOfStrings) {
    Locked v("[][]string");
    ConstTDPtr innerTD = ArrayEltTD(v.value.td());
    SizeArray(v.value.td(), v.value.p(), 2);
    for (int32 i = 0; i < 2; i++) {
        UPtr inner = ArrayElt(v.value.td(), v.value.p(), i);
        SizeArray(innerTD, inner, i + 1);
        // Row 0 gets "a" and row 1 gets "b" and "c", so every string differs.
        for (int32 j = 0; j <= i; j++) SetString(ArrayElt(innerTD, inner, j), std::string(1, char('a' + i + j)));
    }
    SavedList list(v.Count());
    LiveHandleCounts handles = CountLiveHandles();
    // The outer array, its 2 rows, and 1 + 2 strings.
    ASSERT_EQ(v.Count(), 1 + 2 + 3);
    CopyArea copy(v.type.td());
    ASSERT_EQ(v.Lock(copy.p, list.h), mgNoErr);
    // Both array levels hold handles, so both are laid out again with pointers: rows leads to the
    // row pointers, and each of those to string pointers.
    char ***rows = *copy.as<char ***>();
    EXPECT_EQ(CString(rows[0][0]), "a");
    EXPECT_EQ(CString(rows[1][0]), "b");
    EXPECT_EQ(CString(rows[1][1]), "c");
    EXPECT_EQ(reinterpret_cast<int32_t *>(rows[1])[-2], 2);
    ASSERT_EQ(v.Unlock(copy.p, list), mgNoErr);
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST(LockFlat, OneListServesSeveralValuesInTurn) {
    Locked a("string"), b("[]string");
    SetString(a.value.p(), "first");
    SizeArray(b.value.td(), b.value.p(), 2);
    SetString(ArrayElt(b.value.td(), b.value.p(), 1), "second");
    // a needs 1 entry and b needs 3, for the array and its 2 strings.
    SavedList list(a.Count() + b.Count());
    LiveHandleCounts handles = CountLiveHandles();
    CopyArea copyA(a.type.td()), copyB(b.type.td());
    ASSERT_EQ(a.Lock(copyA.p, list.h), mgNoErr);
    // Appends after a's entry, since the count is not reset between the two locks.
    ASSERT_EQ(b.Lock(copyB.p, list.h), mgNoErr);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.entry(0), LoadHandleSlot(a.value.p()));
    char **strings = *copyB.as<char **>();
    strings[1][0] = 'S';
    // A single rewind covers both values. They must then be unlocked in the order they were
    // locked, as each call goes on from the count the last one left.
    list.rewind();
    ASSERT_EQ(UnlockUnflat(a.value.p(), copyA.p, a.type.h, a.type.offset, list.h), mgNoErr);
    ASSERT_EQ(UnlockUnflat(b.value.p(), copyB.p, b.type.h, b.type.offset, list.h), mgNoErr);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(GetString(ArrayElt(b.value.td(), b.value.p(), 1)), "Second");
    EXPECT_EQ(CountLiveHandles(), handles);

    // A failure on the second value takes back only its own entries.
    SavedList small(a.Count() + 1);
    // The baseline is taken again because the second list is now alive as well.
    handles = CountLiveHandles();
    ASSERT_EQ(a.Lock(copyA.p, small.h), mgNoErr);
    // The list has 2 entries and a uses the first, so b finds room for one of the 3 it needs.
    EXPECT_EQ(b.Lock(copyB.p, small.h), mgErrArg);
    EXPECT_EQ(small.count(), 1);
    EXPECT_EQ(small.entry(0), LoadHandleSlot(a.value.p()));
    EXPECT_EQ(small.entry(1), nullptr);
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST(LockFlat, UnionsLockTheSelectedMemberAndKeepTheirSelector) {
    Locked v("union{{i16, string}, {i16, i32}}");
    // A new union selects member 0, the one with the string, so no selector is written here.
    ConstTDPtr member = NthTDPtr(v.value.td(), 0);
    SetString(v.value.p() + ClusterEltOffset(member, 1), "u");
    struct Ext {
        int16_t selector;
        char *s;
    };
    {
        SavedList list(v.Count());
        CopyArea copy(v.type.td());
        ASSERT_EQ(v.Lock(copy.p, list.h), mgNoErr);
        // Only the selected member is walked; the other has no handle to add in any case.
        EXPECT_EQ(list.count(), 1);
        Ext *ext = copy.as<Ext>();
        EXPECT_EQ(CString(ext->s), "u");
        ext->selector = 1;  // would make the string's handle word a number
        ASSERT_EQ(v.Unlock(copy.p, list), mgNoErr);
        int16 selector;
        memcpy(&selector, v.value.p(), sizeof selector);
        // The external write to the selector is dropped, so the string's handle word is still read
        // as a handle.
        EXPECT_EQ(selector, 0);
        EXPECT_EQ(GetString(v.value.p() + ClusterEltOffset(member, 1)), "u");
    }
    // A selector out of range: nothing is locked.
    int16 bad = 5, good = 0;
    memcpy(v.value.p(), &bad, sizeof bad);
    SavedList list(2);
    CopyArea copy(v.type.td());
    EXPECT_EQ(v.Lock(copy.p, list.h), mgNoErr);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(v.Unlock(copy.p, list), mgNoErr);
    // Puts a valid selector back before v leaves scope, so that it is a well-formed value again.
    memcpy(v.value.p(), &good, sizeof good);
}

TEST(LockFlat, FlatValuesNeedNoCopyAreaButHandlesDo) {
    Locked flat("{i32, dbl, variant(1)}");
    // Neither a copy area nor a list is needed when the type holds no handles.
    EXPECT_EQ(flat.Lock(nullptr, nullptr), mgNoErr);
    EXPECT_EQ(UnlockUnflat(flat.value.p(), nullptr, flat.type.h, flat.type.offset, nullptr), mgNoErr);

    for (const char *notation : {"{i32, string}", "[]i32", "union{{i16, dbl}, {i16, []i8}}", "{path}"}) {
        Locked v(notation);
        SavedList list(4);
        std::vector<uint8> before(v.value.p(), v.value.end());
        // The refusal goes by the type, not the contents: the union is refused although its
        // selected member {i16, dbl} holds no handle.
        EXPECT_EQ(v.Lock(nullptr, list.h), mgErrArg) << notation;
        EXPECT_EQ(list.count(), 0) << notation;
        EXPECT_EQ(UnlockUnflat(v.value.p(), nullptr, v.type.h, v.type.offset, list.h), mgErrArg);
        EXPECT_EQ(std::vector<uint8>(v.value.p(), v.value.end()), before) << notation;
    }
    // A flat value copies through the copy area both ways.
    CopyArea copy(flat.type.td());
    StoreI32(flat.value.p(), 5);
    ASSERT_EQ(flat.Lock(copy.p, nullptr), mgNoErr);
    EXPECT_EQ(*copy.as<int32_t>(), 5);
    *copy.as<int32_t>() = 6;
    ASSERT_EQ(UnlockUnflat(flat.value.p(), copy.p, flat.type.h, flat.type.offset, nullptr), mgNoErr);
    EXPECT_EQ(LoadI32(flat.value.p()), 6);
}

// Runs a failing LockFlat and checks that nothing stays locked: the list as
// before, the copy the value's flat data with null pointers, and an
// UnlockUnflat called regardless changes nothing.
void ExpectNothingLocked(const Locked &v, const SavedList &list, MgErr expected) {
    LiveHandleCounts handles = CountLiveHandles();
    std::vector<uint8> before(v.value.p(), v.value.end());
    CopyArea copy(v.type.td());
    EXPECT_EQ(v.Lock(copy.p, list.h), expected);
    EXPECT_EQ(list.count(), 0);
    // The list's room is worked out from its block: 24 bytes less the count, divided by 4, gives 5
    // entries.
    int32 capacity = (DSGetHandleSize(list.h) - 4) / 4;
    for (int32 i = 0; i < capacity; i++) EXPECT_EQ(list.entry(i), nullptr) << i;
    EXPECT_EQ(CountLiveHandles(), handles);
    EXPECT_EQ(LoadI32(copy.p), LoadI32(v.value.p()));
    // Succeeds on the undone copy, since the empty entries leave nothing to restore or free.
    EXPECT_EQ(v.Unlock(copy.p, list), mgNoErr);
    EXPECT_EQ(std::vector<uint8>(v.value.p(), v.value.end()), before);
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST(LockFlat, TypesWithoutAPointerFormAreRefusedAndUndone) {
    // The path comes last, so the string and the laid-out array before it are already locked when
    // it is refused and have to be undone.
    Locked v("{i32, string, []string, path}");
    StoreI32(v.value.p(), 123);
    SizeArray(v.value.eltTD(2), v.value.elt(2), 2);
    // The list has full room, so the refusal can come only from the type.
    SavedList list(v.Count());
    ExpectNothingLocked(v, list, mgErrNotSupported);

    Locked paths("{i32, []path}");
    StoreI32(paths.value.p(), 5);
    // The array gets 2 elements, so the refused type is met inside a filled array.
    SizeArray(paths.value.eltTD(1), paths.value.elt(1), 2);
    SavedList pathList(paths.Count());
    ExpectNothingLocked(paths, pathList, mgErrNotSupported);
}

TEST(LockFlat, AListTooSmallIsRefusedAndUndone) {
    Locked v("{i32, []string, string}");
    StoreI32(v.value.p(), 9);
    SizeArray(v.value.eltTD(1), v.value.elt(1), 2);
    // The value needs 4 entries: the array, its 2 strings and the last string. Trying room for 0
    // to 3 makes the list run out at a different point each time.
    for (int32 room = 0; room < v.Count(); room++) {
        SCOPED_TRACE(room);
        SavedList list(room);
        ExpectNothingLocked(v, list, mgErrArg);
    }
    // The temporary copy area lives until the end of the whole expression, so its pointer is valid
    // during the call.
    EXPECT_EQ(v.Lock(CopyArea(v.type.td()).p, nullptr), mgErrArg);
}

TEST(LockFlat, AllocationFailuresLeaveNothingLocked) {
    // Every array here has elements with handles, so each needs a block of its own: the outer
    // array, its 2 inner arrays and the last one.
    Locked v("{[]{i32, []string}, []string}");
    ConstTDPtr outer = v.value.eltTD(0);
    ConstTDPtr eltTD = ArrayEltTD(outer);
    SizeArray(outer, v.value.elt(0), 2);
    for (int32 i = 0; i < 2; i++) {
        UPtr inner = ArrayElt(outer, v.value.elt(0), i) + ClusterEltOffset(eltTD, 1);
        SizeArray(NthTDPtr(eltTD, 1), inner, 2);
    }
    SizeArray(v.value.eltTD(1), v.value.elt(1), 1);
    SavedList list(v.Count());
    int32 runs = ExpectAllocFailuresHandled("LockFlat", [&](AllocFailureRun &run) {
        list.rewind();
        // Allocated before Arm, so that only LockFlat's own allocations are made to fail.
        CopyArea copy(v.type.td());
        run.Arm();
        MgErr err = v.Lock(copy.p, list.h);
        run.Disarm();
        if (err) {
            // A failure part of the way through must also take back the entries added before it.
            EXPECT_EQ(list.count(), 0);
        } else {
            EXPECT_EQ(v.Unlock(copy.p, list), mgNoErr);
        }
        // Hands the result to the driver, which uses it to tell a failed run from the one that
        // succeeds.
        return err;
    });
    EXPECT_EQ(runs, 5) << "four array blocks, then success";
}

TEST(LockFlat, TheDescriptorIsTakenFromItsHandleAndOffset) {
    Locked v("string");
    SavedList list(1);
    CopyArea copy(v.type.td());
    // Each call spoils one argument, in turn the descriptor handle, the value and the offset, and
    // leaves the others valid.
    EXPECT_EQ(LockFlat(v.value.p(), copy.p, nullptr, 0, list.h), mgErrArg);
    EXPECT_EQ(LockFlat(nullptr, copy.p, v.type.h, v.type.offset, list.h), mgErrArg);
    EXPECT_EQ(LockFlat(v.value.p(), copy.p, v.type.h, -1, list.h), mgErrArg);
    EXPECT_EQ(list.count(), 0);
}

}  // namespace
