// Default data: the default value of each kind of type (strings of every
// capacity, arrays variable, bounded and fixed, nested clusters, unions and
// type definitions), the 2^30 capacity limit, memory failing at each
// allocation, freeing and emptying values with their byte reports, the end
// bound of the walks, shrinking, the entry points for external code, and
// values at odd addresses. LeakSanitizer checks that every value is freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "tests/types/datatest.h"
#include "types/datamgr.h"

namespace {

QB_DATA_TESTS();

bool EmptyPathAt(const void *slot) {
    FPath p = reinterpret_cast<FPath>(LoadHandleSlot(slot));
    return p && FIsEmptyPath(p);
}

// ---- Inflating ----

TEST(InflateDefData, StringsGetFourBytesPlusCapacityAndAFixedOneItsCapacityAsLength) {
    struct Case {
        const char *td;
        int32 handleSize, length;
    } cases[] = {
        {"string", 4, 0},
        {"string(0x33)", 4, 0},
        {"string<16>", 20, 0},
        {"string<0>", 4, 0},
        {"string<fixed 16>", 20, 16},
        {"string<fixed 0>", 4, 0},
        {"string(0x37)<fixed 3>", 7, 3},
    };
    for (const Case &c : cases) {
        DataValue v(c.td);
        ASSERT_EQ(v.inflateErr, mgNoErr) << c.td;
        EXPECT_EQ(DSSizeAt(v.p()), c.handleSize) << c.td;
        EXPECT_EQ(HandleI32(v.p(), 0), c.length) << c.td;
        UHandle h = LoadHandleSlot(v.p());
        for (int32 i = 4; i < c.handleSize; i++) EXPECT_EQ((*h)[i], 0) << c.td << " byte " << i;
    }
}

TEST(InflateDefData, StringAndClusterWithPathThenDeflateFreesBoth) {
    DataValue v("{string, {i32, path}}");
    ASSERT_EQ(v.inflateErr, mgNoErr);
    Bytes inner = TD("{i32, path}");
    UPtr cluster = v.elt(1);
    EXPECT_EQ(DSSizeAt(v.elt(0)), 4);
    EXPECT_EQ(HandleI32(v.elt(0), 0), 0);
    EXPECT_EQ(LoadI32(cluster + ClusterEltOffset(inner.data(), 0)), 0);
    EXPECT_TRUE(EmptyPathAt(cluster + ClusterEltOffset(inner.data(), 1)));

    // Only the string handle counts in the report.
    EXPECT_EQ(DeflateData(v.td(), v.p(), v.end()), 4);
    for (int32 i = 0; i < v.size(); i++) EXPECT_EQ(v.p()[i], 0) << i;
}

TEST(InflateDefData, ArraysGetRoomForTheirCapacityAndTheirFixedSizes) {
    struct Case {
        const char *td;
        int32 handleSize;
        std::vector<int32> dims;
        int32 inflatedElements;  // string handles made for the elements
    } cases[] = {
        {"[]dbl", 8, {0}, 0},
        {"[,]string", 8, {0, 0}, 0},
        {"[fixed 2, fixed 3]string", 8 + 6 * 4, {2, 3}, 6},
        {"[10]dbl", 8 + 80, {0}, 0},
        {"[3]string", 4 + 12, {0}, 3},
        {"[fixed 4]u8", 4 + 4, {4}, 0},
        {"[fixed 2, 3]i16", 8 + 12, {2, 0}, 0},
        {"[fixed 2, ]i32", 8, {2, 0}, 0},
        {"[fixed 3]ext", 8 + 48, {3}, 0},
        {"[fixed 0]string", 4, {0}, 0},
        {"[fixed 2]{string, variant(1)}", 8 + 2 * 24, {2}, 0},
    };
    for (const Case &c : cases) {
        DataValue v(c.td);
        ASSERT_EQ(v.inflateErr, mgNoErr) << c.td;
        EXPECT_EQ(DSSizeAt(v.p()), c.handleSize) << c.td;
        EXPECT_EQ(ArrayDims(v.p(), ArrayDimCount(v.td())), c.dims) << c.td;
        for (int32 i = 0; i < c.inflatedElements; i++) {
            UPtr e = ArrayElt(v.td(), v.p(), i);
            EXPECT_EQ(DSSizeAt(e), 4) << c.td << " element " << i;
        }
    }
}

TEST(InflateDefData, CapacityOfTwoToTheThirtyBytesIsRefused) {
    const char *refused[] = {
        "[fixed 134217728]dbl",             // 2^27 x 8 bytes
        "[fixed 1073741824]u8",             // 2^30 x 1
        "[fixed 65536, fixed 65536]u8",     // the product passes 2^30
        "{i32, [536870912]i16}",            // bounded, 2^29 x 2
        "[fixed 268435456]string",          // 2^28 handles of 4 bytes
        "[fixed 1610612735, ]string",       // a fixed size past the count rule
    };
    for (const char *text : refused) {
        DataValue v(text);
        EXPECT_EQ(v.inflateErr, mgErrMemFull) << text;
        // Nothing is stored for the refused array.
        for (int32 i = 0; i < v.size(); i++) EXPECT_EQ(v.p()[i], 0) << text;
    }
}

TEST(InflateDefData, HandlesUnionsTypeDefinitionsAndFlatValues) {
    {
        DataValue v("{handle(0), u8, dbl, bool}");
        ASSERT_EQ(v.inflateErr, mgNoErr);
        EXPECT_EQ(AZSizeAt(v.elt(0)), 0);
        EXPECT_EQ(*v.elt(1), 0);
    }
    {
        // The selector is the first element of each member.
        DataValue v("union{{u16, string}, {u16, dbl}}");
        ASSERT_EQ(v.inflateErr, mgNoErr);
        EXPECT_EQ(LoadI32(v.p()) & 0xFFFF, 0);
        EXPECT_EQ(DSSizeAt(v.at(4)), 4);
    }
    {
        DataValue v("typedef(0, \"Name\", {string<fixed 2>, path})");
        ASSERT_EQ(v.inflateErr, mgNoErr);
        EXPECT_EQ(HandleI32(v.at(0), 0), 2);
        EXPECT_TRUE(EmptyPathAt(v.at(4)));
    }
    {
        // Every flat byte is cleared, whatever the storage held before.
        DataValue v("{dbl, i32, [fixed 2]u8, block(6), refnum(0)}", DataValue::kRaw);
        memset(v.p(), 0xA5, size_t(v.size()));
        StoreHandleSlot(v.elt(2), nullptr);
        ASSERT_EQ(InflateDefData(v.td(), v.p()), mgNoErr);
        EXPECT_EQ(DSSizeAt(v.elt(2)), 4 + 2);
        for (int32 i : {0, 1, 3, 4})
            for (int32 b = 0; b < DataSize(v.eltTD(i)); b++) EXPECT_EQ(v.elt(i)[b], 0) << i;
    }
}

// At an odd address with no alignment limit every value lies unaligned;
// the sanitizers watch the loads and stores.
TEST(InflateDefData, ValuesAtOddAddresses) {
    ScopedAlignLimit none(0);
    DataValue v("{u8, string, ext, [fixed 2]ext, {u8, path}, [fixed 2]{u8, string}}", DataValue::kInflated, 1);
    ASSERT_EQ(v.inflateErr, mgNoErr);
    EXPECT_EQ(DSSizeAt(v.elt(1)), 4);
    EXPECT_EQ(DSSizeAt(v.elt(3)), 4 + 32);
    SetString(v.elt(1), "odd");
    UPtr second = ArrayElt(TD("[fixed 2]{u8, string}").data(), v.elt(5), 1);
    SetString(second + 1, "inner");
    EXPECT_EQ(GetString(second + 1), "inner");
    // The string gives 3 bytes back; the array's element strings go whole
    // (9 and 4 bytes).
    EXPECT_EQ(DeflateSubData(v.td(), v.p(), v.end()), 3 + 9 + 4);
    EXPECT_EQ(GetString(v.elt(1)), "");
    EXPECT_GT(DeflateData(v.td(), v.p(), v.end()), 0);
}

// Memory failing at each allocation in turn: the error comes back, the
// handles made so far stay in place and DeflateData frees them all.
TEST(InflateDefData, MemoryFailingAtEachAllocation) {
    Bytes td = TD("{string<8>, [fixed 2, fixed 2]{path, [3]string, handle(0)}, union{{u16, [,]string}}}");
    int32 failures = 0;
    for (int32 n = 1; n < 200; n++) {
        DataValue v(td, DataValue::kRaw);
        MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, n);
        MgErr err = InflateDefData(v.td(), v.p());
        bool failed = MMInjectedAllocFailureHappened();
        MMInjectAllocFailure(0, 0);
        if (!failed) {
            EXPECT_EQ(err, mgNoErr);
            break;
        }
        EXPECT_EQ(err, mgErrMemFull) << n;
        failures++;
    }
    // 1 + 1 + 4 x (1 + 1 + 3 + 1) + 1 allocations.
    EXPECT_EQ(failures, 27);
}

