// Copying values of one type: handles of the destination reused, strings of
// every capacity, variable, bounded and fixed arrays, flat values as one
// block, the old boolean form both ways, unions changing member, the kinds
// whose bytes are their value, the string, path and handle helpers, resets
// to the default, and memory failing at each allocation. LeakSanitizer
// checks that every value is freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/numeric.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "tests/platform/allocfail.h"
#include "tests/types/datatest.h"
#include "types/datamgr.h"
#include "types/dataview.h"

namespace {

QB_DATA_TESTS();

// A descriptor in a DS handle, for the entry points that take one.
struct TDHandle {
    UHandle h = nullptr;
    // The lead bytes come before the descriptor, so a test can check that a nonzero offset is
    // honoured: with lead 6, the same 6 is passed to CopyData2HO.
    explicit TDHandle(const Bytes &td, int32 lead = 0) {
        h = DSNewHClr(lead + int32(td.size()));
        EXPECT_NE(h, nullptr);
        // EXPECT_NE records a failure but does not stop, so the pointer is tested again before the
        // bytes are written.
        if (h) memcpy(*h + lead, td.data(), td.size());
    }
    ~TDHandle() {
        if (h) DSDisposeHandle(h);
    }
};

// ---- Strings and clusters ----

TEST(CopyData, ClusterReusesTheDestinationStringHandle) {
    DataValue src("{string, i32}"), dst("{string, i32}");
    SetString(src.elt(0), "abc");
    StoreI32(src.elt(1), 5);
    SetString(dst.elt(0), "xy");
    // The slot is read before the copy because only the handle's identity, not its text, can show
    // that it was reused.
    UHandle before = LoadHandleSlot(dst.elt(0));
    ASSERT_EQ(CopyData(src.td(), src.p(), dst.p()), mgNoErr);
    EXPECT_EQ(LoadHandleSlot(dst.elt(0)), before);
    // Four bytes of length word plus the three of "abc"; there is no terminating zero.
    EXPECT_EQ(DSSizeAt(dst.elt(0)), 7);
    EXPECT_EQ(GetString(dst.elt(0)), "abc");
    EXPECT_EQ(LoadI32(dst.elt(1)), 5);
    // The copy is deep: if both slots held one handle, two values would own it and freeing them
    // would free it twice.
    EXPECT_NE(LoadHandleSlot(src.elt(0)), LoadHandleSlot(dst.elt(0)));
}

TEST(CopyData, StringsOfEveryCapacity) {
    struct Case {
        const char *td;
        std::string source;
        // The result word expected from CopyData, which is mgNoErr in each row.
        MgErr err;
        std::string text;  // the destination's text afterwards
        // For a fixed string this is the capacity and not the source text's length: "ab" in a
        // string<fixed 4> gives 4, with two zero bytes filling the rest.
        int32 length;      // its length word
    } cases[] = {
        {"string", "hello", mgNoErr, "hello", 5},
        {"string", "", mgNoErr, "", 0},
        {"string<3>", "hel", mgNoErr, "hel", 3},
        {"string<8>", "hi", mgNoErr, "hi", 2},
        {"string<fixed 4>", "ab", mgNoErr, std::string("ab\0\0", 4), 4},
        {"string(0x37)<fixed 2>", "xy", mgNoErr, "xy", 2},
    };
    for (const Case &c : cases) {
        DataValue src(c.td), dst(c.td);
        // The size code is the int32 at byte 4 of the descriptor. Bounded and fixed strings have a
        // handle of 4 bytes plus their capacity, so their text is written in place instead of
        // through SetString.
        bool variable = TDReadI32(src.td(), 4) == kTDSizeVariable;
        if (variable) {
            SetString(src.p(), c.source);
            SetString(dst.p(), "zz");
        } else {
            SetStringInPlace(src.p(), c.source);
            SetStringInPlace(dst.p(), "zz");  // stale text that must not survive
        }
        EXPECT_EQ(CopyData(src.td(), src.p(), dst.p()), c.err) << c.td;
        EXPECT_EQ(HandleI32(dst.p(), 0), c.length) << c.td;
        EXPECT_EQ(GetString(dst.p()), c.text) << c.td;
    }
}

TEST(CopyBndFixString, CapacityMismatchAndSourceLongerThanCapacity) {
    DataValue dst("string<fixed 8>");
    // The handle holds 4 + 8 bytes: a size code of capacity 16 does not match.
    EXPECT_EQ(CopyBndFixString(nullptr, dst.p(), int32(0x80000010)), mgErrArg);
    DataValue src("string");
    SetString(src.p(), "abcdefghijkl");
    // The top bit of the size code marks a fixed string and the low bits give the capacity, here
    // 8. Of the twelve source letters the first eight are kept.
    ASSERT_EQ(CopyBndFixString(LoadHandleSlot(src.p()), dst.p(), int32(0x80000008)), mgNoErr);
    EXPECT_EQ(GetString(dst.p()), "abcdefgh");
    // A bounded destination takes the source's length, not its handle size.
    DataValue bounded("string<6>");
    // Only the length word changes; the handle still holds twelve letters, so a copy guided by
    // handle size would fill all six places of the destination.
    StoreI32(*LoadHandleSlot(src.p()), 2);
    ASSERT_EQ(CopyBndFixString(LoadHandleSlot(src.p()), bounded.p(), 6), mgNoErr);
    EXPECT_EQ(GetString(bounded.p()), "ab");
    // No handle and capacity 0: an empty one is made.
    DataValue none("string<0>", DataValue::kRaw);
    ASSERT_EQ(CopyBndFixString(LoadHandleSlot(src.p()), none.p(), 0), mgNoErr);
    // An empty string with a handle is just its length word.
    EXPECT_EQ(DSSizeAt(none.p()), 4);
    EXPECT_EQ(GetString(none.p()), "");
}

TEST(CopyString, IntoANullSlotAndFromNoSourceAndALyingLengthWord) {
    // With kRaw the slot starts null, so the first CopyString has to make the handle itself.
    DataValue src("string"), dst("string", DataValue::kRaw);
    SetString(src.p(), "text");
    ASSERT_EQ(CopyString(LoadHandleSlot(src.p()), dst.p()), mgNoErr);
    EXPECT_EQ(GetString(dst.p()), "text");
    ASSERT_EQ(CopyString(nullptr, dst.p()), mgNoErr);
    EXPECT_EQ(GetString(dst.p()), "");
    // A null source leaves a real handle that holds a zero length word, so the old text's bytes
    // are given up but the slot is not nulled.
    EXPECT_EQ(DSSizeAt(dst.p()), 4);
    // A length word beyond the handle copies only the bytes that are there.
    StoreI32(*LoadHandleSlot(src.p()), 1000);
    ASSERT_EQ(CopyString(LoadHandleSlot(src.p()), dst.p()), mgNoErr);
    EXPECT_EQ(GetString(dst.p()), "text");
}

// ---- Arrays ----

TEST(CopyData, ArrayOfStringsResizesAndReusesElementHandles) {
    Bytes td = TD("[]string");
    DataValue src(td), dst(td);
    // The call sizes the handle for three elements; the element count in its first word is stored
    // separately on the next line, and ArrayDims and the copy go by that word.
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayEltTD(td.data()), 1, src.p(), 3), mgNoErr);
    StoreI32(*LoadHandleSlot(src.p()), 3);
    // The destination starts longer than the source, so the copy must also free the strings of
    // elements 3 and 4 before the handle shrinks. Forgetting them would show as a leak.
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayEltTD(td.data()), 1, dst.p(), 5), mgNoErr);
    StoreI32(*LoadHandleSlot(dst.p()), 5);
    const char *texts[] = {"one", "two", "three"};
    for (int32 i = 0; i < 3; i++) SetString(ArrayElt(td.data(), src.p(), i), texts[i]);
    for (int32 i = 0; i < 5; i++) SetString(ArrayElt(td.data(), dst.p(), i), "old");
    // Only the three elements that survive the shrinking can keep their handles, so only those are
    // remembered.
    std::vector<UHandle> kept;
    for (int32 i = 0; i < 3; i++) kept.push_back(LoadHandleSlot(ArrayElt(td.data(), dst.p(), i)));

    ASSERT_EQ(CopyData(td.data(), src.p(), dst.p()), mgNoErr);
    EXPECT_EQ(ArrayDims(dst.p(), 1), std::vector<int32>{3});
    // One size word, then three element slots of 4 bytes each. A slot is read with LoadHandleSlot
    // and not through a pointer cast.
    EXPECT_EQ(DSSizeAt(dst.p()), 4 + 3 * 4);
    for (int32 i = 0; i < 3; i++) {
        EXPECT_EQ(GetString(ArrayElt(td.data(), dst.p(), i)), texts[i]);
        EXPECT_EQ(LoadHandleSlot(ArrayElt(td.data(), dst.p(), i)), kept[size_t(i)]);
    }
    // A null source empties the destination.
    DataValue none(td, DataValue::kRaw);
    // The three strings still in the destination have to be freed here as well, since nothing
    // refers to them once the count is 0.
    ASSERT_EQ(CopyData(td.data(), none.p(), dst.p()), mgNoErr);
    EXPECT_EQ(ArrayDims(dst.p(), 1), std::vector<int32>{0});
    // Into a null destination the handle is made.
    DataValue fresh(td, DataValue::kRaw);
    ASSERT_EQ(CopyData(td.data(), src.p(), fresh.p()), mgNoErr);
    EXPECT_EQ(GetString(ArrayElt(td.data(), fresh.p(), 2)), "three");
}

