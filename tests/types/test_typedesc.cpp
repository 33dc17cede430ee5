// Tests of the descriptor walkers: sizes, alignment (limit 8 and below 2),
// shape, capacity, fixed size, definedness, labels, pad bytes, boolean
// mutation, the bare form without names and the numeric tables. Descriptors
// are written in the compact notation of types/tdtable.h.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/qbdebug.h"
#include "types/tdtable.h"
#include "types/typedesc.h"

namespace {

// The bytes of a descriptor written in the compact notation.
std::vector<uint8> TD(const char *text) {
    // The first pass only measures: it gives the exact byte count, or -1 for text outside the
    // notation, so the buffer can be allocated before the second pass writes.
    int32 size = TDNotationSize(text);
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function without a
    // value and so can only stand in one that returns void.
    EXPECT_GT(size, 0) << "not in the notation: " << text;
    // A refused text still yields four zero bytes, so the caller gets a non-null data pointer
    // after the failure has been recorded.
    std::vector<uint8> bytes(size > 0 ? size : 4);
    if (size > 0) {
        EXPECT_EQ(TDBuildFromNotation(text, bytes.data(), size), size);
    }
    return bytes;
}

// A Pascal string is a length byte followed by that many characters with no terminator, so the
// length has to be passed to the constructor. A null pointer becomes visible text, which lets a
// missing label be compared and printed like the others.
std::string Label(ConstPStr p) { return p ? std::string(reinterpret_cast<const char *>(p + 1), p[0]) : "<null>"; }

// Sets the builder's alignment limit for one scope.
struct AlignLimit {
    // The member initializer runs before the constructor's body, so this holds the limit that was
    // in force before the new one is set.
    int16 saved = gCompile.alignLimit;
    explicit AlignLimit(int16 limit) { gCompile.alignLimit = limit; }
    // Restoring here also covers a fatal assertion that leaves the test early. Nested scopes
    // unwind in reverse order, each putting back what it found.
    ~AlignLimit() { gCompile.alignLimit = saved; }
};

struct SizeCase {
    const char *td;
    int32 size;
    // Offset 1 is a multiple of no alignment but 1, so the result shows the alignment itself: 1
    // goes to 4 for an i32 and to 8 for a dbl, and stays 1 for a u8.
    int32 alignFrom1;  // AlignDatum(td, 1) with limit 8
};

TEST(TypeDescTest, DataSizeAndAlignmentWithLimit8) {
    AlignLimit limit(8);
    // Size and alignment are separate: ext takes 16 bytes but is aligned to 8, because the limit
    // caps it. For {u8, i32, u8} the elements lie at 0, 4 and 8, the data ends at 9, and rounding
    // up to the strictest element, 4, gives 12. In {u8, {u8, dbl}} the inner cluster takes 16
    // bytes and starts at 8, which makes 24.
    const SizeCase cases[] = {
        {"void", 0, 1},          {"i8", 1, 1},           {"i16", 2, 2},        {"i32", 4, 4},
        {"i64", 8, 8},           {"u8", 1, 1},           {"u16", 2, 2},        {"u32", 4, 4},
        {"u64", 8, 8},           {"sgl", 4, 4},          {"dbl", 8, 8},        {"ext", 16, 8},
        {"csg", 8, 4},           {"cdb", 16, 8},         {"cxt", 32, 8},       {"bool", 1, 1},
        {"code(0x0020)", 2, 2},  {"string", 4, 4},       {"path", 4, 4},       {"handle(0)", 4, 4},
        {"string(0x37)", 4, 4},  {"code(0x0034)", 4, 4}, {"strview", 12, 4},   {"[]dbl", 4, 4},
        {"sub[,]i32", 20, 4},    {"block(7)", 7, 1},     {"refnum(3)", 4, 4},  {"variant(1)", 16, 8},
        {"code(0x0080)", 4, 4},  {"code(0x0083, dbl)", 4, 4},
        {"code(0x0061, dbl)", 8, 8},  {"code(0x0062, dbl)", 0, 1},
        {"typedef(1, \"t\", {u8, dbl})", 16, 8},
        {"enum16(\"a\", \"b\")", 2, 2},   {"sgl unit 2^1", 4, 4},  {"cdb unit 3^-1", 16, 8},
        // Clusters: each element aligned from the running offset, the total
        // rounded up to the strictest element.
        {"{u8, i32, u8}", 12, 4},  {"{u8, dbl}", 16, 8},   {"{u8, ext}", 24, 8},
        {"{}", 0, 1},              {"{u8, {u8, dbl}}", 24, 8}, {"{i16, u8} \"lbl\"", 4, 2},
        {"{bool, code(0x0020), bool}", 6, 2},  {"{u8, variant(1)}", 24, 8},
        // Unions: the largest member, aligned as the strictest one.
        {"union{{u16}, {i32x3}}", 12, 4},  {"union{}", 0, 1},
    };
    for (const SizeCase &c : cases) {
        // The vector owns the bytes and the walkers take bare pointers into it, so it must outlive
        // the checks below.
        std::vector<uint8> td = TD(c.td);
        EXPECT_EQ(DataSize(td.data()), c.size) << c.td;
        EXPECT_EQ(AlignDatum(td.data(), 1), c.alignFrom1) << c.td;
        // An offset already aligned stays where it is.
        EXPECT_EQ(AlignDatum(td.data(), 16), 16) << c.td;
    }
}

TEST(TypeDescTest, ClusterElementsArePlacedWhereAlignDatumPutsThem) {
    AlignLimit limit(8);
    struct Case {
        const char *td;
        std::vector<int32> offsets;
    } cases[] = {
        {"{u8, i32, u8}", {0, 4, 8}},
        {"{u8, ext}", {0, 8}},
        {"{u8, cxt, i16, dbl}", {0, 8, 40, 48}},
    };
    for (const Case &c : cases) {
        std::vector<uint8> td = TD(c.td);
        // Offsets are relative to the start of the cluster's data, so the count restarts for each
        // case.
        int32 offset = 0;
        for (size_t i = 0; i < c.offsets.size(); i++) {
            ConstTDPtr e = NthTDPtr(td.data(), int32(i));
            // Align first, then add the size: the padding belongs in front of an element. In {u8,
            // cxt, i16, dbl} the u8 ends at 1, cxt moves up to 8 and ends at 40, i16 stays at 40
            // and ends at 42, and dbl moves up to 48.
            offset = AlignDatum(e, offset);
            EXPECT_EQ(offset, c.offsets[i]) << c.td << " element " << i;
            // The unaligned end is carried over; the next element's own alignment decides how much
            // padding follows.
            offset += DataSize(e);
        }
    }
}

TEST(TypeDescTest, AlignmentFollowsTheLimit) {
    // The same descriptor bytes are measured under each limit below. Alignment is not stored in
    // them but comes from gCompile.alignLimit at the time of the call.
    std::vector<uint8> ext = TD("ext"), dbl = TD("dbl"), cluster = TD("{u8, i32, u8}"),
                       wide = TD("{u8, ext}"), variant = TD("variant(1)");
    {
        // Below 2 nothing is aligned: offsets come back unchanged and a
        // cluster is the plain sum of its elements.
        for (int16 below : {int16(0), int16(1), int16(-3)}) {
            // Declared inside the loop, so the previous limit is back in force before the next
            // value is tried.
            AlignLimit limit(below);
            for (int32 offset : {0, 1, 3, 7, 13}) {
                EXPECT_EQ(AlignDatum(ext.data(), offset), offset);
                EXPECT_EQ(AlignDatum(cluster.data(), offset), offset);
                EXPECT_EQ(AlignDatum(variant.data(), offset), offset);
            }
            // Without padding this is 1 + 4 + 1, against 12 under a limit of 8.
            EXPECT_EQ(DataSize(cluster.data()), 6);
            // 1 + 16, with no gap in front of the ext and no rounding at the end.
            EXPECT_EQ(DataSize(wide.data()), 17);
        }
    }
    {
        // A limit of 4 lowers stricter types to 4: dbl goes from 1 to 4, not 8. In {u8, ext} the
        // ext starts at 4 and ends at 20, already a multiple of 4.
        AlignLimit limit(4);
        EXPECT_EQ(AlignDatum(dbl.data(), 1), 4);
        EXPECT_EQ(AlignDatum(variant.data(), 5), 8);
        EXPECT_EQ(DataSize(wide.data()), 20);
    }
    {
        // Under 16 the ext gets its full alignment, and the cluster takes it over from its
        // strictest element: the ext starts at 16 and ends at 32.
        AlignLimit limit(16);
        EXPECT_EQ(AlignDatum(ext.data(), 1), 16);
        EXPECT_EQ(AlignDatum(wide.data(), 1), 16);
        EXPECT_EQ(DataSize(wide.data()), 32);
    }
}

TEST(TypeDescTest, DataShape) {
    // The cases give 2 to strings, paths, handles and string views, 1 to arrays, variants and to
    // clusters or unions that hold a string or an array, and 0 to the rest. A type definition has
    // the shape of its inner type, while the record type of a refnum does not count: refnum(1,
    // string) is 0.
    const struct {
        const char *td;
        int32 shape;
    } cases[] = {
        {"i32", 0},          {"{}", 0},               {"{i32, dbl}", 0},       {"block(4)", 0},
        {"refnum(1, string)", 0}, {"code(0x0061, string)", 0}, {"code(0x0083, string)", 0},
        {"string", 2},       {"handle(1)", 2},        {"path", 2},             {"code(0x0034)", 2},
        {"code(0x0035)", 2}, {"string(0x37)", 2},     {"strview", 2},
        {"[]i32", 1},        {"sub[]i32", 1},         {"{i32, string}", 1},    {"{i32, {[]u8}}", 1},
        {"union{{u16}, {u16, string}}", 1},             {"variant(1)", 1},
        {"typedef(0, \"t\", string)", 2},               {"typedef(0, \"t\", {dbl})", 0},
    };
    // The temporary vector lives until the end of the full expression, so the pointer passed in
    // stays valid for the whole call.
    for (const auto &c : cases) EXPECT_EQ(DataShape(TD(c.td).data()), c.shape) << c.td;
}

TEST(TypeDescTest, ArrayCapacity) {
    // The two functions mark their special cases differently. FixedArrayTD gives the product when
    // each dimension is fixed, 0 when one is not, and -1 when the product passes int32, as 65536 *
    // 32768 does. BoundedOrFixedArrayType gives -1 as soon as a dimension is variable, and
    // otherwise the product, with the top bit set when the dimensions are fixed: 3 * 4 becomes
    // 0x8000000C. A zero dimension gives plain 0 without that bit, and 32768 * 32768 leaves just
    // the bit.
    const struct {
        const char *td;
        int32 fixedProduct;  // FixedArrayTD
        int32 capacity;      // BoundedOrFixedArrayType
    } cases[] = {
        {"[fixed 3, fixed 4]i32", 12, int32(0x8000000C)},
        {"[fixed 3, 4]i32", 0, 12},
        {"[fixed 3, ]i32", 0, -1},
        {"[]i32", 0, -1},
        {"[5]i32", 0, 5},
        {"[fixed 0, fixed 5]i32", 0, 0},
        {"[fixed 5, 0]i32", 0, 0},
        {"[fixed 32768, fixed 32768]i32", 1 << 30, int32(0x80000000)},
        {"[fixed 65536, fixed 32768]i32", -1, int32(0x80000000)},
        {"[fixed 1, fixed 1, fixed 1]i32", 1, int32(0x80000001)},
        {"sub[fixed 2]string", 2, int32(0x80000002)},
    };
    for (const auto &c : cases) {
        std::vector<uint8> td = TD(c.td);
        EXPECT_EQ(FixedArrayTD(td.data()), c.fixedProduct) << c.td;
        EXPECT_EQ(BoundedOrFixedArrayType(td.data()), c.capacity) << c.td;
    }
}

TEST(TypeDescTest, DataIsFixedSize) {
    // A bounded string is not of fixed size: string<16> answers 0, while string<0x80000010>
    // answers 1 because the top bit marks the capacity as fixed. Arrays need both fixed dimensions
    // and a fixed-size element, and [fixed 0] still answers 0. Clusters and unions answer 0 as
    // soon as one member does.
    const struct {
        const char *td;
        int32 fixed;
    } cases[] = {
        {"i32", 1},                 {"cxt", 1},                  {"enum8(\"a\")", 1},
        {"code(0x0020)", 1},        {"bool", 1},                 {"refnum(3)", 1},
        {"variant(1)", 1},          {"string<0x80000010>", 1},   {"string", 0},
        {"string<16>", 0},          {"path<fixed 16>", 1},       {"strview<fixed 2>", 1},
        {"string(0x33)", 0},        {"handle(0)", 0},
        // Codes whose values have one size by construction.
        {"block(8)", 1},            {"code(0x0062, string)", 1}, {"code(0x0034)", 1},
        {"code(0x0035)", 1},        {"code(0x0080)", 1},         {"code(0x0081)", 1},
        {"code(0x0083, string)", 1},
        // The wrapper with data is as its inner descriptor.
        {"code(0x0061, string)", 0}, {"code(0x0061, i32)", 1},
        {"[fixed 3]i32", 1},        {"[fixed 3]string", 0},      {"[3]i32", 0},
        {"[fixed 0]i32", 0},        {"{i32, string<fixed 4>}", 1}, {"{i32, string}", 0},
        {"union{{u16}, {string}}", 0}, {"typedef(0, \"t\", string)", 0},
        {"typedef(0, \"t\", [fixed 2]dbl)", 1},
    };
    for (const auto &c : cases) EXPECT_EQ(DataIsFixedSize(TD(c.td).data()), c.fixed) << c.td;
}

TEST(TypeDescTest, DefinedTypeAndDefinedUnit) {
    // The number of base units is a global, so it is saved here and put back after the loop.
    int32 savedBases = gTotalUnitBases;
    // Nine bases make 0 to 8 the valid indexes, so the cases can test both edges: 8^1 is defined,
    // 9^1 and -1^2 are not.
    gTotalUnitBases = 9;
    const struct {
        const char *td;
        // The two answers are independent. An empty cluster has no defined type but no bad unit
        // either (0, 1), an i32-like type with an unknown base is the reverse (1, 0), and a void
        // inside spoils both.
        int32 type, unit;
    } cases[] = {
        {"void", 0, 0},               {"i32", 1, 1},                 {"bool", 1, 1},
        {"{}", 0, 1},                 {"union{}", 0, 1},             {"{i32, void}", 0, 0},
        {"[]void", 0, 0},             {"[]{}", 0, 1},                {"sub[]dbl", 1, 1},
        {"refnum(0)", 1, 1},          {"refnum(10, name \"IVI\")", 1, 1},
        {"refnum(11)", 0, 0},         {"refnum(65535)", 0, 0},       {"refnum(1, void)", 0, 0},
        {"refnum(1, {i32})", 1, 1},   {"variant(1)", 1, 1},          {"block(2)", 1, 1},
        {"code(0x0062, void)", 1, 1}, {"connpane(0)", 1, 1},         {"connpane(0, 0){void}", 0, 0},
        // Codes that are well formed but hold no data of their own kind count
        // as defined, also as the record type of a refnum read from a file.
        {"code(0x0020)", 1, 1},       {"code(0x0034)", 1, 1},        {"code(0x0035)", 1, 1},
        {"code(0x0080)", 1, 1},       {"code(0x0081)", 1, 1},        {"code(0x0083, void)", 1, 1},
        {"refnum(1, code(0x0034))", 1, 1},
        {"connpane(0, 0, 0){i32, {}}", 0, 1},  {"typedef(0, \"t\", {})", 0, 1},
        // A single-term unit must name one of the base units; longer units
        // are not checked.
        {"ext unit 8^1", 1, 1},       {"ext unit 9^1", 1, 0},        {"dbl unit -1^2", 1, 0},
        {"ext unit 9^1 10^1", 1, 1},  {"{dbl, sgl unit 12^-1}", 1, 0},
    };
    for (const auto &c : cases) {
        std::vector<uint8> td = TD(c.td);
        EXPECT_EQ(DefinedType(td.data()), c.type) << c.td;
        EXPECT_EQ(DefinedUnit(td.data()), c.unit) << c.td;
    }
    // The checks above are EXPECT, which do not return on failure, so this line is reached even
    // when a case fails.
    gTotalUnitBases = savedBases;
}

TEST(TypeDescTest, ContainsBooleanAndExtended) {
    // The two searches do not descend alike. The boolean one enters the record type of a refnum
    // and the members of a union, while the extended one enters neither: refnum(1, ext) and
    // union{{ext}} give 0. Code 0x0020 does not count as a boolean, and the inner type of code
    // 0x0083 is not searched.
    const struct {
        const char *td;
        int32 boolean, extended;
    } cases[] = {
        {"{refnum(0), i32}", 0, 0},     {"refnum(1, {bool})", 1, 0},   {"refnum(1, ext)", 0, 0},
        {"[]{u8, bool}", 1, 0},         {"sub[]cxt", 0, 1},            {"code(0x0020)", 0, 0},
        {"code(0x0062, bool)", 1, 0},   {"code(0x0061, ext)", 0, 1},   {"code(0x0083, bool)", 0, 0},
        {"union{{bool}}", 1, 0},        {"union{{ext}}", 0, 0},        {"{i8, {ext}}", 0, 1},
        {"connpane(0, 0){bool}", 1, 0}, {"connpane(0, 0, 0){i8, cxt}", 0, 1},
        {"typedef(0, \"t\", [](bool)) \"x\"", 1, 0},  {"ext unit 2^1", 0, 1},
        {"cxt unit 2^1", 0, 1},         {"dbl", 0, 0},
    };
    for (const auto &c : cases) {
        std::vector<uint8> td = TD(c.td);
        EXPECT_EQ(ContainsBooleanTD(td.data()), c.boolean) << c.td;
        EXPECT_EQ(TDContainsFX(td.data()), c.extended) << c.td;
    }
}

TEST(TypeDescTest, MutateBooleanKeepsFlagsAndReachesEveryBoolean) {
    // The second element already has the old code, so the first mutation must leave it as it is
    // while changing the booleans around it, at the top level, in an array element and in a record
    // type.
    std::vector<uint8> td = TD("{flag(0x8000) bool, code(0x0020), [](bool \"b\"), refnum(1, {bool}), i8}");
    // Both boolean codes have a four-byte descriptor, so the code is replaced in place and no size
    // word or offset changes. The result is 1 when something was changed.
    EXPECT_EQ(MutateBooleanTD(td.data(), tdBooleanOld), 1);
    std::vector<uint8> expected =
        TD("{flag(0x8000) code(0x0020), code(0x0020), [](code(0x0020) \"b\"), refnum(1, {code(0x0020)}), i8}");
    EXPECT_EQ(td, expected);
    // The way back is not an exact undo: the second element, which began as code 0x0020, is now a
    // plain bool too, since nothing records which ones were converted.
    EXPECT_EQ(MutateBooleanTD(td.data(), tdBoolean), 1);
    EXPECT_EQ(td, TD("{flag(0x8000) bool, bool, [](bool \"b\"), refnum(1, {bool}), i8}"));

    // Declarators are initialized from left to right, so the copy is taken from the finished
    // vector. The bool inside code 0x0083 is out of reach here, as it is for ContainsBooleanTD.
    std::vector<uint8> none = TD("{i32, {}, refnum(0), code(0x0083, bool)}"), before = none;
    EXPECT_EQ(MutateBooleanTD(none.data(), tdBooleanOld), 0);
    EXPECT_EQ(none, before);
}

TEST(TypeDescTest, TDNameFindsTheLabelBehindTheContent) {
    // A label has no offset field of its own; it lies behind content whose length depends on the
    // kind. The cases therefore put something of variable length in front of it: enumeration
    // items, unit terms, dimensions, nested descriptors, names. Nested labels such as "inner" or
    // "td" must not be taken for the outer one.
    const struct {
        const char *td;
        const char *label;
    } cases[] = {
        {"{i32, dbl} \"abc\"", "abc"},
        {"connpane(0, 0, 0){i32, dbl \"t\"} \"pane\"", "pane"},
        {"enum16(\"a\", \"bc\") \"mode\"", "mode"},
        {"enum8(\"ab\") \"m\"", "m"},
        {"dbl unit 2^1 3^2 \"x\"", "x"},
        {"string \"s\"", "s"},
        {"path<fixed 4> \"p\"", "p"},
        {"block(3) \"blk\"", "blk"},
        {"handle(0) \"h\"", "h"},
        {"[,]i32 \"arr\"", "arr"},
        {"sub[](dbl \"in\") \"view\"", "view"},
        {"union{{u16}} \"u\"", "u"},
        {"code(0x0061, dbl \"in\") \"w\"", "w"},
        {"code(0x0062, dbl) \"w2\"", "w2"},
        {"code(0x0083, i32) \"w3\"", "w3"},
        {"refnum(2) \"r\"", "r"},
        {"refnum(6, name \"Instr\") \"r6\"", "r6"},
        {"refnum(10, name \"ab\") \"r10\"", "r10"},
        {"refnum(7, name \"\\x0F\") \"r7\"", "r7"},
        {"refnum(8, sub-kind 1, 0) \"app\"", "app"},
        {"refnum(8, sub-kind 2, connpane(0, 0){i32}) \"vi\"", "vi"},
        {"refnum(1, i32 \"inner\") \"outer\"", "outer"},
        {"variant(1) \"var\"", "var"},
        {"typedef(5, \"td\", dbl \"in\") \"out\"", "out"},
        {"bool \"flag\"", "flag"},
        {"code(0x0034) \"c\"", "c"},
        {"cxt \"z\"", "z"},
        // No label, and the empty labels that only lay out data: no name.
        {"{i32, dbl}", nullptr},
        {"i32*", nullptr},
        {"{u32*x2}*", nullptr},
        {"enum16(\"a\")*", nullptr},
    };
    for (const auto &c : cases) {
        std::vector<uint8> td = TD(c.td);
        ConstPStr name = TDName(td.data());
        EXPECT_EQ(Label(name), c.label ? c.label : "<null>") << c.td;
        if (name) {
            EXPECT_GE(name, td.data());
            // The label must end inside the descriptor; equality is allowed because an odd-length
            // label has no pad byte behind it.
            EXPECT_LE(name + 1 + name[0], td.data() + td.size()) << c.td;
        }
    }
}

// Every built-in descriptor and every descriptor inside one answers TDName
// without a failed check, although many carry empty labels.
void NameEveryDescriptor(ConstTDPtr td, int32 *named) {
    // The count is secondary. A failed check inside TDName ends the program, so coming back from
    // the walk is itself the result.
    if (TDName(td)) ++*named;
    uint8 code = TDTypeCode(td);
    // These three kinds share a 16-bit element count at byte 4, and NthTDPtr hides that a
    // connector pane's first element starts further on.
    if (code == tdCluster || code == tdUnion || code == tdConnPane) {
        int32 n = TDReadI16(td, 4);
        for (int32 i = 0; i < n; i++) NameEveryDescriptor(NthTDPtr(td, i), named);
    } else if (code == tdArray || code == tdSubArray) {
        NameEveryDescriptor(ArrayElement(td), named);
    } else if (code == tdRefnum && TDReadI16(td, 4) == refKindRecordType) {
        // Bytes 4 and 5 hold the refnum's kind and the record type follows directly, so its
        // descriptor begins at byte 6.
        NameEveryDescriptor(td + 6, named);
    }
}

TEST(TypeDescTest, TDNameOfEveryBuiltIn) {
    int32 named = 0;
    for (int32 i = 0; i < kTDTableCount; i++) NameEveryDescriptor(gTDTable[i], &named);
    // Guards against a walk that passes because it found no label at all.
    EXPECT_GT(named, 0);
    EXPECT_EQ(Label(TDName(gTDTable[80])), "error IO");
    EXPECT_EQ(Label(TDName(NthTDPtr(gTDTable[80], 2))), "source");
    EXPECT_EQ(TDName(gTDTable[24]), nullptr);
    // This element has the label flag set but a length of 0, which must read as no name and not as
    // an empty one.
    EXPECT_EQ(TDName(NthTDPtr(gTDTable[24], 0)), nullptr);
}

TEST(TypeDescTest, NthTDPtrAndNthTD) {
    std::vector<uint8> cluster = TD("{i8, dbl \"d\", string} \"c\"");
    uint8 *td = cluster.data();
    // An unlabelled i8 takes 4 bytes behind the 6-byte cluster header (size, flags and code,
    // count), which puts the second element at byte 10.
    EXPECT_EQ(NthTDPtr(td, 0), td + 6);
    EXPECT_EQ(NthTDPtr(td, 1), td + 10);
    EXPECT_EQ(TDTypeCode(NthTDPtr(td, 2)), tdString);
    // n equal to the count is the address behind the last element: here the
    // cluster's own label.
    EXPECT_EQ(NthTDPtr(td, 3), TDName(td));

    std::vector<uint8> pane = TD("connpane(7, 1, 2, 3){i32, bool, path}");
    EXPECT_EQ(TDTypeCode(NthTDPtr(pane.data(), 0)), tdInt32);
    // A connector pane has an 8-byte header and then one flag word of two bytes for each of its
    // three terminals, so the first element is at byte 14.
    EXPECT_EQ(NthTDPtr(pane.data(), 0), pane.data() + 8 + 2 * 3);
    EXPECT_EQ(TDTypeCode(NthTDPtr(pane.data(), 2)), tdPath);
    // This pane has no label, so the address behind its last element is the end of the descriptor.
    EXPECT_EQ(NthTDPtr(pane.data(), 3), pane.data() + pane.size());

    // NthTD works on offsets inside a handle: a cluster at byte 12.
    std::vector<uint8> block(12, 0xEE);
    block.insert(block.end(), cluster.begin(), cluster.end());
    // A handle is a pointer to a pointer to the bytes, so the address of this local serves as one.
    // The vector must not grow from here on, since that could move the bytes away from it.
    uint8 *master = block.data();
    UHandle h = &master;
    // Offsets count from the start of the handle and not of the cluster: 12 + 6 is 18, and the
    // 4-byte i8 puts the next element at 22.
    EXPECT_EQ(NthTD(h, 12, 0), 18);
    EXPECT_EQ(NthTD(h, 12, 1), 22);
    EXPECT_EQ(NthTD(h, 12, 3), 12 + int32(NthTDPtr(td, 3) - td));
}

TEST(TypeDescTest, SkipTypeDefPtr) {
    std::vector<uint8> chain = TD("typedef(1, \"a\", typedef(2, \"bc\", dbl \"x\") \"y\")");
    // Both definitions are passed in one call. The label found is "x" of the dbl itself; "y"
    // belongs to the inner type definition and is left behind with it.
    ConstTDPtr inner = SkipTypeDefPtr(chain.data());
    EXPECT_EQ(TDTypeCode(inner), tdFloat64);
    EXPECT_EQ(Label(TDName(inner)), "x");
    std::vector<uint8> plain = TD("{i32}");
    EXPECT_EQ(SkipTypeDefPtr(plain.data()), plain.data());
}

// The offset of the pad byte behind the label of the descriptor at td.
size_t PadOffset(const std::vector<uint8> &bytes, ConstTDPtr td) {
    ConstPStr label = TDName(td);
    // Skips the length byte and the characters. This hits a pad byte only for a label of even
    // length, where 1 + length is odd; td must also lie inside bytes and have a label.
    return size_t(label - bytes.data()) + 1 + label[0];
}

TEST(TypeDescTest, SetPadBytesToNULLClearsPadBytesBehindEvenLabels) {
    std::vector<uint8> td = TD("{i32 \"ab\"}");
    // The label starts at byte 10 (6 for the cluster, 4 for the i32), its letters are at 11 and
    // 12, and the pad byte is at 13.
    size_t pad = PadOffset(td, NthTDPtr(td.data(), 0));
    td[pad] = 0x55;
    EXPECT_EQ(SetPadBytesToNULL(td.data()), 1);
    EXPECT_EQ(td[pad], 0);
    EXPECT_EQ(td, TD("{i32 \"ab\"}"));
    // The result tells whether a byte was changed, so a second run on clean bytes gives 0.
    EXPECT_EQ(SetPadBytesToNULL(td.data()), 0);

    // Pad bytes deep inside: array elements, a record type, a connector
    // pane's terminal, the inner descriptor of a type definition and of a VI
    // refnum, and the descriptor's own label.
    const char *nested =
        "{[](i16 \"ab\"), refnum(1, dbl \"cd\"), connpane(0, 0){bool \"ef\"}, "
        "typedef(0, \"t\", u8 \"gh\"), refnum(8, sub-kind 2, connpane(0, 0){i8 \"ij\"}), "
        "code(0x0061, u16 \"kl\")} \"mn\"";
    std::vector<uint8> clean = TD(nested), dirty = clean;
    std::vector<size_t> pads;
    // The bound keeps the read of i + 2 inside the vector. A match at i has its letters at i + 1
    // and i + 2, hence the pad byte at i + 3.
    for (size_t i = 0; i + 2 < dirty.size(); i++) {
        // Every even label is followed by its zero pad byte: find the
        // two-letter ones by their text.
        if (dirty[i] == 2 && dirty[i + 1] >= 'a' && dirty[i + 1] <= 'n' && dirty[i + 2] == dirty[i + 1] + 1)
            pads.push_back(i + 3);
    }
    // One for each pair from "ab" to "mn". The one-letter name "t" has no pad byte and does not
    // match. A wrong count stops the test before bytes are overwritten.
    ASSERT_EQ(pads.size(), 7u);
    for (size_t p : pads) {
        ASSERT_EQ(dirty[p], 0);
        dirty[p] = 0xAA;
    }
    // Seven bytes are cleared, yet the result is 1: it is a yes or no, not a count.
    EXPECT_EQ(SetPadBytesToNULL(dirty.data()), 1);
    EXPECT_EQ(dirty, clean);
}

TEST(TypeDescTest, SetPadBytesToNULLLeavesOtherBytesAlone) {
    // An odd-length label has no pad byte; the pad bytes of enumeration items
    // and of names are not the label's.
    std::vector<uint8> odd = TD("{i32 \"abc\", i8}"), before = odd;
    EXPECT_EQ(SetPadBytesToNULL(odd.data()), 0);
    EXPECT_EQ(odd, before);

    std::vector<uint8> items = TD("enum8(\"ab\") \"x\"");
    ASSERT_EQ(items[9], 0);  // 4 header, 2 count, "ab" (3 bytes), pad
    items[9] = 0x77;
    EXPECT_EQ(SetPadBytesToNULL(items.data()), 0);
    EXPECT_EQ(items[9], 0x77);

    std::vector<uint8> named = TD("refnum(6, name \"ab\")");
    // Size, code and kind take six bytes, the length is at 6 and the letters at 7 and 8, so byte 9
    // pads the name, which is content and not a label.
    named[9] = 0x77;
    EXPECT_EQ(SetPadBytesToNULL(named.data()), 0);
    EXPECT_EQ(named[9], 0x77);
}

TEST(TypeDescTest, RemoveTypeNamesGivesTheBareForm) {
    // The bare form drops labels, enumeration items and units, and keeps the other flags:
    // flag(0x8000) and flag(0x1000) survive. The name of a refnum and the name of a type
    // definition stay, as they are part of the type. Nested descriptors shrink as well, so the
    // enclosing sizes must be written anew.
    const struct {
        const char *from, *to;
    } cases[] = {
        {"enum16(\"a\", \"b\", \"c\") \"mode\"", "u16"},
        {"{dbl \"x\", enum8(\"a\", \"b\")} \"c\"", "{dbl, u8}"},
        {"flag(0x8000) enum32(\"a\") \"e\"", "flag(0x8000) u32"},
        {"flag(0x1000) ext unit 2^1 3^2 \"x\"", "flag(0x1000) ext"},
        {"cdb unit 4^1", "cdb"},
        {"[,](i32 \"a\") \"arr\"", "[,]i32"},
        {"sub[fixed 4]enum8(\"q\")", "sub[fixed 4]u8"},
        {"union{{u16 \"sel\", string \"s\"}} \"u\"", "union{{u16, string}}"},
        {"refnum(1, {bool \"b\"}) \"r\"", "refnum(1, {bool})"},
        {"refnum(6, name \"Instr\") \"r\"", "refnum(6, name \"Instr\")"},
        {"connpane(3, 1, 2){i32 \"a\", enum8(\"z\")} \"p\"", "connpane(3, 1, 2){i32, u8}"},
        {"typedef(3, \"t\", dbl unit 2^1 \"x\") \"y\"", "typedef(3, \"t\", dbl)"},
        {"string<16> \"s\"", "string<16>"},
        {"block(5)*", "block(5)"},
        {"{{u32*x2}*, bool*}", "{{u32x2}, bool}"},
        {"i32", "i32"},
    };
    for (const auto &c : cases) {
        std::vector<uint8> from = TD(c.from), expected = TD(c.to);
        // With a null destination the function just measures. The first case shrinks from 18 bytes
        // to the 4 of a plain u16.
        int32 size = RemoveTypeNames(from.data(), nullptr);
        EXPECT_EQ(size, int32(expected.size())) << c.from;
        // Eight extra bytes of 0xCC behind the expected size show a write that goes too far.
        std::vector<uint8> bare(expected.size() + 8, 0xCC);
        EXPECT_EQ(RemoveTypeNames(from.data(), bare.data()), size) << c.from;
        EXPECT_EQ(std::vector<uint8>(bare.begin(), bare.begin() + size), expected) << c.from;
        // Nothing is written behind the bare form.
        for (size_t i = size_t(size); i < bare.size(); i++) EXPECT_EQ(bare[i], 0xCC) << c.from;
    }
}

TEST(TypeDescTest, NumericTablesAgree) {
    // Every numeric code is the table code of its class and precision, and
    // the variants with enumeration or unit keep the precision of their plain
    // code (code & 0xEF).
    for (int32 code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25, 26, 27, 28, 29, 30})
        EXPECT_EQ(gQBNumCode[gQBNumClass[code]][gQBNumPrec[code]], code) << code;
    // For example 0x1D & 0xEF is 0x0D, the plain cdb code.
    for (int32 code : {0x15, 0x16, 0x17, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E})
        EXPECT_EQ(gQBNumPrec[code], gQBNumPrec[code & 0xEF]) << code;
    for (int32 code : {0x15, 0x16, 0x17}) EXPECT_EQ(gQBNumClass[code], 1) << code;
    // Codes in the tables' range that are not numeric, among them 0 for void, read as class 0 and
    // precision 0.
    for (int32 code : {0, 15, 16, 17, 18, 19, 20, 24, 31}) {
        EXPECT_EQ(gQBNumClass[code], 0) << code;
        EXPECT_EQ(gQBNumPrec[code], 0) << code;
    }
}

// Broken invariants are reported and end the program.
TEST(TypeDescDeathTest, BrokenInvariantsAreReported) {
    // Built before the death checks, so that the call under test is what ends the program there.
    std::vector<uint8> cluster = TD("{i8, dbl}"), boolean = TD("code(0x0020) \"b\""), num = TD("i32");
    // Two elements allow the indexes 0 to 2, where 2 is the address behind the last one, so 3 is
    // the first to be refused. EXPECT_DEATH runs the call in a child process and looks for the
    // text in its error output, so the test itself goes on.
    EXPECT_DEATH(NthTDPtr(cluster.data(), 3), "typedesc");
    EXPECT_DEATH(NthTDPtr(num.data(), 0), "typedesc");
    EXPECT_DEATH(TDName(boolean.data()), "typedesc");
    std::vector<uint8> zero = num;
    // With a size of zero the next descriptor would be this one again, and a walk over a list
    // would not move forward.
    zero[0] = zero[1] = 0;
    EXPECT_DEATH(NextTDPtr(zero.data()), "typedesc");
}

}  // namespace