TEST(InflateDefData, OldEntryPointsReadTheDescriptorAtAnOffsetOfAHandle) {
    Bytes td = TD("{i32, string<fixed 5>}");
    UHandle tdh = DSNewHClr(int32(td.size()) + 6);
    ASSERT_NE(tdh, nullptr);
    memcpy(*tdh + 6, td.data(), td.size());
    DataValue v(td, DataValue::kRaw);
    ASSERT_EQ(InflateDefData_Old(tdh, 6, v.p()), mgNoErr);
    EXPECT_EQ(HandleI32(v.elt(1), 0), 5);
    SetStringInPlace(v.elt(1), "abcde");
    EXPECT_EQ(DeflateSubData_Old(tdh, 6, v.p(), v.end()), 0);
    EXPECT_EQ(DeflateData_Old(tdh, 6, v.p(), v.end()), 9);
    EXPECT_EQ(LoadHandleSlot(v.elt(1)), nullptr);
    EXPECT_EQ(InflateDefData_Old(nullptr, 0, v.p()), mgErrArg);
    DSDisposeHandle(tdh);
}

// ---- Deflating ----

TEST(DeflateSubData, EmptiesEachKindAndReportsWhatItGaveBack) {
    {
        DataValue v("string");
        SetString(v.p(), std::string(100, 'x'));
        EXPECT_EQ(DeflateSubData(v.td(), v.p(), v.end()), 100);
        EXPECT_EQ(DSSizeAt(v.p()), 4);
        EXPECT_EQ(HandleI32(v.p(), 0), 0);
    }
    {
        DataValue v("string<fixed 4>");
        SetStringInPlace(v.p(), "abcd");
        EXPECT_EQ(DeflateSubData(v.td(), v.p(), v.end()), 0);
        EXPECT_EQ(GetString(v.p()), "abcd");
    }
    {
        DataValue v("string<10>");
        SetStringInPlace(v.p(), "abc");
        EXPECT_EQ(DeflateSubData(v.td(), v.p(), v.end()), 0);
        EXPECT_EQ(GetString(v.p()), "");
        EXPECT_EQ(DSSizeAt(v.p()), 14);
    }
    {
        DataValue v("{handle(3), path}");
        ASSERT_EQ(AZSetHandleSize(LoadHandleSlot(v.elt(0)), 10), mgNoErr);
        SetPath(v.elt(1), "/a/b");
        EXPECT_EQ(DeflateSubData(v.td(), v.p(), v.end()), 0);
        EXPECT_EQ(AZSizeAt(v.elt(0)), 0);
        EXPECT_TRUE(EmptyPathAt(v.elt(1)));
    }
    {
        Bytes td = TD("[]dbl");
        DataValue v(td);
        SetArray<double>(td.data(), v.p(), {1000}, std::vector<double>(1000, 1.5));
        EXPECT_EQ(DeflateSubData(v.td(), v.p(), v.end()), 8000);
        EXPECT_EQ(DSSizeAt(v.p()), 8);
        EXPECT_EQ(ArrayDims(v.p(), 1), std::vector<int32>{0});
    }
    {
        Bytes td = TD("[fixed 3]i32");
        DataValue v(td);
        SetArray<int32>(td.data(), v.p(), {3}, {7, 8, 9});
        EXPECT_EQ(DeflateSubData(v.td(), v.p(), v.end()), 0);
        EXPECT_EQ(GetArray<int32>(td.data(), v.p()), (std::vector<int32>{0, 0, 0}));
    }
    {
        Bytes td = TD("[5]i32");
        DataValue v(td);
        SetArray<int32>(td.data(), v.p(), {2}, {7, 8}, 5);
        EXPECT_EQ(DeflateSubData(v.td(), v.p(), v.end()), 0);
        EXPECT_EQ(ArrayDims(v.p(), 1), std::vector<int32>{0});
        EXPECT_EQ(DSSizeAt(v.p()), 4 + 20);
        EXPECT_EQ(LoadI32(*LoadHandleSlot(v.p()) + 4), 7);  // the bytes stay
    }
}