TEST(CopyData, FlatArraysAreOneBlock) {
    Bytes td = TD("[,]dbl");
    DataValue src(td), dst(td), fresh(td, DataValue::kRaw);
    SetArray<double>(td.data(), src.p(), {2, 2}, {1.5, 2.5, 3.5, 4.5});
    SetArray<double>(td.data(), dst.p(), {1, 1}, {9});
    ASSERT_EQ(CopyData(td.data(), src.p(), dst.p()), mgNoErr);
    EXPECT_EQ(GetArray<double>(td.data(), dst.p()), (std::vector<double>{1.5, 2.5, 3.5, 4.5}));
    // Two size words and four doubles: the destination has grown from its single element.
    EXPECT_EQ(DSSizeAt(dst.p()), 8 + 32);
    ASSERT_EQ(CopyData(td.data(), src.p(), fresh.p()), mgNoErr);
    EXPECT_NE(LoadHandleSlot(fresh.p()), LoadHandleSlot(src.p()));
    EXPECT_EQ(GetArray<double>(td.data(), fresh.p()), (std::vector<double>{1.5, 2.5, 3.5, 4.5}));
    // CopyFlatArray from no source: the empty size, cleared.
    ASSERT_EQ(CopyFlatArray(8, nullptr, dst.p()), mgNoErr);
    EXPECT_EQ(DSSizeAt(dst.p()), 8);
    EXPECT_EQ(ArrayDims(dst.p(), 2), (std::vector<int32>{0, 0}));
}

