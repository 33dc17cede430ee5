// The string primitives through their slots of the run-time routine table,
// with DS string handles and the strided list as compiled code passes them:
// clamped and empty results, outputs that are also inputs, results sized to
// exactly their length, and memory failures that leave the old length.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "runtime/strprims.h"
#include "tests/platform/platformtest.h"
#include "tests/runtime/rtslot.h"
#include "tests/runtime/strlist.h"

QB_PLATFORM_TESTS(support);

namespace {

using SubStringFn = MgErr(LStrHandle, int32, int32, LStrHandle);
using SplitStringFn = MgErr(LStrHandle, int32, LStrHandle, LStrHandle, LStrHandle, int32 *);
using IndexConcatFn = MgErr(LStrHandle, int32, UHandle, LStrHandle);
using SelectConcatFn = MgErr(LStrHandle, int32, LStrHandle, LStrHandle, LStrHandle);
using IndexLineConcatFn = MgErr(int32, const uint8 *, int32, int32, const uint8 *, LStrHandle);
using IndexStripFn = MgErr(int32, const uint8 *, const StridedStrList *, int32 *, void *);
using SelectStripFn = MgErr(int32, const uint8 *, int32, const uint8 *, int32, const uint8 *, uint8 *, void *);
using LexClassFn = int16(int16);
using LStrToXStrFn = MgErr(LStrHandle, void *, int32);
using XStrToLStrFn = MgErr(const void *, void *, int32);

const uint8 *U(const std::string &s) { return reinterpret_cast<const uint8 *>(s.data()); }

// A 1-D array of strings as typed data holds it: a DS handle {int32 count,
// 4-byte string handle slots}.
struct StrArray {
    std::vector<Str *> items;
    UHandle h = nullptr;
    explicit StrArray(const std::vector<std::string> &texts) {
        h = DSNewHandle(int32(4 + 4 * texts.size()));
        *reinterpret_cast<int32 *>(*h) = int32(texts.size());
        for (size_t i = 0; i < texts.size(); i++) {
            items.push_back(new Str(texts[i]));
            uint32 v = HandleSlot::HandleToSlotValue(reinterpret_cast<UHandle>(items.back()->h));
            memcpy(*h + 4 + 4 * i, &v, 4);
        }
    }
    ~StrArray() {
        for (Str *s : items) delete s;
        DSDisposeHandle(h);
    }
};

TEST(SubString, ClampsOffsetAndLengthIntoSeparateAndOwnHandle) {
    auto *f = RTSlot<SubStringFn>("SubString");
    ASSERT_NE(f, nullptr);
    struct Case {
        int32 offset, length;
        const char *want;
    } cases[] = {
        {-3, 2, "ab"},       {10, 2, ""},         {2, 3, "cde"},  {4, 100, "ef"}, {0, 6, "abcdef"},
        {3, -1, ""},         {6, 1, ""},          {0, 0, ""},     {5, INT32_MAX, "f"},
        {INT32_MAX, INT32_MAX, ""}, {INT32_MIN, 1, "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "," + std::to_string(c.length));
        Str s("abcdef"), out("previous text");
        EXPECT_EQ(f(s.h, c.offset, c.length, out.h), mgNoErr);
        EXPECT_EQ(out.text(), c.want);
        EXPECT_EQ(s.text(), "abcdef");
        EXPECT_EQ(f(s.h, c.offset, c.length, s.h), mgNoErr);  // in place
        EXPECT_EQ(s.text(), c.want);
    }
    Str out("x");
    EXPECT_EQ(f(nullptr, 0, 3, out.h), mgNoErr);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(f(out.h, 0, 3, nullptr), mgErrArg);
}

TEST(SplitString, SplitsAtFirstByteOfSearchOrAtOffset) {
    auto *f = RTSlot<SplitStringFn>("SplitString");
    ASSERT_NE(f, nullptr);
    struct Case {
        const char *s;
        int32 offset;
        const char *search;  // null: no search handle
        const char *before, *after;
        int32 position;
    } cases[] = {
        {"key=value", 0, "=", "key", "=value", 3},
        {"key=value", 0, "#", "key=value", "", -1},
        {"key=value", 4, "", "key=", "value", 4},
        {"key=value", 4, nullptr, "key=", "value", 4},
        {"key=value", 0, "=x", "key", "=value", 3},    // only the first byte counts
        {"a=b=c", 2, "=", "a=b", "=c", 3},               // from the offset on
        {"a=b=c", -5, "=", "a", "=b=c", 1},              // a negative offset counts as 0
        {"a=b=c", 9, "=", "a=b=c", "", -1},              // offset past the end
        {"abc", 3, "", "abc", "", -1},                   // at the end is outside
        {"abc", 9, "", "abc", "", -1},
        {"", 0, "=", "", "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.s) + " @" + std::to_string(c.offset));
        Str s(c.s), before("old"), after("old");
        Str search(c.search ? c.search : "");
        LStrHandle sh = c.search ? search.h : nullptr;
        int32 pos = 77;
        EXPECT_EQ(f(s.h, c.offset, sh, before.h, after.h, &pos), mgNoErr);
        EXPECT_EQ(before.text(), c.before);
        EXPECT_EQ(after.text(), c.after);
        EXPECT_EQ(pos, c.position);
        // The input as either output, the other one and the position skipped
        // or filled.
        Str s1(c.s), other("old");
        EXPECT_EQ(f(s1.h, c.offset, sh, s1.h, other.h, nullptr), mgNoErr);
        EXPECT_EQ(s1.text(), c.before);
        EXPECT_EQ(other.text(), c.after);
        Str s2(c.s), other2("old");
        EXPECT_EQ(f(s2.h, c.offset, sh, other2.h, s2.h, nullptr), mgNoErr);
        EXPECT_EQ(other2.text(), c.before);
        EXPECT_EQ(s2.text(), c.after);
        Str s3(c.s);
        EXPECT_EQ(f(s3.h, c.offset, sh, nullptr, nullptr, nullptr), mgNoErr);
        EXPECT_EQ(s3.text(), c.s);
    }
}

TEST(IndexConcat, AppendsTheIndexedElementOrNothing) {
    auto *f = RTSlot<IndexConcatFn>("IndexConcat");
    ASSERT_NE(f, nullptr);
    StrArray list({"zero", "one", "", "three"});
    struct Case {
        int32 index;
        const char *want;
    } cases[] = {{0, "s:zero"}, {1, "s:one"}, {2, "s:"}, {3, "s:three"}, {4, "s:"}, {-1, "s:"}, {INT32_MIN, "s:"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        Str s("s:"), out("whatever");
        EXPECT_EQ(f(s.h, c.index, list.h, out.h), mgNoErr);
        EXPECT_EQ(out.text(), c.want);
        EXPECT_EQ(f(s.h, c.index, list.h, s.h), mgNoErr);
        EXPECT_EQ(s.text(), c.want);
    }
    Str out("x");
    EXPECT_EQ(f(nullptr, 1, list.h, out.h), mgNoErr);  // a null s counts as empty
    EXPECT_EQ(out.text(), "one");
    Str s("s:");
    EXPECT_EQ(f(s.h, 0, nullptr, out.h), mgNoErr);  // no list
    EXPECT_EQ(out.text(), "s:");
    // The output is the list's own element: s goes before its old bytes.
    EXPECT_EQ(f(s.h, 1, list.h, list.items[1]->h), mgNoErr);
    EXPECT_EQ(list.items[1]->text(), "s:one");
    // s, the element and the output are one handle.
    EXPECT_EQ(f(list.items[3]->h, 3, list.h, list.items[3]->h), mgNoErr);
    EXPECT_EQ(list.items[3]->text(), "threethree");
}

TEST(SelectConcat, AppendsTrueOrFalseStringNullsEmpty) {
    auto *f = RTSlot<SelectConcatFn>("SelectConcat");
    ASSERT_NE(f, nullptr);
    Str s("pre-"), t("yes"), n("no"), out("");
    struct Case {
        int32 select;
        LStrHandle s, t, f;
        const char *want;
    } cases[] = {
        {1, s.h, t.h, n.h, "pre-yes"}, {5, s.h, t.h, n.h, "pre-yes"},      {0, s.h, t.h, n.h, "pre-no"},
        {0, nullptr, t.h, n.h, "no"},  {1, s.h, nullptr, n.h, "pre-"}, {0, nullptr, nullptr, nullptr, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(f(c.s, c.select, c.t, c.f, out.h), mgNoErr);
        EXPECT_EQ(out.text(), c.want);
    }
    EXPECT_EQ(f(s.h, 1, t.h, n.h, s.h), mgNoErr);
    EXPECT_EQ(s.text(), "pre-yes");
}

TEST(IndexLineConcat, TakesOneLineOfAnyLineEnd) {
    auto *f = RTSlot<IndexLineConcatFn>("IndexLineConcat");
    ASSERT_NE(f, nullptr);
    const std::string text = "a\r\nb\rc\nd", prefix = ">";
    struct Case {
        std::string text;
        int32 line;
        const char *want;
    } cases[] = {
        {text, 0, ">a"},  {text, 1, ">b"},      {text, 2, ">c"},        {text, 3, ">d"},
        {text, 4, ">"},   {text, -1, ">"},      {text, INT32_MAX, ">"}, {"x\n\ny", 1, ">"},
        {"x\n\ny", 2, ">y"}, {"x\r\r\ny", 2, ">y"}, {"x\n\rz", 1, ">"}, {"x\n\rz", 2, ">z"},
        {"x\n", 1, ">"},  {"", 0, ">"},         {"one", 0, ">one"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text + " #" + std::to_string(c.line));
        Str out("old");
        EXPECT_EQ(f(int32(prefix.size()), U(prefix), c.line, int32(c.text.size()), U(c.text), out.h), mgNoErr);
        EXPECT_EQ(out.text(), c.want);
    }
    // Compiled code appends to a string in place: the prefix is out's own
    // bytes, and so may be the text.
    Str out("ab\ncd");
    EXPECT_EQ(f((*out.h)->cnt, (*out.h)->str, 1, (*out.h)->cnt, (*out.h)->str, out.h), mgNoErr);
    EXPECT_EQ(out.text(), "ab\ncdcd");
    Str out2("ab\ncd");
    EXPECT_EQ(f(2, (*out2.h)->str + 3, 0, (*out2.h)->cnt, (*out2.h)->str, out2.h), mgNoErr);
    EXPECT_EQ(out2.text(), "cdab");
}

TEST(IndexStrip, FirstMatchingElementWinsOverStridedList) {
    auto *f = RTSlot<IndexStripFn>("IndexStrip");
    ASSERT_NE(f, nullptr);
    struct Case {
        std::vector<std::string> elements;
        std::string text;
        int32 index;
        const char *rest;
    } cases[] = {
        {{"", "ab"}, "abc", 0, "abc"},
        {{"abcd", "ab", "a"}, "abc", 1, "c"},
        {{"x", "y"}, "abc", -1, "abc"},
        {{"abc"}, "abc", 0, ""},
        {{"ABC"}, "abc", -1, "abc"},  // case-sensitive
        {{}, "abc", -1, "abc"},
        {{"a"}, "", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The elements lie 12 bytes apart, as in an array of clusters.
        std::vector<Str *> owned;
        std::vector<uint8> record(12 * c.elements.size() + 4, 0xEE);
        for (size_t i = 0; i < c.elements.size(); i++) {
            owned.push_back(new Str(c.elements[i]));
            uint32 v = HandleSlot::HandleToSlotValue(reinterpret_cast<UHandle>(owned.back()->h));
            memcpy(record.data() + 12 * i, &v, 4);
        }
        StridedStrList list{record.data(), int32(c.elements.size()), 12};
        int32 index = 99;
        LStrHandle rest = nullptr;  // allocated
        EXPECT_EQ(f(int32(c.text.size()), U(c.text), &list, &index, &rest), mgNoErr);
        EXPECT_EQ(index, c.index);
        Str holder;
        holder.h = rest;
        EXPECT_EQ(holder.text(), c.rest);
        Str reused("longer than any rest");
        EXPECT_EQ(f(int32(c.text.size()), U(c.text), &list, nullptr, &reused.h), mgNoErr);
        EXPECT_EQ(reused.text(), c.rest);
        for (Str *s : owned) delete s;
    }
    // The text is the rest handle's own bytes (stripping in place).
    Str prefix("ab"), rest("abcde");
    uint32 v = HandleSlot::HandleToSlotValue(reinterpret_cast<UHandle>(prefix.h));
    StridedStrList list{&v, 1, 4};
    int32 index = 0;
    EXPECT_EQ(f((*rest.h)->cnt, (*rest.h)->str, &list, &index, &rest.h), mgNoErr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(rest.text(), "cde");
}

TEST(SelectStrip, TrueTextFirstThenFalseText) {
    auto *f = RTSlot<SelectStripFn>("SelectStrip");
    ASSERT_NE(f, nullptr);
    struct Case {
        std::string text, yes, no;
        uint8 selected;
        const char *rest;
    } cases[] = {
        {"yes", "y", "yes", 1, "es"}, {"no way", "yes", "no", 0, " way"}, {"maybe", "yes", "no", 0, "maybe"},
        {"abc", "", "a", 1, "abc"},   {"ab", "abc", "ab", 0, ""},         {"", "", "", 1, ""},
        {"TRUE", "true", "false", 0, "TRUE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        uint8 selected = 9;
        Str rest("old");
        EXPECT_EQ(f(int32(c.text.size()), U(c.text), int32(c.yes.size()), U(c.yes), int32(c.no.size()), U(c.no),
                    &selected, &rest.h),
                  mgNoErr);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(rest.text(), c.rest);
    }
}

TEST(LexClass, ClassesOfTheLowByte) {
    auto *f = RTSlot<LexClassFn>("LexClass");
    ASSERT_NE(f, nullptr);
    struct Case {
        int16 c, want;
    } cases[] = {
        {0x0B, 2}, {'_', 6}, {0xE9, 0}, {0x00, 1}, {0x08, 1}, {0x09, 2}, {0x0D, 2}, {0x0E, 1}, {0x1F, 1},
        {' ', 2},  {'!', 6}, {'/', 6},  {'0', 3},  {'9', 3},  {':', 6},  {'@', 6},  {'A', 4},  {'Z', 4},
        {'[', 6},  {'`', 6}, {'a', 5},  {'z', 5},  {'{', 6},  {'~', 6},  {0x7F, 1}, {0x80, 0}, {0xFF, 0},
        {0x141, 4},  // only the low byte counts
        {-1, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(f(c.c), c.want) << std::hex << c.c;
}

TEST(LStrToXStr, PascalCutTo255CStringsHandlesAndBuffers) {
    auto *f = RTSlot<LStrToXStrFn>("LStrToXStr");
    ASSERT_NE(f, nullptr);
    const std::string longText(300, 'q');
    Str s(longText);
    // A Pascal string in a new AZ handle keeps 255 bytes.
    UHandle h = nullptr;
    ASSERT_EQ(f(s.h, &h, kXStrPascal), mgNoErr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(AZGetHandleSize(h), 256);
    EXPECT_EQ((*h)[0], 255);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(*h + 1), 255), longText.substr(0, 255));
    // A C string resizes the same handle to length + 1.
    Str shortText("hello");
    ASSERT_EQ(f(shortText.h, &h, 0), mgNoErr);
    EXPECT_EQ(AZGetHandleSize(h), 6);
    EXPECT_STREQ(reinterpret_cast<char *>(*h), "hello");
    // Into the caller's buffers.
    uint8 buf[16];
    memset(buf, 0xAA, sizeof buf);
    ASSERT_EQ(f(shortText.h, buf, kXStrPascal | kXStrDirect), mgNoErr);
    EXPECT_EQ(buf[0], 5);
    EXPECT_EQ(memcmp(buf + 1, "hello", 5), 0);
    EXPECT_EQ(buf[6], 0xAA);
    ASSERT_EQ(f(shortText.h, buf, kXStrDirect), mgNoErr);
    EXPECT_STREQ(reinterpret_cast<char *>(buf), "hello");
    ASSERT_EQ(f(nullptr, buf, kXStrDirect), mgNoErr);
    EXPECT_EQ(buf[0], 0);
    // Short of memory: 2, and the handle keeps what it had.
    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_EQ(f(s.h, &h, kXStrPascal), mgErrMemFull);
    MMInjectAllocFailure(kMMZoneAZ, 0);
    EXPECT_STREQ(reinterpret_cast<char *>(*h), "hello");
    AZDisposeHandle(h);
    UHandle none = nullptr;
    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_EQ(f(s.h, &none, 0), mgErrMemFull);
    MMInjectAllocFailure(kMMZoneAZ, 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(f(s.h, nullptr, 0), mgErrArg);
}

TEST(XStrToLStr, PascalAndCStringsDirectOrThroughHandles) {
    auto *f = RTSlot<XStrToLStrFn>("XStrToLStr");
    ASSERT_NE(f, nullptr);
    const uint8 pascal[] = {3, 'a', 'b', 'c', 'd'};
    const char cstr[] = "text";
    Str out("previous");
    ASSERT_EQ(f(pascal, &out.h, kXStrPascal | kXStrDirect), mgNoErr);
    EXPECT_EQ(out.text(), "abc");
    ASSERT_EQ(f(cstr, &out.h, kXStrDirect), mgNoErr);
    EXPECT_EQ(out.text(), "text");
    ASSERT_EQ(f(nullptr, &out.h, kXStrDirect), mgNoErr);
    EXPECT_EQ(out.text(), "");
    // A null output handle is allocated.
    Str made;
    ASSERT_EQ(f(cstr, &made.h, kXStrDirect), mgNoErr);
    EXPECT_EQ(made.text(), "text");
    // Through handles of either zone; the walk stays inside the block even
    // when the C string has no NUL or the length byte claims too much.
    UHandle az = AZNewHandle(4);
    memcpy(*az, "abcd", 4);
    ASSERT_EQ(f(az, &out.h, 0), mgNoErr);
    EXPECT_EQ(out.text(), "abcd");
    (*az)[0] = 200;
    ASSERT_EQ(f(az, &out.h, kXStrPascal), mgNoErr);
    EXPECT_EQ(out.text(), "bcd");
    AZDisposeHandle(az);
    UHandle ds = DSNewHandle(6);
    memcpy(*ds, "hi\0xyz", 6);
    ASSERT_EQ(f(ds, &out.h, 0), mgNoErr);
    EXPECT_EQ(out.text(), "hi");
    DSDisposeHandle(ds);
    ASSERT_EQ(f(nullptr, &out.h, 0), mgNoErr);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(f(cstr, nullptr, kXStrDirect), mgErrArg);
}

// Short of memory, a growing result gives 2 and the output keeps its old
// length word and bytes.
TEST(StringPrimitives, MemoryFullKeepsTheOldLength) {
    auto *sub = RTSlot<SubStringFn>("SubString");
    auto *sel = RTSlot<SelectConcatFn>("SelectConcat");
    auto *x2l = RTSlot<XStrToLStrFn>("XStrToLStr");
    ASSERT_TRUE(sub && sel && x2l);
    Str s("abcdefgh"), out("xy"), t("tail");
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(sub(s.h, 0, 8, out.h), mgErrMemFull);
    EXPECT_EQ(out.text(), "xy");
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(sel(s.h, 1, t.h, nullptr, s.h), mgErrMemFull);
    EXPECT_EQ(s.text(), "abcdefgh");
    LStrHandle none = nullptr;
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(x2l("abc", &none, kXStrDirect), mgErrMemFull);
    EXPECT_EQ(none, nullptr);
    MMInjectAllocFailure(kMMZoneDS, 0);
}

// Outputs that compiled code passes by address are 4-byte handle slots inside
// typed data: the slot's neighbour must neither make a null slot look filled
// nor be written over.
TEST(StringPrimitives, SlotOutputsAreFourBytesWide) {
    auto *istrip = RTSlot<IndexStripFn>("IndexStrip");
    auto *sstrip = RTSlot<SelectStripFn>("SelectStrip");
    auto *x2l = RTSlot<XStrToLStrFn>("XStrToLStr");
    auto *l2x = RTSlot<LStrToXStrFn>("LStrToXStr");
    ASSERT_TRUE(istrip && sstrip && x2l && l2x);
    constexpr uint32 kNeighbour = 0xDEADBEEF;
    const std::string text = "key=value";
    Str key("key");
    const uint32 keySlot = HandleSlot::HandleToSlotValue(reinterpret_cast<UHandle>(key.h));
    const StridedStrList list{&keySlot, 1, 4};
    Str source("from a string");
    struct Case {
        const char *name;
        std::function<MgErr(void *)> call;
        const char *want;
    } cases[] = {
        {"IndexStrip", [&](void *slot) { return istrip(int32(text.size()), U(text), &list, nullptr, slot); },
         "=value"},
        {"SelectStrip",
         [&](void *slot) { return sstrip(int32(text.size()), U(text), 3, U("key"), 0, nullptr, nullptr, slot); },
         "=value"},
        {"XStrToLStr", [&](void *slot) { return x2l("c text", slot, kXStrDirect); }, "c text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint32 record[2] = {0, kNeighbour};  // a null slot, then its neighbour
        ASSERT_EQ(c.call(&record[0]), mgNoErr);
        EXPECT_EQ(record[1], kNeighbour);
        Str made;
        made.h = reinterpret_cast<LStrHandle>(HandleSlot::SlotValueToHandle(record[0]));
        ASSERT_NE(made.h, nullptr);
        EXPECT_EQ(made.text(), c.want);
        // Again into the handle the slot now holds.
        ASSERT_EQ(c.call(&record[0]), mgNoErr);
        EXPECT_EQ(record[1], kNeighbour);
        EXPECT_EQ(reinterpret_cast<LStrHandle>(HandleSlot::SlotValueToHandle(record[0])), made.h);
        EXPECT_EQ(made.text(), c.want);
    }
    // The AZ handle slot of LStrToXStr.
    uint32 record[2] = {0, kNeighbour};
    ASSERT_EQ(l2x(source.h, &record[0], 0), mgNoErr);
    EXPECT_EQ(record[1], kNeighbour);
    UHandle az = HandleSlot::SlotValueToHandle(record[0]);
    ASSERT_NE(az, nullptr);
    EXPECT_STREQ(reinterpret_cast<char *>(*az), "from a string");
    ASSERT_EQ(l2x(key.h, &record[0], kXStrPascal), mgNoErr);
    EXPECT_EQ(record[1], kNeighbour);
    EXPECT_EQ(HandleSlot::SlotValueToHandle(record[0]), az);
    EXPECT_EQ(AZGetHandleSize(az), 4);
    AZDisposeHandle(az);
}

// A list block too small for its count word, or shorter than its count
// says, is read only as far as it goes.
TEST(IndexConcat, ReadsTheListOnlyWithinItsBlock) {
    auto *f = RTSlot<IndexConcatFn>("IndexConcat");
    ASSERT_NE(f, nullptr);
    Str s("s:"), out("x");
    UHandle tiny = DSNewHandle(2);
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(f(s.h, 0, tiny, out.h), mgNoErr);
    EXPECT_EQ(out.text(), "s:");
    DSDisposeHandle(tiny);
    StrArray list({"one"});
    *reinterpret_cast<int32 *>(*list.h) = 1000;
    EXPECT_EQ(f(s.h, 0, list.h, out.h), mgNoErr);
    EXPECT_EQ(out.text(), "s:one");
    EXPECT_EQ(f(s.h, 1, list.h, out.h), mgNoErr);
    EXPECT_EQ(out.text(), "s:");
}

// A result is sized by its block, not by its old length word: a handle with
// room to spare is cut to exactly the new length even when the length word
// already matches, and a length word beyond the block is never believed.
TEST(StringPrimitives, ResultsSizedByTheBlock) {
    auto *sub = RTSlot<SubStringFn>("SubString");
    auto *sel = RTSlot<SelectConcatFn>("SelectConcat");
    ASSERT_TRUE(sub && sel);
    Str s("abcdef"), roomy;
    roomy.h = reinterpret_cast<LStrHandle>(DSNewHandle(4 + 20));
    (*roomy.h)->cnt = 3;
    EXPECT_EQ(sub(s.h, 0, 3, roomy.h), mgNoErr);
    EXPECT_EQ(roomy.text(), "abc");  // checks the block is 4 + 3
    Str liar("xy"), out("");
    (*liar.h)->cnt = 1000;
    EXPECT_EQ(sel(liar.h, 1, s.h, nullptr, out.h), mgNoErr);
    EXPECT_EQ(out.text(), "xyabcdef");
}

}  // namespace
