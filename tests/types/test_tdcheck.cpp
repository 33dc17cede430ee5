// Tests of the descriptor check: well-formed descriptors pass, each kind of
// malformed one is refused with mgErrArg, and no input makes it read outside
// the bytes it was given (every check runs on a heap copy of exactly those
// bytes, so the address sanitizer catches a stray read).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "tests/types/typestest.h"
#include "types/tdcheck.h"
#include "types/tdtable.h"

namespace {

MgErr CheckExact(const std::vector<uint8> &bytes) {
    std::vector<uint8> copy(bytes);
    return TDCheck(copy.empty() ? nullptr : copy.data(), int32(copy.size()));
}

std::string Nest(int depth, const char *inner) {
    return std::string(depth, '{') + inner + std::string(depth, '}');
}

TEST(TDCheck, AcceptsWellFormedDescriptors) {
    const char *good[] = {
        "void",
        "{}",
        "union{}",
        "enum16()",
        "enum8(\"\")",
        "enum32(\"a\", \"bc\") \"odd total\"",
        "cxt unit 1^2 3^-4",
        "string<fixed 16> \"fixed\"",
        "[fixed 32768, fixed 32768]u8",
        "sub[,]{dbl, i32}",
        "{u8 \"a\", i32*, u8 \"bc\"} \"all labelled\"",
        "union{u16, block(12)}",
        "refnum(1, {bool})",
        "refnum(7, name \"\\x0F\")",
        "refnum(8, sub-kind 2, connpane(0, 0x1100){[]i32})",
        "refnum(8, sub-kind 1, 3)",
        "refnum(11)",                           // undefined kind: content-free, DefinedType's to judge
        "connpane(0, 0, 0x1100){i32 \"in\", string \"out\"} \"pane\"",
        "typedef(1, \"t\", connpane(0))",       // a connector pane behind a type definition
        "typedef(-1, \"\", typedef(2, \"inner\", {i32}))",
        "code(0x20)",
        "code(0x34)",
        "code(0x61, ext)",
        "code(0x62, {})",
        "code(0x8083, i16 \"x\")",
        "variant(1) \"v\"",
        "{block(2147483600)}",
        "{dbl \"x\", enum8(\"a\", \"b\")}",
    };
    for (const char *text : good) EXPECT_EQ(CheckExact(TD(text)), mgNoErr) << text;
    EXPECT_EQ(CheckExact(TD(Nest(kTDMaxDepth, "i32").c_str())), mgNoErr);
}

TEST(TDCheck, RefusesMalformedDescriptors) {
    // A descriptor in the notation, then bytes written over it at an offset,
    // then its readable length changed by a delta.
    struct Case {
        const char *what;
        const char *text;
        int32 at;
        std::vector<int> patch;
        int32 availDelta;
    } cases[] = {
        {"odd size word", "i32", 0, {0, 5}, 2},
        {"size word below 4", "i32", 0, {0, 2}, 0},
        {"negative size word", "i32", 0, {0x80, 4}, 0},
        {"size beyond the bytes", "{i32}", 0, {0, 12}, 0},
        {"fewer bytes than the size word", "{i32}", 0, {}, -2},
        {"fewer than 4 bytes", "i32", 0, {}, -1},
        {"code 0x0F", "i32", 2, {0, 0x0F}, 0},
        {"code 0x18", "i32", 2, {0, 0x18}, 0},
        {"code 0x1F", "i32", 2, {0, 0x1F}, 0},
        {"code 0x36", "i32", 2, {0, 0x36}, 0},
        {"code 0x90", "i32", 2, {0, 0x90}, 0},
        {"content behind a void", "{i32}", 2, {0, 0}, 0},
        {"negative element count", "{i32}", 4, {0xFF, 0xFF}, 0},
        {"element count past the bytes", "{i32}", 4, {0, 2}, 0},
        {"bytes left after the elements", "{i32, i32}", 4, {0, 1}, 0},
        {"element larger than its parent", "{i32, i32}", 6, {0, 10}, 0},
        {"element size that breaks the tiling", "{i32, i32}", 6, {0, 2}, 0},
        {"zero dimensions", "[]i32", 4, {0, 0}, 0},
        {"negative dimensions", "[]i32", 4, {0xFF, 0xFE}, 0},
        {"dimensions past the bytes", "[]i32", 4, {0, 3}, 0},
        {"array without element", "[]i32", 0, {0, 10}, 0},
        {"enum items past the bytes", "enum8(\"ab\")", 4, {0, 3}, 0},
        {"enum item length past the bytes", "enum8(\"ab\")", 6, {9}, 0},
        {"negative enum count", "enum8(\"ab\")", 4, {0x80, 0}, 0},
        {"unit terms past the bytes", "dbl unit 1^1", 4, {0, 2}, 0},
        {"negative unit term count", "dbl unit 1^1", 4, {0xFF, 0xFF}, 0},
        {"label length past the bytes", "i32 \"ab\"", 4, {9}, 0},
        {"label flag without a label", "i32", 2, {0x40}, 0},
        {"label flag with a short label", "{i32} \"abcd\"", 10, {2}, 0},
        {"string without size code", "string", 0, {0, 6}, -2},
        {"negative fixed block", "block(5)", 4, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"kind-1 refnum with a broken record type", "refnum(1, {i32})", 10, {0xFF, 0xFF}, 0},
        {"kind-6 name past the bytes", "refnum(6, name \"Instr\")", 6, {7}, 0},
        {"kind-8 sub-kind 2 without its pane", "refnum(8, sub-kind 2, void)", 0, {0, 8}, -4},
        {"kind-8 sub-kind 1 without its word", "refnum(8, sub-kind 1, 0)", 0, {0, 8}, -2},
        {"pane flag words past the bytes", "connpane(0, 0){i32}", 4, {0, 9}, 0},
        {"type definition name past the bytes", "typedef(0, \"ab\", i32)", 8, {40}, 0},
    };
    for (const Case &c : cases) {
        std::vector<uint8> bytes = TD(c.text);
        ASSERT_EQ(CheckExact(bytes), mgNoErr) << "before: " << c.what;
        for (size_t k = 0; k < c.patch.size(); k++) bytes[c.at + k] = uint8(c.patch[k]);
        bytes.resize(bytes.size() + c.availDelta, 0);
        EXPECT_EQ(CheckExact(bytes), mgErrArg) << c.what;
    }
}

// Each of these is well formed byte for byte, but a walker would take it for
// a broken invariant.
TEST(TDCheck, RefusesWhatAWalkerCannotTake) {
    const char *bad[] = {
        "variant(2)",
        "{connpane(0)}",                    // data laid out as a connector pane
        "[]connpane(0)",
        "refnum(1, connpane(0))",
        "connpane(0, 0){connpane(0)}",
        "code(0x61, connpane(0))",
        "{typedef(0, \"t\", connpane(0))}",
        "code(0x20) \"old boolean\"",       // no label position is defined for these codes
        "code(0x80) *",
        "code(0x81) \"x\"",
        "refnum(7, name \"\")",             // a kind-7 name is told by its first byte
        "refnum(7, name \"\\0x\")",
        "{block(2147483647), block(2147483647)}",   // a size beyond int32
        "{block(2147483640)}",              // with its alignment
    };
    for (const char *text : bad) EXPECT_EQ(CheckExact(TD(text)), mgErrArg) << text;
    EXPECT_EQ(CheckExact(TD(Nest(kTDMaxDepth + 1, "i32").c_str())), mgErrArg);
    EXPECT_EQ(TDCheck(nullptr, 100), mgErrArg);
}

// Every shortened copy of a built-in, and every copy with one byte changed,
// is either refused or accepted without a read outside its bytes.
TEST(TDCheck, DamagedBuiltinsAreReadOnlyInsideTheirBytes) {
    for (int entry : {41, 55, 66, 81, 114, 122, 126, 130}) {
        ConstTDPtr td = gTDTable[entry];
        const std::vector<uint8> whole(td, td + TDSize(td));
        for (size_t n = 0; n < whole.size(); n++) {
            std::vector<uint8> shorter(whole.begin(), whole.begin() + n);
            EXPECT_EQ(CheckExact(shorter), mgErrArg) << entry << " cut to " << n;
        }
        for (size_t k = 0; k < whole.size(); k++) {
            for (int value : {0x00, 0x01, 0x40, 0x7F, 0x80, 0xFF, whole[k] ^ 0x01}) {
                std::vector<uint8> changed(whole);
                changed[k] = uint8(value);
                CheckExact(changed);
            }
        }
    }
}

MgErr CheckDSTypeExact(const std::vector<uint8> &bytes) {
    std::vector<uint8> copy(bytes);
    return TDCheckDSType(copy.empty() ? nullptr : copy.data(), int32(copy.size()));
}

// Data-space types alone may pass the largest descriptor: their size word is
// read unsigned, 0xFFFF standing for the length of the bytes given.
TEST(TDCheckDSType, TheDataSpaceTypeAloneMayBeLong) {
    struct Case {
        int32 total, sizeWord;
    } good[] = {{40000, -1}, {65534, -1}, {70000, 0xFFFF}, {1000, 0xFFFF}, {32768, -1}};
    for (const Case &c : good) {
        SCOPED_TRACE(c.total);
        Bytes t = LongDSType(c.total, 64, c.sizeWord);
        EXPECT_EQ(CheckDSTypeExact(t), mgNoErr);
        // As any other descriptor, it would be refused.
        if (c.total > kTDMaxSize || c.sizeWord >= 0) {
            EXPECT_EQ(CheckExact(t), mgErrArg);
        }
        // A size word of 0xFFFF needs the type to fill its bytes; another
        // word lets bytes follow.
        Bytes longer(t);
        longer.resize(longer.size() + 2);
        EXPECT_EQ(CheckDSTypeExact(longer), c.sizeWord < 0 ? mgNoErr : mgErrArg);
        Bytes cut(t.begin(), t.end() - 2);
        EXPECT_EQ(CheckDSTypeExact(cut), mgErrArg);
    }
    // An ordinary cluster passes both checks; anything but a cluster fails
    // the data-space check.
    EXPECT_EQ(CheckDSTypeExact(TD("{block(64), string}")), mgNoErr);
    EXPECT_EQ(CheckDSTypeExact(TD("[]i32")), mgErrArg);
    EXPECT_EQ(CheckDSTypeExact(TD("block(64)")), mgErrArg);
    EXPECT_EQ(TDCheckDSType(nullptr, 100), mgErrArg);
}

TEST(TDCheckDSType, DescriptorsInsideKeepTheLimit) {
    // {header block, flagged cluster of 40000 bytes}: the inner cluster's
    // size word is read as any descriptor's, with either long form.
    for (int32 innerWord : {-1, 0xFFFF}) {
        SCOPED_TRACE(innerWord);
        Bytes inner = LongDSType(40000, 64, innerWord);
        Bytes t = {0, 0, 0x00, tdCluster, 0, 2, 0, 8, 0, tdFixedBlock, 0, 0, 0, 64};
        t.insert(t.end(), inner.begin(), inner.end());
        SetDSTypeSize(t.data(), int32(t.size()));
        EXPECT_EQ(CheckDSTypeExact(t), mgErrArg);
    }
    // A long array element or string inside is no better.
    Bytes longArray = LongDSType(40000, 64);
    Bytes t = {0, 0, 0x00, tdCluster, 0, 2, 0, 8, 0, tdFixedBlock, 0, 0, 0, 64,
               0, 0, 0x00, tdArray, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    t.insert(t.end(), longArray.begin(), longArray.end());
    int32 arraySize = int32(t.size()) - 14;
    t[14] = uint8(arraySize >> 8);
    t[15] = uint8(arraySize);
    SetDSTypeSize(t.data(), int32(t.size()));
    EXPECT_EQ(CheckDSTypeExact(t), mgErrArg);
}

TEST(DSTypeSize, TheWordGoesTo65534AndThenNamesTheHandle) {
    struct Case {
        int32 size;
        uint16 word;
    } cases[] = {{4, 4}, {32767, 32767}, {32768, 0x8000}, {65534, 0xFFFE}, {65535, 0xFFFF}, {200000, 0xFFFF}};
    for (const Case &c : cases) {
        uint8 td[2] = {};
        SetDSTypeSize(td, c.size);
        EXPECT_EQ(uint16((td[0] << 8) | td[1]), c.word) << c.size;
        EXPECT_EQ(DSTypeSize(td, c.size), c.size) << c.size;
    }
}

}  // namespace