TEST(CopyData, BoundedAndFixedArraysNeedTheirCapacityOnBothSides) {
    Bytes fixed = TD("[fixed 2, fixed 3]string");
    DataValue src(fixed), dst(fixed);
    // Each element gets its own letter, a to f in storage order, so a copy that mixes up rows and
    // columns cannot pass.
    for (int32 i = 0; i < 6; i++) SetString(ArrayElt(fixed.data(), src.p(), i), std::string(1, char('a' + i)));
    ASSERT_EQ(CopyData(fixed.data(), src.p(), dst.p()), mgNoErr);
    EXPECT_EQ(ArrayDims(dst.p(), 2), (std::vector<int32>{2, 3}));
    for (int32 i = 0; i < 6; i++)
        EXPECT_EQ(GetString(ArrayElt(fixed.data(), dst.p(), i)), std::string(1, char('a' + i)));

    Bytes bounded = TD("[10]i32");
    DataValue bsrc(bounded), bdst(bounded);
    // The last argument is the capacity: three elements are in use, but the handle has room for
    // ten.
    SetArray<int32>(bounded.data(), bsrc.p(), {3}, {7, 8, 9}, 10);
    ASSERT_EQ(CopyData(bounded.data(), bsrc.p(), bdst.p()), mgNoErr);
    EXPECT_EQ(GetArray<int32>(bounded.data(), bdst.p()), (std::vector<int32>{7, 8, 9}));
    // The handle keeps its full capacity of ten int32 values even though the size word says 3.
    EXPECT_EQ(DSSizeAt(bdst.p()), 4 + 40);
    // A destination with room for another count is refused.
    ASSERT_EQ(DSSetHandleSize(LoadHandleSlot(bdst.p()), 4 + 36), mgNoErr);
    EXPECT_EQ(CopyData(bounded.data(), bsrc.p(), bdst.p()), mgErrMemFull);
    // A null source clears the sizes.
    DataValue none(bounded, DataValue::kRaw);
    // The former source serves as destination because bdst no longer has the capacity that the
    // copy demands.
    ASSERT_EQ(CopyData(bounded.data(), none.p(), bsrc.p()), mgNoErr);
    EXPECT_EQ(ArrayDims(bsrc.p(), 1), std::vector<int32>{0});
}

// ---- The old boolean form ----