TEST(DeflateSubData, ArrayOfStringsFreesItsElementsAndKeepsItsHandle) {
    Bytes td = TD("[]string");
    DataValue v(td);
    SetArray<uint32>(td.data(), v.p(), {3}, {0, 0, 0});
    for (int32 i = 0; i < 3; i++) SetString(ArrayElt(td.data(), v.p(), i), std::string(size_t(i + 1), 'a'));
    // Element handles of 5, 6 and 7 bytes, and the 12 bytes of their slots.
    EXPECT_EQ(DeflateSubData(v.td(), v.p(), v.end()), 5 + 6 + 7 + 12);
    EXPECT_EQ(DSSizeAt(v.p()), 4);
    EXPECT_EQ(ArrayDims(v.p(), 1), std::vector<int32>{0});
}

TEST(DeflateSubData, UnionBySelector) {
    Bytes td = TD("union{{u16, string}, {u16, path}}");
    DataValue v(td);
    SetString(v.at(4), "hello");
    uint16 five = 5;
    memcpy(v.p(), &five, 2);
    EXPECT_EQ(DeflateSubData(v.td(), v.p(), v.end()), 0);
    EXPECT_EQ(GetString(v.at(4)), "hello");
    uint16 zero = 0;
    memcpy(v.p(), &zero, 2);
    EXPECT_EQ(DeflateSubData(v.td(), v.p(), v.end()), 5);
    EXPECT_EQ(GetString(v.at(4)), "");
}

