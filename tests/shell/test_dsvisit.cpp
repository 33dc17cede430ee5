// The walk over the handles of typed data, the data-size measurement built on
// it and the wire kinds of descriptors.
#include "shell/dsvisit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/numeric.h"
#include "tests/types/datatest.h"

QB_DATA_TESTS();

namespace {

// What a walk saw: each handle with the type code of its descriptor.
struct Visit {
    UHandle handle;
    uint8 code;
    bool operator==(const Visit &) const = default;
};

void Record(void *user, UHandle h, UHandle tdh, int32 off) {
    static_cast<std::vector<Visit> *>(user)->push_back({h, TDTypeCode(*tdh + off)});
}

// Walks the value with its descriptor in a handle, as the VI server hands it.
int32 Walk(const DataValue &v, std::vector<Visit> *seen, int32 post = 0, int32 size = -1) {
    UHandle tdh = DSNewHandle(int32(TDSize(v.td())));
    EXPECT_NE(tdh, nullptr);
    memcpy(*tdh, v.td(), size_t(TDSize(v.td())));
    const int32 n = DSVisitProc(Record, post, seen, tdh, 0, v.p(), v.p() + (size < 0 ? v.size() : size));
    DSDisposeHandle(tdh);
    return n;
}

// A 3 × 2 array of strings, each allocated, in the slot at p.
std::vector<UHandle> FillStringTable(const DataValue &v) {
    const int32 first = ArrayEltOffset(v.td());
    UHandle h = DSNewHClr(first + 6 * 4);
    StoreHandleSlot(v.p(), h);
    StoreI32(*h, 3);
    StoreI32(*h + 4, 2);
    std::vector<UHandle> strings;
    for (int32 i = 0; i < 6; i++) {
        SetString(ArrayElt(v.td(), v.p(), i), "s" + std::to_string(i));
        strings.push_back(LoadHandleSlot(ArrayElt(v.td(), v.p(), i)));
    }
    return strings;
}

TEST(DSVisit, AClusterCountsItsAllocatedHandlesOnly) {
    DataValue v("{i32, string, []dbl}", DataValue::kRaw);
    SetString(v.elt(1), "hello");
    std::vector<Visit> seen;
    EXPECT_EQ(Walk(v, &seen), 1);
    EXPECT_EQ(seen, (std::vector<Visit>{{LoadHandleSlot(v.elt(1)), tdString}}));

    UHandle tdh = DSNewHandle(TDSize(v.td()));
    memcpy(*tdh, v.td(), size_t(TDSize(v.td())));
    int32 count = -1, bytes = -1;
    EXPECT_EQ(CompleteDataSize(v.p(), v.size(), tdh, 0, &count, &bytes), v.p());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(bytes, 4 + 5);
    DSDisposeHandle(tdh);
}

TEST(DSVisit, AnArrayOfStringsIsVisitedBeforeOrAfterItsStrings) {
    DataValue v("[,]string", DataValue::kRaw);
    const std::vector<UHandle> strings = FillStringTable(v);
    const Visit array{LoadHandleSlot(v.p()), tdArray};
    std::vector<Visit> pre{array}, post;
    for (UHandle s : strings) {
        pre.push_back({s, tdString});
        post.push_back({s, tdString});
    }
    post.push_back(array);

    std::vector<Visit> seen;
    EXPECT_EQ(Walk(v, &seen), 7);
    EXPECT_EQ(seen, pre);
    seen.clear();
    EXPECT_EQ(Walk(v, &seen, 1), 7);
    EXPECT_EQ(seen, post);
}

TEST(DSVisit, AnArrayHandleShorterThanItsSizesSayIsReadOnlyToItsEnd) {
    DataValue v("[,]string", DataValue::kRaw);
    FillStringTable(v);
    UHandle h = LoadHandleSlot(v.p());
    // The sizes still say 3 × 2, the block holds two strings only: the
    // four strings cut off are lost to the walk (and freed here).
    const int32 first = ArrayEltOffset(v.td());
    for (int32 i = 2; i < 6; i++) DSDisposeHandle(LoadHandleSlot(*h + first + 4 * i));
    ASSERT_EQ(DSSetHandleSize(h, first + 2 * 4), mgNoErr);
    std::vector<Visit> seen;
    EXPECT_EQ(Walk(v, &seen), 3);
    StoreI32(*h, 1);  // what the deflate of the value may walk
    StoreI32(*h + 4, 2);

    // A block too short for its own sizes: only the array itself.
    UHandle stub = DSNewHClr(2);
    DataValue w("[,]string", DataValue::kRaw);
    StoreHandleSlot(w.p(), stub);
    seen.clear();
    EXPECT_EQ(Walk(w, &seen), 1);
    StoreHandleSlot(w.p(), nullptr);
    DSDisposeHandle(stub);
}

TEST(DSVisit, WhatLiesOutsideTheBoundOrHoldsNoHandleCountsNothing) {
    struct Case {
        const char *type;
        void (*fill)(const DataValue &v);
        int32 bound;  // bytes the walk may read; -1 the whole value
        int32 visits;
    };
    auto none = [](const DataValue &) {};
    auto doubles = [](const DataValue &v) { SetArray<double>(v.td(), v.p(), {2}, {1.0, 2.0}); };
    auto selector2 = [](const DataValue &v) { StoreNum<int16>(v.p(), 2); };
    auto selectorMinus1 = [](const DataValue &v) { StoreNum<int16>(v.p(), -1); };
    auto string = [](const DataValue &v) { SetString(v.p(), "x"); };
    auto second = [](const DataValue &v) { SetString(v.elt(1), "y"); };
    const Case cases[] = {
        {"[]dbl", doubles, -1, 1},  // the array only: numbers are not walked
        {"union{i32, dbl}", selector2, -1, 0},  // selector past the cases
        {"union{i32, dbl}", selectorMinus1, -1, 0},
        {"string", string, 0, 0},  // start at the end bound
        {"string", string, 3, 0},  // too short for a handle
        {"{dbl, string}", second, 8, 0},  // the bound ends before the string
        {"{dbl, string}", second, -1, 1},
        {"typedef(0, \"name\", string)", string, -1, 1},
        {"code(0x0034)", none, -1, 0},  // a C string is no handle
    };
    for (const Case &c : cases) {
        DataValue v(c.type, DataValue::kRaw);
        c.fill(v);
        std::vector<Visit> seen;
        EXPECT_EQ(Walk(v, &seen, 0, c.bound), c.visits) << c.type << " bound " << c.bound;
        if (TDTypeCode(v.td()) == tdUnion) StoreNum<int16>(v.p(), 0);  // a value the deflate knows
    }
}

TEST(DSVisit, PathsAreMeasuredInTheApplicationZone) {
    DataValue v("{path, string}", DataValue::kRaw);
    SetPath(v.elt(0), "/tmp/a");
    SetString(v.elt(1), "abcd");
    UHandle tdh = DSNewHandle(TDSize(v.td()));
    memcpy(*tdh, v.td(), size_t(TDSize(v.td())));
    int32 bytes = 0;
    CompleteDataSize(v.p(), v.size(), tdh, 0, nullptr, &bytes);
    EXPECT_EQ(bytes, AZGetHandleSize(LoadHandleSlot(v.elt(0))) + 8);
    DSDisposeHandle(tdh);
}

TEST(DSVisit, CompleteDataSizeWithoutOutputsReadsNothing) {
    // A slot that names no handle: any walk would read through it.
    uint8 data[4];
    StoreI32(data, 0x10);
    const Bytes td = TD("string");
    UHandle tdh = DSNewHandle(int32(td.size()));
    memcpy(*tdh, td.data(), td.size());
    EXPECT_EQ(CompleteDataSize(data, 4, tdh, 0, nullptr, nullptr), data);
    DSDisposeHandle(tdh);
}

TEST(DSVisit, WireKinds) {
    struct Case {
        const char *type;
        int32 kind;
    };
    const Case cases[] = {
        {"dbl", 0x10A},
        {"dbl unit 1^1", 0x10A},
        {"enum16(\"a\", \"b\")", 0x106},
        {"i8", 0x101},
        {"void", 0x100},
        {"bool", 0x121},
        {"refnum(0)", 0x170},
        {"string", 0x230},
        {"path", 0x232},
        {"strview", 0x23F},
        {"variant(1)", 0x284},
        {"handle(0)", 0x331},
        {"union{i32, dbl}", 0x352},
        {"[]dbl", 0x20A},
        {"[,]string", 0x430},
        {"sub[]i32", 0x203},
        {"[][]dbl", 0x30A},
        {"{i32, i32}", 0x351},
        {"{}", 0x351},
        {"{i32, bool}", 0x350},
        {"{i32, typedef(0, \"n\", i32)}", 0x350},
        {"typedef(0, \"name\", path)", 0x232},
        {"typedef(0, \"ab\", [,]dbl)", 0x30A},
        {"block(4)", 0x100},
        {"code(0x0061, i32)", 0x100},
        {"code(0x0062, i32)", 0x100},
        {"code(0x0020)", 0x100},
    };
    for (const Case &c : cases) {
        const Bytes td = TD(c.type);
        if (td.empty()) continue;
        EXPECT_EQ(WireKindTD(td.data()), c.kind) << c.type;
    }
}

}  // namespace