TEST(CopyData2HO, BooleanTrueBecomesTheWord8000AndBack) {
    // The descriptor describes the source, and its kind picks the direction: bool writes the old
    // word, code(0x20) reads it. The flag kCopyOldForm is the same both ways.
    TDHandle boolTD(TD("bool"), 6), oldTD(TD("code(0x20)"));
    uint8 b = 1;
    // The filler is neither 0 nor 0x8000, so a conversion that writes just one of the two bytes is
    // noticed.
    uint8 word[2] = {0xAA, 0xAA};
    ASSERT_EQ(CopyData2HO(boolTD.h, 6, &b, word, kCopyOldForm), mgNoErr);
    EXPECT_EQ(LoadNum<uint16>(word), 0x8000);
    b = 0;
    ASSERT_EQ(CopyData2HO(boolTD.h, 6, &b, word, kCopyOldForm), mgNoErr);
    EXPECT_EQ(LoadNum<uint16>(word), 0);
    // Reading looks at bit 15 alone: 0x8001 is true, and 0x7FFF below is false although it is not
    // zero.
    StoreNum<uint16>(word, 0x8001);
    ASSERT_EQ(CopyData2HO(oldTD.h, 0, word, &b, kCopyOldForm), mgNoErr);
    EXPECT_EQ(b, 1);
    StoreNum<uint16>(word, 0x7FFF);
    ASSERT_EQ(CopyData2HO(oldTD.h, 0, word, &b, kCopyOldForm), mgNoErr);
    EXPECT_EQ(b, 0);
}

TEST(CopyData2HO, BooleanArraysArePackedPerRunAndUnpackedAgain) {
    struct Case {
        std::vector<int32> dims;
        // Words are counted per run of the last dimension, rounded up: {2, 17} has two runs of two
        // words, so 4, where packing all 34 booleans together would need only 3. A zero dimension
        // gives no words.
        int32 words;
    } cases[] = {{{20}, 2}, {{16}, 1}, {{0}, 0}, {{2, 17}, 4}, {{3, 0}, 0}};
    for (const Case &c : cases) {
        std::string arr = c.dims.size() == 1 ? "[]" : "[,]";
        Bytes cur = TD(arr + "bool"), old = TD(arr + "code(0x20)");
        TDHandle curH(cur), oldH(old);
        // The packed array starts without a handle and the unpacked one with an empty default, so
        // both making and resizing a handle are covered.
        DataValue src(cur), packed(old, DataValue::kRaw), back(cur);
        int32 count = 1;
        for (int32 d : c.dims) count *= d;
        std::vector<uint8> bools(static_cast<size_t>(count));
        // A period of three does not divide sixteen, so the pattern differs from word to word and
        // a shifted word or bit shows up.
        for (int32 i = 0; i < count; i++) bools[size_t(i)] = (i % 3 == 0) ? 1 : 0;
        SetArray<uint8>(cur.data(), src.p(), c.dims, bools);
        int32 n = int32(c.dims.size());

        ASSERT_EQ(CopyData2HO(curH.h, 0, src.p(), packed.p(), kCopyOldForm), mgNoErr);
        EXPECT_EQ(DSSizeAt(packed.p()), 4 * n + 2 * c.words);
        EXPECT_EQ(ArrayDims(packed.p(), n), c.dims);
        // Each run of the last dimension starts a new word, first in bit 15.
        int32 last = c.dims.back(), perRun = (last + 15) / 16;
        // Taken after the copy, because the handle's block exists only from then on; the words
        // follow the n sizes.
        UPtr words = *LoadHandleSlot(packed.p()) + 4 * n;
        // When a dimension is 0 the count is 0 too, so the body never divides by a last dimension
        // of 0.
        for (int32 i = 0; i < count; i++) {
            int32 run = i / last, at = i % last;
            // For {2, 17}, boolean 18 is at position 1 of run 1. With perRun 2 it lies in word 1 *
            // 2 + 0 = 2, at bit 14.
            uint16 w = LoadNum<uint16>(words + 2 * (run * perRun + at / 16));
            EXPECT_EQ((w >> (15 - at % 16)) & 1, bools[size_t(i)]) << "boolean " << i;
        }

        ASSERT_EQ(CopyData2HO(oldH.h, 0, packed.p(), back.p(), kCopyOldForm), mgNoErr);
        EXPECT_EQ(ArrayDims(back.p(), n), c.dims);
        EXPECT_EQ(GetArray<uint8>(cur.data(), back.p()), bools);
        // Unpacked booleans take a byte each: {2, 17} gives 8 + 34 = 42 bytes.
        EXPECT_EQ(DSSizeAt(back.p()), 4 * n + count);
    }
}