TEST(DeflateData, BoundedArrayFreesTheElementsPastItsSizesToo) {
    Bytes td = TD("[3]string");
    DataValue v(td);
    SetArray<uint32>(td.data(), v.p(), {1}, {}, 3);  // the element handles stay
    SetString(ArrayElt(td.data(), v.p(), 0), "ab");
    // Elements of 6, 4 and 4 bytes, and the handle of 16.
    EXPECT_EQ(DeflateData(v.td(), v.p(), v.end()), 6 + 4 + 4 + 16);
    EXPECT_EQ(LoadHandleSlot(v.p()), nullptr);
}

TEST(DeflateData, TheEndBoundsTheWalk) {
    DataValue v("{string, string, {i32, string}}");
    for (int32 i = 0; i < 2; i++) SetString(v.elt(i), "xyz");
    // An end inside the first element frees it alone; the second starts at
    // the end and is not visited.
    EXPECT_EQ(DeflateData(v.td(), v.p(), v.p() + 2), 7);
    EXPECT_EQ(LoadHandleSlot(v.elt(0)), nullptr);
    EXPECT_EQ(DSSizeAt(v.elt(1)), 7);
    EXPECT_EQ(DeflateData(v.td(), v.p(), v.p()), 0);
    EXPECT_EQ(DeflateData(v.td(), v.p(), v.elt(2) + 4), 7);
    EXPECT_EQ(DSSizeAt(v.elt(2) + 4), 4);
}

TEST(DeflateArrayData, FreesEveryElementItsSizesCount) {
    Bytes td = TD("[,]string");
    DataValue v(td);
    SetArray<uint32>(td.data(), v.p(), {2, 2}, {0, 0, 0, 0});
    for (int32 i = 0; i < 4; i++) SetString(ArrayElt(td.data(), v.p(), i), "s");
    EXPECT_EQ(DeflateArrayData(ArrayEltTD(td.data()), 2, LoadHandleSlot(v.p())), 4 * 5);
    for (int32 i = 0; i < 4; i++) EXPECT_EQ(LoadHandleSlot(ArrayElt(td.data(), v.p(), i)), nullptr);
    EXPECT_EQ(DeflateArrayData(ArrayEltTD(td.data()), 2, nullptr), 0);
}

// ---- Shrinking ----

