// Tests of the built-in descriptors and of the compact notation they are
// written in: the table's shape, a few entries against hand-written bytes,
// the notation's forms and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "types/tdcheck.h"
#include "types/tdtable.h"

namespace {

std::vector<uint8> Bytes(std::initializer_list<int> list) {
    std::vector<uint8> v;
    for (int b : list) v.push_back(uint8(b));
    return v;
}

std::vector<uint8> Builtin(int i) {
    ConstTDPtr td = gTDTable[i];
    return std::vector<uint8>(td, td + TDSize(td));
}

std::vector<uint8> FromNotation(const char *text) {
    std::vector<uint8> v(kTDMaxSize);
    int32 n = TDBuildFromNotation(text, v.data(), int32(v.size()));
    v.resize(n < 0 ? 0 : n);
    return v;
}

// The items of an enumeration descriptor, read straight from its bytes.
std::vector<std::string> EnumItems(ConstTDPtr td) {
    std::vector<std::string> items;
    int32 pos = 6;
    for (int32 i = 0; i < TDReadI16(td, 4); i++) {
        items.emplace_back(reinterpret_cast<const char *>(td + pos + 1), td[pos]);
        pos += 1 + td[pos];
    }
    return items;
}

// The text of the label that ends a descriptor of no nested labels' kind:
// the last Pascal string before the size word's end, found by its length.
std::string TrailingLabel(ConstTDPtr td, int32 labelStart) {
    return std::string(reinterpret_cast<const char *>(td + labelStart + 1), td[labelStart]);
}

// The compile-time builder is the same code the table uses. A constant
// evaluation stops the build at any read past the end of its text.
static_assert(TDNotationSize("{u8, i32, u8}") == 18);
static_assert(TDNotationSize("{u8, i32") == -1);
static_assert(TDNotationSize("connpane(0,0){string\"\\") == -1);

TEST(TDTable, Has133DescriptorsThenNull) {
    for (int i = 0; i < kTDTableCount; i++) ASSERT_NE(gTDTable[i], nullptr) << i;
    EXPECT_EQ(gTDTable[kTDTableCount], nullptr);
}

TEST(TDTable, EveryBuiltinPassesTheCheckOnExactlyItsBytes) {
    for (int i = 0; i < kTDTableCount; i++) {
        // A heap copy of exactly the descriptor's size, so that a read past it is caught.
        std::vector<uint8> copy = Builtin(i);
        EXPECT_EQ(TDCheck(copy.data(), int32(copy.size())), mgNoErr) << "built-in " << i;
    }
}

TEST(TDTable, NumericEntriesAreTheirCodes) {
    for (int i = 0; i <= 14; i++) EXPECT_EQ(Builtin(i), Bytes({0, 4, 0, i})) << i;
}

TEST(TDTable, EntriesMatchHandWrittenBytes) {
    struct Case {
        int entry;
        std::vector<uint8> bytes;
    } cases[] = {
        {15, Bytes({0, 8, 0x00, 0x30, 0xFF, 0xFF, 0xFF, 0xFF})},
        {17, Bytes({0, 6, 0x00, 0x31, 0, 0})},
        {18, Bytes({0, 6, 0x00, 0x50, 0, 0})},
        {23, Bytes({0, 18, 0x00, 0x40, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 4, 0, 0})},
        {29, Bytes({0, 16, 0x00, 0x52, 0, 1, 0, 10, 0x00, 0x50, 0, 1, 0, 4, 0x00, 0x06})},
        {38, Bytes({0, 40, 0x00, 0x50, 0, 5, 0, 4, 0, 3, 0, 4, 0, 3, 0, 4, 0, 3,
                    0, 14, 0x00, 0x40, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 4, 0, 3,
                    0, 8, 0x00, 0x60, 0, 0, 0, 32})},
        {40, Bytes({0, 8, 0x00, 0xF0, 0, 0, 0, 0})},
        {59, Bytes({0, 18, 0x00, 0x50, 0, 2, 0, 6, 0x40, 0x07, 0, 0, 0, 6, 0x40, 0x06, 0, 0})},
        {62, Bytes({0, 10, 0x00, 0x70, 0, 1, 0, 4, 0, 0})},
        {70, Bytes({0, 18, 0x00, 0x1B, 0, 3, 0, 2, 0xFF, 0xFF, 0, 3, 0, 2, 0, 4, 0, 1})},
        {80, Bytes({0, 54, 0x40, 0x50, 0, 3,
                    0, 12, 0x40, 0x21, 6, 's', 't', 'a', 't', 'u', 's', 0,
                    0, 10, 0x40, 0x03, 4, 'c', 'o', 'd', 'e', 0,
                    0, 16, 0x40, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 6, 's', 'o', 'u', 'r', 'c', 'e', 0,
                    8, 'e', 'r', 'r', 'o', 'r', ' ', 'I', 'O', 0})},
        {84, Bytes({0, 34, 0x40, 0x16, 0, 3, 5, 's', 't', 'a', 'r', 't', 3, 'e', 'n', 'd',
                    7, 'c', 'u', 'r', 'r', 'e', 'n', 't', 8, 'p', 'o', 's', ' ', 'm', 'o', 'd', 'e', 0})},
        // One empty item: one length byte, then the pad byte of an odd total.
        {86, Bytes({0, 8, 0x00, 0x15, 0, 1, 0, 0})},
        {90, Bytes({0, 12, 0x00, 0x70, 0, 6, 5, 'I', 'n', 's', 't', 'r'})},
        {91, Bytes({0, 10, 0x00, 0x70, 0, 8, 0, 1, 0, 0})},
        {100, Bytes({0, 6, 0x00, 0x84, 0, 1})},
        {101, Bytes({0, 8, 0x00, 0x70, 0, 7, 1, 0x0F})},
        {104, Bytes({0, 16, 0x00, 0x40, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 6, 0x00, 0x84, 0, 1})},
        {114, Bytes({0, 12, 0x00, 0x70, 0, 8, 0, 2, 0, 4, 0, 0})},
        {127, Bytes({0, 10, 0x00, 0x70, 0, 10, 3, 'I', 'V', 'I'})},
    };
    for (const Case &c : cases) EXPECT_EQ(Builtin(c.entry), c.bytes) << "built-in " << c.entry;
}

TEST(TDTable, LabelsAreAsWritten) {
    // The misspelt label stays: equal types are equal bytes.
    ConstTDPtr td = gTDTable[120];
    int32 size = TDSize(td);
    EXPECT_EQ(TrailingLabel(td, size - 28), "Prefferred Execution System");
    EXPECT_EQ(EnumItems(gTDTable[123]),
              (std::vector<std::string>{"invalid app kind", "Development System", "Run-Time System",
                                        "Standard Edition", "Extended Edition"}));
    EXPECT_EQ(TrailingLabel(gTDTable[123], TDSize(gTDTable[123]) - 16), "ApplicationKind");

    // Built-in 130's inner array label holds a zero byte: "typedesc" and 0.
    std::vector<uint8> entry = Builtin(130);
    const uint8 label[] = {9, 't', 'y', 'p', 'e', 'd', 'e', 's', 'c', 0};
    EXPECT_NE(std::search(entry.begin(), entry.end(), std::begin(label), std::end(label)), entry.end());
}

TEST(TDTable, EmptyLabelsAndFlag8000AreWhereTheTableHasThem) {
    // {i32*x9}: nine i32 with flag 0x4000 and an empty label (length 0, pad 0).
    std::vector<uint8> entry = Builtin(24);
    ASSERT_EQ(entry.size(), 6u + 9 * 6);
    for (int k = 0; k < 9; k++)
        EXPECT_EQ(std::vector<uint8>(entry.begin() + 6 + 6 * k, entry.begin() + 12 + 6 * k),
                  Bytes({0, 6, 0x40, 0x03, 0, 0}));

    // The three elements of built-in 77 carry flag 0x8000 beside their labels;
    // nothing nested in them does.
    ConstTDPtr td = gTDTable[77];
    int32 pos = 6;
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(td[pos + 2], 0xC0) << k;
        pos += TDSize(td + pos);
    }
    EXPECT_EQ(td[6 + 6 + 2], 0x40);  // the first element's first u32
}