TEST(CopyData2HO, ClustersWithBooleansChangeLayout) {
    // {bool, u8, bool, i16} is 1+1+1(+1)+2 = 6 bytes; with old booleans
    // {w, u8, (pad) w, i16} is 2+1+1+2+2 = 8.
    Bytes cur = TD("{bool, u8, bool, i16}"), old = TD("{code(0x20), u8, code(0x20), i16}");
    TDHandle curH(cur), oldH(old);
    DataValue src(cur), mid(old), back(cur);
    // The rest of the test relies on these layouts, so a wrong size ends it before bytes are
    // compared.
    ASSERT_EQ(DataSize(cur.data()), 6);
    ASSERT_EQ(DataSize(old.data()), 8);
    *src.elt(0) = 1;
    *src.elt(1) = 0x5A;
    *src.elt(2) = 0;
    StoreNum<int16>(src.elt(3), -3);
    ASSERT_EQ(CopyData2HO(curH.h, 0, src.p(), mid.p(), kCopyOldForm), mgNoErr);
    EXPECT_EQ(LoadNum<uint16>(mid.elt(0)), 0x8000);
    EXPECT_EQ(*mid.elt(1), 0x5A);
    EXPECT_EQ(LoadNum<uint16>(mid.elt(2)), 0);
    EXPECT_EQ(LoadNum<int16>(mid.elt(3)), -3);
    ASSERT_EQ(CopyData2HO(oldH.h, 0, mid.p(), back.p(), kCopyOldForm), mgNoErr);
    // All six bytes are compared, including the pad byte at offset 3.
    EXPECT_EQ(memcmp(back.p(), src.p(), 6), 0);

    // An array of such clusters converts element by element.
    Bytes curArr = TD("[]{bool, u8, bool, i16}"), oldArr = TD("[]{code(0x20), u8, code(0x20), i16}");
    TDHandle curArrH(curArr);
    DataValue a(curArr), b(oldArr);
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayEltTD(curArr.data()), 1, a.p(), 2), mgNoErr);
    StoreI32(*LoadHandleSlot(a.p()), 2);
    // The cluster owns no handles, so its bytes can be copied straight into element 1. Element 0
    // stays as the sizing left it, and its boolean is expected to read as false below.
    memcpy(ArrayElt(curArr.data(), a.p(), 1), src.p(), 6);
    ASSERT_EQ(CopyData2HO(curArrH.h, 0, a.p(), b.p(), kCopyOldForm), mgNoErr);
    EXPECT_EQ(ArrayDims(b.p(), 1), std::vector<int32>{2});
    EXPECT_EQ(DSSizeAt(b.p()), 4 + 2 * 8);
    // Element 1 lies 8 bytes after element 0 in the old layout but 6 in the current one, so this
    // fails if the copy steps through the destination with the source's element size.
    EXPECT_EQ(LoadNum<uint16>(ArrayElt(oldArr.data(), b.p(), 1)), 0x8000);
    EXPECT_EQ(LoadNum<uint16>(ArrayElt(oldArr.data(), b.p(), 0)), 0);
}

// ---- Kinds whose bytes are the value ----

TEST(CopyData, PointerIdsViewsBlocksAndContentlessKindsCopyTheirBytes) {
    const char *types[] = {"code(0x34)", "code(0x35)", "code(0x80)", "code(0x81)", "code(0x83, i32)",
                           "strview",    "sub[,]i32",  "block(5)",   "refnum(0)", "{i32, code(0x35)}"};
    for (const char *t : types) {
        DataValue src(t), dst(t);
        // Each byte differs from its neighbours, so misplaced bytes show. The pattern is no real
        // handle or pointer, so the copy may not follow it.
        for (int32 i = 0; i < src.size(); i++) src.p()[i] = uint8(0x11 * (i + 1));
        ASSERT_EQ(CopyData(src.td(), src.p(), dst.p()), mgNoErr) << t;
        EXPECT_EQ(memcmp(src.p(), dst.p(), size_t(src.size())), 0) << t;
    }
}

// ---- Unions ----

// Makes the union value hold member k with that member's default data.
void HoldMember(DataValue &v, int16 k) {
    // This comes before the memset because the handles of the current member are reached through
    // the value; clearing it first would lose them.
    DeflateData(v.td(), v.p(), v.end());
    memset(v.p(), 0, size_t(v.size()));
    ASSERT_EQ(InflateDefData(NthTDPtr(SkipTypeDefPtr(v.td()), k), v.p()), mgNoErr);
    // The member's first field occupies the same two bytes, and filling in its default overwrites
    // them, so the selector is stored last.
    StoreNum<int16>(v.p(), k);
}

// Members begin with the int16 selector.
const char kUnion[] = "union{{i16, string<4>}, {i16, [fixed 2]string}, {i16, dbl}}";