TEST(ShrinkData, GivesBackSpareMemoryOfEachKind) {
    {
        Bytes td = TD("[]dbl");
        DataValue v(td);
        SetArray<double>(td.data(), v.p(), {1000}, std::vector<double>(1000, 2.0));
        EXPECT_EQ(ShrinkData(v.td(), v.p(), v.end()), 8000);
        EXPECT_EQ(DSSizeAt(v.p()), 8);
        EXPECT_EQ(ShrinkData(v.td(), v.p(), v.end()), 0);
    }
    {
        DataValue v("{string, string<8>, handle(0), path}");
        SetString(v.elt(0), "a");
        SetStringInPlace(v.elt(1), "bounded");
        ASSERT_EQ(AZSetHandleSize(LoadHandleSlot(v.elt(2)), 9), mgNoErr);
        SetPath(v.elt(3), "/one/two");
        int32 pathBytes = PathSize(reinterpret_cast<FPath>(LoadHandleSlot(v.elt(3)))) - 4;
        EXPECT_EQ(ShrinkData(v.td(), v.p(), v.end()), 1 + 9 + pathBytes);
        EXPECT_EQ(DSSizeAt(v.elt(0)), 4);
        EXPECT_EQ(GetString(v.elt(1)), "bounded");
        EXPECT_EQ(AZSizeAt(v.elt(2)), 0);
        EXPECT_TRUE(EmptyPathAt(v.elt(3)));
    }
    {
        DataValue v("string");
        SetString(v.p(), "abc");
        EXPECT_EQ(ShrinkData(v.td(), v.p(), v.p()), 0);
        EXPECT_EQ(GetString(v.p()), "abc");
    }
}

TEST(ShrinkData, FlaggedValuesAreLeftAlone) {
    {
        DataValue v("flag(0x1000){string, []i32}");
        SetString(v.elt(0), "keep");
        EXPECT_EQ(ShrinkData(v.td(), v.p(), v.end()), 0);
        EXPECT_EQ(GetString(v.elt(0)), "keep");
    }
    {
        // A flagged element is skipped, its neighbour shrunk.
        DataValue v("{flag(0x2000) string, string}");
        SetString(v.elt(0), "keep");
        SetString(v.elt(1), "drop");
        EXPECT_EQ(ShrinkData(v.td(), v.p(), v.end()), 4);
        EXPECT_EQ(GetString(v.elt(0)), "keep");
        EXPECT_EQ(GetString(v.elt(1)), "");
    }
}

TEST(ShrinkData, ForcedShrinkIgnoresOnlyTheValuesOwnNoShrinkFlag) {
    {
        // Its own flag is ignored, an element's is kept; the descriptor is
        // not written.
        DataValue v("flag(0x1000){string, flag(0x1000) string}");
        SetString(v.elt(0), "drop");
        SetString(v.elt(1), "keep");
        const Bytes before(v.td(), v.td() + TDSize(v.td()));
        EXPECT_EQ(ForceShrinkData(v.td(), v.p(), v.end()), 4);
        EXPECT_EQ(GetString(v.elt(0)), "");
        EXPECT_EQ(GetString(v.elt(1)), "keep");
        EXPECT_EQ(Bytes(v.td(), v.td() + TDSize(v.td())), before);
    }
    {
        // A stored default stays whole.
        DataValue v("flag(0x2000) string");
        SetString(v.p(), "keep");
        EXPECT_EQ(ForceShrinkData(v.td(), v.p(), v.end()), 0);
        EXPECT_EQ(GetString(v.p()), "keep");
    }
}

TEST(ShrinkData, ArraysOfStrings) {
    {
        // A variable first dimension frees the elements and cuts the handle.
        Bytes td = TD("[]string");
        DataValue v(td);
        SetArray<uint32>(td.data(), v.p(), {2}, {0, 0});
        SetString(ArrayElt(td.data(), v.p(), 0), "abc");
        SetString(ArrayElt(td.data(), v.p(), 1), "");
        EXPECT_EQ(ShrinkData(v.td(), v.p(), v.end()), 7 + 4 + 8);
        EXPECT_EQ(DSSizeAt(v.p()), 4);
    }
    {
        // A fixed one shrinks its elements one by one and keeps its handle.
        Bytes td = TD("[fixed 2]string");
        DataValue v(td);
        SetString(ArrayElt(td.data(), v.p(), 1), "abcdef");
        EXPECT_EQ(ShrinkData(v.td(), v.p(), v.end()), 6);
        EXPECT_EQ(DSSizeAt(v.p()), 12);
        EXPECT_EQ(ArrayDims(v.p(), 1), std::vector<int32>{2});
        EXPECT_EQ(DSSizeAt(ArrayElt(td.data(), v.p(), 1)), 4);
    }
}

}  // namespace
