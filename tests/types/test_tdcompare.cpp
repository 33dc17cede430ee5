// Descriptor comparison: the difference bits of pairs of types written in the
// compact notation (numbers, units, enumerations, strings, arrays, clusters,
// type definitions, refnums, connector panes in both modes), label
// comparison and the enumeration look-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/qberrors.h"
#include "tests/types/typestest.h"
#include "types/tdcheck.h"
#include "types/tdcompare.h"
#include "types/tdtable.h"

namespace {

struct Pair {
    const char *left;
    const char *right;
    int32 expected;
};

template <size_t N>
void ExpectCompare(const Pair (&cases)[N], int32 (*compare)(ConstTDPtr, ConstTDPtr)) {
    for (const Pair &c : cases) {
        Bytes l = CheckedTD(c.left), r = CheckedTD(c.right);
        EXPECT_EQ(compare(l.data(), r.data()), c.expected) << c.left << " against " << c.right;
    }
}

TEST(CompareTD, DifferenceBitsOfPairs) {
    static const Pair cases[] = {
        // Numbers: signedness, precision, float and complex.
        {"i32", "i32", 0},
        {"i32", "u32", 0x0001},
        {"i32", "i16", 0x0010},
        {"i32", "dbl", 0x0010},
        {"dbl", "sgl", 0x0010},
        {"csg", "sgl", 0x0010},
        {"i32", "string", 0x0100},
        {"void", "bool", 0x0100},
        {"bool", "bool", 0},
        // Units, term by term.
        {"dbl", "dbl unit 3^1", 0x0800},
        {"dbl unit 2^-1", "dbl unit 2^-1", 0},
        {"dbl unit 2^-1", "dbl unit 2^1", 0x0800},
        {"dbl unit 2^1", "dbl unit 2^1 3^1", 0x0800},
        {"dbl unit 2^1", "sgl unit 2^1", 0x0010},
        // Enumerations.
        {"enum16(\"a\", \"b\")", "enum16(\"a\", \"b\", \"c\")", 0x0010},
        {"enum16(\"a\", \"b\")", "enum16(\"a\", \"x\")", 0x0080},
        {"enum16(\"a\", \"b\")", "enum16(\"a\", \"b\")", 0},
        {"enum16(\"a\", \"b\")", "u16", 0x0010},
        {"enum16(\"a\", \"b\")", "i16", 0x0011},
        {"enum8(\"a\")", "enum16(\"a\")", 0x0010},
        // Strings, paths and their size codes.
        {"string", "strview", 0x0008},
        {"string", "string<fixed 16>", 0x0008},
        {"string<16>", "string<fixed 16>", 0x0008},
        {"string<fixed 16>", "string<fixed 20>", 0x0400},
        {"string", "path", 0x0100},
        {"string(0x37)", "string", 0x0002},
        {"string", "string(0x37)", 0x0002},
        {"string(0x37)", "strview<fixed 4>", 0x000A},
        {"path", "path<fixed 8>", 0x0008},
        {"string(0x33)", "string", 0x0100},
        // Arrays and sub-arrays.
        {"[]i32", "[,]i32", 0x0200},
        {"[]i32", "[]dbl", 0x0010},
        {"[fixed 3]i32", "[fixed 4]i32", 0x0400},
        {"[fixed 3, 5]i32", "[fixed 3]i32", 0x0200},
        {"sub[]i32", "[]i32", 0x0008},
        {"[]i32", "i32", 0x0100},
        // Clusters and unions: counts, and the walk stops at the first
        // element that makes the rest meaningless.
        {"{i32, string}", "{i32}", 0x1000},
        {"{i32, string}", "{i32, path}", 0x0100},
        {"{path, i16}", "{i32, i32}", 0x0100},
        {"{i16, path}", "{i32, i32}", 0x0110},
        {"{i32, u32}", "{u32, i32}", 0x0001},
        {"{}", "{}", 0},
        {"union{i32}", "{i32}", 0x0100},
        // Type definitions.
        {"typedef(1, \"t\", dbl)", "dbl", 0x0001},
        {"dbl", "typedef(1, \"t\", dbl)", 0x0001},
        {"typedef(1, \"t\", dbl)", "typedef(1, \"t\", dbl)", 0},
        {"typedef(1, \"t\", dbl)", "typedef(1, \"u\", dbl)", 0x0001},
        {"typedef(1, \"t\", dbl)", "typedef(2, \"t\", sgl)", 0x0011},
        // Handles, blocks, wrappers and variants.
        {"handle(0)", "handle(1)", 0x0100},
        {"block(4)", "block(8)", 0x0100},
        {"code(0x61, i32)", "code(0x61, u32)", 0x0001},
        {"code(0x61, i32)", "code(0x62, i32)", 0x0100},
        {"variant(1)", "variant(1)", 0},
        {"variant(1)", "i32", 0x0100},
        // Refnums.
        {"refnum(0)", "refnum(5)", 0x0001},
        {"refnum(2)", "refnum(5)", 0x4000},
        {"refnum(5)", "refnum(5)", 0},
        {"refnum(1, i32)", "refnum(1, dbl)", 0x4000},
        {"refnum(1, i32)", "refnum(1, i32)", 0},
        {"refnum(0)", "refnum(1, {})", 0x4000},
        {"refnum(1, i32)", "refnum(0)", 0x0001},
        {"refnum(6, name \"Instr\")", "refnum(6, name \"IVI\")", 0x0040},
        {"refnum(6, name \"Instr\")", "refnum(6, name \"Instr\")", 0},
        {"refnum(7, name \"pqr\")", "refnum(7, name \"pqs\")", 0x0040},
        {"refnum(7, name \"pqr\")", "refnum(7, name \"pqr\")", 0},
        // A right-hand kind-7 name whose first character has any of its low
        // four bits set ('a' is 0x61) matches every kind-7 refnum; on the
        // left it does not.
        {"refnum(7, name \"abc\")", "refnum(7, name \"\\x0F\")", 0},
        {"refnum(7, name \"\\x0F\")", "refnum(7, name \"pqr\")", 0x0040},
        {"refnum(7, name \"pqr\")", "refnum(7, name \"abd\")", 0},
        {"refnum(7, name \"abc\")", "refnum(7, name \"\\x10z\")", 0x0040},
        {"refnum(8, sub-kind 1, 0)", "refnum(8, sub-kind 1, 0)", 0},
        {"refnum(8, sub-kind 2, connpane(0))", "refnum(8, sub-kind 1, 0)", 0x0040},
        {"refnum(2)", "i32", 0x0100},
        // Connector panes in the plain mode: flag byte, pane word, terminal
        // flags, terminal count, terminals.
        {"connpane(0, 1, 2){i32, dbl}", "connpane(0, 1, 2){i32, dbl}", 0},
        {"connpane(0, 1, 2){i32, dbl}", "connpane(0, 1, 3){i32, dbl}", 0x2000},
        {"connpane(0, 1, 2){i32, dbl}", "connpane(5, 1, 2){i32, dbl}", 0x2000},
        {"flag(0x100) connpane(0, 1){i32}", "connpane(0, 1){i32}", 0x2000},
        {"connpane(0, 1, 2){i32, dbl}", "connpane(0, 1){i32}", 0x1000},
        {"connpane(0, 1, 2){i32, dbl}", "connpane(0, 1, 2){i32, sgl}", 0x0010},
    };
    ExpectCompare(cases, CompareTD);
}

TEST(CompareTD, ConnectorPanesOfVIRefnums) {
    // Only terminal flag bits 0x1100 and the pane word count; the flag byte
    // of the code word does not.
    static const Pair cases[] = {
        {"connpane(0, 1, 2){i32, dbl}", "connpane(0, 1, 3){i32, dbl}", 0},
        {"connpane(0, 0x100){i32}", "connpane(0, 0){i32}", 0x2000},
        {"connpane(0, 0x1000){i32}", "connpane(0, 0){i32}", 0x2000},
        {"flag(0x100) connpane(0, 1){i32}", "connpane(0, 1){i32}", 0},
        {"connpane(0, 1){i32}", "connpane(7, 1){i32}", 0x2000},
        {"connpane(0, 1){i32}", "connpane(0, 1){string}", 0x0100},
        {"connpane(0, 1, 2){i32, dbl}", "connpane(0, 1){i32}", 0x1000},
    };
    ExpectCompare(cases, CompareTDVIRefFunction);
}

TEST(CompareTD, SameAddressIsEqualWithoutReading) {
    // A descriptor that no walker could read: its size word is 0.
    static const uint8 broken[4] = {0, 0, 0xFF, 0xFF};
    EXPECT_EQ(CompareTD(broken, broken), 0);
    EXPECT_EQ(CompareTDVIRefFunction(broken, broken), 0);
}

TEST(CompareTD, EveryBuiltInEqualsACopyOfItself) {
    for (int32 i = 0; i < kTDTableCount; i++) {
        ConstTDPtr td = gTDTable[i];
        Bytes copy(td, td + TDSize(td));
        EXPECT_EQ(CompareTD(td, copy.data()), 0) << "built-in " << i;
        EXPECT_EQ(CompareTDName(td, copy.data()), 0) << "built-in " << i;
    }
    // A label is no difference of type.
    EXPECT_EQ(CompareTD(gTDTable[93], CheckedTD("{i16, i16}").data()), 0);
}

TEST(CompareTDName, Labels) {
    static const Pair cases[] = {
        {"i32", "i32", 0},
        {"i32 \"a\"", "i32", 1},
        {"i32", "dbl \"a\"", 1},
        {"i32 \"a\"", "dbl \"a\"", 0},
        {"i32 \"a\"", "i32 \"b\"", 2},
        {"i32 \"ab\"", "i32 \"a\"", 2},
        // An empty label counts as none.
        {"i32*", "i32", 0},
        {"i32*", "i32 \"a\"", 1},
        {"{i32 \"x\"} \"c\"", "{i32 \"y\"} \"c\"", 0},
    };
    ExpectCompare(cases, CompareTDName);
}

TEST(EnumConflict, CommonItemsOnly) {
    static const Pair cases[] = {
        {"enum16(\"a\", \"b\")", "enum8(\"a\", \"b\", \"c\")", 0},
        {"enum16(\"a\", \"b\", \"c\")", "enum16(\"a\", \"b\")", 0},
        {"enum16(\"a\", \"b\")", "enum16(\"a\", \"x\")", 1},
        {"enum32(\"ab\")", "enum32(\"a\")", 1},
        {"enum16(\"\")", "enum16(\"a\")", 1},
        {"enum16()", "enum16(\"a\")", 0},
    };
    ExpectCompare(cases, EnumConflict);
}

TEST(LookupEnum, FirstEqualItem) {
    Bytes e = CheckedTD("enum16(\"a\", \"bb\", \"\", \"bb\")");
    struct {
        const char *item;
        int32 index;
    } cases[] = {{"a", 0}, {"bb", 1}, {"", 2}, {"b", -1}, {"A", -1}, {"bbb", -1}};
    for (auto &c : cases) {
        uint8 item[256];
        item[0] = uint8(strlen(c.item));
        memcpy(item + 1, c.item, item[0]);
        EXPECT_EQ(LookupEnum(item, e.data()), c.index) << c.item;
    }
    EXPECT_EQ(LookupEnum(reinterpret_cast<const uint8 *>("\1a"), CheckedTD("enum8()").data()), -1);
}

}  // namespace