TEST(CopyData, UnionChangingMemberFreesTheOldOneAndMakesTheNew) {
    Bytes td = TD(kUnion);
    // Stand-alone descriptors of the two members, used to find where their second fields lie.
    // Their text must match the members in kUnion.
    Bytes m1 = TD("{i16, [fixed 2]string}"), m0 = TD("{i16, string<4>}");
    DataValue src(td), dst(td), other(td);
    HoldMember(src, 1);
    UPtr arr = src.p() + ClusterEltOffset(m1.data(), 1);
    Bytes fixedArr = TD("[fixed 2]string");
    SetString(ArrayElt(fixedArr.data(), arr, 0), "p");
    ASSERT_EQ(CopyData(td.data(), src.p(), dst.p()), mgNoErr);
    EXPECT_EQ(LoadNum<int16>(dst.p()), 1);
    UPtr dstArr = dst.p() + ClusterEltOffset(m1.data(), 1);
    // The destination held member 0 by default, so its string handle has to be freed and the array
    // with its two strings made anew.
    EXPECT_EQ(ArrayDims(dstArr, 1), std::vector<int32>{2});
    EXPECT_NE(LoadHandleSlot(dstArr), LoadHandleSlot(arr));

    // Back to member 0, whose bounded string needs its handle of 4 + 4 bytes.
    SetStringInPlace(other.p() + ClusterEltOffset(m0.data(), 1), "ab");
    ASSERT_EQ(CopyData(td.data(), other.p(), dst.p()), mgNoErr);
    EXPECT_EQ(LoadNum<int16>(dst.p()), 0);
    EXPECT_EQ(GetString(dst.p() + ClusterEltOffset(m0.data(), 1)), "ab");
    EXPECT_EQ(DSSizeAt(dst.p() + ClusterEltOffset(m0.data(), 1)), 8);

    // A selector outside the members copies nothing.
    StoreNum<int16>(src.p(), 7);
    EXPECT_EQ(CopyData(td.data(), src.p(), dst.p()), mgNoErr);
    EXPECT_EQ(GetString(dst.p() + ClusterEltOffset(m0.data(), 1)), "ab");
    // Freeing src goes by the selector as well, so it must name member 1 again for the array and
    // its strings to be released.
    StoreNum<int16>(src.p(), 1);
}

// ---- Paths and handles ----

TEST(CopyPath, OverwritesCopiesAndMakesNotAPathFromNothing) {
    DataValue src("path"), dst("path"), fresh("path", DataValue::kRaw);
    SetPath(src.p(), "/usr/lib");
    UHandle kept = LoadHandleSlot(dst.p());
    ASSERT_EQ(CopyData(src.td(), src.p(), dst.p()), mgNoErr);
    EXPECT_EQ(LoadHandleSlot(dst.p()), kept);
    EXPECT_EQ(GetPath(dst.p()), GetPath(src.p()));
    ASSERT_EQ(CopyPath(LoadHandleSlot(src.p()), fresh.p()), mgNoErr);
    EXPECT_NE(LoadHandleSlot(fresh.p()), LoadHandleSlot(src.p()));
    EXPECT_EQ(GetPath(fresh.p()), GetPath(src.p()));
    // A null source is no error: the existing handle is kept and turned into the valid "not a
    // path" value, which is why the two checks below differ.
    ASSERT_EQ(CopyPath(nullptr, dst.p()), mgNoErr);
    EXPECT_EQ(LoadHandleSlot(dst.p()), kept);
    EXPECT_FALSE(FIsAPath(reinterpret_cast<FPath>(kept)));
    EXPECT_TRUE(FIsAPathOrNotAPath(reinterpret_cast<FPath>(kept)));
}

TEST(CopyHandle, ResizesOrMakesTheDestination) {
    DataValue src("handle(0)"), dst("handle(0)"), fresh("handle(0)", DataValue::kRaw);
    UHandle s = LoadHandleSlot(src.p());
    // These handles are sized with the AZ calls, not the DS calls used for strings and arrays.
    // They have no length word: the handle's size is the length of the data.
    ASSERT_EQ(AZSetHandleSize(s, 3), mgNoErr);
    memcpy(*s, "xyz", 3);
    ASSERT_EQ(CopyData(src.td(), src.p(), dst.p()), mgNoErr);
    EXPECT_EQ(AZSizeAt(dst.p()), 3);
    EXPECT_EQ(memcmp(*LoadHandleSlot(dst.p()), "xyz", 3), 0);
    ASSERT_EQ(CopyHandle(s, fresh.p()), mgNoErr);
    EXPECT_EQ(AZSizeAt(fresh.p()), 3);
    // No source leaves the destination with an empty handle of size 0, so the three old bytes are
    // gone.
    ASSERT_EQ(CopyHandle(nullptr, fresh.p()), mgNoErr);
    EXPECT_EQ(AZSizeAt(fresh.p()), 0);
}

// ---- String views ----