// The built-ins are in read-only memory: a routine that writes into the
// descriptor it is given (clearing pad bytes) would fault instead of quietly
// changing every later user's type.
TEST(TDTable, LiesInReadOnlyMemory) {
    FILE *maps = fopen("/proc/self/maps", "r");
    ASSERT_NE(maps, nullptr);
    uintptr_t addr = reinterpret_cast<uintptr_t>(gTDTable[55]);
    bool found = false;
    char line[512];
    while (fgets(line, sizeof line, maps)) {
        unsigned long lo = 0, hi = 0;
        char perms[5] = {};
        if (sscanf(line, "%lx-%lx %4s", &lo, &hi, perms) != 3) continue;
        if (addr >= lo && addr < hi) {
            found = true;
            EXPECT_EQ(perms[1], '-') << line;
        }
    }
    fclose(maps);
    EXPECT_TRUE(found);
}

TEST(TDNotation, BuildsEveryForm) {
    struct Case {
        const char *text;
        std::vector<uint8> bytes;
    } cases[] = {
        {"string<16>", Bytes({0, 8, 0, 0x30, 0, 0, 0, 16})},
        {"path<fixed 16>", Bytes({0, 8, 0, 0x32, 0x80, 0, 0, 16})},
        {"string<0x80000010>", Bytes({0, 8, 0, 0x30, 0x80, 0, 0, 16})},
        {"strview", Bytes({0, 8, 0, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"[fixed 3, 4, ]u8", Bytes({0, 22, 0, 0x40, 0, 3, 0x80, 0, 0, 3, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0, 4, 0, 5})},
        {"sub[]i16", Bytes({0, 14, 0, 0x4F, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 4, 0, 2})},
        {"cdb unit 2^-1", Bytes({0, 10, 0, 0x1D, 0, 1, 0, 2, 0xFF, 0xFF})},
        {"enum8(\"a\", \"bc\")", Bytes({0, 12, 0, 0x15, 0, 2, 1, 'a', 2, 'b', 'c', 0})},
        {"enum16()", Bytes({0, 6, 0, 0x16, 0, 0})},
        {"typedef(7, \"ab\", dbl)", Bytes({0, 16, 0, 0xF1, 0, 0, 0, 7, 2, 'a', 'b', 0, 0, 4, 0, 0x0A})},
        {"connpane(5, 0x1100, 0){i32, bool}",
         Bytes({0, 20, 0, 0xF0, 0, 2, 0, 5, 0x11, 0, 0, 0, 0, 4, 0, 3, 0, 4, 0, 0x21})},
        {"refnum(8, sub-kind 2, connpane(0))", Bytes({0, 16, 0, 0x70, 0, 8, 0, 2, 0, 8, 0, 0xF0, 0, 0, 0, 0})},
        {"refnum(1, {bool})", Bytes({0, 16, 0, 0x70, 0, 1, 0, 10, 0, 0x50, 0, 1, 0, 4, 0, 0x21})},
        {"code(0x83, u8)", Bytes({0, 8, 0, 0x83, 0, 4, 0, 5})},
        {"code(0x1020)", Bytes({0, 4, 0x10, 0x20})},
        {"flag(0x2000) i32 \"ab\"", Bytes({0, 8, 0x60, 0x03, 2, 'a', 'b', 0})},
        {"[](i16 \"x\")", Bytes({0, 16, 0, 0x40, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 6, 0x40, 0x02, 1, 'x'})},
        {"union{u8x2}", Bytes({0, 14, 0, 0x52, 0, 2, 0, 4, 0, 5, 0, 4, 0, 5})},
        {"u8 \"\\x41\\\\\\\"\\0\"", Bytes({0, 10, 0x40, 0x05, 4, 'A', '\\', '"', 0, 0})},
        {" { i32 ,bool }  ", Bytes({0, 14, 0, 0x50, 0, 2, 0, 4, 0, 3, 0, 4, 0, 0x21})},
    };
    for (const Case &c : cases) EXPECT_EQ(FromNotation(c.text), c.bytes) << c.text;
}

TEST(TDNotation, RefusesWhatItDoesNotDescribe) {
    const char *bad[] = {
        "",
        "int",
        "{i32",
        "{i32,}",
        "i32 i32",
        "stringx",                       // a word that only starts like one
        "[]",
        "{u8x0}",
        "string<>",
        "path<fixed -1>",
        "handle(70000)",
        "block(-1)",
        "enum8(\"a\" \"b\")",
        "refnum(6)",
        "refnum(8, sub-kind 1)",
        "connpane(0, 1){i32, i32}",      // two terminals for one flag word
        "ext unit",
        "i32 \"unterminated",
        "i32 \"\\q\"",
        "(i32 \"a\") \"b\"",             // two labels on one descriptor
        "flag(0x0001) i32",              // not a flag-byte value
        "{block(1)x5000}",               // 40006 bytes: beyond the size word
    };
    for (const char *text : bad) EXPECT_EQ(TDNotationSize(text), -1) << text;
    EXPECT_EQ(TDNotationSize(nullptr), -1);

    std::string longLabel = "i32 \"" + std::string(256, 'a') + "\"";
    EXPECT_EQ(TDNotationSize(longLabel.c_str()), -1);
    longLabel = "i32 \"" + std::string(255, 'a') + "\"";
    EXPECT_EQ(TDNotationSize(longLabel.c_str()), 4 + 256);
}

// A text that ends inside a quoted text, right after a backslash or inside
// an escape, is refused without a read past its end: each is read from a
// block just large enough for it, which the address sanitizer guards.
TEST(TDNotation, NeverReadsPastTheEndOfItsText) {
    const char *cut[] = {
        "connpane(0,0){string\"\\",  // a connector type of a VI text
        "i32 \"\\",
        "i32 \"ab\\",
        "i32 \"\\x",
        "i32 \"\\x4",
        "enum8(\"a\\",
        "{i32 \"a\\",
    };
    for (const char *text : cut) {
        const size_t n = strlen(text) + 1;
        std::unique_ptr<char[]> exact(new char[n]);
        memcpy(exact.get(), text, n);
        EXPECT_EQ(TDNotationSize(exact.get()), -1) << text;
        std::vector<uint8> buf(kTDMaxSize);
        EXPECT_EQ(TDBuildFromNotation(exact.get(), buf.data(), int32(buf.size())), -1) << text;
    }
}

TEST(TDNotation, NeverWritesPastTheBuffer) {
    const char *text = "{bool \"status\", i32 \"code\", string \"source\"} \"error IO\"";
    ASSERT_EQ(TDNotationSize(text), 54);
    for (int32 cap : {0, 1, 4, 53}) {
        std::vector<uint8> buf(cap + 8, 0xAA);
        EXPECT_EQ(TDBuildFromNotation(text, buf.data(), cap), -1) << cap;
        for (size_t k = cap; k < buf.size(); k++) ASSERT_EQ(buf[k], 0xAA) << cap;
    }
    std::vector<uint8> exact(54);
    EXPECT_EQ(TDBuildFromNotation(text, exact.data(), 54), 54);
    EXPECT_EQ(exact, Builtin(80));
    EXPECT_EQ(TDBuildFromNotation(text, nullptr, 100), -1);
}

}  // namespace