TEST(CopySString, CopiesTheViewedBytesAndAStaleViewAsEmpty) {
    DataValue str("string"), dst("string");
    SetString(str.p(), "hello world");
    uint8 view[12];
    // The view starts at byte 10 of the string handle, which is the 4-byte length word plus the
    // six characters of "hello ".
    StoreI32(view, int32(DataViewFor(LoadHandleSlot(str.p()), 4 + 6)));
    StoreI32(view + 4, 5);
    StoreI32(view + 8, 1);
    ASSERT_EQ(CopySString(view, dst.p()), mgNoErr);
    EXPECT_EQ(GetString(dst.p()), "world");
    // A length beyond the viewed handle stops at its end.
    StoreI32(view + 4, 50);
    ASSERT_EQ(CopySString(view, dst.p()), mgNoErr);
    EXPECT_EQ(GetString(dst.p()), "world");
    // The handle goes: the view reads as empty.
    DeflateData(str.td(), str.p(), str.end());
    ASSERT_EQ(CopySString(view, dst.p()), mgNoErr);
    EXPECT_EQ(GetString(dst.p()), "");
    // With 0 in place of the reference the view names no handle, and its length of 50 must be
    // ignored.
    StoreI32(view, 0);
    ASSERT_EQ(CopySString(view, dst.p()), mgNoErr);
    EXPECT_EQ(GetString(dst.p()), "");
}

// ---- Resetting to the default ----

TEST(ResetToDefaultData, StringsOfEveryCapacityKeepTheirHandles) {
    struct Case {
        const char *td;
        // A variable string shrinks to its length word, while bounded and fixed ones keep 4 + 8 =
        // 12 bytes. After a reset, a fixed string's length is its capacity, not 0.
        int32 handleSize, length;
    } cases[] = {
        {"string", 4, 0},
        {"string<8>", 12, 0},
        {"string<fixed 8>", 12, 8},
    };
    for (const Case &c : cases) {
        DataValue v(c.td);
        if (TDReadI32(v.td(), 4) == kTDSizeVariable) SetString(v.p(), "long text");
        else SetStringInPlace(v.p(), "abcdef");
        UHandle kept = LoadHandleSlot(v.p());
        ASSERT_EQ(ResetToDefaultData(v.td(), v.p()), mgNoErr) << c.td;
        EXPECT_EQ(LoadHandleSlot(v.p()), kept) << c.td;
        EXPECT_EQ(DSSizeAt(v.p()), c.handleSize) << c.td;
        EXPECT_EQ(HandleI32(v.p(), 0), c.length) << c.td;
        // The length in the condition limits the check to the fixed string, the one row whose
        // eight bytes are part of the value after the reset.
        for (int32 i = 4; i < c.handleSize && c.length; i++) EXPECT_EQ((*kept)[i], 0) << c.td;
    }
}

TEST(ResetToDefaultData, ArraysClustersAndMissingHandles) {
    Bytes strings = TD("[]string");
    DataValue arr(strings);
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayEltTD(strings.data()), 1, arr.p(), 3), mgNoErr);
    StoreI32(*LoadHandleSlot(arr.p()), 3);
    for (int32 i = 0; i < 3; i++) SetString(ArrayElt(strings.data(), arr.p(), i), "s");
    UHandle kept = LoadHandleSlot(arr.p());
    // The three element strings must be freed even though the array's own handle stays; a leak
    // would reveal any that were left.
    ASSERT_EQ(ResetToDefaultData(strings.data(), arr.p()), mgNoErr);
    EXPECT_EQ(LoadHandleSlot(arr.p()), kept);
    EXPECT_EQ(ArrayDims(arr.p(), 1), std::vector<int32>{0});

    // Bounded and fixed: sizes back to the fixed sizes, every element reset.
    Bytes mixed = TD("[fixed 2, 3]i32");
    DataValue m(mixed);
    // Sizes 1 by 2 are in use out of a capacity of 2 * 3 = 6 elements.
    SetArray<int32>(mixed.data(), m.p(), {1, 2}, {5, 6}, 6);
    ASSERT_EQ(ResetToDefaultData(mixed.data(), m.p()), mgNoErr);
    EXPECT_EQ(ArrayDims(m.p(), 2), (std::vector<int32>{2, 0}));
    // At 2 by 0 the array has no elements in use, but the storage is still there and must not keep
    // the old 5 and 6.
    EXPECT_EQ(LoadI32(ArrayElt(mixed.data(), m.p(), 0)), 0);
    EXPECT_EQ(LoadI32(ArrayElt(mixed.data(), m.p(), 1)), 0);

    Bytes fixedStrings = TD("{dbl, [fixed 2]string<fixed 3>}");
    DataValue c(fixedStrings);
    StoreNum<double>(c.elt(0), 4.5);
    // This address stays good across the reset, which works on the cluster's storage in place.
    UPtr fs = c.elt(1);
    Bytes fsTD = TD("[fixed 2]string<fixed 3>");
    SetStringInPlace(ArrayElt(fsTD.data(), fs, 1), "ab");
    ASSERT_EQ(ResetToDefaultData(fixedStrings.data(), c.p()), mgNoErr);
    EXPECT_EQ(LoadNum<double>(c.elt(0)), 0.0);
    // The count is given because the three zero bytes are the text: a fixed string of 3 reads back
    // at full length.
    EXPECT_EQ(GetString(ArrayElt(fsTD.data(), fs, 1)), std::string(3, '\0'));

    // Cleared storage of bounded and fixed kinds gets its default handles.
    const char *missing[] = {"string<5>", "string<fixed 5>", "[4]dbl", "[fixed 2]string"};
    for (const char *t : missing) {
        DataValue raw(t, DataValue::kRaw);
        ASSERT_EQ(ResetToDefaultData(raw.td(), raw.p()), mgNoErr) << t;
        DataValue def(t);
        EXPECT_EQ(DSSizeAt(raw.p()), DSSizeAt(def.p())) << t;
        // The first word is the length of a string or the first dimension of an array, so one
        // comparison serves all four types.
        EXPECT_EQ(HandleI32(raw.p(), 0), HandleI32(def.p(), 0)) << t;
    }
}

TEST(ResetToDefaultData, UnionBackToMemberZero) {
    Bytes td = TD(kUnion), m0 = TD("{i16, string<4>}");
    DataValue v(td);
    HoldMember(v, 1);
    ASSERT_EQ(ResetToDefaultData(td.data(), v.p()), mgNoErr);
    EXPECT_EQ(LoadNum<int16>(v.p()), 0);
    // Member 0's bounded string needs a handle of 4 + 4 bytes, which did not exist while the value
    // held member 1.
    EXPECT_EQ(DSSizeAt(v.p() + ClusterEltOffset(m0.data(), 1)), 8);
    // A flat union is cleared.
    DataValue flat("union{{i16, dbl}, {i16, i32}}");
    StoreNum<int16>(flat.p(), 1);
    // The int32 of member 1 lies at offset 4, after the int16 selector and two bytes of padding.
    StoreI32(flat.p() + 4, 77);
    ASSERT_EQ(ResetToDefaultData(flat.td(), flat.p()), mgNoErr);
    EXPECT_EQ(LoadNum<int16>(flat.p()), 0);
    EXPECT_EQ(LoadI32(flat.p() + 4), 0);
    // A selector outside the members.
    StoreNum<int16>(v.p(), 3);
    // Unlike CopyData, which passes over an unknown selector without an error, the reset reports
    // it.
    EXPECT_EQ(ResetToDefaultData(td.data(), v.p()), mgErrArg);
    // Selector 0 matches the data the value still holds, so its string is freed with it.
    StoreNum<int16>(v.p(), 0);
}

// ---- Memory failing ----

TEST(CopyData, EveryAllocationFailureIsReportedAndLeavesAValidValue) {
    // The type nests kinds that own handles, so the failures fall at different depths: within a
    // string, an array, an array's elements, a handle and a union member.
    Bytes td = TD("{string, []{string, path}, [4]{i32, string}, handle(0), union{{i16, string}, {i16, dbl}}}");
    DataValue src(td);
    SetString(src.elt(0), "first");
    Bytes arr = TD("[]{string, path}");
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayEltTD(arr.data()), 1, src.elt(1), 2), mgNoErr);
    StoreI32(*LoadHandleSlot(src.elt(1)), 2);
    for (int32 i = 0; i < 2; i++) {
        UPtr e = ArrayElt(arr.data(), src.elt(1), i);
        // The sizing makes only the element slots, so each element gets its default data,
        // including the path's handle, before its string is set.
        ASSERT_EQ(InflateDefData(ArrayEltTD(arr.data()), e), mgNoErr);
        SetString(e, "element");
    }
    int32 runs = ExpectAllocFailuresHandled("CopyData", [&](AllocFailureRun &run) {
        // Each run makes its own destination before arming, so that only allocations inside
        // CopyData can fail. It is freed at the end of the run, after an error too, which shows
        // that a half-finished copy can still be released.
        DataValue dst(td);
        run.Arm();
        MgErr err = CopyData(td.data(), src.p(), dst.p());
        // Disarmed before the checks, so that reading the text and freeing the destination cannot
        // meet an injected failure.
        run.Disarm();
        if (!err) {
            EXPECT_EQ(GetString(dst.elt(0)), "first");
        }
        return err;
    });
    // Guards against a test that passes because hardly any allocation was made to fail.
    EXPECT_GT(runs, 4);
}

}  // namespace
